#pragma once
// Scaling centres of the scalable group nodes: the centre that a two-dimensional pattern reference
// gives, and the point of a centre node.

class ZRV2_g_node;
class ZRV2_v_node;
struct ZRV2_vector_2d;

// The centre node that the pattern reference (or the value node's pattern) leads to; 1 with *centre
// written, else 0 (the caller then takes its own centre). Either argument may be null.
int zrv2_find_scaling_centre(ZRV2_g_node* reference, ZRV2_v_node* value_node, ZRV2_g_node** centre);
// The reference point of the centre node's geometry; 0 (out untouched) without one.
int zrv2_scaling_centre_point(ZRV2_g_node* centre, ZRV2_vector_2d* out);
