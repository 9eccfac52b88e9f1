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

// The side index of a large dependent-constraint array. Every slot of the owned block has a stamp,
// block_stamp + its offset in the block, that its entry keeps while it stays in that slot; entries
// move only all together (growth, a return to the block's front, a compaction), and the stamps are
// then moved or numbered again. An entry's place among the live entries is the number of live
// entries with smaller stamps, kept in a Fenwick tree over the stamps (1 per live stamp), so a
// removal leaves its slot empty (a hole) and shifts nothing; reading entry i with holes present
// finds the i-th live stamp in the tree.
struct zrv2_constraint_index {
  std::unordered_map<ZRV2_v_node*, std::uint32_t> stamp_of;
  std::vector<std::int32_t> tree;  // Fenwick tree over stamps 0..tree.size() - 1
  std::uint32_t block_stamp = 0;   // the stamp of the block's first slot

  // Stamps the live entries by their slots, the block's first slot 0; the array has no holes.
  void renumber(const zrv2_pointer_set& set) {
    stamp_of.clear();
    stamp_of.reserve(static_cast<std::size_t>(2 * set.constraint_count));
    tree.assign(static_cast<std::size_t>(2 * set.constraint_block_size + 64), 0);
    block_stamp = 0;
    const std::uint32_t first = offset_of(set, 0);
    for (int i = 0; i < set.constraint_count; ++i) {
      stamp_of.emplace(set.constraints[i], first + static_cast<std::uint32_t>(i));
      bump(first + static_cast<std::uint32_t>(i), 1);
    }
  }
  static std::uint32_t offset_of(const zrv2_pointer_set& set, int slot) {
    return static_cast<std::uint32_t>(set.constraints - set.constraint_block) + static_cast<std::uint32_t>(slot);
  }
  void bump(std::uint32_t stamp, std::int32_t by) {
    for (std::size_t i = stamp + 1; i <= tree.size(); i += i & (~i + 1)) tree[i - 1] += by;
  }
  int live_before(std::uint32_t stamp) const {
    int n = 0;
    for (std::size_t i = stamp; i > 0; i -= i & (~i + 1)) n += tree[i - 1];
    return n;
  }
  // The stamp of live entry k (0-based; k below the live count).
  std::uint32_t stamp_of_live(int k) const {
    std::size_t at = 0;
    std::int32_t rest = k + 1;
    std::size_t step = 1;
    while (step * 2 <= tree.size()) step *= 2;
    for (; step > 0; step /= 2)
      if (at + step <= tree.size() && tree[at + step - 1] < rest) {
        at += step;
        rest -= tree[at - 1];
      }
    return static_cast<std::uint32_t>(at);
  }
  // The slot (from `constraints`) that live entry k stands in.
  int slot_of_live(const zrv2_pointer_set& set, int k) const {
    return static_cast<int>(stamp_of_live(k) - block_stamp - offset_of(set, 0));
  }
  int slot_of(const zrv2_pointer_set& set, ZRV2_v_node* node) const {
    const auto found = stamp_of.find(node);
    return found == stamp_of.end() ? -1 : static_cast<int>(found->second - block_stamp - offset_of(set, 0));
  }
  // Whether slot `slot` (from `constraints`) has a stamp the tree covers.
  bool covers(const zrv2_pointer_set& set, int slot) const { return block_stamp + offset_of(set, slot) < tree.size(); }
  // After the array has put `node` in slot `slot`, which the tree covers.
  void append(const zrv2_pointer_set& set, ZRV2_v_node* node, int slot) {
    const std::uint32_t stamp = block_stamp + offset_of(set, slot);
    stamp_of.emplace(node, stamp);
    bump(stamp, 1);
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

// Moves the live entries, in order, down to `to` (the start itself, a slot before it in the block,
// or the front of a new block of `new_size` slots that replaces the old) and closes the holes. The
// index follows: its stamps move with a hole-free array, else it is numbered again.
void move_live_entries(zrv2_pointer_set& set, ZRV2_v_node** to, ZRV2_v_node** new_block = nullptr,
                       std::int32_t new_size = 0) {
  ZRV2_v_node** const from = set.constraints;
  const int span = set.constraint_count + set.constraint_holes;
  const bool had_holes = set.constraint_holes > 0;
  const std::uint32_t old_offset = zrv2_constraint_index::offset_of(set, 0);
  ZRV2_v_node** out = to;
  for (int i = 0; i < span; ++i)  // forward: never over an entry still to be read
    if (from[i] != nullptr) *out++ = from[i];
  if (new_block != nullptr) {
    delete[] set.constraint_block;
    set.constraint_block = new_block;
    set.constraint_block_size = new_size;
  }
  set.constraints = to;
  set.constraint_holes = 0;
  if (zrv2_constraint_index* const index = set.constraint_index) {
    if (had_holes) index->renumber(set);
    else index->block_stamp += old_offset - zrv2_constraint_index::offset_of(set, 0);
  }
}

void drop_index_when_small(zrv2_pointer_set& set) {
  if (set.constraint_index == nullptr || set.constraint_count >= kUnindexedBelow) return;
  if (set.constraint_holes > 0) move_live_entries(set, set.constraints);
  delete set.constraint_index;
  set.constraint_index = nullptr;
}

// Takes entry i (0 <= i < count) out of the live entries of an unindexed array.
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

// Takes `node` out of an indexed array: its slot becomes a hole; holes at either end are let go,
// and the array is closed up once the holes outnumber the live entries.
void punch_hole(zrv2_pointer_set& set, ZRV2_v_node* node) {
  zrv2_constraint_index* const index = set.constraint_index;
  const int slot = index->slot_of(set, node);
  index->erase(node);
  set.constraints[slot] = nullptr;
  --set.constraint_count;
  ++set.constraint_holes;
  if (set.constraint_count == 0) {
    set.constraints = set.constraint_block;
    set.constraint_holes = 0;
    return;
  }
  while (set.constraints[0] == nullptr) {
    ++set.constraints;
    --set.constraint_holes;
  }
  while (set.constraints[set.constraint_count + set.constraint_holes - 1] == nullptr) --set.constraint_holes;
  if (set.constraint_holes > set.constraint_count) move_live_entries(set, set.constraints);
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
  constraint_holes = 0;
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
    move_live_entries(*this, block, block, grown);
    constraint_capacity = grown;
  } else if (constraints + constraint_count + constraint_holes >= constraint_block + constraint_block_size) {
    // Room within the capacity, but the end has reached the end of the block: the entries go back
    // to its front.
    move_live_entries(*this, constraint_block);
  }
  int slot = constraint_count + constraint_holes;
  if (constraint_index != nullptr && !constraint_index->covers(*this, slot)) {
    // The stamps have moved past the tree: the array is closed up and numbered again.
    if (constraint_holes > 0) move_live_entries(*this, constraints);
    constraint_index->renumber(*this);
    slot = constraint_count;
  }
  constraints[slot] = node;
  ++constraint_count;
  if (constraint_index != nullptr) constraint_index->append(*this, node, slot);
  else if (constraint_count >= kIndexedFrom) index_all(*this);
}

void zrv2_pointer_set::remove_constraint(ZRV2_v_node* node) {
  if (node == nullptr || constraints == nullptr || constraint_count == 0) return;
  const int i = constraint_position(node);
  const bool in_place = 4 * constraint_count > 3 * constraint_capacity || constraint_capacity < 3;
  if (in_place && i < 0) return;
  if (i >= 0) {
    if (constraint_index != nullptr) punch_hole(*this, node);
    else close_gap(*this, i);
  }
  // Out of place the array shrinks whether or not the node is present. Its block stays: the smaller
  // capacity is what counts from now on (the next growth starts from it), and a new block per shrink
  // would put an allocation of the whole array on every few removals from a large record.
  if (!in_place) constraint_capacity = std::max(2, 7 * constraint_capacity / 8);
  drop_index_when_small(*this);
}

ZRV2_v_node* zrv2_pointer_set::constraint_at(int index) const {
  if (index < 0 || index >= constraint_count) return nullptr;
  if (constraint_holes == 0) return constraints[index];
  return constraints[constraint_index->slot_of_live(*this, index)];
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
  for (int i = 0; i < constraint_count + constraint_holes; ++i) {
    ZRV2_v_node* node = constraints[i];  // null: a hole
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
  for (int i = 0; i < constraint_count + constraint_holes; ++i) {
    ZRV2_v_node* node = constraints[i];  // null: a hole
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
  for (int i = 0; i < constraint_count + constraint_holes; ++i) {
    ZRV2_v_node* dimension = constraints[i];  // null: a hole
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
