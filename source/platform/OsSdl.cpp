// The operating-system layer on SDL2 and POSIX.
//
// Input: SDL reads the keyboard, the mouse and the joysticks itself, inside its event pump,
// which must run on the thread that owns the window. So there is no separate polling thread
// here: Os::PumpMessages turns each input event into a record at the time SDL stamped it
// (converted to the hub's clock, whose zero Os::Init is given) and queues it under the window's
// polling lock, and Os::GetInputEvents still polls what a polling round would read at the moment
// it ends the batch: the cursor position and the Num Lock and Caps Lock states. Joystick support
// is started lazily by the first Os::RefreshJoysticks, so it costs nothing at start-up.
#include "platform/Os.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct OsWindowData {
  SDL_Window* window = 0;
  SDL_GLContext context = 0;
  Uint32 id = 0;
  // Guards the joystick list and the record queue. The binding's own lock: the library's Mutex is
  // built on this layer.
  std::mutex polling_lock;
  std::vector<SDL_Joystick*> joysticks;
  std::vector<OsKeyEvent> queue;
  int last_record_time = 0;
  bool is_full_screen = false;
  int x = 0, y = 0;
  int width = 0, height = 0;
  // The cursor relative to the client area, as last reported.
  int mouse_x = 0, mouse_y = 0;
  bool is_in_focus = false;
  bool focus_changed = false;
  bool is_minimized = false;
  // Set when the user asks the platform to close the window; the window reads it and closes.
  bool close_requested = false;
  bool full_screen_toggle = false;
};

struct OsMutex {
  pthread_mutex_t mutex;
};

