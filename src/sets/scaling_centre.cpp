#include "sets/scaling_centre.h"

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "sets/patt2d_queries.h"
#include "sets/patt2d_value_nodes.h"
#include "sets/pattern_node.h"

namespace {

// Links of a reference chain followed before giving up: a value handed from a two-dimensional
// pattern to its linear patterns is one link, a value derived from another value one more; a
// longer chain is not made by the kit, so a chain past this length is taken as broken.
constexpr int kReferenceChainBudget = 16;

// The two-dimensional pattern a node belongs to: the node itself, or the pattern a linear pattern
// was made for when the two-dimensional pattern was split along its directions; null otherwise.
ZRV2_g_node* pattern_of_node(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  if (g->as_patt2d_g_node() != nullptr) return g;
  ZRV2_g_node* const linear = g->as_linear_pattern_node();
  ZRV2_g_node* const owner = linear != nullptr ? static_cast<ZRV2_linear_pattern_node*>(linear)->status_owner : nullptr;
  return owner != nullptr && owner->as_patt2d_g_node() != nullptr ? owner : nullptr;
}

// The two-dimensional pattern a value node acts on: along the chain of value nodes each taking its
// value from the next, the first whose geometry belongs to such a pattern.
ZRV2_g_node* pattern_of_value(ZRV2_v_node* value_node) {
  ZRV2_r_node* r = value_node != nullptr ? value_node->to_r_node() : nullptr;
  for (int step = 0; r != nullptr && step < kReferenceChainBudget; ++step) {
    if (ZRV2_g_node* const pattern = zrv2_r_node_patt2d_node(r)) return pattern;
    if (ZRV2_g_node* const pattern = pattern_of_node(r->end_geometry_node())) return pattern;
    ZRV2_v_node* const source = zrv2_patt2d_value_source(r);
    r = source != nullptr ? source->to_r_node() : nullptr;
  }
  return nullptr;
}

}  // namespace

int zrv2_find_scaling_centre(ZRV2_g_node* reference, ZRV2_v_node* value_node, ZRV2_g_node** centre) {
  if (centre == nullptr) return 0;
  *centre = nullptr;
  ZRV2_g_node* pattern = pattern_of_value(value_node);
  if (pattern == nullptr) pattern = pattern_of_node(reference);
  // Scaling a lattice about one of its sources keeps that source where the solve put it and moves
  // every instance along its lattice line, so the pattern's directions hold.
  ZRV2_g_node* const source = pattern != nullptr ? zrv2_patt2d_centre_source(pattern, 1) : nullptr;
  if (source == nullptr) return 0;
  *centre = source;
  return 1;
}

int zrv2_scaling_centre_point(ZRV2_g_node* centre, ZRV2_vector_2d* out) {
  ZRV2_geometry* const g = centre != nullptr ? centre->geometry_object() : nullptr;
  if (g == nullptr || out == nullptr) return 0;
  g->reference_point(*out, 1);
  return 1;
}
