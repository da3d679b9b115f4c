// The shared test harness: runs the real game executable in a scratch directory and collects what
// a user would see; scratch directories, file helpers, the usual wrapper script.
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
  std::string dir;  // the scratch directory the game ran in (kept for inspection if the test fails)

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
// SDL_VIDEODRIVER=offscreen, SDL_AUDIODRIVER=dummy, TARNWICK_UNATTENDED=1, TMPDIR set to that
// directory and XDG_DATA_HOME to data-home in it unless `env` says otherwise. The run is killed
// after `timeout_seconds`. `executable` replaces build/tarnwick (for example a copy of it
// elsewhere, or another program).
GameResult RunGame(const std::map<std::string, std::string>& files, const std::vector<std::string>& args = {},
                   const std::vector<std::pair<std::string, std::string>>& env = {}, int timeout_seconds = 60,
                   const std::string& executable = std::string());

// Every message in `texts` appears in the run's log, in this order (a test expectation).
void ExpectInOrder(const GameResult& r, const std::vector<std::string>& texts);

// The usual data/wrap.lua: runs the main script with dofile and hands loop_wrap's milliseconds to
// the script's global function loop.
extern const char kWrapScript[];

std::string GameExecutable();
// A fresh directory, removed with its content when the running test passes (kept for inspection
// when it fails). Made outside a test, it lasts until the program ends, and is removed if every
// test passed.
std::string MakeScratchDirectory();
// A fresh directory that several tests share: removed when the program ends, if every test passed.
std::string MakeSharedScratchDirectory();
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

#endif
