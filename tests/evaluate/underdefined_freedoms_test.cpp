#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "evaluate/partition_fixture.h"
#include "geometry/objects/geometry.h"
#include "foundation/containers/dof_record.h"
#include "splines/ic_node.h"
#include "support/spline_records.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv.h"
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

// Interpolation conditions that name lines (the host names points only, so such conditions are the
// kit's own) add one freedom per line, once, wherever the line stands: an evaluation leaves lines
// resolved or unresolved while the spline waits on the unknown list. No line keeps the count's mark
// afterwards; a stale one would hide it from the next count.
TEST_F(InternalFreedomsTest, LinesNamedBySplineConditionsCountOnceAndKeepNoMark) {
  ZRV2_g_node* const near = ZRV_add_g(handle, app.add_line(0, 0, 1, 0));
  ZRV2_g_node* const resolved = ZRV_add_g(handle, app.add_line(0, 1, 1, 0));
  ZRV2_g_node* const unresolved = ZRV_add_g(handle, app.add_line(0, 2, 0, 1));
  ASSERT_NE(near, nullptr);
  ASSERT_NE(resolved, nullptr);
  ASSERT_NE(unresolved, nullptr);
  double vectors[8] = {0, 0, 1, 1, 2, 0, 3, 1};
  double parameters[4] = {0, 1, 2, 3};
  int types[4] = {0, 0, 0, 0};
  ZRV_spline_data r = zrv_test::interpolated_spline_record(3, 4, vectors, parameters, types);
  int status = -1;
  ZRV2_g_node* const spline = ZRV_add_spline_g(handle, app.add_point(0, 0, "spline"), &r, &status);
  ASSERT_NE(spline, nullptr);
  ASSERT_EQ(spline->interp_condition_count(), 4);
  ASSERT_EQ(spline->owner_list, &root()->unknown_list);
  // Three conditions name lines, one of them twice; the fourth stays a plain point condition.
  ZRV2_g_node* const named[3] = {near, resolved, resolved};
  for (int i = 0; i < 3; ++i) {
    ZRV2_ic_node* const c = spline->get_interp_condition(i, 0);
    ASSERT_NE(c, nullptr);
    c->type_ = ZRV_BS_ITYPE_G_COI;
    c->g_node_ = named[i];
  }
  EXPECT_EQ(root()->internal_freedoms(), 2);
  spline->get_interp_condition(2, 0)->g_node_ = unresolved;
  resolved->move_to_list(&root()->resolved_list, nullptr);
  unresolved->move_to_list(&root()->unresolved_list, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(root()->internal_freedoms(), 3);
    EXPECT_EQ(ctx()->flag_pool, 0u);
    for (ZRV2_g_node* g : {near, resolved, unresolved, spline}) EXPECT_EQ(g->mark_word, 0u);
  }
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
