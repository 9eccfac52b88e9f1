// Offset curves: a line through contact points of a curve and of its offset, normal to the curve's
// tangent, is the normal of the offset too. The loop adds the perpendicular to the offset's tangent
// once; the tail then drops the offset contact point's incidence with the shared normal. A tangent of
// the offset perpendicular to a normal line, at a parameter tied to the offset point on that normal,
// is implied and goes; the step says that it changed the graph. The model is built through the
// interface; the rules are run as the pass runs them, after the classes are numbered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/help_point.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/equal_member_figure_rules.h"
#include "prune/offset_curve_rules.h"
#include "prune/over_definition_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class OffsetCurveRulesTest : public zrv_test::PruneSketch {
 protected:
  // The application's parametric curves are parabolas over [0, 1] (help parameters apart are points
  // apart); its offsets lie at distance 1.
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
  ZRV2_g_node* curve() { return ZRV_add_g(h, curve_geometry(0, 0)); }
  ZRV2_g_node* offset(ZRV2_g_node* base) { return ZRV_add_offset_g(h, zrv_test::add_offset_geometry(app, 1.0), base); }
  ZRV2_g_node* point(double x, double y) { return ZRV_add_g(h, app.add_point(x, y)); }
  ZRV2_g_node* line(double y) { return ZRV_add_g(h, app.add_line(0, y, 1, 0)); }
  ZRV2_g_node* circle() { return ZRV_add_g(h, app.add_circle(0, 0, 1)); }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, nullptr, nullptr), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // Every geometry its own identity class.
  void number() {
    int k = 0;
    system()->unknown_list.for_each_deep([&k](ZRV2_g_node* g) { g->identity_class = ++k; });
  }
  std::vector<ZRV2_d_node*> internal_of_kind(int kind) {
    std::vector<ZRV2_d_node*> found;
    system()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d != nullptr && d->kind == kind) found.push_back(d);
    });
    return found;
  }
  bool released(ZRV2_d_node* d) { return d->status == PRUNED && !d->first_link()->is_active(); }
};

// K and its offset O; Lt touches K at P, Lt2 touches O at P2; the line N runs through P and P2 and is
// perpendicular by class to Lt.
TEST_F(OffsetCurveRulesTest, SharedNormalIsPerpendicularToTheOffsetTangentToo) {
  ZRV2_g_node* const k = curve();
  ZRV2_g_node* const o = offset(k);
  ZRV2_g_node* const lt = line(0);
  ZRV2_g_node* const lt2 = line(1);
  ZRV2_g_node* const n = line(2);
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const p2 = point(0, 1);
  ASSERT_NE(o, nullptr);
  relate(ZRV_TANGENT, lt, k);
  relate(ZRV_COINCIDENT, p, lt);
  relate(ZRV_COINCIDENT, p, k);
  relate(ZRV_COINCIDENT, p, n);
  relate(ZRV_TANGENT, lt2, o);
  relate(ZRV_COINCIDENT, p2, lt2);
  relate(ZRV_COINCIDENT, p2, o);
  ZRV2_d_node* const p2_on_n = relate(ZRV_COINCIDENT, p2, n);
  number();
  lt->direction_class = 5;
  n->direction_class = -5;
  ZRV2_d_node_list* const internal = &system()->internal_d_list;
  // The loop: the perpendicular of the offset's pair, once.
  EXPECT_EQ(zrv2_prune_offset_normals(k, internal), 1);
  ASSERT_EQ(internal_of_kind(PERPENDICULAR).size(), 1u);
  ZRV2_d_node* const made = internal_of_kind(PERPENDICULAR)[0];
  EXPECT_TRUE((made->first_end_node() == n && made->second_end_node() == lt2) ||
              (made->first_end_node() == lt2 && made->second_end_node() == n));
  EXPECT_NE(lt2->opposite_direction_class(n), 0);
  EXPECT_EQ(zrv2_prune_offset_normals(k, internal), 0);
  EXPECT_EQ(internal_of_kind(PERPENDICULAR).size(), 1u);
  EXPECT_FALSE(released(p2_on_n));
  // The tail: the offset contact point's incidence with the shared normal goes.
  zrv2_prune_offset_normals(k, nullptr);
  EXPECT_TRUE(released(p2_on_n));
}

