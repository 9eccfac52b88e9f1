#pragma once
// Steps of the prune rule of equal-parameter groups (zrv2_prune_equal_parameter_groups, declared
// with the rule library): identical points at a tangent line's intersection, tangency points joined
// with coincidences, tangent chains made direct, and the pairwise check of the members of each
// group in a fixed order (fewer members first, free curves first, older nodes first).

#include <cstdint>

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_heap;
class ZRV2_heap_object;

// Heap order of two group entries: the smaller key rounded to an integer (key + 0.5, truncated)
// comes first, then the smaller node serial number. True when `a` may stay below `b` (`b` first).
bool zrv2_equal_parameter_group_order(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object* b_again,
                                      ZRV2_heap* heap);
// Identical-points rule for the curve. 1 when it added an IDENTICAL.
int zrv2_prune_identical_curve_points(ZRV2_g_node* curve, ZRV2_d_node_list* internal);
// Whether the line meets the curve at one point from the three start parameters.
bool zrv2_curve_meets_line_once(ZRV2_g_node* curve, ZRV2_g_node* line, double a, double f, double b);
// Tangency-point rule for the curve; answers the number of joins.
int zrv2_join_tangency_points(ZRV2_g_node* curve, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                              std::int32_t* group_counter);
// Join step of the tangency-point rule; 1 when joined.
int zrv2_join_tangency_point(ZRV2_g_node* curve, ZRV2_g_node* point, ZRV2_g_node* other, ZRV2_h_node* coincidence,
                             ZRV2_h_node* tangency, ZRV2_d_node* dependence, ZRV2_g_node_list* unknown,
                             ZRV2_d_node_list* internal, std::int32_t* group_counter);
// Whether the coincidence of `coincidence` is the closest to the tangency's help parameter.
bool zrv2_is_closest_coincidence(ZRV2_g_node* curve, ZRV2_h_node* coincidence, ZRV2_h_node* tangency);
// The mirrored-tangent-distance test of the join step.
bool zrv2_has_mirrored_tangent_distance(ZRV2_g_node* curve, ZRV2_g_node* point, ZRV2_g_node* other,
                                        ZRV2_g_node* circle);
// The ellipse's two fixed tangent lines have tangency points at equal distances from their meeting.
bool zrv2_ellipse_has_equal_tangent_lengths(ZRV2_g_node* ellipse);
// Tangent-chain rule for the curve. 1 when it replaced a chain.
int zrv2_prune_tangent_chain(ZRV2_g_node* curve, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                             std::int32_t* group_counter);
// Pair rule for the curve. 1 when it changed something.
int zrv2_prune_equal_parameter_pairs(ZRV2_g_node* curve);
// Dependence rule for the far ends x and y. 1 when a step succeeded.
int zrv2_prune_by_dependence(ZRV2_g_node* x, ZRV2_g_node* y);
// Identity-path rule for the coincidence between x and y. 1 when it released a constraint.
int zrv2_prune_by_identity_path(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_d_node* coincidence);
// Coincidence rule: releases the coincidence and the members it makes redundant. 1 when released.
int zrv2_prune_coincidence_and_members(ZRV2_d_node* coincidence, int group_number);
