// Placement entries by one to four governing links, and the concentric radius of a free circle.

#include "resolve/governing_placement.h"

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "numeric/placing_subdiagram.h"
#include "numeric/subdiagram.h"
#include "resolve/curve_rigid_placements.h"
#include "resolve/resolve_record.h"
#include "sets/closed_form_placement.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Alternative alignments of a distance tried by the concentric radius.
constexpr std::uint32_t kFirstAlternative = 0x8000;
constexpr std::uint32_t kSecondAlternative = 0x10000;
// The state of a help parameter that its group drives, and the reference class of curves.
constexpr int kParameterDriven = 2;
constexpr int kCurveReference = 3;

using zrv2_node_reads::geometry_of;

// Applies `t` to the node's geometry when `result` reports a placement; answers `result`.
int apply_when_placed(ZRV2_g_node* node, const ZRV2_transform_2d& t, int result) {
  if (result != 0)
    if (ZRV2_geometry* const g = geometry_of(node)) g->apply_transform(t, 0);
  return result;
}

bool placed_by_set_entry(const ZRV2_d_node* d) {
  if (d->equation_count_ == 1) return true;
  switch (d->kind) {
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case PATTERN:
    case PATT2D_INT:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      return true;
    default:
      return false;
  }
}

// The help parameter on a curve at which a line touches it, when the line's equal-parameter group has
// already given it (the group drives the parameter before the line is placed); else null.
ZRV2_p_node* tied_tangent_parameter(ZRV2_h_node* link, ZRV2_d_node* d) {
  ZRV2_g_node* const line = link->owner_node();
  ZRV2_g_node* const curve = far_node(link);
  if (d->kind != TANGENT || !d->test_flag(ZRV2_d_node::kParameterValueMember) || line == nullptr ||
      curve == nullptr || line->kind() != kGKindLine)
    return nullptr;
  ZRV2_geometry* const g = geometry_of(curve);
  if (g == nullptr || g->reference_kind() != kCurveReference) return nullptr;
  ZRV2_p_node* const help = zrv2_find_p_node(curve, d);
  return help != nullptr && help->fixity == kParameterDriven ? help : nullptr;
}

int equations_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->equation_count() : 0;
}

}  // namespace

int zrv2_place_by_one_link(ZRV2_h_node* l1, int choice) {
  ZRV2_g_node* const node = l1 != nullptr ? l1->owner_node() : nullptr;
  ZRV2_d_node* const d = constraint_of(l1);
  if (node == nullptr || d == nullptr) return 0;
  ZRV2_transform_2d t;
  // 1. The contact point of a line touching a curve at a parameter its group gives is known: the line
  // turns onto the tangent there (moving it only until it touches would leave the tie broken).
  if (ZRV2_p_node* const tied = tied_tangent_parameter(l1, d)) {
    const int result = zrv2_line_onto_tangent_at(geometry_of(node), geometry_of(far_node(l1)), d->dimension_data(),
                                                 tied->current_parameter(), t);
    if (result != 0) node->accumulate_transform(t);
    return result;
  }
  if (placed_by_set_entry(d)) {
    const int result = zrv2_resolve_by_one_link(l1, node->solution_choice, choice, 0, t, nullptr);
    if (result != 0) node->accumulate_transform(t);
    return result;
  }
  // 2.
  ZRV2_g_node* const partner = far_node(l1);
  ZRV2_geometry* const a = geometry_of(node);
  ZRV2_geometry* const b = geometry_of(partner);
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_dimension_data* const data = d->dimension_data();
  ZRV2_resolve_record record(a, b, data);
  const int kind = node->kind();
  if (d->joins_in_relation(ZRV2_d_node::kRelationOffset) &&
      (kind == kGKindLinearPattern || kind == kGKindCircularPattern)) {
    a->transform_onto_with_sense(b, data != nullptr ? data->half_space() : -1, t);
    return apply_when_placed(node, t, 2);
  }
  const int equations = d->equation_count();
  int result = 0;
  if (a->reference_kind() != 0) {
    if (kind == kGKindEllipse) {
      if (equations == 2) {
        result = record.translate_to_offset_of_b(ZRV2_vector_2d(), t);
      } else if (equations == 5) {
        result = record.place_ellipse_five_equations(t);
      } else if (equations == 3) {
        if (d->kind == SYMMETRY) {
          ZRV2_g_node* const axis = d->get_star_third_end();
          record.geometry_c = geometry_of(axis);
          result = record.mirror_ellipse_about(geometry_of(axis), t);
        } else if (d->kind == PATTERN) {
          ZRV2_geometry* const pg = geometry_of(d->star_end_forward());
          record.geometry_c = pg;
          if (pg != nullptr && pg->kind() == kGKindLinearPattern)
            result = record.align_then_translate_to_linear_image(t);
          else if (pg != nullptr) result = record.place_as_circular_image(t);
        }
      }
    } else if (kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic) {
      result = record.place_curve_by_record(t);
    }
  } else if (equations == 3) {
    result = record.place_point_three_equations(t);
  } else if (equations == 2) {
    if (d->kind == CP_DEPENDENCE) {
      ZRV2_vector_2d target;
      ZRV2_vector_2d here;
      b->spline_control_point(target, d->cp_dependence_index(), 1);
      a->reference_point(here, 1);
      ZRV2_vector_2d step;
      t.translate(ZRV2_vector_2d::difference(target, step, here));
      result = 2;
    } else {
      result = record.translate_to_offset_of_b(d->reference_point(), t);
    }
  }
  // 3.
  return apply_when_placed(node, t, result);
}

