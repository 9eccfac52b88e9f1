#pragma once
// Sized circles: closed-form placement of a circle whose radius is free as well as its position, and
// the weights that rate how well two dimensions condition such a placement. Placements add their
// translation and radius change to the caller's transform and answer 2 placed, 1 touching (one
// root), 0 impossible. The ZRV2_resolve_record and ZRV2_geometry members of this family are declared
// with their classes.

class ZRV2_geometry;
class ZRV2_resolve_record;
class ZRV2_transform_2d;

// The record's circle A keeps its centre on g's reference point and takes the radius that makes the
// record's distance to B hold; 0 when the side (explicit signs) or the size condition fails.
int zrv2_resize_for_distance(ZRV2_geometry* g, ZRV2_resolve_record* record, ZRV2_transform_2d& t);

// Weight of two records to point-like references: in [0, 1]; 0 for coincident references outside the
// freedom analysis; -1 for a degenerate aligned pair during it.
double zrv2_pair_weight_points(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
// Weight of two records to lines: always 1.
double zrv2_pair_weight_lines();
