// Points on a circle and a line (sub-rules of the circle rule set, run per point cluster): two
// circles touching at a point of their line of centres, two circles touching one line at one point,
// both centres on the normal at a contact point, and a right angle inscribed in a semicircle. Each
// releases the one constraint its theorem makes implied; two of them push what they release on the
// driver's release stacks so that later sub-rules of the run still see it.

#include <cmath>

#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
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

// The relation bit of identity links, for the search of a fixed geometry in a cluster.
constexpr int kIdentityRelation = ZRV2_d_node::kRelationIdentity;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
// A null g counts as no match, so callers can pass the far end of a link unchecked. The pointer
// comparison settles the same object before the identity class is asked.
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) {
  return g != nullptr && (g == of || same_identity_class(g, of));
}
// Matches by location class, so g need not be the circle's own centre point.
bool at_centre_of(ZRV2_g_node* g, ZRV2_g_node* circle) { return g != nullptr && g->same_location_class(circle) != 0; }

using zrv2_node_reads::context_of;

// The stack is emptied first, so it holds the links of this one query and not a running total.
void plain(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}
// Released constraints included (their status still lets them count).
void with_released(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  zrv2_collect_active_constraints_of_kind(g, kind, out);
}

// Follow-up to a release: the same-kind pass runs first, then the equal-distance pass, both from
// the same start. Two of the rules here pass a null start, the third a constraint of its figure.
void mirror_prune(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_node* start) {
  zrv2_mirror_prune_same_kind_at(d, context, start, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, start);
}

// Also used for a plain point such as p, since it only reads the reference point. A null g or one
// without a geometry object gives back c as constructed, with no sign of failure.
V centre_of(ZRV2_g_node* g) {
  V c;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(c, 1);
  return c;
}

// Both centres on one side of p along the line (the circles touch internally at p).
bool zrv2_centres_same_side_along_line(ZRV2_g_node* c0, ZRV2_g_node* r, ZRV2_g_node* p, ZRV2_g_node* l) {
  // Measures both centres from p along the direction of l and compares the signs through the
  // product of the two offsets.
  V d;
  if (ZRV2_geometry* const geometry = l->geometry_object()) geometry->reference_direction(d, 1);
  // A unit direction turns a and b into lengths that can be held against the resolution. A zero
  // direction stays as it is, which avoids the division.
  const double n = std::hypot(d.x, d.y);
  if (n > 0.0) d = V(d.x / n, d.y / n);
  const V at = centre_of(p);
  const V o0 = centre_of(c0);
  const V o1 = centre_of(r);
  const double a = (o0.x - at.x) * d.x + (o0.y - at.y) * d.y;
  const double b = (o1.x - at.x) * d.x + (o1.y - at.y) * d.y;
  const double linear = zrv2_linear_resolution(p->context);
  // The product of two lengths needs the squared resolution. Offsets 2 and 5 give 10, the same
  // side; 2 and -5 give -10, opposite sides. A centre practically at p gives a product near zero
  // and does not count as the same side.
  return a * b > linear * linear;
}

