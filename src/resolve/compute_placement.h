#pragma once
// The compute-phase request of ZRV2_g_node::evaluate_constraints: five ints filled by the caller, in
// the order pass flag, may-move flag, follow-up flag, trial flag, go-on flag (the fields second_pass,
// choice_permitted, argument, reserved and permit of the node's evaluate_record).

#include "nodes/geometry_node.h"

using zrv2_evaluation_request = ZRV2_g_node::evaluate_record;

// A request as the driver's compute pass and the scaling release build it.
inline zrv2_evaluation_request zrv2_make_evaluation_request(int pass_flag, int may_move, int follow_up, int trial,
                                                            int go_on) {
  zrv2_evaluation_request r;
  r.second_pass = pass_flag;
  r.choice_permitted = may_move;
  r.argument = follow_up;
  r.reserved = trial;
  r.permit = go_on;
  return r;
}

// A star spoke of `node` whose star a symmetric pair or symmetric-pattern set places (its mirrored
// geometries record that group as their resolving owner, and `node` is not of the group): the axis
// or pattern geometry is an input of that group, placed before it, and the spoke is not one of its
// governing constraints. The group re-activates its spoke ends after every compute pass, so the
// spoke must be passed over by the node's placement in the next pass. Only the group's own stars
// count (the pair's star, the set's chain): a star of which `node` is an end, or whose ends the group
// holds in part only (a further pattern step off a set member), governs `node` as any link does.
bool zrv2_spoke_of_star_placed_by_other_group(ZRV2_g_node* node, ZRV2_d_node* d);
