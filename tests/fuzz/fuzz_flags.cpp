// Flag parsing: the input up to its first NUL is the settings file, each line after it one
// command-line item. One flag of each type is registered besides the program's own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "args.h"
#include "FuzzRefusal.h"

namespace {

// The flags' storage has to outlive LLVMFuzzerInitialize: registration passes these addresses
// once, and parseFlags runs later for each input.
bool gBool;
std::string gText;
int gCount;
float gScale;
int gSources[4];
std::string gSettingsPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallRefusal();
  registerFlag("fuzz_bool", &gBool, &gSources[0], true, "a bool");
  registerFlag("fuzz_text", &gText, &gSources[1], std::string("text"), "a string");
  registerFlag("fuzz_count", &gCount, &gSources[2], 3, "an int");
  registerFlag("fuzz_scale", &gScale, &gSources[3], 1.5f, "a float");
  const char* tmp = getenv("TMPDIR");
  // The process id keeps fuzzers running side by side from overwriting each other's file.
  gSettingsPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_flags_settings." + std::to_string(getpid());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input((const char*)data, size);
  size_t nul = input.find('\0');
  // Without a NUL, nul is npos and the whole input becomes the settings, leaving "fuzz" as the
  // sole argument.
  std::string settings = input.substr(0, nul);
  FILE* f = fopen(gSettingsPath.c_str(), "wb");
  if (!f) abort();
  fwrite(settings.data(), 1, settings.size(), f);
  fclose(f);

  std::vector<std::string> items = {"fuzz"};
  if (nul != std::string::npos) {
    std::string rest = input.substr(nul + 1);
    // The <= keeps empty items: an empty rest gives one, and "a\n" gives "a" and "".
    for (size_t start = 0; start <= rest.size();) {
      size_t end = rest.find('\n', start);
      if (end == std::string::npos) end = rest.size();
      items.push_back(rest.substr(start, end - start));
      start = end + 1;
    }
  }
  // These pointers lead into the strings in items, so items must not change from here on. The
  // closing null matches main's argv and is not counted in argc.
  std::vector<char*> argv;
  for (std::string& item : items) argv.push_back(&item[0]);
  argv.push_back(0);
  int argc = (int)items.size();
  try {
    parseFlags(&argc, argv.data(), 0, gSettingsPath);
  } catch (const Refused&) {
  }
  unlink(gSettingsPath.c_str());
  return 0;
}
