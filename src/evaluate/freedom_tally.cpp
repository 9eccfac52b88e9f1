// The freedom tally of a g_node list and the split of a closed chain.

#include <cmath>
#include <vector>

#include "evaluate/post_solve.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry/chain_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"
#include "sets/pattern_node.h"

namespace {

// Solve-statistics entry counting the chain nodes made.
constexpr int kChainNodesMade = 12;

// A null counter is skipped, so a caller of the tally passes addresses only for the totals it
// wants.
void add_to(int* counter, int amount) {
  if (counter != nullptr) *counter += amount;
}

using zrv2_kinds::is_set_kind;

}  // namespace

// Adds to the counters without clearing them, so the caller sets the starting values and can total
// several lists. all_internal works the other way: it is only ever cleared, on the first kind that
// is not internal, so it has to start nonzero to mean anything. The answer is 1 when no counted
// node is anything but a point, which includes a null or empty list.
int zrv2_tally_list_freedoms(ZRV2_node_list* list, int* nodes, int* apart, int* all_internal, int* freedoms,
                             int* application_freedoms, int* application_points, int* constraints,
                             int* control_point_freedoms, int* condition_freedoms, int* weight_freedoms,
                             int* pattern_freedoms) {
  bool only_points = true;
  if (list == nullptr || list->head == nullptr) return 1;
  ZRV2_node* const head = list->head;
  for (ZRV2_node* n = head; n != nullptr;) {
    // The list is circular, so coming back to the head ends the walk.
    ZRV2_node* const following = n->next != head ? n->next : nullptr;
    ZRV2_g_node* const g = n->as_g_node();
    n = following;
    if (g == nullptr) continue;
    // A node represented by another one counts only in `apart`. It adds no freedoms or equations
    // and does not affect the points-only answer.
    if (g->get_representative() != g) {
      add_to(apart, 1);
      continue;
    }
    const int kind = g->kind();
    if (!zrv2_is_internal_kind(kind) && all_internal != nullptr) *all_internal = 0;
    if (kind != kGKindPoint) only_points = false;
    add_to(nodes, 1);
    // A shape that only follows other geometry brings no freedoms of its own.
    const int own = g->has_dependent_shape() ? 0 : (g->freedom_count > 0 ? g->freedom_count : 0);
    add_to(freedoms, own);
    // Sets stay in the overall freedom total but are left out of the application's share.
    if (!g->is_not_application_geometry() && !is_set_kind(kind)) {
      add_to(application_freedoms, own);
      if (kind == kGKindPoint && own > 0) add_to(application_points, 1);
    }
    add_to(constraints, g->count_equations());
    if (kind == kGKindSpline || kind == kGKindConic) {
      // Two freedoms per control point, so a curve with 5 control points adds 10.
      add_to(control_point_freedoms, 2 * g->control_point_total());
      add_to(condition_freedoms, g->interp_condition_count());
      // The weights: one per control point of a rational spline, the shape weight of a conic.
      if (kind == kGKindConic) {
        add_to(weight_freedoms, 1);
      } else if (ZRV2_geometry* const curve = g->geometry_object();
                 curve != nullptr && curve->spline_is_rational() != 0) {
        add_to(weight_freedoms, g->control_point_total());
      }
    }
    // A pattern whose value neither a count, a collapse nor a value dimension fixes adds that value.
    if (g->as_pattern_node() != nullptr) {
      auto* const pattern = static_cast<ZRV2_pattern_node*>(g->as_pattern_node());
      if (pattern->value_is_determined() == 0 && pattern->has_value_dimension() == 0) add_to(pattern_freedoms, 1);
    }
  }
  return only_points ? 1 : 0;
}

// Answers the index of the point where the running sum of the count - 1 values comes nearest half
// the total. For 1, 2, 3, 4 (count 5) the half is 5 and the sums are 1, 3, 6, 10; 6 is nearest, so
// the answer is 3.
int zrv2_chain_split_index(const double* values, int count) {
  if (values == nullptr || count < 2) return -1;
  double total = 0.0;
  for (int i = 0; i < count - 1; ++i) total += values[i];
  const double half = total / 2.0;
  // Only a distance strictly below the total is accepted, so values that are all zero leave the
  // answer at -1.
  double best = total;
  int chosen = -1;
  double sum = 0.0;
  for (int i = 0; i <= count - 2; ++i) {
    sum += values[i];
    const double distance = std::fabs(half - sum);
    if (distance < best) {
      best = distance;
      chosen = i + 1;
    }
  }
  // The same sums taken from the far end; a cut at i leaves values i onwards behind it. On a tie
  // the strict comparison keeps the forward choice.
  double back = 0.0;
  for (int i = count - 2; i >= 0; --i) {
    back += values[i];
    const double distance = std::fabs(half - back);
    if (distance < best) {
      best = distance;
      chosen = i;
    }
  }
  return chosen;
}

// Reads count points and the count - 1 links between them, links[i] joining points[i] and points[i
// + 1]. Answers 0 before any chain is made when there is no usable split.
int zrv2_split_chain(ZRV2_d_node* const* links, ZRV2_g_node* const* points, int count, ZRV2_node_list* list,
                     ZRV2_model_statistics* statistics, ZRV2_solve_state* state, ZRV2_manager_globals* context) {
  (void)state;
  if (links == nullptr || points == nullptr || list == nullptr || count < 2) return 0;
  std::vector<double> values(static_cast<std::size_t>(count - 1), 0.0);
  for (int i = 0; i + 1 < count; ++i) {
    ZRV2_dimension_data* const data = links[i] != nullptr ? links[i]->dimension_data() : nullptr;
    // A missing link or missing data weighs nothing in the choice, but keeps the indices aligned
    // with the points.
    values[static_cast<std::size_t>(i)] = data != nullptr ? data->value(context) : 0.0;
  }
  const int split = zrv2_chain_split_index(values.data(), count);
  if (split < 0) return 0;
  // The first part ends at the split geometry, the second starts there.
  const int ranges[2][2] = {{0, split}, {split, count - 1}};
  for (const auto& range : ranges) {
    ZRV2_stack<ZRV2_g_node> nodes;
    ZRV2_stack<ZRV2_d_node> constraints;
    // Points include the end of the range and links do not, so each part has one more point than
    // links. With count 5 and split 3, the parts are points 0 to 3 with links 0 to 2, and points 3
    // to 4 with link 3.
    for (int i = range[0]; i <= range[1]; ++i) nodes.push(points[i]);
    for (int i = range[0]; i < range[1]; ++i) constraints.push(links[i]);
    auto* const chain = new ZRV2_chain_g_node(list, statistics, context);
    chain->reset_for_evaluation(0);
    chain->build(constraints, nodes);
    if (context != nullptr) context->add_statistic(kChainNodesMade, 1.0);
  }
  return 1;
}
