// Evaluation levels of geometry nodes: spread outward from the dragged nodes, one level per
// constraint crossed (merging constraints keep the level), under the system's recursion budget.

#include "evaluate/dimension_system.h"
#include "foundation/containers/inline_vector.h"
#include "evaluate/recursion_budget.h"
#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "geometry/queries/measure.h"
#include "graph/level_record.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Budget one nesting level of the walk holds.
constexpr std::int32_t kLevelBudget = 50;

bool has_no_distance(int kind) {
  return zrv2_is_internal_kind(kind) || (kind >= kGKindNumber && kind <= kGKindCircularPattern) ||
         (kind >= kGKindChain && kind <= kGKindRelativeTransform);
}

// Variable and set kinds keep their own level step (the two-argument form); every other node is
// a level of the walk below.
bool has_own_level_step(ZRV2_g_node* g) { return g->is_variable() != nullptr || g->as_set_g_node() != nullptr; }

// A node the walk is to visit, with the level, start and record of that visit.
struct level_target {
  ZRV2_g_node* g;
  int level;
  ZRV2_g_node* start;
  ZRV2_level_record* record;
};

// One node's visit on the walk's work stack: its end links one at a time, and the visits a link
// asked for, taken in order before the next link. The visits wait on one list shared by the whole
// walk: a frame's own stand from `base` to the end of the list while it is on top (the frames above
// it took theirs off when they ended).
struct level_frame {
  ZRV2_g_node* g;
  int level;
  ZRV2_g_node* start;
  ZRV2_level_record* record;
  zrv2_walk::all_link_cursor<ZRV2_h_node_list> links;
  std::size_t base = 0;          // where this frame's visits start on the shared list
  std::size_t next_pending = 0;  // the next of them to make
  bool aborted = false;
};

using level_targets = ZRV2_inline_vector<level_target, 32>;

// Steps 1 to 4 of a node's visit: whether the walk enters it (taking its level's budget, which the
// caller gives back when the visit ends), then its level and its distance from the start.
bool enter_level(ZRV2_g_node* g, int level_, ZRV2_g_node*& start, ZRV2_level_record* record) {
  // 1. A fixed public node ends the walk; a node already at that level or lower is left.
  const bool internal = zrv2_is_internal_kind(g->kind());
  if (!internal && g->fixity == kFixityFixed && g != start) return false;
  if (g->level != -1 && g->level <= level_) return false;
  // 2.
  ZRV2_idimension_system* const system = g->dimension_system();
  if (system != nullptr) {
    system->take_budget(kLevelBudget);
    if (system->budget_spent()) {
      zrv2_recursion_budget_restore(system, kLevelBudget);
      return false;
    }
  }
  // 3.
  g->level = level_;
  if (start == nullptr) start = g;
  // 4.
  g->weight_2 = 0.0;
  if (g != start && !has_no_distance(g->kind())) {
    ZRV2_geometry* const a = start->geometry_object();
    ZRV2_geometry* const b = g->geometry_object();
    double distance = 0.0;
    if (a != nullptr && b != nullptr) zrv2_measure_distance_or_angle(0, distance, a, b);
    if (record != nullptr) distance = record->nearest_line_distance(g, distance);
    g->weight_2 = distance;
  }
  return true;
}

// Step 5 for one end link: the visits it asks for, in order, appended to `out`.
void link_targets(ZRV2_h_node* link, const level_frame& f, level_targets& out) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->is_size_relation() != 0) return;
  const int next = d->is_merging_constraint() != 0 ? f.level : f.level + 1;
  if (ZRV2_g_node* const midpoint = d->get_midpoint_node()) {
    out.push_back({midpoint, next, f.start, f.record});
    return;
  }
  if (d->variable_link != nullptr) out.push_back({d->variable_link->owner_node(), f.level, f.start, nullptr});
  ZRV2_g_node* const far = link->partner != nullptr ? link->partner->owner_solving_node() : nullptr;
  out.push_back({far, next, f.start, f.record});
  // The ends of the constraints whose help points share a group with the far end's help point.
  ZRV2_g_node* const far_owner = link->partner != nullptr ? link->partner->owner_node() : nullptr;
  ZRV2_p_node* const help = far_owner != nullptr ? zrv2_find_p_node_of_link(far_owner, link->partner) : nullptr;
  if (help == nullptr) return;
  ZRV2_stack<ZRV2_p_node> group;
  zrv2_collect_group_p_nodes(help, group, 0);
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_p_node* const q = group.at(i);
    if (q == nullptr || q == help) continue;
    ZRV2_v_node* const v = q->constraint();
    ZRV2_d_node* const e = v != nullptr ? v->to_d_node() : nullptr;
    if (e == nullptr) continue;
    ZRV2_g_node* const own = q->owner_g_node();
    ZRV2_g_node* const other = e->first_end_node() == own ? e->second_end_node() : e->first_end_node();
    out.push_back({other, next, f.start, f.record});
  }
}

}  // namespace

int ZRV2_g_node::set_evaluation_level(int level_, int /*budget*/) {
  return set_evaluation_level(level_, nullptr, nullptr);
}