// Near miss: N is not known perpendicular to either tangent; nothing is added or released.
TEST_F(OffsetCurveRulesTest, NormalOfNeitherTangentImpliesNothing) {
  ZRV2_g_node* const k = curve();
  ZRV2_g_node* const o = offset(k);
  ZRV2_g_node* const lt = line(0);
  ZRV2_g_node* const lt2 = line(1);
  ZRV2_g_node* const n = line(2);
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const p2 = point(0, 1);
  relate(ZRV_TANGENT, lt, k);
  relate(ZRV_COINCIDENT, p, lt);
  relate(ZRV_COINCIDENT, p, k);
  relate(ZRV_COINCIDENT, p, n);
  relate(ZRV_TANGENT, lt2, o);
  relate(ZRV_COINCIDENT, p2, lt2);
  relate(ZRV_COINCIDENT, p2, o);
  ZRV2_d_node* const p2_on_n = relate(ZRV_COINCIDENT, p2, n);
  number();
  EXPECT_EQ(zrv2_prune_offset_normals(k, &system()->internal_d_list), 0);
  EXPECT_TRUE(internal_of_kind(PERPENDICULAR).empty());
  zrv2_prune_offset_normals(k, nullptr);
  EXPECT_FALSE(released(p2_on_n));
}

// P on K, the line N through P and Q, Q on the offset H (its help parameter t tied to others) and on
// a circle V concentric with P that touches H. H's tangent Lc, perpendicular to N at a help parameter
// tied to t, is implied: it goes, and the step answers that it changed the graph.
TEST_F(OffsetCurveRulesTest, ImpliedOffsetTangentGoesAndTheStepSaysSo) {
  ZRV2_g_node* const k = curve();
  ZRV2_g_node* const hh = offset(k);
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const q = point(0, 1);
  ZRV2_g_node* const n = line(3);
  ZRV2_g_node* const lc = line(4);
  ZRV2_g_node* const v = circle();
  relate(ZRV_COINCIDENT, p, k);
  relate(ZRV_COINCIDENT, p, n);
  relate(ZRV_COINCIDENT, q, n);
  ZRV2_d_node* const q_on_h = relate(ZRV_COINCIDENT, q, hh);
  relate(ZRV_COINCIDENT, q, v);
  relate(ZRV_TANGENT, v, hh);
  ZRV2_d_node* const lc_on_h = relate(ZRV_TANGENT, lc, hh);
  number();
  v->location_class = p->location_class = 11;
  n->direction_class = 6;
  lc->direction_class = -6;
  q_on_h->d_flags |= ZRV2_d_node::kParameterValueMember;
  ZRV2_p_node* const t = ZRV_parameter_node(h, nullptr, hh, q_on_h);
  ZRV2_p_node* const at_lc = ZRV_parameter_node(h, nullptr, hh, lc_on_h);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(at_lc, nullptr);
  int groups = 1;
  ASSERT_EQ(t->tie_into_group(at_lc, &groups, &system()->unknown_list, &system()->internal_d_list), 1);
  EXPECT_EQ(zrv2_prune_offset_normal_tangents(k), 1);
  EXPECT_TRUE(released(lc_on_h));
  // Nothing left to release: the answer is 0.
  EXPECT_EQ(zrv2_prune_offset_normal_tangents(k), 0);
}

