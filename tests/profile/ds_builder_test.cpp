// The duplicate node graph: the shared duplicate system's lifetime, copying loop edges with their
// vertices, placement keys, pruning and the closed-form placement of copies.

#include "profile/ds_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/curves/conic.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/curves/ellipse.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/list_snapshot.h"
#include "nodes/geometry/offset_g_node.h"
#include "profile/ds_copies.h"
#include "profile/ds_system.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"
#include "zrv/zrv_curves.h"

namespace {

class DsBuilderTest : public ProfileFixture {
 protected:
  ZRV2_ds_system* holder() const { return m()->ds_system; }
  static ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->point_position(p, 1);
    return p;
  }
  // Builds the copy set of the circle `c` as an edge with its two vertices `a` and `b` joined to it.
  bool build_arc(ZRV2_ds_builder& builder, ZRV2_g_node* c, ZRV2_g_node* a, ZRV2_g_node* b) {
    coincident(c, a);
    coincident(c, b);
    ZRV2_g_node* const edges[] = {c};
    ZRV2_g_node* const vertices[] = {a, b};
    return builder.build_for_edges(edges, 1, vertices, 2);
  }
};

}  // namespace

TEST_F(DsBuilderTest, DuplicateSystemLivesWhileHeldAndIdsRestart) {
  ZRV2_g_node* const owner = point(0, 0);
  EXPECT_EQ(holder()->system, nullptr);
  auto* first = new ZRV2_ds_builder(owner);
  auto* second = new ZRV2_ds_builder(owner);
  EXPECT_NE(holder()->system, nullptr);
  EXPECT_EQ(holder()->reference_count, 2);
  EXPECT_EQ(holder()->next_class_id(), 1);
  first->clear();
  first->clear();  // idempotent: released once
  EXPECT_EQ(holder()->reference_count, 1);
  EXPECT_NE(holder()->system, nullptr);
  delete second;
  EXPECT_EQ(holder()->system, nullptr);
  EXPECT_EQ(holder()->reference_count, 0);
  delete first;
  ZRV2_ds_builder again(owner);
  EXPECT_EQ(holder()->next_class_id(), 1);  // the ids restart
}

TEST_F(DsBuilderTest, EdgeWithTwoVerticesIsCopiedAndPlaced) {
  // A line at y = 1 with two vertices at y = 0, joined by COINCIDENT constraints.
  ZRV2_g_node* const l = line(1, 1, 1, 0);
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(4, 0);
  ZRV2_d_node* const ca = coincident(l, a);
  ZRV2_d_node* const cb = coincident(l, b);
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(cb, nullptr);

  ZRV2_ds_builder builder(l);
  ZRV2_g_node* const edges[] = {l};
  ZRV2_g_node* const vertices[] = {a, b};
  ASSERT_TRUE(builder.build_for_edges(edges, 1, vertices, 2));
  ZRV2_g_node* const lc = builder.find_copy(l);
  ZRV2_g_node* const ac = builder.find_copy(a);
  ASSERT_NE(lc, l);
  ASSERT_NE(ac, a);
  EXPECT_EQ(lc->get_ds_original(), l);
  EXPECT_EQ(lc->is_ds_node(), 1);
  EXPECT_NE(builder.find_constraint_copy(ca), ca);
  EXPECT_EQ(builder.find_constraint_copy(ca)->get_ds_original(), ca);
  EXPECT_EQ(builder.find_copy(ac), ac);  // a copy has no copy of its own

  // The edges given first stay: their copies are fixed, and the vertex copies follow onto them.
  EXPECT_TRUE(lc->is_fixed_direct());
  EXPECT_FALSE(l->is_fixed_direct());
  ASSERT_TRUE(builder.refresh());
  EXPECT_NEAR(position(ac).x, 0.0, 1e-9);
  EXPECT_NEAR(position(ac).y, 1.0, 1e-9);
  EXPECT_NEAR(position(builder.find_copy(b)).y, 1.0, 1e-9);
  // The sources stay where they were.
  EXPECT_NEAR(position(a).y, 0.0, 1e-12);
}

TEST_F(DsBuilderTest, EdgeWithOneVertexIsNotCopied) {
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_g_node* const a = point(0, 0);
  coincident(l, a);
  ZRV2_ds_builder builder(l);
  ZRV2_g_node* const edges[] = {l};
  ZRV2_g_node* const vertices[] = {a};
  EXPECT_FALSE(builder.build_for_edges(edges, 1, vertices, 1));
  EXPECT_EQ(builder.find_copy(l, 1), l);
}

