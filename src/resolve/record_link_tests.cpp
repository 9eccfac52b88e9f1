// Link tests of a resolve record for ellipse and curve ends.

#include "resolve/record_link_tests.h"

// PROVISIONAL: the ellipse symmetry test of closed-form resolution is not built; such a link is left
// to numerical solving.
int zrv2_record_ellipse_symmetry_code(ZRV2_resolve_record& /*record*/) { return -1; }

// PROVISIONAL: the ellipse five-equation test of closed-form resolution is not built; such a link is
// left to numerical solving.
int zrv2_record_ellipse_five_equation_code(ZRV2_resolve_record& /*record*/) { return -1; }

// PROVISIONAL: the curve test of the curve placement problems is not built; a curve end is left to
// numerical solving.
int zrv2_record_curve_code(ZRV2_resolve_record& /*record*/) { return -1; }
