// tarnwick-gallery [--dialog=yesno|message|askstring|askinteger] [--screenshot=FILE]
// Opens a window titled "Tarnwick widgets" with the game window's size rules and shows every
// widget of the game library: tables, buttons with hot keys, a slider with arrows, a scrolling
// frame over long text, string and integer prompts, a window frame and a menu with prompt items.
// Every widget event is one line on standard output ("clicked Okay", "slider 0.42",
// "prompt quib", "menu 3", ...). With --dialog, the dialog runs at start, its answer is printed
// ("dialog result N", "dialog text TEXT", "dialog value N") and the program exits 0. With
// --screenshot, the picture of the first frames (with the dialog, if any) is written as a PNG
// and the program exits 0. The font is Sansation_Regular.ttf in the working directory when
// present, else DejaVu Sans. Exits 2 on a usage error.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/Image.h"
#include "assets/InputStream.h"
#include "base/Base.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "frames/TableFrames.h"
#include "gfx/Font.h"
#include "widgets/Buttons.h"
#include "widgets/DefaultStyle.h"
#include "widgets/Dialogs.h"
#include "widgets/Menus.h"
#include "widgets/ScrollingFrames.h"
#include "widgets/Sliders.h"
#include "widgets/TextPrompts.h"
#include "widgets/WindowFrame.h"

