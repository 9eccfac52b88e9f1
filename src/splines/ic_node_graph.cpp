// The graph nodes of one interpolation condition (constraints on a spline defined by its control
// points; auxiliary points, lines and variables of a spline defined by its conditions), the relations
// between the conditions of two splines, and the services that fix or move auxiliary nodes.

#include <algorithm>
#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/interp_var_g_node.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/p_node.h"
#include "splines/ic_node.h"
#include "sets/patterned_d_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

double length_of(const ZRV2_vector_2d& v) { return std::hypot(v.x, v.y); }

// A zero vector has no direction, so it yields (1, 0), which keeps lines built from a vanishing
// derivative well defined. (3, 4) has length 5 and gives (0.6, 0.8).
ZRV2_vector_2d unit_of(const ZRV2_vector_2d& v) {
  const double l = length_of(v);
  return l > 0.0 ? ZRV2_vector_2d(v.x / l, v.y / l) : ZRV2_vector_2d(1.0, 0.0);
}

// A stored link leads to the constraint that owns it. The result is null both for an absent link
// and for one whose node is not a constraint, so callers need a single null test.
ZRV2_d_node* constraint_of(const ZRV2_ap_node* link) {
  return link != nullptr && link->node() != nullptr ? link->node()->as_d_node() : nullptr;
}

// Everything a condition's build needs from its spline and system.
struct build_scope {
  ZRV2_spline_g_node* spline;
  ZRV2_idimension_system* system;
  ZRV2_geometry* curve;
  // Compared with target lengths when build_graph_nodes looks for zero second derivatives. The
  // other scopes in this file pass 0.0, because the constraint constructors below do not read it.
  double size_tolerance;
};

// The constraint is created against the system's internal list and reset for evaluation before
// anyone sees it. It comes without application data, which is why coincidences on the curve go
// through new_coincidence instead.
ZRV2_d_node* new_constraint(const build_scope& s, ZRV2_g_node* first, ZRV2_g_node* second, int kind) {
  auto* const d = new ZRV2_d_node(nullptr, first, second, &s.system->internal_d_list, kind, nullptr, 0);
  d->reset_for_evaluation(0);
  return d;
}

// The counterpart of new_constraint for kinds that measure the spline at a condition: the
// condition itself takes the place of a second geometry node.
ZRV2_interp_d_node* new_interp_constraint(const build_scope& s, ZRV2_ic_node* c, int kind) {
  auto* const d = new ZRV2_interp_d_node(c, s.spline, &s.system->internal_d_list, kind);
  d->reset_for_evaluation(0);
  return d;
}

