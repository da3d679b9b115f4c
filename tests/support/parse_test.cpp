// kvdata: reading blocks with their line numbers, writing them, and the fatal cases.
#include <gtest/gtest.h>

#include <sstream>

#include "parse.h"

using KeyValues = std::map<std::string, std::string>;

TEST(KvData, ReadsABlockWithLineNumbersAndWritesItBack) {
  std::istringstream in("# a comment\n\nplayer {\n  name=Ann\n  hp=10\n}\n");
  KvData kv;
  int linenum = 0, endline = 0;
  ASSERT_TRUE(readKvData(in, &kv, &linenum, &endline));
  EXPECT_EQ(kv.category, "player");
  EXPECT_EQ(kv.kv, (KeyValues{{"hp", "10"}, {"name", "Ann"}}));
  // The first counter gives the line of the opening brace, here 3 after a comment and a blank
  // line; the second gives the line of the closing brace.
  EXPECT_EQ(linenum, 3);
  EXPECT_EQ(endline, 6);
  // The pairs sit in a sorted map, so hp is written before name although the input has them the
  // other way round.
  EXPECT_EQ(kv.toText(), "player {\n  hp=10\n  name=Ann\n}\n");
  EXPECT_EQ(kv.debugString(), "\"player\" : { \"hp\" -> \"10\" }, { \"name\" -> \"Ann\" }, ");

  // The stream holds no further block: the output is cleared and the stream fails.
  EXPECT_FALSE(readKvData(in, &kv, &linenum, &endline));
  EXPECT_EQ(kv.category, "");
  EXPECT_TRUE(kv.kv.empty());
}

TEST(KvData, ConsecutiveBlocksKeepCountingLines) {
  std::istringstream in("a {\nx=1\n}\n\n# between\nb {\n\ny=2 # note\n}\n");
  KvData kv;
  int linenum = 0, endline = 0;
  ASSERT_TRUE(readKvData(in, &kv, &linenum, &endline));
  EXPECT_EQ(linenum, 1);
  EXPECT_EQ(endline, 3);
  // The counters must be passed on unchanged between calls, since counting continues from
  // `endline`. From 3, the blank line and the comment are 4 and 5, the block opens on 6 and closes
  // on 9.
  ASSERT_TRUE(readKvData(in, &kv, &linenum, &endline));
  EXPECT_EQ(kv.category, "b");
  EXPECT_EQ(kv.kv, (KeyValues{{"y", "2"}}));
  EXPECT_EQ(linenum, 6);
  EXPECT_EQ(endline, 9);
  // Without counters the reader works the same.
  std::istringstream again("a {\nx=1\n}\n");
  ASSERT_TRUE(readKvData(again, &kv, 0, 0));
  EXPECT_EQ(kv.kv, (KeyValues{{"x", "1"}}));
}

TEST(KvData, KeyLineForms) {
  struct Case {
    const char* body;
    // Empty pieces around the equals sign are dropped, so "=v" gives a key "v" without a value and
    // "a==b" is the same as "a=b". Spaces next to the sign are kept as part of the key or value.
    KeyValues kv;
    const char* text;  // written form of the block, or 0 when a value cannot be written
  } cases[] = {
      {"a=x\na=y", {{"a", "x\ny"}}, "c {\n  a=x\n  a=y\n}\n"},
      {"a==b", {{"a", "b"}}, "c {\n  a=b\n}\n"},
      {"=v", {{"v", ""}}, "c {\n}\n"},
      {"key = value", {{"key ", " value"}}, "c {\n  key = value\n}\n"},
      {"k=v # note", {{"k", "v"}}, "c {\n  k=v\n}\n"},
      {"flag", {{"flag", ""}}, "c {\n}\n"},
      {"a=x\na=\na=\na=y", {{"a", "x\n\n\ny"}}, "c {\n  a=x\n  a=y\n}\n"},
  };
  // Repeated keys are joined with newlines, and writing splits them again into one line per
  // non-empty piece. A key without a value is therefore read but not written.
  for (const Case& c : cases) {
    std::istringstream in(std::string("c {\n") + c.body + "\n}\n");
    KvData kv;
    ASSERT_TRUE(readKvData(in, &kv, 0, 0)) << c.body;
    EXPECT_EQ(kv.kv, c.kv) << c.body;
    EXPECT_EQ(kv.toText(), c.text) << c.body;
  }
}

TEST(KvData, WritingAndReadingBackLosesEmptyLinesAndEmptyValues) {
  KvData kv;
  kv.category = "c";
  // The value of "a" is written as a=x and a=y and comes back without its empty line. The other
  // two have no non-empty piece, so their keys vanish.
  kv.kv = {{"a", "x\n\ny"}, {"empty", ""}, {"newlines", "\n\n"}};
  std::istringstream in(kv.toText());
  KvData back;
  ASSERT_TRUE(readKvData(in, &back, 0, 0));
  EXPECT_EQ(back.category, "c");
  EXPECT_EQ(back.kv, (KeyValues{{"a", "x\ny"}}));
}

