// Sub-rules of the tangency-configuration tail rule over equal circles and their common tangents:
// two equal circles touching one geometry, touching a circle and a line through its centre, sitting
// in the corners of two perpendicular lines, passing through each other's centres, or with their
// radii swapped between two parallel or concentric geometries. Each releases (PRUNED) the TANGENT or
// COINCIDENT that the rest implies, then the mirror images of it. Which side of a centre a contact
// lies on is read from current positions.

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/queries/help_point_placement.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/circle_tangency_equal_circles.h"
#include "prune/circle_tangency_subrules.h"
#include "prune/constraint_link_record.h"
#include "prune/equal_distance_common.h"
#include "resolve/resolve_record.h"

using namespace zrv2_eqd;

namespace {

// The relation bit that gathers a circle's concentric group (a constraint kind is no relation bit).
constexpr int kConcentricRelation = ZRV2_d_node::kRelationLocation;

// A null on either side counts as no match, which spares the callers a separate check before the
// class test.
bool same_defining_class(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_defining_class(b) != 0;
}

// The described link: its first geometry's contact point and centre.
struct Contact {
  // Stays false until the point and the centre are both filled in. The tests below check it before
  // they read either vector.
  bool ok = false;
  V point;
  V centre;
};

// The order of the geometries in the record matters: the point and the centre both belong to
// geometry_a, so swapping the two describes the same contact from the other geometry's side. A
// missing geometry, or a pair that the closest-point search reports as unsupported, leaves ok
// false, and the caller then treats the configuration as not proven.
Contact contact_of(const ZRV2_resolve_record& r) {
  Contact c;
  if (r.geometry_a == nullptr || r.geometry_b == nullptr) return c;
  if (r.data != nullptr && r.data->has_help_point_on(r.geometry_a) != 0) {
    zrv2_dimension_point_position(c.point, r.geometry_a, r.data);
  } else {
    // Not read after the call; c.point is the result that is kept.
    V on_other(1.0, 0.0);
    int unsupported = 0;
    zrv2_closest_points(on_other, c.point, r.geometry_a, r.geometry_b, &unsupported);
    if (unsupported != 0) return c;
  }
  r.geometry_a->circle_center(c.centre, 1);
  c.ok = true;
  return c;
}

// The record starts with null geometries, so if the description leaves either of them unset,
// contact_of returns a contact that is not ok and nothing is released on its account.
ZRV2_resolve_record described(ZRV2_h_node* link) {
  ZRV2_resolve_record r(nullptr, nullptr, nullptr);
  zrv2_describe_constraint_link(link, &r);
  return r;
}

// Scaled to length one so that the dot product of two such directions is the cosine of the angle
// between them and can be compared with an angular tolerance, whatever the radii are.
V unit_from(const Contact& c) {
  V u;
  V::unit(u, minus(c.point, c.centre));
  return u;
}

double angular_of_record(const ZRV2_resolve_record& r) {
  return zrv2_angular_resolution(r.geometry_a != nullptr ? r.geometry_a->context : nullptr);
}

// The mirror images are followed only after x itself was released; when the release does not
// return 1 they stay as they are and the caller counts nothing. The start list holds the
// constraints that imply x, and both mirror searches receive it.
int prune_with_mirrors(ZRV2_d_node* x, ZRV2_stack<ZRV2_node>& start, ZRV2_manager_globals* context) {
  if (x->release_with_status(PRUNED) != 1) return 0;
  zrv2_mirror_prune_same_kind(x, &start, context, 1);
  zrv2_mirror_prune_equal_distances(x, &start, context);
  return 1;
}
// The same sequence for a single implying constraint. The start may be null, as it is for the
// corner rule, which names no implying constraint.
int prune_with_mirrors_at(ZRV2_d_node* x, ZRV2_node* start, ZRV2_manager_globals* context) {
  if (x->release_with_status(PRUNED) != 1) return 0;
  zrv2_mirror_prune_same_kind_at(x, context, start, nullptr);
  zrv2_mirror_prune_equal_distances_at(x, context, start);
  return 1;
}

// The link at the far end of a collected link (the constraint seen from its other geometry).
ZRV2_h_node* partner_of(ZRV2_h_node* link) { return link != nullptr ? link->partner : nullptr; }

}  // namespace

