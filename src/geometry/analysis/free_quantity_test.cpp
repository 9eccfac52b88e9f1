/*
 * Compares a geometry, or a group of them, between the current solve phase and a comparison phase
 * and reports what differs as under-defined flags. The constructor takes one of two paths and
 * stores the flags. A single geometry has its quantities read in both phases and compared. A group
 * first gets a candidate transform, from a curve member if possible, else from reference points,
 * lines and sizes; it must fit the members before its turn, scale and fixed point choose the
 * flags. The same getters serve both phases, so comparison values have to be read while a scoped
 * phase guard is alive.
 */
#include "geometry/analysis/free_quantity_test.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/values/scale_trf_base.h"
#include "geometry/analysis/point_pair_transforms.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

constexpr int kPosition = ZRV_POSITION_UNDERDEFINED;  // 16
constexpr int kAngle = ZRV_ANGLE_UNDERDEFINED;        // 8
constexpr int kRigidAngle = ZRV_G_SUPPORTS_RIGID_ANGLE_UNDERDEFINED;
constexpr int kRigidPosition = ZRV_G_SUPPORTS_RIGID_POSITION_UNDERDEFINED;
constexpr int kScalableScale = ZRV_G_SUPPORTS_SCALABLE_SCALE_UNDERDEFINED;
constexpr int kScalableAngle = ZRV_G_SUPPORTS_SCALABLE_ANGLE_UNDERDEFINED;
constexpr int kScalablePosition = ZRV_G_SUPPORTS_SCALABLE_POSITION_UNDERDEFINED;
constexpr int kOffset = ZRV_OFFSET_DISTANCE_UNDERDEFINED;  // 2048

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_curve_kind;
using zrv2_kinds::is_offset_kind;

// Turns d by the transform's rotation alone, without scale or translation. A positive s turns
// clockwise: with c = 0 and s = 1, (1, 0) becomes (0, -1).
V rotated(const ZRV2_transform_2d& t, const V& d) { return V(t.c * d.x + t.s * d.y, t.c * d.y - t.s * d.x); }

// Reference point of a member in the phase that is current: points, circle and ellipse centres, lines
// intersected with the reference line.
bool reference_point_now(ZRV2_geometry* g, ZRV2_geometry* line, V& out) {
  const int kind = g->kind();
  if (kind == POINT) {
    g->point_position(out, 1);
    return true;
  }
  if (is_circle_kind(kind)) {
    g->circle_center(out, 1);
    return true;
  }
  if (kind == ELLIPSE) {
    g->ellipse_center(out, 1);
    return true;
  }
  if (kind == LINE && line != nullptr && line != g && line->kind() == LINE) {
    return g->intersect_reference_lines(line, &out);
  }
  return false;
}

double first_factor(const ZRV2_transform_2d& t) { return t.has_no_scale() ? 1.0 : t.scale_part().first_factor(); }
double second_factor(const ZRV2_transform_2d& t) { return t.has_no_scale() ? 1.0 : t.scale_part().second_factor(); }

double major_or_radius(ZRV2_geometry* g) {
  return g->kind() == ELLIPSE ? g->ellipse_major_radius(1) : g->circle_radius(1);
}

}  // namespace

// Phases 2 and 5 map to themselves, so a test started in one of them reads the same phase twice.
int zrv2_comparison_phase(int phase) { return (phase == 4 || phase == 5 || phase == 8) ? 5 : 2; }

// The current point is read first because the guard switches the phase for the rest of the scope.
// If the second read fails, current is already written, so callers must go by the return value.
bool ZRV2_geometry::reference_point_in_both_phases(ZRV2_geometry* reference_line, V& current, V& other) {
  ZRV2_solve_state* state = solve_state;
  if (state == nullptr) return false;
  if (!reference_point_now(this, reference_line, current)) return false;
  ZRV2_scoped_phase guard(zrv2_comparison_phase(state->phase), state, 1);
  return reference_point_now(this, reference_line, other);
}

