// Whether the two lines of a zero diamond must cross or must coincide: graph and position tests over
// symmetries, fixed references, fixed points on the lines and chains of coincidences and distances.
// Each test reads the graph and the current positions only; `zrv2_line_angle_through_symmetry`
// alone pushes on the chain stack it is given, and leaves it as it found it when it finds nothing.

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "evaluate/pending_move_scope.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "prune/zero_diamond_finder.h"
#include "resolve/configuration_queries.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

bool is_kind(const ZRV2_g_node* g, int k) { return g != nullptr && g->kind() == k; }
bool is_line(const ZRV2_g_node* g) { return is_kind(g, kGKindLine); }
bool is_point(const ZRV2_g_node* g) { return is_kind(g, kGKindPoint); }
bool is_circle(const ZRV2_g_node* g) { return is_kind(g, kGKindCircle) || is_kind(g, kGKindFixedRadiusCircle); }
bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}
bool parallel(const ZRV2_g_node* x, const ZRV2_g_node* y) { return x != nullptr && x->same_direction_class(y) != 0; }
bool perpendicular(const ZRV2_g_node* x, const ZRV2_g_node* y) {
  return x != nullptr && x->opposite_direction_class(y) != 0;
}
bool square(const ZRV2_g_node* x, const ZRV2_g_node* y) { return parallel(x, y) || perpendicular(x, y); }
ZRV2_g_node* fixed_of(ZRV2_g_node* g) { return g != nullptr ? g->find_fixed_through_identities(nullptr, nullptr) : nullptr; }
bool lies_on(ZRV2_g_node* x, ZRV2_g_node* y) {
  return x != nullptr && y != nullptr && x->find_coincident_constraint(y, nullptr, nullptr) != 0;
}
double linear_of(const ZRV2_g_node* g) { return g != nullptr && g->context != nullptr ? g->context->linear_resolution : 0.0; }
double angular_of(const ZRV2_g_node* g) {
  return g != nullptr && g->context != nullptr ? g->context->angular_resolution : 0.0;
}
V position_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? zrv2_config::ref(geometry) : V();
}

void links_of(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  if (g != nullptr) g->collect_constraints_of_kind(kind, out);
}
bool is_plain_distance(ZRV2_d_node* d) { return d != nullptr && d->kind == DISTANCE && !zrv2_is_equal_distance_member(d); }
bool is_rigid(const ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kRigidDimension); }

// The partner and the axis of a SYMMETRY link.
ZRV2_g_node* partner_of(ZRV2_h_node* link) { return link != nullptr ? link->star_partner() : nullptr; }
ZRV2_g_node* axis_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->star_end_forward() : nullptr;
}

// A search from `from` to `target`'s direction class with `chain` as the path stack.
int implied_angle(ZRV2_g_node* from, ZRV2_g_node* target, ZRV2_stack<ZRV2_h_node>& chain, int* valued) {
  return zrv2_find_implied_angle_chain(from, target, &chain, valued);
}

}  // namespace

