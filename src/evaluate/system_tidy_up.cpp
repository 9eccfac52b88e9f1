// The end of an evaluation of one dimension system: the post-solve update of the resolved geometry,
// the tidy-up with its status passes and consistency fix-up, the status-only refresh and the refresh
// of cached curve data.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/post_solve.h"
#include "foundation/values/box_2d.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/components.h"
#include "foundation/values/transform_2d.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "interface/timers.h"
#include "interface/tolerances.h"
#include "manager/auto_flag.h"
#include "manager/list_passes.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/scaling_placements.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kTidyUpTimerLevel = 1;
constexpr int kOptionWordIdentifySingular = ZRV2_option_table::IDENTIFY_SINGULAR_UNDERDEFINED;
constexpr std::uint32_t kOverDefinitionRelation = 1u << 8;              // relation bit 8 of a constraint
constexpr int kComponentRelationBit = ZRV2_d_node::kRelationDirection;  // the spreading blocks' edges
constexpr std::uint32_t kSpreadExempt = 0x2u;                           // d_node flag 2: not spread over
constexpr int kFixUpRounds = 2;

using zrv2_kinds::is_set_kind;

bool both_ends_inactive(ZRV2_d_node* d) {
  ZRV2_h_node* const a = d->first_link();
  ZRV2_h_node* const b = d->second_link();
  return (a == nullptr || !a->is_active()) && (b == nullptr || !b->is_active());
}

// Every value node of the list merges the public status derived from its internal one.
void merge_value_statuses(ZRV2_v_node_list& list) {
  list.for_each_flat([](ZRV2_v_node* v) { v->merge_public_status(v->derive_public_status()); });
}

// The closing steps of every tidy-up: the constraints finish and the pivoting lines are flagged, the
// cache is ready (its old state kept), the per-call arrays go and the geometry lists finish.
void close_evaluation(ZRV2_idimension_system* s) {
  s->d_list.for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) d->finish_after_evaluation();
  });
  s->internal_d_list.for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) d->finish_after_evaluation();
  });
  s->mark_pivoting_lines();
  s->previous_cache_state = s->cache_state;
  s->cache_state = 1;
  s->free_move_records();  // the drag set-up arrays and the moved-geometry records
  s->unknown_list.finish_after_evaluation();
  s->resolved_list.finish_after_evaluation();
  s->unresolved_list.finish_after_evaluation();
  // The placements' notes belong to this evaluation only.
  zrv2_clear_scaling_placements(s);
}

// The status passes of the tidy-up (step 4); the profile's tidy-up leaves the help points' status
// codes out (`help_points` false).
void status_passes(ZRV2_idimension_system* s, bool help_points = true) {
  merge_value_statuses(s->d_list);
  merge_value_statuses(s->internal_d_list);
  merge_value_statuses(s->r_list);
  merge_value_statuses(s->internal_r_list);
  merge_value_statuses(s->e_list);
  merge_value_statuses(s->internal_e_list);
  // Geometry: the application's nodes first, then the kit's, set members included.
  for (const bool application : {true, false}) {
    for (ZRV2_g_node_list* list :
         {static_cast<ZRV2_g_node_list*>(&s->unresolved_list), static_cast<ZRV2_g_node_list*>(&s->resolved_list)}) {
      list->for_each_deep([application](ZRV2_g_node* g) {
        if (g->is_not_application_geometry() == application) return;
        g->merge_public_status(g->derive_public_status());
      });
    }
  }
  for (ZRV2_g_node_list* list :
       {static_cast<ZRV2_g_node_list*>(&s->unresolved_list), static_cast<ZRV2_g_node_list*>(&s->resolved_list)}) {
    list->for_each_deep([](ZRV2_g_node* g) {
      if (is_set_kind(g->kind()) && !g->is_not_application_geometry()) g->pass_status_to_members(g->public_status);
    });
    if (help_points) list->for_each_deep([](ZRV2_g_node* g) { g->update_help_point_statuses(); });
    list->for_each_deep([](ZRV2_g_node* g) {
      if (g->kind() == kGKindSpline) g->update_interp_conditions();
    });
  }
}

// The value re-check: whether an application constraint failed it.
bool value_recheck_failed(ZRV2_idimension_system* s) {
  bool failed = false;
  s->d_list.for_each_flat([&failed](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node(); d != nullptr && d->value_recheck() != 0) failed = true;
  });
  return failed;
}

