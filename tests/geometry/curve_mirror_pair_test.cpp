/*
 * Checks the mirror predicates on parabola arcs whose images about the y axis can be worked out by
 * hand. A small test curve answers evaluation and limits from its coefficients, and the fixture
 * builds an arc, its image and the axis on one shared solver state and context. The tests then go
 * from single pairs, through partial images and unusable arguments, to base curves paired with
 * offset curves.
 */
#include "geometry/analysis/curve_mirror_pair.h"

#include <gtest/gtest.h>

#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

// The quadratic curve o + a t + b t^2 over [lo, hi].
class QuadraticCurve : public ZRV2_geometry {
 public:
  QuadraticCurve(V o, V a, V b, double lo, double hi, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1), o_(o), a_(a), b_(b), lo_(lo), hi_(hi) {}
  // Null outputs are skipped, so a caller may ask for any subset. The derivatives are written out
  // by hand from the position formula, so a change to one must be carried into the others.
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) *point = V(o_.x + a_.x * t + b_.x * t * t, o_.y + a_.y * t + b_.y * t * t);
    if (d1 != nullptr) *d1 = V(a_.x + 2.0 * b_.x * t, a_.y + 2.0 * b_.y * t);
    if (d2 != nullptr) *d2 = V(2.0 * b_.x, 2.0 * b_.y);
  }
  // The upper limit comes first in the parameter list; swapping the two would turn the range
  // round.
  bool limits(double& maximum, double& minimum) override {
    maximum = hi_;
    minimum = lo_;
    return true;
  }

 private:
  V o_, a_, b_;
  double lo_, hi_;
};

class CurveMirrorPairTest : public GeometryFixture {
 protected:
  // (1 + t, t^2 + dy) on [lo, hi], and its mirror image about the y axis.
  std::unique_ptr<QuadraticCurve> right(double dy = 0.0, double lo = 0.0, double hi = 2.0) {
    return std::make_unique<QuadraticCurve>(V(1.0, dy), V(1.0, 0.0), V(0.0, 1.0), lo, hi, &state, ctx());
  }
  // Equal parameters give mirrored points: at t = 1 this curve is at (-2, 1) and the right one at
  // (2, 1).
  std::unique_ptr<QuadraticCurve> left(double dy = 0.0, double lo = 0.0, double hi = 2.0) {
    return std::make_unique<QuadraticCurve>(V(-1.0, dy), V(-1.0, 0.0), V(0.0, 1.0), lo, hi, &state, ctx());
  }
  double lin() const { return ctx()->linear_resolution; }
  ZRV2_line axis{V(0.0, -3.0), V(0.0, 1.0), &state, ctx()};
};

TEST_F(CurveMirrorPairTest, MirrorImagesPassAndNearMissesFail) {
  auto x = right();
  auto y = left();
  EXPECT_EQ(zrv2_curve_mirror_pair_check(x.get(), y.get(), &axis), 1);
  EXPECT_EQ(zrv2_curve_mirror_pair_check(y.get(), x.get(), &axis), 1);
  // The same image traced the other way round is still the same shape.
  QuadraticCurve reversed(V(-3.0, 4.0), V(1.0, -4.0), V(0.0, 1.0), 0.0, 2.0, &state, ctx());  // y at 2 - u
  EXPECT_EQ(zrv2_curve_mirror_pair_check(x.get(), &reversed, &axis), 1);
  // Shifted by ten linear resolutions: not a mirror pair.
  auto shifted = left(10.0 * lin());
  EXPECT_EQ(zrv2_curve_mirror_pair_check(x.get(), shifted.get(), &axis), 0);
  // About another axis the pair does not mirror.
  ZRV2_line other_axis(V(0.5, 0.0), V(0.0, 1.0), &state, ctx());
  // About x = 0.5 the start (1, 0) maps to (0, 0), but y starts at (-1, 0).
  EXPECT_EQ(zrv2_curve_mirror_pair_check(x.get(), y.get(), &other_axis), 0);
}

