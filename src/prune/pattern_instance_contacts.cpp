// Outside geometry touching several pattern instances alike. A line that touches two instances of a
// linear pattern the same way (tangent to two instance circles on one side, or through two instance
// points) runs along the pattern's direction; a circle that touches three instances of a circular
// pattern the same way is concentric with the pattern's centre. The rule adds the internal
// constraint that says so, once per outside geometry.

#include <vector>

#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_link_record.h"
#include "prune/pattern_relation_rules.h"
#include "prune/pattern_rules.h"
#include "resolve/contacts_alike.h"
#include "resolve/resolve_record.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_node_reads::is_circle;

// The outside geometry kinds that can be constrained through the pattern: lines along a linear
// pattern, points and circles about a circular one.
bool outside_kind_fits(ZRV2_pattern_node* p, const ZRV2_g_node* o) {
  if (p->is_circular()) return o->kind() == kGKindPoint || is_circle(o);
  return o->kind() == kGKindLine;
}

bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }

// The record of a contact described at the outside geometry's end (A outside, B the instance).
bool describe_at_outside(ZRV2_h_node* instance_link, ZRV2_resolve_record& record) {
  ZRV2_h_node* const outside_link = instance_link != nullptr ? instance_link->partner : nullptr;
  if (outside_link == nullptr) return false;
  // The answer is the constraint's alignment; the record is filled whenever the link has both ends.
  zrv2_describe_constraint_link(outside_link, &record);
  return record.geometry_a != nullptr && record.geometry_b != nullptr;
}

double linear_resolution_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }

// One step of the contact collection: walks x's open end links. Identities and the pattern's own
// relations lead to further members of the instance group (queued once, by mark b); every other
// constraint without a value whose far end is not marked a, is no star and does not lie on the
// pattern's axis is a contact of the group.
void zrv2_expand_instance_contacts(ZRV2_g_node* x, ZRV2_pattern_node* p, ZRV2_flag& a, ZRV2_flag& b,
                                   std::vector<ZRV2_g_node*>& queue, ZRV2_stack<ZRV2_h_node>& links) {
  zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || zrv2_walk::is_valued_kind(d->kind)) return;
    ZRV2_g_node* const y = zrv2_walk::far_node(link);
    if (zrv2_walk::is_identity(d)) {
      if (y != nullptr && !b.is_marked(y)) {
        b.mark(y);
        queue.push_back(y);
      }
      return;
    }
    if (d->kind == PATTERN && d->get_star_third_end() == p) {
      ZRV2_g_node* const partner = link->star_partner();
      if (partner != nullptr && !b.is_marked(partner)) {
        b.mark(partner);
        queue.push_back(partner);
      }
      return;
    }
    if (y == nullptr || a.is_marked(y) || y->kind() == kGKindStarNode || y->lies_on_pattern_axis(p) != 0) return;
    links.push(link);
  });
}

}  // namespace

void zrv2_collect_instance_contacts(ZRV2_g_node* g, ZRV2_pattern_node* p, ZRV2_flag& a, ZRV2_flag& b,
                                    ZRV2_stack<ZRV2_h_node>& links) {
  if (g == nullptr || p == nullptr || b.is_marked(g)) return;
  b.mark(g);
  std::vector<ZRV2_g_node*> queue;
  queue.reserve(128);
  queue.push_back(g);
  // First in, first out: the queue grows while it is read.
  for (std::size_t head = 0; head < queue.size(); ++head)
    zrv2_expand_instance_contacts(queue[head], p, a, b, queue, links);
}

