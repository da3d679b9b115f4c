// The frame tree: the QuibFrame base with its sizing, positioning and drawing protocol, the
// id-keyed List, scroll requests (pings), the one- and many-child containers, the layered
// TableauFrame, and the focus frame's link into the tree.
#ifndef TARNWICK_QUIBFRAMEBASE_H
#define TARNWICK_QUIBFRAMEBASE_H

#include <string>
#include <vector>

#include "platform/Key.h"

class QuibWindow;
class FocusFrame;

typedef int ListId;

// A doubly-linked list in one growable node array. Ids are node indices: stable while the
// element lives, reused most-recently-freed first, 0 never valid (the sentinel).
template <class T>
class List {
 public:
  List() { clear(); }

  ListId push_back(const T& element) {
    if (free_head_ == 0) Grow();
    ListId id = free_head_;
    free_head_ = nodes_[id].next;
    Node& node = nodes_[id];
    node.element = element;
    node.next = 0;
    node.prev = nodes_[0].prev;
    nodes_[node.prev].next = id;
    nodes_[0].prev = id;
    count_++;
    return id;
  }

  // Returns the id that followed the erased one (End() after the last).
  ListId erase(ListId id) {
    Node& node = nodes_[id];
    ListId following = node.next;
    nodes_[node.prev].next = node.next;
    nodes_[node.next].prev = node.prev;
    node.element = T();
    node.next = free_head_;
    free_head_ = id;
    count_--;
    return following;
  }

  void clear() {
    nodes_.assign(1, Node());
    nodes_[0].prev = nodes_[0].next = 0;
    free_head_ = 0;
    count_ = 0;
  }

  T& operator[](ListId id) { return nodes_[id].element; }
  const T& operator[](ListId id) const { return nodes_[id].element; }
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Number of element nodes the array holds (used or free).
  int capacity() const { return (int)nodes_.size() - 1; }

  // Insertion order: for (ListId id = Begin(); id != End(); id = Next(id)).
  ListId Begin() const { return nodes_[0].next; }
  ListId End() const { return 0; }
  ListId Next(ListId id) const { return nodes_[id].next; }
  ListId Last() const { return nodes_[0].prev; }

 private:
  struct Node {
    T element = T();
    ListId prev = 0;
    ListId next = 0;
  };

  void Grow() {
    int capacity = count_ <= 0 ? 10 : 2 * count_;
    int first_new = count_ + 1;
    nodes_.resize(capacity + 1);
    for (int i = first_new; i <= capacity; ++i) nodes_[i].next = i < capacity ? i + 1 : 0;
    free_head_ = first_new;
  }

  std::vector<Node> nodes_;
  ListId free_head_;
  int count_;
};

class QuibFrame {
 public:
  // A request, travelling up the tree, that a rectangle of the issuing frame be scrolled into
  // view (or centred). Destroyed by whoever dispatches it.
  class Ping {
   public:
    Ping(QuibFrame* frame, bool center) : frame_(frame), center_(center) {}
    virtual ~Ping() {}
    // The rectangle in the issuing frame's own coordinates, corners inclusive.
    virtual void GetRect(int* x1, int* y1, int* x2, int* y2) const = 0;
    QuibFrame* GetFrame() const { return frame_; }
    bool IsCenter() const { return center_; }

   private:
    QuibFrame* frame_;
    bool center_;
  };

  class AbsolutePing : public Ping {
   public:
    AbsolutePing(QuibFrame* frame, int x1, int y1, int x2, int y2, bool center)
        : Ping(frame, center), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    void GetRect(int* x1, int* y1, int* x2, int* y2) const override;

   private:
    int x1_, y1_, x2_, y2_;
  };

  // Fractions of the frame's size at the time of dispatch.
  class RelativePing : public Ping {
   public:
    RelativePing(QuibFrame* frame, float f1, float f2, float f3, float f4, bool center)
        : Ping(frame, center), f1_(f1), f2_(f2), f3_(f3), f4_(f4) {}
    void GetRect(int* x1, int* y1, int* x2, int* y2) const override;

   private:
    float f1_, f2_, f3_, f4_;
  };

  QuibFrame();
  // A frame must be detached from its parent before it is destroyed.
  virtual ~QuibFrame();
  QuibFrame(const QuibFrame&) = delete;
  QuibFrame& operator=(const QuibFrame&) = delete;

