// Perpendicular chords about a point and its mirror image. P = (-5, 0) and u = (5, 0) on the x axis M
// are mirror images about the y axis Y, which meets M at w (the origin). On the line D through w
// towards E = (3, 4) lie E and U = (-9, -12). H = (-13, -4) is E's mirror image about an axis G
// through P, E2 = (7, -4) its image about an axis N through u; so J = EH runs through P and S = EE2
// through u. Told J perpendicular to S and g = HU perpendicular to x = E2U, the configuration makes J
// perpendicular to g: the loop adds that PERPENDICULAR; once known, the tail releases P's incidence
// with J. Without J told perpendicular to S nothing completes.

#include <gtest/gtest.h>

#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_pair_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

class PerpendicularChordsTest : public EqualDistanceSketch {
 protected:
  void sketch(bool told) {
    restart();
    m = line(0, 0, 1, 0);
    const Node y = line(0, 0, 0, 1);
    p = point(-5, 0);
    const Node u = point(5, 0), w = point(0, 0);
    const Node d = line(0, 0, 3, 4);
    const Node e = point(3, 4), uu = point(-9, -12), hh = point(-13, -4), e2 = point(7, -4);
    const Node g_axis = line(-5, 0, 1, -2), n_axis = line(5, 0, 2, 1);
    j = line(-5, 0, 2, 1);
    const Node s = line(5, 0, 1, -2);
    g = line(-13, -4, 1, -2);
    const Node x = line(7, -4, 2, 1);
    p_on_m = join(ZRV_COINCIDENT, p, m);
    join(ZRV_COINCIDENT, u, m);
    join(ZRV_COINCIDENT, w, m);
    join(ZRV_COINCIDENT, w, y);
    for (const Node& on : {w, e, uu}) join(ZRV_COINCIDENT, on, d);
    join(ZRV_COINCIDENT, p, g_axis);
    join(ZRV_COINCIDENT, u, n_axis);
    for (const Node& on : {e, hh}) join(ZRV_COINCIDENT, on, j);
    p_on_j = join(ZRV_COINCIDENT, p, j);
    for (const Node& on : {e, e2, u}) join(ZRV_COINCIDENT, on, s);
    for (const Node& on : {hh, uu}) join(ZRV_COINCIDENT, on, g);
    for (const Node& on : {e2, uu}) join(ZRV_COINCIDENT, on, x);
    symmetric(p, u, y);
    symmetric(e, hh, g_axis);
    symmetric(e, e2, n_axis);
    if (told) join(ZRV_PERPENDICULAR, j, s);
    join(ZRV_PERPENDICULAR, g, x);
  }
  Node m, p, j, g;
  ZRV2_d_node* p_on_m = nullptr;
  ZRV2_d_node* p_on_j = nullptr;
};

TEST_F(PerpendicularChordsTest, JoiningLinesOfMirroredChordsAreMadePerpendicularThenTheIncidenceGoes) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told);
    sketch(told);
    set_up_stars_and_probe([&] {
      ZRV2_d_node_list* const target = &root()->internal_d_list;
      EXPECT_EQ(zrv2_prune_symmetry_perpendicular_chords(p_on_m, target), told ? 1 : 0);
      EXPECT_EQ(added_between(PERPENDICULAR, j, g), told ? 1 : 0);
      EXPECT_EQ(zrv2_prune_symmetry_perpendicular_chords(p_on_m, target), 0);  // known now
      EXPECT_EQ(zrv2_prune_symmetry_perpendicular_chords(p_on_m, nullptr), 0);
      EXPECT_EQ(released(p_on_j), told);
      EXPECT_FALSE(released(p_on_m));
    });
  }
}

}  // namespace
