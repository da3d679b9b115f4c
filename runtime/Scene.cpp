// Scene objects.
#include "Scene.h"

#include <GL/gl.h>

#include <cmath>

#include "InputStream.h"
#include "OpenGl.h"
#include "QuibWindow.h"
#include "System.h"
#include "debug.h"

TableauFrame* gScene = 0;
std::map<std::string, Texture*> gTextures;

namespace {

// Consecutive sprites are drawn as one run: texturing, the colour and the texture's filter and
// wrap modes are set when a run starts or changes texture rather than for every sprite, and the
// quads of the sprites of one texture reach OpenGL as one vertex array in one draw (for every
// kPrimitivesPerFlush of them, in a long run). Every other scene object ends the run before it
// draws, and the scene root ends it after its last child, so outside a run texturing is off as
// everywhere else.
const Texture* gRunTexture = 0;
QuadBatch gRunQuads;
const int kSpriteMinFilter = GL_LINEAR;

// Sprites magnify without smoothing and minify smoothly, so every pixel of a quad takes one of
// two filters by its scale. When all quads of a draw are larger than their picture in both
// directions, or all are smaller in at least one, only one filter can apply, and setting both
// to it spares the rasteriser the choice at every pixel. A magnified quad then samples nearest
// texels only, which never reach the transparent border (so the border is left out of the wrap)
// and, on an opaque picture, always give alpha 1: blending would give back the texel itself.
// Quads exactly at their picture's size in a direction are left to the rasteriser.
enum class RunScale { kNone, kMagnified, kMinified, kMixed };
RunScale gRunScale = RunScale::kNone;

RunScale ScaleOf(int width, int height, const Texture* texture) {
  if (width > texture->GetWidth() && height > texture->GetHeight()) return RunScale::kMagnified;
  if (width < texture->GetWidth() || height < texture->GetHeight()) return RunScale::kMinified;
  return RunScale::kMixed;
}

void AddToRunScale(RunScale scale) {
  if (gRunScale == RunScale::kNone) gRunScale = scale;
  if (gRunScale != scale) gRunScale = RunScale::kMixed;
}

void SetRepeat(int mode) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void SetFilters(int magnifying, int minifying) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnifying);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minifying);
}

// A software rasteriser bins everything drawn up to a flush before it draws any of it, holding
// every binned primitive until then: a frame of a few hundred texts or circles held tens of
// megabytes, as many as the collector had left alive that frame, and with rasteriser threads
// several such frames at once. The scene hands its drawing over in batches of about this many
// primitives instead (quads, glyphs or dashes, counted roughly).
const int kPrimitivesPerFlush = 512;
int gUnflushed = 0;

void Submitted(int primitives) {
  gUnflushed += primitives;
  if (gUnflushed < kPrimitivesPerFlush) return;
  glFlush();
  gUnflushed = 0;
}

// The run's quads so far, drawn with its state and the filters their scale allows.
void DrawRunQuads() {
  if (gRunScale == RunScale::kNone) return;
  bool replaces = false;
  switch (gRunScale) {
    case RunScale::kMagnified:
      SetFilters(GL_NEAREST, GL_NEAREST);
      SetRepeat(GL_CLAMP_TO_EDGE);
      replaces = gRunTexture->IsOpaque();
      break;
    case RunScale::kMinified:
      SetFilters(kSpriteMinFilter, kSpriteMinFilter);
      SetRepeat(GL_CLAMP);
      break;
    default:
      SetFilters(GL_NEAREST, kSpriteMinFilter);
      SetRepeat(GL_CLAMP);
  }
  if (replaces) glDisable(GL_BLEND);
  Submitted(gRunQuads.Draw());
  if (replaces) glEnable(GL_BLEND);
  gRunScale = RunScale::kNone;
}

