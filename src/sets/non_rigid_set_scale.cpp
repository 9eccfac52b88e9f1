// Scale solving of non-rigid sets: the scale sources, the closed-form factor, rotation and
// translation, the stretches of the uni-scalable set, and the hand-over to the scalable-set
// subdiagram with the parking of loose members.

#include <cmath>
#include <utility>

#include "geometry/dimensions/dimension_data.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/measure.h"
#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "numeric/fixed_member_twin.h"
#include "resolve/resolve_record.h"
#include "sets/non_rigid_set.h"
#include "sets/non_rigid_walks.h"
#include "sets/scalable_set_subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using zrv2_sets::for_each_member;
using zrv2_sets::is_public;

using zrv2_node_reads::geometry_of;

// A node without geometry gives a default vector, not an error. A caller that must tell the two
// apart has to test geometry_of() itself, as translation_from_coincidence() does.
V ref_point(ZRV2_g_node* g) {
  V p;
  if (geometry_of(g) != nullptr) geometry_of(g)->reference_point(p, 1);
  return p;
}

V ref_direction(ZRV2_g_node* g) {
  // The x axis stands in for a node without geometry. The result is normalised because the stretch
  // functions compare its dot and cross products with angular tolerances.
  V d(1.0, 0.0);
  if (geometry_of(g) != nullptr) geometry_of(g)->reference_direction(d, 1);
  d.normalise();
  return d;
}

using zrv2_vec::perp;

using zrv2_constraint_kinds::is_angular_kind;

bool far_is_point(ZRV2_h_node* link) {
  ZRV2_g_node* const far = zrv2_walk::far_node(link);
  return far != nullptr && far->kind() == kGKindPoint;
}

// The help point of this link's constraint on its own geometry is free (not driven).
bool has_free_help_point(ZRV2_d_node* d, ZRV2_h_node* link) {
  return d->test_flag(ZRV2_d_node::kHasHelpParameters) && d->help_point_object(link) != nullptr &&
         !zrv2_sets::help_parameter_driven(link);
}

}  // namespace

// ---- Pure computations ----

int zrv2_scale_from_constraint_values(double v, double m, double lin, double size, double* factor) {
  // Signs are dropped: v = -30 and m = 20 give 1.5. The zero tests come before the equality test,
  // so two values near zero fail here, while zrv2_scale_from_value_node() accepts them. On failure
  // the factor keeps its old value.
  if (factor == nullptr || !std::isfinite(v) || !std::isfinite(m)) return 0;
  if (std::fabs(v) < lin || std::fabs(m) < lin) return 0;
  *factor = std::fabs(v - m) < size ? 1.0 : std::fabs(v) / std::fabs(m);
  return 1;
}

int zrv2_scale_from_value_node(double v, double m, double lin, double* factor) {
  if (factor == nullptr || !std::isfinite(v) || !std::isfinite(m)) return 0;
  // Equality is tested first, so v and m both near zero give 1. Otherwise the sign counts: v = -2
  // with m = 4 gives -0.5.
  if (std::fabs(v - m) < lin) {
    *factor = 1.0;
    return 1;
  }
  if (std::fabs(v) < lin || std::fabs(m) < lin) return 0;
  *factor = v / m;
  return 1;
}

// Splits the vector between the points into a part a along u, which the stretch scales, and a part
// b across u, which it leaves alone, and solves (s a)^2 + b^2 = v^2 for s. With p2 - p1 = (5, 12),
// u = (1, 0) and v = 20, b2 is 144, g = 400 - 144 = 256, root = 16 and s = 16 / 5 = 3.2.
int zrv2_stretch_for_point_distance(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& u,
                                    double v, double m, double lin, double size, double* factor) {
  // The negated comparisons also reject a NaN in v or m, which a plain "less than" would let
  // through.
  if (factor == nullptr || !(v >= lin) || !(m >= lin)) return 0;
  if (std::fabs(v - m) < size) {
    *factor = 1.0;
    return 1;
  }
  V d;
  V::difference(p2, d, p1);
  const double a = std::fabs(V::dot(d, u));
  // Rounding can push a * a slightly above the squared length, hence the clamp at zero.
  const double b2 = std::fmax(d.length_squared() - a * a, 0.0);
  if (a < lin) {
    *factor = 1.0;
    return 1;
  }
  const double g = v * v - b2;
  // The target cannot be shorter than the part across u: for (5, 12) and v = 11, g = 121 - 144 =
  // -23, and no stretch reaches it.
  if (g < -size) return 0;
  const double root = std::sqrt(std::fmax(g, 0.0));
  if (root < lin) return 0;
  *factor = root / a;
  return 1;
}

