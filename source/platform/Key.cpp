// Key names and the derived-key registry.
#include "platform/Key.h"

#include <algorithm>

#include "base/Base.h"

namespace {

// Names of the keyboard-device indices; unused ones are "None".
struct KeyNameTable {
  // Indexed directly by a keyboard key's index, so an index has to be range-checked before it is
  // used here, as GetKeyName does.
  std::string names[kNumKeyboardKeys];

  // The order of the steps matters: the fill gives every index a name, and the later steps
  // overwrite the ones that have a better one.
  KeyNameTable() {
    std::fill(names, names + kNumKeyboardKeys, "None");
    // Printable keys other than the letters are named by their character.
    for (const char* c = "',-./0123456789;=[\\]`"; *c; ++c) names[(int)*c] = std::string(1, *c);
    // The index is the lower-case character while the name is the capital: i = 0 stores "A" under
    // 'a', i = 25 stores "Z" under 'z'.
    for (int i = 0; i < 26; ++i) names['a' + i] = std::string(1, 'A' + i);
    // Counts on the twelve function keys having consecutive indices: i = 11 names kKeyF1 + 11
    // "F12".
    for (int i = 0; i < 12; ++i) names[kKeyF1 + i] = Format("F%d", i + 1);
    for (int i = 0; i < 10; ++i) names[kKeyPad0 + i] = Format("Key pad %d", i);
    // Starts at 3 because the first three buttons get descriptive names from the table below; i =
    // 3 gives "Mouse button #4" and i = 7 gives "Mouse button #8".
    for (int i = 3; i < 8; ++i) names[kKeyMouseButton1 + i] = Format("Mouse button #%d", i + 1);
    const struct {
      int index;
      const char* name;
    } others[] = {
        {kKeyBackspace, "Backspace"},   {kKeyTab, "Tab"},
        {kKeyEnter, "Enter"},           {kKeyEscape, "Escape"},
        {kKeySpace, "Space bar"},       {kKeyCapsLock, "Caps lock"},
        {kKeyNumLock, "Num lock"},      {kKeyScrollLock, "Scroll lock"},
        {kKeyPrintScreen, "Print screen"}, {kKeyPause, "Pause"},
        {kKeyLeftShift, "Left shift"},  {kKeyRightShift, "Right shift"},
        {kKeyLeftControl, "Left control"}, {kKeyRightControl, "Right control"},
        {kKeyLeftAlt, "Left alt"},      {kKeyRightAlt, "Right alt"},
        {kKeyLeftGui, "Left gui"},      {kKeyRightGui, "Right gui"},
        {kKeyRight, "Right"},           {kKeyLeft, "Left"},
        {kKeyUp, "Up"},                 {kKeyDown, "Down"},
        {kKeyPadDivide, "Key pad /"},   {kKeyPadMultiply, "Key pad *"},
        {kKeyPadMinus, "Key pad -"},    {kKeyPadPlus, "Key pad +"},
        {kKeyPadEnter, "Key pad enter"}, {kKeyPadPeriod, "Key pad ."},
        {kKeyPadEquals, "Key pad ="},   {kKeyDelete, "Delete"},
        {kKeyHome, "Home"},             {kKeyInsert, "Insert"},
        {kKeyEnd, "End"},               {kKeyPageUp, "Page up"},
        {kKeyPageDown, "Page down"},    {kKeyMouseUp, "Mouse up"},
        {kKeyMouseRight, "Mouse right"}, {kKeyMouseDown, "Mouse down"},
        {kKeyMouseLeft, "Mouse left"},  {kKeyMouseWheelUp, "Mouse wheel up"},
        {kKeyMouseWheelDown, "Mouse wheel down"}, {kKeyMouseButton1, "Left mouse button"},
        {kKeyMouseButton1 + 1, "Right mouse button"}, {kKeyMouseButton1 + 2, "Middle mouse button"},
    };
    for (const auto& o : others) names[o.index] = o.name;
  }
};

// Two parallel vectors: a derived key's index selects its name in one and its list of bindings in
// the other, so they must grow and shrink together.
struct DerivedKeyRegistry {
  std::vector<std::string> names;
  std::vector<std::vector<DerivedKeyBinding>> bindings;
};

// The registry is built on the first call, so it is ready even for code that runs during static
// initialisation.
DerivedKeyRegistry& Registry() {
  static DerivedKeyRegistry registry;
  return registry;
}

// The bindings each group of the gui keys adds; the groups can be switched on separately.
void AddKeyboardGuiBindings() {
  const struct {
    Key derived;
    int first, second;  // keyboard keys; 0 = none
  } pairs[] = {
      {kGuiKeyPageUp, kKeyPageUp, kKeyPad0 + 9}, {kGuiKeyPageDown, kKeyPageDown, kKeyPad0 + 3},
      {kGuiKeyUp, kKeyUp, kKeyPad0 + 8},         {kGuiKeyRight, kKeyRight, kKeyPad0 + 6},
      {kGuiKeyDown, kKeyDown, kKeyPad0 + 2},     {kGuiKeyLeft, kKeyLeft, kKeyPad0 + 4},
      {kGuiKeyConfirm, kKeyEnter, kKeyPadEnter}, {kGuiKeyCancel, kKeyEscape, 0},
  };
  // Each entry adds one or two separate bindings, so either keyboard key alone can trigger the
  // derived key. Cancel has 0 as its second key and gets Escape alone.
  for (const auto& p : pairs) {
    BindDerivedKey(p.derived, KeyboardKey(p.first));
    if (p.second) BindDerivedKey(p.derived, KeyboardKey(p.second));
  }
  // Tab triggers both selection keys, and the state paired with Shift tells them apart: up for
  // next, down for previous. Alt is paired with up in both, which keeps Alt+Tab from moving the
  // selection. Shift and Alt are themselves derived keys, allowed as modifiers here because they
  // are allocated before the gui keys.
  BindDerivedKey(kGuiKeySelectNext, KeyboardKey(kKeyTab), kKeyEitherShift, false, kKeyEitherAlt, false);
  BindDerivedKey(kGuiKeySelectPrev, KeyboardKey(kKeyTab), kKeyEitherShift, true, kKeyEitherAlt, false);
}

void AddMouseGuiBindings() {
  BindDerivedKey(kGuiKeyScrollUp, KeyboardKey(kKeyMouseWheelUp));
  BindDerivedKey(kGuiKeyScrollDown, KeyboardKey(kKeyMouseWheelDown));
  BindDerivedKey(kGuiKeyPrimaryClick, MouseButtonKey(0));
  BindDerivedKey(kGuiKeySecondaryClick, MouseButtonKey(1));
}

// Each stick direction is bound twice, once to its own direction key and once to a selection key:
// up and left select the previous item, down and right the next. One movement of the stick can
// therefore trigger two derived keys.
void AddJoystickGuiBindings() {
  Key stick_up(kJoystickStickUp, kDeviceAnyJoystick), stick_right(kJoystickStickRight, kDeviceAnyJoystick);
  Key stick_down(kJoystickStickDown, kDeviceAnyJoystick), stick_left(kJoystickStickLeft, kDeviceAnyJoystick);
  BindDerivedKey(kGuiKeyUp, stick_up);
  BindDerivedKey(kGuiKeyRight, stick_right);
  BindDerivedKey(kGuiKeyDown, stick_down);
  BindDerivedKey(kGuiKeyLeft, stick_left);
  BindDerivedKey(kGuiKeyConfirm, JoystickButtonKey(kDeviceAnyJoystick, 0));
  // Axes #3 and #4 as their key names count, from 1: the numbers 2 and 3.
  for (Key key : {stick_up, stick_left, JoystickAxisKey(kDeviceAnyJoystick, 2, false),
                  JoystickAxisKey(kDeviceAnyJoystick, 3, false)})
    BindDerivedKey(kGuiKeySelectPrev, key);
  for (Key key : {stick_down, stick_right, JoystickAxisKey(kDeviceAnyJoystick, 2, true),
                  JoystickAxisKey(kDeviceAnyJoystick, 3, true)})
    BindDerivedKey(kGuiKeySelectNext, key);
}

// The checks every change of a derived key's bindings makes.
void CheckRebindable(Key derived_key) {
  // Both ends of the range matter: the fixed keys lie below kNumFixedDerivedKeys and keep the
  // bindings InitDerivedKeys gave them, and an index at or past the registry's size has no entry
  // to change.
  ASSERT(derived_key.device == kDeviceDerived);
  int index = derived_key.index;
  ASSERT(index >= kNumFixedDerivedKeys && index < GetNumDerivedKeys());
}

}  // namespace

