// kvdata reading: every block of the input, with the line counters, and each block written back
// as text (a value that cannot be written is refused like a malformed block).
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzRefusal.h"
#include "parse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallRefusal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string((const char*)data, size));
  int line = 0, end = 0;
  try {
    KvData block;
    while (readKvData(in, &block, &line, &end)) {
      block.debugString();
      for (const auto& pair : block.kv) block.valueOrMissing(pair.first);
      block.toText();
    }
  } catch (const Refused&) {
  }
  return 0;
}
