// Free graph algorithms on geometry nodes.

#include "graph/geometry_graph_algorithms.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "foundation/values/transform_2d.h"
#include "geometry/analysis/jiggle.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/heap.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/jiggle_limits.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/relative_transform_node.h"
#include "nodes/geometry_node.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// Trial division in rising order, so the last common divisor found is the greatest: for 12 and 18
// the result goes 2, 3, 6. A zero or negative argument leaves the loop unentered and answers 1,
// not the other argument, so a caller must not pass 0 to mean "no step yet".
int zrv2_gcd(int a, int b) {
  int result = 1;
  const int limit = a < b ? a : b;
  for (int i = 2; i <= limit; ++i)
    if (a % i == 0 && b % i == 0) result = i;
  return result;
}

int zrv2_compare_value_states(int state_a, double value_a, int state_b, double value_b, double tolerance) {
  if (state_a < state_b) return 1;
  if (state_a > state_b) return -1;
  switch (state_a) {
    case 1:
      return 0;
    // In state 0 the larger value answers 1 and in state 2 the smaller one does. With tolerance
    // 0.1, values 5.0 and 3.0 give 1 in state 0 and -1 in state 2, while 3.05 against 3.0 gives 0
    // in both.
    case 0:
      if (value_a < value_b - tolerance) return -1;
      return value_a > value_b + tolerance ? 1 : 0;
    case 2:
      if (value_a < value_b - tolerance) return 1;
      return value_a > value_b + tolerance ? -1 : 0;
    default:
      return -1;
  }
}

int zrv2_is_fixed_or_classified(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  // Fixity counts only for public kinds; a node of an internal kind has to qualify through its
  // status below.
  if (zrv2_is_public_kind(node->kind()) && node->fixity == kFixityFixed) return 1;
  const int s = node->status;
  return (s >= 1 && s <= 3) || (s >= 10 && s <= 12) ? 1 : 0;
}

int zrv2_is_well_or_under_defined(ZRV2_g_node* node) {
  return node != nullptr && (node->public_status == G_WELL_DEFINED || node->public_status == G_UNDER_DEFINED) ? 1 : 0;
}

int zrv2_status_resolved_to_under(ZRV2_g_node* node) {
  return node != nullptr && node->status >= 10 && node->status <= 12 ? 1 : 0;
}

int zrv2_is_analytic_kind(int kind) { return (kind >= 0 && kind <= 3) || kind == kGKindFixedRadiusCircle ? 1 : 0; }

int zrv2_record_is_basic_kind(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  const int k = node->kind();
  // Narrower than zrv2_is_analytic_kind by kind 3 alone.
  return (k >= 0 && k <= 2) || k == kGKindFixedRadiusCircle ? 1 : 0;
}

void zrv2_stack_set_marks(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int set) {
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_g_node* const g = stack.at(i);
    if (g == nullptr) continue;
    if (set != 0) mark.mark(g);
    else mark.clear_mark(g);
  }
}

ZRV2_g_node* zrv2_first_marked_in_cluster(ZRV2_g_node* node, ZRV2_flag& marking) {
  if (node == nullptr) return nullptr;
  if (marking.is_marked(node)) return node;
  ZRV2_stack<ZRV2_g_node> cluster;
  node->collect_identity_cluster(cluster, nullptr, 0);
  // Index 0 is the top of the stack, so counting down asks the cluster's nodes in the order they
  // were collected.
  for (std::size_t i = cluster.count(); i-- > 0;)
    if (marking.is_marked(cluster.at(i))) return cluster.at(i);
  return nullptr;
}

int zrv2_split_parallel_duplicates(ZRV2_d_node* d, ZRV2_stack<ZRV2_d_node>& same, ZRV2_stack<ZRV2_d_node>& reversed) {
  if (d == nullptr) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || a == b) return 1;
  if (a->end_links == nullptr || a->end_links->total_count == 0) return 0;
  if (b->end_links == nullptr || b->end_links->total_count == 0) return 0;
  // A link to b whose constraint names its ends in neither order clears the result, but the walk
  // goes on. Both stacks can therefore hold entries even when the answer is 0.
  int result = 1;
  zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const e = constraint_of(link);
    if (e == nullptr || e == d || e->kind != d->kind || far_node(link) != b) return;
    if (e->first_end_node() == a && e->second_end_node() == b) same.push(e);
    else if (e->first_end_node() == b && e->second_end_node() == a) reversed.push(e);
    else result = 0;
  });
  return result;
}