TEST_F(DsBuilderTest, PlacementKeysOfSingleConstraints) {
  ZRV2_ds_builder builder(point(9, 9));
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const q = point(1, 0);
  ZRV2_g_node* const lonely = point(5, 5);
  coincident(p, q);
  coincident(l, q);
  coincident(l, lonely);
  ZRV2_g_node* const to_point = point(2, 2);
  coincident(to_point, point(3, 3));
  bool general = true;
  EXPECT_EQ(builder.placement_key(to_point, &general), 10.0);
  EXPECT_FALSE(general);
  ZRV2_g_node* const on_line = point(4, 4);
  ZRV2_g_node* const l2 = line(0, 1, 1, 0);
  coincident(l2, on_line);
  EXPECT_EQ(builder.placement_key(on_line, &general), 20.0);
  ZRV2_g_node* const single = line(0, 2, 1, 0);
  coincident(single, point(7, 7));
  EXPECT_EQ(builder.placement_key(single, &general), 30.0);
  EXPECT_EQ(builder.placement_key(point(8, 8), &general), 0.0);  // no constraint
  // Two constraints on a LINE, and on a POINT outside a loop hub.
  EXPECT_EQ(builder.placement_key(l, &general), 10.0);
  EXPECT_EQ(builder.placement_key(q, &general), -1.0);
  // Two constraints on a CIRCLE; a fixed node waits whatever holds it.
  ZRV2_g_node* const c = circle(0, 5, 1);
  coincident(c, point(1, 5));
  coincident(c, point(-1, 5));
  EXPECT_EQ(builder.placement_key(c, &general), 40.0);
  EXPECT_FALSE(general);
  ZRV2_g_node* const held = point(6, 6);
  coincident(held, point(6, 7));
  ZRV_fix(h, held);
  EXPECT_EQ(builder.placement_key(held, &general), -1.0);
}

TEST_F(DsBuilderTest, PointBetweenTwoLines) {
  struct Case {
    double second_y;  // the second line, horizontal through (0, second_y)
    bool placed;
    double want_x, want_y;
  };
  // Crossing lines meet; parallel lines apart refuse; coincident lines give the foot on the first.
  const Case cases[] = {{0.0, true, 3.0, 0.0}, {2.0, false, 0, 0}, {0.0, true, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    const Case& k = cases[i];
    ZRV2_g_node* const first = line(0, 0, 1, 0);
    ZRV2_g_node* const second = i == 0 ? line(3, -1, 0, 1) : line(0, k.second_y, 1, 0);
    ZRV2_g_node* const p = point(i == 2 ? 0.0 : 1.0, 1.0);
    coincident(p, first);
    coincident(p, second);
    const ZRV2_vector_2d before = position(p);
    EXPECT_EQ(p->place_from_partners(0), k.placed) << i;
    const ZRV2_vector_2d after = position(p);
    if (k.placed) {
      EXPECT_NEAR(after.x, k.want_x, 1e-9) << i;
      EXPECT_NEAR(after.y, k.want_y, 1e-9) << i;
    } else {
      EXPECT_EQ(after.x, before.x);
      EXPECT_EQ(after.y, before.y);
    }
  }
}

// A circle of fixed radius is copied as a plain circle at its current place and size.
TEST_F(DsBuilderTest, FixedRadiusCircleEdgeIsCopiedAsACircle) {
  ZRV2_g_node* const c = circle(1, 3, 2);
  c->geometry_object()->set_kind(FIXED_RADIUS_CIRCLE);
  ASSERT_EQ(c->kind(), FIXED_RADIUS_CIRCLE);
  ZRV2_ds_builder builder(c);
  ASSERT_TRUE(build_arc(builder, c, point(0, 0), point(2, 0)));
  ZRV2_g_node* const copy = builder.find_copy(c);
  ASSERT_NE(copy, c);
  EXPECT_EQ(copy->kind(), CIRCLE);
  EXPECT_EQ(copy->geometry_object()->kind(), CIRCLE);
  ZRV2_vector_2d centre;
  copy->geometry_object()->circle_center(centre, 1);
  EXPECT_NEAR(centre.x, 1.0, 1e-12);
  EXPECT_NEAR(centre.y, 3.0, 1e-12);
  EXPECT_NEAR(copy->geometry_object()->circle_radius(1), 2.0, 1e-12);
}

TEST_F(DsBuilderTest, CircleThroughTwoPointsKeepsItsSide) {
  ZRV2_g_node* const c = circle(1, 3, 1);
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(2, 0);
  coincident(c, a);
  coincident(c, b);
  ASSERT_TRUE(c->place_from_partners(1));
  ZRV2_vector_2d centre;
  c->geometry_object()->circle_center(centre, 1);
  EXPECT_NEAR(centre.x, 1.0, 1e-9);
  EXPECT_NEAR(centre.y, 3.0, 1e-9);
  EXPECT_NEAR(c->geometry_object()->circle_radius(1), std::sqrt(10.0), 1e-9);
}

TEST_F(DsBuilderTest, KeptBuilderIsDroppedWithItsNode) {
  ZRV2_g_node* const owner = point(0, 0);
  auto* const builder = new ZRV2_ds_builder(owner);
  holder()->keep_builder(owner, builder);
  EXPECT_EQ(zrv2_ds_builder_of(owner), builder);
  EXPECT_EQ(holder()->reference_count, 1);
  ZRV_erase_g(h, owner);
  EXPECT_EQ(holder()->reference_count, 0);  // cleared and deleted (ASan checks the rest)
  EXPECT_EQ(holder()->system, nullptr);
}

TEST_F(DsBuilderTest, OnlyHubsAndDependentCurvesGetCopySets) {
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  EXPECT_EQ(zrv2_make_ds_builder(l), nullptr);
  EXPECT_EQ(zrv2_make_ds_builder(nullptr), nullptr);
  EXPECT_EQ(zrv2_ds_builder_of(l), nullptr);
  EXPECT_EQ(holder()->reference_count, 0);
  // A line has no dependants: nothing to build.
  ZRV2_ds_builder builder(l);
  EXPECT_FALSE(builder.build_for_dependants());
}

// Dependences that fork and join again, forty times over, are walked once per curve: the loop
// search ends at once (a walk per path would never end), whether or not the last curve drives the
// first again.
TEST_F(DsBuilderTest, DependencesThatForkAndJoinAreSearchedOncePerCurve) {
  auto curve = [&](double x) {
    zrv_test::FakeGeometry* const g = app.add_point(x, 0);
    g->type = ZRV_PARAMETRIC;
    return ZRV_add_g(h, g);
  };
  auto drives = [&](ZRV2_g_node* a, ZRV2_g_node* b) {
    return ZRV_add_d(h, app.add_dimension(ZRV_DEPENDENCE, 0.0, nullptr, nullptr), a, b) != nullptr;
  };
  ZRV2_g_node* const owner = curve(0);
  ZRV2_g_node* join = owner;
  for (int level = 1; level <= 40; ++level) {
    ZRV2_g_node* const left = curve(level);
    ZRV2_g_node* const right = curve(-level);
    ZRV2_g_node* const next = curve(level + 0.5);
    ASSERT_TRUE(drives(join, left) && drives(join, right) && drives(left, next) && drives(right, next));
    join = next;
  }
  {
    ZRV2_ds_builder builder(owner);
    EXPECT_FALSE(builder.build_for_dependants());  // curves only: no edge with two points to copy
  }
  ASSERT_TRUE(drives(join, owner));
  ZRV2_ds_builder builder(owner);
  EXPECT_FALSE(builder.build_for_dependants());
}

TEST_F(DsBuilderTest, CollectConnectedFollowsActiveLinks) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_g_node* const c = circle(0, 0, 1);
  ZRV2_g_node* const apart = point(9, 9);
  coincident(a, c);
  coincident(b, c);
  ZRV2_d_node* const off = coincident(b, apart);
  off->first_link()->deactivate();
  off->second_link()->deactivate();
  std::vector<ZRV2_g_node*> out;
  ASSERT_TRUE(zrv2_collect_connected(a, out));
  EXPECT_EQ(out.size(), 3u);  // a, the circle, b; not the node behind the inactive constraint
  EXPECT_EQ(out.front(), a);
  std::vector<ZRV2_g_node*> none;
  EXPECT_TRUE(zrv2_collect_connected(line(0, 0, 1, 0), none));
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(zrv2_collect_connected(nullptr, none));
}

