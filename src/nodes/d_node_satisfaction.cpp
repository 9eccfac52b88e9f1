// Whether a dimension node's constraint holds on the current geometry: the per-kind test against
// the kit context's linear and angular resolutions, the warning it prints in report mode 2, and the
// companion tests (exemption, satisfiability, status code, the after-evaluation filter). Every
// comparison is strict, so a NaN error fails.

#include <cmath>
#include <utility>

#include "debug/warning.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/queries/directed_point.h"
#include "geometry/queries/alignment_measures.h"
#include "geometry/queries/normal_contact.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/equality_residual.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "resolve/curve_sampling.h"
#include "sets/help_point_side_gate.h"
#include "zrv/zrv_enums.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"

using V = ZRV2_vector_2d;

namespace {

constexpr char kWarning[] = "Internal d_node not satisfied";
// Identity of two free-form curves is sampled at this many parameters across the first's range.
constexpr int kIdentitySamples = 11;
// Bound on the walk up a chain of split copies.
constexpr int kSplitChainGuard = 64;

using zrv2_kinds::is_circle_kind;
bool is_free_curve_kind(int g_kind) { return zrv2_kinds::is_curve_kind(g_kind); }
using zrv2_node_reads::geometry_of;
int kind_of(ZRV2_geometry* g) { return g != nullptr ? g->kind() : kGKindNotGeometry; }

V reference_point_of(ZRV2_geometry* g) {
  V p;
  g->reference_point(p, 1);
  return p;
}

V unit_or_zero(const V& v) {
  V u;
  V::unit(u, v);
  return u;
}

// Curvature of a curve with first and second derivatives d1, d2.
double curvature_of(const V& d1, const V& d2) {
  const double speed = V::length(d1);
  return V::cross(d1, d2) / (speed * speed * speed);
}

// Two free-form curves of one kind agree at every sample of the first's parameter range.
bool curves_agree_by_samples(ZRV2_geometry* a, ZRV2_geometry* b, double lin) {
  double t1 = 0.0, t0 = 0.0;
  if (!a->limits(t1, t0)) return true;
  for (int i = 0; i < kIdentitySamples; ++i) {
    const double t = t0 + (t1 - t0) * i / (kIdentitySamples - 1);
    V pa, pb;
    a->evaluate(t, &pa, nullptr, nullptr, 1, 2);
    b->evaluate(t, &pb, nullptr, nullptr, 1, 2);
    if (!(lin >= V::distance(pa, pb))) return false;
  }
  return true;
}

// `current` stands on a split copy (possibly a copy of a copy) of `home`.
bool is_split_copy_of(ZRV2_g_node* current, ZRV2_g_node* home) {
  if (current == nullptr || home == nullptr || current == home) return false;
  ZRV2_g_node* node = current;
  for (int guard = 0; guard < kSplitChainGuard; ++guard) {
    ZRV2_g_node* const up = node->get_split_original();
    if (up == nullptr || up == node) return false;
    if (up == home) return true;
    node = up;
  }
  return false;
}

// The direction that EQUAL_DIRECTION compares: a curve's first derivative at t on `side`, a line's
// direction; false for other geometry.
bool direction_at(ZRV2_geometry* g, double t, int side, V& out) {
  if (g == nullptr) return false;
  if (g->kind() == kGKindLine) {
    g->line_direction(out, 1);
    return true;
  }
  if (!g->is_curve()) return false;
  g->evaluate(t, nullptr, &out, nullptr, 1, side);
  return true;
}

}  // namespace

int ZRV2_d_node::check_satisfied(ZRV2_manager_globals*, int report) { return check_satisfied_in_mode(0, report, 0); }