// Finds the stretch that brings point w to the signed distance e from the line through o along t.
// The required value v and the measured value m serve the equality test and the zero checks; m
// also divides e when the line lies across u.
int zrv2_stretch_for_line_distance(const ZRV2_vector_2d& o, const ZRV2_vector_2d& t, const ZRV2_vector_2d& w,
                                   const ZRV2_vector_2d& u, double v, double m, double e, double lin, double ang,
                                   double size, double* factor) {
  if (factor == nullptr || !std::isfinite(v) || !std::isfinite(m) || !std::isfinite(e)) return 0;
  if (std::fabs(v - m) < size) {
    *factor = 1.0;
    return 1;
  }
  if (std::fabs(v) < lin || std::fabs(m) < lin) return 0;
  V offset;
  V::difference(w, offset, o);
  const V normal = perp(t);
  // For an oblique line only the sign is used: it shows on which side of the line the point lies
  // now.
  const double signed_distance = V::dot(offset, normal);
  if (std::fabs(V::dot(t, u)) < ang) {
    // The line lies across u: the stretch keeps its direction and scales the distance.
    if (std::fabs(signed_distance) < lin || std::fabs(e) < lin) return 0;
    *factor = e / m;
    return 1;
  }
  if (std::fabs(V::cross(t, u)) < ang) {
    *factor = 1.0;  // along u the stretch leaves the distance alone
    return 1;
  }
  // Distances from w to the line along u (a, changed by the stretch) and along the normal of u (b).
  const V n = perp(u);
  // a and b are the legs of a right triangle whose height is the distance d, so 1/d^2 = 1/a^2 +
  // 1/b^2, and the stretch changes only a. With a = 3 and b = 4 the distance is 2.4; for e = 3.2
  // the new a is 16/3, which gives s = 16/9.
  const double a = std::fabs(V::cross(offset, t) / V::cross(u, t));
  const double b = std::fabs(V::cross(offset, t) / V::cross(n, t));
  // The distance stays below b however strong the stretch is, so a target at or beyond b has no
  // solution. The test also keeps the square root below defined.
  if (a < lin || std::fabs(e) < lin || b - std::fabs(e) < size) return 0;
  const double a_new = std::sqrt(1.0 / (1.0 / (e * e) - 1.0 / (b * b)));
  if (a_new < lin) return 0;
  double s = a_new / a;
  // Opposite signs mean that the point must end up on the other side of the line, which takes a
  // mirroring, negative stretch.
  if ((e < 0.0) != (signed_distance < 0.0)) s = -s;
  *factor = s;
  return 1;
}

