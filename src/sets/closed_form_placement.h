#pragma once
// Closed-form placement of one geometry from the constraints acting on it, the engine of the set
// resolvers and of the compute-phase placement. Every routine works on copies, writes the motion of
// the moved geometry into the caller's transform and answers 2 placed, 1 placed at a lower level,
// 0 not possible; the caller applies the transform.

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_transform_2d;
class ZRV2_idimension_system;
class ZRV2_manager_globals;

// One constraint; `star_set` is the compound node on whose behalf the routine runs, or null.
int zrv2_resolve_by_one_link(ZRV2_h_node* link, int solution, int follow, int mode, ZRV2_transform_2d& out,
                             ZRV2_g_node* star_set);
// Two constraints.
int zrv2_resolve_by_two_links(ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int follow, int mode,
                              ZRV2_transform_2d& out, ZRV2_g_node* star_set);
// An ELLIPSE by two constraints.
int zrv2_resolve_ellipse_by_two_links(ZRV2_g_node* ellipse, ZRV2_h_node* l1, ZRV2_h_node* l2, int follow,
                                      ZRV2_transform_2d& out);
// A circle whose radius is still free, by two constraints.
int zrv2_resolve_free_circle_by_two_links(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution,
                                          int follow, ZRV2_transform_2d& out, ZRV2_g_node* star_set);
// A POINT by three constraints.
int zrv2_resolve_point_by_three_links(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int solution,
                                      ZRV2_transform_2d& out, ZRV2_idimension_system* system,
                                      ZRV2_manager_globals* context);
// A CIRCLE or FIXED_RADIUS_CIRCLE by three constraints.
int zrv2_resolve_circle_by_three_links(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                       int solution, int follow, ZRV2_transform_2d& out, ZRV2_g_node* star_set);
// An ELLIPSE by a DISTANCE, an ANGLE and a CONCENTRIC.
// 1 when the node's centre is settled: a settled point, or a curve whose centre point is settled.
int zrv2_has_settled_centre(ZRV2_g_node* node);
// 1 when the distance link of an ellipse held by a concentric (partner fc), a distance (partner d)
// and an angle (partner a) is measured along an axis of the turned ellipse: d a line across the
// ellipse's direction class, or a point (a circle's centre) on the angle's line through fc.
int zrv2_ellipse_concentric_chirality(ZRV2_g_node* ellipse, ZRV2_g_node* fc, ZRV2_g_node* d, ZRV2_g_node* a);
int zrv2_resolve_ellipse_by_three_links(ZRV2_g_node* ellipse, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                        ZRV2_transform_2d& out);
// A POINT that is the centre of two midpoint stars (two spoke pairs).
int zrv2_resolve_point_by_two_midpoint_stars(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_h_node* l4,
                                             ZRV2_transform_2d& out);
// Placement of a resolved set (state 1 ordinary, 2 a free-circle cluster placed through
// `reference_circle`) by one, two or three of its governing links.
int zrv2_resolved_set_place_one(int state, ZRV2_h_node* l1, int solution, int choice, int translating,
                                ZRV2_g_node* reference_circle, ZRV2_transform_2d& out);
int zrv2_resolved_set_place_two(int state, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int choice, int translating,
                                ZRV2_g_node* reference_circle, ZRV2_transform_2d& out);
int zrv2_resolved_set_place_three(int state, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int solution,
                                  int choice, ZRV2_g_node* reference_circle, ZRV2_transform_2d& out);

// ---- place1 ----
class ZRV2_d_node;
// Motion of the link's far geometry since the start, for the follow step: 1 found, 0 none.
int zrv2_prior_motion_of_link(ZRV2_h_node* link, ZRV2_transform_2d& out, int degree);
// Combined prior motion of two links (halfway between both when both have one): 1 found, 0 none.
int zrv2_prior_motion_of_two_links(ZRV2_transform_2d& out, ZRV2_h_node* l1, ZRV2_h_node* l2);
// Link class by the measured kind of the link's constraint (a COINCIDENT or TANGENT measures a
// DISTANCE, a PARALLEL or PERPENDICULAR an ANGLE): 0 DISTANCE, 1 ANGLE, 2 SYMMETRY, 3 AXIS_SYMMETRY,
// 4 CONCENTRIC, 5 PATTERN at an instance, 6 PATTERN at the pattern node, 7 and 8 the equal relative
// transform spokes, 9 a minimum DISTANCE, 10 any other kind or no constraint.
int zrv2_classify_link(ZRV2_h_node* link);
// 1 when far is a LINE of the same or the opposite direction class as the ellipse (a distance to it
// is met by one axis radius).
int zrv2_far_line_aligned(ZRV2_g_node* ellipse, ZRV2_g_node* far);
// The two mode words of a two-link pair: for a LINE placed by a DISTANCE (or DIRECTED_DISTANCE) and an
// ANGLE to lines, the constraints' per-end half-space codes (the distance's first-end code and the
// angle's second-end code; both codes of the distance when the angle comes first); else 0 and 0.
void zrv2_two_link_mode_words(ZRV2_h_node* l1, ZRV2_h_node* l2, int* word1, int* word2);
// The direction reference of a point placed by two DISTANCE links to two circles of its own
// equivalence class: the LINE that the circles' centre points are both COINCIDENT with (the line of
// centres), whose direction tells the two intersections apart as the circles move. Null when the
// nodes are not such a point and circles, a centre point is missing or no line joins both centres.
class ZRV2_geometry;
ZRV2_geometry* zrv2_two_distance_help_geometry(ZRV2_g_node* node, ZRV2_g_node* other, ZRV2_g_node* far1,
                                               ZRV2_g_node* far2);
