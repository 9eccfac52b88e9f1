#pragma once
// Rules that the redundancy pass runs for an open equal-distance member E of the kit-made list rather
// than for a geometry: a regular hexagon whose sides are members of E's group, offsets between fixed
// concentric circles stated twice, and a line pair at an offset curve's distance. Each answers the
// number of constraints it released.

class ZRV2_d_node;
class ZRV2_h_node;

// A regular hexagon H1 ... H6 from E = H1H2: the member of side H4H5 goes.
int zrv2_prune_regular_hexagon_side(ZRV2_d_node* member);
// E states the offset of a circle Y concentric with a fixed circle X: members of E's group between a
// fixed circle of X's current radius and a concentric circle of Y's radius class, on the same side,
// go. E itself is never among them.
int zrv2_prune_fixed_concentric_offsets(ZRV2_d_node* member);
// At end link `end` of E between two curves of one offset family: a member of E's group between a
// line touching the curve and a parallel line through a point of the other curve at the same curve
// point goes.
int zrv2_prune_offset_curve_line_distance(ZRV2_h_node* end);
