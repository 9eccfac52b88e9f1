#include "evaluate/dimension_system.h"
#include "evaluate/pending_move_scope.h"

#include "evaluate/erase_reference_scope.h"
#include "nodes/geometry/offset_family.h"

#include "auto/dof_cache.h"
#include "auto/rank_record.h"
#include "evaluate/curve_cache_record.h"
#include "evaluate/line_direction_holder.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "nodes/constraints/help_parameter_numbers.h"
#include "interface/timers.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/drag_record.h"
#include "numeric/subdiagram.h"
#include "prune/cluster_memo.h"
#include "prune/stepped_values.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kInitialiseTimerLevel = 2;

// Option words read by the resolve predicate.
constexpr int kWordSolveNonAlgebraic = ZRV2_option_table::SOLVE_NON_ALGEBRAIC;
constexpr int kWordEvalResolveNotConsistent = ZRV2_option_table::EVAL_RESOLVE_NOT_CONSISTENT;
constexpr int kWordDragResolveNotConsistent = ZRV2_option_table::DRAG_RESOLVE_NOT_CONSISTENT;

std::uint32_t* flag_pool_of(ZRV2_manager* manager) {
  if (manager == nullptr || manager->context == nullptr) return nullptr;
  return &manager->context->flag_pool;
}

bool profile_block_open(const ZRV2_manager_globals* context) {
  return context != nullptr && context->profile_block != 0;
}

}  // namespace

ZRV2_idimension_system::ZRV2_idimension_system(ZRV2_manager* manager_)
    : ZRV2_node(flag_pool_of(manager_)),
      unknown_list(this),
      level_1_list(this),
      resolved_list(this),
      unresolved_list(this),
      d_list(this),
      set_aside_d_list(this),
      set_aside_internal_d_list(this),
      internal_d_list(this),
      internal_r_list(this),
      r_list(this),
      e_list(this),
      internal_e_list(this),
      unresolvable_list(this),
      chain_list(this),
      hxb_d_list(this),
      statistics(this),
      manager(manager_),
      candidate_d_list(this),
      candidate_r_list(this) {
  constructed = 1;
  try {
    initialise();
  } catch (...) {
    release_owned();
    throw;
  }
}

ZRV2_manager_globals* ZRV2_idimension_system::context() const {
  return manager != nullptr ? manager->context : nullptr;
}

void ZRV2_idimension_system::initialise() {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::initialise", kInitialiseTimerLevel, false);
  // 1. The evaluation-state words.
  change_spare = 0;
  freedoms_valid = 0;
  cache_state = 0;
  previous_cache_state = 0;
  evaluation_kind = kEvaluationNone;
  // 2-3. The counts record and the list heads are members; the optional lists start absent.
  extra_d_list = nullptr;
  extra_r_list = nullptr;
  level_1_heap = nullptr;
  special_nodes = nullptr;
  // 4. Scalars.
  first_alternative_due = 1;
  second_alternative_due = 1;
  jiggle_step = 1;
  use_secondary_counter = 0;
  all_computed = 1;
  change_state = kChangeUnknown;
  previous_change_state = kChangeUnknown;
  solving_mode = 1;
  balance_valid = 0;
  recursion_budget = kInitialRecursionBudget;
  recursion_overflow = 0;
  positions_current = 1;
  balance_freedoms = balance_constraints = balance_extra = balance_reserved = balance_correction = 0;
  next_number = 0;
  biases_loaded = 0;
  regeneration_routing = 1;
  fixed_jiggle = 1;
  drag_count = move_count = move_matrix_rejected = 0;
  class_counter = location_class_counter = 0;
  evaluation_type = 0;
  staged_pass_running = stage_count = 0;
  check_switch = 0;
  incremental_state = 0;
  output_flag = 0;
  // 5. The request of the last evaluation and the drag record.
  evaluation_request = &evaluation_request_storage_.emplace();
  drag_record = &drag_record_storage_.emplace();
  // 6. Solve-state words of a fresh system.
  statistics.solve_state.reevaluation = 0;
  statistics.solve_state.linear_tolerance = 0.0;
  // 7. Held freedoms and the deduction helper (the candidate lists are members).
  held_freedoms = &held_freedoms_storage_.emplace(this);
  deduction_helper = &deduction_helper_storage_.emplace(this);
  // 8. No freedom analysis.
  set_foa_flag(0);
  // 9. The per-system caches.
  recreate_caches();
  // 10-11. Prepared phase and the default size tolerance (none for a system without a context).
  statistics.solve_state.set_phase(1);
  statistics.solve_state.size_tolerance = 0.0;
  if (ctx != nullptr)
    statistics.solve_state.size_tolerance =
        zrv2_tolerance::size_tolerance_default(ctx->linear_resolution, ctx->angular_resolution);
}

