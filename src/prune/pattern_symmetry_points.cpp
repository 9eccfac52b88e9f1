// Symmetry within patterns (a tail rule). A pattern maps each instance onto the next by one step;
// a symmetry between instances that the pattern already carries over, or a coincidence or pattern
// step that a mirror repeats, is implied and released.

#include "prune/pattern_symmetry_points.h"

#include <cstdint>
#include <cstdlib>

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/geometry/star_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/symmetry_link_stack.h"
#include "sets/pattern_node.h"

using namespace zrv2_symmetry_links;

namespace {

ZRV2_pattern_node* pattern_of(ZRV2_g_node* g) { return zrv2_pattern_rules::as_pattern(g); }
// Gives null for a node that is no pattern. For a linear pattern the result is the line that sets
// its direction, for a circular one its centre.
ZRV2_g_node* reference_of(ZRV2_g_node* pattern) {
  ZRV2_pattern_node* const p = pattern_of(pattern);
  return p != nullptr ? p->reference_node() : nullptr;
}
ZRV2_g_node* pattern_at(const Links& links, std::size_t i) { return zrv2_link_pattern_node(links.link(i)); }

// The step from `from` to the far instance of a PATTERN link; false when it is no whole number.
bool step_of(const Links& links, std::size_t i, ZRV2_g_node* from, std::int32_t* out) {
  return zrv2_pattern_rules::step_count(links.constraint(i), from, links.far(i), out);
}

// Leaves the comparison of two steps to the pattern itself. A node that is no pattern has no equal
// steps, so a caller then releases nothing.
bool same_step(ZRV2_g_node* pattern, std::int32_t a, std::int32_t b) {
  ZRV2_pattern_node* const p = pattern_of(pattern);
  return p != nullptr && p->same_step(a, b);
}

// Both halves of the star are still in place.
bool star_whole(ZRV2_d_node* spoke) {
  // State 1 fails the second query and state 2 fails the first, so only a star in state 3 passes
  // both.
  return spoke != nullptr && spoke->star_in_state_1_or_3() != 0 && spoke->star_in_state_2_or_3() != 0;
}

// Answers 1 only when spokes were really released; a null node or one that is no star gives 0, so
// callers can pass on whatever star they found.
int release_star(ZRV2_g_node* star_node) {
  ZRV2_g_node* const s = star_node != nullptr ? star_node->as_star_node() : nullptr;
  return s != nullptr && static_cast<ZRV2_star_node*>(s)->release_spokes(PRUNED) != 0 ? 1 : 0;
}

// A path from `from` to `to` through the pattern: its step and the first pattern star recorded on it.
// The search records the stars as it comes back from `to`, so on a path of several steps that is the
// star of the step that reaches `to` (the oldest entry of the stack).
bool path_through(ZRV2_g_node* from, ZRV2_g_node* to, ZRV2_g_node* pattern, std::int32_t* step, ZRV2_g_node** star) {
  int s = 0;
  ZRV2_stack<ZRV2_g_node> stars;
  if (from->find_constraint_path(to, pattern, &s, nullptr, &stars, 0) == 0) return false;
  *step = s;
  // The star is null when the search found a path but recorded no star on it, so callers must test
  // it before they release it.
  if (star != nullptr) *star = stars.count() > 0 ? stars.at(stars.count() - 1) : nullptr;
  return true;
}

// In a ring of five, offsets that differ by 5 name the same instance: 4 steps forward is 1 step
// back, so both count as neighbours. In the same way 3 is 2 steps back, which is why the next test
// pairs those two. An offset of 0 passes neither test.
bool adjacent_of_five(std::int32_t k) { return std::abs(k) == 1 || std::abs(k) == 4; }
bool apart_of_five(std::int32_t k) { return std::abs(k) == 2 || std::abs(k) == 3; }

// The first line on e (through its coincidences) in p's chain of the map, not of p's class; its
// offset from p goes to *k.
ZRV2_g_node* first_chain_line(const zrv2_pattern_class_map& map, ZRV2_g_node* e, ZRV2_g_node* p, std::int32_t* k) {
  const Links on_e(e, COINCIDENT);
  for (std::size_t i = 0; i < on_e.size(); ++i) {
    ZRV2_g_node* const n = on_e.far(i);
    // The callers take e from the points on p, so p's own class would be met here too and would
    // say nothing about a second instance meeting at e.
    if (!is_line(n) || in_class(n, p)) continue;
    if (map.relative_offset(p, n, k) != 0) return n;
  }
  return nullptr;
}

template <class F>
void for_each_geometry(ZRV2_g_node_list* list, F&& visit) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* node = head;
  do {
    // The successor is read before the visit, so the walk does not depend on what the visitor does
    // to the current node. The loop ends at a null link as well as on return to the head, so ring
    // lists and open lists both work.
    ZRV2_node* const next = node->next;
    if (ZRV2_g_node* const g = node->as_g_node()) visit(g);
    node = next;
  } while (node != nullptr && node != head);
}

}  // namespace

