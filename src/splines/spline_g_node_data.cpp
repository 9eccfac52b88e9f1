// Loading a spline data record into a spline node, the updates made during the spline's own
// spline_update callback, the interpolation solve over the conditions, and filling a record.

#include <cmath>
#include <vector>

#include "foundation/newton/bspline.h"
#include "geometry/curves/spline.h"
#include "geometry/curves/spline_data_snapshot.h"
#include "splines/spline_curve_calls.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "splines/spline_interpolator.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

bool has(std::int32_t mask, std::uint32_t bit) { return (static_cast<std::uint32_t>(mask) & bit) != 0; }

// A null node, or one without geometry, yields the default vector.
ZRV2_vector_2d point_of(ZRV2_g_node* node) {
  ZRV2_vector_2d p;
  if (node != nullptr)
    if (ZRV2_geometry* const g = node->geometry_object()) g->point_position(p, 1);
  return p;
}

double length_of(const ZRV2_vector_2d& v) { return std::hypot(v.x, v.y); }

// One entry of the table handed to the interpolation solver.
using condition_entry = zrv2_spline_condition;

}  // namespace

// ---- Control-point identities ----

void zrv2_control_point_identities(std::int32_t given_mask, int count, int order, int periodic,
                                   ZRV2_g_node* const* nodes, const ZRV2_vector_2d* points, int* identities,
                                   double linear_resolution) {
  // Gives equal numbers to entries that stand for the same control point. The first d entries are
  // numbered and the rest repeat them with period d. With 7 points, order 4 and a periodic spline
  // without CP_N, d is 4 and the result is 0, 1, 2, 3, 0, 1, 2.
  if (count <= 0 || identities == nullptr) return;
  auto node_at = [&](int i) { return nodes != nullptr ? nodes[i] : nullptr; };
  auto distance = [&](int i, int j) { return std::hypot(points[i].x - points[j].x, points[i].y - points[j].y); };
  int d = count;
  const bool cp_n = has(given_mask, ZRV_BS_CP_N);
  if (periodic == 0 || cp_n) {
    if (cp_n && has(given_mask, ZRV_BS_CP_G_NODES)) {
      // Tests whether the last order - 1 nodes repeat the first ones. With 7 points and order 4
      // the pairs are (0,4), (1,5) and (2,6). Two different originals set d to count, which also
      // ends the loop; a null on either side counts as a match.
      d = count - (order - 1);
      for (int i = 0; i < order - 1 && d > 0 && d < count && i + d < count; ++i) {
        ZRV2_g_node* const a = node_at(i);
        ZRV2_g_node* const b = node_at(i + d);
        if (a != nullptr && b != nullptr && a->get_original() != b->get_original()) d = count;
      }
    } else if (cp_n && has(given_mask, ZRV_BS_CP_VECTORS) && points != nullptr) {
      // Looks for the smallest shift at which the whole tail lies on the start of the list. With 5
      // points and order 4 the shifts tried are 2, 3 and 4; if only the last point meets the
      // first, shift 4 wins and entry 4 shares identity 0.
      for (int s = count - (order - 1); s < count; ++s) {
        if (s <= 0) continue;
        bool repeats = distance(s, 0) < linear_resolution;
        for (int j = 1; repeats && s + j < count; ++j) repeats = distance(s + j, j) < linear_resolution;
        if (repeats) {
          d = s;
          break;
        }
      }
    }
  } else {
    d = count - (order - 1);
  }
  // With fewer than order points the subtraction gives zero or less, and then nothing is treated
  // as repeating.
  if (d <= 0 || d > count) d = count;
  // A node met again within this pass keeps the identity it was first given (the first index that
  // holds it), so the answer depends on the order of the entries only.
  int next = 0;
  // Numbers are handed out without gaps. For nodes A, B, A, C and d equal to 4 the result is 0, 1,
  // 0, 2. Null nodes are not matched with each other, so each gets a number of its own.
  for (int i = 0; i < count; ++i) {
    if (i >= d) {
      identities[i] = identities[i - d];
      continue;
    }
    ZRV2_g_node* const node = node_at(i);
    int found = -1;
    for (int j = 0; node != nullptr && j < i && found < 0; ++j)
      if (node_at(j) == node) found = identities[j];
    identities[i] = found >= 0 ? found : next++;
  }
}

// ---- Interpolation solve ----

