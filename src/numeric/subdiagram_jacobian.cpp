// Jacobian assembly of a subdiagram: clears the matrix, fixes one column scale for every variable
// from the size of the group and of its fixed references, and lets every active row add its partial
// derivatives. Runs once per Newton iteration and allocates nothing beyond the mark stack.

#include <algorithm>

#include "foundation/values/box_2d.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/row_list.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"

namespace {

// One geometry of a record added to the box as the size computation adds it: set members through
// the member pass, bounded kinds by their extent (counted), curves through their help points.
void add_record_to_box(ZRV2_subdiagram& s, ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_box_2d& box, int* bounded) {
  const int kind = g->kind();
  if (kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet) {
    if (ZRV2_node_list* const members = g->member_list()) {
      for (ZRV2_node* n = members->head; n != nullptr;) {
        if (ZRV2_g_node* const member = n->as_g_node()) s.add_member_to_box(member, mark, box, bounded, nullptr);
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
      ++*bounded;
      if (ZRV2_geometry* const geometry = g->geometry_object()) zrv2_extend_box_by_geometry(geometry, box, 1);
      break;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
      if (g->is_copy_g_node() != 0) s.add_copy_curve_help_points_to_box(g, mark, box);
      else s.add_curve_help_points_to_box(g, mark, box);
      break;
    default:
      break;
  }
}

}  // namespace

void ZRV2_subdiagram::form_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& column_scales) {
  jacobian.clear();
  double bound = std::max(tolerance_size, largest_dimension_value);
  ZRV2_manager_globals* const kit = context;
  const double ratio = zrv2_model_size(kit);
  {
    // The fixed references widen the scale only when they pin the group at two places at least.
    ZRV2_auto_reset_flag mark(kit != nullptr ? &kit->flag_pool : nullptr);
    for (auto& record : constraint_records)
      if (record != nullptr && record->node != nullptr && record->node->to_d_node() != nullptr) mark.mark(record->node);
    ZRV2_box_2d box;
    int bounded = 0;
    bool proper = false;
    for (auto& record : secondary_records) {
      if (record == nullptr || record->g_node == nullptr) continue;
      add_record_to_box(*this, record->g_node, mark, box, &bounded);
      if (!zrv2_is_internal_kind(record->g_node->kind())) proper = true;
    }
    if (proper && bounded >= 2 && box.valid != 0) {
      box.add_point(ZRV2_vector_2d(0.0, 0.0));
      bound = std::max(bound, box.extent());
    }
  }
  fill_column_scales(column_scales, std::min(ratio, 2.0 * bound));
  zrv2_add_row_jacobians(rows, inequalities, dependences, jacobian, column_scales);
}
