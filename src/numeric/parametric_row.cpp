/*
 * Turns one dimension or tangency between two geometries into up to three equations: the measure
 * against its target, and one normal condition for each curve end whose help parameter is solved
 * for. The constructor fixes the number of equations, and numbering then hands out equation
 * indices and parameter columns, on which the positions of the normal conditions depend. Residuals
 * and derivatives evaluate both help points, fill the two ends' derivative contexts and scatter
 * them into the solver's arrays. After a step the new parameters are written back to the help
 * points. The remaining calls keep parameters inside their limits, handle corners and
 * discontinuities, and assemble second derivatives one equation at a time.
 */
#include "numeric/parametric_row.h"

#include <algorithm>
#include <cmath>

#include "debug/foa_collector.h"
#include "foundation/containers/flag.h"
#include "foundation/newton/bound.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/curves/curve_row_terms.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/help_point_placement.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/alignment_sign.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_row_hessians.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/help_point_setup.h"
#include "numeric/implied_tangency.h"
#include "numeric/parametric_kernels.h"
#include "numeric/parametric_row_hessians.h"
#include "numeric/scale_rows.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The measure plus one normal condition for each end, so 1 + 2 = 3 equations at the most.
constexpr int kEquationCapacity = 3;
constexpr int kReferenceKindFrame = kReferenceFrameLike;  // ellipses and curves
constexpr int kSenseAlignment = 2;                        // zrv2_d_node_sense: the stored alignment
constexpr std::uint32_t kEndTangentVariant = 0x40u;       // flag word: the angle form of the foot condition
using zrv2_numeric::kRelativeTolerance;
// Multiplied by a curve's own parameter tolerance, so with a tolerance of 1e-6 the trial move is
// 1e-5 in the curve's mapped parameter.
constexpr double kTangentStepTolerances = 10.0;  // a start move off a stationary point, in parameter tolerances
constexpr std::uint32_t kHasHelpPoints =
    ZRV2_d_node::kHelpParameterLinks;  // flag word: the constraint's ends carry help points

using zrv2_node_reads::geometry_of;
using zrv2_node_reads::kind_of;
bool is_circle_node(ZRV2_g_node* g) {
  const int k = kind_of(g);
  return k == kGKindCircle || k == kGKindFixedRadiusCircle;
}
// Gives 0 for anything that is not a circle, so callers can add both ends' radii without testing
// the kinds first.
double radius_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = geometry_of(g);
  return geometry != nullptr && is_circle_node(g) ? geometry->circle_radius(1) : 0.0;
}
// Factor between a help parameter and its solver column: the unknown is the parameter times this
// factor. Derivatives are divided by it and steps are divided by it on the way back, so both sides
// must read the same value. With a scale of 4, a derivative of 8 is entered as 2, and a solved
// step of 1 moves the parameter by 0.25. A missing or zero scale counts as 1 to avoid dividing by
// zero.
double scale_of(const ZRV2_derivative_context* c) {
  return c != nullptr && c->parameter_scale != 0.0 ? c->parameter_scale : 1.0;
}
// The same convention for the scale factor of a set, whose column is measured in the set's length
// scale.
double rotation_scale_of(const ZRV2_derivative_context* c) {
  return c != nullptr && c->length_scale != 0.0 ? c->length_scale : 1.0;
}
bool is_curve_end(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = geometry_of(g);
  return geometry != nullptr && geometry->reference_kind() == kReferenceKindFrame;
}
// A free parameter is neither fixed nor placed; a null record is not free.
bool is_free(const ZRV2_row_help_parameter* r) { return r != nullptr && r->fixed == 0 && r->placed == 0; }
// Rejects the two negative column marks, -1 for never numbered and -2 for refused by the
// collector, as well as columns beyond the array at hand.
bool column_in(const ZRV2_row_help_parameter* r, int size) {
  return r != nullptr && r->column >= 0 && r->column < size;
}
using zrv2_kinds::is_curve_kind;

// Kind of the curve's discontinuity at t: 0 none, 1 smooth (the tangents of both sides agree within
// the angular resolution), 2 a corner.
int discontinuity_kind_at(ZRV2_geometry* curve, double t) {
  // The search result is one-based: 0 or less means no discontinuity, while the data call below
  // takes found - 1.
  const int found = curve->find_discontinuity_at(t);
  if (found <= 0) return 0;
  double at = 0.0;
  ZRV2_vector_2d point, before, after;
  curve->discontinuity_data(found - 1, &at, &point, &before, &after, 1);
  const double lb = std::hypot(before.x, before.y), la = std::hypot(after.x, after.y);
  // A tangent of no length has no direction to compare, so the joint is treated as a corner.
  if (!(lb > kRelativeTolerance) || !(la > kRelativeTolerance)) return ZRV2_DISCON_CORNER;
  const double angular = zrv2_angular_resolution(curve->context);
  // Dividing by both lengths makes this the sine of the angle between the tangents, comparable
  // with the angular resolution. Before (2, 0) and after (3, 0.003) give 0.006 / 6 = 0.001.
  const double cross = (before.x * after.y - before.y * after.x) / (lb * la);
  const double dot = before.x * after.x + before.y * after.y;
  // The sign of the dot product is needed because tangents that reverse, such as (1, 0) and (-1,
  // 0), also have a zero cross product and would otherwise pass as smooth.
  return dot >= 0.0 && std::fabs(cross) <= angular ? ZRV2_DISCON_SMOOTH : ZRV2_DISCON_CORNER;
}

// The rigidity code of a spline node (ZRV_BS_RIGIDITY_*), -1 for any other node.
int spline_rigidity(ZRV2_g_node* g) {
  ZRV2_g_node* const s = g != nullptr ? g->as_spline_g_node() : nullptr;
  return s != nullptr ? static_cast<ZRV2_spline_g_node*>(s)->rigidity : -1;
}

// The scaling direction of the set holding `g`; left as it is when no set holds it.
void containing_set_direction(ZRV2_g_node* g, ZRV2_vector_2d& direction) {
  ZRV2_g_node* const set = g != nullptr ? g->containing_set(0) : nullptr;
  if (ZRV2_geometry* const geometry = set != nullptr ? set->geometry_object() : nullptr)
    geometry->scaling_direction(direction, 1);
}

}  // namespace

// Asks the collector whether the parameter may have a column of its own; a nonzero answer means
// yes. Without a collector every parameter is accepted. A nonzero first_end selects the
// constraint's first end, and the matching p node is passed along, or null when the row has no
// constraint.
int zrv2_number_help_parameter_column(ZRV2_matrix_row* row, ZRV2_row_help_parameter* record, int first_end,
                                      ZRV2_foa_collector* collector) {
  if (collector == nullptr) return 1;
  ZRV2_d_node* const constraint = row != nullptr ? row->d_node() : nullptr;
  ZRV2_p_node* first = nullptr;
  ZRV2_p_node* second = nullptr;
  if (constraint != nullptr) zrv2_d_node_end_p_nodes(constraint, &first, &second);
  const int end = first_end != 0 ? 0 : 1;
  return collector->decide(constraint, end, end == 0 ? first : second, record);
}

