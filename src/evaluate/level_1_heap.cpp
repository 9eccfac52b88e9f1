/*
 * Keeps the geometry nodes that wait for a level-1 placement in a heap and hands out the best one
 * on request. level_1_insert computes a node's key and bias, files one entry object in both the
 * heap and an address-keyed hash map, and moves the node to level_1_list; a second insertion finds
 * the entry through the map and re-keys it. level_1_pop_best undoes the filing, keeps the entry as
 * a spare and skips nodes that have left the list. Heap and map share the entries, so both must be
 * emptied together. The comparison ranks by bias, depth, key and kind, in that order, with some
 * rules bound to the solving mode.
 */
#include "evaluate/level_1_heap.h"

#include <cmath>
#include <cstdint>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/geometry_node.h"

// The values must ascend, since resize takes the first one large enough, and roughly double from
// step to step. The first must equal kFirstPrime, which resize takes as the sign to use the inline
// heads.
const std::int32_t ZRV2_level_1_entry_map::kPrimes[kPrimeCount] = {
    kFirstPrime, 53,       113,      251,      509,       1019,      2039,      4079,       8179,
    16369,       32749,    65521,    131063,   262133,    524269,    1048571,   2097143,    4194287,
    8388587,     16777183, 33554393, 67108837, 134217689, 268435399, 536870879, 1073741789, 2147483647};

ZRV2_level_1_entry_map::ZRV2_level_1_entry_map() : bucket_count_(kFirstPrime), buckets_(inline_buckets_) {}

// Entries still filed in the buckets are not deleted here, because they belong to the heap; only
// the spares and a separately allocated bucket array are the map's own.
ZRV2_level_1_entry_map::~ZRV2_level_1_entry_map() {
  if (buckets_ != inline_buckets_) delete[] buckets_;
  while (spare_ != nullptr) {
    element* const next = spare_->map_next;
    delete spare_;
    spare_ = next;
  }
}

std::int32_t ZRV2_level_1_entry_map::bucket_of(const ZRV2_g_node* node) const {
  // The unsigned address keeps the remainder non-negative, and a prime count spreads addresses
  // that are all multiples of the same alignment.
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(node) % static_cast<std::uintptr_t>(bucket_count_));
}

ZRV2_level_1_heap_object* ZRV2_level_1_entry_map::find(const ZRV2_g_node* node) const {
  for (element* e = buckets_[bucket_of(node)]; e != nullptr; e = e->map_next)
    if (e->map_node == node) return e;
  return nullptr;
}

void ZRV2_level_1_entry_map::insert(ZRV2_g_node* node, ZRV2_level_1_heap_object* entry) {
  // With 23 entries in 23 buckets, the next insertion asks for 46 and gets 53. The head is looked
  // up only afterwards, since resizing replaces the array and changes the bucket of a node.
  if (entry_count_ >= bucket_count_) resize(2 * static_cast<std::int64_t>(entry_count_));
  element*& head = buckets_[bucket_of(node)];
  entry->map_node = node;
  entry->map_next = head;
  head = entry;
  ++entry_count_;
}

int ZRV2_level_1_entry_map::remove(const ZRV2_g_node* node) {
  // Walking the address of the link instead of the element lets the same assignment unlink a
  // bucket's head and an inner element.
  element** link = &buckets_[bucket_of(node)];
  while (*link != nullptr && (*link)->map_node != node) link = &(*link)->map_next;
  if (*link == nullptr) return 0;
  element* gone = *link;
  *link = gone->map_next;
  gone->map_next = nullptr;
  gone->map_node = nullptr;
  --entry_count_;
  // A shrink can come later than this test suggests: with 53 buckets, 13 entries pass it (52 < 53)
  // but ask for 26, which still gives 53. At 11 entries the request for 22 leads back to 23.
  if (4 * static_cast<std::int64_t>(entry_count_) < bucket_count_) resize(2 * static_cast<std::int64_t>(entry_count_));
  return 1;
}

