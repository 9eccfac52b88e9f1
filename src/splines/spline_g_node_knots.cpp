// The record checks a change must pass on an existing spline node, and the knots and starting
// control points made from its interpolation conditions when a record does not give them.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/values/box_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "splines/spline_change_rules.h"
#include "splines/spline_knots.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

double tolerance_of(const ZRV2_manager_globals* context) { return zrv2_relative_tolerance(context); }

// The spline's conditions in list order as the knot and change rules see them.
std::vector<ZRV2_spline_condition_view> condition_views(ZRV2_spline_g_node* spline) {
  // A negative condition count is treated as zero, so the loop below never indexes
  // conditions_in_order with a bad size.
  std::vector<ZRV2_spline_condition_view> views(
      static_cast<std::size_t>(spline->condition_count > 0 ? spline->condition_count : 0));
  const ZRV2_solve_state* const state = spline->solve_state();
  for (std::size_t i = 0; i < views.size(); ++i) {
    ZRV2_ic_node* const c = spline->conditions_in_order[i];
    views[i].type = c->type();
    views[i].parameter = c->parameter();
    ZRV2_g_node* const g = c->g_node();
    // Only a geometry node that is not internal marks the condition with 1; a condition without a
    // node, or with an internal one, gets 0.
    views[i].application_node = g != nullptr && !g->is_internal() ? 1 : 0;
    // Only the two coincidence types have a position to read. For the other types the view keeps
    // the position it was created with, so rules must look at the type first.
    if (c->type() == ZRV_BS_ITYPE_COI || c->type() == ZRV_BS_ITYPE_G_COI) c->position(views[i].position, state);
  }
  return views;
}

// What the spline has now, for the change rules; `views` must outlive the answer.
ZRV2_spline_current_data current_data(ZRV2_spline_g_node* spline,
                                      const std::vector<ZRV2_spline_condition_view>& views) {
  ZRV2_spline_current_data d;
  ZRV2_geometry* const g = spline->geometry_object();
  d.given_mask = static_cast<std::uint32_t>(spline->given_mask);
  d.order = g != nullptr ? g->spline_order() : 0;
  d.rational = g != nullptr ? g->spline_is_rational() : 0;
  // A spline node without geometry counts as bounded, while its order and control-point count
  // become 0.
  d.bounded = g == nullptr || g->has_bounds() ? 1 : 0;
  d.cp_count = g != nullptr ? g->spline_control_point_count() : 0;
  d.dependence = spline->dependence;
  d.parameterisation = spline->parameterisation;
  d.condition_count = static_cast<int>(views.size());
  d.conditions = views.data();
  return d;
}

}  // namespace

// Checks n knots for order k: they may not decrease, no value may repeat more than k times, and
// the parameter range from knots[k - 1] to knots[n - k] must not be empty. With k = 4 the knots 0
// 0 0 0 1 1 1 1 pass, since both runs are 4 long and the range is 0 to 1; a fifth 0 would fail.
bool ZRV2_spline_g_node::knots_acceptable(int k, int n, const double* knots, double tau) {
  if (knots == nullptr || k < 1 || n < 2 * k - 1 || n < k) return false;
  // Starting from tau keeps the scale b above zero when every knot is 0. The spacing limit tau * b
  // then grows with the largest absolute knot.
  double b = tau;
  for (int i = 0; i < n; ++i) b = std::max(b, std::fabs(knots[i]));
  int run = 1;
  for (int i = 1; i < n; ++i) {
    if (knots[i - 1] > knots[i]) return false;
    // Each knot is compared with its direct neighbour, so a chain of tiny gaps counts as one run
    // even if its ends lie further apart.
    run = knots[i] - knots[i - 1] < tau * b ? run + 1 : 1;
    if (run > k) return false;
  }
  return std::fabs(knots[k - 1] - knots[n - k]) >= tau * b;
}

// ---- Control-point count of a record ----

