// The ellipse sub-rules of the circle and ellipse rule set: each recognises a property of an
// ellipse's axes, vertices or centre symmetry that makes one constraint implied, and marks it PRUNED.
// They need the ellipse's existing centre point (a point sharing its location) and create nothing.

#include <cmath>
#include <initializer_list>

#include "foundation/containers/flag.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/circle_rule_set.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_ellipse;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// Null on either side gives false, so callers can pass far ends and lookup results without testing
// them first. Two different nodes still match when they stand for one identity class.
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) {
  return g != nullptr && of != nullptr && (g == of || same_identity_class(g, of));
}
// Compares location classes, so a centre point and the curves around it count as concentric.
// Unlike in_class_of, neither this nor the two direction tests below check a for null.
bool concentric(ZRV2_g_node* a, ZRV2_g_node* b) { return a->same_location_class(b) != 0; }
bool parallel(ZRV2_g_node* a, ZRV2_g_node* b) { return a->same_direction_class(b) != 0; }
// The opposite direction class is the one at a right angle, so for an ellipse, whose direction is
// its major axis, this means along the minor axis.
bool perpendicular(ZRV2_g_node* a, ZRV2_g_node* b) { return a->opposite_direction_class(b) != 0; }
// Along or across the ellipse's major axis.
bool aligned(ZRV2_g_node* g, ZRV2_g_node* e) { return parallel(g, e) || perpendicular(g, e); }
using zrv2_node_reads::context_of;

// Clears the stack before filling it, so what it holds is a snapshot taken at the time of the
// call. A constraint released later may still have its link in a stack collected earlier.
void collect(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}
// Used to recheck links in a snapshot after a rule has released something while still walking it.
bool active(const ZRV2_h_node* link) { return link != nullptr && link->is_active(); }

// Returns the constraint behind a known coincidence. Null means that the coincidence is not known,
// that an argument is null, or that no constraint was handed back, so the result is fit for
// finding something to prune. Use is_known_coincident when only the fact matters.
ZRV2_d_node* known_coincident(ZRV2_g_node* g, ZRV2_g_node* other) {
  ZRV2_d_node* d = nullptr;
  return g != nullptr && other != nullptr && g->is_known_coincident(other, &d) ? d : nullptr;
}
// Asks for the fact alone and passes no place for the constraint, so a coincidence counts as a
// premise even if no single constraint can be named for it.
bool is_known_coincident(ZRV2_g_node* g, ZRV2_g_node* other) {
  return g != nullptr && other != nullptr && g->is_known_coincident(other, nullptr);
}
// The link among `links` whose far end is in g's class, or null.
ZRV2_h_node* link_into_class(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* g) {
  for (std::size_t i = 0; i < links.count(); ++i)
    if (in_class_of(far_node(links.at(i)), g)) return links.at(i);
  return nullptr;
}
// The optional outputs receive the constraints that tie the line to a and to b. A null point gives
// a null line and leaves the outputs untouched.
ZRV2_g_node* line_through(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** at_a = nullptr, ZRV2_d_node** at_b = nullptr) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, at_a, at_b) : nullptr;
}

// Accepts null so that the result of a lookup can be passed straight in. It releases this one
// constraint and starts no mirror pass.
void prune(ZRV2_d_node* d) {
  if (d != nullptr) d->release_with_status(PRUNED);
}
// Releases d first and then runs the same-kind mirror pass at it. The callers pass as leave the
// matching constraint that their reasoning rests on, or null when there is none.
void same_kind_prune(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_node* leave) {
  if (d == nullptr) return;
  d->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(d, context, leave, nullptr);
}
// Like same_kind_prune, but the mirror pass starts from the constraints of the figure that
// justified the release. Null entries are dropped, so a caller may list a premise that has no
// constraint of its own.
void same_kind_prune_from(ZRV2_d_node* d, ZRV2_manager_globals* context, std::initializer_list<ZRV2_d_node*> from) {
  if (d == nullptr) return;
  d->release_with_status(PRUNED);
  ZRV2_stack<ZRV2_node> start;
  for (ZRV2_d_node* s : from)
    if (s != nullptr) start.push(s);
  zrv2_mirror_prune_same_kind(d, &start, context, 1);
}

