// Betweenness order of two projected triples.

#include "resolve/betweenness_order.h"

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"

namespace {

bool project(ZRV2_g_node* g, const ZRV2_vector_2d& d, double* out) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr) return false;
  ZRV2_vector_2d p;
  geometry->reference_point(p, 1);
  *out = ZRV2_vector_2d::dot(p, d);
  return true;
}

}  // namespace

bool zrv2_same_betweenness_order_of(const double a[3], const double b[3]) {
  // Middle of each triple: the second geometry, then the first; a sign change means the other
  // triple has a different geometry in the middle.
  if ((b[2] - b[1]) * (b[0] - b[1]) * (a[2] - a[1]) * (a[0] - a[1]) < 0.0) return false;
  if ((b[2] - b[0]) * (b[1] - b[0]) * (a[2] - a[0]) * (a[1] - a[0]) < 0.0) return false;
  return (b[1] - b[2]) * (b[0] - b[2]) * (a[1] - a[2]) * (a[0] - a[2]) > 0.0;
}

bool zrv2_same_betweenness_order(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, const ZRV2_vector_2d& d1,
                                 ZRV2_g_node* g4, ZRV2_g_node* g5, ZRV2_g_node* g6, const ZRV2_vector_2d& d2) {
  double a[3];
  double b[3];
  if (!project(g1, d1, &a[0]) || !project(g2, d1, &a[1]) || !project(g3, d1, &a[2])) return false;
  if (!project(g4, d2, &b[0]) || !project(g5, d2, &b[1]) || !project(g6, d2, &b[2])) return false;
  return zrv2_same_betweenness_order_of(a, b);
}
