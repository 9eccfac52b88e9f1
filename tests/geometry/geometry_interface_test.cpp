// Base answers of the geometry interface that depend on the kind: folding a scale part into each
// kind's own terms, and the radius setters of the base class.

#include <cmath>
#include <memory>

#include "foundation/values/scale_trf_base.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/objects/set_geometry.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
using GeometryInterfaceTest = GeometryFixture;

constexpr double kTol = 1e-9;

// A clockwise quarter turn, a translation (1, 2), the first radius change d and a uniform scale k.
ZRV2_transform_2d scaled_turn(double k, double d) {
  return ZRV2_transform_2d(d, 0.0, zrv2_new_iso_scale(k), 0.0, 1.0, V(1.0, 2.0));
}

V image_of(const ZRV2_transform_2d& t, V p) {
  t.apply_exact(p);
  return p;
}

// The rigid part of t applied to p (no scale part left after the fold).
V motion_of(const ZRV2_transform_2d& t, const V& p) { return V(t.c * p.x + t.s * p.y + t.tx, t.c * p.y - t.s * p.x + t.ty); }

// After the fold the transform must carry the geometry where the scaled transform carried it, with no
// scale part left; each kind keeps the terms it can carry (positions, radius changes, pattern values).
TEST_F(GeometryInterfaceTest, AdjustTransformFoldsTheScaleIntoEachKindsTerms) {
  const double k = 2.0;
  const double sigma = state.size_tolerance;
  state.phase = 1;

  {  // point: the rigid motion that carries the position where t carried it
    auto point = ZRV2_point::construct_at(V(3.0, 1.0), &state, ctx());
    ZRV2_transform_2d t = scaled_turn(k, 0.4);
    const V target = image_of(t, V(3.0, 1.0));
    point->adjust_transform(t, 1);
    EXPECT_TRUE(t.has_no_scale() || t.scale_is_identity_within(1e-12));
    expect_near(motion_of(t, V(3.0, 1.0)), target.x, target.y, kTol);
    EXPECT_EQ(t.rc1, 0.0);
  }
  {  // flag 0 folds about the transformed position, flag 1 about the own one
    auto point = ZRV2_point::construct_at(V(3.0, 1.0), &state, ctx());
    point->translate(V(5.0, 0.0), 0);  // record 0 of phase 1
    ZRV2_transform_2d own = scaled_turn(k, 0.0);
    ZRV2_transform_2d moved = scaled_turn(k, 0.0);
    const V own_target = image_of(own, V(3.0, 1.0));
    const V moved_target = image_of(moved, V(8.0, 1.0));
    point->adjust_transform(own, 1);
    point->adjust_transform(moved, 0);
    expect_near(motion_of(own, V(3.0, 1.0)), own_target.x, own_target.y, kTol);
    expect_near(motion_of(moved, V(8.0, 1.0)), moved_target.x, moved_target.y, kTol);
  }
  {  // line under a stretch along x: the rigid motion that lays the line onto its image
    const V p(0.0, 1.0);
    const V d(std::sqrt(0.5), std::sqrt(0.5));
    auto line = ZRV2_line::construct_from_point_direction(p, d, &state, ctx());
    ZRV2_transform_2d t(0.0, 0.0, zrv2_new_orth_scale(2.0, 1.0, ZRV2_direction_2d(V(1.0, 0.0))), 1.0, 0.0,
                        V(0.5, 0.0));
    const V a = image_of(t, p);
    const V b = image_of(t, V(p.x + d.x, p.y + d.y));
    line->adjust_transform(t, 1);
    EXPECT_TRUE(t.has_no_scale() || t.scale_is_identity_within(1e-12));
    const V q = motion_of(t, p);
    const V r = motion_of(t, V(p.x + d.x, p.y + d.y));
    // Both moved points lie on the image line through a and b.
    const V w(b.x - a.x, b.y - a.y);
    EXPECT_NEAR(w.x * (q.y - a.y) - w.y * (q.x - a.x), 0.0, kTol);
    EXPECT_NEAR(w.x * (r.y - a.y) - w.y * (r.x - a.x), 0.0, kTol);
  }
  struct RadiusCase {
    const char* what;
    double d;         // first radius change of t
    double expected;  // first radius change after the fold, radius 3
  };
  const RadiusCase circle_cases[] = {
      {"negligible change grows the radius", 0.1 * sigma, 0.1 * sigma + (k - 1.0) * 3.0},
      {"real change grows with the radius", 0.5, 0.5 + (k - 1.0) * (3.0 + 0.5)},
  };
  for (const RadiusCase& c : circle_cases) {
    auto circle = ZRV2_circle::construct_from_centre_radius(V(1.0, -1.0), 3.0, &state, ctx());
    ZRV2_transform_2d t = scaled_turn(k, c.d);
    const V target = image_of(t, V(1.0, -1.0));
    circle->adjust_transform(t, 1);
    EXPECT_NEAR(t.rc1, c.expected, kTol) << c.what;
    expect_near(motion_of(t, V(1.0, -1.0)), target.x, target.y, kTol);
  }
  {  // ellipse: both radius changes grow from their radii, the centre follows
    auto ellipse = ZRV2_ellipse::construct_with(nullptr, V(2.0, 0.0), V(1.0, 0.0), 4.0, 1.0, &state, ctx());
    ZRV2_transform_2d t = scaled_turn(k, 0.0);
    const V target = image_of(t, V(2.0, 0.0));
    ellipse->adjust_transform(t, 1);
    EXPECT_NEAR(t.rc1, 4.0, kTol);
    EXPECT_NEAR(t.rc2, 1.0, kTol);
    expect_near(motion_of(t, V(2.0, 0.0)), target.x, target.y, kTol);
  }
  {  // free-form curve: only the rotation stays
    auto curve = ZRV2_geometry::construct_internal(SPLINE, &state, ctx());
    ZRV2_transform_2d t = scaled_turn(k, 0.5);
    curve->adjust_transform(t, 1);
    EXPECT_TRUE(t.has_no_scale());
    EXPECT_EQ(t.c, 0.0);
    EXPECT_EQ(t.s, 1.0);
    EXPECT_EQ(t.tx, 0.0);
    EXPECT_EQ(t.ty, 0.0);
    EXPECT_EQ(t.rc1, 0.0);
  }
  const RadiusCase pattern_cases[] = {
      {"negligible change of the value", 0.1 * sigma, (k - 1.0) * 3.0},
      {"real change of the value", 0.5, (k - 1.0) * 3.0 + k * 0.5},
  };
  for (const RadiusCase& c : pattern_cases) {  // linear pattern: the value grows, no translation
    ZRV2_linear_pattern pattern(nullptr, V(1.0, 0.0), &state, ctx(), 1);
    pattern.set_pattern_value_data(3.0);
    ZRV2_transform_2d t = scaled_turn(k, c.d);
    pattern.adjust_transform(t, 1);
    EXPECT_NEAR(t.rc1, c.expected, kTol) << c.what;
    EXPECT_EQ(t.tx, 0.0);
    EXPECT_EQ(t.ty, 0.0);
    EXPECT_NEAR(t.s, 1.0, kTol) << c.what;
  }
  for (const RadiusCase& c : pattern_cases) {  // offset: the identity with the grown distance
    ZRV2_offset_ellipse offset(nullptr, &state, ctx());
    offset.set_offset_data(3.0, 0);
    ZRV2_transform_2d t = scaled_turn(k, c.d);
    offset.adjust_transform(t, 1);
    EXPECT_NEAR(t.rc1, c.expected, kTol) << c.what;
    EXPECT_EQ(t.c, 1.0);
    EXPECT_EQ(t.s, 0.0);
    EXPECT_EQ(t.tx, 0.0);
    EXPECT_EQ(t.ty, 0.0);
  }
  {  // a set keeps its scale: it is the one kind that carries it as it is
    auto set = ZRV2_geometry::construct_internal(SCALABLE_SET, &state, ctx());
    ZRV2_transform_2d t = scaled_turn(k, 0.5);
    set->adjust_transform(t, 1);
    EXPECT_NEAR(t.scale_part().factor(), k, 1e-12);
    EXPECT_EQ(t.tx, 1.0);
    EXPECT_EQ(t.rc1, 0.5);
  }
}

