// The command line beyond the support library's flags: the game directory, --help and
// --version, and what makes a run testable or measurable: a frame limit, a screenshot of the
// last frame, a fixed time step, vertical sync, full screen, recording and replaying runs, and
// the game author's development mode.
#ifndef TARNWICK_RUNOPTIONS_H
#define TARNWICK_RUNOPTIONS_H

// Once the flags hold their values: answers --help or --version, ending the process.
void AnswerInformationFlags();
// After System::Init, before the window opens: prepares vertical sync and pacing, the
// screenshot, recording and replay. A bad option ends the process with a one-line error and
// exit code 1.
void ApplyRunOptions();
// Before every pass of the main loop: a replayed run may lose its window here.
void BeginPass();
// The milliseconds loop_wrap gets for a pass in which `measured` ms went by.
int PassMilliseconds(int measured);
// Ends the process with the replay's error once the game asked it for something the recording
// does not hold there.
void CheckReplay();
// After every loop_wrap call: ends the game once the frame limit is reached or the replay is
// over.
void EndPass();
// After the main loop: writes the screenshot and ends the recording.
void FinishRun();
// Whether --dev is set: script errors are shown instead of fatal, saved scripts reload the game.
bool IsDevMode();

#endif
