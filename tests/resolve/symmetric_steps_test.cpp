// Placement steps of symmetric pairs and relative transforms, and the curve placements by
// dimensions of several equations. Every placement is applied to the moved geometry and checked with
// measurements made here.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/relative_transform.h"
#include "placement_fixture.h"
#include "resolve/record_link_tests.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"

namespace placement_test {
namespace {

using R = ZRV2_resolve_record;

class SymmetricStepsTest : public PlacementFixture {
 protected:
  ZRV2_line* axis = line(0.0, 0.0, 0.0, 1.0);  // the y axis
};

// A point mirrored to (3, 2) about the y axis lies on y = 2; 5 from Q = (-1, 0) it sits at
// x = -1 +- sqrt(21). The code taken at a start near either solution brings the point to that one.
TEST_F(SymmetricStepsTest, MirroredPointFollowsTheCodeOfItsStart) {
  ZRV2_geometry* const partner = point(3.0, 2.0);
  ZRV2_geometry* const q = point(-1.0, 0.0);
  const double root = std::sqrt(21.0);
  for (double start_x : {-6.5, 3.0}) {
    SCOPED_TRACE(start_x);
    ZRV2_geometry* const a = point(start_x, 3.1);
    R sym(a, partner, nullptr, 1, 0.0, axis);
    R dist(a, q, nullptr, 1, 5.0, nullptr);
    const int code = sym.classify_symmetric_point(&dist, nullptr);
    ASSERT_GT(code, 0);
    ZRV2_transform_2d t;
    EXPECT_EQ(sym.place_mirrored(&dist, code, t), 2);
    a->apply_transform(t, 0);
    expect_point(ref_point(a), start_x < 0.0 ? -1.0 - root : -1.0 + root, 2.0);
  }
}

// A line mirrored in direction: it takes the mirror of its partner's direction and then the other
// record's distance from a point.
TEST_F(SymmetricStepsTest, MirroredLineTakesTheMirrorDirectionThenTheDistance) {
  ZRV2_geometry* const partner = line(2.0, 0.0, 1.0, 1.0);
  ZRV2_geometry* const q = point(-4.0, 1.0);
  ZRV2_geometry* const a = line(-1.0, 3.0, 1.0, 0.2);
  R sym(a, partner, nullptr, 1, 0.0, axis);
  R dist(a, q, nullptr, 1, 1.5, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(sym.place_mirrored(&dist, 0, t), 2);
  a->apply_transform(t, 0);
  const V d = ref_direction(a);
  EXPECT_NEAR(std::fabs(V::cross(d, V(-std::sqrt(0.5), std::sqrt(0.5)))), 0.0, 1e-9);
  EXPECT_NEAR(distance_to_line(a, ref_point(q)), 1.5, 1e-9);
}

TEST_F(SymmetricStepsTest, MirroredStepsRefuseWhatTheyCannotPlace) {
  ZRV2_geometry* const a = point(1.0, 1.0);
  R dist(a, point(0.0, 0.0), nullptr, 1, 1.0, nullptr);
  ZRV2_transform_2d t;
  R no_axis(a, point(2.0, 2.0), nullptr, 1, 0.0, point(0.0, 0.0));
  EXPECT_EQ(no_axis.place_mirrored(&dist, 1, t), 0);
  R curve_sym(curve(PARAMETRIC, 0.0, 0.0, 0.0, 2.0, 1.0), curve(PARAMETRIC, 3.0, 0.0, 0.0, 2.0, 1.0), nullptr, 1, 0.0,
              axis);
  EXPECT_EQ(curve_sym.place_mirrored(&dist, 1, t), 0);
  EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
  // Identical mirror only when the two moved geometries agree.
  R sym(a, point(3.0, 2.0), nullptr, 1, 0.0, axis);
  R apart(point(1.5, 1.0), point(0.0, 0.0), nullptr);
  EXPECT_EQ(sym.place_identical_mirrored(&apart, t), 0);
  EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
  R together(point(1.0, 1.0), point(0.0, 0.0), nullptr);
  EXPECT_EQ(sym.place_identical_mirrored(&together, t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), -3.0, 2.0);
}

// The axis between two crossing lines turns onto their bisector (or the other bisector when the
// half space asks for the lines in opposite senses); parallel lines give the first direction.
TEST_F(SymmetricStepsTest, AxisTurnsOntoTheBisector) {
  ZRV2_geometry* const b = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* const c = line(0.0, 4.0, 0.6, 0.8);  // meets b at (-3, 0)
  const double h = 0.5 * std::acos(0.6);
  struct Case {
    int half_space;
    double angle;
  } cases[] = {{0, h}, {ZRV_HALF_SPACE_LEFT, h}, {ZRV_HALF_SPACE_RIGHT, h + 0.5 * kPi}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.half_space);
    ZRV2_dimension_data data(nullptr, nullptr, SYMMETRIC, &context, nullptr, nullptr);
    if (k.half_space != 0) data.set_alignment_attribute(k.half_space, 1, 0);
    ZRV2_geometry* const a = line(1.0, 1.0, 0.0, 1.0);
    R r(a, b, k.half_space != 0 ? &data : nullptr, 1, 0.0, c);
    ZRV2_transform_2d t;
    V meet;
    EXPECT_EQ(r.place_on_bisector(t, &meet), 2);
    expect_point(meet, -3.0, 0.0);
    a->apply_transform(t, 0);
    EXPECT_NEAR(std::fabs(V::cross(ref_direction(a), V(std::cos(k.angle), std::sin(k.angle)))), 0.0, 1e-9);
    expect_point(ref_point(a), 1.0, 1.0);  // turned about its own point
  }
  ZRV2_geometry* const a = line(1.0, 1.0, 0.0, 1.0);
  R parallel(a, b, nullptr, 1, 0.0, line(0.0, 2.0, 1.0, 0.0));
  ZRV2_transform_2d t;
  V meet;
  EXPECT_EQ(parallel.place_on_bisector(t, &meet), 2);
  expect_point(meet, 0.0, 1.0);
  R nearly(a, b, nullptr, 1, 0.0, line(0.0, 2.0, 1.0, 1e-11));
  EXPECT_EQ(nearly.place_on_bisector(t, &meet), 1);
}

// The axis keeps the sense it had against the first line at the start of the solve, even when the
// current position (phase 1) has turned it round; without a start sense (across the first line at the
// start) it keeps its current sense.
TEST_F(SymmetricStepsTest, AxisOnTheBisectorKeepsItsStartSense) {
  ZRV2_geometry* const b = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* const c = line(0.0, 4.0, 0.6, 0.8);
  const double h = 0.5 * std::acos(0.6);
  const V bisector(std::cos(h), std::sin(h));
  struct Case {
    const char* what;
    double start_dx, start_dy;  // A's direction at the start of the solve
    double turn;                // A's turn since then (the current phase)
    double expected_sense;      // sign of A's final direction along the bisector; 0: its current sign
  };
  const Case cases[] = {
      {"start along B, unturned", 1.0, 0.2, 0.0, 1.0},
      {"start along B, turned round since", 1.0, 0.2, kPi, 1.0},
      {"start against B, turned round since", -1.0, 0.2, kPi, -1.0},
      {"start across B, turned since", 0.0, 1.0, 1.0, 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_geometry* const a = line(1.0, 1.0, k.start_dx, k.start_dy);
    if (k.turn != 0.0) {
      ZRV2_transform_2d turn;
      turn.rotate_about(V(1.0, 1.0), std::sin(k.turn), std::cos(k.turn), 1e-12, 1e-12, 1e-12);
      a->apply_transform(turn, 0);
    }
    const double sense = k.expected_sense != 0.0 ? k.expected_sense : (V::dot(ref_direction(a), bisector) < 0 ? -1 : 1);
    R r(a, b, nullptr, 1, 0.0, c);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.place_on_bisector(t, nullptr), 2);
    a->apply_transform(t, 0);
    const V d = ref_direction(a);
    EXPECT_NEAR(V::cross(d, bisector), 0.0, 1e-9);
    EXPECT_GT(V::dot(d, bisector) * sense, 0.5);
  }
}

// The bisector turn, then the line's distance from a point.
TEST_F(SymmetricStepsTest, BisectorThenDistance) {
  ZRV2_geometry* const b = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* const c = line(0.0, 0.0, 0.0, 1.0);
  ZRV2_geometry* const a = line(3.0, 1.0, 1.0, 0.3);
  ZRV2_geometry* const q = point(2.0, 0.0);
  R r(a, b, nullptr, 1, 0.0, c);
  R dist(a, q, nullptr, 1, 1.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_bisector_then_distance(&dist, t), 2);
  a->apply_transform(t, 0);
  EXPECT_NEAR(std::fabs(V::cross(ref_direction(a), V(std::sqrt(0.5), std::sqrt(0.5)))), 0.0, 1e-9);
  EXPECT_NEAR(distance_to_line(a, ref_point(q)), 1.0, 1e-9);
}

// The line is taken through the point at the record's value from T: across T when the line runs
// along it, along T otherwise; the other record then holds it 1 from Q. A line through a point has
// its two sides there coinciding, so the step answers 1.
TEST_F(SymmetricStepsTest, AxisAtDistancePassesThroughTheTargetPoint) {
  ZRV2_geometry* const t_line = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* const q = point(5.0, 5.0);
  struct Case {
    double dy;  // the line's direction (1, dy)
    int result;
    double tx, ty;  // the target point
  } cases[] = {
      {0.0, 1, 0.0, -2.0},    // T's point - (-2) perp((1, 0)), perp(v) = (v.y, -v.x)
      {1e-12, 1, 0.0, -2.0},  // parallel within alpha only
      {1.0, 1, -2.0, 0.0},    // along T by the value -2
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dy);
    ZRV2_geometry* const a = line(1.0, 1.0, 1.0, k.dy);
    R r(a, point(0.0, 0.0), nullptr, 1, -2.0, t_line);
    R other(a, q, nullptr, 1, 1.0, nullptr);
    ZRV2_transform_2d x;
    EXPECT_EQ(r.place_axis_at_distance(&other, 1, x), k.result);
    a->apply_transform(x, 0);
    EXPECT_NEAR(distance_to_line(a, V(k.tx, k.ty)), 0.0, 1e-9);
    EXPECT_NEAR(distance_to_line(a, ref_point(q)), 1.0, 1e-9);
  }
}

// A point in two symmetric records lies where the two lines across the axes meet.
TEST_F(SymmetricStepsTest, BothSymmetricPointsMeetAcrossTheAxes) {
  ZRV2_geometry* const a = point(7.0, -3.0);
  R first(a, point(3.0, 2.0), nullptr, 1, 0.0, axis);                        // a on y = 2
  R second(a, point(-1.0, 5.0), nullptr, 1, 0.0, line(0.0, 0.0, 1.0, 0.0));  // a on x = -1
  ZRV2_transform_2d t;
  EXPECT_EQ(first.place_both_symmetric_points(&second, 0, t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), -1.0, 2.0);
  // Parallel axes: the two lines across them never meet, and nothing is placed.
  ZRV2_transform_2d none;
  R parallel(a, point(1.0, 4.0), nullptr, 1, 0.0, line(5.0, 0.0, 0.0, 1.0));  // a on y = 4
  EXPECT_EQ(first.place_both_symmetric_points(&parallel, 0, none), 0);
  EXPECT_TRUE(none.is_identity(1e-12, 1e-12));
  R line_first(line(0.0, 0.0, 1.0, 0.0), point(3.0, 2.0), nullptr, 1, 0.0, axis);
  EXPECT_EQ(line_first.place_both_symmetric_points(&second, 0, none), 0);
}

// A geometry laid onto the image of its partner under the relative transform, or its inverse.
TEST_F(SymmetricStepsTest, RelativeTransformCarriesThePartner) {
  ZRV2_relative_transform rt(nullptr, &state, &context, 1);
  ZRV2_transform_2d value;
  value.set_rotation(0.5 * kPi);
  value.translate(V(1.0, 0.0));
  rt.set_relative_transform(value);
  // The quarter turn (clockwise for a positive sine) then (1, 0): (2, 0) -> (1, -2).
  for (int inverse : {0, 1}) {
    SCOPED_TRACE(inverse);
    ZRV2_geometry* const a = point(-4.0, 4.0);
    R r(a, point(2.0, 0.0), nullptr, 1, 0.0, &rt);
    ZRV2_transform_2d t;
    EXPECT_EQ(r.place_by_relative_transform(t, inverse), 2);
    a->apply_transform(t, 0);
    // The inverse: (2, 0) - (1, 0) turned back a quarter: (0, 1).
    if (inverse == 0) expect_point(ref_point(a), 1.0, -2.0);
    else expect_point(ref_point(a), 0.0, 1.0);
  }
  ZRV2_transform_2d t;
  R no_transform(point(0.0, 0.0), point(2.0, 0.0), nullptr, 1, 0.0, axis);
  EXPECT_EQ(no_transform.place_by_relative_transform(t, 0), 0);
}

// The recorders store 1 for a geometry with a direction and 0 for a point-like one, and answer it
// also when the data's attributes are frozen.
TEST_F(SymmetricStepsTest, AlignmentRecorders) {
  ZRV2_dimension_data data(nullptr, nullptr, DISTANCE, &context, nullptr, nullptr);
  R r(line(0.0, 0.0, 1.0, 0.0), point(1.0, 1.0), &data);
  EXPECT_EQ(r.record_alignment_of(0), 1);
  EXPECT_EQ(data.alignment_attribute(0), 1);
  EXPECT_EQ(r.record_alignment_of(1), 0);
  EXPECT_EQ(data.alignment_attribute(0), 0);
  data.set_flag(0x2000000u);  // frozen
  EXPECT_EQ(r.record_alignment_of(0), 1);
  EXPECT_EQ(data.alignment_attribute(0), 0);
}

// After the angle record has turned the line: onto the parallel at the record's value from T, or
// through the point at that value along T, or through the meeting point or midpoint of a pair.
TEST_F(SymmetricStepsTest, RotatedAxisSteps) {
  ZRV2_geometry* const t_line = line(0.0, 0.0, 1.0, 0.0);
  {
    ZRV2_geometry* const a = line(1.0, 1.0, 0.3, 1.0);
    R angle(a, t_line, nullptr, 1, 0.0, nullptr);
    R r(a, point(9.0, 9.0), nullptr, 1, 2.0, t_line);
    ZRV2_transform_2d x;
    EXPECT_EQ(r.place_rotated_axis_at_distance(&angle, x), 2);
    a->apply_transform(x, 0);
    EXPECT_NEAR(V::cross(ref_direction(a), V(1.0, 0.0)), 0.0, 1e-9);
    EXPECT_NEAR(distance_to_line(a, V(0.0, 2.0)), 0.0, 1e-9);
  }
  {
    ZRV2_geometry* const a = line(1.0, 1.0, 0.3, 1.0);
    R angle(a, t_line, nullptr, 1, 0.5 * kPi, nullptr);
    R r(a, point(9.0, 9.0), nullptr, 1, 2.0, t_line);
    ZRV2_transform_2d x;
    EXPECT_EQ(r.place_rotated_axis_at_distance(&angle, x), 2);
    a->apply_transform(x, 0);
    EXPECT_NEAR(V::dot(ref_direction(a), V(1.0, 0.0)), 0.0, 1e-9);
    EXPECT_NEAR(distance_to_line(a, V(2.0, 0.0)), 0.0, 1e-9);
  }
  struct Pair {
    bool point_b;
    double tx, ty;  // where the line must pass
  } pairs[] = {{false, 0.0, 0.0}, {true, 3.0, 1.0}};
  for (const Pair& k : pairs) {
    SCOPED_TRACE(k.point_b);
    ZRV2_geometry* const a = line(5.0, 5.0, 1.0, 0.4);
    ZRV2_geometry* const b = k.point_b ? static_cast<ZRV2_geometry*>(point(2.0, 2.0)) : line(0.0, 0.0, 1.0, 1.0);
    ZRV2_geometry* const t = k.point_b ? static_cast<ZRV2_geometry*>(point(4.0, 0.0)) : t_line;
    R angle(a, t_line, nullptr, 1, 0.5 * kPi, nullptr);
    R r(a, b, nullptr, 1, 0.0, t);
    ZRV2_transform_2d x;
    EXPECT_EQ(r.place_rotated_axis_through_pair(&angle, x), 2);
    a->apply_transform(x, 0);
    EXPECT_NEAR(V::dot(ref_direction(a), V(1.0, 0.0)), 0.0, 1e-9);
    EXPECT_NEAR(distance_to_line(a, V(k.tx, k.ty)), 0.0, 1e-9);
  }
  // B the line T itself (another line point on it): turned along it, A goes through the midpoint
  // of their line points (onto T); turned across it, A stays where the turn left it (the turn is
  // about the point where A met T), placed only coarsely.
  struct Same {
    double angle;
    int result;
    double tx, ty;  // a point the line must pass through
  } same[] = {{0.0, 2, 1.5, 0.0}, {0.5 * kPi, 1, -7.5, 0.0}};
  for (const Same& k : same) {
    SCOPED_TRACE(k.angle);
    ZRV2_geometry* const a = line(5.0, 5.0, 1.0, 0.4);
    R angle(a, t_line, nullptr, 1, k.angle, nullptr);
    R r(a, line(3.0, 0.0, -1.0, 0.0), nullptr, 1, 0.0, t_line);
    ZRV2_transform_2d x;
    EXPECT_EQ(r.place_rotated_axis_through_pair(&angle, x), k.result);
    a->apply_transform(x, 0);
    EXPECT_NEAR(std::fabs(V::cross(ref_direction(a), V(std::cos(k.angle), std::sin(k.angle)))), 0.0, 1e-9);
    EXPECT_NEAR(distance_to_line(a, V(k.tx, k.ty)), 0.0, 1e-9);
  }
}

// The line turned by the angle record, then through the image of B = (2, 0) under the relative
// transform (a shift by (1, 0)): forwards at the second end, its inverse at the first end.
TEST_F(SymmetricStepsTest, RotatedThenOntoTheRelativeImage) {
  ZRV2_relative_transform rt(nullptr, &state, &context, 1);
  ZRV2_transform_2d value;
  value.translate(V(1.0, 0.0));
  rt.set_relative_transform(value);
  struct Case {
    int a_first;
    double x;  // where the line's reference point lands on the x axis
  };
  for (const Case& c : {Case{0, 3.0}, Case{1, 1.0}}) {
    SCOPED_TRACE(c.a_first);
    ZRV2_geometry* const a = line(-3.0, 4.0, 1.0, 1.0);
    R angle(a, line(0.0, 0.0, 1.0, 0.0), nullptr, 1, 0.0, nullptr);
    R r(a, point(2.0, 0.0), nullptr, c.a_first, 0.0, &rt);
    ZRV2_transform_2d x;
    EXPECT_EQ(r.place_rotated_by_relative_transform(&angle, x), 2);
    a->apply_transform(x, 0);
    EXPECT_NEAR(V::cross(ref_direction(a), V(1.0, 0.0)), 0.0, 1e-9);
    expect_point(ref_point(a), c.x, 0.0);
  }
}

// The relative transform fixes the line's direction (the image of B, a quarter turn of a horizontal
// line, is vertical); the other record then puts it 2 from Q. Without a transform geometry nothing
// is placed and x stays as it was.
TEST_F(SymmetricStepsTest, RelativeTransformTurnsThenTheOtherRecordPlaces) {
  ZRV2_relative_transform rt(nullptr, &state, &context, 1);
  ZRV2_transform_2d value;
  value.set_rotation(0.5 * kPi);
  value.translate(V(1.0, 0.0));
  rt.set_relative_transform(value);
  for (int inverse : {0, 1}) {
    SCOPED_TRACE(inverse);
    ZRV2_geometry* const a = line(-4.0, 3.0, 1.0, 0.3);
    ZRV2_geometry* const q = point(5.0, 5.0);
    R rel(a, line(2.0, 0.0, 1.0, 0.0), nullptr, 1, 0.0, &rt);
    R dist(a, q, nullptr, 1, 2.0, nullptr);
    ZRV2_transform_2d x;
    ASSERT_EQ(rel.place_relative_then_rigid(&dist, x, inverse), 2);
    a->apply_transform(x, 0);
    EXPECT_NEAR(V::dot(ref_direction(a), V(1.0, 0.0)), 0.0, 1e-9);
    EXPECT_NEAR(distance_to_line(a, ref_point(q)), 2.0, 1e-9);
  }
  ZRV2_geometry* const a = line(-4.0, 3.0, 1.0, 0.3);
  R no_transform(a, line(2.0, 0.0, 1.0, 0.0), nullptr, 1, 0.0, axis);
  R dist(a, point(5.0, 5.0), nullptr, 1, 2.0, nullptr);
  ZRV2_transform_2d x;
  EXPECT_EQ(no_transform.place_relative_then_rigid(&dist, x, 0), 0);
  EXPECT_EQ(no_transform.place_relative_then_rigid(nullptr, x, 0), 0);
  EXPECT_TRUE(x.is_identity(1e-12, 1e-12));
}

// Offsets from the line y = 1 running along +x: a point and a parallel line by their side (cross
// product with the direction), a crossing line by where along the line it crosses; 0 for what has
// no such offset.
TEST_F(SymmetricStepsTest, SignedOffsetFromALine) {
  ZRV2_geometry* const b = line(0.0, 1.0, 1.0, 0.0);
  struct Case {
    const char* name;
    ZRV2_geometry* a;
    ZRV2_geometry* b;
    double offset;
  } cases[] = {
      {"point above", point(3.0, 4.0), b, -3.0},
      {"point below", point(-2.0, -1.0), b, 2.0},
      {"circle centre", circle(0.0, 3.0, 1.0), b, -2.0},
      {"crossing line", line(2.0, 0.0, 0.0, 1.0), b, 2.0},
      {"slanted crossing line", line(-1.0, 0.0, 1.0, 1.0), b, 0.0},
      {"parallel line below", line(5.0, -1.0, -1.0, 0.0), b, 2.0},
      {"curve", curve(ELLIPSE, 0.0, 5.0, 0.0, 2.0, 1.0), b, 0.0},
      {"reference not a line", point(3.0, 4.0), point(0.0, 0.0), 0.0},
      {"no geometry", nullptr, b, 0.0},
      {"no reference", point(3.0, 4.0), nullptr, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(zrv2_signed_offset_from_line(c.a, c.b), c.offset, 1e-12);
  }
}

// Without dimension data there is no stored help parameter and the side state is unset.
TEST_F(SymmetricStepsTest, RecordAccessorsWithoutData) {
  R r(point(0.0, 0.0), circle(1.0, 0.0, 1.0), nullptr);
  double t = 7.0;
  EXPECT_EQ(r.stored_help_parameter_a(t), 0);
  EXPECT_EQ(r.stored_help_parameter_b(t), 0);
  EXPECT_EQ(t, 7.0);
  EXPECT_EQ(r.side_state_a(), 2);
  EXPECT_EQ(r.side_state_b(), 2);
}

// ---- Curve placements by several equations ----

// A curve made identical to a congruent curve elsewhere: turned and moved onto it; the geometry
// given is not moved by the call itself.
TEST_F(SymmetricStepsTest, CurveLaidOntoACongruentCurve) {
  TestCurve* const b = curve(PARAMETRIC, 4.0, -1.0, 0.7, 3.0, 1.0);
  TestCurve* const a = curve(PARAMETRIC, -2.0, 2.0, 2.1, 3.0, 1.0);
  R r(a, b, nullptr);
  EXPECT_EQ(zrv2_record_curve_code(r), 0);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_curve_by_record(t), 2);
  expect_point(ref_point(a), -2.0, 2.0);
  a->apply_transform(t, 0);
  for (double u : {0.0, 1.0, 2.5, 4.0}) {
    V pa, pb;
    a->evaluate(u, &pa, nullptr, nullptr, 1, 2);
    b->evaluate(u, &pb, nullptr, nullptr, 1, 2);
    expect_point(pa, pb.x, pb.y, 1e-9);
  }
  // A curve of another shape cannot be laid onto it; the transform stays as it was.
  TestCurve* const other = curve(PARAMETRIC, -2.0, 2.0, 2.1, 2.0, 1.0);
  R different(other, b, nullptr);
  ZRV2_transform_2d u;
  EXPECT_EQ(different.place_curve_by_record(u), 0);
  EXPECT_TRUE(u.is_identity(1e-12, 1e-12));
  expect_point(ref_point(other), -2.0, 2.0);
  R to_point(a, point(0.0, 0.0), nullptr);
  EXPECT_EQ(zrv2_record_curve_code(to_point), -1);
  EXPECT_EQ(to_point.place_curve_by_record(u), 0);
}

// Five equations make an ellipse identical to another: centre, direction and both radii.
TEST_F(SymmetricStepsTest, EllipseMadeIdenticalByFiveEquations) {
  TestCurve* const b = curve(ELLIPSE, 3.0, 1.0, 0.4, 5.0, 2.0);
  TestCurve* const a = curve(ELLIPSE, -1.0, 0.0, 0.3, 3.0, 1.5);
  R r(a, b, nullptr);
  EXPECT_EQ(zrv2_record_ellipse_five_equation_code(r), 0);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_ellipse_five_equations(t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), 3.0, 1.0);
  EXPECT_NEAR(std::fabs(V::cross(ref_direction(a), ref_direction(b))), 0.0, 1e-9);
  EXPECT_NEAR(a->ellipse_major_radius(1), 5.0, 1e-9);
  EXPECT_NEAR(a->ellipse_minor_radius(1), 2.0, 1e-9);
  R to_circle(a, circle(0.0, 0.0, 1.0), nullptr);
  EXPECT_EQ(zrv2_record_ellipse_five_equation_code(to_circle), -1);
  ZRV2_transform_2d u;
  EXPECT_EQ(to_circle.place_ellipse_five_equations(u), 0);
  // The mirror image of an ellipse is one: 0; of anything else none.
  R mirrored(a, b, nullptr, 1, 0.0, axis);
  EXPECT_EQ(zrv2_record_ellipse_symmetry_code(mirrored), 0);
  R to_line(a, line(0.0, 0.0, 1.0, 0.0), nullptr);
  EXPECT_EQ(zrv2_record_ellipse_symmetry_code(to_line), -1);
}

