// Key names and characters, derived keys, and the input object's replay of input records into
// key states and key events, in this process with records made by the test (the real
// window's records come from X in platform_x_test).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Base.h"
#include "core/Input.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "platform/Key.h"
#include "platform/Os.h"

namespace {

void StartSystem() {
  // The hub has threads (from this test or an earlier one), which a forked death test would lack;
  // every test starts with GoogleTest's own setting again.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Init runs once per process; later tests share the same hub and so the same input object.
  if (system()) return;
  // Both variables must be set before Init, which is where the system gets started.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("TARNWICK_UNATTENDED", "1", 1);
  System::Init();
}

// Every event the input sends, as "<ms> <type> <key names>", ms counted in replay steps
// since the listener started.
class EventLog : public KeyListener {
 public:
  // Nothing events carry the replayed time and are summed, not logged. A line is therefore stamped
  // with the time of the steps completed before it: an event in the step from 140 to 150 ms reads
  // 140.
  void OnKeyEvent(const KeyEvent& event) override {
    if (event.type == KeyEvent::Nothing) {
      elapsed_ += event.elapsed_ms;
      return;
    }
    // Indexed by event.type, so the order must match the values of the KeyEvent type.
    static const char* const kTypes[] = {"Nothing", "Release", "Press", "RepeatPress", "DoublePress"};
    std::string line = Format("%d %s", elapsed_, kTypes[event.type]);
    for (size_t i = 0; i < event.keys.size(); ++i) line += (i ? ", " : " ") + GetKeyName(event.keys[i]);
    lines.push_back(line);
  }

  std::vector<std::string> lines;

 private:
  int elapsed_ = 0;
};

// Time and cursor are left at their defaults; Frame fills them in for the whole batch.
OsKeyEvent Record(Key key, float amount) {
  OsKeyEvent record;
  record.key = key;
  record.amount = amount;
  return record;
}

// Frames of the input step fed with records whose times are ms from the test's start.
class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    StartSystem();
    // Each test starts on a later clock with every key up, also when tests share a process.
    static int clock = 0;
    // The input object outlives a test, so each test gets a start time 100 s after the previous
    // test's start.
    clock += 100000;
    start_ = clock;
    // The reset comes before StartListening so that releases of keys left down by an earlier test
    // do not appear in this test's log.
    Frame(0, {}, true);
    log_.StartListening();
  }

  // One input step at `t` with the given (time, record) pairs, then the state record.
  void Frame(int t, std::vector<std::pair<int, OsKeyEvent>> records, bool reset = false) {
    std::vector<OsKeyEvent> batch;
    for (auto& r : records) {
      // Tests write times relative to their own start; the input object sees them on the shared
      // clock.
      r.second.time = start_ + r.first;
      r.second.cursor_x = cursor_x_;
      r.second.cursor_y = cursor_y_;
      batch.push_back(r.second);
    }
    // The closing record has no key. It carries the lock states and the frame's time, so a frame
    // without key records still moves the replay forward to t.
    OsKeyEvent state;
    state.time = start_ + t;
    state.cursor_x = cursor_x_;
    state.cursor_y = cursor_y_;
    state.num_lock = num_lock_;
    state.caps_lock = caps_lock_;
    batch.push_back(state);
    input()->Step(reset, 0, batch);
  }

  static Key K(int index) { return KeyboardKey(index); }

  EventLog log_;
  int start_ = 0;
  // These values go into every later frame until changed, so a test sets them before the Frame
  // call that should see them.
  int cursor_x_ = 0, cursor_y_ = 0;
  bool num_lock_ = false, caps_lock_ = false;
};

}  // namespace

