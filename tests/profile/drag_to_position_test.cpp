// Drag requests: target kinds by the radius rule, goal radii, transforms of leaders and followers,
// and dropping nodes without a target class.

#include "profile/drag_to_position.h"

#include <gtest/gtest.h>

#include <limits>

#include "geometry/objects/geometry.h"
#include "profile_fixture.h"
#include "support/fake_ellipses.h"

namespace {

class DragToPositionTest : public ProfileFixture {};

// Row-major matrix of a rotation (cosine, sine) and a translation.
struct Matrix {
  double m[9];
  Matrix(double c, double s, double tx, double ty) : m{c, s, tx, -s, c, ty, 0, 0, 1} {}
};

}  // namespace

TEST_F(DragToPositionTest, RadiusRuleChoosesTheKind) {
  ZRV2_g_node* const c = circle(0, 0, 5);
  ZRV2_g_node* const p = point(1, 1);
  const Matrix shift(1, 0, 2, 3);
  struct Case {
    double radius;
    bool with_transform;
    int want;
  };
  const Case cases[] = {
      {r(), true, kDragGeneral},  // equal to the resolution: not a radius target
      {2 * r(), true, kDragTransformWithRadius},
      {2 * r(), false, kDragRadius},
      {0.0, true, kDragGeneral},
  };
  for (const Case& k : cases) {
    ZRV2_drag_data d;
    ZRV2_g_node* const nodes[] = {c, p};
    const double* const transforms[] = {k.with_transform ? shift.m : nullptr, shift.m};
    const double radii[] = {k.radius, 7.0};  // a point never becomes a radius target
    d.build_with_radii(2, nodes, transforms, radii, 0, 0);
    ASSERT_EQ(d.target_count, 2);
    EXPECT_EQ(d.target_kind(0), k.want) << k.radius;
    EXPECT_EQ(d.target_kind(1), kDragGeneral);
  }
}

TEST_F(DragToPositionTest, CircleGoalRadiusFollowsTheResolutionRule) {
  ZRV2_g_node* const c = circle(0, 0, 5);
  struct Case {
    double value;
    double want;
  };
  const Case cases[] = {{-2 * r(), 5.0}, {0.5 * r(), 0.0}, {-0.5 * r(), 0.0}, {7.0, 7.0}};
  for (const Case& k : cases) {
    ZRV2_drag_circle_position target(c, kDragRadius, nullptr);
    ASSERT_TRUE(target.set_goal(nullptr, &k.value, nullptr));
    double v = -1;
    target.first_value(&v);
    EXPECT_DOUBLE_EQ(v, k.want) << k.value;
    EXPECT_EQ(target.no_transform, 1);
  }
}

TEST_F(DragToPositionTest, PointGoalsByKind) {
  ZRV2_g_node* const p = point(1, 0);
  const Matrix quarter(0, 1, 10, 0);  // (x, y) -> (y, -x), then + (10, 0)
  ZRV2_g_node* const nodes[] = {p, p};
  const double* const transforms[] = {quarter.m, quarter.m};
  const int kinds[] = {kDragTranslation, 7};  // 7 is no builder kind: general
  ZRV2_drag_data d;
  d.build_with_kinds(2, nodes, transforms, nullptr, kinds, 0, 0);
  auto* const moved = static_cast<ZRV2_drag_point_position*>(d.target(0));
  auto* const turned = static_cast<ZRV2_drag_point_position*>(d.target(1));
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(d.target_kind(1), kDragGeneral);
  EXPECT_NEAR(moved->position.x, 11.0, 1e-12);  // translation only
  EXPECT_NEAR(moved->position.y, 0.0, 1e-12);
  EXPECT_NEAR(turned->position.x, 10.0, 1e-12);  // rotated, then translated
  EXPECT_NEAR(turned->position.y, -1.0, 1e-12);
  EXPECT_EQ(p->support_mode(), 3);
}

