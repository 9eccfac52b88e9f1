// Star sub-rules of the symmetry tail for point stars: tangent feet mirrored onto concentric
// circles, instance pairs of a linear pattern running across the axis, parallelograms closed on the
// axis, mirrored equal distances, tangencies of circles centred on the axis, and equal distances
// around concentric circles. Each releases only what the symmetry and its neighbours imply.

#include <cstdint>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/geometry/star_node.h"
#include "nodes/p_node.h"
#include "graph/geometry_predicates.h"
#include "prune/recursion_budget_level.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_tail_stars.h"
#include "resolve/resolve_record.h"
#include "resolve/tangency_sense.h"
#include "sets/pattern_node.h"
#include "splines/spline_definition.h"
#include "zrv/zrv.h"

using namespace zrv2_symmetry_links;

namespace {

// Budget spent per level of the pattern walk; the visit marks end the walk, the budget bounds its
// depth on long pattern chains.
constexpr std::int32_t kPatternWalkBudget = 60;

ZRV2_g_node* owner_of(ZRV2_h_node* link) { return link != nullptr ? link->owner_node() : nullptr; }

// The spoke's mirrored geometry (at its first end link), the partner and the axis.
struct Star {
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  ZRV2_g_node* x = nullptr;
};
Star star_at(ZRV2_h_node* link) {
  Star s;
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  if (d == nullptr) return s;
  s.a = owner_of(link);
  s.b = link->star_partner();
  s.x = axis_of(d);
  return s;
}
// A null spoke gives an empty Star, so callers need only test the members.
Star star_of_spoke(ZRV2_d_node* spoke) { return spoke != nullptr ? star_at(spoke->first_link()) : Star(); }

ZRV2_star_node* as_star(ZRV2_g_node* g) {
  ZRV2_g_node* const s = g != nullptr ? g->as_star_node() : nullptr;
  return s != nullptr ? static_cast<ZRV2_star_node*>(s) : nullptr;
}

// The geometry a pattern node holds for its direction (linear) or centre (circular).
ZRV2_g_node* reference_of(ZRV2_g_node* pattern) {
  ZRV2_g_node* const p = pattern != nullptr ? pattern->as_pattern_node() : nullptr;
  return p != nullptr ? static_cast<ZRV2_pattern_node*>(p)->reference_node() : nullptr;
}

// Null covers a missing member, a missing owner and an owner that is not an equal-size group.
// Callers tell groups apart by comparing this pointer.
ZRV2_equal_size* group_of(ZRV2_d_node* member) {
  ZRV2_g_node* const g = member != nullptr ? member->get_equal_group_owner() : nullptr;
  return g != nullptr && g->as_equal_size() != nullptr ? static_cast<ZRV2_equal_size*>(g->as_equal_size()) : nullptr;
}
// Zero stands for null or for a constraint outside any equal-distance group. Two such constraints
// would compare as equal, so a comparison makes sense only when one side is known to be a member.
int group_number(ZRV2_d_node* member) {
  return member != nullptr && zrv2_is_equal_distance_member(member) ? member->equal_group_size() : 0;
}

// The set holding g, else the set of the first member of g's identity cluster that has one; a set
// equal to `other` does not count (null: any set counts).
ZRV2_g_node* set_of(ZRV2_g_node* g, ZRV2_g_node* other) {
  // `other` lets the caller ask for a second, different set: if g itself sits in `other`, the
  // search moves on to the nodes identical to g.
  ZRV2_g_node* const own = g->containing_set(0);
  if (own != nullptr && own != other) return own;
  ZRV2_stack<ZRV2_g_node> cluster;
  g->collect_identity_cluster(cluster, nullptr, 0);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const member = cluster.at(i);
    ZRV2_g_node* const set = member != nullptr ? member->containing_set(0) : nullptr;
    if (set != nullptr && set != other) return set;
  }
  return nullptr;
}

