// Symmetries carried through other symmetries, followed recursively from one mirrored pair. The
// visited triples and the recursion budget end every run.

#include "prune/symmetry_propagation.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/typed_node_lists.h"
#include "prune/derived_symmetry_stars.h"
#include "prune/recursion_budget_level.h"
#include "prune/star_direction_handover.h"
#include "prune/symmetry_chain_steps.h"

using namespace zrv2_symmetry_chain_steps;
using zrv2_walk::constraint_of;
using zrv2_walk::pool_of;

namespace {

// Reference kind 0: points, circles, fixed-radius circles and circular patterns.
int reference_kind(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->reference_kind() : -1;
}
// Fixed geometry of an ordinary kind: not a number, vector, star, chain or structural node.
bool fixed_ordinary(const ZRV2_g_node* g) {
  const int k = g->kind();
  return g->fixity == kFixityFixed && !(k >= NUMBER && k <= STAR_NODE) && !(k >= CHAIN && k <= HXB_LOOP_HUB_NODE);
}
// A null on either side answers false, so callers can pass a missing partner or centre straight
// in.
bool same_location(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_location_class(b) != 0;
}

// Walks the symmetry links of g's identity cluster: the released ones with `released`, the others
// without. The vector is a snapshot, so links that arise after the call do not appear in it.
std::vector<ZRV2_h_node*> cluster_links(ZRV2_g_node* g, bool released) {
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_auto_flag walk(pool_of(g));
  if (released) zrv2_collect_released_symmetry_links(g, links, walk);
  else zrv2_collect_cluster_symmetry_links(g, links, walk);
  return in_order(links);
}

// Follows the links from m1 and returns the constraint of the first whose axis is in v's class and
// whose partner matches m2. Null when an argument is null or no link fits.
ZRV2_d_node* symmetry_between(ZRV2_g_node* m1, ZRV2_g_node* m2, ZRV2_g_node* v, bool released) {
  if (m1 == nullptr || m2 == nullptr || v == nullptr) return nullptr;
  for (ZRV2_h_node* link : cluster_links(m1, released)) {
    ZRV2_g_node* const partner = link->star_partner();
    if (!one_class(axis_at(link), v) || partner == nullptr) continue;
    // A shared location alone is not enough: the reference kinds must agree too. A point and a
    // circle both have kind 0 and can stand for each other here; nodes without geometry give -1
    // and agree only among themselves.
    if (one_class(partner, m2) || (same_location(partner, m2) && reference_kind(partner) == reference_kind(m2)))
      return constraint_of(link);
  }
  return nullptr;
}

// Starts from the SYMMETRIC constraint, unlike star_of, which the other helpers call on a spoke.
// Null at any step gives null.
ZRV2_star_node* star_behind(ZRV2_d_node* d) {
  ZRV2_g_node* const s = d != nullptr ? d->star_forward() : nullptr;
  ZRV2_g_node* const star = s != nullptr ? s->as_star_node() : nullptr;
  return star != nullptr ? static_cast<ZRV2_star_node*>(star) : nullptr;
}

// The mark has two jobs: it keeps a star from being pushed to `results` twice, and through
// star_marked it protects the star from being pruned later in the run. What is pushed is the star
// node, not the spoke.
void mark_star(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>* results, ZRV2_d_node* spoke) {
  ZRV2_star_node* const s = star_of(spoke);
  if (s == nullptr || mark.is_marked(s)) return;
  mark.mark(s);
  if (results != nullptr) results->push(s);
}
bool star_marked(ZRV2_flag& mark, ZRV2_d_node* spoke) {
  ZRV2_star_node* const s = star_of(spoke);
  return s != nullptr && mark.is_marked(s);
}
// Prunes the star behind `spoke` unless one of the stars the deduction used was itself deduced from
// it: that star holds only while the given one does, so releasing the given star would leave the
// model short of what it states.
bool prune_star(ZRV2_d_node* spoke, std::initializer_list<ZRV2_d_node*> evidence) {
  // A spoke without a star prunes nothing. Null evidence is skipped, so callers list every spoke
  // they may have used without testing each one.
  ZRV2_star_node* const s = star_of(spoke);
  if (s == nullptr) return false;
  for (ZRV2_d_node* e : evidence)
    if (e != nullptr && zrv2_star_rests_on(star_of(e), s)) return false;
  return zrv2_prune_implied_star(s) != 0;
}
// Records on the star behind `made` (a SYMMETRIC constraint just added) the stars it was deduced from.
void record_origins(ZRV2_d_node* made, std::initializer_list<ZRV2_d_node*> origins) {
  // When no constraint was made there is no star to write to, so the result of new_constraint can
  // be passed in unchecked.
  ZRV2_star_node* const star = star_behind(made);
  if (star == nullptr) return;
  for (ZRV2_d_node* o : origins)
    if (o != nullptr) zrv2_record_star_origin(star, star_of(o));
}

// A pair to examine: m1 is the image of p about x, m2 the image of q about y. dp and dq are the
// spokes that state these images; one is null where its point lies on the axis and so is its own
// image. x and y differ only when they mirror each other about the current axis.
struct Candidate {
  ZRV2_g_node* m1;
  ZRV2_g_node* m2;
  ZRV2_g_node* x;
  ZRV2_g_node* y;
  ZRV2_d_node* dp;
  ZRV2_d_node* dq;
};

}  // namespace

