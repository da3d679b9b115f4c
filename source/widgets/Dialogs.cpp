// Dialogs and the default dialog look.
#include "widgets/Dialogs.h"

#include "core/QuibWindow.h"
#include "core/System.h"
#include "frames/TableFrames.h"
#include "widgets/Buttons.h"
#include "widgets/ScrollingFrames.h"
#include "widgets/TextPrompts.h"
#include "widgets/WindowFrame.h"

// Turns a question into a nested tree of frames, shows it and blocks until a result code is known.
// The Show and Ask calls choose the buttons and reach RunDialog, which pushes a focus layer, has
// BuildDialogFrame make the tree, waits in RunDialogLoop, copies out the prompt's value and then
// removes what it added. Buttons and result codes travel as two lists matched by index. The
// default view keeps the pointers it is given, so they must stay valid while it is used.
DefaultDialogView::DefaultDialogView(InputBoxView* input_box_view, TextPromptView* text_prompt_view,
                                     WindowView* window_view, ButtonView* button_view, SliderView* slider_view,
                                     Font* font)
    : input_box_view_(input_box_view),
      button_view_(button_view),
      slider_view_(slider_view),
      text_prompt_view_(text_prompt_view),
      window_view_(window_view),
      text_style_(kGuiTextColor, 0.025f, font, 0),
      button_text_style_(kGuiDialogButtonTextColor, 0.025f, font, 0) {}

void DefaultDialogView::GetInnerPadding(float* left, float* top, float* right, float* bottom) {
  *left = left_padding_;
  *top = top_padding_;
  *right = right_padding_;
  *bottom = bottom_padding_;
}

namespace {

struct DialogButton {
  const char* label;
  int result;
};

// The hot key lists and the wanted flags in BuildDialogFrame use the same order, so a change here
// must be made there too. With Cancel last, it becomes the fallback answer whenever it is asked
// for.
const DialogButton kDialogButtons[4] = {
    {"Yes", kDialogYes}, {"No", kDialogNo}, {"Okay", kDialogOkay}, {"Cancel", kDialogCancel}};

// The hot keys of the four buttons, in the order above; filled on the first dialog.
std::vector<Key>* HotKeys() {
  static std::vector<Key> keys[4];
  // An empty first list means nothing has been filled yet; without this test each dialog would
  // append the same keys again.
  if (keys[0].empty()) {
    keys[0].push_back(KeyboardKey(121));
    keys[1].push_back(KeyboardKey(110));
    keys[2].push_back(kGuiKeyConfirm);
    keys[3].push_back(kGuiKeyCancel);
  }
  return keys;
}

// Shows the dialog in a focus layer of its own and runs it; `read` takes the prompt's value
// before the frames go.
template <class Read>
int RunDialog(const std::string& title, const std::string& message, const std::string& label, QuibFrame* prompt,
              bool yes, bool no, bool okay, bool cancel, DialogView* view, Read read) {
  QuibWindow* w = window();
  // Comes before AddFrame so that the dialog lands in the new layer and not in the caller's.
  w->PushFocus();
  std::vector<ButtonWidget*> buttons;
  std::vector<int> results;
  QuibFrame* frame = BuildDialogFrame(title, message, label, prompt, yes, no, okay, cancel, view, &buttons, &results);
  float placement = view->GetVerticalPlacement();
  ListId id = w->AddFrame(frame, 0.5f, placement, 0.5f, placement, 0);
  int result = RunDialogLoop(buttons, results);
  // Runs whatever the result was, so callers that offer Cancel must check the code before they use
  // the value.
  read();
  w->RemoveFrame(id);
  w->PopFocus();
  return result;
}

int RunMessage(const std::string& title, const std::string& message, bool yes, bool no, bool okay, bool cancel,
               DialogView* view) {
  return RunDialog(title, message, "", 0, yes, no, okay, cancel, view, [] {});
}

}  // namespace