// r ties p to the circle c0 and s ties p to the line l. When l runs through both centres, the
// tangent circles can touch only on l, so p on both circles and on l says one thing too many. At
// most one constraint is released per call.
int zrv2_prune_point_at_circle_contact(ZRV2_g_node* p, ZRV2_h_node* r, ZRV2_h_node* s) {
  ZRV2_g_node* const c0 = far_node(r);
  ZRV2_g_node* const l = far_node(s);
  ZRV2_stack<ZRV2_h_node> on_l;
  plain(l, COINCIDENT, on_l);
  bool through_c0 = false;
  for (std::size_t i = 0; i < on_l.count() && !through_c0; ++i) through_c0 = at_centre_of(far_node(on_l.at(i)), c0);
  if (!through_c0) return 0;
  ZRV2_stack<ZRV2_h_node> tangents;
  // Tangencies are gathered with released ones included, so the figure is still found when an
  // earlier sub-rule has already released the tangency between the circles.
  with_released(c0, TANGENT, tangents);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const other = far_node(tangents.at(i));
    if (!is_circle(other)) continue;
    ZRV2_stack<ZRV2_h_node> on_other;
    plain(other, COINCIDENT, on_other);
    for (std::size_t j = 0; j < on_other.count(); ++j) {
      if (!in_class_of(far_node(on_other.at(j)), p)) continue;
      for (std::size_t k = 0; k < on_l.count(); ++k) {
        if (!at_centre_of(far_node(on_l.at(k)), other)) continue;
        // Internal contact gives up p on c0, external contact gives up p on l. With centres at 2
        // and 5 from p, r goes; with centres at 2 and -5, s goes.
        ZRV2_d_node* const goes = constraint_of(zrv2_centres_same_side_along_line(c0, other, p, l) ? r : s);
        // A refused release ends the search with 0, and no further candidate circle is tried.
        if (goes == nullptr || goes->release_with_status(PRUNED) == 0) return 0;
        mirror_prune(goes, context_of(p), nullptr);
        return 1;
      }
    }
  }
  return 0;
}

// If c0 and another circle both pass through p and both touch l there, they share a tangent at p
// and so touch each other. The explicit tangency between the two circles is then implied and is
// what gets released.
int zrv2_prune_circles_touching_line_at_point(ZRV2_g_node* p, ZRV2_h_node* r, ZRV2_h_node* s,
                                              ZRV2_stack<ZRV2_d_node>* first) {
  ZRV2_g_node* const c0 = far_node(r);
  ZRV2_g_node* const l = far_node(s);
  ZRV2_stack<ZRV2_h_node> tangents;
  plain(c0, TANGENT, tangents);
  // The figure needs two tangencies at c0: one to l and one to the other circle.
  if (tangents.count() < 2) return 0;
  int result = 0;
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    if (!in_class_of(far_node(tangents.at(i)), l)) continue;
    for (std::size_t j = 0; j < tangents.count(); ++j) {
      ZRV2_h_node* const u = tangents.at(j);
      ZRV2_g_node* const other = far_node(u);
      ZRV2_d_node* const ud = constraint_of(u);
      // The list was taken before any release in this loop, so a link may have gone inactive since
      // and is tested again here.
      if (ud == nullptr || !u->is_active() || !is_circle(other)) continue;
      ZRV2_stack<ZRV2_h_node> around;
      // One query fetches both kinds, because the other circle must be shown to touch l and to
      // pass through p.
      other->collect_constraints_of_kinds(TANGENT, COINCIDENT, around);
      bool touches_l = false;
      bool through_p = false;
      for (std::size_t k = 0; k < around.count(); ++k) {
        touches_l = touches_l || in_class_of(far_node(around.at(k)), l);
        through_p = through_p || in_class_of(far_node(around.at(k)), p);
      }
      if (!touches_l || !through_p) continue;
      ud->release_with_status(PRUNED);
      if (first != nullptr) first->push(ud);
      mirror_prune(ud, context_of(p), nullptr);
      result = 1;
      // Leaves only the inner loop; a further tangency of c0 to a member of l's class starts a new
      // search.
      break;
    }
  }
  return result;
}

