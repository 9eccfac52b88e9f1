// Biconnected components of the constraint graph.

#include "graph/components.h"

#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"

namespace {

struct build_state {
  int relation_bit;
  ZRV2_node_list* lists;
  ZRV2_component_filter* filter;
  ZRV2_stack<ZRV2_g_node> visited;
};

void gather_cluster(ZRV2_g_node* g, build_state& state, ZRV2_flag& flag, ZRV2_stack<ZRV2_h_node>& links,
                    ZRV2_stack<ZRV2_g_node>& nodes) {
  if (g == nullptr || flag.is_marked(g)) return;
  flag.mark(g);
  nodes.push(g);
  const std::uint32_t bit = state.relation_bit >= 0 && state.relation_bit < 32 ? (1u << state.relation_bit) : 0u;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_v_node* const v = link->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr || (d->relation_bits & bit) == 0) return;
    if (state.filter != nullptr && state.filter->accepts(v) == 0) return;
    links.push(link);
  });
  gather_cluster(g->get_split_original(), state, flag, links, nodes);
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = g->attached_node(i);
    if (attached == nullptr) break;
    gather_cluster(attached, state, flag, links, nodes);
  }
}

void build_from(ZRV2_g_node* g, build_state& state, int depth, ZRV2_component* current, ZRV2_v_node* via) {
  std::uint32_t* const pool = zrv2_walk::pool_of(g);
  auto* const blocks = new ZRV2_component_list(state.lists, pool, g);
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_stack<ZRV2_g_node> cluster;
  {
    ZRV2_flag flag(pool);
    gather_cluster(g, state, flag, links, cluster);
    for (std::size_t i = 0; i < cluster.count(); ++i) {
      ZRV2_g_node* const n = cluster.at(i);
      flag.clear_mark(n);
      n->order_number = depth;
      state.visited.push(n);
    }
    flag.release();
  }
  // The links gathered last come first.
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_v_node* const v = link->node();
    if (v == via || v->is_renormalise() != 0) continue;
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (far == nullptr) continue;
    const int d = far->order_number;
    if (d == 0) {
      auto* const block = new ZRV2_component(blocks, pool, depth);
      block->constraints.push(link);
      build_from(far, state, depth + 1, block, v);
    } else if (d < depth) {
      if (current != nullptr) {
        current->constraints.push(link);
        if (d < current->low) current->low = d;
      }
    }
  }
  // Blocks that reach above this cluster belong to the block this cluster hangs in.
  ZRV2_stack<ZRV2_component> reaching_up;
  if (blocks->head != nullptr) {
    ZRV2_node* member = blocks->head;
    do {
      auto* const block = static_cast<ZRV2_component*>(member);
      if (block->low != block->level) reaching_up.push(block);
      member = member->next;
    } while (member != blocks->head);
  }
  for (std::size_t i = reaching_up.count(); i-- > 0;)
    if (current != nullptr) current->merge(reaching_up.at(i));
  if (blocks->head == nullptr) static_cast<ZRV2_node*>(blocks)->erase();
  if (current != nullptr)
    for (std::size_t i = cluster.count(); i-- > 0;) current->nodes.push(cluster.at(i));
}

}  // namespace

void ZRV2_component::merge(ZRV2_component* child) {
  if (child == nullptr || child == this) return;
  while (ZRV2_h_node* const link = child->constraints.pop()) constraints.push(link);
  while (ZRV2_g_node* const n = child->nodes.pop()) nodes.push(n);
  if (child->low < low) low = child->low;
  child->erase();
}

ZRV2_component_list::ZRV2_component_list(ZRV2_node_list* lists, std::uint32_t* pool, ZRV2_g_node* owner_)
    : ZRV2_node_list(), ZRV2_node(lists, pool), owner(owner_) {
  // A new node becomes the head of its list; the lists stand in the order their clusters were reached.
  if (lists != nullptr) move_to_back();
}

void zrv2_build_components(ZRV2_g_node* start, int relation_bit, ZRV2_node_list& lists, ZRV2_component_filter* filter) {
  if (start == nullptr) return;
  ZRV2_manager_globals* const context = start->context;
  if (context != nullptr) zrv2_switch_on(&context->pass_switch);
  build_state state{relation_bit, &lists, filter, {}};
  build_from(start, state, 1, nullptr, nullptr);
  for (std::size_t i = 0; i < state.visited.count(); ++i) state.visited.at(i)->order_number = 0;
  if (context != nullptr) zrv2_switch_off(&context->pass_switch);
}

void zrv2_release_components(ZRV2_node_list& lists) {
  while (lists.head != nullptr) {
    auto* const blocks = static_cast<ZRV2_component_list*>(lists.head);
    while (blocks->head != nullptr) blocks->head->erase();
    static_cast<ZRV2_node*>(blocks)->erase();
  }
}
