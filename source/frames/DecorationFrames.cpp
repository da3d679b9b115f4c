// Decoration frames and the default looks of arrows and input boxes.
#include "frames/DecorationFrames.h"

#include <GL/gl.h>

#include <algorithm>

#include "assets/Image.h"
#include "base/Base.h"

// DefaultArrowView

void DefaultArrowView::OnResize(int recommended_width, int recommended_height, int direction, int* width,
                                int* height) {
  *width = *height = std::min(recommended_width, recommended_height);
}

// Builds the corners for all four directions from s, about 35% of the box's width, and lets
// direction pick one row. In a box 20 pixels wide s is (int)7.5 = 7, so an up arrow's base runs
// from cx - 8 to cx + 8. The height never enters into s, which suits the square that OnResize asks
// for.
void DefaultArrowView::Render(int x1, int y1, int x2, int y2, int direction) {
  int s = (int)((x2 - x1 + 1) * 0.35 + 0.5);
  int cx = x1 + (x2 - x1) / 2 + 1, cy = y1 + (y2 - y1) / 2 + 1;
  // Corners in clockwise order on screen, the window's front faces.
  int corners[4][6] = {
      {cx + s + 1, cy + s, cx - s - 1, cy + s, cx, cy - s - 2},
      {cx - s - 1, cy + s + 1, cx - s - 1, cy - s - 1, cx + s + 1, cy},
      {cx - s - 1, cy - s - 1, cx + s + 1, cy - s - 1, cx, cy + s + 1},
      {cx + s, cy - s - 1, cx + s, cy + s + 1, cx - s - 2, cy},
  };
  // direction indexes the corner table next, so a value outside 0 to 3 has to stop here; it draws
  // nothing.
  if (direction < 0 || direction > 3) return;
  const int* c = corners[direction];
  SetColor(arrow_color_);
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 6; i += 2) glVertex2f((float)c[i], (float)c[i + 1]);
  glEnd();
}

// DefaultInputBoxView

void DefaultInputBoxView::OnResize(int recommended_width, int recommended_height, int* left, int* top, int* right,
                                   int* bottom) {
  *left = *top = *right = *bottom = 1;
}

// The fill starts one pixel inside the border, so it leaves the border visible, and the content
// comes last to lie on top of the fill. The one-pixel paddings from OnResize match the border's
// thickness.
void DefaultInputBoxView::Render(int x1, int y1, int x2, int y2, PaddedFrame* content) {
  DrawRectangle(x1, y1, x2, y2, border_color_);
  FillRectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1, background_color_);
  content->Render();
}

// SolidBoxFrame and HollowBoxFrame

SolidBoxFrame::SolidBoxFrame(QuibFrame* child, const Color& fill_color)
    : PaddedFrame(child, 0), has_outline_(false), fill_color_(fill_color), outline_color_(kBlack) {}

// The padding equals the outline's thickness, which keeps the child off the outline. Setting an
// outline that is already there leaves the padding totals alone and so marks no size dirty.
void SolidBoxFrame::SetOutline(bool has_outline) {
  int o = has_outline ? 1 : 0;
  SetPadding(o, o, o, o);
  has_outline_ = has_outline;
}

void SolidBoxFrame::SetColor(const Color& fill_color) {
  fill_color_ = fill_color;
}

// Turns the outline on permanently, since no other method turns it off; a later SetColor changes
// the fill and keeps the outline.
void SolidBoxFrame::SetColors(const Color& fill_color, const Color& outline_color) {
  SetOutline(true);
  fill_color_ = fill_color;
  outline_color_ = outline_color;
}

// The order matters: the outline goes over the edge of the fill, and the child is drawn last, on
// top of both.
void SolidBoxFrame::Render() {
  FillRectangle(GetX(), GetY(), GetX2(), GetY2(), fill_color_);
  if (has_outline_) DrawRectangle(GetX(), GetY(), GetX2(), GetY2(), outline_color_);
  SingleParentFrame::Render();
}

