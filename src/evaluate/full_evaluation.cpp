// Full evaluation of one dimension system: the phase order, the list preparation shared with the
// other evaluation kinds, the reset between resolution and the compute passes, the stepped-value
// plans, the satisfaction checks after the compute passes and the pivoting-line marks.

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/post_solve.h"
#include "evaluate/level_1_heap.h"
#include "graph/split_reducible.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "interface/timers.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "prune/stepped_values.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kTimerLevelEvaluation = 0;
constexpr int kBiasStateNone = 1;  // transform-bias state of a node without a bias

bool link_active(const ZRV2_ap_node* link) { return link != nullptr && link->is_active(); }

// At least one of the two end links of the constraint is active.
bool any_end_active(ZRV2_d_node* d) { return link_active(d->first_link()) || link_active(d->second_link()); }

// The check of one value node in the given mode and at the given level; a failing check writes its
// own warning.
void check_node(ZRV2_v_node* v, ZRV2_manager_globals* context, int mode, int level) {
  if (ZRV2_d_node* d = v->to_d_node()) {
    d->check_satisfied_in_mode(mode, level, 0);
  } else if (ZRV2_e_node* e = v->to_e_node()) {
    e->check_satisfied_in_mode(mode, level);
  } else {
    v->check_satisfied(context, level);
  }
}

}  // namespace

// Runs the checks when neither suppressed nor journalled; copies the switch into check_switch.
// Answers whether the checks are to run.
static bool checks_wanted(ZRV2_idimension_system* system) {
  ZRV2_manager_globals* const ctx = system->context();
  if (ctx == nullptr || ctx->skip_constraint_checks != 0 || ctx->journal() != nullptr) return false;
  system->check_switch = ctx->check_constraints;
  return ctx->check_constraints != 0;
}

namespace {

// Every resolved equation, the application's and the kit's, checks its satisfaction.
void check_equations(ZRV2_idimension_system* system, ZRV2_manager_globals* ctx, int mode, int level) {
  const auto check_e = [&](ZRV2_v_node* e) {
    if (e->status == RESOLVED) check_node(e, ctx, mode, level);
  };
  system->e_list.for_each_flat(check_e);
  system->internal_e_list.for_each_flat(check_e);
}

}  // namespace

namespace {

// Calls f on every value node that the checks after a compute pass test (`first`: after the first
// pass, which passes over constraints whose ends are all inactive).
template <class F>
void for_each_checked(ZRV2_idimension_system* system, bool first, F&& f) {
  system->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->status != RESOLVED) return;
    ZRV2_g_node* reference = nullptr;
    const bool measured = d->distance_reference(nullptr, &reference) != 0;
    ZRV2_d_node* const representative = measured ? d->representative() : nullptr;
    if (first) {
      if (measured && (representative == nullptr || representative->status != RESOLVED)) return;
      if (!any_end_active(d)) return;
    } else if (measured) {
      const bool held = representative != nullptr &&
                        (representative->status == RESOLVED ||
                         (!link_active(representative->first_link()) && !link_active(representative->second_link())));
      if (!held) return;
    }
    f(v);
  });
  system->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->status != RESOLVED) return;
    if (first && !any_end_active(d)) return;
    f(v);
  });
  const auto check_r = [&](ZRV2_v_node* r) {
    if (r->status != RESOLVED) return;
    if (first && !link_active(r->end_link)) return;
    f(r);
  };
  system->r_list.for_each_flat(check_r);
  system->internal_r_list.for_each_flat(check_r);
}

// Whether a value node holds after the second compute pass; nothing is reported.
bool holds(ZRV2_v_node* v, ZRV2_manager_globals* context) {
  if (ZRV2_d_node* d = v->to_d_node()) return d->check_satisfied_in_mode(2, 0, 0) != 0;
  return v->check_satisfied(context, 0) != 0;
}

}  // namespace

// The split's pieces are placed each on its own and fitted back by rigid motions; a coupling that no
// edge of its graph carries (the common value of an equality group whose members fall in more than
// one piece, whose level-1 guess each piece then settles for itself) can leave the pieces placed
// with constraints unmet while every marker lands. Such a split is not kept: the caller discards the
// evaluation and runs it again under a split refusal, so the stuck model goes whole to the
// numerical solver, as when no split marker is usable.
bool zrv2_split_left_constraints_unmet(ZRV2_idimension_system* system, unsigned long splits_before) {
  if (zrv2_split_count() == splits_before || zrv2_split_refused(system)) return false;
  ZRV2_manager_globals* const ctx = system->context();
  bool unmet = false;
  for_each_checked(system, false, [&](ZRV2_v_node* v) {
    if (!unmet && !holds(v, ctx)) unmet = true;
  });
  return unmet;
}

