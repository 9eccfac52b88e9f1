// Relaxation of the given geometries of a drag or move after a resolve pass: one step per call, by
// geometry kind and drag kind. A given geometry is held either by fixity (an ordinary fixed
// geometry) or by support constraints between its support partner and itself.

#include "evaluate/call_partitions.h"
#include "evaluate/dimension_system.h"
#include "graph/drag_relaxation.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The first two values are node statuses: release_node leaves an outer node at 10 where it is, and
// point_step sets a constraint to 13 to prune it. The two after them are drag kinds, compared with
// drag_kind and not with a status.
constexpr int kResolved = 10;
constexpr int kPruned = 13;
constexpr int kTransformOnly = 9;
constexpr int kTransformAndRadius = ZRV2_partition_dragged::kDragTransformAndRadius;
constexpr std::uint32_t kParallelFlagBit2 = 0x4u;

bool is_ordinary_fixed(const ZRV2_g_node* g) { return !zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed; }

// The outer node (the set, or the node) goes to `unknown` unless it is RESOLVED.
void release_node(ZRV2_g_node* g, ZRV2_node_list* unknown) {
  // Null is accepted so that callers can pass an optional node unchecked, as line_translation_step
  // does with the second support node.
  if (g == nullptr) return;
  ZRV2_g_node* const outer = g->outer_node();
  if (outer->status != kResolved && unknown != nullptr) outer->move_to_list(unknown, nullptr);
}

// A fresh equivalence-class id from the system's counter.
void take_fresh_class(ZRV2_g_node* g) {
  ZRV2_idimension_system* const system = g->dimension_system();
  // With the counter at 41 the node gets 42, so the class comparison in line_translation_step no
  // longer matches it with nodes of its old class.
  if (system != nullptr) g->identity_class = ++system->next_number;
}

// The first PARALLEL constraint of the line without flag bit 2 (active links only).
ZRV2_d_node* remaining_parallel(ZRV2_g_node* line) {
  if (line->end_links == nullptr) return nullptr;
  ZRV2_node* link = line->end_links->head;
  for (int i = 0; link != nullptr && i < line->end_links->active_count; ++i, link = link->next) {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d != nullptr && d->kind == PARALLEL && (d->d_flags & kParallelFlagBit2) == 0) return d;
  }
  return nullptr;
}

// Loosens a point by the first step that applies: prune one variable constraint, else retire the
// COINCIDENT and then the DISTANCE support, or, for an ordinary fixed point, drop the fixity. A
// single call takes one step, so the resolve pass in between can show whether more is needed.
int point_step(ZRV2_g_node* point, int is_first, ZRV2_node_list* unknown) {
  ZRV2_stack<ZRV2_node> variables;
  if (point->collect_variable_constraints(variables) != 0 && !variables.empty()) {
    // The first collected is the oldest entry.
    ZRV2_node* const first = variables.at(variables.count() - 1);
    auto* const v = dynamic_cast<ZRV2_v_node*>(first);
    if (v != nullptr && v->status != kPruned) {
      v->set_status(kPruned, 0);
      // The status is read back because only a constraint that really ended up pruned counts as
      // the step; otherwise the call goes on to the support or fixity below.
      if (v->status == kPruned) return 1;
    }
  }
  if (!is_ordinary_fixed(point)) {
    ZRV2_g_node* const partner = point->support_partner();
    if (partner == nullptr) return 0;
    if (ZRV2_d_node* const coincident = zrv2_find_support_constraint(partner, COINCIDENT)) {
      zrv2_retire_support_constraint(coincident);
      release_node(point, unknown);
      // On the first attempt the partner stays where it is and the point gets a minimum-move
      // support instead. Later attempts release the partner too, and give it a new class because
      // it need no longer coincide with the point.
      if (is_first != 0) {
        zrv2_attach_minimum_move_support(point);
        return 1;
      }
      release_node(partner, unknown);
      take_fresh_class(partner);
      point->clear_support_target();
      return 2;
    }
    ZRV2_d_node* const distance = zrv2_find_support_constraint(partner, DISTANCE);
    // A renormalising DISTANCE is not given up: the call reports 0 and leaves both geometries as
    // they were.
    if (distance == nullptr || distance->is_renormalise() != 0) return 0;
    zrv2_retire_support_constraint(distance);
    point->requeue_for_resolution();
    release_node(partner, unknown);
    point->clear_support_target();
    return 2;
  }
  // The fixity is dropped before the status test, so a point that is already resolved also becomes
  // free, although the call then returns 0 and queues nothing.
  point->fixity = kFixityFree;
  if (point->status == kResolved) return 0;
  release_node(point, unknown);
  // The member array ends with a null pointer. Members pass through release_node one by one, so
  // those whose outer node is resolved stay in their list.
  if (point->unresolved_members != nullptr)
    for (ZRV2_g_node** m = point->unresolved_members; *m != nullptr; ++m) release_node(*m, unknown);
  if (is_first != 0) {
    zrv2_attach_minimum_move_support(point);
    return 1;
  }
  return 2;
}

