#include "manager/manager.h"

#include <cmath>
#include <cstddef>

#include "auto/deduction_table.h"
#include "evaluate/dimension_system.h"
#include "interface/callback_table.h"
#include "interface/manager_globals.h"
#include "manager/checker.h"
#include "nodes/geometry_collections.h"
#include "nodes/geometry_node.h"
#include "nodes/repeat_call_checkers.h"
#include "nodes/status_snapshots.h"
#include "profile/drag_to_position.h"
#include "profile/ds_system.h"
#include "profile/profile_itf_impl.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

namespace {
// The open ranges within which a requested linear resolution and model size are taken as given.
constexpr double kSmallestResolution = 1e-20;
constexpr double kLargestResolution = 1e20;
constexpr double kSmallestSize = 1e-10;
constexpr double kLargestSize = 1e10;
}  // namespace

void ZRV2_manager::resolve_resolutions(double linear_resolution, double size, double* linear, double* angular) {
  if (linear_resolution > kSmallestResolution && linear_resolution < kLargestResolution && size > kSmallestSize &&
      size < kLargestSize) {
    double a = linear_resolution / size;
    if (a > 0.1) a = std::sin(std::atan(a));
    *linear = linear_resolution;
    *angular = a;
  } else {
    *linear = zrv2_tolerance::kDefaultLinearResolution;
    *angular = zrv2_tolerance::kDefaultAngularResolution;
  }
}

ZRV2_manager::ZRV2_manager(ZRV_dimension_system* handle_, ZRV_dimension_system* outer, double linear_resolution,
                           double size)
    : owner(handle_) {
  // The member initialisers give the default option words, the empty stacks and the scalar fields;
  // the jiggle counter starts at position 1 with period 10 and step 1.
  zrv2_cycle_counter_init(default_counter, 10);
  // What is made below is freed again when a later step throws.
  try {
    ds_system = &ds_system_storage_.emplace(this);
    deduction_table = &deduction_table_storage_.emplace();
    double linear = 0.0;
    double angular = 0.0;
    resolve_resolutions(linear_resolution, size, &linear, &angular);
    context = &context_storage_.emplace(outer, linear, angular);
    context->flag_pool = 0;
    context->pass_switch = 0;
    systems = &systems_storage_.emplace();
    root_system = new ZRV2_idimension_system(this);
    root_system->move_to_list(systems, nullptr);
  } catch (...) {
    // The parts held in place go with the manager's members.
    delete root_system;
    root_system = nullptr;
    throw;
  }
}

ZRV2_manager::~ZRV2_manager() {
  if (context != nullptr && context->provider != nullptr) context->provider->model_going_away();
  delete changed_checker;
  changed_checker = nullptr;
  deduction_table_storage_.reset();
  deduction_table = nullptr;
  discard_checkers();
  if (root_system != nullptr) teardown();
  // After the model: erasing a node that keeps a duplicate copy set releases it here.
  ds_system_storage_.reset();
  ds_system = nullptr;
  systems_storage_.reset();
  systems = nullptr;
  context_storage_.reset();
  context = nullptr;
  delete profile_interface_;
  profile_interface_ = nullptr;
  delete drag_state;
  drag_state = nullptr;
  delete g_collection_0;
  delete g_collection_1;
  delete diagnostic_collection;
  delete secondary_counter;
  // The stacks free their heap storage themselves.
}

namespace {
// The erased-node report: the one callback slot a teardown calls.
constexpr int kErasedNodeSlot = 108;
static_assert(offsetof(ZRV_frustum_function_table, erased_node) == kErasedNodeSlot * sizeof(ZRV2_any_function));

// Whether anything outside the solver can see the order in which a teardown erases its nodes: an
// application function in the erased-node slot (the only callback erasing a node makes; the other
// slots are not called on the way), an open journal (callbacks and their answers are journalled)
// or a profile component (told of its own items).
bool teardown_observable(const ZRV2_manager_globals* context) {
  if (context == nullptr || context->callbacks == nullptr) return true;
  if (context->provider != nullptr || context->journal() != nullptr) return true;
  return zrv2_frustum_slot_is_application(*context->callbacks, kErasedNodeSlot);
}
}  // namespace