void DrawInRun(const Texture* texture) {
  if (texture == gRunTexture) return;
  DrawRunQuads();
  if (gRunTexture) {
    SetRepeat(GL_REPEAT);
  } else {
    SetColor(kWhite);
    // The picture as it is: what modulating by opaque white gives, for less work a pixel.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }
  BindTexture(texture);
  gRunTexture = texture;
}

void EndSpriteRun() {
  if (!gRunTexture) return;
  DrawRunQuads();
  SetRepeat(GL_REPEAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  gRunTexture = 0;
}

}  // namespace

SceneTableau::~SceneTableau() {
  while (GetNumChildren() > 0) RemoveChildNoDelete(BeginChildren());
  if (gScene == this) gScene = 0;
}

void SceneTableau::Render() {
  TableauFrame::Render();
  EndSpriteRun();
}

float ScreenX(float x) { return window()->GetWidth() * (x / 750.0f); }
float ScreenY(float y) { return window()->GetHeight() * (y / 1000.0f); }

Fader::Fader() : Destroyable(nullptr, Color(0, 0, 0, 0)) {}

void Fader::SetOpacity(float opacity) { SetColor(Color(0, 0, 0, opacity)); }

void Fader::Render() {
  EndSpriteRun();
  SolidBoxFrame::Render();
  Submitted(1);
}

namespace {

// The colour command for opaque white, so the default style's colour never shows.
const std::string kWhiteTag = "\001Cffffffff\001";

}  // namespace

Text::Text(const std::string& text) : Destroyable(kWhiteTag + text, gDefaultTextStyle) {}

void Text::SetText(const std::string& text) { FancyTextFrame::SetText(kWhiteTag + text); }

void Text::Move(float x, float y) { gScene->SetChildPosition(GetSceneId(), x / 750.0f, y / 1000.0f); }

void Text::Render() {
  EndSpriteRun();
  FancyTextFrame::Render();
  Submitted((int)GetText().size());
}

void Circle::Move(float x, float y, float radius) {
  x_ = x;
  y_ = y;
  radius_ = radius;
}

void Circle::Render() {
  EndSpriteRun();
  SetColor(kWhite);
  // Pairs of vertices make the dashes; the 73rd, at 360 degrees, has no partner and draws nothing.
  glBegin(GL_LINES);
  for (int d = 0; d <= 360; d += 5) {
    double theta = d * M_PI / 180;
    glVertex2f(ScreenX((float)(x_ + sin(theta) * radius_)), ScreenY((float)(y_ + cos(theta) * radius_)));
  }
  glEnd();
  Submitted(36);
}

namespace {

Texture* CachedTexture(const std::string& name) {
  auto found = gTextures.find(name);
  if (found != gTextures.end()) return found->second;
  InputStream stream("data/" + name + ".png");
  // Every draw sets the filters it needs.
  Texture* tex = Texture::Load(stream, GL_NEAREST, kSpriteMinFilter);
  gTextures[name] = tex;
  CHECK(tex, "%s", name.c_str());
  return tex;
}

}  // namespace

Sprite::Sprite(const std::string& name) : x1_(0), y1_(0), x2_(0), y2_(0), texture_(CachedTexture(name)) {}

void Sprite::Move(float x1, float y1, float x2, float y2) {
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
}

void Sprite::Render() {
  DrawInRun(texture_);
  float u = (float)texture_->GetWidth() / texture_->GetInternalWidth();
  float v = (float)texture_->GetHeight() / texture_->GetInternalHeight();
  bool mirrored = x2_ < x1_;
  int x1 = (int)ScreenX(x1_), y1 = (int)ScreenY(y1_), x2 = (int)ScreenX(x2_), y2 = (int)ScreenY(y2_);
  // The quad spans both corners whichever comes first, their pixels included; only u follows
  // their order.
  gRunQuads.Add(x1, y1, x2, y2, mirrored ? u : 0, 0, mirrored ? 0 : u, v);
  AddToRunScale(ScaleOf(abs(x2 - x1) + 1, abs(y2 - y1) + 1, texture_));
  if (gRunQuads.GetSize() >= kPrimitivesPerFlush) DrawRunQuads();
}

void ReleaseCachedTextures() {
  for (auto& entry : gTextures) {
    delete entry.second;
    entry.second = 0;
  }
}
