// Text prompts typed into and clicked on through real input records: length limits, integer
// rules and clamping, word jumps, selection, refused bytes, and the blinking cursor's pixels.
#include <gtest/gtest.h>

#include "core/Input.h"
#include "core/System.h"
#include "FrameFixtures.h"
#include "WidgetFixtures.h"
#include "widgets/TextPrompts.h"

namespace {

// Sends keys and mouse clicks through an input driver to string and integer prompts, then checks
// the resulting text, cursor position, selection or drawn pixels. Most tests attach a widget, lay
// it out and demand the focus before the first key, because gaining the focus also selects the old
// text. Keys then build on each other, so a step's expected result depends on the text, cursor and
// selection left by the steps before it. Character filtering is checked by direct calls, and the
// blinking by advancing time with Think.
class Prompts : public WidgetTest {
 protected:
  void Type(const std::string& keys) {
    for (char c : keys) in_.Tap(KeyboardKey(c));
  }
  void Tap(int key) { in_.Tap(KeyboardKey(key)); }
  // The modifier goes down before the tap and up after it, so it covers exactly one key and cannot
  // affect the next.
  void WithKeyHeld(int modifier, int key) {
    in_.Key(KeyboardKey(modifier), true);
    in_.Tap(KeyboardKey(key));
    in_.Key(KeyboardKey(modifier), false);
  }

  // Taps the keys in order; kKeyLeftShift holds Shift for the next key.
  void TapAll(const std::vector<int>& keys) {
    // Shift lasts for one key only: in End, Shift, Home, Left, the Home is shifted and the Left is
    // plain.
    bool shift = false;
    for (int key : keys) {
      if (key == kKeyLeftShift) {
        shift = true;
        continue;
      }
      if (shift)
        WithKeyHeld(kKeyLeftShift, key);
      else
        Tap(key);
      shift = false;
    }
  }

  // GoogleTest builds a new fixture for each test, so every test starts with its own driver.
  InputDriver in_;
};

}  // namespace

TEST_F(Prompts, StringPromptStopsAtItsMaximumLength) {
  StringPromptWidget* widget = new StringPromptWidget("abc", 4, kUseRecommendedSize);
  Attached held(widget);
  held.Layout(120, 40);
  widget->DemandFocus();
  // Gaining the focus selects everything; typing replaces it.
  Type("wxyz");
  EXPECT_EQ(widget->GetText(), "wxyz");
  Type("q");
  EXPECT_EQ(widget->GetText(), "wxyz");
  // Left puts the cursor between y and z, and Backspace removes the y, leaving "wxz". The q fits
  // as the fourth character, and the r is refused.
  Tap(kKeyLeft);
  Tap(kKeyBackspace);
  Type("qr");
  EXPECT_EQ(widget->GetText(), "wxqz");
  // A longer text set from outside is cut.
  widget->GetPrompt()->SetText("123456");
  EXPECT_EQ(widget->GetText(), "1234");
}

