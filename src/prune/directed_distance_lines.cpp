// Directed distances rebuilt from helper lines: the two helper lines run square to the measuring
// direction through the measured point of each end, so the distance between them is the distance
// along that direction; a direction line holds their direction, and each is tied to its end.

#include "prune/directed_distance_lines.h"

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/pending_move_scope.h"
#include "geometry/dimensions/dimension_data.h"
#include "foundation/values/vector_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_sign.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/int_geometry.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "sets/patt2d_value_nodes.h"
#include "sets/constraint_side_tests.h"
#include "sets/pattern_node.h"
#include "sets/patterned_d_node.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// Where a new internal direction line passes: any point serves, the line is fixed by its direction.
constexpr double kDirectionLineX = 101.23456;
constexpr double kDirectionLineY = 106.5432;

double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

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
                                     like->context, ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy,
                                     ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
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

// The reference direction of a LINE node, as a unit vector (zero without geometry).
V line_direction_of(ZRV2_g_node* line) {
  V d;
  if (ZRV2_geometry* const g = line != nullptr ? line->geometry_object() : nullptr) g->line_direction(d, 1);
  return unit_or_zero(d);
}

// The first LINE joined to `line` by an active PARALLEL or COINCIDENT whose direction points against
// `line`'s (their dot product not above minus the angular resolution); null when there is none.
ZRV2_g_node* find_reversed_line(ZRV2_g_node* line) {
  if (line == nullptr) return nullptr;
  const V u = line_direction_of(line);
  const double tolerance = angular_of(line);
  ZRV2_g_node* found = nullptr;
  zrv2_walk::for_active_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (found != nullptr || d == nullptr || (d->kind != PARALLEL && d->kind != COINCIDENT) || far == nullptr ||
        far == line || far->kind() != kGKindLine)
      return;
    const V v = line_direction_of(far);
    if (u.x * v.x + u.y * v.y <= -tolerance) found = far;
  });
  return found;
}

// The reversed companion of reference line L for a distance measured against L's direction: an
// existing line along L the other way, or a new internal one with L's reversed direction through
// g1's position (a POINT) or L's own point, held PARALLEL to L and on g1 (COINCIDENT) or on L
// (IDENTICAL).
ZRV2_g_node* reversed_companion(ZRV2_idimension_system* system, ZRV2_g_node* reference, ZRV2_g_node* g1) {
  if (ZRV2_g_node* const found = find_reversed_line(reference)) return found;
  ZRV2_geometry* const lg = reference->geometry_object();
  if (lg == nullptr) return nullptr;
  const V u = line_direction_of(reference);
  V through;
  const bool on_point = g1 != nullptr && g1->kind() == kGKindPoint && g1->geometry_object() != nullptr;
  if (on_point) g1->geometry_object()->reference_point(through, 1);
  else lg->line_point(through, 1);
  auto geometry =
      ZRV2_line::construct_from_point_direction(through, V(-u.x, -u.y), reference->solve_state(), reference->context);
  auto* const line = new ZRV2_g_node(geometry.release(), &system->unknown_list, kGKindLine, &system->counts,
                                     reference->context, ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy,
                                     ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  line->reset_for_evaluation(0);
  line->level = reference->level;
  line->identity_class = system->new_class_number();
  zrv2_cache_geometry_position(line->geometry_object());
  ZRV2_node_list* const internal = &system->internal_d_list;
  if (ZRV2_d_node* const parallel = line->new_constraint(reference, PARALLEL, internal, nullptr, 0, nullptr))
    parallel->reset_for_evaluation(0);
  ZRV2_d_node* const tie = on_point ? line->new_constraint(g1, COINCIDENT, internal, nullptr, 0, nullptr)
                                    : line->new_constraint(reference, IDENTICAL, internal, nullptr, 1, nullptr);
  if (tie != nullptr) tie->reset_for_evaluation(0);
  return line;
}

// The direction of end geometry `end` where the distance meets it (`at`): a line's direction, a
// circle's anticlockwise tangent, a curve's tangent at the distance's help point on it. False where
// the end has none (a point, a circle measured at its centre, a curve without a help point).
bool local_direction(ZRV2_g_node* end, ZRV2_dimension_data* data, const V& at, V* out) {
  ZRV2_geometry* const g = end != nullptr ? end->geometry_object() : nullptr;
  if (g == nullptr) return false;
  const int kind = end->kind();
  if (kind == kGKindPoint) return false;
  if (kind == kGKindLine) {
    g->line_direction(*out, 1);
    *out = unit_or_zero(*out);
    return out->x != 0.0 || out->y != 0.0;
  }
  if (kind == kGKindCircle || kind == kGKindFixedRadiusCircle) {
    V centre;
    g->circle_center(centre, 1);
    *out = unit_or_zero(V(centre.y - at.y, at.x - centre.x));
    return out->x != 0.0 || out->y != 0.0;
  }
  ZRV2_help_point* const help = data != nullptr ? data->help_point_on(g) : nullptr;
  if (help == nullptr) return false;
  g->tangent_at_help_point(*out, *help);
  *out = unit_or_zero(*out);
  return out->x != 0.0 || out->y != 0.0;
}

// A LINE already on end geometry `end` (joined to it by an active COINCIDENT), passing through `at`
// within the linear resolution and held PARALLEL to `direction_line` by an active constraint: it
// can stand where a helper line would. `joint` gets the COINCIDENT that joins the end to it.
ZRV2_g_node* find_aligned_line(ZRV2_g_node* end, ZRV2_g_node* direction_line, const V& at, ZRV2_d_node** joint) {
  if (end == nullptr || direction_line == nullptr) return nullptr;
  const double linear = zrv2_linear_resolution(end->context);
  ZRV2_g_node* found = nullptr;
  zrv2_walk::for_active_links(end->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const line = zrv2_walk::far_node(link);
    if (found != nullptr || c == nullptr || c->kind != COINCIDENT || line == nullptr || line == end ||
        line->kind() != kGKindLine || line->geometry_object() == nullptr)
      return;
    ZRV2_d_node* const parallel = line->find_constraint(PARALLEL, direction_line, 1);
    if (parallel == nullptr) return;
    V p;
    line->geometry_object()->line_point(p, 1);
    const V d = line_direction_of(line);
    if (!(std::fabs((at.x - p.x) * d.y - (at.y - p.y) * d.x) <= linear)) return;
    found = line;
    if (joint != nullptr) *joint = c;
  });
  return found;
}

