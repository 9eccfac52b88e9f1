// Edge connections of offset profiles. From every curve that carries offset nodes the rule walks the
// profile pair by pair (a base edge and its offset partner) and compares the joints of the base with
// the joints of the partner: two joints at corresponding points with equal offsets imply one another's
// tangency, coincidence or offset equality. The deduction mode adds what is implied (so that other
// rules see it); the pruning mode, once after the loop, releases what another joint already implies.
// Nothing is measured except help parameters; configurations that do not fit are skipped.

#include "prune/edge_connection_rules.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/recursion_budget_level.h"

using namespace zrv2_walk;

// The record of one call of the rule.
struct zrv2_edge_conn_pass {
  explicit zrv2_edge_conn_pass(ZRV2_manager_globals* context_) : used_mark(&context_->flag_pool), context(context_) {}

  ZRV2_stack<ZRV2_g_node> visited_bases;      // walked pairs: entry i here ...
  ZRV2_stack<ZRV2_g_node> visited_partners;   // ... belongs to entry i here
  ZRV2_stack<ZRV2_g_node> queued_neighbours;  // pairs queued by the current walk step
  ZRV2_stack<ZRV2_g_node> queued_partners;
  ZRV2_stack<ZRV2_g_node> pending_neighbours;  // pairs waiting to be walked
  ZRV2_stack<ZRV2_g_node> pending_partners;
  ZRV2_stack<ZRV2_d_node> scheduled;  // to be released PRUNED at the end (pruning mode)
  ZRV2_stack<ZRV2_d_node> used;       // constraints carrying the used mark
  ZRV2_auto_flag used_mark;
  ZRV2_manager_globals* context = nullptr;
  ZRV2_g_node_list* unknown = nullptr;
  ZRV2_d_node_list* target = nullptr;        // deduction mode only
  ZRV2_idimension_system* system = nullptr;  // for the recursion budget
  std::int32_t result = 0;
};

namespace {

// One level of the profile walk spends this much of the system's recursion budget.
constexpr std::int32_t kOffsetWalkBudget = 60;
// Mask of find_relation_path_by_mask: identity links only.
constexpr int kIdentityPathMask = ZRV2_g_node::kPathIdentity;
// Fixity of a help parameter that nothing drives.
constexpr std::int32_t kFreeHelpParameter = 2;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
bool is_set(const ZRV2_g_node* g) {
  return is_kind(g, kGKindSet) || is_kind(g, kGKindScalableSet) || is_kind(g, kGKindUniScalableSet);
}
bool is_curve(ZRV2_g_node* g) { return g != nullptr && zrv2_is_curve_node(g) != 0; }
// A geometry a joint can lead to: a line, a circle or a curve (never a set).
bool is_edge(ZRV2_g_node* g) { return !is_set(g) && (is_line(g) || is_circle(g) || is_curve(g)); }
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) {
  return g != nullptr && (g == of || same_identity_class(g, of));
}

bool pair_in(const ZRV2_stack<ZRV2_g_node>& firsts, const ZRV2_stack<ZRV2_g_node>& seconds, ZRV2_g_node* a,
             ZRV2_g_node* b) {
  for (std::size_t i = 0; i < firsts.count(); ++i) {
    if ((firsts.at(i) == a && seconds.at(i) == b) || (firsts.at(i) == b && seconds.at(i) == a)) return true;
  }
  return false;
}
bool visited(const zrv2_edge_conn_pass* pass, ZRV2_g_node* a, ZRV2_g_node* b) {
  return pair_in(pass->visited_bases, pass->visited_partners, a, b);
}

bool on_stack(const ZRV2_stack<ZRV2_d_node>& stack, const ZRV2_d_node* d) {
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (stack.at(i) == d) return true;
  return false;
}
bool scheduled(const zrv2_edge_conn_pass* pass, const ZRV2_d_node* d) { return on_stack(pass->scheduled, d); }

