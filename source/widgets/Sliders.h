// Sliders: a tab in a track between two arrow buttons, moved within a range by the arrows (a
// step), by clicks on the track beside the tab (a page), by dragging the tab, or by hot keys.
// DummySliderFrame is the look and geometry, SliderFrame adds the input. The look is a
// SliderView, which also chooses the views of the arrows and their buttons.
#ifndef TARNWICK_SLIDERS_H
#define TARNWICK_SLIDERS_H

#include "frames/DecorationFrames.h"
#include "widgets/Buttons.h"

class SliderView : public View {
 public:
  SliderView() : View(kSliderViewKind) {}
  virtual ArrowView* GetArrowView() = 0;
  virtual ButtonView* GetButtonView() = 0;
  // Across the track, in pixels.
  virtual int GetThickness(int recommended_width, int recommended_height, bool is_horizontal) = 0;
  virtual int GetMinTabLength(int width, int height, bool is_horizontal) = 0;
  // Draws the buttons, the track and the tab (window pixels).
  virtual void Render(int x1, int y1, int x2, int y2, bool is_horizontal, bool is_primary_focus, int tab_x1,
                      int tab_y1, int tab_x2, int tab_y2, QuibFrame* first_button, QuibFrame* second_button) = 0;
};

// A grey track with dark edges and a raised tab drawn like a button.
class DefaultSliderView : public SliderView {
 public:
  DefaultSliderView(ArrowView* arrow_view, ButtonView* button_view)
      : arrow_view_(arrow_view), button_view_(button_view) {}
  ArrowView* GetArrowView() override { return arrow_view_; }
  ButtonView* GetButtonView() override { return button_view_; }
  int GetThickness(int recommended_width, int recommended_height, bool is_horizontal) override;
  int GetMinTabLength(int width, int height, bool is_horizontal) override;
  void Render(int x1, int y1, int x2, int y2, bool is_horizontal, bool is_primary_focus, int tab_x1, int tab_y1,
              int tab_x2, int tab_y2, QuibFrame* first_button, QuibFrame* second_button) override;

 private:
  ArrowView* arrow_view_;
  ButtonView* button_view_;
  float thickness_ = 0.03f;         // of the smaller window side
  float tab_border_size_ = 0.003f;  // likewise
  Color background_color_ = kGuiSliderBackgroundColor;
  Color border_color_ = kGuiSliderBorderColor;
  Color tab_border_color_ = kGuiButtonBorderColor;
  Color tab_highlight_color_ = kGuiButtonHighlightColor;
  Color tab_shadow_color_ = kGuiButtonShadowColor;
  Color tab_face_color_ = kGuiButtonFaceColor;
};

// An arrow button at one end of a slider; directions 0 up, 1 right, 2 down, 3 left. It answers
// keys only while the slider can move its way.
class SliderButtonFrame : public ButtonFrame {
 public:
  SliderButtonFrame(int direction, ArrowView* arrow_view, ButtonView* button_view);
  std::string GetType() const override { return "SliderButtonFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;

 private:
  bool moves_backward_;
};

typedef SliderButtonFrame* (*SliderButtonMaker)(int direction, ArrowView* arrow_view, ButtonView* button_view);

// Positions are abstract units: 0 <= tab position <= total - tab size while the tab is smaller
// than the total. The tab rectangle is relative to the frame.
class DummySliderFrame : public MultiParentFrame {
 public:
  DummySliderFrame(bool is_vertical, int tab_size, int total_size, int tab_position, SliderButtonMaker maker,
                   SliderView* view);

  void SetTabSize(int tab_size);
  void SetTotalSize(int total_size);
  // Clamped to 0 .. total - tab.
  void SetTabPosition(int tab_position);
  int GetTabSize() const { return tab_size_; }
  int GetTotalSize() const { return total_size_; }
  int GetTabPosition() const { return tab_position_; }
  bool IsVertical() const { return is_vertical_; }
  void GetTabCoordinates(int* x1, int* y1, int* x2, int* y2) const;
  int GetTrackLength() const { return track_length_; }
  SliderButtonFrame* GetFirstButton() const { return first_button_; }
  SliderButtonFrame* GetSecondButton() const { return second_button_; }

  // Track pixels (along the track, from its start) and positions.
  int TabPositionToPixel(int position) const;
  int PixelToTabPosition(int pixel) const;
  // A point relative to the frame, as a track pixel.
  int PixelToTrack(int x, int y) const;

  std::string GetType() const override { return "DummySliderFrame"; }
  void Render() override;
  void RecomputeSize(int recommended_width, int recommended_height) override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

 private:
  void RecomputeTab();
  int FirstButtonLength() const;

  bool is_vertical_;
  SliderButtonFrame* first_button_;
  SliderButtonFrame* second_button_;
  int tab_size_, total_size_, tab_position_;
  int tab_x1_, tab_y1_, tab_x2_, tab_y2_;
  int tab_length_, track_length_;
  SliderView* view_;
};

class SliderFrame : public SingleParentFrame {
 public:
  SliderFrame(bool is_vertical, int tab_size, int total_size, int tab_position, SliderView* view = gDefaultSliderView);

  void SetTabSize(int tab_size) { Dummy()->SetTabSize(tab_size); }
  void SetTotalSize(int total_size) { Dummy()->SetTotalSize(total_size); }
  void SetTabPosition(int tab_position) { Dummy()->SetTabPosition(tab_position); }
  int GetTabSize() const { return Dummy()->GetTabSize(); }
  int GetTotalSize() const { return Dummy()->GetTotalSize(); }
  int GetTabPosition() const { return Dummy()->GetTabPosition(); }
  int GetStepSize() const { return (GetTabSize() + 9) / 10; }
  int GetPageSize() const { return (GetTabSize() * 9 + 9) / 10; }
  void StepBack() { SetTabPosition(GetTabPosition() - GetStepSize()); }
  void StepForward() { SetTabPosition(GetTabPosition() + GetStepSize()); }
  void PageBack() { SetTabPosition(GetTabPosition() - GetPageSize()); }
  void PageForward() { SetTabPosition(GetTabPosition() + GetPageSize()); }
  void AddStepBackHotKey(Key key) { Dummy()->GetFirstButton()->AddHotKey(key); }
  void AddStepForwardHotKey(Key key) { Dummy()->GetSecondButton()->AddHotKey(key); }
  void AddPageBackHotKey(Key key) { page_back_keys_.AddHotKey(key); }
  void AddPageForwardHotKey(Key key) { page_forward_keys_.AddHotKey(key); }
  DummySliderFrame* Dummy() const { return static_cast<DummySliderFrame*>(GetChild()); }

  std::string GetType() const override { return "SliderFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void Think(int dt) override;
  void OnFocusChange() override;

 private:
  enum MouseMode { kMouseNone, kMousePaging, kMouseDragging };

  MouseMode mouse_mode_;
  int drag_offset_;
  int press_pixel_;
  HotKeyTracker page_back_keys_;
  HotKeyTracker page_forward_keys_;
};

#endif
