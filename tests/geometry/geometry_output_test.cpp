#include "geometry/objects/geometry_output.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "geometry/objects/point_line_circle.h"
#include "owner_fixture.h"

namespace zrv_test {
namespace {

constexpr double kSigma = 1e-3;

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The output callbacks, logged in arrival order with their values.
void cb_transform(const double* m, void* g) {
  callback_log().push_back("transform " + handle_text(g) + " " + number(m[2]) + " " + number(m[5]));
}
void cb_scale_transform(double k, void* g) {
  callback_log().push_back("scale_transform " + handle_text(g) + " " + number(k));
}
void cb_set_radius(double r, void* g) { callback_log().push_back("set_radius " + handle_text(g) + " " + number(r)); }
void cb_set_major(double r, void* g) {
  callback_log().push_back("set_major_radius " + handle_text(g) + " " + number(r));
}
void cb_set_minor(double r, void* g) {
  callback_log().push_back("set_minor_radius " + handle_text(g) + " " + number(r));
}
double cb_major(void*) { return 5.0; }
double cb_minor(void*) { return 3.0; }

using Log = std::vector<std::string>;

class GeometryOutputTest : public OwnerFixture {
 protected:
  GeometryOutputTest() {
    ZRV_frustum_function_table& t = app.table();
    t.transform = cb_transform;
    t.scale_transform = cb_scale_transform;
    t.set_radius = cb_set_radius;
    t.set_major_radius = cb_set_major;
    t.set_minor_radius = cb_set_minor;
    t.ellipse_major_radius = cb_major;
    t.ellipse_minor_radius = cb_minor;
    register_app();
    state.size_tolerance = kSigma;
    state.set_phase(2);
  }

  // Sets the current transform of the geometry: a translation, a rotation (c, s) and radius changes.
  static void move(ZRV2_geometry& g, double tx, double ty, double d1 = 0.0, double d2 = 0.0, double c = 1.0,
                   double s = 0.0) {
    ZRV2_transform_2d t(d1, d2, c, s, ZRV2_vector_2d(tx, ty));
    g.set_current_transform(t, 0);
  }
};

TEST_F(GeometryOutputTest, ReportsComeInTheirFixedOrder) {
  FakeGeometry* fc = app.add_circle(1.0, 1.0, 2.0, "C");
  FakeGeometry* fe = app.add_point(0.0, 0.0, "E");
  FakeGeometry* fs = app.add_point(0.0, 0.0, "S");

  // A circle that moved and grew: transform, then the new absolute radius.
  ZRV2_circle circle(fc, &state, context());
  circle.load_from_owner();
  move(circle, 1.0, -2.0, 0.5);
  EXPECT_TRUE(circle.output_result(0, 0));
  EXPECT_EQ(callback_log(), (Log{"transform C 1 -2", "set_radius C 2.5"}));

  // An ellipse that moved and changed both radii: transform, major, minor.
  callback_log().clear();
  auto ellipse = app_geometry(ELLIPSE, fe);
  move(*ellipse, 0.0, 3.0, 1.0, -1.0);
  EXPECT_TRUE(ellipse->output_result(0, 0));
  EXPECT_EQ(callback_log(), (Log{"transform E 0 3", "set_major_radius E 6", "set_minor_radius E 2"}));

  // A scalable set that scaled and moved: scale_transform before transform.
  callback_log().clear();
  auto set = app_geometry(SCALABLE_SET, fs);
  ZRV2_transform_2d t(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.5, 0.0));
  t.scale_about_origin(2.0);
  set->set_current_transform(t, 0);
  EXPECT_TRUE(set->output_result(0, 0));
  EXPECT_EQ(callback_log(), (Log{"scale_transform S 2", "transform S 1 0"}));

