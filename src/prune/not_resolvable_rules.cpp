// Small configurations of points, lines and circles that are over-defined in a way no single
// constraint can be released for: their geometries and constraints are marked NOT_RESOLVABLE (the
// constraints stay active), so that closed-form resolution finds no constructive method for them
// and the contradiction or the redundancy is left to the numerical solver and its report.

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::is_identity;
using zrv2_walk::same_identity_class;

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// Sets the status and nothing else. Null is accepted, so callers may pass on the ends of a
// constraint without testing them.
void mark(ZRV2_node* n) {
  if (n != nullptr) n->set_status(NOT_RESOLVABLE, 0);
}
bool marked(const ZRV2_s_node* n) { return n != nullptr && n->status == NOT_RESOLVABLE; }

using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
bool is_round(const ZRV2_g_node* g) {
  return g != nullptr &&
         (g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle || g->kind() == kGKindEllipse);
}
using zrv2_node_reads::is_public;
bool fixed_application(const ZRV2_g_node* g) { return is_public(g) && g->fixity == kFixityFixed; }
bool distinct_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return !same_identity_class(a, b); }

// DISTANCE usable as a plain measurement: no equality-group member, no renormalising node, no value
// carried by a variable geometry.
bool plain_distance(ZRV2_d_node* d) {
  return d != nullptr && d->kind == DISTANCE && !zrv2_walk::is_equal_distance_member(d) && !d->is_renormalise() &&
         d->variable_g_node() == nullptr;
}
// Plain, without a variable link and not rigid.
bool strict_distance(ZRV2_d_node* d) {
  return plain_distance(d) && d->has_variable_link() == 0 && !d->test_flag(ZRV2_d_node::kRigidDimension);
}
// Not already marked, no equality-group member, and not carried by a variable that resolves by
// method 4.
bool guarded_distance(ZRV2_d_node* d) {
  // A distance that an earlier match has marked is refused, so it does not serve as proof for a
  // second configuration.
  if (d == nullptr || d->kind != DISTANCE || marked(d) || zrv2_walk::is_equal_distance_member(d)) return false;
  ZRV2_g_node* const variable = d->variable_g_node();
  return variable == nullptr || variable->find_resolution_method(nullptr, nullptr, 1) != 4;
}

// Collected links of g's constraints of a kind, in collection order.
struct links_of {
  // The links are gathered once, on construction, so the loops run over a fixed collection while
  // nodes are being marked. link, constraint and far speak of the same link when given the same
  // index.
  links_of(ZRV2_g_node* g, int kind) { g->collect_constraints_of_kind(kind, links); }
  std::size_t count() const { return links.count(); }
  ZRV2_h_node* link(std::size_t i) const { return links.at(i); }
  ZRV2_d_node* constraint(std::size_t i) const { return constraint_of(links.at(i)); }
  ZRV2_g_node* far(std::size_t i) const { return far_node(links.at(i)); }
  ZRV2_stack<ZRV2_h_node> links;
};

// The active end links of g whose constraint is of a kind, in list order.
void active_links_of_kind(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  zrv2_collect_active_constraints_of_kind(g, kind, out);
}

bool lies_on(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->find_coincident_constraint(b, nullptr, nullptr) != 0;
}

// ---- double distance ----
void double_distance(ZRV2_g_node* l) {
  // One distance places l relative to the line m; a second one either repeats it or contradicts
  // it. The values are not read: 10 and 10 are marked just like 10 and 12. Comparing classes
  // instead of nodes also finds a second distance that ends at a line identical to m.
  links_of d(l, DISTANCE);
  for (std::size_t i = 0; i < d.count(); ++i) {
    ZRV2_d_node* const first = d.constraint(i);
    ZRV2_g_node* const m = d.far(i);
    if (!strict_distance(first) || !is_line(m)) continue;
    for (std::size_t j = i + 1; j < d.count(); ++j) {
      ZRV2_d_node* const second = d.constraint(j);
      if (!strict_distance(second) || !same_identity_class(d.far(j), m)) continue;
      for (ZRV2_d_node* x : {first, second}) {
        mark(x);
        mark(x->first_end_node());
        mark(x->second_end_node());
      }
    }
  }
}

// ---- parallel fixed lines ----
void parallel_fixed_lines(ZRV2_g_node* l) {
  // Looks for a point held on l and also on a line whose fixed identity runs parallel to l with a
  // gap, for example y = 0 and y = 3. No position satisfies both COINCIDENT constraints, so the
  // point and the two fixed lines are marked.
  ZRV2_geometry* const line = l->geometry_object();
  if (line == nullptr) return;
  const double linear = linear_of(l), angular = angular_of(l);
  links_of points(l, COINCIDENT);
  for (std::size_t i = 0; i < points.count(); ++i) {
    ZRV2_g_node* const p = points.far(i);
    if (!is_point(p)) continue;
    links_of lines(p, COINCIDENT);
    for (std::size_t j = 0; j < lines.count(); ++j) {
      ZRV2_g_node* const l2 = lines.far(j);
      if (!is_line(l2) || l2 == l || l2->same_direction_class(l) == 0) continue;
      // l2 itself may be free; its fixed counterpart supplies the numbers. If that counterpart is
      // l, both are one line and there is no conflict.
      ZRV2_g_node* const l3 = l2->find_fixed_through_identities(nullptr, nullptr);
      ZRV2_geometry* const other = l3 != nullptr ? l3->geometry_object() : nullptr;
      if (other == nullptr || l3 == l) continue;
      double gap = 0.0;
      // The direction class says that the lines are meant to be parallel; the geometry decides
      // whether they are, and whether they lie apart. A pair that coincides within the resolutions
      // is consistent and left alone.
      if (!line->is_parallel_to(other, angular) || line->is_coincident_with(other, &gap, linear, angular)) continue;
      mark(p);
      mark(l3);
      mark(l);
    }
  }
}

