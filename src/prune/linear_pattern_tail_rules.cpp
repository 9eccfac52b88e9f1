// Tail rules of linear patterns (T05, T06, T41, T67): a row of circles touching one line along the
// pattern, two linear patterns relating the same points, linear patterns that are turned copies of
// one another under a circular pattern, and a distance between instance points that fixes the step.

#include <cstdint>
#include <vector>

#include "manager/auto_flag.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/r_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "sets/patt2d_value_nodes.h"

using namespace zrv2_pattern_rules;

namespace {

// A null left side matches nothing, so callers can pass a star end or a found node here without
// testing it first.
bool one_or_same(ZRV2_g_node* a, ZRV2_g_node* b) { return a != nullptr && (a == b || same_identity(a, b)); }

// Both tests together leave only state 3, the one state they share. A spoke without a star node
// fails as well.
bool full_star(ZRV2_d_node* spoke) {
  ZRV2_star_node* const s = star_of(spoke);
  return s != nullptr && s->in_state_2_or_3() != 0 && s->in_state_1_or_3() != 0;
}

// Null both for a node that is no pattern and for a pattern without a reference, so callers make
// one test before comparing directions.
ZRV2_g_node* direction_of(ZRV2_g_node* pattern) {
  ZRV2_pattern_node* const p = as_pattern(pattern);
  return p != nullptr ? p->reference_node() : nullptr;
}

}  // namespace

// ---- T05 ----

int zrv2_prune_tangent_circle_rows(zrv2_pattern_class_map& map) {
  // Looks for two circles touching a line T at points X and U that lie k pattern steps apart. When
  // the first centre O1 is on a mapped line HL and the second centre O2 is on the line k steps
  // from HL, O2's coincidence on that line follows from the pattern and is released.
  ZRV2_g_node* const pattern = map.pattern();
  ZRV2_g_node* const direction = direction_of(pattern);
  ZRV2_model_statistics* const counts = pattern != nullptr ? pattern->global_data : nullptr;
  if (direction == nullptr || counts == nullptr || counts->circles < 2) return 0;
  int changed = 0;
  for (zrv2_pattern_class_record* r = map.head(); r != nullptr; r = r->next) {
    ZRV2_g_node* const x = r->geometry;
    if (!is_kind(x, kGKindPoint)) continue;
    for (const partner& c1p : partners_of_kind(x, COINCIDENT)) {
      ZRV2_g_node* const c1 = c1p.node;
      ZRV2_g_node* const o1 = is_circle_kind(c1) ? c1->find_centre_point(0) : nullptr;
      // The rule ends by comparing lines through the two centres, so a centre with no coincidence
      // can be dropped before the deeper loops.
      if (o1 == nullptr || partners_of_kind(o1, COINCIDENT).empty()) continue;
      for (const partner& tp : partners_of_kind(c1, TANGENT)) {
        ZRV2_g_node* const t = tp.node;
        ZRV2_d_node* on_line = nullptr;
        // The pattern must run along T: only then does a step carry T onto itself and keep the
        // tangency comparable from one instance to the next.
        if (!is_kind(t, kGKindLine) || t->same_direction_class(direction) == 0) continue;
        // X lies on both C1 and T, which are tangent, so X is their touching point. The
        // coincidence found here is kept in on_line because the release below rests on it.
        if (x->find_coincident_constraint(t, &on_line, nullptr) == 0) continue;
        // Starting after r takes each pair of records once. U needs no coincidence test with T: it
        // is an image of X along T's own direction.
        for (zrv2_pattern_class_record* u = r->next; u != nullptr; u = u->next) {
          if (!is_kind(u->geometry, kGKindPoint)) continue;
          std::int32_t k = 0;
          // A missing offset ends the walk over U instead of skipping one record, so the result
          // depends on the order in which the map holds its records.
          if (map.relative_offset(x, u->geometry, &k) == 0) break;
          if (same_identity(u->geometry, x)) continue;
          for (const partner& c2p : partners_of_kind(u->geometry, COINCIDENT)) {
            ZRV2_g_node* const c2 = c2p.node;
            if (!is_circle_kind(c2) || same_identity(c2, c1)) continue;
            if (zrv2_find_tangent_in_class(c2, t, nullptr, nullptr) == 0) continue;
            ZRV2_g_node* const o2 = c2->find_centre_point(0);
            if (o2 == nullptr || partners_of_kind(o2, COINCIDENT).empty()) continue;
            for (const partner& hp : partners_of_kind(o1, COINCIDENT)) {
              ZRV2_g_node* const hl = hp.node;
              if (!is_kind(hl, kGKindLine) || same_identity(hl, t) || hl->opposite_direction_class(t) == 0) continue;
              if (!map.is_mapped(hl)) continue;
              for (const partner& kp : partners_of_kind(o2, COINCIDENT)) {
                std::int32_t m = 0;
                // The list was gathered before this loop, and a release or mirror pruning in an
                // earlier round may have ended the link since.
                if (!is_kind(kp.node, kGKindLine) || !kp.link->is_active()) continue;
                if (map.relative_offset(hl, kp.node, &m) == 0 || m != k) continue;
                if (kp.constraint == nullptr || kp.constraint->release_with_status(PRUNED) == 0) continue;
                changed = 1;
                // Collects the constraints the release was derived from: X on T, O1 on HL and C1
                // tangent to T. Mirror pruning receives them with the released one, and only after
                // the release has succeeded.
                ZRV2_stack<ZRV2_node> start;
                if (on_line != nullptr) start.push(on_line);
                if (hp.constraint != nullptr) start.push(hp.constraint);
                if (tp.constraint != nullptr) start.push(tp.constraint);
                zrv2_mirror_prune_same_kind(kp.constraint, &start, pattern->context, 1);
              }
            }
          }
        }
      }
    }
  }
  return changed;
}