// Works on the figure of a regular pentagon. With p as instance 0, e may be the point it shares
// with instance 1 and the mirror image the point it shares with instance 4. Lines q are then
// instances 2 and 3, and w may be the point those two share. The mirror and the pattern together
// already carry the line through w along the axis direction through the centre, so its coincidence
// with the centre is released.
int zrv2_prune_pattern_symmetry_five_fold(ZRV2_g_node* pattern) {
  ZRV2_pattern_node* const f = pattern_of(pattern);
  // The neighbour tests below count modulo five, so they hold for exactly five instances and no
  // other number.
  if (f == nullptr || !f->is_circular() || f->instance_count() != 5) return 0;
  ZRV2_g_node* const r = f->reference_node();
  const zrv2_pattern_class_map map(pattern, zrv2_walk::pool_of(pattern));
  ZRV2_stack<ZRV2_g_node> lines;
  for (const zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next)
    if (is_line(rec->geometry)) lines.push(rec->geometry);
  int result = 0;
  for (std::size_t i = 0; i < lines.count(); ++i) {
    ZRV2_g_node* const p = lines.at(i);
    const Links on_p(p, COINCIDENT);
    for (std::size_t c = 0; c < on_p.size(); ++c) {
      ZRV2_g_node* const e = on_p.far(c);
      if (!is_point(e)) continue;
      std::int32_t k = 0;
      if (first_chain_line(map, e, p, &k) == nullptr || !adjacent_of_five(k)) continue;
      const Links e_mirrors(e, SYMMETRY);
      for (std::size_t m = 0; m < e_mirrors.size(); ++m) {
        ZRV2_g_node* const image = e_mirrors.far(m);
        // The image has to lie on p as well, so that the mirror swaps two points of one line; a
        // mirror that takes e to some other line says nothing about this figure.
        if (image == nullptr || !lies_on(image, p)) continue;
        std::int32_t km = 0;
        if (first_chain_line(map, image, p, &km) == nullptr || !adjacent_of_five(km)) continue;
        ZRV2_g_node* const y = axis_of(e_mirrors.constraint(m));
        for (std::size_t j = 0; j < lines.count(); ++j) {
          ZRV2_g_node* const q = lines.at(j);
          std::int32_t kq = 0;
          if (map.relative_offset(p, q, &kq) == 0 || !apart_of_five(kq)) continue;
          const Links on_q(q, COINCIDENT);
          for (std::size_t t = 0; t < on_q.size(); ++t) {
            ZRV2_g_node* const w = on_q.far(t);
            if (!is_point(w)) continue;
            std::int32_t kb = 0;
            if (first_chain_line(map, w, q, &kb) == nullptr || !adjacent_of_five(kb)) continue;
            const Links on_w(w, COINCIDENT);
            for (std::size_t u = 0; u < on_w.size(); ++u) {
              ZRV2_g_node* const through = on_w.far(u);
              if (!is_line(through) || !same_direction(through, y)) continue;
              if (prune(coincidence(r, through)) != 0) result = 1;
            }
          }
        }
      }
    }
  }
  return result;
}

