// kvdata: named blocks of key/value strings in a human-editable text form. readKvData takes one
// block at a time from a stream; toText writes one block. Values may span several lines.
//
//   player {
//     name=Ann
//     hp=10    # comments run to the end of the line
//   }
#ifndef TARNWICK_PARSE_H
#define TARNWICK_PARSE_H

#include <istream>
#include <map>
#include <string>

struct KvData {
  std::string category;
  std::map<std::string, std::string> kv;

  // The block as text; a value holding "=", "#" or a non-printable character is fatal.
  std::string toText() const;

  // Accessors that are fatal when the key is missing.
  const std::string& read(const std::string& key) const;
  std::string consume(const std::string& key);

  // consume() every key, then checkDone() proves nothing was left unread.
  bool isDone() const;
  void checkDone() const;

  // For messages: never fails.
  std::string valueOrMissing(const std::string& key) const;
  std::string debugString() const;
};

// Reads the next block into *out (cleared first). Returns the stream, failed when there was no
// further block. The counters are both given or both null; given, they keep counting from where
// the previous block ended and leave the line numbers of the header and of the closing "}".
std::istream& readKvData(std::istream& stream, KvData* out, int* linenum, int* endline);

#endif
