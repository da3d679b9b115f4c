// Operating-system services on Linux.
#include "os.h"

#include <execinfo.h>

#include "Base.h"

void stackTrace() {
  void* frames[64];
  int count = backtrace(frames, 64);
  for (int i = 0; i < count; ++i) LOG("  %p", frames[i]);
}
