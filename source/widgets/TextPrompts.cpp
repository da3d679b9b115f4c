// Text prompts and the default prompt look.
#include "widgets/TextPrompts.h"

#include <algorithm>

#include "base/Base.h"
#include "core/Input.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "gfx/Font.h"

// DefaultTextPromptView

void DefaultTextPromptView::OnResize(int recommended_width, int recommended_height, TextFrame* text, int* left,
                                     int* top, int* right, int* bottom) {
  *left = 1;
  *top = *bottom = 0;
  // Room for the cursor after the last character.
  *right = text->GetRenderer()->GetTextWidth("|", true, true) - 1;
}

// The blink timer is reduced in place here, so it stays below 1000 ms plus whatever Think adds
// before the next frame. The selection band goes down before the text, which leaves the letters on
// top of it.
void DefaultTextPromptView::Render(int x1, int y1, int x2, int y2, int cursor, int* blink_timer, int selection_start,
                                   int selection_end, bool is_in_focus, TextFrame* text) {
  TextRenderer* renderer = text->GetRenderer();
  const std::string& s = text->GetText();
  int n = (int)s.size();
  // The width of a character may depend on its being the first or last of the text, so a prefix is
  // summed with the flags of the whole string and not measured as a string of its own.
  auto offset = [&](int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += renderer->GetCharWidth(s[i], i == 0, i == n - 1);
    return sum;
  };
  // Counted from the frame's edge, not from the text's: with the left padding of 1 the bar stands
  // one pixel before the character it precedes.
  int cursor_x = x1 + offset(cursor);
  *blink_timer %= 1000;
  int t = *blink_timer;
  // Opaque up to 400 ms, fading out until 500, hidden up to 900, fading in until 1000. At 450 and
  // at 950 alpha is 0.5.
  float alpha = t <= 400 ? 1 : t < 500 ? 1 - (t - 400) / 100.0f : t <= 900 ? 0 : (t - 900) / 100.0f;
  if (selection_start != selection_end)
    FillRectangle(text->GetX() + offset(selection_start), y1, text->GetX() + offset(selection_end) - 1, y2,
                  selection_color_);
  text->Render();
  if (is_in_focus) {
    Color color = cursor_color_;
    color.alpha = alpha;
    renderer->Print(cursor_x, y1, "|", color);
  }
}

// DummyTextPromptFrame

DummyTextPromptFrame::DummyTextPromptFrame(const std::string& text, TextPromptView* view)
    : SingleParentFrame(new TextFrame(text, view->GetTextStyle())),
      cursor_((int)text.size()),
      blink_timer_(0),
      selection_start_(0),
      selection_end_(0),
      left_padding_(0),
      top_padding_(0),
      right_padding_(0),
      view_(view) {}

// An unchanged text returns early and keeps cursor and selection.
// IntegerPromptFrame::OnTextChanged relies on this: a digit typed in the middle of a number leaves
// the cursor there unless the text had to be corrected.
void DummyTextPromptFrame::SetText(const std::string& text) {
  if (text == GetText()) return;
  Text()->SetText(text);
  cursor_ = (int)text.size();
  selection_start_ = selection_end_ = cursor_;
}

void DummyTextPromptFrame::SetCursorPos(int position) {
  cursor_ = std::min(std::max(position, 0), (int)GetText().size());
  // Restarts the blink in its opaque phase, so the cursor is visible right after each move.
  blink_timer_ = 0;
}

// The ends may come in either order: with 5 characters, (7, 2) is stored as 2 to 5. The cursor is
// not touched; MoveCursor keeps the two in step.
void DummyTextPromptFrame::SetSelection(int a, int b) {
  int n = (int)GetText().size();
  selection_start_ = std::min(std::max(std::min(a, b), 0), n);
  selection_end_ = std::min(std::max(std::max(a, b), 0), n);
}

int DummyTextPromptFrame::CharWidth(int index) const {
  const TextRenderer* renderer = Text()->GetRenderer();
  const std::string& s = GetText();
  // An index outside the text has width 0, so callers may ask for a neighbour that does not exist.
  if (!renderer || index < 0 || index >= (int)s.size()) return 0;
  return renderer->GetCharWidth(s[index], index == 0, index == (int)s.size() - 1);
}

int DummyTextPromptFrame::Offset(int count) const {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += CharWidth(i);
  return sum;
}

// The strip a cursor at this position needs: as wide as the right padding, which the view sets in
// OnResize. Both ends are inclusive.
void DummyTextPromptFrame::GetInsertionRect(int position, int* x1, int* x2) const {
  int s = Offset(position);
  *x1 = left_padding_ + s;
  *x2 = left_padding_ + s + right_padding_ - 1;
}

