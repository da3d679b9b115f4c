/*
 * Checks InputStream over files and memory blocks: shared positions, skips held within the data,
 * typed values, sources of unknown length, and the messages with which failed reads end the
 * program. MemoryStream and TempFile supply the input, the latter through the directory shared by
 * the process. Each test makes its own streams, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Base.h"
#include "GameRun.h"
#include "ImageFixtures.h"
#include "InputStream.h"

namespace {

InputStream MemoryStream(const std::string& bytes) {
  void* copy = malloc(bytes.size() + 1);
  memcpy(copy, bytes.data(), bytes.size());
  return InputStream(new MemoryInputStreamController(copy, (int)bytes.size(), true));
}

std::string TempFile(const std::string& name, const std::string& bytes) {
  std::string path = FixtureDir() + "/" + name;
  WriteFile(path, bytes);
  return path;
}

}  // namespace

TEST(InputStream, CopiesShareOnePositionAndLengthIsTheWholeFile) {
  InputStream first(TempFile("ten", "0123456789"));
  ASSERT_TRUE(first.IsValid());
  InputStream second(first);
  char buffer[4];
  EXPECT_EQ(4, first.ReadValues<char>(4, buffer));
  // The second stream was copied at position 0, yet it sees the four bytes read through the first.
  EXPECT_EQ(4, second.GetPosition());
  EXPECT_EQ(10, second.GetLength());
  // Asking for the length must not leave the position moved.
  EXPECT_EQ(4, second.GetPosition());
  int size;
  char* rest = (char*)ReadAllData(second, &size);
  // ReadAllData starts at the current position: 10 - 4 = 6 bytes. The caller frees the block.
  EXPECT_EQ(6, size);
  EXPECT_EQ("456789", std::string(rest, size));
  free(rest);
  EXPECT_FALSE(InputStream("/nonexistent/file").IsValid());
}

TEST(InputStream, MemoryReadsPeeksAndSkipsStayInsideTheData) {
  InputStream s = MemoryStream("abcd");
  char buffer[8] = {0};
  // The first argument is an offset from the position: of the three characters wanted at offset 2,
  // only two exist.
  EXPECT_EQ(2, s.PeekValues<char>(2, 3, buffer));
  EXPECT_EQ("cd", std::string(buffer, 2));
  EXPECT_EQ(0, s.GetPosition());
  EXPECT_EQ(1, s.ReadValues<short>(1, (short*)buffer));
  // Only whole elements arrive.
  EXPECT_EQ(0, s.ReadValues<int>(1, (int*)buffer));
  EXPECT_EQ(2, s.GetPosition());
  EXPECT_FALSE(s.SkipBytes(10));
  EXPECT_EQ(4, s.GetPosition());
  // Skipping back before the start stops at the start; later reads see the first bytes.
  EXPECT_FALSE(s.SkipBytes(-100));
  EXPECT_EQ(0, s.GetPosition());
  EXPECT_EQ(0, s.PeekValues<char>(-1, 1, buffer));
  // The largest int as an offset must be refused, not wrap round to a place inside the data.
  EXPECT_EQ(0, s.PeekValues<char>(0x7fffffff, 1, buffer));
  EXPECT_EQ(4, s.ReadValues<char>(4, buffer));
  EXPECT_EQ("abcd", std::string(buffer, 4));
  EXPECT_TRUE(s.SkipBytes(-4));
  EXPECT_FALSE(s.SkipBytes(0x7fffffff));
  EXPECT_EQ(4, s.GetPosition());
}

TEST(InputStream, TypedReadsAndStrings) {
  // In order: length 3 as two little-endian bytes, "abc", a bool, the short -2, the int 5 and the
  // float 1.5, together 16 bytes; then a string of two bytes. The sizes are explicit because the
  // data holds zeros, and the literals are split so that \x00 does not swallow the "a".
  InputStream s = MemoryStream(std::string("\x03\x00" "abc" "\x01" "\xfe\xff" "\x05\x00\x00\x00" "\x00\x00\xc0\x3f", 16) +
                               std::string("\x02\x00\xff\x00", 4));
  EXPECT_EQ("abc", s.ReadString());
  EXPECT_EQ(5, s.GetPosition());
  EXPECT_TRUE(s.ReadBool());
  EXPECT_EQ(-2, s.PeekShort(0));
  // The position is 6, so offset 2 looks past the short to the int.
  EXPECT_EQ(5, s.PeekInt(2));
  EXPECT_EQ(-2, s.ReadShort());
  EXPECT_EQ(5, s.ReadInt());
  EXPECT_EQ(1.5f, s.ReadFloat());
  EXPECT_EQ(std::string("\xff\x00", 2), s.PeekString(0));
  EXPECT_EQ(std::string("\xff\x00", 2), s.ReadString());
  // A bool is one byte: 0 is false, any other byte true.
  for (unsigned char byte : {0, 1, 2, 0x80, 0xff}) {
    InputStream b = MemoryStream(std::string(1, (char)byte));
    EXPECT_EQ(byte != 0, b.PeekBool(0)) << (int)byte;
    EXPECT_EQ(byte != 0, b.ReadBool()) << (int)byte;
  }
}

TEST(InputStream, ReadAllDataWithUnknownLengthGrowsUntilTheEnd) {
  for (int length : {0, 1, 255, 256, 257, 1000}) {
    std::string bytes(length, 'x');
    // Neighbouring bytes differ, so a shift by one shows in the comparison.
    for (int i = 0; i < length; i++) bytes[i] = (char)(i * 7);
    void* copy = malloc(length + 1);
    memcpy(copy, bytes.data(), length);
    InputStream s(new UnknownLengthController(copy, length, true));
    int size;
    char* all = (char*)ReadAllData(s, &size);
    // A source without data must still give a block, not null.
    ASSERT_TRUE(all);
    EXPECT_EQ(bytes, std::string(all, size)) << length;
    free(all);
  }
}

// A failed fatal read names the position after the attempt (plus the offset for peeks).
TEST(InputStreamDeathTest, FatalReadsNameTheirTypeAndPosition) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The threadsafe child runs the test from its start, so it writes and reads a file of its own.
  std::string path = TempFile("three", "abc");
  // The file source uses up the tail on a failed read: ReadInt on three bytes reports 3, where the
  // memory stream above stayed at 2. ReadString takes "ab" as the length 25185 and finds only "c".
  // In the last two cases the sum, such as 3 + 2147483647, is beyond the range of int.
  struct Case {
    const char* message;
    void (*read)(InputStream&);
  } cases[] = {
      {"Error reading short value from input stream at position 3\\.", [](InputStream& s) { s.SkipBytes(2); s.ReadShort(); }},
      {"Error reading char value from input stream at position 3\\.", [](InputStream& s) { s.SkipBytes(3); s.ReadChar(); }},
      {"Error reading int value from input stream at position 3\\.", [](InputStream& s) { s.ReadInt(); }},
      {"Error reading int64 value from input stream at position 2\\.", [](InputStream& s) { s.PeekInt64(2); }},
      {"Error reading double value from input stream at position 3\\.", [](InputStream& s) { s.ReadDouble(); }},
      {"Error reading bool value from input stream at position 7\\.", [](InputStream& s) { s.PeekBool(7); }},
      {"Error reading float value from input stream at position 3\\.", [](InputStream& s) { s.ReadFloat(); }},
      {"Error reading string value from input stream at position 3\\.", [](InputStream& s) { s.ReadString(); }},
      {"Error reading int value from input stream at position 2147483650\\.",
       [](InputStream& s) { s.SkipBytes(3); s.PeekInt(0x7fffffff); }},
      {"Error reading string value from input stream at position 2147483649\\.",
       [](InputStream& s) { s.SkipBytes(2); s.PeekString(0x7fffffff); }},
  };
  // The handler is set inside the statement, so it changes only the child. The messages are
  // patterns, whose escaped full stop keeps position 3 from matching 30.
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          SetFatalErrorHandler(FatalToStderr);
          InputStream s(path);
          c.read(s);
        },
        testing::ExitedWithCode(255), c.message);
  }
}
