// Help parameters of parametric rows at the limits and joints of their curve: whether a parameter
// stops for good at a limit (by its help point, its constraint and the freedom analysis), the re-read
// of a stored help point standing on a corner, the attempt limit of a strategy that does not cross
// discontinuities, and the scalability a spline end takes from its rigidity.

#include <cmath>
#include <memory>

#include "foundation/newton/bound_handler.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/p_node.h"
#include "numeric/derivative_context.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/help_parameter_limits.h"
#include "numeric/parametric_row.h"
#include "numeric/scale_rows.h"
#include "numeric/subdiagram.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_add.h"
#include "zrv/zrv_curves.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

using V = ZRV2_vector_2d;

// The graph of c |t| on [-2, 2] (a corner at 0 for c != 0), or of t^2 / 4 with a smooth joint at 0
// (c = 0): either way one discontinuity at parameter 0.
class JointedArc : public ZRV2_geometry {
 public:
  JointedArc(ZRV2_solve_state* state, ZRV2_manager_globals* context, double c)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), c_(c) {}
  void evaluate(double t, V* point, V* d1, V* d2, int transformed, int) override {
    const double s = t < 0.0 ? -1.0 : 1.0;
    if (point != nullptr) {
      *point = c_ != 0.0 ? V(t, c_ * std::fabs(t)) : V(t, 0.25 * t * t);
      finish_point(*point, transformed);
    }
    if (d1 != nullptr) *d1 = c_ != 0.0 ? V(1.0, c_ * s) : V(1.0, 0.5 * t);
    if (d2 != nullptr) *d2 = c_ != 0.0 ? V(0.0, 0.0) : V(0.0, 0.5);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = -2.0;
    return true;
  }
  bool cached_limits(double& maximum, double& minimum) override { return limits(maximum, minimum); }
  int discontinuity_count() override { return 1; }
  void discontinuity_data(int, double* parameter, V* point, V* before, V* after, int) override {
    if (parameter != nullptr) *parameter = 0.0;
    if (point != nullptr) *point = V(0.0, 0.0);
    if (before != nullptr) *before = c_ != 0.0 ? V(1.0, -c_) : V(1.0, 0.0);
    if (after != nullptr) *after = c_ != 0.0 ? V(1.0, c_) : V(1.0, 0.0);
  }
  V& reference_point(V& out, int transformed) override {
    out = V(0.0, 0.0);
    return finish_point(out, transformed);
  }

 private:
  double c_;
};

// The jointed arc with a bound handler over its limits and its joint, so that a step of its help
// parameter meets the joint.
class HandledArc : public JointedArc {
 public:
  HandledArc(ZRV2_solve_state* state, ZRV2_manager_globals* context, double c)
      : JointedArc(state, context, c), handler_(this) {
    handler_.update_limits(context->relative_tolerance);
  }
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    *out = &handler_;
    return 1;
  }

 private:
  ZRV2_gen_bound_handler handler_;
};

class HelpParameterLimitsTest : public RowsFixture {
 protected:
  ~HelpParameterLimitsTest() override { sub.delete_rows(); }
  ZRV2_g_node* arc(double c) {
    auto* geometry = new JointedArc(dimension_system.counts.state(), context(), c);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    record(g, {0, 1, 2});
    return g;
  }
  // A distance from a point to the curve whose help point on the curve stands at `t`.
  ZRV2_d_node* distance_with_help_point(ZRV2_g_node* p, ZRV2_g_node* curve, double t) {
    auto* holder = new ZRV2_help_point_dimension(DISTANCE);
    auto h = ZRV2_help_point::construct_on_geometry(curve->geometry_object(), 0, context());
    h->set_parameter(t);
    holder->set_help_point_b(h.release(), curve->geometry_object());
    return new ZRV2_d_node(holder, p, curve, &dims, DISTANCE, nullptr, 0);
  }
  ZRV2_d_node* distance(ZRV2_g_node* a, ZRV2_g_node* b) {
    return new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 1.0), a, b, &dims, DISTANCE, nullptr, 0);
  }
  ZRV2_parametric_row* make_row(ZRV2_d_node* d) {
    c_record(d, 3);
    return new ZRV2_parametric_row(0, d, &sub.rows, pool());
  }
  static ZRV2_ap_node* link(ZRV2_d_node* d, int end) {
    return static_cast<ZRV2_ap_node*>(end == 0 ? d->first_link() : d->second_link());
  }
};

