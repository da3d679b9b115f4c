// The frame tree's base, containers and tableau.
#include "core/QuibFrameBase.h"

#include <algorithm>

#include "base/Base.h"
#include "core/QuibWindow.h"

namespace {

// Pings waiting for their window's next dispatch, across all windows.
List<QuibFrame::Ping*> gPendingPings;

// A focus frame is a key unit of its own: its container does not hand it keys.
bool IsOwnFocusUnit(const QuibFrame* frame) { return static_cast<const QuibFrame*>(frame->GetFocusFrame()) == frame; }

}  // namespace

void QuibFrame::AbsolutePing::GetRect(int* x1, int* y1, int* x2, int* y2) const {
  *x1 = x1_;
  *y1 = y1_;
  *x2 = x2_;
  *y2 = y2_;
}

void QuibFrame::RelativePing::GetRect(int* x1, int* y1, int* x2, int* y2) const {
  const QuibFrame* frame = GetFrame();
  *x1 = (int)(frame->GetWidth() * f1_);
  *y1 = (int)(frame->GetHeight() * f2_);
  *x2 = (int)((frame->GetWidth() - 1) * f3_);
  *y2 = (int)((frame->GetHeight() - 1) * f4_);
}

QuibFrame::QuibFrame()
    : parent_(0),
      window_(0),
      cached_recommended_width_(-1),
      cached_recommended_height_(-1),
      width_(0),
      height_(0),
      x_(0),
      y_(0),
      clip_x1_(-1000000000),
      clip_y1_(-1000000000),
      clip_x2_(1000000000),
      clip_y2_(1000000000),
      focus_frame_(0),
      is_visible_(true) {
  DirtySize();
}

QuibFrame::~QuibFrame() {
  ASSERT(GetParent() == 0);
  // No ping may outlive its frame.
  for (ListId id = gPendingPings.Begin(); id != gPendingPings.End();) {
    Ping* ping = gPendingPings[id];
    if (ping->GetFrame() == this) {
      id = gPendingPings.erase(id);
      delete ping;
    } else {
      id = gPendingPings.Next(id);
    }
  }
}

void QuibFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  x_ = x;
  y_ = y;
  clip_x1_ = clip_x1;
  clip_y1_ = clip_y1;
  clip_x2_ = clip_x2;
  clip_y2_ = clip_y2;
}

bool QuibFrame::IsPointVisible(int px, int py) const {
  return std::max(x_, clip_x1_) <= px && px <= std::min(GetX2(), clip_x2_) && std::max(y_, clip_y1_) <= py &&
         py <= std::min(GetY2(), clip_y2_);
}

bool QuibFrame::IsPointVisibleInFocusFrame(int px, int py) const {
  const QuibFrame* frame = focus_frame_ ? static_cast<const QuibFrame*>(focus_frame_) : this;
  return frame->IsPointVisible(px, py);
}

void QuibFrame::RecomputeSize(int recommended_width, int recommended_height) {
  SetSize(recommended_width, recommended_height);
}

void QuibFrame::OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) {
  NewAbsolutePing(x1, y1, x2, y2, center);
}

std::string QuibFrame::GetContextString(bool include_children, bool include_parents,
                                        const std::string& prefix) const {
  std::string result;
  if (include_parents && parent_) result = parent_->GetContextString(false, true, "");
  if (!prefix.empty()) result += Format("%s+", prefix.substr(0, prefix.size() - 1).c_str());
  result += Format("%s: (%d, %d) - (%d, %d)\n", GetType().c_str(), x_, y_, GetX2(), GetY2());
  return result;
}

void QuibFrame::SetParent(QuibFrame* parent) {
  bool was_in_focus = IsInFocus();
  if (window_) UnregisterFocusFrames();
  SetFocusFrame(parent ? parent->GetFocusFrame() : 0);
  QuibWindow* window = parent ? parent->GetWindow() : 0;
  if (window != window_) SetWindow(window);
  parent_ = parent;
  if (window_) RegisterFocusFrames();
  if (IsInFocus() != was_in_focus) PropagateFocusChange();
}

