// Key states and key events.
#include "core/Input.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/Base.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "platform/Os.h"
#include "platform/Recording.h"

namespace {

const int kStepMs = 10;
// The longest stretch of time one gap between records replays.
const int kMaxGapMs = 10000;

// Motion from outside (a device, a recording) adds up without wrapping, and stays negatable.
int SaturatingAdd(int a, int b) {
  return (int)std::min<int64_t>(INT_MAX, std::max<int64_t>(-INT_MAX, (int64_t)a + b));
}

// The first multiple of the step at or after `t`.
int64_t StepAtOrAfter(int64_t t) { return t + (kStepMs - t % kStepMs) % kStepMs; }
const int kDoublePressMs = 200;
const int kFirstRepeatMs = 500;
const int kRepeatMs = 60;
const int kJoystickRefreshMs = 250;
const float kJoystickDeadZone = 0.2f;

// The characters keyboard keys type without and with Shift; 0 = none.
const int kNumAsciiEntries = 320;

struct AsciiTables {
  char unshifted[kNumAsciiEntries] = {};
  char shifted[kNumAsciiEntries] = {};

  AsciiTables() {
    // Printable keys other than the letters: key, character, character with Shift.
    static const char kPrintable[][3] = {
        {'\'', '\'', '"'}, {',', ',', '<'}, {'-', '-', '_'}, {'.', '.', '>'}, {'/', '/', '?'},
        {'0', '0', ')'},   {'1', '1', '!'}, {'2', '2', '@'}, {'3', '3', '#'}, {'4', '4', '$'},
        {'5', '5', '%'},   {'6', '6', '^'}, {'7', '7', '&'}, {'8', '8', '*'}, {'9', '9', '('},
        {';', ';', ':'},   {'=', '=', '+'}, {'[', '[', '{'}, {'\\', '\\', '|'}, {']', ']', '}'},
        {'`', '`', '`'},
    };
    for (const auto& p : kPrintable) Set(p[0], p[1], p[2]);
    for (char c : {kKeyBackspace, kKeyTab, kKeyEnter, kKeyEscape, kKeySpace}) Set(c, c, c);
    for (int i = 0; i < 26; ++i) Set('a' + i, 'a' + i, 'A' + i);
    const char kPad[] = {'/', '*', '-', '+', '\r', '.'};
    for (int i = 0; i < 6; ++i) Set(kKeyPadDivide + i, kPad[i], kPad[i]);
  }

  void Set(int index, char plain, char with_shift) {
    unshifted[index] = plain;
    shifted[index] = with_shift;
  }
};

}  // namespace

// KeyState

KeyEvent::Type KeyState::SetDown(bool down, bool counts_as_press) {
  if (down == is_down) return KeyEvent::Nothing;
  is_down = down;
  is_down_frame = is_down_frame || down;
  if (!down) {
    was_released_frame = true;
    return KeyEvent::Release;
  }
  if (!counts_as_press) return KeyEvent::Nothing;
  was_pressed_or_repeated_frame = true;
  was_pressed_frame = true;
  if (double_press_countdown > 0) {
    double_press_countdown = 0;
    return KeyEvent::DoublePress;
  }
  double_press_countdown = kDoublePressMs;
  return KeyEvent::Press;
}

void KeyState::Accumulate(int dt) {
  frame_press_amount = (total_frame_time * frame_press_amount + dt * press_amount) / (total_frame_time + dt);
  total_frame_time += dt;
  if (double_press_countdown > 0) double_press_countdown -= dt;
}

void KeyState::MarkPress(KeyEvent::Type type) {
  ASSERT(type == KeyEvent::RepeatPress || type == KeyEvent::Press || type == KeyEvent::DoublePress);
  was_pressed_or_repeated_frame = true;
  if (type != KeyEvent::RepeatPress) was_pressed_frame = true;
}

void KeyState::EndFrame() {
  frame_press_amount = press_amount;
  total_frame_time = 0;
  is_down_frame = is_down;
  was_pressed_or_repeated_frame = false;
  was_pressed_frame = false;
  was_released_frame = false;
}

// PhysicalKeyState

