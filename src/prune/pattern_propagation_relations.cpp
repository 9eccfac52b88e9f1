// Propagation of pattern relations (L41, L49, L65, T66). A geometry tied to instance A by the same
// constraints as another geometry is tied to instance B, with nothing else to hold it, is itself
// the copy of that geometry under the pattern: the rules add that relation, so that the pattern rules
// can release what the pattern then implies. The tail rule turns an angle between two lines through
// a circular pattern's centre into pattern relations.

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "nodes/constraints/equal_d_node.h"
#include "sets/patterned_d_node.h"

using namespace zrv2_pattern_rules;

namespace {

// The relation propagation and its pair search work on points and lines; circles go through the
// chord rule further down.
bool point_or_line(const ZRV2_g_node* g) { return is_kind(g, kGKindPoint) || is_kind(g, kGKindLine); }

// A null first argument matches nothing, not even another null, so a far node that was not found
// never passes as a match.
bool one_or_same(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != nullptr && (a == b || same_identity(a, b)); }

// A distance qualifies only as a member of an equal-distance group, because the shared group is
// what shows that two distances have the same value. The other kinds carry no value and qualify by
// kind alone.
bool is_candidate(ZRV2_d_node* d) {
  if (d == nullptr) return false;
  switch (d->kind) {
    case DISTANCE:
      return d->get_equal_group_node() != nullptr;
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
    case TANGENT:
      return true;
    default:
      return false;
  }
}

// Both sides pass is_candidate first, so the distance groups compared here are non-null and two
// ungrouped distances cannot match as null equals null.
bool corresponds(ZRV2_d_node* o, ZRV2_d_node* u) {
  if (!is_candidate(o) || !is_candidate(u) || o->kind != u->kind) return false;
  if (o->kind == DISTANCE) return o->get_equal_group_node() == u->get_equal_group_node();
  return true;
}

// The constraints of g's identity cluster with their far nodes, in collection order (oldest first).
std::vector<partner> cluster_constraints(ZRV2_g_node* g) {
  std::vector<partner> out;
  ZRV2_stack<ZRV2_h_node> s;
  zrv2_collect_cluster_constraints(g, s);
  // Reading the stack from its highest index down gives the oldest-first order. Testing before
  // decrementing lets the unsigned index stop after 0 without wrapping.
  for (std::size_t i = s.count(); i-- > 0;) {
    ZRV2_h_node* const link = s.at(i);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    // Links without a constraint or a far node are dropped here, so callers can dereference both
    // members of a partner without checking them again.
    if (d != nullptr && far != nullptr) out.push_back({far, d, link});
  }
  return out;
}

}  // namespace

// ---- instance group map ----

zrv2_pattern_group_map::zrv2_pattern_group_map(ZRV2_g_node* pattern) {
  // Numbers connected groups by flood fill. Geometries joined by identity, by this pattern, or by
  // a parallel linear pattern get one number. If the pattern relates A to B and B to C, and
  // separately D to E, then A, B and C get 0 while D and E get 1.
  ZRV2_pattern_node* const p = as_pattern(pattern);
  ZRV2_g_node* const axis = p != nullptr ? p->reference_node() : nullptr;
  // Returns the node across a link when that link keeps both ends in one group, and null when the
  // flood must not cross it. Other constraint kinds, such as a distance or a tangency, do not join
  // groups.
  const auto follows = [&](ZRV2_h_node* link, ZRV2_d_node* d) -> ZRV2_g_node* {
    if (zrv2_walk::is_identity(d)) return zrv2_walk::far_node(link);
    if (d->kind != PATTERN) return nullptr;
    ZRV2_g_node* const q = zrv2_link_pattern_node(link);
    if (q == pattern) return link->star_partner();
    // A linear pattern across this (linear) pattern joins groups too.
    ZRV2_pattern_node* const qp = is_kind(q, kGKindLinearPattern) ? as_pattern(q) : nullptr;
    ZRV2_g_node* const qaxis = qp != nullptr ? qp->reference_node() : nullptr;
    // This branch needs two linear patterns that both have a reference node. Under a circular
    // pattern, groups therefore grow through identity and that pattern's own relations alone.
    if (axis != nullptr && qaxis != nullptr && is_kind(pattern, kGKindLinearPattern) &&
        qaxis->opposite_direction_class(axis) != 0)
      return link->star_partner();
    return nullptr;
  };
  std::int32_t next = 0;
  for (ZRV2_h_node* link : pattern_links(pattern)) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) continue;
    // Both ends serve as seeds, but an end already reached by an earlier flood keeps its number,
    // so a relation whose two ends are connected uses up one number, not two.
    for (ZRV2_g_node* seed : {d->get_star_first_end(), d->get_star_second_end()}) {
      if (seed == nullptr || groups_.count(seed) != 0) continue;
      const std::int32_t group = next++;
      std::vector<ZRV2_g_node*> work{seed};
      groups_[seed] = group;
      while (!work.empty()) {
        ZRV2_g_node* const g = work.back();
        work.pop_back();
        zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* l) {
          ZRV2_d_node* const k = zrv2_walk::constraint_of(l);
          ZRV2_g_node* const far = k != nullptr ? follows(l, k) : nullptr;
          if (far == nullptr || groups_.count(far) != 0) return;
          // The number is stored before the node is queued. A cycle of relations then finds the
          // node already numbered, and the flood terminates.
          groups_[far] = group;
          work.push_back(far);
        });
      }
    }
  }
}

