// A piece that its split marker could not land: its geometry was solved on its own and sits where
// the piece put it, off the rest of the model, so none of it is solved. Spreading the failure only
// around the marker's pair left the rest of the piece reported under defined, and the end-of-solve
// check measures the piece's relations on its copies, where they hold.

#include "graph/split_landing_failure.h"

#include "graph/change_regions.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

using namespace zrv2_walk;

void zrv2_mark_piece_not_consistent(ZRV2_g_node* const* starts, int start_count, ZRV2_g_node* const* stops,
                                    int stop_count, int code) {
  ZRV2_g_node* first = nullptr;
  for (int i = 0; first == nullptr && starts != nullptr && i < start_count; ++i) first = starts[i];
  if (first == nullptr) return;
  ZRV2_auto_reset_flag seen(pool_of(first));
  if (!usable(seen)) return;
  for (int i = 0; stops != nullptr && i < stop_count; ++i)
    if (stops[i] != nullptr && !seen.is_marked(stops[i])) seen.mark(stops[i]);
  ZRV2_stack<ZRV2_g_node> work;
  auto enter = [&](ZRV2_g_node* g, bool start) {
    if (g == nullptr || seen.is_marked(g)) return;
    seen.mark(g);
    // A split end is the piece's own even where it copies fixed geometry; other fixed geometry
    // reached is ground, shared with the other pieces.
    if (!start && g->is_fixed_or_frozen() != 0) return;
    work.push(g);
  };
  for (int i = 0; i < start_count; ++i) enter(starts[i], true);
  // Each node is entered once under the mark: the walk ends.
  while (!work.empty()) {
    ZRV2_g_node* const g = work.pop();
    if (g->status > code && g->is_fixed_or_frozen() == 0) zrv2_set_not_consistent_status(g, code);
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->as_renormalise() != nullptr) return;
      d->lower_status(code);
      enter(far_node(link), false);
    });
  }
}
