// Symmetry passes over mirrored points. Two mirrored points lie on a joining line perpendicular to
// their axis, which it crosses at their midpoint; the passes read what further lines, circles and
// equal distances around such pairs imply: parallel joining lines, a midpoint on the axis, mirrored
// tangents of concentric circles.

#include "prune/symmetry_point_passes.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "evaluate/model_statistics.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/cluster_collect.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/end_link_walk.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_common.h"
#include "prune/symmetry_passes.h"

using namespace zrv2_eqd;

namespace {

// A nonzero active_only leaves inactive constraints out; zero takes the plain collection by kind.
// g is passed on unchecked, so callers test it for null first.
Links coincidence_links(ZRV2_g_node* g, int active_only) {
  ZRV2_stack<ZRV2_h_node> stack;
  if (active_only != 0) zrv2_collect_active_constraints_of_kind(g, COINCIDENT, stack);
  else g->collect_constraints_of_kind(COINCIDENT, stack);
  return from_stack(stack);
}

// The first LINE of `first`'s far ends whose positive class is that of a far end of `second`.
bool common_line(const Links& first, const Links& second, ZRV2_g_node** out, ZRV2_d_node** c1, ZRV2_d_node** c2) {
  for (const Link& a : first) {
    // The inner loop compares raw class numbers, so two ends that both carry 0 would match there
    // as one line. Demanding a positive class here rules that out.
    if (!is_line(a.far) || a.far->identity_class <= 0) continue;
    for (const Link& b : second) {
      if (b.far->identity_class != a.far->identity_class) continue;
      *out = a.far;
      if (c1 != nullptr) *c1 = a.d;
      if (c2 != nullptr) *c2 = b.d;
      return true;
    }
  }
  return false;
}

// The first circle among `first`'s far ends whose class is that of a far end of `second`.
ZRV2_g_node* common_circle(const Links& first, const Links& second, ZRV2_d_node** c1, ZRV2_d_node** c2) {
  // Unlike common_line, this writes c1 and c2 without a test, so both must be given. On failure
  // neither is touched.
  for (const Link& a : first) {
    if (!is_circle(a.far)) continue;
    for (const Link& b : second) {
      if (!one_class(a.far, b.far)) continue;
      *c1 = a.d;
      *c2 = b.d;
      return a.far;
    }
  }
  return nullptr;
}

// A null constraint or one flagged kHeld is passed over when a candidate for release is chosen.
bool releasable(const ZRV2_d_node* d) { return d != nullptr && !d->test_flag(ZRV2_d_node::kHeld); }

// Walks a constraint list in order; constraints the visit adds (at the list's end) are not visited.
template <class F>
void for_each_constraint(ZRV2_d_node_list* list, F&& visit) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* node = head;
  do {
    // The successor is read before the visit, so the step does not depend on what the visit does
    // to this node. The loop ends at null or back at the head, which covers both an open and a
    // closed ring of nodes.
    ZRV2_node* const next = node->next;
    if (ZRV2_d_node* const d = node->as_d_node()) visit(d);
    node = next;
  } while (node != nullptr && node != head);
}

bool live(const ZRV2_d_node* d) { return d->first_link() != nullptr && d->first_link()->is_active(); }

}  // namespace

// Each side chooses through active_a and active_b whether inactive coincidences count. On failure
// out, ca and cb keep their old values, so a caller that reads them afterwards must set them
// beforehand. The line handed out is the node met from a's side.
bool zrv2_common_line_of(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node** out, int active_a, int active_b,
                         ZRV2_d_node** ca, ZRV2_d_node** cb) {
  ZRV2_g_node* found = nullptr;
  if (a == nullptr || b == nullptr) return false;
  if (!common_line(coincidence_links(a, active_a), coincidence_links(b, active_b), &found, ca, cb)) return false;
  if (out != nullptr) *out = found;
  return true;
}

