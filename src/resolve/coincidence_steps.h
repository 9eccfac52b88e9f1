#pragma once
// The per-kind steps of the coincidence transform: motions that carry geometry A onto B, optionally
// guided by a second pair C, D that must come to coincide as well. Every step only adds to the
// caller's transform; the guided steps answer 1 when the guide pair coincides after the motion.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_transform_2d;

// Tolerances of one coincidence transform and its rotate switch (0: translation only).
struct ZRV2_coincidence_settings {
  const double* linear_resolution = nullptr;
  const double* angular_resolution = nullptr;
  const double* relative_tolerance = nullptr;
  int rotate = 1;
};

// Translation by B's reference point - A's.
void zrv2_coincide_point(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b);
// Line A onto line B: rotation about A's line point (when rotate), then the normal translation.
void zrv2_coincide_line(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b,
                        const ZRV2_coincidence_settings& settings, int rotate);
// Line A with point-like guides C onto D.
int zrv2_coincide_line_with_guide(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c,
                                  ZRV2_geometry* d, const ZRV2_coincidence_settings& settings, int rotate);
// Line A with line guides C onto D.
int zrv2_coincide_line_with_guide_line(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c,
                                       ZRV2_geometry* d, const ZRV2_coincidence_settings& settings, int rotate);
// Point-like A with line guides C onto D.
int zrv2_coincide_point_with_guide_line(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c,
                                        ZRV2_geometry* d, const ZRV2_coincidence_settings& settings, int rotate);
// Point-like A with point-like guides C onto D.
int zrv2_coincide_point_with_guide_point(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c,
                                         ZRV2_geometry* d, const ZRV2_coincidence_settings& settings, int rotate);
// Two lines (points L, unit directions d) onto two lines, A meeting C carried onto B meeting D: 1 when
// both pairs intersect; otherwise the fallback on the lines themselves and 0.
int zrv2_coincide_lines_with_guides(ZRV2_transform_2d& t, const ZRV2_vector_2d& la, const ZRV2_vector_2d& lb,
                                    const ZRV2_vector_2d& da, const ZRV2_vector_2d& db, const ZRV2_vector_2d& lc,
                                    const ZRV2_vector_2d& ld, const ZRV2_vector_2d& dc, const ZRV2_vector_2d& dd,
                                    const ZRV2_coincidence_settings& settings, int rotate);
