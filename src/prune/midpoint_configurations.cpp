// The midpoint configuration rule (L34): figures built from midpoints (chains of equally spaced
// points, parallelograms, rectangles, triangle midlines and medians, rhombi and trapezoids of
// midpoints, chords of circles) whose implied relation is made explicit, whose implied midpoint star
// is dissolved, or whose implied constraint is released.

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/midpoint_star.h"
#include "prune/over_definition_rules.h"
#include "sets/pattern_node.h"
#include "sets/patterned_d_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

// Chains of more points than this become linear patterns.
constexpr int kShortestPatternChain = 7;
// Chains are only looked for with at least this many midpoint stars.
constexpr int kChainStarCount = 5;

// Length tolerance of g's context. chain_to_pattern compares step lengths with it, and circle_pair
// uses its square as the bound for a product of two distances.
double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }

// Without a node or its geometry the result is a default-constructed V, which the caller cannot
// tell from a real position.
V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

V direction_of(ZRV2_g_node* g) {
  V d;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    geometry->reference_direction(d, 1);
  return d;
}

// (3, 4) becomes (0.6, 0.8). A vector of length zero is returned unchanged, which avoids the
// division, so its dot product with anything is 0.
V unit(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}

using zrv2_vec::dot;
using zrv2_vec::minus;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;

