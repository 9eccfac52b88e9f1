#pragma once
// Arm separations: how well the loci of two measuring records cross at the geometry they place.

class ZRV2_resolve_record;

// Separation of two arms of a star at their common hub (geometry A of the records): |cross| of the
// unit arm directions for a point-like hub, |dot| of their difference with the hub direction for a
// line hub, 0 otherwise.
double zrv2_star_arm_separation(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
// Separation for a free circle placed by two records, by the reference kinds of their reference
// geometries; 0 when none applies.
double zrv2_circle_arm_separation(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
