// Key identifiers shared by keyboard, mouse and joysticks, the key events frames receive, and
// the raw records the Os layer queues. A leaf: it includes nothing of the game library.
#ifndef TARNWICK_KEY_H
#define TARNWICK_KEY_H

#include <vector>

const int kDeviceKeyboard = -1;
const int kDeviceAnyJoystick = -2;
const int kDeviceDerived = -3;
const int kNumKeyboardKeys = 314;
const int kNumJoystickKeys = 60;

struct Key {
  short index;
  short device;

  constexpr Key() : index(-2), device(kDeviceKeyboard) {}
  constexpr Key(int index, int device) : index((short)index), device((short)device) {}
  bool operator==(const Key& o) const { return index == o.index && device == o.device; }
  bool operator!=(const Key& o) const { return !(*this == o); }
  // Keys whose state is computed from other keys.
  bool IsDerivedKey() const { return device == kDeviceDerived || device == kDeviceAnyJoystick; }
};

constexpr Key kNoKey(-2, kDeviceKeyboard);
constexpr Key kUnknownKey(-1, kDeviceKeyboard);

// Keyboard-device indices that are not the key's own ASCII code (printable keys use their
// code, letters the lower-case one).
enum {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyF1 = 129,  // ... F12 = 140
  kKeyCapsLock = 150,
  kKeyNumLock,
  kKeyScrollLock,
  kKeyPrintScreen,
  kKeyPause,
  kKeyLeftShift,
  kKeyRightShift,
  kKeyLeftControl,
  kKeyRightControl,
  kKeyLeftAlt,
  kKeyRightAlt,
  kKeyLeftGui,
  kKeyRightGui,
  kKeyRight = 166,
  kKeyLeft,
  kKeyUp,
  kKeyDown,
  kKeyPadDivide = 170,
  kKeyPadMultiply,
  kKeyPadMinus,
  kKeyPadPlus,
  kKeyPadEnter,
  kKeyPadPeriod,
  kKeyPadEquals,
  kKeyPad0 = 177,  // ... Key pad 9 = 186
  kKeyDelete = 190,
  kKeyHome,
  kKeyInsert,
  kKeyEnd,
  kKeyPageUp,
  kKeyPageDown,
  kKeyMouseUp = 300,
  kKeyMouseRight,
  kKeyMouseDown,
  kKeyMouseLeft,
  kKeyMouseWheelUp,
  kKeyMouseWheelDown,
  kKeyMouseButton1 = 306,  // left, right, middle, then #4 ... #8
};

// Joystick-device indices: the first stick, the other axes (2a positive, 2a + 1 negative),
// four hats of four directions, 32 buttons.
enum {
  kJoystickStickRight = 0,
  kJoystickStickLeft = 1,
  kJoystickStickUp = 2,
  kJoystickStickDown = 3,
  kJoystickHat1Up = 12,  // hat h direction d (up, right, down, left) = 12 + 4h + d
  kJoystickButton1 = 28,
};

inline Key KeyboardKey(int index) { return Key(index, kDeviceKeyboard); }
inline Key MouseButtonKey(int button) { return Key(kKeyMouseButton1 + button, kDeviceKeyboard); }
inline Key JoystickAxisKey(int joystick, int axis, bool positive) {
  return Key(2 * axis + (positive ? 0 : 1), joystick);
}
inline Key JoystickHatKey(int joystick, int hat, int direction) {
  return Key(kJoystickHat1Up + 4 * hat + direction, joystick);
}
inline Key JoystickButtonKey(int joystick, int button) { return Key(kJoystickButton1 + button, joystick); }

struct KeyEvent {
  enum Type { Nothing = 0, Release = 1, Press = 2, RepeatPress = 3, DoublePress = 4 };

  std::vector<Key> keys;
  Type type = Nothing;
  int elapsed_ms = 0;

  bool IsNewPress() const { return type == Press || type == DoublePress; }
  bool IsPress() const { return type == Press || type == RepeatPress || type == DoublePress; }
  bool HasKey(const Key& key) const;
};

// One record from the Os layer: a key's new amount, or (key kNoKey) mouse motion or the state
// record that ends every batch. Positions are desktop pixels, times System::GetTime values.
struct OsKeyEvent {
  Key key = kNoKey;
  float amount = 0;
  int dx = 0, dy = 0;
  int time = 0;
  int cursor_x = 0, cursor_y = 0;
  bool num_lock = false;
  bool caps_lock = false;
};

#endif
