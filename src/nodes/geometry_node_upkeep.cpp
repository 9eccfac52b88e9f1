// State upkeep of a geometry node across evaluations: the internal status lowered, the per-record
// change states, the well/under-defined decision after a solve, the transform bias, reloading and
// committing the geometry, transforms passed on to linked nodes, labels and small upkeep steps.

#include <algorithm>
#include <cstring>
#include <vector>

#include "evaluate/dimension_system.h"
#include "sets/symmetric_resolved_sets.h"
#include "evaluate/node_array.h"
#include "foundation/containers/small_array.h"
#include "geometry/caches/position_cache.h"
#include "geometry/analysis/free_quantity_test.h"
#include "geometry/objects/geometry.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/copy_refresh_sweep.h"
#include "nodes/geometry_node.h"
#include "nodes/position_cache_hook.h"
#include "nodes/v_node.h"
#include "profile/hxb_provider.h"
#include "zrv/zrv_enums.h"

namespace {

// The nodes a walk has reached, each answered once: a visit mark, or, without a free mark bit, a
// search of those already seen.
class NodesVisited {
 public:
  explicit NodesVisited(ZRV2_g_node* any) : seen_(zrv2_walk::pool_of(any)) {}
  bool first_visit(ZRV2_g_node* g) {
    if (zrv2_walk::usable(seen_)) {
      if (seen_.is_marked(g)) return false;
      seen_.mark(g);
      return true;
    }
    if (std::find(seen_list_.begin(), seen_list_.end(), g) != seen_list_.end()) return false;
    seen_list_.push_back(g);
    return true;
  }

 private:
  ZRV2_auto_reset_flag seen_;
  std::vector<ZRV2_g_node*> seen_list_;
};

// The offset curves built on `base`, and those built on them, rebuild their parameter bounds from
// their (settled) base: an offset's limits and discontinuity sides follow the base's shape.
// Depth first in list order on a work stack, each offset once (a visit mark; without a free mark
// bit, the nodes already refreshed are searched).
void refresh_offset_bounds(ZRV2_g_node* start) {
  NodesVisited visited(start);
  visited.first_visit(start);
  std::vector<ZRV2_g_node*> pending;
  std::vector<ZRV2_g_node*> offsets;
  auto push_offsets = [&](ZRV2_g_node* base) {
    ZRV2_offset_ref_list* const list = base->offset_refs;
    if (list == nullptr || list->head == nullptr) return;
    offsets.clear();
    ZRV2_node* ref = list->head;
    for (int i = 0; i < list->count && ref != nullptr; ++i) {
      ZRV2_g_node* const offset = static_cast<ZRV2_offset_ref_node*>(ref)->offset_node;
      if (offset != nullptr && offset != base) offsets.push_back(offset);
      ref = ref->next != list->head ? ref->next : nullptr;
    }
    // Pushed last first: the first offset and everything built on it come next.
    for (std::size_t i = offsets.size(); i-- > 0;) pending.push_back(offsets[i]);
  };
  push_offsets(start);
  while (!pending.empty()) {
    ZRV2_g_node* const offset = pending.back();
    pending.pop_back();
    if (!visited.first_visit(offset)) continue;
    if (ZRV2_geometry* const g = offset->geometry_object()) g->update_limit_handler();
    push_offsets(offset);
  }
}

constexpr int kNoGroupVerdict = 0x2000;    // dependence-group check: run the perturbation test instead
constexpr int kChoiceAmbiguous = 0x200;    // solution choice left open by the governing constraints
constexpr int kSymmetricPatternGroup = 7;  // resolving group kind of a symmetric-pattern resolved set

int record_index(const ZRV2_g_node* g) {
  const ZRV2_solve_state* state = g->solve_state();
  return ZRV2_geometry::phase_record_index(zrv2_solve_phase(state));
}

// The perturbation test over the node's dependence group (the node included).
int group_perturbation_bits(ZRV2_g_node* g, ZRV2_solve_state* state, double linear, double angular) {
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(g));
  if (!zrv2_walk::usable(mark)) return 0;
  ZRV2_stack<ZRV2_g_node> group;
  mark.mark(g);
  group.push(g);
  g->collect_dependence_group(group, mark);
  ZRV2_free_quantity_test::group_array geometries;
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_geometry* geometry = group.at(i)->geometry_object();
    if (geometry == nullptr) continue;
    const int n = geometries.count();
    geometries.resize(n + 1);
    geometries[n] = geometry;
  }
  if (geometries.count() == 0) return 0;
  return ZRV2_free_quantity_test(state, g->context, nullptr, &geometries, linear, angular).result();
}

}  // namespace

