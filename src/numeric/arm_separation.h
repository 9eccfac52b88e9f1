#pragma once
// Arm separations: how well the loci of two measuring records cross at the geometry they place.

class ZRV2_resolve_record;

// Separation of two arms of a star at their common hub (geometry A of the records): for a point-like
// hub |cross| of the two constraint normals (0 when one is undefined); for a line hub |w . d| with w
// the unit direction between the two touch points and d the line's direction (0 when they coincide
// or a distance from one point cannot reach the other through which the line passes), 2.0 when an
// arm has no touch point (0 with a set as reference); 0 for any other hub.
double zrv2_star_arm_separation(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
// Separation for a free circle placed by two records, by the reference kinds of their reference
// geometries; 0 when none applies.
double zrv2_circle_arm_separation(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
