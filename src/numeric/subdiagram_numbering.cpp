// Column and equation numbering of a subdiagram: how many freedoms each geometry contributes, how
// the owner codes of the records become matrix columns (freedoms of several geometries merged into
// one column), how the rows' equations get consecutive numbers, and how a node finds its record.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/containers/flag.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "sets/pattern_node.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "evaluate/model_statistics.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/dependence_rows.h"
#include "numeric/matrix_row.h"
#include "numeric/row_list.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "profile/hxb_loop_hub.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kRelativeTolerance;

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_scalable_set_kind;

// Hands out the negative numbers -1, -2, ... of the freedoms that are no column.
struct NegativeCounter {
  // Holds the next number to give out, so it is below zero from the start and cannot meet a column
  // number, which begins at 0.
  int next = -1;
  int take() { return next--; }
  // After n calls of take, next is -1 - n, and the complement of that is n: three calls leave next
  // at -4, and ~(-4) is 3.
  int used() const { return ~next; }
};

// Switches the kit context's numbering word on for the scope of a row numbering.
class NumberingWord {
 public:
  explicit NumberingWord(ZRV2_manager_globals* context) : word_(context != nullptr ? &context->pass_switch : nullptr) {
    zrv2_switch_on(word_);
  }
  // Switching off in the destructor covers every way out of the scope. Copying is deleted because
  // the end of a copy would switch the word off while the first object still needs it on.
  ~NumberingWord() { zrv2_switch_off(word_); }
  NumberingWord(const NumberingWord&) = delete;
  NumberingWord& operator=(const NumberingWord&) = delete;

 private:
  int* word_;
};

// The derivative context's rotation length scale.
double rotation_scale(const ZRV2_subdiagram_g_record* record) {
  return zrv2_rotation_scale(record->derivative_context.get());
}

}  // namespace

// ---- freedom counts ----

int ZRV2_subdiagram::freedom_count(ZRV2_g_node* g) { return chain_freedom_count(g, true); }

// Counts the whole chain, including geometry driven by a dependence, where freedom_count stops.
int ZRV2_subdiagram::total_freedom_count(ZRV2_g_node* g) { return chain_freedom_count(g, false); }

// Adds up the freedoms of g and then of each root behind it, as long as the geometry at hand is an
// offset. A null g gives 0.
int ZRV2_subdiagram::chain_freedom_count(ZRV2_g_node* g, bool here_only) {
  // An offset curve carries the freedoms of its root as well; the chain of roots is followed for a
  // bounded number of steps, so a malformed cycle of offsets ends.
  int n = 0;
  for (int step = 0; g != nullptr && step < kOffsetChainLimit; ++step) {
    // Leaves the loop instead of skipping one step: behind a driven geometry the roots are not
    // counted either, while what was added before it stays.
    if (here_only && is_dependence_driven(g)) break;
    const int kind = g->kind();
    n += zrv2_geometry_freedom_count(kind);
    // A pattern's value is a freedom unless an instance count or a collapse settles it: a value
    // dimension on the pattern is an equation (its row holds the value column), not a lost freedom.
    if (kind == kGKindLinearPattern || kind == kGKindCircularPattern)
      if (ZRV2_g_node* const pattern = g->as_pattern_node())
        if (static_cast<ZRV2_pattern_node*>(pattern)->value_is_determined() != 0) n -= 1;
    if (g->is_copy_g_node() != 0) n += copy_extra_freedoms(g);
    if (g->is_offset_g_node() == 0) break;
    ZRV2_g_node* const root = g->get_offset_root();
    // A geometry that is its own root would otherwise be counted again at every step up to the
    // limit.
    if (root == g) break;
    g = root;
  }
  return n;
}

