// Whether the two corners of a zero diamond must stay apart: fixed positions, distances to lines
// they lie on, mirror images across common axes and midpoint stars. Only a distance that is known
// to be non-zero proves two geometries apart: a dimension the application may still drive (or one
// of value zero) allows them to meet. The recursion over mirror images runs under a visit mark and
// the system's recursion budget, and never deeper than a fixed limit.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "graph/find_path.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/v_node.h"
#include "prune/circles_through_common_geometry.h"
#include "prune/recursion_budget_level.h"
#include "prune/zero_diamond_finder.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Mirror images nest no deeper than this, whatever the budget allows.
constexpr int kCornersApartDepthLimit = 64;
// Budget one level of the mirror recursion takes from its system.
constexpr std::int32_t kCornersApartBudgetPerLevel = 1;

using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
bool is_round(const ZRV2_g_node* g) {
  return is_kind(g, kGKindCircle) || is_kind(g, kGKindFixedRadiusCircle) || is_kind(g, kGKindEllipse);
}
bool is_free_curve(const ZRV2_g_node* g) {
  return is_kind(g, kGKindParametric) || is_kind(g, kGKindSpline) || is_kind(g, kGKindConic) ||
         is_kind(g, kGKindOffsetParametric);
}
// A class number of zero or below means no class, so two unclassed nodes never match, and even one
// node compared with itself gives false. Numbers 7 and 7 match, 0 and 0 do not. Callers may pass
// null.
bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}
using zrv2_node_reads::fixed_of;
double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// A DISTANCE whose value is known and not zero: rigid, and its required value beyond the linear
// resolution. Anything else may still let its two ends meet.
bool distance_keeps_apart(ZRV2_d_node* d, double lin) {
  // The sign of the value plays no part: -5 holds two geometries apart as well as 5 does, while 0
  // fails. A null constraint gives false, so the result of a failed lookup can be passed straight
  // in.
  return d != nullptr && d->kind == DISTANCE && d->test_flag(ZRV2_d_node::kRigidDimension) &&
         std::fabs(d->required_value()) > lin;
}

// Geometries of two fixed nodes that do not coincide.
bool fixed_apart(ZRV2_g_node* f, ZRV2_g_node* g, ZRV2_g_node* ref) {
  // False means only that separation was not shown. A node without a geometry object also gives
  // false, so callers must not read the result as proof that the two coincide.
  ZRV2_geometry* const a = f != nullptr ? f->geometry_object() : nullptr;
  ZRV2_geometry* const b = g != nullptr ? g->geometry_object() : nullptr;
  return a != nullptr && b != nullptr && !a->is_coincident_with(b, nullptr, linear_of(ref), angular_of(ref));
}

// A search along concentric relations from `from` to `to`'s class; the path goes on `chain`.
int find_concentric_chain(ZRV2_g_node* from, ZRV2_g_node* to, ZRV2_stack<ZRV2_h_node>* chain) {
  if (from == nullptr || to == nullptr || from->context == nullptr) return 0;
  ZRV2_find_concentric visitor(to, &from->context->flag_pool, 0, chain);
  // Without a mark bit the visitor could not tell visited nodes from new ones, so the search is
  // not started and the answer is that no chain was found.
  if (visitor.bit() == 0) {
    visitor.release_mark();
    return 0;
  }
  from->search_recursive(&visitor, nullptr, 1, 1);
  return visitor.found;
}

// A null line stays null, and a line without a known image may become null too. The recursion
// therefore has to cope with missing L1 and L2 once it has mirrored the corners.
ZRV2_g_node* mirror_of(ZRV2_g_node* line, ZRV2_g_node* axis) {
  return line != nullptr ? zrv2_find_mirror_image(line, axis, 1, nullptr) : nullptr;
}

void push(ZRV2_stack<ZRV2_h_node>* chain, ZRV2_h_node* link) {
  if (chain != nullptr) chain->push(link);
}

// State shared by the levels of one search. The mark stops a corner from being mirrored back onto
// one already handled, and the visited stack remembers which nodes carry that mark so that it can
// be removed at the end. Both pointers refer to locals of zrv2_corners_apart_search.
struct Search {
  ZRV2_flag* mark;
  ZRV2_stack<ZRV2_g_node>* visited;
  ZRV2_idimension_system* system;
};