  virtual std::string GetType() const { return "QuibFrame"; }
  virtual void Render() = 0;
  virtual bool OnKeyEvent(const KeyEvent& event, bool gained_focus) { return false; }
  virtual void Think(int dt) {}
  virtual void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2);
  virtual bool IsFocusMagnet(const KeyEvent& event) { return false; }
  virtual bool IsPointVisible(int px, int py) const;
  virtual bool IsPointVisibleInFocusFrame(int px, int py) const;
  // Only called through UpdateSize, with both values at least 1.
  virtual void RecomputeSize(int recommended_width, int recommended_height);
  virtual void OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center);
  virtual void OnFocusChange() {}
  virtual void DirtyAllSizes() { DirtySize(); }
  virtual std::string GetContextString(bool include_children, bool include_parents,
                                       const std::string& prefix) const;
  virtual void SetWindow(QuibWindow* window) { window_ = window; }
  virtual void RegisterFocusFrames() {}
  virtual void UnregisterFocusFrames() {}
  virtual void SetFocusFrame(FocusFrame* frame) { focus_frame_ = frame; }
  virtual void PropagateFocusChange() { OnFocusChange(); }

  QuibFrame* GetParent() const { return parent_; }
  QuibWindow* GetWindow() const { return window_; }
  FocusFrame* GetFocusFrame() const { return focus_frame_; }
  int GetX() const { return x_; }
  int GetY() const { return y_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetX2() const { return x_ + width_ - 1; }
  int GetY2() const { return y_ + height_ - 1; }
  int GetClipX1() const { return clip_x1_; }
  int GetClipY1() const { return clip_y1_; }
  int GetClipX2() const { return clip_x2_; }
  int GetClipY2() const { return clip_y2_; }

  // Hidden frames are still sized, positioned and given keys; only drawing is skipped.
  void Show() { is_visible_ = true; }
  void Hide() { is_visible_ = false; }
  bool IsVisible() const { return is_visible_; }

  // For the containers, when a child is attached (or detached with null).
  void SetParent(QuibFrame* parent);
  // Marks the cached size dirty here and upwards to the first ancestor already dirty.
  void DirtySize();
  // Sizes are computed only here, and only when the recommended size changed or is dirty.
  void UpdateSize(int recommended_width, int recommended_height);

  bool IsInFocus() const;
  bool IsPrimaryFocus() const;

  void NewAbsolutePing(int x1, int y1, int x2, int y2, bool center);
  void NewRelativePing(float f1, float f2, float f3, float f4, bool center);

  std::string GetContextString() const { return GetContextString(true, true, ""); }

  // Dispatches every pending ping issued in `window`'s tree and drops those of frames outside
  // any window. The window calls it once per pass, after positioning.
  static void DispatchPendingPings(QuibWindow* window);

 protected:
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void SetToMaxSize(int max_width, int max_height, float aspect_ratio);
  // Queues a ping of this frame's own kind (or dispatches it at once while the window does).
  void AddPing(Ping* ping);

 private:
  static void DispatchPing(Ping* ping);

  QuibFrame* parent_;
  QuibWindow* window_;
  int cached_recommended_width_, cached_recommended_height_;
  int width_, height_;
  int x_, y_;
  int clip_x1_, clip_y1_, clip_x2_, clip_y2_;
  FocusFrame* focus_frame_;
  bool is_visible_;

  // Asks for the window directly when it demands the focus.
  friend class FocusFrame;
};

class SingleParentFrame : public QuibFrame {
 public:
  explicit SingleParentFrame(QuibFrame* child = 0);
  ~SingleParentFrame() override;

  QuibFrame* GetChild() const { return child_; }
  // Destroys the old child, if any.
  void SetChild(QuibFrame* child);
  // Hands the child back to the caller, who then owns it.
  QuibFrame* RemoveChildNoDelete();

  std::string GetType() const override { return "SingleParentFrame"; }
  void Render() override;
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void Think(int dt) override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  bool IsFocusMagnet(const KeyEvent& event) override;
  void RecomputeSize(int recommended_width, int recommended_height) override;
  void DirtyAllSizes() override;
  std::string GetContextString(bool include_children, bool include_parents,
                               const std::string& prefix) const override;
  using QuibFrame::GetContextString;
  void SetWindow(QuibWindow* window) override;
  void RegisterFocusFrames() override;
  void UnregisterFocusFrames() override;
  void SetFocusFrame(FocusFrame* frame) override;
  void PropagateFocusChange() override;

 private:
  // Keys go to the child only when it is not a focus unit of its own.
  bool ChildTakesKeys() const;

  QuibFrame* child_;
};

class MultiParentFrame : public QuibFrame {
 public:
  MultiParentFrame() {}
  ~MultiParentFrame() override;

  ListId AddChild(QuibFrame* frame);
  // Neither removal marks this frame dirty; subclasses sized by their children do.
  void RemoveChild(ListId id);
  QuibFrame* RemoveChildNoDelete(ListId id);
  void ClearChildren();
  QuibFrame* GetChild(ListId id) const { return children_[id]; }
  int GetNumChildren() const { return children_.size(); }
  ListId BeginChildren() const { return children_.Begin(); }
  ListId EndChildren() const { return children_.End(); }
  ListId NextChild(ListId id) const { return children_.Next(id); }