// The end link counts when active, or when its geometry depends (DEPENDENCE) on the class of the
// geometry at the link's other end.
bool link_counts(ZRV2_h_node* link) {
  if (link == nullptr) return false;
  if (link->is_active()) return true;
  ZRV2_g_node* const g = link->owner_node();
  ZRV2_g_node* const other = far_node(link);
  if (g == nullptr || other == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> dependences;
  g->collect_constraints_of_kind(DEPENDENCE, dependences);
  for (std::size_t i = 0; i < dependences.count(); ++i)
    if (in_class_of(far_node(dependences.at(i)), other)) return true;
  return false;
}

ZRV2_d_node* coincidence_between(ZRV2_g_node* g, ZRV2_g_node* point) {
  ZRV2_d_node* d = nullptr;
  return g != nullptr && point != nullptr && g->find_coincident_constraint(point, &d, nullptr) != 0 ? d : nullptr;
}

// The links of the kind that g itself owns (the collector also reaches identical geometry).
void own_links_of_kind(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  ZRV2_stack<ZRV2_h_node> all;
  g->collect_constraints_of_kind(kind, all);
  for (std::size_t i = all.count(); i-- > 0;)
    if (all.at(i)->owner_node() == g) out.push(all.at(i));
}

// The offset nodes built on c, in list order (at most the list's count of them).
void offsets_of(ZRV2_g_node* c, ZRV2_stack<ZRV2_g_node>& out) {
  if (c->offset_refs == nullptr) return;
  ZRV2_node* const head = c->offset_refs->head;
  ZRV2_node* n = head;
  for (std::int32_t i = 0; n != nullptr && i < c->offset_refs->get_count(); ++i) {
    auto* const ref = static_cast<ZRV2_offset_ref_node*>(n);
    if (ref->offset_node != nullptr) out.push(ref->offset_node);
    n = n->next;
    if (n == head) break;
  }
}

// The partners of e: offset partners at the other end of e's end links (list order, each once),
// then for a SPLINE the offsets built on it.
void offset_partners_of(ZRV2_g_node* e, ZRV2_stack<ZRV2_g_node>& out) {
  auto add = [&out](ZRV2_g_node* f) {
    for (std::size_t i = 0; i < out.count(); ++i)
      if (out.at(i) == f) return;
    out.push(f);
  };
  for_all_links(e->end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const f = far_node(link);
    if (f != nullptr && f != e && zrv2_is_offset_partner(e, f)) add(f);
  });
  if (is_kind(e, kGKindSpline)) {
    ZRV2_stack<ZRV2_g_node> offsets;
    offsets_of(e, offsets);
    for (std::size_t i = offsets.count(); i-- > 0;) add(offsets.at(i));
  }
}

// ---- scheduling (pruning mode) ----

bool usable(zrv2_edge_conn_pass* pass, ZRV2_d_node* d) {
  return d != nullptr && !pass->used_mark.is_marked(d) && !scheduled(pass, d);
}
void schedule(zrv2_edge_conn_pass* pass, ZRV2_d_node* d) {
  pass->scheduled.push(d);
  pass->result = 1;
}
void use(zrv2_edge_conn_pass* pass, ZRV2_d_node* d) {
  if (d == nullptr || pass->used_mark.is_marked(d)) return;
  pass->used_mark.mark(d);
  pass->used.push(d);
}
void use_all_except(zrv2_edge_conn_pass* pass, const ZRV2_stack<ZRV2_d_node>& set, const ZRV2_d_node* except) {
  for (std::size_t i = 0; i < set.count(); ++i)
    if (set.at(i) != except) use(pass, set.at(i));
}

// Schedules the TANGENT of y into x's class when usable, using every other constraint of `set`.
void schedule_tangent(zrv2_edge_conn_pass* pass, ZRV2_g_node* x, ZRV2_g_node* y, const ZRV2_stack<ZRV2_d_node>& set) {
  ZRV2_h_node* link = nullptr;
  if (zrv2_find_tangent_in_class(y, x, &link, nullptr) == 0) return;
  ZRV2_d_node* const t = constraint_of(link);
  if (!usable(pass, t)) return;
  schedule(pass, t);
  use_all_except(pass, set, t);
}

