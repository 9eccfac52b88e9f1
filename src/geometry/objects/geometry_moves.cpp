/*
 * Carries out the geometry edits of a solve: placing one geometry onto another, perturbing it,
 * stepping it by numerical increments and mapping it. The member moves let a helper fill a
 * transform and hand it to apply_transform, while make_identical, the increments and the maps call
 * translate, rotate_about and the size setters according to kind. Where an edit both turns and
 * shifts, the order of the two matters. Several increments also move the centre stored in the
 * derivative context, which the next call reads. The remaining functions regenerate curves,
 * forward status changes and grow a bounding box.
 */
#include "geometry/objects/geometry_moves.h"

#include <cmath>

#include "foundation/memo_cast.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/parametric.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "graph/search_maps.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "numeric/derivative_context.h"
#include "resolve/geometry_placements.h"
#include "zrv/zrv_enums.h"

namespace {

// The divisor that turns a length perturbation into a circular pattern's angle step.
constexpr double kJiggleAngleDivisor = 21959.04834;

// a minus b, so the target goes first when the result feeds translate: target (5, 2) and present
// position (1, 1) give the shift (4, 1).
ZRV2_vector_2d difference(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
  return ZRV2_vector_2d(a.x - b.x, a.y - b.y);
}

// The angle is in radians; rotate_about takes the sine before the cosine.
void rotate_geometry(ZRV2_geometry* g, const ZRV2_vector_2d& centre, double angle) {
  g->rotate_about(centre, std::sin(angle), std::cos(angle), 0);
}

// Translates the geometry by (p0, p1) and moves the rotation centre with it.
void translate_with_centre(ZRV2_derivative_context* context, ZRV2_geometry* g, const double* p) {
  const ZRV2_vector_2d v(p[0], p[1]);
  g->translate(v, 0);
  context->centre.add(v);
}

// Foot of the point on the line through q with direction d.
ZRV2_vector_2d foot_on_line(const ZRV2_vector_2d& point, const ZRV2_vector_2d& q, const ZRV2_vector_2d& d) {
  // The direction is normalised first so that the dot product is a length along the line. With q
  // (0, 0), d (2, 0) and the point (3, 4), along is 3 and the foot is (3, 0).
  ZRV2_vector_2d u;
  ZRV2_vector_2d::unit(u, d);
  const double along = ZRV2_vector_2d::dot(difference(point, q), u);
  return ZRV2_vector_2d(q.x + along * u.x, q.y + along * u.y);
}

}  // namespace

// ---- Moves onto another geometry ----

void ZRV2_geometry::move_reference_point_to(ZRV2_geometry* g) {
  // A null target leaves the geometry as it is. Otherwise the whole transform is worked out before
  // anything is edited, a pattern the members below share.
  if (g == nullptr) return;
  ZRV2_transform_2d t;
  translation_onto(g, t);
  apply_transform(t, 0);
}

void ZRV2_geometry::move_to_identical(ZRV2_geometry* g) {
  if (g == nullptr) return;
  ZRV2_transform_2d t;
  transform_onto(g, t);
  apply_transform(t, 0);
}

// The size change travels in the transform just as a motion does, so a single apply_transform
// carries it out.
void ZRV2_geometry::match_major_radius(ZRV2_geometry* g) {
  if (g == nullptr) return;
  ZRV2_transform_2d t;
  major_radius_change_to(g, t);
  apply_transform(t, 0);
}

void ZRV2_geometry::match_minor_radius(ZRV2_geometry* g) {
  if (g == nullptr) return;
  ZRV2_transform_2d t;
  minor_radius_change_to(g, t);
  apply_transform(t, 0);
}

void ZRV2_geometry::match_radius(ZRV2_geometry* g) {
  if (g == nullptr) return;
  ZRV2_transform_2d t;
  resize_radius_to(g, t);
  apply_transform(t, 0);
}

void ZRV2_geometry::align_direction_with(ZRV2_geometry* g, int flag) {
  if (g == nullptr) return;
  ZRV2_transform_2d t;
  rotate_to_direction_of(g, flag, t);
  apply_transform(t, 0);
}

void ZRV2_geometry::turn_parallel_to(ZRV2_geometry* g) {
  if (g == nullptr) return;
  ZRV2_transform_2d t;
  rotate_parallel_to(g, t);
  apply_transform(t, 0);
}

