// Equality group nodes: the value rules of the concrete kinds (distance, angle, direction,
// curvature and the derivative groups).

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/geometry/equal_dist_chain_g_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Dimension-data flag of an equal-derivative constraint asking for aligned tangents.
constexpr std::uint32_t kAlignmentFlag = 0x10;
// Dimension-data flag of an equal-curvature constraint comparing curvatures (clear: radii).
constexpr std::uint32_t kCurvatureFlag = 0x20;

// The member's quantity at the current positions (signed as the measurement gives it).
bool measure_member(ZRV2_equal_d_node* member, double* out) {
  // The null test comes first, so callers can pass the result of link->member() unchecked and read
  // false as "no measurement".
  return member != nullptr && member->constraint_error(out, 0, 1, 0) != 0;
}

// The member's dimension value (a PARAMETER_VALUE member keeps its help parameter alone).
void write_member_value(ZRV2_equal_d_node* member, double value) { member->ZRV2_v_node::set_value(value); }

// The mean of the measured values of the valued members: the plain sum below two members.
double valued_mean(ZRV2_equal_size* group) {
  // With no usable member the result is 0 and with one it is that member's value, so n is never a
  // zero divisor. Values 4 and 6 give 10 / 2 = 5.
  double sum = 0.0;
  int n = 0;
  for (ZRV2_hes_node* link = group->first_member_link(); link != nullptr; link = group->next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    // Members without a value source are left out of both the sum and the count, so they do not
    // pull the mean.
    if (member == nullptr || member->value_source() == nullptr) continue;
    double v = 0.0;
    if (!measure_member(member, &v)) continue;
    sum += v;
    ++n;
  }
  return n < 2 ? sum : sum / n;
}

// Accepts a null node or a node without geometry. A true result also proves that geometry_object()
// is not null, which the direction measurement relies on before it evaluates.
bool is_curve(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr && geometry->is_curve();
}

// What the derivative-type groups measure at: the measuring member m, its first end c, the curve
// parameter t there and the origin constraint o.
struct derivative_site {
  ZRV2_equal_d_node* member = nullptr;
  ZRV2_g_node* curve = nullptr;
  ZRV2_d_node* origin = nullptr;
  // Stays 0 when neither a free p-node nor an origin constraint supplies a parameter.
  double t = 0.0;
};

// The partner of a member: the member of the link after it in the circular member list (members
// come in pairs; the last link's partner is the head), as the members' own group reference reads it.
ZRV2_equal_d_node* partner_member(ZRV2_hes_node* link) {
  ZRV2_equal_d_node* const member = link != nullptr ? link->member() : nullptr;
  ZRV2_d_node* const partner = zrv2_equal_group_reference(member);
  // A member that is its own group reference has no partner, so the result is null. The cast below
  // relies on as_equal_d_node() to have picked out an equal member.
  ZRV2_d_node* const as_member = partner != nullptr && partner != member ? partner->as_equal_d_node() : nullptr;
  return static_cast<ZRV2_equal_d_node*>(as_member);
}

// Fills the site from the group's measuring link and returns true only when a curve node was
// found. It is not a pure read: it may move the alignment flag between the two members of the
// pair, so each measurement that goes through here can change dimension data.
bool derivative_site_of(ZRV2_equal_size* group, derivative_site& site) {
  ZRV2_hes_node* const link = group->measuring_link();
  ZRV2_equal_d_node* const m = link != nullptr ? link->member() : nullptr;
  if (m == nullptr) return false;
  site.member = m;
  site.curve = m->first_end_node();
  ZRV2_v_node* const partner_origin = m->equal_derivative_partner();
  // The partner's origin takes precedence; the member's own origin constraint is used only when
  // the member has no derivative partner.
  site.origin = partner_origin != nullptr ? partner_origin->to_d_node() : m->origin_constraint;
  // When the origin does not ask for aligned tangents, the flag is cleared on the partner and set
  // on the measuring member, so of the two only the measuring one carries it. An origin without
  // dimension data leaves both flags alone.
  if (site.origin != nullptr && site.origin->dimension_data() != nullptr &&
      !site.origin->dimension_data()->test_flag(kAlignmentFlag)) {
    if (ZRV2_equal_d_node* const other = partner_member(link))
      if (other->dimension_data() != nullptr) other->dimension_data()->clear_flag(kAlignmentFlag);
    if (m->dimension_data() != nullptr) m->dimension_data()->set_flag(kAlignmentFlag);
  }
  ZRV2_p_node* const p = site.curve != nullptr ? zrv2_find_p_node(site.curve, m) : nullptr;
  // A p-node with fixity 0 supplies its current parameter. In the other cases the parameter comes
  // from the origin's help point on this curve.
  if (p != nullptr && p->fixity == 0) {
    site.t = p->current_parameter();
  } else if (site.origin != nullptr) {
    site.t = zrv2_d_node_help_point_at(site.origin, site.curve);
  }
  return site.curve != nullptr;
}

}  // namespace

