// Slider buttons, the slider frames and the default slider look.
#include "widgets/Sliders.h"

#include <algorithm>

#include "core/QuibWindow.h"
#include "core/System.h"

namespace {

// Slider measures scale with this side, so they follow the window and not the room offered to a
// slider.
int SmallerWindowSide() { return std::min(window()->GetWidth(), window()->GetHeight()); }

// Repeats count too, so a held page key goes on paging.
bool IsAnyPress(KeyEvent::Type type) {
  return type == KeyEvent::Press || type == KeyEvent::RepeatPress || type == KeyEvent::DoublePress;
}

// Handed to DummySliderFrame as its button maker.
SliderButtonFrame* MakeSliderButton(int direction, ArrowView* arrow_view, ButtonView* button_view) {
  return new SliderButtonFrame(direction, arrow_view, button_view);
}

}  // namespace

// DefaultSliderView

int DefaultSliderView::GetThickness(int recommended_width, int recommended_height, bool is_horizontal) {
  // Never thinner than 2 pixels, however small the window.
  return std::max((int)(SmallerWindowSide() * thickness_), 2);
}

// The caller passes the track length as the side along the slider, so the tab keeps at least 6
// pixels unless the track itself is shorter.
int DefaultSliderView::GetMinTabLength(int width, int height, bool is_horizontal) {
  return std::min(6, is_horizontal ? width : height);
}

void DefaultSliderView::Render(int x1, int y1, int x2, int y2, bool is_horizontal, bool is_primary_focus, int tab_x1,
                               int tab_y1, int tab_x2, int tab_y2, QuibFrame* first_button,
                               QuibFrame* second_button) {
  first_button->Render();
  second_button->Render();
  // Narrows the rectangle to the track between the buttons and widens the tab by one pixel at both
  // ends.
  if (is_horizontal) {
    x1 += first_button->GetWidth();
    x2 -= second_button->GetWidth();
    tab_x1--;
    tab_x2++;
  } else {
    y1 += first_button->GetHeight();
    y2 -= second_button->GetHeight();
    tab_y1--;
    tab_y2++;
  }
  FillRectangle(x1, y1, x2, y2, background_color_);
  int b = (int)(SmallerWindowSide() * tab_border_size_);
  // The edge may take no more than half of the tab's inner size. With b = 3 and a tab of 12x10,
  // the limit is min(10, 8) / 2 = 4, which wins over b + 2 = 5.
  int r = std::min(b + 2, std::min(tab_x2 - tab_x1 + 1 - 2, tab_y2 - tab_y1 + 1 - 2) / 2);
  DrawRaisedBox(tab_x1, tab_y1, tab_x2, tab_y2, r, r, tab_border_color_, tab_highlight_color_, tab_shadow_color_,
                tab_face_color_);
  // Drawn after the tab, so the lines along the two long sides stay visible over it.
  SetColor(border_color_);
  if (is_horizontal) {
    DrawLine(x1, y1, x2, y1);
    DrawLine(x1, y2, x2, y2);
  } else {
    DrawLine(x1, y1, x1, y2);
    DrawLine(x2, y1, x2, y2);
  }
}

// SliderButtonFrame

SliderButtonFrame::SliderButtonFrame(int direction, ArrowView* arrow_view, ButtonView* button_view)
    : ButtonFrame(new ArrowFrame(direction, arrow_view), button_view), moves_backward_(direction == 0 || direction == 3) {
  // Indexed by direction, clockwise from up; 0 and 3 are the ones that move the slider back.
  const Key keys[4] = {kGuiKeyUp, kGuiKeyRight, kGuiKeyDown, kGuiKeyLeft};
  AddHotKey(keys[direction & 3]);
}

bool SliderButtonFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  // The cast relies on the button being a direct child of a DummySliderFrame. With a tab of 20 in
  // a total of 100, the forward button can move until position 80.
  const DummySliderFrame* slider = static_cast<const DummySliderFrame*>(GetParent());
  bool can_move = moves_backward_ ? slider->GetTabPosition() > 0
                                  : slider->GetTabPosition() + slider->GetTabSize() < slider->GetTotalSize();
  // A button that cannot move its slider leaves scrolling frames where they are.
  SetPingOnPress(can_move);
  // The base class sees the event even when the slider is at its end, so the button still follows
  // its key; the event is then reported as unhandled.
  return ButtonFrame::OnKeyEvent(event, gained_focus) && can_move;
}

// DummySliderFrame

DummySliderFrame::DummySliderFrame(bool is_vertical, int tab_size, int total_size, int tab_position,
                                   SliderButtonMaker maker, SliderView* view)
    : is_vertical_(is_vertical),
      tab_size_(tab_size),
      total_size_(total_size),
      tab_position_(0),
      tab_x1_(0),
      tab_y1_(0),
      tab_x2_(0),
      tab_y2_(0),
      tab_length_(0),
      track_length_(0),
      view_(view) {
  // Up or left comes first, down or right second; Think steps back for the first and forward for
  // the second.
  first_button_ = maker(is_vertical ? 0 : 3, view->GetArrowView(), view->GetButtonView());
  second_button_ = maker(is_vertical ? 2 : 1, view->GetArrowView(), view->GetButtonView());
  AddChild(first_button_);
  AddChild(second_button_);
  // Clamps the initial position. The frame has no size yet, so the tab's pixels are settled only
  // by RecomputeSize.
  SetTabPosition(tab_position);
}

