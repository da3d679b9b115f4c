// Table, row and column frames.
#include "frames/TableFrames.h"

#include "base/Base.h"
#include "core/QuibWindow.h"

TableFrame::TableFrame(int cols, int rows, float horz_justify, float vert_justify)
    : num_cols_(0),
      num_rows_(0),
      horz_padding_(0),
      vert_padding_(0),
      default_horz_justify_(horz_justify),
      default_vert_justify_(vert_justify) {
  Resize(cols, rows);
}

// A blank cell has no frame (id 0) and takes the table's default justification, not that of its
// neighbours.
TableFrame::Cell TableFrame::NewCell() const {
  Cell cell;
  cell.horz_justify = default_horz_justify_;
  cell.vert_justify = default_vert_justify_;
  return cell;
}

// The common step behind every change of shape. For each cell of the new grid, map gives the old
// cell that moves there, or a negative old_col for a blank one. Children keep their ids and are
// not added again; those whose old cell went nowhere are removed. map must name each old cell at
// most once, or two cells would share a child, and must name only cells inside the old grid.
template <class Map>
void TableFrame::Regrid(int cols, int rows, Map map) {
  std::vector<Cell> cells(cols * rows, NewCell());
  std::vector<bool> moved(cells_.size(), false);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) {
      int old_col, old_row;
      map(col, row, &old_col, &old_row);
      if (old_col < 0) continue;
      cells[row * cols + col] = At(old_col, old_row);
      moved[old_row * num_cols_ + old_col] = true;
    }
  // cells_ still holds the old grid here, so this finds the frames that no new cell took over.
  for (size_t i = 0; i < cells_.size(); ++i)
    if (!moved[i] && cells_[i].id) RemoveChild(cells_[i].id);
  // The old column count is needed to index the old cells, and Resize's map reads both counts, so
  // they change only after the copying and removal are done.
  cells_.swap(cells);
  num_cols_ = cols;
  num_rows_ = rows;
  cols_.assign(cols, Line());
  rows_.assign(rows, Line());
  DirtySize();
}

// Cells keep their column and row. Growing adds blank cells on the right and at the bottom;
// shrinking removes the frames that fall outside. In the constructor the old grid is 0 by 0, so
// every cell starts blank.
void TableFrame::Resize(int cols, int rows) {
  Regrid(cols, rows, [this](int col, int row, int* old_col, int* old_row) {
    bool inside = col < num_cols_ && row < num_rows_;
    *old_col = inside ? col : -1;
    *old_row = inside ? row : -1;
  });
}

// The new row copies the rules and justifications of the row now at index, or of the last row when
// appending, but holds no frames. The templates are copied before Regrid, which replaces the
// cells. With 3 rows and index 1, old rows 1 and 2 become 2 and 3, and row 1 is the new one. A
// table without rows has no template, so the new cells keep the defaults.
void TableFrame::InsertRow(int index) {
  ASSERT(index >= 0 && index <= num_rows_);
  int template_row = index < num_rows_ ? index : num_rows_ - 1;
  std::vector<Cell> templates;
  for (int col = 0; template_row >= 0 && col < num_cols_; ++col) templates.push_back(At(col, template_row));
  Regrid(num_cols_, num_rows_ + 1, [index](int col, int row, int* old_col, int* old_row) {
    *old_col = row == index ? -1 : col;
    *old_row = row == index ? -1 : row - (row > index ? 1 : 0);
  });
  for (int col = 0; col < (int)templates.size(); ++col) {
    At(col, index) = templates[col];
    // The copied id still belongs to the template cell's child; keeping it would put one child in
    // two cells.
    At(col, index).id = 0;
  }
}

