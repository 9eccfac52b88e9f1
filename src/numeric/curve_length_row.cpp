/*
 * Keeps the length of a curve between two moving parameters equal to a constraint's value, as one
 * equation of a numerical solve. The constructor reads both starting parameters from the
 * constraint's dimension data, and number_parameters gives a column to those that may move.
 * Residual and Jacobian are then taken from the records' current parameters, and
 * apply_parameter_step moves the records and writes them back to the dimension data. Columns must
 * be numbered before the Jacobian or a step, because a record without a valid column is passed
 * over. Jacobian and step share the scale from curve_context, so that scale must not change
 * between them.
 */
#include "numeric/curve_length_row.h"

#include <algorithm>
#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "numeric/derivative_context.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/help_parameter_limits.h"
#include "numeric/parametric_row.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kSideDefault = 2;  // ZRV_PN_DEFAULT

using zrv2_node_reads::geometry_of;
// The result is used as a divisor, so a missing context or a zero scale falls back to 1, which
// means unscaled.
double scale_of(const ZRV2_derivative_context* c) {
  return c != nullptr && c->parameter_scale != 0.0 ? c->parameter_scale : 1.0;
}
// The dimension data addresses the help point of the first end by index 1 and that of the second by 0.
int data_end(int end) { return end == 0 ? 1 : 0; }
// A record is moved by a step only if it is neither fixed nor placed; write_jacobian still gives a
// placed record an entry.
bool is_free(const ZRV2_row_help_parameter* r) { return r != nullptr && r->fixed == 0 && r->placed == 0; }
// The lower bound also rejects the negative marker -2 that number_parameters stores for a record
// without a column.
bool column_in(const ZRV2_row_help_parameter* r, long size) {
  return r != nullptr && r->column >= 0 && r->column < size;
}
ZRV2_ap_node* end_link(ZRV2_d_node* d, int end) {
  if (d == nullptr) return nullptr;
  return static_cast<ZRV2_ap_node*>(end == 0 ? d->first_link() : d->second_link());
}
ZRV2_g_node* end_node(ZRV2_d_node* d, int end) {
  if (d == nullptr) return nullptr;
  return end == 0 ? d->first_end_node() : d->second_end_node();
}

// The equal-parameter group whose member drives the link's help parameter has its common value
// settled elsewhere (a last member that drives it or a member between fixed geometries): the
// parameter must follow it and may not stop at a limit.
bool follows_settled_group(ZRV2_ap_node* link, ZRV2_subdiagram* subdiagram) {
  // Each link of this chain may be missing, and a null at any point means that no settled group is
  // followed.
  ZRV2_d_node* const member = zrv2_driving_parameter_member(link, subdiagram);
  ZRV2_g_node* const owner = member != nullptr ? member->get_equal_group_owner() : nullptr;
  auto* const group = owner != nullptr ? dynamic_cast<ZRV2_equal_para*>(owner->as_equal_para()) : nullptr;
  return group != nullptr && (zrv2_equal_group_last_member(group) != nullptr || group->has_fixed_member() != 0);
}

}  // namespace

std::unique_ptr<ZRV2_row_help_parameter> zrv2_curve_length_help_parameter(ZRV2_d_node* constraint, int end,
                                                                          ZRV2_subdiagram* subdiagram) {
  auto r = std::make_unique<ZRV2_row_help_parameter>();
  ZRV2_ap_node* const link = end_link(constraint, end);
  ZRV2_g_node* const g = end_node(constraint, end);
  // Without a p-node for the link, p stays null and the parameter counts as one that is fixed at
  // the curve's limits.
  ZRV2_p_node* const p = g != nullptr && link != nullptr ? zrv2_find_p_node_of_link(g, link) : nullptr;
  if (constraint == nullptr || (constraint->d_flags & kKeepHelpParametersMoving) != 0 ||
      follows_settled_group(link, subdiagram) || zrv2_ends_share_curve_function_equation(constraint))
    r->fix_at_limit = 0;
  else r->fix_at_limit = p == nullptr || p->fixity != kFixityFree ? 1 : 0;
  ZRV2_dimension_data* const data = constraint != nullptr ? constraint->dimension_data() : nullptr;
  // Without dimension data the record keeps the parameter and wrap flag it was constructed with.
  if (data != nullptr) {
    double t = 0.0;
    // The answer tells whether the help point is placed; its parameter is the start either way.
    data->help_parameter_by_end(data_end(end), &t);
    r->parameter = t;
    r->no_wrap = static_cast<std::uint32_t>(data->help_parameter_flag_by_end(data_end(end)));
  }
  r->side_code = kSideDefault;
  // This is the geometry of the asked end; the row's constructor then replaces it for the second
  // record with the first end's curve.
  r->curve = geometry_of(g);
  r->fixed = 0;
  return r;
}

// ---- construction ----

ZRV2_curve_length_row::ZRV2_curve_length_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                             std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation, constraint, list, 1, mark_pool),
      parameter0(zrv2_curve_length_help_parameter(constraint, 0, subdiagram())),
      parameter1(zrv2_curve_length_help_parameter(constraint, 1, subdiagram())) {
  // Both parameters live on the first end's curve, whatever the second end link names.
  parameter1->curve = parameter0->curve;
}

