// Recording and replaying runs.
#include "platform/Recording.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/Base.h"
#include "platform/Os.h"

namespace {

// The first word of the header line, written by StartRecording and compared by Parse. A file whose
// first line is anything but this word and a version is refused before an entry is read.
const char* kHeader = "tarnwick-recording";
// Written into each new recording and also the highest version Parse accepts. A change to what an
// entry looks like needs a higher number here, or older builds would misread the file instead of
// refusing it.
const int kVersion = 2;
// The first version that holds the scripts' readings.
const int kReadingsVersion = 2;

// A recording is data from outside. Its clock only runs forwards, and no gap in it is longer than
// any real run would leave between two records or two passes; the file is read no further than a
// long play session would fill.
const int kMaxTimeJumpMs = 3600 * 1000;
// Counted without the newline: a line of exactly 1024 bytes still passes, and the 1025th byte
// fails.
const size_t kMaxLineBytes = 1024;
// 64 << 20 is 67108864 bytes, 64 MiB. NextLine checks it after each line, so reading can run past
// it by one line at most.
const size_t kMaxFileBytes = 64 << 20;
// A Lua number holds every whole number up to here exactly.
const long long kMaxExactSeconds = 1LL << 53;

// The order matters twice: the values index kKindNames, and IsReading takes the range kTime to
// kSeed as the readings. A new reading belongs inside that range, with its name at the same place
// in the array below.
enum Kind { kFocus, kInput, kPass, kTime, kClock, kDate, kDateTable, kSeed };
const char* const kKindNames[] = {"focus", "input", "pass", "time", "clock", "date", "datetable", "seed"};

// One parsed entry of any kind. Only the members belonging to its kind are filled; the others keep
// their defaults, so a nil reading carries zeros and an empty text.
struct Entry {
  Kind kind;
  // The line the entry starts on, for messages; for an input batch that is its "input" line, not
  // that of a record.
  int line;
  bool is_in_focus = false;
  bool focus_changed = false;
  std::vector<OsKeyEvent> records;
  int ms = 0;
  // A reading: whether there was a value, and the value of its kind.
  bool known = true;
  // Holds the seconds of a time entry and also the value of a seed entry.
  long long integer = 0;
  double number = 0;
  std::string text;
  Recording::DateFields fields = {};
};

// Null while nothing is being recorded, which turns Write and Close into no-ops, so callers need
// not ask first.
FILE* gRecordFile = 0;
// The main thread writes the recording; a stop signal's last words end it from another thread.
std::mutex gRecordLock;

bool gReplaying = false;
std::string gReplayPath;
std::vector<Entry> gEntries;
// Index of the next entry to hand out. Take moves it on only when the kind matches, so after a
// mismatch it still points at the entry that did not fit.
size_t gNext = 0;
bool gHasEnd = false;
// The signal that ended the recorded run, 0 when none did.
int gEndSignal = 0;
// The version of the replayed file. Below kReadingsVersion the recording has no readings, and the
// game keeps the values it took from the machine.
int gVersion = kVersion;
int gLastLine = 0;
// Empty while the replay is sound. Once set it stays, and Take then hands out nothing more, so the
// first cause is the one reported.
std::string gReplayError;

// Reading ------------------------------------------------------------------------------------

class Parser {
 public:
  // Both arguments are kept as references and must outlive the parser; StartReplay uses it within
  // a single expression.
  Parser(const std::string& path, std::istream& in) : path_(path), in_(in) {}

