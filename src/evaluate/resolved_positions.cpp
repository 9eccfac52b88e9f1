// The compute phase of an evaluation: the jiggle before the first pass, the jiggle of the unresolved
// components, and the passes that turn the resolution records of the resolved geometry into
// positions, plain or stage by stage along the stepped-value plans.

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "geometry/analysis/jiggle.h"
#include "graph/transform_visitors.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "resolve/pattern_marks.h"
#include "interface/solve_state.h"
#include "interface/tolerances.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "prune/spread_circles.h"
#include "prune/status_snapshot.h"
#include "prune/stepped_values.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kPhaseTimerLevel = 1;
constexpr int kDefaultJigglePeriod = 10;
constexpr std::uint32_t kFlagPassedThisPhase = 0x4;  // g_node flags: computed in a jiggled phase
constexpr std::uint32_t kFlagNeedsRecompute = 0x40;  // g_node flags: cleared by every computation
constexpr std::uint32_t kFlagNoChoice = 0x20;        // g_node flags: no choice by transform propagation
constexpr std::uint32_t kFlagKeepConstraintOrder =
    ZRV2_g_node::kKeepConstraintOrder;  // g_node flags: constraints not re-sorted

// Solve phases in which the geometry carries the jiggle of this evaluation.
bool jiggled_phase(int phase) { return zrv2_phase_is_2_5_or_6(phase); }

bool aborted(ZRV2_idimension_system* system) { return zrv2_poll_abort_by_option(system->context(), 0) != 0; }

}  // namespace

ZRV2_cyclic_counter* ZRV2_idimension_system::counter_for_jiggle() {
  if (use_secondary_counter != 0) return secondary_jiggle_counter();
  ZRV2_cyclic_counter* const counter = jiggle_counter();
  zrv2_cycle_counter_reset(*counter);
  return counter;
}

void ZRV2_idimension_system::jiggle_resolved(double factor, ZRV2_flag* mark, const ZRV2_flag* held) {
  if (resolved_list.head == nullptr) return;
  ZRV2_manager_globals* const ctx = context();
  ZRV2_solve_state* const state = &statistics.solve_state;
  // 1-2.
  if (ctx != nullptr) zrv2_switch_on(&ctx->pass_switch);
  ZRV2_cyclic_counter* const counter = counter_for_jiggle();
  // 3.
  resolved_list.for_each_flat([&](ZRV2_g_node* g) {
    if (mark != nullptr && !mark->is_marked(g)) return;
    if (held != nullptr && held->is_marked(g)) return;
    g->order_number = counter->position;
    g->jiggle(*counter, factor);
  });
  // 4.
  zrv2_separate_shared_positions(&resolved_list, *counter, factor, mark, ctx, state);
  // 5.
  const auto clear_order = [](ZRV2_g_node* g) { g->order_number = 0; };
  resolved_list.for_each_deep(clear_order);
  unresolved_list.for_each_deep(clear_order);
  if (ctx != nullptr) zrv2_switch_off(&ctx->pass_switch);
  // 6.
  if (ctx == nullptr) return;
  const double amplitude =
      std::sqrt(ctx->linear_resolution * state->size_tolerance / zrv2_relative_tolerance(ctx)) * factor;
  const auto jiggle_help_points = [&](ZRV2_v_node* v) {
    if (v->status != RESOLVED || (mark != nullptr && !mark->is_marked(v))) return;
    if (ZRV2_dimension_data* data = v->dimension_data()) data->jiggle_help_points(*counter, amplitude);
  };
  d_list.for_each_flat(jiggle_help_points);
  internal_d_list.for_each_flat(jiggle_help_points);
}

void ZRV2_idimension_system::transform_unresolved(double factor) {
  if (unresolved_list.head == nullptr) return;
  ZRV2_manager_globals* const ctx = context();
  if (ctx == nullptr) return;
  // 1. Everything connected to fixed or frozen unresolved geometry.
  ZRV2_seek_fixed_data seek(&ctx->flag_pool);
  std::vector<ZRV2_s_node*> connected_to_fixed;
  ZRV2_stack<ZRV2_s_node> reached;
  unresolved_list.for_each_flat([&](ZRV2_g_node* g) {
    if (seek.is_marked(g) || zrv2_is_internal_kind(g->kind()) || g->is_fixed_or_frozen() == 0) return;
    reached.clear();
    g->search_with_stack(&seek, &reached, 0, nullptr);
    for (std::size_t i = 0; i < reached.count(); ++i) connected_to_fixed.push_back(reached.at(i));
  });
  // 2. Every other component moves by a jiggle transform of its own.
  ZRV2_auto_reset_flag moved_mark(&ctx->flag_pool);
  ZRV2_cyclic_counter* const counter = use_secondary_counter != 0 ? secondary_jiggle_counter() : jiggle_counter();
  ZRV2_jiggle settings;
  settings.rotate = 1;
  settings.translate = 1;
  settings.context = ctx;
  settings.solve_state = &statistics.solve_state;
  settings.factor = factor;
  unresolved_list.for_each_flat([&](ZRV2_g_node* g) {
    if (seek.is_marked(g) || moved_mark.is_marked(g) || zrv2_is_internal_kind(g->kind())) return;
    ZRV2_transform_2d transform;
    zrv2_jiggle_transform(settings, transform, zrv2_cycle_counter_fraction(*counter));
    ZRV2_transform_unresolved_data visitor(&transform, moved_mark);
    g->search_with_stack(&visitor, nullptr, 0, nullptr);
    zrv2_cycle_counter_next(*counter);
  });
  // 3. The moved mark clears its nodes as it ends; the fixed search's mark is cleared here.
  for (ZRV2_s_node* node : connected_to_fixed) seek.mark->clear_mark(node);
  const auto clear = [&seek](ZRV2_g_node* g) { seek.mark->clear_mark(g); };
  unresolved_list.for_each_deep(clear);
  resolved_list.for_each_deep(clear);
  unknown_list.for_each_deep(clear);
  seek.release_mark();
}