// The same with Lc not perpendicular to N: it stays and the step answers 0.
TEST_F(OffsetCurveRulesTest, OffsetTangentNotPerpendicularToTheNormalStays) {
  ZRV2_g_node* const k = curve();
  ZRV2_g_node* const hh = offset(k);
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const q = point(0, 1);
  ZRV2_g_node* const n = line(3);
  ZRV2_g_node* const lc = line(4);
  ZRV2_g_node* const v = circle();
  relate(ZRV_COINCIDENT, p, k);
  relate(ZRV_COINCIDENT, p, n);
  relate(ZRV_COINCIDENT, q, n);
  ZRV2_d_node* const q_on_h = relate(ZRV_COINCIDENT, q, hh);
  relate(ZRV_COINCIDENT, q, v);
  relate(ZRV_TANGENT, v, hh);
  ZRV2_d_node* const lc_on_h = relate(ZRV_TANGENT, lc, hh);
  number();
  v->location_class = p->location_class = 11;
  n->direction_class = 6;
  lc->direction_class = 6;
  q_on_h->d_flags |= ZRV2_d_node::kParameterValueMember;
  ZRV2_p_node* const t = ZRV_parameter_node(h, nullptr, hh, q_on_h);
  ZRV2_p_node* const at_lc = ZRV_parameter_node(h, nullptr, hh, lc_on_h);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(at_lc, nullptr);
  int groups = 1;
  ASSERT_EQ(t->tie_into_group(at_lc, &groups, &system()->unknown_list, &system()->internal_d_list), 1);
  EXPECT_EQ(zrv2_prune_offset_normal_tangents(k), 0);
  EXPECT_FALSE(released(lc_on_h));
}

// Without offset curves in the counts the rule does nothing in either mode.
TEST_F(OffsetCurveRulesTest, NothingWithoutOffsetCurvesInTheCounts) {
  ZRV2_g_node* const k = curve();
  ASSERT_NE(offset(k), nullptr);
  number();
  ZRV2_model_statistics counts;
  EXPECT_EQ(zrv2_prune_offset_curves(&counts, &system()->unknown_list, &system()->internal_d_list,
                                     &system()->internal_d_list),
            0);
  EXPECT_EQ(zrv2_prune_offset_curves(&counts, &system()->unknown_list, &system()->internal_d_list, nullptr), 0);
  EXPECT_EQ(zrv2_prune_offset_tangents(&system()->unknown_list, &system()->d_list, &system()->internal_d_list, &counts),
            0);
}

}  // namespace

namespace {

// A circle Ci touching the offset O of K at D, its centre Z on K: with Z's help parameter on K the
// contact's parameter on O, the tangency is implied by the shared normal (T11) and goes; at another
// parameter it stays.
class OffsetCircleTangentTest : public OffsetCurveRulesTest {
 protected:
  void build(double centre_parameter) {
    k = curve();
    o = offset(k);
    ci = circle();
    z = point(0, 0);
    d = point(0, 1);
    relate(ZRV_CONCENTRIC, z, ci);
    tangency = relate(ZRV_TANGENT, o, ci);
    relate(ZRV_COINCIDENT, d, ci);
    ZRV2_d_node* const d_on_o = relate(ZRV_COINCIDENT, d, o);
    ZRV2_d_node* const z_on_k = relate(ZRV_COINCIDENT, z, k);
    number();
    held_at(d_on_o, o, 0.3);
    held_at(z_on_k, k, centre_parameter);
  }
  // The help parameter of c on g at t, not driven, and the constraint flagged for it.
  void held_at(ZRV2_d_node* c, ZRV2_g_node* g, double t) {
    c->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    ZRV2_p_node* const p = ZRV_parameter_node(h, nullptr, g, c);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->help_point(), nullptr);
    p->help_point()->set_parameter(t);
    if (p->fixity != 0) p->toggle_help_parameter();
  }
  ZRV2_g_node *k = nullptr, *o = nullptr, *ci = nullptr, *z = nullptr, *d = nullptr;
  ZRV2_d_node* tangency = nullptr;
};

TEST_F(OffsetCircleTangentTest, TangencyAtTheCentreParameterIsImplied) {
  build(0.3);
  zrv2_prune_offset_circle_tangents(tangency);
  EXPECT_TRUE(released(tangency));
}

TEST_F(OffsetCircleTangentTest, TangencyAtAnotherParameterStays) {
  build(0.6);
  zrv2_prune_offset_circle_tangents(tangency);
  EXPECT_FALSE(released(tangency));
}

}  // namespace