TEST_F(CurveMirrorPairTest, APartOfTheImageIsNotAMirrorPair) {
  auto x = right();
  // This arc stops at (-2, 1), while the full image runs on to (-3, 4). Both argument orders are
  // tried, so containment in either direction must be refused.
  auto part = left(0.0, 0.0, 1.0);
  EXPECT_EQ(zrv2_curve_mirror_pair_check(x.get(), part.get(), &axis), 0);
  EXPECT_EQ(zrv2_curve_mirror_pair_check(part.get(), x.get(), &axis), 0);
}

TEST_F(CurveMirrorPairTest, BadArgumentsAnswerNo) {
  auto x = right();
  auto y = left();
  ZRV2_point not_a_line(V(0.0, 0.0), &state, ctx());
  // Each call spoils one argument and keeps the others valid, so a 0 can be traced to that
  // argument.
  EXPECT_EQ(zrv2_curve_mirror_pair_check(nullptr, y.get(), &axis), 0);
  EXPECT_EQ(zrv2_curve_mirror_pair_check(x.get(), nullptr, &axis), 0);
  EXPECT_EQ(zrv2_curve_mirror_pair_check(x.get(), y.get(), nullptr), 0);
  EXPECT_EQ(zrv2_curve_mirror_pair_check(x.get(), y.get(), &not_a_line), 0);
  auto empty = left(0.0, 1.0, 1.0);  // no parameter range
  EXPECT_EQ(zrv2_curve_mirror_pair_check(x.get(), empty.get(), &axis), 0);
  EXPECT_FALSE(zrv2_offset_start_mirrored(x.get(), nullptr, y.get(), y.get(), &axis));
  EXPECT_FALSE(zrv2_offsets_mirror_compatible(x.get(), x.get(), y.get(), y.get(), &not_a_line));
}

TEST_F(CurveMirrorPairTest, OffsetsMustLieOnMirroredSidesAtEqualDistances) {
  auto base_x = right();
  auto base_y = left();
  auto x_up = right(0.5);
  struct Case {
    double y_offset;
    bool mirrored, compatible;
  };
  // The x offset is 0.5 upwards. An offset of -0.5 lies on the other side and fails both checks;
  // 0.7 lies on the right side at the wrong distance, so only compatibility fails.
  for (Case k : {Case{0.5, true, true}, Case{-0.5, false, false}, Case{0.7, true, false}}) {
    auto y = left(k.y_offset);
    EXPECT_EQ(zrv2_offset_start_mirrored(base_x.get(), x_up.get(), base_y.get(), y.get(), &axis), k.mirrored)
        << k.y_offset;
    EXPECT_EQ(zrv2_offsets_mirror_compatible(base_x.get(), x_up.get(), base_y.get(), y.get(), &axis), k.compatible)
        << k.y_offset;
  }
  // Sideways offsets mirror with a sign change across the axis.
  QuadraticCurve x_side(V(1.5, 0.0), V(1.0, 0.0), V(0.0, 1.0), 0.0, 2.0, &state, ctx());
  QuadraticCurve y_side(V(-1.5, 0.0), V(-1.0, 0.0), V(0.0, 1.0), 0.0, 2.0, &state, ctx());
  // Starts 0.5 to the right of base_y, the same direction as x_side from base_x, whereas a
  // mirrored offset must go left.
  QuadraticCurve y_wrong(V(-0.5, 0.0), V(-1.0, 0.0), V(0.0, 1.0), 0.0, 2.0, &state, ctx());
  EXPECT_TRUE(zrv2_offsets_mirror_compatible(base_x.get(), &x_side, base_y.get(), &y_side, &axis));
  EXPECT_FALSE(zrv2_offsets_mirror_compatible(base_x.get(), &x_side, base_y.get(), &y_wrong, &axis));
}

}  // namespace
}  // namespace geometry_test