// w2 is g's mirror image about x (same definition, mirrored ends): each tangency of w2 whose partner
// T' has a mirror image T that g touches is the image of g's tangency with T and goes, when the two
// pairs touch in the same sense.
void prune_mirrored_spline_tangencies(ZRV2_g_node* g, ZRV2_g_node* w2, ZRV2_g_node* x) {
  const Links touching(w2, TANGENT);
  for (std::size_t t = 0; t < touching.size(); ++t) {
    ZRV2_d_node* const implied = touching.constraint(t);
    ZRV2_g_node* const t_image = touching.far(t);
    if (implied == nullptr || t_image == nullptr || !is_active(implied)) continue;
    ZRV2_g_node* const t_source = zrv2_find_mirror_image(t_image, x, 0, nullptr);
    if (t_source == nullptr) continue;
    ZRV2_h_node* source_link = nullptr;
    if (zrv2_find_tangent_in_class(g, t_source, &source_link, nullptr) == 0 || source_link == nullptr) continue;
    ZRV2_d_node* const source = zrv2_walk::constraint_of(source_link);
    // If both lookups end at the same constraint, it would be its own proof and must stay.
    if (source == nullptr || source == implied) continue;
    // Both records name the spline first and its partner second, so the senses are compared like
    // with like.
    ZRV2_resolve_record mirrored(w2->geometry_object(), t_image->geometry_object(), implied->dimension_data());
    ZRV2_resolve_record original(g->geometry_object(), t_source->geometry_object(), source->dimension_data());
    if (mirrored.geometry_a == nullptr || mirrored.geometry_b == nullptr || original.geometry_a == nullptr ||
        original.geometry_b == nullptr)
      continue;
    if (zrv2_same_tangency_sense(mirrored, original)) prune(implied);
  }
}

}  // namespace

// ---- tangent feet mirrored onto concentric circles ----

void zrv2_prune_tail_point_tangent_circles(ZRV2_d_node* spoke) {
  // Line D touches circle K at P, so P is the foot from K's centre onto D. D's parallel image
  // about X passes through P' and touches a circle with the same centre; its foot is P', so P' on
  // that circle is implied. Example: centre (0,0), D y=5, P (0,5), X y=3 give the image y=1 and P'
  // (0,1), which the circle of radius 1 touches exactly there.
  const Star s = star_of_spoke(spoke);
  if (s.a == nullptr || s.b == nullptr || s.x == nullptr) return;
  const Links at_p(s.a, COINCIDENT);
  for (std::size_t i = 0; i < at_p.size(); ++i) {
    ZRV2_g_node* const d = at_p.far(i);
    if (!is_line(d)) continue;
    for (std::size_t j = 0; j < at_p.size(); ++j) {
      ZRV2_g_node* const k = at_p.far(j);
      if (!is_circle(k)) continue;
      const Links touching(d, TANGENT);
      for (std::size_t t = 0; t < touching.size(); ++t) {
        if (!in_class(touching.far(t), k)) continue;
        const Links mirrors(d, SYMMETRY);
        for (std::size_t m = 0; m < mirrors.size(); ++m) {
          ZRV2_g_node* const image = mirrors.far(m);
          if (!in_class(axis_of(mirrors.constraint(m)), s.x) || !same_direction(image, d)) continue;
          const Links at_partner(s.b, COINCIDENT);
          for (std::size_t c = 0; c < at_partner.size(); ++c) {
            if (!in_class(at_partner.far(c), image)) continue;
            const Links image_touching(image, TANGENT);
            for (std::size_t u = 0; u < image_touching.size(); ++u) {
              ZRV2_g_node* const concentric = image_touching.far(u);
              if (!same_location(concentric, k)) continue;
              const Links on_partner(s.b, COINCIDENT);
              for (std::size_t v = 0; v < on_partner.size(); ++v)
                if (in_class(on_partner.far(v), concentric)) prune(on_partner.constraint(v));
            }
          }
        }
      }
    }
  }
}

// ---- mirrored spline ends in two sets ----

