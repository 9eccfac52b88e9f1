#pragma once
// Integer functions behind the hash tables (bucket counts, key hash) and the spline code
// (binomial coefficients).

#include <cstdint>

// 3 for n below 3; else the smallest odd prime strictly greater than n (an even n starts from
// n - 1). Saturates at 2147483647, the largest prime an int holds.
int zrv2_next_prime(int n);

// The key's low 32 bits unchanged (bucket = hash modulo the bucket count).
std::uint32_t zrv2_hash_key(std::uint64_t key);

// C(n, k): 0 for k < 0 or k > n (and for negative n); saturates at INT32_MAX when the
// coefficient does not fit an int.
int zrv2_binomial(int n, int k);
