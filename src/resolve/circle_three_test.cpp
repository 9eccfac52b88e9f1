// Whether a circle governed by three constraints can be placed in closed form now: the kind
// combinations the three-constraint solutions handle, the degenerate ones among them, and a local
// numerical trial for curve partners.

#include "resolve/circle_three_test.h"

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "graph/geometry_predicates.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "numeric/local_subdiagram.h"
#include "resolve/level_services.h"
#include "zrv/zrv_enums.h"

namespace {

// The linear resolution of the geometry's kit context.
double zrv2_geometry_linear_resolution(const ZRV2_geometry* g) {
  return zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
}

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// These are compared with the result of reference_kind(). A class that is neither of them, such as
// the -1 of reference_class, falls outside both the point and the line cases below.
constexpr int kPointClass = 0;
constexpr int kLineClass = 1;

using zrv2_node_reads::is_circle_kind;

// Gives -1 when the link yields no constraint, so the tests can compare kinds without a null check
// of their own.
int kind_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->kind : -1;
}

// A missing node and a node without a geometry object both give -1, which counts as neither point
// nor line.
int reference_class(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->reference_kind() : -1;
}

// Folds a null node and a non-positive identity class into 0. has_constraint_to_class refuses 0,
// so two nodes without a positive class are not taken as matching just because they share that
// value.
int positive_class(const ZRV2_g_node* g) { return g != nullptr && g->identity_class > 0 ? g->identity_class : 0; }

bool same_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }

// An active constraint of the kind from g to a node of the positive identity class; the first one
// found goes to `out` when given.
bool has_constraint_to_class(ZRV2_g_node* g, int kind, int identity, ZRV2_h_node** out = nullptr) {
  // This early return leaves `out` untouched, so a caller that passes it has to start it at
  // nullptr.
  if (g == nullptr || identity <= 0) return false;
  ZRV2_h_node* found = nullptr;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    // The lambda returns nothing and cannot end the walk, so the test of `found` keeps a later
    // match from replacing the first.
    if (found == nullptr && d != nullptr && d->kind == kind && far != nullptr && far->identity_class == identity)
      found = link;
  });
  if (out != nullptr) *out = found;
  return found != nullptr;
}

// Counts links rather than partners: two active links of the kind to one node add 2.
int count_constraints_of_kind(ZRV2_g_node* g, int kind) {
  int n = 0;
  if (g == nullptr) return 0;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == kind) ++n;
  });
  return n;
}

// The star link among three (L2, then L3, then L1) and the other two in the order of the test.
void order_star_triple(int star_kind, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_h_node** star,
                       ZRV2_h_node** x, ZRV2_h_node** y) {
  // The order of the remaining two depends on where the star sits: a star at L3 gives x = L2 and y
  // = L1, reversed. The last branch takes L1 without testing it, so the caller must know that one
  // of the three has star_kind. If L2 and L3 are both stars, L2 is chosen and L3 comes back as y.
  if (kind_of(l2) == star_kind) {
    *star = l2, *x = l1, *y = l3;
  } else if (kind_of(l3) == star_kind) {
    *star = l3, *x = l2, *y = l1;
  } else {
    *star = l1, *x = l2, *y = l3;
  }
}

bool is_midstar_kind(int kind) { return kind == MIDSTAR_CEN || kind == MIDSTAR_END; }

}  // namespace

// ---- Midpoint-star triples ----