void ZRV2_geometry::turn_perpendicular_to(ZRV2_geometry* g) {
  if (g == nullptr) return;
  ZRV2_transform_2d t;
  rotate_perpendicular_to(g, t);
  apply_transform(t, 0);
}

void ZRV2_geometry::turn_perpendicular_to_sense(ZRV2_geometry* g, int alignment, int flags) {
  if (g == nullptr) return;
  ZRV2_transform_2d t;
  rotate_perpendicular_to_sense(g, alignment, flags, t);
  apply_transform(t, 0);
}

void ZRV2_geometry::make_mirror_of(ZRV2_geometry* g, ZRV2_geometry* axis, int flag) {
  if (g == nullptr || axis == nullptr) return;
  ZRV2_transform_2d t;
  transform_to_mirror_of(g, axis, flag, t);
  apply_transform(t, 0);
}

// Reflects the geometry in the axis: transform_to_mirror_of is asked for the motion onto the
// mirror image of a copy of this same geometry. A null axis means no move.
void ZRV2_geometry::apply_placement_transform(ZRV2_geometry* axis) {
  if (axis == nullptr) return;
  // A copy stands for this geometry as it is before the move.
  ZRV2_copy_geometry self(*this);
  ZRV2_transform_2d t;
  transform_to_mirror_of(&self, axis, 0, t);
  apply_transform(t, 0);
}

// Edits this geometry kind by kind until it coincides with g, reading g but not changing it. Kinds
// without a case stay put. The flag matters only for lines and ellipses, where it is passed to
// align_direction_with.
void ZRV2_geometry::make_identical(ZRV2_geometry* g, int flag) {
  if (g == nullptr) return;
  ZRV2_vector_2d here;
  ZRV2_vector_2d there;
  switch (kind()) {
    case POINT:
    case FIXED_RADIUS_CIRCLE:
      // A fixed-radius circle shares the point's case: its centre is moved and its radius is left
      // alone.
      translate(difference(g->reference_point(there, 1), reference_point(here, 1)), 0);
      return;
    case LINE: {
      // The turn comes first because it may move the line's own point; that point is read
      // afterwards, so the shift fits the turned line.
      align_direction_with(g, flag);
      line_point(here, 1);
      ZRV2_vector_2d q;
      ZRV2_vector_2d d;
      g->line_point(q, 1);
      g->line_direction(d, 1);
      // Shifting to the foot of the perpendicular moves the line only sideways. Its point need not
      // land on g's point, since any point of the same line will do.
      translate(difference(foot_on_line(here, q, d), here), 0);
      return;
    }
    case CIRCLE:
      translate(difference(g->circle_center(there, 1), circle_center(here, 1)), 0);
      set_radius(g->circle_radius(1), 0);
      return;
    case ELLIPSE:
      // Turned before the centres are compared, so the translation also makes up for any shift of
      // the centre caused by the turn.
      align_direction_with(g, flag);
      translate(difference(g->ellipse_center(there, 1), ellipse_center(here, 1)), 0);
      set_major_radius(g->ellipse_major_radius(1), 0);
      set_minor_radius(g->ellipse_minor_radius(1), 0);
      return;
    case CONIC:
      // The shape value is copied before the placement, then the conic is placed like the other
      // curves through the fallthrough.
      if (conic_has_rho()) set_conic_rho(g->conic_rho());
      [[fallthrough]];
    case PARAMETRIC:
    case SPLINE:
      // Free curves pass a fixed 1 here instead of the caller's flag.
      align_direction_with(g, 1);
      translate(difference(g->reference_point(there, 1), reference_point(here, 1)), 0);
      return;
    case SCALABLE_SET:
    case UNI_SCALABLE_SET:
    case SET: {
      ZRV2_transform_2d t;
      zrv2_coincidence_transform(t, this, g, nullptr, nullptr, 1);
      apply_transform(t, 0);
      return;
    }
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      // Only the offset distance is taken over; the base curve is not moved here.
      move_offset_to(g->offset_distance(1), 0);
      return;
    default:
      return;
  }
}

