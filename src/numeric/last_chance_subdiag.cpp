// The last-chance subdiagram: construction and clean-up, the run (rings and attempts), one attempt,
// and the final phase that computes dependent geometry again. The growth ring is in
// last_chance_growth.cpp, the graph searches in last_chance_searches.cpp.

#include "numeric/last_chance_subdiag.h"

#include <cmath>

#include "debug/solve_statistics.h"
#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/all_connected_search.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/v_node.h"
#include "numeric/last_chance_visitors.h"
#include "numeric/placing_subdiagram.h"
#include "resolve/method_choice.h"
#include "zrv/zrv_enums.h"

namespace {

// The limit itself is allowed: run gives up at 251 primary records, not at 250.
constexpr int kMaxPrimaryRecords = 250;
// Compared with the sum of cubed equation counts over all attempts of one run. Attempts of 50
// equations add 125000 each, so eight of them reach 1000000 exactly and may go on, while a ninth
// that fails ends the run.
constexpr double kCostLimit = 1000000.0;
constexpr std::uint32_t kFlagModified = ZRV2_g_node::kModifiedFlag;
// Set on dependants that were reached but do not count as modified; see mark_moved_dependants.
constexpr std::uint32_t kFlagDependantSeen = 0x40;

// Without manager globals the marks draw on the subdiagram's own spare_pool. That member is
// declared before the marks, so it is initialised by the time their constructors receive its
// address.
std::uint32_t* pool_of(ZRV2_manager_globals* globals, std::uint32_t* spare) {
  return globals != nullptr ? &globals->flag_pool : spare;
}

using zrv2_node_reads::system_of;

// Kinds without geometry of their own (NUMBER..STAR_NODE and CHAIN..HXB_LOOP_HUB_NODE).
bool is_internal(int kind) { return zrv2_is_internal_kind(kind); }

// Bit 0 of the geometry's flag word (false without geometry).
bool geometry_flag_0(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g->geometry_object();
  return geometry != nullptr && geometry->test_flag(0);
}

using zrv2_kinds::is_circle_kind;

// Clears the system's last-chance permission for a scope and sets it again afterwards.
struct permission_off {
  // The end of the scope writes 1 whatever the value was before, so these scopes must not be
  // nested: the inner one would give the permission back while the outer one still needs it off.
  explicit permission_off(ZRV2_idimension_system* s) : system(s) {
    if (system != nullptr) system->positions_current = 0;
  }
  ~permission_off() {
    if (system != nullptr) system->positions_current = 1;
  }
  ZRV2_idimension_system* system;
};

// Computes one node again: a CHAIN node by its own chain computation, any other node by the
// driver's node computation with m1 and m3.
bool compute_again(ZRV2_idimension_system* system, ZRV2_g_node* g, int m1, int m3, int mark_under_defined) {
  // Cleared for both branches, so neither computation starts with the flag left from an earlier
  // one.
  g->clear_partner_split_flag();
  if (g->kind() == kGKindChain) {
    ZRV2_g_node::evaluate_record record;
    record.second_pass = m1;
    record.argument = m3;
    return g->evaluate_constraints(record) != 0;
  }
  return system->compute_node(g, m1, m3, mark_under_defined);
}

// Keeps compute_flag in step with the latest result: a node that fails now loses a mark from an
// earlier success. The flag is optional, and without it nothing is noted.
void note_computed(ZRV2_idimension_system* system, ZRV2_g_node* g, bool ok) {
  if (system->compute_flag == nullptr) return;
  if (ok) system->compute_flag->mark(g);
  else system->compute_flag->clear_mark(g);
}

}  // namespace

// ---- the recompute list ----

ZRV2_lc_recompute_list::ZRV2_lc_recompute_list(std::uint32_t* pool, ZRV2_idimension_system* system_)
    : mark(pool), system(system_) {}

// The entries lose their mark before it is released, so no node is left carrying it.
ZRV2_lc_recompute_list::~ZRV2_lc_recompute_list() {
  clear();
  mark.release();
}