// ---- equal distances to a fixed line ----
void equal_distances_to_fixed_line(ZRV2_g_node* l) {
  // A line m parallel to the fixed l is placed by one distance from a point on it. When two points
  // of m both have a distance to l, the second repeats the first, as 4 and 4, or contradicts it,
  // as 4 and 6. Just m is marked; the points, the distances and l keep their status.
  links_of d(l, DISTANCE);
  if (d.count() < 2) return;
  int plain = 0;
  // A cheap count before the pairwise search, since it takes two plain distances to make a pair.
  for (std::size_t i = 0; i < d.count(); ++i) plain += plain_distance(d.constraint(i)) ? 1 : 0;
  if (plain < 2) return;
  for (std::size_t i = 0; i < d.count(); ++i) {
    ZRV2_g_node* const pi = d.far(i);
    if (!plain_distance(d.constraint(i)) || !is_point(pi)) continue;
    for (std::size_t j = i + 1; j < d.count(); ++j) {
      ZRV2_g_node* const pj = d.far(j);
      if (!plain_distance(d.constraint(j)) || !is_point(pj) || !distinct_class(pi, pj)) continue;
      ZRV2_g_node* const m = zrv2_common_coincident_line(pi, pj, nullptr, nullptr);
      if (m != nullptr && m->same_direction_class(l) != 0) mark(m);
    }
  }
}

// ---- angle chain to a frozen line ----
bool follows_direction(ZRV2_d_node* d) {
  // An identity passes a direction on just as an angular constraint does. A marked constraint
  // breaks the chain, so an angle marked by one search is not used by the next.
  return d != nullptr && !marked(d) && (d->is_angular() != 0 || is_identity(d));
}

// Depth first from `start` through angular and identity constraints to a fixed application
// geometry, never through a frozen line; the constraints of the path found are left on `path`
// (from the start outwards). Iterative, every geometry marked once, so it ends on every graph.
ZRV2_g_node* angle_chain_search(ZRV2_g_node* start, ZRV2_stack<ZRV2_d_node>& path) {
  // next counts the end links already tried at this node, so the search can resume there after a
  // deeper branch came back empty.
  struct frame {
    ZRV2_g_node* node;
    int next;  // the next active end link to try
  };
  ZRV2_auto_reset_flag visited(start);
  std::vector<frame> frames;
  visited.mark(start);
  frames.push_back({start, 0});
  while (!frames.empty()) {
    frame& top = frames.back();
    ZRV2_h_node_list* const links = top.node->end_links;
    // active_count limits the walk to the leading links of the list; those behind them are not
    // tried.
    const int active = links != nullptr ? links->active_count : 0;
    ZRV2_node* link = links != nullptr ? links->head : nullptr;
    // The place is found again by counting from the head: with next = 2 the walk resumes at the
    // third link.
    for (int i = 0; i < top.next && link != nullptr; ++i) link = link->next;
    bool descended = false;
    while (link != nullptr && top.next < active) {
      // Counted before the link is examined, so that no link is tried twice. It must also happen
      // before frames.push_back, which may move the storage and leave top dangling; for the same
      // reason the loop is left right after the push.
      ++top.next;
      auto* const h = static_cast<ZRV2_h_node*>(link);
      link = link->next;
      ZRV2_d_node* const d = constraint_of(h);
      ZRV2_g_node* const far = far_node(h);
      if (!follows_direction(d) || far == nullptr || visited.is_marked(far)) continue;
      if (is_line(far) && far->fixity == kFixityFrozen) continue;
      path.push(d);
      // The constraint was pushed before this test, so the path includes the last step to the
      // fixed geometry.
      if (fixed_application(far)) return far;
      visited.mark(far);
      frames.push_back({far, 0});
      descended = true;
      break;
    }
    if (descended) continue;
    frames.pop_back();
    // path is one shorter than frames, because no constraint leads to the start. With frames
    // start, A, B and path d1, d2, dropping B removes d2, and dropping the start removes nothing.
    // A search that fails therefore leaves the path empty.
    if (!frames.empty()) path.pop();
  }
  return nullptr;
}

void angle_chain_to_frozen_line(ZRV2_g_node* l) {
  ZRV2_stack<ZRV2_d_node> path;
  ZRV2_g_node* const r = angle_chain_search(l, path);
  // The chain ties together two directions that are both already given, that of the frozen l and
  // that of the fixed r. If their direction classes already relate them, nothing is marked.
  if (r == nullptr || r->same_direction_class(l) != 0 || r->opposite_direction_class(l) != 0) return;
  for (std::size_t i = 0; i < path.count(); ++i) {
    ZRV2_d_node* const d = path.at(i);
    // Identities and other angular constraints on the path merely pass the direction on; the marks
    // go to the ANGLE constraints and their ends.
    if (d->kind != ANGLE) continue;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    // An angle whose two ends are both fixed or frozen, or both lie in one containing set, is left
    // unmarked.
    const bool both_held = is_public(a) && is_public(b) && (a->fixity == kFixityFixed || a->fixity == kFixityFrozen) &&
                           (b->fixity == kFixityFixed || b->fixity == kFixityFrozen);
    ZRV2_g_node* const set_a = a != nullptr ? a->containing_set(0) : nullptr;
    const bool one_set = set_a != nullptr && b != nullptr && set_a == b->containing_set(0);
    if (both_held || one_set) continue;
    mark(d);
    mark(a);
    mark(b);
  }
}

// ---- equal chords between parallels ----
bool direction_fixed(ZRV2_g_node* g) {
  return g != nullptr && g->find_fixed_direction_reference(nullptr, 0) != nullptr;
}

