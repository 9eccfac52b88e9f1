// The point rule of the line-identity rule on hand-made node graphs: two lines of one direction class
// through one point become one and one of the point's incidences goes, unless a PERPENDICULAR without
// variable joins the lines; a protected incidence stays active although the lines are merged; an
// abort request ends the walk before anything changes.

#include <gtest/gtest.h>

#include "nodes/ap_node.h"
#include "prune/node_graph_fixture.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

namespace {

class LineMergeDecisionTest : public prune_test::NodeGraphTest {
 protected:
  static bool active(ZRV2_d_node* d) { return d->first_link()->is_active(); }
};

TEST_F(LineMergeDecisionTest, PointOnTwoParallelLines) {
  struct Case {
    const char* name;
    bool perpendicular;  // a PERPENDICULAR without variable between the lines
    bool held;           // both incidences protected
    bool abort;          // the application asks to abort
    bool merged;
  };
  const Case cases[] = {
      {"plain", false, false, false, true},
      {"perpendicular between them", true, false, false, false},
      {"protected incidences", false, true, false, true},
      {"abort requested", false, false, true, false},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    k += 10;
    ZRV2_g_node* p = point(1, 2);
    ZRV2_g_node* l = line(0, 2, 1, 0);
    ZRV2_g_node* l2 = line(0, 2.1, 1, 0.01);
    p->identity_class = k + 1;
    l->identity_class = k + 2;
    l2->identity_class = k + 3;
    l->direction_class = l2->direction_class = k + 4;
    ZRV2_d_node* on_l = tie(p, l, COINCIDENT);
    ZRV2_d_node* on_l2 = tie(p, l2, COINCIDENT);
    if (c.perpendicular) tie(l, l2, PERPENDICULAR);
    if (c.held) {
      on_l->d_flags |= ZRV2_d_node::kHeld;
      on_l2->d_flags |= ZRV2_d_node::kHeld;
    }
    if (c.abort) {
      ZRV_set_option(system, ZRV_OP_ABORT_ON);
      app.abort_answer = 1;
    }
    EXPECT_EQ(zrv2_prune_line_perpendiculars(&dims, &dimension_system.internal_d_list, nullptr), c.merged ? 1 : 0);
    if (c.abort) {
      EXPECT_GT(app.abort_polls, 0);
    }
    EXPECT_EQ(l->identity_class == l2->identity_class, c.merged);
    const int released = (active(on_l) ? 0 : 1) + (active(on_l2) ? 0 : 1);
    EXPECT_EQ(released, c.merged && !c.held ? 1 : 0);
  }
}

}  // namespace
