// Loosening the hold of a dragged geometry one step at a time, and what is left of the hold after
// the evaluation.

#include "graph/drag_relaxation.h"

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "evaluate/partition_fixture.h"
#include "geometry/objects/geometry.h"
#include "graph/drag_holds.h"
#include "graph/drag_support.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/graph_walk_fixture.h"
#include "nodes/r_node.h"
#include "resolve/support_record.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

// A straight curve (PARAMETRIC unless told) along the x axis over [0, 10].
class StraightCurve : public ZRV2_geometry {
 public:
  StraightCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, int type = PARAMETRIC)
      : ZRV2_geometry(type, nullptr, state, context, 1) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) *point = ZRV2_vector_2d(t, 0.0);
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0, 0.0);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, 0.0);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 10.0;
    minimum = 0.0;
    return true;
  }
  ZRV2_vector_2d& reference_direction(ZRV2_vector_2d& out, int) override { return out = ZRV2_vector_2d(1.0, 0.0); }
};

class DragReleaseTest : public GraphTest {
 protected:
  DragReleaseTest() { dimension_system.kit_made_list = &kit; }
  ~DragReleaseTest() override {
    while (kit.head != nullptr) static_cast<ZRV2_v_node*>(kit.head)->erase();
    while (ZRV2_node* n = dimension_system.internal_r_list.head) static_cast<ZRV2_v_node*>(n)->erase();
  }
  static ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->geometry_object()->load_from_owner();
    return g;
  }
  static void drag(ZRV2_g_node* g, int type) {
    g->set_drag_type(type);
    g->set_support_mode(kSupportModeDragged);
    g->make_drag_support(type, nullptr);
  }
  ZRV2_g_node* curve() {
    auto* geometry = new StraightCurve(dimension_system.counts.state(), ctx());
    return new ZRV2_g_node(geometry, &list, kGKindParametric, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  // The active kit-made constraint of `kind` between a and b (either order); null when none.
  ZRV2_d_node* tie(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    if (kit.head == nullptr) return nullptr;
    ZRV2_node* n = kit.head;
    do {
      ZRV2_d_node* d = n->as_d_node();
      if (d != nullptr && d->kind == kind && d->first_link()->is_active() &&
          ((d->first_end_node() == a && d->second_end_node() == b) ||
           (d->first_end_node() == b && d->second_end_node() == a)))
        return d;
      n = n->next;
    } while (n != kit.head);
    return nullptr;
  }
  // One release step; nodes to resolve again go to the system's unknown list, as in an evaluation.
  int step(ZRV2_g_node* g, int which, int first) {
    return zrv2_relax_given_kind_step(g, which, first, &dimension_system.unknown_list);
  }

  ZRV2_node_list kit;
};

// An ellipse-like hold (a help point at the centre and a help line along the axis): the centre tie
// goes first (resolve again at once while the direction is still held), then the direction; a general
// drag gives the help line a direction class of its own, a translation keeps it.
TEST_F(DragReleaseTest, CentreTieGoesBeforeTheDirectionTie) {
  for (const int which : {kRelaxEllipse, kRelaxEllipseTranslation}) {
    ZRV2_g_node* c = loaded(add(app.add_circle(3, 4, 2), kGKindCircle));
    c->direction_class = 1000;
    drag(c, ZRV_DT_GENERAL);
    ZRV2_g_node* const help = c->support_partner();
    ZRV2_g_node* const axis = c->make_support_line(1);
    ASSERT_NE(help, nullptr);
    ASSERT_NE(axis, nullptr);
    ASSERT_NE(tie(c, help, CONCENTRIC), nullptr);
    EXPECT_EQ(step(c, which, 0), 1);
    EXPECT_EQ(tie(c, help, CONCENTRIC), nullptr);
    EXPECT_EQ(c->support_partner(), nullptr);
    ASSERT_NE(tie(c, axis, PARALLEL), nullptr);
    EXPECT_EQ(step(c, which, 0), 2);
    EXPECT_EQ(tie(c, axis, PARALLEL), nullptr);
    if (which == kRelaxEllipse) EXPECT_NE(axis->direction_class, 1000);
    else EXPECT_EQ(axis->direction_class, 1000);
    EXPECT_EQ(step(c, which, 0), 0);
  }
}

// The first dragged geometry loses its centre tie for a minimum distance from a centre point to the
// help point, so it still follows the drag; a later one simply lets the help point go.
TEST_F(DragReleaseTest, FirstDraggedKeepsAMinimumDistanceToItsHelpPoint) {
  ZRV2_g_node* c = loaded(add(app.add_circle(3, 4, 2), kGKindCircle));
  drag(c, ZRV_DT_GENERAL);
  ZRV2_g_node* const help = c->support_partner();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(step(c, kRelaxEllipse, 1), 1);
  EXPECT_EQ(c->support_partner(), help);
  EXPECT_EQ(tie(c, help, CONCENTRIC), nullptr);
  ZRV2_d_node* const minimum = zrv2_support_constraint_of(help, DISTANCE);
  ASSERT_EQ(minimum, nullptr);  // the minimum distance joins the centre point, not the circle
  bool found = false;
  for (ZRV2_node* n = kit.head; n != nullptr && !found; n = n->next == kit.head ? nullptr : n->next) {
    ZRV2_d_node* d = n->as_d_node();
    found =
        d != nullptr && d->is_minimum_d_node() != 0 && (d->first_end_node() == help || d->second_end_node() == help);
  }
  EXPECT_TRUE(found);
}

// A line dragged by its transform only: fixed first; freed for a help line (answer 1); the help line
// loses its direction tie and becomes a help point on the line, whose tie to the line is no identity
// any more (answer 1); then that tie goes (answer 2); then nothing is left.
TEST_F(DragReleaseTest, TransformOnlyLineIsLoosenedFromFixedToFree) {
  ZRV2_g_node* l = loaded(add(app.add_line(1, 1, 0, 1), kGKindLine));
  drag(l, 9);
  ASSERT_EQ(l->fixity, kFixityFixed);
  EXPECT_EQ(step(l, kRelaxTransformOnlyLine, 1), 1);
  EXPECT_EQ(l->fixity, kFixityFree);
  ZRV2_g_node* const help = l->support_partner();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->kind(), kGKindLine);
  ZRV2_d_node* const coincident = tie(l, help, COINCIDENT);
  ASSERT_NE(coincident, nullptr);
  EXPECT_TRUE(coincident->test_flag(ZRV2_d_node::kIdentity));

  EXPECT_EQ(step(l, kRelaxTransformOnlyLine, 1), 1);
  EXPECT_EQ(help->kind(), kGKindPoint);
  EXPECT_EQ(help->support_value(), 1);
  EXPECT_EQ(tie(l, help, COINCIDENT), coincident);
  EXPECT_FALSE(coincident->test_flag(ZRV2_d_node::kIdentity));
  EXPECT_EQ(tie(l, help, PARALLEL), nullptr);

  EXPECT_EQ(step(l, kRelaxTransformOnlyLine, 1), 2);
  EXPECT_EQ(l->support_partner(), nullptr);
  EXPECT_EQ(step(l, kRelaxTransformOnlyLine, 1), 0);
}

