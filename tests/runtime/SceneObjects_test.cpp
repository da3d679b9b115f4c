// Scene objects inside the test process, where the layout pass can be watched.
#include <gtest/gtest.h>

#include "assets/InputStream.h"
#include "core/QuibWindow.h"
#include "core/System.h"
#include "gfx/Font.h"
#include "GlFixture.h"
#include "Scene.h"
#include "widgets/DefaultStyle.h"

namespace {

// A scene root that counts how often it is sized.
class CountingTableau : public TableauFrame {
 public:
  void RecomputeSize(int w, int h) override {
    sizings++;
    TableauFrame::RecomputeSize(w, h);
  }
  int sizings = 0;
};

class SceneObjects : public GlTest {
 protected:
  // This static function hides the one in GlTest, and gtest calls only this one, so the base setup
  // has to be called by hand, before window() is used.
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    InputStream stream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    InitDefaultFrameStyle(GradientFont::Load(stream, 1.0f, 0.5f, {-0.3f}, {1.0f}));
    ASSERT_NE(gDefaultTextStyle.font, nullptr);
    scene_ = new CountingTableau;
    // The FocusFrame below is built from gScene, so the counting root has to be in place first.
    gScene = scene_;
    window()->AddFrame(new FocusFrame(gScene), 0.5f, 0.5f, 0.5f, 0.5f, 0);
  }

  static CountingTableau* scene_;
};

CountingTableau* SceneObjects::scene_ = 0;

}  // namespace

TEST_F(SceneObjects, SameTextKeepsTheLayoutOtherTextRedoesIt) {
  Text text("score: 10");
  window()->Think(0);
  // Taken after a first Think has dealt with the new text: from here equal text must add 0
  // sizings, other text exactly 1.
  int sizings = scene_->sizings;
  text.SetText("score: 10");
  window()->Think(0);
  EXPECT_EQ(scene_->sizings, sizings);
  text.SetText("score: 11");
  window()->Think(0);
  EXPECT_EQ(scene_->sizings, sizings + 1);
  EXPECT_EQ(text.GetType(), "FancyTextFrame");
}

TEST_F(SceneObjects, ObjectsLeaveTheSceneWhenDestroyed) {
  // The scene is made once for the suite, so an object left behind by another test fails here.
  ASSERT_EQ(gScene->GetNumChildren(), 0);
  {
    Circle circle;
    Fader fader;
    fader.SetLayer(3);
    EXPECT_EQ(gScene->GetNumChildren(), 2);
    EXPECT_EQ(circle.GetParent(), gScene);
    EXPECT_EQ(fader.GetType(), "SolidBoxFrame");
    EXPECT_EQ(circle.GetType(), "QuibFrame");
  }
  EXPECT_EQ(gScene->GetNumChildren(), 0);
  // One more pass, now that the objects are destroyed.
  window()->Think(0);
}
