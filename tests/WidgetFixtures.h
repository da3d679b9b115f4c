// Widget tests: the GL window with the default style installed for a real font, and a driver
// that feeds real input records (keys, clicks, mouse motion) through the window's input object.
#ifndef TARNWICK_TESTS_WIDGETFIXTURES_H
#define TARNWICK_TESTS_WIDGETFIXTURES_H

#include <vector>

#include "GlFixture.h"
#include "Key.h"

class Font;
class QuibFrame;
struct Color;

// Each channel within one step of the colour's (GL may round either way); pixel 0xRRGGBB.
::testing::AssertionResult Near(uint32_t pixel, const Color& color);

class WidgetTest : public GlTest {
 protected:
  static void SetUpTestSuite();
  void TearDown() override;
  // The window's own step (which lays its tableau out again), then the frame laid out at (x, y)
  // with the given recommended size, drawn on black and read back.
  static std::vector<uint8_t> Draw(QuibFrame* frame, int width, int height, int x = 0, int y = 0);

  static Font* font_;
};

// Records carry increasing times 20 ms apart, so that the input object replays a couple of its
// 10 ms steps between calls (mouse motion turns into events only in those steps).
class InputDriver {
 public:
  void MoveTo(int x, int y);
  void Mouse(bool down) { Record(MouseButtonKey(0), down ? 1.0f : 0.0f); }
  void Key(::Key key, bool down) { Record(key, down ? 1.0f : 0.0f); }
  // Pressed and released in one batch.
  void Tap(::Key key);
  // A batch with only the state record: lets time pass (auto-repeat, timed releases).
  void Wait(int ms);
  int GetX() const { return x_; }
  int GetY() const { return y_; }

 private:
  void Record(::Key key, float amount);
  void Send(std::vector<OsKeyEvent> records, int ms);

  // Shared: the input object replays nothing for records older than ones it has seen.
  static int time_;
  int x_ = 0, y_ = 0;
};

#endif
