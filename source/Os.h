// The operating-system layer: the only door to the platform (SDL2 and POSIX here). Every
// operation says what the library above relies on; OsSdl.cpp implements exactly this list.
#ifndef TARNWICK_OS_H_
#define TARNWICK_OS_H_

#include <string>

struct OsWindowData;

namespace Os {

// Once at start-up: prepares the millisecond clock and sleeping. ShutDown undoes it at exit.
void Init();
void ShutDown();

// Monotonic milliseconds, arbitrary zero, truncated to 32 bits.
int GetTime();
// Suspends the caller for whole milliseconds; 0 yields the rest of the time slice.
void Sleep(int ms);

// Current display refresh rate in Hz, 0 when unknown.
int GetRefreshRate();

// True when the run is unattended (TARNWICK_UNATTENDED set and not "0"): no modal box may
// ever be shown, its text goes to standard output instead.
bool IsUnattended();
// A modal information box with an OK button, without owner window.
void MessageBox(const std::string& title, const std::string& message);

// A window with a current OpenGL context (compatibility profile), or null.
OsWindowData* CreateWindow(const std::string& title, int x, int y, int width, int height,
                           bool full_screen, int stencil_bits, bool resizable);
void DestroyWindow(OsWindowData* data);
void SetTitle(OsWindowData* data, const std::string& title);
void SetWindowSize(OsWindowData* data, int width, int height);
// Client size as last reported by the platform.
void GetWindowSize(OsWindowData* data, int* width, int* height);

// Handles every pending platform message without waiting; a close request destroys the main
// window through window()->Destroy().
void PumpMessages();
// Swap interval 1 or 0 where the driver allows it.
void SetVSync(OsWindowData* data, bool vsync);
void SwapBuffers(OsWindowData* data);

}  // namespace Os

#endif