// A curve dragged by translation is held by a fixed help point on it. For the first dragged curve the
// help point is freed and pulled by a minimum distance toward a new fixed point where it stood; then
// that minimum distance goes too. A later curve just lets its help point go.
TEST_F(DragReleaseTest, TranslatedCurveHelpPointIsFreedBehindAMinimumDistance) {
  ZRV2_g_node* first = curve();
  drag(first, ZRV_DT_TRANSLATION);
  ZRV2_g_node* const help = first->support_partner();
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->fixity, kFixityFixed);
  ZRV2_vector_2d at;
  help->geometry_object()->reference_point(at, 1);

  EXPECT_EQ(step(first, kRelaxCurveTranslation, 1), 1);
  EXPECT_EQ(help->fixity, kFixityFree);
  ZRV2_g_node* const anchor = first->support_partner();
  ASSERT_NE(anchor, nullptr);
  ASSERT_NE(anchor, help);
  EXPECT_EQ(anchor->fixity, kFixityFixed);
  ZRV2_vector_2d anchor_at;
  anchor->geometry_object()->reference_point(anchor_at, 1);
  EXPECT_NEAR(anchor_at.x, at.x, 1e-12);
  EXPECT_NEAR(anchor_at.y, at.y, 1e-12);
  ZRV2_d_node* const minimum = tie(help, anchor, DISTANCE);
  ASSERT_NE(minimum, nullptr);
  EXPECT_NE(minimum->is_minimum_d_node(), 0);

  EXPECT_EQ(step(first, kRelaxCurveTranslation, 1), 1);
  EXPECT_EQ(tie(help, anchor, DISTANCE), nullptr);
  EXPECT_EQ(first->support_partner(), nullptr);
  EXPECT_EQ(step(first, kRelaxCurveTranslation, 1), 0);

  ZRV2_g_node* later = curve();
  drag(later, ZRV_DT_TRANSLATION);
  ZRV2_g_node* const later_help = later->support_partner();
  ASSERT_NE(later_help, nullptr);
  EXPECT_EQ(step(later, kRelaxSplineTranslation, 0), 1);
  EXPECT_EQ(later_help->fixity, kFixityFree);
  EXPECT_EQ(later->support_partner(), nullptr);
}

