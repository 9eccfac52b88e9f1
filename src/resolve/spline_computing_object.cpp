// Spline computing objects: which auxiliary nodes of a spline's interpolation conditions a governing
// constraint drives, their resolution with the spline, and their values in the compute passes.

#include "resolve/spline_computing_object.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/free_p_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Interpolation-condition types and durations.
constexpr int kCoi = 0;
constexpr int kGCoi = 1;
constexpr int kDeriv1 = 2;
constexpr int kDeriv2 = 3;
constexpr int kCurvature = 4;
constexpr int kDeriv1Dir = 5;
constexpr int kDeriv1Len = 6;
// find_condition accepts only this duration, while the tangent and equal-direction classes skip
// derivative conditions that have it, so the two kinds of object look at separate conditions.
constexpr int kDurationAlways = 1;

// Alignment bits of the constraint's dimension data that fix the tangent sense.
constexpr std::uint32_t kSameSense = ZRV2_dimension_data::kDirectionsAgree;
constexpr std::uint32_t kSignsExplicit = ZRV2_dimension_data::kAlignmentSpecified;
constexpr std::uint32_t kFixedSignValue = ZRV2_dimension_data::kAlignmentAlign;
// The tangent class trusts the stored alignment only when this bit and kSignsExplicit are both
// set; otherwise it takes the sense from the present geometry.
constexpr std::uint32_t kSignFixed = ZRV2_dimension_data::kAlignmentExplicit;

ZRV2_d_node* constraint_of(const ZRV2_h_node* link) {
  return link != nullptr && link->node() != nullptr ? link->node()->as_d_node() : nullptr;
}

ZRV2_dimension_data* data_of(ZRV2_d_node* d) { return d != nullptr ? d->dimension_data() : nullptr; }

// Missing dimension data reads as no flag set: a tangent then derives its sense from the geometry,
// and an equal direction counts as opposed.
std::uint32_t flags_of(ZRV2_d_node* d) {
  ZRV2_dimension_data* data = data_of(d);
  return data != nullptr ? data->flags() : 0u;
}

// A node is usable when it has exactly one open constraint, no curve-function nodes and no mark yet.
bool usable(ZRV2_g_node* node, const ZRV2_flag& mark) {
  return node != nullptr && node->is_shared_condition_node() == 0 && !mark.is_marked(node);
}

// A tolerance from the solve state that is zero or negative is replaced by the linear resolution
// of the node's context.
double distance_tolerance_of(ZRV2_g_node* node) {
  ZRV2_solve_state* state = node != nullptr ? node->solve_state() : nullptr;
  const double tolerance = zrv2_linear_tolerance(state);
  if (tolerance > 0.0) return tolerance;
  return zrv2_linear_resolution(node != nullptr ? node->context : nullptr);
}

double relative_tolerance_of(ZRV2_g_node* node) {
  return zrv2_relative_tolerance(node != nullptr ? node->context : nullptr);
}

double angular_of(ZRV2_g_node* node) { return zrv2_angular_resolution(node != nullptr ? node->context : nullptr); }

ZRV2_vector_2d unit_of(const ZRV2_vector_2d& v) {
  ZRV2_vector_2d u;
  return ZRV2_vector_2d::unit(u, v);
}

// Turns the node's geometry onto the direction (sense flag as rotate_to_direction_of) and applies the
// turn. 1 when the turn is the identity within the relative and distance tolerances; 0 otherwise; 1
// for a node without geometry.
int turn_node_onto(ZRV2_g_node* node, const ZRV2_vector_2d& direction, int sense) {
  ZRV2_geometry* g = node != nullptr ? node->geometry_object() : nullptr;
  if (g == nullptr) return 1;
  ZRV2_vector_2d at;
  g->reference_point(at, 1);
  // The target line runs through the geometry's own reference point, so it differs from the
  // geometry in direction and not by an offset.
  std::unique_ptr<ZRV2_line> target =
      ZRV2_line::construct_from_point_direction(at, unit_of(direction), g->solve_state, g->context);
  ZRV2_transform_2d t;
  g->rotate_to_direction_of(target.get(), sense, t);
  // The turn is applied before it is measured, so even one within tolerance moves the geometry;
  // the result only reports its size.
  g->apply_transform(t, 0);
  return t.is_identity(relative_tolerance_of(node), distance_tolerance_of(node)) ? 1 : 0;
}