bool clean(const zrv2_edge_conn_pass* pass, const ZRV2_edge_conn* c) {
  ZRV2_stack<ZRV2_d_node> constraints;
  c->append_constraints(constraints);
  for (std::size_t i = 0; i < constraints.count(); ++i)
    if (scheduled(pass, constraints.at(i))) return false;
  return true;
}

// The tests of a pair of joints: d of the walked base (A1 -> B1) and h of its partner (A2 -> B2).
struct PairTests {
  ZRV2_g_node* a1;
  ZRV2_g_node* b1;
  ZRV2_g_node* a2;
  ZRV2_g_node* b2;
  bool a;  // help points correspond at A1 and B2
  bool b;  // at B1 and A2
  bool eq;
  ZRV2_d_node* e1 = nullptr;
  ZRV2_d_node* e2 = nullptr;
};

PairTests pair_tests(zrv2_edge_conn_pass* pass, const ZRV2_edge_conn* d, const ZRV2_edge_conn* h) {
  PairTests t{d->first, d->second, h->first, h->second, false, false, false};
  t.a = zrv2_corresponding_help_points(d->first_help, h->second_help);
  t.b = zrv2_corresponding_help_points(d->second_help, h->first_help);
  t.eq = zrv2_equal_offset_distances(pass, t.a1, t.b2, t.b1, t.a2, &t.e1, &t.e2);
  return t;
}

using zrv2_node_reads::is_spline;

void tangency_rule(zrv2_edge_conn_pass* pass, const ZRV2_edge_conn* d, const ZRV2_edge_conn* h) {
  if (!clean(pass, d) || !clean(pass, h)) return;
  const int kd = d->connection_kind();
  const int kh = h->connection_kind();
  if (kd != kh) return;
  const PairTests t = pair_tests(pass, d, h);
  const bool deduce = pass->target != nullptr;
  if (kd == 0) {
    if (!(t.a || t.b) || (d->first_help != nullptr && !t.a) || (h->first_help != nullptr && !t.b) || !t.eq) return;
    if (deduce) {
      zrv2_add_implied_edge_tangent(pass, t.a1, t.b1, d->first_help, d->second_help);
      zrv2_add_implied_edge_tangent(pass, t.b2, t.a2, h->second_help, h->first_help);
      return;
    }
    ZRV2_stack<ZRV2_d_node> set;
    d->append_constraints(set);
    h->append_constraints(set);
    set.push(t.e1);
    set.push(t.e2);
    if (is_spline(t.b2) || is_spline(t.a2)) {
      schedule_tangent(pass, t.a1, t.b1, set);
      schedule_tangent(pass, t.b2, t.a2, set);
    } else {
      schedule_tangent(pass, t.b2, t.a2, set);
      schedule_tangent(pass, t.a1, t.b1, set);
    }
    return;
  }
  if (!t.a || !t.b || !t.eq || deduce) return;
  ZRV2_stack<ZRV2_d_node> set;
  set.push(t.e1);
  set.push(t.e2);
  if (is_spline(t.b2) || is_spline(t.a2)) {
    set.push(static_cast<const ZRV2_ec_tangent*>(h)->tangent);
    schedule_tangent(pass, t.a1, t.b1, set);
  } else {
    set.push(static_cast<const ZRV2_ec_tangent*>(d)->tangent);
    schedule_tangent(pass, t.b2, t.a2, set);
  }
}

