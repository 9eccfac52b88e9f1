// The equal-distance rule dispatcher: 22 walkers, run in a fixed order, each visiting the nodes of
// one list and applying one sub-rule to them. Walkers that must see an identity group once take a
// remembering visit mark, so the group's members are cleared of it on every way out, an exception
// included.

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_groups.h"
#include "prune/equal_distance_neighbour_rules.h"
#include "prune/equal_distance_rules.h"
#include "prune/over_definition_rules.h"

using namespace zrv2_eqd;

namespace {

// Takes the context from the head node alone. A null or empty list gives null, which the walkers
// using this read as nothing to do, so they answer 0 without taking a mark.
ZRV2_manager_globals* context_of_list(ZRV2_g_node_list* list) {
  return list != nullptr && list->head != nullptr ? static_cast<ZRV2_g_node*>(list->head)->context : nullptr;
}

// Runs the rule on each node that walk_live visits and folds the answers into 0 or 1. walk_live
// reads the successor from the visited node after the rule returns, so a rule passed here may
// erase other nodes but must leave the one it was given in the list.
template <class F>
int walk_nodes(ZRV2_g_node_list* list, F&& rule) {
  int result = 0;
  walk_live(list, [&](ZRV2_g_node* g) {
    // A nonzero answer counts as a change, a negative one too. Rules whose negative answers must
    // not count are compared with 0 in the caller's lambda first, as the circle radius walker
    // does.
    if (rule(g) != 0) result = 1;
  });
  return result;
}

// One node of the wanted kind per identity group: the group is marked before the rule runs.
template <class Wanted, class F>
int walk_identity_groups(ZRV2_g_node_list* list, ZRV2_manager_globals* context, Wanted&& wanted, F&& rule) {
  // The context is tested before the mark is built, because the mark takes its flag from the
  // context's pool.
  if (list == nullptr || context == nullptr) return 0;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  int result = 0;
  walk_live(list, [&](ZRV2_g_node* g) {
    // The kind is tested first, so a node of another kind is passed over without being marked.
    // With three identical points p, q and r in the list, the rule runs at p only; q and r are
    // found marked and skipped.
    if (!wanted(g) || mark.is_marked(g)) return;
    // Marking before the rule fixes the group as it stands now. A node that the rule itself makes
    // identical to g was not in the group at this moment, so this call does not mark it.
    g->mark_identity_group(mark, nullptr, nullptr);
    if (rule(g) != 0) result = 1;
  });
  return result;
}

// Every equal-distance member of the d list.
template <class F>
int walk_members(ZRV2_d_node_list* list, F&& rule) {
  int result = 0;
  if (list == nullptr) return 0;
  list->for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->as_d_node();
    // is_member also rejects null, so nodes that are not constraints drop out here and the rule
    // receives only DISTANCE constraints that belong to an equality group.
    if (is_member(d) && rule(d) != 0) result = 1;
  });
  return result;
}

bool is_group_node(ZRV2_g_node* g) { return g->as_equal_dist() != nullptr; }
bool is_curve_with_points(ZRV2_g_node* g) { return is_circle(g) || kind_or_none(g) == kGKindEllipse; }

}  // namespace

// ---- walkers ----

int zrv2_prune_quadrilateral_parallels(ZRV2_d_node_list* internal, ZRV2_manager_globals* context) {
  // The groups are reached through their members in the constraint list, not through the unknown
  // list. A group with four members in the list is met four times, and the mark on its group node
  // lets the rule run at the first meeting only.
  if (internal == nullptr || context == nullptr) return 0;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  return walk_members(internal, [&](ZRV2_d_node* d) {
    ZRV2_g_node* const group = group_of(d);
    if (group == nullptr || mark.is_marked(group)) return 0;
    mark.mark(group);
    return zrv2_quadrilateral_parallels_in_group(group, internal);
  });
}

int zrv2_prune_zero_distance_groups(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return walk_nodes(
      unknown, [&](ZRV2_g_node* g) { return is_group_node(g) ? zrv2_collapse_zero_distance_group(g, internal) : 0; });
}

// Merging erases group nodes while the list is being walked. This works because the group node
// being visited is the one that stays, and walk_live needs its next pointer afterwards.
int zrv2_prune_equal_group_merges(ZRV2_g_node_list* unknown) {
  return walk_nodes(unknown,
                    [&](ZRV2_g_node* g) { return is_group_node(g) ? zrv2_merge_groups_of_equal_distances(g) : 0; });
}

int zrv2_prune_rhombus_parallels(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return walk_nodes(
      unknown, [&](ZRV2_g_node* g) { return is_group_node(g) ? zrv2_rhombus_parallels_in_group(g, internal) : 0; });
}