// Null and repeated nodes are ignored. The mark and the stack change together here and in clear,
// which is what lets contains and recompute test the mark instead of searching the stack.
void ZRV2_lc_recompute_list::add(ZRV2_g_node* node) {
  if (node == nullptr || mark.is_marked(node)) return;
  mark.mark(node);
  nodes.push(node);
}

void ZRV2_lc_recompute_list::clear() {
  for (std::size_t i = 0; i < nodes.count(); ++i) mark.clear_mark(nodes.at(i));
  nodes.clear();
}

// Walks the whole resolved list instead of the stack, so nodes are computed in resolved order
// whatever order they were added in. A listed node that is not on the resolved list is therefore
// not computed. Without a system the call succeeds only if there was nothing to do.
bool ZRV2_lc_recompute_list::recompute(int m1, int m3, ZRV2_flag& earlier) {
  if (system == nullptr) return nodes.empty();
  // With nothing to compute, the walk is still needed: it sends the notification that answers the
  // one from mark_earlier_resolved and takes the mark off.
  if (nodes.empty()) {
    zrv2_lc_walk_list(system->resolved_list, [&](ZRV2_node* n) {
      ZRV2_g_node* const g = n->as_g_node();
      if (g != nullptr && earlier.is_marked(g)) {
        g->notify_constraints_164();
        earlier.clear_mark(g);
      }
      return true;
    });
    return true;
  }
  // Every listed node gets its status before the first one is computed, so no computation meets a
  // listed node still carrying the status the attempt gave it.
  for (std::size_t i = 0; i < nodes.count(); ++i) nodes.at(i)->set_status(RESOLVED, 0);
  bool ok = true;
  {
    // No nested last chance while the walk computes.
    permission_off off(system);
    zrv2_lc_walk_list(system->resolved_list, [&](ZRV2_node* n) {
      ZRV2_g_node* const g = n->as_g_node();
      if (g == nullptr) return true;
      // A node is notified before its own computation, and also when it is not listed for
      // computing.
      if (earlier.is_marked(g)) {
        g->notify_constraints_164();
        earlier.clear_mark(g);
      }
      if (mark.is_marked(g)) {
        const bool computed = compute_again(system, g, m1, m3, 1);
        note_computed(system, g, computed);
        // A failure does not stop the walk: later nodes are still computed and notified, and only
        // the return value tells of it.
        if (!computed) ok = false;
      }
      return true;
    });
  }
  return ok;
}

// ---- construction and clean-up ----

ZRV2_last_chance_subdiag::ZRV2_last_chance_subdiag(ZRV2_g_node* failed_node_, ZRV2_manager_globals* globals,
                                                   ZRV2_model_statistics* statistics)
    : ZRV2_subdiagram(nullptr, 0, globals, statistics),
      failed_node(failed_node_),
      group_mark(pool_of(globals, &spare_pool)),
      extra_mark(pool_of(globals, &spare_pool)),
      linked_mark(pool_of(globals, &spare_pool)),
      alignment_mark(pool_of(globals, &spare_pool)),
      pattern_mark(pool_of(globals, &spare_pool)),
      recompute_list(pool_of(globals, &spare_pool), system_of(failed_node_)) {}

