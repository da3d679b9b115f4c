#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>

#include "Base.h"
#include "Utils.h"

namespace {

// Stands in the output before each call to reveal a write on failure, so no refused case may rely
// on it as a result. A float holds it exactly, as the Doubles test needs.
const int kUntouched = 4242;

void FatalToStderr(const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }

}  // namespace

TEST(Conversions, Ints) {
  // The limits are tested on both sides, so overflow must be refused and not wrapped. Letters
  // count as digits in either case: "zZ" in base 36 is 35 * 36 + 35 = 1295. Allowing leading zeros
  // does not extend to negative numbers, so "-05" and "-0" fail even then.
  struct Case {
    const char* text;
    int base;
    bool leading_zeros;
    bool ok;
    int value;
  } cases[] = {
      {"2147483647", 10, false, true, INT_MAX},
      {"2147483648", 10, false, false, 0},
      {"-2147483648", 10, false, true, INT_MIN},
      {"-2147483649", 10, false, false, 0},
      {"99999999999999999999999", 10, true, false, 0},
      {"ff", 16, false, true, 255},
      {"FF", 16, false, true, 255},
      {"fg", 16, false, false, 0},
      {"17", 8, false, true, 15},
      {"9", 8, false, false, 0},
      {"zZ", 36, false, true, 35 * 36 + 35},
      {"007", 10, true, true, 7},
      {"007", 10, false, false, 0},
      {"0", 10, false, true, 0},
      {"-0", 10, true, false, 0},
      {"-05", 10, true, false, 0},
      {"-12", 10, false, true, -12},
      {"", 10, true, false, 0},
      {"-", 10, true, false, 0},
      {"+5", 10, true, false, 0},
      {" 5", 10, true, false, 0},
      {"5 ", 10, true, false, 0},
  };
  for (const Case& c : cases) {
    int value = kUntouched;
    EXPECT_EQ(c.ok, ToInt(c.text, &value, c.base, c.leading_zeros)) << c.text << " base " << c.base;
    EXPECT_EQ(c.ok ? c.value : kUntouched, value) << c.text;
  }

  // One step past either end must fail; a plain cast would turn 32768 into -32768.
  struct ShortCase {
    const char* text;
    bool ok;
    short value;
  } shorts[] = {{"32767", true, 32767}, {"32768", false, 0}, {"-32768", true, -32768}, {"-32769", false, 0}};
  for (const ShortCase& c : shorts) {
    short value = 7;
    EXPECT_EQ(c.ok, ToShort(c.text, &value, 10, false)) << c.text;
    EXPECT_EQ(c.ok ? c.value : 7, value) << c.text;
  }
}

