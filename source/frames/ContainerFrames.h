// The single-child frames that shape the space their child gets: a public child holder, fixed
// and window-relative padding, clipping, sizes recommended as fractions of the window, minimum
// sizes with justification, and maximum sizes that clip and scroll a larger child.
// Window-relative quantities are fractions of the window's client width (for widths) or height
// (for heights), so these frames must be in a window's tree when they are sized.
#ifndef TARNWICK_CONTAINERFRAMES_H
#define TARNWICK_CONTAINERFRAMES_H

#include <vector>

#include "core/QuibFrameBase.h"

// Special values of the minimum and maximum size fields.
const float kUseRecommendedSize = -1e20f;
// Only in maximum fields: no bound at all (1000000000 pixels).
const float kUnboundedSize = -1e10f;

// The scroll offset (0 or negative) after a resize of the view or the content: the shares of
// hidden content before and after the view stay as they were.
int CarryScroll(int scroll, int old_view, int old_content, int new_view, int new_content);
// The new scroll position (content pixels hidden before the view) on one axis, for a view of
// `view` pixels over `content` pixels, that shows the span lo .. hi, or centres it.
int ScrollPosition(int position, int view, int content, int lo, int hi, bool center);

// A single-child holder whose child anyone may replace or take away.
class EditableSingleParentFrame : public SingleParentFrame {
 public:
  explicit EditableSingleParentFrame(QuibFrame* child = 0) : SingleParentFrame(child) {}
  using SingleParentFrame::GetChild;
  using SingleParentFrame::RemoveChildNoDelete;
  using SingleParentFrame::SetChild;
  std::string GetType() const override { return "EditableSingleParentFrame"; }
};

// A fixed margin in pixels on each side of the child.
class PaddedFrame : public SingleParentFrame {
 public:
  PaddedFrame(QuibFrame* child, int padding);
  // Marks the size dirty only when the total horizontal or vertical padding changes.
  void SetPadding(int left, int top, int right, int bottom);
  int GetLeftPadding() const { return left_; }
  int GetTopPadding() const { return top_; }
  int GetRightPadding() const { return right_; }
  int GetBottomPadding() const { return bottom_; }

  std::string GetType() const override { return "PaddedFrame"; }
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void RecomputeSize(int recommended_width, int recommended_height) override;

 protected:
  // Without marking anything; for sizing code that computes the paddings itself.
  void StorePadding(int left, int top, int right, int bottom);

 private:
  int left_, top_, right_, bottom_;
};

// Margins as fractions of the smaller of the window's client width and height.
class ScalingPaddedFrame : public PaddedFrame {
 public:
  ScalingPaddedFrame(QuibFrame* child, float scale);
  ScalingPaddedFrame(QuibFrame* child, float left, float top, float right, float bottom);
  void SetScale(float left, float top, float right, float bottom);

  std::string GetType() const override { return "ScalingPaddedFrame"; }
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  float left_scale_, top_scale_, right_scale_, bottom_scale_;
};

// Keeps the child's drawing inside this frame's rectangle, or inside an explicit one.
class ClippedFrame : public SingleParentFrame {
 public:
  explicit ClippedFrame(QuibFrame* child);
  // Window pixels, inclusive; from now on instead of the frame's own rectangle.
  void SetClipping(int x1, int y1, int x2, int y2);

  std::string GetType() const override { return "ClippedFrame"; }
  void Render() override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

 private:
  bool clip_to_self_;
  int x1_, y1_, x2_, y2_;
};

// Recommends the child a width as a fraction of the window's, and a height from an aspect ratio
// (width / height; -1 for none, which passes the frame's own recommended height on).
class RecWidthFrame : public SingleParentFrame {
 public:
  RecWidthFrame(QuibFrame* child, float width, float aspect_ratio);
  std::string GetType() const override { return "RecWidthFrame"; }
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  float width_;
  float aspect_ratio_;
};

class RecHeightFrame : public SingleParentFrame {
 public:
  RecHeightFrame(QuibFrame* child, float height, float aspect_ratio);
  std::string GetType() const override { return "RecHeightFrame"; }
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  float height_;
  float aspect_ratio_;
};

