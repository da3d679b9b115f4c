// The main window.
#include "core/QuibWindow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "assets/Image.h"
#include "base/Base.h"
#include "core/Input.h"
#include "gfx/OpenGl.h"
#include "platform/Os.h"
#include "platform/Recording.h"

void ChooseValidWindowSize(const QuibWindowSettings& settings, int* width, int* height) {
  float w = (float)*width, h = (float)*height;
  float ratio = w / h;
  if (settings.min_aspect_ratio > ratio) ratio = settings.min_aspect_ratio;
  if (settings.min_inverse_aspect_ratio > 1 / ratio) ratio = 1 / settings.min_inverse_aspect_ratio;
  w = std::max(w, (float)settings.min_width);
  h = std::max(h, (float)settings.min_height);
  float s = sqrtf(ratio);
  float scale = std::max(std::max(settings.min_height * s, settings.min_width / s), sqrtf(w * h));
  *width = (int)(scale * s + 0.5f);
  *height = (int)(scale / s + 0.5f);
}

void FitAspectRatio(const QuibWindowSettings& settings, int* width, int* height) {
  float w = (float)*width, h = (float)*height;
  if (w / h < settings.min_aspect_ratio)
    *height = std::min(*height, (int)(w / settings.min_aspect_ratio + 0.5f));
  else if (h / w < settings.min_inverse_aspect_ratio)
    *width = std::min(*width, (int)(h / settings.min_inverse_aspect_ratio + 0.5f));
}

namespace {

// How long a new client size stands before it is answered with an allowed one.
const int kSizeSettleMs = 200;

// The icon's pixels as the Os layer takes them: 32 x 32 RGBA, top row first; empty for none.
std::vector<unsigned char> IconPixels(const Image* icon) {
  std::vector<unsigned char> pixels;
  if (!icon) return pixels;
  const int size = Os::kIconSize;
  bool fits = icon->GetWidth() == size && icon->GetHeight() == size && icon->GetBpp() == 32;
  Image* converted = fits ? 0 : Convert(icon, size, size, 32);
  const Image* source = fits ? icon : converted;
  for (int y = 0; y < size; ++y) {
    const unsigned char* row = source->GetPixel(0, y);
    pixels.insert(pixels.end(), row, row + size * 4);
  }
  delete converted;
  return pixels;
}

const unsigned char* OrNull(const std::vector<unsigned char>& pixels) { return pixels.empty() ? 0 : pixels.data(); }

}  // namespace

QuibWindow::QuibWindow()
    : os_data_(0),
      is_created_(false),
      width_(0),
      height_(0),
      client_width_(0),
      client_height_(0),
      picture_x_(0),
      picture_y_(0),
      is_size_unsettled_(false),
      unsettled_ms_(0),
      is_full_screen_(false),
      is_desktop_full_screen_(false),
      title_("Quib Window"),
      icon_(0),
      vsync_(false),
      vsync_applied_(false),
      swap_waits_for_retrace_(false),
      is_in_focus_(false),
      is_minimized_(false),
      was_recreated_(false),
      x_(-1),
      y_(-1),
      is_dispatching_pings_(false),
      focus_stack_(1, (FocusFrame*)0),
      root_(new TableauFrame),
      input_(new Input(this)),
      keep_last_frame_(false),
      last_frame_(0) {
  root_->SetWindow(this);
}

QuibWindow::~QuibWindow() {
  Destroy();
  delete root_;
  delete input_;
  delete last_frame_;
}

