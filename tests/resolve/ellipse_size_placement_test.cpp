// Size placements of a centred ellipse against one distance: the uniform scale (closed form against a
// line, two-variable Newton against a point), the one-radius resize at the vertex nearest the help
// parameter, and making one ellipse identical to another. The results are measured on the ellipse the
// transform would make.

#include <cmath>
#include <memory>
#include <string>

#include "foundation/values/transform_2d.h"
#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/curves/end_extension.h"
#include "resolve/ellipse_size_problems.h"
#include "resolve/resolve_record.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

class EllipseSizePlacementTest : public ResolveFixture {
 protected:
  // Centre (0, 0), major direction (1, 0), radii 3 and 1.5.
  std::unique_ptr<ZRV2_ellipse> ellipse(V centre = V(0.0, 0.0), V direction = V(1.0, 0.0), double a = 3.0,
                                        double b = 1.5) {
    return std::make_unique<ZRV2_ellipse>(nullptr, centre, direction, a, b, &state, ctx());
  }
  std::unique_ptr<ZRV2_one_dimension_point> help_at(ZRV2_geometry* curve, ZRV2_geometry* other, double t,
                                                    int half_space = 0) {
    auto d = std::make_unique<ZRV2_one_dimension_point>(nullptr, nullptr, DISTANCE, ctx(), curve, 0, other);
    d->set_help_parameter_on(curve, t);
    if (half_space != 0) d->set_alignment_attribute(half_space, 1, 0);
    return d;
  }
  static double help(ZRV2_dimension_data* d, ZRV2_geometry* curve) {
    double t = -99.0;
    d->help_parameter_on(curve, &t);
    return t;
  }
};