int zrv2_lines_same_symmetry_axis(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  if (l1 == nullptr || l2 == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> axis_links;
  links_of(l1, AXIS_SYMMETRY, axis_links);
  ZRV2_stack<ZRV2_h_node> on_s1;
  for (std::size_t i = 0; i < axis_links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(axis_links.at(i));
    ZRV2_g_node* const star = d != nullptr ? d->get_star_node() : nullptr;
    ZRV2_g_node* const s1 = star != nullptr ? zrv2_star_first_end(star) : nullptr;
    ZRV2_g_node* const s2 = star != nullptr ? zrv2_star_second_end(star) : nullptr;
    if (s1 == nullptr || s2 == nullptr) continue;
    links_of(s1, SYMMETRY, on_s1);
    for (std::size_t j = 0; j < on_s1.count(); ++j) {
      ZRV2_d_node* const sd = constraint_of(on_s1.at(j));
      if (sd == nullptr || !one_class(sd->star_end_forward(), l2)) continue;
      ZRV2_g_node* const t1 = sd->get_star_first_end();
      ZRV2_g_node* const t2 = sd->get_star_second_end();
      if ((one_class(t1, s1) && one_class(t2, s2)) || (one_class(t2, s1) && one_class(t1, s2))) return 1;
    }
  }
  return 0;
}

int zrv2_line_angle_through_symmetry(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_stack<ZRV2_h_node>& chain, int* valued) {
  if (l1 == nullptr || l2 == nullptr) return 0;
  if (zrv2_lines_same_symmetry_axis(l1, l2) != 0) return 2;
  // The direction relation's bit.
  constexpr int kDirectionRelation = 3;
  ZRV2_stack<ZRV2_h_node> boundary;
  l1->collect_relation_boundary(kDirectionRelation, boundary);
  while (ZRV2_h_node* q = boundary.pop()) {
    ZRV2_d_node* const d = constraint_of(q);
    ZRV2_g_node* const o = q->owner_node();
    if (d == nullptr || o == nullptr) continue;
    ZRV2_g_node* u = nullptr;
    ZRV2_g_node* w = nullptr;
    if (d->kind == SYMMETRY) {
      ZRV2_g_node* const p = partner_of(q);
      ZRV2_g_node* const x = axis_of(q);
      ZRV2_g_node* const e1 = d->get_star_first_end();
      ZRV2_g_node* const e2 = d->get_star_second_end();
      if (square(l2, p)) {
        if ((square(x, e1) || square(x, e2)) &&
            ((parallel(l1, o) && parallel(l2, p)) || (perpendicular(l1, o) && perpendicular(l2, p))))
          return 2;
      } else if (square(l2, x) && square(x, p)) {
        if ((parallel(l1, o) && parallel(l2, x)) || (perpendicular(l1, o) && perpendicular(l2, x))) return 2;
      }
      u = p;
      w = x;
    } else if (d->kind == AXIS_SYMMETRY) {
      ZRV2_g_node* const e1 = d->get_star_first_end();
      ZRV2_g_node* const e2 = d->get_star_second_end();
      // Only the branch of the first matching relation of E2 (then of E1) to O is tried.
      if (parallel(e2, o)) {
        if ((parallel(l2, e1) && parallel(l1, o)) || (perpendicular(l2, e1) && perpendicular(l1, o))) return 2;
      } else if (perpendicular(e2, o)) {
        if ((parallel(l2, e1) && perpendicular(l1, o)) || (perpendicular(l2, e1) && parallel(l1, o))) return 2;
      } else if (parallel(e1, o)) {
        if ((parallel(l2, e2) && parallel(l1, o)) || (perpendicular(l2, e2) && perpendicular(l1, o))) return 2;
      } else if (perpendicular(e1, o)) {
        if ((parallel(l2, e2) && perpendicular(l1, o)) || (perpendicular(l2, e2) && parallel(l1, o))) return 2;
      }
      u = e1;
      w = e2;
    } else {
      continue;
    }
    ZRV2_g_node* target = nullptr;
    if (u != nullptr && u->same_defining_class(l2) != 0) target = w;
    else if (w != nullptr && w->same_defining_class(l2) != 0) target = u;
    if (target == nullptr) continue;
    chain.push(q);
    if (implied_angle(l1, target, chain, valued) != 0 || implied_angle(l2, target, chain, valued) != 0) return 1;
    chain.pop();
  }
  return 0;
}

int zrv2_line_references_cross(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  if (l1 == nullptr || l2 == nullptr) return 0;
  ZRV2_g_node* const r1 = l1->find_fixed_direction_reference(nullptr, 0);
  ZRV2_g_node* const r2 = l2->find_fixed_direction_reference(nullptr, 0);
  if (r1 == nullptr || r2 == nullptr || !square(r1, l1) || !square(r2, l2)) return 0;
  ZRV2_geometry* const g1 = r1->geometry_object();
  ZRV2_geometry* const g2 = r2->geometry_object();
  if (g1 == nullptr || g2 == nullptr) return 0;
  const bool a = parallel(r1, l1);
  const bool b = parallel(r2, l2);
  if (a == b) return g1->is_parallel_to(g2, angular_of(r1)) ? 0 : 1;
  return g1->is_perpendicular_to(g2, angular_of(r1)) ? 0 : 1;
}

int zrv2_two_fixed_points_on_line(ZRV2_g_node* l, V* p1, V* p2, ZRV2_g_node** n1, ZRV2_g_node** n2) {
  if (l == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> on_l;
  links_of(l, COINCIDENT, on_l);
  const double lin = linear_of(l);
  bool have_first = false;
  for (std::size_t i = 0; i < on_l.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_l.at(i));
    if (!is_point(p) || p->fixity != kFixityFixed) continue;
    const V at = position_of(p);
    if (!have_first) {
      have_first = true;
      if (p1 != nullptr) *p1 = at;
      if (n1 != nullptr) *n1 = p;
      continue;
    }
    if (p2 != nullptr) *p2 = at;
    if (n2 != nullptr) *n2 = p;
    if (p1 != nullptr && zrv2_config::dist(*p1, at) > lin) return 1;
  }
  return 0;
}

int zrv2_line_crosses_parallel_at_distance(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_stack<ZRV2_h_node> on_l2, on_p, on_m, on_e;
  links_of(l2, COINCIDENT, on_l2);
  for (std::size_t i = 0; i < on_l2.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_l2.at(i));
    if (!is_point(p) || one_class(p, a) || one_class(p, b)) continue;
    links_of(p, COINCIDENT, on_p);
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_g_node* const m = far_node(on_p.at(j));
      if (!is_line(m) || one_class(m, l1) || one_class(m, l2) || !parallel(m, l1)) continue;
      links_of(m, COINCIDENT, on_m);
      for (std::size_t k = 0; k < on_m.count(); ++k) {
        ZRV2_g_node* const e = far_node(on_m.at(k));
        if (!is_point(e) || one_class(e, p)) continue;
        links_of(e, DISTANCE, on_e);
        for (std::size_t n = 0; n < on_e.count(); ++n)
          if (one_class(far_node(on_e.at(n)), l1)) return 1;
      }
    }
  }
  return 0;
}