ZRV2_equal_size* group_of(ZRV2_d_node* d) {
  ZRV2_g_node* const g = d != nullptr ? d->get_equal_group_node() : nullptr;
  return g != nullptr && g->as_equal_size() != nullptr ? static_cast<ZRV2_equal_size*>(g->as_equal_size()) : nullptr;
}
bool same_group(ZRV2_d_node* a, ZRV2_d_node* b) {
  // Two distances without a group both give null; the test on ga keeps them from passing as
  // members of one group.
  ZRV2_equal_size* const ga = group_of(a);
  return ga != nullptr && ga == group_of(b);
}

// Both chords of an equality group run between two pairs of lines at distances, with directions
// fixed and the chords parallel: the second pair is placed twice.
void equal_chords_between_parallels(ZRV2_g_node* l) {
  // The pattern: o on l and b on l2 bound the chord w along line c. Another member f of w's group
  // runs from hh to ii along jj, parallel to c, with kk through hh and nn through ii. For example,
  // a gap of 10 crossed at 30 degrees fixes the chord at 20. The equal, parallel chord then fixes
  // the gap between kk and nn, which has a distance of its own as well.
  if (marked(l)) return;
  links_of d(l, DISTANCE);
  links_of on_l(l, COINCIDENT);
  for (std::size_t i = 0; i < d.count(); ++i) {
    ZRV2_g_node* const l2 = d.far(i);
    if (!plain_distance(d.constraint(i)) || !is_line(l2) || marked(l2) || !direction_fixed(l2)) continue;
    for (std::size_t j = 0; j < on_l.count(); ++j) {
      ZRV2_g_node* const o = on_l.far(j);
      if (!is_point(o) || marked(o)) continue;
      ZRV2_stack<ZRV2_h_node> chords;
      o->collect_equality_constraints(chords);
      for (std::size_t k = 0; k < chords.count(); ++k) {
        ZRV2_d_node* const w = constraint_of(chords.at(k));
        ZRV2_g_node* const b = far_node(chords.at(k));
        // The far end of the chord must lie on l2, so that its length follows from the gap between
        // l and l2 and the directions.
        if (w == nullptr || w->kind != DISTANCE || !is_point(b) || marked(b) || !lies_on(b, l2)) continue;
        ZRV2_g_node* const c = zrv2_common_coincident_line(o, b, nullptr, nullptr);
        ZRV2_equal_size* const group = group_of(w);
        if (c == nullptr || group == nullptr || !direction_fixed(c)) continue;
        for (ZRV2_hes_node* link = group->first_member_link(); link != nullptr; link = group->next_member_link(link)) {
          ZRV2_d_node* const f = link->member();
          if (f == nullptr || f == w) continue;
          ZRV2_g_node* const hh = f->first_end_node();
          ZRV2_g_node* const ii = f->second_end_node();
          ZRV2_g_node* const jj = zrv2_common_coincident_line(hh, ii, nullptr, nullptr);
          // jj must be a line of its own with the direction of c; a member lying on c is not a
          // second chord in the sense of this rule.
          if (jj == nullptr || !distinct_class(jj, c) || jj->same_direction_class(c) == 0) continue;
          links_of through_h(hh, COINCIDENT);
          for (std::size_t m = 0; m < through_h.count(); ++m) {
            ZRV2_g_node* const kk = through_h.far(m);
            // Neither kk nor nn may be identical to l or l2, or the first pair of lines would be
            // found again as the second.
            if (!is_line(kk) || !distinct_class(kk, l) || !distinct_class(kk, l2) || !direction_fixed(kk)) continue;
            links_of dk(kk, DISTANCE);
            for (std::size_t n = 0; n < dk.count(); ++n) {
              ZRV2_g_node* const nn = dk.far(n);
              if (!plain_distance(dk.constraint(n)) || !is_line(nn) || !distinct_class(nn, l) ||
                  !distinct_class(nn, l2) || !lies_on(ii, nn))
                continue;
              for (ZRV2_node* x : {static_cast<ZRV2_node*>(ii), static_cast<ZRV2_node*>(hh), static_cast<ZRV2_node*>(b),
                                   static_cast<ZRV2_node*>(o), static_cast<ZRV2_node*>(jj), static_cast<ZRV2_node*>(c),
                                   static_cast<ZRV2_node*>(nn), static_cast<ZRV2_node*>(kk),
                                   static_cast<ZRV2_node*>(l2), static_cast<ZRV2_node*>(l)})
                mark(x);
              // One match ends the search from l. l is marked by now, and a marked l is refused at
              // the top of the function.
              return;
            }
          }
        }
      }
    }
  }
}

// ---- closed six-point chain ----
// An ANGLE from `a` to a geometry of b's identity class that is on the main list, not rigid and has
// no variable link.
bool usable_angle_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  links_of angles(a, ANGLE);
  for (std::size_t i = 0; i < angles.count(); ++i) {
    ZRV2_d_node* const d = angles.constraint(i);
    if (d != nullptr && same_identity_class(angles.far(i), b) && zrv2_not_in_main_d_node_list(d) == 0 &&
        !d->test_flag(ZRV2_d_node::kRigidDimension) && d->has_variable_link() == 0)
      return true;
  }
  return false;
}

int equality_count(ZRV2_g_node* p) {
  ZRV2_stack<ZRV2_h_node> links;
  p->collect_equality_constraints(links);
  return static_cast<int>(links.count());
}

// The equality-group distances at p to points with at least two equality-group distances.
struct chain_steps {
  explicit chain_steps(ZRV2_g_node* p) { p->collect_equality_constraints(links); }
  bool usable(std::size_t i) const {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const q = far_node(links.at(i));
    // Two are asked for because a ring has to enter q and leave it again.
    return d != nullptr && d->kind == DISTANCE && is_point(q) && equality_count(q) >= 2;
  }
  ZRV2_stack<ZRV2_h_node> links;
};

