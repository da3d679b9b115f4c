// Asks an X window to close the way a window manager does when its close button is clicked
// (kept apart because Xlib's macros clash with GoogleTest's names).
#ifndef TARNWICK_TESTS_XCLOSE_H
#define TARNWICK_TESTS_XCLOSE_H

#include <string>

// `id` is the decimal window id xdotool prints.
void SendCloseRequest(const std::string& display, const std::string& id);

#endif