void DummyTextPromptFrame::GetCharacterRect(int index, int* x1, int* x2) const {
  *x1 = left_padding_ + Offset(index);
  *x2 = *x1 + CharWidth(index) - 1;
}

// Walks from the middle of one character to the middle of the next; x is what remains beyond the
// current middle. Widths 7 and 6 with left padding 1: x up to 4 gives 0, 5 to 11 gives 1, and from
// 12 on gives 2, the end.
int DummyTextPromptFrame::PixelToCursorPos(int x) const {
  int n = (int)GetText().size();
  if (n == 0) return 0;
  x -= CharWidth(0) / 2 + left_padding_;
  int i = 0;
  while (x > 0) {
    if (i == n - 1) return n;
    // The half to the right of the middle is rounded up and the half to the left down, so the two
    // add up to the full width and no error builds up along the text.
    x -= (CharWidth(i) + 1) / 2 + CharWidth(i + 1) / 2;
    i++;
  }
  return i;
}

// Like PixelToCursorPos, but steps over whole characters. A point past the end gives the last
// character, and an empty text gives 0, which is then not a valid index.
int DummyTextPromptFrame::PixelToCharacter(int x) const {
  int n = (int)GetText().size();
  if (n == 0) return 0;
  x -= CharWidth(0) + left_padding_;
  int i = 0;
  while (x > 0) {
    if (i == n - 1) return n - 1;
    x -= CharWidth(i + 1);
    i++;
  }
  return i;
}

void DummyTextPromptFrame::Think(int dt) {
  blink_timer_ += dt;
  SingleParentFrame::Think(dt);
}

void DummyTextPromptFrame::RecomputeSize(int recommended_width, int recommended_height) {
  TextFrame* text = Text();
  // The text has to be measured before the view chooses the paddings, and both must be known
  // before the sum is taken as the size. The bottom padding only adds height, so it is not kept.
  text->UpdateSize(recommended_width, recommended_height);
  int bottom;
  view_->OnResize(recommended_width, recommended_height, text, &left_padding_, &top_padding_, &right_padding_, &bottom);
  SetSize(text->GetWidth() + left_padding_ + right_padding_, text->GetHeight() + top_padding_ + bottom);
}

void DummyTextPromptFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  // Calls the QuibFrame version, not that of the direct base, because the child is placed here by
  // hand, shifted by the paddings.
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  Text()->SetPosition(x + left_padding_, y + top_padding_, clip_x1, clip_y1, clip_x2, clip_y2);
}

void DummyTextPromptFrame::Render() {
  view_->Render(GetX(), GetY(), GetX2(), GetY2(), cursor_, &blink_timer_, selection_start_, selection_end_,
                IsInFocus(), Text());
}

// Losing the focus collapses the selection onto the cursor. What happens to the cursor on gaining
// it is up to BaseTextPromptFrame::OnFocusChange.
void DummyTextPromptFrame::OnFocusChange() {
  if (IsInFocus())
    blink_timer_ = 0;
  else
    selection_start_ = selection_end_ = cursor_;
}

// BaseTextPromptFrame

namespace {

// True where a word starts: a space before the position, something else at it. Reads position - 1,
// so the position must be at least 1.
bool IsBoundary(const std::string& s, int position) { return s[position - 1] == ' ' && s[position] != ' '; }

// Walks left to a word start or to 0; a position that is already a word start is returned as it
// is. In "ab cd", 4 gives 3 and 2 gives 0.
int PreviousWordBoundary(const std::string& s, int position) {
  int n = (int)s.size();
  position = std::min(std::max(position, 0), std::max(n - 1, 0));
  while (position > 0 && position < n && !IsBoundary(s, position)) position--;
  return position;
}

// Walks right to a word start, or to n if there is none. The start is first clamped to n - 1, so
// the result can lie before the position asked for: in "a", 1 gives 0. Callers check for a result
// that does not advance and take the end instead.
int NextWordBoundary(const std::string& s, int position) {
  int n = (int)s.size();
  position = std::min(std::max(position, 0), std::max(n - 1, 0));
  while (position > 0 && position < n && !IsBoundary(s, position)) position++;
  return position;
}

}  // namespace

// The anchor is the fixed end of the selection and the cursor the moving one. It is -1 until a
// text change, a cursor move or a focus gain sets it.
BaseTextPromptFrame::BaseTextPromptFrame(const std::string& text, TextPromptView* view)
    : SingleParentFrame(new DummyTextPromptFrame(text, view)),
      focus_gain_mode_(kSelectAll),
      is_dragging_(false),
      anchor_(-1) {}

