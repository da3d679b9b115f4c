// The frame tree: List ids, the sizing and positioning protocol, pings, context strings and
// the tableau's placement and drawing order.
#include "core/QuibFrameBase.h"

#include "base/Base.h"
#include "core/QuibWindow.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

// A leaf that records what the protocol asks of it; its size follows a fixed rule.
class ProbeFrame : public QuibFrame {
 public:
  // A width or height of -1 means "take whatever is offered", while zero or more is a fixed size.
  // The log may be null, and then rendering records nothing.
  ProbeFrame(std::vector<std::string>* log = 0, const std::string& name = "", int w = -1, int h = -1)
      : log_(log), name_(name), fixed_w_(w), fixed_h_(h) {}
  void Render() override {
    if (log_) log_->push_back(name_);
  }
  void RecomputeSize(int w, int h) override {
    recomputes++;
    last_w = w;
    last_h = h;
    SetSize(fixed_w_ >= 0 ? fixed_w_ : w, fixed_h_ >= 0 ? fixed_h_ : h);
  }
  // Keeps the rectangle and the center flag as five ints, so that one vector comparison checks a
  // whole ping.
  void OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) override {
    pings.push_back({x1, y1, x2, y2, center ? 1 : 0});
  }
  // Changing the rule alone would leave the cached size standing. DirtySize makes the next
  // UpdateSize from the root reach this leaf again.
  void Resize(int w, int h) {
    fixed_w_ = w;
    fixed_h_ = h;
    DirtySize();
  }
  int recomputes = 0, last_w = 0, last_h = 0;
  std::vector<std::vector<int>> pings;

 private:
  std::vector<std::string>* log_;
  std::string name_;
  int fixed_w_, fixed_h_;
};

// A container that receives its children's pings, with a size rule counted like the leaf's.
class CatchingParent : public MultiParentFrame {
 public:
  // Records the ping and does not call the base handler, so the climb ends here.
  void OnChildPing(QuibFrame* child, int x1, int y1, int x2, int y2, bool center) override {
    pings.push_back({x1, y1, x2, y2, center ? 1 : 0});
  }
  void RecomputeSize(int w, int h) override {
    recomputes++;
    // The base rule sizes the children and derives the container's size from them. Only the count
    // is added here.
    MultiParentFrame::RecomputeSize(w, h);
  }
  std::vector<std::vector<int>> pings;
  int recomputes = 0;
};

}  // namespace

TEST(List, IdsAreReusedMostRecentFirstAndSurviveGrowth) {
  List<int> list;
  EXPECT_EQ(list.Begin(), list.End());
  // Ids start at 1 and are handed out in sequence until something is erased.
  EXPECT_EQ(list.push_back(10), 1);
  EXPECT_EQ(list.push_back(20), 2);
  EXPECT_EQ(list.push_back(30), 3);
  EXPECT_EQ(list.erase(2), 3) << "erase yields the following id";
  EXPECT_EQ(list.push_back(40), 2) << "the freed id comes back first";
  std::vector<int> order;
  for (ListId id = list.Begin(); id != list.End(); id = list.Next(id)) order.push_back(list[id]);
  // Iteration follows insertion order and not id order: 40 holds the reused id 2 but was pushed
  // last, so it comes after 30.
  EXPECT_EQ(order, (std::vector<int>{10, 30, 40}));

  // Ten element nodes at first; the eleventh element doubles the count.
  for (int i = 4; i <= 10; ++i) EXPECT_EQ(list.push_back(i * 10), i);
  // Three elements were live before the loop and it pushed seven more, so the ten nodes are now
  // exactly full.
  EXPECT_EQ(list.capacity(), 10);
  EXPECT_EQ(list.push_back(110), 11);
  EXPECT_EQ(list.capacity(), 20);
  // Growing must keep every id attached to its element, including the reused id 2.
  EXPECT_EQ(list[1], 10);
  EXPECT_EQ(list[2], 40);
  EXPECT_EQ(list[11], 110);
  EXPECT_EQ(list.size(), 11);

  // Two frees: the later one is handed out first, then the earlier, then fresh nodes.
  list.erase(5);
  list.erase(9);
  EXPECT_EQ(list.push_back(1), 9);
  EXPECT_EQ(list.push_back(2), 5);
  // Both freed ids are used up and eleven elements are live, so the next id is a fresh 12.
  EXPECT_EQ(list.push_back(3), 12);

  // Clearing also restarts the numbering. Ids kept from before the clear would then name new
  // elements.
  list.clear();
  EXPECT_EQ(list.size(), 0);
  EXPECT_EQ(list.push_back(7), 1);
}

