// Whether the constraints that carry a spline's derivative conditions, and those that tie a
// condition's variable to the curve, hold on the curve as it stands, and what they measure.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "manager/stack.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

class SplineConditionChecksTest : public ::testing::Test {
 protected:
  SplineConditionChecksTest() { app.register_with(handle); }
  ~SplineConditionChecksTest() override { ZRV_delete_dimension_system(handle); }

  double lin() const { return handle->manager->context->linear_resolution; }

  ZRV2_spline_g_node* add(ZRV_spline_data& r) {
    int status = -1;
    return zrv2_as_spline_node(ZRV_add_spline_g(handle, app.add_point(0, 0, "spline"), &r, &status));
  }

  // A cubic Bezier segment through four control points.
  ZRV2_spline_g_node* bezier() {
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cps;
    r.knots = knots;
    return add(r);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  double cps[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
};

// On a spline that follows its control points a condition holds through a constraint only when it
// always holds: a point condition then gets a fixed solver-made point and a COINCIDENT to it, a
// derivative its own constraint; a zero second derivative is degenerate in either
// duration. A condition that is refreshed or given at creation only makes nothing.
TEST_F(SplineConditionChecksTest, ConditionsOnAControlPointSplineMakeConstraintsOnlyWhenTheyAlwaysHold) {
  struct Case {
    const char* name;
    int type;
    int duration;
    double vx, vy;
    bool constraint;
    int degenerate;
  };
  const Case cases[] = {
      {"point, always", ZRV_BS_ITYPE_COI, ZRV_BS_IDURATION_ALWAYS, 1, 1, true, 0},
      {"point, refresh only", ZRV_BS_ITYPE_COI, ZRV_BS_IDURATION_REFRESH_ONLY, 1, 1, false, 0},
      {"point, at creation only", ZRV_BS_ITYPE_COI, ZRV_BS_IDURATION_CREATION_ONLY, 1, 1, false, 0},
      {"first derivative, always", ZRV_BS_ITYPE_DERIV1, ZRV_BS_IDURATION_ALWAYS, 1, 1, true, 0},
      {"zero second derivative, always", ZRV_BS_ITYPE_DERIV2, ZRV_BS_IDURATION_ALWAYS, 0, 0, true, 1},
      {"zero second derivative, refresh only", ZRV_BS_ITYPE_DERIV2, ZRV_BS_IDURATION_REFRESH_ONLY, 0, 0, false, 1},
      {"second derivative, always", ZRV_BS_ITYPE_DERIV2, ZRV_BS_IDURATION_ALWAYS, 1, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_spline_g_node* const s = bezier();
    ASSERT_NE(s, nullptr);
    ZRV_spline_data r{};
    r.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS |
             ZRV_BS_INTERP_DURATIONS;
    int types[1] = {c.type};
    int durations[1] = {c.duration};
    double parameters[1] = {0.5};
    double vectors[2] = {c.vx, c.vy};
    r.interp_n = 1;
    r.interp_types = types;
    r.interp_durations = durations;
    r.interp_parameters = parameters;
    r.interp_vectors = vectors;
    zrv2_spline_data_mask_guard guard(&r);
    s->rebuild_interp_conditions(&guard, 0);
    ZRV2_ic_node* const condition = s->get_interp_condition(0, 0);
    ASSERT_NE(condition, nullptr);
    condition->build_graph_nodes();
    ZRV2_d_node* const d = condition->d_node();
    EXPECT_EQ(d != nullptr, c.constraint);
    EXPECT_EQ(condition->degenerate, c.degenerate);
    EXPECT_EQ(condition->auxiliary_link, nullptr);
    if (c.type == ZRV_BS_ITYPE_COI && d != nullptr) {
      EXPECT_EQ(d->kind, COINCIDENT);
      ZRV2_g_node* const point = d->other_end(s);
      ASSERT_NE(point, nullptr);
      EXPECT_EQ(point->kind(), kGKindPoint);
      EXPECT_EQ(point->fixity, kFixityFixed);
      EXPECT_TRUE(point->is_internal());
    }
  }
}

TEST_F(SplineConditionChecksTest, DerivativeConditionsHoldAtTheirTargetOnly) {
  ZRV2_spline_g_node* s = bezier();
  ASSERT_NE(s, nullptr);
  ZRV_spline_data c{};
  c.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS |
           ZRV_BS_INTERP_DURATIONS;
  int types[3] = {ZRV_BS_ITYPE_DERIV1, ZRV_BS_ITYPE_DERIV2, ZRV_BS_ITYPE_CURVATURE};
  int durations[3] = {ZRV_BS_IDURATION_ALWAYS, ZRV_BS_IDURATION_ALWAYS, ZRV_BS_IDURATION_ALWAYS};
  double parameters[3] = {0.75, 0.25, 0.5};
  double vectors[6] = {0, 0, 0, 0, 0, 0};
  c.interp_n = 3;
  c.interp_types = types;
  c.interp_durations = durations;
  c.interp_parameters = parameters;
  c.interp_vectors = vectors;
  zrv2_spline_data_mask_guard guard(&c);
  s->rebuild_interp_conditions(&guard, 0);
  ZRV2_geometry* curve = s->geometry_object();
  for (int i = 0; i < 3; ++i) {
    ZRV2_ic_node* condition = s->get_interp_condition(i, 0);
    condition->build_graph_nodes();
    ZRV2_d_node* d = condition->d_node();
    ASSERT_NE(d, nullptr) << i;
    // On target: the curve's own value for the condition at its parameter.
    const ZRV2_vector_2d on_curve = zrv2_spline_value_for_type(curve, condition->type(), condition->parameter());
    condition->vector = on_curve;
    EXPECT_EQ(d->check_satisfied_in_mode(0, 0, 0), 1) << i;
    EXPECT_EQ(d->satisfied_status(), ZRV_SS_SATISFIED) << i;
    condition->vector = ZRV2_vector_2d(on_curve.x + 2.0 * lin(), on_curve.y);
    EXPECT_EQ(d->check_satisfied_in_mode(0, 0, 0), 0) << i;
  }
  // A curvature measures its value; a whole derivative vector writes none but answers.
  ZRV2_d_node* curvature = s->get_interp_condition(2, 0)->d_node();
  double value = 0.0;
  ASSERT_EQ(curvature->measure_value(&value), 1);
  EXPECT_NEAR(value, zrv2_spline_value_for_type(curve, ZRV_BS_ITYPE_CURVATURE, 0.5).x, 1e-12);
  value = 7.0;
  EXPECT_EQ(s->get_interp_condition(0, 0)->d_node()->measure_value(&value), 1);
  EXPECT_EQ(value, 7.0);
}

TEST_F(SplineConditionChecksTest, VariableTiesCompareOneComponentWithTheVariable) {
  ZRV2_spline_g_node* s = bezier();
  ASSERT_NE(s, nullptr);
  // A first derivative at 0.25 driven by two application variables (its components), a length at
  // 0.5 driven by one.
  ZRV2_g_node* vnodes[4] = {ZRV_add_v(handle, app.add_point(7, 7)), ZRV_add_v(handle, app.add_point(8, 8)),
                            ZRV_add_v(handle, app.add_point(9, 9)), nullptr};
  ZRV_spline_data c{};
  c.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_V_NODES |
           ZRV_BS_INTERP_DURATIONS;
  int types[2] = {ZRV_BS_ITYPE_DERIV1, ZRV_BS_ITYPE_DERIV1_LEN};
  int durations[2] = {ZRV_BS_IDURATION_REFRESH_ONLY, ZRV_BS_IDURATION_REFRESH_ONLY};
  double parameters[2] = {0.25, 0.5};
  c.interp_n = 2;
  c.interp_types = types;
  c.interp_durations = durations;
  c.interp_parameters = parameters;
  c.interp_v_nodes = vnodes;
  zrv2_spline_data_mask_guard guard(&c);
  s->rebuild_interp_conditions(&guard, 0);
  for (int i = 0; i < 2; ++i) s->get_interp_condition(i, 0)->build_graph_nodes();
  ZRV2_geometry* curve = s->geometry_object();
  const ZRV2_vector_2d d1 = zrv2_spline_value_for_type(curve, ZRV_BS_ITYPE_DERIV1, 0.25);
  const double speed = zrv2_spline_value_for_type(curve, ZRV_BS_ITYPE_DERIV1_LEN, 0.5).x;
  struct Case {
    ZRV2_g_node* variable;
    int kind;
    double on_curve;
  };
  for (const Case& k :
       {Case{vnodes[0], DERIVATIVE1X, d1.x}, Case{vnodes[1], DERIVATIVE1Y, d1.y}, Case{vnodes[2], DERIV1_LEN, speed}}) {
    auto* variable = dynamic_cast<ZRV2_variable_g_node*>(k.variable);
    ASSERT_NE(variable, nullptr);
    ASSERT_NE(variable->driving_node(), nullptr) << k.kind;
    ZRV2_d_node* tie = variable->driving_node()->to_d_node();
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->kind, k.kind);
    double measured = 0.0;
    ASSERT_EQ(tie->measure_value(&measured), 1) << k.kind;
    EXPECT_NEAR(measured, k.on_curve, 1e-12) << k.kind;
    // The variable's value as the tie reads it, on the curve's value and beside it.
    variable->value = k.on_curve;
    const double sign = tie->required_value() == k.on_curve ? 1.0 : -1.0;
    variable->value = sign * k.on_curve;
    EXPECT_EQ(tie->check_satisfied_in_mode(0, 0, 0), 1) << k.kind;
    variable->value = sign * (k.on_curve + 2.0 * lin());
    EXPECT_EQ(tie->check_satisfied_in_mode(0, 0, 0), 0) << k.kind;
  }
}

bool holds(ZRV2_stack<ZRV2_d_node>& stack, ZRV2_d_node* d) {
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (stack.at(i) == d) return true;
  return false;
}

TEST_F(SplineConditionChecksTest, SameEndConstraintsAtAnEndControlPointKeepToThatEnd) {
  ZRV2_g_node* points[4];
  for (int i = 0; i < 4; ++i) points[i] = ZRV_add_g(handle, app.add_point(cps[2 * i], cps[2 * i + 1]));
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY |
           ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_G_NODES;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  r.degree = 3;
  r.cp_n = 4;
  r.cp_vectors = cps;
  r.knots = knots;
  r.cp_g_nodes = points;
  ZRV2_spline_g_node* s = add(r);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->get_control_point_node(0), points[0]);
  // Two fixed points on the curve, at its start and in its middle, each coincident with it.
  ZRV_spline_data c{};
  c.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS |
           ZRV_BS_INTERP_DURATIONS;
  int types[2] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI};
  int durations[2] = {ZRV_BS_IDURATION_ALWAYS, ZRV_BS_IDURATION_ALWAYS};
  double parameters[2] = {0.0, 0.5};
  double vectors[4] = {0, 0, 2, 1.5};
  c.interp_n = 2;
  c.interp_types = types;
  c.interp_durations = durations;
  c.interp_parameters = parameters;
  c.interp_vectors = vectors;
  zrv2_spline_data_mask_guard guard(&c);
  s->rebuild_interp_conditions(&guard, 0);
  ZRV2_idimension_system* system = s->dimension_system();
  ZRV2_d_node* on_curve[2];
  for (int i = 0; i < 2; ++i) {
    ZRV2_ic_node* condition = s->get_interp_condition(i, 0);
    condition->build_graph_nodes();
    on_curve[i] = condition->d_node();
    ASSERT_NE(on_curve[i], nullptr);
    // Both points are identified with the first control point.
    new ZRV2_d_node(nullptr, points[0], on_curve[i]->other_end(s), &system->internal_d_list, COINCIDENT, nullptr, 0);
  }
  auto* dependence = new ZRV2_d_node(nullptr, s, points[0], &system->internal_d_list, DEPENDENCE, nullptr, 0);
  // The last control point, identified with the middle point, ends at the last knot.
  auto* at_last = new ZRV2_d_node(nullptr, s, points[3], &system->internal_d_list, DEPENDENCE, nullptr, 0);
  new ZRV2_d_node(nullptr, points[3], on_curve[1]->other_end(s), &system->internal_d_list, COINCIDENT, nullptr, 0);
  // Each kit coincidence holds its help parameter on the spline at its condition's parameter (0 and
  // 0.5): the one at the start counts for the first control point, the one in the middle for
  // neither end, although both points are identified with end control points.
  for (int i = 0; i < 2; ++i) {
    ZRV2_p_node* p = zrv2_find_p_node(s, on_curve[i]);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->fixity, kFixityFixed) << i;
    EXPECT_EQ(p->current_parameter(), parameters[i]) << i;
  }
  ZRV2_stack<ZRV2_d_node> found;
  ASSERT_EQ(dependence->same_end_constraints(&found), 1);
  // Found: the coincidence at the start and the value holding its help parameter there.
  EXPECT_TRUE(holds(found, on_curve[0]));
  EXPECT_FALSE(holds(found, on_curve[1]));
  EXPECT_EQ(at_last->same_end_constraints(nullptr), 0);
}

}  // namespace
