#pragma once
// Whether the alignment code that a constraint holds already fixes the configuration of its two
// geometries, so that no choice between the constraint's discrete solutions is left open.
//
// A pair with help points has one discrete choice per help point: the side of its curve on which
// the help point lies (near or far side of a circle, inner or outer tangency). The alignment code
// records those sides as signs s1 (first geometry) and s2 (second); an explicit code marks a sign
// undetermined when the length that decided it was below the linear resolution, and such a sign
// decides nothing. A LINE facing a curved end is special: reflecting the curved end about the line
// keeps all three signs, so which side of the line it lies on comes only from the data's half-space
// attribute (LEFT or RIGHT) or, for a TANGENT, from a given tangent alignment.

class ZRV2_dimension_data;
class ZRV2_geometry;

// 1 when `code` fixes the configuration of a and b under the data, else 0. Code 0 (no recorded
// configuration), null data and null geometries answer 0.
int zrv2_alignment_fixes_configuration(ZRV2_dimension_data* data, ZRV2_geometry* a, ZRV2_geometry* b, int code);
