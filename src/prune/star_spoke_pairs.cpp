#include "prune/star_spoke_pairs.h"

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/v_node.h"

namespace {

ZRV2_g_node* star_of(ZRV2_h_node* link) {
  if (link == nullptr || link->node() == nullptr) return nullptr;
  ZRV2_d_node* const d = link->node()->to_d_node();
  return d != nullptr ? d->get_star_node() : nullptr;
}

}  // namespace

bool zrv2_match_star_spokes(ZRV2_h_node* const links[4], ZRV2_h_node* pairs[4]) {
  if (links == nullptr) return false;
  ZRV2_g_node* stars[4];
  for (int i = 0; i < 4; ++i) {
    stars[i] = star_of(links[i]);
    if (stars[i] == nullptr) return false;
  }
  // The first link pairs with the first later link of its star; the remaining two must share one.
  for (int j = 1; j < 4; ++j) {
    if (stars[j] != stars[0]) continue;
    const int k = j == 1 ? 2 : 1;
    const int l = 6 - j - k;
    if (stars[k] != stars[l]) continue;
    if (pairs != nullptr) {
      pairs[0] = links[0];
      pairs[1] = links[j];
      pairs[2] = links[k];
      pairs[3] = links[l];
    }
    return true;
  }
  return false;
}
