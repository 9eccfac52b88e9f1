// The common-point tangency tests: two free curves tangent where one point lies on both are written
// at that point (free help points) or by their tangent directions alone (settled help points); a
// point off either help position, or one that does not qualify, leaves the plain parametric row.

#include <memory>

#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/p_node.h"
#include "numeric/tangency_rows.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

// The parabola (t + shift, sign t^2 / 2) over [-5, 5].
class Parabola : public ZRV2_geometry {
 public:
  Parabola(ZRV2_solve_state* state, ZRV2_manager_globals* context, double sign_, double shift_)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), sign(sign_), shift(shift_) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) *point = ZRV2_vector_2d(t + shift, 0.5 * sign * t * t);
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0, sign * t);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, sign);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 5.0;
    minimum = -5.0;
    return true;
  }
  int discontinuity_count() override { return breaks; }
  double sign, shift;
  int breaks = 0;
};

class CommonPointTangentTest : public RowsFixture {
 protected:
  CommonPointTangentTest() { sub.context = context(); }
  ~CommonPointTangentTest() override {
    sub.delete_rows();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
  ZRV2_g_node* parabola(double sign, double shift = 0.0) {
    auto* g = new ZRV2_g_node(new Parabola(dimension_system.counts.state(), context(), sign, shift), &unknowns,
                              kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  std::unique_ptr<ZRV2_help_point> help_at(ZRV2_g_node* curve, double t) {
    auto h = ZRV2_help_point::construct_on_geometry(curve->geometry_object(), 0, context());
    h->set_parameter(t);
    h->set_lasting_mark(1);
    return h;
  }
  // P on the curve with its help point at t.
  ZRV2_d_node* on(ZRV2_g_node* p, ZRV2_g_node* curve, double t) {
    auto* holder = new ZRV2_help_point_dimension(COINCIDENT);
    holder->set_help_point_b(help_at(curve, t).release(), curve->geometry_object());
    return new ZRV2_d_node(holder, p, curve, &dims, COINCIDENT, nullptr, 0);
  }
  // The tangency of a and b with help points at ta and tb.
  ZRV2_d_node* tangent(ZRV2_g_node* a, ZRV2_g_node* b, double ta, double tb) {
    auto* holder = new ZRV2_help_point_dimension(TANGENT);
    holder->set_help_point_a(help_at(a, ta).release(), a->geometry_object());
    holder->set_help_point_b(help_at(b, tb).release(), b->geometry_object());
    return new ZRV2_d_node(holder, a, b, &dims, TANGENT, nullptr, 0);
  }
  ZRV2_matrix_row* row_for(ZRV2_d_node* d) {
    ZRV2_matrix_row* row = nullptr;
    const int answer = sub.try_cp_parametric_tangent(0, d, &sub.rows, &row);
    EXPECT_EQ(answer != 0, row != nullptr);
    return row;
  }
  ZRV2_node_list dims;
};

TEST_F(CommonPointTangentTest, TwoCurvesTangentAtAPointOnBothAreWrittenAtThatPoint) {
  // Two parabolas touching at the origin with opposite curvature; P sits there on both.
  ZRV2_g_node* a = parabola(1.0);
  ZRV2_g_node* b = parabola(-1.0);
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_d_node* on_a = on(p, a, 0.0);
  ZRV2_d_node* on_b = on(p, b, 0.0);
  on_a->d_flags |= 0x2u;  // counts although given up: the point qualifies
  ZRV2_d_node* d = tangent(a, b, 0.0, 0.0);
  auto* row = dynamic_cast<ZRV2_cp_parametric_row*>(row_for(d));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row_type(), kRowCpParametric);
  EXPECT_EQ(row->target0, 0.0);
  EXPECT_EQ(row->target1, 0.0);
  EXPECT_EQ(row->link0, on_a->second_link());
  EXPECT_EQ(row->link1, on_b->second_link());
}

TEST_F(CommonPointTangentTest, APointOffAHelpPositionOrNotQualifiedLeavesThePlainRow) {
  ZRV2_g_node* a = parabola(1.0);
  ZRV2_g_node* b = parabola(-1.0, 2.0);  // touches a nowhere near the point on it
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_d_node* on_a = on(p, a, 0.0);
  on(p, b, -2.0);
  on_a->d_flags |= 0x2u;
  EXPECT_EQ(row_for(tangent(a, b, 0.0, 1.0)), nullptr);  // P's parameter on b misses b's help position
  ZRV2_g_node* c = parabola(-1.0);
  on(p, c, 0.0);
  on_a->d_flags &= ~0x2u;  // neither kept open, nor held with a held curve, nor in a's group
  EXPECT_EQ(row_for(tangent(a, c, 0.0, 0.0)), nullptr);
  on_a->d_flags |= 0x2u;
  EXPECT_NE(row_for(tangent(a, c, 0.0, 0.0)), nullptr);
}

// A coincidence whose help parameter went stale still holds its point at the tangent point when the
// point sits where the curve passes at the tangency's help position: the row is written there. A
// point away from that place stays refused.
TEST_F(CommonPointTangentTest, AStaleHelpParameterOfAPointAtTheTangentPointStillGivesTheRow) {
  ZRV2_g_node* a = parabola(1.0);
  ZRV2_g_node* b = parabola(-1.0);
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_d_node* on_a = on(p, a, 0.0);
  ZRV2_d_node* on_b = on(p, b, 1.0);  // names b(1) = (1, -0.5), but P is at b(0)
  on_a->d_flags |= 0x2u;
  auto* row = dynamic_cast<ZRV2_cp_parametric_row*>(row_for(tangent(a, b, 0.0, 0.0)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->target0, 0.0);
  EXPECT_EQ(row->target1, 0.0) << "the parameter is the help position the point sits at";
  EXPECT_EQ(row->link1, on_b->second_link());
  // The tangency touching at b(0.5) = (0.5, -0.125): P is not there.
  EXPECT_EQ(row_for(tangent(a, b, 0.0, 0.5)), nullptr);
}

// Settled help points of a tangency with linked help parameters at a point that both curves pass
// through by their coincidences: the contact is held already, the row asks only for equal tangents.
TEST_F(CommonPointTangentTest, SettledHelpPointsAtACommonPointGiveTheCommonDependeeRow) {
  ZRV2_g_node* a = parabola(1.0);
  ZRV2_g_node* b = parabola(-1.0);
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_d_node* on_a = on(p, a, 0.0);
  ZRV2_d_node* on_b = on(p, b, 0.0);
  on_a->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  ZRV2_d_node* d = tangent(a, b, 0.0, 0.0);
  d->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  auto settle = [&](ZRV2_h_node* link) {
    ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, link);
    ASSERT_NE(help, nullptr);
    help->flags |= ZRV2_p_node::kParameterDetermined;
  };
  ZRV2_matrix_row* row = nullptr;
  EXPECT_EQ(sub.try_common_dependee_tangent(0, d, &sub.rows, &row), 0);  // help points not settled yet
  settle(d->first_link());
  settle(d->second_link());
  ASSERT_NE(zrv2_find_p_node(a, d), nullptr);
  EXPECT_TRUE(zrv2_find_p_node(a, d)->parameter_determined());
  ASSERT_NE(zrv2_find_p_node(b, d), nullptr);
  EXPECT_TRUE(zrv2_find_p_node(b, d)->parameter_determined());
  ASSERT_EQ(sub.try_common_dependee_tangent(0, d, &sub.rows, &row), 1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->row_type(), kRowCommonDependeeTangent);
  // The point held on b away from the tangency's help position proves nothing.
  on_b->dimension_data()->set_help_parameter_on(b->geometry_object(), 1.0);
  EXPECT_EQ(sub.try_common_dependee_tangent(0, d, nullptr, nullptr), 0);
}

// A second curve whose shape depends on other geometry, through a held point where it passes at the
// tangency's help position, proves the contact without a coincidence of its own; the walk starts from
// the curve that does not depend, whichever end of the tangency that is. A point that is not held, or
// a help position away from it, proves nothing.
TEST_F(CommonPointTangentTest, ADependentCurveThroughAHeldPointGivesTheCommonDependeeRow) {
  ZRV2_g_node* a = parabola(1.0);
  ZRV2_g_node* b = parabola(-1.0);
  ZRV2_g_node* p = point(0.0, 0.0);
  p->fixity = kFixityFixed;
  ZRV2_d_node* on_a = on(p, a, 0.0);
  on_a->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  auto settled = [&](ZRV2_g_node* first, ZRV2_g_node* second, double t1, double t2) {
    ZRV2_d_node* d = tangent(first, second, t1, t2);
    d->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    for (ZRV2_h_node* link : {d->first_link(), d->second_link()})
      zrv2_find_or_make_p_node(&dimension_system, link)->flags |= ZRV2_p_node::kParameterDetermined;
    return d;
  };
  auto proves = [&](ZRV2_d_node* d) { return sub.try_common_dependee_tangent(0, d, nullptr, nullptr); };
  ZRV2_d_node* ab = settled(a, b, 0.0, 0.0);
  ZRV2_d_node* ba = settled(b, a, 0.0, 0.0);
  ZRV2_d_node* away = settled(a, b, 0.0, 1.0);
  EXPECT_EQ(proves(ab), 0);  // b's shape is its own: the held point proves nothing about it
  new ZRV2_d_node(nullptr, b, point(4.0, 4.0), &dims, DEPENDENCE, nullptr, 0);
  ASSERT_TRUE(b->has_dependent_shape());
  EXPECT_EQ(proves(ab), 1);
  EXPECT_EQ(proves(ba), 1);    // started from a all the same
  EXPECT_EQ(proves(away), 0);  // b(1) is not where P is held
  p->fixity = kFixityFree;
  EXPECT_EQ(proves(ab), 0);
}

// The common point qualifies without the kept-open flag when both it and the second curve are held;
// a curve with a break, or a help point already settled, leaves the plain row.
TEST_F(CommonPointTangentTest, AHeldPointOnAHeldCurveQualifiesAndBreaksOrSettledHelpPointsRefuse) {
  ZRV2_g_node* a = parabola(1.0);
  ZRV2_g_node* b = parabola(-1.0);
  ZRV2_g_node* p = point(0.0, 0.0);
  on(p, a, 0.0);
  on(p, b, 0.0);
  ZRV2_d_node* d = tangent(a, b, 0.0, 0.0);
  EXPECT_EQ(row_for(d), nullptr);  // nothing qualifies the point
  b->fixity = kFixityFixed;
  EXPECT_EQ(row_for(d), nullptr);  // the curve is held but the point is not
  p->fixity = kFixityFixed;
  EXPECT_NE(row_for(d), nullptr);
  sub.delete_rows();

  auto* broken = static_cast<Parabola*>(a->geometry_object());
  broken->breaks = 1;
  EXPECT_EQ(row_for(d), nullptr);
  broken->breaks = 0;
  zrv2_find_or_make_p_node(&dimension_system, d->second_link())->flags |= ZRV2_p_node::kParameterDetermined;
  EXPECT_EQ(row_for(d), nullptr);
}

// The step limit of the help parameters: a fifth of the largest help parameter, scaled by its curve's
// parameter scale, over both ends of the constraints; an end without a record is passed over, and a
// model without curves has no limit.
TEST_F(CommonPointTangentTest, HelpParameterStepLimitIsAFifthOfTheLargestScaledHelpParameter) {
  ZRV2_g_node* a = parabola(1.0);
  ZRV2_g_node* b = parabola(-1.0, 3.0);
  ZRV2_g_node* c = parabola(1.0, -3.0);
  ZRV2_d_node* d = tangent(a, b, 1.5, -4.0);
  ZRV2_d_node* e = tangent(a, c, 0.5, 4.5);
  for (ZRV2_d_node* t : {d, e}) {
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(t, 1));
    ASSERT_NE(zrv2_find_or_make_p_node(&dimension_system, t->first_link()), nullptr);
    ASSERT_NE(zrv2_find_or_make_p_node(&dimension_system, t->second_link()), nullptr);
  }
  record(a, {0, 1, 2})->derivative_context->parameter_scale = 2.0;
  record(b, {3, 4, 5})->derivative_context->parameter_scale = 0.5;
  sub.counts = &dimension_system.counts;
  ASSERT_GT(dimension_system.counts.parametrics, 0);
  // |1.5| x 2 on a beats |-4| x 0.5 on b; c (4.5) has no record.
  EXPECT_DOUBLE_EQ(sub.help_parameter_step_limit(), 0.2 * 3.0);
  ZRV2_model_statistics none;
  sub.counts = &none;
  EXPECT_EQ(sub.help_parameter_step_limit(), 0.0);
  sub.counts = nullptr;
  for (ZRV2_d_node* t : {d, e}) t->source_node = nullptr;
  sub.constraint_records.clear();
}

}  // namespace
}  // namespace rows_test