  // Reads the header, then entries into gEntries until an end line, a signal line or the end of
  // the file. A file that simply stops is still accepted: gHasEnd stays false, and the replay runs
  // up to the cut before Take reports it.
  bool Parse(std::string* error) {
    std::vector<std::string> words;
    if (!NextLine(&words)) {
      if (!error_.empty()) return Fail(error, error_);
      *error = path_ + ": empty file, not a recording";
      return false;
    }
    if (words.size() != 2 || words[0] != kHeader) return Fail(error, "not a tarnwick recording");
    int version;
    if (!ToInt(words[1], 1, INT_MAX, &version)) return Fail(error, "bad format version");
    if (version > kVersion) return Fail(error, Format("format version %d, this program reads versions 1 to %d", version, kVersion));
    gVersion = version;
    while (NextLine(&words)) {
      Entry entry;
      entry.line = line_;
      if (words[0] == "end" && words.size() == 1) {
        // Stored before the blank lines are read, because these move line_ on.
        gLastLine = line_;
        if (!OnlyBlankLinesFollow("end", error)) return false;
        gHasEnd = true;
        return true;
      } else if (words[0] == "signal" && words.size() == 2) {
        if (!ToInt(words[1], 1, INT_MAX, &gEndSignal)) return Fail(error, "a signal is a number of 1 or more");
        gLastLine = line_;
        // gHasEnd stays false here, so IsReplayDone does not become true; the replay ends with
        // Take's message about the signal.
        return OnlyBlankLinesFollow("signal", error);
      } else if (words[0] == "focus" && words.size() == 3) {
        int in_focus, changed;
        if (!ToInt(words[1], 0, 1, &in_focus) || !ToInt(words[2], 0, 1, &changed))
          return Fail(error, "a focus state is two numbers, 0 or 1");
        entry.kind = kFocus;
        entry.is_in_focus = in_focus;
        entry.focus_changed = changed;
      } else if (words[0] == "input" && words.size() == 2) {
        int count;
        if (!ToInt(words[1], 1, INT_MAX, &count)) return Fail(error, "an input batch holds at least one record");
        entry.kind = kInput;
        // The count is only a loop bound and reserves no memory, so a huge number in a short file
        // fails at the end of the file. Each turn overwrites words, the batch's own line included.
        for (int i = 0; i < count; ++i) {
          if (!NextLine(&words)) {
            if (!error_.empty()) return Fail(error, error_);
            return Fail(error, Format("the file ends inside the input batch of line %d", entry.line));
          }
          OsKeyEvent record;
          if (!ToRecord(words, &record, error)) return false;
          if (record.time < 0) return Fail(error, "a time before the start of the run");
          // last_time_ runs on across batches, so time may not go back from one batch to the next
          // either. Equal times are fine.
          if (record.time < last_time_) return Fail(error, Format("the time goes back from %d to %d", last_time_, record.time));
          // The first record has no predecessor, so its distance from 0 is not limited. After
          // that, 5000 followed by 3605000 is just allowed and 3605001 is refused. Both times are
          // 0 or more and in order here, so the subtraction cannot overflow.
          if (has_time_ && record.time - last_time_ > kMaxTimeJumpMs)
            return Fail(error, Format("the time jumps from %d to %d, more than %d ms", last_time_, record.time, kMaxTimeJumpMs));
          last_time_ = record.time;
          has_time_ = true;
          entry.records.push_back(record);
        }
        if (entry.records.back().key != kNoKey)
          return Fail(error, "an input batch must end with a state record (key -2 -1)");
      } else if (words[0] == "pass" && words.size() == 2) {
        entry.kind = kPass;
        if (!ToInt(words[1], 0, INT_MAX, &entry.ms)) return Fail(error, "a pass takes 0 or more milliseconds");
        if (entry.ms > kMaxTimeJumpMs) return Fail(error, Format("a pass of more than %d ms", kMaxTimeJumpMs));
      } else if (version >= kReadingsVersion && IsReading(words[0], &entry.kind)) {
        if (!ToReading(words, &entry, error)) return false;
      } else {
        return Fail(error, "not an entry of a recording");
      }
      gEntries.push_back(entry);
    }
    // NextLine returns false both at the end of the file and on an error; only error_ tells them
    // apart.
    if (!error_.empty()) return Fail(error, error_);
    gLastLine = line_;
    return true;
  }

 private:
  // After the last entry only blank lines may follow, as an editor leaves them.
  bool OnlyBlankLinesFollow(const char* entry, std::string* error) {
    std::vector<std::string> words;
    while (NextLine(&words))
      if (words.size() > 1 || !words[0].empty()) return Fail(error, Format("text after the %s line", entry));
    if (!error_.empty()) return Fail(error, error_);
    return true;
  }

