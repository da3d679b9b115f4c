// Crash reporting: the history of recent log lines, and the dump-and-report step of a crash.
#ifndef TARNWICK_DEBUG_911_ON_H
#define TARNWICK_DEBUG_911_ON_H

#include <string>

// Keeps the last 10000 log lines for the debug dump.
void addToLogHistory(const std::string& line);

// Writes the debug dump and starts the crash reporter (while reporting is enabled).
void reportCrash(const char* file, int line);

#endif
