// Auxiliary internal geometries: the recompute rules and the makers of their nodes.

#include "nodes/geometry/int_geometry.h"

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/measure.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/list_owner.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_node_reads::geometry_of;

// The position of a point node's geometry under the current transform.
bool point_of(ZRV2_g_node* g, ZRV2_vector_2d& out) {
  ZRV2_geometry* const geometry = geometry_of(g);
  if (geometry == nullptr) return false;
  geometry->reference_point(out, 1);
  return true;
}

ZRV2_idimension_system* system_for(ZRV2_node_list* list, ZRV2_g_node* fallback) {
  ZRV2_idimension_system* system = list != nullptr ? zrv2_system_of_list(list) : nullptr;
  if (system == nullptr && fallback != nullptr) system = fallback->dimension_system();
  return system;
}

// The node over `geometry` in `list` with its rule, in the makers' order: node, reset, level, rule,
// position snapshot.
ZRV2_g_node* make_auxiliary_node(std::unique_ptr<ZRV2_geometry> geometry, int kind, int level, ZRV2_node_list* list,
                                 ZRV2_idimension_system* system, ZRV2_manager_globals* context,
                                 std::unique_ptr<ZRV2_int_geometry_base> rule) {
  auto* const node =
      new ZRV2_g_node(geometry.release(), list, kind, &system->counts, context, ZRV2_g_node::kGivenGeometry,
                      ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  node->reset_for_evaluation(0);
  node->level = level;
  node->internal_geometry = rule.release();
  zrv2_cache_geometry_position(node->geometry_object());
  return node;
}

}  // namespace

// ---- Rules ----

void ZRV2_ig_concentric_point::compute_geometry(ZRV2_geometry* target, ZRV2_solve_state*, int) {
  ZRV2_geometry* const from = geometry_of(source);
  if (target == nullptr || from == nullptr) return;
  ZRV2_vector_2d centre;
  from->reference_point(centre, 1);
  target->set_point_data(centre);
}

void ZRV2_ig_pp_line::compute_geometry(ZRV2_geometry* target, ZRV2_solve_state*, int) {
  ZRV2_vector_2d p;
  ZRV2_vector_2d q;
  if (target == nullptr || !point_of(first, p) || !point_of(second, q)) return;
  ZRV2_vector_2d direction;
  ZRV2_vector_2d::unit(direction, ZRV2_vector_2d(q.x - p.x, q.y - p.y));
  target->set_line_point_data(p);
  target->set_line_direction_data(direction);
}

void ZRV2_ig_spline_parameter_point::compute_geometry(ZRV2_geometry* target, ZRV2_solve_state*, int) {
  ZRV2_geometry* const from = geometry_of(curve);
  if (target == nullptr || from == nullptr) return;
  ZRV2_vector_2d point;
  from->evaluate(parameter, &point, nullptr, nullptr, 1, 2);
  target->set_point_data(point);
}

void ZRV2_ig_symmetry_axis::compute_geometry(ZRV2_geometry* target, ZRV2_solve_state*, int) {
  ZRV2_geometry* const a = geometry_of(first);
  ZRV2_geometry* const b = geometry_of(second);
  if (target == nullptr || a == nullptr || b == nullptr) return;
  ZRV2_vector_2d pa;
  ZRV2_vector_2d pb;
  ZRV2_vector_2d direction;
  a->line_point(pa, 1);
  b->line_point(pb, 1);
  a->line_direction(direction, 1);
  target->set_line_point_data(ZRV2_vector_2d((pa.x + pb.x) * 0.5, (pa.y + pb.y) * 0.5));
  target->set_line_direction_data(direction);
}

