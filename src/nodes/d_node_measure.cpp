// What a dimension node measures, what it demands and how far the geometry is from it: measured
// and required values, the residual with its sign rules, directed-distance references and the
// point at which a distance is measured. The geometric measuring itself is the geometry model's.

#include <cmath>
#include <cstdint>
#include <memory>

#include "evaluate/call_partitions.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/measure.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/normal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"

using V = ZRV2_vector_2d;

namespace {

constexpr int kLastKind = HXB_LOOP_AREA;

using zrv2_kinds::is_circle_kind;

using zrv2_node_reads::geometry_of;

V reference_point_of(ZRV2_geometry* g) {
  V p;
  g->reference_point(p, 1);
  return p;
}

V reference_direction_of(ZRV2_geometry* g) {
  V d;
  g->reference_direction(d, 1);
  return d;
}

// (x, y) -> (y, -x).
using zrv2_vec::perp;

// The node reached from p by following source_p_node until there is none; null on a cycle.
ZRV2_p_node* source_root(ZRV2_p_node* p) {
  ZRV2_p_node* slow = p;
  ZRV2_p_node* fast = p;
  while (fast->source_p_node != nullptr && fast->source_p_node->source_p_node != nullptr) {
    slow = slow->source_p_node;
    fast = fast->source_p_node->source_p_node;
    if (slow == fast) return nullptr;
  }
  return fast->source_p_node != nullptr ? fast->source_p_node : fast;
}

// Offset-pair distance: |second offset - first offset|, negated when the data's current half
// space differs from 2 where the second offset is the smaller, and from 1 otherwise.
double offset_pair_distance(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data) {
  const double first = a->offset_distance(1), second = b->offset_distance(1);
  const int wanted = second < first ? 2 : 1;
  const double gap = std::fabs(second - first);
  return data != nullptr && data->alignment_attribute(2) != wanted ? -gap : gap;
}

// Restores the node's sense values and the data's alignment attributes on every exit.
class SenseSnapshot {
 public:
  explicit SenseSnapshot(ZRV2_d_node* node)
      : node_(node),
        data_(node->dimension_data_),
        stored_alignment_(node->stored_alignment),
        alignment_(node->alignment),
        choice_code_(node->choice_code),
        half_space_1_(node->half_space_1),
        half_space_2_(node->half_space_2) {
    if (data_ != nullptr) {
      base_ = data_->alignment_attribute(0);
      current_ = data_->alignment_attribute(2);
    }
  }
  SenseSnapshot(const SenseSnapshot&) = delete;
  SenseSnapshot& operator=(const SenseSnapshot&) = delete;
  ~SenseSnapshot() {
    node_->stored_alignment = stored_alignment_;
    node_->alignment = alignment_;
    node_->choice_code = choice_code_;
    node_->half_space_1 = half_space_1_;
    node_->half_space_2 = half_space_2_;
    if (data_ != nullptr) {
      data_->set_alignment_attribute(base_, 1, 0);
      data_->set_alignment_attribute(current_, 1, 2);
    }
  }

 private:
  ZRV2_d_node* node_;
  ZRV2_dimension_data* data_;
  int stored_alignment_, alignment_, choice_code_, half_space_1_, half_space_2_;
  int base_ = 0, current_ = 0;
};

}  // namespace

// ---- the node's operations ----

int ZRV2_d_node::target_value(int* out_kind, double* out_value) {
  int data_kind = kind;
  double value = 0.0;
  const int answer = zrv2_dimension_target_value(data_kind, value, alignment, geometry_of(first_end_node()),
                                                 geometry_of(second_end_node()), dimension_data_);
  if (out_kind != nullptr) *out_kind = measured_kind();
  if (out_value != nullptr) *out_value = value;
  return answer;
}