// Looks for one proof that P and Q cannot meet: 1 means proven, 0 means no proof was found. Links
// go on the chain only when a proof has succeeded, so a failed branch leaves nothing behind, and
// the links of the deepest level go on first. Proofs from fixed geometry push no link, so 1 with
// an empty chain is a normal result.
int corners_apart_recursive(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* l1, ZRV2_g_node* l2, Search& s,
                            ZRV2_stack<ZRV2_h_node>* chain, int depth) {
  if (p == nullptr || q == nullptr || depth > kCornersApartDepthLimit) return 0;
  // A refused budget ends this branch with 0. Running out therefore reads as not proven, which
  // leaves the corners free to be joined, and never as apart.
  ZRV2_recursion_budget_level level(s.system, kCornersApartBudgetPerLevel);
  if (!level.ok()) return 0;
  const double lin = linear_of(p);
  ZRV2_g_node* const fp = fixed_of(p);
  ZRV2_g_node* const fq = fixed_of(q);
  ZRV2_stack<ZRV2_h_node> at_p;
  p->collect_constraints_of_kinds(COINCIDENT, DISTANCE, at_p);
  // 2. P's own coincidences and distances.
  for (std::size_t i = 0; i < at_p.count(); ++i) {
    ZRV2_h_node* const link = at_p.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const g = far_node(link);
    if (d == nullptr || g == nullptr || d->get_equal_group_node() != nullptr) continue;
    if (one_class(g, q)) {
      if (d->kind == DISTANCE && !distance_keeps_apart(d, lin)) continue;
      push(chain, link);
      return 1;
    }
    if (d->kind != COINCIDENT) continue;
    // P lies on a round geometry that has Q's location, so the radius separates them: on a circle
    // of radius 5 about Q, P stays 5 away. The concentric search then adds the relations that tie
    // Q to that centre, but only when the caller wants the chain.
    if (is_round(g) && g->same_location_class(q) != 0) {
      if (chain != nullptr) {
        chain->push(link);
        find_concentric_chain(q, g, chain);
      }
      return 1;
    }
    if (is_free_curve(g)) continue;
    ZRV2_g_node* const fg = fixed_of(g);
    // P is confined to the fixed geometry G while Q is fixed off it, so they cannot meet: with G
    // the line y = 0 and Q at (3, 2), no position of P on G reaches Q. L1 and L2 are left out
    // because they are the diamond's own lines.
    if (fq != nullptr && fg != nullptr && !(l1 != nullptr && one_class(g, l1)) &&
        !(l2 != nullptr && one_class(g, l2)) && fixed_apart(fg, fq, p))
      return 1;
  }
  // 3. Q's coincidences.
  ZRV2_stack<ZRV2_h_node> at_q;
  q->collect_constraints_of_kind(COINCIDENT, at_q);
  for (std::size_t i = 0; i < at_q.count(); ++i) {
    ZRV2_h_node* const qlink = at_q.at(i);
    ZRV2_g_node* const h = far_node(qlink);
    if (is_line(h)) {
      for (std::size_t j = 0; j < at_p.count(); ++j) {
        ZRV2_d_node* const d = constraint_of(at_p.at(j));
        if (d == nullptr || d->kind != COINCIDENT) continue;
        // P on one line and Q on a distinct parallel one can never meet, as with y = 0 and y = 4.
        // Both coincidences go on the chain, since the proof needs the two together.
        if (zrv2_lines_distinct_parallel(far_node(at_p.at(j)), h) != 0) {
          push(chain, qlink);
          push(chain, at_p.at(j));
          return 1;
        }
      }
      ZRV2_g_node* const fh = fixed_of(h);
      // The counterpart of the fixed test at P, with P fixed and Q held on a fixed line. It is
      // stricter: both diamond lines must be known, so it gives no proof after a mirror step that
      // lost the image of L1 or L2.
      if (fp != nullptr && fh != nullptr && l1 != nullptr && l2 != nullptr && !one_class(h, l1) && !one_class(h, l2) &&
          fixed_apart(fp, fh, p))
        return 1;
    } else if (is_round(h) && h->same_location_class(p) != 0) {
      if (chain != nullptr) {
        chain->push(qlink);
        find_concentric_chain(p, h, chain);
      }
      return 1;
    }
  }
  // 4. Mirror images across common axes.
  p->mark_identity_group(*s.mark, s.visited, nullptr);
  q->mark_identity_group(*s.mark, s.visited, nullptr);
  ZRV2_stack<ZRV2_h_node> sp;
  ZRV2_stack<ZRV2_h_node> sq;
  p->collect_constraints_of_kind(SYMMETRY, sp);
  q->collect_constraints_of_kind(SYMMETRY, sq);
  for (std::size_t i = 0; i < sp.count(); ++i) {
    ZRV2_h_node* const link = sp.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const x = d != nullptr ? d->star_end_forward() : nullptr;
    ZRV2_g_node* const p2 = link->star_partner();
    if (x == nullptr || p2 == nullptr || s.mark->is_marked(p2)) continue;
    // Q on the axis is its own mirror image, so only P and the lines are reflected. With the axis
    // x = 0, P at (3, 1) and Q at (0, 4), the image (-3, 1) is exactly as far from Q as P is, so a
    // proof for the image holds for P.
    if (q->is_coincident_with(x, 0, nullptr) != 0) {
      if (corners_apart_recursive(p2, q, mirror_of(l1, x), mirror_of(l2, x), s, chain, depth + 1) != 0) {
        push(chain, link);
        return 1;
      }
      continue;
    }
    for (std::size_t j = 0; j < sq.count(); ++j) {
      ZRV2_h_node* const qlink = sq.at(j);
      ZRV2_d_node* const qd = constraint_of(qlink);
      ZRV2_g_node* const q2 = qlink->star_partner();
      // Reflecting both corners about one axis keeps their distance, so a proof for the images is
      // a proof for P and Q. The axes are compared by class because the two symmetries may name
      // different nodes of the same line.
      if (qd == nullptr || q2 == nullptr || !one_class(qd->star_end_forward(), x) || s.mark->is_marked(q2)) continue;
      if (corners_apart_recursive(p2, q2, mirror_of(l1, x), mirror_of(l2, x), s, chain, depth + 1) != 0) {
        push(chain, link);
        push(chain, qlink);
        return 1;
      }
    }
  }
  // The remaining case has P on the axis and Q mirrored. P then stays as it is, and only Q's
  // symmetry goes on the chain.
  for (std::size_t j = 0; j < sq.count(); ++j) {
    ZRV2_h_node* const qlink = sq.at(j);
    ZRV2_d_node* const qd = constraint_of(qlink);
    ZRV2_g_node* const x = qd != nullptr ? qd->star_end_forward() : nullptr;
    ZRV2_g_node* const q2 = qlink->star_partner();
    if (x == nullptr || q2 == nullptr || s.mark->is_marked(q2) || p->is_coincident_with(x, 0, nullptr) == 0) continue;
    if (corners_apart_recursive(p, q2, mirror_of(l1, x), mirror_of(l2, x), s, chain, depth + 1) != 0) {
      push(chain, qlink);
      return 1;
    }
  }
  // 7. Midpoint stars whose ends are joined by distances.
  ZRV2_stack<ZRV2_h_node> mids;
  p->collect_constraints_of_kind(MIDSTAR_END, mids);
  q->collect_constraints_of_kind(MIDSTAR_END, mids);
  for (std::size_t i = 0; i < mids.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(mids.at(i));
    ZRV2_g_node* const star = d != nullptr ? d->get_star_node() : nullptr;
    ZRV2_g_node* const third = d != nullptr ? d->get_star_third_end() : nullptr;
    if (star == nullptr || third == nullptr || (!one_class(third, p) && !one_class(third, q))) continue;
    ZRV2_g_node* const e1 = zrv2_star_first_end(star);
    ZRV2_g_node* const e2 = zrv2_star_second_end(star);
    if (e1 != nullptr && e2 != nullptr && zrv2_distance_linked(e1, e2)) return 1;
  }
  return 0;
}

}  // namespace