int ZRV2_spline_g_node::solve_interpolation(int periodic, int order, int cp_count, int count, double* knots,
                                            double* weights, ZRV2_vector_2d* control_points, int use_linked_values,
                                            int direct) {
  // Returns 0 with control_points untouched when there is nothing to interpolate. Otherwise the
  // conditions become a table, surplus ones are pruned, DIR and LEN partners are merged into one
  // entry, and the interpolator moves the points.
  if (count <= 0 || condition_count <= 0) return 0;
  count = count < condition_count ? count : condition_count;
  const ZRV2_solve_state* const state = solve_state();
  std::vector<condition_entry> table(static_cast<std::size_t>(count));
  std::vector<int> previous(static_cast<std::size_t>(count));
  std::vector<int> statuses(static_cast<std::size_t>(count), 0);
  // Chooses between the linked value and the condition's own position. The merge step below calls
  // it again for a partner, so both halves of a pair come from the same source.
  auto target_of = [&](ZRV2_ic_node* c) {
    ZRV2_vector_2d v;
    if (use_linked_values != 0) return c->linked_value(state);
    return c->position(v, state);
  };
  for (int i = 0; i < count; ++i) {
    ZRV2_ic_node* const c = conditions_in_order[i];
    table[static_cast<std::size_t>(i)] = {c->type(), c->parameter(), target_of(c), c->weight(), 0};
    previous[static_cast<std::size_t>(i)] = c->status;
  }
  const int n = cp_count > 0 ? cp_count : 0;
  std::vector<int> freedoms(static_cast<std::size_t>(n));
  std::vector<int> identities(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) freedoms[static_cast<std::size_t>(i)] = effective_cp_freedom(i);
  std::vector<ZRV2_g_node*> nodes(static_cast<std::size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) nodes[static_cast<std::size_t>(i)] = cp_node(i);
  const double linear = zrv2_linear_resolution(context);
  // given_mask decides how repeats are recognised, so a caller loading a record must update the
  // mask before it solves.
  zrv2_control_point_identities(given_mask, n, order, periodic, nodes.data(), control_points, identities.data(),
                                linear);
  const double tau = zrv2_relative_tolerance(context);
  // Pruning runs before partners are merged, so DIR and LEN are still weighed as separate
  // conditions.
  const int balance = zrv2_spline_prune_overdefinition(n, freedoms.data(), identities.data(), count, table.data(),
                                                       statuses.data(), tau);
  // A negative balance ends the solve before the interpolator is called: control_points keep their
  // values and the conditions receive the pruning statuses.
  if (balance < 0) {
    for (int i = 0; i < count; ++i) conditions_in_order[i]->status = statuses[static_cast<std::size_t>(i)];
    return ZRV_BS_STATUS_OVER_DEFINED;
  }
  for (int i = 0; i < count; ++i) {
    ZRV2_ic_node* const c = conditions_in_order[i];
    condition_entry& e = table[static_cast<std::size_t>(i)];
    // Removed conditions are left out only for CP dependence. With INTERP dependence they stay in
    // the table with their REMOVED status.
    if (dependence == ZRV_BS_DEPENDENCE_CP && statuses[static_cast<std::size_t>(i)] == ZRV_BS_ISTATUS_REMOVED)
      e.skip = 1;
    if (c->partner == nullptr) continue;
    if (c->type() == ZRV_BS_ITYPE_DERIV1_LEN) {
      // The length is carried by the DIR entry of the pair, so the LEN entry must not be solved a
      // second time.
      e.skip = 1;
    } else if (c->type() == ZRV_BS_ITYPE_DERIV1_DIR) {
      const ZRV2_vector_2d own = e.target;
      const double l = length_of(own);
      // The partner's length is the x component of its target. A direction of (3, 4) has l = 5,
      // and with length 10 the entry becomes a DERIV1 with target (6, 8). A zero direction cannot
      // be normalised and gives the default vector.
      const double scale = target_of(c->partner).x;
      e.type = ZRV_BS_ITYPE_DERIV1;
      e.target = l > 0.0 ? ZRV2_vector_2d(own.x / l * scale, own.y / l * scale) : ZRV2_vector_2d();
    }
  }
  const double size_tolerance = zrv2_size_tolerance(state);
  ZRV2_spline* const curve = geometry_object() != nullptr ? geometry_object()->as_spline() : nullptr;
  // The interpolator is made at the first solve and kept by the node, so the curve is set again
  // each time in case the geometry has changed.
  if (interpolator == nullptr) interpolator = new ZRV2_spline_interpolator(curve);
  interpolator->set_spline(curve);
  const int result = interpolator->solve(periodic, order, direct, knots, n, weights, freedoms.data(), identities.data(),
                                         count, table.data(), control_points, size_tolerance, context);
  // A solve on linked values that reaches this point leaves the stored statuses alone. Otherwise
  // an overall failure replaces the individual pruning results on the conditions in the table.
  if (use_linked_values == 0) {
    for (int i = 0; i < count; ++i) {
      int s = statuses[static_cast<std::size_t>(i)];
      if (result == ZRV_BS_STATUS_OVER_DEFINED) s = ZRV_BS_ISTATUS_OVER_DEFINED;
      if (result == ZRV_BS_STATUS_NOT_SOLVED) s = ZRV_BS_ISTATUS_NOT_SOLVED;
      conditions_in_order[i]->status = s;
    }
  }
  (void)previous;
  return result;
}

