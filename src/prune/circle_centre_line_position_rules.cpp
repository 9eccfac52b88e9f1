// Circle position rules on the lines that carry a circle's centre: the normal to a placed tangent at
// a fixed contact point, the parallel midway between two parallel placed tangents, and a fixed line
// through the centre about which two fixed points of the circle are mirror images. The lines are
// placed on temporary geometries the rules own; the model's geometry does not move.

#include <optional>

#include "evaluate/model_statistics.h"
#include "geometry/objects/distances.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/circle_curve_position_steps.h"
#include "prune/position_circle_curve_rules.h"

using namespace zrv2_position_steps;

namespace {

// The start values of the lines placed by the normal rule and by the mid-line rule; placement
// moves them onto the line node's neighbours, so only their kind and direction matter.
const V kNormalStart(1.0, 1.0);
const V kMidlineStart(1.0, 0.0);

// A link of the symmetry stack `s` whose star axis is perpendicular by class to `line` and whose
// star partner `accepts`.
template <class Accept>
bool has_perpendicular_mirror(ZRV2_stack<ZRV2_h_node>& s, ZRV2_g_node* line, Accept&& accepts) {
  for (std::size_t i = 0; i < s.count(); ++i) {
    ZRV2_g_node* const axis = star_axis_of(s.at(i));
    if (axis == nullptr || axis->opposite_direction_class(line) == 0) continue;
    if (accepts(s.at(i)->star_partner())) return true;
  }
  return false;
}

}  // namespace

void zrv2_circle_rule_normal_at_contact(ZRV2_g_node* circle) {
  if (!is_circle(circle) || fixed_rep(circle) != nullptr) return;
  ZRV2_g_node* const centre = circle->find_centre_point(0);
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> tangents;
  links_of(circle, TANGENT, tangents);
  ZRV2_stack<ZRV2_h_node> on_circle;
  links_of(circle, COINCIDENT, on_circle);
  ZRV2_stack<ZRV2_h_node> b;
  links_of(centre, COINCIDENT, b);
  if (tangents.empty() || on_circle.empty() || b.empty()) return;
  const double lin = lin_of(circle);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const l = far_of(tangents.at(i));
    if (!is_line(l)) continue;
    std::optional<ZRV2_line> g1;
    if (!place_line(l, kNormalStart, kNormalStart, g1)) continue;
    for (std::size_t j = 0; j < on_circle.count(); ++j) {
      ZRV2_g_node* const far = far_of(on_circle.at(j));
      ZRV2_g_node* const rep = is_point(far) ? fixed_rep(far) : nullptr;
      if (rep == nullptr) continue;
      const V p = point_position_of(rep);
      if (!(zrv2_distance_point_to_geometry(p, &*g1) < lin)) continue;
      for (std::size_t k = 0; k < b.count(); ++k) {
        ZRV2_g_node* const m = far_of(b.at(k));
        if (!is_active(b.at(k)) || !is_line(m) || m->opposite_direction_class(l) == 0) continue;
        std::optional<ZRV2_line> g2;
        if (place_line(m, kNormalStart, kNormalStart, g2) && zrv2_distance_point_to_geometry(p, &*g2) < lin)
          release(constraint_of(b.at(k)));
      }
    }
  }
}

