#include "sets/help_point_side_gate.h"

#include "nodes/d_node.h"

int zrv2_help_point_side_gate(ZRV2_d_node* node, int mode, int report, int use_home_ends) {
  (void)mode;
  (void)report;
  (void)use_home_ends;
  if (node == nullptr) return 1;
  // The half-space agreement of the node's help points decides: any disagreement (whole
  // constraint or either end) is a help point on the wrong side.
  int x = 0, p = 0, q = 0;
  node->half_space_agreement(&x, &p, &q);
  // PROVISIONAL: an EQUAL_DISTANCE's partner pair (its third and fourth half-space codes, with the
  // second data) is not tested: the side rules of ZRV2_d_node::half_space_agreement read the node's
  // own pair only, and no form of them takes another pair; only the own half spaces are tested, on
  // the current ends.
  return x != 0 || p != 0 || q != 0 ? 0 : 1;
}
