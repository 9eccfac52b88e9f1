/*
 * Decides whether a node can be resolved from its still unresolved spokes, and carries that
 * resolution out. Construction classifies the node at once: one open spoke may give method 21 and
 * two may give method 22. A later apply looks the open links up again, builds the matching
 * instance marker and resolves the node, so the spokes must not change state in between. For two
 * spokes it first works out how their first ends relate, and records the equal distance or equal
 * angle that follows. The free functions hold the geometric tests behind these choices.
 */
#include "nodes/constraints/rt_resolution_check.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/star_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/marker_g_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Weight of a choice with no near-parallel doubt. Nearly parallel line pairs get their cross
// product instead, which lies below the angular resolution.
constexpr double kDirectWeight = 2.0;

using zrv2_kinds::is_point_or_circle_kind;

// The first and second star ends of a spoke.
ZRV2_g_node* first_star_end(ZRV2_d_node* spoke) { return spoke != nullptr ? spoke->get_star_first_end() : nullptr; }
ZRV2_g_node* second_star_end(ZRV2_d_node* spoke) { return spoke != nullptr ? spoke->get_star_second_end() : nullptr; }

// A node without geometry yields a default-constructed vector, not an error.
ZRV2_vector_2d direction_of(ZRV2_g_node* g) {
  ZRV2_vector_2d d;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    geometry->reference_direction(d, 0);
  return d;
}

ZRV2_vector_2d point_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point_plain(p);
  return p;
}

double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// The signed distance of the point from the line: cross(point - line point, line direction).
double signed_distance(ZRV2_g_node* line, ZRV2_g_node* point) {
  // With the usual cross product, a line through the origin along (1,0) gives -3 for the point
  // (0,3) and +3 for (0,-3). The value is a true distance only for a unit direction.
  const ZRV2_vector_2d p = point_of(point);
  const ZRV2_vector_2d q = point_of(line);
  return ZRV2_vector_2d::cross(ZRV2_vector_2d(p.x - q.x, p.y - q.y), direction_of(line));
}

// A circle's centre point stands for it in an implied equal distance.
ZRV2_g_node* centre_of(ZRV2_g_node* g, ZRV2_idimension_system* system) {
  if (g == nullptr || (g->kind() != kGKindCircle && g->kind() != kGKindFixedRadiusCircle)) return g;
  ZRV2_g_node* const centre = g->centre_point(system != nullptr ? &system->internal_d_list : nullptr, 1);
  // A circle without a centre point stands for itself, so callers never get null for a non-null
  // node.
  return centre != nullptr ? centre : g;
}

// The equality a two-point split implies holds by construction: it is kept only for the record.
// Its reset counts it in the system's counts record.
void add_implied_equality(ZRV2_d_node* equality) {
  equality->reset_for_evaluation(0);
  equality->reattach_ends();
  equality->release_with_status(PRUNED);
  // Set last, so the equality ends as REDUNDANT and not as the PRUNED of its release.
  equality->set_status(REDUNDANT, 0);
}

}  // namespace

ZRV2_rt_resolution_check::ZRV2_rt_resolution_check(ZRV2_g_node* node_) : node(node_) {
  if (node != nullptr) {
    system = node->dimension_system();
    context = node->context;
  }
  // classify resets choice and method but not the weight, so the weight needs its start value
  // here.
  weight = 0.0;
  method = 0;
  classify();
}