// Six points joined in a ring by equality-group distances, each side on a line, with angles between
// the lines: the ring closes twice.
void closed_six_point_chain(ZRV2_g_node* p0) {
  // The ring is p0, p1, p2, p3, p4, g, with its sides on the lines a, b, c, d, k, n. It is walked
  // forwards from p0 to p4, and g is then sought backwards among the distances of p0. Opposite
  // sides must share an equality group: p3-p4 with p0-p1, p0-g with p2-p3, and p4-g with p1-p2.
  if (equality_count(p0) < 2) return;
  chain_steps s0(p0);
  for (std::size_t i1 = 0; i1 < s0.links.count(); ++i1) {
    if (!s0.usable(i1)) continue;
    ZRV2_d_node* const e01 = constraint_of(s0.links.at(i1));
    ZRV2_g_node* const p1 = far_node(s0.links.at(i1));
    ZRV2_g_node* const a = zrv2_common_coincident_line(p0, p1, nullptr, nullptr);
    if (a == nullptr) continue;
    chain_steps s1(p1);
    for (std::size_t i2 = 0; i2 < s1.links.count(); ++i2) {
      ZRV2_g_node* const p2 = far_node(s1.links.at(i2));
      // Points are compared by class, so the walk does not step back onto p0 through a point
      // identical to it.
      if (!s1.usable(i2) || !distinct_class(p2, p0)) continue;
      ZRV2_d_node* const e12 = constraint_of(s1.links.at(i2));
      ZRV2_g_node* const b = zrv2_common_coincident_line(p1, p2, nullptr, nullptr);
      if (b == nullptr || !usable_angle_between(a, b)) continue;
      chain_steps s2(p2);
      for (std::size_t i3 = 0; i3 < s2.links.count(); ++i3) {
        ZRV2_g_node* const p3 = far_node(s2.links.at(i3));
        if (!s2.usable(i3) || !distinct_class(p3, p0) || !distinct_class(p3, p1)) continue;
        ZRV2_d_node* const e23 = constraint_of(s2.links.at(i3));
        ZRV2_g_node* const c = zrv2_common_coincident_line(p2, p3, nullptr, nullptr);
        if (c == nullptr || !usable_angle_between(b, c)) continue;
        chain_steps s3(p3);
        for (std::size_t i4 = 0; i4 < s3.links.count(); ++i4) {
          ZRV2_g_node* const p4 = far_node(s3.links.at(i4));
          if (!s3.usable(i4) || !distinct_class(p4, p0) || !distinct_class(p4, p1) || !distinct_class(p4, p2)) continue;
          ZRV2_d_node* const e34 = constraint_of(s3.links.at(i4));
          ZRV2_g_node* const d = zrv2_common_coincident_line(p3, p4, nullptr, nullptr);
          // The fourth side has to be parallel to the first and equal to it through the same
          // group; the lengths themselves are not read.
          if (d == nullptr || d->same_direction_class(a) == 0 || !same_group(e34, e01)) continue;
          for (std::size_t ig = 0; ig < s0.links.count(); ++ig) {
            ZRV2_g_node* const g = far_node(s0.links.at(ig));
            if (!s0.usable(ig) || !distinct_class(g, p1) || !distinct_class(g, p2) || !distinct_class(g, p3)) continue;
            // The side from p0 back to g lies opposite p2-p3 and must be in its group.
            if (!same_group(constraint_of(s0.links.at(ig)), e23)) continue;
            ZRV2_g_node* const k = zrv2_common_coincident_line(p4, g, nullptr, nullptr);
            ZRV2_g_node* const n = zrv2_common_coincident_line(p0, g, nullptr, nullptr);
            if (k == nullptr || n == nullptr || !usable_angle_between(k, n)) continue;
            // The last side is looked up directly between p4 and g. If no such distance is found,
            // same_group answers false for the null and the ring is rejected.
            if (!same_group(zrv2_find_equal_d_node_between(p4, g), e12)) continue;
            // The six points and the six lines are marked, while the distances and angles keep
            // their status. The search goes on afterwards; marking a node again just sets the same
            // status.
            for (ZRV2_node* x : {static_cast<ZRV2_node*>(p0), static_cast<ZRV2_node*>(p1), static_cast<ZRV2_node*>(p2),
                                 static_cast<ZRV2_node*>(p3), static_cast<ZRV2_node*>(p4), static_cast<ZRV2_node*>(g),
                                 static_cast<ZRV2_node*>(a), static_cast<ZRV2_node*>(b), static_cast<ZRV2_node*>(c),
                                 static_cast<ZRV2_node*>(d), static_cast<ZRV2_node*>(k), static_cast<ZRV2_node*>(n)})
              mark(x);
          }
        }
      }
    }
  }
}

