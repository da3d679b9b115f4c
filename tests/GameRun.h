// Runs the real game executable in a scratch directory and collects what a user would see.
#ifndef TARNWICK_TESTS_GAMERUN_H
#define TARNWICK_TESTS_GAMERUN_H

#include <map>
#include <string>
#include <utility>
#include <vector>

struct GameResult {
  int exit_code;    // the process's exit status, or 128 + signal number
  std::string out;  // standard output: the log lines
  std::string err;  // standard error
  std::string dir;  // the scratch directory the game ran in (kept for inspection)

  // The log messages without their "[f%d %.3fs file:line] " prefix, one per line.
  std::vector<std::string> Messages() const;
  // Index of the first message at or after `from` that contains `text`, or -1.
  int Find(const std::string& text, int from = 0) const;
  // The first of `texts` that is not found after the ones before it; empty when all are there.
  std::string MissingInOrder(const std::vector<std::string>& texts) const;
};

// The game's font file, and the font that stands in for it in test runs.
extern const char kGameFontName[];
extern const char kStandInFontPath[];

// Runs build/tarnwick in a fresh directory holding `files` (relative path -> content) and the
// stand-in font under the game font's name unless `files` names that file, with
// SDL_VIDEODRIVER=offscreen, SDL_AUDIODRIVER=dummy, TARNWICK_UNATTENDED=1 and TMPDIR set to that
// directory unless `env` says otherwise. The run is killed after `timeout_seconds`. `executable`
// replaces build/tarnwick (for example a copy of it elsewhere).
GameResult RunGame(const std::map<std::string, std::string>& files, const std::vector<std::string>& args = {},
                   const std::vector<std::pair<std::string, std::string>>& env = {}, int timeout_seconds = 60,
                   const std::string& executable = std::string());

// The executable under test and a scratch directory helper for other end-to-end tests.
std::string GameExecutable();
std::string MakeScratchDirectory();
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

#endif