// Setting the position again clamps it to the new range. When tab and total both change, the first
// call still clamps against the old value of the other.
void DummySliderFrame::SetTabSize(int tab_size) {
  tab_size_ = tab_size;
  SetTabPosition(tab_position_);
}

// Position 50 with a tab of 20 drops to 40 when the total becomes 60, and does not return when the
// total grows again.
void DummySliderFrame::SetTotalSize(int total_size) {
  total_size_ = total_size;
  SetTabPosition(tab_position_);
}

// Keeps the position within 0 and total - tab: for a tab of 30 in 100, a request for 90 gives 70.
void DummySliderFrame::SetTabPosition(int tab_position) {
  tab_position_ = std::min(std::max(tab_position, 0), total_size_ - tab_size_);
  // A tab not smaller than the total has no room to move.
  tab_position_ = std::max(tab_position_, 0);
  RecomputeTab();
}

// Inclusive corners relative to the frame, with the first button's length included.
void DummySliderFrame::GetTabCoordinates(int* x1, int* y1, int* x2, int* y2) const {
  *x1 = tab_x1_;
  *y1 = tab_y1_;
  *x2 = tab_x2_;
  *y2 = tab_y2_;
}

// Maps the positions 0 to total - tab onto the pixels the tab can travel, counted from the start
// of the track. A total of 500, a tab of 100, a track of 100 and a tab length of 20 put position
// 200 at 200 * 80 / 400 = 40. The early return also avoids a division by zero.
int DummySliderFrame::TabPositionToPixel(int position) const {
  if (tab_size_ >= total_size_) return 0;
  return (int)((long long)position * (track_length_ - tab_length_) / (total_size_ - tab_size_));
}

// Finds the last position whose pixel is not beyond the given one. With total 10, tab 7, track 31
// and tab length 21, positions 0 to 3 lie at pixels 0, 3, 6 and 10. Pixel 6 is first estimated as
// 0, then the loop climbs to 2; plain division would stop at 1.
int DummySliderFrame::PixelToTabPosition(int pixel) const {
  if (tab_length_ >= track_length_) return 0;
  int p = (int)((long long)(total_size_ - tab_size_) * pixel / (track_length_ - tab_length_)) - 1;
  // No cap at total - tab: a point grabbed in the tab's last pixels lies beyond the last tab
  // start, and the drag offset must keep that distance; SetTabPosition clamps afterwards.
  while (TabPositionToPixel(p + 1) <= pixel) p++;
  return p;
}

int DummySliderFrame::FirstButtonLength() const {
  return is_vertical_ ? first_button_->GetHeight() : first_button_->GetWidth();
}

// Takes frame coordinates; 0 is the first pixel after the first button, and negative values lie on
// that button.
int DummySliderFrame::PixelToTrack(int x, int y) const { return (is_vertical_ ? y : x) - FirstButtonLength(); }

void DummySliderFrame::RecomputeTab() {
  int min_length = is_vertical_ ? view_->GetMinTabLength(GetWidth(), track_length_, false)
                                : view_->GetMinTabLength(track_length_, GetHeight(), true);
  // The tab's share of the track, taken from one pixel less so that rounding alone cannot fill the
  // track while there is something to scroll: 99 of 100 on a track of 100 gives 98. When
  // everything fits, the tab covers the whole track.
  tab_length_ = tab_size_ < total_size_
                    ? std::max((int)((long long)(track_length_ - 1) * tab_size_ / total_size_), min_length)
                    : track_length_;
  int start = TabPositionToPixel(tab_position_) + FirstButtonLength();
  if (is_vertical_) {
    tab_x1_ = 0;
    tab_x2_ = GetWidth() - 1;
    tab_y1_ = start;
    tab_y2_ = start + tab_length_ - 1;
  } else {
    tab_y1_ = 0;
    tab_y2_ = GetHeight() - 1;
    tab_x1_ = start;
    tab_x2_ = start + tab_length_ - 1;
  }
}

void DummySliderFrame::RecomputeSize(int recommended_width, int recommended_height) {
  int c = view_->GetThickness(recommended_width, recommended_height, !is_vertical_);
  if (is_vertical_) {
    // Each button is offered at most half of the length, which leaves room for both in a short
    // slider. The track is what remains: 200 with two buttons of 12 leaves 176. SetSize must come
    // before RecomputeTab, which reads the frame's size.
    first_button_->UpdateSize(c, recommended_height / 2);
    second_button_->UpdateSize(c, recommended_height / 2);
    SetSize(c, recommended_height);
    track_length_ = recommended_height - first_button_->GetHeight() - second_button_->GetHeight();
  } else {
    first_button_->UpdateSize(recommended_width / 2, c);
    second_button_->UpdateSize(recommended_width / 2, c);
    SetSize(recommended_width, c);
    track_length_ = recommended_width - first_button_->GetWidth() - second_button_->GetWidth();
  }
  // Always, not only when the track length changes: the tab spans the frame's thickness too.
  RecomputeTab();
}

void DummySliderFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  first_button_->SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  // Aligned to the bottom right corner, which serves both orientations.
  second_button_->SetPosition(x + GetWidth() - second_button_->GetWidth(), y + GetHeight() - second_button_->GetHeight(),
                              clip_x1, clip_y1, clip_x2, clip_y2);
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
}

void DummySliderFrame::Render() {
  // The tab is stored relative to the frame and shifted to window pixels here. Drawing the buttons
  // is left to the view.
  view_->Render(GetX(), GetY(), GetX2(), GetY2(), !is_vertical_, IsPrimaryFocus(), GetX() + tab_x1_, GetY() + tab_y1_,
                GetX() + tab_x2_, GetY() + tab_y2_, first_button_, second_button_);
}

// SliderFrame

SliderFrame::SliderFrame(bool is_vertical, int tab_size, int total_size, int tab_position, SliderView* view)
    : SingleParentFrame(new DummySliderFrame(is_vertical, tab_size, total_size, tab_position, MakeSliderButton, view)),
      mouse_mode_(kMouseNone),
      drag_offset_(0),
      press_pixel_(0) {}

// The arrow buttons are polled here instead of in OnKeyEvent. A press does nothing while the
// opposite button is down.
void SliderFrame::Think(int dt) {
  DummySliderFrame* dummy = Dummy();
  if (dummy->GetFirstButton()->WasPressed() && !dummy->GetSecondButton()->IsDown()) StepBack();
  if (dummy->GetSecondButton()->WasPressed() && !dummy->GetFirstButton()->IsDown()) StepForward();
  page_back_keys_.Think();
  page_forward_keys_.Think();
  SingleParentFrame::Think(dt);
}

bool SliderFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  bool handled = false;
  KeyEvent::Type type;
  // The key trackers get every event, even at the end of the range, so that they do not miss a
  // release. Only a slider that can still move that way claims the event.
  bool tracked = page_back_keys_.OnKeyEvent(event, &type);
  if (GetTabPosition() > 0) {
    handled = tracked;
    if (IsAnyPress(type)) {
      PageBack();
      // Pings the whole slider so that enclosing scrolling frames bring it into view.
      NewRelativePing(0, 0, 1, 1, false);
    }
  }
  tracked = page_forward_keys_.OnKeyEvent(event, &type);
  if (GetTabPosition() != GetTotalSize() - GetTabSize()) {
    handled = handled || tracked;
    if (IsAnyPress(type)) {
      PageForward();
      NewRelativePing(0, 0, 1, 1, false);
    }
  }

  DummySliderFrame* dummy = Dummy();
  int mx = input()->GetMouseX(), my = input()->GetMouseY();
  int m = dummy->PixelToTrack(mx - GetX(), my - GetY());
  if (event.HasKey(kGuiKeyPrimaryClick)) {
    int x1, y1, x2, y2;
    dummy->GetTabCoordinates(&x1, &y1, &x2, &y2);
    // First and last pixel of the tab in track coordinates, comparable with m. They are not
    // refreshed after paging below, so one event pages at most once.
    int t = dummy->PixelToTrack(x1, y1), u = dummy->PixelToTrack(x2, y2);
    bool in_track = IsPointVisible(mx, my) && m >= 0 && m <= dummy->GetTrackLength() - 1;
    // The new press decides between paging and dragging, and the choice holds until release or
    // loss of focus.
    if (event.IsNewPress() && in_track) {
      if (m < t || m > u) {
        mouse_mode_ = kMousePaging;
      } else {
        mouse_mode_ = kMouseDragging;
        press_pixel_ = m;
        // Distance from the tab's start to the grabbed point, snapped to a position's pixel. With
        // positions at pixels 0, 3, 6 and 10, grabbing pixel 10 of a tab that starts at 3 gives 7;
        // moving to 13 then asks for pixel 6, position 2.
        drag_offset_ = dummy->TabPositionToPixel(dummy->PixelToTabPosition(m)) - t;
      }
      handled = true;
    }
    // Paging goes on with further presses until the tab lies under the mouse, where neither test
    // holds.
    if (event.IsPress() && mouse_mode_ == kMousePaging && in_track) {
      if (m < t) PageBack();
      if (m > u) PageForward();
      handled = true;
    } else if (event.type == KeyEvent::Release) {
      mouse_mode_ = kMouseNone;
    }
  }
  // Outside the click block, so the drag follows on whatever event arrives, even with the mouse
  // off the track. A click without movement leaves the position alone.
  if (mouse_mode_ == kMouseDragging && m != press_pixel_) SetTabPosition(dummy->PixelToTabPosition(m - drag_offset_));
  // The base call stands first so that the buttons get the event even when it was handled above.
  return SingleParentFrame::OnKeyEvent(event, gained_focus) || handled;
}

void SliderFrame::OnFocusChange() {
  // The release may go elsewhere once the focus is lost, which would leave a drag running.
  if (!IsInFocus()) mouse_mode_ = kMouseNone;
}