ZRV2_d_node* zrv2_find_symmetry_between(ZRV2_g_node* m1, ZRV2_g_node* m2, ZRV2_g_node* v) {
  return symmetry_between(m1, m2, v, false);
}
// Prune mode uses this to walk on through a symmetry that has already been released.
ZRV2_d_node* zrv2_find_inactive_symmetry_between(ZRV2_g_node* m1, ZRV2_g_node* m2, ZRV2_g_node* v) {
  return symmetry_between(m1, m2, v, true);
}

// Compares the triple with every entry of the three parallel stacks and answers 1 when none
// matches. The pair is unordered, so (m1, m2) equals (m2, m1). It pushes nothing:
// zrv2_propagate_symmetry records a triple when it enters it.
int zrv2_symmetry_triple_unvisited(ZRV2_g_node* m1, ZRV2_g_node* m2, ZRV2_g_node* v, ZRV2_stack<ZRV2_g_node>& firsts,
                                   ZRV2_stack<ZRV2_g_node>& seconds, ZRV2_stack<ZRV2_g_node>& axes) {
  const bool centred = point_like(m1);
  for (std::size_t i = 0; i < firsts.count() && i < seconds.count() && i < axes.count(); ++i) {
    if (!one_class(axes.at(i), v)) continue;
    ZRV2_g_node* const a = firsts.at(i);
    ZRV2_g_node* const b = seconds.at(i);
    if ((one_class(a, m1) && one_class(b, m2)) || (one_class(a, m2) && one_class(b, m1))) return 0;
    // Point-like members also match by location, since different nodes at one place would
    // otherwise count as a new pair and prolong the walk.
    if (centred && ((same_location(a, m1) && same_location(b, m2)) || (same_location(a, m2) && same_location(b, m1))))
      return 0;
  }
  return 1;
}

// Searches m1's links for a known symmetry with m2 and returns its axis, with the constraint in
// *spoke. The direction d matters only for lines; for other kinds the first matching link wins.
ZRV2_g_node* zrv2_find_symmetry_axis_towards(ZRV2_g_node* m1, ZRV2_g_node* m2, const ZRV2_vector_2d& d,
                                             ZRV2_d_node** spoke) {
  if (spoke != nullptr) *spoke = nullptr;
  if (m1 == nullptr || m2 == nullptr) return nullptr;
  for (ZRV2_h_node* link : cluster_links(m1, false)) {
    ZRV2_g_node* const partner = link->star_partner();
    ZRV2_g_node* const axis = axis_at(link);
    if (partner == nullptr || axis == nullptr || !(one_class(partner, m2) || same_location(partner, m2))) continue;
    // Two crossing lines are mirrored about both of their angle bisectors, so the pair alone does
    // not settle the axis and its direction has to agree with d.
    if (is_kind(m1, kGKindLine)) {
      ZRV2_geometry* const line = axis->geometry_object();
      if (line == nullptr) continue;
      ZRV2_vector_2d u;
      line->line_direction(u, 1);
      const double n = std::hypot(u.x, u.y);
      // The absolute value ignores which way the axis runs: u = (0, 2) and d = (0, -1) give |-2 /
      // 2| = 1. Only u is divided by its length, so the value is a cosine for a d of unit length.
      // The negated test also rejects a zero or NaN length before dividing.
      if (!(n > 0.0) || std::fabs((u.x * d.x + u.y * d.y) / n) < kAxisTowardsCosine) continue;
    }
    if (spoke != nullptr) *spoke = constraint_of(link);
    return axis;
  }
  return nullptr;
}

