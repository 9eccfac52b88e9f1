#pragma once
// The restricted motions that explain how one geometry moved between the solved state and the
// comparison state, given its supports (ordered by node id): a turn about a support point, a line
// rolling on a curve, a translation on a circle about a support point and a motion along the tangent
// of a curve the geometry touches are enquiries of the node itself (ZRV2_g_node::find_*); a straight
// translation along a direction the supports give is answered here. Each answers yes or no and, on
// yes, a centre or a unit direction; on no the output stays as preset. Read-only: every phase
// switch is scoped.

#include <vector>

#include "foundation/values/vector_2d.h"

class ZRV2_g_node;

// The motion `motion` runs along or across a direction that the supports give: a line support of
// the single search, a help-point tangent of a curve support, the bisector of two line supports or
// the line through two point supports of the pairwise searches. `p0`, `p6` are the moving
// geometry's reference points in the two states (null for a LINE).
bool zrv2_translation_direction(const ZRV2_vector_2d& motion, const std::vector<ZRV2_g_node*>& single,
                                const std::vector<ZRV2_g_node*>& full, const std::vector<ZRV2_g_node*>& angle,
                                const ZRV2_vector_2d* p0, const ZRV2_vector_2d* p6, ZRV2_vector_2d& direction);
// The stand-alone distance tests: the distance of point `a` to a moving line, and between two
// moving points, is the same in both states. `difference` receives the measured change.
bool zrv2_keeps_line_distance(const ZRV2_vector_2d& a, const ZRV2_vector_2d& l0, const ZRV2_vector_2d& d0,
                              const ZRV2_vector_2d& l6, const ZRV2_vector_2d& d6, double size, double& difference);
bool zrv2_keeps_point_distance(const ZRV2_vector_2d& a0, const ZRV2_vector_2d& a6, const ZRV2_vector_2d& p0,
                               const ZRV2_vector_2d& p6, double size, double& difference);
