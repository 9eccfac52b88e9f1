// Output of geometry nodes: solved changes reach the application, shared partition copies stay
// silent, the identity test of the current transform counts size changes, and regeneration forwards
// to the owner when there is no duplicate graph.

#include "graph_walk_fixture.h"

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"

namespace {

using graph_test::GraphTest;

// A partition copy that reports through the shared node.
class PartitionCopy : public ZRV2_g_node {
 public:
  PartitionCopy(void* pointer, ZRV2_node_list* list, ZRV2_model_statistics* counts, ZRV2_manager_globals* ctx,
                ZRV2_g_node* shared_)
      : ZRV2_g_node(pointer, list, kGKindPoint, counts, ctx, 0, 0, 0, 0), shared(shared_) {}
  ZRV2_g_node* get_representative() override { return shared; }
  ZRV2_g_node* shared;
};

class OutputTest : public GraphTest {
 protected:
  // The current transform (phase 2 record) of the node: translation and a radius change.
  void move(ZRV2_g_node* g, double tx, double ty, double radius_change = 0.0) {
    g->solve_state()->set_phase(2);
    g->solve_state()->size_tolerance = 1e-6;
    ZRV2_transform_2d t(radius_change, 0.0, 1.0, 0.0, ZRV2_vector_2d(tx, ty));
    g->geometry_object()->set_current_transform(t, 0);
  }
};

TEST_F(OutputTest, MovedPointIsReportedToTheApplication) {
  ZRV2_g_node* p = point(1.0, 2.0);
  move(p, 3.0, -1.0);
  p->propagate_transform();
  ASSERT_EQ(app.transforms.size(), 1u);
  EXPECT_EQ(app.transforms[0].geometry, static_cast<zrv_test::FakeGeometry*>(p->application_pointer()));
  EXPECT_NEAR(app.transforms[0].matrix[2], 3.0, 1e-12);
  EXPECT_NEAR(app.transforms[0].matrix[5], -1.0, 1e-12);
}

TEST_F(OutputTest, PartitionCopyReportsNothingItself) {
  ZRV2_g_node* shared = point();
  auto* copy = new PartitionCopy(app.add_point(0, 0), &list, &dimension_system.counts, ctx(), shared);
  move(copy, 1.0, 1.0);
  copy->propagate_transform();
  EXPECT_TRUE(app.transforms.empty());
}

TEST_F(OutputTest, UnmovedTestCountsTranslationAndSizeChanges) {
  ZRV2_g_node* c = circle();
  move(c, 0.0, 0.0);
  EXPECT_EQ(c->is_unmoved(), 1);
  move(c, 0.5, 0.0);
  EXPECT_EQ(c->is_unmoved(), 0);
  move(c, 0.0, 0.0, 0.25);  // grown in place
  EXPECT_EQ(c->is_unmoved(), 0);
}

TEST_F(OutputTest, RegenerateWithoutDuplicateGraphForwardsToTheOwner) {
  ZRV2_g_node* p = point();
  ASSERT_EQ(p->duplicate_graph, nullptr);
  EXPECT_EQ(p->regenerate(0, 0), 1);               // the owner had nothing to regenerate
  EXPECT_EQ(p->needs_regeneration_of_type(0), 0);  // a point's shape depends on nothing
  EXPECT_EQ(p->needs_regeneration_of_type(2), 0);
  expect_no_marks();
}

}  // namespace
