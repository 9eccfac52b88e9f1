// Rules at one parameter value of a curve.

#include "prune/parameter_constraint_rules.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/containers/short_list.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/geometry_node.h"
#include "nodes/heap.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_mirrors.h"
#include "prune/over_definition_rules.h"
#include "prune/spline_point_rules.h"
#include "prune/tangent_support_d_node.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;
using namespace zrv2_walk;

namespace {

constexpr std::uint32_t kHelpParameterFree = ZRV2_d_node::kHelpParameterLinks;
constexpr std::uint32_t kParameterRelation = ZRV2_d_node::kParameterValueMember;
constexpr std::uint32_t kProtected = 0x02u;
constexpr int kCurveReference = 3;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return same_identity_class(a, b); }
bool has_flag(const ZRV2_d_node* d, std::uint32_t bit) { return d != nullptr && (d->d_flags & bit) != 0; }
double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
bool is_curve(ZRV2_g_node* g) {
  ZRV2_g_node* const root = g != nullptr ? g->get_offset_root() : nullptr;
  ZRV2_geometry* const geometry = root != nullptr ? root->geometry_object() : nullptr;
  return geometry != nullptr && geometry->reference_kind() == kCurveReference;
}
bool active(const ZRV2_d_node* d) { return d != nullptr && d->first_link() != nullptr && d->first_link()->is_active(); }
// Released in all but name: its first link is inactive and it is not protected.
bool dormant(const ZRV2_d_node* d) { return d != nullptr && !active(d) && !has_flag(d, kProtected); }
// A help parameter held where it is (node fixed, tied by its own PARAMETER_VALUE, the state the 0x20
// flag marks): its curve point is known before the solve. A sliding one is placed by the solve.
bool is_placed(const ZRV2_p_node* h) { return h != nullptr && h->is_fixed(); }

std::vector<ZRV2_h_node*> links_of(ZRV2_g_node* g) {
  std::vector<ZRV2_h_node*> out;
  if (g != nullptr) for_all_links(g->end_links, [&](ZRV2_h_node* link) { out.push_back(link); });
  return out;
}
std::vector<ZRV2_h_node*> links_of_kind(ZRV2_g_node* g, int kind) {
  std::vector<ZRV2_h_node*> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_constraints_of_kind(kind, stack);
  for (std::size_t i = stack.count(); i-- > 0;) out.push_back(stack.at(i));
  return out;
}
V point_at(ZRV2_g_node* curve, double t) {
  V p;
  if (ZRV2_geometry* const geometry = curve->geometry_object()) geometry->evaluate(t, &p, nullptr, nullptr, 1, 2);
  return p;
}
V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}
bool same_point(ZRV2_g_node* curve, double t0, double t1) {
  ZRV2_geometry* const geometry = curve->geometry_object();
  return geometry != nullptr && geometry->parameters_coincide(t0, t1);
}
// Both PARAMETER_VALUE links are members of one equal-parameter group.
bool tied_in_one_group(ZRV2_h_node* a, ZRV2_h_node* b) {
  ZRV2_d_node* const da = constraint_of(a);
  ZRV2_d_node* const db = constraint_of(b);
  ZRV2_g_node* const group = da != nullptr ? da->get_equal_group_owner() : nullptr;
  return group != nullptr && db != nullptr && db->get_equal_group_owner() == group;
}
void prune_with_mirrors(ZRV2_d_node* d) {
  if (d != nullptr && d->release_with_status(PRUNED) != 0) zrv2_prune_constraint_mirrors(d, nullptr);
}

// One retained PARAMETER_VALUE link of the curve: its other end, help parameter and that parameter's
// constraint.
struct Placed {
  ZRV2_h_node* link;
  ZRV2_g_node* other;
  ZRV2_p_node* help;
  ZRV2_d_node* owner;
};

}  // namespace

bool zrv2_compare_help_parameter_entries(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  // a may stand below b unless its value is smaller.
  return !(a->key < b->key);
}

bool zrv2_spline_knots_at(ZRV2_g_node* spline, int i, double t) {
  ZRV2_geometry* const curve = spline != nullptr ? spline->geometry_object() : nullptr;
  if (curve == nullptr) return false;
  const int k = curve->spline_order();
  const int total = k + curve->spline_control_point_count();
  if (k < 1 || i < 0 || i + k > total) return false;
  for (int j = i; j < i + k; ++j)
    if (!curve->parameters_coincide(curve->spline_knot(j), t)) return false;
  return true;
}