  // The words of the next line; false at the end of the file, or with error_ set when the line
  // or the file is too long. Empty lines are not allowed anywhere but after the end line, so a
  // damaged file does not pass for a shorter one.
  bool NextLine(std::vector<std::string>* words) {
    std::string text;
    // Taken byte by byte from the buffer, so the length limit stops an endless line before it is
    // all in memory.
    std::streambuf* in = in_.rdbuf();
    int c = in->sbumpc();
    if (c == EOF) return false;
    ++line_;
    for (; c != EOF && c != '\n'; c = in->sbumpc()) {
      if (text.size() == kMaxLineBytes) {
        error_ = Format("a line longer than %d bytes", (int)kMaxLineBytes);
        return false;
      }
      text += (char)c;
    }
    // The 1 stands for the newline, so empty lines count towards the file limit too.
    read_ += text.size() + 1;
    if (read_ > kMaxFileBytes) {
      error_ = Format("the recording goes on past %d MiB", (int)(kMaxFileBytes >> 20));
      return false;
    }
    words->clear();
    // Splitting at white space also drops a carriage return at the end of the line, which the
    // binary open leaves in.
    std::istringstream split(text);
    for (std::string word; split >> word;) words->push_back(word);
    // A blank line becomes one empty word, so words[0] can be read after every success. The empty
    // word matches no entry, which is how Parse rejects blank lines between entries.
    if (words->empty()) words->push_back(std::string());
    return true;
  }

  // Returns false in every case, so a caller can report and give up in one return statement.
  bool Fail(std::string* error, const std::string& what) {
    *error = Format("%s: line %d: %s", path_.c_str(), line_, what.c_str());
    return false;
  }

  static bool ToLong(const std::string& word, long long low, long long high, long long* value) {
    // For an empty word strtoll would stop at once on the terminating zero and pass as 0.
    if (word.empty()) return false;
    errno = 0;
    char* end;
    *value = strtoll(word.c_str(), &end, 10);
    return !*end && !errno && *value >= low && *value <= high;
  }

  static bool ToInt(const std::string& word, long low, long high, int* value) {
    long long v;
    if (!ToLong(word, low, high, &v)) return false;
    *value = (int)v;
    return true;
  }

  static bool IsReading(const std::string& word, Kind* kind) {
    for (int k = kTime; k <= kSeed; ++k)
      if (word == kKindNames[k]) {
        *kind = (Kind)k;
        return true;
      }
    return false;
  }

  bool ToReading(const std::vector<std::string>& words, Entry* entry, std::string* error) {
    // "nil" counts only for kinds that can lack a value. For clock and seed it goes on to the
    // number check and fails there.
    entry->known = !(words.size() == 2 && words[1] == "nil" && entry->kind != kClock && entry->kind != kSeed);
    if (!entry->known) return true;
    switch (entry->kind) {
      case kTime:
        if (words.size() != 2 || !ToLong(words[1], -kMaxExactSeconds, kMaxExactSeconds, &entry->integer))
          return Fail(error, "a time is a whole number of seconds, or nil");
        return true;
      case kClock: {
        char* end;
        errno = 0;
        // end is set only when there are two words; the condition below tests the word count
        // first, so it does not read end otherwise.
        if (words.size() == 2) entry->number = strtod(words[1].c_str(), &end);
        if (words.size() != 2 || *end || errno || !std::isfinite(entry->number) || entry->number < 0)
          return Fail(error, "a clock reading is a number of seconds, 0 or more");
        return true;
      }
      case kDate:
        // The text has an opening quote and no closing one, as Date writes it. The quote keeps an
        // empty date a word of its own and a date reading "nil" apart from a missing one.
        if (words.size() != 2 || words[1][0] != '"' || !Unescape(words[1].substr(1), &entry->text))
          return Fail(error, "a date is nil or a quoted text with %XX escapes");
        if (entry->text.size() > Recording::kMaxDateBytes)
          return Fail(error, Format("a date longer than %d bytes", (int)Recording::kMaxDateBytes));
        return true;
      case kDateTable: {
        Recording::DateFields& f = entry->fields;
        // The order of the nine numbers must stay that of the format in DateTable.
        if (words.size() != 10 || !ToInt(words[1], INT_MIN, INT_MAX, &f.year) || !ToInt(words[2], 1, 12, &f.month) ||
            !ToInt(words[3], 1, 31, &f.day) || !ToInt(words[4], 0, 23, &f.hour) || !ToInt(words[5], 0, 59, &f.minute) ||
            !ToInt(words[6], 0, 61, &f.second) || !ToInt(words[7], 1, 7, &f.weekday) ||
            !ToInt(words[8], 1, 366, &f.year_day) || !ToInt(words[9], -1, 1, &f.dst))
          return Fail(error, "a date table is nine numbers in their ranges, or nil");
        return true;
      }
      default:
        if (words.size() != 2 || !ToLong(words[1], INT_MIN, INT_MAX, &entry->integer))
          return Fail(error, "a seed is a whole number");
        return true;
    }
  }

