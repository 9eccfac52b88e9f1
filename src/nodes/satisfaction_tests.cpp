// The satisfaction status of one dimension node at the resolutions now in the kit context: the base
// test with its directed-distance and help-point measurements, the alignment test, and the report of
// a status to the application. Temporary help points and lines are owned locally, so every path
// releases them.

#include <cmath>
#include <initializer_list>
#include <memory>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "nodes/d_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using HelpPointPtr = std::unique_ptr<ZRV2_help_point>;

using zrv2_node_reads::geometry_of;

using zrv2_vec::perp;

// Scales v to length 1. A zero vector stays zero instead of causing a division by zero, so later
// dot and cross products with it give 0.
V unit_of(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : V(0.0, 0.0);
}

V position_of(const ZRV2_help_point& h, ZRV2_geometry* g) {
  V p;
  return h.position(p, g->solve_state, 1);
}

// The caller owns the help point and must test the pointer before use. Without data the
// help-parameter flag is 0.
HelpPointPtr temporary_on(ZRV2_geometry* g, ZRV2_dimension_data* data) {
  return ZRV2_help_point::construct_on_geometry(g, data != nullptr ? data->help_parameter_flag_on(g) : 0, g->context);
}

// Positions P1 on a and P2 on b from the data; a help point that the data does not place is put at
// the foot of the other one's position.
void position_help_points(ZRV2_dimension_data* data, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_help_point* p1,
                          ZRV2_help_point* p2) {
  // Both updates run before either projection, since an unplaced point is derived from the other's
  // position. If neither is placed, P1 is projected from where P2 now stands, and P2 is then
  // projected from the new P1.
  const int placed_1 = ZRV2_geometry::update_help_point(a, data, p1);
  const int placed_2 = ZRV2_geometry::update_help_point(b, data, p2);
  if (placed_1 == 0) {
    V foot;
    zrv2_project_point_to_geometry(foot, position_of(*p2, b), a, nullptr);
    p1->set_position(foot, a->solve_state);
  }
  if (placed_2 == 0) {
    V foot;
    zrv2_project_point_to_geometry(foot, position_of(*p1, a), b, nullptr);
    p2->set_position(foot, b->solve_state);
  }
}

double linear_resolution_of(ZRV2_manager_globals* context) { return zrv2_linear_resolution(context); }
double angular_resolution_of(ZRV2_manager_globals* context) { return zrv2_angular_resolution(context); }

bool help_point_option_on(ZRV2_manager_globals* context) {
  // A missing context counts as the option being on, so displaced help points are then reported.
  return context == nullptr || context->option(ZRV2_option_table::MODEL_SATISFIED_CHECK_HELP_POINTS) !=
                                   ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_OFF;
}

using zrv2_kinds::is_ellipse;
using zrv2_kinds::is_line;

}  // namespace

bool zrv2_locate_measure_points(ZRV2_dimension_data* data, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_help_point* p1,
                                ZRV2_help_point* p2, ZRV2_help_point* m1, ZRV2_help_point* m2) {
  if (a == nullptr || b == nullptr || p1 == nullptr || p2 == nullptr || m1 == nullptr || m2 == nullptr) return false;
  // P1 and P2 receive the positions the data asks for and serve as the start of the location; M1
  // and M2 receive the points where the measurement is made. Callers compare P with M to see how
  // far a help point lies from its proper place.
  position_help_points(data, a, b, p1, p2);
  const int kind = data != nullptr ? data->kind : DISTANCE;
  // NORMAL is the one kind located by the distance routine. Missing data is treated as DISTANCE
  // and so takes the tangent routine.
  const int located = kind == NORMAL ? a->locate_distance_help_points(b, p1, p2, m1, m2)
                                     : a->locate_tangent_help_points(b, p1, p2, m1, m2);
  return located != 0;
}