bool zrv2_line_tangent_at_parameter(ZRV2_g_node* x, ZRV2_g_node* l, double t) {
  if (x == nullptr || l == nullptr) return false;
  for (ZRV2_h_node* link : links_of_kind(x, TANGENT)) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_p_node* const h = zrv2_find_p_node(x, d);
    if (one_class(far_node(link), l) && has_flag(d, kHelpParameterFree) && h != nullptr &&
        same_point(x, h->current_parameter(), t))
      return true;
  }
  ZRV2_geometry* const curve = x->geometry_object();
  if (!is_kind(x, kGKindSpline) || curve == nullptr || !curve->has_bounds()) return false;
  const int n = curve->spline_control_point_count();
  const auto pair_on_line = [&](int first) {
    ZRV2_g_node* const a = zrv2_spline_control_point(x, first);
    ZRV2_g_node* const b = zrv2_spline_control_point(x, first + 1);
    return a != nullptr && b != nullptr && a->find_coincident_constraint(l, nullptr, nullptr) != 0 &&
           b->find_coincident_constraint(l, nullptr, nullptr) != 0;
  };
  if (pair_on_line(0) && zrv2_spline_knots_at(x, 0, t)) return true;
  return n >= 2 && pair_on_line(n - 2) && zrv2_spline_knots_at(x, n, t);
}

int zrv2_split_point_at_parameter(ZRV2_g_node* k, ZRV2_d_node* j, ZRV2_d_node* d0, ZRV2_g_node_list* unknown) {
  ZRV2_p_node* const h = zrv2_find_p_node(k, d0);
  // As the comparison that calls it: a help parameter sliding under its value tie, not a held one.
  if (h == nullptr || h->is_fixed() || j == nullptr || unknown == nullptr) return 0;
  ZRV2_g_node* const q = one_class(j->first_end_node(), k) ? j->second_end_node() : j->first_end_node();
  if (q == nullptr) return 0;
  const V on = point_at(k, h->current_parameter());
  const V at = position_of(q);
  if (std::hypot(on.x - at.x, on.y - at.y) > linear_of(k)) return 0;
  auto* const clone = new ZRV2_clone_g_node(q, unknown);
  std::vector<ZRV2_h_node*> moving;
  for (ZRV2_h_node* link : links_of(q))
    if (!one_class(far_node(link), k)) moving.push_back(link);
  for (ZRV2_h_node* link : moving) {
    ZRV2_d_node* const d = constraint_of(link);
    link->move_to_g_node(clone);
    ZRV2_g_node* const first = d != nullptr ? d->first_end_node() : nullptr;
    if (d != nullptr && (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) &&
        (is_kind(first, kGKindSpline) || is_kind(first, kGKindConic)))
      first->replace_control_point(q, clone);
  }
  return 1;
}

int zrv2_transfer_parameter_tangency(ZRV2_g_node* x, ZRV2_g_node* p, ZRV2_g_node* m, ZRV2_d_node* e, ZRV2_p_node* h,
                                     ZRV2_d_node* j, ZRV2_d_node_list* internal) {
  // X is the curve both geometries sit on, M the curve that E holds on it at h and that J puts P on.
  if (!is_point(p) || zrv2_is_curve_node(m) == 0 || x == nullptr || e == nullptr || h == nullptr || j == nullptr ||
      internal == nullptr)
    return 0;
  {
    ZRV2_auto_reset_flag partners(m);
    if (partners.bit() == 0) return 0;
    m->mark_tangent_partners(partners, 1);
    const bool partner = partners.is_marked(p);
    m->unmark_tangent_partners(partners, 1);
    if (partner) return 0;
  }
  if (!has_flag(j, kHelpParameterFree) && !has_flag(j, kParameterRelation)) return 0;
  ZRV2_p_node* const s = zrv2_find_p_node(m, j);
  ZRV2_geometry* const gx = x->geometry_object();
  ZRV2_geometry* const gm = m->geometry_object();
  if (s == nullptr || gx == nullptr || gm == nullptr) return 0;
  auto holder = std::make_unique<ZRV2_help_point_dimension>(TANGENT);
  std::unique_ptr<ZRV2_help_point> on_x = ZRV2_help_point::construct_on_geometry(gx, 1, gx->context);
  std::unique_ptr<ZRV2_help_point> on_m = ZRV2_help_point::construct_on_geometry(gm, 1, gm->context);
  if (on_x == nullptr || on_m == nullptr) return 0;
  on_x->set_parameter(h->current_parameter());
  on_m->set_parameter(s->current_parameter());
  holder->set_help_point_a(on_x.release(), gx);
  holder->set_help_point_b(on_m.release(), gm);
  auto* const support = new ZRV2_tangent_support_d_node(holder.release(), x, m, internal);
  support->reset_for_evaluation(0);
  // E stands for the carried tangency from now on: its error, help points and final status are the
  // support's.
  e->proxy = support;
  if (ZRV2_dimension_data* const from = e->dimension_data())
    if (ZRV2_dimension_data* const to = support->dimension_data()) to->set_flag(from->flags());
  ZRV2_p_node* const e_at_m = zrv2_find_p_node(m, e);
  ZRV2_p_node* const tied_x = zrv2_attach_help_parameter(x, support, h, nullptr, 0, internal, x->context);
  ZRV2_p_node* const tied_m = zrv2_attach_help_parameter(m, support, s, e_at_m, 0, internal, m->context);
  const int released = e->release_with_status(PRUNED);
  return tied_x != nullptr && tied_m != nullptr && released != 0 ? 1 : 0;
}

