#pragma once
// Point figure rules of the redundancy passes: figures drawn with equal distances, parallel and
// perpendicular lines, tangent lines, circles and symmetry stars, recognised from one geometry (nearly
// always a POINT) through class numbers and constraints alone. Each body releases with PRUNED the one
// constraint of the figure the others imply and answers how many it released (or merged). The
// helpers at the top are the small graph queries these bodies share.

#include <cstdint>

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_auto_reset_flag;
template <class T>
class ZRV2_stack;
class ZRV2_node;

// ---- helpers ----
// A LINE through A on which some geometry of B's (positive) identity class lies; null when none.
ZRV2_g_node* zrv2_line_through_point(ZRV2_g_node* a, ZRV2_g_node* b);
// The axis of a SYMMETRY star of A whose partner is of B's class and which passes through K's class;
// null when none.
ZRV2_g_node* zrv2_symmetry_axis_through(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* k);
// 1 when some POINT on A is of one class with a COINCIDENT partner of B and one of K.
int zrv2_three_lines_concurrent(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* k);
// Keeps the first entry of each group number and releases every later entry of the same number;
// released entries become null. Answers the number released.
std::uint32_t zrv2_release_group_duplicates(std::uint32_t n, ZRV2_d_node** entries);

// ---- rectangle and step figures ----
std::uint32_t zrv2_prune_translated_equal_distances(ZRV2_g_node* p);
std::uint32_t zrv2_prune_equal_step_chain(ZRV2_g_node* p);
std::uint32_t zrv2_prune_square_distances(ZRV2_g_node* p);
std::uint32_t zrv2_prune_congruent_right_chains(ZRV2_g_node* p);
std::uint32_t zrv2_prune_diagonal_frame_distance(ZRV2_g_node* p);

// ---- parallel hexagons ----
// Release mode with a null mode pointer, merge mode with any other.
std::uint32_t zrv2_parallel_hexagon_equalities(ZRV2_g_node* p, const void* mode);
std::uint32_t zrv2_prune_parallel_hexagons(ZRV2_g_node* p);

// ---- ladders and repeated rectangles ----
std::uint32_t zrv2_prune_equal_ladders(ZRV2_g_node* p);
// One ladder step from the pair (A, B) on the base line L; 1 when it or a step below released something.
int zrv2_ladder_search(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* l, ZRV2_g_node* a0, ZRV2_flag& flag,
                       ZRV2_stack<ZRV2_node>& path, ZRV2_d_node* ref, ZRV2_g_node* ka, ZRV2_g_node* kb);
std::uint32_t zrv2_prune_repeated_rectangles(ZRV2_g_node* p, ZRV2_flag& flag);
std::uint32_t zrv2_repeated_rectangle_visit(ZRV2_g_node* p, ZRV2_flag& flag, ZRV2_g_node* g1, ZRV2_g_node* g2,
                                            ZRV2_g_node* g3, ZRV2_g_node* g4, ZRV2_g_node* k1, ZRV2_g_node* k2);

// ---- symmetric figures around a circle ----
std::uint32_t zrv2_prune_symmetric_tangent_chain(ZRV2_g_node* k0);
std::uint32_t zrv2_prune_symmetric_tangent_sides(ZRV2_g_node* p);
std::uint32_t zrv2_prune_symmetric_chord_incidence(ZRV2_g_node* p);
std::uint32_t zrv2_prune_bisector_incidence(ZRV2_g_node* p);

// ---- tangent lines and points on circles ----
std::uint32_t zrv2_prune_corner_tangent_distances(ZRV2_g_node* p);
std::uint32_t zrv2_prune_inscribed_chain_distance(ZRV2_g_node* p);
std::uint32_t zrv2_prune_tangent_point_incidence(ZRV2_g_node* p);
std::uint32_t zrv2_prune_circle_ring_distance(ZRV2_g_node* p);

// ---- equal distances implied by symmetry ----
std::uint32_t zrv2_prune_double_symmetry_distance(ZRV2_g_node* p);
std::uint32_t zrv2_prune_mirrored_axis_distance(ZRV2_g_node* p);
