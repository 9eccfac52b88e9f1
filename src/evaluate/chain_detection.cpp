// Chain detection: the chain-end test, the walk along a chain and the pass that replaces chains of
// the unknown list by CHAIN nodes.

#include "evaluate/chain_detection.h"

#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/post_solve.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/chain_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// Flags-word bit that makes a point a chain end.
constexpr std::uint32_t kChainEndFlag = 0x20;
// Solve-statistics entry counting the chain nodes made.
constexpr int kChainStatistic = 12;
// Chains shorter than this are left alone.
constexpr int kShortestChain = 4;

using zrv2_node_reads::is_point;

bool is_distance_to_point(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr && d->kind == DISTANCE && is_point(far_node(link));
}

// The system's link and chain-member tests; a node outside any system passes neither.
bool link_test(ZRV2_g_node* at, ZRV2_h_node* link) {
  ZRV2_idimension_system* const system = at != nullptr ? at->dimension_system() : nullptr;
  return system != nullptr && system->chain_link_passes(link);
}
bool chain_member_test(ZRV2_g_node* g) {
  ZRV2_idimension_system* const system = g != nullptr ? g->dimension_system() : nullptr;
  return system != nullptr && system->is_chain_member(g);
}

}  // namespace

bool ZRV2_g_node::collect_chain_links(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  // 1. Held points end every chain through them.
  if ((fixity == kFixityFixed && !zrv2_is_internal_kind(kind())) || containing_set(0) != nullptr ||
      get_value_state(nullptr) == 2 || (flags & kChainEndFlag) != 0) {
    collect_constraints_of_kind(DISTANCE, stack);
    return true;
  }
  // 2. The DISTANCE links to points; of more than two, those that cannot lead on are kept.
  ZRV2_stack<ZRV2_h_node> distances;
  collect_constraints_of_kind(DISTANCE, distances);
  std::size_t kept = 0;
  std::size_t to_points = 0;
  for (std::size_t i = 0; i < distances.count(); ++i)
    if (is_distance_to_point(distances.at(i))) ++to_points;
  for (std::size_t i = distances.count(); i-- > 0;) {
    ZRV2_h_node* const link = distances.at(i);
    if (!is_distance_to_point(link)) continue;
    if (to_points > 2 && constraint_of(link) != excluded && chain_member_test(far_node(link))) continue;
    stack.push(link);
    ++kept;
  }
  // 3. Any other constraint of the cluster that fails the link test ends the chain here.
  ZRV2_stack<ZRV2_h_node> cluster;
  zrv2_collect_cluster_constraints(this, cluster);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_h_node* const link = cluster.at(i);
    if (!is_distance_to_point(link) && !link_test(this, link)) return true;
  }
  return kept > 2 || kept == 1;
}

void ZRV2_g_node::walk_chain(ZRV2_h_node* link, zrv2_chain_record& record, ZRV2_flag& visit) {
  // A chain is as long as the host makes it: the links still to follow wait on a work stack, taken
  // in the order of a depth-first walk (the last link collected at a point first), never on the
  // call stack.
  ZRV2_stack<ZRV2_h_node> pending;
  ZRV2_stack<ZRV2_h_node> onward;
  pending.push(link);
  while (ZRV2_h_node* const l = pending.pop()) {
    ZRV2_g_node* const r = far_node(l);
    ZRV2_d_node* const d = constraint_of(l);
    if (!is_point(r) || d == nullptr) continue;
    onward.clear();
    if (r->collect_chain_links(onward, d)) {
      record.links.push(d);
      record.points.push(r);
      continue;
    }
    if (visit.is_marked(r)) continue;
    record.links.push(d);
    record.points.push(r);
    visit.mark(r);
    for (std::size_t i = 0; i < onward.count(); ++i)
      if (constraint_of(onward.at(i)) != d) pending.push(onward.at(i));
  }
}

void ZRV2_idimension_system::detect_chains(ZRV2_node_list* list, ZRV2_node_list* chains,
                                           ZRV2_manager_globals* kit_context) {
  if (list == nullptr || chains == nullptr) return;
  ZRV2_manager_globals* const ctx = kit_context != nullptr ? kit_context : context();
  {
    ZRV2_auto_reset_flag used(ctx != nullptr ? &ctx->flag_pool : mark_pool);
    if (used.bit() == 0) return;
    ZRV2_node* node = list->head;
    for (int remaining = list->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
      ZRV2_g_node* const p = node->as_g_node();
      if (!is_point(p) || used.is_marked(p)) continue;
      ZRV2_stack<ZRV2_h_node> ends;
      if (!p->collect_chain_links(ends, nullptr)) continue;
      used.mark(p);
      for (std::size_t i = ends.count(); i-- > 0;) {
        zrv2_chain_record record;
        record.points.push(p);
        p->walk_chain(ends.at(i), record, used);
        const int c = record.point_count();
        if (c < kShortestChain) continue;
        ZRV2_g_node* const b = record.points.at(record.points.count() - 1);
        ZRV2_g_node* const e = record.points.at(0);
        if (b->identity_class > 0 && b->identity_class == e->identity_class) {
          // A closed chain of more than four points goes in two halves; one of four stays.
          if (c > kShortestChain) {
            std::vector<ZRV2_d_node*> links;
            std::vector<ZRV2_g_node*> points;
            for (std::size_t k = record.links.count(); k-- > 0;) links.push_back(record.links.at(k));
            for (std::size_t k = record.points.count(); k-- > 0;) points.push_back(record.points.at(k));
            zrv2_split_chain(links.data(), points.data(), c, chains, &statistics, &statistics.solve_state, ctx);
          }
          continue;
        }
        auto* const chain = new ZRV2_chain_g_node(chains, &statistics, ctx);
        chain->reset_for_evaluation(0);
        chain->take_chain(record);
        if (ctx != nullptr) ctx->add_statistic(kChainStatistic, 1.0);
      }
    }
    // The flag unmarks every point it marked when it ends.
  }
  while (chains->head != nullptr) chains->head->move_to_list(list, nullptr);
}
