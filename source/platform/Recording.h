// Recording a run, and replaying it instead of the clock and the input devices: what the game
// takes from outside in every frame (the window's focus state, the batch of input records) and
// the milliseconds each main-loop pass hands the scripts. A replay gives the scripts the same
// loop_wrap values and key states, with or without a window.
//
// The file is text, one entry per line, numbers in decimal:
//   tarnwick-recording 1          header with the format version
//   focus IN_FOCUS CHANGED        the window's focus state (0 or 1 each)
//   input N                       a batch of N >= 1 input records, one per following line:
//     INDEX DEVICE AMOUNT DX DY TIME CURSOR_X CURSOR_Y NUM_LOCK CAPS_LOCK
//                                 (the key; AMOUNT a float; the last record of a batch has the
//                                 key -2 -1, no key)
//   pass MS                       a main-loop pass handing loop_wrap MS >= 0 milliseconds
//   end                           the run ended normally; only blank lines may follow
//   signal N                      instead of end: the run was ended by signal N while the game
//                                 did not stop on its own; only blank lines may follow
// A run that crashed leaves no end line: its replay stops with an error where the data stop,
// and so does the replay of a run ended by a signal.
// A replay reads the file as data from outside: record times never go back nor jump by more than
// an hour, no pass is longer than an hour, no line longer than 1024 bytes and no file longer
// than 64 MiB; anything else is refused before the game starts.
#ifndef TARNWICK_RECORDING_H
#define TARNWICK_RECORDING_H

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Key.h"

struct OsWindowData;

namespace Recording {

// Starts writing the run to `file`, which the recording then owns.
void StartRecording(FILE* file);
// Reads and checks a whole recording; false with `error` naming the file and the line when it
// is not one.
bool StartReplay(const std::string& path, std::string* error);

// The window's focus state and each frame's input records: from the Os layer, or from the
// replay (the Os layer's own records are then dropped); written to the recording being made.
void GetFocusState(OsWindowData* data, bool* is_in_focus, bool* focus_changed);
void GetInputEvents(OsWindowData* data, std::vector<OsKeyEvent>* events);

// Before a main-loop pass: true when the replayed run lost its window in the pass to come.
bool WindowClosesNow();
// The milliseconds for a pass in which `measured` went by: the replayed ones while replaying.
int Pass(int measured);
// True once a replay has handed out every pass of a run that ended normally.
bool IsReplayDone();
// Empty until the game asked the replay for something the recording does not hold there.
const std::string& GetReplayError();

// Ends the recording being made with its end line; false when the file could not be written.
bool Finish();
// Ends the recording being made with the line that says signal `signal_number` ended the run.
// Called from another thread while the main thread may be anywhere, even writing the recording.
void EndBySignal(int signal_number);

}  // namespace Recording

#endif