// ---- Statuses ----

int ZRV2_g_node::lower_status(int new_status) {
  if (new_status >= status) return 0;
  set_status(new_status, 0);
  return 1;
}

bool ZRV2_g_node::public_codes_unknown() const {
  return public_status == 0 && public_status_saved_1 == 0 && public_status_saved_2 == 0;
}

// ---- Change states ----

void ZRV2_g_node::set_change_state(int value) { change_states[record_index(this)] = value; }

void ZRV2_g_node::lower_change_state(int value) {
  std::int32_t& state = change_states[record_index(this)];
  state = std::min(state, static_cast<std::int32_t>(value));
}

int zrv2_change_code_for_mode(ZRV2_g_node* node) {
  return node != nullptr ? node->change_states[record_index(node)] : 2;
}

int zrv2_change_state_at(ZRV2_g_node* node, int index) {
  if (node == nullptr || index < 0 || index > 3) return 2;
  return node->change_states[index];
}

// ---- Definedness after a solve ----

void ZRV2_g_node::update_after_solve(int final_flag) {
  if (zrv2_is_internal_kind(kind())) return;
  ZRV2_geometry* const g = geometry_object();
  ZRV2_solve_state* const state = solve_state();
  if (g == nullptr || state == nullptr || context == nullptr) return;
  double angular = std::min(1000.0 * zrv2_relative_tolerance(context), zrv2_angular_resolution(context));
  // The length bound follows the solve's size tolerance: the rounding noise of the passes before the
  // last scales with the model, and must not make held geometry look free.
  double linear = std::max(10.0 * zrv2_size_tolerance(state), angular);
  if (final_flag != 0 || std::min(change_states[0], change_states[2]) == 1) {
    linear = std::max(linear, zrv2_linear_resolution(context));
    angular = std::max(angular, zrv2_angular_resolution(context));
  }
  int bits = 0;
  if (has_dependent_shape()) {
    // A member whose own test decided gives the verdict; otherwise an under-defined member sends the
    // group to the perturbation test.
    int decided = 0;
    bits = check_dependence_group(&decided, final_flag);
    if (decided == 0 && (bits & kNoGroupVerdict) != 0) bits |= group_perturbation_bits(this, state, linear, angular);
  } else {
    bits = ZRV2_free_quantity_test(state, context, g, nullptr, linear, angular).result();
  }
  set_status(bits > 0 ? UNDER_DEF : WELL_DEF, 0);
  underdefined_flags = bits;
}

// ---- Transform bias ----

int ZRV2_g_node::get_value_state(double* out) {
  if (out != nullptr) *out = 0.0;
  if (is_fixed()) return 1;
  if (zrv2_read_from_owner(context) == 0 || is_internal()) {
    if (value_state == nullptr) return 1;
    if (out != nullptr) *out = value_state->value;
    return value_state->state;
  }
  double weight = 0.0;
  switch (ZRV_g_transform_bias(application_pointer(), &weight, context)) {
    case ZRV_TRANSFORM_BIAS_CHANGE:
      if (out != nullptr) *out = weight;
      return 0;
    case ZRV_TRANSFORM_BIAS_DONT_CHANGE:
      if (out != nullptr) *out = weight;
      return 2;
    default:
      return 1;
  }
}