// Marks live on nodes that outlast this object, so each one is cleared through its stack before it
// is released. recompute_list does the same in its own destructor, which runs after this body.
ZRV2_last_chance_subdiag::~ZRV2_last_chance_subdiag() {
  auto clear_all = [](ZRV2_stack<ZRV2_node>& stack, ZRV2_flag& mark) {
    for (std::size_t i = 0; i < stack.count(); ++i) mark.clear_mark(stack.at(i));
    stack.clear();
  };
  // The four group stacks share group_mark, so all four have to be emptied before it is released.
  clear_all(group_nodes, group_mark);
  clear_all(held_nodes, group_mark);
  clear_all(group_values, group_mark);
  clear_all(group_renormalise, group_mark);
  clear_all(extra_dependents, extra_mark);
  clear_all(linked_constraints, linked_mark);
  clear_all(pattern_constraints, pattern_mark);
  // Rows and records name the ties; they go before the ties do.
  rows.erase_all();
  rows_second.erase_all();
  inequalities.erase_all();
  objective_rows.erase_all();
  dependences.erase_all();
  // The links are dropped while the constraint records still exist.
  drop_constraint_links();
  constraint_records.clear();
  // Each tie leaves the stack before it is erased, so added_ties does not hold an erased node.
  while (!added_ties.empty()) {
    ZRV2_node* const tie_node = added_ties.pop();
    if (tie_node != nullptr) tie_node->erase();
  }
  group_mark.release();
  extra_mark.release();
  linked_mark.release();
  pattern_mark.release();
}

// ---- the run ----

void ZRV2_last_chance_subdiag::run(int m1, int m2, int m3, int first_run, ZRV2_last_chance_result* result) {
  if (result == nullptr) return;
  // Set before the first early return, so a run without a node or system reads as given up.
  result->outcome = 3;
  if (failed_node == nullptr || system() == nullptr) return;
  // 1.
  add_set_copy_ties();
  mark_pattern_constraints();
  // 2.
  int i = 0;
  // Running sum of the cubed equation counts, compared with kCostLimit after each ring.
  double cost = 0.0;
  bool solved = false;
  // Stays 1 until growth stalls with nodes held back for order; widen is then 1 for the next ring.
  int first_pass = 1;
  int widen = 0;
  int held_for_order = 0;
  // Record counts of the last ring that differed. They start at zero, so a first ring without
  // records counts as unchanged and is not attempted.
  int previous[3] = {0, 0, 0};
  // 3.
  for (;;) {
    if (solved) break;
    int changed = 0;
    if (!grow(changed, first_pass, held_for_order, widen, first_run, result)) {
      result->outcome = 3;
      return;
    }
    // A stalled ring gets one more chance: if first_pass is still 1 and nodes were held back for
    // order, growth goes on with first_pass 0 and widen 1. Otherwise the run gives up. Ring 0 is
    // exempt, so it can be attempted even if grow reports no change.
    if (changed == 0 && i > 0) {
      if (first_pass == 0 || held_for_order == 0) {
        result->outcome = 3;
        return;
      }
      first_pass = 0;
      widen = 1;
    } else {
      const int n = primary_count();
      if (n > kMaxPrimaryRecords) {
        result->outcome = 3;
        return;
      }
      const int counts_now[3] = {n, constraint_count(), secondary_count()};
      // Only the three counts are compared, not the nodes. Equal counts are taken as the same
      // problem, which saves solving it twice.
      const bool same = counts_now[0] == previous[0] && counts_now[1] == previous[1] && counts_now[2] == previous[2];
      // With start_ring 2, rings 0 and 1 only grow. Their counts are still stored in previous, so
      // ring 2 is attempted only if it differs from ring 1.
      if (!same && i >= result->start_ring) {
        // Sets the size before the solve; equation_count is read for the cost only after the
        // attempt.
        compute_size();
        const int step = solve_step(m1, m2, m3);
        const double e = static_cast<double>(equation_count);
        cost += e * e * e;
        // A solution that breaks a group constraint ends the run at once, while a plain failure
        // (1) lets the group grow by another ring.
        if (step == 2) {
          result->outcome = 3;
          return;
        }
        if (step == 0) solved = true;
      }
      if (!same) {
        previous[0] = counts_now[0];
        previous[1] = counts_now[1];
        previous[2] = counts_now[2];
      }
      widen = 0;
    }
    ++i;
    // Tested after the attempt, so the one that passes the limit has already run, and its solution
    // is kept if it succeeded.
    if (cost > kCostLimit) {
      if (solved) break;
      result->outcome = 3;
      return;
    }
  }
  // 4. Final phase. The nodes are placed again on this run's behalf: their placements may ask it
  // what it permits.
  ZRV2_auto_flag earlier(pool_of(context, &spare_pool));
  // Has to come before the recomputation, which answers these marks with the second notification.
  mark_earlier_resolved(earlier);
  {
    ZRV2_placing_subdiagram_scope placing(this);
    if (!recompute_list.recompute(m1, m3, earlier)) {
      // i was already raised after the solved ring, so i - 1 is that ring: solved on ring 2, i is
      // 3 and start_ring becomes 2. A further run given this record skips attempts on rings 0 and
      // 1.
      result->start_ring = i - 1;
      result->outcome = 1;
    } else {
      // The extra dependents are computed only once the recompute list has succeeded in full.
      result->outcome = recompute_extra_dependents(m1, m3) ? 0 : 2;
    }
  }
  // Whatever the recomputation left marked goes now.
  zrv2_lc_walk_list(system()->resolved_list, [&](ZRV2_node* n) {
    earlier.clear_mark(n);
    return true;
  });
}

