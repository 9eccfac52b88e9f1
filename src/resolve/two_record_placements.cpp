// Placements of one body by two records: circle-circle, circle-line and two-line intersections.
#include "resolve/resolve_record.h"

#include "foundation/values/transform_2d.h"

using R = ZRV2_resolve_record;

// PROVISIONAL: not built yet
int R::translate_point_by_two_point_distances(R*, int, ZRV2_transform_2d&, int, double) { return 0; }
// PROVISIONAL: not built yet
int R::place_point_by_two_point_distances(R*, int, ZRV2_transform_2d&, int, double) { return 0; }
// PROVISIONAL: not built yet
int R::translate_point_by_point_and_line_distances(R*, int, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: not built yet
int R::place_point_by_point_and_line_distances(R*, int, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: not built yet
int R::place_line_by_two_point_distances(R*, int, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: not built yet
int R::translate_lines_by_two_point_distances(R*, int, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: not built yet
int R::place_point_by_two_line_distances(R*, int, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: not built yet
int R::translate_point_by_two_line_distances(R*, int, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: not built yet
int R::translate_lines_by_two_line_distances(R*, int, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: not built yet
int R::translate_point_distance_nearest(R*, int, ZRV2_transform_2d&) { return 0; }
// PROVISIONAL: not built yet
int R::translate_line_distance_nearest(R*, int, ZRV2_transform_2d&) { return 0; }
