/*
 * Checks how internal status numbers 0 to 15 become public dimension and geometry codes, and how
 * two public codes are merged into one. No node or system is built: the functions are called with
 * plain numbers, and a geometry's answer depends on its fixity as well as its status. Merging
 * compares precedence ranks, where the lower rank wins and a tie goes to the second argument.
 */
#include "nodes/node_status.h"

#include <gtest/gtest.h>

#include <string>

#include "zrv/zrv_enums.h"

TEST(NodeStatusTest, InternalStatusToPublicDimensionStatus) {
  // The index is the raw internal status, so renumbering those enumerators shifts the table.
  // Statuses 1 to 3 share D_OVER_DEFINED and 10 to 14 share D_SOLVED, so the public code cannot be
  // turned back into the internal one.
  const int expected[16] = {D_NON_ALGEBRAIC,
                            D_OVER_DEFINED,
                            D_OVER_DEFINED,
                            D_OVER_DEFINED,
                            D_BETWEEN_FIXED,
                            D_BETWEEN_SET_MEMBERS,
                            D_NOT_CONSISTENT_DIMENSIONS,
                            D_NOT_CONSISTENT_OTHER,
                            D_NOT_CONSISTENT_UNKNOWN,
                            D_NOT_SOLVED,
                            D_SOLVED,
                            D_SOLVED,
                            D_SOLVED,
                            D_SOLVED,
                            D_SOLVED,
                            D_UNKNOWN};
  for (int s = 0; s < 16; ++s) EXPECT_EQ(zrv2_derive_d_status(s), expected[s]) << s;
  EXPECT_EQ(zrv2_derive_d_status(NOT_CHANGED), D_NOT_SOLVED);  // never D_NOT_CHANGED
  EXPECT_EQ(zrv2_derive_d_status(-1), D_UNKNOWN);
  EXPECT_EQ(zrv2_derive_d_status(16), D_UNKNOWN);
}

TEST(NodeStatusTest, FixityAndInternalStatusToPublicGeometryStatus) {
  // Unlike the dimension table, 13 and 14 give G_UNKNOWN here, and 9 gives G_NOT_CHANGED where a
  // dimension gets D_NOT_SOLVED.
  const int free_expected[16] = {G_NON_ALGEBRAIC,
                                 G_OVER_DEFINED,
                                 G_OVER_DEFINED,
                                 G_OVER_DEFINED,
                                 G_UNKNOWN,
                                 G_UNKNOWN,
                                 G_NOT_CONSISTENT_DIMENSIONS,
                                 G_NOT_CONSISTENT_OTHER,
                                 G_NOT_CONSISTENT_UNKNOWN,
                                 G_NOT_CHANGED,
                                 G_WELL_DEFINED,
                                 G_WELL_DEFINED,
                                 G_UNDER_DEFINED,
                                 G_UNKNOWN,
                                 G_UNKNOWN,
                                 G_UNKNOWN};
  for (int s = 0; s < 16; ++s) {
    // Fixity decides first and only 2 lets the status through: status 10 gives G_WELL_DEFINED with
    // fixity 2, but G_FIXED with fixity 0.
    EXPECT_EQ(zrv2_derive_g_status(2, s), free_expected[s]) << s;
    EXPECT_EQ(zrv2_derive_g_status(0, s), G_FIXED) << s;
    EXPECT_EQ(zrv2_derive_g_status(1, s), G_FROZEN) << s;
    EXPECT_EQ(zrv2_derive_g_status(3, s), G_UNKNOWN) << s;
  }
  EXPECT_EQ(zrv2_derive_g_status(2, 99), G_UNKNOWN);
}

