// Circle tangency sub-rules of the circle rule set, run for every circle C0: a tangency, or an
// incidence with a circle or a line, that tangent lines, concentric circles and normals of C0
// already imply is released PRUNED. Configurations are matched through the class tests only;
// nothing is measured.

#include <cmath>

#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "graph/geometry_graph_algorithms.h"
#include "prune/circle_rule_set.h"

using namespace zrv2_walk;

namespace {

// The sub-rule at a concentric contact needs at least this many tangencies and circles in the model.
constexpr int kConcentricContactMinimum = 3;

bool is_kind(const ZRV2_g_node* g, int k) { return g != nullptr && g->kind() == k; }
bool is_point(const ZRV2_g_node* g) { return is_kind(g, kGKindPoint); }
bool is_line(const ZRV2_g_node* g) { return is_kind(g, kGKindLine); }
bool is_circle(const ZRV2_g_node* g) { return is_kind(g, kGKindCircle) || is_kind(g, kGKindFixedRadiusCircle); }
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) { return g != nullptr && (g == of || same_identity_class(g, of)); }
bool parallel(ZRV2_g_node* a, ZRV2_g_node* b) { return a->same_direction_class(b) != 0; }
bool perpendicular(ZRV2_g_node* a, ZRV2_g_node* b) { return a->opposite_direction_class(b) != 0; }
bool concentric(ZRV2_g_node* a, ZRV2_g_node* b) { return a->same_location_class(b) != 0; }

ZRV2_manager_globals* context_of(ZRV2_g_node* g) { return g != nullptr ? g->context : nullptr; }

void plain(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}

// The TANGENT of `curve` into g's class, or null.
ZRV2_d_node* tangency(ZRV2_g_node* curve, ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>* collected = nullptr) {
  ZRV2_h_node* link = nullptr;
  return zrv2_find_tangent_in_class(curve, g, &link, collected) != 0 ? constraint_of(link) : nullptr;
}

// The COINCIDENT of g into other's class, or null.
ZRV2_d_node* known_coincident(ZRV2_g_node* g, ZRV2_g_node* other) {
  ZRV2_d_node* d = nullptr;
  return g->find_coincident_constraint(other, &d, nullptr) != 0 ? d : nullptr;
}

void mirror_prune(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_node* leave) {
  d->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(d, context, leave, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, leave);
}
void same_kind_prune(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_node* leave) {
  d->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(d, context, leave, nullptr);
}
void same_kind_prune_from(ZRV2_d_node* d, ZRV2_manager_globals* context, std::initializer_list<ZRV2_d_node*> from) {
  d->release_with_status(PRUNED);
  ZRV2_stack<ZRV2_node> start;
  for (ZRV2_d_node* s : from)
    if (s != nullptr) start.push(s);
  zrv2_mirror_prune_same_kind(d, &start, context, 1);
}

// The first LINE through p (p's COINCIDENTs from the top) not parallel to l and tangent to c0.
ZRV2_g_node* tangent_line_at_point(ZRV2_g_node* p, ZRV2_g_node* c0, ZRV2_g_node* l, ZRV2_d_node** out) {
  *out = nullptr;
  ZRV2_stack<ZRV2_h_node> on_p;
  plain(p, COINCIDENT, on_p);
  for (std::size_t i = 0; i < on_p.count(); ++i) {
    ZRV2_g_node* const n = far_node(on_p.at(i));
    if (!is_line(n) || parallel(n, l)) continue;
    if (ZRV2_d_node* const t = tangency(c0, n)) {
      *out = t;
      return n;
    }
  }
  return nullptr;
}

}  // namespace

void zrv2_prune_circle_at_tangent_point(ZRV2_g_node* c0) {
  ZRV2_g_node* const centre = c0 != nullptr ? c0->find_centre_point(1) : nullptr;
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> s;
  c0->collect_constraints_of_kinds(TANGENT, COINCIDENT, s);
  ZRV2_stack<ZRV2_h_node> q;
  plain(centre, COINCIDENT, q);
  for (std::size_t il = 0; il < s.count(); ++il) {
    ZRV2_g_node* const l = far_node(s.at(il));
    if (!is_line(l)) continue;
    for (std::size_t ip = 0; ip < s.count(); ++ip) {
      ZRV2_g_node* const p = far_node(s.at(ip));
      if (!is_point(p) || known_coincident(p, l) == nullptr) continue;
      for (std::size_t ik = 0; ik < q.count(); ++ik) {
        ZRV2_g_node* const k = far_node(q.at(ik));
        if (!is_circle(k) || !concentric(k, p)) continue;
        for (std::size_t iff = 0; iff < q.count(); ++iff) {
          ZRV2_g_node* const f = far_node(q.at(iff));
          if (!is_line(f) || in_class_of(f, l) || !parallel(f, l)) continue;
          ZRV2_stack<ZRV2_h_node> k_tangents;
          plain(k, TANGENT, k_tangents);
          for (std::size_t iy = 0; iy < k_tangents.count(); ++iy) {
            ZRV2_d_node* const y = constraint_of(k_tangents.at(iy));
            if (y != nullptr && in_class_of(far_node(k_tangents.at(iy)), f)) mirror_prune(y, context_of(c0), nullptr);
          }
        }
      }
    }
  }
}

