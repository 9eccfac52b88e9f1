// A free geometry that the compute pass places through a scaling constraint is held by it: the
// post-solve update reports it well defined, although the under-definition analysis (which counts
// no scaling constraint) left it under-defined. Placed by an ordinary constraint, or not free, it
// keeps its status.

#include <cmath>

#include "compute_fixture.h"
#include "evaluate/post_solve.h"
#include "resolve/scaling_placements.h"

namespace {

using compute_test::ComputeFixture;

// A distance constraint that answers as a scaling constraint does, demanding 2.
class ScalingDistance : public ZRV2_d_node {
 public:
  ScalingDistance(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, bool scaling)
      : ZRV2_d_node(nullptr, a, b, list, DISTANCE, nullptr, 0), scaling_(scaling) {}
  int is_scaling() override { return scaling_ ? 1 : 0; }
  int target_value(int* out_kind, double* out_value) override {
    if (out_kind != nullptr) *out_kind = DISTANCE;
    if (out_value != nullptr) *out_value = 2.0;
    return 1;
  }

 private:
  bool scaling_;
};

class ScalingPlacementStatusTest : public ComputeFixture {
 protected:
  ~ScalingPlacementStatusTest() override { zrv2_clear_scaling_placements(nullptr); }

  // A free point placed from (5, 5) on a fixed line by a distance to a fixed point on it, left UNDER_DEF
  // with a position freedom on the resolved list, as the compute pass and the analysis leave it.
  ZRV2_g_node* placed_point(bool by_scaling, int fixity) {
    ZRV2_g_node* const anchor = point(0, 0);
    anchor->fixity = kFixityFixed;
    anchor->set_status(WELL_DEF, 0);
    ZRV2_g_node* const p = point(5, 5);
    make_resolved(p);
    new ScalingDistance(p, anchor, &dims, by_scaling);
    ZRV2_g_node* const axis = line(0, 0, 1, 0);
    axis->fixity = kFixityFixed;
    axis->set_status(WELL_DEF, 0);
    constraint(p, axis, COINCIDENT);
    EXPECT_NE(p->place_from_governing_constraints(0), 0);
    const ZRV2_vector_2d at = position(p);
    EXPECT_NEAR(std::hypot(at.x, at.y), 2.0, 1e-9);
    p->fixity = fixity;
    p->set_status(UNDER_DEF, 0);
    p->set_underdefined_flags(ZRV_POSITION_UNDERDEFINED);
    return p;
  }
  // Runs the post-solve update with `p` on the system's resolved list.
  void post_solve(ZRV2_g_node* p) {
    p->move_to_list(&dimension_system.resolved_list, nullptr);
    zrv2_post_solve_update(&dimension_system);
    p->move_to_list(&list, nullptr);
  }
};

TEST_F(ScalingPlacementStatusTest, FreeGeometryPlacedByAScalingConstraintIsWellDefined) {
  struct Case {
    const char* name;
    bool by_scaling;
    int fixity;
    int status;
    int flags;
  } const cases[] = {
      {"placed by scaling", true, kFixityFree, WELL_DEF, 0},
      {"placed by an ordinary distance", false, kFixityFree, UNDER_DEF, ZRV_POSITION_UNDERDEFINED},
      {"frozen", true, kFixityFrozen, UNDER_DEF, ZRV_POSITION_UNDERDEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = placed_point(c.by_scaling, c.fixity);
    post_solve(p);
    EXPECT_EQ(p->status, c.status);
    EXPECT_EQ(p->underdefined_flags, c.flags);
  }
}

// The note lives for one evaluation: the tidy-up drops it, so a later evaluation that leaves the
// geometry under-defined by other means does not promote it.
TEST_F(ScalingPlacementStatusTest, TidyUpDropsTheNote) {
  ZRV2_g_node* const p = placed_point(true, kFixityFree);
  EXPECT_TRUE(zrv2_placed_by_scaling(p, &dimension_system));
  int changed = 0;
  dimension_system.tidy_up(&changed, 0, nullptr);
  EXPECT_FALSE(zrv2_placed_by_scaling(p, &dimension_system));
  post_solve(p);
  EXPECT_EQ(p->status, UNDER_DEF);
}

}  // namespace
