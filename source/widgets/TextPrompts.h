// One-line text editors: cursor, selection, typing and deletion, cursor keys with word jumps,
// mouse placement, dragging and double-click word selection, and pings that keep the cursor in
// view. DummyTextPromptFrame draws, BaseTextPromptFrame edits, StringPromptFrame limits the
// length, IntegerPromptFrame takes only integers in a range; the prompt widgets put a prompt of a
// given width in an input box and a focus unit. Positions are byte indices between characters.
#ifndef TARNWICK_TEXTPROMPTS_H
#define TARNWICK_TEXTPROMPTS_H

#include <string>

#include "frames/ContainerFrames.h"
#include "frames/DecorationFrames.h"
#include "frames/TextFrame.h"
#include "frames/Views.h"

class TextPromptView : public View {
 public:
  TextPromptView() : View(kTextPromptViewKind) {}
  virtual TextStyle GetTextStyle() = 0;
  virtual void OnResize(int recommended_width, int recommended_height, TextFrame* text, int* left, int* top,
                        int* right, int* bottom) = 0;
  // The blink timer (ms) may be reduced in place.
  virtual void Render(int x1, int y1, int x2, int y2, int cursor, int* blink_timer, int selection_start,
                      int selection_end, bool is_in_focus, TextFrame* text) = 0;
};

// Text over a selection band, and a blinking "|" cursor while in focus.
class DefaultTextPromptView : public TextPromptView {
 public:
  explicit DefaultTextPromptView(Font* font) : text_style_(kGuiPromptTextColor, 0.025f, font, 0) {}
  void SetSelectionColor(const Color& color) { selection_color_ = color; }
  void SetCursorColor(const Color& color) { cursor_color_ = color; }
  void SetTextStyle(const TextStyle& style) { text_style_ = style; }

  TextStyle GetTextStyle() override { return text_style_; }
  void OnResize(int recommended_width, int recommended_height, TextFrame* text, int* left, int* top, int* right,
                int* bottom) override;
  void Render(int x1, int y1, int x2, int y2, int cursor, int* blink_timer, int selection_start, int selection_end,
              bool is_in_focus, TextFrame* text) override;

 private:
  Color selection_color_ = kGuiPromptSelectionColor;
  Color cursor_color_ = kGuiPromptCursorColor;
  TextStyle text_style_;
};

class DummyTextPromptFrame : public SingleParentFrame {
 public:
  DummyTextPromptFrame(const std::string& text, TextPromptView* view);

  // A changed text puts the cursor at the end and empties the selection.
  void SetText(const std::string& text);
  const std::string& GetText() const { return Text()->GetText(); }
  void SetCursorPos(int position);
  // Stored in order, each clamped to the text.
  void SetSelection(int a, int b);
  int GetCursorPos() const { return cursor_; }
  void GetSelection(int* start, int* end) const {
    *start = selection_start_;
    *end = selection_end_;
  }
  bool HasSelection() const { return selection_start_ != selection_end_; }

  // Pixels relative to the frame.
  void GetInsertionRect(int position, int* x1, int* x2) const;
  void GetCharacterRect(int index, int* x1, int* x2) const;
  // The nearest character boundary to x.
  int PixelToCursorPos(int x) const;
  // The character under x.
  int PixelToCharacter(int x) const;

  std::string GetType() const override { return "DummyTextPromptFrame"; }
  void Render() override;
  void Think(int dt) override;
  void RecomputeSize(int recommended_width, int recommended_height) override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void OnFocusChange() override;

 private:
  TextFrame* Text() const { return static_cast<TextFrame*>(GetChild()); }
  int CharWidth(int index) const;
  // Width of the first `count` characters.
  int Offset(int count) const;

  int cursor_;
  int blink_timer_;
  int selection_start_, selection_end_;
  int left_padding_, top_padding_, right_padding_;
  TextPromptView* view_;
};

class BaseTextPromptFrame : public SingleParentFrame {
 public:
  // Where the cursor goes when the prompt gains the focus.
  enum FocusGainMode { kCursorToStart = 1, kCursorToEnd = 2, kSelectAll = 3 };

  BaseTextPromptFrame(const std::string& text, TextPromptView* view);

  virtual void SetText(const std::string& text);
  const std::string& GetText() const { return Dummy()->GetText(); }
  int GetCursorPos() const { return Dummy()->GetCursorPos(); }
  void SetFocusGainMode(int mode) { focus_gain_mode_ = mode; }
  DummyTextPromptFrame* Dummy() const { return static_cast<DummyTextPromptFrame*>(GetChild()); }

  std::string GetType() const override { return "BaseTextPromptFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void OnFocusChange() override;

  // Whether the character may go in at the cursor; a probe asks only whether it could ever.
  virtual bool CanInsertCharacter(char c, bool probe) = 0;
  virtual void OnTextChanged() {}

 private:
  // Brings the characters around the position into view.
  void PingCharacter(int position);
  void Ping();
  void DeleteSelection();
  void MoveCursor(int position, bool keep_anchor);
  bool HandleMovement(Key key);

  int focus_gain_mode_;
  bool is_dragging_;
  int anchor_;
};

class StringPromptFrame : public BaseTextPromptFrame {
 public:
  StringPromptFrame(const std::string& text, int max_length, TextPromptView* view = gDefaultTextPromptView);
  // Cut to the maximum length.
  void SetText(const std::string& text) override;
  std::string GetType() const override { return "StringPromptFrame"; }
  bool CanInsertCharacter(char c, bool probe) override;

 private:
  int max_length_;
};

class IntegerPromptFrame : public BaseTextPromptFrame {
 public:
  IntegerPromptFrame(int value, int min_value, int max_value, TextPromptView* view = gDefaultTextPromptView);
  void SetValue(int value);
  // Within the range whatever the text holds.
  int GetValue() const;
  std::string GetType() const override { return "IntegerPromptFrame"; }
  bool CanInsertCharacter(char c, bool probe) override;
  void OnTextChanged() override;

 private:
  int min_value_, max_value_;
};

// A prompt `width` wide (a fraction of the window's client width, or kUseRecommendedSize) in an
// input box, as a focus unit.
class StringPromptWidget : public FocusFrame {
 public:
  StringPromptWidget(const std::string& text, int max_length, float width,
                     TextPromptView* prompt_view = gDefaultTextPromptView,
                     InputBoxView* box_view = gDefaultInputBoxView);
  StringPromptFrame* GetPrompt() const { return prompt_; }
  const std::string& GetText() const { return prompt_->GetText(); }
  std::string GetType() const override { return "StringPromptWidget"; }

 private:
  ExactWidthFrame* width_frame_;
  StringPromptFrame* prompt_;
};

class IntegerPromptWidget : public FocusFrame {
 public:
  IntegerPromptWidget(int value, int min_value, int max_value, float width,
                      TextPromptView* prompt_view = gDefaultTextPromptView,
                      InputBoxView* box_view = gDefaultInputBoxView);
  IntegerPromptFrame* GetPrompt() const { return prompt_; }
  int GetValue() const { return prompt_->GetValue(); }
  std::string GetType() const override { return "IntegerPromptWidget"; }

 private:
  ExactWidthFrame* width_frame_;
  IntegerPromptFrame* prompt_;
};

#endif