// ---- contact tests ----

bool zrv2_contacts_agree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3,
                         const ZRV2_resolve_record& r4) {
  // A contact that could not be found makes this false, so the doubtful case keeps its constraint.
  // With centre-to-contact vectors (0,-2) and (0,-2) the product is 4 and the pair agrees; with
  // (0,-2) and (0,2) it is -4 and it does not.
  const Contact c1 = contact_of(r1), c2 = contact_of(r2), c3 = contact_of(r3), c4 = contact_of(r4);
  if (!c1.ok || !c2.ok || !c3.ok || !c4.ok) return false;
  return dot(minus(c1.point, c1.centre), minus(c2.point, c2.centre)) >= 0.0 &&
         dot(minus(c3.point, c3.centre), minus(c4.point, c4.centre)) >= 0.0;
}

bool zrv2_contacts_disagree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3,
                            const ZRV2_resolve_record& r4) {
  // Not the negation of zrv2_contacts_agree: both are false when a contact is missing or when the
  // two pairs differ, and a product of exactly zero passes in either test.
  const Contact c1 = contact_of(r1), c2 = contact_of(r2), c3 = contact_of(r3), c4 = contact_of(r4);
  if (!c1.ok || !c2.ok || !c3.ok || !c4.ok) return false;
  return dot(minus(c1.point, c1.centre), minus(c2.point, c2.centre)) <= 0.0 &&
         dot(minus(c3.point, c3.centre), minus(c4.point, c4.centre)) <= 0.0;
}

bool zrv2_corner_tangency_implied(const ZRV2_resolve_record& a1, const ZRV2_resolve_record& b1,
                                  const ZRV2_resolve_record& a2, const ZRV2_resolve_record& b2,
                                  const ZRV2_resolve_record& ab, const ZRV2_resolve_record& ba) {
  const Contact ca1 = contact_of(a1), cb1 = contact_of(b1), ca2 = contact_of(a2), cb2 = contact_of(b2);
  const Contact cab = contact_of(ab), cba = contact_of(ba);
  if (!ca1.ok || !cb1.ok || !ca2.ok || !cb2.ok || !cab.ok || !cba.ok) return false;
  const double t = angular_of_record(a1);
  const double d1 = dot(unit_from(ca1), unit_from(cb1));
  const double d2 = dot(unit_from(ca2), unit_from(cb2));
  // Measured between the circles themselves: -1 for an external contact, where the centres lie on
  // opposite sides of the touching point, and 1 for an internal one. In the example above the
  // circles meet at (1,0) and g is -1, so the tangency is implied.
  const double g = dot(unit_from(cab), unit_from(cba));
  const bool across1 = d1 <= -t;
  const bool across2 = d2 <= -t;
  if (across1 && across2) return false;    // opposite corners
  if (across1 != across2) return g <= -t;  // neighbouring corners: an external contact
  return g > -t;                           // one corner: an internal contact
}

