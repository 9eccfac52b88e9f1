// Choice refresh from the present positions: dimension half spaces and alignments, solution indices.

#include "manager/choice_refresh.h"

#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/position_reset_services.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/analysis_setup_passes.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/list_snapshot.h"
#include "nodes/typed_node_lists.h"
#include "numeric/subdiagram.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

namespace {

// Resolving-group kinds whose choices are not taken again: scalable node or equal-distance chain,
// affine, numerical, part over-definition subdiagram (1-4) and 8-9.
bool fixed_by_group(int group_kind) {
  return (group_kind >= 1 && group_kind <= 4) || group_kind == 8 || group_kind == 9;
}

constexpr std::uint32_t kNoChoiceRefresh = 0x8000u;  // g_node flag: the node's choice stays

// The constraint's linked nodes in test order: first end, second end, midpoint, equality nodes.
std::vector<ZRV2_g_node*> linked_nodes(ZRV2_d_node* d) {
  // A node that fills two roles appears twice. The callers only look for an entry that fails their
  // test, so a repeat does not change the answer.
  std::vector<ZRV2_g_node*> out;
  for (ZRV2_g_node* g : {d->first_end_node(), d->second_end_node(), d->get_midpoint_node(), d->get_equal_first_node(),
                         d->get_equal_second_node()})
    if (g != nullptr) out.push_back(g);
  return out;
}

// Whether some public-kind node of the identity cluster of `node` has a profile handle that passes
// `accept`.
template <class Accept>
bool cluster_has_profile_handle(ZRV2_g_node* node, Accept&& accept) {
  ZRV2_stack<ZRV2_g_node> cluster;
  zrv2_collect_identity_cluster_all(node, cluster);
  // The collected cluster need not hold the node itself. This records whether the loop met it, so
  // that the last line tests it only when the loop did not.
  bool seen_self = false;
  // Null handles are turned away here, so `accept` may use its argument without a test, and an
  // `accept` that always agrees asks simply whether a handle exists.
  auto passes = [&](ZRV2_g_node* g) {
    if (g == nullptr || zrv2_is_internal_kind(g->kind())) return false;
    ZRV2_geometry* const geometry = g->geometry_object();
    void* const handle = geometry != nullptr ? geometry->profile_handle() : nullptr;
    return handle != nullptr && accept(handle);
  };
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const g = cluster.at(i);
    if (g == node) seen_self = true;
    if (passes(g)) return true;
  }
  return !seen_self && passes(node);
}

ZRV2_hxb_provider* provider_of(ZRV2_g_node* node) {
  ZRV2_manager_globals* const ctx = node != nullptr ? node->context : nullptr;
  return ctx != nullptr ? ctx->provider : nullptr;
}

// The provider is taken from the node's own context. Without a context or a provider the answer is
// false, so the node counts as one the provider does not own.
bool provider_owns(ZRV2_g_node* node) {
  ZRV2_hxb_provider* const provider = provider_of(node);
  if (provider == nullptr) return false;
  return cluster_has_profile_handle(node, [provider](void* handle) { return provider->owns_handle(handle); });
}

// Having a geometry object is part of the test: zrv2_apply_distance_reference relies on it when it
// reads both end positions without a null check of its own.
bool is_point(ZRV2_g_node* g) { return g != nullptr && g->kind() == POINT && g->geometry_object() != nullptr; }

bool is_distance_between_points(ZRV2_d_node* d) {
  return d != nullptr && d->kind == DISTANCE && is_point(d->first_end_node()) && is_point(d->second_end_node());
}

// Whether the selection mode takes an item whose profile test answered `test`.
bool selected(int mode, bool test) { return mode == 2 || (mode == 0 && test) || (mode == 1 && !test); }