// Returns -1 for a geometry the flood never reached. Callers must test for -1 before comparing two
// results, or two unreached geometries would look like members of one group.
std::int32_t zrv2_pattern_group_map::group_of(ZRV2_g_node* g) const {
  const auto it = groups_.find(g);
  return it != groups_.end() ? it->second : -1;
}

// ---- L41 ----

bool zrv2_find_corresponding_pair(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_pattern_node* p,
                                  const zrv2_pattern_class_map& map, std::int32_t k, ZRV2_g_node* a, ZRV2_g_node* b,
                                  ZRV2_g_node* ex1, ZRV2_g_node* ex2, zrv2_corresponding_pair* out) {
  // Looks for x1 tied to x and y1 tied to y by corresponding constraints, where y1 is the image of
  // x1 by k steps of p. Such a pair is further evidence that y is the copy of x. The constraints
  // of x are tried newest first, those of y oldest first, and *out is written only when the result
  // is true.
  const std::vector<partner> xs = cluster_constraints(x);
  const std::vector<partner> ys = cluster_constraints(y);
  // On a second search ex1 and ex2 carry the pair found by the first one, so the same evidence is
  // not counted twice.
  const auto excluded = [&](ZRV2_g_node* g) { return one_or_same(g, ex1) || one_or_same(g, ex2); };
  for (std::size_t i = xs.size(); i-- > 0;) {
    ZRV2_g_node* const x1 = xs[i].node;
    if (!is_candidate(xs[i].constraint) || !point_or_line(x1)) continue;
    if (one_or_same(x1, y) || one_or_same(x1, a) || one_or_same(x1, b) || excluded(x1)) continue;
    for (const partner& u : ys) {
      if (!corresponds(xs[i].constraint, u.constraint)) continue;
      ZRV2_g_node* const y1 = u.node;
      if (!point_or_line(y1)) return false;
      if (one_or_same(y1, x) || one_or_same(y1, b) || one_or_same(y1, a) || excluded(y1)) continue;
      std::int32_t m = 0;
      // Geometry on the pattern's axis is its own image, so a node shared by x and y counts as a
      // pair without a recorded offset. Otherwise the offset from x1 to y1 must name the same
      // instance as k; same_instance decides that, not a plain comparison of the two counts.
      const bool on_axis = one_or_same(x1, y1) && x1->lies_on_pattern_axis(p) != 0;
      if (on_axis || (map.relative_offset(x1, y1, &m) != 0 && p->same_instance(m, k) != 0)) {
        *out = {xs[i].constraint, x1, u.constraint, y1};
        return true;
      }
    }
  }
  return false;
}

