// Equal-derivative constraints and their members.

#include "nodes/constraints/equal_derivative_d_node.h"

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/pair_orientation.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Only ends that pass this test have their help point read or compared; a null node or one without
// geometry fails it.
bool is_curve(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr && geometry->reference_kind() == 3;
}

// A missing node answers false, the same as a driven one. Callers that have to tell the two apart
// test for null first.
bool is_free(const ZRV2_p_node* p) { return p != nullptr && p->fixity == 0; }

// Signed curvature, positive when the curve turns left. For d1 = (2, 0) and d2 = (0, 4) it is 8 /
// 8 = 1. The negated comparison sends a zero or NaN speed to 0.0 instead of dividing by it.
double curvature_of(const ZRV2_vector_2d& d1, const ZRV2_vector_2d& d2) {
  const double speed = std::hypot(d1.x, d1.y);
  if (!(speed > 0.0)) return 0.0;
  return (d1.x * d2.y - d1.y * d2.x) / (speed * speed * speed);
}

// The parameter near `start` where the curve's first (kind DERIVATIVE1) or second derivative equals
// `target`: Gauss-Newton on the squared difference. 1 with the parameter written when it converged.
int vector_condition_parameter(double& out, ZRV2_geometry* curve, double start, const ZRV2_vector_2d& target, int kind,
                               double tolerance) {
  constexpr int kSteps = 50;
  constexpr double kStep = 1e-6;  // parameter step of the forward-difference slope
  auto value = [&](double t) {
    ZRV2_vector_2d d1, d2;
    curve->evaluate(t, nullptr, &d1, &d2, 1, 0);
    return kind == DERIVATIVE1 ? d1 : d2;
  };
  double t = start;
  for (int i = 0; i < kSteps; ++i) {
    const ZRV2_vector_2d v = value(t);
    const ZRV2_vector_2d r(v.x - target.x, v.y - target.y);
    // The residual is tested before any step, so a start that already meets the condition comes
    // back unchanged. The output is written only here, hence a failed search leaves the caller's
    // value alone.
    if (std::hypot(r.x, r.y) < tolerance) {
      out = t;
      return 1;
    }
    const ZRV2_vector_2d ahead = value(t + kStep);
    const ZRV2_vector_2d slope((ahead.x - v.x) / kStep, (ahead.y - v.y) / kStep);
    const double norm = slope.x * slope.x + slope.y * slope.y;
    // With a vanishing slope the condition does not react to the parameter and the step would
    // divide by zero, so the search gives up.
    if (!(norm > 0.0)) return 0;
    // Least-squares step: the residual is projected on the slope, because one parameter has to
    // serve two components. With r = (0.2, 0) and slope = (2, 0) the parameter moves back by 0.4 /
    // 4 = 0.1.
    t -= (r.x * slope.x + r.y * slope.y) / norm;
    if (!std::isfinite(t)) return 0;
  }
  return 0;
}

}  // namespace

// ---- the constraint ----

ZRV2_equal_derivative_d_node::ZRV2_equal_derivative_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list,
                                                           int kind_, void* application_pointer)
    : ZRV2_d_node(nullptr, a, b, list, kind_, application_pointer, 0) {}

// Both ends name the same node here, so the two ends can be told apart only by their end links,
// not by their geometry node.
ZRV2_equal_derivative_d_node::ZRV2_equal_derivative_d_node(ZRV2_g_node* c, ZRV2_node_list* list, int kind_,
                                                           void* application_pointer)
    : ZRV2_d_node(nullptr, c, c, list, kind_, application_pointer, 0) {}

ZRV2_equal_derivative_d_node::~ZRV2_equal_derivative_d_node() = default;

// The group's status is on the G_* scale and has to be converted before it can be combined with
// the constraint's own. Before expansion there is no group and the own answer stands.
int ZRV2_equal_derivative_d_node::combined_public_status(int value) {
  const int own = ZRV2_d_node::combined_public_status(value);
  if (equality_group == nullptr) return own;
  return zrv2_combine_public_status(own, zrv2_d_status_of_g_status(equality_group->public_status));
}

void ZRV2_equal_derivative_d_node::reattach_ends() {
  // Cleared before the base step, so that re-attachment does not run with the group of the
  // previous expansion still named. The group is not owned and is merely forgotten.
  equality_group = nullptr;
  ZRV2_d_node::reattach_ends();
}