// ---- one attempt ----

// The attempt's geometry, constraints and curve-function nodes; geometry whose alignment no longer
// matches the current positions gets alignment_mark, so that prepare_compute resets its transform.
void ZRV2_last_chance_subdiag::gather_attempt() {
  // 1.
  attempt_constraints.clear();
  attempt_geometry.clear();
  attempt_function_nodes.clear();
  for (int k = 0, n = primary_count(); k < n; ++k) {
    ZRV2_g_node* const g = primary_node(k);
    if (g == nullptr) continue;
    attempt_geometry.push(g);
    zrv2_walk::for_all_links<ZRV2_ap_node>(g->cf_links, [&](ZRV2_ap_node* link) { attempt_function_nodes.push(link); });
  }
  for (int k = 0, n = constraint_count(); k < n; ++k) {
    ZRV2_v_node* const v = constraint_node(k);
    if (v == nullptr) continue;
    attempt_constraints.push(v);
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->kind != TANGENT) continue;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (!((a != nullptr && is_circle_kind(a->kind())) || (b != nullptr && is_circle_kind(b->kind())))) continue;
    // compute_alignment overwrites both fields. They are saved and put back, so this is only a
    // trial: the constraint keeps its alignment and the comparison leaves nothing but marks.
    const int stored = d->alignment;
    const int stored_kept = d->stored_alignment;
    d->compute_alignment();
    const bool differs = d->alignment != stored;
    d->alignment = stored;
    d->stored_alignment = stored_kept;
    if (differs) {
      alignment_mark.mark(a);
      alignment_mark.mark(b);
    }
  }
  // 2. A point coincident with a circle that lies across the centre from where it started.
  {
    ZRV2_auto_reset_flag in_records(pool_of(context, &spare_pool));
    mark_nodes(in_records, 1, 1, 0);
    const double linear = zrv2_linear_resolution(context);
    const double angular = zrv2_angular_resolution(context);
    // One crossing is enough to end the search, because it marks all of the attempt's geometry and
    // not just the pair.
    bool crossed = false;
    for (std::size_t k = 0; k < attempt_geometry.count() && !crossed; ++k) {
      ZRV2_g_node* const circle = static_cast<ZRV2_g_node*>(attempt_geometry.at(k));
      if (!is_circle_kind(circle->kind())) continue;
      zrv2_walk::for_all_links(circle->end_links, [&](ZRV2_h_node* link) {
        // Only constraints with both links inactive are looked at. This is why solve_step gathers
        // before it re-activates the links: afterwards the attempt's own constraints would be
        // skipped here.
        if (crossed || link->is_active() || link->partner == nullptr || link->partner->is_active()) return;
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        ZRV2_g_node* const point = link->partner->owner_node();
        if (d == nullptr || d->kind != COINCIDENT || point == nullptr || point->kind() != kGKindPoint ||
            !in_records.is_marked(point))
          return;
        ZRV2_geometry* const cg = circle->geometry_object();
        ZRV2_geometry* const pg = point->geometry_object();
        if (cg == nullptr || pg == nullptr) return;
        ZRV2_vector_2d c_now, c_then, p_now, p_then;
        cg->point_position(c_now, 1);
        cg->point_position(c_then, 0);
        pg->point_position(p_now, 1);
        pg->point_position(p_then, 0);
        // Both vectors run from the circle's centre to the point. With now (1, 0) and then (-1, 0)
        // the cosine is -1 and the point has crossed; with then (0, 1) it is 0 and it has not.
        const ZRV2_vector_2d now{p_now.x - c_now.x, p_now.y - c_now.y};
        const ZRV2_vector_2d then{p_then.x - c_then.x, p_then.y - c_then.y};
        const double ln = ZRV2_vector_2d::length(now);
        const double lt = ZRV2_vector_2d::length(then);
        // A point this close to the centre has no dependable direction, and the test also keeps a
        // zero length out of the division below.
        if (ln <= linear || lt <= linear) return;
        // Opposite sides: more than a right angle apart as seen from the centre.
        if (ZRV2_vector_2d::dot(now, then) / (ln * lt) < -angular) crossed = true;
      });
    }
    if (crossed)
      for (std::size_t k = 0; k < attempt_geometry.count(); ++k) alignment_mark.mark(attempt_geometry.at(k));
  }
}