// ---- construction ----

ZRV2_parametric_row::ZRV2_parametric_row(int first_equation, ZRV2_d_node* constraint, ZRV2_node_list* list,
                                         std::uint32_t* mark_pool)
    : ZRV2_dimension_row(first_equation, constraint, list, kEquationCapacity, mark_pool) {
  // A line tangent to a stretch of a curve that is straight around the tangency measures the angle
  // between line and tangent: there the distance has no unique foot.
  ZRV2_subdiagram* const owner = subdiagram();
  straight_tangency =
      owner != nullptr && constraint != nullptr && owner->tangent_line_along_curve(constraint) != 0 ? 1 : 0;
  parameter0 = std::make_unique<ZRV2_row_help_parameter>();
  parameter1 = std::make_unique<ZRV2_row_help_parameter>();
  const bool both_ends = end_geometry(0) != nullptr && end_geometry(1) != nullptr;
  // The contexts are handed over as a pair or not at all: one missing geometry means the setup
  // receives null for both.
  zrv2_help_point_setup(constraint, owner, both_ends ? end_context(0) : nullptr, both_ends ? end_context(1) : nullptr,
                        *parameter0, *parameter1);
  // Counts the measure itself and then one normal condition for each parameter left free. Two free
  // parameters give 3, one free and one fixed give 2.
  int count = 1;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    // A straight tangency compares directions and does not need a foot, so a record marked to stay
    // at its limit is fixed here and adds no normal condition. This has to happen before the count
    // below looks at the record.
    if (r->fix_at_limit != 0 && straight_tangency != 0) r->fixed = 1;
    if (r->fixed == 0) ++count;
  }
  // A tangency that a fixed coincident point on the curve at the tangency's own parameter already
  // implies keeps only its normal conditions: the distance equation would repeat the coincidence.
  main_dropped = 0;
  if (constraint != nullptr && constraint->kind == TANGENT && (constraint->d_flags & kHasHelpPoints) != 0 &&
      (parameter0->fix_at_limit == 0 || parameter1->fix_at_limit == 0)) {
    // The test runs from one end towards the other, and a record that is to be fixed at its limit
    // cannot supply the implied tangency.
    const auto implied_at = [&](int end) {
      return record(end)->fix_at_limit == 0 &&
             zrv2_tangency_implied_by_coincidence(owner, constraint, end_node(end), end_node(1 - end));
    };
    const bool implied = implied_at(0) || implied_at(1);
    if (implied) {
      // Removes the measure's share of the count, while main_dropped shifts the normal conditions
      // forward so that the first of them takes position 0.
      --count;
      main_dropped = 1;
    }
  }
  // Indices are consecutive from first_equation and the unused slots are marked inactive. With
  // first_equation 10 and a count of 2 the slots hold 10, 11 and the inactive mark.
  equation_count = count;
  for (int i = 0; i < kEquationCapacity; ++i) equation_indices[i] = i < count ? first_equation + i : kEquationInactive;
}

ZRV2_parametric_row::~ZRV2_parametric_row() {
  // The records leave their discontinuities' watcher lists as they go.
  parameter0.reset();
  parameter1.reset();
}

// ---- shared helpers ----

ZRV2_g_node* ZRV2_parametric_row::end_node(int end) const {
  if (d_node_ == nullptr) return nullptr;
  return end == 0 ? d_node_->first_end_node() : d_node_->second_end_node();
}

ZRV2_geometry* ZRV2_parametric_row::end_geometry(int end) const { return geometry_of(end_node(end)); }

// Prefers the context that the subdiagram keeps for the node, so that results land where the rest
// of the solve reads them. Otherwise the row uses a context of its own, rebuilt when the end's
// geometry is no longer the one it was built for. The returned pointer may refer to a member of
// this row and must not outlive it.
ZRV2_derivative_context* ZRV2_parametric_row::end_context(int end) {
  ZRV2_g_node* const g = end_node(end);
  if (ZRV2_derivative_context* const c = zrv2_g_node_derivative_context(subdiagram(), g)) return c;
  ZRV2_derivative_context& own = own_context_[end == 0 ? 0 : 1];
  if (own.geometry != geometry_of(g)) {
    ZRV2_manager_globals* const kit = g != nullptr ? g->context : nullptr;
    own = ZRV2_derivative_context(geometry_of(g), zrv2_linear_resolution(kit), zrv2_angular_resolution(kit));
  }
  return &own;
}

bool ZRV2_parametric_row::held_open(int end) const {
  const ZRV2_row_help_parameter* const r = end == 0 ? parameter0.get() : parameter1.get();
  return zrv2_record_held_open(r, d_node_ != nullptr ? d_node_->dimension_data() : nullptr, end_geometry(end));
}

// Without a record the curve point keeps its default contents.
ZRV2_curve_point ZRV2_parametric_row::evaluate(int end) {
  ZRV2_curve_point e;
  if (ZRV2_row_help_parameter* const r = record(end)) zrv2_help_parameter_evaluate(*r, e);
  return e;
}

// Position of an end's normal condition among the row's equations, or -1 when the end has none. It
// depends on the columns, so it is meaningful once the parameters are numbered. With the measure
// present and both ends numbered the positions are 1 and 2; with the measure dropped they are 0
// and 1. A column of -2 still counts, because a refused parameter keeps its equation.
int ZRV2_parametric_row::normal_position(int end) const {
  const int main = main_dropped != 0 ? 0 : 1;
  if (end == 0) return parameter0->column != -1 ? main : -1;
  if (parameter1->column == -1) return -1;
  return main + (parameter0->column != -1 ? 1 : 0);
}

// Residual, Jacobian and second derivatives all take their switches from here, so that they
// describe the same form of the condition. The form depends on whether the row has three
// equations, on a parameter given up in numbering, and on whether the opposite end is held open.
void ZRV2_parametric_row::normal_switches(int end, int& parallel, int& other_open) const {
  zrv2_help_point_normal_switches(end, end_geometry(0), end_geometry(1), second_released, entry_count() == 3 ? 1 : 0,
                                  held_open(1 - end) ? 1 : 0, parallel, other_open);
}

// Residual of the foot condition for one end. The end's own curve point is passed first and the
// opposite one second, whichever order the constraint has them in. A held-open end gives 0, which
// pairs with the unit entry written by its Jacobian row.
double ZRV2_parametric_row::normal_condition(int end, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1) {
  if (held_open(end)) return 0.0;
  int parallel = 0, other_open = 0;
  normal_switches(end, parallel, other_open);
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  const ZRV2_curve_point& own = end == 0 ? e0 : e1;
  const ZRV2_curve_point& other = end == 0 ? e1 : e0;
  return zrv2_curve_pair_angle_residual(end_geometry(1 - end), own, other, parallel, 0, other_open, data);
}