// Starts from the joining line lpq of the mirrored points p and q, with w on it and on their axis,
// and searches for a second mirrored pair e, g reached from p along a line v. Its joining line l2
// and axis point j play the parts of lpq and w. A line m parallel to v and a circle touching both
// joining lines complete the figure. With a target the missing parallel or perpendicular is added;
// with null one coincidence of the figure is released.
int zrv2_prune_symmetry_tangent_joining_lines(ZRV2_g_node* p, ZRV2_g_node* w, ZRV2_g_node* q, ZRV2_g_node* lpq,
                                              ZRV2_d_node_list* target) {
  if (p == nullptr || w == nullptr || q == nullptr || lpq == nullptr) return 0;
  // The circle sought below must touch lpq, so without tangents the nested search cannot succeed
  // and is skipped.
  if (p->global_data == nullptr || p->global_data->tangents == 0 || count_of(lpq, TANGENT) == 0) return 0;
  const Links of_p = links_of(p, COINCIDENT);
  const Links of_q = links_of(q, COINCIDENT);
  const Links of_w = links_of(w, COINCIDENT);
  int result = 0;
  for (const Link& pv : of_p) {
    ZRV2_g_node* const v = pv.far;
    if (!is_line(v) || one_class(v, lpq)) continue;
    for (const Link& ve : links_of(v, COINCIDENT)) {
      ZRV2_g_node* const e = ve.far;
      if (!is_point(e) || one_class(e, p) || one_class(e, q) || one_class(e, w)) continue;
      for (const Link& es : links_of(e, SYMMETRY)) {
        ZRV2_g_node* const g = es.link->star_partner();
        ZRV2_g_node* const y2 = es.d->star_end_forward();
        if (g == nullptr || y2 == nullptr || one_class(g, p) || one_class(g, w) || one_class(g, q)) continue;
        ZRV2_g_node* l2 = nullptr;
        if (!zrv2_common_line_of(e, g, &l2, 1, 1) || one_class(l2, lpq)) continue;
        // j is to the second pair what w is to the first: a point on both the joining line and the
        // axis.
        ZRV2_g_node* const j = l2->common_coincident_point(y2);
        if (j == nullptr) continue;
        const bool same = parallel(lpq, l2);
        const bool perp = perpendicular(v, lpq) || perpendicular(v, l2);
        if (target != nullptr && same && perp) continue;  // nothing left to imply
        const Links of_g = links_of(g, COINCIDENT);
        const Links of_j = links_of(j, COINCIDENT);
        ZRV2_g_node* m = nullptr;
        ZRV2_d_node* cm1 = nullptr;
        ZRV2_d_node* cm2 = nullptr;
        const Links* first = nullptr;
        const Links* second = nullptr;
        // Two layouts are accepted: m joins q and g while the circle passes through w and j, or m
        // joins w and j while the circle passes through q and g. Take p (-1,0), q (1,0), w (0,0),
        // e (-1,2), g (1,2), j (0,2), with v on x = -1. In the first, m is x = 1 and the circle
        // has centre (0,1) and radius 1; in the second, m is x = 0 and the centre is (1,1). Both
        // circles touch y = 0 and y = 2.
        if (common_line(of_q, of_g, &m, &cm1, &cm2)) {
          first = &of_w;
          second = &of_j;
        } else if (common_line(of_w, of_j, &m, &cm1, &cm2)) {
          first = &of_q;
          second = &of_g;
        } else {
          continue;
        }
        // One of the two relations must already be known, since each is concluded from the other.
        // In add mode exactly one holds from here on, because the case with both was left above.
        if (!parallel(m, v) || !(same || perp)) continue;
        ZRV2_d_node* cc1 = nullptr;
        ZRV2_d_node* cc2 = nullptr;
        ZRV2_g_node* const c = common_circle(*first, *second, &cc1, &cc2);
        if (c == nullptr) continue;
        const Links tangents = links_of(c, TANGENT);
        bool to_lpq = false;
        bool to_l2 = false;
        for (const Link& t : tangents) {
          to_lpq = to_lpq || one_class(t.far, lpq);
          to_l2 = to_l2 || one_class(t.far, l2);
        }
        if (tangents.size() < 2 || !to_lpq || !to_l2) continue;
        if (target == nullptr) {
          // The first releasable coincidence in this order is tried and the loop then stops, even
          // if the release is refused. Giving up more than one per figure would take away
          // conditions the redundancy rests on.
          for (ZRV2_d_node* d : {cc2, cc1, pv.d, ve.d, cm2, cm1}) {
            if (!releasable(d)) continue;
            if (d->release_with_status(PRUNED) != 0) result = 1;
            break;
          }
          continue;
        }
        // A known perpendicular yields the parallel between the joining lines; otherwise they are
        // known parallel and the perpendicular to v is what remains to add.
        ZRV2_d_node* const added = perp ? lpq->add_constraint(PARALLEL, l2, target, nullptr, nullptr)
                                        : lpq->add_constraint(PERPENDICULAR, v, target, nullptr, nullptr);
        if (added != nullptr) result = 1;
      }
    }
  }
  return result;
}