TEST(KeyNames, TableDerivedAndJoystickNames) {
  StartSystem();
  // Indices count from 0 and names from 1: mouse button 7 is "#8", axis 2 is "#3". Keys on the
  // any-joystick device leave out the joystick's number, and an index without a name, such as 196,
  // gives "None".
  const std::vector<std::pair<Key, std::string>> cases = {
      {KeyboardKey('a'), "A"},
      {KeyboardKey(0), "None"},
      {KeyboardKey(13), "Enter"},
      {KeyboardKey(32), "Space bar"},
      {KeyboardKey('\''), "'"},
      {KeyboardKey('\\'), "\\"},
      {KeyboardKey('`'), "`"},
      {KeyboardKey(kKeyF1 + 11), "F12"},
      {KeyboardKey(kKeyPad0 + 7), "Key pad 7"},
      {KeyboardKey(kKeyPadEquals), "Key pad ="},
      {KeyboardKey(kKeyPageDown), "Page down"},
      {KeyboardKey(kKeyMouseWheelDown), "Mouse wheel down"},
      {MouseButtonKey(2), "Middle mouse button"},
      {MouseButtonKey(7), "Mouse button #8"},
      {KeyboardKey(kKeyMouseUp), "Mouse up"},
      {KeyboardKey(196), "None"},
      {kKeyEitherAlt, "Alt"},
      {kGuiKeySelectPrev, "Gui select prev"},
      {JoystickAxisKey(kDeviceAnyJoystick, 2, true), "Joystick axis #3 +"},
      {JoystickAxisKey(kDeviceAnyJoystick, 5, false), "Joystick axis #6 -"},
      {Key(kJoystickStickUp, 0), "Joystick #1 up"},
      {Key(kJoystickStickLeft, 1), "Joystick #2 left"},
      {JoystickHatKey(0, 3, 3), "Joystick #1 hat #4 left"},
      {JoystickButtonKey(0, 0), "Joystick #1 button #1"},
      {JoystickButtonKey(kDeviceAnyJoystick, 31), "Joystick button #32"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetKeyName(c.first), c.second) << c.first.index << " on " << c.first.device;
}

// The kinds overlap: the wheel and a joystick hat count as motion, either-Control is both a
// modifier and derived, and a key on the any-joystick device counts as derived too. The empty key
// is not a keyboard key.
TEST(KeyNames, PredicatesSortKeysByKind) {
  EXPECT_TRUE(KeyboardKey('a').IsKeyboardKey());
  EXPECT_FALSE(kNoKey.IsKeyboardKey());
  EXPECT_FALSE(MouseButtonKey(0).IsKeyboardKey());
  EXPECT_TRUE(MouseButtonKey(0).IsMouseKey());
  EXPECT_FALSE(MouseButtonKey(0).IsMotionKey());
  EXPECT_TRUE(KeyboardKey(kKeyMouseWheelUp).IsMotionKey());
  EXPECT_TRUE(JoystickHatKey(2, 0, 1).IsMotionKey());
  EXPECT_TRUE(JoystickAxisKey(0, 4, false).IsJoystickAxisNegative());
  EXPECT_FALSE(JoystickButtonKey(0, 3).IsMotionKey());
  EXPECT_FALSE(kGuiKeyUp.IsMotionKey()) << "derived keys are no joystick controls";
  EXPECT_TRUE(KeyboardKey(kKeyRightAlt).IsModifierKey());
  EXPECT_TRUE(kKeyEitherControl.IsModifierKey());
  EXPECT_FALSE(kGuiKeyPageUp.IsModifierKey());
  EXPECT_TRUE(kGuiKeyPageUp.IsDerivedKey());
  EXPECT_TRUE(Key(0, kDeviceAnyJoystick).IsDerivedKey());
}

TEST_F(InputTest, AsciiValuesFollowShiftControlAndTheLocks) {
  struct Case {
    std::vector<int> held;
    bool caps, num;
    int key;
    int ascii;
  };
  // Shift and Caps Lock cancel out for letters ("a" stays "a"), while Caps Lock leaves digits
  // alone, so Shift with "1" still gives "!". Key pad digits need Num Lock, key pad Enter does
  // not. Control or Alt held turns the value into 0, as do keys without a character.
  const std::vector<Case> cases = {
      {{}, false, false, '1', '1'},
      {{kKeyLeftShift}, false, false, '1', '!'},
      {{kKeyRightShift}, false, false, '2', '@'},
      {{kKeyLeftShift}, false, false, '\'', '"'},
      {{kKeyLeftShift}, false, false, '`', '`'},
      {{}, false, false, 'q', 'q'},
      {{kKeyLeftShift}, false, false, 'q', 'Q'},
      {{}, true, false, 'q', 'Q'},
      {{kKeyLeftShift}, true, false, 'a', 'a'},
      {{kKeyLeftShift}, true, false, '1', '!'},
      {{}, false, true, kKeyPad0 + 5, '5'},
      {{}, false, false, kKeyPad0 + 5, 0},
      {{}, false, false, kKeyPadEnter, '\r'},
      {{}, false, true, kKeyPadEquals, 0},
      {{kKeyLeftControl}, false, false, 'a', 0},
      {{kKeyRightAlt}, false, true, kKeyPad0 + 1, 0},
      {{}, false, false, kKeyF1, 0},
      {{}, false, false, kKeyMouseButton1, 0},
  };
  int t = 0;
  for (const Case& c : cases) {
    // The locks reach the input object in the state record, so they must be set before Frame.
    caps_lock_ = c.caps;
    num_lock_ = c.num;
    std::vector<std::pair<int, OsKeyEvent>> press;
    // Just the modifiers are pressed. The key asked about stays up, so its value depends on the
    // modifiers and locks, not on its own state.
    for (int k : c.held) press.push_back({t, Record(K(k), 1)});
    Frame(t, press);
    EXPECT_EQ(GetAsciiValue(K(c.key)), c.ascii) << GetKeyName(K(c.key)) << " caps " << c.caps << " num " << c.num;
    std::vector<std::pair<int, OsKeyEvent>> release;
    for (int k : c.held) release.push_back({t + 10, Record(K(k), 0)});
    // Letting go of the modifiers keeps them from leaking into the next case.
    Frame(t + 10, release);
    t += 1000;
  }
}

// Enter goes down at 0 and stays down until 700. The first repeat comes in the step that ends at
// 500 ms, stamped 490, and further ones follow every 60 ms: 550, 610, 670. The derived confirm key
// goes along with Enter in each event.
TEST_F(InputTest, HeldKeyPressesOnceThenRepeatsThenReleases) {
  Frame(0, {{0, Record(K(kKeyEnter), 1)}});
  EXPECT_TRUE(input()->WasKeyPressed(K(kKeyEnter), false));
  EXPECT_TRUE(input()->IsKeyDownFrame(kGuiKeyConfirm));
  EXPECT_TRUE(input()->WasKeyPressed(kGuiKeyConfirm, false));
  int pressed_frames = 0, repeat_frames = 0, down_frames = 0;
  // The loop's frames end at 100 to 600. The repeats at 490 and 550 fall in the last two of them;
  // those at 610 and 670 belong to the frame ending at 700, which is outside the loop, hence two
  // repeat frames.
  for (int t = 100; t < 700; t += 100) {
    Frame(t, {});
    pressed_frames += input()->WasKeyPressed(K(kKeyEnter), false);
    repeat_frames += input()->WasKeyPressed(K(kKeyEnter), true);
    down_frames += input()->IsKeyDownFrame(K(kKeyEnter));
  }
  EXPECT_EQ(pressed_frames, 0) << "auto-repeats are no new presses";
  EXPECT_EQ(repeat_frames, 2) << "repeats fall in the frames up to 500 and 600";
  EXPECT_EQ(down_frames, 6);
  Frame(700, {{700, Record(K(kKeyEnter), 0)}});
  EXPECT_FALSE(input()->IsKeyDown(K(kKeyEnter)));
  EXPECT_TRUE(input()->IsKeyDownFrame(K(kKeyEnter))) << "down during part of the frame";
  Frame(800, {});
  EXPECT_FALSE(input()->IsKeyDownFrame(K(kKeyEnter)));
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"0 Press Enter, Gui confirm", "490 RepeatPress Enter, Gui confirm",
                                                 "550 RepeatPress Enter, Gui confirm",
                                                 "610 RepeatPress Enter, Gui confirm",
                                                 "670 RepeatPress Enter, Gui confirm", "700 Release Enter, Gui confirm"}));
}

