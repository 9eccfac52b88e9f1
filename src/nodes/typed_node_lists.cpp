/*
 * Applies one operation to a whole list of nodes. The usual function hands a lambda to the deep or
 * flat walk; results such as sums, boxes and change codes are gathered through references the
 * lambda captures. Where a node may leave its list during the work, a hand-written loop reads the
 * next node first. Constraint lists convert each value node to the type they need and pass over
 * those that do not convert. zrv2_redistribute_by_order consumes the order numbers left on the
 * nodes and moves them into partition lists, clearing the numbers and mark bits as it goes.
 */
#include "nodes/typed_node_lists.h"

#include "foundation/containers/flag.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/dependency_record.h"
#include "nodes/e_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

// ---- Geometry lists ----

void ZRV2_g_node_list::clear_flag(const ZRV2_flag* flag) {
  // A null flag has no bit to clear, so the nodes' mark words stay as they are.
  if (flag == nullptr) return;
  for_each_deep([flag](ZRV2_g_node* g) { g->mark_word &= ~flag->bit(); });
}

// Resets the identity class number and not the bits in mark_word, which clear_flag handles.
void ZRV2_g_node_list::clear_marks() {
  for_each_deep([](ZRV2_g_node* g) { g->identity_class = 0; });
}

namespace {

// A stays below b when its key is greater: the root holds the smallest serial number.
bool g_heap_min_key(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) { return a->key > b->key; }

}  // namespace

// Leaves the list in descending order of serial number. The nodes are first gathered in a heap and
// only then moved, so the walk does not run over a list that is being reordered. Serial numbers 3,
// 1, 2 pop as 1, 2, 3, and with each moved to the front the list reads 3, 2, 1.
void ZRV2_g_node_list::sort_by_id() {
  if (head == nullptr) return;
  ZRV2_g_heap heap;
  heap.compare = g_heap_min_key;
  for_each_flat([&heap](ZRV2_g_node* g) {
    ZRV2_manager_globals* context = g->context;
    // The entry's mode is informative only: the order is fixed by the key.
    const int mode = 0;
    const double tolerance = zrv2_relative_tolerance(context);
    // The key is a double, which holds integers exactly up to 2^53, so distinct serial numbers
    // below that stay distinct.
    heap.insert(new ZRV2_g_heap_object(g, static_cast<double>(g->get_id()), mode, tolerance), g->mark_pool);
  });
  // Ascending pops, each moved to the front: the largest serial number ends at the head.
  while (ZRV2_heap_object* entry = heap.pop()) {
    // The heap gives up the entry when it is popped, so this loop deletes it once its node has
    // been moved.
    static_cast<ZRV2_node_heap_object*>(entry)->node()->move_to_front();
    delete entry;
  }
}

void ZRV2_g_node_list::count_by_kind_all() {
  for_each_deep([](ZRV2_g_node* g) { g->count_by_kind(); });
}
void ZRV2_g_node_list::reset_for_evaluation_all(int argument) {
  for_each_deep([argument](ZRV2_g_node* g) { g->reset_for_evaluation(argument); });
}
void ZRV2_g_node_list::save_state_1_all() {
  for_each_deep([](ZRV2_g_node* g) { g->save_state_1(); });
}
void ZRV2_g_node_list::swap_saved_state_1_all() {
  for_each_deep([](ZRV2_g_node* g) { g->swap_saved_state_1(); });
}
void ZRV2_g_node_list::swap_saved_state_2_all() {
  for_each_deep([](ZRV2_g_node* g) { g->swap_saved_state_2(); });
}
void ZRV2_g_node_list::report_status_changes(int use_first_copy) {
  for_each_deep([use_first_copy](ZRV2_g_node* g) { g->report_status_change(use_first_copy); });
}
void ZRV2_g_node_list::apply_transform_records_all(int argument) {
  for_each_deep([argument](ZRV2_g_node* g) { g->apply_transform_records(argument); });
}

