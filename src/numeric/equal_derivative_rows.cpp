/*
 * Ties a curve's direction, curvature, first or second derivative at a help parameter to a value
 * shared by a group, with one row per member. A row numbers a column for its help parameter,
 * writes residuals and Jacobian entries for the curve, that parameter and the group, applies the
 * steps, and stores the parameter when the solve ends. Deactivation and equation indices are
 * passed on to the parameter rows that act on the same help point. The curvature row also chooses
 * between curvature and radius and sets a scale; residuals and Jacobian must be written under the
 * same choice and scale.
 */
#include "numeric/equal_derivative_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/ptr_stack.h"
#include "numeric/derivative_context.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/parametric_row.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;
// Curvature mode holds while the smaller radius of curvature exceeds this share of the group's size.
constexpr double kRadiusModeShare = 0.01;
// The band inside which the group's curvature scale is left alone.
constexpr double kScaleBandLow = 0.9090909090909091;
// The low bound is 1 / 1.1, so the band is even in ratio: the scale is replaced once the wanted
// value differs from the present one by more than a factor of 1.1 either way.
constexpr double kScaleBandHigh = 1.1;

using V = ZRV2_vector_2d;

// A missing context or a zero scale reads as 1, so callers may divide by the result without a
// test. The rotation scale below follows the same rule.
double scale_of(const ZRV2_derivative_context* c) {
  return c != nullptr && c->parameter_scale != 0.0 ? c->parameter_scale : 1.0;
}
double rotation_scale_of(const ZRV2_derivative_context* c) {
  return c != nullptr && c->length_scale != 0.0 ? c->length_scale : 1.0;
}
// Negative columns are marks rather than places in the matrix, for instance the -2 that
// number_parameters leaves.
bool column_in(const ZRV2_row_help_parameter* r, long size) {
  return r != nullptr && r->column >= 0 && r->column < size;
}
double relative_tolerance_of(const ZRV2_geometry* g) {
  const ZRV2_manager_globals* const kit = g != nullptr ? g->context : nullptr;
  return zrv2_relative_tolerance(kit);
}
double size_tolerance_of(const ZRV2_geometry* g) {
  const ZRV2_solve_state* const s = g != nullptr ? g->solve_state : nullptr;
  return zrv2_size_tolerance(s);
}
bool is_curve_geometry(const ZRV2_geometry* g) { return g != nullptr && g->reference_kind() == 3; }

ZRV2_equal_size* group_of(ZRV2_d_node* member) {
  auto* const m = member != nullptr ? dynamic_cast<ZRV2_equal_d_node*>(member->as_equal_d_node()) : nullptr;
  return m != nullptr ? m->group() : nullptr;
}

// The user's equal-derivative constraint behind a member; null when there is none.
ZRV2_equal_derivative_d_node* origin_of(ZRV2_d_node* member) {
  ZRV2_v_node* const v = member != nullptr ? member->equal_derivative_partner() : nullptr;
  return dynamic_cast<ZRV2_equal_derivative_d_node*>(v);
}

// The clockwise angle of an ellipse's major axis: the frame in which its first derivative is
// (-A sin t cos phi + B cos t sin phi, A sin t sin phi + B cos t cos phi).
double ellipse_clockwise_angle(ZRV2_geometry* g) {
  V u;
  g->ellipse_direction(u, 1);
  // The sign turns the usual counterclockwise angle into a clockwise one. A major axis along (0,
  // 1) gives phi = -pi/2, and the formula above then yields (-B cos t, -A sin t).
  return -std::atan2(u.y, u.x);
}

// The row of the constraint among the subdiagram's main rows: the first fixed or equal parameter
// row whose first entry is active.
ZRV2_matrix_row* parameter_row_of(ZRV2_subdiagram* s, ZRV2_d_node* constraint) {
  if (s == nullptr || constraint == nullptr) return nullptr;
  ZRV2_matrix_row* found = nullptr;
  s->rows.for_each([&](ZRV2_matrix_row* row) {
    if (found != nullptr) return;
    const int type = row->row_type();
    // A row whose first index is negative is passed over, so the forwarding functions below do not
    // reach a parameter row that is already inactive.
    if ((type == kRowFixedParameter || type == kRowEqualParameter) && row->equation_index(0) >= 0 &&
        row->d_node() == constraint)
      found = row;
  });
  return found;
}

// The PARAMETER_VALUE constraints tied to the member's help parameter through equal-parameter groups:
// at the member's curve, towards its second end, whose help point is the member's.
template <class F>
void for_tied_parameter_constraints(ZRV2_d_node* member, F&& f) {
  if (member == nullptr || !member->test_flag(ZRV2_d_node::kParameterValueMember)) return;
  ZRV2_g_node* const curve = member->first_end_node();
  ZRV2_g_node* const other = member->second_end_node();
  if (curve == nullptr) return;
  // The constraints are gathered before f runs, so the walk over the links is over by the time f
  // changes any row. f receives them in reverse order of discovery.
  ZRV2_stack<ZRV2_d_node> tied;
  zrv2_walk::for_all_links(curve->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || zrv2_walk::far_node(link) != other || !zrv2_is_equal_parameter_value_member(d)) return;
    auto* const p = static_cast<ZRV2_p_node*>(d->get_equal_para_node());
    // The equal-parameter group must lead back to this very member, since the same two geometries
    // may carry other constraints with help points of their own.
    if (p != nullptr && p->constraint() == member) tied.push(d);
  });
  for (std::size_t i = tied.count(); i-- > 0;) f(tied.at(i));
}

// The PARAMETER_VALUE constraint that fixes the member's help point on its curve; null without one.
ZRV2_d_node* fixing_parameter_constraint(ZRV2_d_node* member) {
  if (member == nullptr || !member->test_flag(ZRV2_d_node::kHelpParameterLinks)) return nullptr;
  ZRV2_p_node* const p = zrv2_find_p_node(member->first_end_node(), member);
  ZRV2_v_node* const v = p != nullptr ? p->fixing_constraint() : nullptr;
  ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
  // The kind test and the comparison with the member keep the member from being named as its own
  // fixing constraint. Otherwise set_equation_indices and deactivate_equation would forward to the
  // same row without end.
  return d != nullptr && d != member && d->kind == PARAMETER_VALUE ? d : nullptr;
}