// ---- Loading a record ----

int ZRV2_spline_g_node::load_data(zrv2_spline_data_mask_guard* guard, int initial) {
  // Merges the record into the existing data: fields not named in its mask keep their values, and
  // given_mask grows by the new bits.
  return apply_record(guard, initial, 0);
}

// Makes the record the new definition: given_mask becomes exactly its mask, and conditions or
// control-point nodes that were given earlier but are absent now are let go.
int ZRV2_spline_g_node::replace_data(zrv2_spline_data_mask_guard* guard) { return apply_record(guard, 0, 1); }

// The steps depend on their order. Conditions come before the control-point count, because the
// count may be derived from them; count and order size the arrays that follow; targets, knots and
// points must be ready before the solve; and the curve takes the points only after the solve has
// adjusted them.
int ZRV2_spline_g_node::apply_record(zrv2_spline_data_mask_guard* guard, int initial, int replacing) {
  const ZRV_spline_data* const r = guard != nullptr ? guard->record() : nullptr;
  // Without a record the mask is 0, so no has(m, ...) test passes and r is not dereferenced.
  const std::int32_t m = r != nullptr ? static_cast<std::int32_t>(r->mask) : 0;
  ZRV2_spline* const curve = geometry_object() != nullptr ? geometry_object()->as_spline() : nullptr;
  ZRV2_geometry* const g = geometry_object();
  // 1. Rigidity.
  if (has(m, ZRV_BS_RIGIDITY)) {
    rigidity = r->rigidity;
    if (curve != nullptr && (rigidity == ZRV_BS_RIGIDITY_SCALABLE || rigidity == ZRV_BS_RIGIDITY_UNI_SCALABLE))
      zrv2_curve_set_scaling_mode(curve, rigidity == ZRV_BS_RIGIDITY_SCALABLE ? 1 : 2);
  }
  // 2. Structure and modes.
  int periodic = g != nullptr && !g->has_bounds() ? 1 : 0;
  if (has(m, ZRV_BS_PERIODICITY)) periodic = r->periodicity == 1 ? 1 : 0;
  int rational = g != nullptr ? g->spline_is_rational() : 0;
  if (has(m, ZRV_BS_RATIONALITY)) rational = r->rationality == 1 ? 1 : 0;
  if (has(m, ZRV_BS_DEPENDENCE)) dependence = r->dependence;
  else if (replacing != 0 && has(given_mask, ZRV_BS_DEPENDENCE)) dependence = ZRV_BS_DEPENDENCE_CP;
  if (has(m, ZRV_BS_SOLVING_MODE)) solving_mode = r->solving_mode;
  if (has(m, ZRV_BS_PARAMETERISATION)) parameterisation = r->parameterisation;
  int order = g != nullptr ? g->spline_order() : 0;
  // Order is degree + 1, so a cubic has order 4. The lower limit of 1 on the next line also covers
  // a node without geometry.
  if (has(m, ZRV_BS_DEGREE)) order = r->degree + 1;
  if (order < 1) order = 1;
  // 3. Conditions, untied from the spline while they are rebuilt.
  auto tie_conditions = [&](bool tie) {
    // A tie is held on both sides, spline and node, so both calls are needed each time. The nodes
    // are found through conditions_in_order, so untying has to come before the rebuild erases
    // conditions or gives them other nodes.
    for (int i = 0; i < condition_count; ++i) {
      ZRV2_g_node* const node = conditions_in_order[i]->g_node();
      if (node == nullptr) continue;
      if (tie) {
        add_attached_node(node);
        node->add_attached_node(this);
      } else {
        remove_attached_node(node);
        node->remove_attached_node(this);
      }
    }
  };
  if (m != 0) tie_conditions(false);
  // given_mask still describes the earlier data here, and the rebuild compares the record's mask
  // with it. It must not be updated before this call.
  rebuild_interp_conditions(guard, periodic);
  if (replacing != 0 && has(given_mask, ZRV_BS_INTERP_N) && !has(m, ZRV_BS_INTERP_N)) {
    // An empty record skipped the untie above; dropped conditions must not leave their nodes tied.
    if (m == 0) tie_conditions(false);
    // This sets condition_count to 0, so the tie step that follows finds nothing to attach.
    drop_all_conditions();
  }
  if (m != 0) tie_conditions(true);
  // 4. Control-point count and starting knots.
  int count = g != nullptr ? g->spline_control_point_count() : 0;
  ZRV2_small_array<double> knots(count + order);
  if (has(m, ZRV_BS_CP_N)) {
    count = r->cp_n > 0 ? r->cp_n : 0;
    knots.resize(0);
    knots.resize(count + order);
  } else if (replacing != 0 ? has(m, ZRV_BS_INTERP_N) : !has(given_mask, ZRV_BS_CP_N)) {
    // The call returns the number of knots it made, and the control-point count follows from it:
    // 10 knots at order 4 give 6 points. Too few knots give 0.
    const int made = knots_from_conditions(periodic, order, knots);
    count = made - order > 0 ? made - order : 0;
  }
  // 5. One control-point node entry per control point.
  cp_nodes.resize(count);
  // 6. Weights.
  std::vector<double> weights(static_cast<std::size_t>(count), 1.0);
  if (has(m, ZRV_BS_CP_WEIGHTS) && r->cp_weights != nullptr) {
    for (int i = 0; i < count; ++i) weights[static_cast<std::size_t>(i)] = r->cp_weights[i];
  } else if (rational != 0 && g != nullptr) {
    // Only the weights the curve already holds are copied. Points added beyond its old count keep
    // the weight 1.0 set above.
    const int own = g->spline_control_point_count();
    for (int i = 0; i < count && i < own; ++i) weights[static_cast<std::size_t>(i)] = g->spline_weight(i);
  }
  // 7. Declared freedoms.
  if (has(m, ZRV_BS_CP_FREEDOMS) && r->cp_freedoms != nullptr) {
    cp_freedoms.resize(0);
    cp_freedoms.resize(count);
    for (int i = 0; i < count; ++i) cp_freedoms[i] = r->cp_freedoms[i];
  } else if (!has(given_mask, ZRV_BS_CP_FREEDOMS)) {
    // No freedoms have been declared so far, so any old entries are discarded through size 0 and
    // each point starts as free.
    cp_freedoms.resize(0);
    cp_freedoms.resize(count);  // FREE is 0
  } else {
    // Freedoms declared earlier stay in place and only the length is adjusted to the new count.
    cp_freedoms.resize(count);
  }
  // 8. Condition targets.
  for (int i = 0; i < condition_count; ++i) {
    ZRV2_ic_node* const c = conditions_in_order[i];
    // The node's geometry is reloaded before refresh_vector, so that the target is taken from the
    // node's current values. The solver's internal nodes are not reloaded.
    if (c->g_node() != nullptr && !c->g_node()->is_internal()) c->g_node()->reload_geometry();
    c->refresh_vector(1);
  }
  // 9. Knots.
  if (has(m, ZRV_BS_KNOT_VECTOR) && r->knots != nullptr) {
    for (int i = 0; i < count + order; ++i) knots[i] = r->knots[i];
  } else if (replacing != 0 ? has(m, ZRV_BS_CP_N)
                            : (has(given_mask, ZRV_BS_KNOT_VECTOR) || has(given_mask, ZRV_BS_CP_N))) {
    // Only the knots the curve holds; a longer vector keeps the rest of step 4.
    const int own =
        g != nullptr && g->spline_control_point_count() > 0 ? g->spline_control_point_count() + g->spline_order() : 0;
    for (int i = 0; i < count + order && i < own; ++i) knots[i] = g->spline_knot(i);
  }
  // 10. Control points.
  std::vector<ZRV2_vector_2d> points(static_cast<std::size_t>(count));
  // Like the ties of conditions, these are held on both sides. The loop finds the nodes through
  // cp_nodes, so it has to run before the entries are overwritten.
  auto untie_control_points = [&]() {
    for (int i = 0; i < cp_nodes.count(); ++i) {
      ZRV2_g_node* const node = cp_nodes[i];
      if (node == nullptr) continue;
      remove_attached_node(node);
      node->remove_attached_node(this);
    }
  };
  bool untied = false;
  if (replacing != 0 && has(given_mask, ZRV_BS_CP_G_NODES)) {
    untie_control_points();
    cp_nodes.resize(count);
    for (int i = 0; i < count; ++i) cp_nodes[i] = nullptr;
    // Records that the ties are already gone, so the next branch does not remove them again.
    untied = true;
  }
  if (has(m, ZRV_BS_CP_G_NODES) && r->cp_g_nodes != nullptr) {
    if (!untied) untie_control_points();
    cp_nodes.resize(count);
    const bool vectors = has(m, ZRV_BS_CP_VECTORS) && r->cp_vectors != nullptr;
    for (int i = 0; i < count; ++i) {
      ZRV2_g_node* const node = r->cp_g_nodes[i];
      cp_nodes[i] = node;
      // A null entry is a point without a node. It takes its position from the vectors if the
      // record has them, and otherwise from the filling step after the loop.
      if (node == nullptr) {
        if (vectors)
          points[static_cast<std::size_t>(i)] = ZRV2_vector_2d(r->cp_vectors[2 * i], r->cp_vectors[2 * i + 1]);
        continue;
      }
      // Reloading comes first because point_of reads the node's geometry a few lines below.
      node->reload_geometry();
      add_attached_node(node);
      node->add_attached_node(this);
      points[static_cast<std::size_t>(i)] = point_of(node);
    }
    // Without vectors, the entries that have no node still need a start value, and the dependence
    // decides which routine supplies it.
    if (!vectors) {
      if (dependence == ZRV_BS_DEPENDENCE_INTERP)
        initial_control_points(count, order, periodic, knots.count() > 0 ? &knots[0] : nullptr, points.data());
      else fill_missing_control_points(points.data(), count > 0 ? &cp_nodes[0] : nullptr, count);
    }
  } else if (has(m, ZRV_BS_CP_VECTORS) && r->cp_vectors != nullptr) {
    for (int i = 0; i < count; ++i)
      points[static_cast<std::size_t>(i)] = ZRV2_vector_2d(r->cp_vectors[2 * i], r->cp_vectors[2 * i + 1]);
  } else {
    initial_control_points(count, order, periodic, knots.count() > 0 ? &knots[0] : nullptr, points.data());
    if (dependence == ZRV_BS_DEPENDENCE_CP)
      for (int i = 0; i < count && i < cp_nodes.count(); ++i) {
        ZRV2_g_node* const node = cp_nodes[i];
        // Internal nodes are passed over because they follow the spline: step 15 writes the solved
        // points back into them. Other nodes set the point themselves.
        if (node == nullptr || node->is_internal()) continue;
        node->reload_geometry();
        points[static_cast<std::size_t>(i)] = point_of(node);
      }
  }
  // 11. The given mask.
  given_mask = replacing != 0 ? m : (given_mask | m);
  // 12. The interpolation solve.
  const int result = solve_interpolation(periodic, order, count, condition_count,
                                         knots.count() > 0 ? &knots[0] : nullptr, weights.data(), points.data(), 0, 0);
  // 13. Scaling direction.
  if (has(m, ZRV_BS_SCALE_DIRECTION) && r->scale_direction != nullptr && g != nullptr) {
    const ZRV2_vector_2d direction(r->scale_direction[0], r->scale_direction[1]);
    // A uniformly scalable spline also hands the direction to the geometry of its containing set,
    // where there is one.
    g->set_scaling_direction(direction);
    if (rigidity == ZRV_BS_RIGIDITY_UNI_SCALABLE)
      if (ZRV2_g_node* const set = containing_set(0))
        if (ZRV2_geometry* const set_geometry = set->geometry_object()) set_geometry->set_scaling_direction(direction);
  }
  // 14. The curve takes the new data.
  if (curve != nullptr && count > 0)
    zrv2_curve_set_data(curve, periodic, rational, order, count, points.data(), weights.data(), &knots[0], initial);
  // 15. The solver's own control-point nodes follow.
  for (int i = 0; i < count && i < cp_nodes.count(); ++i) {
    ZRV2_g_node* const node = cp_nodes[i];
    if (node == nullptr || !node->is_internal()) continue;
    // The points used here are those left by the solve, the same ones the curve has just received.
    if (ZRV2_geometry* const pg = node->geometry_object()) pg->set_point_data(points[static_cast<std::size_t>(i)]);
  }
  // The status does not undo anything: the curve and the internal nodes have taken the points even
  // when the solve reports a failure.
  return result;
}