void ZRV2_idimension_system::release_owned() {
  delete special_nodes;
  special_nodes = nullptr;
  evaluation_request_storage_.reset();
  evaluation_request = nullptr;
  drag_record_storage_.reset();
  drag_record = nullptr;
  held_freedoms_storage_.reset();
  held_freedoms = nullptr;
  if (rank_tables != nullptr) {
    for (int i = 0; i < kRankTableSize; ++i) delete rank_tables[i];
    delete[] rank_tables;
    rank_tables = nullptr;
  }
  if (rank_index != nullptr) {
    for (int i = 0; i < kRankIndexSize; ++i) delete rank_index[i];
    delete[] rank_index;
    rank_index = nullptr;
  }
  for (ZRV2_dof_cache*& cache : caches) {
    if (cache != nullptr) cache->clear();
    cache = nullptr;
  }
  deduction_helper_storage_.reset();
  deduction_helper = nullptr;
  delete primary_steps;
  primary_steps = nullptr;
  delete fallback_steps;
  fallback_steps = nullptr;
  delete line_direction_holder;
  line_direction_holder = nullptr;
  delete cluster_memo_storage;
  cluster_memo_storage = nullptr;
  zrv2_set_curve_cache_record(this, nullptr);
  if (level_1_heap != nullptr) {
    level_1_heap->clear();
    delete level_1_heap;
    level_1_heap = nullptr;
  }
  heap_entries.clear();
  delete extra_d_list;
  extra_d_list = nullptr;
  delete extra_r_list;
  extra_r_list = nullptr;
  free_move_records();
}

ZRV2_idimension_system::~ZRV2_idimension_system() {
  // A freedom analysis left attached holds records in the nodes: it goes while they still live.
  delete_processor();
  // The context is read only when there is an f node to decide about: an empty system may outlive
  // its manager.
  if (f_list.head != nullptr && !profile_block_open(context())) erase_f_nodes();
  if (cache_state != 0) zrv2_drop_cached_results(this);
  forget_incremental_state(0);
  evaluation_kind = kEvaluationNone;
  if (evaluation_request != nullptr) evaluation_request->clear();
  balance_valid = 0;
  change_state = kChangeUnknown;
  freedoms_valid = 0;
  // Nodes erased here push themselves on the manager's erasing-node stack; it is put back to where it
  // stood, so no freed node stays on it. Only a system with nodes reads its manager.
  ZRV2_manager* const erasing_owner = holds_any_node() ? manager : nullptr;
  const std::size_t erasing_depth = erasing_owner != nullptr ? erasing_owner->erasing_nodes.count() : 0;
  zrv2_erase_all_members(&d_list);
  zrv2_erase_all_members(&hxb_d_list);
  zrv2_erase_all_members(&r_list);
  zrv2_erase_all_members(&e_list);
  zrv2_erase_all_members(&unknown_list);
  // Nodes still on any other list would outlive their list head: erase them too, geometry first
  // (erasing a geometry erases the constraints on it). With a profile block open the f nodes stay
  // alive; they only leave the list.
  if (level_1_heap != nullptr) level_1_heap->clear();
  heap_entries.clear();
  for (ZRV2_node_list* list :
       {static_cast<ZRV2_node_list*>(&level_1_list), static_cast<ZRV2_node_list*>(&resolved_list),
        static_cast<ZRV2_node_list*>(&unresolved_list), static_cast<ZRV2_node_list*>(&unresolvable_list),
        static_cast<ZRV2_node_list*>(&chain_list), static_cast<ZRV2_node_list*>(&set_aside_d_list),
        static_cast<ZRV2_node_list*>(&set_aside_internal_d_list), static_cast<ZRV2_node_list*>(&internal_d_list),
        static_cast<ZRV2_node_list*>(&internal_r_list), static_cast<ZRV2_node_list*>(&internal_e_list),
        static_cast<ZRV2_node_list*>(extra_d_list), static_cast<ZRV2_node_list*>(extra_r_list),
        static_cast<ZRV2_node_list*>(&candidate_d_list), static_cast<ZRV2_node_list*>(&candidate_r_list),
        static_cast<ZRV2_node_list*>(&soft_reference_list)})
    zrv2_erase_all_members(list);
  while (f_list.head != nullptr) f_list.head->unlink();
  if (erasing_owner != nullptr)
    while (erasing_owner->erasing_nodes.count() > erasing_depth) erasing_owner->erasing_nodes.pop();
  release_owned();
  zrv2_delete_help_parameter_numbers(this);
  if (is_linked()) unlink();
}

