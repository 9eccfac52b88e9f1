// Tail rule: a symmetry of two points against the fixed geometry and the rigid sets around them.
// Fixed lines, fixed mirror images and mirrored lines of rigid sets can already imply a coincidence
// of one of the points, the direction part of the symmetry, or the whole symmetry; the implied
// constraint is pruned or the star gives up the implied part.

#include "prune/symmetric_points_fixed.h"

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/recursion_budget_level.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;
using namespace zrv2_walk;
using zrv2_pattern_rules::is_kind;
using zrv2_pattern_rules::star_of;

namespace {

// Budget units one level of the mirror-point and line walks takes.
constexpr int kFixedMirrorWalkBudget = 1200;

double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// Without a geometry object the result stays as V's default construction leaves it, so callers get
// no sign of failure.
V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}
V direction_of(ZRV2_g_node* g) {
  V d;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->line_direction(d, 1);
  return d;
}
using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
using zrv2_vec::perp;
// The unit vector along a; false when a is too short to have a direction.
bool unit(V a, V* out) {
  const double n = std::hypot(a.x, a.y);
  // The negated comparison also turns away NaN, and isfinite turns away an infinite length; on
  // false, out is left untouched.
  if (!(n > 0.0) || !std::isfinite(n)) return false;
  *out = {a.x / n, a.y / n};
  return true;
}
// Distance of point c from the line through the line geometry's reference point along its direction.
double distance_to_line(V c, ZRV2_g_node* line) {
  V u;
  if (!unit(direction_of(line), &u)) return HUGE_VAL;
  // The cross product with a unit vector is the perpendicular offset: for a line through (0, 0)
  // along (1, 0) and c = (3, 4) it is 3*0 - 4*1 = -4, so the distance is 4.
  return std::fabs(cross(minus(c, position_of(line)), u));
}