// Same ladder as point_step, without the pruning step and without a distinction for the first
// attempt: COINCIDENT goes before PARALLEL, so the line may leave its partner's position before it
// may turn away from its direction.
int line_step(ZRV2_g_node* line, ZRV2_node_list* unknown) {
  if (!is_ordinary_fixed(line)) {
    ZRV2_g_node* const partner = line->support_partner();
    if (partner == nullptr) return 0;
    if (ZRV2_d_node* const coincident = zrv2_find_support_constraint(partner, COINCIDENT)) {
      zrv2_retire_support_constraint(coincident);
      release_node(line, unknown);
      // The support target is left in place in this branch, unlike in the PARALLEL branch, where
      // the last direction support is given up.
      take_fresh_class(partner);
      release_node(partner, unknown);
      return 1;
    }
    if (ZRV2_d_node* const parallel = zrv2_find_support_constraint(partner, PARALLEL)) {
      zrv2_retire_support_constraint(parallel);
      release_node(line, unknown);
      release_node(partner, unknown);
      line->clear_support_target();
      return 2;
    }
    return 0;
  }
  line->fixity = kFixityFree;
  if (line->status == kResolved) return 0;
  release_node(line, unknown);
  zrv2_rebuild_translation_support(line);
  // This test follows the rebuild, so it acts on the support flag as the rebuild left it.
  if (line->find_fixed_direction_reference(nullptr, 0) != nullptr) line->set_support_flag(0);
  return 1;
}

// Gives up the supports of a translated line in up to three calls. With a COINCIDENT and a
// PARALLEL present, the first call retires the COINCIDENT and returns 1, the second sets the
// second support node's value to 1 and returns 1, and the third retires the PARALLEL and returns
// 2, if nothing else changes in between.
int line_translation_step(ZRV2_g_node* line, ZRV2_node_list* unknown) {
  ZRV2_g_node* const partner = line->support_partner();
  if (partner != nullptr) {
    if (ZRV2_d_node* const coincident = zrv2_find_support_constraint(partner, COINCIDENT)) {
      zrv2_retire_support_constraint(coincident);
      release_node(line, unknown);
      release_node(partner, unknown);
      // A remaining PARALLEL still needs the support data for the later steps, so the target and
      // value are reset only when there is none.
      if (remaining_parallel(line) != nullptr) return 1;
      line->clear_support_target();
      line->set_support_value(0);
      return 2;
    }
  }
  ZRV2_d_node* const parallel = remaining_parallel(line);
  if (parallel == nullptr) return 0;
  ZRV2_g_node* const second = line->support_second_node();
  // The value doubles as a record that this step was taken: once it is 1, the next call passes on
  // to retiring the PARALLEL.
  if (second != nullptr && second->support_value() != 1) {
    second->set_support_value(1);
    return 1;
  }
  ZRV2_g_node* const target = line->support_target();
  if (target == nullptr) return 0;
  zrv2_retire_support_constraint(parallel);
  release_node(line, unknown);
  release_node(second, unknown);
  // The first rigid-flagged COINCIDENT between the line and the second support node re-takes its
  // orientation from the second node.
  if (second != nullptr) {
    if (ZRV2_d_node* const rigid = line->find_constraint(COINCIDENT, second, 0);
        rigid != nullptr && rigid->test_flag(ZRV2_d_node::kRigidLink))
      rigid->compute_alignment();
  }
  // The target survives while a COINCIDENT still ties the line to it or to a geometry of its
  // class. Classes count only above 0: a far node of class 7 matches a target of class 7, but two
  // different nodes of class 0 do not match.
  bool keeps_target = false;
  if (line->end_links != nullptr) {
    ZRV2_node* link = line->end_links->head;
    // The walk covers total_count, not active_count, because a constraint with just one active end
    // still holds the line and may be reached through its inactive link.
    for (int i = 0; link != nullptr && i < line->end_links->total_count && !keeps_target; ++i, link = link->next) {
      auto* const h = static_cast<ZRV2_h_node*>(link);
      // A support constraint switched off (both ends inactive) no longer holds the line.
      if (!h->is_active() && (h->partner == nullptr || !h->partner->is_active())) continue;
      ZRV2_v_node* const v = h->node();
      ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
      ZRV2_g_node* const far = h->partner != nullptr ? h->partner->owner_node() : nullptr;
      keeps_target = d != nullptr && d->kind == COINCIDENT && far != nullptr &&
                     (far == target || (target->identity_class > 0 && far->identity_class == target->identity_class));
    }
  }
  if (!keeps_target) line->clear_support_target();
  return 2;
}

}  // namespace

