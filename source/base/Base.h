// Logging and assertions: the game library's one log channel with its three sinks, the
// always-on ASSERT, FatalError, and the printf-style Format used program-wide.
#ifndef TARNWICK_BASE_H
#define TARNWICK_BASE_H

#include <cstdarg>
#include <string>

typedef void (*LogFunction)(const std::string& line);
typedef std::string (*LogFormatter)(const char* file, int line, const std::string& message);
typedef void (*FatalErrorHandler)(const std::string& message);

// Sinks can only be chosen before the first line is logged.
void LogToFile(const std::string& file_name, bool also_to_stderr);
void LogToFunction(LogFunction function, bool also_to_stderr);
void SetLogFormatter(LogFormatter formatter);
std::string DefaultLogFormatter(const char* file, int line, const std::string& message);

void Log(const char* file, int line, const std::string& message);
// The line Log would write, without writing it: for a sink of last resort.
std::string FormatLogLine(const char* file, int line, const std::string& message);
#define LOG(...) Log(__FILE__, __LINE__, Format(__VA_ARGS__))

void SetFatalErrorHandler(FatalErrorHandler handler);
[[noreturn]] void FatalError(const std::string& message);
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// ASSERT(cond) reports the condition's own source text; ASSERT_AS(cond, text) reports `text`,
// for a condition whose reported text stays fixed while the code that tests it reads otherwise.
#define ASSERT_AS(cond, text)                                                             \
  do {                                                                                    \
    if (!(cond)) FatalError("Assertion failed on line #%d of file %s:\n\n%s.", __LINE__, __FILE__, text); \
  } while (0)
#define ASSERT(cond) ASSERT_AS(cond, #cond)

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

#endif
