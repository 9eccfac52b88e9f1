// Conic rules: a model without conics leaves the rule silent, so the main loop ends on its answer; a
// line tangent to a Bezier arc at an end carries the apex, and the tail keeps one of the two relations
// that say so.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class ConicRuleTest : public zrv_test::PruneSketch {
 protected:
  // A flexible Bezier conic of rho 0.3 over the three control points, owned by `owner`.
  ZRV2_g_node* add_bezier(FakeGeometry* owner, ZRV2_g_node* (&controls)[3]) {
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_BEZIER_RHO;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = 0.3;
    r.cp_n = 3;
    r.cp_g_nodes = controls;
    int status = -1;
    ZRV2_g_node* const conic = ZRV_add_conic_g(h, owner, &r, &status);
    EXPECT_NE(conic, nullptr) << status;
    if (conic != nullptr) nodes.push_back(conic);
    return conic;
  }
};

}  // namespace

TEST_F(ConicRuleTest, NothingWithoutConics) {
  FakeGeometry* const p = app.add_point(1, 1);
  FakeGeometry* const l = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nl = add(l, true);
  constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  evaluate();
  EXPECT_EQ(observer.changes.count(zrv2_loop_position(66)), 0u);
  EXPECT_EQ(zrv2_prune_conics(nullptr, nullptr), 0);
}

namespace {

// A Bezier conic arc from A0 over the apex K to A1, a line T and a TANGENT between the arc and T
// whose help parameter the test holds, built through the interface; the rule is called directly, the
// main loop's call with the internal list, the tail's without. The arc's parameter runs from 0 at A0
// to 1 at A1.
class ConicEndTangentTest : public ConicRuleTest {
 protected:
  void SetUp() override {
    app.table().tangent_alignment = [](void*) { return aligned_answer; };
    aligned_answer = ZRV_TAN_ALIGNMENT_FREE;
    make_system();
  }
  ZRV2_idimension_system* system() { return h->manager->root_system; }
  ZRV2_g_node* point(double x, double y) { return add(app.add_point(x, y)); }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, nullptr, nullptr), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // The arc, the line along the start tangent and the TANGENT, its help parameter held at t.
  void build(double t) {
    a0 = point(0, 0);
    k = point(2, 3);
    a1 = point(4, 0);
    ZRV2_g_node* controls[3] = {a0, k, a1};
    conic = add_bezier(app.add_point(0, 0, "conic"), controls);
    ASSERT_NE(conic, nullptr);
    line = add(app.add_line(0, 0, 2 / std::sqrt(13.0), 3 / std::sqrt(13.0)));
    tangent = relate(ZRV_TANGENT, conic, line);
    ASSERT_NE(tangent, nullptr);
    help = ZRV_parameter_node(h, nullptr, conic, tangent);
    ASSERT_NE(help, nullptr);
    // The tangency placed at t on the arc, as the solve leaves it.
    ASSERT_NE(tangent->dimension_data(), nullptr);
    tangent->dimension_data()->set_help_parameter_on(conic->geometry_object(), t);
    system()->counts.conics = 1;
  }
  // Every geometry its own identity class; the coincidences join them.
  void number() {
    int n = 0;
    system()->unknown_list.for_each_deep([&n](ZRV2_g_node* g) { g->identity_class = ++n; });
  }
  int main_loop() { return zrv2_prune_conics(&system()->unknown_list, &system()->internal_d_list); }
  int tail() { return zrv2_prune_conics(&system()->unknown_list, nullptr); }
  static bool on(ZRV2_g_node* a, ZRV2_g_node* b) { return a->find_coincident_constraint(b, nullptr, nullptr) != 0; }

  static inline int aligned_answer = ZRV_TAN_ALIGNMENT_FREE;
  ZRV2_g_node *a0 = nullptr, *k = nullptr, *a1 = nullptr, *conic = nullptr, *line = nullptr;
  ZRV2_d_node* tangent = nullptr;
  ZRV2_p_node* help = nullptr;
};

}  // namespace