// The four directions are taken by value because they are normalised in place. d1 and d2 are the
// directions to be stretched, g1 and g2 show the wanted angle; v and m only tell whether the angle
// fits already.
int zrv2_stretch_for_angle(ZRV2_vector_2d d1, ZRV2_vector_2d d2, ZRV2_vector_2d g1, ZRV2_vector_2d g2,
                           const ZRV2_vector_2d& u, double v, double m, double ang, double rel, double* factor) {
  if (factor == nullptr) return 0;
  if (d1.normalise() == 0 || d2.normalise() == 0 || g1.normalise() == 0 || g2.normalise() == 0) return 0;
  // Parallel directions, present or wanted, leave no angle to solve for.
  if (std::fabs(V::cross(d1, d2)) < ang || std::fabs(V::cross(g1, g2)) < ang) return 0;
  auto across = [&](const V& d) { return std::fabs(V::dot(d, u)) < ang; };
  auto along = [&](const V& d) { return std::fabs(V::cross(d, u)) < ang; };
  // One line along u and the other across it stay at a right angle under every stretch, so no
  // factor can be found.
  if ((across(d1) && along(d2)) || (along(d1) && across(d2))) return 0;
  if (std::isfinite(v) && std::isfinite(m) && std::fabs(v - m) < rel) {
    *factor = 1.0;
    return 1;
  }
  // In the frame (u, n) a stretch by s scales the u-components. With D_i(s) the stretched directions,
  // cross(D1, D2) = s A c and dot(D1, D2) = s^2 P + Q; the target tangent cross(g1, g2) / dot(g1, g2)
  // then gives cross_t (s^2 P + Q) - dot_t A c s = 0. Either line along or across u makes this linear.
  const V n = perp(u);
  const double c = V::cross(u, n);
  const double A = V::dot(d1, u) * V::dot(d2, n) - V::dot(d1, n) * V::dot(d2, u);
  const double P = V::dot(d1, u) * V::dot(d2, u);
  const double Q = V::dot(d1, n) * V::dot(d2, n);
  const double cross_t = V::cross(g1, g2);
  const double dot_t = V::dot(g1, g2);
  // For u = (1, 0), d1 = (1, 0), d2 along (1, 1) and a target tangent of 2, Q is 0 and the
  // equation has the roots 0.5 and 0. The one nearer 1 is 0.5, and d2 stretched to (0.5, 1) indeed
  // has the tangent 2.
  const double qa = cross_t * P;
  const double qb = -dot_t * A * c;
  const double qc = cross_t * Q;
  double s = 0.0;
  // P is 0 when one of the lines lies across u, and the square term drops out. The linear equation
  // left over has one root, or none to use if its own factor is near zero too.
  if (std::fabs(qa) < rel) {
    if (std::fabs(qb) < rel) return 0;
    s = -qc / qb;
  } else {
    const double discriminant = qb * qb - 4.0 * qa * qc;
    if (discriminant < -rel) return 0;
    // A discriminant within rel of zero counts as a double root, so a small negative value from
    // rounding never reaches the square root.
    if (discriminant <= rel) {
      s = -qb / (2.0 * qa);
    } else {
      const double root = std::sqrt(discriminant);
      const double s1 = (-qb + root) / (2.0 * qa);
      const double s2 = (-qb - root) / (2.0 * qa);
      s = std::fabs(s1 - 1.0) <= std::fabs(s2 - 1.0) ? s1 : s2;  // the root nearer the current state
    }
  }
  if (!std::isfinite(s)) return 0;
  *factor = s;
  return 1;
}

// ---- Scale sources ----

int ZRV2_non_rigid_set::count_scale_values(ZRV2_v_node** last) {
  // Only the set's own value nodes of the kind SET_SCALE_FACTOR count. With several, last receives
  // the last one met; with none it is left untouched, so a caller has to preset it.
  int count = 0;
  zrv2_sets::for_open_value_links(this, [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const v = link->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r == nullptr) return;
    int value_kind = -1;
    r->value_and_kind(&value_kind, nullptr);
    if (value_kind != SET_SCALE_FACTOR) return;
    ++count;
    if (last != nullptr) *last = v;
  });
  return count;
}

// Sorts what acts on the members into four roles and returns the number of sources. The number can
// exceed the roles filled, since a later size or angle overwrites an earlier one and some
// constraints fit no role; the solve_scale() methods use it to tell when their closed form is not
// enough. Each output pointer may be null.
int ZRV2_non_rigid_set::collect_scale_sources(ZRV2_d_node** internal_dimension, ZRV2_v_node** size_source,
                                              ZRV2_h_node** angle_source, ZRV2_h_node** position_source) {
  ZRV2_d_node* internal = nullptr;
  ZRV2_v_node* size = nullptr;
  ZRV2_h_node* angle = nullptr;
  ZRV2_h_node* position = nullptr;
  ZRV2_h_node* identity_position = nullptr;
  const bool uni = kind() == kGKindUniScalableSet;
  int count = 0;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  for_each_member(this, [&](ZRV2_g_node* member) {
    if (ZRV2_d_node* const scale = zrv2_set_scale_dimension(member); scale != nullptr) {
      // A dimension between two members can be met from both of them; the mark makes it count
      // once.
      if (!mark.is_marked(scale)) {
        mark.mark(scale);
        ++count;
        internal = scale;
      }
    } else if (!member->all_open_links_flagged()) {
      zrv2_sets::for_all_links(member, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (zrv2_sets::is_skipped(d) || mark.is_marked(d)) return;
        mark.mark(d);
        // Counted before it is sorted, so a constraint that fits none of the roles below still
        // raises the count.
        ++count;
        const bool within = d->is_within_one_set_2() != 0;
        const bool help_coincidence = d->kind == COINCIDENT && far_is_point(link) && has_free_help_point(d, link);
        // The order of these tests matters. A one-directional stretch can change an angle between
        // members, so in a uni-scalable set that angle is a size source. Uniform scaling keeps
        // angles, so the scalable set takes an angular constraint as a rotation source before it
        // looks for sizes.
        if (uni && within) {
          size = d;
        } else if (is_angular_kind(d->kind)) {
          angle = link;
        } else if (!uni && within) {
          size = d;
        } else if (help_coincidence) {
          position = link;
        } else if (!uni && identity_position == nullptr && d->test_flag(ZRV2_d_node::kIdentity) && far_is_point(link)) {
          identity_position = link;
        }
      });
    }
    zrv2_sets::for_open_value_links(member, [&](ZRV2_ap_node* link) {
      ZRV2_v_node* const v = link->node();
      if (v == nullptr || mark.is_marked(v)) return;
      mark.mark(v);
      ++count;
      size = v;
    });
  });
  // A coincidence through a free help point takes precedence; the first identity with a point is
  // used only when there is none.
  if (position == nullptr) position = identity_position;
  if (internal_dimension != nullptr) *internal_dimension = internal;
  if (size_source != nullptr) *size_source = size;
  if (angle_source != nullptr) *angle_source = angle;
  if (position_source != nullptr) *position_source = position;
  return count;
}

