// The branch check of a scalable group. With its defining value set aside the group is free in
// size, and closed form places it from choices read on the drawn geometry. When the placement of the
// group's other constraints reverses the drawn orientation (an angle taken the other way round), a
// recorded choice can pick the root that lands one member point on another: a shape of no size that
// meets every constraint and that no scale factor can enlarge. The group then takes the other root
// of such a placement.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "graph/scale_visitors.h"
#include "graph/search_maps.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/scalable_g_node.h"
#include "nodes/node.h"

namespace {

// Collects the group's points: the nodes the scaling walk reaches that name the group node as their
// resolving group.
class member_points : public ZRV2_scale_base {
 public:
  member_points(ZRV2_g_node* group, std::uint32_t* pool, const ZRV2_scale_record* scale_, ZRV2_stack<ZRV2_g_node>& out)
      : ZRV2_scale_base(pool, scale_), group_(group), out_(out) {}
  int accept_g_node(ZRV2_g_node* node) override {
    if (node->resolving_owner == group_ && node->kind() == kGKindPoint && node->geometry_object() != nullptr)
      out_.push(node);
    return 1;
  }

 private:
  ZRV2_g_node* group_;
  ZRV2_stack<ZRV2_g_node>& out_;
};

bool same_positive_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a->identity_class > 0 && a->identity_class == b->identity_class;
}

ZRV2_vector_2d position(ZRV2_g_node* g, int transformed) {
  ZRV2_vector_2d p;
  g->geometry_object()->reference_point(p, transformed);
  return p;
}

using zrv2_vec::distance;

// Whether `g` now stands on another point of the group from which it stood apart as drawn (points of
// one identity class are meant to meet and do not count).
bool merged(ZRV2_g_node* g, const ZRV2_stack<ZRV2_g_node>& points, double linear) {
  const ZRV2_vector_2d here = position(g, 1);
  const ZRV2_vector_2d drawn = position(g, 0);
  for (std::size_t i = 0; i < points.count(); ++i) {
    ZRV2_g_node* const other = points.at(i);
    if (other == g || same_positive_class(g, other)) continue;
    if (distance(here, position(other, 1)) <= linear && distance(drawn, position(other, 0)) > linear) return true;
  }
  return false;
}

bool any_merged(const ZRV2_stack<ZRV2_g_node>& points, double linear) {
  for (std::size_t i = 0; i < points.count(); ++i)
    if (merged(points.at(i), points, linear)) return true;
  return false;
}

bool in(const ZRV2_stack<ZRV2_g_node>& stack, const ZRV2_g_node* g) {
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (stack.at(i) == g) return true;
  return false;
}

// Computes again, in list order, every node from `from` up to `stop` (not included), at most `budget`
// of them. Their answers are not read: a node placed again after the pass has reactivated its links
// may refuse what it still places; the caller judges the outcome by the geometry.
void place_again(ZRV2_g_node* from, ZRV2_g_node* stop, const ZRV2_g_node::evaluate_record& record, int budget) {
  ZRV2_node_list* const list = from->owner_list;
  ZRV2_node* n = from;
  for (int i = 0; i < budget && n != nullptr && n != stop; ++i) {
    if (ZRV2_g_node* const g = n->as_g_node()) {
      ZRV2_g_node::evaluate_record again = record;
      again.permit = 1;
      g->evaluate_constraints(again);
    }
    n = n->next;
    if (list != nullptr && n == list->head) break;
  }
}

// How many constraints at the nodes from `from` up to `stop` (not included) do not hold on the
// current geometry, `skip` (the set-aside value) apart; a constraint is counted at each end it has
// among them.
int unmet(ZRV2_g_node* from, ZRV2_g_node* stop, const ZRV2_v_node* skip, int budget) {
  int count = 0;
  ZRV2_node_list* const list = from->owner_list;
  ZRV2_node* n = from;
  for (int i = 0; i < budget && n != nullptr && n != stop; ++i) {
    if (ZRV2_g_node* const g = n->as_g_node()) {
      zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d != nullptr && d != skip && d->check_satisfied_in_mode(0, 0, 0) == 0) ++count;
      });
    }
    n = n->next;
    if (list != nullptr && n == list->head) break;
  }
  return count;
}

}  // namespace

int ZRV2_scalable_g_node::keep_members_apart(evaluate_record& record) {
  const double linear = zrv2_linear_resolution(context);
  std::uint32_t* const pool = context != nullptr ? &context->flag_pool : nullptr;
  if (start_node == nullptr || pool == nullptr || !is_linked()) return 1;
  ZRV2_stack<ZRV2_g_node> points;
  {
    ZRV2_scale_record crossing;
    crossing.constraint = defining_value_node();
    member_points walk(this, pool, &crossing, points);
    start_node->search_recursive(&walk, nullptr, 1, 1);
  }
  if (!any_merged(points, linear)) return 1;
  // The nodes computed before this one, latest first: the members that stand on another member and
  // have a second root to take, and how far back the walk went.
  ZRV2_stack<ZRV2_g_node> candidates;
  int distance = 0;
  if (owner_list != nullptr && owner_list->head != this) {
    for (ZRV2_node* n = prev; n != nullptr; n = n->prev) {
      ++distance;
      ZRV2_g_node* const g = n->as_g_node();
      if (g != nullptr && in(points, g) && (g->solution_choice == 1 || g->solution_choice == 2) &&
          merged(g, points, linear))
        candidates.push(g);
      if (n == owner_list->head) break;
    }
  }
  // Earliest computed first: a later merge may follow from an earlier one.
  const ZRV2_v_node* const set_aside = defining_value_node();
  while (ZRV2_g_node* const g = candidates.pop()) {
    const int before = unmet(g, this, set_aside, distance);
    g->flip_solution_choice();
    place_again(g, this, record, distance);
    if (!any_merged(points, linear) && unmet(g, this, set_aside, distance) <= before) return 1;
    g->flip_solution_choice();
    place_again(g, this, record, distance);
  }
  return 0;
}
