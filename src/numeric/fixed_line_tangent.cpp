// The fixed-line tangency test of the curve-row factory: a spline that follows its interpolation
// conditions, tangent to a LINE held by fixed geometry, where one of its interpolation points is
// itself held on that line. The contact is then known: the curve passes through the held point at
// the condition's parameter, so the tangency reduces to the curve's direction there
// (ZRV2_fixed_pl_tangent_row) instead of a distance with a double root at the touch.

#include <cmath>
#include <memory>
#include <utility>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/p_node.h"
#include "nodes/geometry_node.h"
#include "numeric/subdiagram.h"
#include "numeric/tangency_rows.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr std::uint32_t kHelpParameterLinks =
    ZRV2_d_node::kHelpParameterLinks;  // d_node flag: help parameters are linked

// A spline whose shape is fixed by its interpolation conditions: a rigid one, or one computed from
// its conditions. The second counts as well: it passes through a held condition point at the
// condition's parameter just as a rigid one does, which is all the row relies on.
bool follows_conditions(ZRV2_g_node* g) {
  return g != nullptr && g->kind() == kGKindSpline && (g->is_spline_rigid() != 0 || g->is_interpolated_spline() != 0);
}

// Whether a parametric row may carry the help parameter of the curve end `link`: the end is a curve
// and its help point, when it has one, is not driven by another constraint nor fixed (the row pins
// the parameter at the condition's, which a driven parameter could not follow).
bool may_carry_help_parameter(ZRV2_h_node* link) {
  ZRV2_g_node* const curve = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  if (curve == nullptr || d == nullptr || zrv2_is_curve_node(curve) == 0) return false;
  ZRV2_p_node* const p = zrv2_find_p_node(curve, d);
  return p == nullptr || (p->fixing_link == nullptr && p->fixity != kFixityFixed);
}

}  // namespace

int ZRV2_subdiagram::try_fixed_line_tangent(unsigned first_equation, ZRV2_d_node* d, ZRV2_row_list* list,
                                            ZRV2_matrix_row** out_row) {
  if (out_row != nullptr) *out_row = nullptr;
  if (d == nullptr || d->kind != TANGENT || d->test_flag(kHelpParameterLinks) || context == nullptr) return 0;
  // 1. A spline that follows its conditions against a LINE held through identities by a fixed node.
  ZRV2_g_node* spline = d->first_end_node();
  ZRV2_g_node* line = d->second_end_node();
  ZRV2_h_node* spline_link = d->first_link();
  if (!follows_conditions(spline)) {
    std::swap(spline, line);
    spline_link = d->second_link();
  }
  if (!follows_conditions(spline) || line == nullptr || line->kind() != kGKindLine) return 0;
  if (line->find_fixed_through_identities(nullptr, nullptr) == nullptr) return 0;
  ZRV2_geometry* const curve = spline->geometry_object();
  ZRV2_geometry* const straight = line->geometry_object();
  ZRV2_dimension_data* const data = d->dimension_data();
  if (curve == nullptr || straight == nullptr || data == nullptr) return 0;

  // 2. The dimension's help points on both geometries, moved to where the line touches the curve.
  std::unique_ptr<ZRV2_help_point> on_curve = ZRV2_help_point::construct_on_geometry(curve, 0, curve->context);
  std::unique_ptr<ZRV2_help_point> on_line = ZRV2_help_point::construct_on_geometry(straight, 0, straight->context);
  std::unique_ptr<ZRV2_help_point> touch_curve = ZRV2_help_point::construct_on_geometry(curve, 0, curve->context);
  std::unique_ptr<ZRV2_help_point> touch_line = ZRV2_help_point::construct_on_geometry(straight, 0, straight->context);
  if (on_curve == nullptr || on_line == nullptr || touch_curve == nullptr || touch_line == nullptr) return 0;
  const int loaded = ZRV2_geometry::update_help_point(curve, data, on_curve.get());
  ZRV2_geometry::update_help_point(straight, data, on_line.get());
  ZRV2_help_point* around = touch_curve.get();
  ZRV2_help_point* around_line = touch_line.get();
  if (curve->locate_tangent_help_points(straight, on_curve.get(), on_line.get(), touch_curve.get(), touch_line.get()) ==
      0) {
    // Not located: the dimension's own help point on the curve stands, when it has one (its help data
    // then allows the reset to that point); without one the test answers 0.
    if (loaded == 0) return 0;
    around = on_curve.get();
    around_line = on_line.get();
  }

  // 3. The parameter window around the touch.
  double low = 0.0, high = 0.0;
  if (curve->parameter_window(around, straight, around_line, low, high) == 0) return 0;
  const double middle = 0.5 * (low + high);
  const double c = curve->parameter_tolerance();

  // 4. The interpolation point held on the line whose parameter lies in the window, nearest its middle.
  ZRV2_ic_node* chosen = nullptr;
  double best = 0.0;
  const int count = spline->interp_condition_count();
  for (int i = 0; i < count; ++i) {
    ZRV2_ic_node* const condition = spline->interp_condition_2(i);
    // The condition's own point, or the held point the solver made for a condition given by value.
    ZRV2_g_node* point = condition != nullptr ? condition->g_node() : nullptr;
    if (point == nullptr && condition != nullptr) point = condition->spline_g_node_link();
    if (point == nullptr || point->kind() != kGKindPoint) continue;
    ZRV2_g_node* const anchor = point->find_fixed_through_identities(nullptr, nullptr);
    ZRV2_geometry* const held = anchor != nullptr ? anchor->geometry_object() : nullptr;
    double distance = 0.0;
    if (held == nullptr ||
        !held->is_coincident_with(straight, &distance, context->linear_resolution, context->angular_resolution))
      continue;
    const double t = condition->parameter();
    if (t < low - c || t > high + c) continue;
    const double off = std::fabs(t - middle);
    if (chosen == nullptr || off < best) {
      chosen = condition;
      best = off;
    }
  }
  // 5. The curve end's help parameter must be one a parametric row may carry.
  if (chosen == nullptr || !may_carry_help_parameter(spline_link)) return 0;
  if (out_row != nullptr && list != nullptr)
    *out_row = new ZRV2_fixed_pl_tangent_row(static_cast<int>(first_equation), d, list, &context->flag_pool, chosen);
  return 1;
}