void BaseTextPromptFrame::SetText(const std::string& text) {
  Dummy()->SetText(text);
  // Needed even after Dummy()->SetText, which leaves the old selection standing when the text is
  // the same.
  Dummy()->SetSelection(GetCursorPos(), GetCursorPos());
  anchor_ = GetCursorPos();
}

// Pings the cursor strip joined with the characters on both sides of it, so that the neighbours
// show as well. The indices are clamped, so at either end of the text one character serves as
// both; an empty text has just the strip.
void BaseTextPromptFrame::PingCharacter(int position) {
  DummyTextPromptFrame* dummy = Dummy();
  int n = (int)GetText().size();
  int x1, x2;
  dummy->GetInsertionRect(position, &x1, &x2);
  if (n > 0) {
    int c1, c2, d1, d2;
    dummy->GetCharacterRect(std::max(position - 1, 0), &c1, &c2);
    dummy->GetCharacterRect(std::min(position, n - 1), &d1, &d2);
    x1 = std::min(x1, c1);
    x2 = std::max(x2, d2);
  }
  NewAbsolutePing(x1, 0, x2, GetHeight(), false);
}

void BaseTextPromptFrame::Ping() {
  if (Dummy()->HasSelection()) PingCharacter(anchor_);
  PingCharacter(GetCursorPos());
}

// Does not call OnTextChanged; that is left to the caller, once the edit is complete. "hello" with
// 1 to 3 selected becomes "hlo" with the cursor at 1.
void BaseTextPromptFrame::DeleteSelection() {
  int start, end;
  Dummy()->GetSelection(&start, &end);
  std::string text = GetText();
  Dummy()->SetText(text.substr(0, start) + text.substr(end));
  MoveCursor(start, false);
  // A drag still in progress would go on selecting from an anchor that belonged to the old text.
  is_dragging_ = false;
}

// The cursor is set first because that clamps it; anchor and selection then use the clamped value.
void BaseTextPromptFrame::MoveCursor(int position, bool keep_anchor) {
  Dummy()->SetCursorPos(position);
  if (!keep_anchor) anchor_ = GetCursorPos();
  Dummy()->SetSelection(anchor_, GetCursorPos());
}

bool BaseTextPromptFrame::HandleMovement(Key key) {
  Input* in = input();
  bool num_lock = in->IsNumLockOn();
  auto held = [in](int index) { return in->IsKeyDown(KeyboardKey(index)); };
  int cursor = GetCursorPos(), n = (int)GetText().size();
  // A key is blocked at its end of the text and also while a key of the opposite direction is
  // held, so Left and Right pressed together do not fight.
  bool left_blocked = cursor == 0 || held(kKeyRight) || held(kKeyEnd) ||
                      (num_lock && (held(kKeyPad0 + 6) || held(kKeyPad0 + 1)));
  bool right_blocked = cursor == n || held(kKeyLeft) || held(kKeyHome) ||
                       (num_lock && (held(kKeyPad0 + 4) || held(kKeyPad0 + 7)));
  bool control = in->IsKeyDown(kKeyEitherControl);
  // With Num Lock off, the keypad digits 4, 7, 6 and 1 stand for Left, Home, Right and End.
  auto is = [&](int index, int pad) {
    return key == KeyboardKey(index) || (!num_lock && key == KeyboardKey(kKeyPad0 + pad));
  };
  // A blocked key leaves the cursor where it is but still moves the anchor to it, so that an
  // unshifted key always ends the selection.
  int target = cursor;
  if (is(kKeyLeft, 4)) {
    // The search starts one to the left, since from a word start it would return the cursor's own
    // position and never leave the word.
    if (!left_blocked) target = control ? PreviousWordBoundary(GetText(), cursor - 1) : cursor - 1;
  } else if (is(kKeyHome, 7)) {
    if (!left_blocked) target = 0;
  } else if (is(kKeyRight, 6)) {
    if (!right_blocked) {
      target = control ? NextWordBoundary(GetText(), cursor + 1) : cursor + 1;
      // Past the last word there is no boundary: the end.
      if (control && target <= cursor) target = n;
    }
  } else if (is(kKeyEnd, 1)) {
    if (!right_blocked) target = n;
  } else {
    return false;
  }
  MoveCursor(target, in->IsKeyDown(kKeyEitherShift));
  is_dragging_ = false;
  return true;
}

