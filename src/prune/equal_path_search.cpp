// The equal-distance path search record and its run.

#include "prune/equal_path_search.h"

// PROVISIONAL: the step through parallel and perpendicular lines is not built; it finds no path.
int zrv2_equal_path_search_step(zrv2_equal_path_search& /*search*/, ZRV2_g_node* /*node*/,
                                ZRV2_d_node* /*constraint*/) {
  return 0;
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
