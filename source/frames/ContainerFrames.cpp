// Container and sizing frames.
#include "frames/ContainerFrames.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/QuibWindow.h"

namespace {

// Stands for "no limit" in the std::min calls of MaxSizeFrame::RecomputeSize, where the content's
// own size then wins.
const int kUnboundedPixels = 1000000000;

int WindowWidth(const QuibFrame* frame) { return frame->GetWindow()->GetWidth(); }
int WindowHeight(const QuibFrame* frame) { return frame->GetWindow()->GetHeight(); }

// The marker value is tested before the multiplication, since otherwise it would be taken as a
// share of the window. A plain value is such a share, cut to whole pixels: 0.25 of an 800 pixel
// window gives 200.
int MinimumExtent(float minimum, int recommended, int window_extent) {
  return minimum == kUseRecommendedSize ? recommended : (int)(window_extent * minimum);
}

int MaximumExtent(float maximum, int recommended, int window_extent) {
  if (maximum == kUnboundedSize) return kUnboundedPixels;
  if (maximum == kUseRecommendedSize) return recommended;
  return (int)(window_extent * maximum);
}

}  // namespace

// The scroll offset after a resize of the view or the content: the shares of hidden content
// before and after the view stay as they were.
int CarryScroll(int scroll, int old_view, int old_content, int new_view, int new_content) {
  // An unchanged view keeps its offset even when the content's size has changed.
  if (old_view == new_view) return scroll;
  // Content that fitted had nothing hidden, so there are no shares to keep. Returning here also
  // keeps the divisions below away from an empty old content and from a zero sum of shares.
  if (old_view >= old_content) return 0;
  int p = -scroll;
  double before = (double)p / old_content;
  double after = (double)(old_content - p - old_view) / old_content;
  // The newly hidden length is split in the old proportion. With scroll -100, view 200 and content
  // 400, both shares are 0.25; a view of 300 then hides 100 pixels, half of them before it, which
  // gives -50.
  return -(int)((new_content - new_view) * before / (before + after));
}

// The new scroll position p (content pixels hidden before the view) on one axis, for a view of
// `view` pixels over content of `content` pixels, to show the span lo .. hi.
int ScrollPosition(int p, int view, int content, int lo, int hi, bool center) {
  // Content that fits goes back to 0 whatever p was. An axis without a maximum ends here as well,
  // because its view is as large as its content.
  if (content <= view) return 0;
  if (center) return (lo + hi - view) / 2;
  // Both lo and hi belong to the span, so it fits when hi - lo + 1 <= view.
  if (lo + view > hi) {
    // The span fits: move as little as possible.
    if (lo < p) return lo;
    if (p + view > hi) return p;
    // The last visible pixel is p + view - 1, hence the + 1. A view of 100 at p = 0 that must show
    // 150 .. 179 moves to 80 and shows 80 .. 179.
    return hi - view + 1;
  }
  // The span is longer than the view, so the view is only brought inside it. For a view of 100 and
  // the span 50 .. 249, p = 200 goes back to 150, p = 0 goes on to 50, and p = 100 stays.
  if (p + view > hi) return hi - view + 1;
  if (lo > p) return lo;
  return p;
}

// PaddedFrame

PaddedFrame::PaddedFrame(QuibFrame* child, int padding)
    : SingleParentFrame(child), left_(padding), top_(padding), right_(padding), bottom_(padding) {}

void PaddedFrame::SetPadding(int left, int top, int right, int bottom) {
  // Only the sums affect the size: going from 5 and 5 to 3 and 7 merely shifts the child at the
  // next SetPosition. The test has to come before StorePadding, which overwrites the old values.
  if (left + right != left_ + right_ || top + bottom != top_ + bottom_) DirtySize();
  StorePadding(left, top, right, bottom);
}

// Does not mark the size dirty, so ScalingPaddedFrame can call it from within its own size
// computation.
void PaddedFrame::StorePadding(int left, int top, int right, int bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
}

void PaddedFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (GetChild()) GetChild()->SetPosition(x + left_, y + top_, clip_x1, clip_y1, clip_x2, clip_y2);
}

// The child is offered what the padding leaves, but its resulting size decides. With 10 pixels on
// each side and 200 recommended, it is offered 180; if it settles on 150, the frame becomes 170
// wide.
void PaddedFrame::RecomputeSize(int recommended_width, int recommended_height) {
  QuibFrame* child = GetChild();
  if (!child) {
    SetSize(recommended_width, recommended_height);
    return;
  }
  child->UpdateSize(recommended_width - left_ - right_, recommended_height - top_ - bottom_);
  SetSize(child->GetWidth() + left_ + right_, child->GetHeight() + top_ + bottom_);
}

