// Point closure passes and the tail walk that runs every closure pass once per identity cluster:
// a hexagon whose opposite sides are parallel and whose main diagonals are parallel to sides, and a
// ladder of rungs parallel to one line that closes back to its start. In both the last incidence of
// the figure is implied and is released PRUNED, with its mirror images.

#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "foundation/containers/short_list.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/typed_node_lists.h"
#include "prune/closure_passes.h"
#include "prune/closure_passes_common.h"
#include "prune/kind_census.h"
#include "prune/over_definition_rules.h"

using namespace zrv2_closure;
using zrv2_walk::pool_of;
using zrv2_walk::usable;

namespace {

// At least three coincidences, and three LINEs of pairwise different identity classes among the far
// ends of the unprotected ones (a class that is not positive always counts as different).
bool on_three_lines(const Incidences& links, bool take_protected) {
  if (links.size() < 3) return false;
  int taken = 0;
  int classes[2] = {0, 0};
  for (const Incidence& c : links) {
    if (!take_protected && is_protected(c.d)) continue;
    if (!is_line(c.far)) continue;
    const int k = c.far->identity_class;
    bool differs = true;
    for (int i = 0; i < taken && i < 2; ++i)
      if (k > 0 && classes[i] == k) differs = false;
    if (!differs) continue;
    if (taken < 2) classes[taken] = k;
    if (++taken == 3) return true;
  }
  return false;
}

bool on_three_lines(ZRV2_g_node* g) { return on_three_lines(coincidences(g), false); }

// The unprotected COINCIDENT links of p to LINEs, when p has more than two coincidences.
Incidences lines_through(ZRV2_g_node* p) {
  Incidences out;
  const Incidences all = coincidences(p);
  if (all.size() <= 2) return out;
  for (const Incidence& c : all)
    if (!is_protected(c.d) && is_line(c.far)) out.push_back(c);
  return out;
}

// The far end L of the link must be a LINE of direction class a; the first coincidence Q of L (not of
// one class with n) for which the line through Q and n has direction class k gives L, Q and the
// COINCIDENT L-Q.
bool find_line_step(const Incidence& link, int a, ZRV2_g_node* n, int k, ZRV2_g_node** line, ZRV2_g_node** q,
                    ZRV2_d_node** d) {
  ZRV2_g_node* const l = link.far;
  if (!is_line(l) || l->direction_class != a) return false;
  for (const Incidence& c : coincidences(l)) {
    if (one_class(c.far, n)) continue;
    ZRV2_g_node* const through = line_through(c.far, n);
    if (through == nullptr || through->direction_class != k) continue;
    *line = l;
    *q = c.far;
    *d = c.d;
    return true;
  }
  return false;
}

// Over a's LINE coincidences, the first line that holds a coincidence of b (by class) gives the
// COINCIDENT a-line and the COINCIDENT b-(that coincidence).
bool common_line_links(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** at_a, ZRV2_d_node** at_b) {
  const Incidences of_b = coincidences(b);
  for (const Incidence& c : coincidences(a)) {
    if (!is_line(c.far) || c.far->identity_class <= 0) continue;
    for (const Incidence& e : of_b) {
      if (e.far->identity_class != c.far->identity_class) continue;
      *at_a = c.d;
      *at_b = e.d;
      return true;
    }
  }
  return false;
}

void push_coincident(ZRV2_stack<ZRV2_node>& evidence, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (ZRV2_d_node* const d = coincident_between(a, b)) evidence.push(d);
}

void push_common_line(ZRV2_stack<ZRV2_node>& evidence, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* at_a = nullptr;
  ZRV2_d_node* at_b = nullptr;
  if (!common_line_links(a, b, &at_a, &at_b)) return;
  evidence.push(at_a);
  evidence.push(at_b);
}

// Has the line direction class `k` (classes compared as they stand).
bool direction_class_is(const ZRV2_g_node* g, int k) { return g != nullptr && g->direction_class == k; }

bool one_class_with_any(const ZRV2_g_node* g, std::initializer_list<const ZRV2_g_node*> others) {
  for (const ZRV2_g_node* o : others)
    if (one_class(g, o)) return true;
  return false;
}

// The hexagon's last side R-L6, once the first five sides and three diagonals are found.
int close_hexagon_at_y(ZRV2_g_node* p0, ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_g_node* p3, ZRV2_g_node* y,
                       ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* l3, ZRV2_g_node* l4) {
  int count = 0;
  for (const Incidence& step : coincidences(y)) {
    ZRV2_g_node* l5 = nullptr;
    ZRV2_g_node* r = nullptr;
    ZRV2_d_node* l5_r = nullptr;
    if (!find_line_step(step, l2->direction_class, p2, l1->direction_class, &l5, &r, &l5_r)) continue;
    if (one_class_with_any(l5, {l1, l2, l3, l4})) continue;
    if (one_class_with_any(r, {p0, p1, p3, y}) || !on_three_lines(r)) continue;
    for (const Incidence& c6 : coincidences(r)) {
      ZRV2_g_node* const l6 = c6.far;
      if (!is_line(l6) || !direction_class_is(l6, l3->direction_class)) continue;
      ZRV2_g_node* g = nullptr;
      for (const Incidence& cg : coincidences(l6)) {
        if (one_class(cg.far, p3)) continue;
        if (direction_class_is(line_through(cg.far, p3), l2->direction_class)) {
          g = cg.far;
          break;
        }
      }
      if (g == nullptr || !one_class(g, p0)) continue;
      if (one_class_with_any(l6, {l1, l2, l3, l4})) continue;
      if (c6.d->release_with_status(PRUNED) == 0) continue;
      ZRV2_stack<ZRV2_node> evidence;
      push_coincident(evidence, l4, y);
      evidence.push(l5_r);
      push_coincident(evidence, l6, g);
      push_coincident(evidence, l1, p1);
      push_coincident(evidence, l2, p2);
      push_coincident(evidence, l3, p3);
      push_coincident(evidence, p0, l1);
      push_coincident(evidence, p1, l2);
      push_coincident(evidence, p2, l3);
      push_coincident(evidence, p3, l4);
      push_coincident(evidence, y, l5);
      push_common_line(evidence, p0, p3);
      push_common_line(evidence, p1, y);
      push_common_line(evidence, p2, r);
      mirror_prune(c6.d, evidence, p0->context);
      ++count;
      break;
    }
  }
  return count;
}

// State of one ladder search: the two ends it must reach, the rung direction, the visit flag and the
// dimension system whose recursion budget each level spends.
struct Ladder {
  ZRV2_g_node* target_x;
  ZRV2_g_node* target_y;
  ZRV2_g_node* rung;
  ZRV2_flag* flag;
  ZRV2_idimension_system* system;
};

int zrv2_ladder_walk(const Ladder& ladder, ZRV2_g_node* x, ZRV2_g_node* y, const Incidences& dx, const Incidences& dy,
                     ZRV2_g_node* s1, ZRV2_g_node* s2, ZRV2_g_node* s3, ZRV2_g_node* s4,
                     ZRV2_stack<ZRV2_node>& evidence) {
  ZRV2_idimension_system* const system = ladder.system;
  if (system != nullptr) {
    if (system->budget_spent()) {
      system->recursion_overflow = 1;
      return 0;
    }
    system->take_budget(kLadderWalkBudget);
  }
  x->mark_identity_group(*ladder.flag, nullptr, nullptr);
  y->mark_identity_group(*ladder.flag, nullptr, nullptr);
  int found = 0;
  for (const Incidence& h : dx) {
    if (found != 0 || !parallel_by_class(h.far, s1)) continue;
    for (const Incidence& ct : coincidences(h.far)) {
      if (found != 0) break;
      ZRV2_g_node* const t = ct.far;
      if (one_class(t, x) || ladder.flag->is_marked(t)) continue;
      const Incidences st = lines_through(t);
      if (st.size() < 3) continue;
      for (const Incidence& m : dy) {
        if (found != 0) break;
        if (!parallel_by_class(m.far, s2)) continue;
        for (const Incidence& cf : coincidences(m.far)) {
          if (found != 0) break;
          ZRV2_g_node* const f = cf.far;
          if (one_class(f, y) || ladder.flag->is_marked(f)) continue;
          const Incidences sf = lines_through(f);
          if (sf.size() < 3) continue;
          for (const Incidence& rung : st) {
            if (found != 0) break;
            if (!parallel_by_class(rung.far, ladder.rung)) continue;
            for (const Incidence& other : sf) {
              if (!one_class(other.far, rung.far)) continue;
              if (one_class(t, ladder.target_x) && one_class(f, ladder.target_y)) {
                evidence.push(m.d);
                found = 1;
                break;
              }
              ZRV2_stack<ZRV2_node> deeper;
              if (zrv2_ladder_walk(ladder, t, f, st, sf, s3, s4, s1, s2, deeper) != 0) {
                while (ZRV2_node* const e = deeper.pop()) evidence.push(e);
                evidence.push(m.d);
                found = 1;
                break;
              }
            }
          }
        }
      }
    }
  }
  if (system != nullptr) zrv2_recursion_budget_restore(system, kLadderWalkBudget);
  return found;
}

}  // namespace

