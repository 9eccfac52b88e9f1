// Joints of offset profiles: two curves meeting at a point, each with an offset curve whose ends meet
// at the corresponding point. With the offset distances equal the joints imply tangencies; with the
// joints matched but the distances unrelated they imply the equality of the distances. The model is
// built through the interface; the rule is run as the loop runs it, after the classes are numbered
// and the equalities expanded.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "geometry/dimensions/help_point.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/edge_connection_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class EdgeConnectionRulesTest : public zrv_test::PruneSketch {
 protected:
  // The application's parametric curves are parabolas over [0, 1]; its offsets lie at distance 1.
  void SetUp() override {
    zrv_test::install_parabola_callbacks(app, 0.0, 1.0);
    zrv_test::install_offset_callbacks(app);
    make_system();
  }
  ZRV2_idimension_system* system() { return h->manager->root_system; }
  FakeGeometry* curve_geometry(double x, double y) {
    FakeGeometry* const g = app.add_point(x, y);
    g->type = ZRV_PARAMETRIC;
    return g;
  }
  ZRV2_g_node* curve(double x, double y) {
    ZRV2_g_node* const c = ZRV_add_g(h, curve_geometry(x, y));
    EXPECT_NE(c, nullptr);
    return c;
  }
  ZRV2_g_node* offset(ZRV2_g_node* base) {
    ZRV2_g_node* const o = ZRV_add_offset_g(h, zrv_test::add_offset_geometry(app, 1.0), base);
    EXPECT_NE(o, nullptr);
    return o;
  }
  ZRV2_g_node* point(double x, double y) {
    ZRV2_g_node* const p = ZRV_add_g(h, app.add_point(x, y));
    EXPECT_NE(p, nullptr);
    return p;
  }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, nullptr, nullptr), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // A point on a curve at parameter t, with the help parameter of the incidence on the curve made.
  ZRV2_d_node* on(ZRV2_g_node* p, ZRV2_g_node* c, double t) {
    ZRV2_d_node* const d = relate(ZRV_COINCIDENT, p, c);
    ZRV2_p_node* const node = ZRV_parameter_node(h, nullptr, c, d);
    EXPECT_NE(node, nullptr);
    if (node != nullptr && node->help_point() != nullptr) node->help_point()->set_parameter(t);
    return d;
  }
  // The loop's preparation: every geometry its own identity class, the equalities expanded.
  void prepare() {
    int k = 0;
    system()->unknown_list.for_each_deep([&k](ZRV2_g_node* g) { g->identity_class = ++k; });
    zrv2_expand_equal_distances(system(), &system()->d_list, 1);
  }
  int deduce() {
    return zrv2_prune_edge_connections(&system()->unknown_list, base_curve->context, &system()->internal_d_list);
  }
  int prune() { return zrv2_prune_edge_connections(&system()->unknown_list, base_curve->context, nullptr); }

  // Internal constraints of the kind between geometries of the two given, in either order.
  std::vector<ZRV2_d_node*> internal_between(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
    std::vector<ZRV2_d_node*> found;
    system()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d == nullptr || d->kind != kind) return;
      ZRV2_g_node* const x = d->first_end_node();
      ZRV2_g_node* const y = d->second_end_node();
      if ((x == a && y == b) || (x == b && y == a)) found.push_back(d);
    });
    return found;
  }
  std::vector<ZRV2_d_node*> internal_of_kind(int kind) {
    std::vector<ZRV2_d_node*> found;
    system()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d != nullptr && d->kind == kind) found.push_back(d);
    });
    return found;
  }

  // Two curves C and E meeting at P, their offsets O and F meeting at Q; with `equal` the offset
  // distances C-O and E-F are one equality.
  void build_profile(bool equal) {
    base_curve = curve(0, 0);
    next_curve = curve(5, 0);
    base_offset = offset(base_curve);
    next_offset = offset(next_curve);
    ZRV2_g_node* const p = point(5, 0);
    ZRV2_g_node* const q = point(5, 1);
    on(p, base_curve, 1.0);
    on(p, next_curve, 0.0);
    on(q, base_offset, 1.0);
    on(q, next_offset, 0.0);
    if (equal) {
      ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), base_curve, base_offset, next_curve,
                 next_offset);
    } else {
      relate(ZRV_DISTANCE, base_curve, base_offset, 1.0);
      relate(ZRV_DISTANCE, next_curve, next_offset, 1.0);
    }
  }

  ZRV2_g_node* base_curve = nullptr;
  ZRV2_g_node* next_curve = nullptr;
  ZRV2_g_node* base_offset = nullptr;
  ZRV2_g_node* next_offset = nullptr;
};

}  // namespace

