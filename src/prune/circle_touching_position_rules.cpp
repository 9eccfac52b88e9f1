// Circle position rules on touching circles and tangent geometry: equal circles touching a circle
// with a fixed centre, two fixed curves touching a circle at free help points, equal circles on one
// tangent line of fixed direction, and the line of centres of circles on a common tangent. Each
// releases the constraint that the current positions of fixed geometry make a repeat of the others.

#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/relations.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/free_p_node.h"
#include "prune/circle_curve_position_steps.h"
#include "prune/constraint_link_record.h"
#include "prune/position_circle_curve_rules.h"
#include "prune/tangent_contact_sides.h"
#include "resolve/resolve_record.h"

using namespace zrv2_position_steps;

namespace {

// The tangency `link` described from the end it is given at (geometry A the circle there).
ZRV2_resolve_record described(ZRV2_h_node* link) {
  // A null link yields the record as constructed from three nulls, so callers can pass the result
  // of a lookup without testing it first.
  ZRV2_resolve_record record(nullptr, nullptr, nullptr);
  if (link != nullptr) zrv2_describe_constraint_link(link, &record);
  return record;
}

bool is_free_curve_kind(const ZRV2_g_node* g) {
  return is_kind(g, kGKindParametric) || is_kind(g, kGKindSpline) || is_kind(g, kGKindConic);
}

}  // namespace

// Appends to two parallel stacks: entry i of `constraints` is what makes entry i of `circles`
// touch `circle`, so the two must be pushed together. Direct tangencies come first, then circles
// that share a point with `circle` where that point lies on a line through both centres. One
// circle can be entered more than once, by both routes or by several lines, so callers have to
// expect duplicates.
void zrv2_collect_touching_circles(ZRV2_g_node* circle, ZRV2_stack<ZRV2_g_node>& circles,
                                   ZRV2_stack<ZRV2_d_node>& constraints) {
  if (!is_circle(circle)) return;
  ZRV2_stack<ZRV2_h_node> tangents;
  links_of(circle, TANGENT, tangents);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const far = far_of(tangents.at(i));
    if (!is_circle(far)) continue;
    circles.push(far);
    constraints.push(constraint_of(tangents.at(i)));
  }
  // Touching through a shared point on the line of centres.
  ZRV2_g_node* const centre = circle->find_centre_point(0);
  // Without a centre point there is no line of centres to look for, but the tangencies already
  // pushed stay in the result.
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> on_circle;
  links_of(circle, COINCIDENT, on_circle);
  for (std::size_t i = 0; i < on_circle.count(); ++i) {
    ZRV2_g_node* const x = far_of(on_circle.at(i));
    if (!is_point(x)) continue;
    ZRV2_stack<ZRV2_h_node> at_x;
    links_of(x, COINCIDENT, at_x);
    for (std::size_t j = 0; j < at_x.count(); ++j) {
      ZRV2_g_node* const b = far_of(at_x.at(j));
      // The links of X lead back to `circle` as well, since X was reached from it; the class test
      // drops that one.
      if (!is_circle(b) || one_class(b, circle)) continue;
      ZRV2_g_node* const f = b->find_centre_point(0);
      if (f == nullptr) continue;
      for (std::size_t k = 0; k < at_x.count(); ++k) {
        ZRV2_g_node* const m = far_of(at_x.at(k));
        if (!is_line(m) || centre->find_coincident_constraint(m, nullptr, nullptr) == 0 ||
            f->find_coincident_constraint(m, nullptr, nullptr) == 0)
          continue;
        circles.push(b);
        // No tangency exists on this route, so the constraint recorded is the one putting X on the
        // line of centres. Releasing this entry therefore frees the point from the line and leaves
        // both circles' links to X in place.
        constraints.push(constraint_of(at_x.at(k)));
      }
    }
  }
}

