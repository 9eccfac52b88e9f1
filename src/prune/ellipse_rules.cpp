// The ellipse sub-rules of the circle and ellipse rule set: each recognises a property of an
// ellipse's axes, vertices or centre symmetry that makes one constraint implied, and marks it PRUNED.
// They need the ellipse's existing centre point (a point sharing its location) and create nothing.

#include <initializer_list>

#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/circle_rule_set.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

bool is_kind(const ZRV2_g_node* g, int k) { return g != nullptr && g->kind() == k; }
bool is_point(const ZRV2_g_node* g) { return is_kind(g, kGKindPoint); }
bool is_line(const ZRV2_g_node* g) { return is_kind(g, kGKindLine); }
bool is_ellipse(const ZRV2_g_node* g) { return is_kind(g, kGKindEllipse); }
bool is_circle(const ZRV2_g_node* g) { return is_kind(g, kGKindCircle) || is_kind(g, kGKindFixedRadiusCircle); }
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) {
  return g != nullptr && of != nullptr && (g == of || same_identity_class(g, of));
}
bool concentric(ZRV2_g_node* a, ZRV2_g_node* b) { return a->same_location_class(b) != 0; }
bool parallel(ZRV2_g_node* a, ZRV2_g_node* b) { return a->same_direction_class(b) != 0; }
bool perpendicular(ZRV2_g_node* a, ZRV2_g_node* b) { return a->opposite_direction_class(b) != 0; }
// Along or across the ellipse's major axis.
bool aligned(ZRV2_g_node* g, ZRV2_g_node* e) { return parallel(g, e) || perpendicular(g, e); }
ZRV2_manager_globals* context_of(ZRV2_g_node* g) { return g != nullptr ? g->context : nullptr; }

void collect(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}
bool active(const ZRV2_h_node* link) { return link != nullptr && link->is_active(); }

ZRV2_d_node* known_coincident(ZRV2_g_node* g, ZRV2_g_node* other) {
  ZRV2_d_node* d = nullptr;
  return g != nullptr && other != nullptr && g->is_known_coincident(other, &d) ? d : nullptr;
}
bool is_known_coincident(ZRV2_g_node* g, ZRV2_g_node* other) {
  return g != nullptr && other != nullptr && g->is_known_coincident(other, nullptr);
}
// The link among `links` whose far end is in g's class, or null.
ZRV2_h_node* link_into_class(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* g) {
  for (std::size_t i = 0; i < links.count(); ++i)
    if (in_class_of(far_node(links.at(i)), g)) return links.at(i);
  return nullptr;
}
ZRV2_g_node* line_through(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** at_a = nullptr, ZRV2_d_node** at_b = nullptr) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, at_a, at_b) : nullptr;
}

void prune(ZRV2_d_node* d) {
  if (d != nullptr) d->release_with_status(PRUNED);
}
void same_kind_prune(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_node* leave) {
  if (d == nullptr) return;
  d->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(d, context, leave, nullptr);
}
void same_kind_prune_from(ZRV2_d_node* d, ZRV2_manager_globals* context, std::initializer_list<ZRV2_d_node*> from) {
  if (d == nullptr) return;
  d->release_with_status(PRUNED);
  ZRV2_stack<ZRV2_node> start;
  for (ZRV2_d_node* s : from)
    if (s != nullptr) start.push(s);
  zrv2_mirror_prune_same_kind(d, &start, context, 1);
}

ZRV2_g_node* centre_of(ZRV2_g_node* e) { return e->find_centre_point(0); }

}  // namespace

bool zrv2_ellipse_has_end_extension(ZRV2_g_node* e) {
  ZRV2_geometry* const geometry = e != nullptr ? e->geometry_object() : nullptr;
  return geometry != nullptr && (geometry->min_end_extension() != nullptr || geometry->max_end_extension() != nullptr);
}

