// Coincident lines (tail rule T42). A free line through two fixed points at different places has a
// known place although it is free. Where a mirror symmetry carries a point of one such line onto
// another such line, the incidence of the mirrored point is implied by the two lines' places and is
// released. Positions are computed on copies from each line's two defining incidences; no geometry
// moves.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/closure_passes_common.h"
#include "prune/coincident_line_rules.h"
#include "prune/fixed_point_line_rules.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;
using V = ZRV2_vector_2d;

namespace {

double linear_of(const ZRV2_manager_globals* c) { return zrv2_linear_resolution(c); }
double angular_of(const ZRV2_manager_globals* c) { return zrv2_angular_resolution(c); }
using zrv2_node_reads::geometry_of;

V position_of(ZRV2_g_node* g) {
  V p;
  // A node without geometry leaves the vector as constructed.
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->point_position(p, 1);
  return p;
}
using zrv2_vec::length;
using zrv2_vec::minus;
// A vector of zero length comes back unchanged, which avoids the division by zero. Its dot and
// cross products are then 0, so callers that need a real direction must check the length
// beforehand.
V unit(const V& v) {
  const double n = length(v);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}
using zrv2_vec::cross;
using zrv2_vec::dot;

// Finds the fixed node that `g` reaches through identities, or null. A point that is itself free
// but identical with a fixed one therefore counts as placed.
ZRV2_g_node* fixed_reference(ZRV2_g_node* g) {
  return g != nullptr ? g->find_fixed_through_identities(nullptr, nullptr) : nullptr;
}
using zrv2_node_reads::centre_of;
// Looks at the node's own fixity only, not at what it reaches through identities.
bool is_free(const ZRV2_g_node* g) { return g->fixity != kFixityFixed && g->fixity != kFixityFrozen; }

// Visits every node of a circular list once, from the head.
template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    // Read before the callback, so that the callback may unlink the current node.
    ZRV2_node* const next = n->next;
    f(n);
    n = next;
  } while (n != nullptr && n != head);
}

}  // namespace

// The two-point lines of one rule call and their defining incidences.
struct zrv2_two_point_lines {
  // `lines` and `links` run in parallel: line i owns links 2i and 2i + 1, and both vectors must
  // grow together. The flag comes from the caller's pool and marks whole identity groups, so
  // membership can be asked of a node that is not itself in `lines`.
  explicit zrv2_two_point_lines(std::uint32_t* pool) : collected(pool) {}
  std::vector<ZRV2_g_node*> lines;  // collection order
  std::vector<ZRV2_h_node*> links;  // per line: its link to the first point, then to the second
  ZRV2_auto_reset_flag collected;   // identity groups of the collected lines
};

// Looks the line up by identity class and hands out the two links stored for it. For the second
// collected line, i = 1, these are links 2 and 3. On false nothing has been pushed.
bool zrv2_defining_links_of_line(ZRV2_g_node* line, const zrv2_two_point_lines& stacks, ZRV2_stack<ZRV2_h_node>& out) {
  for (std::size_t i = 0; i < stacks.lines.size(); ++i) {
    ZRV2_g_node* const m = stacks.lines[i];
    if (m != line && !one_class(m, line)) continue;
    // Two entries per line: a missing one is a broken stack, never read past its end.
    if (2 * i + 1 >= stacks.links.size()) return false;
    out.push(stacks.links[2 * i]);
    out.push(stacks.links[2 * i + 1]);
    return true;
  }
  return false;
}

