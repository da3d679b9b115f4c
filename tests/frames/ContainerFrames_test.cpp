// Container and sizing frames: what each offers its child, where it places it, how big it ends
// up, clipping as seen in pixels, and the scrolling of maximum-size frames.
#include "frames/ContainerFrames.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "FrameFixtures.h"
#include "GlFixture.h"

namespace {

class Containers : public GlTest {
 protected:
  // A fresh client size; the window's root is re-laid out at the next frame step.
  static void SetWindowSize(int width, int height) {
    // Fatal assertions return only from this helper and not from the test that called it.
    ASSERT_TRUE(window()->Create(width, height, false, QuibWindowSettings()));
    // The expected numbers in the tests are fractions of the client size, so a window of another
    // size would make them meaningless.
    ASSERT_EQ(window()->GetWidth(), width);
    ASSERT_EQ(window()->GetHeight(), height);
  }
  // The window is shared between tests, and those that set no size of their own count on 128 x
  // 128.
  void TearDown() override { SetWindowSize(128, 128); }
};

}  // namespace

TEST_F(Containers, PaddingSurroundsTheChildAndDirtiesOnlyWhenTotalsChange) {
  Box* child = new Box(10, 10);
  PaddedFrame* padded = new PaddedFrame(child, 3);
  Attached held(padded);
  held.Layout(50, 40, 5, 7);
  EXPECT_EQ(padded->GetWidth(), 16);
  EXPECT_EQ(padded->GetHeight(), 16);
  // The child is offered the room less both paddings, 50 - 3 - 3 = 44, and the frame ends up as
  // the child plus the paddings, 10 + 6 = 16.
  EXPECT_EQ(child->offered_width, 44);
  EXPECT_EQ(child->offered_height, 34);
  EXPECT_EQ(child->GetX(), 8);
  EXPECT_EQ(child->GetY(), 10);

  // Same totals on both axes: the size stands, only the child moves.
  padded->SetPadding(1, 2, 5, 4);
  held.Layout(50, 40, 5, 7);
  EXPECT_EQ(child->sizings, 1);
  // The order is left, top, right, bottom. The totals are still 1 + 5 = 6 and 2 + 4 = 6, and the
  // child moves to 5 + 1 and 7 + 2.
  EXPECT_EQ(child->GetX(), 6);
  EXPECT_EQ(child->GetY(), 9);

  // The vertical total rises to 7, so this time the size is dirty and the child is asked again.
  padded->SetPadding(1, 2, 5, 5);
  held.Layout(50, 40, 5, 7);
  EXPECT_EQ(child->sizings, 2);
  EXPECT_EQ(padded->GetHeight(), 17);
}

TEST_F(Containers, ScalingPaddingFollowsTheSmallerWindowSide) {
  SetWindowSize(400, 200);
  Box* child = new Box(10, 10);
  ScalingPaddedFrame* padded = new ScalingPaddedFrame(child, 0.1f, 0.125f, 0, 0.25f);
  Attached held(padded);
  held.Layout(300, 150);
  // min(400, 200) = 200: paddings 20, 25, 0, 50.
  EXPECT_EQ(padded->GetLeftPadding(), 20);
  EXPECT_EQ(padded->GetTopPadding(), 25);
  EXPECT_EQ(padded->GetBottomPadding(), 50);
  EXPECT_EQ(padded->GetWidth(), 30);
  // 10 + 25 + 50 = 85, and the child was offered the remaining 150 - 75 = 75 rows.
  EXPECT_EQ(padded->GetHeight(), 85);
  EXPECT_EQ(child->GetX(), 20);
  EXPECT_EQ(child->offered_height, 75);

  // Each side is now 200 x 0.05 = 10. The width of 30 comes out as before, so it is the height
  // that shows the change.
  padded->SetScale(0.05f, 0.05f, 0.05f, 0.05f);
  held.Layout(300, 150);
  EXPECT_EQ(padded->GetWidth(), 30);
  EXPECT_EQ(padded->GetHeight(), 30);
}

