// Preparation of a numerical attempt: rebuilds the records, runs the set-up passes that freeze and
// share freedoms, creates one row per active constraint, numbers rows, columns and help parameters,
// and adds a scale row when the group's size is free. Either the subdiagram ends with a consistent
// numbered system (1) or the caller abandons the attempt and deletes the rows made so far (0).

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/box_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "evaluate/model_statistics.h"
#include "numeric/matrix_row.h"
#include "numeric/row_list.h"
#include "numeric/scale_rows.h"
#include "numeric/point_pair_rows.h"
#include "numeric/pp_on_line_search.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_constraint_rows.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/subdiagram_row_support.h"
#include "zrv/zrv_enums.h"

namespace {

using namespace zrv2_subdiagram_rows;

constexpr int kSolverTimerKind = 1;
constexpr int kSolverTimerLevel = 1;
constexpr int kFrozenState = 2;

// Size freedoms frozen by a strategy (state 2): a circle's radius, an ellipse's two radii. The
// size anchor freezes at most one, so a rise in this count tells that it froze one.
int frozen_size_freedoms(ZRV2_subdiagram& s) {
  int count = 0;
  for (auto& record : s.primary_records) {
    const int kind = record != nullptr ? kind_or_none(record->g_node) : -1;
    if (is_circle_kind(kind)) {
      count += record->is_fixed(2) == kFrozenState ? 1 : 0;
    } else if (kind == kGKindEllipse) {
      count += record->is_fixed(3) == kFrozenState ? 1 : 0;
      count += record->is_fixed(4) == kFrozenState ? 1 : 0;
    }
  }
  return count;
}

// The set-up passes that decide frozen and shared freedoms; answers 0 when the size anchor froze a
// size freedom (a scale row may then be needed), else 1.
int run_setup_passes(ZRV2_subdiagram& s, int analysis, int analysis_mode, int anchor) {
  s.merge_identical_geometries();
  if (analysis == 0) {
    s.anchor_position(anchor);
    // While a move draws a floating group, its rotation is left to the moved geometry.
    if (s.follow_moved == 0) s.anchor_direction();
  } else if (analysis_mode == 0) {
    s.anchor_position(0);
    s.anchor_direction();
  }
  const int sizes_before = frozen_size_freedoms(s);
  s.anchor_size();
  const int size_anchor = frozen_size_freedoms(s) > sizes_before ? 0 : 1;
  s.fix_interpolation_points(analysis != 0 ? 1 : 0);
  if (analysis != 0) s.probe_secondary_order();
  s.share_class_freedoms();
  if (analysis == 0) s.mark_duplicate_concentrics();
  s.place_symmetric_partners();
  s.copy_identical_positions();
  if (analysis == 0) s.align_interpolation_lines();
  s.refresh_derivative_contexts();
  return size_anchor;
}

// One row per constraint record that is not answered by another's row; the equation count grows by
// the active equations of the rows in the main list (of every row in the analysis, which also leaves
// out loop spokes and records that are not active). Answers false when a constraint needed a row
// that cannot measure it.
bool create_rows(ZRV2_subdiagram& s, int analysis, int analysis_mode) {
  zrv2_constraint_row_mode mode;
  mode.analysis = analysis;
  mode.analysis_mode = analysis_mode;
  mode.skip_loop_spokes = analysis != 0;
  mode.count_second_list = analysis != 0;
  mode.loop_dimension_rows = true;
  return zrv2_create_constraint_rows(s, mode);
}

// The root curve whose surplus freedoms may be frozen: the only primary record's node unless it is
// an offset curve; with several records, all must lead back to one offset root and the root is the
// last record's node that is not an offset curve. Null when the step does not apply.
ZRV2_g_node* surplus_root(ZRV2_subdiagram& s) {
  if (s.primary_records.empty() || s.primary_records.front() == nullptr) return nullptr;
  ZRV2_g_node* const first = s.primary_records.front()->g_node;
  if (first == nullptr) return nullptr;
  if (s.primary_records.size() == 1) return first->is_offset_g_node() != 0 ? nullptr : first;
  ZRV2_g_node* const root = first->get_offset_root();
  ZRV2_g_node* last_plain = nullptr;
  for (auto& record : s.primary_records) {
    ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
    if (g == nullptr) return nullptr;
    if (g != first && g->get_offset_root() != root) return nullptr;
    if (g->is_offset_g_node() == 0) last_plain = g;
  }
  // Every record an offset of a root that is not itself a record: nothing to freeze against.
  return last_plain;
}

bool holds_offset_g_node(ZRV2_subdiagram& s) {
  for (auto& record : s.primary_records)
    if (record != nullptr && record->g_node != nullptr && record->g_node->is_offset_g_node() != 0) return true;
  return false;
}

// The preparation shared by a numerical attempt (analysis 0) and the rank analysis (analysis 1).
int prepare_attempt(ZRV2_subdiagram& s, int analysis, int analysis_mode, int freeze, int* frozen_out, int anchor) {
  s.variable_count = 0;
  s.equation_count = 0;
  const int size_anchor = run_setup_passes(s, analysis, analysis_mode, anchor);
  if (!create_rows(s, analysis, analysis_mode)) return 0;

  if (s.number_rows() == 0) return 0;
  s.numbered_equation_count = s.equation_count;
  if (analysis == 0 && freeze == 1) {
    if (ZRV2_g_node* const root = surplus_root(s)) {
      if (s.freeze_surplus_freedoms(root) != 0 && frozen_out != nullptr) *frozen_out = 1;
    }
  }
  if (analysis != 0) s.number_analysis_columns(analysis_mode);
  else s.number_compute_columns();
  zrv2_note_dragged_line_directions(&s);
  s.largest_dimension_value = 0.0;
  for (auto& record : s.constraint_records) {
    ZRV2_d_node* const d = record != nullptr && record->node != nullptr ? record->node->to_d_node() : nullptr;
    if (d == nullptr || zrv2_is_valued_kind(d->kind) == 0 || d->dimension_data() == nullptr) continue;
    s.largest_dimension_value = std::max(s.largest_dimension_value, std::fabs(d->dimension_data()->value(s.context)));
  }
  s.fit_size_to_fixed_curves();
  if (holds_offset_g_node(s)) {
    // The offset columns continue the negative codes that the column numbering gave out.
    int fixed_counter = ~s.fixed_code_count;
    if (!s.number_offset_columns(&fixed_counter)) return 0;
  }
  s.number_copy_columns();
  // The analysis numbering fills no scale entries (all stay 1.0): writing them back would wipe the
  // records' rotation scales before the rank test, so only an attempt shares them.
  if (analysis == 0) s.share_direction_scales();
  if (!zrv2_rows_find_help_parameters(&s, &s.rows)) return 0;
  s.number_help_parameter_columns(analysis == 0 ? 1 : 0);

  if (size_anchor == 0 && s.needs_scale_row() == 1) {
    if (analysis != 0) s.pp_scale_allowed = s.seed != nullptr && s.seed->resolving_group_kind() == 1 ? 1 : 0;
    ZRV2_g_node* first = nullptr;
    ZRV2_g_node* other = nullptr;
    if (s.find_scale_points(&first, &other) != 0)
      new ZRV2_pp_scale_row(first, other, s.equation_count, &s.rows, mark_pool(s));
    else new ZRV2_scale_row(s.equation_count, &s.rows, mark_pool(s));
    ++s.equation_count;
    ++s.numbered_equation_count;
  }
  s.matrix_size = std::max(s.variable_count, s.equation_count);
  s.update_linked_values();
  return 1;
}

}  // namespace