ZRV2_free_quantity_test::ZRV2_free_quantity_test(ZRV2_solve_state* state, ZRV2_manager_globals* context,
                                                 ZRV2_geometry* geometry, const group_array* group,
                                                 double linear_tolerance, double angular_tolerance)
    : state_(state),
      context_(context),
      geometry_(geometry),
      group_(group),
      linear_tolerance_(linear_tolerance),
      angular_tolerance_(angular_tolerance) {
  result_ = group_ == nullptr ? test_geometry() : test_group();
}

int ZRV2_free_quantity_test::group_count() const { return group_ == nullptr ? 0 : group_->count(); }

ZRV2_geometry* ZRV2_free_quantity_test::member(int i) const { return (*group_)[i]; }

// ---- Single geometry ----

int ZRV2_free_quantity_test::test_geometry() {
  ZRV2_geometry* g = geometry_;
  if (state_ == nullptr || context_ == nullptr || g == nullptr) return 0;
  const double lambda = linear_tolerance_;
  const double alpha = angular_tolerance_;
  const double eps = context_->relative_tolerance;
  const int compare = zrv2_comparison_phase(state_->phase);

  // Reads a value in the comparison phase (a) and then in the current one (b).
  auto both = [&](auto read, auto& a, auto& b) {
    {
      // The inner block ends the guard before the second read; without it both values would come
      // from the comparison phase.
      ZRV2_scoped_phase guard(compare, state_, 1);
      read(a);
    }
    read(b);
  };

  const int kind = g->kind();
  switch (kind) {
    case POINT: {
      V a;
      V b;
      both([&](V& v) { g->point_position(v, 1); }, a, b);
      return V::distance(a, b) > lambda ? kPosition : 0;
    }
    case LINE: {
      V qa, qb, da, db;
      both([&](V& v) { g->line_direction(v, 1); }, da, db);
      both([&](V& v) { g->line_point(v, 1); }, qa, qb);
      // For unit directions the cross product is the sine of the angle between them, and its
      // absolute value makes opposite directions equal. A turned line also counts as moved, so its
      // offset is not measured.
      if (std::fabs(V::cross(da, db)) > alpha) return kAngle | kPosition;
      // The difference equals cross(qa - qb, db), the distance across the line, so a base point
      // that merely slid along it is no change. With db = (1, 0), going from (0, 0) to (5, 0)
      // gives 0, to (5, 2) gives 2.
      return std::fabs(V::cross(qa, db) - V::cross(qb, db)) > lambda ? kPosition : 0;
    }
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      V ca, cb;
      double ra = 0.0, rb = 0.0;
      both([&](V& v) { g->circle_center(v, 1); }, ca, cb);
      both([&](double& r) { r = g->circle_radius(1); }, ra, rb);
      int flags = V::distance(ca, cb) > lambda ? kPosition : 0;
      if (std::fabs(ra - rb) > lambda) flags |= ZRV_RADIUS_UNDERDEFINED;
      return flags;
    }
    case ELLIPSE: {
      V ca, cb, da, db;
      double ma = 0.0, mb = 0.0, na = 0.0, nb = 0.0;
      both([&](V& v) { g->ellipse_center(v, 1); }, ca, cb);
      both([&](V& v) { g->ellipse_direction(v, 1); }, da, db);
      both([&](double& r) { r = g->ellipse_major_radius(1); }, ma, mb);
      both([&](double& r) { r = g->ellipse_minor_radius(1); }, na, nb);
      int flags = 0;
      if (V::distance(ca, cb) > lambda) flags |= kPosition;
      if (std::fabs(V::cross(da, db)) > alpha) flags |= kAngle;
      if (std::fabs(ma - mb) > lambda) flags |= ZRV_MAJOR_RADIUS_UNDERDEFINED;
      if (std::fabs(na - nb) > lambda) flags |= ZRV_MINOR_RADIUS_UNDERDEFINED;
      return flags;
    }
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case SET:
    case RELATIVE_TRANSFORM:
    case SCALABLE_SET:
    case UNI_SCALABLE_SET: {
      ZRV2_transform_2d ta;
      ZRV2_transform_2d tb;
      both([&](ZRV2_transform_2d& t) { g->current_transform(t); }, ta, tb);
      int flags = 0;
      if (std::fabs(ta.rotation_angle(eps) - tb.rotation_angle(eps)) > alpha) {
        flags = kAngle | kPosition;
      } else if (zrv2_hypot(ta.tx - tb.tx, ta.ty - tb.ty) > lambda) {
        flags = kPosition;
      }
      if ((kind == SCALABLE_SET || kind == UNI_SCALABLE_SET) &&
          std::fabs(first_factor(ta) - first_factor(tb)) > alpha) {
        flags |= ZRV_SCALE_UNDERDEFINED;
      }
      return flags;
    }
    case LINEAR_PATTERN: {
      V da, db;
      double va = 0.0, vb = 0.0;
      both([&](V& v) { g->pattern_direction(v, 1); }, da, db);
      both([&](double& x) { x = g->pattern_value(1); }, va, vb);
      int flags = std::fabs(V::cross(da, db)) > alpha ? kAngle : 0;
      if (std::fabs(va - vb) > context_->linear_resolution) flags |= ZRV_PATTERN_VALUE_UNDERDEFINED;
      return flags;
    }
    case CIRCULAR_PATTERN: {
      V ca, cb;
      double va = 0.0, vb = 0.0;
      both([&](V& v) { g->pattern_centre(v, 1); }, ca, cb);
      both([&](double& x) { x = g->pattern_value(1); }, va, vb);
      int flags = V::distance(ca, cb) > lambda ? kPosition : 0;
      if (std::fabs(va - vb) > context_->angular_resolution) flags |= ZRV_PATTERN_VALUE_UNDERDEFINED;
      return flags;
    }
    case PATT2D: {
      std::pair<V, V> da, db;
      std::pair<double, double> va, vb;
      both([&](std::pair<V, V>& d) { g->patt2d_directions(d.first, d.second, 1); }, da, db);
      both([&](std::pair<double, double>& v) { g->patt2d_values(v.first, v.second, 1); }, va, vb);
      int flags = 0;
      if (std::fabs(V::cross(da.first, db.first)) > alpha) flags |= kAngle;
      if (std::fabs(V::cross(da.second, db.second)) > alpha) flags |= ZRV_ANGLE2_UNDERDEFINED;
      if (std::fabs(va.first - vb.first) > lambda) flags |= ZRV_PATTERN_VALUE_UNDERDEFINED;
      if (std::fabs(va.second - vb.second) > lambda) flags |= ZRV_PATTERN_VALUE2_UNDERDEFINED;
      return flags;
    }
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      double a = 0.0, b = 0.0;
      both([&](double& x) { x = g->offset_distance(1); }, a, b);
      int flags = std::fabs(a - b) > lambda ? kOffset : 0;
      ZRV2_geometry* base = g->base_curve();
      // An offset curve depends on its base, so the base's free quantities are merged in through a
      // nested test. The check against g stops a curve that is its own base from recursing without
      // end.
      if (base != nullptr && base != g) {
        ZRV2_free_quantity_test base_test(state_, context_, base, nullptr, lambda, alpha);
        flags |= base_test.result();
      }
      return flags;
    }
    default:
      return 0;
  }
}