// Returns the measure and, through target, the value it should reach; the residual is the
// difference of the two. Circle radii enter on one side or the other depending on whether the
// alignment is open. The target is cleared first, so a missing constraint yields 0 for both.
double zrv2_parametric_main_measure(ZRV2_d_node* d, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                                    const ZRV2_row_help_parameter* r0, const ZRV2_row_help_parameter* r1,
                                    int straight_tangency, double* target) {
  if (target != nullptr) *target = 0.0;
  if (d == nullptr) return 0.0;
  ZRV2_dimension_data* const data = d->dimension_data();
  ZRV2_g_node* const n0 = d->first_end_node();
  ZRV2_g_node* const n1 = d->second_end_node();
  ZRV2_geometry* const g0 = geometry_of(n0);
  ZRV2_geometry* const g1 = geometry_of(n1);
  double m = straight_tangency != 0 ? zrv2_straight_tangency_measure(g0, g1, e0, e1)
                                    : zrv2_parametric_measure(g0, g1, e0, e1, r0, r1, data);
  const bool open = zrv2_d_node_alignment_open(d) != 0;
  const bool member = zrv2_is_distance_group_member(d);
  double v = 0.0;
  // A member of a distance group aims at the group's common value instead of its own.
  if (member) {
    auto* const group = dynamic_cast<ZRV2_equal_size*>(d->get_equal_group_owner());
    v = group != nullptr ? group->common_value : 0.0;
    // With an open alignment the measure stays free of radii, so they are added to the target
    // instead. A common value of 5 between circles of radius 2 and 3 becomes a target of 10.
    if (open) v += radius_of(n0) + radius_of(n1);
  } else {
    int kind = d->kind;
    d->target_value(&kind, &v);
  }
  // With a fixed alignment the radii go into the measure. The second correction works on the
  // result of the first, so the order matters. For a measure of 10, radii 2 and 3, s1 = s2 = 1 and
  // s3 = -1, the first line gives -10 + 2 = -8 and the second 8 - 3 = 5.
  if (!open) {
    int s1 = 0, s2 = 0, s3 = 0;
    zrv2_decode_alignment_signs(zrv2_d_node_sense(d, kSenseAlignment), s1, s2, s3);
    if (is_circle_node(n0)) m = s3 * m + s1 * radius_of(n0);
    if (is_circle_node(n1)) m = s3 * m - s2 * radius_of(n1);
    // Replaces the target read above by the dimension's own value, since the radii are now part of
    // the measure. A group member keeps the common value.
    if (!member && data != nullptr) v = data->value(n0 != nullptr ? n0->context : nullptr);
  }
  if (target != nullptr) *target = v;
  return m;
}

double ZRV2_parametric_row::main_measure(const ZRV2_curve_point& e0, const ZRV2_curve_point& e1, double* target) {
  return zrv2_parametric_main_measure(d_node_, e0, e1, parameter0.get(), parameter1.get(), straight_tangency, target);
}

// Tells the derivative kernels how an end can change size: mode 0 not at all, mode 1 evenly, mode
// 2 along one direction. The answer comes from the node that carries the end's freedoms, looked up
// through the copy source when the end is a copy. Ellipses, and ends without a carrier, stay at
// mode 0.
void ZRV2_parametric_row::fill_scalability(int end, ZRV2_geometry_scalability& out) const {
  out.mode = 0;
  out.direction = ZRV2_vector_2d();
  ZRV2_g_node* const g = end_node(end);
  if (g == nullptr || kind_of(g) == kGKindEllipse) return;
  ZRV2_g_node* const source = g->get_copy_source() != nullptr ? g->get_copy_source() : g;
  ZRV2_subdiagram_g_record* const r = zrv2_row_record_of(this, source);
  ZRV2_g_node* const carrier = r != nullptr ? r->g_node : nullptr;
  if (carrier == nullptr) return;
  const int k = carrier->kind();
  if (k == SCALABLE_SET) {
    out.mode = 1;
  } else if (k == UNI_SCALABLE_SET) {
    // The set itself scales along its own direction; a spline copied into it scales along the
    // direction of the set that holds the spline, and only when the spline stretches one way.
    if (carrier == source) {
      // The direction is filled only if the set has a geometry; otherwise the zero vector set at
      // the start remains.
      out.mode = 2;
      if (ZRV2_geometry* const set = carrier->geometry_object()) set->scaling_direction(out.direction, 1);
    } else if (spline_rigidity(source) == ZRV_BS_RIGIDITY_UNI_SCALABLE) {
      out.mode = 2;
      containing_set_direction(source, out.direction);
    }
  } else if (k == SPLINE) {
    switch (spline_rigidity(carrier)) {
      case ZRV_BS_RIGIDITY_SCALABLE:
        out.mode = 1;
        break;
      case ZRV_BS_RIGIDITY_UNI_SCALABLE:
        out.mode = 2;
        containing_set_direction(carrier, out.direction);
        break;
      default:  // rigid or flexible: its freedoms carry no scale
        break;
    }
  }
}

// ---- numbering ----

int ZRV2_parametric_row::number_equations(ZRV2_flag& mark, int first) {
  // The mark on the constraint is a message from another row and is cleared once read, so that it
  // is acted on a single time.
  if (d_node_ != nullptr && mark.is_marked(d_node_)) {
    // A singular tangent row on a curve marked the constraint and counted a use of its second
    // geometry: one help parameter goes to that row, with its normal condition.
    mark.clear_mark(d_node_);
    for (int end = 0; end < 2; ++end) {
      ZRV2_g_node* const g = end_node(end);
      if (g == nullptr || g->order_number <= 0) continue;
      // Fixing the record before the parameters are numbered keeps number_parameters from giving
      // it a column. Lowering order_number uses up one of the requests counted on the geometry.
      record(end)->fixed = 1;
      --g->order_number;
      // The equation is given up only when the geometry itself is marked too; otherwise the
      // parameter is fixed and the equation count stays.
      if (mark.is_marked(g)) {
        mark.clear_mark(g);
        if (equation_count > 0) --equation_count;
      }
      // Remembered because the form of the normal conditions depends on it, see normal_switches.
      if (end == 1) second_released = 1;
      break;
    }
  }
  // Runs after the count has been reduced, so the base class numbers the equations that remain.
  ZRV2_matrix_row::number_equations(mark, first);
  return equation_count;
}

// Gives consecutive columns to the free parameters and returns how many were used. If the
// collector refuses end 0 and accepts end 1 with first_column 7, the records get -2 and 7 and the
// result is 1.
int ZRV2_parametric_row::number_parameters(int first_column, ZRV2_foa_collector* collector) {
  int given = 0;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (r->fixed != 0) continue;
    if (zrv2_number_help_parameter_column(this, r, end == 0 ? 1 : 0, collector) != 0) {
      r->column = first_column + given++;
    } else {
      // The value -2 differs from -1 on purpose of normal_position: the parameter is no unknown,
      // but its normal condition remains an equation on the geometries' freedoms.
      r->column = -2;
      r->fixed = 1;
    }
  }
  return given;
}

// Reports nothing and leaves both arguments as they were.
void ZRV2_parametric_row::collect_variables(int*, int*) {}

// ---- residuals ----