namespace {

// When the X connection goes, Xlib ends the process from inside itself, holding the display's
// lock: the exit handlers that then take the windows down must not call the window system, or
// they wait on that lock for ever. Xlib's own handler still says so and picks the exit code.
bool gDisplayLost = false;
XIOErrorHandler gXlibIOErrorHandler = 0;

int DisplayLost(Display* display) {
  gDisplayLost = true;
  return gXlibIOErrorHandler(display);
}

void WatchForALostDisplay() {
  if (gXlibIOErrorHandler || strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return;
  gXlibIOErrorHandler = XSetIOErrorHandler(DisplayLost);
}

bool gVideoStarted = false;
// Os::GetTime at the hub's zero: input records are stamped on the hub's clock.
int gTimeBase = 0;
bool gJoysticksStarted = false;
std::map<Uint32, OsWindowData*> gWindows;

bool StartVideo() {
  if (!gVideoStarted) gVideoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  return gVideoStarted;
}

// The game reads keys and never composed text (it asks SDL for no text input), so the X input
// method that the video start opens needs no compose table; the locale's is half a megabyte of
// text that Xlib parsed at every start, 15 % of the instructions to the first frame under X11.
// Xlib reads the table from the file that XCOMPOSEFILE names, when there is one: an empty one for
// as long as the video starts. The environment may change only while the process has one
// thread, so only Os::Init starts the video this way.
void StartVideoWithoutComposeTable() {
  const char* previous = getenv("XCOMPOSEFILE");
  std::string saved = previous ? previous : "";
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  StartVideo();
  if (previous)
    setenv("XCOMPOSEFILE", saved.c_str(), 1);
  else
    unsetenv("XCOMPOSEFILE");
}

OsWindowData* FindWindow(Uint32 id) {
  auto it = gWindows.find(id);
  return it == gWindows.end() ? 0 : it->second;
}

// SDL scancodes to keyboard keys; 0 = no key. Left and right gui and the key pad's "=" are
// never pressed, and keys outside this table are skipped.
struct ScanCodeTable {
  short keys[SDL_NUM_SCANCODES] = {};

  ScanCodeTable() {
    for (int i = 0; i < 26; ++i) keys[SDL_SCANCODE_A + i] = 'a' + i;
    for (int i = 0; i < 9; ++i) keys[SDL_SCANCODE_1 + i] = '1' + i;
    keys[SDL_SCANCODE_0] = '0';
    for (int i = 0; i < 12; ++i) keys[i < 10 ? SDL_SCANCODE_F1 + i : SDL_SCANCODE_F11 + i - 10] = kKeyF1 + i;
    for (int i = 0; i < 9; ++i) keys[SDL_SCANCODE_KP_1 + i] = kKeyPad0 + 1 + i;
    const struct {
      SDL_Scancode code;
      int key;
    } others[] = {
        {SDL_SCANCODE_ESCAPE, kKeyEscape},         {SDL_SCANCODE_MINUS, '-'},
        {SDL_SCANCODE_EQUALS, '='},                {SDL_SCANCODE_BACKSPACE, kKeyBackspace},
        {SDL_SCANCODE_TAB, kKeyTab},               {SDL_SCANCODE_LEFTBRACKET, '['},
        {SDL_SCANCODE_RIGHTBRACKET, ']'},          {SDL_SCANCODE_RETURN, kKeyEnter},
        {SDL_SCANCODE_LCTRL, kKeyLeftControl},     {SDL_SCANCODE_SEMICOLON, ';'},
        {SDL_SCANCODE_APOSTROPHE, '\''},           {SDL_SCANCODE_GRAVE, '`'},
        {SDL_SCANCODE_LSHIFT, kKeyLeftShift},      {SDL_SCANCODE_BACKSLASH, '\\'},
        {SDL_SCANCODE_COMMA, ','},                 {SDL_SCANCODE_PERIOD, '.'},
        {SDL_SCANCODE_SLASH, '/'},                 {SDL_SCANCODE_RSHIFT, kKeyRightShift},
        {SDL_SCANCODE_KP_MULTIPLY, kKeyPadMultiply}, {SDL_SCANCODE_LALT, kKeyLeftAlt},
        {SDL_SCANCODE_SPACE, kKeySpace},           {SDL_SCANCODE_CAPSLOCK, kKeyCapsLock},
        {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumLock},  {SDL_SCANCODE_SCROLLLOCK, kKeyScrollLock},
        {SDL_SCANCODE_KP_MINUS, kKeyPadMinus},     {SDL_SCANCODE_KP_PLUS, kKeyPadPlus},
        {SDL_SCANCODE_KP_0, kKeyPad0},             {SDL_SCANCODE_KP_PERIOD, kKeyPadPeriod},
        {SDL_SCANCODE_KP_ENTER, kKeyPadEnter},     {SDL_SCANCODE_RCTRL, kKeyRightControl},
        {SDL_SCANCODE_KP_DIVIDE, kKeyPadDivide},   {SDL_SCANCODE_PRINTSCREEN, kKeyPrintScreen},
        {SDL_SCANCODE_RALT, kKeyRightAlt},         {SDL_SCANCODE_PAUSE, kKeyPause},
        {SDL_SCANCODE_HOME, kKeyHome},             {SDL_SCANCODE_UP, kKeyUp},
        {SDL_SCANCODE_PAGEUP, kKeyPageUp},         {SDL_SCANCODE_LEFT, kKeyLeft},
        {SDL_SCANCODE_RIGHT, kKeyRight},           {SDL_SCANCODE_END, kKeyEnd},
        {SDL_SCANCODE_DOWN, kKeyDown},             {SDL_SCANCODE_PAGEDOWN, kKeyPageDown},
        {SDL_SCANCODE_INSERT, kKeyInsert},         {SDL_SCANCODE_DELETE, kKeyDelete},
    };
    for (const auto& o : others) keys[o.code] = (short)o.key;
  }
};

Key KeyFromScancode(SDL_Scancode code) {
  static const ScanCodeTable table;
  if (code < 0 || code >= SDL_NUM_SCANCODES || table.keys[code] == 0) return kUnknownKey;
  return KeyboardKey(table.keys[code]);
}

// SDL numbers the buttons left, middle, right, X1, X2; ours are left, right, middle, #4 ... #8.
int MouseButtonIndex(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return sdl_button <= 8 ? sdl_button - 1 : -1;
  }
}

// Converts SDL's millisecond stamps to the hub's clock; recomputed per pump, since the two
// clocks' zero points differ.
int gEventTimeOffset = 0;

class RecordQueue {
 public:
  RecordQueue(OsWindowData* data, Uint32 timestamp) : data_(data), lock_(data->polling_lock) {
    int now = Os::GetTime() - gTimeBase;
    time_ = std::max(std::min((int)timestamp + gEventTimeOffset, now), data->last_record_time);
    data->last_record_time = time_;
    SDL_Keymod mods = SDL_GetModState();
    num_lock_ = (mods & KMOD_NUM) != 0;
    caps_lock_ = (mods & KMOD_CAPS) != 0;
  }

