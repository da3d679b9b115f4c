// Menu grids, menus, their items and the default menu look.
#include "widgets/Menus.h"

#include <algorithm>

#include "base/Base.h"
#include "core/Input.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "frames/TableFrames.h"
#include "widgets/TextPrompts.h"

// DefaultMenuView

void DefaultMenuView::OnResize(int recommended_width, int recommended_height, int* left, int* top, int* right,
                               int* bottom) {
  *left = *top = *right = *bottom = 1;
}

// The highlight is painted before the items so that they draw on top of it. The items are just
// those that DummyMenuFrame::Render found overlapping its clip region.
void DefaultMenuView::Render(int x1, int y1, int x2, int y2, int selection_x1, int selection_y1, int selection_x2,
                             int selection_y2, bool is_in_focus, const std::vector<QuibFrame*>& items) {
  FillRectangle(selection_x1, selection_y1, selection_x2, selection_y2,
                is_in_focus ? focus_selection_color_ : selection_color_);
  for (QuibFrame* item : items) item->Render();
}

// DummyMenuFrame

void DummyMenuFrame::ItemPing::GetRect(int* x1, int* y1, int* x2, int* y2) const {
  const DummyMenuFrame* menu = static_cast<const DummyMenuFrame*>(GetFrame());
  // A ping keeps an index, not a rectangle, so the item may be gone by the time it is asked; a
  // zero rectangle stands in then.
  if (item_ < menu->GetNumItems()) {
    menu->GetItemRect(item_, x1, y1, x2, y2);
  } else {
    *x1 = *y1 = *x2 = *y2 = 0;
  }
}

DummyMenuFrame::DummyMenuFrame(int items_per_line, bool row_major, MenuView* view)
    : items_per_line_(items_per_line),
      selection_(0),
      row_major_(row_major),
      item_left_(0),
      item_top_(0),
      item_right_(0),
      item_bottom_(0),
      cell_width_(0),
      cell_height_(0),
      view_(view) {
  ASSERT(items_per_line >= 1);
}

int DummyMenuFrame::GetNumCols() const {
  if (items_.empty()) return 0;
  // Rounds up so that a part-filled line counts: 7 items at 3 per line give (7 + 2) / 3 = 3 lines.
  // In a row-major grid the lines are rows, and the width stays 3 columns even if there are fewer
  // items than that.
  int lines = (GetNumItems() + items_per_line_ - 1) / items_per_line_;
  return row_major_ ? items_per_line_ : lines;
}

int DummyMenuFrame::GetNumRows() const {
  if (items_.empty()) return 0;
  int lines = (GetNumItems() + items_per_line_ - 1) / items_per_line_;
  return row_major_ ? lines : items_per_line_;
}

// Gives the whole cell, margins included, relative to the grid and with inclusive far edges:
// column 1, row 2 of 20 by 10 cells spans 20 to 39 across and 20 to 29 down.
void DummyMenuFrame::GetItemRect(int index, int* x1, int* y1, int* x2, int* y2) const {
  *x1 = GetItemCol(index) * cell_width_;
  *y1 = GetItemRow(index) * cell_height_;
  *x2 = *x1 + cell_width_ - 1;
  *y2 = *y1 + cell_height_ - 1;
}

int DummyMenuFrame::GetItemAt(int x, int y) const {
  if (cell_width_ <= 0 || cell_height_ <= 0) return 0;
  return GetCellItem(y / cell_height_, x / cell_width_);
}

// Clamps rather than rejects: with 5 items, 9 becomes 4. With no items the upper bound is -1 and
// the outer max still gives 0.
void DummyMenuFrame::SetSelection(int index) { selection_ = std::max(0, std::min(index, GetNumItems() - 1)); }

void DummyMenuFrame::InsertItem(QuibFrame* frame, int index) {
  ASSERT(index >= 0 && index <= GetNumItems());
  items_.insert(items_.begin() + index, AddChild(frame));
  DirtySize();
}

QuibFrame* DummyMenuFrame::RemoveItemNoDelete(int index) {
  ASSERT(index >= 0 && index < GetNumItems());
  // The child is detached while its id is still in the list. After the erase, SetSelection pulls
  // back a selection past the end: removing item 4 of 5 while it is selected leaves 3.
  QuibFrame* frame = RemoveChildNoDelete(items_[index]);
  items_.erase(items_.begin() + index);
  SetSelection(selection_);
  DirtySize();
  return frame;
}

