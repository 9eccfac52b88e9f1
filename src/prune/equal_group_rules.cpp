// Rules on whole equality groups of distances: a group whose value is forced to zero becomes
// contacts between the ends of its members; groups whose common values are provably the same are
// merged; a rhombus gets its missing parallel; a circle tangent to one line of a strip whose centre
// lies on the other has the strip width as its radius.
//
// Merging erases the source group node, so no rule keeps a pointer to a group it merged, and the
// merge rule collects every group first and merges afterwards.

#include <memory>
#include <vector>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_rules.h"
#include "prune/redundancy_shared_queries.h"

using namespace zrv2_eqd;

namespace {

ZRV2_equal_size* as_group(ZRV2_g_node* g) {
  return g != nullptr && g->as_equal_size() != nullptr ? static_cast<ZRV2_equal_size*>(g->as_equal_size()) : nullptr;
}

// The member constraints of a group in list order, read once before any change to the list.
std::vector<ZRV2_d_node*> members_of(ZRV2_equal_size* group) {
  std::vector<ZRV2_d_node*> out;
  if (group == nullptr) return out;
  const int bound = group->member_count();
  ZRV2_hes_node* link = group->first_member_link();
  for (int n = 0; link != nullptr && n < bound; ++n, link = group->next_member_link(link))
    if (ZRV2_d_node* const m = link->member()) out.push_back(m);
  return out;
}

// Both ends of a member; false when either is missing.
bool ends_of(ZRV2_d_node* m, ZRV2_g_node*& a, ZRV2_g_node*& b) {
  a = m != nullptr ? m->first_end_node() : nullptr;
  b = m != nullptr ? m->second_end_node() : nullptr;
  return a != nullptr && b != nullptr;
}

// Merges `source` into `target` unless they are one group; true when members moved.
bool merge_into(ZRV2_g_node* target, ZRV2_g_node* source) {
  ZRV2_equal_size* const into = as_group(target);
  ZRV2_equal_size* const from = as_group(source);
  if (into == nullptr || from == nullptr || into == from) return false;
  const int before = into->member_count();
  zrv2_merge_equal_groups(into, from);
  return into->member_count() > before;
}

// A contact of `kind` between a and b whose help points sit where the member's dimension data places
// them for a zero length.
ZRV2_d_node* new_contact_with_help_points(ZRV2_d_node* member, ZRV2_g_node* a, ZRV2_g_node* b, int kind,
                                          ZRV2_d_node_list* list) {
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr) return nullptr;
  std::unique_ptr<ZRV2_help_point> impl_a(ga->create_help_point_impl(0));
  std::unique_ptr<ZRV2_help_point> impl_b(gb->create_help_point_impl(0));
  std::unique_ptr<ZRV2_help_point> temp_a(ga->create_help_point_impl(0));
  std::unique_ptr<ZRV2_help_point> temp_b(gb->create_help_point_impl(0));
  if (impl_a == nullptr || impl_b == nullptr || temp_a == nullptr || temp_b == nullptr) return nullptr;
  ZRV2_dimension_data* const data = member->get_dimension_data_2();
  if (data != nullptr &&
      ga->place_dimension_help_points(gb, data, zrv2_d_node_sense(member, 2), temp_a.get(), temp_b.get())) {
    impl_a->copy_current_from(a->solve_state(), *temp_a);
    impl_b->copy_current_from(b->solve_state(), *temp_b);
  }
  auto holder = std::make_unique<ZRV2_help_point_dimension>(kind);
  holder->set_help_point_a(impl_a.release(), ga);
  holder->set_help_point_b(impl_b.release(), gb);
  auto* const d = new ZRV2_d_node(holder.release(), a, b, list, kind, nullptr, 0);
  d->reset_for_evaluation(0);
  return d;
}

// The member has zero length: its ends are one geometry, or end a lies on end b.
bool has_zero_length(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (kind_or_none(a) == kind_or_none(b)) return one_class(a, b);
  return lies_on(a, b);
}