// The flags of a frame record what happened during it, while IsKeyDown gives the state at its end.
// A tap from 40 to 41 ms must set the first and leave the second false, or short taps would be
// lost at low frame rates.
TEST_F(InputTest, PressAndReleaseWithinOneFrameCountForBothFlags) {
  Frame(0, {});
  Frame(100, {{40, Record(K('z'), 1)}, {41, Record(K('z'), 0)}});
  EXPECT_TRUE(input()->WasKeyPressed(K('z'), false));
  EXPECT_TRUE(input()->IsKeyDownFrame(K('z')));
  EXPECT_FALSE(input()->IsKeyDown(K('z')));
  EXPECT_EQ(input()->GetKeysPressedFrame(), std::vector<Key>{K('z')});
  EXPECT_EQ(input()->GetKeysDownFrame(), std::vector<Key>{K('z')});
  Frame(200, {});
  // The flags last for one frame, even when auto-repeats are asked for.
  EXPECT_FALSE(input()->WasKeyPressed(K('z'), true));
  EXPECT_FALSE(input()->IsKeyDownFrame(K('z')));
  EXPECT_TRUE(input()->GetKeysPressedFrame().empty());
}

TEST_F(InputTest, SecondPressWithin200MsIsADoublePress) {
  // Times of the second press, counted from the first press; the first release is at 50 in each
  // case.
  const std::vector<std::pair<int, std::string>> cases = {{150, "DoublePress"}, {190, "DoublePress"}, {250, "Press"}};
  int t = 0;
  for (const auto& c : cases) {
    log_.lines.clear();
    // The records reach past this frame's own time t. The lines are therefore checked after the
    // next frame, when both presses and both releases must have been logged.
    Frame(t, {{t, Record(K('d'), 1)}, {t + 50, Record(K('d'), 0)}, {t + c.first, Record(K('d'), 1)}});
    Frame(t + 300, {{t + 300, Record(K('d'), 0)}});
    ASSERT_EQ(log_.lines.size(), 4u) << c.first;
    EXPECT_EQ(log_.lines[2].substr(log_.lines[2].find(' ') + 1), c.second + " D") << "gap " << c.first;
    // A full second between cases keeps a case's first press from pairing up with the last press
    // of the case before.
    t += 1000;
  }
}

