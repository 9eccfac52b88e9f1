// Level-1 values of geometry nodes and the measuring records behind them.

#include <gtest/gtest.h>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"
#include "numeric/arm_separation.h"
#include "resolve/level_fixture.h"
#include "resolve/level_one_value.h"
#include "support/fake_ellipses.h"
#include "resolve/resolve_record.h"

namespace level_test {
namespace {

using LevelOneValueTest = LevelTest;

TEST_F(LevelOneValueTest, PointBetweenTwoPointsTakesTheCrossOfItsArms) {
  struct Case {
    double bx, by;
    double expected;
  };
  // The point sits at the origin; the first partner lies on the x axis.
  const Case cases[] = {{0.0, 2.0, 1.0}, {-3.0, 0.0, 0.0}, {1.0, 1.0, 0.7071067811865476}};
  for (const Case& c : cases) {
    ZRV2_g_node* const p = point(0.0, 0.0);
    ZRV2_g_node* const a = point(2.0, 0.0);
    ZRV2_g_node* const b = point(c.bx, c.by);
    join(p, a, DISTANCE);
    join(p, b, DISTANCE);
    p->resolution_method = 4;
    EXPECT_NEAR(p->method_weight(), c.expected, 1e-9) << c.bx << "," << c.by;
  }
}

TEST_F(LevelOneValueTest, PointOnALineThatMissesTheCircleIsImpossible) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const far_line = line(0.0, 5.0, 1.0, 0.0);
  join(p, c, COINCIDENT);
  join(p, far_line, COINCIDENT);
  p->resolution_method = 4;
  EXPECT_DOUBLE_EQ(p->method_weight(), -1.0);
  // A line through the circle gives a measured value instead.
  ZRV2_g_node* const q = point(0.0, 0.0);
  join(q, circle(0.0, 0.0, 1.0), COINCIDENT);
  join(q, line(0.0, 0.5, 1.0, 0.0), COINCIDENT);
  q->resolution_method = 4;
  EXPECT_GE(q->method_weight(), 0.0);
}

TEST_F(LevelOneValueTest, FixedAnswersByMethodAndKind) {
  ZRV2_g_node* const l = line(0.0, 0.0, 1.0, 0.0);
  l->resolution_method = 1;
  EXPECT_DOUBLE_EQ(l->method_weight(), 1.0);
  ZRV2_g_node* const p = point(0.0, 0.0);
  for (int method : {2, 3, 19}) {
    p->resolution_method = method;
    EXPECT_DOUBLE_EQ(p->method_weight(), 1.0) << method;
  }
  // Methods 15, 16, 21 and 22 keep the stored value.
  p->resolution_method = 15;
  p->cached_method_weight = 0.375;
  EXPECT_DOUBLE_EQ(p->method_weight(), 0.375);
  // Fewer than two inputs: not measurable.
  p->resolution_method = 4;
  join(p, point(1.0, 0.0), DISTANCE);
  EXPECT_DOUBLE_EQ(p->method_weight(), 2.0);
}

TEST_F(LevelOneValueTest, PointWithFourInputsThatDoNotPairIsZero) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  for (int i = 0; i < 4; ++i) join(p, point(i + 1.0, 1.0), DISTANCE);
  p->resolution_method = 4;
  EXPECT_DOUBLE_EQ(p->method_weight(), 0.0);
  join(p, point(9.0, 1.0), DISTANCE);
  EXPECT_DOUBLE_EQ(p->method_weight(), 0.0);
}

TEST_F(LevelOneValueTest, FreeCircleWithThreeEquationsIsAlwaysGood) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  // A COINCIDENT to a point on the centre (two equations) and a tangent line (one).
  ZRV2_g_node* const centre = point(0.0, 0.0);
  ZRV2_d_node* const on_centre = join(c, centre, CONCENTRIC);
  ZRV2_d_node* const tangent = join(c, line(0.0, 1.0, 1.0, 0.0), TANGENT);
  c->resolution_method = 4;
  ASSERT_EQ(on_centre->equation_count() + tangent->equation_count(), 3);
  EXPECT_DOUBLE_EQ(c->method_weight(), 1.0);
}

