// Checks, the crash routine and the context stack.
#include "debug.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <exception>
#include <new>
#include <vector>

#include "base/Base.h"
#include "debug_911_on.h"
#include "os.h"

namespace {

// Created on first use so entries made during static initialisation find it.
std::vector<const StackPrinter*>& dbgStack() {
  static std::vector<const StackPrinter*>* stack = new std::vector<const StackPrinter*>;
  return *stack;
}

bool in_crash = false;
bool stack_trace_enabled = true;

// Room for the crash routine once memory has run out: given back to the allocator by the first
// failed allocation, so that the routine can still log, dump and start the reporter.
const size_t kCrashReserveBytes = 4 << 20;
void* crash_reserve = 0;

// True when there was a reserve to give back.
bool releaseCrashReserve() {
  if (!crash_reserve) return false;
  free(crash_reserve);
  crash_reserve = 0;
  return true;
}

void outOfMemory() {
  bool had_reserve = releaseCrashReserve();
  if (in_crash) {
    // The allocation is retried in the reserve's room; with none left the routine cannot go on.
    if (had_reserve) return;
    std::_Exit(1);
  }
  CHECK(0, "out of memory");
}

// A C++ exception that nothing caught, std::bad_alloc included, ends like a failed check.
void uncaughtException() {
  std::string what = "std::terminate called without an exception";
  if (std::exception_ptr exception = std::current_exception()) {
    try {
      std::rethrow_exception(exception);
    } catch (const std::exception& e) {
      what = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      what = "uncaught exception of an unknown type";
    }
  }
  CHECK(0, "%s", what.c_str());
}

struct CrashHandlers {
  CrashHandlers() {
    crash_reserve = malloc(kCrashReserveBytes);
    std::set_new_handler(outOfMemory);
    std::set_terminate(uncaughtException);
  }
} crash_handlers;

void logCheckLine(const char* file, int line, const char* condition) {
  Log(file, line, Format("Error at %s:%d - %s\n", file, line, condition));
}

}  // namespace

void checkFailed(const char* file, int line, const char* condition) {
  logCheckLine(file, line, condition);
  crash(file, line);
}

void checkFailed(const char* file, int line, const char* condition, const char* format, ...) {
  logCheckLine(file, line, condition);
  va_list args;
  va_start(args, format);
  std::string message = FormatV(format, args);
  va_end(args);
  Log(file, line, message);
  crash(file, line);
}

void setStackTraceEnabled(bool enabled) { stack_trace_enabled = enabled; }

void printContextStack() {
  const std::vector<const StackPrinter*>& stack = dbgStack();
  for (size_t i = stack.size(); i-- > 0;) {
    LOG("Stack entry:\n");
    stack[i]->Print();
  }
  LOG("End of stack\n");
  if (stack_trace_enabled) stackTrace();
}

void crash(const char* file, int line) {
  startCrashWatchdog();
  // Memory may have run out (the interpreter's allocations, say): the dump, the stack trace and
  // starting the reporter all need some, and the process ends anyway.
  releaseCrashReserve();
  LOG("wut wut");
  if (in_crash) {
    LOG("Error in crash handling somewhere, terminating extremely abruptly");
  } else {
    in_crash = true;
    LOG("relp");
    printContextStack();
    LOG("pds");
    reportCrash(file, line);
    LOG("911");
  }
  LOG("seriouslycrash");
  fflush(stdout);
  std::_Exit(1);
}

StackPrinter::StackPrinter() { dbgStack().push_back(this); }

StackPrinter::~StackPrinter() {
  std::vector<const StackPrinter*>& dbgstack = dbgStack();
  if (dbgstack.back() != this) {
    // Out of order: the crash that follows prints the stack, and this entry is half destroyed.
    dbgstack.erase(std::find(dbgstack.begin(), dbgstack.end(), this));
    CHECK(dbgstack.back() == this);
  }
  dbgstack.pop_back();
}

StackString::StackString(const std::string& text) : text(text) {}

void StackString::Print() const { LOG("  %s", text.c_str()); }