// A model without curves, and a curve without offsets, give the rule nothing to do in either mode.
TEST_F(EdgeConnectionRulesTest, NothingWithoutOffsetCurves) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(1, 0);
  relate(ZRV_DISTANCE, a, b, 1.0);
  base_curve = a;
  prepare();
  EXPECT_EQ(deduce(), 0);
  EXPECT_EQ(prune(), 0);
  ZRV2_g_node* const c = curve(0, 0);
  on(a, c, 0.5);
  prepare();
  EXPECT_EQ(deduce(), 0);
  EXPECT_EQ(prune(), 0);
  EXPECT_TRUE(internal_of_kind(TANGENT).empty());
}

// Equal offsets and matching joints: the bases and the offsets must be tangent at the joint. Both
// tangencies are added once; a second pass finds them and adds nothing, also after one is released.
TEST_F(EdgeConnectionRulesTest, EqualOffsetsImplyTangentJoints) {
  build_profile(true);
  prepare();
  EXPECT_EQ(deduce(), 1);
  EXPECT_EQ(internal_between(TANGENT, base_curve, next_curve).size(), 1u);
  EXPECT_EQ(internal_between(TANGENT, base_offset, next_offset).size(), 1u);
  EXPECT_EQ(internal_of_kind(TANGENT).size(), 2u);
  EXPECT_EQ(deduce(), 0);
  EXPECT_EQ(internal_of_kind(TANGENT).size(), 2u);
  // Released by another rule, a deduced tangency is not made again (the loop would never settle).
  internal_between(TANGENT, base_offset, next_offset)[0]->release_with_status(PRUNED);
  EXPECT_EQ(deduce(), 0);
  EXPECT_EQ(internal_of_kind(TANGENT).size(), 2u);
}

// Matching joints with unrelated offset distances: the equality of the distances is recorded once
// (released, REDUNDANT, taking no part in the solve); with it the tangencies follow at once, and
// then the rule is quiet.
TEST_F(EdgeConnectionRulesTest, MatchingJointsImplyEqualOffsets) {
  build_profile(false);
  prepare();
  EXPECT_EQ(deduce(), 1);
  const std::vector<ZRV2_d_node*> equal = internal_of_kind(EQUAL_DISTANCE);
  ASSERT_EQ(equal.size(), 1u);
  EXPECT_EQ(equal[0]->status, REDUNDANT);
  EXPECT_FALSE(equal[0]->first_link()->is_active());
  EXPECT_EQ(internal_of_kind(EQUAL_DISTANCE).size(), 1u);
  EXPECT_EQ(internal_between(TANGENT, base_curve, next_curve).size(), 1u);
  EXPECT_EQ(internal_between(TANGENT, base_offset, next_offset).size(), 1u);
  EXPECT_EQ(deduce(), 0);
}

// Once the tangencies are there, the pruning pass releases both: the coincident joints and the equal
// offsets already imply them. The application's constraints all stay.
TEST_F(EdgeConnectionRulesTest, PruningReleasesTheDeducedTangencies) {
  build_profile(true);
  prepare();
  ASSERT_EQ(deduce(), 1);
  std::vector<ZRV2_d_node*> offsets = internal_between(TANGENT, base_offset, next_offset);
  std::vector<ZRV2_d_node*> bases = internal_between(TANGENT, base_curve, next_curve);
  ASSERT_EQ(offsets.size(), 1u);
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_EQ(prune(), 1);
  EXPECT_EQ(offsets[0]->status, PRUNED);
  EXPECT_EQ(bases[0]->status, PRUNED);
  system()->d_list.for_each_flat([](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d != nullptr) {
      EXPECT_NE(d->status, PRUNED) << "kind " << d->kind;
    }
  });
}