using zrv2_node_reads::fixed_of;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// Parallel and perpendicular are asked of the nodes' direction classes, not worked out from
// current coordinates; a null node answers false to both.
bool parallel(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
bool perpendicular(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
bool one_class(ZRV2_g_node* a, ZRV2_g_node* b) { return a != nullptr && (a == b || same_identity_class(a, b)); }

// Links of g of one kind, newest first.
std::vector<ZRV2_h_node*> links_of(ZRV2_g_node* g, int kind) {
  // The links are copied out before anyone walks them, so the rules below can prune and reduce
  // inside their loops without walking a list that is changing. A null g gives an empty vector.
  ZRV2_stack<ZRV2_h_node> stack;
  if (g != nullptr) g->collect_constraints_of_kind(kind, stack);
  std::vector<ZRV2_h_node*> out;
  for (std::size_t i = 0; i < stack.count(); ++i) out.push_back(stack.at(i));
  return out;
}
std::vector<ZRV2_h_node*> active_links_of(ZRV2_g_node* g, int kind) {
  ZRV2_stack<ZRV2_h_node> stack;
  if (g != nullptr) zrv2_collect_active_constraints_of_kind(g, kind, stack);
  std::vector<ZRV2_h_node*> out;
  for (std::size_t i = 0; i < stack.count(); ++i) out.push_back(stack.at(i));
  return out;
}

ZRV2_g_node* axis_of(ZRV2_h_node* link) {
  ZRV2_star_node* const star = star_of(constraint_of(link));
  return star != nullptr ? star->third_end() : nullptr;
}

// The reference direction of a fixed direction reference e of line x, turned onto x's direction
// when e is perpendicular to x; false when e is neither parallel nor perpendicular to x.
bool direction_through(ZRV2_g_node* e, ZRV2_g_node* x, V* out) {
  if (e == nullptr) return false;
  V d;
  if (!unit(direction_of(e), &d)) return false;
  // The sense of the result is arbitrary, since perp may point either way along x. Callers must
  // use it only where the sign drops out, as in the absolute dot and cross tests below or the
  // mirror formula, which is quadratic in the axis vector.
  if (parallel(e, x)) *out = d;
  else if (perpendicular(e, x)) *out = perp(d);
  else return false;
  return true;
}

// Counts only a release that took effect: a null constraint or a refused release gives 0, so the
// rules can OR these answers together.
int prune(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) != 0 ? 1 : 0; }

struct Pair {
  ZRV2_star_node* star = nullptr;
  ZRV2_g_node* p = nullptr;
  ZRV2_g_node* q = nullptr;
  ZRV2_g_node* axis = nullptr;
};
Pair pair_of(ZRV2_d_node* s) {
  Pair out;
  out.star = star_of(s);
  // With no star the other fields stay null, so callers test star before they read anything else
  // of the pair.
  if (out.star == nullptr) return out;
  out.p = s->first_end_node();
  out.q = out.star->other_end(out.p);
  out.axis = out.star->third_end();
  return out;
}

// Work record of the fixed-axis-direction test: the start point's fixed geometry, the fixed point
// found for its partner, the axis direction and the marks of the groups walked.
struct AxisDirectionWalk {
  ZRV2_g_node* fixed_start = nullptr;
  // Written by reach_fixed_mirror_point and read by line_reaches_fixed_point, so the point walk
  // has to succeed before the line walk starts.
  ZRV2_g_node* found = nullptr;
  V w;
  // One flag serves both walks. It stops them from returning to visited nodes, and it also tells
  // the line walk which axes the point walk went through, so it must not be reset between the two.
  ZRV2_auto_reset_flag* mark = nullptr;
  ZRV2_idimension_system* system = nullptr;
  double linear = 0.0;
  double angular = 0.0;
};

bool along_axis(ZRV2_g_node* line, const AxisDirectionWalk& walk) {
  V d;
  // The cross product vanishes for equal and for opposite directions, so the sense of the line
  // does not matter.
  return line != nullptr && line->implied_fixed_direction(&d) != 0 && std::fabs(cross(d, walk.w)) <= walk.angular;
}

// Line x runs along the axis direction through a fixed point, and `target` lies on it.
bool line_through_fixed_point_along_axis(ZRV2_g_node* x, ZRV2_g_node* target, const AxisDirectionWalk& walk) {
  V d;
  if (x == nullptr || target == nullptr || x->implied_fixed_direction(&d) == 0 ||
      std::fabs(cross(d, walk.w)) > walk.angular)
    return false;
  V u;
  if (!unit(d, &u)) return false;
  // The line's own current position is not consulted. Its place comes from a fixed point s on it
  // and its implied direction: with u = (0, 1) and s = (2, 0), a target at (2, 7) has offset 0 and
  // passes, while one at (5, 7) has offset 3 and does not.
  const V t = position_of(target);
  for (ZRV2_h_node* link : links_of(x, COINCIDENT)) {
    ZRV2_g_node* const other = far_node(link);
    if (!is_point(other)) continue;
    ZRV2_g_node* const s = fixed_of(other);
    if (s == nullptr) continue;
    if (std::fabs(cross(minus(t, position_of(s)), u)) <= walk.linear) return true;
  }
  return false;
}

// R, or a chain of symmetries about axes along the axis direction from R, reaches a fixed point.
bool reach_fixed_mirror_point(ZRV2_g_node* r, AxisDirectionWalk& walk, bool top) {
  ZRV2_recursion_budget_level level(walk.system, kFixedMirrorWalkBudget);
  if (!level.ok() || r == nullptr) return false;
  // Marked before any partner is followed, so that a ring of symmetries cannot lead the walk back
  // here.
  r->mark_identity_group(*walk.mark, nullptr, nullptr);
  if (ZRV2_g_node* const g = fixed_of(r)) {
    walk.found = g;
    // Deeper levels only record the fixed point; the gap is measured when the direct partner is
    // itself fixed.
    if (!top) return true;
    // A mirror pair must differ only across the axis. The first test is angular and suits points
    // far apart. The second takes the gap's component along the axis, because cross(gap, perp(w))
    // equals dot(gap, w) up to sign, and so covers points too close together to give a reliable
    // direction. If both fail the answer is false, and r's symmetries are not tried.
    const V gap = minus(position_of(g), position_of(walk.fixed_start));
    V u;
    if (unit(gap, &u) && std::fabs(dot(u, walk.w)) < walk.angular) return true;
    return std::fabs(cross(gap, perp(walk.w))) < walk.linear;
  }
  for (ZRV2_h_node* link : links_of(r, SYMMETRY)) {
    ZRV2_star_node* const star = star_of(constraint_of(link));
    ZRV2_g_node* const partner = link->star_partner();
    ZRV2_g_node* const axis = axis_of(link);
    if (star == nullptr || star->get_state() != 3 || partner == nullptr || walk.mark->is_marked(partner)) continue;
    if (!along_axis(axis, walk) || !reach_fixed_mirror_point(partner, walk, false)) continue;
    // Reached only after the recursion succeeded, so just the axes on the chain that led to the
    // fixed point get marked. The line walk relies on this.
    axis->mark_identity_group(*walk.mark, nullptr, nullptr);
    return true;
  }
  return false;
}

// Follows mirrored lines from x until one passes through walk.found. Only marked axes are
// accepted, which ties the chain of lines to the mirrorings that carried the point.
bool line_reaches_fixed_point(ZRV2_g_node* x, AxisDirectionWalk& walk) {
  ZRV2_recursion_budget_level level(walk.system, kFixedMirrorWalkBudget);
  if (!level.ok() || x == nullptr) return false;
  x->mark_identity_group(*walk.mark, nullptr, nullptr);
  if (line_through_fixed_point_along_axis(x, walk.found, walk)) return true;
  for (ZRV2_h_node* link : links_of(x, SYMMETRY)) {
    ZRV2_star_node* const star = star_of(constraint_of(link));
    ZRV2_g_node* const partner = link->star_partner();
    ZRV2_g_node* const axis = axis_of(link);
    // Wider than the point walk, which takes state 3 only: a line star in state 1 is followed too.
    if (star == nullptr || star->in_state_1_or_3() == 0 || partner == nullptr || walk.mark->is_marked(partner))
      continue;
    if (!along_axis(partner, walk) || axis == nullptr || !walk.mark->is_marked(axis)) continue;
    if (line_reaches_fixed_point(partner, walk)) return true;
  }
  return false;
}

}  // namespace