TEST_F(DsBuilderTest, ActivatedArcCopiesPlaceVerticesAndWriteBack) {
  // An arc on a circle of radius 2 about the origin; its vertices lie off the circle.
  ZRV2_g_node* const c = circle(0, 0, 2);
  ZRV2_g_node* const a = point(3, 0);
  ZRV2_g_node* const b = point(0, 1);
  ZRV2_ds_builder builder(c);
  ASSERT_TRUE(build_arc(builder, c, a, b));
  ASSERT_TRUE(builder.activate());
  EXPECT_EQ(holder()->active_builder(m()->root_system), &builder);
  const ZRV2_vector_2d pa = position(builder.find_copy(a));
  const ZRV2_vector_2d pb = position(builder.find_copy(b));
  EXPECT_NEAR(pa.x, 2.0, 1e-9);
  EXPECT_NEAR(pa.y, 0.0, 1e-9);
  EXPECT_NEAR(pb.y, 2.0, 1e-9);
  // While active, the interface's enquiries answer from the copies.
  double out[2];
  h->profile_interface(m())->current_point_position(out, a);
  EXPECT_NEAR(out[0], 2.0, 1e-9);
  builder.deactivate(1);
  EXPECT_EQ(holder()->active_builder(m()->root_system), nullptr);
  h->profile_interface(m())->current_point_position(out, a);
  EXPECT_NEAR(out[0], 3.0, 1e-12);
  // Written back, the sources take the placed positions.
  builder.write_back();
  EXPECT_NEAR(position(a).x, 2.0, 1e-9);
  EXPECT_NEAR(position(b).y, 2.0, 1e-9);
}

