#pragma once
// Position tests that decide whether a geometry G, held by two or three ties to references, and a
// geometry H, held by the mirrored ties to the mirror images of those references, can be mirror
// images about an axis. Ties such as a point on a circle and on a line have several solutions; H is
// G's mirror image only when, seen through the mirror, it sits on the same solution as G. The tests
// read current positions: H and its references are reflected about the axis and the side of G
// against its references (which side of the line joining two reference centres, of a reference line,
// or along a reference line from the foot of a reference centre) is compared with the side of H's
// image against the reflected references. A side closer than the linear resolution decides nothing,
// and neither does the side of a reference that a COINCIDENT tie puts on the tied geometry.
// Geometries that are neither point-like (points, circles, ellipses by their centres) nor lines
// answer false: their solutions are not told apart here, and nothing is taken as mirrored.

class ZRV2_geometry;
class ZRV2_resolve_record;

// r1 and r2 describe the first pair of ties (geometry A the reference, geometry B the tied geometry:
// G for r1, H for r2), r3 and r4 the second pair (geometry A the tied geometry, geometry B the
// reference). True when the current positions put H on G's solution through the mirror about the
// axis line.
bool zrv2_mirror_two_pairs_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                      const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4,
                                      ZRV2_geometry* axis);
// The same with a third pair of ties r5, r6 (geometry A the tied geometry, geometry B the reference).
bool zrv2_mirror_three_pairs_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                        const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4,
                                        const ZRV2_resolve_record& r5, const ZRV2_resolve_record& r6,
                                        ZRV2_geometry* axis);