ZRV2_matrix_row* row_of(ZRV2_v_node* node) {
  ZRV2_subdiagram_c_record* const r = zrv2_c_record_of(node);
  return r != nullptr ? r->row : nullptr;
}

}  // namespace

// The kind alone is not enough: the constraint must also belong to a group, because the rows read
// their target value from it.
bool zrv2_is_equal_derivative_member(ZRV2_d_node* d) {
  if (d == nullptr) return false;
  switch (d->kind) {
    case DERIV1_DIR:
    case CURVATURE:
    case DERIVATIVE1:
    case DERIVATIVE2:
      return d->as_equal_der_d_node() != nullptr && group_of(d) != nullptr;
    default:
      return false;
  }
}

ZRV2_equal_derivative_row* zrv2_make_equal_derivative_row(int first_equation, ZRV2_d_node* member, ZRV2_node_list* list,
                                                          std::uint32_t* mark_pool) {
  if (list == nullptr || !zrv2_is_equal_derivative_member(member)) return nullptr;
  switch (member->kind) {
    case DERIV1_DIR:
      return new ZRV2_equal_direction_row(first_equation, member, list, mark_pool);
    case CURVATURE:
      return new ZRV2_equal_curvature_row(first_equation, member, list, mark_pool);
    case DERIVATIVE1:
      return new ZRV2_equal_first_derivative_row(first_equation, member, list, mark_pool);
    case DERIVATIVE2:
      return new ZRV2_equal_second_derivative_row(first_equation, member, list, mark_pool);
    default:
      return nullptr;
  }
}

// Gives the tied parameter rows the same index value as the member's row. A null row yields no
// subdiagram, and then no parameter row is found.
void zrv2_propagate_indices_to_parameter_rows(ZRV2_matrix_row* row, ZRV2_d_node* member, std::int32_t value) {
  ZRV2_subdiagram* const s = row != nullptr ? row->subdiagram() : nullptr;
  for_tied_parameter_constraints(member, [&](ZRV2_d_node* d) {
    if (ZRV2_matrix_row* const r = parameter_row_of(s, d)) r->set_equation_indices(-1, value);
  });
}

void zrv2_propagate_deactivation_to_parameter_rows(ZRV2_matrix_row* row, ZRV2_d_node* member, std::int32_t code) {
  ZRV2_subdiagram* const s = row != nullptr ? row->subdiagram() : nullptr;
  for_tied_parameter_constraints(member, [&](ZRV2_d_node* d) {
    if (ZRV2_matrix_row* const r = parameter_row_of(s, d)) r->deactivate_equation(-1, 1, code);
  });
}

// ---- construction ----

ZRV2_equal_derivative_row::ZRV2_equal_derivative_row(int first_equation, ZRV2_d_node* member, ZRV2_node_list* list,
                                                     std::uint32_t* mark_pool, quantity measured)
    : ZRV2_dimension_row(first_equation, member, list,
                         measured == quantity::first || measured == quantity::second ? 2 : 1, mark_pool),
      measured_(measured) {
  // The early returns below leave the help parameter null. The other methods take that as a
  // geometry without a help point: they measure at parameter 0 and write no column for it.
  group_node = group_of(member);
  ZRV2_g_node* const g = curve_node();
  ZRV2_geometry* const c = curve();
  if (g == nullptr || c == nullptr || zrv2_is_curve_node(g) == 0) return;
  ZRV2_dimension_data* const data = member->dimension_data();
  parameter = std::make_unique<ZRV2_row_help_parameter>();
  parameter->curve = c;
  if (data != nullptr) {
    parameter->no_wrap = static_cast<std::uint32_t>(data->help_parameter_flag_on(c));
    parameter->side_code = static_cast<std::uint32_t>(zrv2_dimension_side_state(data, c));
  }
  parameter->fix_at_limit = static_cast<std::uint32_t>(
      zrv2_help_parameter_fix_at_limit(static_cast<ZRV2_ap_node*>(member->first_link()), subdiagram()));
  ZRV2_subdiagram* const s = subdiagram();
  // Only a freedom analysis takes the limit state over as a fixed parameter from the start.
  // Otherwise the parameter begins free, and number_parameters may still fix it.
  parameter->fixed = s != nullptr && s->freedom_analysis != 0 ? parameter->fix_at_limit : 0;
  // Only the curve's own start is asked for.
  ZRV2_g_node* const other = member->second_end_node();
  ZRV2_derivative_context* const own = curve_context();
  double t0 = 0.0;
  if (other != nullptr && other->geometry_object() != nullptr) {
    // The start value is computed against the other geometry. If that has no context in the
    // subdiagram, a temporary one with zero resolutions serves for this single call.
    ZRV2_derivative_context* oc = zrv2_g_node_derivative_context(s, other);
    ZRV2_derivative_context fallback(other->geometry_object(), 0.0, 0.0);
    own->initial_help_parameters(oc != nullptr ? *oc : fallback, data, t0, nullptr);
  } else if (data != nullptr) {
    // Without a second geometry the stored help parameter is the start, or 0 when the data leave t
    // untouched.
    double t = 0.0;
    data->help_parameter_on(c, &t);
    t0 = t;
  }
  parameter->parameter = t0;
}

ZRV2_equal_derivative_row::~ZRV2_equal_derivative_row() {
  // The record leaves its discontinuities' registries as it goes.
  parameter.reset();
}

ZRV2_g_node* ZRV2_equal_derivative_row::curve_node() const {
  return d_node_ != nullptr ? d_node_->first_end_node() : nullptr;
}

ZRV2_geometry* ZRV2_equal_derivative_row::curve() const {
  ZRV2_g_node* const g = curve_node();
  return g != nullptr ? g->geometry_object() : nullptr;
}

// Lines, circles and ellipses reach this too; whatever is no curve, or has no help record, is
// measured at 0.
double ZRV2_equal_derivative_row::measure_parameter() const {
  if (parameter != nullptr && is_curve_geometry(curve())) return parameter->parameter;
  return 0.0;
}