// ---- Geometry upkeep ----

void ZRV2_g_node::transform_geometry(const ZRV2_transform_2d& transform) {
  // The node, then its linked nodes and theirs, depth first in array order, each once: linked nodes
  // may link back. On a work stack with a visit mark (without a free bit, the visited are searched).
  if (is_fixed_or_frozen() != 0 || linked_nodes == nullptr) {
    if (ZRV2_geometry* g = geometry_object()) g->store_transform(transform, 1);
    return;
  }
  NodesVisited visited(this);
  std::vector<ZRV2_g_node*> pending{this};
  while (!pending.empty()) {
    ZRV2_g_node* const node = pending.back();
    pending.pop_back();
    if (!visited.first_visit(node)) continue;
    if (ZRV2_geometry* g = node->geometry_object()) g->store_transform(transform, 1);
    if (node->is_fixed_or_frozen() != 0 || node->linked_nodes == nullptr) continue;
    std::size_t n = 0;
    while (node->linked_nodes[n] != nullptr) ++n;
    for (std::size_t i = n; i-- > 0;) pending.push_back(node->linked_nodes[i]);
  }
}

int ZRV2_g_node::matches_regeneration_code(int code) {
  if (zrv2_is_internal_kind(kind()) || code == 0) return 1;
  ZRV2_geometry* g = geometry_object();
  const bool needs = g != nullptr && g->needs_regeneration();
  return (code == 1 && needs) || (code == 2 && !needs) ? 1 : 0;
}

// ---- Statuses (one-line operations and the help points that follow) ----

void ZRV2_g_node::set_resolved_directly() {
  set_status(RESOLVED, 0);
  solution_choice = -1;
  switch (kind()) {
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
      // A curve whose shape is its own is settled now: the offset curves that depend on it (on the
      // original and on each node linked to it) take their bounds from it again.
      if (!has_dependent_shape()) {
        ZRV2_g_node* const original = get_original();
        if (original == nullptr) break;
        refresh_offset_bounds(original);
        if (original->linked_nodes != nullptr)
          for (ZRV2_g_node** linked = original->linked_nodes; *linked != nullptr; ++linked)
            refresh_offset_bounds(*linked);
      }
      break;
    default:
      break;
  }
}

void ZRV2_g_node::set_resolved_with_members() {
  set_status(RESOLVED, 0);
  set_members_status(RESOLVED);
}

void ZRV2_g_node::resolve_first_r_node() {
  if (r_links == nullptr || r_links->head == nullptr) return;
  if (ZRV2_v_node* const r = static_cast<ZRV2_ap_node*>(r_links->head)->node()) r->set_status(RESOLVED, 0);
}

void ZRV2_g_node::clear_public_status() { public_status = G_UNKNOWN; }
void ZRV2_g_node::set_underdefined_flags(int value) { underdefined_flags = value; }
void ZRV2_g_node::set_solve_mark(int value) { solution_choice = value; }

void ZRV2_g_node::recheck_solution_choice() {
  const int k = kind();
  if (k != kGKindCircle && k != kGKindFixedRadiusCircle) return;
  if (end_links == nullptr || end_links->active_count != 3 || cf_links != nullptr) return;
  if (solution_choice <= 0 || (solution_choice & kChoiceAmbiguous) == 0) return;
  const int choice = choose_solution();
  if ((choice & kChoiceAmbiguous) == 0) solution_choice = choice;
}

// ---- Transform bias ----