namespace {

// The computed position of a collected line; false when it has none.
bool compute_position(ZRV2_g_node* line, const zrv2_two_point_lines& stacks, ZRV2_copy_geometry& out) {
  ZRV2_stack<ZRV2_h_node> links;
  if (!zrv2_defining_links_of_line(line, stacks, links)) return false;
  // The two incidences with points at different places determine the line, so the copy can be
  // placed without touching the line's own geometry. The result in `out` may be used only when
  // this returns true.
  return zrv2_place_copy_by_constraints(line, links, 1, 1, &out) != 0;
}

bool is_collected(const zrv2_two_point_lines& stacks, ZRV2_g_node* g) { return stacks.collected.is_marked(g); }

// The SYMMETRY constraints of P with their mirror partner and axis.
struct Mirror {
  ZRV2_d_node* d;
  ZRV2_g_node* partner;
  ZRV2_g_node* axis;
};
// A SYMMETRY that lacks a partner or an axis is left out, so callers need not test these two for
// null.
std::vector<Mirror> mirrors_of(ZRV2_g_node* p) {
  std::vector<Mirror> out;
  for (const Incidence& s : collect(p, SYMMETRY)) {
    ZRV2_g_node* const partner = s.link->star_partner();
    ZRV2_g_node* const axis = s.d->star_end_forward();
    if (partner != nullptr && axis != nullptr) out.push_back({s.d, partner, axis});
  }
  return out;
}

// The two computed places are mirror images about the axis. A place is a set of points, so the
// directions the copies happen to carry do not count: the second is also tried turned half round.
bool mirror_places(ZRV2_copy_geometry& here, ZRV2_copy_geometry& there, ZRV2_geometry* axis, double linear,
                   double angular) {
  if (here.is_symmetric_to(&there, axis, linear, angular)) return true;
  V at;
  // Sine 0 and cosine -1 make a half turn. About a point of the line itself it reverses the
  // direction and leaves the line where it was. The change stays in `there`, which the caller must
  // not reuse as the original copy.
  there.line_point(at, 1);
  there.rotate_about(at, 0.0, -1.0, 0);
  return here.is_symmetric_to(&there, axis, linear, angular);
}

// The two computed places are one line, whichever way the copies point.
bool same_places(ZRV2_copy_geometry& a, ZRV2_copy_geometry& b, double linear, double angular) {
  if (a.is_identical_to(&b, linear, angular)) return true;
  V at;
  a.line_point(at, 1);
  // Turns `a` in place and leaves `b` alone. A caller that compares one copy with several others
  // must therefore pass that copy second.
  a.rotate_about(at, 0.0, -1.0, 0);
  return a.is_identical_to(&b, linear, angular);
}

// True only when the release took effect; null gives false.
bool release_pruned(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) != 0; }

}  // namespace

// Goes from a free point P on the line to its mirror partner, and from there to another collected
// line through that partner. If the two lines are mirror images, P on one already puts the partner
// on the other. With axis x = 0, P = (3, 3) on y = x has its partner (-3, 3) on y = -x, and the
// incidence of the partner with y = -x is released.
void zrv2_prune_mirrored_point_on_fixed_line(ZRV2_g_node* line, const zrv2_two_point_lines& stacks) {
  ZRV2_manager_globals* const context = line->context;
  const double linear = linear_of(context);
  const double angular = angular_of(context);
  for (const Incidence& cp : coincidences(line)) {
    ZRV2_g_node* const p = cp.far;
    if (!is_point(p) || p->is_fixed()) continue;
    for (const Mirror& m : mirrors_of(p)) {
      // A line perpendicular to the axis is its own mirror image. That case belongs to the pass
      // for the same line.
      if (perpendicular_by_class(m.axis, line)) continue;
      // The place of the axis matters here, not just its direction, so it must reach a fixed node
      // that has geometry.
      ZRV2_g_node* const f = fixed_reference(m.axis);
      if (f == nullptr || geometry_of(f) == nullptr) continue;
      for (const Incidence& cl : coincidences(m.partner)) {
        ZRV2_g_node* const other = cl.far;
        if (one_class(other, line) || !is_line(other) || !is_collected(stacks, other)) continue;
        // Both copies are made anew for each candidate, since mirror_places may turn the second
        // one.
        ZRV2_copy_geometry here;
        ZRV2_copy_geometry there;
        if (!compute_position(line, stacks, here) || !compute_position(other, stacks, there)) continue;
        if (!mirror_places(here, there, geometry_of(f), linear, angular)) continue;
        release_pruned(cl.d);
        // One release for each mirror; the partner's other incidences are left as they are.
        break;
      }
    }
  }
}