// ---- Group ----

int ZRV2_free_quantity_test::test_group() {
  if (state_ == nullptr || context_ == nullptr || group_ == nullptr) return 0;
  const double lambda = linear_tolerance_;
  const double alpha = angular_tolerance_;

  ZRV2_transform_2d t;
  bool offset_changed = false;
  bool found = transform_from_curve(t, offset_changed);
  if (offset_changed) return kOffset;

  if (!found) {
    ZRV2_geometry* line = nullptr;
    ZRV2_geometry* sized = nullptr;
    for (int i = 0; i < group_count(); ++i) {
      ZRV2_geometry* g = member(i);
      if (g == nullptr) continue;
      const int kind = g->kind();
      // The first line or ellipse supplies the direction. The first circle or ellipse of at least
      // lambda supplies the size, since a tiny radius makes a poor divisor. One ellipse may serve
      // as both.
      if (line == nullptr && (kind == LINE || kind == ELLIPSE)) line = g;
      if (sized == nullptr && (is_circle_kind(kind) || kind == ELLIPSE) && major_or_radius(g) >= lambda) sized = g;
    }
    ZRV2_geometry* a = nullptr;
    ZRV2_geometry* b = nullptr;
    choose_reference_pair(line, sized, a, b);

    if (b == nullptr && line == nullptr && sized == nullptr) return kRigidPosition;
    if (a == nullptr && b == nullptr && sized == nullptr && line != nullptr) {
      if (!transform_from_two_lines(t, line)) return kRigidAngle | kRigidPosition;
      found = true;
    } else if (a != nullptr && line != nullptr && b == nullptr) {
      found = transform_from_point_and_direction(t, a, line, sized);
    } else if (sized != nullptr && line == nullptr && b == nullptr) {
      found = transform_from_point_and_size(t, a, line, sized);
    } else if (a != nullptr && b != nullptr) {
      found = transform_from_two_points(t, a, b, line);
    }
    if (!found) return 0;
  }

  // The candidate came from a few members only, so it proves nothing until the others agree; a
  // group whose members moved differently ends here with 0.
  if (!transform_fits_group(t)) return 0;
  if (t.is_identity(alpha, lambda)) return 0;

  const bool rotated = std::fabs(t.rotation_angle(context_->relative_tolerance)) >= alpha;
  const bool scaled = !t.scale_is_identity_within(lambda);
  // A transform that neither turns nor scales but is not the identity is a translation, which
  // leaves no point in place, so a fixed point is sought only in the other cases.
  const bool moves = (rotated || scaled) ? moves_every_reference(t, scaled, rotated) : true;
  // A turn about a member's own centre gives the angle flag without the position flag, since that
  // member's point stays put. A scaling transform reports through the scalable flags and sets none
  // of the rigid ones.
  if (scaled) return kScalableScale | (rotated ? kScalableAngle : 0) | (moves ? kScalablePosition : 0);
  return (rotated ? kRigidAngle : 0) | (moves ? kRigidPosition : 0);
}

