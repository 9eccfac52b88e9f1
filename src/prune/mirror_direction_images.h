#pragma once
// Direction images through the symmetries of a geometry: the symmetry-chain step that carries the
// direction of one mirrored pair onto the partners of further symmetries about axes of a known angle.

class ZRV2_d_node_list;
class ZRV2_g_node;

// x is one geometry of a pair mirrored about `axis`, y its partner. Add mode (a list): adds the
// implied PARALLEL constraints into the list; prune mode (null): reduces the symmetries they make
// redundant. 1 when anything was added or reduced.
int zrv2_mirror_direction_images(ZRV2_g_node* x, ZRV2_g_node* axis, ZRV2_g_node* y, ZRV2_d_node_list* list);