// ---- Single computations ----

int ZRV2_non_rigid_set::scale_from_member_value(ZRV2_v_node* source, double* factor) {
  if (source == nullptr || factor == nullptr) return 0;
  double m = 0.0;
  if (source->measure_value(&m) == 0) return 0;
  // A constraint compares magnitudes, while a plain value node keeps the sign of the ratio.
  if (ZRV2_d_node* const d = source->to_d_node(); d != nullptr)
    return zrv2_scale_from_constraint_values(d->required_value(), m, linear_resolution(), size_tolerance(), factor);
  return zrv2_scale_from_value_node(source->required_value(), m, linear_resolution(), factor);
}

// Measures the dimension directly between its two end geometries and takes the ratio of the
// magnitudes. Equality is tested before the zero test, so a zero dimension that is already met
// gives 1 and does not fail.
int ZRV2_non_rigid_set::scale_from_internal_dimension(ZRV2_d_node* d, double* factor) {
  if (d == nullptr || factor == nullptr) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  double m = 0.0;
  if (geometry_of(a) == nullptr || geometry_of(b) == nullptr ||
      !zrv2_measure_dimension_value(m, geometry_of(a), geometry_of(b), d->dimension_data(), zrv2_d_node_sense(d, 0), 0,
                                    0.0))
    return 0;
  const double v = d->required_value();
  if (std::fabs(std::fabs(m) - std::fabs(v)) < size_tolerance()) {
    *factor = 1.0;
    return 1;
  }
  if (std::fabs(m) < linear_resolution()) return 0;
  *factor = std::fabs(v) / std::fabs(m);
  return 1;
}

// Lets a resolve record turn the member's geometry to the required angle against the far geometry,
// then reads the rotation off the resulting transform. The output is zeroed before the other
// checks, so it holds 0 when one of them fails.
int ZRV2_non_rigid_set::rotation_from_angle(ZRV2_h_node* link, double* rotation) {
  if (rotation == nullptr) return 0;
  *rotation = 0.0;
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  ZRV2_g_node* const far = zrv2_walk::far_node(link);
  if (d == nullptr || far == nullptr || geometry_of(link->owner_node()) == nullptr || geometry_of(far) == nullptr)
    return 0;
  int measured = 0;
  double value = 0.0;
  if (d->target_value(&measured, &value) == 0) return 0;
  // The record is given the member's geometry first, whichever end of the constraint it is, so it
  // has to be told whether that matches the constraint's own order.
  const int a_first = d->first_end_node() == link->owner_node() ? 1 : 0;
  ZRV2_resolve_record record(geometry_of(link->owner_node()), geometry_of(far), d->dimension_data(), a_first, value,
                             nullptr);
  ZRV2_transform_2d t;
  if (record.rotate_to_angle(t, nullptr) == 0) return 0;
  *rotation = t.rotation_angle(angular_resolution());
  return 1;
}