void zrv2_prune_ellipse_antipode_on_concentric(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_g_node* const c0 = centre_of(e);
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> x;
  collect(e, COINCIDENT, x);
  for (std::size_t ix = 0; ix < x.count(); ++ix) {
    ZRV2_g_node* const p = far_node(x.at(ix));
    if (p == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> y;
    collect(p, COINCIDENT, y);
    for (std::size_t iy = 0; iy < y.count(); ++iy) {
      ZRV2_g_node* const l = far_node(y.at(iy));
      if (!is_line(l)) continue;
      ZRV2_stack<ZRV2_h_node> z;
      collect(l, COINCIDENT, z);
      if (link_into_class(z, c0) == nullptr) continue;  // L passes through the centre
      for (std::size_t iz = 0; iz < z.count(); ++iz) {
        ZRV2_g_node* const q = far_node(z.at(iz));
        if (q == nullptr || in_class_of(q, p) || link_into_class(x, q) == nullptr) continue;  // Q: P's antipode on E
        ZRV2_stack<ZRV2_h_node> on_q;
        collect(q, COINCIDENT, on_q);
        for (std::size_t iw = 0; iw < on_q.count(); ++iw) {
          ZRV2_g_node* const f = far_node(on_q.at(iw));
          if (!is_ellipse(f) || in_class_of(f, e) || !concentric(f, e)) continue;
          ZRV2_h_node* const y2 = link_into_class(y, f);
          if (y2 == nullptr) continue;
          ZRV2_d_node* const w = constraint_of(on_q.at(iw));
          same_kind_prune(w, context_of(e), constraint_of(y2));
          zrv2_mirror_prune_equal_distances_at(w, context_of(e), nullptr);
        }
      }
    }
  }
}

void zrv2_prune_ellipse_axis_contact(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_g_node* const c0 = centre_of(e);
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  collect(e, TANGENT, t);
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_g_node* const l = far_node(t.at(it));
    if (!is_line(l)) continue;
    ZRV2_stack<ZRV2_h_node> x;
    collect(e, COINCIDENT, x);
    for (std::size_t ix = 0; ix < x.count(); ++ix) {
      ZRV2_g_node* const p = far_node(x.at(ix));
      if (!is_point(p)) continue;
      ZRV2_d_node* k = nullptr;
      if (!p->is_known_coincident(l, &k)) continue;  // P: the contact of L
      ZRV2_stack<ZRV2_h_node> on_c0;
      collect(c0, COINCIDENT, on_c0);
      for (std::size_t im = 0; im < on_c0.count(); ++im) {
        ZRV2_g_node* const m = far_node(on_c0.at(im));
        if (!is_line(m) || !aligned(m, e) || !perpendicular(m, l)) continue;
        ZRV2_d_node* const pm = known_coincident(m, p);
        if (pm == nullptr) continue;
        same_kind_prune_from(pm, context_of(e), {constraint_of(x.at(ix)), constraint_of(on_c0.at(im)), k});
      }
    }
  }
}

// P2 is P1's antipode on E and its mirror image about the axis through the centre perpendicular to
// D: the incidence of P2 with E is implied.
void zrv2_prune_ellipse_mirrored_antipode(ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_g_node* d, ZRV2_g_node* c0,
                                          ZRV2_g_node* e) {
  if (p1 == nullptr || p2 == nullptr || d == nullptr || c0 == nullptr || e == nullptr) return;
  ZRV2_stack<ZRV2_h_node> symmetries;
  collect(p1, SYMMETRY, symmetries);
  while (ZRV2_h_node* const s = symmetries.pop()) {
    ZRV2_d_node* const sd = constraint_of(s);
    if (sd == nullptr || !in_class_of(s->star_partner(), p2)) continue;
    ZRV2_g_node* const axis = sd->star_end_forward();
    if (axis == nullptr || !perpendicular(axis, d) || !is_known_coincident(axis, c0)) continue;
    ZRV2_d_node* on_e = nullptr;
    if (p2->find_coincident_constraint(e, &on_e, nullptr) != 0) prune(on_e);
    return;
  }
}