// Looks for two mirrored lines of one chain where the second mirror is the first one carried on by
// the pattern. If l2 is 2 steps from l1, then the image m2 must be 2 steps from m1, and o2, where
// l2 meets its axis, 2 steps from o1. Line, image and axis point then all move together, and the
// second star repeats part of the first.
int zrv2_prune_pattern_symmetry_line_stars(ZRV2_g_node* pattern) {
  if (pattern_of(pattern) == nullptr) return 0;
  const zrv2_pattern_class_map map(pattern, zrv2_walk::pool_of(pattern));
  int result = 0;
  for (const zrv2_pattern_class_record* r1 = map.head(); r1 != nullptr; r1 = r1->next) {
    ZRV2_g_node* const l1 = r1->geometry;
    if (!is_line(l1)) continue;
    const Links l1_mirrors(l1, SYMMETRY);
    if (l1_mirrors.empty()) continue;
    // Starting after r1 takes each pair once, so the star of the earlier line stays untouched and
    // the later one gives way.
    for (const zrv2_pattern_class_record* r2 = r1->next; r2 != nullptr; r2 = r2->next) {
      ZRV2_g_node* const l2 = r2->geometry;
      std::int32_t k = 0;
      // This leaves the inner loop instead of skipping one record: it relies on the map keeping
      // the records of a chain together, so the first line without an offset from l1 ends the
      // chain.
      if (map.relative_offset(l1, l2, &k) == 0) break;
      if (!same_direction(l1, l2) && !opposite_direction(l1, l2)) continue;
      const Links l2_mirrors(l2, SYMMETRY);
      if (l2_mirrors.empty()) continue;
      for (std::size_t i = 0; i < l1_mirrors.size(); ++i) {
        ZRV2_g_node* const m1 = l1_mirrors.far(i);
        ZRV2_d_node* const s1 = l1_mirrors.constraint(i);
        if (m1 == nullptr || !map.is_mapped(m1) || !star_whole(s1)) continue;
        ZRV2_g_node* const o1 = l1->common_coincident_point(axis_of(s1));
        if (o1 == nullptr || !map.is_mapped(o1)) continue;
        for (std::size_t j = 0; j < l2_mirrors.size(); ++j) {
          ZRV2_g_node* const m2 = l2_mirrors.far(j);
          ZRV2_d_node* const s2 = l2_mirrors.constraint(j);
          std::int32_t k2 = 0;
          std::int32_t k3 = 0;
          if (m2 == nullptr || map.relative_offset(m1, m2, &k2) == 0 || !same_step(pattern, k, k2)) continue;
          // Asked again for each pairing, because the reduction below can change the star's state
          // and a star that is no longer whole must not be reduced again.
          if (!star_whole(s2)) continue;
          ZRV2_g_node* const o2 = l2->common_coincident_point(axis_of(s2));
          if (o2 == nullptr || map.relative_offset(o1, o2, &k3) == 0 || !same_step(pattern, k, k3)) continue;
          if (s2->star_reduce_by_end_kind() != 0) result = 1;
        }
      }
    }
  }
  return result;
}