int zrv2_prune_linear_pattern_members(ZRV2_g_node_list* unknown) {
  ZRV2_model_statistics* const counts = counts_of(unknown);
  if (counts == nullptr || counts->patterned == 0) return 0;
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    if (!is_kind(g, kGKindLinearPattern) || as_pattern(g) == nullptr) continue;
    // Offsets count steps of one pattern, so each linear pattern gets a map of its own.
    zrv2_pattern_class_map map(g, zrv2_walk::pool_of(g));
    if (zrv2_prune_tangent_circle_rows(map) != 0) changed = 1;
  }
  return changed;
}

// ---- T06 ----

int zrv2_prune_ratio_implied_stars(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_star_node* skipped, std::int32_t o,
                                   std::int32_t w) {
  // The caller has found one pair of geometries that is o steps apart in P and w steps apart in Q,
  // which fixes the ratio of the two step lengths. Each other star of Q is released when its two
  // ends are also related by P at that same ratio.
  int changed = 0;
  for (const partner& sp : partners_of_kind(q, PATTERN)) {
    ZRV2_d_node* const s = sp.constraint;
    // The skipped star is the one that established w. Releasing it would take away the ratio the
    // other releases rest on.
    if (s == nullptr || star_of(s) == skipped) continue;
    ZRV2_g_node* const a2 = s->get_star_first_end();
    ZRV2_g_node* const b2 = s->get_star_second_end();
    std::int32_t steps_q = 0;
    if (a2 == nullptr || b2 == nullptr || !step_count(s, a2, b2, &steps_q)) continue;
    const std::vector<partner> at_a2 = partners_of_kind(a2, PATTERN);
    // The star S itself is among these partners, so a single entry means no star of P can be
    // there.
    if (at_a2.size() <= 1) continue;
    for (const partner& l : at_a2) {
      if (!one_or_same(l.node, b2) || !one_or_same(zrv2_link_pattern_node(l.link), p)) continue;
      std::int32_t h = 0;
      if (!step_count(l.constraint, a2, l.node, &h)) continue;
      // With o = 2 and w = 4, one step of P is as long as two of Q. A star of 6 steps in Q whose
      // ends are h = 3 steps apart in P gives 2 * 6 = 4 * 3 and is implied. The products are
      // formed in 64 bits because two 32-bit counts can overflow.
      if (static_cast<std::int64_t>(o) * steps_q != static_cast<std::int64_t>(w) * h) continue;
      if (release_star(s, PRUNED) != 0) changed = 1;
      // One matching relation in P is enough, and S must not be released a second time.
      break;
    }
  }
  return changed;
}