void ZRV2_parametric_row::add_residuals(zrv2_vector& residuals) {
  if (d_node_ == nullptr) return;
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  if (main_dropped == 0) {
    const int n = equation_index(0);
    if (n >= 0) {
      double v = 0.0;
      const double m = main_measure(e0, e1, &v);
      zrv2_set_residual(residuals, n, m - v);
    }
  }
  for (int end = 0; end < 2; ++end) {
    const int p = normal_position(end);
    const int n = p >= 0 ? equation_index(p) : -1;
    if (n >= 0) zrv2_set_residual(residuals, n, normal_condition(end, e0, e1));
  }
}

// Position 0 is held to the linear tolerance. Position 1 is too, unless one end is a line, where
// its condition is an angle and the angular tolerance applies. Position 2 is always compared with
// the angular tolerance. An inactive equation counts as 0 and so passes.
int ZRV2_parametric_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) {
  const auto size_at = [&](int p) {
    const int n = equation_index(p);
    return n >= 0 ? std::fabs(zrv2_residual_at(residuals, n)) : 0.0;
  };
  double a = linear_tolerance;
  if (size_at(0) > a) return 0;
  if (kind_of(end_node(0)) == kGKindLine || kind_of(end_node(1)) == kGKindLine) a = angular_tolerance;
  const int count = entry_count();
  if (count >= 2 && size_at(1) > a) return 0;
  if (count == 3 && size_at(2) > angular_tolerance) return 0;
  return 1;
}

// ---- Jacobian ----

void ZRV2_parametric_row::add_normal_condition_jacobian(int end, int row, const ZRV2_curve_point& e0,
                                                        const ZRV2_curve_point& e1, zrv2_jacobian_sink jacobian,
                                                        zrv2_vector& step_limits) {
  ZRV2_row_help_parameter* const own = record(end);
  // The residual of a held-open end is 0, so a single unit entry makes the equation read step = 0.
  // The parameter stays at its corner and the matrix row does not become empty.
  if (own->column >= 0 && held_open(end)) {
    zrv2_add_jacobian_entry(jacobian, row, own->column, 1.0);
    return;
  }
  int parallel = 0, other_open = 0;
  normal_switches(end, parallel, other_open);
  ZRV2_geometry_scalability s_own, s_other;
  fill_scalability(end, s_own);
  fill_scalability(1 - end, s_other);
  ZRV2_derivative_context* const c_own = end_context(end);
  ZRV2_derivative_context* const c_other = end_context(1 - end);
  // Leaves the derivatives of this condition in the two contexts, overwriting what the measure or
  // the other condition left there. They have to be scattered before the next kernel runs.
  zrv2_curve_pair_distance_rows(*c_own, *c_other, end == 0 ? e0 : e1, end == 0 ? e1 : e0, parallel, 0, other_open,
                                &s_own, &s_other, d_node_->dimension_data(), nullptr);
  for (int k : {end, 1 - end}) {
    ZRV2_derivative_context* const c = k == end ? c_own : c_other;
    ZRV2_derivative_context* solving = c;
    // When an end is carried by a set, the freedoms being solved belong to another node, and the
    // context to scatter from may be replaced accordingly.
    context_for_solving(end_node(k), c, solving);
    scatter_jacobian(jacobian, step_limits, row, end_node(k), solving);
  }
  add_normal_condition_scale_entries(end, row, e0, e1, parallel, other_open, jacobian);
  for (int k = 0; k < 2; ++k) {
    ZRV2_row_help_parameter* const r = record(k);
    // A parameter that is fixed, or whose column lies outside the matrix, contributes no entry;
    // its geometry's freedoms were scattered above.
    if (r->fixed != 0 || !column_in(r, static_cast<int>(jacobian.cols()))) continue;
    const ZRV2_derivative_context* const c = k == end ? c_own : c_other;
    zrv2_add_jacobian_entry(jacobian, row, r->column, c->parameter_derivative / scale_of(c));
    if (r->column < step_limits.size())
      step_limits[r->column] = std::min(step_limits[r->column], c->parameter_step_limit);
  }
}

