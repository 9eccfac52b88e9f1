// A line whose direction column is shared with another line's is turned onto that line's direction.
// Lines joined by automatic parallels whose alignments are decided are turned the way those
// alignments say (same or opposite direction, even against the nearer way); without an oriented
// path they turn the nearer way.

#include <cmath>

#include "nodekinds/terms_fixture.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "numeric/subdiagram.h"

namespace {

class OrientedParallelTest : public terms_test::TermsFixture {
 protected:
  OrientedParallelTest() { sub.context = context(); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, dx, dy), &unknowns, kGKindLine, &dimension_system.counts,
                                  context(), 0, 0, 0, 0));
  }
  // A PARALLEL between a and b with the given alignment (1 same way, 2 opposite ways, 0 undecided),
  // flagged as an automatic parallel when `automatic`.
  ZRV2_d_node* parallel(ZRV2_g_node* a, ZRV2_g_node* b, int alignment, bool automatic = true) {
    auto* d = new ZRV2_d_node(nullptr, a, b, &dims, PARALLEL, nullptr, 0);
    d->reset_for_evaluation(0);
    if (automatic) d->d_flags |= ZRV2_d_node::kAutoParallel;
    d->set_alignment(alignment, 1, 0);
    return d;
  }
  static ZRV2_vector_2d direction(ZRV2_g_node* g) {
    ZRV2_vector_2d v{0.0, 0.0};
    g->geometry_object()->line_direction(v, 1);
    const double n = std::hypot(v.x, v.y);
    return {v.x / n, v.y / n};
  }
  ZRV2_subdiagram sub;
};

TEST_F(OrientedParallelTest, TheMovedLineFollowsTheSenseOfItsOrientedParallels) {
  struct Case {
    const char* name;
    double start_x;     // the moved line starts along (start_x, 0.2)
    int first, second;  // alignments of the parallels moved-middle and middle-target (second 0: one parallel)
    bool automatic;
    double expected_x;  // the moved line ends along (expected_x, 0)
  };
  const Case cases[] = {
      {"opposite, against the nearer way", 1.0, 2, 0, true, -1.0},
      {"same way, against the nearer way", -1.0, 1, 0, true, 1.0},
      {"two opposite parallels run the same way", -1.0, 2, 2, true, 1.0},
      {"same way then opposite", 1.0, 1, 2, true, -1.0},
      {"an undecided alignment turns the nearer way", -1.0, 0, 0, true, -1.0},
      {"a parallel that is not automatic turns the nearer way", 1.0, 2, 0, false, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* target = line(0.0, 3.0, 1.0, 0.0);
    ZRV2_g_node* moved = line(0.0, 0.0, c.start_x, 0.2);
    if (c.second == 0) {
      parallel(moved, target, c.first, c.automatic);
    } else {
      ZRV2_g_node* middle = line(0.0, 6.0, 0.3, 1.0);
      parallel(moved, middle, c.first, c.automatic);
      parallel(middle, target, c.second, c.automatic);
    }
    sub.make_parallel(moved, target);
    const ZRV2_vector_2d d = direction(moved);
    EXPECT_NEAR(d.x, c.expected_x, 1e-9);
    EXPECT_NEAR(d.y, 0.0, 1e-9);
  }
  EXPECT_EQ(*pool(), 0u) << "every visit mark is given back";
}

}  // namespace