int zrv2_midstar_end_triple_blocked(ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3) {
  ZRV2_h_node *star = nullptr, *x = nullptr, *y = nullptr;
  order_star_triple(MIDSTAR_END, l1, l2, l3, &star, &x, &y);
  const int kx = kind_of(x);
  const int ky = kind_of(y);
  // A second midpoint star of either kind blocks the triple. This has to precede the EQUAL_RADIUS
  // exit, or a star paired with an equal radius would be let through.
  if (is_midstar_kind(kx) || is_midstar_kind(ky)) return 1;
  if (kx == EQUAL_RADIUS || ky == EQUAL_RADIUS) return 0;
  const int cx = reference_class(far_node(x));
  const int cy = reference_class(far_node(y));
  // Starts true because only pairs with at least one point and otherwise a line are restricted.
  // Two lines, or a partner of another class, go straight to the solution code. A point and a line
  // pass only as COINCIDENT and TANGENT, each kind matching its own partner.
  bool passes = true;
  if (cx == kPointClass && cy == kPointClass) passes = kx == COINCIDENT && ky == COINCIDENT;
  if (cx == kPointClass && cy == kLineClass) passes = kx == COINCIDENT && ky == TANGENT;
  if (cx == kLineClass && cy == kPointClass) passes = kx == TANGENT && ky == COINCIDENT;
  if (!passes) return 1;
  // The call needs somewhere to write `valid`, but only a code of -1 decides the answer here.
  int valid = 1;
  return node->solution_code_three_with_midstar_end(star, x, y, 0, &valid) == -1 ? 1 : 0;
}

// Same course as the end-star test, except that the point and line combinations are not held to
// fixed kinds. Each pair of classes has its own search for a degenerate arrangement, and a
// non-zero answer blocks the triple before the solution code is asked.
int zrv2_midstar_centre_triple_blocked(ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3) {
  ZRV2_h_node *star = nullptr, *x = nullptr, *y = nullptr;
  order_star_triple(MIDSTAR_CEN, l1, l2, l3, &star, &x, &y);
  const int kx = kind_of(x);
  const int ky = kind_of(y);
  if (is_midstar_kind(kx) || is_midstar_kind(ky)) return 1;
  if (kx == EQUAL_RADIUS || ky == EQUAL_RADIUS) return 0;
  const int cx = reference_class(far_node(x));
  const int cy = reference_class(far_node(y));
  int degenerate = 0;
  if (cx == kPointClass && cy == kPointClass) degenerate = zrv2_coincident_with_star_ends(star, x, y);
  if (cx == kPointClass && cy == kLineClass) degenerate = zrv2_contact_at_star_end(star, x, y);
  // The links are swapped because zrv2_contact_at_star_end expects the point-class contact first
  // and the tangent line second.
  if (cx == kLineClass && cy == kPointClass) degenerate = zrv2_contact_at_star_end(star, y, x);
  if (cx == kLineClass && cy == kLineClass) degenerate = zrv2_tangent_to_star_end_lines(star, x, y);
  if (degenerate != 0) return 1;
  int valid = 1;
  return node->solution_code_three_with_midstar_centre(star, x, y, &valid) == -1 ? 1 : 0;
}

// Gives 1 when the two tangent partners are the two ends of the star, in either order. With ends A
// and B, partners (A, B) and (B, A) match, while (A, A) does not as long as A and B are of
// different classes.
int zrv2_tangent_to_star_end_lines(ZRV2_h_node* star_link, ZRV2_h_node* x, ZRV2_h_node* y) {
  ZRV2_d_node* const s = constraint_of(star_link);
  if (s == nullptr || kind_of(x) != TANGENT || kind_of(y) != TANGENT) return 0;
  ZRV2_g_node* const first = s->get_star_first_end();
  ZRV2_g_node* const second = s->get_star_second_end();
  if (first == nullptr || second == nullptr || first->kind() != kGKindLine) return 0;
  ZRV2_g_node* const px = far_node(x);
  ZRV2_g_node* const py = far_node(y);
  return (same_class(px, first) && same_class(py, second)) || (same_class(px, second) && same_class(py, first)) ? 1 : 0;
}