void ZRV2_idimension_system::check_evaluated_constraints(int mode, int level) {
  if (!checks_wanted(this)) return;
  ZRV2_manager_globals* const ctx = context();
  for_each_checked(this, mode == 1, [&](ZRV2_v_node* v) { check_node(v, ctx, mode, level); });
  check_equations(this, ctx, mode, level);
}

void ZRV2_idimension_system::check_re_evaluated_constraints(int mode) {
  if (!checks_wanted(this)) return;
  ZRV2_manager_globals* const ctx = context();
  const int level = mode == 1 ? (evaluation_kind == kEvaluationDynamic ? 2 : 1) : 2;
  const auto check_d = [&](ZRV2_v_node* v, bool application) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->status != RESOLVED || !any_end_active(d)) return;
    if (application) {
      ZRV2_g_node* reference = nullptr;
      if (d->distance_reference(nullptr, &reference) != 0) {
        ZRV2_d_node* const representative = d->representative();
        if (representative == nullptr || representative->status != RESOLVED) return;
      }
    }
    check_node(d, ctx, mode, level);
  };
  d_list.for_each_flat([&](ZRV2_v_node* v) { check_d(v, true); });
  internal_d_list.for_each_flat([&](ZRV2_v_node* v) { check_d(v, false); });
  const auto check_r = [&](ZRV2_v_node* r) {
    if (r->status == RESOLVED && link_active(r->end_link)) check_node(r, ctx, mode, level);
  };
  r_list.for_each_flat(check_r);
  internal_r_list.for_each_flat(check_r);
  check_equations(this, ctx, mode, level);
}

double ZRV2_idimension_system::prepare_lists(int flag) {
  // 1.
  statistics.reset();
  // 2.
  unknown_list.for_each_deep([](ZRV2_g_node* g) {
    g->reset_geometry_transforms();
    g->reset_for_evaluation(0);
  });
  // 3.
  d_list.for_each_flat([flag](ZRV2_v_node* v) { v->reset_for_evaluation(flag); });
  candidate_d_list.for_each_flat([flag](ZRV2_v_node* v) { v->reset_for_evaluation(flag); });
  r_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
  candidate_r_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
  e_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
  hxb_d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
  // 4. Help points, then the values derived from the current positions (pattern values).
  unknown_list.for_each_deep([](ZRV2_g_node* g) { g->update_help_points(); });
  unknown_list.for_each_deep([](ZRV2_g_node* g) { g->refresh_derived_values(); });
  // 5. The transform biases: loaded once for a trial insertion, at every other preparation.
  if ((evaluation_kind != kEvaluationAutodimension && evaluation_kind != kEvaluationAutoconstrain) ||
      biases_loaded == 0) {
    unknown_list.for_each_deep([](ZRV2_g_node* g) { g->refresh_value_state(); });
    // Variables hand their bias to the geometry their constraint drives.
    unknown_list.for_each_deep([](ZRV2_g_node* g) {
      if (auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(g->as_variable())) variable->pass_value_state();
    });
    biases_loaded = 1;
  }
  // 6.
  unknown_list.for_each_deep([this](ZRV2_g_node* g) {
    if (g->get_value_state(nullptr) != kBiasStateNone) ++statistics.valued_geometries;
  });
  // 7.
  unknown_list.for_each_deep([](ZRV2_g_node* g) {
    g->set_member_hook_a();
    g->link_variable_constraint(nullptr);
  });
  // Every equation prepares its bound (inequalities; nothing for plain equations).
  e_list.prepare_bound_all();
  internal_e_list.prepare_bound_all();
  // 8. A new level-1 heap.
  if (level_1_heap != nullptr) {
    level_1_heap->clear();
    delete level_1_heap;
    level_1_heap = nullptr;
  }
  heap_entries.clear();
  make_level_1_heap();
  // 9-10.
  next_number = 1;
  return compute_size_tolerance();
}