TEST_F(InputTest, WheelNotchHoldsItsKeysAndItsGuiKeyFor150Ms) {
  // A notch arrives as a press and a release at the same instant; without the hold the key would
  // be up again before a frame could see it.
  Frame(0, {{0, Record(K(kKeyMouseWheelUp), 1)}, {0, Record(K(kKeyMouseWheelUp), 0)}});
  EXPECT_TRUE(input()->IsKeyDown(kGuiKeyScrollUp));
  Frame(100, {});
  EXPECT_TRUE(input()->IsKeyDown(K(kKeyMouseWheelUp)));
  Frame(200, {});
  EXPECT_FALSE(input()->IsKeyDown(K(kKeyMouseWheelUp)));
  // Released in the 15th step, the one from 140 to 150 ms.
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"0 Press Mouse wheel up, Gui scroll up",
                                                 "140 Release Mouse wheel up, Gui scroll up"}));
}

// The Shift held when Tab goes down decides between select next and select prev. Each Shift press
// is reported with the derived Shift key, but its release comes with the last of the two: letting
// go of the left one at 320 names just "Left shift", because the right one is still down. The
// second Tab waits until 300 so that it is no double press.
TEST_F(InputTest, ModifiersShapeDerivedKeys) {
  Frame(0, {{0, Record(K(kKeyTab), 1)}, {10, Record(K(kKeyTab), 0)}, {20, Record(K(kKeyLeftShift), 1)},
            {30, Record(K(kKeyRightShift), 1)}, {300, Record(K(kKeyTab), 1)}, {310, Record(K(kKeyTab), 0)},
            {320, Record(K(kKeyLeftShift), 0)}, {330, Record(K(kKeyRightShift), 0)}});
  EXPECT_EQ(log_.lines, (std::vector<std::string>{
                            "0 Press Tab, Gui select next",
                            "10 Release Tab, Gui select next",
                            "20 Press Left shift, Shift",
                            "30 Press Right shift, Shift",
                            "300 Press Tab, Gui select prev",
                            "310 Release Tab, Gui select prev",
                            "320 Release Left shift",
                            "330 Release Right shift, Shift",
                        }));
}

// A reset sends releases for the keys that were down and throws away the records passed with it,
// so "b" is neither pressed nor logged. No time is replayed: the releases are stamped 0 although
// the frame is at 100.
TEST_F(InputTest, ResetReleasesEveryKeyAndDropsTheFramesRecords) {
  Frame(0, {{0, Record(K('a'), 1)}, {0, Record(K(kKeyLeftControl), 1)}});
  log_.lines.clear();
  Frame(100, {{50, Record(K('b'), 1)}}, true);
  EXPECT_FALSE(input()->IsKeyDown(K('a')));
  EXPECT_FALSE(input()->IsKeyDown(kKeyEitherControl));
  EXPECT_FALSE(input()->IsKeyDown(K('b')));
  EXPECT_TRUE(input()->GetKeysDownFrame().empty());
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"0 Release A", "0 Release Left control, Control"}));
  // The time the dropped records spanned is not replayed afterwards.
  Frame(120, {{120, Record(K('c'), 1)}});
  // The clock was still moved to 100 by the reset, so the step to 120 replays 20 ms; had the
  // dropped time been kept, the stamp would be 120.
  EXPECT_EQ(log_.lines.back(), "20 Press C");
}