// ---- chord halved by a diameter line ----
void chord_halved_by_diameter(ZRV2_g_node* q) {
  // q is a circle with centre z. Line o through z has one distance to l1, which passes through p,
  // and another to v, which passes through c; the chord from p to c is perpendicular to l1. A
  // diameter square to a chord halves it. With radius 5, o at x = 0 and l1 at x = 3, p can be (3,
  // 4) and c is then (-3, 4), so v is at x = -3 and its distance of 3 is already decided.
  ZRV2_g_node* const z = q->find_centre_point(0);
  if (z == nullptr) return;
  links_of on_q(q, COINCIDENT);
  if (on_q.count() < 2) return;
  for (std::size_t i = 0; i < on_q.count(); ++i) {
    ZRV2_g_node* const p = on_q.far(i);
    if (!is_point(p)) continue;
    links_of through_p(p, COINCIDENT);
    for (std::size_t j = 0; j < through_p.count(); ++j) {
      ZRV2_g_node* const l1 = through_p.far(j);
      if (!is_line(l1)) continue;
      links_of d1(l1, DISTANCE);
      for (std::size_t k = 0; k < d1.count(); ++k) {
        ZRV2_g_node* const o = d1.far(k);
        if (!strict_distance(d1.constraint(k)) || !is_line(o) || !lies_on(o, z)) continue;
        links_of d2(o, DISTANCE);
        if (d2.count() < 2) continue;
        for (std::size_t m = 0; m < d2.count(); ++m) {
          ZRV2_g_node* const v = d2.far(m);
          // The distance that led from l1 to o is met again from the side of o, and it must not
          // serve as the second one.
          if (d2.constraint(m) == d1.constraint(k) || !strict_distance(d2.constraint(m)) || !is_line(v) ||
              !distinct_class(v, l1))
            continue;
          links_of on_v(v, COINCIDENT);
          for (std::size_t n = 0; n < on_v.count(); ++n) {
            ZRV2_g_node* const c = on_v.far(n);
            // c has to be another point on the circle; neither p itself nor the centre would make
            // a chord with p.
            if (!is_point(c) || !distinct_class(c, p) || !distinct_class(c, z) || !lies_on(c, q)) continue;
            ZRV2_g_node* const e = zrv2_common_coincident_line(p, c, nullptr, nullptr);
            if (e == nullptr || e->opposite_direction_class(l1) == 0) continue;
            // The two outer lines and the diameter are marked; the points, the circle and the
            // distances are not. The first match ends the rule for q.
            mark(o);
            mark(v);
            mark(l1);
            return;
          }
        }
      }
    }
  }
}

// ---- diameter with symmetric distances ----
V unit(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}
// Without a geometry the default vector is passed through unit. measured_alike asks fixed_node for
// a line before it uses the line's direction.
V direction_of(ZRV2_g_node* g) {
  V d;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->line_direction(d, 1);
  return unit(d);
}
using zrv2_vec::cross;
using zrv2_vec::dot;
bool fixed_node(ZRV2_g_node* g) { return g != nullptr && g->find_fixed_node(3, 1) != nullptr; }

// Whether two distances measured from points of the line g take their measures in the same way.
bool measured_alike(ZRV2_d_node* d1, ZRV2_d_node* d2, ZRV2_g_node* g) {
  // The points measured lie on g, so an undirected distance is measured along g. Two distances are
  // alike when both measure in one direction, or when g and the directions they refer to are all
  // fixed, so that each value has a constant ratio to the length on g. The table is symmetric:
  // exchanging d1 and d2 gives the same answer.
  V u1, u2;
  ZRV2_g_node* r1 = nullptr;
  ZRV2_g_node* r2 = nullptr;
  const int k1 = d1->distance_reference(&u1, &r1);
  const int k2 = d2->distance_reference(&u2, &r2);
  // Between unit vectors, cross and dot are the sine and cosine of the angle, so they can be held
  // against the angular resolution. The absolute values taken below let opposite directions count
  // as one.
  u1 = unit(u1);
  u2 = unit(u2);
  const double e = angular_of(g);
  const bool gf = fixed_node(g);
  auto par = [](ZRV2_g_node* a, ZRV2_g_node* b) {
    return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
  };
  auto perp = [](ZRV2_g_node* a, ZRV2_g_node* b) {
    return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
  };
  switch (k1) {
    case ZRV_NOT_DIRECTED:
      switch (k2) {
        case ZRV_NOT_DIRECTED:
          return true;
        case ZRV_FIXED_DIRECTION:
          return gf;
        case ZRV_PERPENDICULAR_TO_LINE:
          // A measure perpendicular to r2 runs along g when r2 is itself perpendicular to g.
          return perp(r2, g) || (gf && fixed_node(r2));
        case ZRV_PARALLEL_TO_LINE:
          return par(r2, g) || (gf && fixed_node(r2));
        default:
          return false;
      }
    case ZRV_FIXED_DIRECTION:
      switch (k2) {
        case ZRV_NOT_DIRECTED:
          return gf;
        case ZRV_FIXED_DIRECTION:
          return std::fabs(cross(u1, u2)) < e || gf;
        case ZRV_PERPENDICULAR_TO_LINE:
          // The second measure is square to r2, so the fixed direction matches it when it is
          // square to r2 too, which makes the dot product about 0. For a measure parallel to r2
          // the cross product is tested instead.
          return fixed_node(r2) && (std::fabs(dot(u1, direction_of(r2))) < e || gf);
        case ZRV_PARALLEL_TO_LINE:
          return fixed_node(r2) && (std::fabs(cross(u1, direction_of(r2))) < e || gf);
        default:
          return false;
      }
    case ZRV_PERPENDICULAR_TO_LINE:
      switch (k2) {
        case ZRV_NOT_DIRECTED:
          return perp(r1, g) || (gf && fixed_node(r1));
        case ZRV_FIXED_DIRECTION:
          return fixed_node(r1) && (std::fabs(dot(direction_of(r1), u2)) < e || gf);
        case ZRV_PERPENDICULAR_TO_LINE:
          return par(r1, r2) || (gf && fixed_node(r1) && fixed_node(r2));
        case ZRV_PARALLEL_TO_LINE:
          // Perpendicular to r1 and parallel to r2 are the same direction when r1 and r2 are
          // perpendicular to each other.
          return perp(r1, r2) || (gf && fixed_node(r1) && fixed_node(r2));
        default:
          return false;
      }
    case ZRV_PARALLEL_TO_LINE:
      switch (k2) {
        case ZRV_NOT_DIRECTED:
          return par(r1, g) || (gf && fixed_node(r1));
        case ZRV_FIXED_DIRECTION:
          return fixed_node(r1) && (std::fabs(cross(direction_of(r1), u2)) < e || gf);
        case ZRV_PERPENDICULAR_TO_LINE:
          return perp(r1, r2) || (gf && fixed_node(r1) && fixed_node(r2));
        case ZRV_PARALLEL_TO_LINE:
          return par(r1, r2) || (gf && fixed_node(r1) && fixed_node(r2));
        default:
          return false;
      }
    default:
      return false;
  }
}

