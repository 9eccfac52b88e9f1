#pragma once
// The sub-rules of the circle and ellipse rule set (tail rule 17). Each recognises one theorem about
// circles, points on circles and tangent lines and marks PRUNED the one constraint the theorem makes
// implied; none adds a constraint or merges classes. The driver (zrv2_prune_circle_ellipse_rules)
// visits each identity cluster once and keeps the release stacks and the release mark R: a
// constraint carrying R was released earlier in the same run but still counts for the sub-rules that
// collect with R.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

// ---- Points on a circle and a line (run per point cluster) ----
int zrv2_prune_point_circle_line(ZRV2_g_node* p, ZRV2_stack<ZRV2_d_node>* first_released,
                                 ZRV2_stack<ZRV2_d_node>* second_released);
void zrv2_prune_thales_point(ZRV2_g_node* p);

// ---- Tangent circles on a common normal (release mark R) ----
void zrv2_prune_tangent_pair_on_common_normal(ZRV2_g_node* c0, const ZRV2_flag& r,
                                              ZRV2_stack<ZRV2_d_node>* third_released);
void zrv2_prune_equal_circles_around_circle(ZRV2_g_node* c0, const ZRV2_flag& r);
void zrv2_prune_equal_circles_along_line(ZRV2_g_node* l, const ZRV2_flag& r);
// The LINE through points a and b, seen with R; the incidences of a and b on it go to the outputs.
ZRV2_g_node* zrv2_find_line_through_centres(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag& r, ZRV2_h_node** at_a,
                                            ZRV2_h_node** at_b);
// Both points outside (or on) circle c0, or both inside it, within the linear resolution.
bool zrv2_centres_on_same_side(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c0);

// ---- Regular polygons in a circle ----
void zrv2_prune_inscribed_regular_polygons(ZRV2_g_node* c0);

// ---- Circle tangency rules (per circle C0) ----
void zrv2_prune_circle_at_tangent_point(ZRV2_g_node* c0);
void zrv2_prune_mirrored_tangent_line(ZRV2_g_node* c0);
void zrv2_prune_tangent_at_centre_point(ZRV2_g_node* c0);
void zrv2_prune_concentric_point_between_tangents(ZRV2_g_node* c0);
void zrv2_prune_tangent_circles_by_chord(ZRV2_g_node* c0);
// Reads its own gate from c0's counts record: at least 3 tangencies and 3 circles.
void zrv2_prune_tangent_at_concentric_contact(ZRV2_g_node* c0);
void zrv2_prune_common_tangent_line(ZRV2_g_node* c0);
void zrv2_prune_concentric_tangent_on_normal(ZRV2_g_node* c0);

// ---- Circle constructions (per circle C0) ----
void zrv2_prune_four_circle_ring(ZRV2_g_node* c0);
void zrv2_prune_reflected_radius_circle(ZRV2_g_node* c0);
// Reads its own gate from c0's counts record: at least 3 circles.
void zrv2_prune_circles_centred_on_circle(ZRV2_g_node* c0);
void zrv2_prune_circle_centred_on_tangent_circle(ZRV2_g_node* c0);

// ---- Ellipse rules (per ellipse cluster E without end extensions; each needs E's centre point) ----
// An ellipse whose geometry carries an end extension at either end; the ellipse rules skip it.
bool zrv2_ellipse_has_end_extension(ZRV2_g_node* e);
// Whether a curve parameter of an ellipse lies nearest a major-axis vertex (0, pi) rather than a
// minor-axis one (pi/2, 3pi/2); exactly pi/4 counts towards the minor vertex.
bool zrv2_nearest_major_vertex(double theta);
// Q on E, on a line through the centre and a point P of E (Q is P's antipode), and on an ellipse F
// concentric with E that P lies on: Q's incidence with F is implied.
void zrv2_prune_ellipse_antipode_on_concentric(ZRV2_g_node* e);
// A circle concentric with E and tangent to it at vertices, and a point P of E on the circle and on a
// line along (across) the axis, both nearest major (minor) vertices: P on the circle is implied.
void zrv2_prune_ellipse_vertex_circle(ZRV2_g_node* e);
// Tangents of a fixed direction parallel or perpendicular to the first one found touching at a
// vertex touch at vertices too: their contacts' incidences with the axis lines are implied.
void zrv2_prune_ellipse_directed_tangents(ZRV2_g_node* e);
// A concentric ellipse touched by a tangent across E's axis mirrored about an axis through the
// centre, with a point of E mirrored about that axis onto it: the tangency of E and F is implied.
void zrv2_prune_concentric_ellipse_by_mirror(ZRV2_g_node* e);
// A contact of E found again through a tangent mirrored about an axis: the contact's incidence with
// its tangent is implied.
void zrv2_prune_ellipse_tangent_by_mirror(ZRV2_g_node* e);
// A tangent L of E touching at P and perpendicular to an axis line M through the centre: P on M.
void zrv2_prune_ellipse_axis_contact(ZRV2_g_node* e);
// Parallel tangents touching at P1 and P2 with the line P1P2 through the centre: P2 on its tangent
// is implied (and, when P2 is P1's mirror image about the perpendicular axis through the centre,
// P2 on E as well).
void zrv2_prune_ellipse_parallel_tangents(ZRV2_g_node* e);
void zrv2_prune_ellipse_mirrored_antipode(ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_g_node* d, ZRV2_g_node* c0,
                                          ZRV2_g_node* e);
// Concentric aligned ellipses through a common point on an axis line: their tangency is implied.
void zrv2_prune_concentric_ellipse_vertex(ZRV2_g_node* e);
// A circle concentric with E meets it in centrally symmetric points: Q on E and on the circle lies on
// the line through the centre and P.
void zrv2_prune_ellipse_circle_antipode(ZRV2_g_node* e);