// Choice -1 with method 0 means that no way to resolve was found, and the early returns rely on
// these starting values.
void ZRV2_rt_resolution_check::classify() {
  choice = -1;
  method = 0;
  if (node == nullptr) return;
  const int k = node->kind();
  const bool has_constraints = node->end_links != nullptr && node->end_links->total_count > 0;
  // 1. A held public node with constraints waits.
  if (!zrv2_is_internal_kind(k) && node->is_fixed_or_frozen() != 0 && has_constraints) return;
  // 2. The unresolved spokes, up to three.
  ZRV2_d_node* open[2] = {nullptr, nullptr};
  int count = 0;
  for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    // Three open spokes already rule out both methods, so further ones are not counted.
    if (count >= 3) return;
    ZRV2_d_node* const d = constraint_of(link);
    // Only RESOLVED spokes are passed over. A NOT_RESOLVABLE one still counts as open and makes
    // the cases below refuse.
    if (d == nullptr || d->status == RESOLVED) return;
    if (count < 2) open[count] = d;
    ++count;
  });
  switch (count) {
    case 0:
      // apply does nothing for method 4 and answers 0, because no spoke is left to place the node
      // by.
      method = 4;
      choice = 0;
      weight = kDirectWeight;
      return;
    case 1:
      if (open[0]->status == NOT_RESOLVABLE) return;
      // Choice and weight are set even when the geometry kind is then refused, so the method, not
      // the choice, tells whether the node can be resolved.
      choice = 0;
      weight = kDirectWeight;
      method = zrv2_rt_single_spoke_resolvable(open[0]) != 0 ? 21 : 0;
      return;
    case 2: {
      // Worked on as copies, because the pair test writes its outputs before it may refuse. A
      // refused pair thus leaves the members unchanged.
      int c = choice;
      double w = weight;
      if (zrv2_rt_spoke_pair_resolvable(open[0], open[1], &c, &w) != 0) {
        method = 22;
        choice = c;
        weight = w;
      }
      return;
    }
    default:
      return;
  }
}

int ZRV2_rt_resolution_check::apply(ZRV2_node_list* placed, ZRV2_node_list* neighbours, ZRV2_g_node*) {
  if (node == nullptr) return 0;
  // Without a list from the caller, the placed node goes to the system's resolved list.
  if (placed == nullptr && system != nullptr) placed = &system->resolved_list;
  switch (method) {
    case 21:
      return apply_one_point(placed, neighbours);
    case 22:
      return apply_two_point(placed, neighbours);
    default:
      return 0;
  }
}

int ZRV2_rt_resolution_check::apply_one_point(ZRV2_node_list* placed, ZRV2_node_list* neighbours) {
  ZRV2_h_node* first = nullptr;
  // Must run before the dimensions are marked resolved, since open_links skips RESOLVED
  // constraints.
  open_links(&first, nullptr);
  if (first == nullptr) return 0;
  new ZRV2_one_point_instance_marker(node, first, placed);
  node->mark_dimensions_resolved();
  node->update_neighbours(neighbours);
  node->resolve(placed, neighbours);
  return 1;
}