int zrv2_prune_linear_pattern_pairs(ZRV2_g_node_list* unknown) {
  ZRV2_model_statistics* const counts = counts_of(unknown);
  if (counts == nullptr || counts->linear_patterns <= 1) return 0;
  const auto nodes = geometries_of(unknown);
  ZRV2_auto_reset_flag m(zrv2_walk::pool_of(nodes[0]));
  if (!zrv2_walk::usable(m)) return 0;
  int changed = 0;
  for (ZRV2_g_node* p : nodes) {
    if (!is_kind(p, kGKindLinearPattern) || m.is_marked(p)) continue;
    // Marks the patterns identical to P too, so that an identity group is handled once, through
    // its first member.
    p->mark_identity_group(m, nullptr, nullptr);
    for (const partner& sp : partners_of_kind(p, PATTERN)) {
      ZRV2_d_node* const s = sp.constraint;
      if (s == nullptr || !full_star(s)) continue;
      ZRV2_g_node* const a = s->get_star_first_end();
      ZRV2_g_node* const b = s->get_star_second_end();
      std::int32_t o = 0;
      if (!is_kind(a, kGKindPoint) || b == nullptr || !step_count(s, a, b, &o)) continue;
      const std::vector<partner> at_b = partners_of_kind(b, PATTERN);
      if (at_b.size() <= 1) continue;
      for (const partner& l : at_b) {
        if (l.constraint == nullptr || !full_star(l.constraint) || !one_or_same(l.node, a)) continue;
        ZRV2_g_node* const q = zrv2_link_pattern_node(l.link);
        if (q == nullptr || one_or_same(q, p)) continue;
        ZRV2_g_node* const dp = direction_of(p);
        ZRV2_g_node* const dq = direction_of(q);
        // Step counts of two patterns can be set in a ratio only when both run in the same
        // direction class.
        if (dp == nullptr || dq == nullptr || (dp != dq && dp->same_direction_class(dq) == 0)) continue;
        // This second star between A and B is reduced, not released, and is then passed on as the
        // one to skip. It exists because full_star has already accepted its spoke.
        ZRV2_star_node* const s2 = star_of(l.constraint);
        if (s2->reduce_once() != 0) changed = 1;
        std::int32_t w = 0;
        // Counted from A's side to B, as o was, so that the signs of o and w agree.
        if (!step_count(l.constraint, l.node, b, &w)) continue;
        if (zrv2_prune_ratio_implied_stars(p, q, s2, o, w) != 0) changed = 1;
      }
    }
  }
  return changed;
}

// ---- T67 ----