// Handles a partner that lies on another line at the same place as this one. A point mirrored
// about an axis perpendicular to its line stays on that line. With the line y = 0 and the axis x =
// 5, P = (2, 0) goes to (8, 0), so the partner's incidence with a second line at y = 0 is implied.
void zrv2_prune_mirrored_point_on_same_line(ZRV2_g_node* line, const zrv2_two_point_lines& stacks) {
  for (const Incidence& cp : coincidences(line)) {
    ZRV2_g_node* const p = cp.far;
    if (!is_point(p) || p->is_fixed()) continue;
    ZRV2_manager_globals* const context = p->context;
    const double linear = linear_of(context);
    const double angular = angular_of(context);
    for (const Mirror& m : mirrors_of(p)) {
      // A fixed direction is enough. Where a perpendicular axis crosses the line makes no
      // difference to whether the partner stays on it.
      ZRV2_g_node* const f = m.axis->find_fixed_direction_reference(nullptr, 0);
      ZRV2_geometry* const fg = geometry_of(f);
      if (fg == nullptr) continue;
      ZRV2_copy_geometry here;
      if (!compute_position(line, stacks, here)) continue;
      if (!here.is_perpendicular_to(fg, angular) && !here.is_parallel_to(fg, angular)) continue;
      for (const Incidence& cl : coincidences(m.partner)) {
        ZRV2_g_node* const other = cl.far;
        if (one_class(other, line) || !is_line(other) || !is_collected(stacks, other)) continue;
        ZRV2_copy_geometry there;
        // `there` goes first because same_places may turn its first argument. `here` stays as
        // computed and serves the next candidate.
        if (!compute_position(other, stacks, there) || !same_places(there, here, linear, angular)) continue;
        // The follow-up runs only when the release took effect. There is no break, so the
        // partner's further incidences are examined too.
        if (release_pruned(cl.d)) mirror_prune_at(cl.d, context, cp.d);
      }
    }
  }
}

// Finds a unit direction from two fixed points on the line. `u` is the first of them, or null to
// take the first one met. The result points from the second towards `u`: with u at (3, 0) and the
// other at (0, 4) the step is (3, -4) and the direction (0.6, -0.8). On false `out` is not
// written.
bool zrv2_two_point_line_direction(ZRV2_g_node* line, const Incidences& links, ZRV2_g_node* u, V& out) {
  const double linear = linear_of(line->context);
  for (const Incidence& c : links) {
    // Points of the same class as `u` have the same place and give no direction.
    if (!is_point(c.far) || (u != nullptr && one_class(c.far, u))) continue;
    ZRV2_g_node* const f = fixed_reference(c.far);
    if (f == nullptr) continue;
    if (u == nullptr) {
      u = f;
      continue;
    }
    const V step = minus(position_of(u), position_of(f));
    // Two fixed points closer than the linear resolution would give an arbitrary direction, so the
    // search goes on to the next point.
    if (length(step) >= linear) {
      out = unit(step);
      return true;
    }
  }
  return false;
}