  // The text of a date entry: printable bytes as they are, the rest as %XX.
  static bool Unescape(const std::string& word, std::string* text) {
    for (size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%') {
        *text += word[i];
        continue;
      }
      unsigned value;
      // Both digits must lie inside the word: "%20" has size 3 and passes at i = 0, "%2" has size
      // 2 and fails. The isxdigit tests are needed because sscanf alone would accept a sign, white
      // space or a single digit.
      if (i + 2 >= word.size() || !isxdigit((unsigned char)word[i + 1]) || !isxdigit((unsigned char)word[i + 2]) ||
          sscanf(word.c_str() + i + 1, "%2x", &value) != 1)
        return false;
      *text += (char)value;
      i += 2;
    }
    return true;
  }

  // The word order is that of the record line in GetInputEvents; the two must change together.
  bool ToRecord(const std::vector<std::string>& words, OsKeyEvent* record, std::string* error) {
    if (words.size() != 10) return Fail(error, "an input record is ten numbers");
    int index, device, num_lock, caps_lock;
    char* end;
    errno = 0;
    record->amount = strtof(words[2].c_str(), &end);
    bool amount_ok = !words[2].empty() && !*end && !errno && std::isfinite(record->amount);
    if (!ToInt(words[0], SHRT_MIN, SHRT_MAX, &index) || !ToInt(words[1], SHRT_MIN, SHRT_MAX, &device) || !amount_ok ||
        !ToInt(words[3], INT_MIN, INT_MAX, &record->dx) || !ToInt(words[4], INT_MIN, INT_MAX, &record->dy) ||
        !ToInt(words[5], INT_MIN, INT_MAX, &record->time) || !ToInt(words[6], INT_MIN, INT_MAX, &record->cursor_x) ||
        !ToInt(words[7], INT_MIN, INT_MAX, &record->cursor_y) || !ToInt(words[8], 0, 1, &num_lock) ||
        !ToInt(words[9], 0, 1, &caps_lock))
      return Fail(error, "an input record is ten numbers");
    record->key = Key(index, device);
    record->num_lock = num_lock;
    record->caps_lock = caps_lock;
    // Only keys the Os layer itself reports: keyboard and mouse keys, and joystick keys.
    bool known = record->key == kNoKey ||
                 (device == kDeviceKeyboard && index >= 0 && index < kNumKeyboardKeys) ||
                 (device >= 0 && index >= 0 && index < kNumJoystickKeys);
    if (!known) return Fail(error, Format("no such key: %d %d", index, device));
    return true;
  }

  const std::string& path_;
  std::istream& in_;
  int line_ = 0;
  size_t read_ = 0;
  std::string error_;
  int last_time_ = 0;
  bool has_time_ = false;
};

// Replaying ----------------------------------------------------------------------------------

const char* Describe(size_t at) { return at < gEntries.size() ? kKindNames[gEntries[at].kind] : "end"; }