// The variable node takes the value; 1 when it changed by less than the distance tolerance.
int set_variable(ZRV2_g_node* node, double value) {
  // A missing node counts as unchanged, so it cannot make a compute pass report a change.
  if (node == nullptr) return 1;
  // Read before the write, since the old value is needed for the comparison. With tolerance 0.001,
  // going from 5.0 to 5.0004 gives 1, though 5.0004 is stored.
  const double previous = zrv2_variable_value(node);
  node->set_variable_value(value);
  return std::fabs(value - previous) < distance_tolerance_of(node) ? 1 : 0;
}

// The vector's use depends on the condition type: curvature and length read x alone, while the
// derivative classes read it as a direction or as direction and length.
ZRV2_vector_2d target_of(ZRV2_ic_node* condition, ZRV2_g_node* spline) {
  ZRV2_vector_2d s;
  condition->position(s, spline != nullptr ? spline->solve_state() : nullptr);
  return s;
}

// The partner's tangent direction at the position node's point: 1 written, 0 nothing to turn onto
// (a CHAIN), 2 a kind without a tangent.
int partner_tangent(ZRV2_g_node* partner, ZRV2_g_node* position, ZRV2_d_node* d, ZRV2_vector_2d& out) {
  ZRV2_geometry* g = partner != nullptr ? partner->geometry_object() : nullptr;
  const int kind = partner != nullptr ? partner->kind() : NOT_GEOMETRY;
  switch (kind) {
    case LINE:
      if (g == nullptr) return 2;
      g->line_direction(out, 1);
      out = unit_of(out);
      return 1;
    case CIRCLE: {
      // The tangent is perpendicular to the radius through the position point. With centre (0, 0)
      // and point (3, 4) the unit radius is (0.6, 0.8), so the tangent lies along the line of
      // (-0.8, 0.6).
      ZRV2_geometry* p = position != nullptr ? position->geometry_object() : nullptr;
      if (g == nullptr || p == nullptr) return 2;
      ZRV2_vector_2d centre;
      ZRV2_vector_2d at;
      g->circle_center(centre, 1);
      p->reference_point(at, 1);
      unit_of(ZRV2_vector_2d(at.x - centre.x, at.y - centre.y)).perpendicular_of(out);
      return 1;
    }
    case SPLINE: {
      if (g == nullptr) return 2;
      ZRV2_vector_2d d1;
      // Only the first derivative is requested, taken on the partner at the constraint's own help
      // point; the position node plays no part for a spline.
      g->evaluate(zrv2_d_node_help_point_at(d, partner), nullptr, &d1, nullptr, 1, 2);
      out = unit_of(d1);
      return 1;
    }
    case CHAIN:
      return 0;
    default:
      return 2;
  }
}

// The help-point parameter node of the link's constraint on the spline, its free node (the one whose
// parameter counts) and the node of the equal-parameter group when the two differ.
struct help_nodes {
  ZRV2_p_node* help = nullptr;
  ZRV2_p_node* free = nullptr;
  ZRV2_g_node* second = nullptr;
};

help_nodes find_help_nodes(ZRV2_g_node* spline, ZRV2_d_node* d) {
  help_nodes h;
  h.help = zrv2_find_p_node(spline, d);
  h.free = zrv2_find_free_p_node(h.help, 1);
  // Stays null when the help node is itself the free one, so callers can use it as the test for a
  // separate node to resolve.
  if (h.free != nullptr && h.free != h.help) h.second = h.free->owner_g_node();
  return h;
}

// The constraint's help parameter on the spline takes the free node's parameter.
void update_help_parameter(ZRV2_g_node* spline, ZRV2_d_node* d, const help_nodes& h) {
  ZRV2_dimension_data* data = data_of(d);
  ZRV2_geometry* g = spline != nullptr ? spline->geometry_object() : nullptr;
  // Without a free node there is no parameter to copy, and the help point keeps the one it has.
  if (data == nullptr || g == nullptr || h.free == nullptr) return;
  ZRV2_help_point* hp = data->help_point_on(g);
  if (hp != nullptr) hp->set_current_parameter(g->solve_state, zrv2_p_node_parameter(h.free));
}

