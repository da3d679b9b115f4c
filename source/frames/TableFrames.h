// Grids of frames: every column as wide as its widest cell and every row as tall as its tallest,
// each cell offering its frame a share of the table's recommended size by a per-cell rule and
// justifying the frame inside it; and one-row and one-column conveniences built on the grid.
#ifndef TARNWICK_TABLEFRAMES_H
#define TARNWICK_TABLEFRAMES_H

#include <vector>

#include "core/QuibFrameBase.h"

// How much of the table's extent a cell offers its frame along one axis.
struct CellSize {
  enum Kind {
    kEqualShare = 0,     // the extent divided by the number of columns (rows)
    kFraction = 1,       // the extent times the value
    kRemaining = 2,      // what the other lines have left over
    kMatchLine = 3,      // the column's (row's) extent as the other cells made it
    kRemainingLast = 4,  // as kRemaining, and sized once more after everything else
  };
  CellSize() : kind(kEqualShare), value(0) {}
  CellSize(int kind, float value) : kind(kind), value(value) {}
  static CellSize Remaining() { return CellSize(kRemaining, 0); }

  int kind;
  float value;
};

class TableFrame : public MultiParentFrame {
 public:
  TableFrame(int cols, int rows, float horz_justify, float vert_justify);

  // Frames of the cells that fall outside are destroyed; new cells are empty.
  void Resize(int cols, int rows);
  // The new line is empty and takes the rules and justifications of the line at the index.
  void InsertRow(int index);
  void InsertCol(int index);
  void DeleteRow(int index);
  void DeleteCol(int index);

  // Destroys the frame the cell held; a null frame leaves the cell empty.
  void SetCell(int col, int row, QuibFrame* frame, const CellSize& width_rule, const CellSize& height_rule,
               float horz_justify, float vert_justify);
  void SetCell(int col, int row, QuibFrame* frame);
  void SetCell(int col, int row, QuibFrame* frame, const CellSize& width_rule, const CellSize& height_rule);
  void SetCell(int col, int row, QuibFrame* frame, float horz_justify, float vert_justify);
  // Empties the cell and hands its frame to the caller.
  QuibFrame* RemoveCellNoDelete(int col, int row);
  QuibFrame* GetCell(int col, int row) const;
  int GetNumCols() const { return num_cols_; }
  int GetNumRows() const { return num_rows_; }
  // Gaps between columns and between rows, as fractions of the window's client height.
  void SetPadding(float horz_padding, float vert_padding);

  std::string GetType() const override { return "TableFrame"; }
  void RecomputeSize(int recommended_width, int recommended_height) override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;

 private:
  struct Line {
    int position = 0;
    int extent = 0;
  };
  struct Cell {
    CellSize width_rule;
    CellSize height_rule;
    float horz_justify = 0;
    float vert_justify = 0;
    ListId id = 0;
  };

  Cell& At(int col, int row) { return cells_[row * num_cols_ + col]; }
  const Cell& At(int col, int row) const { return cells_[row * num_cols_ + col]; }
  Cell NewCell() const;
  // Moves the cells into a grid of the new size, `map` giving each new cell's old (col, row) or
  // (-1, -1) for an empty one; frames of cells not moved are destroyed.
  template <class Map>
  void Regrid(int cols, int rows, Map map);

  int num_cols_, num_rows_;
  float horz_padding_, vert_padding_;
  float default_horz_justify_, default_vert_justify_;
  std::vector<Line> rows_;
  std::vector<Line> cols_;
  std::vector<Cell> cells_;
};

// One row of cells.
class RowFrame : public SingleParentFrame {
 public:
  RowFrame(int num_cells, float vert_justify);
  RowFrame(QuibFrame* frame1, const CellSize& width_rule1, const CellSize& height_rule1, QuibFrame* frame2,
           const CellSize& width_rule2, const CellSize& height_rule2, float vert_justify);
  // A label and the frame it names.
  RowFrame(QuibFrame* text_frame, QuibFrame* frame, float vert_justify);

  void SetCell(int index, QuibFrame* frame) { Table()->SetCell(index, 0, frame); }
  void SetCell(int index, QuibFrame* frame, const CellSize& width_rule, const CellSize& height_rule) {
    Table()->SetCell(index, 0, frame, width_rule, height_rule);
  }
  void SetPadding(float horz_padding) { Table()->SetPadding(horz_padding, 0); }
  TableFrame* Table() const { return static_cast<TableFrame*>(GetChild()); }

  std::string GetType() const override { return "RowFrame"; }
};

// One column of cells.
class ColFrame : public SingleParentFrame {
 public:
  ColFrame(int num_cells, float horz_justify);
  ColFrame(QuibFrame* frame1, const CellSize& width_rule1, const CellSize& height_rule1, QuibFrame* frame2,
           const CellSize& width_rule2, const CellSize& height_rule2, float horz_justify);

  void SetCell(int index, QuibFrame* frame) { Table()->SetCell(0, index, frame); }
  void SetCell(int index, QuibFrame* frame, const CellSize& width_rule, const CellSize& height_rule) {
    Table()->SetCell(0, index, frame, width_rule, height_rule);
  }
  void SetCell(int index, QuibFrame* frame, float horz_justify, float vert_justify) {
    Table()->SetCell(0, index, frame, horz_justify, vert_justify);
  }
  void SetPadding(float vert_padding) { Table()->SetPadding(0, vert_padding); }
  TableFrame* Table() const { return static_cast<TableFrame*>(GetChild()); }

  std::string GetType() const override { return "ColFrame"; }
};

#endif
