#pragma once
// The transform that carries one geometry's current transform onto another's.

class ZRV2_transform_2d;

// out := H's transform composed after the inverse of G's (out may not alias either input).
ZRV2_transform_2d& zrv2_transform_between(ZRV2_transform_2d& out, const ZRV2_transform_2d& g_transform,
                                          const ZRV2_transform_2d& h_transform, double angular_resolution,
                                          double relative_tolerance);