int zrv2_pattern_relation_known(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* a, ZRV2_pattern_node* p,
                                const zrv2_pattern_class_map& map, std::int32_t k) {
  // A result of 1 tells the propagation to add nothing between x and y. The first test recognises
  // a point y that sits at the right distance but on the wrong side; the second looks for a fixed
  // instance that already settles the position.
  ZRV2_manager_globals* const c = p->context;
  // Mirrored equal distance.
  if (c != nullptr && is_kind(x, kGKindPoint) && is_kind(y, kGKindPoint)) {
    // Here x lies on line l at a grouped distance from e, and y lies on line ml at a distance of
    // the same group from f. Both e to f and l to ml must be k steps apart, so y could be the
    // image of x or its mirror image about f.
    for (const partner& l : partners_of_kind(x, COINCIDENT)) {
      if (!is_kind(l.node, kGKindLine)) continue;
      for (const partner& e : partners_of_kind(l.node, COINCIDENT)) {
        if (!is_kind(e.node, kGKindPoint) || one_or_same(e.node, x)) continue;
        ZRV2_d_node* const member = zrv2_find_equal_d_node_between(e.node, x);
        ZRV2_g_node* const group = member != nullptr ? member->get_equal_group_node() : nullptr;
        if (group == nullptr) continue;
        for (const partner& f : partners_of_kind(y, DISTANCE)) {
          if (f.constraint == nullptr || f.constraint->get_equal_group_node() != group) continue;
          std::int32_t m = 0;
          if (map.relative_offset(e.node, f.node, &m) == 0 || p->same_instance(m, k) == 0) continue;
          for (const partner& ml : partners_of_kind(y, COINCIDENT)) {
            std::int32_t n = 0;
            if (!is_kind(ml.node, kGKindLine) || f.node->find_coincident_constraint(ml.node, nullptr, nullptr) == 0)
              continue;
            if (map.relative_offset(l.node, ml.node, &n) == 0 || p->same_instance(n, k) == 0) continue;
            ZRV2_vector_2d px, pe, py, pf;
            x->geometry_object()->reference_point(px, 1);
            e.node->geometry_object()->reference_point(pe, 1);
            y->geometry_object()->reference_point(py, 1);
            f.node->geometry_object()->reference_point(pf, 1);
            // The sign tells copy from mirror image. With e at (0,0), x at (5,0), f at (20,0) and
            // y at (15,0) the product is 5 * -5 = -25: y lies on the opposite side of f, so it is
            // not the translated copy and no relation may be added. The tolerance keeps near-zero
            // products from counting as opposite.
            const double dot = (px.x - pe.x) * (py.x - pf.x) + (px.y - pe.y) * (py.y - pf.y);
            if (dot < -c->linear_resolution) return 1;
          }
        }
      }
    }
  }
  // Fixed copy.
  const bool xf = x->is_fixed_or_identified() != 0;
  const bool yf = y->is_fixed_or_identified() != 0;
  // The remaining test applies when exactly one of the two is fixed; v is the one that is not.
  if (xf == yf) return 0;
  ZRV2_g_node* const v = xf ? y : x;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(a));
  if (!zrv2_walk::usable(mark)) return 0;
  ZRV2_stack<ZRV2_g_node> instances;
  a->collect_pattern_instances(instances, p, mark, 3, 0, nullptr);
  int known = 0;
  for (std::size_t i = 0; i < instances.count() && known == 0; ++i) {
    if (!one_or_same(instances.at(i), v)) continue;
    // order_number holds each instance's step count while the collection is in use. If v is found
    // at 2 and k is 3, the inner loop looks for a fixed instance equivalent to step 5.
    const std::int64_t d = instances.at(i)->order_number;
    for (std::size_t j = 0; j < instances.count(); ++j) {
      ZRV2_g_node* const w = instances.at(j);
      if (p->same_instance(w->order_number, static_cast<std::int32_t>(d + k)) != 0 &&
          w->is_fixed_or_identified() != 0) {
        known = 1;
        break;
      }
    }
  }
  // The step counts sit in a field on the nodes themselves, so they must go back to 0 whatever the
  // outcome. That is why the search above ends through the known flag and not through a return.
  for (std::size_t i = 0; i < instances.count(); ++i) instances.at(i)->order_number = 0;
  return known;
}

