// The fancy-text markup parser and layout on any text, in a real (offscreen) window so that sizes
// are pixels: the first byte picks soft returns and the justification, the next two the offered
// width; the rest is the text. Layout only: nothing is drawn.
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/InputStream.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "frames/TextFrame.h"
#include "FuzzRefusal.h"
#include "gfx/Font.h"

namespace {

Font* gFont = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("TARNWICK_UNATTENDED", "1", 1);
  InstallRefusal();
  // The GL driver keeps state it allocates for the window's context until exit and never frees
  // it (memcheck sees the same blocks in the game): not ours, so not leak-checked.
  __lsan_disable();
  System::Init();
  bool created = window()->Create(128, 128, false, QuibWindowSettings());
  __lsan_enable();
  if (!created) abort();
  InputStream stream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  gFont = Font::Load(stream);
  if (!gFont) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  bool soft_returns = data[0] & 1;
  float justification = (data[0] >> 1) % 3 * 0.5f;
  int width = 1 + (data[1] | data[2] << 8) % 1024;
  std::string text((const char*)data + 3, size - 3);
  TextStyle style(kWhite, 0.125f, gFont, 0);
  try {
    FancyTextFrame frame(text, soft_returns, justification, style);
    frame.UpdateSize(width, 128);
    frame.SetPosition(0, 0, 0, 0, 127, 127);
    frame.SetText(text + "\n" + text);
    frame.UpdateSize(width / 2 + 1, 128);
  } catch (const Refused&) {
  }
  return 0;
}