QuibFrame* DummyMenuFrame::ReplaceItemNoDelete(int item, QuibFrame* frame) {
  ASSERT(item >= 0 && item < GetNumItems());
  QuibFrame* old = RemoveChildNoDelete(items_[item]);
  items_[item] = AddChild(frame);
  DirtySize();
  return old;
}

void DummyMenuFrame::ClearItems() {
  ClearChildren();
  items_.clear();
  selection_ = 0;
  DirtySize();
}

void DummyMenuFrame::NewItemPing(bool center) { AddPing(new ItemPing(this, selection_, center)); }

void DummyMenuFrame::RecomputeSize(int recommended_width, int recommended_height) {
  view_->OnResize(recommended_width, recommended_height, &item_left_, &item_top_, &item_right_, &item_bottom_);
  cell_width_ = cell_height_ = 0;
  if (!items_.empty()) {
    int cols = GetNumCols(), rows = GetNumRows();
    int widest = 0, tallest = 0;
    for (ListId id : items_) {
      QuibFrame* item = GetChild(id);
      // Each item is offered an equal share of the room less the margins: 300 wide in 3 columns
      // with margins of 1 leaves 98. The widest and the tallest item then set the one cell size
      // they all share.
      item->UpdateSize(recommended_width / cols - item_right_ - item_left_,
                       recommended_height / rows - item_bottom_ - item_top_);
      widest = std::max(widest, item->GetWidth());
      tallest = std::max(tallest, item->GetHeight());
    }
    cell_width_ = widest + item_left_ + item_right_;
    cell_height_ = tallest + item_top_ + item_bottom_;
  }
  SetSize(GetNumCols() * cell_width_, GetNumRows() * cell_height_);
}

void DummyMenuFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  // Items start at the top left of their cells, inside the margins, so a smaller item leaves its
  // spare room to the right and below.
  for (int i = 0; i < GetNumItems(); ++i)
    GetItem(i)->SetPosition(x + GetItemCol(i) * cell_width_ + item_left_, y + GetItemRow(i) * cell_height_ + item_top_,
                            clip_x1, clip_y1, clip_x2, clip_y2);
}

void DummyMenuFrame::Render() {
  int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  if (!items_.empty()) {
    GetItemRect(selection_, &x1, &y1, &x2, &y2);
    x1 += GetX();
    x2 += GetX();
    y1 += GetY();
    y2 += GetY();
  }
  std::vector<QuibFrame*> visible;
  for (ListId id = BeginChildren(); id != EndChildren(); id = NextChild(id)) {
    QuibFrame* f = GetChild(id);
    // Overlap test with inclusive edges: items wholly outside the clip region are left out, partly
    // visible ones stay.
    if (f->GetX() <= GetClipX2() && f->GetX2() >= GetClipX1() && f->GetY() <= GetClipY2() && f->GetY2() >= GetClipY1())
      visible.push_back(f);
  }
  view_->Render(GetX(), GetY(), GetX2(), GetY2(), x1, y1, x2, y2, IsInFocus(), visible);
}

// MenuFrame

QuibFrame* MenuFrame::BasicItemBorderFactory::Make(QuibFrame* frame) {
  // A rule other than 0, 1 or 2 adds no wrapper in that direction. Sizes are applied first, so the
  // paddings below lie outside the sized frame.
  if (horz_rule_ == 0)
    frame = new ExactWidthFrame(frame, kUseRecommendedSize, 0);
  else if (horz_rule_ == 1)
    frame = new MinWidthFrame(frame, kUseRecommendedSize, 0);
  else if (horz_rule_ == 2)
    frame = new MaxWidthFrame(frame, kUseRecommendedSize);
  if (vert_rule_ == 0)
    frame = new ExactHeightFrame(frame, kUseRecommendedSize, 0);
  else if (vert_rule_ == 1)
    frame = new MinHeightFrame(frame, kUseRecommendedSize, 0);
  else if (vert_rule_ == 2)
    frame = new MaxHeightFrame(frame, kUseRecommendedSize);
  if (padding_ > 0) frame = new PaddedFrame(frame, padding_);
  if (scaling_padding_ > 0) frame = new ScalingPaddedFrame(frame, scaling_padding_);
  return frame;
}