// Tangent joints at corresponding points with equal offsets: the offsets' tangency is implied by the
// bases' and is released PRUNED; the bases' stays.
TEST_F(EdgeConnectionRulesTest, TangentJointsReleaseTheOffsetTangency) {
  base_curve = curve(0, 0);
  next_curve = curve(5, 0);
  base_offset = offset(base_curve);
  next_offset = offset(next_curve);
  auto tangent = [this](ZRV2_g_node* a, double ta, ZRV2_g_node* b, double tb) {
    ZRV2_d_node* const t = relate(ZRV_TANGENT, a, b);
    for (auto [g, value] : {std::pair{a, ta}, std::pair{b, tb}}) {
      ZRV2_p_node* const node = ZRV_parameter_node(h, nullptr, g, t);
      EXPECT_NE(node, nullptr);
      if (node != nullptr && node->help_point() != nullptr) node->help_point()->set_parameter(value);
    }
    return t;
  };
  ZRV2_d_node* const bases = tangent(base_curve, 1.0, next_curve, 0.0);
  ZRV2_d_node* const offsets = tangent(base_offset, 1.0, next_offset, 0.0);
  ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), base_curve, base_offset, next_curve,
             next_offset);
  prepare();
  EXPECT_EQ(deduce(), 0);
  EXPECT_EQ(prune(), 1);
  EXPECT_EQ(offsets->status, PRUNED);
  EXPECT_NE(bases->status, PRUNED);
}

// A neighbour that is one with its own offset partner gives the walk step nothing to compare: the
// step is abandoned with every pair it queued, and nothing is added.
TEST_F(EdgeConnectionRulesTest, NeighbourIdenticalWithItsPartnerAbandonsTheStep) {
  build_profile(true);
  prepare();
  next_offset->identity_class = next_curve->identity_class;
  EXPECT_EQ(deduce(), 0);
  EXPECT_TRUE(internal_of_kind(TANGENT).empty());
  EXPECT_TRUE(internal_of_kind(EQUAL_DISTANCE).empty());
}

// Offset partners: concentric circles, parallel lines, a curve and an offset built on its identity
// class (either order); nothing across kinds or classes.
TEST_F(EdgeConnectionRulesTest, OffsetPartners) {
  ZRV2_g_node* const c1 = add(app.add_circle(0, 0, 1));
  ZRV2_g_node* const c2 = add(app.add_circle(0, 0, 2));
  ZRV2_g_node* const l1 = add(app.add_line(0, 0, 1, 0));
  ZRV2_g_node* const l2 = add(app.add_line(0, 1, 1, 0));
  ZRV2_g_node* const c = curve(0, 0);
  ZRV2_g_node* const twin = curve(0, 0);
  ZRV2_g_node* const stranger = curve(3, 3);
  ZRV2_g_node* const o = offset(c);
  prepare();
  twin->identity_class = c->identity_class;
  c1->location_class = c2->location_class = 7;
  l1->direction_class = l2->direction_class = 9;
  struct Case {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    bool partners;
  };
  const Case cases[] = {
      {c1, c2, true},       {l1, l2, true},  {c, o, true},         {o, c, true},        {twin, o, true},
      {stranger, o, false}, {c1, l1, false}, {c, stranger, false}, {o, nullptr, false},
  };
  for (const Case& k : cases) EXPECT_EQ(zrv2_is_offset_partner(k.a, k.b), k.partners);
  c2->location_class = 8;
  l2->direction_class = -9;  // perpendicular, not parallel
  EXPECT_FALSE(zrv2_is_offset_partner(c1, c2));
  EXPECT_FALSE(zrv2_is_offset_partner(l1, l2));
}

