// Crash reporting.
#include "debug_911_on.h"

#include <deque>

namespace {

const size_t kHistoryLines = 10000;

std::deque<std::string>& logHistory() {
  static std::deque<std::string>* history = new std::deque<std::string>;
  return *history;
}

}  // namespace

void addToLogHistory(const std::string& line) {
  std::deque<std::string>& history = logHistory();
  history.push_back(line);
  if (history.size() > kHistoryLines) history.pop_front();
}

void reportCrash(const char* file, int line) {
  // The dump file and the reporter launch come with the crash-reporting work.
}