  void Add(Key key, float amount, int dx = 0, int dy = 0) {
    OsKeyEvent record;
    record.key = key;
    record.amount = amount;
    record.dx = dx;
    record.dy = dy;
    record.time = time_;
    record.cursor_x = data_->x + data_->mouse_x;
    record.cursor_y = data_->y + data_->mouse_y;
    record.num_lock = num_lock_;
    record.caps_lock = caps_lock_;
    data_->queue.push_back(record);
  }

 private:
  OsWindowData* data_;
  std::lock_guard<std::mutex> lock_;
  int time_;
  bool num_lock_, caps_lock_;
};

int JoystickNumber(OsWindowData* data, SDL_JoystickID instance) {
  for (int i = 0; i < (int)data->joysticks.size(); ++i)
    if (SDL_JoystickInstanceID(data->joysticks[i]) == instance) return i;
  return -1;
}

float AxisAmount(Sint16 value) { return std::max(-1.0f, value / 32767.0f); }

// Joystick events carry no window: they go to the window that has the focus.
OsWindowData* FocusedWindow() {
  for (const auto& w : gWindows)
    if (w.second->is_in_focus) return w.second;
  return 0;
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  OsWindowData* data = FindWindow(event.windowID);
  if (!data) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      data->is_in_focus = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      data->focus_changed = true;
      break;
    case SDL_WINDOWEVENT_RESIZED:
      // Sent for sizes the user or the window manager chose, not for our own resizes.
      data->focus_changed = true;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (!data->is_minimized) {
        data->width = event.data1;
        data->height = event.data2;
      }
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      data->is_minimized = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      data->is_minimized = false;
      SDL_GetWindowSize(data->window, &data->width, &data->height);
      break;
    case SDL_WINDOWEVENT_MOVED:
      data->x = event.data1;
      data->y = event.data2;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      data->close_requested = true;
      break;
  }
}

void HandleInputEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      OsWindowData* data = FindWindow(event.key.windowID);
      // F11 belongs to the window (full screen or not), not to the game.
      if (data && event.key.keysym.scancode == SDL_SCANCODE_F11) {
        if (event.type == SDL_KEYDOWN && !event.key.repeat) data->full_screen_toggle = true;
        return;
      }
      Key key = KeyFromScancode(event.key.keysym.scancode);
      // The platform's own auto-repeat is not a key change; repeats are made from key states.
      if (!data || key == kUnknownKey || event.key.repeat) return;
      RecordQueue(data, event.key.timestamp).Add(key, event.type == SDL_KEYDOWN ? 1 : 0);
      return;
    }
    case SDL_MOUSEMOTION: {
      OsWindowData* data = FindWindow(event.motion.windowID);
      if (!data || event.motion.which == SDL_TOUCH_MOUSEID) return;
      data->mouse_x = event.motion.x;
      data->mouse_y = event.motion.y;
      RecordQueue(data, event.motion.timestamp).Add(kNoKey, 0, event.motion.xrel, event.motion.yrel);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      OsWindowData* data = FindWindow(event.button.windowID);
      int button = MouseButtonIndex(event.button.button);
      if (!data || button < 0 || event.button.which == SDL_TOUCH_MOUSEID) return;
      data->mouse_x = event.button.x;
      data->mouse_y = event.button.y;
      RecordQueue(data, event.button.timestamp)
          .Add(MouseButtonKey(button), event.type == SDL_MOUSEBUTTONDOWN ? 1 : 0);
      return;
    }
    case SDL_MOUSEWHEEL: {
      OsWindowData* data = FindWindow(event.wheel.windowID);
      int y = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (!data || y == 0 || event.wheel.which == SDL_TOUCH_MOUSEID) return;
      // A notch is a movement within one reading: the wheel key goes to 1 and back to 0 at
      // once, as it would between two polls of the wheel.
      Key key = KeyboardKey(y > 0 ? kKeyMouseWheelUp : kKeyMouseWheelDown);
      RecordQueue queue(data, event.wheel.timestamp);
      queue.Add(key, 1);
      queue.Add(key, 0);
      return;
    }
    case SDL_JOYAXISMOTION: {
      OsWindowData* data = FocusedWindow();
      int stick = data ? JoystickNumber(data, event.jaxis.which) : -1;
      if (stick < 0 || event.jaxis.axis > 5) return;
      // SDL counts the rotations X, Y, Z; the key table has Z's rotation first.
      static const int kTableAxis[6] = {0, 1, 2, 4, 5, 3};
      int axis = kTableAxis[event.jaxis.axis];
      float amount = AxisAmount(event.jaxis.value);
      // The hardware's Y grows downwards; the first stick's positive second axis is up.
      if (axis == 1) amount = -amount;
      RecordQueue queue(data, event.jaxis.timestamp);
      queue.Add(JoystickAxisKey(stick, axis, true), amount);
      queue.Add(JoystickAxisKey(stick, axis, false), -amount);
      return;
    }
    case SDL_JOYHATMOTION: {
      OsWindowData* data = FocusedWindow();
      int stick = data ? JoystickNumber(data, event.jhat.which) : -1;
      int hat = event.jhat.hat;
      if (stick < 0 || hat > 3) return;
      Uint8 v = event.jhat.value;
      float up = (v & SDL_HAT_UP) ? 1 : (v & SDL_HAT_DOWN) ? -1 : 0;
      float right = (v & SDL_HAT_RIGHT) ? 1 : (v & SDL_HAT_LEFT) ? -1 : 0;
      RecordQueue queue(data, event.jhat.timestamp);
      queue.Add(JoystickHatKey(stick, hat, 0), up);
      queue.Add(JoystickHatKey(stick, hat, 1), right);
      queue.Add(JoystickHatKey(stick, hat, 2), -up);
      queue.Add(JoystickHatKey(stick, hat, 3), -right);
      return;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      OsWindowData* data = FocusedWindow();
      int stick = data ? JoystickNumber(data, event.jbutton.which) : -1;
      if (stick < 0 || event.jbutton.button >= 32) return;
      RecordQueue(data, event.jbutton.timestamp)
          .Add(JoystickButtonKey(stick, event.jbutton.button), event.type == SDL_JOYBUTTONDOWN ? 1 : 0);
      return;
    }
  }
}

SDL_Surface* MakeIconSurface(const unsigned char* icon) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, Os::kIconSize, Os::kIconSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return 0;
  for (int y = 0; y < Os::kIconSize; ++y) {
    unsigned char* row = (unsigned char*)surface->pixels + y * surface->pitch;
    for (int x = 0; x < Os::kIconSize; ++x) {
      const unsigned char* p = icon + (y * Os::kIconSize + x) * 4;
      bool transparent = p[3] == 0;
      for (int c = 0; c < 3; ++c) row[x * 4 + c] = transparent ? 0 : p[c];
      row[x * 4 + 3] = transparent ? 0 : 255;
    }
  }
  return surface;
}

std::string DirectoryPath(const std::string& directory) { return directory.empty() ? "." : directory; }