bool frame_like(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g->geometry_object();
  return geometry != nullptr && geometry->reference_kind() == 3;
}

// The group nodes that a merge list holds keep its mark until they are merged; whatever is left
// when the rule ends (an exception included) is cleared here.
struct MergeList {
  ZRV2_flag& mark;
  std::vector<ZRV2_g_node*> groups;
  ~MergeList() {
    for (ZRV2_g_node* g : groups) mark.clear_mark(g);
  }
};

}  // namespace

// ---- collecting steps of the merge rule ----

void zrv2_group_collector::take(ZRV2_d_node* member) {
  if (member != nullptr && is_member(member) && number_of(member) != number) groups.push_back(group_of(member));
}

void zrv2_group_collector::take_between(ZRV2_g_node* x, ZRV2_g_node* y) {
  if (x != nullptr && y != nullptr) take(zrv2_find_equal_d_node_between(x, y));
}

int zrv2_find_parallel_through_point(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node*& l, zrv2_group_collector& c) {
  for (const Link& k : links_of(a, COINCIDENT)) {
    if (!is_line(k.far) || !parallel(k.far, b)) continue;
    l = k.far;
    c.take_between(l, b);
    return 1;
  }
  return 0;
}

void zrv2_collect_groups_from_points_to_line(ZRV2_g_node* l, ZRV2_g_node* b, zrv2_group_collector& c) {
  for (const Link& k : links_of(l, COINCIDENT))
    if (is_point(k.far)) c.take_between(k.far, b);
  for (const Link& k : links_of(b, COINCIDENT))
    if (is_point(k.far)) c.take_between(k.far, l);
}

void zrv2_collect_groups_across_strip(ZRV2_g_node* l, ZRV2_g_node* b, zrv2_group_collector& c) {
  const Links on_b = links_of(b, COINCIDENT);
  for (const Link& x : links_of(l, COINCIDENT))
    for (const Link& y : on_b) {
      ZRV2_g_node* const xy = line_through(x.far, y.far);
      if (xy != nullptr && perpendicular(xy, l)) c.take_between(x.far, y.far);
    }
}

int zrv2_collect_groups_of_perpendicular_strip(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node*& m, ZRV2_g_node*& n,
                                               zrv2_group_collector& c) {
  ZRV2_g_node* const ab = line_through(a, b);
  if (ab == nullptr) return false;
  const Links through_b = links_of(b, COINCIDENT);
  for (const Link& km : links_of(a, COINCIDENT)) {
    if (!is_line(km.far)) continue;
    for (const Link& kn : through_b) {
      if (!is_line(kn.far) || !parallel(km.far, kn.far) || !perpendicular(km.far, ab)) continue;
      m = km.far;
      n = kn.far;
      c.take_between(m, n);
      return 1;
    }
  }
  return 0;
}

void zrv2_collect_groups_equal_to_point_pair(ZRV2_g_node* a, ZRV2_g_node* b, zrv2_group_collector& c) {
  ZRV2_g_node* m = nullptr;
  ZRV2_g_node* n = nullptr;
  if (zrv2_collect_groups_of_perpendicular_strip(a, b, m, n, c)) {
    zrv2_collect_groups_from_points_to_line(m, n, c);
    zrv2_collect_groups_across_strip(m, n, c);
  }
  const Links at_a = links_of(a, COINCIDENT);
  const Links at_b = links_of(b, COINCIDENT);
  if (at_a.size() < 2 || at_b.size() < 2) return;
  ZRV2_g_node* l0 = nullptr;
  for (const Link& k : at_a)
    if (is_line(k.far) && lies_on(b, k.far)) {
      l0 = k.far;
      break;
    }
  if (l0 == nullptr) return;
  // A, B, o and e form a parallelogram, so the segment eo has AB's length.
  for (const Link& km : at_a) {
    ZRV2_g_node* const lm = km.far;
    if (!is_line(lm) || perpendicular(lm, l0) || one_class(lm, l0)) continue;
    for (const Link& kn : at_b) {
      ZRV2_g_node* const ln = kn.far;
      if (!is_line(ln) || !parallel(ln, lm) || one_class(ln, lm) || one_class(ln, l0)) continue;
      for (const Link& ke : links_of(lm, COINCIDENT)) {
        ZRV2_g_node* const e = ke.far;
        if (!is_point(e) || one_class(e, a)) continue;
        for (const Link& eo : equality_links_of(e)) {
          ZRV2_g_node* const o = eo.far;
          if (!is_point(o) || one_class(o, b) || !lies_on(o, ln)) continue;
          ZRV2_g_node* const l_eo = line_through(e, o);
          if (l_eo != nullptr && parallel(l_eo, l0)) c.take(eo.d);
        }
      }
    }
  }
}