// Collects the region around `g` as not changed.
void mark_region_not_changed(ZRV2_g_node* g) {
  if (g == nullptr) return;
  ZRV2_stack<ZRV2_g_node> region;
  g->collect_not_changed_region(region);
}

// Whether the value re-check of a constraint that has just passed its satisfaction check is bound to
// pass as well: the re-check repeats that very test (the same mode, nothing changed in between), and
// for a distance, coincidence, parallel or perpendicular between points and lines, with no variable
// driving it and nothing read from the application's owners, the test is worked from the solver's own
// records alone, so a repeat gives the same answer and asks the application nothing. Elsewhere the
// repeat may reach the application (a parametric curve's evaluator, a value read from the owner) and
// is made.
bool recheck_repeats_check(const ZRV2_d_node* d, const ZRV2_manager_globals* ctx) {
  if (zrv2_read_from_owner(ctx) != 0 || d->variable_link != nullptr) return false;
  if (d->kind != DISTANCE && d->kind != COINCIDENT && d->kind != PARALLEL && d->kind != PERPENDICULAR) return false;
  const auto plain = [](const ZRV2_g_node* g) {
    return g != nullptr && (g->kind() == kGKindPoint || g->kind() == kGKindLine);
  };
  return plain(d->first_end_node()) && plain(d->second_end_node());
}

// One pass of the consistency check over the application nodes. With `record`, failures of nodes
// that are not solved set *out to 2. Answers whether every solved node holds.
bool consistency_pass(ZRV2_idimension_system* s, int* out) {
  ZRV2_manager_globals* const ctx = s->context();
  bool holds = true;
  const auto note_unsatisfied = [out]() {
    if (out != nullptr) *out = 2;
  };
  for (const bool inactive_group : {false, true}) {
    s->d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d == nullptr || both_ends_inactive(d) != inactive_group) return;
      if (d->test_flag(ZRV2_d_node::kSwitchedOff)) return;  // not part of the model while off
      const int solving_class = d->solving_class();
      if (d->public_status == D_SOLVED || solving_class == 2) {
        bool satisfied = d->check_satisfied(ctx, 0) != 0;
        if (satisfied && !inactive_group && !recheck_repeats_check(d, ctx)) satisfied = d->value_recheck() == 0;
        if (satisfied) return;
        note_unsatisfied();
        ZRV2_g_node* const first = d->first_end_node();
        if (first != nullptr) {
          ZRV2_stack<ZRV2_g_node> region;
          region.push(d->second_end_node());
          first->collect_not_changed_region(region);
        }
        if (solving_class == 2) d->set_status(NOT_CONSISTENT_UNKNOWN, 0);
        else d->lower_status(NOT_CONSISTENT_UNKNOWN);
        holds = false;
      } else if (d->check_satisfied(ctx, 0) == 0) {
        note_unsatisfied();
      }
    });
  }
  s->r_list.for_each_flat([&](ZRV2_v_node* v) {
    if (v->check_satisfied(ctx, 0) != 0) return;
    note_unsatisfied();
    if (v->public_status != D_SOLVED) return;
    if (ZRV2_r_node* const r = v->to_r_node()) mark_region_not_changed(r->end_geometry_node());
    v->lower_status(NOT_CONSISTENT_UNKNOWN);
    holds = false;
  });
  s->e_list.for_each_flat([&](ZRV2_v_node* v) {
    if (v->check_satisfied(ctx, 0) != 0) return;
    note_unsatisfied();
    if (v->public_status != D_SOLVED) return;
    // An equation's geometry is the variables of its terms: the region around each is not changed.
    if (ZRV2_e_node* const e = v->to_e_node())
      for (std::size_t i = 0; i < e->term_count(); ++i)
        if (ZRV2_cf_node* const term = e->term(i)) mark_region_not_changed(term->quantity_node());
    v->lower_status(NOT_CONSISTENT_UNKNOWN);
    holds = false;
  });
  return holds;
}

bool has_over_definition_relation(ZRV2_d_node_list& list) {
  bool found = false;
  list.for_each_flat([&found](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node(); d != nullptr && (d->relation_bits & kOverDefinitionRelation) != 0)
      found = true;
  });
  return found;
}

