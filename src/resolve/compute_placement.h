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