// Depth first in link order, as a call per node would go, with the nodes' visits on a work stack
// (a drag chain is as long as the host makes it); each visit holds its level's budget until it ends.
int ZRV2_g_node::set_evaluation_level(int level_, ZRV2_g_node* start, ZRV2_level_record* record) {
  if (!enter_level(this, level_, start, record)) return 0;
  ZRV2_inline_vector<level_frame> frames;
  level_targets pending;
  frames.push_back({this, level_, start, record, zrv2_walk::all_link_cursor<ZRV2_h_node_list>(end_links), 0, 0});
  // A node of the walk entered: its visit goes on the stack. Variable and set kinds take their own step.
  auto visit = [&frames, &pending](const level_target& t) {
    if (t.g == nullptr) return;
    if (has_own_level_step(t.g)) {
      t.g->set_evaluation_level(t.level, 0);
      return;
    }
    ZRV2_g_node* target_start = t.start;
    if (!enter_level(t.g, t.level, target_start, t.record)) return;
    frames.push_back({t.g, t.level, target_start, t.record,
                      zrv2_walk::all_link_cursor<ZRV2_h_node_list>(t.g->end_links), pending.size(), pending.size()});
  };
  while (!frames.empty()) {
    level_frame& f = frames.back();
    if (f.next_pending < pending.size()) {
      const level_target t = pending[f.next_pending++];
      visit(t);  // may grow the stack: f is not used again in this round
      continue;
    }
    ZRV2_h_node* const link = f.aborted ? nullptr : f.links.next();
    if (link != nullptr) {
      // 5. Every end link in list order, inactive ones included.
      if (zrv2_poll_abort_by_option(f.g->context, 0) != 0) {
        f.aborted = true;
        continue;
      }
      while (pending.size() > f.base) pending.pop_back();
      link_targets(link, f, pending);
      f.next_pending = f.base;
      continue;
    }
    // The node's links are done (or the walk was stopped): its last steps, then its visit ends.
    ZRV2_g_node* const g = f.g;
    const bool aborted = f.aborted;
    const int frame_level = f.level;
    if (!aborted) {
      // 6.
      // A set takes its own level step, before this visit gives back its budget.
      if (ZRV2_g_node* const set = g->containing_set(0)) set->set_evaluation_level(frame_level, 0);
      // 7.
      if (g->support_mode() != 0) g->set_support_levels();
    }
    while (pending.size() > f.base) pending.pop_back();
    frames.pop_back();
    if (ZRV2_idimension_system* const system = g->dimension_system())
      zrv2_recursion_budget_restore(system, kLevelBudget);
  }
  return 1;
}

// ---- Levels of drag supports ----

void ZRV2_g_node::set_support_levels() {
  if (global_data == nullptr || global_data->equal_distances == 0) return;
  if (kind() == kGKindLine) {
    level_equal_distance_group(1);
    return;
  }
  if (kind() != kGKindPoint) return;
  ZRV2_stack<ZRV2_h_node> coincident;
  collect_constraints_of_kind(COINCIDENT, coincident);
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    ZRV2_g_node* const line = far_node(coincident.at(i));
    if (line != nullptr && line->kind() == kGKindLine) line->level_equal_distance_group(2);
  }
}

void ZRV2_g_node::level_equal_distance_group(int level_) {
  ZRV2_stack<ZRV2_h_node> members;
  collect_equality_constraints(members);
  for (std::size_t i = 0; i < members.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(members.at(i));
    ZRV2_g_node* const far = far_node(members.at(i));
    if (d == nullptr || d->kind != DISTANCE || far == nullptr || far->kind() != kGKindLine) continue;
    if (far->find_fixed_through_identities(nullptr, nullptr) == nullptr) continue;
    ZRV2_g_node* const group = d->get_equal_group_owner();
    if (group == nullptr) continue;
    ZRV2_auto_flag flag(zrv2_walk::pool_of(this));
    if (!zrv2_walk::usable(flag)) return;
    // The members hang on the group's member list, not on its end links.
    ZRV2_stack<ZRV2_d_node> group_members;
    zrv2_collect_group_members(group, group_members);
    ZRV2_stack<ZRV2_g_node> remembered;
    for (std::size_t j = group_members.count(); j-- > 0;) {
      ZRV2_d_node* const member = group_members.at(j);
      for (ZRV2_g_node* const end : {member->first_end_node(), member->second_end_node()}) {
        if (end == nullptr || flag.is_marked(end)) continue;
        end->mark_identity_group(flag, nullptr, nullptr);
        remembered.push(end);
        end->set_evaluation_level(level_, nullptr, nullptr);
      }
    }
    for (std::size_t j = group_members.count(); j-- > 0;) {
      ZRV2_d_node* const member = group_members.at(j);
      if (ZRV2_g_node* const a = member->first_end_node()) a->level_line_intersections(flag);
      if (ZRV2_g_node* const b = member->second_end_node()) b->level_line_intersections(flag);
    }
    for (std::size_t j = 0; j < remembered.count(); ++j) remembered.at(j)->unmark_identity_group(flag, nullptr);
  }
}

void ZRV2_g_node::level_line_intersections(ZRV2_flag& flag) {
  if (kind() != kGKindLine || !flag.is_marked(this)) return;
  ZRV2_stack<ZRV2_h_node> coincident;
  collect_constraints_of_kind(COINCIDENT, coincident);
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    ZRV2_g_node* const p = far_node(coincident.at(i));
    if (p == nullptr || p->kind() != kGKindPoint) continue;
    ZRV2_stack<ZRV2_h_node> through;
    p->collect_constraints_of_kind(COINCIDENT, through);
    for (std::size_t j = 0; j < through.count(); ++j) {
      ZRV2_g_node* const q = far_node(through.at(j));
      if (q == nullptr || q->kind() != kGKindLine || !flag.is_marked(q)) continue;
      if (identity_class > 0 && q->identity_class == identity_class) continue;
      int m = -1;
      if (level != -1) m = q->level < level ? q->level : level;
      else if (q->level != -1) m = q->level;
      else continue;
      if (m - 1 >= 0 && m - 1 < p->level) p->set_evaluation_level(m - 1, nullptr, nullptr);
      break;
    }
  }
}