// Ids depend only on the sequence of calls and not on the element type or value, so two lists
// driven in step can share ids.
TEST(List, SameCallsGiveSameIds) {
  List<int> a;
  List<std::string> b;
  // A positive entry pushes one element and a negative one erases that id. The first steps give
  // ids 1, 2, 3, free 2 and hand it out again, then free 1 and 3, which return as 3 and then 1.
  // The long run of pushes goes past ten elements, so growth is covered too.
  std::vector<int> ops = {1, 1, 1, -2, 1, -1, -3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -5, 1};
  for (int op : ops) {
    if (op > 0)
      EXPECT_EQ(a.push_back(0), b.push_back("x"));
    else
      EXPECT_EQ(a.erase(-op), b.erase(-op));
  }
}

TEST(QuibFrameLayout, UpdateSizeIsCachedAndClampsToOne) {
  ProbeFrame frame;
  // Both sides are raised to 1 before RecomputeSize sees them, so a size rule never has to handle
  // zero or negative room here.
  frame.UpdateSize(0, -5);
  EXPECT_EQ(frame.recomputes, 1);
  EXPECT_EQ(frame.last_w, 1);
  EXPECT_EQ(frame.last_h, 1);
  frame.UpdateSize(0, -5);
  EXPECT_EQ(frame.recomputes, 1) << "the unclamped request is what is cached";
  // The frame would be offered the same 1 x 1 as before, but the request differs from the cached
  // (0, -5), so it is recomputed once more.
  frame.UpdateSize(1, 1);
  EXPECT_EQ(frame.recomputes, 2);
  frame.UpdateSize(1, 1);
  EXPECT_EQ(frame.recomputes, 2);
}

TEST(QuibFrameLayout, DirtyLeafRecomputesEveryAncestorOnly) {
  // root -> middle -> {leaf, sibling}
  CatchingParent root;
  CatchingParent* middle = new CatchingParent;
  ProbeFrame* leaf = new ProbeFrame(0, "", 30, 10);
  ProbeFrame* sibling = new ProbeFrame(0, "", 50, 5);
  root.AddChild(middle);
  middle->AddChild(leaf);
  middle->AddChild(sibling);
  root.UpdateSize(100, 80);
  // A MultiParentFrame is as large as its largest child on each axis: max(30, 50) = 50 wide and
  // max(10, 5) = 10 high, and root takes that over from middle.
  EXPECT_EQ(root.GetWidth(), 50);
  EXPECT_EQ(root.GetHeight(), 10);
  // The same request with nothing dirty stops at the root's cache, so no descendant is asked
  // again.
  root.UpdateSize(100, 80);
  EXPECT_EQ(root.recomputes, 1);
  EXPECT_EQ(leaf->recomputes, 1);

  // The dirty mark travels from the leaf up through middle to root. Without it on every ancestor,
  // the root's cache would answer and the new width of 70 would never be seen.
  leaf->Resize(70, 10);
  root.UpdateSize(100, 80);
  EXPECT_EQ(root.recomputes, 2);
  EXPECT_EQ(middle->recomputes, 2);
  EXPECT_EQ(leaf->recomputes, 2);
  EXPECT_EQ(sibling->recomputes, 1) << "a clean sibling keeps its cached size";
  EXPECT_EQ(root.GetWidth(), 70);

  // This goes the other way, down the tree: even the sibling, whose own rule never changed, has to
  // recompute.
  root.DirtyAllSizes();
  root.UpdateSize(100, 80);
  EXPECT_EQ(sibling->recomputes, 2);
  EXPECT_EQ(leaf->recomputes, 3);
}

TEST(QuibFrameLayout, AddingDirtiesRemovingDoesNot) {
  CatchingParent root;
  ListId a = root.AddChild(new ProbeFrame(0, "", 10, 10));
  root.UpdateSize(100, 100);
  EXPECT_EQ(root.recomputes, 1);
  // Removal leaves the cached size alone, so code that needs the container to shrink has to dirty
  // it itself.
  root.RemoveChild(a);
  root.UpdateSize(100, 100);
  EXPECT_EQ(root.recomputes, 1);
  EXPECT_EQ(root.GetWidth(), 10) << "the old size stands until something dirties it";
  root.AddChild(new ProbeFrame(0, "", 20, 20));
  root.UpdateSize(100, 100);
  EXPECT_EQ(root.recomputes, 2);
  // The recomputation looks only at the children present now: the removed 10 x 10 child plays no
  // part.
  EXPECT_EQ(root.GetWidth(), 20);
}

