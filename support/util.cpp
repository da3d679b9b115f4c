// String and number utilities.
#include "util.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "debug.h"

namespace {

// The formatting buffer; it only grows, so long messages allocate once.
std::vector<char>* gBuffer = 0;
// True while strprintf is using gBuffer; a second entry in that time fails its CHECK instead of
// waiting.
bool inthread = false;

bool isDelimiter(char c, const std::string& delimiters) {
  return delimiters.find(c) != std::string::npos;
}

// 12.0f has the bit pattern 0x41400000, so its last byte in memory is 0x41, or 65, only when the
// low byte comes first. The raw float text depends on that order.
void checkLittleEndian() {
  float j = 12.0f;
  CHECK(reinterpret_cast<unsigned char*>(&j)[3] == 65);
}

}  // namespace

// Formats, and repeats with a larger buffer until the text fits. From the initial 2 bytes, "hello"
// reports a length of 5, the buffer becomes 7, and the second pass has room for 5 characters and
// the terminator.
std::string strprintf(const char* format, ...) {
  CHECK(!inthread);
  inthread = true;
  if (!gBuffer) gBuffer = new std::vector<char>(2, 0);
  std::vector<char>& buf = *gBuffer;
  bool noresize = false;
  int done;
  while (true) {
    // Each pass needs a fresh va_list, since vsnprintf uses it up.
    va_list args;
    va_start(args, format);
    done = vsnprintf(&buf[0], buf.size() - 1, format, args);
    va_end(args);
    // A length of size - 1 is one character too long, because the limit passed above is size - 1
    // including the terminator.
    if (done == -1 || done == (int)buf.size() - 1) {
      buf.resize(buf.size() * 2, 0);
    } else if (done >= (int)buf.size()) {
      CHECK(buf[buf.size() - 2] == 0);
      // The exact resize may happen once per call; needing it again would mean the length changed
      // between passes.
      CHECK(noresize == false);
      noresize = true;
      buf.resize(done + 2, 0);
    } else {
      break;
    }
  }
  CHECK(done < (int)buf.size());
  std::string result(&buf[0], done);
  CHECK(inthread);
  inthread = false;
  return result;
}

// Runs of delimiters count as one and no piece is empty: ",a,,b" split at "," gives "a" and "b".
std::vector<std::string> tokenize(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> pieces;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isDelimiter(text[i], delimiters)) ++i;
    size_t start = i;
    while (i < text.size() && !isDelimiter(text[i], delimiters)) ++i;
    if (i > start) pieces.push_back(text.substr(start, i - start));
  }
  return pieces;
}

// Unlike tokenize, keeps empty pieces, except after a final delimiter: "a,,b," gives "a", "" and
// "b". Empty text gives no pieces.
std::vector<std::string> split(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> pieces;
  const char* p = text.c_str();
  if (!*p) return pieces;
  while (true) {
    const char* start = p;
    while (*p && !isDelimiter(*p, delimiters)) ++p;
    pieces.push_back(std::string(start, p));
    if (!*p) break;
    ++p;
    if (!*p) break;
  }
  return pieces;
}

std::istream& readCleanLine(std::istream& stream, std::string* line, int* counter) {
  static const char* kWhite = " \t\n\v\f\r";
  while (std::getline(stream, *line)) {
    if (counter) ++*counter;
    size_t hash = line->find('#');
    if (hash != std::string::npos) line->erase(hash);
    size_t first = line->find_first_not_of(kWhite);
    if (first == std::string::npos) {
      // Leaves *line empty if the stream ends after this blank line.
      line->clear();
      continue;
    }
    size_t last = line->find_last_not_of(kWhite);
    *line = line->substr(first, last - first + 1);
    return stream;
  }
  return stream;
}

std::vector<int> intsFromStrings(const std::vector<std::string>& texts) {
  std::vector<int> values;
  for (const std::string& t : texts) values.push_back(atoi(t.c_str()));
  return values;
}

std::vector<float> floatsFromStrings(const std::vector<std::string>& texts) {
  std::vector<float> values;
  for (const std::string& t : texts) values.push_back((float)atof(t.c_str()));
  return values;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  CHECK(0);
}

// Writes the bytes in memory order, lowest first: 1.0f (0x3f800000) becomes "0000803f".
std::string rawstrFromFloat(float x) {
  checkLittleEndian();
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&x);
  std::string beef;
  for (int i = 0; i < 4; ++i) beef += strprintf("%02x", bytes[i]);
  CHECK(beef.size() == 8);
  return beef;
}

float floatFromRawstr(const std::string& x) {
  checkLittleEndian();
  CHECK(x.size() == 8);
  float rv;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&rv);
  for (int i = 0; i < 4; ++i) {
    unsigned int v;
    CHECK(sscanf(x.c_str() + i * 2, "%2x", &v));
    // The value is unsigned: only the upper bound can fail.
    CHECK_AS(v < 256, "v >= 0 && v < 256");
    bytes[i] = (unsigned char)v;
  }
  // Encoding the result again must reproduce the input, so upper-case digits are fatal.
  CHECK(rawstrFromFloat(rv) == x);
  return rv;
}

// Counts from zero: 0 gives "I", and 13 becomes 14, "X" then "IV". The largest argument is 38,
// "XXXIX", as there is no case for 40.
std::string romanNumeral(int rid) {
  CHECK(rid >= 0);
  rid++;
  CHECK(rid < 40);
  int n = rid;
  std::string s;
  while (n > 9) {
    s += "X";
    n -= 10;
  }
  if (n == 9) {
    s += "IX";
    n = 0;
  }
  if (n > 4) {
    s += "V";
    n -= 5;
  }
  if (n == 4) {
    s += "IV";
    n = 0;
  }
  s.append(n, 'I');
  return s;
}

// Cuts decimals until four characters remain or the point is reached, without rounding again:
// "12.50" becomes "12.5" and "123.25" becomes "123".
std::string prettyFloat(float x) {
  std::string s = strprintf("%.2f", x);
  while (s.size() > 4 && s.back() != '.') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s.find('.') == std::string::npos) {
    size_t first_digit = (!s.empty() && s[0] == '-') ? 1 : 0;
    // Works from the right, so earlier insertions don't shift later ones: "1234567" becomes
    // "1234,567", then "1,234,567". Starting from first_digit avoids a comma straight after a
    // minus sign.
    for (size_t pos = s.size(); pos >= first_digit + 4; pos -= 3) s.insert(pos - 3, ",");
  }
  return s;
}

// t is not clamped, so values outside 0..1 extrapolate.
float lerp(float a, float b, float t) { return (float)((double)t * b + (1.0 - (double)t) * a); }

// For positive b the result lies in 0..b-1: -1 modulo 5 has remainder -1 and gives 4.
int positiveModulo(int a, int b) {
  int r = a % b;
  return r < 0 ? r + b : r;
}

// The tolerance is relative: 100 and 110 have a ratio of 1.1 and match at e = 0.2. Opposite signs
// don't match.
bool approxEqual(float a, float b, float e) {
  CHECK(e >= 0);
  // Also settles two zeros, whose quotient would be NaN.
  if (a == b) return true;
  float r = a / b;
  if (r < 0) return false;
  float q = fabsf(r) >= 1 ? r : 1 / r;
  return q - 1 <= e;
}

// Default stream precision keeps six significant digits: 1234567 gives "1.23457e+06".
std::string stringFromReal(long double x) {
  std::ostringstream out;
  out << x;
  return out.str();
}