TEST(NodeStatusTest, PrecedenceRanksAndCombination) {
  const int d_rank[12] = {8, 0, 0, 1, 2, 4, 3, 3, 3, 5, 6, 7};
  const int g_rank[12] = {7, 0, 1, 2, 3, 4, 4, 4, 4, 5, 6, 6};
  for (int v = 0; v < 12; ++v) {
    EXPECT_EQ(zrv2_public_status_precedence(v), d_rank[v]) << v;
    EXPECT_EQ(zrv2_g_status_precedence(v), g_rank[v]) << v;
  }
  // D_BETWEEN_FIXED beats everything, D_OVER_DEFINED included, in either order.
  for (int v = 0; v < 12; ++v) {
    // This value shares rank 0 with D_BETWEEN_FIXED, so the tie rule would hand it back whenever
    // it is the second argument.
    if (v == D_BETWEEN_SET_MEMBERS) continue;
    EXPECT_EQ(zrv2_combine_public_status(D_BETWEEN_FIXED, v), D_BETWEEN_FIXED) << v;
    EXPECT_EQ(zrv2_combine_public_status(v, D_BETWEEN_FIXED), D_BETWEEN_FIXED) << v;
  }
  // Checked in both orders to show that rank decides here, not position.
  EXPECT_EQ(zrv2_combine_public_status(D_SOLVED, D_OVER_DEFINED), D_OVER_DEFINED);
  EXPECT_EQ(zrv2_combine_public_status(D_OVER_DEFINED, D_SOLVED), D_OVER_DEFINED);
  // Equal rank: the second argument.
  EXPECT_EQ(zrv2_combine_public_status(D_NOT_CONSISTENT_OTHER, D_NOT_CONSISTENT_DIMENSIONS),
            D_NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(zrv2_combine_g_status(G_WELL_DEFINED, G_UNDER_DEFINED), G_UNDER_DEFINED);
  EXPECT_EQ(zrv2_combine_g_status(G_FROZEN, G_FIXED), G_FIXED);
}

TEST(NodeStatusTest, ValuesOutsideThePublicRangeRankLastAndNeverWin) {
  for (int bad : {-1, 12, 1000}) {
    EXPECT_GT(zrv2_public_status_precedence(bad), zrv2_public_status_precedence(D_UNKNOWN)) << bad;
    EXPECT_GT(zrv2_g_status_precedence(bad), zrv2_g_status_precedence(G_UNKNOWN)) << bad;
    EXPECT_EQ(zrv2_combine_public_status(bad, D_SOLVED), D_SOLVED) << bad;
    // With the bad value second, a mere tie would return it, so its rank must be strictly greater
    // than that of D_UNKNOWN.
    EXPECT_EQ(zrv2_combine_public_status(D_UNKNOWN, bad), D_UNKNOWN) << bad;
    EXPECT_EQ(zrv2_combine_g_status(bad, G_UNKNOWN), G_UNKNOWN) << bad;
  }
}

TEST(NodeStatusTest, NamesAndResolvedRange) {
  // The second argument selects between two spellings of this name, and the strings are compared
  // character by character.
  EXPECT_STREQ(zrv2_node_status_name(BETWEEN_FIXED, 0), "BETWEEN_FIXED");
  EXPECT_STREQ(zrv2_node_status_name(BETWEEN_FIXED, 1), "BETWEEN_FIXD");
  EXPECT_STREQ(zrv2_node_status_name(NON_ALGEBRAIC, 1), "NON_ALGEBRAIC");
  EXPECT_STREQ(zrv2_node_status_name(NOT_CONSISTENT_UNKNOWN, 0), "NOT_CONSISTENT_UNKNOWN");
  EXPECT_STREQ(zrv2_node_status_name(UNKNOWN, 0), "UNKNOWN");
  // A number without a name yields null, so a caller must test the result before printing it.
  EXPECT_EQ(zrv2_node_status_name(16, 0), nullptr);
  EXPECT_EQ(zrv2_node_status_name(-1, 1), nullptr);
  // Resolved is narrower than D_SOLVED: 13 and 14 map to D_SOLVED above but do not count as
  // resolved.
  for (int s = 0; s < 16; ++s) EXPECT_EQ(zrv2_is_resolved_status(s), s >= 10 && s <= 12) << s;
}
