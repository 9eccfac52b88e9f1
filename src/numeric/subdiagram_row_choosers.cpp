// The choosers of row creation: for each constraint record of a numerical attempt or of a rank
// analysis, whether its constraint needs a row at all (shared columns may already express it) and
// which maker builds it. Rows join their list on construction; the callers count their equations.

#include "graph/geometry_predicates.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "numeric/matrix_row.h"
#include "numeric/offset_rows.h"
#include "numeric/parametric_row.h"
#include "numeric/point_pair_rows.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/subdiagram_row_support.h"
#include "zrv/zrv_enums.h"

namespace {

using namespace zrv2_subdiagram_rows;

// 1 when both end geometries have records and those give one column to their size freedom; a
// missing record counts as shared (there is nothing to solve here).
bool radius_columns_shared(ZRV2_subdiagram& s, ZRV2_g_node* g1, ZRV2_g_node* g2) {
  ZRV2_subdiagram_g_record* const a = s.record_of(g1);
  ZRV2_subdiagram_g_record* const b = s.record_of(g2);
  if (a == nullptr || b == nullptr) return true;
  // Each geometry has its own index for the size freedom in its own record, so the two indices may
  // differ even when the columns they lead to are the same.
  const int ia = s.size_freedom_index(g1);
  const int ib = s.size_freedom_index(g2);
  // An index outside its record counts as not shared, so the EQUAL_RADIUS case goes on to build a
  // row. The range test must come before column_ptr is read with these indices.
  if (ia < 0 || ib < 0 || ia >= a->freedom_count || ib >= b->freedom_count) return false;
  // Column numbers are compared, not radius values: two circles of equal radius with columns 6 and
  // 9 are not shared, while two that both use column 6 are.
  return *a->column_ptr(ia) == *b->column_ptr(ib);
}

// The default rule: a DISTANCE-measuring constraint on a curve gets the curve-row factory's row (a
// parametric row when the factory has none); every other constraint the general factory's.
ZRV2_matrix_row* default_row(ZRV2_subdiagram& s, ZRV2_d_node* d, unsigned first_equation, ZRV2_flag& f1, ZRV2_flag& f2,
                             ZRV2_row_list* list) {
  ZRV2_g_node* const g1 = end_node(d, 0);
  ZRV2_g_node* const g2 = end_node(d, 1);
  if (d->measured_kind() == DISTANCE && (zrv2_is_curve_node(g1) != 0 || zrv2_is_curve_node(g2) != 0)) {
    // Null here means that none of the special tangency configurations applied; it is not a
    // failure, and the parametric row takes over.
    if (ZRV2_matrix_row* const row = s.create_curve_row(static_cast<int>(first_equation), d, list)) return row;
    return new ZRV2_parametric_row(static_cast<int>(first_equation), d, list, mark_pool(s));
  }
  // The general factory calls row_list_for again itself, so the list passed to this function
  // serves the two curve rows only.
  return s.create_general_row(d, first_equation, f1, f2);
}

ZRV2_matrix_row* concentric_row(ZRV2_subdiagram& s, ZRV2_d_node* d, unsigned first_equation) {
  // Null is a normal answer: make_concentric_row gives no row when the first columns of both
  // centres are the same, and both choosers pass that null on without trying the default rule.
  return s.make_concentric_row(d, first_equation);
}

ZRV2_matrix_row* zero_distance_row(ZRV2_subdiagram& s, unsigned first_equation, ZRV2_d_node* d, ZRV2_row_list* list) {
  // Null unless both ends are points, the measured value is zero within tolerance and a common
  // circle is found; the choosers then go on to the default rule.
  return s.make_zero_distance_row(first_equation, d, list);
}

}  // namespace

// ---- choosers ----