// This lists the refused kinds, so a kind added later is accepted by default. The equal-direction
// compute has its own list and returns 2 for a kind it does not handle.
bool partner_kind_takes_direction(int kind) {
  switch (kind) {
    case POINT:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
    case SCALABLE_SET:
    case UNI_SCALABLE_SET:
    case SET:
    case NUMBER:
    case VECTOR:
    case STAR_NODE:
    case LINEAR_PATTERN:
    case CIRCULAR_PATTERN:
    case NOT_GEOMETRY:
    case HXB_LOOP_HUB_NODE:
    case PATT2D:
    case RELATIVE_TRANSFORM:
      return false;
    default:
      return true;
  }
}

// The mark stops a later object from claiming the same node, as the collect methods refuse marked
// ones; the stack hands the node to the caller.
void mark_and_push(ZRV2_g_node* node, ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack) {
  mark.mark(node);
  stack.push(node);
}

}  // namespace

// ---- Base ----

ZRV2_g_node* ZRV2_spline_computing_object::partner() const {
  ZRV2_d_node* d = constraint_of(link);
  if (d == nullptr) return nullptr;
  // The link may hold the spline at either end, so the end that is not the spline is returned.
  ZRV2_g_node* first = d->first_end_node();
  return first == spline ? d->second_end_node() : first;
}

// Takes the first condition, in index order, that has the right type, belongs to this link's
// constraint and has nodes that are all usable. One that fails is passed over and the search goes
// on.
ZRV2_ic_node* ZRV2_spline_computing_object::find_condition(int type, ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack) {
  ZRV2_d_node* d = constraint_of(link);
  if (spline == nullptr || d == nullptr) return nullptr;
  const int n = spline->interp_condition_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* c = spline->interp_condition_2(i);
    if (c == nullptr || c->type() != type || c->duration() != kDurationAlways || c->d_node() != d) continue;
    ZRV2_g_node* nodes[2] = {nullptr, nullptr};
    const int count = condition_nodes(c, nodes);
    bool ok = count > 0;
    // Two-node conditions must name two different nodes; the same node twice is refused, since it
    // would be set from two values.
    for (int k = 0; k < count && ok; ++k) ok = usable(nodes[k], mark) && (k == 0 || nodes[k] != nodes[0]);
    if (!ok) continue;
    // Marking waits until every node has passed, so a refused condition leaves no marks or stack
    // entries behind.
    for (int k = 0; k < count; ++k) mark_and_push(nodes[k], mark, stack);
    return c;
  }
  return nullptr;
}

// A count of 0 makes find_condition refuse every condition, so a class using the base search must
// override this as well as condition_type.
int ZRV2_spline_computing_object::condition_nodes(ZRV2_ic_node*, ZRV2_g_node**) { return 0; }

// The derived class supplies the type and the nodes, and the search does the rest. Here driven
// holds a condition, which condition() relies on when it casts the pointer back.
int ZRV2_spline_computing_object::collect_nodes(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack) {
  driven = find_condition(condition_type(), mark, stack);
  return driven != nullptr ? 1 : 0;
}

// The spline itself counts even before collect_nodes has found anything; the other nodes count
// only once a condition is driven.
int ZRV2_spline_computing_object::involves(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  if (node == spline) return 1;
  if (driven == nullptr) return 0;
  ZRV2_g_node* nodes[2] = {nullptr, nullptr};
  const int count = condition_nodes(condition(), nodes);
  for (int k = 0; k < count; ++k)
    if (nodes[k] == node) return 1;
  return 0;
}

int ZRV2_spline_computing_object::mark_nodes_resolved(ZRV2_node_list* list, int* counter, ZRV2_g_node* set) {
  if (driven == nullptr) return 0;
  ZRV2_g_node* nodes[2] = {nullptr, nullptr};
  const int count = condition_nodes(condition(), nodes);
  // Nodes already RESOLVED are left alone, so they keep their list, resolve order and owner. The
  // result is 1 even if none needed resolving.
  for (int k = 0; k < count; ++k)
    if (nodes[k] != nullptr && nodes[k]->status != RESOLVED)
      zrv2_mark_condition_node_resolved(nodes[k], list, counter, set);
  return 1;
}

int ZRV2_spline_computing_object::compute() { return 2; }

// ---- Condition classes ----

