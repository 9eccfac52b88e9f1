// Regular polygons in a circle (sub-rule of the circle rule set): points on a circle joined in a
// closed cycle of DISTANCE constraints of one equality group (equal chords) form a regular polygon.
// With an even number n >= 6 of vertices, opposite sides are parallel, sides a quarter turn apart
// are perpendicular when 4 divides n, and in a hexagon each side is parallel to the diameter through
// the neighbours of its ends. Where the model states such a direction relation through lines along
// the sides, one incidence of a vertex with a side line is implied and is released PRUNED.

#include <cstdint>

#include "foundation/containers/flag.h"
#include "foundation/containers/inline_vector.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/circle_rule_set.h"

using namespace zrv2_walk;

namespace {

// At most this many steps of the cycle search per start point; each step visits one point cluster,
// so only a circle carrying more points than this can exhaust it.
constexpr std::int32_t kChordCycleBudget = 4096;
// A cycle must have at least this many vertices (and an even number) to be treated.
constexpr std::size_t kMinimumVertices = 6;
// The diameter pass runs only on a circle that carries exactly the six vertices of a hexagon.
constexpr std::size_t kHexagonVertices = 6;

using zrv2_node_reads::is_point;

// One open step of the cycle search: the point, the link it was reached by, and where its links
// begin on the shared work stack (its scope).
struct CycleFrame {
  ZRV2_g_node* x;
  ZRV2_h_node* reached_by;
  std::size_t scope;
};

struct CycleSearch {
  ZRV2_g_node* start;
  ZRV2_g_node* owner;          // the equality group's owner
  const ZRV2_flag* on_circle;  // the point-set mark S
  ZRV2_flag* visited;
  std::int32_t budget;
  ZRV2_stack<ZRV2_h_node> work;          // the scoped work stack: each open step's chords above its scope
  ZRV2_inline_vector<CycleFrame> steps;  // the open steps, start first
};

// Opens the step at x: false when x was visited already (or the budget is spent); else marks x's
// cluster and collects its chords into a new scope of the work stack.
bool zrv2_equal_chord_cycle_step(CycleSearch& search, ZRV2_g_node* x, ZRV2_h_node* reached_by) {
  if (search.visited->is_marked(x) || --search.budget < 0) return false;
  x->mark_identity_group(*search.visited, nullptr, nullptr);
  search.steps.push_back(CycleFrame{x, reached_by, search.work.count()});
  x->collect_constraints_of_kind(DISTANCE, search.work);
  return true;
}

// The first closed cycle of chords of the group through p, its vertices on `cycle`. The search is
// depth-first with its open steps on a list of its own rather than on the call stack, so a long
// chain of chords costs one frame entry per point, whatever its length.
bool zrv2_find_equal_chord_cycle(ZRV2_g_node* p, ZRV2_g_node* owner, const ZRV2_flag& on_circle,
                                 ZRV2_stack<ZRV2_g_node>& cycle) {
  ZRV2_auto_reset_flag visited(p);
  if (!usable(visited)) return false;
  CycleSearch search{p, owner, &on_circle, &visited, kChordCycleBudget, {}, {}};
  if (!zrv2_equal_chord_cycle_step(search, p, nullptr)) return false;
  while (!search.steps.empty()) {
    const CycleFrame step = search.steps.back();
    if (search.work.count() == step.scope) {  // the scope is spent: this step fails
      search.steps.pop_back();
      continue;
    }
    ZRV2_h_node* const link = search.work.pop();
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->get_equal_group_owner() != search.owner || link == step.reached_by) continue;
    ZRV2_g_node* const y = far_node(link);
    if (y == nullptr || !search.on_circle->is_marked(y)) continue;
    if (y == search.start || same_identity_class(y, search.start)) {
      // Closed: the vertices go onto the output from the start onwards, so the newest entry of
      // `cycle` is the step that closed it.
      for (std::size_t i = 0; i < search.steps.size(); ++i) cycle.push(search.steps[i].x);
      return true;
    }
    zrv2_equal_chord_cycle_step(search, y, link->partner);
  }
  return false;
}

// Side i of the cycle: the line through V(a) and V(b) and the two incidences on it.
struct Side {
  ZRV2_g_node* line = nullptr;
  ZRV2_d_node* first = nullptr;
  ZRV2_d_node* second = nullptr;
};

Side side_through(const ZRV2_stack<ZRV2_g_node>& cycle, std::size_t a, std::size_t b) {
  Side s;
  s.line = zrv2_common_coincident_line(cycle.at(a), cycle.at(b), &s.first, &s.second);
  return s;
}