// The steps depend on their order: gather the attempt, switch its inactive links on, compute,
// switch them off again, then judge the result. Only a solution that passes the constraint check
// reaches the statistics, change levels and statuses, so an unsuccessful attempt leaves those as
// they were.
int ZRV2_last_chance_subdiag::solve_step(int m1, int m2, int m3) {
  ZRV2_manager_globals* const kit = context;
  gather_attempt();
  // 3-4.
  reactivate_attempt_links();
  note_minimum_constraints();
  // 5.
  const int computed = depends_on_shaped_curve() ? 1 : compute(m1, m2, 1, 1);
  // Done before any return, so links are restored on failure too. When depends_on_shaped_curve is
  // true nothing was computed and the attempt counts as not solved, which makes run try a larger
  // group.
  restore_attempt_links();
  // 6.
  if (computed == 0 || computed == 1) return 1;
  // A computed solution is not enough: each constraint that is a d-node is checked, and the first
  // one not satisfied rejects the attempt.
  for (std::size_t k = 0; k < attempt_constraints.count(); ++k) {
    auto* const v = static_cast<ZRV2_v_node*>(attempt_constraints.at(k));
    if (v->to_d_node() == nullptr) continue;
    if (v->check_satisfied(kit, 0) == 0) return 2;
  }
  // 7.
  ZRV2_solve_state* const state = failed_node->solve_state();
  const int phase = zrv2_solve_phase(state);
  if (kit != nullptr && phase != 2 && phase != 5 && phase != 6) {
    const int g = primary_count();
    const int v = constraint_count();
    kit->set_statistic(ZRV2_solve_statistics::last_chance_solv_used, g != 0 || v != 0 ? 1.0 : 0.0);
    kit->set_statistic(ZRV2_solve_statistics::n_lc_solved_g, g);
    kit->set_statistic(ZRV2_solve_statistics::n_lc_solved_v, v);
  }
  // 8.
  set_change_levels(computed != 3 ? 1 : 0);
  // Uses attempt_geometry as gathered for this attempt, so it has to run before the next
  // gather_attempt.
  mark_moved_dependants(m3);
  failed_node->set_status(UNDER_DEF, 0);
  set_statuses(UNDER_DEF, nullptr);
  return 0;
}

