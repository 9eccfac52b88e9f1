// Redundancy passes on a line L over the figures that parallel and perpendicular lines build with it:
// a point on a line at an equal distance from L, the two ends of a diameter parallel to L, the
// parallelogram (rectangle, rhombus) with one side on L and the right triangle with one leg on L.
// Each releases PRUNED the equal-distance members that only repeat what the figure implies and
// answers how many it released; none reads positions.

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/class_link_search.h"
#include "prune/redundancy_direction_tests.h"
#include "prune/redundancy_neighbour_passes.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::same_identity_class;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
bool parallel(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
bool perpendicular(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
bool is_member(ZRV2_d_node* d) { return d != nullptr && d->kind == DISTANCE && zrv2_is_equal_distance_member(d); }
int number_of(ZRV2_d_node* d) { return is_member(d) ? d->equal_group_size() : 0; }
bool same_group(ZRV2_d_node* a, ZRV2_d_node* b) {
  if (!is_member(a) || !is_member(b)) return false;
  ZRV2_g_node* const g = a->get_equal_group_owner();
  return g != nullptr && g == b->get_equal_group_owner();
}
bool is_open(ZRV2_d_node* d) {
  ZRV2_h_node* const first = d != nullptr ? d->first_link() : nullptr;
  return first != nullptr && first->is_active();
}
// X lies on M: an active COINCIDENT of X ends in M's identity class.
bool lies_on(ZRV2_g_node* x, ZRV2_g_node* m) {
  return x != nullptr && m != nullptr && zrv2_find_constraint_to_class(x, m, COINCIDENT) != nullptr;
}
ZRV2_g_node* common_line(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, nullptr, nullptr) : nullptr;
}
ZRV2_d_node* member(ZRV2_g_node* a, ZRV2_g_node* b) { return zrv2_find_equal_d_node_between(a, b); }

// Releases an open constraint PRUNED; 1 when it was open and the release took, else 0 (a member
// already released, or released by the cascade of an earlier one, is not counted again).
int release(ZRV2_d_node* d) {
  if (!is_open(d)) return 0;
  return d->release_with_status(PRUNED) == 1 ? 1 : 0;
}
// The release followed by both mirror steps, with `reference` left alone by them.
int release_with_mirrors(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_d_node* reference) {
  if (release(d) == 0) return 0;
  zrv2_mirror_prune_same_kind_at(d, context, reference, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, reference);
  return 1;
}

// A node's active COINCIDENT links, collected once per node the pass enters.
struct Coincidents {
  ZRV2_stack<ZRV2_h_node> links;
  explicit Coincidents(ZRV2_g_node* g) {
    if (g != nullptr) g->collect_constraints_of_kind(COINCIDENT, links);
  }
  std::size_t count() const { return links.count(); }
  ZRV2_g_node* far(std::size_t i) const { return far_node(links.at(i)); }
};

// The four sides of a rhombus with perpendicular diagonals: each side that repeats an earlier side's
// group goes. Releases that the constraint refuses are not counted.
int release_repeated_sides(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* k, ZRV2_g_node* r) {
  ZRV2_d_node* const sides[4] = {member(p, q), member(q, k), member(p, r), member(r, k)};
  int numbers[4];
  for (int i = 0; i < 4; ++i) numbers[i] = sides[i] != nullptr ? number_of(sides[i]) : -1;
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    if (numbers[i] == -1) continue;
    for (int j = i + 1; j < 4; ++j) {
      if (numbers[j] != numbers[i]) continue;
      count += release(sides[j]);
      numbers[j] = -1;
    }
  }
  return count;
}

// One parallelogram P, Q on L, K on N and F, R on F and M, with o the group of the side P-Q.
int release_parallelogram_repeats(ZRV2_g_node* l, ZRV2_g_node* m, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_g_node* p,
                                  ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_g_node* k, int o,
                                  ZRV2_manager_globals* context) {
  int count = 0;
  if (zrv2_same_equal_group(l, f, m, n)) {
    // Equal heights across both pairs of sides: a rhombus, every side of P-Q's group repeats it.
    ZRV2_d_node* const pq = member(p, q);
    ZRV2_d_node* const others[3] = {member(r, k), member(p, r), member(q, k)};
    for (ZRV2_d_node* x : others)
      if (x != nullptr && number_of(x) == o) count += release_with_mirrors(x, context, pq);
  } else {
    // Opposite sides are equal.
    ZRV2_d_node* const rk = member(r, k);
    if (rk != nullptr && number_of(rk) == o) count += release_with_mirrors(rk, context, member(p, q));
    ZRV2_d_node* const pr = member(p, r);
    ZRV2_d_node* const qk = member(q, k);
    if (pr != nullptr && qk != nullptr && same_group(pr, qk)) count += release_with_mirrors(qk, context, pr);
  }
  // A rectangle has equal diagonals.
  if (perpendicular(l, m) && zrv2_same_equal_group(p, k, q, r))
    count += release_with_mirrors(member(q, r), context, member(p, k));
  // Perpendicular diagonals make a rhombus.
  if (perpendicular(common_line(q, r), common_line(p, k))) count += release_repeated_sides(p, q, k, r);
  return count;
}

}  // namespace

