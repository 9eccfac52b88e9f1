// Biconnected components of the constraint graph.

#include "graph/components.h"

#include <vector>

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
  // The links and cluster nodes of every open level, each level's own at the end: a level's range
  // starts where its parent's ends and is dropped when the level is left.
  std::vector<ZRV2_h_node*> links;
  std::vector<ZRV2_g_node*> cluster;
  ZRV2_stack<ZRV2_g_node> work;  // gather_cluster's nodes still to look at
};

// One cluster level of the depth-first build: what the recursive step kept in its frame.
struct build_level {
  ZRV2_g_node* g;
  int depth;
  ZRV2_component* current;
  ZRV2_v_node* via;
  ZRV2_component_list* blocks;
  std::size_t link_base;  // this level's links are [link_base, next)
  std::size_t next;       // one past the next link to examine (the links gathered last come first)
  std::size_t cluster_base;
};

// The node, then the node it was split from and its attached nodes with theirs, depth first, each
// once under the flag; the links of each node's constraints that carry the relation bit (and pass the
// filter) in list order. A work stack in place of a call per step.
void gather_cluster(ZRV2_g_node* start, build_state& state, ZRV2_flag& flag) {
  const std::uint32_t bit = state.relation_bit >= 0 && state.relation_bit < 32 ? (1u << state.relation_bit) : 0u;
  state.work.clear();
  state.work.push(start);
  while (state.work.count() != 0) {
    ZRV2_g_node* const g = state.work.pop();
    if (g == nullptr || flag.is_marked(g)) continue;
    flag.mark(g);
    state.cluster.push_back(g);
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_v_node* const v = link->node();
      ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
      if (d == nullptr || (d->relation_bits & bit) == 0) return;
      if (state.filter != nullptr && state.filter->accepts(v) == 0) return;
      state.links.push_back(link);
    });
    // Pushed in reverse, so that the split original comes first and the attached nodes follow in order.
    int attached = 0;
    while (g->attached_node(attached) != nullptr) ++attached;
    while (attached-- > 0) state.work.push(g->attached_node(attached));
    if (ZRV2_g_node* const original = g->get_split_original()) state.work.push(original);
  }
}

// Opens the level of g: its component list, its cluster numbered with the depth.
void enter_level(ZRV2_g_node* g, build_state& state, std::vector<build_level>& levels, int depth,
                 ZRV2_component* current, ZRV2_v_node* via) {
  std::uint32_t* const pool = zrv2_walk::pool_of(g);
  auto* const blocks = new ZRV2_component_list(state.lists, pool, g);
  const std::size_t link_base = state.links.size();
  const std::size_t cluster_base = state.cluster.size();
  {
    ZRV2_flag flag(pool);
    gather_cluster(g, state, flag);
    for (std::size_t i = state.cluster.size(); i-- > cluster_base;) {
      ZRV2_g_node* const n = state.cluster[i];
      flag.clear_mark(n);
      n->order_number = depth;
      state.visited.push(n);
    }
    flag.release();
  }
  levels.push_back({g, depth, current, via, blocks, link_base, state.links.size(), cluster_base});
}

// Closes the innermost level: blocks that reach above its cluster join the block it hangs in.
void leave_level(build_state& state, std::vector<build_level>& levels) {
  build_level& level = levels.back();
  ZRV2_component_list* const blocks = level.blocks;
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
    if (level.current != nullptr) level.current->merge(reaching_up.at(i));
  if (blocks->head == nullptr) static_cast<ZRV2_node*>(blocks)->erase();
  if (level.current != nullptr)
    for (std::size_t i = level.cluster_base; i < state.cluster.size(); ++i) level.current->nodes.push(state.cluster[i]);
  state.links.resize(level.link_base);
  state.cluster.resize(level.cluster_base);
  levels.pop_back();
}

// Depth first over the clusters, on a stack of levels of its own: a chain of clusters as long as a
// host likes costs no call depth.
void build_from(ZRV2_g_node* start, build_state& state) {
  std::vector<build_level> levels;
  enter_level(start, state, levels, 1, nullptr, nullptr);
  while (!levels.empty()) {
    build_level& level = levels.back();
    if (level.next == level.link_base) {
      leave_level(state, levels);
      continue;
    }
    ZRV2_h_node* const link = state.links[--level.next];
    ZRV2_v_node* const v = link->node();
    if (v == level.via || v->is_renormalise() != 0) continue;
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (far == nullptr) continue;
    const int d = far->order_number;
    if (d == 0) {
      auto* const block = new ZRV2_component(level.blocks, zrv2_walk::pool_of(level.g), level.depth);
      block->constraints.push(link);
      const int depth = level.depth + 1;
      enter_level(far, state, levels, depth, block, v);  // `level` is not used past this point
    } else if (d < level.depth && level.current != nullptr) {
      level.current->constraints.push(link);
      if (d < level.current->low) level.current->low = d;
    }
  }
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
  build_state state{relation_bit, &lists, filter, {}, {}, {}, {}};
  build_from(start, state);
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