// Derives T from the two transform records of one member: T undoes the current placement and then
// applies the comparison placement. The remaining members are not consulted about T here;
// transform_fits_group checks them later.
bool ZRV2_free_quantity_test::transform_from_curve(ZRV2_transform_2d& out, bool& offset_changed) {
  const double lambda = linear_tolerance_;
  const int compare = zrv2_comparison_phase(state_->phase);
  auto both = [&](ZRV2_geometry* g, ZRV2_transform_2d& ta, ZRV2_transform_2d& tb) {
    // The guard is declared after the first read, so ta holds the current phase and tb the
    // comparison phase, the reverse of the order in test_geometry.
    g->current_transform(ta);
    ZRV2_scoped_phase guard(compare, state_, 1);
    g->current_transform(tb);
  };
  offset_changed = false;
  ZRV2_geometry* curve = nullptr;
  for (int i = 0; i < group_count(); ++i) {
    ZRV2_geometry* g = member(i);
    if (g == nullptr) continue;
    const int kind = g->kind();
    if (is_curve_kind(kind)) {
      curve = g;
    } else if (is_offset_kind(kind)) {
      ZRV2_transform_2d ta;
      ZRV2_transform_2d tb;
      both(g, ta, tb);
      if (std::fabs(ta.rc1 - tb.rc1) > lambda || std::fabs(first_factor(ta) - second_factor(tb)) > lambda) {
        offset_changed = true;
        return false;
      }
      curve = g;
    }
  }
  if (curve == nullptr) return false;
  ZRV2_transform_2d ta;
  ZRV2_transform_2d tb;
  both(curve, ta, tb);
  const double fa = first_factor(ta);
  if (fa == 0.0) return false;
  const double k = first_factor(tb) / fa;
  // Cosine and sine of the comparison angle minus the current angle, by the subtraction formulas:
  // records at 75 and 30 degrees give a turn of 45 degrees.
  const double c = tb.s * ta.s + tb.c * ta.c;
  const double s = tb.s * ta.c - ta.s * tb.c;
  if (std::fabs(c * c + s * s - 1.0) > angular_tolerance_) return false;
  const V r = rotated(ZRV2_transform_2d(0.0, 0.0, c, s, V()), V(ta.tx, ta.ty));
  // The translation is what remains after the current one has been turned and scaled: with k = 1
  // and no turn, (1, 2) going to (4, 2) leaves (3, 0).
  zrv2_make_iso_transform(out, V(tb.tx - k * r.x, tb.ty - k * r.y), c, s, k);
  return true;
}