// Answers 1 only when the lines are known to be distinct. Null arguments are allowed because the
// caller passes far ends unchecked, and two nodes of one class are the same line, which gives 0.
int zrv2_lines_distinct_parallel(ZRV2_g_node* x, ZRV2_g_node* y) {
  if (x == nullptr || y == nullptr || one_class(x, y)) return 0;
  if (x->same_minor_radius_class(y) != 0) return 1;
  if (!is_line(x)) return 0;
  ZRV2_g_node* const fx = fixed_of(x);
  ZRV2_g_node* const fy = fixed_of(y);
  ZRV2_geometry* const gx = fx != nullptr ? fx->geometry_object() : nullptr;
  ZRV2_geometry* const gy = fy != nullptr ? fy->geometry_object() : nullptr;
  if (gx == nullptr || gy == nullptr) return 0;
  // Both tests are needed, since a line is also parallel to itself: fixed lines y = 0 and y = 4
  // give 1, while two fixed copies of y = 0 give 0.
  return gx->is_parallel_to(gy, angular_of(x)) && !gx->is_identical_to(gy, linear_of(x), angular_of(x)) ? 1 : 0;
}

int zrv2_corners_apart_search(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* l1, ZRV2_g_node* l2,
                              ZRV2_stack<ZRV2_h_node>* chain) {
  if (p == nullptr || q == nullptr || p->context == nullptr) return 0;
  ZRV2_flag mark(&p->context->flag_pool);
  ZRV2_stack<ZRV2_g_node> visited;
  Search s{&mark, &visited, p->dimension_system()};
  const int result = corners_apart_recursive(p, q, l1, l2, s, chain, 0);
  // The marks must come off the nodes before the bit is released. The bit returns to the shared
  // pool, and its next user would otherwise find these nodes already marked.
  for (std::size_t i = 0; i < visited.count(); ++i) mark.clear_mark(visited.at(i));
  mark.release();
  return result;
}