void ZRV2_g_node::refresh_value_state() {
  if (is_internal() || is_fixed()) return;
  // A variable's geometry is the variable object, not a ZRV2_geometry; the owner model is common.
  ZRV2_geometry_base* const g = geometry;
  if (g == nullptr || (!g->has_application_owner() && !g->has_profile_owner())) return;
  switch (kind()) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
    case kGKindRelativeTransform:
      break;
    default:
      if (g->reference_kind() != 3 && is_variable() == nullptr) return;
  }
  delete value_state;
  value_state = nullptr;
  double value = 0.0;
  switch (dispatch_transform_bias(&value)) {
    case ZRV_TRANSFORM_BIAS_CHANGE:
      set_value_state(0, value);
      break;
    case ZRV_TRANSFORM_BIAS_DONT_CHANGE:
      set_value_state(2, value);
      break;
    default:
      break;
  }
}

// ---- Geometry upkeep ----

void ZRV2_g_node::reload_geometry(int reload_dependants, int refresh_limits) {
  if (zrv2_is_internal_kind(kind())) return;
  ZRV2_g_node* const representative = get_representative();
  if (representative != nullptr && representative != this) {
    const ZRV2_copy_refresh_sweep::asking asking(this);
    representative->reload_geometry(reload_dependants, 1);
    return;
  }
  ZRV2_geometry* const g = geometry_object();
  if (g != nullptr) {
    g->load_from_owner();
    // While positions are cached, a geometry reloaded from its owner without a cache gets one now;
    // a reload with caching suspended leaves it without.
    if (context != nullptr && context->cache_suspended == 0 && g->position_cache() == nullptr)
      if (ZRV2_position_cache_list* const store = zrv2_position_cache_list(context)) zrv2_make_position_cache(this, store);
  }
  update_set_members();
  ZRV2_copy_refresh_sweep* const sweep = ZRV2_copy_refresh_sweep::active();
  if (g != nullptr && partition_copies != nullptr && (sweep == nullptr || !sweep->defer_copies(this, *g)))
    for (int i = 0; i < partition_copies->count(); ++i)
      if (ZRV2_g_node* const copy = partition_copies->at(i))
        if (ZRV2_geometry* const target = copy->geometry_object()) target->copy_position_from(*g);
  // Offset and copy lists are made with their first entry.
  if ((offset_refs == nullptr && copy_refs == nullptr) || (reload_dependants == 0 && refresh_limits == 0)) return;
  ZRV2_stack<ZRV2_g_node> derived;
  collect_derived_nodes(derived, 1, 1);  // offsets and copies, each after what is derived from it
  for (std::size_t i = 0; i < derived.count(); ++i) {
    ZRV2_g_node* const node = derived.at(i);
    ZRV2_geometry* const geometry = node != this ? node->geometry_object() : nullptr;
    if (geometry == nullptr) continue;
    if (reload_dependants != 0) geometry->load_from_owner();
    else geometry->update_limit_handler();
  }
}

void ZRV2_g_node::take_transforms_from_source() {
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return;
  if (is_angle_resolved() != 0) g->copy_transforms_from_underlying();
  const int k = kind();
  const bool pattern = k == kGKindLinearPattern || k == kGKindCircularPattern || k == kGKindPatt2d;
  if ((zrv2_is_internal_kind(k) || g->has_application_owner() || g->has_profile_owner()) && !pattern) return;
  ZRV2_g_node* const original = get_split_original();
  if (original != nullptr && original->is_fixed()) g->copy_transforms_from_underlying();
  g->commit_position();
}

void ZRV2_g_node::set_reset_flag(int value, int reset_constraints, int reset_sets) {
  if (!zrv2_is_internal_kind(kind()))
    if (ZRV2_geometry* g = geometry_object()) g->set_reset_flag(value);
  if (value != 0) return;
  if (reset_constraints != 0 && end_links != nullptr && end_links->head != nullptr) {
    ZRV2_node* link = end_links->head;
    do {
      if (ZRV2_v_node* constraint = static_cast<ZRV2_ap_node*>(link)->node()) constraint->set_data_option(0);
      link = link->next;
    } while (link != end_links->head);
  }
  if (reset_sets == 0) return;
  if (ZRV2_g_node* const original = get_original())
    if (ZRV2_g_node* const set = original->containing_set(0)) set->set_reset_flag(0, 0, reset_sets);
  if (linked_nodes == nullptr) return;
  for (ZRV2_g_node** linked = linked_nodes; *linked != nullptr; ++linked)
    if (ZRV2_g_node* const set = (*linked)->containing_set(0)) set->set_reset_flag(0, 0, reset_sets);
}

