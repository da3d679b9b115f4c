// Threads and mutexes.
#include "platform/Thread.h"

#include <algorithm>
#include <cstring>

#include "base/Base.h"
#include "platform/Os.h"

// Runs a method on its own OS thread, wraps the OS mutex, and moves bytes between two threads
// through a ring buffer. Start passes the object to Entry, which calls Run on the new thread and
// then clears the flag that Join polls. In the pipe each side copies its bytes first and then
// stores its own atomic position, which the other side polls.
Thread::Thread() : stop_requested_(false), is_running_(false) {}

Thread::~Thread() { ASSERT(!is_running_); }

void Thread::Start() {
  ASSERT(!is_running_);
  stop_requested_ = false;
  // Set before the thread exists: set afterwards, it could overwrite the false left by a short
  // Run, and Join would not return.
  is_running_ = true;
  bool started = Os::StartThread(Entry, this);
  // A thread that never ran must not look running, or Join would wait forever.
  if (!started) is_running_ = false;
  ASSERT(started);
}

void Thread::Entry(void* thread) {
  Thread* self = static_cast<Thread*>(thread);
  self->Run();
  // Entry's last access to the object, since a joining owner may delete it from here on.
  self->is_running_ = false;
}

void Thread::Join() {
  while (is_running_) Os::Sleep(0);
}

Mutex::Mutex() : os_mutex_(Os::CreateMutex()) {}
Mutex::~Mutex() { Os::DeleteMutex(os_mutex_); }
void Mutex::Acquire() { Os::AcquireMutex(os_mutex_); }
void Mutex::Release() { Os::ReleaseMutex(os_mutex_); }

// The extra slot stays empty, so equal positions mean an empty pipe and not a full one.
BytePipe::BytePipe(int size) : buffer_(size + 1), capacity_(size + 1), write_position_(0), read_position_(0) {}

// Adding the capacity keeps a wrapped difference positive: with capacity 5, write 1 and read 4 it
// gives 2.
int BytePipe::Used() const { return (write_position_ - read_position_ + capacity_) % capacity_; }

void BytePipe::Write(const void* bytes, int length) {
  // More than the pipe holds would wait forever.
  ASSERT(length >= 0 && length < capacity_);
  while (length + Used() > capacity_ - 1) Os::Sleep(0);
  const unsigned char* source = static_cast<const unsigned char*>(bytes);
  int position = write_position_;
  int first = std::min(length, capacity_ - position);
  memcpy(&buffer_[position], source, first);
  memcpy(&buffer_[0], source + first, length - first);
  // Stored after both copies, because the reader takes the new position as proof that the bytes
  // are there.
  write_position_ = (position + length) % capacity_;
}

void BytePipe::Read(void* destination, int length) {
  ASSERT(length >= 0 && length < capacity_);
  while (Used() < length) Os::Sleep(0);
  unsigned char* target = static_cast<unsigned char*>(destination);
  int position = read_position_;
  int first = std::min(length, capacity_ - position);
  memcpy(target, &buffer_[position], first);
  memcpy(target + first, &buffer_[0], length - first);
  read_position_ = (position + length) % capacity_;
}
