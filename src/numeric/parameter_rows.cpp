/*
 * Builds one scalar equation per row that holds a curve parameter equal to a target: a help
 * point's parameter or the common value of an equal-parameter group. A parameter row needs
 * find_help_parameter first, which borrows the record of another row in the ring or makes one.
 * After that number_parameters gives an owned record its column, and the residual and Jacobian
 * writers work from the shared record. Residuals are parameter differences times a derivative
 * context's parameter scale, so the Jacobian entries are plain +1 and -1. A missing record, group
 * or condition makes the writers leave their output alone.
 */
#include "numeric/parameter_rows.h"

#include <cmath>

#include "foundation/values/numeric_constants.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/help_point_placement.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "numeric/derivative_context.h"
#include "numeric/parametric_row.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "resolve/wrap_into_range.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kRelativeTolerance;  // the kit's relative tolerance of a wrap
constexpr int kSideDefault = 2;          // ZRV_PN_DEFAULT

using zrv2_node_reads::geometry_of;
// Rejects negative columns as well: -1 marks a record that has no number yet and -2 one that
// number_parameters has fixed, and neither may be used as an index.
bool column_in(const ZRV2_row_help_parameter* r, long size) {
  return r != nullptr && r->column >= 0 && r->column < size;
}

// Both values wrapped into [min, max) when the curve is not bounded (its limits then give the period).
void wrap_pair(ZRV2_geometry* curve, double& t, double& q) {
  // A nonzero result of limits means a bounded curve, whose parameters stay as they are. An empty
  // or reversed span is left alone too, since it gives no usable period. With limits 0 and 10, t =
  // 12 and q = 2 both come out as 2, so a whole period between them adds nothing to the residual.
  if (curve == nullptr) return;
  double upper = 0.0, lower = 0.0;
  if (curve->limits(upper, lower) || !(upper > lower)) return;
  t = zrv2_wrap_into_range(t, kRelativeTolerance, upper, lower);
  q = zrv2_wrap_into_range(q, kRelativeTolerance, upper, lower);
}

// Null when the help point, its constraint or the d_node behind it is missing, so callers need one
// test for the whole chain.
ZRV2_d_node* owner_constraint(const ZRV2_p_node* p) {
  ZRV2_v_node* const v = p != nullptr ? p->constraint() : nullptr;
  return v != nullptr ? v->to_d_node() : nullptr;
}

}  // namespace

// ---- the shared part ----

ZRV2_parameter_row::ZRV2_parameter_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                       std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation, constraint, list, 1, mark_pool) {
  // The help point is looked up from the constraint's first end. Without one, find_help_parameter
  // reports 0, record stays null and the row writes no residual.
  ZRV2_g_node* const first = constraint != nullptr ? constraint->first_end_node() : nullptr;
  help_point = first != nullptr ? zrv2_find_p_node(first, constraint) : nullptr;
}

ZRV2_parameter_row::~ZRV2_parameter_row() {
  // An owned record leaves its discontinuities' registries as it goes.
  own_.reset();
}

// Rule of the fixed and variable rows; the equal row overrides it with true. The owner must be a
// CURVE_LENGTH, its first link must exist but be inactive, and its length node must be RESOLVED.
// If one of these fails, a parameter that no row carries is reported as not found.
bool ZRV2_parameter_row::may_make_record() {
  // A settled curve length whose first end is set aside keeps no row with this parameter.
  ZRV2_d_node* const w = owner_constraint(help_point);
  if (w == nullptr || w->kind != CURVE_LENGTH) return false;
  auto* const first = static_cast<ZRV2_ap_node*>(w->first_link());
  ZRV2_g_node* const length = w->get_curve_length_node();
  return first != nullptr && !first->is_active() && length != nullptr && length->status == RESOLVED;
}

void ZRV2_parameter_row::prepare_own_record(ZRV2_row_help_parameter&) {}