int zrv2_place_by_two_links(ZRV2_h_node* l1, ZRV2_h_node* l2, int choice, int not_free_circle) {
  ZRV2_g_node* const node = l1 != nullptr ? l1->owner_node() : nullptr;
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  if (node == nullptr || d1 == nullptr || d2 == nullptr) return 0;
  ZRV2_transform_2d t;
  // 1.
  if (node->kind() == kGKindEllipse)
    return apply_when_placed(node, t, zrv2_resolve_ellipse_by_two_links(node, l1, l2, choice, t));
  const bool free_circle = node->is_unconstrained_circle();
  ZRV2_g_node* const p1 = far_node(l1);
  ZRV2_g_node* const p2 = far_node(l2);
  // 2.
  if (free_circle && node->freedom_count == equations_of(l1) + equations_of(l2)) {
    ZRV2_geometry* const g = geometry_of(node);
    if (choice != 0 && g != nullptr && geometry_of(p1) != nullptr && geometry_of(p2) != nullptr) {
      ZRV2_transform_2d r1;
      ZRV2_transform_2d r2;
      g->transform_relative_to(geometry_of(p1), r1);
      g->transform_relative_to(geometry_of(p2), r2);
      ZRV2_manager_globals* const c = node->context;
      const double angular = zrv2_angular_resolution(c);
      const double linear = zrv2_linear_resolution(c);
      t.set_midway(r1, r2, ZRV2_manager_globals::kRelativeTolerance, angular, linear);
      g->apply_transform(t, 0);
    }
    if (d1->kind == CONCENTRIC && l2->acts_on_circle_centre() == 0) return zrv2_concentric_radius_from(l1, l2);
    if (d2->kind == CONCENTRIC) return l1->acts_on_circle_centre() != 0 ? 0 : zrv2_concentric_radius_from(l2, l1);
    return 0;
  }
  // 3.
  if (not_free_circle != 0 || (l1->acts_on_circle_centre() != 0 && l2->acts_on_circle_centre() != 0))
    return apply_when_placed(node, t, zrv2_resolve_by_two_links(l1, l2, node->solution_choice, choice, 0, t, nullptr));
  // 4.
  const int result = zrv2_resolve_free_circle_by_two_links(node, l1, l2, node->solution_choice, choice, t, nullptr);
  if (result != 0) return apply_when_placed(node, t, result);
  ZRV2_geometry* const g1 = geometry_of(p1);
  ZRV2_geometry* const g2 = geometry_of(p2);
  const bool frame_like = (g1 != nullptr && g1->reference_kind() == 3) || (g2 != nullptr && g2->reference_kind() == 3);
  if (!frame_like || p1 == nullptr) return 0;
  // No closed form places a free circle against a frame-like curve this way: the circle and its two
  // links alone make a numerical subdiagram, with both partners held, solved from where the circle
  // stands. (A subdiagram grown by its own walk from the node finds nothing here: in the compute
  // passes the node and its constraints are already resolved.) A failed solve puts the circle back.
  ZRV2_subdiagram subdiagram(node, 0, p1->context, p1->global_data);
  subdiagram.collect_around_node(node, l1, l2, nullptr, 0);
  subdiagram.compute_size();
  const int computed = subdiagram.compute(0, 1, 1, 1);
  return computed == 2 ? 1 : computed == 3 ? 2 : 0;
}