TEST_F(InputTest, MouseMotionPressesMotionKeysByItsAmount) {
  cursor_x_ = window()->GetX() + 30;
  cursor_y_ = window()->GetY() + 40;
  // A motion record keeps the default key and carries its movement in dx and dy; negative dy is
  // upwards.
  OsKeyEvent motion;
  motion.dx = 10;
  motion.dy = -20;
  Frame(0, {{0, motion}});
  EXPECT_EQ(input()->GetMouseX(), 30);
  EXPECT_EQ(input()->GetMouseY(), 40);
  // The first frame took in the motion without any time passing. This one replays a 10 ms step,
  // which turns the motion into amounts at 0.3 per unit: 10 to the right gives 3, 20 upwards gives
  // 6.
  Frame(10, {});
  EXPECT_FLOAT_EQ(input()->GetKeyPressAmount(K(kKeyMouseRight)), 3);
  EXPECT_FLOAT_EQ(input()->GetKeyPressAmount(K(kKeyMouseUp)), 6);
  EXPECT_TRUE(input()->IsKeyDown(K(kKeyMouseUp)));
  EXPECT_FALSE(input()->IsKeyDown(K(kKeyMouseDown)));
  // Without further motion the keys stay down for a while at amount 0, then go up.
  Frame(50, {});
  EXPECT_TRUE(input()->IsKeyDown(K(kKeyMouseUp)));
  EXPECT_EQ(input()->GetKeyPressAmount(K(kKeyMouseUp)), 0);
  Frame(200, {});
  EXPECT_FALSE(input()->IsKeyDown(K(kKeyMouseUp)));
}

TEST_F(InputTest, LongGapsReplayOnlyTheirLastStepsAndMotionSaturates) {
  // A key held across a gap of 28 hours (the process was stopped): the steps of the last 10 s
  // run, with their auto-repeats, and the key is still down.
  Frame(0, {{0, Record(K(kKeyEnter), 1)}});
  // Replaying the whole gap would give about 1.7 million repeats, one per 60 ms. The last 10 s
  // hold at most 10000 / 60 + 1 = 167, which is the upper bound below.
  Frame(100000000, {});
  int repeats = 0;
  for (const std::string& line : log_.lines) repeats += line.find("RepeatPress Enter") != std::string::npos;
  EXPECT_GE(repeats, 100);
  EXPECT_LE(repeats, 10000 / 60 + 1);
  EXPECT_TRUE(input()->IsKeyDown(K(kKeyEnter)));

  // Motion that adds up past the int range stays at its largest.
  OsKeyEvent motion;
  motion.dx = INT_MAX;
  // INT_MIN is avoided because its magnitude does not fit an int; -INT_MAX can be negated.
  motion.dy = -INT_MAX;
  // Two records in one batch, so that their sum and not a single value passes the range.
  Frame(100000010, {{100000010, motion}, {100000010, motion}});
  Frame(100000020, {});
  EXPECT_FLOAT_EQ(input()->GetKeyPressAmount(K(kKeyMouseRight)), INT_MAX * 0.3f);
  EXPECT_FLOAT_EQ(input()->GetKeyPressAmount(K(kKeyMouseUp)), INT_MAX * 0.3f);
}

TEST_F(InputTest, GetKeyPressSkipsTheKindsNotAsked) {
  struct Case {
    int key;
    bool mouse, modifiers, motion;
    bool found;
  };
  // The wheel counts as motion here and not as a mouse button: asking for mouse keys alone does
  // not find it, asking for motion does.
  const std::vector<Case> cases = {
      {'a', false, false, false, true},
      {kKeyLeftShift, false, false, false, false},
      {kKeyLeftShift, false, true, false, true},
      {kKeyMouseButton1, false, false, false, false},
      {kKeyMouseButton1, true, false, false, true},
      {kKeyMouseWheelDown, true, false, false, false},
      {kKeyMouseWheelDown, false, false, true, true},
  };
  int t = 0;
  for (const Case& c : cases) {
    // Press and release share one frame, so GetKeyPress has to find keys that are already up
    // again. The second between cases also lets a wheel key's hold run out.
    Frame(t, {{t, Record(K(c.key), 1)}, {t, Record(K(c.key), 0)}});
    Key expected = c.found ? K(c.key) : kNoKey;
    EXPECT_EQ(input()->GetKeyPress(c.mouse, c.modifiers, c.motion), expected) << GetKeyName(K(c.key));
    t += 1000;
  }
}