// A circle touching l at p has its centre on the normal to l at p. With both circles doing so, a
// line m square to l through one centre is that normal and holds the other centre too, so one of
// the two centre coincidences is spare.
int zrv2_prune_centres_on_common_normal(ZRV2_g_node* p, ZRV2_h_node* r, ZRV2_h_node* s,
                                        const ZRV2_stack<ZRV2_h_node>& at_p, ZRV2_stack<ZRV2_d_node>* second) {
  ZRV2_g_node* const c0 = far_node(r);
  ZRV2_g_node* const l = far_node(s);
  ZRV2_g_node* const centre = c0->find_centre_point(1);
  if (centre == nullptr) return 0;
  int result = 0;
  ZRV2_stack<ZRV2_h_node> tangents;
  plain(c0, TANGENT, tangents);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    if (!in_class_of(far_node(tangents.at(i)), l)) continue;
    for (std::size_t b = 0; b < at_p.count(); ++b) {
      ZRV2_g_node* const other = far_node(at_p.at(b));
      // at_p is the caller's list, taken before the earlier rules ran, so the link's state is
      // checked again. A member of c0's class would pair the circle with itself.
      if (!at_p.at(b)->is_active() || !is_circle(other) || in_class_of(other, c0)) continue;
      ZRV2_stack<ZRV2_h_node> other_tangents;
      plain(other, TANGENT, other_tangents);
      for (std::size_t v = 0; v < other_tangents.count(); ++v) {
        ZRV2_g_node* const touched = far_node(other_tangents.at(v));
        // Touching c0 serves as well as touching l: two circles that touch and share p touch at p,
        // and there c0 already has l as its tangent.
        if (!in_class_of(touched, l) && !in_class_of(touched, c0)) continue;
        ZRV2_stack<ZRV2_h_node> on_centre;
        plain(centre, COINCIDENT, on_centre);
        for (std::size_t w = 0; w < on_centre.count(); ++w) {
          ZRV2_g_node* const m = far_node(on_centre.at(w));
          if (!is_line(m) || m->opposite_direction_class(l) == 0) continue;
          ZRV2_stack<ZRV2_h_node> on_m;
          plain(m, COINCIDENT, on_m);
          for (std::size_t q = 0; q < on_m.count(); ++q) {
            ZRV2_g_node* const g = far_node(on_m.at(q));
            if (!on_m.at(q)->is_active() || g == nullptr || !at_centre_of(g, other)) continue;
            ZRV2_g_node* fixed = nullptr;
            {
              // The block ends the flag's life before any release or mirror pass starts. Without a
              // usable flag no search is made, fixed stays null and the choice falls on qd.
              ZRV2_auto_reset_flag mark(g);
              if (usable(mark)) fixed = g->find_fixed_along_mask(kIdentityRelation, mark);
            }
            ZRV2_d_node* const wd = constraint_of(on_centre.at(w));
            ZRV2_d_node* const qd = constraint_of(on_m.at(q));
            // When a fixed geometry is found in the class of the other centre, that centre keeps
            // its place on m and the coincidence of c0's centre goes instead.
            ZRV2_d_node* const goes = fixed != nullptr ? wd : qd;
            if (goes == nullptr) continue;
            goes->release_with_status(PRUNED);
            if (second != nullptr) second->push(goes);
            if (qd != nullptr) mirror_prune(qd, context_of(p), wd);
            result = 1;
          }
        }
      }
    }
  }
  return result;
}

}  // namespace

// Pairs each active circle through p with the active lines through p and runs the three rules on
// the pair. The order matters, since the first rule may release one of the two links the others
// build on.
int zrv2_prune_point_circle_line(ZRV2_g_node* p, ZRV2_stack<ZRV2_d_node>* first_released,
                                 ZRV2_stack<ZRV2_d_node>* second_released) {
  if (p == nullptr) return 0;
  int result = 0;
  ZRV2_stack<ZRV2_h_node> a;
  plain(p, COINCIDENT, a);
  for (std::size_t i = 0; i < a.count(); ++i) {
    ZRV2_h_node* const r = a.at(i);
    if (!r->is_active() || !is_circle(far_node(r))) continue;
    ZRV2_stack<ZRV2_h_node> b;
    // Collected anew for each circle, because releases made for an earlier circle change what p
    // still has, and because the pop loop uses the stack up.
    plain(p, COINCIDENT, b);
    while (ZRV2_h_node* s = b.pop()) {
      if (s == r || !s->is_active() || !is_line(far_node(s))) continue;
      result |= zrv2_prune_point_at_circle_contact(p, r, s);
      if (!r->is_active() || !s->is_active()) continue;
      result |= zrv2_prune_circles_touching_line_at_point(p, r, s, first_released);
      result |= zrv2_prune_centres_on_common_normal(p, r, s, a, second_released);
    }
  }
  return result;
}