// Over-definition spreading: around the first end of every constraint carrying relation bit 8, the
// blocks of the constraints with relation bit 3 are built; a block holding an over-defined
// constraint makes every constraint of it and their end geometry over-defined.
void spread_over_definition(ZRV2_idimension_system* s) {
  ZRV2_manager_globals* const ctx = s->context();
  std::uint32_t local_pool = 0;
  std::uint32_t* const pool = ctx != nullptr ? &ctx->flag_pool : &local_pool;
  ZRV2_auto_reset_flag constraints_seen(pool);
  s->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || (d->relation_bits & kOverDefinitionRelation) == 0 || constraints_seen.is_marked(d)) return;
    constraints_seen.mark(d);
    ZRV2_g_node* const start = d->first_end_node();
    if (start == nullptr) return;
    ZRV2_node_list lists;
    zrv2_build_components(start, kComponentRelationBit, lists, nullptr);
    for (ZRV2_node* l = lists.head; l != nullptr;) {
      auto* const blocks = static_cast<ZRV2_component_list*>(l);
      for (ZRV2_node* b = blocks->head; b != nullptr;) {
        ZRV2_component* const block = static_cast<ZRV2_component*>(b);
        bool over_defined = false;
        for (std::size_t i = 0; i < block->constraints.count(); ++i) {
          ZRV2_v_node* const c = block->constraints.at(i)->node();
          ZRV2_d_node* const cd = c != nullptr ? c->to_d_node() : nullptr;
          if (cd == nullptr) continue;
          if (!constraints_seen.is_marked(cd)) constraints_seen.mark(cd);
          if (cd->public_status == D_OVER_DEFINED && (cd->d_flags & kSpreadExempt) == 0) over_defined = true;
        }
        if (over_defined) {
          for (std::size_t i = 0; i < block->constraints.count(); ++i) {
            ZRV2_v_node* const c = block->constraints.at(i)->node();
            ZRV2_d_node* const cd = c != nullptr ? c->to_d_node() : nullptr;
            if (cd == nullptr) continue;
            cd->merge_public_status(D_OVER_DEFINED);
            for (ZRV2_g_node* end : {cd->first_end_node(), cd->second_end_node()})
              if (end != nullptr) end->merge_public_status(G_OVER_DEFINED);
          }
        }
        b = b->next != blocks->head ? b->next : nullptr;
      }
      l = l->next != lists.head ? l->next : nullptr;
    }
    zrv2_release_components(lists);
  });
}

using zrv2_kinds::is_scalable_set_kind;

bool is_settled(int status) { return status == WELL_DEF || status == UNDER_DEF; }

// The status a derived curve takes from its source: WELL_DEF only when the source is and the derived
// curve has no freedom of its own left (its offset distance held); flags never analysed keep what
// the derived curve had. Otherwise UNDER_DEF.
int derived_status(int source_status, ZRV2_g_node* derived) {
  if (source_status != WELL_DEF) return UNDER_DEF;
  const int flags = derived->underdefined_flags;
  if (flags == 0 || (flags == -1 && derived->status == WELL_DEF)) return WELL_DEF;
  return UNDER_DEF;
}

// A free (or kit-made) curve of dependent shape that solved WELL_DEF or UNDER_DEF passes its
// status to its settled derived curves. The derived curves stand on the stack before the source,
// which is pushed last.
void give_status_to_derived(ZRV2_g_node* source) {
  if (!is_settled(source->status) || !source->has_dependent_shape()) return;
  if (!source->is_internal() && source->is_fixed()) return;
  ZRV2_stack<ZRV2_g_node> family;
  source->collect_derived_nodes(family, 1, 0);
  for (std::size_t i = 0; i < family.count(); ++i) {
    ZRV2_g_node* const derived = family.at(i);
    if (derived == source || !is_settled(derived->status)) continue;
    derived->set_status(derived_status(source->status, derived), 0);
  }
}

}  // namespace

// ---- Post-solve update ----

