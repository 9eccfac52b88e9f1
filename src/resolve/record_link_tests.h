#pragma once
// Link tests of a resolve record that the one-link classification asks for ellipse and curve ends:
// each answers a solution code (-1 needs numerical solving, 0 not applicable, else the side found).

class ZRV2_resolve_record;

// The ellipse symmetry test (a SYMMETRY of three equations on an ELLIPSE end).
int zrv2_record_ellipse_symmetry_code(ZRV2_resolve_record& record);
// The ellipse five-equation test.
int zrv2_record_ellipse_five_equation_code(ZRV2_resolve_record& record);
// The curve test for PARAMETRIC, SPLINE and CONIC ends.
int zrv2_record_curve_code(ZRV2_resolve_record& record);