// A PARAMETRIC curve under a general drag is fixed; it is freed for a help line keeping its
// direction, and then the direction goes.
TEST_F(DragReleaseTest, FixedCurveIsFreedForAHelpLine) {
  ZRV2_g_node* c = curve();
  drag(c, ZRV_DT_GENERAL);
  ASSERT_EQ(c->fixity, kFixityFixed);
  EXPECT_EQ(step(c, kRelaxCurve, 0), 1);
  EXPECT_EQ(c->fixity, kFixityFree);
  ZRV2_g_node* const axis = c->support_second_node();
  ASSERT_NE(axis, nullptr);
  EXPECT_NE(tie(c, axis, PARALLEL), nullptr);
  EXPECT_EQ(step(c, kRelaxCurve, 0), 2);
  EXPECT_EQ(tie(c, axis, PARALLEL), nullptr);
  EXPECT_EQ(step(c, kRelaxCurve, 0), 0);
  // A node already placed stays fixed-free but releases nothing.
  ZRV2_g_node* placed = curve();
  drag(placed, ZRV_DT_GENERAL);
  placed->status = RESOLVED;
  EXPECT_EQ(step(placed, kRelaxCurve, 0), 0);
  EXPECT_EQ(placed->support_second_node(), nullptr);
}

// A circle dragged with its radius is fixed; once it cannot stay fixed its size is held by a radius
// dimension and its place by a help point; the help point's tie goes (answer 1 while the radius holds),
// and an unresolved radius hold is let go before the help point's DISTANCE.
TEST_F(DragReleaseTest, CircleDraggedWithItsRadiusIsHeldBySizeAndPlaceSeparately) {
  ZRV2_g_node* c = loaded(add(app.add_circle(3, 4, 2), kGKindCircle));
  drag(c, 8);
  ASSERT_EQ(c->fixity, kFixityFixed);
  EXPECT_EQ(step(c, kRelaxTransformAndRadiusCircle, 0), 1);
  EXPECT_EQ(c->fixity, kFixityFree);
  ZRV2_g_node* const help = c->support_partner();
  ASSERT_NE(help, nullptr);
  EXPECT_NE(tie(c, help, CONCENTRIC), nullptr);
  ZRV2_v_node* const radius = c->find_radius_node(RADIUS);
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(step(c, kRelaxTransformAndRadiusCircle, 0), 1);
  EXPECT_EQ(tie(c, help, CONCENTRIC), nullptr);
  EXPECT_EQ(c->support_partner(), nullptr);
  // Nothing more holds the place; an unresolved radius hold goes now.
  radius->status = UNRESOLVED;
  EXPECT_EQ(step(c, kRelaxTransformAndRadiusCircle, 0), 2);
  EXPECT_FALSE(radius->to_r_node()->end_link->is_active());
  EXPECT_EQ(radius->status, UNKNOWN);
  EXPECT_EQ(step(c, kRelaxTransformAndRadiusCircle, 0), 0);
}