TEST(KvData, MalformedInputIsFatal) {
  struct Case {
    const char* input;
    const char* condition;  // a regular expression
  } cases[] = {
      {"player{\n}\n", "- tok.size\\(\\) == 2\n"},
      {"two words {\n}\n", "- tok.size\\(\\) == 2\n"},
      {"player [\n}\n", "- tok\\[1\\] == \"\\{\"\n"},
      {"player {\n", "- 0\n"},
      {"player {\n a=1\n# no end\n", "- 0\n"},
      {"player {\n=\n}\n", "- tok.size\\(\\) == 1 \\|\\| tok.size\\(\\) == 2\n"},
      {"player {\na=b=c\n}\n", "- tok.size\\(\\) == 1 \\|\\| tok.size\\(\\) == 2\n"},
  };
  // The header must split into exactly a name and a brace: "player{" gives one token and "two
  // words {" three. A key line may give one or two, so "=" with none and "a=b=c" with three both
  // fail.
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    KvData kv;
    EXPECT_EXIT(readKvData(in, &kv, 0, 0), testing::ExitedWithCode(1), c.condition) << c.input;
  }
  std::istringstream in("a {\n}\n");
  KvData kv;
  int linenum = 0;
  // The two counters must be given together or both left null; just one of them is fatal.
  EXPECT_EXIT(readKvData(in, &kv, &linenum, 0), testing::ExitedWithCode(1), "- !linenum == !endline\n");
}

TEST(KvData, OnlyBlankAndCommentLinesGiveNoBlock) {
  std::istringstream in("\n# one\n   \n  # two\n");
  KvData kv;
  // Old contents show that the output is cleared even when no block is found.
  kv.category = "stale";
  kv.kv["k"] = "v";
  int linenum = 5, endline = 7;
  EXPECT_FALSE(readKvData(in, &kv, &linenum, &endline));
  EXPECT_EQ(kv.category, "");
  EXPECT_TRUE(kv.kv.empty());
  // Counting starts from `endline`, not from the old `linenum`: 7 plus four lines read is 11, and
  // both counters end there.
  EXPECT_EQ(linenum, 11);
  EXPECT_EQ(endline, 11);
}

TEST(KvData, UnwritableValuesAreRefused) {
  struct Case {
    std::string value;
    const char* condition;
  } cases[] = {
      {"a=b", "- remu\\[i\\]\\[j\\] != '='\n"},
      {"a#b", "- remu\\[i\\]\\[j\\] != '#'\n"},
      {"tab\there", "- 0\n"},
      {"del\x7f", "- 0\n"},
      {"caf\xc3\xa9", "- 0\n"},
  };
  // An equals sign or a hash would be taken as a separator or a comment when read back. Tab, DEL
  // and the two bytes of the accented letter lie outside printable ASCII and are refused as well.
  for (const Case& c : cases) {
    KvData kv;
    kv.category = "c";
    kv.kv["k"] = c.value;
    EXPECT_EXIT(kv.toText(), testing::ExitedWithCode(1), c.condition) << c.value;
  }
  KvData printable;
  printable.category = "c";
  // Runs from the space to the tilde, the two ends of printable ASCII, and leaves out the two
  // refused characters. The leading space must be kept.
  printable.kv["k"] = " !\"$%&'()*+,-./09:;<>?@AZ[\\]^_`az{|}~";
  EXPECT_EQ(printable.toText(), "c {\n  k= !\"$%&'()*+,-./09:;<>?@AZ[\\]^_`az{|}~\n}\n");
}

TEST(KvData, Accessors) {
  KvData kv;
  kv.category = "player";
  kv.kv = {{"hp", "10"}, {"name", "Ann"}};
  // read and valueOrMissing leave the entry in place, while consume removes it, so the order of
  // the calls below matters.
  EXPECT_EQ(kv.read("hp"), "10");
  EXPECT_EQ(kv.valueOrMissing("hp"), "10");
  EXPECT_EQ(kv.valueOrMissing("xp"), "(missing key xp)");
  EXPECT_EXIT(kv.read("xp"), testing::ExitedWithCode(1),
              "Couldn't find key xp in kvdata player \\{\n  hp=10\n  name=Ann\n\\}\n.*- kv.count\\(key\\)\n");
  // The fatal calls run in child processes, so `kv` still holds both entries afterwards.
  EXPECT_EXIT(kv.consume("xp"), testing::ExitedWithCode(1),
              "Failed to read key \"xp\" in object \"player\"\n.*- kv.count\\(key\\) == 1\n");
  EXPECT_EXIT(kv.checkDone(), testing::ExitedWithCode(1), "- isDone\\(\\)\n");
  EXPECT_EQ(kv.consume("hp"), "10");
  EXPECT_FALSE(kv.isDone());
  EXPECT_EXIT(kv.checkDone(), testing::ExitedWithCode(1), "- isDone\\(\\)\n");
  EXPECT_EQ(kv.consume("name"), "Ann");
  EXPECT_TRUE(kv.isDone());
  // With every key consumed, checkDone has to return instead of ending the process.
  kv.checkDone();
}