// Names in a directory whose kind (directory or not) is `directories`, hidden ones left out.
std::vector<std::string> ListDirectory(const std::string& directory, bool directories) {
  std::vector<std::string> names;
  std::string path = DirectoryPath(directory);
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || (name[0] == '.' && name != "..")) continue;
    struct stat info;
    if (stat((path + "/" + name).c_str(), &info) != 0) continue;
    if (directories ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void Os::Init(int time_base) {
  gTimeBase = time_base;
  // The screen saver stays off while the game runs, and a full-screen window that loses the
  // focus is minimised (SDL then restores the desktop mode, and sets ours again on return).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
  // Video starts now, while the process still has one thread: the sound output starts the
  // first other thread, and from then on every stdio read takes a lock (Xlib reads its locale
  // files one getc at a time). A failure here is tried again when the window is created.
  StartVideoWithoutComposeTable();
}

void Os::ShutDown() {
  if (!gDisplayLost) SDL_Quit();
}

int Os::GetTime() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long ms = (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
  return (int)(unsigned)ms;
}

void Os::Sleep(int ms) {
  if (ms <= 0) {
    sched_yield();
    return;
  }
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long deadline_ms = (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000 + ms;
  struct timespec deadline = {(time_t)(deadline_ms / 1000), (long)(deadline_ms % 1000) * 1000000L};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, 0) != 0) {
  }
}

int Os::GetRefreshRate() {
  SDL_DisplayMode mode;
  if (!gVideoStarted || SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0;
  return mode.refresh_rate;
}

std::vector<std::pair<int, int>> Os::GetFullScreenModes() {
  std::set<std::pair<int, int>> modes;
  if (StartVideo()) {
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(0, i, &mode) == 0 && SDL_BYTESPERPIXEL(mode.format) == 4)
        modes.insert(std::make_pair(mode.w, mode.h));
    }
  }
  return std::vector<std::pair<int, int>>(modes.begin(), modes.end());
}

namespace {

// Posted by the signal handler, the only thing it may do besides noting the signal; the watcher
// thread does the rest.
sem_t gStopPosted;
volatile sig_atomic_t gStopSignal = 0;

void OnStopSignal(int signal_number) {
  if (!gStopSignal) gStopSignal = signal_number;
  sem_post(&gStopPosted);
}

void WaitToEnd(int grace_ms, void (*last_words)(int)) {
  while (sem_wait(&gStopPosted) != 0) continue;
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  long long ns = deadline.tv_nsec + (long long)grace_ms * 1000000;
  deadline.tv_sec += ns / 1000000000;
  deadline.tv_nsec = ns % 1000000000;
  // Ends at the deadline, or at once on a second request.
  while (sem_clockwait(&gStopPosted, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) continue;
  int signal_number = gStopSignal;
  last_words(signal_number);
  _exit(128 + signal_number);
}

}  // namespace

void Os::WatchStopSignals(int grace_ms, void (*last_words)(int signal_number)) {
  sem_init(&gStopPosted, 0, 0);
  std::thread(WaitToEnd, grace_ms, last_words).detach();
  // Installed after SDL's own, which would only queue a quit event for a pump that a script
  // that never returns never reaches.
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, 0);
  signal(SIGPIPE, SIG_IGN);
}

int Os::GetStopSignal() { return gStopSignal; }

bool Os::IsUnattended() {
  const char* value = getenv("TARNWICK_UNATTENDED");
  return value && *value && strcmp(value, "0") != 0;
}

void Os::MessageBox(const std::string& title, const std::string& message) {
  if (IsUnattended() ||
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), 0) != 0) {
    printf("%s: %s\n", title.c_str(), message.c_str());
    fflush(stdout);
  }
}

std::vector<std::string> Os::ListFiles(const std::string& directory) { return ListDirectory(directory, false); }

std::vector<std::string> Os::ListSubdirectories(const std::string& directory) {
  return ListDirectory(directory, true);
}

Os::FileStamp Os::GetFileStamp(const std::string& path) {
  FileStamp stamp;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return stamp;
  stamp.modified_ns = (long long)info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
  stamp.size = (long long)info.st_size;
  return stamp;
}