// Ellipse and line goals by drag kind, from a quarter turn (1, 0) -> (0, -1) followed by a shift of
// (10, 0): what each kind moves, which radius a value reaches and which radius the first value reads.
TEST_F(DragToPositionTest, EllipseAndLineGoalsByKind) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  ZRV2_g_node* const e = ZRV_add_g(h, zrv_test::add_ellipse(app, 1, 0, 1, 0, 4.0, 2.0));
  ZRV2_g_node* const l = line(1, 0, 1, 0);
  const Matrix quarter(0, 1, 10, 0);
  struct Case {
    int kind;
    double value;
    double cx, cy, dx, dy, major_radius, minor_radius;
    int major;
    double first;
  };
  const Case cases[] = {
      {kDragTranslation, 7.0, 11, 0, 1, 0, 4, 2, 1, 4},   // the shift only; no radius changes
      {kDragMajorRadius, 6.0, 1, 0, 1, 0, 6, 2, 1, 6},    // centre and direction stay
      {kDragMinorRadius, 1.5, 1, 0, 1, 0, 4, 1.5, 0, 1.5},  // the first value now reads the minor radius
      {kDragGeneral, 6.0, 10, -1, 0, -1, 6, 6, 1, 6},     // turned and shifted, both radii from the value
  };
  for (const Case& c : cases) {
    ZRV2_g_node* const nodes[] = {e, l};
    const double* const transforms[] = {quarter.m, quarter.m};
    const int kinds[] = {c.kind, c.kind};
    const double values[] = {c.value, c.value};
    ZRV2_drag_data d;
    if (c.kind == kDragGeneral) {
      d.build_with_values(2, nodes, transforms, values, values, 0, 0);
    } else {
      d.build_with_kinds(2, nodes, transforms, values, kinds, 0, 0);
    }
    ASSERT_EQ(d.target_count, 2);
    auto* const t = static_cast<ZRV2_drag_ellipse_position*>(d.target(0));
    EXPECT_NEAR(t->centre.x, c.cx, 1e-12) << c.kind;
    EXPECT_NEAR(t->centre.y, c.cy, 1e-12) << c.kind;
    EXPECT_NEAR(t->direction.x, c.dx, 1e-12) << c.kind;
    EXPECT_NEAR(t->direction.y, c.dy, 1e-12) << c.kind;
    EXPECT_DOUBLE_EQ(t->major_radius, c.major_radius) << c.kind;
    EXPECT_DOUBLE_EQ(t->minor_radius, c.minor_radius) << c.kind;
    EXPECT_EQ(t->major, c.major) << c.kind;
    EXPECT_DOUBLE_EQ(d.first_value(0), c.first) << c.kind;
    EXPECT_DOUBLE_EQ(d.second_value(0), c.minor_radius) << c.kind;
    EXPECT_EQ(t->no_transform, 0);
    // A line moves its point like the ellipse's centre for kinds 1 and 9, turning only for 9; the
    // radius kinds leave it where it was.
    auto* const m = static_cast<ZRV2_drag_line_position*>(d.target(1));
    const bool moved = c.kind == kDragTranslation || c.kind == kDragGeneral;
    EXPECT_NEAR(m->point.x, moved ? c.cx : 1.0, 1e-12) << c.kind;
    EXPECT_NEAR(m->point.y, moved ? c.cy : 0.0, 1e-12) << c.kind;
    EXPECT_NEAR(m->direction.y, c.kind == kDragGeneral ? -1.0 : 0.0, 1e-12) << c.kind;
  }
  zrv_test::ellipse_minor_radii().clear();
}

TEST_F(DragToPositionTest, NodesWithoutTargetClassAreDroppedInOrder) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = line(0, 0, 1, 0);
  ZRV2_g_node* const nodes[] = {a, nullptr, b};
  ZRV2_drag_data d;
  d.build_with_values(3, nodes, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_EQ(d.target_count, 2);
  EXPECT_EQ(d.dragged_node(0), a);
  EXPECT_EQ(d.dragged_node(1), b);
  // Accessors read empty for slots that do not exist.
  EXPECT_EQ(d.dragged_node(2), nullptr);
  EXPECT_EQ(d.target_kind(-1), kDragGeneral);
  EXPECT_EQ(d.first_value(5), 0.0);
}

TEST_F(DragToPositionTest, TargetTransformOfLeadersAndFollowers) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 0);
  ZRV2_g_node* const f = point(5, 5);
  const Matrix shift(1, 0, 2, 0);
  ZRV2_g_node* const nodes[] = {a, b};
  const double* const transforms[] = {nullptr, shift.m};
  ZRV2_drag_data d;
  d.build_with_values(2, nodes, transforms, nullptr, nullptr, 0, 0);
  ZRV2_transform_2d t;
  EXPECT_FALSE(d.target_transform(0, &t));  // built without a transform
  EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
  ASSERT_TRUE(d.target_transform(1, &t));
  EXPECT_NEAR(t.tx, 2.0, 1e-12);

  ZRV2_g_node* const leaders[] = {a};
  ZRV2_g_node* const followers[] = {f};
  ASSERT_TRUE(d.extend(1, leaders, followers));
  EXPECT_EQ(d.target_count, 3);
  EXPECT_EQ(d.follower_count, 1);
  EXPECT_EQ(d.target(2)->leader, a);
  // The follower of a leader without a transform has a fitted goal with T the identity.
  EXPECT_TRUE(d.target_transform(2, &t));
  EXPECT_FALSE(d.target_transform(7, &t));
}