// Releases the first incidence of `second` and prunes its images, leaving the three others alone.
void release_implied_incidence(const Side& kept, const Side& second, ZRV2_g_node* context_of) {
  if (second.first == nullptr || second.first->release_with_status(PRUNED) == 0) return;
  ZRV2_stack<ZRV2_node> start;
  for (ZRV2_d_node* d : {kept.first, kept.second, second.second})
    if (d != nullptr) start.push(d);
  zrv2_mirror_prune_same_kind(second.first, &start, context_of != nullptr ? context_of->context : nullptr, 1);
}

void zrv2_prune_polygon_opposite_sides(const ZRV2_stack<ZRV2_g_node>& cycle) {
  const std::size_t n = cycle.count();
  const std::size_t m = n / 2;
  for (std::size_t j = 0; j < m; ++j) {
    const std::size_t i = j + m;
    const Side l1 = side_through(cycle, j, j + 1);
    if (l1.line == nullptr) continue;
    const Side l2 = side_through(cycle, i, (i + 1) % n);
    if (l2.line == nullptr) continue;
    if (l1.line->same_direction_class(l2.line) != 0) release_implied_incidence(l1, l2, l2.line);
  }
}

void zrv2_prune_polygon_quarter_sides(const ZRV2_stack<ZRV2_g_node>& cycle) {
  const std::size_t n = cycle.count();
  if (n == 0 || n % 4 != 0) return;
  const std::size_t q = n / 4;
  for (std::size_t i = 0; i < n; ++i) {
    const Side l1 = side_through(cycle, i, (i + 1) % n);
    if (l1.line == nullptr) continue;
    const Side l2 = side_through(cycle, (i + q) % n, (i + q + 1) % n);
    if (l2.line == nullptr) continue;
    if (l1.line->opposite_direction_class(l2.line) != 0) release_implied_incidence(l1, l2, l1.line);
  }
}

void zrv2_prune_hexagon_diameters(const ZRV2_stack<ZRV2_g_node>& cycle) {
  const std::size_t n = cycle.count();
  for (std::size_t i = 0; i < n; ++i) {
    const Side l1 = side_through(cycle, i, (i + 1) % n);
    if (l1.line == nullptr) continue;
    const Side l2 = side_through(cycle, (i + n - 1) % n, (i + 2) % n);
    if (l2.line == nullptr) continue;
    if (l1.line->same_direction_class(l2.line) != 0) release_implied_incidence(l1, l2, l1.line);
  }
}

}  // namespace

void zrv2_prune_inscribed_regular_polygons(ZRV2_g_node* c0) {
  if (c0 == nullptr) return;
  ZRV2_auto_reset_flag on_circle(c0);
  ZRV2_auto_reset_flag handled(c0);
  if (!usable(on_circle) || !usable(handled)) return;
  ZRV2_stack<ZRV2_g_node> points;
  ZRV2_stack<ZRV2_h_node> incidences;
  c0->collect_constraints_of_kind(COINCIDENT, incidences);
  while (ZRV2_h_node* link = incidences.pop()) {
    ZRV2_g_node* const p = far_node(link);
    if (!is_point(p) || on_circle.is_marked(p)) continue;
    p->mark_identity_group(on_circle, nullptr, nullptr);
    points.push(p);
  }
  if (points.count() < kMinimumVertices) return;
  for (std::size_t k = 0; k < points.count(); ++k) {
    ZRV2_g_node* const p = points.at(k);
    ZRV2_stack<ZRV2_h_node> chords;
    p->collect_constraints_of_kind(DISTANCE, chords);
    while (ZRV2_h_node* link = chords.pop()) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->get_equal_group_node() == nullptr) continue;
      ZRV2_g_node* const owner = d->get_equal_group_owner();
      if (owner == nullptr || handled.is_marked(owner)) continue;
      ZRV2_stack<ZRV2_g_node> cycle;
      if (!zrv2_find_equal_chord_cycle(p, owner, on_circle, cycle)) continue;
      if (cycle.count() < kMinimumVertices || cycle.count() % 2 != 0) continue;
      handled.mark(owner);
      zrv2_prune_polygon_opposite_sides(cycle);
      zrv2_prune_polygon_quarter_sides(cycle);
      if (points.count() == kHexagonVertices) zrv2_prune_hexagon_diameters(cycle);
    }
  }
}