OsWindowData* Os::CreateWindow(const std::string& title, int x, int y, int width, int height, bool full_screen,
                               int stencil_bits, const unsigned char* icon, bool resizable) {
  if (!StartVideo()) return 0;
  SDL_DisableScreenSaver();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil_bits);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (full_screen)
    flags |= SDL_WINDOW_FULLSCREEN;
  else if (resizable)
    flags |= SDL_WINDOW_RESIZABLE;
  int px = full_screen ? 0 : x == -1 && y == -1 ? (int)SDL_WINDOWPOS_UNDEFINED : x;
  int py = full_screen ? 0 : x == -1 && y == -1 ? (int)SDL_WINDOWPOS_UNDEFINED : y;

  OsWindowData* data = new OsWindowData;
  data->window = SDL_CreateWindow(title.c_str(), px, py, width, height, flags);
  if (!data->window) {
    DestroyWindow(data);
    return 0;
  }
  WatchForALostDisplay();
  data->id = SDL_GetWindowID(data->window);
  gWindows[data->id] = data;
  if (icon) SetIcon(data, icon);
  SDL_GetWindowPosition(data->window, &data->x, &data->y);
  SDL_GetWindowSize(data->window, &data->width, &data->height);
  if (full_screen) {
    // Anything but the exact mode asked for is a failure, as a refused mode change would be.
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(data->window, &mode) != 0 || mode.w != width || mode.h != height) {
      DestroyWindow(data);
      return 0;
    }
    data->is_full_screen = true;
  }
  data->context = SDL_GL_CreateContext(data->window);
  if (!data->context || SDL_GL_MakeCurrent(data->window, data->context) != 0) {
    DestroyWindow(data);
    return 0;
  }
  SDL_RaiseWindow(data->window);
  data->is_in_focus = true;
  return data;
}

void Os::DestroyWindow(OsWindowData* data) {
  if (!data) return;
  {
    std::lock_guard<std::mutex> lock(data->polling_lock);
    for (SDL_Joystick* joystick : data->joysticks) SDL_JoystickClose(joystick);
    data->joysticks.clear();
  }
  if (!gDisplayLost) {
    if (data->context) SDL_GL_DeleteContext(data->context);
    // SDL restores the desktop mode when a full-screen window goes away.
    if (data->window) SDL_DestroyWindow(data->window);
  }
  gWindows.erase(data->id);
  delete data;
}

void Os::SetTitle(OsWindowData* data, const std::string& title) { SDL_SetWindowTitle(data->window, title.c_str()); }

void Os::SetIcon(OsWindowData* data, const unsigned char* icon) {
  // SDL cannot take an icon away; a fully transparent one is the nearest to none.
  static const unsigned char kNoIcon[kIconSize * kIconSize * 4] = {};
  SDL_Surface* surface = MakeIconSurface(icon ? icon : kNoIcon);
  if (!surface) return;
  SDL_SetWindowIcon(data->window, surface);
  SDL_FreeSurface(surface);
}

void Os::SetWindowSize(OsWindowData* data, int width, int height) { SDL_SetWindowSize(data->window, width, height); }

void Os::GetWindowSize(OsWindowData* data, int* width, int* height) {
  *width = data->width;
  *height = data->height;
}

