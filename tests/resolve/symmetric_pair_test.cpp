// Symmetric pair placements: a geometry is placed at half the pair's dimension from the axis and its
// mirror partner is carried onto its image.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "resolve/resolve_record.h"
#include "star_fixture.h"

namespace {

using star_test::StarTest;

constexpr double kPi = 3.141592653589793;
constexpr double kTol = 1e-9;

class SymmetricPairTest : public StarTest {
 protected:
  ZRV2_resolve_record* record(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_dimension_data* data, double value = 0.0) {
    records.push_back(
        std::make_unique<ZRV2_resolve_record>(a->geometry_object(), b->geometry_object(), data, 1, value, nullptr));
    return records.back().get();
  }
  std::unique_ptr<ZRV2_dimension_data> data(int kind, int half_space = 0) {
    auto d = std::make_unique<ZRV2_dimension_data>(nullptr, nullptr, kind, ctx(), nullptr, nullptr);
    if (half_space != 0) d->set_alignment_attribute(half_space, 1, 0);
    return d;
  }
  ZRV2_vector_2d unit_direction(ZRV2_g_node* g) {
    const ZRV2_vector_2d d = direction(g);
    const double n = std::hypot(d.x, d.y);
    return ZRV2_vector_2d(d.x / n, d.y / n);
  }
  // B is the mirror image of A in the x axis, its sense kept (half space 1) or reversed (2).
  void expect_mirrored_lines(ZRV2_g_node* a, ZRV2_g_node* b, int half_space = 1) {
    const double sense = half_space == 2 ? -1.0 : 1.0;
    const ZRV2_vector_2d da = unit_direction(a);
    const ZRV2_vector_2d db = unit_direction(b);
    EXPECT_NEAR(db.x, sense * da.x, kTol);
    EXPECT_NEAR(db.y, -sense * da.y, kTol);
    ZRV2_vector_2d pa, pb;
    a->geometry_object()->line_point(pa, 1);
    b->geometry_object()->line_point(pb, 1);
    // b's point lies on the mirror of a's line.
    EXPECT_NEAR((pb.x - pa.x) * (-da.y) - (pb.y + pa.y) * da.x, 0.0, kTol);
  }
  std::vector<std::unique_ptr<ZRV2_resolve_record>> records;
};

TEST_F(SymmetricPairTest, HalfAnglePlacesLinesSixtyDegreesApart) {
  ZRV2_g_node* const axis = line(0, 0, 1, 0);
  ZRV2_g_node* const a = line(1, 2, 0.3, 1);
  ZRV2_g_node* const b = line(-4, 1, 1, 0.2);
  auto angle = data(ANGLE);
  auto symmetry = data(SYMMETRY, 1);
  ZRV2_resolve_record* r1 = record(a, b, angle.get(), kPi / 3);
  ZRV2_resolve_record* r3 = record(a, axis, symmetry.get());
  EXPECT_EQ(r1->place_pair_by_half_angle(*r3, 1), 2);
  const ZRV2_vector_2d da = unit_direction(a);
  EXPECT_NEAR(std::fabs(da.y), std::sin(kPi / 6), kTol);  // pi/6 from the axis
  expect_mirrored_lines(a, b);
  const ZRV2_vector_2d db = unit_direction(b);
  EXPECT_NEAR(std::acos(da.x * db.x + da.y * db.y), kPi / 3, kTol);
}

TEST_F(SymmetricPairTest, HalfAngleWrapsNegativeValuesAndHonoursSolution) {
  struct Case {
    double value;
    int half_space;
    int solution;
    double expected;  // v of the rule: the axis is A's direction turned by v
  } cases[] = {
      {kPi / 3, 1, 1, kPi / 6},        {kPi / 3, 1, 2, kPi / 6 + kPi},  // solution 2 with half space 1 adds pi
      {-kPi / 3, 1, 1, 5 * kPi / 6},                                    // wrapped to 5 pi / 3 before halving
      {kPi / 3, 2, 1, -kPi / 3},                                        // (pi/3 - pi) / 2
      {kPi / 3, 2, 2, -kPi / 3 + kPi},                                  // solution a_first + 1 adds pi
  };
  for (const Case& c : cases) {
    ZRV2_g_node* const axis = line(0, 0, 1, 0);
    ZRV2_g_node* const a = line(1, 2, 0.3, 1);
    ZRV2_g_node* const b = line(-4, 1, 1, 0.2);
    auto angle = data(ANGLE);
    auto symmetry = data(SYMMETRY, c.half_space);
    ZRV2_resolve_record* r1 = record(a, b, angle.get(), c.value);
    ZRV2_resolve_record* r3 = record(a, axis, symmetry.get());
    EXPECT_EQ(r1->place_pair_by_half_angle(*r3, c.solution), 2);
    const ZRV2_vector_2d da = unit_direction(a);
    EXPECT_NEAR(da.x, std::cos(-c.expected), kTol) << c.value << " " << c.half_space << " " << c.solution;
    EXPECT_NEAR(da.y, std::sin(-c.expected), kTol) << c.value << " " << c.half_space << " " << c.solution;
    expect_mirrored_lines(a, b, c.half_space);
  }
}

TEST_F(SymmetricPairTest, PointPairAtHalfDistanceFromAxis) {
  ZRV2_g_node* const axis = line(0, 0, 1, 0);
  ZRV2_g_node* const a = point(3, 4);
  ZRV2_g_node* const b = point(-1, 7);
  auto distance = data(DISTANCE);
  auto symmetry = data(SYMMETRY, 1);
  ZRV2_resolve_record* r1 = record(a, b, distance.get(), 10.0);
  ZRV2_resolve_record* r3 = record(a, axis, symmetry.get());
  EXPECT_EQ(r1->place_point_pair_by_half_distance(*r3), 2);
  EXPECT_NEAR(where(a).x, 3.0, kTol);
  EXPECT_NEAR(std::fabs(where(a).y), 5.0, kTol);
  EXPECT_NEAR(where(b).x, where(a).x, kTol);
  EXPECT_NEAR(where(b).y, -where(a).y, kTol);
}

// A pair 10 apart is placed 5 from the axis on the side where the member's other distance can be
// met: the first side tried, or failing that the other one. (The pair's distance has a half space:
// without one the half value is taken on the unspecified side whatever its sign.)
TEST_F(SymmetricPairTest, PairAtHalfValueTriesTheOtherSideOfTheAxisOnce) {
  struct Case {
    double partner_y;  // the point the member must lie 1 from
    double member_y;   // where the member ends
  } cases[] = {{5.0, 5.0}, {-5.0, -5.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partner_y);
    ZRV2_g_node* const axis = line(0, 0, 1, 0);
    ZRV2_g_node* const a = point(3, 4);
    ZRV2_g_node* const b = point(-1, 7);
    ZRV2_g_node* const f = point(0, c.partner_y);
    auto distance = data(DISTANCE, 1);
    auto other = data(DISTANCE);
    auto symmetry = data(SYMMETRY, 1);
    ZRV2_resolve_record* r1 = record(a, b, distance.get(), 10.0);
    ZRV2_resolve_record* r2 = record(a, f, other.get(), 1.0);
    ZRV2_resolve_record* r3 = record(a, axis, symmetry.get());
    EXPECT_NE(r1->place_pair_by_half_value_and_record(*r2, *r3, 1), 0);
    EXPECT_NEAR(where(a).y, c.member_y, kTol);
    EXPECT_NEAR(std::hypot(where(a).x - where(f).x, where(a).y - where(f).y), 1.0, kTol);
    EXPECT_NEAR(where(b).x, where(a).x, kTol);
    EXPECT_NEAR(where(b).y, -where(a).y, kTol);
  }
  // Neither side can meet the other distance: nothing moves.
  ZRV2_g_node* const axis = line(0, 0, 1, 0);
  ZRV2_g_node* const a = point(3, 4);
  ZRV2_g_node* const b = point(-1, 7);
  ZRV2_g_node* const far = point(0, 20);
  auto distance = data(DISTANCE, 1);
  auto other = data(DISTANCE);
  auto symmetry = data(SYMMETRY, 1);
  ZRV2_resolve_record* r1 = record(a, b, distance.get(), 10.0);
  ZRV2_resolve_record* r2 = record(a, far, other.get(), 1.0);
  ZRV2_resolve_record* r3 = record(a, axis, symmetry.get());
  EXPECT_EQ(r1->place_pair_by_half_value_and_record(*r2, *r3, 1), 0);
  EXPECT_NEAR(where(a).x, 3.0, kTol);
  EXPECT_NEAR(where(a).y, 4.0, kTol);
  EXPECT_NEAR(where(b).y, 7.0, kTol);
}

}  // namespace
