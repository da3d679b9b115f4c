// What development mode adds to the window: the error screen that stands in for a game whose
// script failed, and the frame-rate overlay that F3 switches on and off.
#ifndef TARNWICK_DEVMODE_H
#define TARNWICK_DEVMODE_H

#include <string>

// Shows `error` (the message and its traceback) and how to go on, over the game's scene, which
// the caller has emptied.
void ShowErrorScreen(const std::string& error);
// Takes the error screen away, if it shows.
void HideErrorScreen();

// Every pass of the main loop: F3 switches the overlay, which shows the frame rate and this
// pass's `frame_ms`; Escape on the error screen ends the game.
void DevPass(int frame_ms);

#endif