double value_of(ZRV2_d_node* d) {
  // Gives 0.0 when there is no data, so two distances without data compare as equal.
  ZRV2_dimension_data* const data = d->dimension_data();
  return data != nullptr ? data->value(d->kit_context()) : 0.0;
}

// a and b are the ends of a diameter g of q. x has a distance from a and y from b, and both lie on
// g and on one round geometry concentric with q. By symmetry about the centre, one distance
// decides the other: with radii 10 and 6, a distance of 4 from a to x forces 4 from b to y. Both
// distances and the geometries on that round curve and on q are marked.
void diameter_with_symmetric_distances(ZRV2_g_node* q) {
  ZRV2_stack<ZRV2_h_node> on_q;
  active_links_of_kind(q, COINCIDENT, on_q);
  if (on_q.count() < 2) return;
  const double linear = linear_of(q);
  for (std::size_t ia = 0; ia < on_q.count(); ++ia) {
    ZRV2_g_node* const a = far_node(on_q.at(ia));
    if (!is_point(a)) continue;
    ZRV2_stack<ZRV2_h_node> a_distances;
    active_links_of_kind(a, DISTANCE, a_distances);
    if (a_distances.empty()) continue;
    for (std::size_t ib = ia + 1; ib < on_q.count(); ++ib) {
      ZRV2_g_node* const b = far_node(on_q.at(ib));
      if (!is_point(b) || !distinct_class(a, b)) continue;
      // The first line through A that also goes through B and through Q's centre.
      ZRV2_g_node* g = nullptr;
      ZRV2_stack<ZRV2_h_node> a_lines;
      active_links_of_kind(a, COINCIDENT, a_lines);
      for (std::size_t i = 0; i < a_lines.count() && g == nullptr; ++i) {
        ZRV2_g_node* const line = far_node(a_lines.at(i));
        if (is_line(line) && b->find_best_coincident_constraint(line, nullptr, nullptr) != 0) g = line;
      }
      if (g == nullptr) continue;
      ZRV2_stack<ZRV2_h_node> on_g;
      active_links_of_kind(g, COINCIDENT, on_g);
      bool through_centre = false;
      for (std::size_t i = 0; i < on_g.count() && !through_centre; ++i) {
        ZRV2_g_node* const c = far_node(on_g.at(i));
        // A point in the location class of q stands for its centre, whichever point node that is.
        through_centre = is_point(c) && c->same_location_class(q) != 0;
      }
      if (!through_centre) continue;
      ZRV2_stack<ZRV2_h_node> b_distances;
      active_links_of_kind(b, DISTANCE, b_distances);
      if (b_distances.empty()) continue;
      for (std::size_t i1 = 0; i1 < a_distances.count(); ++i1) {
        ZRV2_d_node* const d1 = constraint_of(a_distances.at(i1));
        ZRV2_g_node* const x = far_node(a_distances.at(i1));
        if (!guarded_distance(d1) || !is_point(x) || !lies_on(x, g) || !distinct_class(x, b)) continue;
        ZRV2_stack<ZRV2_h_node> x_coincidences;
        active_links_of_kind(x, COINCIDENT, x_coincidences);
        if (x_coincidences.empty()) continue;
        bool done = false;
        for (std::size_t i2 = 0; i2 < b_distances.count() && !done; ++i2) {
          ZRV2_d_node* const d2 = constraint_of(b_distances.at(i2));
          ZRV2_g_node* const y = far_node(b_distances.at(i2));
          // y has to be a different point from x, or both distances would end at one place and
          // there would be no symmetric pair.
          if (d2 == d1 || !guarded_distance(d2) || !is_point(y) || !lies_on(y, g) || !distinct_class(y, x) ||
              !distinct_class(y, a) || !measured_alike(d1, d2, g))
            continue;
          // Two rigid distances are compared by value: 4 and 4 agree with the symmetry and are
          // passed over, 4 and 5 contradict it and go on to be marked. Rigid pairs with a directed
          // measure are skipped. If at least one of the two is not rigid, the values are not
          // compared.
          if (d1->test_flag(ZRV2_d_node::kRigidDimension) && d2->test_flag(ZRV2_d_node::kRigidDimension)) {
            if (d1->distance_reference(nullptr, nullptr) != ZRV_NOT_DIRECTED ||
                d2->distance_reference(nullptr, nullptr) != ZRV_NOT_DIRECTED)
              continue;
            if (std::fabs(value_of(d1) - value_of(d2)) < linear) continue;
          }
          for (std::size_t ic = 0; ic < x_coincidences.count() && !done; ++ic) {
            ZRV2_g_node* const ic_node = far_node(x_coincidences.at(ic));
            // These links already lead to geometries through x, so what remains to be tested is
            // the shape, the common centre with q, and that y lies there too.
            if (!is_round(ic_node) || ic_node->same_location_class(q) == 0 || !lies_on(y, ic_node)) continue;
            for (ZRV2_node* n : {static_cast<ZRV2_node*>(d1), static_cast<ZRV2_node*>(d2), static_cast<ZRV2_node*>(a),
                                 static_cast<ZRV2_node*>(x), static_cast<ZRV2_node*>(b), static_cast<ZRV2_node*>(y),
                                 static_cast<ZRV2_node*>(q), static_cast<ZRV2_node*>(ic_node)})
              mark(n);
            // Ends the search for this d1; the next distance at a is still tried.
            done = true;
          }
        }
      }
    }
  }
}

// ---- concentric tangent pairs ----
V centre_of(ZRV2_g_node* g) {
  V c;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->circle_center(c, 1);
  return c;
}