// The joints of a geometry: coincident points first, then tangencies, direct and through mirror
// images (X's image tangent to Y's image about one axis joins X and Y).
TEST_F(EdgeConnectionRulesTest, JointsIncludeMirroredTangencies) {
  ZRV2_g_node* const x = curve(0, 0);
  ZRV2_g_node* const x_image = curve(0, 2);
  ZRV2_g_node* const y = curve(3, 0);
  ZRV2_g_node* const y_image = curve(3, 2);
  ZRV2_g_node* const axis = add(app.add_line(0, 1, 1, 0));
  ZRV2_g_node* const direct = curve(-3, 0);
  ZRV2_g_node* const p = point(0, 0);
  base_curve = x;
  // The loop sees a symmetric pair as a star with a spoke to each partner and one to the axis.
  for (auto [a, b] : {std::pair{x, x_image}, std::pair{y, y_image}}) {
    ZRV2_d_node* const symmetric = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, nullptr, nullptr), a, b, axis);
    ASSERT_NE(symmetric, nullptr);
    zrv2_build_symmetry_star(static_cast<ZRV2_symmetric_d_node*>(symmetric));
  }
  ZRV2_d_node* const images = relate(ZRV_TANGENT, x_image, y_image);
  ZRV2_d_node* const own = relate(ZRV_TANGENT, x, direct);
  on(p, x, 0.0);
  on(p, direct, 1.0);
  prepare();
  ZRV2_edge_conn_list joints;
  zrv2_collect_coincident_connections(x, joints);
  zrv2_collect_tangent_connections(x, joints);
  ASSERT_EQ(joints.count(), 3u);
  // Entry 0 is the newest: the mirrored tangency, then the direct one, then the point joint.
  EXPECT_EQ(joints.at(0)->connection_kind(), 1);
  EXPECT_EQ(joints.at(0)->second, y);
  EXPECT_EQ(static_cast<ZRV2_ec_tangent*>(joints.at(0))->tangent, images);
  EXPECT_EQ(joints.at(1)->connection_kind(), 1);
  EXPECT_EQ(joints.at(1)->second, direct);
  EXPECT_EQ(static_cast<ZRV2_ec_tangent*>(joints.at(1))->tangent, own);
  EXPECT_EQ(joints.at(2)->connection_kind(), 0);
  EXPECT_EQ(joints.at(2)->second, direct);
  for (std::size_t i = 0; i < joints.count(); ++i) EXPECT_EQ(joints.at(i)->first, x);
}

// Help parameters correspond only when closer than the curve's parameter tolerance.
TEST_F(EdgeConnectionRulesTest, HelpParametersCorrespondStrictlyWithinTolerance) {
  build_profile(true);
  prepare();
  std::vector<ZRV2_p_node*> nodes;
  for (ZRV2_g_node* g : {base_curve, base_offset}) {
    ZRV2_stack<ZRV2_h_node> links;
    g->collect_constraints_of_kind(COINCIDENT, links);
    ASSERT_GE(links.count(), 1u);
    nodes.push_back(zrv2_find_p_node_of_link(g, links.at(0)));
    ASSERT_NE(nodes.back(), nullptr);
  }
  EXPECT_FALSE(zrv2_corresponding_help_points(nodes[0], nullptr));
  EXPECT_FALSE(zrv2_corresponding_help_points(nullptr, nodes[1]));
  const double tolerance = base_curve->geometry_object()->parameter_tolerance();
  ASSERT_GT(tolerance, 0.0);
  nodes[0]->help_point()->set_parameter(0.25);
  nodes[1]->help_point()->set_parameter(0.25 + 0.5 * tolerance);
  EXPECT_TRUE(zrv2_corresponding_help_points(nodes[0], nodes[1]));
  nodes[1]->help_point()->set_parameter(0.25 + 2.0 * tolerance);
  EXPECT_FALSE(zrv2_corresponding_help_points(nodes[0], nodes[1]));
  // A driven help parameter never corresponds by value.
  nodes[1]->help_point()->set_parameter(0.25);
  nodes[1]->toggle_help_parameter();
  EXPECT_FALSE(zrv2_corresponding_help_points(nodes[0], nodes[1]));
}

