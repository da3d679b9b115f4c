// Scrolling frames: sliders that come and go with the content's size, scrolling by the sliders,
// the wheel and pings from inside; and window frames around content.
#include <gtest/gtest.h>

#include "FrameFixtures.h"
#include "frames/TableFrames.h"
#include "WidgetFixtures.h"
#include "widgets/Buttons.h"
#include "widgets/ScrollingFrames.h"
#include "widgets/WindowFrame.h"

namespace {

// Lays out scrolling and window frames in a fixed area, then checks sizes, slider positions and
// drawn pixels. Layout decides which sliders exist, so the tests fetch them only after it and lay
// out again when the content changes size. Scrolling shows as a content position that moves up by
// the slider's tab position. Steps, wheel notches and a pressed button's ping are each checked
// through that tab position.
class Scrolling : public WidgetTest {};
class Windows : public WidgetTest {};

}  // namespace

TEST_F(Scrolling, SlidersAppearOnlyWhileTheContentDoesNotFit) {
  // In the third case 99 would fit a height of 100, but the width of 110 brings a horizontal
  // slider, whose height leaves less than 99, so a vertical one follows.
  struct Case {
    const char* name;
    int content_width, content_height;
    bool horz, vert;
  } cases[] = {
      {"fits", 80, 60, false, false},
      {"too wide", 110, 50, true, false},
      {"too wide, and then too tall for what the slider leaves", 110, 99, true, true},
      {"too tall", 60, 150, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Box* content = new Box(c.content_width, c.content_height);
    UnfocusableScrollingFrame* scroller = new UnfocusableScrollingFrame(content);
    Attached held(scroller);
    held.Layout(100, 100);
    EXPECT_EQ(scroller->GetHorzSlider() != nullptr, c.horz);
    EXPECT_EQ(scroller->GetVertSlider() != nullptr, c.vert);
    int slider_width = c.vert ? scroller->GetVertSlider()->GetWidth() : 0;
    int slider_height = c.horz ? scroller->GetHorzSlider()->GetHeight() : 0;
    // Along a scrolled axis the frame takes the full 100; otherwise it is the content plus the
    // thickness of the other slider. Content of 60 x 150 gives 60 plus the vertical slider's
    // width, by 100.
    EXPECT_EQ(scroller->GetWidth(), c.horz ? 100 : c.content_width + slider_width);
    EXPECT_EQ(scroller->GetHeight(), c.vert ? 100 : c.content_height + slider_height);
    if (c.horz) {
      EXPECT_EQ(scroller->GetHorzSlider()->GetTabSize(), scroller->GetViewWidth());
      EXPECT_EQ(scroller->GetHorzSlider()->GetTotalSize(), c.content_width);
    }
    // The content is always one child, and each bool adds 1 for a slider present.
    EXPECT_EQ(scroller->GetNumChildren(), 1 + c.horz + c.vert);

    // Shrunk to fit, the content loses its sliders.
    content->Resize(50, 50);
    // The new size takes effect at layout, which also removes the sliders, so pointers to them
    // must not be kept across this call.
    held.Layout(100, 100);
    EXPECT_EQ(scroller->GetHorzSlider(), nullptr);
    EXPECT_EQ(scroller->GetVertSlider(), nullptr);
    EXPECT_EQ(scroller->GetNumChildren(), 1);
    EXPECT_EQ(scroller->GetWidth(), 50);
  }
}

TEST_F(Scrolling, StepsMoveTheContentAndOnlyWhereASliderIs) {
  Box* content = new Box(60, 300);
  ScrollingFrame* scroller = new ScrollingFrame(content);
  Attached held(scroller);
  held.Layout(100, 100, 5, 5);
  SliderFrame* vert = scroller->Inner()->GetVertSlider();
  ASSERT_NE(vert, nullptr);
  // Content 60 wide fits, so there is no horizontal slider and this call must leave the content's
  // x at 5.
  scroller->ScrollLeft();
  scroller->ScrollDown();
  EXPECT_EQ(vert->GetTabPosition(), vert->GetStepSize());
  EXPECT_EQ(content->GetX(), 5);
  EXPECT_EQ(content->GetY(), 5 - vert->GetStepSize());
  scroller->PageDown();
  EXPECT_EQ(content->GetY(), 5 - vert->GetStepSize() - vert->GetPageSize());

  // Drawing stays inside the view.
  std::vector<uint8_t> pixels = Draw(scroller, 100, 100, 5, 5);
  // The view covers rows 5 to 104. Row 104 still shows the content and row 106 is blank, though
  // the content itself runs on below.
  EXPECT_EQ(PixelAt(pixels, 10, 5 + 99), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(pixels, 10, 5 + 101), 0u);

  // The mouse wheel presses the vertical slider's arrows while the frame has the focus.
  scroller->DemandFocus();
  // The earlier step and page have already moved the tab, so the wheel is measured from here.
  int before = vert->GetTabPosition();
  InputDriver in;
  scroller->Think(10);
  in.Tap(KeyboardKey(kKeyMouseWheelDown));
  scroller->Think(10);
  EXPECT_EQ(vert->GetTabPosition(), before + vert->GetStepSize());
  // The wheel key stays down a little after its notch.
  in.Wait(200);
  in.Tap(KeyboardKey(kKeyMouseWheelUp));
  scroller->Think(10);
  EXPECT_EQ(vert->GetTabPosition(), before);
}

TEST_F(Scrolling, PressedButtonInsideIsBroughtIntoView) {
  ButtonFrame* button = new ButtonFrame(new Box(20, 10));
  button->AddHotKey(KeyboardKey('b'));
  // The button lies below a box 200 high in an area 60 high, so it starts out of view.
  ColFrame* column = new ColFrame(new Box(40, 200), CellSize(), CellSize(), button, CellSize(), CellSize(), 0);
  ScrollingFrame* scroller = new ScrollingFrame(column);
  Attached held(scroller);
  held.Layout(100, 60);
  scroller->DemandFocus();
  ASSERT_EQ(scroller->Inner()->GetVertSlider()->GetTabPosition(), 0);
  InputDriver in;
  in.Key(KeyboardKey('b'), true);
  // The press only queues the ping; dispatching it is what scrolls. The key is still down, so the
  // press alone must be enough.
  QuibFrame::DispatchPendingPings(window());
  EXPECT_GE(button->GetY(), 0);
  // GetY2 is the last row inside the button, hence the - 1: the whole button must be visible, not
  // just its top.
  EXPECT_LE(button->GetY2(), scroller->Inner()->GetViewHeight() - 1);
  EXPECT_GT(scroller->Inner()->GetVertSlider()->GetTabPosition(), 0);
  in.Key(KeyboardKey('b'), false);
}

TEST_F(Windows, PaddingAroundTheContentAndTheTitle) {
  Box* content = new Box(30, 20, kRed);
  WindowFrame* bare = new WindowFrame(content);
  Attached held(bare);
  held.Layout(100, 100, 4, 4);
  // Three one-pixel rings (border, title colour, border) surround the content: 30 + 2 * 3 = 36
  // wide, 20 + 2 * 3 = 26 high, and the content starts at 4 + 3 = 7.
  EXPECT_EQ(bare->GetWidth(), 36);
  EXPECT_EQ(bare->GetHeight(), 26);
  EXPECT_EQ(content->GetX(), 7);
  std::vector<uint8_t> pixels = Draw(bare, 100, 100, 4, 4);
  EXPECT_TRUE(Near(PixelAt(pixels, 4, 4 + 10), kGuiWindowBorderColor));
  EXPECT_TRUE(Near(PixelAt(pixels, 4 + 1, 4 + 10), kGuiWindowTitleColor));
  EXPECT_TRUE(Near(PixelAt(pixels, 4 + 2, 4 + 10), kGuiWindowBorderColor));
  EXPECT_EQ(PixelAt(pixels, 4 + 3, 4 + 3), 0xFF0000u);
}

TEST_F(Windows, TitledContentGetsWhatRemainsBelowTheTitle) {
  // A size of -1 lets the box fill what it is offered, so the frame grows to the full 100.
  Box* content = new Box(-1, -1, kRed);
  WindowFrame* frame = new WindowFrame(content, "Title");
  Attached held(frame);
  held.Layout(100, 100);
  EXPECT_EQ(frame->GetHeight(), 100);
  EXPECT_GT(content->GetY(), 3);
  // The last row is 99, less the 3 rows of the lower edge: 96.
  EXPECT_EQ(content->GetY2(), 100 - 1 - 3);
  std::vector<uint8_t> pixels = Draw(frame, 100, 100);
  // The title bar shades between the title and border colours, both bluish greys.
  uint32_t bar = PixelAt(pixels, 50, 1);
  // Pixels are packed as red, green, blue from the high byte down, so this asks for more blue than
  // red. The bar is shaded, so only its tendency is checked, not an exact colour.
  EXPECT_GT(bar & 0xFF, bar >> 16) << std::hex << bar;
  EXPECT_GT(bar >> 16, 0x90u) << std::hex << bar;
  EXPECT_TRUE(Near(PixelAt(pixels, 0, 50), kGuiWindowBorderColor));
}
