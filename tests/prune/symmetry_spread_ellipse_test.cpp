// Symmetry spread through an ellipse on the axis. The fixed circle A (radius 2) and B mirror each
// other about the fixed line X (x = 0); the fixed ellipse L (centre (0, 0), radii 4 and 1) is its own
// mirror image, with its major direction across X or along it. The point G lies on A and on L, H on B
// and on L. A meets L four times, and two of the meetings lie on one side of the line joining the
// centres of A and L, so the side test alone does not tell them apart: G is put on one of them and H
// on the mirror image of either that one or the other. Only the first pair is a mirror pair, and
// only there the spread rule adds the symmetry of G and H.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_spread.h"
#include "support/circle_ellipse_meetings.h"
#include "support/fake_ellipses.h"

namespace {

using zrv_test::EqualDistanceSketch;

using zrv_test::Place;

constexpr double kMajor = 4.0, kMinor = 1.0, kRadius = 2.0;

struct EllipseCase {
  const char* name;
  Place major;        // L's major direction (unit)
  Place centre;       // A's centre
  double g_lo, g_hi;  // the parameter bracket (degrees) of the meeting that G takes
  double h_lo, h_hi;  // and of the meeting whose mirror image H takes
  int added;
};

Place meeting(const EllipseCase& c, double lo, double hi) {
  const zrv_test::EllipseShape shape{{0, 0}, c.major, kMajor, kMinor};
  return zrv_test::circle_ellipse_meeting(shape, c.centre, kRadius, lo, hi);
}

// The sketch with the application's ellipse callbacks; the fake ellipses' radii go with the test.
class EllipseSpreadSketch : public EqualDistanceSketch {
 protected:
  EllipseSpreadSketch() {
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
  }
  ~EllipseSpreadSketch() override { zrv_test::ellipse_minor_radii().clear(); }
};

class SpreadThroughEllipseTest : public EllipseSpreadSketch, public ::testing::WithParamInterface<EllipseCase> {};

TEST_P(SpreadThroughEllipseTest, MeetingsWithTheEllipseMustMirrorEachOther) {
  const EllipseCase c = GetParam();
  const Place pg = meeting(c, c.g_lo, c.g_hi);
  const Place ph = meeting(c, c.h_lo, c.h_hi);
  // Both meetings lie on one side of the line through the centres of A and L.
  const auto side = [&](Place p) { return c.centre.x * p.y - c.centre.y * p.x; };
  ASSERT_GT(side(pg) * side(ph), 0.0);
  const Node x = line(0, 0, 0, 1, true);
  const Node l = add(zrv_test::add_ellipse(app, 0, 0, c.major.x, c.major.y, kMajor, kMinor), true);
  const Node centre = point(0, 0, true);
  const Node a = circle(c.centre.x, c.centre.y, kRadius, true);
  const Node b = circle(-c.centre.x + 0.2, c.centre.y - 0.1, kRadius + 0.1);
  const Node g = point(pg.x, pg.y);
  const Node hp = point(-ph.x, ph.y);
  // L lies on X: its centre is on X and its major direction across it or along it.
  join(ZRV_CONCENTRIC, centre, l);
  join(ZRV_COINCIDENT, centre, x);
  join(c.major.x != 0.0 ? ZRV_PERPENDICULAR : ZRV_PARALLEL, l, x);
  symmetric(a, b, x);
  join(ZRV_COINCIDENT, g, a);
  join(ZRV_COINCIDENT, g, l);
  join(ZRV_COINCIDENT, hp, b);
  join(ZRV_COINCIDENT, hp, l);
  set_up_stars_and_probe([&] {
    ZRV2_star_node* const star = star_of(a, b, x);
    ASSERT_NE(star, nullptr);
    ASSERT_EQ(l.node->mirrors_through(l.node, x.node), 1);
    ZRV2_stack<ZRV2_d_node> work;
    EXPECT_EQ(zrv2_propagate_symmetry_to_neighbours(star->first_spoke, &root()->internal_d_list, work), c.added);
    EXPECT_EQ(g.node->mirrors_through(hp.node, x.node), c.added);
    EXPECT_EQ(static_cast<int>(work.count()), c.added);
  });
}

INSTANTIATE_TEST_SUITE_P(Contacts, SpreadThroughEllipseTest,
                         ::testing::Values(EllipseCase{"across_mirrored", {1, 0}, {-1, 0.5}, 120, 160, 120, 160, 1},
                                           EllipseCase{
                                               "across_other_meeting", {1, 0}, {-1, 0.5}, 120, 160, 200, 250, 0},
                                           EllipseCase{"along_mirrored", {0, 1}, {-0.5, 1}, 20, 60, 20, 60, 1},
                                           EllipseCase{"along_other_meeting", {0, 1}, {-0.5, 1}, 20, 60, 290, 330, 0}),
                         [](const ::testing::TestParamInfo<EllipseCase>& info) { return info.param.name; });

// Ellipses G and H touch the mirrored circles A and B, then L and M, then N and R (each pair mirror
// images about X). Three contacts leave G two of its five freedoms, more than the last pair takes, so
// G and H are known as mirror images only when an ellipse E, already G's (or H's) image about X,
// touches the other one.
struct LooseEllipseCase {
  const char* name;
  bool image_of_g;  // E is G's image (else H's)
  bool touches;     // E touches the other ellipse
  int added;
};

class SpreadLooseEllipsesTest : public EllipseSpreadSketch, public ::testing::WithParamInterface<LooseEllipseCase> {};

TEST_P(SpreadLooseEllipsesTest, AnEllipseImageTouchingThePartnerTellsTheMirror) {
  const LooseEllipseCase c = GetParam();
  const auto ellipse = [&](double cx, double cy) { return add(zrv_test::add_ellipse(app, cx, cy, 1, 0, 2, 1), false); };
  const Node x = line(0, 0, 0, 1, true);
  const Node a = circle(-3, 0, 1, true);
  const Node b = circle(3.2, 0.1, 1.1);
  const Node l = circle(-7, 3, 1, true);
  const Node m = circle(7.1, 3.2, 1);
  const Node n = circle(-3, 6, 1, true);
  const Node r = circle(3.1, 5.9, 1);
  const Node g = ellipse(-3, 3);
  const Node hh = ellipse(3.2, 3.1);
  const Node e = ellipse(c.image_of_g ? 3 : -3, -3);
  symmetric(a, b, x);
  symmetric(l, m, x);
  symmetric(n, r, x);
  join(ZRV_TANGENT, g, a);
  join(ZRV_TANGENT, hh, b);
  join(ZRV_TANGENT, g, l);
  join(ZRV_TANGENT, hh, m);
  join(ZRV_TANGENT, g, n);
  join(ZRV_TANGENT, hh, r);
  symmetric(c.image_of_g ? g : hh, e, x);
  if (c.touches) join(ZRV_TANGENT, e, c.image_of_g ? hh : g);
  set_up_stars_and_probe([&] {
    ZRV2_star_node* const star = star_of(a, b, x);
    ASSERT_NE(star, nullptr);
    ASSERT_EQ(g.node->mirrors_through(hh.node, x.node), 0);
    ZRV2_stack<ZRV2_d_node> work;
    EXPECT_EQ(zrv2_propagate_symmetry_to_neighbours(star->first_spoke, &root()->internal_d_list, work), c.added);
    EXPECT_EQ(g.node->mirrors_through(hh.node, x.node), c.added);
  });
}

INSTANTIATE_TEST_SUITE_P(Contacts, SpreadLooseEllipsesTest,
                         ::testing::Values(LooseEllipseCase{"image_of_g_touches_h", true, true, 1},
                                           LooseEllipseCase{"image_of_h_touches_g", false, true, 1},
                                           LooseEllipseCase{"image_touches_nothing", true, false, 0}),
                         [](const ::testing::TestParamInfo<LooseEllipseCase>& info) { return info.param.name; });

}  // namespace
