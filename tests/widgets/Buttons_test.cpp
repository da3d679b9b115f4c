// Buttons and sliders driven by real input records: clicks, drags, hot keys, confirm repeats,
// focus loss; slider steps, pages and drags; and their default looks read back as pixels.
#include <gtest/gtest.h>

#include "FrameFixtures.h"
#include "WidgetFixtures.h"
#include "widgets/Buttons.h"
#include "widgets/Sliders.h"

namespace {

class Buttons : public WidgetTest {};
class Sliders : public WidgetTest {};

}  // namespace

TEST_F(Buttons, MouseClickDragOffAndBack) {
  ButtonFrame* button = new ButtonFrame(new Box(20, 10));
  Attached held(new FocusFrame(button));
  held.Layout(100, 100, 10, 10);
  EXPECT_EQ(button->GetWidth(), 23);  // 1 + content + 2 while up
  InputDriver in;
  in.MoveTo(15, 15);
  in.Mouse(true);
  EXPECT_TRUE(button->IsDown());
  EXPECT_TRUE(button->WasPressed());
  EXPECT_TRUE(button->GetButtonState().was_pressed_frame);
  EXPECT_FALSE(button->WasClicked());
  button->Think(10);
  EXPECT_FALSE(button->WasPressed());
  in.Mouse(false);
  EXPECT_FALSE(button->IsDown());
  EXPECT_TRUE(button->WasClicked());
  button->Think(10);
  EXPECT_FALSE(button->WasClicked());

  // Dragged off, the button goes up cancelled; dragged back it is down again.
  in.Mouse(true);
  in.MoveTo(80, 80);
  EXPECT_FALSE(button->IsDown());
  EXPECT_FALSE(button->WasClicked());
  in.MoveTo(16, 16);
  EXPECT_TRUE(button->IsDown());
  in.MoveTo(80, 80);
  button->Think(10);
  in.Mouse(false);
  EXPECT_FALSE(button->IsDown());
  EXPECT_FALSE(button->WasClicked());
}

TEST_F(Buttons, AnyKeyHotKeyTakesOrdinaryKeysOnly) {
  ButtonFrame* button = new ButtonFrame(new Box(20, 10));
  button->AddHotKey(kUnknownKey);
  FocusFrame* unit = new FocusFrame(button);
  Attached held(unit);
  held.Layout(100, 100);
  unit->DemandFocus();
  struct Case {
    const char* name;
    Key key;
    bool presses;
  } cases[] = {
      {"letter", KeyboardKey('a'), true},
      {"space", KeyboardKey(' '), true},
      {"shift", KeyboardKey(kKeyLeftShift), false},
      {"control", KeyboardKey(kKeyLeftControl), false},
  };
  InputDriver in;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button->Think(10);
    in.Key(c.key, true);
    EXPECT_EQ(button->WasPressed(), c.presses);
    EXPECT_EQ(button->IsDown(), c.presses);
    in.Key(c.key, false);
    EXPECT_EQ(button->WasClicked(), c.presses);
  }
  // Mouse motion is no ordinary key either.
  button->Think(10);
  in.MoveTo(50, 50);
  EXPECT_FALSE(button->WasPressed());
}

TEST_F(Buttons, ConfirmRepeatsLikeAKeyAndFocusLossReleasesWithoutClick) {
  ButtonFrame* button = new ButtonFrame(new Box(20, 10));
  FocusFrame* unit = new FocusFrame(button);
  FocusFrame* other = new FocusFrame(new Box(5, 5));
  MultiParentFrame* both = new MultiParentFrame;
  both->AddChild(unit);
  both->AddChild(other);
  Attached held(both);
  held.Layout(100, 100);
  unit->DemandFocus();
  InputDriver in;
  in.Key(KeyboardKey(kKeyEnter), true);
  EXPECT_TRUE(button->IsDown());
  EXPECT_TRUE(button->GetButtonState().was_pressed_frame);
  button->Think(10);
  in.Wait(400);
  EXPECT_FALSE(button->WasPressed()) << "no repeat before 500 ms";
  in.Wait(200);
  EXPECT_TRUE(button->WasPressed()) << "auto-repeat";
  EXPECT_FALSE(button->GetButtonState().was_pressed_frame);

  other->DemandFocus();
  EXPECT_FALSE(button->IsDown());
  EXPECT_FALSE(button->WasClicked());
  in.Key(KeyboardKey(kKeyEnter), false);
  EXPECT_FALSE(button->WasClicked());
}