// The start shift of a POINT held by an equal-distance member onto a POINT at its place: when the
// member's group holds exactly two members whose constraints each have a star joining two geometries
// with centre points (c11, c12 and c21, c22), the point, lying in the equivalence class of one of
// the four centres, is moved by the offset between the partners of that centre's pair (c11: c12 - c22,
// c12: c11 - c21, c21: c22 - c12, c22: c21 - c11, the first match in that order). 1 with out set,
// else 0 and out untouched.
int zrv2_shift_by_equal_distance_centres(ZRV2_h_node* link, ZRV2_geometry* moved, ZRV2_geometry* b,
                                         ZRV2_transform_2d& out);
// 1 for the mirror and pattern link classes 2, 5 and 6.
int zrv2_is_mirror_or_pattern_class(int link_class);
// 1 when the constraint's target value can be read.
int zrv2_target_value_readable(ZRV2_d_node* d);
// Entry adapters by placement class: one link (classes 1 and 2), two links (class 1 plain, class 2
// a circle whose radius may be free), three links (class 2 a circle, else a POINT).
int zrv2_resolve_links_1(int placement_class, ZRV2_h_node* link, int solution, int follow, int mode,
                         ZRV2_transform_2d& out);
int zrv2_resolve_links_2(int placement_class, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int follow, int mode,
                         ZRV2_g_node* circle, ZRV2_transform_2d& out);
int zrv2_resolve_links_3(int placement_class, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int solution,
                         int follow, ZRV2_g_node* circle, ZRV2_transform_2d& out);
// Placements on behalf of a star set (the set maps partner and moved copies onto its representative):
// one link; two links (with `radius_free` an EQUAL_RADIUS link hands its far node to
// take_radius_from and the other link places alone, else a free-radius circle); three links (the
// first EQUAL_RADIUS link hands over its radius and the other two place, else a circle by three).
class ZRV2_star_set_base;
int zrv2_star_set_resolve_1(ZRV2_star_set_base* set, ZRV2_h_node* link, int solution, ZRV2_transform_2d& out);
int zrv2_star_set_resolve_2(ZRV2_star_set_base* set, ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution,
                            ZRV2_transform_2d& out, int radius_free);
int zrv2_star_set_resolve_3(ZRV2_star_set_base* set, ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2,
                            ZRV2_h_node* l3, int solution, ZRV2_transform_2d& out);
// ---- end place1 ----
// ---- midpoint stars (place3) ----
class ZRV2_geometry;
// Prior motion of a midpoint star member from its partners' motions. Centre flag 1: g one end, n the
// centre being moved, e the other end; the centre follows half the ends' motion. Centre flag 0: g the
// end being moved, n the centre, e the other end; the end follows twice the centre's motion less the
// other end's. Written into out (left unchanged when neither partner moved for flag 1).
void zrv2_midstar_prior_motion(int centre_flag, ZRV2_geometry* g, ZRV2_geometry* n, ZRV2_geometry* e,
                               ZRV2_transform_2d& out);
// The half-space code for a MIDSTAR_END spoke: the other end spoke's attribute when this spoke's is
// 1, else 3 minus it.
int zrv2_midstar_alignment(ZRV2_d_node* spoke);
// A midpoint-star centre from its two ends (MIDSTAR_CEN link) / an end from the centre and the other
// end (MIDSTAR_END link).
int zrv2_resolve_midpoint_by_ends(ZRV2_h_node* link, int follow, int mode, ZRV2_transform_2d& out);
int zrv2_resolve_midpoint_end(ZRV2_h_node* link, int follow, int mode, ZRV2_transform_2d& out);
// A centre by its MIDSTAR_CEN link and one more constraint; an end by its MIDSTAR_END link and one more.
int zrv2_resolve_midpoint_with_link(ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int mode, ZRV2_transform_2d& out);
int zrv2_resolve_midpoint_end_with_link(ZRV2_h_node* l1, ZRV2_h_node* l2, int solution, int follow, int mode,
                                        ZRV2_transform_2d& out);
// Free-radius circles with one midpoint-star link among two.
int zrv2_resolve_free_circle_by_midpoint_centre(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution,
                                                ZRV2_transform_2d& out);
int zrv2_resolve_free_circle_by_midpoint_end(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution,
                                             int follow, int mode, ZRV2_transform_2d& out);
// Circles by three links, one of them a midpoint-star spoke.
int zrv2_resolve_circle_by_midpoint_centre(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                           int solution, ZRV2_transform_2d& out);
int zrv2_resolve_circle_by_midpoint_end(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                        int solution, int follow, int mode, ZRV2_transform_2d& out);
// A circle whose first link carries a PARAMETER_VALUE help point.
int zrv2_resolve_circle_by_parameter_value(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, int solution,
                                           ZRV2_transform_2d& out);
// Numerical fallback for three links: a local subdiagram seeded at the node. 2 or 1 solved, 0 not.
int zrv2_resolve_by_local_subdiagram(ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int follow);
// ---- end midpoint stars (place3) ----
