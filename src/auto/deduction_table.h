#pragma once
// The kind table of constraint deduction: which constraint kinds can be deduced with a first geometry
// of a kind, and between which pairs of geometry kinds. One per manager, shared by its systems and
// attached on the first lookup to the process's one copy of the rows (they depend only on the kinds,
// are built once, safely for threads, and never change). Every lookup checks its indices: a kind or geometry kind
// outside the table is never allowed.

#include <array>
#include <cstdint>

class ZRV2_deduction_table {
 public:
  static constexpr int kind_count = 23;        // geometry kinds
  static constexpr int constraint_count = 32;  // constraint kinds with a row

  // A first geometry of kind `geometry_kind` may take constraint kind `kind`.
  bool first_allowed(int kind, int geometry_kind);
  // The pair (first, second) may take the kind; the first kind is tested first.
  bool pair_allowed(int kind, int first_kind, int second_kind);

  std::uint32_t built = 0;  // 1 once the rows are attached

  struct rows {
    std::array<std::uint8_t, constraint_count * kind_count> first{};
    std::array<std::uint8_t, constraint_count * kind_count * kind_count> pair{};
  };

 private:
  void fill();
  const rows* rows_ = nullptr;  // the process's rows once built; not owned
};

// True for the constraint kinds the table has rows for.
bool zrv2_is_deducible_kind(int kind);
