#pragma once
// Transforms between the current transforms of two geometries: what carries one set onto another.

class ZRV2_geometry;
class ZRV2_transform_2d;

// Adds to out the rotation between G's and H's current transforms (with the scale flag also the size
// change), then the translation that brings G's current translation onto H's. With force 0 only while
// the rotation angle (a half turn is far from none) and scale differences stay within the angular
// resolution. True when added.
bool zrv2_set_transform_onto(ZRV2_transform_2d& out, int force, int scale, double relative_tolerance,
                             double angular_resolution, double linear_resolution, ZRV2_geometry* g, ZRV2_geometry* h);
// The same step under the name closed-form resolution of sets uses (X, force, scalable, eps, alpha,
// lambda, G1, G2): G1 carried onto G2.
inline bool zrv2_match_set_transform(ZRV2_transform_2d& x, int force, int scalable, double relative_tolerance,
                                     double angular_resolution, double linear_resolution, ZRV2_geometry* g1,
                                     ZRV2_geometry* g2) {
  return zrv2_set_transform_onto(x, force, scalable, relative_tolerance, angular_resolution, linear_resolution, g1, g2);
}
