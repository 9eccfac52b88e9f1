/*
 * Checks how solve counters are recorded, turned into a signature text and compared with another
 * signature. The fixture tests go through a context: updates count only between reset_statistics,
 * which clears and unfreezes, and finish_statistics, which derives the averages and freezes again.
 * The last two tests build ZRV2_solve_statistics objects directly, because these share a user
 * count and a name map through the two pointers given to their constructor.
 */
#include "debug/solve_statistics.h"

#include <gtest/gtest.h>

#include <string>

#include "interface/manager_globals.h"

namespace {

// The entries stand in index order, starting at 1, so "number of chains" is 12 and n_lc_solved_v
// is 21. Some names contain blanks, so a name cannot be found by splitting at spaces.
const char* kZeroSignature =
    "average_nr1_steps 0, worst_nr1_steps 0, average_nr2_steps 0, worst_nr2_steps 0, "
    "average_num_subdiagram_steps 0, worst_num_subdiagram_steps 0, max_subdiagram_size 0, "
    "n_jig_compute_fails 0, n_split_marker_g_nodes 0, num_occ_used 0, last_chance_solv_used 0, "
    "number of chains 0, number_of_part 0, average_part_size 0, maximum_part_size 0, "
    "average_num_subdiagram_homotopy_steps 0, worst_num_subdiagram_homotopy_steps 0, math_frustum_used 0, "
    "num_pre_res_g 0, n_lc_solved_g 0, n_lc_solved_v 0";

class SolveStatisticsTest : public ::testing::Test {
 protected:
  SolveStatisticsTest() : context(nullptr, 1e-8, 1e-10) {}
  // Reaches the object itself, so a test can call finish() without going through the context.
  ZRV2_solve_statistics& stats() { return *context.statistics; }
  ZRV2_manager_globals context;
};

TEST_F(SolveStatisticsTest, ResetSignatureListsTwentyOneZeroEntries) {
  context.reset_statistics();
  std::string text = "old";
  ASSERT_TRUE(context.solve_signature(&text));
  EXPECT_EQ(text, kZeroSignature);
  std::string name;
  ASSERT_TRUE(context.statistic_name(12, &name));
  EXPECT_EQ(name, "number of chains");
  // Names run on past the 21 signature entries: index 29 is a raw counter that the signature text
  // leaves out.
  ASSERT_TRUE(context.statistic_name(29, &name));
  EXPECT_EQ(name, "subdiagram_homotopy_num_calls");
  EXPECT_FALSE(context.statistic_name(0, &name));
  EXPECT_FALSE(context.statistic_name(30, &name));
  // The smallest 32-bit int, written as a subtraction because 2147483648 itself does not fit an
  // int.
  EXPECT_FALSE(context.statistic_name(-2147483647 - 1, &name));
  EXPECT_EQ(name, "subdiagram_homotopy_num_calls");  // kept when the index is refused
  EXPECT_FALSE(context.solve_signature(nullptr));
  // The free forwarders answer the same and refuse a missing context.
  EXPECT_TRUE(zrv2_solve_signature(&context, &text));
  EXPECT_FALSE(zrv2_statistic_name(nullptr, 12, &name));
  // Starting at -1 shows that the 0 checked below was really written by the call.
  int count = -1;
  int indices[21];
  EXPECT_EQ(context.compare_signatures(kZeroSignature, kZeroSignature, &count, indices, nullptr, nullptr), 0);
  EXPECT_EQ(count, 0);
  // The count is required: null gives 2, distinct from 0 for no change and 1 for changes found.
  EXPECT_EQ(context.compare_signatures(kZeroSignature, kZeroSignature, nullptr, indices, nullptr, nullptr), 2);
}

TEST_F(SolveStatisticsTest, UpdatesAreIgnoredWhileFrozen) {
  context.add_statistic(ZRV2_solve_statistics::nr1_calls, 1);  // frozen since construction
  EXPECT_EQ(context.statistic(ZRV2_solve_statistics::nr1_calls), 0);
  context.reset_statistics();
  context.raise_statistic(ZRV2_solve_statistics::worst_nr1_steps, 5);
  // Raising keeps the larger value, so 3 after 5 leaves 5.
  context.raise_statistic(ZRV2_solve_statistics::worst_nr1_steps, 3);
  EXPECT_EQ(context.statistic(ZRV2_solve_statistics::worst_nr1_steps), 5);
  context.finish_statistics();
  context.set_statistic(ZRV2_solve_statistics::worst_nr1_steps, 9);
  EXPECT_EQ(context.statistic(ZRV2_solve_statistics::worst_nr1_steps), 5);
}

TEST_F(SolveStatisticsTest, FinishComputesTruncatedAverages) {
  context.reset_statistics();
  context.add_statistic(ZRV2_solve_statistics::nr1_tot_loops, 7);
  context.add_statistic(ZRV2_solve_statistics::nr1_calls, 2);
  context.add_statistic(ZRV2_solve_statistics::nr2_tot_loops, 5);  // no calls: average 0
  context.add_statistic(ZRV2_solve_statistics::subdiagram_homotopy_num_tot_loops, 9);
  context.add_statistic(ZRV2_solve_statistics::subdiagram_homotopy_num_calls, 4);
  // The averages are integer divisions done here: 7 loops over 2 calls give 3, and 9 over 4 give
  // 2.
  context.finish_statistics();
  EXPECT_EQ(context.statistic(ZRV2_solve_statistics::average_nr1_steps), 3);
  EXPECT_EQ(context.statistic(ZRV2_solve_statistics::average_nr2_steps), 0);
  EXPECT_EQ(context.statistic(ZRV2_solve_statistics::average_num_subdiagram_homotopy_steps), 2);
  // A second finish while frozen recomputes nothing.
  stats().finish();
  EXPECT_EQ(context.statistic(ZRV2_solve_statistics::average_nr1_steps), 3);
}

// Builds a signature that differs from the zero one in entries 2 and 21 at most. Both searched
// texts must occur in kZeroSignature, since replacing at a position that was not found throws.
std::string signature_with(int worst_nr1, int lc_solved_v) {
  std::string text = kZeroSignature;
  const auto replace = [&text](const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
  };
  replace("worst_nr1_steps 0", "worst_nr1_steps " + std::to_string(worst_nr1));
  replace("n_lc_solved_v 0", "n_lc_solved_v " + std::to_string(lc_solved_v));
  return text;
}

TEST_F(SolveStatisticsTest, CompareListsChangedEntriesAndDifference) {
  int count = -1;
  int indices[21] = {};
  std::string message;
  std::string difference;
  EXPECT_EQ(zrv2_compare_signatures(&context, signature_with(7, 0), signature_with(9, 1), &count, indices, &message,
                                    &difference),
            1);
  EXPECT_EQ(count, 2);
  // The indices come highest first, although the message names the same entries in ascending
  // order.
  EXPECT_EQ(indices[0], 21);
  EXPECT_EQ(indices[1], 2);
  EXPECT_EQ(message,
            "ZRV solve signature has changed in 2 entries: worst_nr1_steps from 7 to 9, n_lc_solved_v from 0 to 1 ");
  // The difference is itself a signature, first text minus second: 7 - 9 = -2 and 0 - 1 = -1, with
  // the other entries 0.
  std::string expected = kZeroSignature;
  expected.replace(expected.find("worst_nr1_steps 0"), 17, "worst_nr1_steps -2");
  expected.replace(expected.find("n_lc_solved_v 0"), 15, "n_lc_solved_v -1");
  EXPECT_EQ(difference, expected);
  // Comparing is done on short-lived objects; only the context's own object is left.
  EXPECT_EQ(context.statistics_users, 1);
}

// The message and difference are filled in only when passed empty; the count is written
// regardless. Either text pointer may be null.
TEST_F(SolveStatisticsTest, CompareKeepsTextsThatAreNotEmpty) {
  int count = -1;
  int indices[21] = {};
  std::string message = "keep";
  std::string difference = "mine";
  EXPECT_EQ(zrv2_compare_signatures(&context, signature_with(1, 0), signature_with(1, 3), &count, indices, &message,
                                    &difference),
            1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(message, "keep");
  EXPECT_EQ(difference, "mine");
  std::string one;
  EXPECT_EQ(
      zrv2_compare_signatures(&context, signature_with(1, 0), signature_with(1, 3), &count, indices, &one, nullptr), 1);
  EXPECT_EQ(one, "ZRV solve signature has changed in 1 entry: n_lc_solved_v from 0 to 3 ");
}

TEST_F(SolveStatisticsTest, EqualOrIncompleteTextsReportNoChange) {
  int count = -1;
  int indices[21] = {};
  std::string message;
  EXPECT_EQ(zrv2_compare_signatures(&context, kZeroSignature, kZeroSignature, &count, indices, &message, nullptr), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(message, "");
  // An entry absent from one text, or without a number after it, is never reported.
  std::string partial = signature_with(4, 2);
  // The 19 characters are "worst_nr1_steps 4, " with its separator, so only the change of
  // n_lc_solved_v from 0 to 2 remains to report.
  partial.erase(partial.find("worst_nr1_steps"), 19);
  EXPECT_EQ(zrv2_compare_signatures(&context, kZeroSignature, partial, &count, indices, &message, nullptr), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(indices[0], 21);
  EXPECT_EQ(
      zrv2_compare_signatures(&context, "worst_nr1_steps x", "worst_nr1_steps 3", &count, indices, &message, nullptr),
      0);
}

// The first object creates the map and the count falls from 2 to 1 to 0 as the objects go; only
// the last step deletes the map and nulls the pointer.
TEST(SolveStatisticsMapTest, LastObjectOfContextDeletesSharedMap) {
  int users = 0;
  void* map = nullptr;
  {
    ZRV2_solve_statistics first(&users, &map);
    ASSERT_NE(map, nullptr);
    {
      ZRV2_solve_statistics second(&users, &map);
      EXPECT_EQ(users, 2);
      EXPECT_EQ(second.find_index("number of chains"), 12);
    }
    EXPECT_NE(map, nullptr);
    EXPECT_EQ(first.find_index("n_lc_solved_v"), 21);
    // 0 can mean "not found" because entry indices start at 1.
    EXPECT_EQ(first.find_index("unknown"), 0);
  }
  EXPECT_EQ(users, 0);
  EXPECT_EQ(map, nullptr);
}

// Each context needs its own count and map pointer, otherwise destroying b would affect the
// look-ups of a.
TEST(SolveStatisticsMapTest, ContextsLookUpNamesIndependently) {
  int users_a = 0, users_b = 0;
  void* map_a = nullptr;
  void* map_b = nullptr;
  ZRV2_solve_statistics a(&users_a, &map_a);
  {
    ZRV2_solve_statistics b(&users_b, &map_b);
    EXPECT_EQ(b.find_index("maximum_part_size"), 15);
  }
  // The other context's last object going leaves this context's look-ups intact.
  EXPECT_EQ(map_b, nullptr);
  ASSERT_NE(map_a, nullptr);
  EXPECT_EQ(a.find_index("maximum_part_size"), 15);
  EXPECT_EQ(a.find_index("subdiagram_homotopy_num_calls"), 29);
  std::string name;
  ASSERT_TRUE(a.name_of(12, &name));
  EXPECT_EQ(name, "number of chains");
}

}  // namespace