KeyEvent::Type PhysicalKeyState::SetAmount(float amount) {
  raw_amount = amount;
  if (amount > 0) {
    press_amount = amount;
    hold_countdown = release_delay;
    if (!is_down) {
      repeat_countdown = kFirstRepeatMs;
      return SetDown(true, true);
    }
    return repeat_on_input ? KeyEvent::RepeatPress : KeyEvent::Nothing;
  }
  if (!is_down) return KeyEvent::Nothing;
  if (release_delay == 0) return Release();
  // Held for the release delay; the step releases it.
  if (!repeat_on_input) press_amount = 0;
  return KeyEvent::Nothing;
}

KeyEvent::Type PhysicalKeyState::Step(int dt) {
  if (dt == 0) return KeyEvent::Nothing;
  Accumulate(dt);
  if (is_down && raw_amount == 0) {
    hold_countdown -= dt;
    if (hold_countdown <= 0) return Release();
  } else if (is_down && !repeat_on_input) {
    repeat_countdown -= dt;
    if (repeat_countdown <= 0) {
      MarkPress(KeyEvent::RepeatPress);
      repeat_countdown += kRepeatMs;
      return KeyEvent::RepeatPress;
    }
  }
  return KeyEvent::Nothing;
}

KeyEvent::Type PhysicalKeyState::Release() {
  press_amount = 0;
  return SetDown(false, false);
}

// KeyListener

void KeyListener::StartListening() {
  if (listener_id_ == 0) listener_id_ = input()->listeners_.push_back(this);
}

void KeyListener::StopListening() {
  if (listener_id_ == 0) return;
  input()->listeners_.erase(listener_id_);
  listener_id_ = 0;
}

// Input

Input::Input(QuibWindow* window)
    : window_(window),
      replay_time_(0),
      is_replay_time_set_(false),
      client_x_(0),
      client_y_(0),
      num_lock_(false),
      caps_lock_(false),
      mouse_sensitivity_(1.0f),
      mouse_x_(0),
      mouse_y_(0),
      mouse_dx_(0),
      mouse_dy_(0),
      cursor_visible_request_(true),
      is_cursor_shown_(true),
      joystick_refresh_timer_(kJoystickRefreshMs),
      is_joystick_refresh_requested_(true),
      keyboard_states_(kNumKeyboardKeys),
      any_joystick_states_(kNumJoystickKeys) {
  // Mouse motion fades out over a short hold; a wheel notch holds its keys a little longer
  // and counts every further notch as a repeat.
  for (int i = kKeyMouseUp; i <= kKeyMouseLeft; ++i) keyboard_states_[i].release_delay = 100;
  for (int i = kKeyMouseWheelUp; i <= kKeyMouseWheelDown; ++i) {
    keyboard_states_[i].release_delay = 150;
    keyboard_states_[i].repeat_on_input = true;
  }
}

const KeyState* Input::GetKeyState(Key key) const {
  if (key.device == kDeviceKeyboard) {
    ASSERT(key.index >= 0 && key.index < kNumKeyboardKeys);
    return &keyboard_states_[key.index];
  }
  if (key.device == kDeviceAnyJoystick) {
    ASSERT(key.index >= 0 && key.index < kNumJoystickKeys);
    return &any_joystick_states_[key.index];
  }
  if (key.device == kDeviceDerived) {
    ASSERT(key.index >= 0 && key.index < GetNumDerivedKeys());
    // A key allocated since the last step has no state yet.
    return key.index < (int)derived_states_.size() ? &derived_states_[key.index] : 0;
  }
  ASSERT(key.device >= 0 && key.index >= 0 && key.index < kNumJoystickKeys);
  return key.device < (int)joystick_states_.size() ? &joystick_states_[key.device][key.index] : 0;
}

PhysicalKeyState* Input::GetPhysicalState(Key key) {
  if (key.device == kDeviceKeyboard) return &keyboard_states_[key.index];
  return key.device < (int)joystick_states_.size() ? &joystick_states_[key.device][key.index] : 0;
}

bool Input::IsKeyDown(Key key) const {
  const KeyState* state = GetKeyState(key);
  return state && state->is_down;
}

bool Input::IsKeyDownFrame(Key key) const {
  const KeyState* state = GetKeyState(key);
  return state && state->is_down_frame;
}

