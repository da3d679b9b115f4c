// Linked into every test program. Death tests run their statement in a fresh run of the program
// rather than in a fork: the programs start threads (sound output, the GL driver's), which a
// forked child lacks, and a child that dies through exit() tears down a platform whose threads
// are gone.
#include <gtest/gtest.h>

namespace {

// Set when the tests start: GoogleTest's own static initialisation may come after ours.
class ThreadsafeDeathTests : public testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

testing::Environment* const threadsafe_death_tests = testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);

}  // namespace
