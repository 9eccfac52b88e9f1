// Steps of the tail pattern pipeline that the pattern rules of the over-definition tail drive. Each
// step owns its own configurations; the driver relies only on their order.

#include "prune/pattern_rules.h"

#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "prune/symmetry_axis_rules.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

// The centre of a circular pattern is its own image under every instance step: a patterned point
// there is the point it is patterned from. A linear pattern moves every point, so nothing lies at
// its reference in this sense.
int zrv2_prune_pattern_on_reference(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (d == nullptr || d->kind != PATTERN || a == nullptr || b == nullptr || a == b) return 0;
  ZRV2_g_node* const hub = d->get_star_third_end();
  ZRV2_g_node* const star = d->get_star_node();
  if (hub == nullptr || hub->kind() != kGKindCircularPattern || hub->as_pattern_node() == nullptr) return 0;
  if (star == nullptr || star->as_star_node() == nullptr) return 0;
  ZRV2_g_node* const centre = static_cast<ZRV2_pattern_node*>(hub->as_pattern_node())->reference_node();
  if (centre == nullptr || a->kind() != kGKindPoint || b->kind() != kGKindPoint) return 0;
  const auto at_centre = [&](ZRV2_g_node* g) {
    return g == centre || zrv2_walk::same_identity_class(g, centre) || g->same_location_class(centre) != 0;
  };
  if (!at_centre(a) && !at_centre(b)) return 0;
  if (zrv2_walk::same_identity_class(a, b) || !zrv2_may_become_one(a, b)) return 0;
  if (a->add_constraint(IDENTICAL, b, nullptr, nullptr, nullptr) == nullptr) return 0;
  static_cast<ZRV2_star_node*>(star->as_star_node())->release_spokes(REDUNDANT);
  return 1;
}

zrv2_pattern_pass_scope::zrv2_pattern_pass_scope(ZRV2_g_node_list* unknown) : unknown_(unknown) {
  // PROVISIONAL: the pipeline's per-pass state over the unknown list is not built; the scope opens
  // nothing.
}

zrv2_pattern_pass_scope::~zrv2_pattern_pass_scope() { unknown_ = nullptr; }

void zrv2_pattern_class_offset_passes(ZRV2_g_node_list* /*unknown*/, int /*mode*/) {
  // PROVISIONAL: the class-offset passes of the pattern pipeline are not built; they change nothing.
}

void zrv2_mirror_prune_temp_constraints(ZRV2_d_node_list* /*temporary*/, ZRV2_manager_globals* /*context*/) {
  // PROVISIONAL: the mirror pruning of the loop's temporary constraints is not built; it releases nothing.
}

void zrv2_pattern_constraint_heap_pass(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/,
                                       ZRV2_d_node_list* /*local*/, ZRV2_manager_globals* /*context*/) {
  // PROVISIONAL: the constraint heap pass of the pattern pipeline is not built; it releases nothing.
}

void zrv2_pattern_loops(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/) {
  // PROVISIONAL: the pattern loops of the pattern pipeline are not built; they change nothing.
}

void zrv2_pattern_adjacency_pass(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/) {
  // PROVISIONAL: the adjacency pass of the pattern pipeline is not built; it changes nothing.
}
