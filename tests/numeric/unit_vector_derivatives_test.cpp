// The unit vector (E - F) / |E - F|: first and second derivatives against difference quotients, and
// the forms below the tolerance.

#include <gtest/gtest.h>

#include <cmath>

#include "numeric/unit_vector_derivatives.h"

namespace {

using V = ZRV2_vector_2d;

// Reference value for the quotients; it divides by the length unguarded, so the two points must
// differ.
V unit(const V& e, const V& f) {
  const double l = std::hypot(e.x - f.x, e.y - f.y);
  return V((e.x - f.x) / l, (e.y - f.y) / l);
}
// Takes the point by value, so the caller's point stays put; index 0 shifts x, any other index y.
V moved(V p, int i, double h) {
  (i == 0 ? p.x : p.y) += h;
  return p;
}

TEST(UnitVectorDerivativesTest, MatchDifferenceQuotients) {
  const V ends[][2] = {{V(3, 4), V(0, 0)}, {V(-1.5, 0.25), V(2, -3)}, {V(1e-3, 2e-3), V(0, 0)}};
  for (const auto& p : ends) {
    const V e = p[0], f = p[1];
    const double l = std::hypot(e.x - f.x, e.y - f.y);
    // The step scales with the length, so the relative error is alike for long and short pairs:
    // (3, 4) to the origin has l = 5 and h = 5e-5.
    const double h = 1e-5 * l;
    V dex, dey, dfx, dfy;
    zrv2_unit_vector_derivatives(e, f, dex, dey, dfx, dfy, 1e-15);
    const V first[2] = {dex, dey};
    for (int i = 0; i < 2; ++i) {
      const V up = unit(moved(e, i, h), f), down = unit(moved(e, i, -h), f);
      EXPECT_NEAR(first[i].x, (up.x - down.x) / (2 * h), 1e-6 / l);
      EXPECT_NEAR(first[i].y, (up.y - down.y) / (2 * h), 1e-6 / l);
    }
    // The unit vector depends only on E - F, so moving F is the exact opposite of moving E and
    // plain equality holds.
    EXPECT_EQ(dfx.x, -dex.x);
    EXPECT_EQ(dfy.y, -dey.y);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        V d2;
        zrv2_unit_vector_second_derivative(d2, i, j, e, f, 1e-15);
        // The difference quotient over w_j of the first derivative over w_i.
        V a, b, c, d;
        V plus[2], minus[2];
        // Only E moves, along w_j; a to d just receive the derivatives over F, which are not used.
        zrv2_unit_vector_derivatives(moved(e, j, h), f, plus[0], plus[1], a, b, 1e-15);
        zrv2_unit_vector_derivatives(moved(e, j, -h), f, minus[0], minus[1], c, d, 1e-15);
        // Second derivatives grow as 1 / l^2, so the allowed error grows with them.
        EXPECT_NEAR(d2.x, (plus[i].x - minus[i].x) / (2 * h), 1e-5 / (l * l)) << i << j;
        EXPECT_NEAR(d2.y, (plus[i].y - minus[i].y) / (2 * h), 1e-5 / (l * l)) << i << j;
        V negated;
        zrv2_unit_vector_second_derivative_negated(negated, i, j, e, f, 1e-15);
        EXPECT_EQ(negated.x, -d2.x);
      }
  }
}

TEST(UnitVectorDerivativesTest, BelowTheToleranceNoCurvatureAndTheRawDifference) {
  // The length is about 2.24e-9, under the 1e-8 passed below.
  const V e(1e-9, -2e-9), f(0, 0);
  // Starting from (5, 5) shows that the zeros are written by the call.
  V d2(5, 5);
  zrv2_unit_vector_second_derivative(d2, 0, 1, e, f, 1e-8);
  EXPECT_EQ(d2.x, 0.0);
  EXPECT_EQ(d2.y, 0.0);
  V dex, dey, dfx, dfy;
  zrv2_unit_vector_derivatives(e, f, dex, dey, dfx, dfy, 1e-8);
  // All four outputs hold E - F itself, so the opposite signs between the E and F derivatives do
  // not apply here.
  for (const V& v : {dex, dey, dfx, dfy}) {
    EXPECT_EQ(v.x, 1e-9);
    EXPECT_EQ(v.y, -2e-9);
  }
  zrv2_unit_vector_second_derivative(d2, 0, 0, f, f, 0.0);  // coincident points, no tolerance
  EXPECT_EQ(d2.x, 0.0);
}

}  // namespace
