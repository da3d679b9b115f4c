// Menus: a grid of items with one selected, a highlight under the selection, keyboard, mouse
// and type-ahead navigation, and a confirmed state in which the chosen item either reports the
// choice to the caller or edits its value in place (a key, a text, an integer, or the next of
// a list of strings) until it ends the confirmation. DummyMenuFrame lays out and draws the grid;
// MenuFrame adds the items, the input and the confirmed state. The look is a MenuView.
#ifndef TARNWICK_MENUS_H
#define TARNWICK_MENUS_H

#include <string>
#include <vector>

#include "frames/ContainerFrames.h"
#include "frames/TextFrame.h"
#include "frames/Views.h"

class IntegerPromptFrame;
class StringPromptFrame;

class MenuView : public View {
 public:
  MenuView() : View(kMenuViewKind) {}
  // Item labels.
  virtual TextStyle GetTextStyle() = 0;
  // Item values, shown and being edited.
  virtual TextPromptView* GetTextPromptView() = 0;
  // Room around every item inside its cell.
  virtual void OnResize(int recommended_width, int recommended_height, int* left, int* top, int* right,
                        int* bottom) = 0;
  // The selection rectangle is in window pixels, (-1, -1, -1, -1) without items.
  virtual void Render(int x1, int y1, int x2, int y2, int selection_x1, int selection_y1, int selection_x2,
                      int selection_y2, bool is_in_focus, const std::vector<QuibFrame*>& items) = 0;
};

// A filled band under the selection, stronger while the menu is in focus.
class DefaultMenuView : public MenuView {
 public:
  DefaultMenuView(Font* font, TextPromptView* prompt_view)
      : text_style_(kGuiTextColor, 0.025f, font, 0), prompt_view_(prompt_view) {}
  TextStyle GetTextStyle() override { return text_style_; }
  TextPromptView* GetTextPromptView() override { return prompt_view_; }
  void OnResize(int recommended_width, int recommended_height, int* left, int* top, int* right, int* bottom) override;
  void Render(int x1, int y1, int x2, int y2, int selection_x1, int selection_y1, int selection_x2, int selection_y2,
              bool is_in_focus, const std::vector<QuibFrame*>& items) override;

 private:
  TextStyle text_style_;
  TextPromptView* prompt_view_;
  Color focus_selection_color_ = kGuiMenuFocusSelectionColor;
  Color selection_color_ = kGuiMenuSelectionColor;
};

// Items fill a row before the next (row-major) or a column before the next; `items per line` is
// the number of columns or rows accordingly.
class DummyMenuFrame : public MultiParentFrame {
 public:
  // Brings an item's cell into view; the cell is taken when the ping is dispatched.
  class ItemPing : public Ping {
   public:
    ItemPing(DummyMenuFrame* frame, int item, bool center) : Ping(frame, center), item_(item) {}
    void GetRect(int* x1, int* y1, int* x2, int* y2) const override;

   private:
    int item_;
  };

  DummyMenuFrame(int items_per_line, bool row_major, MenuView* view = gDefaultMenuView);

  int GetNumItems() const { return (int)items_.size(); }
  int GetSelection() const { return selection_; }
  bool IsRowMajor() const { return row_major_; }
  QuibFrame* GetItem(int index) const { return GetChild(items_[index]); }
  // Relative to the frame.
  void GetItemRect(int index, int* x1, int* y1, int* x2, int* y2) const;
  // May be out of range.
  int GetItemAt(int x, int y) const;
  int GetNumCols() const;
  int GetNumRows() const;
  int GetItemCol(int index) const { return row_major_ ? index % items_per_line_ : index / items_per_line_; }
  int GetItemRow(int index) const { return row_major_ ? index / items_per_line_ : index % items_per_line_; }
  int GetCellItem(int row, int col) const {
    return row_major_ ? col + row * items_per_line_ : row + col * items_per_line_;
  }