TEST_F(LevelOneValueTest, InputsCollectedInListOrderWithoutImpliedOrParameterLinks) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_d_node* const first = join(c, point(1.0, 0.0), COINCIDENT);
  ZRV2_d_node* const er1 = join(c, circle(3.0, 0.0, 1.0), EQUAL_RADIUS);
  ZRV2_d_node* const er2 = join(c, circle(6.0, 0.0, 1.0), EQUAL_RADIUS);
  ZRV2_d_node* const implied = join(c, point(0.0, 1.0), COINCIDENT);
  implied->d_flags |= 0x2u;
  ZRV2_stack<ZRV2_h_node> stack;
  c->collect_weight_inputs(stack, 4);
  std::vector<ZRV2_v_node*> got;
  for (std::size_t i = stack.count(); i-- > 0;) got.push_back(stack.at(i)->node());
  // Links are pushed from the list head: the newest constraint first; one EQUAL_RADIUS only.
  EXPECT_EQ(got.size(), 2u);
  EXPECT_TRUE(std::find(got.begin(), got.end(), first) != got.end());
  EXPECT_EQ(std::count(got.begin(), got.end(), er1) + std::count(got.begin(), got.end(), er2), 1);
}

TEST_F(LevelOneValueTest, SideRecordHalfSpaceRule) {
  ZRV2_g_node* const a = point(0.0, 0.0);
  ZRV2_g_node* const b = point(1.0, 0.0);
  ZRV2_resolve_record record(nullptr, nullptr, nullptr);
  zrv2_dimension_side_record_init(&record, a->geometry_object(), b->geometry_object(), nullptr, 0, 5u, 2.5);
  EXPECT_EQ(record.non_negative_distance, 1);
  EXPECT_EQ(record.geometry_a, a->geometry_object());
  EXPECT_EQ(record.geometry_b, b->geometry_object());
  EXPECT_EQ(record.a_first, 0);
  EXPECT_EQ(record.help_point_flags, 5u);
  EXPECT_DOUBLE_EQ(record.value, 2.5);
  EXPECT_EQ(record.geometry_c, nullptr);
  // A link's record: A its own node, B the partner, first-end flag from the constraint.
  ZRV2_d_node* const d = join(a, b, DISTANCE);
  EXPECT_EQ(zrv2_dimension_side_record(link_at(d, b), &record, 0), 1);
  EXPECT_EQ(record.geometry_a, b->geometry_object());
  EXPECT_EQ(record.geometry_b, a->geometry_object());
  EXPECT_EQ(record.a_first, 0);
  EXPECT_EQ(zrv2_dimension_side_record(link_at(d, a), &record, 0), 1);
  EXPECT_EQ(record.a_first, 1);
  EXPECT_EQ(zrv2_dimension_side_record(nullptr, &record, 0), 0);
}

TEST_F(LevelOneValueTest, CircleTangentToTwoLinesMeetingOnItsOwnPointIsImpossible) {
  ZRV2_g_node* const c = circle(0.0, 0.0, 1.0);
  ZRV2_g_node* const l1 = line(0.0, 1.0, 1.0, 0.0);
  ZRV2_g_node* const l2 = line(1.0, 0.0, 0.0, 1.0);
  ZRV2_g_node* const x = point(1.0, 1.0);
  // A geometry of the circle's identity class through the meeting point.
  ZRV2_g_node* const own = circle(1.0, 1.0, 0.5);
  join(c, l1, TANGENT);
  join(c, l2, TANGENT);
  join(l1, x, COINCIDENT);
  join(l2, x, COINCIDENT);
  join(x, own, COINCIDENT);
  c->identity_class = 31;
  own->identity_class = 31;
  l1->identity_class = 33;
  l2->identity_class = 32;
  EXPECT_TRUE(c->tangent_lines_meet_on_point());
  c->resolution_method = 4;
  EXPECT_DOUBLE_EQ(c->method_weight(), -1.0);
}

TEST(ArmSeparationTest, NullRecordsGiveZero) {
  EXPECT_DOUBLE_EQ(zrv2_star_arm_separation(nullptr, nullptr), 0.0);
  EXPECT_DOUBLE_EQ(zrv2_circle_arm_separation(nullptr, nullptr), 0.0);
}