// The menu owns the factory, whether passed in or made here for a null one. Mouse mode 0 ignores
// the mouse, 1 lets the selection follow the pointer and takes clicks, other values take clicks
// alone. A last position of -1, -1 means none is recorded.
MenuFrame::MenuFrame(int items_per_line, bool row_major, int mouse_mode, MenuView* view, ItemBorderFactory* factory)
    : SingleParentFrame(new DummyMenuFrame(items_per_line, row_major, view)),
      factory_(factory ? factory : new BasicItemBorderFactory(2, 0, 0, -1)),
      mouse_mode_(mouse_mode),
      is_confirmed_(false),
      last_mouse_x_(-1),
      last_mouse_y_(-1),
      type_ahead_timer_(0) {}

MenuFrame::~MenuFrame() {
  ClearItems();
  delete factory_;
}

// Works in three stages: asks every item and collects the answers, refreshes the holders, then
// carries out the actions. Acting during the first loop would let one answer change the selection
// or the confirmed state before the rest were asked. SetSelection and SetIsConfirmed sweep again,
// so calls nest.
template <class Ask>
bool MenuFrame::Sweep(Ask ask) {
  std::vector<std::pair<int, int>> actions;
  bool handled = false;
  for (int item = 0; item < (int)records_.size(); ++item) {
    int action = kNoAction;
    // The call stands left of the || so that later items are asked even after one has handled the
    // event.
    handled = ask(records_[item].item, item == GetSelection(), &action) || handled;
    if (action == kNoAction) continue;
    // Items may select only while the menu is unconfirmed, and only the selected item may
    // unconfirm. The range test relies on the select actions having neighbouring values.
    if (action >= kSelect && action <= kSelectAndConfirm) {
      ASSERT(!is_confirmed_);
    } else if (action == kUnconfirm) {
      ASSERT(is_confirmed_ && GetSelection() == item);
    } else {
      ASSERT(false);
    }
    actions.push_back({item, action});
  }
  // Items such as the prompts swap their frame when they rebuild; the holder must take the new one
  // before the actions below run.
  for (Record& r : records_)
    if (r.item->GetFrame() != r.holder->GetChild()) r.holder->SetChild(r.item->GetFrame());
  for (const auto& a : actions) {
    if (a.second == kUnconfirm) {
      SetIsConfirmed(false);
      continue;
    }
    SetSelection(a.first);
    if (a.second == kSelectAndPing) Grid()->NewItemPing(false);
    if (a.second == kSelectAndConfirm) SetIsConfirmed(true);
  }
  return handled;
}

void MenuFrame::SetSelection(int index) {
  ASSERT(!IsConfirmed());
  Grid()->SetSelection(index);
  Sweep([](GuiMenuItem* item, bool selected, int* action) {
    item->OnSelectionChange(selected, action);
    return false;
  });
}

void MenuFrame::SetSelectionAndPing(int index, bool center) {
  SetSelection(index);
  // The ping takes the grid's current selection, so it has to follow SetSelection.
  Grid()->NewItemPing(center);
}

void MenuFrame::SetIsConfirmed(bool is_confirmed) {
  if (is_confirmed == is_confirmed_) return;
  if (is_confirmed) {
    ASSERT(GetNumItems() > 0);
    GetFocusFrame()->DemandFocus();
    ASSERT(GetWindow()->GetFocusFrame() == GetFocusFrame());
    Grid()->NewItemPing(false);
  } else {
    // Forgets the pointer so that OnKeyEvent records it afresh; moves made while the menu was
    // confirmed then do not shift the selection.
    last_mouse_x_ = last_mouse_y_ = -1;
  }
  // Set before the sweep because an item may answer with kUnconfirm at once, as
  // StringSelectMenuItem does: the assertion in Sweep needs the flag to be true, and the nested
  // call then turns it off again.
  is_confirmed_ = is_confirmed;
  Sweep([is_confirmed](GuiMenuItem* item, bool selected, int* action) {
    item->OnConfirmationChange(selected, is_confirmed, action);
    return false;
  });
}

