#pragma once
// Movement of an ellipse between two states, told by points of the ellipse that can be compared
// across the states: its vertices, and the two points where it is widest across a chord.

#include "foundation/values/vector_2d.h"

// An ellipse in one state: centre, unit major direction and the two radii.
struct ZRV2_ellipse_shape {
  ZRV2_vector_2d centre;
  ZRV2_vector_2d major;
  double major_radius = 0.0;
  double minor_radius = 0.0;
};

// True when the centre, or one of the four vertices (matched to the nearer vertex of the same axis
// in the other state), moved by more than `limit`.
bool zrv2_ellipse_vertices_moved(const ZRV2_ellipse_shape& before, const ZRV2_ellipse_shape& after, double limit);

// The two points of the ellipse whose tangent runs along the chord a-b (the extremes across it);
// false when the chord or the ellipse is degenerate.
bool zrv2_ellipse_extremes_across(const ZRV2_ellipse_shape& e, const ZRV2_vector_2d& a, const ZRV2_vector_2d& b,
                                  ZRV2_vector_2d& first, ZRV2_vector_2d& second);

// True when, for the chord a-b, the extremes were found in one state only, or both extremes moved by
// more than `limit` (each matched to the nearer extreme of the other state).
bool zrv2_ellipse_extremes_moved(const ZRV2_ellipse_shape& before, const ZRV2_ellipse_shape& after,
                                 const ZRV2_vector_2d& a, const ZRV2_vector_2d& b, double limit);
