#pragma once
// Geometry node kinds whose geometry is a curve beyond lines and circles: ellipses, parametric
// curves, splines, conics and the offsets of parametric curves and ellipses.

#include "nodes/geometry_node.h"

inline bool zrv2_is_curve_geometry_kind(int kind) {
  switch (kind) {
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return true;
    default:
      return false;
  }
}
