#pragma once
// Mirror images of one constraint through the symmetries at its ends, followed recursively: when A and
// B are joined by a constraint and a symmetry maps A to A' and B to B' (or leaves one of them in place
// because it is its own mirror image: it lies on the axis, or is a line across it), A' and B' are
// implied to be joined by the same kind of constraint. Prune mode marks PRUNED the existing images
// that the source implies; add mode creates the implied images as internal constraints.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_dimension;
class ZRV2_help_point;
struct ZRV2_vector_2d;
class ZRV2_d_node_list;
class ZRV2_flag;
class ZRV2_g_node;

// Budget units one level of the propagation takes from the dimension system's recursion budget.
inline constexpr int kMirrorPropagationBudget = 1200;

// Runs the propagation for D in prune mode; K, when given, carries the run's mark for the whole run
// and so is never pruned. Every mark set is cleared before it returns.
void zrv2_prune_constraint_mirrors(ZRV2_d_node* d, ZRV2_d_node* keep);

// One level of the propagation from the pair (n1, n2) of D's kind and equality-group number. The
// visited stacks are parallel (first ends, second ends) and never popped during a run; `results`
// receives every constraint the run marked with `mark` (the caller clears them). A null list selects
// prune mode. 1 when anything was pruned or added at this level or below.
int zrv2_propagate_constraint_mirrors(ZRV2_d_node* d, int kind, int group, ZRV2_g_node* n1, ZRV2_g_node* n2,
                                      ZRV2_stack<ZRV2_g_node>& visited_firsts, ZRV2_stack<ZRV2_g_node>& visited_seconds,
                                      ZRV2_stack<ZRV2_d_node>& results, ZRV2_flag& mark, ZRV2_d_node_list* list);

// 1 when the image F may stand for the source D about the axis: equal solution-choice codes 0 or 1
// (3 only when both have help points); with different codes, F's configuration class 0 or matching
// tangent sides.
int zrv2_mirror_configuration_matches(ZRV2_d_node* d, ZRV2_d_node* f, ZRV2_g_node* axis);
int zrv2_mirrored_tangent_side_matches(ZRV2_d_node* d, ZRV2_d_node* f, ZRV2_g_node* axis);
int zrv2_mirrored_help_parameters_match(ZRV2_d_node* d, ZRV2_d_node* f, ZRV2_d_node* first_spoke,
                                        ZRV2_d_node* second_spoke);

// The source's help point on g (g's reference point without one) mirrored about the line through g
// parallel to the axis, then moved with g onto its image: stored as h's position when h is given,
// and in *out. Always 1.
int zrv2_mirror_help_point(ZRV2_g_node* g, ZRV2_g_node* image, ZRV2_g_node* axis, ZRV2_d_node* source,
                           ZRV2_help_point* h, ZRV2_vector_2d* out);
// For the image pair (m1, m2) of the source constraint of `kind` and `group` from n1 to n2: a new
// help-point dimension whose help points are the source's mirrored onto the images; null when the
// source has no help point on either end (the image then takes none either). The caller owns it
// until a constraint takes it.
ZRV2_dimension* zrv2_mirrored_help_point_dimension(ZRV2_g_node* n1, ZRV2_g_node* n2, ZRV2_g_node* axis, ZRV2_g_node* m1,
                                                   ZRV2_g_node* m2, int kind, int group);