void ZRV2_spline_g_node::refresh_snapshots_if_resized() {
  ZRV2_geometry* const g = geometry_object();
  ZRV2_spline* const curve = g != nullptr ? g->as_spline() : nullptr;
  // A node whose geometry is not a spline, or a spline without an owned initial snapshot, has
  // nothing to bring up to date.
  if (curve == nullptr) return;
  const ZRV2_spline_data_snapshot* const initial = curve->initial_snapshot();
  if (initial == nullptr || initial->owner() == nullptr) return;
  // The record's curve is rebuilt only by a full capture: its count, not the points a light capture
  // already brought to the new size, tells whether the records still describe the old curve.
  const ZRV2_bspline_curve* const shape = initial->curve();
  // A missing recorded curve gives -1, which matches no real count and so forces a full capture.
  const int recorded = shape != nullptr ? shape->control_point_count() : -1;
  if (recorded != g->spline_control_point_count()) zrv2_curve_capture_all_snapshots(curve);
}

// ---- Updates during the spline's own spline_update callback ----

int ZRV2_spline_g_node::replace_in_update_callback(zrv2_spline_data_mask_guard* guard, int mode) {
  // Mode 2 is refused before the record is looked at, so even an empty replacement returns
  // BAD_DATA.
  if (mode == 2) return ZRV_BS_STATUS_BAD_DATA;
  ZRV_spline_data* const r = guard != nullptr ? guard->record() : nullptr;
  if (r == nullptr || r->mask == 0) return ZRV_BS_STATUS_OK;
  const int splines_450 = zrv2_splines_450(context);
  // The presence test comes first and short-circuits, so validate_change is not called when arrays
  // are absent.
  if (!guard->arrays_present(0) || !validate_change(guard, splines_450, 1)) return ZRV_BS_STATUS_BAD_DATA;
  return replace_data(guard);
}

