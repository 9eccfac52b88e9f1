#pragma once
// Mirror tests of two curves about an axis LINE, read transformed in the current solve phase. They
// look at the curves' shapes by sampling, so they apply to any curve kind that evaluates points and
// derivatives over finite parameter limits (parametric, spline, conic and their offsets). The
// tolerance is the linear resolution of the first curve's kit context.

class ZRV2_geometry;

// 1 when the curves are mirror images of each other about the axis: sample points spread over the
// parameter range of each, reflected about the axis, lie on the other within the linear resolution.
// Both directions are tested, so a curve does not pass against a longer one that merely contains
// its image. 0 for null arguments, an axis that is not a LINE, and a curve without finite limits.
int zrv2_curve_mirror_pair_check(ZRV2_geometry* first, ZRV2_geometry* second, ZRV2_geometry* axis);

// Whether the offset of y from its base lies on the side that mirrors x's offset from its base: the
// four curves are evaluated at the start of their parameter ranges, and the answer is true when y's
// offset vector and the mirror image (about the axis direction) of x's offset vector have a dot
// product not below minus the linear resolution. False for null arguments or missing limits.
bool zrv2_offset_start_mirrored(ZRV2_geometry* base_x, ZRV2_geometry* x, ZRV2_geometry* base_y, ZRV2_geometry* y,
                                ZRV2_geometry* axis);

// The offsets of x over base_x and y over base_y are compatible with a mirror pair: their offset
// vectors at the start have equal lengths within the linear resolution and lie on mirrored sides
// (zrv2_offset_start_mirrored).
bool zrv2_offsets_mirror_compatible(ZRV2_geometry* base_x, ZRV2_geometry* x, ZRV2_geometry* base_y, ZRV2_geometry* y,
                                    ZRV2_geometry* axis);
