// Position rules for ellipses, other curves, splines, tangency points and sets: mirrored points on
// an ellipse about a fixed axis line through its centre, a curve's tangency point mirrored onto the
// partner of a symmetric line, a spline mirrored onto another that meets a circle centred on the
// axis, fixed points sitting at free tangency points, and two sets that share a point and hold
// identified lines through it.

#include "evaluate/model_statistics.h"
#include "geometry/objects/copy_geometry.h"
#include "manager/auto_flag.h"
#include "nodes/typed_node_lists.h"
#include "prune/circle_curve_position_steps.h"
#include "prune/position_circle_curve_rules.h"

using namespace zrv2_position_steps;

namespace {

// Kinds whose tangencies meet other geometry at a help point or a closed-form contact.
bool touches_at_points(const ZRV2_g_node* g) {
  if (g == nullptr) return false;
  switch (g->kind()) {
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
    case kGKindEllipse:
    case kGKindOffsetEllipse:
    case kGKindSpline:
    case kGKindConic:
    case kGKindParametric:
      return true;
    default:
      return false;
  }
}

bool is_set_kind(const ZRV2_g_node* g) {
  return is_kind(g, kGKindScalableSet) || is_kind(g, kGKindUniScalableSet) || is_kind(g, kGKindSet);
}

// Every geometry node of a circular list, from the head, once; the next node is read before the
// callback (the rules release constraints, they never unlink geometry).
template <class F>
void for_each_member(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    if (ZRV2_g_node* const g = node->as_g_node()) f(g);
    node = next;
  } while (node != nullptr && node != head);
}

// The curve's point at parameter t in the current positions.
V curve_point(ZRV2_geometry* curve, double t) {
  V p;
  if (curve != nullptr) curve->evaluate(t, &p, nullptr, nullptr, 1, 0);
  return p;
}

// Pf's mirror image about the axis lies on q: a trial copy of Pf, owned here, is mirrored and tested.
bool mirror_lies_on(ZRV2_geometry* pf, ZRV2_geometry* axis, ZRV2_geometry* q, double lin, double ang) {
  if (pf == nullptr || axis == nullptr || q == nullptr) return false;
  ZRV2_copy_geometry image(*pf);
  image.apply_placement_transform(axis);
  return image.is_coincident_with(q, nullptr, lin, ang);
}

}  // namespace

void zrv2_ellipse_rule_mirrored_contact_points(ZRV2_g_node* ellipse) {
  if (!is_kind(ellipse, kGKindEllipse)) return;
  ZRV2_g_node* const centre = ellipse->find_centre_point(0);
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> b1;
  links_of(ellipse, COINCIDENT, b1);
  if (b1.count() <= 2) return;
  const double lin = lin_of(ellipse);
  const double ang = ang_of(ellipse);
  for (std::size_t i = 0; i < b1.count(); ++i) {
    ZRV2_g_node* const x = far_of(b1.at(i));
    if (!is_active(b1.at(i)) || !is_point(x)) continue;
    // The ellipse's axis line, fixed, through X and the centre.
    ZRV2_g_node* const a = zrv2_common_coincident_line(x, centre, nullptr, nullptr);
    if (a == nullptr || a->same_direction_class(ellipse) == 0) continue;
    ZRV2_geometry* const axis = geometry_of(fixed_rep(a));
    if (axis == nullptr) continue;
    for (std::size_t j = 0; j < b1.count(); ++j) {
      ZRV2_g_node* const y = far_of(b1.at(j));
      if (!is_active(b1.at(j)) || !is_point(y) || one_class(y, x)) continue;
      ZRV2_geometry* const yf = geometry_of(fixed_rep(y));
      if (yf == nullptr) continue;
      for (std::size_t k = j + 1; k < b1.count(); ++k) {
        ZRV2_g_node* const z = far_of(b1.at(k));
        if (!is_active(b1.at(k)) || !is_point(z) || one_class(z, x) || one_class(z, y)) continue;
        ZRV2_geometry* const zf = geometry_of(fixed_rep(z));
        if (zf != nullptr && yf->is_symmetric_to(zf, axis, lin, ang)) release(constraint_of(b1.at(k)));
      }
    }
  }
}

