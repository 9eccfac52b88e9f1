/*
 * Tests equal choice codes first, then b's configuration class alone, so argument order matters.
 */
#include "sets/solution_choice.h"

#include "nodes/d_node.h"

bool zrv2_same_solution_choice(ZRV2_d_node* a, ZRV2_d_node* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a->choice_code == b->choice_code && a->choice_code < 2) return true;
  return b->configuration_class() == 0;
}
