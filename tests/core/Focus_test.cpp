// Focus frames and the window's focus layers: registration and nesting, and the routing of
// real input (keys and clicks replayed by the input object) through a small tree of focus
// units in an off-screen window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/QuibFrameBase.h"
#include "core/QuibWindow.h"
#include "core/System.h"

namespace {

void StartWindow() {
  // The hub has threads (from this test or an earlier one), which a forked death test would lack;
  // every test starts with GoogleTest's own setting again.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  if (!system()) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("TARNWICK_UNATTENDED", "1", 1);
    System::Init();
  }
  // The other tests of the program make the window smaller: the clicks land outside it then.
  ASSERT_TRUE(window()->Create(256, 256, false, QuibWindowSettings()));
}

class Box : public QuibFrame {
 public:
  Box(int width, int height) : width_(width), height_(height) {}
  void Render() override {}
  void RecomputeSize(int, int) override { SetSize(width_, height_); }

 private:
  int width_, height_;
};

// Children at fixed offsets inside a fixed size.
class Panel : public MultiParentFrame {
 public:
  Panel(int width, int height) : width_(width), height_(height) {}
  void Add(QuibFrame* child, int x, int y) { offsets_[AddChild(child)] = {x, y}; }
  void RecomputeSize(int, int) override {
    for (ListId id = BeginChildren(); id != EndChildren(); id = NextChild(id)) GetChild(id)->UpdateSize(width_, height_);
    SetSize(width_, height_);
  }
  void SetPosition(int x, int y, int cx1, int cy1, int cx2, int cy2) override {
    QuibFrame::SetPosition(x, y, cx1, cy1, cx2, cy2);
    for (ListId id = BeginChildren(); id != EndChildren(); id = NextChild(id))
      GetChild(id)->SetPosition(x + offsets_[id].first, y + offsets_[id].second, cx1, cy1, cx2, cy2);
  }

 private:
  int width_, height_;
  std::map<ListId, std::pair<int, int>> offsets_;
};

// A focus unit that logs the presses reaching it ("+" when the event brought it the focus),
// uses the presses of its own key and is a magnet for another.
class Unit : public FocusFrame {
 public:
  Unit(const std::string& name, std::string* log, QuibFrame* child) : FocusFrame(child), name_(name), log_(log) {}
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override {
    if (!event.IsPress()) return false;
    *log_ += (log_->empty() ? "" : " ") + name_ + (gained_focus ? "+" : "");
    return event.HasKey(KeyboardKey(used_key));
  }
  bool IsFocusMagnet(const KeyEvent& event) override { return event.HasKey(KeyboardKey(magnet_key)); }
  void OnFocusChange() override { focus_changes++; }

  int used_key = 0;
  int magnet_key = 0;
  int focus_changes = 0;

 private:
  std::string name_;
  std::string* log_;
};

// A and B side by side; C below them holds the nested units C1 and C2. Ring order from A:
// B, C, C1, C2. A press of "x" is used by C, "m" pulls the focus to B and "n" to C.
struct World {
  explicit World(std::string* log) {
    Panel* panel = new Panel(200, 200);
    a = new Unit("A", log, new Box(40, 40));
    b = new Unit("B", log, new Box(40, 40));
    Panel* inner = new Panel(120, 60);
    c = new Unit("C", log, inner);
    c1 = new Unit("C1", log, new Box(30, 30));
    c2 = new Unit("C2", log, new Box(30, 30));
    inner->Add(c1, 10, 10);
    inner->Add(c2, 60, 10);
    panel->Add(a, 0, 0);
    panel->Add(b, 50, 0);
    panel->Add(c, 0, 50);
    c->used_key = 'x';
    b->magnet_key = 'm';
    c->magnet_key = 'n';
    window()->AddFrame(panel, 0, 0, 0, 0, 0);
    window()->Think(0);
  }
  ~World() { window()->ClearFrames(); }

  Unit *a, *b, *c, *c1, *c2;
};

std::string Name(FocusFrame* frame, const World& w) {
  if (!frame) return "none";
  const std::pair<Unit*, const char*> names[] = {{w.a, "A"}, {w.b, "B"}, {w.c, "C"}, {w.c1, "C1"}, {w.c2, "C2"}};
  for (const auto& n : names)
    if (n.first == frame) return n.second;
  return "D";
}