bool zrv2_tangent_mirrored_across_line(ZRV2_g_node* l, const ZRV2_resolve_record& al, const ZRV2_resolve_record& bl,
                                       const ZRV2_resolve_record& ak, const ZRV2_resolve_record& bk) {
  if (l == nullptr) return false;
  const V p = line_point_of(l);
  const V u = line_direction_of(l);
  const double e = linear_of(l);
  // Signed offset of a point from L. The products below use its sign to tell on which side of L a
  // point lies.
  const auto s = [&](const V& x) { return cross(minus(x, p), u); };
  const Contact cal = contact_of(al), cbl = contact_of(bl), cak = contact_of(ak), cbk = contact_of(bk);
  if (!cal.ok || !cbl.ok || !cak.ok || !cbk.ok) return false;
  // Centres at offsets 2 and -2 give -4 and pass; 2 and 2 give 4 and go on to the later tests.
  // Comparing with e*e instead of zero also lets through offsets that are within the linear
  // tolerance.
  if (s(cal.centre) * s(cbl.centre) < e * e) return true;
  // Touching L at one point, the two circles are each other's image across the normal there.
  if (V::length(minus(cal.point, cbl.point)) < e) return true;
  // Swapping the geometries puts K first, so these contacts give the touching points on K and K's
  // own centre, while cak and cbk give the points on A and B.
  const Contact kak = contact_of(ZRV2_resolve_record(ak.geometry_b, ak.geometry_a, ak.data));
  const Contact kbk = contact_of(ZRV2_resolve_record(bk.geometry_b, bk.geometry_a, bk.data));
  if (kak.ok && kbk.ok && s(kak.point) * s(kbk.point) < e * e) return true;
  // The same side test with the touching points taken on A and B, which still works when the
  // contacts seen from K could not be found.
  if (s(cak.point) * s(cbk.point) < e * e) return true;
  V n;
  V::perpendicular(u, n);
  const V c = kak.ok ? kak.centre : cak.centre;
  // Reached when both centres lie on one side of L. The cross products with the normal measure how
  // far each centre lies along L from K's centre; their common sign convention cancels in the
  // product. Distances 3 and 5 give 15 and pass, 3 and -3 give -9 and fail.
  return cross(minus(cal.centre, c), n) * cross(minus(cbl.centre, c), n) > e * e;
}

// ---- the three tests of two equal circles touching one geometry ----

// The tangencies of A are passed in (already gathered by the caller) in place of A itself.
int zrv2_equal_tangents_through_parallel(ZRV2_g_node* /*a*/, ZRV2_g_node* b, ZRV2_g_node* x,
                                         ZRV2_stack<ZRV2_node>& start, const Links& tangents_of_a) {
  // A touches X and also Y, a different geometry of X's defining class. If B, which has A's
  // radius, touches Y as well, its contact with X follows. The first such Y settles the answer.
  for (const Link& ay : tangents_of_a) {
    ZRV2_g_node* const y = ay.far;
    if (one_class(y, x) || !same_defining_class(y, x)) continue;
    for (const Link& yb : links_of(y, TANGENT)) {
      if (!one_class(yb.far, b)) continue;
      // Pushed only once the whole pattern is found, so a failed test leaves the list empty for
      // the next one.
      start.push(ay.d);
      start.push(yb.d);
      return 1;
    }
  }
  return 0;
}

// Works through the centres: when A's centre and a member of B's concentric group both lie on a Y
// of X's defining class, the two centres keep the same distance from X, and equal radii then make
// both circles touch it. No constraint is put on a start list here.
int zrv2_equal_tangents_centres_aligned(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x) {
  ZRV2_g_node* const ca = centre_of(a);
  if (ca == nullptr) return 0;
  for (const Link& k : links_of(ca, COINCIDENT)) {
    ZRV2_g_node* const y = k.far;
    if (one_class(y, x) || !same_defining_class(y, x)) continue;
    for (const Link& kb : links_of(y, COINCIDENT))
      if (concentric(kb.far, b)) return 1;
  }
  return 0;
}

// Uses a second pair of equal circles: A2 around A's centre and D around B's centre, both touching
// Y. Their equal radii put the two centres at matching distances from Y, and so from X. The owners
// of the two links passed in must be A and B, because the circles are taken from there.
int zrv2_equal_tangents_concentric_pair(ZRV2_h_node* a_to_x, ZRV2_h_node* b_to_x, ZRV2_g_node* x,
                                        ZRV2_stack<ZRV2_node>& start) {
  ZRV2_g_node* const a = a_to_x != nullptr ? a_to_x->owner_node() : nullptr;
  ZRV2_g_node* const b = b_to_x != nullptr ? b_to_x->owner_node() : nullptr;
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> group;
  a->collect_relation_boundary_of_kind(kConcentricRelation, TANGENT, group);
  for (const Link& s : from_stack(group)) {
    ZRV2_g_node* const y = s.far;
    ZRV2_g_node* const a2 = s.link->owner_node();
    if (one_class(y, x) || !same_defining_class(y, x) || a2 == nullptr || one_class(a2, a)) continue;
    for (const Link& yd : links_of(y, TANGENT)) {
      ZRV2_g_node* const d = yd.far;
      if (!same_radius(d, a2) || !concentric(d, b)) continue;
      // Without the side check, centres at equal distances on opposite sides of Y would pass too.
      // The link to D was collected from Y, so its partner is needed to get D's contact and
      // centre.
      if (!zrv2_contacts_agree(described(a_to_x), described(b_to_x), described(s.link), described(partner_of(yd.link))))
        continue;
      start.push(s.d);
      start.push(yd.d);
      return 1;
    }
  }
  return 0;
}

