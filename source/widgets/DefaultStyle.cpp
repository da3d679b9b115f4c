// The default style.
#include "widgets/DefaultStyle.h"

#include "frames/DecorationFrames.h"
#include "frames/TextFrame.h"
#include "widgets/Buttons.h"
#include "widgets/Dialogs.h"
#include "widgets/Menus.h"
#include "widgets/Sliders.h"
#include "widgets/TextPrompts.h"
#include "widgets/WindowFrame.h"

// Builds the default look of the widgets: a text style and one view of each kind, stored in
// globals, some of which serve as default arguments of widget constructors. Views made of others
// receive them as pointers, so the simpler ones have to be created first.
void InitDefaultFrameStyle(Font* font) {
  ClearDefaultFrameStyle();
  gDefaultTextStyle = TextStyle(kGuiTextColor, 0.025f, font, 0);
  gDefaultInputBoxView = new DefaultInputBoxView;
  gDefaultTextPromptView = new DefaultTextPromptView(font);
  gDefaultArrowView = new DefaultArrowView;
  gDefaultButtonView = new DefaultButtonView;
  gDefaultSliderView = new DefaultSliderView(gDefaultArrowView, gDefaultButtonView);
  gDefaultWindowView = new DefaultWindowView(font);
  // The menu gets a prompt view of its own, because its colours would otherwise also change the
  // ordinary text prompts.
  DefaultTextPromptView* menu_prompt_view = new DefaultTextPromptView(font);
  menu_prompt_view->SetTextStyle(TextStyle(kGuiMenuPromptTextColor, 0.025f, font, 0));
  menu_prompt_view->SetCursorColor(kGuiMenuPromptCursorColor);
  menu_prompt_view->SetSelectionColor(kGuiMenuPromptSelectionColor);
  gDefaultMenuView = new DefaultMenuView(font, menu_prompt_view);
  gDefaultDialogView = new DefaultDialogView(gDefaultInputBoxView, gDefaultTextPromptView, gDefaultWindowView,
                                             gDefaultButtonView, gDefaultSliderView, font);
}