void ZRV2_g_node_list::release_working_data_all() {
  // An internal node erases itself here, so its member list is released before the node.
  ZRV2_node* node = head;
  // The count is taken once, before anything is released, and the next pointer is read before the
  // node's own release; after that call the node may no longer exist.
  for (int remaining = count(); remaining > 0 && node != nullptr; --remaining) {
    ZRV2_node* following = node->next;
    ZRV2_g_node* g = static_cast<ZRV2_g_node*>(node);
    ZRV2_node_list* members = g->member_list();
    // The cast holds only for geometry lists, so a member list of another type is not descended
    // into.
    if (members != nullptr && members->is_g_node_list() != 0)
      static_cast<ZRV2_g_node_list*>(members)->release_working_data_all();
    g->release_working_data();
    node = following;
  }
}

void ZRV2_g_node_list::discard_geometry_cache_all() {
  for_each_deep([](ZRV2_g_node* g) { g->discard_geometry_cache(); });
}
void ZRV2_g_node_list::reset_geometry_transforms_all() {
  for_each_deep([](ZRV2_g_node* g) { g->reset_geometry_transforms(); });
}
void ZRV2_g_node_list::mark_geometry_unchanged_all() {
  for_each_deep([](ZRV2_g_node* g) { g->mark_geometry_unchanged(); });
}
void ZRV2_g_node_list::restore_geometry_all_nodes() {
  for_each_deep([](ZRV2_g_node* g) { g->restore_geometry(); });
}
void ZRV2_g_node_list::update_help_points_all() {
  for_each_deep([](ZRV2_g_node* g) { g->update_help_points(); });
}
void ZRV2_g_node_list::activate_equality_leaders() {
  for_each_deep([](ZRV2_g_node* g) { g->notify_equal_groups_2(); });
}
void ZRV2_g_node_list::deactivate_equality_leaders() {
  for_each_deep([](ZRV2_g_node* g) { g->notify_equal_groups_1(); });
}
void ZRV2_g_node_list::set_members_status_all() {
  for_each_deep([](ZRV2_g_node* g) {
    g->set_status(RESOLVED, 0);
    g->set_members_status(RESOLVED);
  });
}

// The identity class survives unless with_identity is nonzero; the four geometric classes are
// reset in either case.
void ZRV2_g_node_list::clear_class_numbers(int with_identity) {
  for_each_deep([with_identity](ZRV2_g_node* g) {
    g->direction_class = 0;
    g->location_class = 0;
    g->radius_class = 0;
    g->minor_radius_class = 0;
    if (with_identity != 0) g->identity_class = 0;
  });
}

// Clears the one class number tied to the constraint kind; 4 and 5 share the direction class, and
// a kind without a case changes nothing. The walk is flat, unlike the one in clear_class_numbers.
void ZRV2_g_node_list::clear_class_of_kind(int constraint_kind) {
  for_each_flat([constraint_kind](ZRV2_g_node* g) {
    switch (constraint_kind) {
      case 2:
        g->location_class = 0;
        break;
      case 4:
      case 5:
        g->direction_class = 0;
        break;
      case 8:
        g->identity_class = 0;
        break;
      case 12:
        g->radius_class = 0;
        break;
      default:
        break;
    }
  });
}

void ZRV2_g_node_list::clear_order_numbers_deep() {
  for_each_deep([](ZRV2_g_node* g) { g->order_number = 0; });
}

void ZRV2_g_node_list::set_flag_all(ZRV2_flag& flag) {
  for_each_deep([&flag](ZRV2_g_node* g) { flag.mark(g); });
}

void ZRV2_g_node_list::reset_change_records(int keep) {
  for_each_deep([keep](ZRV2_g_node* g) {
    // With keep set, a node at 0 stays at 0 and the others become 2: values 0, 1, 2 turn into 0,
    // 2, 2. With keep 0 they turn into 2, 2, 2.
    if (keep != 0 && g->change_persistence == 0) return;
    g->change_persistence = 2;
  });
}

// The parameter itself is the accumulator, captured by reference, so each node's code is folded
// into the result of those before it. An empty list returns the type it was given.
int ZRV2_g_node_list::fold_change_codes(int type) {
  for_each_deep([&type](ZRV2_g_node* g) { type = zrv2_fold_change_code(type, g->change_state()); });
  return type;
}