namespace {

// T11, normal points: L touches K at P (help parameter t on K, held); the line N through P is
// perpendicular by class to L; Q on N lies on the offset A at a held parameter. At t, Q is on the
// shared normal already and its incidence with N goes; at another parameter no such point exists
// and Q and N become NOT_RESOLVABLE.
TEST_F(OffsetCircleTangentTest, PointOnTheNormalAndOnTheOffsetAtTheContactParameter) {
  struct Case {
    const char* name;
    double offset_parameter;
    bool released, contradiction;
    bool held = true;
  };
  const Case cases[] = {
      {"same parameter: implied", 0.4, true, false},
      {"other parameter: contradiction", 0.7, false, true},
      {"offset parameter left to the solve: no match", 0.4, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const kk = curve();
    ZRV2_g_node* const a = offset(kk);
    ZRV2_g_node* const l = line(0);
    ZRV2_g_node* const n = line(2);
    ZRV2_g_node* const p = point(0, 0);
    ZRV2_g_node* const q = point(0, 1);
    ASSERT_NE(a, nullptr);
    ZRV2_d_node* const touch = relate(ZRV_TANGENT, l, kk);
    relate(ZRV_COINCIDENT, p, kk);
    relate(ZRV_COINCIDENT, p, l);
    relate(ZRV_COINCIDENT, p, n);
    ZRV2_d_node* const q_on_n = relate(ZRV_COINCIDENT, q, n);
    ZRV2_d_node* const q_on_a = relate(ZRV_COINCIDENT, q, a);
    number();
    l->direction_class = 7;
    n->direction_class = -7;
    held_at(touch, kk, 0.4);
    if (c.held) held_at(q_on_a, a, c.offset_parameter);
    zrv2_prune_offset_normal_points(kk);
    EXPECT_EQ(released(q_on_n), c.released);
    EXPECT_EQ(q->status == NOT_RESOLVABLE, c.contradiction);
    EXPECT_EQ(n->status == NOT_RESOLVABLE, c.contradiction);
    for (ZRV2_g_node* g : {q, p, n, l, a, kk}) ZRV_erase_g(h, g);
  }
}

}  // namespace

namespace {

// T11, tangent normals: the circle Ci (centre Z) touches K at help parameter g (held); P lies on K at
// g; A is the line through P and Z; B on A lies on the offset D of K at g too. B is on the shared
// normal already, so its incidence with A goes. With B on D at another parameter, A keeps it. When
// Ci also has a tangent line perpendicular to A through P, P's incidence with A goes as well.
TEST_F(OffsetCircleTangentTest, PointOfTheOffsetOnTheNormalThroughTheCentreAndTheContact) {
  struct Case {
    const char* name;
    double b_parameter;
    bool tangent_line, b_released, p_released;
  };
  const Case cases[] = {
      {"B at the contact parameter", 0.4, false, true, false},
      {"B elsewhere on the offset", 0.8, false, false, false},
      {"and a tangent line of Ci at P across A", 0.4, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const kk = curve();
    ZRV2_g_node* const dd = offset(kk);
    ZRV2_g_node* const circle_node = circle();
    ZRV2_g_node* const zc = point(0, 0);
    ZRV2_g_node* const p = point(0, 1);
    ZRV2_g_node* const b = point(0, 2);
    ZRV2_g_node* const a = line(5);
    ASSERT_NE(dd, nullptr);
    relate(ZRV_CONCENTRIC, zc, circle_node);
    ZRV2_d_node* const touch = relate(ZRV_TANGENT, kk, circle_node);
    ZRV2_d_node* const p_on_k = relate(ZRV_COINCIDENT, p, kk);
    ZRV2_d_node* const p_on_a = relate(ZRV_COINCIDENT, p, a);
    relate(ZRV_COINCIDENT, zc, a);
    ZRV2_d_node* const b_on_a = relate(ZRV_COINCIDENT, b, a);
    ZRV2_d_node* const b_on_d = relate(ZRV_COINCIDENT, b, dd);
    ZRV2_g_node* const lt = c.tangent_line ? line(6) : nullptr;
    if (lt != nullptr) {
      relate(ZRV_TANGENT, lt, circle_node);
      relate(ZRV_COINCIDENT, p, lt);
    }
    number();
    if (lt != nullptr) {
      lt->direction_class = 9;
      a->direction_class = -9;
    }
    held_at(touch, kk, 0.4);
    held_at(p_on_k, kk, 0.4);
    held_at(b_on_d, dd, c.b_parameter);
    zrv2_prune_offset_tangent_normals(touch);
    EXPECT_EQ(released(b_on_a), c.b_released);
    EXPECT_EQ(released(p_on_a), c.p_released);
    std::vector<ZRV2_g_node*> all = {b, p, zc, a, circle_node, dd, kk};
    if (lt != nullptr) all.insert(all.begin(), lt);
    for (ZRV2_g_node* g : all) ZRV_erase_g(h, g);
  }
}

}  // namespace

namespace {

// T60, point circles: K with offsets O and G. P1 on O at v lies on the circle C1 centred on K; P2 on
// C1 lies on G at v too; P3 on G at r lies on the circle U centred on K; A on U lies on O at r. Then
// A's place on U is implied by the family. The figure reads the same starting from any of its four
// points (and from either offset), so the incidence with a circle that goes is the one the walk
// meets first; exactly one goes, and no incidence with an offset. With A on O at another parameter
// all stay.
TEST_F(OffsetCircleTangentTest, PointCirclesAcrossTwoOffsetsImplyTheLastIncidence) {
  struct Case {
    const char* name;
    double a_parameter;
    bool released;
  };
  const Case cases[] = {
      {"A at r", 0.6, true},
      {"A elsewhere on O", 0.9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const kk = curve();
    ZRV2_g_node* const oo = offset(kk);
    ZRV2_g_node* const gg = offset(kk);
    ZRV2_g_node* const c1 = circle();
    ZRV2_g_node* const u = circle();
    ZRV2_g_node* const d1 = point(0, 0);
    ZRV2_g_node* const x = point(1, 0);
    ZRV2_g_node* const p1 = point(0, 1);
    ZRV2_g_node* const p2 = point(0, 2);
    ZRV2_g_node* const p3 = point(0, 3);
    ZRV2_g_node* const a = point(0, 4);
    ASSERT_TRUE(oo != nullptr && gg != nullptr);
    relate(ZRV_CONCENTRIC, d1, c1);
    relate(ZRV_COINCIDENT, d1, kk);
    relate(ZRV_CONCENTRIC, x, u);
    relate(ZRV_COINCIDENT, x, kk);
    ZRV2_d_node* const p1_on_o = relate(ZRV_COINCIDENT, p1, oo);
    ZRV2_d_node* const p1_on_c1 = relate(ZRV_COINCIDENT, p1, c1);
    ZRV2_d_node* const p2_on_c1 = relate(ZRV_COINCIDENT, p2, c1);
    ZRV2_d_node* const p2_on_g = relate(ZRV_COINCIDENT, p2, gg);
    ZRV2_d_node* const p3_on_g = relate(ZRV_COINCIDENT, p3, gg);
    ZRV2_d_node* const p3_on_u = relate(ZRV_COINCIDENT, p3, u);
    ZRV2_d_node* const a_on_u = relate(ZRV_COINCIDENT, a, u);
    ZRV2_d_node* const a_on_o = relate(ZRV_COINCIDENT, a, oo);
    number();
    held_at(p1_on_o, oo, 0.2);
    held_at(p2_on_g, gg, 0.2);
    held_at(p3_on_g, gg, 0.6);
    held_at(a_on_o, oo, c.a_parameter);
    EXPECT_EQ(zrv2_prune_offset_point_circles(kk), c.released ? 1 : 0);
    int gone = 0;
    for (ZRV2_d_node* d : {p1_on_c1, p2_on_c1, p3_on_u, a_on_u}) gone += released(d) ? 1 : 0;
    EXPECT_EQ(gone, c.released ? 1 : 0);
    for (ZRV2_d_node* d : {p1_on_o, p2_on_g, p3_on_g, a_on_o}) EXPECT_FALSE(released(d));
    for (ZRV2_g_node* g : {a, p3, p2, p1, x, d1, u, c1, gg, oo, kk}) ZRV_erase_g(h, g);
  }
}

}  // namespace

namespace {

// The distance of K and its offset O is stated again between L1, touching O at a free help parameter
// m, and L2, parallel to L1 through a point G of K at a free help parameter o: where m and o are one
// curve point the two lines are as far apart as the curves, and the lines' member goes. At another
// parameter, or with either help parameter driven, it stays; K's end link of the member starts the
// same search from K, whose TANGENT-free side finds nothing.
struct OffsetLineDistanceCase {
  const char* name;
  double tangent_parameter;
  double point_parameter;
  bool tangent_driven;
  bool point_driven;
  bool released;
};

class OffsetLineDistanceTest : public OffsetCurveRulesTest,
                               public ::testing::WithParamInterface<OffsetLineDistanceCase> {
 protected:
  void held_at(ZRV2_d_node* c, ZRV2_g_node* g, double t, bool driven) {
    c->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    ZRV2_p_node* const p = ZRV_parameter_node(h, nullptr, g, c);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->help_point(), nullptr);
    p->help_point()->set_parameter(t);
    if ((p->fixity != 0) != driven) p->toggle_help_parameter();
  }
};

TEST_P(OffsetLineDistanceTest, LineMemberAtTheCurvesContactParameterGoes) {
  const OffsetLineDistanceCase& c = GetParam();
  {
    ZRV2_g_node* const k = curve();
    ZRV2_g_node* const o = offset(k);
    ZRV2_g_node* const l1 = line(1);
    ZRV2_g_node* const l2 = line(0);
    ZRV2_g_node* const g = point(0, 0);
    ZRV2_d_node* const tangency = relate(ZRV_TANGENT, l1, o);
    relate(ZRV_COINCIDENT, g, l2);
    ZRV2_d_node* const g_on_k = relate(ZRV_COINCIDENT, g, k);
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), o, k, l1, l2), nullptr);
    // A third member keeps the group open, so only the lines' member goes.
    ZRV2_g_node* const far1 = point(20, 20);
    ZRV2_g_node* const far2 = point(21, 20);
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), o, k, far1, far2), nullptr);
    system()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(system());
    number();
    l1->direction_class = l2->direction_class = 7;
    held_at(tangency, o, c.tangent_parameter, c.tangent_driven);
    held_at(g_on_k, k, c.point_parameter, c.point_driven);
    ZRV2_d_node* const curves = zrv2_find_equal_d_node_between(o, k);
    ZRV2_d_node* const lines = zrv2_find_equal_d_node_between(l1, l2);
    ASSERT_NE(curves, nullptr);
    ASSERT_NE(lines, nullptr);
    ZRV2_h_node* const at_o = curves->first_link()->owner_node() == o ? curves->first_link() : curves->second_link();
    ZRV2_h_node* const at_k = at_o == curves->first_link() ? curves->second_link() : curves->first_link();
    EXPECT_EQ(zrv2_prune_offset_curve_line_distance(at_k), 0);
    EXPECT_EQ(zrv2_prune_offset_curve_line_distance(at_o), c.released ? 1 : 0);
    EXPECT_EQ(lines->status == PRUNED, c.released);
    EXPECT_NE(curves->status, PRUNED);
  }
}
INSTANTIATE_TEST_SUITE_P(Parameters, OffsetLineDistanceTest,
                         ::testing::Values(OffsetLineDistanceCase{"one curve point", 0.3, 0.3, false, false, true},
                                           OffsetLineDistanceCase{"another curve point", 0.3, 0.6, false, false, false},
                                           OffsetLineDistanceCase{"tangent driven", 0.3, 0.3, true, false, false},
                                           OffsetLineDistanceCase{"point driven", 0.3, 0.3, false, true, false}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

}  // namespace

namespace {

// Offsets of K at given distances and equal-distance groups built through the interface, set up as
// the evaluation sets them up (the groups' members made), with help parameters held by hand.
class OffsetFamilyRulesTest : public OffsetCircleTangentTest {
 protected:
  ZRV2_g_node* offset_at(ZRV2_g_node* base, double distance) {
    return ZRV_add_offset_g(h, zrv_test::add_offset_geometry(app, distance), base);
  }
  void equal(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), a, b, c, d), nullptr);
  }
  void set_up_and_number() {
    system()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(system());
    number();
  }
  ZRV2_model_statistics* counts() { return &system()->counts; }
};