// Looks for this figure: the line joins a fixed point T on circle V to a free point E on an equal
// circle HC, whose centre mirrors that of V. A second line R leads from E, parallel to the axis,
// to Y on HC, and a third line W leads from Y to a fixed point G on V. If the directions also
// agree, the incidence of G with W is released. Each numbered step binds one more element and
// moves on as soon as a condition fails.
void zrv2_prune_symmetric_circle_chords(ZRV2_g_node* line, const zrv2_two_point_lines& stacks) {
  const double angular = angular_of(line->context);
  // 1.
  const Incidences of_l = coincidences(line);
  // The line needs its two fixed points and the free point E, so fewer than three incidences
  // cannot complete the figure.
  if (of_l.size() < 3) return;
  // 2.
  for (const Incidence& ct : of_l) {
    ZRV2_g_node* const t = ct.far;
    ZRV2_g_node* const u = is_point(t) ? fixed_reference(t) : nullptr;
    if (u == nullptr) continue;
    const Incidences of_t = coincidences(t);
    // T must lie on the line and on a circle.
    if (of_t.size() < 2) continue;
    // 3.
    for (const Incidence& cv : of_t) {
      ZRV2_g_node* const v = cv.far;
      ZRV2_g_node* const x = is_circle(v) ? centre_of(v) : nullptr;
      if (x == nullptr) continue;
      const Incidences x_mirrors = collect(x, SYMMETRY);
      if (x_mirrors.empty()) continue;
      // 4.
      for (const Incidence& ce : of_l) {
        ZRV2_g_node* const e = ce.far;
        // E has to be free, also through identities. A fixed E would not depend on the rest of the
        // figure.
        if (!is_point(e) || fixed_reference(e) != nullptr) continue;
        const Incidences of_e = coincidences(e);
        // The three incidences are with the line, the second circle and R.
        if (of_e.size() < 3) continue;
        // 5.
        for (const Incidence& ch : of_e) {
          ZRV2_g_node* const hc = ch.far;
          // The second circle must differ from the first and belong to the same radius class.
          if (!is_circle(hc) || one_class(hc, v) || hc->same_radius_class(v) == 0) continue;
          ZRV2_g_node* const j = centre_of(hc);
          if (j == nullptr) continue;
          for (const Incidence& sx : x_mirrors) {
            ZRV2_g_node* const partner = sx.link->star_partner();
            ZRV2_g_node* const axis = sx.d->star_end_forward();
            if (partner == nullptr || axis == nullptr || !one_class(partner, j)) continue;
            V a;
            if (axis->implied_fixed_direction(&a) == 0) continue;
            // The later comparisons with the angular resolution take dot and cross products as
            // sine or cosine, which holds only for unit vectors.
            a = unit(a);
            // 6.
            for (const Incidence& cr : of_e) {
              ZRV2_g_node* const r = cr.far;
              if (!is_line(r) || one_class(r, line) || !is_collected(stacks, r)) continue;
              const Incidences of_r = coincidences(r);
              if (of_r.size() < 2) continue;
              const double r_linear = linear_of(r->context);
              ZRV2_g_node* f1 = nullptr;
              ZRV2_g_node* f2 = nullptr;
              // Takes the first two fixed points of R that are at least the linear resolution
              // apart. The inner break leaves f2 set, and that ends the outer loop as well; f2
              // still null means that no such pair exists.
              for (std::size_t i = 0; i < of_r.size() && f2 == nullptr; ++i) {
                ZRV2_g_node* const a1 = is_point(of_r[i].far) ? fixed_reference(of_r[i].far) : nullptr;
                if (a1 == nullptr) continue;
                for (std::size_t k = i + 1; k < of_r.size(); ++k) {
                  ZRV2_g_node* const a2 = is_point(of_r[k].far) ? fixed_reference(of_r[k].far) : nullptr;
                  if (a2 == nullptr || one_class(a2, a1)) continue;
                  if (length(minus(position_of(a1), position_of(a2))) < r_linear) continue;
                  f1 = a1;
                  f2 = a2;
                  break;
                }
              }
              if (f2 == nullptr) continue;
              // The cross product of unit vectors is the sine of the angle between them, so this
              // requires R to be parallel to the axis whichever way either points.
              if (std::fabs(cross(unit(minus(position_of(f1), position_of(f2))), a)) > angular) continue;
              // 7.
              for (const Incidence& cy : of_r) {
                ZRV2_g_node* const y = cy.far;
                // Y is a third point, different from T and E, on R and on the second circle.
                if (!is_point(y) || one_class(y, t) || one_class(y, e) || !lies_on(y, hc)) continue;
                if (fixed_reference(y) != nullptr) continue;
                const Incidences of_y = coincidences(y);
                // Y must be held by R, the second circle and W.
                if (of_y.size() < 3) continue;
                // 8.
                for (const Incidence& cw : of_y) {
                  ZRV2_g_node* const w = cw.far;
                  if (!is_line(w) || one_class(w, line) || one_class(w, r) || !is_collected(stacks, w)) continue;
                  const Incidences of_w = coincidences(w);
                  if (of_w.size() < 2) continue;
                  // 9.
                  for (const Incidence& cg : of_w) {
                    ZRV2_g_node* const g = cg.far;
                    // G must be a new point on the first circle.
                    if (!is_point(g) || one_class(g, t) || one_class(g, e) || one_class(g, y) || !lies_on(g, v))
                      continue;
                    ZRV2_g_node* const g_fixed = fixed_reference(g);
                    if (g_fixed == nullptr) continue;
                    V qd;
                    V od;
                    // The already known fixed points are passed as the first points, so each
                    // direction is measured towards T on the line and towards G on W.
                    if (!zrv2_two_point_line_direction(line, of_l, u, qd)) continue;
                    if (!zrv2_two_point_line_direction(w, of_w, g_fixed, od)) continue;
                    // Turns one direction round when the two point against each other. After that
                    // their sum has a clear length and can be made a unit vector.
                    if (dot(qd, od) < -angular) od = V(-od.x, -od.y);
                    // The direction midway between the two lines must be perpendicular to the
                    // axis. For axis (0, 1), directions (0.866, 0.5) and (0.866, -0.5) add up to
                    // (1.732, 0), whose dot product with the axis is 0, and the figure passes.
                    if (std::fabs(dot(unit(V(qd.x + od.x, qd.y + od.y)), a)) > angular) continue;
                    // The chord from T to G must be parallel to the axis, as R is.
                    if (std::fabs(cross(unit(minus(position_of(u), position_of(g_fixed))), a)) > angular) continue;
                    release_pruned(cg.d);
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

// Collects the free lines with two fixed points first and runs the passes afterwards, since a pass
// must be able to recognise any other collected line. The result is 0 in each case, also when
// constraints were released.
int zrv2_prune_coincident_lines(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  if (unknown == nullptr || context == nullptr) return 0;
  // 1.
  zrv2_two_point_lines stacks(&context->flag_pool);
  // No flag could be had from the pool. Membership could then not be marked or tested, so the rule
  // does nothing.
  if (stacks.collected.bit() == 0) return 0;
  const double linear = linear_of(context);
  const double angular = angular_of(context);
  // 2.
  for_each_node(unknown, [&](ZRV2_node* node) {
    ZRV2_g_node* const p = node->as_g_node();
    if (!is_point(p) || !p->is_fixed()) return;
    ZRV2_geometry* const pg = geometry_of(p);
    for (const Incidence& cl : coincidences(p)) {
      ZRV2_g_node* const l = cl.far;
      // The mark covers identity groups, so a line identical with one collected earlier is skipped
      // as well.
      if (!is_line(l) || !is_free(l) || is_collected(stacks, l)) continue;
      for (const Incidence& cq : coincidences(l)) {
        ZRV2_g_node* const q = cq.far;
        if (!is_point(q) || !q->is_fixed() || one_class(q, p)) continue;
        ZRV2_geometry* const qg = geometry_of(q);
        double distance = 0.0;
        // Two fixed points at one place leave the line's direction open, so another second point
        // is tried. Points at (0, 0) and (4, 0) would be accepted.
        if (pg == nullptr || qg == nullptr || qg->is_coincident_with(pg, &distance, linear, angular)) continue;
        stacks.lines.push_back(l);
        // `cl` was gathered from the point, so its link sits at the point's end and the partner is
        // the line's end. `cq` was gathered from the line and is already at that end. Both stored
        // links must be the line's own.
        stacks.links.push_back(cl.link->partner);
        stacks.links.push_back(cq.link);
        l->mark_identity_group(stacks.collected, nullptr, nullptr);
        // Two points determine the line; a third would break the two entries per line.
        break;
      }
    }
  });
  // 3. The passes only release constraints; the collected lines stay as they are.
  for (ZRV2_g_node* const l : stacks.lines) {
    // Each pass gathers the line's incidences again and so starts from what the passes before it
    // have left.
    zrv2_prune_mirrored_point_on_fixed_line(l, stacks);
    zrv2_prune_mirrored_point_on_same_line(l, stacks);
    zrv2_prune_symmetric_circle_chords(l, stacks);
  }
  // 4. The identity groups lose their marks with the flag.
  return 0;
}