// Records which links were switched on here, so that restore_attempt_links leaves alone those that
// were active already. A constraint whose first link is inactive and whose second is active gets
// code 3, and only its first link is switched off later.
void ZRV2_last_chance_subdiag::reactivate_attempt_links() {
  link_codes.assign(attempt_constraints.count(), 0);
  function_link_codes.assign(attempt_function_nodes.count(), 0);
  for (std::size_t k = 0; k < attempt_constraints.count(); ++k) {
    auto* const v = static_cast<ZRV2_v_node*>(attempt_constraints.at(k));
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr) continue;
    ZRV2_h_node* const first = d->first_link();
    ZRV2_h_node* const second = d->second_link();
    const bool a = first != nullptr && !first->is_active();
    const bool b = second != nullptr && !second->is_active();
    if (a) first->activate();
    if (b) second->activate();
    link_codes[k] = a && b ? 1 : a ? 3 : b ? 2 : 0;
  }
  for (std::size_t k = 0; k < attempt_function_nodes.count(); ++k) {
    auto* const link = static_cast<ZRV2_ap_node*>(attempt_function_nodes.at(k));
    if (link->is_active()) continue;
    link->activate();
    function_link_codes[k] = 1;
  }
}

// The codes match the attempt stacks by position, so the stacks must not be refilled between the
// two calls.
void ZRV2_last_chance_subdiag::restore_attempt_links() {
  for (std::size_t k = 0; k < attempt_constraints.count() && k < link_codes.size(); ++k) {
    auto* const v = static_cast<ZRV2_v_node*>(attempt_constraints.at(k));
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr) continue;
    const int code = link_codes[k];
    if ((code == 1 || code == 3) && d->first_link() != nullptr) d->first_link()->deactivate();
    if ((code == 1 || code == 2) && d->second_link() != nullptr) d->second_link()->deactivate();
  }
  for (std::size_t k = 0; k < attempt_function_nodes.count() && k < function_link_codes.size(); ++k)
    if (function_link_codes[k] != 0) static_cast<ZRV2_ap_node*>(attempt_function_nodes.at(k))->deactivate();
}

// True when a primary node that is the first end of a dependence is also held by an ANGLE,
// PARALLEL or PERPENDICULAR constraint of the group, or has a copy among the secondary nodes.
// solve_step then skips the computation.
bool ZRV2_last_chance_subdiag::depends_on_shaped_curve() {
  ZRV2_auto_reset_flag shaped(pool_of(context, &spare_pool));
  bool any = false;
  for (int k = 0, n = primary_count(); k < n; ++k) {
    ZRV2_g_node* const g = primary_node(k);
    if (g != nullptr && zrv2_is_dependence_first_end(g)) {
      // Marks the original, not the node, so that a constraint on any copy of the same curve is
      // recognised below.
      shaped.mark(g->get_original());
      any = true;
    }
  }
  if (!any) return false;
  for (int k = 0, n = constraint_count(); k < n; ++k) {
    ZRV2_v_node* const v = constraint_node(k);
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr || (d->kind != ANGLE && d->kind != PARALLEL && d->kind != PERPENDICULAR)) continue;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if ((a != nullptr && shaped.is_marked(a->get_original())) || (b != nullptr && shaped.is_marked(b->get_original())))
      return true;
  }
  for (int k = 0, n = secondary_count(); k < n; ++k) {
    ZRV2_g_node* const g = secondary_node(k);
    if (g != nullptr && g->is_copy_g_node() != 0 && shaped.is_marked(g->get_copy_root())) return true;
  }
  return false;
}

// One level is given to all of the attempt's geometry. It is 1 if the solve changed something,
// otherwise 2, but a single secondary node with change code 1 brings it back to 1 for all.
void ZRV2_last_chance_subdiag::set_change_levels(int changed) {
  const int mode_now = system() != nullptr ? system()->evaluation_mode() : 0;
  int level = 1;
  if (changed == 0) {
    level = 2;
    for (int k = 0, n = secondary_count(); k < n; ++k) {
      ZRV2_g_node* const g = secondary_node(k);
      if (g != nullptr && zrv2_change_code_for_mode(g) == 1) {
        level = 1;
        break;
      }
    }
  }
  for (std::size_t k = 0; k < attempt_geometry.count(); ++k)
    static_cast<ZRV2_g_node*>(attempt_geometry.at(k))->set_mode_level(mode_now, level);
}