// Can be called again at no cost, because a record already found is kept. Borrowing comes before
// making: a second record for the same parameter would be a separate unknown, and the two could
// drift apart.
int ZRV2_parameter_row::find_help_parameter() {
  if (record != nullptr) return 1;
  if (help_point == nullptr) return 0;
  ZRV2_ap_node* const h = help_point->end_link;
  ZRV2_v_node* const w = help_point->constraint();
  if (h != nullptr && w != nullptr && owner_list != nullptr) {
    // The list is a ring: the walk starts after this row, wraps past the tail and ends back here.
    for (ZRV2_node* n = next; n != nullptr && n != this; n = n->next) {
      // The cast relies on the list holding nothing but matrix rows. A parameter row that has no
      // record yet answers null and is passed over; one that has its record hands it on, so
      // several rows can share one parameter.
      if (ZRV2_row_help_parameter* const r = static_cast<ZRV2_matrix_row*>(n)->help_parameter_for(w, h)) {
        record = r;
        return 1;
      }
    }
  }
  if (!may_make_record()) return 0;
  own_ = std::make_unique<ZRV2_row_help_parameter>();
  ZRV2_g_node* const owner = zrv2_owner_g_node(help_point);
  own_->curve = geometry_of(owner);
  ZRV2_help_point* const hp = help_point->help_point();
  own_->no_wrap = hp != nullptr ? static_cast<std::uint32_t>(hp->parameter_flag()) : 0u;
  own_->side_code = kSideDefault;
  // Keeps the Jacobian writers away from the record until number_parameters gives it a column.
  own_->column = -1;
  own_->side_match = 1;
  own_->attempt_limit = 2;
  own_->parameter = zrv2_p_node_parameter(help_point);
  // The hook runs after the common fields are filled, because the equal row's override reads curve
  // and parameter and may then replace parameter and set fixed.
  prepare_own_record(*own_);
  record = own_.get();
  owns_record = 1;
  return 1;
}

// Returns how many columns the row takes, 0 or 1. A borrowed record is left to its owner, so one
// parameter does not receive two columns. With first_column = 7, an accepted record gets column 7
// and the caller can go on from 8.
int ZRV2_parameter_row::number_parameters(int first_column, ZRV2_foa_collector* collector) {
  if (owns_record == 0 || record == nullptr || record->fixed != 0) return 0;
  if (zrv2_number_help_parameter_column(this, record, 1, collector) != 0) {
    record->column = first_column;
    return 1;
  }
  // A refused record becomes a constant. The fixed flag stops a later call from numbering it
  // again, and -2 fails column_in, so it gets no Jacobian entry while its parameter still enters
  // the residual.
  record->column = -2;
  record->fixed = 1;
  return 0;
}

void ZRV2_parameter_row::collect_variables(int* count, int*) {
  if (count != nullptr) *count = 0;
}

// The conditional operator binds last, so the whole test picks 1 or 0. A row without an equation
// number counts as satisfied; a residual exactly equal to the tolerance does not.
int ZRV2_parameter_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  const int n = equation_index(0);
  return n < 0 || std::fabs(zrv2_residual_at(residuals, n)) < linear_tolerance ? 1 : 0;
}

ZRV2_row_help_parameter* ZRV2_parameter_row::help_parameter(int index) { return index == 0 ? record : nullptr; }

// Answers the query that find_help_parameter puts to the rows of the ring. Constraint and end link
// must both match, and a null link matches nothing, even when the help point has no link either.
ZRV2_row_help_parameter* ZRV2_parameter_row::help_parameter_for(ZRV2_v_node* node, ZRV2_ap_node* link) {
  if (help_point == nullptr || record == nullptr || link == nullptr) return nullptr;
  return node == help_point->constraint() && link == help_point->end_link ? record : nullptr;
}

int ZRV2_parameter_row::help_parameter_count() { return record != nullptr ? 1 : 0; }

// Compares with the offset root of the first end, so a query for the base of an offset curve finds
// the parameter.
ZRV2_row_help_parameter* ZRV2_parameter_row::help_parameter_of_node(ZRV2_g_node* node) {
  ZRV2_g_node* const first = d_node_ != nullptr ? d_node_->first_end_node() : nullptr;
  return node != nullptr && first != nullptr && first->get_offset_root() == node ? record : nullptr;
}

// The record may be borrowed, in which case the row that owns it sees this side word too.
void ZRV2_parameter_row::dependence_info(int side_word) {
  if (record != nullptr) record->side_match = static_cast<std::uint32_t>(side_word);
}

