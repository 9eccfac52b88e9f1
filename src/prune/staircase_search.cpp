// Depth-first staircase search over the constraint graph: identity links and side steps along
// perpendicular lines keep the previous member, a step along a member changes it. Marks stay until
// the record ends, so a node that led nowhere is not tried twice; every level draws on the system's
// recursion budget, so no staircase outruns the call stack.

#include "prune/staircase_search.h"

#include "evaluate/dimension_system.h"
#include "nodes/end_link_walk.h"
#include "prune/equal_distance_common.h"
#include "prune/recursion_budget_level.h"

using namespace zrv2_eqd;

namespace {

// Levels a search without a dimension system may go down: what the full budget allows.
constexpr std::int32_t kSpareLevels =
    ZRV2_idimension_system::kInitialRecursionBudget / zrv2_staircase_search::kLevelCost;

// One level of the search: drawn from the system's budget, or from the record's spare levels when
// the node belongs to no system.
class StaircaseLevel {
 public:
  StaircaseLevel(ZRV2_g_node* node, std::int32_t& spare)
      : budget_(node->dimension_system(), zrv2_staircase_search::kLevelCost), spare_(spare) {
    ZRV2_idimension_system* const system = node->dimension_system();
    if (system != nullptr) {
      ok_ = budget_.ok() && !system->budget_spent();
      return;
    }
    ok_ = spare_ > 0;
    if (ok_) --spare_;
    counted_ = ok_;
  }
  ~StaircaseLevel() {
    if (counted_) ++spare_;
  }
  StaircaseLevel(const StaircaseLevel&) = delete;
  StaircaseLevel& operator=(const StaircaseLevel&) = delete;
  bool ok() const { return ok_; }

 private:
  ZRV2_recursion_budget_level budget_;
  std::int32_t& spare_;
  bool ok_ = false;
  bool counted_ = false;
};

}  // namespace

zrv2_staircase_search::zrv2_staircase_search(ZRV2_g_node* start_point, ZRV2_g_node* target_point,
                                             ZRV2_g_node* reference_line, std::uint32_t* pool,
                                             ZRV2_stack<ZRV2_d_node>& out)
    : start(start_point), target(target_point), reference(reference_line), flag(pool), spare_levels_(kSpareLevels) {
  out.clear();
  if (start == nullptr || target == nullptr || reference == nullptr || !zrv2_walk::usable(flag)) return;
  if (visit_point(start, nullptr) != 1) return;
  while (!path.empty()) out.push(path.pop());
}

int zrv2_staircase_search::visit_point(ZRV2_g_node* n, ZRV2_d_node* prev) {
  if (one_class(n, target)) return 1;
  StaircaseLevel level(n, spare_levels_);
  if (!level.ok()) return 0;
  flag.mark(n);
  int found = 0;
  zrv2_walk::for_active_links(n->end_links, [&](ZRV2_h_node* link) {
    if (found != 0) return;
    ZRV2_g_node* const x = zrv2_walk::far_node(link);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (x == nullptr || d == nullptr || flag.is_marked(x)) return;
    if (zrv2_walk::is_identity(d)) {
      if (visit_point(x, prev) == 1) found = 1;
      return;
    }
    if (d->kind == COINCIDENT) {
      if (is_line(x) && perpendicular(x, reference) && visit_line(x, prev) == 1) found = 1;
      return;
    }
    if (!is_member(d) || !is_point(x)) return;
    if (prev != nullptr && group_of(d) == group_of(prev)) return;
    if (!parallel(line_through(n, x), reference)) return;
    if (visit_point(x, d) == 1) {
      path.push(d);
      found = 1;
    }
  });
  return found;
}

int zrv2_staircase_search::visit_line(ZRV2_g_node* l, ZRV2_d_node* prev) {
  StaircaseLevel level(l, spare_levels_);
  if (!level.ok()) return 0;
  flag.mark(l);
  int found = 0;
  zrv2_walk::for_active_links(l->end_links, [&](ZRV2_h_node* link) {
    if (found != 0) return;
    ZRV2_g_node* const x = zrv2_walk::far_node(link);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (x == nullptr || d == nullptr || flag.is_marked(x)) return;
    if (zrv2_walk::is_identity(d)) {
      if (visit_line(x, prev) == 1) found = 1;
      return;
    }
    if (d->kind == COINCIDENT && is_point(x) && visit_point(x, prev) == 1) found = 1;
  });
  return found;
}
