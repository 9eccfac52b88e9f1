#pragma once
// Free helpers of the dimension system's list services.

// The weight that the level numbering before resolution adds for a node of the geometry kind: 10
// for POINT and LINE, 20 for CIRCLE and FIXED_RADIUS_CIRCLE, 0 for CHAIN and for kinds above
// RELATIVE_TRANSFORM (22), 30 for every other kind (negative kinds included).
int zrv2_geometry_kind_weight(int kind);