int zrv2_constrain_instance_contacts(ZRV2_g_node* g, ZRV2_pattern_node* p, ZRV2_flag& a, ZRV2_flag& b,
                                     ZRV2_d_node_list* list) {
  ZRV2_stack<ZRV2_h_node> s;
  zrv2_collect_instance_contacts(g, p, a, b, s);
  ZRV2_g_node* const r = p->reference_node();
  if (r == nullptr) return 0;
  int count = 0;
  const std::size_t n = s.count();
  // Stack order: the newest link first; "later" links come after in that order.
  for (std::size_t si = 0; si < n; ++si) {
    ZRV2_h_node* const ls = s.at(si);
    ZRV2_d_node* const c = zrv2_walk::constraint_of(ls);
    if (c == nullptr || (c->kind != COINCIDENT && c->kind != TANGENT)) continue;
    // 1.
    ZRV2_g_node* const o = zrv2_walk::far_node(ls);
    ZRV2_g_node* const i = ls->owner_node();
    if (o == nullptr || i == nullptr || !outside_kind_fits(p, o)) continue;
    // 2.
    for (std::size_t ti = si + 1; ti < n; ++ti) {
      ZRV2_h_node* const lt = s.at(ti);
      ZRV2_d_node* const ct = zrv2_walk::constraint_of(lt);
      ZRV2_g_node* const i2 = lt->owner_node();
      ZRV2_g_node* const o2 = zrv2_walk::far_node(lt);
      if (ct == nullptr || ct->kind != c->kind || i2 == nullptr || o2 == nullptr || in_class(i, i2)) continue;
      if (o2->kind() != o->kind() || !(o2 == o || in_class(o, o2))) continue;
      if (o->lies_on_pattern_axis(p) != 0) continue;
      if (o->freedom_count == 2) {
        // A line through or along two instances alike runs along a linear pattern. Once parallel
        // (the constraint added merges the direction classes) it is never added again.
        if (o->kind() != kGKindLine || o->all_fixed_or_any_movable(r) == 0) continue;
        if (o->same_direction_class(r) != 0 || o->opposite_direction_class(r) != 0) continue;
        ZRV2_resolve_record rs(nullptr, nullptr, nullptr), rt(nullptr, nullptr, nullptr);
        if (!describe_at_outside(ls, rs) || !describe_at_outside(lt, rt)) continue;

        if (zrv2_contacts_alike_2(rs, rt, r->geometry_object(), linear_resolution_of(o)) == 0) continue;
        if (o->add_constraint(PARALLEL, r, list, nullptr, nullptr) != nullptr) ++count;
        continue;
      }
      for (std::size_t ui = ti + 1; ui < n; ++ui) {
        ZRV2_h_node* const lu = s.at(ui);
        ZRV2_d_node* const cu = zrv2_walk::constraint_of(lu);
        ZRV2_g_node* const i3 = lu->owner_node();
        ZRV2_g_node* const o3 = zrv2_walk::far_node(lu);
        if (cu == nullptr || cu->kind != c->kind || i3 == nullptr || o3 == nullptr) continue;
        if (in_class(i3, i) || in_class(i3, i2)) continue;
        if (o3->kind() != o->kind() || !(o3 == o || in_class(o, o3))) continue;
        if (o->lies_on_pattern_axis(p) != 0 || o->freedom_count != 3) continue;
        ZRV2_resolve_record rs(nullptr, nullptr, nullptr), rt(nullptr, nullptr, nullptr), ru(nullptr, nullptr, nullptr);
        if (!describe_at_outside(ls, rs) || !describe_at_outside(lt, rt) || !describe_at_outside(lu, ru)) continue;
        if (zrv2_contacts_alike_3(rs, rt, ru, r->geometry_object(), linear_resolution_of(o)) == 0) continue;
        // Once concentric with the centre the outside geometry lies on the pattern's axis, so the
        // test above keeps a second triple from adding the same constraint again.
        ZRV2_g_node* const m = o->find_centre_point(1);
        ZRV2_d_node* added = nullptr;
        if (m != nullptr && m->all_fixed_or_any_movable(r) != 0)
          added = in_class(m, r) ? nullptr : m->add_constraint(IDENTICAL, r, list, nullptr, nullptr);
        else if (o->same_location_class(r) == 0) added = o->add_constraint(CONCENTRIC, r, list, nullptr, nullptr);
        if (added != nullptr) ++count;
      }
    }
  }
  return count;
}

int zrv2_constrain_pattern_contacts(ZRV2_stack<ZRV2_g_node>& patterns, ZRV2_d_node_list* list) {
  int sum = 0;
  for (std::size_t k = 0; k < patterns.count(); ++k) {
    ZRV2_g_node* const node = patterns.at(k);
    ZRV2_g_node* const pn = node != nullptr ? node->as_pattern_node() : nullptr;
    if (pn == nullptr) continue;
    auto* const p = static_cast<ZRV2_pattern_node*>(pn);
    // 1.
    ZRV2_auto_reset_flag a(node);
    ZRV2_auto_reset_flag b(node);
    if (a.bit() == 0 || b.bit() == 0) continue;
    std::vector<ZRV2_d_node*> relations;
    zrv2_walk::for_active_links(p->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == PATTERN) relations.push_back(d);
    });
    // 2.
    for (ZRV2_d_node* d : relations)
      for (ZRV2_g_node* g : {d->get_star_first_end(), d->get_star_second_end()})
        if (g != nullptr && !a.is_marked(g)) g->mark_identity_group(a, nullptr, nullptr);
    // 3.
    for (ZRV2_d_node* d : relations) {
      ZRV2_g_node* const g = d->get_star_first_end();
      if (g != nullptr && !b.is_marked(g)) sum += zrv2_constrain_instance_contacts(g, p, a, b, list);
    }
    // 4. The marks clear their nodes when they end.
  }
  return sum > 0 ? 1 : 0;
}

int zrv2_pattern_member_marks(ZRV2_stack<ZRV2_g_node>* patterns, ZRV2_d_node_list* internal) {
  return patterns != nullptr ? zrv2_constrain_pattern_contacts(*patterns, internal) : 0;
}