// Whether `line` is joined to `point` by a COINCIDENT constraint that the subdiagram holds.
bool coincident_in(ZRV2_subdiagram* subdiagram, ZRV2_g_node* line, ZRV2_g_node* point) {
  ZRV2_node_list* const links = line->end_links;
  for (ZRV2_ap_node* link : zrv2_list_members_as<ZRV2_ap_node>(links)) {
    ZRV2_v_node* const v = link->node();
    ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
    if (d == nullptr || d->kind != COINCIDENT) continue;
    ZRV2_g_node* const a = d->first_end_node();
    // The line can be either end of the constraint, so the end that is not the line is the one
    // compared with the point.
    ZRV2_g_node* const other = a == line ? d->second_end_node() : a;
    if (other == point && subdiagram->contains_d_node(d) != 0) return true;
  }
  return false;
}

// The LINE of the subdiagram's primary geometry that both points lie on (highest node id wins).
ZRV2_g_node* common_line_of_points(ZRV2_subdiagram* subdiagram, ZRV2_g_node* p1, ZRV2_g_node* p2) {
  ZRV2_g_node* best = nullptr;
  const int n = subdiagram->primary_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const g = subdiagram->primary_node(i);
    if (g == nullptr || g->kind() != LINE) continue;
    if (!coincident_in(subdiagram, g, p1) || !coincident_in(subdiagram, g, p2)) continue;
    // Choosing by id makes the result independent of the order of the primary nodes: when lines
    // with ids 12 and 30 both pass, 30 is taken whichever comes first.
    if (best == nullptr || g->get_id() > best->get_id()) best = g;
  }
  return best;
}

}  // namespace

// ---- Ownership and the profile choice test ----

bool zrv2_node_is_profile_owned(ZRV2_g_node* node) {
  return node != nullptr && cluster_has_profile_handle(node, [](void*) { return true; });
}

// One linked node without a profile handle in its cluster is enough. A constraint with no linked
// nodes answers false, as if the profile owned all of them.
bool zrv2_constraint_has_non_profile_node(ZRV2_d_node* constraint) {
  if (constraint == nullptr) return false;
  for (ZRV2_g_node* g : linked_nodes(constraint))
    if (!zrv2_node_is_profile_owned(g)) return true;
  return false;
}

bool zrv2_constraint_has_non_provider_node(ZRV2_d_node* constraint) {
  if (constraint == nullptr) return false;
  for (ZRV2_g_node* g : linked_nodes(constraint))
    if (!provider_owns(g)) return true;
  return false;
}

// True means that the choice counts as the profile's. The tests run from the strongest claim to
// the weakest: data owned by the profile or a switched-off constraint settles it, then application
// ownership, then the linked nodes. Only a constraint whose linked nodes are all profile-owned
// reaches the switch. There an ANGLE stays open, a DISTANCE is fixed only as a member of an equal
// group, and other kinds are fixed.
bool zrv2_profile_choice_fixed(ZRV2_d_node* constraint) {
  if (constraint == nullptr) return false;
  ZRV2_dimension_data* const data = constraint->dimension_data();
  if (data == nullptr) return false;
  if (data->is_profile_owned() || constraint->test_flag(ZRV2_d_node::kSwitchedOff)) return true;
  // A dimension whose value the application owns: fixed when the provider owns every end.
  if (data->is_owned()) return !zrv2_constraint_has_non_provider_node(constraint);
  if (zrv2_constraint_has_non_profile_node(constraint)) return false;
  switch (constraint->kind) {
    case ANGLE:
      return false;
    case DISTANCE:
      return constraint->get_equal_group_node() != nullptr;
    default:
      return true;
  }
}

// ---- Distance references ----

