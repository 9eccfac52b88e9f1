// Split markers placing their piece: the rigid move that lands the split copies on their originals,
// the translation-only move of a marker made while angles are ignored, a guide pair that does not
// fit, the fit test of a line copy, and discarding a marker (the copy merges back).

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

using V = ZRV2_vector_2d;

class SplitMarkerPlacementTest : public ::testing::Test {
 protected:
  SplitMarkerPlacementTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~SplitMarkerPlacementTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    ZRV_delete_dimension_system(h);
  }

  ZRV2_g_node* point(double x, double y) { return ZRV_add_g(h, app.add_point(x, y)); }
  ZRV2_g_node* line(double x, double y, double dx, double dy) { return ZRV_add_g(h, app.add_line(x, y, dx, dy)); }
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b) { return join_kind(a, b, DISTANCE); }
  ZRV2_g_node* copy_of(ZRV2_g_node* g) { return zrv2_create_split_copy(g, &radii, &copies); }
  static V at(ZRV2_g_node* g) {
    V p;
    g->geometry_object()->reference_point(p, 1);
    return p;
  }
  static void move(ZRV2_g_node* g, const ZRV2_transform_2d& t) { g->geometry_object()->apply_transform(t, 1); }
  static void expect_at(ZRV2_g_node* g, V want) {
    const V p = at(g);
    EXPECT_NEAR(p.x, want.x, 1e-9);
    EXPECT_NEAR(p.y, want.y, 1e-9);
  }
  ZRV2_idimension_system* sys() const { return h->manager->root_system; }
  // Four distances to free points leave a point no level-0 resolution.
  void over_hold(ZRV2_g_node* g) {
    for (int i = 0; i < 4; ++i) join(g, point(10.0 + i, 7.0 * i));
  }
  // Four angles to free lines leave a line no level-0 resolution.
  void over_turn(ZRV2_g_node* g) {
    for (int i = 0; i < 4; ++i) join_kind(g, line(0, 5, 1, 0.1 * i + 3), ANGLE);
  }
  ZRV2_d_node* join_kind(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }
  // The renormalise pair of `kind` between the originals (a, b) and between the marker's ends
  // (a1, b1); the marker's own constraint is returned.
  ZRV2_renormalise_d_node* renormalise_pair(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* a1, ZRV2_g_node* b1,
                                            int kind) {
    auto* const far_side = static_cast<ZRV2_renormalise_d_node*>(zrv2_create_renormalise_d_node(a, b, &dims, kind));
    auto* const near_side = static_cast<ZRV2_renormalise_d_node*>(zrv2_create_renormalise_d_node(a1, b1, &dims, kind));
    far_side->link_renormalised(near_side);
    return near_side;
  }
  // A separation pair cut at the points a (0, 0) and b (4, 0): their split copies and the linked
  // renormalise constraints of `kind` between the originals and between the copies (the marker's).
  struct CutPair {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    ZRV2_g_node* a1;
    ZRV2_g_node* b1;
    ZRV2_renormalise_d_node* near_side;
  };
  CutPair cut_pair(int kind = DISTANCE) {
    CutPair c{point(0, 0), point(4, 0), nullptr, nullptr, nullptr};
    c.a1 = copy_of(c.a);
    c.b1 = copy_of(c.b);
    c.near_side = renormalise_pair(c.a, c.b, c.a1, c.b1, kind);
    return c;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  ZRV2_node_list dims;
  ZRV2_node_list radii;
  ZRV2_node_list copies;
  ZRV2_node_list markers;
};

