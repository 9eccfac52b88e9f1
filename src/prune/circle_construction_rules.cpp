// Circle construction sub-rules of the circle rule set, run for every circle C0: a ring of four
// tangent circles, a radius reflected through a circle, two circles centred on a circle, and a circle centred on a
// circle that touches C0. Each releases the one incidence or tangency that the construction makes implied.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_graph_algorithms.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/circle_rule_set.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

// Alignment code of a tangency between two circles that lie outside each other.
constexpr int kExternalTangency = 1;
// Gates these sub-rules read from the counts record themselves.
constexpr int kCentredOnCircleMinimum = 3;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_point;
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) {
  return g != nullptr && (g == of || same_identity_class(g, of));
}
bool in_any_class(const ZRV2_g_node* g, std::initializer_list<const ZRV2_g_node*> of) {
  for (const ZRV2_g_node* o : of)
    if (o != nullptr && in_class_of(g, o)) return true;
  return false;
}
bool external(ZRV2_d_node* t) { return zrv2_d_node_sense(t, 2) == kExternalTangency; }

using zrv2_node_reads::context_of;

void plain(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}

bool known_coincident(ZRV2_g_node* g, ZRV2_g_node* other, ZRV2_d_node** out = nullptr) {
  return g != nullptr && other != nullptr && g->find_coincident_constraint(other, out, nullptr) != 0;
}

ZRV2_g_node* line_through(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** at_a = nullptr, ZRV2_d_node** at_b = nullptr) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, at_a, at_b) : nullptr;
}

void prune_from(ZRV2_d_node* d, ZRV2_manager_globals* context, std::initializer_list<ZRV2_d_node*> from,
                bool distances) {
  if (d == nullptr) return;
  d->release_with_status(PRUNED);
  ZRV2_stack<ZRV2_node> start;
  for (ZRV2_d_node* s : from)
    if (s != nullptr) start.push(s);
  zrv2_mirror_prune_same_kind(d, &start, context, 1);
  if (distances) zrv2_mirror_prune_equal_distances_at(d, context, nullptr);
}

V position(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}
V unit_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  const V pa = position(a);
  const V pb = position(b);
  const double n = std::hypot(pa.x - pb.x, pa.y - pb.y);
  return n > 0.0 ? V((pa.x - pb.x) / n, (pa.y - pb.y) / n) : V(0.0, 0.0);
}

// The first two points of `x` (different identity classes) known coincident with `circle`.
bool two_points_on(const ZRV2_stack<ZRV2_h_node>& x, ZRV2_g_node* circle, ZRV2_g_node** first, ZRV2_g_node** second) {
  *first = nullptr;
  *second = nullptr;
  for (std::size_t i = 0; i < x.count(); ++i) {
    ZRV2_g_node* const p = far_node(x.at(i));
    if (!is_point(p) || !known_coincident(p, circle)) continue;
    if (*first == nullptr) {
      *first = p;
    } else if (!in_class_of(p, *first)) {
      *second = p;
      return true;
    }
  }
  return false;
}

}  // namespace

void zrv2_prune_four_circle_ring(ZRV2_g_node* c0) {
  ZRV2_g_node* const centre = c0 != nullptr ? c0->find_centre_point(1) : nullptr;
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  plain(c0, TANGENT, t);
  if (t.count() < 2) return;
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_d_node* const td = constraint_of(t.at(it));
    ZRV2_g_node* const d = far_node(t.at(it));
    if (td == nullptr || !external(td) || !is_circle(d)) continue;
    ZRV2_g_node* const dc = d->find_centre_point(1);
    if (dc == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> u;
    plain(d, TANGENT, u);
    if (u.count() < 2) continue;
    for (std::size_t ie = 0; ie < u.count(); ++ie) {
      ZRV2_d_node* const ed = constraint_of(u.at(ie));
      ZRV2_g_node* const e = far_node(u.at(ie));
      if (ed == nullptr || !external(ed) || !is_circle(e) || in_class_of(e, c0) || e->same_radius_class(c0) == 0)
        continue;
      ZRV2_g_node* const f = e->find_centre_point(1);
      ZRV2_g_node* const m1 = line_through(centre, f);
      if (m1 == nullptr) continue;
      ZRV2_stack<ZRV2_h_node> v;
      plain(e, TANGENT, v);
      if (v.count() < 2) continue;
      bool done = false;
      for (std::size_t iu = 0; iu < v.count() && !done; ++iu) {
        ZRV2_d_node* const ud = constraint_of(v.at(iu));
        ZRV2_g_node* const ff = far_node(v.at(iu));
        if (ud == nullptr || !external(ud) || !is_circle(ff) || in_class_of(ff, d) || ff->same_radius_class(d) == 0)
          continue;
        ZRV2_g_node* const m2 = line_through(dc, ff->find_centre_point(1));
        if (m2 == nullptr || m2->opposite_direction_class(m1) == 0) continue;
        for (std::size_t ip = 0; ip < t.count(); ++ip) {
          ZRV2_d_node* const pd = constraint_of(t.at(ip));
          if (pd == nullptr || !external(pd) || !in_class_of(far_node(t.at(ip)), ff)) continue;
          prune_from(ud, context_of(c0), {td, ed, pd}, true);
          done = true;
          break;
        }
      }
    }
  }
}