namespace {

const char kFallbackFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void Event(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

// Drawn above everything else: after a few frames it reads the picture back, writes it and
// ends the program.
class ScreenshotFrame : public QuibFrame {
 public:
  explicit ScreenshotFrame(const std::string& path) : path_(path) {}
  void Think(int dt) override { frames_++; }
  void Render() override {
    if (frames_ < 5) return;
    int w = GetWindow()->GetWidth(), h = GetWindow()->GetHeight();
    std::vector<unsigned char> bottom_up((size_t)w * h * 3), top_down(bottom_up.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    for (int y = 0; y < h; y++)
      memcpy(&top_down[(size_t)y * w * 3], &bottom_up[(size_t)(h - 1 - y) * w * 3], (size_t)w * 3);
    Image image(top_down.data(), w, h, 24);
    if (!SavePng(image, path_)) {
      fprintf(stderr, "cannot write %s\n", path_.c_str());
      exit(1);
    }
    Event("screenshot " + path_);
    exit(0);
  }

 private:
  std::string path_;
  int frames_ = 0;
};

int RunDialog(const std::string& kind) {
  if (kind == "yesno") {
    Event(Format("dialog result %d", ShowYesNo("Question", "Keep the \x01" "B\x01" "changes\x01/B\x01?")));
  } else if (kind == "message") {
    Event(Format("dialog result %d", ShowMessage("Message", "The widgets are ready.")));
  } else if (kind == "askstring") {
    Event("dialog text " + AskString("Name", "Who is playing?", "Name:", "", 20));
  } else if (kind == "askinteger") {
    Event(Format("dialog value %d", AskInteger("Lives", "How many lives, from 1 to 9?", "Lives:", 3, 1, 9)));
  } else {
    fprintf(stderr, "unknown dialog %s\n", kind.c_str());
    return 2;
  }
  return 0;
}

const char kLongText[] =
    "\x01" "B\x01" "Scrolling\x01/B\x01: this text is longer than the frame around it, so a slider appears beside it. "
    "Turn the mouse wheel over it, drag the slider's tab or click its arrows to read on. "
    "Frames offer their children a size, the children choose their own, and the scrolling frame "
    "shows whatever part of its content the slider asks for. The content keeps its width; only "
    "the view moves. Pressing a button inside brings it into view, and so does giving the focus "
    "to a prompt further down. That is all there is to it, and the end of this text.";

// The widgets and what the program last reported of them.
struct Gallery {
  ButtonWidget* okay;
  ButtonWidget* cancel;
  SliderFrame* slider;
  ScrollingFrame* scroller;
  StringPromptWidget* text;
  IntegerPromptWidget* number;
  MenuFrame* menu;
  std::string name;
  int lives = 3, size = 0;
  Key jump = kNoKey;

  int last_slider = -1, last_scroll = -1, last_number = -1;
  bool was_confirmed = false;
  std::string last_text, last_name;

  QuibFrame* Build() {
    TextStyle heading(kGuiTextColor, 0.03f, gDefaultTextStyle.font, kFontBold);
    okay = new ButtonWidget("Okay");
    okay->AddHotKey(KeyboardKey('o'));
    cancel = new ButtonWidget("Cancel");
    cancel->AddHotKey(KeyboardKey(kKeyEscape));
    RowFrame* buttons = new RowFrame(2, 0.5f);
    buttons->SetCell(0, okay);
    buttons->SetCell(1, cancel);
    buttons->SetPadding(0.02f);

    slider = new SliderFrame(false, 10, 110, 42);
    slider->AddPageBackHotKey(KeyboardKey(kKeyPageUp));
    slider->AddPageForwardHotKey(KeyboardKey(kKeyPageDown));

    scroller = new ScrollingFrame(new FancyTextFrame(kLongText, true, 0, gDefaultTextStyle));

    text = new StringPromptWidget("", 12, 0.35f);
    number = new IntegerPromptWidget(7, 0, 99, 0.15f);
    TableFrame* prompts = new TableFrame(2, 2, 0, 0.5f);
    prompts->SetCell(0, 0, new TextFrame("Text: ", gDefaultTextStyle));
    prompts->SetCell(1, 0, text);
    prompts->SetCell(0, 1, new TextFrame("Integer: ", gDefaultTextStyle));
    prompts->SetCell(1, 1, number);
    prompts->SetPadding(0.01f, 0.01f);

    menu = new MenuFrame(1, true, 2);
    menu->AddItem(new GuiMenuItem(new TextFrame("Start", gDefaultTextStyle), "Start"));
    menu->AddItem(new StringPromptMenuItem("Name: ", "quib", 12, &name));
    menu->AddItem(new IntegerPromptMenuItem("Lives: ", 3, 1, 9, &lives));
    menu->AddItem(new StringSelectMenuItem("Size: ", {"small", "medium", "large"}, 0, &size));
    menu->AddItem(new KeyPromptMenuItem("Jump key: ", KeyboardKey(' '), KeyboardKey(kKeyEscape),
                                        KeyboardKey(kKeyBackspace), &jump));
    last_name = name;

    const int kSections = 11;
    ColFrame* column = new ColFrame(kSections, 0);
    int row = 0;
    column->SetCell(row++, new TextFrame("Buttons (hot keys o and Escape)", heading));
    column->SetCell(row++, buttons);
    column->SetCell(row++, new TextFrame("Slider", heading));
    column->SetCell(row++, new RecWidthFrame(new FocusFrame(slider), 0.8f, -1));
    column->SetCell(row++, new TextFrame("Scrolling frame", heading));
    column->SetCell(row++, new RecSizeFrame(scroller, 0.8f, 0.12f));
    column->SetCell(row++, new TextFrame("Prompts", heading));
    column->SetCell(row++, prompts);
    column->SetCell(row++, new TextFrame("Menu (arrows, Enter)", heading));
    column->SetCell(row++, new RecWidthFrame(new FocusFrame(menu), 0.6f, -1));
    column->SetCell(row++, new TextFrame("Dialogs: run with --dialog=yesno", gDefaultTextStyle));
    column->SetPadding(0.015f);
    return new WindowFrame(new ScalingPaddedFrame(column, 0.02f), "Tarnwick widgets");
  }

  // Once per frame, after the window's step.
  void Report() {
    if (okay->WasClicked()) Event("clicked Okay");
    if (cancel->WasClicked()) Event("clicked Cancel");
    if (slider->GetTabPosition() != last_slider) {
      if (last_slider >= 0) Event(Format("slider %.2f", slider->GetTabPosition() / 100.0));
      last_slider = slider->GetTabPosition();
    }
    SliderFrame* bar = scroller->Inner()->GetVertSlider();
    int scroll = bar ? bar->GetTabPosition() : 0;
    if (scroll != last_scroll) {
      if (last_scroll >= 0) Event(Format("scroll %d", scroll));
      last_scroll = scroll;
    }
    if (text->GetText() != last_text) {
      last_text = text->GetText();
      Event("prompt " + last_text);
    }
    if (number->GetValue() != last_number) {
      if (last_number >= 0) Event(Format("integer %d", number->GetValue()));
      last_number = number->GetValue();
    }
    // A plain item reports its choice at once; the others edit themselves until done.
    bool confirmed = menu->IsConfirmed();
    if (confirmed && !was_confirmed) Event(Format("menu %d", menu->GetSelection()));
    was_confirmed = confirmed;
    if (confirmed && menu->GetSelection() == 0) {
      menu->SetIsConfirmed(false);
      was_confirmed = false;
    }
    if (name != last_name) {
      last_name = name;
      Event("menu name " + name);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string dialog, screenshot;
  for (int i = 1; i < argc; i++) {
    if (strncmp(argv[i], "--dialog=", 9) == 0) {
      dialog = argv[i] + 9;
    } else if (strncmp(argv[i], "--screenshot=", 13) == 0) {
      screenshot = argv[i] + 13;
    } else {
      fprintf(stderr, "usage: tarnwick-gallery [--dialog=yesno|message|askstring|askinteger] [--screenshot=FILE]\n");
      return 2;
    }
  }

  System::SetStyleHooks(InitDefaultFrameStyle, ClearDefaultFrameStyle);
  System::Init();
  window()->SetTitle("Tarnwick widgets");
  window()->SetVSync(true);
  // The game window's rules: 560 x 750, resizable with the aspect ratio locked.
  QuibWindowSettings settings;
  settings.min_aspect_ratio = 560.0f / 750;
  settings.min_inverse_aspect_ratio = 750.0f / 560;
  ASSERT(window()->Create(560, 750, false, settings));

  InputStream game_font("Sansation_Regular.ttf");
  Font* font = Font::Load(game_font);
  if (!font) {
    InputStream fallback(kFallbackFont);
    font = Font::Load(fallback);
  }
  if (!font) {
    fprintf(stderr, "no font: neither Sansation_Regular.ttf nor %s\n", kFallbackFont);
    return 1;
  }
  InitDefaultFrameStyle(font);

  Gallery gallery;
  window()->AddFrame(gallery.Build(), 0.5f, 0.5f, 0.5f, 0.5f, 0);
  if (!screenshot.empty()) window()->AddFrame(new ScreenshotFrame(screenshot), 0, 0, 0, 0, 1000);
  if (!dialog.empty()) return RunDialog(dialog);

  while (window()->IsCreated()) {
    system()->Think();
    gallery.Report();
  }
  return 0;
}
