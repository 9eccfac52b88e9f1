#pragma once
// Arm separations: how well the loci of two measuring records cross at the geometry they place.

class ZRV2_resolve_record;

// Separation of two arms of a star at their common hub (geometry A of the records): for a point-like
// hub |cross| of the two constraint normals (the unit direction from a point reference, a line
// reference's normal, a curve's normal at the arm's help parameter or the arm from its corner; 0
// when one is undefined); for a line hub |dot| of the difference of the unit arms from its
// reference point with the hub direction; 0 otherwise.
double zrv2_star_arm_separation(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
// Separation for a free circle placed by two records, by the reference kinds of their reference
// geometries; 0 when none applies.
double zrv2_circle_arm_separation(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
