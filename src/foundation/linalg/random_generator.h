#pragma once
// ZRV2_random_generator: the combined generator of the context record (a 64-bit linear
// congruential generator, a 64-bit xorshift and a multiply-with-carry generator, combined by
// shifts, an addition and exclusive ors). All arithmetic is unsigned 64-bit, wrapping. The
// sequence depends only on the seed and the number of draws; the context seeds it with 1.

#include <cstdint>

class ZRV2_random_generator {
 public:
  explicit ZRV2_random_generator(std::uint32_t seed_value = 1) { seed(seed_value); }

  // Sets the whole state from the seed; returns the generator.
  ZRV2_random_generator& seed(std::uint32_t j);
  // The same, returning the new w.
  std::uint64_t reseed(std::uint32_t j);
  // Advances the state and returns the next 64-bit value.
  std::uint64_t next_int64();
  // next_int64 as an unsigned value times 2^-64: a value in [0, 1].
  double next_double() { return to_unit(next_int64()); }
  // The conversion that next_double applies.
  static double to_unit(std::uint64_t value) { return static_cast<double>(value) * kTwoToMinus64; }
  static constexpr double kTwoToMinus64 = 5.421010862427522e-20;  // 2^-64

  std::uint64_t u() const { return u_; }
  std::uint64_t v() const { return v_; }
  std::uint64_t w() const { return w_; }

 private:
  std::uint64_t u_ = 0;  // congruential state
  std::uint64_t v_ = 0;  // xorshift state
  std::uint64_t w_ = 0;  // multiply-with-carry state
};
