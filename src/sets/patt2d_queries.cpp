/*
 * Answers questions about 2D pattern relations by reading the links around a node. Most queries
 * start from a spoke, step to its star, and from there reach the source, the instance or the
 * relation that holds the multipliers. Nodes are mostly compared by identity class instead of by
 * pointer. Nothing here changes the relations; results go out through return values, output
 * parameters and caller-supplied stacks. Some walks take in inactive links and others do not, so
 * the choice of walk is part of each answer.
 */
#include "sets/patt2d_queries.h"

#include "geometry/dimensions/dimension_data.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "sets/patt2d_node.h"
#include "sets/patt2d_value_nodes.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using zrv2_node_reads::geometry_of;

}  // namespace

// The base query accepts no link; derived queries override this to let links through.
bool ZRV2_h_node_query::accepts(ZRV2_ap_node*) { return false; }

// Accepts active links whose constraint is one of the five listed geometric kinds. A link without
// a constraint is refused.
bool ZRV2_hn_is_CCPPT_act::accepts(ZRV2_ap_node* link) {
  if (link == nullptr || !link->is_active()) return false;
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return false;
  switch (d->kind) {
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
    case TANGENT:
      return true;
    default:
      return false;
  }
}

// Recognises a spoke by its type, and only while its link is active, so spokes that are switched
// off are not collected.
bool ZRV2_hn_is_patt2d::accepts(ZRV2_ap_node* link) {
  if (link == nullptr || !link->is_active()) return false;
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr && d->as_patt2d_int_d_node() != nullptr;
}

void zrv2_patt2d_collect_by_query(ZRV2_g_node* g, ZRV2_h_node_query& query, ZRV2_stack<ZRV2_h_node>& stack) {
  if (g != nullptr) g->collect_constraints_by_query(query, stack);
}

bool zrv2_patt2d_match(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }

// Checks that the second end really is a pattern star, so any constraint may be passed in and
// other kinds give null.
ZRV2_g_node* zrv2_patt2d_spoke_star(ZRV2_d_node* spoke) {
  ZRV2_g_node* const star = spoke != nullptr ? spoke->second_end_node() : nullptr;
  return star != nullptr && star->as_patt2d_star() != nullptr ? star : nullptr;
}

// The lookup goes through the star, so any of its three spokes gives the same source.
// zrv2_patt2d_pivot relies on this when it starts from the pattern node's own spoke.
ZRV2_g_node* zrv2_patt2d_spoke_source(ZRV2_d_node* spoke) { return zrv2_star_first_end(zrv2_patt2d_spoke_star(spoke)); }

ZRV2_g_node* zrv2_patt2d_spoke_instance(ZRV2_d_node* spoke) {
  return zrv2_star_second_end(zrv2_patt2d_spoke_star(spoke));
}

// Compares the pattern node and the multipliers, not the ends: two relations at (2, 1) on one
// pattern match even between different nodes, while (2, 1) and (1, 2) do not. Each pair of
// multipliers is read for the relation's own source and instance.
bool zrv2_patt2d_same_relation(ZRV2_d_node* s, ZRV2_d_node* t) {
  ZRV2_patt2d_ext_d_node* const rs = zrv2_patt2d_relation_of_spoke(s);
  ZRV2_patt2d_ext_d_node* const rt = zrv2_patt2d_relation_of_spoke(t);
  if (rs == nullptr || rt == nullptr || rs->pattern_node != rt->pattern_node) return false;
  int ms = 0, ns = 0, mt = 0, nt = 0;
  rs->own_multipliers(&ms, &ns);
  rt->own_multipliers(&mt, &nt);
  return ms == mt && ns == nt;
}

bool zrv2_patt2d_find_same_relation(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_d_node* s, ZRV2_d_node** found) {
  if (found != nullptr) *found = nullptr;
  if (x == nullptr || y == nullptr) return false;
  const int cx = x->end_links != nullptr ? x->end_links->total_count : 0;
  const int cy = y->end_links != nullptr ? y->end_links->total_count : 0;
  // The relation has a spoke at both nodes, so scanning the one with fewer links is enough. With
  // 40 links at x and 3 at y, y is scanned; on a tie it is x.
  ZRV2_g_node* const scanned = cy < cx ? y : x;
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_hn_is_patt2d query;
  scanned->collect_constraints_by_query(query, links);
  // The stack's bottom holds the first link collected.
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_d_node* const spoke = constraint_of(links.at(i));
    // Direction matters: x has to match the source and y the instance, so a relation running from
    // y to x is not reported.
    if (!zrv2_patt2d_match(zrv2_patt2d_spoke_source(spoke), x)) continue;
    if (!zrv2_patt2d_match(zrv2_patt2d_spoke_instance(spoke), y)) continue;
    if (!zrv2_patt2d_same_relation(spoke, s)) continue;
    if (found != nullptr) *found = spoke;
    return true;
  }
  return false;
}