// Whether end `end` (1 first, 0 second) of `distance` carries a help point the solver may not move:
// its helper line is then placed there (through the end's point at the help point, along the end's
// tangent), not at the end's extreme point.
bool placed_by_held_help_point(ZRV2_d_node* distance, int end) {
  ZRV2_g_node* const g = end != 0 ? distance->first_end_node() : distance->second_end_node();
  ZRV2_p_node* const help = g != nullptr ? zrv2_find_p_node(g, distance) : nullptr;
  return help != nullptr && help->fixity != kFixityFree;
}

}  // namespace

void zrv2_adjust_side_codes(ZRV2_d_node* distance, ZRV2_d_node* directed) {
  if (distance == nullptr || directed == nullptr) return;
  int codes[2] = {distance->half_space_1, distance->half_space_2};
  ZRV2_g_node* const ends[2] = {distance->first_end_node(), distance->second_end_node()};
  ZRV2_g_node* const helpers[2] = {directed->first_end_node(), directed->second_end_node()};
  for (int i = 0; i < 2; ++i) {
    ZRV2_geometry* const hg = helpers[i] != nullptr ? helpers[i]->geometry_object() : nullptr;
    if (codes[i] == 0 || hg == nullptr) continue;
    V at;
    hg->line_point(at, 1);
    const V along = line_direction_of(helpers[i]);
    V local;
    if (!local_direction(ends[i], distance->dimension_data(), at, &local)) continue;
    if (local.x * along.x + local.y * along.y < -angular_of(ends[i])) codes[i] = zrv2_flip_side_code(codes[i]);
  }
  directed->set_half_spaces(codes[0], codes[1]);
}