void MenuFrame::Think(int dt) {
  SingleParentFrame::Think(dt);
  // Typed text lasts until the timer has run down: at a dt of 100, a timer of 300 reaches 0 in
  // three calls and the fourth clears the text.
  if (type_ahead_timer_ < 1)
    type_ahead_.clear();
  else
    type_ahead_timer_ -= dt;
  bool confirmed = is_confirmed_;
  Sweep([confirmed, dt](GuiMenuItem* item, bool selected, int* action) {
    item->Think(selected, confirmed, dt, action);
    return false;
  });
}

// The menu takes over the item. Its frame sits in a holder inside the factory's border, which lets
// Sweep exchange the frame without touching border or grid.
int MenuFrame::InsertItem(GuiMenuItem* item, int index) {
  ASSERT(index >= 0 && index <= GetNumItems());
  EditableSingleParentFrame* holder = new EditableSingleParentFrame(item->GetFrame());
  records_.insert(records_.begin() + index, Record{item, holder});
  Grid()->InsertItem(factory_->Make(holder), index);
  return index;
}

void MenuFrame::RemoveItem(int index) {
  ASSERT(!is_confirmed_ || GetSelection() != index);
  Grid()->RemoveItem(index);
  delete records_[index].item;
  records_.erase(records_.begin() + index);
}

void MenuFrame::ClearItems() {
  // Unconfirming comes first, while the records still exist, so that the items are told.
  SetIsConfirmed(false);
  Grid()->ClearItems();
  for (Record& r : records_) delete r.item;
  records_.clear();
}

// Takes ownership of the factory, which must not be null here, unlike in the constructor. Each
// item's frame is lifted out of its old holder first, so that it can carry on in a new one under
// the new border.
void MenuFrame::SetItemBorderFactory(ItemBorderFactory* factory) {
  delete factory_;
  factory_ = factory;
  for (int i = 0; i < (int)records_.size(); ++i) {
    QuibFrame* frame = records_[i].holder->RemoveChildNoDelete();
    records_[i].holder = new EditableSingleParentFrame(frame);
    Grid()->ReplaceItem(i, factory_->Make(records_[i].holder));
  }
}

bool MenuFrame::MoveToCell(int row, int col, bool ping) {
  SetSelection(Grid()->GetCellItem(row, col));
  if (ping) Grid()->NewItemPing(false);
  return true;
}

// From item 4 in rows of 3 this asks for row 0, column 1. The return value tells whether the
// selection started away from item 0; at item 0 this move does not mark the key press as handled.
bool MenuFrame::MoveSelectionUp(bool ping) {
  int s = GetSelection();
  MoveToCell(Grid()->GetItemRow(s) - 1, Grid()->GetItemCol(s), ping);
  return s != 0;
}

bool MenuFrame::MoveSelectionDown(bool ping) {
  int s = GetSelection();
  MoveToCell(Grid()->GetItemRow(s) + 1, Grid()->GetItemCol(s), ping);
  return s != GetNumItems() - 1;
}

bool MenuFrame::MoveSelectionLeft(bool ping) {
  int s = GetSelection();
  MoveToCell(Grid()->GetItemRow(s), Grid()->GetItemCol(s) - 1, ping);
  return s != 0;
}

bool MenuFrame::MoveSelectionRight(bool ping) {
  int s = GetSelection();
  MoveToCell(Grid()->GetItemRow(s), Grid()->GetItemCol(s) + 1, ping);
  return s != GetNumItems() - 1;
}

bool MenuFrame::PageTo(int x, int y, bool ping) {
  SetSelection(Grid()->GetItemAt(x, y));
  if (ping) Grid()->NewItemPing(false);
  return true;
}

// A fully visible selection first goes to the first or last visible line; from there a page
// is about one visible height or width, at least one line.
bool MenuFrame::PageSelectionUp(bool ping) {
  int s = GetSelection(), x1, y1, x2, y2;
  if (GetNumItems() == 0) return false;
  Grid()->GetItemRect(s, &x1, &y1, &x2, &y2);
  int y = GetY(), v1 = GetClipY1(), v2 = GetClipY2();
  bool at_edge = v1 >= y + y1 || v2 < y + y2;
  // Say rows are 20 high, y is -200 and 0 to 99 is visible. Row 12 first goes to 0 + 200, which is
  // row 10; from there min(219 - 99, 199) = 120 gives row 6. The y1 - 1 bound forces a move of one
  // line when the visible part is lower than a row.
  PageTo(x1, at_edge ? std::min(y2 - (v2 - v1), y1 - 1) : v1 - y, ping);
  return s != 0;
}

