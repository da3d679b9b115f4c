// Scene objects.
#include "Scene.h"

#include <GL/gl.h>

#include <cmath>

#include "assets/InputStream.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "debug.h"
#include "gfx/OpenGl.h"
#include "gfx/SpriteRun.h"
#include "platform/Os.h"

TableauFrame* gScene = 0;
std::map<std::string, Texture*> gTextures;

namespace {

// Every sprite of the scene draws in its runs; every other object ends the run first.
SpriteRun gSpriteRun;
// The cached textures' files as they were when read.
std::map<std::string, Os::FileStamp> gTextureStamps;

}  // namespace

SceneTableau::~SceneTableau() {
  while (GetNumChildren() > 0) RemoveChildNoDelete(BeginChildren());
  if (gScene == this) gScene = 0;
}

void SceneTableau::Render() {
  TableauFrame::Render();
  gSpriteRun.End();
}

// The input step hands the focus unit an event for every 10 ms of a frame, so walking every
// object for each made a frame's cost grow with the square of the scene: the larger the scene,
// the longer its frame, the more events, each visiting every object. None of them would answer.
bool SceneTableau::OnKeyEvent(const KeyEvent&, bool) { return false; }
bool SceneTableau::IsFocusMagnet(const KeyEvent&) { return false; }

float ScreenX(float x) { return window()->GetWidth() * (x / 750.0f); }
float ScreenY(float y) { return window()->GetHeight() * (y / 1000.0f); }

Fader::Fader() : Destroyable(nullptr, Color(0, 0, 0, 0)) {}

void Fader::SetOpacity(float opacity) { SetColor(Color(0, 0, 0, opacity)); }

void Fader::Render() {
  gSpriteRun.End();
  SolidBoxFrame::Render();
  gSpriteRun.Submitted(1);
}

namespace {

// The colour command for opaque white, so the default style's colour never shows.
const std::string kWhiteTag = "\001Cffffffff\001";

}  // namespace

Text::Text(const std::string& text) : Destroyable(kWhiteTag + text, gDefaultTextStyle) {}

void Text::SetText(const std::string& text) { FancyTextFrame::SetText(kWhiteTag + text); }

void Text::Move(float x, float y) { gScene->SetChildPosition(GetSceneId(), x / 750.0f, y / 1000.0f); }

void Text::Render() {
  gSpriteRun.BeginTexts();
  FancyTextFrame::Render();
  gSpriteRun.Submitted((int)GetText().size());
}

void Circle::Move(float x, float y, float radius) {
  x_ = x;
  y_ = y;
  radius_ = radius;
}

void Circle::Render() {
  gSpriteRun.End();
  SetColor(kWhite);
  // Pairs of vertices make the dashes; the 73rd, at 360 degrees, has no partner and draws nothing.
  glBegin(GL_LINES);
  for (int d = 0; d <= 360; d += 5) {
    double theta = d * M_PI / 180;
    glVertex2f(ScreenX((float)(x_ + sin(theta) * radius_)), ScreenY((float)(y_ + cos(theta) * radius_)));
  }
  glEnd();
  gSpriteRun.Submitted(36);
}

namespace {

Texture* CachedTexture(const std::string& name) {
  auto found = gTextures.find(name);
  if (found != gTextures.end()) return found->second;
  std::string path = "data/" + name + ".png";
  gTextureStamps[name] = Os::GetFileStamp(path);
  InputStream stream(path);
  // Every draw sets the filters it needs.
  Texture* tex = Texture::Load(stream, GL_NEAREST, SpriteRun::kMinifyingFilter);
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
  float u = (float)texture_->GetWidth() / texture_->GetInternalWidth();
  float v = (float)texture_->GetHeight() / texture_->GetInternalHeight();
  bool mirrored = x2_ < x1_;
  int x1 = (int)ScreenX(x1_), y1 = (int)ScreenY(y1_), x2 = (int)ScreenX(x2_), y2 = (int)ScreenY(y2_);
  // The quad spans both corners whichever comes first, their pixels included; only u follows
  // their order.
  gSpriteRun.Draw(texture_, x1, y1, x2, y2, mirrored ? u : 0, 0, mirrored ? 0 : u, v);
}

void ClearScene() {
  // luabind made them with new and deletes them only in their finalisers, which did not run.
  while (gScene->GetNumChildren() > 0) delete gScene->RemoveChildNoDelete(gScene->BeginChildren());
}

void ForgetChangedTextures() {
  for (auto entry = gTextures.begin(); entry != gTextures.end();) {
    if (Os::GetFileStamp("data/" + entry->first + ".png") == gTextureStamps[entry->first]) {
      ++entry;
      continue;
    }
    delete entry->second;
    gTextureStamps.erase(entry->first);
    entry = gTextures.erase(entry);
  }
}

void ReleaseCachedTextures() {
  for (auto& entry : gTextures) {
    delete entry.second;
    entry.second = 0;
  }
}