// After an evaluation a dragged node's hold is dropped: a node fixed for the drag is free again, the
// constraints of a help point go quiet, a size hold is switched off, and every dragged node (left
// alone or held) is marked released.
TEST_F(DragReleaseTest, DroppedHoldFreesTheNodeAndSilencesTheHelpGeometry) {
  ZRV2_g_node* p = loaded(point(1, 2));
  drag(p, ZRV_DT_GENERAL);
  ASSERT_EQ(p->fixity, kFixityFixed);
  p->drop_drag_support(ZRV_DT_GENERAL);
  EXPECT_EQ(p->fixity, kFixityFree);
  EXPECT_EQ(p->support_mode(), kSupportModeReleased);

  ZRV2_g_node* c = loaded(add(app.add_circle(3, 4, 2), kGKindCircle));
  drag(c, ZRV_DT_GENERAL);
  ZRV2_g_node* const help = c->support_partner();
  ZRV2_d_node* const concentric = tie(c, help, CONCENTRIC);
  ASSERT_NE(concentric, nullptr);
  c->drop_drag_support(ZRV_DT_GENERAL);
  EXPECT_FALSE(concentric->first_link()->is_active());
  EXPECT_FALSE(concentric->second_link()->is_active());
  EXPECT_EQ(c->support_mode(), kSupportModeReleased);

  ZRV2_g_node* sized = loaded(add(app.add_circle(0, 0, 1), kGKindCircle));
  drag(sized, ZRV_DT_RADIUS);
  ZRV2_v_node* const radius = sized->find_radius_node(RADIUS);
  ASSERT_NE(radius, nullptr);
  ASSERT_TRUE(radius->to_r_node()->end_link->is_active());
  sized->drop_drag_support(ZRV_DT_RADIUS);
  EXPECT_FALSE(radius->to_r_node()->end_link->is_active());

  ZRV2_g_node* anchored = loaded(point(5, 5));
  anchored->fixity = kFixityFixed;
  drag(anchored, ZRV_DT_GENERAL);
  ASSERT_EQ(anchored->support_mode(), kSupportModeLeftAlone);
  anchored->drop_drag_support(ZRV_DT_GENERAL);
  EXPECT_EQ(anchored->support_mode(), kSupportModeReleased);
  EXPECT_EQ(anchored->fixity, kFixityFixed);  // fixed by the application, not by the hold
  expect_no_marks();
}

// Before each compute pass every dragged node takes support mode 5 (a fixed one is then moved by the
// drag transform itself) and the nodes attached to it learn the drag type.
TEST_F(DragReleaseTest, PropagationMarksTheDraggedNodeAndTellsItsAttachedNodes) {
  ZRV2_g_node* p = loaded(point(1, 2));
  ZRV2_g_node* q = loaded(point(3, 4));
  p->add_attached_node(q);
  drag(p, ZRV_DT_TRANSLATION);
  ASSERT_EQ(p->support_mode(), kSupportModeHeld);
  zrv2_propagate_drag_support(p, ZRV_DT_TRANSLATION);
  EXPECT_EQ(p->support_mode(), kSupportModeReleased);
  EXPECT_EQ(q->support_mode(), kSupportModeReleased);
  EXPECT_EQ(q->support_drag_type(), ZRV_DT_TRANSLATION);
  zrv2_propagate_drag_support(nullptr, ZRV_DT_TRANSLATION);
  p->remove_attached_node(q);
  expect_no_marks();
}

// The support target is the help geometry the node is held toward: a translated line whose place
// tie went and whose help line was lowered is finally let go of its direction tie.
TEST_F(DragReleaseTest, TranslatedLineLetsItsDirectionGoOnceItsTargetIsKnown) {
  ZRV2_g_node* l = loaded(add(app.add_line(1, 1, 0, 1), kGKindLine));
  l->register_drag(ZRV_DT_TRANSLATION, kSupportModeDragged);
  drag(l, ZRV_DT_TRANSLATION);
  ZRV2_g_node* const help = l->support_partner();
  ZRV2_g_node* const axis = l->support_second_node();
  ASSERT_NE(help, nullptr);
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(l->support_target(), help);
  EXPECT_EQ(l->relax_given(ZRV_DT_TRANSLATION, 0, &dimension_system.unknown_list), 1);  // the place tie
  EXPECT_EQ(l->relax_given(ZRV_DT_TRANSLATION, 0, &dimension_system.unknown_list), 1);  // the help line lowered
  EXPECT_EQ(axis->support_value(), 1);
  ASSERT_NE(tie(l, axis, PARALLEL), nullptr);
  EXPECT_EQ(l->relax_given(ZRV_DT_TRANSLATION, 0, &dimension_system.unknown_list), 2);  // the direction
  EXPECT_EQ(tie(l, axis, PARALLEL), nullptr);
  EXPECT_EQ(l->support_target(), nullptr);
  l->clear_support_target();
  EXPECT_EQ(l->support_target(), nullptr);
}

}  // namespace