// A zero scale counts as missing, because multiplying by it would make the residual vanish
// whatever the parameters are.
double ZRV2_parameter_row::parameter_scale() {
  ZRV2_g_node* const first = d_node_ != nullptr ? d_node_->first_end_node() : nullptr;
  const ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), first);
  return c != nullptr && c->parameter_scale != 0.0 ? c->parameter_scale : 1.0;
}

int ZRV2_parameter_row::record_column(ZRV2_g_node* node) const {
  ZRV2_subdiagram_g_record* const r = node != nullptr ? zrv2_row_record_of(this, node) : nullptr;
  return r != nullptr && r->freedom_count > 0 ? *r->column_ptr(0) : -1;
}

// Callers must have checked record, which is read here without a test. A missing help point or
// curve gives 0, so the equation then reads as met.
double ZRV2_parameter_row::parameter_residual() {
  ZRV2_help_point* const hp = help_point != nullptr ? help_point->help_point() : nullptr;
  ZRV2_geometry* const curve = hp != nullptr ? hp->curve() : nullptr;
  if (curve == nullptr) return 0.0;
  double t = record->parameter;
  double q = 0.0;
  const int side = hp->discon_side();
  ZRV2_subdiagram* const s = subdiagram();
  double upper = 0.0, lower = 0.0;
  // With pair_mode set, a help point that has a discontinuity side is compared with an end of the
  // curve: side 1 takes the lower limit, another nonzero side the upper. If the curve has no
  // cached limits, the help point's own parameter is used.
  if (s != nullptr && s->pair_mode != 0 && side != 0 && curve->cached_limits(upper, lower))
    q = side == 1 ? lower : upper;
  else q = hp->parameter(curve->solve_state, 1);
  wrap_pair(curve, t, q);
  // Both parameters are mapped before the subtraction, after wrapping. Mapped values 2.5 and 2.25
  // with a scale of 4 give a residual of 1.
  return (curve->map_parameter_out(t) - curve->map_parameter_out(q)) * parameter_scale();
}

// ---- fixed and variable rows ----

void ZRV2_fixed_parameter_row::add_residuals(zrv2_vector& residuals) {
  const int n = equation_index(0);
  if (n >= 0 && record != nullptr) zrv2_set_residual(residuals, n, parameter_residual());
}

void ZRV2_fixed_parameter_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  const int n = equation_index(0);
  // The target contributes no unknown, so the record's column gets the row's single entry. A
  // record at column -1 or -2 leaves the row empty.
  if (n >= 0 && column_in(record, jacobian.cols())) zrv2_add_jacobian_entry(jacobian, n, record->column, 1.0);
}

void ZRV2_var_parameter_row::add_residuals(zrv2_vector& residuals) {
  const int n = equation_index(0);
  if (n >= 0 && record != nullptr) zrv2_set_residual(residuals, n, parameter_residual());
}

void ZRV2_var_parameter_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  const int n = equation_index(0);
  if (n < 0) return;
  // Record and variable are tested separately: with a fixed record the equation can still move the
  // variable, and without a column for the variable it can still move the record.
  if (record != nullptr && record->fixed == 0 && column_in(record, jacobian.cols()))
    zrv2_add_jacobian_entry(jacobian, n, record->column, 1.0);
  ZRV2_g_node* const variable = help_point != nullptr ? help_point->variable_node : nullptr;
  const int k = record_column(variable);
  if (k >= 0 && k < jacobian.cols()) zrv2_add_jacobian_entry(jacobian, n, k, -1.0);
}

// ---- equal rows ----

ZRV2_equal_parameter_row::ZRV2_equal_parameter_row(int e, ZRV2_d_node* d, ZRV2_node_list* list, std::uint32_t* pool)
    : ZRV2_parameter_row(e, d, list, pool) {
  // A missing owner, or one that is not an equal-parameter group, leaves group null, and
  // add_residuals then writes nothing.
  ZRV2_g_node* const owner = d != nullptr ? d->get_equal_group_owner() : nullptr;
  group = owner != nullptr ? dynamic_cast<ZRV2_equal_para*>(owner->as_equal_para()) : nullptr;
  if (group != nullptr && zrv2_equal_group_last_member(group) == nullptr)
    group->common_value = group->initial_parameter();
}

