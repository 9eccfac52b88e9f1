#pragma once
// Reads and small motions shared by the pattern placement sources (not a public interface).

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_transform_2d;
class ZRV2_resolve_record;

namespace zrv2_pattern {

// The signed step count that carries `from` to `to` (0 without data or geometry).
int multiplier(ZRV2_dimension_data* data, ZRV2_geometry* from, ZRV2_geometry* to);
// theta = k s sense of circular pattern c.
double step_angle(ZRV2_geometry* c, int k);
ZRV2_vector_2d centre(ZRV2_geometry* c);
// Unit direction of linear pattern c.
ZRV2_vector_2d direction(ZRV2_geometry* c);
// The data's half-space word (0 without data).
int half_space(const ZRV2_dimension_data* data);
// The pattern's angle normalisation (read from the target of a work copy).
double normalise_angle(ZRV2_geometry* c, double angle, int k);
// The angle record's rotation about a given centre: afterwards B's direction is A's turned
// anticlockwise by the record's angle (its sense by a_first).
void rotate_to_angle_about(ZRV2_resolve_record& s, const ZRV2_vector_2d& centre, ZRV2_transform_2d& t);
// The zero-angle rotation about a's reference point that turns a's direction onto b's.
void turn_parallel_about_reference(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_transform_2d& t);
// A line turned onto the direction of a target line and carried onto it.
void line_onto_with_sense(ZRV2_geometry* line, ZRV2_geometry* target, ZRV2_transform_2d& t);

}  // namespace zrv2_pattern
