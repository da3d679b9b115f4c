// Keys and input.
#include "Input.h"

#include <algorithm>

#include "Base.h"
#include "Os.h"
#include "QuibWindow.h"
#include "Recording.h"

// Looks keys up in an event and takes each frame's raw records from Recording.
bool KeyEvent::HasKey(const Key& key) const { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

void Input::Step(bool reset, int dt) {
  std::vector<OsKeyEvent> os_events;
  Recording::GetInputEvents(window_->GetOsData(), &os_events);
  int n = (int)os_events.size();
  // Holds because a state record ends every batch.
  ASSERT(n > 0);
}