namespace {

// A helper line whose end is placed by a held help point (one the solver may not move): the line
// passes through the end's point at that help point and runs along the end's tangent there, so the
// TANGENT that supports it holds at the held parameter and the distance is measured square to that
// tangent. The tangent's sense is chosen to agree with `along` (the direction the line takes
// elsewhere), so reversed lines and side codes read the same either way. A held help point's
// parameter is given, so it places the line before any solve has marked it placed. False (nothing
// written) when the help point is missing or gives no tangent.
bool place_at_held_help_point(ZRV2_geometry* target, ZRV2_d_node* distance, ZRV2_geometry* end_geometry,
                              const ZRV2_vector_2d& along) {
  ZRV2_dimension_data* const data = distance->dimension_data();
  ZRV2_help_point* const help = data != nullptr ? data->help_point_on(end_geometry) : nullptr;
  if (help == nullptr) return false;
  ZRV2_vector_2d at;
  data->help_point_position_on(at, end_geometry);
  ZRV2_vector_2d tangent;
  end_geometry->tangent_at_help_point(tangent, *help);
  ZRV2_vector_2d unit;
  ZRV2_vector_2d::unit(unit, tangent);
  if (ZRV2_vector_2d::length_squared(unit) == 0.0 || !std::isfinite(at.x) || !std::isfinite(at.y)) return false;
  if (ZRV2_vector_2d::dot(unit, along) < 0.0) unit = ZRV2_vector_2d(-unit.x, -unit.y);
  target->set_line_point_data(at);
  target->set_line_direction_data(unit);
  return true;
}

}  // namespace

void ZRV2_ig_dir_dist_line::compute_geometry(ZRV2_geometry* target, ZRV2_solve_state*, int) {
  if (target == nullptr || distance == nullptr) return;
  ZRV2_g_node* const end = end_selector != 0 ? distance->first_end_node() : distance->second_end_node();
  ZRV2_geometry* const end_geometry = geometry_of(end);
  if (end_geometry == nullptr) return;
  ZRV2_vector_2d direction;
  ZRV2_g_node* reference = nullptr;
  const int code = distance->distance_reference(&direction, &reference);
  ZRV2_vector_2d m;
  ZRV2_vector_2d a;
  ZRV2_geometry* const reference_geometry = geometry_of(reference);
  switch (code) {
    case ZRV_FIXED_DIRECTION:
      m = direction;
      ZRV2_vector_2d::perpendicular(m, a);
      break;
    case ZRV_PERPENDICULAR_TO_LINE:
      if (reference_geometry != nullptr) reference_geometry->line_direction(a, 1);
      ZRV2_vector_2d::perpendicular(a, m);
      break;
    case ZRV_PARALLEL_TO_LINE:
      if (reference_geometry != nullptr) reference_geometry->line_direction(m, 1);
      ZRV2_vector_2d::perpendicular(m, a);
      break;
    default:
      break;
  }
  if (reversed != 0) a = ZRV2_vector_2d(-a.x, -a.y);
  // A held help point at that end places the line there (see place_at_held_help_point); a free one
  // settles where the end is extreme along m, which is where the line goes below.
  if (ZRV2_p_node* const help = zrv2_find_p_node(end, distance); help != nullptr && help->fixity != kFixityFree)
    if (place_at_held_help_point(target, distance, end_geometry, a)) return;
  // The measured point of the selected end along m: of the extreme points of both ends, the pair
  // the distance measures between (the nearest along m), so that a curved end is met on the side
  // the distance runs to.
  ZRV2_vector_2d nearest;
  ZRV2_vector_2d p1;
  ZRV2_vector_2d p2;
  ZRV2_geometry* const first = geometry_of(distance->first_end_node());
  ZRV2_geometry* const second = geometry_of(distance->second_end_node());
  if (zrv2_directed_extreme_points(first, second, distance->dimension_data(), m, p1, p2) != 0)
    nearest = end_selector != 0 ? p1 : p2;
  else end_geometry->reference_point(nearest, 1);
  target->set_line_point_data(nearest);
  target->set_line_direction_data(a);
}

void ZRV2_ig_arc_length_line::compute_geometry(ZRV2_geometry* target, ZRV2_solve_state*, int) {
  ZRV2_geometry* const c = geometry_of(circle);
  ZRV2_vector_2d p;
  if (target == nullptr || c == nullptr || !point_of(point, p)) return;
  ZRV2_vector_2d centre;
  c->circle_center(centre, 1);
  const ZRV2_manager_globals* const context = circle->context;
  const double resolution = zrv2_linear_resolution(context);
  const ZRV2_vector_2d radial(p.x - centre.x, p.y - centre.y);
  if (ZRV2_vector_2d::length(radial) <= resolution) return;
  ZRV2_vector_2d direction;
  ZRV2_vector_2d::unit(direction, radial);
  target->set_line_point_data(p);
  target->set_line_direction_data(direction);
}

