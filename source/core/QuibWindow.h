// The one top-level window: an OpenGL surface with a fixed 2D pixel projection, kept within
// its size settings, holding the root of the frame tree and the input object, and stepped
// once per frame by the System.
#ifndef TARNWICK_QUIBWINDOW_H
#define TARNWICK_QUIBWINDOW_H

#include <string>
#include <vector>

#include "core/QuibFrameBase.h"
#include "gfx/OpenGl.h"
#include "platform/Key.h"

struct OsWindowData;
class Image;
class Input;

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
// The largest size inside width x height whose aspect ratio keeps the settings' limits.
void FitAspectRatio(const QuibWindowSettings& settings, int* width, int* height);

class QuibWindow {
 public:
  QuibWindow();
  ~QuibWindow();

  // Opens (or reopens with other parameters) the platform window; false when it cannot be
  // made, in which case an existing window is kept as it was.
  bool Create(int width, int height, bool is_full_screen, const QuibWindowSettings& settings);
  void Destroy();
  bool IsCreated() const { return is_created_; }
  // The size of the picture: the whole client area, unless the window has a shape the settings
  // do not allow (maximised, full screen, a window manager that would not take the size asked
  // for). Then the picture is the largest allowed one, centred, with black bars around it; every
  // frame, the mouse included, lives in the picture's pixels.
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  // The picture's top-left corner on the desktop.
  int GetPictureX() const { return x_ + picture_x_; }
  int GetPictureY() const { return y_ + picture_y_; }
  // Full screen at the desktop's resolution, over an open window or the next one created; the
  // windowed size comes back afterwards. F11 switches it too.
  void SetDesktopFullScreen(bool full_screen);
  bool IsDesktopFullScreen() const { return is_desktop_full_screen_; }
  // The OpenGL scissor box of a rectangle of picture pixels (corners inclusive).
  void SetScissor(int x1, int y1, int x2, int y2) const;
  bool IsFullScreen() const { return is_full_screen_; }
  bool IsInFocus() const { return is_in_focus_; }
  bool IsMinimized() const { return is_minimized_; }
  // The client area's corner on the desktop; -1, -1 until known.
  int GetX() const { return x_; }
  int GetY() const { return y_; }

  void SetTitle(const std::string& title);
  const std::string& GetTitle() const { return title_; }
  // The caller keeps the image alive; it is shown at 32 x 32, transparent where alpha is 0.
  void SetIcon(const Image* icon);
  void SetVSync(bool vsync);
  bool IsVSynced() const { return vsync_; }
  // Whether the driver took the setting passed on last, so that buffer swaps wait for the
  // display's retrace (some drivers take it and still do not wait).
  bool SwapWaitsForRetrace() const { return swap_waits_for_retrace_; }

  // Placement of top-level frames, all on the root tableau.
  ListId AddFrame(QuibFrame* frame, float rel_x, float rel_y, float horz_justify, float vert_justify, int depth) {
    return root_->AddChild(frame, rel_x, rel_y, horz_justify, vert_justify, depth);
  }
  void RemoveFrame(ListId id) { root_->RemoveChild(id); }
  QuibFrame* RemoveFrameNoDelete(ListId id) { return root_->RemoveChildNoDelete(id); }
  void ClearFrames() { root_->ClearChildren(); }
  QuibFrame* GetFrame(ListId id) const { return root_->GetChild(id); }
  void SetFrameDepth(ListId id, int depth) { root_->SetChildDepth(id, depth); }
  void SetFramePosition(ListId id, float rel_x, float rel_y) { root_->SetChildPosition(id, rel_x, rel_y); }
  void SetFrameJustification(ListId id, float horz_justify, float vert_justify) {
    root_->SetChildJustification(id, horz_justify, vert_justify);
  }
  void MoveFrame(ListId id, float rel_x, float rel_y, int depth) { root_->MoveChild(id, rel_x, rel_y, depth); }
  float GetFrameRelX(ListId id) const { return root_->GetChildRelX(id); }
  float GetFrameRelY(ListId id) const { return root_->GetChildRelY(id); }
  float GetFrameHorzJustify(ListId id) const { return root_->GetChildHorzJustify(id); }
  float GetFrameVertJustify(ListId id) const { return root_->GetChildVertJustify(id); }
  int GetFrameDepth(ListId id) const { return root_->GetChildDepth(id); }
  ListId BeginFrames() const { return root_->BeginChildren(); }
  ListId EndFrames() const { return root_->EndChildren(); }
  ListId NextFrame(ListId id) const { return root_->NextChild(id); }
  std::string GetContextString() const { return root_->GetContextString(); }

