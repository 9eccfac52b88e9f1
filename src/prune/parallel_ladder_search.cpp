// The ladder search behind the parallel-segment pass. A ladder is a path of steps; each step goes
// from X along a line M to a point Y and, in step with it, from T along a line N parallel to M to a
// point W. When X-Y and T-W are equal members of one group the step records them; a step without
// such a pair is allowed once per path.

#include "prune/parallel_ladder_search.h"

#include <cstdint>

#include "foundation/containers/flag.h"
#include "nodes/constraints/equal_size.h"
#include "prune/equal_distance_common.h"
#include "prune/recursion_budget_level.h"

using namespace zrv2_eqd;

namespace {

// Budget of one level of the ladder search.
constexpr std::int32_t kLadderStepBudget = 80;

bool in_class_of(const ZRV2_g_node* x, const ZRV2_g_node* y) { return x != nullptr && (x == y || one_class(x, y)); }

void enter(ZRV2_g_node* g, ZRV2_flag& visited, ZRV2_stack<ZRV2_g_node>& visited_stack) {
  g->mark_identity_group(visited, &visited_stack, nullptr);
}

// The step's two members, the one at the moving end first, onto the path's pair stack.
void move_pair(const ZRV2_stack<ZRV2_d_node>& pair, ZRV2_stack<ZRV2_d_node>& pairs) {
  pairs.push(pair.at(1));
  pairs.push(pair.at(0));
}

void lower(int* steps) {
  if (steps != nullptr) --*steps;
}

}  // namespace

int zrv2_find_step_pair(const ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* t, ZRV2_g_node* y, ZRV2_g_node* w,
                        ZRV2_stack<ZRV2_d_node>& out) {
  if (t == nullptr || y == nullptr || w == nullptr) return 0;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const first = zrv2_walk::constraint_of(link);
    if (!is_member(first) || !one_class(zrv2_walk::far_node(link), y)) continue;
    ZRV2_g_node* const node = group_of(first);
    ZRV2_equal_size* const group = node != nullptr ? static_cast<ZRV2_equal_size*>(node->as_equal_size()) : nullptr;
    if (group == nullptr) continue;
    const int bound = group->member_count();
    ZRV2_hes_node* member_link = group->first_member_link();
    for (int n = 0; member_link != nullptr && n < bound; ++n, member_link = group->next_member_link(member_link)) {
      ZRV2_d_node* const m = member_link->member();
      if (m == nullptr || m == first) continue;
      ZRV2_g_node* const p = m->first_end_node();
      ZRV2_g_node* const q = m->second_end_node();
      if ((in_class_of(p, t) && in_class_of(q, w)) || (in_class_of(p, w) && in_class_of(q, t))) {
        out.push(first);
        out.push(m);
        return 1;
      }
    }
  }
  return 0;
}

bool zrv2_find_parallel_ladder(ZRV2_g_node* x, ZRV2_g_node* t, ZRV2_flag& visited, const ZRV2_flag& target,
                               ZRV2_stack<ZRV2_d_node>& pairs, int free_steps, ZRV2_stack<ZRV2_g_node>& visited_stack,
                               int* steps) {
  if (x == nullptr || t == nullptr || visited.bit() == 0 || target.bit() == 0) return false;
  ZRV2_recursion_budget_level level(x->dimension_system(), kLadderStepBudget);
  if (!level.ok()) return false;
  ZRV2_stack<ZRV2_h_node> around_x;
  zrv2_collect_cluster_constraints(x, around_x);
  ZRV2_stack<ZRV2_h_node> around_t;
  t->collect_constraints_of_kind(COINCIDENT, around_t);
  for (std::size_t i = 0; i < around_x.count(); ++i) {
    ZRV2_d_node* const via = zrv2_walk::constraint_of(around_x.at(i));
    ZRV2_g_node* const m = zrv2_walk::far_node(around_x.at(i));
    if (via == nullptr || via->kind != COINCIDENT || !is_line(m) || visited.is_marked(m)) continue;
    enter(m, visited, visited_stack);
    ZRV2_stack<ZRV2_h_node> on_m;
    m->collect_constraints_of_kind(COINCIDENT, on_m);
    if (on_m.count() <= 1) continue;
    for (std::size_t j = 0; j < around_t.count(); ++j) {
      ZRV2_g_node* const n = zrv2_walk::far_node(around_t.at(j));
      if (!is_line(n) || !parallel(n, m) || visited.is_marked(n)) continue;
      enter(n, visited, visited_stack);
      ZRV2_stack<ZRV2_h_node> on_n;
      n->collect_constraints_of_kind(COINCIDENT, on_n);
      for (std::size_t a = 0; a < on_m.count(); ++a) {
        ZRV2_g_node* const y = zrv2_walk::far_node(on_m.at(a));
        if (!is_point(y) || in_class_of(y, x) || visited.is_marked(y)) continue;
        enter(y, visited, visited_stack);
        for (std::size_t b = 0; b < on_n.count(); ++b) {
          ZRV2_g_node* const w = zrv2_walk::far_node(on_n.at(b));
          if (!is_point(w) || in_class_of(w, t)) continue;
          ZRV2_stack<ZRV2_d_node> found_pair;
          const bool found = zrv2_find_step_pair(around_x, t, y, w, found_pair) != 0;
          if (steps != nullptr) ++*steps;
          if (target.is_marked(y) && target.is_marked(w)) {
            if (found) move_pair(found_pair, pairs);
            return true;
          }
          // A far point reached before: the pair is dropped and the step stays counted.
          if (visited.is_marked(w)) continue;
          enter(w, visited, visited_stack);
          if (!found) {
            if (free_steps == 1) {
              lower(steps);
              break;
            }
            ++free_steps;
          } else {
            move_pair(found_pair, pairs);
          }
          if (zrv2_find_parallel_ladder(y, w, visited, target, pairs, free_steps, visited_stack, steps)) return true;
          lower(steps);
          if (!found) {
            --free_steps;
          } else {
            pairs.pop();
            pairs.pop();
          }
        }
      }
    }
  }
  return false;
}
