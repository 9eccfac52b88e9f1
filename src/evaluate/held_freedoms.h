#pragma once
// The freedoms that a dimension system holds back around constructive resolution: geometry held
// fixed and help parameters switched to driven, released in stages by the resolve loop. Owned by
// its system; holds no node, only pointers to nodes of that system.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_p_node;
class ZRV2_idimension_system;

class ZRV2_held_freedoms {
 public:
  explicit ZRV2_held_freedoms(ZRV2_idimension_system* system_) : system(system_) {}
  ZRV2_held_freedoms(const ZRV2_held_freedoms&) = delete;
  ZRV2_held_freedoms& operator=(const ZRV2_held_freedoms&) = delete;

  // Empties both stacks (their storage is kept).
  void clear() {
    held_geometry.clear();
    held_parameters.clear();
  }

  // Runs the pattern hold and the tangent help-parameter hold; true when either held anything.
  bool collect();
  // Releases the held help parameters, then the held geometry one at a time, with a resolve pass
  // after each; `final_flag` goes to the last pass. The outcome of the passes is not reported.
  void release(int final_flag);

  ZRV2_stack<ZRV2_g_node> held_geometry;    // geometry held fixed
  ZRV2_stack<ZRV2_p_node> held_parameters;  // help parameters switched to driven
  ZRV2_idimension_system* system;           // owner; not owned
};