// Follows a closed walk from p: mirror to n, s1 steps along the axis to n2, mirror back to w, j
// steps across to e, s1 steps back to l, j steps back to p. With the axis at x = 0 and p at (-2,
// 0), n is (2, 0). One step of 3 along the axis gives n2 (2, 3) and w (-2, 3). Two steps of 1
// across give e (0, 3), one step back gives l (0, 0), and the closing step of -2 reaches p. The
// other links already fix that last one.
int zrv2_prune_pattern_symmetry_point_loop(ZRV2_g_node* p) {
  int result = 0;
  const Links p_mirrors(p, SYMMETRY);
  for (std::size_t i = 0; i < p_mirrors.size(); ++i) {
    ZRV2_g_node* const n = p_mirrors.far(i);
    ZRV2_g_node* const x = axis_of(p_mirrors.constraint(i));
    if (n == nullptr || x == nullptr) continue;
    const Links n_steps(n, PATTERN);
    for (std::size_t a = 0; a < n_steps.size(); ++a) {
      ZRV2_g_node* const v = reference_of(pattern_at(n_steps, a));
      ZRV2_g_node* const n2 = n_steps.far(a);
      std::int32_t s1 = 0;
      if (!same_direction(v, x) || n2 == nullptr || !step_of(n_steps, a, n, &s1)) continue;
      const Links n2_mirrors(n2, SYMMETRY);
      for (std::size_t b = 0; b < n2_mirrors.size(); ++b) {
        ZRV2_g_node* const w = n2_mirrors.far(b);
        // Only a walk through distinct points proves anything. If w fell back on p or n the loop
        // would collapse, and the second mirror has to use the same axis class as the first.
        if (w == nullptr || in_class(w, p) || in_class(w, n) || !in_class(axis_of(n2_mirrors.constraint(b)), x))
          continue;
        const Links w_steps(w, PATTERN);
        for (std::size_t c = 0; c < w_steps.size(); ++c) {
          ZRV2_g_node* const e = w_steps.far(c);
          std::int32_t j = 0;
          if (!opposite_direction(reference_of(pattern_at(w_steps, c)), v) || e == nullptr) continue;
          if (in_class(e, p) || in_class(e, n) || in_class(e, n2) || !step_of(w_steps, c, w, &j)) continue;
          if (in_class(e, w)) continue;
          const Links e_steps(e, PATTERN);
          for (std::size_t d = 0; d < e_steps.size(); ++d) {
            ZRV2_g_node* const l = e_steps.far(d);
            std::int32_t back = 0;
            if (!same_direction(reference_of(pattern_at(e_steps, d)), v) || l == nullptr) continue;
            // The step must undo s1 exactly, and the last one below must undo j; with other values
            // the walk would not come back to p by its own links.
            if (!step_of(e_steps, d, e, &back) || back != -s1) continue;
            const Links l_steps(l, PATTERN);
            for (std::size_t g = 0; g < l_steps.size(); ++g) {
              ZRV2_g_node* const r = l_steps.far(g);
              std::int32_t close = 0;
              if (!in_class(r, p) || !opposite_direction(reference_of(pattern_at(l_steps, g)), v)) continue;
              if (!step_of(l_steps, g, l, &close) || close != -j) continue;
              // Only the star of the closing link goes. The remaining links of the walk have to
              // stay, since they are what implies it.
              if (release_star(l_steps.constraint(g)->get_star_node()) != 0) result = 1;
            }
          }
        }
      }
    }
  }
  return result;
}

// Compares two ways of stating one distance. If p is 1 to the left of the axis and the pattern's
// pitch is 2, its image n is one step on, s = 1. When a line u through p, parallel to the axis, is
// mirrored to b and the same pattern also takes u to b in one step, the step is already given by
// the lines and the point's pattern star is released.
int zrv2_prune_pattern_symmetry_point_stars(ZRV2_g_node* p) {
  const Links p_mirrors(p, SYMMETRY);
  const Links p_steps(p, PATTERN);
  const Links on_p(p, COINCIDENT);
  if (p_mirrors.empty() || p_steps.empty() || on_p.empty()) return 0;
  int result = 0;
  for (std::size_t i = 0; i < p_mirrors.size(); ++i) {
    ZRV2_d_node* const spoke = p_mirrors.constraint(i);
    ZRV2_g_node* const n = p_mirrors.far(i);
    ZRV2_g_node* const x = axis_of(spoke);
    if (!star_whole(spoke) || n == nullptr || x == nullptr) continue;
    for (std::size_t c = 0; c < p_steps.size(); ++c) {
      ZRV2_g_node* const f = pattern_at(p_steps, c);
      // The header's wording shows that opposite_direction stands for lines at right angles: the
      // pattern must run across the axis, as only then can one of its steps lead from p to its
      // mirror image.
      if (f == nullptr || f->kind() != kGKindLinearPattern || !opposite_direction(reference_of(f), x)) continue;
      // The step from P to its mirror image N, and the pattern star to retire.
      std::int32_t s = 0;
      ZRV2_g_node* star = nullptr;
      // The image may be a direct instance of p, whose own star is then the one to retire, or it
      // may be reached over several steps, where the star of the step arriving at n is taken.
      if (in_class(p_steps.far(c), n)) {
        if (!step_of(p_steps, c, p, &s)) continue;
        star = p_steps.constraint(c)->get_star_node();
      } else if (!path_through(p, n, f, &s, &star)) {
        continue;
      }
      bool next_step = false;
      for (std::size_t k = 0; k < on_p.size() && !next_step; ++k) {
        ZRV2_g_node* const u = on_p.far(k);
        if (!is_line(u) || !same_direction(u, x)) continue;
        const Links u_mirrors(u, SYMMETRY);
        for (std::size_t m = 0; m < u_mirrors.size() && !next_step; ++m) {
          ZRV2_d_node* const u_spoke = u_mirrors.constraint(m);
          ZRV2_g_node* const b = u_mirrors.far(m);
          if (u_spoke->star_in_state_1_or_3() == 0 || !in_class(axis_of(u_spoke), x) || b == nullptr) continue;
          const Links u_steps(u, PATTERN);
          for (std::size_t t = 0; t < u_steps.size() && !next_step; ++t) {
            // The very same pattern node is required, because steps of two different patterns
            // cannot be compared.
            if (pattern_at(u_steps, t) != f) continue;
            std::int32_t s2 = 0;
            if (in_class(u_steps.far(t), b)) {
              if (!step_of(u_steps, t, u, &s2)) continue;
            } else if (!path_through(u, b, f, &s2, nullptr)) {
              continue;
            }
            if (!same_step(f, s, s2) || star == nullptr) continue;
            if (release_star(star) != 0) result = 1;
            // Set even when nothing was released: the matching line has been found, and this ends
            // the three inner loops so that one pattern link is dealt with once.
            next_step = true;
          }
        }
      }
    }
  }
  return result;
}

