/*
 * Gives relative-transform geometry nodes their creation and resolution, over a pin hub base whose
 * pattern queries all give neutral answers. Finding a method, marking the node resolved and
 * resolving it each build a new ZRV2_rt_resolution_check on the node, so each call decides from
 * the node's state at that moment. Methods 4, 21 and 22 are the ones accepted, and the three
 * functions must agree on that set.
 */
#include "nodes/geometry/relative_transform_node.h"

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "nodes/constraints/rt_resolution_check.h"
#include "nodes/geometry/star_node.h"
#include "zrv/zrv_enums.h"

// ---- pin hub ----

ZRV2_pin_hub::ZRV2_pin_hub(void* pointer, ZRV2_node_list* list, int kind, ZRV2_model_statistics* statistics,
                           ZRV2_manager_globals* context)
    : ZRV2_g_node(pointer, list, kind, statistics, context, 0, 0, 0, 0) {}

ZRV2_pin_hub::ZRV2_pin_hub(ZRV2_geometry* geometry_, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                           ZRV2_manager_globals* context)
    : ZRV2_g_node(geometry_, list, geometry_ != nullptr ? geometry_->kind() : kGKindNotGeometry, statistics, context, 1,
                  0, 0, 0) {}

ZRV2_pin_hub::~ZRV2_pin_hub() = default;

// Answers 0 even for two equal numbers, so the zero from instance_difference does not mean that
// two instances match.
int ZRV2_pin_hub::same_instance(std::int32_t, std::int32_t) { return 0; }
std::int32_t ZRV2_pin_hub::instance_difference(std::int32_t, std::int32_t) { return 0; }
ZRV2_g_node* ZRV2_pin_hub::reference_node() { return nullptr; }
int ZRV2_pin_hub::has_value_dimension(int*) { return 0; }

// ---- relative-transform node ----

ZRV2_relative_transform_node::ZRV2_relative_transform_node(void* pointer, ZRV2_node_list* list,
                                                           ZRV2_model_statistics* statistics,
                                                           ZRV2_manager_globals* context)
    : ZRV2_pin_hub(pointer, list, kGKindRelativeTransform, statistics, context) {}

ZRV2_relative_transform_node::ZRV2_relative_transform_node(ZRV2_geometry* geometry_, ZRV2_node_list* list,
                                                           ZRV2_idimension_system* system,
                                                           ZRV2_manager_globals* context)
    : ZRV2_pin_hub(geometry_, list, geometry_ != nullptr ? geometry_->kind() : kGKindRelativeTransform,
                   system != nullptr ? &system->statistics : nullptr, context) {
  // Without a system no class number is drawn here, and the base gets null statistics.
  if (system != nullptr) identity_class = system->new_class_number();
}

ZRV2_relative_transform_node::~ZRV2_relative_transform_node() = default;

int ZRV2_relative_transform_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>*, int) {
  // Cleared first so that a rejected method leaves 0 here rather than an earlier result; the
  // return value still carries the rejected number, and node_out stays unwritten.
  resolution_method = 0;
  ZRV2_rt_resolution_check check(this);
  if (check.method == 4 || check.method == 21 || check.method == 22) {
    resolution_method = check.method;
    if (node_out != nullptr) *node_out = this;
  }
  return check.method;
}

int ZRV2_relative_transform_node::mark_resolved(ZRV2_g_node** node_out, int, int) {
  ZRV2_rt_resolution_check check(this);
  // Rejection returns before any write, so the cached weight, its valid mark and the earlier
  // method survive.
  if (check.method != 4 && check.method != 21 && check.method != 22) return -1;
  cached_method_weight = check.weight;
  weight_valid = 1;
  if (node_out != nullptr) *node_out = this;
  resolution_method = check.method;
  return check.choice;
}

int ZRV2_relative_transform_node::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list*) {
  // The switch uses this new check, not the stored resolution_method, so an earlier find or mark
  // call does not fix the branch taken.
  ZRV2_rt_resolution_check check(this);
  switch (check.method) {
    case 4:
      return zrv2_resolve_without_placement(this, resolved, unknown);
    case 21:
    case 22:
      return check.apply(resolved, unknown, this);
    default:
      return 0;
  }
}

// ---- creation through the interface ----

ZRV2_g_node* ZRV2_idimension_system::add_relative_transform_node(void* pointer) {
  // A null pointer returns before anything is allocated or the evaluation is forgotten.
  if (pointer == nullptr) return nullptr;
  auto* node = new ZRV2_relative_transform_node(pointer, &unknown_list, &statistics, context());
  forget_evaluation();
  return node;
}
