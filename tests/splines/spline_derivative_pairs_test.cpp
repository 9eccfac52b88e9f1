// A rigid spline's equal-derivative pairs whose two help points are tied on the spline: the pair is
// released when the shape already gives both help points one value, and kept for the solver otherwise.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "splines/spline_g_node.h"
#include "splines/spline_setup.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace splines_test {
namespace {

class SplineDerivativePairsTest : public ::testing::Test {
 protected:
  SplineDerivativePairsTest() { app.register_with(handle); }
  ~SplineDerivativePairsTest() override { ZRV_delete_dimension_system(handle); }

  // A rigid cubic Bezier segment over the four control points.
  ZRV2_spline_g_node* add_rigid(double* cps) {
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cps;
    r.knots = knots;
    int status = -1;
    ZRV2_spline_g_node* s = zrv2_as_spline_node(ZRV_add_spline_g(handle, app.add_point(0, 0, "spline"), &r, &status));
    EXPECT_EQ(status, ZRV_BS_STATUS_OK);
    return s;
  }

  // The two members of an equal-derivative constraint of `kind` between the spline and itself, their
  // help points at t1 and t2, held there when `held`.
  std::vector<ZRV2_d_node*> pair_on(ZRV2_spline_g_node* s, int kind, double t1, double t2, bool held) {
    ZRV2_idimension_system* system = s->dimension_system();
    auto* d = new ZRV2_equal_derivative_d_node(s, &system->d_list, kind, nullptr);
    d->prepare_for_resolution();
    EXPECT_TRUE(zrv2_expand_equal_derivatives(system, &system->d_list));
    std::vector<ZRV2_d_node*> members;
    zrv2_walk::for_all_links(s->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* m = zrv2_walk::constraint_of(link);
      if (m != nullptr && m->as_equal_der_d_node() != nullptr && m->first_end == s && m->first_link() == link)
        members.push_back(m);
    });
    EXPECT_EQ(members.size(), 2u);
    const double at[2] = {t1, t2};
    for (std::size_t i = 0; i < members.size() && i < 2; ++i) {
      ZRV2_p_node* p = nullptr;
      EXPECT_EQ(zrv2_find_help_point(s, members[i], &p), 1);
      if (p == nullptr) continue;
      p->set_help_parameter(at[i], 0);
      if (held) p->toggle_help_parameter();
      p->prepare_help_parameter(system, s->context);
    }
    return members;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  double straight[8] = {0, 0, 1, 0, 2, 0, 4, 0};
  double arched[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
};

// The set-up wraps the rigid spline into its set and then weighs each tied pair on the shape: on a
// straight segment every tangent has one direction, but its speed varies with uneven control points;
// on the arched one only one place meets itself. Pairs at help points left free stay either way.
TEST_F(SplineDerivativePairsTest, PairMetByTheRigidShapeIsReleasedAtSetUp) {
  struct Case {
    const char* name;
    bool use_straight;
    int kind;
    double t1, t2;
    bool held, pruned;
  };
  const Case cases[] = {
      {"straight direction", true, EQUAL_DIRECTION, 0.2, 0.7, true, true},
      {"arched direction", false, EQUAL_DIRECTION, 0.2, 0.7, true, false},
      {"free help points", true, EQUAL_DIRECTION, 0.2, 0.7, false, false},
      {"arched, same place", false, EQUAL_CURVATURE, 0.4, 0.4, true, true},
      {"arched curvature", false, EQUAL_CURVATURE, 0.1, 0.4, true, false},
      {"uneven straight first derivative", true, EQUAL_FIRST_DERIVATIVE, 0.1, 0.9, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_spline_g_node* s = add_rigid(c.use_straight ? straight : arched);
    ASSERT_NE(s, nullptr);
    std::vector<ZRV2_d_node*> members = pair_on(s, c.kind, c.t1, c.t2, c.held);
    ASSERT_EQ(members.size(), 2u);
    ZRV2_idimension_system* system = s->dimension_system();
    system->counts.splines = 1;
    ASSERT_EQ(zrv2_spline_setup(system), 1);
    ASSERT_NE(s->containing_set(0), nullptr);
    for (ZRV2_d_node* m : members) {
      EXPECT_EQ(m->status == PRUNED, c.pruned);
      EXPECT_EQ(m->first_link()->is_active(), !c.pruned);
    }
    ZRV_erase_g(handle, s);
  }
}

}  // namespace
}  // namespace splines_test