// Presses (with their releases) replayed by the input object; a key of 0 clicks at (x, y).
class Driver {
 public:
  void Press(const std::vector<int>& keys, int x = -1, int y = -1) {
    std::vector<OsKeyEvent> batch;
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < keys.size(); ++i) {
        OsKeyEvent r;
        // Pressed in order, released in reverse order.
        int key = pass == 0 ? keys[i] : keys[keys.size() - 1 - i];
        r.key = key ? KeyboardKey(key) : MouseButtonKey(0);
        r.amount = pass == 0 ? 1 : 0;
        batch.push_back(r);
      }
    OsKeyEvent state;
    batch.push_back(state);
    time_ += 1000;
    for (OsKeyEvent& r : batch) {
      r.time = time_;
      r.cursor_x = window()->GetX() + x;
      r.cursor_y = window()->GetY() + y;
    }
    input()->Step(false, 0, batch);
  }

 private:
  int time_ = 0;
};

}  // namespace

TEST(FocusRouting, KeysAndClicksMoveTheFocusThroughRingsAndLayers) {
  StartWindow();
  struct Case {
    const char* name;
    const char* focus;  // demanded before the press; "" keeps the first unit's focus
    bool push_layer;    // a dialog unit D on a layer of its own covers the others
    std::vector<int> keys;
    int x, y;                // where a click (key 0) lands
    const char* received;    // the units the press reached, in order
    const char* focus_after;
  };
  const Case cases[] = {
      {"select next", "", false, {kKeyTab}, -1, -1, "A B+", "B"},
      {"select prev skips a unit with nested units", "", false, {kKeyLeftShift, kKeyTab}, -1, -1, "A A C2+ C+", "C2"},
      {"select next enters the nested units", "B", false, {kKeyTab}, -1, -1, "B C1+ C+", "C1"},
      {"select next wraps round", "C2", false, {kKeyTab}, -1, -1, "C2 C A+", "A"},
      {"an unused key goes outwards and stops where it is used", "C1", false, {'x', 'y'}, -1, -1, "C1 C C1 C", "C1"},
      {"click on another unit", "", false, {0}, 60, 10, "A B+", "B"},
      {"click on a nested unit focuses it, not the one around it", "", false, {0}, 15, 65, "A C1+ C+", "C1"},
      {"click beside the nested units focuses the first of them", "", false, {0}, 100, 100, "A C1+ C+", "C1"},
      {"click on the focused unit", "B", false, {0}, 60, 10, "B B", "B"},
      {"magnet pulls the focus", "", false, {'m'}, -1, -1, "A B+", "B"},
      {"magnet around the focus leaves it", "C2", false, {'n'}, -1, -1, "C2 C", "C2"},
      {"click on a covered layer reaches only the dialog", "", true, {0}, 60, 10, "D D", "D"},
      {"select next stays in the dialog's layer", "", true, {kKeyTab}, -1, -1, "D", "D"},
      {"magnet on a covered layer does nothing", "", true, {'m'}, -1, -1, "D", "D"},
  };
  Driver driver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    {
      World w(&log);
      std::map<std::string, Unit*> units = {{"A", w.a}, {"B", w.b}, {"C1", w.c1}, {"C2", w.c2}};
      if (*c.focus) units[c.focus]->DemandFocus();
      Unit* dialog = 0;
      if (c.push_layer) {
        window()->PushFocus();
        dialog = new Unit("D", &log, new Box(40, 40));
        window()->AddFrame(dialog, 0.75f, 0.75f, 0, 0, 0);
        window()->Think(0);
      }
      log.clear();
      driver.Press(c.keys, c.x, c.y);
      EXPECT_EQ(log, c.received);
      EXPECT_EQ(Name(window()->GetFocusFrame(), w), c.focus_after);
      // Exactly the focused unit and the units around it are in focus.
      for (Unit* u : {w.a, w.b, w.c, w.c1, w.c2}) {
        bool around = false;
        for (FocusFrame* f = window()->GetFocusFrame(); f; f = f->GetEnclosingFocusFrame()) around = around || f == u;
        EXPECT_EQ(u->IsFocused(), around) << Name(u, w);
      }
      if (c.push_layer) window()->ClearFrames();
    }
    if (c.push_layer) window()->PopFocus();
  }
}

TEST(FocusRouting, BothSelectionKeysInOneEventMoveNothing) {
  StartWindow();
  std::string log;
  World w(&log);
  KeyEvent event;
  event.keys = {KeyboardKey(kKeyTab), kGuiKeySelectNext, kGuiKeySelectPrev};
  event.type = KeyEvent::Press;
  window()->OnKeyEvent(event);
  EXPECT_EQ(log, "A");
  EXPECT_EQ(window()->GetFocusFrame(), w.a);
}

