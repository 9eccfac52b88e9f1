#include "prune/star_configuration_checks.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// Largest absolute cross product of unit directions at which a line still counts as running along
// the symmetry axis: two mirror points held on such lines slide along the axis together, so the
// mirror condition does not fix them.
constexpr double kAlongAxisCross = 0.2;

struct point_on_line {
  ZRV2_g_node* point;
  ZRV2_g_node* line;
};

// The point and the line of a COINCIDENT link between a POINT and a LINE (either end owning it).
bool point_on_line_of(ZRV2_h_node* link, point_on_line* out) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->kind != COINCIDENT) return false;
  ZRV2_g_node* const a = link->owner_node();
  ZRV2_g_node* const b = far_node(link);
  if (a == nullptr || b == nullptr) return false;
  if (a->kind() == kGKindPoint && b->kind() == kGKindLine) {
    *out = {a, b};
    return true;
  }
  if (a->kind() == kGKindLine && b->kind() == kGKindPoint) {
    *out = {b, a};
    return true;
  }
  return false;
}

bool unit_fixed_direction(ZRV2_g_node* line, ZRV2_vector_2d* unit) {
  ZRV2_vector_2d d;
  if (line->implied_fixed_direction(&d) == 0) return false;
  const double length = std::hypot(d.x, d.y);
  if (!(length > 0.0)) return false;
  *unit = ZRV2_vector_2d(d.x / length, d.y / length);
  return true;
}

bool one_direction_class(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a == b || (a->direction_class != 0 && a->direction_class == b->direction_class);
}

}  // namespace

bool zrv2_symmetry_parallel_degenerate(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* axis) {
  if (axis == nullptr || axis->kind() != kGKindLine) return false;
  ZRV2_vector_2d along;
  if (!unit_fixed_direction(axis, &along)) return false;
  for (std::size_t i = 0; i < links.count(); ++i) {
    point_on_line first{};
    if (!point_on_line_of(links.at(i), &first)) continue;
    ZRV2_vector_2d u;
    if (!unit_fixed_direction(first.line, &u) || std::fabs(u.x * along.y - u.y * along.x) > kAlongAxisCross) continue;
    for (std::size_t j = i + 1; j < links.count(); ++j) {
      point_on_line second{};
      if (!point_on_line_of(links.at(j), &second)) continue;
      if (second.point == first.point || zrv2_walk::same_identity_class(second.point, first.point)) continue;
      if (one_direction_class(first.line, second.line)) return true;
    }
  }
  return false;
}

bool zrv2_constraints_between_clusters(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*,
                                       ZRV2_stack<ZRV2_d_node>&) {
  // PROVISIONAL: waits for the numerical placement of rigid sets. The collection (linked groups of
  // the two partners, non-angular constraints from the first group into the second, anchored when
  // both hold a fixed node) changes the resolution levels of nodes placed between two clusters, and
  // with it two rigid bodies sharing two points, one held on a fixed point and a fixed line, stop
  // solving (their identities end NOT_CONSISTENT_UNKNOWN / NOT_SOLVED). Until then no constraint is
  // found and the clusters count as not anchored.
  return false;
}