TEST(QuibFrameLayout, PointVisibilityUsesFrameAndClip) {
  ProbeFrame frame;
  frame.UpdateSize(10, 4);
  // The arguments are the corner, then the clip rectangle with inclusive ends. The frame covers
  // columns 5..14 and rows 6..9, and the clip cuts the columns to 5..12, so (12, 9) is the last
  // visible point.
  frame.SetPosition(5, 6, 0, 0, 12, 100);
  struct Case {
    int x, y;
    bool visible;
  } cases[] = {{5, 6, true},    {14, 9, false} /* outside the clip */, {12, 9, true},
               {15, 6, false} /* (x + width, y) */, {4, 6, false}, {5, 10, false}, {5, 9, true}};
  for (const Case& c : cases) EXPECT_EQ(frame.IsPointVisible(c.x, c.y), c.visible) << c.x << "," << c.y;
  // The far corner comes from position and size alone, 5 + 10 - 1 = 14, and ignores the clip that
  // ends at 12.
  EXPECT_EQ(frame.GetX2(), 14);
  EXPECT_EQ(frame.GetY2(), 9);
}

TEST(QuibFramePings, ClimbConvertedIntoParentCoordinates) {
  QuibWindow window;
  CatchingParent* top = new CatchingParent;
  MultiParentFrame* middle = new MultiParentFrame;
  ProbeFrame* child = new ProbeFrame(0, "", 10, 4);
  window.AddFrame(top, 0, 0, 0, 0, 0);
  top->AddChild(middle);
  middle->AddChild(child);
  // The child was added below top after top had joined the window, and it still finds the window
  // through its ancestors.
  EXPECT_EQ(child->GetWindow(), &window);
  top->SetPosition(100, 200, 0, 0, 1000, 1000);
  middle->SetPosition(120, 205, 0, 0, 1000, 1000);
  child->SetPosition(130, 210, 0, 0, 1000, 1000);
  // The relative ping below is scaled by the child's size, so the child must have its 10 x 4
  // before the pings are dispatched.
  child->UpdateSize(1, 1);

  child->NewRelativePing(0, 0, 1, 1, true);
  child->NewAbsolutePing(-1, 2, 3, 4, false);
  EXPECT_TRUE(top->pings.empty()) << "pings wait for the window's dispatch";
  QuibFrame::DispatchPendingPings(&window);
  // Each climbs through the middle frame's default handler: +10,+5 then +20,+5.
  ASSERT_EQ(top->pings.size(), 2u);
  // The relative ping covers 0, 0 to 9, 3 in the child. The child lies 10, 5 from middle and
  // middle lies 20, 5 from top, so it arrives as 30, 10 to 39, 13.
  EXPECT_EQ(top->pings[0], (std::vector<int>{30, 10, 39, 13, 1}));
  EXPECT_EQ(top->pings[1], (std::vector<int>{29, 12, 33, 14, 0}));

  // A ping of a frame outside any window still reaches its parent at the window's dispatch; one
  // that reaches a parentless frame, windowed or not, dies there.
  CatchingParent outside;
  ProbeFrame* inner = new ProbeFrame(0, "", 10, 4);
  outside.AddChild(inner);
  outside.SetPosition(0, 0, 0, 0, 100, 100);
  inner->SetPosition(7, 3, 0, 0, 100, 100);
  ProbeFrame orphan;
  orphan.NewAbsolutePing(0, 0, 1, 1, false);
  inner->NewAbsolutePing(0, 0, 1, 1, true);
  top->NewAbsolutePing(0, 0, 1, 1, false);
  QuibFrame::DispatchPendingPings(&window);
  // A second dispatch must deliver nothing more: the counts below hold only if a delivered ping
  // leaves the queue.
  QuibFrame::DispatchPendingPings(&window);
  EXPECT_EQ(top->pings.size(), 2u);
  ASSERT_EQ(outside.pings.size(), 1u);
  // The inner frame sits 7, 3 from its parent's corner, so 0, 0 to 1, 1 becomes 7, 3 to 8, 4.
  EXPECT_EQ(outside.pings[0], (std::vector<int>{7, 3, 8, 4, 1}));
}

