#include "prune/star_spoke_pairs.h"

#include "manager/stack.h"
#include "prune/link_tests.h"

bool zrv2_match_star_spokes(ZRV2_h_node* const links[4], ZRV2_h_node* pairs[4]) {
  if (links == nullptr || pairs == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> stack;
  // The stack answers its newest entry first: push backwards so that links[0] leads the first pair.
  for (int i = 3; i >= 0; --i) stack.push(links[i]);
  return zrv2_match_star_spokes(stack, pairs);
}
