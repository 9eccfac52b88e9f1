// The set search of a stuck resolve loop: groups of unresolved geometry that their own constraints
// fix up to one size (scalable sets) or up to an affine map (affine sets) become one compound node
// that the rest of the resolution treats as solved; the compound node then scales or maps its members
// so that the set-aside constraints hold.

#include <cmath>
#include <cstdlib>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "graph/affine_visitors.h"
#include "graph/scale_visitors.h"
#include "graph/set_search.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/affine_g_node.h"
#include "nodes/geometry/scalable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;

ZRV2_g_node* far_end(ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

int positive_class(const ZRV2_g_node* g) { return g != nullptr && g->identity_class > 0 ? g->identity_class : 0; }

bool share_positive_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return positive_class(a) != 0 && positive_class(a) == positive_class(b);
}

using zrv2_node_reads::is_line;

bool parallel(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}

bool perpendicular(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}

int reference_kind_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->reference_kind() : 3;
}

// Start nodes of a pass: geometry that is neither a set nor an internal kind.
bool is_search_start_kind(int kind) {
  return kind != kGKindScalableSet && kind != kGKindUniScalableSet && kind != kGKindSet && !zrv2_is_internal_kind(kind);
}

// The scalable and affine acceptance rules, and the classification of an affine configuration.
bool dimension_sets_scale(ZRV2_d_node* d) {
  return d != nullptr && d->is_class_relevant() != 0 && d->is_implied_by_classes() == 0;
}

}  // namespace

// ---- services of the acceptance rules ----

ZRV2_g_node* zrv2_line_through_points(ZRV2_g_node* p, ZRV2_g_node* q) {
  if (p == nullptr || positive_class(q) == 0) return nullptr;
  ZRV2_stack<ZRV2_h_node> around_p;
  zrv2_collect_cluster_constraints(p, around_p);
  for (std::size_t i = 0; i < around_p.count(); ++i) {
    ZRV2_h_node* const link = around_p.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const line = far_end(link);
    if (d == nullptr || d->kind != COINCIDENT || !is_line(line)) continue;
    ZRV2_stack<ZRV2_h_node> around_line;
    zrv2_collect_cluster_constraints(line, around_line);
    for (std::size_t j = 0; j < around_line.count(); ++j) {
      ZRV2_h_node* const l2 = around_line.at(j);
      ZRV2_d_node* const d2 = constraint_of(l2);
      if (d2 != nullptr && d2->kind == COINCIDENT && share_positive_class(far_end(l2), q)) return line;
    }
  }
  return nullptr;
}

int zrv2_radius_can_set_scale(ZRV2_r_node* r) {
  ZRV2_g_node* const circle = r != nullptr ? r->geometry_node : nullptr;
  if (circle == nullptr) return 0;
  if (circle->kind() != kGKindCircle && circle->kind() != kGKindFixedRadiusCircle) return 1;
  ZRV2_g_node* const centre = circle->find_centre_point(0);
  if (centre == nullptr) return 1;
  ZRV2_stack<ZRV2_h_node> incidences;
  centre->collect_constraints_of_kind(COINCIDENT, incidences);
  for (std::size_t i = 0; i < incidences.count(); ++i) {
    ZRV2_g_node* const line = far_end(incidences.at(i));
    // A centre on a line that touches the circle: the radius is the line's distance, not a size.
    if (is_line(line) && zrv2_find_tangent_in_class(circle, line, nullptr, nullptr) != 0) return 0;
  }
  return 1;
}