namespace {

// A plain circle under a general drag lets go of its help point: a later dragged circle at once, the
// first dragged one only after a minimum distance from a new centre point has taken the CONCENTRIC's
// place (it still follows the drag as closely as it can); that DISTANCE goes next.
TEST_F(DragReleaseTest, CircleLetsItsHelpPointGoBehindAMinimumDistanceWhenFirst) {
  ZRV2_g_node* later = loaded(add(app.add_circle(3, 4, 2), kGKindCircle));
  drag(later, ZRV_DT_GENERAL);
  ZRV2_g_node* const later_help = later->support_partner();
  ASSERT_NE(tie(later, later_help, CONCENTRIC), nullptr);
  EXPECT_EQ(later->relax_given(ZRV_DT_GENERAL, 0, &dimension_system.unknown_list), 2);
  EXPECT_EQ(tie(later, later_help, CONCENTRIC), nullptr);
  EXPECT_EQ(later->support_partner(), nullptr);
  EXPECT_EQ(later->relax_given(ZRV_DT_GENERAL, 0, &dimension_system.unknown_list), 0);

  ZRV2_g_node* first = loaded(add(app.add_circle(-3, 1, 1), kGKindCircle));
  drag(first, ZRV_DT_GENERAL);
  ZRV2_g_node* const help = first->support_partner();
  EXPECT_EQ(first->relax_given(ZRV_DT_GENERAL, 1, &dimension_system.unknown_list), 1);
  EXPECT_EQ(tie(first, help, CONCENTRIC), nullptr);
  ASSERT_EQ(first->support_partner(), help);
  ZRV2_d_node* minimum = nullptr;
  zrv2_walk::for_active_links(help->end_links, [&](ZRV2_h_node* link) {
    if (ZRV2_d_node* d = zrv2_walk::constraint_of(link); d != nullptr && d->is_minimum_d_node() != 0) minimum = d;
  });
  ASSERT_NE(minimum, nullptr);
  ZRV2_g_node* const centre = minimum->first_end_node() == help ? minimum->second_end_node() : minimum->first_end_node();
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->kind(), kGKindPoint);
  EXPECT_NE(centre, first);
  EXPECT_EQ(first->relax_given(ZRV_DT_GENERAL, 1, &dimension_system.unknown_list), 2);
  EXPECT_EQ(tie(centre, help, DISTANCE), nullptr);
  EXPECT_EQ(first->support_partner(), nullptr);
  EXPECT_EQ(first->relax_given(ZRV_DT_GENERAL, 1, &dimension_system.unknown_list), 0);
}

// A radius drag lets its temporary radius go once: the link goes quiet and the radius node is
// UNKNOWN; a second step, or a radius already placed, releases nothing.
TEST_F(DragReleaseTest, RadiusDragLetsItsTemporaryRadiusGoOnce) {
  ZRV2_g_node* c = loaded(add(app.add_circle(0, 0, 1), kGKindCircle));
  drag(c, ZRV_DT_RADIUS);
  ZRV2_v_node* const radius = c->find_radius_node(RADIUS);
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(c->relax_given(ZRV_DT_RADIUS, 1, &dimension_system.unknown_list), 2);
  EXPECT_FALSE(radius->to_r_node()->end_link->is_active());
  EXPECT_EQ(radius->status, UNKNOWN);
  EXPECT_EQ(c->relax_given(ZRV_DT_RADIUS, 1, &dimension_system.unknown_list), 0);

  ZRV2_g_node* placed = loaded(add(app.add_circle(0, 0, 1), kGKindCircle));
  drag(placed, ZRV_DT_RADIUS);
  ZRV2_v_node* const placed_radius = placed->find_radius_node(RADIUS);
  ASSERT_NE(placed_radius, nullptr);
  placed_radius->status = RESOLVED;
  EXPECT_EQ(placed->relax_given(ZRV_DT_RADIUS, 1, &dimension_system.unknown_list), 0);
  EXPECT_TRUE(placed_radius->to_r_node()->end_link->is_active());
}

