#pragma once
// Patterned conics and splines. A PATTERN relation between two conics or two splines of one form
// carries every defining point of the first onto the matching defining point of the second. In the
// rule loop the matching defining points get pattern relations of their own (so the point rules see
// them and the curve relation can later be released as implied); in the pattern tail a point
// relation that the curve relation already carries is released, and each group of patterned splines
// keeps one set of natural end conditions.

class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_manager_globals;
template <class T>
class ZRV2_stack;

// For every fully active pattern star between two conics of one form: a PATTERNED relation of the
// star's step between their i-th control points, through the star's pattern, into `list`, unless a
// path through that pattern joins them already. 1 when one was added.
int zrv2_pattern_conic_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list);

// Pattern nodes of the list's LINEAR_PATTERN and CIRCULAR_PATTERN geometries, in list order.
void zrv2_collect_pattern_nodes(ZRV2_g_node_list* unknown, ZRV2_stack<ZRV2_g_node>& out);

// Every spline that is the first instance of a PATTERN relation of one of the list's patterns is
// handed, with its group, to the group rule below.
void zrv2_prune_patterned_spline_groups(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);

// For every spline of the stack that is not defined by interpolation conditions and not met yet: its
// group (the splines reached through identity links and PATTERN relations) keeps the first natural
// end condition at each end of the parameter range; the later ones are PRUNED. Each group once.
void zrv2_prune_spline_instance_groups(ZRV2_stack<ZRV2_g_node>& splines, ZRV2_manager_globals* context);

// The group rule itself: the natural end conditions that the coincident-spline rules also trim.
void zrv2_prune_spline_group_ends(ZRV2_stack<ZRV2_g_node>& group);