// A solver-made POINT at p in the system's unknown list, its position cached.
ZRV2_g_node* new_point(const build_scope& s, const ZRV2_vector_2d& p, int identity_class, bool fixed) {
  std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(p, s.spline->solve_state(), s.spline->context);
  // release() hands the raw point over to the node, so the unique_ptr no longer deletes it when
  // this function returns.
  auto* const point = new ZRV2_g_node(made.release(), &s.system->unknown_list, kGKindPoint, s.spline->global_data,
                                      s.spline->context, ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy,
                                      ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  point->reset_for_evaluation(0);
  // Callers pass either a fresh class number from the system or -1, and the value replaces
  // whatever the reset left there. The order matters: setting it before reset_for_evaluation could
  // lose it.
  point->identity_class = identity_class;
  if (fixed) point->fixity = kFixityFixed;
  zrv2_cache_geometry_position(point->geometry_object());
  return point;
}

// Built like new_point, but without a fixed flag or an identity class: an auxiliary line starts
// free, and its direction is settled later through relations, a set or a direct move to the
// target.
ZRV2_g_node* new_line(const build_scope& s, const ZRV2_vector_2d& p, const ZRV2_vector_2d& direction) {
  std::unique_ptr<ZRV2_line> made =
      ZRV2_line::construct_from_point_direction(p, direction, s.spline->solve_state(), s.spline->context);
  auto* const line = new ZRV2_g_node(made.release(), &s.system->unknown_list, kGKindLine, s.spline->global_data,
                                     s.spline->context, ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy,
                                     ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  line->reset_for_evaluation(0);
  zrv2_cache_geometry_position(line->geometry_object());
  return line;
}

// A COINCIDENT constraint between the spline and `point` with its help point on the curve at t. A
// kit-made constraint has no application record to carry the help point: the coincidence gets a
// dimension record of its own that does, or its data would have none, its help parameter would be
// read as the curve's start and the condition would look unsatisfied wherever it is not at the start.
// The help parameter is held at t (driven) and prepared.
ZRV2_d_node* new_coincidence(const build_scope& s, ZRV2_g_node* point, double t) {
  return s.spline->add_help_point_coincidence(s.spline, point, t, &s.system->internal_d_list);
}

bool help_parameter_of(ZRV2_d_node* d, ZRV2_g_node* spline, double* t, bool* driven) {
  return zrv2_spline_help_parameter(d, spline, t, driven);
}

// The spline's existing COINCIDENT constraint to `node` (same coincidence class), or null.
ZRV2_d_node* coincidence_between(ZRV2_g_node* spline, ZRV2_g_node* node) {
  ZRV2_d_node* d = nullptr;
  // A zero result means no such constraint was found, so d is handed back only after a successful
  // search.
  if (spline->find_coincident_constraint(node, &d, nullptr) == 0) return nullptr;
  return d;
}

// Precondition: d is not null and one of its ends is the spline. The second link is returned
// whenever the first end is another node, without checking that the second end really is the
// spline.
ZRV2_h_node* spline_side_link(ZRV2_d_node* d, ZRV2_g_node* spline) {
  return d->first_end == spline ? d->first_link() : d->second_link();
}

}  // namespace

// Reads where on the curve a constraint's help point sits and whether it is held there. On every
// false return both outputs are left untouched, so a caller must test the result before using t or
// driven.
bool zrv2_spline_help_parameter(ZRV2_d_node* d, ZRV2_g_node* spline, double* t, bool* driven) {
  if (d == nullptr || spline == nullptr || t == nullptr || driven == nullptr) return false;
  if (d->first_end != spline && d->second_end != spline) return false;
  ZRV2_h_node* const link = d->first_end == spline ? d->first_link() : d->second_link();
  ZRV2_help_point* const help = link != nullptr ? d->help_point_object(link) : nullptr;
  if (help == nullptr) return false;
  *t = help->parameter(spline->solve_state(), 0);
  // The parameter nodes come back in end order, so the choice between them has to use the same
  // test as the link above. A spline end without a parameter node counts as not driven.
  ZRV2_p_node* first = nullptr;
  ZRV2_p_node* second = nullptr;
  zrv2_d_node_end_p_nodes(d, &first, &second);
  ZRV2_p_node* const p = d->first_end == spline ? first : second;
  // Driven: the help parameter is held where it is (its node fixed, state 0), not left to the solve.
  *driven = p != nullptr && p->is_fixed();
  return true;
}

// ---- Variables of the application ----

void ZRV2_ic_node::add_variable_constraints() {
  // Each variable the application attached to the condition gets a constraint that measures the
  // matching quantity. The two derivative types are split into x and y parts with one variable
  // each, while the scalar types use one variable and the condition's own constraint kind.
  // Coincidence types have nothing to tie.
  ZRV2_spline_g_node* const s = spline();
  ZRV2_idimension_system* const system = s != nullptr ? s->dimension_system() : nullptr;
  if (system == nullptr) return;
  const build_scope scope{s, system, s->geometry_object(), 0.0};
  auto tie = [&](ZRV2_g_node* node, int kind) {
    // Nodes that are absent or not variables are passed over silently, so a condition may have
    // one, both or neither of its variables tied.
    ZRV2_variable_g_node* const variable = node != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(node) : nullptr;
    if (variable == nullptr) return;
    ZRV2_interp_d_node* const d = new_interp_constraint(scope, this, kind);
    // The constraint becomes what drives the variable's value. has_live_variable_constraint later
    // follows this connection back from the variable to the constraint.
    variable->link_driving_node(d);
    if (ZRV2_dimension_data* const data = d->dimension_data()) data->set_flag(1u);
  };
  switch (type_) {
    case ZRV_BS_ITYPE_DERIV1:
      tie(first_variable, DERIVATIVE1X);
      tie(second_variable, DERIVATIVE1Y);
      break;
    case ZRV_BS_ITYPE_DERIV2:
      tie(first_variable, DERIVATIVE2X);
      tie(second_variable, DERIVATIVE2Y);
      break;
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_DIR:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      tie(first_variable, constraint_kind());
      break;
    default:
      break;
  }
}

// ---- Graph nodes ----

void ZRV2_ic_node::build_graph_nodes() {
  // Cleared before the early returns so that a rebuild does not keep a stale flag. After that the
  // application's variables are tied, and the spline's dependence decides the rest: a spline
  // defined by control points gets direct constraints, while one defined by its conditions gets
  // auxiliary nodes carrying the targets.
  degenerate = 0;
  ZRV2_spline_g_node* const s = spline();
  ZRV2_idimension_system* const system = s != nullptr ? s->dimension_system() : nullptr;
  ZRV2_geometry* const curve = s != nullptr ? s->geometry_object() : nullptr;
  if (system == nullptr || curve == nullptr) return;
  const ZRV2_solve_state* const state = s->solve_state();
  const build_scope scope{s, system, curve, zrv2_size_tolerance(state)};
  add_variable_constraints();
  ZRV2_vector_2d target;
  position(target, state);
  const bool always = duration_ == ZRV_BS_IDURATION_ALWAYS;
  // This tolerance compares curve parameters, whereas the scope's size tolerance compares lengths
  // of target vectors. The two are not interchangeable.
  const double tolerance = curve->parameter_tolerance();

  if (s->dependence != ZRV_BS_DEPENDENCE_INTERP) {
    // With control points defining the curve, a condition that does not hold always adds no nodes
    // beyond the application's variables. It still records a zero second derivative, since the
    // relate methods read that flag.
    if (!always) {
      if (type_ == ZRV_BS_ITYPE_DERIV2 && length_of(target) <= scope.size_tolerance) degenerate = 1;
      return;
    }
    switch (type_) {
      case ZRV_BS_ITYPE_COI: {
        // The point is fixed at the target and has a class of its own, so satisfying the
        // coincidence means moving the curve to the point at this parameter.
        ZRV2_g_node* const point = new_point(scope, target, system->new_class_number(), true);
        ZRV2_d_node* const d = new_coincidence(scope, point, parameter_);
        if (d != nullptr) constraint_link = spline_side_link(d, s);
        return;
      }
      case ZRV_BS_ITYPE_G_COI: {
        if (g_node_ == nullptr) return;
        ZRV2_d_node* d = coincidence_between(s, g_node_);
        double t = 0.0;
        bool driven = false;
        // An existing coincidence is reused only if its help point is held at this condition's
        // parameter. With the condition at 0.5, one held at 0.7 or one free to slide along the
        // curve does not express it, and a second coincidence is made. t is read only after the
        // lookup has succeeded.
        if (d == nullptr || !help_parameter_of(d, s, &t, &driven) || std::fabs(t - parameter_) > tolerance || !driven)
          d = new_coincidence(scope, g_node_, parameter_);
        if (d == nullptr) return;
        constraint_link = spline_side_link(d, s);
        // One constraint serves both roles here: it is the condition's constraint and also its
        // coincidence with the given node.
        coincidence_link = constraint_link;
        return;
      }
      case ZRV_BS_ITYPE_DERIV2:
        // The flag does not replace the constraint: control falls through, so a zero second
        // derivative is constrained like the other derivative types.
        if (length_of(target) <= scope.size_tolerance) degenerate = 1;
        [[fallthrough]];
      case ZRV_BS_ITYPE_DERIV1:
      case ZRV_BS_ITYPE_CURVATURE:
      case ZRV_BS_ITYPE_DERIV1_DIR:
      case ZRV_BS_ITYPE_DERIV1_LEN:
        constraint_link = new_interp_constraint(scope, this, constraint_kind())->first_link();
        return;
      default:
        return;
    }
  }

  // A spline defined by its conditions depends on auxiliary nodes that carry the targets.
  auto depend_on = [&](ZRV2_g_node* node) { return spline_side_link(new_constraint(scope, s, node, DEPENDENCE), s); };
  // The variable enters the unknown list and is tied to the spline by a DEPENDENCE. What is stored
  // is the link on the spline's side, from which the constraint can be recovered with
  // constraint_of, as fix_in_set does.
  auto new_variable = [&]() -> ZRV2_ap_node* {
    auto* const variable = new ZRV2_interp_var_g_node(&system->unknown_list, this, s->global_data, s->context);
    variable->reset_for_evaluation(0);
    return depend_on(variable);
  };
  // Conditions of other durations get their auxiliary nodes but no interpolation constraint, and
  // constraint_link is then left as it was.
  auto interp_constraint = [&]() {
    if (always) constraint_link = new_interp_constraint(scope, this, constraint_kind())->first_link();
  };
  // Point and direction are taken from the curve as it is now, not from the target, so the line
  // starts out consistent with the spline. move_auxiliaries_to_targets turns it to the target
  // direction.
  auto auxiliary_line = [&](int value_type) {
    const ZRV2_vector_2d p = zrv2_spline_value_for_type(curve, ZRV_BS_ITYPE_COI, parameter_);
    const ZRV2_vector_2d d = unit_of(zrv2_spline_value_for_type(curve, value_type, parameter_));
    auxiliary_link = depend_on(new_line(scope, p, d));
  };
  switch (type_) {
    case ZRV_BS_ITYPE_COI:
      auxiliary_link = depend_on(new_point(scope, target, -1, always));
      return;
    case ZRV_BS_ITYPE_G_COI: {
      if (g_node_ == nullptr) return;
      // A condition that always holds depends on the given node itself. Otherwise a free point at
      // the curve's present position stands in, so that the given node is not tied to the spline
      // by this condition.
      ZRV2_g_node* const auxiliary =
          always ? g_node_
                 : new_point(scope, zrv2_spline_value_for_type(curve, ZRV_BS_ITYPE_COI, parameter_), -1, false);
      auxiliary_link = depend_on(auxiliary);
      double lower = 0.0, upper = 0.0;
      // bounded_limits takes the upper limit first. With limits 0 and 1, a parameter of 1 counts
      // as an end and 0.5 does not; a curve without bounds has no ends, and its limits are not
      // compared.
      const bool at_end = curve->has_bounds() && curve->bounded_limits(upper, lower) &&
                          (std::fabs(parameter_ - lower) <= tolerance || std::fabs(parameter_ - upper) <= tolerance);
      ZRV2_d_node* d = coincidence_between(s, auxiliary);
      if (d != nullptr && at_end) {
        double t = 0.0;
        bool driven = false;
        // At an end of the curve the coincidence must be held at exactly that parameter, while in
        // the interior any coincidence already present is accepted. Clearing d only discards the
        // candidate so that a new one is made; the existing constraint stays in the graph.
        if (!help_parameter_of(d, s, &t, &driven) || std::fabs(t - parameter_) > tolerance || !driven) d = nullptr;
      }
      if (d == nullptr) d = new_coincidence(scope, auxiliary, parameter_);
      if (d != nullptr) coincidence_link = spline_side_link(d, s);
      return;
    }
    case ZRV_BS_ITYPE_DERIV2:
      // A zero vector has no direction for a line to carry, so two variables hold its x and y
      // parts instead. The presence of the second variable is what later tells fix_in_set and
      // move_auxiliaries_to_targets to treat the target by components.
      if (is_degenerate_deriv2() != 0) {
        degenerate = 1;
        first_variable_link = new_variable();
        second_variable_link = new_variable();
        interp_constraint();
        return;
      }
      // A nonzero second derivative is split in two: the line carries its direction and the single
      // variable its length. DERIV1 uses the same split.
      auxiliary_line(ZRV_BS_ITYPE_DERIV2);
      first_variable_link = new_variable();
      interp_constraint();
      return;
    case ZRV_BS_ITYPE_DERIV1:
      auxiliary_line(ZRV_BS_ITYPE_DERIV1);
      first_variable_link = new_variable();
      interp_constraint();
      return;
    case ZRV_BS_ITYPE_DERIV1_DIR:
      // Only the direction is prescribed, so there is a line but no variable for the length.
      auxiliary_line(ZRV_BS_ITYPE_DERIV1);
      interp_constraint();
      return;
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      // A single number is prescribed, so a variable suffices and there is no auxiliary geometry
      // for node_of to return through the auxiliary link.
      first_variable_link = new_variable();
      interp_constraint();
      return;
    default:
      return;
  }
}

namespace {

// Looks through every node connected to a spline for another spline with a DERIV2 condition whose
// parameter matches (within tau max(1, |t|)) and whose target is below the size tolerance.
class zero_second_derivative_search : public ZRV2_all_connected_data {
 public:
  zero_second_derivative_search(std::uint32_t* pool, ZRV2_spline_g_node* own_, double t_, double tau_,
                                double size_tolerance_)
      : ZRV2_all_connected_data(pool), own(own_), t(t_), tau(tau_), size_tolerance(size_tolerance_) {}

  int accept_g_node(ZRV2_g_node* node) override {
    // Once a match is found, further nodes are refused here and is_stopped reports the same
    // result, so the rest of the graph is not examined in vain.
    if (found) return 0;
    ZRV2_spline_g_node* const other = node != own ? zrv2_as_spline_node(node) : nullptr;
    if (other != nullptr && other != own && has_zero_deriv2(other)) found = true;
    return found ? 0 : 1;
  }
  int is_stopped(ZRV2_s_node*) override { return found ? 1 : 0; }

  bool found = false;

 private:
  bool has_zero_deriv2(ZRV2_spline_g_node* other) const {
    // The window grows with the parameter only above 1. For tau = 1e-8, t = 50 allows a difference
    // of 5e-7, while t = 0.2 still allows 1e-8, so small parameters do not shrink it towards zero.
    const double window = tau * std::max(1.0, std::fabs(t));
    const int n = other->interp_condition_count();
    for (int i = 0; i < n; ++i) {
      ZRV2_ic_node* const c = other->get_interp_condition(i, 0);
      if (c == nullptr || c->type() != ZRV_BS_ITYPE_DERIV2 || std::fabs(c->parameter() - t) > window) continue;
      ZRV2_vector_2d v;
      // The target is evaluated with the other spline's own solve state, not with that of the
      // spline which started the search.
      c->position(v, other->solve_state());
      if (length_of(v) < size_tolerance) return true;
    }
    return false;
  }

  ZRV2_spline_g_node* own;
  double t;
  double tau;
  double size_tolerance;
};

}  // namespace

// The condition's own target is tested first, because it needs no graph walk; only a target of
// noticeable size leads to the search for a joined spline. The type is not checked here, so the
// caller must already know that this is a DERIV2 condition.
int ZRV2_ic_node::is_degenerate_deriv2() {
  ZRV2_spline_g_node* const s = spline();
  const ZRV2_solve_state* const state = s != nullptr ? s->solve_state() : nullptr;
  const double size_tolerance = zrv2_size_tolerance(state);
  ZRV2_vector_2d target;
  position(target, state);
  if (length_of(target) < size_tolerance) return 1;
  // A spline joined to another through the graph inherits that spline's natural end: a zero second
  // derivative there at the same parameter.
  if (s == nullptr || s->context == nullptr) return 0;
  zero_second_derivative_search search(zrv2_walk::pool_of(s), s, parameter_, s->context->relative_tolerance,
                                       size_tolerance);
  // Without a mark bit the walk could not recognise nodes it has visited, so it is not started and
  // the condition counts as not degenerate.
  if (search.bit() == 0) return 0;
  // The explicit-stack runner has no depth limit of its own; the visit marks end the walk.
  zrv2_search_with_stack(s, &search, nullptr, 1, nullptr);
  return search.found ? 1 : 0;
}

// ---- Relations between the conditions of two splines ----

namespace {

// The node of a condition: its g_node, else its auxiliary node.
ZRV2_g_node* node_of(ZRV2_ic_node* c) { return c->g_node() != nullptr ? c->g_node() : c->spline_g_node_link(); }

// All four relate methods return 0 for such a pair. One condition that is not degenerate, or that
// does not always hold, is enough to let the relation go ahead.
bool both_degenerate_always(ZRV2_ic_node* a, ZRV2_ic_node* b) {
  return a->degenerate != 0 && b->degenerate != 0 && a->duration() == ZRV_BS_IDURATION_ALWAYS &&
         b->duration() == ZRV_BS_IDURATION_ALWAYS;
}

ZRV2_variable_g_node* as_variable(ZRV2_g_node* node) {
  return node != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(node) : nullptr;
}

// True when the two variables are terms of one equation.
bool share_equation(ZRV2_variable_g_node* a, ZRV2_variable_g_node* b) {
  // Two variables share an equation when some link of one leads to the same node as some link of
  // the other. The test keeps repeated passes from adding the same equation again and reporting a
  // change each time.
  bool shared = false;
  zrv2_walk::for_all_links<ZRV2_ap_node>(a->cf_links, [&](ZRV2_ap_node* la) {
    zrv2_walk::for_all_links<ZRV2_ap_node>(b->cf_links, [&](ZRV2_ap_node* lb) {
      if (la->node() != nullptr && la->node() == lb->node()) shared = true;
    });
  });
  return shared;
}

// Equates A's and B's variables pairwise (second coefficient `sign`); 1 when an equation was added.
int equate_variables(ZRV2_ic_node* a, ZRV2_ic_node* b, double sign) {
  ZRV2_spline_g_node* const s = a->spline();
  ZRV2_idimension_system* const system = s != nullptr ? s->dimension_system() : nullptr;
  if (system == nullptr) return 0;
  int added = 0;
  ZRV2_g_node* const pairs[2][2] = {{a->first_v_node(), b->first_v_node()}, {a->second_v_node(), b->second_v_node()}};
  for (const auto& pair : pairs) {
    ZRV2_variable_g_node* const va = as_variable(pair[0]);
    ZRV2_variable_g_node* const vb = as_variable(pair[1]);
    // A pair is skipped if either side lacks the variable, so conditions with one variable get one
    // equation and those with two can get two.
    if (va == nullptr || vb == nullptr || share_equation(va, vb)) continue;
    // The equation reads va + sign * vb = 0. With sign -1 the variables are equal; with sign 1
    // they are opposite, so va = 2.5 requires vb = -2.5.
    auto* const equation = new ZRV2_e_node(&system->internal_e_list, 0.0);
    va->add_equation_term(equation, 1.0);
    vb->add_equation_term(equation, sign);
    added = 1;
  }
  return added;
}

// Pattern steps beyond this are no instance of a real pattern (and would not fit the multiplier).
constexpr double kMaxPatternSteps = 1.0e6;

bool can_relate(ZRV2_g_node* a, ZRV2_g_node* b) {
  const bool a_fixed = a->is_fixed_or_frozen() != 0;
  const bool b_fixed = b->is_fixed_or_frozen() != 0;
  return (a_fixed && b_fixed) || !a_fixed || !b_fixed;
}

}  // namespace

int ZRV2_ic_node::relate_identical(ZRV2_ic_node* other) {
  if (other == nullptr || type_ != other->type() || both_degenerate_always(this, other)) return 0;
  ZRV2_g_node* const a = node_of(this);
  ZRV2_g_node* const b = node_of(other);
  ZRV2_spline_g_node* const s = spline();
  ZRV2_idimension_system* const system = s != nullptr ? s->dimension_system() : nullptr;
  int added = 0;
  if (a != nullptr && b != nullptr && system != nullptr && a != b && can_relate(a, b)) {
    const build_scope scope{s, system, s->geometry_object(), 0.0};
    if (a->kind() == kGKindPoint && b->kind() == kGKindPoint && !zrv2_walk::same_identity_class(a, b)) {
      // Two points are made one by a COINCIDENT, as every identity the rules add: the class numbering
      // follows identities of that kind only, and a constraint of kind IDENTICAL left the points in
      // two classes, so the join was made again (and reported as a change) on every pass.
      new_constraint(scope, a, b, COINCIDENT);
      added = 1;
    } else if (a->kind() == kGKindLine && b->kind() == kGKindLine &&
               !(a->direction_class > 0 && a->direction_class == b->direction_class)) {
      new_constraint(scope, a, b, PARALLEL);
      added = 1;
    }
  }
  // The variables are equated whether or not the nodes needed a relation. The result is 1 if
  // either step added something, which tells the caller that the graph changed.
  return equate_variables(this, other, -1.0) | added;
}

int ZRV2_ic_node::relate_symmetric(ZRV2_ic_node* other, ZRV2_g_node* axis) {
  if (other == nullptr || axis == nullptr || type_ != other->type() || both_degenerate_always(this, other)) return 0;
  ZRV2_g_node* const a = node_of(this);
  ZRV2_g_node* const b = node_of(other);
  ZRV2_spline_g_node* const s = spline();
  ZRV2_idimension_system* const system = s != nullptr ? s->dimension_system() : nullptr;
  if (a == nullptr || b == nullptr || system == nullptr) return 0;
  const build_scope scope{s, system, s->geometry_object(), 0.0};
  // Two points that are one, yet mirror images of each other, must lie on the axis. A COINCIDENT
  // with the axis states that, unless one exists already.
  if (a->kind() == kGKindPoint && b->kind() == kGKindPoint && zrv2_walk::same_identity_class(a, b)) {
    if (coincidence_between(a, axis) != nullptr) return 0;
    new_constraint(scope, a, axis, COINCIDENT);
    return 1;
  }
  const bool points = a->kind() == kGKindPoint && b->kind() == kGKindPoint && a != b;
  // Here any nonzero common direction class rules the lines out, in contrast to relate_identical,
  // which asks for a positive one.
  const bool lines = a->kind() == kGKindLine && b->kind() == kGKindLine && a != b &&
                     !(a->direction_class != 0 && a->direction_class == b->direction_class);
  if (!points && !lines) return 0;
  // Nodes already tied to each other (one class, a pattern path, or a symmetry about this axis)
  // would be over-defined by a second mirror relation.
  if (a->find_constraint_path(b, nullptr) != 0 || zrv2_has_symmetry_between(a, b, axis) != 0) return 0;
  ZRV2_d_node* const symmetric = a->new_constraint(b, SYMMETRIC, &system->internal_d_list, axis, 1, nullptr);
  if (symmetric == nullptr) return 0;
  // The auxiliary lines pass through curve points that their own conditions mirror already: only
  // the direction part of the line star is left to hold.
  if (lines && symmetric->as_symmetric_d_node() != nullptr) {
    auto* const mirror = static_cast<ZRV2_symmetric_d_node*>(symmetric->as_symmetric_d_node());
    // The star has to be built before it is looked up below, since reduce_by_end_kind works on the
    // finished star.
    zrv2_build_symmetry_star(mirror);
    ZRV2_g_node* const star = mirror->symmetry_star != nullptr ? mirror->symmetry_star->as_star_node() : nullptr;
    if (star != nullptr) static_cast<ZRV2_star_node*>(star)->reduce_by_end_kind();
  }
  return 1;
}

int ZRV2_ic_node::relate_patterned(ZRV2_ic_node* other, ZRV2_g_node* pattern, double instance_value) {
  if (other == nullptr || pattern == nullptr || type_ != other->type() || both_degenerate_always(this, other)) return 0;
  ZRV2_g_node* const a = node_of(this);
  ZRV2_g_node* const b = node_of(other);
  ZRV2_spline_g_node* const s = spline();
  ZRV2_idimension_system* const system = s != nullptr ? s->dimension_system() : nullptr;
  int added = 0;
  if (a != nullptr && b != nullptr && a != b && system != nullptr) {
    const bool lines = a->kind() == kGKindLine && b->kind() == kGKindLine;
    const bool points = a->kind() == kGKindPoint && b->kind() == kGKindPoint;
    // A linear pattern only translates, which leaves directions unchanged, so PARALLEL is enough
    // for lines and the number of steps does not matter. A circular pattern turns them, so those
    // lines need a patterned constraint, as points do under either pattern.
    if (lines && pattern->kind() == kGKindLinearPattern) {
      if (can_relate(a, b)) {
        const build_scope scope{s, system, s->geometry_object(), 0.0};
        new_constraint(scope, a, b, PARALLEL);
        added = 1;
      }
    } else if (points || (lines && pattern->kind() == kGKindCircularPattern)) {
      // b is a carried through the pattern by the instance value's whole number of steps.
      const bool movable = a->is_fixed_or_frozen() == 0 || b->is_fixed_or_frozen() == 0;
      // Small numerical error in the instance value is rounded away: 2.9999 becomes 3 steps. The
      // finite and range tests come before the cast to int, which would be undefined for a value
      // that does not fit.
      const double steps = std::round(instance_value);
      if (movable && std::isfinite(steps) && std::fabs(steps) <= kMaxPatternSteps &&
          a->find_constraint_path(b, nullptr) == 0 &&
          zrv2_add_patterned_d_node(a, b, pattern, static_cast<int>(steps), &system->internal_d_list) != nullptr)
        added = 1;
    }
  }
  return equate_variables(this, other, -1.0) | added;
}

// Relates sizes only: no constraint is made between the conditions' nodes, and types without a
// variable to compare return 0.
int ZRV2_ic_node::relate_equal(ZRV2_ic_node* other) {
  if (other == nullptr || type_ != other->type() || both_degenerate_always(this, other)) return 0;
  double sign = 0.0;
  switch (other->type()) {
    case ZRV_BS_ITYPE_DERIV1:
    case ZRV_BS_ITYPE_DERIV2:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      sign = -1.0;
      break;
    case ZRV_BS_ITYPE_CURVATURE:
      // Curvatures are related with opposite signs: 0.2 on one spline corresponds to -0.2 on the
      // other. Lengths of derivatives are simply equal.
      sign = 1.0;
      break;
    default:
      return 0;
  }
  return equate_variables(this, other, sign);
}

// ---- Other services ----

void ZRV2_ic_node::fix_in_set(ZRV2_g_node* set) {
  // Three steps make the condition part of the set: its auxiliary node joins, its variables are
  // given the target values by equations, and the dependences of the spline on these nodes are
  // then pruned.
  ZRV2_spline_g_node* const s = spline();
  ZRV2_idimension_system* const system = s != nullptr ? s->dimension_system() : nullptr;
  if (set == nullptr || system == nullptr) return;
  // The auxiliary node joins the set. One that another set holds already stays there and joins
  // through a stand-in: a copy in this set made one with it by an IDENTICAL.
  ZRV2_node_list* const members = set->member_list();
  ZRV2_g_node* const auxiliary = spline_g_node_link();
  if (auxiliary != nullptr && members != nullptr) {
    ZRV2_g_node* const holder = auxiliary->containing_set(0);
    if (holder == nullptr) {
      auxiliary->move_to_list(members, nullptr);
    } else if (holder != set) {
      auto* const clone = new ZRV2_clone_g_node(auxiliary, &system->unknown_list);
      clone->reset_for_evaluation(0);
      clone->add_constraint(IDENTICAL, auxiliary, &system->internal_d_list, nullptr, nullptr);
      clone->move_to_list(members, nullptr);
    }
  }
  ZRV2_vector_2d target;
  position(target, s->solve_state());
  auto fix_variable = [&](ZRV2_g_node* node, double value) {
    ZRV2_variable_g_node* const v = as_variable(node);
    if (v == nullptr) return;
    // With the constant as value and a coefficient of -1, the equation value - v = 0 fixes v. A
    // DERIV1 target of (3, 4) gives the variable the length 5.
    auto* const equation = new ZRV2_e_node(&system->internal_e_list, value);
    v->add_equation_term(equation, -1.0);
  };
  switch (type_) {
    case ZRV_BS_ITYPE_DERIV1:
      fix_variable(first_v_node(), length_of(target));
      break;
    case ZRV_BS_ITYPE_DERIV2:
      if (second_v_node() != nullptr) {
        fix_variable(first_v_node(), target.x);
        fix_variable(second_v_node(), target.y);
      } else {
        fix_variable(first_v_node(), length_of(target));
      }
      break;
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      fix_variable(first_v_node(), target.x);
      break;
    default:
      break;
  }
  // The dependences are released as PRUNED and left out of the count, now that the targets are
  // fixed by other means. constraint_link and coincidence_link are not in this list, so those
  // constraints stay in force.
  for (ZRV2_ap_node* link : {auxiliary_link, first_variable_link, second_variable_link}) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    d->release_with_status(PRUNED);
    d->set_not_counted_flag();
  }
}