// Only computes the motion into out and edits no geometry; the caller applies it. The kind of the
// geometry, not of the target, picks the method.
int zrv2_coincidence_transform(ZRV2_transform_2d& out, ZRV2_geometry* geometry, ZRV2_geometry* target,
                               ZRV2_geometry* third, ZRV2_geometry* third_target, int flag) {
  if (geometry == nullptr || target == nullptr) return 0;
  // The third pair counts only when both of its members are given; otherwise the plain placement
  // is used. Sets and curves do not look at it.
  const bool with_third = third != nullptr && third_target != nullptr;
  switch (geometry->kind()) {
    case POINT:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      if (with_third) {
        return third->reference_kind() == 0
                   ? zrv2_place_point_with_third(geometry, target, third, third_target, flag, out)
                   : zrv2_place_point_with_third_line(geometry, target, third, third_target, flag, out);
      }
      zrv2_point_translation_onto(geometry, target, out);
      return 1;
    case LINE:
      if (with_third) {
        return third->reference_kind() == 1
                   ? zrv2_place_line_with_third_line(geometry, target, third, third_target, flag, out)
                   : zrv2_place_line_with_third(geometry, target, third, third_target, flag, out);
      }
      zrv2_place_line_onto(geometry, target, flag, out);
      return 1;
    case SCALABLE_SET:
    case UNI_SCALABLE_SET:
    case SET:
      return zrv2_place_set_onto(geometry, target, out) ? 1 : 0;
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      ZRV2_geometry* g = geometry;
      ZRV2_geometry* h = target;
      const int k = geometry->kind();
      // Offset curves are placed by their base curves, so g and h may differ from geometry and
      // target from here on. A target that is a copy parametric is used directly. The kind k stays
      // that of the original geometry.
      if ((k == OFFSET_PARAMETRIC || k == OFFSET_ELLIPSE) && !target->is_copy_parametric()) {
        g = geometry->base_curve();
        h = target->base_curve();
      }
      const double a = zrv2_angular_resolution(g->context);
      const double r = zrv2_linear_resolution(g->context);
      int answer = 1;
      // A nonzero flag allows a turn. With flag 0 nothing is turned, and the directions must
      // already agree for the placement to fit.
      if (flag != 0) {
        g->rotate_to_direction_of(h, 1, out);
      } else {
        ZRV2_vector_2d d1;
        ZRV2_vector_2d d2;
        g->reference_direction(d1, 1);
        h->reference_direction(d2, 1);
        ZRV2_vector_2d u1;
        ZRV2_vector_2d u2;
        ZRV2_vector_2d::unit(u1, d1);
        ZRV2_vector_2d::unit(u2, d2);
        // The cross product of two unit vectors is the sine of the angle between them, so opposite
        // directions pass as well: (1, 0) and (-1, 0) give 0 and the answer 1.
        answer = std::fabs(ZRV2_vector_2d::cross(u1, u2)) < a ? 1 : 0;
      }
      // The translation between the reference points as the motion so far leaves them.
      ZRV2_vector_2d from;
      ZRV2_vector_2d to;
      g->reference_point(from, 1);
      // Carries the start point through the turn already held in out. Without this the translation
      // would be measured from the unturned position and miss the target by the shift the turn
      // causes.
      out.apply_exact(from);
      h->reference_point(to, 1);
      out.translate(difference(to, from));
      // A rigid motion cannot change radii, so two ellipses fit only if both radii agree within
      // the linear resolution. A misfit lowers the answer to 0, yet out still holds the computed
      // motion.
      if (k == ELLIPSE && target->kind() == ELLIPSE &&
          !(std::fabs(geometry->ellipse_major_radius(1) - target->ellipse_major_radius(1)) < r &&
            std::fabs(geometry->ellipse_minor_radius(1) - target->ellipse_minor_radius(1)) < r))
        answer = 0;
      return answer;
    }
    default:
      // Kinds without a placement count as fitting, and out is left as it came in.
      return 1;
  }
}

// ---- Jiggle ----

void ZRV2_geometry::jiggle(double step, double factor) {
  // Perturbs position and sizes together: one transform about the reference point, then the size
  // changes d1 and d2 added to whatever sizes the kind has. Kinds without a case below receive the
  // transform alone.
  const ZRV2_jiggle settings{1, 0, 1, context, solve_state, factor};
  double d1 = 0.0;
  double d2 = 0.0;
  ZRV2_vector_2d centre;
  reference_point(centre, 1);
  ZRV2_transform_2d t;
  settings.transform_about_with_sizes(t, step, centre, &d1, &d2, nullptr);
  apply_transform(t, 0);
  switch (kind()) {
    case CIRCLE:
      set_radius(circle_radius(1) + d1, 0);
      break;
    case ELLIPSE:
      set_major_radius(ellipse_major_radius(1) + d1, 0);
      set_minor_radius(ellipse_minor_radius(1) + d2, 0);
      break;
    case LINEAR_PATTERN:
      set_pattern_value(pattern_value(1) + d1, 0);
      break;
    case CIRCULAR_PATTERN: {
      const double a = settings.amplitude();
      // The pattern value here is an angle, so the length d1 is divided down to an angle step. The
      // test keeps a zero amplitude out of the divisor; the angle then stays unchanged.
      if (a > 0.0) set_pattern_value(pattern_value(1) + d1 / (kJiggleAngleDivisor * a), 0);
      break;
    }
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      move_offset_to(offset_distance(1) + d1, 0);
      break;
    case PATT2D: {
      double first = 0.0;
      double second = 0.0;
      // Both values are read before either is written, because the setter takes them as a pair.
      patt2d_values(first, second, 1);
      set_patt2d_value_pair(first + d1, second + d2, 0);
      break;
    }
    default:
      break;
  }
}