bool QuibWindow::Create(int width, int height, bool is_full_screen, const QuibWindowSettings& settings) {
  ChooseValidWindowSize(settings_, &width, &height);
  if (os_data_ && width == width_ && height == height_ && is_full_screen == is_full_screen_ &&
      settings == settings_)
    return true;
  bool existed = os_data_ != 0;
  was_recreated_ = true;
  Destroy();
  std::vector<unsigned char> icon = IconPixels(icon_);
  os_data_ = Os::CreateWindow(title_, x_, y_, width, height, is_full_screen, settings.stencil_bits, OrNull(icon),
                              settings.is_resizable);
  bool created = os_data_ != 0;
  if (!created) {
    if (!existed) return false;
    os_data_ = Os::CreateWindow(title_, x_, y_, width_, height_, is_full_screen_, settings_.stencil_bits,
                                OrNull(icon), settings_.is_resizable);
    ASSERT(os_data_ != 0);
  }
  if (created) {
    is_full_screen_ = is_full_screen;
    settings_ = settings;
    width_ = width;
    height_ = height;
  }
  client_width_ = width_;
  client_height_ = height_;
  picture_x_ = picture_y_ = 0;
  is_size_unsettled_ = true;
  unsettled_ms_ = 0;
  if (is_desktop_full_screen_ && !is_full_screen_) Os::SetDesktopFullScreen(os_data_, true);
  SetGlState();
  frame_fence_.GlInit();
  GlInitAllTextures();
  // The swap interval belongs to the context, so a new context needs it passed again.
  vsync_applied_ = false;
  is_created_ = true;
  if (created) {
    is_in_focus_ = true;
    is_minimized_ = false;
  }
  return created;
}

