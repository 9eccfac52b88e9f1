#pragma once
// Where a set's fixed members stand: a set that answers fixed for two fixed points at one place can
// still turn about that place, so the set-cut tests and the set's moves ask whether its fixed points
// are apart.

class ZRV2_g_node;
class ZRV2_set_g_node;

// The set's fixed public members (fixed in their own right): the first fixed point met, whether every
// fixed point lies within `linear` of it, and whether a fixed member other than a point (or a point
// without geometry) is among them.
struct zrv2_set_fixed_points {
  ZRV2_g_node* first = nullptr;
  bool one_place = true;
  bool other_kinds = false;
};
zrv2_set_fixed_points zrv2_fixed_points_of_set(ZRV2_set_g_node* set, double linear);
