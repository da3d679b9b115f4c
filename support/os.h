// Operating-system services of the support library: the program's own executable, temporary
// files, the user's data directory, starting other programs, and stack traces that the
// addr2line flag has symbolised by addr2line and c++filt.
#ifndef TARNWICK_OS_H
#define TARNWICK_OS_H

#include <cstdio>
#include <string>
#include <vector>

// The addr2line flag and where its value came from.
extern bool addr2line;
extern int addr2line_source;

// The start-up hook (priority -100) that finds the executable and makes sure it can be examined.
void findExecutable(int* argc, char*** argv);
std::string getExeName();
long getExeSize();

// A fresh, empty file in the temporary directory ($TMPDIR, else the system's); empty on failure.
std::string getTempFileName();
// That directory, ending in a slash.
std::string tempDirectory();

// Files that replace another only once they are whole: a fresh, empty file beside `path` (empty
// on failure, errno set), and its move onto `path` (false on failure, the temporary file gone).
std::string makeFileBeside(const std::string& path);
bool replaceFile(const std::string& temp, const std::string& path);
// Whether a file made beside `path` could replace it; the reason when not.
bool checkReplaceable(const std::string& path, std::string* error);
// The file at `path`, emptied and open for writing, locked for as long as this process keeps it
// open; 0 with the reason when it cannot be had, another process holding it among them.
FILE* openLockedForWriting(const std::string& path, std::string* error);

std::string getUserDataDirectory();
void makeUserDataDirectory();

// The program of that name beside our own executable when there is one there, else the bare
// name, which startProcess looks up on the search path.
std::string findProgram(const std::string& name);

// Starts the program, a bare name found on the absolute entries of the search path, with exactly
// these arguments and none of our descriptors beyond the standard three; does not wait.
void startProcess(const std::string& program, const std::vector<std::string>& params);

// Logs the return addresses of the calling chain.
void stackTrace();

// Once a crash has begun: if the process still runs kCrashWatchdogSeconds later (the crash
// routine stuck in a lock, a tool that never returns), it ends with exit code 1. Safe in a
// signal handler; arming it again changes nothing.
const int kCrashWatchdogSeconds = 5;
void startCrashWatchdog();

#endif