void QuibWindow::SetGlState() {
  glEnable(GL_CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glClearDepth(1);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  const GLfloat black[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glHint(GL_FOG_HINT, GL_FASTEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glFrontFace(GL_CW);
  glViewport(0, 0, width_, height_);
}

void QuibWindow::Destroy() {
  if (!os_data_) return;
  // Textures and display lists keep their data for the next Create.
  frame_fence_.GlShutDown();
  GlShutDownAll();
  Os::DestroyWindow(os_data_);
  os_data_ = 0;
  is_created_ = false;
}

void QuibWindow::SetTitle(const std::string& title) {
  if (title != title_ && os_data_) Os::SetTitle(os_data_, title);
  title_ = title;
}

void QuibWindow::SetIcon(const Image* icon) {
  if (icon != icon_ && os_data_) Os::SetIcon(os_data_, OrNull(IconPixels(icon)));
  icon_ = icon;
}

void QuibWindow::SetDesktopFullScreen(bool full_screen) {
  is_desktop_full_screen_ = full_screen;
  if (!os_data_ || is_full_screen_) return;
  Os::SetDesktopFullScreen(os_data_, full_screen);
  // The full-screen size may still be reported for a moment after leaving; it is no size to
  // correct: the windowed size is on its way back.
  is_size_unsettled_ = false;
}

void QuibWindow::SetScissor(int x1, int y1, int x2, int y2) const {
  glScissor(picture_x_ + x1, GlPictureY() + height_ - 1 - y2, x2 - x1 + 1, y2 - y1 + 1);
}

void QuibWindow::TrackClientSize(int dt) {
  int client_width, client_height;
  Os::GetWindowSize(os_data_, &client_width, &client_height);
  if (client_width != client_width_ || client_height != client_height_) {
    client_width_ = client_width;
    client_height_ = client_height;
    int w = client_width, h = client_height;
    FitAspectRatio(settings_, &w, &h);
    width_ = w;
    height_ = h;
    picture_x_ = (client_width - w) / 2;
    picture_y_ = (client_height - h) / 2;
    glViewport(picture_x_, GlPictureY(), width_, height_);
    root_->DirtyAllSizes();
    is_size_unsettled_ = true;
    unsettled_ms_ = 0;
  }
  // A drag of the border is left alone until the button comes up, and a maximised or full-screen
  // window keeps the size it was given.
  if (!is_size_unsettled_ || is_full_screen_) return;
  // The size must also have stood for a moment with nobody holding it: a window manager may
  // report a size a little before or after it marks the window maximised or not.
  unsettled_ms_ += dt;
  if (Os::IsSizeHeld(os_data_)) unsettled_ms_ = 0;
  if (unsettled_ms_ < kSizeSettleMs) return;
  is_size_unsettled_ = false;
  int w = client_width, h = client_height;
  ChooseValidWindowSize(settings_, &w, &h);
  int usable_width, usable_height;
  if (Os::GetUsableClientSize(os_data_, &usable_width, &usable_height) &&
      (w > usable_width || h > usable_height)) {
    w = std::min(w, usable_width);
    h = std::min(h, usable_height);
    FitAspectRatio(settings_, &w, &h);
  }
  if (w != client_width || h != client_height) Os::SetWindowSize(os_data_, w, h);
}

void QuibWindow::SetVSync(bool vsync) {
  if (vsync == vsync_) return;
  vsync_ = vsync;
  vsync_applied_ = false;
}

int QuibWindow::Think(int dt) {
  if (!is_created_) return 0;
  if (Os::IsCloseRequested(os_data_)) {
    Destroy();
    return 0;
  }
  if (!vsync_applied_) {
    swap_waits_for_retrace_ = Os::SetVSync(os_data_, vsync_);
    vsync_applied_ = true;
  }

  if (Os::TakeFullScreenToggle(os_data_) && !is_full_screen_) SetDesktopFullScreen(!is_desktop_full_screen_);
  TrackClientSize(dt);

  bool focus_changed;
  Recording::GetFocusState(os_data_, &is_in_focus_, &focus_changed);
  if (GetFocusFrame() && focus_changed) PassFocusStateDown();
  is_minimized_ = Os::IsMinimized(os_data_);
  if (!is_full_screen_) Os::GetWindowPosition(os_data_, &x_, &y_);

  root_->Think(dt);
  // A frame may have closed the window while thinking.
  if (!is_created_) return 0;
  input_->Step(was_recreated_ || !is_in_focus_ || focus_changed, dt);
  was_recreated_ = false;

  root_->UpdateSize(width_, height_);
  root_->SetPosition(0, 0, 0, 0, width_ - 1, height_ - 1);

  is_dispatching_pings_ = true;
  QuibFrame::DispatchPendingPings(this);
  is_dispatching_pings_ = false;

  // Key handling may have closed the window too.
  if (is_minimized_ || !is_created_) return 0;
  // The bars around a picture smaller than the client area are cleared too: the clear is
  // bounded by the scissor box, not by the viewport.
  glClear(GL_COLOR_BUFFER_BIT | (settings_.stencil_bits > 0 ? GL_STENCIL_BUFFER_BIT : 0));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glTranslatef(-1, 1, -1);
  glScalef(2.0f / width_, -2.0f / height_, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  root_->Render();
  if (keep_last_frame_) KeepFrame();
  // A swap of an off-screen (pbuffer) surface does nothing, not even submit the frame: without
  // the flush a software renderer queues every frame's drawing until the context goes, and the
  // game's exit waits for all of them.
  glFlush();
  // The swap's time is its own, without the wait for the driver to draw the frame before.
  frame_fence_.Pass();
  int before = Os::GetTime();
  Os::SwapBuffers(os_data_);
  return Os::GetTime() - before;
}

// Focus layers and key routing.

namespace {

// A focus frame's enclosing ones out to the end of its layer, itself first.
std::vector<FocusFrame*> FocusChain(FocusFrame* frame) {
  std::vector<FocusFrame*> chain;
  for (FocusFrame* f = frame; f && f->GetLayer() == frame->GetLayer(); f = f->GetEnclosingFocusFrame())
    chain.push_back(f);
  return chain;
}

// Whether `inner` is `outer` or nested in it, `outer` being a unit that holds nested units of
// its layer.
bool LiesWithin(FocusFrame* inner, FocusFrame* outer) {
  if (outer->GetLayer() != inner->GetLayer() || outer->GetNestedFocusCount() == 0) return false;
  for (FocusFrame* f = inner; f; f = f->GetEnclosingFocusFrame())
    if (f == outer) return true;
  return false;
}

// The first frame that can hold the focus after (or before) `frame` in its ring; the frame
// itself when the walk comes round to it, or null when it cannot hold the focus either.
FocusFrame* NextFocusable(FocusFrame* frame, bool forward) {
  FocusFrame* f = frame;
  do {
    f = forward ? f->GetNextFocus() : f->GetPrevFocus();
    if (f->CanBePrimaryFocus()) return f;
  } while (f != frame);
  return 0;
}

}  // namespace

int QuibWindow::RegisterFocusFrame(FocusFrame* frame) {
  // Set here already: the focus change below walks the frame's chain within its layer.
  frame->layer_ = (int)focus_stack_.size() - 1;
  FocusFrame* top = GetFocusFrame();
  if (top) {
    LinkFocusBefore(frame, top);
  } else {
    frame->next_ = frame->prev_ = frame;
    focus_stack_.back() = frame;
    ChangeFocus(0, frame, false);
  }
  return frame->layer_;
}

void QuibWindow::UnregisterFocusFrame(FocusFrame* frame) {
  int layer = frame->layer_;
  if (focus_stack_[layer] == frame) {
    FocusFrame* previous = NextFocusable(frame, false);
    if (previous == frame) previous = 0;
    focus_stack_[layer] = previous;
    // A covered layer's units are all out of focus until it is on top again.
    if (layer == (int)focus_stack_.size() - 1) ChangeFocus(frame, previous, false);
  }
  UnlinkFocus(frame);
}

void QuibWindow::SetFocus(FocusFrame* frame, bool ping) {
  ASSERT(frame->CanBePrimaryFocus());
  FocusFrame* old_focus = focus_stack_[frame->layer_];
  focus_stack_[frame->layer_] = frame;
  if (frame->layer_ == (int)focus_stack_.size() - 1) ChangeFocus(old_focus, frame, ping);
}

void QuibWindow::PushFocus() {
  ChangeFocus(GetFocusFrame(), 0, false);
  focus_stack_.push_back(0);
}

void QuibWindow::PopFocus() {
  ASSERT(focus_stack_.size() > 1 && focus_stack_[focus_stack_.size() - 1] == 0);
  focus_stack_.pop_back();
  ChangeFocus(0, GetFocusFrame(), false);
}

void QuibWindow::SetFocusPredecessor(FocusFrame* base, FocusFrame* predecessor) {
  ASSERT(base != predecessor && base->layer_ == predecessor->layer_);
  UnlinkFocus(predecessor);
  LinkFocusBefore(predecessor, base);
}

void QuibWindow::SetFocusSuccessor(FocusFrame* base, FocusFrame* successor) {
  ASSERT(base != successor && base->layer_ == successor->layer_);
  UnlinkFocus(successor);
  LinkFocusBefore(successor, base->next_);
}

void QuibWindow::LinkFocusBefore(FocusFrame* frame, FocusFrame* base) {
  frame->next_ = base;
  frame->prev_ = base->prev_;
  base->prev_->next_ = frame;
  base->prev_ = frame;
}

void QuibWindow::UnlinkFocus(FocusFrame* frame) {
  frame->prev_->next_ = frame->next_;
  frame->next_->prev_ = frame->prev_;
  frame->next_ = frame->prev_ = frame;
}

void QuibWindow::ChangeFocus(FocusFrame* old_focus, FocusFrame* new_focus, bool ping) {
  if (is_in_focus_) {
    // Units enclosing both keep the focus untouched.
    std::vector<FocusFrame*> old_chain = old_focus ? FocusChain(old_focus) : std::vector<FocusFrame*>();
    std::vector<FocusFrame*> new_chain = new_focus ? FocusChain(new_focus) : std::vector<FocusFrame*>();
    while (!old_chain.empty() && !new_chain.empty() && old_chain.back() == new_chain.back()) {
      old_chain.pop_back();
      new_chain.pop_back();
    }
    for (FocusFrame* f : old_chain) f->SetIsInFocus(false);
    for (FocusFrame* f : new_chain) f->SetIsInFocus(true);
  }
  if (new_focus && new_focus != old_focus && ping) new_focus->NewRelativePing(0, 0, 1, 1, false);
}

void QuibWindow::PassFocusStateDown() {
  FocusFrame* focus = GetFocusFrame();
  if (focus->IsFocused() == is_in_focus_) return;
  for (FocusFrame* f : FocusChain(focus)) f->SetIsInFocus(is_in_focus_);
}

bool QuibWindow::SendDownFocusChain(FocusFrame* frame, const KeyEvent& event, bool gained_focus) {
  for (FocusFrame* f = frame; f && f->IsFocused(); f = f->GetEnclosingFocusFrame())
    if (f->OnKeyEvent(event, gained_focus)) return true;
  return false;
}

FocusFrame* QuibWindow::ChooseFocus(FocusFrame* current, const std::vector<FocusFrame*>& candidates) const {
  // A candidate that encloses another one gives way to it.
  std::set<FocusFrame*> enclosing;
  for (FocusFrame* candidate : candidates) {
    FocusFrame* f = candidate->GetEnclosingFocusFrame();
    while (f && enclosing.insert(f).second) f = f->GetEnclosingFocusFrame();
  }
  FocusFrame* chosen = 0;
  for (FocusFrame* candidate : candidates) {
    if (enclosing.count(candidate)) continue;
    if (LiesWithin(current, candidate)) return current;
    chosen = candidate;
  }
  if (!chosen) return current;
  if (chosen->CanBePrimaryFocus()) return chosen;
  FocusFrame* first = NextFocusable(chosen, true);
  for (FocusFrame* f = first; f; f = NextFocusable(f, true)) {
    if (LiesWithin(f, chosen)) return f;
    if (NextFocusable(f, true) == first) break;
  }
  return current;
}

void QuibWindow::OnKeyEvent(const KeyEvent& event) {
  FocusFrame* top = GetFocusFrame();
  if (!top) return;
  if (SendDownFocusChain(top, event, false)) return;

  std::vector<FocusFrame*> ring;
  FocusFrame* f = top;
  do {
    ring.push_back(f);
    f = f->next_;
  } while (f != top);

  if (event.IsNewPress() && (event.HasKey(kGuiKeyPrimaryClick) || event.HasKey(kGuiKeySecondaryClick))) {
    std::vector<FocusFrame*> hit;
    for (FocusFrame* candidate : ring)
      if (candidate->IsPointVisible(input_->GetMouseX(), input_->GetMouseY())) hit.push_back(candidate);
    FocusFrame* next = ChooseFocus(top, hit);
    if (next != top) SetFocus(next, true);
    SendDownFocusChain(next, event, next != top);
    return;
  }
  if (event.IsNewPress()) {
    std::vector<FocusFrame*> magnets;
    for (FocusFrame* candidate : ring)
      if (candidate->IsFocusMagnet(event)) magnets.push_back(candidate);
    FocusFrame* next = ChooseFocus(top, magnets);
    if (next != top) {
      SetFocus(next, true);
      SendDownFocusChain(next, event, true);
      return;
    }
  }
  if (event.IsPress()) {
    bool select_next = event.HasKey(kGuiKeySelectNext), select_prev = event.HasKey(kGuiKeySelectPrev);
    FocusFrame* next = top;
    if (select_next && !select_prev) next = NextFocusable(top, true);
    if (select_prev && !select_next) next = NextFocusable(top, false);
    if (next && next != top) {
      SetFocus(next, true);
      SendDownFocusChain(next, event, true);
    }
  }
}

void QuibWindow::KeepFrame() {
  if (!last_frame_ || last_frame_->GetWidth() != width_ || last_frame_->GetHeight() != height_) {
    delete last_frame_;
    last_frame_ = new Image(width_, height_, 24);
  }
  ReadFrameBuffer(last_frame_, picture_x_, GlPictureY());
}
