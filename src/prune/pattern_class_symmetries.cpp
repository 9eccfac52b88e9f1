// Symmetries implied by pattern classes (T32). With the class and offset map of each pattern, a
// symmetry star whose mirrored pair and axis are copies of another star's, by the same steps, says
// nothing new (all spokes PRUNED); a star of which one freedom follows from the pattern is reduced
// once. While the rule runs, the coincidences that put a circle's centre on the normal through a
// tangent point take part; afterwards they are released again.

#include <cstdint>
#include <vector>

#include "manager/auto_flag.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"

using namespace zrv2_pattern_rules;

namespace {

// A null first argument matches nothing, so two nulls do not count as the same geometry.
bool one_or_same(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != nullptr && (a == b || same_identity(a, b)); }

bool open_star(ZRV2_d_node* spoke) { return spoke != nullptr && spoke->star_in_state_2_or_3() != 0; }

// The two state tests overlap only in state 3, so a star that passes both is in exactly that
// state.
bool star_in_state_3(ZRV2_d_node* spoke) {
  return spoke != nullptr && spoke->star_in_state_2_or_3() != 0 && spoke->star_in_state_1_or_3() != 0;
}

// The SYMMETRY spokes at g: partner, axis and spoke.
struct symmetry {
  ZRV2_g_node* partner;
  ZRV2_g_node* axis;
  ZRV2_d_node* spoke;
};
// The result is a copy, so callers may release or reduce stars while they loop over it. Partner
// and spoke are never null here, but the axis is stored unchecked and each caller has to test it
// before use.
std::vector<symmetry> symmetries_of(ZRV2_g_node* g) {
  std::vector<symmetry> out;
  for (const partner& s : partners_of_kind(g, SYMMETRY))
    if (s.constraint != nullptr && s.node != nullptr)
      out.push_back({s.node, s.constraint->star_end_forward(), s.constraint});
  return out;
}

// A null node or one without global data counts as zero, which makes the entry checks of the rules
// below give up early.
int symmetric_count(ZRV2_g_node* g) {
  return g != nullptr && g->global_data != nullptr ? g->global_data->symmetrics : 0;
}

}  // namespace

// For each line tangent to w, takes the point p shared by both and looks at p for a line
// perpendicular to the tangent. The coincidence of w's centre with that normal is the one toggled:
// mode 0 wakes it when inactive, mode 1 releases it when active. Returns 1 if any coincidence
// changed, and 0 when w is null or has no centre point.
int zrv2_toggle_centre_on_normal_of_circle(ZRV2_g_node* w, int mode) {
  ZRV2_g_node* const z = w != nullptr ? w->find_centre_point(0) : nullptr;
  if (z == nullptr) return 0;
  int changed = 0;
  const std::vector<partner> tangents = partners_of_kind(w, TANGENT);
  for (std::size_t i = tangents.size(); i-- > 0;) {
    ZRV2_g_node* const t = tangents[i].node;
    if (!is_kind(t, kGKindLine)) continue;
    ZRV2_g_node* const p = w->common_coincident_point(t);
    if (p == nullptr) continue;
    const std::vector<partner> on_p = partners_of_kind(p, COINCIDENT);
    // The circle and the tangent line already take two of the coincidences at p, so a normal
    // through p needs at least a third.
    if (on_p.size() < 3) continue;
    for (const partner& n : on_p) {
      if (!is_kind(n.node, kGKindLine) || n.node->opposite_direction_class(t) == 0) continue;
      ZRV2_d_node* k = nullptr;
      if (z->find_best_coincident_constraint(n.node, &k, nullptr) == 0 || k == nullptr) continue;
      ZRV2_h_node* const first = k->first_link();
      // The activity of the first link stands for the whole constraint; a constraint without a
      // link is left alone in both modes.
      if (mode == 0 && first != nullptr && !first->is_active()) {
        k->mark_unresolved();
        changed = 1;
      } else if (mode == 1 && first != nullptr && first->is_active()) {
        if (k->release_with_status(PRUNED) != 0) changed = 1;
      }
    }
  }
  return changed;
}

int zrv2_toggle_centre_on_normal(ZRV2_g_node_list* unknown, int mode) {
  const auto nodes = geometries_of(unknown);
  if (nodes.empty()) return 0;
  // One mark, drawn from the first node's pool, serves the whole list. Without a usable mark
  // nothing is toggled at all.
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(nodes[0]));
  if (!zrv2_walk::usable(mark)) return 0;
  int changed = 0;
  for (ZRV2_g_node* g : nodes) {
    if (!is_circle_kind(g) || mark.is_marked(g)) continue;
    // Marks the whole identity group, so that circles which are the same geometry are handled
    // once.
    g->mark_identity_group(mark, nullptr, nullptr);
    if (zrv2_toggle_centre_on_normal_of_circle(g, mode) != 0) changed = 1;
  }
  return changed;
}

