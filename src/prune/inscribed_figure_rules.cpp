/*
 * Finds regular figures on a circle and releases as PRUNED the constraints such a figure already
 * implies. It handles an equilateral triangle, equal segments between two concentric circles, and
 * a five-pointed star. The passes start from points on the circle, follow equal-distance members
 * to the other corners, and look up the lines that join them. The star pass marks the points on
 * the circle first, then steps round the star with a helper that needs those marks and the lines
 * found by earlier steps. The passes answer a count, so zero means nothing was found to release.
 */
#include "prune/inscribed_figure_rules.h"

#include "manager/auto_flag.h"
#include "prune/equal_distance_common.h"
#include "prune/group_member_walk.h"
#include "prune/redundancy_shared_queries.h"

using namespace zrv2_eqd;

namespace {

// Two nodes in one identity class are the same geometry, so comparing pointers alone would accept
// a collapsed figure.
bool distinct(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != b && !one_class(a, b); }
// Takes null, so callers can pass a lookup's output unchecked, and counts only a release that
// reports success.
int release(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) != 0 ? 1 : 0; }
bool same_line(const ZRV2_g_node* found, const ZRV2_g_node* wanted) {
  return found != nullptr && (found == wanted || one_class(found, wanted));
}
// A line that must be `wanted` when given, else is written out.
bool fits(ZRV2_g_node* found, ZRV2_g_node* wanted, ZRV2_g_node** out) {
  // A missing line fails even when no particular line is wanted, so every side of a figure must
  // exist as a line.
  if (found == nullptr) return false;
  if (wanted != nullptr) return same_line(found, wanted);
  if (out != nullptr) *out = found;
  return true;
}

}  // namespace

// Looks for corners A, B, E on the circle with A-B, A-E and B-E in one equal group. The centre
// then lies on each altitude, so a side perpendicular to the line from the centre to the opposite
// corner needs one incidence less. Fewer than three incidences on the circle cannot make a
// triangle.
int zrv2_prune_inscribed_triangle(ZRV2_g_node* k) {
  ZRV2_g_node* const o = centre_of(k);
  if (o == nullptr || count_of(k, COINCIDENT) < 3) return 0;
  int count = 0;
  for (const Link& ka : links_of(k, COINCIDENT)) {
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a)) continue;
    ZRV2_g_node* const ao = line_through(a, o);
    const Links members = equality_links_of(a);
    // A needs two equal members, one to B and one to E.
    if (members.size() < 2) continue;
    for (std::size_t i = 0; i < members.size(); ++i) {
      ZRV2_g_node* const b = members[i].far;
      if (!is_point(b) || !lies_on(b, k)) continue;
      ZRV2_g_node* const bo = line_through(b, o);
      ZRV2_d_node* c1 = nullptr;
      ZRV2_g_node* const ab = zrv2_common_coincident_line(a, b, &c1, nullptr);
      // Starting after i takes each pair of members at A once, not again with B and E exchanged.
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        ZRV2_g_node* const e = members[j].far;
        if (!same_group(members[j].d, members[i].d) || !is_point(e) || !distinct(e, b) || !lies_on(e, k)) continue;
        if (!zrv2_same_equal_group(b, e, a, b)) continue;
        ZRV2_g_node* const eo = line_through(e, o);
        ZRV2_d_node* c2 = nullptr;
        ZRV2_g_node* const ae = zrv2_common_coincident_line(a, e, &c2, nullptr);
        ZRV2_d_node* c3 = nullptr;
        ZRV2_g_node* const be = zrv2_common_coincident_line(b, e, &c3, nullptr);
        // The side A-B is tested against the line through the opposite corner E and the centre;
        // the two sides below follow the same pairing.
        if (ab != nullptr && eo != nullptr && perpendicular(ab, eo)) count += release(c1);
        if (ae != nullptr && bo != nullptr && perpendicular(ae, bo)) count += release(c2);
        if (be != nullptr && ao != nullptr && perpendicular(be, ao)) count += release(c3);
      }
    }
  }
  return count;
}