// Collects what depends on the attempt's geometry, then sorts it into modified nodes and nodes
// merely seen. A single free dependant makes the whole collection modified. Failing that, a
// non-zero m3 makes the attempt's own nodes modified, and the other dependants get
// kFlagDependantSeen.
void ZRV2_last_chance_subdiag::mark_moved_dependants(int m3) {
  std::uint32_t* const pool = pool_of(context, &spare_pool);
  ZRV2_stack<ZRV2_node> collected;
  ZRV2_auto_reset_flag seen(pool);
  for (std::size_t k = 0; k < attempt_geometry.count(); ++k) {
    auto* const g = static_cast<ZRV2_g_node*>(attempt_geometry.at(k));
    if (g->as_equal_size() != nullptr) continue;
    // Each search has a new visitor, but all share collected and seen, so the results add up over
    // the starting nodes.
    ZRV2_lc_get_dep_data visitor(pool);
    visitor.blocked_mark = &pattern_mark;
    visitor.result = &collected;
    visitor.collected_mark = &seen;
    zrv2_search_recursive(g, &visitor, nullptr, 1, 1);
  }
  // From here on, seen means collected but not part of the attempt; carries below relies on this.
  for (std::size_t k = 0; k < attempt_geometry.count(); ++k) seen.clear_mark(attempt_geometry.at(k));
  bool any_free = false;
  for (std::size_t k = 0; k < collected.count() && !any_free; ++k) {
    ZRV2_g_node* const g = collected.at(k)->as_g_node();
    // A node counts as free when it has a kind with geometry of its own and bit 0 is not set,
    // which includes a node without a geometry object.
    if (g != nullptr && !is_internal(g->kind()) && !geometry_flag_0(g)) any_free = true;
  }
  ZRV2_auto_reset_flag moved(pool);
  for (std::size_t k = 0; k < collected.count(); ++k) {
    ZRV2_g_node* const g = collected.at(k)->as_g_node();
    if (g == nullptr) continue;
    const bool carries = seen.is_marked(g);
    if (any_free || (m3 != 0 && !carries)) {
      g->flags |= kFlagModified;
      moved.mark(g);
    } else if (carries) {
      g->flags |= kFlagDependantSeen;
    }
    seen.clear_mark(g);
  }
  if (system() == nullptr) return;
  // Split markers are reached through their links: one is modified when a node at the far end of a
  // link, or the set containing that node, has moved.
  zrv2_lc_walk_list(system()->resolved_list, [&](ZRV2_node* n) {
    ZRV2_g_node* const marker = n->as_g_node();
    if (marker == nullptr || marker->is_split_marker() == 0) return true;
    bool hit = false;
    zrv2_walk::for_all_links(marker->end_links, [&](ZRV2_h_node* link) {
      ZRV2_g_node* const end = link->partner != nullptr ? link->partner->owner_node() : nullptr;
      if (end != nullptr && (moved.is_marked(end) || moved.is_marked(end->containing_set(0)))) hit = true;
    });
    if (hit) marker->flags |= kFlagModified;
    return true;
  });
}

// Stops at the failed node, so only nodes ahead of it on the resolved list are marked, and primary
// nodes are left out. Each notification sent here is matched by notify_constraints_164 when
// recompute reaches the node.
void ZRV2_last_chance_subdiag::mark_earlier_resolved(ZRV2_flag& earlier) {
  if (system() == nullptr) return;
  ZRV2_auto_reset_flag primaries(pool_of(context, &spare_pool));
  mark_nodes(primaries, 0, 1, 0);
  zrv2_lc_walk_list(system()->resolved_list, [&](ZRV2_node* n) {
    if (n == failed_node) return false;
    ZRV2_g_node* const g = n->as_g_node();
    if (g != nullptr && !primaries.is_marked(g)) {
      g->notify_constraints_163();
      earlier.mark(g);
    }
    return true;
  });
}