void ZRV2_level_1_entry_map::clear() {
  // The count covers every element, so an empty map has every bucket empty already. The entries
  // are not read: the heap may have deleted them.
  if (entry_count_ == 0) return;
  for (std::int32_t i = 0; i < bucket_count_; ++i) buckets_[i] = nullptr;
  entry_count_ = 0;
}

ZRV2_level_1_heap_object* ZRV2_level_1_entry_map::take_spare() {
  element* const e = spare_;
  // The returned entry's map_next still points at the next spare until insert overwrites it.
  if (e != nullptr) spare_ = e->map_next;
  return e;
}

void ZRV2_level_1_entry_map::keep_spare(ZRV2_level_1_heap_object* entry) {
  entry->map_node = nullptr;
  entry->map_next = spare_;
  spare_ = entry;
}

// The request is 64 bits wide because twice an entry count can exceed 32 bits.
void ZRV2_level_1_entry_map::resize(std::int64_t wanted) {
  std::int32_t size = kPrimes[kPrimeCount - 1];
  for (std::int32_t prime : kPrimes)
    if (prime >= wanted) {
      size = prime;
      break;
    }
  if (size == bucket_count_) return;
  element** old = buckets_;
  const std::int32_t old_count = bucket_count_;
  // Back to the first prime means back to the inline heads; the old array is then an owned one
  // (the count would not change otherwise), so the two never overlap.
  if (size == kFirstPrime) {
    buckets_ = inline_buckets_;
    for (element*& head : inline_buckets_) head = nullptr;
  } else {
    buckets_ = new element*[static_cast<std::size_t>(size)]();
  }
  // The new count must be in place before the loop, because bucket_of divides by it.
  bucket_count_ = size;
  for (std::int32_t i = 0; i < old_count; ++i) {
    element* e = old[i];
    while (e != nullptr) {
      // The successor is read first, as map_next is overwritten when the element joins its new
      // bucket. Relinking may change the order within a bucket, which is harmless with one element
      // per node.
      element* next = e->map_next;
      element*& head = buckets_[bucket_of(e->map_node)];
      e->map_next = head;
      head = e;
      e = next;
    }
  }
  if (old != inline_buckets_) delete[] old;
}

// ---- Ordering ----

