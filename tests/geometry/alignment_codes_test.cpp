#include "geometry/analysis/alignment_codes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

struct Triple {
  int s1, s2, s3;
};

Triple decode(int code) {
  Triple t{99, 99, 99};
  zrv2_decode_alignment_signs(code, t.s1, t.s2, t.s3);
  return t;
}

TEST(AlignmentCodesTest, ImplicitTableDecodesEveryCode) {
  const struct {
    int code;
    Triple signs;
  } cases[] = {
      {1, {-1, +1, +1}},
      {2, {+1, -1, -1}},
      {3, {-1, -1, +1}},
      {4, {+1, +1, +1}},
      {5, {+1, +1, -1}},
      {6, {-1, -1, -1}},
      {7, {-1, +1, -1}},
      {8, {+1, -1, +1}},
      {0, {0, 0, +1}},
      {9, {0, 0, +1}},
      {0x3F, {0, 0, +1}},
      // Explicit codes by their bits; the undetermined bits do not change the signs.
      {0x40, {-1, -1, -1}},
      {0x47, {+1, +1, +1}},
      {0x45, {+1, -1, +1}},
      {0x7A, {-1, +1, -1}},
  };
  for (const auto& c : cases) {
    const Triple t = decode(c.code);
    EXPECT_EQ(t.s1, c.signs.s1) << "code " << c.code;
    EXPECT_EQ(t.s2, c.signs.s2) << "code " << c.code;
    EXPECT_EQ(t.s3, c.signs.s3) << "code " << c.code;
  }
}

TEST(AlignmentCodesTest, EncodingIsTheInverseOfDecodingInBothForms) {
  // Index (s1 > 0) + 2 (s2 > 0) + 4 (s3 > 0) into 6, 2, 7, 5, 3, 8, 1, 4.
  const int implicit_of_index[8] = {6, 2, 7, 5, 3, 8, 1, 4};
  for (int index = 0; index < 8; ++index) {
    const int s1 = (index & 1) ? 1 : -1, s2 = (index & 2) ? 1 : -1, s3 = (index & 4) ? 1 : -1;
    EXPECT_EQ(zrv2_encode_alignment_signs(0, s1, s2, s3), implicit_of_index[index]);
    EXPECT_EQ(zrv2_encode_alignment_signs(1, s1, s2, s3), 0x40 + index);
    for (int form = 0; form < 2; ++form) {
      const Triple t = decode(zrv2_encode_alignment_signs(form, s1, s2, s3));
      EXPECT_EQ(t.s1, s1);
      EXPECT_EQ(t.s2, s2);
      EXPECT_EQ(t.s3, s3);
    }
  }
  // A zero sign counts as not positive.
  EXPECT_EQ(zrv2_encode_alignment_signs(0, 0, 0, 1), 3);
}

TEST(AlignmentCodesTest, FormAndUndeterminedBits) {
  EXPECT_EQ(zrv2_signs_implicit(4), 1);
  EXPECT_EQ(zrv2_signs_implicit(0x44), 0);
  EXPECT_EQ(zrv2_sign_undetermined(0x48, 0), 1);
  EXPECT_EQ(zrv2_sign_undetermined(0x48, 1), 0);
  EXPECT_EQ(zrv2_sign_undetermined(0x60, 2), 1);
  EXPECT_EQ(zrv2_sign_undetermined(0x08, 0), 0);  // implicit: no undetermined bits
  EXPECT_EQ(zrv2_sign_undetermined(0x78, 3), 0);  // out-of-range index
  EXPECT_EQ(zrv2_sign_undetermined(0x78, -1), 0);
}

TEST(AlignmentCodesTest, FlipNegatesInTheFormOfTheInput) {
  const struct {
    int code, index, expected;
  } cases[] = {
      {4, 0, 6},       {1, 3, 7},       {1, 1, 4}, {1, 2, 3},
      {0x4F, 1, 0x4E},                                          // explicit, s1 undetermined: the mark stays
      {0x47, 0, 0x40}, {0x70, 3, 0x74}, {5, 4, 5}, {5, -1, 5},  // unknown index: unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zrv2_flip_alignment_sign(c.code, c.index), c.expected) << c.code << " index " << c.index;
  }
}