// Rotation and scale move the member's point before the translation acts, so the translation must
// carry that moved image to the far point. For p = (1, 0), a quarter turn that takes it to (0, 1),
// factor 2 and far point (5, 5), the image is (0, 2) and the translation (5, 3).
int ZRV2_non_rigid_set::translation_from_coincidence(ZRV2_h_node* link, double rotation, double factor,
                                                     ZRV2_vector_2d* translation) {
  if (translation == nullptr) return 0;
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  ZRV2_g_node* const far = zrv2_walk::far_node(link);
  ZRV2_g_node* const member = link != nullptr ? link->owner_node() : nullptr;
  if (d == nullptr || far == nullptr || geometry_of(member) == nullptr || geometry_of(far) == nullptr) return 0;
  V p;
  if (d->test_flag(ZRV2_d_node::kIdentity)) {
    p = ref_point(member);
  } else {
    // Coincidence through a help point: the member's point at the help point's parameter. The
    // transform applied afterwards rotates by r and scales by f, so both act here as well.
    if (d->help_point_object(link) == nullptr) return 0;
    p = ref_point(member);
    d->measurement_point_on(member, &p, 0);
  }
  const V q = ref_point(far);
  ZRV2_transform_2d t0;
  t0.set_rotation(rotation);
  t0.scale_about_origin(factor);
  V image = p;
  t0.apply_exact(image);
  *translation = V(q.x - image.x, q.y - image.y);
  return 1;
}

// ---- Closed-form solve ----

int ZRV2_non_rigid_set::evaluate_constraints(evaluate_record& record) {
  if (record.argument != 0) mark_modified();
  // While the choice is -1 the set is only marked UNDER_DEF and reported as done, without a solve;
  // resolve() sets it to 0 for a set resolved in place.
  if (solution_choice == -1) {
    set_status(UNDER_DEF, 0);
    return 1;
  }
  update_set_origin();
  if (solve_scale_closed_form(record, 0) == 0) return 0;
  set_status(UNDER_DEF, 0);
  lower_evaluation_level(1);
  mark_under_defined();
  return 1;
}

// If the option does not put the scaling centre at the origin and the centre is a free node with
// support mode 0, the solve is first tried with the centre held, against a twin of the sole fixed
// member. When that attempt does not succeed, the ordinary solve with centre_held 0 follows.
int ZRV2_non_rigid_set::solve_scale_closed_form(evaluate_record& record, int /*centre_held*/) {
  ZRV2_g_node* const centre = scaling_centre_node;
  if (zrv2_option(context, ZRV2_option_table::SCALING_CENTRE) != ZRV_OP_SCALING_CENTRE_ORIGIN && centre != nullptr &&
      centre->fixity == kFixityFree && centre->support_mode() == 0) {
    const int remembered = centre->fixity;
    // Holding the centre is temporary. The fixed members are recounted after this change and again
    // after the fixity is put back, so that the count matches it both times.
    centre->fixity = kFixityFixed;
    count_fixed_members();
    int solved = 0;
    if (ZRV2_g_node* const sole = sole_fixed_member(); sole != nullptr) {
      ZRV2_idimension_system* const system = dimension_system();
      zrv2_fixed_member_twin twin(sole, system != nullptr ? &system->unknown_list : nullptr,
                                  system != nullptr ? system->kit_made_list : nullptr);
      if (twin.twin != nullptr) {
        ZRV2_stack<ZRV2_h_node> to_twin;
        // The links to the twin are collected first and deactivated afterwards, so the walk over
        // the open links is not disturbed.
        zrv2_sets::for_open_links(centre, [&](ZRV2_h_node* link) {
          if (link->partner != nullptr && link->partner->owner_solving_node() == twin.twin) to_twin.push(link);
        });
        while (ZRV2_h_node* const link = to_twin.pop()) link->deactivate();
        solved = solve_scale(record, 1);
      }
    }
    // The twin's scope has ended by now, so it is gone before the centre gets its own fixity back.
    centre->fixity = remembered;
    count_fixed_members();
    if (solved != 0) return 1;
  }
  const int result = solve_scale(record, 0);
  if (kind() == kGKindUniScalableSet && result != 0) {
    ZRV2_geometry* const g = geometry_of(this);
    const double f = g != nullptr ? zrv2_current_scale_factor(g) : 1.0;
    // A negative factor mirrors the set along its scaling direction and passes only if the context
    // allows it; a null context counts as not allowing it.
    if (f < 0.0 && (context == nullptr || context->allow_negative_scaling == 0)) return 0;
    if (std::fabs(f) < smallest_scale()) return 0;
  }
  return result;
}