// P is pinned where the fixed line f crosses the chord L, and the axis meets L at the fixed point
// d. With the axis x = 0, L on y = 0, d at (0, 0) and f at x = -3, P is (-3, 0) and its image Q is
// (3, 0). A fixed line x = 3 is also 3 away from d, so Q lies on it anyway and that coincidence
// can go.
int zrv2_prune_mirror_point_on_parallel_line(ZRV2_d_node* s) {
  const Pair m = pair_of(s);
  if (m.star == nullptr || m.p == nullptr || m.q == nullptr || m.axis == nullptr) return 0;
  const double linear = linear_of(m.p);
  int result = 0;
  for (ZRV2_h_node* on_l : active_links_of(m.p, COINCIDENT)) {
    ZRV2_g_node* const l = far_node(on_l);
    if (!is_line(l) || !perpendicular(l, m.axis)) continue;
    // Q lies on L too: L is the chord of the pair, across the axis.
    bool q_on_l = false;
    const std::vector<ZRV2_h_node*> on_line = active_links_of(l, COINCIDENT);
    for (ZRV2_h_node* link : on_line)
      if (one_class(far_node(link), m.q)) q_on_l = true;
    if (!q_on_l) continue;
    for (ZRV2_h_node* link : on_line) {
      ZRV2_g_node* const d = fixed_of(far_node(link));
      if (d == nullptr) continue;
      const V c = position_of(d);
      for (ZRV2_h_node* p_link : links_of(m.p, COINCIDENT)) {
        ZRV2_g_node* const other = far_node(p_link);
        // L passes through P as well and would otherwise be taken for the second line that pins P
        // on it.
        if (!is_line(other) || one_class(other, l)) continue;
        ZRV2_g_node* const f = fixed_of(other);
        if (f == nullptr) continue;
        for (ZRV2_h_node* b : links_of(m.q, COINCIDENT)) {
          ZRV2_g_node* const q_line = far_node(b);
          if (!is_line(q_line) || !parallel(q_line, f)) continue;
          ZRV2_g_node* const t = fixed_of(q_line);
          if (t == nullptr) continue;
          if (std::fabs(distance_to_line(c, f) - distance_to_line(c, t)) > linear) continue;
          // Equal distances prove nothing unless d lies on the axis, since only points of the axis
          // are equally far from a line and its mirror image.
          if (d->find_constraint_to_class(m.axis, COINCIDENT, 0) != nullptr) result |= prune(constraint_of(b));
        }
      }
    }
  }
  return result;
}