void ZRV2_g_node_list::reattach_chain_nodes_all() {
  for_each_deep([](ZRV2_g_node* g) { g->reattach_chain_nodes(); });
}
void ZRV2_g_node_list::release_chain_nodes_all() {
  for_each_deep([](ZRV2_g_node* g) { g->release_chain_nodes(); });
}
void ZRV2_g_node_list::propagate_transforms() {
  zrv2_for_each_deep_unless(
      this, [](ZRV2_g_node* g) { return g->is_offset_g_node() != 0; },
      [](ZRV2_g_node* g) { g->propagate_transform(); });
}
void ZRV2_g_node_list::set_geometry_data_all(ZRV2_box_2d& box, int skip_internal) {
  // One box is passed by reference through the whole walk, so the result gathers in the caller's
  // object.
  for_each_deep([&box, skip_internal](ZRV2_g_node* g) {
    if (skip_internal != 0 && g->is_internal()) return;
    g->extend_box(box);
  });
}
void ZRV2_g_node_list::link_variable_constraint_all(ZRV2_v_node* constraint) {
  for_each_flat([constraint](ZRV2_g_node* g) { g->link_variable_constraint(constraint); });
}
void ZRV2_g_node_list::suspend_evaluation_caches() {
  for_each_deep([](ZRV2_g_node* g) {
    // Nodes without a geometry object are passed over here and in resume_evaluation_caches, so the
    // two calls reach the same geometries as long as the list stays the same between them.
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->suspend_evaluation_cache();
  });
}
void ZRV2_g_node_list::resume_evaluation_caches() {
  for_each_deep([](ZRV2_g_node* g) {
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->resume_evaluation_cache();
  });
}
void ZRV2_g_node_list::set_member_hook_b_all() {
  for_each_deep([](ZRV2_g_node* g) { g->set_member_hook_b(); });
}
void ZRV2_g_node_list::get_geometry_value_1_all() {
  for_each_deep([](ZRV2_g_node* g) { g->get_geometry_value_1(); });
}
void ZRV2_g_node_list::get_geometry_value_2_all() {
  for_each_deep([](ZRV2_g_node* g) { g->get_geometry_value_2(); });
}
void ZRV2_g_node_list::update_copy_all() {
  for_each_deep([](ZRV2_g_node* g) { g->update_copy(); });
}
void ZRV2_g_node_list::take_transforms_from_source_all() {
  for_each_deep([](ZRV2_g_node* g) { g->take_transforms_from_source(); });
}
void ZRV2_g_node_list::clear_split_flag_all() {
  for_each_deep([](ZRV2_g_node* g) { g->clear_split_flag(); });
}
void ZRV2_g_node_list::update_variable_value_all() {
  for_each_deep([](ZRV2_g_node* g) { g->update_variable_value(); });
}
void ZRV2_g_node_list::set_reset_flag_all(int flag) {
  // The flag reaches the geometries and the sets holding them; the constraints' data is left as it is.
  for_each_deep([flag](ZRV2_g_node* g) { g->set_reset_flag(flag, 0, 1); });
}
void ZRV2_g_node_list::restore_geometry_all() {
  for_each_deep([](ZRV2_g_node* g) {
    if (zrv2_is_internal_kind(g->kind())) return;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->reset_current_transform(0);
  });
}
void ZRV2_g_node_list::clear_geometry_flags_2_4_all() {
  for_each_deep([](ZRV2_g_node* g) {
    if (zrv2_is_internal_kind(g->kind())) return;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->forget_inversion_answer();
  });
}
void ZRV2_g_node_list::set_field_all(std::int32_t ZRV2_g_node::*field, std::int32_t value) {
  // Using a null member pointer would be undefined behaviour, so the walk is not started.
  if (field == nullptr) return;
  for_each_deep([field, value](ZRV2_g_node* g) { g->*field = value; });
}
void ZRV2_g_node_list::set_incremental_mark_all() {
  for_each_deep([](ZRV2_g_node* g) {
    g->flags |= ZRV2_g_node::kIncrementalMark;
    ZRV2_node_list* points = g->help_point_list();
    // The do-while loop below reads its first node before testing anything, so an empty list has
    // to leave here. The help point list is a ring, and the loop ends on coming back to its head.
    if (points == nullptr || points->head == nullptr) return;
    ZRV2_node* node = points->head;
    do {
      // Help points take the bit defined by ZRV2_g_node in their own flags word; list members that
      // are not parameter nodes are skipped.
      if (auto* p = dynamic_cast<ZRV2_p_node*>(node)) p->flags |= ZRV2_g_node::kIncrementalMark;
      node = node->next;
    } while (node != points->head);
  });
}
void ZRV2_g_node_list::release_dependency_base_nodes() {
  for_each_flat([](ZRV2_g_node* g) {
    if (g->dependencies != nullptr) g->dependencies->release_base_node(g);
  });
}
void ZRV2_g_node_list::output_pattern_values() {
  for_each_deep([](ZRV2_g_node* g) {
    ZRV2_geometry* const geometry = g->geometry_object();
    void* const handle = g->application_pointer();
    // Without an application pointer there is no object to report the value for, and internal
    // kinds are not reported either.
    if (geometry == nullptr || handle == nullptr || zrv2_is_internal_kind(g->kind())) return;
    switch (g->kind()) {
      case kGKindPatt2d: {
        double first = 0.0, second = 0.0;
        geometry->patt2d_values(first, second, 0);
        ZRV_pattern_2d_value_update(handle, first, second, g->context);
        break;
      }
      case kGKindLinearPattern:
      case kGKindCircularPattern:
        // The sense is multiplied in before the value goes out, so a value of 5 with a sense of -1
        // is reported as -5.
        ZRV_pattern_value_update(handle, geometry->pattern_value(0) * geometry->pattern_sense(), g->context);
        break;
      default:
        break;
    }
  });
}
// A null accept lets every node through. Offset and copy nodes are held back in either case;
// reload_copies_from_owner is the pass that loads the copies.
void ZRV2_g_node_list::reload_from_owner(bool (*accept)(ZRV2_g_node*)) {
  for_each_deep([accept](ZRV2_g_node* g) {
    if (g->is_offset_g_node() != 0 || g->is_copy_g_node() != 0) return;
    if (accept != nullptr && !accept(g)) return;
    g->reload_geometry(1, 1);
  });
}
void ZRV2_g_node_list::reload_copies_from_owner() {
  for_each_deep([](ZRV2_g_node* g) {
    if (g->is_copy_g_node() == 0) return;
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    // A root that is an offset node is skipped by reload_from_owner, so its geometry is loaded
    // here through the copy. Copies sharing such a root load it once for each of them.
    ZRV2_g_node* const root = g->get_copy_root();
    if (root != nullptr && root != g && root->is_offset_g_node() != 0)
      if (ZRV2_geometry* geometry = root->geometry_object()) geometry->load_from_owner();
  });
}
int ZRV2_g_node_list::count_unsettled_values() {
  // The node's bias state: 1 (no bias) for a fixed node and for one without a bias record.
  int count = 0;
  for_each_deep([&count](ZRV2_g_node* g) {
    if (g->get_value_state(nullptr) != 1) ++count;
  });
  return count;
}