// ---- Lifecycle of an evaluation ----

void ZRV2_idimension_system::forget_evaluation() {
  if (cache_state != 0) zrv2_drop_cached_results(this);
  forget_incremental_state(0);
  evaluation_kind = kEvaluationNone;
  if (evaluation_request != nullptr) evaluation_request->clear();
  balance_valid = 0;
  change_state = kChangeUnknown;
  freedoms_valid = 0;
}

void ZRV2_idimension_system::forget_incremental_state(int clear_notes) {
  resolved_list.for_each_flat([](ZRV2_g_node* g) { g->flags &= ~kModifiedFlag; });
  incremental_state = 0;
  if (clear_notes != 0 && change_state != kChangeNone) {
    clear_change_notes(0);
    change_state = kChangeNone;
  }
}

void ZRV2_idimension_system::clear_change_notes(int keep_evaluate_notes) {
  const auto clear_value = [keep_evaluate_notes](ZRV2_v_node* v) {
    if (keep_evaluate_notes != 0 && v->change_code == 1) return;
    v->change_code = 2;
  };
  const auto clear_geometry = [keep_evaluate_notes](ZRV2_g_node* g) {
    if (keep_evaluate_notes != 0 && g->change_persistence == 1) return;
    g->change_persistence = 2;
  };
  d_list.for_each_flat(clear_value);
  internal_d_list.for_each_flat(clear_value);
  if (extra_d_list != nullptr) extra_d_list->for_each_flat(clear_value);
  r_list.for_each_flat(clear_value);
  internal_r_list.for_each_flat(clear_value);
  e_list.for_each_flat(clear_value);
  unknown_list.for_each_deep(clear_geometry);
  resolved_list.for_each_deep(clear_geometry);
  unresolved_list.for_each_deep(clear_geometry);
}

void ZRV2_idimension_system::erase_f_nodes() { zrv2_erase_all_members(&f_list); }

void ZRV2_idimension_system::free_move_records() {
  delete[] moved_nodes;
  moved_nodes = nullptr;
  delete[] move_codes;
  move_codes = nullptr;
  delete[] drag_transforms;
  drag_transforms = nullptr;
  delete[] drag_values;
  drag_values = nullptr;
  drag_count = 0;
  delete[] move_transforms;
  move_transforms = nullptr;
  move_count = 0;
}

namespace {

// The node and code arrays that a drag set-up and a move share, the earlier records freed first;
// answers the entry count.
int open_node_records(ZRV2_idimension_system& system, int n) {
  system.free_move_records();
  const int count = n > 0 ? n : 0;
  system.moved_nodes = new ZRV2_g_node*[static_cast<std::size_t>(count)];
  system.move_codes = new std::int32_t[static_cast<std::size_t>(count)];
  return count;
}

}  // namespace

