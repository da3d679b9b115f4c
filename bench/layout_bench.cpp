// The layout pass over a tree of 10 000 frames: sizing and positioning when nothing changed,
// and when one leaf's size is dirty. Prints nanoseconds per frame of the tree.
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/QuibFrameBase.h"

namespace {

class Leaf : public QuibFrame {
 public:
  void Render() override {}
  // The + 1 keeps both sides at least 1 even when the given size is below 4.
  void RecomputeSize(int w, int h) override { SetSize(w / 4 + 1, h / 4 + 1); }
  void Touch() { DirtySize(); }
};

double NowNs() {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
  // root tableau -> 100 tableaus -> 99 leaves each: 1 + 100 + 9900 = 10 001 frames.
  const int kGroups = 100, kLeaves = 99, kFrames = 1 + kGroups + kGroups * kLeaves;
  TableauFrame root;
  std::vector<Leaf*> leaves;
  for (int g = 0; g < kGroups; ++g) {
    TableauFrame* group = new TableauFrame;
    for (int i = 0; i < kLeaves; ++i) {
      Leaf* leaf = new Leaf;
      // Ten leaves to a row in steps of a tenth: leaf 37 gets 0.7 and 0.3, and 37 % 3 = 1 as the
      // last argument.
      group->AddChild(leaf, (i % 10) / 10.0f, (i / 10) / 10.0f, 0.5f, 0.5f, i % 3);
      leaves.push_back(leaf);
    }
    root.AddChild(group, (g % 10) / 10.0f + 0.05f, (g / 10) / 10.0f + 0.05f, 0.5f, 0.5f, 0);
  }
  auto pass = [&]() {
    root.UpdateSize(1920, 1080);
    root.SetPosition(0, 0, 0, 0, 1919, 1079);
  };
  // One untimed pass first, so that the initial sizing of the new tree stays out of the clean
  // figure.
  pass();

  const int kPasses = 2000;
  // The fastest of five rounds counts, which drops rounds slowed by other load.
  double best_clean = 1e30, best_dirty = 1e30;
  for (int round = 0; round < 5; ++round) {
    double start = NowNs();
    for (int i = 0; i < kPasses; ++i) pass();
    best_clean = std::min(best_clean, (NowNs() - start) / kPasses);
    start = NowNs();
    for (int i = 0; i < kPasses; ++i) {
      // 7919 shares no factor with the 9900 leaves, so the 2000 passes of a round touch 2000
      // different leaves, in scattered groups: 0, 7919, 5938 and so on.
      leaves[(i * 7919) % leaves.size()]->Touch();
      pass();
    }
    best_dirty = std::min(best_dirty, (NowNs() - start) / kPasses);
  }
  printf("frames in the tree: %d\n", kFrames);
  printf("nothing changed (positioning only): %.2f ns per frame (%.1f us per pass)\n", best_clean / kFrames,
         best_clean / 1000);
  // Divided by the whole tree's frames, not by those affected by the one leaf.
  printf("one leaf dirty:                      %.2f ns per frame (%.1f us per pass)\n", best_dirty / kFrames,
         best_dirty / 1000);
  printf("dirty / clean: %.2f\n", best_dirty / best_clean);
  return 0;
}