int ZRV2_spline_g_node::update_in_update_callback(zrv2_spline_data_mask_guard* guard, int mode) {
  ZRV_spline_data* const r = guard != nullptr ? guard->record() : nullptr;
  if (r == nullptr || r->mask == 0) return ZRV_BS_STATUS_OK;
  // Mode 0 goes through the full load, including the interpolation solve. The other modes change
  // the curve directly and do not solve.
  return mode == 0 ? accept_update_after_change(guard) : light_update(guard);
}

int ZRV2_spline_g_node::accept_update_after_change(zrv2_spline_data_mask_guard* guard) {
  ZRV_spline_data* const r = guard->record();
  // An update may change only what was given before, with weights as the one exception. If the
  // spline was defined by CP_N and CP_VECTORS, a record that adds KNOT_VECTOR is refused.
  const std::uint32_t allowed = static_cast<std::uint32_t>(given_mask) | ZRV_BS_CP_WEIGHTS;
  if ((r->mask & ~allowed) != 0) {
    r->bad_mask = r->mask & ~static_cast<std::uint32_t>(given_mask);
    return ZRV_BS_STATUS_BAD_DATA;
  }
  const int splines_450 = zrv2_splines_450(context);
  if (!guard->arrays_present(0) || !validate_change(guard, splines_450, 1)) return ZRV_BS_STATUS_BAD_DATA;
  return load_data(guard, 0);
}

