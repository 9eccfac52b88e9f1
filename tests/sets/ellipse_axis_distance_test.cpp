// An ellipse held by a concentric, a distance and an angle is resized along one axis only when the
// distance is measured along an axis of the turned ellipse.

#include "nodes/graph_walk_fixture.h"

#include "sets/closed_form_placement.h"
#include "support/fake_ellipses.h"

namespace {

using graph_test::GraphTest;

class EllipseAxisDistanceTest : public GraphTest {
 protected:
  ZRV2_g_node* ellipse() {
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(system);
    ZRV2_g_node* const e = add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 3, 1), kGKindEllipse);
    e->direction_class = 1;
    return e;
  }
};

TEST_F(EllipseAxisDistanceTest, DistanceToALineCountsAlongAnAxisOnlyAcrossTheEllipse) {
  ZRV2_g_node* const e = ellipse();
  ZRV2_g_node* const fc = point();
  ZRV2_g_node* const a = line();
  const struct {
    std::int32_t line_class;
    int along_axis;
  } cases[] = {{-1, 1}, {1, 0}, {0, 0}, {2, 0}};
  for (const auto& c : cases) {
    ZRV2_g_node* const d = line(0, 1);
    d->direction_class = c.line_class;
    EXPECT_EQ(zrv2_ellipse_concentric_chirality(e, fc, d, a), c.along_axis) << "line class " << c.line_class;
    d->erase();
  }
  EXPECT_EQ(zrv2_has_settled_centre(a), 0);
  expect_no_marks();
}

// The distance point lies on the angle's line through the concentric centre; a settled point counts
// only while that line runs along an axis of the ellipse.
TEST_F(EllipseAxisDistanceTest, DistancePointOnTheAngleLineThroughTheCentre) {
  ZRV2_g_node* const e = ellipse();
  const struct {
    const char* name;
    bool line_on_centre;
    bool line_on_point;
    bool point_settled;
    std::int32_t angle_line_class;
    int along_axis;
  } cases[] = {
      {"free point on the line through the centre", true, true, false, 0, 1},
      {"settled point, line off the axes", true, true, true, 0, 0},
      {"settled point, line along the major axis", true, true, true, 1, 1},
      {"settled point, line along the minor axis", true, true, true, -1, 1},
      {"line misses the centre", false, true, false, 0, 0},
      {"line misses the point", true, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    ZRV2_g_node* const fc = point();
    ZRV2_g_node* const d = point(4, 0);
    ZRV2_g_node* const a = line();
    a->direction_class = c.angle_line_class;
    d->status = c.point_settled ? WELL_DEF : UNKNOWN;
    if (c.line_on_centre) join(a, fc, COINCIDENT);
    if (c.line_on_point) join(a, d, COINCIDENT);
    EXPECT_EQ(zrv2_has_settled_centre(d), c.point_settled ? 1 : 0) << c.name;
    EXPECT_EQ(zrv2_ellipse_concentric_chirality(e, fc, d, a), c.along_axis) << c.name;
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    for (ZRV2_g_node* g : {fc, d, a}) g->erase();
  }
  expect_no_marks();
}

// A circle stands for its centre point: settled through that point, on the angle line through it.
TEST_F(EllipseAxisDistanceTest, DistanceCircleIsReadAtItsCentrePoint) {
  ZRV2_g_node* const e = ellipse();
  ZRV2_g_node* const fc = point();
  ZRV2_g_node* const a = line();
  ZRV2_g_node* const c = circle();
  ZRV2_g_node* const centre = point(4, 0);
  join(c, centre, CONCENTRIC);
  join(a, fc, COINCIDENT);
  EXPECT_EQ(zrv2_ellipse_concentric_chirality(e, fc, c, a), 0);  // the line misses the centre point
  join(a, centre, COINCIDENT);
  centre->status = UNKNOWN;
  EXPECT_EQ(zrv2_has_settled_centre(c), 0);
  EXPECT_EQ(zrv2_ellipse_concentric_chirality(e, fc, c, a), 1);
  centre->status = WELL_DEF;
  EXPECT_EQ(zrv2_has_settled_centre(c), 1);
  EXPECT_EQ(zrv2_ellipse_concentric_chirality(e, fc, c, a), 0);  // the line is off the axes
  a->direction_class = -1;
  EXPECT_EQ(zrv2_ellipse_concentric_chirality(e, fc, c, a), 1);
  expect_no_marks();
}

}  // namespace
