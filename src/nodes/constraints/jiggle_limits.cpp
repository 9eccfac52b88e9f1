// Jiggle limits of points next to coincident neighbours and on circles.

#include "nodes/constraints/jiggle_limits.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Share of the radius of a circle a point on it may move.
constexpr double kCircleMoveShare = 0.1;
// A neighbour may be approached to half its distance.
constexpr double kNeighbourShare = 0.5;
// A limit below this share of the planned move reduces the factor.
constexpr double kReduceBelow = 0.99;

double linear_resolution_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }

bool position_of(ZRV2_g_node* g, ZRV2_vector_2d& out) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr) return false;
  geometry->point_position(out, 1);
  return true;
}

using zrv2_vec::distance;

// A POINT other than `p` in another identity class than p's, or in none.
bool is_other_point(const ZRV2_g_node* q, const ZRV2_g_node* p) {
  return q != nullptr && q != p && q->kind() == kGKindPoint && !same_identity_class(p, q);
}

using zrv2_kinds::is_curve_kind;

// Each COINCIDENT link of `g` (the active ones, or all), with its far node.
template <class F>
void for_coincident(ZRV2_g_node* g, bool active_only, F&& f) {
  auto step = [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == COINCIDENT) f(far_node(link));
  };
  if (g == nullptr) return;
  if (active_only) for_active_links(g->end_links, step);
  else for_all_links(g->end_links, step);
}

}  // namespace

bool zrv2_limit_point_jiggle_near_coincidences(ZRV2_g_node* point, ZRV2_transform_2d& transform) {
  if (point == nullptr || point->kind() != kGKindPoint) return false;
  ZRV2_vector_2d p;
  if (!position_of(point, p)) return false;
  const double resolution = linear_resolution_of(point);
  bool shortened = false;
  for_coincident(point, true, [&](ZRV2_g_node* g) {
    if (g == nullptr || is_curve_kind(g->kind())) return;
    // Every point on G counts, released coincidences too: a pruned link still holds its point there.
    for_coincident(g, false, [&](ZRV2_g_node* q) {
      if (!is_other_point(q, point)) return;
      ZRV2_vector_2d qp;
      if (!position_of(q, qp)) return;
      const double b = distance(p, qp);
      if (b <= resolution) return;
      const double length = std::hypot(transform.tx, transform.ty);
      if (length <= 0.0) return;
      const double d = kNeighbourShare * b / length;
      if (d >= 1.0 || d * length <= resolution) return;
      // Half the distance to the neighbour; later neighbours are compared with the shortened move.
      transform.tx *= d;
      transform.ty *= d;
      shortened = true;
    });
  });
  return shortened;
}

bool zrv2_jiggle_factor_for_point(ZRV2_jiggle& settings, ZRV2_g_node* point, const ZRV2_transform_2d& planned) {
  if (point == nullptr || point->kind() != kGKindPoint) return false;
  ZRV2_vector_2d p;
  if (!position_of(point, p)) return false;
  ZRV2_vector_2d moved = p;
  planned.apply_exact(moved);
  const double a = distance(p, moved);
  double b = a;
  for_coincident(point, false, [&](ZRV2_g_node* c) {
    if (c == nullptr || (c->kind() != kGKindCircle && c->kind() != kGKindFixedRadiusCircle)) return;
    ZRV2_geometry* const circle = c->geometry_object();
    if (circle == nullptr) return;
    b = std::min(b, kCircleMoveShare * std::fabs(circle->circle_radius(1)));
    for_coincident(c, false, [&](ZRV2_g_node* q) {
      ZRV2_vector_2d qp;
      if (is_other_point(q, point) && position_of(q, qp)) b = std::min(b, kNeighbourShare * distance(p, qp));
    });
  });
  if (!(b < kReduceBelow * a)) return false;
  // Scaled, not replaced: the move grows with the factor, so f b / a moves the point by b whatever f was.
  settings.factor *= b / a;
  return true;
}

ZRV2_transform_2d& zrv2_point_jiggle_transform(const ZRV2_jiggle& settings, ZRV2_transform_2d& out, ZRV2_g_node* point,
                                               const ZRV2_vector_2d& centre, double n) {
  zrv2_jiggle_transform_about(settings, out, n, centre);
  ZRV2_jiggle reduced = settings;
  if (zrv2_jiggle_factor_for_point(reduced, point, out)) zrv2_jiggle_transform_about(reduced, out, n, centre);
  return out;
}

ZRV2_transform_2d& zrv2_point_jiggle_transform_with_steps(const ZRV2_jiggle& settings, ZRV2_transform_2d& out,
                                                          ZRV2_g_node* point, const ZRV2_vector_2d& centre, double n,
                                                          double* first, double* second, double* third) {
  zrv2_jiggle_transform_about(settings, out, n, centre);
  ZRV2_jiggle reduced = settings;
  if (zrv2_jiggle_factor_for_point(reduced, point, out))
    return reduced.transform_about_with_sizes(out, n, centre, first, second, third);
  settings.size_amplitudes(n, first, second, third);
  return out;
}

ZRV2_transform_2d& zrv2_point_jiggle_transform_at_origin(const ZRV2_jiggle& settings, ZRV2_transform_2d& out,
                                                         ZRV2_g_node* point, double n) {
  return zrv2_point_jiggle_transform(settings, out, point, ZRV2_vector_2d(0.0, 0.0), n);
}

ZRV2_transform_2d& zrv2_point_jiggle_transform_with_steps_at_origin(const ZRV2_jiggle& settings, ZRV2_transform_2d& out,
                                                                    ZRV2_g_node* point, double n, double* first,
                                                                    double* second, double* third) {
  return zrv2_point_jiggle_transform_with_steps(settings, out, point, ZRV2_vector_2d(0.0, 0.0), n, first, second,
                                                third);
}
