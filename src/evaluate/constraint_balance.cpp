// The constraint balance of one dimension system: the freedoms of its geometry, the freedoms its
// constraints take away and the freedom summary, without solving; and moving a geometry into or out
// of a set.

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/freedom_summary.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "profile/dependee_setup.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kBalanceTimerLevel = 1;
constexpr int kMoveToSetTimerLevel = 3;
constexpr int kBalancePhase = 2;

using zrv2_kinds::is_set_kind;

bool link_active(const ZRV2_h_node* link) { return link != nullptr && link->is_active(); }

bool any_end_active(const ZRV2_d_node* d) { return link_active(d->first_link()) || link_active(d->second_link()); }

// The running figures of the freedom analysis of the geometry lists.
struct freedom_counts {
  int freedoms = 0;  // into balance_freedoms
  int further = 0;   // D
  int removed = 0;   // R
  ZRV2_dof_summary summary;
};

// Freedoms of the top-level geometry of one list: every free node of a public kind with a positive
// freedom count adds it, and every node adds its one-geometry summary record. Set members move with
// their set and are not counted on their own.
void count_list_freedoms(ZRV2_g_node_list& list, freedom_counts& counts) {
  list.for_each_flat([&counts](ZRV2_g_node* g) {
    const int kind = g->kind();
    const bool internal = zrv2_is_internal_kind(kind);
    const bool held = !internal && g->is_fixed_or_frozen() != 0;
    if (!internal && !held && g->freedom_count > 0) counts.freedoms += g->freedom_count;
    // The record of a free geometry is the one the addition of free geometry keeps up to date; a
    // fixed or frozen one counts as held (the summary's held count), so that a model held in place
    // is not left the three rigid motions of a floating one.
    const int point_or_line = kind == kGKindPoint || kind == kGKindLine ? 1 : 0;
    counts.summary.add(ZRV2_dof_summary(0, 0, 0, held ? 1 : 0, 0, 1, 1, g, internal ? 1 : 0, point_or_line, 0, 0));
  });
}

// The stars and equality groups of the application's constraints are built afresh from the model,
// as at the start of an evaluation: each constraint forgets the proxies, flags and group state that
// an earlier evaluation or analysis left on it (an equality it released as implied, a star spoke it
// held) and prepares itself again, so the analysis below counts the model, not that history.
void prepare_stars_and_groups(ZRV2_idimension_system& system) {
  const auto reset = [](ZRV2_v_node* v) { v->reset_for_evaluation(0); };
  system.d_list.for_each_flat(reset);
  system.candidate_d_list.for_each_flat(reset);
}

}  // namespace

int ZRV2_idimension_system::constraint_balance(int* freedoms, int* constraints, ZRV2_dof_summary* summary) {
  ZRV2_manager_globals* const kit = context();
  R8K_scoped_timer timer(kTimerKindSolver, kit != nullptr ? kit->timer_manager : nullptr,
                         "ZRV2_idimension_system::constraint_balance", kBalanceTimerLevel, false);
  if (zrv2_poll_abort_by_option(kit, 0) != 0) return 0;
  if (balance_valid == 0) {
    if (deduction_helper != nullptr) deduction_helper->run_word = 1;
    forget_evaluation();
    statistics.reset();
    const auto reload = [](ZRV2_g_node* g) {
      if (g->is_offset_g_node() == 0 && g->is_copy_g_node() == 0) g->reload_geometry(1, 1);
    };
    unknown_list.for_each_deep(reload);
    resolved_list.for_each_deep(reload);
    unresolved_list.for_each_deep(reload);
    d_list.for_each_flat([](ZRV2_v_node* v) {
      if (ZRV2_d_node* d = v->to_d_node()) d->refresh_dimension_data(1);
    });
    r_list.for_each_flat([](ZRV2_v_node* v) { v->refresh_dimension_data(); });
    hxb_d_list.for_each_flat([](ZRV2_v_node* v) {
      if (ZRV2_d_node* d = v->to_d_node()) d->refresh_dimension_data(0);
    });
    prepare_stars_and_groups(*this);
    prepare_resolution_lists();
    unknown_list.update_help_points_all();
    resolved_list.update_help_points_all();
    unresolved_list.update_help_points_all();
    count_fixed_set_members(&unknown_list);
    zrv2_replace_simple_dependences(this);
    if (kit == nullptr || kit->maintain_dependee_constraints != 0)
      unknown_list.for_each_deep([](ZRV2_g_node* g) { zrv2_maintain_dependee_constraints(g); });
    set_solve_phase(kBalancePhase);
    unknown_list.restore_geometry_all_nodes();
    unknown_list.clear_split_flag_all();
    // Each constraint takes its alignment from the restored geometry before the analysis reads it.
    d_list.for_each_flat([](ZRV2_v_node* v) {
      if (ZRV2_d_node* const d = v->to_d_node()) d->refresh_alignment();
    });
    update_curve_caches();
    zrv2_analysis_setup(this);
    set_up_patt2d();
    decompose_patt2d();
    prune_overconstrained(0);
    set_aside_d_list.transfer_all(&d_list);
    set_aside_internal_d_list.transfer_all(&internal_d_list);
    restore_curve_caches();
    if (zrv2_poll_abort_by_option(kit, 0) != 0) {
      discard_evaluation();
      *freedoms = 0;
      *constraints = 0;
      return 0;
    }
    unknown_list.for_each_deep([](ZRV2_g_node* g) { g->set_member_hook_a(); });
    compute_balance();
    zrv2_drop_cached_results(this);
    balance_valid = 1;
    set_solve_phase(0);
    unknown_list.for_each_deep([](ZRV2_g_node* g) { g->refresh_derived_values(); });
  }
  *freedoms = balance_freedoms;
  *constraints = balance_constraints - balance_correction;
  if (summary != nullptr) *summary = dof_summary;
  zrv2_poll_abort_by_option(kit, 0);
  return 1;
}