void ZRV2_parametric_row::add_normal_condition_scale_entries(int end, int row, const ZRV2_curve_point& e0,
                                                             const ZRV2_curve_point& e1, int parallel, int other_open,
                                                             zrv2_jacobian_sink jacobian) {
  // The foot condition (X - p).T of this end's curve point p against the other end's point X. The
  // scale of a set holding an offset end's root moves that end's point by (r - c) (r the root's
  // point at the end's parameter, c the set's reference point) and leaves the tangents' directions
  // alone: p moving gives -(r - c).T, X moving gives (r - c).T. The line and parallel forms and the
  // end-tangent angle form compare directions only.
  ZRV2_dimension_data* const data = d_node_->dimension_data();
  const bool direction_form = kind_of(end_node(1 - end)) == kGKindLine ||
                              (parallel != 0 && other_open == 0 && is_curve_end(end_node(1 - end))) ||
                              (data != nullptr && (data->flags() & kEndTangentVariant) != 0);
  // Scaling a root leaves directions unchanged, so the derivative is zero and no entry is needed.
  if (direction_form) return;
  const ZRV2_curve_point& own = end == 0 ? e0 : e1;
  const double speed = std::hypot(own.d1.x, own.d1.y);
  // Without a tangent the foot condition has no direction to project on.
  if (!(speed > kRelativeTolerance)) return;
  const ZRV2_vector_2d t(own.d1.x / speed, own.d1.y / speed);
  for (int k : {end, 1 - end}) {
    ZRV2_offset_scale_column scale;
    if (!zrv2_offset_scale_target(this, end_node(k), scale)) continue;
    ZRV2_vector_2d r;
    // The root is evaluated at the offset curve's parameter, which pairs each offset point with
    // the root point it was built from.
    scale.root->evaluate((k == 0 ? e0 : e1).parameter, &r, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
    const ZRV2_vector_2d& c = scale.set_context->centre;
    // The sign separates the two roles of an end. With T = (1, 0) and r - c = (3, 4), the end that
    // owns the condition gives -3 and the opposite end gives 3.
    const double x = ((r.x - c.x) * t.x + (r.y - c.y) * t.y) * (k == end ? -1.0 : 1.0);
    if (x != 0.0) zrv2_add_jacobian_entry(jacobian, row, scale.column, x / rotation_scale_of(scale.set_context));
  }
}

// Adds the measure's derivative by the scale of a set that holds the root of an offset end. Does
// nothing when the end has no such root or when the kernel reports no derivative.
void ZRV2_parametric_row::add_offset_scale_entry(int end, int row, const ZRV2_curve_point& e0,
                                                 const ZRV2_curve_point& e1, zrv2_jacobian_sink jacobian,
                                                 zrv2_vector& step_limits) {
  // A straight tangency measures directions, which the set's scaling of the root leaves alone.
  ZRV2_offset_scale_column scale;
  if (straight_tangency != 0 || !zrv2_offset_scale_target(this, end_node(end), scale)) return;
  double a = 0.0, b = 0.0;
  if (zrv2_offset_scale_derivative(end_geometry(0), end_geometry(1), scale.root, e0, e1, parameter0.get(),
                                   parameter1.get(), scale.set_context->centre, d_node_->dimension_data(), a, b) == 0)
    return;
  // A circle end's alignment turns the whole measure by its third sign (m := s3 m + ...).
  if (zrv2_d_node_alignment_open(d_node_) == 0 && (is_circle_node(end_node(0)) || is_circle_node(end_node(1)))) {
    int s1 = 0, s2 = 0, s3 = 0;
    zrv2_decode_alignment_signs(zrv2_d_node_sense(d_node_, kSenseAlignment), s1, s2, s3);
    if (is_circle_node(end_node(0))) a *= s3;
    if (is_circle_node(end_node(1))) a *= s3;
  }
  // The column holds the scale factor times this length, so the derivative is divided by it and
  // the step limit multiplied. With a = 6, b = 0.5 and a length of 3 the entry is 2 and the limit
  // 1.5.
  const double l = rotation_scale_of(scale.set_context);
  zrv2_add_jacobian_entry(jacobian, row, scale.column, a / l);
  if (b > 0.0 && scale.column < step_limits.size()) step_limits[scale.column] = b * l;
}

// Writes the derivatives of all active equations. The contexts are shared by the measure and the
// normal conditions, so the measure's derivatives are computed and scattered completely before the
// first normal condition refills them.
void ZRV2_parametric_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  ZRV2_d_node* const d = d_node_;
  if (d == nullptr || end_node(0) == nullptr || end_node(1) == nullptr) return;
  ZRV2_dimension_data* const data = d->dimension_data();
  ZRV2_geometry_scalability s0, s1;
  fill_scalability(0, s0);
  fill_scalability(1, s1);
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  ZRV2_derivative_context* const c0 = end_context(0);
  ZRV2_derivative_context* const c1 = end_context(1);
  if (straight_tangency != 0) c0->straight_tangency_derivatives(*c1, e0, e1);
  else
    c0->parametric_derivatives(*c1, e0, e1, parameter0.get(), parameter1.get(), zrv2_d_node_sense(d, kSenseAlignment),
                               data, &s0, &s1);
  const int row = equation_index(0);
  if (row >= 0) {
    if (main_dropped == 0) {
      for (int k = 0; k < 2; ++k) {
        ZRV2_derivative_context* const c = k == 0 ? c0 : c1;
        ZRV2_derivative_context* solving = c;
        context_for_solving(end_node(k), c, solving);
        scatter_jacobian(jacobian, step_limits, row, end_node(k), solving);
      }
      for (int k = 0; k < 2; ++k) add_offset_scale_entry(k, row, e0, e1, jacobian, step_limits);
    }
    // With the main equation dropped these terms still land on the first equation (the normal
    // condition there), as the row has always written them.
    for (int k = 0; k < 2; ++k) {
      ZRV2_row_help_parameter* const r = record(k);
      if (!column_in(r, static_cast<int>(jacobian.cols()))) continue;
      const ZRV2_derivative_context* const c = k == 0 ? c0 : c1;
      if (is_free(r)) {
        zrv2_add_jacobian_entry(jacobian, row, r->column, c->parameter_derivative / scale_of(c));
        // The smallest limit wins, because the same parameter column can also be limited by a
        // normal condition.
        if (r->column < step_limits.size())
          step_limits[r->column] = std::min(step_limits[r->column], c->parameter_step_limit);
      } else if (r->placed != 0) {
        zrv2_add_jacobian_entry(jacobian, row, r->column, 1.0);
      }
    }
    add_value_variable_entry(d->variable_g_node(), jacobian, row);
    add_equal_group_entry(d, jacobian, row);
  }
  for (int end = 0; end < 2; ++end) {
    const int p = normal_position(end);
    const int n = p >= 0 ? equation_index(p) : -1;
    if (n >= 0) add_normal_condition_jacobian(end, n, e0, e1, jacobian, step_limits);
  }
}

// ---- step control ----

int ZRV2_parametric_row::check_parameter_bounds(zrv2_vector& step, int mode) {
  int hit = 0;
  for (int end = 0; end < 2; ++end)
    hit |= zrv2_help_parameter_check_bounds(*record(end), *end_context(end), step, mode);
  return hit != 0 ? 1 : 0;
}

// Takes the smaller of the two ends' factors and never returns more than 2, the starting value
// that stands when neither end asks for less.
double ZRV2_parametric_row::parameter_step_factor(zrv2_vector& step) {
  double f = 2.0;
  int met = 0;
  for (int end = 0; end < 2; ++end)
    f = std::min(f, zrv2_help_parameter_step_factor(*record(end), *end_context(end), step, met));
  // A parameter held at a corner opens the strategy entries that cross discontinuities.
  if (met != 0)
    if (ZRV2_subdiagram* const s = subdiagram()) s->parameter_bound_met = 1;
  return f;
}

// Moves the free parameters by their share of the step, brings curve parameters back into their
// limits and stores them in the dimension's help points. Fixed parameters skip the addition but
// are still limited and stored, so record and help point agree afterwards.
void ZRV2_parametric_row::apply_parameter_step(zrv2_vector& step) {
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (is_free(r) && column_in(r, static_cast<int>(step.size())))
      r->parameter += step[r->column] / scale_of(end_context(end));
    if (zrv2_is_curve_node(end_node(end)) == 0 || r->curve == nullptr) continue;
    double upper = 0.0, lower = 0.0;
    if (r->curve->cached_limits(upper, lower)) {
      // A record marked as changed goes exactly to the limit it met, end code 1 for the lower and
      // 2 for the upper, so that rounding in the step does not leave it just beside the limit.
      if (r->changed != 0) {
        if (r->end_code == 1) r->parameter = lower;
        if (r->end_code == 2) r->parameter = upper;
      }
      // With limits 0 and 1, a parameter of 0.9 and a step of 2 at scale 10 gives 1.1 and is cut
      // to 1. The inner max keeps the upper bound from falling below the lower one, which
      // std::clamp does not allow.
      r->parameter = std::clamp(r->parameter, lower, std::max(lower, upper));
    }
    zrv2_set_help_parameter(r->curve, data, r->parameter);
  }
}

void ZRV2_parametric_row::limit_parameter_step(zrv2_vector& step) {
  for (int end = 0; end < 2; ++end) zrv2_help_parameter_limit_step(*record(end), *end_context(end), step);
}

// Places the free parameters afresh from the geometry. Two free parameters are found together,
// since each foot depends on the other; a single one is found against the opposite geometry.
// Returns 0 when no placement is found, with the records unchanged because the search works on
// copies, and 1 when nothing is free.
int ZRV2_parametric_row::check_alignment() {
  if (d_node_ == nullptr) return 0;
  ZRV2_dimension_data* const data = d_node_->dimension_data();
  ZRV2_geometry* const g0 = end_geometry(0);
  ZRV2_geometry* const g1 = end_geometry(1);
  const bool free0 = is_free(parameter0.get()), free1 = is_free(parameter1.get());
  if (free0 && free1) {
    double t0 = parameter0->parameter, t1 = parameter1->parameter;
    if (zrv2_help_parameters_pair(t0, t1, g0, g1, data) == 0) return 0;
    parameter0->parameter = t0;
    parameter1->parameter = t1;
    zrv2_set_help_parameter(g0, data, t0);
    zrv2_set_help_parameter(g1, data, t1);
    return 1;
  }
  for (int end = 0; end < 2; ++end) {
    // The case of two free parameters has returned above, so at most one end gets past this test,
    // and the loop ends with it.
    if (!(end == 0 ? free0 : free1)) continue;
    ZRV2_geometry* const own = end == 0 ? g0 : g1;
    double t = record(end)->parameter;
    if (zrv2_measure_with_help_points(t, own, data, end == 0 ? g1 : g0) == 0) return 0;
    record(end)->parameter = t;
    zrv2_set_help_parameter(own, data, t);
    return 1;
  }
  return 1;
}