// Solves scale, rotation and translation directly for certain combinations of sources and hands
// the others to the subdiagram. One size and one angle (n = 2) are solved here; two sizes also
// give n = 2 but no angle or position, so they go to the subdiagram.
int ZRV2_scalable_set_g_node::solve_scale(evaluate_record& record, int centre_held) {
  ZRV2_d_node* internal = nullptr;
  ZRV2_v_node* size = nullptr;
  ZRV2_h_node* angle = nullptr;
  ZRV2_h_node* position = nullptr;
  int n = collect_scale_sources(&internal, &size, &angle, &position);
  ZRV2_v_node* set_value = nullptr;
  n += count_scale_values(&set_value);
  // Nothing acts on the set, so it stays as it is and counts as solved.
  if (n == 0) return 1;
  const bool size_type = internal != nullptr || size != nullptr || set_value != nullptr;
  ZRV2_d_node* const position_d = zrv2_walk::constraint_of(position);
  const bool help_position = position_d != nullptr && !position_d->test_flag(ZRV2_d_node::kIdentity);
  bool closed = false;
  if (n == 1) closed = size_type || angle != nullptr || position != nullptr;
  else if (n == 2) closed = (size_type && angle != nullptr) || (position != nullptr && (angle != nullptr || size_type));
  else if (n == 3) closed = angle != nullptr && position != nullptr && (size_type || help_position);
  if (!closed) return solve_by_subdiagram(record, centre_held);

  // The closed cases leave at most one of the three size roles filled, so at most one of the steps
  // below sets f; without a size it stays 1.
  double f = 1.0;
  if (set_value != nullptr) f = set_value->required_value();
  if (size != nullptr && scale_from_member_value(size, &f) == 0) {
    record.permit = 0;
    return 0;
  }
  if (internal != nullptr && scale_from_internal_dimension(internal, &f) == 0) {
    record.permit = 0;
    return 0;
  }
  if (std::fabs(f) < smallest_scale()) return 0;
  double r = 0.0;
  if (angle != nullptr && rotation_from_angle(angle, &r) == 0) return 0;
  V t;
  // The translation comes last because it depends on both r and f.
  if (position != nullptr && translation_from_coincidence(position, r, f, &t) == 0) return 0;
  ZRV2_transform_2d transform;
  if (std::fabs(r) > angular_resolution()) transform.set_rotation(r);
  if (std::fabs(f - 1.0) > angular_resolution()) transform.scale_about_origin(f);
  if (support_mode() != 0 && centre_held == 0) {
    // Rotation and scale act about the origin and would carry the scaling centre along; the
    // translation brings it back to z, shifted by t. With z = (2, 0), f = 3, no rotation and t
    // zero, the image is (6, 0) and the translation (-4, 0).
    const V z = scaling_centre_node != nullptr ? ref_point(scaling_centre_node) : V();
    V image = z;
    transform.apply_exact(image);
    transform.translate(V(z.x + t.x - image.x, z.y + t.y - image.y));
  } else if (t.x != 0.0 || t.y != 0.0) {
    transform.translate(t);
  }
  accumulate_transform(transform);
  return 1;
}

// The closed form covers one case, a single internal dimension and nothing else. With no source
// the set stays as it is; any other mix goes to the subdiagram.
int ZRV2_uni_scalable_set_g_node::solve_scale(evaluate_record& record, int centre_held) {
  ZRV2_d_node* internal = nullptr;
  ZRV2_v_node* size = nullptr;
  ZRV2_h_node* angle = nullptr;
  ZRV2_h_node* position = nullptr;
  int n = collect_scale_sources(&internal, &size, &angle, &position);
  n += count_scale_values(nullptr);
  if (n == 0) return 1;
  if (n != 1 || internal == nullptr) return solve_by_subdiagram(record, centre_held);
  if (size != nullptr || angle != nullptr || position != nullptr) return 0;
  double s = 1.0;
  if (stretch_for_dimension(internal, &s) == 0) return 0;
  // Only the magnitude is tested here; solve_scale_closed_form() decides about the sign.
  if (std::fabs(s) < smallest_scale()) return 0;
  const V z = scaling_centre_node != nullptr ? ref_point(scaling_centre_node) : V();
  const V u = scaling_direction();
  ZRV2_transform_2d transform;
  // Stretches along u only and about the scaling centre, which therefore stays where it is.
  transform.stretch_about(z, ZRV2_direction_2d(u.x, u.y, 1), s);
  accumulate_transform(transform);
  return 1;
}

