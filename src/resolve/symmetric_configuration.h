#pragma once
// Symmetric configuration tests: whether the current positions of a group of constraints agree with
// a mirror image about an axis. 1 consistent, 0 not; nothing is moved or changed. The
// ZRV2_resolve_record and ZRV2_geometry members of this family are declared with their classes.

class ZRV2_geometry;

// 1 when g2 is a POINT; for a CIRCLE g2 the mirrored line sides of the records (g2, g0) and (g3, g1)
// about x; else 0.
int zrv2_symmetric_circle_line_sides(ZRV2_geometry* g0, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3,
                                     ZRV2_geometry* x);
