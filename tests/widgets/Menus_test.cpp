// Menus: the grid mapping, keyboard, mouse and type-ahead navigation through real input
// records, confirmation, and items that edit their values in place.
#include <gtest/gtest.h>

#include "FrameFixtures.h"
#include "WidgetFixtures.h"
#include "widgets/Menus.h"
#include "widgets/TextPrompts.h"

namespace {

// Exercises menus from grid arithmetic up to editing values in place, reading back selection,
// confirmation and edited values after each input. Make builds a menu, wraps it in a focus frame,
// lays it out and only then demands focus, so keys tapped through in_ reach it. The menu pointer
// it returns is for use within the same test, as TearDown releases held_. That release comes
// before the base TearDown because members would otherwise be destroyed only after it. The grid
// test and the prompt test build their own frames and leave unit_ and held_ null.
class Menus : public WidgetTest {
 protected:
  // A focused menu of plain items with the given names, laid out at the top-left.
  MenuFrame* Make(const std::vector<std::string>& names, int per_line = 1, bool row_major = true, int mouse_mode = 1) {
    // The pointer away from the menu, whose hovering would select.
    in_.MoveTo(Width() - 2, Height() - 2);
    MenuFrame* menu = new MenuFrame(per_line, row_major, mouse_mode);
    for (const std::string& name : names) menu->AddItem(new GuiMenuItem(new Box(20, 8), name));
    unit_ = new FocusFrame(menu);
    held_.reset(new Attached(unit_));
    held_->Layout(100, 100);
    unit_->DemandFocus();
    return menu;
  }
  void TearDown() override {
    held_.reset();
    WidgetTest::TearDown();
  }

  FocusFrame* unit_ = 0;
  std::unique_ptr<Attached> held_;
  InputDriver in_;
};

}  // namespace

TEST_F(Menus, GridMapping) {
  // Five items, two per line. By rows, item 4 sits at column 4 % 2 = 0, row 4 / 2 = 2, giving 2 x
  // 3; by columns the two results swap, giving 3 x 2.
  struct Case {
    bool row_major;
    int cols, rows, col_of_4, row_of_4;
  } cases[] = {{true, 2, 3, 0, 2}, {false, 3, 2, 2, 0}};
  for (const Case& c : cases) {
    DummyMenuFrame grid(2, c.row_major);
    // An empty grid answers 0 for its size and also for its selection, so a selection of 0 does
    // not prove that an item exists.
    EXPECT_EQ(grid.GetNumCols(), 0);
    EXPECT_EQ(grid.GetNumRows(), 0);
    EXPECT_EQ(grid.GetSelection(), 0);
    for (int i = 0; i < 5; ++i) grid.AddItem(new Box(10, 10));
    EXPECT_EQ(grid.GetNumCols(), c.cols);
    EXPECT_EQ(grid.GetNumRows(), c.rows);
    EXPECT_EQ(grid.GetItemCol(4), c.col_of_4);
    EXPECT_EQ(grid.GetItemRow(4), c.row_of_4);
    // An index past the end is clamped to the last item, here from 9 to 4.
    grid.SetSelection(9);
    EXPECT_EQ(grid.GetSelection(), 4);
  }
}

TEST_F(Menus, ArrowKeysMoveTheSelectionAndReportTheEnds) {
  // Three per line by rows gives "a b c" over "d e". From 3, up leads to 0, right to 1 and down to
  // 4; a further down finds no row, so the key is reported as unhandled and the selection stays.
  MenuFrame* menu = Make({"a", "b", "c", "d", "e"}, 3, true);
  KeyEvent up{{kGuiKeyUp}, KeyEvent::Press, 0}, down{{kGuiKeyDown}, KeyEvent::Press, 0};
  KeyEvent right{{kGuiKeyRight}, KeyEvent::Press, 0};
  menu->SetSelection(3);
  EXPECT_TRUE(menu->OnKeyEvent(up, false));
  EXPECT_EQ(menu->GetSelection(), 0);
  EXPECT_TRUE(menu->OnKeyEvent(right, false));
  EXPECT_EQ(menu->GetSelection(), 1);
  EXPECT_TRUE(menu->OnKeyEvent(down, false));
  EXPECT_EQ(menu->GetSelection(), 4);
  EXPECT_FALSE(menu->OnKeyEvent(down, false)) << "down from the last item";
  EXPECT_EQ(menu->GetSelection(), 4);

  // Real keys: the arrows are "Gui" keys, Enter confirms.
  in_.Tap(KeyboardKey(kKeyUp));
  EXPECT_EQ(menu->GetSelection(), 1);
  in_.Tap(KeyboardKey(kKeyEnter));
  EXPECT_TRUE(menu->IsConfirmed());
  in_.Tap(KeyboardKey(kKeyDown));
  EXPECT_EQ(menu->GetSelection(), 1) << "a confirmed menu keeps its selection";
  menu->SetIsConfirmed(false);
}

