#include "nodes/dependency_record.h"

#include <algorithm>
#include <memory>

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

void zrv2_pointer_set::clear() {
  delete[] constraints;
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
  if (node == nullptr) return;
  for (int i = 0; i < constraint_count; ++i)
    if (constraints[i] == node) return;
  if (constraints == nullptr) {
    constraints = new ZRV2_v_node*[2];
    constraint_capacity = 2;
    constraint_count = 0;
  } else if (constraint_count >= constraint_capacity) {
    const int grown = std::max(4 * constraint_capacity / 3, constraint_capacity + 1);
    auto* block = new ZRV2_v_node*[grown];
    std::copy(constraints, constraints + constraint_count, block);
    delete[] constraints;
    constraints = block;
    constraint_capacity = grown;
  }
  constraints[constraint_count++] = node;
}

void zrv2_pointer_set::remove_constraint(ZRV2_v_node* node) {
  if (node == nullptr || constraints == nullptr || constraint_count == 0) return;
  if (4 * constraint_count > 3 * constraint_capacity || constraint_capacity < 3) {
    int i = 0;
    while (i < constraint_count && constraints[i] != node) ++i;
    if (i == constraint_count) return;
    std::copy(constraints + i + 1, constraints + constraint_count, constraints + i);
    --constraint_count;
    return;
  }
  const int shrunk = std::max(2, 7 * constraint_capacity / 8);
  auto* block = new ZRV2_v_node*[shrunk];
  int kept = 0;
  bool found = false;
  for (int i = 0; i < constraint_count; ++i) {
    if (!found && constraints[i] == node) {
      found = true;
      continue;
    }
    block[kept++] = constraints[i];
  }
  delete[] constraints;
  constraints = block;
  constraint_capacity = shrunk;
  constraint_count = kept;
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