int ZRV2_d_node::check_satisfied_in_mode(int mode, int report, int use_home_ends) {
  ZRV2_manager_globals* const context = kit_context();
  const double lin = zrv2_linear_resolution(context);
  const double ang = zrv2_angular_resolution(context);
  ZRV2_dimension_data* const data = dimension_data_;

  // 1. Side gate of the help points.
  if ((kind == DISTANCE || kind == EQUAL_DISTANCE) && zrv2_help_point_side_gate(this, mode, report, use_home_ends) == 0)
    return 0;
  // 2. After a re-evaluation an end may still sit on a split copy of its home end: when the copy has
  // moved away from its home end, the test must also hold on the home ends.
  if (use_home_ends == 0 && split_copy_moved_from_home() && check_satisfied_in_mode(mode, report, 1) == 0) return 0;
  // 3. A minimum node is satisfied.
  if (is_minimum_d_node() != 0) return 1;

  ZRV2_g_node* const end_a = use_home_ends != 0 ? first_end : first_end_node();
  ZRV2_g_node* const end_b = use_home_ends != 0 ? second_end : second_end_node();
  ZRV2_geometry* a = geometry_of(end_a);
  ZRV2_geometry* b = geometry_of(end_b);

  // 4. Side states of the two ends (2 unset): they pick the branch of a curve for derivatives.
  int side_a = 2, side_b = 2;
  if (data != nullptr) {
    if (data->is_single_geometry() != 0) {
      side_a = data->side_state(0);
      side_b = data->side_state(1);
    } else {
      if (end_a != nullptr && !zrv2_is_internal_kind(end_a->kind())) side_a = zrv2_dimension_side_state(data, a);
      if (end_b != nullptr && !zrv2_is_internal_kind(end_b->kind())) side_b = zrv2_dimension_side_state(data, b);
    }
  }

  // 5. Dependence kinds hold without a test.
  if (kind == DEPENDENCE || kind == SIMPLE_DEPENDENCE || kind == PATT2D_EQ_LINK || kind == RESOLVING_DEPENDENCE)
    return 1;

  // 6. Geometries and early answers per kind.
  ZRV2_geometry* g = nullptr;
  switch (kind) {
    case COINCIDENT:
      if (test_flag(kIdentity) && a != nullptr && b != nullptr &&
          (is_free_curve_kind(a->kind()) || b->kind() == kGKindParametric)) {
        const bool same_family = (a->kind() == kGKindSpline && b->kind() == kGKindSpline) ||
                                 (a->kind() == kGKindConic && b->kind() == kGKindConic);
        if (!same_family) return 1;
        return curves_agree_by_samples(a, b, lin) ? 1 : 0;
      }
      break;
    case SYMMETRIC:
      if (kind_of(a) == kGKindParametric) return 1;
      g = geometry_of(star_end_forward());
      break;
    case MIDPOINT:
      g = geometry_of(get_midpoint_node());
      break;
    case MIDSTAR_END:
    case MIDSTAR_CEN:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case PATT2D_INT:
      a = geometry_of(get_star_first_end());
      b = geometry_of(get_star_second_end());
      g = geometry_of(get_star_third_end());
      break;
    case PATTERNED:
      if (is_free_curve_kind(kind_of(a)) || (end_a != nullptr && end_a->is_offset_g_node() != 0)) return 1;
      // The pattern is the constraint's own third geometry; its star (which also names it) exists
      // only while an evaluation runs, and a check must not depend on one.
      g = geometry_of(star_end_forward_2());
      break;
    case PATT2D_EXT:
      g = geometry_of(get_patt2d_ext_node());
      break;
    case EQUAL_RELATIVE_TRANSFORM:
      g = geometry_of(get_star_third_end());
      break;
    case EQUAL_RELATIVE_TRANSFORM_CEN:
    case AXIS_SYMMETRY:
      g = a;
      a = geometry_of(get_star_first_end());
      b = geometry_of(get_star_second_end());
      if (kind == AXIS_SYMMETRY && kind_of(a) == kGKindParametric) return 1;
      break;
    case SYMMETRY:
      if (kind_of(a) == kGKindParametric) return 1;
      b = geometry_of(get_star_other_end(end_a));
      g = geometry_of(star_end_forward());
      break;
    case PATTERN: {
      ZRV2_g_node* const first_spoke = get_star_first_end();
      a = geometry_of(first_spoke);
      b = geometry_of(get_star_second_end());
      g = geometry_of(get_star_third_end());
      if (is_free_curve_kind(kind_of(a)) || (first_spoke != nullptr && first_spoke->is_offset_g_node() != 0)) return 1;
      break;
    }
    default:
      break;
  }
  // The group's common value for an equality member whose group has one; in mode 3 a member of a
  // group without one demands 0.
  double required = required_value();
  if (ZRV2_g_node* const group_node = get_equal_group_node()) {
    ZRV2_g_node* const as_group = group_node->as_equal_size();
    double common = 0.0;
    if (as_group != nullptr && static_cast<ZRV2_equal_size*>(as_group)->resolved_value(&common)) required = common;
    else if (mode == 3) required = 0.0;
  }

  // 7. The test by kind.
  bool holds = true;
  switch (kind) {
    case SYMMETRIC:
      if (a == nullptr || !a->is_symmetric_to(b, g, lin, ang)) holds = false;
      else holds = check_half_space() != 0;
      break;
    case EQUAL_DISTANCE:
      holds = lin > std::fabs(zrv2_equality_residual(this));
      break;
    case EQUAL_ANGLE:
      holds = ang > std::fabs(zrv2_equality_residual(this));
      break;
    case MIDPOINT:
    case MIDSTAR_END:
    case MIDSTAR_CEN:
      holds = a != nullptr && g != nullptr && a->equidistant_from(b, g, lin);
      break;
    case PATTERNED: {
      const int m = data != nullptr ? data->pattern_multiplier_between(a, b, context) : 0;
      holds = a != nullptr && a->is_pattern_member_image(b, g, m, lin, ang);
      break;
    }
    case EQUAL_PARAMETER: {
      ZRV2_p_node* const p[2] = {dynamic_cast<ZRV2_p_node*>(get_equal_parameter_node_1()),
                                 dynamic_cast<ZRV2_p_node*>(get_equal_parameter_node_2())};
      if (a == nullptr || p[0] == nullptr || p[1] == nullptr) {
        holds = false;
        break;
      }
      const int s[2] = {zrv2_p_node_help_point_state(p[0]), zrv2_p_node_help_point_state(p[1])};
      double t[2] = {p[0]->current_parameter(), p[1]->current_parameter()};
      const bool both_unset = s[0] == 2 && s[1] == 2;
      if (both_unset) {
        for (int i = 0; i < 2; ++i) {
          ZRV2_geometry* const curve = geometry_of(p[i]->owner_g_node());
          if (curve == nullptr) continue;
          t[i] = curve->normalise_parameter(t[i]);
          V d1, d2;
          curve->evaluate(t[i], nullptr, &d1, &d2, 1, 2);
          if (!zrv2_curvature_is_small(curvature_of(d1, d2), context, a->solve_state)) {
            double measured = 0.0;
            // A measurement that gives no number is no measurement either.
            if (p[i]->measure_constraint(&measured) == 0 || !std::isfinite(measured)) return 1;
            t[i] = measured;
          }
        }
      }
      V pt[2], tangent[2];
      a->evaluate(t[0], &pt[0], &tangent[0], nullptr, 1, s[0]);
      a->evaluate(t[1], &pt[1], &tangent[1], nullptr, 1, s[1]);
      holds = lin > V::distance(pt[0], pt[1]);
      if (holds && both_unset) {
        ZRV2_solve_state* const state = a->solve_state;
        const double scale = zrv2_size_tolerance(state);  // the linear scale (the linear tolerance is 0)
        for (V& d : tangent)
          if (V::length(d) > scale) d = unit_or_zero(d);
        holds = ang > std::fabs(V::cross(tangent[0], tangent[1]));
      }
      break;
    }
    case NORMAL: {
      ZRV2_g_node* const ends[2] = {end_a, end_b};
      for (int i = 0; i < 2 && holds; ++i) {
        ZRV2_p_node* const p = ends[i] != nullptr ? zrv2_find_p_node(ends[i], this) : nullptr;
        if (p == nullptr || p->fixity != kFixityFixed) continue;
        double at = 0.0;
        value_at_geometry(ends[i], &at);
        ZRV2_geometry* const curve = geometry_of(ends[i]);
        holds = curve != nullptr && curve->parameters_coincide(p->current_parameter(), at);
      }
      break;
    }
    case EQUAL_DIRECTION: {
      double t1 = 0.0, t2 = 0.0;
      get_two_values(&t1, &t2);
      V d1, d2;
      if (!direction_at(a, t1, side_a, d1) || !direction_at(b, t2, side_b, d2)) {
        holds = false;
        break;
      }
      if (data == nullptr || !data->test_flag(ZRV2_dimension_data::kDirectionsAgree)) d1 = V(-d1.x, -d1.y);
      const double theta1 = std::atan2(d1.y, d1.x);
      double theta2 = std::atan2(d2.y, d2.x);
      if (theta2 > theta1 + zrv2_numeric::kPi) theta2 -= zrv2_numeric::kTwoPi;
      if (theta2 < theta1 - zrv2_numeric::kPi) theta2 += zrv2_numeric::kTwoPi;
      holds = ang > std::fabs(theta1 - theta2);
      break;
    }
    case EQUAL_CURVATURE:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE: {
      if (a == nullptr || b == nullptr) {
        holds = false;
        break;
      }
      double t1 = 0.0, t2 = 0.0;
      get_two_values(&t1, &t2);
      V a1, a2, b1, b2;
      a->evaluate(t1, nullptr, &a1, &a2, 1, side_a);
      b->evaluate(t2, nullptr, &b1, &b2, 1, side_b);
      const double sense = data != nullptr && data->test_flag(ZRV2_dimension_data::kDirectionsAgree) ? 1.0 : -1.0;
      if (kind == EQUAL_CURVATURE) {
        double ka = curvature_of(a1, a2), kb = curvature_of(b1, b2);
        if (equal_derivative_order() == 0) {
          ka = 1.0 / ka;
          kb = 1.0 / kb;
        }
        holds = lin > std::fabs(sense * ka - kb);
      } else {
        const V va = kind == EQUAL_FIRST_DERIVATIVE ? a1 : a2;
        const V vb = kind == EQUAL_FIRST_DERIVATIVE ? b1 : b2;
        holds = lin > std::fabs(sense * va.x - vb.x) && lin > std::fabs(sense * va.y - vb.y);
      }
      break;
    }
    case CURVE_LENGTH: {
      double t1 = 0.0, t2 = 0.0, length = 0.0;
      get_two_values(&t1, &t2);
      holds = a != nullptr && a->curve_length(t1, t2, length) && lin > std::fabs(required - length);
      break;
    }
    case PATT2D_EXT:
    case PATT2D_INT: {
      // A spoke's multipliers are those of the relation its star records.
      ZRV2_d_node* const recorded = kind == PATT2D_INT ? recorded_patt2d_constraint() : nullptr;
      ZRV2_dimension_data* const pattern_data =
          kind == PATT2D_INT ? (recorded != nullptr ? recorded->dimension_data() : nullptr) : data;
      if (a == nullptr || b == nullptr || g == nullptr || pattern_data == nullptr) {
        holds = false;
        break;
      }
      int m1 = 0, m2 = 0;
      pattern_data->pattern_2d_multipliers(a, b, &m1, &m2, context);
      double s1 = 0.0, s2 = 0.0;
      V d1, d2;
      g->patt2d_values(s1, s2, 1);
      g->patt2d_directions(d1, d2, 1);
      const V base = reference_point_of(a);
      const V e(base.x + m1 * s1 * d1.x + m2 * s2 * d2.x, base.y + m1 * s1 * d1.y + m2 * s2 * d2.y);
      switch (a->kind()) {
        case kGKindPoint:
          holds = lin > V::distance(e, reference_point_of(b));
          break;
        case kGKindLine: {
          V da, db, pb;
          a->line_direction(da, 1);
          b->line_direction(db, 1);
          b->line_point(pb, 1);
          holds = ang > std::fabs(V::cross(da, db)) && lin > std::fabs(V::cross(V(e.x - pb.x, e.y - pb.y), db));
          break;
        }
        case kGKindCircle: {
          V cb;
          b->circle_center(cb, 1);
          holds = lin > V::distance(e, cb) && lin > std::fabs(a->circle_radius(1) - b->circle_radius(1));
          break;
        }
        case kGKindEllipse: {
          V cb, da, db;
          b->ellipse_center(cb, 1);
          a->ellipse_direction(da, 1);
          b->ellipse_direction(db, 1);
          holds = lin > V::distance(e, cb) &&
                  lin > std::fabs(a->ellipse_major_radius(1) - b->ellipse_major_radius(1)) &&
                  lin > std::fabs(a->ellipse_minor_radius(1) - b->ellipse_minor_radius(1)) &&
                  ang > std::fabs(V::cross(da, db));
          break;
        }
        default:
          break;
      }
      break;
    }
    case RADIUS:
    case MAJOR_RADIUS:
    case MINOR_RADIUS:
      holds = false;  // one-geometry kinds never hold on a d_node
      break;
    case EQUAL_RELATIVE_TRANSFORM: {
      const bool mapped =
          g != nullptr && data != nullptr && g->relative_transform_check(a, b, data->alignment_attribute(2));
      holds = mapped || status == PRUNED;
      break;
    }
    case EQUAL_RELATIVE_TRANSFORM_END:
      break;
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      if (g == nullptr) {
        holds = false;
        break;
      }
      if (star_in_state_1_or_3() != 0) holds = g->relative_transform_maps(a, b);
      if (holds && star_in_state_2_or_3() != 0)
        holds = data != nullptr && g->relative_transform_maps_if(a, b, data->alignment_attribute(2));
      break;
    case ARC_LENGTH: {
      double measured = 0.0;
      holds = measure_value(&measured) != 0 && lin > std::fabs(required - measured);
      break;
    }
    case SYMMETRY:
    case AXIS_SYMMETRY: {
      if (a == nullptr || b == nullptr || g == nullptr) {
        holds = false;
        break;
      }
      const bool state_13 = star_in_state_1_or_3() != 0, state_23 = star_in_state_2_or_3() != 0;
      if (state_13 && state_23 && a->kind() == kGKindPoint) {
        V image;
        zrv2_mirror_point_about_line(image, reference_point_of(a), g);
        holds = lin > V::distance(image, reference_point_of(b));
        break;
      }
      if (state_13) holds = a->is_symmetric_position(b, g, lin);
      if (holds && state_23) holds = a->is_symmetric_direction(b, g, ang);
      break;
    }
    case PATTERN: {
      if (g == nullptr) {
        holds = false;
        break;
      }
      const int m = static_cast<int>(pattern_value_between(get_star_first_end(), get_star_second_end()));
      if (star_in_state_1_or_3() != 0) holds = zrv2_pattern_distance_check_if(a, b, g, m, lin) != 0;
      if (holds && star_in_state_2_or_3() != 0) holds = zrv2_is_pattern_image_if(a, b, g, m, lin, ang) != 0;
      break;
    }
    case DIRECTED_DISTANCE: {
      // B seen from A must be where the node's reference point says.
      V offset;
      holds = zrv2_directed_point(offset, b, a) != 0 && lin > V::distance(offset, reference_point());
      break;
    }
    case PARAMETER_VALUE: {
      ZRV2_p_node* const p = zrv2_find_p_node(first_end_node(), this);
      ZRV2_v_node* const owner_node = p != nullptr ? p->constraint() : nullptr;
      ZRV2_d_node* const owner = owner_node != nullptr ? owner_node->to_d_node() : nullptr;
      if (owner != nullptr && owner != this && owner->dimension_data_ != nullptr) {
        ZRV2_dimension_data* const od = owner->dimension_data_;
        const bool side_specified = od->is_single_geometry() != 0
                                        ? (od->side_state(0) != 2 || od->side_state(1) != 2)
                                        : (zrv2_dimension_side_state(od, geometry_of(owner->first_end_node())) != 2 ||
                                           zrv2_dimension_side_state(od, geometry_of(owner->second_end_node())) != 2);
        if (side_specified) return owner->check_satisfied_in_mode(0, 0, 0);
        if (auto* const member = dynamic_cast<ZRV2_equal_der_d_node*>(owner->as_equal_der_d_node())) {
          if (p == nullptr) return 1;
          holds = member->equal_derivative_residual(required, p->current_parameter(), lin, ang);
          break;
        }
      }
      // Without a help-parameter node there is no parameter to read: the same early answer as above.
      if (p == nullptr) return 1;
      if (a == nullptr) {
        holds = false;
        break;
      }
      // A kit-made value that holds a fixed help parameter has no dimension of its own: it holds the
      // parameter where the incidence's dimension fixes it.
      if ((data == nullptr || data->owner_handle() == nullptr) && variable_g_node() == nullptr &&
          p->fixity == kFixityFixed && current_value(context, &required) == 0) {
        holds = false;
        break;
      }
      V at_required, at_current, d_required, d_current;
      a->evaluate(required, &at_required, &d_required, nullptr, 1, side_a);
      a->evaluate(p->current_parameter(), &at_current, &d_current, nullptr, 1, side_a);
      holds = lin > V::distance(at_required, at_current);
      if (holds && a->is_curve()) holds = ang > std::fabs(V::cross(unit_or_zero(d_required), unit_or_zero(d_current)));
      break;
    }
    case DERIV1_DIR:
    case DERIV1_LEN:
    case CURVATURE:
    case DERIVATIVE1:
    case DERIVATIVE2:
    case DERIVATIVE1X:
    case DERIVATIVE1Y:
    case DERIVATIVE2X:
    case DERIVATIVE2Y: {
      // An equality member's quantity is the group's: the constraint it stems from decides.
      const bool group_kind = kind == DERIV1_DIR || kind == CURVATURE || kind == DERIVATIVE1 || kind == DERIVATIVE2;
      if (group_kind && get_equal_group_node() != nullptr) {
        ZRV2_v_node* const partner = equal_derivative_partner();
        ZRV2_d_node* const origin = partner != nullptr ? partner->to_d_node() : nullptr;
        if (origin == nullptr || origin == this) {
          holds = false;
          break;
        }
        return origin->check_satisfied_in_mode(mode, report, 0);
      }
      // A condition of the curve, or a tie of one of its variables to one derivative component: the
      // curve's derivatives at the condition's parameter against the variable's value, or without a
      // variable against the condition's own target.
      ZRV2_d_node* const carrier = as_interp_d_node();
      ZRV2_ic_node* const condition =
          carrier != nullptr ? static_cast<ZRV2_interp_d_node*>(carrier)->condition : nullptr;
      if (condition == nullptr || a == nullptr) {
        holds = false;
        break;
      }
      V d1, d2, target;
      a->evaluate(condition->parameter(), nullptr, &d1, &d2, 1, side_a);
      condition->position(target, a->solve_state);
      const bool driven = variable_g_node() != nullptr;
      switch (kind) {
        case DERIV1_DIR: {
          const V wanted = driven ? V(std::cos(required), std::sin(required)) : unit_or_zero(target);
          const V tangent = unit_or_zero(d1);
          // The cross product alone would also pass a tangent running against the wanted direction.
          holds = ang > std::fabs(V::cross(tangent, wanted)) && V::dot(tangent, wanted) >= 0.0;
          break;
        }
        case DERIV1_LEN:
          holds = lin > std::fabs(V::length(d1) - (driven ? required : target.x));
          break;
        case CURVATURE:
          holds = lin > std::fabs(curvature_of(d1, d2) - (driven ? required : target.x));
          break;
        case DERIVATIVE1:
        case DERIVATIVE2:
          holds = lin > V::distance(kind == DERIVATIVE1 ? d1 : d2, target);
          break;
        default: {
          const V& derivative = kind == DERIVATIVE1X || kind == DERIVATIVE1Y ? d1 : d2;
          const bool x = kind == DERIVATIVE1X || kind == DERIVATIVE2X;
          const double wanted = driven ? required : (x ? target.x : target.y);
          holds = lin > std::fabs((x ? derivative.x : derivative.y) - wanted);
          break;
        }
      }
      break;
    }
    default: {
      double residual = 0.0;
      if (constraint_error(&residual, 1, 1, use_home_ends) == 0) {
        holds = false;
        break;
      }
      switch (kind) {
        case DISTANCE:
          // A distance within one offset family (an offset of a circle from its circle) is the
          // difference of offset distances, not a distance from the circle's centre.
          if (a != nullptr && b != nullptr && (is_circle_kind(a->kind()) || is_circle_kind(b->kind())) &&
              !test_flag(kOffsetPair) && zrv2_signs_implicit(alignment) != 0 &&
              distance_reference(nullptr, nullptr) == ZRV_NOT_DIRECTED) {
            double expected = 0.0;
            if (zrv2_alignment_distance(expected, alignment, a, b, data) &&
                !(lin > std::fabs(std::fabs(residual) - std::fabs(expected)))) {
              holds = false;
              break;
            }
          }
          [[fallthrough]];
        case COINCIDENT:
        case TANGENT: {
          holds = lin > std::fabs(std::fabs(residual) - std::fabs(required)) &&
                  zrv2_alignment_holds(data, a, b, alignment, lin, ang) != 0;
          // A circle touches a curve only along a normal: the right distance to a help point elsewhere
          // is a crossing.
          if (holds && kind == TANGENT) holds = zrv2_circle_curve_contact_is_normal(a, b, data, alignment);
          // A signed distance's residual is already measured in its sense (negated when it runs
          // against the direction): it must match the value, negated only when the value itself is
          // negative, whichever sense the distance has.
          const int sense = data != nullptr ? data->direction_sense() : 0;
          if (holds && data != nullptr && data->kind == DISTANCE && (sense == 1 || sense == 2)) {
            const bool value_not_negative = !(data->cached_value() + data->value_offset() < -lin);
            holds = lin > std::fabs(residual - (value_not_negative ? required : -required));
          }
          break;
        }
        case ANGLE: {
          const double d = std::fabs(residual - required);
          const double n = std::floor(d / zrv2_numeric::kTwoPi + 0.5);
          holds = ang > std::fabs(d - n * zrv2_numeric::kTwoPi);
          break;
        }
        case CONCENTRIC:
        case EQUAL_RADIUS:
        // The ellipse radii are compared like the circle radii: their residual is the difference, and
        // a pair of different radii must not pass as held.
        case EQUAL_MAJOR_RADIUS:
        case EQUAL_MINOR_RADIUS:
          holds = lin > residual;
          break;
        case PARALLEL:
        case PERPENDICULAR:
          holds = ang > residual && check_half_space() != 0;
          break;
        default:
          break;
      }
      break;
    }
  }
  // 9. A failure that reaches the end warns in report mode 2.
  if (holds) return 1;
  if (report == 2) zrv2_print_warning(kWarning);
  return 0;
}

