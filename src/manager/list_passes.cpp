#include "manager/list_passes.h"

#include "evaluate/dimension_system.h"
#include "foundation/containers/inline_vector.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "profile/ds_builder.h"
#include "zrv/zrv_enums.h"

namespace {

bool constraint_counts_as_solved(const ZRV2_v_node* v, int test) {
  if (test != 0) return v->status >= RESOLVED && v->status <= REDUNDANT;
  return v->is_solved_like();
}

bool geometry_counts_as_solved(const ZRV2_g_node* g, int test) {
  if (test != 0) return g->status >= RESOLVED && g->status <= UNDER_DEF;
  return g->public_status == G_WELL_DEFINED || g->public_status == G_UNDER_DEFINED;
}

}  // namespace

bool zrv2_discard_unsolved_help_point_offsets(ZRV2_d_node_list* list, int test) {
  if (list == nullptr) return true;
  list->for_each_flat([test](ZRV2_v_node* v) {
    if (constraint_counts_as_solved(v, test)) return;
    if (ZRV2_dimension_data* data = v->dimension_data()) data->reset_current_offsets(0);
  });
  return true;
}

bool zrv2_discard_unsolved_transforms(ZRV2_g_node_list* list, int test) {
  if (list == nullptr) return true;
  // Each node's member list and duplicate-graph list are walked as well, from a work list rather
  // than by recursion, so that sets nested as deep as the owner makes them cannot exhaust the stack.
  // Each list belongs to one node, so the walk ends. A node's reset touches only its own geometry,
  // so the order in which the lists are taken does not matter.
  ZRV2_inline_vector<ZRV2_g_node_list*> lists;
  lists.push_back(list);
  while (!lists.empty()) {
    ZRV2_g_node_list* const current = lists.back();
    lists.pop_back();
    current->for_each_flat([test, &lists](ZRV2_g_node* g) {
      ZRV2_node_list* members = g->member_list();
      if (members != nullptr && members->is_g_node_list() != 0) lists.push_back(static_cast<ZRV2_g_node_list*>(members));
      if (ZRV2_ds_builder* const copies = zrv2_ds_builder_of(g))
        if (copies->g_list != nullptr) lists.push_back(copies->g_list);
      if (geometry_counts_as_solved(g, test)) return;
      if (!zrv2_is_internal_kind(g->kind())) {
        if (ZRV2_geometry* geometry = g->geometry_object()) geometry->reset_current_transform(0);
      } else if (g->is_variable() != nullptr) {
        if (auto* variable = dynamic_cast<ZRV2_variable*>(g->geometry)) variable->reset_current_offset(0);
      }
    });
  }
  return true;
}

bool zrv2_push_variable_values_to_drivers(ZRV2_g_node_list* list) {
  if (list == nullptr) return true;
  list->for_each_flat([](ZRV2_g_node* g) {
    if (g->is_variable() == nullptr) return;
    if (ZRV2_d_node* driver = zrv2_variable_driving_d_node(g)) driver->set_value(zrv2_variable_value(g));
  });
  return true;
}

void zrv2_output_circle_pass(ZRV2_manager*, ZRV2_stack<ZRV2_idimension_system>* systems) {
  if (systems == nullptr) return;
  for (std::size_t i = 0; i < systems->count(); ++i)
    if (ZRV2_idimension_system* system = systems->at(i)) system->output_circles();
}
