/*
 * Turns text into bools, characters, integers, floating-point numbers and pointers, accepting only
 * a narrow spelling of each. The checking forms write the result as their last step, so a refused
 * text leaves the caller's value untouched. Characters and shorts go through the integer parser
 * and then a range check, and floats go through the double parser. The asserting forms wrap the
 * checking ones, except for doubles, where the form without a result pointer is plain strtod.
 */
#include "base/Utils.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/Base.h"

bool ToBool(const std::string& s, bool* result) {
  if (s == "true") {
    *result = true;
    return true;
  }
  if (s == "false") {
    *result = false;
    return true;
  }
  return false;
}

bool ToBool(const std::string& s) {
  bool result;
  // The conversion itself happens inside the condition, so this relies on ASSERT evaluating it in
  // every build.
  ASSERT(ToBool(s, &result));
  return result;
}

// Quotes decide the meaning: '7' in quotes is the digit character, while a bare 7 is the character
// with code 7.
bool ToChar(const std::string& s, char* result, bool allow_leading_zeros) {
  if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') {
    *result = s[1];
    return true;
  }
  int code;
  if (!ToInt(s, &code, 10, allow_leading_zeros) || code < 0 || code > 255) return false;
  *result = (char)code;
  return true;
}

char ToChar(const std::string& s) {
  char result;
  ASSERT(ToChar(s, &result, true));
  return result;
}

namespace {

// The value of one digit in `base`, or -1.
int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'A' && c <= 'Z')
    value = c - 'A' + 10;
  else if (c >= 'a' && c <= 'z')
    value = c - 'a' + 10;
  // Refuses digits too large for the base: 'A' is 10, which passes in base 16 but gives -1 in base
  // 10.
  return value < base ? value : -1;
}

}  // namespace

bool ToInt(const std::string& s, int* result, int base, bool allow_leading_zeros) {
  bool negative = !s.empty() && s[0] == '-';
  size_t first = negative ? 1 : 0;
  // Catches both the empty text and a lone minus sign.
  if (first == s.size()) return false;
  // After a minus no leading zero passes, whatever the flag says, so "-0" and "-05" are both
  // refused. A plain "0" passes, and "007" needs the flag.
  if (s[first] == '0' && (negative || (!allow_leading_zeros && s.size() > first + 1))) return false;
  // The negative side reaches one further, so "-2147483648" is accepted and "2147483648" is not.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  for (size_t i = first; i < s.size(); ++i) {
    int digit = DigitValue(s[i], base);
    if (digit < 0) return false;
    value = value * base + digit;
    // Checked after each digit, so `value` stays small enough that the next multiplication cannot
    // overflow 64 bits.
    if (value > limit) return false;
  }
  *result = (int)(negative ? -value : value);
  return true;
}

int ToInt(const std::string& s, int base) {
  int result;
  ASSERT(ToInt(s, &result, base, true));
  return result;
}

bool ToShort(const std::string& s, short* result, int base, bool allow_leading_zeros) {
  int value;
  if (!ToInt(s, &value, base, allow_leading_zeros) || value < -32768 || value > 32767) return false;
  *result = (short)value;
  return true;
}

bool ToDouble(const std::string& s, double* result) {
  if (s.empty()) return false;
  bool negative = s[0] == '-';
  size_t first = negative ? 1 : 0;
  // A leading zero must stand alone or come before the point: "0" and "0.5" pass, "05" does not.
  if (first < s.size() && s[first] == '0' && first + 1 < s.size() && s[first + 1] != '.') return false;
  int points = 0;
  // This scan keeps out exponents, "inf" and "nan", which from_chars would accept.
  for (size_t i = first; i < s.size(); ++i) {
    if (s[i] == '.')
      points++;
    else if (s[i] < '0' || s[i] > '9')
      return false;
  }
  if (points > 1) return false;
  // What is left is digits around at most one point; only a point without digits does not
  // parse, and it means zero.
  double value = 0;
  if (s.size() - first > 1 || (first < s.size() && s[first] != '.')) {
    std::errc error = std::from_chars(s.data(), s.data() + s.size(), value).ec;
    if (error == std::errc::result_out_of_range) {
      // Still a valid decimal: beyond the doubles it is infinity, below them zero, as the
      // usual conversion gives. Only a text with a non-zero integer part can be too large.
      value = s[first] == '0' || s[first] == '.' ? 0.0 : HUGE_VAL;
      if (negative) value = -value;
    } else if (error != std::errc()) {
      return false;
    }
  }
  // Refuses "-0" and "-0.0", but also "-" and "-.", which skipped the parsing and left the value
  // at zero.
  if (negative && value == 0) return false;
  *result = value;
  return true;
}

// Unlike the checking form, strtod takes leading blanks, a plus sign and exponents.
double ToDouble(const std::string& s) { return strtod(s.c_str(), 0); }

bool ToFloat(const std::string& s, float* result) {
  double value;
  if (!ToDouble(s, &value)) return false;
  *result = (float)value;
  return true;
}

bool ToPointer(const std::string& s, void** result) {
  // Two digits per byte is 16 for an 8-byte pointer, so the shifts below cannot push a digit out
  // at the top. Leading zeros count towards the limit.
  if (s.size() > 2 * sizeof(void*)) return false;
  uintptr_t value = 0;
  for (char c : s) {
    int digit = DigitValue(c, 16);
    if (digit < 0) return false;
    value = value << 4 | (uintptr_t)digit;
  }
  *result = (void*)value;
  return true;
}

void* ToPointer(const std::string& s) {
  void* result;
  ASSERT(ToPointer(s, &result));
  return result;
}
