#pragma once
// Symmetries that the direction classes of lines, or chains of other symmetries, already explain.
// A symmetry star carries a direction part and a position part (state 3 both, see the star node);
// where one part is implied the star is reduced by it, and in a few configurations a whole spoke or
// a coincidence goes. The tail entry (zrv2_prune_axis_symmetry_chains) is declared with the rule
// library; the passes below are its steps, in the order it runs them.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;
class ZRV2_loop_stopper_three;
class ZRV2_manager_globals;
class ZRV2_model_statistics;
template <class T>
class ZRV2_stack;

// Evidence kinds of the mirror-chain test.
inline constexpr int kChainCoincidences = 1;      // coincidences of the axis
inline constexpr int kChainAxisStars = 2;         // stars that use the axis as their axis
inline constexpr int kChainSymmetryPairs = 4;     // pairs of symmetries at the axis
inline constexpr int kChainSymmetriesToEnds = 8;  // symmetries of the axis leading to either end
inline constexpr int kChainSymmetriesElsewhere = 16;
inline constexpr int kChainAllEvidence = 255;
inline constexpr int kChainAllButPairs = 251;

// The weight of a SYMMETRY end link: the ids of the geometry and its partner scaled below 1, plus
// 50 for another active constraint straight to the partner (not EQUAL_RADIUS), else 40 when either
// has a support mode, else 23 minus the geometry's kind.
double zrv2_symmetry_link_weight(ZRV2_h_node* link);

// Filters in place, in order: active links whose spoke's star is in the named states.
void zrv2_keep_links_state_2_or_3(ZRV2_stack<ZRV2_h_node>& links);
void zrv2_keep_links_state_1_or_3(ZRV2_stack<ZRV2_h_node>& links);

void zrv2_reduce_line_symmetry_directions(ZRV2_d_node_list* internal);
void zrv2_reduce_parallel_family(ZRV2_g_node* x, ZRV2_g_node* axis, ZRV2_g_node* excluded_star);
void zrv2_reduce_direction_family(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis, int keep_best);
void zrv2_reduce_symmetry_triangles(ZRV2_d_node_list* internal);
void zrv2_reduce_mirrored_networks(ZRV2_d_node_list* internal);
void zrv2_reduce_mirrored_network_symmetries(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis);
void zrv2_reduce_network_axis_symmetries(ZRV2_d_node* axis_spoke);
void zrv2_reduce_perpendicular_axis_stars(ZRV2_d_node* first_spoke);
// The images of x's direction through the symmetries at x whose axes are parallel or perpendicular
// to `axis`: with a list, PARALLELs between the images and y are added to it; without, symmetries
// whose image is already parallel to y are reduced. 1 when anything was added or reduced.
int zrv2_mirror_direction_images(ZRV2_g_node* x, ZRV2_g_node* axis, ZRV2_g_node* y, ZRV2_d_node_list* list);
// Symmetries of centred geometries that repeat another about one axis (f: 1 point-like images, 0
// the others) lose their duplicate part.
void zrv2_reduce_centred_symmetry_duplicates(ZRV2_d_node_list* internal, int point_like);
void zrv2_reduce_centred_symmetry_family(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis, int point_like);
int zrv2_prune_line_symmetry_triangle(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis);
// The first LINE among o's COINCIDENT partners that is perpendicular to `axis` by class.
ZRV2_g_node* zrv2_find_perpendicular_line_through(ZRV2_g_node* o, ZRV2_g_node* axis);
// y is among the lines x's direction reaches through symmetries about axes parallel to `axis`.
int zrv2_is_mirrored_network_member(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis);

// 1 when p and a are shown to be mirror images about x. `acting` also prunes or reduces the
// constraint that gave the evidence, its answer in *out. Each (x, p, a) is examined once per
// stopper; a triple still being examined counts as failure, which ends every cycle.
int zrv2_mirror_chain_test(ZRV2_g_node* x, ZRV2_g_node* p, ZRV2_g_node* a, ZRV2_loop_stopper_three& stopper, int acting,
                           int* out, int evidence);
int zrv2_prune_mirror_chains(ZRV2_d_node* first_spoke);
void zrv2_reduce_double_axis_symmetries(ZRV2_d_node* first_spoke);
void zrv2_prune_symmetry_compositions(ZRV2_d_node_list* internal);
void zrv2_reduce_symmetry_composition(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis);
void zrv2_prune_point_reflection_coincidence(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis);
// Line tangents of curve k mirrored onto tangents of k's image at matching help parameters: the
// mirror star of the lines loses its position part.
void zrv2_reduce_mirrored_tangent_lines(ZRV2_g_node* k);
void zrv2_prune_curve_tangent_symmetries(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                         ZRV2_model_statistics* counts);
