// The equal-distance path search record and its run: a chain of lines, each joined to the next by a
// PARALLEL, a PERPENDICULAR or an identity constraint, fixes the angle between its first and last
// line to a multiple of a quarter turn whatever the lines' positions.

#include "prune/equal_path_search.h"

#include "graph/all_connected_search.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/recursion_budget_level.h"
#include "zrv/zrv_enums.h"

namespace {

bool same_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a == b || (a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class);
}

// A constraint that ties the directions of two lines by a quarter-turn multiple.
bool ties_direction(const ZRV2_d_node* d) {
  return d != nullptr && (d->kind == PARALLEL || d->kind == PERPENDICULAR || zrv2_walk::is_identity(d));
}

}  // namespace

int zrv2_equal_path_search_step(zrv2_equal_path_search& search, ZRV2_g_node* node, ZRV2_d_node* constraint) {
  if (node == nullptr || !search.mark.has_value() || node->kind() != kGKindLine) return 0;
  // Each line is entered once per search: a node that led nowhere is not tried again, so the walk
  // ends on any graph; the recursion budget bounds its depth.
  if (search.mark->is_marked(node)) return 0;
  search.mark->mark(node);
  const ZRV2_recursion_budget_level level(node->dimension_system(), kSearchBudgetPerLevel);
  if (!level.ok()) return 0;
  if (constraint != nullptr) search.path.push(constraint);
  // The start itself is no end: a path has at least one constraint.
  if (constraint != nullptr &&
      (same_class(node, search.second) || (search.third != nullptr && same_class(node, search.third))))
    return 1;
  // The partners are gathered first: the recursion below must not walk a list it may reorder.
  const std::size_t base = search.steps.count();
  zrv2_walk::for_active_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d != constraint && ties_direction(d) && far != nullptr && far->kind() == kGKindLine &&
        !search.mark->is_marked(far))
      search.steps.push(d);
  });
  int found = 0;
  // In link order: this level's entries are the newest k, the first gathered deepest among them.
  const std::size_t k = search.steps.count() - base;
  for (std::size_t j = 0; found == 0 && j < k; ++j) {
    ZRV2_d_node* const d = search.steps.at(k - 1 - j);
    ZRV2_g_node* const first = d->first_end_node();
    ZRV2_g_node* const far = first == node ? d->second_end_node() : first;
    found = zrv2_equal_path_search_step(search, far, d);
  }
  // This level's partners leave the work stack; a dead end leaves the path as it found it.
  while (search.steps.count() > base) search.steps.pop();
  if (found == 0 && constraint != nullptr) search.path.pop();
  return found;
}

zrv2_equal_path_search& zrv2_equal_path_search_run(zrv2_equal_path_search& search, ZRV2_g_node* start,
                                                   ZRV2_g_node* second, ZRV2_g_node* third,
                                                   ZRV2_stack<ZRV2_d_node>& out, std::uint32_t* pool) {
  search.start = start;
  search.second = second;
  search.third = third;
  search.mark.reset();
  search.mark.emplace(pool);
  search.steps.clear();
  search.path.clear();
  out.clear();
  if (start != nullptr && zrv2_equal_path_search_step(search, start, nullptr) != 0)
    while (!search.path.empty()) out.push(search.path.pop());
  return search;
}