ZRV2_matrix_row* ZRV2_subdiagram::create_dimension_row(ZRV2_d_node* d, unsigned first_equation, ZRV2_flag& f1,
                                                       ZRV2_flag& f2) {
  if (d == nullptr) return nullptr;
  ZRV2_row_list* const list = row_list_for(d);
  // row_list_for gives null for a constraint driven by a pass-through variable during an analysis,
  // and such a constraint gets no row.
  if (list == nullptr) return nullptr;
  ZRV2_g_node* const g1 = end_node(d, 0);
  ZRV2_g_node* const g2 = end_node(d, 1);
  // The cases look at two levels. g1 and g2 are the ends themselves, r1 and r2 the nodes whose
  // records stand for them; a curve end can have a set as its record node, which is what the
  // tangency case asks about.
  ZRV2_g_node* const r1 = record_node_of(*this, g1);
  ZRV2_g_node* const r2 = record_node_of(*this, g2);
  const int eq = static_cast<int>(first_equation);
  switch (d->kind) {
    case DISTANCE:
      if (d->test_flag(ZRV2_d_node::kOffsetPair)) {
        return new ZRV2_offset_row(eq, d, list, mark_pool(*this));
      }
      if (ZRV2_matrix_row* const row = zero_distance_row(*this, first_equation, d, list)) return row;
      break;
    case CONCENTRIC:
      return concentric_row(*this, d, first_equation);
    case PARALLEL:
    case PERPENDICULAR:
      // The second argument is 0 here and 1 in the analysis chooser. When a row is needed it comes
      // straight from the general factory, without the curve test of the default rule.
      if (needs_direction_row(d, 0) == 0) return nullptr;
      return create_general_row(d, first_equation, f1, f2);
    case COINCIDENT: {
      // An identity coincidence is handled like CONCENTRIC, so equations already expressed by
      // shared columns are cut from its row.
      if (d->test_flag(ZRV2_d_node::kIdentity)) return concentric_row(*this, d, first_equation);
      ZRV2_matrix_row* row = nullptr;
      // The link of the point end is handed over, and the first end wins when both are points. If
      // no coincidence row results, the default rule decides.
      if (kind_or_none(g1) == kGKindPoint) row = create_coincidence_row(d->first_link(), eq, f1, f2);
      else if (kind_or_none(g2) == kGKindPoint) row = create_coincidence_row(d->second_link(), eq, f1, f2);
      if (row != nullptr) return row;
      break;
    }
    case TANGENT: {
      // With d and list known to be non-null, the set-pair maker returns a row, so only the
      // scalable-set branch can come back empty and reach the default rule.
      ZRV2_matrix_row* const row = is_set_pair_tangency(r1, r2, g1, g2) != 0
                                       ? create_set_tangent_row(first_equation, d, list)
                                       : create_scalable_set_tangent_row(d->first_link(), eq);
      if (row != nullptr) return row;
      break;
    }
    case EQUAL_RADIUS:
      // Both record nodes must be circles themselves. A circle whose record node is a set fails
      // this test and keeps its row, even if the radius columns agree.
      if (is_circle_kind(kind_or_none(r1)) && is_circle_kind(kind_or_none(r2)) && radius_columns_shared(*this, g1, g2))
        return nullptr;
      break;
    case SYMMETRY:
    case AXIS_SYMMETRY:
      return create_general_row(d, first_equation, f1, f2);
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
      if (kind_or_none(r1) == kGKindEllipse && kind_or_none(r2) == kGKindEllipse) return nullptr;
      break;
    // Only the first end is tested for a rigid spline, and a condition with a variable_link keeps
    // its row.
    case DERIV1_DIR:
    case DERIV1_LEN:
    case CURVATURE:
    case DERIVATIVE1:
    case DERIVATIVE2:
    case DERIVATIVE1X:
    case DERIVATIVE1Y:
    case DERIVATIVE2X:
    case DERIVATIVE2Y:
      // An interpolation condition of a rigid spline holds by the spline's own fit.
      if (g1 != nullptr && g1->is_spline_rigid() != 0 && d->is_interp_d_node() != 0 && d->variable_link == nullptr)
        return nullptr;
      break;
    case HXB_LOOP_SPOKE:
      return nullptr;
    default:
      break;
  }
  return default_row(*this, d, first_equation, f1, f2, list);
}

