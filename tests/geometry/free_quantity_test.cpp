#include "geometry/analysis/free_quantity_test.h"

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/values/scale_trf_base.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

constexpr double kLambda = 1e-6;
constexpr double kAlpha = 1e-9;

// Counter-clockwise turn by theta about z, then uniform scale k about z: T(p) = k R (p - z) + z + shift.
ZRV2_transform_2d about(const V& z, double theta, double k = 1.0, const V& shift = V()) {
  const double c = std::cos(theta);
  const double s = -std::sin(theta);  // (c, s) turns clockwise
  const V r(k * (c * z.x + s * z.y), k * (c * z.y - s * z.x));
  const V t(z.x - r.x + shift.x, z.y - r.y + shift.y);
  if (k == 1.0) return ZRV2_transform_2d(0.0, 0.0, c, s, t);
  return ZRV2_transform_2d(0.0, 0.0, new ZRV2_iso_scale_transform_2d(k), c, s, t);
}

// The current pass is phase 3 (record 1), the comparison pass phase 2 (record 2).
class FreeQuantityTest : public GeometryFixture {
 protected:
  FreeQuantityTest() { state.phase = 3; }

  // Places g in the comparison pass by `other` (the current pass stays as stored).
  static void passes(ZRV2_geometry& g, const ZRV2_transform_2d& other,
                     const ZRV2_transform_2d& current = ZRV2_transform_2d()) {
    g.set_transform_record(current, 1);
    g.set_transform_record(other, 2);
  }
  int single(ZRV2_geometry& g) { return ZRV2_free_quantity_test(&state, ctx(), &g, nullptr, kLambda, kAlpha).result(); }
  int group(const std::vector<ZRV2_geometry*>& members) {
    ZRV2_free_quantity_test::group_array array(static_cast<int>(members.size()));
    for (int i = 0; i < array.count(); ++i) array[i] = members[i];
    return ZRV2_free_quantity_test(&state, ctx(), nullptr, &array, kLambda, kAlpha).result();
  }
};

TEST(ComparisonPhaseTest, CompositePhasesCompareWithPhaseFive) {
  const int expected[10] = {2, 2, 2, 2, 5, 5, 2, 2, 5, 2};
  for (int p = 0; p < 10; ++p) EXPECT_EQ(zrv2_comparison_phase(p), expected[p]) << p;
}

