#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Sanitizers.h"
#include "debug.h"

// The crash routine's lines, in order, as they reach standard error in a test process.
TEST(Check, FailingCheckRunsTheWholeCrashSequence) {
  EXPECT_EXIT(
      {
        int x = 1;
        CHECK(x == 2);
      },
      testing::ExitedWithCode(1),
      "Error at .*debug_test.cpp:[0-9]+ - x == 2\n\n.*wut wut.*relp.*End of stack\n.*pds.*911.*seriouslycrash");
}

TEST(Check, MessageFollowsTheLocationLine) {
  EXPECT_EXIT(CHECK(0, "value was %d", 42), testing::ExitedWithCode(1),
              "Error at .*debug_test.cpp:[0-9]+ - 0\n\n[^\n]*value was 42\n[^\n]*wut wut");
}

// An exception nothing catches, on any thread, ends like a failed check; so does an allocation
// that cannot be met, and the crash routine still has room to run.
TEST(Check, UncaughtExceptionsAndOutOfMemoryEndLikeFailedChecks) {
  EXPECT_EXIT(std::thread([] { throw std::runtime_error("thrown away"); }).join(), testing::ExitedWithCode(1),
              "- 0\n\n[^\n]*uncaught exception: thrown away\n[^\n]*wut wut.*seriouslycrash");
  // The sanitizer's allocator ends the process itself on an allocation it cannot meet.
  SKIP_UNDER_ADDRESS_SANITIZER("its allocator");
  EXPECT_EXIT(
      {
        void* block = ::operator new((size_t)1 << 46);
        ::operator delete(block);
      },
      testing::ExitedWithCode(1), "- 0\n\n[^\n]*out of memory\n[^\n]*wut wut.*pds.*911.*seriouslycrash");
}

TEST(ContextStack, PrintsNewestFirst) {
  EXPECT_EXIT(
      {
        StackString a("first");
        StackString b("second");
        CHECK(0);
      },
      testing::ExitedWithCode(1), "Stack entry:\n\n[^\n]*  second\n[^\n]*Stack entry:\n\n[^\n]*  first\n.*End of stack");
}

TEST(ContextStack, OutOfOrderDestructionIsFatal) {
  EXPECT_EXIT(
      {
        StackString* a = new StackString("a");
        StackString* b = new StackString("b");
        delete a;
        delete b;
      },
      testing::ExitedWithCode(1), "dbgstack.back\\(\\) == this");
}

TEST(ContextStack, BalancedEntriesLeaveItEmpty) {
  EXPECT_EXIT(
      {
        { StackString a("gone"); }
        CHECK(0);
      },
      testing::ExitedWithCode(1), "relp\n[^\n]*End of stack");
}

TEST(Check, WithoutStackTraceOnlyTheContextStackIsPrinted) {
  EXPECT_EXIT(
      {
        setStackTraceEnabled(false);
        CHECK(0);
      },
      testing::ExitedWithCode(1), "End of stack\n\n[^\n]*pds");
}