void QuibFrame::DirtySize() {
  cached_recommended_width_ = -1;
  cached_recommended_height_ = -1;
  if (parent_ && parent_->cached_recommended_width_ != -1) parent_->DirtySize();
}

void QuibFrame::UpdateSize(int recommended_width, int recommended_height) {
  if (recommended_width == cached_recommended_width_ && recommended_height == cached_recommended_height_) return;
  RecomputeSize(std::max(recommended_width, 1), std::max(recommended_height, 1));
  cached_recommended_width_ = recommended_width;
  cached_recommended_height_ = recommended_height;
}

bool QuibFrame::IsInFocus() const { return focus_frame_ && focus_frame_->IsFocused(); }

bool QuibFrame::IsPrimaryFocus() const {
  return IsInFocus() && focus_frame_->CanBePrimaryFocus() && x_ == focus_frame_->GetX() &&
         y_ == focus_frame_->GetY() && width_ == focus_frame_->GetWidth() && height_ == focus_frame_->GetHeight();
}

void QuibFrame::SetToMaxSize(int max_width, int max_height, float aspect_ratio) {
  int width = max_width;
  int height = (int)(max_width / aspect_ratio + 0.5f);
  if (height > max_height) {
    height = max_height;
    width = (int)(max_height * aspect_ratio + 0.5f);
  }
  SetSize(width, height);
}

void QuibFrame::NewAbsolutePing(int x1, int y1, int x2, int y2, bool center) {
  AddPing(new AbsolutePing(this, x1, y1, x2, y2, center));
}

void QuibFrame::NewRelativePing(float f1, float f2, float f3, float f4, bool center) {
  AddPing(new RelativePing(this, f1, f2, f3, f4, center));
}

void QuibFrame::AddPing(Ping* ping) {
  if (window_ && window_->IsDispatchingPings())
    DispatchPing(ping);
  else
    gPendingPings.push_back(ping);
}

void QuibFrame::DispatchPing(Ping* ping) {
  QuibFrame* frame = ping->GetFrame();
  QuibFrame* parent = frame->GetParent();
  if (parent) {
    int x1, y1, x2, y2;
    ping->GetRect(&x1, &y1, &x2, &y2);
    int dx = frame->GetX() - parent->GetX(), dy = frame->GetY() - parent->GetY();
    parent->OnChildPing(frame, x1 + dx, y1 + dy, x2 + dx, y2 + dy, ping->IsCenter());
  }
  delete ping;
}

void QuibFrame::DispatchPendingPings(QuibWindow* window) {
  // One at a time from the front: a dispatch may add or discard pings elsewhere in the list.
  for (;;) {
    ListId id = gPendingPings.Begin();
    while (id != gPendingPings.End()) {
      QuibWindow* owner = gPendingPings[id]->GetFrame()->GetWindow();
      if (owner == window || owner == 0) break;
      id = gPendingPings.Next(id);
    }
    if (id == gPendingPings.End()) return;
    Ping* ping = gPendingPings[id];
    gPendingPings.erase(id);
    // A frame outside any window still passes its ping up its own tree, so that a scrolling
    // frame not yet attached scrolls to what asked to be seen.
    DispatchPing(ping);
  }
}

// SingleParentFrame

SingleParentFrame::SingleParentFrame(QuibFrame* child) : child_(0) { SetChild(child); }

SingleParentFrame::~SingleParentFrame() { SetChild(0); }

void SingleParentFrame::SetChild(QuibFrame* child) {
  DirtySize();
  if (child_) {
    child_->SetParent(0);
    delete child_;
  }
  child_ = child;
  if (child_) child_->SetParent(this);
}

QuibFrame* SingleParentFrame::RemoveChildNoDelete() {
  DirtySize();
  QuibFrame* old = child_;
  child_ = 0;
  if (old) old->SetParent(0);
  return old;
}

bool SingleParentFrame::ChildTakesKeys() const { return child_ && !IsOwnFocusUnit(child_); }