TEST_F(DsBuilderTest, SecondCoincidenceToOneIdentityClassIsPruned) {
  ZRV2_ds_builder builder(point(9, 9));
  ZRV2_g_node* const lc = builder.make_copy(line(0, 0, 1, 0));
  ZRV2_g_node* const pc = builder.make_copy(point(0, 0));
  ZRV2_g_node* const qc = builder.make_copy(point(0, 0));
  ZRV2_g_node* const rc = builder.make_copy(point(2, 0));
  ASSERT_NE(lc, nullptr);
  EXPECT_NE(pc->identity_class, qc->identity_class);  // every copy has a fresh id
  pc->identity_class = qc->identity_class;            // as if one identity class
  ZRV2_idimension_system* const dup = builder.duplicate_system();
  auto* const first = new ZRV2_ds_d_node(nullptr, lc, pc, &dup->d_list, COINCIDENT);
  auto* const second = new ZRV2_ds_d_node(nullptr, lc, qc, &dup->d_list, COINCIDENT);
  auto* const other = new ZRV2_ds_d_node(nullptr, lc, rc, &dup->d_list, COINCIDENT);
  ASSERT_TRUE(builder.prepare());
  const int pruned = (first->status == PRUNED) + (second->status == PRUNED);
  EXPECT_EQ(pruned, 1);
  EXPECT_NE(other->status, PRUNED);
}

namespace {

// An ellipse about (1, 2) with radii 3 and 1 along the x axis, and an offset ellipse 0.5 outside it,
// both kit-internal geometry in the root system (the fake application answers for no curves).
class DsOffsetCopyTest : public DsBuilderTest {
 protected:
  void SetUp() override {
    ZRV2_idimension_system* const root = m()->root_system;
    auto made = ZRV2_ellipse::construct_with(nullptr, ZRV2_vector_2d(1, 2), ZRV2_vector_2d(1, 0), 3.0, 1.0,
                                             &root->statistics.solve_state, root->context());
    ASSERT_NE(made, nullptr);
    ellipse =
        new ZRV2_g_node(made.release(), &root->unknown_list, ELLIPSE, &root->statistics, root->context(), 1, 0, 0, 0);
    offset = new ZRV2_offset_g_node(ellipse, nullptr, &root->unknown_list, OFFSET_ELLIPSE, &root->statistics,
                                    root->context(), 0, 0, 0, 0);
    offset->geometry_object()->set_offset_data(0.5, 1);
  }
  // The point of `g` at parameter t.
  static ZRV2_vector_2d at(ZRV2_g_node* g, double t) {
    ZRV2_vector_2d p;
    g->geometry_object()->evaluate(t, &p, nullptr, nullptr, 1, 2);
    return p;
  }
  // Distance from p to the ellipse about (1, 2) with radii 3 and 1, by sampling the ellipse finely.
  static double distance_to_ellipse(const ZRV2_vector_2d& p) {
    double best = 1e300;
    for (int i = 0; i < 200000; ++i) {
      const double a = 2.0 * M_PI * i / 200000.0;
      best = std::min(best, std::hypot(p.x - (1.0 + 3.0 * std::cos(a)), p.y - (2.0 + std::sin(a))));
    }
    return best;
  }

  ZRV2_g_node* ellipse = nullptr;
  ZRV2_g_node* offset = nullptr;
};

}  // namespace

TEST_F(DsOffsetCopyTest, OffsetCopyHangsOnTheBaseCopyAndKeepsTheDistance) {
  ZRV2_ds_builder builder(ellipse);
  ZRV2_g_node* const copy = builder.make_copy(offset);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind(), OFFSET_ELLIPSE);
  EXPECT_EQ(copy->is_ds_node(), 1);
  EXPECT_EQ(copy->get_ds_original(), offset);
  EXPECT_NE(dynamic_cast<ZRV2_ds_offset_g_node*>(copy), nullptr);
  EXPECT_EQ(builder.make_copy(offset), copy);  // made once
  // The base was copied first, and the offset copy hangs on that copy, not on the source.
  ZRV2_g_node* const base_copy = builder.find_copy(ellipse, 1);
  ASSERT_NE(base_copy, ellipse);
  EXPECT_EQ(copy->get_offset_base(), base_copy);
  EXPECT_EQ(copy->get_offset_root(), base_copy);
  EXPECT_EQ(ellipse->offset_refs->get_count(), 1);  // the source's family gained no member
  EXPECT_TRUE(copy->geometry_object()->is_internal());
  EXPECT_NE(copy->identity_class, base_copy->identity_class);
  // Its points lie 0.5 off the ellipse, where the source's lie.
  for (double t : {0.0, 0.7, 2.0, 4.5}) {
    const ZRV2_vector_2d p = at(copy, t);
    const ZRV2_vector_2d q = at(offset, t);
    EXPECT_NEAR(p.x, q.x, 1e-9) << t;
    EXPECT_NEAR(p.y, q.y, 1e-9) << t;
    EXPECT_NEAR(distance_to_ellipse(p), 0.5, 1e-4) << t;
  }
  // The copy follows a new distance of its source; the source is left alone by the copy's changes.
  offset->geometry_object()->set_offset_data(0.8, 1);
  builder.sync_copy(copy);
  EXPECT_NEAR(distance_to_ellipse(at(copy, 0.7)), 0.8, 1e-4);
  copy->geometry_object()->set_offset_data(0.1, 1);
  EXPECT_NEAR(distance_to_ellipse(at(offset, 0.7)), 0.8, 1e-4);

  // The base copy waits while its offset copy is not placed.
  EXPECT_EQ(builder.placement_key(base_copy, nullptr), -1.0);
  copy->set_status(RESOLVED, 0);
  EXPECT_NE(builder.placement_key(base_copy, nullptr), -1.0);

  // Clearing erases both copies and leaves the sources whole.
  builder.clear();
  EXPECT_EQ(holder()->system, nullptr);
  EXPECT_EQ(ellipse->offset_refs->get_count(), 1);
  EXPECT_NEAR(distance_to_ellipse(at(offset, 2.0)), 0.8, 1e-4);
}