// The next entry when it is of the kind the game asks for; else the replay is broken.
const Entry* Take(Kind kind) {
  // Take returns null once the replay is broken, so each caller needs a fallback. The pointers it
  // returns stay valid because gEntries does not change after parsing.
  if (!gReplayError.empty()) return 0;
  if (gNext < gEntries.size() && gEntries[gNext].kind == kind) return &gEntries[gNext++];
  if (gNext == gEntries.size() && gEndSignal)
    gReplayError = Format("%s: the recorded run was ended by signal %d at line %d", gReplayPath.c_str(), gEndSignal,
                          gLastLine);
  else if (gNext == gEntries.size() && !gHasEnd)
    gReplayError = Format("%s: the recording stops at line %d without an end line (cut short, or the recorded run crashed)",
                          gReplayPath.c_str(), gLastLine);
  else
    gReplayError = Format("%s: line %d: the game asks for %s where the recording has %s; it is not a recording of this game",
                          gReplayPath.c_str(), gNext < gEntries.size() ? gEntries[gNext].line : gLastLine,
                          kKindNames[kind], Describe(gNext));
  return 0;
}

// The recorded reading of `kind`, or none while the game reads the machine (a version-1 replay)
// or once the replay is broken.
const Entry* Reading(Kind kind) { return gReplaying && gVersion >= kReadingsVersion ? Take(kind) : 0; }

// Writing ------------------------------------------------------------------------------------

void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The lock covers one call, so a closing line from another thread cannot land in the middle of a
// formatted entry.
void Write(const char* format, ...) {
  std::lock_guard<std::mutex> lock(gRecordLock);
  if (!gRecordFile) return;
  va_list args;
  va_start(args, format);
  vfprintf(gRecordFile, format, args);
  va_end(args);
}

}  // namespace

void Recording::StartRecording(FILE* file) {
  // Set first, since Write below needs it for the header. The buffering must be chosen before
  // anything is written to the stream.
  gRecordFile = file;
  // A crash ends the process without flushing: every entry must be in the file once made.
  setvbuf(gRecordFile, 0, _IOLBF, 0);
  Write("%s %d\n", kHeader, kVersion);
}

bool Recording::StartReplay(const std::string& path, std::string* error) {
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) {
    *error = Format("%s: cannot read the recording: %s", path.c_str(), strerror(errno));
    return false;
  }
  gReplayPath = path;
  if (!Parser(path, in).Parse(error)) return false;
  // Set only after the whole file has parsed; after a failure the game goes on reading the
  // machine.
  gReplaying = true;
  return true;
}

void Recording::GetFocusState(OsWindowData* data, bool* is_in_focus, bool* focus_changed) {
  // The Os is asked during a replay too, and its answer is then replaced. What is written below is
  // the value the game receives, so a replay can itself be recorded.
  Os::GetFocusState(data, is_in_focus, focus_changed);
  if (gReplaying) {
    const Entry* entry = Take(kFocus);
    *is_in_focus = entry ? entry->is_in_focus : true;
    *focus_changed = entry ? entry->focus_changed : false;
  }
  Write("focus %d %d\n", *is_in_focus ? 1 : 0, *focus_changed ? 1 : 0);
}

void Recording::GetInputEvents(OsWindowData* data, std::vector<OsKeyEvent>* events) {
  Os::GetInputEvents(data, events);
  if (gReplaying) {
    const Entry* entry = Take(kInput);
    // A broken replay still hands out a well-formed batch; the game stops after this frame.
    *events = entry ? entry->records : std::vector<OsKeyEvent>(1);
  }
  // Nine significant digits bring a float back exactly, so amount survives the round trip through
  // text.
  Write("input %d\n", (int)events->size());
  for (const OsKeyEvent& e : *events)
    Write("%d %d %.9g %d %d %d %d %d %d %d\n", e.key.index, e.key.device, e.amount, e.dx, e.dy, e.time, e.cursor_x,
          e.cursor_y, e.num_lock ? 1 : 0, e.caps_lock ? 1 : 0);
}

bool Recording::WindowClosesNow() {
  // Every pass the window takes part in begins with its focus state.
  return gReplaying && gReplayError.empty() && gNext < gEntries.size() && gEntries[gNext].kind == kPass;
}

