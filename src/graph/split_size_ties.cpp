// Cuts that would separate circles whose sizes are tied. Each piece of the split is resolved on its
// own and fitted back through its marker by a rigid motion, which never changes a size: when two
// circles of free size are tied by equal radii and the cut puts them in different pieces (or copies
// one of them at the cut), each piece settles its circle's size without the other, and equal
// circles on a common tangent ended off the tangent so. Such a cut is folded back; the two circles
// then share a piece and the tie is solved inside it.

#include "graph/split_size_ties.h"

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/split_graph.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

using zrv2_kinds::is_circle_kind;

using zrv2_kinds::is_set_kind;

// The circle at the far end of an EQUAL_RADIUS from circle g when both sizes are free, else null.
ZRV2_g_node* free_size_partner(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* far) {
  if (d == nullptr || far == nullptr || d->kind != EQUAL_RADIUS) return nullptr;
  if (!is_circle_kind(g->kind()) || !is_circle_kind(far->kind())) return nullptr;
  if (g->kind() == kGKindFixedRadiusCircle || far->kind() == kGKindFixedRadiusCircle) return nullptr;
  if (zrv2_has_given_radius(g) || zrv2_has_given_radius(far)) return nullptr;
  return far;
}

// Calls f on every geometry a vertex stands for: its centre-merged group and, for a set, the
// members.
template <class F>
void for_vertex_geometry(ZRV2_g_node* node, F&& f) {
  ZRV2_stack<ZRV2_g_node> group;
  {
    ZRV2_auto_reset_flag mark(pool_of(node));
    node->mark_merged_group(mark, &group);
  }
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = group.at(i);
    f(g);
    if (!is_set_kind(g->kind())) continue;
    ZRV2_node_list* const members = g->member_list();
    if (members == nullptr || members->head == nullptr) continue;
    ZRV2_node* m = members->head;
    do {
      if (ZRV2_g_node* const member = m->as_g_node()) f(member);
      m = m->next;
    } while (m != nullptr && m != members->head);
  }
}

}  // namespace

bool zrv2_is_piece_end(const ZRV2_split& split, const ZRV2_split_vertex* v, const ZRV2_split_vertex* end_a,
                       const ZRV2_split_vertex* end_b) {
  return v == end_a || v == end_b || v == split.ground_a || v == split.ground_b;
}

void zrv2_piece_own_vertices(const ZRV2_split& split, ZRV2_split_component* c, const ZRV2_split_vertex* end_a,
                             const ZRV2_split_vertex* end_b, ZRV2_auto_reset_flag& inside,
                             ZRV2_stack<ZRV2_split_vertex>& own) {
  if (c == nullptr) return;
  for (std::size_t i = 0; i < c->edges.count(); ++i) {
    ZRV2_split_edge* const e = c->edges.at(i);
    if (e->twin != nullptr) continue;
    for (ZRV2_split_vertex* v : {e->source, e->target}) {
      if (v == nullptr || zrv2_is_piece_end(split, v, end_a, end_b) || inside.is_marked(v)) continue;
      inside.mark(v);
      own.push(v);
    }
  }
}

ZRV2_split_vertex* zrv2_piece_vertex_of(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  ZRV2_g_node* const outer = g->outer_node() != nullptr ? g->outer_node() : g;
  return ZRV2_split::vertex_of(outer);
}

bool zrv2_has_given_radius(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  bool given = false;
  for_active_links(g->r_links, [&](ZRV2_hr_node* link) {
    ZRV2_r_node* const r = link->node() != nullptr ? link->node()->to_r_node() : nullptr;
    if (r != nullptr && r->kind == RADIUS && r->is_renormalise() == 0 && r->has_variable_link() == 0) given = true;
  });
  return given;
}

bool zrv2_piece_cuts_a_size_tie(ZRV2_split& split, ZRV2_split_component* c, const ZRV2_split_vertex* end_a,
                                const ZRV2_split_vertex* end_b) {
  if (c == nullptr || c->edges.empty()) return false;
  // A model without circles of free kind has no such tie; the counts come with every node.
  {
    const ZRV2_split_edge* const e = c->edges.at(0);
    const ZRV2_g_node* const g = e->source != nullptr ? e->source->node : nullptr;
    const ZRV2_model_statistics* const counts = g != nullptr ? g->global_data : nullptr;
    if (counts != nullptr && counts->circles == 0) return false;
  }
  auto is_end = [&](const ZRV2_split_vertex* v) { return zrv2_is_piece_end(split, v, end_a, end_b); };
  ZRV2_auto_reset_flag inside(&split.mark_pool);
  ZRV2_stack<ZRV2_split_vertex> own;
  zrv2_piece_own_vertices(split, c, end_a, end_b, inside, own);
  // A tie leaves the piece when its far circle is at a cut end or outside the piece.
  auto leaves = [&](ZRV2_g_node* far) {
    ZRV2_split_vertex* const v = zrv2_piece_vertex_of(far);
    return v == nullptr || is_end(v) || !inside.is_marked(v);
  };
  bool cut = false;
  auto ties_leave = [&](ZRV2_g_node* g, bool at_end) {
    if (cut || !is_circle_kind(g->kind())) return;
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_g_node* const far = free_size_partner(constraint_of(link), g, far_node(link));
      if (far != nullptr && (at_end || leaves(far))) cut = true;
    });
  };
  for (std::size_t i = 0; i < own.count() && !cut; ++i)
    if (own.at(i)->node != nullptr) for_vertex_geometry(own.at(i)->node, [&](ZRV2_g_node* g) { ties_leave(g, false); });
  // A circle at a cut end is copied into the piece with a size of its own.
  for (const ZRV2_split_vertex* end : {end_a, end_b})
    if (!cut && end != nullptr && end->node != nullptr && end != split.ground_a && end != split.ground_b)
      for_vertex_geometry(end->node, [&](ZRV2_g_node* g) { ties_leave(g, true); });
  return cut;
}
