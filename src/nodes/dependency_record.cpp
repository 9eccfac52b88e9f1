#include "nodes/dependency_record.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/containers/flag.h"
#include "geometry/queries/owner_queries.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"

namespace {

// Room for the nodes one dimension reports; larger answers get a block of their own.
constexpr int kDimensionAnswerSlots = 100;

// The nodes a dimension depends on, as its count_dependencies lists them; answers the total, which
// may exceed the capacity.
int dimension_dependencies(ZRV2_v_node* dimension, int capacity, ZRV2_g_node** nodes, int* serials) {
  ZRV2_d_node* const d = dimension->to_d_node();
  return d == nullptr ? 0 : d->count_dependencies(capacity, nodes, serials);
}

bool is_dimension_node(ZRV2_v_node* node) { return node->is_d_node(); }
bool is_radius_node(ZRV2_v_node* node) { return node->is_r_node(); }
bool is_profile_loop(ZRV2_v_node* node) { return node->is_hxb_loop() != 0; }
const ZRV2_dimension_data* dimension_data_of(ZRV2_v_node* node) { return node->dimension_data(); }

// Profile-owned dimension data that is not a profile loop is left out of the enumerations.
bool counts_as_dependent_dimension(ZRV2_v_node* node) {
  if (node == nullptr || !is_dimension_node(node)) return false;
  const ZRV2_dimension_owner owner = zrv2_dimension_owner_of(dimension_data_of(node));
  return !owner.profile || is_profile_loop(node);
}

void* application_pointer_of(ZRV2_v_node* node) { return zrv2_dimension_owner_of(dimension_data_of(node)).handle; }

}  // namespace

// The side index of a large dependent-constraint array. Every entry gets a stamp when it is added;
// the array only ever appends and removes keeping the order of the rest, so an entry's place is the
// number of live entries with smaller stamps, kept in a Fenwick tree over the stamps (nothing is
// shifted on removal). The stamps are renumbered from the array when the dead ones dominate.
struct zrv2_constraint_index {
  std::unordered_map<ZRV2_v_node*, std::uint32_t> stamp_of;
  std::vector<std::int32_t> tree;  // Fenwick tree over stamps 0..tree.size() - 1; 1 per live stamp
  std::uint32_t next_stamp = 0;

  void renumber(const zrv2_pointer_set& set) {
    stamp_of.clear();
    stamp_of.reserve(static_cast<std::size_t>(2 * set.constraint_count));
    tree.assign(static_cast<std::size_t>(2 * set.constraint_count + 64), 0);
    next_stamp = 0;
    for (int i = 0; i < set.constraint_count; ++i) {
      stamp_of.emplace(set.constraints[i], next_stamp);
      bump(next_stamp++, 1);
    }
  }
  void bump(std::uint32_t stamp, std::int32_t by) {
    for (std::size_t i = stamp + 1; i <= tree.size(); i += i & (~i + 1)) tree[i - 1] += by;
  }
  int live_before(std::uint32_t stamp) const {
    int n = 0;
    for (std::size_t i = stamp; i > 0; i -= i & (~i + 1)) n += tree[i - 1];
    return n;
  }
  // After the array has appended `node`.
  void append(const zrv2_pointer_set& set, ZRV2_v_node* node) {
    if (next_stamp >= tree.size()) {
      renumber(set);
      return;
    }
    stamp_of.emplace(node, next_stamp);
    bump(next_stamp++, 1);
  }
  int position_of(ZRV2_v_node* node) const {
    const auto found = stamp_of.find(node);
    return found == stamp_of.end() ? -1 : live_before(found->second);
  }
  void erase(ZRV2_v_node* node) {
    const auto found = stamp_of.find(node);
    if (found == stamp_of.end()) return;
    bump(found->second, -1);
    stamp_of.erase(found);
  }
};