// Works like the recompute list, but passes 0 for mark_under_defined, leaves statuses alone, and
// also clears the system's all_computed on a failure. An empty stack counts as success.
bool ZRV2_last_chance_subdiag::recompute_extra_dependents(int m1, int m3) {
  if (extra_dependents.empty()) return true;
  ZRV2_idimension_system* const s = system();
  if (s == nullptr) return false;
  bool ok = true;
  permission_off off(s);
  zrv2_lc_walk_list(s->resolved_list, [&](ZRV2_node* n) {
    ZRV2_g_node* const g = n->as_g_node();
    if (g == nullptr || !extra_mark.is_marked(g)) return true;
    const bool computed = compute_again(s, g, m1, m3, 0);
    note_computed(s, g, computed);
    if (!computed) {
      ok = false;
      s->all_computed = 0;
    }
    return true;
  });
  return ok;
}

// ---- class operations ----

void ZRV2_last_chance_subdiag::build() {
  ZRV2_subdiagram::build();
  ZRV2_g_node* const numerical = failed_node != nullptr ? failed_node->as_numerical_g_node() : nullptr;
  auto* const former = numerical != nullptr ? static_cast<ZRV2_subdiagram*>(numerical->get_numerical_data()) : nullptr;
  if (former == nullptr) return;
  // States are carried over by node from the failed node's former numerical data. A constraint
  // that was not in the former subdiagram keeps the states it has after the base build.
  for (const auto& old_record : former->constraint_records) {
    if (old_record == nullptr || old_record->node == nullptr) continue;
    for (const auto& record : constraint_records)
      if (record != nullptr && record->node == old_record->node) record->states = old_record->states;
  }
}

void ZRV2_last_chance_subdiag::prepare_compute() {
  ZRV2_auto_reset_flag reset(pool_of(context, &spare_pool));
  // Geometry with a support mode but no support partner keeps its transform and only has its phase
  // record reset.
  auto reset_one = [](ZRV2_g_node* g) {
    ZRV2_geometry* const geometry = g->geometry_object();
    if (geometry == nullptr) return;
    if (g->support_mode() == 0 || g->support_partner() != nullptr) geometry->reset_current_transform(0);
    else geometry->reset_phase_record();
  };
  for (std::size_t k = 0; k < attempt_geometry.count(); ++k) {
    auto* const g = static_cast<ZRV2_g_node*>(attempt_geometry.at(k));
    if (is_internal(g->kind())) continue;
    // Geometry with bit 0 set keeps its current transform as the starting position, unless
    // gather_attempt found that its alignment no longer fits.
    if (geometry_flag_0(g) && !alignment_mark.is_marked(g)) continue;
    reset.mark(g);
    reset_one(g);
    // Members of a set are reset along with it, even those with bit 0 set, but they are not marked
    // in reset themselves.
    if (ZRV2_node_list* const members = g->member_list()) {
      zrv2_lc_walk_list(*members, [&](ZRV2_node* n) {
        ZRV2_g_node* const m = n->as_g_node();
        if (m != nullptr && !is_internal(m->kind())) reset_one(m);
        return true;
      });
    }
  }
  // The primary nodes of the former subdiagram join the reset mark without being reset here; the
  // mark matters only for the jiggle_resolved call below.
  ZRV2_g_node* const numerical = failed_node != nullptr ? failed_node->as_numerical_g_node() : nullptr;
  auto* const former = numerical != nullptr ? static_cast<ZRV2_subdiagram*>(numerical->get_numerical_data()) : nullptr;
  if (former != nullptr)
    for (const auto& r : former->primary_records)
      if (r != nullptr && r->g_node != nullptr) reset.mark(r->g_node);
  ZRV2_solve_state* const state = failed_node != nullptr ? failed_node->solve_state() : nullptr;
  const int phase = zrv2_solve_phase(state);
  if ((phase == 2 || phase == 5 || phase == 6) && system() != nullptr) system()->jiggle_resolved(1.0, &reset);
}
