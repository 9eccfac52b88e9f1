/*
 * Sorts the rigid distances of a model by value in a heap and walks them in ascending order, so
 * that distances of equal value come out next to each other and one pass forms the groups. The
 * first distance of a group becomes its reference, and later ones are either joined to it through
 * a new equal-distance constraint or released. Each join leaves two entries on both stacks, which
 * the stack function later takes off in matching pairs. The two stacks must therefore be filled
 * and emptied together.
 */
#include "prune/equal_rigid_distances.h"

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/d_heap.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_groups.h"
#include "prune/redundancy_shared_queries.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_manager_globals* context_of(ZRV2_d_node* d) {
  ZRV2_g_node* const g = d != nullptr ? d->first_end_node() : nullptr;
  return g != nullptr ? g->context : nullptr;
}

// A null d gives a null context, so the flag test is never reached with one.
bool is_rigid(ZRV2_d_node* d) {
  ZRV2_manager_globals* const context = context_of(d);
  return context != nullptr && context->preprocess_rigid_dimensions != 0 && d->test_flag(ZRV2_d_node::kRigidDimension);
}

// The end kinds a rigid distance may join: point or line to point, line or circle; circle to point
// or line; two concentric circles.
bool kinds_fit(ZRV2_g_node* a, ZRV2_g_node* b) {
  const int ka = a->kind();
  const int kb = b->kind();
  const bool a_simple = ka == kGKindPoint || ka == kGKindLine;
  const bool b_simple = kb == kGKindPoint || kb == kGKindLine;
  if (a_simple) return b_simple || kb == kGKindCircle;
  if (ka != kGKindCircle) return false;
  if (b_simple) return true;
  return kb == kGKindCircle && a->location_class != 0 && a->same_location_class(b) != 0;
}

// Needs a positive class even when a and b are the same node: a node of class 0 does not share
// identity with itself here.
bool share_identity(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

// A constraint without dimension data counts as 0.0.
double value_of(ZRV2_d_node* d) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  return data != nullptr ? data->value(context_of(d)) : 0.0;
}

}  // namespace

// Values further apart than the resolution t are ordered by size alone. Closer ones put
// help-parameter data first: with t = 0.01, 5.004 with such data comes out before 5.000 without
// it. That makes it the likelier reference, which matters because the walk leaves such an entry
// alone when it is not the reference.
bool zrv2_compare_rigid_distances(ZRV2_heap_object* x, ZRV2_heap_object* y, ZRV2_heap_object* /*y_again*/,
                                  ZRV2_heap* /*heap*/) {
  ZRV2_d_node* const dx = static_cast<ZRV2_d_heap_object*>(x)->constraint();
  ZRV2_d_node* const dy = static_cast<ZRV2_d_heap_object*>(y)->constraint();
  const double a = value_of(dx);
  const double b = value_of(dy);
  ZRV2_manager_globals* const context = context_of(dx);
  const double t = zrv2_linear_resolution(context);
  if (a > b + t) return true;
  if (a < b - t) return false;
  const bool hx = zrv2_d_node_has_help_parameter_data(dx) != 0;
  const bool hy = zrv2_d_node_has_help_parameter_data(dy) != 0;
  if (hx && !hy) return false;
  if (!hx && hy) return true;
  return a > b;
}