TEST_F(FreeQuantityTest, SingleGeometryFlagsByKind) {
  struct Case {
    const char* name;
    int kind;  // POINT, LINE or CIRCLE
    ZRV2_transform_2d other;
    int flags;
  };
  const Case cases[] = {
      {"point kept", POINT, translation(0.0, 0.0), 0},
      {"point moved", POINT, translation(0.0, 1e-3), ZRV_POSITION_UNDERDEFINED},
      {"point moved within tolerance", POINT, translation(1e-7, 0.0), 0},
      {"line slid along itself", LINE, translation(5.0, 0.0), 0},
      {"line moved sideways", LINE, translation(0.0, 0.5), ZRV_POSITION_UNDERDEFINED},
      {"line turned about its point", LINE, about(V(2.0, 1.0), 0.3),
       ZRV_ANGLE_UNDERDEFINED | ZRV_POSITION_UNDERDEFINED},
      {"circle radius only", CIRCLE, ZRV2_transform_2d(0.25, 0.0, 1.0, 0.0, V()), ZRV_RADIUS_UNDERDEFINED},
      {"circle centre only", CIRCLE, translation(1.0, 1.0), ZRV_POSITION_UNDERDEFINED},
      {"circle both", CIRCLE, ZRV2_transform_2d(0.25, 0.0, 1.0, 0.0, V(1.0, 0.0)),
       ZRV_RADIUS_UNDERDEFINED | ZRV_POSITION_UNDERDEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ZRV2_geometry> g;
    if (c.kind == POINT) g = ZRV2_point::construct_at(V(2.0, 1.0), &state, ctx());
    if (c.kind == LINE) g = ZRV2_line::construct_from_point_direction(V(2.0, 1.0), V(1.0, 0.0), &state, ctx());
    if (c.kind == CIRCLE) g = ZRV2_circle::construct_from_centre_radius(V(2.0, 1.0), 3.0, &state, ctx());
    passes(*g, c.other);
    EXPECT_EQ(single(*g), c.flags);
    EXPECT_EQ(state.phase, 3);  // the scoped phases put the phase back
  }
}

TEST_F(FreeQuantityTest, CompositePhaseComparesAgainstPhaseFive) {
  // In phase 4 the current value is record 0 after record 1, the other pass record 2 after record 1.
  auto p = ZRV2_point::construct_at(V(0.0, 0.0), &state, ctx());
  p->set_transform_record(translation(1.0, 0.0), 1);
  p->set_transform_record(translation(0.0, 0.0), 0);
  p->set_transform_record(translation(0.0, 0.0), 2);
  state.phase = 4;
  EXPECT_EQ(single(*p), 0);
  p->set_transform_record(translation(0.0, 2.0), 2);
  EXPECT_EQ(single(*p), ZRV_POSITION_UNDERDEFINED);
  EXPECT_EQ(state.phase, 4);
}

TEST_F(FreeQuantityTest, MissingLinksGiveNoFlags) {
  auto p = ZRV2_point::construct_at(V(), &state, ctx());
  passes(*p, translation(1.0, 0.0));
  EXPECT_EQ(ZRV2_free_quantity_test(nullptr, ctx(), p.get(), nullptr, kLambda, kAlpha).result(), 0);
  EXPECT_EQ(ZRV2_free_quantity_test(&state, nullptr, p.get(), nullptr, kLambda, kAlpha).result(), 0);
  EXPECT_EQ(ZRV2_free_quantity_test(&state, ctx(), nullptr, nullptr, kLambda, kAlpha).result(), 0);
}

TEST_F(FreeQuantityTest, GroupMotionsAreClassified) {
  const V centre(1.0, 2.0);
  auto point = ZRV2_point::construct_at(centre, &state, ctx());
  auto far_point = ZRV2_point::construct_at(V(4.0, -1.0), &state, ctx());
  auto line = ZRV2_line::construct_from_point_direction(V(0.0, 5.0), V(0.6, 0.8), &state, ctx());
  auto circle = ZRV2_circle::construct_from_centre_radius(centre, 2.0, &state, ctx());
  auto set_all = [&](const ZRV2_transform_2d& t, std::vector<ZRV2_geometry*> members) {
    for (ZRV2_geometry* g : members) passes(*g, t);
  };

  // Points only: no reference line or size, so the group can only translate.
  set_all(translation(1.0, 1.0), {point.get(), far_point.get()});
  EXPECT_EQ(group({point.get(), far_point.get()}), ZRV_G_SUPPORTS_RIGID_POSITION_UNDERDEFINED);

  // Turning about a member's reference point: angle only.
  set_all(about(centre, 0.4), {point.get(), line.get()});
  EXPECT_EQ(group({point.get(), line.get()}), ZRV_G_SUPPORTS_RIGID_ANGLE_UNDERDEFINED);

  // Turning about an empty place moves every reference: angle and position.
  set_all(about(V(-3.0, 0.5), 0.4), {point.get(), line.get()});
  EXPECT_EQ(group({point.get(), line.get()}),
            ZRV_G_SUPPORTS_RIGID_ANGLE_UNDERDEFINED | ZRV_G_SUPPORTS_RIGID_POSITION_UNDERDEFINED);

  // Scaling about the circle's centre: the scale alone.
  auto scaled = about(centre, 0.0, 1.5);
  scaled.rc1 = 1.0;  // the radius follows: 2 -> 3
  set_all(scaled, {point.get(), circle.get()});
  EXPECT_EQ(group({point.get(), circle.get()}), ZRV_G_SUPPORTS_SCALABLE_SCALE_UNDERDEFINED);

  // Scaling about another point moves the references too.
  auto scaled_elsewhere = about(V(10.0, 0.0), 0.0, 1.5);
  scaled_elsewhere.rc1 = 1.0;
  set_all(scaled_elsewhere, {point.get(), circle.get()});
  EXPECT_EQ(group({point.get(), circle.get()}),
            ZRV_G_SUPPORTS_SCALABLE_SCALE_UNDERDEFINED | ZRV_G_SUPPORTS_SCALABLE_POSITION_UNDERDEFINED);

  // Nothing moved: the fitted transform is the identity.
  set_all(ZRV2_transform_2d(), {point.get(), far_point.get(), line.get(), circle.get()});
  EXPECT_EQ(group({point.get(), far_point.get(), line.get(), circle.get()}), 0);
  EXPECT_EQ(state.phase, 3);
}

TEST_F(FreeQuantityTest, GroupThatDoesNotMoveRigidlyGivesNoFlags) {
  // Two points and a sized circle: the transform fitted to the two farthest references does not carry
  // the third, which moved on its own.
  auto a = ZRV2_point::construct_at(V(0.0, 0.0), &state, ctx());
  auto b = ZRV2_point::construct_at(V(10.0, 0.0), &state, ctx());
  auto line = ZRV2_line::construct_from_point_direction(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  auto circle = ZRV2_circle::construct_from_centre_radius(V(5.0, 5.0), 1.0, &state, ctx());
  const auto turn = about(V(0.0, 0.0), 0.2);
  passes(*a, turn);
  passes(*b, turn);
  passes(*line, turn);
  passes(*circle, translation(0.0, 3.0));
  EXPECT_EQ(group({a.get(), b.get(), line.get(), circle.get()}), 0);
  passes(*circle, turn);
  EXPECT_EQ(group({a.get(), b.get(), line.get(), circle.get()}), ZRV_G_SUPPORTS_RIGID_ANGLE_UNDERDEFINED);
}

TEST_F(FreeQuantityTest, TwoLinesWithoutPointsFitFromTheirFeet) {
  // Two parallel lines that translate together across their direction.
  auto l1 = ZRV2_line::construct_from_point_direction(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  auto l2 = ZRV2_line::construct_from_point_direction(V(0.0, 3.0), V(1.0, 0.0), &state, ctx());
  passes(*l1, translation(0.0, 1.0));
  passes(*l2, translation(0.0, 1.0));
  EXPECT_EQ(group({l1.get(), l2.get()}), ZRV_G_SUPPORTS_RIGID_POSITION_UNDERDEFINED);
  // A lone line cannot give a transform: angle and position are reported.
  EXPECT_EQ(group({l1.get()}), ZRV_G_SUPPORTS_RIGID_ANGLE_UNDERDEFINED | ZRV_G_SUPPORTS_RIGID_POSITION_UNDERDEFINED);
}

}  // namespace
}  // namespace geometry_test