int ZRV2_equal_derivative_d_node::get_two_values(double* first, double* second) {
  ZRV2_dimension_data* const data = dimension_data();
  ZRV2_geometry* const a = first_end != nullptr ? first_end->geometry_object() : nullptr;
  ZRV2_geometry* const b = second_end != nullptr ? second_end->geometry_object() : nullptr;
  if (data == nullptr || a == nullptr || b == nullptr) return 0;
  ZRV2_help_point* const ha = help_point_object(first_link());
  ZRV2_help_point* const hb = help_point_object(second_link());
  // An end counts as placed only when it is a curve, so a help point on any other geometry is
  // disregarded.
  const bool placed_a = is_curve(first_end) && ha != nullptr && ha->is_placed() != 0;
  const bool placed_b = is_curve(second_end) && hb != nullptr && hb->is_placed() != 0;
  double ta = placed_a ? zrv2_d_node_help_point_of_link(this, first_link()) : 0.0;
  double tb = placed_b ? zrv2_d_node_help_point_of_link(this, second_link()) : 0.0;
  int found = 1;
  // Three cases need computing: with neither end placed both parameters are solved together, with
  // one placed only the other is solved. For a line and a curve with a placed help point, the
  // curve's parameter is read and the line's side goes through the pair query.
  if (!placed_a && !placed_b) {
    found = zrv2_curve_pair_condition_parameters(ta, tb, a, b, data, static_cast<int>(curvature_flag), nullptr);
  } else if (!placed_a) {
    found = zrv2_help_parameters_for_pair(ta, a, data, b, 1, static_cast<int>(curvature_flag), nullptr);
  } else if (!placed_b) {
    found = zrv2_help_parameters_for_pair(tb, b, data, a, 0, static_cast<int>(curvature_flag), nullptr);
  }
  // Both outputs are written only after success, so a caller never receives one new value beside
  // one old one. Either pointer may be null.
  if (found == 0) return 0;
  if (first != nullptr) *first = ta;
  if (second != nullptr) *second = tb;
  return 1;
}

void ZRV2_equal_derivative_d_node::update_alignment() {
  if (!has_help_points() || public_status != D_SOLVED) return;
  double ta = 0.0;
  double tb = 0.0;
  // Both parameters are obtained before either help point is written, so the second is not derived
  // from a first one that has already moved.
  if (get_two_values(&ta, &tb) == 0) return;
  ZRV2_help_point* const ha = help_point_object(first_link());
  ZRV2_help_point* const hb = help_point_object(second_link());
  if (ha != nullptr) ha->set_parameter(ta);
  if (hb != nullptr) hb->set_parameter(tb);
}

// One free parameter, or one tied node owned by something other than an equal-derivative member,
// is enough for false. An end without a p_node is skipped and does not count against the answer.
bool ZRV2_equal_derivative_d_node::parameters_tied_by_members() {
  if (!is_curve(first_end) || !is_curve(second_end)) return false;
  for (ZRV2_g_node* end : {first_end, second_end}) {
    ZRV2_p_node* const p = zrv2_find_p_node(end, this);
    if (p == nullptr) continue;
    if (is_free(p)) return false;
    ZRV2_stack<ZRV2_p_node> tied;
    zrv2_collect_group_p_nodes(p, tied, 0);
    for (std::size_t i = 0; i < tied.count(); ++i) {
      ZRV2_p_node* const q = tied.at(i);
      // The end's own p_node is only required to be driven; the check of the owning constraint
      // applies to the nodes tied to it.
      if (q == p) continue;
      ZRV2_v_node* const owner = q->constraint();
      ZRV2_d_node* const d = owner != nullptr ? owner->to_d_node() : nullptr;
      if (is_free(q) || d == nullptr || d->as_equal_der_d_node() == nullptr) return false;
    }
  }
  return true;
}

// ---- members ----

ZRV2_equal_der_d_node::ZRV2_equal_der_d_node(int member_kind, ZRV2_dimension* holder, ZRV2_g_node* first_end_,
                                             ZRV2_g_node* second_end_, ZRV2_ap_node* origin_end_link_,
                                             ZRV2_g_node* group, ZRV2_node_list* list, ZRV2_d_node* origin_)
    : ZRV2_equal_d_node(holder, first_end_, second_end_,
                        group != nullptr ? static_cast<ZRV2_equal_size*>(group->as_equal_size()) : nullptr, list,
                        member_kind, origin_),
      origin_end_link(origin_end_link_) {
  // A new member starts as aligned; is_opposite() reads this same flag and answers true only after
  // it has been cleared.
  if (dimension_data_ != nullptr) dimension_data_->set_flag(kEqualDerivativeAligned);
}