// Keeps a widely spaced pair, as a long baseline makes the derived angle and scale less sensitive
// to rounding. Each later point replaces whichever of a and b is nearer to it, if that beats the
// best squared distance so far. For points at x = 0, 3, 10 and -1 the pair goes 0 and 3, 0 and 10,
// then -1 and 10.
void ZRV2_free_quantity_test::choose_reference_pair(ZRV2_geometry* line, ZRV2_geometry* sized, ZRV2_geometry*& a,
                                                    ZRV2_geometry*& b) {
  const double lambda = linear_tolerance_;
  a = nullptr;
  b = nullptr;
  V pa, pb, x;
  double best = 0.0;
  for (int i = 0; i < group_count(); ++i) {
    ZRV2_geometry* g = member(i);
    if (g == nullptr || !reference_point_now(g, line, x)) continue;
    if (a == nullptr) {
      a = g;
      pa = x;
      // With a direction or a size missing, the search ends at one point; b stays null, and the
      // branches in test_group rely on that.
      if (line == nullptr || sized == nullptr) return;
      continue;
    }
    if (b == nullptr) {
      if (std::fabs(x.x - pa.x) < lambda && std::fabs(x.y - pa.y) < lambda) continue;
      b = g;
      pb = x;
      best = V::length_squared(V(pb.x - pa.x, pb.y - pa.y));
      continue;
    }
    const double to_a = V::length_squared(V(x.x - pa.x, x.y - pa.y));
    const double to_b = V::length_squared(V(x.x - pb.x, x.y - pb.y));
    if (to_a > to_b && to_a > best) {
      b = g;
      pb = x;
      best = to_a;
    } else if (to_b >= to_a && to_b > best) {
      a = g;
      pa = x;
      best = to_b;
    }
  }
}

// Comparison size over current size, the direction in which the fitted transforms work: a radius
// of 2 that becomes 3 gives 1.5. A missing member or a zero current size gives 1, meaning no
// scaling; a zero comparison size gives 0, which callers treat as rigid.
double ZRV2_free_quantity_test::ratio_of_sizes(ZRV2_geometry* sized) {
  if (sized == nullptr) return 1.0;
  const double current = major_or_radius(sized);
  double other = 0.0;
  {
    ZRV2_scoped_phase guard(zrv2_comparison_phase(state_->phase), state_, 1);
    other = major_or_radius(sized);
  }
  return current == 0.0 ? 1.0 : other / current;
}

