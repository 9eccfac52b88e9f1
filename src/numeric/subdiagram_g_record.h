#pragma once
// The subdiagram's record of one geometry taking part in a numerical solve: per freedom the matrix
// column (or a negative code for a freedom that is no column) and a state (0 free, other values the
// reasons it is fixed), the geometry node and the geometry's derivative context, which the record
// owns. A borrowed copy reads and writes its lender's arrays through the accessors and shares its
// context; it frees nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "numeric/derivative_context.h"

class ZRV2_g_node;

class ZRV2_subdiagram_g_record {
 public:
  ZRV2_subdiagram_g_record() = default;
  // A record of `freedom_count_` freedoms with index code `code` (>= 0 primary, complement of the
  // index for a secondary record): every column entry := code, every state 1 when secondary, else 0;
  // own code code + 1 (primary) or code; the context is built for the node's geometry (none for the
  // internal kinds) with the kit context's resolutions.
  ZRV2_subdiagram_g_record(ZRV2_g_node* node, int freedom_count_, int code);
  ZRV2_subdiagram_g_record(const ZRV2_subdiagram_g_record&) = delete;
  ZRV2_subdiagram_g_record& operator=(const ZRV2_subdiagram_g_record&) = delete;

  // The column entry of freedom i; entry 0 when i is out of range (null without freedoms).
  std::int32_t* column_ptr(int i);
  // The state of freedom i (non-zero: fixed); 0 when i is out of range.
  std::int32_t is_fixed(int i) const;
  // Stores the state only when i is in range.
  void set_fixed(int i, std::int32_t value);
  // The column of freedom i when it is free and numbered (>= 0), else -1.
  int free_column(int i) const;

  // A borrowed copy of `source`: its arrays, freedom count, the four ints after it, its own code and
  // its derivative context, shared (the copy frees nothing). Null for a null source.
  static std::unique_ptr<ZRV2_subdiagram_g_record> borrow(ZRV2_subdiagram_g_record* source);
  ~ZRV2_subdiagram_g_record();

  // Indices of `sources`.
  enum source_kind : int {
    kIdentitySource,
    kLocationSource,
    kDirectionSource,
    kOppositeSource,
    kRadiusSource,
    kMinorRadiusSource
  };

  std::int32_t borrowed = 0;          // 1 in a copy that shares another record's arrays and context
  std::vector<std::int32_t> columns;  // per freedom: owner code before numbering, then column or negative
  std::vector<std::int32_t> states;   // per freedom: 0 free, 1 secondary, 2 frozen, 3 set aside, 4 inactive
  std::int32_t freedom_count = 0;
  std::int32_t direction_remapped = 0;        // the direction freedom is taken from another index
  std::int32_t identical_link = 0;            // 0, or the code of the record this geometry is identical to
  std::int32_t rotation_reversed = 0;         // the rotational freedom's entry is negated when scattered
  std::int32_t own_code = 0;                  // k + 1 primary, ~k secondary, 0 a set-member record
  std::int32_t cluster_cache = 0;             // location-cluster answer: 0 unknown, 1 tight, 2 spread
  ZRV2_subdiagram_g_record* sources[6] = {};  // suppliers of shared freedoms, by source_kind
  ZRV2_g_node* g_node = nullptr;              // not owned
  // Owned, except in a borrowed copy, which holds the source's context without owning it.
  std::unique_ptr<ZRV2_derivative_context> derivative_context;
  // In a borrowed copy: the source whose arrays it reads; null in an owner.
  ZRV2_subdiagram_g_record* lender = nullptr;
};

// Read for every entry the Jacobian and Hessian builds write: kept inline.
inline int ZRV2_subdiagram_g_record::free_column(int i) const {
  if (lender != nullptr) return lender->free_column(i);
  if (i < 0 || i >= static_cast<int>(columns.size()) || i >= freedom_count) return -1;
  if (states[static_cast<std::size_t>(i)] != 0) return -1;
  const std::int32_t k = columns[static_cast<std::size_t>(i)];
  return k >= 0 ? k : -1;
}