// ---- the member step of the merge, for one pair ----

void zrv2_collect_groups_equal_to_pair(ZRV2_g_node* a, ZRV2_g_node* b, zrv2_group_collector& c) {
  zrv2_collect_groups_equal_to_point_pair(a, b, c);
}

void zrv2_collect_groups_of_strip(ZRV2_g_node* l, ZRV2_g_node* b, zrv2_group_collector& c) {
  zrv2_collect_groups_across_strip(l, b, c);
  zrv2_collect_groups_from_points_to_line(l, b, c);
}

void zrv2_collect_groups_of_point_line(ZRV2_g_node* p, ZRV2_g_node* b, zrv2_group_collector& c) {
  ZRV2_g_node* l = nullptr;
  if (zrv2_find_parallel_through_point(p, b, l, c) != 0) zrv2_collect_groups_of_strip(l, b, c);
}

ZRV2_d_node* zrv2_new_equal_distance_member(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* group,
                                            ZRV2_d_node_list* list) {
  ZRV2_equal_size* const into = as_group(group);
  if (g1 == nullptr || g2 == nullptr || into == nullptr) return nullptr;
  return zrv2_new_equal_dist_member(g1, g2, into, list, nullptr);
}

// ---- zero-distance group ----

int zrv2_collapse_zero_distance_group(ZRV2_g_node* group_node, ZRV2_d_node_list* internal) {
  ZRV2_equal_size* const group = as_group(group_node);
  // Members a collapse released stay on the group's list; they say nothing any more. Counting them
  // would collapse the same group again on every pass and keep the loop from settling.
  std::vector<ZRV2_d_node*> members = members_of(group);
  std::erase_if(members, [](ZRV2_d_node* m) {
    ZRV2_h_node* const first = m->first_link();
    return first == nullptr || !first->is_active();
  });
  if (members.empty()) return 0;
  ZRV2_d_node* zero = nullptr;
  for (ZRV2_d_node* m : members) {
    ZRV2_g_node *a, *b;
    if (ends_of(m, a, b) && has_zero_length(a, b)) {
      zero = m;
      break;
    }
  }
  if (zero == nullptr) return 0;
  // The common value is zero: every member becomes a contact between its ends.
  for (ZRV2_d_node* m : members) {
    ZRV2_g_node *a, *b;
    if (!ends_of(m, a, b)) continue;
    const bool same_kind = (is_point(a) && is_point(b)) || (is_line(a) && is_line(b));
    if (same_kind || (is_circle(a) && is_circle(b) && concentric(a, b)) ||
        a->get_offset_root() == b->get_offset_root()) {
      if (!one_class(a, b) && gate(a, b)) a->add_constraint(IDENTICAL, b, internal, nullptr, nullptr);
      continue;
    }
    if (m == zero || !gate(a, b)) continue;
    if (!frame_like(a) && !frame_like(b) && !is_circle(a) && !is_circle(b)) {
      if (!lies_on(a, b)) a->add_constraint(COINCIDENT, b, internal, nullptr, nullptr);
      continue;
    }
    const int kind = is_point(a) || is_point(b) ? COINCIDENT : TANGENT;
    if (tangent_to(a, b) || lies_on(a, b)) continue;
    new_contact_with_help_points(m, a, b, kind, internal);
  }
  for (ZRV2_d_node* m : members) m->release_with_status(PRUNED);
  return 1;
}

