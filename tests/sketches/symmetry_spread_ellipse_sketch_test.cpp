// Two points on an ellipse that lies on a mirror axis, solved through the ZRV_ interface from moved
// starts. The fixed circle A (centre (-1, 0.5), radius 2) and B mirror each other about the fixed
// line X (x = 0); the fixed ellipse L (centre (0, 0) on X, major radius 4 across X, minor radius 1) is
// its own image. G lies on A and on L, H on B and on L. A meets L twice on one side of the line
// joining the centres of A and L (at 138 and 230 degrees); G starts near the first. When H starts
// near the mirror image of G's meeting, the pair is a mirror pair: the spread rule adds their
// symmetry, H's ties go as its repeats and H ends on G's image. When H starts near the mirror image
// of the other meeting, nothing is added and H stays on its own meeting. The test measures the
// solved positions itself.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/ellipse_symmetry_fixture.h"
#include "support/circle_ellipse_meetings.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::Place;

class SpreadThroughEllipseSketch : public zrv_test::EllipseSymmetrySketch {
 protected:
  int spread_changes() const {
    const auto it = watcher.changes.find(zrv2_loop_position(40));
    return it != watcher.changes.end() ? it->second : 0;
  }
};

TEST_F(SpreadThroughEllipseSketch, PointsOnAnEllipseOnTheAxisAreMirroredOnlyAtMirroredMeetings) {
  const zrv_test::EllipseShape shape{{0, 0}, {1, 0}, 4, 1};
  const Place centre_a{-1, 0.5};
  const double radius = 2;
  const Place meeting_g = zrv_test::circle_ellipse_meeting(shape, centre_a, radius, 120, 160);
  const Place other = zrv_test::circle_ellipse_meeting(shape, centre_a, radius, 200, 250);
  struct Case {
    const char* name;
    Place h_target;  // the meeting of B and L that H should end on
    bool mirrored;
  };
  const Case cases[] = {{"near the image of G's meeting", {-meeting_g.x, meeting_g.y}, true},
                        {"near the image of the other meeting", {-other.x, other.y}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const x = app.add_line(0, 0, 0, 1);
    FakeGeometry* const l = zrv_test::add_ellipse(app, 0, 0, 1, 0, shape.major_radius, shape.minor_radius);
    FakeGeometry* const o = app.add_point(0, 0);
    FakeGeometry* const a = app.add_circle(centre_a.x, centre_a.y, radius);
    FakeGeometry* const b = app.add_circle(1.2, 0.4, 2.1);
    FakeGeometry* const g = app.add_point(meeting_g.x + 0.05, meeting_g.y - 0.04);
    FakeGeometry* const hp = app.add_point(c.h_target.x - 0.05, c.h_target.y + 0.04);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const nl = add(l, true);
    ZRV2_g_node* const no = add(o, true);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const ng = add(g);
    ZRV2_g_node* const nh = add(hp);
    constrain(ZRV_CONCENTRIC, 0, o, no, l, nl);
    constrain(ZRV_COINCIDENT, 0, o, no, x, nx);
    constrain(ZRV_PERPENDICULAR, 0, l, nl, x, nx);
    mirror(a, na, b, nb, nx);
    ZRV2_d_node* const g_ties[2] = {constrain(ZRV_COINCIDENT, 0, g, ng, a, na),
                                    constrain(ZRV_COINCIDENT, 0, g, ng, l, nl)};
    ZRV2_d_node* const h_ties[2] = {constrain(ZRV_COINCIDENT, 0, hp, nh, b, nb),
                                    constrain(ZRV_COINCIDENT, 0, hp, nh, l, nl)};
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(spread_changes() > 0, c.mirrored);
    for (ZRV2_d_node* d : g_ties) EXPECT_FALSE(watcher.released(d));
    for (ZRV2_d_node* d : h_ties) EXPECT_EQ(watcher.released(d), c.mirrored);
    for (ZRV2_d_node* d : g_ties) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    for (ZRV2_d_node* d : h_ties) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    // B is A's image; G and H sit on their meetings.
    EXPECT_NEAR(b->x, -centre_a.x, 1e-7);
    EXPECT_NEAR(b->y, centre_a.y, 1e-7);
    EXPECT_NEAR(b->radius, radius, 1e-7);
    EXPECT_NEAR(g->x, meeting_g.x, 1e-7);
    EXPECT_NEAR(g->y, meeting_g.y, 1e-7);
    EXPECT_NEAR(hp->x, c.h_target.x, 1e-7);
    EXPECT_NEAR(hp->y, c.h_target.y, 1e-7);
    clear();
  }
}

}  // namespace