// Where the tangency of `link` touches the circle `circle`: the help point its data keeps on the
// circle, else the circle's point of the closest pair with the other end. False when neither is known.
bool touching_point(ZRV2_h_node* link, ZRV2_g_node* circle, V* out) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const other = far_node(link);
  ZRV2_geometry* const gc = circle != nullptr ? circle->geometry_object() : nullptr;
  ZRV2_geometry* const go = other != nullptr ? other->geometry_object() : nullptr;
  if (d == nullptr || gc == nullptr || go == nullptr) return false;
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data != nullptr && data->has_help_point_on(gc) != 0) {
    data->help_point_position_on(*out, gc);
    return true;
  }
  V on_other, on_circle;
  int unsupported = 0;
  zrv2_closest_points(on_other, on_circle, gc, go, &unsupported);
  // The output is left as it was when no closest pair is available, so callers must test the
  // result before they read the point.
  if (unsupported != 0) return false;
  *out = on_circle;
  return true;
}

// The tangency of `circle` to a geometry of g's identity class, with its link at the circle.
ZRV2_h_node* tangency_between(ZRV2_g_node* circle, ZRV2_g_node* g) {
  ZRV2_h_node* link = nullptr;
  return zrv2_find_tangent_in_class(circle, g, &link, nullptr) != 0 ? link : nullptr;
}

// Side test 1: the touching points of the two tangencies (each at its circle) lie on one side of
// the line of the circles' centres.
bool touch_on_one_side(ZRV2_h_node* t1, ZRV2_g_node* c1, ZRV2_h_node* t2, ZRV2_g_node* c2) {
  V p1, p2;
  if (!touching_point(t1, c1, &p1) || !touching_point(t2, c2, &p2)) return false;
  const V m1 = centre_of(c1), m2 = centre_of(c2);
  const V between(m2.x - m1.x, m2.y - m1.y);
  // Circles about one centre have no line of centres, so no side can be told and the answer is
  // false.
  if (std::hypot(between.x, between.y) < linear_of(c1)) return false;
  const V n = unit(between);
  // Each sine tells on which side of the line of centres a touching point lies. For centres (0, 0)
  // and (10, 0), radii 2 and the line y = 2, both are -1 and their product is 1, so the test
  // holds. A tangent crossing between the circles gives opposite signs. Points almost on the line
  // of centres fall under the tolerance and fail.
  const double s1 = cross(unit(V(p1.x - m1.x, p1.y - m1.y)), n);
  const double s2 = cross(unit(V(p2.x - m2.x, p2.y - m2.y)), n);
  return s1 * s2 > angular_of(c1);
}

// Side test 2: seen from the first circle's centre, the two touching points lie on opposite sides.
bool touch_opposite(ZRV2_h_node* t1, ZRV2_g_node* c1, ZRV2_h_node* t2, ZRV2_g_node* c2) {
  V p1, p2;
  if (!touching_point(t1, c1, &p1) || !touching_point(t2, c2, &p2)) return false;
  const V c = centre_of(c1);
  // The dot product is the cosine of the angle at the centre of c1: touching points straight above
  // and below it give -1 and pass, while a right angle gives 0 and fails.
  return dot(unit(V(p1.x - c.x, p1.y - c.y)), unit(V(p2.x - c.x, p2.y - c.y))) <= -angular_of(c1);
}

using zrv2_node_reads::is_circle;

// Among the distances at s, the first strict one to a line that `circle` is tangent to; that line
// and the tangency's link at the circle.
ZRV2_g_node* tangent_line_at_distance(ZRV2_g_node* s, ZRV2_g_node* circle, ZRV2_h_node** tangency) {
  links_of d(s, DISTANCE);
  for (std::size_t i = 0; i < d.count(); ++i) {
    ZRV2_g_node* const line = d.far(i);
    if (!strict_distance(d.constraint(i)) || !is_line(line)) continue;
    if (ZRV2_h_node* const t = tangency_between(circle, line)) {
      *tangency = t;
      return line;
    }
  }
  return nullptr;
}