int ZRV2_spline_curvature::condition_type() const { return kCurvature; }
int ZRV2_spline_curvature::condition_nodes(ZRV2_ic_node* c, ZRV2_g_node** out) {
  out[0] = c->first_v_node();
  return 1;
}
// The curvature arrives in the x component of the condition's vector, and y is ignored.
int ZRV2_spline_curvature::compute() {
  if (driven == nullptr) return 2;
  return set_variable(condition()->first_v_node(), target_of(condition(), spline).x);
}

int ZRV2_spline_deriv1_len::condition_type() const { return kDeriv1Len; }
int ZRV2_spline_deriv1_len::condition_nodes(ZRV2_ic_node* c, ZRV2_g_node** out) {
  out[0] = c->first_v_node();
  return 1;
}
// As with curvature, the length is a scalar carried in x, so no vector length is taken here.
int ZRV2_spline_deriv1_len::compute() {
  if (driven == nullptr) return 2;
  return set_variable(condition()->first_v_node(), target_of(condition(), spline).x);
}

int ZRV2_spline_deriv1_dir::condition_type() const { return kDeriv1Dir; }
int ZRV2_spline_deriv1_dir::condition_nodes(ZRV2_ic_node* c, ZRV2_g_node** out) {
  out[0] = c->spline_g_node_link();
  return 1;
}
int ZRV2_spline_deriv1_dir::compute() {
  if (driven == nullptr) return 2;
  return turn_node_onto(condition()->spline_g_node_link(), target_of(condition(), spline), 1);
}

int ZRV2_spline_deriv1::condition_type() const { return kDeriv1; }
// The derivative vector is split over two nodes, a direction node and a length variable, and both
// must be free for the condition to be usable.
int ZRV2_spline_deriv1::condition_nodes(ZRV2_ic_node* c, ZRV2_g_node** out) {
  out[0] = c->spline_g_node_link();
  out[1] = c->first_v_node();
  return 2;
}
int ZRV2_spline_deriv1::compute() {
  if (driven == nullptr) return 2;
  const ZRV2_vector_2d s = target_of(condition(), spline);
  const int turned = turn_node_onto(condition()->spline_g_node_link(), s, 1);
  // Both setters run before their results are combined; joining the calls with && would skip the
  // length whenever the direction changed. For s = (3, 4) the node turns to (0.6, 0.8) and the
  // variable takes 5.
  const int kept = set_variable(condition()->first_v_node(), ZRV2_vector_2d::length(s));
  return turned != 0 && kept != 0 ? 1 : 0;
}

int ZRV2_spline_deriv2::condition_type() const { return kDeriv2; }
int ZRV2_spline_deriv2::condition_nodes(ZRV2_ic_node* c, ZRV2_g_node** out) {
  // A second derivative is held either by two variables or by a direction node and a length
  // variable. compute must branch on the same test, or it would set nodes that were never
  // collected.
  if (c->has_two_v_nodes()) {
    out[0] = c->first_v_node();
    out[1] = c->second_v_node();
  } else {
    out[0] = c->spline_g_node_link();
    out[1] = c->first_v_node();
  }
  return 2;
}
int ZRV2_spline_deriv2::compute() {
  if (driven == nullptr) return 2;
  ZRV2_ic_node* c = condition();
  if (c->has_two_v_nodes()) {
    // Both variables are refreshed from their own values.
    for (ZRV2_g_node* v : {c->first_v_node(), c->second_v_node()})
      if (v != nullptr) v->set_variable_value(zrv2_variable_value(v));
    // Rewriting a variable with its own value cannot change it, so this form always reports
    // unchanged.
    return 1;
  }
  const ZRV2_vector_2d s = target_of(c, spline);
  const int turned = turn_node_onto(c->spline_g_node_link(), s, 1);
  const int kept = set_variable(c->first_v_node(), ZRV2_vector_2d::length(s));
  return turned != 0 && kept != 0 ? 1 : 0;
}

// ---- Equal direction ----