// Gives the freedoms a copy has beyond those of its kind. They exist only if the copy is the first
// end of a resolving dependence, and they depend on what the copy's source belongs to and whether
// that owner is in this subdiagram. The result lies between 0 and 3.
int ZRV2_subdiagram::copy_extra_freedoms(ZRV2_g_node* g) {
  if (g == nullptr) return 0;
  bool resolving_first_end = false;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == RESOLVING_DEPENDENCE && d->first_end_node() == g) resolving_first_end = true;
  });
  if (!resolving_first_end) return 0;
  ZRV2_g_node* const source = g->get_copy_source();
  if (source == nullptr) return 0;
  ZRV2_g_node* const outer = source->outer_node();
  // This case settles the answer alone. Without it, an offset owner adds 1 and an ellipse that
  // owns the source's root adds 2, and both can apply together, giving 3.
  if (outer != nullptr && is_scalable_set_kind(outer->kind()) && contains_g_node(outer, 0, 1) != 0) return 1;
  int r = outer != nullptr && outer->is_offset_g_node() != 0 && contains_g_node(outer, 0, 1) != 0 ? 1 : 0;
  ZRV2_g_node* const root = source->get_offset_root();
  ZRV2_g_node* const root_outer = root != nullptr ? root->outer_node() : nullptr;
  if (root_outer != nullptr && root_outer->kind() == kGKindEllipse && contains_g_node(root_outer, 0, 1) != 0) r += 2;
  return r;
}

// ---- records of nodes ----

ZRV2_subdiagram_g_record* ZRV2_subdiagram::record_by_code(int code) {
  // The sign of a code chooses the list and 0 means no record. Positive codes count from one, so 3
  // is primary_records[2]; negative codes are complements, so -1 is secondary_records[0] and -3 is
  // secondary_records[2]. A code past the end of its list gives null.
  if (code == 0) return nullptr;
  if (code < 0) {
    const std::size_t j = static_cast<std::size_t>(~code);
    return j < secondary_records.size() ? secondary_records[j].get() : nullptr;
  }
  const std::size_t k = static_cast<std::size_t>(code - 1);
  return k < primary_records.size() ? primary_records[k].get() : nullptr;
}

ZRV2_subdiagram_g_record* ZRV2_subdiagram::record_of(ZRV2_g_node* g) { return record_of(g, linked_record(g)); }

// Finds the record that stands for g in the numbering, starting from the linked record the caller
// already has. Null in means null out.
ZRV2_subdiagram_g_record* ZRV2_subdiagram::record_of(ZRV2_g_node* g, ZRV2_subdiagram_g_record* linked) {
  ZRV2_subdiagram_g_record* record = linked;
  if (record == nullptr) return nullptr;
  // A record without a code of its own is replaced by the record of the set that contains g. If g
  // is in no set, its own record goes on to the next step.
  if (record->own_code == 0) {
    if (ZRV2_g_node* const set = g->containing_set(0)) {
      record = linked_record(set);
      if (record == nullptr) return nullptr;
    }
  }
  // The link is followed one step only. If its code resolves to nothing, the record itself is the
  // answer.
  if (record->identical_link != 0)
    if (ZRV2_subdiagram_g_record* const identical = record_by_code(record->identical_link)) return identical;
  return record;
}

// Returns the node whose record is solved in place of g. Fixed or frozen nodes and members of a
// set stand for themselves, and so does a node with no record or no identical link; the result is
// null only for a null g or a linked record without a node.
ZRV2_g_node* ZRV2_subdiagram::solving_node(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  if (g->is_fixed_or_frozen() != 0 || g->containing_set(0) != nullptr) return g;
  ZRV2_subdiagram_g_record* const record = linked_record(g);
  if (record != nullptr && record->identical_link != 0)
    if (ZRV2_subdiagram_g_record* const linked = record_by_code(record->identical_link)) return linked->g_node;
  return g;
}

