// The fixed representative of a relation class. The search is depth first in link order with a
// visit mark; it keeps its own frame stack instead of recursing, so a long chain of constraints
// cannot exhaust the machine stack. It reads only the open end links of each node (the ones counted
// active), and stops at the end of them.

#include "prune/fixed_representative_cache.h"

#include <cstddef>
#include <vector>

#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

namespace {

bool carries(const ZRV2_d_node* d, std::int32_t bit) {
  return d != nullptr && bit >= 0 && bit < 32 && (d->relation_bits & (1u << bit)) != 0;
}

// The open end links of g, in list order.
void open_links(ZRV2_g_node* g, std::vector<ZRV2_h_node*>& out) {
  out.clear();
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) { out.push_back(link); });
}

}  // namespace

zrv2_fixed_representative_cache::zrv2_fixed_representative_cache(std::int32_t relation_bit)
    : relation_bit_(relation_bit), representatives_(7) {
  representatives_.push_back(nullptr);
}

bool zrv2_fixed_representative_cache::qualifies(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  switch (g->kind()) {
    case kGKindNumber:
    case kGKindVector:
    case kGKindStarNode:
    case kGKindChain:
    case kGKindNotGeometry:
    case kGKindHxbLoopHubNode:
      return false;
    default:
      return g->fixity == kFixityFixed;
  }
}

ZRV2_g_node* zrv2_fixed_representative_cache::find(ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  int position = 0;
  if (!index_.find(node->get_id(), &position)) {
    fill(node);
    if (!index_.find(node->get_id(), &position)) return nullptr;
  }
  return static_cast<ZRV2_g_node*>(representatives_.at(position));
}

void zrv2_fixed_representative_cache::fill(ZRV2_g_node* node) {
  if (node == nullptr) return;
  ++fills_;
  ZRV2_auto_flag mark(zrv2_walk::pool_of(node));
  std::vector<ZRV2_g_node*>& visited = visited_;
  visited.clear();
  ZRV2_g_node* found = nullptr;
  if (zrv2_walk::usable(mark)) {
    std::size_t depth = 0;  // frames_[0, depth) are the current path
    const auto enter = [&](ZRV2_g_node* g) -> bool {
      visited.push_back(g);
      mark.mark(g);
      if (qualifies(g)) {
        found = g;
        return true;
      }
      if (depth == frames_.size()) frames_.emplace_back();
      frame& f = frames_[depth++];
      f.next = 0;
      open_links(g, f.links);
      return false;
    };
    if (!enter(node)) {
      while (depth > 0 && found == nullptr) {
        frame& f = frames_[depth - 1];
        if (f.next >= f.links.size()) {
          --depth;
          continue;
        }
        ZRV2_h_node* const link = f.links[f.next++];
        if (!carries(zrv2_walk::constraint_of(link), relation_bit_)) continue;
        ZRV2_g_node* const far = zrv2_walk::far_node(link);
        if (far == nullptr || mark.is_marked(far)) continue;
        if (enter(far)) break;
      }
    }
  }
  int position = representatives_.index_of(found);
  if (position < 0) {
    representatives_.push_back(found);
    position = representatives_.size() - 1;
  }
  for (ZRV2_g_node* g : visited) {
    index_.insert(g->get_id(), position);
    mark.clear_mark(g);
  }
}
