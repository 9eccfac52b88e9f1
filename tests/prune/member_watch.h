#pragma once
// An observer of the over-definition pass that notes, at every rule it runs, whether the
// equal-distance member between each watched pair of geometries (either order) has been released
// PRUNED. The solve that follows may drop the kit-made constraints, so the pass's decisions are read
// while it runs, through the watched geometries' own end links (whichever system's lists hold the
// members then).

#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

class MemberWatch : public ZRV2_prune_observer {
 public:
  MemberWatch(ZRV2_idimension_system* system, std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs)
      : system_(system), pairs_(std::move(pairs)), pruned_(pairs_.size(), false), positions_(pairs_.size(), -1) {
    system_->prune_observer = this;
  }
  ~MemberWatch() override { system_->prune_observer = nullptr; }
  MemberWatch(const MemberWatch&) = delete;
  MemberWatch& operator=(const MemberWatch&) = delete;

  int rule_ran(int position, int answer) override {
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      ZRV2_g_node* const a = pairs_[i].first;
      ZRV2_g_node* const b = pairs_[i].second;
      if (a == nullptr || a->end_links == nullptr) continue;
      ZRV2_node* link = a->end_links->head;
      for (int n = 0; link != nullptr && n < a->end_links->total_count; ++n, link = link->next) {
        ZRV2_h_node* const h = static_cast<ZRV2_h_node*>(link);
        ZRV2_d_node* const d = zrv2_walk::constraint_of(h);
        if (d == nullptr || d->kind != DISTANCE || !zrv2_is_equal_distance_member(d) || d->status != PRUNED) continue;
        ZRV2_g_node* const far = zrv2_walk::far_node(h);
        if ((far == b || zrv2_walk::same_identity_class(far, b)) && !pruned_[i]) {
          pruned_[i] = true;
          positions_[i] = position;
        }
      }
    }
    return answer;
  }
  bool pruned(std::size_t i) const { return pruned_.at(i); }
  // The pass position (zrv2_loop_position / zrv2_tail_position) after whose rule the member was
  // first seen released; -1 when it never was.
  int position(std::size_t i) const { return positions_.at(i); }

 private:
  ZRV2_idimension_system* system_;
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs_;
  std::vector<bool> pruned_;
  std::vector<int> positions_;
};

}  // namespace zrv_test
