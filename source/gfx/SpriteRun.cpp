// Sprite runs.
#include "gfx/SpriteRun.h"

#include <GL/gl.h>

#include <cstdlib>

#include "gfx/Font.h"

// Consecutive sprites are drawn as one run: texturing, the colour and the texture's filter and
// wrap modes are set when a run starts or changes texture rather than for every sprite, and the
// quads of the sprites of one texture reach OpenGL as one vertex array in one draw (for every
// kPrimitivesPerFlush of them, in a long run). Every other scene object ends the run before it
// draws, and the scene root ends it after its last child, so outside a run texturing is off as
// everywhere else.

namespace {

// A software rasteriser bins everything drawn up to a flush before it draws any of it, holding
// every binned primitive until then: a frame of a few hundred texts or circles held tens of
// megabytes, as many as the collector had left alive that frame, and with rasteriser threads
// several such frames at once. The scene hands its drawing over in batches of about this many
// primitives instead (quads, glyphs or dashes, counted roughly).
const int kPrimitivesPerFlush = 512;

void SetRepeat(int mode) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void SetFilters(int magnifying, int minifying) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnifying);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minifying);
}

}  // namespace

const int SpriteRun::kMinifyingFilter = GL_LINEAR;

// Sprites magnify without smoothing and minify smoothly, so every pixel of a quad takes one of
// two filters by its scale. When all quads of a draw are larger than their picture in both
// directions, or all are smaller in at least one, only one filter can apply, and setting both
// to it spares the rasteriser the choice at every pixel. A magnified quad then samples nearest
// texels only, which never reach the transparent border (so the border is left out of the wrap)
// and, on an opaque picture, always give alpha 1: blending would give back the texel itself.
// Quads exactly at their picture's size in a direction are left to the rasteriser.
SpriteRun::Scale SpriteRun::ScaleOf(int width, int height, const Texture* texture) {
  if (width > texture->GetWidth() && height > texture->GetHeight()) return kMagnified;
  if (width < texture->GetWidth() || height < texture->GetHeight()) return kMinified;
  return kMixed;
}

void SpriteRun::Submitted(int primitives) {
  unflushed_ += primitives;
  if (unflushed_ < kPrimitivesPerFlush) return;
  if (texts_) TextRenderer::DrawRun();
  glFlush();
  unflushed_ = 0;
}

// The run's quads so far, drawn with its state and the filters their scale allows.
void SpriteRun::DrawQuads() {
  if (scale_ == kNone) return;
  bool replaces = false;
  switch (scale_) {
    case kMagnified:
      SetFilters(GL_NEAREST, GL_NEAREST);
      SetRepeat(GL_CLAMP_TO_EDGE);
      replaces = texture_->IsOpaque();
      break;
    case kMinified:
      SetFilters(kMinifyingFilter, kMinifyingFilter);
      SetRepeat(GL_CLAMP);
      break;
    default:
      SetFilters(GL_NEAREST, kMinifyingFilter);
      SetRepeat(GL_CLAMP);
  }
  if (replaces) glDisable(GL_BLEND);
  Submitted(quads_.Draw());
  if (replaces) glEnable(GL_BLEND);
  scale_ = kNone;
}

void SpriteRun::Draw(const Texture* texture, int x1, int y1, int x2, int y2, float s1, float t1, float s2,
                     float t2) {
  if (texts_) End();
  if (texture != texture_) {
    DrawQuads();
    if (texture_) {
      SetRepeat(GL_REPEAT);
    } else {
      SetColor(kWhite);
      // The picture as it is: what modulating by opaque white gives, for less work a pixel.
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    BindTexture(texture);
    texture_ = texture;
  }
  quads_.Add(x1, y1, x2, y2, s1, t1, s2, t2);
  Scale scale = ScaleOf(abs(x2 - x1) + 1, abs(y2 - y1) + 1, texture);
  if (scale_ == kNone) scale_ = scale;
  if (scale_ != scale) scale_ = kMixed;
  if (quads_.GetSize() >= kPrimitivesPerFlush) DrawQuads();
}

void SpriteRun::BeginTexts() {
  if (texts_) return;
  End();
  TextRenderer::BeginRun();
  texts_ = true;
}

void SpriteRun::End() {
  if (texts_) {
    TextRenderer::EndRun();
    texts_ = false;
  }
  if (!texture_) return;
  DrawQuads();
  SetRepeat(GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  texture_ = 0;
}