// Each follower is dragged like the entry of its own source: a follower of a follower like that
// follower, and a follower whose source nothing drags gets kind 9 and no goal of another entry.
TEST_F(DragToPositionTest, FollowersTakeTheEntryOfTheirOwnSource) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const idle = point(9, 9);  // not dragged
  const Matrix shift(1, 0, 2, 0);
  ZRV2_g_node* const nodes[] = {a};
  const double* const transforms[] = {shift.m};
  const int kinds[] = {kDragTranslation};
  ZRV2_drag_data d;
  d.build_with_kinds(1, nodes, transforms, nullptr, kinds, 0, 0);
  ZRV2_g_node* const f = point(5, 5);
  ZRV2_g_node* const g = point(6, 6);
  ZRV2_g_node* const leaders[] = {a, idle};
  ZRV2_g_node* const followers[] = {f, g};
  ASSERT_TRUE(d.extend(2, leaders, followers));
  EXPECT_EQ(d.target_kind(1), kDragTranslation);
  EXPECT_NEAR(d.target(1)->transform.tx, 2.0, 1e-12);
  EXPECT_EQ(d.target_kind(2), kDragGeneral);
  EXPECT_TRUE(d.target(2)->transform.is_identity(1e-12, 1e-12));  // not the shift of a
  // A second extension from the first follower.
  ZRV2_g_node* const h = point(7, 7);
  ZRV2_g_node* const leaders_2[] = {f};
  ZRV2_g_node* const followers_2[] = {h};
  ASSERT_TRUE(d.extend(1, leaders_2, followers_2));
  EXPECT_EQ(d.target_count, 4);
  EXPECT_EQ(d.follower_count, 3);
  EXPECT_EQ(d.target_kind(3), kDragTranslation);
  EXPECT_NEAR(d.target(3)->transform.tx, 2.0, 1e-12);
}

TEST_F(DragToPositionTest, ExtendStopsAtAFollowerWithoutTargetClass) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const nodes[] = {a};
  ZRV2_drag_data d;
  d.build_with_values(1, nodes, nullptr, nullptr, nullptr, 0, 0);
  ZRV2_g_node* const leaders[] = {a, a};
  ZRV2_g_node* const followers[] = {nullptr, point(1, 1)};
  EXPECT_FALSE(d.extend(2, leaders, followers));
  EXPECT_EQ(d.target_count, 3);  // the slots stay, empty
  EXPECT_EQ(d.dragged_node(1), nullptr);
  EXPECT_EQ(d.dragged_node(2), nullptr);
}

TEST_F(DragToPositionTest, GoalRefusedWithoutOwnGeometryCache) {
  ZRV_set_option(h, ZRV_OP_CACHE_FRUSTUM_OFF);
  ZRV2_g_node* const c = circle(0, 0, 5);
  ZRV2_drag_circle_position target(c, kDragRadius, nullptr);
  const double v = 9.0;
  EXPECT_FALSE(target.set_goal(nullptr, &v, nullptr));
  EXPECT_EQ(target.radius, 0.0);  // nothing captured
  // A target of the wrong class refuses too.
  ZRV2_drag_line_position wrong(c, kDragGeneral, nullptr);
  EXPECT_FALSE(wrong.set_goal(nullptr, nullptr, nullptr));
}

// A follower count that would overflow the target count is refused and the request is unchanged.
TEST_F(DragToPositionTest, ExtendRefusesACountPastTheLimit) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const nodes[] = {a};
  ZRV2_drag_data d;
  d.build_with_values(1, nodes, nullptr, nullptr, nullptr, 0, 0);
  ZRV2_g_node* const leaders[] = {a};
  ZRV2_g_node* const followers[] = {a};
  EXPECT_FALSE(d.extend(std::numeric_limits<int>::max(), leaders, followers));
  EXPECT_EQ(d.target_count, 1);
  EXPECT_EQ(d.follower_count, 0);
  EXPECT_EQ(d.dragged_node(0), a);
}