// The index is a position counted from 0, unlike the codes of record_by_code, which count from 1.
// An identical link is followed here too, so two indices can give the same node.
ZRV2_g_node* ZRV2_subdiagram::record_g_node(int index) {
  if (index < 0 || index >= static_cast<int>(primary_records.size())) return nullptr;
  ZRV2_subdiagram_g_record* const record = primary_records[static_cast<std::size_t>(index)].get();
  if (record->identical_link != 0)
    if (ZRV2_subdiagram_g_record* const linked = record_by_code(record->identical_link)) return linked->g_node;
  return record->g_node;
}

// Reads the linked record directly and not through record_of, so neither a containing set nor an
// identical link is followed. The pointer is borrowed from the record and must not outlive its
// context.
ZRV2_derivative_context* zrv2_g_node_derivative_context(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g) {
  if (subdiagram == nullptr || g == nullptr) return nullptr;
  ZRV2_subdiagram_g_record* const record = subdiagram->linked_record(g);
  return record != nullptr ? record->derivative_context.get() : nullptr;
}

// ---- column numbering ----

void ZRV2_subdiagram::inherit_line_sense(ZRV2_subdiagram_g_record* record, int index) {
  // Gives a line that shares both of its first two freedoms the line sense of the record that owns
  // the first. It has to run before the record's columns are renumbered, because columns[0] is
  // still read as an owner index here.
  if (record == nullptr || record->g_node == nullptr || record->g_node->kind() != kGKindLine) return;
  if (record->freedom_count < 2 || record->derivative_context == nullptr) return;
  if (record->columns[0] == index || record->columns[1] == index) return;
  const int owner = record->columns[0];
  // Owners in the secondary list are coded as negative numbers, so they end here and the line
  // keeps its sense.
  if (owner < 0 || owner >= static_cast<int>(primary_records.size())) return;
  ZRV2_subdiagram_g_record* const source = primary_records[static_cast<std::size_t>(owner)].get();
  if (source->derivative_context == nullptr) return;
  int reversed = source->derivative_context->line_sense_reversed;
  ZRV2_geometry* const line = record->g_node->geometry_object();
  ZRV2_geometry* const other = source->g_node != nullptr ? source->g_node->geometry_object() : nullptr;
  // Relation 2 between the two lines flips the inherited sense: a source with sense 1 then gives
  // 0, and a source with 0 gives 1.
  if (line != nullptr && other != nullptr && line->direction_relation(other) == 2) reversed = reversed != 0 ? 0 : 1;
  record->derivative_context->line_sense_reversed = reversed;
}

namespace {
// Holds the subdiagram's freedom-peer index for one column pass.
class FreedomPeerIndex {
 public:
  // The index is built when a column pass begins and cleared when the object goes out of scope, so
  // it lives exactly as long as the pass that declares it.
  explicit FreedomPeerIndex(ZRV2_subdiagram* sub) : sub_(sub) { sub_->index_freedom_peers(); }
  ~FreedomPeerIndex() { sub_->clear_freedom_peers(); }
  FreedomPeerIndex(const FreedomPeerIndex&) = delete;
  FreedomPeerIndex& operator=(const FreedomPeerIndex&) = delete;

 private:
  ZRV2_subdiagram* sub_;
};
}  // namespace