int ZRV2_d_node::distance_reference(V* out_direction, ZRV2_g_node** out_reference) {
  if (kind != DISTANCE || is_directed() != 0 || dimension_data_ == nullptr) return 0;
  V direction;
  ZRV2_g_node* reference = nullptr;
  int directed = dimension_data_->direction(&direction, &reference, kit_context());
  if (directed < ZRV_NOT_DIRECTED || directed > ZRV_PARALLEL_TO_LINE) directed = ZRV_NOT_DIRECTED;
  if ((directed == ZRV_PERPENDICULAR_TO_LINE || directed == ZRV_PARALLEL_TO_LINE) &&
      (reference == nullptr || reference->kind() != kGKindLine))
    directed = ZRV_NOT_DIRECTED;
  // A reference shared between partitions is answered by its copy in this node's system.
  if (reference != nullptr)
    if (ZRV2_g_node* own = zrv2_copy_in_system(reference->get_representative(), dimension_system())) reference = own;
  const ZRV2_direction_record record(directed, direction, directed >= ZRV_PERPENDICULAR_TO_LINE ? reference : nullptr);
  const ZRV2_direction_record* const before = dimension_data_->direction_record();
  // A distance that comes to name a reference line beside its ends counts as joining its list anew:
  // a sweep of the list that found no constraint naming geometry (the erasure's) no longer holds.
  if (record.reference != nullptr && (before == nullptr || before->reference != record.reference) &&
      owner_list != nullptr)
    ++owner_list->join_count;
  dimension_data_->set_direction_record(&record);
  if (out_direction != nullptr) *out_direction = direction;
  if (out_reference != nullptr) *out_reference = record.reference;
  return directed;
}

// The measuring direction of a directed kind: the given one, or the reference line's direction,
// turned by a quarter turn for PERPENDICULAR_TO_LINE.
static V measuring_direction(int directed, const V& given, ZRV2_g_node* reference) {
  if (directed == ZRV_FIXED_DIRECTION || reference == nullptr || reference->geometry_object() == nullptr) return given;
  V d;
  reference->geometry_object()->line_direction(d, 1);
  return directed == ZRV_PERPENDICULAR_TO_LINE ? perp(d) : d;
}

int ZRV2_d_node::measure_value(double* out) {
  double value = 0.0;
  int answer = 1;
  ZRV2_geometry* const a = geometry_of(first_end_node());
  ZRV2_geometry* const b = geometry_of(second_end_node());
  if (test_flag(kOffsetPair)) {
    if (a == nullptr || b == nullptr) return 0;
    value = offset_pair_distance(a, b, dimension_data_);
  } else if (kind == PARAMETER_VALUE) {
    ZRV2_p_node* const p = zrv2_find_p_node(first_end_node(), this);
    value = p != nullptr ? p->current_parameter() : 0.0;
  } else if (measured_kind() == ANGLE) {
    if (a == nullptr || b == nullptr) return 0;
    value = zrv2_measure_direction_angle(a, b);
  } else if (is_interp_d_node() != 0) {
    // The curve's quantity of the node's kind at the condition's parameter: the tangent angle, the
    // x component of the length, curvature or a derivative, or a derivative's y component. The whole
    // derivative vectors have no single value: nothing is written for them.
    ZRV2_d_node* const carrier = as_interp_d_node();
    ZRV2_ic_node* const condition = carrier != nullptr ? static_cast<ZRV2_interp_d_node*>(carrier)->condition : nullptr;
    if (condition == nullptr || a == nullptr) return 0;
    if (kind == DERIVATIVE1 || kind == DERIVATIVE2) return 1;
    V d1, d2;
    a->evaluate(condition->parameter(), nullptr, &d1, &d2, 1, 2);
    switch (kind) {
      case DERIV1_DIR:
        value = std::atan2(d1.y, d1.x);
        break;
      case DERIV1_LEN:
        value = V::length(d1);
        break;
      case CURVATURE: {
        const double speed = V::length(d1);
        value = speed > 0.0 ? V::cross(d1, d2) / (speed * speed * speed) : 0.0;
        break;
      }
      case DERIVATIVE1X:
        value = d1.x;
        break;
      case DERIVATIVE1Y:
        value = d1.y;
        break;
      case DERIVATIVE2X:
        value = d2.x;
        break;
      case DERIVATIVE2Y:
        value = d2.y;
        break;
      default:
        return 0;
    }
  } else {
    if (a == nullptr || b == nullptr) return 0;
    V given;
    ZRV2_g_node* reference = nullptr;
    const int directed = distance_reference(&given, &reference);
    if (directed != ZRV_NOT_DIRECTED) {
      answer = a->directed_distance_to(b, dimension_data_, measuring_direction(directed, given, reference), value);
    } else {
      answer = zrv2_measure_dimension_value(value, a, b, dimension_data_, alignment, 0, 0.0) ? 1 : 0;
    }
    if (answer == 0) return 0;
  }
  if (out != nullptr) *out = value;
  return 1;
}

