// Threads and the one kind of lock: a thread base class whose Run polls for a stop request,
// a mutex, and a blocking single-reader single-writer byte pipe.
#ifndef TARNWICK_THREAD_H
#define TARNWICK_THREAD_H

#include <atomic>
#include <vector>

struct OsMutex;

class Thread {
 public:
  Thread();
  // A thread must be joined before it is deleted.
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  void Start();
  void RequestStop() { stop_requested_ = true; }
  bool IsStopRequested() const { return stop_requested_; }
  bool IsRunning() const { return is_running_; }
  // Waits, yielding, until Run has returned; at once for a thread that never started.
  void Join();

 protected:
  virtual void Run() = 0;

 private:
  static void Entry(void* thread);

  std::atomic<bool> stop_requested_;
  std::atomic<bool> is_running_;
};

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Acquire();
  void Release();

 private:
  OsMutex* os_mutex_;
};

// Holds the mutex for the lifetime of the guard.
class MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) : mutex_(mutex) { mutex_->Acquire(); }
  ~MutexLock() { mutex_->Release(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* mutex_;
};

// Up to `size` bytes in flight between one writer thread and one reader thread. Both sides
// wait by yielding; each position is written by one side only.
class BytePipe {
 public:
  explicit BytePipe(int size);
  BytePipe(const BytePipe&) = delete;
  BytePipe& operator=(const BytePipe&) = delete;

  void Write(const void* bytes, int length);
  void Read(void* destination, int length);

 private:
  int Used() const;

  std::vector<unsigned char> buffer_;
  int capacity_;
  std::atomic<int> write_position_;
  std::atomic<int> read_position_;
};

#endif