// Missing data count as aligned, so the sign is reversed only when data exist and lack the aligned
// flag.
bool ZRV2_equal_derivative_row::is_opposite() const {
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  return data != nullptr && !data->test_flag(kEqualDerivativeAligned);
}

// Prefers the context that the subdiagram keeps for the curve and otherwise builds a private one.
// The result is not null, which is why callers dereference it directly. The private context is
// rebuilt when the curve's geometry object changes, so a pointer from an earlier call must not be
// kept.
ZRV2_derivative_context* ZRV2_equal_derivative_row::curve_context() {
  ZRV2_g_node* const g = curve_node();
  if (ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), g)) return c;
  ZRV2_geometry* const geometry = curve();
  if (own_context_ == nullptr || own_context_->geometry != geometry) {
    ZRV2_manager_globals* const kit = g != nullptr ? g->context : nullptr;
    own_context_ =
        std::make_unique<ZRV2_derivative_context>(geometry, zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
  }
  return own_context_.get();
}

ZRV2_derivative_context* ZRV2_equal_derivative_row::group_context() const {
  return group_node != nullptr ? zrv2_g_node_derivative_context(subdiagram(), group_node) : nullptr;
}

double ZRV2_equal_derivative_row::group_value() const {
  auto* const group = static_cast<ZRV2_equal_size*>(group_node != nullptr ? group_node->as_equal_size() : nullptr);
  if (group == nullptr) return 0.0;
  // Loaded first, so that the common value stands if resolved_value does not write to g. A row
  // without a group reads 0.
  double g = group->common_value;
  group->resolved_value(&g);
  return g;
}

V ZRV2_equal_derivative_row::group_vector() const {
  auto* const group = group_node != nullptr ? dynamic_cast<ZRV2_equal_der*>(group_node->as_equal_der()) : nullptr;
  V g;
  if (group == nullptr) return g;
  g = group->common_vector;
  group->resolved_vector(&g);
  return g;
}

// ---- columns ----

int ZRV2_equal_derivative_row::number_parameters(int first_column, ZRV2_foa_collector* collector) {
  // Returns the number of columns taken, 0 or 1, so the caller can advance its column counter by
  // it.
  if (parameter == nullptr || parameter->fixed != 0) return 0;
  if (zrv2_number_help_parameter_column(this, parameter.get(), 1, collector) != 0) {
    parameter->column = first_column;
    return 1;
  }
  // Marks a parameter that got no column. finish_solve skips only the mark -1, so a parameter with
  // -2 still has its value stored at the end.
  parameter->column = -2;
  parameter->fixed = 1;
  return 0;
}

void ZRV2_equal_derivative_row::collect_variables(int* count, int*) {
  if (count != nullptr) *count = 0;
}

// ---- residuals ----

void ZRV2_equal_derivative_row::add_residuals(zrv2_vector& residuals) {
  ZRV2_geometry* const c = curve();
  if (c == nullptr) return;
  const int side = parameter != nullptr ? static_cast<int>(parameter->side_code) : ZRV_PN_DEFAULT;
  const double t = measure_parameter();
  const int e0 = equation_index(0);
  switch (measured_) {
    case quantity::direction: {
      double g = group_value();
      if (is_opposite()) {
        // The opposite direction lies half a turn away and is brought back into (-pi, pi]: g = 3.0
        // becomes 6.14 and then -0.14, while g = 0 becomes pi and stays there.
        g += kPi;
        if (g > kPi) g -= kTwoPi;
      }
      // A geometry that is neither a curve nor a line keeps a equal to g and so contributes a zero
      // residual.
      double a = g;
      if (is_curve_geometry(c)) {
        V d1;
        c->evaluate(t, nullptr, &d1, nullptr, 1, side);
        a = std::atan2(d1.y, d1.x);
      } else if (c->kind() == LINE) {
        V u;
        c->line_direction(u, 1);
        a = std::atan2(u.y, u.x);
      }
      double d = a - g;
      // Takes the short way round the circle. With a = 3.1 and g = -3.1 the plain difference is
      // 6.2, which becomes -0.08; without this step nearly equal directions would look a full turn
      // apart.
      if (d > kPi) d -= kTwoPi;
      else if (d < -kPi) d += kTwoPi;
      // The rotation scale turns the angle into the unit of the curve's rotation freedom, which is
      // why the matching Jacobian entries are plain 1 or -1.
      zrv2_set_residual(residuals, e0, d * rotation_scale_of(curve_context()));
      return;
    }
    case quantity::curvature: {
      double g = group_value();
      // The curvature measures are signed, so a member that runs the other way is compared with
      // the negated group value.
      if (is_opposite()) g = -g;
      const double q =
          curvature_mode() ? zrv2_curve_curvature(c, t, 1, side) : zrv2_curve_radius_of_curvature(c, t, 1, side);
      const ZRV2_derivative_context* const gc = group_context();
      // curve_entries and parameter_derivative multiply by this same scale. Changing it between
      // residual and Jacobian would make the two disagree.
      const double s = gc != nullptr ? gc->value_scale : 1.0;
      zrv2_set_residual(residuals, e0, (q - g) * s);
      return;
    }
    case quantity::first:
    case quantity::second: {
      V g = group_vector();
      // Reversing the curve's sense negates the whole vector, both for the first and for the
      // second derivative.
      if (is_opposite()) g = V(-g.x, -g.y);
      V d1, d2;
      c->evaluate(t, nullptr, &d1, &d2, 1, side);
      const V& d = measured_ == quantity::first ? d1 : d2;
      zrv2_set_residual(residuals, e0, d.x - g.x);
      zrv2_set_residual(residuals, equation_index(1), d.y - g.y);
      return;
    }
  }
}

