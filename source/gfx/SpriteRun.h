// Sprites drawn in runs: consecutive textured quads share their OpenGL state (texturing, colour,
// filter and wrap modes), and the quads of one picture reach OpenGL as one vertex array in one
// draw; consecutive texts share theirs in the same way (see TextRenderer::BeginRun). Also paces
// the hand-over of everything a scene draws to the driver.
#ifndef TARNWICK_SPRITERUN_H
#define TARNWICK_SPRITERUN_H

#include "gfx/OpenGl.h"

class SpriteRun {
 public:
  // The filter sprites minify with; pictures drawn in runs are loaded with it.
  static const int kMinifyingFilter;

  SpriteRun() : texture_(0), scale_(kNone), unflushed_(0), texts_(false) {}

  // Adds a quad of the whole picture in window pixels, both corners' pixels included, with
  // texture coordinates s and t; starts a run or changes its picture as needed. Sprites
  // magnify without smoothing and minify smoothly.
  void Draw(const Texture* texture, int x1, int y1, int x2, int y2, float s1, float t1, float s2, float t2);
  // Ends a run of sprites, if any, and starts one of texts: what TextRenderer prints until the
  // run ends joins it.
  void BeginTexts();
  // Draws what the run holds and restores the state outside runs (texturing off, modulating,
  // repeating). Whatever else draws must end the run first.
  void End();
  // Counts primitives drawn outside runs (quads, glyphs, dashes, roughly), so that the driver
  // gets the scene in batches.
  void Submitted(int primitives);

 private:
  // Which filter the run's quads need: all magnified, all minified in some direction, or both.
  enum Scale { kNone, kMagnified, kMinified, kMixed };

  static Scale ScaleOf(int width, int height, const Texture* texture);
  void DrawQuads();

  const Texture* texture_;
  QuadBatch quads_;
  Scale scale_;
  int unflushed_;
  bool texts_;
};

#endif
