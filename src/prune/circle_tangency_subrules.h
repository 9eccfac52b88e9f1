#pragma once
// Per-circle sub-rules of the tail rule over tangency configurations around circles. Each takes a
// circle A, prunes what the configuration of equal or concentric circles, lines and points around
// it already implies, and answers what it pruned.

class ZRV2_g_node;

int zrv2_prune_equal_tangents_to_common(ZRV2_g_node* a);
int zrv2_prune_equal_tangents_across_line(ZRV2_g_node* a);
int zrv2_prune_equal_tangents_in_corner(ZRV2_g_node* a);
int zrv2_prune_mutual_centre_coincidence(ZRV2_g_node* a);
int zrv2_prune_swapped_tangents_through_parallel(ZRV2_g_node* a);
int zrv2_prune_mirrored_tangent_lines(ZRV2_g_node* a);
int zrv2_prune_tangent_circle_ring(ZRV2_g_node* a);
int zrv2_prune_parallelogram_centres(ZRV2_g_node* a);
