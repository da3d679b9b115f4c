// The operating-system layer on SDL2 and POSIX.
#include "Os.h"

#include <SDL.h>
#include <sched.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QuibWindow.h"
#include "System.h"

// Implements the platform layer with SDL2 for windows, OpenGL, events and the clock, and POSIX for
// sleeping. Init must run before GetTime can give milliseconds, as it stores the counter frequency
// that GetTime divides by. CreateWindow brings up SDL's video part itself and returns a handle
// that DestroyWindow releases.
struct OsWindowData {
  SDL_Window* window = 0;
  // Null until CreateWindow succeeds with it, which lets DestroyWindow release a half-built
  // window.
  SDL_GLContext context = 0;
};

namespace {

// The initial 1 keeps GetTime from dividing by zero before Init.
Uint64 gCounterFrequency = 1;

}  // namespace

void Os::Init() {
  gCounterFrequency = SDL_GetPerformanceFrequency();
  // The screen saver stays off while the game runs; SDL's default, stated for clarity.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
}

void Os::ShutDown() { SDL_Quit(); }

int Os::GetTime() {
  Uint64 counter = SDL_GetPerformanceCounter();
  // Multiplying first keeps the milliseconds: at 1000000 ticks a second, 1234567 ticks give 1234.
  return (int)(long long)(counter * 1000 / gCounterFrequency);
}

void Os::Sleep(int ms) {
  if (ms <= 0) {
    sched_yield();
    return;
  }
  struct timespec wait = {ms / 1000, (long)(ms % 1000) * 1000000L};
  // A signal ends nanosleep early with the time left stored in wait, so the loop sleeps only the
  // remainder.
  while (nanosleep(&wait, &wait) != 0) {
  }
}

int Os::GetRefreshRate() {
  SDL_DisplayMode mode;
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool Os::IsUnattended() {
  const char* value = getenv("TARNWICK_UNATTENDED");
  // Unset, empty and "0" all count as attended.
  return value && *value && strcmp(value, "0") != 0;
}

void Os::MessageBox(const std::string& title, const std::string& message) {
  // The order matters: an unattended run never reaches the box. A box that cannot be shown also
  // falls back to printing.
  if (IsUnattended() ||
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), 0) != 0) {
    printf("%s: %s\n", title.c_str(), message.c_str());
    fflush(stdout);
  }
}

OsWindowData* Os::CreateWindow(const std::string& title, int x, int y, int width, int height,
                               bool full_screen, int stencil_bits, bool resizable) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil_bits);
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (full_screen)
    flags |= SDL_WINDOW_FULLSCREEN;
  else if (resizable)
    flags |= SDL_WINDOW_RESIZABLE;
  int px = x < 0 ? (int)SDL_WINDOWPOS_UNDEFINED : x;
  int py = y < 0 ? (int)SDL_WINDOWPOS_UNDEFINED : y;
  OsWindowData* data = new OsWindowData;
  data->window = SDL_CreateWindow(title.c_str(), px, py, width, height, flags);
  if (data->window) data->context = SDL_GL_CreateContext(data->window);
  // A failed window leaves the context null too, so this one test covers every failure.
  if (!data->context || SDL_GL_MakeCurrent(data->window, data->context) != 0) {
    DestroyWindow(data);
    return 0;
  }
  return data;
}

void Os::DestroyWindow(OsWindowData* data) {
  if (!data) return;
  // The context goes first, while its window still exists.
  if (data->context) SDL_GL_DeleteContext(data->context);
  if (data->window) SDL_DestroyWindow(data->window);
  delete data;
}

void Os::SetTitle(OsWindowData* data, const std::string& title) {
  SDL_SetWindowTitle(data->window, title.c_str());
}

void Os::SetWindowSize(OsWindowData* data, int width, int height) {
  SDL_SetWindowSize(data->window, width, height);
}

void Os::GetWindowSize(OsWindowData* data, int* width, int* height) {
  SDL_GL_GetDrawableSize(data->window, width, height);
}

void Os::PumpMessages() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    bool close = event.type == SDL_QUIT ||
                 (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
    // Closing the last window makes SDL queue both events, so one pump can call Destroy twice.
    if (close) window()->Destroy();
  }
}

void Os::SetVSync(OsWindowData* data, bool vsync) { SDL_GL_SetSwapInterval(vsync ? 1 : 0); }

void Os::SwapBuffers(OsWindowData* data) { SDL_GL_SwapWindow(data->window); }