void SingleParentFrame::Render() {
  if (child_ && child_->IsVisible()) child_->Render();
}

bool SingleParentFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  return ChildTakesKeys() && child_->OnKeyEvent(event, gained_focus);
}

void SingleParentFrame::Think(int dt) {
  if (child_) child_->Think(dt);
}

void SingleParentFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  if (child_) child_->SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
}

bool SingleParentFrame::IsFocusMagnet(const KeyEvent& event) {
  return ChildTakesKeys() && child_->IsFocusMagnet(event);
}

void SingleParentFrame::RecomputeSize(int recommended_width, int recommended_height) {
  if (!child_) {
    SetSize(recommended_width, recommended_height);
    return;
  }
  child_->UpdateSize(recommended_width, recommended_height);
  SetSize(child_->GetWidth(), child_->GetHeight());
}

void SingleParentFrame::DirtyAllSizes() {
  DirtySize();
  if (child_) child_->DirtyAllSizes();
}

std::string SingleParentFrame::GetContextString(bool include_children, bool include_parents,
                                                const std::string& prefix) const {
  std::string result = QuibFrame::GetContextString(include_children, include_parents, prefix);
  if (include_children && child_) result += child_->GetContextString(true, false, prefix + " ");
  return result;
}

void SingleParentFrame::SetWindow(QuibWindow* window) {
  QuibFrame::SetWindow(window);
  if (child_ && child_->GetWindow() != window) child_->SetWindow(window);
}

void SingleParentFrame::RegisterFocusFrames() {
  if (child_) child_->RegisterFocusFrames();
}

void SingleParentFrame::UnregisterFocusFrames() {
  if (child_) child_->UnregisterFocusFrames();
}

void SingleParentFrame::SetFocusFrame(FocusFrame* frame) {
  QuibFrame::SetFocusFrame(frame);
  if (child_) child_->SetFocusFrame(frame);
}

void SingleParentFrame::PropagateFocusChange() {
  OnFocusChange();
  if (child_) child_->PropagateFocusChange();
}

// MultiParentFrame

MultiParentFrame::~MultiParentFrame() { ClearChildren(); }

ListId MultiParentFrame::AddChild(QuibFrame* frame) {
  DirtySize();
  ListId id = children_.push_back(frame);
  frame->SetParent(this);
  return id;
}

void MultiParentFrame::RemoveChild(ListId id) {
  QuibFrame* child = children_[id];
  child->SetParent(0);
  delete child;
  children_.erase(id);
}

QuibFrame* MultiParentFrame::RemoveChildNoDelete(ListId id) {
  QuibFrame* child = children_[id];
  children_.erase(id);
  child->SetParent(0);
  return child;
}

void MultiParentFrame::ClearChildren() {
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id)) {
    QuibFrame* child = children_[id];
    child->SetParent(0);
    delete child;
  }
  children_.clear();
}

void MultiParentFrame::Render() {
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id)) {
    QuibFrame* child = children_[id];
    if (child->IsVisible() && child->GetX() + child->GetWidth() > GetClipX1() &&
        child->GetY() + child->GetHeight() > GetClipY1() && GetClipX2() >= child->GetX() &&
        GetClipY2() >= child->GetY())
      child->Render();
  }
}

bool MultiParentFrame::OnKeyEvent(const KeyEvent& event, bool gained_focus) {
  bool used = false;
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id)) {
    QuibFrame* child = children_[id];
    if (!IsOwnFocusUnit(child) && child->OnKeyEvent(event, gained_focus))
      used = true;
  }
  return used;
}

void MultiParentFrame::Think(int dt) {
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id)) children_[id]->Think(dt);
}

void MultiParentFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id))
    children_[id]->SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
}

bool MultiParentFrame::IsFocusMagnet(const KeyEvent& event) {
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id)) {
    QuibFrame* child = children_[id];
    if (!IsOwnFocusUnit(child) && child->IsFocusMagnet(event)) return true;
  }
  return false;
}

