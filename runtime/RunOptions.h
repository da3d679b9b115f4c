// The command line beyond the support library's flags: the game directory, --help and
// --version, and what makes a run testable: a frame limit, a screenshot of the last frame and a
// fixed time step.
#ifndef TARNWICK_RUNOPTIONS_H
#define TARNWICK_RUNOPTIONS_H

// Once the flags hold their values, before the window opens: answers --help and --version
// (ending the process) and prepares pacing and the screenshot. A bad option ends the process
// with a one-line error and exit code 1.
void ApplyRunOptions();
// The milliseconds loop_wrap gets for a pass in which `measured` ms went by.
int PassMilliseconds(int measured);
// After every loop_wrap call: ends the game once the frame limit is reached.
void EndPass();
// After the main loop: writes the screenshot.
void FinishRun();

#endif
