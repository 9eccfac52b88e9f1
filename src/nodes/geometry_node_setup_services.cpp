// Geometry node services used by the evaluation set-up and the over-definition pass.

#include "foundation/containers/flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

ZRV2_g_node* ZRV2_g_node::add_parallel_help_line(int /*numbering*/) {
  // PROVISIONAL: the kit-made help line belongs to the graph analysis subsystem, which is not built;
  // no line is made and a translated drag keeps no fixed direction.
  return nullptr;
}

void ZRV2_g_node::make_drag_support(int /*drag_type*/, ZRV2_flag* visited) {
  if (zrv2_is_internal_kind(kind())) return;
  // A dragged node that is fixed or frozen (itself or through its set) is left alone.
  if (is_fixed_or_frozen() != 0 && (visited == nullptr || !visited->is_marked(this))) {
    set_support_mode(4);
    return;
  }
  // PROVISIONAL: the help points, help lines, fixing and temporary size dimensions of the drag
  // support (graph analysis) are not built; the node gets no hold and keeps its registered mode.
}

bool ZRV2_g_node::is_constrained_copy() {
  if (is_copy_g_node() == 0) return false;
  return fixity != kFixityFree || containing_set(0) != nullptr;
}

int ZRV2_g_node::scale_record_state() {
  // PROVISIONAL: scale records belong to the sets subsystem, which is not built; no set has one.
  return 0;
}

ZRV2_g_node* ZRV2_g_node::scale_centre() {
  // PROVISIONAL: scale records belong to the sets subsystem, which is not built.
  return nullptr;
}

void ZRV2_g_node::set_scale_centre(ZRV2_g_node* /*centre*/) {
  // PROVISIONAL: scale records belong to the sets subsystem, which is not built; nothing is stored.
}

void ZRV2_g_node::reload_phase_data() {
  // PROVISIONAL: the per-phase data of curves (spline and conic phase snapshots) belongs to the
  // spline and geometry node kinds, which are not built; other kinds hold none.
}

void ZRV2_g_node::refresh_curve_snapshot() {
  // PROVISIONAL: curve snapshots belong to the spline and geometry node kinds, which are not built.
}

void ZRV2_g_node::restore_state_for_kind(int /*full*/) {
  // PROVISIONAL: the per-node state kept for re-evaluation belongs to the re-evaluation of the
  // geometry node kinds, which are not built; the node keeps its state.
}
