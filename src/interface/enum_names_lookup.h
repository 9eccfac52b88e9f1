#pragma once
// Table look-ups behind the name functions of the enumerated values. Every table is a constant
// array of names indexed by a code; the index always comes from outside, so it is range-checked here.

#include <bit>
#include <cstddef>

// Name of `value` in a table indexed by the value itself; null outside the table or in a gap.
template <std::size_t N>
constexpr const char* zrv2_lookup_name(const char* const (&table)[N], int value) {
  if (value < 0 || static_cast<std::size_t>(value) >= N) return nullptr;
  return table[value];
}

// Name of a single-bit `value` in a table indexed by bit number (entry k names 2^k); null for 0,
// for a combination of bits and for a bit beyond the table.
template <std::size_t N>
constexpr const char* zrv2_lookup_bit_name(const char* const (&table)[N], int value) {
  const unsigned bits = static_cast<unsigned>(value);
  if (!std::has_single_bit(bits)) return nullptr;
  const auto index = static_cast<std::size_t>(std::countr_zero(bits));
  return index < N ? table[index] : nullptr;
}