// ---- equal distances ----

ZRV2_equal_dist::ZRV2_equal_dist(ZRV2_node_list* list, int number, ZRV2_model_statistics* record,
                                 ZRV2_manager_globals* context_record)
    : ZRV2_equal_size(list, number, record, context_record, kGKindNumber) {}

ZRV2_equal_dist::~ZRV2_equal_dist() = default;

// Measures the same member twice, once inside a scoped phase and once after it, and reports
// whether the two values differ by less than the linear resolution. A missing state or member, or
// a failed measurement, counts as not keeping the size.
bool ZRV2_equal_dist::keeps_size() {
  ZRV2_solve_state* const state = solve_state();
  ZRV2_hes_node* const link = measuring_link();
  ZRV2_equal_d_node* const member = link != nullptr ? link->member() : nullptr;
  if (state == nullptr || member == nullptr) return false;
  double first = 0.0;
  bool measured_first = false;
  {
    // The braces bound the lifetime of the phase object: it must be destroyed before the second
    // measurement, or both would be taken under the same phase.
    ZRV2_scoped_phase phase(1, state, 1);
    measured_first = measure_member(member, &first);
  }
  double now = 0.0;
  if (!measured_first || !measure_member(member, &now)) return false;
  const double tolerance = zrv2_linear_resolution(context);
  return std::fabs(now - first) < tolerance;
}

int ZRV2_equal_dist::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints) {
  // Method 19 is what mark_resolved stores after finding a common set. If the chain yields 0,
  // control falls through to the general group resolution.
  if (resolution_method == 19 && resolve_chain(resolved, unknown) != 0) return 1;
  return ZRV2_equal_size::resolve(resolved, unknown, kit_constraints);
}

// Chooses the resolution method that resolve() reads later. Returns 0 once a method is set and -1
// when none applies; node_out receives this group in either case.
int ZRV2_equal_dist::mark_resolved(ZRV2_g_node** node_out, int, int) {
  if (node_out != nullptr) *node_out = this;
  if (find_common_set(nullptr, nullptr, nullptr) != 0) {
    resolution_method = 19;
    return 0;
  }
  // With no open member left there is nothing to search for, and the group takes method 4.
  if (open_count() == 0) {
    resolution_method = 4;
    return 0;
  }
  if (find_common_set(nullptr, nullptr, nullptr) != 0) {
    resolution_method = 19;
    return 0;
  }
  return -1;
}

void ZRV2_equal_dist::update_linked_value() { common_value = valued_mean(this); }

int ZRV2_equal_dist::find_common_set(ZRV2_g_node** node_out, void* chain_links, void* carrier_links) {
  // Cleared before the count test, so a caller never reads a stale node after an early return.
  if (node_out != nullptr) *node_out = nullptr;
  // A common set is looked for only with at least three open members; two open members give 0
  // without a search.
  if (open_count() < 3) return 0;
  return zrv2_equal_dist_find_common_set(this, node_out, static_cast<ZRV2_stack<ZRV2_h_node>*>(chain_links),
                                         static_cast<ZRV2_stack<ZRV2_h_node>*>(carrier_links));
}