bool zrv2_find_distance_reference(ZRV2_idimension_system* system, ZRV2_d_node* constraint, ZRV2_g_node** out) {
  // The result is cleared before any test, so the caller never sees an old line after a false
  // answer.
  if (out != nullptr) *out = nullptr;
  if (system == nullptr || out == nullptr || !is_distance_between_points(constraint)) return false;
  ZRV2_g_node* const p1 = constraint->first_end_node();
  ZRV2_g_node* const p2 = constraint->second_end_node();
  for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(&system->resolved_list)) {
    if (g->as_numerical_g_node() == nullptr) continue;
    auto* const subdiagram = static_cast<ZRV2_subdiagram*>(g->get_numerical_data());
    if (subdiagram == nullptr || subdiagram->contains_d_node(constraint) == 0 ||
        subdiagram->contains_g_node(p1, 1, 1) == 0 || subdiagram->contains_g_node(p2, 1, 1) == 0)
      continue;
    *out = common_line_of_points(subdiagram, p1, p2);
    // The first subdiagram that holds the constraint and both points decides. If it has no common
    // line the search ends with false, and later subdiagrams are not tried.
    return *out != nullptr;
  }
  return false;
}

// Takes the side of a point distance from the line both points lie on, by comparing the direction
// from the second point to the first with the direction of the line.
bool zrv2_apply_distance_reference(ZRV2_idimension_system* system, ZRV2_d_node* constraint, ZRV2_g_node* line) {
  if (system == nullptr || !is_distance_between_points(constraint) || line == nullptr || line->kind() != LINE)
    return false;
  ZRV2_dimension_data* const data = constraint->dimension_data();
  ZRV2_geometry* const l = line->geometry_object();
  ZRV2_manager_globals* const ctx = system->context();
  if (data == nullptr || l == nullptr || ctx == nullptr) return false;
  ZRV2_vector_2d p1, p2, d;
  constraint->first_end_node()->geometry_object()->point_position(p1, 1);
  constraint->second_end_node()->geometry_object()->point_position(p2, 1);
  l->line_direction(d, 1);
  // The dot product is the signed distance from p2 to p1 along the line. With p1 (0,0), p2 (5,0)
  // and direction (1,0) it is -5, which gives alignment 2; with the points exchanged it is 5,
  // which gives 1. Points closer than the linear resolution also give 1, so rounding noise around
  // zero cannot flip the choice.
  const double along = (p1.x - p2.x) * d.x + (p1.y - p2.y) * d.y;
  data->set_alignment_attribute(along < -ctx->linear_resolution ? 2 : 1, 1, 0);
  data->set_alignment_attribute(data->alignment_attribute(2), system->statistics.solve_state.alignment_update, 2);
  return true;
}

// ---- Constraint choices ----

bool zrv2_refresh_one_constraint_choice(ZRV2_idimension_system* system, ZRV2_d_node* constraint) {
  if (system == nullptr || constraint == nullptr || constraint->dimension_data() == nullptr) return false;
  ZRV2_g_node* line = nullptr;
  // The two ways exclude each other: a constraint with a reference line takes its alignment from
  // the line, and record_output_kind is called only when no line was found. compute_alignment
  // follows in both cases, so it must stay after them.
  if (zrv2_find_distance_reference(system, constraint, &line)) zrv2_apply_distance_reference(system, constraint, line);
  else constraint->record_output_kind();
  constraint->compute_alignment();
  return true;
}

// Mode 0 takes the constraints whose choice the profile fixes, mode 1 the others and mode 2 all of
// them; another value takes none. False means only that there was no list: an empty list, or one
// with nothing selected, is a success.
bool zrv2_refresh_constraint_choices_of_list(ZRV2_idimension_system* system, ZRV2_node_list* list, int mode) {
  if (list == nullptr) return false;
  for (ZRV2_d_node* d : zrv2_list_members_as<ZRV2_d_node>(list)) {
    // Mode 2 short-circuits the profile test, which walks the identity clusters of the linked
    // nodes and would not change the outcome.
    if (d->dimension_data() == nullptr || !selected(mode, mode == 2 || zrv2_profile_choice_fixed(d))) continue;
    zrv2_refresh_one_constraint_choice(system, d);
  }
  return true;
}