// Mirroring about an axis b perpendicular to A keeps directions across A. If the fixed images a =
// (-3, -5) and d = (3, -5) of P and Q about y = 0 are level, and A runs along (0, 1), then P =
// (-3, 5) and Q = (3, 5) are level too. The unit gap (-1, 0) has dot product 0 with (0, 1), so the
// star gives up one part.
int zrv2_reduce_symmetry_by_fixed_mirror_pair(ZRV2_d_node* s) {
  const Pair m = pair_of(s);
  if (m.star == nullptr || m.star->get_state() != 3 || !is_point(m.p) || m.q == nullptr || m.axis == nullptr) return 0;
  bool have_reference = false;
  V w;
  for (ZRV2_h_node* at_p : links_of(m.p, SYMMETRY)) {
    ZRV2_g_node* const a = fixed_of(at_p->star_partner());
    ZRV2_g_node* const b = axis_of(at_p);
    if (a == nullptr || !perpendicular(b, m.axis)) continue;
    bool reached = false;
    for (ZRV2_h_node* at_q : links_of(m.q, SYMMETRY)) {
      if (!one_class(axis_of(at_q), b)) continue;
      ZRV2_g_node* const d = fixed_of(at_q->star_partner());
      if (d == nullptr) continue;
      reached = true;
      // Looked up once, and only when a candidate needs it. Without a usable reference no
      // candidate can be judged, so the whole test ends.
      if (!have_reference) {
        if (!direction_through(m.axis->find_fixed_direction_reference(nullptr, 0), m.axis, &w)) return 0;
        have_reference = true;
      }
      V u;
      if (unit(minus(position_of(a), position_of(d)), &u) && std::fabs(dot(u, w)) <= angular_of(m.p))
        return m.star->reduce_once();
    }
    // The first axis b that gives fixed images on both sides decides: if none of its images line
    // up, no other axis is tried.
    if (reached) return 0;
  }
  return 0;
}

// With one point of the pair fixed, the other (moving) and h are the mirror images of two fixed
// points, f_point and o. The line from moving to h therefore runs along the mirrored direction of
// f_point - o. If f already has that direction and passes through moving, it meets h without being
// told, and h's coincidence is pruned.
int zrv2_prune_mirror_line_coincidence(ZRV2_d_node* s) {
  const Pair m = pair_of(s);
  if (m.star == nullptr || !is_line(m.axis) || m.p == nullptr || m.q == nullptr) return 0;
  ZRV2_g_node* const fp = fixed_of(m.p);
  ZRV2_g_node* const fq = fixed_of(m.q);
  // Exactly one of the two points must be fixed; with both or neither there is no fixed and moving
  // side to tell apart.
  if ((fp == nullptr) == (fq == nullptr)) return 0;
  ZRV2_g_node* const f_point = fp != nullptr ? fp : fq;
  ZRV2_g_node* const moving = fp != nullptr ? m.q : m.p;
  const double linear = linear_of(m.p);
  const double angular = angular_of(m.p);
  bool have_axis_reference = false;
  V w;
  int result = 0;
  for (ZRV2_h_node* on_f : links_of(moving, COINCIDENT)) {
    ZRV2_g_node* const f = far_node(on_f);
    if (!is_line(f)) continue;
    bool have_line_reference = false;
    V u;
    for (ZRV2_h_node* p2 : links_of(f, COINCIDENT)) {
      ZRV2_g_node* const h = far_node(p2);
      if (!is_point(h) || one_class(h, moving)) continue;
      for (ZRV2_h_node* at_h : links_of(h, SYMMETRY)) {
        if (!one_class(axis_of(at_h), m.axis)) continue;
        ZRV2_g_node* const o = fixed_of(at_h->star_partner());
        if (o == nullptr) continue;
        if (!have_axis_reference) {
          // A missing reference ends the rule, but the answer still reports coincidences pruned
          // before that.
          if (!direction_through(m.axis->find_fixed_direction_reference(nullptr, 0), m.axis, &w)) return result;
          have_axis_reference = true;
        }
        if (!have_line_reference) {
          if (!direction_through(f->find_fixed_direction_reference(nullptr, 0), f, &u)) return result;
          have_line_reference = true;
        }
        // f's direction mirrored about the axis.
        const double k = 2.0 * dot(u, w);
        // For w = (0, 1) and u = (0.6, 0.8), k is 1.6 and the mirrored direction is (-0.6, 0.8).
        // With f_point = (-1, 0) and o = (-4, 4), v = (3, -4) and the cross product is 3*0.8 -
        // 4*0.6 = 0, so the coincidence goes.
        const V mirrored{k * w.x - u.x, k * w.y - u.y};
        const V v = minus(position_of(f_point), position_of(o));
        V v_unit;
        if (std::fabs(cross(v, mirrored)) < linear ||
            (unit(v, &v_unit) && std::fabs(cross(v_unit, mirrored)) < angular))
          result |= prune(constraint_of(p2));
      }
    }
  }
  return result;
}

