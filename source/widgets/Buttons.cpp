// Hot-key tracking, the button frames and the default button look.
#include "widgets/Buttons.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/QuibWindow.h"
#include "core/System.h"

namespace {

// Whatever order the corners come in: only clockwise triangles are drawn.
void FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3) {
  // The sign of the cross product tells the winding; swapping two corners reverses it. Corners
  // (0,0), (0,2), (2,0) give 0 * 0 - 2 * 2 = -4, so the last two change places.
  if ((x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1) < 0) {
    std::swap(x2, x3);
    std::swap(y2, y3);
  }
  glBegin(GL_TRIANGLES);
  glVertex2f((float)x1, (float)y1);
  glVertex2f((float)x2, (float)y2);
  glVertex2f((float)x3, (float)y3);
  glEnd();
}

int SmallerWindowSide() { return std::min(window()->GetWidth(), window()->GetHeight()); }

}  // namespace

void DrawRaisedBox(int x1, int y1, int x2, int y2, int l, int r, const Color& border, const Color& highlight,
                   const Color& shadow, const Color& face) {
  DrawRectangle(x1, y1, x2, y2, border);
  // Fills the whole inside with the highlight; the shadow and the face then paint over it, and
  // what stays visible is the lit edge at the top and left.
  FillRectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1, highlight);
  SetColor(shadow);
  FillRectangle(x1 + l, y2 - r + 1, x2 - 1, y2 - 1);
  // The bands end square, so this triangle and the one at the top right cut the corners where
  // shadow meets highlight along a diagonal. Both use the colour set above.
  FillTriangle(x1 + 1, y2, x1 + l, y2 - r + 1, x1 + l, y2);
  FillRectangle(x2 - r + 1, y1 + l, x2 - 1, y2 - 1);
  FillTriangle(x2 - r + 1, y1 + l, x2, y1 + 1, x2, y1 + l);
  FillRectangle(x1 + l, y1 + l, x2 - r, y2 - r, face);
}

// DefaultButtonView

void DefaultButtonView::OnResize(int recommended_width, int recommended_height, bool is_down, int* left, int* top,
                                 int* right, int* bottom) {
  // Rounded down: a smaller side of 600 gives 1.8, so b is 1. The padding is then 2 and 3 when up,
  // 3 and 2 when down; the sum stays 5, so pressing does not change the button's size.
  int b = (int)(SmallerWindowSide() * border_size_);
  // Pressed, the content moves a pixel right and down.
  *left = *top = b + (is_down ? 2 : 1);
  *right = *bottom = b + (is_down ? 1 : 2);
}

void DefaultButtonView::Render(int x1, int y1, int x2, int y2, bool is_down, bool is_primary_focus,
                               PaddedFrame* content) {
  // The padding set by OnResize comes back here as the bevel widths. Left also serves for the top
  // and right for the bottom, which holds because OnResize sets each pair equal.
  int l = content->GetLeftPadding(), r = content->GetRightPadding();
  if (is_down) {
    DrawRectangle(x1, y1, x2, y2, border_color_);
    FillRectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1, shadow_color_);
    FillRectangle(x1 + l, y1 + l, x2 - r, y2 - r, pressed_face_color_);
  } else {
    DrawRaisedBox(x1, y1, x2, y2, l, r, border_color_, highlight_color_, shadow_color_, face_color_);
  }
  content->Render();
  if (is_primary_focus) {
    DrawRectangle(x1, y1, x2, y2, focus_color_);
    glEnable(GL_LINE_STIPPLE);
    // Each set bit draws a pixel, so this pattern draws every other one. The solid pattern is put
    // back afterwards because it is OpenGL state that outlives this call.
    glLineStipple(1, 0x5555);
    DrawRectangle(x1 + l - 1, y1 + l - 1, x2 - r + 1, y2 - r + 1);
    glLineStipple(1, 0xffff);
    glDisable(GL_LINE_STIPPLE);
  }
}

// HotKeyTracker

bool HotKeyTracker::Matches(Key hot_key, Key key) const {
  if (hot_key == kUnknownKey) return !key.IsModifierKey() && !key.IsMotionKey() && !key.IsDerivedKey();
  return hot_key == key;
}

bool HotKeyTracker::IsHotKey(const std::vector<Key>& keys) const {
  for (Key hot_key : hot_keys_)
    for (Key key : keys)
      if (Matches(hot_key, key)) return true;
  return false;
}

bool HotKeyTracker::OnKeyEvent(const KeyEvent& event, KeyEvent::Type* type) {
  *type = KeyEvent::Nothing;
  // An event with elapsed time only advances the key state's clock; it is not reported as handled,
  // and its type stays Nothing.
  if (event.elapsed_ms > 0) {
    state_.Accumulate(event.elapsed_ms);
    return false;
  }
  bool handled = false;
  if (event.IsPress()) {
    for (Key hot_key : hot_keys_)
      for (Key key : event.keys) {
        if (!Matches(hot_key, key)) continue;
        handled = true;
        // Stores the real key, not the hot key it matched, so that a press through kUnknownKey is
        // let go by that same key. Repeats add nothing: a key still held after Reset does not
        // count as held until it is pressed anew.
        if (event.IsNewPress() && std::find(held_keys_.begin(), held_keys_.end(), key) == held_keys_.end())
          held_keys_.push_back(key);
      }
  } else if (event.type == KeyEvent::Release) {
    for (size_t i = 0; i < held_keys_.size();) {
      bool released = false;
      for (Key key : event.keys) released = released || Matches(held_keys_[i], key);
      if (released) {
        // The next key slides into slot i, so the index moves on only when nothing was erased.
        held_keys_.erase(held_keys_.begin() + i);
        handled = true;
      } else {
        ++i;
      }
    }
  }
  if (!handled) return false;
  state_.SetDown(!held_keys_.empty(), false);
  if (state_.is_down || event.type != KeyEvent::Release) *type = event.type;
  return true;
}