TEST_F(Buttons, DefaultLookUpDownAndFocused) {
  ButtonFrame* button = new ButtonFrame(new Box(20, 10, kRed));
  FocusFrame* unit = new FocusFrame(button);
  // The first unit of the layer takes the focus: not the button yet.
  MultiParentFrame* both = new MultiParentFrame;
  both->AddChild(new FocusFrame(new Box(5, 5)));
  both->AddChild(unit);
  Attached held(both);
  std::vector<uint8_t> up = Draw(both, 100, 100, 10, 10);
  // 23 x 13 at (10, 10): the border, the content one pixel in, shadow bands at the bottom and
  // right.
  EXPECT_TRUE(Near(PixelAt(up, 10, 10), kGuiButtonBorderColor));
  EXPECT_EQ(PixelAt(up, 11, 11), 0xFF0000u);
  EXPECT_TRUE(Near(PixelAt(up, 30, 21), kGuiButtonShadowColor));
  EXPECT_TRUE(Near(PixelAt(up, 31, 15), kGuiButtonShadowColor));

  unit->DemandFocus();
  InputDriver in;
  in.Key(KeyboardKey(kKeyEnter), true);
  std::vector<uint8_t> down = Draw(both, 100, 100, 10, 10);
  // The content moved a pixel right and down; focus outline around it all.
  EXPECT_TRUE(Near(PixelAt(down, 10, 10), kGuiButtonFocusColor));
  // The dotted ring, over the shadow.
  bool dotted = false, shadow = false;
  for (int y = 12; y < 21; ++y) {
    dotted = dotted || Near(PixelAt(down, 11, y), kGuiButtonFocusColor);
    shadow = shadow || Near(PixelAt(down, 11, y), kGuiButtonShadowColor);
  }
  EXPECT_TRUE(dotted && shadow);
  EXPECT_EQ(PixelAt(down, 12, 12), 0xFF0000u);
  EXPECT_EQ(PixelAt(down, 31, 21), 0xFF0000u);
  in.Key(KeyboardKey(kKeyEnter), false);
}

TEST_F(Sliders, StepsPagesAndClamps) {
  struct Case {
    int tab, total, step, page;
  } cases[] = {{10, 100, 1, 9}, {25, 100, 3, 23}, {1, 5, 1, 1}};
  for (const Case& c : cases) {
    SliderFrame slider(true, c.tab, c.total, 0);
    EXPECT_EQ(slider.GetStepSize(), c.step) << c.tab;
    slider.StepForward();
    EXPECT_EQ(slider.GetTabPosition(), c.step);
    slider.PageForward();
    EXPECT_EQ(slider.GetTabPosition(), c.step + c.page);
    slider.SetTabPosition(-5);
    EXPECT_EQ(slider.GetTabPosition(), 0);
    slider.SetTabPosition(1000);
    EXPECT_EQ(slider.GetTabPosition(), c.total - c.tab);
  }
}

TEST_F(Sliders, FullTabFillsTheTrackAndItsArrowsTakeNoKeys) {
  SliderFrame* slider = new SliderFrame(true, 100, 50, 0);
  Attached held(slider);
  held.Layout(50, 100);
  DummySliderFrame* dummy = slider->Dummy();
  int x1, y1, x2, y2;
  dummy->GetTabCoordinates(&x1, &y1, &x2, &y2);
  EXPECT_EQ(y2 - y1 + 1, dummy->GetTrackLength());
  KeyEvent down{{kGuiKeyDown}, KeyEvent::Press, 0};
  EXPECT_FALSE(dummy->GetSecondButton()->OnKeyEvent(down, false));
  slider->SetTotalSize(200);
  EXPECT_TRUE(dummy->GetSecondButton()->OnKeyEvent(down, false));
}