bool Input::WasKeyPressed(Key key, bool count_repeats) const {
  const KeyState* state = GetKeyState(key);
  return state && (count_repeats ? state->was_pressed_or_repeated_frame : state->was_pressed_frame);
}

float Input::GetKeyPressAmount(Key key) const {
  const KeyState* state = GetKeyState(key);
  return state ? state->press_amount : 0;
}

void Input::SetMousePosition(int x, int y) {
  Os::SetMousePosition(x + window_->GetPictureX(), y + window_->GetPictureY());
}

void Input::SetMouseCursorVisible(bool visible) {
  cursor_visible_request_ = visible;
  UpdateCursorVisibility();
}

void Input::UpdateCursorVisibility() {
  bool outside = mouse_x_ < 0 || mouse_y_ < 0 || mouse_x_ >= window_->GetWidth() || mouse_y_ >= window_->GetHeight();
  bool show = cursor_visible_request_ || !window_->IsInFocus() || outside;
  if (show == is_cursor_shown_) return;
  Os::ShowMouseCursor(show);
  is_cursor_shown_ = show;
}

Key Input::GetKeyPress(bool mouse_buttons, bool modifiers, bool motion) const {
  for (Key key : keys_pressed_frame_) {
    if (key.IsDerivedKey()) continue;
    if (key.IsMouseKey() && !key.IsMotionKey() && !mouse_buttons) continue;
    if (key.IsModifierKey() && !modifiers) continue;
    if (key.IsMotionKey() && !motion) continue;
    return key;
  }
  return kNoKey;
}

Key Input::WaitForKeyPress(bool mouse_buttons, bool modifiers, bool motion) {
  system()->Think();
  // A closed window sends no more keys.
  while (window_->IsCreated()) {
    system()->Think();
    Key key = GetKeyPress(mouse_buttons, modifiers, motion);
    if (key != kNoKey) return key;
  }
  return kNoKey;
}

template <class Visit>
void Input::ForEachPhysicalKey(Visit visit) {
  for (int i = 0; i < kNumKeyboardKeys; ++i) visit(KeyboardKey(i), &keyboard_states_[i]);
  for (int j = 0; j < (int)joystick_states_.size(); ++j)
    for (int i = 0; i < kNumJoystickKeys; ++i) visit(Key(i, j), &joystick_states_[j][i]);
}

void Input::Step(bool reset, int dt) {
  std::vector<OsKeyEvent> os_events;
  Recording::GetInputEvents(window_->GetOsData(), &os_events);
  Step(reset, dt, os_events);
}

void Input::Step(bool reset, int dt, const std::vector<OsKeyEvent>& os_events) {
  // Bindings may have changed since the last step.
  derived_states_.resize(GetNumDerivedKeys());
  for (int i = 0; i < (int)derived_states_.size(); ++i) {
    std::vector<Key> releases;
    EvaluateDerived(i, &releases);
    if (!releases.empty()) Dispatch(KeyEvent{releases, KeyEvent::Release, 0});
  }
  UpdateCursorVisibility();
  RefreshJoysticks(&reset, dt);

  int n = (int)os_events.size();
  ASSERT(n > 0);
  client_x_ = window_->GetPictureX();
  client_y_ = window_->GetPictureY();
  if (reset) {
    TakeRecordState(os_events[n - 1]);
    ReleaseAll();
    // The dropped records' time is not replayed later.
    replay_time_ = os_events[n - 1].time;
    is_replay_time_set_ = true;
  }

  keys_down_frame_.clear();
  keys_pressed_frame_.clear();
  ForEachPhysicalKey([](Key, PhysicalKeyState* state) { state->EndFrame(); });
  for (KeyState& state : any_joystick_states_) state.EndFrame();
  for (KeyState& state : derived_states_) state.EndFrame();

  if (!reset) {
    for (int i = 0; i < n; ++i) {
      const OsKeyEvent& record = os_events[i];
      int time = record.time;
      if (!is_replay_time_set_) {
        replay_time_ = time;
        is_replay_time_set_ = true;
      }
      int previous = i > 0 ? os_events[i - 1].time : replay_time_;
      if (time >= replay_time_) replay_time_ = time;
      // Steps at the multiples of the step from the previous record's time on. Of a longer gap
      // (the process was stopped, a hostile recording) only the last steps run: by then every
      // hold, repeat and double-press countdown has run out as it would have.
      int64_t first = std::max(StepAtOrAfter(previous), StepAtOrAfter((int64_t)time - kMaxGapMs));
      for (int64_t s = first; s < time; s += kStepMs) ReplayStep();
      TakeRecordState(record);
      if (record.key == kNoKey) {
        mouse_dx_ = SaturatingAdd(mouse_dx_, record.dx);
        mouse_dy_ = SaturatingAdd(mouse_dy_, record.dy);
      } else {
        ASSERT(!os_events[i].key.IsDerivedKey());
        SetKeyAmount(record.key, record.amount);
      }
    }
  }

  ForEachPhysicalKey([this](Key key, PhysicalKeyState* state) {
    if (state->is_down_frame) keys_down_frame_.push_back(key);
  });
  for (int i = 0; i < kNumJoystickKeys; ++i)
    if (any_joystick_states_[i].is_down_frame) keys_down_frame_.push_back(Key(i, kDeviceAnyJoystick));
  for (int i = 0; i < (int)derived_states_.size(); ++i)
    if (derived_states_[i].is_down_frame) keys_down_frame_.push_back(Key(i, kDeviceDerived));
}