int zrv2_prune_distances_to_points_on_parallels(ZRV2_g_node* line) {
  if (line == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> e;
  line->collect_equality_constraints(e);
  if (e.count() < 2) return 0;
  int count = 0;
  for (std::size_t i = 0; i < e.count(); ++i) {
    ZRV2_g_node* const m = far_node(e.at(i));
    if (!is_line(m)) continue;
    ZRV2_d_node* const to_line = constraint_of(e.at(i));
    for (std::size_t j = 0; j < e.count(); ++j) {
      if (j == i || !e.at(j)->is_active()) continue;
      ZRV2_g_node* const n = far_node(e.at(j));
      ZRV2_d_node* const to_point = constraint_of(e.at(j));
      // A point of M is as far from L as M is; the point's member repeats the line's only where the
      // two share a group (across two groups it is what ties their values together).
      if (!is_point(n) || !lies_on(n, m) || !same_group(to_line, to_point)) continue;
      count += release(to_point);
    }
  }
  return count;
}

int zrv2_prune_tangent_diameter_distances(ZRV2_g_node* line) {
  if (line == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> d;
  line->collect_constraints_of_kind(DISTANCE, d);
  int count = 0;
  for (std::size_t i = 0; i < d.count(); ++i) {
    ZRV2_d_node* const m = constraint_of(d.at(i));
    ZRV2_g_node* const p = far_node(d.at(i));
    if (number_of(m) == 0 || !is_point(p)) continue;
    bool released = false;
    for (std::size_t j = i + 1; j < d.count() && !released; ++j) {
      ZRV2_g_node* const q = far_node(d.at(j));
      if (!is_point(q) || !same_group(constraint_of(d.at(j)), m)) continue;
      ZRV2_stack<ZRV2_h_node> on_p;
      ZRV2_stack<ZRV2_h_node> on_q;
      zrv2_collect_active_constraints_of_kind(p, COINCIDENT, on_p);
      zrv2_collect_active_constraints_of_kind(q, COINCIDENT, on_q);
      for (std::size_t c = 0; c < on_p.count() && !released; ++c) {
        ZRV2_g_node* const circle = far_node(on_p.at(c));
        if (!is_circle(circle) || zrv2_find_link_to_class(on_q, circle, 0) == nullptr) continue;
        for (std::size_t a = 0; a < on_p.count() && !released; ++a) {
          ZRV2_g_node* const ta = far_node(on_p.at(a));
          if (!is_line(ta) || !perpendicular(ta, line) || zrv2_find_constraint_to_class(ta, circle, TANGENT) == nullptr)
            continue;
          for (std::size_t b = 0; b < on_q.count() && !released; ++b) {
            ZRV2_g_node* const tb = far_node(on_q.at(b));
            if (!is_line(tb) || !perpendicular(tb, line) ||
                zrv2_find_constraint_to_class(tb, circle, TANGENT) == nullptr)
              continue;
            // P and Q end a diameter parallel to L: equally far from it.
            count += release(m);
            released = true;
          }
        }
      }
    }
  }
  return count;
}

// The seven nested scans of the figure (P, M, Q, N, R, F, K) keep their order; what does not
// depend on an inner choice is computed outside it: M's links once per M, the corners Q joined to P
// by a member once per P, and the points of N marked once per N, so that "K lies on N" is a bit test
// instead of a collection of K's links for every K.
int zrv2_prune_parallelogram_sides(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  if (line == nullptr) return 0;
  ZRV2_manager_globals* const context = line->context;
  int count = 0;
  for (std::size_t ip = 0; ip < links.count(); ++ip) {
    ZRV2_g_node* const p = far_node(links.at(ip));
    if (p == nullptr || !zrv2_has_equal_constraints(p)) continue;
    // The corners Q of L joined to P by a member. The group is read again for each M: a release
    // on the way may have taken the member P-Q.
    ZRV2_stack<ZRV2_h_node> corners;
    for (std::size_t iq = 0; iq < links.count(); ++iq) {
      ZRV2_g_node* const q = far_node(links.at(iq));
      if (q != nullptr && !same_identity_class(q, p) && zrv2_equal_group_number(p, q, nullptr) != 0)
        corners.push(links.at(iq));
    }
    if (corners.empty()) continue;
    const Coincidents on_p(p);
    for (std::size_t im = 0; im < on_p.count(); ++im) {
      ZRV2_g_node* const m = on_p.far(im);
      if (!is_line(m) || same_identity_class(m, line)) continue;
      const Coincidents on_m(m);
      if (on_m.count() < 2) continue;
      // Read from the bottom: the corners in the order of L's links.
      for (std::size_t iq = corners.count(); iq-- > 0;) {
        ZRV2_g_node* const q = far_node(corners.at(iq));
        const int o = zrv2_equal_group_number(p, q, nullptr);
        if (o == 0) continue;
        const Coincidents on_q(q);
        for (std::size_t in = 0; in < on_q.count(); ++in) {
          ZRV2_g_node* const n = on_q.far(in);
          if (!is_line(n) || !parallel(n, m) || same_identity_class(n, line) || same_identity_class(n, m)) continue;
          // The points of N carry a mark while N is in hand: "K lies on N" is a bit test.
          ZRV2_auto_reset_flag on_n(n);
          if (on_n.bit() == 0) continue;
          {
            const Coincidents points_of_n(n);
            for (std::size_t i = 0; i < points_of_n.count(); ++i)
              if (ZRV2_g_node* const x = points_of_n.far(i)) x->mark_identity_group(on_n, nullptr, nullptr);
          }
          for (std::size_t ir = 0; ir < on_m.count(); ++ir) {
            ZRV2_g_node* const r = on_m.far(ir);
            if (r == nullptr || same_identity_class(r, p) || same_identity_class(r, q)) continue;
            const Coincidents on_r(r);
            for (std::size_t jf = 0; jf < on_r.count(); ++jf) {
              ZRV2_g_node* const f = on_r.far(jf);
              if (!is_line(f) || !parallel(f, line) || same_identity_class(f, line) || same_identity_class(f, m) ||
                  same_identity_class(f, n))
                continue;
              const Coincidents on_f(f);
              for (std::size_t ik = 0; ik < on_f.count(); ++ik) {
                ZRV2_g_node* const k = on_f.far(ik);
                if (k == nullptr || same_identity_class(k, p) || same_identity_class(k, q) ||
                    same_identity_class(k, r) || !on_n.is_marked(k))
                  continue;
                count += release_parallelogram_repeats(line, m, n, f, p, q, r, k, o, context);
              }
            }
          }
        }
      }
    }
  }
  return count;
}

int zrv2_prune_right_triangle_hypotenuses(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  if (line == nullptr) return 0;
  int sum = 0;
  for (std::size_t ip = 0; ip < links.count(); ++ip) {
    ZRV2_g_node* const p = far_node(links.at(ip));
    if (!is_point(p)) continue;
    for (std::size_t iq = 0; iq < links.count(); ++iq) {
      ZRV2_g_node* const q = far_node(links.at(iq));
      if (!is_point(q) || same_identity_class(q, p)) continue;
      ZRV2_d_node* const e = member(p, q);
      if (e == nullptr) continue;
      const Coincidents on_q(q);
      for (std::size_t im = 0; im < on_q.count(); ++im) {
        ZRV2_g_node* const m = on_q.far(im);
        if (!is_line(m) || !perpendicular(m, line)) continue;
        const Coincidents on_m(m);
        for (std::size_t ir = 0; ir < on_m.count(); ++ir) {
          ZRV2_g_node* const r = on_m.far(ir);
          if (!is_point(r) || same_identity_class(r, q)) continue;
          ZRV2_d_node* const h = member(p, r);
          ZRV2_d_node* const leg = member(r, q);
          if (h != nullptr && leg != nullptr) sum += zrv2_prune_congruent_hypotenuses(h, e, leg);
        }
      }
    }
  }
  return sum;
}