TEST_F(Containers, ClippingNarrowsTheVisibleRectangleAndTheDrawing) {
  Box* content = new Box(-1, -1, kRed);
  ClippedFrame* clipped = new ClippedFrame(content);
  Attached held(clipped);
  held.Layout(40, 30, 10, 20);
  EXPECT_EQ(content->GetClipX1(), 10);
  EXPECT_EQ(content->GetClipY1(), 20);
  // Inclusive ends: 10 + 40 - 1 = 49 across and 20 + 30 - 1 = 49 down.
  EXPECT_EQ(content->GetClipX2(), 49);
  EXPECT_EQ(content->GetClipY2(), 49);

  // An explicit rectangle replaces the frame's own; the content still covers 40 x 30.
  clipped->SetClipping(15, 25, 24, 29);
  held.Layout(40, 30, 10, 20);
  BeginFrame();
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 128, 128);
  clipped->Render();
  std::vector<uint8_t> pixels = ReadPixels();
  int lit = 0;
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x)
      if (PixelAt(pixels, x, y)) {
        lit++;
        EXPECT_TRUE(x >= 15 && x <= 24 && y >= 25 && y <= 29) << x << "," << y;
      }
  // The clipping rectangle is in window coordinates with inclusive ends: columns 15..24 and rows
  // 25..29 make 10 x 5 = 50 pixels.
  EXPECT_EQ(lit, 50);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  // The box is returned as x, y, width, height, so index 2 is the width the caller had set.
  EXPECT_EQ(box[2], 128) << "the caller's scissor box is restored";
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  glDisable(GL_SCISSOR_TEST);
  clipped->Render();
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "a test that was off is turned off again";

  // Nothing visible: nothing drawn, scissor state untouched.
  BeginFrame();
  // The clip runs from 60 back to 50, and a rectangle whose end lies before its start stands for
  // "nothing visible".
  clipped->SetPosition(10, 20, 60, 60, 50, 50);
  ASSERT_LT(content->GetClipX2(), content->GetClipX1());
  clipped->Render();
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  pixels = ReadPixels();
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x) ASSERT_EQ(PixelAt(pixels, x, y), 0u) << x << "," << y;
}

TEST_F(Containers, RecommendedSizesAreWindowFractions) {
  SetWindowSize(400, 300);
  // Window 400 x 300, offered room 66 x 77. The aspect is width over height: 400 x 0.5 = 200 wide
  // gives 200 / 2 = 100 high, and 300 x 0.5 = 150 high gives 150 x 0.5 = 75 wide. An aspect of -1
  // leaves the other side at what is offered.
  struct Case {
    const char* name;
    QuibFrame* frame;
    int width, height;
  } cases[] = {
      {"width with aspect", new RecWidthFrame(new Box, 0.5f, 2), 200, 100},
      {"width without aspect", new RecWidthFrame(new Box, 0.25f, -1), 100, 77},
      {"height with aspect", new RecHeightFrame(new Box, 0.5f, 0.5f), 75, 150},
      {"height without aspect", new RecHeightFrame(new Box, 0.1f, -1), 66, 30},
      {"both", new RecSizeFrame(new Box, 0.3f, 0.7f), 120, 210},
  };
  for (const Case& c : cases) {
    Attached held(c.frame);
    held.Layout(66, 77);
    EXPECT_EQ(c.frame->GetWidth(), c.width) << c.name;
    EXPECT_EQ(c.frame->GetHeight(), c.height) << c.name;
  }
}