int ZRV2_equal_derivative_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance,
                                            double angular_tolerance) {
  const double tolerance = measured_ == quantity::direction ? angular_tolerance : linear_tolerance;
  for (int p = 0, count = entry_count(); p < count; ++p) {
    const int n = equation_index(p);
    if (n < 0) continue;
    // Written as a negated comparison so that a residual that is not a number counts as
    // unsatisfied. Entries with a negative index are left out, so a wholly inactive row passes.
    if (!(std::fabs(zrv2_residual_at(residuals, n)) < tolerance)) return 0;
  }
  return 1;
}

// ---- Jacobian ----

void ZRV2_equal_derivative_row::curve_entries(int p, ZRV2_derivative_context& c, const V& d1, const V& d2) {
  // Writes the derivatives of equation p by the freedoms of the curve into c, which the caller has
  // just reset; entries not assigned here stay as the reset left them. Freedom 2 is a clockwise
  // rotation measured as angle times rs, hence the division by rs in the vector cases.
  ZRV2_geometry* const geometry = curve();
  ZRV2_g_node* const g = curve_node();
  const int kind = geometry->kind();
  const double rs = rotation_scale_of(&c);
  const double t = measure_parameter();
  // The record carrying the curve: a scalable set adds the scale entry of its members.
  ZRV2_subdiagram_g_record* const carrier = zrv2_row_record_of(this, g);
  const int carrier_kind = carrier != nullptr && carrier->g_node != nullptr ? carrier->g_node->kind() : -1;
  const bool scalable = carrier_kind == kGKindScalableSet || carrier_kind == kGKindUniScalableSet;
  switch (measured_) {
    case quantity::direction:
      if (kind == LINE) {
        c.derivatives[1] = 1.0;
      } else if (kind == ELLIPSE) {
        const double a = geometry->ellipse_major_radius(1);
        const double b = geometry->ellipse_minor_radius(1);
        c.derivatives[2] = -1.0;
        // In its own frame the ellipse's derivative is (-a sin t, b cos t). The angle's
        // derivatives by a and b are divided through by cos t squared, which leaves k = tan t. For
        // a = 2, b = 1 and t = pi/4, q is 5 and the entries are 0.2 rs and -0.4 rs.
        const double k = std::tan(t);
        const double q = k * k * a * a + b * b;
        if (q > 0.0) {
          c.derivatives[3] = b * rs * k / q;
          c.derivatives[4] = -a * rs * k / q;
        }
      } else {
        c.derivatives[2] = -1.0;
      }
      return;
    case quantity::curvature: {
      const ZRV2_derivative_context* const gc = group_context();
      const double s = gc != nullptr ? gc->value_scale : 1.0;
      const bool mode = curvature_mode();
      if (kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE) {
        const double r = geometry->circle_radius(1);
        // The curvature 1/r has the derivative -1/r^2: with r = 2 and s = 1 the entry is -0.25. In
        // radius mode the measure is r itself and the entry is just the scale.
        if (mode) c.derivatives[2] = r > 0.0 ? -s / (r * r) : 0.0;
        else c.derivatives[2] = s;
      } else if (kind == ELLIPSE) {
        const double a = geometry->ellipse_major_radius(1);
        const double b = geometry->ellipse_minor_radius(1);
        const double sn = std::sin(t), cs = std::cos(t);
        // u is the squared length of the first derivative, so the radius of curvature is u^1.5 /
        // (a b) and the curvature its inverse. Check at t = 0 with a = 2, b = 1 and s = 1: the
        // radius is b^2 / a = 0.5, and the radius branch gives -0.25 by a and 1 by b.
        const double u = b * b * cs * cs + a * a * sn * sn;
        if (!mode) {
          c.derivatives[3] = s * (3.0 * std::sqrt(u) * sn * sn / b - std::pow(u, 1.5) / (a * a * b));
          c.derivatives[4] = s * (3.0 * std::sqrt(u) * cs * cs / a - std::pow(u, 1.5) / (b * b * a));
        } else if (u > 0.0) {
          const double u3 = u * u * u;
          c.derivatives[3] = s * (b * std::pow(u, 1.5) - 3.0 * a * a * b * sn * sn * std::sqrt(u)) / u3;
          c.derivatives[4] = s * (a * std::pow(u, 1.5) - 3.0 * a * b * b * cs * cs * std::sqrt(u)) / u3;
        }
      } else if (kind == SPLINE && scalable) {
        const int side = parameter != nullptr ? static_cast<int>(parameter->side_code) : ZRV_PN_DEFAULT;
        // Enlarging a spline stretches its radius of curvature in proportion and shrinks its
        // curvature in inverse proportion, so the derivative is the measured value itself,
        // negative for curvature. Dividing by rs expresses it in the unit of the scale freedom.
        c.derivatives[3] = mode ? -zrv2_curve_curvature(geometry, t, 1, side) * s / rs
                                : zrv2_curve_radius_of_curvature(geometry, t, 1, side) * s / rs;
      }
      return;
    }
    case quantity::first:
    case quantity::second: {
      const bool first = measured_ == quantity::first;
      if (kind == ELLIPSE) {
        const double a = geometry->ellipse_major_radius(1);
        const double b = geometry->ellipse_minor_radius(1);
        const double phi = ellipse_clockwise_angle(geometry);
        const double sp = std::sin(phi), cp = std::cos(phi), st = std::sin(t), ct = std::cos(t);
        // These are the derivatives of the formula given at ellipse_clockwise_angle by phi, a and
        // b, for the x component here and for y in the next branch.
        if (first && p == 0) {
          c.derivatives[2] = (a * sp * st + b * cp * ct) / rs;
          c.derivatives[3] = -cp * st;
          c.derivatives[4] = sp * ct;
        } else if (first) {
          c.derivatives[2] = (a * cp * st - b * sp * ct) / rs;
          c.derivatives[3] = sp * st;
          c.derivatives[4] = cp * ct;
        } else if (p == 0) {
          // The second derivative in the same frame is (-a cos t cos phi - b sin t sin phi, a cos
          // t sin phi - b sin t cos phi). This branch differentiates its x component and the last
          // one its y component.
          c.derivatives[2] = (a * sp * ct - b * cp * st) / rs;
          c.derivatives[3] = -cp * ct;
          c.derivatives[4] = -sp * st;
        } else {
          c.derivatives[2] = (b * sp * st + a * cp * ct) / rs;
          c.derivatives[3] = sp * ct;
          c.derivatives[4] = -cp * st;
        }
        return;
      }
      const V& d = first ? d1 : d2;
      if (p == 0) {
        // A clockwise turn moves (x, y) towards (y, -x), while growth moves it along itself. For d
        // = (3, 4) and rs = 1 the rotation entries are 4 and -3, and the scale entries of a
        // scalable set are 3 and 4.
        c.derivatives[2] = d.y / rs;
        if (scalable) c.derivatives[3] = d.x / rs;
      } else {
        c.derivatives[2] = -d.x / rs;
        if (scalable) c.derivatives[3] = d.y / rs;
      }
      return;
    }
  }
}

