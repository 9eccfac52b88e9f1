#pragma once
// The sense in which two geometries touch, compared between two tangent pairs. Each pair is a resolve
// record (geometry A, geometry B, the tangency's dimension data). At the touching point both curves
// share a tangent line; their curvature vectors (pointing to their centres of curvature, zero for a
// line) lie along the common normal. Read against one normal, the signs of the two curvatures say on
// which side of each curve the other lies, and where both bend the same way the larger curvature says
// which curve lies inside. These readings do not depend on parameter direction and survive a
// reflection, so a tangent pair and its mirror image touch in the same sense.

class ZRV2_resolve_record;

// True when both records describe touching pairs whose curves lie on the same sides of each other at
// their touching points. False when either pair cannot be read: a geometry that is neither a line, a
// circle nor a curve with a parameter, or a touching point that cannot be located. Curvatures below
// the first record's linear resolution count as straight; two curvatures of one sign whose magnitudes
// differ by no more than the angular resolution times the larger leave the nesting undecided, which
// matches only an undecided nesting.
bool zrv2_same_tangency_sense(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second);
