/*
 * Compares nodes by the current reference points of their geometries: one test matches two
 * distances, the other matches dot and cross products taken from two corner points. Nothing is
 * stored, so an answer holds only until a geometry moves.
 */
#include "resolve/mirror_frame_tests.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"

namespace {

bool position_of(ZRV2_g_node* g, ZRV2_vector_2d& out) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr) return false;
  geometry->reference_point(out, 1);
  return std::isfinite(out.x) && std::isfinite(out.y);
}

// Dereferences g unchecked, so callers first let position_of succeed on the same node.
double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }

}  // namespace

bool zrv2_pair_distances_equal(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  ZRV2_vector_2d pa, pb, pc, pd;
  if (!position_of(a, pa) || !position_of(b, pb) || !position_of(c, pc) || !position_of(d, pd)) return false;
  const double first = std::hypot(pb.x - pa.x, pb.y - pa.y);
  const double second = std::hypot(pd.x - pc.x, pd.y - pc.y);
  // Strict: a difference equal to the resolution already fails.
  return std::fabs(first - second) < linear_of(a);
}

bool zrv2_mirror_frame_consistent(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4, ZRV2_g_node* g5,
                                  ZRV2_g_node* g6) {
  ZRV2_vector_2d p[6];
  ZRV2_g_node* const nodes[6] = {g1, g2, g3, g4, g5, g6};
  for (int i = 0; i < 6; ++i)
    if (!position_of(nodes[i], p[i])) return false;
  const double r = linear_of(g1);
  const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y;
  const double vx = p[2].x - p[0].x, vy = p[2].y - p[0].y;
  const double wx = p[4].x - p[3].x, wy = p[4].y - p[3].y;
  const double zx = p[5].x - p[3].x, zy = p[5].y - p[3].y;
  const double dot_gap = (ux * vx + uy * vy) - (wx * zx + wy * zy);
  // Mirroring flips the cross product's sign: u = (2,0), v = (1,1) gives 2, u' = (2,0), v' =
  // (1,-1) gives -2, sum 0; an unmirrored copy sums to 4.
  const double cross_sum = (ux * vy - uy * vx) + (wx * zy - wy * zx);
  // Near-zero u and u' would bring both products close to 0 and pass for almost any v, hence the
  // length checks.
  return std::fabs(dot_gap) <= r && std::fabs(cross_sum) <= r && !(std::hypot(ux, uy) < r) && !(std::hypot(wx, wy) < r);
}
