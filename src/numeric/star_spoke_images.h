#pragma once
// Images of a geometry across one symmetry or pattern star, seen from one of the star's spokes: the
// searches of the numerical subdiagram that carry a relation between two geometries over to their
// mirrored or patterned copies. Both only read the graph.

class ZRV2_g_node;
class ZRV2_h_node;

// The geometry that stands for `node` on the other side of the star of `spoke` (a SYMMETRY or
// PATTERN end link): its mirror image about the symmetry axis (with `active_only`, only through
// active spokes), or its reference node for the pattern instance between the spoke's owner and its
// star partner, or `node` itself when it lies on the pattern's axis. Null when there is none or the
// spoke is of another kind.
ZRV2_g_node* zrv2_image_across_spoke(ZRV2_h_node* spoke, ZRV2_g_node* node, int active_only);

// 1 when `node` is its own image across the star of `spoke`: coincident with the symmetry axis, or on
// the axis of the pattern (a line along a linear pattern, a point or circle at a circular pattern's
// centre); 0 otherwise.
int zrv2_on_spoke_axis(ZRV2_h_node* spoke, ZRV2_g_node* node);

// 1 when one of `node`'s own PATTERN constraints starts at it (first end) and belongs to `star`; a
// spoke that is still unresolved while its star holds only its positional part does not count.
int zrv2_has_pattern_star(ZRV2_g_node* node, ZRV2_g_node* star);

// Whether a line patterned through `star` is taken in the opposite sense: among the identity cluster
// of the line's original, the first other member that carries the star decides, 1 when the
// original's direction turns clockwise onto that member's (their cross product is negative); 0 when
// no member carries the star.
int zrv2_pattern_turning_offset(ZRV2_g_node* line, ZRV2_g_node* star);
