// Redundancy passes that start from one equal-distance member and look for members repeating it
// along a line (two equal members each continued by equal members of a second group, in the same
// order, span equal distances) or across parallel lines (equal members on parallel lines joined by
// a ladder of parallel rungs).

#include <cstddef>

#include "foundation/containers/small_array.h"
#include "foundation/values/vector_2d.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_size.h"
#include "prune/equal_distance_common.h"
#include "prune/parallel_ladder_search.h"
#include "prune/redundancy_direction_tests.h"
#include "prune/redundancy_neighbour_passes.h"
#include "resolve/betweenness_order.h"

using namespace zrv2_eqd;

namespace {

ZRV2_equal_size* group_record(ZRV2_d_node* member) {
  ZRV2_g_node* const g = group_of(member);
  ZRV2_g_node* const s = g != nullptr ? g->as_equal_size() : nullptr;
  return s != nullptr ? static_cast<ZRV2_equal_size*>(s) : nullptr;
}

bool in_class_of(const ZRV2_g_node* x, const ZRV2_g_node* y) { return x != nullptr && (x == y || one_class(x, y)); }

// The group's members in list order, up to its member count.
int members_of(ZRV2_equal_size* group, ZRV2_small_array<ZRV2_d_node*>& out) {
  const int n = group->member_count();
  out.resize(n > 0 ? n : 0);
  int found = 0;
  ZRV2_hes_node* link = group->first_member_link();
  for (int step = 0; link != nullptr && step < n; ++step, link = group->next_member_link(link))
    if (ZRV2_d_node* const m = link->member()) out[found++] = m;
  return found;
}

bool member_link_active(ZRV2_d_node* d) {
  ZRV2_equal_d_node* const m = d != nullptr ? static_cast<ZRV2_equal_d_node*>(d->as_equal_d_node()) : nullptr;
  return m != nullptr && m->group_link_node() != nullptr && m->group_link_node()->is_active();
}

// A collinear triple (outer, shared, continued): the member from `shared` to `outer` continued past
// `shared` to `continued`.
struct Triple {
  ZRV2_g_node* outer = nullptr;
  ZRV2_g_node* shared = nullptr;
  ZRV2_g_node* continued = nullptr;
};

void release(ZRV2_d_node* member, int& count) {
  if (member == nullptr) return;
  member->release_with_status(PRUNED);
  ++count;
}

// Marks the identity groups of the two members' ends with the target mark.
void mark_targets(ZRV2_flag& target, ZRV2_stack<ZRV2_g_node>& marked, ZRV2_g_node* const (&ends)[4]) {
  for (ZRV2_g_node* g : ends)
    if (!target.is_marked(g)) g->mark_identity_group(target, &marked, nullptr);
}

// One ladder search from a to t with M and N closed to it; the visited mark is cleared afterwards.
bool search_ladder(ZRV2_g_node* a, ZRV2_g_node* t, ZRV2_g_node* m, ZRV2_g_node* n, ZRV2_flag& visited,
                   const ZRV2_flag& target, ZRV2_stack<ZRV2_d_node>& pairs, int& steps) {
  ZRV2_stack<ZRV2_g_node> entered;
  m->mark_identity_group(visited, &entered, nullptr);
  if (!visited.is_marked(n)) n->mark_identity_group(visited, &entered, nullptr);
  steps = 0;
  const bool found = zrv2_find_parallel_ladder(a, t, visited, target, pairs, 0, entered, &steps);
  for (std::size_t i = 0; i < entered.count(); ++i) visited.clear_mark(entered.at(i));
  return found;
}

}  // namespace