bool zrv2_refresh_constraint_choices(ZRV2_idimension_system* system, int mode) {
  if (system == nullptr) return false;
  // The call stands before `&& ok` in the lines that follow, so each list is refreshed even after
  // an earlier one failed; with the operands exchanged a failure would skip the rest.
  bool ok = zrv2_refresh_constraint_choices_of_list(system, &system->d_list, mode);
  if (system->extra_d_list != nullptr)
    ok = zrv2_refresh_constraint_choices_of_list(system, system->extra_d_list, mode) && ok;
  ok = zrv2_refresh_constraint_choices_of_list(system, &system->internal_d_list, mode) && ok;
  return ok;
}

// ---- Node choices ----

bool zrv2_node_choices_governed(ZRV2_g_node* node) {
  // A node is governed when it has at least one qualifying link and each qualifying link belongs
  // to a constraint whose choice the profile fixes. The links come from the node's identity
  // cluster and from its members.
  if (node == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> links;
  std::vector<ZRV2_h_node*> marked;  // member links of a resolved set, taken whatever their state
  zrv2_collect_cluster_constraints(node, links);
  const bool resolved_set = node->is_resolved_set() != 0;
  for (ZRV2_g_node* member : zrv2_list_members_as<ZRV2_g_node>(node->member_list())) {
    zrv2_collect_cluster_constraints(member, links);
    if (!resolved_set) continue;
    for (ZRV2_h_node* link : zrv2_list_members_as<ZRV2_h_node>(member->end_links)) marked.push_back(link);
  }
  auto is_marked = [&](ZRV2_h_node* link) {
    for (ZRV2_h_node* m : marked)
      if (m == link) return true;
    return false;
  };
  bool any = false;
  // True means that the link raises no objection, which includes links that do not qualify; `any`
  // records whether one did.
  auto qualifies_and_passes = [&](ZRV2_h_node* link) {
    if (link == nullptr) return true;
    // A link whose inactive value is 1 is left out, unless it was gathered from a member of a
    // resolved set.
    if (!(link->inactive != 1 || is_marked(link))) return true;
    // Only a link whose partner exists and is inactive can qualify.
    if (link->partner == nullptr || link->partner->inactive == 0) return true;
    any = true;
    ZRV2_v_node* const v = link->node();
    // A link whose node is not a constraint passes null here, which answers false and makes the
    // whole node ungoverned.
    return zrv2_profile_choice_fixed(v != nullptr ? v->as_d_node() : nullptr);
  };
  for (std::size_t i = 0; i < links.count(); ++i)
    if (!qualifies_and_passes(links.at(i))) return false;
  // A link that the first loop already tested gets the same answer again; this pass is for the
  // member links that the cluster collection did not bring in.
  for (ZRV2_h_node* link : marked)
    if (!qualifies_and_passes(link)) return false;
  // Without a qualifying link nothing was fixed by the profile, so the answer is false even though
  // no link objected.
  return any;
}

// Chooses again for the node and for the node that resolves it. A present choice of -1 excludes a
// node from this, and a new choice of -1 leaves its earlier mark standing. A null node is
// harmless: both entries of the list are then null.
void zrv2_rechoose_solution(ZRV2_g_node* node) {
  for (ZRV2_g_node* g : {node, node != nullptr ? node->resolving_owner : nullptr}) {
    if (g == nullptr || g->solution_choice == -1) continue;
    const int choice = g->choose_solution();
    if (choice != -1) g->set_solve_mark(choice);
  }
}

bool zrv2_refresh_node_choices(ZRV2_idimension_system* system, ZRV2_node_list* list, int mode) {
  if (system == nullptr || list == nullptr) return false;
  for (ZRV2_g_node* g : zrv2_list_members_as<ZRV2_g_node>(list)) {
    const bool internal = zrv2_is_internal_kind(g->kind());
    const bool resolved_set = g->is_resolved_set() != 0;
    // Of the internal kinds only resolved sets go on. The next test drops public nodes that are
    // fixed directly, and the one after it keeps just the three states in which a node counts as
    // placed here.
    if (internal && !resolved_set) continue;
    if (!internal && g->is_fixed_direct()) continue;
    if (g->status != RESOLVED && g->status != WELL_DEF && g->status != UNDER_DEF) continue;
    if (fixed_by_group(g->resolving_group_kind()) || (g->flags & kNoChoiceRefresh) != 0) continue;
    // The test stays false for a node that is not governed, so mode 1 takes it and mode 0 does
    // not. For a resolved set, one profile-owned member is enough to make it true.
    bool test = false;
    if (zrv2_node_choices_governed(g)) {
      if (resolved_set) {
        for (ZRV2_g_node* member : zrv2_list_members_as<ZRV2_g_node>(g->member_list()))
          if (zrv2_node_is_profile_owned(member)) test = true;
      } else {
        test = zrv2_node_is_profile_owned(g);
      }
    }
    if (selected(mode, test)) zrv2_rechoose_solution(g);
  }
  return true;
}

// ---- Profile operations ----

bool zrv2_refresh_constraint_choice(ZRV2_d_node* constraint, int set_nodes) {
  if (constraint == nullptr) return false;
  ZRV2_idimension_system* const system = constraint->dimension_system();
  if (system == nullptr) return false;
  zrv2_refresh_one_constraint_choice(system, constraint);
  // Unlike zrv2_rechoose_solution, this leaves the resolving owners alone and chooses again only
  // for the constraint's own ends. The third end comes from get_star_third_end, or from
  // star_end_forward when that has none.
  if (set_nodes != 0) {
    ZRV2_g_node* third = constraint->get_star_third_end();
    if (third == nullptr) third = constraint->star_end_forward();
    for (ZRV2_g_node* g : {constraint->first_end_node(), constraint->second_end_node(), third})
      if (g != nullptr && g->solution_choice != -1) {
        const int choice = g->choose_solution();
        if (choice != -1) g->set_solve_mark(choice);
      }
  }
  return true;
}

// The results of the single lists are not gathered: true says only that there was a manager, even
// when it has no systems.
bool zrv2_refresh_all_constraint_choices(ZRV2_manager* manager, int mode) {
  if (manager == nullptr) return false;
  ZRV2_stack<ZRV2_idimension_system> systems;
  manager->push_all_systems(&systems);
  // The stack holds the newest first: walk it from its far end to keep the list order.
  for (std::size_t i = systems.count(); i-- > 0;) {
    ZRV2_idimension_system* const s = systems.at(i);
    zrv2_refresh_constraint_choices_of_list(s, &s->d_list, mode);
    if (s->extra_d_list != nullptr) zrv2_refresh_constraint_choices_of_list(s, s->extra_d_list, mode);
    zrv2_refresh_constraint_choices_of_list(s, &s->internal_d_list, mode);
  }
  return true;
}

// The positions are moved to the initial ones for the time of the choice and then put back. Both
// kinds of choice must be taken between the reset and the restore, or they would be read from the
// present positions.
bool zrv2_refresh_choices_from_initial(ZRV2_idimension_system* system, int mode) {
  if (system == nullptr) return false;
  bool ok = zrv2_change_help_point_positions(system, ZRV2_position_change::reset_to_initial);
  ok = zrv2_change_system_positions(system, ZRV2_position_change::reset_to_initial) && ok;
  ok = zrv2_refresh_constraint_choices(system, mode) && ok;
  ok = zrv2_refresh_node_choices(system, &system->resolved_list, mode) && ok;
  // The restoring calls stand before `&& ok`, so they run even when a reset or a refresh failed;
  // otherwise the model would be left at its initial positions.
  ok = zrv2_change_help_point_positions(system, ZRV2_position_change::restore_full) && ok;
  ok = zrv2_change_system_positions(system, ZRV2_position_change::restore_full) && ok;
  return ok;
}

bool zrv2_refresh_choices_in_place(ZRV2_idimension_system* system, int mode) {
  if (system == nullptr) return false;
  ZRV2_manager_globals* const ctx = system->context();
  ZRV2_hxb_provider* const provider = ctx != nullptr ? ctx->provider : nullptr;
  // The order of the tests matters: the provider is asked to begin only when it exists and is
  // ready, and `begun` therefore also proves that the pointer is not null further down.
  const bool begun = provider != nullptr && provider->is_ready() && provider->begin_choice_refresh();
  // The choices are taken even when no provider began the refresh; the answer is then false
  // whatever these two calls return.
  bool ok = zrv2_refresh_constraint_choices(system, mode);
  ok = zrv2_refresh_node_choices(system, &system->resolved_list, mode) && ok;
  // A refresh the provider saw begin is always ended, even when a step failed.
  if (!begun) return false;
  const bool ended = provider->is_ready() && provider->end_choice_refresh();
  return ok && ended;
}

namespace {

// Equality leaders of the resolved list stand aside for the life of the guard.
class ScopedInactiveEqualityLeaders {
 public:
  explicit ScopedInactiveEqualityLeaders(ZRV2_g_node_list* list) : list_(list) { list_->deactivate_equality_leaders(); }
  ~ScopedInactiveEqualityLeaders() { list_->activate_equality_leaders(); }
  ScopedInactiveEqualityLeaders(const ScopedInactiveEqualityLeaders&) = delete;
  ScopedInactiveEqualityLeaders& operator=(const ScopedInactiveEqualityLeaders&) = delete;

 private:
  // Not owned: the list must outlive the guard, whose destructor still calls it.
  ZRV2_g_node_list* list_;
};

}  // namespace

// Refreshes the choices of one system, from the initial positions, the present ones or both, then
// adjusts what depends on them and tells the provider.
bool zrv2_refresh_choices(ZRV2_idimension_system* system, int in_place) {
  if (system == nullptr) return false;
  const int phase = system->solve_phase();
  // In these phases nothing is refreshed and the call still succeeds, whether or not there is a
  // provider.
  if (phase == 2 || phase == 5 || phase == 6) return true;
  ZRV2_manager_globals* const ctx = system->context();
  ZRV2_hxb_provider* const provider = ctx != nullptr ? ctx->provider : nullptr;
  if (provider == nullptr) return false;
  // The guard lasts to the end of the function. The leaders are therefore still inactive during
  // the steps after the refresh and while the provider is told, and they come back on each way out
  // from here.
  ScopedInactiveEqualityLeaders leaders(&system->resolved_list);
  bool ok = true;
  // This combination overrides `in_place`: all choices, the profile's included, are taken from the
  // initial positions.
  if (provider->evaluation_kind() == 6 && provider->evaluation_mode(0) == 1) {
    ok = zrv2_refresh_choices_from_initial(system, 2);
  } else if (in_place != 0) {
    ok = zrv2_refresh_choices_in_place(system, 2);
  } else {
    // Choices outside the profile's control from the initial positions, those under it from the
    // present ones.
    ok = zrv2_refresh_choices_from_initial(system, 1);
    // Modes 1 and 0 are complements: an item whose profile test is false belongs to the first
    // pass, one whose test is true to this one. The first pass has asked for the positions to be
    // restored before this one reads them, so the two calls cannot change places with their modes
    // kept apart only by name.
    ok = zrv2_refresh_choices_in_place(system, 0) && ok;
  }
  // The circle-end links and chain nodes follow the new choices; then the equality groups vote.
  ok = zrv2_post_resolve_step(system) != 0 && ok;
  // The vote runs even when an earlier step failed.
  zrv2_orient_equal_distance_groups(&system->resolved_list);
  // The provider hears that the choices are refreshed only when each step before succeeded and it
  // is still ready.
  return ok && provider->is_ready() && provider->choices_refreshed();
}