void ZRV2_idimension_system::allocate_drag_records(int n) {
  drag_count = open_node_records(*this, n);
  drag_transforms = new ZRV2_transform_2d[static_cast<std::size_t>(drag_count)];
  drag_values = new double[static_cast<std::size_t>(drag_count)];
}

void ZRV2_idimension_system::allocate_move_records(int n) {
  move_count = open_node_records(*this, n);
  move_transforms = new ZRV2_transform_2d[static_cast<std::size_t>(move_count)];
}

ZRV2_g_node* ZRV2_idimension_system::open_move_record(int i, ZRV2_g_node* g) {
  moved_nodes[i] = g;
  move_codes[i] = kMoveTransform;
  if (g != nullptr) g->flags |= ZRV2_g_node::kPendingMoveFlag;
  return g;
}

void ZRV2_idimension_system::recreate_caches() {
  // An emptied cache is indistinguishable from a new one.
  for (int i = 0; i < kCacheCount; ++i) {
    cache_storage[i].clear();
    caches[i] = &cache_storage[i];
  }
}

void ZRV2_idimension_system::move_cache_lists_back() {
  // 1. Set-aside constraints return to their lists.
  set_aside_d_list.transfer_all(&d_list);
  set_aside_internal_d_list.transfer_all(&internal_d_list);
  // 2. What the kit made for the evaluation goes; numerical groups that survive into the next
  // evaluation let go of the constraints they name first.
  for (ZRV2_g_node_list* list : {&resolved_list, &unresolved_list, &unresolvable_list, &unknown_list})
    list->for_each_flat([](ZRV2_g_node* g) {
      if (auto* const subdiagram = static_cast<ZRV2_subdiagram*>(g->get_numerical_data()))
        subdiagram->drop_constraint_links();
    });
  zrv2_erase_all_members(&internal_d_list);
  zrv2_erase_all_members(&internal_r_list);
  zrv2_erase_all_members(&internal_e_list);
  zrv2_erase_all_members(&soft_reference_list);
  // 3. Constraints take their end links back into their geometries' lists.
  d_list.reattach_ends_all();
  candidate_d_list.reattach_ends_all();
  r_list.reattach_ends_all();
  candidate_r_list.reattach_ends_all();
  // 4. Every classified geometry returns to the unknown list, list by list in order.
  unresolved_list.transfer_all(&unknown_list);
  resolved_list.transfer_all(&unknown_list);
  unresolvable_list.transfer_all(&unknown_list);
  // 5. Through a scratch list and back: moving each node to the head of the other list twice keeps
  // the order of the unknown list. The kit's geometry released below looks for constraints that name
  // it only when some constraint names it at all.
  const ZRV2_erase_reference_scope releasing(this);
  ZRV2_g_node_list scratch;
  unknown_list.for_each_flat([&scratch](ZRV2_g_node* g) {
    g->set_member_hook_b();
    g->move_to_list(&scratch, nullptr);
  });
  // Taken from the head each time: releasing an internal node erases it, and with it the nodes that
  // depend on it, wherever they stand in the scratch list.
  while (scratch.head != nullptr) {
    auto* const g = static_cast<ZRV2_g_node*>(scratch.head);
    g->update_control_points();
    g->update_split_members();
    // Offset curves that follow a stand-in node go back to its original before it is released.
    if (zrv2_offset_count(g) > 0 && g->is_internal())
      if (ZRV2_g_node* const original = g->get_original(); original != nullptr && original != g) {
        ZRV2_stack<ZRV2_g_node> derived;
        g->collect_derived_nodes(derived, 1, 0);
        for (std::size_t i = 0; i < derived.count(); ++i)
          if (derived.at(i)->is_offset_g_node() != 0 && derived.at(i)->get_offset_base() == g)
            derived.at(i)->update_offset_base(original);
      }
    g->move_to_list(&unknown_list, nullptr);
    // A member that a set cut took out of its set for the evaluation goes back into the set.
    if (ZRV2_g_node* const set = g->holding_set(); set != nullptr && set != g && g->containing_set(0) == nullptr)
      if (ZRV2_node_list* const members = set->member_list()) g->move_to_list(members, nullptr);
    g->release_working_data();
  }
  // 6. Reset flags for the geometry and the constraints' data.
  unknown_list.set_reset_flag_all(1);
  d_list.set_data_option_all(1);
  // 7. No level-1 heap and no held freedoms.
  if (level_1_heap != nullptr) {
    level_1_heap->clear();
    delete level_1_heap;
    level_1_heap = nullptr;
  }
  heap_entries.clear();
  if (held_freedoms != nullptr) held_freedoms->clear();
}