namespace {

// Re-sorts a link list without changing which links are active. The sort makes every link active
// first, so that the sorted list keeps its active links in front; a link that was inactive before
// (its constraint was stood down by the preparation: a SYMMETRIC replaced by its star, a constraint
// released between fixed geometry) is made inactive again afterwards, in its new order. A re-sort
// therefore never lets a stood-down constraint bear on the node again.
void resort_links(ZRV2_ap_node_list* list, std::uint32_t* pool, int mode) {
  if (list->active_count >= list->total_count) {
    list->activate_all_and_sort(pool, mode);
    return;
  }
  ZRV2_auto_reset_flag stood_down(pool);
  ZRV2_node* link = list->head;
  for (int i = 0; link != nullptr && i < list->total_count; ++i, link = link->next)
    if (!static_cast<ZRV2_ap_node*>(link)->is_active()) stood_down.mark(link);
  list->activate_all_and_sort(pool, mode);
  ZRV2_stack<ZRV2_ap_node> again;  // newest on top: the last in list order
  link = list->head;
  for (int i = 0; link != nullptr && i < list->total_count; ++i, link = link->next)
    if (stood_down.is_marked(link)) again.push(static_cast<ZRV2_ap_node*>(link));
  // Oldest first, so that the links reach the back of the list in their sorted order.
  for (std::size_t i = again.count(); i-- > 0;) again.at(i)->deactivate();
}

}  // namespace

void ZRV2_g_node::sort_attached_lists() {
  std::uint32_t* const pool = context != nullptr ? &context->flag_pool : mark_pool;
  const int mode = zrv2_order_by_creation(context);
  if (ZRV2_node_list* const members = member_list()) members->sort(pool, mode);
  if (end_links != nullptr) resort_links(end_links, pool, mode);
  if (r_links != nullptr) resort_links(r_links, pool, mode);
}

void ZRV2_g_node::set_application_pointer_and_notify(void* pointer, int no_notice) {
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return;
  g->set_application_handle(pointer);
  if (zrv2_is_internal_kind(kind()) || no_notice != 0 || !g->needs_regeneration()) return;
  if (context != nullptr && context->provider != nullptr)
    context->provider->take_application_pointer(g->profile_handle(), pointer);
}

void ZRV2_g_node::take_serial_number() {
  if (geometry == nullptr || (zrv2_is_internal_kind(kind()) && is_variable() == nullptr)) return;
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr || system->manager == nullptr) return;
  geometry->set_sequence_number(++system->manager->geometry_counter);
}

void ZRV2_g_node::detach_from_owner() {
  if (dependencies == nullptr || dependencies->base_node == nullptr) return;
  dependencies->base_node->remove_attached_node(this);
  dependencies->base_node = nullptr;
}

int ZRV2_g_node::pop_partition_copy(ZRV2_g_node** out) {
  if (out != nullptr) *out = nullptr;
  if (partition_copies == nullptr || partition_copies->count() == 0) return 0;
  ZRV2_g_node* const first = partition_copies->remove_at(0);
  if (out != nullptr) *out = first;
  return 1;
}

void ZRV2_g_node::free_linked_nodes() {
  delete[] linked_nodes;
  linked_nodes = nullptr;
}

