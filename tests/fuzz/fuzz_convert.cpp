// The strict string conversions on any text, checking and asserting forms, every base. A decimal
// int or short that converts must be in its one canonical spelling, so it prints back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Base.h"
#include "base/Utils.h"
#include "FuzzRefusal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallRefusal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int base = 2 + data[0] % 35;
  bool leading_zeros = data[0] & 0x80;
  std::string s((const char*)data + 1, size - 1);

  bool b;
  char c;
  int i;
  short sh;
  double d;
  float f;
  void* p;
  ToBool(s, &b);
  ToChar(s, &c, leading_zeros);
  ToInt(s, &i, base, leading_zeros);
  ToShort(s, &sh, base, leading_zeros);
  ToDouble(s, &d);
  ToDouble(s);
  ToFloat(s, &f);
  ToPointer(s, &p);
  if (ToInt(s, &i, 10, false) && Format("%d", i) != s) abort();
  if (ToShort(s, &sh, 10, false) && Format("%d", sh) != s) abort();
  try {
    ToBool(s);
  } catch (const Refused&) {
  }
  try {
    ToChar(s);
  } catch (const Refused&) {
  }
  try {
    ToInt(s, base);
  } catch (const Refused&) {
  }
  try {
    ToPointer(s);
  } catch (const Refused&) {
  }
  return 0;
}
