// The orientation check of a geometry node: pairs of active constraints to one far geometry must
// both keep the sense their data asks; only an oriented node checks.

#include <gtest/gtest.h>

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_geometry_fixture.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

class ConstraintOrientationTest : public nodes_test::DNodeGeometryTest {
 protected:
  ZRV2_d_node* aligned(ZRV2_g_node* a, ZRV2_g_node* b, int type, int kind, int alignment) {
    return owned(a, b, type, kind, 0.0, [alignment](zrv_test::FakeDimension& f) { f.alignment = alignment; });
  }
};

TEST_F(ConstraintOrientationTest, CountsPairsToOneFarGeometryWhoseSenseFails) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* opposite = line(0, 5, -1, 0);
  ZRV2_g_node* other = line(0, 9, 1, 0);
  struct Case {
    int orientation;
    int alignment;
    int want;
  };
  for (const Case& c : {Case{1, ZRV_ALIGNMENT_ALIGN, 1}, Case{1, ZRV_ALIGNMENT_ANTI_ALIGN, 0},
                        Case{0, ZRV_ALIGNMENT_ALIGN, 0}, Case{-1, ZRV_ALIGNMENT_ALIGN, 0}}) {
    ZRV2_d_node* parallel = aligned(l1, opposite, ZRV_PARALLEL, PARALLEL, c.alignment);
    ZRV2_d_node* distance = owned(l1, opposite, ZRV_DISTANCE, DISTANCE, 5.0);
    // A failing sense towards a geometry reached by no second constraint makes no pair.
    ZRV2_d_node* lone = aligned(l1, other, ZRV_PARALLEL, PARALLEL, ZRV_ALIGNMENT_ANTI_ALIGN);
    ASSERT_FALSE(lone->alignment_holds());
    l1->orientation = c.orientation;
    EXPECT_EQ(l1->check_constraint_orientation(), c.want) << c.orientation << " " << c.alignment;
    lone->erase();
    distance->erase();
    parallel->erase();
  }
}

}  // namespace
