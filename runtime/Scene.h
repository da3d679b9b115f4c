// The scene objects scripts draw with: sprites, dashed circles, centred text and faders, each a
// frame in the scene root gScene from its construction to its destruction. Their geometry is
// given in a logical 750 x 1000 space, origin at the top-left, mapped onto the window.
#ifndef TARNWICK_SCENE_H
#define TARNWICK_SCENE_H

#include <map>
#include <string>
#include <utility>

#include "core/QuibFrameBase.h"
#include "frames/DecorationFrames.h"
#include "frames/TextFrame.h"

class Texture;

// The scene root; owned by the window's frame tree, null once that tree has destroyed it.
extern TableauFrame* gScene;
// Image name -> the texture loaded for it; owning, emptied of its textures at shutdown, and of
// the ones whose files changed when the game reloads.
extern std::map<std::string, Texture*> gTextures;

// The scene root's kind: a tableau that also ends the sprites' drawing run after its children.
// Its children belong to the interpreter, not to it: when the window's tree is torn down while
// the interpreter still holds scene objects (any exit before the normal shutdown, or objects the
// collector never finalised), it lets go of them instead of deleting them.
class SceneTableau : public TableauFrame {
 public:
  ~SceneTableau() override;
  void Render() override;
  // No scene object takes keys or pulls the focus, so key events stop here.
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  bool IsFocusMagnet(const KeyEvent& event) override;
};

// Logical coordinates to window pixels at the window's current size.
float ScreenX(float x);
float ScreenY(float y);

// Ties a frame's lifetime to its place in gScene: added centred at depth 0 when made, removed
// before the frame goes.
template <class T>
class Destroyable : public T {
 public:
  template <class... Args>
  explicit Destroyable(Args&&... args) : T(std::forward<Args>(args)...) {
    scene_id_ = gScene->AddChild(this, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  }
  // An object the scene root has let go of is no longer in any scene.
  ~Destroyable() override {
    if (this->GetParent()) gScene->RemoveChildNoDelete(scene_id_);
  }

  // Higher layers are drawn over lower ones; setting a layer, even the current one, brings the
  // object above the others of that layer.
  void SetLayer(int depth) { gScene->SetChildDepth(scene_id_, depth); }

 protected:
  ListId GetSceneId() const { return scene_id_; }

 private:
  ListId scene_id_;
};

// A black overlay over the whole scene, transparent until given an opacity.
class Fader : public Destroyable<SolidBoxFrame> {
 public:
  Fader();
  // 0 leaves the scene as it is, 1 paints it black; not clamped.
  void SetOpacity(float opacity);
  void Render() override;
};

// Marked-up text in the default text style, opaque white unless the markup says otherwise,
// centred on its point.
class Text : public Destroyable<FancyTextFrame> {
 public:
  explicit Text(const std::string& text);
  // Marks the size dirty only when the text changes.
  void SetText(const std::string& text);
  void Move(float x, float y);
  void Render() override;
};

// A dashed white outline: 36 dashes of 5 degrees with 5-degree gaps, the first starting at the
// bottom and running toward the right side.
class Circle : public Destroyable<QuibFrame> {
 public:
  Circle() : x_(0), y_(0), radius_(0) {}
  void Move(float x, float y, float radius);
  void Render() override;

 private:
  float x_, y_, radius_;
};

// An image stretched over the rectangle between two corners, magnified without smoothing and
// mirrored left to right when the second corner lies left of the first.
class Sprite : public Destroyable<QuibFrame> {
 public:
  // The image data/<name>.png, read once per name; a name that does not load is fatal.
  explicit Sprite(const std::string& name);
  void Move(float x1, float y1, float x2, float y2);
  void Render() override;

 private:
  float x1_, y1_, x2_, y2_;
  Texture* texture_;
};

// After the interpreter is closed: deletes the scene objects it never finalised (a script took
// their metatable away, or their finaliser failed), which nothing holds any more.
void ClearScene();
// With no sprite left: deletes the cached textures whose files changed since they were read, so
// that the next sprite of that name reads its file again.
void ForgetChangedTextures();
// After the interpreter is closed: deletes every cached texture (the entries stay).
void ReleaseCachedTextures();

#endif
