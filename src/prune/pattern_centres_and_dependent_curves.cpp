// Two passes that widen what the position propagation starts from. Two known instances of a
// circular pattern joined through its stars fix the pattern's centre: it is moved there and its
// position marked known. A dependent parametric curve whose drivers are all known follows them: when
// a driver has moved it is read again from the application, and what it determines is flooded.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "graph/rigid_collection.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/constraint_kinds.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry/star_services.h"
#include "nodes/typed_node_lists.h"
#include "prune/position_point_line_rules.h"
#include "prune/position_propagation.h"
#include "prune/position_rule_steps.h"
#include "prune/position_transfer_rules.h"
#include "prune/recursion_budget_level.h"
#include "resolve/method_choice.h"
#include "sets/pattern_node.h"

using namespace zrv2_position_rules;

namespace {

// A null geometry counts as not known, so callers can pass an end or a far node without testing it
// first.
bool position_known(const ZRV2_g_node* g) { return g != nullptr && zrv2_mask_test(g, kMaskTestPosition) != 0; }

// The two tests overlap in state 3 alone, so requiring both leaves out states 1 and 2. A null
// constraint gives false.
bool in_state_3(ZRV2_d_node* d) {
  return d != nullptr && d->star_in_state_2_or_3() != 0 && d->star_in_state_1_or_3() != 0;
}

using zrv2_constraint_kinds::is_plain_dependence;

// Places the centre of one circular pattern from two known instances; true when it was placed.
bool place_centre(ZRV2_g_node* pattern, ZRV2_g_node* centre, ZRV2_known_record* record) {
  // One mark serves the searches from all relations of this pattern. Whatever a failed search
  // entered stays marked, so a later relation starting there is skipped instead of being walked
  // again. The marks come off through the visited stack just before the return.
  ZRV2_auto_flag mark(zrv2_walk::pool_of(pattern));
  if (!zrv2_walk::usable(mark)) return false;
  ZRV2_stack<ZRV2_g_node> visited;
  ZRV2_stack<ZRV2_d_node> path;
  bool placed = false;
  const Links relations(pattern, PATTERN);
  for (std::size_t i = 0; i < relations.size() && !placed; ++i) {
    ZRV2_d_node* const d = constraint_of(relations[i]);
    ZRV2_g_node* const star = d != nullptr ? d->get_star_node() : nullptr;
    if (star == nullptr || zrv2_star_all_spokes_active(star) == 0) continue;
    ZRV2_g_node* const s = zrv2_star_first_end(star);
    // The start must itself be a known instance, because the search measures steps from it. Lines
    // are passed over, as is any instance an earlier search already entered.
    if (s == nullptr || mark.is_marked(s) || is_kind(s, kGKindLine) || !position_known(s)) continue;
    ZRV2_g_node* found = nullptr;
    std::int32_t steps = 0;
    // A search can succeed and still place nothing, when a geometry is missing or the placement is
    // refused. Its constraints would then remain on the path and be credited to the next attempt.
    path.clear();
    // The null arrival tells the search that s is the start. Although s is known it is not
    // accepted as the answer, so the result is a second known geometry reached over at least one
    // constraint.
    if (zrv2_find_known_instance(s, 0, mark, visited, path, &found, &steps, nullptr) == 0) continue;
    ZRV2_geometry* const pattern_geometry = geometry_of(pattern);
    if (pattern_geometry == nullptr || geometry_of(s) == nullptr || geometry_of(found) == nullptr) continue;
    ZRV2_transform_2d placement;
    if (pattern_geometry->place_circular_centre_if_point_like(geometry_of(s), geometry_of(found), steps, placement) ==
        0)
      continue;
    // The whole propagation cluster of the centre gets the same transform, so its members keep
    // their places relative to one another. This comes before the flood, so that what is marked
    // known is the moved position.
    ZRV2_stack<ZRV2_g_node> cluster;
    zrv2_collect_propagation_cluster(centre, cluster);
    for (std::size_t c = 0; c < cluster.count(); ++c)
      if (ZRV2_geometry* const g = geometry_of(cluster.at(c))) zrv2_apply_transform(placement, g);
    zrv2_flood_relation(centre, kRelationPosition, zrv2_relation_snap(kRelationPosition), KNOWN_POSITION, record);
    // The path was filled while the recursion unwound, so the constraint nearest s comes off
    // first. Each one helped to determine the centre and is recorded as used: star constraints by
    // location and direction, identity links as plain constraints.
    while (ZRV2_d_node* const passed = path.pop()) {
      if (passed->get_star_node() != nullptr) {
        zrv2_mark_star_location(passed, record);
        zrv2_mark_star_direction(passed, record);
      } else {
        zrv2_mark_constraint_used(passed, record);
      }
    }
    // Ends the loop over the relations. One pair of known instances is enough, and a second
    // placement would move a centre already marked known.
    placed = true;
  }
  while (ZRV2_g_node* const n = visited.pop()) mark.clear_mark(n);
  return placed;
}

}  // namespace

void zrv2_place_circular_pattern_centres(ZRV2_g_node_list* list, ZRV2_known_record* record) {
  if (list == nullptr) return;
  list->for_each_flat([&](ZRV2_g_node* node) {
    if (!is_kind(node, kGKindCircularPattern)) return;
    auto* const pattern = static_cast<ZRV2_pattern_node*>(node->as_circular_pattern_node());
    // These returns leave the lambda for this node only; the list walk goes on with the next one.
    if (pattern == nullptr || pattern->instance_count() == 0) return;
    ZRV2_g_node* const centre = pattern->reference_node();
    // A centre whose position is known is left alone, so this pass does not move what something
    // else has determined.
    if (centre == nullptr || position_known(centre)) return;
    place_centre(node, centre, record);
  });
}