// Mouse handling comes first and runs for any event that arrives while the button is down, so a
// drag follows the mouse on events that are not clicks. Those then continue to the key handling
// below.
bool BaseTextPromptFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  DummyTextPromptFrame* dummy = Dummy();
  Input* in = input();
  if (in->IsKeyDown(kGuiKeyPrimaryClick)) {
    bool click = event.HasKey(kGuiKeyPrimaryClick);
    bool inside = IsPointVisibleInFocusFrame(in->GetMouseX(), in->GetMouseY());
    int mx = in->GetMouseX() - GetX();
    if (click && event.type == KeyEvent::DoublePress && inside) {
      const std::string& text = GetText();
      int k = dummy->PixelToCharacter(mx);
      int start = PreviousWordBoundary(text, k), end = NextWordBoundary(text, k + 1);
      // In the last word the search may not get past k: in "ab c" a double click on "c" gives
      // start 3 and end 3, which becomes 4. Spaces after a word are selected with it.
      if (end <= k) end = (int)text.size();
      anchor_ = start;
      dummy->SetCursorPos(end);
      dummy->SetSelection(start, end);
      is_dragging_ = false;
      Ping();
      return true;
    }
    // Only a press inside starts a drag. The block below then handles the same event and puts the
    // cursor at the anchor, which empties the selection.
    if (click && event.IsNewPress() && inside) {
      is_dragging_ = true;
      anchor_ = dummy->PixelToCursorPos(mx);
    }
    if (is_dragging_) {
      int p = dummy->PixelToCursorPos(mx);
      // The cursor positions at the edges of the visible part, in frame pixels. The cursor is held
      // between them, so dragging far outside does not jump to the end of the text.
      int lo = dummy->PixelToCursorPos(GetClipX1() - GetX()), hi = dummy->PixelToCursorPos(GetClipX2() - GetX());
      // A press (or its repeats) held beyond an edge scrolls on by a character.
      if (click && event.IsPress()) {
        lo = std::max(lo - 1, 0);
        hi = std::min(hi + 1, (int)GetText().size());
      }
      MoveCursor(std::min(std::max(p, lo), hi), true);
      if (click) {
        Ping();
        return true;
      }
    }
  } else {
    is_dragging_ = false;
  }

  if (!event.IsPress() || event.keys.empty()) return false;
  Key key = event.keys[0];
  char c = GetAsciiValue(key);
  if (key == KeyboardKey(kKeyBackspace) || key == KeyboardKey(kKeyDelete)) {
    if (dummy->HasSelection()) {
      DeleteSelection();
    } else {
      int cursor = GetCursorPos();
      // Index of the character to erase, and the cursor position afterwards. In "abc" with the
      // cursor at 1, Backspace takes 0 and Delete takes 1; at the ends nothing is erased, but the
      // key still counts as handled.
      int at = key == KeyboardKey(kKeyBackspace) ? cursor - 1 : cursor;
      if (at >= 0 && at < (int)GetText().size()) {
        std::string text = GetText();
        text.erase(at, 1);
        dummy->SetText(text);
        MoveCursor(at, false);
      }
    }
    OnTextChanged();
  } else if (c != 0 && CanInsertCharacter(c, true)) {
    bool insert = true;
    // The real check must see the text without the selection: a full prompt has room again once
    // the selection is gone. If it refuses, everything is put back, the text first because setting
    // it moves the cursor. Example: "-5" with the 5 selected refuses a 0, which would follow the
    // minus.
    if (dummy->HasSelection()) {
      std::string old_text = GetText();
      int start, end, old_anchor = anchor_, old_cursor = GetCursorPos();
      dummy->GetSelection(&start, &end);
      DeleteSelection();
      if (!CanInsertCharacter(c, false)) {
        insert = false;
        dummy->SetText(old_text);
        dummy->SetCursorPos(old_cursor);
        anchor_ = old_anchor;
        dummy->SetSelection(start, end);
      }
    } else {
      insert = CanInsertCharacter(c, false);
    }
    if (insert) {
      int cursor = GetCursorPos();
      dummy->SetText(GetText().substr(0, cursor) + c + GetText().substr(cursor));
      // Setting the text sent the cursor to its end, so it is placed before OnTextChanged, which
      // may read or reset it.
      MoveCursor(cursor + 1, false);
      OnTextChanged();
    }
  } else if (!HandleMovement(key)) {
    return false;
  }
  Ping();
  return true;
}