// A-B is a segment on a line through the centre, with A on k and B on a concentric circle. Another
// member of its group that also joins the two circles must be radial too, so its line's incidence
// with the centre is released. With radii 5 and 3, A-B measures 2 with both ends on one side of
// the centre, or 8 across it; these are the least and greatest distances between the circles,
// reached only along a line through the centre.
int zrv2_prune_radial_segments(ZRV2_g_node* k, ZRV2_stack<ZRV2_h_node>& coincident) {
  ZRV2_g_node* const o = centre_of(k);
  if (o == nullptr) return 0;
  int count = 0;
  for (const Link& ka : from_stack(coincident)) {
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a)) continue;
    ZRV2_g_node* const ao = line_through(a, o);
    if (ao == nullptr) continue;
    for (const Link& kb : links_of(a, DISTANCE)) {
      ZRV2_g_node* const b = kb.far;
      if (!is_member(kb.d) || !is_point(b) || !distinct(b, o) || !lies_on(b, ao)) continue;
      for (const Link& kg : links_of(b, COINCIDENT)) {
        ZRV2_g_node* const g = kg.far;
        if (!is_circle(g) || !distinct(g, k) || !concentric(g, k)) continue;
        for (ZRV2_d_node* const member : zrv2_group_walk::members_in_order(kb.d)) {
          ZRV2_g_node* m = member->first_end_node();
          ZRV2_g_node* t = member->second_end_node();
          if (!is_point(m) || !is_point(t)) continue;
          if (!distinct(m, a) || !distinct(m, b) || !distinct(t, a) || !distinct(t, b)) continue;
          // The member's ends come in either order; after this m is the end on k and t is the one
          // to test on g.
          if (!lies_on(m, k)) {
            ZRV2_g_node* const swap = m;
            m = t;
            t = swap;
            if (!lies_on(m, k)) continue;
          }
          if (!lies_on(t, g)) continue;
          ZRV2_g_node* const w = line_through(m, t);
          if (w == nullptr || !distinct(w, ao)) continue;
          ZRV2_d_node* through_centre = nullptr;
          if (w->find_coincident_constraint(o, &through_centre, nullptr) != 0) count += release(through_centre);
        }
      }
    }
  }
  return count;
}

// One step round the star: from inner vertex x over a marked tip b to the next unmarked vertex f,
// with x-b and b-f in one equal group. The lines x-b, x-f and b-f must be `first`, `second` and
// `third` where given, and are written out otherwise. A rejected candidate may already have
// written a line, so the outputs count only when the result is not null.
ZRV2_g_node* zrv2_next_star_vertex(ZRV2_g_node* x, const ZRV2_flag& marks, ZRV2_g_node* first, ZRV2_g_node* second,
                                   ZRV2_g_node* third, ZRV2_g_node** outer, ZRV2_g_node** first_out,
                                   ZRV2_g_node** second_out, ZRV2_g_node** third_out) {
  if (x == nullptr) return nullptr;
  for (const Link& kb : links_of(x, DISTANCE)) {
    ZRV2_g_node* const b = kb.far;
    if (!is_member(kb.d) || !is_point(b) || !marks.is_marked(b)) continue;
    if (!fits(line_through(x, b), first, first_out)) continue;
    for (const Link& kf : links_of(b, DISTANCE)) {
      ZRV2_g_node* const f = kf.far;
      if (!same_group(kf.d, kb.d) || !is_point(f) || marks.is_marked(f) || !distinct(f, x)) continue;
      if (!fits(line_through(b, f), third, third_out)) continue;
      if (!fits(line_through(x, f), second, second_out)) continue;
      if (outer != nullptr) *outer = b;
      return f;
    }
  }
  return nullptr;
}

