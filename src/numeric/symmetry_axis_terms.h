#pragma once
// The symmetry axis of two geometries as the numerical rows measure it, and its first derivatives.
// For two point-like geometries the axis is their perpendicular bisector: direction perp(unit(b - a))
// through (a + b) / 2 (two coincident points give (0, -1) through their common point). For two lines
// it is a bisector through their intersection (mode 1: unit(d_B - d_A), else unit(d_A + d_B)), or for
// lines parallel within the angular resolution A's direction through the midpoint of the two line
// points. Offsets move a line along its left normal, rotations turn it anticlockwise about a
// reference point.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// The axis point and direction; false for a missing geometry.
bool zrv2_symmetry_axis(ZRV2_geometry* a, ZRV2_geometry* b, int mode, ZRV2_vector_2d& point, ZRV2_vector_2d& direction);

// First derivatives of the axis of two point-like geometries by the coordinates of a and b, in the
// order: point by a.x, a.y, direction by a.x, a.y, point by b.x, b.y, direction by b.x, b.y. A null
// output is skipped.
void zrv2_point_axis_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_vector_2d* point_ax, ZRV2_vector_2d* point_ay,
                                 ZRV2_vector_2d* direction_ax, ZRV2_vector_2d* direction_ay, ZRV2_vector_2d* point_bx,
                                 ZRV2_vector_2d* point_by, ZRV2_vector_2d* direction_bx, ZRV2_vector_2d* direction_by);

// First derivatives of the axis of two lines: the axis point by A's offset and rotation and the
// direction by A's rotation, the same for B. The rotations turn about ref_a and ref_b (radians).
struct zrv2_line_axis_terms {
  ZRV2_vector_2d point_offset_a, point_rotation_a, direction_rotation_a;
  ZRV2_vector_2d point_offset_b, point_rotation_b, direction_rotation_b;
};
bool zrv2_line_axis_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_vector_2d& ref_a,
                                const ZRV2_vector_2d& ref_b, int mode, double angular_resolution,
                                zrv2_line_axis_terms& out);

// Second derivatives of the axis of two lines by the pairs of the four freedoms (0 A's offset, 1 A's
// rotation, 2 B's offset, 3 B's rotation; rotations in radians about ref_a and ref_b):
// point[s][t] and direction[s][t].
struct zrv2_line_axis_second_terms {
  ZRV2_vector_2d point[4][4];
  ZRV2_vector_2d direction[4][4];
};
bool zrv2_line_axis_second_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_vector_2d& ref_a,
                                       const ZRV2_vector_2d& ref_b, int mode, double angular_resolution,
                                       zrv2_line_axis_second_terms& out);
// Second derivatives of the axis direction of two point-like geometries by two coordinates
// (0 a.x, 1 a.y, 2 b.x, 3 b.y): out[s][t]. The axis point has none. All zero below eps.
void zrv2_point_axis_second_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_vector_2d (&out)[4][4]);

class ZRV2_transform_2d;

// Placements on axes; q is G's point position. The transform is translated by (intersection of the
// axes of (a1, b1) and (a2, b2)) - q and 2 is answered; axes parallel within the angular resolution
// of G's kit context leave it alone and answer 0 (as does a missing geometry).
int zrv2_move_to_axes_intersection(ZRV2_geometry* g, ZRV2_geometry* a1, ZRV2_geometry* b1, int mode1, ZRV2_geometry* a2,
                                   ZRV2_geometry* b2, int mode2, ZRV2_transform_2d& t);
// The transform is translated by (foot of q on the axis of a and b) - q; 2 (0 for a missing geometry).
int zrv2_move_onto_axis(ZRV2_geometry* g, ZRV2_geometry* a, ZRV2_geometry* b, int mode, ZRV2_transform_2d& t);
// The same with mode 0.
int zrv2_move_point_onto_axis(ZRV2_geometry* g, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_transform_2d& t);

class ZRV2_resolve_record;

// Places G against the axis of a and b together with a second record: a record with G as its moved
// geometry and a temporary line along the axis as its reference (value 0, no dimension data, the
// half space usable, alignment flags 1) goes to ZRV2_resolve_record::place_by_two_records with
// `code` and `translate_only`. 0 (nothing placed) for a missing geometry or record.
int zrv2_place_against_axis(ZRV2_geometry* g, ZRV2_geometry* a, ZRV2_geometry* b, int mode, ZRV2_resolve_record* second,
                            int code, ZRV2_transform_2d& t, int translate_only);
// The same record placed by the reference class of its reference geometry.
int zrv2_place_against_axis_by_class(ZRV2_geometry* g, ZRV2_geometry* a, ZRV2_geometry* b, int mode,
                                     ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
// The geometry's line point (ZRV2_geometry::line_point with `transformed`) into out; out is returned.
ZRV2_vector_2d& zrv2_line_point_into(ZRV2_geometry* g, ZRV2_vector_2d& out, int transformed);
// Index = reference kind of c + 2 x that of b + 4 x that of a + 8 f1 + 16 f2 + 32 f3 (a missing
// geometry counts as kind 0). No configuration of three reference classes has a placement of its
// own: every index, 0 to 7 included, answers 0 and leaves out alone.
int zrv2_triple_class_dispatch(ZRV2_transform_2d& out, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c, int f1,
                               int f2, int f3);