// Unlike zrv2_patt2d_find_same_relation, this accepts the pair in either direction. The outputs
// are zeroed first, so they are defined on every return.
bool zrv2_patt2d_relation_multipliers(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* pattern, int* m, int* n) {
  if (m != nullptr) *m = 0;
  if (n != nullptr) *n = 0;
  if (x == nullptr || y == nullptr || pattern == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> links;
  x->collect_constraints_of_kind(PATT2D_INT, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_d_node* const spoke = constraint_of(links.at(i));
    ZRV2_patt2d_ext_d_node* const relation = zrv2_patt2d_relation_of_spoke(spoke);
    if (relation == nullptr || relation->pattern_node != pattern) continue;
    ZRV2_g_node* const e1 = zrv2_patt2d_spoke_source(spoke);
    ZRV2_g_node* const e2 = zrv2_patt2d_spoke_instance(spoke);
    ZRV2_g_node* at_x = nullptr;
    ZRV2_g_node* at_y = nullptr;
    if (zrv2_patt2d_match(e1, x) && zrv2_patt2d_match(e2, y)) {
      at_x = e1;
      at_y = e2;
    } else if (zrv2_patt2d_match(e2, x) && zrv2_patt2d_match(e1, y)) {
      // The relation runs from y to x here. Swapping the ends keeps the question in the order x
      // then y, so the multipliers belong to the pair as the caller named it.
      at_x = e2;
      at_y = e1;
    } else {
      continue;
    }
    ZRV2_dimension_data* const data = relation->dimension_data();
    if (data != nullptr)
      data->pattern_2d_multipliers(geometry_of(at_x), geometry_of(at_y), m, n, relation->kit_context());
    // A relation without dimension data still counts as found, and m and n then keep the zeros set
    // at the top.
    return true;
  }
  return false;
}

// Looks only at the active links ahead of the first spoke. The answer is therefore complete only
// if the node's spokes come last, the order that order_patt2d_spokes_last sets up.
bool zrv2_patt2d_has_constraint_to(ZRV2_g_node* node, ZRV2_g_node* other, int kind) {
  if (node == nullptr) return false;
  bool found = false;
  bool stopped = false;
  zrv2_walk::for_active_links(node->end_links, [&](ZRV2_h_node* link) {
    if (found || stopped) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    if (d->as_patt2d_int_d_node() != nullptr) {
      stopped = true;
      return;
    }
    if (d->kind == kind && far_node(link) == other) found = true;
  });
  return found;
}

// Looks for a source of centre kind among the node's relations. If prefer_attached is set, the
// first such source with an attached node wins, and failing that the last candidate seen is
// returned. With candidates A then B and neither attached, the result is B; with prefer_attached 0
// it is A.
ZRV2_g_node* zrv2_patt2d_centre_source(ZRV2_g_node* node, int prefer_attached) {
  if (node == nullptr) return nullptr;
  ZRV2_g_node* last = nullptr;
  ZRV2_g_node* chosen = nullptr;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    if (chosen != nullptr) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->as_patt2d_int_d_node() == nullptr) return;
    ZRV2_g_node* const source = zrv2_patt2d_spoke_source(d);
    if (source == nullptr || !zrv2_has_centre_kind(source)) return;
    if (prefer_attached == 0 || source->attached_node(0) != nullptr) {
      chosen = source;
      return;
    }
    last = source;
  });
  return chosen != nullptr ? chosen : last;
}

void zrv2_patt2d_collect_sources(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& stack) {
  if (node == nullptr) return;
  ZRV2_auto_reset_flag mark(node);
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_hn_is_patt2d query;
  node->collect_constraints_by_query(query, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_g_node* const source = zrv2_patt2d_spoke_source(constraint_of(links.at(i)));
    // Several spokes can share a source, and the mark lets each through once. If the flag is not
    // usable the test is skipped and a source may be pushed again.
    if (source == nullptr || (zrv2_walk::usable(mark) && mark.is_marked(source))) continue;
    mark.mark(source);
    stack.push(source);
  }
}

// Tries the node's own end first, then goes one step to the value source and tries its end. It
// does not follow a longer chain of sources.
ZRV2_g_node* zrv2_r_node_patt2d_node(ZRV2_r_node* r) {
  if (r == nullptr) return nullptr;
  ZRV2_g_node* const g = r->end_geometry_node();
  if (g != nullptr && g->as_patt2d_g_node() != nullptr) return g;
  ZRV2_v_node* const source = zrv2_patt2d_value_source(r);
  ZRV2_r_node* const sr = source != nullptr ? source->to_r_node() : nullptr;
  ZRV2_g_node* const sg = sr != nullptr ? sr->end_geometry_node() : nullptr;
  return sg != nullptr && sg->as_patt2d_g_node() != nullptr ? sg : nullptr;
}

ZRV2_g_node* zrv2_patt2d_of_lattice_line(ZRV2_g_node* line) {
  if (line == nullptr) return nullptr;
  ZRV2_g_node* pattern = nullptr;
  bool seen = false;
  zrv2_walk::for_all_links(line->end_links, [&](ZRV2_h_node* link) {
    if (seen) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->kind != PATT2D_EQ_LINK) return;
    // The first link constraint decides, even when its far end is not a pattern node and the
    // result is null. A line shared by several patterns thus yields just one of them.
    seen = true;
    ZRV2_g_node* const far = far_node(link);
    pattern = far != nullptr ? far->as_patt2d_g_node() : nullptr;
  });
  return pattern;
}

// Returns the source of the first relation in the pattern node's link order. A spoke that gives no
// source is passed over and the walk goes on; a pattern without spokes gives null.
ZRV2_g_node* zrv2_patt2d_pivot(ZRV2_g_node* pattern) {
  if (pattern == nullptr || pattern->as_patt2d_g_node() == nullptr) return nullptr;
  ZRV2_g_node* pivot = nullptr;
  zrv2_walk::for_all_links(pattern->end_links, [&](ZRV2_h_node* link) {
    if (pivot != nullptr) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->as_patt2d_int_d_node() == nullptr) return;
    pivot = zrv2_patt2d_spoke_source(d);
  });
  return pivot;
}
