// The freedom analysis's view of a numerically solved group: the rows and columns a numerical
// attempt would make, numbered without solving. Every freedom that a member's freedom-analysis
// record lists stays a column (a numerical attempt would set unneeded ones aside), and each free
// help parameter takes a column only when the analysis's collector sees it as a freedom.

#include "numeric/subdiagram_freedom_analysis.h"

#include <algorithm>

#include "debug/foa_data.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "numeric/matrix_row.h"
#include "numeric/row_list.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_constraint_rows.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/subdiagram_row_support.h"
#include "zrv/zrv_enums.h"

namespace {

using namespace zrv2_subdiagram_rows;

// The record's own freedom index is listed by its node's freedom-analysis record.
bool listed_by_analysis(ZRV2_g_node* g, int index) {
  ZRV2_foa_data* const data = zrv2_foa_data_of(g);
  return data != nullptr && data->find_freedom_by_index(index) != nullptr;
}

// Holds the subdiagram's freedom-peer index for one column pass.
class PeerIndex {
 public:
  explicit PeerIndex(ZRV2_subdiagram* s) : s_(s) { s_->index_freedom_peers(); }
  ~PeerIndex() { s_->clear_freedom_peers(); }
  PeerIndex(const PeerIndex&) = delete;
  PeerIndex& operator=(const PeerIndex&) = delete;

 private:
  ZRV2_subdiagram* s_;
};

double rotation_scale(const ZRV2_subdiagram_g_record* record) {
  return zrv2_rotation_scale(record->derivative_context.get());
}

// Columns of the analysis: secondary records take negative codes (or the column they share);
// primary records number their own freedoms that are needed or that the analysis lists.
void number_columns(ZRV2_subdiagram& s) {
  PeerIndex peers(&s);
  int negative = -1;
  int column = 0;
  s.column_scales.clear();
  for (std::size_t j = 0; j < s.secondary_records.size(); ++j) {
    ZRV2_subdiagram_g_record* const record = s.secondary_records[j].get();
    if (record == nullptr || record->g_node == nullptr) continue;
    const int own = ~static_cast<int>(j);
    const int n = std::min(s.secondary_freedom_count(record->g_node), record->freedom_count);
    for (int k = 0; k < n; ++k) {
      if (record->columns[static_cast<std::size_t>(k)] == own)
        record->columns[static_cast<std::size_t>(k)] = negative--;
      else s.take_linked_column(record, k);
    }
  }
  for (std::size_t i = 0; i < s.primary_records.size(); ++i) {
    ZRV2_subdiagram_g_record* const record = s.primary_records[i].get();
    if (record == nullptr) continue;
    const int own = static_cast<int>(i);
    s.inherit_line_sense(record, own);
    ZRV2_g_node* const g = record->g_node;
    if (g == nullptr || g->is_offset_g_node() != 0) continue;
    const int n = g->is_copy_g_node() != 0 ? std::min(3, record->freedom_count) : record->freedom_count;
    const int direction = s.direction_freedom_index(g);
    const int scale = s.scale_freedom_index(g);
    for (int k = 0; k < n; ++k) {
      std::int32_t& entry = record->columns[static_cast<std::size_t>(k)];
      const bool turning = k == direction || k == scale;
      if (record->states[static_cast<std::size_t>(k)] != 0) {
        entry = negative--;
      } else if (entry < 0) {
        s.take_linked_column(record, k);
      } else if (entry != own) {
        s.take_linked_column(record, k);
        const int taken = record->columns[static_cast<std::size_t>(k)];
        if (turning && taken > 0 && taken < static_cast<int>(s.column_scales.size()))
          s.column_scales[static_cast<std::size_t>(taken)] =
              std::max(s.column_scales[static_cast<std::size_t>(taken)], rotation_scale(record));
      } else if (s.is_freedom_needed(g, k) || listed_by_analysis(g, k)) {
        entry = column++;
        s.column_scales.push_back(turning ? rotation_scale(record) : 1.0);
      } else {
        entry = negative--;
        record->states[static_cast<std::size_t>(k)] = 3;
      }
    }
  }
  s.variable_count = column;
  s.fixed_code_count = ~negative;
  s.next_fixed_code = negative;
}

// One row per active constraint record that no other constraint's row answers for; the rows of the
// main list count their active equations. False when a constraint's row could not measure it.
bool create_analysis_rows(ZRV2_subdiagram& s) {
  zrv2_constraint_row_mode mode;
  mode.analysis = 1;
  return zrv2_create_constraint_rows(s, mode);
}

bool holds_offset_curves(ZRV2_subdiagram& s) {
  for (auto& record : s.primary_records)
    if (record != nullptr && record->g_node != nullptr && record->g_node->is_offset_g_node() != 0) return true;
  return false;
}

// The help parameters of one row list, numbered on from the variable count.
void number_help_parameters(ZRV2_subdiagram& s, ZRV2_row_list& list, ZRV2_foa_collector* collector) {
  int column = s.variable_count;
  if (list.head != nullptr) {
    ZRV2_node* n = list.head;
    do {
      column += static_cast<ZRV2_matrix_row*>(n)->number_parameters(column, collector);
      n = n->next;
    } while (n != nullptr && n != list.head);
  }
  s.variable_count = column;
}

}  // namespace