int ZRV2_spline_equal_dir::collect_nodes(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack) {
  ZRV2_d_node* d = constraint_of(link);
  ZRV2_g_node* other = partner();
  ZRV2_geometry* g = spline != nullptr ? spline->geometry_object() : nullptr;
  // The equal-derivative form of the constraint is required because compute stores the resulting
  // angle in that object's dimension data.
  if (d == nullptr || d->kind != DERIV1_DIR || d->as_equal_der_d_node() == nullptr || other == nullptr ||
      g == nullptr || !partner_kind_takes_direction(other->kind()))
    return 0;
  const help_nodes h = find_help_nodes(spline, d);
  if (h.free == nullptr) return 0;
  second_node = h.second;
  const double t = zrv2_p_node_parameter(h.free);
  const double e = g->parameter_tolerance();
  ZRV2_g_node* direction = nullptr;
  const int n = spline->interp_condition_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* c = spline->interp_condition_2(i);
    // Only conditions within e of the help parameter count: t = 2.0 and e = 0.01 accept 1.99 to
    // 2.01.
    if (c == nullptr || c->parameter() < t - e) continue;
    // Stopping here relies on the conditions being in ascending order of parameter; in another
    // order a match further on would be missed.
    if (c->parameter() > t + e) break;
    // The search does not stop at a match, so the last suitable condition in the window supplies
    // the direction node.
    if ((c->type() == kDeriv1 || c->type() == kDeriv1Dir) && c->duration() != kDurationAlways &&
        c->spline_g_node_link() != nullptr && c->spline_g_node_link()->is_shared_condition_node() == 0)
      direction = c->spline_g_node_link();
  }
  if (direction == nullptr || mark.is_marked(direction)) return 0;
  // Here driven holds the direction node and not a condition. The base versions of involves,
  // mark_nodes_resolved and compute would cast it wrongly, so this class overrides all three.
  driven = direction;
  mark_and_push(direction, mark, stack);
  return 1;
}

int ZRV2_spline_equal_dir::involves(ZRV2_g_node* node) {
  return node != nullptr && (node == spline || node == driven || node == second_node) ? 1 : 0;
}

int ZRV2_spline_equal_dir::mark_nodes_resolved(ZRV2_node_list* list, int* counter, ZRV2_g_node* set) {
  auto* direction = static_cast<ZRV2_g_node*>(driven);
  if (direction == nullptr) return 0;
  if (direction->status != RESOLVED) zrv2_mark_condition_node_resolved(direction, list, counter, set);
  // The node of the equal-parameter group is resolved along with the direction, because compute
  // later takes the help parameter from that group's free node.
  if (second_node != nullptr && second_node->status != RESOLVED)
    zrv2_mark_condition_node_resolved(second_node, list, counter, set);
  return 1;
}

int ZRV2_spline_equal_dir::compute() {
  auto* direction = static_cast<ZRV2_g_node*>(driven);
  ZRV2_d_node* d = constraint_of(link);
  ZRV2_g_node* other = partner();
  if (direction == nullptr || d == nullptr || other == nullptr) return 2;
  const bool same_sense = (flags_of(d) & kSameSense) != 0;
  ZRV2_geometry* pg = other->geometry_object();
  ZRV2_vector_2d target(1.0, 0.0);
  int sense = 1;
  switch (other->kind()) {
    case LINE:
      if (pg == nullptr) return 2;
      pg->line_direction(target, 1);
      // Lines follow the agree bit, 1 with it and 2 without; the curve kinds below keep sense 1
      // and use the derivative as it comes.
      sense = same_sense ? 1 : 2;
      break;
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      if (pg == nullptr) return 2;
      ZRV2_vector_2d d1;
      pg->evaluate(zrv2_d_node_help_point_at(d, other), nullptr, &d1, nullptr, 1, 2);
      target = d1;
      break;
    }
    case CHAIN:
      // A chain gives no direction to turn onto, so it counts as unchanged and neither the angle
      // nor the help parameter is touched.
      return 1;
    default:
      return 2;
  }
  const int unchanged = turn_node_onto(direction, target, sense);
  // The equality group keeps the angle of the new direction.
  ZRV2_geometry* dg = direction->geometry_object();
  if (dg != nullptr) {
    ZRV2_vector_2d now;
    dg->reference_direction(now, 1);
    double angle = std::atan2(now.y, now.x);
    // For opposed senses the group's angle is half a turn away from the direction. A direction of
    // (0, 1) gives pi/2 - pi = -pi/2, which the wrap below turns into 3pi/2.
    if (!same_sense) angle -= std::numbers::pi;
    angle = std::fmod(angle, 2.0 * std::numbers::pi);
    // fmod keeps the sign of its first operand, so a negative angle needs one more full turn to
    // land in the range from 0 to 2pi.
    if (angle < 0.0) angle += 2.0 * std::numbers::pi;
    ZRV2_dimension_data* data = data_of(d->as_equal_der_d_node());
    if (data != nullptr) data->set_value(angle);
  }
  // The help nodes are looked up again instead of being kept from collect_nodes, and the parameter
  // is copied even when the direction did not change.
  update_help_parameter(spline, d, find_help_nodes(spline, d));
  return unchanged;
}

