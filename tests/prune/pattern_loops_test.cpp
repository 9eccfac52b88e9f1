// Loops of linear-pattern ties: instances of a point whose pattern steps round a loop sum to zero make
// the last tie implied, and the loop rule releases it; a loop whose steps do not cancel, or a
// circular pattern's ties, release nothing.

#include <gtest/gtest.h>

#include "manager/manager.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "zrv/zrv.h"

namespace {

using zrv_test::PatternModelTest;

TEST_F(PatternModelTest, PatternStepsRoundALoopMustCancel) {
  struct Case {
    bool circular;
    int steps_back;
    int released;
  };
  for (const Case c : {Case{false, -2, 1}, Case{false, -1, 0}, Case{true, -2, 0}}) {
    SCOPED_TRACE(::testing::Message() << (c.circular ? "circular" : "linear") << ", back " << c.steps_back);
    ZRV2_g_node* const p = pattern(c.circular);
    const Node p0 = point(1, 1), p1 = point(4, 1), p2 = point(7, 1);
    instance(p0, p1, p, 1);
    instance(p1, p2, p, 1);
    instance(p2, p0, p, c.steps_back);
    prepare();
    EXPECT_EQ(zrv2_prune_symmetric_patterns(&root()->unknown_list, 3, 1, h->manager->context), c.released);
    erase_all();
  }
}

}  // namespace