void Input::RefreshJoysticks(bool* reset, int dt) {
  if (joystick_refresh_timer_ < kJoystickRefreshMs) {
    joystick_refresh_timer_ += dt;
    return;
  }
  // Without a platform window there is nothing to enumerate yet.
  if (!window_->IsCreated()) return;
  if (is_joystick_refresh_requested_) {
    Os::RefreshJoysticks(window_->GetOsData());
    int n = Os::GetNumJoysticks(window_->GetOsData());
    if (n != (int)joystick_states_.size()) {
      *reset = true;
      joystick_states_.assign(n, std::vector<PhysicalKeyState>(kNumJoystickKeys));
    }
  }
  joystick_refresh_timer_ = 0;
  is_joystick_refresh_requested_ = false;
}

void Input::TakeRecordState(const OsKeyEvent& record) {
  num_lock_ = record.num_lock;
  caps_lock_ = record.caps_lock;
  mouse_x_ = record.cursor_x - client_x_;
  mouse_y_ = record.cursor_y - client_y_;
}

void Input::ReleaseAll() {
  ForEachPhysicalKey([this](Key key, PhysicalKeyState* state) {
    if (state->is_down) Send(key, state->Release());
  });
}

void Input::ReplayStep() {
  ForEachPhysicalKey([this](Key key, PhysicalKeyState* state) {
    KeyEvent::Type type = state->Step(kStepMs);
    if (type != KeyEvent::Nothing) Send(key, type);
  });
  for (KeyState& state : any_joystick_states_) state.Accumulate(kStepMs);
  for (KeyState& state : derived_states_) state.Accumulate(kStepMs);

  float f = mouse_sensitivity_ * 3 / 10;
  SetKeyAmount(KeyboardKey(kKeyMouseUp), -mouse_dy_ * f);
  SetKeyAmount(KeyboardKey(kKeyMouseRight), mouse_dx_ * f);
  SetKeyAmount(KeyboardKey(kKeyMouseDown), mouse_dy_ * f);
  SetKeyAmount(KeyboardKey(kKeyMouseLeft), -mouse_dx_ * f);
  mouse_dx_ = mouse_dy_ = 0;

  Dispatch(KeyEvent{{}, KeyEvent::Nothing, kStepMs});
}

void Input::SetKeyAmount(Key key, float amount) {
  PhysicalKeyState* state = GetPhysicalState(key);
  // Records of a joystick that went away since they were queued.
  if (!state) return;
  if (key.IsJoystickAxis()) amount = (amount - kJoystickDeadZone) / (1 - kJoystickDeadZone);
  amount = std::max(amount, 0.0f);
  float old = state->press_amount;
  KeyEvent::Type type = state->SetAmount(amount);
  if (type == KeyEvent::Nothing && amount == old) return;
  Send(key, type);
}

