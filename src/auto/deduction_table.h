#pragma once
// The kind tables of constraint deduction, one slot per geometry kind (23 kinds). Owned by the
// manager and shared by the deduction helpers of its systems; built on the first deduction.

#include <array>
#include <cstdint>

class ZRV2_deduction_table {
 public:
  static constexpr int kind_count = 23;

  // PROVISIONAL: the deduction code that fills the tables is not built; the slots stay empty and
  // `built` stays 0 until it exists.
  std::array<void*, kind_count> tables{};  // per geometry kind; null until built
  std::uint32_t built = 0;                 // 1 once the tables are filled
};
