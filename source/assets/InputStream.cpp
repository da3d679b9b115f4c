// Input streams over files and memory.
#include "assets/InputStream.h"

#include <cstdlib>
#include <cstring>

#include "base/Base.h"

// A failed open leaves `file_` null, which IsValid reports. The other methods pass `file_`
// straight to stdio, so check IsValid before calling them.
FileInputStreamController::FileInputStreamController(const std::string& path)
    : file_(fopen(path.c_str(), "rb")) {}

FileInputStreamController::~FileInputStreamController() {
  if (file_) fclose(file_);
}

int FileInputStreamController::GetPosition() const { return (int)ftell(file_); }

// Measured by seeking to the end and then back, so the read position is the same afterwards. When
// ftell fails, as on a pipe, the result is -1, which ReadAllData takes as an unknown length.
int FileInputStreamController::GetLength() const {
  long position = ftell(file_);
  fseek(file_, 0, SEEK_END);
  long length = ftell(file_);
  fseek(file_, position, SEEK_SET);
  return (int)length;
}

// fseek accepts a target past the end of a regular file, so true does not promise that bytes are
// there; the next read comes up short instead.
bool FileInputStreamController::SkipBytes(int n) { return fseek(file_, n, SEEK_CUR) == 0; }

int FileInputStreamController::ReadData(int element_size, int count, void* destination) {
  // A negative count would turn into a huge size_t in fread.
  if (element_size <= 0 || count <= 0) return 0;
  return (int)fread(destination, element_size, count, file_);
}

int FileInputStreamController::PeekData(int offset, int element_size, int count, void* destination) {
  long position = ftell(file_);
  int result = fseek(file_, offset, SEEK_CUR) == 0 ? ReadData(element_size, count, destination) : 0;
  // Goes back to the absolute position, so the peek is undone whether the seek failed, the read
  // fell short or both succeeded.
  fseek(file_, position, SEEK_SET);
  return result;
}

MemoryInputStreamController::MemoryInputStreamController(const void* data, int length, bool owns_data)
    : data_((const unsigned char*)data), cursor_(0), length_(length < 0 ? 0 : length), owns_data_(owns_data) {}

MemoryInputStreamController::~MemoryInputStreamController() {
  if (owns_data_) free((void*)data_);
}

// The cursor stays within [0, length] whatever the skip, so no later read can leave the data.
bool MemoryInputStreamController::SkipBytes(int n) {
  // Added in 64 bits, since a large `n` could overflow an int. With length 10 and cursor 4, a skip
  // of 7 gives target 11: the cursor stops at 10 and the result is false.
  int64_t target = (int64_t)cursor_ + n;
  if (target > length_) {
    cursor_ = length_;
    return false;
  }
  if (target < 0) {
    cursor_ = 0;
    return false;
  }
  cursor_ = (int)target;
  return true;
}

int MemoryInputStreamController::ReadData(int element_size, int count, void* destination) {
  if (element_size <= 0 || count <= 0) return 0;
  // Division drops a partial element at the end: with 7 bytes left and 4-byte elements, n is 1,
  // and the last 3 bytes stay unread.
  int n = (length_ - cursor_) / element_size;
  if (count < n) n = count;
  memcpy(destination, data_ + cursor_, (size_t)n * element_size);
  cursor_ += n * element_size;
  return n;
}

int MemoryInputStreamController::PeekData(int offset, int element_size, int count, void* destination) {
  // SkipBytes moves the cursor to the nearest end even when it fails, so the old value is put back
  // on both paths.
  int saved = cursor_;
  int result = SkipBytes(offset) ? ReadData(element_size, count, destination) : 0;
  cursor_ = saved;
  return result;
}

InputStream::InputStream(const std::string& path) : InputStream(new FileInputStreamController(path)) {}

InputStream::InputStream(const char* path) : InputStream(new FileInputStreamController(path)) {}

// The handle takes a share in the controller, whose count starts at 0. The last handle deletes it,
// so it must come from new and not be deleted elsewhere.
InputStream::InputStream(InputStreamController* controller) : controller_(controller) {
  controller_->ref_count_++;
}

InputStream::InputStream(const InputStream& other) : controller_(other.controller_) {
  controller_->ref_count_++;
}

InputStream& InputStream::operator=(const InputStream& other) {
  // The new share is taken before the old one is dropped. On self-assignment a count of 1 goes to
  // 2 and back to 1; the other order would delete the controller still in use.
  other.controller_->ref_count_++;
  if (--controller_->ref_count_ <= 0) delete controller_;
  controller_ = other.controller_;
  return *this;
}