void zrv2_prune_ellipse_parallel_tangents(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_g_node* const c0 = centre_of(e);
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> x;
  ZRV2_stack<ZRV2_h_node> t;
  collect(e, COINCIDENT, x);
  collect(e, TANGENT, t);
  if (x.count() < 2 || t.count() < 2) return;
  for (std::size_t i1 = 0; i1 < t.count(); ++i1) {
    ZRV2_g_node* const l1 = far_node(t.at(i1));
    if (!active(t.at(i1)) || !is_line(l1)) continue;
    for (std::size_t j1 = 0; j1 < x.count(); ++j1) {
      ZRV2_g_node* const p1 = far_node(x.at(j1));
      if (!active(x.at(j1)) || !is_point(p1)) continue;
      ZRV2_d_node* c1 = nullptr;
      if (!p1->is_known_coincident(l1, &c1)) continue;
      for (std::size_t i2 = 0; i2 < t.count() && active(x.at(j1)); ++i2) {
        ZRV2_g_node* const l2 = far_node(t.at(i2));
        if (!active(t.at(i2)) || !is_line(l2) || in_class_of(l2, l1) || !parallel(l2, l1)) continue;
        for (std::size_t j2 = 0; j2 < x.count() && active(x.at(j1)); ++j2) {
          ZRV2_g_node* const p2 = far_node(x.at(j2));
          if (!is_point(p2) || in_class_of(p2, p1)) continue;
          ZRV2_d_node* c2 = nullptr;
          if (!p2->is_known_coincident(l2, &c2) || c2 == nullptr) continue;
          ZRV2_g_node* const d = line_through(p1, p2);
          if (d == nullptr || !is_known_coincident(c0, d)) continue;
          same_kind_prune(c2, context_of(e), c1);
          zrv2_prune_ellipse_mirrored_antipode(p1, p2, d, c0, e);
        }
      }
    }
  }
}

void zrv2_prune_concentric_ellipse_vertex(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_g_node* const c0 = centre_of(e);
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  collect(e, TANGENT, t);
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_g_node* const f = far_node(t.at(it));
    if (!is_ellipse(f) || in_class_of(f, e) || !concentric(f, e) || !aligned(f, e)) continue;
    ZRV2_stack<ZRV2_h_node> x;
    collect(e, COINCIDENT, x);
    for (std::size_t ix = 0; ix < x.count(); ++ix) {
      ZRV2_g_node* const p = far_node(x.at(ix));
      if (!is_point(p) || !is_known_coincident(p, f)) continue;
      ZRV2_g_node* const axis = line_through(p, c0);
      if (axis == nullptr || !aligned(axis, e)) continue;
      same_kind_prune(constraint_of(t.at(it)), context_of(e), nullptr);
      break;
    }
  }
}

void zrv2_prune_ellipse_circle_antipode(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_g_node* const c0 = centre_of(e);
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> x;
  collect(e, COINCIDENT, x);
  for (std::size_t ix = 0; ix < x.count(); ++ix) {
    ZRV2_g_node* const p = far_node(x.at(ix));
    if (!is_point(p)) continue;
    ZRV2_stack<ZRV2_h_node> y;
    collect(p, COINCIDENT, y);
    if (y.count() < 2) continue;
    for (std::size_t iy = 0; iy < y.count(); ++iy) {
      ZRV2_g_node* const k = far_node(y.at(iy));
      if (!is_circle(k) || !concentric(k, e)) continue;
      ZRV2_stack<ZRV2_h_node> z;
      collect(k, COINCIDENT, z);
      if (z.count() < 2) continue;
      for (std::size_t iz = 0; iz < z.count(); ++iz) {
        ZRV2_g_node* const q = far_node(z.at(iz));
        if (!is_point(q) || in_class_of(q, p) || link_into_class(x, q) == nullptr) continue;
        ZRV2_g_node* const n = line_through(c0, p);
        if (n == nullptr) continue;
        prune(known_coincident(n, q));
      }
    }
  }
}
