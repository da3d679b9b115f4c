// Frames that draw simple things: filled and outlined boxes around an optional child, images
// scaled to fit, tiled textures, arrows and the frame of a text-input box, with the two view
// kinds (looks) that arrows and input boxes are drawn by, and their default looks.
#ifndef TARNWICK_DECORATIONFRAMES_H
#define TARNWICK_DECORATIONFRAMES_H

#include "assets/InputStream.h"
#include "core/QuibFrameBase.h"
#include "frames/ContainerFrames.h"
#include "frames/Views.h"
#include "gfx/OpenGl.h"

class Image;

// Directions: 0 up, 1 right, 2 down, 3 left.
class ArrowView : public View {
 public:
  ArrowView() : View(kArrowViewKind) {}
  virtual void OnResize(int recommended_width, int recommended_height, int direction, int* width, int* height) = 0;
  virtual void Render(int x1, int y1, int x2, int y2, int direction) = 0;
};

class InputBoxView : public View {
 public:
  InputBoxView() : View(kInputBoxViewKind) {}
  virtual void OnResize(int recommended_width, int recommended_height, int* left, int* top, int* right,
                        int* bottom) = 0;
  // Draws the box and then the padded content.
  virtual void Render(int x1, int y1, int x2, int y2, PaddedFrame* content) = 0;
};

// A square filled with one triangle pointing the way.
class DefaultArrowView : public ArrowView {
 public:
  void OnResize(int recommended_width, int recommended_height, int direction, int* width, int* height) override;
  void Render(int x1, int y1, int x2, int y2, int direction) override;

 private:
  Color arrow_color_ = kGuiArrowColor;
};

// A one-pixel border around a filled background.
class DefaultInputBoxView : public InputBoxView {
 public:
  void OnResize(int recommended_width, int recommended_height, int* left, int* top, int* right,
                int* bottom) override;
  void Render(int x1, int y1, int x2, int y2, PaddedFrame* content) override;

 private:
  Color background_color_ = kGuiInputBoxBackgroundColor;
  Color border_color_ = kGuiInputBoxBorderColor;
};

// A filled box around an optional child, with an optional one-pixel outline that the child sits
// inside.
class SolidBoxFrame : public PaddedFrame {
 public:
  SolidBoxFrame(QuibFrame* child, const Color& fill_color);

  const Color& GetColor() const { return fill_color_; }
  // The fill colour alone; the change shows at the next draw and changes no size.
  void SetColor(const Color& fill_color);
  // Fill and outline.
  void SetColors(const Color& fill_color, const Color& outline_color);

  std::string GetType() const override { return "SolidBoxFrame"; }
  void Render() override;

 private:
  // The outline takes a pixel on every side, so the child's room changes with it.
  void SetOutline(bool has_outline);
  using PaddedFrame::SetPadding;

  bool has_outline_;
  Color fill_color_;
  Color outline_color_;
};

// A one-pixel outline around an optional child; it goes by the name of a plain single-child
// frame.
class HollowBoxFrame : public PaddedFrame {
 public:
  HollowBoxFrame(QuibFrame* child, const Color& outline_color);

  std::string GetType() const override { return "SingleParentFrame"; }
  void Render() override;

 private:
  using PaddedFrame::SetPadding;

  Color outline_color_;
};

// A texture drawn over the frame's rectangle, tinted. Every form but the last owns a texture it
// made (linear filtering); a texture that cannot be made is fatal.
class TexturedFrame : public QuibFrame {
 public:
  TexturedFrame(InputStream stream, const Color& tint);
  TexturedFrame(InputStream stream, const Color& background, int tolerance, const Color& tint);
  TexturedFrame(Image* image, const Color& tint);
  TexturedFrame(Texture* texture, const Color& tint);
  ~TexturedFrame() override;

 protected:
  const Texture* GetTexture() const { return texture_; }
  const Color& GetTint() const { return tint_; }

 private:
  TexturedFrame(Texture* texture, bool owns_texture, const Color& tint);

  bool owns_texture_;
  Texture* texture_;
  Color tint_;
};

// An image stretched over the largest rectangle of its aspect ratio that fits.
class ImageFrame : public TexturedFrame {
 public:
  using TexturedFrame::TexturedFrame;
  std::string GetType() const override { return "ImageFrame"; }
  void Render() override;
  void RecomputeSize(int recommended_width, int recommended_height) override;
};

// An image repeated at its own size over whatever size the frame is offered.
class TiledTextureFrame : public TexturedFrame {
 public:
  using TexturedFrame::TexturedFrame;
  std::string GetType() const override { return "TiledTextureFrame"; }
  void Render() override;
};

class ArrowFrame : public QuibFrame {
 public:
  ArrowFrame(int direction, ArrowView* view = gDefaultArrowView);
  std::string GetType() const override { return "ArrowFrame"; }
  void Render() override;
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  int direction_;
  ArrowView* view_;
};

// The frame of a text-input box around its content; the view chooses the padding and draws.
class InputBoxFrame : public SingleParentFrame {
 public:
  InputBoxFrame(QuibFrame* content, InputBoxView* view = gDefaultInputBoxView);
  std::string GetType() const override { return "InputBoxFrame"; }
  void Render() override;
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  PaddedFrame* Padded() const { return static_cast<PaddedFrame*>(GetChild()); }

  InputBoxView* view_;
};

#endif