TEST_F(DsOffsetCopyTest, OffsetWithoutACopyableBaseGetsNoCopy) {
  ZRV2_ds_builder builder(ellipse);
  // An offset whose base is a node kind without copies (a kit-internal vector) is not copied.
  ZRV2_idimension_system* const root = m()->root_system;
  auto* const vector =
      new ZRV2_g_node(nullptr, &root->unknown_list, VECTOR, &root->statistics, root->context(), 0, 0, 0, 0);
  auto* const stray = new ZRV2_offset_g_node(vector, nullptr, &root->unknown_list, OFFSET_ELLIPSE, &root->statistics,
                                             root->context(), 0, 0, 0, 0);
  EXPECT_EQ(builder.make_copy(stray), nullptr);
  EXPECT_EQ(builder.find_copy(stray, 1), stray);
}

namespace {

// A conic through the control points (0, 0), (1, 2), (2, 0) with rho 0.4, built through the curve
// interface; `with_nodes` gives the control points as point nodes, else as plain vectors.
ZRV2_conic_g_node* add_conic(zrv_test::FakeApplication& app, ZRV_dimension_system* h, bool with_nodes,
                             ZRV2_g_node** nodes_out) {
  static double cps[6] = {0, 0, 1, 2, 2, 0};
  ZRV2_g_node* nodes[3] = {nullptr, nullptr, nullptr};
  if (with_nodes)
    for (int i = 0; i < 3; ++i) nodes[i] = ZRV_add_g(h, app.add_point(cps[2 * i], cps[2 * i + 1]));
  ZRV_conic_data r{};
  r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_BEZIER_RHO |
           (with_nodes ? ZRV_CONIC_CP_G_NODES : ZRV_CONIC_CP_VECTORS);
  r.type = ZRV_CONIC_TYPE_BEZIER;
  r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
  r.rho = 0.4;
  r.cp_n = 3;
  r.cp_vectors = cps;
  r.cp_g_nodes = nodes;
  int status = -1;
  ZRV2_conic_g_node* const conic = zrv2_as_conic_node(ZRV_add_conic_g(h, app.add_point(0, 0, "conic"), &r, &status));
  for (int i = 0; i < 3; ++i) nodes_out[i] = nodes[i];
  EXPECT_EQ(status, 0);
  return conic;
}

}  // namespace

TEST_F(DsBuilderTest, ConicCopyIsBuiltOverCopiesOfItsControlPoints) {
  for (const bool with_nodes : {true, false}) {
    SCOPED_TRACE(with_nodes ? "control point nodes" : "control point vectors");
    ZRV2_g_node* nodes[3];
    ZRV2_conic_g_node* const conic = add_conic(app, h, with_nodes, nodes);
    ASSERT_NE(conic, nullptr);
    ZRV2_ds_builder builder(conic);
    ZRV2_g_node* const copy = builder.make_copy(conic);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind(), CONIC);
    EXPECT_EQ(copy->get_ds_original(), conic);
    auto* const conic_copy = dynamic_cast<ZRV2_ds_conic_g_node*>(copy);
    ASSERT_NE(conic_copy, nullptr);
    EXPECT_EQ(builder.make_copy(conic), copy);
    EXPECT_NEAR(conic_copy->conic_geometry()->conic_rho(), 0.4, 1e-12);
    EXPECT_TRUE(copy->geometry_object()->is_internal());
    for (int i = 0; i < 3; ++i) {
      ZRV2_g_node* const cp = conic_copy->control_points[i];
      ASSERT_NE(cp, nullptr) << i;
      EXPECT_EQ(cp->is_ds_node(), 1);
      // The copy of the control point node, or a point copy of no source at the vector.
      EXPECT_EQ(cp->get_ds_original(), nodes[i]) << i;
      if (nodes[i] != nullptr) {
        EXPECT_EQ(builder.find_copy(nodes[i], 1), cp);
      }
    }
    // The copy's points are the source's.
    for (double t : {0.0, 0.25, 0.5, 0.9}) {
      ZRV2_vector_2d p, q;
      copy->geometry_object()->evaluate(t, &p, nullptr, nullptr, 1, 2);
      conic->geometry_object()->evaluate(t, &q, nullptr, nullptr, 1, 2);
      EXPECT_NEAR(p.x, q.x, 1e-9) << t;
      EXPECT_NEAR(p.y, q.y, 1e-9) << t;
    }
    // Held by the set, the copies are all erased by clear (the conic before its control points);
    // the source keeps its control points.
    ZRV2_idimension_system* const dup = builder.duplicate_system();
    for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(&dup->unknown_list))
      g->move_to_list(builder.g_list, nullptr);
    builder.clear();
    EXPECT_EQ(holder()->system, nullptr);
    for (int i = 0; i < 3 && with_nodes; ++i) EXPECT_EQ(conic->control_points[i], nodes[i]);
  }
}

