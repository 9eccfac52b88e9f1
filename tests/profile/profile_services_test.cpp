// Services behind the profile operations: the evaluation bracket's start (inversion answers asked
// again, statuses saved after a reset), the dimension-data refresh by evaluation type, a new profile
// owner dropping the cached checkers, the curve direction of a missing node, and the help parameter
// of a coincidence that snaps to its point on a curve.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"
#include "support/fake_ellipses.h"

namespace {

class ProfileServicesTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  ZRV2_idimension_system* root() const { return m()->root_system; }
  // An ellipse about the origin with radii 4 and 2 whose coincidences keep a help parameter on it.
  ZRV2_g_node* help_parameter_ellipse() {
    zrv_test::install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.table().ellipse_dimension_parameter = [](void*, void*, double* t) {
      *t = 0.1;
      return static_cast<int>(ZRV_ELLIPSE_PARAMETER_PARAMETER);
    };
    app.register_with(h);
    zrv_test::FakeGeometry* const fake = app.add_line(0, 0, 1, 0);
    fake->type = ZRV_ELLIPSE;
    fake->radius = 4.0;
    zrv_test::ellipse_minor_radii()[fake] = 2.0;
    return ZRV_add_g(h, fake);
  }
};

}  // namespace

// With a reset, every node saves the status it is left with; without one nothing is saved. Either
// way every circle forgets whether its application let it turn inside out.
TEST_F(ProfileServicesTest, EvaluationStartSavesStatusesAfterAResetAndForgetsInversionAnswers) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const c = circle(3, 0, 1);
  ZRV_fix(h, a);
  ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, nullptr, nullptr), a, c);
  ASSERT_NE(d, nullptr);
  ZRV2_g_node* const all[] = {a, c};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  struct Case {
    int type;
    int reset_code;
  };
  for (const Case& k : {Case{2, 2}, Case{1, 0}}) {
    SCOPED_TRACE(k.type);
    root()->evaluation_kind = 1;  // kept by a re-evaluation start, reset by any other
    const std::vector<ZRV2_s_node*> nodes = {a, c, d};
    std::vector<int> statuses;
    for (ZRV2_s_node* n : nodes) {
      statuses.push_back(n->status);
      n->saved_status = 99;
    }
    c->geometry_object()->cache_inversion_answer(true);
    int code = -1;
    ASSERT_EQ(itf()->begin_evaluation(k.type, &code), 0);
    EXPECT_EQ(code, k.reset_code);
    EXPECT_FALSE(c->geometry_object()->inversion_answer_cached());
    // The statuses of the last evaluation are saved before the lists are prepared anew.
    for (std::size_t i = 0; i < nodes.size(); ++i)
      EXPECT_EQ(nodes[i]->saved_status, k.reset_code == 0 ? statuses[i] : 99) << i;
    ASSERT_EQ(itf()->end_evaluation(k.type), 0);
  }
}

// The evaluation type picks the refresh kind. A re-evaluation's refresh of a system that keeps its
// evaluation reads the value only; a plain refresh also asks the application for its half spaces.
TEST_F(ProfileServicesTest, DimensionRefreshFollowsTheEvaluationType) {
  const int kinds[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 4}, {6, 3}, {7, 0}, {-1, 0}};
  for (const auto& k : kinds) EXPECT_EQ(zrv2_profile_refresh_kind(k[0]), k[1]) << k[0];

  app.enable_dimension_details();
  app.register_with(h);
  ZRV2_g_node* const p = point(0, 3);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV_fix(h, l);
  zrv_test::FakeDimension* const dimension = app.add_dimension(ZRV_DISTANCE, 2.0, nullptr, nullptr);
  ZRV2_d_node* const d = ZRV_add_d(h, dimension, p, l);
  ASSERT_NE(d, nullptr);
  ZRV2_g_node* const all[] = {p, l};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  dimension->half_space2 = ZRV_HALF_SPACE_LEFT;
  dimension->value = 4.0;
  root()->evaluation_kind = 2;  // re-evaluated
  ASSERT_EQ(itf()->refresh_dimension_data(2), 0);
  EXPECT_EQ(d->required_value(), 4.0);
  EXPECT_EQ(d->half_space_2, 0);
  ASSERT_EQ(itf()->refresh_dimension_data(0), 0);
  EXPECT_EQ(d->half_space_2, ZRV_HALF_SPACE_LEFT);
}

