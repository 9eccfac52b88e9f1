/*
 * Checks a 64-bit random generator against fixed numbers and against a second implementation
 * written here. The tests seed both alike and draw from them in step, so one extra draw on either
 * side would shift the later comparisons.
 */
#include "foundation/linalg/random_generator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The published recurrence, written out independently of the generator under test.
struct ReferenceRan {
  std::uint64_t u, v, w;
  explicit ReferenceRan(std::uint64_t j) : v(4101842887655102017ULL), w(1) {
    // Each state word is taken from the previous one after a draw has mixed it, so the order of
    // these steps decides the whole sequence.
    u = j ^ v;
    draw();
    v = u;
    draw();
    w = v;
    draw();
  }
  std::uint64_t draw() {
    u = u * 2862933555777941757ULL + 7046029254386353087ULL;
    v ^= v >> 17;
    v ^= v << 31;
    v ^= v >> 8;
    // The low half times the multiplier, plus the high half as carry, stays below 2^64 and loses
    // nothing; the update of u, by contrast, relies on unsigned wraparound.
    w = 4294957665U * (w & 0xffffffff) + (w >> 32);
    std::uint64_t x = u ^ (u << 21);
    x ^= x >> 35;
    x ^= x << 4;
    return (x + v) ^ w;
  }
};

}  // namespace

TEST(RandomGeneratorTest, SeedOneGivesThePublishedStateAndSequence) {
  ZRV2_random_generator generator;  // seeded with 1, as the context does
  // State and first outputs computed separately from the published algorithm.
  EXPECT_EQ(generator.u(), 0x7c55761bad85b679ULL);
  EXPECT_EQ(generator.v(), 0x4d443700a0f45193ULL);
  EXPECT_EQ(generator.w(), 0x8f106719c50e6b14ULL);
  EXPECT_EQ(generator.next_int64(), 17925598777506749664ULL);
  EXPECT_EQ(generator.next_int64(), 7585103483612287758ULL);
  EXPECT_EQ(generator.next_int64(), 11728924528140059023ULL);

  ReferenceRan reference(1);
  generator.seed(1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(generator.next_int64(), reference.draw()) << i;
}

TEST(RandomGeneratorTest, ReseedingReplacesTheWholeState) {
  for (std::uint32_t seed : {0u, 2u, 12345u, 0xFFFFFFFFu}) {
    ZRV2_random_generator a(seed);
    ZRV2_random_generator b;
    b.next_int64();
    // a has not drawn yet, so its w is still the freshly seeded one that reseed must return.
    EXPECT_EQ(b.reseed(seed), a.w());
    ReferenceRan reference(seed);
    for (int i = 0; i < 50; ++i) {
      const std::uint64_t expected = reference.draw();
      ASSERT_EQ(a.next_int64(), expected) << seed;
      ASSERT_EQ(b.next_int64(), expected) << seed;
    }
  }
}

TEST(RandomGeneratorTest, DoublesLieInTheClosedUnitInterval) {
  ZRV2_random_generator generator;
  ReferenceRan reference(1);
  for (int i = 0; i < 1000; ++i) {
    const double x = generator.next_double();
    ASSERT_GE(x, 0.0);
    ASSERT_LE(x, 1.0);
    ASSERT_DOUBLE_EQ(x, static_cast<double>(reference.draw()) * 0x1p-64);
  }
  // UINT64_MAX rounds up to 2^64 as a double, so the scaled result is exactly 1.0 and the interval
  // includes its upper end.
  EXPECT_EQ(ZRV2_random_generator::to_unit(UINT64_MAX), 1.0);
  EXPECT_EQ(ZRV2_random_generator::to_unit(0), 0.0);
}