int zrv2_prune_equal_parameter_points(ZRV2_g_node* x, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  // 1. The geometries placed on x at a free help parameter of a COINCIDENT or TANGENT.
  std::vector<ZRV2_heap_object*> entries;
  std::vector<Placed> placed;
  for (ZRV2_h_node* link : links_of(x)) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->kind != PARAMETER_VALUE || !link->is_active()) continue;
    ZRV2_p_node* const h = zrv2_find_p_node(x, d);
    ZRV2_v_node* const owner = h != nullptr ? h->constraint() : nullptr;
    ZRV2_d_node* const od = owner != nullptr ? owner->as_d_node() : nullptr;
    // Help parameters the solve moves under their value ties. Held ones are left to the value and
    // contact rules: taken here too, a spline join held at both curves' parameters loses its point's
    // incidences on both curves (one per curve walked) and no longer solves.
    if (h == nullptr || h->is_fixed() || od == nullptr || (od->kind != COINCIDENT && od->kind != TANGENT)) continue;
    placed.push_back({link, far_node(link), h, od});
  }
  if (placed.size() < 2) return 0;
  // 2. In order of their parameters, equal ones next to each other.
  std::vector<Placed> ordered;
  {
    ZRV2_heap heap(zrv2_compare_help_parameter_entries);
    std::uint32_t pool = 0;
    std::vector<std::unique_ptr<ZRV2_heap_object>> owned;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      owned.push_back(std::make_unique<ZRV2_heap_object>(&placed[i], placed[i].help->current_parameter()));
      heap.insert(owned.back().get(), &pool);
    }
    while (ZRV2_heap_object* const top = heap.pop()) ordered.push_back(*static_cast<Placed*>(top->payload));
  }
  // 3. Marks: A on x's partners, B on the identity groups of its DEPENDENCE constraints' second ends.
  ZRV2_auto_reset_flag mark_a(x);
  ZRV2_auto_reset_flag mark_b(x);
  if (mark_a.bit() == 0 || mark_b.bit() == 0) return 0;
  x->mark_tangent_partners(mark_a, 1);
  for (ZRV2_h_node* link : links_of(x)) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) && d->second_end_node() != nullptr &&
        d->second_end_node() != x)
      d->second_end_node()->mark_identity_group(mark_b, nullptr, nullptr);
  }
  // 4.
  int count = 0;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const Placed& pj = ordered[i];
    ZRV2_g_node* const u = pj.other;
    ZRV2_d_node* const jd = constraint_of(pj.link);
    if (u == nullptr || (dormant(jd) && !mark_a.is_marked(u))) continue;
    for (std::size_t k = i + 1; k < ordered.size(); ++k) {
      const Placed& pk = ordered[k];
      if (pk.help == pj.help) continue;
      if (!same_point(x, pk.help->current_parameter(), pj.help->current_parameter())) break;
      ZRV2_g_node* const l = pk.other;
      ZRV2_d_node* const kd = constraint_of(pk.link);
      if (l == nullptr || l == u || (dormant(kd) && !mark_a.is_marked(l)) ||
          (mark_b.is_marked(u) && mark_b.is_marked(l)))
        continue;
      const int su = zrv2_p_node_help_point_state(pj.help);
      const int sl = zrv2_p_node_help_point_state(pk.help);
      if (su != 2 && sl != 2 && su != sl && is_line(u)) {
        ZRV2_d_node* identity = nullptr;
        for (ZRV2_h_node* link : links_of(u))
          if (far_node(link) == l && is_identity(constraint_of(link))) identity = constraint_of(link);
        if (identity != nullptr) {
          if (identity->release_with_status(PRUNED) != 0) ++count;
          continue;
        }
      }
      ZRV2_d_node* joining = nullptr;
      if (one_class(u, l)) joining = pj.owner;
      else u->find_best_coincident_constraint(l, &joining, nullptr);
      if (joining == nullptr) continue;
      if (has_flag(joining, kProtected)) {
        if (zrv2_is_curve_node(u) != 0 && is_point(l) &&
            zrv2_split_point_at_parameter(u, joining, pj.owner, unknown) != 0)
          ++count;
        continue;
      }
      if (!active(joining)) continue;
      // A kit-made joint between two help parameters of one equal-parameter group is the tie's own
      // image (the point rule adds it): pruning it would have the finishing rule drop the tie too.
      if (joining->owner_list == internal && tied_in_one_group(pj.link, pk.link)) continue;
      zrv2_transfer_parameter_tangency(x, u, l, pk.owner, pk.help, joining, internal);
      zrv2_transfer_parameter_tangency(x, l, u, pj.owner, pj.help, joining, internal);
      prune_with_mirrors(joining);
      ++count;
    }
  }
  return count;
}

