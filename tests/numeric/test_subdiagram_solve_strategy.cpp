// The walk over the strategy table: which entries run, in which order, and where it stops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numeric/subdiagram.h"
#include "numeric/subdiagram_strategy.h"

namespace {

// Records the entries a walk prepares and the columns it solves under; answers from a script.
class ScriptedSteps : public ZRV2_strategy_steps {
 public:
  bool bound_met() override { return bound; }
  bool parameter_strategy_needed() override { return parameters; }
  // The walk calls this before preparing or solving an entry, so current tells the later calls
  // which entry they serve. Clearing frozen keeps one entry's freeze from carrying over to the
  // next.
  void begin_entry(int entry, const int*, ZRV2_strategy_options& options) override {
    begun.push_back(entry);
    current = entry;
    options.frozen = 0;
  }
  bool circle_ellipse_applies() override { return circle_ellipse; }
  bool prepare(ZRV2_strategy_options& options) override {
    if (current == fail_preparation_at) return false;
    options.frozen = freezes ? 1 : 0;
    return true;
  }
  bool stops_overdetermined(ZRV2_strategy_options&) override { return false; }
  // Finds the entry by comparing addresses, not contents, so the walk must pass a row of
  // kStrategyTable itself; any other pointer is recorded as -1. Entry 1 solved under the columns
  // of entry 4 gives "1>4", and entry 4 under its own gives "4".
  int solve(const int* columns, ZRV2_strategy_options&) override {
    // Which table entry the columns belong to.
    int as = -1;
    for (int e = 0; e < kStrategyCount && as < 0; ++e)
      if (columns == kStrategyTable[e]) as = e;
    solved.push_back(std::to_string(current) + (as == current ? "" : ">" + std::to_string(as)));
    // The script's success is 3 and its failure 0; a success ends the walk and becomes
    // options.result.
    return current == succeed_at ? 3 : 0;
  }
  void failed(const int*) override { ++failures; }

  bool bound = false;
  bool parameters = false;
  bool circle_ellipse = false;
  bool freezes = false;
  // Entries count from 0, so -1 matches none: by default every preparation works and every solve
  // fails, which lets the walk go as far as its gates allow.
  int succeed_at = -1;
  int fail_preparation_at = -1;
  int current = -1;
  int failures = 0;
  std::vector<int> begun;
  std::vector<std::string> solved;
};

// The four integers are copied into the options and the booleans into the scripted steps. The name
// also becomes the test's suffix, so it must be unique and free of spaces.
struct WalkCase {
  const char* name;
  int seeds, pairs, flagged, declined;
  bool bound, parameters, circle_ellipse, freezes;
  int succeed_at;
  std::vector<std::string> solved;
  int result;
};

class StrategyWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(StrategyWalkTest, RunsTheEntriesInTableOrder) {
  const WalkCase& c = GetParam();
  ScriptedSteps steps;
  steps.bound = c.bound;
  steps.parameters = c.parameters;
  steps.circle_ellipse = c.circle_ellipse;
  steps.freezes = c.freezes;
  steps.succeed_at = c.succeed_at;
  ZRV2_strategy_options options;
  options.seeds_compatible = c.seeds;
  options.pairs_found = c.pairs;
  options.records_have_flag = c.flagged;
  options.analysis_declined = c.declined;
  zrv2_run_strategy_table(steps, options);
  // Comparing the whole list checks the order, the skipped entries and the borrowed columns at
  // once. In the seed case without a freeze, "1>4" is followed by "5": entry 4 is not solved a
  // second time.
  EXPECT_EQ(steps.solved, c.solved);
  EXPECT_EQ(options.result, c.result);
}

// "a>b": entry a solved under the columns of entry b.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrategyWalkTest,
    ::testing::Values(
        WalkCase{"PlainGroupStartsAtEntryFour", 0, 0, 0, 0, false, false, false, false, -1, {"4"}, 0},
        WalkCase{"FlaggedRecordsAddEntryThree", 0, 0, 1, 0, false, false, false, false, -1, {"3", "4"}, 0},
        WalkCase{"LaterEntriesNeedTheirGates", 0, 0, 0, 0, true, true, true, false, -1, {"4", "5", "6", "7"}, 0},
        WalkCase{"BoundEntrySkippedAfterDeclinedAnalysis", 0, 0, 0, 1, true, false, false, false, -1, {"4"}, 0},
        WalkCase{"PairsRunEntryTwo", 0, 1, 0, 0, false, false, false, false, -1, {"2", "4"}, 0},
        WalkCase{
            "SeedEntryWithoutFreezeContinuesAsEntryFour", 1, 0, 0, 0, true, false, false, false, -1, {"1>4", "5"}, 0},
        WalkCase{
            "SeedAndPairsRunEntryZeroAsTwoThenThree", 1, 1, 1, 0, false, false, false, false, -1, {"0>2", "3", "4"}, 0},
        WalkCase{
            "FrozenSeedEntriesKeepTheirColumns", 1, 1, 0, 0, false, false, false, true, -1, {"0", "1", "2", "4"}, 0},
        WalkCase{"SuccessStopsTheWalk", 0, 1, 1, 0, true, true, true, false, 3, {"2", "3"}, 3}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// Entry 3 solves and fails, which is the one counted failure. Entry 4 begins, but its preparation
// is refused, so it neither solves nor reports a failure, and entry 5 is not begun although its
// bound gate is open. The 3 returned is not the scripted success, since succeed_at stays -1.
TEST(StrategyWalk, FailedPreparationEndsTheWalk) {
  ScriptedSteps steps;
  steps.fail_preparation_at = 4;
  steps.bound = true;
  ZRV2_strategy_options options;
  options.records_have_flag = 1;
  options.result = 7;
  EXPECT_EQ(zrv2_run_strategy_table(steps, options), 3);
  EXPECT_EQ(steps.solved, (std::vector<std::string>{"3"}));
  EXPECT_EQ(steps.failures, 1);
  EXPECT_EQ(steps.begun, (std::vector<int>{3, 4}));
}

// Opens all the gates and lets every solve fail, so nothing stops the walk early; entry 7 must
// still be the last one begun.
TEST(StrategyWalk, LastEntryNeverRuns) {
  ScriptedSteps steps;
  steps.bound = steps.parameters = steps.circle_ellipse = true;
  ZRV2_strategy_options options;
  options.seeds_compatible = options.pairs_found = options.records_have_flag = 1;
  steps.freezes = true;
  zrv2_run_strategy_table(steps, options);
  // Calling back() on an empty vector is undefined, so an empty walk has to end the test here.
  ASSERT_FALSE(steps.begun.empty());
  EXPECT_EQ(steps.begun.back(), 7);
  EXPECT_EQ(zrv2_strategy_disabled(nullptr), 0);
}

TEST(StrategyWalk, CircleEllipseEntryIsSkippedWhenThePreStepDoesNotApply) {
  ScriptedSteps steps;
  ZRV2_strategy_options options;
  zrv2_run_strategy_table(steps, options);
  // Entry 7 began (its flags were set) but did not prepare or solve.
  EXPECT_EQ(steps.begun, (std::vector<int>{4, 7}));
  EXPECT_EQ(steps.solved, (std::vector<std::string>{"4"}));
}

}  // namespace
