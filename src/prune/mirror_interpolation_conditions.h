#pragma once
// Mirroring a pair of interpolation conditions of two mirrored splines of one definition: the
// geometries the conditions pass through are mirror images about the axis.

class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_ic_node;

// Conditions of one type: their points are made mirror images about x (a point that is its own image
// is put on x), their lines likewise, by internal constraints added to `list` under the symmetry
// guards. Conditions without geometry (derivative, curvature and direction values) add nothing.
// 1 when a constraint was added.
int zrv2_mirror_interpolation_conditions(ZRV2_ic_node* cp, ZRV2_ic_node* cq, ZRV2_g_node* x, ZRV2_d_node_list* list);
