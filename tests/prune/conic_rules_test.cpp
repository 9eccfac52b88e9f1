// Conic rules: a model without conics leaves the rule silent, so the main loop ends on its answer.

#include <gtest/gtest.h>

#include "evaluate/over_definition_pass.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class ConicRuleTest : public zrv_test::PruneSketch {};

}  // namespace

TEST_F(ConicRuleTest, NothingWithoutConics) {
  FakeGeometry* const p = app.add_point(1, 1);
  FakeGeometry* const l = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nl = add(l, true);
  constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  evaluate();
  EXPECT_EQ(observer.changes.count(zrv2_loop_position(66)), 0u);
  EXPECT_EQ(zrv2_prune_conics(nullptr, nullptr), 0);
}
