#pragma once
// Circles fitted to three records: a circle A at given distances from points, circles and lines (the
// records' B). On success the centre shift and the radius change go into the output transform. Sides
// are kept as the current positions give them.

class ZRV2_resolve_record;
class ZRV2_transform_2d;
struct ZRV2_vector_2d;

// Circle through three points; 0 when they are (nearly) collinear or coincident. `scale` sets the
// size against which collinearity is judged (relative tolerance `eps`).
int zrv2_circle_through_points(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& p3, double eps,
                               ZRV2_vector_2d& centre, double& radius);
// Circle with s_i n_i . (c - q_i) = r + d_i for three lines (point q_i, unit direction u_i, normal
// n_i = (-u_y, u_x)); 0 when the system is singular or the radius is not positive.
int zrv2_circle_touching_lines(const ZRV2_vector_2d q[3], const ZRV2_vector_2d u[3], const double side[3],
                               const double offset[3], double eps, ZRV2_vector_2d& centre, double& radius);

// Record fits: A the circle (moved), B the partners, value the distance from the circle's curve to
// B (a curve link) or from its centre to B (a centre link). Point-like partners are points, or circles
// the fitted circle keeps its current tangency with (outside, inside, or holding it). Every fit solves
// exactly and takes, of all circles, the one whose centre is nearest the current centre; 1 when that
// circle is a limit case (two solutions coincide), 0 when there is none.
// Three point-like partners (points first in every fit below), two and a line, one and two lines
// (also parallel lines: the centre on their mid-line), three lines.
int zrv2_circle_fit_ppp(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out);
int zrv2_circle_fit_ppl(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out);
int zrv2_circle_fit_pll(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out);
int zrv2_circle_fit_lll(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out);
// Two curve links (r1, r2: point-like or line, point-like first) and the centre at a distance from
// a point or a line (r3). The _pp form takes two point-like partners only.
int zrv2_circle_fit_pp_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                              ZRV2_transform_2d& out);
int zrv2_circle_fit_curves_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                                  ZRV2_transform_2d& out);