void ZRV2_ds_g_node_list::transfer_all(ZRV2_node_list* target) {
  // With the list itself as target the loop below would never see it become empty.
  if (target == nullptr || target == this || head == nullptr) return;
  // Each member goes to the back of the target, so the order is kept.
  while (head != nullptr) {
    // The head is read afresh each time, because moving a node makes its successor the new head.
    ZRV2_node* node = head;
    node->move_to_list(target, target->head);
  }
}

// ---- Value lists ----

void ZRV2_v_node_list::reset_for_evaluation_all(int argument) {
  // Only the low byte of the argument is passed on: 257 arrives as 1, and 256 as 0.
  for_each_flat([argument](ZRV2_v_node* v) { v->reset_for_evaluation(argument & 0xff); });
}
void ZRV2_v_node_list::save_status_all() {
  for_each_flat([](ZRV2_v_node* v) { v->save_to_first_copy(); });
}
void ZRV2_v_node_list::swap_saved_1_all() {
  for_each_flat([](ZRV2_v_node* v) { v->swap_with_saved(1); });
}
void ZRV2_v_node_list::swap_saved_2_all() {
  for_each_flat([](ZRV2_v_node* v) { v->swap_with_saved(2); });
}
void ZRV2_v_node_list::reset_change_codes() {
  for_each_flat([](ZRV2_v_node* v) { v->reset_change_code(0); });
}
void ZRV2_v_node_list::clear_inconsistencies() {
  for_each_flat([](ZRV2_v_node* v) { v->clear_inconsistency(); });
}
void ZRV2_v_node_list::reattach_ends_all() {
  for_each_flat([](ZRV2_v_node* v) { v->reattach_ends(); });
}
void ZRV2_v_node_list::reset_help_point_offsets_all() {
  for_each_flat([](ZRV2_v_node* v) { v->reset_help_point_offsets(); });
}
void ZRV2_v_node_list::refresh_dimension_data_all() {
  for_each_flat([](ZRV2_v_node* v) { v->refresh_dimension_data(); });
}
void ZRV2_v_node_list::set_data_option_all(int tag) {
  for_each_flat([tag](ZRV2_v_node* v) { v->set_data_option(tag); });
}
void ZRV2_v_node_list::report_status_changes(int status_option, ZRV2_manager_globals* context, int use_first_copy) {
  for_each_flat([=](ZRV2_v_node* v) { v->report_status_change(status_option, context, use_first_copy); });
}
int ZRV2_v_node_list::equation_count_sum() {
  int sum = 0;
  for_each_flat([&sum](ZRV2_v_node* v) { sum += v->equation_count(); });
  return sum;
}
// An empty list answers false. The walk is not cut short at the first hit; later nodes are still
// visited but cannot change the answer.
bool ZRV2_v_node_list::any_over_defined() {
  bool any = false;
  for_each_flat([&any](ZRV2_v_node* v) { any = any || v->public_status == D_OVER_DEFINED; });
  return any;
}
// An empty list answers true. D_BETWEEN_FIXED counts as solved here, and a single node with any
// status besides these two makes the answer false for good.
bool ZRV2_v_node_list::all_solved() {
  bool all = true;
  for_each_flat(
      [&all](ZRV2_v_node* v) { all = all && (v->public_status == D_SOLVED || v->public_status == D_BETWEEN_FIXED); });
  return all;
}
int ZRV2_v_node_list::fold_change_codes(int type) {
  // Value nodes supply the stored change_code, where geometry nodes are asked through
  // change_state().
  for_each_flat([&type](ZRV2_v_node* v) { type = zrv2_fold_change_code(type, v->change_code); });
  return type;
}

