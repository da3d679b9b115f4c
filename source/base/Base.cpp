// Logging and assertions.
#include "base/Base.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Plain globals initialised before any constructor runs, so logging works during static
// initialisation of other units.
std::string* gLogFileName = 0;
FILE* gLogFile = 0;
LogFunction gLogFunction = 0;
bool gLogToStderr = true;
// Turned true by the first Log call. LogToFile and LogToFunction assert that it is still false, so
// both must run before anything is logged.
bool gLoggingStarted = false;
LogFormatter gLogFormatter = DefaultLogFormatter;
FatalErrorHandler gFatalErrorHandler = 0;
const time_t gProgramStartTime = time(0);

}  // namespace

// Formats into a stack buffer and allocates a larger string only when the text does not fit. A
// text of 1023 characters still fits beside its terminator; one of 1024 takes the second pass.
std::string FormatV(const char* format, va_list args) {
  char buffer[1024];
  va_list copy;
  // A pass over a va_list uses it up, so the measuring pass gets a copy and `args` stays fresh for
  // the second.
  va_copy(copy, args);
  int needed = vsnprintf(buffer, sizeof(buffer), format, copy);
  va_end(copy);
  if (needed < 0) return std::string();
  if (needed < (int)sizeof(buffer)) return std::string(buffer, needed);
  // The extra byte holds the terminator vsnprintf writes; the resize below drops it again.
  std::string result(needed + 1, '\0');
  vsnprintf(&result[0], needed + 1, format, args);
  result.resize(needed);
  return result;
}

namespace {

void DefaultFatalErrorHandler(const std::string& message) {
  printf("%s\n", message.c_str());
  fflush(stdout);
}

}  // namespace

void LogToFile(const std::string& file_name, bool also_to_stderr) {
  ASSERT(gLoggingStarted == false);
  // Allocated on first use because the global is a plain pointer. An empty name leaves the file
  // sink off, as Log tests for it.
  if (!gLogFileName) gLogFileName = new std::string;
  *gLogFileName = file_name;
  gLogToStderr = also_to_stderr;
}

void LogToFunction(LogFunction function, bool also_to_stderr) {
  ASSERT(gLoggingStarted == false);
  gLogFunction = function;
  gLogToStderr = also_to_stderr;
}

void SetLogFormatter(LogFormatter formatter) { gLogFormatter = formatter; }

std::string DefaultLogFormatter(const char* file, int line, const std::string& message) {
  return Format("[%s:%d] %s\n", file, line, message.c_str());
}

// The first call opens the file and writes the start header; each call then formats one line and
// hands it to the sinks that are set. The function sink gets the lines but not the header.
void Log(const char* file, int line, const std::string& message) {
  if (!gLoggingStarted) {
    if (gLogFileName && !gLogFileName->empty()) {
      gLogFile = fopen(gLogFileName->c_str(), "w");
      ASSERT(gLogFile != 0);
    }
    // Only when it goes somewhere: the first line may be logged from a signal handler, and
    // localtime_r may take the allocator's lock to read the time zone.
    if (gLogFile || gLogToStderr) {
      char stamp[32];
      struct tm local;
      localtime_r(&gProgramStartTime, &local);
      // The fixed 24-character form: the day of the month is padded with a space.
      strftime(stamp, sizeof(stamp), "%a %b %e %H:%M:%S %Y", &local);
      std::string header = Format("Program started at: %s\n", stamp);
      if (gLogFile) fputs(header.c_str(), gLogFile);
      if (gLogToStderr) fputs(header.c_str(), stderr);
    }
    // Set even when no header went out, so the choice of sinks is closed from the first line on.
    gLoggingStarted = true;
  }
  std::string text = FormatLogLine(file, line, message);
  if (gLogFile) fwrite(text.data(), 1, text.size(), gLogFile);
  if (gLogToStderr) fwrite(text.data(), 1, text.size(), stderr);
  if (gLogFunction) gLogFunction(text);
  // Flushed after each line, so that what was logged is still in the file if the program dies
  // abruptly.
  if (gLogFile) fflush(gLogFile);
}

// Cuts the path at the last slash of either kind, so "source/base/Base.cpp" is logged as
// "Base.cpp".
std::string FormatLogLine(const char* file, int line, const std::string& message) {
  const char* name = file;
  for (const char* p = file; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return gLogFormatter(name, line, message);
}

void SetFatalErrorHandler(FatalErrorHandler handler) { gFatalErrorHandler = handler; }

void FatalError(const std::string& message) {
  if (gFatalErrorHandler)
    gFatalErrorHandler(message);
  else
    DefaultFatalErrorHandler(message);
  // Reached when the handler returns, which keeps the [[noreturn]] promise whatever handler is
  // set.
  exit(-1);
}

void FatalError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = FormatV(format, args);
  va_end(args);
  FatalError(message);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = FormatV(format, args);
  va_end(args);
  return result;
}
