#pragma once
// The output step of a solved geometry (ZRV2_geometry::output_result, declared with the geometry):
// reports the change to the owner in a fixed order, scale_transform, transform, then set_radius or
// set_major_radius, then set_minor_radius, each only when its part changed. The tests below decide
// what counts as a change.

class ZRV2_transform_2d;

// A radius change counts from this fraction of the size tolerance on.
inline constexpr double kRadiusChangeFraction = 0.2;

// The transform is the identity for output: |sin| < eps, |cos - 1| < eps, a translation shorter than
// sigma, and a scale part that is absent or the identity within eps.
bool zrv2_output_is_identity(const ZRV2_transform_2d& transform, double eps, double sigma);

// A radius change counts when its magnitude is at least kRadiusChangeFraction * sigma.
bool zrv2_radius_change_counts(double change, double sigma);