int zrv2_prune_hexagon_closure(ZRV2_g_node* p0) {
  if (!is_point(p0) || !on_three_lines(p0)) return 0;
  int count = 0;
  for (const Incidence& c1 : coincidences(p0)) {
    ZRV2_g_node* const l1 = c1.far;
    if (!is_line(l1)) continue;
    for (const Incidence& cp1 : coincidences(l1)) {
      ZRV2_g_node* const p1 = cp1.far;
      if (one_class(p1, p0) || !on_three_lines(p1)) continue;
      for (const Incidence& c2 : coincidences(p1)) {
        ZRV2_g_node* const l2 = c2.far;
        if (!is_line(l2) || parallel_by_class(l2, l1) || lies_on(p0, l2)) continue;
        for (const Incidence& cp2 : coincidences(l2)) {
          ZRV2_g_node* const p2 = cp2.far;
          if (one_class_with_any(p2, {p0, p1}) || lies_on(p2, l1) || !on_three_lines(p2)) continue;
          for (const Incidence& c3 : coincidences(p2)) {
            ZRV2_g_node* const l3 = c3.far;
            if (!is_line(l3) || parallel_by_class(l3, l1) || parallel_by_class(l3, l2)) continue;
            for (const Incidence& cp3 : coincidences(l3)) {
              ZRV2_g_node* const p3 = cp3.far;
              if (!is_point(p3) || one_class_with_any(p3, {p0, p1, p2}) || !on_three_lines(p3)) continue;
              for (const Incidence& c4 : coincidences(p3)) {
                ZRV2_g_node* const l4 = c4.far;
                if (!is_line(l4) || !direction_class_is(l4, l1->direction_class)) continue;
                ZRV2_g_node* y = nullptr;
                for (const Incidence& cy : coincidences(l4)) {
                  if (one_class(cy.far, p1)) continue;
                  if (direction_class_is(line_through(cy.far, p1), l3->direction_class)) {
                    y = cy.far;
                    break;
                  }
                }
                if (y == nullptr || one_class_with_any(l4, {l1, l2, l3})) continue;
                if (one_class_with_any(y, {p0, p2, p3}) || !on_three_lines(y)) continue;
                count += close_hexagon_at_y(p0, p1, p2, p3, y, l1, l2, l3, l4);
              }
            }
          }
        }
      }
    }
  }
  return count;
}