void ZRV2_d_node_list::clear_flag(const ZRV2_flag* flag) { ZRV2_node_list::clear_flag(flag); }

namespace {

// Runs f on the nodes that convert to a dimension node and passes over the rest. Capturing f by
// reference is enough because the walk ends before this function returns.
template <class F>
void for_each_d_node(ZRV2_d_node_list* list, F&& f) {
  list->for_each_flat([&f](ZRV2_v_node* v) {
    if (ZRV2_d_node* d = v->to_d_node()) f(d);
  });
}

}  // namespace

void ZRV2_d_node_list::prepare_for_resolution_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) { d->prepare_for_resolution(); });
}
void ZRV2_d_node_list::update_arc_length_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) { d->update_arc_length(); });
}
void ZRV2_d_node_list::place_help_points_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) { d->place_help_points_by_data(); });
}
void ZRV2_d_node_list::clear_help_points_reported_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) { d->clear_help_points_reported(); });
}
void ZRV2_d_node_list::exchange_help_state_a_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) { d->exchange_help_state_a(); });
}
void ZRV2_d_node_list::exchange_help_state_b_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) { d->exchange_help_state_b(); });
}
void ZRV2_d_node_list::set_incremental_mark_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) { d->d_flags |= ZRV2_d_node::kIncrementalMark; });
}
void ZRV2_d_node_list::update_alignment_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) { d->update_alignment(); });
}
void ZRV2_d_node_list::reset_dimension_data_all(int argument) {
  // As in the value lists' reset, only the low byte of the argument gets through.
  for_each_d_node(this, [argument](ZRV2_d_node* d) { d->reset_dimension_data(argument & 0xff); });
}
void ZRV2_d_node_list::deactivate_ends_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) { d->deactivate_ends(); });
}
void ZRV2_d_node_list::reset_help_point_current_offsets_all(int keep) {
  for_each_d_node(this, [keep](ZRV2_d_node* d) {
    // A dimension node may have no data object, in which case it has no offsets to reset.
    if (ZRV2_dimension_data* const data = d->dimension_data()) data->reset_current_offsets(keep);
  });
}
void ZRV2_d_node_list::clear_side_specified_all() {
  for_each_d_node(this, [](ZRV2_d_node* d) {
    ZRV2_dimension_data* const data = d->dimension_data();
    if (data == nullptr) return;
    // With a single end there is no second geometry to tell the sides apart by, so both are
    // cleared by index, 0 and 1. With two ends each side is cleared through the geometry at that
    // end.
    if (d->second_end == nullptr) {
      data->set_side_specified_by_end(0, 0);
      data->set_side_specified_by_end(1, 0);
      return;
    }
    // An end that is null or has no geometry object is skipped without stopping the other one.
    for (ZRV2_g_node* end : {d->first_end, d->second_end})
      if (ZRV2_geometry* geometry = end != nullptr ? end->geometry_object() : nullptr)
        data->set_side_specified_on(geometry, 0);
  });
}

