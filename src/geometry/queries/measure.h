#pragma once
// Measuring constraints between geometries as they now stand (every position read transformed in the
// current solve phase) and the sign conventions by which a measured value meets the value a
// constraint demands. Angles are anticlockwise in [0, 2 pi). Tolerances come from the geometries'
// context record: lin (linear resolution) and ang (angular resolution).
//
// Failure is never a distance: an operation that could not measure says so through its result or its
// `failed` output, whatever sentinel value it also writes for callers that read only the value.
// The ZRV2_geometry and ZRV2_dimension_data members of this family are declared with their classes.

#include "foundation/values/numeric_constants.h"
#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;

inline constexpr double kMeasurePi = zrv2_numeric::kPi;
inline constexpr double kMeasureHalfPi = zrv2_numeric::kHalfPi;

// ---- Kinds and targets ----
// Writes the dimension's kind and the value the constraint demands; 1 when the target is consistent.
int zrv2_dimension_target_value(int& kind, double& target, int flags, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                ZRV2_dimension_data* data);
// RADIUS, MAJOR_RADIUS, MINOR_RADIUS and SET_SCALE_FACTOR: writes the size and answers 1; else 0.
int zrv2_measure_size(int kind, double& out, ZRV2_geometry* g);

// ---- Direct measurement ----
// DISTANCE (0) or ANGLE (1) between two geometries; 1 when a value was written. Unsupported pairs and
// crossing lines answer 0 (crossing lines also write 0).
int zrv2_measure_distance_or_angle(int kind, double& out, ZRV2_geometry* g1, ZRV2_geometry* g2);
// Anticlockwise angle in [0, 2 pi) from g1's reference direction to g2's.
double zrv2_measure_direction_angle(ZRV2_geometry* g1, ZRV2_geometry* g2);
// Vector from g1's reference point to g2's.
ZRV2_vector_2d& zrv2_reference_point_offset(ZRV2_vector_2d& out, ZRV2_geometry* g1, ZRV2_geometry* g2);

// ---- Measurement through help points (temporary help points only: the dimension's own are kept) ----
// The value of the dimension between g1 and g2 as they stand, signed by the placement: negative when
// the help points lie on the side opposite to the alignment flags. With the trust flag a given value
// that the help points can meet is answered as it is. False, with out = 0, when it could not measure.
bool zrv2_measure_dimension_value(double& out, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                                  int flags, int trust, double given);
// The same with the circle signs reversed, and the output negated, when the circle has crossed to
// the other side of the curve or line it is dimensioned to.
bool zrv2_measure_dimension_value_flipped(double& out, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                                          int flags);
// Distance between the help points (g1, g2 exchanged when end is 0). Failures answer a sentinel,
// -lin for a failed placement and -(lin / ang) for an unsupported pair, and set *failed (may be null).
double zrv2_measure_help_point_distance(int flags, ZRV2_geometry* g1, ZRV2_geometry* g2, int end,
                                        ZRV2_dimension_data* data, int* failed = nullptr);
// 1 when the half space that the current positions give differs from the data's attribute named by
// the selector (0 base, 1 seen from the other end, 2 current); 0 otherwise. The data is not changed.
int zrv2_half_space_changed(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int selector);

// ---- Signed residuals (s1, s2, s3 decoded from the flags; r a circle's radius, transformed) ----
double zrv2_signed_residual(double measured, double second, double target, int flags, int inverted);
// r = 0 unless g is a circle kind.
double zrv2_signed_circle_offset(ZRV2_geometry* g, double x, int flags, int inverted);
double zrv2_signed_radius_residual(ZRV2_geometry* circle, double x, double y, int flags, int inverted);

// ---- Directed distances ----
// Extreme points of both geometries along the direction; with two on a side the pair whose
// projections differ least. 1 when both gave extremes.
int zrv2_directed_extreme_points(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                                 const ZRV2_vector_2d& direction, ZRV2_vector_2d& p1, ZRV2_vector_2d& p2);

// ---- Small functions ----
bool zrv2_not_both_points(ZRV2_geometry* g1, ZRV2_geometry* g2);
// a when |b| > |a|, else b.
double zrv2_smaller_magnitude(double a, double b);
// Smallest of |a + b + c|, |a + b - c|, |a - b + c|, |a - b - c|.
double zrv2_min_signed_combination(double a, double b, double c);
// atan2(y, x), plus 2 pi when negative.
double zrv2_full_turn_angle(double y, double x);
// s1 s3 > 0 when flag is set, else s2 s3 < 0.
bool zrv2_signs_agree(int flags, int flag);