// A spline under a general drag is held by a fixed help point on it and a help line along it: the
// help point is freed first (answer 1), then the direction goes (answer 2).
TEST_F(DragReleaseTest, SplineFreesItsHelpPointBeforeItsDirection) {
  auto* geometry = new StraightCurve(dimension_system.counts.state(), ctx(), SPLINE);
  auto* s = new ZRV2_g_node(geometry, &list, kGKindSpline, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  drag(s, ZRV_DT_GENERAL);
  ZRV2_g_node* const help = s->support_partner();
  ZRV2_g_node* const axis = s->support_second_node();
  ASSERT_NE(help, nullptr);
  ASSERT_NE(axis, nullptr);
  ASSERT_EQ(help->fixity, kFixityFixed);
  ASSERT_NE(tie(s, help, COINCIDENT), nullptr);
  EXPECT_EQ(s->relax_given(ZRV_DT_GENERAL, 1, &dimension_system.unknown_list), 1);
  EXPECT_EQ(help->fixity, kFixityFree);
  EXPECT_EQ(s->support_partner(), nullptr);
  EXPECT_NE(tie(s, help, COINCIDENT), nullptr);  // the freed help point still sits on the spline
  ASSERT_NE(tie(s, axis, PARALLEL), nullptr);
  EXPECT_EQ(s->relax_given(ZRV_DT_GENERAL, 1, &dimension_system.unknown_list), 2);
  EXPECT_EQ(tie(s, axis, PARALLEL), nullptr);
  EXPECT_EQ(s->relax_given(ZRV_DT_GENERAL, 1, &dimension_system.unknown_list), 0);
}

// A dragged node that its hold left alone (support mode 4: fixed by the application) is never
// released, whatever its kind and drag type.
TEST_F(DragReleaseTest, NodeLeftAloneIsNeverReleased) {
  struct Case {
    ZRV2_g_node* node;
    int drag_type;
  };
  const Case cases[] = {{loaded(point(1, 1)), ZRV_DT_GENERAL},
                        {loaded(add(app.add_circle(3, 4, 2), kGKindCircle)), 8},
                        {loaded(add(app.add_circle(3, 4, 2), kGKindCircle)), ZRV_DT_RADIUS},
                        {loaded(add(app.add_line(1, 1, 0, 1), kGKindLine)), 9},
                        {loaded(add(app.add_line(1, 1, 0, 1), kGKindLine)), ZRV_DT_TRANSLATION},
                        {curve(), ZRV_DT_GENERAL}};
  for (const Case& k : cases) {
    k.node->fixity = kFixityFixed;
    drag(k.node, k.drag_type);
    ASSERT_EQ(k.node->support_mode(), kSupportModeLeftAlone);
    for (const int first : {1, 0})
      EXPECT_EQ(k.node->relax_given(k.drag_type, first, &dimension_system.unknown_list), 0) << k.drag_type;
    EXPECT_EQ(k.node->fixity, kFixityFixed);
    EXPECT_EQ(k.node->support_partner(), nullptr);
  }
  EXPECT_EQ(dimension_system.unknown_list.count(), 0);
  EXPECT_EQ(kit.head, nullptr);
}

}  // namespace

// ---- Sets, offsets and ellipses, on nodes made through the interface ----

namespace {

class DragReleaseInSystemTest : public partition_test::PartitionTest {
 protected:
  DragReleaseInSystemTest() {
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(handle);
  }
  ~DragReleaseInSystemTest() override { zrv_test::ellipse_minor_radii().clear(); }
  ZRV2_g_node* new_set(int type) {
    zrv_test::FakeGeometry* const s = app.add_point(0, 0);
    s->type = type;
    ZRV2_g_node* const set = ZRV_add_g(handle, s);
    for (const double x : {1.0, 4.0}) EXPECT_EQ(ZRV_move_to_set(handle, ZRV_add_g(handle, app.add_point(x, 1)), set), 1);
    return set;
  }
  ZRV2_g_node* ellipse() {
    return ZRV_add_g(handle, zrv_test::add_ellipse(app, 2, 1, 1, 0, 3, 1));
  }
  // Registers and holds the node as the drag set-up does.
  static void drag(ZRV2_g_node* g, int type) {
    g->make_support_record();
    g->set_drag_type(type);
    g->register_drag(type, kSupportModeDragged);
    g->prepare_drag_support(type, nullptr);
  }
  int step(ZRV2_g_node* g, int type, int first) { return g->relax_given(type, first, &root()->unknown_list); }
  // The active kit-made constraint of `kind` at g (any far end); null when none.
  static ZRV2_d_node* at(ZRV2_g_node* g, int kind) {
    ZRV2_d_node* found = nullptr;
    if (g == nullptr) return nullptr;
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      if (ZRV2_d_node* d = zrv2_walk::constraint_of(link); found == nullptr && d != nullptr && d->kind == kind)
        found = d;
    });
    return found;
  }
};