ZRV2_g_node* zrv2_find_common_coincident_point(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_d_node** d,
                                               ZRV2_d_node** e) {
  // Cleared before any early return, so the caller can read both outputs whatever the answer; they
  // are filled together, only when a point is found.
  if (d != nullptr) *d = nullptr;
  if (e != nullptr) *e = nullptr;
  if (a == nullptr || b == nullptr) return nullptr;
  // The links of b serve only as an early way out: without a COINCIDENT constraint on b there is
  // no need to collect those of a. The matching itself goes through find_coincident_constraint.
  ZRV2_stack<ZRV2_h_node> of_b;
  b->collect_constraints_of_kind(COINCIDENT, of_b);
  if (of_b.count() == 0) return nullptr;
  ZRV2_stack<ZRV2_h_node> of_a;
  a->collect_constraints_of_kind(COINCIDENT, of_a);
  for (std::size_t i = 0; i < of_a.count(); ++i) {
    ZRV2_g_node* const p = far_node(of_a.at(i));
    if (p == nullptr || p->kind() != kGKindPoint) continue;
    if (x != nullptr && zrv2_walk::same_identity_class(p, x)) continue;
    ZRV2_d_node* found = nullptr;
    if (b->find_coincident_constraint(p, &found, nullptr) == 0 || found == nullptr) continue;
    if (d != nullptr) *d = constraint_of(of_a.at(i));
    if (e != nullptr) *e = found;
    return p;
  }
  return nullptr;
}

int zrv2_push_set_chain(ZRV2_g_node* set, ZRV2_stack<ZRV2_g_node>& sets) {
  if (set == nullptr) return 0;
  ZRV2_g_node* const original = set->get_original();
  ZRV2_g_node* const own = original != nullptr ? original->as_set_g_node() : nullptr;
  if (own == nullptr) return 0;
  sets.push(own);
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = own->attached_node(i);
    if (attached == nullptr) break;
    ZRV2_g_node* const attached_set = attached->as_set_g_node();
    // The sets pushed so far stay on the stack when 0 is answered, so the caller must discard them
    // itself.
    if (attached_set == nullptr) return 0;
    sets.push(attached_set);
  }
  return 1;
}

int zrv2_pattern_index_spread(ZRV2_g_node* start, ZRV2_g_node* pattern, ZRV2_flag& mark, int* step) {
  if (start == nullptr || pattern == nullptr || step == nullptr) return 1;
  ZRV2_g_node* const hub_node = pattern->as_pin_hub();
  auto* const hub = hub_node != nullptr ? static_cast<ZRV2_pin_hub*>(hub_node) : nullptr;
  ZRV2_g_node* const reference = hub != nullptr ? hub->reference_node() : nullptr;
  // The index of each node reached; looked up by node, never ordered by address.
  std::vector<std::pair<ZRV2_g_node*, int>> indices;
  // A node without an entry reads as index 0, the same as the start node. The mark must therefore
  // be clear on entry: a node already marked by the caller would be taken for one reached earlier
  // at index 0.
  auto index_of = [&indices](ZRV2_g_node* g) {
    for (const auto& entry : indices)
      if (entry.first == g) return entry.second;
    return 0;
  };
  ZRV2_stack<ZRV2_g_node> nodes;
  // Runs in step with the nodes stack: both are pushed and popped together, so each node keeps the
  // star node of the constraint it was reached by. The start node has none and gets the pattern
  // itself.
  ZRV2_stack<ZRV2_g_node> arrived_by;
  indices.emplace_back(start, 0);
  mark.mark(start);
  nodes.push(start);
  arrived_by.push(pattern);
  while (nodes.count() != 0) {
    ZRV2_g_node* const n = nodes.pop();
    ZRV2_g_node* const via = arrived_by.pop();
    const int own = index_of(n);
    zrv2_walk::for_all_links(n->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr) return;
      ZRV2_g_node* next = nullptr;
      int index = own;
      if (d->kind == PATTERN) {
        // Spokes of other patterns say nothing about this numbering, and a spoke on the star node
        // the walk arrived by is not followed again.
        if (d->star_end_forward_2() != pattern || d->get_star_node() == via) return;
        next = link->star_partner();
        if (next == nullptr) return;
        // The pattern value is a floating-point number of steps, so it is rounded to the nearest
        // integer before it is added: from index 2, a value of 2.9999 leads to index 5, where
        // truncation would give 4.
        index = own + static_cast<int>(std::lround(d->pattern_value_between(n, next)));
      } else if (d->kind == CONCENTRIC) {
        // A node in the location class of the hub's reference node does not hand its index on
        // through CONCENTRIC links. Without a hub or a reference node no such link is held back.
        if (reference != nullptr && n->same_location_class(reference) != 0) return;
        next = far_node(link);
      } else {
        next = far_node(link);
        if (!zrv2_walk::same_identity_class(n, next)) return;
      }
      if (next == nullptr) return;
      if (mark.is_marked(next)) {
        const int stored = index_of(next);
        // Two different indices may still be one instance to the hub, and such a pair must not add
        // to the step. Without a hub only equal indices count as the same.
        if (hub != nullptr && hub->same_instance(stored, index) != 0) return;
        const int k = std::abs(index - stored);
        if (k == 0) return;  // the same index is the same instance
        *step = *step < 1 ? k : zrv2_gcd(*step, k);
        return;
      }
      // Marked when pushed, not when popped, so a node enters the stacks once and cycles of
      // constraints end.
      mark.mark(next);
      indices.emplace_back(next, index);
      nodes.push(next);
      arrived_by.push(d->get_star_node());
    });
  }
  return 1;
}