// T60, equal distances: O and O2 are offsets of K whose distances from K are stated equal; on one
// side they are one curve, so V's incidence with both is said twice and one of the two goes as
// REDUNDANT. Offsets on opposite sides share no point: nothing goes.
TEST_F(OffsetFamilyRulesTest, PointOnTwoEqualOffsetsOnOneSideIsSaidOnce) {
  struct Case {
    const char* name;
    double second_distance;
    bool released;
  };
  const Case cases[] = {
      {"one side", 1.0, true},
      {"opposite sides", -1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const kk = curve();
    ZRV2_g_node* const o = offset_at(kk, 1.0);
    ZRV2_g_node* const o2 = offset_at(kk, c.second_distance);
    ZRV2_g_node* const v = point(0, 1);
    ASSERT_TRUE(o != nullptr && o2 != nullptr);
    ZRV2_d_node* const on_o = relate(ZRV_COINCIDENT, v, o);
    ZRV2_d_node* const on_o2 = relate(ZRV_COINCIDENT, v, o2);
    equal(o, kk, o2, kk);
    set_up_and_number();
    ZRV2_d_node* const e = zrv2_find_equal_d_node_between(o, kk);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(zrv2_prune_offset_equal_distances(e), c.released ? 1 : 0);
    EXPECT_EQ((on_o->status == REDUNDANT ? 1 : 0) + (on_o2->status == REDUNDANT ? 1 : 0), c.released ? 1 : 0);
    // With one offset counted the step does not look.
    if (!c.released) {
      const int offsets = kk->global_data->offset_curves;
      kk->global_data->offset_curves = 1;
      EXPECT_EQ(zrv2_prune_offset_equal_distances(e), 0);
      kk->global_data->offset_curves = offsets;
    }
    for (ZRV2_g_node* g : {v, o2, o, kk}) ZRV_erase_g(h, g);
  }
}

// T11, equal-distance circles: P lies on K at help parameter 0.3; the circle V about P is as far
// from P as O is from K (one equality group). B lies on O at B's parameter and on V: at 0.3 B is
// where V meets O already, so B's incidence with V goes, and a tangency of O and V at 0.3 (or with
// its help parameter driven) goes too; a tangency at another free parameter stays. B elsewhere on O
// keeps everything.
TEST_F(OffsetFamilyRulesTest, CircleOfTheOffsetDistanceAboutAPointOfTheCurve) {
  struct Case {
    const char* name;
    double b_parameter, tangent_parameter;
    bool tangent_driven, b_released, tangent_released;
  };
  const Case cases[] = {
      {"B at P's parameter, tangency there", 0.3, 0.3, false, true, true},
      {"B at P's parameter, tangency elsewhere", 0.3, 0.7, false, true, false},
      {"B at P's parameter, tangency driven", 0.3, 0.7, true, true, true},
      {"B elsewhere", 0.6, 0.3, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const kk = curve();
    ZRV2_g_node* const o = offset(kk);
    ZRV2_g_node* const p = point(0, 0);
    ZRV2_g_node* const v = circle();
    ZRV2_g_node* const b = point(0, 1);
    ASSERT_NE(o, nullptr);
    ZRV2_d_node* const p_on_k = relate(ZRV_COINCIDENT, p, kk);
    ZRV2_d_node* const b_on_o = relate(ZRV_COINCIDENT, b, o);
    ZRV2_d_node* const b_on_v = relate(ZRV_COINCIDENT, b, v);
    ZRV2_d_node* const touch = relate(ZRV_TANGENT, o, v);
    equal(kk, o, p, v);
    set_up_and_number();
    held_at(p_on_k, kk, 0.3);
    held_at(b_on_o, o, c.b_parameter);
    held_at(touch, o, c.tangent_parameter);
    if (c.tangent_driven) {
      ZRV2_p_node* const at = zrv2_find_p_node(o, touch);
      ASSERT_NE(at, nullptr);
      at->toggle_help_parameter();
    }
    ZRV2_d_node* const e = zrv2_find_equal_d_node_between(kk, o);
    ASSERT_NE(e, nullptr);
    zrv2_prune_offset_equal_distance_circles(e);
    EXPECT_EQ(released(b_on_v), c.b_released);
    EXPECT_EQ(released(touch), c.tangent_released);
    EXPECT_FALSE(released(b_on_o));
    for (ZRV2_g_node* g : {b, v, p, o, kk}) ZRV_erase_g(h, g);
  }
}

// T11, pair circles: K with offsets O and H of one distance (one equality group). P2 lies on O at v;
// the circle C3 through P2 is centred at X on K at v; P4 on C3 lies on H at v too. C3 meets H there
// already, so one of its two incidences goes. P4 on H elsewhere keeps both.
TEST_F(OffsetFamilyRulesTest, CircleAboutACurvePointThroughTwoOffsets) {
  for (const double p4_parameter : {0.4, 0.8}) {
    const bool implied = p4_parameter == 0.4;
    SCOPED_TRACE(implied ? "P4 at v" : "P4 elsewhere on H");
    ZRV2_g_node* const kk = curve();
    ZRV2_g_node* const o = offset_at(kk, 1.0);
    ZRV2_g_node* const hh = offset_at(kk, -1.0);
    ZRV2_g_node* const c3 = circle();
    ZRV2_g_node* const x = point(0, 0);
    ZRV2_g_node* const p2 = point(0, 1);
    ZRV2_g_node* const p4 = point(0, -1);
    ASSERT_TRUE(o != nullptr && hh != nullptr);
    relate(ZRV_CONCENTRIC, x, c3);
    ZRV2_d_node* const x_on_k = relate(ZRV_COINCIDENT, x, kk);
    ZRV2_d_node* const p2_on_o = relate(ZRV_COINCIDENT, p2, o);
    ZRV2_d_node* const p2_on_c3 = relate(ZRV_COINCIDENT, p2, c3);
    ZRV2_d_node* const p4_on_c3 = relate(ZRV_COINCIDENT, p4, c3);
    ZRV2_d_node* const p4_on_h = relate(ZRV_COINCIDENT, p4, hh);
    equal(kk, o, kk, hh);
    set_up_and_number();
    held_at(x_on_k, kk, 0.4);
    held_at(p2_on_o, o, 0.4);
    held_at(p4_on_h, hh, p4_parameter);
    zrv2_prune_offset_pair_circles(kk);
    // The figure reads the same from either offset: the incidence that goes is the one the walk
    // meets last, and only one goes.
    EXPECT_EQ((released(p4_on_c3) ? 1 : 0) + (released(p2_on_c3) ? 1 : 0), implied ? 1 : 0);
    EXPECT_FALSE(released(p2_on_o) || released(p4_on_h) || released(x_on_k));
    for (ZRV2_g_node* g : {p4, p2, x, c3, hh, o, kk}) ZRV_erase_g(h, g);
  }
}

// The whole rule: a TANGENT of the application's list is looked at while its first end link is
// active; with that link inactive, or with no offset curve counted, it stays.
TEST_F(OffsetCircleTangentTest, TangentsOfTheListAreLookedAtWhileLive) {
  struct Case {
    const char* name;
    bool live;
    int offsets;
    bool released;
  };
  const Case cases[] = {
      {"live", true, 1, true},
      {"first end link inactive", false, 1, false},
      {"no offset counted", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(0.3);
    if (!c.live) tangency->first_link()->deactivate();
    ZRV2_model_statistics counts;
    counts.offset_curves = c.offsets;
    zrv2_prune_offset_tangents(&system()->unknown_list, &system()->d_list, &system()->internal_d_list, &counts);
    EXPECT_EQ(tangency->status == PRUNED, c.released);
    for (ZRV2_g_node* g : {d, z, ci, o, k}) ZRV_erase_g(h, g);
  }
}

}  // namespace