void coincidence_rule(zrv2_edge_conn_pass* pass, const ZRV2_edge_conn* d, const ZRV2_edge_conn* h) {
  if (pass->target != nullptr || !clean(pass, d) || !clean(pass, h)) return;
  const ZRV2_edge_conn* tangent = nullptr;
  const ZRV2_edge_conn* points = nullptr;
  if (d->connection_kind() == 1 && h->connection_kind() == 0) {
    tangent = d;
    points = h;
  } else if (d->connection_kind() == 0 && h->connection_kind() == 1) {
    tangent = h;
    points = d;
  } else {
    return;
  }
  const PairTests t = pair_tests(pass, tangent, points);
  if (!t.a || !t.b || !t.eq) return;
  const auto* const p = static_cast<const ZRV2_ec_coi_pts*>(points);
  ZRV2_d_node* candidate = nullptr;
  if (usable(pass, p->second_coincident)) candidate = p->second_coincident;
  else if (usable(pass, p->first_coincident)) candidate = p->first_coincident;
  if (candidate == nullptr) return;
  ZRV2_stack<ZRV2_d_node> set;
  tangent->append_constraints(set);
  points->append_constraints(set);
  set.push(t.e1);
  set.push(t.e2);
  schedule(pass, candidate);
  use_all_except(pass, set, candidate);
}

void offset_rule(zrv2_edge_conn_pass* pass, const ZRV2_edge_conn* d, const ZRV2_edge_conn* h) {
  if (!clean(pass, d) || !clean(pass, h)) return;
  const int tangents = d->connection_kind() + h->connection_kind();
  const PairTests t = pair_tests(pass, d, h);
  const bool applies = (tangents == 0 && t.a && t.b) || (tangents == 1 && (t.a || t.b));
  if (!applies) return;
  if (pass->target != nullptr) {
    if (!t.eq) zrv2_add_implied_equal_offset(pass, t.a1, t.b2, t.b1, t.a2);
    return;
  }
  if (!t.eq || !usable(pass, t.e1)) return;
  ZRV2_stack<ZRV2_d_node> set;
  d->append_constraints(set);
  h->append_constraints(set);
  schedule(pass, t.e1);
  use_all_except(pass, set, t.e1);
}

void apply_pair_rules(zrv2_edge_conn_pass* pass, const ZRV2_edge_conn* d, const ZRV2_edge_conn* h) {
  if (pass->target != nullptr) {
    offset_rule(pass, d, h);
    tangency_rule(pass, d, h);
  } else {
    tangency_rule(pass, d, h);
    coincidence_rule(pass, d, h);
    offset_rule(pass, d, h);
  }
}

void connections_of(ZRV2_g_node* g, ZRV2_edge_conn_list& list) {
  zrv2_collect_coincident_connections(g, list);
  zrv2_collect_tangent_connections(g, list);
}

// Takes the pairs above `base` off both pending stacks.
void drop_pending(zrv2_edge_conn_pass* pass, std::size_t base) {
  while (pass->pending_neighbours.count() > base) {
    pass->pending_neighbours.pop();
    pass->pending_partners.pop();
  }
}

// Walks the curves of the list, a set's members in place of the set.
void collect_curves(ZRV2_g_node_list* list, ZRV2_stack<ZRV2_g_node>& out) {
  list->for_each_deep([&out](ZRV2_g_node* g) {
    if (!is_set(g) && is_curve(g)) out.push(g);
  });
}

}  // namespace

// ---- connections ----

ZRV2_ec_coi_pts::ZRV2_ec_coi_pts(ZRV2_g_node* first_, ZRV2_g_node* second_, ZRV2_p_node* first_help_,
                                 ZRV2_p_node* second_help_, ZRV2_g_node* first_point_, ZRV2_g_node* second_point_)
    : ZRV2_edge_conn(first_, second_, first_help_, second_help_),
      first_point(first_point_),
      second_point(second_point_) {
  first_coincident = coincidence_between(first, first_point);
  if (first_coincident != nullptr) chain.push(first_coincident);
  if (first_point != nullptr && second_point != nullptr && first_point != second_point) {
    ZRV2_stack<ZRV2_h_node> path;
    if (first_point->find_relation_path_by_mask(second_point, kIdentityPathMask, &path) != 0) {
      for (std::size_t i = path.count(); i-- > 0;)
        if (ZRV2_d_node* const d = constraint_of(path.at(i))) chain.push(d);
    }
  }
  second_coincident = coincidence_between(second, second_point);
  if (second_coincident != nullptr) chain.push(second_coincident);
}