// p and n are the ends of a diameter: both lie on c0 and on l1, which runs through the centre. For
// a third point q on c0, the line j square to pq at q must pass through n. With radius 5, p
// (-5,0), n (5,0) and q (3,4), the directions (8,4) and (2,-4) have dot product 16 - 16 = 0.
void zrv2_prune_thales_point(ZRV2_g_node* p) {
  if (p == nullptr) return;
  ZRV2_stack<ZRV2_h_node> a;
  with_released(p, COINCIDENT, a);
  // p needs three coincidences: with the circle, with the diameter line l1 and with the second
  // line v.
  if (a.count() < 3) return;
  for (std::size_t iq = 0; iq < a.count(); ++iq) {
    ZRV2_g_node* const l1 = far_node(a.at(iq));
    if (!is_line(l1)) continue;
    ZRV2_stack<ZRV2_h_node> b;
    with_released(l1, COINCIDENT, b);
    for (std::size_t ip = 0; ip < a.count(); ++ip) {
      ZRV2_g_node* const c0 = far_node(a.at(ip));
      if (!a.at(ip)->is_active() || !is_circle(c0)) continue;
      for (std::size_t i1 = 0; i1 < b.count(); ++i1) {
        ZRV2_g_node* const centre = far_node(b.at(i1));
        if (centre == nullptr || in_class_of(centre, p) || !at_centre_of(centre, c0)) continue;
        for (std::size_t i2 = 0; i2 < b.count(); ++i2) {
          ZRV2_g_node* const n = far_node(b.at(i2));
          if (n == nullptr || in_class_of(n, p) || in_class_of(n, centre)) continue;
          ZRV2_stack<ZRV2_h_node> x;
          // Only plain coincidences count for n and q on the circle, while those on the diameter
          // line may already be released.
          plain(c0, COINCIDENT, x);
          bool n_on_c0 = false;
          for (std::size_t ix = 0; ix < x.count() && !n_on_c0; ++ix) n_on_c0 = in_class_of(far_node(x.at(ix)), n);
          if (!n_on_c0) continue;
          for (std::size_t iu = 0; iu < a.count(); ++iu) {
            ZRV2_g_node* const v = far_node(a.at(iu));
            if (!a.at(iu)->is_active() || !is_line(v) || in_class_of(v, l1)) continue;
            for (std::size_t ix2 = 0; ix2 < x.count(); ++ix2) {
              ZRV2_g_node* const q = far_node(x.at(ix2));
              if (q == nullptr || in_class_of(q, p) || in_class_of(q, n)) continue;
              ZRV2_stack<ZRV2_h_node> y;
              plain(q, COINCIDENT, y);
              for (std::size_t iy1 = 0; iy1 < y.count(); ++iy1) {
                if (!in_class_of(far_node(y.at(iy1)), v)) continue;
                for (std::size_t iy2 = 0; iy2 < y.count(); ++iy2) {
                  ZRV2_g_node* const j = far_node(y.at(iy2));
                  if (!is_line(j) || j->opposite_direction_class(v) == 0) continue;
                  ZRV2_stack<ZRV2_h_node> z;
                  plain(j, COINCIDENT, z);
                  for (std::size_t iz = 0; iz < z.count(); ++iz) {
                    ZRV2_d_node* const zd = constraint_of(z.at(iz));
                    if (zd == nullptr || !in_class_of(far_node(z.at(iz)), n)) continue;
                    // n on j is the implied constraint; the circle, the diameter and the right
                    // angle at q stay.
                    zd->release_with_status(PRUNED);
                    ZRV2_stack<ZRV2_node> start;
                    // The mirror passes start from the five coincidences that carry the figure: p,
                    // the centre and n on l1, then q on v and on j. Links without a constraint are
                    // left out.
                    for (ZRV2_h_node* link : {a.at(iq), b.at(i1), b.at(i2), y.at(iy1), y.at(iy2)})
                      if (ZRV2_d_node* const d = constraint_of(link)) start.push(d);
                    zrv2_mirror_prune_same_kind(zd, &start, context_of(p), 1);
                    zrv2_mirror_prune_equal_distances(zd, &start, context_of(p));
                  }
                }
              }
            }
          }
        }
      }
    }
  }
}