TEST_F(DsBuilderTest, ConicCopyTakesACopyOfTheRunningRhoVariable) {
  ZRV2_g_node* nodes[3];
  ZRV2_conic_g_node* const conic = add_conic(app, h, false, nodes);
  ASSERT_NE(conic, nullptr);
  ZRV2_ds_builder builder(conic);
  // Outside an evaluation the conic has no rho variable, and neither has its copy.
  auto* const before = dynamic_cast<ZRV2_conic_g_node*>(builder.make_copy(conic));
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->rho_variable, nullptr);
  builder.clear();

  ZRV2_idimension_system* const system = conic->dimension_system();
  conic->prepare_for_evaluation(&system->unknown_list, &system->internal_d_list, 1);
  ASSERT_NE(conic->rho_variable, nullptr);
  ZRV2_ds_builder again(conic);
  auto* const copy = dynamic_cast<ZRV2_conic_g_node*>(again.make_copy(conic));
  ASSERT_NE(copy, nullptr);
  auto* const rho = dynamic_cast<ZRV2_ds_rho_variable_g_node*>(copy->rho_variable);
  ASSERT_NE(rho, nullptr);
  EXPECT_EQ(rho->get_ds_original(), conic->rho_variable);
  EXPECT_EQ(rho->conic_node, copy);
  EXPECT_EQ(rho->is_rho_variable(), 1);
  EXPECT_NEAR(rho->current_value(), 0.4, 1e-12);
  EXPECT_NE(rho->identity_class, copy->identity_class);
}

namespace {

// A cubic Bezier-like spline over (0, 0), (1, 2), (2, 2), (3, 0), added through the curve interface.
ZRV2_g_node* add_spline(zrv_test::FakeApplication& app, ZRV_dimension_system* h) {
  static double points[8] = {0, 0, 1, 2, 2, 2, 3, 0};
  static double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV_spline_data spline{};
  spline.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
                ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
  spline.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  spline.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  spline.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  spline.degree = 3;
  spline.cp_n = 4;
  spline.cp_vectors = points;
  spline.knots = knots;
  int status = -1;
  ZRV2_g_node* const g = ZRV_add_spline_g(h, app.add_point(0, 0, "spline"), &spline, &status);
  EXPECT_EQ(status, 0);
  return g;
}

void expect_same_curve(ZRV2_g_node* a, ZRV2_g_node* b) {
  for (double t : {0.0, 0.2, 0.5, 0.8, 1.0}) {
    ZRV2_vector_2d p, q;
    a->geometry_object()->evaluate(t, &p, nullptr, nullptr, 1, 2);
    b->geometry_object()->evaluate(t, &q, nullptr, nullptr, 1, 2);
    EXPECT_NEAR(p.x, q.x, 1e-9) << t;
    EXPECT_NEAR(p.y, q.y, 1e-9) << t;
  }
}

}  // namespace

TEST_F(DsBuilderTest, SplineCopyIsBuiltOverPointCopiesAndFollowsItsSource) {
  ZRV2_g_node* const spline = add_spline(app, h);
  ASSERT_NE(spline, nullptr);
  ZRV2_ds_builder builder(spline);
  ZRV2_g_node* const copy = builder.make_copy(spline);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind(), SPLINE);
  EXPECT_EQ(copy->get_ds_original(), spline);
  EXPECT_EQ(copy->is_ds_node(), 1);
  EXPECT_EQ(builder.make_copy(spline), copy);
  EXPECT_TRUE(copy->geometry_object()->is_internal());
  expect_same_curve(copy, spline);
  // Its control points are kit-internal point copies of no source, at the source's control points.
  int point_copies = 0;
  ZRV2_idimension_system* const dup = builder.duplicate_system();
  for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(&dup->unknown_list))
    if (g->kind() == POINT && g->get_ds_original() == nullptr) ++point_copies;
  EXPECT_EQ(point_copies, 4);

  // The copy follows a changed source; the source is left alone by the copy.
  spline->geometry_object()->set_spline_control_point(1, ZRV2_vector_2d(1, 3));
  builder.sync_copy(copy);
  expect_same_curve(copy, spline);
  ZRV2_vector_2d p;
  copy->geometry_object()->set_spline_control_point(2, ZRV2_vector_2d(5, 5));
  EXPECT_NEAR(spline->geometry_object()->spline_control_point(p, 2, 1).x, 2.0, 1e-12);

  for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(&dup->unknown_list)) g->move_to_list(builder.g_list, nullptr);
  builder.clear();
  EXPECT_EQ(holder()->system, nullptr);
}

