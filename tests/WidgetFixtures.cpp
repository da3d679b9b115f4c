/*
 * Draws single widgets into the test window for pixel checks and turns simulated key, click and
 * motion input into batches of records. The font and default style are installed once and kept for
 * later suites, while the window's frames are cleared after each test. Driver calls that simulate
 * input end in Send, which stamps the batch from a clock shared by all drivers and steps the input
 * object once.
 */
#include "WidgetFixtures.h"

#include <cstdlib>

#include "OpenGl.h"

#include "DefaultStyle.h"
#include "Font.h"
#include "Input.h"
#include "InputStream.h"
#include "QuibFrameBase.h"
#include "QuibWindow.h"
#include "System.h"

Font* WidgetTest::font_ = 0;
int InputDriver::time_ = 100000;

::testing::AssertionResult Near(uint32_t pixel, const Color& color) {
  const float c[3] = {color.red, color.green, color.blue};
  for (int i = 0; i < 3; ++i) {
    int got = (pixel >> (16 - 8 * i)) & 0xFF;
    // Adding 0.5 rounds to the nearest step: a channel of 0.5 becomes 128, so 127 to 129 pass.
    if (std::abs(got - (int)(c[i] * 255 + 0.5f)) > 1)
      return ::testing::AssertionFailure() << std::hex << "pixel 0x" << pixel << " is not the colour";
  }
  return ::testing::AssertionSuccess();
}

void WidgetTest::SetUpTestSuite() {
  GlTest::SetUpTestSuite();
  if (font_) return;
  InputStream stream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  font_ = Font::Load(stream);
  ASSERT_TRUE(font_);
  InitDefaultFrameStyle(font_);
}

void WidgetTest::TearDown() { window()->ClearFrames(); }

std::vector<uint8_t> WidgetTest::Draw(QuibFrame* frame, int width, int height, int x, int y) {
  BeginFrame();
  frame->UpdateSize(width, height);
  frame->SetPosition(x, y, 0, 0, Width() - 1, Height() - 1);
  frame->Render();
  return ReadPixels();
}

void InputDriver::Send(std::vector<OsKeyEvent> records, int ms) {
  OsKeyEvent state;
  // The default record closes each batch, so even an empty one carries the new time and cursor
  // position.
  records.push_back(state);
  time_ += ms;
  for (OsKeyEvent& r : records) {
    r.time = time_;
    r.cursor_x = window()->GetX() + x_;
    r.cursor_y = window()->GetY() + y_;
  }
  input()->Step(false, 0, records);
}

void InputDriver::Record(::Key key, float amount) {
  OsKeyEvent r;
  r.key = key;
  r.amount = amount;
  Send({r}, 20);
}

void InputDriver::Tap(::Key key) {
  OsKeyEvent down, up;
  down.key = up.key = key;
  down.amount = 1;
  Send({down, up}, 20);
}

void InputDriver::MoveTo(int x, int y) {
  OsKeyEvent r;
  // The deltas need the old position, so they are taken before x_ and y_ change.
  r.dx = x - x_;
  r.dy = y - y_;
  x_ = x;
  y_ = y;
  Send({r}, 20);
  // The motion becomes key events in the next replay step.
  Send({}, 20);
}

void InputDriver::Wait(int ms) { Send({}, ms); }