  // Clamped; nothing else happens.
  void SetSelection(int index);
  void InsertItem(QuibFrame* frame, int index);
  void AddItem(QuibFrame* frame) { InsertItem(frame, GetNumItems()); }
  QuibFrame* RemoveItemNoDelete(int index);
  void RemoveItem(int index) { delete RemoveItemNoDelete(index); }
  void ReplaceItem(int item, QuibFrame* frame) { delete ReplaceItemNoDelete(item, frame); }
  QuibFrame* ReplaceItemNoDelete(int item, QuibFrame* frame);
  void ClearItems();
  void NewItemPing(bool center);

  std::string GetType() const override { return "DummyMenuFrame"; }
  void Render() override;
  void RecomputeSize(int recommended_width, int recommended_height) override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

 private:
  std::vector<ListId> items_;
  int items_per_line_;
  int selection_;
  bool row_major_;
  int item_left_, item_top_, item_right_, item_bottom_;
  int cell_width_, cell_height_;
  MenuView* view_;
};

// What an item asks of its menu through the action out-parameter of its hooks.
enum MenuItemAction { kNoAction = 0, kSelect = 1, kSelectAndPing = 2, kSelectAndConfirm = 3, kUnconfirm = 4 };

// An item: its current frame (owned by the menu's tree, not by the item) and the name that
// type-ahead matches.
class GuiMenuItem {
 public:
  GuiMenuItem(QuibFrame* frame, const std::string& name) : frame_(frame), name_(name) {}
  virtual ~GuiMenuItem() {}
  virtual void Think(bool is_selected, bool is_confirmed, int dt, int* action) {}
  virtual bool OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) { return false; }
  virtual void OnConfirmationChange(bool is_selected, bool is_confirmed, int* action) {}
  virtual void OnSelectionChange(bool is_selected, int* action) {}

  QuibFrame* GetFrame() const { return frame_; }
  const std::string& GetName() const { return name_; }

 protected:
  // The menu shows the new frame (and destroys the old one) at its next item sweep.
  void SetFrame(QuibFrame* frame) { frame_ = frame; }

 private:
  QuibFrame* frame_;
  std::string name_;
};

class MenuFrame : public SingleParentFrame {
 public:
  // Wraps an item's holder in whatever frames shape the item in its cell.
  class ItemBorderFactory {
   public:
    virtual ~ItemBorderFactory() {}
    virtual QuibFrame* Make(QuibFrame* frame) = 0;
  };

  // Width rules 0 exact, 1 minimum, 2 maximum (all the cell's share), other values none; the
  // same for heights; then a fixed and a window-relative padding where positive.
  class BasicItemBorderFactory : public ItemBorderFactory {
   public:
    BasicItemBorderFactory(int padding, float scaling_padding, int horz_rule, int vert_rule)
        : padding_(padding), scaling_padding_(scaling_padding), horz_rule_(horz_rule), vert_rule_(vert_rule) {}
    QuibFrame* Make(QuibFrame* frame) override;

   private:
    int padding_;
    float scaling_padding_;
    int horz_rule_;
    int vert_rule_;
  };

  // Mouse mode 0 ignores the mouse, 1 selects by hovering, other values by clicking only. The
  // menu owns the factory; by default items are as wide as their cells with 2 pixels around.
  MenuFrame(int items_per_line = 1, bool row_major = true, int mouse_mode = 1, MenuView* view = gDefaultMenuView,
            ItemBorderFactory* factory = 0);
  ~MenuFrame() override;

  int GetNumItems() const { return Grid()->GetNumItems(); }
  int GetSelection() const { return Grid()->GetSelection(); }
  bool IsConfirmed() const { return is_confirmed_; }
  void SetSelection(int index);
  void SetSelectionAndPing(int index, bool center);
  void SetIsConfirmed(bool is_confirmed);
  // The menu owns the item from now on.
  int InsertItem(GuiMenuItem* item, int index);
  int AddItem(GuiMenuItem* item) { return InsertItem(item, GetNumItems()); }
  void RemoveItem(int index);
  void ClearItems();
  void SetItemBorderFactory(ItemBorderFactory* factory);
  GuiMenuItem* GetItem(int index) const { return records_[index].item; }