int ZRV2_rt_resolution_check::apply_two_point(ZRV2_node_list* placed, ZRV2_node_list* neighbours) {
  ZRV2_h_node* links[2] = {nullptr, nullptr};
  open_links(&links[0], &links[1]);
  ZRV2_d_node* const first = links[0] != nullptr ? constraint_of(links[0]) : nullptr;
  ZRV2_d_node* const second = links[1] != nullptr ? constraint_of(links[1]) : nullptr;
  if (first == nullptr || second == nullptr) return 0;
  // g1 and g2 are the first ends of the two spokes, h1 and h2 their second ends. The relation
  // between g1 and g2 is expected to hold between h1 and h2 as well.
  ZRV2_g_node* g1 = first_star_end(first);
  ZRV2_g_node* h1 = second_star_end(first);
  ZRV2_g_node* g2 = first_star_end(second);
  ZRV2_g_node* h2 = second_star_end(second);
  const int relation = zrv2_rt_pair_relation(g1, g2);
  if (relation == 0 || relation == COINCIDENT) {
    if (first->star_in_state_1_or_3() != 0 && second->star_in_state_1_or_3() != 0) {
      // The side test below knows only points and lines, so circles must be replaced by their
      // centres first.
      g1 = centre_of(g1, system);
      g2 = centre_of(g2, system);
      h1 = centre_of(h1, system);
      h2 = centre_of(h2, system);
      // Refused before the marker is built, so the node is neither marked nor resolved.
      if (zrv2_points_on_opposite_sides(g1, g2, h1, h2) != 0) return 0;
      if (system != nullptr) {
        auto* const equality =
            new ZRV2_inst_marker_equal_distance_d_node(g1, g2, h1, h2, nullptr, nullptr, &system->internal_d_list);
        add_implied_equality(equality);
      }
    }
  } else if (relation == ANGLE || relation == PARALLEL || relation == PERPENDICULAR) {
    if (first->star_in_state_2_or_3() != 0 && second->star_in_state_2_or_3() != 0 && system != nullptr) {
      auto* const equality = new ZRV2_equal_angle_d_node(g1, g2, h1, h2, &system->internal_d_list, nullptr, 0);
      add_implied_equality(equality);
      second->star_reduce_once();
    }
  } else {
    // Any other relation named by a held constraint, such as TANGENT, leaves the node as it is.
    return 0;
  }
  new ZRV2_two_point_instance_marker(node, links[0], links[1], placed);
  node->mark_dimensions_resolved();
  node->update_neighbours(neighbours);
  node->resolve(placed, neighbours);
  // The stars behind both spokes also update their neighbours, after the node itself is resolved.
  for (ZRV2_d_node* spoke : {first, second})
    if (ZRV2_g_node* const star = spoke->get_star_node()) star->update_neighbours(neighbours);
  return 1;
}

// Keeps link order, so it finds the same spokes as classify. Outputs stay untouched when no link
// is found, so callers must preset them to null. Only the second pointer may be null.
void ZRV2_rt_resolution_check::open_links(ZRV2_h_node** first, ZRV2_h_node** second) const {
  int count = 0;
  for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (count >= 2 || d == nullptr || d->status == RESOLVED) return;
    if (count == 0) *first = link;
    if (count == 1 && second != nullptr) *second = link;
    ++count;
  });
}

int zrv2_rt_single_spoke_resolvable(ZRV2_d_node* spoke) {
  if (spoke == nullptr || spoke->status == NOT_RESOLVABLE) return 0;
  ZRV2_g_node* const g = first_star_end(spoke);
  if (g == nullptr) return 0;
  const int k = g->kind();
  // The range test depends on the order of the kind enumeration from point to conic.
  return (k >= kGKindPoint && k <= kGKindConic) || k == kGKindFixedRadiusCircle || k == kGKindOffsetParametric ||
                 k == kGKindOffsetEllipse
             ? 1
             : 0;
}

int zrv2_rt_spoke_pair_resolvable(ZRV2_d_node* first, ZRV2_d_node* second, int* choice, double* weight) {
  if (first == nullptr || second == nullptr) return 0;
  if (first->status == NOT_RESOLVABLE || second->status == NOT_RESOLVABLE) return 0;
  // Written before the kind tests, so the outputs are meaningful only when the answer is 1.
  if (choice != nullptr) *choice = 0;
  if (weight != nullptr) *weight = kDirectWeight;
  ZRV2_g_node* const g1 = first_star_end(first);
  ZRV2_g_node* const g2 = first_star_end(second);
  ZRV2_g_node* const h1 = second_star_end(first);
  ZRV2_g_node* const h2 = second_star_end(second);
  if (g1 == nullptr || g2 == nullptr) return 0;
  const int k1 = g1->kind();
  const int k2 = g2->kind();
  // A point or circle pairs with a point, circle or line. A line pairs with a point or circle, or
  // with another line under the tests below.
  if (is_point_or_circle_kind(k1)) return is_point_or_circle_kind(k2) || k2 == kGKindLine ? 1 : 0;
  if (k1 != kGKindLine) return 0;
  if (is_point_or_circle_kind(k2)) return 1;
  if (k2 != kGKindLine) return 0;
  // Lines whose second ends share a direction class cannot fix a position along that direction.
  if (h1 != nullptr && h2 != nullptr && h1->same_direction_class(h2) != 0) return 0;
  // For unit directions this is the sine of the angle between the lines: 30 degrees gives 0.5 and
  // keeps the direct weight. Nearly parallel lines are still accepted, but with choice 1 and a
  // weight close to 0.
  const double magnitude = std::fabs(ZRV2_vector_2d::cross(direction_of(g1), direction_of(g2)));
  if (magnitude < angular_of(g1)) {
    if (choice != nullptr) *choice = 1;
    if (weight != nullptr) *weight = magnitude;
  }
  return 1;
}