// The base radius setters count from the owner's radius (0 for an internal geometry) plus the change
// already made in the phase, so the transformed radius reaches the value; the ellipse setters do
// nothing unless both the value and the radius they count from are positive.
TEST_F(GeometryInterfaceTest, BaseRadiusSettersReachTheValueFromTheOwnersRadius) {
  auto* fake = app.add_circle(0.0, 0.0, 3.0);
  auto owned = ZRV2_geometry::construct_typed(fake, CIRCLE, &state, ctx(), 0);
  auto internal = ZRV2_geometry::construct_internal(CIRCLE, &state, ctx());
  state.phase = 1;
  for (ZRV2_geometry* g : {owned.get(), internal.get()}) {
    g->change_radius(0.5, 0);
    g->set_radius(5.0, 0);
    EXPECT_NEAR(g->circle_radius(1), 5.0, 1e-12);
    EXPECT_NEAR(g->circle_radius(0), g == owned.get() ? 3.0 : 0.0, 1e-12);
  }
  auto ellipse = ZRV2_geometry::construct_internal(ELLIPSE, &state, ctx());
  ellipse->set_major_radius(4.0, 0);  // counts from 0: nothing
  ellipse->set_minor_radius(2.0, 0);
  EXPECT_EQ(ellipse->ellipse_major_radius(1), 0.0);
  EXPECT_EQ(ellipse->ellipse_minor_radius(1), 0.0);
  ellipse->change_radius(1.0, 0);
  ellipse->set_major_radius(-4.0, 0);  // a value that is not positive: nothing
  EXPECT_NEAR(ellipse->ellipse_major_radius(1), 1.0, 1e-12);
  ellipse->set_major_radius(4.0, 0);  // counts from the change already made
  EXPECT_NEAR(ellipse->ellipse_major_radius(1), 4.0, 1e-12);
}

