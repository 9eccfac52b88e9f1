// The satisfaction test of an equal-derivative constraint (EQUAL_DIRECTION, EQUAL_CURVATURE,
// EQUAL_FIRST_DERIVATIVE, EQUAL_SECOND_DERIVATIVE). A distance between the help points says nothing
// about such a constraint; instead the parameters at which the condition holds are solved for,
// started at the help parameters, and the help points must lie at them where a parameter node holds
// them. Two ends that are not curves keep the plain test.

#include <cmath>
#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_geometry* curve_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr && geometry->reference_kind() == 3 ? geometry : nullptr;
}

// Puts the data's equal-sense bit back on every path out of the test.
class equal_sense_guard {
 public:
  explicit equal_sense_guard(ZRV2_dimension_data* data)
      : data_(data), was_set_(data->test_flag(kEqualDerivativeAligned)) {}
  ~equal_sense_guard() { data_->assign_flag(kEqualDerivativeAligned, was_set_); }
  equal_sense_guard(const equal_sense_guard&) = delete;
  equal_sense_guard& operator=(const equal_sense_guard&) = delete;

 private:
  ZRV2_dimension_data* data_;
  bool was_set_;
};

// How far the curve point at `solved` lies from the one at the help parameter `help`.
double moved_by(ZRV2_geometry* curve, double help, double solved) {
  ZRV2_vector_2d p, q;
  curve->evaluate(help, &p, nullptr, nullptr, 1, 2);
  curve->evaluate(solved, &q, nullptr, nullptr, 1, 2);
  return std::hypot(q.x - p.x, q.y - p.y);
}

bool help_point_option_on(ZRV2_manager_globals* context) {
  return context == nullptr || context->option(ZRV2_option_table::MODEL_SATISFIED_CHECK_HELP_POINTS) !=
                                   ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_OFF;
}

}  // namespace

int ZRV2_equal_derivative_d_node::satisfied_status() {
  if (is_profile_level() != 0) return ZRV_SS_NOT_CHECKED;
  ZRV2_geometry* const curve_a = curve_of(first_end);
  ZRV2_geometry* const curve_b = curve_of(second_end);
  if (curve_a == nullptr && curve_b == nullptr) return ZRV2_d_node::satisfied_status();
  ZRV2_dimension_data* const data = dimension_data();
  ZRV2_geometry* const a = first_end->geometry_object();
  ZRV2_geometry* const b = second_end != nullptr ? second_end->geometry_object() : nullptr;
  if (data == nullptr || a == nullptr || b == nullptr) return ZRV_SS_NOT_SATISFIED;
  ZRV2_manager_globals* const context = kit_context();
  const double linear = zrv2_linear_resolution(context);

  // The sense asked for by the application (or the ends' present one) for this measurement only.
  equal_sense_guard sense(data);
  int alignment = ZRV_equal_derivative_alignment(data->owner_handle(), context);
  if (alignment == ZRV_ED_ALIGNMENT_CURRENT) alignment = zrv2_decide_equal_derivative_alignment(this);
  data->assign_flag(kEqualDerivativeAligned, alignment == ZRV_ED_ALIGNMENT_EQUAL);

  const int form = static_cast<int>(curvature_flag);
  const double help_a = curve_a != nullptr ? zrv2_d_node_help_point_of_link(this, first_link()) : 0.0;
  const double help_b = curve_b != nullptr ? zrv2_d_node_help_point_of_link(this, second_link()) : 0.0;
  double off_a = 0.0;
  double off_b = 0.0;
  if (curve_a != nullptr && curve_b != nullptr) {
    double ta = help_a;
    double tb = help_b;
    if (zrv2_curve_pair_condition_parameters(ta, tb, a, b, data, form, nullptr) == 0) return ZRV_SS_NOT_SATISFIED;
    off_a = moved_by(a, help_a, ta);
    off_b = moved_by(b, help_b, tb);
  } else if (curve_a != nullptr) {
    double ta = help_a;
    if (zrv2_help_parameters_for_pair(ta, a, data, b, 1, form, nullptr) == 0) return ZRV_SS_NOT_SATISFIED;
    off_a = moved_by(a, help_a, ta);
  } else {
    double tb = help_b;
    if (zrv2_help_parameters_for_pair(tb, b, data, a, 0, form, nullptr) == 0) return ZRV_SS_NOT_SATISFIED;
    off_b = moved_by(b, help_b, tb);
  }
  // A help point held by a parameter node must stand where the condition holds.
  if (off_a > linear && zrv2_find_p_node(first_end, this) != nullptr) return ZRV_SS_NOT_SATISFIED;
  if (off_b > linear && zrv2_find_p_node(second_end, this) != nullptr) return ZRV_SS_NOT_SATISFIED;
  return help_point_option_on(context) && (off_a > linear || off_b > linear) ? ZRV_SS_HELP_POINTS_NOT_SATISFIED
                                                                             : ZRV_SS_SATISFIED;
}
