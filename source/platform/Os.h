// The operating-system layer: the only door to the platform (SDL2 and POSIX here). Every
// operation says what the library above relies on; the Os*.cpp files implement exactly this list.
#ifndef TARNWICK_OS_H_
#define TARNWICK_OS_H_

#include <string>
#include <utility>
#include <vector>

#include "platform/Key.h"

struct OsWindowData;
struct OsMutex;
struct OsSound;

namespace Os {

// Once at start-up: prepares the millisecond clock and sleeping, and takes the hub's zero on the
// GetTime clock; the times of input records count from it. ShutDown undoes it at exit.
void Init(int time_base);
void ShutDown();

// Monotonic milliseconds, arbitrary zero, truncated to 32 bits.
int GetTime();
// Suspends the caller until the clock has advanced `ms` whole milliseconds (waking on the
// millisecond boundary, so a pacing loop that sleeps up to a target time does not overshoot
// it by the fraction of the millisecond it started in); 0 yields the rest of the time slice.
void Sleep(int ms);

// Current display refresh rate in Hz, 0 when unknown.
int GetRefreshRate();
// The distinct (width, height) pairs of all 32-bit display modes, ascending.
std::vector<std::pair<int, int>> GetFullScreenModes();

// Requests to end the process (SIGTERM, SIGINT, SIGHUP) from the moment this is called: the
// first is only noted, for GetStopSignal, so that the game can end on its own; when it has not
// ended `grace_ms` later, or a second request comes, `last_words` runs on a thread of its own
// with the signal's number (while the main thread may be anywhere) and the process ends with
// exit code 128 + that number. A closed pipe or socket (SIGPIPE) ends nothing: the write fails.
void WatchStopSignals(int grace_ms, void (*last_words)(int signal_number));
// The first stop request's signal number; 0 while there was none.
int GetStopSignal();

// True when the run is unattended (TARNWICK_UNATTENDED set and not "0"): no modal box may
// ever be shown, its text goes to standard output instead.
bool IsUnattended();
// A modal information box with an OK button, without owner window.
void MessageBox(const std::string& title, const std::string& message);

// Sorted names of the non-hidden plain files, or of the non-hidden sub-directories ("." left
// out, ".." kept), in a directory; "" is the working directory.
std::vector<std::string> ListFiles(const std::string& directory);
std::vector<std::string> ListSubdirectories(const std::string& directory);
// What tells one version of a file from the next without reading it: its modification time in
// nanoseconds and its size; both -1 when there is no such file.
struct FileStamp {
  long long modified_ns = -1;
  long long size = -1;
  bool operator==(const FileStamp& other) const { return modified_ns == other.modified_ns && size == other.size; }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};
FileStamp GetFileStamp(const std::string& path);

// Window icons are 32 x 32 RGBA pixels, top row first; pixels of alpha 0 are transparent,
// all others opaque.
const int kIconSize = 32;

// A shown, focused window with a current OpenGL context (compatibility profile) and running
// input, or null. x = y = -1 lets the platform place it; (x, y) is the client area's corner.
OsWindowData* CreateWindow(const std::string& title, int x, int y, int width, int height, bool full_screen,
                           int stencil_bits, const unsigned char* icon, bool resizable);
void DestroyWindow(OsWindowData* data);
void SetTitle(OsWindowData* data, const std::string& title);
// Null clears the icon (leaves a fully transparent one).
void SetIcon(OsWindowData* data, const unsigned char* icon);
// Asks for a client area of this size, keeping its top-left corner. The window manager may
// refuse or change it: GetWindowSize tells what it became, once the platform reports it.
void SetWindowSize(OsWindowData* data, int width, int height);
// Values as last reported by the platform.
void GetWindowSize(OsWindowData* data, int* width, int* height);
// The largest client area the window can have on its display: the display's usable area (without
// panels and docks) less the window's frame. False where there is no display to bound it (off
// screen).
bool GetUsableClientSize(OsWindowData* data, int* width, int* height);
// Whether the window's size is the window manager's or the user's to decide at the moment:
// maximised, full screen, or a mouse button held (the user may be dragging its border).
bool IsSizeHeld(OsWindowData* data);
// Full screen at the desktop's own resolution, or back to the windowed size it had.
void SetDesktopFullScreen(OsWindowData* data, bool full_screen);
// Whether the player asked (F11) to switch between full screen and windowed since the last
// call; reading clears it. The key itself never becomes an input record.
bool TakeFullScreenToggle(OsWindowData* data);
void GetWindowPosition(OsWindowData* data, int* x, int* y);
bool IsMinimized(OsWindowData* data);
// Whether the window is the active one, and whether that changed (or the user resized the
// window) since the last call; reading clears the change.
void GetFocusState(OsWindowData* data, bool* is_in_focus, bool* focus_changed);

// Handles every pending platform message without waiting: tracks focus, size, position and
// minimising, queues input records, and notes a user's request to close a window.
void PumpMessages();
// Whether the user asked to close the window (its close button, or the session ending); the
// window then destroys itself.
bool IsCloseRequested(OsWindowData* data);
// Swap interval 1 or 0 where the driver allows it; true when buffer swaps now wait for the
// display's retrace (the driver took interval 1).
bool SetVSync(OsWindowData* data, bool vsync);
void SwapBuffers(OsWindowData* data);
// The current context's entry point of an OpenGL function beyond OpenGL 1.1, or null; whether
// the context offers the function is for the caller to learn (its version or extensions).
void* GetGlFunction(const char* name);

// Every input record queued since the last call, oldest first, then a state record (kNoKey,
// the current time, cursor and lock states).
void GetInputEvents(OsWindowData* data, std::vector<OsKeyEvent>* events);
// Re-enumerates attached joysticks (starting the joystick support on first use).
void RefreshJoysticks(OsWindowData* data);
int GetNumJoysticks(OsWindowData* data);

void ShowMouseCursor(bool show);
// Desktop pixels.
void SetMousePosition(int x, int y);

// A detached thread running entry(argument) with the default stack size; false when the
// platform could not start it.
bool StartThread(void (*entry)(void*), void* argument);
OsMutex* CreateMutex();
void DeleteMutex(OsMutex* mutex);
void AcquireMutex(OsMutex* mutex);
void ReleaseMutex(OsMutex* mutex);

// Sound output. A sound plays on one of kVoices numbered voices; a voice holds its sound until
// the sound ends or is stopped, and is then free for the next sound started.
const int kVoices = 128;
// Opens the default audio device for mixing, or returns false with the reason in *error.
bool StartAudio(std::string* error);
// Closes the device; every voice stops. Sounds stay valid until freed.
void StopAudio();
// The sound decoded from an Ogg Vorbis or WAV file image (copied, the caller keeps the data),
// or null when it does not decode. Needs started audio.
OsSound* LoadSound(const void* data, int size);
void FreeSound(OsSound* sound);
// Whether the Ogg Vorbis or WAV file image decodes in full. Works without started audio too,
// so that a broken sound shows on a machine without a device as well.
bool CanDecodeSound(const void* data, int size);
// Starts the sound from its beginning on a free voice at a volume from 0 to 1, looping until
// stopped or playing once, held paused or not. With every voice busy, the sound started longest
// ago is stopped and its voice reused. Returns the voice, or -1 when the mixer refuses.
int PlaySound(OsSound* sound, bool looped, bool paused, float volume);
// Whether the voice still holds a sound, paused or not.
bool IsVoicePlaying(int voice);
// Ends the voice's sound at once; harmless on a free voice.
void StopVoice(int voice);
// The voice's own pause, kept apart from the pause of all output.
void PauseVoice(int voice, bool paused);
bool IsVoicePaused(int voice);
// The master volume, 0 to 1, scaling every voice.
void SetAudioVolume(float volume);
// Holds or releases every voice at once; sounds started meanwhile start held. Each voice's
// own pause is kept.
void PauseAudio(bool paused);
// Stops every voice.
void StopAllVoices();

}  // namespace Os

#endif
