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
#include "nodes/node_reads.h"
#include "prune/circle_rule_set.h"

using namespace zrv2_walk;

namespace {

// The sub-rule at a concentric contact needs at least this many tangencies and circles in the model.
constexpr int kConcentricContactMinimum = 3;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// Pointer equality is tried first, then the identity class, so two nodes standing for the same
// geometry count as one. A null g is never a member.
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) {
  return g != nullptr && (g == of || same_identity_class(g, of));
}
// The three relation tests call through their first argument, which must not be null; the rules
// below put a type test in front of them.
bool parallel(ZRV2_g_node* a, ZRV2_g_node* b) { return a->same_direction_class(b) != 0; }
bool perpendicular(ZRV2_g_node* a, ZRV2_g_node* b) { return a->opposite_direction_class(b) != 0; }
bool concentric(ZRV2_g_node* a, ZRV2_g_node* b) { return a->same_location_class(b) != 0; }

using zrv2_node_reads::context_of;

// Clears the list first, so a stack that is used again holds the links of the latest geometry and
// nothing older.
void plain(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}

// The TANGENT of `curve` into g's class, or null.
ZRV2_d_node* tangency(ZRV2_g_node* curve, ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>* collected = nullptr) {
  // A caller that already has the curve's tangencies can pass them as the collected list; with
  // null the finder works from the curve alone.
  ZRV2_h_node* link = nullptr;
  return zrv2_find_tangent_in_class(curve, g, &link, collected) != 0 ? constraint_of(link) : nullptr;
}

// The COINCIDENT of g into other's class, or null.
ZRV2_d_node* known_coincident(ZRV2_g_node* g, ZRV2_g_node* other) {
  ZRV2_d_node* d = nullptr;
  return g->find_coincident_constraint(other, &d, nullptr) != 0 ? d : nullptr;
}

// The widest of the release helpers: it follows mirror images of the same kind and also those
// among equal distances. same_kind_prune stops after the first group.
void mirror_prune(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_node* leave) {
  d->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(d, context, leave, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, leave);
}
void same_kind_prune(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_node* leave) {
  d->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(d, context, leave, nullptr);
}
// For configurations that rest on several constraints. Null entries are skipped, so a caller may
// pass the result of constraint_of unchecked.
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

// K is centred at P and passes through C0's centre, so it has C0's radius. The line F through that
// centre, parallel to the tangent L at P, then lies one radius from P and touches K. With C0 of
// radius 2 at the origin and P at (0,-2), L is y=-2 and F is y=0, at distance 2 from P. The
// tangency of K to F is released.
void zrv2_prune_circle_at_tangent_point(ZRV2_g_node* c0) {
  ZRV2_g_node* const centre = c0 != nullptr ? c0->find_centre_point(1) : nullptr;
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> s;
  // One list serves both inner searches: lines L and points P are told apart by type, and P must
  // also lie on L.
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
          // F must be a different line from L; a line in L's own class would be parallel to it
          // without being one radius away.
          if (!is_line(f) || in_class_of(f, l) || !parallel(f, l)) continue;
          ZRV2_stack<ZRV2_h_node> k_tangents;
          plain(k, TANGENT, k_tangents);
          for (std::size_t iy = 0; iy < k_tangents.count(); ++iy) {
            ZRV2_d_node* const y = constraint_of(k_tangents.at(iy));
            // Matched by class, so a tangency of K to another node of the same line as F is
            // released as well.
            if (y != nullptr && in_class_of(far_node(k_tangents.at(iy)), f)) mirror_prune(y, context_of(c0), nullptr);
          }
        }
      }
    }
  }
}

