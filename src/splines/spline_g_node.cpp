/*
 * Builds, ties, erases and queries the graph node of a B-spline curve. Control-point nodes and the
 * conditions' g_nodes are tied to the spline in both directions, so losing a defining node erases
 * the spline, and erasing the spline cuts the ties before its conditions go. The queries read
 * cp_nodes, cp_freedoms and the condition arrays; condition_count bounds the walks over those
 * arrays and must change together with them. A split copy works on its source's curve and forwards
 * condition lookups to the node it was split from.
 */
#include "splines/spline_g_node.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/queries/owner_queries.h"
#include "foundation/containers/flag.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/e_node.h"
#include "nodes/geometry/split_copy_g_node.h"
#include "nodes/s_node.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_interpolator.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

// Runs inside the base initialiser, before any constructor body, so missing statistics must be
// handled here: the curve then gets a null solve state.
ZRV2_solve_state* state_of(ZRV2_model_statistics* statistics) {
  return statistics != nullptr ? &statistics->solve_state : nullptr;
}

}  // namespace

// ---- Construction ----

ZRV2_spline_g_node::ZRV2_spline_g_node(void* pointer, zrv2_spline_data_mask_guard* guard, int* result,
                                       ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                                       ZRV2_manager_globals* context_record, int internal_flag)
    : ZRV2_g_node(new ZRV2_spline(pointer, state_of(statistics), context_record, internal_flag), list, kGKindSpline,
                  statistics, context_record, 1, 0, 0, 0) {
  // A missing guard and a guard without a record both count as nothing given, which leaves the
  // mask 0.
  const ZRV_spline_data* record = guard != nullptr ? guard->record() : nullptr;
  given_mask = record != nullptr ? static_cast<std::int32_t>(record->mask) : 0;
  const int loaded = load_data(guard, 1);
  if (result != nullptr) *result = loaded;
  // Set after the load, so the node starts with the default centre whatever load_data did to these
  // two fields.
  scaling_centre_node = nullptr;
  scaling_centre_mode = ZRV_SCALING_CENTRE_DEFAULT;
}

// The copy works on the source's own geometry object, so a change to the curve through either node
// shows in both.
ZRV2_spline_g_node::ZRV2_spline_g_node(ZRV2_spline_g_node& source, ZRV2_node_list* list)
    : ZRV2_g_node(source.geometry_object(), list, kGKindSpline, source.global_data, source.context, 0, 1, 0, 1) {
  given_mask = source.given_mask;
  rigidity = source.rigidity;
  dependence = source.dependence;
  solving_mode = source.solving_mode;
  parameterisation = source.parameterisation;
  scaling_centre_node = source.scaling_centre_node;
  scaling_centre_mode = source.scaling_centre_mode;
  if (source.cp_nodes.count() > 0) {
    // The size comes from the curve, not from the source's array; cp_node answers null past the
    // end of that array, so a shortfall gives empty slots instead of a bad read.
    const int n = source.control_point_total();
    cp_nodes.resize(n);
    cp_freedoms.resize(n);
    for (int i = 0; i < n; ++i) {
      cp_nodes[i] = source.cp_node(i);
      // Stores the effective freedom, not the declared one: a control point declared FREE whose
      // node stands for a fixed application point is recorded as FIXED in the copy.
      cp_freedoms[i] = source.effective_cp_freedom(i);
    }
  }
}

ZRV2_spline_g_node::~ZRV2_spline_g_node() {
  knot_scratch.release();
  cp_freedoms.release();
  cp_nodes.release();
}

ZRV2_ds_spline_g_node::ZRV2_ds_spline_g_node(void* pointer, zrv2_spline_data_mask_guard* guard, int* result,
                                             ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                                             ZRV2_manager_globals* context_record, ZRV2_g_node* original)
    : ZRV2_spline_g_node(pointer, guard, result, list, statistics, context_record, 1), ds_original(original) {}

ZRV2_split_spline_g_node::ZRV2_split_spline_g_node(ZRV2_spline_g_node& source, ZRV2_node_list* list)
    : ZRV2_spline_g_node(source, list), split_original(&source) {
  split_flag = 0;
  reset_for_evaluation(0);
  zrv2_split_initialise(this, &source);
}

void ZRV2_split_spline_g_node::update_split_members() {
  if (cf_links != nullptr && cf_links->head != nullptr) zrv2_split_update_members(this);
}