TEST(Conversions, CharsAndBools) {
  // A text is either one character between quotes, with no escapes, so "'''" is a quote, or a
  // decimal code from 0 to 255. The cast on 255 matters because a plain char may be signed.
  struct Case {
    const char* text;
    bool leading_zeros;
    bool ok;
    char value;
  } cases[] = {
      {"'x'", false, true, 'x'},   {"'''", false, true, '\''}, {"'\\'", false, true, '\\'},
      {"'\n'", false, true, '\n'}, {"65", false, true, 'A'},   {"255", false, true, (char)255},
      {"256", false, false, 0},    {"-1", false, false, 0},    {"065", false, false, 0},
      {"065", true, true, 'A'},    {"'ab'", false, false, 0},  {"x", false, false, 0},
  };
  for (const Case& c : cases) {
    char value = '#';
    EXPECT_EQ(c.ok, ToChar(c.text, &value, c.leading_zeros)) << c.text;
    EXPECT_EQ(c.ok ? c.value : '#', value) << c.text;
  }

  bool value = false;
  EXPECT_TRUE(ToBool("true", &value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(ToBool("false", &value));
  EXPECT_FALSE(value);
  for (const char* text : {"True", "TRUE", " true", "true ", "1", ""}) {
    // Set to true before each try, since a failed conversion that wrote false would otherwise go
    // unnoticed.
    value = true;
    EXPECT_FALSE(ToBool(text, &value)) << text;
    EXPECT_TRUE(value);
  }
}

TEST(Conversions, Doubles) {
  // The checked form takes digits with an optional minus and point, but no exponent, plus sign,
  // spaces or needless leading zero. A lone "." is 0, yet a negative zero is refused in every
  // spelling listed.
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},   {".5", true, 0.5},      {"0.5", true, 0.5},     {"0", true, 0},
      {".", true, 0},       {"5.", true, 5},        {"-2.25", true, -2.25}, {"123456789.125", true, 123456789.125},
      {"1e5", false, 0},    {"+1", false, 0},       {" 1", false, 0},       {"1 ", false, 0},
      {"1.2.3", false, 0},  {"-0", false, 0},       {"-0.0", false, 0},     {"-.", false, 0},
      {"-", false, 0},      {"05", false, 0},       {"-05", false, 0},      {"00.5", false, 0},
      {"", false, 0},       {"1,5", false, 0},      {"inf", false, 0},      {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    double value = kUntouched;
    EXPECT_EQ(c.ok, ToDouble(c.text, &value)) << c.text;
    EXPECT_EQ(c.ok ? c.value : kUntouched, value) << c.text;
    float narrow = kUntouched;
    EXPECT_EQ(c.ok, ToFloat(c.text, &narrow)) << c.text;
    // ToFloat must accept the same texts and round to the nearest float: 123456789.125 becomes
    // 123456792.
    EXPECT_EQ(c.ok ? (float)c.value : (float)kUntouched, narrow) << c.text;
  }
  // The unchecked form reads what it can.
  EXPECT_EQ(2.5, ToDouble("2.5x"));
  // The exponent that the checked form refuses is read here.
  EXPECT_EQ(1000, ToDouble("1e3"));
  EXPECT_EQ(0, ToDouble("x"));
}

TEST(Conversions, Pointers) {
  // Digits are hexadecimal without a prefix, in either case. Empty text succeeds and gives null,
  // while a 17-digit value is too large and fails.
  struct Case {
    const char* text;
    bool ok;
    uintptr_t value;
  } cases[] = {
      {"1a2B", true, 0x1a2b},
      {"", true, 0},
      {"123456789", true, (uintptr_t)0x123456789ULL},  // addresses above 32 bits
      {"ffffffffffffffff", true, (uintptr_t)~0ULL},
      {"10000000000000000", false, 0},
      {"12g", false, 0},
      {"-1", false, 0},
      {"0x12", false, 0},
      {" 12", false, 0},
  };
  for (const Case& c : cases) {
    // The variable starts with its own address, a value that none of the cases should produce, so
    // a write on failure shows.
    void* value = &value;
    EXPECT_EQ(c.ok, ToPointer(c.text, &value)) << c.text;
    EXPECT_EQ(c.ok ? (void*)c.value : (void*)&value, value) << c.text;
  }
}

TEST(ConversionsDeathTest, AssertingFormsNameTheCheckingCall) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EQ(true, ToBool("true"));
  // The asserting forms permit leading zeros, which is why "065" works here though the checked
  // call can refuse it.
  EXPECT_EQ('A', ToChar("065"));
  EXPECT_EQ(-255, ToInt("-ff", 16));
  EXPECT_EQ((void*)0xbeef, ToPointer("BEEF"));
  struct Case {
    std::function<void()> call;
    // A pattern for the source text of the failed assertion, with its brackets escaped. Renaming
    // s, result or base in those functions changes the message and breaks the match.
    const char* condition;
  } cases[] = {
      {[] { ToBool("yes"); }, "ToBool\\(s, &result\\)"},
      {[] { ToChar("300"); }, "ToChar\\(s, &result, true\\)"},
      {[] { ToInt("12", 2); }, "ToInt\\(s, &result, base, true\\)"},
      {[] { ToPointer("xyz"); }, "ToPointer\\(s, &result\\)"},
  };
  // Each call runs only in the child process. The pattern accepts any line number, so edits
  // elsewhere in Utils.cpp don't disturb it.
  for (const Case& c : cases)
    EXPECT_EXIT(
        {
          SetFatalErrorHandler(FatalToStderr);
          c.call();
        },
        testing::ExitedWithCode(255), std::string("Assertion failed on line #[0-9]+ of file .*Utils.cpp:\n\n") + c.condition + "\\.");
}