int ZRV2_idimension_system::prepare_compute(const ZRV2_flag* held) {
  jiggle_resolved(1.0, nullptr, held);
  transform_unresolved(1.0);
  const auto refresh = [](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr) return;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if ((a != nullptr && a->has_dependent_shape()) || (b != nullptr && b->has_dependent_shape())) return;
    d->refresh_alignment();
  };
  d_list.for_each_flat(refresh);
  internal_d_list.for_each_flat(refresh);
  candidate_d_list.for_each_flat(refresh);
  return 1;
}

int ZRV2_idimension_system::prepare_compute_with_period(int period) {
  const bool secondary = use_secondary_counter != 0;
  if (secondary) {
    ZRV2_cyclic_counter* const counter = secondary_jiggle_counter();
    counter->period = period;
    const int position = period != 0 ? jiggle_step % period : 0;
    counter->position = position != 0 ? position : 1;
  } else {
    zrv2_cycle_counter_init(*jiggle_counter(), period);
  }
  prepare_compute();
  if (!secondary) zrv2_cycle_counter_init(*jiggle_counter(), kDefaultJigglePeriod);
  return 1;
}

bool ZRV2_idimension_system::compute_node(ZRV2_g_node* node, int second_pass, int argument, int mark_under_defined) {
  ZRV2_manager_globals* const ctx = context();
  // 1.
  const int mode = solving_mode;
  const int choice = (ctx == nullptr || ctx->no_tform_prop == 0) && mode >= 1 && mode <= 3 &&
                             node->has_support_state(0) && (node->flags & kFlagNoChoice) == 0
                         ? 1
                         : 0;
  // 2-3.
  const int status_before = node->status;
  ZRV2_g_node::evaluate_record record;
  record.second_pass = second_pass;
  record.choice_permitted = choice;
  record.argument = argument;
  const int computed = node->evaluate_constraints(record);
  // 4.
  if (status_before != UNRESOLVED && jiggled_phase(statistics.solve_state.phase)) node->flags |= kFlagPassedThisPhase;
  node->flags &= ~kFlagNeedsRecompute;
  // 5.
  if ((node->flags & kFlagKeepConstraintOrder) == 0 && computed != 0) {
    node->sort_constraints();
    return !aborted(this);
  }
  // 6.
  if (record.permit != 0) {
    if (aborted(this)) return false;
    if (try_last_chance(node, second_pass, choice, argument) != 0) {
      node->sort_constraints();
      return !aborted(this);
    }
  }
  // 7.
  if (mark_under_defined != 0) node->set_status(UNDER_DEF, 0);
  else if (second_pass != 0) node->mark_not_consistent();
  return false;
}

bool ZRV2_idimension_system::compute_plain_pass(int first_pass, int argument) {
  ZRV2_manager_globals* const ctx = context();
  std::uint32_t spare_pool = 0;
  ZRV2_auto_reset_flag mark(ctx != nullptr ? &ctx->flag_pool : &spare_pool);
  compute_flag = &mark;
  bool stopped = false;
  ZRV2_node* node = resolved_list.head;
  for (int remaining = resolved_list.count(); remaining > 0 && node != nullptr; --remaining) {
    ZRV2_node* const following = node->next;
    if (aborted(this)) {
      stopped = true;
      break;
    }
    ZRV2_g_node* const g = static_cast<ZRV2_g_node*>(node);
    if (compute_node(g, first_pass != 0 ? 0 : 1, argument, 0)) mark.mark(g);
    else all_computed = 0;
    node = following;
  }
  positions_current = 1;
  if (statistics.splines > 0 || statistics.conics > 0) refresh_curve_data(0, 1);
  const auto refresh = [](ZRV2_v_node* v) {
    if (ZRV2_d_node* d = v->to_d_node()) d->refresh_alignment();
  };
  d_list.for_each_flat(refresh);
  internal_d_list.for_each_flat(refresh);
  candidate_d_list.for_each_flat(refresh);
  compute_flag = nullptr;
  return !stopped;
}