zrv2_tangent_normal_guard::zrv2_tangent_normal_guard(ZRV2_g_node_list* unknown) : unknown_(unknown) {
  zrv2_toggle_centre_on_normal(unknown_, 0);
}

// Covers the ways out that skip end(), such as an exception thrown by a rule.
zrv2_tangent_normal_guard::~zrv2_tangent_normal_guard() {
  if (!done_) zrv2_toggle_centre_on_normal(unknown_, 1);
}

void zrv2_tangent_normal_guard::end() {
  if (done_) return;
  // Set before the release, so that neither a second end() nor the destructor runs it again.
  done_ = true;
  zrv2_toggle_centre_on_normal(unknown_, 1);
}

// ---- linear patterns ----

int zrv2_prune_mirrored_instances(zrv2_pattern_class_map& map) {
  // Two mirrored pairs with no shared end need four geometries, hence more than three in the map
  // and at least two symmetries.
  if (symmetric_count(map.pattern()) <= 1 || map.count() <= 3) return 0;
  int changed = 0;
  for (ZRV2_h_node* link : pattern_links(map.pattern())) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const a = d != nullptr ? d->get_star_first_end() : nullptr;
    ZRV2_g_node* const b = d != nullptr ? d->get_star_second_end() : nullptr;
    std::int32_t k1 = 0;
    if (!(is_kind(a, kGKindPoint) || is_kind(a, kGKindLine)) || !(is_kind(b, kGKindPoint) || is_kind(b, kGKindLine)))
      continue;
    if (map.relative_offset(a, b, &k1) == 0) continue;
    for (const symmetry& s1 : symmetries_of(a)) {
      // Both ends of the first star must be in the map, and a star that mirrors a onto b itself is
      // no use for comparing a's star with b's.
      if (!map.is_mapped(s1.partner) || one_or_same(s1.partner, b) || !open_star(s1.spoke) || s1.axis == nullptr)
        continue;
      for (const symmetry& s2 : symmetries_of(b)) {
        std::int32_t k2 = 0;
        // The four ends must be distinct geometries, otherwise the two stars would share an end
        // and not be copies of each other.
        if (one_or_same(s2.partner, a) || one_or_same(s2.partner, s1.partner) || s2.axis == nullptr) continue;
        if (map.relative_offset(s1.partner, s2.partner, &k2) == 0) continue;
        if (s2.axis->same_direction_class(s1.axis) == 0 || !open_star(s2.spoke)) continue;
        ZRV2_star_node* const star2 = star_of(s2.spoke);
        if (star2 == nullptr) continue;
        // With a common axis only the pairs need to agree. If b lies 2 steps from a and the second
        // partner 2 steps from the first (k1 = k2 = 2), the second star is implied; with k2 = 3 it
        // is kept.
        if (same_identity(s1.axis, s2.axis)) {
          if (k2 == k1 && star2->release_spokes(PRUNED) != 0) changed = 1;
          continue;
        }
        std::int32_t k3 = 0;
        // The axes are known to be parallel here. If the pattern does not relate them, only one
        // equation of the second star goes, whatever k2 is. If it does, the star is released only
        // when pair, partners and axes all moved alike, such as k1 = k2 = k3 = 2; a k3 of 3 leaves
        // it untouched.
        if (map.relative_offset(s1.axis, s2.axis, &k3) == 0) {
          if (star2->reduce_once() != 0) changed = 1;
        } else if (k3 == k1 && k2 == k1) {
          if (star2->release_spokes(PRUNED) != 0) changed = 1;
        }
      }
    }
  }
  return changed;
}