int zrv2_prune_symmetry_coincident_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* target) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  std::vector<ZRV2_g_node*> points;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_point(g)) points.push_back(g);
  });
  if (points.empty()) return 0;
  // Identity clusters whose coincidences reach no line: no member joins a partner by a common line.
  // One collection tells it for the whole cluster (it is the same from every member), so a cluster
  // of mirrored points is walked once, not once per member and partner. What the joining-line rule
  // changes can add lines, so its call forgets them all.
  std::optional<ZRV2_auto_reset_flag> lineless;
  // A fresh flag drops the marks of all clusters at once. points.front() exists because an empty
  // list has already returned.
  auto forget = [&] {
    lineless.reset();
    lineless.emplace(zrv2_walk::pool_of(points.front()));
  };
  forget();
  // Without a usable flag the pass still runs and simply collects again for each spoke.
  const bool memo = zrv2_walk::usable(*lineless);
  std::vector<ZRV2_g_node*> members;
  // p's coincidences, or none after marking p's cluster when they hold no classed line.
  auto links_to_lines = [&](ZRV2_g_node* p, Links& out) {
    ZRV2_stack<ZRV2_h_node> stack;
    members.clear();
    zrv2_collect_active_constraints_of_kind_in_cluster(p, COINCIDENT, stack, members);
    out = from_stack(stack);
    // This is the same test common_line applies to its first list, so a cluster failing it could
    // not give a joining line with any partner.
    const bool any = std::any_of(out.begin(), out.end(),
                                 [](const Link& a) { return is_line(a.far) && a.far->identity_class > 0; });
    if (!any && memo)
      for (ZRV2_g_node* m : members) lineless->mark(m);
    return any;
  };
  int result = 0;
  for (ZRV2_g_node* p : points) {
    if (memo && lineless->is_marked(p)) continue;
    for (const Link& s : links_of(p, SYMMETRY)) {
      // An earlier spoke in this loop may have marked p's own cluster, which makes its remaining
      // spokes pointless.
      if (memo && lineless->is_marked(p)) break;
      ZRV2_g_node* const q = s.link->star_partner();
      ZRV2_g_node* const y = s.d->star_end_forward();
      if (q == nullptr || y == nullptr) continue;
      Links of_p;
      ZRV2_g_node* lpq = nullptr;
      // p is tested first, so q's coincidences are not collected when p reaches no line.
      if (!links_to_lines(p, of_p) || !common_line(of_p, coincidence_links(q, 1), &lpq, nullptr, nullptr)) continue;
      ZRV2_g_node* const w = lpq->common_coincident_point(y);
      if (w == nullptr) continue;
      if (zrv2_prune_symmetry_tangent_joining_lines(p, w, q, lpq, target) != 0) result = 1;
      if (memo) forget();
    }
  }
  return result;
}

// A point f on the joining line of a and b, at distances of one equality group from both, is their
// midpoint and so lies on the axis. For a (-2,0) and b (2,0), equal distances along y = 0 leave
// just (0,0). Add mode puts f on x; prune mode, where f is already there, releases the distance at
// a.
int zrv2_prune_symmetry_midpoint_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_d_node_list* target) {
  if (a == nullptr || b == nullptr || x == nullptr) return 0;
  ZRV2_g_node* const lab = zrv2_common_coincident_line(a, b, nullptr, nullptr);
  if (lab == nullptr) return 0;
  const bool prune = target == nullptr;
  const Links of_a = links_of(a, DISTANCE);
  const Links of_b = links_of(b, DISTANCE);
  int result = 0;
  for (const Link& d1 : of_a) {
    ZRV2_g_node* const f = d1.far;
    if (!is_member(d1.d) || !is_point(f) || !lies_on(f, lab)) continue;
    // In prune mode the midpoint must already lie on the axis; in add mode it must not yet.
    if (lies_on(f, x) != prune) continue;
    const int g1 = number_of(d1.d);
    for (const Link& d2 : of_b) {
      // of_b was gathered before any release, so in prune mode a link in it may have gone inactive
      // since.
      if (prune && !d2.link->is_active()) continue;
      if (!is_member(d2.d) || number_of(d2.d) != g1 || !is_point(d2.far) || !one_class(d2.far, f)) continue;
      if (prune) {
        if (d1.d->release_with_status(PRUNED) != 0) result = 1;
        zrv2_mirror_prune_equal_distances_at(d1.d, a->context, x);
      } else if (x->all_fixed_or_any_movable(f) != 0 &&
                 x->new_constraint(f, COINCIDENT, target, nullptr, 1, nullptr) != nullptr) {
        result = 1;
      }
      // One matching distance at b settles this f; the search goes on with the next distance at a.
      break;
    }
  }
  return result;
}

