/*
 * Checks that each of the 62 option codes is stored in one of 30 option words, and that setting
 * some words also resets the model. The tests set codes through ZRV_set_option or its
 * non-algebraic shorthand, then read the words back from the manager's context and watch its reset
 * count. Each test builds its own system, so no option carries over from one test to another.
 */
#include <gtest/gtest.h>

#include <new>

#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/manager.h"
#include "zrv/zrv.h"

namespace {

// `memory` must stay declared before `h`, whose initializer builds the system inside it. The
// destructor ends the system, so a test needs no cleanup of its own.
struct System {
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = new (memory) ZRV_dimension_system();
  ~System() { ZRV_delete_dimension_system(h); }
  ZRV2_manager_globals* context() const { return h->manager->context; }
  int word(int w) const { return context()->option(w); }
};

TEST(OptionsTest, FreshSystemHoldsTheDefaults) {
  System sys;
  // The index is the word and the entry is the code it holds at the start. Codes do not rise with
  // the words: word 6 holds 28 while word 7 holds 14.
  const int expected[30] = {1,  3,  5,  7,  9,  11, 28, 14, 17, 18, 38, 42, 21, 22, 24,
                            50, 26, 30, 32, 35, 37, 40, 45, 46, 48, 52, 55, 57, 58, 61};
  for (int w = 0; w < 30; ++w) EXPECT_EQ(sys.word(w), expected[w]) << "word " << w;
  // Every default is a code of its own word.
  for (int w = 0; w < 30; ++w) EXPECT_EQ(ZRV2_option_table::word_of(expected[w]), w) << "word " << w;
}

TEST(OptionsTest, EveryCodeLandsInItsWordAndOnlyResettingWordsReset) {
  // Code -> word, following the option table; 15 stores 14.
  const int word_of_code[62] = {0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  7,  7,  7,  7,  8,  8,  9,  9,  12,
                                12, 13, 13, 14, 14, 16, 16, 6,  6,  17, 17, 18, 18, 19, 19, 20, 20, 10, 10, 21, 21,
                                11, 11, 22, 22, 23, 23, 24, 24, 15, 15, 25, 25, 26, 26, 27, 27, 28, 28, 29, 29};
  // This table is indexed by word, not by code, so a code goes through word_of_code first: code 28
  // gives word 6, which resets, and code 12 gives word 7, which does not.
  const bool resetting[30] = {false, true,  true,  true,  false, true,  true,  false, true,  true,
                              true,  false, false, false, false, false, false, false, false, false,
                              false, false, false, false, false, false, false, false, false, false};
  for (int code = 0; code < 62; ++code) {
    // A new system for each code keeps a value stored by an earlier code from passing for this
    // one's.
    System sys;
    const int before = sys.h->manager->reset_count;
    ZRV_set_option(sys.h, code);
    const int w = word_of_code[code];
    EXPECT_EQ(sys.word(w), code == 15 ? 14 : code) << "code " << code;
    EXPECT_EQ(sys.h->manager->reset_count - before, resetting[w] ? 1 : 0) << "code " << code;
  }
}

// A reset depends on the word and not on a change of value: storing the default again still counts
// one, while the abort code is stored and leaves the count at 1.
TEST(OptionsTest, ResetHappensEvenWhenTheValueIsUnchanged) {
  System sys;
  ZRV_set_option(sys.h, ZRV_OP_CHAIN_SOLVING_OFF);  // already the default
  EXPECT_EQ(sys.h->manager->reset_count, 1);
  ZRV_set_option(sys.h, ZRV_OP_ABORT_ON);
  EXPECT_EQ(sys.h->manager->reset_count, 1);
  EXPECT_EQ(sys.word(ZRV2_option_table::ABORT), ZRV_OP_ABORT_ON);
}

TEST(OptionsTest, OutOfRangeValuesChangeNothing) {
  System sys;
  // The values -1 and 62 lie just outside the valid range 0 to 61. The smallest int is written as
  // a subtraction because 2147483648 does not fit an int, and the list needs one common type.
  for (int bad : {-1, 62, 1000, -2147483647 - 1}) {
    ZRV_set_option(sys.h, bad);
    EXPECT_EQ(sys.h->manager->reset_count, 0);
  }
  for (int w = 0; w < 30; ++w) EXPECT_EQ(sys.word(w), ZRV2_option_table::defaults[static_cast<unsigned>(w)]);
}

TEST(OptionsTest, ManagerReadsItsOptionWords) {
  System sys;
  EXPECT_TRUE(sys.h->manager->uses_geometry_cache());
  EXPECT_TRUE(sys.h->manager->solve_all_over_rigid());
  // Both answers start true, so switching the options off shows that the manager follows the
  // stored words.
  ZRV_set_option(sys.h, ZRV_OP_CACHE_FRUSTUM_OFF);
  ZRV_set_option(sys.h, ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF);
  EXPECT_FALSE(sys.h->manager->uses_geometry_cache());
  EXPECT_FALSE(sys.h->manager->solve_all_over_rigid());
}

TEST(OptionsTest, ContextRecordStartsWithItsInitialValues) {
  System sys;
  const ZRV2_manager_globals* c = sys.context();
  EXPECT_EQ(c->relative_tolerance, 2.220446049250313e-15);
  EXPECT_EQ(c->lapack_cutoff, -1);
  EXPECT_EQ(c->journal_callbacks, 1);
  EXPECT_EQ(c->journal_maths, 0);
  EXPECT_EQ(c->max_partition_size, 50);
  EXPECT_EQ(c->flag_pool, 0u);
  EXPECT_EQ(c->maths_version.major, -1);
  EXPECT_EQ(c->maths_version.text[3], nullptr);
  // The maths table itself must exist from the start, since this check reads through it; only its
  // entry is null.
  EXPECT_EQ(c->maths->dgesv, nullptr);
  EXPECT_EQ(c->statistics_users, 1);
  ASSERT_NE(c->statistics, nullptr);
}

}  // namespace

// The shorthand stores the solve-non-algebraic code its flag names, any non-zero flag meaning on, and
// resets like the code itself.
TEST(OptionsTest, NonAlgebraicShorthandStoresTheCodeItsFlagNames) {
  System sys;
  const struct {
    int flag, code;
  } cases[] = {{0, ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF}, {1, ZRV_OP_SOLVE_NON_ALGEBRAIC_ON},
               {0, ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF}, {-5, ZRV_OP_SOLVE_NON_ALGEBRAIC_ON}};
  int resets = sys.h->manager->reset_count;
  // One system runs through all the cases, so each flag must replace the code left by the one
  // before, and each call must add exactly one reset.
  for (const auto& c : cases) {
    ZRV_set_non_algebraic(sys.h, c.flag);
    EXPECT_EQ(sys.word(3), c.code) << c.flag;
    EXPECT_EQ(sys.h->manager->reset_count, ++resets) << c.flag;
  }
}
