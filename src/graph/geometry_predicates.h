#pragma once
// Small predicates on geometry nodes used across the graph analysis and the closed-form resolution.

class ZRV2_g_node;

// 1 for a public node whose geometry's reference kind is 3 (ellipse, parametric, spline, conic and
// the offset and copy curves); 0 otherwise and for null.
int zrv2_is_curve_node(ZRV2_g_node* node);

// 1 for the four dependence kinds: DEPENDENCE, SIMPLE_DEPENDENCE, CP_DEPENDENCE, RESOLVING_DEPENDENCE.
int zrv2_is_dependence_kind(int constraint_kind);

// Drag-type classes: rigid (0, 1, 8, 9), size (2, 3, 4, 8), offset (5), scale factor (6).
int zrv2_is_rigid_drag(int drag_type);
int zrv2_is_size_drag(int drag_type);
int zrv2_is_offset_drag(int drag_type);
int zrv2_is_scale_factor_drag(int drag_type);
