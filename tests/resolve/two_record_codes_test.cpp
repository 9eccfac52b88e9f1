// Solution codes of the current configuration of a body tied by two records.
#include <gtest/gtest.h>

#include "resolve/resolve_record.h"
#include "codes_fixture.h"

namespace codes_test {
namespace {

using R = ZRV2_resolve_record;

class TwoRecordCodeTest : public CodesFixture {};

TEST_F(TwoRecordCodeTest, PointPointPointBits) {
  struct Case {
    double px, py;
    bool third;  // a third geometry along (-1, 0)
    int code;
  } cases[] = {
      {2.0, 3.0, false, 1},
      {2.0, -3.0, false, 4},  // mirror side: bits 0 and 1
      {2.0, 3.0, true, 5},    // bit 2 from the third geometry's direction
      {2.0, -3.0, true, 8},
  };
  for (const Case& c : cases) {
    ZRV2_geometry* p = point(c.px, c.py);
    R r1(p, point(0.0, 0.0), nullptr, 1, 0.0, c.third ? line(0.0, 0.0, -1.0, 0.0) : nullptr);
    R r2(p, point(6.0, 0.0), nullptr, 1, 0.0, nullptr);
    EXPECT_EQ(r1.code_point_point_point(&r2), c.code) << c.px << " " << c.py;
  }
}

TEST_F(TwoRecordCodeTest, PointPointLineSidesAlongTheLine) {
  struct Case {
    double px, py;
    int code;
  } cases[] = {
      {3.0, 4.0, 1}, {-3.0, 4.0, 2}, {0.0, 5.0, 3},  // straight across the line: no side along it
  };
  for (const Case& c : cases) {
    ZRV2_geometry* p = point(c.px, c.py);
    R r1(p, point(0.0, 0.0), nullptr, 1, 0.0, nullptr);
    R r2(p, line(0.0, -1.0, 1.0, 0.0), nullptr, 1, 0.0, nullptr);
    EXPECT_EQ(r1.code_point_point_line(&r2), c.code);
  }
}

TEST_F(TwoRecordCodeTest, PointPointLineNotesTheSideOfAnExplicitCircle) {
  struct Case {
    double cy;
    std::uint32_t flags;
    bool negative;
  } cases[] = {
      {3.0, 0x40u, true},            // centre left of the line's normal: negative side
      {-3.0, 0x40u | 0x10u, false},  // the other side clears the bit
      {3.0, 0x40u | 0x100u, false},  // sign fixed: untouched
      {3.0, 0x0u, false},            // implicit signs: untouched
  };
  for (const Case& c : cases) {
    ZRV2_geometry* a = circle(0.0, c.cy, 1.0);
    ZRV2_dimension_data* d = data(ZRV_HALF_SPACE_LEFT, c.flags);
    R r1(a, point(5.0, 5.0), nullptr, 1, 0.0, nullptr);
    R r2(a, line(0.0, 0.0, 1.0, 0.0), d, 1, 0.0, nullptr);
    r1.code_point_point_line(&r2);
    EXPECT_EQ(d->test_flag(0x10u), c.negative) << c.cy << " " << c.flags;
  }
}

TEST_F(TwoRecordCodeTest, LineAndPointCodesAlongTheDirection) {
  ZRV2_geometry* l = line(0.0, 2.0, 1.0, 0.0);
  R a(l, point(0.0, 0.0), nullptr, 1, 0.0, nullptr);
  R b(l, point(10.0, 0.0), nullptr, 1, 0.0, nullptr);
  EXPECT_EQ(a.code_line_point_point(&b), 2);
  EXPECT_EQ(b.code_line_point_point(&a), 1);

  ZRV2_geometry* p1 = point(1.0, 0.0);
  ZRV2_geometry* p2 = point(0.0, 0.0);
  ZRV2_geometry* x = line(0.0, 0.0, 1.0, 0.0);
  R c(p1, x, nullptr, 1, 0.0, nullptr), d(p2, line(0.0, 0.0, 0.0, 1.0), nullptr, 1, 0.0, nullptr);
  EXPECT_EQ(c.code_point_line_line(&d), 1);
  EXPECT_EQ(d.code_point_line_line(&c), 1);  // along d's own line (0, 1): no offset
  R e(p2, x, nullptr, 1, 0.0, nullptr), f(p1, x, nullptr, 1, 0.0, nullptr);
  EXPECT_EQ(e.code_point_line_line(&f), 2);
}

}  // namespace
}  // namespace codes_test