// ---- merging groups of equal distances ----

int zrv2_merge_groups_of_equal_distances(ZRV2_g_node* group_node) {
  ZRV2_equal_size* const group = as_group(group_node);
  const std::vector<ZRV2_d_node*> members = members_of(group);
  if (members.empty()) return 0;
  ZRV2_auto_flag mark(group_node->context != nullptr ? &group_node->context->flag_pool : nullptr);
  MergeList merge{mark, {}};
  for (ZRV2_d_node* m : members) {
    ZRV2_g_node *a, *b;
    if (!ends_of(m, a, b)) continue;
    zrv2_group_collector c{group->group_number, {}};
    if (is_point(a) && is_point(b)) {
      zrv2_collect_groups_equal_to_pair(a, b, c);
    } else if (is_point(a)) {
      zrv2_collect_groups_of_point_line(a, b, c);
    } else if (is_line(a) && !is_point(b)) {
      zrv2_collect_groups_of_strip(a, b, c);
    } else if (is_line(a)) {
      zrv2_collect_groups_of_point_line(b, a, c);
    }
    for (std::size_t k = c.groups.size(); k-- > 0;) {
      ZRV2_g_node* const found = c.groups[k];
      if (found == nullptr || found == group_node || mark.is_marked(found)) continue;
      mark.mark(found);
      merge.groups.push_back(found);
    }
  }
  int result = 0;
  while (!merge.groups.empty()) {
    ZRV2_g_node* const source = merge.groups.back();
    merge.groups.pop_back();
    mark.clear_mark(source);
    if (merge_into(group_node, source)) result = 1;
  }
  return result;
}

// ---- rhombus ----

int zrv2_rhombus_parallels_in_group(ZRV2_g_node* group_node, ZRV2_d_node_list* internal) {
  ZRV2_equal_size* const group = as_group(group_node);
  if (group == nullptr) return 0;
  const int n = group->group_number;
  int result = 0;
  // Every rescan follows a merge that grew the group's member list, so the rescans are bounded by
  // the members the system holds; a merge that moved nothing ends the rule.
  bool rescan = true;
  while (rescan) {
    rescan = false;
    const std::vector<ZRV2_d_node*> members = members_of(group);
    if (members.size() < 2) break;
    for (std::size_t i = 0; i + 1 < members.size() && !rescan; ++i) {
      ZRV2_g_node *ia, *ib;
      if (!ends_of(members[i], ia, ib) || !is_point(ia) || !is_point(ib)) continue;
      ZRV2_g_node* const l1 = line_through(ia, ib);
      if (l1 == nullptr) continue;
      for (std::size_t j = 0; j < members.size() && !rescan; ++j) {
        ZRV2_g_node *ja, *jb;
        if (j == i || !ends_of(members[j], ja, jb) || !is_point(ja) || !is_point(jb)) continue;
        ZRV2_g_node* const l2 = line_through(ja, jb);
        if (l2 == nullptr || one_class(l2, l1)) continue;
        ZRV2_g_node *x = nullptr, *y = nullptr;
        if (one_class(ja, ia)) {
          x = ib, y = jb;
        } else if (one_class(ja, ib)) {
          x = ia, y = jb;
        } else if (one_class(jb, ia)) {
          x = ib, y = ja;
        } else if (one_class(jb, ib)) {
          x = ia, y = ja;
        } else {
          continue;
        }
        // |SX| = |SY|; a point Z with |XZ| = |ZY| makes SXZY a kite.
        for (const Link& r : links_of(x, DISTANCE)) {
          if (rescan) break;
          if (!is_member(r.d) || number_of(r.d) == n) continue;
          ZRV2_g_node* const z = r.far;
          ZRV2_g_node* const t = line_through(x, z);
          if (t == nullptr) continue;
          for (const Link& u : links_of(z, DISTANCE)) {
            if (!is_member(u.d) || number_of(u.d) != number_of(r.d) || !one_class(u.far, y)) continue;
            ZRV2_g_node* const d = line_through(z, y);
            if (d == nullptr) continue;
            const bool t_parallel = parallel(t, l2);
            const bool d_parallel = parallel(l1, d);
            if (t_parallel == d_parallel) continue;
            ZRV2_g_node* const from = t_parallel ? l1 : l2;
            ZRV2_g_node* const to = t_parallel ? d : t;
            if (!gate(from, to)) break;
            if (from->add_constraint(PARALLEL, to, internal, nullptr, nullptr) == nullptr) continue;
            result = 1;
            // One pair of opposite sides parallel makes the kite a rhombus: one common length.
            if (merge_into(group_node, group_of(u.d))) rescan = true;
            // Both pairs of opposite sides are now parallel: in the parallelogram SXZY, XZ is as long
            // as SY and ZY as SX, so the kite's own two members repeat the first group's and go.
            r.d->release_with_status(PRUNED);
            u.d->release_with_status(PRUNED);
            break;
          }
        }
      }
    }
  }
  return result;
}