// ---- Tangent ----

int ZRV2_spline_tangent::collect_nodes(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack) {
  ZRV2_d_node* d = constraint_of(link);
  ZRV2_g_node* other = partner();
  ZRV2_geometry* g = spline != nullptr ? spline->geometry_object() : nullptr;
  if (d == nullptr || other == nullptr || g == nullptr) return 0;
  const int kind = other->kind();
  // These are the kinds partner_tangent has a case for; another kind would make compute return 2.
  if (kind != LINE && kind != CIRCLE && kind != SPLINE && kind != CHAIN) return 0;
  const help_nodes h = find_help_nodes(spline, d);
  if (h.free == nullptr) return 0;
  second_node = h.second;
  const double t = zrv2_p_node_parameter(h.free);
  const double e = g->parameter_tolerance();
  ZRV2_g_node* position = nullptr;
  ZRV2_g_node* direction = nullptr;
  const int n = spline->interp_condition_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* c = spline->interp_condition_2(i);
    if (c == nullptr || c->parameter() < t - e) continue;
    if (c->parameter() > t + e) break;
    // One pass finds both nodes at the help parameter: a coincidence condition gives the position,
    // a first-derivative condition the direction. Both are needed, and the last match of each kind
    // is kept.
    if (c->type() == kCoi || c->type() == kGCoi) {
      position = c->spline_g_node_link();
    } else if ((c->type() == kDeriv1 || c->type() == kDeriv1Dir) && c->duration() != kDurationAlways &&
               c->spline_g_node_link() != nullptr && c->spline_g_node_link()->is_shared_condition_node() == 0) {
      direction = c->spline_g_node_link();
    }
  }
  // Only the direction node is checked for a mark, and only it is marked later. The position is
  // read and not set here, so several tangencies may share it.
  if (position == nullptr || direction == nullptr || mark.is_marked(direction)) return 0;
  if (kind == SPLINE) {
    // A separate flag from the same pool keeps the partner's marks apart from the caller's, and
    // the answer is read before they are removed.
    ZRV2_auto_flag partners(mark.pool());
    other->mark_tangent_partners(partners);
    const bool among = partners.is_marked(position);
    other->unmark_tangent_partners(partners);
    if (!among) return 0;
  }
  driven = position;
  direction_node = direction;
  mark_and_push(direction, mark, stack);
  const std::uint32_t flags = flags_of(d);
  // Unless both bits are set the stored alignment does not decide, and the sense that fits the
  // present directions is kept, so that the spline does not flip.
  if ((flags & (kSignsExplicit | kSignFixed)) != (kSignsExplicit | kSignFixed)) {
    ZRV2_vector_2d tangent;
    ZRV2_geometry* dg = direction->geometry_object();
    if (dg != nullptr && partner_tangent(other, position, d, tangent) == 1) {
      ZRV2_vector_2d now;
      dg->reference_direction(now, 1);
      // Only a clearly opposed direction changes the sense: (-1, 0) against (1, 0) gives -1 and
      // sets 0, while perpendicular directions give 0 and keep 1. A chain writes no tangent and
      // also keeps 1.
      if (ZRV2_vector_2d::dot(unit_of(now), tangent) < -angular_of(spline)) sense = 0;
    }
  } else if ((flags & kFixedSignValue) == 0) {
    // With both bits set, a clear align bit means opposed directions, whatever the geometry shows
    // now.
    sense = 0;
  }
  return 1;
}

int ZRV2_spline_tangent::involves(ZRV2_g_node* node) {
  return node != nullptr && (node == spline || node == driven || node == direction_node || node == second_node) ? 1 : 0;
}

