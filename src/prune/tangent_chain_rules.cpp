// Chains and rings of tangent circles. Equal circles hung on one another through TANGENT,
// COINCIDENT and SYMMETRY constraints fix relations that no single constraint states: two rows of
// equal circles along a tangent line put their swapped-radius centres on a parallel line, an equal
// circle touching from inside is the same circle, two equal circles through one chord with their
// centres on one side of it are the same circle, and a ring of symmetric points places the centre.
// The loop rule adds what is implied; it prunes nothing itself.

#include "prune/tangent_chain_rules.h"

#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_link_record.h"
#include "prune/over_definition_rules.h"
#include "resolve/configuration_queries.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

// The rows configuration needs this many EQUAL_RADIUS constraints in the model before it is looked for.
constexpr int kRowsEqualRadiusMinimum = 10;
// The symmetric ring needs this many COINCIDENT constraints on its circle.
constexpr int kRingCoincidentMinimum = 6;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// X is distinct from Y: X has no positive equivalence class or another one than Y.
bool distinct(const ZRV2_g_node* x, const ZRV2_g_node* y) {
  // A node without a positive class counts as distinct from every other node, since nothing yet
  // proves it equal to one. A null on either side gives false, so a caller's loop skips it.
  return x != nullptr && y != nullptr && (x->identity_class <= 0 || x->identity_class != y->identity_class);
}
// This and the next three read equivalence classes, not coordinates, so they report what
// constraints have established rather than what the drawing happens to show. They dereference the
// first node untested, so callers check for null first.
bool same_radius(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a->same_radius_class(b) != 0; }
bool parallel(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a->same_direction_class(b) != 0; }
bool perpendicular(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a->opposite_direction_class(b) != 0; }
bool concentric(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a->same_location_class(b) != 0; }
bool lies_on(ZRV2_g_node* x, ZRV2_g_node* y) {
  return x != nullptr && y != nullptr && x->find_coincident_constraint(y, nullptr, nullptr) != 0;
}

void links_of(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  // Clearing first lets a caller reuse one stack for each pass of a loop. A stack that an outer
  // loop is still indexing must not be passed in again from an inner one.
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}
int count_of(ZRV2_g_node* g, int kind) {
  ZRV2_stack<ZRV2_h_node> s;
  links_of(g, kind, s);
  return static_cast<int>(s.count());
}

// The geometry at the third spoke of a SYMMETRY link's star.
ZRV2_g_node* axis_of(ZRV2_h_node* link) {
  // A link without a constraint gives null, which is_line and lies_on at the call sites turn into
  // a skipped candidate.
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->star_end_forward() : nullptr;
}

V position_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? zrv2_config::pos(geometry) : V();
}

ZRV2_d_node* add_implied(ZRV2_g_node* a, int kind, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return a->add_constraint(kind, b, list, nullptr, nullptr);
}

// Where the described constraint touches the owner's geometry: its help point there when the data
// carries one, else the owner's point nearest the other geometry. False when neither can be had.
bool contact_on_owner(const ZRV2_resolve_record& r, V& out) {
  ZRV2_geometry* const own = r.geometry_a;
  ZRV2_geometry* const other = r.geometry_b;
  if (own == nullptr || other == nullptr) return false;
  // The help point is preferred because it records which contact is meant, while the nearest point
  // depends on where the geometries stand now.
  if (r.data != nullptr && r.data->has_help_point_on(own) != 0) {
    zrv2_dimension_point_position(out, own, r.data);
    return true;
  }
  V on_other(1.0, 0.0);
  int unsupported = 0;
  zrv2_closest_points(on_other, out, own, other, &unsupported);
  return unsupported == 0;
}

// Describes the link on a fresh record; false when the link has no constraint, partner or geometry.
bool describe(ZRV2_h_node* link, ZRV2_resolve_record& record) {
  zrv2_describe_constraint_link(link, &record);
  return record.geometry_a != nullptr && record.geometry_b != nullptr;
}

// Two equal circles touching: from inside when the unit vectors from each centre to its contact
// point agree (dot above minus the angular resolution). `link` is the tangency seen from A.
bool zrv2_tangency_is_internal(ZRV2_h_node* link) {
  ZRV2_resolve_record from_a(nullptr, nullptr, nullptr);
  ZRV2_resolve_record from_d(nullptr, nullptr, nullptr);
  // The partner link describes the same constraint from the other circle, so geometry_a is A in
  // the first record and D in the second. A failure here or at the contacts answers false, which
  // keeps the caller from adding an IDENTICAL.
  if (!describe(link, from_a) || !describe(link->partner, from_d)) return false;
  V ta;
  V td;
  if (!contact_on_owner(from_a, ta) || !contact_on_owner(from_d, td)) return false;
  using namespace zrv2_config;
  const V ua = unit(sub(ta, centre(from_a.geometry_a)));
  const V ud = unit(sub(td, centre(from_d.geometry_a)));
  return dot(ua, ud) > -ang_of(from_a.geometry_a);
}