int zrv2_propagate_pattern_relation(ZRV2_d_node* spoke, ZRV2_pattern_node* p, ZRV2_d_node_list* list,
                                    std::vector<ZRV2_d_node*>& spokes, zrv2_pattern_class_map& map,
                                    const zrv2_pattern_group_map& groups) {
  // Given that b is a moved by k steps, looks for x held to a and y held to b by corresponding
  // constraints, and relates x to y when those constraints leave x no freedom. Returns the number
  // of relations added. New relations also go onto spokes, so the caller later propagates from
  // them in turn.
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  std::int32_t k = 0;
  if (a == nullptr || b == nullptr || !step_count(spoke, a, b, &k)) return 0;
  if (p->is_internal()) {
    int active = 0;
    zrv2_walk::for_active_links(p->end_links, [&](ZRV2_h_node*) { ++active; });
    if (active == 2 && p->has_value_dimension() != 0) return 0;
  }
  if (!point_or_line(a)) return 0;
  ZRV2_manager_globals* const c = p->context;
  // Both lists are taken once, before anything is added. Relations created in the loops do not
  // show up in them; their consequences are handled when the caller takes them from spokes.
  const std::vector<partner> at_a = cluster_constraints(a);
  const std::vector<partner> at_b = cluster_constraints(b);
  int added = 0;
  for (const partner& o : at_a) {
    ZRV2_g_node* const x = o.node;
    if (!is_candidate(o.constraint) || one_or_same(x, a) || one_or_same(x, b) || !point_or_line(x)) continue;
    // Geometry on the axis maps onto itself, so it can have no separate copy to relate it to.
    if (x->lies_on_pattern_axis(p) != 0) continue;
    const std::int32_t g = groups.group_of(x);
    for (const partner& u : at_b) {
      if (!corresponds(o.constraint, u.constraint)) continue;
      ZRV2_g_node* const y = u.node;
      // Sharing a group means x and y are already connected through pattern relations, so another
      // one would be redundant. The -1 test keeps ungrouped geometry eligible.
      if (g != -1 && groups.group_of(y) == g) continue;
      if (one_or_same(y, x) || one_or_same(y, a) || one_or_same(y, b) || y->kind() != x->kind()) continue;
      if (y->lies_on_pattern_axis(p) != 0 || !point_or_line(y) || map.relative_offset(x, y, nullptr) != 0) continue;
      std::int32_t m = k;
      ZRV2_g_node* const z = p->reference_node();
      // A line through the centre coincides with itself after half a turn, so its position alone
      // does not settle the step count; the stored directions are compared to choose between k and
      // k plus half a turn.
      if (is_kind(x, kGKindLine) && z != nullptr && x->find_coincident_constraint(z, nullptr, nullptr) != 0 &&
          y->find_coincident_constraint(z, nullptr, nullptr) != 0 && c != nullptr) {
        ZRV2_geometry* const pg = p->geometry_object();
        ZRV2_vector_2d dx, dy;
        x->geometry_object()->line_direction(dx, 1);
        y->geometry_object()->line_direction(dy, 1);
        const double turn = pg != nullptr ? pg->pattern_sense() * pg->pattern_value(1) * k : 0.0;
        const double rx = dx.x * std::cos(turn) - dx.y * std::sin(turn);
        const double ry = dx.x * std::sin(turn) + dx.y * std::cos(turn);
        // The direction of x, turned by k steps, points against that of y. With 6 instances at 60
        // degrees and k = 1, the matching rotation is 240 degrees, so m becomes 1 + 3 = 4. An odd
        // or zero instance count has no instance at half a turn, and the pair is skipped.
        if (rx * dy.x + ry * dy.y < -c->angular_resolution) {
          const std::int32_t n = p->instance_count();
          if (n == 0 || n % 2 != 0) continue;
          m = k + n / 2;
        }
      }
      // f counts the freedoms of x that remain once its constraint to a is taken into account. If
      // x has two and the constraint uses one, f is 1 and another corresponding pair worth one
      // equation must bring it to 0. At 0 straight away, no further evidence is needed.
      int f = zrv2_geometry_freedom_count(x->kind()) - o.constraint->equation_count();
      if (x->same_radius_class(y) != 0) f -= 1;
      bool go = f == 0;
      if (!go) {
        zrv2_corresponding_pair first{};
        if (!zrv2_find_corresponding_pair(x, y, p, map, k, a, b, nullptr, nullptr, &first)) continue;
        // Two angular constraints both act on direction, so together they cannot account for two
        // separate freedoms.
        if (o.constraint->is_angular() != 0 && first.x_constraint->is_angular() != 0) continue;
        f -= first.x_constraint->equation_count();
        // A distance held together with one shared axis geometry gives a freedom back. An f that
        // had just reached 0 returns to 1, and a second pair is then required.
        if (one_or_same(first.x, first.y) && o.constraint->kind == DISTANCE) f += 1;
        ZRV2_g_node* const sa = a->containing_set(0);
        ZRV2_g_node* const sb = b->containing_set(0);
        if (sa != nullptr && sb != nullptr && x->containing_set(0) == sa && first.x->containing_set(0) == sa &&
            y->containing_set(0) == sb && first.y->containing_set(0) == sb && is_kind(a, kGKindLine) &&
            is_kind(b, kGKindLine) && is_kind(first.x, kGKindLine) && is_kind(first.y, kGKindLine))
          continue;
        if (f == 0) {
          // Evidence counts only if it comes from independent geometry. If first.x has the same
          // definition as a, the two constraints hold x from one place, and the equation count
          // would overstate how well x is determined.
          if (a->same_defining_class(first.x) != 0 || b->same_defining_class(first.y) != 0) continue;
          go = true;
        } else {
          zrv2_corresponding_pair second{};
          // Passing the first pair as exclusions forces the second search to find different
          // geometry. After it f must be exactly 0: a positive value leaves x undetermined.
          if (!zrv2_find_corresponding_pair(x, y, p, map, k, a, b, first.x, first.y, &second)) continue;
          f -= second.x_constraint->equation_count();
          if (f < 0) break;  // the candidate constraint is given up
          if (f > 0) continue;
          // With three holding geometries on each side, every two of them must differ in
          // definition, hence three comparisons for x and three for y.
          if (a->same_defining_class(first.x) != 0 || b->same_defining_class(first.y) != 0 ||
              a->same_defining_class(second.x) != 0 || b->same_defining_class(second.y) != 0 ||
              first.x->same_defining_class(second.x) != 0 || first.y->same_defining_class(second.y) != 0)
            continue;
          go = true;
        }
      }
      if (!go) continue;
      // The last gate comes after the counting: the movability check must allow the relation, and
      // it must not be known already. A null result from the add leaves spokes and map untouched.
      if (x->all_fixed_or_any_movable_3(y, p) != 0 && zrv2_pattern_relation_known(x, y, a, p, map, k) == 0) {
        ZRV2_d_node* const third = zrv2_add_patterned_d_node(x, y, p, m, list, nullptr);
        if (third != nullptr) {
          ++added;
          spokes.push_back(third);
          // Joining at once lets the relative_offset test above reject the same pair when later
          // relations of this pattern lead to it again.
          map.join(x, y, k);
        }
      }
      break;  // step 10 is reached at most once per candidate constraint
    }
  }
  return added;
}

