/*
 * Checks string, number and line-reading helpers against fixed inputs and expected results, using
 * tables where one rule has several edge cases. Input that a helper refuses ends the process, so
 * those checks use EXPECT_EXIT: it runs the call in a child process and matches exit code 1 and
 * the failed condition on stderr. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "util.h"

using Strings = std::vector<std::string>;

TEST(Strprintf, LongThenShortResultsComeThroughWhole) {
  std::string big(5000, 'x');
  EXPECT_EQ(strprintf("%s!", big.c_str()), big + "!");
  EXPECT_EQ(strprintf("%d", 123), "123");
  EXPECT_EQ(strprintf("%s", ""), "");
  // The long argument comes last here: 1 + 1 + 5000 = 5002 characters.
  EXPECT_EQ(strprintf("%s|%s", "a", big.c_str()).size(), 5002u);
}

// tokenize drops empty pieces. split keeps them, except the one after a final delimiter, so ",,,"
// gives three empty pieces, not four.
TEST(Tokenizers, SplitAndTokenizeCases) {
  struct Case {
    const char* text;
    Strings tokens, pieces;
  } cases[] = {
      {",a,,b,", {"a", "b"}, {"", "a", "", "b"}},
      {"a,,b", {"a", "b"}, {"a", "", "b"}},
      {",a", {"a"}, {"", "a"}},
      {"a,", {"a"}, {"a"}},
      {"", {}, {}},
      {",,,", {}, {"", "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokenize(c.text, ","), c.tokens) << c.text;
    EXPECT_EQ(split(c.text, ","), c.pieces) << c.text;
  }
  EXPECT_EQ(tokenize("a b\tc", " \t"), (Strings{"a", "b", "c"}));
}

TEST(ReadCleanLine, SkipsCommentsAndBlankLinesCountingEveryLine) {
  std::istringstream in("# comment\n\n   x = 1  # note\r\nlast");
  std::string line;
  int counter = 0;
  ASSERT_TRUE(readCleanLine(in, &line, &counter));
  EXPECT_EQ(line, "x = 1");
  // The comment, the blank line and the returned line each count.
  EXPECT_EQ(counter, 3);
  // The counter is optional: null means the caller wants no line numbers.
  ASSERT_TRUE(readCleanLine(in, &line, 0));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(readCleanLine(in, &line, &counter));
}

TEST(NumberConversions, FromStringsNeverFail) {
  // Leading digits are used and the rest ignored, so "7z" gives 7 and "x" gives 0.
  EXPECT_EQ(intsFromStrings({"12", "-3", "x", "7z"}), (std::vector<int>{12, -3, 0, 7}));
  EXPECT_EQ(floatsFromStrings({"1.5", "nope"}), (std::vector<float>{1.5f, 0.0f}));
}

TEST(RawFloat, RoundTripsExactBits) {
  // 1.0f has the bits 0x3f800000, written lowest byte first in lowercase hex.
  EXPECT_EQ(rawstrFromFloat(1.0f), "0000803f");
  EXPECT_EQ(floatFromRawstr("0000803f"), 1.0f);
  float nan;
  // A NaN with extra low bits set. NaN never equals itself, so the bits are compared instead.
  uint32_t bits = 0x7fc00123;
  memcpy(&nan, &bits, 4);
  float back = floatFromRawstr(rawstrFromFloat(nan));
  uint32_t back_bits;
  memcpy(&back_bits, &back, 4);
  EXPECT_EQ(back_bits, bits);
  EXPECT_EQ(floatFromRawstr(rawstrFromFloat(-0.0f)), -0.0f);
  // -0.0f == 0.0f holds, so only the sign bit proves the sign survived.
  EXPECT_TRUE(std::signbit(floatFromRawstr(rawstrFromFloat(-0.0f))));
}

TEST(RawFloat, MalformedTextIsFatal) {
  // The value is written back in lowercase, which no longer matches the uppercase F.
  EXPECT_EXIT(floatFromRawstr("0000803F"), testing::ExitedWithCode(1), "rawstrFromFloat\\(rv\\) == x");
  EXPECT_EXIT(floatFromRawstr("0000803"), testing::ExitedWithCode(1), "x.size\\(\\) == 8");
  EXPECT_EXIT(floatFromRawstr("zz00803f"), testing::ExitedWithCode(1), "Error at");
}

TEST(RomanNumeral, Cases) {
  std::pair<int, const char*> cases[] = {{0, "I"},   {3, "IV"},   {4, "V"},     {8, "IX"},
                                         {13, "XIV"}, {18, "XIX"}, {38, "XXXIX"}};
  for (auto& c : cases) EXPECT_EQ(romanNumeral(c.first), c.second) << c.first;
  EXPECT_EXIT(romanNumeral(-1), testing::ExitedWithCode(1), "rid >= 0");
  EXPECT_EXIT(romanNumeral(39), testing::ExitedWithCode(1), "rid < 40");
}

TEST(PrettyFloat, Cases) {
  std::pair<float, const char*> cases[] = {{0.5f, "0.50"},    {12.345f, "12.3"},       {100, "100"},
                                           {1234.5f, "1,234"}, {1000000, "1,000,000"}, {-123, "-123"},
                                           {-1234, "-1,234"},  {0, "0.00"}};
  for (auto& c : cases) EXPECT_EQ(prettyFloat(c.first), c.second) << c.first;
}

TEST(NumberHelpers, ApproxEqualModuloHexLerp) {
  EXPECT_TRUE(approxEqual(100, 101, 0.02f));
  EXPECT_FALSE(approxEqual(100, 103, 0.02f));
  // Opposite signs are unequal although the tolerance of 5 exceeds the gap of 2.
  EXPECT_FALSE(approxEqual(-1, 1, 5));
  EXPECT_TRUE(approxEqual(0, 0, 0));
  EXPECT_FALSE(approxEqual(1, 0, 1));
  EXPECT_TRUE(approxEqual(-100, -101, 0.02f));
  EXPECT_EXIT(approxEqual(1, 1, -1), testing::ExitedWithCode(1), "e >= 0");

  // The built-in % would give -1 here.
  EXPECT_EQ(positiveModulo(-1, 5), 4);
  EXPECT_EQ(positiveModulo(-5, 5), 0);
  EXPECT_EQ(positiveModulo(7, 5), 2);

  EXPECT_EQ(hexDigitValue('F'), 15);
  EXPECT_EQ(hexDigitValue('a'), 10);
  EXPECT_EQ(hexDigitValue('7'), 7);
  EXPECT_EXIT(hexDigitValue('g'), testing::ExitedWithCode(1), "Error at .*util.cpp:[0-9]+ - 0");

  EXPECT_FLOAT_EQ(lerp(2, 4, 0.25f), 2.5f);
  EXPECT_EQ(stringFromReal(3.14159265L), "3.14159");
}