// A set under a general drag is fixed first; freed, it is held by a help line along a member and
// (first dragged) a minimum distance from a handle point to a help point at its origin; then that
// distance goes, then the direction.
TEST_F(DragReleaseInSystemTest, FixedSetIsLoosenedToAHelpLineAndAMinimumDistance) {
  ZRV2_g_node* const set = new_set(ZRV_SET);
  drag(set, ZRV_DT_GENERAL);
  ASSERT_EQ(set->fixity, kFixityFixed);
  EXPECT_EQ(step(set, ZRV_DT_GENERAL, 1), 1);
  EXPECT_EQ(set->fixity, kFixityFree);
  ZRV2_g_node* const axis = set->support_second_node();
  ZRV2_g_node* const help = set->support_partner();
  ASSERT_NE(axis, nullptr);
  ASSERT_NE(help, nullptr);
  EXPECT_NE(at(axis, PARALLEL), nullptr);
  ZRV2_d_node* const minimum = at(help, DISTANCE);
  ASSERT_NE(minimum, nullptr);
  EXPECT_NE(minimum->is_minimum_d_node(), 0);
  ZRV2_g_node* const handle_point = minimum->first_end_node() == help ? minimum->second_end_node() : minimum->first_end_node();
  EXPECT_EQ(handle_point->containing_set(0), set);
  EXPECT_EQ(step(set, ZRV_DT_GENERAL, 1), 1);  // the distance; the direction still holds
  EXPECT_EQ(at(help, DISTANCE), nullptr);
  EXPECT_EQ(set->support_partner(), nullptr);
  EXPECT_EQ(step(set, ZRV_DT_GENERAL, 1), 2);
  EXPECT_EQ(at(axis, PARALLEL), nullptr);
  EXPECT_EQ(step(set, ZRV_DT_GENERAL, 1), 0);

  // A set dragged by its transform only is just freed; placed, it releases nothing.
  ZRV2_g_node* const moved = new_set(ZRV_SCALABLE_SET);
  drag(moved, 9);
  ASSERT_EQ(moved->fixity, kFixityFixed);
  EXPECT_EQ(step(moved, 9, 0), 2);
  EXPECT_EQ(moved->fixity, kFixityFree);
  EXPECT_EQ(moved->support_second_node(), nullptr);
  EXPECT_EQ(step(moved, 9, 0), 0);
  ZRV2_g_node* const placed = new_set(ZRV_SET);
  drag(placed, 9);
  placed->status = RESOLVED;
  EXPECT_EQ(step(placed, 9, 0), 0);
}

// A set dragged by translation lets go of its handle's tie: the first dragged set keeps a minimum
// distance from the handle in its place, a later one lets the help point go; then the direction.
TEST_F(DragReleaseInSystemTest, TranslatedSetLetsItsHandleGoBeforeItsDirection) {
  for (const int first : {1, 0}) {
    SCOPED_TRACE(first);
    ZRV2_g_node* const set = new_set(first != 0 ? ZRV_SET : ZRV_UNI_SCALABLE_SET);
    drag(set, ZRV_DT_TRANSLATION);
    ZRV2_g_node* const help = set->support_partner();
    ZRV2_g_node* const axis = set->support_second_node();
    ASSERT_NE(help, nullptr);
    ASSERT_NE(axis, nullptr);
    ZRV2_d_node* const coincident = at(help, COINCIDENT);
    ASSERT_NE(coincident, nullptr);
    ZRV2_g_node* const handle_point = coincident->first_end_node();
    EXPECT_EQ(step(set, ZRV_DT_TRANSLATION, first), 1);
    EXPECT_EQ(at(help, COINCIDENT), nullptr);
    if (first != 0) {
      EXPECT_EQ(set->support_partner(), help);
      ZRV2_d_node* const minimum = at(help, DISTANCE);
      ASSERT_NE(minimum, nullptr);
      EXPECT_NE(minimum->is_minimum_d_node(), 0);
      EXPECT_TRUE(minimum->first_end_node() == handle_point || minimum->second_end_node() == handle_point);
      EXPECT_EQ(step(set, ZRV_DT_TRANSLATION, first), 1);
      EXPECT_EQ(at(help, DISTANCE), nullptr);
    }
    EXPECT_EQ(set->support_partner(), nullptr);
    EXPECT_EQ(step(set, ZRV_DT_TRANSLATION, first), 2);
    EXPECT_EQ(at(axis, PARALLEL), nullptr);
    EXPECT_EQ(step(set, ZRV_DT_TRANSLATION, first), 0);
  }
}