int zrv2_coincident_with_star_ends(ZRV2_h_node* star_link, ZRV2_h_node* x, ZRV2_h_node* y) {
  ZRV2_d_node* const s = constraint_of(star_link);
  ZRV2_g_node* const px = far_node(x);
  ZRV2_g_node* const py = far_node(y);
  if (s == nullptr || px == nullptr || py == nullptr) return 0;
  const int kx = kind_of(x);
  const int ky = kind_of(y);
  // Two coincidences are degenerate only when both star ends are points and the partners match
  // them one to one, in either order.
  if (kx == COINCIDENT && ky == COINCIDENT) {
    ZRV2_g_node* const first = s->get_star_first_end();
    ZRV2_g_node* const second = s->get_star_second_end();
    if (first == nullptr || second == nullptr || first->kind() != kGKindPoint || second->kind() != kGKindPoint)
      return 0;
    return (same_class(px, first) && same_class(py, second)) || (same_class(px, second) && same_class(py, first)) ? 1
                                                                                                                  : 0;
  }
  // Two tangencies count as degenerate unless both partners are circles.
  if (kx == TANGENT && ky == TANGENT) return !is_circle_kind(px) || !is_circle_kind(py) ? 1 : 0;
  // In the mixed cases the coincident partner must already have its own active COINCIDENT
  // constraint to the tangent partner. A tangent partner without a positive class gives 0 and so
  // cannot match.
  if (kx == COINCIDENT && ky == TANGENT) return has_constraint_to_class(px, COINCIDENT, positive_class(py)) ? 1 : 0;
  if (kx == TANGENT && ky == COINCIDENT) return has_constraint_to_class(py, COINCIDENT, positive_class(px)) ? 1 : 0;
  return 0;
}

int zrv2_contact_at_star_end(ZRV2_h_node* star_link, ZRV2_h_node* x, ZRV2_h_node* y) {
  ZRV2_d_node* const s = constraint_of(star_link);
  const int kx = kind_of(x);
  if (s == nullptr || (kx != COINCIDENT && kx != TANGENT) || kind_of(y) != TANGENT) return 0;
  // Both the returned flag and the pointer are checked, since `line` is used for the class
  // comparison below.
  ZRV2_g_node* line = nullptr;
  if (zrv2_star_line_through_ends(s->get_star_node(), &line) == 0 || line == nullptr) return 0;
  ZRV2_g_node* const px = far_node(x);
  ZRV2_g_node* const py = far_node(y);
  if (px == nullptr || !same_class(py, line)) return 0;
  // A point has to meet two conditions: a coincident constraint with the tangent line, and being
  // the midpoint of the star's ends. A circle needs only its own tangency to that line.
  if (px->kind() == kGKindPoint)
    return px->find_coincident_constraint(py, nullptr, nullptr) != 0 &&
                   px->is_midpoint_of(s->get_star_first_end(), s->get_star_second_end())
               ? 1
               : 0;
  if (is_circle_kind(px)) return has_constraint_to_class(px, TANGENT, positive_class(py)) ? 1 : 0;
  return 0;
}

// ---- Contact degeneracies ----

