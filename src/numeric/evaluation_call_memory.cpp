#include "numeric/evaluation_call_memory.h"

#include <algorithm>

#include "manager/auto_flag.h"
#include "nodes/geometry_node.h"

void ZRV2_evaluated_node_memory::init() {
  mode = 1;
  nodes.clear();
}

void ZRV2_evaluated_node_memory::destroy() { std::vector<ZRV2_g_node*>().swap(nodes); }

int ZRV2_evaluated_node_memory::clear() {
  destroy();
  return 0;
}

void ZRV2_evaluated_node_memory::store(int mode_, int count, ZRV2_g_node* const* nodes_) {
  mode = mode_;
  nodes.clear();
  if (count <= 0 || nodes_ == nullptr) return;
  nodes.assign(nodes_, nodes_ + count);
}

int ZRV2_evaluated_node_memory::compare(int mode_, int count, ZRV2_g_node* const* nodes_) const {
  if (mode_ != mode) return 1;
  if (count != this->count()) return 2;
  if (count <= 0) return 0;
  if (nodes_ == nullptr) return 2;
  // Membership, not order, decides: the remembered nodes carry the mark while the given ones are
  // looked at, and the mark leaves them when the comparison ends. Without a mark bit (no node to
  // take the context from, or the pool spent) nothing is found, so the request counts as other
  // geometry and is stored afresh.
  const auto first = std::find_if(nodes.begin(), nodes.end(), [](ZRV2_g_node* n) { return n != nullptr; });
  ZRV2_auto_reset_flag mark(first != nodes.end() ? *first : nullptr);
  for (ZRV2_g_node* const n : nodes)
    if (n != nullptr && !mark.is_marked(n)) mark.mark(n);
  for (int i = 0; i < count; ++i)
    if (nodes_[i] == nullptr || !mark.is_marked(nodes_[i])) return 2;
  return 0;
}

void ZRV2_evaluated_node_memory::forget_node(ZRV2_g_node* node) {
  nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
}

void ZRV2_move_call_memory::init() {
  destroy();
  kind = 0;
  p1 = 0;
  p2 = 1;
  p3 = 1;
  p4 = 0;
}

void ZRV2_move_call_memory::destroy() {
  std::vector<ZRV2_g_node*>().swap(nodes);
  std::vector<int>().swap(ids);
  std::vector<int>().swap(codes);
}

void ZRV2_move_call_memory::store(int count, ZRV2_g_node* const* nodes_, const int* codes_, int p1_, int p2_, int p3_,
                                  int p4_) {
  p1 = p1_;
  p2 = p2_;
  p3 = p3_;
  p4 = p4_;
  kind = p4_ != 0 ? 5 : 3;
  nodes.clear();
  ids.clear();
  codes.clear();
  if (count <= 0 || nodes_ == nullptr) return;
  // An allocation failure passes on to the caller; the memory is then empty and matches no call.
  nodes.reserve(static_cast<std::size_t>(count));
  ids.reserve(static_cast<std::size_t>(count));
  codes.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    nodes.push_back(nodes_[i]);
    ids.push_back(nodes_[i] != nullptr ? nodes_[i]->get_id() : 0);
    codes.push_back(codes_ != nullptr ? codes_[i] : 0);
  }
}

bool ZRV2_move_call_memory::matches(int last_kind, int last_move_state, int count, ZRV2_g_node* const* nodes_,
                                    const int* codes_, int p1_, int p2_, int p3_) const {
  if (p2_ != p2 || p1_ != p1 || p3_ != p3) return false;
  if (last_kind != 3 && last_kind != 5) return false;
  if (last_move_state < 1 || last_move_state > 3) return false;
  if (count != this->count()) return false;
  if (count > 0 && nodes_ == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const n = nodes_[i];
    if (n != nodes[static_cast<std::size_t>(i)]) return false;
    if ((codes_ != nullptr ? codes_[i] : 0) != codes[static_cast<std::size_t>(i)]) return false;
    if ((n != nullptr ? n->get_id() : 0) != ids[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}