// A line L tangent to C0 and parallel to an axis through C0's centre has its mirror image about that
// axis tangent to C0 too: that tangency is released.
void zrv2_prune_mirrored_tangent_line(ZRV2_g_node* c0) {
  ZRV2_g_node* const centre = c0 != nullptr ? c0->find_centre_point(1) : nullptr;
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  plain(c0, TANGENT, t);
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_d_node* const td = constraint_of(t.at(it));
    ZRV2_g_node* const l = far_node(t.at(it));
    ZRV2_h_node* const first = td != nullptr ? td->first_link() : nullptr;
    if (first == nullptr || !first->is_active() || td->choice_code != 0 || !is_line(l)) continue;
    ZRV2_stack<ZRV2_h_node> symmetries;
    plain(l, SYMMETRY, symmetries);
    for (std::size_t is = 0; is < symmetries.count(); ++is) {
      ZRV2_d_node* const sd = constraint_of(symmetries.at(is));
      ZRV2_g_node* const image = symmetries.at(is)->star_partner();
      ZRV2_g_node* const axis = sd != nullptr ? sd->star_end_forward() : nullptr;
      if (image == nullptr || axis == nullptr || known_coincident(centre, axis) == nullptr || !parallel(l, axis))
        continue;
      if (ZRV2_d_node* const implied = tangency(c0, image, &t)) implied->release_with_status(PRUNED);
    }
  }
}

void zrv2_prune_tangent_at_centre_point(ZRV2_g_node* c0) {
  ZRV2_g_node* const centre = c0 != nullptr ? c0->find_centre_point(1) : nullptr;
  if (centre == nullptr) return;
  ZRV2_d_node* const radius = zrv2_find_equal_d_node_between(c0, centre);
  ZRV2_g_node* const owner = radius != nullptr ? radius->get_equal_group_owner() : nullptr;
  if (owner == nullptr) return;
  ZRV2_stack<ZRV2_h_node> x;
  plain(centre, COINCIDENT, x);
  if (x.count() < 2) return;
  for (std::size_t id = 0; id < x.count(); ++id) {
    ZRV2_g_node* const d = far_node(x.at(id));
    if (!is_circle(d) || in_class_of(d, c0)) continue;
    ZRV2_g_node* const dc = d->find_centre_point(1);
    if (dc == nullptr) continue;
    for (std::size_t il = 0; il < x.count(); ++il) {
      ZRV2_g_node* const l = far_node(x.at(il));
      ZRV2_d_node* const t = is_line(l) ? tangency(d, l) : nullptr;
      if (t == nullptr) continue;
      bool done = false;
      ZRV2_stack<ZRV2_h_node> on_dc;
      plain(dc, COINCIDENT, on_dc);
      for (std::size_t in = 0; in < on_dc.count() && !done; ++in) {
        ZRV2_g_node* const n = far_node(on_dc.at(in));
        if (!is_line(n) || !perpendicular(n, l)) continue;
        ZRV2_stack<ZRV2_h_node> distances;
        plain(n, DISTANCE, distances);
        for (std::size_t iff = 0; iff < distances.count() && !done; ++iff) {
          ZRV2_d_node* const f = constraint_of(distances.at(iff));
          ZRV2_g_node* const e = far_node(distances.at(iff));
          if (f == nullptr || f->get_equal_group_owner() != owner || !is_line(e) || in_class_of(e, l)) continue;
          ZRV2_d_node* const t2 = tangency(c0, e);
          if (t2 == nullptr) continue;
          same_kind_prune(t, context_of(c0), t2);
          done = true;
        }
      }
    }
  }
}