// A profile closed into a ring (three curves, three offsets, joints all round) is walked once per
// pair and the rule ends; each joint gets its tangencies.
TEST_F(EdgeConnectionRulesTest, ClosedProfileIsWalkedOnce) {
  std::vector<ZRV2_g_node*> bases;
  std::vector<ZRV2_g_node*> offsets;
  for (int i = 0; i < 3; ++i) {
    bases.push_back(curve(i, 0));
    offsets.push_back(offset(bases.back()));
  }
  base_curve = bases[0];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    ZRV2_g_node* const p = point(i, 1);
    ZRV2_g_node* const q = point(i, 2);
    on(p, bases[i], 1.0);
    on(p, bases[j], 0.0);
    on(q, offsets[i], 1.0);
    on(q, offsets[j], 0.0);
  }
  ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), bases[0], offsets[0], bases[1],
             offsets[1]);
  ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), bases[1], offsets[1], bases[2],
             offsets[2]);
  prepare();
  EXPECT_EQ(deduce(), 1);
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    EXPECT_EQ(internal_between(TANGENT, bases[i], bases[j]).size(), 1u) << i;
    EXPECT_EQ(internal_between(TANGENT, offsets[i], offsets[j]).size(), 1u) << i;
  }
  EXPECT_EQ(deduce(), 0);
}

// Evaluated through the interface, the over-definition pass deduces the joints' tangencies at its
// loop position (one pass ends there, the next finds nothing new) and the pass ends.
TEST_F(EdgeConnectionRulesTest, EvaluationDeducesOnceAndEnds) {
  build_profile(true);
  for (ZRV2_g_node* g : {base_curve, next_curve, base_offset, next_offset}) nodes.push_back(g);
  evaluate();
  EXPECT_GE(observer.passes, 1);
  EXPECT_EQ(observer.changes[zrv2_loop_position(58)], 1);
}

// The point joints of X: a point on X and on Y joins X and Y; a point identical to it carries the
// joint on to the curve it lies on (the joint's second point is that twin); a curve of X's own class
// and a link that no longer counts give no joint. An inactive link still counts when Y depends on
// the point.
TEST_F(EdgeConnectionRulesTest, PointJointsFollowThePointsTwinsAndSkipWhatDoesNotCount) {
  enum Shape { kShared, kThroughTwin, kOwnClass, kInactiveLink, kInactiveButDependent };
  for (const Shape s : {kShared, kThroughTwin, kOwnClass, kInactiveLink, kInactiveButDependent}) {
    SCOPED_TRACE(static_cast<int>(s));
    ZRV2_g_node* const x = curve(0, 0);
    ZRV2_g_node* const y = curve(3, 0);
    ZRV2_g_node* const p = point(0, 0);
    base_curve = x;
    on(p, x, 0.0);
    ZRV2_g_node* second_point = p;
    ZRV2_d_node* at_y = nullptr;
    if (s == kThroughTwin) {
      second_point = point(0, 0);
      relate(ZRV_COINCIDENT, p, second_point);
      at_y = on(second_point, y, 1.0);
    } else {
      at_y = on(p, y, 1.0);
    }
    if (s == kInactiveButDependent) relate(ZRV_DEPENDENCE, y, p);
    prepare();
    if (s == kOwnClass) y->identity_class = x->identity_class;
    const bool inactive = s == kInactiveLink || s == kInactiveButDependent;
    if (inactive) at_y->link_at(y)->deactivate();
    ZRV2_edge_conn_list joints;
    zrv2_collect_coincident_connections(x, joints);
    if (s == kOwnClass || s == kInactiveLink) {
      EXPECT_EQ(joints.count(), 0u);
    } else {
      ASSERT_EQ(joints.count(), 1u);
      auto* const joint = static_cast<ZRV2_ec_coi_pts*>(joints.at(0));
      EXPECT_EQ(joint->first, x);
      EXPECT_EQ(joint->second, y);
      EXPECT_EQ(joint->first_point, p);
      EXPECT_EQ(joint->second_point, second_point);
    }
    if (inactive) at_y->link_at(y)->activate();
  }
}