void ZRV2_subdiagram::number_compute_columns() {
  // Rewrites the columns arrays in place. On entry an element names its owner, as i for primary
  // record i and as ~j for secondary record j; afterwards it is a column from 0 up or a negative
  // number for a freedom that is no column. Secondary records go first, so primary entries that
  // refer to them find finished numbers.
  FreedomPeerIndex peers(this);
  NegativeCounter negative;
  int column = 0;
  // Indexed by column: each new column below appends exactly one scale, so the size stays equal to
  // the column counter.
  column_scales.clear();

  for (std::size_t j = 0; j < secondary_records.size(); ++j) {
    ZRV2_subdiagram_g_record* const record = secondary_records[j].get();
    const int own = ~static_cast<int>(j);
    // The smaller of the two counts keeps the loop inside the freedoms the record holds.
    const int n = std::min(secondary_freedom_count(record->g_node), record->freedom_count);
    for (int k = 0; k < n; ++k) {
      if (record->columns[static_cast<std::size_t>(k)] == own)
        record->columns[static_cast<std::size_t>(k)] = negative.take();
      else take_linked_column(record, k);
    }
  }

  for (std::size_t i = 0; i < primary_records.size(); ++i) {
    ZRV2_subdiagram_g_record* const record = primary_records[i].get();
    const int own = static_cast<int>(i);
    inherit_line_sense(record, own);
    ZRV2_g_node* const g = record->g_node;
    if (g == nullptr || g->is_offset_g_node() != 0) continue;
    // A copy gets at most its first three entries numbered in this loop; with a freedom count of
    // 4, the entry at index 3 keeps what it held.
    const int n = g->is_copy_g_node() != 0 ? std::min(3, record->freedom_count) : record->freedom_count;
    const int direction = direction_freedom_index(g);
    const int scale = scale_freedom_index(g);
    for (int k = 0; k < n; ++k) {
      std::int32_t& entry = record->columns[static_cast<std::size_t>(k)];
      // A nonzero state means the freedom is already settled, so it gets a negative number even if
      // this record owns it or shares it with another.
      if (record->states[static_cast<std::size_t>(k)] != 0) {
        entry = negative.take();
      } else if (entry < 0) {
        take_linked_column(record, k);
      } else if (entry == own) {
        if (is_freedom_needed(g, k)) {
          entry = column++;
          column_scales.push_back(k == direction || k == scale ? rotation_scale(record) : 1.0);
        } else {
          entry = negative.take();
          // The nonzero state keeps the freedom marked as no column, in agreement with the
          // negative number just stored.
          record->states[static_cast<std::size_t>(k)] = 3;
        }
      } else {
        take_linked_column(record, k);
        // Read again after the call, since the entry held the owner before it. A negative result
        // has no scale to raise. If the column was opened with 2.0 and this record's rotation
        // scale is 5.0, the column ends with 5.0.
        const int taken = record->columns[static_cast<std::size_t>(k)];
        // Column 0 is a column like any other: every record sharing a direction or scale column ends
        // with the largest rotation scale among them, also when that column comes first.
        if ((k == direction || k == scale) && taken >= 0 && taken < static_cast<int>(column_scales.size()) &&
            rotation_scale(record) > column_scales[static_cast<std::size_t>(taken)])
          column_scales[static_cast<std::size_t>(taken)] = rotation_scale(record);
      }
    }
  }
  variable_count = column;
  fixed_code_count = negative.used();
  // The first negative number not handed out yet. With 3 columns and 2 fixed freedoms, the three
  // members become 3, 2 and -3.
  next_fixed_code = negative.next;
}

// Copies the final scale of each direction column back into the contexts of the records that use
// it. It belongs after number_compute_columns, because a column's scale can still grow until the
// last record has been visited. Records whose direction has a negative number keep their length
// scale.
void ZRV2_subdiagram::share_direction_scales() {
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    if (g == nullptr || r->derivative_context == nullptr) continue;
    const int direction = direction_freedom_index(g);
    if (direction < 0 || direction >= r->freedom_count) continue;
    const int c = r->columns[static_cast<std::size_t>(direction)];
    if (c >= 0 && c < static_cast<int>(column_scales.size()))
      r->derivative_context->length_scale = column_scales[static_cast<std::size_t>(c)];
  }
}