// Tips P1 to P5 lie on the circle and inner vertices Q1 to Q5 do not; Q1 and Q2 flank P1, and so
// on round to P5 between Q5 and Q1. The whole star must be closed and its corners distinct before
// anything is released.
int zrv2_prune_inscribed_pentagram(ZRV2_g_node* k, ZRV2_stack<ZRV2_h_node>& coincident) {
  if (k == nullptr) return 0;
  ZRV2_auto_reset_flag marks(k);
  if (marks.bit() == 0) return 0;
  const Links on_k = from_stack(coincident);
  // Whole identity groups are marked, so a node that coincides by class with a point on the circle
  // also counts as a tip.
  for (const Link& kp : on_k)
    if (is_point(kp.far) && !marks.is_marked(kp.far)) kp.far->mark_identity_group(marks, nullptr, nullptr);
  ZRV2_g_node* const o = centre_of(k);
  const auto all_distinct = [](ZRV2_g_node* g, std::initializer_list<ZRV2_g_node*> others) {
    for (ZRV2_g_node* other : others)
      if (!distinct(g, other)) return false;
    return true;
  };
  int count = 0;
  for (const Link& kp0 : on_k) {
    ZRV2_g_node* const p0 = kp0.far;
    if (!is_point(p0)) continue;
    bool found = false;
    for (const Link& kq1 : links_of(p0, DISTANCE)) {
      ZRV2_g_node* const q1 = kq1.far;
      if (!zrv2_is_equal_distance_member(kq1.d) || !is_point(q1) || marks.is_marked(q1)) continue;
      ZRV2_g_node *p1 = nullptr, *q2 = nullptr, *line1 = nullptr, *line2 = nullptr, *line3 = nullptr;
      for (const Link& k1 : links_of(q1, DISTANCE)) {
        // The break below leaves only the inner loop; this test ends the outer one and keeps the
        // first tip found.
        if (p1 != nullptr) break;
        ZRV2_g_node* const pp = k1.far;
        if (!is_member(k1.d) || !is_point(pp) || !marks.is_marked(pp)) continue;
        ZRV2_g_node* const l1 = line_through(q1, pp);
        if (l1 == nullptr) continue;
        for (const Link& k2 : links_of(pp, DISTANCE)) {
          ZRV2_g_node* const qq = k2.far;
          if (!same_group(k2.d, k1.d) || !is_point(qq) || marks.is_marked(qq) || !distinct(qq, q1)) continue;
          ZRV2_g_node* const l2 = line_through(pp, qq);
          ZRV2_g_node* const l3 = line_through(q1, qq);
          if (l2 == nullptr || l3 == nullptr) continue;
          p1 = pp;
          q2 = qq;
          line1 = l1;
          line2 = l2;
          line3 = l3;
          break;
        }
      }
      if (p1 == nullptr) continue;
      ZRV2_g_node *p2 = nullptr, *line4 = nullptr;
      // Q1-Q2 extended reaches P2, and P1-Q2 extended reaches Q3, so line3 and line2 are required
      // here and line4 is learned. Each later step moves this pattern on by one line.
      ZRV2_g_node* const q3 = zrv2_next_star_vertex(q2, marks, line3, line2, nullptr, &p2, nullptr, nullptr, &line4);
      if (q3 == nullptr || !all_distinct(q3, {q1, q2}) || !distinct(p2, p1)) continue;
      ZRV2_g_node *p3 = nullptr, *line5 = nullptr;
      ZRV2_g_node* const q4 = zrv2_next_star_vertex(q3, marks, line2, line4, nullptr, &p3, nullptr, nullptr, &line5);
      if (q4 == nullptr || !all_distinct(q4, {q1, q2, q3}) || !all_distinct(p3, {p1, p2})) continue;
      ZRV2_g_node* p4 = nullptr;
      // The last step learns no line: P4-Q5 must fall on line1, which closes the star.
      ZRV2_g_node* const q5 = zrv2_next_star_vertex(q4, marks, line4, line5, line1, &p4, nullptr, nullptr, nullptr);
      if (q5 == nullptr || !all_distinct(q5, {q1, q2, q3, q4}) || !all_distinct(p4, {p1, p2, p3})) continue;
      // P5 is not reached by a step; it is the point shared by line3 and line5.
      ZRV2_g_node* const p5 = line3->common_coincident_point(line5);
      if (p5 == nullptr || !all_distinct(p5, {p1, p2, p3, p4})) continue;
      count += zrv2_prune_second_member(p5, q1, p1) + zrv2_prune_second_member(p1, q2, p2) +
               zrv2_prune_second_member(p2, q3, p3) + zrv2_prune_second_member(p3, q4, p4) +
               zrv2_prune_second_member(p4, q5, p5);
      if (o != nullptr) {
        // Pairs each tip with the star line opposite it, the one joining its two neighbouring
        // tips: P1 goes with line3, which carries P5, Q1, Q2 and P2.
        const std::pair<ZRV2_g_node*, ZRV2_g_node*> outer[5] = {
            {p1, line3}, {p2, line2}, {p3, line4}, {p4, line5}, {p5, line1}};
        for (const auto& [pk, star_line] : outer) {
          for (const Link& kt : links_of(pk, COINCIDENT)) {
            // The opposite star line is a chord symmetric about the tip's radius, so a line
            // through the tip parallel to it is tangent to the circle anyway.
            if (!is_line(kt.far) || !parallel(kt.far, star_line)) continue;
            ZRV2_h_node* tangency = nullptr;
            if (zrv2_find_tangent_in_class(k, kt.far, &tangency, nullptr) == 0) continue;
            if (ZRV2_d_node* const t = zrv2_walk::constraint_of(tangency)) {
              t->release_with_status(PRUNED);
              ++count;
            }
          }
          ZRV2_d_node* on_radius = nullptr;
          ZRV2_g_node* const radius = zrv2_common_coincident_line(o, pk, &on_radius, nullptr);
          // By the same symmetry, a line through the centre perpendicular to the opposite star
          // line meets the tip without a separate incidence.
          if (radius != nullptr && perpendicular(radius, star_line) && on_radius != nullptr) {
            on_radius->release_with_status(PRUNED);
            ++count;
          }
        }
      }
      found = true;
    }
    // The same star can be reached from its other tips, so no further start point is tried once
    // one has led to a star.
    if (found) break;
  }
  return count;
}