class RecSizeFrame : public SingleParentFrame {
 public:
  RecSizeFrame(QuibFrame* child, float width, float height);
  std::string GetType() const override { return "RecSizeFrame"; }
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  float width_;
  float height_;
};

// At least a minimum size in each direction (a window fraction, or kUseRecommendedSize), the
// child placed in the extra room by a justification (0 left or top, 1 right or bottom).
class MinSizeFrame : public SingleParentFrame {
 public:
  MinSizeFrame(QuibFrame* child, float min_width, float min_height, float horz_justify, float vert_justify);
  std::string GetType() const override { return "MinSizeFrame"; }
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  float min_width_, min_height_;
  float horz_justify_, vert_justify_;
  int child_x_offset_, child_y_offset_;
};

// A minimum in one direction only: a minimum of 0 in the other leaves the child's size there.
class MinWidthFrame : public MinSizeFrame {
 public:
  MinWidthFrame(QuibFrame* child, float min_width, float horz_justify)
      : MinSizeFrame(child, min_width, 0, horz_justify, 0) {}
  std::string GetType() const override { return "MinWidthFrame"; }
};

class MinHeightFrame : public MinSizeFrame {
 public:
  MinHeightFrame(QuibFrame* child, float min_height, float vert_justify)
      : MinSizeFrame(child, 0, min_height, 0, vert_justify) {}
  std::string GetType() const override { return "MinHeightFrame"; }
};

// At most a maximum size (window fractions, kUseRecommendedSize or kUnboundedSize); a larger
// child is clipped and scrolled. The child is always a ClippedFrame holding the content.
class MaxSizeFrame : public SingleParentFrame {
 public:
  MaxSizeFrame(QuibFrame* child, float max_width, float max_height);

  // Brings the span (content coordinates, inclusive) into view, or centres it, at once.
  void ScrollToChild(int x1, int y1, int x2, int y2, bool center);
  // The same in fractions of the content's size, carried out at the next positioning, when the
  // content's size is known.
  void ScrollToChildRelative(float f1, float f2, float f3, float f4, bool center);
  // Always 0 or negative: how far the content sits left of and above the frame's corner.
  int GetHorzScroll() const { return horz_scroll_; }
  int GetVertScroll() const { return vert_scroll_; }

  std::string GetType() const override { return "MaxSizeFrame"; }
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void RecomputeSize(int recommended_width, int recommended_height) override;
  void OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) override;

 private:
  struct ScrollRequest {
    float f1, f2, f3, f4;
    bool center;
  };

  std::vector<ScrollRequest> pending_requests_;
  float max_width_, max_height_;
  int horz_scroll_, vert_scroll_;
};

class MaxWidthFrame : public SingleParentFrame {
 public:
  MaxWidthFrame(QuibFrame* child, float max_width);
  void ScrollToChild(int low, int high, bool center);
  void ScrollToChildRelative(float low, float high, bool center);
  std::string GetType() const override { return "MaxWidthFrame"; }

 private:
  MaxSizeFrame* Inner() const { return static_cast<MaxSizeFrame*>(GetChild()); }
};

class MaxHeightFrame : public SingleParentFrame {
 public:
  MaxHeightFrame(QuibFrame* child, float max_height);
  void ScrollToChild(int low, int high, bool center);
  void ScrollToChildRelative(float low, float high, bool center);
  std::string GetType() const override { return "MaxHeightFrame"; }

 private:
  MaxSizeFrame* Inner() const { return static_cast<MaxSizeFrame*>(GetChild()); }
};

// Exactly a width: at least it (the child justified in the extra room) and at most it (scrolled).
class ExactWidthFrame : public MaxWidthFrame {
 public:
  ExactWidthFrame(QuibFrame* child, float width, float horz_justify);
  std::string GetType() const override { return "ExactWidthFrame"; }
};

class ExactHeightFrame : public MaxHeightFrame {
 public:
  ExactHeightFrame(QuibFrame* child, float height, float vert_justify);
  std::string GetType() const override { return "ExactHeightFrame"; }
};

#endif
