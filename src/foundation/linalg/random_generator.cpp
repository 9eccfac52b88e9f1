/*
 * Advances three 64-bit states together and mixes them into one value per draw.
 */
#include "foundation/linalg/random_generator.h"

ZRV2_random_generator& ZRV2_random_generator::seed(std::uint32_t j) {
  v_ = 4101842887655102017ULL;  // 0x38ECAC5FB3251641
  w_ = 1;
  u_ = static_cast<std::uint64_t>(j) ^ v_;
  // The discarded draws spread the seed from u_ to v_ and then to w_, so their order fixes the
  // sequence.
  next_int64();
  v_ = u_;
  next_int64();
  w_ = v_;
  next_int64();
  return *this;
}

std::uint64_t ZRV2_random_generator::reseed(std::uint32_t j) { return seed(j).w_; }

std::uint64_t ZRV2_random_generator::next_int64() {
  u_ = u_ * 2862933555777941757ULL + 7046029254386353087ULL;
  v_ ^= v_ >> 17;
  v_ ^= v_ << 31;
  v_ ^= v_ >> 8;
  w_ = 4294957665ULL * (w_ & 0xFFFFFFFFULL) + (w_ >> 32);
  std::uint64_t x = u_ ^ (u_ << 21);
  x ^= x >> 35;
  x ^= x << 4;
  return (x + v_) ^ w_;
}