TEST(QuibFramePings, RelativePingCoversTheWholeFrame) {
  ProbeFrame frame;
  frame.UpdateSize(10, 4);
  QuibFrame::RelativePing ping(&frame, 0, 0, 1, 1, false);
  int x1, y1, x2, y2;
  ping.GetRect(&x1, &y1, &x2, &y2);
  // The far corner is inclusive: a fraction of 1 means the last column and row, 9 and 3, and not
  // 10 and 4.
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({0, 0, 9, 3}));
  QuibFrame::RelativePing half(&frame, 0.5f, 0.5f, 0.55f, -0.5f, false);
  half.GetRect(&x1, &y1, &x2, &y2);
  // The near corner scales with the size and the far corner with the size less one: 10 x 0.5 = 5
  // and 4 x 0.5 = 2, then 9 x 0.55 = 4.95 -> 4 and 3 x -0.5 = -1.5 -> -1. Rounding down would give
  // -2 for the last.
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({5, 2, 4, -1})) << "truncated toward zero";
}

TEST(QuibFramePings, PendingPingDiesWithItsFrame) {
  CatchingParent parent;
  ProbeFrame* child = new ProbeFrame(0, "", 10, 4);
  ListId id = parent.AddChild(child);
  child->NewAbsolutePing(1, 2, 3, 4, false);
  // The child has to be detached before the delete, because destroying a frame that still has a
  // parent is a fatal error.
  delete parent.RemoveChildNoDelete(id);
  // Nothing left to dispatch: a stale ping would touch freed memory here.
  QuibFrame::DispatchPendingPings(0);
  EXPECT_TRUE(parent.pings.empty());
}

TEST(QuibFrameContext, TreeLinesWithPrefixes) {
  TableauFrame root;
  // This one stays empty and so is 0 x 0. The far corner is position + size - 1, which is why it
  // prints as (-1, -1).
  MultiParentFrame* first = new MultiParentFrame;
  MultiParentFrame* second = new MultiParentFrame;
  root.AddChild(first, 0, 0, 0, 0, 0);
  root.AddChild(second, 0, 0, 0, 0, 0);
  // ProbeFrame does not override the type name, so it appears in the lines as a plain QuibFrame.
  second->AddChild(new ProbeFrame(0, "", 4, 3));
  second->AddChild(new SingleParentFrame(new ProbeFrame(0, "", 2, 2)));
  root.UpdateSize(40, 30);
  root.SetPosition(0, 0, 0, 0, 39, 29);

  EXPECT_EQ(root.GetContextString(),
            "TableauFrame: (0, 0) - (39, 29)\n"
            "+MultiParentFrame: (0, 0) - (-1, -1)\n"
            "+MultiParentFrame: (0, 0) - (3, 2)\n"
            " +QuibFrame: (0, 0) - (3, 2)\n"
            " +SingleParentFrame: (0, 0) - (1, 1)\n"
            "  +QuibFrame: (0, 0) - (1, 1)\n");
  // Asked of an inner frame, the string starts with its ancestors, without a prefix, and then goes
  // on with the frame's own subtree. The sibling "first" is left out.
  EXPECT_EQ(second->GetContextString(),
            "TableauFrame: (0, 0) - (39, 29)\n"
            "MultiParentFrame: (0, 0) - (3, 2)\n"
            "+QuibFrame: (0, 0) - (3, 2)\n"
            "+SingleParentFrame: (0, 0) - (1, 1)\n"
            " +QuibFrame: (0, 0) - (1, 1)\n")
      << "a line printed with an empty prefix has no \"+\"";
  // With both flags false, neither ancestors nor children are printed. The last character of the
  // prefix gives way to the "+", so "ab" becomes "a+".
  EXPECT_EQ(second->GetContextString(false, false, "ab"), "a+MultiParentFrame: (0, 0) - (3, 2)\n");
}

