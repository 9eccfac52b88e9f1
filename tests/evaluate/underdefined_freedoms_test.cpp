#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "evaluate/partition_fixture.h"
#include "geometry/objects/geometry.h"
#include "foundation/containers/dof_record.h"
#include "zrv/zrv_enums.h"

namespace partition_test {
namespace {

using UnderdefinedFreedomsTest = PartitionTest;

TEST_F(UnderdefinedFreedomsTest, FreedomsAreNotEvaluatedUntilASolveMadeThemValid) {
  ZRV2_g_node* p = point(root(), 1, 2);
  ZRV2_dof_record record;
  record.init_for_kind(kGKindPoint);
  ASSERT_EQ(root()->freedoms_valid, 0);
  EXPECT_EQ(root()->underdefined_dof(p, record), ZRV_DOF_NOT_EVALUATED);
  // The record keeps the counts of the kind.
  EXPECT_EQ(record.translations, 2);
  EXPECT_EQ(record.rotations, 0);

  // Valid freedoms go to the freedom search, which answers an outcome other than NOT_EVALUATED.
  root()->freedoms_valid = 1;
  EXPECT_NE(root()->underdefined_dof(p, record), ZRV_DOF_NOT_EVALUATED);
  // A null node is unknown whatever the state.
  EXPECT_EQ(root()->underdefined_dof(nullptr, record), ZRV_DOF_UNKNOWN);
}

}  // namespace
}  // namespace partition_test

#include "evaluate/system_list_services.h"

namespace partition_test {
namespace {

using InternalFreedomsTest = PartitionTest;

TEST_F(InternalFreedomsTest, KitMadeGeometryKeepsTheFreedomsItsConstraintsLeave) {
  const auto kit_made = [this](int kind) {
    auto* g = new ZRV2_g_node(nullptr, &root()->unknown_list, kind, &root()->counts, ctx(), 0, 0, 0, 0);
    g->geometry_object()->set_application_owned(0);
    return g;
  };
  ZRV2_g_node* kit_point = kit_made(kGKindPoint);
  ZRV2_g_node* kit_line = kit_made(kGKindLine);
  ZRV2_g_node* kit_fixed = kit_made(kGKindPoint);
  kit_fixed->fixity = kFixityFixed;
  ZRV2_g_node* app_point = point(root(), 1, 1);
  ASSERT_TRUE(kit_point->is_internal());
  ASSERT_FALSE(app_point->is_internal());
  ASSERT_EQ(kit_point->freedom_count, 2);
  ASSERT_EQ(kit_line->freedom_count, 2);
  ZRV2_d_node* d = join(kit_point, app_point);  // one equation: one of two freedoms left
  join(kit_fixed, app_point);                   // fixed kit geometry counts nothing
  point(root(), 2, 2);                          // application geometry counts nothing
  root()->prepare_resolution_lists();
  ASSERT_EQ(d->equation_count(), 1);
  EXPECT_EQ(root()->internal_freedoms(), 1 + 2);  // the unconstrained kit line keeps both
  EXPECT_EQ(ctx()->flag_pool, 0u);
  expect_clean();
}

TEST_F(InternalFreedomsTest, UnderdefinedFlagsWordWithoutAnalysisIsZero) {
  ZRV2_g_node* p = point(root(), 1, 1);
  EXPECT_EQ(p->underdefined_flags, -1);
  EXPECT_EQ(zrv2_underdefined_flags(p), 0);
  p->underdefined_flags = ZRV_RADIUS_UNDERDEFINED;
  EXPECT_EQ(zrv2_underdefined_flags(p), ZRV_RADIUS_UNDERDEFINED);
  EXPECT_EQ(zrv2_underdefined_flags(nullptr), 0);
}

}  // namespace
}  // namespace partition_test