namespace {

// The chooser of the analyses; `full` selects the full variant.
ZRV2_matrix_row* analysis_row(ZRV2_subdiagram& s, ZRV2_d_node* d, unsigned first_equation, ZRV2_flag& f1, ZRV2_flag& f2,
                              int full) {
  if (d == nullptr) return nullptr;
  ZRV2_row_list* const list = s.row_list_for(d);
  if (list == nullptr) return nullptr;
  ZRV2_g_node* const g1 = end_node(d, 0);
  ZRV2_g_node* const g2 = end_node(d, 1);
  ZRV2_g_node* const r1 = record_node_of(s, g1);
  ZRV2_g_node* const r2 = record_node_of(s, g2);
  // Both ends lead to one record node, which is also true when both are null; a renormalising
  // constraint then gets no row in either variant.
  if (r1 == r2 && d->is_renormalise() != 0) return nullptr;
  const int eq = static_cast<int>(first_equation);
  switch (d->kind) {
    case DISTANCE:
      if (d->test_flag(ZRV2_d_node::kOffsetPair)) {
        return new ZRV2_offset_row(eq, d, list, mark_pool(s));
      }
      if (ZRV2_matrix_row* const row = zero_distance_row(s, first_equation, d, list)) return row;
      break;
    case SYMMETRY:
    case AXIS_SYMMETRY:
      return s.create_general_row(d, first_equation, f1, f2);
    case COINCIDENT: {
      // The full variant goes to the general factory, where the plain dimension row takes the
      // whole equation_count; the other variant uses the concentric maker, which may shorten or
      // drop the row.
      if (d->test_flag(ZRV2_d_node::kIdentity)) {
        if (full != 0) return s.create_general_row(d, first_equation, f1, f2);
        return concentric_row(s, d, first_equation);
      }
      ZRV2_matrix_row* row = nullptr;
      if (kind_or_none(g1) == kGKindPoint) row = s.create_coincidence_row(d->first_link(), eq, f1, f2);
      else if (kind_or_none(g2) == kGKindPoint) row = s.create_coincidence_row(d->second_link(), eq, f1, f2);
      if (row != nullptr) return row;
      break;
    }
    case TANGENT: {
      ZRV2_matrix_row* row = nullptr;
      // A set pair gets its row in both variants, but the scalable-set row is left out of the full
      // one, which then falls to the default rule.
      if (s.is_set_pair_tangency(r1, r2, g1, g2) != 0) row = s.create_set_tangent_row(first_equation, d, list);
      else if (full == 0) row = s.create_scalable_set_tangent_row(d->first_link(), eq);
      if (row != nullptr) return row;
      break;
    }
    case CONCENTRIC:
      // In the full variant the constraint goes to the default rule, so shared centre columns do
      // not remove its equations.
      if (full == 0) return concentric_row(s, d, first_equation);
      break;
    case PARALLEL:
    case PERPENDICULAR:
      if (full == 0 && s.needs_direction_row(d, 1) == 0) return nullptr;
      break;
    case EQUAL_RADIUS:
      // This differs from the numerical attempt: the kind must be exactly kGKindCircle, and the
      // columns are not compared.
      if (full == 0 && kind_or_none(r1) == kGKindCircle && kind_or_none(r2) == kGKindCircle) return nullptr;
      break;
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
      // Unlike the attempt, which asks for two ellipses, this drops the row whatever the ends are.
      if (full == 0) return nullptr;
      break;
    default:
      break;
  }
  return default_row(s, d, first_equation, f1, f2, list);
}

}  // namespace

ZRV2_matrix_row* ZRV2_subdiagram::make_analysis_row(ZRV2_d_node* d, unsigned first_equation, ZRV2_flag& f1,
                                                    ZRV2_flag& f2) {
  return analysis_row(*this, d, first_equation, f1, f2, 0);
}

ZRV2_matrix_row* ZRV2_subdiagram::make_full_analysis_row(ZRV2_d_node* d, unsigned first_equation, ZRV2_flag& f1,
                                                         ZRV2_flag& f2) {
  return analysis_row(*this, d, first_equation, f1, f2, 1);
}

ZRV2_matrix_row* ZRV2_subdiagram::create_record_row(ZRV2_subdiagram_c_record* record, int analysis, int analysis_mode,
                                                    ZRV2_flag& consumed, ZRV2_flag& second) {
  ZRV2_v_node* const node = record != nullptr ? record->node : nullptr;
  if (node == nullptr) return nullptr;
  ZRV2_d_node* const d = node->to_d_node();
  // Nodes that are not dimensions leave before the duplicate and state test below, because
  // create_value_row applies that test itself, and only to radius nodes.
  if (d == nullptr) return create_value_row(record, analysis);
  if (record->duplicate_link != 0 || record->highest_state() != ZRV2_subdiagram_c_record::kStateActive) return nullptr;
  // The new row starts at the current equation total. The count is not advanced here, so a caller
  // must add the row's equations before asking for the next row, or two rows would start at the
  // same index.
  const auto index = static_cast<unsigned>(equation_count);
  if (analysis == 0) return create_dimension_row(d, index, consumed, second);
  // analysis_mode is looked at only when analysis is nonzero; the value 1 picks the full variant
  // and other values the ordinary one.
  if (analysis_mode == 1) return make_full_analysis_row(d, index, consumed, second);
  return make_analysis_row(d, index, consumed, second);
}