int ZRV2_spline_g_node::record_cp_count(zrv2_spline_data_mask_guard* guard) {
  // Without a record nothing is being changed, so the node's own total is the answer.
  if (guard == nullptr || guard->record() == nullptr) return control_point_total();
  const std::vector<ZRV2_spline_condition_view> views = condition_views(this);
  const ZRV2_spline_current_data current = current_data(this, views);
  // The setting comes from the manager here, whereas validate_change takes it from its caller.
  const int splines_450 = zrv2_splines_450(context);
  return zrv2_spline_record_cp_count_for(current, guard, splines_450, tolerance_of(context));
}

// ---- Change rules ----

bool ZRV2_spline_g_node::validate_change(zrv2_spline_data_mask_guard* guard, int splines_450, int after_change) {
  // A missing record is refused here, unlike in record_cp_count, which falls back to the present
  // count.
  if (guard == nullptr || guard->record() == nullptr) return false;
  const std::vector<ZRV2_spline_condition_view> views = condition_views(this);
  const ZRV2_spline_current_data current = current_data(this, views);
  return zrv2_spline_change_valid(current, guard, splines_450, after_change, tolerance_of(context));
}

// ---- Knots from the conditions ----

int ZRV2_spline_g_node::conditions_are_hermite() {
  const std::vector<ZRV2_spline_condition_view> views = condition_views(this);
  return zrv2_conditions_are_hermite(views.data(), static_cast<int>(views.size()), tolerance_of(context));
}

// Fills knots and returns their number. A count of zero or less from the knot rules gives an empty
// array and 0, so callers need to test only for 0.
int ZRV2_spline_g_node::knots_from_conditions(int periodic, int order, ZRV2_small_array<double>& knots) {
  const std::vector<ZRV2_spline_condition_view> views = condition_views(this);
  Tarnis::zrv2::matrix::v1::vector values;
  const int count = zrv2_knots_from_conditions(views.data(), static_cast<int>(views.size()), periodic, order,
                                               closing_parameter, tolerance_of(context), values);
  knots.resize(0);
  knots.resize(count > 0 ? count : 0);
  // Bounded by both sizes, because the count and the vector come back separately.
  for (int i = 0; i < count && i < values.size(); ++i) knots[i] = values[i];
  return count > 0 ? count : 0;
}

// ---- Starting control points ----

void ZRV2_spline_g_node::initial_control_points(int count, int order, int periodic, const double* knots,
                                                ZRV2_vector_2d* positions) {
  if (count <= 0 || positions == nullptr) return;
  const std::vector<ZRV2_spline_condition_view> views = condition_views(this);
  const ZRV2_solve_state* const state = solve_state();
  // Stays at -1 when the solve state has no valid bounds; otherwise it is the longer side of the
  // box, so 30 by 20 gives 30.
  double extent = -1.0;
  if (state != nullptr && state->bounds != nullptr && state->bounds->valid != 0)
    extent = std::max(state->bounds->xmax - state->bounds->xmin, state->bounds->ymax - state->bounds->ymin);
  ZRV2_small_point_array made;
  zrv2_initial_control_points(count, order, periodic, knots, views.data(), static_cast<int>(views.size()),
                              closing_parameter, geometry_object(), extent, tolerance_of(context), made);
  // Positions beyond the points that were made keep the caller's values.
  for (int i = 0; i < count && i < made.count(); ++i) positions[i] = made[i];
  made.release();
}

// Positions are both input and output: those with a node count as known, the others are to be
// filled from them and the geometry. A null node array marks every position as missing.
void ZRV2_spline_g_node::fill_missing_control_points(ZRV2_vector_2d* positions, ZRV2_g_node* const* nodes, int count) {
  if (count <= 0 || positions == nullptr) return;
  std::vector<int> known(static_cast<std::size_t>(count));
  ZRV2_small_point_array filled;
  filled.resize(count);
  for (int i = 0; i < count; ++i) {
    known[static_cast<std::size_t>(i)] = nodes != nullptr && nodes[i] != nullptr ? 1 : 0;
    // Missing entries are copied too, so the working array starts out fully set.
    filled[i] = positions[i];
  }
  zrv2_fill_missing_control_points(filled, known.data(), count, geometry_object());
  for (int i = 0; i < count && i < filled.count(); ++i) positions[i] = filled[i];
  filled.release();
}