int zrv2_prune_pattern_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* internal,
                             int patterned) {
  // Runs the propagation for the linear and circular patterns among the unknowns, from the last
  // collected to the first, and returns 1 if at least one relation was added. The patterns are
  // gathered before any relation is created.
  if (patterned == 0 || internal == nullptr) return 0;
  std::vector<ZRV2_pattern_node*> patterns;
  for (ZRV2_g_node* g : geometries_of(unknown))
    if (is_kind(g, kGKindLinearPattern) || is_kind(g, kGKindCircularPattern))
      if (ZRV2_pattern_node* const p = as_pattern(g)) patterns.push_back(p);
  int added = 0;
  while (!patterns.empty()) {
    ZRV2_pattern_node* const p = patterns.back();
    patterns.pop_back();
    // Both maps belong to one pattern and are rebuilt for the next. The class map is updated as
    // relations are added, while the group map keeps the state from before the propagation.
    zrv2_pattern_class_map map(p, zrv2_walk::pool_of(p));
    const zrv2_pattern_group_map groups(p);
    std::vector<ZRV2_d_node*> spokes;
    for (ZRV2_h_node* link : pattern_links(p))
      if (ZRV2_d_node* const d = zrv2_walk::constraint_of(link)) spokes.push_back(d);
    // This is a last-in, first-out worklist. A relation added by the propagation is taken next, so
    // its consequences are followed before the older entries.
    while (!spokes.empty()) {
      ZRV2_d_node* const third = spokes.back();
      spokes.pop_back();
      ZRV2_star_node* const star = star_of(third);
      // A list entry is one constraint of a star; the propagation reads its two instances through
      // the star's first spoke, so the star has to be looked up first.
      ZRV2_d_node* const first = star != nullptr ? star->first_spoke : nullptr;
      if (first == nullptr) continue;
      added += zrv2_propagate_pattern_relation(first, p, internal, spokes, map, groups);
      // This comes after the propagation, which still reads the instances through the same star.
      third->replace_by_parallel(internal, 0, nullptr);
    }
  }
  return added > 0 ? 1 : 0;
}

// ---- L49 ----

int zrv2_propagate_pattern_symmetry_axes(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  // If x mirrors to x2 about one axis, and h steps carry x to Q and x2 to T, where Q mirrors to T
  // about s2, then h steps also carry the first axis to s2. The rule adds that relation between
  // the axes.
  const std::vector<partner> patterns_at_x = partners_of_kind(x, PATTERN);
  if (patterns_at_x.empty()) return 0;
  int changed = 0;
  for (const partner& sym : partners_of_kind(x, SYMMETRY)) {
    ZRV2_g_node* const x2 = sym.link->star_partner();
    ZRV2_g_node* const axis = sym.constraint != nullptr ? sym.constraint->get_star_third_end() : nullptr;
    if (x2 == nullptr || axis == nullptr) continue;
    for (const partner& px : patterns_at_x) {
      ZRV2_pattern_node* const p = as_pattern(zrv2_link_pattern_node(px.link));
      std::int32_t h = 0;
      if (p == nullptr || px.node == nullptr || !step_count(px.constraint, x, px.node, &h)) continue;
      for (const partner& pt : partners_of_kind(x2, PATTERN)) {
        std::int32_t w = 0;
        if (pt.node == nullptr || !one_or_same(zrv2_link_pattern_node(pt.link), p)) continue;
        // Both mirrored points must move by the same count under the same pattern. If x moves 2
        // steps and x2 moves 3, the two symmetries are not copies of each other.
        if (!step_count(pt.constraint, x2, pt.node, &w) || p->same_instance(w, h) == 0) continue;
        // 1. The axis of Q's last symmetry with a partner in T's class.
        ZRV2_g_node* s2 = nullptr;
        for (const partner& qs : partners_of_kind(px.node, SYMMETRY)) {
          ZRV2_g_node* const partner_q = qs.link->star_partner();
          if (one_or_same(partner_q, pt.node) && qs.constraint != nullptr) s2 = qs.constraint->get_star_third_end();
        }
        if (s2 == nullptr) continue;
        // 2. Already related?
        bool known = false;
        // The axis relations are read again for each candidate, so a relation added a moment ago
        // by another route is found here and not added twice.
        for (const partner& sp : partners_of_kind(axis, PATTERN)) {
          std::int32_t v = 0;
          if (!one_or_same(sp.node, s2) || !one_or_same(zrv2_link_pattern_node(sp.link), p)) continue;
          if (step_count(sp.constraint, axis, sp.node, &v) && p->same_instance(v, h) != 0) known = true;
        }
        // Axes that are already one line need no relation: the pattern carries such an axis onto
        // itself.
        if (known || one_or_same(axis, s2)) continue;
        if (zrv2_add_patterned_d_node(axis, s2, p, h, list, nullptr) != nullptr) changed = 1;
      }
    }
  }
  return changed;
}