void ZRV2_subdiagram::number_analysis_columns(int analysis_mode) {
  // Works on the same owner codes as the compute numbering, but every scale is 1.0 and identical
  // records copy their partner's numbers. Mode 0 respects shared freedoms; in other modes each
  // free and needed entry of the remaining primary records opens a column of its own.
  FreedomPeerIndex peers(this);
  NegativeCounter negative;
  int column = 0;
  int radii = 0;
  column_scales.clear();

  for (std::size_t j = 0; j < secondary_records.size(); ++j) {
    ZRV2_subdiagram_g_record* const record = secondary_records[j].get();
    const int own = ~static_cast<int>(j);
    if (record->own_code == 0) {
      // State 4 is given to all freedoms of a record without a code, and its columns are left as
      // they are.
      std::fill(record->states.begin(), record->states.end(), 4);
      continue;
    }
    const bool circle = record->g_node != nullptr && is_circle_kind(record->g_node->kind());
    for (int k = 0; k < record->freedom_count; ++k) {
      if (record->columns[static_cast<std::size_t>(k)] == own) {
        record->columns[static_cast<std::size_t>(k)] = negative.take();
        // Counts the freedom at index 2 of circle kinds whenever it ends as a negative number
        // here; the total goes to radius_freedom_count.
        if (circle && k == 2) ++radii;
      } else {
        take_linked_column(record, k);
      }
    }
  }

  for (std::size_t i = 0; i < primary_records.size(); ++i) {
    ZRV2_subdiagram_g_record* const record = primary_records[i].get();
    const int own = static_cast<int>(i);
    if (analysis_mode == 0) inherit_line_sense(record, own);
    if (record->own_code == 0) {
      std::fill(record->states.begin(), record->states.end(), 4);
      continue;
    }
    if (record->identical_link != 0) {
      if (ZRV2_subdiagram_g_record* const linked = record_by_code(record->identical_link)) {
        for (int k = 0; k < record->freedom_count; ++k) {
          // If the linked record has fewer freedoms, the surplus ones repeat its entry 0: with 2
          // freedoms there and 3 here, index 2 takes entry 0. The values are copied as they stand,
          // so the linked record must have its final numbers by now.
          const int b = k < linked->freedom_count ? k : 0;
          record->columns[static_cast<std::size_t>(k)] = *linked->column_ptr(b);
          record->states[static_cast<std::size_t>(k)] = linked->is_fixed(b);
        }
        continue;
      }
    }
    ZRV2_g_node* const g = record->g_node;
    // As in the compute numbering, offset curves get their columns afterwards (the root's entries
    // and one column for the distance): numbered here as well, they left columns no row reaches.
    if (g != nullptr && g->is_offset_g_node() != 0) continue;
    const bool circle = g != nullptr && is_circle_kind(g->kind());
    for (int k = 0; k < record->freedom_count; ++k) {
      std::int32_t& entry = record->columns[static_cast<std::size_t>(k)];
      if (record->states[static_cast<std::size_t>(k)] != 0) {
        entry = negative.take();
        if (circle && k == 2) ++radii;
      } else if (analysis_mode == 0 && entry != own) {
        take_linked_column(record, k);
      } else if (is_freedom_needed(g, k)) {
        entry = column++;
        column_scales.push_back(1.0);
      } else {
        entry = negative.take();
        record->states[static_cast<std::size_t>(k)] = 3;
        // Unlike a freedom with a settled state, an unneeded one is counted only in mode 0.
        if (circle && k == 2 && analysis_mode == 0) ++radii;
      }
    }
  }
  variable_count = column;
  fixed_code_count = negative.used();
  next_fixed_code = negative.next;
  radius_freedom_count = radii;
}

int ZRV2_subdiagram::number_help_parameter_columns(int include_second) {
  // Continues behind the geometry columns, so a column numbering must have set variable_count
  // first. With 6 columns and rows that add 2 and 1, the result is 9.
  int column = variable_count;
  for (ZRV2_row_list* list : {&rows, include_second != 0 ? &rows_second : nullptr}) {
    if (list == nullptr) continue;
    for (ZRV2_node* n = list->head; n != nullptr; n = n->next) {
      column += static_cast<ZRV2_matrix_row*>(n)->number_parameters(column, nullptr);
      // The row list is a ring whose last node points back to the head, so the null test in the
      // loop header alone would not end it.
      if (n->next == list->head) break;
    }
  }
  // Gives the added columns a scale of 1.0 and keeps the earlier scales. The clamp to 0 prevents a
  // negative count from turning into a huge size.
  column_scales.resize(static_cast<std::size_t>(std::max(column, 0)), 1.0);
  variable_count = column;
  return column;
}