void BaseTextPromptFrame::OnFocusChange() {
  // On a loss there is nothing to do here: the dummy drops the selection itself, and each gain
  // mode sets the anchor anew.
  if (!IsInFocus()) return;
  if (focus_gain_mode_ == kSelectAll) {
    anchor_ = 0;
    Dummy()->SetCursorPos((int)GetText().size());
    Dummy()->SetSelection(0, GetCursorPos());
    return;
  }
  MoveCursor(focus_gain_mode_ == kCursorToStart ? 0 : (int)GetText().size(), false);
  Ping();
}

// StringPromptFrame

StringPromptFrame::StringPromptFrame(const std::string& text, int max_length, TextPromptView* view)
    : BaseTextPromptFrame(text.substr(0, std::max(max_length, 0)), view), max_length_(max_length) {}

void StringPromptFrame::SetText(const std::string& text) {
  BaseTextPromptFrame::SetText(text.substr(0, std::max(max_length_, 0)));
}

bool StringPromptFrame::CanInsertCharacter(char c, bool probe) {
  // Control bytes, and bytes beyond ASCII, which the fonts have no glyphs for.
  unsigned char byte = (unsigned char)c;
  if (byte < 32 || byte >= 127) return false;
  return probe || (int)GetText().size() < max_length_;
}

// IntegerPromptFrame

IntegerPromptFrame::IntegerPromptFrame(int value, int min_value, int max_value, TextPromptView* view)
    : BaseTextPromptFrame(Format("%d", value), view), min_value_(min_value), max_value_(max_value) {
  // Brings the initial value into shape: 150 with a maximum of 100 shows as 100.
  OnTextChanged();
}

void IntegerPromptFrame::SetValue(int value) {
  SetText(Format("%d", value));
  OnTextChanged();
}

// Text without a number, such as "" or "-", reads as 0 and is then clamped, so a range of 1 to 10
// gives 1.
int IntegerPromptFrame::GetValue() const {
  long value = strtol(GetText().c_str(), 0, 10);
  return (int)std::min(std::max(value, (long)min_value_), (long)max_value_);
}

bool IntegerPromptFrame::CanInsertCharacter(char c, bool probe) {
  if (!probe) {
    const std::string& text = GetText();
    int cursor = GetCursorPos();
    if (c == '-' && cursor != 0) return false;
    // No zero in front of other text or right after a minus. A lone "0" is allowed; a 5 typed
    // after it gives "05", which OnTextChanged cuts to "5".
    if (c == '0' && ((cursor == 0 && !text.empty()) || (cursor == 1 && text[0] == '-'))) return false;
  }
  if (c >= '0' && c <= '9') return true;
  return c == '-' && min_value_ < 0;
}

// Only the bound on the side of the text's sign is applied, so with a range of 10 to 99 a "5" may
// stand on the way to "50"; GetValue returns 10 meanwhile.
void IntegerPromptFrame::OnTextChanged() {
  std::string text = GetText();
  while (text.compare(0, 2, "-0") == 0) text.erase(1, 1);
  while (text.size() >= 2 && text[0] == '0') text.erase(0, 1);
  // Beyond the bound the text is the bound: longer, or as long and greater as text.
  std::string bound = Format("%d", text.compare(0, 1, "-") == 0 ? min_value_ : max_value_);
  // At equal length, comparing as text compares the digits by size, and after a minus the greater
  // digits are the lower number. In -50 to 100, "250" becomes "100" and "-75" becomes "-50".
  if (text.size() > bound.size() || (text.size() == bound.size() && text > bound)) text = bound;
  SetText(text);
}

// The prompt widgets

namespace {

QuibFrame* Boxed(QuibFrame* prompt, float width, InputBoxView* box_view, ExactWidthFrame** width_frame) {
  *width_frame = new ExactWidthFrame(prompt, width, 0);
  // From the inside out: prompt, exact width, padding of 1, box. The width frame is handed back
  // separately because the result is the outermost frame.
  return new InputBoxFrame(new PaddedFrame(*width_frame, 1), box_view);
}

}  // namespace

StringPromptWidget::StringPromptWidget(const std::string& text, int max_length, float width,
                                       TextPromptView* prompt_view, InputBoxView* box_view)
    : prompt_(new StringPromptFrame(text, max_length, prompt_view)) {
  // The prompt is created in the initializer list, so it exists before it is wrapped, and prompt_
  // reaches it without a walk through the frames around it.
  SetChild(Boxed(prompt_, width, box_view, &width_frame_));
}

IntegerPromptWidget::IntegerPromptWidget(int value, int min_value, int max_value, float width,
                                         TextPromptView* prompt_view, InputBoxView* box_view)
    : prompt_(new IntegerPromptFrame(value, min_value, max_value, prompt_view)) {
  SetChild(Boxed(prompt_, width, box_view, &width_frame_));
}
