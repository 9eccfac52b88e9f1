// The fixed representative of a relation class. The search is depth first in link order with a
// visit mark; it keeps its own frame stack instead of recursing, so a long chain of constraints
// cannot exhaust the machine stack. It reads only the open end links of each node (the ones counted
// active), and stops at the end of them.

#include "prune/fixed_representative_cache.h"

#include <cstddef>

#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

namespace {

bool carries(const ZRV2_d_node* d, std::int32_t bit) {
  return d != nullptr && bit >= 0 && bit < 32 && (d->relation_bits & (1u << bit)) != 0;
}

// Appends the open end links of g, in list order.
template <class Links>
void append_open_links(ZRV2_g_node* g, Links& out) {
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) { out.push_back(link); });
}

}  // namespace

zrv2_fixed_representative_cache::zrv2_fixed_representative_cache(std::int32_t relation_bit)
    : relation_bit_(relation_bit), representatives_(7) {
  representatives_.push_back(nullptr);
}

bool zrv2_fixed_representative_cache::qualifies(ZRV2_g_node* g) {
  return g != nullptr && !zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed;
}

ZRV2_g_node* zrv2_fixed_representative_cache::find(ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  const int* position = index_.find(node->get_id());
  if (position == nullptr) {
    fill(node);
    position = index_.find(node->get_id());
    if (position == nullptr) return nullptr;
  }
  return static_cast<ZRV2_g_node*>(representatives_.at(*position));
}

void zrv2_fixed_representative_cache::fill(ZRV2_g_node* node) {
  if (node == nullptr) return;
  ++fills_;
  ZRV2_auto_flag mark(zrv2_walk::pool_of(node));
  auto& visited = visited_;
  visited.clear();
  links_.clear();
  frames_.clear();
  ZRV2_g_node* found = nullptr;
  if (zrv2_walk::usable(mark)) {
    // frames_ is the current path; the links of its last frame run to the end of links_.
    const auto enter = [&](ZRV2_g_node* g) -> bool {
      visited.push_back(g);
      mark.mark(g);
      if (qualifies(g)) {
        found = g;
        return true;
      }
      frames_.push_back({links_.size(), links_.size()});
      append_open_links(g, links_);
      return false;
    };
    if (!enter(node)) {
      while (!frames_.empty() && found == nullptr) {
        frame& f = frames_.back();
        if (f.next >= links_.size()) {
          while (links_.size() > f.first) links_.pop_back();
          frames_.pop_back();
          continue;
        }
        ZRV2_h_node* const link = links_[f.next++];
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
    index_.assign(g->get_id(), position);
    mark.clear_mark(g);
  }
}
