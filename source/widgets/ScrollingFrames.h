// Content that may be larger than the room it is offered, with a horizontal and/or a vertical
// slider added only while it does not fit; the sliders scroll it, and so do requests from inside
// to bring something into view (pings). ScrollingFrame is the focus unit whose sliders' hot keys
// ("Gui scroll ...", "Gui page ...", the mouse wheel) work while it has the focus.
#ifndef TARNWICK_SCROLLINGFRAMES_H
#define TARNWICK_SCROLLINGFRAMES_H

#include <vector>

#include "frames/ContainerFrames.h"
#include "widgets/Sliders.h"

class UnfocusableScrollingFrame : public MultiParentFrame {
 public:
  explicit UnfocusableScrollingFrame(QuibFrame* content, SliderView* slider_view = gDefaultSliderView);

  // Content pixels, inclusive; at once.
  void ScrollToChild(int x1, int y1, int x2, int y2, bool center);
  // Fractions of the content's size; at the next positioning.
  void ScrollToChildRelative(float f1, float f2, float f3, float f4, bool center);
  // A slider step or page; each only when the slider of its direction is there.
  void ScrollUp() { Move(vert_slider_, &SliderFrame::StepBack); }
  void ScrollDown() { Move(vert_slider_, &SliderFrame::StepForward); }
  void ScrollLeft() { Move(horz_slider_, &SliderFrame::StepBack); }
  void ScrollRight() { Move(horz_slider_, &SliderFrame::StepForward); }
  void PageUp() { Move(vert_slider_, &SliderFrame::PageBack); }
  void PageDown() { Move(vert_slider_, &SliderFrame::PageForward); }
  void PageLeft() { Move(horz_slider_, &SliderFrame::PageBack); }
  void PageRight() { Move(horz_slider_, &SliderFrame::PageForward); }

  SliderFrame* GetHorzSlider() const { return horz_slider_; }
  SliderFrame* GetVertSlider() const { return vert_slider_; }
  int GetViewWidth() const { return view_width_; }
  int GetViewHeight() const { return view_height_; }
  QuibFrame* GetContent() const { return content_; }

  std::string GetType() const override { return "UnfocusableScrollingFrame"; }
  void RecomputeSize(int recommended_width, int recommended_height) override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) override;

 private:
  struct Request {
    float f1, f2, f3, f4;
    bool center;
  };

  void Move(SliderFrame* slider, void (SliderFrame::*move)());
  SliderFrame* MakeSlider(bool is_vertical);
  void Reposition() { SetPosition(GetX(), GetY(), GetClipX1(), GetClipY1(), GetClipX2(), GetClipY2()); }
  int HorzPosition() const { return horz_slider_ ? horz_slider_->GetTabPosition() : 0; }
  int VertPosition() const { return vert_slider_ ? vert_slider_->GetTabPosition() : 0; }

  std::vector<Request> pending_requests_;
  QuibFrame* content_;
  ClippedFrame* clipper_;
  SliderFrame* horz_slider_;
  SliderFrame* vert_slider_;
  ListId horz_slider_id_, vert_slider_id_;
  int view_width_, view_height_;
  SliderView* slider_view_;
};

class ScrollingFrame : public FocusFrame {
 public:
  explicit ScrollingFrame(QuibFrame* content, SliderView* slider_view = gDefaultSliderView);
  UnfocusableScrollingFrame* Inner() const { return inner_; }

  void ScrollToChild(int x1, int y1, int x2, int y2, bool center) { inner_->ScrollToChild(x1, y1, x2, y2, center); }
  void ScrollToChildRelative(float f1, float f2, float f3, float f4, bool center) {
    inner_->ScrollToChildRelative(f1, f2, f3, f4, center);
  }
  void ScrollUp() { inner_->ScrollUp(); }
  void ScrollDown() { inner_->ScrollDown(); }
  void ScrollLeft() { inner_->ScrollLeft(); }
  void ScrollRight() { inner_->ScrollRight(); }
  void PageUp() { inner_->PageUp(); }
  void PageDown() { inner_->PageDown(); }
  void PageLeft() { inner_->PageLeft(); }
  void PageRight() { inner_->PageRight(); }

  std::string GetType() const override { return "ScrollingFrame"; }

 private:
  UnfocusableScrollingFrame* inner_;
};

#endif
