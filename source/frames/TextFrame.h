// Text on screen: TextStyle, TextFrame (one run of plain text in one style), FancyTextFrame
// (marked-up text broken into lines, built from one TextFrame per run of equal style and laid
// out on a common baseline per line) and FpsFrame (the current frame rate). Sizes are
// fractions of the window's client height.
//
// Markup: the byte 0x01 opens and closes a command group; "\n" ends a line. Commands:
// "B" "I" "U" set bold, italic, underline and "/B" "/I" "/U" clear them; "C" and 6 or 8
// lowercase hexadecimal digits sets the colour (rrggbb, optionally aa); "F" and hexadecimal
// digits picks the live font at that address; "J" and a number justifies the line (0 left,
// 1 right); "S" and a number scales the base size. Any other byte in a group is an error, and
// a text with an error lays out as an empty frame.
#ifndef TARNWICK_TEXTFRAME_H
#define TARNWICK_TEXTFRAME_H

#include <string>
#include <vector>

#include "core/QuibFrameBase.h"
#include "gfx/OpenGl.h"

class Font;
class TextRenderer;

struct TextStyle {
  // The rest comes from the default text style.
  TextStyle();
  explicit TextStyle(const Color& color);
  TextStyle(const Color& color, float size);
  constexpr TextStyle(const Color& color, float size, Font* font, int flags = 0)
      : color(color), size(size), font(font), flags(flags) {}

  Color color;
  float size;  // a fraction of the window's client height
  Font* font;  // not owned
  int flags;   // FontStyle bits
};

// The style every TextStyle() copies; it has no font until the default style is installed.
extern TextStyle gDefaultTextStyle;

class TextFrame : public QuibFrame {
 public:
  // The style must have a font.
  TextFrame(const std::string& text, const TextStyle& style);
  ~TextFrame() override;

  // Marks the size dirty only when the text changes.
  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }
  const TextStyle& GetStyle() const { return style_; }
  // Null before the first sizing.
  TextRenderer* GetRenderer() const { return renderer_; }

  std::string GetType() const override { return "TextFrame"; }
  void Render() override;
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  std::string text_;
  TextStyle style_;
  TextRenderer* renderer_;
};

class FancyTextFrame : public MultiParentFrame {
 public:
  // One run of the layout: a TextFrame child and its offset from this frame's corner.
  struct Run {
    ListId id;
    int x, y;
  };

  // Lines centred within the widest, broken to fit the offered width.
  FancyTextFrame(const std::string& text, const TextStyle& style);
  // Justification 0 is left, 0.5 centred, 1 right; without soft returns only "\n" breaks.
  FancyTextFrame(const std::string& text, bool add_soft_returns, float justification, const TextStyle& style);

  // Marks the size dirty only when the text changes.
  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }

  // The runs of each line as the last sizing built them; empty after a markup error.
  const std::vector<std::vector<Run>>& GetLineLayout() const { return lines_; }

  std::string GetType() const override { return "FancyTextFrame"; }
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  // No children and no lines, 0 x 0: what a markup error leaves.
  void ClearLayout();

  std::string text_;
  float justification_;
  TextStyle style_;
  bool add_soft_returns_;
  std::vector<std::vector<Run>> lines_;
};

// "12.34 fps" in the given style, updated every frame.
class FpsFrame : public SingleParentFrame {
 public:
  explicit FpsFrame(const TextStyle& style);

  std::string GetType() const override { return "FpsFrame"; }
  void Think(int dt) override;
};

#endif
