#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "evaluate/partition_fixture.h"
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
