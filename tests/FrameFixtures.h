// Frames for toolkit tests: a leaf of known size that counts its sizings, and a holder that
// keeps a frame in the window's tree (window-relative sizes need one) for one test.
#ifndef TARNWICK_TESTS_FRAMEFIXTURES_H
#define TARNWICK_TESTS_FRAMEFIXTURES_H

#include "OpenGl.h"
#include "QuibFrameBase.h"
#include "QuibWindow.h"
#include "System.h"

// Takes a fixed size, or the offered one where the size is negative; fills itself when drawn.
class Box : public QuibFrame {
 public:
  explicit Box(int width = -1, int height = -1, const Color& color = kWhite)
      : width_(width), height_(height), color_(color) {}
  void Render() override { FillRectangle(GetX(), GetY(), GetX2(), GetY2(), color_); }
  void RecomputeSize(int w, int h) override {
    sizings++;
    offered_width = w;
    offered_height = h;
    SetSize(width_ >= 0 ? width_ : w, height_ >= 0 ? height_ : h);
  }
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
    DirtySize();
  }
  int sizings = 0, offered_width = 0, offered_height = 0;

 private:
  int width_, height_;
  Color color_;
};

// Adds the frame to the window's root tableau (top-left, depth 0) and takes it out again and
// destroys it at the end of the scope.
class Attached {
 public:
  explicit Attached(QuibFrame* frame) : frame_(frame), id_(window()->AddFrame(frame, 0, 0, 0, 0, 0)) {}
  ~Attached() {
    window()->RemoveFrameNoDelete(id_);
    delete frame_;
  }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

  // One sizing and positioning of the frame alone, with the whole window visible.
  void Layout(int width, int height, int x = 0, int y = 0) {
    frame_->UpdateSize(width, height);
    frame_->SetPosition(x, y, 0, 0, window()->GetWidth() - 1, window()->GetHeight() - 1);
  }

 private:
  QuibFrame* frame_;
  ListId id_;
};

#endif