// ---- concentric circles tangent to parallel lines ----

int zrv2_concentric_tangent_distances_at(ZRV2_g_node* c, ZRV2_d_node_list* internal) {
  if (!is_circle(c)) return 0;
  int result = 0;
  for (const Link& tm : links_of(c, TANGENT)) {
    ZRV2_g_node* const m = tm.far;
    if (!is_line(m) || !zrv2_has_equal_constraints(m)) continue;
    for (const Link& md : links_of(m, DISTANCE)) {
      ZRV2_g_node* const nline = md.far;
      if (!is_member(md.d) || !is_line(nline)) continue;
      for (const Link& tn : links_of(nline, TANGENT)) {
        ZRV2_g_node* const c2 = tn.far;
        if (!is_circle(c2) || one_class(c2, c) || !concentric(c2, c)) continue;
        ZRV2_g_node* const g = group_of(md.d);
        ZRV2_d_node* const e = zrv2_find_equal_d_node_between(c, c2);
        if (e != nullptr && group_of(e) == g) continue;
        // A gap member the group already had and released stood for the same length: adding it
        // again changes nothing, and each pass would add it and see it go again.
        if (e == nullptr && zrv2_group_holds_pair(g, c, c2)) continue;
        if (e != nullptr) {
          merge_into(g, group_of(e));
        } else if (zrv2_new_equal_distance_member(c, c2, g, internal) == nullptr) {
          continue;
        }
        result = 1;
        break;
      }
    }
  }
  return result;
}

// ---- tangent circle radius ----

int zrv2_add_tangent_radius_member(ZRV2_g_node* m, ZRV2_g_node* n, ZRV2_g_node* group, ZRV2_d_node_list* internal) {
  for (const Link& t : links_of(m, TANGENT)) {
    ZRV2_g_node* const c = t.far;
    if (!is_circle(c)) continue;
    for (const Link& k : links_of(n, COINCIDENT)) {
      ZRV2_g_node* const p = k.far;
      if (!is_point(p) || !concentric(p, c)) continue;
      // The centre lies on N and the circle touches M: its radius is the strip width.
      if (zrv2_same_equal_group(p, c, m, n)) continue;
      // A radius member this group already had and released stood for the same length: adding it
      // again changes nothing, and each pass would add it and see it go again.
      if (zrv2_group_holds_pair(group, p, c)) continue;
      if (zrv2_new_equal_distance_member(p, c, group, internal) != nullptr) return 1;
    }
  }
  return 0;
}

int zrv2_tangent_radius_members_in_group(ZRV2_g_node* group_node, ZRV2_d_node_list* internal) {
  int result = 0;
  for (ZRV2_d_node* member : members_of(as_group(group_node))) {
    ZRV2_g_node *m, *n;
    if (!ends_of(member, m, n) || !is_line(m) || !is_line(n)) continue;
    if (zrv2_add_tangent_radius_member(m, n, group_node, internal) != 0) result = 1;
    if (zrv2_add_tangent_radius_member(n, m, group_node, internal) != 0) result = 1;
  }
  return result;
}