// A line L tangent to C0 and parallel to an axis A through C0's centre, mirrored about A onto L':
// the mirror image of C0 about A is C0 itself, so L' touches C0 too, and a tangency of C0 to L' is
// implied. Only tangencies with solution choice 0 (no side chosen) are read, since a chosen side
// need not be the mirrored one. No mirror images are pruned.
void zrv2_prune_mirrored_tangent_line(ZRV2_g_node* c0) {
  ZRV2_g_node* const centre = c0 != nullptr ? c0->find_centre_point(1) : nullptr;
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  // Collected once and also handed to the tangency search below, so the image is looked up among
  // these same tangencies.
  zrv2_collect_active_constraints_of_kind(c0, TANGENT, t);
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_d_node* const d = constraint_of(t.at(it));
    ZRV2_h_node* const first = d != nullptr ? d->first_link() : nullptr;
    ZRV2_g_node* const l = far_node(t.at(it));
    // The list is not refreshed after a release, so the state is read again here. This keeps a
    // pair from cancelling out: once L has released the tangency to its image, that tangency must
    // not serve as a premise when its own turn comes, or both would go and C0 would touch neither
    // line.
    if (first == nullptr || !first->is_active() || d->status == PRUNED || d->status == REDUNDANT) continue;
    if (d->choice_code != 0 || !is_line(l)) continue;
    ZRV2_stack<ZRV2_h_node> mirrors;
    plain(l, SYMMETRY, mirrors);
    for (std::size_t im = 0; im < mirrors.count(); ++im) {
      ZRV2_d_node* const symmetry = constraint_of(mirrors.at(im));
      ZRV2_g_node* const image = mirrors.at(im)->star_partner();
      ZRV2_g_node* const axis = symmetry != nullptr ? symmetry->star_end_forward() : nullptr;
      if (image == nullptr || axis == nullptr || in_class_of(image, l)) continue;
      // Both conditions are needed for the image to be a tangent by symmetry. With the centre at
      // the origin, the axis y=0 and L at y=3, the image is y=-3 and both lie 3 from the centre.
      if (known_coincident(centre, axis) == nullptr || !is_line(axis) || !parallel(l, axis)) continue;
      ZRV2_h_node* found = nullptr;
      if (zrv2_find_tangent_in_class(c0, image, &found, &t) == 0) continue;
      // The search may return the premise itself, which must stay.
      if (ZRV2_d_node* const implied = constraint_of(found); implied != nullptr && implied != d)
        implied->release_with_status(PRUNED);
    }
  }
}