bool ZRV2_free_quantity_test::transform_from_point_and_direction(ZRV2_transform_2d& out, ZRV2_geometry* a,
                                                                 ZRV2_geometry* line, ZRV2_geometry* sized) {
  V pa, pb, da, db;
  if (a == nullptr || line == nullptr || !a->reference_point_in_both_phases(line, pa, pb)) return false;
  auto direction = [&](V& d) {
    if (line->kind() == ELLIPSE) {
      line->ellipse_direction(d, 1);
    } else {
      line->line_direction(d, 1);
    }
  };
  direction(da);
  {
    ZRV2_scoped_phase guard(zrv2_comparison_phase(state_->phase), state_, 1);
    direction(db);
  }
  const double k = ratio_of_sizes(sized);
  if (k == 0.0 || std::fabs(k - 1.0) < linear_tolerance_) {
    zrv2_rigid_transform_from_lines(out, pa, da, pb, db);
  } else {
    zrv2_iso_transform_from_point_directions(out, pa, da, pb, db, k);
  }
  return true;
}

// A circle tells nothing about rotation, so the result has none. An ellipse carries a direction
// that this form could not represent, and is refused.
bool ZRV2_free_quantity_test::transform_from_point_and_size(ZRV2_transform_2d& out, ZRV2_geometry* a,
                                                            ZRV2_geometry* line, ZRV2_geometry* sized) {
  if (a == nullptr || sized == nullptr || sized->kind() == ELLIPSE) return false;
  V pa, pb;
  if (!a->reference_point_in_both_phases(line, pa, pb)) return false;
  const double k = ratio_of_sizes(sized);
  if (k == 0.0 || std::fabs(k - 1.0) < linear_tolerance_) {
    out = ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, V(pb.x - pa.x, pb.y - pa.y));
  } else {
    // Solves k * pa + t = pb for t: pa = (2, 0), pb = (5, 0) and k = 1.5 give t = (2, 0).
    zrv2_make_iso_transform(out, V(pb.x - k * pa.x, pb.y - k * pa.y), 1.0, 0.0, k);
  }
  return true;
}

// Handles parallel lines, which offer no intersection to use as a point. A point on the first line
// and its foot on a second one form a pair in each phase; the pairs supply the turn and the gaps
// decide whether there is a scale. Sliding along the lines cannot be recovered this way, but the
// fit test does not measure it for lines either.
bool ZRV2_free_quantity_test::transform_from_two_lines(ZRV2_transform_2d& out, ZRV2_geometry* line) {
  const double lambda = linear_tolerance_;
  V q;
  line->line_point(q, 1);
  ZRV2_geometry* other = nullptr;
  for (int i = 0; i < group_count(); ++i) {
    ZRV2_geometry* g = member(i);
    if (g == nullptr || g == line || g->kind() != LINE) continue;
    V p, u;
    g->line_point(p, 1);
    g->line_direction(u, 1);
    if (std::fabs(V::cross(V(q.x - p.x, q.y - p.y), u)) >= lambda) other = g;
  }
  if (other == nullptr) return false;
  auto foot = [](ZRV2_geometry* m, const V& x) {
    V p, u;
    m->line_point(p, 1);
    m->line_direction(u, 1);
    const double along = V::dot(V(x.x - p.x, x.y - p.y), u);
    return V(p.x + along * u.x, p.y + along * u.y);
  };
  const V f = foot(other, q);
  V q2, f2;
  {
    ZRV2_scoped_phase guard(zrv2_comparison_phase(state_->phase), state_, 1);
    line->line_point(q2, 1);
    f2 = foot(other, q2);
  }
  const double d1 = V::distance(q, f);
  const double d2 = V::distance(q2, f2);
  if (d1 < lambda || d2 < lambda) return false;
  if (std::fabs(d1 - d2) < lambda) {
    zrv2_rigid_transform_from_point_pairs(out, q, f, q2, f2);
  } else {
    zrv2_iso_transform_from_point_pairs(out, q, f, q2, f2);
  }
  return true;
}