void ZRV2_ec_coi_pts::append_constraints(ZRV2_stack<ZRV2_d_node>& out) const {
  for (std::size_t i = 0; i < chain.count(); ++i) out.push(chain.at(i));
}

void ZRV2_ec_tangent::append_constraints(ZRV2_stack<ZRV2_d_node>& out) const {
  if (tangent != nullptr) out.push(tangent);
}

ZRV2_edge_conn_list::~ZRV2_edge_conn_list() {
  while (!items.empty()) delete items.pop();
}

void zrv2_collect_coincident_connections(ZRV2_g_node* g, ZRV2_edge_conn_list& list) {
  if (g == nullptr) return;
  ZRV2_stack<ZRV2_g_node> cluster;
  zrv2_collect_identity_cluster_all(g, cluster);
  for (std::size_t ci = cluster.count(); ci-- > 0;) {
    ZRV2_g_node* const x = cluster.at(ci);
    ZRV2_stack<ZRV2_h_node> at_x;
    own_links_of_kind(x, COINCIDENT, at_x);
    for (std::size_t i = at_x.count(); i-- > 0;) {
      ZRV2_h_node* const l = at_x.at(i);
      ZRV2_d_node* const ld = constraint_of(l);
      if (ld == nullptr || is_inactive(ld) || !link_counts(l)) continue;
      ZRV2_g_node* const p = far_node(l);
      if (!is_kind(p, kGKindPoint)) continue;
      ZRV2_stack<ZRV2_h_node> at_p;
      zrv2_collect_active_constraints_of_kind(p, COINCIDENT, at_p);
      for (std::size_t j = at_p.count(); j-- > 0;) {
        ZRV2_h_node* const m = at_p.at(j);
        ZRV2_g_node* const r = m->owner_node();
        ZRV2_g_node* const y = far_node(m);
        if (r == nullptr || y == nullptr || constraint_of(m) == ld) continue;
        if (!link_counts(static_cast<ZRV2_h_node*>(m->partner))) continue;
        if (in_class_of(y, x) || !is_edge(y)) continue;
        list.push(
            new ZRV2_ec_coi_pts(x, y, zrv2_find_p_node_of_link(x, l), zrv2_find_p_node_of_link(y, m->partner), p, r));
      }
    }
  }
}

void zrv2_collect_tangent_connections(ZRV2_g_node* g, ZRV2_edge_conn_list& list) {
  if (g == nullptr) return;
  ZRV2_stack<ZRV2_g_node> cluster;
  zrv2_collect_identity_cluster_all(g, cluster);
  for (std::size_t ci = cluster.count(); ci-- > 0;) {
    ZRV2_g_node* const x = cluster.at(ci);
    // Direct tangencies.
    ZRV2_stack<ZRV2_h_node> tangents;
    own_links_of_kind(x, TANGENT, tangents);
    for (std::size_t i = tangents.count(); i-- > 0;) {
      ZRV2_h_node* const link = tangents.at(i);
      ZRV2_g_node* const y = far_node(link);
      if (y == nullptr || in_class_of(y, x) || !is_edge(y)) continue;
      list.push(new ZRV2_ec_tangent(x, y, zrv2_find_p_node_of_link(x, link), zrv2_find_p_node_of_link(y, link->partner),
                                    constraint_of(link)));
    }
    // Tangencies of mirror images: X' tangent to Y', with X and Y mirrored about one axis.
    ZRV2_stack<ZRV2_h_node> spokes;
    own_links_of_kind(x, SYMMETRY, spokes);
    for (std::size_t i = spokes.count(); i-- > 0;) {
      ZRV2_d_node* const spoke = constraint_of(spokes.at(i));
      ZRV2_g_node* const x_image = spokes.at(i)->star_partner();
      ZRV2_g_node* const axis = spoke != nullptr ? spoke->get_star_third_end() : nullptr;
      if (x_image == nullptr || axis == nullptr) continue;
      ZRV2_stack<ZRV2_h_node> image_tangents;
      x_image->collect_constraints_of_kind(TANGENT, image_tangents);
      for (std::size_t k = image_tangents.count(); k-- > 0;) {
        ZRV2_h_node* const t = image_tangents.at(k);
        ZRV2_g_node* const y_image = far_node(t);
        if (y_image == nullptr) continue;
        ZRV2_stack<ZRV2_h_node> y_spokes;
        y_image->collect_constraints_of_kind(SYMMETRY, y_spokes);
        for (std::size_t s = y_spokes.count(); s-- > 0;) {
          ZRV2_d_node* const other = constraint_of(y_spokes.at(s));
          if (other == nullptr || other->get_star_third_end() != axis) continue;
          ZRV2_g_node* const y = y_spokes.at(s)->star_partner();
          if (y == nullptr) continue;
          list.push(new ZRV2_ec_tangent(x, y, zrv2_find_p_node_of_link(t->owner_node(), t),
                                        zrv2_find_p_node_of_link(y_image, t->partner), constraint_of(t)));
        }
      }
    }
  }
}

