/*
 * Checks the transforms that carry one geometry onto another, first for single pairs of lines,
 * circles and patterns, then for pairs steered by guide geometry. Each test asks for a transform
 * and probes it with a known point or direction, so the expected numbers can be worked out by
 * hand. Changes of radius or pattern step are read from rc1, apart from the motion. The guided
 * calls also return 1 or 0, and a 0 does not always mean that the transform was left unset.
 */
#include <cmath>

#include "geometry/objects/geometry_moves.h"
#include "geometry/objects/pattern_geometry.h"
#include "resolve/coincidence_steps.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

class TransformOntoTest : public ResolveFixture {
 protected:
  // The returned settings hold addresses, not values, so the tolerances are copied into fixture
  // members that outlive this call; pointers to locals would dangle.
  ZRV2_coincidence_settings settings() {
    lin_ = lin();
    ang_ = ang();
    rel_ = ctx()->relative_tolerance;
    ZRV2_coincidence_settings s;
    s.linear_resolution = &lin_;
    s.angular_resolution = &ang_;
    s.relative_tolerance = &rel_;
    return s;
  }
  // Storage behind the pointers from settings(). It is shared by every settings object of one
  // fixture, so a later call rewrites what earlier ones read.
  double lin_ = 0.0;
  double ang_ = 0.0;
  double rel_ = 0.0;
};

TEST_F(TransformOntoTest, LineKeepsItsSenseUnlessTheSenseIsGiven) {
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto m = line(3.0, 2.0, -1.0, 0.0);  // antiparallel
  ZRV2_transform_2d t;
  l->transform_onto(m.get(), t);
  expect_near(turned(t, 1.0, 0.0), 1.0, 0.0);
  // Only y is checked: m is the line y = 2, and any x still lies on it.
  EXPECT_NEAR(moved(t, 0.0, 0.0).y, 2.0, 1e-9);

  ZRV2_transform_2d u;
  l->transform_onto_with_sense(m.get(), 1, u);
  expect_near(turned(u, 1.0, 0.0), -1.0, 0.0);
  EXPECT_NEAR(moved(u, 0.0, 0.0).y, 2.0, 1e-9);

  ZRV2_transform_2d v;
  l->transform_onto_with_sense(m.get(), 0, v);  // onto the reverse of m: keeps +x
  expect_near(turned(v, 1.0, 0.0), 1.0, 0.0);
}

TEST_F(TransformOntoTest, CirclesChangeTheirRadiusFixedRadiusCirclesOnlyMove) {
  auto c = circle(0.0, 0.0, 1.0);
  auto d = circle(4.0, 1.0, 2.5);
  ZRV2_transform_2d t;
  c->transform_onto(d.get(), t);
  expect_near(moved(t, 0.0, 0.0), 4.0, 1.0);
  // rc1 carries the difference of the radii, 2.5 - 1.0 = 1.5, not the target radius or a ratio.
  EXPECT_NEAR(t.rc1, 1.5, 1e-12);

  auto fixed = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(0.0, 0.0), 1.0, &state, ctx());
  // Only the moving circle is fixed; its centre must still reach (4, 1) although the radii differ.
  fixed->set_kind(FIXED_RADIUS_CIRCLE);
  ZRV2_transform_2d u;
  fixed->transform_onto(d.get(), u);
  expect_near(moved(u, 0.0, 0.0), 4.0, 1.0);
  EXPECT_EQ(u.rc1, 0.0);
}