void zrv2_circle_rule_midline_between_tangents(ZRV2_g_node* circle) {
  if (!is_circle(circle)) return;
  ZRV2_g_node* const centre = circle->find_centre_point(0);
  if (centre == nullptr) return;
  ZRV2_stack<ZRV2_h_node> t;
  counting_links_of(circle, TANGENT, t);
  ZRV2_stack<ZRV2_h_node> b;
  counting_links_of(centre, COINCIDENT, b);
  if (t.count() <= 1 || b.empty()) return;
  ZRV2_stack<ZRV2_h_node> s;
  links_of(centre, SYMMETRY, s);
  const double lin = lin_of(circle);
  for (std::size_t ia = 0; ia < t.count(); ++ia) {
    ZRV2_h_node* const a = t.at(ia);
    ZRV2_g_node* const l1 = far_of(a);
    if (!is_active(a) || !is_line(l1)) continue;
    std::optional<ZRV2_line> g1;
    bool next_a = false;
    for (std::size_t ib = 0; ib < t.count() && !next_a; ++ib) {
      ZRV2_h_node* const lb = t.at(ib);
      ZRV2_g_node* const l2 = far_of(lb);
      if (ib == ia || !is_line(l2) || l2->same_direction_class(l1) == 0 || one_class(l2, l1)) continue;
      ZRV2_d_node* e = constraint_of(lb);
      if (!is_active(lb)) {
        // The second tangency is gone already: a mirrored equal circle touching L2 takes its place.
        e = nullptr;
        ZRV2_stack<ZRV2_h_node> on_l2;
        links_of(l2, TANGENT, on_l2);
        for (std::size_t q = 0; q < on_l2.count() && e == nullptr; ++q) {
          ZRV2_g_node* const m = far_of(on_l2.at(q));
          if (!is_circle(m) || one_class(m, circle) || m->same_radius_class(circle) == 0) continue;
          if (has_perpendicular_mirror(s, l1, [m](ZRV2_g_node* partner) {
                return partner != nullptr && partner->same_location_class(m) != 0;
              }))
            e = constraint_of(on_l2.at(q));
        }
        if (e == nullptr) continue;
      }
      std::optional<ZRV2_line> g2;
      for (std::size_t ie = 0; ie < b.count(); ++ie) {
        ZRV2_h_node* const e2 = b.at(ie);
        ZRV2_g_node* const h = far_of(e2);
        if (!is_line(h) || h->same_direction_class(l1) == 0 || one_class(h, l1) || one_class(h, l2)) continue;
        if (!is_active(e2) && !has_perpendicular_mirror(s, l1, [h](ZRV2_g_node* partner) {
              return partner != nullptr && partner->find_coincident_constraint(h, nullptr, nullptr) != 0;
            }))
          continue;
        if (!g1.has_value() && !place_line(l1, kMidlineStart, kMidlineStart, g1)) {
          next_a = true;
          break;
        }
        if (!g2.has_value() && !place_line(l2, kMidlineStart, kMidlineStart, g2)) break;
        std::optional<ZRV2_line> gh;
        if (!place_line(h, kMidlineStart, kMidlineStart, gh)) continue;
        const V m = line_point_of(&*gh);
        const V d = line_direction_of(&*gh);
        const double t1 = cross(sub(line_point_of(&*g1), m), d);
        const double t2 = cross(sub(line_point_of(&*g2), m), d);
        if (std::fabs(t1 + t2) <= lin) {
          release(e);
          zrv2_mirror_prune_same_kind_at(e, circle->context, constraint_of(a), nullptr);
          break;
        }
      }
    }
  }
}

void zrv2_circle_rule_mirrored_contact_points(ZRV2_g_node* circle) {
  if (!is_circle(circle) || fixed_rep(circle) != nullptr) return;
  ZRV2_g_node* const centre = circle->find_centre_point(0);
  if (centre == nullptr || fixed_rep(centre) != nullptr) return;
  if (circle->global_data == nullptr || circle->global_data->fixed_geometries < 3) return;
  ZRV2_stack<ZRV2_h_node> gathered;
  links_of(circle, COINCIDENT, gathered);
  // Fixed points on the circle (P) with their links (Q), index-aligned, index 0 pushed last.
  ZRV2_stack<ZRV2_g_node> p;
  ZRV2_stack<ZRV2_h_node> q;
  for (std::size_t i = 0; i < gathered.count(); ++i) {
    ZRV2_g_node* const far = far_of(gathered.at(i));
    ZRV2_g_node* const rep = is_point(far) ? fixed_rep(far) : nullptr;
    if (rep == nullptr) continue;
    p.push(rep);
    q.push(gathered.at(i));
  }
  if (p.count() <= 1) return;
  // The centre's lines come first in the walk, then the circle's own.
  links_of(centre, COINCIDENT, gathered);
  const double ang = ang_of(circle);
  for (std::size_t i = 0; i < gathered.count(); ++i) {
    ZRV2_g_node* const far = far_of(gathered.at(i));
    ZRV2_g_node* const axis = is_line(far) ? fixed_rep(far) : nullptr;
    ZRV2_geometry* const axis_geometry = geometry_of(axis);
    if (axis_geometry == nullptr) continue;
    const V o = line_point_of(axis_geometry);
    V t;
    axis_geometry->reference_direction(t, 1);
    for (std::size_t k = 0; k < p.count(); ++k) {
      if (!is_active(q.at(k))) continue;  // released through an earlier line
      const V a = sub(reference_point_of(p.at(k)), o);
      for (std::size_t l = k + 1; l < p.count(); ++l) {
        const V b = sub(reference_point_of(p.at(l)), o);
        if (std::fabs(cross(unit(add(b, a)), t)) < ang && std::fabs(dot(unit(sub(b, a)), t)) < ang) {
          ZRV2_d_node* const d = constraint_of(q.at(k));
          release(d);
          zrv2_mirror_prune_same_kind_at(d, circle->context, nullptr, nullptr);
          break;
        }
      }
    }
  }
}