int zrv2_prune_concentric_tangent_distances(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  ZRV2_manager_globals* const context = context_of_list(unknown);
  if (context == nullptr) return 0;
  // The rule runs before the circle's identity group is marked.
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  return walk_nodes(unknown, [&](ZRV2_g_node* g) {
    if (!is_circle(g) || mark.is_marked(g)) return 0;
    const int result = zrv2_concentric_tangent_distances_at(g, internal);
    // Unlike walk_identity_groups, the group is marked as the rule leaves it, so circles the rule
    // has just made identical to g are marked as well and are not visited again.
    g->mark_identity_group(mark, nullptr, nullptr);
    return result;
  });
}

int zrv2_prune_collinear_equal_distances(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return walk_nodes(unknown,
                    [&](ZRV2_g_node* g) { return is_point(g) ? zrv2_collinear_equal_distances_at(g, internal) : 0; });
}

int zrv2_prune_circle_radius_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  // The rule's answer is reduced to positive or not before walk_nodes sees it; a negative answer
  // would otherwise be counted as a change.
  return walk_nodes(unknown,
                    [&](ZRV2_g_node* g) { return is_circle(g) && zrv2_circle_rule_positive(g, internal) ? 1 : 0; });
}

int zrv2_prune_chord_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return walk_nodes(
      unknown, [&](ZRV2_g_node* g) { return is_curve_with_points(g) ? zrv2_chord_coincidences_at(g, internal) : 0; });
}

int zrv2_prune_tangent_radius_members(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return walk_nodes(unknown, [&](ZRV2_g_node* g) {
    return is_group_node(g) ? zrv2_tangent_radius_members_in_group(g, internal) : 0;
  });
}

int zrv2_prune_circle_equal_distance_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int circles) {
  // The circle count comes from the model statistics, read once before the first walker. A count
  // of 0, which also stands for absent statistics, saves the walk over the unknown list.
  if (circles == 0) return 0;
  return walk_identity_groups(unknown, context_of_list(unknown), is_circle, [&](ZRV2_g_node* c) {
    // All seven run; the first five count when nonzero, the two coincidence passes when positive.
    int changed = 0;
    changed |= zrv2_symmetric_points_on_circle(c, internal) != 0;
    changed |= zrv2_tangent_lines_at_radius(c, internal) != 0;
    changed |= zrv2_tangent_circles_at_radius(c, internal) != 0;
    changed |= zrv2_mirrored_circle_configuration(c, internal) != 0;
    changed |= zrv2_axis_points_on_circle(c, internal) != 0;
    changed |= zrv2_circle_coincidence_pass_one(c, internal) > 0;
    changed |= zrv2_circle_coincidence_pass_two(c, internal) > 0;
    return changed;
  });
}

int zrv2_prune_strip_identical_lines(ZRV2_d_node_list* internal) {
  return walk_members(internal, [&](ZRV2_d_node* d) {
    // The rule looks at the member from one end, so it is called for both links. The second call
    // is made even when the first has already changed something.
    int result = zrv2_strip_identical_lines_at(d->first_link(), internal);
    result |= zrv2_strip_identical_lines_at(d->second_link(), internal);
    return result;
  });
}

int zrv2_prune_equidistant_point_parallels(ZRV2_d_node_list* internal) {
  return walk_members(internal, [&](ZRV2_d_node* d) {
    // Only the first link's activity is tested, once, before both calls. The second end is then
    // tried without a test of its own, whatever the first call did.
    if (!is_active(d->first_link())) return 0;
    int result = zrv2_equidistant_point_parallels_at(d->first_link(), internal);
    result |= zrv2_equidistant_point_parallels_at(d->second_link(), internal);
    return result;
  });
}

int zrv2_prune_symmetric_point_pairs(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances,
                                     ZRV2_manager_globals* context) {
  // The threshold is 2 here, while the right isosceles and fixed pair walkers stop only at 0 or
  // below. With equal_distances at 1, those two run and this one answers 0.
  if (equal_distances < 2) return 0;
  return walk_identity_groups(unknown, context, is_point,
                              [&](ZRV2_g_node* p) { return zrv2_symmetric_point_pairs_at(p, internal); });
}

int zrv2_prune_degenerate_right_isosceles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances,
                                          ZRV2_manager_globals* context) {
  if (equal_distances <= 0) return 0;
  return walk_identity_groups(unknown, context, is_point,
                              [&](ZRV2_g_node* p) { return zrv2_degenerate_right_isosceles_at(p, internal); });
}

int zrv2_prune_circle_coincidence_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                        ZRV2_manager_globals* context) {
  return walk_identity_groups(unknown, context, is_circle,
                              [&](ZRV2_g_node* c) { return zrv2_circle_coincidence_rule(c, internal) > 0 ? 1 : 0; });
}

int zrv2_prune_fixed_pair_midpoints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances,
                                    ZRV2_manager_globals* context) {
  if (equal_distances <= 0) return 0;
  // The rule is also handed the list being walked. Nodes it links in at the head are not visited
  // in this walk.
  return walk_identity_groups(unknown, context, is_point,
                              [&](ZRV2_g_node* p) { return zrv2_fixed_pair_midpoints_at(p, unknown, internal); });
}