void zrv2_prune_tail_spline_sets(ZRV2_d_node* spoke) {
  // P and its image P' must belong to two different sets E1 and E2. A spline G in E1 ends at P and
  // at O; a spline in E2 ending at P' and at O's image, with the same definition, is G's mirror
  // image, and its tangencies can then be checked against those of G.
  const Star s = star_of_spoke(spoke);
  if (!is_point(s.a) || s.b == nullptr || s.x == nullptr) return;
  ZRV2_manager_globals* const context = s.a->context;
  // The rule runs only when the manager reports solve_all_over_rigid(); a gap in the pointer chain
  // leading to it counts as no.
  if (context == nullptr || context->owner == nullptr || context->owner->manager == nullptr ||
      !context->owner->manager->solve_all_over_rigid())
    return;
  ZRV2_g_node* const e1 = set_of(s.a, nullptr);
  if (e1 == nullptr) return;
  ZRV2_g_node* const e2 = set_of(s.b, e1);
  if (e2 == nullptr || e2 == e1) return;
  ZRV2_stack<ZRV2_h_node> at_p;
  zrv2_collect_active_constraints_of_kind(s.a, COINCIDENT, at_p);
  for (std::size_t i = 0; i < at_p.count(); ++i) {
    ZRV2_g_node* const g = zrv2_walk::far_node(at_p.at(i));
    if (!is_kind(g, kGKindSpline) || g->containing_set(0) != e1) continue;
    const int h = zrv2_spline_end_index(s.a, g);
    if (h == 0 || Links(g, TANGENT).empty()) continue;
    ZRV2_stack<ZRV2_h_node> on_g;
    zrv2_collect_active_constraints_of_kind(g, COINCIDENT, on_g);
    for (std::size_t j = 0; j < on_g.count(); ++j) {
      ZRV2_g_node* const o = zrv2_walk::far_node(on_g.at(j));
      if (!is_point(o) || in_class(o, s.a) || o->containing_set(0) != e1) continue;
      const int u = zrv2_spline_end_index(o, g);
      // P and O have to be the two different ends of G: with P at end 1, only a point at end 2
      // will do.
      if (u == 0 || u == h) continue;
      ZRV2_g_node* const o_image = zrv2_find_mirror_image(o, s.x, 0, nullptr);
      if (o_image == nullptr) continue;
      ZRV2_stack<ZRV2_h_node> at_image;
      zrv2_collect_active_constraints_of_kind(o_image, COINCIDENT, at_image);
      for (std::size_t k = 0; k < at_image.count(); ++k) {
        ZRV2_g_node* const w = zrv2_walk::far_node(at_image.at(k));
        if (!is_kind(w, kGKindSpline) || w->containing_set(0) != e2) continue;
        if (s.b->find_best_coincident_constraint(w, nullptr, nullptr) == 0) continue;
        ZRV2_g_node* const w2 = w->as_spline_g_node();
        // The image must carry the ends in the same roles, h at P' and u at O's image. A spline
        // that runs the other way round is refused.
        if (w2 == nullptr || zrv2_spline_end_index(s.b, w2) != h || zrv2_spline_end_index(o_image, w2) != u ||
            zrv2_spline_same_definition(g, w2) != 1)
          continue;
        prune_mirrored_spline_tangencies(g, w2, s.x);
      }
    }
  }
}

// Gives 1 for the first defining point, 2 for the last and 0 for neither. Null defining points are
// skipped from both sides: with n = 5 and entry 0 null, entry 1 counts as the first. A point that
// is both ends gives 1, because the front is tested first, and a spline without defining points
// gives 0.
int zrv2_spline_end_index(ZRV2_g_node* point, ZRV2_g_node* spline) {
  const int n = zrv2_spline_defining_point_count(spline, nullptr);
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const p = zrv2_spline_defining_point(spline, i, nullptr);
    if (p == nullptr) continue;
    if (in_class(p, point)) return 1;
    break;
  }
  for (int i = n; i-- > 0;) {
    ZRV2_g_node* const p = zrv2_spline_defining_point(spline, i, nullptr);
    if (p == nullptr) continue;
    return in_class(p, point) ? 2 : 0;
  }
  return 0;
}

// ---- instance pairs of a linear pattern across the axis ----

