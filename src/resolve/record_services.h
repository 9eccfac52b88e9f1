#pragma once
// Small services shared by the closed-form resolvers that work on resolve records: the sign bits of a
// record's dimension data, angle wraps, a signed projection and the line intersection formula.

#include "foundation/values/vector_2d.h"

class ZRV2_resolve_record;
class ZRV2_geometry;
class ZRV2_dimension_data;

// 1 when the record has dimension data with the explicit-sign bit 0x40; 0 otherwise (also for null).
int zrv2_record_signs_explicit(const ZRV2_resolve_record* record);
// With explicit signs only: the negative-side bit 0x10 becomes the fixed sign bit 0x80 when the sign
// is fixed (0x100), else the given truth value.
void zrv2_note_negative_side(ZRV2_resolve_record* record, int truth);
// The same two flags as the curve placement resolvers name them: whether the record's dimension gives
// its signs explicitly, and the write of its aligned (negative-side) flag.
inline int zrv2_dimension_signs_given(const ZRV2_resolve_record* record) { return zrv2_record_signs_explicit(record); }
inline void zrv2_set_dimension_sign(ZRV2_resolve_record* record, int truth) { zrv2_note_negative_side(record, truth); }
// Signed offset of A from the line B (line point L, direction w): cross(P - L, w) for a point-like A's
// reference point or a parallel line A's line point, (X - L).w for the point X where a line A meets B;
// 0 for other kinds, a missing geometry or a B that is not a line.
double zrv2_signed_offset_from_line(ZRV2_geometry* a, ZRV2_geometry* b);
// p + (cross(q - p, d2) / den) d1: the point of the line through p along d1 where the line through q
// along d2 meets it, for the caller's denominator den (normally cross(d1, d2)).
ZRV2_vector_2d& zrv2_line_intersection_point(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, const ZRV2_vector_2d& d1,
                                             const ZRV2_vector_2d& q, const ZRV2_vector_2d& d2, double den);
// True for the solve phases 2, 5 and 6 (those that work on transform record 2).
bool zrv2_phase_uses_record_2(int phase);
// dot(P_G - P_H, d_K) from the reference points and K's line direction; negated for half space RIGHT.
double zrv2_signed_projection_on_line(ZRV2_geometry* g, ZRV2_geometry* h, ZRV2_geometry* line,
                                      ZRV2_dimension_data* data);
// atan2(y, x) in [0, 2 pi).
double zrv2_direction_angle(double y, double x);
// fmod(x, 2 pi) in [0, 2 pi).
double zrv2_wrap_angle_copy(double x);
// The resolver of configurations that need no motion: 0.
int zrv2_resolve_nothing();