// The derivative of equation p by the unscaled help parameter; write_jacobian divides it by the
// parameter's scale. A degenerate curve point yields 0 in the direction and curvature cases
// instead of a division by almost nothing.
double ZRV2_equal_derivative_row::parameter_derivative(int p, const ZRV2_derivative_context& c, const V& d1,
                                                       const V& d2, const V& d3) const {
  switch (measured_) {
    case quantity::direction: {
      const double l2 = d1.x * d1.x + d1.y * d1.y;
      return l2 > 0.0 ? V::cross(d1, d2) * rotation_scale_of(&c) / l2 : 0.0;
    }
    case quantity::curvature: {
      const ZRV2_derivative_context* const gc = group_context();
      const double s = gc != nullptr ? gc->value_scale : 1.0;
      const double tau = size_tolerance_of(curve());
      const double l = std::hypot(d1.x, d1.y);
      // With l = |d1|, the curvature is w12 / l^3 and the radius l^3 / w12. The derivative of w12
      // is w13, because the cross product of d2 with itself vanishes, and that of l^3 is 3 l times
      // the dot product. Both quotients below follow from these.
      const double w12 = V::cross(d1, d2);
      const double dot = d1.x * d2.x + d1.y * d2.y;
      const double w13 = V::cross(d1, d3);
      if (!curvature_mode()) {
        if (std::fabs(w12) > tau * tau) return s * (3.0 * l * dot * w12 - l * l * l * w13) / (w12 * w12);
        return 0.0;
      }
      if (l > tau) {
        const double l3 = l * l * l;
        return s * (w13 * l3 - 3.0 * l * dot * w12) / (l3 * l3);
      }
      return 0.0;
    }
    case quantity::first:
      return p == 0 ? d2.x : d2.y;
    case quantity::second:
      return p == 0 ? d3.x : d3.y;
  }
  return 0.0;
}

double ZRV2_equal_derivative_row::parameter_step_limit(const ZRV2_derivative_context& c, const V& d1,
                                                       const V& d2) const {
  ZRV2_geometry* const geometry = curve();
  const double q = relative_tolerance_of(geometry);
  const double threshold = measured_ == quantity::curvature ? size_tolerance_of(geometry) : q;
  const double l1 = std::hypot(d1.x, d1.y);
  const double l2 = std::hypot(d2.x, d2.y);
  // A first derivative shorter than the threshold is replaced by 1, since a limit of almost zero
  // would hold the parameter in place.
  const double w = l1 < threshold ? 1.0 : l1;
  const bool radius_mode = measured_ == quantity::curvature && !curvature_mode();
  // l1 / l2 is the parameter distance over which d2 would change d1 by its own length, and half of
  // it is allowed. With l1 = 2, l2 = 8 and scale 1 the limit is 0.125. In radius mode, or when d2
  // nearly vanishes, half the parameter span is the limit instead.
  if (l2 > q && !radius_mode) return 0.5 * w / l2 * c.parameter_scale;
  return 0.5 * zrv2_parameter_span(&c) * c.parameter_scale;
}

// Writes three groups of entries in turn: the curve's freedoms, the help parameter's column and
// the group's columns. The last two are skipped when there is no such column. Step limits are only
// ever lowered in the last two groups.
void ZRV2_equal_derivative_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  ZRV2_g_node* const g = curve_node();
  ZRV2_geometry* const geometry = curve();
  if (g == nullptr || geometry == nullptr) return;
  ZRV2_derivative_context* const c = curve_context();
  ZRV2_manager_globals* const kit = g->context;
  const double linear = zrv2_linear_resolution(kit);
  const double angular = zrv2_angular_resolution(kit);
  const int side = parameter != nullptr ? static_cast<int>(parameter->side_code) : ZRV_PN_DEFAULT;
  const double t = measure_parameter();
  V d1, d2, d3;
  geometry->evaluate(t, nullptr, &d1, &d2, 1, side);
  const int equations = measured_ == quantity::first || measured_ == quantity::second ? 2 : 1;
  for (int p = 0; p < equations; ++p) {
    const int n = equation_index(p);
    // The context is reset for each equation, since curve_entries assigns only some entries and
    // those of the x equation would otherwise remain in the y equation.
    c->reset(linear, angular);
    if (n < 0) continue;
    curve_entries(p, *c, d1, d2);
    ZRV2_derivative_context* solving = c;
    // May redirect solving to another context, so the entries scattered next are those of solving
    // and not necessarily those just written to c.
    context_for_solving(g, c, solving);
    scatter_jacobian(jacobian, step_limits, n, g, solving);
  }

  // The help parameter's column.
  const long columns = jacobian.cols();
  if (parameter != nullptr && !parameter_pinned() && column_in(parameter.get(), columns)) {
    const int k = parameter->column;
    if (parameter->placed != 0) {
      // Held at a discontinuity: the column stays regular while the parameter stands still.
      for (int p = 0; p < equations; ++p) zrv2_add_jacobian_entry(jacobian, equation_index(p), k, 1.0);
    } else if (parameter->fixed == 0) {
      // Only curvature and the second derivative depend on the third derivative; the other
      // measures skip its evaluation.
      if (measured_ == quantity::curvature || measured_ == quantity::second)
        zrv2_third_derivative_one_sided(d3, geometry, t, nullptr, side);
      c->parameter_step_limit = parameter_step_limit(*c, d1, d2);
      for (int p = 0; p < equations; ++p) {
        c->parameter_derivative = parameter_derivative(p, *c, d1, d2, d3);
        // The unknown in this column is the parameter times its scale. With scale 4 and derivative
        // 2 the entry is 0.5, and a solved step of 1 then moves the parameter by 0.25 in
        // apply_parameter_step.
        zrv2_add_jacobian_entry(jacobian, equation_index(p), k, c->parameter_derivative / scale_of(c));
      }
      if (k < step_limits.size()) step_limits[k] = std::min(step_limits[k], c->parameter_step_limit);
    }
  }

  // The group's columns.
  ZRV2_derivative_context* const gc = group_context();
  ZRV2_subdiagram_g_record* const record = group_node != nullptr ? zrv2_row_record_of(this, group_node) : nullptr;
  // Without a context or a record for the group it has no columns here, and the curve's entries
  // already written stand alone.
  if (gc == nullptr || record == nullptr) return;
  gc->reset(linear, angular);
  const bool opposite = is_opposite();
  for (int i = 0; i < equations; ++i) {
    double entry = -1.0;
    // For curvature and derivatives the residual of an opposite member is the measure plus g,
    // hence +1. For a direction, opposite only adds a constant half turn, so the sign stays
    // negative.
    if (measured_ != quantity::direction && opposite) entry = 1.0;
    // The curve's angle residual counts in the curve's rotation scale while the group's step is taken
    // in its own: the two differ for an ellipse, whose rotation scale follows its radii.
    if (measured_ == quantity::direction) entry = -rotation_scale_of(c) / rotation_scale_of(gc);
    gc->derivatives[i] = entry;
    // A group with fewer freedoms than equations gets no column for the rest, and its value then
    // acts as a constant there.
    const int k = i < record->freedom_count ? record->free_column(i) : -1;
    if (k < 0) continue;
    zrv2_add_jacobian_entry(jacobian, equation_index(i), k, entry);
    if (k < step_limits.size()) step_limits[k] = std::min(step_limits[k], gc->step_limits[i]);
  }
}