int zrv2_distance_to_pattern_value(ZRV2_pattern_node* p, ZRV2_r_node_list* list) {
  // Turns one distance between two instance points into a value for the pattern step. The mark has
  // two uses: it keeps a point shared by several stars from being listed twice, and later tells
  // whether the far end of a distance is an instance point as well.
  ZRV2_auto_reset_flag m(zrv2_walk::pool_of(p));
  if (!zrv2_walk::usable(m)) return 0;
  std::vector<ZRV2_g_node*> points;
  for (const partner& sp : partners_of_kind(p, PATTERN)) {
    ZRV2_d_node* const s = sp.constraint;
    ZRV2_g_node* const a = s != nullptr ? s->get_star_first_end() : nullptr;
    ZRV2_g_node* const b = s != nullptr ? s->get_star_second_end() : nullptr;
    if (!is_kind(a, kGKindPoint) || !is_kind(b, kGKindPoint)) continue;
    for (ZRV2_g_node* g : {a, b})
      if (!m.is_marked(g)) {
        m.mark(g);
        points.push_back(g);
      }
  }
  for (std::size_t i = points.size(); i-- > 0;) {
    ZRV2_g_node* const n = points[i];
    for (const partner& dp : partners_of_kind(n, DISTANCE)) {
      ZRV2_d_node* const d = dp.constraint;
      ZRV2_g_node* const q = dp.node;
      if (d == nullptr || !is_kind(q, kGKindPoint) || !m.is_marked(q)) continue;
      // Distances that are rigid, belong to an equality group or have a variable link are left in
      // place; only a plain one may give up its value to the pattern.
      if (d->test_flag(ZRV2_d_node::kRigidDimension) || zrv2_is_equal_distance_member(d) || d->has_variable_link() != 0)
        continue;
      int k = 0;
      // A chain of no steps would leave the value dimension nothing to divide by.
      if (n->find_constraint_path(q, p, &k, nullptr, nullptr, 0) == 0 || k == 0) continue;
      // The value node is made only after the release has taken effect, so a distance that stays
      // active is not counted a second time through the pattern.
      if (d->release_with_status(PRUNED) == 0) continue;
      // A distance has no sign, so k takes the sign of the pattern value. With k = -3 and a value
      // of 5 the product is negative and k becomes 3; with a value of -5, k stays -3.
      if (static_cast<double>(k) * p->pattern_value() < 0.0) k = -k;
      auto* const value = new ZRV2_int_patt_val_r_node(p, d, list, k, PATTERN_VALUE);
      value->reset_for_evaluation(0);
      // The first distance converted ends the search, so a call makes at most one value node.
      return 1;
    }
  }
  return 0;
}

int zrv2_prune_pattern_values(ZRV2_g_node_list* unknown, ZRV2_r_node_list* internal_r, int patterned) {
  if (patterned == 0 || internal_r == nullptr) return 0;
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    if (!is_kind(g, kGKindLinearPattern) || g->as_linear_pattern_node() == nullptr) continue;
    auto* const p = static_cast<ZRV2_linear_pattern_node*>(g->as_linear_pattern_node());
    if (p->status_owner != nullptr) continue;  // made for a two-dimensional pattern
    if (zrv2_distance_to_pattern_value(p, internal_r) != 0) changed = 1;
  }
  return changed;
}

// ---- T41 ----

namespace {

// Mode 1 takes states 2 and 3, any other mode takes 1 and 3. A star in state 3 therefore takes
// part in both passes.
bool in_mode(ZRV2_d_node* spoke, int mode) {
  ZRV2_star_node* const s = star_of(spoke);
  if (s == nullptr) return false;
  return mode == 1 ? s->in_state_2_or_3() != 0 : s->in_state_1_or_3() != 0;
}

}  // namespace