TEST_F(Containers, MinimumSizesJustifyTheChildInTheExtraRoom) {
  Box* child = new Box(40, 20);
  // With kUseRecommendedSize the minimum is the offered width itself, here 100. The child gets
  // half of the spare 60 columns on its left: 5 + 30 = 35.
  MinWidthFrame* min_width = new MinWidthFrame(child, kUseRecommendedSize, 0.5f);
  {
    Attached held(min_width);
    held.Layout(100, 50, 5, 0);
    EXPECT_EQ(min_width->GetWidth(), 100);
    EXPECT_EQ(min_width->GetHeight(), 20);
    EXPECT_EQ(child->GetX(), 35);
    // A child wider than the minimum sets the width itself.
    child->Resize(140, 20);
    held.Layout(100, 50, 5, 0);
    EXPECT_EQ(min_width->GetWidth(), 140);
    // The child fills the whole width, so there is no spare room to justify in and it starts at
    // the frame's corner.
    EXPECT_EQ(child->GetX(), 5);
  }

  // Window fractions: 128 x 0.5 = 64 wide, 128 x 0.25 = 32 high.
  Box* small = new Box(10, 10);
  MinSizeFrame* min_size = new MinSizeFrame(small, 0.5f, 0.25f, 1, 0.5f);
  {
    Attached held(min_size);
    held.Layout(100, 100);
    EXPECT_EQ(min_size->GetWidth(), 64);
    EXPECT_EQ(min_size->GetHeight(), 32);
    // The spare room is 64 - 10 = 54 columns, all of them on the left, and 32 - 10 = 22 rows, half
    // of them above.
    EXPECT_EQ(small->GetX(), 54);
    EXPECT_EQ(small->GetY(), 11);
  }

  MinHeightFrame* empty = new MinHeightFrame(0, 0.25f, 0);
  Attached held(empty);
  held.Layout(100, 100);
  EXPECT_EQ(empty->GetWidth(), 0) << "without a child the child's size counts as 0";
  EXPECT_EQ(empty->GetHeight(), 32);
}

TEST_F(Containers, MaximumSizeClipsAndScrollsATallChild) {
  SetWindowSize(800, 600);
  Box* content = new Box(200, 1000);
  MaxSizeFrame* max = new MaxSizeFrame(content, kUnboundedSize, 0.5f);
  Attached held(max);
  held.Layout(800, 600, 0, 10);
  // The width is unbounded and follows the child. The height is capped at 600 x 0.5 = 300.
  EXPECT_EQ(max->GetWidth(), 200);
  EXPECT_EQ(max->GetHeight(), 300);
  EXPECT_EQ(content->offered_height, 600) << "the child is sized with the recommended size";

  // Each step starts from the scroll the one before left. A plain request moves just far enough:
  // 950 - 300 + 1 = 651 shows the last row, and going back up, the first row is put at the top.
  // Centering gives 5 - 150 = -145 and is not held to the content's ends. From there 700 lies
  // below the view, so 700 - 300 + 1 = 401.
  struct Step {
    int lo, hi;
    bool center;
    int p;
  } steps[] = {{900, 950, false, 651}, {0, 10, false, 0}, {0, 10, true, -145}, {600, 700, false, 401}};
  for (const Step& s : steps) {
    max->ScrollToChild(0, s.lo, 0, s.hi, s.center);
    // The stored scroll is the content's offset, so it is the negative of the first visible row.
    EXPECT_EQ(max->GetVertScroll(), -s.p) << s.lo << ".." << s.hi;
    EXPECT_EQ(content->GetY(), 10 - s.p) << "the content moves at once";
  }
  EXPECT_EQ(max->GetHorzScroll(), 0) << "the content fits across";
  // Only the height is bounded: the content's clip spans the frame's rows and the visible columns.
  EXPECT_EQ(content->GetClipY1(), 10);
  EXPECT_EQ(content->GetClipY2(), 309);
  EXPECT_EQ(content->GetClipX2(), 799);

  // 600 of 1000 hidden above a 300 view and 100 below: after growing to 400, the 600 hidden
  // keep that 6 : 1 split, trunc(600 x 0.6 / 0.7).
  max->ScrollToChild(0, 700, 0, 800, true);
  // The middle of 700..800 is 750, less half the view of 300, which gives 600.
  ASSERT_EQ(max->GetVertScroll(), -600);
  SetWindowSize(800, 800);
  max->DirtySize();
  held.Layout(800, 800, 0, 10);
  EXPECT_EQ(max->GetHeight(), 400);
  EXPECT_EQ(max->GetVertScroll(), -514);
}