// ---- steps ----

void ZRV2_equal_derivative_row::apply_parameter_step(zrv2_vector& step) {
  ZRV2_row_help_parameter* const r = parameter.get();
  if (r == nullptr) return;
  // A fixed parameter, or one held at a discontinuity, takes no step, but it still passes through
  // the clamp and the write-back below.
  if (r->fixed == 0 && r->placed == 0 && column_in(r, step.size()))
    r->parameter += step[r->column] / scale_of(curve_context());
  ZRV2_geometry* const c = curve();
  double upper = 0.0, lower = 0.0;
  if (c == nullptr || zrv2_is_curve_node(curve_node()) == 0 || !c->cached_limits(upper, lower)) return;
  // The upper bound is raised to at least the lower one because std::clamp requires ordered
  // bounds. With limits 0 and 1, a parameter stepped to 1.05 ends at 1.
  r->parameter = std::clamp(r->parameter, lower, std::max(lower, upper));
  zrv2_set_help_parameter(c, d_node_ != nullptr ? d_node_->dimension_data() : nullptr, r->parameter);
}

void ZRV2_equal_derivative_row::limit_parameter_step(zrv2_vector& step) {
  if (parameter != nullptr) zrv2_help_parameter_limit_step(*parameter, *curve_context(), step);
}

// ---- solve end ----

void ZRV2_equal_derivative_row::finish_solve() {
  // Stores the parameter first in the member's own data and then in those of the user's
  // constraint, so both agree after the solve. A column of -1 skips both writes.
  if (parameter == nullptr || parameter->column == -1 || d_node_ == nullptr) return;
  ZRV2_geometry* const c = curve();
  zrv2_set_help_parameter(c, d_node_->dimension_data(), parameter->parameter);
  ZRV2_equal_derivative_d_node* const user = origin_of(d_node_);
  ZRV2_dimension_data* const data = user != nullptr ? user->get_dimension_data_2() : nullptr;
  if (data == nullptr) return;
  // When both ends lie on one geometry the curve cannot tell the two help points apart. The link
  // from which the member originates then decides which end is addressed.
  if (data->is_single_geometry() != 0) {
    auto* const member = dynamic_cast<ZRV2_equal_der_d_node*>(d_node_->as_equal_der_d_node());
    const bool first = member != nullptr && member->origin_end_link == user->first_link();
    // The data address the help point of the first end by index 1 and that of the second by 0.
    data->set_help_parameter_by_end(first ? 1 : 0, parameter->parameter);
  } else if (c != nullptr) {
    data->set_help_parameter_on(c, parameter->parameter);
  }
}

void ZRV2_equal_derivative_row::mark_parameters_changed() {
  if (parameter == nullptr || parameter->column == -1 || d_node_ == nullptr) return;
  ZRV2_dimension_data* const data = d_node_->dimension_data();
  ZRV2_geometry* const c = curve();
  if (data != nullptr && c != nullptr && data->has_help_point_on(c) != 0) data->reset_current_offset_on(c, 1);
}

// ---- records ----

ZRV2_row_help_parameter* ZRV2_equal_derivative_row::help_parameter(int index) {
  return index == 0 ? parameter.get() : nullptr;
}

ZRV2_row_help_parameter* ZRV2_equal_derivative_row::help_parameter_for(ZRV2_v_node* node, ZRV2_ap_node* link) {
  if (d_node_ == nullptr || node != static_cast<ZRV2_v_node*>(d_node_) || link == nullptr) return nullptr;
  // The help parameter belongs to the curve at the first link; a question about any other link or
  // node gets null.
  return link == static_cast<ZRV2_ap_node*>(d_node_->first_link()) ? parameter.get() : nullptr;
}

int ZRV2_equal_derivative_row::help_parameter_count() { return parameter != nullptr ? 1 : 0; }

void ZRV2_equal_derivative_row::dependence_info(int side_word) {
  if (parameter != nullptr) parameter->side_match = static_cast<std::uint32_t>(side_word);
}

// ---- activation ----