// ---- equation numbering ----

int ZRV2_subdiagram::number_rows() {
  // The heap entries of every row in one block, reserved whole so that no entry moves while the
  // heaps hold it.
  std::size_t row_count = 0;
  // Numbers the equations in two heap passes: the first visits the rows in the order of their
  // initial keys to mark help nodes, the second in the order of their row indices to assign
  // numbers. The entries are counted beforehand to size their storage.
  for (ZRV2_node* n = rows.head; n != nullptr; n = n->next) {
    ++row_count;
    if (n->next == rows.head) break;
  }
  std::vector<ZRV2_row_heap_object> entries;
  entries.reserve(row_count);
  ZRV2_row_heap first;
  ZRV2_row_heap second;
  std::uint32_t* const pool = context != nullptr ? &context->flag_pool : nullptr;
  for (ZRV2_node* n = rows.head; n != nullptr; n = n->next) {
    entries.emplace_back(static_cast<ZRV2_matrix_row*>(n));
    first.insert(&entries.back(), pool);
    if (n->next == rows.head) break;
  }

  int result = 1;
  {
    // Both passes share this one mark, because number_equations is handed the flags that
    // mark_help_nodes worked with. All rows must therefore be through the first pass before any is
    // numbered.
    ZRV2_auto_flag mark(pool);
    NumberingWord numbering(context);
    while (ZRV2_heap_object* const top = first.pop()) {
      auto* const entry = static_cast<ZRV2_row_heap_object*>(top);
      entry->row()->mark_help_nodes(mark);
      // The key may change here because the entry has just left the first heap and is not yet in
      // the second; changing it inside a heap would break the order.
      entry->key = static_cast<double>(entry->row()->row_index());
      second.insert(entry, pool);
    }
    int count = 0;
    while (ZRV2_heap_object* const top = second.pop()) {
      const int numbered = static_cast<ZRV2_row_heap_object*>(top)->row()->number_equations(mark, count);
      // A row that fails adds nothing and does not stop the others. If three rows return 2, -1 and
      // 1, they start at 0, 2 and 2, the count ends at 3 and the result is 0.
      if (numbered < 0) result = 0;
      else count += numbered;
    }
    equation_count = count;
    numbered_equation_count = count;
  }
  for (ZRV2_node* n = dependences.head; n != nullptr; n = n->next) {
    // Runs after the equations have their numbers. Nodes of the list that are not dependence rows
    // are passed over.
    if (auto* const row = dynamic_cast<ZRV2_dependence_row*>(n)) row->collect_row_refs();
    if (n->next == dependences.head) break;
  }
  // The help-parameter uses that mark_help_nodes counted on the geometry are spent by now; a count no
  // row took back must not carry into the next numbering.
  for (const auto* records : {&primary_records, &secondary_records})
    for (const auto& r : *records)
      if (r != nullptr && r->g_node != nullptr) r->g_node->order_number = 0;
  return result;
}

// ---- removing inactive records ----