int zrv2_line_through_point_off_line(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  ZRV2_stack<ZRV2_h_node> on_l2, on_p;
  links_of(l2, COINCIDENT, on_l2);
  const double lin = linear_of(l1);
  for (std::size_t i = 0; i < on_l2.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_l2.at(i));
    if (!is_point(p)) continue;
    links_of(p, DISTANCE, on_p);
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_d_node* const d = constraint_of(on_p.at(j));
      if (!is_plain_distance(d) || d->variable_g_node() != nullptr) continue;
      if (is_rigid(d) && std::fabs(d->required_value()) < lin) continue;
      if (one_class(far_node(on_p.at(j)), l1)) return 1;
    }
  }
  return 0;
}

int zrv2_line_crosses_perpendicular_distance(ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_stack<ZRV2_h_node> on_l1, on_p, on_f, on_m;
  links_of(l1, COINCIDENT, on_l1);
  if (on_l1.count() <= 2) return 0;
  const double lin = linear_of(l1);
  for (std::size_t i = 0; i < on_l1.count(); ++i) {
    ZRV2_g_node* const p = far_node(on_l1.at(i));
    if (!is_point(p) || one_class(p, a) || one_class(p, b)) continue;
    links_of(p, DISTANCE, on_p);
    for (std::size_t j = 0; j < on_p.count(); ++j) {
      ZRV2_d_node* const d = constraint_of(on_p.at(j));
      ZRV2_g_node* const f = far_node(on_p.at(j));
      if (!is_plain_distance(d) || d->variable_g_node() != nullptr || d->is_renormalise() != 0) continue;
      if (is_rigid(d) && std::fabs(d->required_value()) < lin) continue;
      if (!is_point(f) || one_class(f, a) || one_class(f, b)) continue;
      ZRV2_g_node* const h = zrv2_common_coincident_line(p, f, nullptr, nullptr);
      if (h == nullptr || !perpendicular(h, l1)) continue;
      links_of(f, COINCIDENT, on_f);
      if (on_f.count() <= 1) continue;
      for (std::size_t k = 0; k < on_f.count(); ++k) {
        ZRV2_g_node* const m = far_node(on_f.at(k));
        if (!is_line(m) || !parallel(m, l1) || one_class(m, l1) || one_class(m, l2) || one_class(m, h)) continue;
        links_of(m, COINCIDENT, on_m);
        if (on_m.count() <= 1) continue;
        for (std::size_t n = 0; n < on_m.count(); ++n) {
          ZRV2_g_node* const o = far_node(on_m.at(n));
          if (!is_point(o) || one_class(o, a) || one_class(o, b) || one_class(o, p) || one_class(o, f)) continue;
          if (lies_on(o, l2)) return 1;
        }
      }
    }
  }
  return 0;
}