// The outline is always present, so its one pixel of padding is fixed here, and the class makes
// SetPadding private.
HollowBoxFrame::HollowBoxFrame(QuibFrame* child, const Color& outline_color)
    : PaddedFrame(child, 1), outline_color_(outline_color) {}

void HollowBoxFrame::Render() {
  DrawRectangle(GetX(), GetY(), GetX2(), GetY2(), outline_color_);
  SingleParentFrame::Render();
}

// TexturedFrame, ImageFrame and TiledTextureFrame

namespace {

// These helpers run inside the delegating constructors' argument lists, because the texture must
// exist before the private constructor is entered.
Texture* LoadLinear(InputStream& stream) { return Texture::Load(stream, GL_LINEAR, GL_LINEAR); }

Texture* LoadLinearKeyed(InputStream& stream, const Color& background, int tolerance) {
  return Texture::LoadColorKeyed(stream, background, tolerance, GL_LINEAR, GL_LINEAR);
}

Texture* MakeLinear(Image* image) { return new Texture(image, GL_LINEAR, GL_LINEAR); }

}  // namespace

TexturedFrame::TexturedFrame(InputStream stream, const Color& tint) : TexturedFrame(LoadLinear(stream), true, tint) {}

TexturedFrame::TexturedFrame(InputStream stream, const Color& background, int tolerance, const Color& tint)
    : TexturedFrame(LoadLinearKeyed(stream, background, tolerance), true, tint) {}

TexturedFrame::TexturedFrame(Image* image, const Color& tint) : TexturedFrame(MakeLinear(image), true, tint) {}

// The frame keeps only the pointer and does not delete it, so the texture must outlive the frame.
TexturedFrame::TexturedFrame(Texture* texture, const Color& tint) : TexturedFrame(texture, false, tint) {}

// Every public constructor ends here, so this one check covers loaded, converted and borrowed
// textures alike.
TexturedFrame::TexturedFrame(Texture* texture, bool owns_texture, const Color& tint)
    : owns_texture_(owns_texture), texture_(texture), tint_(tint) {
  ASSERT(texture != 0);
}

TexturedFrame::~TexturedFrame() {
  if (owns_texture_) delete texture_;
}

void ImageFrame::Render() { RenderTexture(GetX(), GetY(), GetX2(), GetY2(), GetTexture(), GetTint()); }

// The cast keeps the aspect ratio fractional: a 100 by 200 image gives 0.5, where integer division
// would give 0.
void ImageFrame::RecomputeSize(int recommended_width, int recommended_height) {
  SetToMaxSize(recommended_width, recommended_height, (float)GetTexture()->GetWidth() / GetTexture()->GetHeight());
}

void TiledTextureFrame::Render() { RenderTiledTexture(GetX(), GetY(), GetX2(), GetY2(), GetTexture(), GetTint()); }

// ArrowFrame

ArrowFrame::ArrowFrame(int direction, ArrowView* view) : direction_(direction), view_(view) {}

void ArrowFrame::Render() { view_->Render(GetX(), GetY(), GetX2(), GetY2(), direction_); }

// The view decides the size and must set both values, which start out uninitialised.
void ArrowFrame::RecomputeSize(int recommended_width, int recommended_height) {
  int width, height;
  view_->OnResize(recommended_width, recommended_height, direction_, &width, &height);
  SetSize(width, height);
}

// InputBoxFrame

InputBoxFrame::InputBoxFrame(QuibFrame* content, InputBoxView* view)
    : SingleParentFrame(new PaddedFrame(content, 0)), view_(view) {}

void InputBoxFrame::Render() { view_->Render(GetX(), GetY(), GetX2(), GetY2(), Padded()); }

// The view's paddings have to be stored before the base class sizes the padded content, or the
// content would be sized with the previous ones.
void InputBoxFrame::RecomputeSize(int recommended_width, int recommended_height) {
  int left, top, right, bottom;
  view_->OnResize(recommended_width, recommended_height, &left, &top, &right, &bottom);
  Padded()->SetPadding(left, top, right, bottom);
  SingleParentFrame::RecomputeSize(recommended_width, recommended_height);
}