// Writes the targets straight into the existing lines and variables. Unlike fix_in_set it adds no
// equations or constraints and changes no set membership, so the graph keeps its structure.
void ZRV2_ic_node::move_auxiliaries_to_targets() {
  ZRV2_spline_g_node* const s = spline();
  ZRV2_geometry* const curve = s != nullptr ? s->geometry_object() : nullptr;
  if (curve == nullptr) return;
  ZRV2_vector_2d target;
  position(target, s->solve_state());
  ZRV2_g_node* const auxiliary = spline_g_node_link();
  // These are the types whose auxiliary is a line. A DERIV2 with a second variable was built by
  // components and has no line to turn.
  const bool line_target = type_ == ZRV_BS_ITYPE_DERIV1 || type_ == ZRV_BS_ITYPE_DERIV1_DIR ||
                           (type_ == ZRV_BS_ITYPE_DERIV2 && second_v_node() == nullptr);
  if (line_target && auxiliary != nullptr && auxiliary->kind() == kGKindLine)
    if (ZRV2_geometry* const line = auxiliary->geometry_object())
      if (ZRV2_line* const l = dynamic_cast<ZRV2_line*>(line)) {
        // The line keeps passing through the curve point at this parameter and takes only its
        // direction from the target. A zero target gives the direction (1, 0) through unit_of.
        const ZRV2_vector_2d p = zrv2_spline_value_for_type(curve, ZRV_BS_ITYPE_COI, parameter_);
        const ZRV2_vector_2d d = unit_of(target);
        l->set_line_data(p.x, p.y, d.x, d.y);
      }
  auto set_value = [](ZRV2_g_node* node, double value) {
    if (ZRV2_variable_g_node* const v = as_variable(node)) v->value = value;
  };
  switch (type_) {
    case ZRV_BS_ITYPE_DERIV1:
      set_value(first_v_node(), length_of(target));
      break;
    case ZRV_BS_ITYPE_DERIV2:
      if (second_v_node() != nullptr) {
        set_value(first_v_node(), target.x);
        set_value(second_v_node(), target.y);
      } else {
        set_value(first_v_node(), length_of(target));
      }
      break;
    case ZRV_BS_ITYPE_CURVATURE:
    case ZRV_BS_ITYPE_DERIV1_LEN:
      set_value(first_v_node(), target.x);
      break;
    default:
      break;
  }
}