// Both centres on one side of the chord through the contacts of the two described incidences.
bool zrv2_centres_same_side_of_chord(ZRV2_h_node* first, ZRV2_h_node* second) {
  ZRV2_resolve_record r1(nullptr, nullptr, nullptr);
  ZRV2_resolve_record r2(nullptr, nullptr, nullptr);
  if (!describe(first, r1) || !describe(second, r2)) return false;
  V s1;
  V s2;
  if (!contact_on_owner(r1, s1) || !contact_on_owner(r2, s2)) return false;
  using namespace zrv2_config;
  const V ca = centre(r1.geometry_a);
  const V ce = centre(r2.geometry_a);
  // A chord shorter than the linear resolution has no usable direction. The perpendicular to the
  // line of centres replaces it, because the common chord of two circles is at right angles to
  // that line.
  const V chord = sub(s2, s1);
  const V f = len(chord) < lin_of(r1.geometry_a) ? perp(unit(sub(ce, ca))) : unit(chord);
  // Each cross product carries the side of one centre in its sign, so the product is positive when
  // the sides match. With the chord from (-1,0) to (1,0), centres both at (0,1) give about 0.5,
  // and centres at (0,1) and (0,-1) give -0.5. Centres on the chord itself give 0 and pass through
  // the tolerance: the chord is then a diameter of both equal circles, which makes them one.
  return cross(f, unit(sub(ca, s1))) * cross(f, unit(sub(ce, s1))) > -ang_of(r1.geometry_a);
}

}  // namespace