int ZRV2_d_node::constraint_error(double* out) { return constraint_error(out, 1, 1, 0); }

int ZRV2_d_node::constraint_error(double* out, int flag_a, int flag_b, int use_home_ends) {
  if (kind > kLastKind) return 1;
  ZRV2_g_node* const ga = use_home_ends != 0 ? first_end : first_end_node();
  ZRV2_g_node* const gb = use_home_ends != 0 ? second_end : second_end_node();
  ZRV2_geometry* const a = geometry_of(ga);
  ZRV2_geometry* const b = geometry_of(gb);
  double value = 0.0;
  auto write = [&](double v) {
    if (out != nullptr) *out = v;
    return 1;
  };
  if (test_flag(kOffsetPair)) {
    if (a == nullptr || b == nullptr) return 0;
    return write(offset_pair_distance(a, b, dimension_data_));
  }
  if (kind == PATTERN_VALUE || kind == PATT2D_VALUE_1 || kind == PATT2D_VALUE_2 || kind == SET_SCALE_FACTOR) return 1;
  if (kind == CURVE_LENGTH || kind == ARC_LENGTH) return measure_value(out);
  if (a == nullptr || b == nullptr) return 0;
  const double lin = zrv2_linear_resolution(kit_context());
  const double ang = zrv2_angular_resolution(kit_context());
  switch (kind) {
    case DISTANCE: {
      V given;
      ZRV2_g_node* reference = nullptr;
      const int directed = distance_reference(&given, &reference);
      if (directed != ZRV_NOT_DIRECTED) {
        const V direction = measuring_direction(directed, given, reference);
        if (proxy != nullptr) return proxy->directed_error(out, &direction, nullptr);
        if (a->directed_distance_to(b, dimension_data_, direction, value) == 0) return 0;
        return write(value);
      }
      const double x = flag_a != 0 ? required_value() : 0.0;
      if (!zrv2_measure_dimension_value(value, a, b, dimension_data_, alignment, flag_a, x)) return 0;
      if (flag_b != 0) {
        const bool circle_a = is_circle_kind(a->kind()), circle_b = is_circle_kind(b->kind());
        if (!circle_a && !circle_b) {
          value = std::fabs(value);
          bool wrong_side = false;
          if (a->kind() != kGKindLine || b->kind() != kGKindLine) {
            // Without a recorded half space the ends cannot lie on the wrong sides.
            wrong_side = dimension_data_ != nullptr && dimension_data_->alignment_attribute(2) != 0 &&
                         zrv2_half_space_changed(a, b, dimension_data_, 2) != 0;
          } else if (dimension_data_ != nullptr) {
            const int before = dimension_data_->alignment_attribute(2);
            int after = before;
            {
              const SenseSnapshot snapshot(this);
              record_output_kind();
              after = dimension_data_->alignment_attribute(2);
            }
            wrong_side = after != before;
          }
          if (wrong_side) value = -value;
        } else if (zrv2_signs_implicit(alignment) != 0) {
          value = std::fabs(value);
          const int current = a->circle_alignment_code(b, dimension_data_);
          if (alignment != 0 && alignment != current) {
            int s1 = 0, s2 = 0, s3 = 0, c1 = 0, c2 = 0, c3 = 0;
            zrv2_decode_alignment_signs(alignment, s1, s2, s3);
            zrv2_decode_alignment_signs(current, c1, c2, c3);
            if (!circle_a || s1 * c1 < 0) value = -value;
            if (!circle_b || s2 * c2 < 0) value = -value;
          }
        }
      }
      if (a->kind() == kGKindPoint && b->kind() == kGKindPoint && dimension_data_ != nullptr &&
          dimension_data_->test_flag(ZRV2_dimension_data::kNegated))
        value = -value;
      return write(value);
    }
    case ANGLE:
      return write(zrv2_measure_direction_angle(a, b));
    case CONCENTRIC:
      return write(V::distance(reference_point_of(a), reference_point_of(b)));
    case PARALLEL:
      return write(std::fabs(V::cross(reference_direction_of(a), reference_direction_of(b))));
    case PERPENDICULAR:
      return write(std::fabs(V::dot(reference_direction_of(a), reference_direction_of(b))));
    case COINCIDENT:
    case TANGENT:
      if (kind == COINCIDENT && test_flag(kIdentity)) return write(a->is_identical_to(b, lin, ang) ? 0.0 : 2.0 * lin);
      if (kind == TANGENT && proxy != nullptr) return proxy->directed_error(out, nullptr, nullptr);
      if (!zrv2_measure_dimension_value(value, a, b, dimension_data_, alignment, flag_a,
                                        flag_a != 0 ? required_value() : 0.0))
        return 0;
      return write(value);
    case EQUAL_RADIUS:
      return write(std::fabs(a->circle_radius(1) - b->circle_radius(1)));
    case EQUAL_MAJOR_RADIUS:
      return write(std::fabs(a->ellipse_major_radius(1) - b->ellipse_major_radius(1)));
    case EQUAL_MINOR_RADIUS:
      return write(std::fabs(a->ellipse_minor_radius(1) - b->ellipse_minor_radius(1)));
    case NORMAL: {
      // The distance between the two help points placed for the normal condition.
      ZRV2_normal_d_node* const normal = zrv2_as_normal(this);
      ZRV2_manager_globals* const ctx = a->context;
      std::unique_ptr<ZRV2_help_point> ha = ZRV2_help_point::construct_on_geometry(a, 0, ctx);
      std::unique_ptr<ZRV2_help_point> hb = ZRV2_help_point::construct_on_geometry(b, 0, ctx);
      if (normal == nullptr || ha == nullptr || hb == nullptr) return 0;
      if (normal->locate_help_points(ha.get(), hb.get(), nullptr, 0) == 0) return 0;
      V pa;
      V pb;
      ha->position(pa, a->solve_state, 1);
      hb->position(pb, b->solve_state, 1);
      return write(V::distance(pa, pb));
    }
    case CP_DEPENDENCE: {
      const int index = cp_dependence_index();
      ZRV2_geometry* const spline = a->kind() == kGKindSpline ? a : (b->kind() == kGKindSpline ? b : nullptr);
      if (spline == nullptr || index < 0 || index >= spline->spline_control_point_count()) return 0;
      ZRV2_geometry* const point = spline == a ? b : a;
      V control;
      spline->spline_control_point(control, index, 1);
      return write(V::distance(control, reference_point_of(point)));
    }
    default:
      return 0;
  }
}