// Finds the centre and passes 0. The rules below that need a centre return at once when this gives
// null.
ZRV2_g_node* centre_of(ZRV2_g_node* e) { return e->find_centre_point(0); }

// The widest of the release helpers: after d is released, both the same-kind and the
// equal-distance mirror passes run at it.
void mirror_prune(ZRV2_d_node* d, ZRV2_manager_globals* context) {
  if (d == nullptr) return;
  d->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(d, context, nullptr, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, nullptr);
}

// The parameter on ellipse e where the constraint d meets the geometry `other`; false when none.
bool parameter_on(ZRV2_g_node* e, ZRV2_d_node* d, ZRV2_g_node* other, double& theta) {
  // The curve, the other geometry and the constraint's dimension data must all be there. A
  // parameter that is not finite is refused as well, so theta may be used only after a true
  // result.
  ZRV2_geometry* const curve = e->geometry_object();
  ZRV2_geometry* const at = other != nullptr ? other->geometry_object() : nullptr;
  ZRV2_dimension_data* const data = d != nullptr ? d->get_dimension_data_2() : nullptr;
  if (curve == nullptr || at == nullptr || data == nullptr) return false;
  return zrv2_checked_help_parameter(theta, curve, data, at) != 0 && std::isfinite(theta);
}

// The SYMMETRY constraints of g, as links at g.
void symmetries_of(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& out) { collect(g, SYMMETRY, out); }
// For a SYMMETRY the constraint's star end is the mirror line, while the link's star_partner is
// the image. The mirror rules below depend on keeping these two apart.
ZRV2_g_node* axis_of(ZRV2_h_node* symmetry) {
  ZRV2_d_node* const d = constraint_of(symmetry);
  return d != nullptr ? d->star_end_forward() : nullptr;
}

}  // namespace

// Splits the ellipse into four quarter-turn sectors centred on the vertices and tells whether
// theta falls in a major one. For theta 0 the quotient is 0.5, floor 0, even, so major; for pi/2
// it is 1.5, floor 1, odd, so minor; for pi it is 2.5, floor 2, major again. Negative angles work
// too: -pi/2 gives -0.5, floor -1, minor. The sector borders are half open, so exactly pi/4 counts
// as minor and -pi/4 as major.
bool zrv2_nearest_major_vertex(double theta) {
  constexpr double kQuarterPi = zrv2_numeric::kPi / 4.0;
  constexpr double kHalfPi = zrv2_numeric::kHalfPi;
  const double q = std::floor((theta + kQuarterPi) / kHalfPi);
  return std::fmod(std::fabs(q), 2.0) == 0.0;
}

// One extended end is enough. A null ellipse or one without geometry counts as having no
// extension.
bool zrv2_ellipse_has_end_extension(ZRV2_g_node* e) {
  ZRV2_geometry* const geometry = e != nullptr ? e->geometry_object() : nullptr;
  return geometry != nullptr && (geometry->min_end_extension() != nullptr || geometry->max_end_extension() != nullptr);
}

