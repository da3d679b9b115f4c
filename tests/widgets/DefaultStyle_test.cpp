// The default style: what an installation leaves in the view registries.
#include "widgets/DefaultStyle.h"

#include <gtest/gtest.h>

#include "assets/InputStream.h"
#include "base/Base.h"
#include "frames/DecorationFrames.h"
#include "frames/TextFrame.h"
#include "gfx/Font.h"
#include "GlFixture.h"
#include "ImageFixtures.h"

namespace {

class DefaultStyle : public GlTest {};

// An arrow look of a caller's own; reports its destruction.
class CustomArrowView : public ArrowView {
 public:
  explicit CustomArrowView(bool* destroyed) : destroyed_(destroyed) {}
  ~CustomArrowView() override { *destroyed_ = true; }
  void OnResize(int w, int h, int direction, int* width, int* height) override { *width = *height = 1; }
  void Render(int x1, int y1, int x2, int y2, int direction) override {}

 private:
  bool* destroyed_;
};

}  // namespace

TEST_F(DefaultStyle, InstallationReplacesEveryViewCallersOnesToo) {
  ASSERT_NE(gDefaultArrowView, nullptr) << "the hub installs the style while it starts";
  bool destroyed = false;
  ArrowView* custom = new CustomArrowView(&destroyed);
  ArrowFrame custom_arrow(0, custom);
  ArrowFrame default_arrow(0);
  custom_arrow.UpdateSize(20, 30);
  default_arrow.UpdateSize(20, 30);
  EXPECT_EQ(custom_arrow.GetWidth(), 1);
  EXPECT_EQ(default_arrow.GetWidth(), 20);
  EXPECT_EQ(GetRegisteredViewCount(kArrowViewKind), 2);

  for (int round = 0; round < 2; ++round) {
    InitDefaultFrameStyle(0);
    EXPECT_TRUE(destroyed);
    // One default of every kind, and the menu's own prompt look besides the default prompt's.
    for (int kind = 0; kind < kViewKindCount; ++kind)
      EXPECT_EQ(GetRegisteredViewCount((ViewKind)kind), kind == kTextPromptViewKind ? 2 : 1) << kind;
  }

  ClearDefaultFrameStyle();
  for (int kind = 0; kind < kViewKindCount; ++kind) EXPECT_EQ(GetRegisteredViewCount((ViewKind)kind), 0) << kind;
  InitDefaultFrameStyle(0);
}

TEST_F(DefaultStyle, TextStyleFollowsTheInstalledFont) {
  InputStream stream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  Font* font = Font::Load(stream);
  ASSERT_NE(font, nullptr);
  gDefaultTextStyle = TextStyle(kRed, 0.5f, 0, 3);
  InitDefaultFrameStyle(font);
  EXPECT_EQ(gDefaultTextStyle.font, font);
  EXPECT_EQ(gDefaultTextStyle.size, 0.025f);
  EXPECT_EQ(gDefaultTextStyle.flags, 0);
  EXPECT_EQ(gDefaultTextStyle.color.red, 0);
  EXPECT_EQ(gDefaultTextStyle.color.alpha, 1);
  EXPECT_EQ(TextStyle().font, font) << "a style built without arguments copies the default";

  // Without a font again, text frames cannot be made until a font is installed.
  InitDefaultFrameStyle(0);
  EXPECT_EQ(gDefaultTextStyle.font, nullptr);
  EXPECT_DEATH(
      {
        SetFatalErrorHandler(FatalToStderr);
        FancyTextFrame frame("x", TextStyle());
      },
      "style.font != 0");
  delete font;
}