TEST(FocusFrames, RegistrationNestingAndLayers) {
  StartWindow();
  std::string log;
  World w(&log);
  EXPECT_EQ(window()->GetFocusFrame(), w.a) << "the first unit in a window takes the focus";
  EXPECT_TRUE(w.a->IsFocused());
  EXPECT_FALSE(w.b->IsFocused());
  EXPECT_FALSE(w.c->CanBePrimaryFocus());
  EXPECT_EQ(w.c->GetNestedFocusCount(), 2);
  EXPECT_EQ(w.c1->GetPrevFocus(), w.c);
  EXPECT_EQ(w.a->GetNextFocus(), w.b);

  // A unit nested into the focused one draws the focus inwards.
  Unit* inner = new Unit("I", &log, new Box(5, 5));
  w.b->DemandFocus();
  int b_changes = w.b->focus_changes;
  Panel* holder = new Panel(40, 40);
  holder->Add(w.b->RemoveChildNoDelete(), 0, 0);
  holder->Add(inner, 1, 1);
  w.b->SetChild(holder);
  EXPECT_EQ(window()->GetFocusFrame(), inner);
  EXPECT_FALSE(w.b->CanBePrimaryFocus());
  EXPECT_TRUE(w.b->IsFocused()) << "the enclosing unit stays in focus";
  EXPECT_EQ(w.b->focus_changes, b_changes) << "and is not told again";
  // Taking it out restores the count; the focus goes to the unit before it in the ring.
  w.b->SetChild(new Box(40, 40));
  EXPECT_EQ(w.b->GetNestedFocusCount(), 0);
  EXPECT_EQ(window()->GetFocusFrame(), w.a);
  EXPECT_TRUE(w.a->IsFocused());
  EXPECT_FALSE(w.b->IsFocused());

  // A layer on top takes the focus away; units registering there do not count as nested.
  window()->PushFocus();
  EXPECT_FALSE(w.a->IsFocused());
  EXPECT_EQ(window()->GetFocusFrame(), nullptr);
  Unit* late = new Unit("L", &log, new Box(5, 5));
  Panel* c_inner = static_cast<Panel*>(w.c->GetChild());
  c_inner->Add(late, 0, 0);
  EXPECT_EQ(w.c->GetNestedFocusCount(), 2);
  EXPECT_EQ(window()->GetFocusFrame(), late);
  EXPECT_TRUE(late->IsFocused());
  EXPECT_FALSE(w.c->IsFocused()) << "the unit around it lies in a covered layer";
  EXPECT_EXIT(
      {
        dup2(2, 1);
        window()->PopFocus();
      },
      testing::ExitedWithCode(255), "focus_stack_.size\\(\\) > 1 && focus_stack_\\[focus_stack_.size\\(\\) - 1\\] == 0");
  // Removing a unit of the covered layer that held its focus changes no focus state there.
  window()->ClearFrames();
  window()->PopFocus();
  EXPECT_EQ(window()->GetFocusFrame(), nullptr);

  FocusFrame loose;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        loose.DemandFocus();
      },
      testing::ExitedWithCode(255), "window_ != 0");
}

TEST(FocusFrames, PushedLayerKeepsTheFocusChoiceBelowIt) {
  StartWindow();
  std::string log;
  World w(&log);
  w.c2->DemandFocus();
  int changes = w.c2->focus_changes;
  window()->PushFocus();
  EXPECT_FALSE(w.c2->IsFocused());
  EXPECT_FALSE(w.c->IsFocused());
  Driver().Press({kKeyTab});
  EXPECT_EQ(log, "") << "no unit in the top layer: keys reach nothing";
  window()->PopFocus();
  EXPECT_EQ(window()->GetFocusFrame(), w.c2);
  EXPECT_TRUE(w.c2->IsFocused());
  EXPECT_TRUE(w.c->IsFocused());
  EXPECT_EQ(w.c2->focus_changes, changes + 2);
  w.c2->SetIsInFocus(true);
  EXPECT_EQ(w.c2->focus_changes, changes + 2) << "an unchanged state tells no one";
}

TEST(FocusRouting, RingOrderCanBeRearranged) {
  StartWindow();
  std::string log;
  World w(&log);
  window()->SetFocusSuccessor(w.a, w.c2);
  window()->SetFocusPredecessor(w.a, w.b);
  std::string order;
  FocusFrame* f = w.a;
  do {
    order += Name(f, w) + " ";
    EXPECT_EQ(f->GetNextFocus()->GetPrevFocus(), f);
    f = f->GetNextFocus();
  } while (f != w.a);
  EXPECT_EQ(order, "A C2 C C1 B ");
  Driver().Press({kKeyTab});
  EXPECT_EQ(window()->GetFocusFrame(), w.c2);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        window()->SetFocusSuccessor(w.a, w.a);
      },
      testing::ExitedWithCode(255), "base != successor && base->layer_ == successor->layer_");
}