// If p and q mirror about a, their images about x mirror about the image of a. With a the line x =
// 0, p = (1, 2), q = (-1, 2) and the mirror y = x, the images are (2, 1) and (2, -1), and the new
// axis is y = 0. Each level gathers such image pairs, adds or prunes what follows from them, then
// recurses with the new axis and pair.
int zrv2_propagate_symmetry(ZRV2_g_node* a, ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_stack<ZRV2_g_node>& firsts,
                            ZRV2_stack<ZRV2_g_node>& seconds, ZRV2_stack<ZRV2_g_node>& axes,
                            ZRV2_stack<ZRV2_g_node>* results, ZRV2_flag& mark, int* done, ZRV2_d_node_list* list) {
  if (done != nullptr) *done = 0;
  if (a == nullptr || p == nullptr || q == nullptr || one_class(p, q)) return 0;
  ZRV2_recursion_budget_level level(p->dimension_system(), kSymmetryPropagationBudget);
  if (!level.ok()) return 0;
  // The symmetry of p and q about a itself: every deduction at this level rests on it. Looked up only
  // when a star is added or pruned.
  ZRV2_d_node* pair_spoke = nullptr;
  // A separate flag, because a lookup that found nothing must be remembered as well.
  bool pair_looked_up = false;
  auto pair = [&]() {
    if (!pair_looked_up) pair_spoke = zrv2_find_symmetry_between(p, q, a);
    pair_looked_up = true;
    return pair_spoke;
  };
  // Recorded before the links are followed, so that a deeper level arriving back at this triple
  // stops. The entries are not popped on return; the stacks serve the whole run.
  firsts.push(p);
  seconds.push(q);
  axes.push(a);
  const std::vector<ZRV2_h_node*> lp = cluster_links(p, false);
  const std::vector<ZRV2_h_node*> lq = cluster_links(q, false);
  std::vector<Candidate> candidates;
  // p lies on the axis of one of q's symmetries, so p is its own image and only q moves.
  for (ZRV2_h_node* link : lq) {
    ZRV2_g_node* const x = axis_at(link);
    if (x != nullptr && p->is_coincident_with(x, 1, nullptr) != 0)
      candidates.push_back({p, link->star_partner(), x, x, nullptr, constraint_of(link)});
  }
  for (ZRV2_h_node* link : lp) {
    ZRV2_g_node* const x = axis_at(link);
    ZRV2_g_node* const m1 = link->star_partner();
    if (x == nullptr || m1 == nullptr) continue;
    ZRV2_d_node* const dp = constraint_of(link);
    // The mirrored case: q lies on the axis and stays, only p moves.
    if (q->is_coincident_with(x, 1, nullptr) != 0) {
      candidates.push_back({m1, q, x, x, dp, nullptr});
      continue;
    }
    // Otherwise both must move about the same axis; the first of q's links on x is taken.
    ZRV2_h_node* same = nullptr;
    for (ZRV2_h_node* other : lq)
      if (same == nullptr && one_class(axis_at(other), x)) same = other;
    if (same != nullptr) {
      candidates.push_back({m1, same->star_partner(), x, x, dp, constraint_of(same)});
      continue;
    }
    // Last choice: q has a link about y, the mirror image of x about a. The new pair then mirrors
    // about a itself. With a the line x = 0, the mirrors y = x and y = -x take (1, 2) to (2, 1)
    // and (-1, 2) to (-2, 1).
    for (ZRV2_h_node* other : lq) {
      ZRV2_g_node* const y = axis_at(other);
      if (y != nullptr && zrv2_has_symmetry_between(y, x, a) != 0) {
        candidates.push_back({m1, other->star_partner(), x, y, dp, constraint_of(other)});
        break;
      }
    }
  }
  int result = 0;
  for (const Candidate& c : candidates) {
    if (done != nullptr && *done != 0) break;
    if (c.m1 == nullptr || c.m2 == nullptr) continue;
    // Leaves out pairs that say nothing new: mirroring about a only swaps p and q, and a pair
    // whose members coincide has no symmetry to state.
    if (one_class(c.x, a) || one_class(c.y, a) || one_class(c.m1, q) || one_class(c.m1, c.m2)) continue;
    if ((same_location(c.m1, q) && point_like(c.m1) && point_like(q)) ||
        (same_location(c.m1, c.m2) && point_like(c.m1) && point_like(c.m2)))
      continue;
    const bool same_axis = one_class(c.y, c.x);
    // The symmetry that carries a onto v: a's mirror image about x, or y's symmetry with x about a
    // (looked up only when a star is added or pruned).
    ZRV2_d_node* image_spoke = nullptr;
    ZRV2_g_node* v = same_axis ? zrv2_find_mirror_image(a, c.x, 1, &image_spoke) : a;
    auto carrier = [&]() { return same_axis ? image_spoke : zrv2_find_symmetry_between(c.y, c.x, a); };
    // No image of a about x is known. Add mode can still find one from an existing symmetry of m1
    // and m2 whose axis runs in the mirrored direction of a; prune mode gives the candidate up.
    if (v == nullptr) {
      if (list == nullptr) continue;
      ZRV2_geometry* const axis_line = a->geometry_object();
      ZRV2_geometry* const mirror_line = c.x->geometry_object();
      if (axis_line == nullptr || mirror_line == nullptr) continue;
      ZRV2_vector_2d u, d;
      axis_line->line_direction(u, 1);
      zrv2_mirror_direction_about_line(d, u, mirror_line);
      ZRV2_d_node* h = nullptr;
      v = zrv2_find_symmetry_axis_towards(c.m1, c.m2, d, &h);
      if (v == nullptr) continue;
      mark_star(mark, nullptr, h);
      // One image perpendicular to x and the other parallel to it means that a, their bisector
      // before mirroring, stands at 45 degrees to x. Its image stands at -45 degrees, hence the
      // right angle between v and a.
      const bool crossing =
          (perpendicular(c.m1, c.x) && parallel(c.m2, c.x)) || (perpendicular(c.m2, c.x) && parallel(c.m1, c.x));
      if (!perpendicular(v, a) && crossing && a->all_fixed_or_any_movable(v) != 0) {
        a->add_constraint(PERPENDICULAR, v, list, nullptr, nullptr);
      } else if (one_class(a, v) || one_class(a, c.x)) {
        // a is its own image about x: the two cross at a right angle. Known already, or nothing can
        // move, adds nothing; parallel ones (or two fixed ordinary geometries) leave the pair alone.
        if (perpendicular(a, c.x) || a->all_fixed_or_any_movable(c.x) == 0) {
        } else if (parallel(a, c.x) || (fixed_ordinary(a) && fixed_ordinary(c.x))) {
          continue;
        } else {
          a->add_constraint(PERPENDICULAR, c.x, list, nullptr, nullptr);
        }
      } else if (v->all_fixed_or_any_movable_3(a, c.x) != 0) {
        record_origins(v->new_constraint(a, SYMMETRIC, list, c.x, 0, nullptr), {h, pair(), c.dp, c.dq});
        // A line parallel to the mirror has an image parallel to itself.
        if (parallel(a, c.x) && v->all_fixed_or_any_movable(a) != 0)
          v->add_constraint(PARALLEL, a, list, nullptr, nullptr);
      }
      result = 1;
      // The visited triples end the walk here as everywhere else.
      if (zrv2_symmetry_triple_unvisited(c.m1, c.m2, v, firsts, seconds, axes) == 0) continue;
    } else if (list != nullptr) {
      if (zrv2_symmetry_triple_unvisited(c.m1, c.m2, v, firsts, seconds, axes) == 0) continue;
      if (one_class(c.m1, v) || one_class(c.m2, v)) continue;
      ZRV2_d_node* h = zrv2_find_symmetry_between(c.m1, c.m2, v);
      if (h == nullptr) {
        ZRV2_g_node* u = c.m1;
        ZRV2_g_node* w = c.m2;
        const bool circles = zrv2_pattern_rules::is_circle_kind(u) && zrv2_pattern_rules::is_circle_kind(w);
        // Circles can mirror as a whole only with equal radii. Otherwise, or when a circle is
        // paired with another kind, the circles are replaced by their centres, which still mirror
        // each other.
        const bool alike = u->kind() == w->kind() && (!circles || u->same_radius_class(w) != 0);
        if (!alike) {
          if (zrv2_pattern_rules::is_circle_kind(u)) u = u->centre_point(list, 0);
          if (zrv2_pattern_rules::is_circle_kind(w)) w = w->centre_point(list, 0);
        }
        if (u == nullptr || w == nullptr) continue;
        // A point on the mirror is its own image, so the two must be one: they are made IDENTICAL
        // instead of SYMMETRIC. This sets *done, and each level above then returns without trying
        // further candidates.
        if ((u->is_coincident_with(v, 0, nullptr) != 0 || w->is_coincident_with(v, 0, nullptr) != 0) &&
            u->all_fixed_or_any_movable(w) != 0) {
          u->add_constraint(IDENTICAL, w, list, nullptr, nullptr);
          if (done != nullptr) *done = 1;
          return 1;
        }
        if (u->all_fixed_or_any_movable_3(w, v) != 0) {
          ZRV2_d_node* const added = u->new_constraint(w, SYMMETRIC, list, v, 0, nullptr);
          record_origins(added, {pair(), c.dp, c.dq, carrier()});
          ZRV2_star_node* const made = star_behind(added);
          h = made != nullptr ? made->first_spoke : nullptr;
          result = 1;
        }
      }
      if (h != nullptr) mark_star(mark, nullptr, h);
    } else {
      ZRV2_d_node* const h = zrv2_find_symmetry_between(c.m1, c.m2, v);
      if (h == nullptr) {
        // Without an active symmetry nothing can be pruned here. The walk goes on only about a
        // shared axis where a released one is found, so an earlier release does not cut off what
        // lies beyond it.
        if (!same_axis || zrv2_find_inactive_symmetry_between(c.m1, c.m2, v) == nullptr) continue;
      } else {
        // With a shared axis the symmetry h of the images is the implied one. With two axes the
        // star of dp is tried, and that of dq only when dp is null or already marked.
        if (same_axis) {
          if (!star_marked(mark, h) && prune_star(h, {carrier(), pair(), c.dp, c.dq})) result = 1;
        } else if (c.dp != nullptr && !star_marked(mark, c.dp)) {
          if (prune_star(c.dp, {h, carrier(), pair(), c.dq})) result = 1;
        } else if (c.dq != nullptr && !star_marked(mark, c.dq)) {
          if (prune_star(c.dq, {h, carrier(), pair(), c.dp})) result = 1;
        }
        // Marked after the pruning attempt, since a mark set earlier would block it. From here on
        // the stars of h, dp and dq are kept from pruning in later steps.
        mark_star(mark, results, h);
      }
      if (c.dp != nullptr) mark_star(mark, results, c.dp);
      if (c.dq != nullptr) mark_star(mark, results, c.dq);
      if (zrv2_symmetry_triple_unvisited(c.m1, c.m2, v, firsts, seconds, axes) == 0) continue;
    }
    // The image pair becomes the given pair of the next level, with the same stacks and marks, so
    // all branches share one record of what was visited and used.
    if (zrv2_propagate_symmetry(v, c.m1, c.m2, firsts, seconds, axes, results, mark, done, list) != 0) result = 1;
    if (done != nullptr && *done != 0) return result;
  }
  return result;
}