// ---- solve end ----

void ZRV2_parametric_row::finish_solve() {
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (r->column != -1) zrv2_set_help_parameter(r->curve, data, r->parameter);
  }
}

// Discards the stored offset of each numbered help point, provided the dimension has a help point
// on that curve.
void ZRV2_parametric_row::mark_parameters_changed() {
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  if (data == nullptr) return;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (r->column != -1 && r->curve != nullptr && data->has_help_point_on(r->curve) != 0)
      data->reset_current_offset_on(r->curve, 1);
  }
}

// Gives the value variable the measure that the geometry has now, with the same radius corrections
// as zrv2_parametric_main_measure. It uses the distance form even in a straight tangency row,
// where the equation itself measures an angle. Nodes that are not variables are ignored.
void ZRV2_parametric_row::report_value(ZRV2_g_node* variable) {
  auto* const v = dynamic_cast<ZRV2_variable_g_node*>(variable);
  if (v == nullptr || d_node_ == nullptr) return;
  const ZRV2_curve_point e0 = evaluate(0), e1 = evaluate(1);
  double m = zrv2_parametric_measure(end_geometry(0), end_geometry(1), e0, e1, parameter0.get(), parameter1.get(),
                                     d_node_->dimension_data());
  if (zrv2_d_node_alignment_open(d_node_) == 0) {
    int s1 = 0, s2 = 0, s3 = 0;
    zrv2_decode_alignment_signs(zrv2_d_node_sense(d_node_, kSenseAlignment), s1, s2, s3);
    if (is_circle_node(end_node(0))) m = s3 * m + s1 * radius_of(end_node(0));
    if (is_circle_node(end_node(1))) m = s3 * m - s2 * radius_of(end_node(1));
  }
  v->set_value(m);
}

// ---- records ----

ZRV2_row_help_parameter* ZRV2_parametric_row::help_parameter(int index) {
  return index == 0 || index == 1 ? record(index) : nullptr;
}

// The link decides which end is meant, so the two ends stay distinct even if both refer to the
// same geometry. A node other than this row's constraint, or a foreign link, gives null.
ZRV2_row_help_parameter* ZRV2_parametric_row::help_parameter_for(ZRV2_v_node* node, ZRV2_ap_node* link) {
  if (d_node_ == nullptr || node != static_cast<ZRV2_v_node*>(d_node_) || link == nullptr) return nullptr;
  if (link == static_cast<ZRV2_ap_node*>(d_node_->first_link())) return parameter0.get();
  if (link == static_cast<ZRV2_ap_node*>(d_node_->second_link())) return parameter1.get();
  return nullptr;
}

int ZRV2_parametric_row::help_parameter_count() {
  return (parameter0 != nullptr ? 1 : 0) + (parameter1 != nullptr ? 1 : 0);
}

// Finds the record through the root of an offset curve, not through the end node itself. If both
// ends share the root, the first end is returned.
ZRV2_row_help_parameter* ZRV2_parametric_row::help_parameter_of_node(ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  for (int end = 0; end < 2; ++end) {
    ZRV2_g_node* const g = end_node(end);
    if (g != nullptr && g->get_offset_root() == node) return record(end);
  }
  return nullptr;
}

// ---- discontinuities ----

int ZRV2_parametric_row::check_parameter_sides(int mode) {
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  for (int end = 0; end < 2; ++end) {
    ZRV2_geometry* const own = end_geometry(end);
    const int side = data != nullptr && own != nullptr ? zrv2_dimension_side_state(data, own) : ZRV_PN_DEFAULT;
    if (zrv2_help_parameter_check_side(*record(end), record(1 - end), end_geometry(1 - end), end == 0 ? 1 : 0, side,
                                       data, mode, nullptr) == 0)
      return 0;
  }
  return 1;
}

void ZRV2_parametric_row::reset_discontinuity_checks() {
  // A strategy that does not cross discontinuities pushes a held-open parameter across its corner at
  // the first failed side check. Outside a subdiagram the parameters may cross.
  ZRV2_subdiagram* const s = subdiagram();
  const int crossing = s == nullptr || s->bound_strategy != 0 ? 1 : 0;
  for (int end = 0; end < 2; ++end) zrv2_help_parameter_rearm_watch(*record(end), crossing);
}

void ZRV2_parametric_row::fix_parameter_sides() {
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  for (int end = 0; end < 2; ++end) {
    ZRV2_geometry* const own = end_geometry(end);
    const int side = data != nullptr && own != nullptr ? zrv2_dimension_side_state(data, own) : ZRV_PN_DEFAULT;
    // An end with a chosen side keeps it; pushing it across its corner would contradict the
    // dimension.
    if (side != ZRV_PN_DEFAULT) continue;
    zrv2_help_parameter_push_across(*record(end), record(1 - end), end_geometry(1 - end), end == 0 ? 1 : 0, data);
  }
}

void ZRV2_parametric_row::finalise_parameters() {
  for (int end = 0; end < 2; ++end) zrv2_help_parameter_finalise(*record(end));
}

// Releases the parameters that were fixed when they met a limit, so that they can take part in the
// solve again, and reports whether there were any.
int ZRV2_parametric_row::clear_parameter_changed() {
  int any = 0;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (r->changed == 0) continue;
    r->changed = 0;
    r->fixed = 0;
    any = 1;
  }
  return any;
}

// Reads again the parameters that stand at a corner after dropping their stored offset, as the
// foot may lie on the other side. Limited to numbered records that are marked for fixing at a
// limit and have a help point. Returns 1 if at least one was read again.
int ZRV2_parametric_row::reset_parameter_at_discontinuity() {
  ZRV2_dimension_data* const data = d_node_ != nullptr ? d_node_->dimension_data() : nullptr;
  if (data == nullptr) return 0;
  int result = 0;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    ZRV2_geometry* const curve = r->curve;
    if (r->column == -1 || r->fix_at_limit == 0 || curve == nullptr || data->has_help_point_on(curve) == 0) continue;
    ZRV2_help_point* const h = data->help_point_on(curve);
    if (h == nullptr || curve->solve_state == nullptr) continue;
    double t = 0.0;
    {
      // The phase is changed for this one read; the block closes before the second read below,
      // which therefore runs in the caller's phase.
      ZRV2_scoped_phase phase(0, curve->solve_state, 1);
      t = h->parameter(curve->solve_state, 1);
    }
    // Only a corner re-reads the parameter: across a smooth joint both sides give the same foot.
    if (discontinuity_kind_at(curve, t) != ZRV2_DISCON_CORNER) continue;
    // The offset has to be reset before the parameter is read, otherwise the read would still
    // start from the old offset.
    data->reset_current_offset_on(curve, 1);
    r->parameter = h->parameter(curve->solve_state, 1);
    result = 1;
  }
  return result;
}