void HotKeyTracker::Reset() {
  held_keys_.clear();
  state_.SetDown(false, false);
}

// DummyButtonFrame

DummyButtonFrame::DummyButtonFrame(QuibFrame* content, bool is_down, ButtonView* view)
    : SingleParentFrame(new PaddedFrame(content, 0)),
      is_down_(is_down),
      view_(view),
      last_recommended_width_(0),
      last_recommended_height_(0) {}

void DummyButtonFrame::ApplyPadding(int recommended_width, int recommended_height) {
  int left, top, right, bottom;
  view_->OnResize(recommended_width, recommended_height, is_down_, &left, &top, &right, &bottom);
  Padded()->SetPadding(left, top, right, bottom);
}

void DummyButtonFrame::SetIsDown(bool is_down) {
  if (is_down == is_down_) return;
  is_down_ = is_down;
  // Same totals leave the size alone; the content moves at the next positioning.
  ApplyPadding(last_recommended_width_, last_recommended_height_);
}

void DummyButtonFrame::RecomputeSize(int recommended_width, int recommended_height) {
  // Kept so that SetIsDown can ask the view for new padding between layouts.
  last_recommended_width_ = recommended_width;
  last_recommended_height_ = recommended_height;
  // The padding goes in before the base class works out the size, which has to include it.
  ApplyPadding(recommended_width, recommended_height);
  SingleParentFrame::RecomputeSize(recommended_width, recommended_height);
}

void DummyButtonFrame::Render() {
  view_->Render(GetX(), GetY(), GetX2(), GetY2(), is_down_, IsPrimaryFocus(), Padded());
}

// ButtonFrame

ButtonFrame::ButtonFrame(QuibFrame* content, ButtonView* view)
    : SingleParentFrame(new DummyButtonFrame(content, false, view)),
      ping_on_press_(true),
      confirm_held_(false),
      clicked_frame_(false),
      mouse_locked_on_(false) {}

void ButtonFrame::SetLook(bool down, bool cancelled) {
  // Only a change of look goes further, so a repeated call neither pings again nor counts a second
  // click.
  if (IsDown() == down) return;
  Dummy()->SetIsDown(down);
  button_state_.SetDown(down, true);
  // A click is the way up, not the press: a button let go normally sets this, one that was
  // cancelled does not.
  if (!down && !cancelled) clicked_frame_ = true;
  if (down && ping_on_press_) NewRelativePing(0, 0, 1, 1, false);
}

bool ButtonFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  if (event.elapsed_ms > 0) button_state_.Accumulate(event.elapsed_ms);
  KeyEvent::Type hot_type;
  bool handled = hot_keys_.OnKeyEvent(event, &hot_type);
  bool pressed = hot_type == KeyEvent::Press || hot_type == KeyEvent::RepeatPress || hot_type == KeyEvent::DoublePress;

  if (IsPrimaryFocus() && event.HasKey(kGuiKeyConfirm)) {
    // Its auto-repeats press the button again, as a held key would.
    if (event.IsNewPress()) confirm_held_ = true;
    // A repeat counts only if the press began here, so holding the key while focus arrives does
    // not press the button.
    if (event.IsPress() && confirm_held_) {
      pressed = true;
      handled = true;
    } else if (event.type == KeyEvent::Release) {
      confirm_held_ = false;
      handled = true;
    }
  }

  int mx = input()->GetMouseX(), my = input()->GetMouseY();
  bool over = IsPointVisible(mx, my);
  // Read before a release clears the lock, so that letting go of the mouse outside the button
  // still counts as cancelled below.
  bool was_locked_on = mouse_locked_on_;
  if (event.HasKey(kGuiKeyPrimaryClick)) {
    if (event.type == KeyEvent::Release && mouse_locked_on_) {
      mouse_locked_on_ = false;
      handled = true;
    } else if (event.IsPress() && over) {
      if (event.IsNewPress()) mouse_locked_on_ = true;
      if (mouse_locked_on_) {
        pressed = true;
        handled = true;
      }
    }
  }

  // A held key keeps the button down wherever the mouse is. Otherwise a locked mouse decides:
  // dragging off lifts the button without a click, dragging back presses it again, and releasing
  // over it clicks.
  if (hot_keys_.IsDown() || confirm_held_)
    SetLook(true, false);
  else if (over)
    SetLook(mouse_locked_on_, false);
  else
    SetLook(false, was_locked_on);

  // Needed besides SetLook, which returns early for an auto-repeat because the button is already
  // down.
  if (pressed) button_state_.MarkPress(event.type);
  return SingleParentFrame::OnKeyEvent(event, gained_focus) || handled;
}

void ButtonFrame::Think(int dt) {
  button_state_.EndFrame();
  hot_keys_.Think();
  // A click can thus be polled from the event that made it until the next Think.
  clicked_frame_ = false;
  SingleParentFrame::Think(dt);
}

void ButtonFrame::OnFocusChange() {
  if (IsInFocus()) return;
  // The releases may go to another frame once focus is lost, so everything held is dropped here,
  // and the button goes up as cancelled, without a click.
  confirm_held_ = false;
  mouse_locked_on_ = false;
  hot_keys_.Reset();
  SetLook(false, true);
}

// ButtonWidget

ButtonWidget::ButtonWidget(const std::string& text, const TextStyle& style, ButtonView* view)
    : FocusFrame(new ButtonFrame(new TextFrame(text, style), view)) {}