// The axis resizer against a line: the vertex nearest the help parameter is put on the line; a line
// on the other side of the centre fails the vertex check and leaves the transform as it was.
TEST_F(EllipseSizePlacementTest, AxisResizeAgainstALine) {
  struct Case {
    const char* name;
    double help;            // start help parameter on the ellipse
    double px, py, dx, dy;  // the line
    int result;
    double rc1, rc2;  // the radius changes written (the sentinels when the answer is 0)
    double help_after;
  };
  constexpr double kSentinel = 0.25;
  const Case cases[] = {
      {"perpendicular to the major axis at 5 beside vertex 0", 0.3, 5.0, 0.0, 0.0, 1.0, 2, 2.0, kSentinel, 0.0},
      {"perpendicular to the major axis on the far side", 0.3, -5.0, 0.0, 0.0, 1.0, 0, kSentinel, kSentinel, 0.3},
      {"parallel to the major axis beside vertex 1", 1.4, 0.0, 2.5, 1.0, 0.0, 2, kSentinel, 1.0, kPi / 2.0},
      {"parallel to the major axis on the far side", 1.4, 0.0, -2.5, 1.0, 0.0, 0, kSentinel, kSentinel, 1.4},
      {"vertex 2 at the far end of the major axis", 3.0, -4.0, 1.0, 0.0, 1.0, 2, 1.0, kSentinel, kPi},
      {"just below a full turn counts as vertex 0", 2.0 * kPi - 0.01, 3.5, 0.0, 0.0, -1.0, 2, 0.5, kSentinel,
       2.0 * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = ellipse();
    auto l = line(c.px, c.py, c.dx, c.dy);
    auto d = help_at(e.get(), l.get(), c.help);
    ZRV2_resolve_record record(e.get(), l.get(), d.get());
    ZRV2_transform_2d x;
    x.rc1 = kSentinel;
    x.rc2 = kSentinel;
    EXPECT_EQ(record.resize_ellipse_axis_to_line(x), c.result);
    EXPECT_NEAR(x.rc1, c.rc1, 1e-12);
    EXPECT_NEAR(x.rc2, c.rc2, 1e-12);
    // Help parameters are stored normalised: a full turn reads as 0.
    EXPECT_NEAR(std::remainder(help(d.get(), e.get()) - c.help_after, 2.0 * kPi), 0.0, 1e-12);
  }
}

// A distance to a line across the major axis, met at the vertex: the one-radius resize and the
// uniform scale put that vertex at the same place, on the side the half-space asks for, whichever way
// the line runs.
TEST_F(EllipseSizePlacementTest, AxisResizeAndUniformScaleMeetALineOnOneSide) {
  for (double dy : {1.0, -1.0}) {
    for (int half_space : {0, static_cast<int>(ZRV_HALF_SPACE_RIGHT)}) {
      SCOPED_TRACE(std::to_string(dy) + " " + std::to_string(half_space));
      auto e = ellipse();
      auto l = line(5.0, 0.0, 0.0, dy);
      auto d = help_at(e.get(), l.get(), 0.0, half_space);
      ZRV2_resolve_record record(e.get(), l.get(), d.get());
      record.value = 0.5;
      ZRV2_transform_2d axis;
      ZRV2_transform_2d uniform;
      ASSERT_EQ(record.resize_ellipse_axis_to_line(axis), 2);
      ASSERT_EQ(record.scale_ellipse_to_line(uniform), 2);
      EXPECT_NEAR(axis.rc1, uniform.rc1, 1e-9);
      EXPECT_NEAR(axis.rc2, 0.0, 1e-12);
      // The vertex 0.5 from the line, inside it or beyond it.
      EXPECT_NEAR(std::fabs(5.0 - (3.0 + axis.rc1)), 0.5, 1e-9);
    }
  }
}

// The axis resizer against a point: the point must lie on the chosen axis beside the chosen vertex; a
// point on the opposite side, or off the axis, cannot be reached by resizing that axis.
TEST_F(EllipseSizePlacementTest, AxisResizeAgainstAPointChecksItsSide) {
  struct Case {
    const char* name;
    double help;
    double qx, qy;
    double value;
    int result;
    double rc1, rc2;
  };
  const Case cases[] = {
      {"on the major axis beside vertex 0", 0.2, 4.0, 0.0, 0.0, 2, 1.0, 0.0},
      {"at distance 1 inside", 0.2, 4.0, 0.0, 1.0, 2, 0.0, 0.0},
      {"on the minor axis beside vertex 3", 4.6, 0.0, -2.0, 0.0, 2, 0.0, 0.5},
      {"on the major axis beyond vertex 2", 0.2, -4.0, 0.0, 0.0, 0, 0.0, 0.0},
      {"off the chosen axis", 0.2, 0.0, 4.0, 0.0, 0, 0.0, 0.0},
      {"at the centre", 0.2, 0.0, 0.0, 0.0, 0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = ellipse();
    auto q = point(c.qx, c.qy);
    auto d = help_at(e.get(), q.get(), c.help);
    ZRV2_resolve_record record(e.get(), q.get(), d.get());
    record.value = c.value;
    ZRV2_transform_2d x;
    EXPECT_EQ(record.resize_ellipse_axis_to_point(x), c.result);
    EXPECT_NEAR(x.rc1, c.rc1, 1e-12);
    EXPECT_NEAR(x.rc2, c.rc2, 1e-12);
  }
}

// The uniform scale against a line brings the point at the help parameter onto the offset line, and
// the shape is kept; a line the point runs along under scaling cannot be reached.
TEST_F(EllipseSizePlacementTest, UniformScaleAgainstALine) {
  auto e = ellipse(V(1.0, 1.0), V(0.6, 0.8));
  const double t = 0.7;
  V p;
  zrv2_ellipse_point_at(p, e.get(), t);
  // A line across the radius vector at t, through the centre + 1.6 (p - centre).
  const V target(1.0 + 1.6 * (p.x - 1.0), 1.0 + 1.6 * (p.y - 1.0));
  auto l = line(target.x, target.y, 1.0, -0.3);
  for (int half_space : {0, static_cast<int>(ZRV_HALF_SPACE_RIGHT)}) {
    SCOPED_TRACE(half_space);
    auto d = help_at(e.get(), l.get(), t, half_space);
    ZRV2_resolve_record record(e.get(), l.get(), d.get());
    record.value = 0.5;
    ZRV2_transform_2d x;
    ASSERT_EQ(record.scale_ellipse_to_line(x), 2);
    const double k = 1.0 + x.rc1 / 3.0;
    EXPECT_NEAR(1.0 + x.rc2 / 1.5, k, 1e-12);  // both radii by one factor
    // The scaled point at the help parameter lies at the signed distance 0.5 from the line: negative
    // to its left unless the half space is right.
    V at;
    zrv2_ellipse_point_at(at, e.get(), help(d.get(), e.get()));
    const V scaled(1.0 + k * (at.x - 1.0), 1.0 + k * (at.y - 1.0));
    V w(1.0, -0.3);
    w.normalise();
    const double signed_distance = V::cross(V(scaled.x - target.x, scaled.y - target.y), w);
    EXPECT_NEAR(signed_distance, half_space == ZRV_HALF_SPACE_RIGHT ? 0.5 : -0.5, 1e-9);
  }
  // A line through the centre along the radius vector at t: scaling moves the point along it.
  auto along = line(1.0, 1.0, p.x - 1.0, p.y - 1.0);
  auto d = help_at(e.get(), along.get(), t);
  ZRV2_resolve_record record(e.get(), along.get(), d.get());
  ZRV2_transform_2d x;
  EXPECT_EQ(record.scale_ellipse_to_line(x), 0);
}

// The uniform scale against a point: the point ends on the normal of the scaled ellipse at the signed
// distance (outside for the plain sign, inside for the right half space); the help parameter follows.
TEST_F(EllipseSizePlacementTest, UniformScaleAgainstAPoint) {
  struct Case {
    const char* name;
    double qx, qy, value;
    int half_space;
    double help;
    double scale;  // the expected factor of both radii; 0 where only the measurements are checked
  };
  const Case cases[] = {
      {"through the point", 5.0, 0.0, 0.0, 0, 0.1, 5.0 / 3.0},
      {"the point one outside", 5.0, 0.0, 1.0, 0, 0.1, 4.0 / 3.0},
      {"the point one inside", 5.0, 0.0, 1.0, ZRV_HALF_SPACE_RIGHT, 0.1, 2.0},
      {"a point off the axes", 2.0, 2.5, 0.4, 0, 1.0, 0.0},
      // The distance already holds: zero radius changes, still placed.
      {"already at the distance", 4.0, 0.0, 1.0, 0, 0.1, 1.0},
      // The centre is met at an axis vertex: the major radius becomes the distance.
      {"the centre at 1.5 inside", 0.0, 0.0, 1.5, ZRV_HALF_SPACE_RIGHT, 0.1, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = ellipse();
    auto q = point(c.qx, c.qy);
    auto d = help_at(e.get(), q.get(), c.help, c.half_space);
    ZRV2_resolve_record record(e.get(), q.get(), d.get());
    record.value = c.value;
    ZRV2_transform_2d x;
    ASSERT_EQ(record.scale_ellipse_to_point(x), 2);
    const double a = 3.0 + x.rc1, b = 1.5 + x.rc2;
    EXPECT_NEAR(a / b, 2.0, 1e-12);
    if (c.scale != 0.0) {
      EXPECT_NEAR(a, 3.0 * c.scale, 1e-9);
    }
    const double u = help(d.get(), e.get());
    const V on(a * std::cos(u), b * std::sin(u));
    V normal(b * std::cos(u), a * std::sin(u));  // outward normal of the scaled ellipse
    normal.normalise();
    const V offset(c.qx - on.x, c.qy - on.y);
    EXPECT_NEAR(V::cross(offset, normal), 0.0, 1e-9);  // on the normal
    EXPECT_NEAR(V::dot(offset, normal), c.half_space == ZRV_HALF_SPACE_RIGHT ? -c.value : c.value, 1e-9);
  }
}

// The resolved-set entry: the ellipse moves onto the concentric geometry's centre and the distance is
// met there, by a uniform scale or by the radius of the axis nearest the help parameter.
TEST_F(EllipseSizePlacementTest, ConcentricEntryMovesThenSizes) {
  for (bool axis : {false, true}) {
    SCOPED_TRACE(axis ? "axis" : "uniform");
    auto e = ellipse(V(1.0, 1.0));
    auto c = circle(4.0, 2.0, 0.5);
    auto l = line(8.0, 0.0, 0.0, 1.0);
    auto d = help_at(e.get(), l.get(), axis ? 0.1 : 0.0);
    ZRV2_resolve_record k(e.get(), c.get(), nullptr);
    ZRV2_resolve_record r(e.get(), l.get(), d.get());
    ZRV2_transform_2d x;
    const int result =
        axis ? k.place_concentric_ellipse_axis_by_distance(r, x) : k.place_concentric_ellipse_by_distance(r, x);
    ASSERT_EQ(result, 2);
    EXPECT_EQ(r.geometry_a, e.get());  // the record is pointed back at the ellipse
    V centre(1.0, 1.0);
    x.apply_to_point(centre, 1e-15);
    EXPECT_NEAR(centre.x, 4.0, 1e-12);
    EXPECT_NEAR(centre.y, 2.0, 1e-12);
    // The vertex at angle 0 reaches the line x = 8: major radius 4.
    EXPECT_NEAR(3.0 + x.rc1, 4.0, 1e-12);
    EXPECT_NEAR(1.5 + x.rc2, axis ? 1.5 : 2.0, 1e-12);
  }
  // The plain axis entry handles a line only.
  auto e = ellipse();
  auto c = circle(0.0, 0.0, 0.5);
  auto q = point(5.0, 0.0);
  auto d = help_at(e.get(), q.get(), 0.0);
  ZRV2_resolve_record k(e.get(), c.get(), nullptr);
  ZRV2_resolve_record r(e.get(), q.get(), d.get());
  ZRV2_transform_2d x;
  EXPECT_EQ(k.place_concentric_ellipse_axis_by_distance(r, x), 0);
}

// Linear end extensions of an ellipse: beyond 2 pi up to `max_end`, below 0 down to `min_end` (0 none).
void extend(ZRV2_geometry* e, double min_end, double max_end) {
  if (max_end > 2.0 * kPi) {
    auto* r = new ZRV2_end_extension(e, ZRV_PARA_EXT_END_MAX, ZRV_PARA_EXT_TYPE_LINEAR, ZRV_PARA_EXT_START_TYPE_FIXED,
                                     ZRV_PARA_EXT_END_TYPE_FIXED);
    r->set_parameters(2.0 * kPi, max_end);
    e->set_max_end_extension(r);
  }
  if (min_end < 0.0) {
    auto* r = new ZRV2_end_extension(e, ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_TYPE_LINEAR, ZRV_PARA_EXT_START_TYPE_FIXED,
                                     ZRV_PARA_EXT_END_TYPE_FIXED);
    r->set_parameters(0.0, min_end);
    e->set_min_end_extension(r);
  }
}

// The Newton problems' derivatives agree with central differences of their own values, also on the
// straight end extension. The line problem's dg/dv is 0 by design (its exact value vanishes with g).
TEST_F(EllipseSizePlacementTest, ProblemDerivativesMatchDifferences) {
  auto plain = ellipse(V(1.0, -0.5), V(0.6, 0.8));
  auto extended = ellipse(V(1.0, -0.5), V(0.6, 0.8));
  extend(extended.get(), -1.0, 7.5);
  const ZRV2_ellipse_size_tolerances tol;
  ZRV2_ell_po_data po(plain.get(), V(4.0, 3.0), 0.3, tol);
  ZRV2_ext_ell_po_data ext_po(extended.get(), V(4.0, 3.0), 0.3, tol);
  ZRV2_ext_ell_l_data ext_l(V(-2.0, 1.0), V(1.0, 0.4), extended.get(), -0.2, tol);
  struct Case {
    const char* name;
    ZRV2_SI_newtraph_2D* problem;
    double u, v;
    bool line;
  };
  const Case cases[] = {
      {"point, plain ellipse", &po, 0.7, 1.3, false},
      {"point, extended ellipse on the curve", &ext_po, 2.5, 0.8, false},
      {"point, extended ellipse beyond 2 pi", &ext_po, 7.0, 1.2, false},
      {"line, extended ellipse on the curve", &ext_l, 4.0, 1.1, true},
      {"line, extended ellipse below 0", &ext_l, -0.5, 0.9, true},
  };
  const double h = 1e-6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_nr2_eval at, up, um, vp, vm;
    ASSERT_EQ(c.problem->evaluate(at, c.u, c.v), 1);
    ASSERT_EQ(c.problem->evaluate(up, c.u + h, c.v), 1);
    ASSERT_EQ(c.problem->evaluate(um, c.u - h, c.v), 1);
    ASSERT_EQ(c.problem->evaluate(vp, c.u, c.v + h), 1);
    ASSERT_EQ(c.problem->evaluate(vm, c.u, c.v - h), 1);
    EXPECT_NEAR(at.dFdu, (up.F - um.F) / (2.0 * h), 1e-6);
    EXPECT_NEAR(at.dFdv, (vp.F - vm.F) / (2.0 * h), 1e-6);
    EXPECT_NEAR(at.dGdu, (up.G - um.G) / (2.0 * h), 1e-6);
    if (c.line) EXPECT_EQ(at.dGdv, 0.0);
    else EXPECT_NEAR(at.dGdv, (vp.G - vm.G) / (2.0 * h), 1e-6);
  }
  // A quarter of the extended range bounds a step of u; pi / 2 without extensions; v steps stay above 0.
  double step = 0.0;
  ASSERT_EQ(ext_po.max_step_u(0.0, step), 1);
  EXPECT_DOUBLE_EQ(step, 8.5 * 0.25);
  ASSERT_EQ(po.max_step_u(0.0, step), 1);
  EXPECT_DOUBLE_EQ(step, kPi / 2.0);
  ASSERT_EQ(ext_l.max_step_v(2.0, step), 1);
  EXPECT_DOUBLE_EQ(step, 1.8);
}

// An ellipse with end extensions is resized over its extended range: a point that the scaled straight
// extension reaches is met there, and a line is met at a tangent point of the scaled curve. The result
// is measured on the ellipse scaled by the written radius changes.
TEST_F(EllipseSizePlacementTest, ExtendedEllipseScalesOverItsExtensions) {
  {
    SCOPED_TRACE("point on the scaled extension");
    auto e = ellipse();
    extend(e.get(), 0.0, 2.0 * kPi + 1.5);
    // The extension runs from (3, 0) along (0, 1.5); scaled by 2 its parameter 2 pi + 1 is at (6, 3).
    auto q = point(6.0, 3.0);
    auto d = help_at(e.get(), q.get(), 2.0 * kPi + 0.8);
    ZRV2_resolve_record record(e.get(), q.get(), d.get());
    ZRV2_transform_2d x;
    ASSERT_EQ(record.scale_ellipse_to_point(x), 2);
    const double k = 1.0 + x.rc1 / 3.0;
    EXPECT_NEAR(1.0 + x.rc2 / 1.5, k, 1e-12);
    const double u = help(d.get(), e.get());
    V at;
    e->evaluate(u, &at, nullptr, nullptr, 1, 2);
    EXPECT_NEAR(k * at.x, 6.0, 1e-8);
    EXPECT_NEAR(k * at.y, 3.0, 1e-8);
  }
  {
    SCOPED_TRACE("line tangent at the far vertex");
    auto e = ellipse();
    extend(e.get(), -1.0, 0.0);
    auto l = line(-4.5, 0.0, 0.0, 1.0);
    auto d = help_at(e.get(), l.get(), 2.8);
    ZRV2_resolve_record record(e.get(), l.get(), d.get());
    ZRV2_transform_2d x;
    ASSERT_EQ(record.scale_ellipse_to_line(x), 2);
    EXPECT_NEAR(3.0 + x.rc1, 4.5, 1e-8);
    EXPECT_NEAR(1.5 + x.rc2, 2.25, 1e-8);
    EXPECT_NEAR(help(d.get(), e.get()), kPi, 1e-6);
  }
  {
    SCOPED_TRACE("a line the scaled curve cannot touch within the scale range");
    auto e = ellipse();
    extend(e.get(), -1.0, 0.0);
    auto l = line(0.0, 0.0, 0.0, 1.0);  // through the centre: every scale crosses it
    auto d = help_at(e.get(), l.get(), 2.8);
    ZRV2_resolve_record record(e.get(), l.get(), d.get());
    ZRV2_transform_2d x;
    x.rc1 = 0.25;
    EXPECT_EQ(record.scale_ellipse_to_line(x), 0);
    EXPECT_EQ(x.rc1, 0.25);
    EXPECT_NEAR(help(d.get(), e.get()), 2.8, 1e-15);
  }
}

TEST_F(EllipseSizePlacementTest, MakeIdenticalCopiesPlaceTurnAndRadii) {
  auto a = ellipse(V(1.0, 2.0), V(1.0, 0.0), 3.0, 1.5);
  auto b = ellipse(V(-2.0, 0.5), V(0.0, 1.0), 5.0, 2.0);
  ZRV2_resolve_record record(a.get(), b.get(), nullptr);
  ASSERT_EQ(record.make_ellipse_identical(), 2);
  V c, u;
  a->ellipse_center(c, 1);
  a->ellipse_direction(u, 1);
  EXPECT_NEAR(c.x, -2.0, 1e-12);
  EXPECT_NEAR(c.y, 0.5, 1e-12);
  EXPECT_NEAR(std::fabs(u.y), 1.0, 1e-12);
  EXPECT_NEAR(a->ellipse_major_radius(1), 5.0, 1e-12);
  EXPECT_NEAR(a->ellipse_minor_radius(1), 2.0, 1e-12);
  auto p = point(0.0, 0.0);
  ZRV2_resolve_record not_ellipses(a.get(), p.get(), nullptr);
  EXPECT_EQ(not_ellipses.make_ellipse_identical(), 0);
}

// The quadrant of B's direction seen from A's is stored as the dimension's alignment, and only while
// the solve state lets alignments change.
TEST_F(EllipseSizePlacementTest, DirectionQuadrantIsStoredAsTheAlignment) {
  struct Case {
    double dx, dy;
    int quadrant;
  };
  const Case cases[] = {{1.0, 1.0, 1}, {-1.0, 1.0, 2}, {1.0, -1.0, 3}, {-1.0, -1.0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quadrant);
    auto from = line(0.0, 0.0, 1.0, 0.0);
    auto to = line(0.0, 0.0, c.dx, c.dy);
    auto d = help_at(from.get(), to.get(), 0.0);
    ZRV2_resolve_record record(from.get(), to.get(), d.get());
    EXPECT_EQ(record.record_direction_quadrant(), 0);
    EXPECT_EQ(d->alignment_attribute(0), c.quadrant);
  }
  auto from = line(0.0, 0.0, 1.0, 0.0);
  auto to = line(0.0, 0.0, -1.0, -1.0);
  auto d = help_at(from.get(), to.get(), 0.0);
  const int before = d->alignment_attribute(0);
  ASSERT_NE(before, 4);
  state.alignment_update = 0;
  ZRV2_resolve_record record(from.get(), to.get(), d.get());
  EXPECT_EQ(record.record_direction_quadrant(), 0);
  EXPECT_EQ(d->alignment_attribute(0), before);
  state.alignment_update = 1;
}

}  // namespace
}  // namespace resolve_test
