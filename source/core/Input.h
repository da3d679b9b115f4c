// The window's input object: per-key state built from the Os layer's input records, replayed
// in fixed 10 ms steps so that timing does not depend on the frame rate; auto-repeat, double
// presses, derived keys, mouse and cursor state, and the key events it hands to the window and
// to key listeners; and the characters keys type. The per-frame flags describe the frame of the
// last input step.
#ifndef TARNWICK_INPUT_H
#define TARNWICK_INPUT_H

#include <vector>

#include "core/QuibFrameBase.h"
#include "platform/Key.h"

class QuibWindow;

// The state of a derived or any-joystick key, and the common part of a physical key's.
struct KeyState {
  float press_amount = 0;
  // Time-weighted average of the press amount over the frame so far.
  float frame_press_amount = 0;
  bool is_down = false;
  bool is_down_frame = false;
  int total_frame_time = 0;
  // Positive for a while after a press; a press meanwhile is a double press.
  int double_press_countdown = 0;
  bool was_pressed_or_repeated_frame = false;
  bool was_pressed_frame = false;
  bool was_released_frame = false;

  // The event the change makes: a release, a press or double press when it counts as one,
  // else Nothing.
  KeyEvent::Type SetDown(bool down, bool counts_as_press);
  void Accumulate(int dt);
  void MarkPress(KeyEvent::Type type);
  void EndFrame();
};

// Keyboard, mouse and per-joystick keys: the amount the platform reports, and the timing of
// auto-repeat and of delayed releases.
struct PhysicalKeyState : KeyState {
  float raw_amount = 0;
  int hold_countdown = 0;
  // How long a key stays down after its amount went to 0; 0 releases at once.
  int release_delay = 0;
  // No timed auto-repeat: a new amount while down counts as a repeat instead.
  bool repeat_on_input = false;
  int repeat_countdown = 0;

  KeyEvent::Type SetAmount(float amount);
  KeyEvent::Type Step(int dt);
  KeyEvent::Type Release();
};

// Something that hears every key event after the window; it unregisters itself when
// destroyed.
class KeyListener {
 public:
  virtual ~KeyListener() { StopListening(); }
  virtual void OnKeyEvent(const KeyEvent& event) = 0;
  // Registering twice is ignored.
  void StartListening();
  void StopListening();

 private:
  ListId listener_id_ = 0;
};

class Input {
 public:
  explicit Input(QuibWindow* window);

  // The state record of a key, or null for a joystick that is not present.
  const KeyState* GetKeyState(Key key) const;
  bool IsKeyDown(Key key) const;
  bool IsKeyDownFrame(Key key) const;
  // With count_repeats, auto-repeats count as presses.
  bool WasKeyPressed(Key key, bool count_repeats) const;
  float GetKeyPressAmount(Key key) const;
  const std::vector<Key>& GetKeysDownFrame() const { return keys_down_frame_; }
  const std::vector<Key>& GetKeysPressedFrame() const { return keys_pressed_frame_; }

  // Window pixels.
  int GetMouseX() const { return mouse_x_; }
  int GetMouseY() const { return mouse_y_; }
  void SetMousePosition(int x, int y);
  // Hiding applies only while the pointer is over the focused window's client area.
  void SetMouseCursorVisible(bool visible);
  void SetMouseSensitivity(float sensitivity) { mouse_sensitivity_ = sensitivity; }
  bool IsNumLockOn() const { return num_lock_; }
  bool IsCapsLockOn() const { return caps_lock_; }
  int GetNumJoysticks() const { return (int)joystick_states_.size(); }

  // The first key pressed this frame that the flags accept (mouse buttons, modifiers, motion
  // keys; derived and any-joystick keys never), or kNoKey.
  Key GetKeyPress(bool mouse_buttons, bool modifiers, bool motion) const;
  // Runs frames until GetKeyPress gives a key; kNoKey when the window closes meanwhile.
  Key WaitForKeyPress(bool mouse_buttons, bool modifiers, bool motion);

  // The per-frame step on the records the Os layer queued since the last one: `reset`
  // (window recreated, focus lost or changed) releases every key and drops the records.
  void Step(bool reset, int dt);
  // The same step on the given records, which must end with a state record.
  void Step(bool reset, int dt, const std::vector<OsKeyEvent>& os_events);

 private:
  friend class KeyListener;

  PhysicalKeyState* GetPhysicalState(Key key);
  KeyState* GetMutableState(Key key) { return const_cast<KeyState*>(GetKeyState(key)); }
  template <class Visit>
  void ForEachPhysicalKey(Visit visit);
  void UpdateCursorVisibility();
  void RefreshJoysticks(bool* reset, int dt);
  void TakeRecordState(const OsKeyEvent& record);
  void ReleaseAll();
  void ReplayStep();
  void SetKeyAmount(Key key, float amount);
  void Send(Key key, KeyEvent::Type type);
  // Updates a computed key from the keys it depends on; a release is added to `releases`.
  void EvaluateAnyJoystick(int index, std::vector<Key>* releases);
  void EvaluateDerived(int index, std::vector<Key>* releases);
  bool BindingHolds(const DerivedKeyBinding& binding) const;
  void Dispatch(const KeyEvent& event);

  QuibWindow* window_;
  int replay_time_;
  bool is_replay_time_set_;
  int client_x_, client_y_;
  bool num_lock_, caps_lock_;
  float mouse_sensitivity_;
  int mouse_x_, mouse_y_;
  int mouse_dx_, mouse_dy_;
  bool cursor_visible_request_;
  bool is_cursor_shown_;
  int joystick_refresh_timer_;
  bool is_joystick_refresh_requested_;
  List<KeyListener*> listeners_;
  std::vector<Key> keys_down_frame_;
  std::vector<Key> keys_pressed_frame_;
  std::vector<PhysicalKeyState> keyboard_states_;
  std::vector<std::vector<PhysicalKeyState>> joystick_states_;
  std::vector<KeyState> any_joystick_states_;
  std::vector<KeyState> derived_states_;
};

// The character the key types with the current modifier and lock states, or 0.
char GetAsciiValue(Key key);

#endif