// The relative position names a point in the tableau and the justification says which part of the
// child lies on it. The child is offered the largest size that still fits around that point. At
// 0.25 with justification 0 it has the 0.75 to the right, 800 x 0.75 = 600; at 0.1, centered, only
// twice the 0.1 on the left.
TEST(TableauFrame, PlacementAndOfferedSize) {
  struct Case {
    float rx, ry, hj, vj;
    int offered_w, offered_h, x, y;
  } cases[] = {
      {0.5f, 0.5f, 0.5f, 0.5f, 800, 600, 350, 275},
      {0.25f, 1, 0, 1, 600, 600, 200, 550},
      {0.1f, 0, 0.5f, 0, 160, 600, 30, 0},  // W x 0.2
      {1, 1, 1, 1, 800, 600, 700, 550},
      {0, 0, 1, 1, 0 /* clamped to 1 */, 0, -100, -50},
  };
  for (const Case& c : cases) {
    TableauFrame tableau;
    ProbeFrame* child = new ProbeFrame(0, "", 100, 50);
    tableau.AddChild(child, c.rx, c.ry, c.hj, c.vj, 0);
    tableau.UpdateSize(800, 600);
    tableau.SetPosition(0, 0, 0, 0, 799, 599);
    EXPECT_EQ(tableau.GetWidth(), 800);
    EXPECT_EQ(child->last_w, std::max(c.offered_w, 1)) << c.rx << " " << c.hj;
    EXPECT_EQ(child->last_h, std::max(c.offered_h, 1)) << c.ry << " " << c.vj;
    // The position uses the child's actual size and not the offered one: in the first case 800 x
    // 0.5 - 100 x 0.5 = 350. The last case gives -100, as nothing pulls a child back inside.
    EXPECT_EQ(child->GetX(), c.x) << c.rx << " " << c.hj;
    EXPECT_EQ(child->GetY(), c.y) << c.ry << " " << c.vj;
    EXPECT_EQ(child->GetClipX2(), 799) << "children get the tableau's own visible rectangle";
  }
}

