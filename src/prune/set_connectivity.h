#pragma once
// The work record of the set-placement rule (T51): the geometries and sets the walk placed (their
// current transforms turned) and the constraints and stars it used, all with one visit mark. The
// destructor undoes every rotation and clears every mark, so only released constraints remain.

#include <cstdint>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_idimension_system;
class ZRV2_manager_globals;
class ZRV2_node;

// Fixed geometry of an ordinary kind, or a fixed rigid SET with more than one fixed member or whose
// single fixed member is not a POINT, LINE, CIRCLE or FIXED_RADIUS_CIRCLE.
bool zrv2_is_placement_anchor(ZRV2_g_node* g);

class zrv2_set_connectivity_search {
 public:
  zrv2_set_connectivity_search(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
  ~zrv2_set_connectivity_search();
  zrv2_set_connectivity_search(const zrv2_set_connectivity_search&) = delete;
  zrv2_set_connectivity_search& operator=(const zrv2_set_connectivity_search&) = delete;

  // 1 when at least one constraint was released. Nothing without the option SOLVE_ALL_OVER_RIGID
  // or without a set in the list.
  int run();
  void place_from(ZRV2_g_node* g);
  void mark_used(ZRV2_node* n);
  // The star of the spoke and its three spokes.
  void mark_star_used(ZRV2_d_node* spoke);
  std::int32_t released_count() const { return released_; }

 private:
  void mark_placed(ZRV2_g_node* g);
  // A constraint (or star spoke) found between placed geometry: released when it holds.
  void release_if_holding(ZRV2_d_node* k, ZRV2_g_node* far);

  ZRV2_stack<ZRV2_g_node> placed_;  // every geometry or set placed
  ZRV2_stack<ZRV2_node> used_;      // every constraint or star marked used
  ZRV2_auto_flag mark_;
  std::int32_t released_ = 0;
  ZRV2_g_node_list* unknown_;       // not owned
  ZRV2_manager_globals* context_;   // not owned
  ZRV2_idimension_system* system_;  // recursion budget; not owned
};