bool MenuFrame::PageSelectionDown(bool ping) {
  int s = GetSelection(), x1, y1, x2, y2;
  if (GetNumItems() == 0) return false;
  Grid()->GetItemRect(s, &x1, &y1, &x2, &y2);
  int y = GetY(), v1 = GetClipY1(), v2 = GetClipY2();
  bool at_edge = y + y1 < v1 || y + y2 >= v2;
  // With the numbers from PageSelectionUp, row 12 goes to 99 + 200 = 299, row 14, and then to
  // max(280 + 99, 300) = 379, row 18.
  PageTo(x1, at_edge ? std::max(y1 + (v2 - v1), y2 + 1) : v2 - y, ping);
  return s != GetNumItems() - 1;
}

// The horizontal twin of PageSelectionUp, used for column-major grids, whose lines are columns.
bool MenuFrame::PageSelectionLeft(bool ping) {
  int s = GetSelection(), x1, y1, x2, y2;
  if (GetNumItems() == 0) return false;
  Grid()->GetItemRect(s, &x1, &y1, &x2, &y2);
  int x = GetX(), v1 = GetClipX1(), v2 = GetClipX2();
  bool at_edge = v1 >= x + x1 || v2 < x + x2;
  PageTo(at_edge ? std::min(x2 - (v2 - v1), x1 - 1) : v1 - x, y1, ping);
  return s != 0;
}

bool MenuFrame::PageSelectionRight(bool ping) {
  int s = GetSelection(), x1, y1, x2, y2;
  if (GetNumItems() == 0) return false;
  Grid()->GetItemRect(s, &x1, &y1, &x2, &y2);
  int x = GetX(), v1 = GetClipX1(), v2 = GetClipX2();
  bool at_edge = x + x1 < v1 || x + x2 >= v2;
  PageTo(at_edge ? std::max(x1 + (v2 - v1), x2 + 1) : v2 - x, y1, ping);
  return s != GetNumItems() - 1;
}

bool MenuFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  bool handled = SingleParentFrame::OnKeyEvent(event, gained_focus);
  bool confirmed = is_confirmed_;
  handled = Sweep([&event, confirmed](GuiMenuItem* item, bool selected, int* action) {
              return item->OnKeyEvent(selected, confirmed, event, action);
            }) ||
            handled;
  // A confirmed menu consumes every event that reaches it.
  if (is_confirmed_ || handled) return true;

  Input* in = input();
  int mx = in->GetMouseX(), my = in->GetMouseY();
  // The first event after construction or unconfirming just sets the baseline and does not count
  // as a move.
  if (last_mouse_x_ == -1 && last_mouse_y_ == -1) {
    last_mouse_x_ = mx;
    last_mouse_y_ = my;
  }
  int mouse_item = -1;
  if (IsPointVisible(mx, my)) {
    mouse_item = Grid()->GetItemAt(mx - GetX(), my - GetY());
    if (mouse_item < 0 || mouse_item >= GetNumItems()) mouse_item = -1;
  }
  // Asks for real movement, so that a resting pointer does not pull the selection back on each key
  // press.
  if (mouse_mode_ == 1 && mouse_item != -1 && (mx != last_mouse_x_ || my != last_mouse_y_)) {
    last_mouse_x_ = mx;
    last_mouse_y_ = my;
    SetSelectionAndPing(mouse_item, false);
  }

  if (!event.IsPress()) return handled;
  bool row_major = Grid()->IsRowMajor();
  if (event.HasKey(kGuiKeyUp)) handled = MoveSelectionUp(true) || handled;
  if (event.HasKey(kGuiKeyDown)) handled = MoveSelectionDown(true) || handled;
  if (event.HasKey(kGuiKeyRight)) handled = MoveSelectionRight(true) || handled;
  if (event.HasKey(kGuiKeyLeft)) handled = MoveSelectionLeft(true) || handled;
  if (event.HasKey(kGuiKeyPageUp) || event.HasKey(kGuiKeyPageLeft))
    handled = (row_major ? PageSelectionUp(true) : PageSelectionLeft(true)) || handled;
  if (event.HasKey(kGuiKeyPageDown) || event.HasKey(kGuiKeyPageRight))
    handled = (row_major ? PageSelectionDown(true) : PageSelectionRight(true)) || handled;
  // Without items there is nothing to confirm.
  if (event.HasKey(kGuiKeyConfirm) && GetNumItems() > 0) {
    handled = true;
    SetIsConfirmed(true);
  }
  // The flag is tested again because the confirm key above may just have set it, and SetSelection
  // asserts that it is off.
  if (event.IsNewPress() && event.HasKey(kGuiKeyPrimaryClick) && mouse_item != -1 && mouse_mode_ != 0 &&
      !is_confirmed_) {
    handled = true;
    // A click on the selected item confirms it, unless that same click brought the focus; then it
    // merely selects.
    if (mouse_item == GetSelection() && !gained_focus)
      SetIsConfirmed(true);
    else
      SetSelectionAndPing(mouse_item, false);
  }
  if (!handled && !event.keys.empty()) {
    char c = GetAsciiValue(event.keys[0]);
    if (c >= 32 && c <= 126) {
      type_ahead_ += c;
      int found = -1;
      // The first name that starts with the typed text wins, letter case included: with Load and
      // Lock, typing L and o selects Load, and a following c selects Lock.
      for (int i = 0; i < (int)records_.size() && found < 0; ++i)
        if (records_[i].item->GetName().compare(0, type_ahead_.size(), type_ahead_) == 0) found = i;
      if (found >= 0) {
        SetSelectionAndPing(found, false);
        handled = true;
        type_ahead_timer_ = 300;
      } else if (type_ahead_.size() > 1) {
        // Swallowed while the text is being typed; it starts afresh when the timer runs out.
        handled = true;
        type_ahead_timer_ = 300;
      } else {
        type_ahead_.clear();
      }
    }
  }
  return handled;
}

