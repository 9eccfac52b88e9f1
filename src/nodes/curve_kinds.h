#pragma once
// Geometry node kinds whose geometry is a curve beyond lines and circles: ellipses, parametric
// curves, splines, conics and the offsets of parametric curves and ellipses.

#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry_node.h"

inline bool zrv2_is_curve_geometry_kind(int kind) { return zrv2_kinds::is_curve_geometry_kind(kind); }