int zrv2_prune_tail_linear_pattern(ZRV2_h_node* link) {
  // Three things must meet before the walk starts: a line perpendicular to the axis passes through
  // P or P', P and P' are instances of the same linear pattern, and that pattern's reference
  // geometry has the axis's direction. The first pair whose walk releases something ends the
  // search.
  const Star s = star_at(link);
  if (!is_point(s.a) || s.b == nullptr || s.x == nullptr) return 0;
  const Links perpendiculars(s.x, PERPENDICULAR);
  for (std::size_t i = 0; i < perpendiculars.size(); ++i) {
    ZRV2_g_node* const d = perpendiculars.far(i);
    if (!is_line(d)) continue;
    const Links on_d(d, COINCIDENT);
    bool through_pair = false;
    for (std::size_t j = 0; j < on_d.size() && !through_pair; ++j)
      through_pair = in_class(on_d.far(j), s.a) || in_class(on_d.far(j), s.b);
    if (!through_pair) continue;
    const Links at_p(s.a, PATTERN);
    for (std::size_t j = 0; j < at_p.size(); ++j) {
      ZRV2_g_node* const f = zrv2_link_pattern_node(at_p.link(j));
      if (f == nullptr || f->kind() != kGKindLinearPattern || !same_direction(reference_of(f), s.x)) continue;
      const Links at_partner(s.b, PATTERN);
      for (std::size_t k = 0; k < at_partner.size(); ++k)
        if (zrv2_link_pattern_node(at_partner.link(k)) == f && zrv2_prune_tail_pattern_pair(s.a, s.b, f, s.x) != 0)
          return 1;
    }
  }
  return 0;
}

int zrv2_prune_tail_pattern_pair(ZRV2_g_node* p, ZRV2_g_node* partner, ZRV2_g_node* pattern, ZRV2_g_node* axis) {
  ZRV2_auto_reset_flag mark(p);
  if (mark.bit() == 0) return 0;
  // Marking the starting pair first protects its own symmetry: the walk releases symmetries of
  // unmarked pairs only, and this one is what the others follow from.
  p->mark_identity_group(mark, nullptr, nullptr);
  partner->mark_identity_group(mark, nullptr, nullptr);
  return zrv2_prune_tail_pattern_walk(p, partner, pattern, axis, mark);
}

// Steps both points of a mirrored pair through the pattern together. If G1 to N1 and G2 to N2
// carry the same pattern value, say 10 and 10, the new pair is again mirrored about the axis, so a
// symmetry stated between N1 and N2 is spare. With 10 and 20 the pair is passed over; the values
// are compared exactly, with no tolerance.
int zrv2_prune_tail_pattern_walk(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* pattern, ZRV2_g_node* axis,
                                 ZRV2_flag& mark) {
  ZRV2_recursion_budget_level level(g1->dimension_system(), kPatternWalkBudget);
  if (!level.ok()) return 0;
  int result = 0;
  if (!mark.is_marked(g1) && !mark.is_marked(g2)) {
    const Links mirrors(g1, SYMMETRY);
    for (std::size_t i = 0; i < mirrors.size(); ++i) {
      ZRV2_d_node* const spoke = mirrors.constraint(i);
      if (!in_class(axis_of(spoke), axis) || !in_class(mirrors.far(i), g2)) continue;
      ZRV2_star_node* const star = as_star(spoke->get_star_node());
      if (star != nullptr && star->release_spokes(PRUNED) != 0) result = 1;
    }
    // The marks are set before the neighbours are visited, so the recursion cannot return to this
    // pair.
    g1->mark_identity_group(mark, nullptr, nullptr);
    g2->mark_identity_group(mark, nullptr, nullptr);
  }
  const Links first(g1, PATTERN);
  const Links second(g2, PATTERN);
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (zrv2_link_pattern_node(first.link(i)) != pattern) continue;
    ZRV2_g_node* const n1 = first.far(i);
    if (n1 == nullptr || mark.is_marked(n1)) continue;
    const double s1 = first.constraint(i)->pattern_value_between(g1, n1);
    for (std::size_t j = 0; j < second.size(); ++j) {
      if (zrv2_link_pattern_node(second.link(j)) != pattern) continue;
      ZRV2_g_node* const n2 = second.far(j);
      // N1 is tested again inside this loop because the recursion for an earlier N2 marks it;
      // after that it needs no second partner.
      if (n2 == nullptr || mark.is_marked(n2) || mark.is_marked(n1)) continue;
      if (second.constraint(j)->pattern_value_between(g2, n2) != s1) continue;
      if (zrv2_prune_tail_pattern_walk(n1, n2, pattern, axis, mark) != 0) result = 1;
    }
  }
  return result;
}

