#pragma once
// The placement computation of the affine group node: the affine frame of three (end geometry, end
// geometry, dimension data, value) sets for a configuration code.

class ZRV2_affine_frame;
struct ZRV2_affine_slot;

// -1 for a code it does not handle or a degenerate configuration (parallel directions), 0 when a
// value is below the tolerance, positive when the frame was filled. `slots` holds three entries in
// the affine group node's order: entry 0 the angular constraint (the first one, also when it is only
// lent), entry 1 the first metric constraint (or the second angular one), entry 2 the second metric
// constraint; an empty entry is all zeros.
int zrv2_compute_affine_placement(ZRV2_affine_frame& frame, const ZRV2_affine_slot* slots, int code, int value,
                                  int configuration, double linear_resolution, double angular_resolution,
                                  double relative_tolerance);