int zrv2_prune_fixed_curve_contact_points(ZRV2_g_node* x) {
  if (!x->is_fixed_direct()) return 0;
  int count = 0;
  for (ZRV2_h_node* link : links_of(x)) {
    ZRV2_d_node* const t = constraint_of(link);
    ZRV2_g_node* const g = far_node(link);
    ZRV2_p_node* const s = zrv2_find_p_node(x, t);
    // The contact is a known point only at a placed help parameter.
    if (t == nullptr || t->kind != TANGENT || !link->is_active() || !has_flag(t, kHelpParameterFree) || !is_placed(s) ||
        g == nullptr || zrv2_is_curve_node(g) != 0)
      continue;
    const V contact = point_at(x, s->current_parameter());
    for (ZRV2_h_node* on_g : links_of_kind(g, COINCIDENT)) {
      ZRV2_g_node* const p = far_node(on_g);
      ZRV2_g_node* const f = is_point(p) ? p->find_fixed_through_identities(nullptr, nullptr) : nullptr;
      if (f == nullptr) continue;
      const V at = position_of(f);
      if (std::hypot(at.x - contact.x, at.y - contact.y) > linear_of(x)) continue;
      prune_with_mirrors(constraint_of(on_g));
      ++count;
    }
  }
  return count;
}

int zrv2_prune_normal_circle_tangents(ZRV2_g_node* x) {
  const std::vector<ZRV2_h_node*> tangents = links_of_kind(x, TANGENT);
  if (tangents.empty()) return 0;
  int count = 0;
  for (ZRV2_h_node* on_x : links_of_kind(x, COINCIDENT)) {
    ZRV2_g_node* const p = far_node(on_x);
    ZRV2_p_node* const hp = zrv2_find_p_node(x, constraint_of(on_x));
    if (!is_point(p) || hp == nullptr) continue;
    for (ZRV2_h_node* on_p : links_of_kind(p, COINCIDENT)) {
      ZRV2_g_node* const n = far_node(on_p);
      if (!is_line(n)) continue;
      for (ZRV2_h_node* on_n : links_of_kind(n, COINCIDENT)) {
        ZRV2_g_node* const z = far_node(on_n);
        if (!is_point(z) || one_class(z, p)) continue;
        for (ZRV2_h_node* t : tangents) {
          ZRV2_g_node* const ci = far_node(t);
          ZRV2_p_node* const ht = zrv2_find_p_node(x, constraint_of(t));
          if (!is_circle(ci) || ci->same_location_class(z) == 0 || ht == nullptr || ht->same_help_parameter(hp) == 0)
            continue;
          const std::vector<ZRV2_h_node*> circle_tangents = links_of_kind(ci, TANGENT);
          if (circle_tangents.size() <= 1) continue;
          for (ZRV2_h_node* ct : circle_tangents) {
            ZRV2_g_node* const line = far_node(ct);
            if (!is_line(line) || line->opposite_direction_class(n) == 0 ||
                line->find_coincident_constraint(p, nullptr, nullptr) == 0)
              continue;
            if (constraint_of(ct)->release_with_status(PRUNED) != 0) ++count;
          }
        }
      }
    }
  }
  return count;
}

