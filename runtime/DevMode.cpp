// The error screen and the frame-rate overlay, frames of the window's own tree.
#include "DevMode.h"

#include "base/Base.h"
#include "core/Input.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "frames/ContainerFrames.h"
#include "frames/TextFrame.h"

namespace {

// Over the scene (depth 0), the overlay over everything.
const int kErrorScreenDepth = 1000;
const int kOverlayDepth = 1001;

const Color kErrorColor(1.0f, 0.55f, 0.5f);
const Color kOverlayColor(1.0f, 0.9f, 0.3f);

QuibFrame* gErrorScreen = 0;
ListId gErrorScreenId = 0;
// Shown in this pass: an Escape of this pass was meant for the game, whose handling of it may
// even be what failed.
bool gErrorScreenIsNew = false;
TextFrame* gOverlay = 0;
ListId gOverlayId = 0;

// The error's text as plain text: the markup's command byte would make a group of it, and the
// font has no tab stops.
std::string Plain(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c == '\001')
      plain += '?';
    else if (c == '\t')
      plain += "    ";
    else
      plain += c;
  }
  return plain;
}

bool WasPressed(int key) {
  const KeyState* state = input()->GetKeyState(KeyboardKey(key));
  return state && state->was_pressed_frame;
}

}  // namespace

void ShowErrorScreen(const std::string& error) {
  HideErrorScreen();
  std::string text = Plain(error) + "\n\n\001Cffffff\001Esc quits, edit and save to reload";
  auto* lines = new FancyTextFrame(text, true, 0.0f, TextStyle(kErrorColor, 0.022f));
  gErrorScreen = new ScalingPaddedFrame(lines, 0.03f);
  gErrorScreenId = window()->AddFrame(gErrorScreen, 0, 0, 0, 0, kErrorScreenDepth);
  gErrorScreenIsNew = true;
}

void HideErrorScreen() {
  if (!gErrorScreen) return;
  window()->RemoveFrame(gErrorScreenId);
  gErrorScreen = 0;
}

void DevPass(int frame_ms) {
  if (WasPressed(kKeyF1 + 2)) {
    if (gOverlay) {
      window()->RemoveFrame(gOverlayId);
      gOverlay = 0;
    } else {
      gOverlay = new TextFrame("", TextStyle(kOverlayColor, 0.025f));
      gOverlayId = window()->AddFrame(gOverlay, 0.01f, 0.005f, 0, 0, kOverlayDepth);
    }
  }
  if (gOverlay) gOverlay->SetText(Format("%.1f fps  %d ms", system()->GetFps(), frame_ms));
  if (gErrorScreen && !gErrorScreenIsNew && WasPressed(kKeyEscape)) window()->Destroy();
  gErrorScreenIsNew = false;
}