// The separation of two arms at a point hub is the sine between the directions the two constraints
// fix it in: from a point reference, across a line reference, and across a curve at the foot of the
// arm's help point (a curve reference counted for nothing before). A line hub is rated by its arms
// from its reference point: 2 when two points lie either side of it along the line, 0 when both lie
// on one side.
TEST_F(LevelOneValueTest, ArmSeparationOfPointAndLineHubs) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  ZRV2_g_node* const hub_point = point(0.0, 5.0);
  ZRV2_g_node* const hub_line = line(0.0, 0.0, 1.0, 0.0);
  struct Arm {
    ZRV2_geometry* reference;
    int kind;
    double value;
  };
  struct Case {
    const char* name;
    ZRV2_g_node* hub;
    Arm first, second;
    double expected;
  };
  ZRV2_geometry* const below = point(0.0, 3.0)->geometry_object();
  ZRV2_geometry* const far_below = point(0.0, -1.0)->geometry_object();
  ZRV2_geometry* const beside = point(2.0, 5.0)->geometry_object();
  ZRV2_geometry* const upright = line(0.0, 0.0, 0.0, 1.0)->geometry_object();
  ZRV2_geometry* const level = line(0.0, 1.0, 1.0, 0.0)->geometry_object();
  // Major radius 3 along x, minor 2: the foot of (0, 5) is (0, 2), where the tangent runs along x.
  ZRV2_geometry* const ellipse = add(zrv_test::add_ellipse(app, 0.0, 0.0, 1.0, 0.0, 3.0, 2.0), kGKindEllipse)
                                     ->geometry_object();
  ASSERT_EQ(ellipse->reference_kind(), kReferenceFrameLike);
  ZRV2_geometry* const left = point(-2.0, 0.0)->geometry_object();
  ZRV2_geometry* const right = point(3.0, 0.0)->geometry_object();
  ZRV2_geometry* const further = point(5.0, 0.0)->geometry_object();
  const Case cases[] = {
      {"point hub, arms on one line through it", hub_point, {below, DISTANCE, 2.0}, {far_below, DISTANCE, 6.0}, 0.0},
      {"point hub, arms at right angles", hub_point, {below, DISTANCE, 2.0}, {beside, DISTANCE, 2.0}, 1.0},
      {"point hub, a point and a line across", hub_point, {below, DISTANCE, 2.0}, {upright, DISTANCE, 1.0}, 1.0},
      {"point hub, a point and a line along", hub_point, {below, DISTANCE, 2.0}, {level, DISTANCE, 4.0}, 0.0},
      {"point hub, a curve and a line across", hub_point, {ellipse, DISTANCE, 3.0}, {upright, DISTANCE, 1.0}, 1.0},
      {"point hub, a curve and a point along", hub_point, {ellipse, DISTANCE, 3.0}, {below, DISTANCE, 2.0}, 0.0},
      {"point hub on its point reference", hub_point, {hub_point->geometry_object(), COINCIDENT, 0.0},
       {upright, DISTANCE, 1.0}, 0.0},
      {"line hub, points either side along it", hub_line, {left, COINCIDENT, 0.0}, {right, COINCIDENT, 0.0}, 2.0},
      {"line hub, points on one side", hub_line, {right, COINCIDENT, 0.0}, {further, COINCIDENT, 0.0}, 0.0},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* const other = point(9.0, 9.0);
    ZRV2_d_node* const d1 = new ZRV2_d_node(ZRV2_dimension::construct_with_value(c.first.kind, c.first.value), c.hub,
                                            other, &dims, c.first.kind, nullptr, 0);
    ZRV2_d_node* const d2 = new ZRV2_d_node(ZRV2_dimension::construct_with_value(c.second.kind, c.second.value),
                                            c.hub, other, &dims, c.second.kind, nullptr, 0);
    ZRV2_resolve_record r1(c.hub->geometry_object(), c.first.reference, d1->dimension_data());
    ZRV2_resolve_record r2(c.hub->geometry_object(), c.second.reference, d2->dimension_data());
    EXPECT_NEAR(zrv2_star_arm_separation(&r1, &r2), c.expected, 1e-9) << c.name;
  }
}

}  // namespace
}  // namespace level_test
