// Three sub-rules of the point-symmetry tail rule, each judged on its own right after the stars are
// set up, on the first SYMMETRY spoke of the symmetry of P and Q about the fixed axis X (x = 0).
// Each has a case where the rule fires and a near miss where it does not.

#include <gtest/gtest.h>

#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetric_points_fixed.h"

namespace {

using zrv_test::EqualDistanceSketch;

class SymmetricPointsFixedRulesTest : public EqualDistanceSketch {};

// P and Q lie on the chord L (y = 1, across X) through the fixed point D on X; P lies on the fixed
// line F (x = -2) and Q on the fixed line T parallel to F. When T is as far from D as F is, Q's place
// on T follows from the mirror, and Q's coincidence with T goes.
TEST_F(SymmetricPointsFixedRulesTest, PointOnAParallelLineAtTheMirroredDistance) {
  struct Case {
    const char* name;
    double t_at;  // T is the line x = t_at
    bool pruned;
  };
  for (const Case c : {Case{"mirrored distance", 2.0, true}, Case{"other distance", 2.5, false}}) {
    SCOPED_TRACE(c.name);
    const Node x = line(0, 0, 0, 1, true);
    const Node l = line(0, 1, 1, 0);
    const Node d = point(0, 1, true);
    const Node f = line(-2, 0, 0, 1, true);
    const Node t = line(c.t_at, 0, 0, 1, true);
    const Node p = point(-2, 1);
    const Node q = point(2, 1);
    join(ZRV_PERPENDICULAR, l, x);
    join(ZRV_PARALLEL, t, f);
    join(ZRV_COINCIDENT, d, l);
    join(ZRV_COINCIDENT, d, x);
    join(ZRV_COINCIDENT, p, l);
    join(ZRV_COINCIDENT, q, l);
    join(ZRV_COINCIDENT, p, f);
    ZRV2_d_node* const q_on_t = join(ZRV_COINCIDENT, q, t);
    symmetric(p, q, x);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const star = star_of(p, q, x);
      ASSERT_NE(star, nullptr);
      ASSERT_FALSE(released(q_on_t));
      EXPECT_EQ(zrv2_prune_mirror_point_on_parallel_line(star->first_spoke), c.pruned ? 1 : 0);
      EXPECT_EQ(released(q_on_t), c.pruned);
    });
    restart();
  }
}

// P is mirrored onto the fixed point A' about B (y = 0, across X) and Q onto the fixed point D'
// about B too. A' and D' lie across X's fixed direction from each other, so the direction part of
// P and Q's symmetry follows and its star gives up that part (state 1). Without B's right angle to X
// nothing is known about the directions.
TEST_F(SymmetricPointsFixedRulesTest, FixedMirrorPairAcrossTheAxisDirection) {
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across ? "B across X" : "B free");
    const Node x = line(0, 0, 0, 1, true);
    const Node b = line(0, 0.2, 1, 0.1);
    const Node p = point(-1, 2);
    const Node q = point(1, 2);
    const Node a_image = point(-1, -2, true);
    const Node d_image = point(1, -2, true);
    if (across) join(ZRV_PERPENDICULAR, b, x);
    symmetric(p, q, x);
    symmetric(p, a_image, b);
    symmetric(q, d_image, b);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const star = star_of(p, q, x);
      ASSERT_NE(star, nullptr);
      ASSERT_EQ(star->get_state(), 3);
      EXPECT_EQ(zrv2_reduce_symmetry_by_fixed_mirror_pair(star->first_spoke), across ? 1 : 0);
      EXPECT_EQ(star->get_state(), across ? 1 : 3);
    });
    restart();
  }
}

// P is fixed at (-2, 1); Q lies on the line F whose direction (1, 1) is fixed by a PARALLEL, and so
// does H, mirrored onto the fixed point O about X. F's image runs along (-1, 1) through P; when O
// lies on it, H's place on F follows and H's coincidence with F goes.
TEST_F(SymmetricPointsFixedRulesTest, MirroredPointOnTheImageOfAFixedDirectionLine) {
  struct Case {
    const char* name;
    double o_y;
    bool pruned;
  };
  for (const Case c : {Case{"O on the image of F", 2.0, true}, Case{"O off it", 2.5, false}}) {
    SCOPED_TRACE(c.name);
    const Node x = line(0, 0, 0, 1, true);
    const Node k = line(5, 5, 1, 1, true);
    const Node f = line(2, 1, 1, 1);
    const Node p = point(-2, 1, true);
    const Node q = point(2, 1);
    const Node hp = point(3, 2);
    const Node o = point(-3, c.o_y, true);
    join(ZRV_PARALLEL, f, k);
    join(ZRV_COINCIDENT, q, f);
    ZRV2_d_node* const h_on_f = join(ZRV_COINCIDENT, hp, f);
    symmetric(p, q, x);
    symmetric(hp, o, x);
    set_up_stars_and_probe([&] {
      ZRV2_star_node* const star = star_of(p, q, x);
      ASSERT_NE(star, nullptr);
      ASSERT_FALSE(released(h_on_f));
      EXPECT_EQ(zrv2_prune_mirror_line_coincidence(star->first_spoke), c.pruned ? 1 : 0);
      EXPECT_EQ(released(h_on_f), c.pruned);
    });
    restart();
  }
}

}  // namespace
