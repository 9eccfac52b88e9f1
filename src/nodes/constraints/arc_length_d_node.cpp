// Arc-length dimensions: measuring the arc for a winding angle, replacing the dimension by its
// internal structure at the set-up of an evaluation, and following the winding angle after a solve.

#include "nodes/constraints/arc_length_d_node.h"

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "numeric/arc_length_equation.h"
#include "zrv/zrv_enums.h"

namespace {

double angular_resolution_of(ZRV2_manager_globals* context) { return zrv2_angular_resolution(context); }

// k of the unwrapping: d moved towards zero by the resolution, divided by a turn, rounded half away
// from zero.
double whole_turns(double d, double resolution) {
  // The small shift settles ties towards fewer turns: d exactly half a turn becomes slightly less
  // than 0.5 and rounds to 0, not 1. A d within noise of a whole turn still rounds to that turn,
  // e.g. 6.2 / 6.283 = 0.987 gives 1.
  d = d > 0.0 ? d - resolution : d + resolution;
  return std::round(d / zrv2_numeric::kTwoPi);
}

// A point gives its own position, other geometry its reference point. A null node or one without
// geometry gives the vector as default constructed, so callers need no check of their own.
ZRV2_vector_2d position_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) {
    if (g->kind() == kGKindPoint) geometry->point_position(p, 1);
    else geometry->reference_point(p, 1);
  }
  return p;
}

using zrv2_node_reads::is_public;

}  // namespace

// ---- construction and erasure ----

ZRV2_arc_length_d_node::ZRV2_arc_length_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second,
                                               ZRV2_g_node* circle_, ZRV2_node_list* list, void* application_pointer)
    : ZRV2_d_node(holder, first, second, list, ARC_LENGTH, application_pointer, 0),
      circle(circle_),
      winding_angle(zrv2_numeric::kPi) {}

// The circle is held by this class and is not among the two ends handed to the base constructor,
// so its reference to this dimension is removed here, before the base erasure runs.
void ZRV2_arc_length_d_node::erase() {
  if (circle != nullptr) circle->remove_dependent_constraint(this);
  ZRV2_d_node::erase();
}

// ---- geometry ----