void ZRV2_subdiagram::remove_inactive_nodes(int /*flag*/) {
  // Stays 1 as long as nothing is found that changes the subdiagram, and is stored in
  // nothing_removed at the end.
  int unchanged = 1;
  if (mode != 0) {
    for (auto& c : constraint_records)
      if (c->node != nullptr && c->node->to_r_node() != nullptr && c->node->is_renormalise() != 0) unchanged = 0;
  }

  // Survivors keep their order but may move up: dropping index 1 of four records puts the former 2
  // and 3 at 1 and 2. Since record_by_code resolves codes by position, codes must match the list
  // as it is after this step.
  std::vector<record_ptr> kept;
  kept.reserve(primary_records.size());
  for (auto& r : primary_records) {
    ZRV2_g_node* const g = r->g_node;
    // A loop hub whose value the profile provider gives; one that sums its own edges does not count.
    if (g != nullptr && g->kind() == kGKindHxbLoopHubNode)
      if (auto* const hub = zrv2_as_loop_hub(g); hub != nullptr && hub->value_from_profile() != 0)
        has_profile_loop_hub = 1;
    // An equality group whose common value other constraints share stays outside: its value is
    // then a reference, not a freedom of this subdiagram. Its constraints are its member links.
    ZRV2_g_node* const group = g != nullptr ? g->as_equal_size() : nullptr;
    const bool drop = group != nullptr && !static_cast<ZRV2_equal_size*>(group)->all_members_in_subdiagram(this);
    if (drop) {
      unchanged = 0;
      // The dropped record is not moved to the kept list, so it is destroyed when primary_records
      // is replaced below. Its link has to go as well.
      record_links.erase(g);
      continue;
    }
    kept.push_back(std::move(r));
  }
  primary_records = std::move(kept);

  if (!renormalise_nodes.empty()) {
    std::uint32_t* const pool = context != nullptr ? &context->flag_pool : nullptr;
    ZRV2_auto_flag mark(pool);
    // All nodes are marked before any is judged, so the test below can tell whether a driven
    // constraint is itself in the list, wherever it stands.
    for (ZRV2_v_node* v : renormalise_nodes) mark.mark(v);
    std::vector<ZRV2_v_node*> still;
    for (ZRV2_v_node* v : renormalise_nodes) {
      ZRV2_d_node* const r = v->to_d_node();
      ZRV2_d_node* const driven = r != nullptr ? r->get_renormalised_node_2() : nullptr;
      auto in_set = [](ZRV2_d_node* d) {
        if (d == nullptr) return false;
        for (ZRV2_g_node* e : {d->first_end_node(), d->second_end_node()})
          if (e != nullptr && e->containing_set(0) != nullptr) return true;
        return false;
      };
      auto fixed_proper = [](ZRV2_g_node* e) {
        // Accepts an existing geometry that is not of an internal kind and whose fixity is 0.
        return e != nullptr && !zrv2_is_internal_kind(e->kind()) && e->fixity == 0;
      };
      // A node stays in the list in two cases: its driven constraint is also listed and neither of
      // the two touches a member of a set, or the driven one is not listed, both its ends pass
      // fixed_proper and the mode is 0. Otherwise, also without a driven constraint, it becomes a
      // constraint record.
      bool keep = false;
      if (driven != nullptr && mark.is_marked(driven)) {
        keep = !in_set(r) && !in_set(driven);
      } else if (driven != nullptr) {
        keep = fixed_proper(driven->first_end_node()) && fixed_proper(driven->second_end_node()) && mode == 0;
      }
      if (keep) {
        still.push_back(v);
      } else {
        auto record = std::make_unique<ZRV2_subdiagram_c_record>(v, 1);
        constraint_records.push_back(std::move(record));
      }
    }
    unchanged = 0;
    // Goes over the full old list before it is replaced, because nodes that became constraint
    // records were marked too.
    for (ZRV2_v_node* v : renormalise_nodes) mark.clear_mark(v);
    renormalise_nodes = std::move(still);
  }
  // In mode 0 the member ends as 1 whatever was dropped or converted above.
  if (mode == 0) unchanged = 1;
  nothing_removed = unchanged;
}

// ---- derivative context scales ----

// The reference constraint of an equality group: the member of its first member link.
static ZRV2_d_node* zrv2_equal_group_reference(ZRV2_equal_size* group) {
  // An absent group, an absent member list and an empty one all give null.
  auto* const members = group != nullptr ? group->members() : nullptr;
  if (members == nullptr || members->head == nullptr) return nullptr;
  return static_cast<ZRV2_hes_node*>(members->head)->member();
}

