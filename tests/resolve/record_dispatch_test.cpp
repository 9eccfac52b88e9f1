#include <cmath>
#include <numbers>

#include "geometry/objects/pattern_geometry.h"
#include "resolve/measure_result.h"
#include "resolve/resolve_record.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

constexpr double kPi = std::numbers::pi;

class RecordDispatchTest : public ResolveFixture {
 protected:
  // A frame-like geometry (kind ELLIPSE) without shape data: enough for the dispatch keys.
  std::unique_ptr<ZRV2_geometry> ellipse() { return ZRV2_geometry::construct_internal(ELLIPSE, &state, ctx()); }
  std::unique_ptr<ZRV2_linear_pattern> pattern() {
    return std::make_unique<ZRV2_linear_pattern>(nullptr, ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  }
};

TEST_F(RecordDispatchTest, LineByPointDistanceAndAngleOnTheSameLineKeepsTheDistance) {
  auto a = line(0.0, 0.0, 1.0, 0.0);
  auto b = point(2.0, 5.0);
  auto reference = line(7.0, 7.0, 0.0, 1.0);
  auto d = data(DISTANCE, ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record distance(a.get(), b.get(), d.get(), 1, 3.0, nullptr);
  ZRV2_resolve_record angle(a.get(), reference.get(), nullptr, 1, kPi / 6.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(distance.rigid_transform_by_class(&angle, t), 2);
  const ZRV2_vector_2d l = moved(t, 0.0, 0.0);
  const ZRV2_vector_2d dir = turned(t, 1.0, 0.0);
  EXPECT_NEAR(ZRV2_vector_2d::cross(ZRV2_vector_2d(2.0 - l.x, 5.0 - l.y), dir), 3.0, 1e-9);
  EXPECT_NEAR(std::atan2(dir.y, dir.x), kPi / 2.0 - kPi / 6.0, 1e-9);
  EXPECT_EQ(distance.geometry_a, a.get());
}

TEST_F(RecordDispatchTest, PointOfATurnedBodyIsRotatedFirstThenPlacedAtItsDistance) {
  // The body: point P at the origin and line L1 along +x through it. The angle record turns L1 parallel
  // to the vertical L2 (about the meeting point (5, 0)); the distance record then puts P at 2 from Q.
  auto p = point(0.0, 0.0);
  auto l1 = line(0.0, 0.0, 1.0, 0.0);
  auto l2 = line(5.0, 5.0, 0.0, 1.0);
  auto q = point(5.0, -10.0);
  ZRV2_resolve_record distance(p.get(), q.get(), nullptr, 1, 2.0, nullptr);
  ZRV2_resolve_record angle(l1.get(), l2.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(distance.rigid_transform_by_class(&angle, t), 2);
  expect_near(turned(t, 1.0, 0.0), 0.0, 1.0);
  expect_near(moved(t, 0.0, 0.0), 5.0, -8.0);
  EXPECT_EQ(distance.geometry_a, p.get());  // pointed back at the real geometry
}

TEST_F(RecordDispatchTest, LineLineDistanceAfterARotationThatLeavesTheLinesSkewIsRefused) {
  auto a = line(0.0, 0.0, 1.0, 0.0);
  auto b = line(0.0, 4.0, 1.0, 0.0);
  auto reference = line(0.0, 0.0, 0.0, 1.0);
  ZRV2_resolve_record distance(a.get(), b.get(), nullptr, 1, 1.0, nullptr);
  ZRV2_resolve_record angle(a.get(), reference.get(), nullptr, 1, kPi / 3.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(distance.rigid_transform_by_class(&angle, t), 0);
  EXPECT_EQ(distance.geometry_a, a.get());
}

TEST_F(RecordDispatchTest, MeasureByClassDispatchesOnBothClasses) {
  auto p = point(3.0, -2.0);
  auto q = point(0.0, 2.0);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto m = line(0.0, 6.0, 1.0, 0.0);
  struct Case {
    ZRV2_geometry* a;
    ZRV2_geometry* b;
    double value;
  };
  const Case cases[] = {
      {p.get(), q.get(), 5.0},   // point-point
      {p.get(), l.get(), 2.0},   // point-line: offset of A from B
      {l.get(), q.get(), -2.0},  // line-point: offset of B from A
      {l.get(), m.get(), -6.0},  // line-line
  };
  for (const Case& c : cases) {
    ZRV2_resolve_record r(c.a, c.b, nullptr);
    ZRV2_measure_result result;
    EXPECT_EQ(r.measure_by_class(result), 1);
    EXPECT_NEAR(result.value(), c.value, 1e-12);
  }
}

TEST_F(RecordDispatchTest, PatternsAndSetsHaveNoCase) {
  auto lp = pattern();
  ASSERT_EQ(lp->reference_kind(), 14);
  auto p = point(0.0, 0.0);
  auto q = point(1.0, 0.0);
  ZRV2_resolve_record r(lp.get(), p.get(), nullptr, 1, 1.0, nullptr);
  ZRV2_resolve_record s(lp.get(), q.get(), nullptr, 1, 1.0, nullptr);
  ZRV2_measure_result result;
  result.set_parameter_a(0.5);
  EXPECT_EQ(r.measure_by_class(result), 0);
  EXPECT_EQ(result.flags, ZRV2_measure_result::kParameterA);  // untouched
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_by_two_records(&s, 1, t, 0, 0, nullptr), 0);
  EXPECT_EQ(r.place_by_two_records(&s, 1, t, 1, 0, nullptr), 0);
  EXPECT_TRUE(t.is_identity(1e-15, 1e-15));
  std::int32_t valid = 1;
  EXPECT_EQ(r.solution_code(&s, 0, &valid), -1);
  EXPECT_EQ(r.solution_code(&s, 1, &valid), -1);
  EXPECT_EQ(valid, 1);
  // As the reference of a point the pattern gives no key either; the nearest translation goes by the
  // reference's class.
  ZRV2_resolve_record u(p.get(), lp.get(), nullptr, 1, 1.0, nullptr);
  EXPECT_EQ(u.translate_with_nearest(&s, 1, t), 0);
  EXPECT_EQ(u.measure_by_class(result), 0);
}

TEST_F(RecordDispatchTest, FrameLikeConfigurationsClearTheCodeValidFlagOnlyWhenGiven) {
  auto e = ellipse();
  ASSERT_NE(e, nullptr);
  auto a = point(0.0, 0.0);
  auto q = point(1.0, 1.0);
  ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.0, nullptr);
  ZRV2_resolve_record r2(a.get(), e.get(), nullptr, 1, 1.0, nullptr);
  for (int translate_only : {0, 1}) {
    std::int32_t valid = 1;
    r1.solution_code(&r2, translate_only, &valid);  // key 48
    EXPECT_EQ(valid, 0);
    r1.solution_code(&r2, translate_only, nullptr);  // no flag: no write
  }
  std::int32_t valid = 1;
  EXPECT_EQ(r1.clear_code_valid_for_frames(&r2, &valid), 0);
  EXPECT_EQ(valid, 0);
  valid = 1;
  r1.clear_code_valid_for_frames(&r1, &valid);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(r1.clear_code_valid_for_frames(&r2, nullptr), 0);
}

TEST_F(RecordDispatchTest, AngleAndTwoRecordsTurnFirstAndPointTheRecordsBack) {
  auto body_line = line(0.0, 0.0, 1.0, 0.0);
  auto reference = line(0.0, 0.0, 0.0, 1.0);
  auto p = point(1.0, 0.0);
  auto q1 = point(5.0, 5.0);
  auto q2 = point(-5.0, 5.0);
  ZRV2_resolve_record angle(body_line.get(), reference.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record r1(p.get(), q1.get(), nullptr, 1, 3.0, nullptr);
  ZRV2_resolve_record r2(p.get(), q2.get(), nullptr, 1, 3.0, nullptr);
  ZRV2_transform_2d t;
  angle.place_by_angle_and_two_records(&r1, &r2, 1, t);
  expect_near(turned(t, 1.0, 0.0), 0.0, 1.0);  // whatever the translation leaf answered
  EXPECT_EQ(r1.geometry_a, p.get());
  EXPECT_EQ(r2.geometry_a, p.get());
}

// A point held by a distance to a point Q and a distance to a line: the pair is dispatched the same
// whichever record comes first (the line record first is passed on swapped), in either family. The
// code read from the current position names the branch, and placing at new values with that code
// lands on the same branch: the test measures both distances and the side itself.
TEST_F(RecordDispatchTest, PointByPointAndLineDistancesIsTheSamePlacementInEitherOrder) {
  const double x0 = std::sqrt(3.0);
  auto p = point(x0, 1.0);  // at 2 from Q and 1 from the line now
  auto q = point(0.0, 0.0);
  auto l = line(-4.0, 0.0, 1.0, 0.0);
  ZRV2_resolve_record probe(p.get(), l.get(), nullptr);
  ZRV2_measure_result now;
  ASSERT_EQ(probe.measure_by_class(now), 1);
  ASSERT_NEAR(std::fabs(now.value()), 1.0, 1e-12);
  for (int translate_only : {0, 1}) {
    for (bool line_first : {false, true}) {
      SCOPED_TRACE(testing::Message() << "translate_only " << translate_only << ", line first " << line_first);
      ZRV2_resolve_record to_q(p.get(), q.get(), nullptr, 1, 2.0, nullptr);
      ZRV2_resolve_record to_line(p.get(), l.get(), nullptr, 1, now.value(), nullptr);
      ZRV2_resolve_record* const first = line_first ? &to_line : &to_q;
      ZRV2_resolve_record* const second = line_first ? &to_q : &to_line;
      std::int32_t valid = 1;
      const int code = first->solution_code(second, translate_only, &valid);
      ASSERT_GT(code, 0);
      EXPECT_EQ(valid, 1);
      EXPECT_EQ(code, second->solution_code(first, translate_only, nullptr));
      to_q.value = 2.5;
      to_line.value = 1.2 * now.value();
      ZRV2_transform_2d t;
      ASSERT_GT(first->place_by_two_records(second, code, t, translate_only, 0, nullptr), 0);
      const ZRV2_vector_2d placed = moved(t, x0, 1.0);
      EXPECT_NEAR(std::hypot(placed.x, placed.y), 2.5, 1e-9);
      EXPECT_NEAR(placed.y, 1.2, 1e-9);  // still on the side of the line it was on
      EXPECT_NEAR(placed.x, std::sqrt(2.5 * 2.5 - 1.2 * 1.2), 1e-9);  // and on the same side of Q
      EXPECT_EQ(first->geometry_a, p.get());
      EXPECT_EQ(second->geometry_a, p.get());
    }
  }
}

TEST_F(RecordDispatchTest, RecordAccessorsReadTheDataBits) {
  auto c = circle(1.0, 2.0, 3.0);
  auto p = point(0.0, 0.0);
  ZRV2_resolve_record bare(c.get(), p.get(), nullptr);
  EXPECT_TRUE(bare.a_is_circle());
  EXPECT_FALSE(bare.b_is_circle());
  EXPECT_EQ(bare.negative_side(), 1);  // without data
  EXPECT_EQ(bare.sign_fixed(), 0);
  EXPECT_EQ(bare.b_reference_kind(), 0);
  auto d = data(DISTANCE, 0, 0x100u);
  ZRV2_resolve_record r(c.get(), p.get(), d.get());
  EXPECT_EQ(r.negative_side(), 0);
  EXPECT_EQ(r.sign_fixed(), 1);
  ZRV2_vector_2d v;
  expect_near(r.a_circle_center(v), 1.0, 2.0);
}

}  // namespace
}  // namespace resolve_test