ZRV2_equal_der_d_node::~ZRV2_equal_der_d_node() = default;

// Null both when there is no origin and when the origin is of another type, so callers test the
// result before using its flag or links.
ZRV2_equal_derivative_d_node* ZRV2_equal_der_d_node::origin() const {
  return dynamic_cast<ZRV2_equal_derivative_d_node*>(origin_constraint);
}

// Tied constraints go first with PRUNED, while this member's end links are still active; the base
// step then deactivates them, applies the caller's status and runs the group cascade.
int ZRV2_equal_der_d_node::release_with_status(int status) {
  ZRV2_g_node* const curve = first_end;
  if (test_flag(ZRV2_d_node::kHelpParameterLinks) && curve != nullptr) {
    ZRV2_p_node* const p = zrv2_find_p_node(curve, this);
    ZRV2_v_node* const linked = p != nullptr ? p->fixing_constraint() : nullptr;
    // The p_node may name this member as its own fixing constraint; the comparison prevents
    // endless recursion in that case.
    if (linked != nullptr && linked != this) linked->release_with_status(PRUNED);
  }
  if (test_flag(ZRV2_d_node::kParameterValueMember) && curve != nullptr) {
    // Matches are gathered first and released after the walk, since releasing a constraint
    // deactivates end links of the very list being walked.
    ZRV2_stack<ZRV2_d_node> tied;
    zrv2_walk::for_all_links(curve->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || !zrv2_is_equal_parameter_value_member(d)) return;
      if (zrv2_walk::far_node(link) != second_end) return;
      // The value member must also hang on a p_node that belongs to this member; others between
      // the same two ends belong to someone else and stay.
      auto* const p = static_cast<ZRV2_p_node*>(d->get_equal_para_node());
      if (p != nullptr && p->constraint() == this) tied.push(d);
    });
    for (std::size_t i = tied.count(); i-- > 0;) tied.at(i)->release_with_status(PRUNED);
  }
  return ZRV2_equal_d_node::release_with_status(status);
}

ZRV2_v_node* ZRV2_equal_der_d_node::equal_derivative_partner() { return origin_constraint; }

void ZRV2_equal_der_d_node::set_data_option(int tag) {
  if (origin_constraint != nullptr) origin_constraint->set_data_option(tag);
  ZRV2_d_node::set_data_option(tag);
}

int ZRV2_equal_der_d_node::target_value(int*, double*) { return 0; }

// The base reset runs first, so the help point taken from the origin is what remains afterwards.
void ZRV2_equal_der_d_node::reset_dimension_data(int a) {
  ZRV2_d_node::reset_dimension_data(a);
  ZRV2_d_node* const from = origin_constraint;
  if (!has_help_points() || from == nullptr || first_end == nullptr) return;
  ZRV2_help_point* const own = help_point_object(first_link());
  // The origin's end is chosen by its link and not by the curve, because an origin between a curve
  // and itself has the same node at both ends.
  ZRV2_help_point* const source = from->help_point_object(static_cast<ZRV2_h_node*>(origin_end_link));
  if (own == nullptr || source == nullptr) return;
  // A help point already placed takes only the parameter; an unplaced one has nothing to keep and
  // is copied whole.
  if (own->is_placed() != 0) own->set_parameter(zrv2_d_node_help_point_of_link(from, origin_end_link));
  else own->copy_from(first_end->solve_state(), *source);
}

// Inverts the measurement: given the group's common quantity, it finds where on the curve this
// quantity occurs. The output is set to 0.0 at once and stays so on failure, so the return value
// has to be checked.
int ZRV2_equal_der_d_node::get_value_out(double* out) {
  if (out != nullptr) *out = 0.0;
  ZRV2_g_node* const group = get_equal_group_owner();
  ZRV2_geometry* const curve = first_end != nullptr ? first_end->geometry_object() : nullptr;
  ZRV2_dimension_data* const data = dimension_data();
  if (!has_help_points() || group == nullptr || curve == nullptr || data == nullptr) return 0;
  double t = 0.0;
  int found = 0;
  ZRV2_equal_derivative_d_node* const source = origin();
  // Without an equal-derivative origin the flag falls back to 1, the setting that compares
  // curvatures.
  const int flag = source != nullptr ? static_cast<int>(source->curvature_flag) : 1;
  // Direction and curvature are single numbers held in common_value; the other kinds compare whole
  // vectors held in common_vector and need the group's other form.
  if (kind == DERIV1_DIR || kind == CURVATURE) {
    auto* const size = static_cast<ZRV2_equal_size*>(group->as_equal_size());
    if (size == nullptr) return 0;
    found = zrv2_curve_value_condition_parameter(t, curve, data, size->common_value, flag, nullptr);
  } else {
    auto* const vector_group = static_cast<ZRV2_equal_der*>(group->as_equal_der());
    if (vector_group == nullptr) return 0;
    const double linear = zrv2_linear_resolution(first_end->context);
    // The search starts at the present help parameter, so it tends to the solution near it when
    // the curve meets the condition in several places.
    found = vector_condition_parameter(t, curve, zrv2_d_node_help_point_of_link(this, first_link()),
                                       vector_group->common_vector, kind, linear);
  }
  if (found == 0) return 0;
  if (out != nullptr) *out = t;
  return 1;
}

