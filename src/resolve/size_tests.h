#pragma once
// Size tests of closed-form resolution.

class ZRV2_geometry;

// Whether `value` is a usable positive size for the geometry: true above the linear resolution of the
// geometry's context, false below minus it, in between the geometry's zero-size answer
// (ZRV2_geometry::allow_zero_radius). False for a null geometry and for NaN.
bool zrv2_is_positive_size(ZRV2_geometry* geometry, double value);
