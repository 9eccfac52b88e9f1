#pragma once
// Circles fitted to three curve records: a circle A at given distances from three points or three
// lines (the records' B). The fits answer 2 placed, 0 no circle; on success the centre shift and
// the radius change go into the output transform. Sides are kept as the current positions give them.

class ZRV2_resolve_record;
class ZRV2_transform_2d;
struct ZRV2_vector_2d;

// Circle through three points; 0 when they are (nearly) collinear or coincident. `scale` sets the
// size against which collinearity is judged (relative tolerance `eps`).
int zrv2_circle_through_points(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& p3,
                               double eps, ZRV2_vector_2d& centre, double& radius);
// Circle with s_i n_i . (c - q_i) = r + d_i for three lines (point q_i, unit direction u_i, normal
// n_i = (-u_y, u_x)); 0 when the system is singular or the radius is not positive.
int zrv2_circle_touching_lines(const ZRV2_vector_2d q[3], const ZRV2_vector_2d u[3], const double side[3],
                               const double offset[3], double eps, ZRV2_vector_2d& centre, double& radius);

// Record fits: A the circle (moved), B three points / three lines, value the distance from the
// circle's curve to B.
int zrv2_circle_fit_ppp(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out);
// Two points and a line (points first), one point and two lines (point first). Of the two circles
// the one whose centre is nearer the current centre is taken; 1 when the two coincide.
int zrv2_circle_fit_ppl(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out);
int zrv2_circle_fit_pll(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out);
// Two points on the curve (r1, r2) and the centre at a distance from a point or a line (r3): the
// centre runs on the points' bisector; the nearer of two centres is taken.
int zrv2_circle_fit_pp_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                              ZRV2_transform_2d& out);
int zrv2_circle_fit_lll(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out);
