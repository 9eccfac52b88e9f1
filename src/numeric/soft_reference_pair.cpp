/*
 * Collects up to two reference geometries with the placements recorded for them, then computes the
 * rigid motion between the recorded placements and the geometries as they stand. Offers go through
 * add until the pair is complete, and update_transforms can later replace the recorded placements.
 * The transform step builds a temporary proxy of each reference at its recorded placement and
 * hands geometry and proxy to the coincidence solver, so the nodes' own geometry is not moved
 * here.
 */
#include "numeric/soft_reference_pair.h"

#include <memory>

#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

// A recorded placement keeps no radius change.
void record_placement(ZRV2_transform_2d& target, const ZRV2_transform_2d& source) {
  target = source;
  target.rc1 = 0.0;
  target.rc2 = 0.0;
}

// Both resolved and of one defining class, or their geometries coincide within the kit's tolerances.
bool coincides(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == b) return true;
  // Two resolved nodes are compared by defining class alone; the geometric test below runs only
  // when at least one is unresolved, and takes its tolerances from the context of a, the newly
  // offered node.
  if (a->status == RESOLVED && b->status == RESOLVED) return a->same_defining_class(b) != 0;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr || a->context == nullptr) return false;
  double distance = 0.0;
  return ga->is_coincident_with(gb, &distance, a->context->linear_resolution, a->context->angular_resolution);
}

// A proxy of the geometry standing where the transform placed it.
std::unique_ptr<ZRV2_copy_geometry> proxy_at(ZRV2_geometry& geometry, const ZRV2_transform_2d& placement) {
  std::unique_ptr<ZRV2_copy_geometry> proxy = ZRV2_copy_geometry::construct_copy_of(geometry);
  if (proxy == nullptr) return nullptr;
  proxy->reset_transforms();
  proxy->store_transform(placement, 0);
  return proxy;
}

}  // namespace

bool zrv2_has_full_rigid_freedom(ZRV2_g_node* node) {
  return node != nullptr && zrv2_rigid_freedom_count(node->kind()) == 3;
}

void ZRV2_soft_reference_pair::add(ZRV2_g_node* node, const ZRV2_transform_2d* transform) {
  if (complete != 0 || node == nullptr) return;
  if (started == 0) {
    first = node;
    started = 1;
    // For a node with a dependent shape the given transform is dropped, so first_transform keeps
    // its previous value, identity in a new pair.
    if (transform != nullptr && !node->has_dependent_shape()) record_placement(first_transform, *transform);
    if (zrv2_has_full_rigid_freedom(node)) complete = 1;
    return;
  }
  // Tested before the switch, so a coincident curve or set neither completes the pair nor blocks a
  // later, distinct reference.
  if (first != nullptr && coincides(node, first)) return;
  switch (node->kind()) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      second = node;
      if (transform != nullptr) record_placement(second_transform, *transform);
      complete = 1;
      return;
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      // Completing with second still null makes transform work from the first reference alone.
      complete = 1;
      return;
    case kGKindRelativeTransform:
      if (node->is_fixed_or_frozen() != 0) complete = 1;
      return;
    default:
      return;
  }
}

int ZRV2_soft_reference_pair::transform(ZRV2_transform_2d& out, int guided) const {
  ZRV2_geometry* const g1 = first != nullptr ? first->geometry_object() : nullptr;
  if (g1 == nullptr) return 0;
  const std::unique_ptr<ZRV2_copy_geometry> proxy_1 = proxy_at(*g1, first_transform);
  if (proxy_1 == nullptr) return 0;
  ZRV2_geometry* const g2 = second != nullptr ? second->geometry_object() : nullptr;
  // Two references that are not point-like: the first alone fixes the motion.
  if (g2 == nullptr || (g1->reference_kind() != 0 && g2->reference_kind() != 0))
    return zrv2_coincidence_transform(out, g1, proxy_1.get(), nullptr, nullptr, guided);
  const std::unique_ptr<ZRV2_copy_geometry> proxy_2 = proxy_at(*g2, second_transform);
  if (proxy_2 == nullptr) return zrv2_coincidence_transform(out, g1, proxy_1.get(), nullptr, nullptr, guided);
  return zrv2_coincidence_transform(out, g1, proxy_1.get(), g2, proxy_2.get(), guided);
}

void ZRV2_soft_reference_pair::update_transforms(int count, ZRV2_g_node* const* nodes,
                                                 const ZRV2_transform_2d* transforms) {
  if (nodes == nullptr || transforms == nullptr || count < 1) return;
  for (ZRV2_g_node* reference : {first, second}) {
    if (reference == nullptr) continue;
    for (int i = 0; i < count; ++i) {
      // If a node is listed twice, its lowest index wins because the search stops at the first
      // match.
      if (nodes[i] != reference) continue;
      (reference == first ? first_transform : second_transform) = transforms[i];
      break;
    }
  }
}