void ZRV2_subdiagram::set_curvature_scale(ZRV2_g_node* g, ZRV2_derivative_context* context_) {
  if (context_ == nullptr) return;
  if (g == nullptr || g->as_equal_cur() == nullptr) {
    // Zero is the value for geometry that is no equal-curvature group. A group gets 1.0, or the
    // squared size tolerance if its constraint has a nonzero derivative order.
    context_->curvature_scale = 0.0;
    return;
  }
  ZRV2_d_node* const reference = zrv2_equal_group_reference(static_cast<ZRV2_equal_size*>(g->as_equal_cur()));
  // A member keeps no curvature mode of its own: the user's equal-derivative constraint behind it holds
  // it (a member's own order is always 0, which would leave every group at 1.0).
  ZRV2_v_node* const partner = reference != nullptr ? reference->equal_derivative_partner() : nullptr;
  // Without a partner the reference constraint itself is asked for its order.
  ZRV2_d_node* const origin = partner != nullptr ? partner->to_d_node() : reference;
  const bool ordered = origin != nullptr && origin->equal_derivative_order() != 0;
  context_->curvature_scale =
      ordered ? zrv2_squared_size_tolerance(counts != nullptr ? counts->state() : nullptr) : 1.0;
}

// Sets the scale between model size and parameter range as size divided by span. The span is the
// range between the limits, narrowed to the neighbourhood of the constraints in use where they
// allow it, or one period if there are no limits. Without a context or geometry it returns 1.0 and
// stores nothing.
double ZRV2_subdiagram::set_parameter_scale(ZRV2_g_node* g, ZRV2_derivative_context* context_, ZRV2_flag& mark) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (context_ == nullptr || geometry == nullptr) return 1.0;
  double upper = 0.0, lower = 0.0;
  if (geometry->limits(upper, lower)) {
    std::vector<double> parameters;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      // Only constraints the caller has marked take part, so the marks must be set before the
      // call.
      if (d == nullptr || !mark.is_marked(d)) return;
      const double t = zrv2_d_node_help_point_at(d, g);
      // Clamped so that a help point outside the limits cannot widen the range.
      parameters.push_back(std::clamp(t, lower, upper));
    });
    // One point has no extent, so at least two are needed to judge how far the constraints spread.
    if (parameters.size() >= 2) {
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      bool first = true;
      for (double t : parameters) {
        ZRV2_vector_2d p;
        geometry->evaluate(t, &p, nullptr, nullptr, 1, 0);
        if (first) {
          x0 = x1 = p.x;
          y0 = y1 = p.y;
          first = false;
        } else {
          x0 = std::min(x0, p.x);
          x1 = std::max(x1, p.x);
          y0 = std::min(y0, p.y);
          y1 = std::max(y1, p.y);
        }
      }
      const double box = std::hypot(x1 - x0, y1 - y0);
      // Narrows the range only if the points spread over more than a twentieth of the model size;
      // for points closer together the full limits stay.
      if (box > 0.05 * size) {
        const auto [lo_it, hi_it] = std::minmax_element(parameters.begin(), parameters.end());
        const double lo = *lo_it, hi = *hi_it;
        // Extends the used range by its own length on both sides, but never past the limits. With
        // limits 0 and 100 and parameters 40 and 50 the range becomes 30 to 60; for a size of 60
        // the scale is then 2 instead of 0.6.
        lower = std::max(lower, lo - (hi - lo));
        upper = std::min(upper, hi + (hi - lo));
      }
    }
  } else {
    // Without limits no lower limit is reported: one period from 0.
    lower = 0.0;
    upper = geometry->period();
  }
  const double span = upper - lower;
  // A span that is zero, negative or within the tolerance would make the quotient useless, so ten
  // times the size is used in its place.
  context_->parameter_scale = span > kRelativeTolerance ? size / span : 10.0 * size;
  return context_->parameter_scale;
}