void zrv2_push_coincident_partners(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack) {
  if (g == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(COINCIDENT, links);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (ZRV2_g_node* const other = far_end(links.at(i))) stack.push(other);
}

int zrv2_has_right_angle_to_pair(ZRV2_g_node* const (&first)[2], ZRV2_g_node* const (&second)[2]) {
  ZRV2_g_node* const second_line = zrv2_line_through_points(second[0], second[1]);
  for (ZRV2_g_node* const p : first)
    for (int qi = 0; qi < 2; ++qi) {
      ZRV2_g_node* const q = second[qi];
      if (p == nullptr || q == nullptr || share_positive_class(p, q)) continue;
      ZRV2_g_node* const l2 = zrv2_line_through_points(p, q);
      if (l2 == nullptr) continue;
      ZRV2_stack<ZRV2_g_node> candidates;
      candidates.push(second[1 - qi]);
      zrv2_push_coincident_partners(second_line, candidates);
      for (std::size_t i = 0; i < candidates.count(); ++i) {
        ZRV2_g_node* const e = candidates.at(i);
        if (e == nullptr || share_positive_class(e, q)) continue;
        ZRV2_g_node* const l3 = zrv2_line_through_points(p, e);
        if (l3 != nullptr && perpendicular(l3, l2)) return 1;
      }
    }
  return 0;
}

// ---- acceptance ----

namespace {

int scalable_accepts(const ZRV2_scalable_search& search) {
  if (search.ok == 0 || search.dimension_count + search.radius_count != 1) return 0;
  if (search.dimension_count == 1)
    return dimension_sets_scale(dynamic_cast<ZRV2_d_node*>(search.last_dimension)) ? 1 : 0;
  return zrv2_radius_can_set_scale(dynamic_cast<ZRV2_r_node*>(search.last_radius));
}

struct Metric {
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  ZRV2_g_node* line = nullptr;  // the end that is a line (b when neither is)
  int kind_sum = 0;
};

// Codes 1 and 4: a point-line distance `pl` and a point-point distance `pp`.
int classify_point_line_and_points(const Metric& pl, const Metric& pp, ZRV2_g_node* start) {
  ZRV2_g_node* const l = zrv2_line_through_points(pp.a, pp.b);
  if (l != nullptr && perpendicular(l, pl.line)) return 0;
  ZRV2_idimension_system* const system = start != nullptr ? start->dimension_system() : nullptr;
  if (system == nullptr || system->foa_flag() == 0) return 1;
  ZRV2_geometry* const ga = pp.a != nullptr ? pp.a->geometry_object() : nullptr;
  ZRV2_geometry* const gb = pp.b != nullptr ? pp.b->geometry_object() : nullptr;
  ZRV2_geometry* const gl = pl.line != nullptr ? pl.line->geometry_object() : nullptr;
  if (ga == nullptr || gb == nullptr || gl == nullptr) return 0;
  ZRV2_vector_2d pa, pb, direction;
  ga->reference_point(pa, 0);
  gb->reference_point(pb, 0);
  gl->line_direction(direction, 0);
  const double linear = zrv2_linear_resolution(start->context);
  const double dx = pb.x - pa.x;
  const double dy = pb.y - pa.y;
  const double length = std::hypot(dx, dy);
  if (!(length >= linear)) return 0;
  const double dl = std::hypot(direction.x, direction.y);
  if (!(dl > 0.0)) return 0;
  // The fixed bound below is the freedom analysis's own test of a right angle.
  constexpr double kAlongLineBound = 1e-8;
  return std::fabs((dx * direction.x + dy * direction.y) / (length * dl)) >= kAlongLineBound ? 1 : 0;
}

}  // namespace

int zrv2_affine_classify(const ZRV2_affine_search& search, int* variant) {
  int variant_flag = 0;
  const int n = search.metric_count;
  const int m = search.angular_count;
  if (variant != nullptr) *variant = 0;
  if (n == 1 || n > 2 || m > 2) return -1;
  Metric metric[2];
  for (int i = 0; i < n; ++i) {
    ZRV2_d_node* const d = search.metric[i];
    if (d == nullptr || !dimension_sets_scale(d)) return -1;
    metric[i].a = d->first_end_node();
    metric[i].b = d->second_end_node();
    metric[i].kind_sum = reference_kind_of(metric[i].a) + reference_kind_of(metric[i].b);
    if (metric[i].kind_sum > 2) return -1;
    metric[i].line = is_line(metric[i].a) ? metric[i].a : metric[i].b;
  }
  ZRV2_g_node* aa[2] = {nullptr, nullptr};
  ZRV2_g_node* bb[2] = {nullptr, nullptr};
  for (int j = 0; j < m; ++j) {
    if (search.angular[j] == nullptr) return -1;
    aa[j] = search.angular[j]->first_end_node();
    bb[j] = search.angular[j]->second_end_node();
  }
  const int code = n == 0 ? 32 + 16 * m : metric[0].kind_sum + 4 * metric[1].kind_sum + 16 * m;
  ZRV2_g_node* const start = metric[0].a != nullptr ? metric[0].a : aa[0];
  auto two_point_distances = [&]() {
    const int a0 = positive_class(metric[0].a), b0 = positive_class(metric[0].b);
    const int a1 = positive_class(metric[1].a), b1 = positive_class(metric[1].b);
    if (a0 != 0 && b0 != 0 && ((a0 == a1 && b0 == b1) || (a0 == b1 && b0 == a1))) return -1;
    ZRV2_g_node* const l0 = zrv2_line_through_points(metric[0].a, metric[0].b);
    ZRV2_g_node* const l1 = zrv2_line_through_points(metric[1].a, metric[1].b);
    if (l0 != nullptr && l1 != nullptr && parallel(l0, l1)) return -1;
    return code;
  };
  // The two lines parallel to the two ends of the angle, one each.
  auto lines_match_angle = [&](ZRV2_g_node* l0, ZRV2_g_node* l1) {
    return (parallel(l0, aa[0]) && parallel(l1, bb[0])) || (parallel(l0, bb[0]) && parallel(l1, aa[0]));
  };
  switch (code) {
    case 0:
      return two_point_distances();
    case 16: {
      ZRV2_g_node* const first[2] = {metric[0].a, metric[0].b};
      ZRV2_g_node* const second[2] = {metric[1].a, metric[1].b};
      if (zrv2_has_right_angle_to_pair(first, second) != 0) return -1;
      return two_point_distances() == -1 ? -1 : code;
    }
    case 1:
    case 4: {
      const int p = code == 1 ? 0 : 1;
      return classify_point_line_and_points(metric[p], metric[1 - p], start) != 0 ? code : -1;
    }
    case 2:
    case 8: {
      const int p = code == 2 ? 0 : 1;
      ZRV2_g_node* const l = zrv2_line_through_points(metric[1 - p].a, metric[1 - p].b);
      return l != nullptr && perpendicular(l, metric[p].line) ? -1 : code;
    }
    case 5:
    case 6:
    case 9:
    case 10:
      return parallel(metric[0].line, metric[1].line) ? -1 : code;
    case 17:
    case 20: {
      const int p = code == 17 ? 0 : 1;
      ZRV2_g_node* const lp = metric[p].line;
      ZRV2_g_node* const l = zrv2_line_through_points(metric[1 - p].a, metric[1 - p].b);
      if (parallel(lp, aa[0])) return l == nullptr ? code : (parallel(l, bb[0]) ? -1 : code);
      if (parallel(lp, bb[0])) return l == nullptr ? code : (parallel(l, aa[0]) ? -1 : code);
      if (l != nullptr && positive_class(l) != 0 && positive_class(l) == positive_class(lp)) {
        variant_flag = 1;
        if (variant != nullptr) *variant = variant_flag;
        return code;
      }
      return -1;
    }
    case 18:
    case 24: {
      const int p = code == 18 ? 0 : 1;
      ZRV2_g_node* const lp = metric[p].line;
      if (!parallel(lp, aa[0]) && !parallel(lp, bb[0])) return -1;
      ZRV2_g_node* const l = zrv2_line_through_points(metric[1 - p].a, metric[1 - p].b);
      if (l != nullptr && (perpendicular(l, lp) || parallel(l, aa[0]) || parallel(l, bb[0]))) return -1;
      return code;
    }
    case 21:
      if (!lines_match_angle(metric[0].line, metric[1].line)) return -1;
      return parallel(metric[0].line, metric[1].line) ? -1 : code;
    case 22:
    case 25:
    case 26:
      return lines_match_angle(metric[0].line, metric[1].line) ? code : -1;
    case 48:
      return parallel(aa[0], bb[0]) ? -1 : code;
    case 64: {
      ZRV2_d_node* const a0 = search.angular[0];
      ZRV2_d_node* const a1 = search.angular[1];
      if (a0->kind != PERPENDICULAR && a1->kind != PERPENDICULAR) return -1;
      if (parallel(aa[0], aa[1]) && parallel(bb[0], bb[1])) return -1;
      if (perpendicular(aa[0], aa[1]) && perpendicular(bb[0], bb[1])) return -1;
      for (int j = 0; j < 2; ++j)
        if (search.angular[j]->kind == ANGLE && (parallel(aa[j], bb[j]) || perpendicular(aa[j], bb[j]))) return -1;
      return code;
    }
    default:
      return -1;
  }
}

namespace {

int affine_accepts(const ZRV2_affine_search& search) {
  if (search.ok == 0) return 0;
  const int n = search.metric_count;
  const int m = search.angular_count;
  const bool shape =
      (n == 2 && (m == 0 || m == 1)) || (n == 0 && m == 2) || (n == 0 && m == 1 && search.perpendicular_class == 0);
  if (!shape) return 0;
  int variant = 0;
  return zrv2_affine_classify(search, &variant) != -1 ? 1 : 0;
}

// ---- building the compound nodes ----

// The next resolution order number of the start node's dimension system.
void number_it(ZRV2_g_node* node, ZRV2_g_node* start) {
  if (ZRV2_idimension_system* const system = start->dimension_system())
    node->resolve_index = system->take_resolution_number();
}

// Puts an end of an absorbed constraint on the requeue list when it waits in the unresolved list.
void requeue_end(ZRV2_g_node* g, ZRV2_node_list* unresolved, ZRV2_node_list* requeue) {
  if (g != nullptr && g->is_linked() && g->owner_list == unresolved) g->move_to_list(requeue, nullptr);
}

std::uint32_t* pool_of_node(ZRV2_g_node* g) {
  return g != nullptr && g->context != nullptr ? &g->context->flag_pool : nullptr;
}

// What setting a defining value aside changed, so that a set that unlocked nothing can be taken back.
struct SetAside {
  ZRV2_v_node* value = nullptr;  // the defining constraint or r_node; not owned
  int status = 0;
  bool first_active = false;
  bool second_active = false;
  bool variable_active = false;
};

SetAside remember(ZRV2_v_node* value) {
  SetAside saved;
  saved.value = value;
  saved.status = value->status;
  if (ZRV2_d_node* const d = value->to_d_node()) {
    saved.first_active = d->first_link() != nullptr && d->first_link()->is_active();
    saved.second_active = d->second_link() != nullptr && d->second_link()->is_active();
  } else {
    saved.first_active = value->end_link != nullptr && value->end_link->is_active();
  }
  saved.variable_active = value->variable_link != nullptr && value->variable_link->is_active();
  return saved;
}

// Puts the defining value back as it was before it was set aside.
void restore(const SetAside& saved) {
  ZRV2_v_node* const value = saved.value;
  if (ZRV2_d_node* const d = value->to_d_node()) {
    if (saved.first_active && d->first_link() != nullptr) d->first_link()->activate();
    if (saved.second_active && d->second_link() != nullptr) d->second_link()->activate();
  } else if (saved.first_active && value->end_link != nullptr) {
    value->end_link->activate();
  }
  if (saved.variable_active && value->variable_link != nullptr) value->variable_link->activate();
  value->set_status(saved.status, 0);
}

// The walk of the tie to a scalable compound node, undoing it: members that name `node` as their
// resolving group lose it.
class UntieMembers : public ZRV2_scalable_set_computing_object {
 public:
  UntieMembers(ZRV2_g_node* node, std::uint32_t* pool) : ZRV2_scalable_set_computing_object(node, pool) {}
  int accept_g_node(ZRV2_g_node* g) override {
    if (g->resolving_owner == scalable_node) g->resolving_owner = nullptr;
    return 1;
  }
};

// Takes a scalable set back: its defining value is restored first, so that the untying walk crosses
// the same constraints as the tie did; then the compound node is erased.
void take_back(ZRV2_scalable_g_node* node, const SetAside& saved) {
  restore(saved);
  if (ZRV2_g_node* const start = node->start_node) {
    UntieMembers untie(node, pool_of_node(start));
    start->search_recursive(&untie, nullptr, 1, 1);
  }
  node->erase();
}

// Builds the scalable compound node of an accepted search and sets its defining value aside; the
// ends of the defining value go to `requeue`. Null when the search named no defining value.
ZRV2_scalable_g_node* zrv2_make_scalable_group(const ZRV2_scalable_search& search, ZRV2_g_node* start,
                                               ZRV2_node_list* unresolved, ZRV2_node_list* resolved,
                                               ZRV2_node_list* requeue, SetAside* saved) {
  if (search.dimension_count == 1) {
    auto* const d = dynamic_cast<ZRV2_d_node*>(search.last_dimension);
    if (d == nullptr) return nullptr;
    *saved = remember(d);
    auto* const node = new ZRV2_d_scalable_g_node(resolved, d, start, search.linear_pattern_reference);
    number_it(node, start);
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    d->prune_as_duplicate();
    requeue_end(a, unresolved, requeue);
    requeue_end(b, unresolved, requeue);
    return node;
  }
  auto* const r = dynamic_cast<ZRV2_r_node*>(search.last_radius);
  if (r == nullptr) return nullptr;
  *saved = remember(r);
  auto* const node = new ZRV2_r_scalable_g_node(resolved, r, start);
  number_it(node, start);
  r->resolve_and_release();
  r->requeue_variable();
  requeue_end(r->geometry_node, unresolved, requeue);
  return node;
}

// 1 when built; 0 when the configuration is not affine after all.
int zrv2_make_affine_group(ZRV2_affine_search& search, ZRV2_g_node* start, ZRV2_node_list* unresolved,
                           ZRV2_node_list* resolved, ZRV2_node_list* requeue) {
  int variant = 0;
  const int code = zrv2_affine_classify(search, &variant);
  if (code == -1) return 0;
  const int m = search.angular_count;
  if (m == 2 && search.angular[0]->kind != PERPENDICULAR) std::swap(search.angular[0], search.angular[1]);
  auto* const node =
      new ZRV2_affine_g_node(resolved, search.metric[0], search.metric[1], search.angular[0], search.angular[1], code,
                             variant, search.perpendicular_class, start->global_data, start->context);
  number_it(node, start);
  auto absorb = [&](ZRV2_d_node* d) {
    if (d == nullptr) return;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    d->prune_as_duplicate();
    requeue_end(a, unresolved, requeue);
    requeue_end(b, unresolved, requeue);
  };
  for (int i = 0; i < search.metric_count && i < 3; ++i) absorb(search.metric[i]);
  // A PERPENDICULAR that shares its class with another stays to hold the group's right angle.
  for (int j = 0; j < m; ++j) {
    const bool keep = (m == 2 && j == 0) || (m == 1 && search.perpendicular_class != 0);
    if (!keep) absorb(search.angular[j]);
  }
  return 1;
}

// The nodes of a list as they stand now: the walk of a pass goes over this copy, so building a set
// (which moves nodes between lists) never disturbs it. A node that left the list is skipped.
void snapshot(ZRV2_node_list* list, ZRV2_stack<ZRV2_g_node>& out) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  do {
    if (ZRV2_g_node* const g = n->as_g_node()) out.push(g);
    n = n->next;
  } while (n != nullptr && n != list->head);
}

bool still_in(ZRV2_g_node* g, ZRV2_node_list* list) { return g->is_linked() && g->owner_list == list; }

}  // namespace