int ZRV2_idimension_system::compute_balance() {
  int sum = 0;    // S: equations of the acting constraints
  int items = 0;  // K: the acting constraints
  d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->test_flag(ZRV2_d_node::kHeld)) return;
    if (d->is_within_one_set_2() != 0 || d->is_loop_spoke() != 0 || !any_end_active(d)) return;
    sum += d->equation_count();
    ++items;
  });
  hxb_d_list.for_each_flat([&](ZRV2_v_node* v) {
    // A loop dimension takes one freedom (its length or area). Loop dimensions are never paired
    // with a partner in this model, so each one counts on its own.
    if (v->is_hxb_loop() == 0) return;
    sum += 1;
    ++items;
  });
  candidate_d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || !link_active(d->first_link())) return;
    sum += d->equation_count();
    ++items;
  });
  // An equality group of k members outside one set states k - 1 equations: its members each tie
  // their size to the group's common value, which is one unknown of its own. The first counted
  // member of each group gives that value back.
  ZRV2_manager_globals* const kit = context();
  std::uint32_t local_pool = 0;
  ZRV2_auto_reset_flag counted_groups(kit != nullptr ? &kit->flag_pool : &local_pool);
  internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->test_flag(ZRV2_d_node::kHeld)) return;
    if (d->is_within_one_set_2() != 0) {
      // Within one set only a member of an equal-distance group counts, with one equation, while
      // both its ends act.
      if (zrv2_is_equal_distance_member(d) && link_active(d->first_link()) && link_active(d->second_link())) {
        sum += 1;
        ++items;
      }
      return;
    }
    if (!link_active(d->first_link()) && d->status != RESOLVED) return;
    ZRV2_g_node* const star = d->get_star_node();
    if (star != nullptr && d->first_end_node() == d->get_star_third_end()) {
      sum -= d->equation_count();
    } else {
      sum += d->equation_count();
      ZRV2_g_node* const group = d->get_equal_group_node();
      if (group != nullptr && !counted_groups.is_marked(group)) {
        counted_groups.mark(group);
        sum -= 1;
      }
    }
    ++items;
  });
  e_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_e_node* const e = v->to_e_node();
    if (e == nullptr || e->is_inequality() != 0 || e->first_variable_open() == 0) return;
    sum += 1;
    ++items;
  });
  internal_e_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_e_node* const e = v->to_e_node();
    if (e == nullptr || e->first_variable_open() == 0) return;
    sum += 1;
    ++items;
  });

  balance_freedoms = 0;
  freedom_counts counts;
  count_list_freedoms(resolved_list, counts);
  count_list_freedoms(unresolved_list, counts);
  count_list_freedoms(unknown_list, counts);
  balance_freedoms = counts.freedoms;

  const int under_defined = internal_freedoms();
  const int correction = curve_tangency_correction();
  balance_correction = 0;
  balance_constraints = under_defined + counts.further + sum - correction - counts.removed;
  ZRV2_dof_summary built(items, counts.further, sum, 0, 0, 0, 0, 0, 1, 1, balance_extra, 0);
  built.add(counts.summary);
  dof_summary = built;
  balance_freedoms -= counts.removed;
  balance_valid = 1;
  return counts.removed;
}

int ZRV2_idimension_system::curve_tangency_correction() {
  if (statistics.parametrics == 0 && statistics.splines == 0) return 0;
  ZRV2_manager_globals* const kit = context();
  std::uint32_t local_pool = 0;
  ZRV2_auto_reset_flag counted(kit != nullptr ? &kit->flag_pool : &local_pool);
  int total = 0;
  const auto visit = [&](ZRV2_g_node* g) {
    const int kind = g->kind();
    if (kind < kGKindParametric || kind > kGKindConic) return;
    if (g->is_fixed_or_frozen() != 0 || counted.is_marked(g)) return;
    total += g->double_tangency_count();
    counted.mark(g);
    g->mark_tangent_partners(counted);
  };
  resolved_list.for_each_deep(visit);
  unresolved_list.for_each_deep(visit);
  unknown_list.for_each_deep(visit);
  return total;
}

bool ZRV2_idimension_system::move_to_set(ZRV2_g_node* g, ZRV2_g_node* set) {
  if (g == nullptr) return false;
  ZRV2_manager_globals* const kit = context();
  R8K_scoped_timer timer(kTimerKindSolver, kit != nullptr ? kit->timer_manager : nullptr,
                         "ZRV2_idimension_system::move_to_set", kMoveToSetTimerLevel, false);
  const int kind = g->kind();
  if (set == nullptr) {
    if (g->holding_set() == nullptr) return true;
    forget_evaluation();
    g->move_to_list(&unknown_list, unknown_list.head);
    g->leave_set();
    return true;
  }
  if (is_set_kind(kind) || g->is_variable() != nullptr || g->is_offset_g_node() != 0) return false;
  const int set_kind = set->kind();
  if (!is_set_kind(set_kind)) return false;
  if (set_kind == kGKindUniScalableSet && kind != kGKindPoint && kind != kGKindLine) return false;
  if (g->holding_set() == set) return true;
  ZRV2_node_list* const members = set->member_list();
  // A set node without a member list cannot take the geometry.
  if (members == nullptr) return false;
  forget_evaluation();
  g->leave_set();
  g->move_to_list(members, members->head);
  g->join_set(set);
  return true;
}
