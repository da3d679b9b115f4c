// The toolkit's look as global state: the widget palette, the view registries that own every
// look object (view) of every kind, and the default view of each kind. The widget set installs
// the defaults (widgets/DefaultStyle.h).
#ifndef TARNWICK_VIEWS_H
#define TARNWICK_VIEWS_H

#include "gfx/OpenGl.h"

class ArrowView;
class ButtonView;
class DialogView;
class InputBoxView;
class MenuView;
class SliderView;
class TextPromptView;
class WindowView;

// The kinds of view, in the order their registries are cleared.
enum ViewKind {
  kInputBoxViewKind,
  kTextPromptViewKind,
  kArrowViewKind,
  kButtonViewKind,
  kSliderViewKind,
  kWindowViewKind,
  kMenuViewKind,
  kDialogViewKind,
  kViewKindCount
};

// Base of every view kind. Constructing a view hands it to its kind's registry, which owns it:
// callers never delete a view; ClearDefaultFrameStyle destroys them all.
class View {
 public:
  virtual ~View() {}
  View(const View&) = delete;
  View& operator=(const View&) = delete;

 protected:
  explicit View(ViewKind kind);
};

// How many views of the kind are alive.
int GetRegisteredViewCount(ViewKind kind);

// Destroys every registered view of every kind. The default pointers dangle until the next
// InitDefaultFrameStyle, which must come before any widget is made.
void ClearDefaultFrameStyle();

// Not owning: the views belong to their registries.
extern InputBoxView* gDefaultInputBoxView;
extern TextPromptView* gDefaultTextPromptView;
extern ArrowView* gDefaultArrowView;
extern ButtonView* gDefaultButtonView;
extern SliderView* gDefaultSliderView;
extern WindowView* gDefaultWindowView;
extern MenuView* gDefaultMenuView;
extern DialogView* gDefaultDialogView;

extern const Color kGuiTextColor;
extern const Color kGuiPromptTextColor;
extern const Color kGuiPromptCursorColor;
extern const Color kGuiPromptSelectionColor;
extern const Color kGuiInputBoxBackgroundColor;
extern const Color kGuiInputBoxBorderColor;
extern const Color kGuiWindowTitleColor;
extern const Color kGuiWindowBorderColor;
extern const Color kGuiWindowInnerColor;
extern const Color kGuiWindowTitleTextColor;
extern const Color kGuiButtonFocusColor;
extern const Color kGuiButtonBorderColor;
extern const Color kGuiButtonHighlightColor;
extern const Color kGuiButtonShadowColor;
extern const Color kGuiDialogButtonTextColor;
extern const Color kGuiButtonFaceColor;
extern const Color kGuiButtonPressedFaceColor;
extern const Color kGuiArrowColor;
extern const Color kGuiSliderBackgroundColor;
extern const Color kGuiSliderBorderColor;
extern const Color kGuiMenuFocusSelectionColor;
extern const Color kGuiMenuSelectionColor;
extern const Color kGuiMenuPromptTextColor;
extern const Color kGuiMenuPromptCursorColor;
extern const Color kGuiMenuPromptSelectionColor;

#endif