// Items

namespace {

std::string KeyText(Key key) { return key == kNoKey ? "(none)" : GetKeyName(key); }

QuibFrame* LabelledRow(const std::string& label, QuibFrame* value, MenuView* view) {
  return new RowFrame(new TextFrame(label, view->GetTextStyle()), value, 0.5f);
}

TextStyle ValueStyle(MenuView* view) { return view->GetTextPromptView()->GetTextStyle(); }

bool IsEnter(const KeyEvent& event) {
  return !event.keys.empty() && (event.keys[0] == KeyboardKey(kKeyEnter) || event.keys[0] == KeyboardKey(kKeyPadEnter));
}

bool IsEscape(const KeyEvent& event) { return !event.keys.empty() && event.keys[0] == KeyboardKey(kKeyEscape); }

}  // namespace

// Writes the initial key to the result at once, so the caller has a value before any edit. The
// pointer is kept and must outlive the item.
KeyPromptMenuItem::KeyPromptMenuItem(const std::string& name, Key initial, Key cancel_key, Key clear_key, Key* result,
                                     MenuView* view)
    : GuiMenuItem(0, name),
      label_(name),
      cancel_key_(cancel_key),
      clear_key_(clear_key),
      key_(initial),
      result_(result),
      view_(view) {
  *result_ = initial;
  Rebuild(false);
}

void KeyPromptMenuItem::Rebuild(bool editing) {
  QuibFrame* value = editing ? static_cast<QuibFrame*>(new DummyTextPromptFrame("", view_->GetTextPromptView()))
                             : new TextFrame(KeyText(key_), ValueStyle(view_));
  SetFrame(LabelledRow(label_, value, view_));
}

void KeyPromptMenuItem::OnConfirmationChange(bool is_selected, bool is_confirmed, int* action) {
  if (is_selected) Rebuild(is_confirmed);
}

// Cancel is tested before clear, and both before storing, so neither key can itself be assigned.
// The press that confirms the item is not taken as its new key, because the menu asks its items
// before it handles the confirm key.
bool KeyPromptMenuItem::OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) {
  if (!is_selected || !is_confirmed || !event.IsNewPress() || event.keys.empty()) return false;
  if (event.HasKey(cancel_key_)) {
    *action = kUnconfirm;
    return true;
  }
  if (event.HasKey(clear_key_)) {
    key_ = kNoKey;
  } else if (IsValidKey(event.keys[0])) {
    key_ = event.keys[0];
  } else {
    return false;
  }
  *result_ = key_;
  *action = kUnconfirm;
  return true;
}