namespace {

// The relative tolerance that splits the solve values into two sign classes.
constexpr double kSignTolerance = zrv2_numeric::kRelativeTolerance;

// The solving modes with rules of their own. Any other value, such as the 1 assumed for a node
// without a system, skips the depth rule and compares keys as weights.
enum : int { kMinimumMoveSolve = 0, kWeightedStandardSolve = 3 };

ZRV2_g_node* node_of(ZRV2_heap_object* entry) {
  auto* const e = static_cast<ZRV2_node_heap_object*>(entry);
  return e->node() != nullptr ? e->node()->as_g_node() : nullptr;
}

// Rule 1: the stored biases. 1 b first, -1 a first, 0 undecided.
int compare_biases(const ZRV2_level_1_heap_object* a, const ZRV2_level_1_heap_object* b, double tolerance) {
  // The lower state goes first, and values matter only between equal states. With values 1 for a
  // and 3 for b and a small tolerance, b goes first in state 0 and a in state 2.
  const int sa = a->bias_state, sb = b->bias_state;
  const double va = a->bias_value, vb = b->bias_value;
  if (sb < sa) return 1;
  if (sb > sa) return -1;
  switch (sb) {
    case 0:  // to change: the larger value first
      if (vb > va + tolerance) return 1;
      if (vb < va - tolerance) return -1;
      return 0;
    case 1:
      return 0;
    case 2:  // not to change: the smaller value first
      if (vb < va - tolerance) return 1;
      if (vb > va + tolerance) return -1;
      return 0;
    default:
      return -1;
  }
}

// Rule 2 for the two solving modes that use level depths and configuration classes.
int compare_depths(ZRV2_g_node* na, ZRV2_g_node* nb, int mode, double angular) {
  // Both modes end with the smaller depth first, but they treat depth -1 and the configuration
  // class in opposite ways: weighted-standard solving puts -1 and the lower class first,
  // minimum-move solving puts them last.
  int da = na->level_depth();
  int db = nb->level_depth();
  if (mode == kWeightedStandardSolve) {
    // A weight below the angular resolution pushes its node behind the other. With depths 2 for a
    // and 4 for b and a negligible weight for a, a gets 5, so b goes first if the classes are
    // equal.
    const int m = da > db ? da : db;
    if (nb->cached_method_weight < angular) db = m + 1;
    if (na->cached_method_weight < angular) da = m + 1;
    if (db == -1 && da != -1) return 1;
    if (db != -1 && da == -1) return -1;
    const int cb = nb->configuration_class(), ca = na->configuration_class();
    if (cb > ca) return -1;
    if (cb < ca) return 1;
  } else {
    if (db == -1 && da != -1) return -1;
    if (db != -1 && da == -1) return 1;
    const int cb = nb->configuration_class(), ca = na->configuration_class();
    if (cb > ca) return 1;
    if (cb < ca) return -1;
  }
  if (db < da) return 1;
  if (db > da) return -1;
  return 0;
}

// Rule 3: the stored keys.
int compare_keys(ZRV2_g_node* na, ZRV2_g_node* nb, double ka, double kb, int mode, double linear, double angular) {
  // In minimum-move solving the key of a node with an evaluation level is a distance, otherwise a
  // weight. A node with a level therefore goes before one without, and the two kinds of key are
  // not compared with each other. Keys 5 and 2 put the 2 first as distances, but the 5 first as
  // weights.
  const bool la = na->has_evaluation_level(), lb = nb->has_evaluation_level();
  if (mode == kMinimumMoveSolve && (la || lb)) {
    if (lb && !la) return 1;
    if (la && !lb) return -1;
    if (std::fabs(kb - ka) >= linear) return kb < ka ? 1 : -1;  // nearer the level root first
    if (na->kind() == kGKindChain && nb->kind() == kGKindChain &&
        std::fabs(nb->cached_method_weight - na->cached_method_weight) >= angular)
      return nb->cached_method_weight > na->cached_method_weight ? 1 : -1;
    return 0;
  }
  if (std::fabs(kb - ka) < angular) return 0;
  return kb > ka ? 1 : -1;  // the larger key first
}

}  // namespace

bool zrv2_level_1_compare(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  auto* const ea = static_cast<ZRV2_level_1_heap_object*>(a);
  auto* const eb = static_cast<ZRV2_level_1_heap_object*>(b);
  ZRV2_g_node* const na = node_of(a);
  ZRV2_g_node* const nb = node_of(b);
  if (na == nullptr || nb == nullptr) return true;  // nothing to order by: a stays where it is
  const ZRV2_manager_globals* const ctx = nb->context;
  const double linear = zrv2_linear_resolution(ctx);
  const double angular = zrv2_angular_resolution(ctx);
  ZRV2_idimension_system* const system = nb->dimension_system();
  const int mode = system != nullptr ? system->solving_mode : 1;

  int r = 0;
  // A weight within the tolerance of zero counts as non-negative: -0.5 and 0 fall into different
  // classes, and the biases then have no say.
  const bool same_sign = (na->cached_method_weight < -kSignTolerance) == (nb->cached_method_weight < -kSignTolerance);
  if (same_sign && nb->global_data != nullptr && nb->global_data->valued_geometries > 0)
    r = compare_biases(ea, eb, linear);
  if (r == 0 && (mode == kWeightedStandardSolve || mode == kMinimumMoveSolve))
    r = compare_depths(na, nb, mode, angular);
  if (r == 0) r = compare_keys(na, nb, ea->key, eb->key, mode, linear, angular);
  if (r == 0) r = nb->compare_kind_order(na);
  return r == 1;
}

// ---- Node services of the ordering ----