int zrv2_prune_ladder_closure(ZRV2_g_node* p0) {
  if (!is_point(p0)) return 0;
  const Incidences f = lines_through(p0);
  if (f.size() < 3) return 0;
  // The flag remembers every node it marks, so that points the walk reaches outside p0's list lose
  // their mark as well.
  ZRV2_auto_reset_flag flag(p0);
  if (!usable(flag)) return 0;
  ZRV2_node_list* const home = p0->owner_list;
  const auto clear_marks = [&] {
    if (home != nullptr) home->clear_flag(&flag);
    const ZRV2_stack<ZRV2_node>& marked = flag.marked();
    for (std::size_t k = 0; k < marked.count(); ++k) flag.clear_mark(marked.at(k));
  };
  int count = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    ZRV2_g_node* const la = f[i].far;
    for (const Incidence& cb : coincidences(la)) {
      ZRV2_g_node* const pb = cb.far;
      if (one_class(pb, p0)) continue;
      const Incidences d = lines_through(pb);
      if (d.size() < 3) continue;
      for (const Incidence& lc : d) {
        if (one_class(lc.far, la)) continue;
        for (const Incidence& a : f) {
          if (!parallel_by_class(a.far, lc.far)) continue;
          for (const Incidence& cc : coincidences(a.far)) {
            ZRV2_g_node* const pc = cc.far;
            if (one_class(pc, p0)) continue;
            const Incidences e = lines_through(pc);
            if (e.size() < 3) continue;
            for (std::size_t ei = 0; ei < e.size(); ++ei) {
              ZRV2_g_node* const line_i = e[ei].far;
              if (one_class(line_i, a.far)) continue;
              for (const Incidence& co : coincidences(line_i)) {
                ZRV2_g_node* const o = co.far;
                if (one_class(o, pc) || one_class(o, pb)) continue;
                const Incidences b = lines_through(o);
                if (b.size() < 3 || !has_coincidence_of_class(b, lc.far)) continue;
                for (std::size_t wi = i + 1; wi < f.size(); ++wi) {
                  ZRV2_g_node* const w = f[wi].far;
                  if (parallel_by_class(w, a.far)) continue;
                  for (std::size_t zi = ei + 1; zi < e.size(); ++zi) {
                    ZRV2_g_node* const z = e[zi].far;
                    if (parallel_by_class(z, a.far)) continue;
                    const Ladder ladder{p0, pc, a.far, &flag, p0->dimension_system()};
                    ZRV2_stack<ZRV2_node> evidence;
                    const int closed = zrv2_ladder_walk(ladder, pb, o, d, b, w, z, la, line_i, evidence);
                    clear_marks();
                    if (closed == 0) continue;
                    if (e[zi].d->release_with_status(PRUNED) != 0) {
                      evidence.push(f[wi].d);
                      mirror_prune(e[zi].d, evidence, p0->context);
                      ++count;
                    }
                    break;
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return count;
}

int zrv2_prune_point_line_circle_passes(ZRV2_g_node_list* unknown) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = static_cast<ZRV2_g_node*>(unknown->head);
  ZRV2_auto_flag flag(pool_of(first));
  if (!usable(flag)) return 0;
  ZRV2_short_list<ZRV2_g_node*> members;
  unknown->for_each_flat([&](ZRV2_g_node* g) { members.push_back(g); });
  int sum = 0;
  // The line passes read the same incidences from line to line. Only they run between two lines in
  // a row, and they tell the memo of every release they try; any other pass may change the graph
  // without saying so (a refused release still takes the constraint out), so the memo is told of a
  // change after each of those.
  incidence_memo at(COINCIDENT);
  // The contact pass needs a circle at one of the line's points.
  const bool curves = zrv2_may_hold_curves(unknown);
  for (ZRV2_g_node* g : members) {
    if (flag.is_marked(g)) continue;
    g->mark_identity_group(flag, nullptr, nullptr);
    if (is_point(g)) {
      sum += zrv2_prune_hexagon_closure(g);
      sum += zrv2_prune_ladder_closure(g);
      at.changed();
    } else if (is_line(g)) {
      if (curves) sum += zrv2_prune_contact_on_centre_line(g, at);
      sum += zrv2_prune_orthocentre(g, at);
    } else if (is_circle(g)) {
      sum += zrv2_prune_rhombus_diagonal(g);
      sum += zrv2_prune_parallel_chords(g);
      sum += zrv2_prune_symmetric_chords(g);
      sum += zrv2_prune_inscribed_polygon(g);
      sum += zrv2_prune_collinear_centre_contact(g);
      at.changed();
    }
  }
  unknown->clear_flag(&flag);
  return sum > 0 ? 1 : 0;
}