void ZRV2_equal_der_d_node::update_alignment() {
  if (!has_help_points() || public_status != D_SOLVED) return;
  double t = 0.0;
  if (get_value_out(&t) == 0) return;
  // Only the first end is moved, as the member measures on that curve; the partner member looks
  // after its own.
  if (ZRV2_help_point* const own = help_point_object(first_link())) own->set_parameter(t);
}

// The plain sense, without the rule for tied parameters and without storing it. An orientation of
// 1 gives 0 when the first end is a curve and 1 otherwise.
int ZRV2_equal_der_d_node::get_value_39() {
  ZRV2_geometry* const a = first_end != nullptr ? first_end->geometry_object() : nullptr;
  ZRV2_geometry* const b = second_end != nullptr ? second_end->geometry_object() : nullptr;
  return zrv2_pair_orientation(a, b) - (is_curve(first_end) ? 1 : 0);
}

int ZRV2_equal_der_d_node::compute_orientation_sense() {
  ZRV2_geometry* const a = first_end != nullptr ? first_end->geometry_object() : nullptr;
  ZRV2_geometry* const b = second_end != nullptr ? second_end->geometry_object() : nullptr;
  const int o = zrv2_pair_orientation(a, b);
  ZRV2_equal_derivative_d_node* const source = origin();
  int sense = o - (is_curve(first_end) ? 1 : 0);
  // When the members tie both parameters, the sense is given to one member only. With an
  // orientation of 1, the member at the origin's first link gets 1 and its partner 0, where the
  // plain rule would give both 0.
  if ((kind == DERIV1_DIR || kind == DERIVATIVE1) && source != nullptr && source->parameters_tied_by_members())
    sense = origin_end_link == source->first_link() ? o : 0;
  refreshed_sense = sense;
  return sense;
}

bool ZRV2_equal_der_d_node::equal_derivative_residual(double t1, double t2, double linear_tolerance,
                                                      double angular_tolerance) {
  ZRV2_geometry* const curve = first_end != nullptr ? first_end->geometry_object() : nullptr;
  if (curve == nullptr) return false;
  ZRV2_vector_2d p1, p2, a1, a2, b1, b2;
  curve->evaluate(t1, &p1, &a1, &a2, 1, 0);
  curve->evaluate(t2, &p2, &b1, &b2, 1, 0);
  // The points have to coincide before any derivative is compared. Written as a negated
  // comparison, the test also rejects a NaN distance.
  if (!(std::hypot(p1.x - p2.x, p1.y - p2.y) < linear_tolerance)) return false;
  switch (kind) {
    case DERIV1_DIR: {
      double difference = std::atan2(a1.y, a1.x) - std::atan2(b1.y, b1.x);
      // Brings the difference into the range from -pi to pi, so directions on either side of the
      // cut compare as close. Angles 3.1 and -3.1 differ by 6.2, which becomes about -0.083.
      difference = std::remainder(difference, zrv2_numeric::kTwoPi);
      return std::fabs(difference) < angular_tolerance;
    }
    case CURVATURE: {
      double k1 = curvature_of(a1, a2);
      double k2 = curvature_of(b1, b2);
      ZRV2_equal_derivative_d_node* const source = origin();
      // With the flag at 0 the groups compare radii, so the curvatures are inverted: 0.5 and 0.25
      // become 2 and 4 and differ by 2, not by 0.25. The linear tolerance applies in both forms.
      if (source != nullptr && source->curvature_flag == 0) {
        k1 = k1 != 0.0 ? 1.0 / k1 : HUGE_VAL;
        k2 = k2 != 0.0 ? 1.0 / k2 : HUGE_VAL;
      }
      return std::fabs(k1 - k2) < linear_tolerance;
    }
    case DERIVATIVE1:
      // Compared by component, so the length of the vector counts as well as its direction, unlike
      // in the direction case above.
      return std::fabs(a1.x - b1.x) < linear_tolerance && std::fabs(a1.y - b1.y) < linear_tolerance;
    case DERIVATIVE2:
      return std::fabs(a2.x - b2.x) < linear_tolerance && std::fabs(a2.y - b2.y) < linear_tolerance;
    default:
      return false;
  }
}