int ZRV2_equal_dist::resolve_chain(ZRV2_node_list* resolved, ZRV2_node_list* unknown) {
  return zrv2_equal_dist_resolve_chain(this, resolved, unknown);
}

// Measures the measuring member and copies its value into other members as a side effect. If the
// measurement fails, neither out nor any member is touched.
bool ZRV2_equal_dist::measure_common_value(double* out) {
  ZRV2_hes_node* const measuring = measuring_link();
  ZRV2_equal_d_node* const member = measuring != nullptr ? measuring->member() : nullptr;
  double value = 0.0;
  if (!measure_member(member, &value)) return false;
  if (out != nullptr) *out = value;
  const bool at_head = measuring == first_member_link();
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    // Only members ahead of the measuring one are written, unless it heads the list, in which case
    // the whole list is. In a list A, B, C, measuring at C writes A and B; measuring at A writes
    // A, B and C.
    if (link == measuring && !at_head) break;
    if (ZRV2_equal_d_node* const m = link->member()) write_member_value(m, value);
  }
  return true;
}

// Scales each member's stored dimension value and the common value by the same factor, so they
// stay in proportion. Members without dimension data are skipped.
void ZRV2_equal_dist::scale_common_value(double factor) {
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    ZRV2_dimension_data* const data = member != nullptr ? member->dimension_data() : nullptr;
    if (data == nullptr) continue;
    write_member_value(member, data->value(context) * factor);
  }
  common_value *= factor;
}

// ---- equal angles ----

ZRV2_equal_angle::ZRV2_equal_angle(ZRV2_node_list* list, int number, ZRV2_model_statistics* record,
                                   ZRV2_manager_globals* context_record)
    : ZRV2_equal_size(list, number, record, context_record, kGKindNumber) {}

ZRV2_equal_angle::~ZRV2_equal_angle() = default;

void ZRV2_equal_angle::apply_increment(const double* increments, int count) {
  // The increment is in scaled units and is divided by numerical_scale, so a zero scale has to be
  // refused. With scale 2, an increment of 0.5 adds 0.25.
  if (increments == nullptr || count < 1 || numerical_scale == 0.0) return;
  common_value += increments[0] / numerical_scale;
}

void ZRV2_equal_angle::update_linked_value() { common_value = valued_mean(this); }

// Reads the measuring member only; in contrast to equal distances, no value is written back to the
// members.
bool ZRV2_equal_angle::measure_common_value(double* out) {
  ZRV2_hes_node* const measuring = measuring_link();
  return measure_member(measuring != nullptr ? measuring->member() : nullptr, out);
}

// ---- equal directions ----

ZRV2_equal_dir::ZRV2_equal_dir(ZRV2_node_list* list, int number, ZRV2_model_statistics* record,
                               ZRV2_manager_globals* context_record)
    : ZRV2_equal_size(list, number, record, context_record, kGKindNumber) {}

ZRV2_equal_dir::~ZRV2_equal_dir() = default;

void ZRV2_equal_dir::apply_increment(const double* increments, int count) {
  if (increments == nullptr || count < 1 || numerical_scale == 0.0) return;
  double angle = common_value + increments[0] / numerical_scale;
  // Brings the sum back into the range above -pi up to pi by one full turn. From 3.0 a step of 0.5
  // gives 3.5, which is stored as about -2.783.
  if (angle > zrv2_numeric::kPi) {
    angle -= zrv2_numeric::kTwoPi;
  } else if (angle <= -zrv2_numeric::kPi) {
    angle += zrv2_numeric::kTwoPi;
  }
  common_value = angle;
}

void ZRV2_equal_dir::update_linked_value() {
  double value = common_value;
  // A failed measurement writes 0 into the local value, so it is stored only on success and the
  // old direction survives.
  if (measure_common_value(&value)) common_value = value;
}