V zrv2_tangent_at_help_point(const ZRV2_help_point* help_point, ZRV2_geometry* geometry) {
  V out;
  if (help_point == nullptr || geometry == nullptr) return out;
  switch (geometry->kind()) {
    case kGKindLine:
      geometry->line_direction(out, 1);
      return unit_of(out);
    case kGKindCircle:
    case kGKindFixedRadiusCircle: {
      V centre;
      geometry->circle_center(centre, 1);
      const V p = position_of(*help_point, geometry);
      // The tangent of a circle is square to the radius, so no curve parameter is needed. With
      // centre (0, 0) and the point at (2, 0), the vector to the centre is (-2, 0), its unit is
      // (-1, 0), and the result lies along the y axis.
      return perp(unit_of(V(centre.x - p.x, centre.y - p.y)));
    }
    default: {
      V d1;
      // Other curves give the first derivative at the help point's parameter. Its length depends
      // on the parametrisation, so it is scaled to 1 and just the direction is returned.
      geometry->evaluate(help_point->parameter(geometry->solve_state, 1), nullptr, &d1, nullptr, 1, 2);
      return unit_of(d1);
    }
  }
}

bool ZRV2_d_node::has_help_points() {
  ZRV2_dimension_data* const data = dimension_data_;
  if (data == nullptr) return false;
  for (ZRV2_g_node* end : {first_end_node(), second_end_node()}) {
    // An end that is missing or internal is passed over, and the other end can still make the
    // answer true. One help point is enough for the dimension to be measured at help points.
    if (end == nullptr || zrv2_is_internal_kind(end->kind())) continue;
    ZRV2_geometry* const g = end->geometry_object();
    if (g != nullptr && data->has_help_point_on(g) != 0) return true;
  }
  return false;
}

bool ZRV2_d_node::alignment_holds() {
  ZRV2_geometry* const a = geometry_of(first_end_node());
  ZRV2_geometry* const b = geometry_of(second_end_node());
  const bool two_lines = is_line(a) && is_line(b);
  const bool two_ellipses = is_ellipse(a) && is_ellipse(b);
  bool applies = kind == PARALLEL || kind == PERPENDICULAR || (kind == DISTANCE && two_lines);
  // No relation records between constraints are kept, so no like-geometry constraint has one linked.
  if ((kind == COINCIDENT || kind == PATTERNED || kind == PATT2D_EXT) && (two_lines || two_ellipses)) applies = true;
  // True here means there is no alignment to violate, not that one was verified. The same answer
  // is given below when the application specifies none or asks for the current one.
  if (!applies || a == nullptr || b == nullptr || dimension_data_ == nullptr) return true;
  ZRV2_manager_globals* const context = kit_context();
  const int code = zrv2_dispatch_dimension_alignment(zrv2_dimension_owner_of(dimension_data_), kind, context);
  if (code == ZRV_ALIGNMENT_NOT_SPECIFIED || code == ZRV_ALIGNMENT_CURRENT) return true;
  V d1, d2;
  a->reference_direction(d1, 1);
  b->reference_direction(d2, 1);
  d1 = unit_of(d1);
  d2 = unit_of(d2);
  const double ang = angular_resolution_of(context);
  if (kind == PERPENDICULAR) {
    // For unit directions the cross product is the sine of the angle between them, near 1 or -1
    // for perpendicular geometry. Its sign tells the two senses apart, which the dot product, near
    // 0 in both, could not.
    const double c = V::cross(d1, d2);
    return code == ZRV_ALIGNMENT_ANTICLOCKWISE ? c > ang : c < ang;
  }
  // For parallel geometry the dot product is near 1 when the directions agree and near -1 when
  // they oppose. Opposed directions therefore fail ZRV_ALIGNMENT_ALIGN and pass the other case.
  const double d = V::dot(d1, d2);
  return code == ZRV_ALIGNMENT_ALIGN ? d > ang : d < ang;
}