// Returns the node reached from g by k steps of the pattern, or null when the active links do not
// lead there. A null g also gives null, so the result of one search can be fed straight into the
// next.
ZRV2_g_node* zrv2_find_pattern_image(ZRV2_g_node* g, ZRV2_g_node* pattern, std::int32_t k, ZRV2_star_node* avoided,
                                     int mode) {
  ZRV2_pin_hub* const hub = as_pattern(pattern);
  if (g == nullptr || hub == nullptr) return nullptr;
  if (k == 0) return g;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(g));
  if (!zrv2_walk::usable(mark)) return nullptr;
  // Breadth first over the pattern's stars of the mode's state (and identity links), each node once.
  struct reached {
    ZRV2_g_node* node;
    std::int32_t offset;
  };
  std::vector<reached> work{{g, 0}};
  mark.mark(g);
  for (std::size_t i = 0; i < work.size(); ++i) {
    // Copied, not referenced: push_back in the lambda below may move the vector's storage while r
    // is still in use.
    const reached r = work[i];
    ZRV2_g_node* found = nullptr;
    zrv2_walk::for_active_links(r.node->end_links, [&](ZRV2_h_node* link) {
      // The link walk is not stopped from here, so once an image is found the remaining links are
      // passed over.
      if (found != nullptr) return;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr) return;
      ZRV2_g_node* next = nullptr;
      std::int32_t step = 0;
      // An identity link leads to another node at the same place, so it is followed with a step of
      // 0.
      if (zrv2_walk::is_identity(d)) {
        // The avoided star is left out so that an image can be shown to exist without the star
        // under test.
        next = zrv2_walk::far_node(link);
      } else if (d->kind == PATTERN && zrv2_link_pattern_node(link) == pattern && star_of(d) != avoided &&
                 in_mode(d, mode)) {
        next = link->star_partner();
        if (next == nullptr || !step_count(d, r.node, next, &step)) return;
      } else {
        return;
      }
      if (next == nullptr || mark.is_marked(next)) return;
      const std::int64_t offset = static_cast<std::int64_t>(r.offset) + step;
      // Checked before marking, so a node dropped for an offset beyond 32 bits can still be
      // reached along another path.
      if (offset > INT32_MAX || offset < INT32_MIN) return;
      mark.mark(next);
      // The pattern decides whether the two counts mean the same instance, so offset and k need
      // not be equal.
      if (hub->same_instance(static_cast<std::int32_t>(offset), k) != 0) {
        found = next;
        return;
      }
      work.push_back({next, static_cast<std::int32_t>(offset)});
    });
    if (found != nullptr) return found;
  }
  return nullptr;
}

