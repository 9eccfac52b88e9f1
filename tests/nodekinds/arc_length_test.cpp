// Arc-length dimensions: the arc measured for a winding angle, unwrapping, the reports of a moved
// winding angle and the internal structure that replaces the dimension.

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "nodes/constraints/arc_length_d_node.h"
#include "numeric/arc_length_equation.h"
#include "terms_fixture.h"

namespace terms_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// State behind the two callbacks below. It is global because the callbacks are plain functions, so
// the fixture has to reset it for each test.
bool g_has_start = false;
double g_start = 0.0;
int g_reports = 0;
double g_reported = 0.0;
// Returns 1 and writes the start angle when one is set. Otherwise it returns 0 and leaves the
// caller's angle alone.
int start_value(double* angle, void*) {
  if (g_has_start) *angle = g_start;
  return g_has_start ? 1 : 0;
}
void new_value(double angle, void*) {
  ++g_reports;
  g_reported = angle;
}

// Supplies an arc-length dimension over a real arc, with the fake application answering for the
// winding angle. The end points and the circle are kept as members so that a test can alter them
// after the arc is built.
class ArcLengthTest : public TermsFixture {
 protected:
  ArcLengthTest() {
    app.table().winding_angle_start_value = start_value;
    app.table().winding_angle_new_value = new_value;
    app.register_with(system);
    // g_start and g_reported need no reset: the first is read only while g_has_start is set, the
    // second only after a report has been counted.
    g_has_start = false;
    g_reports = 0;
  }
  // A quarter arc of radius 2 from (2, 0) to (0, 2).
  ZRV2_arc_length_d_node* quarter_arc(double value) {
    // Both points lie on the circle, at 0 and a quarter turn, so the measured angle is pi/2
    // whatever dimension value is passed in.
    auto* fa = app.add_point(2, 0);
    auto* fb = app.add_point(0, 2);
    auto* fc = app.add_circle(0, 0, 2);
    a = loaded(new ZRV2_g_node(fa, &unknowns, kGKindPoint, &dimension_system.counts, context(), 0, 0, 0, 0));
    b = loaded(new ZRV2_g_node(fb, &unknowns, kGKindPoint, &dimension_system.counts, context(), 0, 0, 0, 0));
    c = loaded(new ZRV2_g_node(fc, &unknowns, kGKindCircle, &dimension_system.counts, context(), 0, 0, 0, 0));
    auto* arc = new ZRV2_arc_length_d_node(nullptr, a, b, c, &dims, app.add_dimension(ARC_LENGTH, value, fa, fb));
    arc->refresh_dimension_data();
    return arc;
  }
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  ZRV2_g_node* c = nullptr;
};

TEST_F(ArcLengthTest, MeasuredLengthFollowsTheWindingAngle) {
  struct Case {
    bool has_start;
    double start;
    double length;
  };
  // The length is the radius times the winding angle, and the angle may exceed a turn or be
  // negative. With no start the quarter arc gives 2 * pi/2 = pi, a start of 2.5 pi gives 5 pi, and
  // one of -1.5 pi gives -3 pi. The geometric angle stays pi/2 in all three cases.
  for (Case k : {Case{false, 0.0, 2.0 * kPi / 2}, Case{true, 2 * kPi + kPi / 2, 2.0 * (2 * kPi + kPi / 2)},
                 Case{true, kPi / 2 - 2 * kPi, 2.0 * (kPi / 2 - 2 * kPi)}}) {
    g_has_start = k.has_start;
    g_start = k.start;
    // The start is set first and a new arc is built for each case, so no winding angle carries
    // over from the case before.
    ZRV2_arc_length_d_node* arc = quarter_arc(1.0);
    EXPECT_NEAR(arc->current_arc_angle(), kPi / 2, 1e-12);
    EXPECT_EQ(arc->has_winding_angle, k.has_start ? 1 : 0);
    double length = 0.0;
    ASSERT_EQ(arc->measure_value(&length), 1);
    EXPECT_NEAR(length, k.length, 1e-9) << k.start;
    double current = 0.0;
    ASSERT_EQ(arc->current_value(context(), &current), 1);
    EXPECT_NEAR(current, k.length, 1e-9);
  }
}

TEST_F(ArcLengthTest, UnwrapMovesByWholeTurnsTowardsTheReference) {
  ZRV2_arc_length_d_node* arc = quarter_arc(1.0);
  // The result is the angle, moved by whole turns, that lies nearest the reference. Here 0.1 + 2
  // pi is 0.1 away from 2 pi + 0.2, while 0.1 itself is more than a turn off. With 0.3 as
  // reference no turn is added.
  EXPECT_NEAR(zrv2_unwrap_angle_near(arc, 0.1, 2 * kPi + 0.2), 0.1 + 2 * kPi, 1e-12);
  EXPECT_NEAR(zrv2_unwrap_angle_near(arc, 0.1, -4 * kPi), 0.1 - 4 * kPi, 1e-12);
  EXPECT_NEAR(zrv2_unwrap_angle_near(arc, 0.1, 0.3), 0.1, 1e-12);
}