void MultiParentFrame::RecomputeSize(int recommended_width, int recommended_height) {
  int width = 0, height = 0;
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id)) {
    QuibFrame* child = children_[id];
    child->UpdateSize(recommended_width, recommended_height);
    width = std::max(width, child->GetWidth());
    height = std::max(height, child->GetHeight());
  }
  SetSize(width, height);
}

void MultiParentFrame::DirtyAllSizes() {
  DirtySize();
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id)) children_[id]->DirtyAllSizes();
}

std::string MultiParentFrame::GetContextString(bool include_children, bool include_parents,
                                               const std::string& prefix) const {
  std::string result = QuibFrame::GetContextString(include_children, include_parents, prefix);
  if (!include_children) return result;
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id))
    result += children_[id]->GetContextString(true, false, prefix + (id == children_.Last() ? " " : "|"));
  return result;
}

void MultiParentFrame::SetWindow(QuibWindow* window) {
  QuibFrame::SetWindow(window);
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id))
    if (children_[id]->GetWindow() != window) children_[id]->SetWindow(window);
}

void MultiParentFrame::RegisterFocusFrames() {
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id))
    children_[id]->RegisterFocusFrames();
}

void MultiParentFrame::UnregisterFocusFrames() {
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id))
    children_[id]->UnregisterFocusFrames();
}

void MultiParentFrame::SetFocusFrame(FocusFrame* frame) {
  QuibFrame::SetFocusFrame(frame);
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id))
    children_[id]->SetFocusFrame(frame);
}

void MultiParentFrame::PropagateFocusChange() {
  OnFocusChange();
  for (ListId id = children_.Begin(); id != children_.End(); id = children_.Next(id))
    children_[id]->PropagateFocusChange();
}

// TableauFrame

ListId TableauFrame::AddChild(QuibFrame* frame, float rel_x, float rel_y, float horz_justify, float vert_justify,
                              int depth) {
  ListId result = MultiParentFrame::AddChild(frame);
  Placement pos;
  pos.horz_justify = horz_justify;
  pos.vert_justify = vert_justify;
  pos.rel_x = rel_x;
  pos.rel_y = rel_y;
  pos.depth = depth;
  pos.order_index = (int)ordered_children_.size();
  ordered_children_.push_back(result);
  ASSERT(ListId(child_pos_.push_back(pos)) == result);
  order_dirty_ = true;
  return result;
}

void TableauFrame::RemoveChild(ListId id) {
  ordered_children_[child_pos_[id].order_index] = 0;
  order_dirty_ = true;
  child_pos_.erase(id);
  MultiParentFrame::RemoveChild(id);
}

QuibFrame* TableauFrame::RemoveChildNoDelete(ListId id) {
  ordered_children_[child_pos_[id].order_index] = 0;
  order_dirty_ = true;
  child_pos_.erase(id);
  return MultiParentFrame::RemoveChildNoDelete(id);
}

void TableauFrame::ClearChildren() {
  while (GetNumChildren() > 0) RemoveChild(BeginChildren());
}

void TableauFrame::SetChildPosition(ListId id, float rel_x, float rel_y) {
  child_pos_[id].rel_x = rel_x;
  child_pos_[id].rel_y = rel_y;
  GetChild(id)->DirtySize();
}

void TableauFrame::SetChildJustification(ListId id, float horz_justify, float vert_justify) {
  child_pos_[id].horz_justify = horz_justify;
  child_pos_[id].vert_justify = vert_justify;
  GetChild(id)->DirtySize();
}

void TableauFrame::SetChildDepth(ListId id, int depth) {
  Placement& pos = child_pos_[id];
  ordered_children_[pos.order_index] = 0;
  pos.depth = depth;
  pos.order_index = (int)ordered_children_.size();
  ordered_children_.push_back(id);
  order_dirty_ = true;
}

void TableauFrame::MoveChild(ListId id, float rel_x, float rel_y, int depth) {
  SetChildDepth(id, depth);
  SetChildPosition(id, rel_x, rel_y);
}

