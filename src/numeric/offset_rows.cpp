/*
 * Computes one equation that holds the signed difference between the offset distances of a
 * constraint's two end nodes at a target value. The residual and the Jacobian take their sign from
 * the same half-space test, so they must change together. Derivatives are put into each end's
 * context, moved to the solving context where needed, and scattered from there; is_satisfied later
 * reads the stored residual.
 */
#include "numeric/offset_rows.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "numeric/derivative_context.h"
#include "numeric/offset_root_layout.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kHalfSpaceLeft = 1;

using zrv2_node_reads::geometry_of;
// A missing geometry counts as distance 0, so the residual can still be formed.
double offset_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = geometry_of(g);
  return geometry != nullptr ? geometry->offset_distance(1) : 0.0;
}
bool left_half_space(ZRV2_d_node* d) {
  ZRV2_dimension_data* const data = d->dimension_data();
  return data != nullptr && data->alignment_attribute(2) == kHalfSpaceLeft;
}
// The subdiagram record of the node's copy source belongs to a SCALABLE_SET or UNI_SCALABLE_SET.
bool in_scalable_set(const ZRV2_matrix_row* row, ZRV2_g_node* g) {
  ZRV2_g_node* const source = g != nullptr ? g->get_copy_source() : nullptr;
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(row, source);
  // Without a record the kind falls back to kGKindNotGeometry, which makes the answer false.
  const int kind = record != nullptr && record->g_node != nullptr ? record->g_node->kind() : kGKindNotGeometry;
  return kind == kGKindScalableSet || kind == kGKindUniScalableSet;
}

}  // namespace

ZRV2_offset_row::ZRV2_offset_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                 std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation, constraint, list, 1, mark_pool) {}

void ZRV2_offset_row::add_residuals(zrv2_vector& residuals) {
  const int n = row_index();
  if (n < 0 || d_node_ == nullptr) return;
  const double difference = offset_of(d_node_->second_end_node()) - offset_of(d_node_->first_end_node());
  // A local copy, so whatever target_value writes through the pointer leaves the node's kind
  // alone.
  int kind = d_node_->kind;
  double target = 0.0;
  d_node_->target_value(&kind, &target);
  // Distances 2 and 5 with target 3 give 0 in the left half-space, and -3 - 3 = -6 otherwise.
  zrv2_set_residual(residuals, n, (left_half_space(d_node_) ? difference : -difference) - target);
}

void ZRV2_offset_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int n = row_index();
  if (n < 0 || d_node_ == nullptr) return;
  ZRV2_g_node* const ends[2] = {d_node_->first_end_node(), d_node_->second_end_node()};
  if (ends[0] == nullptr || ends[1] == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  // The first end's root decides the slot for both ends.
  ZRV2_g_node* const root = ends[0]->get_offset_root();
  // The distance's slot of the root's kind, as the curve rows write it (the scatter folds it into
  // the record's layout).
  const int index = zrv2_offset_distance_slot(root != nullptr ? root->kind() : kGKindNotGeometry);
  const double sign = left_half_space(d_node_) ? 1.0 : -1.0;
  const double entries[2] = {-sign, sign};
  for (int i = 0; i < 2; ++i) {
    ZRV2_derivative_context* const context = zrv2_g_node_derivative_context(s, ends[i]);
    if (context == nullptr) continue;
    ZRV2_manager_globals* const kit = ends[i]->context;
    // Clears entries left by another row, since only one slot is written below.
    context->reset(zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
    // An end copied from a scalable set gets no distance entry unless it is an ellipse, though its
    // context is still scattered.
    if (ends[i]->kind() == kGKindEllipse || !in_scalable_set(this, ends[i])) context->derivatives[index] = entries[i];
    ZRV2_derivative_context* solving = context;
    context_for_solving(ends[i], context, solving);
    scatter_jacobian(jacobian, step_limits, n, ends[i], solving);
  }
  // The loop covers the two distances only; the constraint's value variable and equal group add
  // their own entries to the same equation.
  add_value_variable_entry(d_node_->variable_g_node(), jacobian, n);
  add_equal_group_entry(d_node_, jacobian, n);
}

int ZRV2_offset_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  const int n = row_index();
  if (n < 0) return 1;
  if (n >= residuals.size()) return 0;
  return std::fabs(residuals[n]) < linear_tolerance ? 1 : 0;
}
