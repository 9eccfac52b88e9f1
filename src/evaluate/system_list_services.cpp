// List services of a dimension system: the curve output passes run by separate manager entries, the
// kind weights of the level numbering, the split of a list by partition and its merge, the status
// saving and resolution preparation of the lists, and the older re-evaluation entry.

#include "evaluate/system_list_services.h"

#include <cstdint>

#include "evaluate/dimension_system.h"
#include "nodes/constraints/f_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry_node_order_key.h"
#include "splines/spline_g_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"
#include "nodes/typed_node_lists.h"

namespace {

constexpr int kPointLineWeight = 10;
constexpr int kCircleWeight = 20;
constexpr int kOtherKindWeight = 30;

// The curve-owner test: an application node that is its own original, not fixed and not inside a
// rigid SET brings its curve up to date itself.
bool owns_its_curve(ZRV2_g_node* g) {
  if (zrv2_is_internal_kind(g->kind()) || g->application_pointer() == nullptr) return false;
  if (g->get_original() != g || g->fixity == kFixityFixed) return false;
  return g->containing_set(1) == nullptr;
}

}  // namespace

int zrv2_geometry_kind_weight(int kind) {
  switch (kind) {
    case kGKindPoint:
    case kGKindLine:
      return kPointLineWeight;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return kCircleWeight;
    case kGKindChain:
      return 0;
    default:
      return kind > kGKindRelativeTransform ? 0 : kOtherKindWeight;
  }
}

void ZRV2_idimension_system::output_conics() {
  const auto update = [](ZRV2_g_node* g) {
    if (g->is_conic() == 0 || !owns_its_curve(g)) return;
    if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(g)) conic->update_from_control_points();
  };
  unknown_list.for_each_deep(update);
  resolved_list.for_each_deep(update);
  unresolved_list.for_each_deep(update);
}

void ZRV2_idimension_system::output_splines() {
  const auto update = [](ZRV2_g_node* g) {
    if (g->is_spline() == 0 || !owns_its_curve(g)) return;
    if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g)) spline->load_control_points_from_nodes(1);
  };
  unknown_list.for_each_deep(update);
  resolved_list.for_each_deep(update);
  unresolved_list.for_each_deep(update);
}

void ZRV2_idimension_system::output_circles_2() { output_circles(); }

void ZRV2_idimension_system::apply_list_order() {
  ZRV2_manager_globals* const kit = context();
  const int by_creation = zrv2_order_by_creation(kit);
  std::uint32_t local_pool = 0;  // a system without a kit context has no shared flag pool
  std::uint32_t* const pool = kit != nullptr ? &kit->flag_pool : &local_pool;
  if (by_creation == 0) unknown_list.reset_geometry_transforms_all();
  // The three sorts move nodes and links only: each end's ordering key is read once for all of them.
  const ZRV2_order_key_scope keys(kit);
  unknown_list.sort(pool, by_creation);
  d_list.sort(pool, by_creation);
  r_list.sort(pool, by_creation);
}

void ZRV2_idimension_system::suspend_curve_caches() {
  const auto suspend = [](ZRV2_g_node* g) {
    if (g->kind() == kGKindParametric) g->suspend_evaluation_cache();
  };
  unknown_list.for_each_deep(suspend);
  resolved_list.for_each_deep(suspend);
  unresolved_list.for_each_deep(suspend);
}

ZRV2_ds_g_node_list** ZRV2_idimension_system::split_list_by_partition(int count, ZRV2_g_node_list* list) {
  if (count < 1) return nullptr;
  ZRV2_g_node_list* const source = list != nullptr ? list : &unknown_list;
  auto** const lists = new ZRV2_ds_g_node_list*[static_cast<std::size_t>(count)]();
  for (int i = 0; i < count; ++i) lists[i] = new ZRV2_ds_g_node_list(this);
  source->for_each_flat([lists, count](ZRV2_g_node* g) {
    int k = g->order_number != 0 ? g->order_number : g->partition_word_2;
    if (k < 0) k += count;
    if (k < 0 || k >= count) return;
    g->move_to_list(lists[k], lists[k]->head);
  });
  return lists;
}

void ZRV2_idimension_system::merge_partition_lists(ZRV2_g_node_list* target, ZRV2_ds_g_node_list** lists, int count) {
  if (lists == nullptr) return;
  for (int i = 0; i < count; ++i) {
    ZRV2_ds_g_node_list* const list = lists[i];
    if (list == nullptr) continue;
    if (target != nullptr) {
      list->for_each_flat([target](ZRV2_g_node* g) { g->move_to_list(target, target->head); });
    }
    // Members left behind (no target) are unlinked so that no node points at a deleted list.
    while (list->head != nullptr) list->head->unlink();
    delete list;
  }
  delete[] lists;
}

void ZRV2_idimension_system::apply_transform_steps() {
  d_list.apply_transform_step_all();
  internal_d_list.apply_transform_step_all();
}

int ZRV2_idimension_system::save_statuses() {
  unresolved_list.save_state_1_all();
  resolved_list.save_state_1_all();
  unknown_list.save_state_1_all();
  d_list.save_status_all();
  r_list.save_status_all();
  e_list.save_status_all();
  hxb_d_list.save_status_all();
  return 1;
}

int ZRV2_idimension_system::old_re_evaluate(int count, ZRV2_g_node* const* nodes, int two_pass, int mode) {
  statistics.solve_state.old_entry = 0;
  const int result = re_evaluate_body(count, nodes, two_pass, mode, 0);
  statistics.solve_state.old_entry = 0;
  return result;
}

void ZRV2_idimension_system::flag_chirality_requests() {
  ZRV2_node* node = f_list.head;
  if (node == nullptr) return;
  do {
    static_cast<ZRV2_f_node*>(node)->applied = 1;
    node = node->next;
  } while (node != nullptr && node != f_list.head);
}

void ZRV2_idimension_system::prepare_resolution_lists() {
  d_list.prepare_for_resolution_all();
  r_list.activate_links_all();
  r_list.set_status_all(UNRESOLVED, 0);
  e_list.activate_variable_links_all();
  e_list.set_status_all(UNRESOLVED, 0);
  unknown_list.count_by_kind_all();
  hxb_d_list.prepare_for_resolution_all();
}