int zrv2_absorbed_constraint_kind(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return 0;
  int found = 0;
  for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    if (found != 0) return;
    ZRV2_d_node* const d = constraint_of(link);
    // Only held constraints that do not merge their ends can name a relation, and the first one
    // found towards b wins.
    if (d == nullptr || !d->test_flag(ZRV2_d_node::kHeld) || d->is_merging_constraint() != 0) return;
    if (far_node(link) == b) found = d->kind;
  });
  return found;
}

int zrv2_rt_pair_relation(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return 0;
  const bool both_held = a->is_fixed_or_frozen() != 0 && b->is_fixed_or_frozen() != 0;
  if (both_held) {
    // A held constraint between them names the relation; two held lines without one are related
    // by their directions as they stand (the direction classes of held geometry are not numbered).
    if (const int kind = zrv2_absorbed_constraint_kind(a, b); kind != 0) return kind;
  }
  if (a->kind() != kGKindLine || b->kind() != kGKindLine) return 0;
  if (both_held) {
    const ZRV2_vector_2d da = direction_of(a);
    const ZRV2_vector_2d db = direction_of(b);
    // Directions (1,0) and (0,1) have a dot product of 0 and give PERPENDICULAR, while two equal
    // directions give 1 and so ANGLE. PARALLEL can come only from a held constraint.
    return std::fabs(da.x * db.x + da.y * db.y) < angular_of(a) ? PERPENDICULAR : ANGLE;
  }
  return a->opposite_direction_class(b) != 0 ? PERPENDICULAR : ANGLE;
}

// Compares the side on which the point lies of its line in the g pair and in the h pair. Turning
// and shifting cannot change that side, so opposite sides rule out a common placement.
int zrv2_points_on_opposite_sides(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* h1, ZRV2_g_node* h2) {
  if (g1 == nullptr || g2 == nullptr || h1 == nullptr || h2 == nullptr) return 0;
  const auto is = [](ZRV2_g_node* g, int k) { return g->kind() == k; };
  double c = 0.0;
  double d = 0.0;
  if (is(g1, kGKindLine) && is(h1, kGKindLine) && is(g2, kGKindPoint) && is(h2, kGKindPoint)) {
    c = signed_distance(g1, g2);
    d = signed_distance(h1, h2);
  } else if (is(g1, kGKindPoint) && is(h1, kGKindPoint) && is(g2, kGKindLine) && is(h2, kGKindLine)) {
    c = signed_distance(g2, g1);
    d = signed_distance(h2, h1);
  } else {
    return 0;
  }
  const double r = linear_of(g1);
  // A point within the linear resolution of its line has no clear side, and the pair is not
  // refused.
  if (std::fabs(c) < r || std::fabs(d) < r) return 0;
  // With r 0.001, distances 3 and -2 give 1, while 3 and 2 give 0.
  return (c > r && d < r) || (c < r && d > r) ? 1 : 0;
}

// Counts spokes and PATTERNED constraints alike, whatever their status.
int zrv2_count_pattern_constraints(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  int n = 0;
  for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && (d->kind == PATTERN || d->kind == PATTERNED)) ++n;
  });
  return n;
}