StringSelectMenuItem::StringSelectMenuItem(const std::string& name, const std::vector<std::string>& options,
                                           int initial, int* result, MenuView* view)
    : GuiMenuItem(0, name), options_(options), value_frame_(0), index_(initial), result_(result) {
  ASSERT(!options.empty() && initial >= 0 && initial < (int)options.size());
  *result_ = initial;
  value_frame_ = new TextFrame(options_[initial], ValueStyle(view));
  SetFrame(LabelledRow(name, value_frame_, view));
}

void StringSelectMenuItem::OnConfirmationChange(bool is_selected, bool is_confirmed, int* action) {
  if (!is_selected || !is_confirmed) return;
  // Confirming steps to the next option and wraps: with 3 options, 2 becomes (2 + 1) % 3 = 0. The
  // unconfirm below ends the state at once, so each confirmation moves one step.
  index_ = (index_ + 1) % (int)options_.size();
  *result_ = index_;
  value_frame_->SetText(options_[index_]);
  *action = kUnconfirm;
}

StringPromptMenuItem::StringPromptMenuItem(const std::string& name, const std::string& initial, int max_length,
                                           std::string* result, MenuView* view)
    : GuiMenuItem(0, name),
      label_(name),
      value_(initial),
      result_(result),
      max_length_(max_length),
      prompt_(0),
      view_(view) {
  *result_ = initial;
  Rebuild(false);
}

// prompt_ points into the frame tree while editing and is null otherwise, which OnKeyEvent checks
// before it uses it.
void StringPromptMenuItem::Rebuild(bool editing) {
  QuibFrame* value;
  if (editing) {
    prompt_ = new StringPromptFrame(value_, max_length_, view_->GetTextPromptView());
    prompt_->SetFocusGainMode(BaseTextPromptFrame::kCursorToEnd);
    value = new MaxWidthFrame(prompt_, kUseRecommendedSize);
  } else {
    prompt_ = 0;
    value = new TextFrame(value_, ValueStyle(view_));
  }
  SetFrame(LabelledRow(label_, value, view_));
}

void StringPromptMenuItem::OnConfirmationChange(bool is_selected, bool is_confirmed, int* action) {
  if (is_selected) Rebuild(is_confirmed);
}

bool StringPromptMenuItem::OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) {
  if (!is_selected || !is_confirmed || !event.IsPress() || !prompt_) return false;
  if (IsEnter(event)) {
    // Read now, because unconfirming rebuilds the row: that clears prompt_ and shows value_.
    // Escape skips this step, so the old text returns.
    value_ = prompt_->GetText();
    *result_ = value_;
  } else if (!IsEscape(event)) {
    return false;
  }
  *action = kUnconfirm;
  return true;
}

IntegerPromptMenuItem::IntegerPromptMenuItem(const std::string& name, int initial, int min_value, int max_value,
                                             int* result, MenuView* view)
    : GuiMenuItem(0, name),
      label_(name),
      value_(initial),
      min_value_(min_value),
      max_value_(max_value),
      result_(result),
      prompt_(0),
      view_(view) {
  *result_ = initial;
  Rebuild(false);
}

// Differs from the string item in handing the limits to the prompt and in formatting the number
// for display.
void IntegerPromptMenuItem::Rebuild(bool editing) {
  QuibFrame* value;
  if (editing) {
    prompt_ = new IntegerPromptFrame(value_, min_value_, max_value_, view_->GetTextPromptView());
    prompt_->SetFocusGainMode(BaseTextPromptFrame::kCursorToEnd);
    value = new MaxWidthFrame(prompt_, kUseRecommendedSize);
  } else {
    prompt_ = 0;
    value = new TextFrame(Format("%d", value_), ValueStyle(view_));
  }
  SetFrame(LabelledRow(label_, value, view_));
}

void IntegerPromptMenuItem::OnConfirmationChange(bool is_selected, bool is_confirmed, int* action) {
  if (is_selected) Rebuild(is_confirmed);
}

// Enter stores the number and Escape drops the edit, and both unconfirm. Other keys return false
// and leave the editing state on.
bool IntegerPromptMenuItem::OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) {
  if (!is_selected || !is_confirmed || !event.IsPress() || !prompt_) return false;
  if (IsEnter(event)) {
    value_ = prompt_->GetValue();
    *result_ = value_;
  } else if (!IsEscape(event)) {
    return false;
  }
  *action = kUnconfirm;
  return true;
}