// ---- the sub-rules ----

int zrv2_prune_equal_tangents_to_common(ZRV2_g_node* a) {
  if (!is_circle(a)) return 0;
  // Gathered once, before anything is released. The loops therefore ask again whether a link is
  // still active before they build on it.
  const Links tangents = links_of(a, TANGENT);
  int count = 0;
  for (const Link& ta : tangents) {
    ZRV2_g_node* const x = ta.far;
    if (!is_active(ta.link) || (!is_line(x) && !is_circle(x))) continue;
    for (const Link& t2 : links_of(x, TANGENT)) {
      ZRV2_g_node* const b = t2.far;
      if (!is_active(t2.link) || !is_circle(b) || one_class(b, a) || !same_radius(b, a)) continue;
      ZRV2_stack<ZRV2_node> start;
      // The tests run in this order and stop at the first that holds, so the list carries the
      // constraints of one proof. The middle test adds none, and then the tangency of A pushed
      // below is the only entry.
      const bool implied = zrv2_equal_tangents_through_parallel(a, b, x, start, tangents) != 0 ||
                           zrv2_equal_tangents_centres_aligned(a, b, x) != 0 ||
                           zrv2_equal_tangents_concentric_pair(ta.link, partner_of(t2.link), x, start) != 0;
      if (!implied) continue;
      start.push(ta.d);
      count += prune_with_mirrors(t2.d, start, a->context);
    }
  }
  return count;
}

// A must touch B, K and L, hence the minimum of three tangencies. K's centre lies on L, so two
// equal circles touching K can be images of each other in L, and B's tangency to L then repeats
// A's.
int zrv2_prune_equal_tangents_across_line(ZRV2_g_node* a) {
  const Links at_a = links_of(a, TANGENT);
  if (at_a.size() < 3) return 0;
  int count = 0;
  for (const Link& t1 : at_a) {
    ZRV2_g_node* const b = t1.far;
    if (!is_circle(b) || !same_radius(b, a)) continue;
    const Links at_b = links_of(b, TANGENT);
    for (const Link& t2 : at_a) {
      ZRV2_g_node* const k = t2.far;
      if (t2.d == t1.d || !is_circle(k)) continue;
      for (const Link& p2 : at_b) {
        if (!one_class(p2.far, k)) continue;
        for (const Link& tl : at_a) {
          ZRV2_g_node* const l = tl.far;
          if (!is_line(l)) continue;
          for (const Link& n : at_b) {
            if (!one_class(n.far, l) || !is_active(n.link)) continue;
            for (const Link& lk : links_of(l, COINCIDENT)) {
              if (!concentric(lk.far, k)) continue;
              if (!zrv2_tangent_mirrored_across_line(l, described(tl.link), described(n.link), described(t2.link),
                                                     described(p2.link)))
                continue;
              // Releases B's tangency to L and starts the mirror search from A's, which has to
              // remain as the premise. The break leaves the search for K's centre, so several
              // points on L at that centre do not release the same tangency again.
              count += prune_with_mirrors_at(n.d, tl.d, a->context);
              break;
            }
          }
        }
      }
    }
  }
  return count;
}

