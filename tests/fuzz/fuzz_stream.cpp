// Typed reads over memory: the input's tail is the stream's data, its head a list of operations
// (soft reads, peeks at any offset, skips, fatal reads, strings, copies of the handle) run on it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/InputStream.h"
#include "FuzzRefusal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallRefusal();
  return 0;
}

namespace {

// Soft reads and peeks copy at most `count` elements: the destination has exactly that room.
template <typename T>
void ReadSome(InputStream& s, FuzzedDataProvider& p, bool peek) {
  // Negative and zero counts are tried on purpose; they must yield nothing.
  int count = p.ConsumeIntegralInRange<int>(-2, 64);
  int offset = peek ? p.ConsumeIntegral<int>() : 0;
  // At least one element keeps data() a usable pointer when count is not positive.
  std::vector<T> into(count > 0 ? count : 1);
  int got = peek ? s.PeekValues<T>(offset, count, into.data()) : s.ReadValues<T>(count, into.data());
  if (got < 0 || got > (count > 0 ? count : 0)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider p(data, size);
  // The provider takes numbers from the end of the input and byte blocks from its front, so the
  // stream gets a leading block and the operations are decoded from what is left.
  size_t data_size = p.ConsumeIntegralInRange<size_t>(0, size);
  std::vector<uint8_t> bytes = p.ConsumeBytes<uint8_t>(data_size);
  // The buffer is exactly as long as the data, so that a read past the end is caught. One byte is
  // allocated for empty data because malloc(0) may return null.
  void* copy = malloc(bytes.size() ? bytes.size() : 1);
  if (!bytes.empty()) memcpy(copy, bytes.data(), bytes.size());
  InputStream stream(new MemoryInputStreamController(copy, (int)bytes.size(), true));
  InputStream other(stream);
  try {
    // ConsumeBool uses up a byte, so the loop must end. Once the input runs out, further numbers
    // come back as the lowest of their range.
    while (p.remaining_bytes() > 0) {
      InputStream& s = p.ConsumeBool() ? stream : other;
      // Checked before each operation, so it tests the state the previous ones left on this
      // handle.
      int position = s.GetPosition();
      if (position < 0 || position > s.GetLength()) abort();
      switch (p.ConsumeIntegralInRange<int>(0, 20)) {
        case 0: ReadSome<char>(s, p, false); break;
        case 1: ReadSome<short>(s, p, false); break;
        case 2: ReadSome<int>(s, p, false); break;
        case 3: ReadSome<double>(s, p, true); break;
        case 4: ReadSome<uint8_t>(s, p, true); break;
        case 5: s.SkipBytes(p.ConsumeIntegral<int>()); break;
        case 6: s.ReadBool(); break;
        case 7: s.ReadChar(); break;
        case 8: s.ReadShort(); break;
        case 9: s.ReadInt(); break;
        case 10: s.ReadInt64(); break;
        case 11: s.ReadFloat(); break;
        case 12: s.ReadDouble(); break;
        case 13: s.ReadString(); break;
        case 14: s.PeekBool(p.ConsumeIntegral<int>()); break;
        case 15: s.PeekShort(p.ConsumeIntegral<int>()); break;
        case 16: s.PeekInt64(p.ConsumeIntegral<int>()); break;
        case 17: s.PeekDouble(p.ConsumeIntegral<int>()); break;
        case 18: s.PeekString(p.ConsumeIntegral<int>()); break;
        case 19: other = InputStream(stream); break;
        case 20: {
          // The caller owns the returned buffer and releases it with free. A refusal in any
          // operation ends the whole sequence, not just that step.
          int size_read = 0;
          free(ReadAllData(s, &size_read));
          if (size_read < 0) abort();
          break;
        }
      }
    }
  } catch (const Refused&) {
  }
  return 0;
}