// ---- tests ----

bool zrv2_is_offset_partner(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  if (is_circle(a) && is_circle(b)) return a->same_location_class(b) != 0;
  if (is_line(a) && is_line(b)) return a->same_direction_class(b) != 0;
  auto built_on = [](ZRV2_g_node* curve, ZRV2_g_node* offset) {
    if (!is_curve(curve) || offset->is_offset_g_node() == 0) return false;
    return in_class_of(offset->get_offset_root(), curve);
  };
  return built_on(a, b) || built_on(b, a);
}

bool zrv2_corresponding_help_points(ZRV2_p_node* p, ZRV2_p_node* q) {
  if (p == nullptr || q == nullptr) return false;
  if (p->same_equal_parameter_group(q, 0) != 0) return true;
  // Fixity 2 is a free help parameter; 0 fixed, 1 frozen.
  if (p->fixity != kFreeHelpParameter || q->fixity != kFreeHelpParameter) return false;
  ZRV2_g_node* const owner = zrv2_owner_g_node(p);
  ZRV2_geometry* const curve = owner != nullptr ? owner->geometry_object() : nullptr;
  if (curve == nullptr) return false;
  return std::fabs(zrv2_p_node_parameter(p) - zrv2_p_node_parameter(q)) < curve->parameter_tolerance();
}

bool zrv2_equal_offset_distances(zrv2_edge_conn_pass* pass, ZRV2_g_node* a1, ZRV2_g_node* b2, ZRV2_g_node* b1,
                                 ZRV2_g_node* a2, ZRV2_d_node** first, ZRV2_d_node** second) {
  ZRV2_d_node* const e1 = zrv2_find_equal_d_node_between(a1, b2);
  ZRV2_d_node* const e2 = zrv2_find_equal_d_node_between(b1, a2);
  if (first != nullptr) *first = e1;
  if (second != nullptr) *second = e2;
  if (e1 == nullptr || e2 == nullptr) return false;
  ZRV2_g_node* const group = e1->get_equal_group_owner();
  if (group == nullptr || group != e2->get_equal_group_owner()) return false;
  return pass == nullptr || (!scheduled(pass, e1) && !scheduled(pass, e2));
}

// ---- deductions ----

void zrv2_add_implied_equal_offset(zrv2_edge_conn_pass* pass, ZRV2_g_node* a1, ZRV2_g_node* b2, ZRV2_g_node* b1,
                                   ZRV2_g_node* a2) {
  if (pass == nullptr || pass->target == nullptr || a1 == nullptr || b2 == nullptr || b1 == nullptr || a2 == nullptr)
    return;
  ZRV2_idimension_system* const system = a1->dimension_system();
  if (system == nullptr) return;
  // Added on an earlier pass already: the equality stands, nothing changes.
  bool known = false;
  pass->target->for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    ZRV2_d_node* const e = d != nullptr ? d->as_equal_distance_d_node() : nullptr;
    if (e == nullptr) return;
    auto* const equal = static_cast<ZRV2_equal_distance_d_node*>(e);
    if (equal->involves_pair(a1, b2) && equal->involves_pair(b1, a2)) known = true;
  });
  if (known) return;
  auto* const e = new ZRV2_equal_distance_d_node(a1, b2, b1, a2, pass->target, nullptr, 0);
  e->reset_for_evaluation(0);
  e->expand_into_group(pass->unknown, pass->target, &system->equal_group_counter, 0);
  e->release_with_status(PRUNED);
  e->set_status(REDUNDANT, 0);
  pass->result = 1;
}