int zrv2_post_solve_update(ZRV2_idimension_system* system) {
  if (system == nullptr || system->resolved_list.head == nullptr) return 1;
  ZRV2_solve_state& state = system->statistics.solve_state;
  ZRV2_manager_globals* const ctx = system->context();

  // The box of the resolved geometry, from a box that holds the origin.
  ZRV2_box_2d box;
  box.add_point(ZRV2_vector_2d(0.0, 0.0));
  system->resolved_list.for_each_deep([&box](ZRV2_g_node* g) { g->extend_box(box); });
  const double new_size = box.extent();
  bool large_change = false;
  if (state.bounds != nullptr && state.bounds->valid != 0) {
    const double old_size = state.bounds->extent();
    large_change = old_size > state.size_tolerance && new_size > 2.0 * old_size;
  }
  if (state.bounds != nullptr) *state.bounds = box;
  const int flag = large_change ? 1 : 0;

  // Help points re-place themselves; resolved geometry accepts its position, shapes that follow
  // other geometry after everything else, the last stacked first.
  ZRV2_stack<ZRV2_g_node> dependent;
  system->resolved_list.for_each_flat([&](ZRV2_g_node* g) {
    g->replace_help_points_after_solve(flag);
    const int status = g->status;
    if (status != RESOLVED && status != WELL_DEF && status != UNDER_DEF) return;
    if (g->has_dependent_shape()) dependent.push(g);
    else g->update_after_solve(flag);
  });
  while (ZRV2_g_node* const g = dependent.pop()) g->update_after_solve(flag);

  // Curves whose shape follows other geometry hand their definedness to the curves derived from
  // them (offsets, recursively): a derived curve cannot be better defined than its source.
  system->resolved_list.for_each_flat([](ZRV2_g_node* g) {
    if (is_scalable_set_kind(g->kind())) {
      if (ZRV2_node_list* const members = g->member_list(); members != nullptr && members->is_g_node_list() != 0)
        static_cast<ZRV2_g_node_list*>(members)->for_each_flat(give_status_to_derived);
      return;
    }
    give_status_to_derived(g);
  });

  // A free geometry that a scaling constraint placed is held by it, which the under-definition
  // analysis (it counts no scaling constraint) does not see.
  system->resolved_list.for_each_deep([system](ZRV2_g_node* g) {
    if (g->status != UNDER_DEF || zrv2_is_internal_kind(g->kind()) || g->effective_fixity() != kFixityFree) return;
    if (!zrv2_placed_by_scaling(g, system)) return;
    g->set_status(WELL_DEF, 0);
    g->set_underdefined_flags(0);
  });

  system->resolved_list.for_each_flat([](ZRV2_g_node* g) { g->refresh_dependence_group(); });
  system->resolved_list.for_each_flat([](ZRV2_g_node* g) { g->clear_dependence_marks(); });
  system->resolved_list.for_each_flat([](ZRV2_g_node* g) { g->refresh_help_state(); });

  if (ctx != nullptr && ctx->option(kOptionWordIdentifySingular) == ZRV_OP_IDENTIFY_SINGULAR_UNDERDEFINED_ON) {
    ZRV2_auto_reset_flag pass(&ctx->flag_pool);
    system->resolved_list.for_each_flat([&pass](ZRV2_g_node* g) { g->identify_singular_freedoms(pass); });
  }
  system->freedoms_valid = 1;
  return 1;
}

// ---- Consistency check and status refresh ----

int zrv2_check_consistency(ZRV2_idimension_system* system, int* out) {
  if (system == nullptr) return 0;
  return consistency_pass(system, out) ? 1 : 0;
}

int zrv2_refresh_statuses(ZRV2_idimension_system* system) {
  if (system == nullptr) return 1;
  system->d_list.for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) d->derive_status_from_replaced();
  });
  status_passes(system);
  if (has_over_definition_relation(system->d_list) || has_over_definition_relation(system->internal_d_list))
    spread_over_definition(system);
  bool recheck_failed = value_recheck_failed(system);
  for (int round = 0; round < kFixUpRounds; ++round) {
    const bool holds = consistency_pass(system, nullptr);
    if (holds && !recheck_failed) break;
    status_passes(system);
    recheck_failed = value_recheck_failed(system);
  }
  return 1;
}

// ---- Tidy-up ----