ZRV2_g_node* zrv2_create_internal_line(const V& direction, const V& point, int /*flags*/, ZRV2_g_node_list* g_list,
                                       ZRV2_model_statistics* counts, ZRV2_manager_globals* context) {
  if (g_list == nullptr) return nullptr;
  // The statistics are optional here; without them the line is constructed with a null solve
  // state.
  ZRV2_solve_state* const state = counts != nullptr ? counts->state() : nullptr;
  std::unique_ptr<ZRV2_line> made = ZRV2_line::construct_from_point_direction(point, direction, state, context);
  // The node takes the geometry over (and frees it should its construction fail).
  auto* const line = new ZRV2_g_node(made.release(), g_list, kGKindLine, counts, context, ZRV2_g_node::kGivenGeometry,
                                     ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  line->reset_for_evaluation(0);
  zrv2_cache_geometry_position(line->geometry_object());
  return line;
}

// The walk goes from X's centre to a circle of Y's radius there, over a tangency to Z, to a circle
// of Y's radius at Z's centre, and over a second tangency to a circle of X's radius at Y's centre.
// With external contacts and radii 3 and 2, Z's centre is 5 from both X's and Y's centres. The
// first complete walk wins.
ZRV2_g_node* zrv2_find_swapped_tangent_centre(ZRV2_g_node* x, ZRV2_g_node* y) {
  if (!is_circle(x) || !is_circle(y)) return nullptr;
  ZRV2_stack<ZRV2_g_node> group_x;
  x->collect_concentric_group(1, group_x);
  ZRV2_stack<ZRV2_h_node> tangents;
  ZRV2_stack<ZRV2_g_node> group_z;
  ZRV2_stack<ZRV2_h_node> z_tangents;
  for (std::size_t i = 0; i < group_x.count(); ++i) {
    ZRV2_g_node* const x2 = group_x.at(i);
    if (!is_circle(x2) || !same_radius(x2, y) || !distinct(x2, y)) continue;
    links_of(x2, TANGENT, tangents);
    for (std::size_t j = 0; j < tangents.count(); ++j) {
      ZRV2_g_node* const z = far_node(tangents.at(j));
      if (!is_circle(z) || !same_radius(z, x) || !distinct(z, x)) continue;
      // The centre point is the return value, so a Z without one is dropped before the costlier
      // search around it begins.
      ZRV2_g_node* const cz = z->find_centre_point(1);
      if (cz == nullptr) continue;
      group_z.clear();
      z->collect_concentric_group(1, group_z);
      for (std::size_t k = 0; k < group_z.count(); ++k) {
        ZRV2_g_node* const z2 = group_z.at(k);
        if (!is_circle(z2) || !same_radius(z2, y) || !distinct(z2, y) || !distinct(z2, x2)) continue;
        links_of(z2, TANGENT, z_tangents);
        for (std::size_t m = 0; m < z_tangents.count(); ++m) {
          ZRV2_g_node* const w = far_node(z_tangents.at(m));
          if (is_circle(w) && same_radius(w, x) && concentric(w, y)) return cz;
        }
      }
    }
  }
  return nullptr;
}

// From A the search takes a touching circle B and a touching line L, follows L to A2 of A's
// radius, and A2 to B2 of B's radius. M joins the centres of B and B2, while N joins the swapped
// centres P and Q. If L is the x axis, A and A2 stand at (0,3) and (20,3), and B and B2 at (4,6)
// and (24,6), then P and Q both lie at height 7.96 on the same hand, so PQ runs parallel to L.
int zrv2_prune_tangent_chains_rows(ZRV2_g_node* a, ZRV2_g_node_list* g_list, ZRV2_d_node_list* d_list) {
  if (!is_circle(a) || a->global_data == nullptr || a->global_data->equal_radii < kRowsEqualRadiusMinimum) return 0;
  ZRV2_stack<ZRV2_h_node> on_a;
  links_of(a, TANGENT, on_a);
  // One tangency has to supply B and another L, so a circle with fewer than two cannot start a
  // row.
  if (on_a.count() < 2) return 0;
  int result = 0;
  ZRV2_stack<ZRV2_h_node> on_l;
  ZRV2_stack<ZRV2_h_node> on_a2;
  for (std::size_t ib = 0; ib < on_a.count(); ++ib) {
    ZRV2_g_node* const b = far_node(on_a.at(ib));
    if (!is_circle(b)) continue;
    ZRV2_g_node* const cb = b->find_centre_point(1);
    ZRV2_g_node* const p = cb != nullptr ? zrv2_find_swapped_tangent_centre(a, b) : nullptr;
    if (p == nullptr) continue;
    for (std::size_t il = 0; il < on_a.count(); ++il) {
      ZRV2_g_node* const l = far_node(on_a.at(il));
      // One of the line's tangencies is the one to A, so a second is needed to reach A2.
      if (!is_line(l) || count_of(l, TANGENT) < 2) continue;
      links_of(l, TANGENT, on_l);
      for (std::size_t ia2 = 0; ia2 < on_l.count(); ++ia2) {
        ZRV2_g_node* const a2 = far_node(on_l.at(ia2));
        if (!is_circle(a2) || !distinct(a2, a) || !distinct(a2, b) || !same_radius(a2, a) || count_of(a2, TANGENT) < 2)
          continue;
        links_of(a2, TANGENT, on_a2);
        for (std::size_t ib2 = 0; ib2 < on_a2.count(); ++ib2) {
          ZRV2_g_node* const b2 = far_node(on_a2.at(ib2));
          if (!is_circle(b2) || !same_radius(b2, b) || !distinct(b2, a) || !distinct(b2, b)) continue;
          ZRV2_g_node* const cb2 = b2->find_centre_point(1);
          if (cb2 == nullptr) continue;
          ZRV2_d_node* k1 = nullptr;
          ZRV2_d_node* k2 = nullptr;
          ZRV2_g_node* const m = zrv2_common_coincident_line(cb, cb2, &k1, &k2);
          // M parallel to L is the premise of the whole deduction: it puts B and B2 at equal
          // distance from L, as equal radii do for A and A2. A line M that is L itself is not a
          // second row.
          if (m == nullptr || (l->identity_class > 0 && l->identity_class == m->identity_class) || !parallel(l, m))
            continue;
          ZRV2_g_node* const q = zrv2_find_swapped_tangent_centre(a2, b2);
          if (q == nullptr) continue;
          ZRV2_d_node* k3 = nullptr;
          ZRV2_d_node* k4 = nullptr;
          ZRV2_g_node* const n = zrv2_common_coincident_line(p, q, &k3, &k4);
          // A non-null constraint list selects add mode. Prune mode needs both lists null, so a
          // node list without a constraint list changes nothing.
          if (d_list != nullptr) {
            if (n == nullptr) {
              const V pp = position_of(p);
              const V pq = position_of(q);
              ZRV2_idimension_system* const system = a->dimension_system();
              ZRV2_g_node* const h =
                  zrv2_create_internal_line(zrv2_config::unit(zrv2_config::sub(pq, pp)), zrv2_config::mid(pp, pq), 0,
                                            g_list, a->global_data, a->context);
              if (h == nullptr || system == nullptr) continue;
              // These two constraints tie the new line to the swapped centres. Without them the
              // PARALLEL below would say nothing about P and Q, and no lookup of their common line
              // could find it.
              add_implied(h, COINCIDENT, p, d_list);
              add_implied(h, COINCIDENT, q, d_list);
              // The line gets a class of its own here because its creation leaves that to the
              // caller; without a positive class, distinct() could not recognise it as equal to
              // anything.
              h->identity_class = system->new_class_number();
              add_implied(h, PARALLEL, l, d_list);
              result = 1;
            } else if (!parallel(n, l)) {
              add_implied(n, PARALLEL, l, d_list);
              result = 1;
            }
          } else if (g_list == nullptr && n != nullptr && parallel(n, l)) {
            ZRV2_geometry* const gl = l->geometry_object();
            ZRV2_geometry* const gm = m->geometry_object();
            ZRV2_geometry* const gn = n->geometry_object();
            if (gl == nullptr || gm == nullptr || gn == nullptr) continue;
            using namespace zrv2_config;
            const V pl = line_pt(gl);
            const V u = unit(line_dir(gl));
            // With u of unit length the cross product is the perpendicular distance from L. M and
            // N are both parallel to L, so whichever point of each line is taken gives the same
            // distance.
            const double dm = std::abs(cross(sub(line_pt(gm), pl), u));
            const double dn = std::abs(cross(sub(line_pt(gn), pl), u));
            // The incidence given up belongs to the line farther from L. With M at distance 6 and
            // N at 7.96 it is k3, from the lookup for P and Q; on a tie it is k1, from the lookup
            // for the centres of B and B2.
            ZRV2_d_node* const pruned = dn > dm ? k3 : k1;
            if (pruned != nullptr) {
              pruned->release_with_status(PRUNED);
              result = 1;
            }
          }
        }
      }
    }
  }
  return result;
}

int zrv2_prune_tangent_chains_internal_equal(ZRV2_g_node* a, ZRV2_d_node_list* d_list) {
  if (d_list == nullptr || !is_circle(a)) return 0;
  int result = 0;
  ZRV2_stack<ZRV2_h_node> on_a;
  links_of(a, TANGENT, on_a);
  for (std::size_t i = 0; i < on_a.count(); ++i) {
    ZRV2_h_node* const link = on_a.at(i);
    ZRV2_g_node* const d = far_node(link);
    if (!is_circle(d) || !distinct(d, a) || !same_radius(d, a)) continue;
    // An earlier IDENTICAL of this walk may already have joined the two.
    if (!distinct(a, d)) continue;
    // Circles that touch from inside have centres as far apart as their radii differ. For equal
    // radii, such as 3 and 3, that distance is 0 and the circles coincide, whereas contact from
    // outside would put the centres 6 apart.
    if (zrv2_tangency_is_internal(link)) {
      add_implied(a, IDENTICAL, d, d_list);
      result = 1;
    }
  }
  return result;
}

// The path runs from A over C1 to a point P, on to another circle E of equal radius, and over C3
// to a second point Q that must lie on A as well. Two circles of one radius through P and Q are
// either the same or mirror images in PQ, so the side of the centres decides.
int zrv2_prune_tangent_chains_common_chord(ZRV2_g_node* a, ZRV2_d_node_list* d_list) {
  if (d_list == nullptr || !is_circle(a)) return 0;
  int result = 0;
  ZRV2_stack<ZRV2_h_node> on_a;
  links_of(a, COINCIDENT, on_a);
  ZRV2_stack<ZRV2_h_node> on_p;
  ZRV2_stack<ZRV2_h_node> on_e;
  for (std::size_t i = 0; i < on_a.count(); ++i) {
    ZRV2_h_node* const c1 = on_a.at(i);
    ZRV2_g_node* const p = far_node(c1);
    if (!is_point(p)) continue;
    links_of(p, COINCIDENT, on_p);
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_g_node* const e = far_node(on_p.at(j));
      if (!is_circle(e) || !distinct(e, a) || !same_radius(e, a)) continue;
      // A pair is passed over only when both circles are fixed; with one of them free the
      // IDENTICAL can still be added.
      if (a->find_fixed_through_identities(nullptr, nullptr) != nullptr &&
          e->find_fixed_through_identities(nullptr, nullptr) != nullptr)
        continue;
      links_of(e, COINCIDENT, on_e);
      for (std::size_t k = 0; k < on_e.count(); ++k) {
        ZRV2_h_node* const c3 = on_e.at(k);
        ZRV2_g_node* const q = far_node(c3);
        if (!is_point(q) || !distinct(q, p) || !lies_on(q, a)) continue;
        ZRV2_g_node* const n = zrv2_common_coincident_line(p, q, nullptr, nullptr);
        // The declared symmetry is tested before any position is read, so a drawing in which both
        // centres happen to fall on one side cannot merge a mirrored pair. Without a known line
        // through P and Q there is no axis to test.
        if (n != nullptr && a->mirrors_through(e, n) != 0) continue;
        // C1 is A's incidence with P and C3 is E's incidence with Q, so the two records supply
        // both ends of the chord and one centre each.
        if (zrv2_centres_same_side_of_chord(c1, c3)) {
          add_implied(a, IDENTICAL, e, d_list);
          result = 1;
          // One IDENTICAL settles this E, so further points Q are not tried; the loop over P's
          // circles goes on.
          break;
        }
      }
    }
  }
  return result;
}