bool ZRV2_idimension_system::compute_stages(ZRV2_stepped_values* plan, ZRV2_status_snapshot& snapshot, int rejiggle,
                                            int first_pass, int argument) {
  staged_pass_running = 1;
  plan->start();
  all_computed = 1;
  stage_count = 0;
  // The pass number that node refreshes read; 0 again once the loop ends, however it ends.
  struct pass_count_scope {
    std::int32_t& count;
    ~pass_count_scope() { count = 0; }
  } pass_scope{compute_pass_count};
  while (plan->next_stage()) {
    if (stage_count > 0) {
      if (rejiggle != 0 && plan == primary_steps) jiggle_again();
      snapshot.restore();
    }
    ++stage_count;
    compute_pass_count = stage_count;
    if (!compute_plain_pass(first_pass, argument)) {
      staged_pass_running = 0;
      return false;
    }
    if (all_computed == 0) break;
    const auto update = [](ZRV2_v_node* v) {
      if (ZRV2_d_node* d = v->to_d_node()) d->update_alignment();
    };
    d_list.for_each_flat(update);
    internal_d_list.for_each_flat(update);
  }
  staged_pass_running = 0;
  return true;
}

bool ZRV2_idimension_system::compute_staged_pass(ZRV2_stepped_values* plan, ZRV2_status_snapshot& snapshot,
                                                 int first_pass, int argument) {
  // The help points at both ends of every constraint, put back before the plain retry.
  ZRV2_help_point_snapshot help_points;
  ZRV2_manager_globals* const kit = context();
  const auto record = [&help_points, kit](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
    if (data == nullptr) return;
    help_points.add(data->help_point_by_end(0), kit);
    help_points.add(data->help_point_by_end(1), kit);
  };
  d_list.for_each_flat(record);
  internal_d_list.for_each_flat(record);
  if (!compute_stages(plan, snapshot, 1, first_pass, argument)) return false;
  if (all_computed != 0) return true;
  all_computed = 1;
  plan->rewind();
  snapshot.restore();
  jiggle_again();
  help_points.restore(&statistics.solve_state);
  if (!compute_plain_pass(first_pass, argument)) return false;
  if (all_computed == 0 && plan == primary_steps) return compute_stages(plan, snapshot, 0, first_pass, argument);
  return true;
}

bool ZRV2_idimension_system::compute_resolved(int first_pass, int argument, int plain_only) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::compute_resolved", kPhaseTimerLevel, false);
  // 1-2.
  all_computed = 1;
  if (resolved_list.head == nullptr) return true;
  // Each pass starts with every cut of the triconnected split closed, as the first one did: a split
  // flag left by a marker of the pass before would let a walk of this pass that runs before the
  // marker (a scalable piece taking its size) cross from a copy to its original and move the far
  // side of the cut with it, so the far piece no longer meets its marker.
  resolved_list.clear_split_flag_all();
  ZRV2_pattern_marks_scope pattern_marks(this);
  // Each pass places the nodes by the links that resolution left them. A node computed in an
  // earlier pass reactivated the end links of its equality group's leader (the member whose value
  // the group took); left active, the leader would be counted again as a governing constraint of its
  // end nodes in this pass (a point held by its length and its height would be asked to meet the
  // group's member between the same two points as a third constraint). The snapshot is taken after,
  // so that staged passes restore the same state.
  resolved_list.deactivate_equality_leaders();
  // 3. Only a staged pass reads the snapshot back, and whether one can run is known here: the plans
  // were made before this call and nothing in it adds a step. A call with no step to take records
  // nothing (on a large model the tables held about a third of a kilobyte per geometry).
  const bool staged = primary_steps != nullptr && primary_steps->has_steps() && plain_only == 0;
  const bool may_fall_back = fallback_steps != nullptr && fallback_steps->has_steps();
  ZRV2_status_snapshot snapshot;
  if (staged || may_fall_back) snapshot.capture(this);
  rebuild_loop_hubs();
  // 4.
  bool completed = true;
  if (!staged) completed = compute_plain_pass(first_pass, argument);
  else completed = compute_staged_pass(primary_steps, snapshot, first_pass, argument);
  // 5.
  if (completed && all_computed == 0 && may_fall_back) {
    jiggle_again();
    snapshot.restore();
    all_computed = 1;
    completed = compute_staged_pass(fallback_steps, snapshot, first_pass, argument);
  }
  // 6.
  clear_loop_hubs();
  if (!completed) return false;
  return !aborted(this);
}