// Helps a tangency between two curves to start when both help points lie where the first
// derivative vanishes, since no tangent exists there to compare. One parameter is moved a little
// to a place where its curve has a direction. As a side effect, parameters are normalised even
// when no move follows.
void ZRV2_parametric_row::check_tangent_side() {
  ZRV2_d_node* const d = d_node_;
  if (d == nullptr || d->kind != TANGENT) return;
  ZRV2_geometry* const g[2] = {end_geometry(0), end_geometry(1)};
  if (g[0] == nullptr || g[1] == nullptr || !is_curve_kind(g[0]->kind()) || !is_curve_kind(g[1]->kind())) return;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    r->parameter = g[end]->normalise_parameter(r->parameter);
    ZRV2_vector_2d p, d1;
    g[end]->evaluate(r->parameter, &p, &d1, nullptr, 1, ZRV_PN_DEFAULT);
    if (std::hypot(d1.x, d1.y) > kRelativeTolerance) return;  // only both help points stationary
  }
  ZRV2_dimension_data* const data = d->dimension_data();
  ZRV2_solve_state* const state = g[0]->solve_state;
  if (data == nullptr || state == nullptr) return;
  // The records' parameters serve as a fallback for a curve on which the dimension has no help
  // point.
  double u[2] = {record(0)->parameter, record(1)->parameter};
  {
    const int phase = state->phase == 4 || state->phase == 5 || state->phase == 8 ? 4 : 1;
    ZRV2_scoped_phase scoped(phase, state, 1);
    for (int end = 0; end < 2; ++end)
      if (ZRV2_help_point* const h = data->help_point_on(g[end])) u[end] = h->parameter(state, 1);
  }
  // Tries a move of w for one end. It is accepted if the curve has a tangent at the new place and
  // is still stationary at the same distance on the opposite side, so the move leaves a stationary
  // stretch at its edge. Fixed and placed parameters are not moved.
  const auto try_move = [&](int end, double w) {
    ZRV2_row_help_parameter* const r = record(end);
    if (r->fixed != 0 || r->placed != 0) return false;
    ZRV2_geometry* const curve = g[end];
    double upper = 0.0, lower = 0.0;
    const bool bounded = curve->cached_limits(upper, lower);
    // On an unbounded curve the parameter is wrapped into one period; on a bounded one it must lie
    // within the limits. The second fmod folds negative values: for a period of 4 from 0, -0.5
    // becomes 3.5 and 4.5 becomes 0.5.
    const auto admit = [&](double x, double& out) {
      if (!bounded) {
        const double period = upper - lower;
        if (period > 0.0) x = lower + std::fmod(std::fmod(x - lower, period) + period, period);
        out = x;
        return true;
      }
      out = x;
      return x >= lower && x <= upper;
    };
    // The distance w is applied in the mapped parameter and the results are mapped back, so the
    // two trial places are symmetric in the mapped parameter.
    const double c = curve->map_parameter_out(u[end]);
    double dd = 0.0, gg = 0.0;
    if (!admit(curve->map_parameter_in(c + w), dd) || !admit(curve->map_parameter_in(c - w), gg)) return false;
    ZRV2_vector_2d p, at_d, at_g;
    curve->evaluate(dd, &p, &at_d, nullptr, 1, ZRV_PN_DEFAULT);
    curve->evaluate(gg, &p, &at_g, nullptr, 1, ZRV_PN_DEFAULT);
    if (!(std::hypot(at_d.x, at_d.y) > kRelativeTolerance) || std::hypot(at_g.x, at_g.y) > kRelativeTolerance)
      return false;
    r->parameter = dd;
    return true;
  };
  const double w0 = kTangentStepTolerances * g[0]->parameter_tolerance();
  const double w1 = kTangentStepTolerances * g[1]->parameter_tolerance();
  // The first move that succeeds ends the search.
  static_cast<void>(try_move(0, w0) || try_move(0, -w0) || try_move(1, w1) || try_move(1, -w1));
}

// Clears the pending jump of both ends and reports whether one was set. The jumps are not carried
// out here; reset_parameter_cache does that.
int ZRV2_parametric_row::clear_parameter_flag() {
  int any = 0;
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (r->jump_pending != 0) any = 1;
    r->jump_pending = 0;
  }
  return any;
}

void ZRV2_parametric_row::reset_parameter_cache() {
  for (int end = 0; end < 2; ++end) zrv2_help_parameter_carry_out_jump(*record(end));
}

// Drops the records' pointers to discontinuities so that none is kept beyond the solve.
void ZRV2_parametric_row::end_solve() {
  for (int end = 0; end < 2; ++end) record(end)->gap_discontinuity = nullptr;
}

void ZRV2_parametric_row::dependence_info(int side_word) {
  for (int end = 0; end < 2; ++end) record(end)->side_match = static_cast<std::uint32_t>(side_word);
}

// ---- second derivatives ----

