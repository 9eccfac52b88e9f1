#pragma once
// The side on which a dimension's other geometry lies relative to a curve, read at the dimension's help
// parameter on the curve; the offset geometry node chooses its solution by it.

class ZRV2_resolve_record;

// Record of curve A, geometry B and the dimension data. 2 when B's point (a line's point, a curve's
// point at its help parameter, the origin for a chain) lies to the left of A's direction at A's help
// parameter, 1 when it lies on it or to the right; -1 for other kinds of B, a missing geometry or a
// help parameter where A has no direction.
int zrv2_offset_help_point_side(const ZRV2_resolve_record& record);
