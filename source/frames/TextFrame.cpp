#include "frames/TextFrame.h"

#include <algorithm>
#include <cmath>

#include "base/Base.h"
#include "base/Utils.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "gfx/Font.h"

TextStyle gDefaultTextStyle(Color(0, 0, 0, 1), 0.025f, nullptr, 0);

TextStyle::TextStyle() : TextStyle(gDefaultTextStyle) {}

TextStyle::TextStyle(const Color& color) : TextStyle(color, gDefaultTextStyle.size) {}

TextStyle::TextStyle(const Color& color, float size)
    : TextStyle(color, size, gDefaultTextStyle.font, gDefaultTextStyle.flags) {}

namespace {

// Glyphs are rasterised into one atlas per size, so a size from text must not ask for more
// memory than the process has: beyond this the text is drawn at this size.
const int kMaxPixelSize = 512;

int PixelSize(const TextStyle& style) {
  float pixels = (system() ? window()->GetHeight() : 0) * style.size;
  if (!(pixels > 0)) return 0;
  return pixels < kMaxPixelSize ? (int)pixels : kMaxPixelSize;
}

TextRenderer* GetStyleRenderer(const TextStyle& style) {
  return style.font->GetRenderer(PixelSize(style), style.flags);
}

}  // namespace

TextFrame::TextFrame(const std::string& text, const TextStyle& style) : text_(text), style_(style), renderer_(0) {
  ASSERT(style.font != 0);
}

TextFrame::~TextFrame() {
  if (renderer_) renderer_->Release();
}

void TextFrame::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  DirtySize();
}

void TextFrame::Render() {
  if (renderer_ && !text_.empty()) renderer_->Print(GetX(), GetY(), text_, style_.color);
}

void TextFrame::RecomputeSize(int recommended_width, int recommended_height) {
  // The new renderer first, so that an atlas shared by both sizes is not rebuilt.
  TextRenderer* previous = renderer_;
  renderer_ = GetStyleRenderer(style_);
  if (previous) previous->Release();
  SetSize(renderer_->GetTextWidth(text_, true, true), renderer_->GetHeight());
}

namespace {

// Where reading marked-up text stands: the next byte to read and the style in effect.
struct ParseState {
  size_t pos;
  float justification;
  TextStyle style;
  TextRenderer* renderer;
};

bool IsLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsDecimalChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

int HexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Reads marked-up text one character at a time, holding every renderer it obtains until it is
// destroyed, so that the frames built from what it read find their atlases already made.
class MarkupReader {
 public:
  enum Result { kError, kSameStyle, kStyleChanged };

  MarkupReader(float justification, const TextStyle& base) : justification_(justification), base_(base) {}
  ~MarkupReader() {
    for (TextRenderer* renderer : held_) renderer->Release();
  }

  // The state at the start of a text.
  ParseState Start() { return {0, justification_, base_, Obtain(base_)}; }

  TextRenderer* Obtain(const TextStyle& style) {
    TextRenderer* renderer = GetStyleRenderer(style);
    if (std::find(held_.begin(), held_.end(), renderer) != held_.end())
      renderer->Release();
    else
      held_.push_back(renderer);
    return renderer;
  }

  // The next character into *c (0 at the end of the text), after any command groups before it.
  Result Read(const std::string& text, ParseState* state, char* c) {
    if (At(text, state->pos) != 1) {
      *c = At(text, state->pos++);
      return kSameStyle;
    }
    while (At(text, state->pos) == 1) {
      state->pos++;
      if (!ApplyGroup(text, state)) return kError;
    }
    *c = At(text, state->pos++);
    state->renderer = Obtain(state->style);
    return kStyleChanged;
  }

 private:
  static char At(const std::string& text, size_t pos) { return pos < text.size() ? text[pos] : 0; }

  static size_t RunEnd(const std::string& text, size_t pos, bool (*accept)(char)) {
    while (pos < text.size() && accept(text[pos])) pos++;
    return pos;
  }