int ZRV2_spline_tangent::mark_nodes_resolved(ZRV2_node_list* list, int* counter, ZRV2_g_node* set) {
  auto* position = static_cast<ZRV2_g_node*>(driven);
  if (position == nullptr || direction_node == nullptr) return 0;
  // The position node is left out on purpose of this loop: it is not set by this object, so its
  // status stays as it was.
  for (ZRV2_g_node* node : {direction_node, second_node})
    if (node != nullptr && node->status != RESOLVED) zrv2_mark_condition_node_resolved(node, list, counter, set);
  ZRV2_g_node* other = partner();
  const int kind = other != nullptr ? other->kind() : NOT_GEOMETRY;
  // Turning the direction does not bring the point onto a line or circle, so a COINCIDENT is added
  // unless the check finds that the position already lies there.
  if ((kind == LINE || kind == CIRCLE) && zrv2_tangent_position_needs_coincidence(position, other))
    position->add_constraint(COINCIDENT, other, nullptr, nullptr, nullptr);
  // A chain partner still has its nodes resolved above, yet the result is 0.
  return kind == LINE || kind == CIRCLE || kind == SPLINE ? 1 : 0;
}

int ZRV2_spline_tangent::compute() {
  auto* position = static_cast<ZRV2_g_node*>(driven);
  ZRV2_d_node* d = constraint_of(link);
  if (position == nullptr || direction_node == nullptr || d == nullptr) return 2;
  ZRV2_vector_2d tangent;
  const int found = partner_tangent(partner(), position, d, tangent);
  if (found == 2) return 2;
  int unchanged = 1;
  // The field's 0 for opposed becomes 2 in the sense argument of turn_node_onto. When no tangent
  // was written the turn is skipped, but the help parameter below is still updated.
  if (found == 1) unchanged = turn_node_onto(direction_node, tangent, sense == 0 ? 2 : 1);
  update_help_parameter(spline, d, find_help_nodes(spline, d));
  return unchanged;
}

// ---- Free functions ----

void zrv2_mark_condition_node_resolved(ZRV2_g_node* node, ZRV2_node_list* list, int* counter, ZRV2_g_node* set) {
  if (node == nullptr) return;
  node->set_status(RESOLVED, 0);
  if (list != nullptr) node->move_to_list(list, nullptr);
  // The node takes the present count and the counter then moves on: with 7 the node gets 7 and the
  // next one 8. A null counter leaves the old index in place.
  if (counter != nullptr) node->resolve_index = (*counter)++;
  node->solution_choice = -1;
  node->resolving_owner = set;
  ZRV2_solve_state* state = node->solve_state();
  ZRV2_geometry* g = node->geometry_object();
  const int phase = zrv2_solve_phase(state);
  if (g != nullptr && (phase == 4 || phase == 5 || phase == 8)) g->set_reset_flag(0);
}

bool zrv2_tangent_position_needs_coincidence(ZRV2_g_node* position, ZRV2_g_node* partner) {
  if (position == nullptr || partner == nullptr) return false;
  // The answer leans towards true: false is given only when a fixed geometry reached from the
  // position proves coincident with the partner.
  if (position->support_mode() != 0 || partner->support_mode() != 0) return true;
  ZRV2_g_node* fixed = position->find_fixed_through_identities(nullptr, nullptr);
  ZRV2_geometry* fg = fixed != nullptr ? fixed->geometry_object() : nullptr;
  // The context supplies both tolerances used below, so without it no comparison is possible.
  if (fg == nullptr || partner->context == nullptr) return true;
  const double l = partner->context->linear_resolution;
  const double w = partner->context->angular_resolution;
  ZRV2_g_node* partner_fixed = partner->find_fixed_through_identities(nullptr, nullptr);
  ZRV2_geometry* pf = partner_fixed != nullptr ? partner_fixed->geometry_object() : nullptr;
  // The cheapest proof comes first: both nodes lead to fixed geometries that already coincide.
  if (pf != nullptr && fg->is_coincident_with(pf, nullptr, l, w)) return false;
  ZRV2_geometry* pg = partner->geometry_object();
  if (pg != nullptr) {
    // Placement is tried on a copy, so the partner's own geometry does not move while the question
    // is being answered.
    ZRV2_copy_geometry placed(*pg);
    ZRV2_g_node* p1 = nullptr;
    ZRV2_g_node* p2 = nullptr;
    // If the partner can be placed by its coincident fixed nodes, its placed copy is what the
    // position must lie on, and its present geometry is not used for the test.
    if (partner->place_on_coincident_fixed(&placed, &p1, &p2) != 0 && fg->is_coincident_with(&placed, nullptr, l, w))
      return false;
  }
  return true;
}