int ZRV2_equal_derivative_row::is_required(int stage) {
  const bool links = d_node_ != nullptr && d_node_->test_flag(ZRV2_d_node::kHelpParameterLinks);
  // Reads inversely: the row is not required at stage 1 when the constraint has help parameter
  // links, or at stage 2 when it has none, and is required at the other stages.
  return stage == (links ? 1 : 2) ? 0 : 1;
}

int ZRV2_equal_derivative_row::is_removable(int mode) {
  // Only the low byte of mode is looked at. With it clear, the row may go unless one of its two
  // ends has an effective fixity of 1.
  if ((mode & 0xff) != 0 || d_node_ == nullptr) return 0;
  for (ZRV2_g_node* g : {d_node_->first_end_node(), d_node_->second_end_node()})
    if (g != nullptr && g->effective_fixity() == 1) return 0;
  return 1;
}

// The position is ignored because the entries of this row go in and out together. Reactivation
// touches this row and its record only, whereas deactivation also takes out the parameter rows
// that act on the same help point.
void ZRV2_equal_derivative_row::deactivate_equation(int, int deactivate, int code) {
  ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(d_node_);
  if (deactivate == 0) {
    if (record != nullptr) record->set_all_states(ZRV2_subdiagram_c_record::kStateActive);
    // An active row without an equation number gets this mark; it differs from the one used for
    // deactivated rows.
    set_all_equation_indices(kEquationInactive);
    return;
  }
  if (record != nullptr) record->set_all_states(code);
  set_all_equation_indices(kEquationDeactivated);
  if (ZRV2_d_node* const fixing = fixing_parameter_constraint(d_node_))
    if (ZRV2_matrix_row* const r = row_of(fixing)) r->deactivate_equation(-1, 1, code);
  zrv2_propagate_deactivation_to_parameter_rows(this, d_node_, code);
  if (record != nullptr) record->inactive_count = entry_count();
}

void ZRV2_equal_derivative_row::set_equation_indices(int position, std::int32_t value) {
  ZRV2_matrix_row::set_equation_indices(position, value);
  // The constraint that fixes this help point gets the same value, and so do the rows tied through
  // equal-parameter groups, so that they are numbered or left out along with this row.
  if (ZRV2_d_node* const fixing = fixing_parameter_constraint(d_node_))
    if (ZRV2_matrix_row* const r = row_of(fixing)) r->set_equation_indices(-1, value);
  zrv2_propagate_indices_to_parameter_rows(this, d_node_, value);
}

// ---- equal curvature ----

namespace {

// The parameter of a member for the curvature-mode update: 0 off a curve; at construction the
// help point's position; later the value of the record of the member's row.
double member_parameter(ZRV2_d_node* member, bool constructing) {
  ZRV2_g_node* const g = member != nullptr ? member->first_end_node() : nullptr;
  if (g == nullptr || !is_curve_geometry(g->geometry_object())) return 0.0;
  // During construction the rows of the group's members need not exist yet, so the value is taken
  // from the help point instead of a row's record.
  if (constructing) return zrv2_d_node_help_point_at(member, g);
  ZRV2_matrix_row* const row = row_of(member);
  ZRV2_row_help_parameter* const r = row != nullptr ? row->help_parameter(0) : nullptr;
  return r != nullptr ? r->parameter : 0.0;
}

int member_side(ZRV2_d_node* member) {
  ZRV2_g_node* const g = member != nullptr ? member->first_end_node() : nullptr;
  ZRV2_geometry* const c = g != nullptr ? g->geometry_object() : nullptr;
  ZRV2_dimension_data* const data = member != nullptr ? member->dimension_data() : nullptr;
  return data != nullptr && c != nullptr ? zrv2_dimension_side_state(data, c) : ZRV_PN_DEFAULT;
}

double zrv2_member_curvature(ZRV2_d_node* member, bool constructing) {
  ZRV2_g_node* const g = member != nullptr ? member->first_end_node() : nullptr;
  ZRV2_geometry* const c = g != nullptr ? g->geometry_object() : nullptr;
  return c != nullptr ? zrv2_curve_curvature(c, member_parameter(member, constructing), 1, member_side(member)) : 0.0;
}

double zrv2_member_radius_of_curvature(ZRV2_d_node* member, bool constructing) {
  ZRV2_g_node* const g = member != nullptr ? member->first_end_node() : nullptr;
  ZRV2_geometry* const c = g != nullptr ? g->geometry_object() : nullptr;
  return c != nullptr
             ? zrv2_curve_radius_of_curvature(c, member_parameter(member, constructing), 1, member_side(member))
             : 0.0;
}

using zrv2_node_reads::is_circle_kind;

}  // namespace

ZRV2_equal_curvature_row::ZRV2_equal_curvature_row(int e, ZRV2_d_node* member, ZRV2_node_list* list,
                                                   std::uint32_t* pool)
    : ZRV2_equal_derivative_row(e, member, list, pool, quantity::curvature) {
  pinned = nullptr;
  // Mode and scale are settled here so that the first residual already uses them. The argument
  // makes the members be measured at their help points.
  update_curvature_mode(true);
  pinned = find_pinned_condition();
}

bool ZRV2_equal_curvature_row::curvature_mode() const {
  ZRV2_equal_derivative_d_node* const user = origin_of(d_node_);
  // The flag lives on the user's constraint, so rows that come from the same constraint switch
  // together. A member without one is measured by curvature.
  return user == nullptr || user->curvature_flag != 0;
}

// Returns 1 when the mode or the scale changed; residuals and Jacobian written before that no
// longer belong to the row's present measure.
int ZRV2_equal_curvature_row::check_parameter_bounds(zrv2_vector&, int) { return update_curvature_mode(false); }

void ZRV2_equal_curvature_row::check_equal_curvature() { update_curvature_mode(false); }

