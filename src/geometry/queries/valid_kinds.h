#pragma once
// Which constraint kinds make sense between which geometry kinds: the general tables used when
// dimensions are added and checked, the stricter tables of automatic constraining and deduction,
// and the kind-set predicates they share. Pure functions of kind codes and a few geometry queries;
// a missing geometry (null) makes every test answer 0. The freedom count of a constraint between two
// geometries is ZRV2_geometry::constraint_freedom_count, and the pair test of the automatic
// equal-distance table ZRV2_geometry::is_related_pair.

#include "geometry/objects/relations.h"  // zrv2_is_circle_kind, zrv2_has_direction_kind

class ZRV2_geometry;

// PARAMETRIC, SPLINE, CONIC, OFFSET_PARAMETRIC, OFFSET_ELLIPSE.
bool zrv2_is_curve_kind(int kind);
// Both geometries have reference kind 0, 1 or 3 (false when either is missing).
bool zrv2_reference_kinds_plain(const ZRV2_geometry* g1, const ZRV2_geometry* g2);
bool zrv2_kind_in_4_5_8(int kind);
bool zrv2_kind_in_2_5_6(int kind);

// The general test: with g2 null the one-geometry table, else the two-geometry table. 1 or 0.
int zrv2_dimension_kind_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2);
// Constraints that name a third geometry (axis, midpoint, pattern, relative transform, arc).
int zrv2_three_geometry_kind_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3);
// An EQUAL_DISTANCE between the pairs (g1, g2) and (g3, g4).
int zrv2_equal_distance_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3,
                              ZRV2_geometry* g4);

// The tables of automatic constraining and constraint deduction.
int zrv2_autocon_kind_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2);
int zrv2_autocon_three_geometry_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3);
int zrv2_autocon_equal_distance_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3,
                                      ZRV2_geometry* g4);