int ZRV2_d_node::directed_status(const ZRV2_vector_2d& direction) {
  // Without help points the plain test decides and the direction argument is not used.
  if (!has_help_points()) return check_satisfied_in_mode(0, 0, 0) != 0 ? ZRV_SS_SATISFIED : ZRV_SS_NOT_SATISFIED;
  ZRV2_g_node* const end_1 = first_end_node();
  ZRV2_g_node* const end_2 = second_end_node();
  ZRV2_geometry* const a = geometry_of(end_1);
  ZRV2_geometry* const b = geometry_of(end_2);
  if (a == nullptr || b == nullptr) return ZRV_SS_NOT_SATISFIED;
  ZRV2_manager_globals* const context = kit_context();
  const double lin = linear_resolution_of(context);
  // The measuring line across the direction, through end 1's reference point.
  V origin;
  a->reference_point(origin, 1);
  // Contact with this line is sought on both geometries, which gives the points to be projected on
  // the direction. It is declared before the help points built on it, so it is destroyed after
  // them.
  ZRV2_line across(origin, perp(direction), a->solve_state, context);
  const HelpPointPtr p1 = temporary_on(a, dimension_data_), p2 = temporary_on(b, dimension_data_);
  const HelpPointPtr m1 = temporary_on(a, dimension_data_), m2 = temporary_on(b, dimension_data_);
  const HelpPointPtr guide = temporary_on(&across, nullptr), on_line = temporary_on(&across, nullptr);
  if (!p1 || !p2 || !m1 || !m2 || !guide || !on_line) return ZRV_SS_NOT_SATISFIED;
  position_help_points(dimension_data_, a, b, p1.get(), p2.get());
  // Gives both locations the same starting point on the line. on_line merely receives the line's
  // side of each result and may be overwritten by the second call; m1 and m2 are what is read
  // afterwards.
  guide->set_position(origin, across.solve_state);
  if (a->locate_tangent_help_points(&across, p1.get(), guide.get(), m1.get(), on_line.get()) == 0 ||
      b->locate_tangent_help_points(&across, p2.get(), guide.get(), m2.get(), on_line.get()) == 0)
    return ZRV_SS_NOT_SATISFIED;
  const V q1 = position_of(*m1, a), q2 = position_of(*m2, b);
  const double t = V::distance(position_of(*p1, a), q1);
  const double v = V::distance(position_of(*p2, b), q2);
  // For an end where zrv2_find_p_node finds a node for this dimension, a displaced help point is a
  // plain failure. For other ends the displacement leads at most to the help-point status at the
  // end.
  if (zrv2_find_p_node(end_1, this) != nullptr && t > lin) return ZRV_SS_NOT_SATISFIED;
  if (zrv2_find_p_node(end_2, this) != nullptr && v > lin) return ZRV_SS_NOT_SATISFIED;
  // Just the component along the direction counts. With q1 = (0, 5), q2 = (3, 1) and direction (1,
  // 0) the measured distance is 3, and the offset of 4 across it is ignored.
  const double measured = std::fabs(V::dot(V(q1.x - q2.x, q1.y - q2.y), direction));
  // The sign of the required value is dropped, so -3 accepts a measured 3. Writing the test as a
  // negated <= makes a NaN measurement fail instead of slipping through.
  if (!(std::fabs(measured - std::fabs(required_value())) <= lin)) return ZRV_SS_NOT_SATISFIED;
  return help_point_option_on(context) && (t > lin || v > lin) ? ZRV_SS_HELP_POINTS_NOT_SATISFIED : ZRV_SS_SATISFIED;
}

