#pragma once
// Symmetry spread to neighbours: a neighbour G of a mirrored geometry A and a neighbour H of its
// mirror image B, tied to A and B by like constraints that leave G no freedom its mirror image
// would not have, are mirror images too; a SYMMETRIC constraint between them about the same axis is
// added and examined in turn. Two circles tied to A and B in a mirrored way have equal radii.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_resolve_record;

// Adds EQUAL_RADIUS between mirrored circle neighbours of the star of `spoke` and releases the
// second tie; answers the number added.
int zrv2_prune_axis_symmetric_curves_equal_radius(ZRV2_d_node* spoke, ZRV2_d_node_list* internal);
// Adds SYMMETRIC between mirrored neighbours of the star of the first SYMMETRY spoke and pushes each
// new star's AXIS_SYMMETRY spoke on `work`; answers the number added.
int zrv2_propagate_symmetry_to_neighbours(ZRV2_d_node* first_spoke, ZRV2_d_node_list* internal,
                                          ZRV2_stack<ZRV2_d_node>& work);

// A further mirrored pair of ties: k5 at g (far end N) and k6 at h (far end R) with N the mirror image
// of R about x, neither in the classes named. False when none.
bool zrv2_find_mirrored_neighbour_pair(ZRV2_d_node** k5, ZRV2_d_node** k6, bool allow_angular, ZRV2_g_node* g,
                                       ZRV2_g_node* h, ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* l,
                                       ZRV2_g_node* m);
// Circles k1, k2 (or with `centres` their centre points) tied like A and B to a mirrored pair.
bool zrv2_find_mirrored_circle_ties(ZRV2_g_node* k1, ZRV2_g_node* k2, ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b,
                                    bool centres);
// The directions of g and h mirror each other about x by their classes.
bool zrv2_mirror_directions_agree(ZRV2_g_node* g, ZRV2_g_node* h, ZRV2_g_node* x);
// g has a star about x's class whose partner is an ellipse tangent to h, outside the classes named.
bool zrv2_has_tangent_ellipse_mirror(ZRV2_g_node* g, ZRV2_g_node* h, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* l,
                                     ZRV2_g_node* m, ZRV2_g_node* n, ZRV2_g_node* r, ZRV2_g_node* x);
// The fixed geometry behind p1, p2 and q1, q2 (through identities) places the two pairs along
// parallel or collinear offsets; true when any of the four is not fixed.
bool zrv2_fixed_pairs_parallel(ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_g_node* q1, ZRV2_g_node* q2);
// Two ties with free help points (both flagged 0x20) meet their geometry at one point.
bool zrv2_help_parameters_agree(ZRV2_h_node* u, ZRV2_h_node* v);
// The help parameter of the record's tie on its second geometry (B): the data's help point there,
// else the one placed against the first geometry. False when none can be placed.
bool zrv2_tangency_help_parameter(const ZRV2_resolve_record& record, double& t);
// The ties r1 (of H) and r2 (of G) meet the ellipse l, which lies on the axis x, at mirrored places
// as far as A tells: the contact of l with A searched from r1's help parameter and from the mirror
// image of r2's is one point of l. True when a parameter or a search is missing.
bool zrv2_ellipse_tangency_mirrors(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, ZRV2_g_node* a,
                                   ZRV2_g_node* l, ZRV2_g_node* x);