void ZRV2_manager::teardown() {
  torn_down = true;
  if (root_system == nullptr) return;
  if (!teardown_observable(context)) {
    // Nobody sees the erasures: each system goes on its own, while its nodes are at hand, instead of
    // every partition being merged into the root node by node first (and its copies collapsed) only
    // to be erased there. The system holding a shared line goes before the systems of its copies,
    // which then leave no copy array behind to be searched (the root stands last in the ring, the
    // fixed-only partition before it, so the ring is taken from its end).
    erasing_nodes.grow(erasing_nodes.count() + handles.count());
    // Every handed-out node goes with the model: the registry lets them all go in one sweep rather
    // than each node looking itself up as it is destroyed.
    handles.release_all();
    while (systems != nullptr && systems->head != nullptr)
      delete_system(static_cast<ZRV2_idimension_system*>(systems->head->prev));
    delete_system(root_system);  // a root on no ring (deleting it from the ring cleared the pointer)
    erasing_nodes.clear();
    return;
  }
  ZRV2_idimension_system* root = merge_partitions(nullptr);
  // Every node erased with the model notes itself on the erasing-node stack until the model is
  // gone; room for the handed-out ones is made at once rather than by doubling while they go.
  erasing_nodes.grow(erasing_nodes.count() + handles.count());
  delete_system(root);
  // Nothing is being destroyed any more.
  erasing_nodes.clear();
}

void ZRV2_manager::set_option(int value) {
  const int word = context->options->set(value);
  if (word < 0) return;
  if (ZRV2_option_table::resets_model(word)) reset(0, 0);
}

void ZRV2_manager::push_erasing_node(ZRV2_node* node) { erasing_nodes.push(node); }

bool ZRV2_manager::is_erasing_node(const ZRV2_node* node) const {
  for (std::size_t i = 0; i < erasing_nodes.count(); ++i)
    if (erasing_nodes.at(i) == node) return true;
  return false;
}

void ZRV2_manager::pop_erasing_nodes(const ZRV2_node* node) {
  while (!erasing_nodes.empty())
    if (erasing_nodes.pop() == node) return;
}

void ZRV2_manager::discard_checkers() {
  delete re_evaluate_checker;
  re_evaluate_checker = nullptr;
  delete dynamic_checker;
  dynamic_checker = nullptr;
}

void ZRV2_manager::discard_checkers_except(int kind) {
  if (re_evaluate_checker != nullptr && re_evaluate_checker->kind() != kind) {
    delete re_evaluate_checker;
    re_evaluate_checker = nullptr;
  }
  if (dynamic_checker != nullptr && dynamic_checker->kind() != kind) {
    delete dynamic_checker;
    dynamic_checker = nullptr;
  }
}

bool ZRV2_manager::is_queued(const ZRV2_idimension_system* system) const {
  for (std::size_t i = 0; i < repartition_queue.count(); ++i)
    if (repartition_queue.at(i) == system) return true;
  return false;
}

bool ZRV2_manager::unqueue_system(const ZRV2_idimension_system* system) {
  const std::size_t n = repartition_queue.count();
  std::size_t found = n;
  for (std::size_t i = 0; i < n; ++i)
    if (repartition_queue.at(i) == system) found = i;
  if (found == n) return false;
  // Pop down to the entry, then push the newer entries back in their order.
  ZRV2_stack<ZRV2_idimension_system> newer;
  for (std::size_t i = 0; i < found; ++i) newer.push(repartition_queue.pop());
  repartition_queue.pop();
  while (!newer.empty()) repartition_queue.push(newer.pop());
  return true;
}

void ZRV2_manager::delete_system(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  unqueue_system(system);
  system->move_to_list(nullptr, nullptr);
  if (system == root_system) root_system = nullptr;
  delete system;
}

namespace {
// Public geometry of a system: application kinds that the kit did not make, on the unknown, level-1
// and resolved lists, set members included.
int count_public_geometry(ZRV2_idimension_system* system) {
  int n = 0;
  auto count = [&n](ZRV2_g_node* g) {
    if (!g->is_internal() && !zrv2_is_internal_kind(g->kind())) ++n;
  };
  system->unknown_list.for_each_deep(count);
  system->level_1_list.for_each_deep(count);
  system->resolved_list.for_each_deep(count);
  return n;
}
}  // namespace

