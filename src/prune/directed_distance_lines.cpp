// Directed distances rebuilt from helper lines: the two helper lines run square to the measuring
// direction through the measured point of each end, so the distance between them is the distance
// along that direction; a direction line holds their direction, and each is tied to its end.

#include "prune/directed_distance_lines.h"

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/int_geometry.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// Where a new internal direction line passes: any point serves, the line is fixed by its direction.
constexpr double kDirectionLineX = 101.23456;
constexpr double kDirectionLineY = 106.5432;

double angular_of(const ZRV2_g_node* g) {
  return g != nullptr && g->context != nullptr ? g->context->angular_resolution : 1e-8;
}

bool first_link_active(ZRV2_d_node* d) {
  ZRV2_h_node* const link = d->first_link();
  return link != nullptr && link->is_active();
}

int level_of(ZRV2_d_node* d) {
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  const int la = a != nullptr ? a->level : -1;
  const int lb = b != nullptr ? b->level : -1;
  return la > lb ? la : lb;
}

V unit_or_zero(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : V(0.0, 0.0);
}

// A new fixed internal LINE through the conventional point, counted in the system.
ZRV2_g_node* new_direction_line(ZRV2_idimension_system* system, ZRV2_g_node* like, const V& direction) {
  auto geometry = ZRV2_line::construct_from_point_direction(V(kDirectionLineX, kDirectionLineY), direction,
                                                            like->solve_state(), like->context);
  auto* const line = new ZRV2_g_node(geometry.release(), &system->unknown_list, kGKindLine, &system->counts,
                                     like->context, 1, 0, 0, 0);
  line->reset_for_evaluation(0);
  line->fixity = kFixityFixed;
  line->identity_class = system->new_class_number();
  zrv2_cache_geometry_position(line->geometry_object());
  return line;
}

// The measuring direction of a helper line, read back from its placed geometry: square to it.
V helper_direction(ZRV2_g_node* help) {
  V d;
  if (ZRV2_geometry* const g = help != nullptr ? help->geometry_object() : nullptr) g->line_direction(d, 1);
  return unit_or_zero(d);
}

}  // namespace

ZRV2_g_node* zrv2_make_dir_dist_line(ZRV2_d_node* distance, int end, int reverse, int level, ZRV2_node_list* list) {
  ZRV2_g_node* const owner = end != 0 ? distance->first_end_node() : distance->second_end_node();
  ZRV2_idimension_system* const system = owner != nullptr ? owner->dimension_system() : nullptr;
  if (owner == nullptr || system == nullptr || list == nullptr) return nullptr;
  auto geometry = ZRV2_line::construct_from_point_direction(V(0.0, 0.0), V(1.0, 0.0), owner->solve_state(),
                                                            owner->context);
  auto* const line = new ZRV2_g_node(geometry.release(), list, kGKindLine, &system->counts, owner->context, 1, 0, 0, 0);
  line->reset_for_evaluation(0);
  line->level = level;
  line->identity_class = system->new_class_number();
  line->internal_geometry = new ZRV2_ig_dir_dist_line(distance, end, reverse);
  // The line's first place is the one its internal geometry computes, so the start agrees with
  // every later refresh.
  line->internal_geometry->compute_geometry(line->geometry_object(), owner->solve_state(), 0);
  zrv2_cache_geometry_position(line->geometry_object());
  return line;
}

ZRV2_g_node* zrv2_find_direction_line(ZRV2_idimension_system* system, const V& direction, int kind) {
  if (system == nullptr) return nullptr;
  const V m = unit_or_zero(direction);
  ZRV2_g_node* found = nullptr;
  system->unknown_list.for_each_flat([&](ZRV2_g_node* g) {
    if (found != nullptr || g->kind() != kGKindLine || g->is_internal() || g->fixity != kFixityFixed ||
        g->support_mode() != 0 || g->geometry_object() == nullptr)
      return;
    V d;
    g->geometry_object()->line_direction(d, 1);
    d = unit_or_zero(d);
    const double tolerance = angular_of(g);
    const double along = m.x * d.x + m.y * d.y;
    if (kind == PERPENDICULAR ? std::fabs(along) < tolerance : along > 1.0 - tolerance) found = g;
  });
  return found;
}

ZRV2_d_node* zrv2_make_directed_constraint(ZRV2_g_node* help_1, ZRV2_g_node* help_2, ZRV2_g_node* direction_line,
                                           ZRV2_d_node* distance, int add_direction, ZRV2_node_list* list,
                                           int helper_kind) {
  if (help_1 == nullptr || help_2 == nullptr || distance == nullptr || list == nullptr) return nullptr;
  // The directed node takes the distance's value and stands for it from now on (its proxy).
  auto* const directed = new ZRV2_directed_d_node(help_1, help_2, distance, list);
  // A distance between two lines also holds them parallel.
  directed->replace_by_parallel(list, 0, nullptr);
  directed->support_1 = new ZRV2_directed_support_d_node(help_1, distance->first_end_node(), directed, list);
  directed->support_2 = new ZRV2_directed_support_d_node(help_2, distance->second_end_node(), directed, list);
  directed->reset_for_evaluation(0);
  directed->support_1->reset_for_evaluation(0);
  directed->support_2->reset_for_evaluation(0);
  if (distance->test_flag(ZRV2_d_node::kRigidDimension)) directed->d_flags |= ZRV2_d_node::kRigidDimension;
  if (add_direction != 0 && direction_line != nullptr)
    if (ZRV2_d_node* const held = direction_line->new_constraint(help_1, helper_kind, list, nullptr, 0, nullptr))
      held->reset_for_evaluation(0);
  directed->refresh_alignment();
  return directed;
}