// Follows the chain of splits: a copy C made from copy B of spline A asks B, which asks A. A null
// link or a link to itself ends the chain at this node.
ZRV2_g_node* ZRV2_split_spline_g_node::get_original() {
  return split_original != nullptr && split_original != this ? split_original->get_original() : this;
}

int ZRV2_split_spline_g_node::merge_public_status(int status_) {
  return zrv2_split_merge_public_status(this, split_original, status_);
}

void ZRV2_split_spline_g_node::set_split_index(ZRV2_g_node* node) {
  // A node that is not a spline leaves the present split_original in place.
  if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(node)) split_original = spline;
}

void ZRV2_split_spline_g_node::finish_split(ZRV2_g_node* target) { zrv2_split_finish(this, split_original, target); }

// The cast relies on as_spline_g_node returning a ZRV2_spline_g_node, or a class derived from it,
// whenever it is not null.
ZRV2_spline_g_node* zrv2_as_spline_node(ZRV2_g_node* node) {
  return node != nullptr ? static_cast<ZRV2_spline_g_node*>(node->as_spline_g_node()) : nullptr;
}

// ---- Erase and ties ----

void ZRV2_spline_g_node::detach_defining_nodes(ZRV2_g_node* exception) {
  // Only the ties are cut; the slots keep their pointers. A node that fills several slots is met
  // once for each of them.
  for (int i = 0; i < cp_nodes.count(); ++i) {
    ZRV2_g_node* const point = cp_nodes[i];
    if (point == nullptr) continue;
    remove_attached_node(point);
    if (point != exception) point->remove_attached_node(this);
  }
  for (ZRV2_node* n = conditions != nullptr ? conditions->head : nullptr; n != nullptr;) {
    ZRV2_ic_node* const c = static_cast<ZRV2_ic_node*>(n);
    if (ZRV2_g_node* const g = c->g_node()) {
      remove_attached_node(g);
      if (g != exception) g->remove_attached_node(this);
    }
    // The condition list is circular, so the walk ends when the next member is the head again, not
    // at a null link.
    n = n->next != conditions->head ? n->next : nullptr;
  }
}

// A split copy holds the same control-point nodes as its source, so erasing the copy must leave
// the ties of those nodes alone.
void ZRV2_split_spline_g_node::detach_defining_nodes(ZRV2_g_node*) {}

// The ties go first because cutting them walks the condition list, which drop_all_conditions
// deletes at the end.
void ZRV2_spline_g_node::erase_spline() {
  detach_defining_nodes(nullptr);
  discard_parameter_snapshot();
  delete_fast_solver();
  delete interpolator;
  // Cleared so that a second pass through here deletes nothing twice.
  interpolator = nullptr;
  drop_all_conditions();
}

void ZRV2_spline_g_node::erase() {
  erase_spline();
  ZRV2_g_node::erase();
}

void ZRV2_split_spline_g_node::erase() {
  update_split_members();
  erase_spline();
  ZRV2_g_node::erase();
}

void ZRV2_spline_g_node::detach_node(ZRV2_g_node* node) {
  ZRV2_g_node::detach_node(node);
  if (node == nullptr) return;
  // A kit-made control-point node going away only leaves its slots empty.
  if (node->is_internal()) {
    bool made = false;
    // The loop does not stop at the first match, since a closed spline can hold one node in
    // several slots and each of them must be emptied.
    for (int i = 0; i < cp_nodes.count(); ++i)
      if (cp_nodes[i] == node) {
        cp_nodes[i] = nullptr;
        made = true;
      }
    if (made) return;
  }
  bool defining = false;
  // A control-point node defines the spline only if the record gave such nodes. Without that bit,
  // a match in cp_nodes does not cost the spline its life.
  if (cp_nodes.count() > 0 && (given_mask & ZRV_BS_CP_G_NODES) != 0)
    for (int i = 0; i < cp_nodes.count() && !defining; ++i) defining = cp_nodes[i] == node;
  // A condition's g_node counts as defining whatever the given mask says.
  for (int i = 0; i < condition_count && !defining; ++i)
    defining = conditions_in_order != nullptr && conditions_in_order[i]->g_node() == node;
  if (!defining) return;
  detach_defining_nodes(node);
  erase();
}

// ---- Dependence, marks and saved state ----

