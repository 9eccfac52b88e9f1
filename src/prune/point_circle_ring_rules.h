#pragma once
// Circle rules of the point-circle pass: figures of equal-distance members, tangencies, coincidences
// and concentric circles at one circle X in which one constraint follows from the others. Each
// releases that constraint PRUNED and answers how many it released.

class ZRV2_g_node;

int zrv2_prune_equal_ring_gaps(ZRV2_g_node* circle);
int zrv2_prune_mirrored_ring_point(ZRV2_g_node* circle);
int zrv2_prune_tangent_circle_centre_track(ZRV2_g_node* circle);
int zrv2_prune_parallel_chord_paths(ZRV2_g_node* circle);
int zrv2_prune_symmetric_chord_chain(ZRV2_g_node* circle);
int zrv2_prune_equal_circle_corner_tangency(ZRV2_g_node* circle);