// The direction is the angle of the tangent at the measuring site: the first derivative for a
// curve, the line's own direction for a line. Other kinds give 0 and false.
bool ZRV2_equal_dir::measure_common_value(double* out) {
  derivative_site site;
  if (!derivative_site_of(this, site)) {
    if (out != nullptr) *out = 0.0;
    return false;
  }
  ZRV2_geometry* const geometry = site.curve->geometry_object();
  ZRV2_vector_2d d1;
  if (is_curve(site.curve)) {
    geometry->evaluate(site.t, nullptr, &d1, nullptr, 1, 2);
  } else if (site.curve->kind() == kGKindLine && geometry != nullptr) {
    geometry->line_direction(d1, 1);
  } else {
    if (out != nullptr) *out = 0.0;
    return false;
  }
  if (out != nullptr) *out = std::atan2(d1.y, d1.x);
  return true;
}

// Turns the unit vector of the angle instead of adding to the angle, so atan2 returns a result
// already within one turn. With c = 0 and s = 1, the angle 0 becomes the vector (0, -1) and so
// -pi/2.
void ZRV2_equal_dir::rotate_common_value(const ZRV2_transform_2d& transform) {
  const double x = std::cos(common_value);
  const double y = std::sin(common_value);
  common_value = std::atan2(transform.c * y - transform.s * x, transform.c * x + transform.s * y);
}

// ---- equal curvatures ----

ZRV2_equal_cur::ZRV2_equal_cur(ZRV2_node_list* list, int number, ZRV2_model_statistics* record,
                               ZRV2_manager_globals* context_record)
    : ZRV2_equal_size(list, number, record, context_record, kGKindNumber) {}

ZRV2_equal_cur::~ZRV2_equal_cur() = default;

void ZRV2_equal_cur::apply_increment(const double* increments, int count) {
  if (increments == nullptr || count < 1 || numerical_scale == 0.0) return;
  common_value += increments[0] / numerical_scale;
}

void ZRV2_equal_cur::update_linked_value() {
  double value = common_value;
  // The local value keeps a failed measurement, which may have written 0, from replacing the
  // stored one.
  if (measure_common_value(&value)) common_value = value;
}

// Decides between curvature and radius from the flag on the origin constraint, found through the
// group's last member or, without one, the measuring member. A missing member, origin or dimension
// data means curvature.
bool ZRV2_equal_cur::uses_curvature() {
  ZRV2_hes_node* link = zrv2_equal_group_last_member(this);
  if (link == nullptr) link = measuring_link();
  ZRV2_equal_d_node* const member = link != nullptr ? link->member() : nullptr;
  if (member == nullptr) return true;
  ZRV2_v_node* const partner_origin = member->equal_derivative_partner();
  ZRV2_d_node* const origin = partner_origin != nullptr ? partner_origin->to_d_node() : member->origin_constraint;
  ZRV2_dimension_data* const data = origin != nullptr ? origin->dimension_data() : nullptr;
  return data == nullptr || data->test_flag(kCurvatureFlag);
}

bool ZRV2_equal_cur::measure_common_value(double* out) {
  derivative_site site;
  if (!derivative_site_of(this, site)) return false;
  const int k = site.curve->kind();
  const bool curve = is_curve(site.curve);
  const bool ok = curve || k == kGKindCircle;
  // A site that is not a curve has no use for a parameter, so whatever the lookup found is
  // dropped.
  if (!curve) site.t = 0.0;
  const bool curvature = uses_curvature();
  double value = 0.0;
  ZRV2_geometry* const geometry = site.curve->geometry_object();
  if (curve && geometry != nullptr) {
    ZRV2_vector_2d d1, d2;
    geometry->evaluate(site.t, nullptr, &d1, &d2, 1, 2);
    const double speed = std::hypot(d1.x, d1.y);
    const double cross = d1.x * d2.y - d1.y * d2.x;
    // Signed curvature is the cross product of the derivatives over the cubed speed. For d1 = (2,
    // 0) and d2 = (0, 2) that is 4 / 8 = 0.5, or a radius of 2. Zero speed gives 0 instead of a
    // division by zero.
    const double kappa = speed > 0.0 ? cross / (speed * speed * speed) : 0.0;
    // The radius keeps the sign of the curvature; a straight spot, with curvature 0, reports
    // radius 0.
    value = curvature ? kappa : (kappa != 0.0 ? 1.0 / kappa : 0.0);
  } else if (k == kGKindCircle && geometry != nullptr) {
    const double r = geometry->circle_radius(1);
    // A circle's value comes straight from its radius: 4 gives curvature 0.25, or 4 when radii are
    // compared.
    value = curvature ? (r != 0.0 ? 1.0 / r : 0.0) : r;
  }
  // The value is written even when the kind is unsupported; it is then 0 and the false result
  // tells the caller to ignore it.
  if (out != nullptr) *out = value;
  return ok;
}