bool ZRV2_free_quantity_test::transform_from_two_points(ZRV2_transform_2d& out, ZRV2_geometry* a, ZRV2_geometry* b,
                                                        ZRV2_geometry* line) {
  V pa, pa2, pb, pb2;
  if (!a->reference_point_in_both_phases(line, pa, pa2) || !b->reference_point_in_both_phases(line, pb, pb2)) {
    return false;
  }
  const double d1 = V::distance(pa, pb);
  const double d2 = V::distance(pa2, pb2);
  if (d1 < linear_tolerance_ || d2 < linear_tolerance_) return false;
  if (std::fabs(d1 - d2) < linear_tolerance_) {
    zrv2_rigid_transform_from_point_pairs(out, pa, pb, pa2, pb2);
  } else {
    zrv2_iso_transform_from_point_pairs(out, pa, pb, pa2, pb2);
  }
  return true;
}

// Checks the candidate member by member and stops at the first misfit. Several checks may apply to
// one member: an ellipse is tested for its centre, its axis and both radii.
bool ZRV2_free_quantity_test::transform_fits_group(const ZRV2_transform_2d& t) {
  const double lambda = linear_tolerance_;
  const double alpha = angular_tolerance_;
  const double eps = context_->relative_tolerance;
  if (!t.has_no_scale() && t.scale_part().first_factor() == 0.0) return false;
  const double k = first_factor(t);
  const int compare = zrv2_comparison_phase(state_->phase);

  auto apply = [&](V p) {
    t.apply_to_point(p, eps);
    return p;
  };
  // Compares ratios rather than lengths: with k = 2 a radius going from 3 to 6 fits. A zero size
  // has no ratio and fits only if it stays zero.
  auto size_fits = [&](double r, double r2) { return r == 0.0 ? r2 == 0.0 : std::fabs(k - r2 / r) <= lambda; };

  for (int i = 0; i < group_count(); ++i) {
    ZRV2_geometry* g = member(i);
    if (g == nullptr) continue;
    const int kind = g->kind();
    if (kind == POINT || is_circle_kind(kind) || kind == ELLIPSE) {
      V now, other;
      reference_point_now(g, nullptr, now);
      {
        ZRV2_scoped_phase guard(compare, state_, 1);
        reference_point_now(g, nullptr, other);
      }
      if (V::distance(apply(now), other) > lambda) return false;
    }
    if (kind == LINE || kind == ELLIPSE) {
      V d, d2, p, p2;
      if (kind == LINE) {
        g->line_direction(d, 1);
        g->line_point(p, 1);
        ZRV2_scoped_phase guard(compare, state_, 1);
        g->line_direction(d2, 1);
        g->line_point(p2, 1);
      } else {
        g->ellipse_direction(d, 1);
        ZRV2_scoped_phase guard(compare, state_, 1);
        g->ellipse_direction(d2, 1);
      }
      if (std::fabs(V::cross(rotated(t, d), d2)) > alpha) return false;
      if (kind == LINE) {
        const V moved = apply(p);
        // Only the distance across the line counts, because the base point may lie anywhere along
        // it.
        if (std::fabs(V::cross(V(moved.x - p2.x, moved.y - p2.y), d2)) > lambda) return false;
      }
    }
    if (is_circle_kind(kind) || kind == ELLIPSE) {
      double r = 0.0, r2 = 0.0, m = 0.0, m2 = 0.0;
      if (kind == ELLIPSE) {
        r = g->ellipse_major_radius(1);
        m = g->ellipse_minor_radius(1);
        ZRV2_scoped_phase guard(compare, state_, 1);
        r2 = g->ellipse_major_radius(1);
        m2 = g->ellipse_minor_radius(1);
      } else {
        r = g->circle_radius(1);
        ZRV2_scoped_phase guard(compare, state_, 1);
        r2 = g->circle_radius(1);
      }
      if (!size_fits(r, r2)) return false;
      if (kind == ELLIPSE && !size_fits(m, m2)) return false;
    }
    if (is_curve_kind(kind) || is_offset_kind(kind)) {
      ZRV2_transform_2d now;
      ZRV2_transform_2d other;
      g->current_transform(now);
      {
        ZRV2_scoped_phase guard(compare, state_, 1);
        g->current_transform(other);
      }
      ZRV2_transform_2d q;
      ZRV2_transform_2d::compose(t, q, now, alpha, eps);
      if (std::fabs(q.c - other.c) > alpha) return false;
      if (zrv2_hypot(q.tx - other.tx, q.ty - other.ty) > lambda) return false;
      if (std::fabs(first_factor(q) - first_factor(other)) > lambda) return false;
      if (std::fabs(second_factor(q) - second_factor(other)) > lambda) return false;
    }
  }
  return true;
}

