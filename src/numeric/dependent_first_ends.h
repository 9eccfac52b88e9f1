#pragma once

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "resolve/method_choice.h"
#include "zrv/zrv_enums.h"

// The curves that g drives through dependences: for every node that holds g's dependence
// constraints (g's dependence group), the first end of each dependence whose second end is that
// holder, when it is a dependence-first-end other than g. `visit` may be called twice for one curve
// reached through two holders; callers that walk further keep their own marks.
//
// A walk that asks this of every curve it reaches passes one `holders_seen` mark for the whole walk:
// a holder collected for an earlier curve is neither collected again nor walked past (its driven
// curves were handed out then), so a chain of n curves costs n steps, not n * n / 2. Without the
// mark (or with no bit left for it) each call collects the group afresh.
template <class Visit>
void zrv2_for_each_dependent_first_end(ZRV2_g_node* g, Visit&& visit, ZRV2_flag* holders_seen = nullptr) {
  if (g == nullptr) return;
  ZRV2_stack<ZRV2_g_node> holders;
  if (holders_seen != nullptr && zrv2_walk::usable(*holders_seen)) {
    g->collect_dependence_group(holders, *holders_seen);
  } else {
    ZRV2_auto_reset_flag collected(g);
    g->collect_dependence_group(holders, collected);
  }
  for (std::size_t i = holders.count(); i-- > 0;) {
    ZRV2_g_node* const holder = holders.at(i);
    if (holder == nullptr) continue;
    zrv2_walk::for_all_links(holder->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->second_end_node() != holder) return;
      if (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE && d->kind != RESOLVING_DEPENDENCE) return;
      ZRV2_g_node* const first = d->first_end_node();
      if (first != nullptr && first != g && zrv2_is_dependence_first_end(first)) visit(first);
    });
  }
}
