#pragma once
// Steps of the symmetry rule's passes (the passes themselves are declared in symmetry_passes.h): the
// tests and sub-rules that recognise what a mirrored pair about an axis implies. A sub-rule answers 1
// when it added or released a constraint (or merged classes) and 0 otherwise; a test answers a bool.
// Adding goes to the list given (the internal constraint list); a null list selects prune mode where
// a sub-rule has one.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
struct ZRV2_vector_2d;
template <class T>
class ZRV2_stack;

// ---- Two axes of one pair, mirrored pairs along or across the axis ----
// N has the one mirror image P about two axes A and B: the axes are one line or perpendicular, or
// N is its own image.
int zrv2_resolve_double_axis(ZRV2_g_node* n, ZRV2_g_node* p, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list);
// Two mirrored geometries of one direction: perpendicular to the axis (lying across it, which makes
// the spoke REDUNDANT) or parallel to it (lying along it).
int zrv2_prune_symmetry_parallel_pair(ZRV2_d_node* spoke, ZRV2_d_node_list* list);
// Current directions: the pair lies across the axis rather than along it.
bool zrv2_symmetry_pair_across_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x);
// Two lines of one class, or joined through identities and plain distances between lines.
bool zrv2_lines_joined_by_distance_chain(ZRV2_g_node* l, ZRV2_g_node* m, ZRV2_flag& mark);
// A geometry tied by one kind of constraint to both mirrored geometries lies on the axis (or its
// centre does); answers the number of constraints added.
int zrv2_prune_symmetry_shared_neighbour(ZRV2_d_node* spoke, ZRV2_d_node_list* list);
int zrv2_shared_neighbour_on_axis(ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x,
                                  ZRV2_d_node_list* list);
bool zrv2_line_angle_to_axis_known(ZRV2_g_node* c, ZRV2_g_node* x);
bool zrv2_mirror_pair_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x);
bool zrv2_is_mirror_transferable_kind(ZRV2_d_node* d);
bool zrv2_fixed_reference_direction(ZRV2_g_node* line, ZRV2_vector_2d& out);

// ---- Star pairs ----
int zrv2_prune_symmetry_composed_mirror(ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list);
int zrv2_prune_symmetry_tangent_circle_lines(ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list);
int zrv2_prune_symmetry_tangent_line_pair(ZRV2_g_node* g, ZRV2_g_node* e, ZRV2_g_node* d, ZRV2_g_node* c,
                                          ZRV2_d_node_list* list);
int zrv2_prune_symmetry_concentric_circles(ZRV2_d_node* spoke, ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b,
                                           ZRV2_d_node_list* list);
bool zrv2_equal_distances_differ_in_sense(ZRV2_h_node* s, ZRV2_h_node* t, ZRV2_g_node* a, ZRV2_g_node* b,
                                          ZRV2_g_node* b_circle, ZRV2_g_node* e_circle);
int zrv2_prune_symmetry_spline_points(ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list);
int zrv2_prune_symmetry_derived_curves(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* x, ZRV2_d_node_list* list);
int zrv2_prune_symmetry_conic_points(ZRV2_d_node* spoke, ZRV2_d_node_list* list);

// ---- Spline pairs and chords ----
int zrv2_symmetric_splines_by_control_points(ZRV2_g_node* s, ZRV2_g_node* d, ZRV2_d_node_list* list);
int zrv2_symmetric_splines_by_conditions(ZRV2_g_node* s, ZRV2_g_node* d, ZRV2_d_node_list* list);
int zrv2_symmetric_splines_from_points(ZRV2_g_node* s, ZRV2_g_node* d, ZRV2_stack<ZRV2_g_node>& p,
                                       ZRV2_stack<ZRV2_g_node>& q, ZRV2_d_node_list* list);
int zrv2_prune_symmetry_chords_of_line(ZRV2_g_node* line, ZRV2_d_node_list* list);
bool zrv2_chord_points_same_side(ZRV2_g_node* p3, ZRV2_g_node* f, ZRV2_g_node* w, ZRV2_g_node* v, ZRV2_g_node* m);

// ---- Co-located pairs, mirrored constraints, point pairs ----
int zrv2_pair_colocated_geometries(ZRV2_d_node* spoke, ZRV2_d_node_list* list);
bool zrv2_circles_mirror_compatible(ZRV2_g_node* u, ZRV2_g_node* v, ZRV2_g_node* axis);
bool zrv2_configuration_allows_mirror(ZRV2_d_node* d);
int zrv2_prune_symmetry_lines_meeting_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_d_node_list* list);
int zrv2_prune_symmetry_tangent_points(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_d_node_list* list);

// ---- Shared axes, equidistant lines, circle radii ----
int zrv2_prune_symmetry_tangent_circle_radius(ZRV2_g_node* circle, ZRV2_d_node_list* list);

// ---- Coincidence sub-rules of the dispatcher ----
int zrv2_prune_symmetry_point_reflection_lines(ZRV2_d_node* c, ZRV2_d_node_list* target);
int zrv2_prune_symmetry_perpendicular_chords(ZRV2_d_node* c, ZRV2_d_node_list* target);
int zrv2_prune_symmetry_equal_chord_axes(ZRV2_d_node* spoke, ZRV2_d_node_list* target);
int zrv2_parallel_joining_lines(ZRV2_g_node* n, ZRV2_g_node* b, ZRV2_g_node* n_image, ZRV2_g_node* g,
                                ZRV2_d_node_list* target);

// ---- Prune-mode sub-rules: star clusters, crossing lines, ellipse points ----
void zrv2_prune_symmetry_star_coincidences(ZRV2_d_node* c);
void zrv2_collect_star_cluster_lines(ZRV2_g_node* n, ZRV2_stack<ZRV2_h_node>* stack, ZRV2_flag& mark,
                                     ZRV2_g_node* origin, ZRV2_h_node* skip, ZRV2_g_node* reference_axis);
int zrv2_prune_symmetry_crossing_lines(ZRV2_d_node* spoke);
void zrv2_prune_symmetry_ellipse_points(ZRV2_d_node* spoke);