void Input::Send(Key key, KeyEvent::Type type) {
  std::vector<Key> releases;
  if (type == KeyEvent::Release) releases.push_back(key);
  if (key.device != kDeviceKeyboard) EvaluateAnyJoystick(key.index, &releases);
  for (int i = 0; i < (int)derived_states_.size(); ++i) EvaluateDerived(i, &releases);
  if (!releases.empty()) Dispatch(KeyEvent{releases, KeyEvent::Release, 0});
  if (type != KeyEvent::Press && type != KeyEvent::RepeatPress && type != KeyEvent::DoublePress) return;

  // Every computed key that this key's press holds down is pressed with it.
  std::vector<Key> presses(1, key);
  for (int i = 0; i < kNumJoystickKeys; ++i) {
    if (!any_joystick_states_[i].is_down) continue;
    bool triggered = false;
    for (Key k : presses) triggered = triggered || (k.device >= 0 && k.index == i);
    if (!triggered) continue;
    presses.push_back(Key(i, kDeviceAnyJoystick));
    any_joystick_states_[i].MarkPress(type);
  }
  for (int i = 0; i < (int)derived_states_.size(); ++i) {
    if (!derived_states_[i].is_down) continue;
    bool triggered = false;
    for (const DerivedKeyBinding& binding : GetDerivedKeyBindings(Key(i, kDeviceDerived)))
      triggered = triggered || (BindingHolds(binding) && std::find(presses.begin(), presses.end(),
                                                                    binding.trigger) != presses.end());
    if (!triggered) continue;
    presses.push_back(Key(i, kDeviceDerived));
    derived_states_[i].MarkPress(type);
  }
  Dispatch(KeyEvent{presses, type, 0});
}

void Input::EvaluateAnyJoystick(int index, std::vector<Key>* releases) {
  float amount = 0;
  for (const auto& joystick : joystick_states_) amount += joystick[index].press_amount;
  KeyState& state = any_joystick_states_[index];
  state.press_amount = amount;
  bool down = amount > 0;
  if (down != state.is_down && state.SetDown(down, false) == KeyEvent::Release)
    releases->push_back(Key(index, kDeviceAnyJoystick));
}

bool Input::BindingHolds(const DerivedKeyBinding& binding) const {
  for (size_t i = 0; i < binding.modifiers.size(); ++i)
    if (IsKeyDown(binding.modifiers[i]) != binding.down[i]) return false;
  return true;
}

void Input::EvaluateDerived(int index, std::vector<Key>* releases) {
  bool down = false;
  float amount = 0;
  for (const DerivedKeyBinding& binding : GetDerivedKeyBindings(Key(index, kDeviceDerived))) {
    if (!IsKeyDown(binding.trigger) || !BindingHolds(binding)) continue;
    down = true;
    amount += GetKeyPressAmount(binding.trigger);
  }
  KeyState& state = derived_states_[index];
  state.press_amount = amount;
  if (down != state.is_down && state.SetDown(down, false) == KeyEvent::Release)
    releases->push_back(Key(index, kDeviceDerived));
}

void Input::Dispatch(const KeyEvent& event) {
  if (event.IsPress()) keys_pressed_frame_.insert(keys_pressed_frame_.end(), event.keys.begin(), event.keys.end());
  window_->OnKeyEvent(event);
  for (ListId id = listeners_.Begin(); id != listeners_.End();) {
    // A listener may stop listening while it hears the event.
    ListId next = listeners_.Next(id);
    listeners_[id]->OnKeyEvent(event);
    id = next;
  }
}

char GetAsciiValue(Key key) {
  static const AsciiTables tables;
  Input* in = input();
  if (!key.IsKeyboardKey() || in->IsKeyDown(kKeyEitherAlt) || in->IsKeyDown(kKeyEitherControl)) return 0;
  if (key.index >= kKeyPad0 && key.index <= kKeyPad0 + 9 && in->IsNumLockOn()) return '0' + (key.index - kKeyPad0);
  bool shifted = in->IsKeyDown(kKeyEitherShift);
  if (key.index >= 'a' && key.index <= 'z' && in->IsCapsLockOn()) shifted = !shifted;
  return (shifted ? tables.shifted : tables.unshifted)[key.index];
}
