#include "numeric/offset_root_layout.h"

#include <algorithm>

#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram_g_record.h"

namespace {

constexpr int kFrameDistance = 5;

bool is_line_or_circle(int kind) { return zrv2_kinds::is_line_or_circle_kind(kind); }

}  // namespace

int zrv2_offset_distance_slot(int root_kind) {
  return root_kind == kGKindEllipse || is_line_or_circle(root_kind) ? kFrameDistance : 3;
}

bool zrv2_offset_root_entries(const ZRV2_matrix_row* row, ZRV2_g_node* node, const ZRV2_derivative_context* context,
                              double* entries, double* limits) {
  // Every row's scatter asks: the offset test comes first, before the record lookup.
  if (node == nullptr || node->is_offset_g_node() == 0 || context == nullptr || entries == nullptr || limits == nullptr)
    return false;
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(row, node);
  if (record == nullptr || record->g_node != node) return false;
  if (zrv2_row_is_set_carried(row, node) != 0) return false;
  ZRV2_g_node* const root = node->get_offset_root();
  if (root == nullptr || root == node || !is_line_or_circle(root->kind())) return false;
  const double* const c = context->derivatives;
  const double* const l = context->step_limits;
  std::fill(entries, entries + kDerivativeContextFreedoms, 0.0);
  std::fill(limits, limits + kDerivativeContextFreedoms, 0.0);
  switch (root->kind()) {
    case kGKindCircle:
      // The centre moves the curve as a translation; the radius carries it along its normal, as
      // both radii of the ellipse it is read as do together.
      entries[0] = c[0];
      entries[1] = c[1];
      entries[2] = c[3] + c[4];
      entries[3] = c[kFrameDistance];
      limits[0] = l[0];
      limits[1] = l[1];
      limits[2] = std::min(l[3], l[4]);
      limits[3] = l[kFrameDistance];
      return true;
    case kGKindFixedRadiusCircle:
      entries[0] = c[0];
      entries[1] = c[1];
      entries[2] = c[kFrameDistance];
      limits[0] = l[0];
      limits[1] = l[1];
      limits[2] = l[kFrameDistance];
      return true;
    default:
      break;
  }
  // A line shifts along its left normal m and turns anticlockwise about its own reference point;
  // its offset moves with it as a rigid body. A turn about the line's point is the opposite turn of
  // the frame about the offset's point plus a translation J (Rc - Rl), J the anticlockwise quarter.
  ZRV2_subdiagram_g_record* const root_record = zrv2_row_record_of(row, root);
  const ZRV2_derivative_context* const root_context =
      root_record != nullptr ? root_record->derivative_context.get() : nullptr;
  ZRV2_vector_2d d(1.0, 0.0);
  if (ZRV2_geometry* const line = root->geometry_object()) {
    line->line_direction(d, 1);
    if (d.normalise() == 0) d = ZRV2_vector_2d(1.0, 0.0);
  }
  const ZRV2_vector_2d m(-d.y, d.x);
  const ZRV2_vector_2d rc = context->centre;
  const ZRV2_vector_2d rl = root_context != nullptr ? root_context->centre : rc;
  const ZRV2_vector_2d j(-(rc.y - rl.y), rc.x - rl.x);
  entries[0] = c[0] * m.x + c[1] * m.y;
  entries[1] = -c[2] + c[0] * j.x + c[1] * j.y;
  entries[2] = c[kFrameDistance];
  if (root_context != nullptr && root_context->line_sense_reversed != 0) entries[0] = -entries[0];
  if (root_record != nullptr && root_record->rotation_reversed != 0) entries[1] = -entries[1];
  limits[0] = std::min(l[0], l[1]);
  limits[1] = l[2];
  limits[2] = l[kFrameDistance];
  return true;
}
