// Geometry node services used by the evaluation set-up and the over-definition pass.

#include "foundation/containers/flag.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "graph/drag_holds.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "resolve/support_record.h"
#include "sets/non_rigid_set.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

ZRV2_g_node* ZRV2_g_node::add_parallel_help_line(int numbering) { return make_support_line(numbering); }

void ZRV2_g_node::make_drag_support(int drag_type, ZRV2_flag* visited) { prepare_drag_support(drag_type, visited); }

bool ZRV2_g_node::is_constrained_copy() {
  if (is_copy_g_node() == 0) return false;
  return fixity != kFixityFree || containing_set(0) != nullptr;
}

// The scale record of a scalable set or a spline: the last answer of the scaling_centre callback
// (its state) and the centre point it names.
namespace {

ZRV2_spline_g_node* spline_of(ZRV2_g_node* node) { return static_cast<ZRV2_spline_g_node*>(node->as_spline_g_node()); }

}  // namespace

int ZRV2_g_node::scale_record_state() {
  if (ZRV2_non_rigid_set* const set = zrv2_as_non_rigid_set(this)) return set->scaling_centre_mode;
  if (ZRV2_spline_g_node* const spline = spline_of(this)) return spline->scaling_centre_mode;
  return 0;
}

ZRV2_g_node* ZRV2_g_node::scale_centre() {
  if (ZRV2_non_rigid_set* const set = zrv2_as_non_rigid_set(this)) return set->scaling_centre_node;
  if (ZRV2_spline_g_node* const spline = spline_of(this)) return spline->scaling_centre_node;
  return nullptr;
}

void ZRV2_g_node::set_scale_centre(ZRV2_g_node* centre) {
  if (ZRV2_non_rigid_set* const set = zrv2_as_non_rigid_set(this)) {
    set->scaling_centre_node = centre;
  } else if (ZRV2_spline_g_node* const spline = spline_of(this)) {
    spline->scaling_centre_node = centre;
  }
}

void ZRV2_g_node::reload_phase_data() {
  // Splines and conics reload the snapshot of the current solve phase; other kinds hold none.
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return;
  if (ZRV2_spline* const spline = g->as_spline()) spline->restore_phase_snapshot();
  else if (auto* const conic = dynamic_cast<ZRV2_conic*>(g)) conic->restore_phase_snapshot();
}

void ZRV2_g_node::refresh_curve_snapshot() {
  // Splines and conics keep their current data as the snapshot of the current solve phase.
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return;
  if (ZRV2_spline* const spline = g->as_spline()) spline->save_phase_snapshot();
  else if (auto* const conic = dynamic_cast<ZRV2_conic*>(g)) conic->capture_phase_snapshot();
}

void ZRV2_g_node::restore_state_for_kind(int full) {
  // A reused evaluation starts every node as the full reset would, except for what the reuse keeps:
  // statuses, phase data and curve snapshots come back through the preparation itself.
  //
  // Transform records: after a completed evaluation (`full` 1) the application has taken the last
  // solve's transforms into its own geometry, so the records still holding them would move every
  // node a second time. A node that the compute passes place again is corrected by its placement,
  // but whatever is read before its turn (the home end of a split copy that a last-chance solve
  // checks its group against) would sit where no solution put it. The records start from the
  // identity, as the full path's reset leaves them. A re-evaluation of a prepared state (`full` 0,
  // after an undo to the initial positions) keeps them: there they carry the positions the undo
  // restored.
  if (full != 0) reset_geometry_transforms();
  // Last, the per-record change state that the last solve wrote: a stale "changed" would let the
  // next passes treat an untouched node as moved (wider tolerances after the solve, change codes
  // handed on), so every record starts unchanged again.
  for (std::int32_t& state : change_states) state = 2;
}