int ZRV2_g_node::bias_record(double* value) const {
  // A node without a stored value reports state 1 and value 0; compare_biases treats two such
  // nodes as equal.
  if (value != nullptr) *value = value_state != nullptr ? value_state->value : 0.0;
  return value_state != nullptr ? value_state->state : 1;
}

double ZRV2_g_node::ensure_solve_value() {
  // The comparison and level_1_insert read the cached weight directly, so it has to be current
  // before a node enters the heap.
  if (weight_valid == 0) set_solve_value(method_weight());
  return cached_method_weight;
}

// The depth is the highest level among the node and its resolution inputs, but at least -1: level
// 1 with inputs at 3 and 2 gives 3.
int ZRV2_g_node::level_depth() {
  int depth = level;
  ZRV2_stack<ZRV2_node> inputs;
  collect_resolution_inputs(inputs);
  for (std::size_t i = 0; i < inputs.count(); ++i) {
    ZRV2_node* const n = inputs.at(i);
    ZRV2_g_node* const g = n != nullptr ? n->as_g_node() : nullptr;
    if (g != nullptr && g->level > depth) depth = g->level;
  }
  return depth < -1 ? -1 : depth;
}

int ZRV2_g_node::configuration_class() {
  return resolution_method == 5 || resolution_method == 6 ? classify_three_constraints() : 1;
}

// Starts from the node's own bias and may replace it with one from the connected geometries. Other
// geometry kinds, and systems without valued geometries, keep their own bias.
void ZRV2_g_node::support_bias(int* state_out, double* value_out) {
  double value = 0.0;
  int state = bias_record(&value);
  const int k = kind();
  if (global_data != nullptr && global_data->valued_geometries != 0 &&
      (k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle)) {
    int taken_state = state;
    double taken_value = value;
    bool taken = false;
    const double linear = zrv2_linear_resolution(context);
    {
      ZRV2_auto_reset_flag mark(context != nullptr ? &context->flag_pool : nullptr);
      mark.mark(this);
      ZRV2_stack<ZRV2_node> connected;
      mark_connected_nodes(mark, connected);
      // Collection order: the oldest entry of the stack first.
      for (std::size_t i = connected.count(); i-- > 0;) {
        ZRV2_node* const n = connected.at(i);
        ZRV2_g_node* const g = n != nullptr ? n->as_g_node() : nullptr;
        if (g == nullptr || g == this || g->value_state == nullptr) continue;
        const int t = g->value_state->state;
        const double v = g->value_state->value;
        // A higher state wins, and state 1 gives way to whatever comes next. Between equal states
        // the value that ranks later in the heap is taken: from state 1, neighbours (0, 4), (0,
        // 1.5) and (2, 0.3) in turn are each taken, leaving (2, 0.3).
        bool take = taken_state < t || taken_state == 1;
        if (!take && t == taken_state && t == 0) take = v < taken_value - linear;
        if (!take && t == taken_state && t == 2) take = v > taken_value + linear;
        if (take) {
          taken_state = t;
          taken_value = v;
          taken = true;
        }
      }
    }
    if (taken) {
      ZRV2_g_node* partner = nullptr;
      ZRV2_stack<ZRV2_node> work;
      // The collected bias counts only for method 5 with a partner whose resolution argument is 0;
      // otherwise the node's own bias stands.
      if (resolution_method_and_partner(&partner, &work, 1) == 5 && partner != nullptr &&
          partner->resolution_argument == 0) {
        state = taken_state;
        value = taken_value;
      }
    }
  }
  if (state_out != nullptr) *state_out = state;
  if (value_out != nullptr) *value_out = value;
}

int ZRV2_g_node::resolution_method_and_partner(ZRV2_g_node** partner, ZRV2_stack<ZRV2_node>*, int look_ahead) {
  ZRV2_g_node* found = nullptr;
  const int method = find_resolution_method(&found, nullptr, look_ahead);
  if (partner != nullptr) *partner = found;
  return method;
}