// Works as InsertRow does, with the column at index, or the last one, as the template.
void TableFrame::InsertCol(int index) {
  ASSERT(index >= 0 && index <= num_cols_);
  int template_col = index < num_cols_ ? index : num_cols_ - 1;
  std::vector<Cell> templates;
  for (int row = 0; template_col >= 0 && row < num_rows_; ++row) templates.push_back(At(template_col, row));
  Regrid(num_cols_ + 1, num_rows_, [index](int col, int row, int* old_col, int* old_row) {
    *old_col = col == index ? -1 : col - (col > index ? 1 : 0);
    *old_row = col == index ? -1 : row;
  });
  for (int row = 0; row < (int)templates.size(); ++row) {
    At(index, row) = templates[row];
    At(index, row).id = 0;
  }
}

// No new cell maps to the old row at index, so Regrid removes its frames while the later rows move
// up by one.
void TableFrame::DeleteRow(int index) {
  ASSERT(index >= 0 && index < num_rows_);
  Regrid(num_cols_, num_rows_ - 1, [index](int col, int row, int* old_col, int* old_row) {
    *old_col = col;
    *old_row = row >= index ? row + 1 : row;
  });
}

void TableFrame::DeleteCol(int index) {
  ASSERT(index >= 0 && index < num_cols_);
  Regrid(num_cols_ - 1, num_rows_, [index](int col, int row, int* old_col, int* old_row) {
    *old_col = col >= index ? col + 1 : col;
    *old_row = row;
  });
}

// Replaces whatever the cell holds. A null frame just empties the cell and leaves its rules and
// justifications in place, where they still count in the sizing and as a template for inserted
// lines.
void TableFrame::SetCell(int col, int row, QuibFrame* frame, const CellSize& width_rule,
                         const CellSize& height_rule, float horz_justify, float vert_justify) {
  ASSERT(col >= 0 && col < num_cols_ && row >= 0 && row < num_rows_);
  Cell& cell = At(col, row);
  if (cell.id) {
    RemoveChild(cell.id);
    cell.id = 0;
  }
  if (frame) {
    cell.id = AddChild(frame);
    cell.width_rule = width_rule;
    cell.height_rule = height_rule;
    cell.horz_justify = horz_justify;
    cell.vert_justify = vert_justify;
  }
  DirtySize();
}

void TableFrame::SetCell(int col, int row, QuibFrame* frame) {
  SetCell(col, row, frame, CellSize(), CellSize(), default_horz_justify_, default_vert_justify_);
}

void TableFrame::SetCell(int col, int row, QuibFrame* frame, const CellSize& width_rule, const CellSize& height_rule) {
  SetCell(col, row, frame, width_rule, height_rule, default_horz_justify_, default_vert_justify_);
}

void TableFrame::SetCell(int col, int row, QuibFrame* frame, float horz_justify, float vert_justify) {
  SetCell(col, row, frame, CellSize(), CellSize(), horz_justify, vert_justify);
}

// Hands the frame back to the caller without deleting it, or returns 0 for an empty cell. The
// cell's rules stay.
QuibFrame* TableFrame::RemoveCellNoDelete(int col, int row) {
  ASSERT(col >= 0 && col < num_cols_ && row >= 0 && row < num_rows_);
  Cell& cell = At(col, row);
  if (!cell.id) return 0;
  QuibFrame* frame = MultiParentFrame::RemoveChildNoDelete(cell.id);
  cell.id = 0;
  DirtySize();
  return frame;
}

QuibFrame* TableFrame::GetCell(int col, int row) const {
  ASSERT(col >= 0 && col < num_cols_ && row >= 0 && row < num_rows_);
  ListId id = At(col, row).id;
  return id ? GetChild(id) : 0;
}

void TableFrame::SetPadding(float horz_padding, float vert_padding) {
  if (horz_padding == horz_padding_ && vert_padding == vert_padding_) return;
  horz_padding_ = horz_padding;
  vert_padding_ = vert_padding;
  DirtySize();
}