// Two pairs of concentric circles with tangent lines at both sides, held by distances to one line:
// the outer tangents are placed twice.
void concentric_tangent_pairs(ZRV2_g_node* q) {
  // q and b share one centre, c2 and v another. l1 touches q and c2, and t, parallel to it,
  // touches b and v; dd, ii, kk and jj touch q, b, c2 and v and have distances to s. With matching
  // sides the parallels tie the radii: 10 and 7 at one centre and 8 at the other leave 5 for the
  // last. The gaps from dd to ii and from kk to jj are then both 3, so the fourth distance follows
  // from the other three.
  links_of q_tangents(q, TANGENT);
  if (q_tangents.count() < 2) return;
  ZRV2_stack<ZRV2_g_node> group;
  q->collect_concentric_group(1, group);
  if (group.count() < 2) return;
  for (std::size_t i1 = 0; i1 < q_tangents.count(); ++i1) {
    ZRV2_g_node* const l1 = q_tangents.far(i1);
    if (!is_line(l1)) continue;
    links_of l1_tangents(l1, TANGENT);
    if (l1_tangents.count() < 2) continue;
    for (std::size_t i2 = 0; i2 < l1_tangents.count(); ++i2) {
      ZRV2_g_node* const c2 = l1_tangents.far(i2);
      if (!is_circle(c2) || !distinct_class(c2, q)) continue;
      ZRV2_h_node* const l1_on_c2 = tangency_between(c2, l1);
      // Both circles must lie on one side of l1. A line crossing between them would tie the sum of
      // the radii to the position of the centres, not their difference.
      if (l1_on_c2 == nullptr || !touch_on_one_side(q_tangents.link(i1), q, l1_on_c2, c2)) continue;
      for (std::size_t ib = 0; ib < group.count(); ++ib) {
        ZRV2_g_node* const b = group.at(ib);
        if (!is_circle(b) || !distinct_class(b, q)) continue;
        links_of b_tangents(b, TANGENT);
        if (b_tangents.count() < 2) continue;
        for (std::size_t it = 0; it < b_tangents.count(); ++it) {
          ZRV2_g_node* const t = b_tangents.far(it);
          if (!is_line(t) || !distinct_class(t, l1) || t->same_direction_class(l1) == 0) continue;
          links_of t_tangents(t, TANGENT);
          if (t_tangents.count() < 2) continue;
          for (std::size_t iv = 0; iv < t_tangents.count(); ++iv) {
            ZRV2_g_node* const v = t_tangents.far(iv);
            // v has to stand to c2 as b stands to q: a different circle about the same centre.
            if (!is_circle(v) || !distinct_class(v, q) || !distinct_class(v, c2) || !distinct_class(v, b) ||
                v->same_location_class(c2) == 0)
              continue;
            ZRV2_h_node* const t_on_v = tangency_between(v, t);
            if (t_on_v == nullptr || !touch_on_one_side(b_tangents.link(it), b, t_on_v, v)) continue;
            for (std::size_t id = 0; id < q_tangents.count(); ++id) {
              ZRV2_g_node* const dd = q_tangents.far(id);
              if (!is_line(dd) || dd->opposite_direction_class(l1) == 0) continue;
              links_of d_distances(dd, DISTANCE);
              for (std::size_t is = 0; is < d_distances.count(); ++is) {
                ZRV2_g_node* const s = d_distances.far(is);
                if (!strict_distance(d_distances.constraint(is)) || !is_line(s)) continue;
                links_of s_distances(s, DISTANCE);
                // Four distances at s are needed, to dd, ii, jj and kk, so with three or fewer the
                // search moves on.
                if (s_distances.count() <= 3) continue;
                ZRV2_h_node *on_b = nullptr, *on_v = nullptr, *on_c2 = nullptr;
                ZRV2_g_node* const ii = tangent_line_at_distance(s, b, &on_b);
                ZRV2_g_node* const jj = tangent_line_at_distance(s, v, &on_v);
                ZRV2_g_node* const kk = tangent_line_at_distance(s, c2, &on_c2);
                if (ii == nullptr || jj == nullptr || kk == nullptr) continue;
                // Both pairs must agree on whether their lines touch on opposite sides. If one gap
                // were a sum of radii and the other a difference, neither would follow from the
                // other.
                if (touch_opposite(on_c2, c2, on_v, v) != touch_opposite(q_tangents.link(id), q, on_b, b)) continue;
                for (ZRV2_node* x :
                     {static_cast<ZRV2_node*>(s), static_cast<ZRV2_node*>(kk), static_cast<ZRV2_node*>(jj),
                      static_cast<ZRV2_node*>(ii), static_cast<ZRV2_node*>(dd), static_cast<ZRV2_node*>(v),
                      static_cast<ZRV2_node*>(c2), static_cast<ZRV2_node*>(q), static_cast<ZRV2_node*>(t),
                      static_cast<ZRV2_node*>(l1)})
                  mark(x);
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace

int zrv2_prune_point_line_supports(ZRV2_g_node_list* unknown, ZRV2_manager_globals* /*context*/,
                                   ZRV2_model_statistics* counts) {
  // Runs the configurations over the unknown list. No constraint is released and the result is
  // always 0; the effect lies in the statuses set. Without counts both numbers are taken as 0,
  // which switches off the equal chords and the concentric pairs.
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  const int equal_distances = counts != nullptr ? counts->equal_distances : 0;
  const int circles = counts != nullptr ? counts->circles : 0;
  ZRV2_node* const head = unknown->head;
  {
    // The flag has a block of its own, so the first walk's marks end with it and the second walk
    // can meet the same nodes again.
    ZRV2_auto_reset_flag walk(static_cast<ZRV2_g_node*>(head));
    ZRV2_node* n = head;
    do {
      ZRV2_node* const next = n->next;
      ZRV2_g_node* const g = n->as_g_node();
      if (g != nullptr && !walk.is_marked(g)) {
        // The whole identity group is marked with the member met first, so the rules run once for
        // a group and not for each of its nodes.
        g->mark_identity_group(walk, nullptr, nullptr);
        if (is_point(g)) {
          closed_six_point_chain(g);
        } else if (is_line(g)) {
          if (equal_distances != 0) equal_chords_between_parallels(g);
          if (is_public(g) && g->fixity == kFixityFrozen) angle_chain_to_frozen_line(g);
          double_distance(g);
          // Both rules take g as the fixed reference that the other lines and points are compared
          // with.
          if (fixed_application(g)) {
            parallel_fixed_lines(g);
            equal_distances_to_fixed_line(g);
          }
        } else if (g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle) {
          chord_halved_by_diameter(g);
          // The pattern consists of four different circles, q, b, c2 and v, so with fewer the
          // costly search is spared.
          if (circles >= 4) concentric_tangent_pairs(g);
        }
      }
      n = next;
    } while (n != nullptr && n != head);
  }
  {
    // The second walk follows the first because guarded_distance refuses marked distances: one
    // already marked by a rule above is not matched again here. Unlike the first walk, this one
    // also takes ellipses.
    ZRV2_auto_reset_flag walk(static_cast<ZRV2_g_node*>(head));
    ZRV2_node* n = head;
    do {
      ZRV2_node* const next = n->next;
      ZRV2_g_node* const g = n->as_g_node();
      if (g != nullptr && !walk.is_marked(g)) {
        g->mark_identity_group(walk, nullptr, nullptr);
        if (is_round(g)) diameter_with_symmetric_distances(g);
      }
      n = next;
    } while (n != nullptr && n != head);
  }
  return 0;
}