int zrv2_prune_pattern_symmetry(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int patterned) {
  if (patterned == 0 || internal == nullptr) return 0;
  const auto nodes = geometries_of(unknown);
  if (nodes.empty()) return 0;
  // The first node supplies the pool for the flag, which is why an empty list returns earlier.
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(nodes[0]));
  if (!zrv2_walk::usable(mark)) return 0;
  int changed = 0;
  for (ZRV2_g_node* g : nodes) {
    if (!is_kind(g, kGKindPoint) || mark.is_marked(g)) continue;
    // Marking the whole identity group before the work makes one point stand for its identical
    // points, which the loop then skips.
    g->mark_identity_group(mark, nullptr, nullptr);
    if (zrv2_propagate_pattern_symmetry_axes(g, internal) != 0) changed = 1;
  }
  return changed;
}

// ---- L65 ----

int zrv2_circles_same_side_of_chords(ZRV2_g_node* x, ZRV2_g_node* v, ZRV2_g_node* c1, ZRV2_g_node* m, ZRV2_g_node* w,
                                     ZRV2_g_node* c2) {
  // Two circles of equal radius can pass through the same two points, one on each side of the
  // chord. This check tells whether c1 lies on the same side of x-v as c2 does of m-w. Missing
  // geometry returns 0, so the caller adds nothing.
  ZRV2_vector_2d px, pv, o1, pm, pw, o2;
  for (auto [g, out] : {std::pair{x, &px}, std::pair{v, &pv}, std::pair{c1, &o1}, std::pair{m, &pm}, std::pair{w, &pw},
                        std::pair{c2, &o2}}) {
    if (g == nullptr || g->geometry_object() == nullptr) return 0;
    g->geometry_object()->reference_point(*out, 1);
  }
  // Each cross product is positive when the centre lies left of the chord. For x (0,0), v (4,0)
  // and centre (2,1) it is 4; for m (10,0), w (14,0) and centre (12,-1) it is -4, so the result is
  // 0. A centre exactly on the chord counts as the left side.
  const double s1 = (pv.x - px.x) * (o1.y - px.y) - (pv.y - px.y) * (o1.x - px.x);
  const double s2 = (pw.x - pm.x) * (o2.y - pm.y) - (pw.y - pm.y) * (o2.x - pm.x);
  return (s1 >= 0.0) == (s2 >= 0.0) ? 1 : 0;
}

int zrv2_propagate_pattern_circles(zrv2_pattern_class_map& map, ZRV2_d_node_list* list) {
  // A circle of known radius through two points is settled up to its side. If c1 passes through x
  // and v, c2 has the same radius and passes through their images t steps on, and the sides agree,
  // then c2 is c1 moved by t steps.
  ZRV2_pattern_node* const p = as_pattern(map.pattern());
  if (p == nullptr) return 0;
  // Circles around a circular pattern's centre are carried onto themselves, so both c1 and c2 are
  // checked against z. For a linear pattern z is null and those checks drop out.
  ZRV2_g_node* const z = p->is_circular() ? p->reference_node() : nullptr;
  int changed = 0;
  for (zrv2_pattern_class_record* r = map.head(); r != nullptr; r = r->next) {
    ZRV2_g_node* const x = r->geometry;
    if (!is_kind(x, kGKindPoint)) continue;
    for (const partner& c1p : partners_of_kind(x, COINCIDENT)) {
      ZRV2_g_node* const c1 = c1p.node;
      if (!is_circle_kind(c1) || (z != nullptr && c1->same_location_class(z) != 0)) continue;
      const std::vector<partner> on_c1 = partners_of_kind(c1, COINCIDENT);
      if (on_c1.size() <= 1) continue;
      for (const partner& vp : on_c1) {
        ZRV2_g_node* const v = vp.node;
        // The second point must be known to the map but have no offset to x, so it comes from
        // another class and its motion is evidence separate from that of x.
        if (!is_kind(v, kGKindPoint) || one_or_same(v, x) || map.relative_offset(x, v, nullptr) != 0 ||
            !map.is_mapped(v))
          continue;
        for (zrv2_pattern_class_record* mr = r; mr != nullptr; mr = mr->next) {
          ZRV2_g_node* const mg = mr->geometry;
          std::int32_t t = 0;
          // The scan relies on the records of one class standing next to each other, so the first
          // record without an offset to x ends it. Starting at r includes x itself, for which t
          // stays 0.
          if (!one_or_same(mg, x) && map.relative_offset(x, mg, &t) == 0) break;
          for (const partner& c2p : partners_of_kind(mg, COINCIDENT)) {
            ZRV2_g_node* const c2 = c2p.node;
            if (!is_circle_kind(c2) || one_or_same(c2, c1) || c2->same_radius_class(c1) == 0) continue;
            if ((z != nullptr && c2->same_location_class(z) != 0) || c1->all_fixed_or_any_movable(c2) == 0) continue;
            // Circles with a recorded offset are already related. The join below makes this test
            // cover relations added earlier in the same run.
            if (map.relative_offset(c1, c2, nullptr) != 0) continue;
            const std::vector<partner> on_c2 = partners_of_kind(c2, COINCIDENT);
            if (on_c2.size() <= 1) continue;
            for (const partner& wp : on_c2) {
              ZRV2_g_node* const w = wp.node;
              std::int32_t s = 0;
              if (one_or_same(w, mg) || one_or_same(w, x) || one_or_same(w, v)) continue;
              // The second point must move by the same count as the first; with t = 2, an offset
              // of 3 from v to w rules this w out.
              if (map.relative_offset(v, w, &s) == 0 || p->same_instance(s, t) == 0) continue;
              if (zrv2_circles_same_side_of_chords(x, v, c1, mg, w, c2) == 0) continue;
              if (zrv2_add_patterned_d_node(c1, c2, p, t, list, nullptr) != nullptr) {
                map.join(c1, c2, t);
                changed = 1;
              }
              // One matching w settles this c2, whether or not the add succeeded.
              break;
            }
          }
        }
      }
    }
  }
  return changed;
}