QuibFrame* BuildDialogFrame(const std::string& title, const std::string& message, const std::string& prompt_label,
                            QuibFrame* prompt, bool yes, bool no, bool okay, bool cancel, DialogView* view,
                            std::vector<ButtonWidget*>* buttons, std::vector<int>* results) {
  std::vector<Key>* hot_keys = HotKeys();
  buttons->clear();
  results->clear();
  // Must follow the order of kDialogButtons, since i indexes this array, the table and the hot key
  // lists alike.
  const bool wanted[4] = {yes, no, okay, cancel};
  for (int i = 0; i < 4; ++i) {
    if (!wanted[i]) continue;
    results->push_back(kDialogButtons[i].result);
    ButtonWidget* button = new ButtonWidget(kDialogButtons[i].label, view->GetButtonTextStyle(), view->GetButtonView());
    buttons->push_back(button);
    for (Key key : hot_keys[i]) button->AddHotKey(key);
  }
  RowFrame* button_row = new RowFrame((int)buttons->size(), 0.5f);
  for (int i = 0; i < (int)buttons->size(); ++i) button_row->SetCell(i, (*buttons)[i]);
  button_row->SetPadding(view->GetButtonSpacing());

  float text_justify = view->GetTextHorzJustify();
  // A prompt takes row 1, between message and buttons; without one the button row moves up there.
  ColFrame* column = new ColFrame(prompt ? 3 : 2, 0.5f);
  column->SetCell(0, new FancyTextFrame(message, true, text_justify, view->GetTextStyle()), text_justify, 0.5f);
  if (prompt)
    column->SetCell(1,
                    new RowFrame(new TextFrame(prompt_label, view->GetTextStyle()), CellSize(), CellSize(), prompt,
                                 CellSize::Remaining(), CellSize(), 0.5f),
                    text_justify, 0.5f);
  column->SetCell(prompt ? 2 : 1, button_row, view->GetButtonsHorzJustify(), 0.5f);
  column->SetPadding(view->GetSectionSpacing());

  float left, top, right, bottom;
  view->GetInnerPadding(&left, &top, &right, &bottom);
  // Wrapped from the inside out: the padding scrolls with the content, while the titled window
  // frame lies outside the scrolling part and stays put.
  QuibFrame* frame = new ScalingPaddedFrame(column, left, top, right, bottom);
  frame = new ScrollingFrame(frame, view->GetSliderView());
  frame = new WindowFrame(frame, title, view->GetWindowView());
  // With the default fractions, a client area of 1000 by 500 gives a dialog of 700 by 300.
  return new RecSizeFrame(frame, view->GetRecWidth(), view->GetRecHeight());
}

// Polls the buttons after each frame of the program. The two lists must be equally long and not
// empty, because the fallback reads the last result; the callers here ask for at least one button.
int RunDialogLoop(const std::vector<ButtonWidget*>& buttons, const std::vector<int>& results) {
  for (;;) {
    system()->Think();
    // Clicks are looked at before the window test, so one made in the window's last frame still
    // counts.
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i]->WasClicked()) return results[i];
    // Nobody is left to answer.
    if (!window()->IsCreated()) return results.back();
  }
}

int ShowMessage(const std::string& title, const std::string& message, DialogView* view) {
  return RunMessage(title, message, false, false, true, false, view);
}

int ShowMessageOkayCancel(const std::string& title, const std::string& message, DialogView* view) {
  return RunMessage(title, message, false, false, true, true, view);
}

// No is the last button here, so it is the answer if the window goes away.
int ShowYesNo(const std::string& title, const std::string& message, DialogView* view) {
  return RunMessage(title, message, true, true, false, false, view);
}

int ShowYesNoCancel(const std::string& title, const std::string& message, DialogView* view) {
  return RunMessage(title, message, true, true, false, true, view);
}

namespace {

// The widget becomes part of the dialog's frame tree, so its pointer is good only until RunDialog
// removes the frame; that is why the lambda reads it from inside RunDialog.
int AskStringDialog(const std::string& title, const std::string& message, const std::string& prompt,
                    const std::string& initial, int max_length, bool cancel, std::string* out, DialogView* view) {
  StringPromptWidget* widget = new StringPromptWidget(initial, max_length, kUseRecommendedSize,
                                                      view->GetTextPromptView(), view->GetInputBoxView());
  return RunDialog(title, message, prompt + " ", widget, false, false, true, cancel, view,
                   [&] { *out = widget->GetText(); });
}

int AskIntegerDialog(const std::string& title, const std::string& message, const std::string& prompt, int initial,
                     int min_value, int max_value, bool cancel, int* out, DialogView* view) {
  IntegerPromptWidget* widget = new IntegerPromptWidget(initial, min_value, max_value, kUseRecommendedSize,
                                                        view->GetTextPromptView(), view->GetInputBoxView());
  return RunDialog(title, message, prompt + " ", widget, false, false, true, cancel, view,
                   [&] { *out = widget->GetValue(); });
}

}  // namespace

int AskStringOkayCancel(const std::string& title, const std::string& message, const std::string& prompt,
                        const std::string& initial, int max_length, std::string* out, DialogView* view) {
  return AskStringDialog(title, message, prompt, initial, max_length, true, out, view);
}

std::string AskString(const std::string& title, const std::string& message, const std::string& prompt,
                      const std::string& initial, int max_length, DialogView* view) {
  std::string text;
  // Okay is the sole button, so the result code tells nothing and is dropped.
  AskStringDialog(title, message, prompt, initial, max_length, false, &text, view);
  return text;
}

int AskIntegerOkayCancel(const std::string& title, const std::string& message, const std::string& prompt,
                         int initial, int min_value, int max_value, int* out, DialogView* view) {
  return AskIntegerDialog(title, message, prompt, initial, min_value, max_value, true, out, view);
}

int AskInteger(const std::string& title, const std::string& message, const std::string& prompt, int initial,
               int min_value, int max_value, DialogView* view) {
  int value = initial;
  AskIntegerDialog(title, message, prompt, initial, min_value, max_value, false, &value, view);
  return value;
}