int ZRV2_d_node::satisfied_status() {
  if (is_profile_level() != 0) return ZRV_SS_NOT_CHECKED;
  // A curve length is measured along the curve only; help points do not enter.
  if (kind == CURVE_LENGTH) return check_satisfied_in_mode(0, 0, 0) != 0 ? ZRV_SS_SATISFIED : ZRV_SS_NOT_SATISFIED;
  ZRV2_manager_globals* const context = kit_context();
  // 2. Directed distances are measured along their direction.
  V given;
  ZRV2_g_node* reference = nullptr;
  // The kind of direction chooses the route. A fixed direction is used as given, while one
  // relative to a line is derived from the reference node; if that node has no geometry, control
  // falls through to the undirected tests.
  const int directed = distance_reference(&given, &reference);
  if (directed == ZRV_FIXED_DIRECTION) return directed_status(unit_of(given));
  if ((directed == ZRV_PERPENDICULAR_TO_LINE || directed == ZRV_PARALLEL_TO_LINE) &&
      geometry_of(reference) != nullptr) {
    V line;
    geometry_of(reference)->line_direction(line, 1);
    line = unit_of(line);
    // The value is measured along the direction passed on: for a reference line along (1, 0), a
    // distance perpendicular to it is measured along y and one parallel to it along x.
    return directed_status(directed == ZRV_PERPENDICULAR_TO_LINE ? perp(line) : line);
  }
  // 3. Without help points the alignment and the plain test decide.
  if (!has_help_points()) {
    if (!alignment_holds()) return ZRV_SS_NOT_SATISFIED;
    return check_satisfied_in_mode(0, 0, 0) != 0 ? ZRV_SS_SATISFIED : ZRV_SS_NOT_SATISFIED;
  }
  // 4. Measured at the help points.
  ZRV2_g_node* const end_1 = first_end_node();
  ZRV2_g_node* const end_2 = second_end_node();
  ZRV2_geometry* const a = geometry_of(end_1);
  ZRV2_geometry* const b = geometry_of(end_2);
  if (a == nullptr || b == nullptr) return ZRV_SS_NOT_SATISFIED;
  const double lin = linear_resolution_of(context);
  const HelpPointPtr p1 = temporary_on(a, dimension_data_), m1 = temporary_on(a, dimension_data_);
  const HelpPointPtr p2 = temporary_on(b, dimension_data_), m2 = temporary_on(b, dimension_data_);
  if (!p1 || !p2 || !m1 || !m2) return ZRV_SS_NOT_SATISFIED;
  // A location that fails makes the dimension unsatisfied here, whereas
  // zrv2_pair_distance_for_check goes on to measure regardless.
  if (!zrv2_locate_measure_points(dimension_data_, a, b, p1.get(), p2.get(), m1.get(), m2.get()))
    return ZRV_SS_NOT_SATISFIED;
  const V q1 = position_of(*m1, a), q2 = position_of(*m2, b);
  const double t = V::distance(position_of(*p1, a), q1);
  const double v = V::distance(position_of(*p2, b), q2);
  if (zrv2_find_p_node(end_1, this) != nullptr && t > lin) return ZRV_SS_NOT_SATISFIED;
  if (zrv2_find_p_node(end_2, this) != nullptr && v > lin) return ZRV_SS_NOT_SATISFIED;
  // The distance between the measured points is compared, not the one between the requested
  // positions. The displacements t and v are judged separately, so a correct distance can still
  // end in the help-point status.
  if (!(std::fabs(V::distance(q1, q2) - std::fabs(required_value())) <= lin)) return ZRV_SS_NOT_SATISFIED;
  if (kind == TANGENT) {
    const int alignment_code = zrv2_dispatch_tangent_alignment(zrv2_dimension_owner_of(dimension_data_), context);
    if (alignment_code == ZRV_TAN_ALIGNMENT_EQUAL || alignment_code == ZRV_TAN_ALIGNMENT_OPPOSITE) {
      // The tangents are compared at the measured points. A dot product of exactly 0, as from a
      // zero tangent, satisfies neither EQUAL nor OPPOSITE.
      const double d = V::dot(zrv2_tangent_at_help_point(m1.get(), a), zrv2_tangent_at_help_point(m2.get(), b));
      if (alignment_code == ZRV_TAN_ALIGNMENT_EQUAL ? !(d > 0.0) : !(d < 0.0)) return ZRV_SS_NOT_SATISFIED;
    }
  }
  return help_point_option_on(context) && (t > lin || v > lin) ? ZRV_SS_HELP_POINTS_NOT_SATISFIED : ZRV_SS_SATISFIED;
}