  // Focus layers: each holds a ring of the focus frames registered in it and its focus frame;
  // only the top layer's focus frame and the units enclosing it receive keys.
  FocusFrame* GetFocusFrame() const { return focus_stack_.back(); }
  // Links the frame into the top layer's ring and returns that layer's number.
  int RegisterFocusFrame(FocusFrame* frame);
  void UnregisterFocusFrame(FocusFrame* frame);
  // Makes the frame its layer's focus; with `ping`, scrolling frames around bring it into view.
  void SetFocus(FocusFrame* frame, bool ping);
  // Opens a layer above the others (a modal unit); PopFocus closes it once it holds no frame.
  void PushFocus();
  void PopFocus();
  // Moves `predecessor` (or `successor`) in the ring to just before (or after) `base`.
  void SetFocusPredecessor(FocusFrame* base, FocusFrame* predecessor);
  void SetFocusSuccessor(FocusFrame* base, FocusFrame* successor);
  // Routes one key event from the input object: to the focused unit and outwards, else a
  // click, a focus magnet or the select-next and select-prev keys may move the focus.
  void OnKeyEvent(const KeyEvent& event);

  // While set, pings issued by frames of this window are dispatched at once.
  bool IsDispatchingPings() const { return is_dispatching_pings_; }

  Input* GetInput() const { return input_; }
  OsWindowData* GetOsData() const { return os_data_; }

  // The per-frame step; returns the ms spent in the buffer swap, 0 when nothing was drawn.
  int Think(int dt);

  // While set, every frame drawn is also read back, so the last one outlives the window.
  void SetKeepLastFrame(bool keep) { keep_last_frame_ = keep; }
  // A 24-bit picture of the last frame drawn while keeping, or null.
  const Image* GetLastFrame() const { return last_frame_; }

 private:
  void SetGlState();
  // Follows the client size the platform reports: places the picture in it, and asks for an
  // allowed size where the window may take one.
  void TrackClientSize(int dt);
  // The picture's lower-left corner in OpenGL's window coordinates.
  int GlPictureY() const { return client_height_ - picture_y_ - height_; }
  void KeepFrame();
  static void LinkFocusBefore(FocusFrame* frame, FocusFrame* base);
  // Leaves the frame a ring of its own.
  static void UnlinkFocus(FocusFrame* frame);
  void ChangeFocus(FocusFrame* old_focus, FocusFrame* new_focus, bool ping);
  // Tells the focused unit and the units enclosing it in its layer of the window's focus.
  void PassFocusStateDown();
  // Hands the event to `frame` and outwards while the units are in focus; true when used.
  bool SendDownFocusChain(FocusFrame* frame, const KeyEvent& event, bool gained_focus);
  // The candidate a click or a magnet moves the focus to, from `current`.
  FocusFrame* ChooseFocus(FocusFrame* current, const std::vector<FocusFrame*>& candidates) const;

  OsWindowData* os_data_;
  bool is_created_;
  int width_, height_;
  int client_width_, client_height_;
  // The picture's corner inside the client area.
  int picture_x_, picture_y_;
  // Set when the client size changes, cleared once it has been answered with a request for an
  // allowed size (or found allowed): a window manager that refuses the request sends no new size,
  // so it is not asked again.
  bool is_size_unsettled_;
  // Milliseconds since the client size last changed.
  int unsettled_ms_;
  bool is_full_screen_;
  bool is_desktop_full_screen_;
  QuibWindowSettings settings_;
  std::string title_;
  const Image* icon_;
  bool vsync_;
  bool vsync_applied_;
  bool swap_waits_for_retrace_;
  bool is_in_focus_;
  bool is_minimized_;
  bool was_recreated_;
  int x_, y_;
  bool is_dispatching_pings_;
  // Focus layers; the bottom one exists from the start.
  std::vector<FocusFrame*> focus_stack_;
  TableauFrame* root_;
  Input* input_;
  bool keep_last_frame_;
  Image* last_frame_;
  FrameFence frame_fence_;
};

#endif