// Applies weights, condition vectors, parameters, knots and scale direction straight to the curve
// and the conditions. All tests come before the first change, so a refused record leaves the
// spline as it was and names the offending fields in bad_mask.
int ZRV2_spline_g_node::light_update(zrv2_spline_data_mask_guard* guard) {
  ZRV_spline_data* const r = guard->record();
  const std::uint32_t m = r->mask;
  // Weights have no exception here, unlike in accept_update_after_change: they must have been
  // given before.
  if ((m & ~static_cast<std::uint32_t>(given_mask)) != 0) {
    r->bad_mask = m & ~static_cast<std::uint32_t>(given_mask);
    return ZRV_BS_STATUS_BAD_DATA;
  }
  auto missing = [&](std::uint32_t bit, const void* array) {
    if ((m & bit) == 0 || array != nullptr) return false;
    r->bad_mask |= bit;
    return true;
  };
  bool absent = false;
  // The |= operator evaluates each call, so bad_mask collects all the absent arrays and not just
  // the first.
  absent |= missing(ZRV_BS_CP_WEIGHTS, r->cp_weights);
  absent |= missing(ZRV_BS_INTERP_VECTORS, r->interp_vectors);
  absent |= missing(ZRV_BS_INTERP_PARAMETERS, r->interp_parameters);
  absent |= missing(ZRV_BS_KNOT_VECTOR, r->knots);
  absent |= missing(ZRV_BS_SCALE_DIRECTION, r->scale_direction);
  if (absent) return ZRV_BS_STATUS_BAD_DATA;
  ZRV2_geometry* const g = geometry_object();
  ZRV2_spline* const curve = g != nullptr ? g->as_spline() : nullptr;
  if (curve == nullptr) return ZRV_BS_STATUS_BAD_DATA;
  const int n = g->spline_control_point_count();
  const int order = (m & ZRV_BS_DEGREE) != 0 ? r->degree + 1 : g->spline_order();
  const double tau = zrv2_relative_tolerance(context);
  // The knot array must hold one entry per control point plus the order: 6 points at order 4 need
  // 10 knots.
  if ((m & ZRV_BS_KNOT_VECTOR) != 0 && !knots_acceptable(g->spline_order(), order + n, r->knots, tau)) {
    r->bad_mask |= ZRV_BS_KNOT_VECTOR;
    return ZRV_BS_STATUS_BAD_DATA;
  }
  if ((m & ZRV_BS_CP_WEIGHTS) != 0) {
    // The curve keeps its structure, control points and knots; only the weights change.
    const int own_order = g->spline_order();
    std::vector<ZRV2_vector_2d> points(static_cast<std::size_t>(n));
    std::vector<double> knots(static_cast<std::size_t>(n + own_order));
    // The curve is set as a whole, so its points and knots are read back and passed in again
    // beside the new weights.
    for (int i = 0; i < n; ++i) g->spline_control_point(points[static_cast<std::size_t>(i)], i, 0);
    for (int i = 0; i < n + own_order; ++i) knots[static_cast<std::size_t>(i)] = g->spline_knot(i);
    if (n > 0)
      zrv2_curve_set_data(curve, g->has_bounds() ? 0 : 1, g->spline_is_rational(), own_order, n, points.data(),
                          r->cp_weights, knots.data(), 0);
  }
  int last_application = -1;
  for (int i = 0; i < condition_count; ++i) {
    ZRV2_ic_node* const c = conditions_in_order[i];
    if (c->solver_added != 0) continue;
    // Record arrays are addressed by the condition's index, not by its place in
    // conditions_in_order. The highest index is kept to find the closing parameter, which sits one
    // entry after it.
    if (c->index > last_application) last_application = c->index;
    // A condition with a geometry node gets its position from that node, so the record's vector is
    // applied only where there is none.
    if ((m & ZRV_BS_INTERP_VECTORS) != 0 && c->g_node() == nullptr)
      c->set_vector(ZRV2_vector_2d(r->interp_vectors[2 * c->index], r->interp_vectors[2 * c->index + 1]), tau);
  }
  if ((m & ZRV_BS_INTERP_PARAMETERS) != 0) {
    for (int i = 0; i < condition_count; ++i)
      conditions_in_order[i]->set_parameter(r->interp_parameters[conditions_in_order[i]->index]);
    // With application indices 0 to 3 the closing parameter is entry 4. It is stored before the
    // knots are made below, so that they are built on the new period.
    if (!g->has_bounds()) closing_parameter = r->interp_parameters[last_application + 1];
    // Knots that were not given are derived from the parameters, so changed parameters call for a
    // new vector. Given knots stay as they are.
    if (!has(given_mask, ZRV_BS_KNOT_VECTOR)) {
      ZRV2_small_array<double> knots;
      const int made = knots_from_conditions(g->has_bounds() ? 0 : 1, g->spline_order(), knots);
      if (made > 0) zrv2_curve_set_knot_vector(curve, &knots[0]);
    }
  }
  // Explicit knots are set after the weight step, which put the old knots back, so the record's
  // values are the ones that remain.
  if ((m & ZRV_BS_KNOT_VECTOR) != 0) zrv2_curve_set_knot_vector(curve, r->knots);
  if ((m & ZRV_BS_SCALE_DIRECTION) != 0)
    g->set_scaling_direction(ZRV2_vector_2d(r->scale_direction[0], r->scale_direction[1]));
  return ZRV_BS_STATUS_OK;
}