// ---- Stretches of the uni-scalable set ----

int ZRV2_uni_scalable_set_g_node::stretch_for_dimension(ZRV2_d_node* d, double* factor) {
  if (d == nullptr) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  const int ka = a->kind(), kb = b->kind();
  // Only POINT and LINE ends are stretched in closed form; other pairs fail here and the set is
  // left to the subdiagram solve or stays unresolved.
  if ((ka != kGKindPoint && ka != kGKindLine) || (kb != kGKindPoint && kb != kGKindLine)) return 0;
  // Works on the kind values, 0 for a point and 1 for a line: a point with a line gives 1 in
  // either order. The test above is needed because other kinds could add up to the same sums.
  switch (ka + kb) {
    case 0:
      return stretch_for_point_distance(d, factor);
    case 1:
      return stretch_for_line_distance(d, factor);
    case 2:
      return stretch_for_angle(d, factor);
    default:
      return 0;
  }
}

int ZRV2_uni_scalable_set_g_node::stretch_for_point_distance(ZRV2_d_node* d, double* factor) {
  double m = 0.0;
  if (d == nullptr || d->measure_value(&m) == 0) return 0;
  // Magnitudes are passed because the pure function rejects values below lin, negative ones
  // included.
  return zrv2_stretch_for_point_distance(ref_point(d->first_end_node()), ref_point(d->second_end_node()),
                                         scaling_direction(), std::fabs(d->required_value()), std::fabs(m),
                                         linear_resolution(), size_tolerance(), factor);
}

namespace {

// The signed distance of the point geometry from the line geometry (positive on the side of the
// line's normal).
bool signed_point_line_distance(ZRV2_g_node* a, ZRV2_g_node* b, double* out) {
  if (a == nullptr || b == nullptr) return false;
  // The ends may come in either order. The kinds are tested after the choice, so two lines or two
  // points fail, and the output is then not written.
  ZRV2_g_node* const line = a->kind() == kGKindLine ? a : b;
  ZRV2_g_node* const point = line == a ? b : a;
  if (line->kind() != kGKindLine || point->kind() != kGKindPoint) return false;
  V offset;
  V::difference(ref_point(point), offset, ref_point(line));
  *out = V::dot(offset, perp(ref_direction(line)));
  return true;
}

}  // namespace

int ZRV2_uni_scalable_set_g_node::stretch_for_line_distance(ZRV2_d_node* d, double* factor) {
  double m = 0.0;
  if (d == nullptr || d->measure_value(&m) == 0) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  // Relies on stretch_for_dimension() having made sure that both ends exist and that exactly one
  // of them is a line.
  ZRV2_g_node* const line = a->kind() == kGKindLine ? a : b;
  ZRV2_g_node* const point = line == a ? b : a;
  // The signed target distance is measured between the ends of the renormalised constraint, so
  // without such a constraint the stretch fails.
  ZRV2_d_node* const target = d->get_renormalised_node_2();
  double e = 0.0;
  if (target == nullptr || !signed_point_line_distance(target->first_end_node(), target->second_end_node(), &e))
    return 0;
  return zrv2_stretch_for_line_distance(ref_point(line), ref_direction(line), ref_point(point), scaling_direction(),
                                        d->required_value(), m, e, linear_resolution(), angular_resolution(),
                                        size_tolerance(), factor);
}

int ZRV2_uni_scalable_set_g_node::stretch_for_angle(ZRV2_d_node* d, double* factor) {
  double m = 0.0;
  if (d == nullptr || d->measure_value(&m) == 0) return 0;
  // The wanted angle is read from the directions of the renormalised constraint's ends, not worked
  // out from required_value(), which only serves the test for an angle already met.
  ZRV2_d_node* const target = d->get_renormalised_node_2();
  if (target == nullptr || target->first_end_node() == nullptr || target->second_end_node() == nullptr) return 0;
  const double rel = zrv2_relative_tolerance(context);
  return zrv2_stretch_for_angle(ref_direction(d->first_end_node()), ref_direction(d->second_end_node()),
                                ref_direction(target->first_end_node()), ref_direction(target->second_end_node()),
                                scaling_direction(), d->required_value(), m, angular_resolution(), rel, factor);
}