// ScalingPaddedFrame

ScalingPaddedFrame::ScalingPaddedFrame(QuibFrame* child, float scale)
    : ScalingPaddedFrame(child, scale, scale, scale, scale) {}

ScalingPaddedFrame::ScalingPaddedFrame(QuibFrame* child, float left, float top, float right, float bottom)
    : PaddedFrame(child, 0), left_scale_(left), top_scale_(top), right_scale_(right), bottom_scale_(bottom) {}

// Only the scales are stored here; the pixel padding follows from them at the next RecomputeSize.
void ScalingPaddedFrame::SetScale(float left, float top, float right, float bottom) {
  left_scale_ = left;
  top_scale_ = top;
  right_scale_ = right;
  bottom_scale_ = bottom;
  DirtySize();
}

void ScalingPaddedFrame::RecomputeSize(int recommended_width, int recommended_height) {
  if (GetChild()) {
    // All four sides scale with the shorter window side, so equal scales give equal padding: 0.25
    // in an 800 x 600 window is 150 pixels all round. This replaces any padding set through
    // SetPadding.
    int base = std::min(WindowWidth(this), WindowHeight(this));
    StorePadding((int)(base * left_scale_), (int)(base * top_scale_), (int)(base * right_scale_),
                 (int)(base * bottom_scale_));
  }
  PaddedFrame::RecomputeSize(recommended_width, recommended_height);
}

// ClippedFrame

ClippedFrame::ClippedFrame(QuibFrame* child)
    : SingleParentFrame(child), clip_to_self_(true), x1_(0), y1_(0), x2_(0), y2_(0) {}

// Replaces clipping to the frame's own bounds with a fixed rectangle, corners inclusive, in the
// same coordinates as SetPosition. It takes effect at the next SetPosition, so a caller sets it
// first, as MaxSizeFrame does.
void ClippedFrame::SetClipping(int x1, int y1, int x2, int y2) {
  clip_to_self_ = false;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
}

void ClippedFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  int x1 = x1_, y1 = y1_, x2 = x2_, y2 = y2_;
  if (clip_to_self_) {
    x1 = x;
    y1 = y;
    x2 = x + GetWidth() - 1;
    y2 = y + GetHeight() - 1;
  }
  // Intersecting with the incoming rectangle means a nested frame can only narrow the clipping.
  // Rectangles that do not meet give a second corner before the first, such as 120 .. 99, which
  // Render takes as empty.
  SingleParentFrame::SetPosition(x, y, std::max(clip_x1, x1), std::max(clip_y1, y1), std::min(clip_x2, x2),
                                 std::min(clip_y2, y2));
}

void ClippedFrame::Render() {
  // The corners are inclusive, so equal ones still leave one pixel to draw.
  if (GetClipX2() < GetClipX1() || GetClipY2() < GetClipY1()) return;
  GLint old_box[4];
  // An enclosing ClippedFrame may be in the middle of its own Render, so its scissor state is
  // saved here and put back afterwards.
  bool was_on = glIsEnabled(GL_SCISSOR_TEST);
  if (was_on)
    glGetIntegerv(GL_SCISSOR_BOX, old_box);
  else
    glEnable(GL_SCISSOR_TEST);
  // This replaces the enclosing box instead of intersecting with it, which suffices because
  // SetPosition has already narrowed the clip rectangle.
  GetWindow()->SetScissor(GetClipX1(), GetClipY1(), GetClipX2(), GetClipY2());
  SingleParentFrame::Render();
  // The saved box is already in OpenGL's coordinates, so it goes back through glScissor and not
  // through SetScissor, which takes picture pixels.
  if (was_on)
    glScissor(old_box[0], old_box[1], old_box[2], old_box[3]);
  else
    glDisable(GL_SCISSOR_TEST);
}

// Recommended sizes

RecWidthFrame::RecWidthFrame(QuibFrame* child, float width, float aspect_ratio)
    : SingleParentFrame(child), width_(width), aspect_ratio_(aspect_ratio) {}

void RecWidthFrame::RecomputeSize(int recommended_width, int recommended_height) {
  float w = WindowWidth(this) * width_;
  // The recommended width is ignored, and an aspect ratio of -1 passes the recommended height on.
  // Otherwise the height follows from the width: half of an 800 pixel window at ratio 2 gives 400
  // x 200.
  SingleParentFrame::RecomputeSize((int)w, aspect_ratio_ != -1 ? (int)(w / aspect_ratio_) : recommended_height);
}

