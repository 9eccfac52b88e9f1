#pragma once
// The derivative block of one geometry against the motions of a reference geometry, as the freedom
// analysis lays it into its matrix: how the geometry's position entries change when the reference
// translates, turns about its reference point or (a SCALABLE_SET reference) scales.

class ZRV2_geometry;

// Columns of a block row: 0 and 1 the reference's translation, 2 its rotation about its reference
// point (per unit of the reference's scale), 3 its scale (written only when the reference is a
// SCALABLE_SET).
inline constexpr int kFreedomBlockColumns = 4;

// Writes the rows of g into `block` (row-major, `stride` >= kFreedomBlockColumns doubles per row, room
// for `rows` rows) and answers the number of rows written:
// - POINT, CIRCLE, FIXED_RADIUS_CIRCLE, CIRCULAR_PATTERN: two rows (x, y of the reference point), the
//   translation entries and the rotation entries y and -x of the offset from the reference point;
// - LINE: one row, the entries of its normal and the offset's dot product with that normal;
// - ELLIPSE: two rows (major, minor radius), PARAMETRIC, SPLINE, CONIC: one row (its scale), whose
//   only entries are the scale entries;
// every other kind, a null geometry, too small a block or a degenerate reference scale: 0, nothing
// written. Rotation and scale entries are divided by the reference's scale.
int zrv2_freedom_derivative_block(double* block, int stride, int rows, ZRV2_geometry* g, ZRV2_geometry* reference);