void ZRV2_ic_node::move_point_to_target() {
  if (type_ != ZRV_BS_ITYPE_COI) return;
  ZRV2_spline_g_node* const s = spline();
  ZRV2_d_node* const d = d_node();
  if (s == nullptr || d == nullptr) return;
  ZRV2_g_node* const point = d->first_end == s ? d->second_end : d->first_end;
  // Only a point made by the solver may be moved. A point belonging to the application keeps its
  // position even if it is the constraint's other end.
  if (point == nullptr || !point->is_internal() || point->kind() != kGKindPoint) return;
  ZRV2_vector_2d target;
  position(target, s->solve_state());
  if (ZRV2_geometry* const g = point->geometry_object()) g->set_point_data(target);
}

int ZRV2_ic_node::has_live_variable_constraint() {
  // Both the auxiliary variables and those attached by the application are examined, as a
  // constraint driving any of them matters to the condition.
  for (ZRV2_g_node* node : {first_v_node(), second_v_node(), first_variable, second_variable}) {
    ZRV2_variable_g_node* const v = as_variable(node);
    ZRV2_v_node* const driver = v != nullptr ? v->driving_node() : nullptr;
    ZRV2_d_node* const d = driver != nullptr ? driver->to_d_node() : nullptr;
    if (d == nullptr) continue;
    ZRV2_h_node* const first = d->first_link();
    ZRV2_h_node* const second = d->second_link();
    // One active end is enough for the constraint to count as live; only when both links are
    // missing or inactive does the loop go on to the next variable.
    if ((first != nullptr && first->is_active()) || (second != nullptr && second->is_active())) return 1;
  }
  return 0;
}
