// kvdata text format.
#include "parse.h"

#include <vector>

#include "base/Base.h"
#include "debug.h"
#include "util.h"

using std::string;
using std::vector;

// Each line of a value gets its own "key=" line: "a\nb" under k is written as k=a and k=b, which
// readKvData joins again with a newline.
string KvData::toText() const {
  string text = Format("%s {\n", category.c_str());
  for (const auto& pair : kv) {
    vector<string> remu = tokenize(pair.second, "\n");
    for (size_t i = 0; i < remu.size(); ++i) {
      for (size_t j = 0; j < remu[i].size(); ++j) {
        // Reading back would split the line at "=" and cut it at "#", so a value may hold neither.
        CHECK(remu[i][j] != '=');
        CHECK(remu[i][j] != '#');
        if (remu[i][j] < 32 || remu[i][j] > 126) CHECK(0);
      }
      text += Format("  %s=%s\n", pair.first.c_str(), remu[i].c_str());
    }
  }
  return text + "}\n";
}

const string& KvData::read(const string& key) const {
  if (!kv.count(key)) LOG("Couldn't find key %s in kvdata %s\n", key.c_str(), toText().c_str());
  CHECK(kv.count(key));
  return kv.find(key)->second;
}

string KvData::consume(const string& key) {
  if (kv.count(key) != 1) LOG("Failed to read key \"%s\" in object \"%s\"\n", key.c_str(), category.c_str());
  CHECK(kv.count(key) == 1);
  // Copied first, because erase destroys the stored string.
  string value = kv[key];
  kv.erase(key);
  return value;
}

bool KvData::isDone() const { return kv.empty(); }

void KvData::checkDone() const { CHECK(isDone()); }

string KvData::valueOrMissing(const string& key) const {
  std::map<string, string>::const_iterator found = kv.find(key);
  if (found == kv.end()) return Format("(missing key %s)", key.c_str());
  return found->second;
}

string KvData::debugString() const {
  string text = "\"" + category + "\" : ";
  for (const auto& pair : kv) text += "{ \"" + pair.first + "\" -> \"" + pair.second + "\" }, ";
  return text;
}

std::istream& readKvData(std::istream& stream, KvData* out, int* linenum, int* endline) {
  CHECK(!linenum == !endline);
  // Counting resumes where the last block ended: with *endline at 4 and the header two lines
  // further on, both counters become 6, and the body then advances only *endline.
  if (linenum) *linenum = *endline;
  out->category.clear();
  out->kv.clear();

  string line;
  readCleanLine(stream, &line, linenum);
  if (endline) *endline = *linenum;
  // A stream that ends before a header is the normal end of input; one that ends inside a block is
  // fatal below.
  if (!stream) return stream;

  vector<string> tok = tokenize(line, " ");
  CHECK(tok.size() == 2);
  CHECK(tok[1] == "{");
  out->category = tok[0];

  while (true) {
    if (!readCleanLine(stream, &line, endline)) CHECK(0);
    if (line == "}") break;
    tok = tokenize(line, "=");
    // "hp=" gives one token and means an empty value; "a=b=c" gives three and is fatal.
    CHECK(tok.size() == 1 || tok.size() == 2);
    string value = tok.size() == 2 ? tok[1] : string();
    std::map<string, string>::iterator existing = out->kv.find(tok[0]);
    // A repeated key extends its value by a line instead of replacing it.
    if (existing == out->kv.end())
      out->kv[tok[0]] = value;
    else
      existing->second += "\n" + value;
  }
  return stream;
}