bool ZRV2_equal_der_d_node::same_help_point_on(ZRV2_d_node* other, ZRV2_g_node* curve) {
  return zrv2_same_help_point_on(this, other, curve);
}

void ZRV2_equal_der_d_node::take_help_point_from(ZRV2_equal_der_d_node* other) {
  if (other == nullptr || !is_curve(first_end)) return;
  ZRV2_p_node* const mine = zrv2_find_p_node(first_end, this);
  ZRV2_p_node* const theirs = zrv2_find_p_node(first_end, other);
  // The exchange happens only from a free parameter to a driven one; in any other combination this
  // member already has what it needs or there is nothing to take.
  if (mine == nullptr || theirs == nullptr || is_free(mine) || !is_free(theirs)) return;
  mine->toggle_help_parameter();
  mine->prepare_help_parameter(first_end->dimension_system(), first_end->context);
  ZRV2_help_point* const own = help_point_object(first_link());
  ZRV2_help_point* const source = other->help_point_object(other->first_link());
  // Copied last, so the other member's help point is what remains after the parameter was toggled
  // and prepared.
  if (own != nullptr && source != nullptr) own->copy_from(first_end->solve_state(), *source);
}

// The result is 0, 1 or 2. A null partner, a member without a first end and an end without a
// p_node each add nothing.
int ZRV2_equal_der_d_node::free_parameter_count(ZRV2_equal_der_d_node* partner) {
  int count = 0;
  for (ZRV2_equal_der_d_node* m : {this, partner}) {
    if (m == nullptr || m->first_end == nullptr) continue;
    if (is_free(zrv2_find_p_node(m->first_end, m))) ++count;
  }
  return count;
}

// A member without dimension data is reported as not opposite.
bool ZRV2_equal_der_d_node::is_opposite() {
  ZRV2_dimension_data* const data = dimension_data();
  return data != nullptr && !data->test_flag(kEqualDerivativeAligned);
}

bool zrv2_same_help_point_on(ZRV2_d_node* a, ZRV2_d_node* b, ZRV2_g_node* g) {
  if (a == nullptr || b == nullptr || g == nullptr) return false;
  if (!is_curve(g)) return true;
  ZRV2_p_node* const pa = zrv2_find_p_node(g, a);
  ZRV2_p_node* const pb = zrv2_find_p_node(g, b);
  if (pa == nullptr || pb == nullptr) return false;
  // The side states are compared before the parameters: two help points at one parameter but with
  // different states are not the same.
  if (zrv2_p_node_help_point_state(pa) != zrv2_p_node_help_point_state(pb)) return false;
  // If either parameter is driven, membership in one equal-parameter group decides and the current
  // numbers are not consulted. Only two free parameters are compared by value, for instance 0.5
  // and 0.5000001 match under a tolerance of 1e-6.
  if (!is_free(pa) || !is_free(pb)) return pa->same_equal_parameter_group(pb, 0) != 0;
  ZRV2_geometry* const curve = g->geometry_object();
  return std::fabs(pa->current_parameter() - pb->current_parameter()) < curve->parameter_tolerance();
}

// Looks only forward in the list. New members are linked at the front, so in a group built from M1
// and then M2 the order is M2, M1: M2 answers M1, while M1 at the tail has no next link and
// answers null.
ZRV2_d_node* zrv2_equal_group_reference(ZRV2_d_node* member) {
  ZRV2_d_node* const base = member != nullptr ? member->as_equal_d_node() : nullptr;
  auto* const equal = static_cast<ZRV2_equal_d_node*>(base);
  ZRV2_ap_node* const link = equal != nullptr ? static_cast<ZRV2_ap_node*>(equal->group_link) : nullptr;
  if (link == nullptr || link->next == nullptr) return nullptr;
  ZRV2_v_node* const next = static_cast<ZRV2_ap_node*>(link->next)->node();
  return next != nullptr ? next->to_d_node() : nullptr;
}
