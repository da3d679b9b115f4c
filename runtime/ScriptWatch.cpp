// Script changes found by walking the game directory.
#include "ScriptWatch.h"

#include <vector>

#include "base/Base.h"
#include "core/System.h"

namespace {

const int kLookEveryMs = 500;
// A game directory is a few folders of scripts and assets; past these bounds it is something
// else (a home directory, a source tree with its build), and walking all of it twice a second
// would cost the game frames.
const int kMaxDepth = 8;
const size_t kMaxFolders = 1000;

}  // namespace

void ScriptWatch::Start(int now) {
  files_ = Scan();
  last_look_ = now;
}

std::string ScriptWatch::Poll(int now) {
  if (now - last_look_ < kLookEveryMs) return std::string();
  last_look_ = now;
  std::map<std::string, Os::FileStamp> files = Scan();
  std::string change;
  for (auto old = files_.begin(), current = files.begin(); change.empty();) {
    bool old_left = old != files_.end(), current_left = current != files.end();
    if (!old_left && !current_left) break;
    if (!current_left || (old_left && old->first < current->first)) {
      change = old->first + " removed";
    } else if (!old_left || current->first < old->first) {
      change = current->first + " added";
    } else if (old->second != current->second) {
      change = current->first + " changed";
    } else {
      ++old, ++current;
    }
  }
  files_.swap(files);
  return change;
}

std::map<std::string, Os::FileStamp> ScriptWatch::Scan() {
  std::map<std::string, Os::FileStamp> files;
  // Folders as paths ending in "/", the working directory as "".
  std::vector<std::pair<std::string, int>> folders = {{"", 0}};
  for (size_t i = 0; i < folders.size(); ++i) {
    std::string folder = folders[i].first;
    int depth = folders[i].second;
    for (const std::string& name : system()->ListFiles(folder, {"lua"}))
      files[folder + name] = Os::GetFileStamp(folder + name);
    if (depth == kMaxDepth) continue;
    for (const std::string& name : system()->ListSubdirectories(folder)) {
      if (name == "..") continue;
      if (folders.size() == kMaxFolders) {
        if (!warned_of_size_)
          LOG("Watching scripts in the first %d folders of the game directory only", (int)kMaxFolders);
        warned_of_size_ = true;
        break;
      }
      folders.push_back({folder + name + "/", depth + 1});
    }
  }
  return files;
}