// ---- derivative groups ----

ZRV2_equal_der::ZRV2_equal_der(ZRV2_node_list* list, int number, ZRV2_model_statistics* record,
                               ZRV2_manager_globals* context_record)
    : ZRV2_equal_size(list, number, record, context_record, kGKindVector) {}

ZRV2_equal_der::~ZRV2_equal_der() = default;

int ZRV2_equal_der::freedom_split(int* open_freedoms) {
  // The unknown is a vector, so an open group counts two freedoms, one per component, and a group
  // without open members counts none.
  if (open_freedoms != nullptr) *open_freedoms = open_count() > 0 ? 2 : 0;
  return 0;
}

void ZRV2_equal_der::apply_increment(const double* increments, int count) {
  // Both components are needed, so a single increment is ignored. The increments are added as they
  // are, without numerical_scale.
  if (increments == nullptr || count < 2) return;
  common_vector.x += increments[0];
  common_vector.y += increments[1];
}

void ZRV2_equal_der::rotate_common_value(const ZRV2_transform_2d& transform) {
  // Both old components are saved first, because the second assignment needs x from before the
  // first one. With c = 0 and s = 1, (1, 0) becomes (0, -1).
  const double x = common_vector.x;
  const double y = common_vector.y;
  common_vector.x = transform.c * x + transform.s * y;
  common_vector.y = transform.c * y - transform.s * x;
}

bool ZRV2_equal_der::resolved_vector(ZRV2_vector_2d* out) const {
  // The vector is copied out whatever the status; the result tells whether the group's status lets
  // it count as resolved.
  if (out != nullptr) *out = common_vector;
  return status == RESOLVED || status == WELL_DEF || status == UNDER_DEF;
}

namespace {

// The first (order 1) or second (order 2) derivative at the measuring member into the group's vector.
bool measure_derivative(ZRV2_equal_der* group, int order, double* out) {
  // The scalar output is always 0 here, since the measured result is a vector and goes into
  // common_vector. Without a site or geometry that vector keeps its previous value.
  if (out != nullptr) *out = 0.0;
  derivative_site site;
  if (!derivative_site_of(group, site)) return true;
  ZRV2_geometry* const geometry = site.curve->geometry_object();
  if (geometry == nullptr) return true;
  ZRV2_vector_2d d1, d2;
  geometry->evaluate(site.t, nullptr, &d1, &d2, 1, 2);
  // Both derivatives are evaluated in one call, and the order only selects which one is stored.
  group->common_vector = order == 1 ? d1 : d2;
  return true;
}

}  // namespace

ZRV2_equal_first::ZRV2_equal_first(ZRV2_node_list* list, int number, ZRV2_model_statistics* record,
                                   ZRV2_manager_globals* context_record)
    : ZRV2_equal_der(list, number, record, context_record) {}

ZRV2_equal_first::~ZRV2_equal_first() = default;

// No scalar output is needed: the measurement itself updates common_vector.
void ZRV2_equal_first::update_linked_value() { measure_common_value(nullptr); }

bool ZRV2_equal_first::measure_common_value(double* out) { return measure_derivative(this, 1, out); }

ZRV2_equal_second::ZRV2_equal_second(ZRV2_node_list* list, int number, ZRV2_model_statistics* record,
                                     ZRV2_manager_globals* context_record)
    : ZRV2_equal_der(list, number, record, context_record) {}

ZRV2_equal_second::~ZRV2_equal_second() = default;

void ZRV2_equal_second::update_linked_value() { measure_common_value(nullptr); }

// Order 2 stores the second derivative, taken at the same site as the first would be.
bool ZRV2_equal_second::measure_common_value(double* out) { return measure_derivative(this, 2, out); }