namespace {

// The reflected-radius search examines at most this many candidate links per circle; a model dense
// enough to exhaust it is left as it is for that circle.
constexpr std::int32_t kReflectedRadiusBudget = 1 << 16;
// The reflected-radius construction needs this many circles in the model.
constexpr int kReflectedRadiusCircles = 5;

// Some TANGENT of C0 ends at a LINE outside L's class that passes through P and is perpendicular to
// L: C0's tangent at P is perpendicular to L, so P lies on L's line through C0's centre.
bool zrv2_has_perpendicular_tangent_at(ZRV2_g_node* p, ZRV2_g_node* c0, ZRV2_g_node* l) {
  ZRV2_stack<ZRV2_h_node> tangents;
  plain(c0, TANGENT, tangents);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const t = far_node(tangents.at(i));
    if (!is_kind(t, kGKindLine) || in_class_of(t, l)) continue;
    if (known_coincident(p, t) && t->opposite_direction_class(l) != 0) return true;
  }
  return false;
}

// The matched constraints of the configuration, as the mirror pruning's start list, and the budget.
struct ReflectedRadiusSearch {
  ZRV2_g_node* c0;
  ZRV2_g_node* centre;
  ZRV2_stack<ZRV2_node> path;
  std::int32_t budget = kReflectedRadiusBudget;
  bool spend() { return --budget >= 0; }
};

// Levels 9 to 11: from P4 on K2, the line L2 through the centre and P4, a circle D through P4 centred
// at a point `a` of C0 on L2, and a point G of L2 on K1: G's incidence with D is implied.
void reflected_radius_tail(ReflectedRadiusSearch& s, ZRV2_g_node* k1, ZRV2_g_node* b, ZRV2_g_node* k2,
                           std::initializer_list<const ZRV2_g_node*> points) {
  ZRV2_stack<ZRV2_h_node> v;
  plain(k2, COINCIDENT, v);
  for (std::size_t iv = 0; iv < v.count() && s.spend(); ++iv) {
    ZRV2_g_node* const p4 = far_node(v.at(iv));
    if (!is_point(p4)) continue;
    ZRV2_g_node* const l2 = line_through(s.centre, p4);
    if (l2 == nullptr) continue;
    s.path.push(constraint_of(v.at(iv)));
    ZRV2_stack<ZRV2_h_node> u;
    plain(p4, COINCIDENT, u);
    for (std::size_t iu = 0; iu < u.count() && s.spend(); ++iu) {
      ZRV2_g_node* const d = far_node(u.at(iu));
      if (!is_circle(d) || in_any_class(d, {s.c0, k1, b, k2})) continue;
      ZRV2_g_node* const a = d->find_centre_point(1);
      if (a == nullptr || !known_coincident(a, s.c0)) continue;
      if (!known_coincident(a, l2) && !zrv2_has_perpendicular_tangent_at(a, s.c0, l2)) continue;
      s.path.push(constraint_of(u.at(iu)));
      ZRV2_stack<ZRV2_h_node> q;
      plain(d, COINCIDENT, q);
      for (std::size_t iq = 0; iq < q.count() && s.spend(); ++iq) {
        ZRV2_g_node* const g = far_node(q.at(iq));
        ZRV2_d_node* const implied = constraint_of(q.at(iq));
        if (implied == nullptr || !is_point(g) || in_class_of(g, p4) || in_class_of(g, a) || in_any_class(g, points))
          continue;
        if (!known_coincident(g, l2) || !known_coincident(g, k1)) continue;
        implied->release_with_status(PRUNED);
        zrv2_mirror_prune_same_kind(implied, &s.path, context_of(s.c0), 1);
      }
      s.path.pop();
    }
    s.path.pop();
  }
}

}  // namespace