namespace {

// The share of the extent a kEqualShare or kFraction rule asks for; 0 for the other kinds.
float ShareWeight(const CellSize& rule, int lines) {
  if (rule.kind == CellSize::kEqualShare) return 1.0f / lines;
  if (rule.kind == CellSize::kFraction) return rule.value;
  return 0;
}

// 0 sized first, 1 from what the first left, 2 matching the lines the others made.
int SizingClass(const CellSize& a, const CellSize& b) {
  if (a.kind == CellSize::kMatchLine || b.kind == CellSize::kMatchLine) return 2;
  if (a.kind == CellSize::kRemaining || b.kind == CellSize::kRemaining) return 1;
  return 0;
}

// The size offered to a cell in one direction. A matching cell gets the line's extent so far, so
// the cells it should match must be sized earlier. A share is cut down to whole pixels, or raised
// to the next one if its line was chosen for rounding up: 33.3 becomes 33 or 34.
int Offered(const CellSize& rule, int lines, int available, int line_extent, int total, bool rounds_up) {
  if (rule.kind == CellSize::kMatchLine) return line_extent;
  if (rule.kind == CellSize::kRemaining || rule.kind == CellSize::kRemainingLast)
    return available + line_extent - total;
  float x = ShareWeight(rule, lines) * available;
  return rounds_up ? (int)(x + 0.999999f) : (int)x;
}

}  // namespace

// Works out the gaps, chooses which lines round up, sizes the cells in passes while the lines grow
// to fit them, and finally turns extents into positions. The children's sizes decide the result,
// so the table can end up smaller or larger than recommended.
void TableFrame::RecomputeSize(int recommended_width, int recommended_height) {
  // Both gaps are fractions of the window's height, so equal fractions give equal pixels across
  // and down. The table must be in a window's tree by now.
  int window_height = GetWindow()->GetHeight();
  int hgap = (int)(window_height * horz_padding_ + 0.5f);
  int vgap = (int)(window_height * vert_padding_ + 0.5f);
  cols_.assign(num_cols_, Line());
  rows_.assign(num_rows_, Line());
  int aw = recommended_width - (num_cols_ - 1) * hgap;
  int ah = recommended_height - (num_rows_ - 1) * vgap;

  // Which lines take the extra pixel, so that the shares add up to the whole extent.
  std::vector<bool> col_up(num_cols_), row_up(num_rows_);
  // A column's share is the largest that any of its cells asks for, empty cells included. It
  // rounds up when the running sum passes a whole pixel that the truncated parts miss. Three equal
  // columns in 100 pixels have shares of 33.33: the sums 33.33 and 66.67 need no extra pixel, but
  // 100 is more than 66 + 33, so the last column gets 34. The tiny addition keeps floating-point
  // error from leaving the sum just under a whole number.
  double sum = 0;
  for (int col = 0; col < num_cols_; ++col) {
    double share = 0;
    for (int row = 0; row < num_rows_; ++row)
      share = std::max(share, (double)aw * ShareWeight(At(col, row).width_rule, num_cols_) + 0.000001 / num_cols_);
    col_up[col] = (int)sum + (int)share != (int)(sum + share);
    sum += share;
  }
  sum = 0;
  for (int row = 0; row < num_rows_; ++row) {
    double share = 0;
    for (int col = 0; col < num_cols_; ++col)
      share = std::max(share, (double)ah * ShareWeight(At(col, row).height_rule, num_rows_) + 0.000001 / num_rows_);
    row_up[row] = (int)sum + (int)share != (int)(sum + share);
    sum += share;
  }

  int total_width = (num_cols_ - 1) * hgap, total_height = (num_rows_ - 1) * vgap;
  // Passes 0 to 2 take the sizing classes in order, so later cells see the extents the earlier
  // ones made. Pass 3 sizes the kRemainingLast cells again, after all the others. Each cell has
  // one class for both directions, so a kMatchLine width also delays its height.
  for (int pass = 0; pass < 4; ++pass)
    for (int row = 0; row < num_rows_; ++row)
      for (int col = 0; col < num_cols_; ++col) {
        const Cell& cell = At(col, row);
        if (!cell.id) continue;
        bool takes_part = pass < 3 ? SizingClass(cell.width_rule, cell.height_rule) == pass
                                   : cell.width_rule.kind == CellSize::kRemainingLast ||
                                         cell.height_rule.kind == CellSize::kRemainingLast;
        if (!takes_part) continue;
        QuibFrame* frame = GetChild(cell.id);
        frame->UpdateSize(
            Offered(cell.width_rule, num_cols_, aw, cols_[col].extent, total_width, col_up[col]),
            Offered(cell.height_rule, num_rows_, ah, rows_[row].extent, total_height, row_up[row]));
        // Lines only grow during the passes, and the totals grow by the same amount, so each total
        // stays the sum of the extents and gaps. A cell that comes out smaller the second time
        // does not shrink its line.
        if (frame->GetHeight() > rows_[row].extent) {
          total_height += frame->GetHeight() - rows_[row].extent;
          rows_[row].extent = frame->GetHeight();
        }
        if (frame->GetWidth() > cols_[col].extent) {
          total_width += frame->GetWidth() - cols_[col].extent;
          cols_[col].extent = frame->GetWidth();
        }
      }

  int position = 0;
  for (Line& line : cols_) {
    line.position = position;
    position += line.extent + hgap;
  }
  position = 0;
  for (Line& line : rows_) {
    line.position = position;
    position += line.extent + vgap;
  }
  SetSize(total_width, total_height);
}

