// While rows are made, a dimension row registers the curves at its ends that depend on other
// geometry, with the curves that the hand-back walk reaches from them (those driven by the same
// geometry), once each; outside row creation nothing is kept.

#include "fixed_ellipse.h"
#include "numeric/dimension_row.h"
#include "numeric/row_creation_nodes.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

class RowCreationNodesTest : public RowsFixture {
 protected:
  RowCreationNodesTest() { sub.context = context(); }
  ~RowCreationNodesTest() override {
    sub.delete_rows();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
  ZRV2_g_node* curve(double x) {
    auto* geometry =
        new numeric_test::FixedEllipse(dimension_system.counts.state(), context(), {{x, 0.0}, 0.0, 2.0, 1.0}, 0);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindEllipse, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }
  ZRV2_matrix_row* row_on(ZRV2_d_node* d) {
    c_record(d);
    return new ZRV2_dimension_row(0, d, &sub.rows, 1, pool());
  }
  static std::vector<ZRV2_g_node*> entries(ZRV2_stack<ZRV2_g_node>& s) {
    std::vector<ZRV2_g_node*> out;
    for (std::size_t i = 0; i < s.count(); ++i) out.push_back(s.at(i));
    return out;
  }
  ZRV2_node_list dims;
};

TEST_F(RowCreationNodesTest, DimensionRowsRegisterADependentCurveAndItsFellowDependentsOnce) {
  ZRV2_g_node* driven = curve(0.0);    // depends on a point
  ZRV2_g_node* follower = curve(5.0);  // depends on the same point
  ZRV2_g_node* outsider = curve(9.0);  // depends on another point, but is no primary geometry here
  ZRV2_g_node* free_curve = curve(-5.0);
  ZRV2_g_node* driver = point(0, 3);
  join(driven, driver, DEPENDENCE);
  join(follower, driver, SIMPLE_DEPENDENCE);
  join(outsider, point(9, 3), SIMPLE_DEPENDENCE);
  record(driven, {0, 1, 2});
  record(free_curve, {3, 4, 5});
  ZRV2_g_node* q = point(1, 1);

  ZRV2_stack<ZRV2_g_node> nodes;
  {
    const ZRV2_row_creation_registration registration(context(), &nodes);
    EXPECT_EQ(zrv2_row_creation_nodes(context()), &nodes);
    row_on(join(driven, q, DISTANCE));
    // Read from the top: the curve itself was pushed first.
    EXPECT_EQ(entries(nodes), (std::vector<ZRV2_g_node*>{follower, driven}));
    // A second row at the same curve walks nothing again; a curve that depends on nothing, or one
    // that is not solved here, is not registered.
    row_on(join(q, driven, DISTANCE));
    row_on(join(free_curve, q, DISTANCE));
    row_on(join(outsider, q, DISTANCE));
    EXPECT_EQ(entries(nodes), (std::vector<ZRV2_g_node*>{follower, driven}));
  }
  EXPECT_EQ(zrv2_row_creation_nodes(context()), nullptr);
  row_on(join(driven, point(2, 2), DISTANCE));  // outside row creation: nothing registered, nothing kept
  EXPECT_EQ(nodes.count(), 2u);
}

TEST_F(RowCreationNodesTest, ANestedRegistrationHidesTheOuterOneUntilItEnds) {
  ZRV2_stack<ZRV2_g_node> outer;
  ZRV2_stack<ZRV2_g_node> inner;
  const ZRV2_row_creation_registration first(context(), &outer);
  {
    const ZRV2_row_creation_registration second(context(), &inner);
    EXPECT_EQ(zrv2_row_creation_nodes(context()), &inner);
  }
  EXPECT_EQ(zrv2_row_creation_nodes(context()), &outer);
  EXPECT_EQ(zrv2_row_creation_nodes(nullptr), nullptr);
}

}  // namespace
}  // namespace rows_test
