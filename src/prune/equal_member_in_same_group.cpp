// Which member of one group joins G to H's class, given the group by the member joining A to B's class.

#include "prune/equal_member_in_same_group.h"

#include "prune/equal_distance_common.h"

using namespace zrv2_eqd;

ZRV2_d_node* zrv2_equal_member_in_same_group(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* g, ZRV2_g_node* h) {
  if (a == nullptr || b == nullptr || g == nullptr || h == nullptr) return nullptr;
  ZRV2_g_node* group = nullptr;
  for (const Link& k : equality_links_of(a)) {
    if (one_class(k.far, b)) {
      group = group_of(k.d);
      break;
    }
  }
  if (group == nullptr) return nullptr;
  for (const Link& k : equality_links_of(g))
    if (group_of(k.d) == group && one_class(k.far, h)) return k.d;
  return nullptr;
}