// Measures one pair in one of three ways: at its help points, by offset distances when both nodes
// share an offset root, or between closest points. On false the distance is not to be used, and
// the caller reports the constraint as unsatisfied. The help_points_off flag can become true in
// the first way alone.
bool zrv2_pair_distance_for_check(ZRV2_dimension_data* data, ZRV2_g_node* x, ZRV2_g_node* y, double* distance,
                                  bool* help_points_off) {
  *help_points_off = false;
  ZRV2_geometry* const a = geometry_of(x);
  ZRV2_geometry* const b = geometry_of(y);
  if (a == nullptr || b == nullptr) return false;
  const double lin = linear_resolution_of(a->context);
  // A help point on either geometry selects this route; temporary points are made for both sides,
  // and the location fills in the side the data does not place.
  if (data != nullptr && (data->has_help_point_on(a) != 0 || data->has_help_point_on(b) != 0)) {
    const HelpPointPtr p1 = temporary_on(a, data), m1 = temporary_on(a, data);
    const HelpPointPtr p2 = temporary_on(b, data), m2 = temporary_on(b, data);
    if (!p1 || !p2 || !m1 || !m2) return false;
    // The pair is measured where the location leaves the points, whether or not it converged.
    zrv2_locate_measure_points(data, a, b, p1.get(), p2.get(), m1.get(), m2.get());
    const V q1 = position_of(*m1, a), q2 = position_of(*m2, b);
    *distance = V::distance(q1, q2);
    *help_points_off = V::distance(position_of(*p1, a), q1) > lin || V::distance(position_of(*p2, b), q2) > lin;
    return true;
  }
  // Offsets of one common root lie apart by the difference of their offset distances, so no
  // closest-point search is needed. Offsets 5 and 2 give 3, and -1 and 2 also give 3.
  ZRV2_g_node* const root = x->get_offset_root();
  if (root != nullptr && root == y->get_offset_root()) {
    *distance = std::fabs(a->offset_distance(1) - b->offset_distance(1));
    return true;
  }
  V on_b, on_a;
  // Set by the search when it cannot handle this pair of geometries; the points are then not used.
  int unsupported = 0;
  zrv2_closest_points(on_b, on_a, a, b, &unsupported);
  if (unsupported != 0) return false;
  *distance = V::distance(on_a, on_b);
  return true;
}

int ZRV2_equal_distance_d_node::satisfied_status() {
  if (is_profile_level() != 0) return ZRV_SS_NOT_CHECKED;
  // The two pairs are measured apart, (A, B) with this node's data and (C, D) with the second data,
  // and their distances compared.
  ZRV2_g_node* const a = first_end_node() != nullptr ? first_end_node() : first_end;
  ZRV2_g_node* const b = second_end_node() != nullptr ? second_end_node() : second_end;
  double first_distance = 0.0, second_distance = 0.0;
  bool first_off = false, second_off = false;
  // Evaluated left to right: the null tests protect the measurements, and the second pair is
  // measured only if the first succeeded.
  if (a == nullptr || b == nullptr || third_geometry == nullptr || fourth_geometry == nullptr ||
      !zrv2_pair_distance_for_check(dimension_data(), a, b, &first_distance, &first_off) ||
      !zrv2_pair_distance_for_check(second_data, third_geometry, fourth_geometry, &second_distance, &second_off))
    return ZRV_SS_NOT_SATISFIED;
  ZRV2_manager_globals* const context = kit_context();
  // No required value enters: the two distances need only agree within the linear resolution.
  // Distances of 7 and 7 pass whatever their size, while displaced help points on either pair can
  // still change the status below.
  if (!(std::fabs(first_distance - second_distance) <= linear_resolution_of(context))) return ZRV_SS_NOT_SATISFIED;
  return help_point_option_on(context) && (first_off || second_off) ? ZRV_SS_HELP_POINTS_NOT_SATISFIED : ZRV_SS_SATISFIED;
}

void ZRV2_d_node::report_satisfied_status(int status) {
  // The application is told through the owner of the dimension data, so a node without data
  // reports nothing. The r_node version follows the same rule.
  if (dimension_data_ == nullptr) return;
  zrv2_dispatch_d_satisfied_status(status, zrv2_dimension_owner_of(dimension_data_), kit_context());
}

void ZRV2_r_node::report_satisfied_status(int status) {
  if (dimension_data_ == nullptr) return;
  zrv2_dispatch_r_satisfied_status(status, zrv2_dimension_owner_of(dimension_data_), kit_context());
}

void ZRV2_e_node::report_satisfied_status(int status) {
  // An equation owned by a profile is not reported, nor is a node that has no equation.
  if (!equation || equation->is_profile_owned()) return;
  zrv2_dispatch_e_satisfied_status(status, zrv2_equation_owner_of(equation.get()), kit_context());
}