TEST_F(DsBuilderTest, PointOnTwoCurvesMeetsAtTheirIntersection) {
  // A point held on a spline and on a vertical line crossing it: placed where they meet.
  ZRV2_g_node* const spline = add_spline(app, h);
  ZRV2_g_node* const l = line(1.5, -1, 0, 1);
  ZRV2_g_node* const p = point(1.0, 1.0);
  coincident(p, spline);
  coincident(p, l);
  ASSERT_TRUE(p->place_from_partners(0));
  const ZRV2_vector_2d at = position(p);
  EXPECT_NEAR(at.x, 1.5, 1e-6);
  // By symmetry the curve passes x = 1.5 at t = 0.5, where it is 1.5 high.
  EXPECT_NEAR(at.y, 1.5, 1e-6);
  // A single curve partner: onto the constraint's help point on the curve.
  ZRV2_g_node* const q = point(1.5, 3.0);
  ZRV2_d_node* const on = coincident(q, spline);
  ASSERT_NE(on, nullptr);
  on->dimension_data()->set_help_parameter_on(spline->geometry_object(), 0.5);
  ASSERT_TRUE(q->place_from_partners(0));
  EXPECT_NEAR(position(q).x, 1.5, 1e-6);
  EXPECT_NEAR(position(q).y, 1.5, 1e-6);
}

TEST_F(DsBuilderTest, CircleOnThreeVerticesIsPlacedByANumericalGroup) {
  // Three held vertices; the circle through them has three constraints, so it waits and is placed by
  // a numerical group whose boundary is the vertices' copies. The copy ends on the circle through
  // the three vertices; the source circle is untouched.
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(2, 0);
  ZRV2_g_node* const d = point(0, 2);
  ZRV2_g_node* const c = circle(1.3, 0.8, 1.1);
  coincident(c, a);
  coincident(c, b);
  coincident(c, d);
  ZRV2_ds_builder builder(c);
  ZRV2_g_node* const held[] = {a, b, d};
  ZRV2_g_node* const others[] = {c};
  ASSERT_TRUE(builder.build_for_edges(held, 3, others, 1));
  ZRV2_g_node* const copy = builder.find_copy(c);
  ASSERT_NE(copy, c);
  EXPECT_TRUE(builder.numerically_placed(copy));
  ASSERT_TRUE(builder.activate());
  ZRV2_vector_2d centre;
  copy->geometry_object()->circle_center(centre, 1);
  const double radius = copy->geometry_object()->circle_radius(1);
  for (ZRV2_g_node* vertex : {a, b, d}) {
    const ZRV2_vector_2d p = position(builder.find_copy(vertex));
    EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), radius, 1e-6);
  }
  EXPECT_NEAR(centre.x, 1.0, 1e-6);
  EXPECT_NEAR(centre.y, 1.0, 1e-6);
  // The vertices' copies were the group's boundary: they stay where they were placed.
  EXPECT_NEAR(position(builder.find_copy(b)).x, 2.0, 1e-9);
  builder.deactivate(1);
  c->geometry_object()->circle_center(centre, 1);
  EXPECT_NEAR(centre.x, 1.3, 1e-12);
}

TEST_F(DsBuilderTest, LineOnThreeVerticesFailsAndKeepsNoStrayCopies) {
  // A line held by three vertices has more equations than freedoms: its group is not solved, the
  // build fails, and everything it copied is the builder's to erase, so the shared duplicate system
  // keeps no stray copy for the next build.
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_g_node* const d = point(2, 1);
  ZRV2_g_node* const c = line(0.5, 0.5, 1, 0);
  coincident(c, a);
  coincident(c, b);
  coincident(c, d);
  ZRV2_ds_builder keeper(point(9, 9));  // holds the duplicate system across the failed build
  auto* const builder = new ZRV2_ds_builder(c);
  ZRV2_g_node* const held[] = {a, b, d};
  ZRV2_g_node* const others[] = {c};
  EXPECT_FALSE(builder->build_for_edges(held, 3, others, 1));
  ZRV2_idimension_system* const dup = builder->duplicate_system();
  for (ZRV2_node_list* list :
       {static_cast<ZRV2_node_list*>(&dup->unknown_list), static_cast<ZRV2_node_list*>(&dup->level_1_list),
        static_cast<ZRV2_node_list*>(&dup->unresolved_list), static_cast<ZRV2_node_list*>(&dup->resolved_list),
        static_cast<ZRV2_node_list*>(&dup->d_list)})
    EXPECT_EQ(list->head, nullptr);
  EXPECT_NE(builder->find_copy(c), c);  // the builder holds the copies it made
  delete builder;
  EXPECT_EQ(keeper.find_copy(c, 1), c);
  EXPECT_EQ(holder()->reference_count, 1);
}