int zrv2_prune_circle_tangents_at_parameter(ZRV2_g_node* x) {
  ZRV2_idimension_system* const system = x->dimension_system();
  if (system == nullptr || system->counts.circles == 0) return 0;
  int count = 0;
  for (ZRV2_h_node* t : links_of_kind(x, TANGENT)) {
    ZRV2_g_node* const ci = far_node(t);
    ZRV2_d_node* const d = constraint_of(t);
    if (!is_circle(ci) || !has_flag(d, kHelpParameterFree)) continue;
    ZRV2_dimension_data* const data = d->dimension_data();
    ZRV2_geometry* const curve = x->geometry_object();
    ZRV2_help_point* const on_x = data != nullptr && curve != nullptr ? data->help_point_on(curve) : nullptr;
    if (on_x == nullptr) continue;
    const double at = on_x->parameter(curve->solve_state, 1);
    const std::vector<ZRV2_h_node*> circle_tangents = links_of_kind(ci, TANGENT);
    if (circle_tangents.size() <= 1) continue;
    for (ZRV2_h_node* ct : circle_tangents) {
      ZRV2_g_node* const l = far_node(ct);
      if (!is_line(l) || !zrv2_line_tangent_at_parameter(x, l, at)) continue;
      if (constraint_of(ct)->release_with_status(PRUNED) != 0) ++count;
    }
  }
  return count;
}

// A spline's curvature member against a LINE (an equal curvature with the line: zero curvature at the
// member's help parameter) is implied where an always-kept condition of the spline pins a zero second
// derivative at the same point: the condition's degenerate flag, set when its graph nodes are built,
// says so.
int zrv2_prune_curvature_at_conditions(ZRV2_g_node* x) {
  if (!is_kind(x, kGKindSpline)) return 0;
  ZRV2_node_list* const conditions = x->get_interp_condition_list();
  if (conditions == nullptr || conditions->head == nullptr) return 0;
  struct Held {
    ZRV2_d_node* constraint;
    ZRV2_p_node* help;
  };
  std::vector<Held> held;
  for (ZRV2_h_node* link : links_of_kind(x, CURVATURE)) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_p_node* const h = d != nullptr ? zrv2_find_p_node(x, d) : nullptr;
    // A member whose help parameter slides: the condition's point is one where it holds, so it adds
    // nothing (a held one there would be implied as well, but is left to the value rules).
    if (is_line(far_node(link)) && h != nullptr && !h->is_fixed()) held.push_back({d, h});
  }
  if (held.empty()) return 0;
  int count = 0;
  ZRV2_node* n = conditions->head;
  do {
    const auto* const c = static_cast<const ZRV2_ic_node*>(n);
    if (c->degenerate != 0 && c->duration() == ZRV_BS_IDURATION_ALWAYS)
      for (Held& k : held) {
        if (k.constraint == nullptr || !same_point(x, k.help->current_parameter(), c->parameter())) continue;
        if (k.constraint->release_with_status(PRUNED) != 0) ++count;
        k.constraint = nullptr;
      }
    n = n->next;
  } while (n != nullptr && n != conditions->head);
  return count;
}

int zrv2_prune_parameter_constraints_walk(ZRV2_g_node_list* list, ZRV2_g_node_list* unknown,
                                          ZRV2_d_node_list* internal) {
  if (list == nullptr || list->head == nullptr) return 0;
  ZRV2_g_node* const first = list->head->as_g_node();
  if (first == nullptr) return 0;
  ZRV2_auto_reset_flag mark(first);
  if (mark.bit() == 0) return 0;
  int total = 0;
  // Depth first in list order, set members in place of their set, on a work list rather than by
  // recursion: sets nest as deep as the host makes them. A set's members are taken when it is reached.
  ZRV2_inline_vector<ZRV2_g_node*> work;
  const auto push_reversed = [&work](ZRV2_node_list* members) {
    ZRV2_short_list<ZRV2_g_node*> nodes;
    if (members == nullptr || members->head == nullptr) return;
    ZRV2_node* n = members->head;
    do {
      if (ZRV2_g_node* const m = n->as_g_node()) nodes.push_back(m);
      n = n->next;
    } while (n != nullptr && n != members->head);
    for (std::size_t i = nodes.size(); i-- > 0;) work.push_back(nodes[i]);
  };
  push_reversed(list);
  while (!work.empty()) {
    ZRV2_g_node* const g = work.back();
    work.pop_back();
    if (g == nullptr || mark.is_marked(g)) continue;
    g->mark_identity_group(mark, nullptr, nullptr);
    if (is_curve(g)) {
      total += zrv2_prune_equal_parameter_points(g, unknown, internal);
      total += zrv2_prune_fixed_curve_contact_points(g);
      total += zrv2_prune_normal_circle_tangents(g);
      total += zrv2_prune_circle_tangents_at_parameter(g);
      total += zrv2_prune_curvature_at_conditions(g);
    } else if (ZRV2_node_list* const members = g->member_list()) {
      push_reversed(members);
    }
  }
  return total > 0 ? 1 : 0;
}

int zrv2_prune_parameter_constraints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return zrv2_prune_parameter_constraints_walk(unknown, unknown, internal);
}
