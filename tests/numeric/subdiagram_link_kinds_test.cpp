// The freedom tests of a subdiagram walk a geometry's radius-node links as radius links: an ellipse
// whose major radius is measured (as by a major-radius drag) is asked for its shape freedoms.

#include <gtest/gtest.h>

#include <memory>

#include "geometry/dimensions/value_holders.h"
#include "nodes/graph_walk_fixture.h"
#include "nodes/r_node.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

class SubdiagramLinkKindsTest : public graph_test::GraphTest {
 protected:
  ~SubdiagramLinkKindsTest() override {
    if (sub != nullptr) sub->delete_rows();
    sub.reset();
  }
  std::unique_ptr<ZRV2_subdiagram> sub;
};

}  // namespace

TEST_F(SubdiagramLinkKindsTest, MeasuredEllipseRadiiAreNeededFreedoms) {
  struct Case {
    int radius_kind;
    bool major_needed;  // freedom 3
    bool minor_needed;  // freedom 4
  };
  for (const Case c : {Case{MAJOR_RADIUS, true, false}, Case{MINOR_RADIUS, false, true}}) {
    SCOPED_TRACE(c.radius_kind);
    ZRV2_g_node* const e = add(app.add_circle(0, 0, 2), kGKindEllipse);
    e->status = UNRESOLVED;
    auto* const r =
        new ZRV2_r_node(ZRV2_dimension::construct_with_value(c.radius_kind, 2.0), e, &dims, c.radius_kind, nullptr);
    sub = std::make_unique<ZRV2_subdiagram>(e, 0, ctx(), &dimension_system.counts);
    sub->collect_nodes();
    sub->build();
    EXPECT_EQ(sub->is_freedom_needed(e, 3), c.major_needed);
    EXPECT_EQ(sub->is_freedom_needed(e, 4), c.minor_needed);
    expect_no_marks();
    sub->delete_rows();
    sub.reset();
    r->erase();
    e->erase();
  }
}