// The ring runs P1, P2, P3, P4 and back to P1 over the axes L1 to L4. On a circle of radius 5
// about (0,0), take the points (3,4), (-3,4), (-3,-4) and (3,-4). L2 and L4 are then the x axis,
// which meets the circle at (-5,0) and (5,0), and the line M through those crossings passes
// through the centre. Two equal outer circles, one through P1 and P2 and one through P3 and P4,
// must confirm the figure before anything is added.
int zrv2_prune_tangent_chains_symmetric_ring(ZRV2_g_node* a, ZRV2_d_node_list* d_list) {
  if (d_list == nullptr || !is_circle(a)) return 0;
  ZRV2_g_node* const ca = a->find_centre_point(1);
  if (ca == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> on_a;
  links_of(a, COINCIDENT, on_a);
  // Four ring points and two axis crossings all have to lie on the circle, which makes six
  // incidences when they are distinct.
  if (on_a.count() < static_cast<std::size_t>(kRingCoincidentMinimum)) return 0;
  int result = 0;
  // Each nesting level has its own stack, because links_of clears its target and would otherwise
  // wipe out a list that an outer loop is still reading.
  ZRV2_stack<ZRV2_h_node> s1, s2, s3, s4, e1s, e2s, ws;
  for (std::size_t i1 = 0; i1 < on_a.count(); ++i1) {
    ZRV2_g_node* const p1 = far_node(on_a.at(i1));
    if (!is_point(p1)) continue;
    links_of(p1, SYMMETRY, s1);
    // A ring point is mirrored onto both of its neighbours, so it needs at least two symmetries.
    if (s1.count() < 2) continue;
    for (std::size_t j1 = 0; j1 < s1.count(); ++j1) {
      ZRV2_g_node* const p2 = s1.at(j1)->star_partner();
      ZRV2_g_node* const l1 = axis_of(s1.at(j1));
      if (p2 == nullptr || !lies_on(p2, a) || !is_line(l1)) continue;
      links_of(p2, SYMMETRY, s2);
      if (s2.count() < 2) continue;
      for (std::size_t j2 = 0; j2 < s2.count(); ++j2) {
        ZRV2_g_node* const p3 = s2.at(j2)->star_partner();
        ZRV2_g_node* const l2 = axis_of(s2.at(j2));
        // Requiring P3 to differ from P1 stops the walk from returning over the symmetry it has
        // just used.
        if (p3 == nullptr || !distinct(p3, p1) || !lies_on(p3, a) || !is_line(l2)) continue;
        ZRV2_g_node* const i1p = l2->common_coincident_point(a);
        if (i1p == nullptr) continue;
        links_of(p3, SYMMETRY, s3);
        if (s3.count() < 2) continue;
        for (std::size_t j3 = 0; j3 < s3.count(); ++j3) {
          ZRV2_g_node* const p4 = s3.at(j3)->star_partner();
          ZRV2_g_node* const l3 = axis_of(s3.at(j3));
          if (p4 == nullptr || !distinct(p4, p2) || !distinct(p4, p1) || !lies_on(p4, a) || !is_line(l3)) continue;
          links_of(p4, SYMMETRY, s4);
          if (s4.count() < 2) continue;
          for (std::size_t j4 = 0; j4 < s4.count(); ++j4) {
            ZRV2_g_node* const back = s4.at(j4)->star_partner();
            ZRV2_g_node* const l4 = axis_of(s4.at(j4));
            // The ring must close on P1's own positive class. A point without a class cannot prove
            // that the walk came back to its start.
            if (back == nullptr || p1->identity_class <= 0 || back->identity_class != p1->identity_class ||
                !is_line(l4))
              continue;
            ZRV2_g_node* const i2p = l4->common_coincident_point(a);
            ZRV2_g_node* const m = i2p != nullptr ? zrv2_common_coincident_line(i1p, i2p, nullptr, nullptr) : nullptr;
            // When the centre already lies on M there is nothing to add, and this same test stops
            // later closures of the ring from adding the constraint again once it is known.
            if (m == nullptr || lies_on(ca, m) || ca->all_fixed_or_any_movable(m) == 0) continue;
            // One confirmation is enough for this closure, so the flag ends both loops over the
            // outer circles, which a break in the innermost loop could not do.
            bool added = false;
            links_of(p1, COINCIDENT, e1s);
            for (std::size_t k1 = 0; k1 < e1s.count() && !added; ++k1) {
              ZRV2_g_node* const e1 = far_node(e1s.at(k1));
              if (!is_circle(e1) || !distinct(e1, a) || !lies_on(p2, e1)) continue;
              links_of(p4, COINCIDENT, e2s);
              for (std::size_t k2 = 0; k2 < e2s.count() && !added; ++k2) {
                ZRV2_g_node* const e2 = far_node(e2s.at(k2));
                if (!is_circle(e2) || !distinct(e2, a) || !distinct(e2, e1) || !same_radius(e2, e1) || !lies_on(p3, e2))
                  continue;
                ZRV2_g_node* const w = e1->common_coincident_point(l1);
                ZRV2_g_node* const x = e2->common_coincident_point(l3);
                ZRV2_g_node* const c1 = e1->find_centre_point(1);
                ZRV2_g_node* const c2 = e2->find_centre_point(1);
                if (w == nullptr || x == nullptr || c1 == nullptr || c2 == nullptr) continue;
                ZRV2_g_node* const k = zrv2_common_coincident_line(c1, c2, nullptr, nullptr);
                // The line of the outer centres has to cross M at a right angle. In the example
                // the outer centres lie on the y axis and the crossing V is (0,0).
                if (k == nullptr || !perpendicular(k, m)) continue;
                ZRV2_g_node* const v = m->common_coincident_point(k);
                if (v == nullptr) continue;
                links_of(w, SYMMETRY, ws);
                // The last check wants W, where E1 meets L1, and X, where E2 meets L3, mirrored
                // onto one another about an axis through V. A missing axis fails in lies_on, and
                // an X without a class matches nothing.
                for (std::size_t iw = 0; iw < ws.count(); ++iw) {
                  ZRV2_g_node* const partner = ws.at(iw)->star_partner();
                  if (partner == nullptr || x->identity_class <= 0 || partner->identity_class != x->identity_class ||
                      !lies_on(v, axis_of(ws.at(iw))))
                    continue;
                  add_implied(m, COINCIDENT, ca, d_list);
                  result = 1;
                  added = true;
                  break;
                }
              }
            }
          }
        }
      }
    }
  }
  return result;
}

int zrv2_prune_tangent_chains(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_radii,
                              ZRV2_manager_globals* context) {
  if (equal_radii == 0 || unknown == nullptr || unknown->head == nullptr || context == nullptr) return 0;
  ZRV2_auto_reset_flag seen(&context->flag_pool);
  int result = 0;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (!is_circle(g) || seen.is_marked(g)) return;
    // The whole identity group is marked before the sub-rules run, so circles already known to be
    // the same are worked on once in this walk.
    g->mark_identity_group(seen, nullptr, nullptr);
    // The node list is non-null here, so the rows rule cannot enter its prune mode from this loop.
    // Lines it creates go into the list being walked, where is_circle passes over them. The
    // results are joined with |= rather than a short-circuiting or, so a change by one sub-rule
    // does not keep the others from running.
    result |= zrv2_prune_tangent_chains_rows(g, unknown, internal);
    result |= zrv2_prune_tangent_chains_internal_equal(g, internal);
    result |= zrv2_prune_tangent_chains_common_chord(g, internal);
    result |= zrv2_prune_tangent_chains_symmetric_ring(g, internal);
  });
  return result != 0 ? 1 : 0;
}