InputStream::~InputStream() {
  if (--controller_->ref_count_ <= 0) delete controller_;
}

// Copies the value's bytes as they stand, so multi-byte values must be stored in the machine's own
// byte order.
template <typename T>
T InputStream::ReadFatal(const char* name) {
  T value;
  if (ReadValues<T>(1, &value) != 1)
    FatalError("Error reading %s value from input stream at position %d.", name, GetPosition());
  return value;
}

template <typename T>
T InputStream::PeekFatal(int offset, const char* name) {
  T value;
  if (PeekValues<T>(offset, 1, &value) != 1)
    FatalError("Error reading %s value from input stream at position %lld.", name, (long long)GetPosition() + offset);
  return value;
}

// Any byte but 0 is true; a byte copied straight into a bool would not be a valid bool.
bool InputStream::ReadBool() { return ReadFatal<unsigned char>("bool") != 0; }
char InputStream::ReadChar() { return ReadFatal<char>("char"); }
short InputStream::ReadShort() { return ReadFatal<short>("short"); }
int InputStream::ReadInt() { return ReadFatal<int>("int"); }
int64_t InputStream::ReadInt64() { return ReadFatal<int64_t>("int64"); }
float InputStream::ReadFloat() { return ReadFatal<float>("float"); }
double InputStream::ReadDouble() { return ReadFatal<double>("double"); }
bool InputStream::PeekBool(int offset) { return PeekFatal<unsigned char>(offset, "bool") != 0; }
char InputStream::PeekChar(int offset) { return PeekFatal<char>(offset, "char"); }
short InputStream::PeekShort(int offset) { return PeekFatal<short>(offset, "short"); }
int InputStream::PeekInt(int offset) { return PeekFatal<int>(offset, "int"); }
int64_t InputStream::PeekInt64(int offset) { return PeekFatal<int64_t>(offset, "int64"); }
float InputStream::PeekFloat(int offset) { return PeekFatal<float>(offset, "float"); }
double InputStream::PeekDouble(int offset) { return PeekFatal<double>(offset, "double"); }

std::string InputStream::ReadString() {
  short length;
  std::string result;
  // The length is tested only after it has arrived. It is a signed 16-bit prefix, so a string
  // holds at most 32767 bytes, with no terminator stored; length 0 gives an empty string.
  bool ok = ReadValues<short>(1, &length) == 1 && length >= 0;
  if (ok) {
    result.resize(length);
    ok = ReadValues<char>(length, &result[0]) == length;
  }
  if (!ok) FatalError("Error reading string value from input stream at position %d.", GetPosition());
  return result;
}

std::string InputStream::PeekString(int offset) {
  short length;
  std::string result;
  bool ok = PeekValues<short>(offset, 1, &length) == 1 && length >= 0;
  if (ok) {
    result.resize(length);
    // The characters start after the 2-byte length prefix.
    ok = PeekValues<char>(offset + 2, length, &result[0]) == length;
  }
  // A peek far past the end names a position beyond any int.
  if (!ok) FatalError("Error reading string value from input stream at position %lld.", (long long)GetPosition() + offset);
  return result;
}

void* ReadAllData(InputStream& stream, int* size) {
  ASSERT(stream.IsValid());
  int length = stream.GetLength();
  *size = 0;
  if (length >= 0) {
    int remainder = length - stream.GetPosition();
    if (remainder < 0) remainder = 0;
    // At least one byte is requested, because malloc(0) may return null, which would look like a
    // failed allocation.
    char* block = (char*)malloc(remainder > 1 ? remainder : 1);
    if (!block) return 0;
    *size = stream.ReadValues<char>(remainder, block);
    return block;
  }
  int capacity = 256, held = 0;
  char* block = 0;
  for (;;) {
    // Kept apart from `block`, because a failed realloc leaves the old block allocated and it must
    // still be freed.
    char* grown = (char*)realloc(block, capacity);
    if (!grown) {
      free(block);
      *size = 0;
      return 0;
    }
    block = grown;
    int wanted = capacity - held;
    int got = stream.ReadValues<char>(wanted, block + held);
    *size += got;
    held = capacity;
    capacity *= 2;
    // A short read marks the end. For 600 bytes the reads ask for 256, 256 and 512, and the last
    // gets 88. `held` is right only after a full read, the one case in which the loop goes on.
    if (got != wanted) break;
  }
  return block;
}
