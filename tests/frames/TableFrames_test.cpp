// Table, row and column frames: shares of the offered size, growth of lines, placement, and the
// ownership of cell frames as the grid changes.
#include "frames/TableFrames.h"

#include <gtest/gtest.h>

#include "FrameFixtures.h"
#include "GlFixture.h"

namespace {

class Tables : public GlTest {};

// A box that notes when it is destroyed.
class Tracked : public Box {
 public:
  Tracked(int width, int height, bool* destroyed) : Box(width, height), destroyed_(destroyed) { *destroyed = false; }
  ~Tracked() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

}  // namespace

TEST_F(Tables, CellsAreOfferedTheirSharesByRule) {
  const CellSize equal, remaining = CellSize::Remaining();
  struct Case {
    const char* name;
    CellSize rules[3];
    int fixed_width[3];  // -1 takes what it is offered
    int offered[3];
    int table_width;
  } cases[] = {
      {"equal shares round the last up", {equal, equal, equal}, {-1, -1, -1}, {33, 33, 34}, 100},
      {"fractions", {CellSize(1, 0.25f), CellSize(1, 0.5f), CellSize(1, 0.25f)}, {-1, -1, -1}, {25, 50, 25}, 100},
      // Lines without a share give no pixel to round up.
      {"remaining after the others widened their columns", {equal, remaining, equal}, {40, -1, 5}, {33, 55, 33}, 100},
      {"remaining last is sized again at the end", {CellSize(4, 0), equal, equal}, {-1, 50, -1}, {17, 33, 33}, 183},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFrame* table = new TableFrame(3, 1, 0, 0);
    Box* boxes[3];
    for (int i = 0; i < 3; ++i) {
      boxes[i] = new Box(c.fixed_width[i], 5);
      table->SetCell(i, 0, boxes[i], c.rules[i], CellSize());
    }
    Attached held(table);
    held.Layout(100, 50);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(boxes[i]->offered_width, c.offered[i]) << i;
    EXPECT_EQ(table->GetWidth(), c.table_width);
  }
}

TEST_F(Tables, TwoCellRemainingBesideFixedFrameGetsTheRest) {
  RowFrame* row = new RowFrame(new Box(40, 10), CellSize(), CellSize(), new Box(-1, 10), CellSize::Remaining(),
                               CellSize(), 0.5f);
  Attached held(row);
  held.Layout(100, 20);
  Box* rest = static_cast<Box*>(row->Table()->GetCell(1, 0));
  EXPECT_EQ(rest->offered_width, 60);
  EXPECT_EQ(row->GetWidth(), 100);
}

TEST_F(Tables, WideFramesWidenTheirColumnsAndFramesAreJustifiedInCells) {
  TableFrame* table = new TableFrame(2, 2, 0.5f, 1);
  Box* wide = new Box(80, 10);
  Box* small = new Box(10, 4);
  Box* tall = new Box(10, 30);
  table->SetCell(0, 0, wide);
  table->SetCell(0, 1, small);
  table->SetCell(1, 1, tall, 0, 0);
  Box* match = new Box(-1, 3);
  table->SetCell(1, 0, match, CellSize(CellSize::kMatchLine, 0), CellSize());
  Attached held(table);
  held.Layout(100, 100, 3, 7);
  // Column 0 grows to 80, beyond its share; the table is wider than offered.
  EXPECT_EQ(table->GetWidth(), 90);
  EXPECT_EQ(table->GetHeight(), 40);
  // Centred across column 0, at the bottom of row 1 (which starts at 10).
  EXPECT_EQ(small->GetX(), 3 + 35);
  EXPECT_EQ(small->GetY(), 7 + 10 + 26);
  EXPECT_EQ(tall->GetX(), 3 + 80);
  EXPECT_EQ(tall->GetY(), 7 + 10);
  EXPECT_EQ(match->offered_width, 10) << "matches the column the tall frame made";

  // Padding in window-height fractions goes between the lines only.
  table->SetPadding(0.1f, 0.05f);
  held.Layout(100, 100, 0, 0);
  int hgap = (int)(Height() * 0.1f + 0.5f), vgap = (int)(Height() * 0.05f + 0.5f);
  EXPECT_EQ(table->GetWidth(), 90 + hgap);
  EXPECT_EQ(table->GetHeight(), 40 + vgap);
  EXPECT_EQ(tall->GetX(), 80 + hgap);
}

TEST_F(Tables, CellFramesAreDestroyedOrHandedBackAsTheGridChanges) {
  bool gone[4];
  TableFrame* table = new TableFrame(2, 2, 0, 0);
  Attached held(table);
  table->SetCell(0, 0, new Tracked(5, 5, &gone[0]));
  table->SetCell(1, 1, new Tracked(5, 5, &gone[1]));
  table->SetCell(0, 0, new Tracked(5, 5, &gone[2]));
  EXPECT_TRUE(gone[0]) << "replacing a frame destroys the old one";

  QuibFrame* taken = table->RemoveCellNoDelete(0, 0);
  EXPECT_FALSE(gone[2]);
  EXPECT_EQ(table->GetCell(0, 0), nullptr);
  delete taken;

  table->SetCell(0, 0, new Tracked(5, 5, &gone[3]));
  table->Resize(2, 1);
  EXPECT_TRUE(gone[1]) << "the dropped row's frame is destroyed";
  EXPECT_FALSE(gone[3]);
  EXPECT_EQ(table->GetNumRows(), 1);

  // The inserted row is empty and the old row moves down.
  QuibFrame* kept = table->GetCell(0, 0);
  table->InsertRow(0);
  EXPECT_EQ(table->GetNumRows(), 2);
  EXPECT_EQ(table->GetCell(0, 0), nullptr);
  EXPECT_EQ(table->GetCell(0, 1), kept);
  table->InsertCol(0);
  EXPECT_EQ(table->GetCell(1, 1), kept);
  table->DeleteCol(0);
  EXPECT_EQ(table->GetCell(0, 1), kept);
  table->DeleteRow(1);
  EXPECT_TRUE(gone[3]);
  EXPECT_EQ(table->GetNumChildren(), 0);
}
