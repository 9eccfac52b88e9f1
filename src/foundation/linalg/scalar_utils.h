#pragma once
// Small shared functions: periodic values (angles, parameters of closed curves), clamping, an in-place
// heap sort of doubles, plane lines given by an origin and a unit direction, transforms between two
// captured positions of one geometry, and bit masks on 32-bit flag words.

#include <cstdint>

#include "foundation/values/direction_2d.h"
#include "foundation/values/ellipse_2d.h"
#include "foundation/values/simple_transform_2d.h"
#include "foundation/values/vector_2d.h"

// ---- periodic and scalar (value a, base b, period c, tolerance d) ----

// e = fmod(|b - a|, c); d >= |e - c| when e > c / 2, else d >= |e|.
bool periodic_equal_within(double a, double b, double c, double d);
// a moved by whole periods into [b - c/2, b + c/2); for c < 0 into (b - |c|/2, b + |c|/2].
// A zero period answers a unchanged.
double periodic_nearest(double a, double b, double c);
// a moved by whole periods into [b, b + c) (the mirrored window for c < 0). Zero period: a.
double periodic_wrap(double a, double b, double c);
// As periodic_wrap, but a value within d below b + c snaps to b and values down to d below b stay.
double periodic_wrap_snap(double a, double b, double c, double d);
// a >= low: min(a, high); a < low: low when a <= high, else (low + high) / 2 (an empty interval).
double clamp_or_middle(double a, double low, double high);
// Overflow-safe sqrt(a^2 + b^2), 0 when both are 0.
double scaled_hypot(double a, double b);
// |a| when b >= 0 (also for b = -0), else -|a|.
double copy_sign(double a, double b);
inline double max_of(double a, double b) { return a > b ? a : b; }
inline double min_of(double a, double b) { return a < b ? a : b; }

// ---- sorting ----

inline bool less_than(double a, double b) { return a < b; }
// Sorts n doubles ascending in place.
void heap_sort(double* values, unsigned n);
// Sifts values[index] down a max-heap of n values; answers the index where it lands.
unsigned heap_sift_down(double* values, unsigned n, unsigned index);

// ---- plane lines (origin o, unit direction u) ----

// Foot of the perpendicular from p: o + u dot(p - o, u).
ZRV2_vector_2d& line_project_point(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u,
                                   const ZRV2_vector_2d& point, ZRV2_vector_2d& out);
// |cross(p - o, u)|.
double line_distance(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u, const ZRV2_vector_2d& point);
// Exact: distance < 1e-16; else distance < tolerance.
bool line_contains_point(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u, const ZRV2_vector_2d& point,
                         double tolerance, bool exact);
ZRV2_vector_2d& line_point_at(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u, double t, ZRV2_vector_2d& out);
// The point o + t u; with order >= 1 derivatives[0] = u, with order >= 2 derivatives[1] = (0, 0).
ZRV2_vector_2d& line_evaluate(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u, double t, int order,
                              ZRV2_vector_2d& point, ZRV2_vector_2d* derivatives);
// dot(q - p, u): how far q lies from p along u.
double line_coordinate(const ZRV2_vector_2d& p, const ZRV2_vector_2d& q, const ZRV2_direction_2d& u);
// Intersection of two lines with tolerances: distance d, squared sine s, squared distance q. Nearly
// parallel lines give the midpoint of the origins and true when they coincide; otherwise the midpoint
// of the intersection computed on each line and true when the two agree.
bool lines_intersect(const ZRV2_vector_2d& o1, const ZRV2_direction_2d& u1, const ZRV2_vector_2d& o2,
                     const ZRV2_direction_2d& u2, double d, double s, double q, ZRV2_vector_2d& point);
// C between A and B: when |AB| < t, |CA| < t; else dot(C - A, C - B) < t |AB|.
bool point_between(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b, const ZRV2_vector_2d& c, double t);
// The vector equality test: exact |p - q| < 1e-16, else |p - q|^2 below the record's squared tolerance.
bool points_within(const ZRV2_vector_2d& p, const ZRV2_vector_2d& q, const ZRV2_tolerance_2d& tolerance, bool exact);

// ---- transforms from an earlier position P to a later position Q of one geometry (answer true) ----

bool position_transform_point(const ZRV2_vector_2d& p, const ZRV2_vector_2d& q, ZRV2_simple_transform_2d& out);
bool position_transform_value(double p, double q, ZRV2_simple_transform_2d& out);
bool position_transform_circle(const ZRV2_vector_2d& p_centre, double p_radius, const ZRV2_vector_2d& q_centre,
                               double q_radius, ZRV2_simple_transform_2d& out);
bool position_transform_line(const ZRV2_vector_2d& p_point, const ZRV2_direction_2d& p_direction,
                             const ZRV2_vector_2d& q_point, const ZRV2_direction_2d& q_direction,
                             ZRV2_simple_transform_2d& out);
bool position_transform_ellipse(const ZRV2_ellipse_2d& p, const ZRV2_ellipse_2d& q, ZRV2_simple_transform_2d& out);

// ---- bit masks ----

inline bool flags_all_set(std::uint32_t word, std::uint32_t mask) { return (mask & word) == mask; }
inline std::uint32_t flags_set(std::uint32_t& word, std::uint32_t bits) { return word |= bits; }
// Clears the bits of (bits and word) in the word and answers them.
inline std::uint32_t flags_take(std::uint32_t& word, std::uint32_t bits) {
  const std::uint32_t taken = bits & word;
  word &= ~taken;
  return taken;
}