// N runs through D's centre at right angles to L, and lies at C0's radius from E, which touches
// C0. That puts N through C0's centre, where D and L also pass, so D touches L there. For C0 of
// radius 2 at the origin: E is x=2, N is x=0, L is y=0 and D has radius 3 around (0,3). The
// tangency of D to L is released.
void zrv2_prune_tangent_at_centre_point(ZRV2_g_node* c0) {
  ZRV2_g_node* const centre = c0 != nullptr ? c0->find_centre_point(1) : nullptr;
  if (centre == nullptr) return;
  // The equality between C0 and its own centre stands for the radius. Its group owner is compared
  // with the owner of the distance between N and E; without a group there is nothing to compare
  // and the rule ends.
  ZRV2_d_node* const radius = zrv2_find_equal_d_node_between(c0, centre);
  ZRV2_g_node* const owner = radius != nullptr ? radius->get_equal_group_owner() : nullptr;
  if (owner == nullptr) return;
  ZRV2_stack<ZRV2_h_node> x;
  plain(centre, COINCIDENT, x);
  // D and L must both pass through the centre, so fewer than two incidences cannot match.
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
      // Belongs to one pair of D and L, and stops the search once their tangency is released, so
      // it is not released again through another N or E.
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
          // Sharing the group owner is what makes the distance equal to C0's radius; no values are
          // compared.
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

// L and M are the two parallel tangents of C0, and N crosses both at right angles, at P and Q.
// These are mirror images in the line through the centre parallel to L, so Q is as far from the
// centre as P and lies on K too. With C0 of radius 3 at the origin, P at (4,-3) and Q at (4,3),
// both are 5 away. Q's incidence with K is released and P's is kept.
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
      // P has to lie on L, K and N, so it needs three incidences. Q needs as many below, for N, K
      // and M.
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
              // M must be the opposite tangent. If L itself were accepted here, the argument about
              // two parallel tangents would have no second line.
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

using V = ZRV2_vector_2d;

// When there is no geometry object the default vector is returned.
V current_reference_point(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

// The length is checked before dividing. A zero direction makes every projection on it zero, and
// the side test in contact_beyond_centre then passes.
V unit_direction(ZRV2_g_node* line) {
  V d;
  if (ZRV2_geometry* const geometry = line != nullptr ? line->geometry_object() : nullptr)
    geometry->reference_direction(d, 1);
  const double n = std::hypot(d.x, d.y);
  return n > 0.0 ? V(d.x / n, d.y / n) : V(0.0, 0.0);
}

// The help point that tangency d keeps on `circle`, when it keeps one there.
bool help_point_on(ZRV2_d_node* d, ZRV2_g_node* circle, V& out) {
  // Leaves out as it was when it returns false, so a caller's preset value survives.
  ZRV2_geometry* const geometry = circle != nullptr ? circle->geometry_object() : nullptr;
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  if (geometry == nullptr || data == nullptr || data->has_help_point_on(geometry) == 0) return false;
  data->help_point_position_on(out, geometry);
  return true;
}

// Signed length of a - b along u; u is expected to have length one.
double along(const V& a, const V& b, const V& u) { return (a.x - b.x) * u.x + (a.y - b.y) * u.y; }

// The tangency `m` touches `circle` (centre o) on the far side of o from q along u: its help point h
// on the circle has (h - o).u and (o - q).u of one sign. A tangency without a help point there passes.
bool contact_beyond_centre(ZRV2_d_node* m, ZRV2_g_node* circle, const V& o, const V& q, const V& u) {
  // With o at the origin, q at (1,0) and u as (1,0), a help point at (-1,0) gives -1 times -1,
  // which is 1, and passes. At (1,0) the product is -1 and the contact is rejected as lying on q's
  // side. This compares current positions, unlike the class tests around it.
  V h;
  if (!help_point_on(m, circle, h)) return true;
  return along(h, o, u) * along(o, q, u) >= 0.0;
}

}  // namespace

// Circles C0 and D through a common point P2, a line L through P2 meeting C0 again at P3 and D
// again at O, and the tangents M of C0 at P3 and R of D at O parallel: the homothety about P2 that
// takes C0 onto D takes M onto R only when the circles touch at P2, so the tangency of C0 and D is
// implied and released PRUNED (no mirror images).
void zrv2_prune_tangent_circles_by_chord(ZRV2_g_node* c0) {
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  ZRV2_stack<ZRV2_h_node> x;
  plain(c0, TANGENT, t);
  plain(c0, COINCIDENT, x);
  // C0 needs tangencies to both D and M, and the points P2 and P3 on it.
  if (t.count() < 2 || x.count() < 2) return;
  const V o = current_reference_point(c0);
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_d_node* const td = constraint_of(t.at(it));
    ZRV2_g_node* const d = far_node(t.at(it));
    if (td == nullptr || !is_circle(d)) continue;
    // The contact of C0 and D is the origin of both side checks below. It is read once for each
    // candidate D.
    V q(0.0, 0.0);
    help_point_on(td, c0, q);
    const V o2 = current_reference_point(d);
    bool done = false;
    for (std::size_t ip2 = 0; ip2 < x.count() && !done; ++ip2) {
      ZRV2_g_node* const p2 = far_node(x.at(ip2));
      if (!is_point(p2) || known_coincident(p2, d) == nullptr) continue;
      ZRV2_stack<ZRV2_h_node> on_p2;
      plain(p2, COINCIDENT, on_p2);
      // P2 lies on C0, D and L, hence three. L in turn has to carry P2, P3 and O.
      if (on_p2.count() < 3) continue;
      for (std::size_t il = 0; il < on_p2.count() && !done; ++il) {
        ZRV2_g_node* const l = far_node(on_p2.at(il));
        if (!is_line(l)) continue;
        ZRV2_stack<ZRV2_h_node> on_l;
        plain(l, COINCIDENT, on_l);
        if (on_l.count() < 3) continue;
        const V u = unit_direction(l);
        for (std::size_t ip3 = 0; ip3 < on_l.count() && !done; ++ip3) {
          ZRV2_g_node* const p3 = far_node(on_l.at(ip3));
          if (!is_point(p3) || in_class_of(p3, p2) || known_coincident(p3, c0) == nullptr) continue;
          ZRV2_stack<ZRV2_h_node> on_p3;
          plain(p3, COINCIDENT, on_p3);
          if (on_p3.count() < 2) continue;
          for (std::size_t im = 0; im < on_p3.count() && !done; ++im) {
            ZRV2_g_node* const m = far_node(on_p3.at(im));
            ZRV2_d_node* const m_touch = is_line(m) ? tangency(c0, m) : nullptr;
            // Take P2 at the origin, C0 of radius 1 around (-1,0) and D of radius 2 around (2,0),
            // with L as y=0. Then P3 is (-2,0), O is (4,0), and the tangents x=-2 and x=4 are
            // parallel. M touches C0 beyond its centre as seen from P2, and the same check is made
            // for R on D.
            if (m_touch == nullptr || !contact_beyond_centre(m_touch, c0, o, q, u)) continue;
            for (std::size_t io = 0; io < on_l.count() && !done; ++io) {
              ZRV2_g_node* const pt = far_node(on_l.at(io));
              if (!is_point(pt) || in_class_of(pt, p2) || in_class_of(pt, p3) || known_coincident(pt, d) == nullptr)
                continue;
              ZRV2_stack<ZRV2_h_node> on_o;
              plain(pt, COINCIDENT, on_o);
              if (on_o.count() < 2) continue;
              for (std::size_t ir = 0; ir < on_o.count() && !done; ++ir) {
                ZRV2_g_node* const r = far_node(on_o.at(ir));
                if (!is_line(r) || !parallel(r, m)) continue;
                ZRV2_d_node* const r_touch = tangency(d, r);
                if (r_touch == nullptr || !contact_beyond_centre(r_touch, d, o2, q, u)) continue;
                // Setting done ends the nested searches for this D, so the tangency is released at
                // most once here. The outer loop goes on with the next circle touching C0.
                td->release_with_status(PRUNED);
                done = true;
              }
            }
          }
        }
      }
    }
  }
}