namespace {

// A help point on x for the implied tangency of x and y: at p's parameter when p is given; a conic
// or circle otherwise starts at the partner's help point, or at the point on y nearest to x.
std::unique_ptr<ZRV2_help_point> tangency_help_point(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_p_node* px, ZRV2_p_node* py) {
  ZRV2_geometry* const gx = x->geometry_object();
  if (gx == nullptr) return nullptr;
  std::unique_ptr<ZRV2_help_point> h = ZRV2_help_point::construct_on_geometry(gx, 0, x->context);
  if (h == nullptr) return h;
  if (px != nullptr) {
    h->set_parameter(zrv2_p_node_parameter(px));
    return h;
  }
  const int k = x->kind();
  if (k != kGKindCircle && k != kGKindEllipse && k != kGKindFixedRadiusCircle && k != kGKindOffsetEllipse) return h;
  ZRV2_vector_2d at;
  if (py != nullptr) {
    zrv2_p_node_position(py, at);
  } else {
    ZRV2_geometry* const gy = y->geometry_object();
    if (gy == nullptr) return h;
    ZRV2_vector_2d on_x;
    int unsupported = 0;
    zrv2_closest_points(at, on_x, gx, gy, &unsupported);
    if (unsupported != 0) return h;
  }
  h->set_current_position(x->solve_state(), at);
  return h;
}

}  // namespace

void zrv2_add_implied_edge_tangent(zrv2_edge_conn_pass* pass, ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_p_node* px,
                                   ZRV2_p_node* py) {
  if (pass == nullptr || pass->target == nullptr || x == nullptr || y == nullptr) return;
  if (zrv2_find_tangent_in_class(x, y, nullptr, nullptr) != 0) return;
  // One made on an earlier pass and released since by another rule is not made again: the loop
  // would otherwise restart for ever on the same deduction.
  bool made_before = false;
  pass->target->for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr || d->kind != TANGENT) return;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if ((a == x && b == y) || (a == y && b == x)) made_before = true;
  });
  if (made_before) return;
  auto holder = std::make_unique<ZRV2_help_point_dimension>(TANGENT);
  if (std::unique_ptr<ZRV2_help_point> hx = tangency_help_point(x, y, px, py))
    holder->set_help_point_a(hx.release(), x->geometry_object());
  if (std::unique_ptr<ZRV2_help_point> hy = tangency_help_point(y, x, py, px))
    holder->set_help_point_b(hy.release(), y->geometry_object());
  auto* const tangency = new ZRV2_d_node(holder.release(), x, y, pass->target, TANGENT, nullptr, 0);
  tangency->reset_for_evaluation(0);
  pass->result = 1;
  ZRV2_g_node* const ends[2] = {x, y};
  ZRV2_p_node* const given[2] = {px, py};
  for (int i = 0; i < 2; ++i) {
    if (given[i] == nullptr) continue;
    ZRV2_p_node* made = nullptr;
    if (zrv2_find_help_point(ends[i], tangency, &made) == 0 || made == nullptr) continue;
    made->set_help_parameter(made->current_parameter(), 0);
    made->toggle_help_parameter();
    made->prepare_help_parameter(ends[i]->dimension_system(), ends[i]->context);
  }
}

// ---- the walk ----

