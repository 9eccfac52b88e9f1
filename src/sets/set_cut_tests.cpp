// The set cut tests of the split decomposition.

#include "sets/set_cut_tests.h"

#include "foundation/values/vector_2d.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

// Starts from settled and lets one unsettled source overturn it, so a dependent shape without
// active dependences also answers 1.
int zrv2_dependence_settled(ZRV2_g_node* g) {
  if (g == nullptr || !g->has_dependent_shape()) return 1;
  int settled = 1;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) return;
    // The dependent shape is the first end and its source the second; a dependence in which `g` is
    // the source says nothing about `g`.
    if (d->first_end_node() != g) return;
    ZRV2_g_node* const source = d->second_end_node();
    if (source != nullptr && source != g && source->is_settled() == 0 && source->status != RESOLVED) settled = 0;
  });
  return settled;
}

// A support record alone does not bar a node: the lambda needs an unresolved offset as well.
int zrv2_can_anchor_one_point_split(ZRV2_g_node* node, int angular) {
  if (node == nullptr) return 0;
  const auto support_and_offset = [](ZRV2_g_node* g) {
    return g->support != nullptr && g->has_unresolved_offset() != 0;
  };
  switch (node->kind()) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return 1;
    case kGKindLine:
    case kGKindEllipse:
      return angular == 0 && !support_and_offset(node) ? 1 : 0;
    case kGKindSet: {
      if (angular != 0) return 0;
      ZRV2_node_list* const list = node->member_list();
      // An empty set passes, since no member can object.
      if (list == nullptr || list->head == nullptr) return 1;
      // This `node` hides the parameter from here to the end of the case. The loop accepts both a
      // null-ended and a circular list.
      ZRV2_node* node = list->head;
      do {
        if (ZRV2_g_node* const m = node->as_g_node(); m != nullptr && support_and_offset(m)) return 0;
        node = node->next;
      } while (node != nullptr && node != list->head);
      return 1;
    }
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
      // The angular rule is not consulted for these kinds, so a spline can pass with `angular`
      // set.
      return !support_and_offset(node) && zrv2_dependence_settled(node) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

int zrv2_can_pair_for_two_point_split(ZRV2_g_node* node, ZRV2_g_node* other, int angular, int second) {
  if (node == nullptr || other == nullptr || other == node || node->is_equivalent_geometry(other) != 0) return 0;
  const auto point_like = [](int k) { return k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle; };
  const int a = node->kind();
  const int b = other->kind();
  bool kinds_pair = false;
  // Tested first, so a chain skips the angular and direction rules but still needs the dependence
  // tests below.
  if (a == kGKindChain || b == kGKindChain) {
    kinds_pair = true;
  } else if (point_like(a)) {
    kinds_pair = point_like(b) || b == kGKindLine;
  } else if (a == kGKindLine) {
    if (point_like(b)) {
      kinds_pair = true;
    } else if (b == kGKindLine) {
      kinds_pair = angular == 0 && node->same_direction_class(other) == 0;
      ZRV2_vector_2d da, db;
      // Without an implied direction on both lines, the direction classes alone decide.
      if (kinds_pair && node->implied_fixed_direction(&da) != 0 && other->implied_fixed_direction(&db) != 0) {
        const double cross = da.x * db.y - da.y * db.x;
        // For unit directions the cross product is the sine of the angle between them, so 0.2 is
        // about 11.5 degrees. (1, 0) with (0.8, 0.6) gives 0.6 and passes; (1, 0) with (-1, 0)
        // gives 0 and is refused, so opposite directions count as near parallel.
        if (cross < 0.2 && cross > -0.2) kinds_pair = false;
      }
    }
  }
  if (!kinds_pair) return 0;
  if (zrv2_dependence_settled(node) == 0) return 0;
  if (second == 0 && zrv2_dependence_settled(other) == 0) return 0;
  return 1;
}
