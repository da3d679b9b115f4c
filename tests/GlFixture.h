// A real window with an OpenGL context (SDL's offscreen driver in tests) and pixel read-back.
#ifndef TARNWICK_TESTS_GLFIXTURE_H
#define TARNWICK_TESTS_GLFIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class Texture;

class GlTest : public testing::Test {
 protected:
  // Creates the hub and a 128 x 128 window once per process; a texture made before the window
  // exists must be uploaded by its creation.
  static void SetUpTestSuite();
  // Runs the window's frame step (which sets the pixel projection) and clears to black.
  static void BeginFrame();
  // The window's pixels as RGB, row 0 at the top.
  static std::vector<uint8_t> ReadPixels();
  static int Width();
  static int Height();
  static uint32_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y);  // 0xRRGGBB

  static Texture* early_texture_;
};

#endif