// Works in two stages. A fixed point reached from the partner makes one part of the symmetry
// redundant, and the star is reduced. If a pair of lines mirrored about the same axis then ties
// both fixed points together, the spoke itself is pruned.
int zrv2_reduce_symmetry_by_fixed_axis_direction(ZRV2_h_node* link) {
  ZRV2_g_node* const n = link != nullptr ? link->owner_node() : nullptr;
  if (!is_point(n)) return 0;
  ZRV2_g_node* const fixed = fixed_of(n);
  if (fixed == nullptr) return 0;
  ZRV2_d_node* const spoke = constraint_of(link);
  ZRV2_star_node* const star = star_of(spoke);
  if (star == nullptr || star->get_state() != 3) return 0;
  ZRV2_g_node* const axis = star->third_end();
  AxisDirectionWalk walk;
  if (axis == nullptr || axis->implied_fixed_direction(&walk.w) == 0) return 0;
  ZRV2_auto_reset_flag mark(n);
  if (!usable(mark)) return 0;
  walk.fixed_start = fixed;
  walk.mark = &mark;
  walk.system = n->dimension_system();
  walk.linear = linear_of(n);
  walk.angular = angular_of(n);
  // Marking the start keeps the point walk from coming back to it; marking the axis lets the line
  // walk cross symmetries about it.
  fixed->mark_identity_group(mark, nullptr, nullptr);
  axis->mark_identity_group(mark, nullptr, nullptr);
  if (!reach_fixed_mirror_point(link->star_partner(), walk, true)) return 0;
  star->reduce_once();
  ZRV2_stack<ZRV2_h_node> axis_links;
  axis->collect_constraints_of_kind(AXIS_SYMMETRY, axis_links);
  for (std::size_t i = 0; i < axis_links.count(); ++i) {
    ZRV2_star_node* const line_star = star_of(constraint_of(axis_links.at(i)));
    if (line_star == nullptr || !is_line(line_star->first_end())) continue;
    bool done = false;
    // Either line of the pair may be the one through the start point, so both are tried. Marks
    // left by a failed first attempt remain in force for the second.
    for (ZRV2_g_node* x : {line_star->first_end(), line_star->second_end()}) {
      if (line_through_fixed_point_along_axis(x, fixed, walk) && line_reaches_fixed_point(x, walk)) {
        prune(spoke);
        done = true;
        break;
      }
    }
    // Leaves the outer loop as well, so the spoke is released at most once.
    if (done) break;
  }
  return 1;
}

ZRV2_d_node* zrv2_find_set_line_mirror(ZRV2_g_node* l, ZRV2_g_node* axis, ZRV2_g_node* q) {
  ZRV2_g_node* const q_set = q != nullptr ? q->containing_set(1) : nullptr;
  if (l == nullptr || q_set == nullptr) return nullptr;
  // The first matching link wins, so a line with several suitable images yields just one spoke.
  for (ZRV2_h_node* link : links_of(l, SYMMETRY)) {
    if (axis_of(link) != axis) continue;
    ZRV2_g_node* const image = link->star_partner();
    if (image == nullptr || image->containing_set(1) != q_set) continue;
    if (q->find_constraint_to_class(image, COINCIDENT, 0) != nullptr) return constraint_of(link);
  }
  return nullptr;
}

