// Alignment codes worked out from the current positions, and the alignment state of dimension data.
#include <memory>

#include "foundation/newton/bound_status.h"
#include "foundation/values/vector_values.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

constexpr std::uint32_t kDirectionsAgree = ZRV2_dimension_data::kDirectionsAgree;
constexpr std::uint32_t kNegated = ZRV2_dimension_data::kNegated;
constexpr std::uint32_t kEnd1Flipped = ZRV2_dimension_data::kAlignmentFlipped1;
constexpr std::uint32_t kEnd2Flipped = ZRV2_dimension_data::kAlignmentFlipped2;
constexpr std::uint32_t kReversed = ZRV2_dimension_data::kHalfSpaceReversed;

// The zero vector yields (1, 0), so a direction built here has unit length even when its two
// points coincide.
V unit(const V& v) {
  V out;
  return V::unit(out, v);
}
using zrv2_vec::minus;

// One end of the alignment test: a temporary help point on the geometry, placed at the dimension's
// help point when it has one there.
struct AlignmentEnd {
  explicit AlignmentEnd(ZRV2_geometry* g) : geometry(g) {}
  ZRV2_geometry* geometry;
  std::unique_ptr<ZRV2_help_point> help;
  // Set when the dimension supplies a help point here; it later decides both the seeding and which
  // form of code is answered.
  bool has = false;
  bool circle = false;
  // Stays 0 for a non-circle, which then enters the circle relation as a point.
  double radius = 0.0;
  V reference;
};

// The reference is overwritten in stages: the geometry's reference point, then the dimension's
// help point if it has one, then the centre for a circle. The last applicable stage wins, so the
// order matters.
void prepare_end(AlignmentEnd& end, ZRV2_dimension_data* data) {
  ZRV2_geometry* g = end.geometry;
  const int flag = data != nullptr ? data->help_parameter_flag_on(g) : 0;
  end.help = ZRV2_help_point::construct_on_geometry(g, flag, g->context);
  g->reference_point(end.reference, 1);
  if (data != nullptr && data->has_help_point_on(g) != 0) {
    end.has = true;
    const ZRV2_help_point* stored = data->help_point_on(g);
    if (stored != nullptr) {
      end.help->copy_current_from(g->solve_state, *stored);
    } else {
      V p;
      end.help->set_position(data->help_point_position_on(p, g), g->solve_state);
    }
    end.help->position(end.reference, g->solve_state, 1);
  }
  end.circle = zrv2_is_circle_kind(g->kind());
  if (end.circle) {
    end.radius = g->circle_radius(1);
    g->circle_center(end.reference, 1);
  }
}

}  // namespace