TEST_F(TransformOntoTest, LinearPatternTurnsAndTakesTheStep) {
  ZRV2_linear_pattern a(nullptr, ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  ZRV2_linear_pattern b(nullptr, ZRV2_vector_2d(0.0, 1.0), &state, ctx());
  a.set_pattern_value_data(2.0);
  b.set_pattern_value_data(5.0);
  ZRV2_transform_2d t;
  a.transform_onto(&b, t);
  expect_near(turned(t, 1.0, 0.0), 0.0, 1.0);
  // The step difference, 5.0 - 2.0 = 3.0, travels in rc1 just as a radius change does.
  EXPECT_NEAR(t.rc1, 3.0, 1e-12);
}

TEST_F(TransformOntoTest, PerpendicularSenseFollowsTheAlignmentCode) {
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto h = line(0.0, 0.0, 1.0, 0.0);
  // Codes 1, 2 keep H's direction r when the flag is set and turn onto n(r) = (0, -1); codes 3, 4
  // reverse it; a clear flag reverses the choice.
  struct Case {
    int code;
    int flag;
    double y;
  };
  // Two reversals cancel: code 3 with a clear flag ends at (0, -1), the same as code 1 with a set
  // flag.
  const Case cases[] = {{1, 1, -1.0}, {2, 1, -1.0}, {3, 1, 1.0}, {4, 1, 1.0}, {1, 0, 1.0}, {3, 0, -1.0}};
  for (const Case& c : cases) {
    ZRV2_transform_2d t;
    l->rotate_perpendicular_to_sense(h.get(), c.code, c.flag, t);
    expect_near(turned(t, 1.0, 0.0), 0.0, c.y);
  }
}

TEST_F(TransformOntoTest, GuidedLineCoincidence) {
  auto s = settings();
  // Point guides: line A with point C onto line B with point D.
  auto a = line(0.0, 0.0, 1.0, 0.0);
  auto b = line(0.0, 5.0, 0.0, 1.0);
  auto c = point(2.0, 0.0);
  auto d = point(0.0, 8.0);
  ZRV2_transform_2d t;
  EXPECT_EQ(zrv2_coincide_line_with_guide(t, a.get(), b.get(), c.get(), d.get(), s, 1), 1);
  expect_near(moved(t, 2.0, 0.0), 0.0, 8.0);
  expect_near(turned(t, 1.0, 0.0), 0.0, 1.0);
  auto far = point(9.0, 9.0);
  ZRV2_transform_2d u;
  // D lies on B, but this guide is 9 away from A, and a rigid motion keeps that distance, so no
  // solution exists.
  EXPECT_EQ(zrv2_coincide_line_with_guide(u, a.get(), b.get(), far.get(), d.get(), s, 1), 0);

  // Line guides crossing the lines: A meets C at (3, 0), B meets D at (0, 7).
  auto cl = line(3.0, -1.0, 0.0, 1.0);
  auto dl = line(-1.0, 7.0, 1.0, 0.0);
  ZRV2_transform_2d v;
  EXPECT_EQ(zrv2_coincide_line_with_guide_line(v, a.get(), b.get(), cl.get(), dl.get(), s, 1), 1);
  expect_near(moved(v, 3.0, 0.0), 0.0, 7.0);
  // A guide line that the motion cannot carry onto its partner.
  auto slanted = line(-1.0, 7.0, 1.0, 1.0);
  ZRV2_transform_2d w;
  // The guide at A stands at 90 degrees to it and the slanted one at 45 degrees to B; a rigid
  // motion cannot change the angle.
  EXPECT_EQ(zrv2_coincide_line_with_guide_line(w, a.get(), b.get(), cl.get(), slanted.get(), s, 1), 0);
}

TEST_F(TransformOntoTest, GuideLinesParallelToTheLinesFallBackOnTheLinesThemselves) {
  auto s = settings();
  ZRV2_transform_2d t;
  // Parallel guides have no crossing point to fix the slide along the line, so the result is 0,
  // yet t must still carry the first line onto the second.
  EXPECT_EQ(
      zrv2_coincide_lines_with_guides(t, ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(0.0, 4.0), ZRV2_vector_2d(1.0, 0.0),
                                      ZRV2_vector_2d(1.0, 0.0), ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(0.0, 5.0),
                                      ZRV2_vector_2d(1.0, 0.0), ZRV2_vector_2d(1.0, 0.0), s, 1),
      0);
  expect_near(moved(t, 0.0, 0.0), 0.0, 4.0);  // pure normal translation: the lines are parallel

  // Skew lines with parallel guides: a rotation about the meeting point of the lines.
  ZRV2_transform_2d u;
  EXPECT_EQ(
      zrv2_coincide_lines_with_guides(u, ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(2.0, 0.0), ZRV2_vector_2d(1.0, 0.0),
                                      ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(0.0, 0.0),
                                      ZRV2_vector_2d(1.0, 0.0), ZRV2_vector_2d(0.0, 1.0), s, 1),
      0);
  // The lines y = 0 and x = 2 meet at (2, 0), which has to stay put while +x turns to +y.
  expect_near(moved(u, 2.0, 0.0), 2.0, 0.0);
  expect_near(turned(u, 1.0, 0.0), 0.0, 1.0);
}

TEST_F(TransformOntoTest, GuidedPointCoincidence) {
  auto s = settings();
  auto a = point(0.0, 0.0);
  auto b = point(10.0, 0.0);
  auto c = point(1.0, 0.0);
  auto d = point(10.0, 1.0);
  ZRV2_transform_2d t;
  // C is 1 from A and D is 1 from B, so a quarter turn about A followed by the move to B takes (1,
  // 0) to (10, 1).
  EXPECT_EQ(zrv2_coincide_point_with_guide_point(t, a.get(), b.get(), c.get(), d.get(), s, 1), 1);
  expect_near(moved(t, 1.0, 0.0), 10.0, 1.0);
  ZRV2_transform_2d u;
  // Same geometry as above; the last argument alone turns the result to 0.
  EXPECT_EQ(zrv2_coincide_point_with_guide_point(u, a.get(), b.get(), c.get(), d.get(), s, 0), 0);

  auto cl = line(0.0, 3.0, 1.0, 0.0);
  auto dl = line(7.0, 0.0, 0.0, 1.0);
  ZRV2_transform_2d v;
  EXPECT_EQ(zrv2_coincide_point_with_guide_line(v, a.get(), b.get(), cl.get(), dl.get(), s, 1), 1);
  // Both guide lines are 3 from their points. The quarter turn sends the offset (0, 3) to (-3, 0),
  // and 10 - 3 = 7 is the x of the second guide; the opposite turn would give 13.
  expect_near(turned(v, 1.0, 0.0), 0.0, 1.0);

  // The coincidence transform of the geometry model uses the same steps.
  ZRV2_transform_2d w;
  // Takes no settings, and must agree with the guided point call on the same four points.
  EXPECT_EQ(zrv2_coincidence_transform(w, a.get(), b.get(), c.get(), d.get(), 1), 1);
  expect_near(moved(w, 1.0, 0.0), 10.0, 1.0);
}

}  // namespace
}  // namespace resolve_test