ZRV2_g_node* zrv2_make_dir_dist_line(ZRV2_d_node* distance, int end, int reverse, int level, ZRV2_node_list* list) {
  ZRV2_g_node* const owner = end != 0 ? distance->first_end_node() : distance->second_end_node();
  ZRV2_idimension_system* const system = owner != nullptr ? owner->dimension_system() : nullptr;
  if (owner == nullptr || system == nullptr || list == nullptr) return nullptr;
  auto geometry =
      ZRV2_line::construct_from_point_direction(V(0.0, 0.0), V(1.0, 0.0), owner->solve_state(), owner->context);
  auto* const line = new ZRV2_g_node(geometry.release(), list, kGKindLine, &system->counts, owner->context,
                                     ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned,
                                     ZRV2_g_node::kNoCurveCopy);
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

ZRV2_g_node* zrv2_make_dir_dist_line_from(ZRV2_g_node* direction_line, int level, ZRV2_node_list* list,
                                          ZRV2_d_node* distance, int end, int reverse, ZRV2_d_node** support) {
  if (support != nullptr) *support = nullptr;
  ZRV2_g_node* const help = zrv2_make_dir_dist_line(distance, end, reverse, level, list);
  ZRV2_geometry* const hg = help != nullptr ? help->geometry_object() : nullptr;
  ZRV2_idimension_system* const system = help != nullptr ? help->dimension_system() : nullptr;
  if (hg == nullptr || system == nullptr || direction_line == nullptr) return help;
  V at;
  hg->line_point(at, 1);
  ZRV2_g_node* const owner = end != 0 ? distance->first_end_node() : distance->second_end_node();
  ZRV2_d_node* joint = nullptr;
  ZRV2_g_node* const existing = find_aligned_line(owner, direction_line, at, &joint);
  if (existing == nullptr) return help;
  // The helper line lies on the existing line, and so on the end and in the direction line's
  // direction: the end's own COINCIDENT ties it to the end.
  ZRV2_node_list* const internal = &system->internal_d_list;
  ZRV2_d_node* const on = help->new_constraint(existing, COINCIDENT, internal, nullptr, 1, nullptr);
  if (on == nullptr) return help;
  on->reset_for_evaluation(0);
  on->replace_by_parallel(internal, 0, nullptr);
  if (support != nullptr) *support = joint;
  return help;
}

ZRV2_g_node* zrv2_find_direction_line(ZRV2_idimension_system* system, const V& direction, int kind) {
  if (system == nullptr) return nullptr;
  const V m = unit_or_zero(direction);
  ZRV2_g_node* found = nullptr;
  // In a move evaluation a fixed line the caller moves still stands where it was while the set-up
  // runs; it is judged where the move puts it, and put back once its direction is read, so the
  // direction line found is the one that still holds that direction after the move.
  const bool moving = system->evaluation_kind == kEvaluationMove;
  system->unknown_list.for_each_flat([&](ZRV2_g_node* g) {
    if (found != nullptr || g->kind() != kGKindLine || g->is_internal() || g->fixity != kFixityFixed ||
        g->support_mode() != 0 || g->geometry_object() == nullptr)
      return;
    V d;
    if (moving && (g->flags & ZRV2_g_node::kPendingMoveFlag) != 0) {
      ZRV2_pending_move_scope moved(g->context != nullptr ? &g->context->flag_pool : nullptr);
      moved.apply(g, nullptr, nullptr, nullptr);
      g->geometry_object()->line_direction(d, 1);
    } else {
      g->geometry_object()->line_direction(d, 1);
    }
    d = unit_or_zero(d);
    const double tolerance = angular_of(g);
    const double along = m.x * d.x + m.y * d.y;
    if (kind == PERPENDICULAR ? std::fabs(along) < tolerance : along > 1.0 - tolerance) found = g;
  });
  return found;
}

ZRV2_d_node* zrv2_make_directed_constraint(ZRV2_g_node* help_1, ZRV2_g_node* help_2, ZRV2_g_node* direction_line,
                                           ZRV2_d_node* distance, int add_direction, ZRV2_d_node* support_1,
                                           ZRV2_d_node* support_2, ZRV2_node_list* list, int helper_kind, int code) {
  if (help_1 == nullptr || help_2 == nullptr || distance == nullptr || list == nullptr) return nullptr;
  // The directed node takes the distance's value and stands for it from now on (its proxy).
  auto* const directed = new ZRV2_directed_d_node(help_1, help_2, distance, list);
  // Its value is the source's magnitude; whether the source's value was negative goes with it.
  zrv2_copy_value_sign(distance->dimension_data(), directed->dimension_data());
  // A distance between two lines also holds them parallel; a signed one is a pattern step, which
  // does that itself.
  if (code == 0) directed->replace_by_parallel(list, 0, nullptr);
  // An end whose existing line stands for its helper line is tied to it by its own constraint.
  directed->support_1 = support_1;
  directed->support_2 = support_2;
  if (support_1 == nullptr) {
    directed->support_1 = new ZRV2_directed_support_d_node(help_1, distance->first_end_node(), directed, list);
    directed->support_1->reset_for_evaluation(0);
  }
  if (support_2 == nullptr) {
    directed->support_2 = new ZRV2_directed_support_d_node(help_2, distance->second_end_node(), directed, list);
    directed->support_2->reset_for_evaluation(0);
  }
  directed->reset_for_evaluation(0);
  if (distance->test_flag(ZRV2_d_node::kRigidDimension)) directed->d_flags |= ZRV2_d_node::kRigidDimension;
  if (add_direction != 0 && direction_line != nullptr) {
    // Helper line 1 on a fixed end at a held help point is fully placed by its support, direction
    // and all: the direction line then holds helper line 2, which the directed node keeps parallel.
    ZRV2_g_node* const g1 = distance->first_end_node();
    const bool placed = placed_by_held_help_point(distance, 1) && g1 != nullptr && g1->fixity == kFixityFixed &&
                        !zrv2_is_internal_kind(g1->kind());
    if (ZRV2_d_node* const held =
            direction_line->new_constraint(placed ? help_2 : help_1, helper_kind, list, nullptr, 0, nullptr))
      held->reset_for_evaluation(0);
  }
  // The sign is kept by a pattern: helper line 2 is helper line 1 moved one step along the
  // direction line, the step being the distance's value. Without one the distance is solved by
  // its magnitude, the helper lines held parallel.
  if (code != 0 && zrv2_make_pattern_step(directed, direction_line, list) != nullptr) return directed;
  if (code != 0) directed->replace_by_parallel(list, 0, nullptr);
  // An unsigned distance keeps the sides its ends were asked for, now seen from the helper lines.
  if (code == 0) zrv2_adjust_side_codes(distance, directed);
  directed->refresh_alignment();
  return directed;
}

ZRV2_d_node* zrv2_make_pattern_step(ZRV2_d_node* directed, ZRV2_g_node* direction_line, ZRV2_node_list* list) {
  ZRV2_directed_d_node* const node = directed != nullptr ? directed->as_directed_d_node() : nullptr;
  ZRV2_g_node* const help_1 = node != nullptr ? node->first_end_node() : nullptr;
  ZRV2_g_node* const help_2 = node != nullptr ? node->second_end_node() : nullptr;
  ZRV2_idimension_system* const system = help_1 != nullptr ? help_1->dimension_system() : nullptr;
  if (help_2 == nullptr || system == nullptr || direction_line == nullptr || list == nullptr) return nullptr;
  const V d = line_direction_of(direction_line);
  if (d.x == 0.0 && d.y == 0.0) return nullptr;
  ZRV2_dimension_data* const data = node->dimension_data();
  const double step = data != nullptr ? data->value(help_1->context) : 0.0;
  auto geometry = std::make_unique<ZRV2_linear_pattern>(nullptr, d, system->counts.state(), help_1->context, 1);
  geometry->set_linear_pattern_data(d, step);
  auto* const pattern = new ZRV2_linear_pattern_node(geometry.release(), nullptr, &system->unknown_list);
  pattern->global_data = help_1->global_data;
  pattern->reset_for_evaluation(0);
  pattern->level = help_1->level;
  if (ZRV2_d_node* const parallel = pattern->new_constraint(direction_line, PARALLEL, list, nullptr, 1, nullptr))
    parallel->reset_for_evaluation(0);
  // The step is the directed node's value (or the variable that carries it), one step per pattern.
  new ZRV2_int_patt_val_r_node(pattern, node, &system->internal_r_list, 1, PATTERN_VALUE);
  ZRV2_d_node* patterned = nullptr;
  zrv2_add_patterned_d_node(help_1, help_2, pattern, 1, list, &patterned);
  if (patterned == nullptr) return nullptr;
  if (node->replaced != nullptr) zrv2_copy_value_sign(node->replaced->dimension_data(), patterned->dimension_data());
  // The directed node hands its solving to the pattern step; its status follows that step.
  node->release_with_status(PRUNED);
  node->extra_node = patterned;
  return patterned;
}

ZRV2_d_node* zrv2_build_fixed_direction_distance(ZRV2_d_node* distance, const V& direction, int code) {
  ZRV2_g_node* const g1 = distance != nullptr ? distance->first_end_node() : nullptr;
  ZRV2_idimension_system* const system = g1 != nullptr ? g1->dimension_system() : nullptr;
  if (system == nullptr || distance->second_end_node() == nullptr) return nullptr;
  // The measuring direction: reversed for code 2; any other code measures nothing.
  V m = code == 0 || code == 1 ? unit_or_zero(direction) : V(0.0, 0.0);
  if (code == 2) m = unit_or_zero(V(-direction.x, -direction.y));
  if (m.x == 0.0 && m.y == 0.0) return nullptr;
  ZRV2_node_list* const list = &system->internal_d_list;
  const int level = level_of(distance);
  // Unsigned: a fixed line square to m holds the helper lines' direction (PARALLEL to them).
  // Signed: a fixed line along m, the same way, is the pattern's direction and stands square to
  // the helper lines. Without one, a fixed internal line of that direction is made.
  const int search = code == 0 ? PERPENDICULAR : PARALLEL;
  const int helper_kind = code == 0 ? PARALLEL : PERPENDICULAR;
  ZRV2_g_node* direction_line = zrv2_find_direction_line(system, m, search);
  ZRV2_g_node* help_1 = nullptr;
  ZRV2_g_node* help_2 = nullptr;
  ZRV2_d_node* support_1 = nullptr;
  ZRV2_d_node* support_2 = nullptr;
  if (direction_line != nullptr) {
    // An end that already has a line through its measured point, held parallel to the direction
    // line, lends it to its helper line.
    help_1 = zrv2_make_dir_dist_line_from(direction_line, level, &system->unknown_list, distance, 1, 0, &support_1);
    help_2 = zrv2_make_dir_dist_line_from(direction_line, level, &system->unknown_list, distance, 0, 0, &support_2);
  } else {
    help_1 = zrv2_make_dir_dist_line(distance, 1, 0, level, &system->unknown_list);
    help_2 = zrv2_make_dir_dist_line(distance, 0, 0, level, &system->unknown_list);
    if (help_1 != nullptr) direction_line = new_direction_line(system, g1, code == 0 ? helper_direction(help_1) : m);
  }
  if (help_1 == nullptr || help_2 == nullptr) return nullptr;
  // A lent line already holds the direction: no direction constraint is added.
  const int add_direction = support_1 == nullptr && support_2 == nullptr ? 1 : 0;
  return zrv2_make_directed_constraint(help_1, help_2, direction_line, distance, add_direction, support_1, support_2,
                                       list, helper_kind, code);
}

ZRV2_d_node* zrv2_build_line_relative_distance(ZRV2_d_node* distance, ZRV2_g_node* reference, int helper_kind,
                                               int code) {
  ZRV2_g_node* const g1 = distance != nullptr ? distance->first_end_node() : nullptr;
  ZRV2_idimension_system* const system = g1 != nullptr ? g1->dimension_system() : nullptr;
  if (system == nullptr || reference == nullptr || reference->kind() != kGKindLine ||
      distance->second_end_node() == nullptr || code < 0 || code > 2)
    return nullptr;
  ZRV2_node_list* const list = &system->internal_d_list;
  const int level = level_of(distance);
  // Measured against the line's direction (code 2), the direction line is a reversed companion of it.
  const int reverse = code == 2 ? 1 : 0;
  ZRV2_g_node* const direction_line = reverse != 0 ? reversed_companion(system, reference, g1) : reference;
  if (direction_line == nullptr) return nullptr;
  // Square to the line: helper lines along it (PARALLEL); along the line: square to it. Existing
  // lines along the direction line are lent only where the helper lines run along it too.
  ZRV2_g_node* const lender = helper_kind == PARALLEL ? direction_line : nullptr;
  ZRV2_d_node* support_1 = nullptr;
  ZRV2_d_node* support_2 = nullptr;
  ZRV2_g_node* const help_1 =
      zrv2_make_dir_dist_line_from(lender, level, &system->unknown_list, distance, 1, reverse, &support_1);
  ZRV2_g_node* const help_2 =
      zrv2_make_dir_dist_line_from(lender, level, &system->unknown_list, distance, 0, reverse, &support_2);
  if (help_1 == nullptr || help_2 == nullptr) return nullptr;
  const int add_direction = support_1 == nullptr && support_2 == nullptr ? 1 : 0;
  return zrv2_make_directed_constraint(help_1, help_2, direction_line, distance, add_direction, support_1, support_2,
                                       list, helper_kind, code);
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