void ZRV2_spline_g_node::collect_dependence_group(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark) {
  // With CP dependence the spline hands on its control-point nodes in place of the base node's
  // group. The mark is tested before the push, so a node in both slot 0 and the last slot of a
  // closed polygon goes on the stack once.
  if (dependence != ZRV_BS_DEPENDENCE_CP) {
    ZRV2_g_node::collect_dependence_group(stack, mark);
    return;
  }
  for (int i = 0; i < cp_nodes.count(); ++i) {
    ZRV2_g_node* const point = cp_nodes[i];
    if (point == nullptr || mark.is_marked(point)) continue;
    mark.mark(point);
    stack.push(point);
  }
}

void ZRV2_spline_g_node::release_working_data() {
  // This array also points at the solver-added conditions erased below, so it goes first; until it
  // is rebuilt, by-type lookups fall back to list order.
  delete[] conditions_by_type;
  conditions_by_type = nullptr;
  if (conditions != nullptr) {
    ZRV2_node* n = conditions->head;
    while (n != nullptr) {
      // The successor is read before the erase, after which the member's links can no longer be
      // used.
      ZRV2_node* const next = n->next != conditions->head ? n->next : nullptr;
      ZRV2_ic_node* const c = static_cast<ZRV2_ic_node*>(n);
      if (c->solver_added != 0) {
        const bool was_head = c == conditions->head;
        c->erase();
        --condition_count;
        // Erasing the head hands the head to its successor; the walk goes on from there.
        if (was_head) {
          n = conditions->head;
          continue;
        }
      }
      n = next;
    }
    // With 5 conditions of which 2 were solver-added, the count is now 3 and the list stays. If
    // all were solver-added the head is null, and the list and its array are dropped so that later
    // loops find a count of 0.
    if (conditions->head == nullptr) {
      delete[] conditions_in_order;
      conditions_in_order = nullptr;
      delete conditions;
      conditions = nullptr;
      condition_count = 0;
    } else {
      // The list-order array still holds pointers to the erased conditions, so it must be rebuilt
      // before the loop below reads it.
      rebuild_condition_array();
      for (int i = 0; i < condition_count; ++i) conditions_in_order[i]->clear_links();
    }
  }
  ZRV2_g_node::release_working_data();
}

void ZRV2_spline_g_node::swap_saved_state_2() {
  for (int i = 0; i < condition_count; ++i) conditions_in_order[i]->swap_public_status_2();
  ZRV2_g_node::swap_saved_state_2();
}

void ZRV2_spline_g_node::swap_saved_state_1() {
  for (int i = 0; i < condition_count; ++i) conditions_in_order[i]->swap_public_status_1();
  ZRV2_g_node::swap_saved_state_1();
}

void ZRV2_spline_g_node::save_state_1() {
  const ZRV2_idimension_system* const system = dimension_system();
  // Without a dimension system the conditions save their status under evaluation kind 0.
  const int kind = system != nullptr ? system->evaluation_kind : 0;
  for (int i = 0; i < condition_count; ++i) conditions_in_order[i]->save_public_status(kind);
  ZRV2_g_node::save_state_1();
}

// Adds to the base answer the freedoms that the containing set still has, for a uniformly scalable
// spline only. A set that is underdefined in angle and scale but not in position adds the first
// two bits.
int ZRV2_spline_g_node::check_dependence_group(int* out, int arg) {
  int bits = ZRV2_g_node::check_dependence_group(out, arg);
  if (rigidity != ZRV_BS_RIGIDITY_UNI_SCALABLE) return bits;
  ZRV2_g_node* const set = containing_set(0);
  // The value -1 stands for flags not yet known. It has every bit set, so it must become 0 here or
  // all three freedoms would be reported.
  const int flags = set != nullptr && set->underdefined_flags != -1 ? set->underdefined_flags : 0;
  if ((flags & ZRV_ANGLE_UNDERDEFINED) != 0) bits |= ZRV_G_SUPPORTS_SCALABLE_ANGLE_UNDERDEFINED;
  if ((flags & ZRV_SCALE_UNDERDEFINED) != 0) bits |= ZRV_G_SUPPORTS_SCALABLE_SCALE_UNDERDEFINED;
  if ((flags & ZRV_POSITION_UNDERDEFINED) != 0) bits |= ZRV_G_SUPPORTS_SCALABLE_POSITION_UNDERDEFINED;
  return bits;
}

void ZRV2_spline_g_node::mark_tangent_partners(ZRV2_flag& flag, int group) {
  const int n = control_point_total();
  // Bounded by both the curve and the array, because the two can differ in length while one of
  // them is being changed.
  for (int i = 0; i < n && i < cp_nodes.count(); ++i) {
    if (cp_nodes[i] == nullptr) continue;
    // A nonzero group marks the point's whole identity group, zero just the point itself;
    // unmark_tangent_partners must be called with the same value to undo it.
    if (group != 0) cp_nodes[i]->mark_identity_group(flag, nullptr, nullptr);
    else if (!flag.is_marked(cp_nodes[i])) flag.mark(cp_nodes[i]);
  }
  ZRV2_g_node::mark_tangent_partners(flag, group);
}