// ---- requeue ----

void zrv2_requeue_members(ZRV2_node_list* requeue, ZRV2_node_list* unknown, ZRV2_node_list* unresolved) {
  if (requeue == nullptr) return;
  while (requeue->head != nullptr) {
    ZRV2_node* const head = requeue->head;
    ZRV2_g_node* const p = head->as_g_node();
    if (p == nullptr) {
      head->move_to_list(unresolved, nullptr);
      continue;
    }
    ZRV2_g_node* const r = p->requeue_for_resolution(unknown);
    // A node that neither found a method nor was moved goes back to wait: every step empties a slot.
    if (r != p || still_in(p, requeue)) p->move_to_list(unresolved, nullptr);
  }
}

// ---- the driver ----

int ZRV2_ds_g_node_list::resolve_by_set_search(ZRV2_node_list* unknown, ZRV2_node_list* resolved) {
  if (head == nullptr) return 0;
  ZRV2_g_node* const first = head->as_g_node();
  if (first == nullptr) return 0;
  ZRV2_ds_g_node_list requeue(owner);
  int result = 0;
  {
    ZRV2_auto_reset_flag pass(pool_of_node(first));
    ZRV2_stack<ZRV2_g_node> starts;
    snapshot(this, starts);
    for (std::size_t i = 0; i < starts.count(); ++i) {
      ZRV2_g_node* const g = starts.at(i);
      if (!still_in(g, this) || pass.is_marked(g) || !is_search_start_kind(g->kind())) continue;
      ZRV2_scalable_search search(pass);
      g->search_with_stack(&search, nullptr, 0, nullptr);
      pass.mark(g);
      if (scalable_accepts(search) == 0) continue;
      SetAside saved;
      ZRV2_scalable_g_node* const node = zrv2_make_scalable_group(search, g, this, resolved, &requeue, &saved);
      if (node == nullptr) continue;
      // The set counts only when setting its value aside let closed form go on: otherwise nothing
      // would place its members, and the value would be reported met at whatever size they have.
      ZRV2_node* const unknown_head = unknown->head;
      ZRV2_node* const unknown_tail = unknown->tail();
      zrv2_requeue_members(&requeue, unknown, this);
      if (unknown->head == unknown_head && unknown->tail() == unknown_tail) {
        take_back(node, saved);
        continue;
      }
      result = 1;
    }
  }
  if (result == 0) {
    ZRV2_auto_reset_flag pass(pool_of_node(first));
    ZRV2_stack<ZRV2_g_node> starts;
    snapshot(this, starts);
    for (std::size_t i = 0; i < starts.count(); ++i) {
      ZRV2_g_node* const g = starts.at(i);
      if (!still_in(g, this) || pass.is_marked(g) || !is_search_start_kind(g->kind())) continue;
      ZRV2_affine_search search(pass);
      g->search_with_stack(&search, nullptr, 0, nullptr);
      pass.mark(g);
      if (affine_accepts(search) == 0) continue;
      result |= zrv2_make_affine_group(search, g, this, resolved, &requeue);
    }
  }
  zrv2_requeue_members(&requeue, unknown, this);
  return result;
}

