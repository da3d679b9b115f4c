// Recording a run, and replaying it instead of the clock and the input devices: what the game
// takes from outside in every frame (the window's focus state, the batch of input records), the
// milliseconds each main-loop pass hands the scripts, and the values the scripts read from the
// machine (the clock, the calendar, the seeds of their random numbers). A replay gives the
// scripts the same loop_wrap values, key states and readings, with or without a window.
//
// The file is text, one entry per line, numbers in decimal:
//   tarnwick-recording 2          header with the format version
//   focus IN_FOCUS CHANGED        the window's focus state (0 or 1 each)
//   input N                       a batch of N >= 1 input records, one per following line:
//     INDEX DEVICE AMOUNT DX DY TIME CURSOR_X CURSOR_Y NUM_LOCK CAPS_LOCK
//                                 (the key; AMOUNT a float; the last record of a batch has the
//                                 key -2 -1, no key)
//   pass MS                       a main-loop pass handing loop_wrap MS >= 0 milliseconds
//   time SECONDS                  a reading of the calendar clock in whole seconds, or nil
//   clock SECONDS                 a reading of the processor time, a float of 0 or more
//   date "TEXT                    a formatted date: the text after the quote, with every byte
//                                 outside ! to ~ and every % written as %XX (upper-case hex);
//                                 or nil
//   datetable Y M D H M S WDAY YDAY DST  a date taken apart (DST -1 when unknown), or nil
//   seed N                        the seed a script gave its random numbers
//   end                           the run ended normally; only blank lines may follow
//   signal N                      instead of end: the run was ended by signal N while the game
//                                 did not stop on its own; only blank lines may follow
// A run that crashed leaves no end line: its replay stops with an error where the data stop,
// and so does the replay of a run ended by a signal.
// Readings follow the order the game took them in, between the entries of the frames. Version 1
// files hold no readings: their replays take them from the machine, as they were recorded.
// A replay reads the file as data from outside: record times never go back nor jump by more than
// an hour, no pass is longer than an hour, no line longer than 1024 bytes and no file longer
// than 64 MiB, times of the calendar are whole numbers a Lua number holds exactly, and dates are
// at most kMaxDateBytes long; anything else is refused before the game starts.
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

// Readings from outside the game: the measured value comes in, the replayed one goes out (a
// version-1 replay keeps the measured one); `known` false stands for no value. After each,
// GetReplayError tells whether the recording held it.
void Time(bool* known, long long* seconds);
void Clock(double* seconds);
// False, with nothing recorded or replayed, when the measured text is longer than a recording
// takes (kMaxDateBytes) and readings are recorded or replayed.
bool Date(bool* known, std::string* text);
const size_t kMaxDateBytes = 256;
struct DateFields {
  int year, month, day, hour, minute, second, weekday, year_day, dst;
};
void DateTable(bool* known, DateFields* fields);
void Seed(int* seed);

// Ends the recording being made with its end line; false when the file could not be written.
bool Finish();
// Ends the recording being made with the line that says signal `signal_number` ended the run.
// Called from another thread while the main thread may be anywhere, even writing the recording.
void EndBySignal(int signal_number);

}  // namespace Recording

#endif