// A piece cut off at the separation pair (a, b): the copies a', b' and a point p held to both. The
// piece was solved somewhere else (the motion `solved`); placing the marker carries it back so that
// the copies lie on a and b again, p with them, by a rigid move, or by a shift only for a marker
// made while angles were ignored. When the pair cannot be met (the piece turned under a
// translation-only marker, or the copies' distance is not the originals') nothing moves and the
// answer is 0.
TEST_F(SplitMarkerPlacementTest, TwoPointMarkerLandsThePieceOnTheOriginalsOrMovesNothing) {
  struct Case {
    const char* name;
    int ignores_angles;
    double turn;     // the piece's turn, radians
    double stretch;  // extra distance between the copies
    int answer;
    bool lands;  // p back where the originals put it
  };
  const Case cases[] = {
      {"turned and shifted, with angles", 0, 0.5, 0.0, 1, true},
      {"shifted only, angles ignored", 1, 0.0, 0.0, 1, true},
      {"turned, angles ignored", 1, 0.5, 0.0, 0, false},
      {"pair apart, with angles", 0, 0.5, 0.7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [a, b, a1, b1, near_side] = cut_pair();
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(b1, nullptr);
    ZRV2_g_node* const p = point(2, 3);
    join(a1, p);
    join(b1, p);
    auto* const marker = new ZRV2_two_point_marker(near_side, a1, 1, b1, 1, &markers, c.ignores_angles);

    ZRV2_transform_2d solved;
    solved.set_rotation(c.turn);
    solved.translate(V(2.5, -1.5));
    for (ZRV2_g_node* g : {a1, b1, p}) move(g, solved);
    if (c.stretch != 0.0) {
      ZRV2_transform_2d apart;
      apart.set_translation_xy(c.stretch, 0.0);
      move(b1, apart);
    }
    const V a1_before = at(a1);
    const V p_before = at(p);

    ZRV2_transform_2d out;
    EXPECT_EQ(marker->place_piece(0, 0, &out), c.answer);
    if (c.lands) {
      expect_at(a1, V(0, 0));
      expect_at(b1, V(4, 0));
      expect_at(p, V(2, 3));
    } else {
      expect_at(a1, a1_before);
      expect_at(p, p_before);
    }
    // The originals never move.
    expect_at(a, V(0, 0));
    expect_at(b, V(4, 0));

    marker->discard();
    // Both copies merged back: the piece's constraints end on the originals, no renormalise is left.
    EXPECT_EQ(copies.head, nullptr);
    EXPECT_EQ(markers.head, nullptr);
    for (ZRV2_node* n = dims.head; n != nullptr;) {
      auto* const d = static_cast<ZRV2_d_node*>(n);
      EXPECT_EQ(d->is_renormalise(), 0);
      EXPECT_TRUE(d->first_end_node() == a || d->first_end_node() == b || d->second_end_node() == a ||
                  d->second_end_node() == b);
      n = n->next;
      if (n == dims.head) break;
    }
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    for (ZRV2_g_node* g : {a, b, p}) ZRV_erase_g(h, g);
  }
}

// A cut at a point: the piece on the copy is shifted back so that the copy lies on its original; the
// move reaches the whole piece. Discarding the marker hands the piece's constraint back to the
// original.
TEST_F(SplitMarkerPlacementTest, OnePointMarkerShiftsThePieceOntoTheOriginal) {
  ZRV2_g_node* const a = point(1, 1);
  ZRV2_g_node* const a1 = copy_of(a);
  ASSERT_NE(a1, nullptr);
  ZRV2_g_node* const p = point(3, 1);
  ZRV2_g_node* const q = point(3, 4);
  join(a1, p);
  ZRV2_d_node* const pq = join(p, q);
  auto* const marker = new ZRV2_one_point_marker(a1, &markers, 0, nullptr);
  ZRV2_transform_2d solved;
  solved.set_translation_xy(-2.0, 0.5);
  for (ZRV2_g_node* g : {a1, p, q}) move(g, solved);

  EXPECT_EQ(marker->place_piece(0, 0, nullptr), 1);
  expect_at(a1, V(1, 1));
  expect_at(p, V(3, 1));
  expect_at(q, V(3, 4));
  expect_at(a, V(1, 1));

  marker->discard();
  EXPECT_EQ(copies.head, nullptr);
  ZRV2_d_node* const ap = static_cast<ZRV2_d_node*>(dims.head != pq ? dims.head : dims.head->next);
  EXPECT_TRUE(ap->first_end_node() == a || ap->second_end_node() == a);
}

// Whether a placed copy lies on its original: a line copy needs only to be parallel to it (a shifted
// one fits), a turned one does not; a point copy must lie on the point. A copy of a set member is not
// compared at all: the set places its members.
TEST_F(SplitMarkerPlacementTest, CopiesFitByTheirReferenceKind) {
  struct Case {
    const char* name;
    bool is_line;
    double turn, dx, dy;
    bool in_set;  // the original is a member of a rigid set
    int fits;
  };
  const Case cases[] = {
      {"line shifted across", true, 0.0, 0.0, 2.0, false, 1},
      {"line turned", true, 0.01, 0.0, 0.0, false, 0},
      {"point shifted", false, 0.0, 0.01, 0.0, false, 0},
      {"point in place", false, 0.0, 0.0, 0.0, false, 1},
      {"point shifted, original in a set", false, 0.0, 0.5, 0.0, true, 1},
      {"line turned, original in a set", true, 0.3, 0.0, 0.0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const g = c.is_line ? line(0, 0, 1, 0) : point(2, 2);
    ZRV2_g_node* const g1 = copy_of(g);
    ASSERT_NE(g1, nullptr);
    ZRV2_g_node* set = nullptr;
    if (c.in_set) {
      // A set member is placed with its set: its copy is not compared.
      zrv_test::FakeGeometry* const frame = app.add_point(0, 0);
      frame->type = ZRV_SET;
      set = ZRV_add_g(h, frame);
      ASSERT_EQ(ZRV_move_to_set(h, g, set), 1);
      ASSERT_NE(g->containing_set(0), nullptr);
    }
    ZRV2_transform_2d t;
    if (c.turn != 0.0) t.set_rotation(c.turn);
    t.translate(V(c.dx, c.dy));
    move(g1, t);
    EXPECT_EQ(zrv2_copies_coincide(g1, g, nullptr), c.fits);
    g1->finish_split(g);
    ZRV_erase_g(h, g);
    if (set != nullptr) ZRV_erase_g(h, set);
  }
}

// Whether a marker's piece can be placed from the originals: usable when the copy or its original
// can be resolved at level 0 (for a separation pair: a split end with its original). A usable
// marker asked with a list moves the original's and the copy's groups to its head, the original
// first even when it is on that list already; asked without a list it moves nothing. A marker
// whose ends are all held too tightly for level 0 is not usable, unless a split end of a two-point
// marker is not an end of its renormalise constraint; then nothing is requeued.
TEST_F(SplitMarkerPlacementTest, MarkerIsUsableWhenItsPieceCanBeResolvedAtLevelZero) {
  ZRV2_node_list& unknown = sys()->unknown_list;
  {
    SCOPED_TRACE("one point, free copy");
    ZRV2_g_node* const a = point(1, 1);
    ZRV2_g_node* const a1 = copy_of(a);
    join(a1, point(3, 1));
    ZRV2_g_node* const other = point(9, 9);  // now at the head of the unknown list
    ASSERT_EQ(unknown.head, other);
    auto* const marker = new ZRV2_one_point_marker(a1, &markers, 0, nullptr);
    EXPECT_EQ(marker->is_usable(nullptr), 1);
    EXPECT_EQ(unknown.head, other);
    EXPECT_EQ(a1->owner_list, &copies);
    EXPECT_EQ(marker->is_usable(&unknown), 1);
    EXPECT_EQ(unknown.head, a);  // failed before: already on the list, it stayed behind `other`
    EXPECT_EQ(unknown.head->next, a1);
    marker->discard();
  }
  {
    SCOPED_TRACE("one point, both held too tightly");
    ZRV2_g_node* const a = point(1, 1);
    ZRV2_g_node* const a1 = copy_of(a);
    over_hold(a);
    over_hold(a1);
    ZRV2_node* const head = unknown.head;
    auto* const marker = new ZRV2_one_point_marker(a1, &markers, 0, nullptr);
    EXPECT_EQ(marker->is_usable(&unknown), 0);
    EXPECT_EQ(unknown.head, head);
    marker->discard();
  }
  struct Case {
    const char* name;
    bool free_copy_at_a;  // a's copy can be resolved at level 0
    bool extra_end;       // end a of the marker is a split copy off the renormalise constraint
    int usable;
  };
  const Case cases[] = {
      {"pair held too tightly", false, false, 0},
      {"a free copy at a", true, false, 1},
      {"held too tightly, a split end off the renormalise constraint", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [a, b, a1, b1, near_side] = cut_pair();
    for (ZRV2_g_node* g : {a, b, b1}) over_hold(g);
    if (!c.free_copy_at_a) over_hold(a1);
    ZRV2_g_node* const e = c.extra_end ? point(2, 5) : nullptr;
    ZRV2_g_node* const e1 = e != nullptr ? copy_of(e) : nullptr;
    auto* const marker = new ZRV2_two_point_marker(near_side, c.extra_end ? e1 : a1, 1, b1, 1, &markers, 0);
    ZRV2_node* const head = unknown.head;
    EXPECT_EQ(marker->is_usable(&unknown), c.usable);
    if (c.free_copy_at_a) {
      // Requeued: a and its copy first, then b and its copy.
      EXPECT_TRUE(unknown.head == b || unknown.head == b1);
      EXPECT_EQ(a1->owner_list, &unknown);
    } else {
      EXPECT_EQ(unknown.head, head);
    }
    if (c.extra_end) a1->finish_split(a);  // not an end of the marker: merged by hand
    marker->discard();
  }
}

// A separation pair whose ends are all held too tightly for level 0 is still usable when both ends
// are lines (the piece between two lines turns and slides onto them whatever holds them), or when
// the original at the first end lies in a scalable group: a triangle of points on lines shaped by
// two angles and sized by one distance, its first point held by a third line, cut there from a
// point q the cut did not split. A usable marker requeues its split end and that end's original;
// without the group's size nothing makes the marker usable. The re-check of such a marker (its
// COINCIDENT carries two equations, and neither end node of the first end resolves at level 0)
// answers 1 by the group, 2 without it.
TEST_F(SplitMarkerPlacementTest, TwoPointMarkerUsableByTwoLineEndsOrAScalableGroup) {
  ZRV2_node_list& unknown = sys()->unknown_list;
  {
    SCOPED_TRACE("two lines held too tightly");
    ZRV2_g_node* const a = line(0, 0, 1, 0);
    ZRV2_g_node* const b = line(4, 0, 0, 1);
    ZRV2_g_node* const a1 = copy_of(a);
    ZRV2_g_node* const b1 = copy_of(b);
    for (ZRV2_g_node* g : {a, b, a1, b1}) over_turn(g);
    for (ZRV2_g_node* g : {a, b, a1, b1}) ASSERT_EQ(g->resolvable_at_level_0(), 0);
    auto* const marker = new ZRV2_two_point_marker(renormalise_pair(a, b, a1, b1, ANGLE), a1, 1, b1, 1, &markers, 0);
    EXPECT_EQ(marker->is_usable(nullptr), 1);
    EXPECT_EQ(marker->is_usable(&unknown), 1);
    // Both split ends requeued, b's group last, so at the head.
    EXPECT_TRUE(unknown.head == b || unknown.head == b1);
    EXPECT_EQ(a1->owner_list, &unknown);
    marker->discard();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
  for (const bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "first end in a scalable group" : "first end in a group without its size");
    ZRV2_g_node* p[3];
    ZRV2_g_node* l[3];
    for (int i = 0; i < 3; ++i) p[i] = point(i, i * i);
    for (int i = 0; i < 3; ++i) l[i] = line(0, 0, 1.0, 0.5 * i);
    for (int i = 0; i < 3; ++i) {
      join_kind(p[i], l[i], COINCIDENT);
      join_kind(p[(i + 1) % 3], l[i], COINCIDENT);
    }
    join_kind(l[0], l[1], ANGLE);
    join_kind(l[1], l[2], ANGLE);
    if (sized) join(p[0], p[1]);
    ZRV2_g_node* const third = line(0, 0, 1, 2);
    join_kind(p[0], third, COINCIDENT);
    join_kind(l[0], third, ANGLE);
    ZRV2_g_node* const a = p[0];
    ZRV2_g_node* const a1 = copy_of(a);
    for (int i = 0; i < 3; ++i) join_kind(a1, line(0, 3, 1, 0.7 * i + 3), COINCIDENT);
    ZRV2_g_node* const q = point(20, 3);
    ZRV2_renormalise_d_node* const near_side = renormalise_pair(a, q, a1, q, COINCIDENT);
    ASSERT_EQ(a->resolvable_at_level_0(), 0);
    ASSERT_EQ(a1->resolvable_at_level_0(), 0);
    ASSERT_EQ(near_side->equation_count(), 2);
    auto* const marker = new ZRV2_two_point_marker(near_side, a1, 1, q, 0, &markers, 0);
    ZRV2_node* const head = unknown.head;
    EXPECT_EQ(marker->is_usable(&unknown), sized ? 1 : 0);
    if (sized) {
      EXPECT_TRUE(unknown.head == a || unknown.head == a1);
      EXPECT_EQ(a1->owner_list, &unknown);
    } else {
      EXPECT_EQ(unknown.head, head);
    }
    EXPECT_EQ(marker->re_check(), sized ? 1 : 2);
    marker->discard();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
}

// The re-check of a kept separation-pair marker: 0 unless its renormalise constraint carries two
// equations (a DISTANCE carries one, a DIRECTED_DISTANCE two); then 1 when the copy or the
// original at its first end (either one is enough) can be resolved at level 0, else 2 (no scalable
// or affine group holds them either).
TEST_F(SplitMarkerPlacementTest, TwoPointRecheckByTheRenormaliseConstraintAndItsFirstEnd) {
  struct Case {
    const char* name;
    int kind;
    bool free_copy;      // the copy at the first end can be resolved at level 0
    bool free_original;  // so can its original
    int answer;
  };
  const Case cases[] = {
      {"one equation", DISTANCE, true, true, 0},
      {"two equations, first end free", DIRECTED_DISTANCE, true, true, 1},
      {"two equations, only the original at the first end free", DIRECTED_DISTANCE, false, true, 1},
      {"two equations, only the copy at the first end free", DIRECTED_DISTANCE, true, false, 1},
      {"two equations, first end held too tightly", DIRECTED_DISTANCE, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [a, b, a1, b1, near_side] = cut_pair(c.kind);
    if (!c.free_copy) over_hold(a1);
    if (!c.free_original) over_hold(a);
    auto* const marker = new ZRV2_two_point_marker(near_side, a1, 1, b1, 1, &markers, 0);
    EXPECT_EQ(marker->re_check(), c.answer);
    marker->discard();
  }
}

// Placing a separation-pair marker whose two renormalise constraints disagree on being algebraic:
// the side joined by the algebraic one is made NON_ALGEBRAIC too. The copies' constraint algebraic
// and the originals' not: the piece (copies and p) turns NON_ALGEBRAIC; the other way round the
// originals do and the piece keeps its status; when both agree nothing changes.
TEST_F(SplitMarkerPlacementTest, TwoPointMarkerSpreadsNonAlgebraicOverTheOtherSide) {
  struct Case {
    const char* name;
    bool near_algebraic;  // the marker's own constraint, between the copies
    bool far_algebraic;   // its chain partner, between the originals
    bool piece_changes;
    bool originals_change;
  };
  const Case cases[] = {
      {"both algebraic", true, true, false, false},
      {"neither algebraic", false, false, false, false},
      {"originals' side not algebraic", true, false, true, false},
      {"copies' side not algebraic", false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [a, b, a1, b1, near_side] = cut_pair();
    ZRV2_g_node* const p = point(2, 3);
    join(a1, p);
    join(b1, p);
    ZRV2_d_node* const far_side = near_side->get_renormalised_node();
    ASSERT_NE(far_side, nullptr);
    near_side->status = c.near_algebraic ? WELL_DEF : NON_ALGEBRAIC;
    far_side->status = c.far_algebraic ? WELL_DEF : NON_ALGEBRAIC;
    for (ZRV2_g_node* g : {a, b, a1, b1, p}) g->status = WELL_DEF;
    auto* const marker = new ZRV2_two_point_marker(near_side, a1, 1, b1, 1, &markers, 0);
    // The piece already in place: only the status rule acts.
    EXPECT_EQ(marker->place_piece(0, 0, nullptr), 1);
    for (ZRV2_g_node* g : {a1, b1, p}) EXPECT_EQ(g->status, c.piece_changes ? NON_ALGEBRAIC : WELL_DEF);
    for (ZRV2_g_node* g : {a, b}) EXPECT_EQ(g->status, c.originals_change ? NON_ALGEBRAIC : WELL_DEF);
    marker->discard();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    for (ZRV2_g_node* g : {a, b, p}) ZRV_erase_g(h, g);
  }
}

// The fit of a copy takes its whole centre-merged group: a circle concentric with the copied point
// has to lie on the original's concentric circle too, unless it is RESOLVED or was placed before the
// marker (a lower resolution order), which leaves it out of the comparison.
TEST_F(SplitMarkerPlacementTest, CopiesFitWithTheirCentreMergedGroup) {
  struct Case {
    const char* name;
    bool circle_off;   // the copy's circle is moved off the original's
    int circle_order;  // resolution order of the copy's circle (the marker's is 5)
    bool resolved;     // the copy's circle is RESOLVED
    int fits;
  };
  const Case cases[] = {
      {"group in place", false, -1, false, 1},
      {"circle off, order unset", true, -1, false, 0},
      {"circle off, placed after the marker", true, 7, false, 0},
      {"circle off, placed before the marker", true, 3, false, 1},
      {"circle off but resolved", true, -1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const a = point(1, 1);
    ZRV2_g_node* const ring = ZRV_add_g(h, app.add_circle(1, 1, 2));
    ZRV2_g_node* const a1 = copy_of(a);
    ZRV2_g_node* const ring1 = copy_of(ring);
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(ring1, nullptr);
    new ZRV2_d_node(nullptr, a, ring, &dims, CONCENTRIC, nullptr, 0);
    ZRV2_d_node* const held = new ZRV2_d_node(nullptr, a1, ring1, &dims, CONCENTRIC, nullptr, 0);
    ASSERT_EQ(zrv2_d_node_merges_centres(held), 1);
    if (c.circle_off) {
      ZRV2_transform_2d t;
      t.set_translation_xy(0.5, 0.0);
      move(ring1, t);
    }
    ring1->resolve_index = c.circle_order;
    if (c.resolved) ring1->status = RESOLVED;
    auto* const marker = new ZRV2_one_point_marker(a1, &markers, 0, nullptr);
    marker->resolve_index = 5;
    EXPECT_EQ(zrv2_copies_coincide(a1, a, marker), c.fits);
    ring1->status = WELL_DEF;
    marker->discard();  // merges the copy's whole group back
    EXPECT_EQ(copies.head, nullptr);
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    for (ZRV2_g_node* g : {a, ring}) ZRV_erase_g(h, g);
  }
}

// A failed two-point marker starts a last-chance group from its first split end, collected in the
// marker's place (a marker whose first end was not split starts from the second); a marker that split
// neither end, or a one-point marker, starts nothing.
TEST_F(SplitMarkerPlacementTest, AFailedTwoPointMarkerCollectsItsFirstSplitEnd) {
  const auto [a, b, a1, b1, near_side] = cut_pair();
  ASSERT_NE(a1, nullptr);
  ASSERT_NE(b1, nullptr);
  for (ZRV2_g_node* g : {a, b, a1, b1}) g->status = WELL_DEF;
  struct Case {
    const char* name;
    ZRV2_g_node* end_a;
    int a_split;
    int b_split;
    ZRV2_g_node* collected;  // null: nothing
  };
  const Case cases[] = {
      {"both ends split", a1, 1, 1, a1},
      {"only the second end split", a, 0, 1, b1},
      {"no end split", a, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* const marker = new ZRV2_two_point_marker(nullptr, c.end_a, c.a_split, b1, c.b_split, &markers, 0);
    ZRV2_auto_reset_flag mark(&h->manager->context->flag_pool);
    ZRV2_stack<ZRV2_node> stack;
    ZRV2_g_node* seed = nullptr;
    EXPECT_EQ(marker->visit_for_collection(mark, stack, &seed), c.collected != nullptr ? 1 : 0);
    ASSERT_EQ(stack.count(), c.collected != nullptr ? 1u : 0u);
    if (c.collected != nullptr) {
      EXPECT_EQ(stack.at(0), c.collected);
    }
    EXPECT_EQ(seed, c.collected);
    marker->erase();
  }
  auto* const one_point = new ZRV2_one_point_marker(a1, &markers, 0, nullptr);
  ZRV2_auto_reset_flag mark(&h->manager->context->flag_pool);
  ZRV2_stack<ZRV2_node> stack;
  EXPECT_EQ(one_point->visit_for_collection(mark, stack, nullptr), 0);
  EXPECT_EQ(stack.count(), 0u);
  one_point->erase();
  // The cut is undone, the copies merged back.
  (new ZRV2_two_point_marker(near_side, a1, 1, b1, 1, &markers, 0))->discard();
  EXPECT_EQ(copies.head, nullptr);
}

}  // namespace