// A line L1 through C0's centre meets C0 at P1; P2 on L1 lies on a circle K1 concentric with C0 and
// on a circle B centred at P1, which meets L1 again at P3 (P2 reflected through P1); P3 lies on a
// circle K2 concentric with C0, so radius(K2) = 2 radius(C0) - radius(K1). A second line L2 through
// the centre and a point P4 of K2 carries the centre `a` of a circle D through P4 on C0, so D has
// radius |radius(C0) - radius(K1)| and the point G of L2 on K1 lies on D: G's incidence with D is
// released PRUNED with its mirror images (the matched constraints left alone).
void zrv2_prune_reflected_radius_circle(ZRV2_g_node* c0) {
  if (c0 == nullptr || c0->global_data == nullptr || c0->global_data->circles < kReflectedRadiusCircles) return;
  ZRV2_g_node* const centre = c0->find_centre_point(1);
  if (centre == nullptr) return;
  ReflectedRadiusSearch s{c0, centre, {}};
  ZRV2_stack<ZRV2_h_node> x;
  plain(centre, COINCIDENT, x);
  for (std::size_t ix = 0; ix < x.count() && s.spend(); ++ix) {
    ZRV2_g_node* const l1 = far_node(x.at(ix));
    if (!is_kind(l1, kGKindLine)) continue;
    s.path.push(constraint_of(x.at(ix)));
    ZRV2_stack<ZRV2_h_node> y;
    zrv2_collect_active_constraints_of_kind(l1, COINCIDENT, y);
    for (std::size_t i1 = 0; i1 < y.count() && s.spend(); ++i1) {
      ZRV2_g_node* const p1 = far_node(y.at(i1));
      if (!is_point(p1) || !known_coincident(p1, c0)) continue;
      if (!y.at(i1)->is_active() && !zrv2_has_perpendicular_tangent_at(p1, c0, l1)) continue;
      s.path.push(constraint_of(y.at(i1)));
      for (std::size_t i2 = 0; i2 < y.count() && s.spend(); ++i2) {
        ZRV2_g_node* const p2 = far_node(y.at(i2));
        if (!y.at(i2)->is_active() || !is_point(p2) || in_class_of(p2, p1)) continue;
        s.path.push(constraint_of(y.at(i2)));
        ZRV2_stack<ZRV2_h_node> z;
        plain(p2, COINCIDENT, z);
        for (std::size_t iz1 = 0; iz1 < z.count() && s.spend(); ++iz1) {
          ZRV2_g_node* const k1 = far_node(z.at(iz1));
          if (!is_circle(k1) || in_class_of(k1, c0) || k1->same_location_class(c0) == 0) continue;
          s.path.push(constraint_of(z.at(iz1)));
          for (std::size_t iz2 = 0; iz2 < z.count() && s.spend(); ++iz2) {
            ZRV2_g_node* const b = far_node(z.at(iz2));
            if (!is_circle(b) || in_any_class(b, {c0, k1}) || b->same_location_class(p1) == 0) continue;
            s.path.push(constraint_of(z.at(iz2)));
            for (std::size_t i3 = i2 + 1; i3 < y.count() && s.spend(); ++i3) {
              ZRV2_g_node* const p3 = far_node(y.at(i3));
              if (!is_point(p3) || in_any_class(p3, {p1, p2}) || !known_coincident(p3, b)) continue;
              s.path.push(constraint_of(y.at(i3)));
              ZRV2_stack<ZRV2_h_node> w;
              plain(p3, COINCIDENT, w);
              for (std::size_t iw = 0; iw < w.count() && s.spend(); ++iw) {
                ZRV2_g_node* const k2 = far_node(w.at(iw));
                if (!is_circle(k2) || in_any_class(k2, {c0, k1, b}) || k2->same_location_class(c0) == 0) continue;
                s.path.push(constraint_of(w.at(iw)));
                reflected_radius_tail(s, k1, b, k2, {p1, p2, p3});
                s.path.pop();
              }
              s.path.pop();
            }
            s.path.pop();
          }
          s.path.pop();
        }
        s.path.pop();
      }
      s.path.pop();
    }
    s.path.pop();
  }
}