ZRV2_curve_length_row::~ZRV2_curve_length_row() {
  // The records leave their discontinuities' registries as they go.
  parameter0.reset();
  parameter1.reset();
}

ZRV2_geometry* ZRV2_curve_length_row::curve() const { return geometry_of(end_node(d_node_, 0)); }

// The subdiagram's context for the first end is preferred. The fallback is kept in own_context_
// and built again only when the first end's geometry is a different object, so a returned pointer
// must not be held across such a change.
ZRV2_derivative_context* ZRV2_curve_length_row::curve_context() {
  ZRV2_g_node* const g = end_node(d_node_, 0);
  if (ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), g)) return c;
  if (own_context_ == nullptr || own_context_->geometry != geometry_of(g)) {
    ZRV2_manager_globals* const kit = g != nullptr ? g->context : nullptr;
    own_context_ = std::make_unique<ZRV2_derivative_context>(geometry_of(g), zrv2_linear_resolution(kit),
                                                             zrv2_angular_resolution(kit));
  }
  return own_context_.get();
}

// The length is cleared first and the curve tested before the call, so a row without a curve
// reports failure with length 0.
bool ZRV2_curve_length_row::measured_length(double& length) {
  ZRV2_geometry* const c = curve();
  length = 0.0;
  return c != nullptr && c->length_between_parameters(parameter0->parameter, parameter1->parameter, length, 1, 1) != 0;
}

// ---- columns ----

int ZRV2_curve_length_row::number_parameters(int first_column, ZRV2_foa_collector* collector) {
  // Columns are handed out without gaps from first_column, and the return value tells the caller
  // how many were used. With first_column 7 and only the second record accepted, that record gets
  // column 7 and the result is 1.
  int given = 0;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    // A record already fixed is skipped and keeps whatever column it has.
    if (r->fixed != 0) continue;
    if (zrv2_number_help_parameter_column(this, r, end == 0 ? 1 : 0, collector) != 0) {
      r->column = first_column + given++;
    } else {
      // The value is -2 and not -1 on purpose: finish_solve and mark_parameters_changed pass over
      // -1 only, so a record refused here still has its parameter written back, while column_in
      // keeps it out of Jacobian and step.
      r->column = -2;
      r->fixed = 1;
    }
  }
  return given;
}

// Reports zero variables here; the help parameters get their columns through number_parameters.
void ZRV2_curve_length_row::collect_variables(int* count, int*) {
  if (count != nullptr) *count = 0;
}

// ---- residual and Jacobian ----

void ZRV2_curve_length_row::add_residuals(zrv2_vector& residuals) {
  // A negative equation index means that the row has no active equation, so there is no slot to
  // write.
  const int n = equation_index(0);
  if (n < 0 || d_node_ == nullptr) return;
  double value = 0.0;
  int kind = d_node_->kind;
  d_node_->target_value(&kind, &value);
  double length = 0.0;
  if (!measured_length(length)) return;
  // The sign must match write_jacobian, which differentiates the length itself: a length of 12
  // against a value of 10 leaves +2.
  zrv2_set_residual(residuals, n, length - value);
}

