// Tests over stacks of constraint end links.

#include "prune/link_tests.h"

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

namespace {

ZRV2_d_node* constraint_at(ZRV2_stack<ZRV2_h_node>& links, std::size_t i) {
  return zrv2_walk::constraint_of(links.at(i));
}

// One equation holds a term in the variables of both nodes.
bool share_equation(ZRV2_g_node* a, ZRV2_g_node* b) {
  // A node paired with itself is refused, because it would trivially share each of its own
  // equations; two constraints driven by one variable node are therefore not reported through this
  // test.
  if (a == nullptr || b == nullptr || a == b || a->cf_links == nullptr || b->cf_links == nullptr) return false;
  bool shared = false;
  zrv2_walk::for_all_links<ZRV2_ap_node>(a->cf_links, [&](ZRV2_ap_node* term_a) {
    // The callback cannot stop the walk, so once a match is found the remaining terms are skipped
    // here.
    if (shared) return;
    const ZRV2_e_node* const ea = static_cast<ZRV2_cf_node*>(term_a)->equation_node();
    // Without this check, a term that has no equation would match a term of b that has none
    // either.
    if (ea == nullptr) return;
    zrv2_walk::for_all_links<ZRV2_ap_node>(b->cf_links, [&](ZRV2_ap_node* term_b) {
      if (static_cast<ZRV2_cf_node*>(term_b)->equation_node() == ea) shared = true;
    });
  });
  return shared;
}

}  // namespace

bool zrv2_links_dependent(ZRV2_stack<ZRV2_h_node>& links) {
  const std::size_t n = links.count();
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_d_node* const d = constraint_at(links, i);
    if (d == nullptr) continue;
    if (ZRV2_g_node* const group = d->get_equal_group_node()) {
      int members = 0;
      // Counting restarts at 0 and includes d itself, so the total does not depend on which member
      // of the group is met first.
      for (std::size_t j = 0; j < n; ++j) {
        ZRV2_d_node* const other = constraint_at(links, j);
        if (other != nullptr && other->get_equal_group_node() == group) ++members;
      }
      // Every open member of the group is here: nothing outside gives the group its value.
      if (members > 0 && members == zrv2_equal_group_open_count(d)) return true;
    }
    if (d->has_variable_link() == 0) continue;
    // Sharing an equation is symmetric, so pairs with an earlier index were already tested.
    for (std::size_t j = i + 1; j < n; ++j) {
      ZRV2_d_node* const other = constraint_at(links, j);
      if (other != nullptr && other->has_variable_link() != 0 &&
          share_equation(d->variable_g_node(), other->variable_g_node()))
        return true;
    }
  }
  return false;
}

bool zrv2_links_hold_flagged(ZRV2_stack<ZRV2_h_node>& links) {
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    if (link != nullptr && link->node() != nullptr && (link->node()->flags & ZRV2_v_node::kHoldFlag) != 0) return true;
  }
  return false;
}

bool zrv2_links_hold_minimum(ZRV2_stack<ZRV2_h_node>& links) {
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_at(links, i);
    if (d != nullptr && d->is_minimum_d_node() != 0) return true;
  }
  return false;
}

bool zrv2_match_star_spokes(ZRV2_stack<ZRV2_h_node>& links, ZRV2_h_node** out) {
  // Index 0 is the newest link; links below the top four are ignored.
  if (links.count() < 4) return false;
  ZRV2_h_node* top[4];
  ZRV2_g_node* stars[4];
  for (int i = 0; i < 4; ++i) {
    top[i] = links.at(static_cast<std::size_t>(i));
    ZRV2_d_node* const d = zrv2_walk::constraint_of(top[i]);
    // A constraint that is no star spoke ends the match at once, so the comparisons below never
    // see a null star.
    stars[i] = d != nullptr && d->is_star_spoke() != 0 ? d->get_star_node() : nullptr;
    if (stars[i] == nullptr) return false;
  }
  // Pair the first link with the one of the same star, the remaining two must share another.
  for (int j = 1; j < 4; ++j) {
    if (stars[j] != stars[0]) continue;
    int k = j == 1 ? 2 : 1;
    // The indices 1, 2 and 3 add up to 6, so l is the one left over: j = 2 gives k = 1 and l = 3.
    int l = 6 - j - k;
    // Failing here is final: a later j with the star of link 0 would mean three links on one star,
    // which cannot form two pairs.
    if (stars[k] != stars[l] || stars[k] == stars[0]) return false;
    // The caller's array needs room for four links and is written only on a match; null asks for
    // the answer alone.
    if (out != nullptr) {
      out[0] = top[0];
      out[1] = top[j];
      out[2] = top[k];
      out[3] = top[l];
    }
    return true;
  }
  return false;
}
