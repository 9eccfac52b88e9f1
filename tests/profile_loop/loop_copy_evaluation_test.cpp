// A loop value measured on the copies runs inside a copy evaluation: the hub's own duplicate-graph
// builder is switched on for it unless another builder is on, or the system is committing its
// output, and only the evaluation that switched it on switches it off again.

#include <gtest/gtest.h>

#include "loop_hub_fixture.h"
#include "profile/ds_builder.h"
#include "profile/ds_system.h"

namespace loop_test {
namespace {

class LoopCopyEvaluationTest : public LoopHubTest {
 protected:
  ZRV2_ds_system* holder() const { return system->manager->ds_system; }
};

TEST_F(LoopCopyEvaluationTest, OnlyTheHubsOwnIdleBuilderIsSwitchedOnAndOff) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  ASSERT_NE(hub, nullptr);
  bool activated = true;
  // No builder of its own: nothing to switch on.
  EXPECT_TRUE(hub->begin_copy_evaluation(&activated));
  EXPECT_FALSE(activated);
  EXPECT_EQ(hub->evaluating_value, 1);
  EXPECT_TRUE(hub->end_copy_evaluation(activated));
  EXPECT_EQ(hub->evaluating_value, 0);

  auto* const own = new ZRV2_ds_builder(hub);
  holder()->keep_builder(hub, own);
  ZRV2_ds_builder other(hub);
  const struct {
    const char* name;
    bool committing;
    bool another_active;
    bool switched_on;
  } cases[] = {
      {"idle", false, false, true},
      {"committing output", true, false, false},
      {"another builder on", false, true, false},
  };
  for (const auto& c : cases) {
    ctx()->output_commit = c.committing ? 1 : 0;
    holder()->set_active_builder(&dimension_system, c.another_active ? &other : nullptr);
    EXPECT_TRUE(hub->begin_copy_evaluation(&activated)) << c.name;
    EXPECT_EQ(activated, c.switched_on) << c.name;
    EXPECT_EQ(holder()->active_builder(&dimension_system), c.another_active ? &other : c.switched_on ? own : nullptr)
        << c.name;
    EXPECT_EQ(hub->evaluating_value, 1) << c.name;
    hub->end_copy_evaluation(activated);
    EXPECT_EQ(hub->evaluating_value, 0) << c.name;
    // Its own builder goes off again; another builder that was on stays on.
    EXPECT_EQ(holder()->active_builder(&dimension_system), c.another_active ? &other : nullptr) << c.name;
  }
  // Output committed meanwhile: the builder the evaluation switched on is left on.
  ctx()->output_commit = 0;
  holder()->set_active_builder(&dimension_system, nullptr);
  ASSERT_TRUE(hub->begin_copy_evaluation(&activated));
  ASSERT_TRUE(activated);
  ctx()->output_commit = 1;
  hub->end_copy_evaluation(activated);
  EXPECT_EQ(holder()->active_builder(&dimension_system), own);
  // A value of the copies runs inside such an evaluation and leaves the builder off.
  ctx()->output_commit = 0;
  holder()->set_active_builder(&dimension_system, nullptr);
  hub->value_of_copies();
  EXPECT_EQ(hub->evaluating_value, 0);
  EXPECT_EQ(holder()->active_builder(&dimension_system), nullptr);
  ctx()->output_commit = 0;
  holder()->set_active_builder(&dimension_system, nullptr);
}

}  // namespace
}  // namespace loop_test
