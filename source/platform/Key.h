// Key identifiers shared by keyboard, mouse and joysticks, their names, the derived-key registry,
// the key events frames receive, and the raw records the Os layer queues. A leaf: it includes
// nothing of the game library.
#ifndef TARNWICK_KEY_H
#define TARNWICK_KEY_H

#include <string>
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
  // Kinds of keys; joystick controls are keys of a joystick or of any joystick.
  bool IsKeyboardKey() const;
  bool IsMouseKey() const;
  bool IsMouseMotionKey() const;
  bool IsJoystickAxis() const;
  bool IsJoystickAxisPositive() const;
  bool IsJoystickAxisNegative() const;
  bool IsJoystickHat() const;
  bool IsJoystickButton() const;
  // Mouse motion and wheel, joystick axes and hats.
  bool IsMotionKey() const;
  // Either shift, control or alt key, or the derived key for both of them.
  bool IsModifierKey() const;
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

inline bool Key::IsKeyboardKey() const { return device == kDeviceKeyboard && index >= 0 && index < kKeyMouseUp; }
inline bool Key::IsMouseKey() const { return device == kDeviceKeyboard && index >= kKeyMouseUp; }
inline bool Key::IsMouseMotionKey() const {
  return device == kDeviceKeyboard && index >= kKeyMouseUp && index <= kKeyMouseWheelDown;
}
inline bool Key::IsJoystickAxis() const {
  return (device >= 0 || device == kDeviceAnyJoystick) && index >= 0 && index < kJoystickHat1Up;
}
inline bool Key::IsJoystickAxisPositive() const { return IsJoystickAxis() && index % 2 == 0; }
inline bool Key::IsJoystickAxisNegative() const { return IsJoystickAxis() && index % 2 == 1; }
inline bool Key::IsJoystickHat() const {
  return (device >= 0 || device == kDeviceAnyJoystick) && index >= kJoystickHat1Up && index < kJoystickButton1;
}
inline bool Key::IsJoystickButton() const {
  return (device >= 0 || device == kDeviceAnyJoystick) && index >= kJoystickButton1 && index < kNumJoystickKeys;
}
inline bool Key::IsMotionKey() const { return IsMouseMotionKey() || IsJoystickAxis() || IsJoystickHat(); }
inline bool Key::IsModifierKey() const {
  return (device == kDeviceKeyboard && index >= kKeyLeftShift && index <= kKeyRightAlt) ||
         (device == kDeviceDerived && index >= 0 && index < 3);
}

inline Key KeyboardKey(int index) { return Key(index, kDeviceKeyboard); }
inline Key MouseButtonKey(int button) { return Key(kKeyMouseButton1 + button, kDeviceKeyboard); }
inline Key JoystickAxisKey(int joystick, int axis, bool positive) {
  return Key(2 * axis + (positive ? 0 : 1), joystick);
}
inline Key JoystickHatKey(int joystick, int hat, int direction) {
  return Key(kJoystickHat1Up + 4 * hat + direction, joystick);
}
inline Key JoystickButtonKey(int joystick, int button) { return Key(kJoystickButton1 + button, joystick); }

// Derived keys 0 ... 2 are bound once at start-up and cannot be rebound; 0 ... 20 are
// allocated at start-up in this order.
const int kNumFixedDerivedKeys = 3;
const int kNumBasicDerivedKeys = 21;
constexpr Key kKeyEitherShift(0, kDeviceDerived);
constexpr Key kKeyEitherControl(1, kDeviceDerived);
constexpr Key kKeyEitherAlt(2, kDeviceDerived);
constexpr Key kGuiKeyPageUp(3, kDeviceDerived);
constexpr Key kGuiKeyPageRight(4, kDeviceDerived);
constexpr Key kGuiKeyPageDown(5, kDeviceDerived);
constexpr Key kGuiKeyPageLeft(6, kDeviceDerived);
constexpr Key kGuiKeyScrollUp(7, kDeviceDerived);
constexpr Key kGuiKeyScrollRight(8, kDeviceDerived);
constexpr Key kGuiKeyScrollDown(9, kDeviceDerived);
constexpr Key kGuiKeyScrollLeft(10, kDeviceDerived);
constexpr Key kGuiKeyUp(11, kDeviceDerived);
constexpr Key kGuiKeyRight(12, kDeviceDerived);
constexpr Key kGuiKeyDown(13, kDeviceDerived);
constexpr Key kGuiKeyLeft(14, kDeviceDerived);
constexpr Key kGuiKeyConfirm(15, kDeviceDerived);
constexpr Key kGuiKeyCancel(16, kDeviceDerived);
constexpr Key kGuiKeyPrimaryClick(17, kDeviceDerived);
constexpr Key kGuiKeySecondaryClick(18, kDeviceDerived);
constexpr Key kGuiKeySelectNext(19, kDeviceDerived);
constexpr Key kGuiKeySelectPrev(20, kDeviceDerived);

// A derived key is down while, for one of its bindings, the trigger is down and every
// modifier is in its required state (down[i]: true = must be down, false = must be up).
struct DerivedKeyBinding {
  Key trigger;
  std::vector<Key> modifiers;
  std::vector<bool> down;
};

// "None" for unused keyboard indices.
std::string GetKeyName(Key key);

Key AllocateDerivedKey(const std::string& name);
int GetNumDerivedKeys();
const std::vector<DerivedKeyBinding>& GetDerivedKeyBindings(Key derived_key);
// Derived modifiers must come before the key they modify; the fixed keys cannot be rebound.
void BindDerivedKey(Key derived_key, Key trigger);
void BindDerivedKey(Key derived_key, Key trigger, Key modifier, bool down);
void BindDerivedKey(Key derived_key, Key trigger, Key modifier1, bool down1, Key modifier2, bool down2);
void BindDerivedKey(Key derived_key, Key trigger, const std::vector<Key>& modifiers, const std::vector<bool>& down);
void ClearDerivedKeyBindings(Key derived_key);
// Drops every derived key allocated after the basic ones.
void UnallocateDerivedKeys();
// Rebinds the gui keys to the groups whose flag is set.
void ConfigureGuiKeys(bool keyboard, bool mouse, bool joystick);
// Allocates and binds the basic derived keys; once, at start-up.
void InitDerivedKeys();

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