TEST_F(Menus, TypeAheadFindsNamesByTheirStart) {
  MenuFrame* menu = Make({"apple", "banana", "bandana", "cherry"});
  in_.Tap(KeyboardKey('b'));
  in_.Tap(KeyboardKey('a'));
  // Both "banana" and "bandana" start with "ba"; the first in order wins. The typed text keeps
  // growing, so "band" then moves on to item 2.
  EXPECT_EQ(menu->GetSelection(), 1);
  in_.Tap(KeyboardKey('n'));
  in_.Tap(KeyboardKey('d'));
  EXPECT_EQ(menu->GetSelection(), 2);
  in_.Tap(KeyboardKey('x'));
  in_.Tap(KeyboardKey('c'));
  EXPECT_EQ(menu->GetSelection(), 2) << "swallowed while the text runs on";
  menu->Think(400);
  menu->Think(10);
  in_.Tap(KeyboardKey('c'));
  EXPECT_EQ(menu->GetSelection(), 3) << "afresh after 300 ms";
}

TEST_F(Menus, ClickSelectsThenConfirms) {
  MenuFrame* menu = Make({"a", "b", "c"}, 1, true, 2);
  int x1, y1, x2, y2;
  menu->Grid()->GetItemRect(2, &x1, &y1, &x2, &y2);
  // The item's rectangle is relative to the menu, so the menu's own position is added; 3 more
  // pixels put the pointer inside the item.
  in_.MoveTo(menu->GetX() + x1 + 3, menu->GetY() + y1 + 3);
  EXPECT_EQ(menu->GetSelection(), 0) << "mode 2 does not select by hovering";
  in_.Mouse(true);
  in_.Mouse(false);
  // The click on an unselected item only moves the selection; the second click, on the item now
  // selected, confirms it.
  EXPECT_EQ(menu->GetSelection(), 2);
  EXPECT_FALSE(menu->IsConfirmed());
  in_.Wait(300);
  in_.Mouse(true);
  in_.Mouse(false);
  EXPECT_TRUE(menu->IsConfirmed());
  menu->SetIsConfirmed(false);
}

TEST_F(Menus, PromptItemsEditInPlace) {
  MenuFrame* menu = new MenuFrame;
  // The items write to these locals through the pointers they are given, so the locals are
  // declared before held and outlive it.
  std::string name;
  int number = 0, choice = 0;
  Key key = kNoKey;
  menu->AddItem(new StringPromptMenuItem("Name", "quib", 8, &name));
  menu->AddItem(new IntegerPromptMenuItem("Number", 5, 0, 50, &number));
  menu->AddItem(new StringSelectMenuItem("Size", {"small", "large"}, 0, &choice));
  menu->AddItem(new KeyPromptMenuItem("Jump", KeyboardKey('j'), KeyboardKey(kKeyEscape), KeyboardKey(kKeyBackspace), &key));
  FocusFrame* unit = new FocusFrame(menu);
  in_.MoveTo(Width() - 2, Height() - 2);
  Attached held(unit);
  held.Layout(120, 100);
  unit->DemandFocus();
  // The starting values reach the outputs before any key is pressed.
  EXPECT_EQ(name, "quib");
  EXPECT_EQ(key, KeyboardKey('j'));

  // The steps share one menu and build on each other: each Down starts from the item the previous
  // step left selected, and the expected values are running totals. Typing continues the existing
  // value, so 9 after 5 makes 59, which is cut to the maximum of 50.
  struct Step {
    const char* name;
    std::vector<int> keys;
    const char* text;
    int number, choice;
    bool confirmed;
  } steps[] = {
      {"edit the text", {kKeyEnter, 'y', kKeyEnter}, "quiby", 5, 0, false},
      {"escape drops the edit", {kKeyEnter, 'z', kKeyEscape}, "quiby", 5, 0, false},
      {"integer over its maximum", {kKeyDown, kKeyEnter, '9', kKeyEnter}, "quiby", 50, 0, false},
      {"select steps to the next option", {kKeyDown, kKeyEnter}, "quiby", 50, 1, false},
      {"and round", {kKeyEnter}, "quiby", 50, 0, false},
      {"a key prompt waits for a key", {kKeyDown, kKeyEnter}, "quiby", 50, 0, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    for (int k : s.keys) {
      in_.Tap(KeyboardKey(k));
      // The menu shows rebuilt items once laid out again.
      held.Layout(120, 100);
    }
    EXPECT_EQ(name, s.text);
    EXPECT_EQ(number, s.number);
    EXPECT_EQ(choice, s.choice);
    EXPECT_EQ(menu->IsConfirmed(), s.confirmed);
  }
  // The key prompt left the menu confirmed while it waited; the next key becomes the value and
  // ends that state.
  in_.Tap(KeyboardKey('k'));
  EXPECT_EQ(key, KeyboardKey('k'));
  EXPECT_FALSE(menu->IsConfirmed());
  in_.Tap(KeyboardKey(kKeyEnter));
  in_.Tap(KeyboardKey(kKeyBackspace));
  EXPECT_EQ(key, kNoKey) << "the clear key";
}