TEST_F(DsBuilderTest, VerticesOfOneIdentityClusterAreJoinedInTheCopies) {
  // Two edges meeting at a corner drawn as two points held identical.
  ZRV2_g_node* const l1 = line(0, 0, 1, 0);
  ZRV2_g_node* const l2 = line(4, 0, 0, 1);
  ZRV2_g_node* const p0 = point(0, 0);
  ZRV2_g_node* const p1 = point(4, 0);
  ZRV2_g_node* const p2 = point(4, 0);
  ZRV2_g_node* const p3 = point(4, 3);
  coincident(l1, p0);
  coincident(l1, p1);
  coincident(l2, p2);
  coincident(l2, p3);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, nullptr, nullptr), p1, p2), nullptr);
  ZRV2_ds_builder builder(l1);
  ZRV2_g_node* const edges[] = {l1, l2};
  ZRV2_g_node* const vertices[] = {p0, p1, p2, p3};
  builder.build_for_edges(edges, 2, vertices, 4);
  ZRV2_g_node* const c1 = builder.find_copy(p1, 1) != p1 ? builder.find_copy(p1, 1) : builder.find_copy(p1);
  ZRV2_g_node* const c2 = builder.find_copy(p2, 1) != p2 ? builder.find_copy(p2, 1) : builder.find_copy(p2);
  ASSERT_NE(c1, p1);
  ASSERT_NE(c2, p2);
  int joins = 0;
  for (ZRV2_node_list* list : {static_cast<ZRV2_node_list*>(builder.d_list),
                               static_cast<ZRV2_node_list*>(&builder.duplicate_system()->d_list)})
    for (ZRV2_d_node* d : zrv2_list_members_as<ZRV2_d_node>(list)) {
      if (d->kind != IDENTICAL) continue;
      const bool between = (d->first_end_node() == c1 && d->second_end_node() == c2) ||
                           (d->first_end_node() == c2 && d->second_end_node() == c1);
      joins += between ? 1 : 0;
    }
  EXPECT_EQ(joins, 1);
}

namespace {

// A stand-in the system registers as the special node of `original`.
class SpecialStandIn : public ZRV2_g_node {
 public:
  SpecialStandIn(void* pointer, ZRV2_idimension_system* s, ZRV2_g_node* original_)
      : ZRV2_g_node(pointer, &s->unknown_list, kGKindPoint, &s->counts, s->context(), 0, 0, 0, 0), original(original_) {}
  ZRV2_g_node* get_original() override { return original; }
  ZRV2_g_node* original;
};

}  // namespace

// The profile's enquiries read a node's special node, and while a duplicate graph is active the
// copy of it; a node the graph holds no copy of is read itself.
TEST_F(DsBuilderTest, EnquiriesReadTheCopyOrTheNodeItselfWhileAGraphIsActive) {
  ZRV2_g_node* const c = circle(0, 0, 2);
  ZRV2_g_node* const a = point(3, 0);
  ZRV2_g_node* const b = point(0, 1);
  coincident(c, a);
  coincident(c, b);
  ZRV2_g_node* const p = point(7, 7);
  auto* const stand_in = new SpecialStandIn(app.add_point(1, 1), m()->root_system, p);
  m()->root_system->add_special_g_node(stand_in);
  ASSERT_EQ(m()->root_system->special_g_node_for(p), stand_in);
  const ZRV2_vector_2d special_at = position(stand_in);
  ASSERT_GT(std::fabs(special_at.x - 7.0), 1.0);
  double out[2];
  h->profile_interface(m())->current_point_position(out, p);
  EXPECT_NEAR(out[0], special_at.x, 1e-12);  // no graph: the special node answers
  ZRV2_ds_builder builder(c);
  ZRV2_g_node* const edges[] = {c};
  ZRV2_g_node* const vertices[] = {a, b};
  ASSERT_TRUE(builder.build_for_edges(edges, 1, vertices, 2));
  ASSERT_TRUE(builder.activate());
  h->profile_interface(m())->current_point_position(out, p);
  EXPECT_NEAR(out[0], 7.0, 1e-12);  // no copy in the graph: the node itself
  h->profile_interface(m())->current_point_position(out, a);
  EXPECT_NEAR(out[0], 2.0, 1e-9);  // the copy
  builder.deactivate(1);
  m()->root_system->clear_special_g_nodes();
}