namespace {

// The membership test proper: a scalable pass over the given nodes in order, then an affine pass,
// each with one visit mark, so that a node reached by an earlier search of the pass starts none.
// With `stop_when_rejected` every search ends as soon as its group is certainly rejected.
int scalable_or_affine_pass(ZRV2_g_node* const (&nodes)[4], int stop_when_rejected) {
  {
    ZRV2_auto_reset_flag pass(pool_of_node(nodes[0]));
    for (ZRV2_g_node* const g : nodes) {
      if (g == nullptr || pass.is_marked(g)) continue;
      ZRV2_scalable_search search(pass);
      search.stop_when_rejected = stop_when_rejected;
      g->search_with_stack(&search, nullptr, 0, nullptr);
      pass.mark(g);
      if (scalable_accepts(search) != 0) return 1;
    }
  }
  ZRV2_auto_reset_flag pass(pool_of_node(nodes[0]));
  for (ZRV2_g_node* const g : nodes) {
    if (g == nullptr || pass.is_marked(g)) continue;
    ZRV2_affine_search search(pass);
    search.stop_when_rejected = stop_when_rejected;
    g->search_with_stack(&search, nullptr, 0, nullptr);
    pass.mark(g);
    if (affine_accepts(search) != 0) return 1;
  }
  return 0;
}

}  // namespace

// Split markers ask this once per marker, and a full search walks the whole connected part: over a
// part cut into many pieces that is quadratic. The quick round leaves each group as soon as it is
// certainly rejected, so a rejection costs a few steps. A search stopped early leaves the rest of
// its group unmarked, so a later node of that group may start a search of its own over the rest:
// it can accept where the full round would have skipped the node, so an acceptance is confirmed by
// the full round. (Where reaching is one-sided, through a link active at one end only, the quick
// round could also reject a group the full round accepts: the marker is then discarded, the answer
// its caller already takes for a piece it cannot place.)
int zrv2_in_scalable_or_affine_set(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  if (a == nullptr) return 0;
  ZRV2_g_node* const nodes[4] = {a, b, c, d};
  if (scalable_or_affine_pass(nodes, 1) == 0) return 0;
  return scalable_or_affine_pass(nodes, 0);
}