void ZRV2_manager::record_partition_statistics() {
  int non_empty = 0;
  int holding = 0;
  int sum = 0;
  int largest = 0;
  ZRV2_node* node = systems->head;
  for (int remaining = systems->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
    auto* system = static_cast<ZRV2_idimension_system*>(node);
    if (!system->is_empty()) ++non_empty;
    const int n = count_public_geometry(system);
    if (n == 0) continue;
    ++holding;
    sum += n;
    if (n > largest) largest = n;
  }
  context->set_statistic(13, non_empty);
  context->set_statistic(14, holding > 0 ? sum / holding : 0);
  context->set_statistic(15, largest);
}

ZRV2_profile_itf_impl* ZRV2_manager::profile_interface() {
  if (profile_interface_ == nullptr) profile_interface_ = new ZRV2_profile_itf_impl(this);
  return profile_interface_;
}

void ZRV2_manager::set_journal_options(int options, int level) {
  journal_options = static_cast<std::uint32_t>(options);
  xmit_level = level;
  if (context->provider != nullptr) context->provider->journal_options_changed(options, level, 0);
}

// ---- Option predicates ----

bool ZRV2_manager::uses_geometry_cache() const {
  return context->option(ZRV2_option_table::CACHE_FRUSTUM) == ZRV_OP_CACHE_FRUSTUM_ON || context->provider != nullptr;
}

bool ZRV2_manager::analyse_unsolved() const {
  return context->option(ZRV2_option_table::ANALYSE_UNSOLVED) == ZRV_OP_ANALYSE_UNSOLVED_ON;
}

void ZRV2_manager::set_analyse_unsolved(int on) {
  context->options->words[ZRV2_option_table::ANALYSE_UNSOLVED] =
      on != 0 ? ZRV_OP_ANALYSE_UNSOLVED_ON : ZRV_OP_ANALYSE_UNSOLVED_OFF;
}

bool ZRV2_manager::analyse_overdefined() const {
  return context->option(ZRV2_option_table::ANALYSE_OVERDEFINED) == ZRV_OP_ANALYSE_OVERDEFINED_ON;
}

void ZRV2_manager::set_analyse_overdefined(int on) {
  context->options->words[ZRV2_option_table::ANALYSE_OVERDEFINED] =
      on != 0 ? ZRV_OP_ANALYSE_OVERDEFINED_ON : ZRV_OP_ANALYSE_OVERDEFINED_OFF;
}

bool ZRV2_manager::solve_non_algebraic() const {
  return context->option(ZRV2_option_table::SOLVE_NON_ALGEBRAIC) == ZRV_OP_SOLVE_NON_ALGEBRAIC_ON;
}

bool ZRV2_manager::eval_resolve_not_consistent() const {
  return context->option(ZRV2_option_table::EVAL_RESOLVE_NOT_CONSISTENT) == ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON;
}

bool ZRV2_manager::drag_resolve_not_consistent() const {
  return context->option(ZRV2_option_table::DRAG_RESOLVE_NOT_CONSISTENT) == ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON;
}

bool ZRV2_manager::chain_solving() const {
  return context->option(ZRV2_option_table::CHAIN_SOLVING) == ZRV_OP_CHAIN_SOLVING_ON;
}

bool ZRV2_manager::use_worst_partial_status() const {
  return context->option(ZRV2_option_table::USE_WORST_PARTIAL_STATUS) == ZRV_OP_USE_WORST_PARTIAL_STATUS_ON;
}

bool ZRV2_manager::drag_consistent_behaviour() const {
  return context->option(ZRV2_option_table::DRAG_CONSISTENT_BEHAVIOUR) == ZRV_OP_DRAG_CONSISTENT_BEHAVIOUR_ON;
}

bool ZRV2_manager::solve_all_over_rigid() const {
  return context->option(ZRV2_option_table::SOLVE_ALL_OVER_RIGID) == ZRV_OP_SOLVE_ALL_OVER_RIGID_ON;
}

bool ZRV2_manager::manage_changing_soft_references() const {
  return context->option(ZRV2_option_table::MANAGE_CHANGING_SOFT_REFERENCES) ==
         ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_ON;
}

bool ZRV2_manager::splines_450() const { return context->splines_450 != 0; }

bool ZRV2_manager::journal_xmit() const { return (journal_options & ZRV_JOU_OPT_XMIT) != 0; }

bool ZRV2_manager::abort_enabled() const { return context->option(ZRV2_option_table::ABORT) == ZRV_OP_ABORT_ON; }