TEST(TableauFrame, PlacementIsRelativeToTheTableauCorner) {
  TableauFrame tableau;
  ProbeFrame* child = new ProbeFrame(0, "", 10, 10);
  tableau.AddChild(child, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  tableau.UpdateSize(101, 51);
  // The clip ends at 10, 10, well short of where the child lands, and has no influence on the
  // placement.
  tableau.SetPosition(7, 9, 0, 0, 10, 10);
  // 101 x 0.5 - 10 x 0.5 = 45.5 -> 45; 51 x 0.5 - 5 = 20.5 -> 20
  EXPECT_EQ(child->GetX(), 7 + 45);
  EXPECT_EQ(child->GetY(), 9 + 20);
}

TEST(TableauFrame, DrawOrderFollowsDepthThenLastLayered) {
  std::vector<std::string> drawn;
  TableauFrame tableau;
  ListId p = tableau.AddChild(new ProbeFrame(&drawn, "P"), 0, 0, 0, 0, 0);
  ListId q = tableau.AddChild(new ProbeFrame(&drawn, "Q"), 0, 0, 0, 0, 0);
  ListId r = tableau.AddChild(new ProbeFrame(&drawn, "R"), 0, 0, 0, 0, 0);
  // The log is emptied before each pass, so the string holds the names of one Render call in
  // drawing order.
  auto draw = [&]() {
    drawn.clear();
    tableau.Render();
    std::string s;
    for (const std::string& d : drawn) s += d;
    return s;
  };
  EXPECT_EQ(draw(), "PQR");
  // The depth does not change, but setting it layers the child anew, so P moves behind its equals
  // in the order and is drawn last, on top.
  tableau.SetChildDepth(p, 0);
  EXPECT_EQ(draw(), "QRP");
  tableau.SetChildDepth(r, -1);
  EXPECT_EQ(draw(), "RQP");
  EXPECT_EQ(tableau.GetChildDepth(r), -1);

  // Remove one and add another in the same pass: only live children, in depth order.
  tableau.RemoveChild(q);
  // S joins R at depth -1. Among equal depths the newcomer is drawn later, which gives R, S and
  // then P at depth 0.
  ListId s = tableau.AddChild(new ProbeFrame(&drawn, "S"), 0, 0, 0, 0, -1);
  EXPECT_EQ(s, q) << "the freed id is reused";
  EXPECT_EQ(draw(), "RSP");

  // Depth 5 moves R from the first place to the last, after P at depth 0.
  tableau.MoveChild(r, 0.5f, 0.5f, 5);
  tableau.GetChild(s)->Hide();
  EXPECT_EQ(draw(), "PR") << "hidden children are skipped";
  EXPECT_FLOAT_EQ(tableau.GetChildRelX(r), 0.5f);

  // The caller now owns the frame. Its parent is cleared, which is what makes the delete below
  // legal.
  QuibFrame* detached = tableau.RemoveChildNoDelete(p);
  EXPECT_EQ(detached->GetParent(), nullptr);
  delete detached;
  EXPECT_EQ(draw(), "R");
  tableau.ClearChildren();
  EXPECT_EQ(tableau.GetNumChildren(), 0);
  EXPECT_EQ(draw(), "");
}

TEST(TableauFrame, PositionAndJustificationDirtyTheChildDepthDoesNot) {
  TableauFrame tableau;
  ProbeFrame* child = new ProbeFrame(0, "", 10, 10);
  ListId id = tableau.AddChild(child, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  tableau.UpdateSize(100, 100);
  EXPECT_EQ(child->recomputes, 1);
  // Depth affects only the drawing order, so the cached sizes stay valid.
  tableau.SetChildDepth(id, 3);
  tableau.UpdateSize(100, 100);
  EXPECT_EQ(child->recomputes, 1);
  tableau.MoveChild(id, 0.5f, 0.5f, 3);
  tableau.UpdateSize(100, 100);
  EXPECT_EQ(child->recomputes, 2) << "moving marks the child dirty even when nothing changes";
  // The justification is the same as before too, and the child is still marked dirty: the setters
  // do not compare old and new values.
  tableau.SetChildJustification(id, 0.5f, 0.5f);
  tableau.UpdateSize(100, 100);
  EXPECT_EQ(child->recomputes, 3);
}

TEST(MultiParentFrame, RenderSkipsChildrenOutsideTheVisibleRectangle) {
  std::vector<std::string> drawn;
  MultiParentFrame parent;
  ProbeFrame* a = new ProbeFrame(&drawn, "A", 10, 10);
  ProbeFrame* b = new ProbeFrame(&drawn, "B", 10, 10);
  parent.AddChild(a);
  parent.AddChild(b);
  parent.UpdateSize(100, 100);
  parent.SetPosition(0, 0, 10, 0, 20, 20);
  // Both children sit at the parent's corner (0..9): left of the visible rectangle.
  parent.Render();
  EXPECT_TRUE(drawn.empty());
  // The child is moved directly, without the parent. Its own clip is empty of column 10, so what
  // decides is its bounds against the parent's visible rectangle, where a single shared column is
  // enough.
  b->SetPosition(1, 0, 0, 0, 0, 0);  // now 1..10 meets x = 10
  parent.Render();
  EXPECT_EQ(drawn, std::vector<std::string>{"B"});
}

TEST(FocusFrame, KeysStopAtANestedFocusUnit) {
  // Counts the keys that reach it and reports each one as handled.
  struct KeyProbe : ProbeFrame {
    bool OnKeyEvent(const KeyEvent& e, bool gained) override {
      seen++;
      return true;
    }
    int seen = 0;
  };
  MultiParentFrame parent;
  KeyProbe* plain = new KeyProbe;
  KeyProbe* inside = new KeyProbe;
  FocusFrame* unit = new FocusFrame(inside);
  parent.AddChild(plain);
  parent.AddChild(unit);
  KeyEvent event;
  event.type = KeyEvent::Press;
  EXPECT_TRUE(parent.OnKeyEvent(event, false));
  EXPECT_EQ(plain->seen, 1);
  EXPECT_EQ(inside->seen, 0);
  // The lookup finds the focus frame that encloses the child. A frame with none above it gets
  // null.
  EXPECT_EQ(inside->GetFocusFrame(), unit);
  EXPECT_EQ(plain->GetFocusFrame(), nullptr);
  EXPECT_TRUE(unit->OnKeyEvent(event, false)) << "inside its own unit the child gets the keys";
  EXPECT_EQ(inside->seen, 1);
}

TEST(QuibFrameDeathTest, DestroyingAnAttachedFrameIsFatal) {
  // The statement runs in a separate process, so the fatal exit does not end the test program. The
  // pattern is matched against stderr, which is why the handler prints the message there.
  EXPECT_EXIT(
      {
        SetFatalErrorHandler([](const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); });
        MultiParentFrame parent;
        ProbeFrame* child = new ProbeFrame;
        parent.AddChild(child);
        delete child;
      },
      ::testing::ExitedWithCode(255), "GetParent\\(\\) == 0");
}