TEST_F(InputTest, JoysticksNotPresentAnswerUp) {
  // The state pointer is null for an absent joystick, so callers of GetKeyState must check it; the
  // other queries answer up or 0 by themselves.
  EXPECT_EQ(input()->GetKeyState(JoystickButtonKey(3, 0)), nullptr);
  EXPECT_FALSE(input()->IsKeyDown(JoystickButtonKey(3, 0)));
  EXPECT_EQ(input()->GetKeyPressAmount(JoystickAxisKey(0, 0, true)), 0);
  EXPECT_FALSE(input()->IsKeyDown(Key(kJoystickStickUp, kDeviceAnyJoystick)));
}

TEST(DerivedKeys, BindingsAndTheirChecks) {
  StartSystem();
  EXPECT_EQ(GetNumDerivedKeys(), kNumBasicDerivedKeys);
  EXPECT_EQ(GetDerivedKeyBindings(kKeyEitherShift).size(), 2u);
  EXPECT_EQ(GetDerivedKeyBindings(kGuiKeyPageRight).size(), 0u);
  EXPECT_EQ(GetDerivedKeyBindings(kGuiKeyConfirm).size(), 2u);

  Key jump = AllocateDerivedKey("Jump");
  // Allocated keys are numbered on from the basic ones, so the first gets the index
  // kNumBasicDerivedKeys.
  EXPECT_EQ(jump, Key(kNumBasicDerivedKeys, kDeviceDerived));
  EXPECT_EQ(GetKeyName(jump), "Jump");
  // The last argument says whether the modifier must be down or up: here Space with either Control
  // held.
  BindDerivedKey(jump, KeyboardKey(' '), kKeyEitherControl, true);
  // The fatal-error box of an unattended run is written to standard output.
  const struct {
    // The lambdas capture nothing so that they convert to a plain function pointer; the allocated
    // key is passed in instead. The conditions are regular expressions matched against the
    // assertion's text, hence the escapes. Among the rules: a derived modifier needs a lower index
    // than the key it shapes, so a key cannot be its own modifier, and the fixed derived keys can
    // be neither bound nor cleared.
    void (*bind)(Key jump);
    const char* condition;
  } fatal[] = {
      {[](Key) { BindDerivedKey(kKeyEitherShift, KeyboardKey('s')); },
       "index >= kNumFixedDerivedKeys && index < GetNumDerivedKeys\\(\\)"},
      {[](Key jump) { BindDerivedKey(jump, KeyboardKey('j'), jump, true); },
       "modifiers\\[i\\].device != kDeviceDerived \\|\\| modifiers\\[i\\].index < index"},
      {[](Key) { BindDerivedKey(kGuiKeyUp, KeyboardKey('w'), kGuiKeyDown, false); },
       "modifiers\\[i\\].device != kDeviceDerived"},
      {[](Key) { BindDerivedKey(KeyboardKey('a'), KeyboardKey('w')); }, "derived_key.device == kDeviceDerived"},
      {[](Key) { ClearDerivedKeyBindings(kKeyEitherAlt); }, "index >= kNumFixedDerivedKeys"},
      {[](Key jump) { BindDerivedKey(jump, KeyboardKey('w'), std::vector<Key>{KeyboardKey('q')}, std::vector<bool>()); },
       "modifiers.size\\(\\) == down.size\\(\\)"},
  };
  // Each call dies in a child process, so the bindings of this process stay as they were for the
  // checks that follow.
  for (const auto& f : fatal)
    EXPECT_EXIT(
        {
          dup2(2, 1);
          f.bind(jump);
        },
        testing::ExitedWithCode(255), f.condition);
  UnallocateDerivedKeys();
  EXPECT_EQ(GetNumDerivedKeys(), kNumBasicDerivedKeys);

  // The call replaces the GUI bindings instead of adding to them: confirm drops from two to one,
  // and scroll up, which has no joystick trigger, to none.
  ConfigureGuiKeys(false, false, true);
  EXPECT_EQ(GetDerivedKeyBindings(kGuiKeyConfirm).size(), 1u);
  const struct {
    Key derived;
    std::vector<std::string> triggers;
  } joystick_group[] = {
      {kGuiKeySelectNext, {"Joystick down", "Joystick right", "Joystick axis #3 +", "Joystick axis #4 +"}},
      {kGuiKeySelectPrev, {"Joystick up", "Joystick left", "Joystick axis #3 -", "Joystick axis #4 -"}},
  };
  for (const auto& g : joystick_group) {
    std::vector<std::string> triggers;
    // Compared by name and in order, so a change in the order of the bindings fails as well.
    for (const DerivedKeyBinding& b : GetDerivedKeyBindings(g.derived)) triggers.push_back(GetKeyName(b.trigger));
    EXPECT_EQ(triggers, g.triggers) << GetKeyName(g.derived);
  }
  EXPECT_EQ(GetDerivedKeyBindings(kGuiKeyScrollUp).size(), 0u);
  // Brings back confirm's two bindings from the start of the test, for tests that share the
  // process.
  ConfigureGuiKeys(true, true, false);
  EXPECT_EQ(GetDerivedKeyBindings(kGuiKeyConfirm).size(), 2u);
  EXPECT_EQ(GetDerivedKeyBindings(kKeyEitherAlt).size(), 2u) << "the fixed keys keep their bindings";
}