int ZRV2_idimension_system::tidy_up(int* changed, int reuse, int* consistency) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::tidy_up", kTidyUpTimerLevel, false);
  reuse_flag = reuse;

  // 2. Failing geometry does not move unless the switch says so.
  if (ctx != nullptr && ctx->movement_of_failing_geometries == 0) {
    zrv2_discard_unsolved_help_point_offsets(&d_list, 1);
    zrv2_discard_unsolved_help_point_offsets(&candidate_d_list, 1);
    zrv2_discard_unsolved_help_point_offsets(&internal_d_list, 1);
    for (ZRV2_g_node_list* list :
         {static_cast<ZRV2_g_node_list*>(&resolved_list), static_cast<ZRV2_g_node_list*>(&unknown_list),
          static_cast<ZRV2_g_node_list*>(&unresolved_list), static_cast<ZRV2_g_node_list*>(&unresolvable_list),
          static_cast<ZRV2_g_node_list*>(&level_1_list)})
      zrv2_discard_unsolved_transforms(list, 1);
  }

  // 3-6. Statuses.
  d_list.for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) d->derive_status_from_replaced();
  });
  status_passes(this);
  if (has_over_definition_relation(d_list) || has_over_definition_relation(internal_d_list))
    spread_over_definition(this);
  bool recheck_failed = value_recheck_failed(this);

  // 7-9.
  statistics.solve_state.previous_phase = statistics.solve_state.phase;
  int changed_flag = check_curve_consistency() != 0 ? 0 : 1;
  if (statistics.parametrics > 0) {
    unknown_list.update_parametric_dependants(ctx, 0);
    resolved_list.update_parametric_dependants(ctx, 0);
    unresolved_list.update_parametric_dependants(ctx, 0);
  }
  if (statistics.splines > 0 || statistics.conics > 0) refresh_curve_data(0, 1);
  d_list.apply_transform_step_all();
  internal_d_list.apply_transform_step_all();

  // 10. At most two fix-up rounds.
  for (int round = 0; round < kFixUpRounds; ++round) {
    const bool holds = zrv2_check_consistency(this, consistency) != 0;
    if (holds && !recheck_failed) break;
    status_passes(this);
    recheck_failed = value_recheck_failed(this);
    changed_flag = 1;
  }

  // 11.
  if (consistency != nullptr && *consistency == 0 && moves_met_exactly()) *consistency = 1;

  // 12-15.
  close_evaluation(this);

  definedness_known = manager != nullptr;
  definedness_edits = manager != nullptr ? manager->freedom_edits : 0;

  if (changed != nullptr) *changed = changed_flag;
  return 1;
}

int ZRV2_idimension_system::profile_tidy_up(int* repeated, int skip_passes) {
  bool repeats = false;
  // 1. The status passes (help points keep their codes) and the value re-check.
  if (skip_passes == 0) {
    d_list.for_each_flat([](ZRV2_v_node* v) {
      if (ZRV2_d_node* const d = v->to_d_node()) d->derive_status_from_replaced();
    });
    status_passes(this, false);
    if (has_over_definition_relation(d_list) || has_over_definition_relation(internal_d_list))
      spread_over_definition(this);
    value_recheck_failed(this);
  }
  // 2.
  d_list.apply_transform_step_all();
  internal_d_list.apply_transform_step_all();
  // 3. At most two rounds, ended by a consistency check that passes; the value re-check does not
  // keep the loop going here.
  if (skip_passes == 0) {
    for (int round = 0; round < kFixUpRounds; ++round) {
      if (zrv2_check_consistency(this, nullptr) != 0) break;
      status_passes(this, false);
      value_recheck_failed(this);
      repeats = true;
    }
  }
  // 4.
  output_circles();
  // 5. The closing steps of the tidy-up.
  close_evaluation(this);
  suspend_curve_caches();
  // 6.
  if (repeated != nullptr) *repeated = repeats ? 1 : 0;
  return 1;
}

// ---- Cached curve data ----

void ZRV2_idimension_system::refresh_curve_data(int forced, int keep_phase) {
  if (forced == 0 && statistics.splines == 0 && statistics.conics == 0) return;
  ZRV2_solve_state& state = statistics.solve_state;
  ZRV2_scoped_phase phase(keep_phase != 0 ? state.phase : 0, &state, 1);
  for (ZRV2_g_node_list* list :
       {static_cast<ZRV2_g_node_list*>(&unknown_list), static_cast<ZRV2_g_node_list*>(&resolved_list),
        static_cast<ZRV2_g_node_list*>(&unresolved_list)}) {
    list->for_each_flat([](ZRV2_g_node* g) {
      const int kind = g->kind();
      if (kind == kGKindSpline || kind == kGKindConic) g->update_control_points();
      else g->discard_geometry_cache();
    });
  }
}
