// Small enquiries of a geometry node about its neighbourhood, its canonical ordering and the iterator
// over a geometry-node list that descends into set members.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/r_node.h"
#include "manager/stack.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kConstraintCoincident = 6;
constexpr int kConstraintTangent = 7;

// The g_node at the other end of an end link's constraint; null for a link without partner.
ZRV2_g_node* partner_of(ZRV2_node* link) {
  const ZRV2_h_node* partner = static_cast<ZRV2_h_node*>(link)->partner;
  return partner != nullptr ? partner->owner_node() : nullptr;
}

ZRV2_d_node* constraint_of(ZRV2_node* link) {
  ZRV2_v_node* v = static_cast<ZRV2_ap_node*>(link)->node();
  return v != nullptr ? v->to_d_node() : nullptr;
}

bool in_one_identity_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

// Visits the end links of g (every link, or the active ones only) until `visit` answers true; that
// link is returned, else null.
template <class Visit>
ZRV2_node* first_link(const ZRV2_g_node* g, bool active_only, Visit visit) {
  if (g->end_links == nullptr || g->end_links->head == nullptr) return nullptr;
  ZRV2_node* link = g->end_links->head;
  do {
    if (active_only && !static_cast<ZRV2_ap_node*>(link)->is_active()) return nullptr;  // active ones lead
    if (visit(link)) return link;
    link = link->next;
  } while (link != g->end_links->head);
  return nullptr;
}

bool is_set_kind(int kind) { return kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet; }

// 1 when a is larger than b by more than tol, -1 when smaller by more, else 0.
int compare_with_tolerance(double a, double b, double tol) {
  if (a > b + tol) return 1;
  if (a < b - tol) return -1;
  return 0;
}

int compare_points(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b, double tol) {
  const int by_x = compare_with_tolerance(a.x, b.x, tol);
  return by_x != 0 ? by_x : compare_with_tolerance(a.y, b.y, tol);
}

// Foot point of the origin on the line through p with unit direction d.
ZRV2_vector_2d origin_foot(const ZRV2_vector_2d& p, const ZRV2_vector_2d& d) {
  const double t = -(p.x * d.x + p.y * d.y);
  return ZRV2_vector_2d{p.x + t * d.x, p.y + t * d.y};
}

int member_count(ZRV2_g_node* g) {
  ZRV2_node_list* members = g->member_list();
  if (members == nullptr || members->head == nullptr) return 0;
  int count = 0;
  ZRV2_node* node = members->head;
  do {
    ++count;
    node = node->next;
  } while (node != members->head);
  return count;
}

// Rule 6 of the ordering: the shape keys of two nodes of one kind.
int compare_shapes(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
  if (is_set_kind(kind)) {
    const int ca = member_count(a), cb = member_count(b);
    return ca < cb ? 1 : (ca > cb ? -1 : 0);
  }
  if (zrv2_is_internal_kind(kind) && kind != kGKindPatt2d) return 0;
  ZRV2_geometry* ga = a->geometry_object();
  ZRV2_geometry* gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr || ga->context == nullptr) return 0;
  const double linear = ga->context->linear_resolution;
  const double angular = ga->context->angular_resolution;
  if (kind == kGKindLine) {
    ZRV2_vector_2d pa, pb, da, db;
    ga->line_point(pa, 1);
    gb->line_point(pb, 1);
    ga->line_direction(da, 1);
    gb->line_direction(db, 1);
    const int by_direction = compare_with_tolerance(std::fabs(da.x), std::fabs(db.x), angular);
    if (by_direction != 0) return by_direction;
    return compare_points(origin_foot(pa, da), origin_foot(pb, db), linear);
  }
  if (kind == kGKindPatt2d) {
    double fa = 0.0, sa = 0.0, fb = 0.0, sb = 0.0;
    ga->patt2d_values(fa, sa, 1);
    gb->patt2d_values(fb, sb, 1);
    int result = compare_with_tolerance(std::fabs(fa), std::fabs(fb), linear);
    if (result == 0) result = compare_with_tolerance(std::fabs(sa), std::fabs(sb), linear);
    if (result != 0) return result;
    ZRV2_vector_2d a1, a2, b1, b2;
    ga->patt2d_directions(a1, a2, 1);
    gb->patt2d_directions(b1, b2, 1);
    result = compare_with_tolerance(std::fabs(a1.x), std::fabs(b1.x), angular);
    return result != 0 ? result : compare_with_tolerance(std::fabs(a2.x), std::fabs(b2.x), angular);
  }
  ZRV2_vector_2d ra, rb;
  ga->reference_point(ra, 1);
  gb->reference_point(rb, 1);
  int result = compare_points(ra, rb, linear);
  if (result != 0) return result;
  if (kind == kGKindCircle) return compare_with_tolerance(ga->circle_radius(1), gb->circle_radius(1), linear);
  if (kind == kGKindEllipse) {
    result = compare_with_tolerance(ga->ellipse_major_radius(1), gb->ellipse_major_radius(1), linear);
    if (result == 0) result = compare_with_tolerance(ga->ellipse_minor_radius(1), gb->ellipse_minor_radius(1), linear);
    if (result != 0) return result;
    ZRV2_vector_2d da, db;
    ga->ellipse_direction(da, 1);
    gb->ellipse_direction(db, 1);
    return compare_with_tolerance(std::fabs(da.x), std::fabs(db.x), angular);
  }
  return 0;
}

}  // namespace