RecHeightFrame::RecHeightFrame(QuibFrame* child, float height, float aspect_ratio)
    : SingleParentFrame(child), height_(height), aspect_ratio_(aspect_ratio) {}

void RecHeightFrame::RecomputeSize(int recommended_width, int recommended_height) {
  float h = WindowHeight(this) * height_;
  // The ratio is width over height here too, so the height is multiplied by it: 300 pixels at
  // ratio 2 recommend a width of 600.
  SingleParentFrame::RecomputeSize(aspect_ratio_ != -1 ? (int)(aspect_ratio_ * h) : recommended_width, (int)h);
}

RecSizeFrame::RecSizeFrame(QuibFrame* child, float width, float height)
    : SingleParentFrame(child), width_(width), height_(height) {}

void RecSizeFrame::RecomputeSize(int recommended_width, int recommended_height) {
  SingleParentFrame::RecomputeSize((int)(WindowWidth(this) * width_), (int)(WindowHeight(this) * height_));
}

// Minimum sizes

MinSizeFrame::MinSizeFrame(QuibFrame* child, float min_width, float min_height, float horz_justify,
                           float vert_justify)
    : SingleParentFrame(child),
      min_width_(min_width),
      min_height_(min_height),
      horz_justify_(horz_justify),
      vert_justify_(vert_justify),
      child_x_offset_(0),
      child_y_offset_(0) {}

// Uses the offsets left by the last RecomputeSize, so the size has to be up to date before the
// frame is placed.
void MinSizeFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  if (GetChild())
    GetChild()->SetPosition(x + child_x_offset_, y + child_y_offset_, clip_x1, clip_y1, clip_x2, clip_y2);
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
}

void MinSizeFrame::RecomputeSize(int recommended_width, int recommended_height) {
  // A frame without a child counts it as 0 x 0 and still takes up the minimum size.
  int child_width = 0, child_height = 0;
  if (QuibFrame* child = GetChild()) {
    child->UpdateSize(recommended_width, recommended_height);
    child_width = child->GetWidth();
    child_height = child->GetHeight();
  }
  int mw = MinimumExtent(min_width_, recommended_width, WindowWidth(this));
  int mh = MinimumExtent(min_height_, recommended_height, WindowHeight(this));
  // Only the space the child leaves free is shared out. A minimum of 200 around a child of 120
  // with justification 0.5 gives an offset of 40; a child above the minimum gets 0.
  child_x_offset_ = (int)(std::max(mw - child_width, 0) * horz_justify_);
  child_y_offset_ = (int)(std::max(mh - child_height, 0) * vert_justify_);
  SetSize(std::max(child_width, mw), std::max(child_height, mh));
}

// MaxSizeFrame

MaxSizeFrame::MaxSizeFrame(QuibFrame* child, float max_width, float max_height)
    : SingleParentFrame(new ClippedFrame(child)),
      max_width_(max_width),
      max_height_(max_height),
      horz_scroll_(0),
      vert_scroll_(0) {}

void MaxSizeFrame::RecomputeSize(int recommended_width, int recommended_height) {
  QuibFrame* child = GetChild();
  if (!child) {
    SetSize(0, 0);
    return;
  }
  // The old sizes are read before UpdateSize and SetSize replace them, since CarryScroll needs
  // both states.
  int old_width = GetWidth(), old_height = GetHeight();
  int old_child_width = child->GetWidth(), old_child_height = child->GetHeight();
  child->UpdateSize(recommended_width, recommended_height);
  // The maximum is only a cap: smaller content shrinks the frame to itself, so the view never
  // exceeds the content.
  int width = std::min(child->GetWidth(), MaximumExtent(max_width_, recommended_width, WindowWidth(this)));
  int height = std::min(child->GetHeight(), MaximumExtent(max_height_, recommended_height, WindowHeight(this)));
  SetSize(width, height);
  horz_scroll_ = CarryScroll(horz_scroll_, old_width, old_child_width, width, child->GetWidth());
  vert_scroll_ = CarryScroll(vert_scroll_, old_height, old_child_height, height, child->GetHeight());
}

void MaxSizeFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  std::vector<ScrollRequest> requests;
  // The queue is emptied first because ScrollToChild calls SetPosition again. The nested call then
  // finds no requests, which ends the recursion.
  requests.swap(pending_requests_);
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  ClippedFrame* clipped = static_cast<ClippedFrame*>(GetChild());
  if (!clipped) return;
  bool width_bounded = max_width_ != kUnboundedSize, height_bounded = max_height_ != kUnboundedSize;
  // A bounded axis clips to this frame's bounds, while an unbounded one keeps the incoming clip.
  // GetX2 and GetY2 depend on the position just set, so this follows QuibFrame::SetPosition. With
  // neither axis bounded, the ClippedFrame's clipping setting is left alone.
  if (width_bounded && height_bounded)
    clipped->SetClipping(x, y, GetX2(), GetY2());
  else if (width_bounded)
    clipped->SetClipping(x, clip_y1, GetX2(), clip_y2);
  else if (height_bounded)
    clipped->SetClipping(clip_x1, y, clip_x2, GetY2());
  clipped->SetPosition(x + horz_scroll_, y + vert_scroll_, clip_x1, clip_y1, clip_x2, clip_y2);
  for (const ScrollRequest& r : requests) {
    // Requests hold fractions of the content, turned into pixels, rounded to the nearest, only now
    // that it has been laid out: 0.5 of 400 gives 200.
    int cw = clipped->GetWidth(), ch = clipped->GetHeight();
    ScrollToChild((int)(cw * r.f1 + 0.5f), (int)(ch * r.f2 + 0.5f), (int)(cw * r.f3 + 0.5f),
                  (int)(ch * r.f4 + 0.5f), r.center);
  }
}

void MaxSizeFrame::ScrollToChild(int x1, int y1, int x2, int y2, bool center) {
  QuibFrame* child = GetChild();
  int cw = child ? child->GetWidth() : 0, ch = child ? child->GetHeight() : 0;
  // The scroll members are offsets added to the child's position, the negative of the hidden
  // pixels that ScrollPosition works with, hence the sign change both ways. The coordinates count
  // from the content's corner.
  horz_scroll_ = -ScrollPosition(-horz_scroll_, GetWidth(), cw, x1, x2, center);
  vert_scroll_ = -ScrollPosition(-vert_scroll_, GetHeight(), ch, y1, y2, center);
  // Places the frame again where it is, with its present clip, so that the child moves at once;
  // OnChildPing relies on this when it measures the movement.
  SetPosition(GetX(), GetY(), GetClipX1(), GetClipY1(), GetClipX2(), GetClipY2());
}

// Only queues the request; the next SetPosition carries it out, in the order of the calls.
void MaxSizeFrame::ScrollToChildRelative(float f1, float f2, float f3, float f4, bool center) {
  pending_requests_.push_back({f1, f2, f3, f4, center});
}

void MaxSizeFrame::OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) {
  int old_x = child->GetX(), old_y = child->GetY();
  ScrollToChild(x1 - horz_scroll_, y1 - vert_scroll_, x2 - horz_scroll_, y2 - vert_scroll_, center);
  // The movement is measured because ScrollPosition may leave the view where it was, in which case
  // both differences are 0.
  int dx = child->GetX() - old_x, dy = child->GetY() - old_y;
  // Enclosing scrolling frames bring the shifted rectangle into view as well.
  NewAbsolutePing(x1 + dx, y1 + dy, x2 + dx, y2 + dy, center);
}

MaxWidthFrame::MaxWidthFrame(QuibFrame* child, float max_width)
    : SingleParentFrame(new MaxSizeFrame(child, max_width, kUnboundedSize)) {}

// The 0 .. 0 span for the vertical axis has no effect: without a maximum height the view is as
// high as the content, and ScrollPosition returns 0.
void MaxWidthFrame::ScrollToChild(int low, int high, bool center) { Inner()->ScrollToChild(low, 0, high, 0, center); }

void MaxWidthFrame::ScrollToChildRelative(float low, float high, bool center) {
  Inner()->ScrollToChildRelative(low, 0, high, 0, center);
}

MaxHeightFrame::MaxHeightFrame(QuibFrame* child, float max_height)
    : SingleParentFrame(new MaxSizeFrame(child, kUnboundedSize, max_height)) {}

void MaxHeightFrame::ScrollToChild(int low, int high, bool center) { Inner()->ScrollToChild(0, low, 0, high, center); }

void MaxHeightFrame::ScrollToChildRelative(float low, float high, bool center) {
  Inner()->ScrollToChildRelative(0, low, 0, high, center);
}

// The minimum sits inside the maximum and both use the same width: narrower content is filled up
// and placed by horz_justify, wider content is clipped and can be scrolled.
ExactWidthFrame::ExactWidthFrame(QuibFrame* child, float width, float horz_justify)
    : MaxWidthFrame(new MinWidthFrame(child, width, horz_justify), width) {}

ExactHeightFrame::ExactHeightFrame(QuibFrame* child, float height, float vert_justify)
    : MaxHeightFrame(new MinHeightFrame(child, height, vert_justify), height) {}
