// Mirrored distances of a point star: reflecting about the axis X carries a point P onto its
// partner P' and any geometry G onto its image G' (X itself, a point on X, or G's partner in a star
// about X), and keeps lengths. A plain DISTANCE from P to G therefore already fixes the distance
// from P' to G'; a DISTANCE of the same value between P' and G' adds no equation and is released.
// Values that differ are a real conflict and stay for the solver to report.

#include <cmath>

#include "interface/manager_globals.h"
#include "nodes/end_link_walk.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_tail_stars.h"

using namespace zrv2_symmetry_links;

namespace {

// A DISTANCE that stands for its value alone: active, no equality-group member (the group rules
// handle those), no renormalising node, no value carried by a variable geometry.
bool plain_distance(ZRV2_d_node* d) {
  return d != nullptr && d->kind == DISTANCE && is_active(d) && !zrv2_walk::is_equal_distance_member(d) &&
         !d->is_renormalise() && d->variable_g_node() == nullptr;
}

// The image of g under the reflection about x: x itself, g when it is a point on x, or g's partner
// in a star about x; null when none is known.
ZRV2_g_node* image_about(ZRV2_g_node* g, ZRV2_g_node* x) {
  if (g == nullptr || x == nullptr) return nullptr;
  if (in_class(g, x)) return x;
  if (is_point(g) && lies_on(g, x)) return g;
  return zrv2_mirror_partner_about(g, x);
}

}  // namespace

int zrv2_prune_tail_mirrored_axis_distances(ZRV2_h_node* link) {
  ZRV2_d_node* const spoke = zrv2_walk::constraint_of(link);
  ZRV2_g_node* const p = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const partner = link != nullptr ? link->star_partner() : nullptr;
  ZRV2_g_node* const x = axis_of(spoke);
  if (!is_point(p) || !is_point(partner) || x == nullptr || in_class(p, partner)) return 0;
  const double linear = zrv2_linear_resolution(p->context);
  int result = 0;
  const Links at_p(p, DISTANCE);
  const Links at_partner(partner, DISTANCE);
  for (std::size_t i = 0; i < at_p.size(); ++i) {
    ZRV2_d_node* const given = at_p.constraint(i);
    ZRV2_g_node* const g = at_p.far(i);
    if (!plain_distance(given) || g == nullptr || in_class(g, partner)) continue;
    ZRV2_g_node* const image = image_about(g, x);
    if (image == nullptr || in_class(image, p)) continue;
    for (std::size_t j = 0; j < at_partner.size(); ++j) {
      ZRV2_d_node* const implied = at_partner.constraint(j);
      if (implied == given || !plain_distance(implied) || !in_class(at_partner.far(j), image)) continue;
      // The given distance may have been released by an earlier match of this walk.
      if (!is_active(given)) break;
      if (std::fabs(given->required_value() - implied->required_value()) > linear) continue;
      if (prune(implied) != 0) result = 1;
    }
  }
  return result;
}