// A tangent at the start whose help point settles its parameter (mode 0): the apex goes on the line.
// Without that, a parameter within 0.5 of the start counts only once A0 is on the line, and then the
// apex goes on it; 0.6 away it is no end tangent at all.
TEST_F(ConicEndTangentTest, MainLoopPutsTheApexOnAStartTangent) {
  struct Case {
    const char* name;
    double t;
    bool settled;   // the help point's mode word is 0
    bool start_on;  // A0 is on the line already
    bool apex_on;   // expected: the apex is put on the line
  };
  const Case cases[] = {{"settled at the start", 0.0, true, false, true},
                        {"settled elsewhere", 0.3, true, true, false},
                        {"near, A0 on the line", 0.3, false, true, true},
                        {"near, A0 off the line", 0.3, false, false, false},
                        {"0.6 away", 0.6, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.t);
    if (c.start_on) relate(ZRV_COINCIDENT, a0, line);
    number();
    help->placement_mode = c.settled ? 0 : 2;
    EXPECT_EQ(main_loop(), c.apex_on ? 1 : 0);
    EXPECT_EQ(on(k, line), c.apex_on);
    clear();
  }
}

// With the apex on the start tangent, a tangency near the start adds A0 to the line; the tail then
// releases one of the two that say the same thing: the apex coincidence when the application fixes
// the tangent's alignment or the help point settles the parameter at the start, else the tangency.
TEST_F(ConicEndTangentTest, TailReleasesTheApexCoincidenceOrTheTangency) {
  struct Case {
    const char* name;
    double t;
    bool settled;
    int alignment;       // the application's tangent_alignment answer
    bool apex_released;  // else the tangency goes
  };
  const Case cases[] = {{"near, alignment free", 0.2, false, ZRV_TAN_ALIGNMENT_FREE, false},
                        {"near, alignment given", 0.2, false, ZRV_TAN_ALIGNMENT_CURRENT, true},
                        {"settled at the start", 0.0, true, ZRV_TAN_ALIGNMENT_FREE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    aligned_answer = c.alignment;
    build(c.t);
    ZRV2_d_node* const apex_on = relate(ZRV_COINCIDENT, k, line);
    number();
    help->placement_mode = c.settled ? 0 : 2;
    main_loop();
    // Near the start, the apex on the line puts A0 there too.
    EXPECT_EQ(on(a0, line), !c.settled);
    EXPECT_EQ(tail(), 1);
    EXPECT_EQ(apex_on->status == PRUNED, c.apex_released);
    EXPECT_EQ(tangent->status == PRUNED, !c.apex_released);
    clear();
  }
}
// Lines tangent at both ends, both through the apex already: a point on both lines is made one with
// the apex (the identity option joins their classes). With the second tangency settled mid-arc the
// second line is no end tangent and the point stays apart.
TEST_F(ConicEndTangentTest, PointOnBothEndTangentsBecomesTheApex) {
  for (double end_t : {1.0, 0.5}) {
    SCOPED_TRACE(end_t);
    build(0.0);
    help->placement_mode = 0;
    ZRV2_g_node* const end_line = add(app.add_line(4, 0, -2 / std::sqrt(13.0), 3 / std::sqrt(13.0)));
    ZRV2_d_node* const end_tangent = relate(ZRV_TANGENT, conic, end_line);
    ZRV2_p_node* const end_help = ZRV_parameter_node(h, nullptr, conic, end_tangent);
    ASSERT_NE(end_help, nullptr);
    end_tangent->dimension_data()->set_help_parameter_on(conic->geometry_object(), end_t);
    end_help->placement_mode = 0;
    relate(ZRV_COINCIDENT, k, line);
    relate(ZRV_COINCIDENT, k, end_line);
    ZRV2_g_node* const d = point(2.1, 2.9);
    relate(ZRV_COINCIDENT, d, line);
    relate(ZRV_COINCIDENT, d, end_line);
    number();
    EXPECT_EQ(main_loop(), end_t == 1.0 ? 1 : 0);
    EXPECT_EQ(d->identity_class == k->identity_class, end_t == 1.0);
    clear();
  }
}

// Solved through the interface: a line through the fixed start of a fixed Bezier arc, tangent to the
// arc there (the application's help point at the start), drawn elsewhere. The main loop reads the
// tangency at the start from the help point the application gave, before the solve places it, and
// puts the apex on the line; the solved line runs through the start and the apex.
TEST_F(ConicRuleTest, StartTangentCarriesTheApexWhileSolving) {
  FakeGeometry* const pa0 = app.add_point(0, 0);
  FakeGeometry* const pk = app.add_point(2, 3);
  FakeGeometry* const pa1 = app.add_point(4, 0);
  ZRV2_g_node* controls[3] = {add(pa0, true), add(pk, true), add(pa1, true)};
  FakeGeometry* const pc = app.add_point(0, 0, "conic");
  ZRV2_g_node* const conic = add_bezier(pc, controls);
  ASSERT_NE(conic, nullptr);
  FakeGeometry* const pl = app.add_line(0.5, -0.3, 1, 0);
  ZRV2_g_node* const line = add(pl);
  zrv_test::FakeDimension* const touch = app.add_dimension(ZRV_TANGENT, 0.0, pc, pl);
  touch->has_help_point = true;  // at (0, 0), the start of the arc
  ZRV2_d_node* const tangent = ZRV_add_d(h, touch, conic, line);
  ASSERT_NE(tangent, nullptr);
  ZRV2_d_node* const start_on = constrain(ZRV_COINCIDENT, 0.0, pa0, controls[0], pl, line);
  evaluate();
  EXPECT_GE(observer.changes.count(zrv2_loop_position(66)), 1u);
  EXPECT_EQ(ZRV_status_d(h, tangent), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, start_on), D_SOLVED);
  const auto off_line = [pl](const FakeGeometry* p) {
    return std::fabs((p->x - pl->x) * pl->dy - (p->y - pl->y) * pl->dx);
  };
  EXPECT_NEAR(off_line(pa0), 0.0, 1e-9);
  EXPECT_NEAR(off_line(pk), 0.0, 1e-9);
}