// A geometry that changes profile owner drops the cached checkers: the next re-evaluation is not a
// repeat of the last one.
TEST_F(ProfileServicesTest, NewProfileOwnerDropsTheCheckers) {
  ZRV2_g_node* const q = point(1, 2);
  ZRV2_g_node* const all[] = {q};
  ASSERT_EQ(ZRV_evaluate(h, 1, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ZRV_re_evaluate(h, 1, all, 0, ZRV_STANDARD_SOLVE);
  ASSERT_NE(m()->re_evaluate_checker, nullptr);
  int item = 0;
  ASSERT_EQ(itf()->set_profile_item(q, &item), 0);
  EXPECT_EQ(m()->re_evaluate_checker, nullptr);
  EXPECT_EQ(q->geometry_object()->profile_handle(), &item);
}

TEST_F(ProfileServicesTest, CurveDirectionOfAMissingNodeIsTheXAxis) {
  double d[2] = {0.0, 0.0};
  itf()->current_curve_direction(d, nullptr);
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(d[1], 0.0);
}

// A point held on an ellipse by a coincidence: a help parameter left elsewhere snaps back to the
// point; a point that has left the ellipse leaves the help parameter where it is.
TEST_F(ProfileServicesTest, CoincidenceHelpParameterSnapsToItsPointOnACurve) {
  ZRV2_g_node* const e = help_parameter_ellipse();
  ZRV2_g_node* const p = point(4.5, 0.3);
  ZRV_fix(h, e);
  ZRV2_d_node* const d = coincident(p, e);
  ASSERT_NE(d, nullptr);
  ZRV2_g_node* const all[] = {p, e};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ZRV2_h_node* const on_curve = d->first_link()->owner_node() == e ? d->first_link() : d->second_link();
  ZRV2_help_point* const help = d->help_point_object(on_curve);
  ASSERT_NE(help, nullptr);
  ZRV2_solve_state* const state = e->geometry_object()->solve_state;
  auto help_position = [&] {
    ZRV2_vector_2d v;
    help->position(v, state, 1);
    return v;
  };
  // The profile component works inside a solve phase, where the present positions are kept: it moves
  // the point along the ellipse, and the help parameter lags behind.
  itf()->set_solve_phase(1);
  const double t = 0.3;
  const double on[2] = {4.0 * std::cos(t), 2.0 * std::sin(t)};
  ASSERT_EQ(itf()->move_point_to(p, on, 0), 0);
  help->set_current_parameter(state, t + 0.4);
  ASSERT_GT(std::hypot(help_position().x - on[0], help_position().y - on[1]), 0.5);
  EXPECT_EQ(itf()->place_coincident_help_points(p), 1);
  EXPECT_NEAR(help_position().x, on[0], 1e-6);
  EXPECT_NEAR(help_position().y, on[1], 1e-6);

  // Off the ellipse: the trial from the point misses it, and nothing moves.
  const double away[2] = {on[0] * 1.5, on[1] * 1.5};
  ASSERT_EQ(itf()->move_point_to(p, away, 0), 0);
  help->set_current_parameter(state, t + 0.4);
  const ZRV2_vector_2d before = help_position();
  EXPECT_EQ(itf()->place_coincident_help_points(p), 1);
  EXPECT_NEAR(help_position().x, before.x, 1e-12);
  EXPECT_NEAR(help_position().y, before.y, 1e-12);
  itf()->set_solve_phase(7);  // idle again
  zrv_test::ellipse_minor_radii().clear();
}

// A coincidence of a point on an ellipse hands its help parameter on to the other coincidences
// between the same two geometries, in either order, and to nothing else: each takes the present
// help point, unless a fixed parameter node holds its help point.
TEST_F(ProfileServicesTest, HelpPointsAreHandedOnToConstraintsOfTheKindBetweenTheSameEnds) {
  ZRV2_g_node* const e = help_parameter_ellipse();
  ZRV2_g_node* const p = point(4.0, 0.0);
  ZRV2_g_node* const q = point(0.0, 2.0);
  ZRV_fix(h, e);
  ZRV2_d_node* const source = coincident(e, p);
  ZRV2_d_node* const same = coincident(e, p);
  ZRV2_d_node* const reversed = coincident(p, e);
  ZRV2_d_node* const elsewhere = coincident(e, q);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(same, nullptr);
  ASSERT_NE(reversed, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  ZRV2_g_node* const all[] = {e, p, q};
  ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE);
  ZRV2_solve_state* const state = e->geometry_object()->solve_state;
  auto help = [&](ZRV2_d_node* d) { return d->dimension_data()->help_point_on(e->geometry_object()); };
  for (ZRV2_d_node* d : {source, same, reversed, elsewhere}) ASSERT_NE(help(d), nullptr);
  auto where = [&](ZRV2_d_node* d) {
    ZRV2_vector_2d v;
    help(d)->position(v, state, 1);
    return v;
  };
  // A third coincidence whose help parameter on the ellipse is held by a fixed parameter node.
  ZRV2_d_node* const held = coincident(e, p);
  ASSERT_NE(held, nullptr);
  ZRV2_p_node* const fixed = itf()->add_parameter_node(nullptr, held, e);
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(itf()->set_p_node_fixed(fixed, 1), 0);
  ASSERT_TRUE(fixed->is_fixed());
  ASSERT_NE(help(held), nullptr);
  itf()->set_solve_phase(1);
  help(source)->set_current_parameter(state, 0.7);
  for (ZRV2_d_node* d : {same, reversed, elsewhere, held}) help(d)->set_current_parameter(state, 2.0);
  const ZRV2_vector_2d target = where(source);
  const ZRV2_vector_2d untouched = where(elsewhere);
  const ZRV2_vector_2d kept = where(held);
  ASSERT_GT(ZRV2_vector_2d::distance(target, where(same)), 0.5);

  EXPECT_EQ(itf()->place_help_points(source), 0);
  for (ZRV2_d_node* d : {same, reversed}) {
    EXPECT_NEAR(where(d).x, target.x, 1e-9);
    EXPECT_NEAR(where(d).y, target.y, 1e-9);
  }
  EXPECT_EQ(where(elsewhere).x, untouched.x);
  EXPECT_EQ(where(elsewhere).y, untouched.y);
  EXPECT_EQ(where(held).x, kept.x);
  EXPECT_EQ(where(held).y, kept.y);
  itf()->set_solve_phase(7);
  zrv_test::ellipse_minor_radii().clear();
}
