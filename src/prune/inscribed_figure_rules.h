#pragma once
// Rules for a circle K that carries points: an equilateral triangle inscribed in K, equal radial
// segments between K and a concentric circle, and a regular five-pointed star inscribed in K. Each
// recognises the figure from COINCIDENT constraints and equal-distance members and releases what the
// figure makes implied; each answers the number it released.

#include "manager/stack.h"

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

int zrv2_prune_inscribed_triangle(ZRV2_g_node* circle);
int zrv2_prune_radial_segments(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& coincident);
int zrv2_prune_inscribed_pentagram(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& coincident);
// One step round a star from inner point X: an outer (marked) point b on a member of X, and the next
// inner (unmarked) point f on a member of b in the same group. The line X-b must be `first`, the line
// X-f `second` and the line b-f `third`, each where given; where one is not given the line found is
// written to its output. The next inner point, with b in *outer; null when there is none.
ZRV2_g_node* zrv2_next_star_vertex(ZRV2_g_node* x, const ZRV2_flag& marks, ZRV2_g_node* first, ZRV2_g_node* second,
                                   ZRV2_g_node* third, ZRV2_g_node** outer, ZRV2_g_node** first_out,
                                   ZRV2_g_node** second_out, ZRV2_g_node** third_out);