// ---- Increments of a numerical step ----

void zrv2_apply_geometry_increment(ZRV2_derivative_context* context, const double* p, int n) {
  // Meaning and number of the increments depend on the kind: the count n decides which optional
  // freedoms, such as a turn or a radius, take part.
  if (context == nullptr || context->geometry == nullptr || p == nullptr || n <= 0) return;
  ZRV2_geometry* g = context->geometry;
  // Turns arrive as lengths and are divided by this scale to become radians: an increment of 0.5
  // with a scale of 10 turns by 0.05.
  const double L = context->length_scale;
  // Held by value, so it remains the centre from before this step even after translate_with_centre
  // has moved the one in the context.
  const ZRV2_vector_2d z = context->centre;
  switch (g->kind()) {
    case POINT:
    case FIXED_RADIUS_CIRCLE:
      if (n >= 2) g->translate(ZRV2_vector_2d(p[0], p[1]), 0);
      return;
    case LINE: {
      if (n < 2) return;
      ZRV2_vector_2d d;
      g->line_direction(d, 1);
      ZRV2_vector_2d normal;
      d.perpendicular_of(normal);
      // A line has one useful shift, along its normal, and the increment counts against it: with
      // normal (0, 1) and p[0] = 2 the line moves by (0, -2).
      g->translate(ZRV2_vector_2d(-p[0] * normal.x, -p[0] * normal.y), 0);
      rotate_geometry(g, z, -p[1] / L);
      return;
    }
    case CIRCLE:
      if (n < 2) return;
      g->translate(ZRV2_vector_2d(p[0], p[1]), 0);
      if (n >= 3) g->set_radius(g->circle_radius(1) + p[2], 0);
      return;
    case ELLIPSE:
      if (n < 2) return;
      // The turn is made about the old centre, so it has to precede the translation, which moves
      // geometry and centre together.
      if (n > 2) rotate_geometry(g, z, p[2] / L);
      if (n > 3) g->set_major_radius(g->ellipse_major_radius(1) + p[3], 0);
      if (n > 4) g->set_minor_radius(g->ellipse_minor_radius(1) + p[4], 0);
      translate_with_centre(context, g, p);
      return;
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case SET:
      if (n < 2) return;
      if (n >= 3) rotate_geometry(g, z, p[2] / L);
      translate_with_centre(context, g, p);
      return;
    case SCALABLE_SET:
    case UNI_SCALABLE_SET:
      if (n < 2) return;
      // Three increments add a turn; a fourth adds a scaling about the same old centre. With two
      // the set is only translated.
      if (n == 3 || n == 4) rotate_geometry(g, z, p[2] / L);
      if (n == 4) g->scale_about(z, p[3] / L, 0);
      translate_with_centre(context, g, p);
      return;
    case LINEAR_PATTERN:
      if (n < 2) return;
      rotate_geometry(g, z, -p[1] / L);
      // Here p[0] is a change of the pattern value rather than a shift, and it is applied only
      // when exactly two increments are given.
      if (n == 2) g->set_pattern_value(g->pattern_value(1) + p[0], 0);
      return;
    case CIRCULAR_PATTERN:
      if (n < 2) return;
      g->translate(ZRV2_vector_2d(p[0], p[1]), 0);
      if (n == 3) g->set_pattern_value(g->pattern_value(1) + p[2] / L, 0);
      return;
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      // The distance change is the last increment whatever the count; the guard at the top ensures
      // n is at least 1.
      g->move_offset_to(g->offset_distance(1) + p[n - 1], 0);
      return;
    case RELATIVE_TRANSFORM:
      if (n < 3) return;
      rotate_geometry(g, z, -p[2] / L);
      translate_with_centre(context, g, p);
      return;
    default:
      return;
  }
}