namespace {

// The mirrored set lines of P's lines onto lines through Q (with P's line of each); empty when the
// pair is not one of two points in two rigid sets or P has fewer than `least` coincidences.
struct SetLineMirror {
  ZRV2_g_node* line;
  ZRV2_d_node* spoke;
};
std::vector<SetLineMirror> set_line_mirrors(const Pair& m, std::size_t least) {
  std::vector<SetLineMirror> out;
  if (m.star == nullptr || m.star->all_spokes_active() == 0 || !is_point(m.p) || m.q == nullptr) return out;
  ZRV2_g_node* const r1 = m.p->containing_set(1);
  ZRV2_g_node* const r2 = m.q->containing_set(1);
  if (!is_kind(r1, kGKindSet) || !is_kind(r2, kGKindSet) || r1 == r2) return out;
  const std::vector<ZRV2_h_node*> on = links_of(m.p, COINCIDENT);
  // An early exit only: it counts all coincidences of P, before the filters for lines and for P's
  // set, so the result can still hold fewer than `least` entries.
  if (on.size() < least) return out;
  for (ZRV2_h_node* link : on) {
    ZRV2_g_node* const l = far_node(link);
    if (!is_line(l) || l->containing_set(1) != r1) continue;
    if (ZRV2_d_node* const h = zrv2_find_set_line_mirror(l, m.axis, m.q)) out.push_back({l, h});
  }
  return out;
}

}  // namespace

// Two lines that cross at P have images that cross at P's image, and Q lies on both images, so Q
// is already the mirror of P. Parallel lines are passed over because they fix no crossing point.
int zrv2_prune_set_point_symmetry_by_lines(ZRV2_d_node* s) {
  const Pair m = pair_of(s);
  const std::vector<SetLineMirror> found = set_line_mirrors(m, 2);
  for (std::size_t i = 0; i < found.size(); ++i)
    for (std::size_t j = i + 1; j < found.size(); ++j) {
      if (parallel(found[i].line, found[j].line)) continue;
      ZRV2_star_node* const a = star_of(found[i].spoke);
      ZRV2_star_node* const b = star_of(found[j].spoke);
      if (a == nullptr || b == nullptr) continue;
      // One line star must have all its spokes active while the other is in state 1 or 3; the test
      // is made both ways round because either line may play either role.
      if ((a->all_spokes_active() != 0 && b->in_state_1_or_3() != 0) ||
          (b->all_spokes_active() != 0 && a->in_state_1_or_3() != 0))
        return prune(s);
    }
  return 0;
}

// The symmetry of P and Q already places each mirrored line through Q, so these line stars can
// give up the part that reduce_by_end_kind removes. This needs the point star itself intact, which
// set_line_mirrors checks.
int zrv2_reduce_set_line_symmetries(ZRV2_d_node* s) {
  int result = 0;
  for (const SetLineMirror& f : set_line_mirrors(pair_of(s), 1)) {
    ZRV2_star_node* const star = star_of(f.spoke);
    if (star != nullptr && star->all_spokes_active() != 0 && star->reduce_by_end_kind() != 0) result = 1;
  }
  return result;
}

// The rules run in a fixed order on one star, and each reads the star afresh, so it sees what the
// earlier ones left. Both rules that reduce the point star demand state 3.
int zrv2_prune_axis_symmetric_points(ZRV2_d_node_list* internal) {
  int result = 0;
  for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(internal)) {
    if (d->kind != AXIS_SYMMETRY || is_inactive(d)) continue;
    ZRV2_star_node* const star = star_of(d);
    if (star == nullptr || !is_point(star->first_end()) || star->first_spoke == nullptr) continue;
    ZRV2_d_node* const s = star->first_spoke;
    result |= zrv2_prune_mirror_point_on_parallel_line(s);
    result |= zrv2_reduce_symmetry_by_fixed_mirror_pair(s);
    result |= zrv2_prune_mirror_line_coincidence(s);
    int reduced = zrv2_reduce_symmetry_by_fixed_axis_direction(s->first_link());
    // The rule needs a fixed point at the link's own end, and either end may be the fixed one. The
    // second spoke is tried only if the first gave nothing, so the star is not worked on from both
    // sides.
    if (reduced == 0 && star->second_spoke != nullptr)
      reduced = zrv2_reduce_symmetry_by_fixed_axis_direction(star->second_spoke->first_link());
    result |= reduced;
    // Must come before the line reductions, which change the states of the very line stars this
    // test reads.
    result |= zrv2_prune_set_point_symmetry_by_lines(s);
    result |= zrv2_reduce_set_line_symmetries(s);
  }
  return result;
}