ZRV2_d_node* ZRV2_d_node::proxy_representative() {
  ZRV2_d_node* const end = representative();
  return end != this ? end : nullptr;
}

int ZRV2_d_node::current_value(ZRV2_manager_globals* context, double* out) {
  if (ZRV2_d_node* const representative = proxy_representative()) return representative->current_value(context, out);
  if (kind == PARAMETER_VALUE) {
    ZRV2_p_node* const p = zrv2_find_p_node(first_end_node(), this);
    ZRV2_p_node* const root = p != nullptr && p->fixity == kFixityFixed ? source_root(p) : nullptr;
    if (root != nullptr) {
      ZRV2_v_node* const owner = root->constraint();
      ZRV2_dimension_data* const data = owner != nullptr ? owner->dimension_data() : nullptr;
      ZRV2_geometry* const g = geometry_of(root->owner_g_node());
      if (data == nullptr || g == nullptr) return 0;
      // A kit-made incidence has no application record to ask: its help parameter is where its own
      // dimension holds it.
      double t = 0.0;
      if (!data->is_owned()) {
        if (data->has_help_point_on(g) == 0) return 0;
        data->help_parameter_on(g, &t);
      } else {
        t = ZRV_dimension_parameter(data->owner_handle(), g->application_handle(),
                                    context != nullptr ? context : kit_context());
      }
      if (out != nullptr) *out = t;
      return 1;
    }
  }
  if (is_interp_d_node() != 0) return measure_value(out);
  return ZRV2_v_node::current_value(context, out);
}

double ZRV2_d_node::required_value() {
  double value = 0.0;
  if (as_renormalise() != nullptr) {
    target_value(nullptr, &value);
  } else if (auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(variable_g_node())) {
    // An angle, a length along a curve or a parameter takes the variable's value as it is; any other
    // dimension the signed value (negated when the variable started against the dimension's sense).
    const bool plain = kind == ANGLE || kind == PARALLEL || kind == PERPENDICULAR || kind == CURVE_LENGTH ||
                       kind == ARC_LENGTH || kind == PARAMETER_VALUE;
    value = plain ? variable->current_value() : variable->signed_value();
  } else {
    value = dimension_data_ != nullptr ? dimension_data_->value(kit_context()) : 0.0;
  }
  if (test_flag(kOffsetPair) && (dimension_data_ == nullptr || dimension_data_->alignment_attribute(2) != 1))
    value = -value;
  return value;
}