  // The commands after an opening 0x01, up to and past the closing one.
  bool ApplyGroup(const std::string& text, ParseState* state) {
    size_t& pos = state->pos;
    TextStyle& style = state->style;
    for (;;) {
      char command = At(text, pos++);
      switch (command) {
        case 1:
          return true;
        case 'B':
          style.flags |= kFontBold;
          break;
        case 'I':
          style.flags |= kFontItalic;
          break;
        case 'U':
          style.flags |= kFontUnderline;
          break;
        case '/': {
          char which = At(text, pos++);
          int bit = which == 'B' ? kFontBold : which == 'I' ? kFontItalic : which == 'U' ? kFontUnderline : 0;
          if (!bit) return false;
          style.flags &= ~bit;
          break;
        }
        case 'C': {
          size_t end = RunEnd(text, pos, IsLowerHexDigit);
          if (end - pos != 6 && end - pos != 8) return false;
          float channels[4] = {0, 0, 0, 1};
          for (size_t i = 0; pos + 2 * i < end; i++)
            channels[i] = (HexValue(text[pos + 2 * i]) * 16 + HexValue(text[pos + 2 * i + 1])) / 255.0f;
          style.color = Color(channels[0], channels[1], channels[2], channels[3]);
          pos = end;
          break;
        }
        case 'F': {
          size_t end = RunEnd(text, pos, IsLowerHexDigit);
          void* address;
          // Only a font that exists is ever used; any other address is not read.
          if (!ToPointer(text.substr(pos, end - pos), &address) || !Font::IsLive(address)) return false;
          style.font = static_cast<Font*>(address);
          pos = end;
          break;
        }
        case 'J':
        case 'S': {
          size_t end = RunEnd(text, pos, IsDecimalChar);
          float value;
          if (!ToFloat(text.substr(pos, end - pos), &value)) return false;
          if (command == 'J')
            state->justification = value;
          else
            style.size = value * base_.size;
          pos = end;
          break;
        }
        default:
          return false;
      }
    }
  }

  float justification_;
  const TextStyle& base_;
  std::vector<TextRenderer*> held_;
};

// Line breaking: the text with "\n" (or "-\n") added wherever a line has to be broken to fit
// `width`, at the last space or else the last point where a hyphen fits. The markup stays, so
// styles carry over from line to line. False on a markup error.
bool BreakLines(const std::string& text, int width, MarkupReader* reader, std::string* broken, int* num_lines) {
  ParseState state = reader->Start();
  for (bool last = false; !last;) {
    size_t start = state.pos;
    int line_width = 0;
    ParseState space = state, hyphen = state, next;
    bool breaks = false;
    for (;;) {
      next = state;
      char c;
      if (reader->Read(text, &next, &c) == MarkupReader::kError) return false;
      if (c == 0 || c == '\n') {
        state = next;
        last = c == 0;
        break;
      }
      if (c == ' ') space = state;
      // A hyphen may go before this character when it fits after the ones before.
      if (line_width + state.renderer->GetCharWidth('-', false, true) <= width) hyphen = state;
      if (line_width + next.renderer->GetCharWidth(c, line_width == 0, true) > width) {
        breaks = true;
        break;
      }
      line_width += next.renderer->GetCharWidth(c, line_width == 0, false);
      state = next;
    }
    ++*num_lines;
    if (!breaks) {
      broken->append(text, start, state.pos - start);
    } else if (space.pos > start) {
      broken->append(text, start, space.pos - start).append("\n");
      state = space;
      while (state.pos < text.size() && text[state.pos] == ' ') state.pos++;
      last = state.pos == text.size();
    } else if (hyphen.pos > start) {
      broken->append(text, start, hyphen.pos - start).append("-\n");
      state = hyphen;
    } else {
      // A line takes at least one character, with the commands before it.
      if (state.pos == start) state = next;
      broken->append(text, start, state.pos - start).append("\n");
    }
  }
  return true;
}

// The runs of each line: one TextFrame per stretch in one style (an empty line gets one empty
// run), and each line's justification, the one in effect at its first character. False on a
// markup error, with every frame built so far destroyed.
bool BuildRuns(const std::string& text, MarkupReader* reader, std::vector<std::vector<TextFrame*>>* runs,
               std::vector<float>* line_justification) {
  ParseState state = reader->Start();
  std::string buffer;
  for (size_t line = 0; line < runs->size(); line++) {
    bool first = true;
    for (;;) {
      ParseState before = state;
      char c;
      MarkupReader::Result result = reader->Read(text, &state, &c);
      if (result == MarkupReader::kError) {
        for (std::vector<TextFrame*>& frames : *runs)
          for (TextFrame* frame : frames) delete frame;
        return false;
      }
      bool ends_line = c == 0 || c == '\n';
      if ((ends_line || result == MarkupReader::kStyleChanged) && (!buffer.empty() || ends_line)) {
        (*runs)[line].push_back(new TextFrame(buffer, before.style));
        buffer.clear();
      }
      if (ends_line) break;
      if (first) (*line_justification)[line] = state.justification;
      first = false;
      buffer += c;
    }
  }
  return true;
}

}  // namespace