void ZRV2_spline_g_node::unmark_tangent_partners(ZRV2_flag& flag, int group) {
  const int n = control_point_total();
  for (int i = 0; i < n && i < cp_nodes.count(); ++i) {
    if (cp_nodes[i] == nullptr) continue;
    if (group != 0) cp_nodes[i]->unmark_identity_group(flag, nullptr);
    else flag.clear_mark(cp_nodes[i]);
  }
  ZRV2_g_node::unmark_tangent_partners(flag, group);
}

// ---- Geometry ----

void ZRV2_spline_g_node::propagate_transform() {
  ZRV2_g_node::propagate_transform();
  // The base step has run by now; a node with a dependent shape stops here and leaves the curve's
  // control data untouched.
  if (has_dependent_shape()) return;
  if (ZRV2_geometry* const curve = geometry_object()) {
    ZRV2_transform_2d current;
    curve->current_transform(current);
    curve->transform_spline(current);
  }
}

int ZRV2_spline_g_node::get_geometry_value_1() {
  const int result = ZRV2_g_node::get_geometry_value_1();
  // The snapshot is exchanged on the original's curve, not on this node's, and after the base
  // call, so the returned value is the base answer unchanged.
  if (has_dependent_shape())
    if (ZRV2_g_node* const original = get_original())
      if (ZRV2_geometry* const g = original->geometry_object())
        if (ZRV2_spline* const curve = g->as_spline()) curve->exchange_initial_snapshot();
  return result;
}

// Takes the same path as get_geometry_value_1, with the saved snapshot in place of the initial
// one.
int ZRV2_spline_g_node::get_geometry_value_2() {
  const int result = ZRV2_g_node::get_geometry_value_2();
  if (has_dependent_shape())
    if (ZRV2_g_node* const original = get_original())
      if (ZRV2_geometry* const g = original->geometry_object())
        if (ZRV2_spline* const curve = g->as_spline()) curve->exchange_saved_snapshot();
  return result;
}

// ---- Queries ----

int ZRV2_spline_g_node::find_control_point_index(ZRV2_g_node* point, int* index) {
  return get_child_index(point, index);
}

ZRV2_node_list* ZRV2_spline_g_node::get_interp_condition_list() { return conditions; }

int ZRV2_spline_g_node::interp_condition_count() { return condition_count; }

// Answers with the original's count so that it matches the range get_interp_condition accepts on
// the copy, which also reads the original.
int ZRV2_split_spline_g_node::interp_condition_count() {
  return split_original != nullptr ? split_original->interp_condition_count() : 0;
}

// One index can name different conditions in the two orders, so a caller walking the conditions
// must keep to one by_type value.
ZRV2_ic_node* ZRV2_spline_g_node::get_interp_condition(int index, int by_type) {
  if (index < 0 || index >= condition_count) return nullptr;
  if (by_type != 0 && conditions_by_type != nullptr) return conditions_by_type[index];
  return conditions_in_order != nullptr ? conditions_in_order[index] : nullptr;
}

ZRV2_ic_node* ZRV2_spline_g_node::get_interp_condition_2(int index, int by_type) {
  // The qualified name bypasses virtual dispatch and reads this node's own arrays, so a split copy
  // that forwards here cannot be sent back to itself.
  return ZRV2_spline_g_node::get_interp_condition(index, by_type);
}

ZRV2_ic_node* ZRV2_spline_g_node::interp_condition_2(int index) { return get_interp_condition_2(index, 0); }

ZRV2_ic_node* ZRV2_split_spline_g_node::get_interp_condition(int index, int by_type) {
  // If the original is itself a split copy, its own override forwards again until a node with real
  // conditions is reached.
  return split_original != nullptr ? split_original->get_interp_condition_2(index, by_type) : nullptr;
}

ZRV2_ic_node* ZRV2_split_spline_g_node::get_interp_condition_2(int index, int by_type) {
  return split_original != nullptr ? split_original->get_interp_condition_2(index, by_type) : nullptr;
}

ZRV2_ic_node* ZRV2_split_spline_g_node::interp_condition_2(int index) { return get_interp_condition_2(index, 0); }