// Chooses the step by geometry kind first and drag kind second; points ignore the drag kind.
// Support mode 4 and kinds without a case return 0 and change nothing.
int ZRV2_g_node::relax_given(int drag_kind, int is_first, ZRV2_node_list* unknown) {
  if (support_mode() == 4) return 0;
  switch (kind()) {
    case kGKindPoint:
      return point_step(this, is_first, unknown);
    case kGKindLine:
      if (drag_kind == ZRV_DT_TRANSLATION) return line_translation_step(this, unknown);
      if (drag_kind == kTransformOnly)
        return zrv2_relax_given_kind_step(this, kRelaxTransformOnlyLine, is_first, unknown);
      return line_step(this, unknown);
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      if (drag_kind == kTransformAndRadius)
        return zrv2_relax_given_kind_step(this, kRelaxTransformAndRadiusCircle, is_first, unknown);
      if (drag_kind == ZRV_DT_RADIUS) return zrv2_relax_given_kind_step(this, kRelaxSize, is_first, unknown);
      return zrv2_relax_given_kind_step(this, kRelaxCircle, is_first, unknown);
    case kGKindEllipse:
      if (drag_kind == ZRV_DT_GENERAL || drag_kind == kTransformOnly)
        return zrv2_relax_given_kind_step(this, kRelaxEllipse, is_first, unknown);
      if (drag_kind == ZRV_DT_TRANSLATION)
        return zrv2_relax_given_kind_step(this, kRelaxEllipseTranslation, is_first, unknown);
      // Drag kinds other than general, transform-only and translation are taken as a change of the
      // ellipse's size.
      return zrv2_relax_given_kind_step(this, kRelaxSize, is_first, unknown);
    case kGKindParametric:
    case kGKindConic:
      return zrv2_relax_given_kind_step(this, drag_kind == ZRV_DT_TRANSLATION ? kRelaxCurveTranslation : kRelaxCurve,
                                        is_first, unknown);
    case kGKindSpline:
      return zrv2_relax_given_kind_step(this, drag_kind == ZRV_DT_TRANSLATION ? kRelaxSplineTranslation : kRelaxSpline,
                                        is_first, unknown);
    case kGKindScalableSet:
    case kGKindSet:
      if (drag_kind == ZRV_DT_TRANSLATION)
        return zrv2_relax_given_kind_step(this, kRelaxSetTranslation, is_first, unknown);
      if (drag_kind == ZRV_DT_SCALE_FACTOR) return zrv2_relax_given_kind_step(this, kRelaxSetScale, is_first, unknown);
      if (drag_kind == kTransformOnly)
        return zrv2_relax_given_kind_step(this, kRelaxTransformOnlySet, is_first, unknown);
      return zrv2_relax_given_kind_step(this, kRelaxSet, is_first, unknown);
    case kGKindUniScalableSet:
      // This set relaxes for a translation only, while the other two set kinds have a step for
      // every drag kind.
      return drag_kind == ZRV_DT_TRANSLATION ? zrv2_relax_given_kind_step(this, kRelaxSetTranslation, is_first, unknown)
                                             : 0;
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return drag_kind == ZRV_DT_OFFSET_DISTANCE ? zrv2_relax_given_kind_step(this, kRelaxOffset, is_first, unknown)
                                                 : 0;
    default:
      return 0;
  }
}
