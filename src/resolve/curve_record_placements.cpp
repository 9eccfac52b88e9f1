// Resolve-record leaves of the curve placement problems: frame-like geometry placed, coded and measured
// by Newton-solved problems against ellipses and parametric curves.

#include "foundation/values/transform_2d.h"
#include "resolve/measure_result.h"
#include "resolve/resolve_record.h"

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_point_curve_distance(ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_line_curve_distance(ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_curve_point_distance(ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_curve_line_distance(ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_curve_curve_distance(ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_line_curve_distance_and_angle(ZRV2_resolve_record*, int, ZRV2_transform_2d&) {
  return 0;
}

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_curve_point_point(ZRV2_resolve_record*, int, ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_point_point_ellipse(ZRV2_resolve_record*, int, ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_point_point_curve(ZRV2_resolve_record*, int, ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_line_point_curve(ZRV2_resolve_record*, int, ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_point_line_curve(ZRV2_resolve_record*, int, ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_point_curve_curve(ZRV2_resolve_record*, int, ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::place_line_curve_curve(ZRV2_resolve_record*, int, ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems (Newton-solved placements against ellipses and parametric
// curves) are not built; no placement is found.
int ZRV2_resolve_record::translate_curve_distance_nearest(ZRV2_resolve_record*, int, ZRV2_transform_2d&) { return 0; }

// PROVISIONAL: curve placement problems are not built; the curve configuration has no case.
int ZRV2_resolve_record::code_curve_point_point(ZRV2_resolve_record*) { return -1; }

// PROVISIONAL: curve placement problems are not built; the curve configuration has no case.
int ZRV2_resolve_record::code_point_point_ellipse(ZRV2_resolve_record*) { return -1; }

// PROVISIONAL: curve placement problems are not built; the curve configuration has no case.
int ZRV2_resolve_record::code_point_point_curve(ZRV2_resolve_record*) { return -1; }

// PROVISIONAL: curve placement problems are not built; the curve configuration has no case.
int ZRV2_resolve_record::code_line_point_curve(ZRV2_resolve_record*) { return -1; }

// PROVISIONAL: curve placement problems are not built; the curve configuration has no case.
int ZRV2_resolve_record::code_point_curve_curve(ZRV2_resolve_record*) { return -1; }

int ZRV2_resolve_record::code_none(ZRV2_resolve_record*) { return 0; }

// PROVISIONAL: curve placement problems are not built; the curve pair is not measured.
int ZRV2_resolve_record::measure_curve_point(ZRV2_measure_result&) { return 0; }

// PROVISIONAL: curve placement problems are not built; the curve pair is not measured.
int ZRV2_resolve_record::measure_curve_line(ZRV2_measure_result&) { return 0; }

// PROVISIONAL: curve placement problems are not built; the curve pair is not measured.
int ZRV2_resolve_record::measure_point_curve(ZRV2_measure_result&) { return 0; }

// PROVISIONAL: curve placement problems are not built; the curve pair is not measured.
int ZRV2_resolve_record::measure_line_curve(ZRV2_measure_result&) { return 0; }

// PROVISIONAL: curve placement problems are not built; the curve pair is not measured.
int ZRV2_resolve_record::measure_curve_curve(ZRV2_measure_result&) { return 0; }
