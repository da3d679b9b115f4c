// The one top-level window: an OpenGL surface with a fixed 2D pixel projection, kept within
// its size settings, stepped once per frame by the System.
#ifndef TARNWICK_QUIBWINDOW_H
#define TARNWICK_QUIBWINDOW_H

#include <string>

struct OsWindowData;

struct QuibWindowSettings {
  int stencil_bits = 0;
  bool is_resizable = true;
  int min_width = 128;
  int min_height = 128;
  // One float step above 0.4 and 0.225, as the settings have always been stored.
  float min_aspect_ratio = 0.40000004f;
  float min_inverse_aspect_ratio = 0.22500001f;

  bool operator==(const QuibWindowSettings& o) const {
    return stencil_bits == o.stencil_bits && is_resizable == o.is_resizable && min_width == o.min_width &&
           min_height == o.min_height && min_aspect_ratio == o.min_aspect_ratio &&
           min_inverse_aspect_ratio == o.min_inverse_aspect_ratio;
  }
  bool operator!=(const QuibWindowSettings& o) const { return !(*this == o); }
};

// The size closest in area to the wanted one that keeps the settings' limits.
void ChooseValidWindowSize(const QuibWindowSettings& settings, int* width, int* height);

class QuibWindow {
 public:
  QuibWindow();
  ~QuibWindow();

  bool Create(int width, int height, bool is_full_screen, const QuibWindowSettings& settings);
  void Destroy();
  bool IsCreated() const { return is_created_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  bool IsFullScreen() const { return is_full_screen_; }

  void SetTitle(const std::string& title);
  const std::string& GetTitle() const { return title_; }
  void SetVSync(bool vsync);
  bool IsVSynced() const { return vsync_; }

  // The per-frame step; returns the ms spent in the buffer swap, 0 when nothing was drawn.
  int Think(int dt);

 private:
  void SetGlState();

  OsWindowData* os_data_;
  bool is_created_;
  int width_, height_;
  bool is_full_screen_;
  QuibWindowSettings settings_;
  std::string title_;
  bool vsync_;
  bool vsync_applied_;
  bool was_recreated_;
  int x_, y_;
};

#endif