int zrv2_coincident_pair_degenerate(ZRV2_g_node* node, ZRV2_h_node* a, ZRV2_h_node* b, ZRV2_h_node* c) {
  (void)node;
  // The arguments have roles: c is the centre link to a line, and a and b are the two contacts
  // with point-class partners. The main test permutes its links to fit, so any c other than
  // COINCIDENT means the pattern does not apply.
  if (kind_of(c) != COINCIDENT) return 0;
  ZRV2_g_node* const pa = far_node(a);
  ZRV2_g_node* const pb = far_node(b);
  ZRV2_g_node* const pc = far_node(c);
  if (pa == nullptr || pb == nullptr || pc == nullptr) return 0;
  const int ka = kind_of(a);
  const int kb = kind_of(b);
  if (ka == COINCIDENT && kb == COINCIDENT) {
    // If the points mirror each other through the line, each centre on that line is equally far
    // from both, so the second point adds nothing. Points (0, 1) and (0, -1) with the x axis show
    // this.
    if (pa->mirrors_through(pb, pc) != 0) return 1;
    ZRV2_g_node* const line = zrv2_common_coincident_line(pa, pb, nullptr, nullptr);
    return line != nullptr && line->opposite_direction_class(pc) != 0 ? 1 : 0;
  }
  if (ka == TANGENT && kb == TANGENT) {
    if (!is_circle_kind(pa) || !is_circle_kind(pb)) return 1;
    // Cheap exit before the searches. In the pattern sought each partner is tangent to the tested
    // circle, to the other partner and to pc, which makes three links. The last two are confirmed
    // next.
    if (count_constraints_of_kind(pa, TANGENT) < 3 || count_constraints_of_kind(pb, TANGENT) < 3) return 0;
    if (!has_constraint_to_class(pa, TANGENT, positive_class(pb))) return 0;
    ZRV2_h_node* ta = nullptr;
    ZRV2_h_node* tb = nullptr;
    if (!has_constraint_to_class(pa, TANGENT, positive_class(pc), &ta) ||
        !has_constraint_to_class(pb, TANGENT, positive_class(pc), &tb))
      return 0;
    ZRV2_g_node* const x = far_node(ta);
    ZRV2_g_node* const y = far_node(tb);
    // constraint_of needs no null check here, because has_constraint_to_class hands back only
    // links whose constraint is non-null.
    ZRV2_dimension_data* const da = constraint_of(ta)->dimension_data();
    ZRV2_dimension_data* const db = constraint_of(tb)->dimension_data();
    if (x == nullptr || y == nullptr || x->geometry_object() == nullptr || da == nullptr || db == nullptr) return 0;
    const int quadrant = x->geometry_object()->direction_quadrant(y->geometry_object());
    const bool odd = quadrant == 1 || quadrant == 3;
    const bool same_half_spaces = da->alignment_attribute(2) == db->alignment_attribute(2);
    // Degenerate when exactly one of the two conditions holds. Quadrant 1 with differing
    // attributes gives 1, quadrant 1 with equal attributes gives 0, and quadrant 2 with equal
    // attributes gives 1.
    return odd != same_half_spaces ? 1 : 0;
  }
  if ((ka == COINCIDENT && kb == TANGENT) || (ka == TANGENT && kb == COINCIDENT)) {
    // From here x is the coincident partner and y the tangent one, whichever link came first, so
    // one set of tests serves both orders.
    ZRV2_g_node* const x = ka == COINCIDENT ? pa : pb;
    ZRV2_g_node* const y = ka == COINCIDENT ? pb : pa;
    if (has_constraint_to_class(x, COINCIDENT, positive_class(y))) return 1;
    ZRV2_g_node* const centre = y->find_centre_point(0);
    // Second chance when x is not constrained onto y: x is the centre point of y and also lies on
    // pc.
    return centre != nullptr && same_class(centre, x) && has_constraint_to_class(x, COINCIDENT, positive_class(pc)) ? 1
                                                                                                                    : 0;
  }
  return 0;
}

// Expects a as the contact with a point-class partner, b as the tangent line and c as the centre
// link to the other line. The callers put their links in that order, since swapping a and b would
// fail the checks.
int zrv2_contact_across_opposite_lines(ZRV2_g_node* node, ZRV2_h_node* a, ZRV2_h_node* b, ZRV2_h_node* c) {
  (void)node;
  const int ka = kind_of(a);
  if ((ka != COINCIDENT && ka != TANGENT) || kind_of(b) != TANGENT || kind_of(c) != COINCIDENT) return 0;
  ZRV2_g_node* const pa = far_node(a);
  ZRV2_g_node* const pb = far_node(b);
  ZRV2_g_node* const pc = far_node(c);
  if (pa == nullptr || pb == nullptr || pc == nullptr || pb->opposite_direction_class(pc) == 0) return 0;
  // A point must be coincident with both lines, while a circle needs only a tangency to the line
  // of b.
  if (pa->kind() == kGKindPoint)
    return has_constraint_to_class(pa, COINCIDENT, positive_class(pb)) &&
                   has_constraint_to_class(pa, COINCIDENT, positive_class(pc))
               ? 1
               : 0;
  if (is_circle_kind(pa)) return has_constraint_to_class(pa, TANGENT, positive_class(pb)) ? 1 : 0;
  return 0;
}