// Works from a fixed geometry A concentric with the circle, whose reference point O stands for the
// circle's centre. Two touching circles are compared through fixed geometries D and G concentric
// with them. If the pair Tj, D falls in the same equal group as Tm, G, and D and G are equally far
// from O, the second contact follows from the first. With D and G both 5 from O the contact of Tm
// is released; with 5 and 6 nothing happens.
void zrv2_circle_rule_equal_touching_circles(ZRV2_g_node* circle) {
  if (!is_circle(circle)) return;
  const double lin = lin_of(circle);
  ZRV2_stack<ZRV2_h_node> concentric;
  links_of(circle, CONCENTRIC, concentric);
  for (std::size_t c = 0; c < concentric.count(); ++c) {
    ZRV2_g_node* const a = fixed_rep(far_of(concentric.at(c)));
    if (a == nullptr) continue;
    const V o = reference_point_of(a);
    ZRV2_stack<ZRV2_g_node> touching;
    ZRV2_stack<ZRV2_d_node> contacts;
    zrv2_collect_touching_circles(circle, touching, contacts);
    for (std::size_t j = 0; j < touching.count(); ++j) {
      ZRV2_g_node* const tj = touching.at(j);
      ZRV2_stack<ZRV2_h_node> around_j;
      links_of(tj, CONCENTRIC, around_j);
      for (std::size_t dj = 0; dj < around_j.count(); ++dj) {
        ZRV2_g_node* const d = fixed_rep(far_of(around_j.at(dj)));
        if (d == nullptr) continue;
        const double to_d = zrv2_distance_point_to_geometry(o, geometry_of(d));
        // Starting after j visits each pair in one order, so it is the later contact that goes and
        // the earlier one that stays as its support.
        for (std::size_t m = j + 1; m < touching.count(); ++m) {
          ZRV2_g_node* const tm = touching.at(m);
          // The collected list may hold the same circle twice, and a circle must not serve as
          // proof against itself.
          if (one_class(tm, tj)) continue;
          ZRV2_stack<ZRV2_h_node> around_m;
          links_of(tm, CONCENTRIC, around_m);
          for (std::size_t gm = 0; gm < around_m.count(); ++gm) {
            ZRV2_g_node* const g = fixed_rep(far_of(around_m.at(gm)));
            if (g == nullptr || !zrv2_same_equal_group(tj, d, tm, g)) continue;
            if (std::fabs(to_d - zrv2_distance_point_to_geometry(o, geometry_of(g))) < lin) release(contacts.at(m));
          }
        }
      }
    }
  }
}

// A circle touching two curves meets the chord between its contact points at equal angles. The
// rule gathers tangencies to fixed curves whose help point is free, then tests that angle
// condition at the present help point parameters for every pair. Where it holds, the parameter
// value driving the later help point is released, not the tangency.
void zrv2_circle_rule_tangent_curve_pairs(ZRV2_g_node* circle) {
  if (!is_circle(circle)) return;
  const double lin = lin_of(circle);
  ZRV2_stack<ZRV2_h_node> tangents;
  links_of(circle, TANGENT, tangents);
  // The kept tangencies: the far link on the fixed curve and its help point there.
  ZRV2_stack<ZRV2_h_node> kept;
  ZRV2_stack<ZRV2_p_node> helps;
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_h_node* const far_link = partner_of(tangents.at(i));
    ZRV2_g_node* const g = far_of(tangents.at(i));
    if (!is_fixed_public(g) || !is_free_curve_kind(g)) continue;
    ZRV2_p_node* const h = zrv2_find_p_node_of_link(g, far_link);
    if (h == nullptr || zrv2_find_free_p_node(h, 0) == nullptr) continue;
    kept.push(far_link);
    helps.push(h);
  }
  if (kept.count() < 2) return;
  // In the order the tangencies were met: index 0 of `kept` is the last one kept.
  const std::size_t n = kept.count();
  // Turns the meeting order into a stack index: with three kept, entry(0) is 2, the first one met.
  // This makes i the earlier and k the later tangency of a pair, which decides whose driver is
  // released.
  auto entry = [n](std::size_t i) { return n - 1 - i; };
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = i + 1; k < n; ++k) {
      ZRV2_geometry* const gi = geometry_of(kept.at(entry(i))->owner_node());
      ZRV2_geometry* const gk = geometry_of(kept.at(entry(k))->owner_node());
      if (gi == nullptr || gk == nullptr) continue;
      V pi, ti, pk, tk;
      gi->evaluate(zrv2_p_node_parameter(helps.at(entry(i))), &pi, &ti, nullptr, 1, 0);
      gk->evaluate(zrv2_p_node_parameter(helps.at(entry(k))), &pk, &tk, nullptr, 1, 0);
      // With unit tangents each cross product is the chord length times the sine of the angle, a
      // length that can be compared with `lin`.
      ti.normalise();
      tk.normalise();
      const V v = sub(pi, pk);
      // For contacts (0,0) and (4,0) with tangents along (1,1) and (1,-1), both products have size
      // 2.83 and the pair passes. The inner absolute values make the direction in which either
      // curve runs irrelevant.
      if (std::fabs(std::fabs(cross(ti, v)) - std::fabs(cross(tk, v))) >= lin) continue;
      // The PARAMETER_VALUE that drives the second help point; none when it is driven by nothing.
      ZRV2_v_node* const driver = helps.at(entry(k))->fixing_constraint();
      ZRV2_d_node* const d = driver != nullptr ? driver->as_d_node() : nullptr;
      if (d != nullptr && d->kind == PARAMETER_VALUE) release(d);
    }
  }
}