// Depth-first search for a known geometry, adding up pattern steps from the start. For example, a
// spoke of 2 steps, an identity link and a spoke of 3 steps give *found_steps = 5. On success the
// constraints crossed are in `path`; on failure nothing has been added to it. Either way the
// caller must clear the marks of everything in `visited`.
std::int32_t zrv2_find_known_instance(ZRV2_g_node* g, std::int32_t steps, ZRV2_flag& mark,
                                      ZRV2_stack<ZRV2_g_node>& visited, ZRV2_stack<ZRV2_d_node>& path,
                                      ZRV2_g_node** found, std::int32_t* found_steps, ZRV2_d_node* arrival) {
  if (g == nullptr) return 0;
  // Tested before the budget and the marking, so a known geometry ends the search even at the
  // depth limit, and it is neither marked nor put on `visited`.
  if (arrival != nullptr && position_known(g)) {
    if (found != nullptr) *found = g;
    if (found_steps != nullptr) *found_steps = steps;
    return 1;
  }
  // The marks end the walk on any graph; the budget keeps a long chain of instances from nesting
  // without bound.
  const ZRV2_recursion_budget_level level(g->dimension_system(), kKnownInstanceLevelCost);
  if (!level.ok()) return 0;
  mark.mark(g);
  visited.push(g);
  std::int32_t answer = 0;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    // The link walk is not stopped by a return from the lambda, so this test turns the remaining
    // links into no-ops once an answer exists.
    if (answer != 0) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    const bool pattern = d->kind == PATTERN;
    if (!pattern && !zrv2_walk::is_identity(d)) return;
    // An identity link carries the same instance to its far end; a PATTERN spoke leads to the other
    // instance of its star.
    ZRV2_g_node* const h = pattern ? link->star_partner() : far_node(link);
    if (h == nullptr || mark.is_marked(h)) return;
    // Each branch works on its own copy of the count, so a branch that fails leaves the steps of
    // its siblings unchanged.
    std::int32_t k = steps;
    if (pattern) {
      if (!in_state_3(d)) return;
      // The value is read from g towards h, the direction of travel, and rounded to the nearest
      // whole step, so 2.9999999 counts as 3.
      k += static_cast<std::int32_t>(std::lround(d->pattern_value_between(g, h)));
    }
    if (zrv2_find_known_instance(h, k, mark, visited, path, found, found_steps, d) != 0) {
      // Pushed only after the deeper call succeeded, so the constraint next to the found geometry
      // goes in first and dead ends leave no trace.
      path.push(d);
      answer = 1;
    }
  });
  return answer;
}

// For each curve the drivers are examined first and changes follow only if all of them qualify.
// `refresh` receives the curves that were read again, for the caller to use.
void zrv2_refresh_dependent_curves(ZRV2_g_node_list* list, ZRV2_stack<ZRV2_g_node>& refresh,
                                   ZRV2_manager_globals* context, ZRV2_model_statistics* counts) {
  if (list == nullptr || context == nullptr || counts == nullptr || counts->parametrics == 0) return;
  ZRV2_g_node_list_iterator walk(list);
  for (ZRV2_g_node* g = walk.start(); g != nullptr; g = walk.next()) {
    if (!is_kind(g, kGKindParametric) || g->fixity == kFixityFixed || !zrv2_is_dependence_first_end(g)) continue;
    bool moved = false;
    bool given_up = false;
    // Local to one curve, so the constraints collected before giving up are dropped without being
    // marked used.
    ZRV2_stack<ZRV2_d_node> dependences;
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (given_up || !is_plain_dependence(d) || zrv2_dependence_first_end(d) != g) return;
      dependences.push(d);
      ZRV2_g_node* const driver = zrv2_dependence_second_end(d);
      // One missing, unknown or supported driver rules the curve out, since it could not yet be
      // determined from its drivers.
      if (driver == nullptr || zrv2_is_known(driver) == 0 || driver->support_mode() != 0) {
        given_up = true;
        return;
      }
      ZRV2_geometry* const geometry = geometry_of(driver);
      // After one driver is found to have moved, the others need no transform test, but the checks
      // above still run on them. A driver without geometry does not count as moved.
      if (moved || geometry == nullptr) return;
      ZRV2_transform_2d current;
      geometry->current_transform(current);
      const ZRV2_solve_state* const state = driver->solve_state();
      const double size = zrv2_size_tolerance(state);
      // A driver counts as moved when its current transform differs from the identity by more than
      // the tolerances. The size tolerance comes from the driver's own solve state, the relative
      // one from the context.
      if (!current.is_identity(context->relative_tolerance, size)) moved = true;
    });
    if (given_up) continue;
    if (moved) {
      // The curve must be read again before the flood below, which would otherwise spread what the
      // old shape determines.
      g->refresh_from_application(0, 0);
      refresh.push(g);
    }
    // A curve already known is not flooded a second time, though it may have been read again
    // above, and its dependences are still marked used.
    if (zrv2_is_known(g) == 0) zrv2_flood_known_geometry(g, nullptr, nullptr);
    while (ZRV2_d_node* const d = dependences.pop()) zrv2_add_constraint_order_bits(d, kConstraintUsed, nullptr);
  }
}
