// The search steps of the node kinds other than the plain geometry node and the constraint nodes:
// variables and equations.

#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"

int ZRV2_variable_g_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (strategy == nullptr || strategy->visitor == nullptr) return 0;
  ZRV2_all_connected_data* const visitor = strategy->visitor;
  if (visit_without_neighbours(visitor, via) != 0) return 0;
  zrv2_walk::for_all_links<ZRV2_ap_node>(cf_links, [&](ZRV2_ap_node* link) {
    if (visitor->follow_cf_node(link) == 0) return;
    ZRV2_v_node* const v = link->node();
    if (v == nullptr) return;
    // A constraint is visited directly through its representative, whereas another kind of node is
    // started as a fresh point of the walk.
    if (ZRV2_d_node* const d = v->to_d_node()) {
      strategy->visit_direct(d->representative());
    } else {
      strategy->start_at(v);
    }
  });
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (visitor->follow_end_link(link) == 0 || link->partner == nullptr) return;
    // The partner link is handed on, so the far node is entered through its own end of the
    // constraint.
    if (ZRV2_g_node* const far = link->partner->owner_node()) strategy->visit_via(far, link->partner);
  });
  return 0;
}

int ZRV2_e_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (strategy == nullptr || strategy->visitor == nullptr) return 0;
  ZRV2_all_connected_data* const visitor = strategy->visitor;
  // Without a mark bit the equation could not be recognised on a second arrival, so nothing is
  // visited. The mark is set before the visitor is asked, which means a refused equation is not
  // asked again and a loop from variable to equation and back ends here.
  if (visitor->bit() == 0 || visitor->is_marked(this)) return 0;
  visitor->set_mark(this);
  if (visitor->accept_e_node(this) == 0) return 0;
  for (std::size_t i = 0; i < term_count(); ++i) {
    ZRV2_cf_node* const t = term(i);
    // Empty terms and terms without an owner are skipped; the others pass on the link by which the
    // equation was reached.
    if (ZRV2_g_node* const variable = t != nullptr ? t->owner_node() : nullptr) strategy->visit_via(variable, via);
  }
  return 0;
}
