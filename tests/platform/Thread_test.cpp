// Threads, mutexes and the byte pipe, with real threads.
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "base/Base.h"
#include "platform/Os.h"

namespace {

// Exercises the platform threads with three small workers: one increments a shared number under a
// mutex, one loops until asked to stop, and one feeds text into a pipe piece by piece. The main
// thread starts them, watches their progress through atomic counters, and joins them before it
// checks the final results. The workers keep plain pointers to the mutex, number or pipe they use,
// so those objects must outlive the join. Misuse is checked in death tests, which match the fatal
// message on stderr.
class Counter : public Thread {
 public:
  Counter(Mutex* mutex, int* shared, int rounds) : mutex_(mutex), shared_(shared), rounds_(rounds) {}
  void Run() override {
    for (int i = 0; i < rounds_; ++i) {
      MutexLock lock(mutex_);
      // A read-modify-write with a yield in between: lost updates without the lock.
      int value = *shared_;
      if (i % 64 == 0) Os::Sleep(0);
      *shared_ = value + 1;
    }
  }

 private:
  Mutex* mutex_;
  int* shared_;
  int rounds_;
};

class UntilStopped : public Thread {
 public:
  void Run() override {
    while (!IsStopRequested()) {
      loops++;
      Os::Sleep(1);
    }
  }
  // Atomic because the test polls it while Run is still adding to it.
  std::atomic<int> loops{0};
};

class PipeWriter : public Thread {
 public:
  PipeWriter(BytePipe* pipe, const std::string& text, int chunk) : pipe_(pipe), text_(text), chunk_(chunk) {}
  void Run() override {
    for (size_t at = 0; at < text_.size(); at += chunk_) {
      // The last piece may be shorter: 5000 bytes in chunks of 3 end with one of 2.
      int n = (int)std::min(text_.size() - at, (size_t)chunk_);
      pipe_->Write(text_.data() + at, n);
      // Counted only once Write has returned, so a blocked writer still shows 0.
      written += n;
    }
  }
  std::atomic<int> written{0};

 private:
  BytePipe* pipe_;
  std::string text_;
  int chunk_;
};

// Prints the fatal message to stderr, where EXPECT_EXIT looks for its pattern.
void FatalToStderr() {
  SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); });
}

}  // namespace

TEST(Thread, MutexKeepsTwoThreadsFromLosingUpdates) {
  Mutex mutex;
  int shared = 0;
  Counter a(&mutex, &shared, 20000), b(&mutex, &shared, 20000);
  a.Start();
  b.Start();
  a.Join();
  b.Join();
  // Two threads of 20000 rounds each; one lost update would leave less than 40000.
  EXPECT_EQ(shared, 40000);
  EXPECT_FALSE(a.IsRunning());
}

TEST(Thread, StopRequestEndsRunAndTheThreadCanStartAgain) {
  UntilStopped thread;
  thread.Join();  // never started: returns at once
  thread.Start();
  while (thread.loops < 2) Os::Sleep(1);
  thread.RequestStop();
  thread.Join();
  EXPECT_FALSE(thread.IsRunning());
  // Read after Join, so the count is final; a later change proves that the second Start ran the
  // loop again.
  int after = thread.loops;
  thread.Start();
  EXPECT_FALSE(thread.IsStopRequested()) << "Start clears an old stop request";
  while (thread.loops == after) Os::Sleep(1);
  thread.RequestStop();
  thread.Join();
}

TEST(ThreadDeathTest, MisuseIsFatal) {
  EXPECT_EXIT(
      {
        FatalToStderr();
        UntilStopped* thread = new UntilStopped;
        thread->Start();
        while (thread->loops == 0) Os::Sleep(1);
        delete thread;
      },
      ::testing::ExitedWithCode(255), "!is_running_");
  EXPECT_EXIT(
      {
        FatalToStderr();
        UntilStopped thread;
        thread.Start();
        thread.Start();
      },
      ::testing::ExitedWithCode(255), "!is_running_");
}

TEST(BytePipe, FullPipeBlocksTheWriterUntilARead) {
  BytePipe pipe(4);
  // Fills the pipe exactly, so the writer's single byte has no room until the read below frees
  // one.
  pipe.Write("abcd", 4);
  PipeWriter writer(&pipe, "e", 1);
  writer.Start();
  // The writer cannot finish while the pipe holds 4 bytes; give it time to try.
  for (int i = 0; i < 20; ++i) Os::Sleep(1);
  EXPECT_EQ(writer.written, 0);
  char out[6] = {};
  pipe.Read(out, 1);
  writer.Join();
  EXPECT_EQ(writer.written, 1);
  // Takes "bcd" and the late "e"; the zeroed sixth element of out ends the string.
  pipe.Read(out + 1, 4);
  EXPECT_STREQ(out, "abcde");
}

TEST(BytePipe, DataAcrossTheBufferEndArrivesInOrder) {
  std::string text;
  // Steps of 7 through 26 letters visit each letter before repeating, so neighbours differ and
  // swapped bytes would show.
  for (int i = 0; i < 5000; ++i) text += (char)('a' + i * 7 % 26);
  // Chunks of 3 through a pipe of 7: every write and read wraps at some point.
  BytePipe pipe(7);
  PipeWriter writer(&pipe, text, 3);
  writer.Start();
  std::string received;
  char chunk[5];
  while (received.size() < text.size()) {
    // Never asks for more than is still to come; the code appends n bytes without a count from
    // Read.
    int n = (int)std::min<size_t>(5, text.size() - received.size());
    pipe.Read(chunk, n);
    received.append(chunk, n);
  }
  writer.Join();
  EXPECT_EQ(received, text);
}

TEST(BytePipeDeathTest, MoreThanThePipeHoldsIsFatalNotAHang) {
  // With no reader, waiting for room for a fifth byte in a pipe of 4 would never end.
  EXPECT_EXIT(
      {
        FatalToStderr();
        BytePipe pipe(4);
        pipe.Write("abcde", 5);
      },
      ::testing::ExitedWithCode(255), "length");
}
