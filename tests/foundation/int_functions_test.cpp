/*
 * Checks integer helpers for hash table sizes, binomial coefficients and key folding at their
 * limits.
 */
#include "foundation/containers/int_functions.h"

#include <gtest/gtest.h>

#include <climits>

TEST(IntFunctionsTest, NextPrime) {
  // The result is strictly greater than the input, so 3 gives 5, except at INT_MAX, itself prime,
  // which returns itself.
  const int cases[][2] = {{-5, 3},           {1, 3},   {2, 3},   {3, 5},       {4, 5},
                          {9, 11},           {23, 29}, {24, 29}, {5000, 5003}, {2147483646, 2147483647},
                          {INT_MAX, INT_MAX}};
  for (const auto& c : cases) EXPECT_EQ(zrv2_next_prime(c[0]), c[1]) << c[0];
}

TEST(IntFunctionsTest, Binomial) {
  // Out-of-range arguments give 0; 40 over 20 is 137846528820, so it saturates.
  const int cases[][3] = {{5, 2, 10}, {7, 3, 35},          {4, 5, 0},  {10, 3, 120}, {10, 10, 1},      {10, 0, 1},
                          {9, 12, 0}, {30, 15, 155117520}, {-1, 0, 0}, {6, -1, 0},   {40, 20, INT_MAX}};
  for (const auto& c : cases) EXPECT_EQ(zrv2_binomial(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(IntFunctionsTest, HashKeyKeepsTheLow32Bits) {
  EXPECT_EQ(zrv2_hash_key(0x123456789ABCDEF0ULL), 0x9ABCDEF0u);
  // The prime is 3, and 42 % 3 is 0.
  EXPECT_EQ(zrv2_hash_key(42) % static_cast<unsigned>(zrv2_next_prime(1)), 0u);
}