// Returns the milliseconds the game must use for this pass: the measured ones, or the recorded
// ones in a replay, or 0 once the replay is broken.
int Recording::Pass(int measured) {
  int ms = measured;
  if (gReplaying) {
    const Entry* entry = Take(kPass);
    ms = entry ? entry->ms : 0;
  }
  Write("pass %d\n", ms);
  return ms;
}

// The caller passes in what it read from the machine. Without a recorded reading that value stays
// and is written; otherwise it is replaced first. Clock, DateTable and Seed work the same way.
void Recording::Time(bool* known, long long* seconds) {
  if (const Entry* entry = Reading(kTime)) {
    *known = entry->known;
    *seconds = entry->integer;
  }
  if (*known)
    Write("time %lld\n", *seconds);
  else
    Write("time nil\n");
}

void Recording::Clock(double* seconds) {
  if (const Entry* entry = Reading(kClock)) *seconds = entry->number;
  // Seventeen significant digits bring a double back exactly.
  Write("clock %.17g\n", *seconds);
}

bool Recording::Date(bool* known, std::string* text) {
  // A replay refuses the calls the recording refused: the same format gives as long a text.
  bool readings = gRecordFile || (gReplaying && gVersion >= kReadingsVersion);
  // Refused before Reading and Write, so the refused call neither uses up nor leaves an entry, and
  // recording and replay stay in step.
  if (readings && *known && text->size() > kMaxDateBytes) return false;
  if (const Entry* entry = Reading(kDate)) {
    *known = entry->known;
    *text = entry->text;
  }
  if (!*known) {
    Write("date nil\n");
    return true;
  }
  // Escaping the text is work only a recording needs.
  if (!gRecordFile) return true;
  std::string word;
  // Spaces are escaped because the parser splits at white space, and % because it starts an
  // escape: "5 %" becomes "5%20%25". Bytes above 126 are escaped whether char is signed or not, as
  // a negative value fails the first comparison.
  for (char c : *text)
    word += c > ' ' && c <= '~' && c != '%' ? std::string(1, c) : Format("%%%02X", (unsigned char)c);
  Write("date \"%s\n", word.c_str());
  return true;
}

void Recording::DateTable(bool* known, DateFields* fields) {
  if (const Entry* entry = Reading(kDateTable)) {
    *known = entry->known;
    *fields = entry->fields;
  }
  const DateFields& f = *fields;
  if (*known)
    Write("datetable %d %d %d %d %d %d %d %d %d\n", f.year, f.month, f.day, f.hour, f.minute, f.second, f.weekday,
          f.year_day, f.dst);
  else
    Write("datetable nil\n");
}

void Recording::Seed(int* seed) {
  // The parser admits only seeds within the range of int, so the cast loses nothing.
  if (const Entry* entry = Reading(kSeed)) *seed = (int)entry->integer;
  Write("seed %d\n", *seed);
}

// True only if the file had an end line and every entry was taken. A cut or signalled recording
// reports an error at the next Take instead.
bool Recording::IsReplayDone() { return gReplaying && gHasEnd && gNext == gEntries.size(); }

const std::string& Recording::GetReplayError() { return gReplayError; }

namespace {

// The last line, and the file closed.
bool Close(const char* last_line) {
  // The lock is shared with Write. Whoever closes first writes the last line; a later Finish or
  // EndBySignal finds no file and adds nothing.
  std::lock_guard<std::mutex> lock(gRecordLock);
  if (!gRecordFile) return true;
  fputs(last_line, gRecordFile);
  // The error flag must be read before fclose, which ends the stream's life.
  bool ok = !ferror(gRecordFile);
  // fclose stands first so that it runs even after an earlier error; it can fail itself when it
  // flushes.
  ok = fclose(gRecordFile) == 0 && ok;
  gRecordFile = 0;
  return ok;
}

}  // namespace

bool Recording::Finish() { return Close("end\n"); }

void Recording::EndBySignal(int signal_number) { Close(Format("signal %d\n", signal_number).c_str()); }
