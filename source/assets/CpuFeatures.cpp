// Processor features, asked of the processor once.
#include "assets/CpuFeatures.h"

bool CpuHasSsse3() {
#ifdef __x86_64__
  static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
  return has_ssse3;
#else
  return false;
#endif
}