// Needs a circle whose centre is fixed while the circle itself is not a fixed one of a
// non-internal kind. For each tangent line of fixed direction it looks for another circle on that
// line with the same radius class and a fixed centre. If the centres lie parallel to the line and
// both circles touch on the same side, one tangency implies the other, and the other circle's is
// released.
void zrv2_circle_rule_equal_circles_on_tangent_line(ZRV2_g_node* circle) {
  if (!is_circle(circle)) return;
  if (!zrv2_is_internal_kind(circle->kind()) && circle->fixity == kFixityFixed) return;
  V o;
  if (circle->fixed_centre_position(o) == 0) return;
  const double lin = lin_of(circle);
  const double ang = ang_of(circle);
  ZRV2_stack<ZRV2_h_node> tangents;
  links_of(circle, TANGENT, tangents);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_h_node* const s = tangents.at(i);
    ZRV2_g_node* const line = far_of(s);
    V t;
    if (!is_line(line) || line->implied_fixed_direction(&t) == 0) continue;
    t = unit(t);
    ZRV2_stack<ZRV2_h_node> on_line;
    links_of(line, TANGENT, on_line);
    // The line's own list includes its tangency with `circle`, so a single entry means there is no
    // second circle.
    if (on_line.count() <= 1) continue;
    for (std::size_t j = 0; j < on_line.count(); ++j) {
      ZRV2_h_node* const p = on_line.at(j);
      ZRV2_g_node* const c2 = far_of(p);
      if (!is_circle(c2) || one_class(c2, circle) || circle->same_location_class(c2) != 0 ||
          circle->same_radius_class(c2) == 0)
        continue;
      V o2;
      if (c2->fixed_centre_position(o2) == 0) continue;
      const V between = sub(o, o2);
      // Centres closer than `lin` give no dependable direction, so this has to come before
      // `unit(between)`.
      if (length(between) < lin) continue;
      // Centres (0,0) and (6,0) with a line along (1,0) give a cross product of 0 and pass.
      if (std::fabs(cross(t, unit(between))) > ang) continue;
      // `p` is the link at the line, so its partner is taken to describe both tangencies from
      // their circle ends; otherwise the two sides would not be comparable.
      if (zrv2_tangents_touch_same_side(described(s), described(partner_of(p)))) release(constraint_of(p));
    }
  }
}

