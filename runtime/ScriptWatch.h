// Notices when the game's scripts change on disk: every .lua file under the working directory,
// told apart by modification time and size, looked at no more than twice a second.
#ifndef TARNWICK_SCRIPTWATCH_H
#define TARNWICK_SCRIPTWATCH_H

#include <map>
#include <string>

#include "platform/Os.h"

class ScriptWatch {
 public:
  // Takes the scripts as they are now as the state to compare with; `now` is System::GetTime.
  void Start(int now);
  // Once half a second has gone by since the last look: what changed since then, as
  // "main.lua changed", "new.lua added" or "old.lua removed" (the first in path order), and the
  // scripts as they are now become the state to compare with. Empty when nothing changed.
  std::string Poll(int now);

 private:
  std::map<std::string, Os::FileStamp> Scan();

  std::map<std::string, Os::FileStamp> files_;
  int last_look_ = 0;
  bool warned_of_size_ = false;
};

#endif
