// Window frames and the default window look.
#include "widgets/WindowFrame.h"

#include <GL/gl.h>

#include "frames/TableFrames.h"

// Wraps content, and optionally a title, in padded frames whose margins and drawing are both left
// to a view. On a size computation the view's OnResize supplies the margins, and on drawing its
// Render paints the panel and then the two frames. The two must agree: the default view's content
// margin of 3 matches its three nested outlines, at offsets 0, 1 and 2, with the fill starting at
// 3.
void DefaultWindowView::OnResize(int recommended_width, int recommended_height, bool has_title, int* title_left,
                                 int* title_top, int* title_right, int* title_bottom, int* content_left,
                                 int* content_top, int* content_right, int* content_bottom) {
  *title_left = *title_top = 2;
  *title_right = *title_bottom = 0;
  *content_left = *content_top = *content_right = *content_bottom = 3;
}

void DefaultWindowView::Render(int x1, int y1, int x2, int y2, PaddedFrame* title, PaddedFrame* content) {
  // Without a title this is 0, so the inner outlines move up to the top of the panel.
  int e = title ? title->GetHeight() : 0;
  if (title) {
    // Light at the top, darkest a quarter down, light again at the bottom of the bar.
    glBegin(GL_QUADS);
    glColor4fv(title_color_.GetData());
    glVertex2f((float)(x1 + 1), (float)(y1 + 1));
    glVertex2f((float)x2, (float)(y1 + 1));
    glColor4fv(border_color_.GetData());
    glVertex2f((float)x2, (float)(y1 + e / 4));
    glVertex2f((float)(x1 + 1), (float)(y1 + e / 4));
    // GL_QUADS shares no vertices, so the second quad repeats the edge, still in the border colour
    // set above.
    glVertex2f((float)(x1 + 1), (float)(y1 + e / 4));
    glVertex2f((float)x2, (float)(y1 + e / 4));
    glColor4fv(title_color_.GetData());
    glVertex2f((float)x2, (float)(y1 + e + 1));
    glVertex2f((float)x1, (float)(y1 + e + 1));
    glEnd();
  }
  DrawRectangle(x1, y1, x2, y2, border_color_);
  // The outer outline encloses the title too; the inner ones start below it. With e = 20 they
  // begin at y1 + 21 and y1 + 22, and the fill at y1 + 23.
  DrawRectangle(x1 + 1, y1 + e + 1, x2 - 1, y2 - 1, title_color_);
  DrawRectangle(x1 + 2, y1 + e + 2, x2 - 2, y2 - 2, border_color_);
  FillRectangle(x1 + 3, y1 + e + 3, x2 - 3, y2 - 3, inner_color_);
  // Drawn last, or the fill would cover the content.
  if (title) title->Render();
  content->Render();
}

// The title style comes from the parameter because view_ is declared last and is not yet set here.
WindowFrame::WindowFrame(QuibFrame* content, const std::string& title, WindowView* view)
    : padded_title_(new PaddedFrame(new TextFrame(title, view->GetTitleStyle()), 0)),
      padded_content_(new PaddedFrame(content, 0)),
      view_(view) {
  ColFrame* column = new ColFrame(2, 0);
  column->SetCell(0, padded_title_);
  column->SetCell(1, padded_content_, CellSize(), CellSize::Remaining());
  SetChild(column);
}

// A null padded_title_ marks a window without a title bar; later code tests for it.
WindowFrame::WindowFrame(QuibFrame* content, WindowView* view)
    : padded_title_(0), padded_content_(new PaddedFrame(content, 0)), view_(view) {
  SetChild(padded_content_);
}

void WindowFrame::RecomputeSize(int recommended_width, int recommended_height) {
  int tl, tt, tr, tb, cl, ct, cr, cb;
  view_->OnResize(recommended_width, recommended_height, padded_title_ != 0, &tl, &tt, &tr, &tb, &cl, &ct, &cr, &cb);
  if (padded_title_) padded_title_->SetPadding(tl, tt, tr, tb);
  padded_content_->SetPadding(cl, ct, cr, cb);
  // Runs after the padding is set, so that the layout uses the new margins.
  SingleParentFrame::RecomputeSize(recommended_width, recommended_height);
}

void WindowFrame::Render() { view_->Render(GetX(), GetY(), GetX2(), GetY2(), padded_title_, padded_content_); }