void zrv2_curve_rule_mirrored_tangency_point(ZRV2_g_node* curve) {
  ZRV2_geometry* const curve_geometry = geometry_of(curve);
  if (curve_geometry == nullptr) return;
  ZRV2_stack<ZRV2_h_node> tangents;
  links_of(curve, TANGENT, tangents);
  if (tangents.empty()) return;
  // The partners of the curve's dependences (its defining points) count even through released links.
  ZRV2_auto_reset_flag partners(curve);
  if (zrv2_walk::usable(partners)) curve->mark_tangent_partners(partners, 1);
  const double lin = lin_of(curve);
  const double ang = ang_of(curve);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_h_node* const link = tangents.at(i);
    ZRV2_g_node* const m = far_of(link);
    if (!is_line(m) || !help_points_prepared(constraint_of(link))) continue;
    ZRV2_p_node* const own = help_point_at(link);
    if (!is_free(own)) continue;
    const double e = zrv2_p_node_parameter(own);
    ZRV2_stack<ZRV2_h_node> s;
    links_of(m, SYMMETRY, s);
    if (s.empty()) continue;
    ZRV2_stack<ZRV2_h_node> on_m;
    counting_links_of(m, COINCIDENT, on_m);
    for (std::size_t j = 0; j < on_m.count(); ++j) {
      ZRV2_g_node* const p = far_of(on_m.at(j));
      ZRV2_g_node* const pf = is_point(p) ? fixed_rep(p) : nullptr;
      if (pf == nullptr) continue;
      ZRV2_stack<ZRV2_h_node> on_p;
      counting_links_of(p, COINCIDENT, on_p);
      for (std::size_t k = 0; k < on_p.count(); ++k) {
        ZRV2_h_node* const g = on_p.at(k);
        ZRV2_g_node* const far = far_of(g);
        if (!help_points_prepared(constraint_of(g)) || !same_or_one_class(far, curve)) continue;
        if (!is_active(g) && !(zrv2_walk::usable(partners) && partners.is_marked(p))) continue;
        ZRV2_p_node* const there = zrv2_find_p_node_of_link(far, partner_of(g));
        if (!is_free(there)) continue;
        // Only the first usable incidence of P is examined.
        if (curve_geometry->parameters_coincide(e, zrv2_p_node_parameter(there))) {
          for (std::size_t y = 0; y < s.count(); ++y) {
            ZRV2_d_node* const spoke = constraint_of(s.at(y));
            if (spoke == nullptr || spoke->star_in_state_1_or_3() == 0) continue;
            ZRV2_geometry* const axis = geometry_of(fixed_rep(spoke->star_end_forward()));
            ZRV2_geometry* const q = geometry_of(fixed_rep(s.at(y)->star_partner()));
            if (mirror_lies_on(geometry_of(pf), axis, q, lin, ang)) spoke->star_reduce_by_end_kind();
          }
        }
        break;
      }
    }
  }
}

