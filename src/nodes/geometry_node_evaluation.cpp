// Node services of the compute passes: the computation of one node's geometry, the jiggle of a free
// node, and the small tests the evaluation driver asks of geometry and value nodes.

#include "evaluate/dimension_system.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"

namespace {

// Mended fault: a free size shared with split copies (a radius freedom linking the geometry to them)
// moves with the geometry's jiggle. The copies are internal and never jiggled themselves, and the
// original takes its size from the freedom's reference geometry, which is usually a copy: the size
// read back in the jiggled pass was the one of the pass before, so a size no piece held (a circle of
// free size about a fixed point, its copy in the piece across the cut) came out the same in both
// passes and the circle was reported well defined. A piece that does hold the size sets it again
// on its copy when it is computed.
void share_jiggled_sizes(ZRV2_g_node* node, ZRV2_geometry* geometry) {
  if (node->r_links == nullptr) return;
  ZRV2_node* link = node->r_links->head;
  for (int i = 0; i < node->r_links->active_count && link != nullptr; ++i, link = link->next) {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r == nullptr || r->is_renormalise() == 0) continue;
    ZRV2_g_node* const holder = r->radius_freedom();
    if (holder == nullptr || holder->is_radius_freedom() == 0) continue;
    auto* const freedom = static_cast<ZRV2_radius_freedom*>(holder);
    double size = 0.0;
    if (zrv2_measure_size(freedom->size_kind, &size, geometry)) freedom->broadcast_size(size, 0, node);
  }
}

}  // namespace

int ZRV2_g_node::jiggle(ZRV2_cyclic_counter& counter, double factor) {
  if (zrv2_is_internal_kind(kind()) || is_internal() || fixity != kFixityFree || is_fixed_or_frozen() != 0) return 0;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return 0;
  const double fraction = counter.period > 0 ? static_cast<double>(counter.position) / counter.period : 0.0;
  g->jiggle(fraction, factor);
  share_jiggled_sizes(this, g);
  zrv2_cycle_counter_next(counter);
  return 1;
}

bool ZRV2_g_node::is_pivoting_line() {
  if (get_split_original() != nullptr || has_curve_function_list()) return false;
  if (effective_fixity() != kFixityFree || containing_set(0) != nullptr) return false;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(this, links);
  if (links.count() != 1) return false;
  ZRV2_h_node* const link = links.at(0);
  ZRV2_d_node* const constraint = zrv2_walk::constraint_of(link);
  if (constraint == nullptr || constraint->kind != COINCIDENT) return false;
  ZRV2_g_node* const other = zrv2_walk::far_node(link);
  return other != nullptr && other->kind() == kGKindPoint;
}

int ZRV2_v_node::data_option() { return dimension_data_ != nullptr ? dimension_data_->help_point_tag() : 1; }
