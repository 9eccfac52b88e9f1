#pragma once
// Probe seeds of the freedom analysis: for probe index a, the contexts a marker names are reset and
// their first derivatives receive the derivative of the probe motion (entry k = freedom k of the
// context's geometry; rotation entries divided by the context's rotation scale). The constraints'
// freedom functions then read those contexts, one matrix column per probe. A probe index or kind
// pair a seed does not handle leaves the reset contexts at zero.

#include "foundation/values/vector_2d.h"

struct ZRV2_derivative_context;

// One marked geometry G with its partner M: a = 0, 1 moves both along x, y; a = 2 turns both (entry 1
// of a LINE, entry 2 otherwise).
void zrv2_foa_seed_one_point(int a, ZRV2_derivative_context& g, ZRV2_derivative_context& m);
// Both points slide together along the unit direction of the LINE of `line`.
void zrv2_foa_seed_along_line(ZRV2_derivative_context& p1, ZRV2_derivative_context& p2,
                              const ZRV2_derivative_context& line);
// Two marked geometries X1, X2 with partners Y1, Y2 (Y2 null: X2 itself): dispatches on the kinds of
// X1 and X2 (point-like or LINE) to the three seeds below after resetting all four.
void zrv2_foa_seed_two_point(int a, ZRV2_derivative_context& x1, ZRV2_derivative_context& y1,
                             ZRV2_derivative_context& x2, ZRV2_derivative_context* y2);
void zrv2_foa_seed_point_line(int a, ZRV2_derivative_context& p, ZRV2_derivative_context& pb,
                              ZRV2_derivative_context& l, ZRV2_derivative_context& lb);
void zrv2_foa_seed_two_points(int a, ZRV2_derivative_context& p, ZRV2_derivative_context& pb,
                              ZRV2_derivative_context& q, ZRV2_derivative_context& qb);
void zrv2_foa_seed_two_lines(int a, ZRV2_derivative_context& x1, ZRV2_derivative_context& y1,
                             ZRV2_derivative_context& x2, ZRV2_derivative_context& y2);
// A marked POINT P of a symmetric pair with a singular tangent: the measure w . m with m the LINE's
// direction mirrored about the axis line B and w = A's reference point minus the CIRCLE's. E and F
// hold the LINE and the CIRCLE in either order (exchanged with P and A when E is the circle). The
// caller has reset the five contexts.
void zrv2_foa_seed_symmetric_tangent(ZRV2_derivative_context& p, ZRV2_derivative_context& a, ZRV2_derivative_context& b,
                                     ZRV2_derivative_context& e, ZRV2_derivative_context& f);
// v / l minus its component along u (u a unit vector); (0, 0) when l is 0.
ZRV2_vector_2d& zrv2_unit_vector_variation(ZRV2_vector_2d& out, const ZRV2_vector_2d& u, double l,
                                           const ZRV2_vector_2d& v);