void ZRV2_g_node::switch_pattern_links(int deactivate) {
  if (resolving_group_kind() != kSymmetricPatternGroup || resolving_owner == nullptr) return;
  auto* const set = dynamic_cast<ZRV2_symmpatt_res_set*>(resolving_owner);
  if (set == nullptr || set->members == nullptr) return;
  for (int j = 0; j < 2 && j < set->member_count; ++j) {
    ZRV2_h_node* const partner = set->members[j] != nullptr ? set->members[j]->partner : nullptr;
    if (partner == nullptr) continue;
    if (deactivate != 0) partner->deactivate();
    else partner->activate();
  }
}

void ZRV2_g_node::set_label(const char* text) {
  delete[] extra_array;
  extra_array = nullptr;
  if (text == nullptr) return;
  // The text is kept in the owned array (in whole doubles), so the destructor frees it.
  const std::size_t bytes = std::strlen(text) + 1;
  extra_array = new double[(bytes + sizeof(double) - 1) / sizeof(double)];
  std::memcpy(extra_array, text, bytes);
}

const char* ZRV2_g_node::label() const { return reinterpret_cast<const char*>(extra_array); }

// ---- Copy refresh sweeps ----

namespace {
// A line shared by fewer parts than this hands its position to its copies at once.
constexpr int kDeferredCopiesFrom = 16;
ZRV2_copy_refresh_sweep* open_sweep = nullptr;
}  // namespace

ZRV2_copy_refresh_sweep::ZRV2_copy_refresh_sweep() : outer_(open_sweep) { open_sweep = this; }

ZRV2_copy_refresh_sweep::~ZRV2_copy_refresh_sweep() {
  finish();
  open_sweep = outer_;
}

ZRV2_copy_refresh_sweep* ZRV2_copy_refresh_sweep::active() { return open_sweep; }

ZRV2_copy_refresh_sweep::asking::asking(ZRV2_g_node* copy) : sweep_(open_sweep), outer_(nullptr) {
  if (sweep_ == nullptr) return;
  outer_ = sweep_->asking_;
  sweep_->asking_ = copy;
}

ZRV2_copy_refresh_sweep::asking::~asking() {
  if (sweep_ != nullptr) sweep_->asking_ = outer_;
}

bool ZRV2_copy_refresh_sweep::defer_copies(ZRV2_g_node* representative, ZRV2_geometry& geometry) {
  if (representative == nullptr || representative->partition_copies == nullptr ||
      representative->partition_copies->count() < kDeferredCopiesFrom)
    return false;
  ZRV2_g_node* const copy = asking_;
  const bool own_copy = copy != nullptr && copy != representative && copy->get_representative() == representative;
  if (own_copy)
    if (ZRV2_geometry* const target = copy->geometry_object()) target->copy_position_from(geometry);
  const auto [entry, made] = place_.try_emplace(representative, deferred_.size());
  if (made) deferred_.push_back({representative, nullptr});
  deferred_[entry->second].synced = own_copy ? copy : nullptr;
  return true;
}

void ZRV2_copy_refresh_sweep::finish() {
  for (const deferred& d : deferred_) {
    ZRV2_g_node* const representative = d.representative;
    if (representative == nullptr) continue;  // erased meanwhile
    ZRV2_geometry* const g = representative->geometry_object();
    const zrv2_node_array* const copies = representative->partition_copies;
    if (g == nullptr || copies == nullptr) continue;
    for (int i = 0; i < copies->count(); ++i)
      if (ZRV2_g_node* const copy = copies->at(i); copy != nullptr && copy != d.synced)
        if (ZRV2_geometry* const target = copy->geometry_object()) target->copy_position_from(*g);
  }
  deferred_.clear();
  place_.clear();
}

void ZRV2_copy_refresh_sweep::forget(const ZRV2_g_node* node) {
  for (ZRV2_copy_refresh_sweep* sweep = open_sweep; sweep != nullptr; sweep = sweep->outer_) {
    if (const auto found = sweep->place_.find(node); found != sweep->place_.end())
      sweep->deferred_[found->second].representative = nullptr;
    if (sweep->asking_ == node) sweep->asking_ = nullptr;
  }
}