// Answers 0 without a circle among the two, a circle relation 1-6 when no help point counts, and
// otherwise an explicit code with bit 0x40 set.
int ZRV2_geometry::circle_alignment_code(ZRV2_geometry* other, ZRV2_dimension_data* data) {
  if (other == nullptr) return 0;
  AlignmentEnd e1(this), e2(other);
  if (!zrv2_is_circle_kind(kind()) && !zrv2_is_circle_kind(other->kind())) return 0;
  prepare_end(e1, data);
  prepare_end(e2, data);

  // Seed the help points that the dimension does not give.
  V seed;
  // The given end's reference is projected onto the other geometry; for a circle that is its
  // centre, not its help point.
  if (e1.has && !e2.has) {
    zrv2_project_point_to_geometry(seed, e1.reference, other, nullptr);
    e2.help->set_position(seed, other->solve_state);
  } else if (e2.has && !e1.has) {
    zrv2_project_point_to_geometry(seed, e2.reference, this, nullptr);
    e1.help->set_position(seed, solve_state);
  } else if (!e1.has && !e2.has) {
    V on_other, on_this;
    int unsupported = 0;
    zrv2_closest_points(on_other, on_this, this, other, &unsupported);
    e1.help->set_position(on_this, solve_state);
    e2.help->set_position(on_other, other->solve_state);
  }

  // The status tells whether either help parameter ended on a curve limit.
  ZRV2_bound_status status(data, 2, this, other);
  locate_tangent_help_points(other, e1.help.get(), e2.help.get(), e1.help.get(), e2.help.get(), &status);
  V q1, q2;
  e1.help->position(q1, solve_state, 1);
  e2.help->position(q2, other->solve_state, 1);
  // A non-circle uses its own help point as reference, so q - p is zero. With a positive
  // resolution its sign term is then 8 + 1: set to +1 but marked undetermined.
  V p1 = e1.circle ? e1.reference : q1;
  V p2 = e2.circle ? e2.reference : q2;

  bool has1 = e1.has, has2 = e2.has;
  // In a tangency only a help point on a circle counts. The flags are copied so that this comes
  // after the seeding and leaves the ends unchanged.
  if (data != nullptr && data->kind == TANGENT) {
    has1 = has1 && e1.circle;
    has2 = has2 && e2.circle;
  }
  const double lin = linear_resolution();
  const double sigma = size_tolerance();
  // With a non-circle of radius 0 and a circle of radius 5, a distance of 5 gives 1, while a
  // distance of 3 gives 5 if the circle is first and 6 if it is second.
  if (!has1 && !has2) return zrv2_circle_relation(p1, p2, e1.radius, e2.radius, lin);

  V t;
  const bool limit1 = status.at_lower_limit(this) != 0 || status.at_upper_limit(this) != 0;
  const bool limit2 = status.at_lower_limit(other) != 0 || status.at_upper_limit(other) != 0;
  if (limit1 || limit2) {
    // Taking the larger tolerance means p1 - p2 is normalised only when it is long enough for
    // both; being then its own direction, it makes s3 = +1 once longer than lin.
    const double bound = lin > sigma ? lin : sigma;
    if (V::distance(p1, p2) < bound) {
      t = unit(minus(limit1 ? q1 : q2, p1));
    } else {
      t = unit(minus(p1, p2));
    }
  } else {
    zrv2_alignment_direction(t, q1, q2, p1, p2, lin, sigma);
  }
  return zrv2_explicit_alignment_code(q1, q2, p1, p2, t, lin);
}

// Only s3 is negated: explicit 0x47 becomes 0x43, implicit 4 becomes 5.
int ZRV2_dimension_data::effective_alignment_code(int code) const {
  return test_flag(kReversed) ? zrv2_flip_alignment_sign(code, 3) : code;
}

void zrv2_copy_alignment_attributes(ZRV2_dimension_data* source, ZRV2_dimension_data* target, int permission) {
  if (source == nullptr || target == nullptr) return;
  target->set_alignment_attribute(source->alignment_attribute(0), permission, 0);
  // Must follow attribute 0, which would otherwise overwrite the current half space with the base
  // one.
  target->set_alignment_attribute(source->alignment_attribute(2), permission, 2);
}

// Only reads the data, which must outlive the saver because the destructor writes to it.
ZRV2_alignment_saver::ZRV2_alignment_saver(ZRV2_dimension_data* data, int permission)
    : data_(data), permission_(permission) {
  if (data_ == nullptr) return;
  current_half_space_ = data_->alignment_attribute(2);
  base_half_space_ = data_->alignment_attribute(0);
  end1_flipped_ = data_->test_flag(kEnd1Flipped) ? 1 : 0;
  end2_flipped_ = data_->test_flag(kEnd2Flipped) ? 1 : 0;
  negated_ = data_->test_flag(kNegated) ? 1 : 0;
  directions_agree_ = data_->test_flag(kDirectionsAgree) ? 1 : 0;
}

// The snapshot is not used up, so changes made after an explicit call are undone again when the
// scope ends.
void ZRV2_alignment_saver::restore() {
  // Placed before the data test so that a constraint without dimension data still gets its senses
  // back.
  if (node_ != nullptr) zrv2_restore_alignment_senses(node_, saved_stored_sense_, saved_alignment_);
  if (data_ == nullptr) return;
  data_->set_alignment_attribute(base_half_space_, permission_, 0);
  data_->set_alignment_attribute(current_half_space_, permission_, 2);
  // Written after the setter calls, so the captured bits are what finally stands, even with
  // permission 0.
  data_->assign_flag(kEnd1Flipped, end1_flipped_ != 0);
  data_->assign_flag(kEnd2Flipped, end2_flipped_ != 0);
  data_->assign_flag(kNegated, negated_ != 0);
  data_->assign_flag(kDirectionsAgree, directions_agree_ != 0);
}