int zrv2_prune_pattern_symmetry_point_partner(ZRV2_g_node* p) {
  const Links p_mirrors(p, SYMMETRY);
  const Links p_steps(p, PATTERN);
  if (p_mirrors.empty() || p_steps.empty()) return 0;
  int result = 0;
  for (std::size_t i = 0; i < p_mirrors.size(); ++i) {
    ZRV2_d_node* const spoke = p_mirrors.constraint(i);
    ZRV2_g_node* const n = p_mirrors.far(i);
    ZRV2_g_node* const x = axis_of(spoke);
    if (!star_whole(spoke) || n == nullptr || x == nullptr) continue;
    for (std::size_t c = 0; c < p_steps.size(); ++c) {
      ZRV2_d_node* const step = p_steps.constraint(c);
      ZRV2_g_node* const f = pattern_at(p_steps, c);
      if (f == nullptr || f->kind() != kGKindLinearPattern || !opposite_direction(reference_of(f), x)) continue;
      // The mirror image N is P's own instance across the axis: the mirror already puts N on the
      // pattern's line through P, so only the pattern's step along it is left to say.
      if (!in_class(p_steps.far(c), n) || !star_whole(step)) continue;
      if (step->star_reduce_once() != 0) result = 1;
    }
  }
  return result;
}