// Compares effective g_nodes, not the given ones. On failure *index is left as it was, so the
// return value must be tested first.
int ZRV2_spline_g_node::interp_condition_index(ZRV2_g_node* node, int* index) {
  if (node == nullptr || node->kind() != kGKindPoint) return 0;
  for (int i = 0; i < condition_count; ++i) {
    if (conditions_in_order[i]->effective_g_node() != node) continue;
    if (index != nullptr) *index = i;
    return 1;
  }
  return 0;
}

int ZRV2_spline_g_node::find_interp_condition(ZRV2_g_node* node, int* index, int) {
  return interp_condition_index(node, index);
}

// One application g_node among the conditions is enough to mark them all, internal ones included;
// if every g_node is internal or null, nothing is marked.
void ZRV2_spline_g_node::mark_interp_conditions_modified() {
  bool application = false;
  for (int i = 0; i < condition_count && !application; ++i) {
    ZRV2_g_node* const g = conditions_in_order[i]->g_node();
    application = g != nullptr && !g->is_internal();
  }
  if (!application) return;
  for (int i = 0; i < condition_count; ++i)
    if (ZRV2_g_node* const g = conditions_in_order[i]->g_node()) g->mark_modified();
}

ZRV2_g_node* ZRV2_spline_g_node::get_control_point_node(int index) { return cp_node(index); }
ZRV2_g_node* ZRV2_spline_g_node::get_control_point_node_2(int index) { return cp_node(index); }

// A curve without bounds is the periodic case; a node without a curve answers 0.
int ZRV2_spline_g_node::is_spline_periodic() {
  ZRV2_geometry* const curve = geometry_object();
  return curve != nullptr && !curve->has_bounds() ? 1 : 0;
}

int ZRV2_spline_g_node::is_rigidity_0() { return rigidity == ZRV_BS_RIGIDITY_RIGID ? 1 : 0; }
int ZRV2_spline_g_node::is_rigidity_1() { return rigidity == ZRV_BS_RIGIDITY_SCALABLE ? 1 : 0; }
int ZRV2_spline_g_node::is_rigidity_3() { return rigidity == ZRV_BS_RIGIDITY_FLEXIBLE ? 1 : 0; }

int ZRV2_spline_g_node::control_point_total() {
  ZRV2_geometry* const curve = geometry_object();
  return curve != nullptr ? curve->spline_control_point_count() : 0;
}

// Moves each slot from a copy back to its original. A slot whose original is internal or null
// becomes empty, so only application nodes remain.
void ZRV2_spline_g_node::update_control_points() {
  for (int i = 0; i < cp_nodes.count(); ++i) {
    ZRV2_g_node* const point = cp_nodes[i];
    if (point == nullptr) continue;
    ZRV2_g_node* const original = point->get_original();
    cp_nodes[i] = original != nullptr && original->is_internal() ? nullptr : original;
  }
}

int ZRV2_spline_g_node::has_under_defined_control_point() {
  const int n = control_point_total();
  for (int i = 0; i < n && i < cp_nodes.count(); ++i)
    if (cp_nodes[i] != nullptr && cp_nodes[i]->status == UNDER_DEF) return 1;
  return 0;
}

int ZRV2_spline_g_node::get_child_index(ZRV2_g_node* child, int* index) { return get_child_index(child, 0, index); }

int ZRV2_spline_g_node::get_child_index(ZRV2_g_node* child, int by_class, int* index) {
  if (child == nullptr || child->kind() != kGKindPoint || cp_nodes.count() == 0) return 0;
  // Classes of 0 or below mean no identity class and must not match one another, so the search
  // then compares pointers only. For a child of class 4 and slots of classes 2 and 4, by_class
  // answers index 1 even if the second slot holds another node.
  const std::int32_t cls = by_class != 0 ? child->identity_class : 0;
  for (int i = 0; i < cp_nodes.count(); ++i) {
    ZRV2_g_node* const point = cp_nodes[i];
    if (point == nullptr) continue;
    if (point != child && (cls <= 0 || point->identity_class != cls)) continue;
    if (index != nullptr) *index = i;
    return 1;
  }
  return 0;
}

// Replaces the node in each slot that holds it. Declared freedoms and attached-node ties are not
// touched, so the ties have to be moved separately.
void ZRV2_spline_g_node::replace_control_point(ZRV2_g_node* old_node, ZRV2_g_node* new_node) {
  const int n = control_point_total();
  for (int i = 0; i < n && i < cp_nodes.count(); ++i)
    if (cp_nodes[i] == old_node) cp_nodes[i] = new_node;
}