int ZRV2_d_node::is_satisfied_or_exempt() {
  if (variable_link != nullptr) return 1;
  // Rigid dimensions are DISTANCE or ANGLE, which carry values: without that bit, an inactive kind
  // is one that carries no value.
  if (!test_flag(kRigidDimension) && is_inactive_kind() != 0) return 1;
  if (is_angular() != 0) return 1;
  return get_equal_group() != nullptr ? 1 : 0;
}

int ZRV2_d_node::is_satisfiable() {
  if (variable_link == nullptr) return 1;
  if (ZRV2_d_node* const representative = proxy_representative()) return representative->is_satisfiable();
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  auto fixed_ordinary = [](ZRV2_g_node* g) { return g->fixity == kFixityFixed && !zrv2_is_internal_kind(g->kind()); };
  if (fixed_ordinary(a) && fixed_ordinary(b)) return 1;
  // Constraints inside a set keep their links on the members, so "both ends on the set" is read as
  // both ends within one set (the set itself, or members of it).
  return is_within_one_set();
}

int ZRV2_d_node::after_evaluation_filter(int check) {
  if (!on_main_list()) return 1;
  if (public_status == D_BETWEEN_FIXED || public_status == D_BETWEEN_SET_MEMBERS) {
    return solving_class() == 3 ? 0 : 1;
  }
  if (public_status == D_SOLVED) return check != 0 ? check_satisfied_in_mode(0, 0, 0) : 1;
  return 0;
}