TEST_F(ArcLengthTest, OnlyAMovedWindingAngleIsReported) {
  ZRV2_arc_length_d_node* arc = quarter_arc(1.0);
  ZRV2_variable_g_node* angle = variable(1.0);
  arc->angle_variable = angle;
  arc->winding_angle = 1.0;
  angle->value = 1.0 + 1e-16;  // below max(eps, |angle| eps)
  arc->update_arc_length();
  EXPECT_EQ(g_reports, 0);
  angle->value = 1.5;
  arc->update_arc_length();
  EXPECT_EQ(g_reports, 1);
  EXPECT_EQ(g_reported, 1.5);
  EXPECT_EQ(arc->winding_angle, 1.5);
  // This value is the winding angle itself; radius times angle would be 3.
  EXPECT_EQ(arc->arc_length_value(), 1.5);
  // The variable was attached by hand and not by build_equation, so it is also detached by hand
  // before the fixture goes.
  arc->angle_variable = nullptr;
}

TEST_F(ArcLengthTest, StructureIsLengthMinusRadiusTimesAngle) {
  ZRV2_arc_length_d_node* arc = quarter_arc(kPi);
  ASSERT_EQ(
      arc->build_equation(&unknowns, &dimension_system.internal_d_list, &equations, &dimension_system.internal_r_list),
      1);
  ASSERT_NE(arc->equation_node, nullptr);
  ASSERT_NE(arc->radius_variable, nullptr);
  ASSERT_NE(arc->angle_variable, nullptr);
  EXPECT_NEAR(arc->radius_variable->value, 2.0, 1e-12);
  EXPECT_EQ(arc->angle_variable->dof_class(), 1);
  // The two terms belong to the radius and angle variables. The length is the dimension's value
  // and adds no term.
  EXPECT_EQ(arc->equation_node->term_count(), 2u);
  arc->angle_variable->value = kPi / 2;
  // Starts away from zero, so a residual that was not written would fail the check. With length
  // pi, radius 2 and angle pi/2 it is pi - 2 * pi/2 = 0.
  double r = 1.0;
  ASSERT_EQ(arc->equation_node->residual(&r), 1);
  EXPECT_NEAR(r, 0.0, 1e-12);
  double current = 0.0;
  arc->current_value(context(), &current);
  EXPECT_NEAR(current, kPi, 1e-12);
  // The radius term's derivative is minus the angle.
  double d = 0.0;
  ZRV2_cf_node* radius_term = arc->equation_node->term(1);
  ASSERT_EQ(radius_term->owner_node(), arc->radius_variable);
  ASSERT_EQ(radius_term->derivative(&d), 1);
  EXPECT_NEAR(d, -kPi / 2, 1e-12);
  // Reattaching the ends drops the equation built above, so its node and terms must not be used
  // afterwards.
  arc->reattach_ends();
  EXPECT_EQ(arc->equation_node, nullptr);
}

TEST_F(ArcLengthTest, EndsInOneIdentityClassMakeAWholeTurn) {
  ZRV2_arc_length_d_node* arc = quarter_arc(4 * kPi);
  // Sharing an identity class makes the ends count as one point, although their coordinates still
  // differ. The angle is then fixed at 2 pi and needs no variable, which leaves the radius as the
  // only term. The value 4 pi fits radius 2 over one full turn.
  a->identity_class = b->identity_class = 7;
  ASSERT_EQ(
      arc->build_equation(&unknowns, &dimension_system.internal_d_list, &equations, &dimension_system.internal_r_list),
      1);
  ASSERT_NE(arc->equation, nullptr);
  EXPECT_FALSE(arc->equation->has_angle_variable());
  EXPECT_NEAR(arc->equation->angle(), 2 * kPi, 1e-12);
  EXPECT_EQ(arc->equation_node->term_count(), 1u);
  int parallels = 0;
  // The list is circular, so the walk ends when the next node would be the head again.
  for (ZRV2_node* n = dimension_system.internal_d_list.head; n != nullptr;
       n = n->next == dimension_system.internal_d_list.head ? nullptr : n->next) {
    ZRV2_d_node* d = static_cast<ZRV2_v_node*>(n)->to_d_node();
    if (d != nullptr && d->kind == PARALLEL) ++parallels;
  }
  EXPECT_EQ(parallels, 1);
}

}  // namespace
}  // namespace terms_test
