// Byte sources for every asset the library reads: a shared, reference-counted controller over a
// file or a block of memory, and the InputStream handle with soft and fatal typed reads.
#ifndef TARNWICK_INPUTSTREAM_H
#define TARNWICK_INPUTSTREAM_H

#include <cstdint>
#include <cstdio>
#include <string>

class InputStreamController {
 public:
  InputStreamController() : ref_count_(0) {}
  virtual ~InputStreamController() {}
  virtual bool IsValid() const = 0;
  virtual int GetPosition() const = 0;
  // The whole source's length, not what remains; negative when unknown.
  virtual int GetLength() const = 0;
  virtual bool SkipBytes(int n) = 0;
  // Copies up to `count` whole elements and moves past them; returns how many were copied.
  virtual int ReadData(int element_size, int count, void* destination) = 0;
  virtual int PeekData(int offset, int element_size, int count, void* destination) = 0;

 private:
  friend class InputStream;
  int ref_count_;
};

class FileInputStreamController : public InputStreamController {
 public:
  explicit FileInputStreamController(const std::string& path);
  ~FileInputStreamController() override;
  bool IsValid() const override { return file_ != 0; }
  int GetPosition() const override;
  int GetLength() const override;
  bool SkipBytes(int n) override;
  int ReadData(int element_size, int count, void* destination) override;
  int PeekData(int offset, int element_size, int count, void* destination) override;

 private:
  FILE* file_;
};

class MemoryInputStreamController : public InputStreamController {
 public:
  // Owned data must come from malloc; it is released with free.
  MemoryInputStreamController(const void* data, int length, bool owns_data);
  ~MemoryInputStreamController() override;
  bool IsValid() const override { return data_ != 0; }
  int GetPosition() const override { return cursor_; }
  int GetLength() const override { return length_; }
  bool SkipBytes(int n) override;
  int ReadData(int element_size, int count, void* destination) override;
  int PeekData(int offset, int element_size, int count, void* destination) override;

 private:
  const unsigned char* data_;
  int cursor_;
  int length_;
  bool owns_data_;
};

// A copyable handle; copies share one source and so one position.
class InputStream {
 public:
  explicit InputStream(const std::string& path);
  explicit InputStream(const char* path);
  explicit InputStream(InputStreamController* controller);
  InputStream(const InputStream& other);
  InputStream& operator=(const InputStream& other);
  ~InputStream();

  bool IsValid() const { return controller_->IsValid(); }
  int GetPosition() const { return controller_->GetPosition(); }
  int GetLength() const { return controller_->GetLength(); }
  bool SkipBytes(int n) { return controller_->SkipBytes(n); }

  template <typename T>
  int ReadValues(int count, T* destination) {
    return controller_->ReadData(sizeof(T), count, destination);
  }
  template <typename T>
  int PeekValues(int offset, int count, T* destination) {
    return controller_->PeekData(offset, sizeof(T), count, destination);
  }

  // These end the program with a message naming the position when the value does not arrive.
  bool ReadBool();
  char ReadChar();
  short ReadShort();
  int ReadInt();
  int64_t ReadInt64();
  float ReadFloat();
  double ReadDouble();
  std::string ReadString();
  bool PeekBool(int offset);
  char PeekChar(int offset);
  short PeekShort(int offset);
  int PeekInt(int offset);
  int64_t PeekInt64(int offset);
  float PeekFloat(int offset);
  double PeekDouble(int offset);
  std::string PeekString(int offset);

 private:
  template <typename T>
  T ReadFatal(const char* name);
  template <typename T>
  T PeekFatal(int offset, const char* name);

  InputStreamController* controller_;
};

// Everything from the current position to the end, in one malloc'd block the caller frees.
// `size` is 0 when nothing could be read or allocated.
void* ReadAllData(InputStream& stream, int* size);

#endif