// Rests on the fact that a shift along the axis and the mirror can be swapped. With the axis at x
// = 0, z at (2, 0) and a pattern step of 5 upwards, z2 is (2, 5), h is (-2, 0) and t is (-2, 5).
// So h to t is the same step s as k to k2, and anything that states it again is released: a
// pattern step, a shared line along the pattern, or a crossing line with its own instance.
int zrv2_prune_pattern_symmetry_circle(ZRV2_g_node* k) {
  ZRV2_g_node* const z = k->find_centre_point(0);
  if (z == nullptr) return 0;
  const Links z_mirrors(z, SYMMETRY);
  if (z_mirrors.empty()) return 0;
  int result = 0;
  const Links k_steps(k, PATTERN);
  for (std::size_t i = 0; i < k_steps.size(); ++i) {
    ZRV2_g_node* const k2 = k_steps.far(i);
    ZRV2_g_node* const z2 = k2 != nullptr ? k2->find_centre_point(0) : nullptr;
    ZRV2_g_node* const f = pattern_at(k_steps, i);
    std::int32_t s = 0;
    if (z2 == nullptr || f == nullptr || f->kind() != kGKindLinearPattern || !step_of(k_steps, i, k, &s)) continue;
    ZRV2_g_node* const v = reference_of(f);
    for (std::size_t m = 0; m < z_mirrors.size(); ++m) {
      ZRV2_g_node* const y = axis_of(z_mirrors.constraint(m));
      ZRV2_g_node* const h = z_mirrors.far(m);
      // The axis must be parallel to the pattern's direction. Across the axis the mirror would
      // turn the step round, and h to t would no longer equal s.
      if (!same_direction(y, v) || h == nullptr) continue;
      ZRV2_g_node* const t = zrv2_find_mirror_image(z2, y, 0, nullptr);
      if (t == nullptr) continue;
      // The image's own pattern step from H.
      const Links h_steps(h, PATTERN);
      for (std::size_t j = 0; j < h_steps.size(); ++j) {
        std::int32_t sh = 0;
        if (!in_class(h_steps.far(j), t) || pattern_at(h_steps, j) != f) continue;
        if (!step_of(h_steps, j, h, &sh) || !same_step(f, sh, s)) continue;
        ZRV2_d_node* const implied = h_steps.constraint(j);
        if (prune(implied) != 0) result = 1;
        zrv2_mirror_prune_same_kind_at(implied, k->context, nullptr, nullptr);
      }
      // A line along the pattern through H and the image.
      ZRV2_d_node* c1 = nullptr;
      ZRV2_d_node* c2 = nullptr;
      ZRV2_g_node* const l = zrv2_common_coincident_line(h, t, &c1, &c2);
      if (l != nullptr && same_direction(l, v) && c1 != nullptr) {
        // Of the two coincidences that tie h and t to the line only c1 is released here; c2 is
        // merely handed on to the mirror call.
        if (prune(c1) != 0) result = 1;
        zrv2_mirror_prune_same_kind_at(c1, k->context, c2, nullptr);
      }
      // A line across the pattern through H or Z whose pattern image passes through T or Z2.
      ZRV2_stack<ZRV2_h_node> around;
      h->collect_constraints_of_kind(COINCIDENT, around);
      z->collect_constraints_of_kind(COINCIDENT, around);
      for (std::size_t a = 0; a < around.count(); ++a) {
        ZRV2_d_node* const entry = zrv2_walk::constraint_of(around.at(a));
        ZRV2_g_node* const across = zrv2_walk::far_node(around.at(a));
        // The stack was filled before this loop, and releases made for earlier entries may have
        // closed one still waiting in it, so each is checked when its turn comes.
        if (!is_active(entry) || !is_line(across) || !opposite_direction(across, v)) continue;
        const Links a_steps(across, PATTERN);
        for (std::size_t b = 0; b < a_steps.size(); ++b) {
          ZRV2_g_node* const q = a_steps.far(b);
          ZRV2_d_node* on_image = coincidence(q, t);
          // The crossing line's instance may pass through either t or z2, just as the line itself
          // was collected from h or z. In the example above, the line y = 0 and its instance y = 5
          // meet both pairs.
          if (on_image == nullptr) on_image = coincidence(q, z2);
          std::int32_t sa = 0;
          if (on_image == nullptr || pattern_at(a_steps, b) != f) continue;
          if (!step_of(a_steps, b, across, &sa) || !same_step(f, sa, s)) continue;
          if (prune(entry) != 0) result = 1;
          zrv2_mirror_prune_same_kind_at(entry, k->context, on_image, nullptr);
          // The entry has been dealt with, so further instances of the same line must not release
          // it again.
          break;
        }
      }
    }
  }
  return result;
}

int zrv2_prune_pattern_symmetry_points(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                       ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->patterned == 0 || counts->symmetrics == 0 || unknown == nullptr ||
      unknown->head == nullptr || context == nullptr)
    return 0;
  int result = 0;
  for_each_geometry(unknown, [&](ZRV2_g_node* g) {
    ZRV2_pattern_node* const f = g->kind() == kGKindCircularPattern ? pattern_of(g) : nullptr;
    if (f == nullptr || f->instance_count() == 0) return;
    result |= zrv2_prune_pattern_symmetry_five_fold(g);
    // This rule sets one mirror against another, so it needs at least two symmetries in the model.
    if (counts->symmetrics > 1) result |= zrv2_prune_pattern_symmetry_line_stars(g);
  });
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  // Without a free flag the visited geometries cannot be marked, so the point and circle rules are
  // skipped and the result of the circular patterns is returned as it stands.
  if (mark.bit() == 0) return result;
  for_each_geometry(unknown, [&](ZRV2_g_node* g) {
    if (mark.is_marked(g) || !(is_point(g) || is_circle(g))) return;
    // Marks the whole identity group before the rules run, so that geometries of one group are
    // handled once, through the first member met.
    g->mark_identity_group(mark, nullptr, nullptr);
    if (is_point(g)) {
      result |= zrv2_prune_pattern_symmetry_point_loop(g);
      result |= zrv2_prune_pattern_symmetry_point_stars(g);
      result |= zrv2_prune_pattern_symmetry_point_partner(g);
    } else {
      result |= zrv2_prune_pattern_symmetry_circle(g);
    }
  });
  return result != 0 ? 1 : 0;
}