int zrv2_lines_tangent_to_concentric_circles(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  ZRV2_stack<ZRV2_h_node> on_l1, on_l2;
  links_of(l1, TANGENT, on_l1);
  links_of(l2, TANGENT, on_l2);
  if (on_l1.empty() || on_l2.empty()) return 0;
  for (std::size_t i = 0; i < on_l1.count(); ++i) {
    ZRV2_g_node* const x = far_node(on_l1.at(i));
    if (!is_circle(x) || x->open_r_node_count() == 0) continue;
    for (std::size_t j = 0; j < on_l2.count(); ++j) {
      ZRV2_g_node* const y = far_node(on_l2.at(j));
      if (!is_circle(y) || y->open_r_node_count() == 0 || one_class(y, x)) continue;
      if (x->same_location_class(y) != 0) return 1;
    }
  }
  return 0;
}

int zrv2_lines_split_by_fixed_point(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  ZRV2_g_node* const f1 = fixed_of(l1);
  ZRV2_g_node* const f2 = fixed_of(l2);
  if (f1 != nullptr && f2 != nullptr) return 1;
  if (f1 == nullptr && f2 == nullptr) return 0;
  ZRV2_g_node* const f = f1 != nullptr ? f1 : f2;
  ZRV2_g_node* const x = f1 != nullptr ? l2 : l1;
  ZRV2_stack<ZRV2_h_node> on_x;
  links_of(x, COINCIDENT, on_x);
  for (std::size_t i = 0; i < on_x.count(); ++i) {
    ZRV2_g_node* const q = far_node(on_x.at(i));
    ZRV2_g_node* const p = is_point(q) ? fixed_of(q) : nullptr;
    if (p == nullptr) continue;
    ZRV2_geometry* const g = f->geometry_object();
    if (g == nullptr) return 0;
    ZRV2_pending_move_scope moves(f->context != nullptr ? &f->context->flag_pool : nullptr);
    moves.apply(f, p, nullptr, nullptr);
    return zrv2_distance_point_to_geometry(position_of(p), g) > linear_of(f) ? 1 : 0;
  }
  return 0;
}

int zrv2_same_side_of_axis(ZRV2_g_node* y, ZRV2_g_node* axis, ZRV2_g_node* partner) {
  ZRV2_geometry* const m = axis != nullptr ? axis->geometry_object() : nullptr;
  if (m == nullptr || y == nullptr || partner == nullptr) return 0;
  using namespace zrv2_config;
  const V o = line_pt(m);
  const V e = line_dir(m);
  return cross(sub(position_of(y), o), e) * cross(sub(position_of(partner), o), e) > 0.0 ? 1 : 0;
}

int zrv2_mirror_partner_on_line(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* x, ZRV2_g_node* y) {
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const owner = links.at(i)->owner_node();
    ZRV2_g_node* const n = d != nullptr ? d->get_star_other_end(owner) : nullptr;
    if (n == nullptr || !lies_on(n, x)) continue;
    ZRV2_g_node* const m = d->get_star_third_end();
    if (perpendicular(m, x) && zrv2_same_side_of_axis(y, m, n) != 0) return 1;
  }
  return 0;
}

int zrv2_corners_mirrored_about_line_axis(ZRV2_g_node* l1, ZRV2_g_node* a, ZRV2_g_node* l2, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || a->global_data == nullptr || a->global_data->symmetrics == 0) return 0;
  if (!is_point(a) && !is_point(b)) return 0;
  ZRV2_stack<ZRV2_h_node> at_a, at_b;
  links_of(a, SYMMETRY, at_a);
  links_of(b, SYMMETRY, at_b);
  return zrv2_mirror_partner_on_line(at_a, l1, b) || zrv2_mirror_partner_on_line(at_a, l2, b) ||
                 zrv2_mirror_partner_on_line(at_b, l1, a) || zrv2_mirror_partner_on_line(at_b, l2, a)
             ? 1
             : 0;
}
