#pragma once
// The side record of a dimension system's curve cache passes: the control points (and a conic's
// rho) of the splines and conics that a pass saved, so that a later pass can put them back after
// work that may reshape the curves, such as the analysis run for a constraint balance. Owned by the
// system through its spare pointer slot (see the accessors below). An entry is matched to a live node and its geometry
// and never followed on its own, so a curve erased in between is simply not restored.

#include <unordered_map>

#include "foundation/containers/point_array.h"

class ZRV2_g_node;
class ZRV2_idimension_system;
class ZRV2_geometry;

class ZRV2_curve_cache_record {
 public:
  struct entry {
    ZRV2_geometry* geometry = nullptr;  // the curve the data were read from; compared, not followed
    double rho = 0.0;                   // a conic's shape weight; 0 for a spline
    ZRV2_small_point_array points;      // untransformed control points
  };

  // The entry of `node` when it was saved from `geometry`; null otherwise.
  entry* find(ZRV2_g_node* node, ZRV2_geometry* geometry);
  // The entry of `node`, made (or re-bound to `geometry`) when missing.
  entry& slot(ZRV2_g_node* node, ZRV2_geometry* geometry);
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

 private:
  // Looked up only: the passes walk the node lists in their own order.
  std::unordered_map<ZRV2_g_node*, entry> entries_;
};

// The record of a system, kept in the system's spare pointer slot; null when none is held.
ZRV2_curve_cache_record* zrv2_curve_cache_record(const ZRV2_idimension_system* system);
// Installs `record` (owned by the system from now on; may be null), deleting the one held before.
void zrv2_set_curve_cache_record(ZRV2_idimension_system* system, ZRV2_curve_cache_record* record);
// Takes the record off the system; the caller owns it.
ZRV2_curve_cache_record* zrv2_take_curve_cache_record(ZRV2_idimension_system* system);