void ZRV2_parametric_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  ZRV2_d_node* const d = d_node_;
  if (d == nullptr || position < 0 || position >= entry_count() || equation_index(position) < 0) return;
  ZRV2_g_node* const n[2] = {end_node(0), end_node(1)};
  if (n[0] == nullptr || n[1] == nullptr) return;
  ZRV2_dimension_data* const data = d->dimension_data();
  ZRV2_derivative_context* const c[2] = {end_context(0), end_context(1)};
  const ZRV2_curve_point e[2] = {evaluate(0), evaluate(1)};
  const bool carried[2] = {is_set_carried(n[0]) != 0, is_set_carried(n[1]) != 0};
  zrv2_hessian_block h00 = {}, h11 = {}, h01 = {};
  if (position == main_position()) {
    // The chain rule for second derivatives also needs first derivatives by the geometry's own
    // freedoms. They are filled again without scalability before a set-carried end is converted.
    if (carried[0] || carried[1])
      c[0]->parametric_derivatives(*c[1], e[0], e[1], parameter0.get(), parameter1.get(),
                                   zrv2_d_node_sense(d, kSenseAlignment), data, nullptr, nullptr);
    c[0]->parametric_second_derivatives(*c[1], e[0], e[1], parameter0.get(), parameter1.get(), data, h00, h11, h01);
  } else {
    // The condition of parameter 0 (of parameter 1 when record 0 is fixed or held), or of parameter 1.
    int x = position == normal_position(1) ? 1 : 0;
    // If parameter 0 is fixed or placed, the condition found at this position is taken as that of
    // parameter 1.
    if (x == 0 && (parameter0->fixed != 0 || parameter0->placed != 0)) x = 1;
    const int y = 1 - x;
    int parallel = 0, other_open = 0;
    normal_switches(x, parallel, other_open);
    if (carried[0] || carried[1]) {
      ZRV2_geometry_scalability none_x, none_y;
      zrv2_curve_pair_distance_rows(*c[x], *c[y], e[x], e[y], parallel, 0, other_open, &none_x, &none_y, data, nullptr);
    }
    zrv2_hessian_block hxy = {};
    c[x]->normal_condition_second_derivatives(*c[y], e[x], e[y], record(x), record(y), x == 0 ? h00 : h11,
                                              x == 0 ? h11 : h00, hxy, position == normal_position(1) ? 1 : 0);
    // The kernel returns the mixed block with x's freedoms as rows, while h01 needs those of end
    // 0. For x = 1 it is transposed, so hxy[2][5] becomes h01[5][2].
    for (int i = 0; i < kSecondDerivativeBlock; ++i)
      for (int j = 0; j < kSecondDerivativeBlock; ++j) h01[i][j] = x == 0 ? hxy[i][j] : hxy[j][i];
  }

  // The help-parameter entries are read from the blocks before they are turned into set freedoms.
  int index[2];
  // Place of the help parameter within a block of second derivatives, which depends on the kind of
  // geometry.
  for (int end = 0; end < 2; ++end) index[end] = zrv2_help_parameter_index(kind_of(n[end]));
  zrv2_hessian_block own[2] = {}, cross = {};
  for (int i = 0; i < kSecondDerivativeBlock; ++i)
    for (int j = 0; j < kSecondDerivativeBlock; ++j) {
      own[0][i][j] = h00[i][j];
      own[1][i][j] = h11[i][j];
      cross[i][j] = h01[i][j];
    }

  const ZRV2_derivative_context* solving[2] = {c[0], c[1]};
  ZRV2_subdiagram* const s = subdiagram();
  for (int end = 0; end < 2; ++end) {
    if (!carried[end]) continue;
    ZRV2_g_node* const source = n[end]->get_copy_source();
    ZRV2_g_node* const set = source != nullptr ? source->containing_set(0) : nullptr;
    ZRV2_derivative_context* const set_context = set != nullptr ? zrv2_g_node_derivative_context(s, set) : nullptr;
    // Without a context for the set the block stays in the geometry's own freedoms, and solving
    // keeps pointing to the end's own context.
    if (set_context == nullptr) continue;
    zrv2_hessian_block out = {};
    zrv2_hessian_block& block = end == 0 ? h00 : h11;
    switch (set->kind()) {
      case kGKindSet:
        c[end]->hessian_to_set(*set_context, block, out);
        break;
      case kGKindScalableSet:
        c[end]->hessian_to_scalable_set(*set_context, block, out);
        break;
      case kGKindUniScalableSet:
        c[end]->hessian_to_uni_scalable_set(*set_context, block, out);
        break;
      default:
        // Continues with the next end, so the block of an unlisted kind of set is not overwritten
        // by the empty result.
        continue;
    }
    for (int i = 0; i < kSecondDerivativeBlock; ++i)
      for (int j = 0; j < kSecondDerivativeBlock; ++j) block[i][j] = out[i][j];
    // Set after the conversion has succeeded; the mixed terms and the scattering below rely on it
    // to know whose freedoms a block refers to.
    solving[end] = set_context;
  }
  // Converts the mixed block once both ends are settled, because each end may or may not have been
  // replaced by its set.
  add_set_cross_terms(*c[0], *c[1], *solving[0], *solving[1], h01);
  scatter_second_derivatives(hessian, step_limits, n[0], n[0], solving[0], solving[0], h00);
  scatter_second_derivatives(hessian, step_limits, n[1], n[1], solving[1], solving[1], h11);
  scatter_second_derivatives(hessian, step_limits, n[0], n[1], solving[0], solving[1], h01);

  // Writes a value and its mirror image, so both indices must fit the rows as well as the columns.
  // It replaces what is there, for entries that have a single source.
  const auto assign = [&hessian](int i, int k, double value) {
    if (i < 0 || k < 0 || i >= hessian.rows() || k >= hessian.cols() || k >= hessian.rows() || i >= hessian.cols())
      return;
    hessian(i, k) = value;
    hessian(k, i) = value;
  };
  // The adding counterpart, for columns that several terms share. It must not be called with equal
  // indices, as the diagonal would receive the value twice; the caller skips that case.
  const auto accumulate = [&hessian](int i, int k, double value) {
    if (i < 0 || k < 0 || i >= hessian.rows() || k >= hessian.cols() || k >= hessian.rows() || i >= hessian.cols())
      return;
    hessian(i, k) += value;
    hessian(k, i) += value;
  };
  for (int end = 0; end < 2; ++end) {
    ZRV2_row_help_parameter* const r = record(end);
    if (!is_free(r) || r->column < 0) continue;
    const double own_scale = scale_of(c[end]);
    const int m = index[end];
    // The parameter enters twice, so its scale is divided out twice: with a scale of 4, a second
    // derivative of 32 becomes 2.
    assign(r->column, r->column, own[end][m][m] / (own_scale * own_scale));
    for (int k = 0; k < 2; ++k) {
      ZRV2_subdiagram_g_record* const g = zrv2_row_record_of(this, n[k]);
      if (g == nullptr) continue;
      // The mixed terms by k's freedoms, as column m of a block whose rows are k's freedoms; a
      // set-carried geometry's are chained to its set's freedoms (the parameter is no set freedom,
      // its side of the chain is the identity).
      zrv2_hessian_block mixed = {};
      for (int f = 0; f < kSecondDerivativeBlock; ++f) {
        // The parameter's own diagonal term has already been written by assign and is left out
        // here.
        if (k == end && f == m) continue;
        // Within the same end the term comes from that end's block. Across the ends it comes from
        // the mixed block, whose rows belong to end 0, so the parameter's index is the row for end
        // 0 and the column for end 1.
        mixed[f][m] = k == end ? own[end][m][f] : end == 0 ? cross[m][f] : cross[f][m];
      }
      if (carried[k] && solving[k] != c[k]) {
        zrv2_hessian_block out = {};
        zrv2_cross_hessian_to_sets(*c[k], *c[end], *solving[k], *c[end], mixed, out);
        for (int i = 0; i < kSecondDerivativeBlock; ++i)
          for (int j = 0; j < kSecondDerivativeBlock; ++j) mixed[i][j] = out[i][j];
      }
      for (int f = 0; f < g->freedom_count && f < kSecondDerivativeBlock; ++f) {
        const int col = g->free_column(f);
        if (col < 0 || col == r->column) continue;
        // Both ends may be members of one set: their terms add up at the set's columns.
        accumulate(r->column, col, mixed[f][m] / own_scale);
      }
    }
    // The term between the two parameters belongs to both ends but is written once, while handling
    // end 1, and each parameter contributes its own scale. With scales 2 and 4 a value of 16
    // becomes 2.
    if (end == 1 && is_free(parameter0.get()) && parameter0->column >= 0)
      assign(parameter0->column, r->column, cross[index[0]][m] / (scale_of(c[0]) * own_scale));
  }
}