// Two Bezier conics made coincident: the first on fixed control points, the second on free ones
// drawn away from them. They are one curve, so the loop makes their control points one (in order)
// and the tail takes the coincidence out as carried by them; the free control points land on the
// fixed ones and the coincidence reports solved. With the second conic's first control point fixed
// elsewhere the two cannot be one: no control points are joined, the coincidence is not reported
// solved and the held point stays.
TEST_F(ConicRuleTest, CoincidentConicsShareTheirControlPoints) {
  for (bool one_held_elsewhere : {false, true}) {
    SCOPED_TRACE(one_held_elsewhere);
    const double fixed_at[3][2] = {{0, 0}, {2, 3}, {4, 0}};
    const double free_at[3][2] = {{0.3, -0.2}, {2.4, 2.6}, {3.8, 0.5}};
    FakeGeometry* free_points[3];
    ZRV2_g_node* fixed_nodes[3];
    ZRV2_g_node* free_nodes[3];
    for (int i = 0; i < 3; ++i) {
      fixed_nodes[i] = add(app.add_point(fixed_at[i][0], fixed_at[i][1]), true);
      free_points[i] = app.add_point(free_at[i][0], free_at[i][1]);
      free_nodes[i] = add(free_points[i], one_held_elsewhere && i == 0);
    }
    FakeGeometry* const first = app.add_point(0, 0, "first conic");
    FakeGeometry* const second = app.add_point(0, 0, "second conic");
    ZRV2_g_node* const a = add_bezier(first, fixed_nodes);
    ZRV2_g_node* const b = add_bezier(second, free_nodes);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ZRV2_d_node* const same = constrain(ZRV_COINCIDENT, 0.0, first, a, second, b);
    ASSERT_NE(same, nullptr);
    evaluate();
    if (!one_held_elsewhere) {
      EXPECT_GE(observer.changes.count(zrv2_loop_position(54)), 1u);
      EXPECT_EQ(observer.status(same), PRUNED);
      EXPECT_EQ(ZRV_status_d(h, same), D_SOLVED);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(free_points[i]->x, fixed_at[i][0], 1e-9) << i;
        EXPECT_NEAR(free_points[i]->y, fixed_at[i][1], 1e-9) << i;
      }
    } else {
      EXPECT_EQ(observer.changes.count(zrv2_loop_position(54)), 0u);
      EXPECT_NE(ZRV_status_d(h, same), D_SOLVED);
      EXPECT_EQ(free_points[0]->x, free_at[0][0]);
      EXPECT_EQ(free_points[0]->y, free_at[0][1]);
    }
    clear();
  }
}