int ZRV2_idimension_system::reset_transforms_and_data() {
  const auto reset = [](ZRV2_g_node* g) { g->reset_geometry_transforms(); };
  resolved_list.for_each_deep(reset);
  unknown_list.for_each_deep(reset);
  unresolved_list.for_each_deep(reset);
  // The constraints' data options are only read at this point, and a read changes nothing: the option
  // a resolve gave (0 where a frame-like geometry left the solution code untrusted) stays for the
  // compute pass, and the next preparation gives 1 back. So the two constraint lists are not walked.
  return 1;
}

int ZRV2_idimension_system::make_stepped_plans(int flag) {
  delete primary_steps;
  primary_steps = nullptr;
  delete fallback_steps;
  fallback_steps = nullptr;
  if (flag == 0) return 1;
  // A record whose collection can find nothing has no step to take, which the staged passes read
  // exactly as no plan: such a record is not made.
  const bool angles = ZRV2_stepped_values::may_collect(this, 0, 1);
  const bool lengths = ZRV2_stepped_values::may_collect(this, 1, 0);
  if (!angles && !lengths) return 1;
  ZRV2_scoped_phase phase(1, &statistics.solve_state, 1);
  if (angles) primary_steps = new ZRV2_stepped_values(this, 0, 1);
  if (lengths) fallback_steps = new ZRV2_stepped_values(this, 1, 0);
  return 1;
}

void ZRV2_idimension_system::refresh_limit_handlers() {
  resolved_list.for_each_flat([](ZRV2_g_node* g) {
    if (zrv2_is_internal_kind(g->kind())) return;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->update_limit_handler();
  });
}

void ZRV2_idimension_system::mark_pivoting_lines() {
  resolved_list.for_each_flat([](ZRV2_g_node* g) {
    if (g->kind() == kGKindLine && g->is_pivoting_line()) g->flags |= kPivotingLineFlag;
  });
}

bool ZRV2_idimension_system::run_evaluation_phases(int count, ZRV2_g_node* const* nodes) {
  // 2.
  int reuse = 0;
  if (prepare_evaluation(kEvaluationEvaluate, &reuse, 0) == 0) return false;
  const unsigned long splits_before = zrv2_split_count();
  // 3-6.
  if (resolve_geometries(count, nodes, 0, 0, 0) == 0) return false;
  if (!process_soft_references(count, nodes)) return false;
  zrv2_post_resolve_step(this);
  reset_transforms_and_data();
  // 7-12. The first compute pass.
  set_solve_phase(5);
  if (sort_lists_for_compute(0) == 0) return false;
  make_stepped_plans(1);
  prepare_compute();
  if (!compute_resolved(1, 0, 0)) return false;
  check_evaluated_constraints(1, all_computed != 0 ? 2 : 1);
  // 13-16. The second compute pass.
  set_solve_phase(4);
  if (sort_lists_for_compute(0) == 0) return false;
  refresh_limit_handlers();
  if (!compute_resolved(0, 0, 0)) return false;
  check_evaluated_constraints(2, 2);
  if (zrv2_split_left_constraints_unmet(this, splits_before)) {
    discard_evaluation();
    ZRV2_split_refusal refuse(this);
    return run_evaluation_phases(count, nodes);
  }
  // 17.
  zrv2_post_solve_update(this);
  apply_soft_references(0, nullptr, 1);
  return tidy_up(nullptr, reuse, nullptr) != 0;
}

void ZRV2_idimension_system::evaluate(int count, ZRV2_g_node* const* nodes, int mode) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::evaluate", kTimerLevelEvaluation, false);
  const int n = count > 0 && nodes != nullptr ? count : 0;
  ZRV2_g_node* const* const given = n > 0 ? nodes : nullptr;
  // 1.
  solving_mode = mode;
  if (evaluation_request != nullptr) evaluation_request->store(mode, n, given);
  if (deduction_helper != nullptr) deduction_helper->run_word = 1;
  if (!run_evaluation_phases(n, given)) {
    discard_evaluation();
    return;
  }
  // 18.
  first_alternative_due = 0;
  second_alternative_due = 1;
  if (manager != nullptr) manager->checks_numbered = 0;
  consume_change_notes(0, 0);
  zrv2_poll_abort_by_option(ctx, 0);
}