TEST(AlignmentCodesTest, CircleRelationsAtCentreDistanceTen) {
  const V c1(0.0, 0.0), c2(10.0, 0.0);
  const struct {
    double r1, r2;
    int expected;
  } cases[] = {
      {3, 4, 1},  {8, 7, 2},  {12, 3, 3}, {3, 12, 4},
      {30, 3, 5}, {3, 30, 6}, {6, 4, 1},  // touching from outside counts as apart (tolerance)
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zrv2_circle_relation(c1, c2, c.r1, c.r2, 1e-8), c.expected) << c.r1 << ", " << c.r2;
  }
}

TEST(AlignmentCodesTest, DirectionRuleFallsBackWhenPointsCoincide) {
  const double lin = 1e-6, sigma = 1e-3;
  V t;
  // Distinct help points: from the second to the first.
  zrv2_alignment_direction(t, V(3, 0), V(0, 0), V(5, 5), V(-5, 5), lin, sigma);
  EXPECT_NEAR(t.x, 1.0, 1e-15);
  EXPECT_NEAR(t.y, 0.0, 1e-15);
  // Help points and references both coincide within lin: from the first reference to its help point.
  zrv2_alignment_direction(t, V(0, 0), V(0, 0), V(0, -2), V(0, -2), lin, sigma);
  EXPECT_NEAR(t.y, 1.0, 1e-15);
  // Help points within sigma only: from the second reference to the first.
  zrv2_alignment_direction(t, V(0, 0), V(1e-4, 0), V(-4, 0), V(0, 4), lin, sigma);
  EXPECT_NEAR(t.x, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(t.y, -std::sqrt(0.5), 1e-12);
  // ... and references within sigma too: back to the first help point's offset.
  zrv2_alignment_direction(t, V(0, 0), V(1e-4, 0), V(0, 3), V(0, 3 + 1e-4), lin, sigma);
  EXPECT_NEAR(t.y, -1.0, 1e-12);
}

TEST(AlignmentCodesTest, ExplicitCodeMarksShortVectorsUndetermined) {
  const double lin = 1e-6;
  const V t(1, 0);
  // Help point on its reference point: undetermined and counted +1; the others decided.
  EXPECT_EQ(zrv2_explicit_alignment_code(V(0, 0), V(5, 0), V(0, 0), V(7, 0), t, lin), 0x40 + 8 + 1 + 0 + 0);
  // References within lin: s3 undetermined and counted -1 (needs the projection above +lin).
  EXPECT_EQ(zrv2_explicit_alignment_code(V(2, 0), V(-2, 0), V(0, 0), V(lin / 4, 0), t, lin), 0x40 + 1 + 0 + 32);
  // A projection just below +lin is not enough for s3, just above -lin is enough for s1.
  EXPECT_EQ(zrv2_explicit_alignment_code(V(-lin / 2, 1), V(0, 1), V(0, 0), V(0, 0), t, lin) & 7, 1 + 2);
}

TEST(AlignmentCodesTest, MatchingReportsDirectReversedOrNoMatch) {
  const double lin = 1e-6, sigma = 1e-6;
  // Two circles apart along x: centres (0, 0) and (10, 0), help points on the near sides.
  const V p1(0, 0), p2(10, 0), q1(3, 0), q2(6, 0);
  // t = unit(q1 - q2) = (-1, 0): s1 = (q1 - p1).t = -3 -> -1; s2 = (q2 - p2).t = 4 -> +1;
  // s3 = (p1 - p2).t = 10 -> +1: code 1 (apart), and its complete reverse 2.
  EXPECT_EQ(zrv2_match_alignment_code(q1, q2, p1, p2, 1, 7, lin, sigma), 0);
  EXPECT_EQ(zrv2_match_alignment_code(q1, q2, p1, p2, 2, 7, lin, sigma), 1);
  EXPECT_EQ(zrv2_match_alignment_code(q1, q2, p1, p2, 4, 7, lin, sigma), 2);
  // A mask that ignores the disagreeing sign matches.
  // Code 3 disagrees in s2 only: ignoring s2 matches; testing s2 alone matches reversed.
  EXPECT_EQ(zrv2_match_alignment_code(q1, q2, p1, p2, 3, 5, lin, sigma), 0);
  EXPECT_EQ(zrv2_match_alignment_code(q1, q2, p1, p2, 3, 2, lin, sigma), 1);
  // Explicit codes compare by their sign bits.
  EXPECT_EQ(zrv2_match_alignment_code(q1, q2, p1, p2, 0x46, 7, lin, sigma), 0);
  EXPECT_EQ(zrv2_match_alignment_code(q1, q2, p1, p2, 0x45, 7, lin, sigma), 2);
}

TEST(AlignmentCodesTest, HalfSpacesPerEndFollowTheKindTable) {
  const int kNone = -7;
  const struct {
    int h, code, kind1, kind2, result, first, second;
  } cases[] = {
      {1, 4, POINT, POINT, 0, kNone, kNone},         // not handled: untouched
      {1, 4, POINT, LINE, 1, 0, 2},                  // (0, swap(h))
      {1, 3, POINT, CIRCLE, 1, 0, 1},                // (0, B), s2 = -1 -> 1
      {2, 4, LINE, POINT, 1, 1, 0},                  // (swap(h), 0)
      {1, 4, LINE, LINE, 1, 2, 2},                   // (swap(h), parity): 1 + 4 odd -> 2
      {2, 4, LINE, LINE, 1, 1, 1},                   // 2 + 4 even -> 1
      {1, 0, LINE, LINE, 1, 0, 0},                   // code 0: both stay 0
      {3, 4, LINE, LINE, 1, 0, 0},                   // h neither 1 nor 2
      {1, 4, LINE, CIRCLE, 1, 2, 2},                 // (swap(h'), B): bit 4 set -> h' = h
      {1, 1, LINE, CIRCLE, 1, 1, 2},                 // bit 4 clear -> h' = 3 - h = 2 -> swap 1
      {2, 4, LINE, ELLIPSE, 1, 2, 0},                // (h, 0)
      {1, 5, CIRCLE, LINE, 1, 1, 2},                 // (A, swap(h')): s1 = +1 -> 1; bit 4 set
      {1, 6, CIRCLE, FIXED_RADIUS_CIRCLE, 1, 2, 1},  // (A, B)
      {1, 4, OFFSET_ELLIPSE, LINE, 1, 0, 1},         // (0, h)
      {1, 1, ELLIPSE, CIRCLE, 1, 1, 2},              // (swap(h'), B) with h' = 2
      {1, 1, SPLINE, CIRCLE, 1, 2, 2},               // curves use swap(h), not h'
      {2, 4, CONIC, OFFSET_PARAMETRIC, 1, 0, 0},
      {1, 4, SET, LINE, 0, kNone, kNone},
  };
  for (const auto& c : cases) {
    int first = kNone, second = kNone;
    EXPECT_EQ(zrv2_end_half_spaces(c.h, c.code, c.kind1, c.kind2, &first, &second), c.result)
        << c.kind1 << "/" << c.kind2;
    EXPECT_EQ(first, c.first) << c.kind1 << "/" << c.kind2 << " h " << c.h << " code " << c.code;
    EXPECT_EQ(second, c.second) << c.kind1 << "/" << c.kind2 << " h " << c.h << " code " << c.code;
  }
  // One output is enough; none is not handled.
  int second = kNone;
  EXPECT_EQ(zrv2_end_half_spaces(1, 4, POINT, LINE, nullptr, &second), 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(zrv2_end_half_spaces(1, 4, POINT, LINE, nullptr, nullptr), 0);
}

}  // namespace