// ---- Maps of the set searches ----

void zrv2_apply_affine_map(const ZRV2_affine_map& map, ZRV2_geometry* geometry, int move) {
  if (geometry == nullptr) return;
  switch (geometry->kind()) {
    case POINT: {
      ZRV2_vector_2d p;
      geometry->reference_point(p, 1);
      geometry->translate(difference(map.map(p), p), move);
      return;
    }
    // A line is mapped through two of its points, P and P + u, since the map takes points and not
    // directions.
    case LINE: {
      ZRV2_vector_2d P;
      ZRV2_vector_2d u;
      geometry->line_point(P, 1);
      geometry->line_direction(u, 1);
      const ZRV2_vector_2d Q = map.map(P);
      ZRV2_vector_2d d;
      // Normalising removes any stretch of the map. If it doubles all coordinates, P (1, 0) and u
      // (0, 1) become (2, 0) and (2, 2), whose unit difference is again (0, 1).
      ZRV2_vector_2d::unit(d, difference(map.map(ZRV2_vector_2d(P.x + u.x, P.y + u.y)), Q));
      // The turn about P leaves P in place, so the shift from P to Q is still right afterwards.
      geometry->rotate_about(P, ZRV2_vector_2d::cross(d, u), ZRV2_vector_2d::dot(d, u), move);
      geometry->translate(difference(Q, P), move);
      return;
    }
    default:
      return;
  }
}

void zrv2_apply_scaling_map(const ZRV2_scale_record& map, ZRV2_geometry* geometry, int move) {
  if (geometry == nullptr) return;
  const double k = map.factor;
  const int kind = geometry->kind();
  // A linear pattern has only its value scaled and leaves before the reference point is used.
  if (kind == LINEAR_PATTERN) {
    geometry->set_pattern_value(geometry->pattern_value(1) * k, move);
    return;
  }
  ZRV2_vector_2d p;
  geometry->reference_point(p, 1);
  geometry->translate(difference(map.map(p), p), move);
  switch (kind) {
    // Sizes are multiplied by the same factor: radius 3 with factor 2 becomes 6. A fixed-radius
    // circle has no case, so it moves but keeps its radius.
    case CIRCLE:
      geometry->set_radius(geometry->circle_radius(1) * k, move);
      return;
    case ELLIPSE:
    case OFFSET_ELLIPSE:
      geometry->set_major_radius(geometry->ellipse_major_radius(1) * k, move);
      geometry->set_minor_radius(geometry->ellipse_minor_radius(1) * k, move);
      return;
    default:
      return;
  }
}

// ---- Small services ----

int ZRV2_geometry::regenerate(int flag) {
  // Splines and conics only notify the application, and only for flag 0 with a handle present;
  // they answer 1 and skip the parameter map.
  switch (kind()) {
    case SPLINE:
      if (flag == 0 && application_handle() != nullptr) ZRV_spline_changed(application_handle(), context);
      return 1;
    case CONIC:
      if (flag == 0 && application_handle() != nullptr) ZRV_conic_changed(application_handle(), context);
      return 1;
    default:
      break;
  }
  int answer = 1;
  // Only the undo can answer 0; an ordinary regeneration keeps the 1.
  if (flag == 1) answer = zrv2_dispatch_parametric_undo_regenerate(this);
  else zrv2_dispatch_parametric_regenerate(this);
  // The curve may have changed shape, so its parameter map is rebuilt, but not after an undo that
  // answered 0.
  if (answer != 0)
    if (ZRV2_parametric* curve = zrv2_as_parametric(this)) curve->rebuild_parameter_map();
  return answer;
}

void zrv2_report_g_status_change(int old_status, int new_status, ZRV2_geometry* geometry) {
  if (geometry == nullptr || old_status == new_status || geometry->application_handle() == nullptr) return;
  zrv2_dispatch_g_status(old_status, new_status, geometry, 0);
}

// The mask keeps the low 20 bits: 0x300005 becomes 5, and -1 becomes 0.
int zrv2_underdefined_bits(int word) { return word <= 0 ? 0 : (word & 0xFFFFF); }

void zrv2_report_underdefined_status_change(int old_flags, int new_flags, ZRV2_geometry* geometry) {
  // The raw words are compared, while the application receives the masked ones.
  if (geometry == nullptr || old_flags == new_flags || geometry->application_handle() == nullptr) return;
  zrv2_dispatch_new_underdefined_status(zrv2_underdefined_bits(old_flags), zrv2_underdefined_bits(new_flags), geometry,
                                        0);
}