bool KeyEvent::HasKey(const Key& key) const { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

// A keyboard index out of range gives "None", but a derived key must be allocated, since its index
// goes straight into the registry. Any other device is taken for a joystick.
std::string GetKeyName(Key key) {
  static const KeyNameTable table;
  if (key.device == kDeviceKeyboard)
    return key.index >= 0 && key.index < kNumKeyboardKeys ? table.names[key.index] : "None";
  if (key.device == kDeviceDerived) return Registry().names[key.index];
  // Joystick devices count from 0 and their names from 1, so device 0 reads "Joystick #1 ".
  std::string name = key.device == kDeviceAnyJoystick ? "Joystick " : Format("Joystick #%d ", key.device + 1);
  static const char* const kStick[] = {"right", "left", "up", "down"};
  static const char* const kHat[] = {"up", "right", "down", "left"};
  int index = key.index;
  if (index >= 0 && index < 4) return name + kStick[index];
  // Each axis takes two indices, the even one for "+". Index 4 gives 4 / 2 + 1 = 3, "axis #3 +",
  // and index 5 "axis #3 -"; the four indices before them are the stick's directions.
  if (index >= 4 && index < kJoystickHat1Up)
    return name + Format("axis #%d %s", index / 2 + 1, index % 2 == 0 ? "+" : "-");
  // Each hat takes four indices in the order of kHat. An offset of 5 from kJoystickHat1Up gives 5
  // / 4 + 1 = 2 and 5 % 4 = 1: "hat #2 right".
  if (index >= kJoystickHat1Up && index < kJoystickButton1)
    return name + Format("hat #%d %s", (index - kJoystickHat1Up) / 4 + 1, kHat[(index - kJoystickHat1Up) % 4]);
  if (index >= kJoystickButton1 && index < kNumJoystickKeys)
    return name + Format("button #%d", index - kJoystickButton1 + 1);
  ASSERT(false);
}

// The new key's index is the registry's size before the call. Names are not compared, so
// allocating the same name twice gives two distinct keys.
Key AllocateDerivedKey(const std::string& name) {
  DerivedKeyRegistry& registry = Registry();
  registry.names.push_back(name);
  registry.bindings.emplace_back();
  return Key((int)registry.names.size() - 1, kDeviceDerived);
}

int GetNumDerivedKeys() { return (int)Registry().names.size(); }

// The key must be allocated. The reference shows later changes to the bindings, but must not be
// kept across AllocateDerivedKey, which may move the lists, or across UnallocateDerivedKeys, which
// may drop this one.
const std::vector<DerivedKeyBinding>& GetDerivedKeyBindings(Key derived_key) {
  return Registry().bindings[derived_key.index];
}

void BindDerivedKey(Key derived_key, Key trigger) { BindDerivedKey(derived_key, trigger, std::vector<Key>(), std::vector<bool>()); }

void BindDerivedKey(Key derived_key, Key trigger, Key modifier, bool down) {
  BindDerivedKey(derived_key, trigger, std::vector<Key>{modifier}, std::vector<bool>{down});
}

void BindDerivedKey(Key derived_key, Key trigger, Key modifier1, bool down1, Key modifier2, bool down2) {
  BindDerivedKey(derived_key, trigger, std::vector<Key>{modifier1, modifier2}, std::vector<bool>{down1, down2});
}

// The other overloads end here. A binding is added to those the key already has, with no check for
// duplicates; replacing them takes ClearDerivedKeyBindings first.
void BindDerivedKey(Key derived_key, Key trigger, const std::vector<Key>& modifiers, const std::vector<bool>& down) {
  CheckRebindable(derived_key);
  int index = derived_key.index;
  // The two vectors are matched by position: down[i] is the state that goes with modifiers[i].
  // Both are empty for a trigger without modifiers.
  ASSERT(modifiers.size() == down.size());
  // A derived key is evaluated after the derived keys it depends on.
  for (size_t i = 0; i < modifiers.size(); ++i)
    ASSERT(modifiers[i].device != kDeviceDerived || modifiers[i].index < index);
  Registry().bindings[index].push_back(DerivedKeyBinding{trigger, modifiers, down});
}

// Only the bindings go; the key keeps its index and name and can be bound again.
void ClearDerivedKeyBindings(Key derived_key) {
  CheckRebindable(derived_key);
  Registry().bindings[derived_key.index].clear();
}

// Cuts the registry back to the keys of InitDerivedKeys, whose bindings stay as they are. The next
// allocation reuses the freed indices, so a Key kept from before would then stand for a different
// one.
void UnallocateDerivedKeys() {
  DerivedKeyRegistry& registry = Registry();
  registry.names.resize(kNumBasicDerivedKeys);
  registry.bindings.resize(kNumBasicDerivedKeys);
}

// Clearing first lets this be called repeatedly without piling up duplicates, but it also removes
// bindings added to the gui keys elsewhere. With all three flags false the gui keys are left with
// no bindings. InitDerivedKeys must have allocated the keys before.
void ConfigureGuiKeys(bool keyboard, bool mouse, bool joystick) {
  for (int i = kNumFixedDerivedKeys; i < kNumBasicDerivedKeys; ++i) ClearDerivedKeyBindings(Key(i, kDeviceDerived));
  if (keyboard) AddKeyboardGuiBindings();
  if (mouse) AddMouseGuiBindings();
  if (joystick) AddJoystickGuiBindings();
}

// Must run on an empty registry, before other keys are allocated: indices are handed out in call
// order, and each has to match its constant. A new basic key needs its allocation at the same
// place as its constant.
void InitDerivedKeys() {
  ASSERT(kKeyEitherShift == AllocateDerivedKey("Shift"));
  ASSERT(kKeyEitherControl == AllocateDerivedKey("Control"));
  ASSERT(kKeyEitherAlt == AllocateDerivedKey("Alt"));
  ASSERT(kGuiKeyPageUp == AllocateDerivedKey("Gui page up"));
  ASSERT(kGuiKeyPageRight == AllocateDerivedKey("Gui page right"));
  ASSERT(kGuiKeyPageDown == AllocateDerivedKey("Gui page down"));
  ASSERT(kGuiKeyPageLeft == AllocateDerivedKey("Gui page left"));
  ASSERT(kGuiKeyScrollUp == AllocateDerivedKey("Gui scroll up"));
  ASSERT(kGuiKeyScrollRight == AllocateDerivedKey("Gui scroll right"));
  ASSERT(kGuiKeyScrollDown == AllocateDerivedKey("Gui scroll down"));
  ASSERT(kGuiKeyScrollLeft == AllocateDerivedKey("Gui scroll left"));
  ASSERT(kGuiKeyUp == AllocateDerivedKey("Gui up"));
  ASSERT(kGuiKeyRight == AllocateDerivedKey("Gui right"));
  ASSERT(kGuiKeyDown == AllocateDerivedKey("Gui down"));
  ASSERT(kGuiKeyLeft == AllocateDerivedKey("Gui left"));
  ASSERT(kGuiKeyConfirm == AllocateDerivedKey("Gui confirm"));
  ASSERT(kGuiKeyCancel == AllocateDerivedKey("Gui cancel"));
  ASSERT(kGuiKeyPrimaryClick == AllocateDerivedKey("Gui primary click"));
  ASSERT(kGuiKeySecondaryClick == AllocateDerivedKey("Gui secondary click"));
  ASSERT(kGuiKeySelectNext == AllocateDerivedKey("Gui select next"));
  ASSERT(kGuiKeySelectPrev == AllocateDerivedKey("Gui select prev"));
  // Ties the count to the list above: 21 allocations make the last index 20, so
  // kNumBasicDerivedKeys has to be 21.
  ASSERT(kGuiKeySelectPrev.index == kNumBasicDerivedKeys - 1);
  // The fixed keys are bound once, here, past the checks that keep them from being rebound.
  const struct {
    Key derived;
    int left, right;
  } fixed[] = {{kKeyEitherShift, kKeyLeftShift, kKeyRightShift},
               {kKeyEitherControl, kKeyLeftControl, kKeyRightControl},
               {kKeyEitherAlt, kKeyLeftAlt, kKeyRightAlt}};
  for (const auto& f : fixed)
    for (int side : {f.left, f.right})
      Registry().bindings[f.derived.index].push_back(DerivedKeyBinding{KeyboardKey(side), {}, {}});
  // Joystick bindings start switched off; a later ConfigureGuiKeys call can add them.
  ConfigureGuiKeys(true, true, false);
}