// D touches the concentric circles C0 and E, so its contacts with them lie on one line through the
// common centre. K, on D and E, fixes that axis; H is the contact with C0, and a line L through H
// at right angles to the axis must touch C0. Example: C0 and E of radius 1 and 3, D of radius 1
// around (2,0), K at (3,0), H at (1,0), L as x=1. The tangency of C0 to L is released.
void zrv2_prune_tangent_at_concentric_contact(ZRV2_g_node* c0) {
  if (c0 == nullptr || c0->global_data == nullptr) return;
  // The pattern itself holds three circles (C0, D, E) and three tangencies (C0 to D, D to E, C0 to
  // L), so a smaller model can be turned away before collecting links.
  if (c0->global_data->tangents < kConcentricContactMinimum || c0->global_data->circles < kConcentricContactMinimum)
    return;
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
    // D must carry the points H and K and touch both C0 and E.
    if (x.count() < 2 || d_tangents.count() < 2) continue;
    for (std::size_t iu = 0; iu < d_tangents.count(); ++iu) {
      ZRV2_g_node* const e = far_node(d_tangents.at(iu));
      // E has to be a different circle from C0 at the same centre; with C0 itself there would be
      // no second contact to fix the axis.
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
            // The mirror search starts from the two circle tangencies that imply this one, C0 to D
            // and D to E.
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
    // One of these is the tangency to C0 itself, so a second circle needs at least one more.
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

// L touches C0 at P, so the normal N there runs through the centre. M crosses N at right angles at
// Q, a point of the concentric circle K, and therefore touches K. With C0 of radius 2 at the
// origin and P at (2,0), N is y=0; Q at (5,0) on K of radius 5 gives M as x=5. K's tangency to M
// is released and C0's tangency to L is the premise.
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
      // The tangencies of C0 are already collected in t and passed along, so they serve for each
      // line through each point.
      ZRV2_d_node* const s = is_line(l) ? tangency(c0, l, &t) : nullptr;
      if (s == nullptr) continue;
      for (std::size_t in = 0; in < on_p.count(); ++in) {
        ZRV2_g_node* const n = far_node(on_p.at(in));
        if (!is_line(n) || !perpendicular(n, l)) continue;
        ZRV2_stack<ZRV2_h_node> on_n;
        plain(n, COINCIDENT, on_n);
        for (std::size_t iq = 0; iq < on_n.count(); ++iq) {
          ZRV2_g_node* const q = far_node(on_n.at(iq));
          // P lies on C0, while Q must belong to another circle around the same centre, so the
          // same point cannot serve as both.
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
              // Each line through Q at right angles to N is examined, and there is no early exit
              // after a release.
              if (ZRV2_d_node* const kt = tangency(k, m, &k_tangents)) same_kind_prune(kt, context_of(c0), s);
            }
          }
        }
      }
    }
  }
}
