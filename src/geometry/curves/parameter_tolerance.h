#pragma once
// The parameter tolerance of a curve: how close two parameters must be to name one point, scaled with
// the size of the curve's parameter range.

class ZRV2_geometry;

// max(upper - lower, |upper|, |lower|) x the context's relative tolerance, from the curve's limits
// (ZRV2_geometry::limits); 0 for a null geometry.
double zrv2_parameter_tolerance_of(ZRV2_geometry* curve);