// Identity is a class relation, not pointer equality: two different nodes can stand for the same
// point or line. The rules compare nodes this way because a figure may reach one place through
// several nodes.
bool identical(ZRV2_g_node* a, ZRV2_g_node* b) { return same_identity_class(a, b); }
// Null counts as not parallel, so the result of common() can be passed in without a check. The
// answer comes from the nodes' direction classes, not from their current coordinates, so lines
// that merely happen to look parallel do not pass.
bool parallel(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
// Same null rule as parallel(). Many rules rely on it to reject a pair of points that has no
// common line.
bool perpendicular(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
// Despite its parameter name, `line` may also be a circle: circle_closing and chord_midpoint use
// it to test a point on a circle.
bool on(ZRV2_g_node* g, ZRV2_g_node* line) {
  return g != nullptr && line != nullptr && g->find_coincident_constraint(line, nullptr, nullptr) != 0;
}
// A line both nodes are coincident with, or null. Two points may be in the right places and still
// have no common line here; the rules then treat that side of the figure as absent.
ZRV2_g_node* common(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, nullptr, nullptr) : nullptr;
}

// The far geometries of g's COINCIDENT constraints that `keep` accepts, newest collected first.
template <class Keep>
std::vector<ZRV2_g_node*> coincident_partners(ZRV2_g_node* g, Keep&& keep) {
  std::vector<ZRV2_g_node*> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(COINCIDENT, links);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (ZRV2_g_node* const far = far_node(links.at(i)); far != nullptr && keep(far)) out.push_back(far);
  return out;
}

// Counts constraints, not distinct partners. The rules use it as a cheap lower bound before they
// start nested searches.
int coincident_count(ZRV2_g_node* g) {
  if (g == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(COINCIDENT, links);
  return static_cast<int>(links.count());
}

// The distinct midpoint stars of g's spokes of `kind` (MIDSTAR_END: g is an end; MIDSTAR_CEN: g is
// the centre), in collection order.
std::vector<ZRV2_midpt_star*> stars_at(ZRV2_g_node* g, int kind) {
  std::vector<ZRV2_midpt_star*> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(kind, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const spoke = constraint_of(links.at(i));
    ZRV2_midpt_star* const s = spoke != nullptr ? zrv2_as_midpoint_star(spoke->get_star_node()) : nullptr;
    if (s == nullptr) continue;
    bool seen = false;
    // Two links of g can lead to the same star, and a repeated star would make size checks such as
    // the one in rhombus_of_midpoints count it twice.
    for (ZRV2_midpt_star* t : out) seen = seen || t == s;
    if (!seen) out.push_back(s);
  }
  return out;
}

// Indices 0 and 1 are the two ends and 2 is the midpoint; star_of and the rules depend on this
// numbering.
ZRV2_g_node* end_of(ZRV2_midpt_star* s, int i) { return zrv2_midpoint_star_end(s, i); }
ZRV2_g_node* star_line(ZRV2_midpt_star* s) {
  ZRV2_g_node* line = nullptr;
  return s != nullptr && zrv2_star_common_line(s, &line) != 0 ? line : nullptr;
}
// The end of s not identical to `g`; null when neither or both are.
ZRV2_g_node* other_end(ZRV2_midpt_star* s, ZRV2_g_node* g) {
  ZRV2_g_node* const a = end_of(s, 0);
  ZRV2_g_node* const b = end_of(s, 1);
  if (identical(a, g) && !identical(b, g)) return b;
  if (identical(b, g) && !identical(a, g)) return a;
  return nullptr;
}

// A star and the nodes the sub-rules read.
struct Star {
  ZRV2_midpt_star* s;
  ZRV2_g_node* e1;
  ZRV2_g_node* e2;
  ZRV2_g_node* m;
  ZRV2_g_node* line;  // star line; may be null
};

// Takes a snapshot. Once a rule has added, released or dissolved something, the stored line may be
// out of date, so part_a reads the star again before each later rule.
Star star_of(ZRV2_midpt_star* s) { return Star{s, end_of(s, 0), end_of(s, 1), end_of(s, 2), star_line(s)}; }

// A partner star (sharing an end with S) with its shared end P, S's other end Q and its other end R.
struct Partner {
  ZRV2_midpt_star* s;
  ZRV2_g_node* p;
  ZRV2_g_node* q;
  ZRV2_g_node* r;
};

// Goes through the stars at E1 and then at E2. A star that shares both ends is listed once, under
// the first end that gives it a usable far end.
std::vector<Partner> partners_of(const Star& a) {
  std::vector<Partner> out;
  for (ZRV2_g_node* end : {a.e1, a.e2}) {
    for (ZRV2_midpt_star* t : stars_at(end, MIDSTAR_END)) {
      if (t == a.s) continue;
      bool seen = false;
      for (const Partner& p : out) seen = seen || p.s == t;
      if (seen) continue;
      ZRV2_g_node* const r = other_end(t, end);
      // No far end means that both ends of t are identical to the shared one, or neither is; such
      // a star forms no corner P, Q, R.
      if (r == nullptr) continue;
      // Q is the end of S that is not shared. S and its partner are then the two sides PQ and PR
      // of a triangle or a rectangle corner.
      out.push_back(Partner{t, end, end == a.e1 ? a.e2 : a.e1, r});
    }
  }
  return out;
}

// Stars of which M is an end.
std::vector<ZRV2_midpt_star*> stars_through(const Star& a) {
  std::vector<ZRV2_midpt_star*> out;
  for (ZRV2_midpt_star* t : stars_at(a.m, MIDSTAR_END))
    if (t != a.s) out.push_back(t);
  return out;
}

// The first star of the rule's stack with ends identical to x and y (either order) and a star line.
ZRV2_midpt_star* stack_star_on(ZRV2_stack<ZRV2_d_node>& stack, ZRV2_g_node* x, ZRV2_g_node* y) {
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_midpoint_d_node* const c = zrv2_as_midpoint(stack.at(i));
    ZRV2_midpt_star* const t = c != nullptr ? c->star : nullptr;
    // An entry had a star when it was pushed, but an earlier rule in the same pass may have
    // dissolved it since.
    if (t == nullptr) continue;
    ZRV2_g_node* const a = end_of(t, 0);
    ZRV2_g_node* const b = end_of(t, 1);
    if (((identical(a, x) && identical(b, y)) || (identical(a, y) && identical(b, x))) && star_line(t) != nullptr)
      return t;
  }
  return nullptr;
}

// Callers report a change only when the returned constraint is not null.
ZRV2_d_node* add_implied(ZRV2_g_node* a, int kind, ZRV2_g_node* b, ZRV2_node_list* list) {
  return a->add_constraint(kind, b, list, nullptr, nullptr);
}

// The lists belong to the caller. The stack is filled once at the start of the pass and not
// extended, so a star built by implied_midpoint is neither visited as S nor found by stack_star_on
// during that pass, although stars_at can reach it.
struct Context {
  ZRV2_g_node_list* unknown;
  ZRV2_d_node_list* internal;
  ZRV2_model_statistics* counts;
  ZRV2_stack<ZRV2_d_node>* stack;
};

// ---- chain to pattern ----

// From `x` away from `previous`: stars centred at x with one end identical to the previous point and
// the other on `line`. False when a point is met twice.
bool walk_chain(ZRV2_g_node* x, ZRV2_g_node* previous, ZRV2_g_node* line, std::vector<ZRV2_g_node*>& points,
                std::vector<ZRV2_midpt_star*>& stars) {
  // Each round moves one point outwards. A star centred at x with one end at the previous point
  // puts its other end at the same distance on the far side, which keeps the spacing equal from
  // step to step.
  for (;;) {
    ZRV2_g_node* next = nullptr;
    for (ZRV2_midpt_star* t : stars_at(x, MIDSTAR_CEN)) {
      ZRV2_g_node* const o = other_end(t, previous);
      if (o != nullptr && on(o, line)) {
        next = o;
        stars.push_back(t);
        break;
      }
    }
    if (next == nullptr) return true;
    // A repeated point means the chain closes on itself and has no linear order. The check also
    // ends the walk, since each round must add a new point.
    for (ZRV2_g_node* p : points)
      if (p == next || identical(p, next)) return false;
    points.push_back(next);
    previous = x;
    x = next;
  }
}

// Replaces a long run of midpoint stars by one linear pattern. It walks outwards from both ends of
// S, puts the points in order, checks that they advance steadily along one direction, then creates
// patterned distances between neighbours and dissolves the stars. Every test that can refuse comes
// before the first change to the model.
int chain_to_pattern(const Star& a, const Context& c) {
  // A chain of n points needs n - 2 midpoint stars, so seven points need five. With fewer stars in
  // the model no chain can be long enough.
  if (c.counts->midpoint_stars < kChainStarCount) return 0;
  std::vector<ZRV2_g_node*> before{a.m, a.e1};
  std::vector<ZRV2_g_node*> after{a.e2};
  std::vector<ZRV2_midpt_star*> stars{a.s};
  // The three points of S are seeded so that a walk that comes back to one of them fails. They
  // also fix the offset 3 used in the index arithmetic below.
  std::vector<ZRV2_g_node*> seen_first{a.m, a.e1, a.e2};
  if (!walk_chain(a.e1, a.m, a.line, seen_first, stars)) return 0;
  // The second walk starts with all points of the first, so a point reached from both sides is
  // rejected too.
  std::vector<ZRV2_g_node*> seen_second = seen_first;
  const std::size_t first_walk = seen_first.size() - 3;
  if (!walk_chain(a.e2, a.m, a.line, seen_second, stars)) return 0;
  // Chain order: the first walk reversed, E1, M, E2, the second walk.
  std::vector<ZRV2_g_node*> chain;
  // With seen_first = M, E1, E2, A, B, first_walk is 2 and i takes the values 4 and 3, which
  // pushes B, then A. If the second walk added C and D, the final chain is B, A, E1, M, E2, C, D:
  // seven points, just enough for a pattern.
  for (std::size_t i = 3 + first_walk; i-- > 3;) chain.push_back(seen_first[i]);
  chain.push_back(a.e1);
  chain.push_back(a.m);
  chain.push_back(a.e2);
  for (std::size_t i = 3 + first_walk; i < seen_second.size(); ++i) chain.push_back(seen_second[i]);
  const int n = static_cast<int>(chain.size());
  if (n < kShortestPatternChain) return 0;
  const double lin = linear_of(a.e1);
  const V p0 = position_of(chain[0]);
  const V p1 = position_of(chain[1]);
  // The first step sets the reference direction. A step shorter than the tolerance gives no usable
  // direction, so the chain is left alone.
  const V first_step = minus(p0, p1);
  if (std::hypot(first_step.x, first_step.y) < lin) return 0;
  const V u = unit(first_step);
  // Each further step must advance by at least the tolerance along the first one. This rejects
  // chains whose current positions fold back or have collapsed, even if their stars link up
  // correctly.
  for (int k = 2; k < n; ++k)
    if (dot(minus(position_of(chain[k - 1]), position_of(chain[k])), u) < lin) return 0;
  ZRV2_idimension_system* const system = a.line->dimension_system();
  if (system == nullptr) return 0;
  const V d = unit(direction_of(a.line));
  // The distance between the chain's ends, measured along the line and divided by the n - 1 gaps:
  // seven points spanning 12 units give a step of 2. The value is signed, because the chain may
  // run against the direction of the line.
  const double value = dot(d, minus(position_of(chain[n - 1]), p0)) / (n - 1);
  auto geometry = std::make_unique<ZRV2_linear_pattern>(nullptr, d, system->counts.state(), a.line->context, 1);
  geometry->set_linear_pattern_data(d, value);
  auto* const pattern = new ZRV2_linear_pattern_node(geometry.release(), nullptr, c.unknown);
  pattern->global_data = a.line->global_data;
  pattern->reset_for_evaluation(0);
  // Ties the pattern direction to the line that carries the chain, so that the two stay parallel
  // when the model is solved.
  pattern->new_constraint(a.line, PARALLEL, c.internal, nullptr, 1, nullptr);
  for (int k = 0; k + 1 < n; ++k) zrv2_add_patterned_d_node(chain[k], chain[k + 1], pattern, 1, c.internal);
  // The stars go last, once the pattern holds the spacing; if they stayed, they would state the
  // same equal distances a second time. S is the first entry in this list.
  for (ZRV2_midpt_star* t : stars) zrv2_dissolve_midpoint_star(t);
  return 1;
}

// ---- parallelogram ----

int parallelogram(const Star& a) {
  // The diagonals of a parallelogram bisect each other, so M's midpoint condition follows from M
  // lying on both diagonals. With E1 (0,0), B (4,0), E2 (4,2) and D (0,2), they cross at (2,1),
  // the midpoint of E1E2. M must lie on at least two things: the star line and the other diagonal.
  if (coincident_count(a.m) < 2) return 0;
  for (ZRV2_g_node* k : coincident_partners(a.m, is_line)) {
    // Line k has to carry M, B and D, hence at least three coincidences.
    if (identical(k, a.line) || coincident_count(k) <= 2) continue;
    const auto points = coincident_partners(k, [&](ZRV2_g_node* g) { return is_point(g) && !identical(g, a.m); });
    for (ZRV2_g_node* b : points) {
      for (ZRV2_g_node* d : points) {
        if (d == b || identical(d, b) || a.m->is_midpoint_of(b, d)) continue;
        ZRV2_g_node* const e1b = common(a.e1, b);
        ZRV2_g_node* const e2d = common(a.e2, d);
        ZRV2_g_node* const e1d = common(a.e1, d);
        ZRV2_g_node* const e2b = common(a.e2, b);
        // Both pairs of opposite sides must be parallel, and a side without a common line fails
        // the test. If E1D and E2B were one line, all four corners would lie on it and the
        // diagonals would fix no crossing point.
        if (!parallel(e1b, e2d) || !parallel(e1d, e2b) || identical(e1d, e2b)) continue;
        zrv2_dissolve_midpoint_star(a.s);
        return 1;
      }
    }
  }
  return 0;
}

// ---- circle pair ----

std::vector<ZRV2_g_node*> concentric_circles(ZRV2_g_node* g) {
  // g must not be null here, whereas tangent_circles accepts a null line.
  std::vector<ZRV2_g_node*> out;
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(CONCENTRIC, links);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (ZRV2_g_node* const far = far_node(links.at(i)); is_circle(far)) out.push_back(far);
  return out;
}

// Circles tangent to a line (far ends of its TANGENT constraints).
std::vector<ZRV2_g_node*> tangent_circles(ZRV2_g_node* line) {
  std::vector<ZRV2_g_node*> out;
  if (line == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> links;
  line->collect_constraints_of_kind(TANGENT, links);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (ZRV2_g_node* const far = far_node(links.at(i)); is_circle(far)) out.push_back(far);
  return out;
}

// The reverse lookup of tangent_circles; the circle must not be null.
std::vector<ZRV2_g_node*> tangent_lines(ZRV2_g_node* circle) {
  std::vector<ZRV2_g_node*> out;
  ZRV2_stack<ZRV2_h_node> links;
  circle->collect_constraints_of_kind(TANGENT, links);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (ZRV2_g_node* const far = far_node(links.at(i)); is_line(far)) out.push_back(far);
  return out;
}

// A circle tangent to `line`, in the location class of `place`, through `point` and tangent to a line
// parallel to `direction`.
bool circle_closing(ZRV2_g_node* line, ZRV2_g_node* place, ZRV2_g_node* point, ZRV2_g_node* direction) {
  for (ZRV2_g_node* circle : tangent_circles(line)) {
    if (circle->same_location_class(place) == 0 || !on(point, circle)) continue;
    for (ZRV2_g_node* t : tangent_lines(circle))
      if (parallel(t, direction)) return true;
  }
  return false;
}

// Decides whether M is tied to B and G as their centre of symmetry. If B and G have a common line,
// M lying on it settles the answer. Otherwise the tie is sought through construction circles
// around M: two parallel tangents of one such circle lie at equal distances on either side of M.
bool centre_test(ZRV2_g_node* b, ZRV2_g_node* g, ZRV2_g_node* m, ZRV2_g_node* d, ZRV2_g_node* j) {
  if (ZRV2_g_node* const bg = common(b, g); bg != nullptr) return on(m, bg);
  for (ZRV2_g_node* c : concentric_circles(m)) {
    const auto lines = tangent_lines(c);
    for (ZRV2_g_node* f : lines) {
      for (ZRV2_g_node* h : lines) {
        if (f == h || !parallel(f, h) || identical(f, h)) continue;
        const auto at_f = tangent_circles(f);
        const auto at_h = tangent_circles(h);
        // Each tangent line needs a further circle besides c, which touches it as well.
        if (at_f.size() < 2 || at_h.size() < 2) continue;
        for (ZRV2_g_node* t : at_f)
          for (ZRV2_g_node* w : at_h) {
            // The circles on the two tangents must be different but of equal radius, as mirror
            // images through M would be.
            if (identical(w, t) || t->same_radius_class(w) == 0) continue;
            if (circle_closing(f, w, g, j) && circle_closing(h, t, b, d)) return true;
          }
      }
    }
  }
  return false;
}

// Equal-distance members from `from` to POINTs, with their far points and common lines.
struct Member {
  ZRV2_d_node* d;
  ZRV2_g_node* to;
};

// Only distances that belong to an equal-distance group and lead to a point are kept, because
// circle_pair compares the groups of two members. `from` must not be null.
std::vector<Member> equal_members(ZRV2_g_node* from) {
  std::vector<Member> out;
  ZRV2_stack<ZRV2_h_node> links;
  from->collect_constraints_of_kind(DISTANCE, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const to = far_node(links.at(i));
    if (d != nullptr && is_point(to) && is_equal_distance_member(d)) out.push_back(Member{d, to});
  }
  return out;
}

// The tangency point of a circle and a line: the foot of the centre.
V tangency_point(ZRV2_g_node* circle, ZRV2_g_node* line) {
  V foot;
  zrv2_project_point_to_line(foot, position_of(circle), line->geometry_object());
  return foot;
}

// The normal is the line's direction turned clockwise. For a line along (1, 0) it is (0, -1), so a
// point 3 units above the line gives -3. circle_pair needs only the product of two such values,
// for which the choice of side cancels out.
double signed_distance(const V& p, ZRV2_g_node* line) {
  const V u = unit(direction_of(line));
  const V n(u.y, -u.x);
  return dot(minus(p, position_of(line)), n);
}

// Two circles of equal radius around E1 and E2, with parallel tangents on opposite sides, are
// images of each other through M. A length on one tangent then equals its image on the other, and
// the equal-distance member on the second circle can be released.
int circle_pair(const Star& a, const Context& c) {
  if (c.counts->circles < 2 || c.counts->equal_radii == 0) return 0;
  const double lin = linear_of(a.e1);
  int released = 0;
  for (ZRV2_g_node* c1 : concentric_circles(a.e1)) {
    for (ZRV2_g_node* c2 : concentric_circles(a.e2)) {
      if (identical(c1, c2) || c1->same_radius_class(c2) == 0) continue;
      const auto hs = coincident_partners(c1, [&](ZRV2_g_node* g) { return is_point(g) && !identical(g, a.e1); });
      const auto us = coincident_partners(c2, [&](ZRV2_g_node* g) { return is_point(g) && !identical(g, a.e2); });
      for (ZRV2_g_node* h : hs) {
        if (!zrv2_has_equal_constraints(h)) continue;
        for (ZRV2_g_node* u : us) {
          if (!zrv2_has_equal_constraints(u)) continue;
          for (const Member& hb : equal_members(h)) {
            // The member on the first circle must be active, since the release of the other one
            // relies on it.
            if (!hb.d->first_link()->is_active()) continue;
            ZRV2_g_node* const line_d = common(h, hb.to);
            if (line_d == nullptr || zrv2_find_tangent_in_class(c1, line_d, nullptr, nullptr) == 0) continue;
            for (const Member& ug : equal_members(u)) {
              // Only two members of the same equal group state the equality that the symmetry
              // already implies.
              if (ug.d->get_equal_group_node() != hb.d->get_equal_group_node()) continue;
              ZRV2_g_node* const line_j = common(u, ug.to);
              if (line_j == nullptr || !parallel(line_j, line_d) || identical(line_j, line_d)) continue;
              if (zrv2_find_tangent_in_class(c2, line_j, nullptr, nullptr) == 0) continue;
              const double s1 = signed_distance(tangency_point(c1, line_d), a.line);
              const double s2 = signed_distance(tangency_point(c2, line_j), a.line);
              // Tangency points clearly on the same side of the star line cannot be images through
              // M: distances 2 and 2 give 4 and are skipped, while 2 and -2 give -4 and pass.
              // Points within tolerance of the line pass as well.
              if (s1 * s2 >= lin * lin) continue;
              if (!centre_test(hb.to, ug.to, a.m, line_d, line_j)) continue;
              // A release changes the model: the pass starts again.
              if (ug.d->release_with_status(PRUNED) != 0) released = 1;
            }
          }
        }
      }
    }
  }
  // A nonzero result makes part_a leave this star without trying the later rules.
  return released;
}

// ---- rectangle corner and rectangle centre on diagonal ----

// A line through x parallel to `direction`; null when none.
std::vector<ZRV2_g_node*> lines_through_parallel(ZRV2_g_node* x, ZRV2_g_node* direction) {
  // Returns every such line; when there is none the list is empty and the callers' loops do not
  // run.
  return coincident_partners(x, [&](ZRV2_g_node* g) { return is_line(g) && parallel(g, direction); });
}

// Completes the fourth corner D of a rectangle with sides PQ and PR. With P (0,0), Q (4,0) and R
// (0,2), the side midpoints are (2,0) and (0,1), and the star between them has its centre at
// (1,0.5). The line from P through that centre meets the perpendicular at Q in D (4,2), which is
// level with R, so that missing coincidence can be added.
int rectangle_corner(const Star& a, const Context& c) {
  for (const Partner& p : partners_of(a)) {
    ZRV2_g_node* const lp = star_line(p.s);
    if (lp == nullptr || !perpendicular(lp, a.line)) continue;
    ZRV2_g_node* const mp = end_of(p.s, 2);
    ZRV2_midpt_star* const diagonal = stack_star_on(*c.stack, a.m, mp);
    if (diagonal == nullptr) continue;
    ZRV2_g_node* const o = common(p.p, end_of(diagonal, 2));
    if (o == nullptr) continue;
    int added = 0;
    struct Try {
      ZRV2_g_node *x, *y, *along_a, *along_b;
    };
    // The second try swaps the roles of Q and R, so D may be found from either side. Both tries
    // run, and each can add one coincidence.
    for (const Try& t : {Try{p.q, p.r, a.line, lp}, Try{p.r, p.q, lp, a.line}}) {
      bool done = false;
      for (ZRV2_g_node* b : lines_through_parallel(t.x, t.along_b)) {
        for (ZRV2_g_node* d : coincident_partners(b, [&](ZRV2_g_node* g) { return is_point(g) && on(g, o); })) {
          for (ZRV2_g_node* n : lines_through_parallel(t.y, t.along_a)) {
            // An existing coincidence is not added twice, and a pair that fails the fixed or
            // movable check is left alone.
            if (on(d, n) || n->all_fixed_or_any_movable(d) == 0) continue;
            d->new_constraint(n, COINCIDENT, c.internal, nullptr, 1, nullptr);
            done = true;
            break;
          }
          // If no line through R can take D, the same fact is stated the other way round: R is put
          // on a line through D parallel to the first side.
          if (!done)
            for (ZRV2_g_node* n : lines_through_parallel(d, t.along_a)) {
              if (on(t.y, n) || n->all_fixed_or_any_movable(t.y) == 0) continue;
              t.y->new_constraint(n, COINCIDENT, c.internal, nullptr, 1, nullptr);
              done = true;
              break;
            }
          if (done) break;
        }
        if (done) break;
      }
      if (done) added = 1;
    }
    // The first partner that has both the diagonal star and the line through its centre decides
    // the result; later partners are not tried.
    return added;
  }
  return 0;
}

// The converse of rectangle_corner. When the corner D is already fixed by right angles at Q and R,
// the centre of the star between the side midpoints lies on the diagonal PD anyway, so its
// coincidence with that line is released. rectangle_corner must run first, because it finds D
// through this very coincidence.
int rectangle_centre_on_diagonal(const Star& a, const Context& c) {
  for (const Partner& p : partners_of(a)) {
    ZRV2_g_node* const lp = star_line(p.s);
    if (lp == nullptr || !perpendicular(lp, a.line)) continue;
    ZRV2_midpt_star* const diagonal = stack_star_on(*c.stack, a.m, end_of(p.s, 2));
    if (diagonal == nullptr) continue;
    ZRV2_g_node* const centre = end_of(diagonal, 2);
    ZRV2_d_node* coincidence = nullptr;
    ZRV2_g_node* const t = zrv2_common_coincident_line(centre, p.p, &coincidence, nullptr);
    // The coincidence constraint itself is needed, not just the line, since it is what gets
    // released.
    if (t == nullptr || coincidence == nullptr) continue;
    for (ZRV2_g_node* w :
         coincident_partners(p.r, [&](ZRV2_g_node* g) { return is_line(g) && perpendicular(g, lp); })) {
      for (ZRV2_g_node* d : coincident_partners(w, [&](ZRV2_g_node* g) { return is_point(g) && on(g, t); })) {
        if (!perpendicular(common(d, p.q), a.line)) continue;
        return coincidence->release_with_status(PRUNED) != 0 ? 1 : 0;
      }
    }
  }
  return 0;
}

// ---- implied midpoint ----

int implied_midpoint(const Star& a, const Context& c) {
  // With N (0,0), H (4,0), M (2,0) and D (0,1), the centre of star MD is (1,0.5). The line from N
  // through it reaches the perpendicular at H in B (4,2), and the parallel through B meets line ND
  // at F (0,2). D is therefore the midpoint of N and F, and this is made explicit.
  for (ZRV2_midpt_star* t : stars_through(a)) {
    ZRV2_g_node* const lt = star_line(t);
    // The star from M must run obliquely, otherwise M, N and D do not form the right triangle used
    // here.
    if (lt == nullptr || parallel(lt, a.line) || perpendicular(lt, a.line)) continue;
    ZRV2_g_node* const d = other_end(t, a.m);
    if (d == nullptr) continue;
    // Either end of S may play the part of N, so both assignments are tried.
    for (int i = 0; i < 2; ++i) {
      ZRV2_g_node* const n = i == 0 ? a.e1 : a.e2;
      ZRV2_g_node* const h = i == 0 ? a.e2 : a.e1;
      ZRV2_g_node* const l = common(n, d);
      if (!perpendicular(l, a.line)) continue;
      ZRV2_g_node* const m = common(n, end_of(t, 2));
      if (m == nullptr) continue;
      for (ZRV2_g_node* v :
           coincident_partners(h, [&](ZRV2_g_node* g) { return is_line(g) && perpendicular(g, a.line); }))
        for (ZRV2_g_node* b : coincident_partners(v, [&](ZRV2_g_node* g) { return is_point(g) && on(g, m); }))
          for (ZRV2_g_node* e : lines_through_parallel(b, a.line))
            for (ZRV2_g_node* f : coincident_partners(e, [&](ZRV2_g_node* g) { return is_point(g) && on(g, l); })) {
              if (d->all_fixed_or_any_movable_3(n, f) == 0 || d->is_midpoint_of(n, f)) continue;
              ZRV2_midpoint_d_node* const made =
                  zrv2_as_midpoint(d->new_constraint(n, MIDPOINT, c.internal, f, 0, nullptr));
              if (made == nullptr) continue;
              // The star is built at once so that later rules can find the new midpoint through
              // its spokes.
              zrv2_build_midpoint_star(made, c.unknown, c.internal);
              return 1;
            }
    }
  }
  return 0;
}

// ---- midline of rectangle ----

int midline_of_rectangle(const Star& a) {
  // M and N are the midpoints of opposite rectangle sides, so the midpoint of MN is the
  // rectangle's centre and lies on both diagonals. With corners (0,0), (4,0), (0,2) and (4,2), M
  // is (2,0), N is (2,2) and the centre is (2,1). Its coincidences with the diagonals are
  // released. If only one end of S has its perpendicular side, the rule gives up for this star.
  for (ZRV2_midpt_star* t : stars_through(a)) {
    if (star_line(t) == nullptr) continue;
    ZRV2_g_node* const n = other_end(t, a.m);
    ZRV2_g_node* const mt = end_of(t, 2);
    if (n == nullptr) continue;
    for (ZRV2_midpt_star* u : stars_at(n, MIDSTAR_CEN)) {
      if (u == a.s || u == t || !parallel(star_line(u), a.line)) continue;
      ZRV2_g_node* b = end_of(u, 0);
      ZRV2_g_node* cc = end_of(u, 1);
      // The ends of a star come in no useful order, so b is made the end that faces E1.
      if (!perpendicular(common(a.e1, b), a.line)) {
        if (!perpendicular(common(a.e1, cc), a.line)) continue;
        std::swap(b, cc);
      }
      // E1 pairs with b; E2 must pair with c.
      if (!perpendicular(common(a.e2, cc), a.line)) return 0;
      int released = 0;
      for (ZRV2_g_node* diagonal : {common(a.e2, b), common(a.e1, cc)}) {
        ZRV2_d_node* coincidence = nullptr;
        if (diagonal == nullptr || mt->find_coincident_constraint(diagonal, &coincidence, nullptr) == 0) continue;
        if (coincidence != nullptr && coincidence->release_with_status(PRUNED) != 0) released = 1;
      }
      return released;
    }
  }
  return 0;
}

// ---- midline converse and medians ----

int midline_converse(const Star& a) {
  // A line through the midpoint of one triangle side, parallel to the base, bisects the other
  // side. With P (0,0), Q (4,0) and R (4,6), the midpoint of PR is (2,3), and the parallel to QR
  // through it meets PQ at (2,0). Since M lies on that line and on PQ, star S adds nothing and is
  // dissolved.
  for (const Partner& p : partners_of(a)) {
    ZRV2_g_node* const lp = star_line(p.s);
    if (lp == nullptr || parallel(lp, a.line) || perpendicular(lp, a.line)) continue;
    ZRV2_g_node* const h = common(p.q, p.r);
    // Only triangles with a right angle at Q or R are handled.
    if (h == nullptr || (!perpendicular(h, a.line) && !perpendicular(h, lp))) continue;
    if (!parallel(common(a.m, end_of(p.s, 2)), h)) continue;
    zrv2_dissolve_midpoint_star(a.s);
    return 1;
  }
  return 0;
}

int medians(const Star& a, const Context& c) {
  // The medians of a triangle meet in one point. If two sides have midpoint stars and all three
  // lines from the corners pass through one point, the third side is bisected as well (Ceva's
  // theorem), so S can be dissolved.
  for (const Partner& p : partners_of(a)) {
    ZRV2_g_node* const lp = star_line(p.s);
    if (lp == nullptr || parallel(lp, a.line)) continue;
    ZRV2_midpt_star* const third = stack_star_on(*c.stack, p.r, p.q);
    if (third == nullptr) continue;
    ZRV2_g_node* const rm = common(p.r, a.m);
    ZRV2_g_node* const qm = common(p.q, end_of(p.s, 2));
    ZRV2_g_node* const pm = common(p.p, end_of(third, 2));
    if (rm == nullptr || qm == nullptr || pm == nullptr) continue;
    for (ZRV2_g_node* w : coincident_partners(rm, is_point)) {
      // R and M lie on this median by construction, so they are no evidence of a meeting point; a
      // separate point on all three lines is required.
      if (identical(w, p.r) || identical(w, a.m) || !on(w, qm) || !on(w, pm)) continue;
      zrv2_dissolve_midpoint_star(a.s);
      return 1;
    }
  }
  return 0;
}

// ---- rhombus of midpoints and trapezoid midline ----

// The star at `end` (not `not_this`) whose other end is a POINT and whose star line `test` accepts.
template <class Test>
std::vector<ZRV2_midpt_star*> stars_from(ZRV2_g_node* end, ZRV2_midpt_star* not_this, Test&& test) {
  std::vector<ZRV2_midpt_star*> out;
  for (ZRV2_midpt_star* t : stars_at(end, MIDSTAR_END)) {
    if (t == not_this) continue;
    ZRV2_g_node* const o = other_end(t, end);
    ZRV2_g_node* const l = star_line(t);
    if (is_point(o) && l != nullptr && test(l)) out.push_back(t);
  }
  return out;
}

// The midpoints of a rectangle's sides form a rhombus. For corners (0,0), (4,0), (4,2) and (0,2),
// the midpoints (2,0), (0,1), (2,2) and (4,1) have four neighbour distances of √5. The rule
// follows stars from E1 around to E2, then releases equal distances that this symmetry already
// implies.
int rhombus_of_midpoints(const Star& a) {
  if (stars_at(a.e1, MIDSTAR_END).size() < 2) return 0;
  for (ZRV2_midpt_star* s1 : stars_from(a.e1, a.s, [&](ZRV2_g_node* l) { return perpendicular(l, a.line); })) {
    ZRV2_g_node* const f = other_end(s1, a.e1);
    if (identical(f, a.e2) || stars_at(f, MIDSTAR_END).size() <= 1) continue;
    ZRV2_g_node* const g = end_of(s1, 2);
    for (ZRV2_midpt_star* s2 : stars_from(f, s1, [&](ZRV2_g_node* l) { return parallel(l, a.line); })) {
      // This m is the corner opposite E1, not the midpoint a.m; u is the midpoint of the side
      // opposite S.
      ZRV2_g_node* const m = other_end(s2, f);
      ZRV2_g_node* const u = end_of(s2, 2);
      if (identical(m, a.e1) || (!zrv2_has_equal_constraints(a.m) && !zrv2_has_equal_constraints(u))) continue;
      if (stars_at(m, MIDSTAR_END).size() <= 1) continue;
      for (ZRV2_midpt_star* s3 : stars_from(m, s2, [&](ZRV2_g_node* l) { return perpendicular(l, a.line); })) {
        if (!identical(other_end(s3, m), a.e2)) continue;
        ZRV2_g_node* const fc = end_of(s3, 2);
        ZRV2_d_node* const found[4] = {zrv2_find_equal_d_node_between(a.m, g), zrv2_find_equal_d_node_between(a.m, fc),
                                       zrv2_find_equal_d_node_between(u, g), zrv2_find_equal_d_node_between(u, fc)};
        int released = 0;
        // The search starts at 1 and looks only at lower indices, so the first distance found in
        // each group stays as its reference. If all four share a group, entry 0 is kept and
        // entries 1 to 3 are put up for release.
        for (int i = 1; i < 4; ++i) {
          if (found[i] == nullptr || found[i]->get_equal_group_node() == nullptr) continue;
          for (int j = 0; j < i; ++j)
            if (found[j] != nullptr && found[j]->get_equal_group_node() == found[i]->get_equal_group_node()) {
              if (found[i]->release_with_status(PRUNED) != 0) released = 1;
              break;
            }
        }
        return released;
      }
    }
  }
  return 0;
}

// In a trapezoid the line through the midpoints of the legs is parallel to both bases. With legs
// (0,0)-(1,2) and (6,0)-(4,2), the midpoints are (0.5,1) and (5,1), level with the bases y = 0 and
// y = 2. If two of the three lines are known to be parallel, the third must be too.
int trapezoid_midline(const Star& a, const Context& c) {
  if (coincident_count(a.m) < 2) return 0;
  for (ZRV2_g_node* k : coincident_partners(a.m, is_line)) {
    if (identical(k, a.line) || coincident_count(k) <= 1) continue;
    for (ZRV2_g_node* n : coincident_partners(k, [&](ZRV2_g_node* g) { return is_point(g) && !identical(g, a.m); })) {
      for (ZRV2_midpt_star* t : stars_at(n, MIDSTAR_CEN)) {
        ZRV2_g_node* const lt = star_line(t);
        if (t == a.s || lt == nullptr || identical(lt, k)) continue;
        // Either end of the second leg may face E1, so both pairings are tried.
        for (int first = 0; first < 2; ++first) {
          ZRV2_g_node* const x = end_of(t, first);
          ZRV2_g_node* const y = end_of(t, 1 - first);
          // Legs that meet at E1 leave no base there.
          if (identical(a.e1, x)) continue;
          ZRV2_g_node* const m = common(a.e1, x);
          ZRV2_g_node* const u = common(a.e2, y);
          if (m == nullptr || u == nullptr) continue;
          if (identical(m, a.line) || identical(m, lt) || identical(u, a.line) || identical(u, lt)) continue;
          if (!parallel(k, m) && !parallel(k, u) && !parallel(m, u)) continue;
          const std::pair<ZRV2_g_node*, ZRV2_g_node*> pairs[3] = {{k, m}, {k, u}, {m, u}};
          // One constraint is enough: the third line joins a pair that is already parallel. A pair
          // classed as perpendicular is not forced to become parallel.
          for (const auto& [p, q] : pairs) {
            if (parallel(p, q) || perpendicular(p, q)) continue;
            return add_implied(p, PARALLEL, q, c.internal) != nullptr ? 1 : 0;
          }
          return 0;
        }
      }
    }
  }
  return 0;
}

// ---- part B and part C ----

bool plain_distance(ZRV2_d_node* d) {
  // A null constraint counts as not plain. Distances in an equal group or with a variable are
  // excluded.
  return d != nullptr && !is_equal_distance_member(d) && d->is_renormalise() == 0 && d->variable_g_node() == nullptr;
}

// Two stars with the same pair of ends have the same midpoint, so their centres are made
// identical. The rule acts only where the ends lie on lines linked by two plain distances through
// a middle line d; in this function d is a line, not a distance.
int two_midpoints_of_one_segment(const Star& a, const Context& c) {
  if (stars_at(a.e1, MIDSTAR_END).size() < 2) return 0;
  for (ZRV2_g_node* k : coincident_partners(a.e1, is_line)) {
    ZRV2_stack<ZRV2_h_node> first;
    k->collect_constraints_of_kind(DISTANCE, first);
    for (std::size_t i = 0; i < first.count(); ++i) {
      ZRV2_g_node* const d = far_node(first.at(i));
      if (!is_line(d) || !plain_distance(constraint_of(first.at(i)))) continue;
      ZRV2_stack<ZRV2_h_node> second;
      d->collect_constraints_of_kind(DISTANCE, second);
      for (std::size_t j = 0; j < second.count(); ++j) {
        ZRV2_g_node* const g = far_node(second.at(j));
        if (!is_line(g) || identical(g, k) || !on(a.e2, g) || !plain_distance(constraint_of(second.at(j)))) continue;
        for (ZRV2_midpt_star* t : stars_at(a.e1, MIDSTAR_END)) {
          if (t == a.s || !identical(other_end(t, a.e1), a.e2)) continue;
          ZRV2_g_node* const u = end_of(t, 2);
          // Centres already identical need nothing, and the line joining them must be
          // perpendicular to the line through E1.
          if (identical(u, a.m) || !perpendicular(common(a.m, u), k)) continue;
          return add_implied(a.m, IDENTICAL, u, c.internal) != nullptr ? 1 : 0;
        }
      }
    }
  }
  return 0;
}

// The perpendicular from a circle's centre to a chord bisects the chord. With centre (0,0), E1
// (-3,4) and E2 (3,4), M is (0,4) and lies on the vertical through the centre, so that coincidence
// is added.
int chord_midpoint(const Star& a, const Context& c) {
  // Step C does not go through the null checks of part_a, and the ends of a star may be lines,
  // which have no chord.
  if (a.e1 == nullptr || is_line(a.e1)) return 0;
  if (identical(a.e1, a.e2) || identical(a.e1, a.m) || identical(a.e2, a.m)) return 0;
  ZRV2_g_node* const chord = common(a.e1, a.e2);
  if (chord == nullptr) return 0;
  for (ZRV2_g_node* circle : coincident_partners(a.e1, is_circle)) {
    if (!on(a.e2, circle)) continue;
    ZRV2_g_node* const centre = circle->find_centre_point(0);
    if (centre == nullptr) continue;
    for (ZRV2_g_node* f :
         coincident_partners(centre, [&](ZRV2_g_node* g) { return is_line(g) && perpendicular(g, chord); })) {
      if (on(a.m, f)) return 0;
      return a.m->new_constraint(f, COINCIDENT, c.internal, nullptr, 1, nullptr) != nullptr ? 1 : 0;
    }
  }
  return 0;
}

// The list is circular: the loop starts at the head and stops when it comes back to it, and a null
// head means an empty list.
void push_starred(ZRV2_node_list* list, ZRV2_stack<ZRV2_d_node>& stack) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  do {
    ZRV2_midpoint_d_node* const m = zrv2_as_midpoint(node->as_d_node());
    if (m != nullptr && m->star != nullptr) stack.push(m);
    node = node->next;
  } while (node != list->head);
}

// The star of stack entry i as it is now (stars dissolve while the rule runs).
ZRV2_midpt_star* live_star(ZRV2_stack<ZRV2_d_node>& stack, std::size_t i) {
  ZRV2_midpoint_d_node* const m = zrv2_as_midpoint(stack.at(i));
  return m != nullptr ? m->star : nullptr;
}

// Runs the step A rules on one star. The first three return on success. The later ones go through
// `step`, which can carry on after a success because it reads the star again each time.
bool part_a(ZRV2_midpt_star* s, const Context& c) {
  auto fresh = [&]() {
    Star a = star_of(s);
    return a;
  };
  // A star counts as alive while its midpoint constraint still points back to it.
  auto alive = [&]() { return s->midpoint_constraint() != nullptr && s->midpoint_constraint()->star == s; };
  Star a = fresh();
  if (a.line == nullptr || a.e1 == nullptr || a.e2 == nullptr || a.m == nullptr) return false;
  if (chain_to_pattern(a, c) != 0) return true;
  if (parallelogram(a) != 0) return true;
  if (circle_pair(a, c) != 0) return true;
  bool success = false;
  const auto step = [&](auto&& rule) {
    if (!alive()) return 0;
    a = fresh();
    if (a.line == nullptr) return 0;
    const int r = rule(a);
    if (r != 0) success = true;
    return r;
  };
  step([&](const Star& x) { return rectangle_corner(x, c); });
  step([&](const Star& x) { return implied_midpoint(x, c); });
  step([&](const Star& x) { return rectangle_centre_on_diagonal(x, c); });
  step([&](const Star& x) { return midline_of_rectangle(x); });
  // This rule and medians dissolve S itself when they succeed, so nothing is left for the rules
  // after them.
  if (step([&](const Star& x) { return midline_converse(x); }) != 0) return true;
  if (step([&](const Star& x) { return medians(x, c); }) != 0) return true;
  step([&](const Star& x) { return rhombus_of_midpoints(x); });
  step([&](const Star& x) { return trapezoid_midline(x, c); });
  return success;
}

}  // namespace

// Returns 1 if any rule changed the model and 0 otherwise, not a number of changes. `constraints`
// may be null, because push_starred accepts that.
int zrv2_prune_midpoint_configurations(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                       ZRV2_d_node_list* internal, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->midpoint_stars == 0 || unknown == nullptr || internal == nullptr) return 0;
  ZRV2_stack<ZRV2_d_node> stack;
  push_starred(constraints, stack);
  // Stars from `constraints` come before those from `internal`, and stack_star_on returns the
  // first match, so this order decides between duplicates.
  push_starred(internal, stack);
  const Context c{unknown, internal, counts, &stack};
  int success = 0;
  // Step A.
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (ZRV2_midpt_star* const s = live_star(stack, i); s != nullptr && part_a(s, c)) success = 1;
  // Step B.
  if (stack.count() >= 2)
    for (std::size_t i = 0; i < stack.count(); ++i)
      if (ZRV2_midpt_star* const s = live_star(stack, i); s != nullptr && two_midpoints_of_one_segment(star_of(s), c))
        success = 1;
  // Step C.
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (ZRV2_midpt_star* const s = live_star(stack, i); s != nullptr && chord_midpoint(star_of(s), c)) success = 1;
  return success;
}