int zrv2_prune_symmetry_point_distances(ZRV2_d_node_list* walked, ZRV2_d_node_list* target) {
  // The spokes are gathered before anything is changed, so releases and additions cannot disturb
  // the list walk. They are then handled from the top, the last one gathered first.
  ZRV2_stack<ZRV2_d_node> spokes;
  for_each_constraint(walked, [&](ZRV2_d_node* d) {
    if (d->kind == AXIS_SYMMETRY && zrv2_d_node_is_inactive(d) == 0 && live(d)) spokes.push(d);
  });
  int result = 0;
  while (spokes.count() > 0) {
    ZRV2_d_node* const s = spokes.pop();
    ZRV2_g_node* const a = s->get_star_first_end();
    ZRV2_g_node* const b = s->get_star_second_end();
    ZRV2_g_node* const x = s->get_star_third_end();
    if (!is_point(a) || b == nullptr || x == nullptr || one_class(a, b)) continue;
    // A point on the axis is its own mirror image, so such a pair has no two separate points with
    // a midpoint between them.
    if (lies_on(a, x) || lies_on(b, x)) continue;
    if (zrv2_prune_symmetry_midpoint_on_axis(a, b, x, target) != 0) result = 1;
  }
  return result;
}

// Follows a chain from p on c1 to a tangent line through q, with one equality group as the gap
// throughout. Example with axis x = 0 and gap 1: c1 and c2 have centre (-4,0) and radii 3 and 2, p
// is (-4,3) and q (4,3). h is y = 2, touching c2 at f (-4,2); u is (4,2), and bc around it has
// radius 1. The tangent y = 3 of bc at q is 1 from h, so it touches c1 at p.
int zrv2_prune_symmetry_concentric_tangents(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* x, ZRV2_d_node_list* target) {
  if (p == nullptr || q == nullptr || x == nullptr) return 0;
  int result = 0;
  for (const Link& pc : links_of(p, COINCIDENT)) {
    ZRV2_g_node* const c1 = pc.far;
    if (!is_circle(c1)) continue;
    for (const Link& cc : links_of(c1, CONCENTRIC)) {
      ZRV2_g_node* const c2 = cc.far;
      if (!is_circle(c2)) continue;
      const int group = zrv2_equal_group_number(c1, c2, nullptr);
      for (const Link& cf : links_of(c2, COINCIDENT)) {
        ZRV2_g_node* const f = cf.far;
        if (!is_point(f)) continue;
        for (const Link& fh : links_of(f, COINCIDENT)) {
          ZRV2_g_node* const h = fh.far;
          if (!is_line(h) || zrv2_find_tangent_in_class(h, c2, nullptr, nullptr) == 0 || !perpendicular(h, x)) continue;
          for (const Link& hu : links_of(h, COINCIDENT)) {
            ZRV2_g_node* const u = hu.far;
            if (!is_point(u) || one_class(u, f)) continue;
            for (const Link& ub : links_of(u, CONCENTRIC)) {
              ZRV2_g_node* const bc = ub.far;
              // The group of u and bc must equal that of c1 and c2: the radius of bc then matches
              // the gap between the concentric circles.
              if (!is_circle(bc) || !lies_on(bc, q) || zrv2_equal_group_number(u, bc, nullptr) != group) continue;
              for (const Link& bt : links_of(bc, TANGENT)) {
                ZRV2_g_node* const line = bt.far;
                if (!is_line(line) || !lies_on(line, q) || zrv2_equal_group_number(line, h, nullptr) != group) continue;
                // An existing tangency is skipped, so the constraint is not added twice.
                if (zrv2_find_tangent_in_class(line, c1, nullptr, nullptr) != 0) continue;
                if (line->new_constraint(c1, TANGENT, target, nullptr, 1, nullptr) != nullptr) result = 1;
              }
            }
          }
        }
      }
    }
  }
  return result;
}

int zrv2_prune_symmetry_point_spokes(ZRV2_d_node_list* walked, ZRV2_d_node_list* target) {
  int result = 0;
  for_each_constraint(walked, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY || !live(d)) return;
    ZRV2_g_node* const a = d->get_star_first_end();
    ZRV2_g_node* const b = d->get_star_second_end();
    ZRV2_g_node* const x = d->get_star_third_end();
    if (!is_point(a) || b == nullptr || x == nullptr) return;
    // The chain treats its two points differently, one on c1 and the other on bc, so both orders
    // are tried. Storing the answers first makes both calls run; joining them with || would skip
    // the second after a success.
    const int first = zrv2_prune_symmetry_concentric_tangents(b, a, x, target);
    const int second = zrv2_prune_symmetry_concentric_tangents(a, b, x, target);
    if (first != 0 || second != 0) result = 1;
  });
  return result;
}
