/*
 * Answers read-only questions about a spline through a plain node pointer. Solving mode,
 * dependence and interpolation points come from the spline node itself, while order, knots,
 * tolerance and basis values come from its geometry, reached through one shared helper. A node
 * that is not a spline, or an index out of range, gives a neutral default instead of an error.
 */
#include "splines/spline_hold_data.h"

#include "geometry/curves/spline.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Null for a null node and for any node that is not a spline, so callers need only this one test.
ZRV2_geometry* curve_of(ZRV2_g_node* spline) {
  return spline != nullptr && spline->is_spline() != 0 ? spline->get_spline_geometry() : nullptr;
}

}  // namespace

int zrv2_spline_solving_mode(ZRV2_g_node* spline) {
  ZRV2_spline_g_node* const node = zrv2_as_spline_node(spline);
  return node != nullptr ? node->solving_mode : ZRV_BS_SOLVING_MODE_STANDARD;
}

int zrv2_spline_dependence(ZRV2_g_node* spline) {
  ZRV2_spline_g_node* const node = zrv2_as_spline_node(spline);
  return node != nullptr ? node->dependence : ZRV_BS_DEPENDENCE_CP;
}

double zrv2_spline_parameter_tolerance(ZRV2_g_node* spline) {
  ZRV2_geometry* const curve = curve_of(spline);
  return curve != nullptr ? curve->parameter_tolerance() : 0.0;
}

int zrv2_spline_order(ZRV2_g_node* spline) {
  ZRV2_geometry* const curve = curve_of(spline);
  return curve != nullptr ? curve->spline_order() : 0;
}

double zrv2_spline_knot(ZRV2_g_node* spline, int index) {
  ZRV2_geometry* const curve = curve_of(spline);
  // A spline has control points plus order knots: 5 points of order 4 give 9 knots, so 8 is the
  // last valid index.
  if (curve == nullptr || index < 0 || index >= curve->spline_control_point_count() + curve->spline_order()) return 0.0;
  return curve->spline_knot(index);
}

double zrv2_spline_basis_value(ZRV2_g_node* spline, int index, double t) {
  ZRV2_geometry* const curve = curve_of(spline);
  if (curve == nullptr || index < 0 || index >= curve->spline_control_point_count()) return 0.0;
  ZRV2_spline* const spline_curve = curve->as_spline();
  return spline_curve != nullptr ? spline_curve->basis_function(index, t) : 0.0;
}

int zrv2_spline_interp_point_count(ZRV2_g_node* spline) {
  ZRV2_spline_g_node* const node = zrv2_as_spline_node(spline);
  return node != nullptr ? node->interp_condition_count() : 0;
}

ZRV2_g_node* zrv2_spline_interp_point(ZRV2_g_node* spline, int index, double* parameter) {
  ZRV2_spline_g_node* const node = zrv2_as_spline_node(spline);
  ZRV2_ic_node* const condition = node != nullptr ? node->get_interp_condition(index, 0) : nullptr;
  if (condition == nullptr) return nullptr;
  // Left untouched when there is no such condition, so the caller must test the returned node
  // first.
  if (parameter != nullptr) *parameter = condition->parameter();
  // A linked spline node takes precedence over the condition's own geometry node.
  ZRV2_g_node* const auxiliary = condition->spline_g_node_link();
  return auxiliary != nullptr ? auxiliary : condition->g_node();
}

bool zrv2_spline_help_parameter(ZRV2_d_node* constraint, ZRV2_g_node* spline, double* parameter) {
  if (constraint == nullptr || spline == nullptr) return false;
  ZRV2_h_node* link = nullptr;
  // If both ends are this spline, the first end is the one used.
  if (constraint->first_end_node() == spline) link = constraint->first_link();
  else if (constraint->second_end_node() == spline) link = constraint->second_link();
  ZRV2_help_point* const help = link != nullptr ? constraint->help_point_object(link) : nullptr;
  // A help point that does not hold a parameter is treated like none at all, and the output stays
  // unset.
  if (help == nullptr || help->is_parameter() == 0) return false;
  if (parameter != nullptr) *parameter = help->parameter(spline->solve_state(), 0);
  return true;
}