// Runs the chord rule once per linear or circular pattern, each with a fresh class map. New
// relations go to the internal list of the pattern's own dimension system, so a pattern without
// one is skipped.
int zrv2_prune_pattern_offsets(ZRV2_g_node_list* unknown) {
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    if (!is_kind(g, kGKindLinearPattern) && !is_kind(g, kGKindCircularPattern)) continue;
    ZRV2_pattern_node* const p = as_pattern(g);
    ZRV2_idimension_system* const system =
        p != nullptr && p->global_data != nullptr ? p->global_data->dimension_system() : nullptr;
    if (p == nullptr || system == nullptr) continue;
    zrv2_pattern_class_map map(p, zrv2_walk::pool_of(p));
    if (zrv2_propagate_pattern_circles(map, &system->internal_d_list) != 0) changed = 1;
  }
  return changed;
}

// ---- T66 ----

int zrv2_angle_matches_rotation(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* x, ZRV2_g_node* q, ZRV2_g_node* z) {
  // Checks that the turn from l1 to l2 agrees with the turn from x to q about z, using current
  // positions. A null x also ends here, because it leaves the context null.
  ZRV2_manager_globals* const c = x != nullptr ? x->context : nullptr;
  if (l1 == nullptr || l2 == nullptr || q == nullptr || z == nullptr || c == nullptr) return 0;
  ZRV2_vector_2d d1, d2, px, pq, pz;
  l1->geometry_object()->line_direction(d1, 1);
  l2->geometry_object()->line_direction(d2, 1);
  x->geometry_object()->reference_point(px, 1);
  q->geometry_object()->reference_point(pq, 1);
  z->geometry_object()->reference_point(pz, 1);
  const double p0 = px.x - pz.x, p1 = px.y - pz.y, q0 = pq.x - pz.x, q1 = pq.y - pz.y;
  const double np = std::hypot(p0, p1), nq = std::hypot(q0, q1);
  // A point at the centre has no direction from it, and dividing by its near-zero distance would
  // give meaningless values.
  if (np < c->linear_resolution || nq < c->linear_resolution) return 0;
  const double n1 = std::hypot(d1.x, d1.y), n2 = std::hypot(d2.x, d2.y);
  if (n1 == 0.0 || n2 == 0.0) return 0;
  const double cross_d = (d1.x * d2.y - d1.y * d2.x) / (n1 * n2);
  const double dot_d = (d1.x * d2.x + d1.y * d2.y) / (n1 * n2);
  const double cross_p = (p0 * q1 - p1 * q0) / (np * nq);
  const double dot_p = (p0 * q0 + p1 * q1) / (np * nq);
  // Sine and cosine are both needed: 60 and 120 degrees share a sine of 0.87 but have cosines of
  // 0.5 and -0.5. The tolerance is coarse: 90 against 100 degrees differs by 0.17 in cosine and
  // passes, 90 against 110 differs by 0.34 and fails.
  return std::fabs(cross_d - cross_p) < 0.25 && std::fabs(dot_d - dot_p) < 0.25 ? 1 : 0;
}