bool Os::GetUsableClientSize(OsWindowData* data, int* width, int* height) {
  // An off-screen window is a buffer of any size asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || strcmp(driver, "offscreen") == 0) return false;
  int display = SDL_GetWindowDisplayIndex(data->window);
  SDL_Rect usable;
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return false;
  int top = 0, left = 0, bottom = 0, right = 0;
  // Without a window manager (or before it has framed the window) there is no frame.
  if (SDL_GetWindowBordersSize(data->window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  *width = usable.w - left - right;
  *height = usable.h - top - bottom;
  return true;
}

bool Os::IsSizeHeld(OsWindowData* data) {
  if (SDL_GetWindowFlags(data->window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) return true;
  return SDL_GetGlobalMouseState(0, 0) != 0;
}

void Os::SetDesktopFullScreen(OsWindowData* data, bool full_screen) {
  SDL_SetWindowFullscreen(data->window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Os::TakeFullScreenToggle(OsWindowData* data) {
  bool toggle = data->full_screen_toggle;
  data->full_screen_toggle = false;
  return toggle;
}

void Os::GetWindowPosition(OsWindowData* data, int* x, int* y) {
  *x = data->x;
  *y = data->y;
}

bool Os::IsMinimized(OsWindowData* data) { return data->is_minimized; }

void Os::GetFocusState(OsWindowData* data, bool* is_in_focus, bool* focus_changed) {
  *is_in_focus = data->is_in_focus;
  *focus_changed = data->focus_changed;
  data->focus_changed = false;
}

void Os::PumpMessages() {
  if (!gVideoStarted) return;
  SDL_PumpEvents();
  gEventTimeOffset = Os::GetTime() - gTimeBase - (int)SDL_GetTicks();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (event.type == SDL_WINDOWEVENT)
      HandleWindowEvent(event.window);
    else if (event.type == SDL_QUIT)
      for (const auto& w : gWindows) w.second->close_requested = true;
    else
      HandleInputEvent(event);
  }
}

bool Os::IsCloseRequested(OsWindowData* data) { return data->close_requested; }

bool Os::SetVSync(OsWindowData* data, bool vsync) {
  return SDL_GL_SetSwapInterval(vsync ? 1 : 0) == 0 && vsync;
}

void Os::SwapBuffers(OsWindowData* data) { SDL_GL_SwapWindow(data->window); }

void* Os::GetGlFunction(const char* name) { return SDL_GL_GetProcAddress(name); }

void Os::GetInputEvents(OsWindowData* data, std::vector<OsKeyEvent>* events) {
  {
    std::lock_guard<std::mutex> lock(data->polling_lock);
    events->swap(data->queue);
    data->queue.clear();
  }
  OsKeyEvent state;
  state.time = Os::GetTime() - gTimeBase;
  SDL_GetGlobalMouseState(&state.cursor_x, &state.cursor_y);
  SDL_Keymod mods = SDL_GetModState();
  state.num_lock = (mods & KMOD_NUM) != 0;
  state.caps_lock = (mods & KMOD_CAPS) != 0;
  events->push_back(state);
}

void Os::RefreshJoysticks(OsWindowData* data) {
  if (!gJoysticksStarted) gJoysticksStarted = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  if (!gJoysticksStarted) return;
  std::lock_guard<std::mutex> lock(data->polling_lock);
  std::vector<SDL_Joystick*> found;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) found.push_back(joystick);
  // Keep the devices already open when the count is unchanged, so numbering stays stable.
  std::vector<SDL_Joystick*>& dropped = found.size() == data->joysticks.size() ? found : data->joysticks;
  for (SDL_Joystick* joystick : dropped) SDL_JoystickClose(joystick);
  if (found.size() != data->joysticks.size()) data->joysticks = found;
}

int Os::GetNumJoysticks(OsWindowData* data) {
  std::lock_guard<std::mutex> lock(data->polling_lock);
  return (int)data->joysticks.size();
}

void Os::ShowMouseCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void Os::SetMousePosition(int x, int y) { SDL_WarpMouseGlobal(x, y); }

bool Os::StartThread(void (*entry)(void*), void* argument) {
  struct Start {
    void (*entry)(void*);
    void* argument;
    static void* Run(void* start) {
      Start copy = *static_cast<Start*>(start);
      delete static_cast<Start*>(start);
      copy.entry(copy.argument);
      return 0;
    }
  };
  Start* start = new Start{entry, argument};
  pthread_t thread;
  if (pthread_create(&thread, 0, Start::Run, start) != 0) {
    delete start;
    return false;
  }
  pthread_detach(thread);
  return true;
}

OsMutex* Os::CreateMutex() {
  OsMutex* mutex = new OsMutex;
  pthread_mutex_init(&mutex->mutex, 0);
  return mutex;
}

void Os::DeleteMutex(OsMutex* mutex) {
  pthread_mutex_destroy(&mutex->mutex);
  delete mutex;
}

void Os::AcquireMutex(OsMutex* mutex) { pthread_mutex_lock(&mutex->mutex); }

void Os::ReleaseMutex(OsMutex* mutex) { pthread_mutex_unlock(&mutex->mutex); }