namespace {

// The index is made once the array holds this many entries and dropped when it falls below the
// lower figure; small records (nearly all of them) are swept, which is cheaper than any index.
constexpr int kIndexedFrom = 32;
constexpr int kUnindexedBelow = 16;

void index_all(zrv2_pointer_set& set) {
  auto* const index = new zrv2_constraint_index;
  index->renumber(set);
  set.constraint_index = index;
}

void drop_index_when_small(zrv2_pointer_set& set) {
  if (set.constraint_index == nullptr || set.constraint_count >= kUnindexedBelow) return;
  delete set.constraint_index;
  set.constraint_index = nullptr;
}

// Takes entry i (0 <= i < count) out of the live entries.
void close_gap(zrv2_pointer_set& set, int i) {
  // Whichever side of the entry is shorter moves over it; the order of the rest stays.
  ZRV2_v_node**& live = set.constraints;
  if (i < set.constraint_count - 1 - i) {
    std::copy_backward(live, live + i, live + i + 1);
    ++live;
  } else {
    std::copy(live + i + 1, live + set.constraint_count, live + i);
  }
  --set.constraint_count;
  if (set.constraint_count == 0) live = set.constraint_block;
}

}  // namespace

int zrv2_pointer_set::constraint_position(ZRV2_v_node* node) const {
  if (node == nullptr) return -1;
  if (constraint_index != nullptr) return constraint_index->position_of(node);
  for (int i = 0; i < constraint_count; ++i)
    if (constraints[i] == node) return i;
  return -1;
}

void zrv2_pointer_set::clear() {
  delete constraint_index;
  constraint_index = nullptr;
  delete[] constraint_block;
  constraint_block = nullptr;
  constraint_block_size = 0;
  constraints = nullptr;
  delete[] attached;
  attached = nullptr;
  // The counts go with the arrays: counts left behind would index the freed arrays.
  constraint_count = 0;
  constraint_capacity = 0;
  attached_count = 0;
  attached_capacity = 0;
}

void zrv2_pointer_set::add_constraint(ZRV2_v_node* node) {
  if (node == nullptr || constraint_position(node) >= 0) return;
  if (constraints == nullptr) {
    constraint_block = new ZRV2_v_node*[2];
    constraint_block_size = 2;
    constraints = constraint_block;
    constraint_capacity = 2;
    constraint_count = 0;
  } else if (constraint_count >= constraint_capacity) {
    const int grown = std::max(4 * constraint_capacity / 3, constraint_capacity + 1);
    auto* block = new ZRV2_v_node*[grown];
    std::copy(constraints, constraints + constraint_count, block);
    delete[] constraint_block;
    constraint_block = block;
    constraint_block_size = grown;
    constraints = block;
    constraint_capacity = grown;
  } else if (constraints + constraint_count >= constraint_block + constraint_block_size) {
    // Room within the capacity, but the start has moved up to the end of the block: the entries go
    // back to its front.
    std::copy(constraints, constraints + constraint_count, constraint_block);
    constraints = constraint_block;
  }
  constraints[constraint_count++] = node;
  if (constraint_index != nullptr) constraint_index->append(*this, node);
  else if (constraint_count >= kIndexedFrom) index_all(*this);
}

void zrv2_pointer_set::remove_constraint(ZRV2_v_node* node) {
  if (node == nullptr || constraints == nullptr || constraint_count == 0) return;
  const int i = constraint_position(node);
  if (4 * constraint_count > 3 * constraint_capacity || constraint_capacity < 3) {
    if (i < 0) return;
    if (constraint_index != nullptr) constraint_index->erase(node);
    close_gap(*this, i);
    drop_index_when_small(*this);
    return;
  }
  // The array shrinks whether or not the node is present. Its block stays: the smaller capacity is
  // what counts from now on (the next growth starts from it), and a new block per shrink would put
  // an allocation of the whole array on every few removals from a large record.
  if (i >= 0) {
    if (constraint_index != nullptr) constraint_index->erase(node);
    close_gap(*this, i);
  }
  constraint_capacity = std::max(2, 7 * constraint_capacity / 8);
  drop_index_when_small(*this);
}

ZRV2_v_node* zrv2_pointer_set::constraint_at(int index) const {
  return index >= 0 && index < constraint_count ? constraints[index] : nullptr;
}

void zrv2_pointer_set::add_attached(ZRV2_g_node* node) {
  if (node == nullptr) return;
  for (int i = 0; i < attached_count; ++i)
    if (attached[i] == node) return;
  if (attached_count >= attached_capacity) {
    auto* block = new ZRV2_g_node*[attached_capacity + 1];
    std::copy(attached, attached + attached_count, block);
    delete[] attached;
    attached = block;
    ++attached_capacity;
  }
  attached[attached_count++] = node;
}

