#include "sets/help_point_side_gate.h"

#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/d_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Whether the half-space codes a constraint carries agree with the configuration it is in: any
// disagreement (the whole constraint or either end) is a help point on the wrong side.
bool sides_agree(ZRV2_d_node* node) {
  int x = 0, p = 0, q = 0;
  node->half_space_agreement(&x, &p, &q);
  return x == 0 && p == 0 && q == 0;
}

}  // namespace

int zrv2_help_point_side_gate(ZRV2_d_node* node, int mode, int report, int use_home_ends) {
  (void)mode;
  (void)report;
  (void)use_home_ends;
  if (node == nullptr) return 1;
  if (!sides_agree(node)) return 0;
  // An EQUAL_DISTANCE also asks sides of its second pair (C, D). Once the constraint is expanded the
  // pair is held by the group member made for it, which carries the pair's two codes and the
  // configuration the pair is solved in; before that the pair has no configuration to test against.
  if (node->kind == EQUAL_DISTANCE && node->as_equal_distance_d_node() != nullptr) {
    auto* const equal = static_cast<ZRV2_equal_dimension_d_node*>(node->as_equal_distance_d_node());
    ZRV2_equal_d_node* const partner = equal->second_member;
    if (partner != nullptr && partner != static_cast<ZRV2_d_node*>(node) && !sides_agree(partner)) return 0;
  }
  return 1;
}
