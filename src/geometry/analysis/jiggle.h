#pragma once
// The jiggle: a fixed, deterministic perturbation of step n (0 for the first) that moves stuck or
// degenerate geometry before a numerical restart. The settings record is a plain value built on the
// caller's stack; it owns nothing. Amplitudes scale with a = sqrt(r sigma / eps) (r the context's
// linear resolution, eps its relative tolerance, sigma the solve state's size tolerance). Without a
// context or a solve state the transform is the identity and every size perturbation is 0.

#include <cstdint>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"

class ZRV2_manager_globals;
class ZRV2_solve_state;

struct ZRV2_jiggle {
  std::int32_t rotate = 0;     // non-zero: the jiggle rotates
  std::int32_t scale = 0;      // exactly 1: the jiggle scales uniformly
  std::int32_t translate = 0;  // non-zero: the jiggle translates
  ZRV2_manager_globals* context = nullptr;
  ZRV2_solve_state* solve_state = nullptr;
  double factor = 1.0;  // amplitude multiplier chosen by the caller

  // The size perturbations of step n, each written only when its pointer is given: first (radius,
  // major radius, linear pattern value, offset distance, first 2D pattern value), second (minor
  // radius, second 2D pattern value) and third (the relative scale step, without the factor).
  void size_amplitudes(double n, double* first, double* second, double* third) const;
  // size_amplitudes, then the jiggle transform of step n about the centre (or the origin).
  ZRV2_transform_2d& transform_about_with_sizes(ZRV2_transform_2d& out, double n, const ZRV2_vector_2d& centre,
                                                double* first, double* second, double* third) const;
  ZRV2_transform_2d& transform_with_sizes(ZRV2_transform_2d& out, double n, double* first, double* second,
                                          double* third) const;
  // The jiggle of a uni-scalable set: rotation as the jiggle's, an orthotropic stretch along the
  // scaling direction by the relative scale step, and the centre moved by the jiggle translation.
  // The three flags are not consulted.
  ZRV2_transform_2d& uni_scalable_transform_about(ZRV2_transform_2d& out, double n, const ZRV2_vector_2d& centre,
                                                  const ZRV2_vector_2d& scaling_direction) const;

  // a = sqrt(r sigma / eps); 0 without context or solve state.
  double amplitude() const;
  // The rotation angle of step n (factor included).
  double angle(double n) const;
  // The translation f v of step n.
  ZRV2_vector_2d translation(double n) const;
  // 1 + (n + 1) 0.42379533 / (21959.04834 2 pi).
  static double scale_step(double n);
};

// The jiggle transform of step n rotating about the centre: rotation (when rotate), then the
// translation (when translate), then the uniform scale about the origin (when scale is 1).
ZRV2_transform_2d& zrv2_jiggle_transform_about(const ZRV2_jiggle& jiggle, ZRV2_transform_2d& out, double n,
                                               const ZRV2_vector_2d& centre);
// The same about the origin.
ZRV2_transform_2d& zrv2_jiggle_transform(const ZRV2_jiggle& jiggle, ZRV2_transform_2d& out, double n);
