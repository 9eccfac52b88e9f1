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
#include "nodes/v_node.h"

int ZRV2_g_node::jiggle(ZRV2_cyclic_counter& counter, double factor) {
  if (zrv2_is_internal_kind(kind()) || is_internal() || fixity != kFixityFree || is_fixed_or_frozen() != 0) return 0;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return 0;
  const double fraction = counter.period > 0 ? static_cast<double>(counter.position) / counter.period : 0.0;
  g->jiggle(fraction, factor);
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
