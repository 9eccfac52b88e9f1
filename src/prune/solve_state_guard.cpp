/*
 * Lends the nodes' order words to a numerical solve: the constructor moves them into a list of
 * node and value pairs, and the destructor replays that list backwards.
 */
#include "prune/solve_state_guard.h"

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"

namespace {

// Calls f on every member of a circular node list, once.
template <class F>
void for_members(ZRV2_node_list* list, F&& f) {
  ZRV2_node* const head = list != nullptr ? list->head : nullptr;
  for (ZRV2_node* m = head; m != nullptr;) {
    ZRV2_node* const next = m->next;
    f(m);
    m = next;
    if (m == head) break;
  }
}

}  // namespace

zrv2_solve_state_guard::zrv2_solve_state_guard(ZRV2_idimension_system* system) {
  ZRV2_manager_globals* const context = system != nullptr ? system->context() : nullptr;
  // Any switch value but 1 leaves word_ null, which tells the destructor to restore nothing.
  if (context == nullptr || zrv2_read_word(&context->pass_switch) != 1) return;
  word_ = &context->pass_switch;
  const auto save = [this](ZRV2_node* node) {
    saved_.emplace_back(node, node->order_number);
    node->order_number = 0;
  };
  for_members(&system->unknown_list, [&](ZRV2_node* node) {
    save(node);
    auto* const g = static_cast<ZRV2_g_node*>(node);
    const int kind = g->kind();
    // Goes one level deep: a set inside a set has its members saved only if it is itself in the
    // unknown list.
    if (kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet)
      for_members(g->member_list(), save);
  });
  zrv2_switch_off(word_);
}

zrv2_solve_state_guard::~zrv2_solve_state_guard() {
  if (word_ == nullptr) return;
  zrv2_switch_on(word_);
  // Newest first, because a node reached twice is saved twice: with order word 5 the pairs hold 5,
  // then 0, and writing 5 last recovers it.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) it->first->order_number = it->second;
}