void zrv2_drop_cached_results(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  system->move_cache_lists_back();
  system->cache_state = 0;
  system->balance_valid = 0;
  system->recreate_caches();
}

void zrv2_drop_cached_results_on_add(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  if (system->cache_state != 0) {
    zrv2_drop_cached_results(system);
    return;
  }
  system->balance_valid = 0;
  system->recreate_caches();
}

void ZRV2_idimension_system::discard_evaluation() {
  definedness_known = false;
  // 1. Clear the level-1 heap.
  if (level_1_heap != nullptr) level_1_heap->clear();
  heap_entries.clear();
  // 2. Chirality requests go unless a profile block is open.
  if (!profile_block_open(context())) erase_f_nodes();
  // 3-5. Drop the cache whatever its state, forget the evaluation.
  zrv2_drop_cached_results(this);
  forget_incremental_state(0);
  evaluation_kind = kEvaluationNone;
  if (evaluation_request != nullptr) evaluation_request->clear();
  balance_valid = 0;
  change_state = kChangeUnknown;
  freedoms_valid = 0;
  // 6. Application nodes back to UNKNOWN with no visit marks.
  for (ZRV2_node_list* list : {static_cast<ZRV2_node_list*>(&unknown_list), static_cast<ZRV2_node_list*>(&d_list),
                               static_cast<ZRV2_node_list*>(&r_list), static_cast<ZRV2_node_list*>(&e_list)}) {
    ZRV2_node* node = list->head;
    for (int remaining = list->count(); remaining > 0 && node != nullptr; --remaining) {
      node->set_status(UNKNOWN, 0);
      node->mark_word = 0;
      node = node->next;
    }
  }
  // 7-8. Drag and move records, then the resolved marks again.
  free_move_records();
  forget_incremental_state(0);
  // 9. Parametric geometry stops caching its evaluations.
  const auto suspend = [](ZRV2_g_node* g) {
    if (g->kind() != kGKindParametric) return;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->suspend_evaluation_cache();
  };
  unknown_list.for_each_deep(suspend);
  resolved_list.for_each_deep(suspend);
  unresolved_list.for_each_deep(suspend);
  // 10. Idle.
  statistics.solve_state.set_phase(0);
}

// ---- Special-node register ----

void ZRV2_idimension_system::add_special_g_node(ZRV2_g_node* node) {
  if (node == nullptr) return;
  ZRV2_g_node* const original = node->get_original();
  if (original == node || original == nullptr) return;
  if (special_nodes == nullptr) special_nodes = new ZRV2_stack<ZRV2_g_node>();
  original->flags |= kSpecialNodeFlag;
  special_nodes->push(node);
}

ZRV2_g_node* ZRV2_idimension_system::special_g_node_for(ZRV2_g_node* node) {
  if (node == nullptr || special_nodes == nullptr || (node->flags & kSpecialNodeFlag) == 0) return node;
  for (std::size_t i = 0; i < special_nodes->count(); ++i) {
    ZRV2_g_node* const candidate = special_nodes->at(i);
    if (candidate->get_original() == node) return candidate;
  }
  return node;
}