// Relies on the joystick enumeration of the input's first step with a window, so the
// virtual joystick is attached before the window is made (each test runs in a process of its
// own under ctest).
TEST(Joysticks, AxesPastTheDeadZoneAndButtonsPressAnyJoystickAndGuiKeys) {
  StartSystem();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  // Six axes, 32 buttons and four hats. The call returns a device index, or a negative value on
  // failure.
  ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 4), 0);
  if (!window()->IsCreated()) {
    ASSERT_TRUE(window()->Create(128, 128, false, QuibWindowSettings()));
  }
  EventLog log;
  log.StartListening();
  int t = system()->GetTime() + 1000;
  auto frame = [&](std::vector<OsKeyEvent> records) {
    t += 100;
    records.push_back(OsKeyEvent());
    // The closing state record gets the same time as the rest, so a whole batch happens at one
    // instant.
    for (OsKeyEvent& r : records) r.time = t;
    input()->Step(false, 0, records);
  };
  // Finds the joystick and sets the starting time. The log counts no time for it, so the frames
  // below are at 100, 200 and 300 in the expected lines.
  frame({});
  ASSERT_EQ(input()->GetNumJoysticks(), 1);
  ConfigureGuiKeys(false, false, true);
  Key right = JoystickAxisKey(0, 0, true), any_right(kJoystickStickRight, kDeviceAnyJoystick);
  frame({Record(right, 0.2f)});
  EXPECT_FALSE(input()->IsKeyDown(right)) << "20 % is inside the dead zone";
  frame({Record(right, 0.6f)});
  // The range past the dead zone is stretched to 0..1: (0.6 - 0.2) / (1 - 0.2) = 0.5.
  EXPECT_FLOAT_EQ(input()->GetKeyPressAmount(right), 0.5f);
  EXPECT_FLOAT_EQ(input()->GetKeyPressAmount(any_right), 0.5f);
  EXPECT_TRUE(input()->IsKeyDown(kGuiKeyRight));
  // The button goes down and up within the frame, yet confirm still counts as pressed in it.
  frame({Record(right, 0), Record(JoystickButtonKey(0, 0), 1), Record(JoystickButtonKey(0, 0), 0)});
  EXPECT_FALSE(input()->IsKeyDown(any_right));
  EXPECT_TRUE(input()->WasKeyPressed(kGuiKeyConfirm, false));
  ConfigureGuiKeys(true, true, false);

  // SDL's axes X, Y, Z, X-, Y- and Z-rotation become the table's 0, 1, 2, 4, 5 and 3, each
  // full deflection a record of 1 on its positive key (the negative one for the inverted Y).
  // (The off-screen window never has the keyboard focus, without which SDL passes on only the
  // joystick events that centre an axis.)
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_Joystick* stick = SDL_JoystickOpen(0);
  ASSERT_NE(stick, nullptr);
  // Takes the records straight from the platform and does not pass them to the input object, so
  // the axis checks below add nothing to the log.
  auto pump = [] {
    Os::PumpMessages();
    std::vector<OsKeyEvent> records;
    Os::GetInputEvents(window()->GetOsData(), &records);
    return records;
  };
  // Every axis at rest first (a virtual controller's triggers start at their low end).
  for (int axis = 0; axis < 6; ++axis) ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, axis, 0), 0);
  // Discards the records of the centring, which would otherwise turn up in the first axis's batch.
  pump();
  const struct {
    int sdl_axis;
    Key key;
  } axes[] = {{0, JoystickAxisKey(0, 0, true)}, {1, JoystickAxisKey(0, 1, false)}, {2, JoystickAxisKey(0, 2, true)},
              {3, JoystickAxisKey(0, 4, true)}, {4, JoystickAxisKey(0, 5, true)}, {5, JoystickAxisKey(0, 3, true)}};
  for (const auto& a : axes) {
    // 32767 is the largest axis value and must arrive as an amount of exactly 1.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, a.sdl_axis, 32767), 0);
    std::vector<OsKeyEvent> records = pump();
    // Centred and drained again before the next axis, so that each batch shows one axis moving.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, a.sdl_axis, 0), 0);
    pump();
    // Keeping just the records at full amount lets the comparison demand a single key per axis;
    // records with other amounts are passed over.
    std::vector<std::string> full;
    for (const OsKeyEvent& r : records)
      if (r.amount == 1) full.push_back(GetKeyName(r.key));
    EXPECT_EQ(full, std::vector<std::string>{GetKeyName(a.key)}) << "SDL axis " << a.sdl_axis;
  }
  SDL_JoystickClose(stick);

  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "200 Press Joystick #1 right, Joystick right, Gui right, Gui select next",
                           "300 Release Joystick #1 right, Joystick right, Gui right, Gui select next",
                           "300 Press Joystick #1 button #1, Joystick button #1, Gui confirm",
                           "300 Release Joystick #1 button #1, Joystick button #1, Gui confirm",
                       }));
}