// Looks for circle B touching the fixed circle F at a fixed point X, a line N through X that
// touches F, and a circle E on N with B's radius. Equal circles on one tangent have centres
// equally far from it: with radius 2 on y = 0, centres (0,2) and (5,2) lie on y = 2. A line W
// through both centres that is already parallel to N thus repeats one centre coincidence, which is
// released.
void zrv2_circle_rule_common_tangent_centre_line(ZRV2_g_node* circle) {
  if (!is_circle(circle)) return;
  ZRV2_g_node* const f = fixed_rep(circle);
  ZRV2_geometry* const f_geometry = geometry_of(f);
  if (f_geometry == nullptr) return;
  const double lin = lin_of(circle);
  const double ang = ang_of(circle);
  ZRV2_stack<ZRV2_h_node> tangents;
  links_of(f, TANGENT, tangents);
  if (tangents.empty()) return;
  ZRV2_stack<ZRV2_h_node> on_f;
  links_of(f, COINCIDENT, on_f);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const b = far_of(tangents.at(i));
    ZRV2_g_node* const bc = is_circle(b) ? b->find_centre_point(0) : nullptr;
    if (bc == nullptr) continue;
    for (std::size_t j = 0; j < on_f.count(); ++j) {
      ZRV2_g_node* const x = far_of(on_f.at(j));
      ZRV2_d_node* k = nullptr;
      // The coincidence lookup also fills `k`, the constraint holding X on B, which later seeds
      // the mirror pruning.
      if (!is_point(x) || x->find_coincident_constraint(b, &k, nullptr) == 0 || fixed_rep(x) == nullptr) continue;
      ZRV2_stack<ZRV2_h_node> at_x;
      counting_links_of(x, COINCIDENT, at_x);
      for (std::size_t q = 0; q < at_x.count(); ++q) {
        ZRV2_g_node* const n = far_of(at_x.at(q));
        ZRV2_geometry* const n_geometry = is_line(n) ? geometry_of(n) : nullptr;
        if (n_geometry == nullptr) continue;
        // The common tangent as its fixed neighbours place it, on a copy this rule owns.
        ZRV2_copy_geometry placed(*n_geometry);
        if (n->place_on_coincident_fixed(&placed, nullptr, nullptr) == 0) continue;
        // The touch test uses the placed copy, so N's own geometry need not be up to date and is
        // not altered by the trial.
        if (!zrv2_geometries_touch(&placed, f_geometry, lin)) continue;
        const V placed_direction = line_direction_of(&placed);
        ZRV2_stack<ZRV2_h_node> along_n;
        links_of(n, TANGENT, along_n);
        for (std::size_t r = 0; r < along_n.count(); ++r) {
          ZRV2_g_node* const e = far_of(along_n.at(r));
          if (!is_circle(e) || e->same_location_class(f) != 0 || e->same_location_class(b) != 0 ||
              e->same_radius_class(b) == 0)
            continue;
          ZRV2_g_node* const ce = e->find_centre_point(0);
          if (ce == nullptr) continue;
          ZRV2_d_node* o1 = nullptr;
          ZRV2_d_node* o2 = nullptr;
          ZRV2_g_node* const w = zrv2_common_coincident_line(bc, ce, &o1, &o2);
          if (w == nullptr || o1 == nullptr) continue;
          // A shared direction class settles parallelism without numbers. Otherwise W needs an
          // implied fixed direction to compare with the placed tangent, within `ang`.
          if (w->same_direction_class(n) == 0) {
            V wd;
            if (w->implied_fixed_direction(&wd) == 0) continue;
            if (std::fabs(cross(placed_direction, unit(wd))) > ang) continue;
          }
          release(o1);
          // The constraints the conclusion rests on, X on B and the other centre coincidence,
          // start the mirror walk from the released one; either may be null and is then left out.
          ZRV2_stack<ZRV2_node> start;
          if (k != nullptr) start.push(k);
          if (o2 != nullptr) start.push(o2);
          zrv2_mirror_prune_same_kind(o1, &start, circle->context, 1);
        }
      }
    }
  }
}
