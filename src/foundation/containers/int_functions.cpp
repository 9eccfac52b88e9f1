/*
 * Integer helpers that share no state: a trial-division search for primes, a truncating key hash,
 * and binomial coefficients read from a table for small n and multiplied out above it.
 */
#include "foundation/containers/int_functions.h"

#include <cstdint>

namespace {

// Rows 0 .. 7 of Pascal's triangle.
constexpr int kBinomialTable[8][8] = {
    {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0},   {1, 2, 1, 0, 0, 0, 0, 0},    {1, 3, 3, 1, 0, 0, 0, 0},
    {1, 4, 6, 4, 1, 0, 0, 0}, {1, 5, 10, 10, 5, 1, 0, 0}, {1, 6, 15, 20, 15, 6, 1, 0}, {1, 7, 21, 35, 35, 21, 7, 1},
};

}  // namespace

int zrv2_next_prime(int n) {
  if (n < 3) return 3;
  std::int64_t candidate = (n % 2 == 0) ? n - 1 : n;
  for (;;) {
    // Stepping by 2 from an odd start tests odd numbers only: 8 starts at 7, rejects 9 because 3
    // divides it, and returns 11. The 64-bit type lets the step pass INT32_MAX without overflow.
    candidate += 2;
    if (candidate > INT32_MAX) return INT32_MAX;
    bool prime = true;
    for (std::int64_t d = 3; d * d <= candidate; d += 2) {
      if (candidate % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return static_cast<int>(candidate);
  }
}

std::uint32_t zrv2_hash_key(std::uint64_t key) { return static_cast<std::uint32_t>(key); }

int zrv2_binomial(int n, int k) {
  if (n < 0 || k < 0 || k > n) return 0;
  if (n < 8) return kBinomialTable[n][k];
  if (k == n) return 1;
  // Multiply and divide in turn, so every step is the exact coefficient C(n, i + 1).
  std::int64_t value = 1;
  for (int i = 0; i < k; ++i) {
    // For C(8, 3) the values are 8, 56 / 2 = 28 and 168 / 3 = 56.
    value = value * (n - i) / (i + 1);
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int>(value);
}