TEST_F(Containers, FittingChildIgnoresScrollRequests) {
  Box* content = new Box(20, 20);
  MaxSizeFrame* max = new MaxSizeFrame(content, 0.5f, 0.5f);
  Attached held(max);
  held.Layout(128, 128);
  // The content is smaller than the limit of 64 on both axes, so there is nothing to scroll. Even
  // a centered request, which can move tall content past its ends, has no effect.
  max->ScrollToChild(0, 15, 5, 19, false);
  max->ScrollToChild(0, 15, 5, 19, true);
  EXPECT_EQ(max->GetHorzScroll(), 0);
  EXPECT_EQ(max->GetVertScroll(), 0);
}

TEST_F(Containers, RelativeRequestWaitsForTheContentsSize) {
  SetWindowSize(800, 600);
  Box* content = new Box(200, 1000);
  MaxHeightFrame* max = new MaxHeightFrame(content, 0.5f);
  Attached held(max);
  // The content has no size yet, so the fractions cannot be turned into rows. The request is kept
  // until the layout, where 1000 x 0.95 = 950 and 950 - 300 + 1 = 651.
  max->ScrollToChildRelative(0.9f, 0.95f, false);
  held.Layout(800, 600);
  EXPECT_EQ(content->GetY(), -651);
  EXPECT_EQ(max->GetHeight(), 300);
}

namespace {

// Receives the pings its children send up.
class PingCatcher : public SingleParentFrame {
 public:
  explicit PingCatcher(QuibFrame* child) : SingleParentFrame(child) {}
  // Takes the ping without passing it on, so the rectangle is seen just as the frame below sent
  // it.
  void OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) override {
    pings.push_back({x1, y1, x2, y2});
  }
  std::vector<std::vector<int>> pings;
};

}  // namespace

TEST_F(Containers, PingFromTheContentScrollsAndPassesTheShiftedRectangleOn) {
  SetWindowSize(800, 600);
  Box* content = new Box(200, 1000);
  MaxSizeFrame* max = new MaxSizeFrame(content, kUnboundedSize, 0.5f);
  PingCatcher* catcher = new PingCatcher(max);
  window()->AddFrame(catcher, 0, 0, 0, 0, 0);
  // The first step lays out the tree. The content must have its size before the ping can be turned
  // into a scroll.
  window()->Think(0);
  content->NewAbsolutePing(0, 900, 9, 949, false);
  // The ping has been waiting since it was created, and this step dispatches it.
  window()->Think(0);
  // Rows 900 .. 949 end at the view's last row: p = 949 - 300 + 1.
  EXPECT_EQ(max->GetVertScroll(), -650);
  ASSERT_EQ(catcher->pings.size(), 1u);
  // The rectangle is given in the frame's own coordinates after scrolling: 900 - 650 = 250 and 949
  // - 650 = 299, the last row of the view.
  EXPECT_EQ(catcher->pings[0], (std::vector<int>{0, 250, 9, 299}));
  // The window outlives the test, so its frames have to be taken out here.
  window()->ClearFrames();
}

TEST_F(Containers, ExactWidthIsBothMinimumAndMaximum) {
  Box* narrow = new Box(40, 10);
  ExactWidthFrame* exact = new ExactWidthFrame(narrow, 0.5f, 1);
  {
    Attached held(exact);
    held.Layout(128, 128);
    EXPECT_EQ(exact->GetWidth(), 64);
    // The minimum side at work: the frame is 128 x 0.5 = 64 wide, and justification 1 puts all 64
    // - 40 = 24 spare columns on the left.
    EXPECT_EQ(narrow->GetX(), 24);
    EXPECT_EQ(exact->GetType(), "ExactWidthFrame");
  }
  Box* wide = new Box(100, 10);
  ExactWidthFrame* clipped = new ExactWidthFrame(wide, 0.5f, 0);
  Attached held(clipped);
  held.Layout(128, 128);
  EXPECT_EQ(clipped->GetWidth(), 64);
  clipped->ScrollToChild(90, 99, false);
  // The maximum side at work: column 99 becomes the last of the 64 visible ones, so the content
  // moves by 99 - 64 + 1 = 36.
  EXPECT_EQ(wide->GetX(), -36);
}