void zrv2_prune_concentric_point_between_tangents(ZRV2_g_node* c0) {
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  plain(c0, TANGENT, t);
  if (t.count() < 2) return;
  for (std::size_t il = 0; il < t.count(); ++il) {
    ZRV2_g_node* const l = far_node(t.at(il));
    if (!is_line(l)) continue;
    ZRV2_stack<ZRV2_h_node> on_l;
    plain(l, COINCIDENT, on_l);
    for (std::size_t ip = 0; ip < on_l.count(); ++ip) {
      ZRV2_g_node* const p = far_node(on_l.at(ip));
      if (!is_point(p)) continue;
      ZRV2_stack<ZRV2_h_node> on_p;
      plain(p, COINCIDENT, on_p);
      if (on_p.count() < 3) continue;
      for (std::size_t ik = 0; ik < on_p.count(); ++ik) {
        ZRV2_g_node* const k = far_node(on_p.at(ik));
        if (!is_circle(k) || in_class_of(k, c0) || !concentric(k, c0)) continue;
        ZRV2_d_node* const pd = constraint_of(on_p.at(ik));
        for (std::size_t in = 0; in < on_p.count(); ++in) {
          ZRV2_g_node* const n = far_node(on_p.at(in));
          if (!is_line(n) || !perpendicular(n, l)) continue;
          ZRV2_stack<ZRV2_h_node> on_n;
          plain(n, COINCIDENT, on_n);
          if (on_n.count() < 2) continue;
          for (std::size_t iq = 0; iq < on_n.count(); ++iq) {
            ZRV2_g_node* const q = far_node(on_n.at(iq));
            if (!is_point(q) || in_class_of(q, p)) continue;
            ZRV2_stack<ZRV2_h_node> on_q;
            plain(q, COINCIDENT, on_q);
            if (on_q.count() < 3) continue;
            ZRV2_d_node* const qd = known_coincident(q, k);
            if (qd == nullptr) continue;
            for (std::size_t im = 0; im < on_q.count(); ++im) {
              ZRV2_g_node* const m = far_node(on_q.at(im));
              if (!is_line(m) || in_class_of(m, l) || in_class_of(m, n) || !parallel(m, l)) continue;
              if (tangency(c0, m) == nullptr) continue;
              same_kind_prune(qd, context_of(c0), pd);
            }
          }
        }
      }
    }
  }
}

namespace {

ZRV2_vector_2d centre_of(ZRV2_g_node* circle) {
  ZRV2_vector_2d c;
  if (ZRV2_geometry* const g = circle->geometry_object()) g->circle_center(c, 1);
  return c;
}

// The position of d's help point on the circle; false when d keeps none there.
bool help_point_on(ZRV2_d_node* d, ZRV2_g_node* circle, ZRV2_vector_2d& out) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  ZRV2_geometry* const g = circle->geometry_object();
  return data != nullptr && g != nullptr && data->try_help_point_position(g, out) != 0;
}

// The tangency `tangent` touches `circle` on the far side of its centre from q along u: the help
// point h of the tangency on the circle, when it has one, gives (h - o).u and (o - q).u of one sign
// (o the centre). Without a help point the tangency passes.
bool touches_beyond_centre(ZRV2_d_node* tangent, ZRV2_g_node* circle, const ZRV2_vector_2d& q,
                           const ZRV2_vector_2d& u) {
  ZRV2_vector_2d h;
  if (!help_point_on(tangent, circle, h)) return true;
  const ZRV2_vector_2d o = centre_of(circle);
  const double a = (h.x - o.x) * u.x + (h.y - o.y) * u.y;
  const double b = (o.x - q.x) * u.x + (o.y - q.y) * u.y;
  return a * b >= 0.0;
}

int coincident_count(ZRV2_g_node* g) {
  ZRV2_stack<ZRV2_h_node> links;
  plain(g, COINCIDENT, links);
  return static_cast<int>(links.count());
}