// ---- Canonical ordering ----

int ZRV2_g_node::compare(ZRV2_node* other_node) {
  if (other_node == this) return 0;
  ZRV2_g_node* other = other_node != nullptr ? other_node->as_g_node() : nullptr;
  if (other == nullptr) return 0;
  const bool fixed = is_fixed(), other_fixed = other->is_fixed();
  if (fixed != other_fixed) return fixed ? 1 : -1;
  const int k = kind(), other_kind = other->kind();
  if (k != other_kind) return k < other_kind ? 1 : -1;
  const int links = end_links != nullptr ? end_links->total_count : 0;
  const int other_links = other->end_links != nullptr ? other->end_links->total_count : 0;
  if (links != other_links) return links < other_links ? 1 : -1;
  const int radius_links = r_links != nullptr ? r_links->total_count : 0;
  const int other_radius_links = other->r_links != nullptr ? other->r_links->total_count : 0;
  if (radius_links != other_radius_links) return radius_links < other_radius_links ? 1 : -1;
  const bool variable = is_variable() != nullptr, other_variable = other->is_variable() != nullptr;
  if (variable != other_variable) return variable ? -1 : 1;
  if (variable) {
    const double value = zrv2_variable_value(this), other_value = zrv2_variable_value(other);
    return value > other_value ? 1 : (value < other_value ? -1 : 0);
  }
  return compare_shapes(this, other, k);
}

// ---- Constraint finders ----

ZRV2_d_node* ZRV2_g_node::find_constraint(int constraint_kind, ZRV2_g_node* other, int active_only) {
  ZRV2_node* link = first_link(this, active_only != 0, [&](ZRV2_node* l) {
    const ZRV2_d_node* d = constraint_of(l);
    return d != nullptr && d->kind == constraint_kind && partner_of(l) == other;
  });
  return link != nullptr ? constraint_of(link) : nullptr;
}

ZRV2_d_node* ZRV2_g_node::find_other_kind_constraint(ZRV2_g_node* other, int constraint_kind) {
  ZRV2_node* link = first_link(this, false, [&](ZRV2_node* l) {
    const ZRV2_d_node* d = constraint_of(l);
    return d != nullptr && d->kind != constraint_kind && partner_of(l) == other;
  });
  return link != nullptr ? constraint_of(link) : nullptr;
}

int ZRV2_g_node::find_identity_constraint(ZRV2_g_node* other, ZRV2_d_node** out) {
  ZRV2_node* link = first_link(this, false, [&](ZRV2_node* l) {
    const ZRV2_d_node* d = constraint_of(l);
    return d != nullptr && (d->d_flags & ZRV2_d_node::kIdentity) != 0 && partner_of(l) == other;
  });
  if (link == nullptr) return 0;
  if (out != nullptr) *out = constraint_of(link);
  return 1;
}

bool ZRV2_g_node::is_coincident_by_class(ZRV2_g_node* other) {
  return first_link(this, true, [&](ZRV2_node* l) {
           const ZRV2_d_node* d = constraint_of(l);
           return d != nullptr && d->kind == kConstraintCoincident && in_one_identity_class(partner_of(l), other);
         }) != nullptr;
}

