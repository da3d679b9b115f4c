// Scrolling frames.
#include "widgets/ScrollingFrames.h"

#include <algorithm>

// The content is reached through a clipping frame, which is the only child at first. Both sliders
// stay null until RecomputeSize finds that the content does not fit, so every use of them has to
// allow for null.
UnfocusableScrollingFrame::UnfocusableScrollingFrame(QuibFrame* content, SliderView* slider_view)
    : content_(content),
      clipper_(new ClippedFrame(content)),
      horz_slider_(0),
      vert_slider_(0),
      horz_slider_id_(0),
      vert_slider_id_(0),
      view_width_(0),
      view_height_(0),
      slider_view_(slider_view) {
  AddChild(clipper_);
}

// The sizes start at zero because RecomputeSize sets the tab, total and position once the view is
// known.
SliderFrame* UnfocusableScrollingFrame::MakeSlider(bool is_vertical) {
  SliderFrame* slider = new SliderFrame(is_vertical, 0, 0, 0, slider_view_);
  slider->AddStepBackHotKey(is_vertical ? kGuiKeyScrollUp : kGuiKeyScrollLeft);
  slider->AddStepForwardHotKey(is_vertical ? kGuiKeyScrollDown : kGuiKeyScrollRight);
  slider->AddPageBackHotKey(is_vertical ? kGuiKeyPageUp : kGuiKeyPageLeft);
  slider->AddPageForwardHotKey(is_vertical ? kGuiKeyPageDown : kGuiKeyPageRight);
  return slider;
}

// Keeps the old view, content and scroll values, fits view and sliders to the offered room, then
// carries the scroll position over to the new sizes.
void UnfocusableScrollingFrame::RecomputeSize(int recommended_width, int recommended_height) {
  int old_view_width = view_width_, old_view_height = view_height_;
  int old_content_width = clipper_->GetWidth(), old_content_height = clipper_->GetHeight();
  int old_horz_position = HorzPosition(), old_vert_position = VertPosition();
  SliderFrame* old_horz = horz_slider_;
  SliderFrame* old_vert = vert_slider_;
  // From here a null member means "not needed so far in this layout"; the old pointers allow
  // reuse. The positions had to be read above, since without a slider they read as 0.
  horz_slider_ = vert_slider_ = 0;
  view_width_ = recommended_width;
  view_height_ = recommended_height;

  // A slider takes room from the view, which may then need the other slider too.
  for (bool changed = true; changed;) {
    changed = false;
    // The content is sized again after each change of the view. With 100x100 offered, content of
    // 95x200 and sliders 10 thick, pass one adds the vertical slider (view 90x100), pass two the
    // horizontal one (90x90), and pass three changes nothing. Each slider is placed at most once,
    // so the loop ends.
    clipper_->UpdateSize(view_width_, view_height_);
    if (view_width_ < clipper_->GetWidth() && !horz_slider_) {
      horz_slider_ = old_horz;
      if (!horz_slider_) {
        horz_slider_ = MakeSlider(false);
        horz_slider_id_ = AddChild(horz_slider_);
      }
      horz_slider_->UpdateSize(recommended_width, recommended_height);
      view_height_ -= horz_slider_->GetHeight();
      changed = true;
    }
    if (view_height_ < clipper_->GetHeight() && !vert_slider_) {
      vert_slider_ = old_vert;
      if (!vert_slider_) {
        vert_slider_ = MakeSlider(true);
        vert_slider_id_ = AddChild(vert_slider_);
      }
      vert_slider_->UpdateSize(recommended_width, recommended_height);
      view_width_ -= vert_slider_->GetWidth();
      changed = true;
    }
  }
  // Each slider was sized for the full side; with both present they are shortened to leave the
  // corner between them free.
  if (horz_slider_ && vert_slider_) {
    horz_slider_->UpdateSize(view_width_, recommended_height);
    vert_slider_->UpdateSize(recommended_width, view_height_);
  }
  // In a direction without a slider the frame shrinks to its content: 60 pixels of content in 100
  // offered give a view of 60.
  if (!horz_slider_) view_width_ = clipper_->GetWidth();
  if (!vert_slider_) view_height_ = clipper_->GetHeight();
  SetSize(view_width_ + (vert_slider_ ? vert_slider_->GetWidth() : 0),
          view_height_ + (horz_slider_ ? horz_slider_->GetHeight() : 0));

  if (old_horz && !horz_slider_) {
    RemoveChild(horz_slider_id_);
    horz_slider_id_ = 0;
  }
  if (old_vert && !vert_slider_) {
    RemoveChild(vert_slider_id_);
    vert_slider_id_ = 0;
  }
  if (horz_slider_) {
    // Sizes go in before the position, because the position is clamped against them. That clamping
    // may already move the tab, so the position saved at the top is used; CarryScroll takes and
    // returns it negated.
    horz_slider_->SetTabSize(view_width_);
    horz_slider_->SetTotalSize(clipper_->GetWidth());
    horz_slider_->SetTabPosition(
        -CarryScroll(-old_horz_position, old_view_width, old_content_width, view_width_, clipper_->GetWidth()));
  }
  if (vert_slider_) {
    vert_slider_->SetTabSize(view_height_);
    vert_slider_->SetTotalSize(clipper_->GetHeight());
    vert_slider_->SetTabPosition(
        -CarryScroll(-old_vert_position, old_view_height, old_content_height, view_height_, clipper_->GetHeight()));
  }
}

void UnfocusableScrollingFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  // The queue is emptied first because ScrollToChild below calls this method again through
  // Reposition; the nested call must not find the same requests.
  std::vector<Request> requests;
  requests.swap(pending_requests_);
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  clipper_->SetClipping(x, y, x + std::max(view_width_ - 1, 0), y + std::max(view_height_ - 1, 0));
  // The clipping stays on the view while the content shifts against it: at x 50 with a tab
  // position of 30 the content starts at 20.
  clipper_->SetPosition(x - HorzPosition(), y - VertPosition(), clip_x1, clip_y1, clip_x2, clip_y2);
  if (horz_slider_) horz_slider_->SetPosition(x, y + view_height_, clip_x1, clip_y1, clip_x2, clip_y2);
  if (vert_slider_) vert_slider_->SetPosition(x + view_width_, y, clip_x1, clip_y1, clip_x2, clip_y2);
  for (const Request& r : requests) {
    // Fractions become pixels only now, with the current content size: 0.25 of 200 is 50.
    int cw = clipper_->GetWidth(), ch = clipper_->GetHeight();
    ScrollToChild((int)(cw * r.f1 + 0.5f), (int)(ch * r.f2 + 0.5f), (int)(cw * r.f3 + 0.5f), (int)(ch * r.f4 + 0.5f),
                  r.center);
  }
}

// A direction without a slider is ignored. Repositioning also carries out any queued relative
// requests, after this one.
void UnfocusableScrollingFrame::ScrollToChild(int x1, int y1, int x2, int y2, bool center) {
  if (horz_slider_)
    horz_slider_->SetTabPosition(ScrollPosition(HorzPosition(), view_width_, clipper_->GetWidth(), x1, x2, center));
  if (vert_slider_)
    vert_slider_->SetTabPosition(ScrollPosition(VertPosition(), view_height_, clipper_->GetHeight(), y1, y2, center));
  Reposition();
}

void UnfocusableScrollingFrame::ScrollToChildRelative(float f1, float f2, float f3, float f4, bool center) {
  pending_requests_.push_back({f1, f2, f3, f4, center});
}

// Moving a slider changes only its tab; the content follows through Reposition.
void UnfocusableScrollingFrame::Move(SliderFrame* slider, void (SliderFrame::*move)()) {
  if (!slider) return;
  (slider->*move)();
  Reposition();
}

// Pings from the sliders pass through unchanged. For one from the content, adding the scroll
// position turns the rectangle into content pixels: y 120 at vertical position 30 is content row
// 150. If scrolling then lifts the content by 40, the ping goes on upwards with y 80.
void UnfocusableScrollingFrame::OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) {
  if (child != clipper_) {
    QuibFrame::OnChildPing(child, x1, y1, x2, y2, center);
    return;
  }
  int old_x = clipper_->GetX(), old_y = clipper_->GetY();
  int h = HorzPosition(), v = VertPosition();
  ScrollToChild(x1 + h, y1 + v, x2 + h, y2 + v, center);
  int dx = clipper_->GetX() - old_x, dy = clipper_->GetY() - old_y;
  // Enclosing scrolling frames bring the shifted rectangle into view as well.
  NewAbsolutePing(x1 + dx, y1 + dy, x2 + dx, y2 + dy, center);
}

ScrollingFrame::ScrollingFrame(QuibFrame* content, SliderView* slider_view)
    : FocusFrame(new UnfocusableScrollingFrame(content, slider_view)) {
  // The base class is built first, so the inner frame is fetched back from it here.
  inner_ = static_cast<UnfocusableScrollingFrame*>(GetChild());
}