void ZRV2_r_node_list::activate_links_all() {
  for_each_flat([](ZRV2_v_node* v) {
    // The link is optional, so a node without one is left alone.
    if (v->end_link != nullptr) v->end_link->activate();
  });
}
void ZRV2_r_node_list::set_flagged_by_system_all() {
  for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_r_node* r = v->to_r_node()) r->r_flags |= ZRV2_r_node::kFlaggedBySystem;
  });
}

void ZRV2_e_node_list::activate_variable_links_all() {
  for_each_flat([](ZRV2_v_node* v) {
    // A node that does not convert to an equation node is passed over; the two functions below do
    // the same.
    if (ZRV2_e_node* e = v->to_e_node()) e->activate_all_terms();
  });
}
void ZRV2_e_node_list::prepare_bound_all() {
  for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_e_node* e = v->to_e_node()) e->activate_bound();
  });
}
void ZRV2_e_node_list::set_incremental_mark_all() {
  for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_e_node* e = v->to_e_node()) e->e_flags |= ZRV2_e_node::kIncrementalMark;
  });
}

// The loop relies on erase() taking the node out of this list, since only a changed head brings it
// to an end.
ZRV2_temp_d_node_list::~ZRV2_temp_d_node_list() {
  while (head != nullptr) head->erase();
}

// ---- Evaluation type and redistribution ----

int zrv2_fold_change_code(int type, int code) {
  // The rows are the type so far and the columns the new code. The table equals a bitwise OR of
  // the type with 2 for code 0, 1 for code 1 and 0 for code 2, so the order of the nodes does not
  // matter. Codes 1 and 0 folded into type 0 give 1 and then 3, and in reverse order 2 and then 3.
  static constexpr int kRule[4][3] = {{2, 1, 0}, {3, 1, 1}, {2, 3, 2}, {3, 3, 3}};
  // A code outside 0 to 2 leaves the type untouched, so a starting type of 4 also comes back as 4.
  if (code < 0 || code > 2) return type;
  // Type 4 starts like type 0, but the first valid code replaces it: 4 with code 2 becomes 0.
  const int row = type == 4 ? 0 : type;
  if (row < 0 || row > 3) return type;
  return kRule[row][code];
}