ZRV2_d_node* zrv2_find_constraint_of_kind_to(ZRV2_g_node* node, ZRV2_g_node* other, int kind, int group_size) {
  if (node == nullptr || other == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_constraints_of_kind(kind, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const far = zrv2_walk::far_node(links.at(i));
    ZRV2_d_node* const d = zrv2_walk::constraint_of(links.at(i));
    if (d != nullptr && far != nullptr && (far == other || zrv2_walk::same_identity_class(far, other)) &&
        d->equal_group_size() == group_size)
      return d;
  }
  return nullptr;
}

void zrv2_sort_stack_by(ZRV2_stack<ZRV2_node>& stack,
                        bool (*compare)(ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap_object*, ZRV2_heap*)) {
  if (compare == nullptr || stack.count() == 0) return;
  // The entries newest first on a temporary stack, then through the heap onto the out stack.
  ZRV2_stack<ZRV2_node> temporary;
  for (std::size_t i = 0; i < stack.count(); ++i) temporary.push(stack.at(i));
  // The last entry of the temporary stack is the top of the caller's stack; its pool serves every
  // heap insertion, and is null when that entry is not a geometry node.
  ZRV2_node* const first = temporary.at(temporary.count() - 1);
  ZRV2_g_node* const first_g = first != nullptr ? first->as_g_node() : nullptr;
  std::uint32_t* const pool = first_g != nullptr ? zrv2_walk::pool_of(first_g) : nullptr;
  // Sized in full before the first insertion, since the heap is given pointers to these elements
  // and a reallocation would leave them dangling.
  std::vector<ZRV2_node_heap_object> objects(temporary.count());
  ZRV2_heap heap(compare);
  for (std::size_t i = 0; i < temporary.count(); ++i) {
    objects[i].reset(temporary.at(i), 0.0, 0);
    heap.insert(&objects[i], pool);
  }
  ZRV2_stack<ZRV2_node> out;
  while (ZRV2_heap_object* const entry = heap.pop()) out.push(static_cast<ZRV2_node_heap_object*>(entry)->node());
  stack.clear();
  // The first entry popped lies deepest on the out stack and is pushed back first: popped as A, B,
  // C, the caller's stack ends with A at the bottom and C on top.
  for (std::size_t i = out.count(); i-- > 0;)
    if (ZRV2_node* const n = out.at(i); n != nullptr && n->as_g_node() != nullptr) stack.push(n);
}

int zrv2_chain_orientation_code(ZRV2_stack<ZRV2_h_node>& links) {
  int sum = 0;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    ZRV2_g_node* const a = link->owner_node();
    ZRV2_g_node* const b = far_node(link);
    const int s = zrv2_d_node_sense(d, 2) - 1;
    const bool same_direction =
        a != nullptr && b != nullptr && a->direction_class != 0 && a->direction_class == b->direction_class;
    // Between equal known directions, or across a PARALLEL constraint, a link adds a half turn or
    // nothing. Direction class 0 means no known class and never counts as equal.
    if (same_direction || d->kind == PARALLEL) {
      if ((s & 1) != 0) sum += 2;
    } else {
      // Otherwise the link is a quarter turn, positive when entered from the constraint's first
      // end and negative from the second; bit 1 of the sense value reverses it. Crossing the same
      // constraint the other way thus cancels out.
      const int v = link == d->first_link() ? 1 : -1;
      sum += (s & 2) != 0 ? v : -v;
    }
  }
  // The % operator keeps the sign of a negative sum, so 4 is added before the second reduction: a
  // sum of -1 gives remainder 3 and code 3, and -2 gives 2. Remainders 0 and 1 share code 1.
  const int remainder = ((sum % 4) + 4) % 4;
  static constexpr int kCodes[4] = {1, 1, 2, 3};
  return kCodes[remainder];
}