// ---- Makers ----

ZRV2_g_node* ZRV2_g_node::make_concentric_point(int level_, ZRV2_node_list* list) {
  ZRV2_idimension_system* const system = system_for(list, this);
  if (system == nullptr || list == nullptr) return nullptr;
  ZRV2_vector_2d centre;
  if (ZRV2_geometry* const source = geometry_object()) source->reference_point(centre, 1);
  return make_auxiliary_node(ZRV2_point::construct_at(centre, solve_state(), context), kGKindPoint, level_, list,
                             system, context, std::make_unique<ZRV2_ig_concentric_point>(this));
}

ZRV2_g_node* ZRV2_g_node::make_pp_line(ZRV2_g_node* other, int level_, ZRV2_node_list* list) {
  ZRV2_idimension_system* const system = system_for(list, this);
  ZRV2_vector_2d p;
  ZRV2_vector_2d q;
  if (system == nullptr || list == nullptr || !point_of(this, p) || !point_of(other, q)) return nullptr;
  ZRV2_vector_2d direction;
  ZRV2_vector_2d::unit(direction, ZRV2_vector_2d(q.x - p.x, q.y - p.y));
  return make_auxiliary_node(ZRV2_line::construct_from_point_direction(p, direction, solve_state(), context),
                             kGKindLine, level_, list, system, context, std::make_unique<ZRV2_ig_pp_line>(this, other));
}

ZRV2_g_node* ZRV2_g_node::make_spline_parameter_point(double parameter, int level_, ZRV2_node_list* list) {
  ZRV2_idimension_system* const system = system_for(list, this);
  ZRV2_geometry* const curve = geometry_object();
  ZRV2_solve_state* const state = solve_state();
  if (system == nullptr || list == nullptr || curve == nullptr || state == nullptr || !std::isfinite(parameter))
    return nullptr;
  ZRV2_vector_2d initial;
  {
    ZRV2_scoped_phase phase(0, state, 1);
    curve->evaluate(parameter, &initial, nullptr, nullptr, 1, 2);
  }
  ZRV2_vector_2d current;
  curve->evaluate(parameter, &current, nullptr, nullptr, 1, 2);
  ZRV2_g_node* const node =
      make_auxiliary_node(ZRV2_point::construct_at(initial, state, context), kGKindPoint, level_, list, system, context,
                          std::make_unique<ZRV2_ig_spline_parameter_point>(this, parameter));
  ZRV2_transform_2d moved;
  moved.set_translation(ZRV2_vector_2d(current.x - initial.x, current.y - initial.y));
  if (ZRV2_geometry* const geometry = node->geometry_object()) geometry->set_current_transform(moved, 0);
  return node;
}

ZRV2_g_node* ZRV2_g_node::make_symmetry_axis(ZRV2_g_node* other, int level_, ZRV2_node_list* list) {
  ZRV2_idimension_system* const system = system_for(list, this);
  ZRV2_geometry* const a = geometry_object();
  ZRV2_geometry* const b = geometry_of(other);
  if (system == nullptr || list == nullptr || a == nullptr || b == nullptr) return nullptr;
  ZRV2_vector_2d pa;
  ZRV2_vector_2d pb;
  ZRV2_vector_2d direction;
  a->line_point(pa, 1);
  b->line_point(pb, 1);
  a->line_direction(direction, 1);
  const ZRV2_vector_2d middle((pa.x + pb.x) * 0.5, (pa.y + pb.y) * 0.5);
  return make_auxiliary_node(ZRV2_line::construct_from_point_direction(middle, direction, solve_state(), context),
                             kGKindLine, level_, list, system, context,
                             std::make_unique<ZRV2_ig_symmetry_axis>(this, other));
}

ZRV2_g_node* zrv2_make_fixed_auxiliary_line(const ZRV2_vector_2d& direction, const ZRV2_vector_2d& point, int level,
                                            ZRV2_node_list* list, ZRV2_idimension_system* system,
                                            ZRV2_manager_globals* context) {
  if (system == nullptr || list == nullptr) return nullptr;
  return make_auxiliary_node(
      ZRV2_line::construct_from_point_direction(point, direction, system->counts.state(), context), kGKindLine, level,
      list, system, context, std::make_unique<ZRV2_int_geometry_base>());
}