int ZRV2_d_node::ends_agree_with_split_sources() {
  ZRV2_manager_globals* const context = kit_context();
  const double lin = zrv2_linear_resolution(context);
  const double ang = zrv2_angular_resolution(context);
  for (ZRV2_g_node* end : {first_end_node(), second_end_node()}) {
    if (end == nullptr) continue;
    ZRV2_g_node* const source = end->get_split_original();
    if (source == nullptr || source == end) continue;
    ZRV2_geometry* const g = end->geometry_object();
    ZRV2_geometry* const s = source->geometry_object();
    if (g == nullptr || s == nullptr || !g->is_identical_to(s, lin, ang)) return 0;
  }
  return 1;
}

bool ZRV2_d_node::split_copy_moved_from_home() {
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr) return false;
  if (system->evaluation_kind != kEvaluationReEvaluate && system->evaluation_kind != kEvaluationReEvaluateAfterMove)
    return false;
  ZRV2_manager_globals* const context = kit_context();
  const double lin = zrv2_linear_resolution(context);
  const double ang = zrv2_angular_resolution(context);
  const std::pair<ZRV2_g_node*, ZRV2_g_node*> ends[2] = {{first_end_node(), first_end},
                                                         {second_end_node(), second_end}};
  for (const auto& [current, home] : ends) {
    if (!is_split_copy_of(current, home)) continue;
    ZRV2_geometry* const moved = current->geometry_object();
    ZRV2_geometry* const origin = home->geometry_object();
    if (moved == nullptr || origin == nullptr) continue;
    if (!moved->is_identical_to(origin, lin, ang)) return true;
  }
  return false;
}