// Chooses the measure from the radii of this member and of the group's first member, then sets the
// scale of the group's variable to suit. Returns 1 if either changed. Without a user's constraint
// nothing is touched.
int ZRV2_equal_curvature_row::update_curvature_mode(bool constructing) {
  ZRV2_equal_derivative_d_node* const user = origin_of(d_node_);
  ZRV2_subdiagram* const s = subdiagram();
  auto* const group = static_cast<ZRV2_equal_size*>(group_node != nullptr ? group_node->as_equal_size() : nullptr);
  if (user == nullptr || d_node_ == nullptr) return 0;
  ZRV2_hes_node* const head = group != nullptr ? group->first_member_link() : nullptr;
  ZRV2_d_node* const first = head != nullptr ? head->member() : nullptr;
  ZRV2_subdiagram_c_record* const first_record = zrv2_c_record_of(first);
  // The first member is consulted only while its constraint is active; otherwise this member's own
  // values take its place in the comparisons below.
  const bool counts =
      first_record != nullptr && first_record->highest_state() == ZRV2_subdiagram_c_record::kStateActive;
  const double size = s != nullptr ? s->size : 1.0;
  const double q = relative_tolerance_of(curve());
  int result = 0;

  // Mode choice.
  const bool analysis = s != nullptr && s->in_analysis() != 0;
  // In an analysis a circle at either end settles the choice in favour of curvature, without
  // regard to the radii.
  if (analysis && (is_circle_kind(d_node_->first_end_node()) || is_circle_kind(d_node_->second_end_node()))) {
    if (user->curvature_flag == 0) {
      user->curvature_flag = 1;
      result = 1;
    }
  } else {
    const double r1 = zrv2_member_radius_of_curvature(d_node_, constructing);
    const double r2 = counts ? zrv2_member_radius_of_curvature(first, constructing) : r1;
    // With a size of 100 the threshold is 1: radii of 5 and 0.8 give 0.8 and so radius mode, while
    // 5 and 3 give curvature mode. The tests on the flag make the result report real changes only.
    const double m = std::min(std::fabs(r1), std::fabs(r2));
    if (m > kRadiusModeShare * size && user->curvature_flag == 0) {
      user->curvature_flag = 1;
      result = 1;
    } else if (m <= kRadiusModeShare * size && user->curvature_flag != 0) {
      user->curvature_flag = 0;
      result = 1;
    }
  }

  // Scale of the group's variable. The group's step divides by the same scale, so that the row's
  // group entry stays -1 (or +1) whatever the scale.
  ZRV2_derivative_context* const gc = group_context();
  if (gc == nullptr) return result;
  double scale = gc->value_scale;
  if (user->curvature_flag == 0) {
    // Radius mode works with a scale of 1; a deviation within the relative tolerance is not
    // reported as a change.
    if (std::fabs(1.0 - scale) > q) {
      scale = 1.0;
      result = 1;
    }
  } else {
    const double g = group_value();
    const double k1 = zrv2_member_curvature(d_node_, constructing);
    const double k2 = counts ? zrv2_member_curvature(first, constructing) : k1;
    // Takes the largest curvature or difference from the group value, with the relative tolerance
    // as a floor so that straight members do not cause a division by zero.
    const double m = std::max({std::fabs(k1), std::fabs(g), std::fabs(k2), std::fabs(k1 - g), std::fabs(k2 - g), q});
    // With size 100 and m = 0.1 this gives min(50, 100) = 50; with m = 0.01 the cap holds it at
    // 100. The factor for an analysis is applied after the cap.
    double a = std::min(0.05 * size / m, 0.01 * size * size);
    if (analysis) a *= 20.0;
    // A scale of zero yields ratio 0, which lies below the band and forces a new value. From a
    // scale of 50, a wanted 54 has ratio 1.08 and changes nothing, while 56 has 1.12 and is taken.
    // This keeps small movements of the curves from changing the scale at each call.
    const double ratio = scale != 0.0 ? a / scale : 0.0;
    if (ratio < kScaleBandLow || ratio > kScaleBandHigh) {
      scale = a;
      result = 1;
    }
  }
  // The three copies are written together, even when unchanged, because the residual reads the
  // context's value while the group node holds its own.
  gc->value_scale = scale;
  gc->curvature_scale = scale;
  if (group != nullptr) group->numerical_scale = scale;
  return result;
}

// Looks for the interpolation condition whose parameter is tied to this row's help point. It
// applies only to a spline node that passes the rigidity test, and gives null when the help point
// belongs to no equal-parameter group.
ZRV2_ic_node* ZRV2_equal_curvature_row::find_pinned_condition() {
  ZRV2_g_node* const n = curve_node();
  if (n == nullptr || n->as_spline_g_node_const() == nullptr || n->is_rigidity_1() == 0) return nullptr;
  // The conditions are read from the original node, whereas the help points are looked up on the
  // node of this row.
  ZRV2_g_node* const original = n->get_original();
  ZRV2_node_list* const conditions = original != nullptr ? original->get_interp_condition_list() : nullptr;
  if (conditions == nullptr || conditions->head == nullptr) return nullptr;
  ZRV2_p_node* const own = zrv2_find_p_node_of_link(n, static_cast<ZRV2_ap_node*>(d_node_->first_link()));
  ZRV2_equal_para* const group = own != nullptr ? own->equal_parameter_group(0) : nullptr;
  if (group == nullptr) return nullptr;
  ZRV2_node* it = conditions->head;
  // The list is circular; each condition is visited once.
  do {
    auto* const condition = static_cast<ZRV2_ic_node*>(it);
    // Advanced before the body can continue, because continue jumps to the loop condition;
    // otherwise a condition without a node would be visited forever.
    it = it->next;
    ZRV2_g_node* const k = condition->spline_g_node_link();
    if (k == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> found;
    zrv2_collect_active_constraints_of_kind(k, PARAMETER_VALUE, found);
    for (std::size_t i = 0; i < found.count(); ++i) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(found.at(i));
      ZRV2_p_node* const p = d != nullptr ? zrv2_find_p_node(n, d) : nullptr;
      // The condition matches when the help point of one of its active PARAMETER_VALUE constraints
      // lies in the same group object as the row's own. The first match is returned.
      if (p != nullptr && zrv2_find_equal_para_group(n, k, p, 0) == group) return condition;
    }
  } while (it != nullptr && it != conditions->head);
  return nullptr;
}