TEST_F(HelpParameterLimitsTest, AParameterStopsAtALimitUnlessTheSolveMayMoveItsHelpPoint) {
  // The freedom analysis (F = 1) counts a loose help point as a freedom and reverses the answers.
  enum HelpPoint { kNone, kFree, kDriven, kDrivenWithSetUpMark };
  const struct {
    const char* name;
    HelpPoint help_point;
    unsigned constraint_flags;
    int solve, analysis;
  } cases[] = {
      {"no help point", kNone, 0, 1, 0},
      {"free help point", kFree, 0, 0, 1},
      {"driven help point", kDriven, 0, 1, 0},
      {"driven, marked by the help-point set-up", kDrivenWithSetUpMark, 0, 0, 1},
      {"driven, constraint keeps its parameters moving", kDriven, kKeepHelpParametersMoving, 0, 0},
  };
  for (const auto& c : cases) {
    ZRV2_g_node* p = point(1.0, 3.0);
    ZRV2_g_node* curve = arc(1.0);
    ZRV2_d_node* d = distance(p, curve);
    d->d_flags |= c.constraint_flags;
    if (c.help_point != kNone) {
      ZRV2_p_node* h = zrv2_find_or_make_p_node(&dimension_system, link(d, 1));
      ASSERT_NE(h, nullptr) << c.name;
      if (c.help_point != kFree) h->fixity = kFixityFixed;
      if (c.help_point == kDrivenWithSetUpMark) h->set_flags(kHelpPointSetUpMark);
    }
    sub.freedom_analysis = 0;
    EXPECT_EQ(zrv2_help_parameter_fix_at_limit(link(d, 1), &sub), c.solve) << c.name;
    sub.freedom_analysis = 1;
    EXPECT_EQ(zrv2_help_parameter_fix_at_limit(link(d, 1), &sub), c.analysis) << c.name;
    // A point end has no parameter to move: it always counts as stopped.
    EXPECT_EQ(zrv2_help_parameter_fix_at_limit(link(d, 0), &sub), 1) << c.name;
  }
  sub.freedom_analysis = 0;
  EXPECT_EQ(zrv2_help_parameter_fix_at_limit(nullptr, &sub), 1);
}

TEST_F(HelpParameterLimitsTest, TheRowTakesTheAnswerForItsCurveEnd) {
  ZRV2_g_node* p = point(1.0, 3.0);
  ZRV2_g_node* curve = arc(1.0);
  ZRV2_parametric_row* row = make_row(distance(p, curve));
  EXPECT_EQ(row->record(0)->fixed, 1u);
  EXPECT_EQ(row->record(1)->fix_at_limit, 1u);
  EXPECT_EQ(row->record(1)->fixed, 0u);
}

TEST_F(HelpParameterLimitsTest, AStoredHelpPointOnACornerIsReadAgainButNotOneOnASmoothJoint) {
  ZRV2_solve_state* state = dimension_system.counts.state();
  for (double c : {1.0, 0.0}) {
    ZRV2_g_node* p = point(0.5, 3.0);
    ZRV2_g_node* curve = arc(c);
    record(p, {3, 4});
    ZRV2_d_node* d = distance_with_help_point(p, curve, 0.0);
    ZRV2_parametric_row* row = make_row(d);
    ASSERT_EQ(row->number_parameters(5, nullptr), 1);
    ZRV2_row_help_parameter* r = row->record(1);
    ASSERT_EQ(r->fix_at_limit, 1u);
    // The attempt moved the help point off the joint in its own phase.
    ZRV2_help_point* h = d->dimension_data()->help_point_on(curve->geometry_object());
    ASSERT_NE(h, nullptr);
    state->phase = 2;
    h->set_parameter_offset(0.3, zrv2_phase_offset_index(2));
    ASSERT_NEAR(h->parameter(state, 1), 0.3, 1e-12);
    r->parameter = 0.3;
    const int answer = row->reset_parameter_at_discontinuity();
    if (c != 0.0) {
      EXPECT_EQ(answer, 1);
      EXPECT_NEAR(r->parameter, 0.0, 1e-12);
      EXPECT_NEAR(h->parameter(state, 1), 0.0, 1e-12);
    } else {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(r->parameter, 0.3);
      EXPECT_NEAR(h->parameter(state, 1), 0.3, 1e-12);
    }
    state->phase = 0;
    sub.delete_rows();
  }
}

