// The palette, the default views and the view registries.
#include "frames/Views.h"

#include <vector>

// Holds the widget palette and owns the view objects. The base constructor of a view appends it to
// the registry of its kind, and ClearDefaultFrameStyle later deletes what those registries hold.
// The default pointers start null and neither step changes them, so they have to be installed
// before use and again after a clear.
const Color kGuiTextColor(0, 0, 0, 1);
const Color kGuiPromptTextColor(0, 0, 0.5f, 1);
const Color kGuiPromptCursorColor(0, 0, 0.75f, 1);
const Color kGuiPromptSelectionColor(0.6f, 0.6f, 1, 1);
const Color kGuiInputBoxBackgroundColor(1, 1, 1, 1);
const Color kGuiInputBoxBorderColor(0.2f, 0.2f, 0.2f, 1);
const Color kGuiWindowTitleColor(0.9f, 0.9f, 0.95f, 1);
const Color kGuiWindowBorderColor(0.6f, 0.6f, 0.7f, 1);
const Color kGuiWindowInnerColor(0.8f, 0.8f, 0.8f, 1);
const Color kGuiWindowTitleTextColor(0, 0, 0, 1);
const Color kGuiButtonFocusColor(0, 0, 1, 1);
const Color kGuiButtonBorderColor(0.2f, 0.2f, 0.2f, 1);
const Color kGuiButtonHighlightColor(1, 1, 1, 1);
const Color kGuiButtonShadowColor(0.5f, 0.5f, 0.5f, 1);
const Color kGuiDialogButtonTextColor(0, 0, 0.25f, 1);
const Color kGuiButtonFaceColor(0.9f, 0.9f, 0.9f, 1);
const Color kGuiButtonPressedFaceColor(0.75f, 0.75f, 0.77f, 1);
const Color kGuiArrowColor(0, 0, 0, 1);
const Color kGuiSliderBackgroundColor(0.7f, 0.7f, 0.7f, 1);
const Color kGuiSliderBorderColor(0.2f, 0.2f, 0.2f, 1);
const Color kGuiMenuFocusSelectionColor(0.55f, 0.55f, 0.9f, 1);
const Color kGuiMenuSelectionColor(0.7f, 0.7f, 0.95f, 1);
const Color kGuiMenuPromptTextColor(0, 0, 0.5f, 1);
const Color kGuiMenuPromptCursorColor(0, 0, 0.75f, 1);
const Color kGuiMenuPromptSelectionColor(0.75f, 0.75f, 1, 1);

InputBoxView* gDefaultInputBoxView = 0;
TextPromptView* gDefaultTextPromptView = 0;
ArrowView* gDefaultArrowView = 0;
ButtonView* gDefaultButtonView = 0;
SliderView* gDefaultSliderView = 0;
WindowView* gDefaultWindowView = 0;
MenuView* gDefaultMenuView = 0;
DialogView* gDefaultDialogView = 0;

namespace {

// Created on first use, so that views may be made during static initialisation; never
// destroyed, since the hub clears the style during exit, after static objects are gone.
std::vector<View*>& Registry(ViewKind kind) {
  static std::vector<View*>* registries = new std::vector<View*>[kViewKindCount];
  return registries[kind];
}

}  // namespace

// Must be created with new, because the registry gives views up through delete. A view deleted by
// hand would stay listed here and be deleted a second time by the clear.
View::View(ViewKind kind) { Registry(kind).push_back(this); }

int GetRegisteredViewCount(ViewKind kind) { return (int)Registry(kind).size(); }

void ClearDefaultFrameStyle() {
  for (int kind = 0; kind < kViewKindCount; ++kind) {
    std::vector<View*> views;
    // Swapping empties the registry before the first delete, so the count already reads zero while
    // destructors run, and a view constructed by one of them cannot disturb the vector being
    // walked.
    views.swap(Registry((ViewKind)kind));
    for (View* view : views) delete view;
  }
}