  // Each returns whether the selection was not already at the end it moves towards.
  bool MoveSelectionUp(bool ping);
  bool MoveSelectionDown(bool ping);
  bool MoveSelectionLeft(bool ping);
  bool MoveSelectionRight(bool ping);
  bool PageSelectionUp(bool ping);
  bool PageSelectionDown(bool ping);
  bool PageSelectionLeft(bool ping);
  bool PageSelectionRight(bool ping);

  DummyMenuFrame* Grid() const { return static_cast<DummyMenuFrame*>(GetChild()); }
  std::string GetType() const override { return "MenuFrame"; }
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void Think(int dt) override;

 private:
  struct Record {
    GuiMenuItem* item;
    EditableSingleParentFrame* holder;
  };

  // Asks every item in index order, then carries out the actions they asked for.
  template <class Ask>
  bool Sweep(Ask ask);
  bool MoveToCell(int row, int col, bool ping);
  bool PageTo(int x, int y, bool ping);

  ItemBorderFactory* factory_;
  std::vector<Record> records_;
  int mouse_mode_;
  bool is_confirmed_;
  int last_mouse_x_, last_mouse_y_;
  std::string type_ahead_;
  int type_ahead_timer_;
};

// Shows a key's name; confirmed, it takes the next key pressed (the cancel key keeps the old
// one, the clear key clears it).
class KeyPromptMenuItem : public GuiMenuItem {
 public:
  KeyPromptMenuItem(const std::string& name, Key initial, Key cancel_key, Key clear_key, Key* result,
                    MenuView* view = gDefaultMenuView);
  bool OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) override;
  void OnConfirmationChange(bool is_selected, bool is_confirmed, int* action) override;
  // Keys the item may take.
  virtual bool IsValidKey(Key key) { return true; }

 private:
  void Rebuild(bool editing);

  std::string label_;
  Key cancel_key_, clear_key_, key_;
  Key* result_;
  MenuView* view_;
};

// Confirming steps to the next of its options.
class StringSelectMenuItem : public GuiMenuItem {
 public:
  StringSelectMenuItem(const std::string& name, const std::vector<std::string>& options, int initial, int* result,
                       MenuView* view = gDefaultMenuView);
  void OnConfirmationChange(bool is_selected, bool is_confirmed, int* action) override;

 private:
  std::vector<std::string> options_;
  TextFrame* value_frame_;
  int index_;
  int* result_;
};

// Confirmed, it edits its text in place: Enter keeps the edit, Escape drops it.
class StringPromptMenuItem : public GuiMenuItem {
 public:
  StringPromptMenuItem(const std::string& name, const std::string& initial, int max_length, std::string* result,
                       MenuView* view = gDefaultMenuView);
  bool OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) override;
  void OnConfirmationChange(bool is_selected, bool is_confirmed, int* action) override;

 private:
  void Rebuild(bool editing);

  std::string label_, value_;
  std::string* result_;
  int max_length_;
  StringPromptFrame* prompt_;
  MenuView* view_;
};

class IntegerPromptMenuItem : public GuiMenuItem {
 public:
  IntegerPromptMenuItem(const std::string& name, int initial, int min_value, int max_value, int* result,
                        MenuView* view = gDefaultMenuView);
  bool OnKeyEvent(bool is_selected, bool is_confirmed, const KeyEvent& event, int* action) override;
  void OnConfirmationChange(bool is_selected, bool is_confirmed, int* action) override;

 private:
  void Rebuild(bool editing);

  std::string label_;
  int value_, min_value_, max_value_;
  int* result_;
  IntegerPromptFrame* prompt_;
  MenuView* view_;
};

#endif
