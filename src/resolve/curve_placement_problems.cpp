// Curve placement problems: placements of curves, and of points and ellipses by dimensions of many
// equations, through resolve records.

#include "foundation/values/transform_2d.h"
#include "resolve/resolve_record.h"

// PROVISIONAL: the curve placement problems are not built; no placement.
int ZRV2_resolve_record::place_curve_by_record(ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: the curve placement problems are not built; no placement.
int ZRV2_resolve_record::place_point_three_equations(ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: the curve placement problems are not built; no placement.
int ZRV2_resolve_record::place_ellipse_five_equations(ZRV2_transform_2d&) { return 0; }
