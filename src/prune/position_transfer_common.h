#pragma once
// Small steps shared by the transfer rules of the position propagation: geometry and tolerance
// access, mask tests, the floods of one quantity and the order-word marks of constraints.

#include <cmath>
#include <cstdint>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/position_propagation.h"
#include "prune/position_transfer_rules.h"

namespace zrv2_transfer {

using zrv2_node_reads::geometry_of;
inline double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
inline double angular_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }
inline std::uint32_t mask_of(const ZRV2_g_node* g) { return zrv2_known_mask(g); }
// A plain bit test of the mask (never the empty-mask test).
inline bool has(ZRV2_g_node* g, std::uint32_t test) { return test != 0 && zrv2_mask_test(g, test) != 0; }
using zrv2_node_reads::is_kind;
inline bool is_free_curve(const ZRV2_g_node* g) {
  return is_kind(g, kGKindParametric) || is_kind(g, kGKindSpline) || is_kind(g, kGKindConic);
}
using zrv2_node_reads::is_circle;

inline ZRV2_vector_2d point_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->reference_point(p, 1);
  return p;
}
inline ZRV2_vector_2d direction_of(ZRV2_g_node* g) {
  ZRV2_vector_2d d;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->reference_direction(d, 1);
  return d;
}

// 1 when the link is its constraint's first end link.
inline int is_first_end(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  return d != nullptr && d->first_link() == link ? 1 : 0;
}

// The flood of one quantity from n with the relation's own snap operation (the flood marks the
// constraints over which it travels). With `learned`, the nodes that the flood taught the bit go
// there: the nodes the relation reaches are noted with their masks first (a walk under its own mark
// that ends on every graph) and compared afterwards.
inline void flood(ZRV2_g_node* n, int relation, std::uint32_t bit, ZRV2_known_record* record,
                  ZRV2_stack<ZRV2_g_node>* learned = nullptr) {
  if (n == nullptr) return;
  if (learned == nullptr) {
    zrv2_flood_relation(n, relation, zrv2_relation_snap(relation), bit, record);
    return;
  }
  // The nodes the relation reaches that lack the bit now (work stacks: no allocation on small models).
  ZRV2_stack<ZRV2_g_node> lacking;
  {
    ZRV2_auto_reset_flag mark(n);
    ZRV2_stack<ZRV2_g_node> walk;
    mark.mark(n);
    walk.push(n);
    while (ZRV2_g_node* const g = walk.pop()) {
      if ((zrv2_known_mask(g) & bit) != bit) lacking.push(g);
      zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* l) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
        ZRV2_g_node* const far = zrv2_walk::far_node(l);
        if (d == nullptr || far == nullptr || mark.is_marked(far) || zrv2_passes_relation(d, relation) == 0) return;
        mark.mark(far);
        walk.push(far);
      });
    }
  }
  zrv2_flood_relation(n, relation, zrv2_relation_snap(relation), bit, record);
  for (std::size_t i = lacking.count(); i-- > 0;)
    if ((zrv2_known_mask(lacking[i]) & bit) == bit) learned->push(lacking[i]);
}

// Ors a mark into a constraint's order word and notes the constraint for the record's undo.
inline void mark_order_bit(ZRV2_d_node* d, std::int32_t bit, ZRV2_known_record* record) {
  zrv2_add_constraint_order_bits(d, bit, record);
}

// Value 8 of a constraint's order word: a COINCIDENT between an ellipse and a point put off.
constexpr std::int32_t kPostponedMark = kEllipseContactPostponed;
constexpr std::int32_t kStarDirectionMark = kStarPassedDirection;
constexpr std::int32_t kStarLocationMark = kStarPassedLocation;

// 2 when the constraint holds now, else 5: the verdict between two known ends.
inline int verdict_between_known(ZRV2_d_node* d) {
  return zrv2_constraint_holds_now(d) ? ZRV2_TRANSFER_IMPLIED : ZRV2_TRANSFER_CONFLICT;
}

}  // namespace zrv2_transfer