// A concentric circle K that is tangent to E touches it at vertices, so its radius equals one of
// the half axes. When P lies on E and on K and belongs to the same pair of vertices as the
// contact, the incidence of P with K adds nothing and is released. No centre point is looked up
// here, since concentric compares K with E directly.
void zrv2_prune_ellipse_vertex_circle(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_stack<ZRV2_h_node> coincidences;
  ZRV2_stack<ZRV2_h_node> tangents;
  collect(e, COINCIDENT, coincidences);
  collect(e, TANGENT, tangents);
  for (std::size_t is = 0; is < coincidences.count(); ++is) {
    ZRV2_g_node* const p = far_node(coincidences.at(is));
    if (p == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> y;
    collect(p, COINCIDENT, y);
    for (std::size_t ip = 0; ip < y.count(); ++ip) {
      ZRV2_g_node* const k = far_node(y.at(ip));
      if (!is_circle(k) || !concentric(k, e)) continue;
      bool matched = false;
      for (std::size_t ib = 0; ib < tangents.count() && !matched; ++ib) {
        // K has to be one of the curves tangent to E. The test is by class, so a tangency recorded
        // on an equivalent circle counts too.
        if (!in_class_of(far_node(tangents.at(ib)), k)) continue;
        for (std::size_t il = 0; il < y.count() && !matched; ++il) {
          ZRV2_g_node* const l = far_node(y.at(il));
          if (!is_line(l) || !aligned(l, e)) continue;
          // P's parameter is read through its incidence with K, which holds no point on E: it is
          // measured from where P stands, whatever help parameter P's incidence with E carries. The
          // contact's is read from the tangency.
          double theta_p = 0.0;
          double theta_t = 0.0;
          // Without both parameters the vertices cannot be told apart, so this combination is
          // passed over and the search goes on with the next line.
          if (!parameter_on(e, constraint_of(y.at(ip)), p, theta_p) ||
              !parameter_on(e, constraint_of(tangents.at(ib)), k, theta_t))
            continue;
          const bool major_p = zrv2_nearest_major_vertex(theta_p);
          const bool major_t = zrv2_nearest_major_vertex(theta_t);
          const bool along = parallel(l, e);
          // The line through P and both parameters must agree on one axis. With L along the major
          // axis, theta_p 0.1 and theta_t 3.14 are both major and match; theta_t 1.5 is nearest a
          // minor vertex, so the circle would have the other radius and nothing matches.
          if ((along && major_p && major_t) || (!along && !major_p && !major_t)) matched = true;
        }
      }
      // The release waits until the search over tangencies and lines has ended, so it happens once
      // for this link however many lines would have served.
      if (matched) mirror_prune(constraint_of(y.at(ip)), context_of(e));
    }
  }
}

// Any ellipse is symmetric about its centre. If a line through the centre meets E at P and Q, they
// are antipodes, and a second ellipse F with the same centre that passes through P must pass
// through Q. The incidence of Q with F is therefore released.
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
          // F must differ from E. Otherwise P's own incidence with E would serve as the premise,
          // and Q's incidence with E, which makes Q the antipode, would be released.
          if (!is_ellipse(f) || in_class_of(f, e) || !concentric(f, e)) continue;
          // The incidence of P with F is the premise that must remain. Without it F is not known
          // to pass through either point.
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

// A tangent at right angles to an axis of the ellipse touches it at the vertex on that axis. So if
// line M runs through the centre along an axis, and tangent L is perpendicular to M, the contact P
// of L lies on M anyway, and the incidence of P with M is released.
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
      // The constraint k may stay null for a coincidence that is known in some other way.
      // same_kind_prune_from skips it in that case.
      if (!p->is_known_coincident(l, &k)) continue;  // P: the contact of L
      ZRV2_stack<ZRV2_h_node> on_c0;
      collect(c0, COINCIDENT, on_c0);
      for (std::size_t im = 0; im < on_c0.count(); ++im) {
        ZRV2_g_node* const m = far_node(on_c0.at(im));
        // Both tests matter: aligned makes M an axis once it passes through the centre, and
        // perpendicular to L selects the axis on which L touches.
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
  // The caller has already established that D runs through P1, P2 and the centre C0; only null is
  // checked here.
  if (p1 == nullptr || p2 == nullptr || d == nullptr || c0 == nullptr || e == nullptr) return;
  ZRV2_stack<ZRV2_h_node> symmetries;
  collect(p1, SYMMETRY, symmetries);
  while (ZRV2_h_node* const s = symmetries.pop()) {
    ZRV2_d_node* const sd = constraint_of(s);
    if (sd == nullptr || !in_class_of(s->star_partner(), p2)) continue;
    ZRV2_g_node* const axis = sd->star_end_forward();
    // Reflecting in a line through the centre and perpendicular to D turns P1 into its antipode.
    // With the centre at (0,0) and P1 at (3,4), the axis runs along (-4,3) and the image is
    // (-3,-4). Any other axis would give a different point, so it is skipped.
    if (axis == nullptr || !perpendicular(axis, d) || !is_known_coincident(axis, c0)) continue;
    ZRV2_d_node* on_e = nullptr;
    if (p2->find_coincident_constraint(e, &on_e, nullptr) != 0) prune(on_e);
    // One fitting symmetry settles the matter, whether or not an incidence was found to release.
    return;
  }
}

// Tangents at antipodal points of an ellipse are parallel. When the line through contacts P1 and
// P2 also passes through the centre, and L2 is parallel to the tangent L1 at P1, the contact of L2
// is fixed, so the incidence of P2 with L2 is released. The mirrored antipode rule then tries to
// release the incidence of P2 with E as well.
void zrv2_prune_ellipse_parallel_tangents(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_g_node* const c0 = centre_of(e);
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> x;
  ZRV2_stack<ZRV2_h_node> t;
  collect(e, COINCIDENT, x);
  collect(e, TANGENT, t);
  // The figure needs two tangents and two contacts, so fewer links of either kind cannot match.
  if (x.count() < 2 || t.count() < 2) return;
  for (std::size_t i1 = 0; i1 < t.count(); ++i1) {
    ZRV2_g_node* const l1 = far_node(t.at(i1));
    // The stacks x and t were filled once at the start, while the loops release constraints as
    // they go. The activity tests keep a link that has been released meanwhile from serving as a
    // premise.
    if (!active(t.at(i1)) || !is_line(l1)) continue;
    for (std::size_t j1 = 0; j1 < x.count(); ++j1) {
      ZRV2_g_node* const p1 = far_node(x.at(j1));
      if (!active(x.at(j1)) || !is_point(p1)) continue;
      ZRV2_d_node* c1 = nullptr;
      if (!p1->is_known_coincident(l1, &c1)) continue;
      for (std::size_t i2 = 0; i2 < t.count() && active(x.at(j1)); ++i2) {
        ZRV2_g_node* const l2 = far_node(t.at(i2));
        if (!active(t.at(i2)) || !is_line(l2) || in_class_of(l2, l1) || !parallel(l2, l1)) continue;
        // The call in the body can release an incidence with E, so P1's own link is tested again
        // before each further candidate for P2.
        for (std::size_t j2 = 0; j2 < x.count() && active(x.at(j1)); ++j2) {
          ZRV2_g_node* const p2 = far_node(x.at(j2));
          if (!is_point(p2) || in_class_of(p2, p1)) continue;
          ZRV2_d_node* c2 = nullptr;
          // Here c2 must be an actual constraint because it is the one to be released. For P1 the
          // coincidence alone is enough, and c1 may be null.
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

// Two concentric ellipses with parallel or crossed axes that share a point on an axis share a
// vertex. Both have the same tangent there, perpendicular to that axis, so their tangency follows
// from the shared point and is released.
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
      // The line from P to the centre being along an axis is what puts P at a vertex. At any other
      // common point the two curves could cross.
      if (axis == nullptr || !aligned(axis, e)) continue;
      same_kind_prune(constraint_of(t.at(it)), context_of(e), nullptr);
      // One shared vertex is proof enough, and the tangency has just been released, so further
      // points are not tried for it.
      break;
    }
  }
}

// A circle concentric with E meets it in isolated points that come in antipodal pairs. With P and
// Q both on E and on K, Q is already held at such a point, so its incidence with the line through
// P and the centre is released.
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
    // P needs at least two incidences, one with E and one with K. The same reasoning asks K for
    // both P and Q further down.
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

// A line of fixed direction that touches E at a vertex also fixes the direction of the axes. The
// first such tangent is kept as the reference, and for later ones whose direction agrees with it,
// the incidence of the contact with the axis line is released. The order matters, since
// have_reference and r are carried across all tangents.
void zrv2_prune_ellipse_directed_tangents(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_g_node* const c0 = centre_of(e);
  if (c0 == nullptr || e->context == nullptr) return;
  const double angular = e->context->angular_resolution;
  ZRV2_stack<ZRV2_h_node> a;
  ZRV2_stack<ZRV2_h_node> t;
  ZRV2_stack<ZRV2_h_node> x;
  collect(c0, COINCIDENT, a);
  collect(e, TANGENT, t);
  collect(e, COINCIDENT, x);
  bool have_reference = false;
  ZRV2_vector_2d r;
  for (std::size_t it = 0; it < t.count(); ++it) {
    ZRV2_g_node* const l = far_node(t.at(it));
    ZRV2_vector_2d u;
    // Only tangents with a fixed direction can give or confirm the axes; u is used only after a
    // nonzero result.
    if (!is_line(l) || l->implied_fixed_direction(&u) == 0) continue;
    for (std::size_t ix = 0; ix < x.count(); ++ix) {
      ZRV2_g_node* const p = far_node(x.at(ix));
      if (!is_known_coincident(p, l)) continue;  // P: the contact of L
      for (std::size_t ia = 0; ia < a.count(); ++ia) {
        ZRV2_g_node* const m = far_node(a.at(ia));
        if (!is_line(m) || !aligned(m, e)) continue;
        ZRV2_d_node* const pm = known_coincident(m, p);
        if (pm == nullptr) continue;
        // M along the minor axis means that L touches at a minor vertex and so runs parallel to
        // the major axis. Otherwise L stands at a right angle to it.
        const bool across = perpendicular(m, e);
        if (!have_reference) {
          // The first vertex tangent gives the major axis direction.
          if (across) r = u;
          else ZRV2_vector_2d::perpendicular(u, r);
          have_reference = true;
          // The incidence that supplied the reference stays, because the later releases depend on
          // the direction it gives.
          continue;
        }
        // Suppose the first tangent had direction (0,1) with M along the major axis, so r lies
        // along the x axis. A later tangent (1,0) at a minor vertex gives a cross product of 0,
        // within the angular resolution, and its incidence is released. A direction that disagrees
        // is left alone.
        if ((across && std::fabs(ZRV2_vector_2d::cross(u, r)) < angular) ||
            (!across && std::fabs(ZRV2_vector_2d::dot(u, r)) < angular))
          prune(pm);
      }
    }
  }
}

// If E and a concentric ellipse F agree in both half axes, their tangency is implied. The major
// extent is compared through a tangent L of E whose mirror image is tangent to F, the minor extent
// through a point G of E on the mirror line. The tangency is released only when both parts are
// found.
void zrv2_prune_concentric_ellipse_by_mirror(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_g_node* const c0 = centre_of(e);
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  collect(e, TANGENT, t);
  for (std::size_t id = 0; id < t.count(); ++id) {
    ZRV2_g_node* const f = far_node(t.at(id));
    if (!is_ellipse(f) || in_class_of(f, e) || !concentric(f, e)) continue;
    bool matched = false;
    for (std::size_t il = 0; il < t.count() && !matched; ++il) {
      ZRV2_g_node* const l = far_node(t.at(il));
      // Being perpendicular to the major axis, L touches E at a major vertex, so its distance from
      // the centre is the major half axis.
      if (!is_line(l) || !perpendicular(l, e)) continue;
      ZRV2_stack<ZRV2_h_node> mirrors;
      symmetries_of(l, mirrors);
      for (std::size_t is = 0; is < mirrors.count() && !matched; ++is) {
        ZRV2_d_node* const sd = constraint_of(mirrors.at(is));
        ZRV2_g_node* const axis = axis_of(mirrors.at(is));
        ZRV2_g_node* const image = mirrors.at(is)->star_partner();
        // The mirror line must be parallel to L and pass through the centre, which makes it the
        // minor axis. Only then is the image as far from the centre as L, and its tangency to F
        // carries the extent over.
        if (sd == nullptr || sd->star_in_state_1_or_3() == 0 || !is_line(axis) || !parallel(axis, l) ||
            !is_known_coincident(axis, c0) || image == nullptr ||
            zrv2_find_tangent_in_class(f, image, nullptr, nullptr) == 0)
          continue;
        ZRV2_stack<ZRV2_h_node> x;
        collect(e, COINCIDENT, x);
        for (std::size_t ix = 0; ix < x.count() && !matched; ++ix) {
          ZRV2_g_node* const g = far_node(x.at(ix));
          // On E and on the minor axis, G is a minor vertex of E.
          if (!is_point(g) || !is_known_coincident(g, axis)) continue;
          ZRV2_stack<ZRV2_h_node> g_mirrors;
          symmetries_of(g, g_mirrors);
          // G lies on the mirror line, so its image falls on the same place. An image known to be
          // on F therefore shows that F passes through this vertex too.
          for (std::size_t ig = 0; ig < g_mirrors.count() && !matched; ++ig)
            if (in_class_of(axis_of(g_mirrors.at(ig)), axis) &&
                is_known_coincident(g_mirrors.at(ig)->star_partner(), f))
              matched = true;
        }
      }
    }
    if (matched) prune(constraint_of(t.at(id)));
  }
}

// Takes the incidence of Q1 with its tangent L1 as implied when the rest of a figure is present: a
// second line L2 through Q1, two further tangents L3 and L4 parallel to it, and a mirror pair A
// and F whose axis is perpendicular to L1. No centre point is needed.
void zrv2_prune_ellipse_tangent_by_mirror(ZRV2_g_node* e) {
  if (!is_ellipse(e)) return;
  ZRV2_stack<ZRV2_h_node> t;
  collect(e, TANGENT, t);
  // L1, L3 and L4 are three separate tangents of E, so fewer cannot form the figure.
  if (t.count() < 3) return;
  for (std::size_t i1 = 0; i1 < t.count(); ++i1) {
    ZRV2_g_node* const l1 = far_node(t.at(i1));
    if (!is_line(l1)) continue;
    ZRV2_stack<ZRV2_h_node> on_l1;
    collect(l1, COINCIDENT, on_l1);
    for (std::size_t ik = 0; ik < on_l1.count(); ++ik) {
      ZRV2_g_node* const q1 = far_node(on_l1.at(ik));
      if (!is_point(q1) || !is_known_coincident(q1, e)) continue;  // Q1: the contact of L1
      // This is the constraint that the whole search is about. Everything below only looks for
      // evidence and releases nothing else.
      ZRV2_d_node* const k = constraint_of(on_l1.at(ik));
      ZRV2_stack<ZRV2_h_node> on_q1;
      collect(q1, COINCIDENT, on_q1);
      for (std::size_t i2 = 0; i2 < on_q1.count(); ++i2) {
        ZRV2_g_node* const l2 = far_node(on_q1.at(i2));
        if (!is_line(l2) || in_class_of(l2, l1)) continue;
        for (std::size_t i3 = 0; i3 < t.count(); ++i3) {
          ZRV2_g_node* const l3 = far_node(t.at(i3));
          if (!is_line(l3) || in_class_of(l3, l2) || !parallel(l3, l2)) continue;
          for (std::size_t i4 = 0; i4 < t.count(); ++i4) {
            ZRV2_g_node* const l4 = far_node(t.at(i4));
            // L3 and L4 must be the two opposite tangents on either side of L2, so all three lines
            // have to be distinct as well as parallel.
            if (!is_line(l4) || in_class_of(l4, l2) || in_class_of(l4, l3) || !parallel(l4, l3)) continue;
            ZRV2_stack<ZRV2_h_node> on_l4;
            collect(l4, COINCIDENT, on_l4);
            for (std::size_t ia = 0; ia < on_l4.count(); ++ia) {
              ZRV2_g_node* const a = far_node(on_l4.at(ia));
              if (!is_point(a)) continue;
              ZRV2_stack<ZRV2_h_node> mirrors;
              symmetries_of(a, mirrors);
              for (std::size_t is = 0; is < mirrors.count(); ++is) {
                ZRV2_g_node* const f = mirrors.at(is)->star_partner();
                ZRV2_g_node* const axis = axis_of(mirrors.at(is));
                if (!is_point(f) || !is_known_coincident(f, e) || !is_known_coincident(f, l3) || axis == nullptr ||
                    !perpendicular(axis, l1))
                  continue;  // F: the contact of L3, A's image about H
                ZRV2_stack<ZRV2_h_node> on_f;
                collect(f, COINCIDENT, on_f);
                for (std::size_t ij = 0; ij < on_f.count(); ++ij) {
                  ZRV2_g_node* const j = far_node(on_f.at(ij));
                  if (!is_line(j) || in_class_of(j, l3) || !parallel(j, l1)) continue;
                  // J runs through F parallel to L1. If it also holds A, the mirror pair is joined
                  // directly and no further point is wanted.
                  if (is_known_coincident(j, a)) {
                    prune(k);
                    continue;
                  }
                  ZRV2_stack<ZRV2_h_node> on_j;
                  collect(j, COINCIDENT, on_j);
                  for (std::size_t im = 0; im < on_j.count(); ++im) {
                    ZRV2_g_node* const m = far_node(on_j.at(im));
                    // Otherwise J must carry a third point M where it meets both L2 and the mirror
                    // axis. F and A themselves are excluded.
                    if (is_point(m) && !in_class_of(m, f) && !in_class_of(m, a) && is_known_coincident(m, l2) &&
                        is_known_coincident(m, axis))
                      prune(k);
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