void zrv2_pointer_set::remove_attached(ZRV2_g_node* node) {
  for (int i = 0; i < attached_count; ++i) {
    if (attached[i] != node) continue;
    std::copy(attached + i + 1, attached + attached_count, attached + i);
    --attached_count;
    return;
  }
}

ZRV2_g_node* zrv2_pointer_set::attached_at(int index) const {
  return index >= 0 && index < attached_count ? attached[index] : nullptr;
}

void zrv2_pointer_set::set_base_node(ZRV2_g_node* base, ZRV2_g_node* attaching) {
  base_node = base;
  if (base != nullptr) base->add_attached_node(attaching);
}

void zrv2_pointer_set::release_base_node(ZRV2_g_node* attaching) {
  if (base_node == nullptr) return;
  base_node->remove_attached_node(attaching);
  base_node = nullptr;
}

int zrv2_pointer_set::base_enquiry(ZRV2_g_node** out_base, int* out_serial) const {
  if (base_node == nullptr) return 0;
  if (out_base != nullptr) *out_base = base_node;
  if (out_serial != nullptr) *out_serial = base_node->get_id();
  return 1;
}

int zrv2_pointer_set::dependent_dimensions(int capacity, ZRV2_v_node** out_nodes, void** out_pointers) const {
  int count = 0;
  for (int i = 0; i < constraint_count; ++i) {
    ZRV2_v_node* node = constraints[i];
    if (!counts_as_dependent_dimension(node)) continue;
    if (count < capacity) {
      if (out_nodes != nullptr) out_nodes[count] = node;
      if (out_pointers != nullptr) out_pointers[count] = application_pointer_of(node);
    }
    ++count;
  }
  return count;
}

int zrv2_pointer_set::dependent_r_nodes(int capacity, ZRV2_v_node** out_nodes, void** out_pointers) const {
  int count = 0;
  for (int i = 0; i < constraint_count; ++i) {
    ZRV2_v_node* node = constraints[i];
    if (node == nullptr || !is_radius_node(node)) continue;
    if (count < capacity) {
      if (out_nodes != nullptr) out_nodes[count] = node;
      if (out_pointers != nullptr) out_pointers[count] = application_pointer_of(node);
    }
    ++count;
  }
  return count;
}

int zrv2_pointer_set::collect_dependants(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity,
                                         ZRV2_node* exclude, ZRV2_node** out_nodes, int* out_serials) const {
  int count = 0;
  auto take = [&](ZRV2_node* node) {
    flag.mark(node);
    stack.push(node);
    if (count < capacity) {
      if (out_nodes != nullptr) out_nodes[count] = node;
      if (out_serials != nullptr) out_serials[count] = node->get_id();
    }
    ++count;
  };

  for (int i = 0; i < attached_count; ++i) {
    ZRV2_g_node* node = attached[i];
    if (node != nullptr && !flag.is_marked(node)) take(node);
  }

  ZRV2_g_node* slots[kDimensionAnswerSlots];
  int serial_slots[kDimensionAnswerSlots];
  std::unique_ptr<ZRV2_g_node*[]> large_nodes;
  std::unique_ptr<int[]> large_serials;
  for (int i = 0; i < constraint_count; ++i) {
    ZRV2_v_node* dimension = constraints[i];
    if (dimension == nullptr || !is_dimension_node(dimension)) continue;
    ZRV2_g_node** nodes = slots;
    int* serials = serial_slots;
    int n = dimension_dependencies(dimension, kDimensionAnswerSlots, nodes, serials);
    if (n > kDimensionAnswerSlots) {
      large_nodes = std::make_unique<ZRV2_g_node*[]>(static_cast<std::size_t>(n));
      large_serials = std::make_unique<int[]>(static_cast<std::size_t>(n));
      nodes = large_nodes.get();
      serials = large_serials.get();
      n = std::min(n, dimension_dependencies(dimension, n, nodes, serials));
    }
    for (int k = 0; k < n; ++k) {
      ZRV2_g_node* node = nodes[k];
      if (node != nullptr && node != exclude && !flag.is_marked(node)) take(node);
    }
  }
  return count;
}