// Uses the positions and extents from the last RecomputeSize, so sizing must come first. The
// justification places the child in the spare room of its line: a child 40 wide in a column of 100
// with 0.5 starts 30 pixels in. Children get the table's own clip rectangle, not one per cell.
void TableFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  for (int row = 0; row < num_rows_; ++row)
    for (int col = 0; col < num_cols_; ++col) {
      const Cell& cell = At(col, row);
      if (!cell.id) continue;
      QuibFrame* frame = GetChild(cell.id);
      frame->SetPosition(x + cols_[col].position + (int)((cols_[col].extent - frame->GetWidth()) * cell.horz_justify),
                         y + rows_[row].position + (int)((rows_[row].extent - frame->GetHeight()) * cell.vert_justify),
                         clip_x1, clip_y1, clip_x2, clip_y2);
    }
}

// RowFrame and ColFrame

RowFrame::RowFrame(int num_cells, float vert_justify) : SingleParentFrame(new TableFrame(num_cells, 1, 0.5f, vert_justify)) {}

// The delegated constructor creates the inner table first, since SetCell needs it.
RowFrame::RowFrame(QuibFrame* frame1, const CellSize& width_rule1, const CellSize& height_rule1, QuibFrame* frame2,
                   const CellSize& width_rule2, const CellSize& height_rule2, float vert_justify)
    : RowFrame(2, vert_justify) {
  SetCell(0, frame1, width_rule1, height_rule1);
  SetCell(1, frame2, width_rule2, height_rule2);
}

RowFrame::RowFrame(QuibFrame* text_frame, QuibFrame* frame, float vert_justify) : RowFrame(2, vert_justify) {
  SetCell(0, text_frame);
  SetCell(1, frame);
}

// A table one column wide. The caller's justification works across the column; within its row each
// cell is centred by default.
ColFrame::ColFrame(int num_cells, float horz_justify) : SingleParentFrame(new TableFrame(1, num_cells, horz_justify, 0.5f)) {}

ColFrame::ColFrame(QuibFrame* frame1, const CellSize& width_rule1, const CellSize& height_rule1, QuibFrame* frame2,
                   const CellSize& width_rule2, const CellSize& height_rule2, float horz_justify)
    : ColFrame(2, horz_justify) {
  SetCell(0, frame1, width_rule1, height_rule1);
  SetCell(1, frame2, width_rule2, height_rule2);
}