TEST_F(HelpParameterLimitsTest, AStrategyThatDoesNotCrossDiscontinuitiesAllowsNoFailedSideCheck) {
  ZRV2_g_node* p = point(1.0, 3.0);
  ZRV2_g_node* curve = arc(1.0);
  ZRV2_parametric_row* row = make_row(distance(p, curve));
  for (int crossing : {1, 0}) {
    sub.bound_strategy = crossing;
    row->record(1)->attempt_limit = 2;
    row->record(1)->parameter = 1.0;
    row->reset_discontinuity_checks();
    EXPECT_EQ(row->record(1)->attempt_limit, crossing != 0 ? 2 : 0) << crossing;
  }
  sub.bound_strategy = 1;
}

TEST_F(HelpParameterLimitsTest, AStepOntoACornerTellsTheSubdiagramThatABoundWasMet) {
  // c = 1: a corner holds the parameter; c = 0: a smooth joint without a gap lets it pass.
  for (double c : {0.0, 1.0}) {
    ZRV2_g_node* p = point(1.0, 3.0);
    auto* geometry = new HandledArc(dimension_system.counts.state(), context(), c);
    auto* curve =
        new ZRV2_g_node(geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    curve->reset_for_evaluation(0);
    record(p, {0, 1});
    record(curve, {2, 3, 4});
    ZRV2_parametric_row* row = make_row(distance(p, curve));
    ASSERT_EQ(row->number_parameters(5, nullptr), 1) << c;
    ZRV2_row_help_parameter* r = row->record(1);
    r->parameter = -1.0;
    sub.parameter_bound_met = 0;
    zrv2_vector x(6);
    x.set_zero();
    x[r->column] = 2.0;  // from -1 towards 1: across the joint at 0 when the scale is 1
    const double f = row->parameter_step_factor(x);
    EXPECT_EQ(r->placed, c != 0.0 ? 1 : 0) << c;
    EXPECT_EQ(sub.parameter_bound_met, c != 0.0 ? 1 : 0) << c;
    if (c != 0.0) {
      EXPECT_LT(f, 1.0);
    }
    zrv2_help_parameter_release_hold(*r);
    sub.delete_rows();
  }
  sub.parameter_bound_met = 0;
}

TEST_F(HelpParameterLimitsTest, ASplineEndScalesByItsRigidity) {
  double cp[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV2_g_node* cps[4] = {};
  for (int j = 0; j < 4; ++j) cps[j] = ZRV_add_g(system, app.add_point(cp[2 * j], cp[2 * j + 1]));
  ZRV_spline_data data{};
  data.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
              ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_G_NODES;
  data.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  data.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  data.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  data.degree = 3;
  data.cp_n = 4;
  data.cp_vectors = cp;
  data.knots = knots;
  data.cp_g_nodes = cps;
  int status = -1;
  ZRV2_spline_g_node* spline =
      zrv2_as_spline_node(ZRV_add_spline_g(system, app.add_point(0, 0, "spline"), &data, &status));
  ASSERT_NE(spline, nullptr);
  ZRV2_g_node* p = point(1.0, 3.0);
  record(p, {0, 1});
  record(spline, {2, 3, 4, 5});
  ZRV2_parametric_row* row = make_row(distance(p, spline));
  const struct {
    int rigidity, mode;
  } cases[] = {
      {ZRV_BS_RIGIDITY_RIGID, 0},
      {ZRV_BS_RIGIDITY_SCALABLE, 1},
      {ZRV_BS_RIGIDITY_UNI_SCALABLE, 2},
      {ZRV_BS_RIGIDITY_FLEXIBLE, 0},
  };
  for (const auto& c : cases) {
    spline->rigidity = c.rigidity;
    ZRV2_geometry_scalability s;
    s.mode = -1;
    row->fill_scalability(1, s);
    EXPECT_EQ(s.mode, c.mode) << "rigidity " << c.rigidity;
    row->fill_scalability(0, s);
    EXPECT_EQ(s.mode, 0) << "the point end, rigidity " << c.rigidity;
  }
  spline->rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
}

}  // namespace
}  // namespace rows_test
