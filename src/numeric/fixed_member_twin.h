#pragma once
// A fixed twin of a set's sole fixed member for one trial solve: an internal fixed POINT or LINE at
// the member's place, in its equivalence class, tied to it by an internal IDENTICAL constraint, while
// the member itself is made free. Ending the record removes the twin and its tie and gives the member
// its fixity back. The record owns the twin and the tie for its lifetime.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_node_list;

class zrv2_fixed_member_twin {
 public:
  // The twin goes into `nodes`, the tie into `constraints`; a member that is neither a POINT nor a
  // LINE, or null lists, get no twin (twin stays null and the member keeps its fixity).
  zrv2_fixed_member_twin(ZRV2_g_node* member, ZRV2_node_list* nodes, ZRV2_node_list* constraints);
  ~zrv2_fixed_member_twin();
  zrv2_fixed_member_twin(const zrv2_fixed_member_twin&) = delete;
  zrv2_fixed_member_twin& operator=(const zrv2_fixed_member_twin&) = delete;

  ZRV2_g_node* member = nullptr;  // not owned
  ZRV2_g_node* twin = nullptr;    // owned until the record ends
  ZRV2_d_node* tie = nullptr;     // owned until the record ends
  int saved_fixity = 0;
};