// Looks for a grid cell made by two linear patterns: p takes a to b, and another pattern dn takes
// a to a2 and b to a2's mirror partner by equal steps. The line from a2 to its partner is then
// parallel to a-b, so the direction of an axis perpendicular to p's reference follows and the star
// gives up one equation.
int zrv2_reduce_stacked_patterns(zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const p = as_pattern(map.pattern());
  ZRV2_g_node* const r = p != nullptr ? p->reference_node() : nullptr;
  if (r == nullptr || symmetric_count(p) < 1) return 0;
  int changed = 0;
  for (ZRV2_h_node* link : pattern_links(p)) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const a = d != nullptr ? d->get_star_first_end() : nullptr;
    ZRV2_g_node* const b = d != nullptr ? d->get_star_second_end() : nullptr;
    if (!is_kind(a, kGKindPoint) || !is_kind(b, kGKindPoint)) continue;
    for (const partner& other : partners_of_kind(a, PATTERN)) {
      ZRV2_g_node* const dn = zrv2_link_pattern_node(other.link);
      // Only a different linear pattern can span the second side of the cell, so p itself and the
      // star of the relation at hand are passed over.
      if (dn == nullptr || dn == p || !is_kind(dn, kGKindLinearPattern) || star_of(other.constraint) == star_of(d))
        continue;
      ZRV2_g_node* const a2 = other.node;
      int j = 0;
      if (a2 == nullptr || a2->find_constraint_path(a, dn, &j, nullptr, nullptr, 0) == 0) continue;
      for (const symmetry& s : symmetries_of(a2)) {
        if (!open_star(s.spoke) || s.axis == nullptr || s.axis->opposite_direction_class(r) == 0) continue;
        int j2 = 0;
        // Both paths run from the outer side back to a or b. Unequal counts, say j = 3 and j2 = 2,
        // mean a skewed cell whose far side is not parallel to a-b.
        if (s.partner->find_constraint_path(b, dn, &j2, nullptr, nullptr, 0) == 0 || j2 != j) continue;
        if (s.spoke->star_reduce_once() != 0) changed = 1;
      }
    }
  }
  return changed;
}

// Handles a point whose mirror partner is an instance of the same pattern. The line joining them
// already runs along the pattern, so a perpendicular axis has its direction given.
int zrv2_reduce_axis_across_pattern(zrv2_pattern_class_map& map) {
  if (symmetric_count(map.pattern()) < 1) return 0;
  int changed = 0;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const a = rec->geometry;
    if (!is_kind(a, kGKindPoint)) continue;
    for (const symmetry& s : symmetries_of(a)) {
      if (!open_star(s.spoke) || !is_kind(s.partner, kGKindPoint) || s.axis == nullptr) continue;
      if (s.axis->opposite_direction_class(map.pattern()) == 0) continue;
      // Only the existence of a relation matters, not its number of steps, so no offset is asked
      // for.
      if (map.relative_offset(a, s.partner, nullptr) == 0) continue;
      if (s.spoke->star_reduce_once() != 0) changed = 1;
    }
  }
  return changed;
}

// ---- circular patterns ----

int zrv2_prune_circle_point_symmetries_between(zrv2_pattern_class_map& map, ZRV2_g_node* a, ZRV2_g_node* b) {
  // Seeks on circle b the copies, k steps on, of a point of circle a (ep) and of its mirror
  // partner (gp), then a symmetry between those copies whose axis is also k steps on. The roles of
  // a and b differ, as only symmetries found at b's points are released.
  ZRV2_pattern_node* const p = as_pattern(map.pattern());
  std::int32_t k = 0;
  if (p == nullptr || map.relative_offset(a, b, &k) == 0) return 0;
  const std::vector<partner> on_a = partners_of_kind(a, COINCIDENT);
  const std::vector<partner> on_b = partners_of_kind(b, COINCIDENT);
  // The partner list can hold inactive links, so they are counted apart. b has to carry two
  // different points, ep and gp, and fewer than two active coincidences end the search.
  int active_b = 0;
  for (const partner& e : on_b)
    if (e.link->is_active()) ++active_b;
  if (active_b <= 1) return 0;
  ZRV2_g_node* const ca = a->find_centre_point(0);
  ZRV2_g_node* const cb = b->find_centre_point(0);
  int changed = 0;
  for (const partner& pp : on_a) {
    ZRV2_g_node* const pt = pp.node;
    if (!is_kind(pt, kGKindPoint) || !map.is_mapped(pt)) continue;
    for (const symmetry& s : symmetries_of(pt)) {
      // The partner only has to be in the map; it is its copy that must lie on b.
      if (!map.is_mapped(s.partner) || s.axis == nullptr) continue;
      const bool a_centre_on_axis = ca != nullptr && ca->find_coincident_constraint(s.axis, nullptr, nullptr) != 0;
      for (const partner& ep : on_b) {
        std::int32_t k2 = 0;
        // Offsets are compared with same_instance and not with ==, because whole turns do not
        // matter: with six instances, 1 and -5 steps reach the same place.
        if (!is_kind(ep.node, kGKindPoint) || map.relative_offset(pt, ep.node, &k2) == 0 ||
            p->same_instance(k, k2) == 0)
          continue;
        for (const partner& gp : on_b) {
          std::int32_t k3 = 0;
          if (!is_kind(gp.node, kGKindPoint) || one_or_same(gp.node, ep.node)) continue;
          if (map.relative_offset(s.partner, gp.node, &k3) == 0 || p->same_instance(k, k3) == 0) continue;
          for (const symmetry& s2 : symmetries_of(gp.node)) {
            std::int32_t k4 = 0;
            if (!one_or_same(s2.partner, ep.node) || s2.axis == nullptr) continue;
            if (map.relative_offset(s.axis, s2.axis, &k4) == 0 || p->same_instance(k, k4) == 0) continue;
            const bool b_centre_on_axis2 =
                cb != nullptr && cb->find_coincident_constraint(s2.axis, nullptr, nullptr) != 0;
            // A circle is its own mirror image only about a line through its centre, so one of the
            // two centres must be known to lie on its axis.
            if ((a_centre_on_axis || b_centre_on_axis2) && s2.spoke->release_with_status(PRUNED) != 0) changed = 1;
          }
        }
      }
    }
  }
  return changed;
}

