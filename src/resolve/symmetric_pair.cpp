// Symmetric pair placements and alignment deduction.

#include "geometry/objects/geometry.h"
#include "resolve/resolve_record.h"

// PROVISIONAL: not built yet (every body below).
int ZRV2_resolve_record::place_pair_by_half_angle(ZRV2_resolve_record&, int) { return 0; }
int ZRV2_resolve_record::place_pair_by_half_angle_and_distance(ZRV2_resolve_record&, ZRV2_resolve_record&, int) {
  return 0;
}
int ZRV2_resolve_record::place_pair_by_half_distance(ZRV2_resolve_record&, ZRV2_resolve_record&, int) { return 0; }
int ZRV2_resolve_record::place_point_pair_by_half_distance(ZRV2_resolve_record&) { return 0; }
int ZRV2_resolve_record::place_pair_by_half_value_and_record(ZRV2_resolve_record&, ZRV2_resolve_record&, int) {
  return 0;
}
int ZRV2_resolve_record::pair_alignment_line_point(ZRV2_resolve_record&, ZRV2_resolve_record&) { return -1; }
int ZRV2_resolve_record::pair_alignment_by_bisector_side(ZRV2_resolve_record&, ZRV2_resolve_record&) { return 1; }
int ZRV2_resolve_record::axis_side_of_point(ZRV2_resolve_record&) { return 0; }
int ZRV2_resolve_record::pair_alignment_points(ZRV2_resolve_record&, ZRV2_resolve_record&) { return -1; }