namespace {

// The share of the tableau's extent a child may use without crossing an edge.
float AvailableFraction(float rel, float justify) {
  if (justify == 0) return 1 - rel;
  if (justify == 1) return rel;
  return std::min(rel / justify, (1 - rel) / (1 - justify));
}

}  // namespace

void TableauFrame::RecomputeSize(int recommended_width, int recommended_height) {
  SetSize(recommended_width, recommended_height);
  for (ListId id = BeginChildren(); id != EndChildren(); id = NextChild(id)) {
    const Placement& pos = child_pos_[id];
    float fx = AvailableFraction(pos.rel_x, pos.horz_justify);
    float fy = AvailableFraction(pos.rel_y, pos.vert_justify);
    GetChild(id)->UpdateSize((int)(recommended_width * fx), (int)(recommended_height * fy));
  }
}

void TableauFrame::SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  QuibFrame::SetPosition(x, y, clip_x1, clip_y1, clip_x2, clip_y2);
  for (ListId id = BeginChildren(); id != EndChildren(); id = NextChild(id)) {
    const Placement& pos = child_pos_[id];
    QuibFrame* child = GetChild(id);
    float anchor_x = GetWidth() * pos.rel_x;
    float anchor_y = GetHeight() * pos.rel_y;
    int child_x = x + (int)((double)anchor_x - (double)child->GetWidth() * pos.horz_justify);
    int child_y = y + (int)((double)anchor_y - (double)child->GetHeight() * pos.vert_justify);
    child->SetPosition(child_x, child_y, clip_x1, clip_y1, clip_x2, clip_y2);
  }
}

void TableauFrame::SortOrder() {
  std::stable_sort(ordered_children_.begin(), ordered_children_.end(), [this](ListId a, ListId b) {
    if (a == 0 || b == 0) return b == 0 && a != 0;
    return child_pos_[a].depth < child_pos_[b].depth;
  });
  ordered_children_.resize(GetNumChildren());
  for (int i = 0; i < (int)ordered_children_.size(); ++i) child_pos_[ordered_children_[i]].order_index = i;
  order_dirty_ = false;
}

void TableauFrame::Render() {
  if (order_dirty_) SortOrder();
  for (ListId id : ordered_children_) {
    QuibFrame* child = GetChild(id);
    if (child->IsVisible()) child->Render();
  }
}

// FocusFrame

FocusFrame::FocusFrame(QuibFrame* child)
    : SingleParentFrame(child), next_(this), prev_(this), in_focus_(false), layer_(0), nested_focus_count_(0) {
  SingleParentFrame::SetFocusFrame(this);
}

FocusFrame::~FocusFrame() { SetChild(0); }

FocusFrame* FocusFrame::GetEnclosingFocusFrame() const { return GetParent() ? GetParent()->GetFocusFrame() : 0; }

void FocusFrame::SetIsInFocus(bool in_focus) {
  if (in_focus == in_focus_) return;
  in_focus_ = in_focus;
  OnFocusChange();
  if (GetChild()) GetChild()->PropagateFocusChange();
}

void FocusFrame::DemandFocus() {
  ASSERT(window_ != 0);
  window_->SetFocus(this, false);
}

void FocusFrame::RegisterFocusFrames() {
  QuibWindow* window = GetWindow();
  layer_ = window->RegisterFocusFrame(this);
  FocusFrame* enclosing = GetEnclosingFocusFrame();
  if (enclosing && enclosing->layer_ == layer_) enclosing->nested_focus_count_++;
  // A unit that holds the focus hands it on to the unit just nested in it.
  if (enclosing == window->GetFocusFrame()) window->SetFocus(this, false);
  SingleParentFrame::RegisterFocusFrames();
}

void FocusFrame::UnregisterFocusFrames() {
  FocusFrame* enclosing = GetEnclosingFocusFrame();
  if (enclosing && enclosing->layer_ == layer_) enclosing->nested_focus_count_--;
  GetWindow()->UnregisterFocusFrame(this);
  SingleParentFrame::UnregisterFocusFrames();
}
