// Modal message and question boxes: a titled window frame with a marked-up message, an optional
// text or integer prompt and a row of standard buttons, placed over everything in a focus layer
// of its own. Each call runs the system's frames itself until one of its buttons is clicked and
// returns which (and the entered value). The look is a DialogView.
#ifndef TARNWICK_DIALOGS_H
#define TARNWICK_DIALOGS_H

#include <string>
#include <vector>

#include "frames/TextFrame.h"
#include "frames/Views.h"

class ButtonWidget;
class QuibFrame;

enum DialogResult { kDialogYes = 0, kDialogNo = 1, kDialogOkay = 2, kDialogCancel = 3 };

class DialogView : public View {
 public:
  DialogView() : View(kDialogViewKind) {}
  virtual TextPromptView* GetTextPromptView() = 0;
  virtual InputBoxView* GetInputBoxView() = 0;
  virtual WindowView* GetWindowView() = 0;
  virtual ButtonView* GetButtonView() = 0;
  virtual SliderView* GetSliderView() = 0;
  // The message and the prompt label.
  virtual TextStyle GetTextStyle() = 0;
  virtual TextStyle GetButtonTextStyle() = 0;
  // The dialog's relative y in the window, and its own vertical justification there.
  virtual float GetVerticalPlacement() = 0;
  // Fractions of the window's client width and height.
  virtual float GetRecWidth() = 0;
  virtual float GetRecHeight() = 0;
  virtual float GetTextHorzJustify() = 0;
  virtual float GetButtonsHorzJustify() = 0;
  // As ScalingPaddedFrame takes them.
  virtual void GetInnerPadding(float* left, float* top, float* right, float* bottom) = 0;
  virtual float GetButtonSpacing() = 0;
  virtual float GetSectionSpacing() = 0;
};

class DefaultDialogView : public DialogView {
 public:
  DefaultDialogView(InputBoxView* input_box_view, TextPromptView* text_prompt_view, WindowView* window_view,
                    ButtonView* button_view, SliderView* slider_view, Font* font);
  TextPromptView* GetTextPromptView() override { return text_prompt_view_; }
  InputBoxView* GetInputBoxView() override { return input_box_view_; }
  WindowView* GetWindowView() override { return window_view_; }
  ButtonView* GetButtonView() override { return button_view_; }
  SliderView* GetSliderView() override { return slider_view_; }
  TextStyle GetTextStyle() override { return text_style_; }
  TextStyle GetButtonTextStyle() override { return button_text_style_; }
  float GetVerticalPlacement() override { return vertical_placement_; }
  float GetRecWidth() override { return rec_width_; }
  float GetRecHeight() override { return rec_height_; }
  float GetTextHorzJustify() override { return text_horz_justify_; }
  float GetButtonsHorzJustify() override { return buttons_horz_justify_; }
  void GetInnerPadding(float* left, float* top, float* right, float* bottom) override;
  float GetButtonSpacing() override { return button_spacing_; }
  float GetSectionSpacing() override { return section_spacing_; }

 private:
  InputBoxView* input_box_view_;
  ButtonView* button_view_;
  SliderView* slider_view_;
  TextPromptView* text_prompt_view_;
  WindowView* window_view_;
  TextStyle text_style_;
  TextStyle button_text_style_;
  float vertical_placement_ = 0.4f;
  float rec_width_ = 0.7f;
  float rec_height_ = 0.6f;
  float text_horz_justify_ = 0;
  float buttons_horz_justify_ = 0.5f;
  float left_padding_ = 0.02f, top_padding_ = 0.02f, right_padding_ = 0.02f, bottom_padding_ = 0.02f;
  float button_spacing_ = 0.03f;
  float section_spacing_ = 0.03f;
};

// Each returns a DialogResult once a button is clicked.
int ShowMessage(const std::string& title, const std::string& message, DialogView* view = gDefaultDialogView);
int ShowMessageOkayCancel(const std::string& title, const std::string& message, DialogView* view = gDefaultDialogView);
int ShowYesNo(const std::string& title, const std::string& message, DialogView* view = gDefaultDialogView);
int ShowYesNoCancel(const std::string& title, const std::string& message, DialogView* view = gDefaultDialogView);
// The entered text or value.
std::string AskString(const std::string& title, const std::string& message, const std::string& prompt,
                      const std::string& initial, int max_length, DialogView* view = gDefaultDialogView);
int AskInteger(const std::string& title, const std::string& message, const std::string& prompt, int initial,
               int min_value, int max_value, DialogView* view = gDefaultDialogView);
// The result; the text or value is written to `out` whichever button was clicked.
int AskStringOkayCancel(const std::string& title, const std::string& message, const std::string& prompt,
                        const std::string& initial, int max_length, std::string* out,
                        DialogView* view = gDefaultDialogView);
int AskIntegerOkayCancel(const std::string& title, const std::string& message, const std::string& prompt,
                         int initial, int min_value, int max_value, int* out, DialogView* view = gDefaultDialogView);

// The dialog's frame tree, with its buttons (yes, no, okay, cancel, those asked for, in this
// order) and their result codes.
QuibFrame* BuildDialogFrame(const std::string& title, const std::string& message, const std::string& prompt_label,
                            QuibFrame* prompt, bool yes, bool no, bool okay, bool cancel, DialogView* view,
                            std::vector<ButtonWidget*>* buttons, std::vector<int>* results);
// Runs whole frames of the program until a button is clicked; its result code. Should the window
// go meanwhile, the last button's (the most cautious answer).
int RunDialogLoop(const std::vector<ButtonWidget*>& buttons, const std::vector<int>& results);

#endif
