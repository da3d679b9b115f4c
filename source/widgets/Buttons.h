// Buttons: frames pressed with the mouse, with "Gui confirm" while in focus, or with hot keys,
// that then behave like a key of their own with a key state callers poll once per frame. The
// look is a ButtonView; DummyButtonFrame only draws, ButtonFrame adds the input, ButtonWidget
// is a focus unit with a text label. HotKeyTracker turns configured keys into presses for
// buttons and sliders.
#ifndef TARNWICK_BUTTONS_H
#define TARNWICK_BUTTONS_H

#include <string>

#include "core/Input.h"
#include "frames/ContainerFrames.h"
#include "frames/TextFrame.h"
#include "frames/Views.h"

class ButtonView : public View {
 public:
  ButtonView() : View(kButtonViewKind) {}
  // The room the look needs around the content.
  virtual void OnResize(int recommended_width, int recommended_height, bool is_down, int* left, int* top, int* right,
                        int* bottom) = 0;
  // Draws the button and then the content.
  virtual void Render(int x1, int y1, int x2, int y2, bool is_down, bool is_primary_focus, PaddedFrame* content) = 0;
};

// A raised face with a bevel that sinks by a pixel when pressed, and a dotted focus ring.
class DefaultButtonView : public ButtonView {
 public:
  void OnResize(int recommended_width, int recommended_height, bool is_down, int* left, int* top, int* right,
                int* bottom) override;
  void Render(int x1, int y1, int x2, int y2, bool is_down, bool is_primary_focus, PaddedFrame* content) override;

 private:
  float border_size_ = 0.003f;  // of the smaller window side
  Color focus_color_ = kGuiButtonFocusColor;
  Color border_color_ = kGuiButtonBorderColor;
  Color highlight_color_ = kGuiButtonHighlightColor;
  Color shadow_color_ = kGuiButtonShadowColor;
  Color face_color_ = kGuiButtonFaceColor;
  Color pressed_face_color_ = kGuiButtonPressedFaceColor;
};

// The raised look of an up button: outline, highlight, shadow bands and corner triangles at the
// bottom and right, then the face inset by `left` at the top-left and `right` at the bottom-right.
void DrawRaisedBox(int x1, int y1, int x2, int y2, int left, int right, const Color& border, const Color& highlight,
                   const Color& shadow, const Color& face);

// Held keys of a set of hot keys, as one key state. The hot key kUnknownKey stands for any key
// that is not a modifier, a motion key or a derived key.
class HotKeyTracker {
 public:
  void AddHotKey(Key key) { hot_keys_.push_back(key); }
  // Whether the event concerned a hot key; `type` is the event's type when it counts (a press of
  // any kind, or a release that leaves the tracker up), else Nothing.
  bool OnKeyEvent(const KeyEvent& event, KeyEvent::Type* type);
  bool IsDown() const { return state_.is_down; }
  void Reset();
  void Think() { state_.EndFrame(); }
  bool IsHotKey(const std::vector<Key>& keys) const;

 private:
  bool Matches(Key hot_key, Key key) const;

  KeyState state_;
  std::vector<Key> hot_keys_;
  std::vector<Key> held_keys_;
};

class DummyButtonFrame : public SingleParentFrame {
 public:
  DummyButtonFrame(QuibFrame* content, bool is_down, ButtonView* view);
  void SetIsDown(bool is_down);
  bool IsDown() const { return is_down_; }

  std::string GetType() const override { return "DummyButtonFrame"; }
  void Render() override;
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  PaddedFrame* Padded() const { return static_cast<PaddedFrame*>(GetChild()); }
  void ApplyPadding(int recommended_width, int recommended_height);

  bool is_down_;
  ButtonView* view_;
  int last_recommended_width_, last_recommended_height_;
};

class ButtonFrame : public SingleParentFrame {
 public:
  explicit ButtonFrame(QuibFrame* content, ButtonView* view = gDefaultButtonView);

  void AddHotKey(Key key) { hot_keys_.AddHotKey(key); }
  bool IsDown() const { return Dummy()->IsDown(); }
  // Went up this frame without being cancelled.
  bool WasClicked() const { return clicked_frame_; }
  // Pressed or auto-repeated this frame.
  bool WasPressed() const { return button_state_.was_pressed_or_repeated_frame; }
  const KeyState& GetButtonState() const { return button_state_; }

  std::string GetType() const override { return "ButtonFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void Think(int dt) override;
  void OnFocusChange() override;
  bool IsFocusMagnet(const KeyEvent& event) override { return hot_keys_.IsHotKey(event.keys); }

 protected:
  void SetPingOnPress(bool ping) { ping_on_press_ = ping; }

 private:
  DummyButtonFrame* Dummy() const { return static_cast<DummyButtonFrame*>(GetChild()); }
  void SetLook(bool down, bool cancelled);

  bool ping_on_press_;
  bool confirm_held_;
  HotKeyTracker hot_keys_;
  KeyState button_state_;
  bool clicked_frame_;
  bool mouse_locked_on_;
};

// A focus unit: a button labelled with a line of text.
class ButtonWidget : public FocusFrame {
 public:
  explicit ButtonWidget(const std::string& text, const TextStyle& style = gDefaultTextStyle,
                        ButtonView* view = gDefaultButtonView);
  ButtonFrame* GetButton() const { return static_cast<ButtonFrame*>(GetChild()); }
  void AddHotKey(Key key) { GetButton()->AddHotKey(key); }
  bool WasClicked() const { return GetButton()->WasClicked(); }
  bool WasPressed() const { return GetButton()->WasPressed(); }
  bool IsDown() const { return GetButton()->IsDown(); }

  std::string GetType() const override { return "ButtonWidget"; }
};

#endif
