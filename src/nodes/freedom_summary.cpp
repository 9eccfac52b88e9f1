/*
 * Merges count records field by field and reduces the total to a small number of remaining rigid
 * freedoms. Records are folded together with add and then read through evaluate, which runs
 * compute once and keeps the answer. A field written directly after evaluate has no effect on that
 * answer until add clears the cache.
 */
#include "nodes/freedom_summary.h"

#include "nodes/geometry_node.h"

namespace {

// Two's-complement sum of two 32-bit counts, without signed overflow.
std::int32_t wrapping_sum(std::int32_t a, std::int32_t b) {
  // Unsigned addition wraps by definition: 2147483647 + 1 becomes -2147483648 here.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

int rigid_freedoms_of(ZRV2_g_node* node) {
  if (node == nullptr || zrv2_is_internal_kind(node->kind())) return 0;
  return node->rigid_freedoms();
}

}  // namespace

ZRV2_dof_summary::ZRV2_dof_summary(int constraint_item_count_, int count_1_, int equation_total_, int count_3_,
                                   int count_4_, int count_5_, int geometry_count_, int rigid_freedoms_,
                                   int all_internal_, int all_points_or_lines_, int count_10_, int count_11_)
    : constraint_item_count(constraint_item_count_),
      count_1(count_1_),
      equation_total(equation_total_),
      count_3(count_3_),
      count_4(count_4_),
      count_5(count_5_),
      geometry_count(geometry_count_),
      rigid_freedoms(rigid_freedoms_),
      all_internal(all_internal_),
      all_points_or_lines(all_points_or_lines_),
      count_10(count_10_),
      count_11(count_11_) {}

ZRV2_dof_summary::ZRV2_dof_summary(int constraint_item_count_, int count_1_, int equation_total_, int count_3_,
                                   int count_4_, int count_5_, int geometry_count_, ZRV2_g_node* node,
                                   int all_internal_, int all_points_or_lines_, int count_10_, int count_11_)
    : ZRV2_dof_summary(constraint_item_count_, count_1_, equation_total_, count_3_, count_4_, count_5_, geometry_count_,
                       rigid_freedoms_of(node), all_internal_, all_points_or_lines_, count_10_, count_11_) {}

void ZRV2_dof_summary::add(const ZRV2_dof_summary& other) {
  constraint_item_count = wrapping_sum(constraint_item_count, other.constraint_item_count);
  count_1 = wrapping_sum(count_1, other.count_1);
  equation_total = wrapping_sum(equation_total, other.equation_total);
  count_3 = wrapping_sum(count_3, other.count_3);
  count_4 = wrapping_sum(count_4, other.count_4);
  count_5 = wrapping_sum(count_5, other.count_5);
  geometry_count = wrapping_sum(geometry_count, other.geometry_count);
  rigid_freedoms = wrapping_sum(rigid_freedoms, other.rigid_freedoms);
  // The flags combine as a logical AND, so a default record, with both flags 1 and all counts 0,
  // leaves the other operand's 0/1 flags and counts unchanged.
  all_internal = (all_internal == 1 && other.all_internal == 1) ? 1 : 0;
  all_points_or_lines = (all_points_or_lines == 1 && other.all_points_or_lines == 1) ? 1 : 0;
  count_10 = wrapping_sum(count_10, other.count_10);
  count_11 = wrapping_sum(count_11, other.count_11);
  cached_result = kNotComputed;
  has_cached_result = 0;
}

int ZRV2_dof_summary::evaluate() {
  // The flag decides, not the kNotComputed value in cached_result.
  if (has_cached_result == 0) {
    cached_result = compute();
    has_cached_result = 1;
  }
  return cached_result;
}

int ZRV2_dof_summary::compute() const {
  // A default record has this flag set, so an empty sum evaluates to 0.
  if (all_internal != 0) return 0;
  // Differences and doubled counts in 64 bits, so that extreme counts compare without overflow.
  std::int64_t r = (geometry_count == 1 && count_3 == 0) ? rigid_freedoms : 0;
  // Tested before the geometry count: count_3 = count_4 = 3 with count_11 = 0 gives 2 even for one
  // geometry.
  if (count_3 == count_4 && count_3 >= 1 && count_3 <= 4 && count_11 == 0) return 2;
  // A single geometry with count_3 = 0 keeps its own rigid_freedoms; other cases leaving here give
  // 0.
  if (geometry_count < 2 || count_3 > 2) return static_cast<int>(r);
  const bool balanced_pairs =
      all_points_or_lines != 0 && equation_total > 0 &&
      static_cast<std::int64_t>(equation_total) == 2 * static_cast<std::int64_t>(constraint_item_count);
  // Both conditions share one deduction, so meeting both still subtracts 1.
  if (balanced_pairs || static_cast<std::int64_t>(count_5) - count_10 == 1) r -= 1;
  // With at least two geometries r started at 0. Two points under 1 item imposing 2 equations,
  // with count_3 = 0, give -1 + 3 = 2.
  r += count_3 != 0 ? 1 : 3;
  return static_cast<int>(r);
}