ZRV2_g_node* ZRV2_equal_parameter_row::other_geometry() const {
  if (d_node_ == nullptr) return nullptr;
  ZRV2_g_node* const first = d_node_->first_end_node();
  ZRV2_g_node* const owner = zrv2_owner_g_node(help_point);
  // Without the test for a positive class, two nodes that both carry class 0 would be taken for
  // the same geometry.
  if (first != nullptr && owner != nullptr && owner->identity_class > 0 &&
      first->identity_class == owner->identity_class)
    return d_node_->second_end_node();
  return first;
}

void ZRV2_equal_parameter_row::prepare_own_record(ZRV2_row_help_parameter& own) {
  ZRV2_d_node* const w = owner_constraint(help_point);
  ZRV2_dimension_data* const data = w != nullptr ? w->dimension_data() : nullptr;
  // A single-geometry dimension has no second geometry to measure against, so its record keeps the
  // parameter read from the help point.
  if (data == nullptr || data->is_single_geometry() != 0) return;
  double t = own.parameter;
  zrv2_help_parameter_of(t, own.curve, data, geometry_of(other_geometry()));
  own.parameter = t;
  // The parameter now follows from the two geometries and is no unknown: number_parameters gives
  // it no column, and sync_equal_parameter is what renews it.
  own.fixed = 1;
}

void ZRV2_equal_parameter_row::add_residuals(zrv2_vector& residuals) {
  const int n = equation_index(0);
  if (n < 0 || record == nullptr || group == nullptr) return;
  // common_value is the fallback; resolved_value may replace it through the pointer.
  double g = group->common_value;
  group->resolved_value(&g);
  double t = record->parameter;
  // Curve and scale come from the member end in this row's subdiagram, not from the constraint's
  // first end as in parameter_scale. Without such a curve no residual is written.
  ZRV2_g_node* const carrier = group->member_end_in_subdiagram(subdiagram());
  ZRV2_geometry* const curve = geometry_of(carrier);
  if (curve == nullptr) return;
  wrap_pair(curve, t, g);
  const ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), carrier);
  const double scale = c != nullptr && c->parameter_scale != 0.0 ? c->parameter_scale : 1.0;
  zrv2_set_residual(residuals, n, (curve->map_parameter_out(t) - curve->map_parameter_out(g)) * scale);
}

void ZRV2_equal_parameter_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  const int n = equation_index(0);
  if (n < 0) return;
  if (record != nullptr && record->fixed == 0 && column_in(record, jacobian.cols()))
    zrv2_add_jacobian_entry(jacobian, n, record->column, 1.0);
  // The residual is record minus group, hence -1. A group without a column here acts as a constant
  // target.
  const int k = record_column(group);
  if (k >= 0 && k < jacobian.cols()) zrv2_add_jacobian_entry(jacobian, n, k, -1.0);
}

// Reports a geometry only while the help point's end link is inactive. The originals are compared,
// so two copies of one geometry match; classes of 0 or below do not.
int ZRV2_equal_parameter_row::involves_geometry(ZRV2_g_node* node) {
  if (help_point == nullptr || node == nullptr) return 0;
  ZRV2_ap_node* const h = help_point->end_link;
  if (h == nullptr || h->is_active()) return 0;
  ZRV2_g_node* const owner = zrv2_owner_g_node(help_point);
  ZRV2_g_node* const a = owner != nullptr ? owner->get_original() : nullptr;
  ZRV2_g_node* const b = node->get_original();
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class ? 1 : 0;
}

// Measures an owned parameter again from the current geometry. The result goes into the record and
// back into the dimension data so that the two agree; a failed measurement leaves both as they
// were.
void ZRV2_equal_parameter_row::sync_equal_parameter() {
  if (owns_record == 0 || record == nullptr) return;
  ZRV2_d_node* const w = owner_constraint(help_point);
  ZRV2_dimension_data* const data = w != nullptr ? w->dimension_data() : nullptr;
  if (data == nullptr || data->is_single_geometry() != 0) return;
  double t = record->parameter;
  if (zrv2_measure_with_help_points(t, record->curve, data, geometry_of(other_geometry())) == 0) return;
  record->parameter = t;
  zrv2_set_help_parameter(record->curve, data, t);
}

// ---- interpolation-parameter rows ----