int ZRV2_g_node::has_set_internal_renormalise() {
  // Renormalise constraints exist only with scalable sets; without any there is nothing to wait for.
  const ZRV2_model_statistics* const stats = global_data;
  if (stats == nullptr || (stats->scalable_sets <= 0 && stats->uni_scalable_sets <= 0)) return 0;
  int waits = 0;
  // The node waits while an active renormalise constraint refers to an internal dimension of a
  // non-rigid set that is not yet RESOLVED. The callback cannot stop the walk, so once one is
  // found the remaining links fall through.
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (waits != 0 || d == nullptr || d->is_renormalise() == 0) return;
    ZRV2_d_node* const renormalised = d->get_renormalised_node_2();
    ZRV2_g_node* const first = renormalised != nullptr ? renormalised->first_end_node() : nullptr;
    if (first != nullptr && first->is_non_rigid_set() != 0 && first->status != RESOLVED &&
        renormalised->is_set_internal_dimension() != 0)
      waits = 1;
  });
  return waits;
}

// The amplitudes run 0.1 .. 1.0 and start again, so that neighbours on the stack move by clearly
// different amounts without any one of them moving far.
void zrv2_jiggle_stack(ZRV2_stack<ZRV2_g_node>& stack, int adjust) {
  constexpr int kAmplitudeSteps = 10;
  constexpr double kAmplitudeUnit = 0.1;
  int b = 1;
  // From the top of the stack (the newest entry) down.
  for (std::size_t i = 0; i < stack.count(); ++i, b = b == kAmplitudeSteps ? 1 : b + 1) {
    ZRV2_g_node* const node = stack.at(i);
    ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
    if (geometry == nullptr || node->context == nullptr || node->solve_state() == nullptr) continue;
    ZRV2_jiggle settings;
    settings.rotate = 1;
    settings.translate = 1;
    settings.context = node->context;
    settings.solve_state = node->solve_state();
    // Taken from the integer counter instead of adding 0.1 repeatedly, so no rounding error builds
    // up along a long stack: the tenth entry gets 1.0 and the eleventh 0.1.
    settings.factor = b * kAmplitudeUnit;
    ZRV2_vector_2d centre;
    geometry->reference_point(centre, 1);
    ZRV2_transform_2d t;
    double first = 0.0;
    double second = 0.0;
    if (adjust != 0 && node->kind() == kGKindPoint) {
      zrv2_point_jiggle_transform_with_steps(settings, t, node, centre, 0.0, &first, &second, nullptr);
    } else {
      settings.transform_about_with_sizes(t, 0.0, centre, &first, &second, nullptr);
    }
    const double tolerance = node->context->relative_tolerance;
    // The size changes join the same transform before it is accumulated, so the node receives its
    // move, turn and new sizes in one step.
    t.add_radius_change(first, tolerance);
    t.add_radius2_change(second, tolerance);
    node->accumulate_transform(t);
  }
}