// Here the tangency between the two equal circles is the one released; their four contacts with
// the perpendicular lines are the premises. The result says whether something was released, it is
// not a count.
int zrv2_prune_equal_tangents_in_corner(ZRV2_g_node* a) {
  const Links at_a = links_of(a, TANGENT);
  if (at_a.size() < 3) return 0;
  int result = 0;
  for (const Link& tb : at_a) {
    ZRV2_g_node* const b = tb.far;
    if (!is_circle(b) || !same_radius(b, a) || !is_active(tb.link)) continue;
    const Links at_b = links_of(b, TANGENT);
    bool pruned = false;
    for (const Link& t1 : at_a) {
      if (pruned || !is_line(t1.far)) continue;
      for (const Link& t2 : at_a) {
        if (pruned || !is_line(t2.far) || !perpendicular(t2.far, t1.far)) continue;
        for (const Link& b1 : at_b) {
          if (pruned || !one_class(b1.far, t1.far)) continue;
          for (const Link& b2 : at_b) {
            if (!one_class(b2.far, t2.far)) continue;
            if (!zrv2_corner_tangency_implied(described(t1.link), described(b1.link), described(t2.link),
                                              described(b2.link), described(tb.link), described(partner_of(tb.link))))
              continue;
            if (prune_with_mirrors_at(tb.d, nullptr, a->context) != 0) result = 1;
            // Set even when the release was refused, so the remaining line pairs are not tried for
            // this B.
            pruned = true;
            break;
          }
        }
      }
    }
  }
  return result;
}

// Circles of radius 5 whose centres are 5 apart each pass through the other's centre, so one
// incidence gives the other. The equal radius test is essential: with radii 5 and 3 only one of
// the two could hold.
int zrv2_prune_mutual_centre_coincidence(ZRV2_g_node* a) {
  ZRV2_g_node* const ca = centre_of(a);
  if (ca == nullptr) return 0;
  int count = 0;
  for (const Link& k : links_of(ca, COINCIDENT)) {
    ZRV2_g_node* const e = k.far;
    if (!is_circle(e) || one_class(e, a) || !same_radius(e, a)) continue;
    ZRV2_g_node* const ce = centre_of(e);
    if (ce == nullptr) continue;
    // A through E's centre at their common radius puts E through A's centre as well.
    for (const Link& j : links_of(ce, COINCIDENT))
      if (one_class(j.far, a)) count += prune_with_mirrors_at(j.d, k.d, a->context);
  }
  return count;
}

// With X at y=0 and Y at y=-1, take A of radius 2 centred at height 2 and E of radius 3 centred at
// height -3, both touching X. A2 around A with radius 3 touches Y, so the circle around E with
// radius 2 touches Y too, and that last tangency is released.
int zrv2_prune_swapped_tangents_through_parallel(ZRV2_g_node* a) {
  if (!is_circle(a)) return 0;
  ZRV2_stack<ZRV2_h_node> group;
  a->collect_relation_boundary_of_kind(kConcentricRelation, TANGENT, group);
  const Links around = from_stack(group);
  int count = 0;
  for (const Link& ta : links_of(a, TANGENT)) {
    ZRV2_g_node* const x = ta.far;
    if (!is_active(ta.link) || (!is_line(x) && !is_circle(x))) continue;
    for (const Link& t2 : links_of(x, TANGENT)) {
      ZRV2_g_node* const e = t2.far;
      // Equal radii are left out because zrv2_prune_equal_tangents_to_common handles them.
      if (!is_active(t2.link) || !is_circle(e) || one_class(e, a) || same_radius(e, a)) continue;
      for (const Link& s : around) {
        ZRV2_g_node* const y = s.far;
        ZRV2_g_node* const a2 = s.link->owner_node();
        if (one_class(y, x) || !same_defining_class(y, x) || a2 == nullptr || one_class(a2, a) || !same_radius(a2, e))
          continue;
        for (const Link& d : links_of(y, TANGENT)) {
          ZRV2_g_node* const dd = d.far;
          if (!same_radius(dd, a) || !concentric(dd, e)) continue;
          // In the example A meets X below its centre and E above, giving (0,-2) and (0,3) with
          // product -6; at Y the vectors (0,-3) and (0,2) give -6 again. Links collected from X
          // and Y are turned round so that the circle comes first in each record.
          if (!zrv2_contacts_disagree(described(ta.link), described(partner_of(t2.link)), described(s.link),
                                      described(partner_of(d.link))))
            continue;
          // Built anew for each release, so the premises of one configuration do not mix with
          // those of another.
          ZRV2_stack<ZRV2_node> start;
          start.push(ta.d);
          start.push(t2.d);
          start.push(s.d);
          count += prune_with_mirrors(d.d, start, a->context);
        }
      }
    }
  }
  return count;
}
