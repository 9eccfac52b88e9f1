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

// Regeneration is asked of nodes whose shape other geometry fixes: a curve under an unpruned
// dependence and a self-standing flexible spline, not a free curve, a pruned dependant, a fixed spline
// or a point. Type 0 asks only that; types 1 and 2 split it by whether the geometry needs regenerating.
TEST_F(OutputTest, RegenerationIsAskedOfNodesWithADependentShape) {
  ZRV2_g_node* const dependent = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* const free_curve = add(app.add_point(0, 0), kGKindParametric);
  ZRV2_g_node* const spline = add(app.add_point(0, 0), kGKindSpline);
  ZRV2_g_node* const fixed_spline = add(app.add_point(0, 0), kGKindSpline);
  fixed_spline->fixity = kFixityFixed;
  ZRV2_d_node* const dependence = join(dependent, line(), DEPENDENCE);
  struct Case {
    ZRV2_g_node* node;
    int asked;
  } cases[] = {{dependent, 1}, {free_curve, 0}, {spline, 1}, {fixed_spline, 0}, {point(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node->kind());
    EXPECT_EQ(c.node->needs_regeneration_of_type(0), c.asked);
    EXPECT_EQ(c.node->needs_regeneration_of_type(1) + c.node->needs_regeneration_of_type(2), c.asked);
  }
  dependence->status = PRUNED;
  EXPECT_EQ(dependent->needs_regeneration_of_type(0), 0);
}

}  // namespace
