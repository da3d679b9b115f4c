// A framed panel with an optional title bar around content; dialogs are built on it. The look
// is a WindowView.
#ifndef TARNWICK_WINDOWFRAME_H
#define TARNWICK_WINDOWFRAME_H

#include <string>

#include "frames/ContainerFrames.h"
#include "frames/TextFrame.h"
#include "frames/Views.h"

class WindowView : public View {
 public:
  WindowView() : View(kWindowViewKind) {}
  virtual TextStyle GetTitleStyle() = 0;
  virtual void OnResize(int recommended_width, int recommended_height, bool has_title, int* title_left,
                        int* title_top, int* title_right, int* title_bottom, int* content_left, int* content_top,
                        int* content_right, int* content_bottom) = 0;
  // Draws the panel, then the title (which may be null) and the content.
  virtual void Render(int x1, int y1, int x2, int y2, PaddedFrame* title, PaddedFrame* content) = 0;
};

// A shaded title bar above a panel with a double border.
class DefaultWindowView : public WindowView {
 public:
  explicit DefaultWindowView(Font* font) : title_style_(kGuiWindowTitleTextColor, 0.025f, font, 0) {}
  TextStyle GetTitleStyle() override { return title_style_; }
  void OnResize(int recommended_width, int recommended_height, bool has_title, int* title_left, int* title_top,
                int* title_right, int* title_bottom, int* content_left, int* content_top, int* content_right,
                int* content_bottom) override;
  void Render(int x1, int y1, int x2, int y2, PaddedFrame* title, PaddedFrame* content) override;

 private:
  Color title_color_ = kGuiWindowTitleColor;
  Color border_color_ = kGuiWindowBorderColor;
  Color inner_color_ = kGuiWindowInnerColor;
  TextStyle title_style_;
};

class WindowFrame : public SingleParentFrame {
 public:
  WindowFrame(QuibFrame* content, const std::string& title, WindowView* view = gDefaultWindowView);
  explicit WindowFrame(QuibFrame* content, WindowView* view = gDefaultWindowView);

  std::string GetType() const override { return "WindowFrame"; }
  void Render() override;
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  PaddedFrame* padded_title_;
  PaddedFrame* padded_content_;
  WindowView* view_;
};

#endif