int zrv2_prune_equal_rigid_distances(ZRV2_manager_globals* context, ZRV2_model_statistics* counts,
                                     ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                     ZRV2_d_node_list* internal, ZRV2_stack<ZRV2_d_node>* first,
                                     ZRV2_stack<ZRV2_d_node>* second) {
  if (context == nullptr || counts == nullptr || constraints == nullptr) return 0;
  if (context->preprocess_rigid_dimensions == 0 || counts->rigid_dimensions == 0) return 0;
  if (constraints->head == nullptr || constraints->count() == 0) return 0;
  const bool linking = internal != nullptr;
  if (linking && (first == nullptr || second == nullptr || unknown == nullptr)) return 0;

  ZRV2_d_heap heap(zrv2_compare_rigid_distances);
  constraints->for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr || d->kind != DISTANCE || !is_rigid(d)) return;
    ZRV2_h_node* const link = d->first_link();
    if (link == nullptr || !link->is_active()) return;
    ZRV2_g_node* a = d->first_end_node();
    ZRV2_g_node* b = d->second_end_node();
    if (a == nullptr || b == nullptr || !kinds_fit(a, b)) return;
    // From here the representative stands in for d: its ends and its value decide, while the rigid
    // flag, the active link and the end kinds were tested on the original.
    ZRV2_d_node* const representative = d->representative();
    if (representative != nullptr && representative != d) {
      d = representative;
      a = d->first_end_node();
      b = d->second_end_node();
      if (a == nullptr || b == nullptr) return;
    }
    // Ends that already coincide or are one geometry leave no distance to compare.
    if (a->find_coincident_constraint(b, nullptr, nullptr) != 0 || share_identity(a, b)) return;
    // A value that is not a number compares equal to nothing and would upset the heap's order.
    if (!std::isfinite(value_of(d))) return;
    // The unique_ptr keeps the entry from leaking if the insert throws; ownership passes to the
    // heap only afterwards.
    auto entry = std::make_unique<ZRV2_d_heap_object>(d, 0.0, context->order_by_creation);
    heap.insert(entry.get(), &context->flag_pool);
    entry.release();  // the heap owns it now
  });

  int result = 0;
  ZRV2_d_node* reference = nullptr;
  double b = 0.0;
  ZRV2_g_node* g1 = nullptr;
  ZRV2_g_node* g2 = nullptr;
  while (ZRV2_d_heap_object* const popped = heap.pop_entry()) {
    const std::unique_ptr<ZRV2_d_heap_object> entry(popped);
    ZRV2_d_node* const d = entry->constraint();
    const double v = value_of(d);
    // The comparison is with the group's reference, not with the previous entry, so small
    // differences cannot add up. With a resolution of 0.01, values 5.000, 5.008 and 5.016 give a
    // group of the first two, and 5.016 starts a new one. The absolute difference is needed
    // because the heap may put a slightly larger value first.
    if (reference == nullptr || std::fabs(v - b) > context->linear_resolution) {
      reference = d;
      b = v;
      g1 = d->first_end_node();
      g2 = d->second_end_node();
      continue;
    }
    // Such a distance is neither joined nor released, in both modes.
    if (zrv2_d_node_has_help_parameter_data(d) != 0) continue;
    if (!linking) {
      d->release_with_status(PRUNED);
      continue;
    }
    ZRV2_g_node* const g3 = d->first_end_node();
    ZRV2_g_node* const g4 = d->second_end_node();
    // Both distances join the same two geometries, in either order, so a group would tie a pair to
    // itself.
    if ((share_identity(g3, g1) && share_identity(g4, g2)) || (share_identity(g4, g1) && share_identity(g3, g2)))
      continue;
    if (zrv2_same_equal_group(g1, g2, g3, g4)) continue;
    // Linked on an earlier pass and a member since released (which dissolves the group of two): the
    // link stands, and making it again would restart the loop on every pass.
    if (zrv2_pairs_ever_grouped(g1, g2, g3, g4)) continue;
    // Tested before the constraint is made, since the expansion needs the system's group counter.
    ZRV2_idimension_system* const system = g1->dimension_system();
    if (system == nullptr) continue;
    auto* const link = new ZRV2_equal_distance_d_node(g1, g2, g3, g4, internal, nullptr, 0);
    link->reset_for_evaluation(0);
    // The expansion comes before the members are read below. The link itself is then released,
    // leaving the members to carry the equality, and its status is set last so that REDUNDANT
    // replaces the PRUNED of the release.
    link->expand_into_group(unknown, internal, &system->equal_group_counter, 0);
    link->release_with_status(PRUNED);
    link->set_status(REDUNDANT, 0);
    // Pushed as reference, joined distance on one stack and first member, second member on the
    // other; the undo pops them in exactly the reverse order.
    first->push(reference);
    first->push(d);
    second->push(link->first_member);
    second->push(link->second_member);
    result = 1;
  }
  return result;
}

int zrv2_prune_equal_distance_stacks(ZRV2_stack<ZRV2_d_node>* first, ZRV2_stack<ZRV2_d_node>* second) {
  if (first == nullptr || second == nullptr) return 0;
  // Each round takes two entries from both stacks, even when it then changes nothing, so the next
  // round starts on the previous link. After pushes R, D and M1, M2 it reads M2, M1, D, R. An
  // incomplete set is dropped.
  while (second->count() > 0) {
    ZRV2_d_node* const second_member = second->pop();
    ZRV2_d_node* const first_member = second->count() > 0 ? second->pop() : nullptr;
    ZRV2_d_node* const linked = first->count() > 0 ? first->pop() : nullptr;
    ZRV2_d_node* const reference = first->count() > 0 ? first->pop() : nullptr;
    if (second_member == nullptr || first_member == nullptr || linked == nullptr || reference == nullptr) continue;
    // With a member or the reference already pruned, the equality no longer rests on this link
    // alone, so the joined distance keeps its present state.
    if (second_member->status == PRUNED || first_member->status == PRUNED || reference->status == PRUNED) continue;
    linked->mark_unresolved();
    second_member->release_with_status(PRUNED);
  }
  while (first->count() > 0) first->pop();
  return 0;
}