int ZRV2_subdiagram::process_for_compute(int freeze, int* frozen_out, ZRV2_stack<ZRV2_g_node>& node_stack, int anchor) {
  // The pair processing takes out constraints (not geometry) and puts them back itself once the rows
  // are made, so nothing is handed back to the caller on this stack.
  (void)node_stack;
  R8K_scoped_timer timer(kSolverTimerKind, context != nullptr ? context->timer_manager : nullptr,
                         "ZRV2_subdiagram::process_for_compute", kSolverTimerLevel, false);
  build();
  // Pair mode: a coincidence that repeats the contact of a tangency held by a pair record is left
  // out while the rows are made, and put back (unresolved) once the attempt is prepared.
  ZRV2_stack<ZRV2_d_node> released;
  if (pair_mode != 0) release_pair_coincidences(released);
  const int prepared = prepare_attempt(*this, 0, 0, freeze, frozen_out, anchor);
  while (ZRV2_d_node* const d = released.pop()) d->mark_unresolved();
  return prepared;
}

int ZRV2_subdiagram::process_for_analysis(int analysis_mode) {
  build();
  // A pattern value on a geometry that is itself patterned cannot be analysed.
  for (auto& record : constraint_records) {
    ZRV2_r_node* const r = record != nullptr && record->node != nullptr ? record->node->to_r_node() : nullptr;
    if (r == nullptr || r->kind != PATTERN_VALUE) continue;
    ZRV2_geometry* const geometry = r->geometry_node != nullptr ? r->geometry_node->geometry_object() : nullptr;
    if (geometry != nullptr && geometry->pattern_flag() != 0) return 0;
  }
  return prepare_attempt(*this, 1, analysis_mode, 0, nullptr, 0);
}

void ZRV2_subdiagram::fit_size_to_fixed_curves() {
  ZRV2_idimension_system* const system = seed != nullptr ? seed->dimension_system() : nullptr;
  if (system == nullptr || system->evaluation_kind != kEvaluationMove || context == nullptr) return;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  for (auto& record : constraint_records)
    if (record != nullptr && record->node != nullptr && record->node->to_d_node() != nullptr) mark.mark(record->node);
  ZRV2_box_2d box;
  int positions = 0;
  int curves = 0;
  bool proper = false;
  for (auto& record : secondary_records) {
    ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
    if (g == nullptr) continue;
    const int kind = g->kind();
    if (is_set_kind(kind)) {
      if (ZRV2_node_list* const members = g->member_list()) {
        for (ZRV2_node* n = members->head; n != nullptr;) {
          if (ZRV2_g_node* const member = n->as_g_node()) add_member_to_box(member, mark, box, &positions, &curves);
          n = n->next;
          if (n == members->head) break;
        }
      }
    }
    switch (kind) {
      case kGKindPoint:
      case kGKindCircle:
      case kGKindEllipse:
      case kGKindFixedRadiusCircle:
      case kGKindCircularPattern:
      case kGKindOffsetEllipse:
        ++positions;
        if (ZRV2_geometry* const geometry = g->geometry_object()) zrv2_extend_box_by_geometry(geometry, box, 1);
        break;
      case kGKindParametric:
      case kGKindSpline:
      case kGKindConic:
      case kGKindOffsetParametric:
        ++curves;
        if (g->is_copy_g_node() != 0) add_copy_curve_help_points_to_box(g, mark, box);
        else add_curve_help_points_to_box(g, mark, box);
        break;
      default:
        break;
    }
    if (!zrv2_is_internal_kind(kind)) proper = true;
  }
  if (!proper || positions != 0 || curves == 0 || box.valid == 0) return;
  box.add_point(ZRV2_vector_2d(0.0, 0.0));
  const double measure = box.extent();
  if (measure > 2.0 * tolerance_size && measure < 0.5 * context->linear_resolution / context->angular_resolution)
    tolerance_size = measure;
}