void zrv2_prune_circles_centred_on_circle(ZRV2_g_node* c0) {
  if (c0 == nullptr || c0->global_data == nullptr || c0->global_data->circles < kCentredOnCircleMinimum) return;
  ZRV2_g_node* const centre = c0->find_centre_point(1);
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> x;
  plain(c0, COINCIDENT, x);
  ZRV2_stack<ZRV2_h_node> y;
  plain(centre, COINCIDENT, y);
  if (x.count() < 4 || y.count() < 2) return;
  const double angular = zrv2_angular_resolution(c0->context);
  for (std::size_t id = 0; id < y.count(); ++id) {
    ZRV2_g_node* const d = far_node(y.at(id));
    if (!is_circle(d) || in_class_of(d, c0)) continue;
    ZRV2_g_node* const dc = d->find_centre_point(1);
    if (dc == nullptr || !known_coincident(dc, c0)) continue;
    ZRV2_g_node* a1 = nullptr;
    ZRV2_g_node* a2 = nullptr;
    if (!two_points_on(x, d, &a1, &a2)) continue;
    for (std::size_t ie = id + 1; ie < y.count(); ++ie) {
      ZRV2_g_node* const e = far_node(y.at(ie));
      if (!is_circle(e) || in_class_of(e, c0) || in_class_of(e, d)) continue;
      ZRV2_g_node* const ec = e->find_centre_point(1);
      if (ec == nullptr || !known_coincident(ec, c0)) continue;
      ZRV2_g_node* b1 = nullptr;
      ZRV2_g_node* b2 = nullptr;
      if (!two_points_on(x, e, &b1, &b2)) continue;
      if (in_any_class(b1, {a1, a2}) || in_any_class(b2, {a1, a2})) continue;
      const V ua = unit_between(a1, a2);
      const V ub = unit_between(b1, b2);
      if (ua.x * ub.x + ua.y * ub.y < -angular) std::swap(b1, b2);
      ZRV2_g_node* const first = line_through(a1, b1);
      ZRV2_d_node* a2_on = nullptr;
      ZRV2_g_node* const second = line_through(a2, b2, &a2_on);
      if (first != nullptr && second != nullptr && first->same_direction_class(second) != 0 && a2_on != nullptr)
        a2_on->release_with_status(PRUNED);
      ZRV2_g_node* const l1 = line_through(a1, dc);
      ZRV2_g_node* const l2 = line_through(b2, ec);
      ZRV2_g_node* const l3 = line_through(a2, dc);
      ZRV2_d_node* b1_on = nullptr;
      ZRV2_g_node* const l4 = line_through(b1, ec, &b1_on);
      if (l1 != nullptr && l2 != nullptr && l1->same_direction_class(l2) != 0 && l3 != nullptr && l4 != nullptr &&
          l3->same_direction_class(l4) != 0 && b1_on != nullptr)
        b1_on->release_with_status(PRUNED);
    }
  }
}

void zrv2_prune_circle_centred_on_tangent_circle(ZRV2_g_node* c0) {
  ZRV2_g_node* const centre = c0 != nullptr ? c0->find_centre_point(1) : nullptr;
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> x;
  plain(c0, COINCIDENT, x);
  if (x.count() < 2) return;
  for (std::size_t ix = 0; ix < x.count(); ++ix) {
    ZRV2_g_node* const p = far_node(x.at(ix));
    if (!is_point(p) || in_class_of(p, centre)) continue;
    ZRV2_g_node* const l1 = line_through(p, centre);
    if (l1 == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> yy;
    plain(p, COINCIDENT, yy);
    if (yy.count() < 3) continue;
    for (std::size_t iy = 0; iy < yy.count(); ++iy) {
      ZRV2_g_node* const d = far_node(yy.at(iy));
      if (!is_circle(d) || in_class_of(d, c0)) continue;
      ZRV2_g_node* const dc = d->find_centre_point(1);
      if (dc == nullptr || !known_coincident(dc, l1)) continue;
      ZRV2_stack<ZRV2_h_node> z;
      plain(dc, COINCIDENT, z);
      if (z.count() < 3) continue;
      for (std::size_t i1 = 0; i1 < z.count(); ++i1) {
        ZRV2_g_node* const k1 = far_node(z.at(i1));
        if (!is_circle(k1) || in_any_class(k1, {c0, d}) || k1->same_location_class(c0) == 0) continue;
        for (std::size_t i2 = 0; i2 < z.count(); ++i2) {
          ZRV2_g_node* const k2 = far_node(z.at(i2));
          if (!is_circle(k2) || in_any_class(k2, {c0, d, k1})) continue;
          ZRV2_g_node* const k = k2->find_centre_point(1);
          if (k == nullptr || in_any_class(k, {centre, dc, p})) continue;
          ZRV2_d_node* g1 = nullptr;
          ZRV2_d_node* g2 = nullptr;
          if (!known_coincident(k, k1, &g1) || !known_coincident(k, d, &g2)) continue;
          ZRV2_g_node* const b = line_through(k, centre);
          if (b == nullptr || b->opposite_direction_class(l1) == 0) continue;
          ZRV2_d_node* m1 = nullptr;
          ZRV2_d_node* m2 = nullptr;
          ZRV2_g_node* const m = zrv2_find_common_coincident_point(c0, k2, nullptr, &m1, &m2);
          if (m == nullptr || (m->identity_class > 0 && in_any_class(m, {p, centre, dc, k}))) continue;
          if (!known_coincident(m, b)) continue;
          prune_from(g2, context_of(c0),
                     {g1, m1, m2, constraint_of(z.at(i1)), constraint_of(z.at(i2)), constraint_of(yy.at(iy)),
                      constraint_of(x.at(ix))},
                     false);
        }
      }
    }
  }
}
