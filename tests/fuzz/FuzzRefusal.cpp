#include "FuzzRefusal.h"

#include <string>

#include "base/Base.h"

namespace {

// A failed check writes its "Error at" line before it starts the crash routine.
void ThrowOnFailedCheck(const std::string& line) {
  if (line.find("Error at ") != std::string::npos) throw Refused();
}

void ThrowOnFatalError(const std::string&) { throw Refused(); }

}  // namespace

void InstallRefusal() {
  LogToFunction(ThrowOnFailedCheck, false);
  SetFatalErrorHandler(ThrowOnFatalError);
}
