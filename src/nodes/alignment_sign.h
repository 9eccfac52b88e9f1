#pragma once
// Whether a constraint's alignment code leaves its signs open.

class ZRV2_d_node;

// 1 when the constraint's alignment (zrv2_d_node_sense 2) carries no explicit sign bits (0x40);
// 1 for null.
int zrv2_d_node_alignment_open(ZRV2_d_node* d);

// Rewrites an explicit alignment of a two-geometry constraint without help points on its ends into
// its table form; any other constraint is left alone.
void zrv2_normalise_alignment_signs(ZRV2_d_node* d);