namespace {

// Clears a list and, for geometry nodes, everything below it by recursing into members and help
// points. The null test ends the recursion, as a node may lack either list.
void clear_order_and_mark(ZRV2_node_list* list, std::uint32_t mark_bit) {
  if (list == nullptr) return;
  ZRV2_node* node = list->head;
  for (int remaining = list->count(); remaining > 0 && node != nullptr; --remaining) {
    node->order_number = 0;
    node->mark_word &= ~mark_bit;
    if (list->is_g_node_list() != 0) {
      auto* g = static_cast<ZRV2_g_node*>(node);
      clear_order_and_mark(g->member_list(), mark_bit);
      clear_order_and_mark(g->help_point_list(), mark_bit);
    }
    node = node->next;
  }
}

// Returns null for an unknown role, and a partition may also hold a null list for a known one; the
// caller then leaves the node where it is.
ZRV2_node_list* list_of_role(ZRV2_partition_lists& lists, int role) {
  switch (role) {
    case kRoleGeometry:
      return lists.geometry;
    case kRoleDimension:
      return lists.dimension;
    case kRoleRadius:
      return lists.radius;
    case kRoleEquation:
      return lists.equation;
    case kRoleCurveFunction:
      return lists.curve_function;
    default:
      return nullptr;
  }
}

}  // namespace

// Moves each node to the partition named by its order number, which counts from 1: with count 3,
// order 2 goes to targets[1], while 0 or 4 stays in the source list. The targets array must hold
// at least count entries, and kRoleGeometry may be passed only with a list of geometry nodes,
// since the nodes are cast unchecked.
void zrv2_redistribute_by_order(ZRV2_node_list* list, int role, ZRV2_partition_lists* targets, int count,
                                std::uint32_t mark_bit) {
  if (list == nullptr || list->head == nullptr || targets == nullptr) return;
  ZRV2_node* node = list->head;
  // The end is fixed before anything moves. If a destination is the source list itself, moved
  // nodes land behind this one and would otherwise be met again, with their order numbers already
  // cleared.
  ZRV2_node* const last = list->tail();
  while (node != nullptr) {
    // Read before the move, after which node->next belongs to the destination list.
    ZRV2_node* following = node->next;
    const bool was_last = node == last;
    const int target = node->order_number;
    // The number is used up whether or not the node moves, so a node that stays behind also ends
    // with 0 and without the mark bit.
    node->order_number = 0;
    node->mark_word &= ~mark_bit;
    if (role == kRoleGeometry) {
      auto* g = static_cast<ZRV2_g_node*>(node);
      // Members and help points are not moved one by one; they only lose their own order numbers
      // and mark bits.
      clear_order_and_mark(g->member_list(), mark_bit);
      clear_order_and_mark(g->help_point_list(), mark_bit);
    }
    ZRV2_node_list* destination = (target >= 1 && target <= count) ? list_of_role(targets[target - 1], role) : nullptr;
    if (destination != nullptr) {
      node->move_to_list(destination, nullptr);
      // Placing each node last keeps the source order within every destination.
      node->move_to_back();
    }
    if (was_last) break;
    node = following;
  }
}

// ---- Class relabelling ----

void ZRV2_g_node_list::relabel_direction_class(std::int32_t from, std::int32_t to) {
  // Class 0 is what the clearing functions above write, so relabelling it would pull unclassed
  // nodes into a class.
  if (from == 0 || from == to) return;
  for_each_deep([from, to](ZRV2_g_node* g) {
    // The sign is carried over: relabelling 3 to -5 turns 3 into -5 and -3 into 5. The else
    // matters when to is -from: with 3 to -3, a second independent test would turn the fresh -3
    // straight back into 3.
    if (g->direction_class == from) g->direction_class = to;
    else if (g->direction_class == -from) g->direction_class = -to;
  });
}

// Works on any class field the caller names, which must not be a null member pointer. It compares
// exact values, so -3 is left alone when 3 is relabelled, and it walks flat where
// relabel_direction_class walks deep.
void ZRV2_g_node_list::relabel_class(std::int32_t ZRV2_g_node::*field, std::int32_t from, std::int32_t to) {
  if (from == 0 || from == to) return;
  for_each_flat([field, from, to](ZRV2_g_node* g) {
    if (g->*field == from) g->*field = to;
  });
}