FancyTextFrame::FancyTextFrame(const std::string& text, const TextStyle& style)
    : FancyTextFrame(text, true, 0.5f, style) {}

FancyTextFrame::FancyTextFrame(const std::string& text, bool add_soft_returns, float justification,
                               const TextStyle& style)
    : text_(text), justification_(justification), style_(style), add_soft_returns_(add_soft_returns) {
  ASSERT(style.font != 0);
}

void FancyTextFrame::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  DirtySize();
}

void FancyTextFrame::ClearLayout() {
  ClearChildren();
  lines_.clear();
  SetSize(0, 0);
}

void FancyTextFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  for (const std::vector<Run>& line : lines_)
    for (const Run& run : line) GetChild(run.id)->SetPosition(x + run.x, y + run.y, clip_x1, clip_y1, clip_x2, clip_y2);
}

// A justification is any number the markup spells, so the offset it gives is kept where an int can
// hold it and the runs after it can still add their widths: a line pushed that far is off screen
// anyway. No slack means no offset, whatever the justification (an infinite one included).
static int JustifiedOffset(int slack, float justification) {
  const float kLimit = 1 << 24;
  if (slack == 0 || std::isnan(justification)) return 0;
  return (int)std::clamp((float)slack * justification, -kLimit, kLimit);
}

void FancyTextFrame::RecomputeSize(int recommended_width, int recommended_height) {
  // The text ends at its first zero byte.
  const std::string text(text_.c_str());
  MarkupReader reader(justification_, style_);
  std::string broken;
  int num_lines = 0;
  if (add_soft_returns_) {
    if (!BreakLines(text, recommended_width, &reader, &broken, &num_lines)) return ClearLayout();
  } else {
    broken = text;
    num_lines = 1 + (int)std::count(text.begin(), text.end(), '\n');
  }
  std::vector<std::vector<TextFrame*>> runs(num_lines);
  std::vector<float> line_justification(num_lines, 0);
  if (!BuildRuns(broken, &reader, &runs, &line_justification)) return ClearLayout();

  // Placement: runs side by side on the line's baseline, lines justified within the widest.
  ClearLayout();
  lines_.resize(num_lines);
  std::vector<std::vector<int>> advances(num_lines);
  std::vector<int> line_widths(num_lines, 0), line_ascents(num_lines, 0);
  int frame_width = 0;
  for (int line = 0; line < num_lines; line++) {
    size_t count = runs[line].size();
    for (size_t i = 0; i < count; i++) {
      TextFrame* frame = runs[line][i];
      lines_[line].push_back({AddChild(frame), 0, 0});
      frame->UpdateSize(recommended_width, recommended_height);
      int advance = frame->GetRenderer()->GetTextWidth(frame->GetText(), i == 0, i + 1 == count);
      advances[line].push_back(advance);
      line_widths[line] += advance;
      line_ascents[line] = std::max(line_ascents[line], frame->GetRenderer()->GetAscent());
    }
    frame_width = std::max(frame_width, line_widths[line]);
  }
  int y = 0;
  for (int line = 0; line < num_lines; line++) {
    int x = JustifiedOffset(frame_width - line_widths[line], line_justification[line]);
    int bottom = y;
    for (size_t i = 0; i < lines_[line].size(); i++) {
      Run& run = lines_[line][i];
      TextRenderer* renderer = runs[line][i]->GetRenderer();
      run.x = x;
      run.y = y + line_ascents[line] - renderer->GetAscent();
      x += advances[line][i];
      bottom = std::max(bottom, run.y + renderer->GetHeight());
    }
    y = bottom;
  }
  SetSize(frame_width, y);
}

FpsFrame::FpsFrame(const TextStyle& style) : SingleParentFrame(new TextFrame("", style)) {}

void FpsFrame::Think(int dt) { static_cast<TextFrame*>(GetChild())->SetText(Format("%.2f fps", system()->GetFps())); }
