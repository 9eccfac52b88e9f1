// The two transform enquiries: what the last evaluation did to a geometry, from its previous and
// from its initial position.

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "profile/ds_builder.h"
#include "profile/ds_system.h"

namespace {

constexpr int kSizeChangeFlag = 0x10;
constexpr int kInitialRecord = 0;

// Writes the transform's matrix and changes with the context's resolutions; 0x10 when the geometry
// does not keep its size.
int write_transform(const ZRV2_transform_2d& transform, ZRV2_geometry* geometry, ZRV2_manager_globals* ctx,
                    double* matrix, double* change1, double* change2, double* change3) {
  const double angular = zrv2_angular_resolution(ctx);
  const double linear = zrv2_linear_resolution(ctx);
  int flags = transform.to_matrix(matrix, angular, linear, change1, change2, change3);
  if (geometry != nullptr && !geometry->keeps_size()) flags |= kSizeChangeFlag;
  return flags;
}

// When a copy set is active on the system and the node has a copy of its own, the transform that
// carries the geometry onto the copy's geometry follows; then the duplicate graph's base transform,
// when it is not the identity within the resolutions.
void compose_copy_and_base(ZRV2_idimension_system* system, ZRV2_geometry* geometry, ZRV2_g_node* node,
                           ZRV2_transform_2d& transform) {
  ZRV2_ds_system* const copies = system->manager != nullptr ? system->manager->ds_system : nullptr;
  if (copies == nullptr || geometry == nullptr) return;
  ZRV2_manager_globals* const ctx = system->context();
  const double angular = zrv2_angular_resolution(ctx);
  const double linear = zrv2_linear_resolution(ctx);
  const double relative = zrv2_relative_tolerance(ctx);
  if (ZRV2_ds_builder* const builder = copies->active_builder(system)) {
    ZRV2_g_node* const copy = builder->find_copy(node);
    ZRV2_geometry* const copy_geometry = copy != nullptr && copy != node ? copy->geometry_object() : nullptr;
    if (copy_geometry != nullptr && copy_geometry != geometry) {
      ZRV2_transform_2d onto_copy;
      geometry->transform_relative_to(copy_geometry, onto_copy);
      onto_copy.compose_into(transform, angular, relative);
    }
  }
  if (copies->transform != nullptr && !copies->transform->is_identity(angular, linear))
    copies->transform->compose_into(transform, angular, relative);
}

}  // namespace

int ZRV2_idimension_system::enquire_transform(int allowed, ZRV2_g_node* node, double* matrix, double* change1,
                                              double* change2, double* change3) {
  if (allowed == 0 || node == nullptr) return 0;
  ZRV2_manager_globals* const ctx = context();
  ZRV2_solve_state& state = statistics.solve_state;
  // While a candidate check restores shapes, nothing has moved.
  if (state.trial_flag != 0)
    return write_transform(ZRV2_transform_2d(), nullptr, ctx, matrix, change1, change2, change3);
  ZRV2_g_node* const special = special_g_node_for(node);
  ZRV2_geometry* const geometry = special != nullptr ? special->geometry_object() : nullptr;
  if (geometry == nullptr) return 0;
  // Phase 0 reads what the last solve phase left.
  ZRV2_scoped_phase phase(state.phase == 0 ? state.previous_phase : state.phase, &state, 1);
  ZRV2_transform_2d transform;
  if (zrv2_read_from_owner(ctx) == 0) {
    // A RELATIVE_TRANSFORM answers its current relative transform, every other geometry its current
    // transform.
    if (geometry->kind() == kGKindRelativeTransform) geometry->current_relative_transform(transform, 1);
    else geometry->current_transform(transform);
  } else {
    ZRV2_geometry* const own = node->geometry_object();
    if (own == nullptr) return 0;
    own->transform_relative_to(geometry, transform);
  }
  compose_copy_and_base(this, geometry, node, transform);
  return write_transform(transform, geometry, ctx, matrix, change1, change2, change3);
}

int ZRV2_idimension_system::enquire_transform_from_initial(int allowed, ZRV2_g_node* node, double* matrix,
                                                           double* change1, double* change2, double* change3) {
  if (allowed == 0 || node == nullptr) return 0;
  // Only a relative transform or a system without a held evaluation goes through the stand-in.
  ZRV2_g_node* const source =
      node->kind() == kGKindRelativeTransform || cache_state == 0 || cache_state == 2 ? special_g_node_for(node) : node;
  ZRV2_geometry* const geometry = source != nullptr ? source->geometry_object() : nullptr;
  if (geometry == nullptr) return 0;
  ZRV2_transform_2d transform;
  geometry->get_transform_record(kInitialRecord, transform);
  compose_copy_and_base(this, geometry, node, transform);
  return write_transform(transform, geometry, context(), matrix, change1, change2, change3);
}
