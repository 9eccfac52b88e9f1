#pragma once
// A ladder of mirror pairs about two parallel symmetry axes, whose rungs (segments across an axis)
// and rails (segments parallel to the axes) are equal-distance members: the last rail member that
// the figure repeats goes.

class ZRV2_g_node;

// Run for a POINT P with SYMMETRY constraints; answers the number released.
int zrv2_prune_symmetric_ladder_member(ZRV2_g_node* point);