namespace codes_test {
namespace {

// A point mirrored from its partner lies on the partner's perpendicular to the axis: the code of a
// distance beside the symmetry is that of the point on that perpendicular, so it tells the two ends
// of the perpendicular's chord apart, and a partner mirrored over the axis (same perpendicular) gives
// the same codes.
TEST_F(TwoRecordCodeTest, SymmetricPointCodeFollowsThePartnersPerpendicular) {
  ZRV2_geometry* const axis = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* const q = point(0.0, 0.5);
  int codes[2][2] = {};
  const double partner_y[2] = {2.0, -2.0};
  const double a_y[2] = {1.5, -1.5};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      ZRV2_geometry* const a = point(3.0, a_y[j]);
      R sym(a, point(3.0, partner_y[i]), nullptr, 1, 0.0, axis);
      R dist(a, q, nullptr, 1, 4.0, nullptr);
      codes[i][j] = sym.classify_symmetric_point(&dist, nullptr);
      EXPECT_GT(codes[i][j], 0);
    }
    EXPECT_NE(codes[i][0], codes[i][1]);
  }
  EXPECT_EQ(codes[0][0], codes[1][0]);
  EXPECT_EQ(codes[0][1], codes[1][1]);

  // A moved line has no point alternatives here; missing geometry or an axis that is no line has no code.
  R line_sym(line(0.0, 1.0, 1.0, 1.0), line(0.0, -1.0, 1.0, -1.0), nullptr, 1, 0.0, axis);
  R dist(point(1.0, 1.0), q, nullptr, 1, 4.0, nullptr);
  EXPECT_EQ(line_sym.classify_symmetric_point(&dist, nullptr), 0);
  R no_axis(point(3.0, 1.5), point(3.0, 2.0), nullptr, 1, 0.0, point(0.0, 0.0));
  EXPECT_EQ(no_axis.classify_symmetric_point(&dist, nullptr), -1);
  EXPECT_EQ(no_axis.classify_symmetric_point(nullptr, nullptr), -1);
}

// A line mirrored about the axis meets the axis where its partner does: the other record's body is
// taken through that meeting point, so its code tells the sides of the line from the meeting point to
// its own reference. A moved geometry that is not a line has no code.
TEST_F(TwoRecordCodeTest, AxisSymmetryLineCodePassesThroughTheMeetingPoint) {
  ZRV2_geometry* const axis = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* const moved = line(2.0, 0.0, 1.0, 1.0);  // meets the axis at (2, 0)
  R sym(moved, line(2.0, 0.0, 1.0, -1.0), nullptr, 1, 0.0, axis);
  ZRV2_geometry* const q = point(6.0, 0.0);
  int codes[2] = {};
  const double ys[2] = {3.0, -3.0};
  for (int i = 0; i < 2; ++i) {
    R other(point(4.0, ys[i]), q, nullptr, 1, 3.0, nullptr);
    codes[i] = sym.classify_symmetric_line(&other, nullptr);
    EXPECT_GT(codes[i], 0);
  }
  EXPECT_NE(codes[0], codes[1]);

  R point_sym(point(1.0, 1.0), point(1.0, -1.0), nullptr, 1, 0.0, axis);
  R other(point(4.0, 3.0), q, nullptr, 1, 3.0, nullptr);
  EXPECT_EQ(point_sym.classify_symmetric_line(&other, nullptr), -1);
  EXPECT_EQ(sym.classify_symmetric_line(nullptr, nullptr), -1);
}

}  // namespace
}  // namespace codes_test