int zrv2_prune_collinear_segment_sums(ZRV2_d_node* e) {
  int ce = 0;
  ZRV2_vector_2d de;
  if (!is_member(e) || zrv2_measuring_direction(e, &ce, &de) == 0) return 0;
  ZRV2_equal_size* const group = group_record(e);
  if (group == nullptr) return 0;
  ZRV2_g_node* const e1 = e->first_end_node();
  ZRV2_g_node* const e2 = e->second_end_node();
  // Members are read from a copy of the list: a release moves a member link behind the open ones.
  ZRV2_small_array<ZRV2_d_node*> members;
  const int n = members_of(group, members);
  int count = 0;
  for (int k = 0; k < n; ++k) {
    ZRV2_d_node* const f = members[k];
    // Released members stand at the tail: the walk ends at the first one.
    if (!member_link_active(f)) break;
    if (f == e) continue;
    int cf = 0;
    ZRV2_vector_2d df;
    if (zrv2_measuring_direction(f, &cf, &df) == 0) continue;
    Triple te;
    ZRV2_g_node* continuation_group = nullptr;
    ZRV2_g_node* far = nullptr;
    if (zrv2_find_collinear_member(e1, e2, ce, &continuation_group, &far)) te = {e2, e1, far};
    else if (zrv2_find_collinear_member(e2, e1, ce, &continuation_group, &far)) te = {e1, e2, far};
    else continue;
    ZRV2_g_node* const f1 = f->first_end_node();
    ZRV2_g_node* const f2 = f->second_end_node();
    Triple tf;
    if (zrv2_find_collinear_member_in_group(f1, f2, cf, continuation_group, &far)) tf = {f2, f1, far};
    else if (zrv2_find_collinear_member_in_group(f2, f1, cf, continuation_group, &far)) tf = {f1, f2, far};
    else continue;
    if (!zrv2_is_collinear_triple(te.outer, te.shared, te.continued) ||
        !zrv2_is_collinear_triple(tf.outer, tf.shared, tf.continued) || one_class(te.shared, tf.shared))
      continue;
    if (!zrv2_same_betweenness_order(te.outer, te.shared, te.continued, de, tf.outer, tf.shared, tf.continued, df))
      continue;
    if ((in_class_of(te.outer, tf.outer) && in_class_of(te.continued, tf.continued)) ||
        (in_class_of(te.outer, tf.continued) && in_class_of(te.continued, tf.outer))) {
      // Both triples span the same outer geometries: F's continuation repeats E's.
      release(zrv2_find_equal_d_node_between(tf.shared, tf.continued), count);
    } else if (zrv2_same_equal_group(te.outer, te.continued, tf.outer, tf.continued) &&
               !zrv2_same_equal_group(te.outer, te.shared, tf.outer, tf.continued)) {
      // The spans are sums (or differences) of equal parts: their equality follows.
      release(zrv2_find_equal_d_node_between(tf.outer, tf.continued), count);
    }
  }
  return count;
}

int zrv2_prune_parallel_segment_ladders(ZRV2_d_node* e, ZRV2_flag& treated) {
  if (!is_member(e)) return 0;
  treated.mark(e);
  ZRV2_g_node* const a = e->first_end_node();
  ZRV2_g_node* const b = e->second_end_node();
  if (!is_point(a) || !is_point(b)) return 0;
  ZRV2_g_node* const m = line_through(a, b);
  ZRV2_equal_size* const group = group_record(e);
  if (m == nullptr || group == nullptr || a->context == nullptr) return 0;
  ZRV2_small_array<ZRV2_d_node*> members;
  const int n = members_of(group, members);
  int count = 0;
  for (int k = 0; k < n; ++k) {
    ZRV2_d_node* const f = members[k];
    if (f == e) continue;
    treated.mark(f);
    ZRV2_g_node* const u = f->first_end_node();
    ZRV2_g_node* const w = f->second_end_node();
    if (!is_point(u) || !is_point(w)) continue;
    ZRV2_g_node* const line_n = line_through(u, w);
    if (line_n == nullptr || !parallel(line_n, m)) continue;
    ZRV2_auto_flag target(&a->context->flag_pool);
    ZRV2_stack<ZRV2_g_node> targets;
    bool found = false;
    int steps = 0;
    ZRV2_stack<ZRV2_d_node> pairs;
    {
      ZRV2_auto_flag visited(&a->context->flag_pool);
      // Without two free marks the search could not tell where it has been: nothing is tried.
      if (target.bit() == 0 || visited.bit() == 0) break;
      ZRV2_g_node* const ends[4] = {a, b, u, w};
      mark_targets(target, targets, ends);
      pairs.push(e);
      pairs.push(f);
      found = search_ladder(a, u, m, line_n, visited, target, pairs, steps);
      if (!found) {
        while (pairs.count() > 2) pairs.pop();
        found = search_ladder(a, w, m, line_n, visited, target, pairs, steps);
      }
    }
    if (found) {
      long remaining = static_cast<long>(pairs.count()) - 2L * steps + 2L;
      while (remaining > 0 && !pairs.empty()) {
        ZRV2_d_node* const x = pairs.pop();
        ZRV2_d_node* const y = pairs.pop();
        ZRV2_equal_size* const xs = group_record(x);
        // An equality of more than two members says more than the ladder implies: it stays.
        if (xs == nullptr || xs->member_count() >= 3) continue;
        x->release_with_status(PRUNED);
        if (y != nullptr) y->release_with_status(PRUNED);
        count += 2;
        remaining -= 2;
      }
    }
    for (std::size_t i = 0; i < targets.count(); ++i) target.clear_mark(targets.at(i));
    if (!is_active(e->first_link()) || !is_active(f->first_link())) break;
  }
  return count;
}
