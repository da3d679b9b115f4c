// Input latency under a real X server, frame pacing on: from the moment a key event enters the
// server to the end of the frame step whose key state shows the key down, median over 100
// presses. The peer is a bare SDL loop (poll events, clear, swap) seeing the same events on its
// own window in the same run: the floor any loop on this display has.
//
// Xvfb reports no refresh rate, so the hub's pacing has no period to wait for and the loops spin;
// an argument in Hz makes both loops wait for an emulated retrace before each frame instead, as
// a swap with vertical sync would on a real display.
//
// Run with an X server, e.g. xvfb-run -s "-screen 0 1280x1024x24" build/bench_input_latency 60
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/Base.h"
#include "core/Input.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "platform/Os.h"

namespace {

const int kPresses = 100;
int gRetraceHz = 0;

// Waits for the next emulated retrace, if any.
void Retrace() {
  if (gRetraceHz == 0) return;
  long long period_us = 1000000 / gRetraceHz;
  long long now_us = (long long)SDL_GetPerformanceCounter() * 1000000 / SDL_GetPerformanceFrequency();
  long long wait_us = period_us - now_us % period_us;
  Os::Sleep((int)((wait_us + 999) / 1000));
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[256];
  while (pipe && fgets(buffer, sizeof(buffer), pipe)) out += buffer;
  if (pipe) pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Sends key presses and releases of "a" straight to one window from a connection of its own.
class Sender {
 public:
  explicit Sender(const std::string& title) {
    std::string id = Shell("timeout 20 xdotool search --sync --name '^" + title + "$' | head -1");
    Shell("xdotool windowfocus --sync " + id);
    window_ = (Window)strtoul(id.c_str(), 0, 10);
    display_ = XOpenDisplay(0);
    code_ = XKeysymToKeycode(display_, XK_a);
  }
  ~Sender() { XCloseDisplay(display_); }

  void Send(bool press) {
    XKeyEvent event = {};
    event.type = press ? KeyPress : KeyRelease;
    event.display = display_;
    event.window = window_;
    event.root = DefaultRootWindow(display_);
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = code_;
    XSendEvent(display_, window_, True, press ? KeyPressMask : KeyReleaseMask, (XEvent*)&event);
    XFlush(display_);
  }

 private:
  Display* display_;
  Window window_;
  KeyCode code_;
};

// Presses at irregular moments while `frame` runs frames on this thread; `frame` returns
// whether the key shows down. Returns the latencies in ms.
template <class Frame>
std::vector<int> Measure(const std::string& title, Frame frame) {
  for (int i = 0; i < 30; ++i) frame();
  std::vector<int> latencies;
  std::atomic<int> sent_at(-1);
  std::atomic<bool> seen(false), done(false);
  std::thread sender_thread([&]() {
    Sender sender(title);
    for (int i = 0; i < kPresses; ++i) {
      Os::Sleep(40 + rand() % 37);
      seen = false;
      // Stamped before sending: the loop may see the key before Send returns.
      sent_at = system()->GetTime();
      sender.Send(true);
      // A press the loop never sees is left out rather than waited for.
      for (int waited = 0; !seen && waited < 2000; ++waited) Os::Sleep(1);
      Os::Sleep(30 + rand() % 17);
      sender.Send(false);
      sent_at = -1;
    }
    done = true;
  });
  bool was_down = false;
  while (!done) {
    bool down = frame();
    int now = system()->GetTime();
    if (down && !was_down && sent_at >= 0) {
      latencies.push_back(now - sent_at);
      seen = true;
    }
    was_down = down;
  }
  sender_thread.join();
  return latencies;
}

int Median(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) gRetraceHz = atoi(argv[1]);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("TARNWICK_UNATTENDED", "1", 1);
  System::Init();
  window()->SetTitle("latency-game");
  window()->SetVSync(true);
  if (!window()->Create(560, 750, false, QuibWindowSettings())) return 1;
  std::vector<int> game = Measure("latency-game", []() {
    Retrace();
    system()->Think();
    return input()->IsKeyDown(KeyboardKey('a'));
  });
  window()->Destroy();

  SDL_Window* bare = SDL_CreateWindow("latency-bare", 0, 0, 560, 750, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_GLContext context = SDL_GL_CreateContext(bare);
  SDL_GL_SetSwapInterval(1);
  bool bare_down = false;
  std::vector<int> peer = Measure("latency-bare", [&]() {
    Retrace();
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.keysym.sym == SDLK_a)
        bare_down = event.type == SDL_KEYDOWN;
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(bare);
    return bare_down;
  });
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(bare);

  int g = Median(game), p = Median(peer);
  printf("retrace: %s\n", gRetraceHz ? Format("emulated %d Hz", gRetraceHz).c_str() : "none (the display's own)");
  printf("input latency, median of %zu presses: %d ms (bare SDL loop: %d ms of %zu; ratio %.2f)\n", game.size(), g,
         p, peer.size(), p > 0 ? (double)g / p : 0.0);
  printf("game frame rate during the run: %.1f fps\n", system()->GetFps());
  return 0;
}