// ---- Filling a record ----

void ZRV2_spline_g_node::fill_spline_data(zrv2_spline_data_mask_guard* guard) {
  // The mask selects what is written, and the caller must supply an array for each selected field,
  // since none is tested for null. Point vectors need 2 * n doubles, knots n + order, and
  // condition vectors two per condition.
  ZRV_spline_data* const r = guard != nullptr ? guard->record() : nullptr;
  ZRV2_geometry* const g = geometry_object();
  if (r == nullptr || g == nullptr) return;
  const std::uint32_t m = r->mask;
  const int n = g->spline_control_point_count();
  const int order = g->spline_order();
  if ((m & ZRV_BS_RIGIDITY) != 0) r->rigidity = rigidity;
  if ((m & ZRV_BS_DEPENDENCE) != 0) r->dependence = dependence;
  if ((m & ZRV_BS_SOLVING_MODE) != 0) r->solving_mode = solving_mode;
  if ((m & ZRV_BS_PARAMETERISATION) != 0) r->parameterisation = parameterisation;
  if ((m & ZRV_BS_PERIODICITY) != 0) r->periodicity = g->has_bounds() ? 0 : 1;
  if ((m & ZRV_BS_RATIONALITY) != 0) r->rationality = g->spline_is_rational() != 0 ? 1 : 0;
  if ((m & ZRV_BS_DEGREE) != 0) r->degree = order - 1;
  if ((m & ZRV_BS_CP_N) != 0) r->cp_n = n;
  // Conditions added by the solver are not counted, in line with the loop below, which skips them.
  if ((m & ZRV_BS_INTERP_N) != 0) r->interp_n = application_condition_count();
  if ((m & ZRV_BS_CP_G_NODES) != 0)
    for (int i = 0; i < n; ++i) {
      ZRV2_g_node* const node = cp_node(i);
      ZRV2_g_node* const original = node != nullptr ? node->get_original() : nullptr;
      // The caller sees its own nodes only: an internal node, or a point without one, is reported
      // as null.
      r->cp_g_nodes[i] = original != nullptr && !original->is_internal() ? original : nullptr;
    }
  if ((m & ZRV_BS_CP_VECTORS) != 0)
    for (int i = 0; i < n; ++i) {
      ZRV2_vector_2d p;
      g->spline_control_point(p, i, 1);
      r->cp_vectors[2 * i] = p.x;
      r->cp_vectors[2 * i + 1] = p.y;
    }
  if ((m & ZRV_BS_CP_WEIGHTS) != 0)
    for (int i = 0; i < n; ++i) r->cp_weights[i] = g->spline_weight(i);
  // The freedoms array may be shorter than the curve's point count; points beyond its end are
  // reported as free.
  if ((m & ZRV_BS_CP_FREEDOMS) != 0)
    for (int i = 0; i < n; ++i) r->cp_freedoms[i] = i < cp_freedoms.count() ? cp_freedoms[i] : ZRV_BS_CP_FREEDOM_FREE;
  if ((m & ZRV_BS_KNOT_VECTOR) != 0)
    for (int i = 0; i < n + order; ++i) r->knots[i] = g->spline_knot(i);
  const int option = zrv2_status_option(context);
  int last = -1;
  for (int k = 0; k < condition_count; ++k) {
    ZRV2_ic_node* const c = conditions_in_order[k];
    if (c->solver_added != 0) continue;
    // The slot is the condition's own index, so skipped solver conditions leave the application's
    // numbering undisturbed.
    const int i = c->index;
    if (i > last) last = i;
    if ((m & ZRV_BS_INTERP_G_NODES) != 0) r->interp_g_nodes[i] = c->g_node();
    if ((m & ZRV_BS_INTERP_TYPES) != 0) r->interp_types[i] = c->type();
    if ((m & ZRV_BS_INTERP_DURATIONS) != 0) r->interp_durations[i] = c->duration();
    if ((m & ZRV_BS_INTERP_WEIGHTS) != 0) r->interp_weights[i] = c->weight();
    if ((m & ZRV_BS_INTERP_STATUSES) != 0) r->interp_statuses[i] = c->status;
    if ((m & ZRV_BS_INTERP_V_NODES) != 0) {
      r->interp_v_nodes[2 * i] = c->first_variable;
      r->interp_v_nodes[2 * i + 1] = c->second_variable;
    }
    if ((m & ZRV_BS_INTERP_PARAMETERS) != 0) r->interp_parameters[i] = c->parameter();
    if ((m & ZRV_BS_INTERP_VECTORS) != 0) {
      ZRV2_vector_2d v;
      // A creation-only condition reports its point on the spline instead of its position target.
      if (c->duration() == ZRV_BS_IDURATION_CREATION_ONLY) v = c->point_on_spline();
      else c->position(v, solve_state());
      r->interp_vectors[2 * i] = v.x;
      r->interp_vectors[2 * i + 1] = v.y;
    }
    if ((m & ZRV_BS_INTERP_D_STATUSES) != 0) {
      int s = c->public_status[2];
      // Older status options get a reduced set of values. Status 7 becomes 5 under STATUS_400 but
      // stays 7 under STATUS_410, while status 9 becomes 10 under both.
      if (option == ZRV_OP_STATUS_400 && s >= 6 && s <= 8) s = 5;
      if ((option == ZRV_OP_STATUS_400 || option == ZRV_OP_STATUS_410) && (s == 1 || s == 2 || s == 9)) s = 10;
      r->interp_d_statuses[i] = s;
    }
  }
  // The closing parameter follows the last application entry, in the place where light_update
  // reads it. The caller's array therefore needs one extra element for a periodic spline.
  if ((m & ZRV_BS_INTERP_PARAMETERS) != 0 && !g->has_bounds()) r->interp_parameters[last + 1] = closing_parameter;
  // Runs the same pruning as solve_interpolation, but only to obtain its balance. The table is
  // local and leaves out solver-added conditions, targets are left at their default, and the
  // resulting statuses are dropped, so the conditions themselves do not change.
  if ((m & ZRV_BS_INTERP_CON_BAL) != 0) {
    std::vector<int> freedoms(static_cast<std::size_t>(n));
    std::vector<int> identities(static_cast<std::size_t>(n));
    std::vector<ZRV2_g_node*> nodes(static_cast<std::size_t>(n));
    std::vector<ZRV2_vector_2d> points(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      freedoms[static_cast<std::size_t>(i)] = effective_cp_freedom(i);
      nodes[static_cast<std::size_t>(i)] = cp_node(i);
      g->spline_control_point(points[static_cast<std::size_t>(i)], i, 0);
    }
    const double linear = zrv2_linear_resolution(context);
    zrv2_control_point_identities(given_mask, n, order, g->has_bounds() ? 0 : 1, nodes.data(), points.data(),
                                  identities.data(), linear);
    std::vector<condition_entry> table;
    for (int k = 0; k < condition_count; ++k) {
      ZRV2_ic_node* const c = conditions_in_order[k];
      if (c->solver_added == 0) table.push_back({c->type(), c->parameter(), ZRV2_vector_2d(), c->weight(), 0});
    }
    std::vector<int> statuses(table.size());
    const double tau = zrv2_relative_tolerance(context);
    r->interp_con_bal = zrv2_spline_prune_overdefinition(
        n, freedoms.data(), identities.data(), static_cast<int>(table.size()), table.data(), statuses.data(), tau);
  }
  if ((m & ZRV_BS_SCALE_DIRECTION) != 0) {
    ZRV2_vector_2d d;
    g->spline_scale_direction(d);
    r->scale_direction[0] = d.x;
    r->scale_direction[1] = d.y;
  }
}