// Finds the point that t leaves in place and asks whether a member's position or centre sits
// there; if so, the group can turn or scale about it without that member moving. The fixed point p
// solves k * R * p + T = p, with R the rotation applied by the helper rotated().
bool ZRV2_free_quantity_test::moves_every_reference(const ZRV2_transform_2d& t, bool scaled, bool rotated_flag) {
  // Raises the stored tolerance for good, so a later call on this object starts from the larger
  // value.
  if (context_->linear_resolution > linear_tolerance_) linear_tolerance_ = context_->linear_resolution;
  const double eps = context_->relative_tolerance;
  const V v(-t.tx, -t.ty);
  const double c = t.c;
  const double s = t.s;
  V fixed;
  if (scaled) {
    const double k = first_factor(t);
    // m is the negated determinant of k * R - I, that is -((k - 1)^2 + 2k(1 - c)). For a positive
    // k it nears zero only as the scale nears 1 and the turn nears zero, where dividing by it
    // would blow up.
    const double m = 2.0 * k * c - k * k - 1.0;
    if (std::fabs(m) < eps || !rotated_flag) {
      if (k == 1.0) return true;  // a pure translation has no fixed point
      fixed = V(v.x / (k - 1.0), v.y / (k - 1.0));
    } else {
      // Cramer's rule on the 2 by 2 system. For k = 2, c = 0, s = 1 and T = (5, 0), m is -5 and
      // the fixed point is (1, -2), which t maps to itself.
      fixed = V((v.x - (v.x * c - v.y * s) * k) / m, (v.y - (v.y * c + v.x * s) * k) / m);
      // Both estimates grow as the turn or the scale comes closer to nothing, where the fixed
      // point is least certain, and the larger one sets the tolerance floor. A factor of 1.0001
      // with a quarter turn gives 8 and 0, so the tolerance becomes at least 1e-6.
      const double w_rotation = c >= 1.0 ? 15.0 : -std::log10(1.0 - c);
      const double w_scale = std::fabs(k - 1.0) > 0.0 ? std::max(0.0, -2.0 * std::log10(std::fabs(k - 1.0))) : 15.0;
      const double raised = std::pow(10.0, std::max(w_rotation, w_scale) - 14.0);
      if (raised > linear_tolerance_) linear_tolerance_ = raised;
    }
  } else {
    // The same equation for k = 1, written with the half-angle tangent because 1 - c would lose
    // digits for small turns. The clamp keeps rounding from pushing s outside the domain of asin.
    // With s = 1, c = 0 and T = (2, 0), d is 2 and the fixed point is (1, -1).
    const double d = 2.0 * std::tan(std::asin(std::max(-1.0, std::min(1.0, s))) / 2.0);
    if (d == 0.0) return true;  // no finite fixed point
    fixed = V(v.x * -0.5 - v.y / d, v.x / d - v.y * 0.5);
  }
  for (int i = 0; i < group_count(); ++i) {
    ZRV2_geometry* g = member(i);
    if (g == nullptr) continue;
    const int kind = g->kind();
    V p;
    if (kind == POINT) {
      g->point_position(p, 1);
    } else if (is_circle_kind(kind)) {
      g->circle_center(p, 1);
    } else if (kind == ELLIPSE || kind == OFFSET_ELLIPSE) {
      g->ellipse_center(p, 1);
    } else {
      // Other kinds are passed over, so a group without a point, circle or ellipse counts as
      // moving.
      continue;
    }
    if (V::distance(p, fixed) <= linear_tolerance_) return false;
  }
  return true;
}