ZRV2_d_node* zrv2_build_fixed_direction_distance(ZRV2_d_node* distance, const V& direction, int code) {
  ZRV2_g_node* const g1 = distance != nullptr ? distance->first_end_node() : nullptr;
  ZRV2_idimension_system* const system = g1 != nullptr ? g1->dimension_system() : nullptr;
  if (system == nullptr || distance->second_end_node() == nullptr) return nullptr;
  // PROVISIONAL: a signed directed distance (direction code 1 or 2) is rebuilt with a one-step
  // linear pattern between the helper lines, which is not built; it stays a plain distance.
  if (code != 0) return nullptr;
  const V m = unit_or_zero(direction);
  if (m.x == 0.0 && m.y == 0.0) return nullptr;
  ZRV2_node_list* const list = &system->internal_d_list;
  const int level = level_of(distance);
  ZRV2_g_node* const help_1 = zrv2_make_dir_dist_line(distance, 1, 0, level, &system->unknown_list);
  ZRV2_g_node* const help_2 = zrv2_make_dir_dist_line(distance, 0, 0, level, &system->unknown_list);
  if (help_1 == nullptr || help_2 == nullptr) return nullptr;
  // The helper lines run square to m: an ordinary fixed line square to m holds their direction;
  // without one, a fixed internal line along them is made.
  ZRV2_g_node* direction_line = zrv2_find_direction_line(system, m, PERPENDICULAR);
  if (direction_line == nullptr) direction_line = new_direction_line(system, g1, helper_direction(help_1));
  return zrv2_make_directed_constraint(help_1, help_2, direction_line, distance, 1, list, PARALLEL);
}

ZRV2_d_node* zrv2_build_line_relative_distance(ZRV2_d_node* distance, ZRV2_g_node* reference, int helper_kind,
                                               int code) {
  ZRV2_g_node* const g1 = distance != nullptr ? distance->first_end_node() : nullptr;
  ZRV2_idimension_system* const system = g1 != nullptr ? g1->dimension_system() : nullptr;
  if (system == nullptr || reference == nullptr || reference->kind() != kGKindLine ||
      distance->second_end_node() == nullptr)
    return nullptr;
  // PROVISIONAL: a signed directed distance (direction code 1 or 2) needs the reversed companion of
  // the reference line and a one-step linear pattern between the helper lines, which are not built;
  // it stays a plain distance.
  if (code != 0) return nullptr;
  ZRV2_node_list* const list = &system->internal_d_list;
  const int level = level_of(distance);
  ZRV2_g_node* const help_1 = zrv2_make_dir_dist_line(distance, 1, 0, level, &system->unknown_list);
  ZRV2_g_node* const help_2 = zrv2_make_dir_dist_line(distance, 0, 0, level, &system->unknown_list);
  if (help_1 == nullptr || help_2 == nullptr) return nullptr;
  // Square to the line: helper lines along it (PARALLEL); along the line: square to it.
  return zrv2_make_directed_constraint(help_1, help_2, reference, distance, 1, list, helper_kind);
}

int zrv2_build_dir_dist_lines_for_list(ZRV2_idimension_system* system, ZRV2_d_node_list* list) {
  if (system == nullptr || list == nullptr) return 0;
  // Gathered first: the construction adds to the system's lists while the walk would still run.
  ZRV2_stack<ZRV2_d_node> directed;
  list->for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->as_d_node();
    if (d == nullptr || d->kind != DISTANCE || d->proxy != nullptr || !first_link_active(d)) return;
    if (d->distance_reference(nullptr, nullptr) != ZRV_NOT_DIRECTED) directed.push(d);
  });
  int built = 0;
  for (std::size_t i = directed.count(); i-- > 0;) {
    ZRV2_d_node* const d = directed.at(i);
    V direction;
    ZRV2_g_node* reference = nullptr;
    const int measuring = d->distance_reference(&direction, &reference);
    const int code = d->dimension_data_code();
    ZRV2_d_node* made = nullptr;
    switch (measuring) {
      case ZRV_FIXED_DIRECTION:
        made = zrv2_build_fixed_direction_distance(d, direction, code);
        break;
      case ZRV_PERPENDICULAR_TO_LINE:
        made = zrv2_build_line_relative_distance(d, reference, PARALLEL, 0);
        break;
      case ZRV_PARALLEL_TO_LINE:
        made = zrv2_build_line_relative_distance(d, reference, PERPENDICULAR, code);
        break;
      default:
        break;
    }
    if (made != nullptr) built = 1;
  }
  return built;
}

void zrv2_prepare_dir_dist_lines(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  zrv2_build_dir_dist_lines_for_list(system, &system->d_list);
  zrv2_build_dir_dist_lines_for_list(system, &system->candidate_d_list);
}