// Decides in one of two ways. When the three lines are all fixed and not internal, their positions
// settle it; otherwise it searches the constraints for something the lines already share. The
// numerical answer is final, so a 0 from it does not fall through to the search.
int zrv2_tangent_pair_through_point_degenerate(ZRV2_g_node* node, ZRV2_h_node* a, ZRV2_h_node* b, ZRV2_h_node* c) {
  if (node == nullptr || kind_of(a) != TANGENT || kind_of(b) != TANGENT || kind_of(c) != COINCIDENT) return 0;
  ZRV2_g_node* const pa = far_node(a);
  ZRV2_g_node* const pb = far_node(b);
  ZRV2_g_node* const pc = far_node(c);
  if (pa == nullptr || pb == nullptr || pc == nullptr) return 0;
  const auto public_fixed = [](ZRV2_g_node* g) { return g->is_fixed_direct() && !g->is_internal(); };
  if (public_fixed(pa) && public_fixed(pb) && public_fixed(pc)) {
    ZRV2_geometry* const ga = pa->geometry_object();
    ZRV2_geometry* const gb = pb->geometry_object();
    ZRV2_geometry* const gc = pc->geometry_object();
    if (ga == nullptr || gb == nullptr || gc == nullptr) return 0;
    ZRV2_vector_2d q1, q2;
    // The three lines meet in one point when c crosses a where a crosses b. For a: y = 0, b: y = x
    // and c: x = 0, both q1 and q2 are (0, 0), so the distance is 0. A pair without an
    // intersection gives 0 for the whole test.
    if (!gc->intersect_reference_lines(ga, &q1) || !ga->intersect_reference_lines(gb, &q2)) return 0;
    return ZRV2_vector_2d::distance(q1, q2) < zrv2_geometry_linear_resolution(ga) ? 1 : 0;
  }
  ZRV2_stack<ZRV2_h_node> at_a, at_b, at_c;
  pa->collect_constraints_of_kinds(COINCIDENT, TANGENT, at_a);
  pb->collect_constraints_of_kinds(COINCIDENT, TANGENT, at_b);
  pc->collect_constraints_of_kind(COINCIDENT, at_c);
  for (std::size_t i = 0; i < at_a.count(); ++i) {
    ZRV2_g_node* const m = far_node(at_a.at(i));
    // The tested circle is itself tangent to both lines and would turn up as their common
    // neighbour, so it is skipped.
    if (m == nullptr || same_class(m, node)) continue;
    const int ka = kind_of(at_a.at(i));
    for (std::size_t j = 0; j < at_b.count(); ++j) {
      ZRV2_g_node* const mb = far_node(at_b.at(j));
      // The pointer comparison accepts the same node without consulting its identity class.
      if (mb != m && !same_class(mb, m)) continue;
      const int kb = kind_of(at_b.at(j));
      for (std::size_t k = 0; k < at_c.count(); ++k) {
        ZRV2_g_node* const z = far_node(at_c.at(k));
        if (z == nullptr || m->same_location_class(z) == 0) continue;
        // One point lying on all three lines. z must be m itself or share its identity class, a
        // stricter demand than the location class checked above.
        if (m->kind() == kGKindPoint && ka == COINCIDENT && kb == COINCIDENT && (z == m || same_class(z, m))) return 1;
        // Here a circle tangent to both lines shares its location class with a point on pc.
        if (is_circle_kind(m) && ka == TANGENT && kb == TANGENT && z->kind() == kGKindPoint) return 1;
      }
    }
  }
  return 0;
}

// ---- The test ----