void ZRV2_d_node::measurement_point_on(ZRV2_g_node* g, V* out, int refresh) {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (g == nullptr || out == nullptr || (g != a && g != b)) return;
  if (refresh != 0) {
    if (a != nullptr) a->reload_geometry();
    if (b != nullptr) b->reload_geometry();
  }
  ZRV2_geometry* const on = geometry_of(g);
  ZRV2_geometry* const other = geometry_of(g == a ? b : a);
  if (on == nullptr || other == nullptr) return;
  V help;
  if (dimension_data_ != nullptr && dimension_data_->try_help_point_position(on, help) != 0) {
    *out = help;
    return;
  }
  V given;
  ZRV2_g_node* reference = nullptr;
  const int directed = distance_reference(&given, &reference);
  V on_other, on_g;
  int unsupported = 0;
  if (directed != ZRV_NOT_DIRECTED) {
    V point = reference_point_of(other);
    V direction = perp(given);
    if (directed != ZRV_FIXED_DIRECTION) {
      reference->reload_geometry();
      ZRV2_geometry* const line = reference->geometry_object();
      line->line_point(point, 1);
      line->line_direction(direction, 1);
    }
    const std::unique_ptr<ZRV2_line> line =
        ZRV2_line::construct_from_point_direction(point, direction, on->solve_state, on->context);
    zrv2_closest_points(on_other, on_g, on, line.get(), &unsupported);
  } else {
    zrv2_closest_points(on_other, on_g, on, other, &unsupported);
  }
  if (unsupported == 0) *out = on_g;
}

int ZRV2_d_node::directed_error(double*, const V*, V*) { return 0; }

int ZRV2_d_node::check_half_space() {
  // The sense asked for by the data's alignment flag, tested on the reference directions: PARALLEL
  // reads the dot product against (sense - 1), every other kind the cross product against
  // (sense - 1) / 2 (unsigned, so a sense code of 0 reads as the opposite sense); an even k asks
  // the product above the angular resolution, an odd one below it.
  if (dimension_data_ == nullptr || !dimension_data_->test_flag(ZRV2_dimension_data::kAlignmentSpecified)) return 1;
  ZRV2_geometry* const a = geometry_of(first_end_node());
  ZRV2_geometry* const b = geometry_of(second_end_node());
  if (a == nullptr || b == nullptr) return 1;
  const double r = zrv2_angular_resolution(kit_context());
  const V d1 = reference_direction_of(a), d2 = reference_direction_of(b);
  const std::uint32_t sense_less_one = static_cast<std::uint32_t>(alignment) - 1u;
  double x = 0.0;
  std::uint32_t k = 0;
  if (kind == PARALLEL) {
    x = V::dot(d1, d2);
    k = sense_less_one;
  } else {
    x = V::cross(d1, d2);
    k = sense_less_one / 2u;
  }
  return (k & 1u) == 0 ? (x > r ? 1 : 0) : (x < r ? 1 : 0);
}

int ZRV2_symmetric_d_node::check_half_space() {
  // The first end's direction mirrored about the axis must agree with the second end's in the
  // sense that the half-space attribute keeps (1 same, otherwise opposite).
  if (dimension_data_ == nullptr || !dimension_data_->test_flag(ZRV2_dimension_data::kAlignmentSpecified)) return 1;
  ZRV2_geometry* const a = geometry_of(first_end_node());
  ZRV2_geometry* const b = geometry_of(second_end_node());
  ZRV2_geometry* const line = geometry_of(axis);
  if (a == nullptr || b == nullptr || line == nullptr) return 1;
  const double r = zrv2_angular_resolution(kit_context());
  V mirrored;
  zrv2_mirror_direction_about_line(mirrored, reference_direction_of(a), line);
  const double s = dimension_data_->alignment_attribute(2) == 1 ? 1.0 : -1.0;
  return V::dot(mirrored, reference_direction_of(b)) * s > -r ? 1 : 0;
}