// Circular patterns made one by three equations take the other's centre and step; a fixed-radius
// circle is not resized.
TEST_F(SymmetricStepsTest, PointLikeGeometryMadeOneByThreeEquations) {
  ZRV2_circular_pattern* const a = circular(1.0, 1.0, 0.5);
  ZRV2_circular_pattern* const b = circular(-2.0, 3.0, 0.8);
  R r(a, b, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_point_three_equations(t), 2);
  a->apply_transform(t, 0);
  expect_point(ref_point(a), -2.0, 3.0);
  R to_point(circle(0.0, 0.0, 1.0), point(1.0, 1.0), nullptr);
  EXPECT_EQ(to_point.place_point_three_equations(t), 0);
}

// A circle made identical to another takes its centre and its radius on its current transform,
// whatever it started from; with anything but two circles nothing moves.
TEST_F(SymmetricStepsTest, CircleMadeIdenticalTakesCentreAndRadius) {
  struct Case {
    double ax, ay, ar;
    double bx, by, br;
  };
  const Case cases[] = {
      {1.0, 2.0, 3.0, -2.0, 0.5, 5.0}, {0.0, 0.0, 4.0, 0.0, 0.0, 1.5}, {7.0, -3.0, 2.0, 7.0, -3.0, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ax);
    ZRV2_circle* const a = circle(c.ax, c.ay, c.ar);
    ZRV2_circle* const b = circle(c.bx, c.by, c.br);
    ZRV2_resolve_record record(a, b, nullptr);
    ASSERT_EQ(record.make_circle_identical(), 2);
    V centre;
    a->circle_center(centre, 1);
    EXPECT_NEAR(centre.x, c.bx, 1e-12);
    EXPECT_NEAR(centre.y, c.by, 1e-12);
    EXPECT_NEAR(a->circle_radius(1), c.br, 1e-12);
    b->circle_center(centre, 1);
    EXPECT_NEAR(centre.x, c.bx, 1e-12);
    EXPECT_NEAR(b->circle_radius(1), c.br, 1e-12);
  }
  ZRV2_circle* const a = circle(1.0, 1.0, 2.0);
  ZRV2_point* const p = point(5.0, 5.0);
  ZRV2_resolve_record circle_to_point(a, p, nullptr);
  EXPECT_EQ(circle_to_point.make_circle_identical(), 0);
  ZRV2_resolve_record point_to_circle(p, a, nullptr);
  EXPECT_EQ(point_to_circle.make_circle_identical(), 0);
  V centre;
  a->circle_center(centre, 1);
  EXPECT_NEAR(centre.x, 1.0, 1e-12);
  EXPECT_NEAR(a->circle_radius(1), 2.0, 1e-12);
  p->reference_point(centre, 1);
  EXPECT_NEAR(centre.x, 5.0, 1e-12);
}

}  // namespace
}  // namespace placement_test
