#pragma once
// The tail rule over tangency configurations around circles: per-circle sub-rules over equal and
// concentric circles, and the records of two concentric pairs touching two parallel lines, of which
// every later record that repeats an earlier one loses one tangency.

#include <cstdint>
#include <utility>
#include <vector>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_node;

// Four TANGENT end links: A and B concentric touching the parallel lines L and L2, E and H concentric
// touching the same two lines. Heap-allocated one by one, owned by the record stack of one rule call.
struct zrv2_tangent_line_record {
  ZRV2_h_node* link1 = nullptr;  // A's side of A's TANGENT to L
  ZRV2_h_node* link2 = nullptr;  // B's side of B's TANGENT to L2
  ZRV2_h_node* link3 = nullptr;  // E's side of E's TANGENT to L
  ZRV2_h_node* link4 = nullptr;  // H's side of H's TANGENT to L2
  int active = 1;                // 0 once a constraint of the record was pruned
};

// The node order word lent out as a mirror-class number (a number shared by a node, its identity
// cluster and its SYMMETRY partners). Every word written is saved first and put back when the loan
// ends, so the order words read after the rule are those it found.
class zrv2_mirror_class_loan {
 public:
  // Numbered nodes carry a mark from `pool` (the context's mark pool) for the length of the loan.
  explicit zrv2_mirror_class_loan(std::uint32_t* pool) : numbered_(pool) {}
  ~zrv2_mirror_class_loan();
  zrv2_mirror_class_loan(const zrv2_mirror_class_loan&) = delete;
  zrv2_mirror_class_loan& operator=(const zrv2_mirror_class_loan&) = delete;

  // The node's mirror-class number, 0 while none was given in this loan.
  std::int32_t number_of(const ZRV2_node* node) const;
  // Gives `number` to the node, its identity cluster and its SYMMETRY partners (and theirs), stopping
  // at nodes numbered already. The walk is over an explicit stack; each node is numbered once.
  void set_mirror_class_number(ZRV2_g_node* node, std::int32_t number);
  // The next value of the running counter.
  std::int32_t next_number() { return ++counter_; }

 private:
  std::vector<std::pair<ZRV2_node*, std::int32_t>> saved_;  // (node, order word it had), oldest first
  ZRV2_auto_reset_flag numbered_;                           // marks the nodes numbered in this loan
  std::int32_t counter_ = 0;
};

using zrv2_tangent_record_stack = ZRV2_stack<zrv2_tangent_line_record>;

// Pushes a record for every new configuration around the circle A; `flag` marks the four circles of
// each record pushed, so that a configuration reached again from another of its circles is skipped.
void zrv2_collect_tangent_line_records(ZRV2_g_node* a, zrv2_tangent_record_stack& stack, ZRV2_flag& flag);
// Prunes one tangency of every record that repeats an earlier active one; frees every record and
// empties the stack. Answers the number of records pruned.
int zrv2_prune_duplicate_tangent_records(zrv2_tangent_record_stack& stack);
// Which pair of a later record repeats a pair of an earlier one.
inline constexpr int kFirstPairRepeats = 1;   // A and B (links 1 and 2)
inline constexpr int kSecondPairRepeats = 2;  // E and H (links 3 and 4)

// Nonzero when the later record's pairs have the radius classes of the earlier one's and are not the
// same four circles up to identity and symmetry: kFirstPairRepeats or kSecondPairRepeats names the
// later record's pair that states again what a pair of the earlier one states.
int zrv2_tangent_records_repeat(zrv2_tangent_line_record* earlier, zrv2_tangent_line_record* later,
                                zrv2_mirror_class_loan& numbers);
// Prunes the first tangency of the record's repeating pair (kFirstPairRepeats or kSecondPairRepeats)
// and the mirror images of that constraint, when both tangencies of the pair are still active (one
// already gone takes the repetition out); 1 when it pruned.
int zrv2_prune_tangent_record(zrv2_tangent_line_record* record, int pair);
// Two circles of one centre touching circles of the swapped radii at one other centre, with the same
// product of alignment signs: the second tangency is implied. `flag` marks the concentric group.
int zrv2_prune_concentric_swapped_tangents(ZRV2_g_node* a, ZRV2_flag& flag);