namespace {

// Steps 3-4 of a walk step: the joints of c against those of the partners of its neighbours; the
// pairs met are queued. False when the step is abandoned (a neighbour shares its partner's class);
// the pairs it queued are then dropped. Kept apart from the recursion so that the recursive frame
// stays small: the connection lists hold their inline slots here.
[[gnu::noinline]] bool scan_joints(zrv2_edge_conn_pass* pass, ZRV2_g_node* c, ZRV2_g_node* o,
                                   std::size_t pending_base) {
  pass->queued_neighbours.clear();
  pass->queued_partners.clear();
  ZRV2_edge_conn_list at_c;
  connections_of(c, at_c);
  // Newest first.
  for (std::size_t i = 0; i < at_c.count(); ++i) {
    const ZRV2_edge_conn* const d = at_c.at(i);
    ZRV2_g_node* const e = d->second;
    ZRV2_stack<ZRV2_g_node> partners;
    offset_partners_of(e, partners);
    for (std::size_t k = partners.count(); k-- > 0;) {
      ZRV2_g_node* const f = partners.at(k);
      if (same_identity_class(e, f)) {
        drop_pending(pass, pending_base);
        return false;
      }
      ZRV2_edge_conn_list at_f;
      connections_of(f, at_f);
      for (std::size_t j = 0; j < at_f.count(); ++j) {
        const ZRV2_edge_conn* const h = at_f.at(j);
        if (!in_class_of(h->second, o)) continue;
        if (visited(pass, e, f)) continue;
        apply_pair_rules(pass, d, h);
        if (!pair_in(pass->queued_neighbours, pass->queued_partners, e, f)) {
          pass->queued_neighbours.push(e);
          pass->queued_partners.push(f);
          pass->pending_neighbours.push(e);
          pass->pending_partners.push(f);
        }
      }
    }
  }
  return true;
}

}  // namespace

void zrv2_walk_offset_pair(zrv2_edge_conn_pass* pass, ZRV2_g_node* c, ZRV2_g_node* o) {
  if (pass == nullptr || c == nullptr || o == nullptr) return;
  if (same_identity_class(c, o) || !zrv2_is_offset_partner(c, o)) return;
  if (visited(pass, c, o)) return;
  // Every pair is walked once, so the walk ends; the budget bounds its depth on long profiles.
  ZRV2_recursion_budget_level level(pass->system, kOffsetWalkBudget);
  if (!level.ok()) return;
  pass->visited_bases.push(c);
  pass->visited_partners.push(o);
  const std::size_t pending_base = pass->pending_neighbours.count();
  if (!scan_joints(pass, c, o, pending_base)) return;
  // The pairs this step queued, most recent first (entry 0 of a stack is its newest); each walk
  // below leaves the pending stacks as it found them.
  const std::size_t added = pass->pending_neighbours.count() - pending_base;
  for (std::size_t k = 0; k < added; ++k)
    zrv2_walk_offset_pair(pass, pass->pending_neighbours.at(k), pass->pending_partners.at(k));
  drop_pending(pass, pending_base);
}

int zrv2_prune_edge_connections(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context, ZRV2_d_node_list* internal) {
  if (unknown == nullptr || context == nullptr || unknown->head == nullptr) return 0;
  ZRV2_stack<ZRV2_g_node> curves;
  collect_curves(unknown, curves);
  if (curves.empty()) return 0;
  zrv2_edge_conn_pass pass(context);
  pass.unknown = unknown;
  pass.target = internal;
  pass.system = unknown->system_owner();
  // 1. Last pushed first.
  for (std::size_t i = 0; i < curves.count(); ++i) {
    ZRV2_g_node* const c = curves.at(i);
    if (pass.system == nullptr) pass.system = c->dimension_system();
    ZRV2_stack<ZRV2_g_node> offsets;
    offsets_of(c, offsets);
    for (std::size_t k = offsets.count(); k-- > 0;) {
      ZRV2_g_node* const o = offsets.at(k);
      if (!visited(&pass, c, o)) zrv2_walk_offset_pair(&pass, c, o);
    }
  }
  // 9.
  while (!pass.scheduled.empty()) pass.scheduled.pop()->release_with_status(PRUNED);
  while (!pass.used.empty()) pass.used_mark.clear_mark(pass.used.pop());
  return pass.result;
}