double ZRV2_arc_length_d_node::current_arc_angle() {
  // Signed angle at the centre from the first end to the second, between -pi and pi, as
  // atan2(cross, dot) of the two unit radii. With the centre at the origin, ends (1, 0) and (0, 1)
  // give cross 1 and dot 0, so pi/2; swapping the ends gives -pi/2. Whole turns are lost here and
  // are put back by arc_length_for.
  ZRV2_vector_2d centre;
  if (ZRV2_geometry* const c = circle != nullptr ? circle->geometry_object() : nullptr) c->circle_center(centre, 1);
  const ZRV2_vector_2d a = position_of(first_end);
  const ZRV2_vector_2d b = position_of(second_end);
  double ux = a.x - centre.x;
  double uy = a.y - centre.y;
  double vx = b.x - centre.x;
  double vy = b.y - centre.y;
  const double nu = std::hypot(ux, uy);
  const double nv = std::hypot(vx, vy);
  // An end lying on the centre has no direction; its vector stays zero instead of being divided by
  // zero.
  if (nu > 0.0) ux /= nu, uy /= nu;
  if (nv > 0.0) vx /= nv, vy /= nv;
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// The argument only chooses the number of whole turns; the angle itself comes from the current
// positions. With a = pi and a measured b = -pi/2, the difference of 1.5 pi is 0.75 turn, so k = 1
// and the length is r * 1.5 pi. Without a circle the radius, and so the length, is 0.
double ZRV2_arc_length_d_node::arc_length_for(double a) {
  const double b = current_arc_angle();
  const double k = whole_turns(a - b, angular_resolution_of(kit_context()));
  ZRV2_geometry* const c = circle != nullptr ? circle->geometry_object() : nullptr;
  const double r = c != nullptr ? c->circle_radius(1) : 0.0;
  return r * (zrv2_numeric::kTwoPi * k + b);
}

// Returns `angle` shifted by whole turns to the value nearest `reference`: angle 0.1 with
// reference 6.2 differs by 0.97 turn, so one turn is added and the result is about 6.38.
double zrv2_unwrap_angle_near(ZRV2_d_node* constraint, double angle, double reference) {
  const double resolution = angular_resolution_of(constraint != nullptr ? constraint->kit_context() : nullptr);
  return angle + zrv2_numeric::kTwoPi * whole_turns(reference - angle, resolution);
}

// ---- value-node slots ----

int ZRV2_arc_length_d_node::measure_value(double* out) {
  // While the internal structure exists its equation knows the latest angle; before that the
  // stored winding angle selects the turn.
  const double a = equation != nullptr ? equation->angle() : winding_angle;
  if (out != nullptr) *out = arc_length_for(a);
  return 1;
}

// With the structure in place the value is radius times angle as the solve now holds them, which
// need not agree yet with the positions that measure_value reads.
int ZRV2_arc_length_d_node::current_value(ZRV2_manager_globals*, double* out) {
  if (equation == nullptr || radius_variable == nullptr) return measure_value(out);
  if (out != nullptr) *out = radius_variable->value * equation->angle();
  return 1;
}

// The base status is passed on through the internal angle dimension, when there is one, so that
// dimension's state also takes part in the answer.
int ZRV2_arc_length_d_node::combined_public_status(int value) {
  const int result = ZRV2_d_node::combined_public_status(value);
  ZRV2_v_node* const driver = angle_variable != nullptr ? angle_variable->driving_node() : nullptr;
  return driver != nullptr ? driver->combined_public_status(result) : result;
}

void ZRV2_arc_length_d_node::refresh_dimension_data() {
  ZRV2_d_node::refresh_dimension_data();
  ZRV2_manager_globals* const context = kit_context();
  void* const pointer = dimension_data() != nullptr ? dimension_data()->owner_handle() : nullptr;
  double angle = zrv2_numeric::kPi;
  // The host's angle counts only when the callback reports one and it is finite. Otherwise half a
  // turn is used as the reference, which makes arc_length_for read the arc as a positive angle: a
  // measured -pi/2 becomes 3 pi/2.
  has_winding_angle = pointer != nullptr && context != nullptr &&
                              ZRV_winding_angle_start_value(&angle, pointer, context) != 0 && std::isfinite(angle)
                          ? 1
                          : 0;
  winding_angle = has_winding_angle != 0 ? angle : zrv2_numeric::kPi;
  // A structure already built must follow the refreshed angle as well, or its variable would go on
  // from the old one.
  if (angle_variable != nullptr) {
    if (has_winding_angle != 0) angle_variable->set_value(winding_angle);
    else angle_variable->load_start_value();
  }
}

// These pointers are dropped, not deleted: the equation belongs to its equation node, and the
// nodes were made in the lists given to build_equation. Once cleared, measure_value falls back to
// winding_angle, until build_equation sets them again.
void ZRV2_arc_length_d_node::reattach_ends() {
  equation = nullptr;
  equation_node = nullptr;
  angle_variable = nullptr;
  radius_variable = nullptr;
  ZRV2_d_node::reattach_ends();
}

void ZRV2_arc_length_d_node::mark_pruned() {
  ZRV2_d_node::mark_pruned();
  if (equation_node == nullptr) return;
  for (std::size_t i = 0; i < equation_node->term_count(); ++i) {
    ZRV2_cf_node* const term = equation_node->term(i);
    // Terms already inactive are passed over, so their variables are not queued a second time.
    if (!term->is_active()) continue;
    // The term is switched off before its variable is queued, so that the variable is looked at
    // again without this equation among its active links.
    term->deactivate();
    ZRV2_g_node* const g = term->owner_node();
    if (g == nullptr) continue;
    g->requeue_for_resolution(nullptr);
    auto* const v = dynamic_cast<ZRV2_variable_g_node*>(g->as_variable());
    ZRV2_v_node* const driver = v != nullptr ? v->driving_node() : nullptr;
    // The dimension driven by the variable loses a condition too, so its ends are queued again
    // unless it is already resolved.
    if (driver != nullptr && driver->status != RESOLVED) driver->requeue_ends();
  }
}

int ZRV2_arc_length_d_node::is_satisfiable() {
  if (variable_link == nullptr) return 1;
  // When another dimension stands for this one, the question goes to it; the test against `this`
  // prevents endless recursion.
  ZRV2_d_node* const representative = proxy_representative();
  if (representative != nullptr && representative != this) return representative->is_satisfiable();
  const bool fixed = is_public(first_end) && is_public(second_end) && is_public(circle) &&
                     first_end->fixity == kFixityFixed && second_end->fixity == kFixityFixed &&
                     circle->fixity == kFixityFixed;
  if (fixed) return 1;
  return is_within_one_set() != 0 ? 1 : 0;
}

void ZRV2_arc_length_d_node::update_arc_length() {
  if (angle_variable == nullptr) return;
  const double next = angle_variable->value;
  const double eps = zrv2_relative_tolerance(kit_context());
  // Compared with the old winding angle, so this must come before the assignment below. The
  // tolerance is relative above 1 and absolute below: with eps = 1e-8, an angle of 10 must move by
  // more than 1e-7, an angle of 0.5 by more than 1e-8.
  const bool moved = std::abs(next - winding_angle) > std::max(eps, std::abs(next) * eps);
  winding_angle = next;
  void* const pointer = dimension_data() != nullptr ? dimension_data()->owner_handle() : nullptr;
  // The host hears of the angle only when it really moved; the stored copy is updated in either
  // case.
  if (moved && pointer != nullptr && kit_context() != nullptr)
    ZRV_winding_angle_new_value(next, pointer, kit_context());
}

// The result is the winding angle in radians, not a length.
double ZRV2_arc_length_d_node::arc_length_value() { return winding_angle; }

int ZRV2_arc_length_d_node::curve_length_value(double* out) {
  // The ends and the circle are reloaded first, since arc_length_for measures from their current
  // geometry.
  for (ZRV2_g_node* g : {first_end, second_end, circle})
    if (g != nullptr) g->reload_geometry();
  ZRV2_manager_globals* const context = kit_context();
  void* const pointer = dimension_data() != nullptr ? dimension_data()->owner_handle() : nullptr;
  double start = 0.0;
  if (pointer == nullptr || context == nullptr || ZRV_winding_angle_start_value(&start, pointer, context) == 0 ||
      !std::isfinite(start))
    start = 0.0;
  // The fallback reference here is 0, not half a turn: no turns are added, and the result is the
  // signed shorter arc, negative when the second end lies clockwise of the first.
  if (out != nullptr) *out = arc_length_for(start);
  return 2;
}

int ZRV2_arc_length_d_node::arc_solving_class() {
  if (variable_link != nullptr) return 3;
  return zrv2_joint_fixing3(first_end, second_end, circle, 0);
}

// Returns the full number of geometries even when `capacity` is smaller; only the first `capacity`
// entries are written. With a separate, non-internal circle and capacity 2, it writes the two ends
// and returns 3. A missing end still takes a place, with serial 0.
int ZRV2_arc_length_d_node::count_arc_dependencies(int capacity, ZRV2_g_node** nodes, int* serials) {
  ZRV2_g_node* found[3] = {first_end, second_end, nullptr};
  int count = 2;
  if (circle != nullptr && circle != first_end && circle != second_end && !circle->is_internal())
    found[count++] = circle;
  for (int i = 0; i < count && i < capacity; ++i) {
    if (nodes != nullptr) nodes[i] = found[i];
    if (serials != nullptr) serials[i] = found[i] != nullptr ? found[i]->get_id() : 0;
  }
  return count;
}

// ---- the structure ----

ZRV2_g_node* zrv2_make_arc_length_line(ZRV2_d_node* dimension, ZRV2_g_node* end_point, ZRV2_g_node* circle, int level,
                                       ZRV2_node_list* list, ZRV2_model_statistics* counts,
                                       ZRV2_manager_globals* context) {
  if (end_point == nullptr || circle == nullptr || list == nullptr || circle->geometry_object() == nullptr)
    return nullptr;
  ZRV2_vector_2d centre;
  circle->geometry_object()->circle_center(centre, 1);
  const ZRV2_vector_2d p = position_of(end_point);
  double dx = p.x - centre.x;
  double dy = p.y - centre.y;
  const double n = std::hypot(dx, dy);
  // The direction runs from the centre to the end point: centre (0, 0) and point (3, 4) give (0.6,
  // 0.8). A point on the centre has no radial direction, so the x axis is taken to keep the line
  // valid.
  if (n > 0.0) {
    dx /= n;
    dy /= n;
  } else {
    dx = 1.0;
    dy = 0.0;
  }
  auto line = ZRV2_line::construct_from_point_direction(p, ZRV2_vector_2d(dx, dy), circle->solve_state(), context);
  auto* const node = new ZRV2_g_node(line.release(), list, kGKindLine, counts, context, ZRV2_g_node::kGivenGeometry,
                                     ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  node->reset_for_evaluation(0);
  node->level = level;
  // Records what the line was derived from: the dimension, the circle and the end point.
  node->internal_geometry = new ZRV2_ig_arc_length_line(dimension, circle, end_point);
  zrv2_cache_geometry_position(node->geometry_object());
  return node;
}

bool zrv2_point_on_circle(ZRV2_g_node* point, ZRV2_g_node* circle) {
  if (point == nullptr || circle == nullptr) return false;
  // A coincidence constraint is enough, whatever the current positions are. Without one, the
  // positions are compared only when both nodes are tied to fixed geometry, because a chance
  // coincidence of movable geometry need not survive the solve.
  if (point->find_coincident_constraint(circle, nullptr, nullptr) != 0) return true;
  ZRV2_g_node* const a = point->find_fixed_through_identities(nullptr, nullptr);
  ZRV2_g_node* const b = circle->find_fixed_through_identities(nullptr, nullptr);
  if (a == nullptr || b == nullptr || a->geometry_object() == nullptr || b->geometry_object() == nullptr) return false;
  ZRV2_manager_globals* const context = point->context;
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  return a->geometry_object()->is_coincident_with(b->geometry_object(), nullptr, linear, angular);
}

// Builds the structure that replaces the dimension: two radial lines, a radius variable, an angle
// variable driven by the angle between the lines, and an equation tying length, radius and angle.
// The order matters, since each part takes earlier ones as arguments. Returns 0 when an end, the
// circle or a list is missing.
int ZRV2_arc_length_d_node::build_equation(ZRV2_node_list* to_place, ZRV2_node_list* internal_constraints,
                                           ZRV2_node_list* equations, ZRV2_node_list* radius_dimensions) {
  ZRV2_g_node* const a = first_end;
  ZRV2_g_node* const b = second_end;
  if (a == nullptr || b == nullptr || circle == nullptr || to_place == nullptr || internal_constraints == nullptr ||
      equations == nullptr || radius_dimensions == nullptr)
    return 0;
  ZRV2_manager_globals* const context = kit_context() != nullptr ? kit_context() : circle->context;
  // 1. The radial lines.
  const int line_level = std::max(a->level, b->level);
  ZRV2_g_node* const la =
      zrv2_make_arc_length_line(this, a, circle, line_level, to_place, circle->global_data, context);
  ZRV2_g_node* const lb =
      zrv2_make_arc_length_line(this, b, circle, line_level, to_place, circle->global_data, context);
  // Ends, circle and list are checked above, so the remaining cause of failure is a circle without
  // geometry. That stops both lines alike, and nothing has been added yet.
  if (la == nullptr || lb == nullptr) return 0;
  // 2. Each line passes through its point and the centre.
  ZRV2_g_node* centre = circle->find_centre_point(1);
  // An existing centre point is reused. Should none be made either, the lines are held only by
  // their end points.
  if (centre == nullptr) centre = circle->create_centre_point(internal_constraints);
  la->new_constraint(a, COINCIDENT, internal_constraints, nullptr, 0, nullptr);
  if (centre != nullptr) la->new_constraint(centre, COINCIDENT, internal_constraints, nullptr, 0, nullptr);
  lb->new_constraint(b, COINCIDENT, internal_constraints, nullptr, 0, nullptr);
  if (centre != nullptr) lb->new_constraint(centre, COINCIDENT, internal_constraints, nullptr, 0, nullptr);
  // 3. The radius variable.
  auto* const radius = new ZRV2_r_node(new ZRV2_dimension(RADIUS, 0.0), circle, radius_dimensions, RADIUS, nullptr);
  radius->reset_for_evaluation(0);
  radius_variable = new ZRV2_variable_g_node(nullptr, to_place, radius, circle->global_data, context);
  // 4. The angle variable.
  auto* const angle = new ZRV2_d_node(new ZRV2_dimension(ANGLE, 0.0), la, lb, internal_constraints, ANGLE, nullptr, 0);
  angle->reset_for_evaluation(0);
  angle_variable = new ZRV2_variable_g_node(nullptr, to_place, angle, circle->global_data, context);
  angle_variable->angular = 1;
  angle_variable->mark_angular();
  if (has_winding_angle != 0) angle_variable->set_value(winding_angle);
  else angle_variable->load_start_value();
  // 5. The equation.
  ZRV2_g_node* const value_variable = variable_g_node();
  auto* const length_variable =
      value_variable != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(value_variable->as_variable()) : nullptr;
  const double length = dimension_data() != nullptr ? dimension_data()->value(context) : 0.0;
  // A null slot means the length is no unknown; the number read above then goes into the equation.
  ZRV2_variable* const length_slot = length_variable != nullptr ? length_variable->variable_object() : nullptr;
  // Ends in the same identity class share one position, so the arc can only be a whole number of
  // turns. The angle is then fixed as a number and not solved for.
  const bool whole_turn = a->identity_class > 0 && a->identity_class == b->identity_class;
  std::unique_ptr<ZRV2_arc_length_equation> made;
  if (whole_turn) {
    const double resolution = angular_resolution_of(context);
    // Rounds the winding angle to whole turns: 11 gives (11 + 3.14) / 6.28 = 2.25, so two turns, 4
    // pi. The resolution lets an angle of exactly half a turn count as one turn despite rounding
    // noise; a smaller positive angle gives 0. Without a host angle, one turn is assumed.
    const double fixed =
        has_winding_angle != 0
            ? zrv2_numeric::kTwoPi * std::trunc((winding_angle + zrv2_numeric::kPi + resolution) / zrv2_numeric::kTwoPi)
            : zrv2_numeric::kTwoPi;
    angle_variable->set_value(fixed);
    made = std::make_unique<ZRV2_arc_length_equation>(length_slot, length, radius_variable->variable_object(), fixed);
  } else {
    made = std::make_unique<ZRV2_arc_length_equation>(length_slot, length, radius_variable->variable_object(),
                                                      angle_variable->variable_object());
  }
  // Taken before release() below empties `made`. The equation node owns the object; this pointer
  // only observes it.
  equation = made.get();
  // 6. The equation node and its terms.
  equation_node = new ZRV2_e_node(equations, 0.0, std::unique_ptr<ZRV2_equation>(made.release()));
  equation_node->set_kit_context(context);
  if (context != nullptr) equation_node->mark_pool = &context->flag_pool;
  equation_node->reset_for_evaluation(0);
  zrv2_new_alcf_node(1, equation_node, radius_variable);
  // In the whole-turn case the equation was given a number for its angle, so there is no unknown
  // to link.
  if (equation->has_angle_variable()) zrv2_new_alcf_node(2, equation_node, angle_variable);
  if (length_variable != nullptr) {
    zrv2_new_alcf_node(0, equation_node, length_variable);
    // The length variable is now tied through the equation; leaving the dimension's own link
    // active would constrain it twice.
    if (variable_link != nullptr) variable_link->deactivate();
  }
  // 7. A whole turn keeps the radial lines parallel.
  if (whole_turn)
    if (ZRV2_d_node* const parallel = la->new_constraint(lb, PARALLEL, internal_constraints, nullptr, 0, nullptr))
      parallel->set_alignment(1, 1, 0);
  return 1;
}

// ---- set-up of an evaluation ----

int ZRV2_idimension_system::expand_arc_lengths() {
  int expanded = 0;
  ZRV2_node* const head = d_list.head;
  if (head == nullptr) return 0;
  ZRV2_node* n = head;
  do {
    // Read before the body, which may release the current dimension.
    ZRV2_node* const next = n->next;
    auto* const d = static_cast<ZRV2_v_node*>(n)->to_d_node();
    auto* const arc = d != nullptr && d->kind == ARC_LENGTH ? dynamic_cast<ZRV2_arc_length_d_node*>(d) : nullptr;
    // Dimensions whose first link is inactive are skipped, as they take no part in this
    // evaluation.
    if (arc != nullptr && arc->first_link() != nullptr && arc->first_link()->is_active()) {
      // Both ends must be known to lie on the circle, since length = radius * angle holds only
      // there. The checks come first, so nothing is built for a dimension that fails them.
      if (zrv2_point_on_circle(arc->first_end, arc->circle) && zrv2_point_on_circle(arc->second_end, arc->circle) &&
          arc->build_equation(&unknown_list, kit_made_list, equation_list, &internal_r_list) != 0) {
        // Pruned only after the structure stands: from here on the equation carries the condition
        // in place of the dimension.
        arc->release_with_status(PRUNED);
        ++expanded;
      } else {
        // The failure is marked on the ends, the circle and the length variable too, not just on
        // the dimension.
        arc->set_status(NOT_RESOLVABLE, 0);
        for (ZRV2_g_node* g : {arc->first_end, arc->second_end, arc->variable_g_node(), arc->circle})
          if (g != nullptr) g->set_status(NOT_RESOLVABLE, 0);
      }
    }
    n = next;
  } while (n != head && d_list.head != nullptr);
  return expanded;
}