  // Reporting the same unchanged geometry again reports the same values again.
  callback_log().clear();
  EXPECT_TRUE(set->output_result(0, 0));
  EXPECT_EQ(callback_log(), (Log{"scale_transform S 2", "transform S 1 0"}));
}

TEST_F(GeometryOutputTest, RadiusChangeCountsFromAFifthOfTheSizeTolerance) {
  FakeGeometry* fc = app.add_circle(0.0, 0.0, 2.0, "C");
  ZRV2_circle circle(fc, &state, context());
  circle.load_from_owner();
  struct Case {
    double change;
    Log expected;
  };
  const Case cases[] = {
      {0.19 * kSigma, {}},
      {-0.19 * kSigma, {}},
      {0.2 * kSigma, {"set_radius C 2.0002"}},
      {-0.2 * kSigma, {"set_radius C 1.9998"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    callback_log().clear();
    move(circle, 0.0, 0.0, c.change);
    EXPECT_TRUE(circle.output_result(0, 0));
    EXPECT_EQ(callback_log(), c.expected);
  }
  EXPECT_FALSE(zrv2_radius_change_counts(0.19 * kSigma, kSigma));
  EXPECT_TRUE(zrv2_radius_change_counts(0.2 * kSigma, kSigma));
}

TEST_F(GeometryOutputTest, SmallMotionsAreNotReported) {
  FakeGeometry* fp = app.add_point(0.0, 0.0, "P");
  ZRV2_point point(fp, &state, context());
  const double eps = ZRV2_manager_globals::kRelativeTolerance;
  struct Case {
    double tx, ty, c, s;
    bool reported;
  };
  const Case cases[] = {
      {0.6 * kSigma, 0.7 * kSigma, 1.0, 0.0, false},  // shorter than sigma
      {0.8 * kSigma, 0.7 * kSigma, 1.0, 0.0, true},
      {0.0, 0.0, 1.0, 0.5 * eps, false},  // turn below eps
      {0.0, 0.0, 0.6, 0.8, true},
  };
  for (const Case& c : cases) {
    callback_log().clear();
    move(point, c.tx, c.ty, 0.0, 0.0, c.c, c.s);
    EXPECT_TRUE(point.output_result(0, 0));
    EXPECT_EQ(callback_log().size(), c.reported ? 1u : 0u) << c.tx << " " << c.s;
  }
  // A point never reports a size, even with a large radius change in its transform.
  callback_log().clear();
  move(point, 0.0, 0.0, 1.0, 1.0);
  EXPECT_TRUE(point.output_result(0, 0));
  EXPECT_TRUE(callback_log().empty());
}

TEST_F(GeometryOutputTest, EllipseMinorOnlyAndUniScalableSet) {
  FakeGeometry* fe = app.add_point(0.0, 0.0, "E");
  FakeGeometry* fu = app.add_point(0.0, 0.0, "U");
  auto ellipse = app_geometry(ELLIPSE, fe);
  move(*ellipse, 0.0, 0.0, 0.0, 0.5);
  ellipse->output_result(0, 0);
  EXPECT_EQ(callback_log(), (Log{"set_minor_radius E 3.5"}));

  // A pure uniform scaling: the scale part alone makes the transform non-identity.
  callback_log().clear();
  auto uniset = app_geometry(UNI_SCALABLE_SET, fu);
  ZRV2_transform_2d t;
  t.scale_about_origin(1.5);
  uniset->set_current_transform(t, 0);
  EXPECT_TRUE(uniset->output_result(0, 0));
  EXPECT_EQ(callback_log(), (Log{"scale_transform U 1.5", "transform U 0 0"}));
}

// A member of a scaled set holds the set's scale in its transform (here: a shift by (0.5, 0), then
// scale 2 about the origin: p -> 2 p + (1, 0)). Its owner hears a rigid motion that takes the centre where the scale
// took it, and the radii scaled with it; a fixed-radius circle keeps its radius.
TEST_F(GeometryOutputTest, MembersOfAScaledSetReportTheirRadiiScaled) {
  ZRV2_transform_2d t(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.5, 0.0));
  t.scale_about_origin(2.0);
  FakeGeometry* fc = app.add_circle(1.0, 1.0, 2.0, "C");
  ZRV2_circle circle(fc, &state, context());
  circle.load_from_owner();
  circle.set_current_transform(t, 0);
  EXPECT_TRUE(circle.output_result(0, 0));
  EXPECT_EQ(callback_log(), (Log{"transform C 2 1", "set_radius C 4"}));

  // The ellipse's centre (asked of nobody here) is the origin, which the scale leaves in place.
  callback_log().clear();
  auto ellipse = app_geometry(ELLIPSE, app.add_point(0.0, 0.0, "E"));
  ZRV2_transform_2d pure;
  pure.scale_about_origin(2.0);
  ellipse->set_current_transform(pure, 0);
  EXPECT_TRUE(ellipse->output_result(0, 0));
  EXPECT_EQ(callback_log(), (Log{"set_major_radius E 10", "set_minor_radius E 6"}));

  callback_log().clear();
  auto fixed = app_geometry(FIXED_RADIUS_CIRCLE, app.add_circle(1.0, 1.0, 2.0, "F"));
  fixed->set_current_transform(t, 0);
  EXPECT_TRUE(fixed->output_result(0, 0));
  EXPECT_EQ(callback_log(), (Log{"transform F 2 1"}));
}

TEST_F(GeometryOutputTest, ProfileOwnedGeometryReportsToTheProviderOnly) {
  install_provider();
  int token = 0;
  auto circle = std::make_unique<ZRV2_circle>(&token, &state, context());
  circle->make_profile_owned();
  circle->set_circle_data(ZRV2_vector_2d(0.0, 0.0), 4.0);
  provider.name(&token, "K");
  move(*circle, 2.0, 0.0, 0.25);
  EXPECT_TRUE(circle->output_result(0, 1));
  EXPECT_EQ(provider.calls, (Log{"transform K", "set_radius K"}));
  ASSERT_EQ(provider.transforms.size(), 1u);
  EXPECT_EQ(provider.transforms[0].tx, 2.0);
  ASSERT_EQ(provider.values.size(), 1u);
  EXPECT_DOUBLE_EQ(provider.values[0], 4.25);  // the new absolute radius
  // The owner flag 0 on a profile geometry has no application handle: nothing is sent.
  EXPECT_TRUE(circle->output_result(0, 0));
  EXPECT_TRUE(callback_log().empty());
  EXPECT_TRUE(app.missing_functions().empty());
}

TEST_F(GeometryOutputTest, RelativeTransformsAndOffsetsAnswerForThemselves) {
  FakeGeometry* fr = app.add_point(0.0, 0.0, "R");
  auto relative = app_geometry(RELATIVE_TRANSFORM, fr);
  EXPECT_FALSE(relative->output_result(0, 0));  // identity and not kind 1: nothing to report
  move(*relative, 1.0, 0.0);
  EXPECT_TRUE(relative->output_result(0, 0));
  ASSERT_EQ(callback_log().size(), 1u);  // one transform, no radius reports

  callback_log().clear();
  auto offset = app_geometry(OFFSET_PARAMETRIC, fr);
  move(*offset, 1.0, 0.0, 1.0);
  EXPECT_FALSE(offset->output_result(0, 0));  // the base offset report answers 0
  EXPECT_TRUE(callback_log().empty());
}

TEST_F(GeometryOutputTest, GeometryWithoutContextOrSolveStateReportsNothing) {
  ZRV2_geometry bare(CIRCLE, nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(bare.output_result(0, 0));
  EXPECT_TRUE(bare.output_result(0, 1));
  EXPECT_TRUE(callback_log().empty());
}

}  // namespace
}  // namespace zrv_test
