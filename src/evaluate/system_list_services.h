#pragma once
// Free helpers of the dimension system's list services.

class ZRV2_g_node;
class ZRV2_idimension_system;
template <class T>
class ZRV2_stack;

// The weight that the level numbering before resolution adds for a node of the geometry kind: 10
// for POINT and LINE, 20 for CIRCLE and FIXED_RADIUS_CIRCLE, 0 for CHAIN and for kinds above
// RELATIVE_TRANSFORM (22), 30 for every other kind (negative kinds included).
int zrv2_geometry_kind_weight(int kind);

// The node's under-defined flags word (ZRV_*_UNDERDEFINED bits); 0 for a null node and while the
// word holds -1 (not computed).
int zrv2_underdefined_flags(ZRV2_g_node* node);

// Whether the node's geometry is a CIRCULAR_PATTERN; false for null.
bool zrv2_is_circular_pattern(ZRV2_g_node* node);
// When the system's counts record holds patterned constraints: pushes the CIRCULAR_PATTERN hubs of
// the resolved list (set members included) that carry no pending move (flags word bit 0x20), in list
// order. Answers the number pushed; 0 for a null system.
int zrv2_collect_pattern_hubs(ZRV2_idimension_system* system, ZRV2_stack<ZRV2_g_node>& stack);

// The scaling-centre refresh of a curve that scales as a whole: a SPLINE whose rigidity is SCALABLE
// or UNI_SCALABLE and a CONIC whose rigidity is SCALABLE ask their owner for the centre and keep the
// answer. 1 when the node asked, 0 for any other node (null included).
int zrv2_refresh_rigid_curve_data(ZRV2_g_node* g);