// Baking writes the transformed data as own data and resets the records; a set has no data to write
// and keeps its records (its motion lives only there).
TEST_F(GeometryInterfaceTest, BakeWritesOwnDataAndResetsRecordsExceptForSets) {
  state.phase = 1;
  const ZRV2_transform_2d move = quarter_turn_then(1.0, 2.0);  // (x, y) -> (y + 1, -x + 2)
  auto point = ZRV2_point::construct_at(V(3.0, 0.0), &state, ctx());
  auto line = ZRV2_line::construct_from_point_direction(V(0.0, 1.0), V(1.0, 0.0), &state, ctx());
  auto circle = ZRV2_circle::construct_from_centre_radius(V(1.0, 1.0), 2.0, &state, ctx());
  for (ZRV2_geometry* g : {static_cast<ZRV2_geometry*>(point.get()), static_cast<ZRV2_geometry*>(line.get()),
                           static_cast<ZRV2_geometry*>(circle.get())}) {
    g->apply_transform(move, 0);
    g->change_radius(0.5, 0);
    g->bake_transform();
    EXPECT_TRUE(g->all_records_identity()) << g->kind();
  }
  state.phase = 0;
  V v;
  expect_near(point->point_position(v, 0), 1.0, -1.0);
  expect_near(line->line_point(v, 0), 2.0, 2.0);
  expect_near(line->line_direction(v, 0), 0.0, -1.0);
  expect_near(circle->circle_center(v, 0), 2.0, 1.0);
  EXPECT_NEAR(circle->circle_radius(0), 2.5, 1e-12);
  for (int kind : {SET, SCALABLE_SET}) {
    auto set = kind == SET ? std::unique_ptr<ZRV2_geometry>(ZRV2_set::construct(nullptr, &state, ctx(), 1))
                           : std::unique_ptr<ZRV2_geometry>(ZRV2_scalable_set::construct(nullptr, &state, ctx(), 1));
    state.phase = 1;
    set->apply_transform(move, 0);
    set->bake_transform();
    EXPECT_NEAR(set->record(0).tx, 1.0, 1e-12) << kind;
    EXPECT_NEAR(set->record(0).s, 1.0, 1e-12) << kind;
  }
}

}  // namespace
}  // namespace geometry_test