void ZRV2_curve_length_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int n = equation_index(0);
  ZRV2_g_node* const g = end_node(d_node_, 0);
  ZRV2_geometry* const c = curve();
  if (n < 0 || g == nullptr || c == nullptr) return;
  ZRV2_derivative_context* const x = curve_context();
  ZRV2_manager_globals* const kit = c->context;
  const double linear = zrv2_linear_resolution(kit);
  // The context may be shared with other rows, so it is reset before this row fills in its own
  // derivatives.
  x->reset(linear, zrv2_angular_resolution(kit));
  const double t0 = parameter0->parameter, t1 = parameter1->parameter;
  double l0 = 0.0;
  const bool measured = measured_length(l0);
  // The linear resolution is the divisor below, hence the test that it is positive.
  if (measured && g->kind() == kGKindEllipse && linear > 0.0) {
    // Forward differences in each radius with the linear resolution as step.
    const double a = c->ellipse_major_radius(1);
    const double b = c->ellipse_minor_radius(1);
    // Both start at l0, so if a measurement fails without writing a result, the derivative comes
    // out as 0.
    double la = l0, lb = l0;
    c->set_major_radius(a + linear, 0);
    c->length_between_parameters(t0, t1, la, 1, 1);
    // Each radius is put back before the other is changed. Otherwise the second difference would
    // contain both changes and the curve would stay altered after the Jacobian.
    c->set_major_radius(a, 0);
    c->set_minor_radius(b + linear, 0);
    c->length_between_parameters(t0, t1, lb, 1, 1);
    c->set_minor_radius(b, 0);
    // Slot 3 takes the major radius and slot 4 the minor. If a step of 0.001 lengthens the arc
    // from 10 to 10.002, the entry is 2.
    x->derivatives[3] = (la - l0) / linear;
    x->derivatives[4] = (lb - l0) / linear;
  } else if (measured && g->in_scalable_set() && x->length_scale != 0.0) {
    // A uniform scale about any point stretches the length in proportion.
    x->derivatives[3] = l0 / x->length_scale;
  }
  ZRV2_derivative_context* solving = x;
  context_for_solving(g, x, solving);
  // The geometry's own freedoms are scattered before the loop below reuses the context for the two
  // help parameters.
  scatter_jacobian(jacobian, step_limits, n, g, solving);
  const long columns = jacobian.cols();
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (!column_in(r, columns)) continue;
    if (r->placed != 0) {
      // A placed record gets a plain 1 in its column, and apply_parameter_step leaves its
      // parameter where it is because is_free refuses it.
      zrv2_add_jacobian_entry(jacobian, n, r->column, 1.0);
      continue;
    }
    if (r->fixed != 0) continue;
    ZRV2_vector_2d d1;
    c->evaluate(r->parameter, nullptr, &d1, nullptr, 1, kSideDefault);
    const double speed = std::hypot(d1.x, d1.y);
    // The length runs from parameter 0 to parameter 1, so moving the start forward shortens it and
    // moving the end forward lengthens it, each at the curve's speed there.
    x->parameter_derivative = end == 0 ? -speed : speed;
    // One step may cover at most half of the parameter span, expressed in the scaled unit of the
    // column.
    x->parameter_step_limit = 0.5 * zrv2_parameter_span(x) * x->parameter_scale;
    // The column holds the parameter times the scale. With speed 3 and scale 2 the entry is 1.5; a
    // column step of 4 moves the parameter by 2 and the length by 6, which is 1.5 times 4.
    zrv2_add_jacobian_entry(jacobian, n, r->column, x->parameter_derivative / scale_of(x));
    if (r->column < step_limits.size())
      step_limits[r->column] = std::min(step_limits[r->column], x->parameter_step_limit);
  }
  add_value_variable_entry(d_node_->variable_g_node(), jacobian, n);
}

// An inactive row counts as satisfied. The comparison is strict, and a residual that is not a
// number fails it. The angular tolerance has no use for a length.
int ZRV2_curve_length_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  const int n = equation_index(0);
  return n < 0 || std::fabs(zrv2_residual_at(residuals, n)) < linear_tolerance ? 1 : 0;
}

// ---- steps ----

void ZRV2_curve_length_row::apply_parameter_step(zrv2_vector& step) {
  ZRV2_geometry* const c = curve();
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  double upper = 0.0, lower = 0.0;
  const bool bounded = c != nullptr && c->cached_limits(upper, lower);
  const double scale = scale_of(curve_context());
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (is_free(r) && column_in(r, step.size())) r->parameter += step[r->column] / scale;
    // The inner maximum keeps the bounds in the order std::clamp requires. With limits 0 and 5, a
    // parameter stepped from 4.8 to 5.4 ends at 5.
    if (bounded) r->parameter = std::clamp(r->parameter, lower, std::max(lower, upper));
    if (data != nullptr) data->set_help_parameter_by_end(data_end(end), r->parameter);
  }
}

void ZRV2_curve_length_row::limit_parameter_step(zrv2_vector& step) {
  ZRV2_derivative_context* const x = curve_context();
  // Both records are limited with the same context, so the scale here agrees with the one
  // apply_parameter_step divides by.
  for (int end = 0; end < 2; ++end) zrv2_help_parameter_limit_step(*record(end), *x, step);
}

// ---- solve end ----

void ZRV2_curve_length_row::finish_solve() {
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  if (data == nullptr) return;
  for (int end = 0; end < 2; ++end)
    if (record(end)->column != -1) data->set_help_parameter_by_end(data_end(end), record(end)->parameter);
}

void ZRV2_curve_length_row::mark_parameters_changed() {
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  if (data == nullptr) return;
  for (int end = 0; end < 2; ++end)
    if (record(end)->column != -1) data->reset_current_offset_by_end(data_end(end), 1);
}

// ---- records ----

ZRV2_row_help_parameter* ZRV2_curve_length_row::help_parameter(int index) {
  // The range check matters because record() answers any index other than 0 with the second
  // record.
  return index == 0 || index == 1 ? record(index) : nullptr;
}

// Answers only for this row's own constraint and one of its two end links. Should both ends have
// the same link, the first record wins.
ZRV2_row_help_parameter* ZRV2_curve_length_row::help_parameter_for(ZRV2_v_node* node, ZRV2_ap_node* link) {
  if (d_node_ == nullptr || node != static_cast<ZRV2_v_node*>(d_node_) || link == nullptr) return nullptr;
  if (link == end_link(d_node_, 0)) return parameter0.get();
  if (link == end_link(d_node_, 1)) return parameter1.get();
  return nullptr;
}

int ZRV2_curve_length_row::help_parameter_count() {
  return (parameter0 != nullptr ? 1 : 0) + (parameter1 != nullptr ? 1 : 0);
}

void ZRV2_curve_length_row::dependence_info(int side_word) {
  // Both records lie on the same curve and receive the same word.
  for (int end = 0; end < 2; ++end) record(end)->side_match = static_cast<std::uint32_t>(side_word);
}
