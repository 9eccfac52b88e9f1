// The configuration check the star and support methods ask before they accept a mirror pair: two
// mirror points held on lines that run along the axis are not fixed by the mirror condition.

#include <gtest/gtest.h>

#include <cmath>

#include "../resolve/star_fixture.h"
#include "manager/stack.h"
#include "prune/star_configuration_checks.h"

namespace {

using star_test::StarTest;

class StarConfigurationChecks : public StarTest {};

// A vertical axis; two mirror points, each on its own line turned `turn` from the axis direction.
// The links are the points' COINCIDENT links, as the star method collects them.
struct ParallelCase {
  const char* name;
  double turn;             // radians between each line and the axis
  bool same_point_class;   // the two points made one equivalence class
  bool same_line_class;    // the two lines in one direction class
  bool axis_fixed;         // the axis direction is known
  bool degenerate;
};

TEST_F(StarConfigurationChecks, MirrorPointsOnLinesAlongTheAxisAreDegenerate) {
  const ParallelCase cases[] = {
      {"lines along the axis", 0.0, false, true, true, true},
      {"lines a little off the axis", 0.1, false, true, true, true},
      {"lines well off the axis", 0.6, false, true, true, false},
      {"points of one class", 0.0, true, true, true, false},
      {"lines of two direction classes", 0.0, false, false, true, false},
      {"axis direction not known", 0.0, false, true, false, false},
  };
  for (const ParallelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const axis = line(0, 0, 0, 1, c.axis_fixed);
    axis->direction_class = 9;  // numbered, as the class numbering leaves every line
    ZRV2_g_node* const n = point(1, 0);
    ZRV2_g_node* const m = point(-1, 0);
    const double dx = std::sin(c.turn), dy = std::cos(c.turn);
    ZRV2_g_node* const l1 = line(1, 0, dx, dy, true);
    ZRV2_g_node* const l2 = line(-1, 0, -dx, dy, true);
    l1->direction_class = 7;
    l2->direction_class = c.same_line_class ? 7 : 8;
    n->identity_class = 3;
    m->identity_class = c.same_point_class ? 3 : 4;
    ZRV2_d_node* const on_1 = join(n, l1, COINCIDENT);
    ZRV2_d_node* const on_2 = join(l2, m, COINCIDENT);  // the line first: either end may own the link
    ZRV2_stack<ZRV2_h_node> links;
    links.push(join(n, point(5, 5, true))->first_link());
    links.push(on_1->first_link());
    links.push(on_2->second_link());
    EXPECT_EQ(zrv2_symmetry_parallel_degenerate(links, axis), c.degenerate);
  }
  ZRV2_stack<ZRV2_h_node> none;
  EXPECT_FALSE(zrv2_symmetry_parallel_degenerate(none, nullptr));
}

}  // namespace
