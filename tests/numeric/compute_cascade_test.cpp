// The strategy cascade as compute runs it: in scale mode a group with more equations than variables
// is reported once and left where it was, without a Newton solve.

#include <gtest/gtest.h>

#include "geometry/objects/geometry.h"
#include "nodes/graph_walk_fixture.h"
#include "numeric/subdiagram.h"

namespace {

// A subdiagram in scale mode that counts its over-determined reports.
class ScaledSubdiagram : public ZRV2_subdiagram {
 public:
  using ZRV2_subdiagram::ZRV2_subdiagram;
  int scale_mode() override { return 1; }
  void note_overdetermined() override { ++reports; }
  int reports = 0;
};

class ComputeCascadeTest : public graph_test::GraphTest {
 protected:
  ZRV2_g_node* placed(double x, double y, bool held) {
    ZRV2_g_node* g = point(x, y);
    g->geometry_object()->load_from_owner();
    g->status = UNRESOLVED;
    if (held) g->fixity = kFixityFixed;
    return g;
  }
};

TEST_F(ComputeCascadeTest, ScaleModeReportsMoreEquationsThanVariablesOnceWithoutSolving) {
  ZRV2_g_node* p = placed(1.0, 1.2, false);
  for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {0.0, 2.0}}) {
    ZRV2_d_node* d = join(p, placed(x, y, true), DISTANCE);
    d->compute_relation_bits();
    d->reset_for_evaluation(0);
  }
  ScaledSubdiagram sub(p, 0, ctx(), &dimension_system.counts);
  sub.collect_nodes();
  sub.build();
  ZRV2_vector_2d before;
  p->geometry_object()->point_position(before, 1);
  EXPECT_EQ(sub.compute(0, 0, 1, 0), 0);
  EXPECT_EQ(sub.reports, 1);
  ZRV2_vector_2d after;
  p->geometry_object()->point_position(after, 1);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  sub.delete_rows();
}

}  // namespace