int ZRV2_g_node::three_constraint_circle_blocked(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3) {
  // Returns 1 when the circle cannot be placed now and 0 when it can. The stages run in a fixed
  // order and the first that applies decides: midpoint stars, curve partners, equal radius, then
  // the table of degenerate patterns followed by the solution code. Links without a constraint or
  // a far node are turned away first, because the later stages use the partners unchecked.
  ZRV2_h_node* const links[3] = {l1, l2, l3};
  ZRV2_g_node* partners[3];
  int centre[3];
  for (int i = 0; i < 3; ++i) {
    if (constraint_of(links[i]) == nullptr || far_node(links[i]) == nullptr) return 1;
    partners[i] = far_node(links[i]);
    centre[i] = links[i]->is_centre_link(this);
  }
  const int k1 = kind_of(l1), k2 = kind_of(l2), k3 = kind_of(l3);
  // End stars are looked for before centre stars. A triple holding one of each comes here, and the
  // end test blocks it as having a second star.
  if (k1 == MIDSTAR_END || k2 == MIDSTAR_END || k3 == MIDSTAR_END)
    return zrv2_midstar_end_triple_blocked(this, l1, l2, l3);
  if (k1 == MIDSTAR_CEN || k2 == MIDSTAR_CEN || k3 == MIDSTAR_CEN)
    return zrv2_midstar_centre_triple_blocked(this, l1, l2, l3);

  if (zrv2_is_curve_node(partners[0]) != 0 || zrv2_is_curve_node(partners[1]) != 0 ||
      zrv2_is_curve_node(partners[2]) != 0) {
    int not_point_like = 0;
    for (ZRV2_g_node* p : partners)
      if (reference_class(p) != kPointClass) ++not_point_like;
    // With at most one partner outside the point class and no centre link, the triple passes
    // without a trial.
    if (not_point_like < 2 && centre[0] == 0 && centre[1] == 0 && centre[2] == 0) return 0;
    // The trial needs settled values, so one unsettled curve blocks the triple before the local
    // diagram is built.
    for (ZRV2_g_node* p : partners)
      if (zrv2_is_curve_node(p) != 0 && p->is_value_settled() == 0) return 1;
    ZRV2_local_subdiagram local(this, 0, context, global_data, 0, 1);
    double result = 0.0;
    // Only a return of 1 from solve() counts as success; the number written to `result` is not
    // used.
    return local.solve(&result, 0) == 1 ? 0 : 1;
  }
  if (k1 == EQUAL_RADIUS || k2 == EQUAL_RADIUS || k3 == EQUAL_RADIUS) return 0;

  const int c1 = reference_class(partners[0]);
  const int c2 = reference_class(partners[1]);
  const int c3 = reference_class(partners[2]);
  // One bit for each centre link: L1 adds 1, L2 adds 2 and L3 adds 4. Centre links at L1 and L3
  // give 5, which is not a table key, so such a triple is judged by the solution code alone.
  const int mask = centre[0] + 2 * centre[1] + 4 * centre[2];
  const bool table_classes = (c1 == kPointClass || c1 == kLineClass) && (c2 == kPointClass || c2 == kLineClass) &&
                             (c3 == kPointClass || c3 == kLineClass);
  int valid = 1;
  const auto code_unsupported = [&]() {
    return solution_code_circle_three_links(l1, l2, l3, nullptr, 1, &valid) == -1;
  };
  if (!table_classes || (mask != 0 && mask != 1 && mask != 2 && mask != 4)) return code_unsupported() ? 1 : 0;
  // Inside the table the classes are known to be point or line, so !p(cls) means a line.
  const auto p = [](int cls) { return cls == kPointClass; };
  const auto both = [](int ka, int kb, int wa, int wb) { return ka == wa && kb == wb; };
  int pattern = -1;  // -1: no pattern for this key; 0 fails; 1 passes
  switch (mask) {
    // No centre link: point-class partners must lie in different location classes, pair by pair.
    // Lines are not compared, so a triple with two or three lines keeps -1.
    case 0:
      if (p(c1) && p(c2) && p(c3))
        pattern = partners[0]->same_location_class(partners[1]) == 0 &&
                  partners[1]->same_location_class(partners[2]) == 0 &&
                  partners[0]->same_location_class(partners[2]) == 0;
      else if (p(c1) && p(c2) && !p(c3)) pattern = partners[0]->same_location_class(partners[1]) == 0;
      else if (p(c1) && !p(c2) && p(c3)) pattern = partners[0]->same_location_class(partners[2]) == 0;
      else if (!p(c1) && p(c2) && p(c3)) pattern = partners[1]->same_location_class(partners[2]) == 0;
      break;
    // L1 holds the centre. If its partner is a point, the other two kinds must suit their
    // partners: classes point, point, line need L2 COINCIDENT and L3 TANGENT. If it is a line, a
    // degeneracy test gets L1 as its last argument. A centre on a point with two lines has no
    // pattern and keeps -1.
    case 1:
      if (p(c1) && p(c2) && p(c3)) pattern = both(k2, k3, COINCIDENT, COINCIDENT);
      else if (p(c1) && p(c2) && !p(c3)) pattern = both(k2, k3, COINCIDENT, TANGENT);
      else if (p(c1) && !p(c2) && p(c3)) pattern = both(k2, k3, TANGENT, COINCIDENT);
      else if (!p(c1) && p(c2) && p(c3)) pattern = zrv2_coincident_pair_degenerate(this, l2, l3, l1) == 0;
      else if (!p(c1) && p(c2) && !p(c3)) pattern = zrv2_contact_across_opposite_lines(this, l2, l3, l1) == 0;
      else if (!p(c1) && !p(c2) && p(c3)) pattern = zrv2_contact_across_opposite_lines(this, l3, l2, l1) == 0;
      else if (!p(c1) && !p(c2) && !p(c3)) pattern = zrv2_tangent_pair_through_point_degenerate(this, l2, l3, l1) == 0;
      break;
    // The same table with L2 as the centre link, so L2 goes last in the helper calls. For line,
    // line, point the call is (l3, l1, l2), which keeps the point contact in front.
    case 2:
      if (p(c1) && p(c2) && p(c3)) pattern = both(k1, k3, COINCIDENT, COINCIDENT);
      else if (p(c1) && p(c2) && !p(c3)) pattern = both(k1, k3, COINCIDENT, TANGENT);
      else if (p(c1) && !p(c2) && p(c3)) pattern = zrv2_coincident_pair_degenerate(this, l1, l3, l2) == 0;
      else if (p(c1) && !p(c2) && !p(c3)) pattern = zrv2_contact_across_opposite_lines(this, l1, l3, l2) == 0;
      else if (!p(c1) && p(c2) && p(c3)) pattern = both(k1, k3, TANGENT, COINCIDENT);
      else if (!p(c1) && !p(c2) && p(c3)) pattern = zrv2_contact_across_opposite_lines(this, l3, l1, l2) == 0;
      else if (!p(c1) && !p(c2) && !p(c3)) pattern = zrv2_tangent_pair_through_point_degenerate(this, l1, l3, l2) == 0;
      break;
    // The same again with L3 as the centre link, already in last place. Only line, point, line
    // needs its first two links exchanged.
    case 4:
      if (p(c1) && p(c2) && p(c3)) pattern = both(k1, k2, COINCIDENT, COINCIDENT);
      else if (p(c1) && p(c2) && !p(c3)) pattern = zrv2_coincident_pair_degenerate(this, l1, l2, l3) == 0;
      else if (p(c1) && !p(c2) && p(c3)) pattern = both(k1, k2, COINCIDENT, TANGENT);
      else if (p(c1) && !p(c2) && !p(c3)) pattern = zrv2_contact_across_opposite_lines(this, l1, l2, l3) == 0;
      else if (!p(c1) && p(c2) && p(c3)) pattern = both(k1, k2, TANGENT, COINCIDENT);
      else if (!p(c1) && p(c2) && !p(c3)) pattern = zrv2_contact_across_opposite_lines(this, l2, l1, l3) == 0;
      else if (!p(c1) && !p(c2) && !p(c3)) pattern = zrv2_tangent_pair_through_point_degenerate(this, l1, l2, l3) == 0;
      break;
    default:
      break;
  }
  // The table can only block. Both 1 and -1 still have to get a code other than -1 from the
  // solution code before the circle counts as placeable.
  if (pattern == 0) return 1;
  return code_unsupported() ? 1 : 0;
}