// Scale and offset drags switch their temporary dimension off once (both ends of the offset
// distance), and release nothing after that.
TEST_F(DragReleaseInSystemTest, ScaleAndOffsetHoldsAreSwitchedOffOnce) {
  ZRV2_g_node* const set = new_set(ZRV_SCALABLE_SET);
  drag(set, ZRV_DT_SCALE_FACTOR);
  ZRV2_v_node* const scale = set->find_radius_node(SET_SCALE_FACTOR);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(step(set, ZRV_DT_SCALE_FACTOR, 1), 2);
  EXPECT_FALSE(scale->to_r_node()->end_link->is_active());
  EXPECT_EQ(scale->status, UNKNOWN);
  EXPECT_EQ(step(set, ZRV_DT_SCALE_FACTOR, 1), 0);

  zrv_test::FakeGeometry* const base_geometry = zrv_test::add_ellipse(app, 0, 0, 1, 0, 4, 2);
  ZRV2_g_node* const base = ZRV_add_g(handle, base_geometry);
  zrv_test::FakeGeometry* const offset_geometry = app.add_point(0, 0);
  offset_geometry->type = ZRV_ELLIPSE;
  ZRV2_g_node* const offset = ZRV_add_offset_g(handle, offset_geometry, base);
  ASSERT_NE(offset, nullptr);
  ASSERT_TRUE(offset->kind() == kGKindOffsetEllipse || offset->kind() == kGKindOffsetParametric) << offset->kind();
  drag(offset, ZRV_DT_OFFSET_DISTANCE);
  ZRV2_d_node* const distance = offset->find_offset_distance_support();
  ASSERT_NE(distance, nullptr);
  EXPECT_EQ(step(offset, ZRV_DT_OFFSET_DISTANCE, 1), 2);
  EXPECT_FALSE(distance->first_link()->is_active());
  EXPECT_FALSE(distance->second_link()->is_active());
  EXPECT_EQ(distance->status, UNKNOWN);
  EXPECT_EQ(offset->find_offset_distance_support(), nullptr);
  EXPECT_EQ(step(offset, ZRV_DT_OFFSET_DISTANCE, 1), 0);
}

// An ellipse is held by a help point at its centre and a help line along its axis: the CONCENTRIC goes
// first (answer 1 while the direction holds), then the PARALLEL (answer 2). Under a general drag the
// help line then takes a direction class of its own; under a translation it keeps the ellipse's. A
// major-radius drag lets its temporary size go.
TEST_F(DragReleaseInSystemTest, EllipseLetsItsCentreGoBeforeItsDirection) {
  for (const int type : {ZRV_DT_GENERAL, ZRV_DT_TRANSLATION}) {
    SCOPED_TRACE(type);
    ZRV2_g_node* const e = ellipse();
    drag(e, type);
    ZRV2_g_node* const help = e->support_partner();
    ZRV2_g_node* const axis = e->support_second_node();
    ASSERT_NE(help, nullptr);
    ASSERT_NE(axis, nullptr);
    ASSERT_NE(at(help, CONCENTRIC), nullptr);
    const int direction_class = axis->direction_class;
    EXPECT_EQ(step(e, type, 0), 1);
    EXPECT_EQ(at(help, CONCENTRIC), nullptr);
    EXPECT_EQ(e->support_partner(), nullptr);
    ASSERT_NE(at(axis, PARALLEL), nullptr);
    EXPECT_EQ(step(e, type, 0), 2);
    EXPECT_EQ(at(axis, PARALLEL), nullptr);
    if (type == ZRV_DT_GENERAL) EXPECT_NE(axis->direction_class, direction_class);
    else EXPECT_EQ(axis->direction_class, direction_class);
    EXPECT_EQ(step(e, type, 0), 0);
  }
  // The first dragged ellipse keeps a minimum distance from a new centre point to its help point.
  ZRV2_g_node* const first = ellipse();
  drag(first, ZRV_DT_GENERAL);
  ZRV2_g_node* const help = first->support_partner();
  EXPECT_EQ(step(first, ZRV_DT_GENERAL, 1), 1);
  EXPECT_EQ(first->support_partner(), help);
  ZRV2_d_node* const minimum = at(help, DISTANCE);
  ASSERT_NE(minimum, nullptr);
  EXPECT_NE(minimum->is_minimum_d_node(), 0);

  ZRV2_g_node* const sized = ellipse();
  drag(sized, ZRV_DT_MAJOR_RADIUS);
  ZRV2_v_node* const major = sized->find_radius_node(MAJOR_RADIUS);
  ASSERT_NE(major, nullptr);
  EXPECT_EQ(sized->find_radius_node(MINOR_RADIUS), nullptr);
  EXPECT_EQ(step(sized, ZRV_DT_MAJOR_RADIUS, 0), 2);
  EXPECT_FALSE(major->to_r_node()->end_link->is_active());
  EXPECT_EQ(step(sized, ZRV_DT_MAJOR_RADIUS, 0), 0);
}

}  // namespace