int zrv2_corners_apart(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* l1, ZRV2_g_node* l2,
                       ZRV2_stack<ZRV2_h_node>* chain) {
  // Tries the cheap proofs first: two different fixed positions, then distances one step away from
  // the corners. Only if these fail does the recursive search run. The chain is filled by that
  // search alone, so a 1 from the earlier steps leaves it untouched.
  if (a == nullptr || b == nullptr) return 0;
  const double lin = linear_of(a);
  ZRV2_g_node* const fa = fixed_of(a);
  ZRV2_g_node* const fb = fixed_of(b);
  if (fa != nullptr && fb != nullptr) {
    ZRV2_geometry* const ga = fa->geometry_object();
    ZRV2_geometry* const gb = fb->geometry_object();
    if (ga != nullptr && gb != nullptr && !ga->is_identical_to(gb, lin, angular_of(a))) return 1;
  }
  // X is the corner whose links are read and E the one it is compared with. When just one corner
  // is fixed, X is the other one, the corner that can still move.
  ZRV2_g_node* const x = fb != nullptr ? a : b;
  ZRV2_g_node* const e = fb != nullptr ? b : a;
  ZRV2_stack<ZRV2_h_node> links;
  x->collect_constraints_of_kinds(COINCIDENT, DISTANCE, links);
  ZRV2_stack<ZRV2_h_node> at_g;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const g = far_node(links.at(i));
    if (d == nullptr || g == nullptr || d->as_equal_d_node() != nullptr) continue;
    if (is_line(g)) {
      // The other corner at a known non-zero distance from a line that this corner lies on.
      ZRV2_d_node* const to_e = g->find_constraint(DISTANCE, e, 1);
      if (d->kind == COINCIDENT && distance_keeps_apart(to_e, lin)) return 1;
      // This corner at a known non-zero distance from a line that the other corner lies on.
      if (d->kind == DISTANCE && distance_keeps_apart(d, lin) &&
          (e->find_coincident_constraint(g, nullptr, nullptr) != 0 ||
           ((fa != nullptr || fb != nullptr) && fixed_of(g) != nullptr)))
        return 1;
    } else if (is_point(g) && d->kind == DISTANCE) {
      at_g.clear();
      g->collect_constraints_of_kind(DISTANCE, at_g);
      for (std::size_t j = 0; j < at_g.count(); ++j) {
        ZRV2_d_node* const gd = constraint_of(at_g.at(j));
        if (gd == nullptr || gd == d || gd->as_equal_d_node() != nullptr) continue;
        if (one_class(far_node(at_g.at(j)), e)) return 1;
      }
    }
  }
  return zrv2_corners_apart_search(a, b, l1, l2, chain);
}