  std::string GetType() const override { return "MultiParentFrame"; }
  void Render() override;
  bool OnKeyEvent(const KeyEvent& event, bool gained_focus) override;
  void Think(int dt) override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  bool IsFocusMagnet(const KeyEvent& event) override;
  void RecomputeSize(int recommended_width, int recommended_height) override;
  void DirtyAllSizes() override;
  std::string GetContextString(bool include_children, bool include_parents,
                               const std::string& prefix) const override;
  using QuibFrame::GetContextString;
  void SetWindow(QuibWindow* window) override;
  void RegisterFocusFrames() override;
  void UnregisterFocusFrames() override;
  void SetFocusFrame(FocusFrame* frame) override;
  void PropagateFocusChange() override;

 private:
  List<QuibFrame*> children_;
};

// Free placement in layers: each child is pinned to a point given as a fraction of the
// tableau's size, aligned to it by a fraction of its own size, and drawn in depth order
// (lower first; among equal depths the one added or re-layered last on top).
class TableauFrame : public MultiParentFrame {
 public:
  TableauFrame() : order_dirty_(false) {}

  ListId AddChild(QuibFrame* frame, float rel_x, float rel_y, float horz_justify, float vert_justify, int depth);
  void RemoveChild(ListId id);
  QuibFrame* RemoveChildNoDelete(ListId id);
  void ClearChildren();

  void SetChildPosition(ListId id, float rel_x, float rel_y);
  void SetChildJustification(ListId id, float horz_justify, float vert_justify);
  // Always brings the child to the top of its depth, even when the depth is unchanged.
  void SetChildDepth(ListId id, int depth);
  void MoveChild(ListId id, float rel_x, float rel_y, int depth);

  float GetChildRelX(ListId id) const { return child_pos_[id].rel_x; }
  float GetChildRelY(ListId id) const { return child_pos_[id].rel_y; }
  float GetChildHorzJustify(ListId id) const { return child_pos_[id].horz_justify; }
  float GetChildVertJustify(ListId id) const { return child_pos_[id].vert_justify; }
  int GetChildDepth(ListId id) const { return child_pos_[id].depth; }

  std::string GetType() const override { return "TableauFrame"; }
  void Render() override;
  void SetPosition(int x, int y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) override;
  void RecomputeSize(int recommended_width, int recommended_height) override;

 private:
  struct Placement {
    float horz_justify = 0;
    float vert_justify = 0;
    float rel_x = 0;
    float rel_y = 0;
    int depth = 0;
    int order_index = 0;
  };

  void SortOrder();

  List<Placement> child_pos_;
  // Draw order; removed or re-layered entries hold 0 until the next sort.
  std::vector<ListId> ordered_children_;
  bool order_dirty_;
};

// The frame that marks a unit of keyboard focus: it and every frame below it, down to the next
// nested focus frame, report it as their focus frame. On joining a window's tree it registers
// in the window's top focus layer; the window routes key events to the unit in focus and then
// outwards through the enclosing units.
class FocusFrame : public SingleParentFrame {
 public:
  explicit FocusFrame(QuibFrame* child = 0);
  // Destroys the child while this is still a focus frame: the frames of the unit ask their focus
  // frame whether it is focused as they leave.
  ~FocusFrame() override;

  // Only a unit without nested units of its own layer may hold its layer's focus.
  bool CanBePrimaryFocus() const { return nested_focus_count_ == 0; }
  bool IsFocused() const { return in_focus_; }
  // Called by the window only; tells every frame of the unit, not the nested units.
  void SetIsInFocus(bool in_focus);
  // Takes the focus of its layer; the frame must be in a window.
  void DemandFocus();

  // The focus frame of the parent, or null.
  FocusFrame* GetEnclosingFocusFrame() const;
  // Ring links, layer and nested count are meaningful only while registered.
  FocusFrame* GetNextFocus() const { return next_; }
  FocusFrame* GetPrevFocus() const { return prev_; }
  int GetLayer() const { return layer_; }
  int GetNestedFocusCount() const { return nested_focus_count_; }

  std::string GetType() const override { return "FocusFrame"; }
  void RegisterFocusFrames() override;
  void UnregisterFocusFrames() override;
  // The unit keeps pointing at this frame, and an outer unit's focus change stops here.
  void SetFocusFrame(FocusFrame* frame) override {}
  void PropagateFocusChange() override {}

 private:
  // The window keeps the rings.
  friend class QuibWindow;

  FocusFrame* next_;
  FocusFrame* prev_;
  bool in_focus_;
  int layer_;
  int nested_focus_count_;
};

#endif