// ---- Subdiagram solve ----

void ZRV2_non_rigid_set::park_loose_members() {
  // Members still parked from an earlier call go back first, so that the order saved below covers
  // the full list and the old array is released.
  restore_parked_members();
  const int count = zrv2_sets::member_count(this);
  if (count == 0) return;
  parked_order = new ZRV2_g_node*[static_cast<std::size_t>(count)];
  parked_order_count = 0;
  // The order is saved because parking changes the list; both loops below run over this copy, and
  // restore_parked_members() rebuilds the list from it.
  for_each_member(this, [&](ZRV2_g_node* m) { parked_order[parked_order_count++] = m; });
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  for (int i = 0; i < parked_order_count; ++i) {
    ZRV2_g_node* const m = parked_order[i];
    if (!m->has_dependent_shape()) continue;
    bool has_internal_dimension = false;
    zrv2_sets::for_all_links(m, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->is_set_internal_dimension() != 0) has_internal_dimension = true;
    });
    // The first pass keeps the tangent partners of a member with dependent shape in the set, but
    // only while that member itself has an open unflagged constraint or an internal dimension.
    if (m->all_open_constraints_flagged() && !has_internal_dimension) continue;
    m->mark_tangent_partners(mark);
  }
  for (int i = 0; i < parked_order_count; ++i) {
    ZRV2_g_node* const m = parked_order[i];
    // The second pass parks a member only if it is unmarked, has no open unflagged link and
    // carries no set-internal dimension.
    if (mark.is_marked(m) || !m->all_open_links_flagged()) continue;
    bool has_internal_dimension = false;
    zrv2_sets::for_all_links(m, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->is_set_internal_dimension() != 0) has_internal_dimension = true;
    });
    if (!has_internal_dimension) m->move_to_list(parked_members, nullptr);
  }
}

// Does nothing when no order is saved, which is also the state it leaves behind, so
// solve_by_subdiagram() can call it for either kind of set. It frees the array of pointers, not
// the members.
void ZRV2_non_rigid_set::restore_parked_members() {
  if (parked_order == nullptr) return;
  // Fewer members than saved means that some were parked. For A, B, C with B parked, A and C are
  // moved out too; then C, B and A are filed at the head in turn, which gives A, B, C again.
  if (members != nullptr && parked_members != nullptr && zrv2_sets::member_count(this) < parked_order_count) {
    while (members->head != nullptr) static_cast<ZRV2_g_node*>(members->head)->move_to_list(parked_members, nullptr);
    // move_to_list files at the head: the remembered members go back last first.
    for (int i = parked_order_count - 1; i >= 0; --i) parked_order[i]->move_to_list(members, nullptr);
  }
  delete[] parked_order;
  parked_order = nullptr;
  parked_order_count = 0;
}

// Only a scalable set parks its loose members for the solve. The subdiagram lives in a block of
// its own, so it is gone before the members come back, and they come back whatever the result is.
int ZRV2_non_rigid_set::solve_by_subdiagram(evaluate_record& record, int centre_held) {
  const bool scalable = kind() == kGKindScalableSet;
  if (scalable) park_loose_members();
  int result = 0;
  {
    ZRV2_scalable_set_subdiagram subdiagram(this, centre_held, context, global_data);
    result = subdiagram.solve(record.second_pass, record.argument);
  }
  restore_parked_members();
  ZRV2_geometry* const g = geometry_of(this);
  // Only 2 counts as solved. The set's current transform is then passed on to the members, or the
  // identity if the set has no geometry.
  if (result == 2) {
    ZRV2_transform_2d current;
    if (g != nullptr) g->current_transform(current);
    push_transform_to_members(current);
    return 1;
  }
  // With result 1 the members of a uni-scalable set receive the identity, and the solve still
  // reports failure.
  if (!scalable && result == 1) {
    ZRV2_transform_2d identity;
    push_transform_to_members(identity);
  }
  return 0;
}
