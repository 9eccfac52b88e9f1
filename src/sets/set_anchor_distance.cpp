// Whether the distance between two anchors of a two-point set cut is already held by geometry that
// cannot move relative to each other (fixed geometry of the application, or members of one rigid
// set): with every rigid body solved over, the cut then needs no renormalise pair between them.

#include <cmath>

#include "foundation/containers/flag.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "sets/set_fixed_place.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Relation bit 1: the ends share a location (CONCENTRIC, identity of point-like geometry).
constexpr std::uint32_t kLocationRelationBit = 1u << 1;

double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }

// Whether the set holding the node cannot move: fixed itself, or holding a fixed curve, or fixed points
// at two places. Two fixed members at one place do not hold it (the set answers fixed for them, yet
// the body still turns about that place), nor do fixed lines or circles without such points.
bool held_by_its_set(ZRV2_g_node* g) {
  ZRV2_set_g_node* const set = zrv2_as_set(g->containing_set(0));
  if (set == nullptr || set == g) return false;
  if (set->effective_fixity() != kFixityFree) return true;
  if (set->fixed_member_count() == 1) return set->is_fixed_or_frozen() != 0;
  if (set->fixed_member_count() < 2) return false;
  return !zrv2_fixed_points_of_set(set, linear_of(g)).one_place;
}

// Fixed in its own right, or a member of a set that cannot move.
bool is_fixed_public(ZRV2_g_node* g) {
  return zrv2_is_public_kind(g->kind()) &&
         (g->effective_fixity() != kFixityFree || g->is_fixed() || held_by_its_set(g));
}

ZRV2_g_node* rigid_set_of(ZRV2_g_node* g) {
  ZRV2_g_node* const s = g->containing_set(0);
  return s != nullptr && s->kind() == kGKindSet ? s : nullptr;
}

// The node and everything reached from it through active constraints that carry the location
// relation, pushed in reach order (the start at the bottom); marked, with an explicit work stack, so
// cycles end.
void collect_rigid_relation_closure(ZRV2_g_node* start, ZRV2_stack<ZRV2_g_node>& out) {
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(start));
  ZRV2_stack<ZRV2_g_node> work;
  mark.mark(start);
  out.push(start);
  work.push(start);
  while (ZRV2_g_node* const g = work.pop()) {
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d == nullptr || far == nullptr || (d->relation_bits & kLocationRelationBit) == 0 || mark.is_marked(far))
        return;
      mark.mark(far);
      out.push(far);
      work.push(far);
    });
  }
}

bool reference_of(ZRV2_g_node* g, ZRV2_vector_2d& p) {
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr) return false;
  geometry->reference_point(p, 1);
  return true;
}

// A fixed public node that the solver made itself (a fix node of a support) holds a distance only
// together with a partner of its own set.
bool needs_same_set(ZRV2_g_node* g) { return is_fixed_public(g) && g->is_internal() && g->support != nullptr; }

}  // namespace

bool ZRV2_g_node::distance_held_from(ZRV2_g_node* other, double d) {
  if (other == nullptr) return false;
  ZRV2_stack<ZRV2_g_node> near;
  ZRV2_stack<ZRV2_g_node> far;
  collect_rigid_relation_closure(this, near);
  if (zrv2_has_centre_kind(other)) collect_rigid_relation_closure(other, far);
  else other->collect_identity_cluster(far, nullptr, 0);
  // In gathering order: the stacks' bottoms first.
  for (std::size_t i = near.count(); i-- > 0;) {
    ZRV2_g_node* const a = near.at(i);
    if (!is_fixed_public(a) && rigid_set_of(a) == nullptr) continue;
    for (std::size_t k = far.count(); k-- > 0;) {
      ZRV2_g_node* const b = far.at(k);
      const bool both_fixed = is_fixed_public(a) && is_fixed_public(b);
      ZRV2_g_node* const set = a->containing_set(0);
      const bool same_set = set != nullptr && set == b->containing_set(0);
      if (!both_fixed && !same_set) continue;
      ZRV2_vector_2d pa;
      ZRV2_vector_2d pb;
      if (!reference_of(a, pa) || !reference_of(b, pb)) return false;
      if (std::fabs(std::hypot(pa.x - pb.x, pa.y - pb.y) - d) > linear_of(this)) return false;
      if (needs_same_set(a) || needs_same_set(b)) return same_set;
      return true;
    }
  }
  return false;
}

int zrv2_anchor_distance_held(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_vector_2d pa;
  ZRV2_vector_2d pb;
  if (!reference_of(a, pa) || !reference_of(b, pb)) return 0;
  const double d = std::hypot(pa.x - pb.x, pa.y - pb.y);
  if (a->distance_held_from(b, d)) return 1;
  // Two partners mirrored about axes of one class keep the distance their originals keep.
  ZRV2_stack<ZRV2_g_node> cluster_a;
  ZRV2_stack<ZRV2_g_node> cluster_b;
  a->collect_identity_cluster(cluster_a, nullptr, 0);
  b->collect_identity_cluster(cluster_b, nullptr, 0);
  ZRV2_stack<ZRV2_d_node> spokes_a;
  ZRV2_stack<ZRV2_d_node> spokes_b;
  auto gather = [](const ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_stack<ZRV2_d_node>& out) {
    for (std::size_t i = 0; i < cluster.count(); ++i)
      zrv2_walk::for_all_links(cluster.at(i)->end_links, [&out](ZRV2_h_node* link) {
        ZRV2_d_node* const s = constraint_of(link);
        if (s == nullptr || s->kind != SYMMETRY || s->is_star_spoke() == 0) return;
        ZRV2_star_node* const star = zrv2_as_star(s->get_star_node());
        if (star == nullptr || star->get_state() != 3) return;
        out.push(s);
      });
  };
  gather(cluster_a, spokes_a);
  gather(cluster_b, spokes_b);
  for (std::size_t i = 0; i < spokes_a.count(); ++i) {
    ZRV2_d_node* const sa = spokes_a.at(i);
    ZRV2_g_node* const axis_a = sa->get_star_third_end();
    if (axis_a == nullptr || axis_a->identity_class == 0) continue;
    for (std::size_t k = 0; k < spokes_b.count(); ++k) {
      ZRV2_d_node* const sb = spokes_b.at(k);
      ZRV2_g_node* const axis_b = sb->get_star_third_end();
      if (axis_b == nullptr || axis_b->identity_class != axis_a->identity_class) continue;
      ZRV2_g_node* const end_a = sa->get_star_other_end(sa->first_end_node());
      ZRV2_g_node* const end_b = sb->get_star_other_end(sb->first_end_node());
      if (end_a != nullptr && end_b != nullptr && end_a->distance_held_from(end_b, d)) return 1;
    }
  }
  return 0;
}