int zrv2_prune_circle_point_symmetries(zrv2_pattern_class_map& map) {
  if (symmetric_count(map.pattern()) < 1) return 0;
  int changed = 0;
  for (zrv2_pattern_class_record* r = map.head(); r != nullptr; r = r->next) {
    ZRV2_g_node* const a = r->geometry;
    if (!is_circle_kind(a)) continue;
    // Starting at r visits each pair of records once; both directions are then tried because the
    // call is not symmetric in its circles.
    for (zrv2_pattern_class_record* s = r; s != nullptr; s = s->next) {
      ZRV2_g_node* const b = s->geometry;
      if (!is_circle_kind(b) || one_or_same(b, a)) continue;
      // Relies on related records standing together in the list: the first circle unrelated to a
      // ends the search for a.
      if (map.relative_offset(a, b, nullptr) == 0) break;
      if (zrv2_prune_circle_point_symmetries_between(map, a, b) != 0) changed = 1;
      if (zrv2_prune_circle_point_symmetries_between(map, b, a) != 0) changed = 1;
    }
  }
  return changed;
}

// Two instances of a point are equally far from the pattern's centre, so the axis that mirrors
// them passes through it anyway. Where a coincidence also puts the axis on the centre, the star
// loses one equation.
int zrv2_reduce_axis_through_centre(zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const p = as_pattern(map.pattern());
  if (p == nullptr || symmetric_count(p) < 1) return 0;
  ZRV2_g_node* z = p->reference_node();
  // A reference that is not a point, such as a circle, is replaced by its centre point; without
  // one the rule does not apply.
  if (z != nullptr && !is_kind(z, kGKindPoint)) z = z->find_centre_point(0);
  if (z == nullptr) return 0;
  int changed = 0;
  for (const partner& lp : partners_of_kind(z, COINCIDENT)) {
    if (!is_kind(lp.node, kGKindLine)) continue;
    for (const partner& ax : partners_of_kind(lp.node, AXIS_SYMMETRY)) {
      ZRV2_d_node* const spoke = ax.constraint;
      // Stricter than the other reductions, which also accept state 2.
      if (spoke == nullptr || !star_in_state_3(spoke)) continue;
      ZRV2_g_node* const first = spoke->get_star_first_end();
      ZRV2_g_node* const second = spoke->get_star_second_end();
      if (!is_kind(first, kGKindPoint) || map.relative_offset(first, second, nullptr) == 0) continue;
      if (spoke->star_reduce_once() != 0) changed = 1;
    }
  }
  return changed;
}

int zrv2_prune_pattern_class_offsets(ZRV2_g_node_list* unknown, int patterned) {
  // Leaves before the guard exists, so without patterns no coincidence is woken.
  if (patterned == 0) return 0;
  zrv2_tangent_normal_guard guard(unknown);
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    if (is_kind(g, kGKindLinearPattern) && as_pattern(g) != nullptr) {
      // A fresh map for each pattern, shared by its rules. Whole stars are released first, and the
      // reductions then see the states that are left.
      zrv2_pattern_class_map map(g, zrv2_walk::pool_of(g));
      if (zrv2_prune_mirrored_instances(map) != 0) changed = 1;
      if (zrv2_reduce_stacked_patterns(map) != 0) changed = 1;
      if (zrv2_reduce_axis_across_pattern(map) != 0) changed = 1;
    } else if (as_circular(g) != nullptr) {
      zrv2_pattern_class_map map(g, zrv2_walk::pool_of(g));
      if (zrv2_prune_circle_point_symmetries(map) != 0) changed = 1;
      if (zrv2_reduce_axis_through_centre(map) != 0) changed = 1;
    }
  }
  // Releases the coincidences on the normal way out. What the guard toggles is not reported in the
  // return value, which speaks only for the rules.
  guard.end();
  return changed;
}
