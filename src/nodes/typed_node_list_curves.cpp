// The list-wide passes over curves, duplicate copy sets and variables: spline and conic snapshot
// work, the regeneration of free curves, the duplicate-graph build, the variable step, and the
// system lists' reload that collects shared representatives.

#include "foundation/containers/flag.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "profile/ds_builder.h"
#include "splines/spline_g_node.h"

namespace {

// Deeper chains of curves defined by curves are not followed (they are refused as not free).
constexpr int kFreeCurveDepthLimit = 32;

bool is_curve_node(ZRV2_g_node* g) { return g->is_spline() != 0 || g->is_conic() != 0; }

// Not an ordinary fixed geometry and not a member of a rigid SET.
bool may_move_as_defining_node(ZRV2_g_node* g) {
  // An internal node passes this test even when fixed; only a rigid set can then refuse it.
  if (g->is_fixed_direct() && !g->is_internal()) return false;
  return !g->in_rigid_set();
}

// Tests the node itself, then recurses into the nodes that define it. Depth starts at 0 and 32 is
// still followed, so a chain reaching depth 33 is refused; this also ends the recursion if curves
// define each other in a ring.
bool free_curve(ZRV2_g_node* node, int depth) {
  if (node == nullptr || depth > kFreeCurveDepthLimit || !is_curve_node(node)) return false;
  if (node->is_rigidity_0() != 0 || !may_move_as_defining_node(node)) return false;
  // A null defining node is no obstacle. A point only has to be able to move, while a defining
  // curve has to be free in its turn: a spline defined by a conic is not free if one control point
  // of that conic is an ordinary fixed node.
  const auto defining_node_passes = [depth](ZRV2_g_node* d) {
    if (d == nullptr) return true;
    if (!may_move_as_defining_node(d)) return false;
    return !is_curve_node(d) || free_curve(d, depth + 1);
  };
  if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(node)) {
    for (int i = 0; i < spline->cp_node_count(); ++i)
      if (!defining_node_passes(spline->cp_node(i))) return false;
  } else if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(node)) {
    // A conic without a control point array passes on its own tests alone.
    if (conic->control_points != nullptr)
      for (int i = 0, n = conic->control_point_total(); i < n; ++i)
        if (!defining_node_passes(conic->control_points[i])) return false;
  }
  return true;
}

// kCurveUpdateControlPoints has no case here because apply_curve_operation deals with it on the
// node beforehand.
void apply_to_spline(ZRV2_spline* curve, int operation) {
  switch (operation) {
    case kCurveCaptureInitial:
      curve->capture_initial_snapshot();
      break;
    case kCurveCaptureSaved:
      curve->capture_saved_snapshot();
      break;
    case kCurveRestoreInitial:
      curve->restore_initial_snapshot();
      break;
    case kCurveRestoreSaved:
      curve->restore_saved_snapshot();
      break;
    case kCurveRestorePhase:
      curve->restore_phase_snapshot();
      break;
    default:
      break;
  }
}

// The conic keeps both snapshots behind one pair of calls, told apart by index: 0 for the initial
// one, 1 for the saved one.
void apply_to_conic(ZRV2_conic* curve, int operation) {
  switch (operation) {
    case kCurveCaptureInitial:
      curve->capture_snapshot(0);
      break;
    case kCurveCaptureSaved:
      curve->capture_snapshot(1);
      break;
    case kCurveRestoreInitial:
      curve->restore_snapshot(0);
      break;
    case kCurveRestoreSaved:
      curve->restore_snapshot(1);
      break;
    case kCurveRestorePhase:
      curve->restore_phase_snapshot();
      break;
    default:
      break;
  }
}

}  // namespace

bool zrv2_is_free_curve(ZRV2_g_node* node) { return free_curve(node, 0); }

void ZRV2_g_node_list::apply_curve_operation(int operation) {
  // The range test leans on the order of the enumerators, so a new operation has to lie between
  // these two to get through.
  if (operation < kCurveCaptureInitial || operation > kCurveUpdateControlPoints) return;
  for_each_deep([operation](ZRV2_g_node* g) {
    // Only a node that is its own original goes on, so a copy does not repeat the operation on its
    // original's behalf.
    if (!is_curve_node(g) || g->get_original() != g) return;
    // Works on the node, so it is settled before the geometry lookup and also reaches nodes
    // without a geometry object.
    if (operation == kCurveUpdateControlPoints) {
      g->update_control_points();
      return;
    }
    ZRV2_geometry* const geometry = g->geometry_object();
    if (geometry == nullptr) return;
    if (g->is_spline() != 0) {
      if (ZRV2_spline* const curve = geometry->as_spline()) apply_to_spline(curve, operation);
    } else if (ZRV2_conic_g_node* const node = zrv2_as_conic_node(g)) {
      if (ZRV2_conic* const curve = node->conic_geometry()) apply_to_conic(curve, operation);
    }
  });
}

void ZRV2_g_node_list::regenerate_free_curves(int help_points) {
  for_each_deep([help_points](ZRV2_g_node* g) {
    if (!is_curve_node(g) || g->is_internal()) return;
    // Freedom is judged on the original, or on the node itself when there is none, but it is the
    // visited node that is regenerated.
    ZRV2_g_node* const original = g->get_original();
    if (!zrv2_is_free_curve(original != nullptr ? original : g)) return;
    g->regenerate(help_points, 0);
  });
}

void ZRV2_g_node_list::build_duplicate_graphs() {
  // zrv2_make_ds_builder leaves every other node alone and drops a copy set whose build fails.
  for_each_deep([](ZRV2_g_node* g) { zrv2_make_ds_builder(g); });
}

void ZRV2_g_node_list::evaluate_variables() {
  // Every value state is refreshed in a pass of its own first, so the second pass reads no stale
  // state when it picks the variables whose state is 0.
  for_each_deep([](ZRV2_g_node* g) { g->refresh_value_state(); });
  for_each_flat([](ZRV2_g_node* g) {
    auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(g->as_variable());
    if (variable != nullptr && variable->get_value_state(nullptr) == 0) variable->pass_value_state();
  });
}

void ZRV2_ds_g_node_list::reload_from_owner(bool (*accept)(ZRV2_g_node*), ZRV2_flag& seen,
                                            ZRV2_stack<ZRV2_g_node>& representatives) {
  for_each_deep([accept, &seen, &representatives](ZRV2_g_node* g) {
    if (g->is_offset_g_node() != 0 || g->is_copy_g_node() != 0) return;
    // Runs before the representative is looked at, so a refused node neither marks nor pushes it.
    if (accept != nullptr && !accept(g)) return;
    ZRV2_g_node* const representative = g->get_representative();
    // Nodes sharing a representative that has partition copies are reloaded once between them. If
    // a, b and c share R, a marks and pushes R and is reloaded, while b and c return early. The
    // caller's flag must therefore start unmarked on the representatives.
    if (representative != nullptr && representative->partition_copy_count() > 0) {
      if (seen.is_marked(representative)) return;
      seen.mark(representative);
      representatives.push(representative);
    }
    g->reload_geometry(1, 1);
  });
}