// F takes A to B by steps_b steps of Y. The test looks for a row of one linear pattern through A
// whose turned copy is a row of another through B, found without F. When a second spoke of the
// first row fits the same turn, F is reduced. F must not be null.
void zrv2_linear_pattern_row_test(const std::vector<ZRV2_g_node*>& linear, ZRV2_g_node* y, ZRV2_d_node* f, int mode) {
  ZRV2_g_node* const a = f->get_star_first_end();
  ZRV2_g_node* const b = f->get_star_second_end();
  ZRV2_star_node* const fstar = star_of(f);
  std::int32_t steps_b = 0;
  if (a == nullptr || b == nullptr || fstar == nullptr || !step_count(f, a, b, &steps_b)) return;
  for (ZRV2_g_node* l1 : linear) {
    const std::vector<partner> spokes = partners_of_kind(l1, PATTERN);
    for (std::size_t h = 0; h < spokes.size(); ++h) {
      ZRV2_d_node* const p = spokes[h].constraint;
      if (p == nullptr || !in_mode(p, mode)) continue;
      ZRV2_g_node* const p1 = p->get_star_first_end();
      ZRV2_g_node* const p2 = p->get_star_second_end();
      ZRV2_g_node* m = nullptr;
      if (one_or_same(p1, a)) m = p2;
      else if (one_or_same(p2, a)) m = p1;
      if (m == nullptr) continue;
      // M is w steps from A along L1, and U is M turned as F turns A. F itself is avoided here,
      // since otherwise it would help to prove its own redundancy.
      ZRV2_g_node* const u = zrv2_find_pattern_image(m, y, steps_b, fstar, mode);
      std::int32_t w = 0;
      // The count starts at A's side whichever end of the spoke that is, so w has the right sign
      // when it is applied to B.
      if (u == nullptr || !step_count(p, one_or_same(p1, a) ? p1 : p2, m, &w)) continue;
      for (ZRV2_g_node* e : linear) {
        if (e == l1) continue;
        // Closes the figure: if L1 takes A to M in 2 steps, then 2 steps of E from B must arrive
        // at U, the turned M.
        ZRV2_g_node* const g = zrv2_find_pattern_image(b, e, w, nullptr, mode);
        if (g == nullptr || !one_or_same(g, u)) continue;
        if (mode == 1) {
          ZRV2_g_node* const d1 = direction_of(l1);
          ZRV2_g_node* const d2 = direction_of(e);
          ZRV2_stack<ZRV2_g_node> stars;
          int s = 0;
          // In mode 1 the directions of the two linear patterns may be related by Y over the same
          // steps_b. Then one star on that path, the last in the stack that is in state 2 or 3, is
          // reduced.
          if (d1 != nullptr && d2 != nullptr && d1->find_constraint_path(d2, y, &s, nullptr, &stars, 0) != 0 &&
              s == steps_b) {
            for (std::size_t i = stars.count(); i-- > 0;) {
              ZRV2_g_node* const st = stars.at(i) != nullptr ? stars.at(i)->as_star_node() : nullptr;
              auto* const star = st != nullptr ? static_cast<ZRV2_star_node*>(st) : nullptr;
              if (star == nullptr || star->in_state_2_or_3() == 0) continue;
              star->reduce_once();
              break;
            }
          }
        }
        // Only spokes before h are tried, so two spokes of L1 are paired once, with the later one
        // as P.
        for (std::size_t i = 0; i < h; ++i) {
          ZRV2_d_node* const q = spokes[i].constraint;
          if (q == nullptr || !in_mode(q, mode)) continue;
          ZRV2_g_node* const kq = q->get_star_first_end();
          ZRV2_g_node* const nq = q->get_star_second_end();
          // A spoke joining A and M again repeats P and gives no second, independent match.
          if ((one_or_same(kq, a) && one_or_same(nq, m)) || (one_or_same(kq, m) && one_or_same(nq, a))) continue;
          std::int32_t s = 0;
          if (kq == nullptr || nq == nullptr || !step_count(q, kq, nq, &s)) continue;
          ZRV2_g_node* const k1 = zrv2_find_pattern_image(kq, y, steps_b, fstar, mode);
          ZRV2_g_node* const n1 = zrv2_find_pattern_image(nq, y, steps_b, fstar, mode);
          ZRV2_g_node* const k2 = zrv2_find_pattern_image(k1, e, s, nullptr, mode);
          // The spoke's two ends are turned by Y, and s steps of E from the first image must
          // arrive at the second. This confirms the turn on a pair other than A and M.
          if (n1 == nullptr || k2 == nullptr || !one_or_same(n1, k2)) continue;
          if (mode == 0) fstar->reduce_by_end_kind();
          else fstar->reduce_once();
        }
      }
    }
  }
}

int zrv2_prune_linear_pattern_rows(ZRV2_g_node_list* unknown, int patterned) {
  // The rule needs two linear patterns and a circular one, so fewer than three patterns cannot
  // satisfy it.
  if (patterned <= 2) return 0;
  std::vector<ZRV2_g_node*> linear, circular;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    if (is_kind(g, kGKindLinearPattern) && as_pattern(g) != nullptr) linear.push_back(g);
    if (as_circular(g) != nullptr) circular.push_back(g);
  }
  if (linear.size() < 2 || circular.empty()) return 0;
  for (ZRV2_g_node* y : circular) {
    const std::vector<partner> spokes = partners_of_kind(y, PATTERN);
    if (spokes.size() <= 2) continue;
    for (const partner& f : spokes) {
      if (f.constraint == nullptr) continue;
      if (f.constraint->star_in_state_2_or_3() != 0) zrv2_linear_pattern_row_test(linear, y, f.constraint, 1);
      // The state is read again after the mode 1 test, which may have reduced this star. A star
      // still in state 3 goes through both modes.
      if (f.constraint->star_in_state_1_or_3() != 0) zrv2_linear_pattern_row_test(linear, y, f.constraint, 0);
    }
  }
  return 0;
}