double ZRV2_spline_g_node::periodic_end_parameter() {
  ZRV2_geometry* const curve = geometry_object();
  return curve == nullptr || curve->has_bounds() ? 0.0 : closing_parameter;
}

double ZRV2_split_spline_g_node::periodic_end_parameter() {
  return split_original != nullptr ? split_original->periodic_end_parameter() : 0.0;
}

int ZRV2_spline_g_node::has_derivative_conditions() {
  const double tolerance = zrv2_relative_tolerance(context);
  for (int i = 0; i < condition_count; ++i) {
    ZRV2_ic_node* const c = conditions_in_order[i];
    // For a spline that is not interpolated, only conditions of ALWAYS duration still bind the
    // curve; the others are passed over.
    if (dependence != ZRV_BS_DEPENDENCE_INTERP && c->duration() != ZRV_BS_IDURATION_ALWAYS) continue;
    if (c->type() == ZRV_BS_ITYPE_DERIV1 || c->type() == ZRV_BS_ITYPE_DERIV1_DIR) return 1;
    if (c->type() == ZRV_BS_ITYPE_DERIV2) {
      ZRV2_vector_2d v;
      c->position(v, solve_state());
      // The length decides, not the type: a vector (0, 0) asks for zero curvature and gives no
      // direction, while (3, 4) has length 5 and counts if the tolerance is smaller.
      if (std::hypot(v.x, v.y) > tolerance) return 1;
    }
  }
  return 0;
}

int ZRV2_split_spline_g_node::has_derivative_conditions() {
  return split_original != nullptr ? split_original->has_derivative_conditions() : 0;
}

int ZRV2_spline_g_node::query_scaling_centre(ZRV2_g_node** out_node) {
  if (out_node != nullptr) *out_node = nullptr;
  ZRV2_g_node* node = nullptr;
  const int answer = zrv2_dispatch_scaling_centre(geometry_object(), &node);
  scaling_centre_mode = answer;
  // The node is kept only for a SPECIFIED answer; any other answer also clears the node stored by
  // an earlier query.
  scaling_centre_node = answer == ZRV_SCALING_CENTRE_SPECIFIED ? node : nullptr;
  if (out_node != nullptr) *out_node = scaling_centre_node;
  return answer;
}

std::uint32_t ZRV2_spline_g_node::default_update_mask() {
  std::uint32_t mask = 0;
  for (int i = 0; i < condition_count; ++i)
    if (conditions_in_order[i]->type() != ZRV_BS_ITYPE_G_COI) {
      mask |= ZRV_BS_INTERP_VECTORS;
      break;
    }
  ZRV2_geometry* const curve = geometry_object();
  if (curve != nullptr && curve->spline_is_rational() != 0) mask |= ZRV_BS_CP_WEIGHTS;
  return mask;
}

int ZRV2_spline_g_node::declared_cp_freedom(int index) {
  if (dependence == ZRV_BS_DEPENDENCE_INTERP) return 0;
  return index >= 0 && index < cp_freedoms.count() ? cp_freedoms[index] : 0;
}

// Differs from declared_cp_freedom in its fallback, which is FREE for interpolated splines and for
// indexes out of range. Otherwise a fixed node can only tighten the declared freedom to FIXED,
// never loosen it.
int ZRV2_spline_g_node::effective_cp_freedom(int index) {
  if (dependence == ZRV_BS_DEPENDENCE_INTERP) return ZRV_BS_CP_FREEDOM_FREE;
  const int declared = index >= 0 && index < cp_freedoms.count() ? cp_freedoms[index] : ZRV_BS_CP_FREEDOM_FREE;
  ZRV2_g_node* const node = cp_node(index);
  ZRV2_g_node* const original = node != nullptr ? node->get_original() : nullptr;
  // The test is made on the original, so a split copy of a fixed application point counts as
  // fixed, while a kit-made node leaves the declared freedom standing.
  if (original != nullptr && !original->is_internal()) {
    const int k = original->kind();
    // Both exclusions are ranges of the kind enumeration, so they depend on the order of its
    // members; a kind inserted inside either range is excluded too.
    const bool ordinary =
        !(k >= kGKindNumber && k <= kGKindStarNode) && !(k >= kGKindChain && k <= kGKindHxbLoopHubNode);
    if (ordinary && original->is_fixed_or_frozen() != 0) return ZRV_BS_CP_FREEDOM_FIXED;
  }
  return declared;
}