TEST_F(Sliders, DragKeepsTheGrabbedPointUnderTheMouseEverywhereInTheTab) {
  // Fine positions (more of them than track pixels), so every tab start can be reached; a
  // grab in the tab's last pixels lies beyond the last tab start when the tab is long.
  struct Case {
    const char* name;
    int tab, total;
    bool at_end;
    int grab;  // pixels from the tab's start, or from its end when negative
    int drag;
  } cases[] = {
      {"short tab", 10, 1000, false, 2, 20},
      {"long tab, grabbed at its end", 800, 1000, false, -1, 10},
      {"long tab at the end, dragged back", 800, 1000, true, -2, -10},
      {"longer drag", 600, 1000, false, -1, 35},
      {"grabbed at its start", 600, 1000, true, 0, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliderFrame* slider = new SliderFrame(true, c.tab, c.total, 0);
    Attached held(new FocusFrame(slider));
    held.Layout(50, 110, 10, 10);
    if (c.at_end) slider->SetTabPosition(c.total - c.tab);
    DummySliderFrame* dummy = slider->Dummy();
    int x1, y1, x2, y2;
    dummy->GetTabCoordinates(&x1, &y1, &x2, &y2);
    int grabbed = c.grab >= 0 ? y1 + c.grab : y2 + 1 + c.grab;
    InputDriver in;
    in.MoveTo(11, 10 + grabbed);
    in.Mouse(true);
    in.MoveTo(11, 10 + grabbed + c.drag);
    int nx1, ny1, nx2, ny2;
    dummy->GetTabCoordinates(&nx1, &ny1, &nx2, &ny2);
    EXPECT_EQ(ny1 - y1, c.drag);
    in.Mouse(false);
  }
}

TEST_F(Sliders, ArrowsStepTrackPagesAndDragKeepsTheGrabbedPoint) {
  SliderFrame* slider = new SliderFrame(true, 10, 100, 0);
  FocusFrame* unit = new FocusFrame(slider);
  Attached held(unit);
  held.Layout(50, 100, 10, 10);
  DummySliderFrame* dummy = slider->Dummy();
  int first = dummy->GetFirstButton()->GetHeight();
  int x1, y1, x2, y2;
  dummy->GetTabCoordinates(&x1, &y1, &x2, &y2);
  InputDriver in;

  // Drag the tab by 20 pixels from a point inside it.
  in.MoveTo(11, 10 + y1 + 2);
  in.Mouse(true);
  in.MoveTo(11, 10 + y1 + 22);
  int nx1, ny1, nx2, ny2;
  dummy->GetTabCoordinates(&nx1, &ny1, &nx2, &ny2);
  EXPECT_EQ(ny1 - y1, 20);
  in.Mouse(false);
  int dragged = slider->GetTabPosition();
  EXPECT_GT(dragged, 0);

  // A click on the track below the tab pages forward once.
  in.MoveTo(11, 10 + ny2 + 10);
  in.Mouse(true);
  EXPECT_EQ(slider->GetTabPosition(), dragged + 9);
  in.Mouse(false);

  // The arrow buttons step once per press, when the slider thinks.
  slider->Think(10);
  in.MoveTo(11, 10 + 100 - 2);
  in.Mouse(true);
  slider->Think(10);
  EXPECT_EQ(slider->GetTabPosition(), dragged + 10);
  in.Mouse(false);
  slider->Think(10);
  in.MoveTo(11, 10 + first / 2);
  in.Mouse(true);
  slider->Think(10);
  EXPECT_EQ(slider->GetTabPosition(), dragged + 9);
  in.Mouse(false);

  std::vector<uint8_t> pixels = Draw(unit, 50, 100, 10, 10);
  dummy->GetTabCoordinates(&x1, &y1, &x2, &y2);
  EXPECT_TRUE(Near(PixelAt(pixels, 11, 10 + y2 + 5), kGuiSliderBackgroundColor));
  EXPECT_TRUE(Near(PixelAt(pixels, 10, 10 + y2 + 5), kGuiSliderBorderColor));
}