// ---- parallelograms closed on the axis ----

ZRV2_g_node* zrv2_symmetry_axis_between(ZRV2_g_node* g, ZRV2_g_node* h) {
  // Answers with the axis of the first symmetry found between the two, or null if there is none.
  const Links mirrors(g, SYMMETRY);
  for (std::size_t i = 0; i < mirrors.size(); ++i)
    if (in_class(mirrors.far(i), h)) return axis_of(mirrors.constraint(i));
  return nullptr;
}

// Null when no line through j has l's direction and also holds p; the caller uses this to close
// the fourth side.
ZRV2_g_node* zrv2_parallel_line_through(ZRV2_g_node* j, ZRV2_g_node* p, ZRV2_g_node* l) {
  const Links on_j(j, COINCIDENT);
  for (std::size_t i = 0; i < on_j.size(); ++i) {
    ZRV2_g_node* const m = on_j.far(i);
    if (is_line(m) && same_direction(m, l) && lies_on(p, m)) return m;
  }
  return nullptr;
}

// Walks round the corners P, Q, R, J: P to Q on L1, Q to R on L2, R to J on L3 parallel to L1, and
// back on M parallel to L2. N is the diagonal through Q and J, which mirror each other about Y. A
// point W on N that lies on both X and Y loses its coincidence with N. Example: P (0,0), Q (4,0),
// R (6,3), J (2,3) have both diagonals meeting at (3,1.5).
void zrv2_prune_tail_point_parallelogram(ZRV2_h_node* link) {
  const Star s = star_at(link);
  ZRV2_g_node* const p = s.a;
  if (p == nullptr || s.x == nullptr) return;
  const Links at_p(p, COINCIDENT);
  for (std::size_t i1 = 0; i1 < at_p.size(); ++i1) {
    ZRV2_g_node* const l1 = at_p.far(i1);
    if (!is_line(l1)) continue;
    const Links at_l1(l1, COINCIDENT);
    for (std::size_t i2 = 0; i2 < at_l1.size(); ++i2) {
      ZRV2_g_node* const q = at_l1.far(i2);
      // The class tests along this walk keep neighbouring corners and sides apart; without them
      // one point or line could stand in for two and the figure would collapse.
      if (!is_point(q) || in_class(q, p)) continue;
      const Links at_q(q, COINCIDENT);
      for (std::size_t i3 = 0; i3 < at_q.size(); ++i3) {
        ZRV2_g_node* const l2 = at_q.far(i3);
        if (!is_line(l2) || in_class(l2, l1)) continue;
        const Links at_l2(l2, COINCIDENT);
        for (std::size_t i4 = 0; i4 < at_l2.size(); ++i4) {
          ZRV2_g_node* const r = at_l2.far(i4);
          if (!is_point(r) || in_class(r, q)) continue;
          const Links at_r(r, COINCIDENT);
          for (std::size_t i5 = 0; i5 < at_r.size(); ++i5) {
            ZRV2_g_node* const l3 = at_r.far(i5);
            if (!is_line(l3) || in_class(l3, l2) || !same_direction(l3, l1)) continue;
            const Links at_l3(l3, COINCIDENT);
            for (std::size_t i6 = 0; i6 < at_l3.size(); ++i6) {
              ZRV2_g_node* const j = at_l3.far(i6);
              if (!is_point(j) || in_class(j, r)) continue;
              ZRV2_g_node* const y = zrv2_symmetry_axis_between(q, j);
              if (y == nullptr) continue;
              ZRV2_g_node* const m = zrv2_parallel_line_through(j, p, l2);
              if (m == nullptr) continue;
              const Links at_j(j, COINCIDENT);
              for (std::size_t i7 = 0; i7 < at_j.size(); ++i7) {
                ZRV2_g_node* const n = at_j.far(i7);
                // N has to hold both Q and J yet be neither of the sides at J nor the axis itself.
                if (!is_line(n) || in_class(n, l3) || in_class(n, m) || !lies_on(q, n) || in_class(n, s.x)) continue;
                const Links at_n(n, COINCIDENT);
                for (std::size_t i8 = 0; i8 < at_n.size(); ++i8) {
                  ZRV2_g_node* const w = at_n.far(i8);
                  if (!is_point(w) || in_class(w, j) || in_class(w, q) || !lies_on(w, s.x) || !lies_on(w, y)) continue;
                  prune(at_n.constraint(i8));
                  const Links mirrors(w, SYMMETRY);
                  for (std::size_t i9 = 0; i9 < mirrors.size(); ++i9) {
                    // Y mirrors Q to J and N holds both, so a reflection about an axis parallel to
                    // Y leaves N in place. W's image therefore lies on N as well, and its
                    // coincidence goes too.
                    if (!same_direction(axis_of(mirrors.constraint(i9)), y)) continue;
                    prune(coincidence(mirrors.far(i9), n));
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

// ---- mirrored equal distances ----

int zrv2_prune_tail_mirrored_equal_distances(ZRV2_h_node* link) {
  // P and Q mirror to P' and Q', so the distances PQ and P'Q' agree. D2 shares D1's group, and its
  // ends E and H mirror about the same axis, so the distance between their images equals it as
  // well. If that image distance sits in the group of P'Q', its membership is implied. Example: PQ
  // = 7 makes EH 7 by the group, and E'H' and P'Q' 7 by the mirror.
  const Star s = star_at(link);
  if (s.a == nullptr || s.b == nullptr || s.x == nullptr || !zrv2_has_equal_constraints(s.b)) return 0;
  int result = 0;
  const Links distances(s.a, DISTANCE);
  for (std::size_t i = 0; i < distances.size(); ++i) {
    ZRV2_d_node* const d1 = distances.constraint(i);
    ZRV2_g_node* const q = distances.far(i);
    if (!zrv2_is_equal_distance_member(d1) || !is_point(q) || in_class(q, s.b)) continue;
    ZRV2_equal_size* const group = group_of(d1);
    if (group == nullptr) continue;
    const Links q_mirrors(q, SYMMETRY);
    for (std::size_t j = 0; j < q_mirrors.size(); ++j) {
      ZRV2_g_node* const q_image = q_mirrors.far(j);
      if (!in_class(axis_of(q_mirrors.constraint(j)), s.x) || q_image == nullptr || in_class(q_image, s.b)) continue;
      ZRV2_d_node* const u = zrv2_find_equal_d_node_between(q_image, s.b);
      // When P'Q' is already in D1's group there is no second group to compare with, so the pair
      // is skipped.
      if (u == nullptr || group_of(u) == group) continue;
      // The member list's length bounds the walk whatever its links say.
      const int bound = group->member_count();
      ZRV2_hes_node* member_link = group->first_member_link();
      for (int n = 0; member_link != nullptr && n < bound; ++n, member_link = group->next_member_link(member_link)) {
        ZRV2_d_node* const d2 = member_link->member();
        if (d2 == nullptr || d2 == d1) continue;
        ZRV2_g_node* const e1 = d2->first_end_node();
        ZRV2_g_node* const h = d2->second_end_node();
        if (!is_point(e1) || !is_point(h)) continue;
        bool shares = false;
        for (ZRV2_g_node* own : {s.a, q, s.b, q_image}) shares = shares || in_class(e1, own) || in_class(h, own);
        // Distances that end at P, Q or one of their images are left out, so the mirrored pair
        // that gives the proof is not itself taken as the target.
        if (shares) continue;
        const Links e1_mirrors(e1, SYMMETRY);
        const Links h_mirrors(h, SYMMETRY);
        for (std::size_t a = 0; a < e1_mirrors.size(); ++a) {
          if (!in_class(axis_of(e1_mirrors.constraint(a)), s.x)) continue;
          for (std::size_t b = 0; b < h_mirrors.size(); ++b) {
            if (!in_class(axis_of(h_mirrors.constraint(b)), s.x)) continue;
            ZRV2_d_node* const image = zrv2_find_equal_d_node_between(e1_mirrors.far(a), h_mirrors.far(b));
            if (image != nullptr && group_number(image) == group_number(u) && prune(image) != 0) result = 1;
          }
        }
      }
    }
  }
  return result;
}

// ---- tangencies of circles centred on the axis ----

namespace {

// The tangency of the circle is implied when its coincidence with p still holds, or, after that
// coincidence went, when another tangency of the circle meets a curve through p at the same help
// parameter.
bool tangency_implied(ZRV2_g_node* p, ZRV2_g_node* circle, ZRV2_d_node* k) {
  // An active coincidence puts P on the circle outright. Failing that, the circle needs a second
  // tangency, since the one under test is itself in the list.
  if (is_active(k)) return true;
  const Links touching(circle, TANGENT);
  if (touching.size() < 2) return false;
  for (std::size_t i = 0; i < touching.size(); ++i) {
    ZRV2_g_node* const m = touching.far(i);
    if (m == nullptr || zrv2_is_curve_node(m) == 0) continue;
    ZRV2_h_node* const at_m = touching.link(i)->partner;
    ZRV2_p_node* const o = at_m != nullptr ? zrv2_find_p_node_of_link(m, at_m) : nullptr;
    if (o == nullptr) continue;
    ZRV2_d_node* u = nullptr;
    if (p->find_best_coincident_constraint(m, &u, nullptr) == 0 || u == nullptr) continue;
    if (!is_active(u)) {
      // A released coincidence still counts when p is one of the curve's dependence partners.
      ZRV2_auto_reset_flag partners(zrv2_walk::pool_of(m));
      if (partners.bit() == 0) continue;
      m->mark_tangent_partners(partners, 1);
      const bool partner = partners.is_marked(p);
      // The marks are taken off before the answer is used, so the skip below leaves none behind on
      // the partners.
      m->unmark_tangent_partners(partners, 1);
      if (!partner) continue;
    }
    ZRV2_p_node* const v = zrv2_find_p_node(m, u);
    // Equal help parameters mean that the circle's contact with M and the point P sit at one place
    // on M, so P lies on the circle even though its coincidence was released.
    if (v != nullptr && o->same_help_parameter(v) != 0) return true;
  }
  return false;
}

}  // namespace

int zrv2_prune_tail_axis_circle_tangent(ZRV2_h_node* link) {
  // L passes through P' parallel to the axis and touches circle K, whose centre Z is on the axis.
  // Z is equally far from P and P', so K through P also passes through P', and with F running from
  // Z across L the contact there follows. Example: axis y=0, Z (0,0), P (0,-3), P' (0,3), L y=3, F
  // x=0, K of radius 3. The tangency of L with K goes.
  const Star s = star_at(link);
  if (s.a == nullptr || s.b == nullptr || s.x == nullptr) return 0;
  int result = 0;
  const Links at_partner(s.b, COINCIDENT);
  for (std::size_t i = 0; i < at_partner.size(); ++i) {
    ZRV2_g_node* const l = at_partner.far(i);
    if (!is_line(l) || !same_direction(l, s.x)) continue;
    const Links touching(l, TANGENT);
    for (std::size_t j = 0; j < touching.size(); ++j) {
      ZRV2_g_node* const k = touching.far(j);
      ZRV2_d_node* const t = touching.constraint(j);
      if (!is_circle(k)) continue;
      ZRV2_g_node* const z = k->find_centre_point(0);
      if (z == nullptr || !lies_on(z, s.x)) continue;
      // The line through Z may be stated at either point of the pair, so P' is tried when P has
      // none.
      ZRV2_g_node* f = zrv2_common_coincident_line(s.a, z, nullptr, nullptr);
      if (f == nullptr) f = zrv2_common_coincident_line(s.b, z, nullptr, nullptr);
      if (f == nullptr || !opposite_direction(f, l)) continue;
      ZRV2_d_node* k_on_p = nullptr;
      // The coincidence found here may already be released; the check after it decides whether it
      // still counts.
      if (k->find_best_coincident_constraint(s.a, &k_on_p, nullptr) == 0 || k_on_p == nullptr) continue;
      if (!tangency_implied(s.a, k, k_on_p)) continue;
      if (prune(t) != 0) result = 1;
      zrv2_mirror_prune_same_kind_at(t, s.a->context, nullptr, nullptr);
    }
  }
  return result;
}

// ---- equal distances around concentric circles ----

int zrv2_prune_tail_concentric_equal_distances(ZRV2_h_node* link) {
  // W is the distance from P to a circle K1 round it. Q on K1 leads to K2 and its mirror K3; K4
  // through P leads to R, a circle with the same centre through Q, at a distance D in W's group;
  // K5 touches K4 and shares K3's centre. With all of these in place, the equal distance between
  // K5 and K3 is released.
  const Star s = star_at(link);
  if (s.a == nullptr || s.x == nullptr) return 0;
  const Links on_p(s.a, COINCIDENT);
  if (on_p.empty()) return 0;
  int result = 0;
  ZRV2_stack<ZRV2_g_node> concentric;
  s.a->collect_concentric_group(1, concentric);
  for (std::size_t c = 0; c < concentric.count(); ++c) {
    ZRV2_g_node* const k1 = concentric.at(c);
    if (!is_circle(k1)) continue;
    ZRV2_d_node* const w = zrv2_find_equal_d_node_between(s.a, k1);
    if (w == nullptr) continue;
    const Links on_k1(k1, COINCIDENT);
    for (std::size_t i = 0; i < on_k1.size(); ++i) {
      ZRV2_g_node* const q = on_k1.far(i);
      if (!is_point(q) || in_class(q, s.a)) continue;
      const Links on_q(q, COINCIDENT);
      for (std::size_t j = 0; j < on_q.size(); ++j) {
        ZRV2_g_node* const k2 = on_q.far(j);
        if (!is_circle(k2) || in_class(k2, k1)) continue;
        const Links k2_mirrors(k2, SYMMETRY);
        for (std::size_t m = 0; m < k2_mirrors.size(); ++m) {
          ZRV2_g_node* const k3 = k2_mirrors.far(m);
          // K3 must be a separate circle in K2's radius class. The class tests here and below keep
          // the circles of the chain from standing in for one another.
          if (!in_class(axis_of(k2_mirrors.constraint(m)), s.x) || !is_circle(k3) || in_class(k3, k1) ||
              in_class(k3, k2) || k3->same_radius_class(k2) == 0)
            continue;
          for (std::size_t e = 0; e < on_p.size(); ++e) {
            ZRV2_g_node* const k4 = on_p.far(e);
            if (!is_circle(k4) || in_class(k4, k1) || in_class(k4, k2) || in_class(k4, k3)) continue;
            const Links k4_touching(k4, TANGENT);
            if (k4_touching.empty()) continue;
            const Links k4_distances(k4, DISTANCE);
            for (std::size_t g = 0; g < k4_distances.size(); ++g) {
              ZRV2_d_node* const d = k4_distances.constraint(g);
              ZRV2_g_node* const r = k4_distances.far(g);
              // D counts only as a member of W's group, so both hold one value: if P to K1 is 2,
              // the gap between K4 and R is 2 as well.
              if (!zrv2_is_equal_distance_member(d) || group_number(d) != group_number(w) || !is_circle(r) ||
                  !same_location(r, k4) || in_class(r, k1) || in_class(r, k2) || in_class(r, k3) || !lies_on(r, q))
                continue;
              for (std::size_t t = 0; t < k4_touching.size(); ++t) {
                ZRV2_g_node* const k5 = k4_touching.far(t);
                if (!is_circle(k5) || in_class(k5, k1) || in_class(k5, k2) || in_class(k5, r) || !same_location(k5, k3))
                  continue;
                ZRV2_d_node* const a = zrv2_find_equal_d_node_between(k5, k3);
                if (a == nullptr) continue;
                if (prune(a) != 0) result = 1;
                // D and W, the two distances that support the release, seed the mirror pass, which
                // runs whatever prune returned.
                ZRV2_stack<ZRV2_node> start;
                start.push(d);
                start.push(w);
                zrv2_mirror_prune_same_kind(a, &start, s.a->context, 1);
              }
            }
          }
        }
      }
    }
  }
  return result;
}
