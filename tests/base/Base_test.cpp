/*
 * These tests run logging and assertion code in death-test children, because the sinks and the
 * exit code belong to a whole process. The parent judges a child by its exit code and by a pattern
 * over its standard error. What a function sink receives is compared inside the child, and a log
 * file is read by the parent once the child has ended. Format is pure and is checked directly.
 */
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/Base.h"
#include "GameRun.h"

namespace {

// Filled in the death-test child; the parent's copy stays empty, so it has to be examined before
// the child exits.
std::vector<std::string> gLines;
void Capture(const std::string& line) { gLines.push_back(line); }

std::string Named(const char* file, int line, const std::string& message) {
  return Format("<%s|%d|%s>", file, line, message.c_str());
}

// The default fatal-error handler prints to standard output; death tests read standard error.
void ToStderr() { dup2(2, 1); }

}  // namespace

// The program's start time is read during static initialisation. A death-test child started with
// TARNWICK_TEST_TIME set reads that time instead, so its log header's date is known.
extern "C" time_t time(time_t* out) noexcept {
  const char* fixed = getenv("TARNWICK_TEST_TIME");
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // The real time comes from clock_gettime because this definition replaces time() for the whole
  // program and would otherwise call itself.
  time_t t = fixed ? (time_t)atoll(fixed) : now.tv_sec;
  if (out) *out = t;
  return t;
}

// Logging state is process-wide and fixed after the first line: every case runs in a fresh
// process of its own.
class Logging : public testing::Test {
 protected:
  // The threadsafe style starts the program anew for the child, so static initialisation runs
  // again and sees variables the parent has set.
  void SetUp() override { testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

TEST_F(Logging, DefaultFormatterAndHeaderGoToStandardError) {
  EXPECT_EXIT(
      {
        Log("x", 7, "hi");
        fflush(stderr);
        exit(0);
      },
      testing::ExitedWithCode(0), "^Program started at: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} [0-9]{4}\n\\[x:7\\] hi\n$");
}

TEST_F(Logging, HeaderPadsASingleDigitDayWithASpace) {
  setenv("TARNWICK_TEST_TIME", "1709640000", 1);  // Tue Mar 5 12:00:00 2024 UTC
  setenv("TZ", "UTC", 1);
  EXPECT_EXIT(
      {
        Log("x", 7, "hi");
        fflush(stderr);
        exit(0);
      },
      testing::ExitedWithCode(0), "^Program started at: Tue Mar  5 12:00:00 2024\n");
  unsetenv("TARNWICK_TEST_TIME");
  unsetenv("TZ");
}

// Exactly three captured lines means the header is not handed to the function. Names are cut at
// both kinds of slash, so "a/b\c/File" arrives as "File". Exit code 3 reports a mismatch.
TEST_F(Logging, FunctionSinkGetsCutFileNamesAndWholeLongMessages) {
  EXPECT_EXIT(
      {
        LogToFunction(Capture, false);
        SetLogFormatter(Named);
        Log("a/b\\c/File", 1, "one");
        Log("plain", 2, "two");
        std::string big(5000, 'q');
        const int log_line = __LINE__; LOG("%s", big.c_str());
        bool ok = gLines.size() == 3 && gLines[0] == "<File|1|one>" && gLines[1] == "<plain|2|two>" &&
                  gLines[2] == "<Base_test.cpp|" + std::to_string(log_line) + "|" + big + ">";
        exit(ok ? 0 : 3);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST_F(Logging, SinksAreFixedOnceLoggingStarted) {
  EXPECT_EXIT(
      {
        ToStderr();
        Log("x", 1, "started");
        LogToFunction(Capture, false);
      },
      testing::ExitedWithCode(255), "gLoggingStarted == false");
}

TEST_F(Logging, UnopenableLogFileIsFatal) {
  EXPECT_EXIT(
      {
        ToStderr();
        LogToFile("/nonexistent-dir/log.txt", false);
        Log("x", 1, "hi");
      },
      testing::ExitedWithCode(255), "gLogFile != 0");
}

TEST_F(Logging, LogFileGetsHeaderAndLines) {
  // The death-test child runs this body again: it writes into the parent's directory.
  if (!getenv("TARNWICK_TEST_LOG_DIR")) setenv("TARNWICK_TEST_LOG_DIR", MakeScratchDirectory().c_str(), 1);
  std::string path = std::string(getenv("TARNWICK_TEST_LOG_DIR")) + "/log.txt";
  EXPECT_EXIT(
      {
        LogToFile(path, false);
        Log("dir/f.cpp", 3, "to file");
        exit(0);
      },
      testing::ExitedWithCode(0), "^$");
  FILE* f = fopen(path.c_str(), "r");
  ASSERT_TRUE(f);
  char text[256] = {0};
  size_t n = fread(text, 1, sizeof(text) - 1, f);
  fclose(f);
  std::string content(text, n);
  // rfind with position 0 tests for a prefix: the header must open the file.
  EXPECT_EQ(content.rfind("Program started at: ", 0), 0u);
  EXPECT_NE(content.find("\n[f.cpp:3] to file\n"), std::string::npos);
  // Otherwise a repeated run in this process would reuse the old directory.
  unsetenv("TARNWICK_TEST_LOG_DIR");
}

TEST(Assert, FailureMessageAndExitCode) {
  EXPECT_EXIT(
      {
        ToStderr();
        ASSERT(1 + 1 == 3);
      },
      testing::ExitedWithCode(255),
              "Assertion failed on line #[0-9]+ of file .*Base_test.cpp:\n\n1 \\+ 1 == 3\\.");
}

TEST(Format, AnyLength) {
  std::string big(5000, 'z');
  EXPECT_EQ(Format("<%s>", big.c_str()), "<" + big + ">");
  EXPECT_EQ(Format("%d-%s", 5, "x"), "5-x");
  // 1023 characters and the terminator fill 1024 bytes; the added "!" needs one more, so the two
  // checks straddle that size.
  std::string edge(1023, 'e');
  EXPECT_EQ(Format("%s", edge.c_str()), edge);
  EXPECT_EQ(Format("%s!", edge.c_str()), edge + "!");
}