namespace {

// On its second step, has the platform deliver key events to the window, or closes it.
class EventSource : public QuibFrame {
 public:
  // The first half of the list is sent as key-down events and the second half as key-up events, so
  // a code appears once in each half. An empty list closes the window instead.
  explicit EventSource(std::vector<SDL_Scancode> downs_then_ups) : codes_(downs_then_ups) {}
  void Render() override {}
  void Think(int) override {
    // Acts once. The first step passes without events, so the wait has to run more than one frame.
    if (++steps_ != 2) return;
    if (codes_.empty()) window()->Destroy();
    for (size_t i = 0; i < codes_.size(); ++i) {
      SDL_Event event = {};
      // With four codes, 0 and 1 go down, 2 and 3 come up.
      event.type = i < codes_.size() / 2 ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
      event.key.keysym.scancode = codes_[i];
      // SDL copies the event into its queue, so the local variable may go out of scope.
      SDL_PushEvent(&event);
    }
  }

 private:
  std::vector<SDL_Scancode> codes_;
  int steps_ = 0;
};

}  // namespace

TEST(WaitForKeyPress, RunsFramesUntilAnAcceptedKeyAndStopsWhenTheWindowCloses) {
  StartSystem();
  if (!window()->IsCreated()) {
    ASSERT_TRUE(window()->Create(128, 128, false, QuibWindowSettings()));
  }
  // The frame must be in the window before the wait starts, since the wait itself runs the frames
  // that deliver the keys. Shift goes down before W and must be passed over.
  window()->AddFrame(
      new EventSource({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_W, SDL_SCANCODE_W, SDL_SCANCODE_LSHIFT}), 0, 0, 0, 0, 0);
  EXPECT_EQ(input()->WaitForKeyPress(false, false, false), KeyboardKey('w')) << "Shift is a modifier, not asked";
  window()->ClearFrames();
  window()->AddFrame(new EventSource({}), 0, 0, 0, 0, 0);
  // Every kind of key is accepted here, so kNoKey can come just from the window having closed.
  EXPECT_EQ(input()->WaitForKeyPress(true, true, true), kNoKey);
}