TEST_F(Prompts, StringPromptRefusesControlAndNonAsciiBytes) {
  StringPromptFrame prompt("", 10);
  // The cases sit on both sides of the accepted range: 31 and 32 (space), then 126 (~) and 127.
  // Where char is signed, the cast turns the bytes from 0x80 up into negative values, which must
  // be refused too.
  struct Case {
    int byte;
    bool accepted;
  } cases[] = {{'a', true}, {' ', true}, {'~', true}, {31, false}, {127, false}, {0x80, false}, {0xE9, false}, {0xFF, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(prompt.CanInsertCharacter((char)c.byte, true), c.accepted) << c.byte;
    EXPECT_EQ(prompt.CanInsertCharacter((char)c.byte, false), c.accepted) << c.byte;
  }
}

TEST_F(Prompts, IntegerPromptTakesDigitsWithinItsRange) {
  IntegerPromptWidget* widget = new IntegerPromptWidget(7, -50, 100, kUseRecommendedSize);
  IntegerPromptFrame* prompt = widget->GetPrompt();
  Attached held(widget);
  held.Layout(120, 40);
  widget->DemandFocus();
  // The steps share one prompt, so their order matters. In the first, 1 replaces the selected 7,
  // and 123 is then cut to 100. Later, a minus typed over the selected "0" gives "-7", then "-77",
  // which is raised to the minimum of -50.
  struct Step {
    const char* name;
    std::vector<int> keys;
    const char* text;
  } steps[] = {
      {"over the maximum becomes the maximum", {'1', '2', '3'}, "100"},
      {"letters are refused", {'a', 'x'}, "100"},
      {"a zero in front of digits is refused", {kKeyHome, '0'}, "100"},
      {"a minus after the start is refused", {kKeyRight, '-'}, "100"},
      {"deleting the one leaves a single zero", {kKeyHome, kKeyDelete}, "0"},
      {"a replaced selection", {kKeyHome, kKeyLeftShift, kKeyEnd, '-', '7', '7'}, "-50"},
      {"minus zero is no number", {kKeyHome, kKeyLeftShift, kKeyEnd, '-', '0'}, "-"},
      {"a selection stays when the key cannot replace it", {'4', kKeyLeftShift, kKeyLeft, '-'}, "-4"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    TapAll(s.keys);
    EXPECT_EQ(prompt->GetText(), s.text);
  }
  // The last step typed 4 after the lone minus and selected it with Shift+Left. The refused second
  // minus must leave that selection, from 1 to 2, untouched.
  int start, end;
  prompt->Dummy()->GetSelection(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 2);
  EXPECT_EQ(prompt->GetValue(), -4);
  prompt->SetValue(-3000);
  EXPECT_EQ(prompt->GetText(), "-50");
  // The value stays in the range even while the text is below the minimum of a positive range.
  IntegerPromptFrame positive(5, 10, 20);
  EXPECT_EQ(positive.GetValue(), 10);
}

TEST_F(Prompts, WordJumpsShiftSelectionAndDoubleClick) {
  StringPromptWidget* widget = new StringPromptWidget("abc def", 20, kUseRecommendedSize);
  BaseTextPromptFrame* prompt = widget->GetPrompt();
  Attached held(widget);
  held.Layout(120, 40);
  widget->DemandFocus();
  Tap(kKeyEnd);
  WithKeyHeld(kKeyLeftControl, kKeyLeft);
  EXPECT_EQ(prompt->GetCursorPos(), 4);
  WithKeyHeld(kKeyLeftControl, kKeyLeft);
  EXPECT_EQ(prompt->GetCursorPos(), 0);
  // Ctrl+Right from 0 lands on 4, the start of "def", and not on 3, where "abc" ends.
  WithKeyHeld(kKeyLeftControl, kKeyRight);
  EXPECT_EQ(prompt->GetCursorPos(), 4);
  WithKeyHeld(kKeyLeftShift, kKeyRight);
  int start, end;
  prompt->Dummy()->GetSelection(&start, &end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 5);
  Tap(kKeyLeft);
  EXPECT_FALSE(prompt->Dummy()->HasSelection());

  // A double click on the "e" selects "def".
  int x1, x2;
  // The character's edges are relative to the prompt, so the prompt's own position is added to get
  // the point to click.
  prompt->Dummy()->GetCharacterRect(5, &x1, &x2);
  in_.MoveTo(prompt->GetX() + (x1 + x2) / 2, prompt->GetY() + prompt->GetHeight() / 2);
  in_.Mouse(true);
  in_.Mouse(false);
  // The second press alone must select the word; the button is released only after the checks.
  in_.Mouse(true);
  prompt->Dummy()->GetSelection(&start, &end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 7);
  in_.Mouse(false);
}

TEST_F(Prompts, ABlockedCursorKeyStillMovesTheAnchorUnlessShiftIsDown) {
  StringPromptWidget* widget = new StringPromptWidget("abc", 20, kUseRecommendedSize);
  BaseTextPromptFrame* prompt = widget->GetPrompt();
  Attached held(widget);
  held.Layout(120, 40);
  widget->DemandFocus();
  // In the first case, Shift+Home from the end selects 0 to 3 with the cursor at 0. The plain Left
  // cannot move the cursor, yet it brings the anchor from 3 to 0, which empties the selection.
  // With Shift held, the anchor stays at 3.
  struct Case {
    const char* name;
    std::vector<int> keys;
    int cursor, start, end;
  } cases[] = {
      {"Left at the start", {kKeyEnd, kKeyLeftShift, kKeyHome, kKeyLeft}, 0, 0, 0},
      {"Home at the start", {kKeyEnd, kKeyLeftShift, kKeyHome, kKeyHome}, 0, 0, 0},
      {"Right at the end", {kKeyHome, kKeyLeftShift, kKeyEnd, kKeyRight}, 3, 3, 3},
      {"End at the end", {kKeyHome, kKeyLeftShift, kKeyEnd, kKeyEnd}, 3, 3, 3},
      {"Shift+Left at the start keeps it", {kKeyEnd, kKeyLeftShift, kKeyHome, kKeyLeftShift, kKeyLeft}, 0, 0, 3},
      {"Shift+End at the end keeps it", {kKeyHome, kKeyLeftShift, kKeyEnd, kKeyLeftShift, kKeyEnd}, 3, 0, 3},
  };
  // All cases use the same prompt. Each begins with a plain End or Home, which drops the selection
  // left by the previous case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TapAll(c.keys);
    int start, end;
    prompt->Dummy()->GetSelection(&start, &end);
    EXPECT_EQ(prompt->GetCursorPos(), c.cursor);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST_F(Prompts, CursorBlinksAndShowsOnlyInFocus) {
  DefaultTextPromptView* big = new DefaultTextPromptView(font_);
  big->SetTextStyle(TextStyle(kBlack, 0.25f, font_, 0));
  StringPromptWidget* widget = new StringPromptWidget("", 5, kUseRecommendedSize, big);
  // A second frame that can take the focus, so the prompt can be drawn without it.
  FocusFrame* other = new FocusFrame(new Box(4, 4));
  MultiParentFrame* both = new MultiParentFrame;
  both->AddChild(other);
  both->AddChild(widget);
  Attached held(both);
  held.Layout(120, 60);
  auto cursor_pixels = [&]() {
    std::vector<uint8_t> pixels = Draw(both, 120, 60);
    int count = 0;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) {
        uint32_t p = PixelAt(pixels, x, y);
        // Counts pixels with a high low byte and almost nothing from bit 16 up: 0x0000FF counts,
        // while white and black do not. The prompt's text is empty, so no letters can add to the
        // count.
        count += (p & 0xFF) > 0x60 && (p >> 16) < 0x40;
      }
    return count;
  };
  // This zero also shows that the box and the background add no matching pixels, so the later
  // counts come from the cursor.
  other->DemandFocus();
  EXPECT_EQ(cursor_pixels(), 0) << "no cursor out of focus";
  widget->DemandFocus();
  EXPECT_GT(cursor_pixels(), 0);
  // The cursor is off after 600 and on again after 600 + 450 = 1050.
  widget->Think(600);
  EXPECT_EQ(cursor_pixels(), 0) << "blinked off";
  widget->Think(450);
  EXPECT_GT(cursor_pixels(), 0) << "back on after the period";
}