void zrv2_report_p_status_change(int old_status, int new_status, void* parameter_node, int flag,
                                 ZRV2_manager_globals* context) {
  if (old_status == new_status) return;
  zrv2_dispatch_p_status(old_status, new_status, flag, parameter_node, context);
}

int zrv2_identify_geometry_or_none(void* application_geometry, ZRV2_manager_globals* context, int flag) {
  if (application_geometry == nullptr) return NOT_GEOMETRY;
  return zrv2_dispatch_g_identify(application_geometry, flag, context);
}

double zrv2_profile_parameter_in(ZRV2_dimension_data*, ZRV2_geometry* geometry, double value) {
  if (geometry == nullptr) return value;
  return zrv2_parameter_from_profile(geometry, value);
}

double zrv2_profile_parameter_out(ZRV2_dimension_data*, ZRV2_geometry* geometry, double value) {
  if (geometry == nullptr) return value;
  return zrv2_parameter_to_profile(geometry, value);
}

void zrv2_extend_box_by_geometry(ZRV2_geometry_base* geometry, ZRV2_box_2d& box, int flag) {
  if (geometry == nullptr) return;
  // The box walk visits every geometry of a system at each satisfaction check: the casts are
  // remembered per dynamic type.
  if (auto* variable = zrv2_memo_cast<ZRV2_variable>(geometry)) {
    const double v = variable->value(1);
    // The two corners span a square around the origin, so the sign of v is irrelevant: -3 and 3
    // both give (-3, -3) and (3, 3).
    box.add_point(ZRV2_vector_2d(v, v));
    box.add_point(ZRV2_vector_2d(-v, -v));
    return;
  }
  // The cast pointer selects the overload below, so this is no recursion. An object of neither
  // type adds nothing.
  if (auto* full = zrv2_memo_cast<ZRV2_geometry>(geometry)) zrv2_extend_box_by_geometry(full, box, flag);
}

void zrv2_extend_box_by_geometry(ZRV2_geometry* geometry, ZRV2_box_2d& box, int flag) {
  if (geometry == nullptr) return;
  ZRV2_vector_2d p;
  switch (geometry->kind()) {
    case POINT:
      box.add_point(geometry->point_position(p, 1));
      return;
    case LINE:
      // A line is unbounded, so only its point enters the box.
      box.add_point(geometry->line_point(p, 1));
      return;
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      geometry->circle_center(p, 1);
      const double R = geometry->circle_radius(1);
      // Two opposite corners of the enclosing square are enough: centre (2, 1) with radius 3 adds
      // (5, 4) and (-1, -2).
      box.add_point(ZRV2_vector_2d(p.x + R, p.y + R));
      box.add_point(ZRV2_vector_2d(p.x - R, p.y - R));
      return;
    }
    case ELLIPSE: {
      geometry->ellipse_center(p, 1);
      const double major = geometry->ellipse_major_radius(1);
      const double minor = geometry->ellipse_minor_radius(1);
      // Taking the larger radius both ways covers the ellipse in any orientation, so its direction
      // need not be read: radii 4 and 2 give a half side of 4.
      const double A = major > minor ? major : minor;
      box.add_point(ZRV2_vector_2d(p.x + A, p.y + A));
      box.add_point(ZRV2_vector_2d(p.x - A, p.y - A));
      return;
    }
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      double maximum = 0.0;
      double minimum = 0.0;
      geometry->limits(maximum, minimum);
      if (flag == 0) zrv2_extended_limits(geometry, maximum, minimum);
      const double mapped_max = geometry->map_parameter_out(maximum);
      // Five samples spaced evenly in the mapped parameter, both ends included: from 0 to 8 they
      // fall at 0, 2, 4, 6 and 8. Each is mapped back before the curve is evaluated.
      const double quarter = (mapped_max - minimum) / 4.0;
      for (int i = 0; i < 5; ++i) {
        const double t = geometry->map_parameter_in(minimum + i * quarter);
        geometry->evaluate(t, &p, nullptr, nullptr, 1, 2);
        box.add_point(p);
      }
      return;
    }
    case NUMBER:  // numbers are variables, handled by the form below
      return;
    case CIRCULAR_PATTERN:
      box.add_point(geometry->pattern_centre(p, 1));
      return;
    default:
      return;
  }
}