int zrv2_prune_point_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                  ZRV2_manager_globals* context) {
  return walk_identity_groups(unknown, context, is_point, [&](ZRV2_g_node* p) {
    // Both rules run before either answer is tested, so the coincidence rule works on the groups
    // as the merge rule left them. The answers are read differently: merged at -1 with coincided
    // at 0 gives 0, while merged at 0 with coincided at -1 gives 1.
    const int merged = zrv2_point_group_merge_rule(p, internal);
    const int coincided = zrv2_equal_distance_coincidences_at(p, internal);
    return coincided != 0 || merged > 0 ? 1 : 0;
  });
}

int zrv2_prune_symmetric_line_pairs(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                    ZRV2_manager_globals* context) {
  return walk_identity_groups(unknown, context, is_line,
                              [&](ZRV2_g_node* l) { return zrv2_symmetric_line_pairs_at(l, internal); });
}

// ---- per-node entry points ----

bool zrv2_circle_rule_positive(ZRV2_g_node* circle, ZRV2_d_node_list* internal) {
  return zrv2_circle_equal_radius_rule(circle, internal) > 0;
}

int zrv2_prune_equal_distance_markers(ZRV2_d_node_list* list) {
  // Each member is tried from its first link only, and only while that link is active. The member
  // walkers for identical lines and equidistant points try both ends.
  return walk_members(list, [&](ZRV2_d_node* d) {
    return is_active(d->first_link()) ? zrv2_prune_equal_distances_point_pairs(d->first_link(), list) : 0;
  });
}

int zrv2_circle_set_rule_call(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return zrv2_circle_equal_distance_set_rule(unknown, internal);
}

// ---- the rule ----

int zrv2_prune_typed_constraint_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances) {
  // An empty constraint list ends the call here, since the context and the statistics below are
  // reached through its first constraint.
  if (equal_distances == 0 || internal == nullptr || internal->head == nullptr) return 0;
  ZRV2_d_node* const first = static_cast<ZRV2_node*>(internal->head)->as_d_node();
  // One node supplies the context and the counts for the whole pass. The marks come from this
  // context's flag pool, except in the two circle walkers that read the context from the head of
  // the unknown list, so the nodes of both lists are expected to share one context.
  ZRV2_g_node* const anchor = first != nullptr ? first->first_end_node() : nullptr;
  if (anchor == nullptr || anchor->context == nullptr) return 0;
  ZRV2_model_statistics* const counts = anchor->global_data;
  ZRV2_manager_globals* const context = anchor->context;
  // Absent statistics give 0, which switches off zrv2_prune_circle_equal_distance_rules alone; the
  // other circle walkers do not look at this count.
  const int circles = counts != nullptr ? counts->circles : 0;

  // Every walker runs, whatever the earlier ones answered.
  int changed = 0;
  // The walkers share the two lists and each sees what the earlier ones changed, so moving a call
  // can change the outcome. The rhombus walker, for example, meets the equality groups after
  // zrv2_prune_equal_group_merges has joined them.
  changed |= zrv2_prune_quadrilateral_parallels(internal, context);
  changed |= zrv2_prune_zero_distance_groups(unknown, internal);
  changed |= zrv2_prune_point_foot_perpendiculars(unknown, internal);
  changed |= zrv2_prune_strip_crossing_perpendiculars(unknown, internal);
  changed |= zrv2_prune_equal_group_merges(unknown);
  changed |= zrv2_prune_rhombus_parallels(unknown, internal);
  changed |= zrv2_prune_concentric_tangent_distances(unknown, internal);
  changed |= zrv2_prune_collinear_equal_distances(unknown, internal);
  changed |= zrv2_prune_circle_radius_rules(unknown, internal);
  changed |= zrv2_circle_equal_distance_set_rule(unknown, internal);
  changed |= zrv2_prune_chord_coincidences(unknown, internal);
  changed |= zrv2_prune_tangent_radius_members(unknown, internal);
  changed |= zrv2_prune_circle_equal_distance_rules(unknown, internal, circles);
  changed |= zrv2_prune_strip_identical_lines(internal);
  changed |= zrv2_prune_equidistant_point_parallels(internal);
  changed |= zrv2_prune_symmetric_point_pairs(unknown, internal, equal_distances, context);
  changed |= zrv2_prune_degenerate_right_isosceles(unknown, internal, equal_distances, context);
  changed |= zrv2_prune_circle_coincidence_rules(unknown, internal, context);
  changed |= zrv2_prune_fixed_pair_midpoints(unknown, internal, equal_distances, context);
  changed |= zrv2_prune_point_coincidences(unknown, internal, context);
  changed |= zrv2_prune_symmetric_line_pairs(unknown, internal, context);
  changed |= zrv2_prune_parallel_pair_identities(internal);
  // The answers were combined bitwise, so changed may hold a value other than 1. The caller is
  // told only whether something changed, not how much.
  return changed != 0 ? 1 : 0;
}