ZRV2_interp_parameter_row::ZRV2_interp_parameter_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                                     std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation, constraint, list, 1, mark_pool) {
  ZRV2_g_node* const spline = constraint != nullptr ? constraint->first_end_node() : nullptr;
  ZRV2_g_node* const other = constraint != nullptr ? constraint->second_end_node() : nullptr;
  // A class of 0 or below cannot identify the other end; condition then stays null and
  // add_residuals skips the row.
  if (spline == nullptr || other == nullptr || other->identity_class <= 0) return;
  // The conditions are numbered from 0 without gaps; the first missing index ends the walk.
  for (int i = 0;; ++i) {
    ZRV2_ic_node* const c = spline->get_interp_condition(i, 0);
    if (c == nullptr) break;
    ZRV2_g_node* const linked = c->spline_g_node_link();
    if (linked != nullptr && linked->identity_class == other->identity_class) {
      condition = c;
      break;
    }
  }
}

void ZRV2_interp_parameter_row::collect_variables(int* count, int*) {
  if (count != nullptr) *count = 0;
}

void ZRV2_interp_parameter_row::add_residuals(zrv2_vector& residuals) {
  const int n = equation_index(0);
  if (n < 0 || condition == nullptr || d_node_ == nullptr) return;
  ZRV2_g_node* const spline = d_node_->first_end_node();
  const double tc = condition->parameter();
  double target = tc;
  if (zrv2_is_equal_parameter_value_member(d_node_)) {
    ZRV2_g_node* const owner = d_node_->get_equal_group_owner();
    auto* const group = owner != nullptr ? dynamic_cast<ZRV2_equal_para*>(owner->as_equal_para()) : nullptr;
    if (group == nullptr) return;
    target = group->common_value;
    group->resolved_value(&target);
    ZRV2_geometry* const curve = geometry_of(group->member_end_in_subdiagram(subdiagram()));
    double upper = 0.0, lower = 0.0;
    if (curve != nullptr && !curve->limits(upper, lower) && upper > lower) {
      const double h = 0.5 * (upper - lower);
      // A range of one period centred on tc picks the copy of target next to it. With period 10,
      // tc = 9.5 and target = 0.5, the range runs from 4.5 to 14.5, target becomes 10.5 and the
      // difference is -1 instead of 9.
      target = zrv2_wrap_into_range(target, kRelativeTolerance, tc + h, tc - h);
    }
  } else {
    // The help point is reached through the constraint that owns p and then asked for on the curve
    // that carries it. A break in this chain returns before the residual is written.
    ZRV2_p_node* const p = spline != nullptr ? zrv2_find_p_node(spline, d_node_) : nullptr;
    ZRV2_d_node* const w = owner_constraint(p);
    ZRV2_dimension_data* const data = w != nullptr ? w->dimension_data() : nullptr;
    ZRV2_geometry* const curve = geometry_of(zrv2_owner_g_node(p));
    ZRV2_help_point* const hp = data != nullptr && curve != nullptr ? data->help_point_on(curve) : nullptr;
    if (hp == nullptr) return;
    target = hp->parameter(curve->solve_state, 1);
  }
  const ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), spline);
  const double scale = c != nullptr && c->parameter_scale != 0.0 ? c->parameter_scale : 1.0;
  zrv2_set_residual(residuals, n, (tc - target) * scale);
}

void ZRV2_interp_parameter_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  const int n = equation_index(0);
  if (n < 0 || d_node_ == nullptr || !zrv2_is_equal_parameter_value_member(d_node_)) return;
  ZRV2_g_node* const group = d_node_->get_equal_group_owner();
  ZRV2_subdiagram_g_record* const r = group != nullptr ? zrv2_row_record_of(this, group) : nullptr;
  const int k = r != nullptr && r->freedom_count > 0 ? *r->column_ptr(0) : -1;
  if (k >= 0 && k < jacobian.cols()) zrv2_add_jacobian_entry(jacobian, n, k, -1.0);
}

// Same test as in ZRV2_parameter_row, repeated because this class does not derive from it.
int ZRV2_interp_parameter_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  const int n = equation_index(0);
  return n < 0 || std::fabs(zrv2_residual_at(residuals, n)) < linear_tolerance ? 1 : 0;
}