void zrv2_spline_rule_mirrored_circle_contact(const ZRV2_g_node* spline_view) {
  // The rule releases constraints around the spline; the view is the spline node itself.
  ZRV2_g_node* const spline = const_cast<ZRV2_g_node*>(spline_view);
  ZRV2_geometry* const spline_geometry = is_kind(spline, kGKindSpline) ? geometry_of(spline) : nullptr;
  if (spline_geometry == nullptr) return;
  const double lin = lin_of(spline);
  ZRV2_stack<ZRV2_h_node> symmetries;
  counting_links_of(spline, SYMMETRY, symmetries);
  for (std::size_t i = 0; i < symmetries.count(); ++i) {
    ZRV2_g_node* const image = symmetries.at(i)->star_partner();
    if (image == nullptr || image->as_spline_g_node_const() == nullptr) continue;
    ZRV2_g_node* const x = star_axis_of(symmetries.at(i));
    if (x == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> on_image;
    links_of(image, COINCIDENT, on_image);
    for (std::size_t j = 0; j < on_image.count(); ++j) {
      ZRV2_h_node* const link = on_image.at(j);
      ZRV2_g_node* const y = far_of(link);
      if (!is_point(y) || !help_points_prepared(constraint_of(link))) continue;
      ZRV2_p_node* const help = help_point_at(link);
      if (!is_free(help)) continue;
      const V p = curve_point(spline_geometry, zrv2_p_node_parameter(help));
      ZRV2_stack<ZRV2_h_node> at_y;
      links_of(y, COINCIDENT, at_y);
      for (std::size_t k = 0; k < at_y.count(); ++k) {
        ZRV2_g_node* const circle = far_of(at_y.at(k));
        if (!is_circle(circle)) continue;
        ZRV2_geometry* const kf = geometry_of(fixed_rep(circle));
        ZRV2_g_node* const centre = circle->find_centre_point(0);
        if (kf == nullptr || centre == nullptr || centre->find_coincident_constraint(x, nullptr, nullptr) == 0)
          continue;
        V m;
        kf->circle_center(m, 1);
        if (std::fabs(length(sub(p, m)) - kf->circle_radius(1)) <= lin) release(constraint_of(at_y.at(k)));
      }
    }
  }
}

void zrv2_prune_contacts_at_tangency_points(ZRV2_g_node_list* list, ZRV2_manager_globals* context) {
  if (list == nullptr || context == nullptr) return;
  // Each identity group once, at its first node in list order; the marks go with the flag.
  ZRV2_auto_reset_flag visited(&context->flag_pool);
  if (!zrv2_walk::usable(visited)) return;
  for_each_member(list, [&](ZRV2_g_node* n) {
    if (!touches_at_points(n) || visited.is_marked(n)) return;
    n->mark_identity_group(visited, nullptr, nullptr);
    const double lin = lin_of(n);
    ZRV2_stack<ZRV2_h_node> tangents;
    links_of(n, TANGENT, tangents);
    ZRV2_stack<ZRV2_h_node> on_n;
    links_of(n, COINCIDENT, on_n);
    for (std::size_t i = 0; i < tangents.count(); ++i) {
      ZRV2_g_node* const g = far_of(tangents.at(i));
      if (!is_fixed_public(g)) continue;
      ZRV2_p_node* const h = zrv2_find_p_node_of_link(g, partner_of(tangents.at(i)));
      if (!is_free(h)) continue;
      const V p = curve_point(geometry_of(g), zrv2_p_node_parameter(h));
      for (std::size_t j = 0; j < on_n.count(); ++j) {
        ZRV2_g_node* const q = far_of(on_n.at(j));
        if (!is_point(q) || q->fixity != kFixityFixed) continue;
        if (length(sub(p, reference_point_of(q))) < lin) release(constraint_of(on_n.at(j)));
      }
    }
  });
}

void zrv2_set_rule_shared_point_lines(ZRV2_g_node* set) {
  if (!is_set_kind(set)) return;
  for_each_member(set->member_list(), [&](ZRV2_g_node* m) {
    if (!is_point(m)) return;
    ZRV2_stack<ZRV2_g_node> points;
    m->collect_identity_cluster(points, nullptr, 0);
    if (points.count() <= 1) return;
    for (std::size_t i = 0; i < points.count(); ++i) {
      ZRV2_g_node* const n = points.at(i);
      ZRV2_g_node* const other = n->containing_set(0);
      if (other == nullptr || other == set) continue;
      ZRV2_stack<ZRV2_h_node> on_n;
      links_of(n, COINCIDENT, on_n);
      for (std::size_t j = 0; j < on_n.count(); ++j) {
        ZRV2_g_node* const l = far_of(on_n.at(j));
        if (!is_line(l) || l->containing_set(0) != other) continue;
        ZRV2_stack<ZRV2_g_node> lines;
        l->collect_identity_cluster(lines, nullptr, 0);
        if (lines.count() <= 1) continue;
        for (std::size_t k = 0; k < lines.count(); ++k) {
          ZRV2_g_node* const b = lines.at(k);
          if (b->containing_set(0) != set || b->find_coincident_constraint(m, nullptr, nullptr) == 0) continue;
          ZRV2_stack<ZRV2_h_node> path;
          if (b->find_identity_path(l, &path, nullptr) == 0 || path.empty()) continue;
          // The path's step from b is pushed last.
          if (b->find_relation_path_by_mask(l, ZRV2_g_node::kPathDirection, nullptr) != 0)
            release(constraint_of(path.at(0)));
        }
      }
    }
  });
}
