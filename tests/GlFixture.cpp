/*
 * Opens one real window for all tests of a process and reads back what they drew. SetUpTestSuite
 * has to run first, since the other methods reach the window through window(). A test calls
 * BeginFrame, draws, takes ReadPixels and looks up single points with PixelAt.
 */
#include "GlFixture.h"

#include <GL/gl.h>

#include "Image.h"
#include "OpenGl.h"
#include "QuibWindow.h"
#include "System.h"

Texture* GlTest::early_texture_ = 0;

void GlTest::SetUpTestSuite() {
  // Each suite using the fixture comes here; the hub outlives the first one, so later suites reuse
  // its window.
  if (system()) return;
  // The hub starts threads, which a forked death test would lack.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  System::Init();
  static unsigned char white[4] = {255, 255, 255, 255};
  static Image image(white, 1, 1, 32);
  early_texture_ = new Texture(&image, GL_NEAREST, GL_NEAREST);
  EXPECT_EQ(0u, early_texture_->GetGlId());
  ASSERT_TRUE(window()->Create(128, 128, false, QuibWindowSettings()));
  EXPECT_NE(0u, early_texture_->GetGlId());
}

void GlTest::BeginFrame() {
  window()->Think(0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

int GlTest::Width() { return window()->GetWidth(); }
int GlTest::Height() { return window()->GetHeight(); }

std::vector<uint8_t> GlTest::ReadPixels() {
  int w = Width(), h = Height();
  std::vector<uint8_t> bottom_up((size_t)w * h * 3), top_down(bottom_up.size());
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  // OpenGL delivers the bottom row first: with h = 128, row 0 of the result is copied from row
  // 127.
  for (int y = 0; y < h; y++)
    std::copy(bottom_up.begin() + (size_t)(h - 1 - y) * w * 3, bottom_up.begin() + (size_t)(h - y) * w * 3,
              top_down.begin() + (size_t)y * w * 3);
  return top_down;
}

uint32_t GlTest::PixelAt(const std::vector<uint8_t>& pixels, int x, int y) {
  const uint8_t* p = &pixels[((size_t)y * Width() + x) * 3];
  return (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
}