// ---- The system's heap operations ----

ZRV2_level_1_heap* ZRV2_idimension_system::make_level_1_heap() {
  delete_level_1_heap();
  level_1_heap = new ZRV2_level_1_heap(zrv2_level_1_compare);
  return level_1_heap;
}

void ZRV2_idimension_system::clear_level_1_heap() {
  // The heap deletes its entries here, so the map must drop its pointers in the same call; its
  // clear does not read them.
  if (level_1_heap != nullptr) level_1_heap->clear();
  heap_entries.clear();
}

void ZRV2_idimension_system::delete_level_1_heap() {
  clear_level_1_heap();
  delete level_1_heap;
  level_1_heap = nullptr;
}

void ZRV2_idimension_system::level_1_insert(ZRV2_g_node* node, ZRV2_level_1_heap* heap) {
  if (node == nullptr || heap == nullptr) return;
  ZRV2_manager_globals* const ctx = context();
  // The key must follow the same choice as compare_keys: root distance for a node with a level in
  // minimum-move solving, weight otherwise.
  const double key = solving_mode != kMinimumMoveSolve || !node->has_evaluation_level() ? node->cached_method_weight
                                                                                        : node->level_root_distance();
  int state = 1;
  double value = 0.0;
  node->support_bias(&state, &value);
  const double order_switch = static_cast<double>(zrv2_order_by_creation(ctx));
  const double tolerance = zrv2_relative_tolerance(ctx);
  std::uint32_t* const pool = ctx != nullptr ? &ctx->flag_pool : nullptr;
  if (ZRV2_level_1_heap_object* const entry = heap_entries.find(node)) {
    // The entry leaves the heap before its key and bias change, because the heap's order holds
    // only while the fields of its entries stay put.
    heap->remove(entry);
    entry->payload = node;
    entry->key = key;
    entry->mode = order_switch;
    entry->tolerance = tolerance;
    entry->bias_state = state;
    entry->bias_value = value;
    heap->insert(entry, pool);
  } else {
    // A spare entry is set field by field to what a fresh one is constructed with.
    ZRV2_level_1_heap_object* fresh = heap_entries.take_spare();
    if (fresh != nullptr) {
      // The index must start at -1, since the test after the insertion reads that value as a
      // refusal.
      fresh->heap_index = -1;
      fresh->payload = static_cast<ZRV2_node*>(node);
      fresh->key = key;
      fresh->mode = order_switch;
      fresh->tolerance = tolerance;
      fresh->bias_state = state;
      fresh->bias_value = value;
    } else {
      fresh = new ZRV2_level_1_heap_object(node, key, order_switch, tolerance, state, value);
    }
    heap_entries.insert(node, fresh);
    heap->insert(fresh, pool);
    if (fresh->heap_index == -1) {  // refused by a full heap: the entry would belong to no one
      // The map lets go of the entry first, because buckets and spares are chained through the
      // same map_next.
      heap_entries.remove(node);
      heap_entries.keep_spare(fresh);
    }
  }
  node->move_to_list(&level_1_list, nullptr);
}

ZRV2_g_node* ZRV2_idimension_system::level_1_pop_best() {
  if (level_1_heap == nullptr) return nullptr;
  for (;;) {
    ZRV2_heap_object* const top = level_1_heap->pop();
    if (top == nullptr) return nullptr;
    ZRV2_g_node* const node = node_of(top);
    auto* const entry = static_cast<ZRV2_level_1_heap_object*>(top);
    // The map is addressed by map_node rather than node, which may be null. This has to precede
    // keep_spare, which clears map_node.
    heap_entries.remove(entry->map_node);
    heap_entries.keep_spare(entry);
    // A node that was unlinked or moved to another list since its insertion is out of date; its
    // entry is already retired, and the loop tries the next best.
    if (node == nullptr || !node->is_linked() || node->owner_list != &level_1_list) continue;
    node->move_to_front();
    return node;
  }
}