int zrv2_place_by_three_links(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int choice) {
  ZRV2_g_node* const node = l1 != nullptr ? l1->owner_node() : nullptr;
  if (node == nullptr || l2 == nullptr || l3 == nullptr) return 0;
  ZRV2_transform_2d t;
  int result = 0;
  switch (node->kind()) {
    case kGKindPoint:
      result = zrv2_resolve_point_by_three_links(l1, l2, l3, node->solution_choice, t, node->dimension_system(),
                                                 node->context);
      break;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      result = zrv2_resolve_circle_by_three_links(node, l1, l2, l3, node->solution_choice, choice, t, nullptr);
      break;
    case kGKindEllipse:
      result = zrv2_resolve_ellipse_by_three_links(node, l1, l2, l3, t);
      break;
    default:
      return 0;
  }
  return apply_when_placed(node, t, result);
}

int zrv2_place_by_four_links(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_h_node* l4) {
  ZRV2_g_node* const node = l1 != nullptr ? l1->owner_node() : nullptr;
  if (node == nullptr || l2 == nullptr || l3 == nullptr || l4 == nullptr) return 2;
  ZRV2_transform_2d t;
  if (zrv2_resolve_point_by_two_midpoint_stars(l1, l2, l3, l4, t) != 0) apply_when_placed(node, t, 1);
  return 2;
}

int zrv2_concentric_radius_from(ZRV2_h_node* concentric, ZRV2_h_node* other) {
  ZRV2_g_node* const node = concentric != nullptr ? concentric->owner_node() : nullptr;
  ZRV2_d_node* const d = constraint_of(other);
  ZRV2_g_node* const centre = far_node(concentric);
  ZRV2_g_node* const partner = far_node(other);
  if (node == nullptr || d == nullptr || geometry_of(centre) == nullptr || geometry_of(partner) == nullptr) return 0;
  // 1.
  if (zrv2_is_equal_distance_member(d)) {
    int kind = 0;
    double target = 0.0;
    if (d->target_value(&kind, &target) == 0) return 0;
  }
  ZRV2_dimension_data* const data = d->dimension_data();
  const double value = data != nullptr ? data->value(node->context) : 0.0;
  // 2.
  const int a_first = other == d->first_link() ? 1 : 0;
  ZRV2_geometry* const centre_geometry = geometry_of(centre);
  // The record carries the constraint's sense: without it the signs of the radius to reach are
  // undetermined and a point on the circle asks for a zero radius.
  auto attempt = [&]() {
    ZRV2_resolve_record record(geometry_of(node), geometry_of(partner), data, a_first, value, nullptr);
    record.help_point_flags = static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2));
    return centre_geometry->resize_for_distance_checked(&record);
  };
  int result = attempt();
  if (result != 0 || data == nullptr) return result;
  // 3.
  for (const std::uint32_t bit : {kFirstAlternative, kSecondAlternative}) {
    data->toggle_flag(bit);
    d->refresh_alignment();
    result = attempt();
    if (result != 0) return result;
    data->toggle_flag(bit);
    d->refresh_alignment();
  }
  // 4. A last-chance run that places the circle again allows one more try with the constraint's own
  // sense: the tries above moved the circle and refined the contact's help parameter.
  if (zrv2_subdiagram_allows_last_try(node) != 0) return attempt();
  return 0;
}