void ZRV2_idimension_system::clear_special_g_nodes() {
  if (special_nodes == nullptr) return;
  while (ZRV2_g_node* node = special_nodes->pop()) {
    node->flags &= ~kSpecialNodeFlag;
    // The flag sits on the original; clear it there as well.
    if (ZRV2_g_node* original = node->get_original()) original->flags &= ~kSpecialNodeFlag;
  }
  delete special_nodes;
  special_nodes = nullptr;
}

// ---- Small services ----

ZRV2_cyclic_counter* ZRV2_idimension_system::jiggle_counter() {
  // A system without a manager hands out its own counter with the same initial state.
  return manager != nullptr ? &manager->default_counter : &jiggle_fallback_;
}

void ZRV2_idimension_system::set_foa_flag(int value) {
  statistics.solve_state.analysis_flags[0] = value;
  statistics.solve_state.analysis_flags[1] = value;
}

void ZRV2_idimension_system::note_erasing_node(ZRV2_node* node) {
  if (manager != nullptr) manager->push_erasing_node(node);
}

bool ZRV2_idimension_system::is_empty() const {
  for (const ZRV2_node_list* list :
       {static_cast<const ZRV2_node_list*>(&e_list), static_cast<const ZRV2_node_list*>(&unresolved_list),
        static_cast<const ZRV2_node_list*>(&resolved_list), static_cast<const ZRV2_node_list*>(&level_1_list),
        static_cast<const ZRV2_node_list*>(&unknown_list), static_cast<const ZRV2_node_list*>(&r_list),
        static_cast<const ZRV2_node_list*>(&internal_r_list), static_cast<const ZRV2_node_list*>(&d_list),
        static_cast<const ZRV2_node_list*>(&internal_d_list), static_cast<const ZRV2_node_list*>(&internal_e_list),
        static_cast<const ZRV2_node_list*>(&f_list), static_cast<const ZRV2_node_list*>(&hxb_d_list)})
    if (list->head != nullptr) return false;
  return true;
}

bool ZRV2_idimension_system::holds_any_node() const {
  if (!is_empty()) return true;
  for (const ZRV2_node_list* list :
       {static_cast<const ZRV2_node_list*>(&unresolvable_list), static_cast<const ZRV2_node_list*>(&chain_list),
        static_cast<const ZRV2_node_list*>(&set_aside_d_list),
        static_cast<const ZRV2_node_list*>(&set_aside_internal_d_list),
        static_cast<const ZRV2_node_list*>(extra_d_list), static_cast<const ZRV2_node_list*>(extra_r_list),
        static_cast<const ZRV2_node_list*>(&candidate_d_list), static_cast<const ZRV2_node_list*>(&candidate_r_list),
        static_cast<const ZRV2_node_list*>(&soft_reference_list)})
    if (list != nullptr && list->head != nullptr) return true;
  return false;
}

bool ZRV2_idimension_system::accepts_evaluation_type(int type) const {
  return !(type == ZRV_PARTIALLY_INCREMENTAL_EVAL && cache_state == 2);
}

bool ZRV2_idimension_system::same_mode_as_last_evaluation(int mode) const {
  if (evaluation_request == nullptr || mode != evaluation_request->mode) return false;
  return evaluation_kind == kEvaluationEvaluate || evaluation_kind == kEvaluationReEvaluate ||
         evaluation_kind == kEvaluationReEvaluateAfterMove;
}

bool ZRV2_idimension_system::resolve_not_consistent_allowed() const {
  if (evaluation_kind == kEvaluationAutodimension || evaluation_kind == kEvaluationAutoconstrain) return false;
  const ZRV2_manager_globals* const ctx = context();
  if (ctx == nullptr || ctx->options == nullptr) return false;
  if (ctx->option(kWordSolveNonAlgebraic) != ZRV_OP_SOLVE_NON_ALGEBRAIC_ON) return false;
  if (evaluation_kind == kEvaluationTransform || evaluation_kind == kEvaluationDynamic)
    return ctx->option(kWordDragResolveNotConsistent) == ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON;
  return ctx->option(kWordEvalResolveNotConsistent) == ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON;
}
