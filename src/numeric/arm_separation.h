#pragma once
// Arm separations of the equation rows: the measures that tell two arms of a star apart, used as
// level-1 weights by the closed-form resolution.

class ZRV2_resolve_record;

// |cross| of the arm vectors for a point hub, |dot| of their difference with the hub direction for a
// line hub, 0 otherwise.
double zrv2_star_arm_separation(ZRV2_resolve_record& first, ZRV2_resolve_record& second);
// The arm separation by the reference kinds of the records' reference geometries; 0 when none applies.
double zrv2_circle_arm_separation(ZRV2_resolve_record& first, ZRV2_resolve_record& second);
