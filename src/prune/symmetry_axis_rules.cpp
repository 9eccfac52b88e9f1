#include "prune/symmetry_axis_rules.h"

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

bool is_point(const ZRV2_g_node* g) { return g != nullptr && g->kind() == kGKindPoint; }

}  // namespace

bool zrv2_may_become_one(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a->all_fixed_or_any_movable(b) == 0) return false;
  if (!a->is_fixed() || !b->is_fixed()) return true;
  // Two fixed geometries are one only where they already lie together.
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  return ga != nullptr && gb != nullptr && a->context != nullptr &&
         ga->is_identical_to(gb, a->context->linear_resolution, a->context->angular_resolution);
}

int zrv2_prune_symmetry_on_axis(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (d == nullptr || d->kind != SYMMETRY || a == nullptr || b == nullptr || a == b) return 0;
  ZRV2_g_node* const axis = d->get_star_third_end();
  ZRV2_g_node* const star = d->get_star_node();
  if (axis == nullptr || star == nullptr || star->as_star_node() == nullptr) return 0;
  // PROVISIONAL: the cases of lines on or across the axis are not built; only points are judged.
  if (!is_point(a) || !is_point(b)) return 0;
  if (a->find_coincident_constraint(axis, nullptr, nullptr) == 0 &&
      b->find_coincident_constraint(axis, nullptr, nullptr) == 0)
    return 0;
  if (!zrv2_may_become_one(a, b)) return 0;
  int actions = 0;
  if (!zrv2_walk::same_identity_class(a, b)) {
    if (a->add_constraint(IDENTICAL, b, nullptr, nullptr, nullptr) == nullptr) return 0;
    ++actions;
  }
  if (static_cast<ZRV2_star_node*>(star->as_star_node())->release_spokes(REDUNDANT) != 0) ++actions;
  return actions;
}

int zrv2_prune_symmetry_link(ZRV2_d_node* /*d*/) {
  // PROVISIONAL: the second symmetry sub-rule is not built; it changes nothing.
  return 0;
}
