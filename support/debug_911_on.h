// Crash reporting: the history of recent log lines, the debug dump, the dump-and-report step of
// a crash with the external reporter, the segmentation-fault handler and the crash functions.
#ifndef TARNWICK_DEBUG_911_ON_H
#define TARNWICK_DEBUG_911_ON_H

#include <cstddef>
#include <string>

// The product and its version as crash reports and the command line name them.
extern const char* const kProduct;
extern const char* const kVersion;

// The report flag and where its value came from.
extern bool report;
extern int report_source;

// Keeps the last 10000 log lines for the debug dump.
void addToLogHistory(const std::string& line);

// The most a debug dump, and a crash report's copy of it, holds: the newest lines that fit.
const size_t kMaxDumpBytes = 4 << 20;

// Writes the history, one line per line (the newest kMaxDumpBytes of them), to a new temporary
// file; returns its path, or an empty string when the file could not be written.
std::string writeDebugDump();

// Writes the debug dump and starts the crash reporter (while reporting is enabled).
void reportCrash(const char* file, int line);

// Installed for SIGSEGV: turns the fault into a failed check without a stack trace.
void segfaultHandler(int signal_number);

typedef void (*CrashFunction)();
void registerCrashFunction(CrashFunction fct);
void unregisterCrashFunction(CrashFunction fct);
// Most recently registered first.
void runCrashFunctions();

#endif