// On the line L through the contact P2 of C0 and D: a point P3 of C0 whose tangent M runs parallel to
// the tangent R of D at a point O of D, with both tangents on the far sides of the centres from q.
bool parallel_tangents_on_chord(ZRV2_g_node* c0, ZRV2_g_node* d, ZRV2_g_node* p2, ZRV2_g_node* l,
                                const ZRV2_vector_2d& q) {
  ZRV2_vector_2d u;
  if (ZRV2_geometry* const g = l->geometry_object()) {
    g->reference_direction(u, 1);
  } else {
    return false;
  }
  const double length = std::hypot(u.x, u.y);
  if (!(length > 0.0)) return false;
  u = ZRV2_vector_2d(u.x / length, u.y / length);
  ZRV2_stack<ZRV2_h_node> on_l;
  plain(l, COINCIDENT, on_l);
  for (std::size_t i3 = 0; i3 < on_l.count(); ++i3) {
    ZRV2_g_node* const p3 = far_node(on_l.at(i3));
    if (!is_point(p3) || in_class_of(p3, p2) || known_coincident(p3, c0) == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> on_p3;
    plain(p3, COINCIDENT, on_p3);
    if (on_p3.count() < 2) continue;
    for (std::size_t im = 0; im < on_p3.count(); ++im) {
      ZRV2_g_node* const m = far_node(on_p3.at(im));
      ZRV2_d_node* const mt = is_line(m) ? tangency(c0, m) : nullptr;
      if (mt == nullptr || !touches_beyond_centre(mt, c0, q, u)) continue;
      for (std::size_t io = 0; io < on_l.count(); ++io) {
        ZRV2_g_node* const o = far_node(on_l.at(io));
        if (!is_point(o) || in_class_of(o, p2) || in_class_of(o, p3) || known_coincident(o, d) == nullptr) continue;
        ZRV2_stack<ZRV2_h_node> on_o;
        plain(o, COINCIDENT, on_o);
        if (on_o.count() < 2) continue;
        for (std::size_t ir = 0; ir < on_o.count(); ++ir) {
          ZRV2_g_node* const r = far_node(on_o.at(ir));
          if (!is_line(r) || !parallel(r, m)) continue;
          ZRV2_d_node* const rt = tangency(d, r);
          if (rt != nullptr && touches_beyond_centre(rt, d, q, u)) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

void zrv2_prune_tangent_circles_by_chord(ZRV2_g_node* c0) {
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  plain(c0, TANGENT, t);
  ZRV2_stack<ZRV2_h_node> x;
  plain(c0, COINCIDENT, x);
  if (t.count() < 2 || x.count() < 2) return;
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_d_node* const td = constraint_of(t.at(it));
    ZRV2_g_node* const d = far_node(t.at(it));
    if (td == nullptr || !is_circle(d) || in_class_of(d, c0)) continue;
    ZRV2_vector_2d q(0.0, 0.0);
    help_point_on(td, c0, q);
    bool found = false;
    for (std::size_t i2 = 0; i2 < x.count() && !found; ++i2) {
      ZRV2_g_node* const p2 = far_node(x.at(i2));
      if (!is_point(p2) || known_coincident(p2, d) == nullptr) continue;
      ZRV2_stack<ZRV2_h_node> on_p2;
      plain(p2, COINCIDENT, on_p2);
      if (on_p2.count() < 3) continue;
      for (std::size_t il = 0; il < on_p2.count() && !found; ++il) {
        ZRV2_g_node* const l = far_node(on_p2.at(il));
        if (!is_line(l) || coincident_count(l) < 3) continue;
        found = parallel_tangents_on_chord(c0, d, p2, l, q);
      }
    }
    if (found) td->release_with_status(PRUNED);
  }
}

void zrv2_prune_tangent_at_concentric_contact(ZRV2_g_node* c0) {
  if (c0 == nullptr || c0->global_data == nullptr) return;
  if (c0->global_data->tangents < kConcentricContactMinimum || c0->global_data->circles < kConcentricContactMinimum) return;
  ZRV2_g_node* const centre = c0->find_centre_point(1);
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  plain(c0, TANGENT, t);
  if (t.count() < 2) return;
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_g_node* const d = far_node(t.at(it));
    if (!t.at(it)->is_active() || !is_circle(d)) continue;
    ZRV2_stack<ZRV2_h_node> x;
    plain(d, COINCIDENT, x);
    ZRV2_stack<ZRV2_h_node> d_tangents;
    plain(d, TANGENT, d_tangents);
    if (x.count() < 2 || d_tangents.count() < 2) continue;
    for (std::size_t iu = 0; iu < d_tangents.count(); ++iu) {
      ZRV2_g_node* const e = far_node(d_tangents.at(iu));
      if (!d_tangents.at(iu)->is_active() || !is_circle(e) || in_class_of(e, c0) || !concentric(e, c0)) continue;
      for (std::size_t it2 = 0; it2 < t.count(); ++it2) {
        ZRV2_g_node* const l = far_node(t.at(it2));
        ZRV2_d_node* const t2 = constraint_of(t.at(it2));
        if (t2 == nullptr || !t.at(it2)->is_active() || !is_line(l)) continue;
        bool done = false;
        for (std::size_t ih = 0; ih < x.count() && !done; ++ih) {
          ZRV2_g_node* const h = far_node(x.at(ih));
          if (!is_point(h) || known_coincident(h, l) == nullptr || known_coincident(h, c0) == nullptr) continue;
          for (std::size_t ik = 0; ik < x.count() && !done; ++ik) {
            ZRV2_g_node* const k = far_node(x.at(ik));
            if (!is_point(k) || in_class_of(k, h) || known_coincident(k, e) == nullptr) continue;
            ZRV2_g_node* const axis = zrv2_common_coincident_line(centre, k, nullptr, nullptr);
            if (axis == nullptr || !perpendicular(axis, l)) continue;
            same_kind_prune_from(t2, context_of(c0), {constraint_of(t.at(it)), constraint_of(d_tangents.at(iu))});
            done = true;
          }
        }
      }
    }
  }
}

void zrv2_prune_common_tangent_line(ZRV2_g_node* c0) {
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  plain(c0, TANGENT, t);
  if (t.count() < 2) return;
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_g_node* const l = far_node(t.at(it));
    if (!is_line(l)) continue;
    ZRV2_g_node* const p1 = zrv2_find_common_coincident_point(l, c0, nullptr, nullptr, nullptr);
    if (p1 == nullptr) continue;
    ZRV2_d_node* a1 = nullptr;
    ZRV2_g_node* const n1 = tangent_line_at_point(p1, c0, l, &a1);
    if (n1 == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> u;
    plain(l, TANGENT, u);
    if (u.count() < 2) continue;
    for (std::size_t iu = 0; iu < u.count(); ++iu) {
      ZRV2_g_node* const d = far_node(u.at(iu));
      ZRV2_d_node* const ud = constraint_of(u.at(iu));
      if (ud == nullptr || !is_circle(d) || in_class_of(d, c0)) continue;
      ZRV2_g_node* const p2 = zrv2_find_common_coincident_point(l, d, p1, nullptr, nullptr);
      if (p2 == nullptr) continue;
      ZRV2_d_node* a2 = nullptr;
      ZRV2_g_node* const n2 = tangent_line_at_point(p2, d, l, &a2);
      if (n2 == nullptr || in_class_of(n2, n1) || !parallel(n2, n1)) continue;
      same_kind_prune_from(ud, context_of(c0), {constraint_of(t.at(it)), a1, a2});
    }
  }
}

void zrv2_prune_concentric_tangent_on_normal(ZRV2_g_node* c0) {
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  plain(c0, TANGENT, t);
  if (t.count() < 1) return;
  ZRV2_stack<ZRV2_h_node> x;
  plain(c0, COINCIDENT, x);
  for (std::size_t ip = 0; ip < x.count(); ++ip) {
    ZRV2_g_node* const p = far_node(x.at(ip));
    if (!is_point(p)) continue;
    ZRV2_stack<ZRV2_h_node> on_p;
    plain(p, COINCIDENT, on_p);
    for (std::size_t il = 0; il < on_p.count(); ++il) {
      ZRV2_g_node* const l = far_node(on_p.at(il));
      ZRV2_d_node* const s = is_line(l) ? tangency(c0, l, &t) : nullptr;
      if (s == nullptr) continue;
      for (std::size_t in = 0; in < on_p.count(); ++in) {
        ZRV2_g_node* const n = far_node(on_p.at(in));
        if (!is_line(n) || !perpendicular(n, l)) continue;
        ZRV2_stack<ZRV2_h_node> on_n;
        plain(n, COINCIDENT, on_n);
        for (std::size_t iq = 0; iq < on_n.count(); ++iq) {
          ZRV2_g_node* const q = far_node(on_n.at(iq));
          if (!is_point(q) || in_class_of(q, p)) continue;
          ZRV2_stack<ZRV2_h_node> on_q;
          plain(q, COINCIDENT, on_q);
          for (std::size_t ik = 0; ik < on_q.count(); ++ik) {
            ZRV2_g_node* const k = far_node(on_q.at(ik));
            if (!is_circle(k) || in_class_of(k, c0) || !concentric(k, c0)) continue;
            ZRV2_stack<ZRV2_h_node> k_tangents;
            plain(k, TANGENT, k_tangents);
            if (k_tangents.count() < 1) continue;
            for (std::size_t im = 0; im < on_q.count(); ++im) {
              ZRV2_g_node* const m = far_node(on_q.at(im));
              if (!is_line(m) || !perpendicular(m, n)) continue;
              if (ZRV2_d_node* const kt = tangency(k, m, &k_tangents)) same_kind_prune(kt, context_of(c0), s);
            }
          }
        }
      }
    }
  }
}
