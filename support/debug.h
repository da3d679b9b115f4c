// Always-on checks, the crash routine and the context stack that a crash prints.
#ifndef TARNWICK_DEBUG_H
#define TARNWICK_DEBUG_H

#include <string>

// CHECK(cond) or CHECK(cond, format, args...): on failure logs the located message (and the
// formatted one after it) and crashes. Never returns after a failure. CHECK_AS(cond, text) and
// CHECK_AS(cond, text, format, args...) report `text` as the condition instead of its source text,
// for a condition whose reported text stays fixed while the code that tests it reads otherwise.
#define CHECK_AS(cond, text, ...)                                                 \
  do {                                                                            \
    if (!(cond)) checkFailed(__FILE__, __LINE__, text __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)
#define CHECK(cond, ...) CHECK_AS(cond, #cond __VA_OPT__(, ) __VA_ARGS__)

[[noreturn]] void checkFailed(const char* file, int line, const char* condition);
[[noreturn]] void checkFailed(const char* file, int line, const char* condition, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

[[noreturn]] void crash(const char* file, int line);
void printContextStack();

// Cleared by the segmentation-fault handler: a trace taken from a signal handler is not trusted.
void setStackTraceEnabled(bool enabled);

// An entry of the context stack; entries must be destroyed in reverse order of construction.
class StackPrinter {
 public:
  StackPrinter();
  StackPrinter(const StackPrinter&) = delete;
  StackPrinter& operator=(const StackPrinter&) = delete;
  virtual void Print() const = 0;
  virtual ~StackPrinter();
};

class StackString : public StackPrinter {
 public:
  explicit StackString(const std::string& text);
  void Print() const override;

 private:
  std::string text;
};

#endif