namespace {

// The circles joined to g by CONCENTRIC constraints.
std::vector<ZRV2_g_node*> concentric_circles(ZRV2_g_node* g) {
  std::vector<ZRV2_g_node*> out;
  for (const partner& c : partners_of_kind(g, CONCENTRIC))
    if (is_circle_kind(c.node)) out.push_back(c.node);
  return out;
}

}  // namespace

int zrv2_convert_angle_to_pattern(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  // Searches for x on l1 and q on l2, with an angle between the lines and both lines through the
  // centre z of a circular pattern that x belongs to. The first arrangement that passes all the
  // checks is converted.
  if (!is_kind(x, kGKindPoint) || list == nullptr) return 0;
  for (const partner& l1p : partners_of_kind(x, COINCIDENT)) {
    ZRV2_g_node* const l1 = l1p.node;
    if (!is_kind(l1, kGKindLine)) continue;
    for (const partner& ap : partners_of_kind(l1, ANGLE)) {
      ZRV2_g_node* const l2 = ap.node;
      if (!is_kind(l2, kGKindLine)) continue;
      for (const partner& qp : partners_of_kind(l2, COINCIDENT)) {
        ZRV2_g_node* const q = qp.node;
        if (!is_kind(q, kGKindPoint)) continue;
        for (const partner& sp : partners_of_kind(x, PATTERN)) {
          ZRV2_circular_pattern_node* const f = as_circular(zrv2_link_pattern_node(sp.link));
          if (f == nullptr) continue;
          for (const partner& cp : partners_of_kind(f, CONCENTRIC)) {
            // The centre is either a point concentric with the pattern or the centre point of a
            // concentric circle; other kinds yield null and are skipped.
            ZRV2_g_node* const z = is_kind(cp.node, kGKindPoint) ? cp.node
                                   : is_circle_kind(cp.node)     ? cp.node->find_centre_point(0)
                                                                 : nullptr;
            if (z == nullptr) continue;
            ZRV2_d_node* z_on_l1 = nullptr;
            if (z->find_coincident_constraint(l1, &z_on_l1, nullptr) == 0) continue;
            if (z->find_coincident_constraint(l2, nullptr, nullptr) == 0) continue;
            if (zrv2_angle_matches_rotation(l1, l2, x, q, z) == 0) continue;
            ZRV2_stack<ZRV2_g_node> nodes;
            ZRV2_stack<ZRV2_g_node> stars;
            int s = 0;
            // The path from x to q supplies s, the step count used for both new relations. A path
            // with fewer than two stars is passed over.
            if (x->find_constraint_path(q, f, &s, &nodes, &stars, 0) == 0 || stars.count() <= 1) continue;
            // 1.
            zrv2_add_patterned_d_node(x, q, f, s, list, nullptr);
            zrv2_add_patterned_d_node(l1, l2, f, s, list, nullptr);
            // 2.
            if (l1p.constraint != nullptr) l1p.constraint->release_with_status(PRUNED);
            if (ZRV2_g_node* const last = stars.at(0))
              if (ZRV2_g_node* const star = last->as_star_node())
                static_cast<ZRV2_star_node*>(star)->release_spokes(PRUNED);
            if (z_on_l1 != nullptr) z_on_l1->release_with_status(PRUNED);
            // 3. Equal radii move onto the circles the new relation pairs.
            ZRV2_g_node* const v = nodes.count() > 0 ? nodes.at(0) : x;
            bool stop = false;
            for (ZRV2_g_node* u : concentric_circles(v)) {
              for (ZRV2_g_node* wc : concentric_circles(q)) {
                for (ZRV2_g_node* zc : concentric_circles(x)) {
                  // A break leaves one loop only, so the flag makes the remaining passes of the
                  // outer loops end at once. An existing equal radius between circles of x and q
                  // means nothing has to be moved.
                  if (stop) break;
                  if (zc->find_constraint(EQUAL_RADIUS, wc, 1) != nullptr) {
                    stop = true;
                    break;
                  }
                  for (const partner& er : partners_of_kind(zc, EQUAL_RADIUS)) {
                    if (!one_or_same(er.node, u) || er.constraint == nullptr) continue;
                    // The replacement is added only if the old constraint was really released, so
                    // the rule never adds an equal radius on top of one that stays.
                    if (er.constraint->release_with_status(PRUNED) != 0) add_if_allowed(zc, EQUAL_RADIUS, wc, list);
                  }
                }
              }
            }
            // One conversion ends the call, because the partner lists being walked were gathered
            // before constraints were added and released.
            return 1;
          }
        }
      }
    }
  }
  return 0;
}

int zrv2_prune_pattern_circles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int patterned) {
  // Tries the conversion once on each unknown and returns 1 if at least one succeeded. Nodes that
  // are not points, and a null internal list, are turned away inside the conversion.
  if (patterned == 0) return 0;
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown))
    if (zrv2_convert_angle_to_pattern(g, internal) != 0) changed = 1;
  return changed;
}
