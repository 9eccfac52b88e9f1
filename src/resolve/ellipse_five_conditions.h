#pragma once
// The closed-form placement of an ellipse held by exactly five conditions (through a point, at a
// distance from a point, tangent to a line or a circle): the exact conics of the five conditions are
// computed, the real ellipses among them within 45 degrees of the current major direction are checked
// against every condition and ranked by how little they move the conditions' help parameters, and
// the best one gives the transform. The caller owns the records and the geometry.

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_transform_2d;

// One condition between the ellipse and another geometry.
struct ZRV2_ellipse_condition_record {
  double value = 0.0;                   // a DISTANCE's value; 0 for coincidence and tangency
  ZRV2_geometry* ellipse = nullptr;     // the ellipse being placed
  ZRV2_geometry* other = nullptr;       // a point, a line or a circle (fixed-radius circles too)
  ZRV2_dimension_data* data = nullptr;  // the constraint's data: the help parameter on the ellipse
  int usable = 1;
  int alignment_flags = 0;  // explicit side signs when non-zero (circle tangency)
  int half_space = 0;       // ZRV_HALF_SPACE_* of the tangency
};

// Whether the condition holds on `candidate` (an ellipse geometry) at parameter t, within the
// tolerances of the candidate's context: a point at the record's distance within 100 linear
// resolutions; a line through the point with a parallel tangent; a circle touched at the point. Any
// other kind, or null arguments: 0.
int zrv2_check_ellipse_condition(ZRV2_geometry* candidate, const ZRV2_ellipse_condition_record& record, double t);

// The whole closed-form path. On success (2) `out` holds the motion and radius changes that carry the
// ellipse onto the chosen conic, `parameters` the ellipse parameter of each condition's contact (in
// record order) and each condition's help parameter is set; a condition whose contact parameter
// cannot be computed on the chosen conic keeps its help parameter and gets 0 in `parameters`.
// 0 (nothing written, the ellipse untouched) when no real ellipse meets the five conditions near the
// current orientation. `mode` is accepted for the callers' convenience and not used.
int zrv2_place_ellipse_by_five_conditions(ZRV2_ellipse_condition_record records[5], ZRV2_transform_2d& out,
                                          double parameters[5], int mode);