void ZRV2_subdiagram::add_dependent_shape_records(ZRV2_stack<ZRV2_g_node>& dependent_shapes) {
  if (dependent_shapes.empty()) return;
  ZRV2_auto_reset_flag mark(context != nullptr ? &context->flag_pool : nullptr);
  for (auto& r : primary_records)
    if (r != nullptr && r->g_node != nullptr) mark.mark(r->g_node);
  for (auto& r : secondary_records)
    if (r != nullptr && r->g_node != nullptr && !r->g_node->has_dependent_shape()) mark.mark(r->g_node);
  ZRV2_stack<ZRV2_g_node> collected;
  while (ZRV2_g_node* const g = dependent_shapes.pop()) {
    const int index = static_cast<int>(primary_records.size());
    auto record = std::make_unique<ZRV2_subdiagram_g_record>();
    record->g_node = g;
    record_links.erase(g);
    primary_records.push_back(std::move(record));
    init_g_record(primary_records.back().get(), index);
    mark.mark(g);
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE) || zrv2_dependence_first_end(d) != g)
        return;
      ZRV2_g_node* const other = zrv2_walk::far_node(link);
      if (other == nullptr || other->is_fixed_or_frozen() != 0 || mark.is_marked(other)) return;
      mark.mark(other);
      collected.push(other);
    });
  }
  if (collected.empty()) return;
  std::vector<record_ptr> kept;
  for (auto& r : secondary_records)
    if (r != nullptr && r->g_node != nullptr && !r->g_node->has_dependent_shape()) kept.push_back(std::move(r));
  secondary_records = std::move(kept);
  while (ZRV2_g_node* const g = collected.pop()) {
    const int index = static_cast<int>(secondary_records.size());
    auto record = std::make_unique<ZRV2_subdiagram_g_record>();
    record->g_node = g;
    record_links.erase(g);
    secondary_records.push_back(std::move(record));
    init_g_record(secondary_records.back().get(), ~index);
  }
  // The kept records moved: their codes follow their new places.
  for (std::size_t k = 0; k < secondary_records.size(); ++k) {
    ZRV2_subdiagram_g_record* const r = secondary_records[k].get();
    if (r->own_code != ~static_cast<int>(k)) init_g_record(r, ~static_cast<int>(k));
  }
}

int ZRV2_subdiagram::prepare_freedom_analysis(ZRV2_foa_collector* collector) {
  freedom_analysis = 1;
  pair_mode = 0;
  analysis_running = 0;
  build();
  variable_count = 0;
  equation_count = 0;
  // The set-up passes of an attempt, without anchoring, direction freeze or size pass.
  merge_identical_geometries();
  share_class_freedoms();
  mark_duplicate_concentrics();
  place_symmetric_partners();
  copy_identical_positions();
  align_interpolation_lines();
  refresh_derivative_contexts();
  if (!create_analysis_rows(*this)) return 0;
  if (number_rows() == 0) return 0;
  numbered_equation_count = equation_count;
  number_columns(*this);
  if (holds_offset_curves(*this)) {
    int fixed_counter = next_fixed_code;
    if (!number_offset_columns(&fixed_counter)) return 0;
  }
  if (number_copy_columns() == 0) return 0;
  share_direction_scales();
  if (!zrv2_rows_find_help_parameters(this, &rows)) return 0;
  number_help_parameters(*this, rows, collector);
  number_help_parameters(*this, rows_second, nullptr);
  column_scales.resize(static_cast<std::size_t>(std::max(variable_count, 0)), 1.0);
  matrix_size = std::max(variable_count, equation_count);
  update_linked_values();
  return 1;
}

int zrv2_constraint_row_in_rows(ZRV2_subdiagram* subdiagram, ZRV2_subdiagram_c_record* record) {
  if (subdiagram == nullptr || record == nullptr || record->row == nullptr) return -1;
  ZRV2_matrix_row* const row = record->row;
  if (row->owner_list != &subdiagram->rows) return -1;
  const int first = row->first_equation_index();
  return first >= 0 && first < subdiagram->equation_count ? first : -1;
}