bool ZRV2_g_node::is_tangent_by_class(ZRV2_g_node* other) {
  return first_link(this, true, [&](ZRV2_node* l) {
           const ZRV2_d_node* d = constraint_of(l);
           return d != nullptr && d->kind == kConstraintTangent && in_one_identity_class(partner_of(l), other);
         }) != nullptr;
}

int ZRV2_g_node::find_coincident_constraint(ZRV2_g_node* other, ZRV2_d_node** out,
                                            ZRV2_stack<ZRV2_h_node>* collected) {
  if (other == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> own;
  if (collected == nullptr) {
    collect_constraints_of_kind(kConstraintCoincident, own);
    collected = &own;
  }
  for (std::size_t i = 0; i < collected->count(); ++i) {
    ZRV2_h_node* const link = collected->at(i);
    if (!in_one_identity_class(partner_of(link), other)) continue;
    if (out != nullptr) *out = constraint_of(link);
    return 1;
  }
  return 0;
}

int ZRV2_g_node::find_best_coincident_constraint(ZRV2_g_node* other, ZRV2_d_node** out,
                                                 ZRV2_stack<ZRV2_h_node>* collected) {
  if (other == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> own;
  if (collected == nullptr) {
    zrv2_collect_active_constraints_of_kind(this, kConstraintCoincident, own);
    collected = &own;
  }
  ZRV2_h_node* best = nullptr;
  int best_active = -1;
  for (std::size_t i = 0; i < collected->count(); ++i) {
    ZRV2_h_node* const link = collected->at(i);
    if (!in_one_identity_class(partner_of(link), other)) continue;
    if (out == nullptr) return 1;
    const int active = (link->is_active() ? 1 : 0) + (link->partner != nullptr && link->partner->is_active() ? 1 : 0);
    if (active > best_active) {
      best = link;
      best_active = active;
      if (active == 2) break;
    }
  }
  if (best == nullptr) return 0;
  *out = constraint_of(best);
  return 1;
}

ZRV2_v_node* ZRV2_g_node::find_renormalise_r_node(int size_kind) {
  if (r_links == nullptr || r_links->head == nullptr) return nullptr;
  ZRV2_node* link = r_links->head;
  for (int i = 0; i < r_links->active_count && link != nullptr; ++i, link = link->next) {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r != nullptr && r->kind == size_kind && r->is_renormalise() != 0) return r;
  }
  return nullptr;
}

// ---- Counts and predicates ----

int ZRV2_g_node::open_r_node_count() const { return r_links != nullptr ? r_links->active_count : 0; }

bool ZRV2_g_node::has_no_open_r_nodes() const { return r_links == nullptr || r_links->head == nullptr; }

bool ZRV2_g_node::all_open_constraints_flagged() const {
  return first_link(this, true, [](ZRV2_node* l) {
           const ZRV2_d_node* d = constraint_of(l);
           return d == nullptr || (d->d_flags & ZRV2_d_node::kHeld) == 0;
         }) == nullptr;
}

bool ZRV2_g_node::all_open_links_flagged() const {
  return all_open_constraints_flagged() && open_r_node_count() == 0;
}

// ---- Iterator ----

ZRV2_g_node* ZRV2_g_node_list_iterator::start() {
  current_set = nullptr;
  current = list != nullptr && list->head != nullptr ? static_cast<ZRV2_g_node*>(list->head) : nullptr;
  return current;
}

ZRV2_g_node* ZRV2_g_node_list_iterator::next() {
  if (current == nullptr) return nullptr;
  if (current_set == nullptr) {
    ZRV2_node_list* members = current->member_list();
    if (members != nullptr && members->head != nullptr) {
      current_set = current;
      current = static_cast<ZRV2_g_node*>(members->head);
      return current;
    }
  } else {
    ZRV2_node_list* members = current_set->member_list();
    if (current->next != members->head) {
      current = static_cast<ZRV2_g_node*>(current->next);
      return current;
    }
    current = current_set;  // the set's members are done: go on after the set
    current_set = nullptr;
  }
  ZRV2_node* following = current->next;
  current = following != nullptr && following != list->head ? static_cast<ZRV2_g_node*>(following) : nullptr;
  return current;
}
