/*
 * Finds one transform that carries a group of geometries from one solve phase to another and
 * checks it against the transform recorded for each member. Collecting the group picks a point
 * anchor, a direction anchor and a size measure, which keep pointers to the chosen members and no
 * coordinates. The fit reads these three in the phase before and again in the phase after, and
 * builds a translation, a turn and a scale from the differences. Verification then applies both
 * the fitted and the recorded transform to the earlier geometry and compares the images.
 * Collecting must succeed first, since fit and verify answer 0 while valid_ is 0.
 */
#include "resolve/transform_fit.h"

#include <cmath>

#include "foundation/values/direction_2d.h"
#include "foundation/values/scale_trf_base.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// Member i of a node stack in list order (oldest first).
ZRV2_geometry* member(const ZRV2_stack<ZRV2_geometry>& s, std::size_t i) { return s.at(s.count() - 1 - i); }

double lin_of(const ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }
double ang_of(const ZRV2_geometry* g) { return zrv2_angular_resolution(g->context); }

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
double len(const V& a) { return std::sqrt(dot(a, a)); }

// A vector without length gives (1, 0), so callers need no test against division by zero; (3, 4)
// gives (0.6, 0.8).
V unit(const V& v) {
  const double n = len(v);
  return n > 0.0 ? V(v.x / n, v.y / n) : V(1.0, 0.0);
}

V ref_point(ZRV2_geometry* g) {
  V p;
  g->reference_point(p, 1);
  return p;
}

V ref_direction(ZRV2_geometry* g) {
  V d;
  g->reference_direction(d, 1);
  return d;
}

// Foot of the origin on a line.
V origin_foot(ZRV2_geometry* line) {
  V p, d;
  line->line_point(p, 1);
  d = unit(line->line_direction(d, 1));
  // Needs d at unit length. For p = (2, 3) and d = (1, 0), t is 2 and the foot is (0, 3). The foot
  // depends on the line alone, not on which of its points is stored, so it can serve as an anchor.
  const double t = dot(p, d);
  return V(p.x - t * d.x, p.y - t * d.y);
}

// Cross product of two line directions below which the lines count as parallel.
constexpr double kParallelCross = 1e-16;

// Crossing of two lines; false when they are parallel.
bool crossing(ZRV2_geometry* a, ZRV2_geometry* b, V& out) {
  V p1, d1, p2, d2;
  a->line_point(p1, 1);
  a->line_direction(d1, 1);
  b->line_point(p2, 1);
  b->line_direction(d2, 1);
  const double den = cross(d1, d2);
  if (std::fabs(den) < kParallelCross) return false;
  // t counts in lengths of d1, so the directions need not be unit vectors. With p1 = (0, 0), d1 =
  // (1, 0), p2 = (3, -2), d2 = (0, 1), den is 1, t is 3 and the crossing is (3, 0). When the lines
  // are parallel, out is left untouched.
  const double t = cross(minus(p2, p1), d2) / den;
  out = V(p1.x + t * d1.x, p1.y + t * d1.y);
  return true;
}

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_point_or_circle_kind;

// First member of each curve kind, in scan order.
struct CurveFirsts {
  ZRV2_geometry* ellipse = nullptr;
  ZRV2_geometry* parametric = nullptr;
  ZRV2_geometry* spline = nullptr;
  ZRV2_geometry* conic = nullptr;
  ZRV2_geometry* offset_parametric = nullptr;
  ZRV2_geometry* offset_ellipse = nullptr;

  void note(ZRV2_geometry* g) {
    // Points at the field for the kind of g, so the single test at the end keeps the earliest
    // member and ignores later ones of that kind.
    ZRV2_geometry** slot = nullptr;
    switch (g->kind()) {
      case ELLIPSE:
        slot = &ellipse;
        break;
      case PARAMETRIC:
        slot = &parametric;
        break;
      case SPLINE:
        slot = &spline;
        break;
      case CONIC:
        slot = &conic;
        break;
      case OFFSET_PARAMETRIC:
        slot = &offset_parametric;
        break;
      case OFFSET_ELLIPSE:
        slot = &offset_ellipse;
        break;
      default:
        return;
    }
    if (*slot == nullptr) *slot = g;
  }
};

// Kinds that cannot take part in a fit; a single such member makes collect refuse the whole list.
bool rejected_kind(int kind) {
  switch (kind) {
    case SCALABLE_SET:
    case SET:
    case NUMBER:
    case VECTOR:
    case STAR_NODE:
    case LINEAR_PATTERN:
    case CIRCULAR_PATTERN:
    case NOT_GEOMETRY:
    case HXB_LOOP_HUB_NODE:
    case RELATIVE_TRANSFORM:
      return true;
    default:
      return false;
  }
}

// The scale part is read only when the transform has one; without it the factor is 1.
double factor_of(const ZRV2_transform_2d& t) { return t.has_no_scale() ? 1.0 : t.scale_part().factor(); }

}  // namespace

// ---- Anchors ----

void zrv2_build_point_anchor(ZRV2_fit_anchor& anchor, const ZRV2_stack<ZRV2_geometry>& members) {
  // Kind 1 takes the reference point of g1, kind 2 the foot of the origin on the line g1, kind 3
  // the crossing of the lines g1 and g2. A point ends the scan at once, even when a circle or
  // curve came earlier; lines are the last resort.
  anchor = ZRV2_fit_anchor();
  ZRV2_geometry* first_line = nullptr;
  ZRV2_geometry* second_line = nullptr;
  ZRV2_geometry* circle = nullptr;
  CurveFirsts curves;
  for (std::size_t i = 0; i < members.count(); ++i) {
    ZRV2_geometry* g = member(members, i);
    const int kind = g->kind();
    if (kind < 0 || kind > OFFSET_ELLIPSE) continue;
    if (kind == POINT) {
      anchor.kind = 1;
      anchor.g1 = g;
      return;
    }
    if (kind == LINE) {
      // The second line must not be parallel to the first, because the anchor is their crossing.
      // Further parallel lines are passed over, and the kind stays 2 if nothing else turns up.
      if (first_line == nullptr) first_line = g;
      else if (second_line == nullptr && !g->is_parallel_to(first_line, ang_of(first_line))) second_line = g;
    } else if (is_circle_kind(kind)) {
      if (circle == nullptr) circle = g;
    } else {
      curves.note(g);
    }
  }
  // The order of this list is the order of preference, whatever the order of the members: a circle
  // goes before a curve, and a curve before the lines.
  for (ZRV2_geometry* g : {circle, curves.ellipse, curves.spline, curves.parametric, curves.offset_ellipse,
                           curves.offset_parametric, curves.conic}) {
    if (g != nullptr) {
      anchor.kind = 1;
      anchor.g1 = g;
      return;
    }
  }
  if (first_line != nullptr) {
    anchor.kind = second_line != nullptr ? 3 : 2;
    anchor.g1 = first_line;
    anchor.g2 = second_line;
  }
}

// Kind 1 means no direction, and fit then leaves out the turn. Kind 2 uses the reference direction
// of g1, a line if there is one, else a curve; kind 3 runs from g1 to g2, two points or circles
// with distinct reference points. The first line ends the scan.
void zrv2_build_direction_anchor(ZRV2_fit_anchor& anchor, const ZRV2_stack<ZRV2_geometry>& members) {
  anchor = ZRV2_fit_anchor();
  anchor.kind = 1;
  ZRV2_geometry* point1 = nullptr;
  ZRV2_geometry* point2 = nullptr;
  CurveFirsts curves;
  for (std::size_t i = 0; i < members.count(); ++i) {
    ZRV2_geometry* g = member(members, i);
    const int kind = g->kind();
    if (kind < 0 || kind > OFFSET_ELLIPSE) continue;
    if (kind == LINE) {
      anchor.kind = 2;
      anchor.g1 = g;
      return;
    }
    if (is_point_or_circle_kind(kind)) {
      // A point or circle that coincides with the first within the linear resolution gives no
      // direction, so the scan goes on for one that stands apart.
      if (point1 == nullptr) point1 = g;
      else if (point2 == nullptr && !g->reference_points_coincide(point1, lin_of(point1))) point2 = g;
    } else {
      curves.note(g);
    }
  }
  for (ZRV2_geometry* g : {curves.ellipse, curves.spline, curves.parametric, curves.offset_ellipse,
                           curves.offset_parametric, curves.conic}) {
    if (g != nullptr) {
      anchor.kind = 2;
      anchor.g1 = g;
      return;
    }
  }
  if (point1 != nullptr && point2 != nullptr) {
    anchor.kind = 3;
    anchor.g1 = point1;
    anchor.g2 = point2;
  }
}

ZRV2_vector_2d& ZRV2_fit_anchor::point(ZRV2_vector_2d& out) const {
  switch (kind) {
    case 1:
      out = ref_point(g1);
      break;
    case 2:
      out = origin_foot(g1);
      break;
    case 3:
      // The lines were not parallel when the anchor was built, but they may be in the phase read
      // now; the foot on g1 then stands in.
      if (!crossing(g1, g2, out)) out = origin_foot(g1);
      break;
    default:
      out.assign(0.0, 0.0);
      break;
  }
  return out;
}

ZRV2_vector_2d& ZRV2_fit_anchor::direction(ZRV2_vector_2d& out) const {
  switch (kind) {
    case 2:
      out = unit(ref_direction(g1));
      break;
    case 3:
      // The two points were distinct when chosen, but may have come together in the phase being
      // read. The fixed direction (1, 0) then replaces one taken from a vanishing difference.
      if (g1->reference_points_coincide(g2, lin_of(g1))) out.assign(1.0, 0.0);
      else out = unit(minus(ref_point(g2), ref_point(g1)));
      break;
    default:
      out.assign(1.0, 0.0);
      break;
  }
  return out;
}

// ---- Size measure ----

bool ZRV2_fit_measure::choose_curve_parameters(ZRV2_geometry* curve) {
  // Looks for a second parameter whose point lies farther than the linear resolution from the
  // point at the lower limit. On a closed curve the upper limit falls back on the start, so t is
  // halved towards lower: limits 0 and 8 try 8, 4, 2 and so on, ten tries in all. False means that
  // no chord was found, and build goes on to the next curve.
  double upper = 0.0, lower = 0.0;
  const bool bounded = curve->limits(upper, lower);
  V end;
  curve->evaluate(lower, &end, nullptr, nullptr, 1, 2);
  double t = bounded ? upper : 0.5 * (upper + lower);
  const double l = lin_of(curve);
  for (int i = 0; i < 10; ++i) {
    V p;
    curve->evaluate(t, &p, nullptr, nullptr, 1, 2);
    if (len(minus(p, end)) > l) {
      parameter1 = lower;
      parameter2 = t;
      return true;
    }
    t = (t - lower) * 0.5 + lower;
  }
  return false;
}

// Chooses what to measure, by falling preference: a circle or ellipse radius, a curve chord, the
// distance of two points, of a point and a line, of two parallel lines, and last the piece two
// lines cut from a third. Kind 1 means the members fix no size, and fit then applies no scale.
void ZRV2_fit_measure::build(const ZRV2_stack<ZRV2_geometry>& members) {
  *this = ZRV2_fit_measure();
  ZRV2_stack<ZRV2_geometry> lines;
  ZRV2_geometry* big_circle = nullptr;
  ZRV2_geometry* point1 = nullptr;
  ZRV2_geometry* point2 = nullptr;
  CurveFirsts curves;
  // A circle larger than the linear resolution beats all other choices, so the scan stops there. A
  // smaller circle has no usable radius and takes the part of a point below.
  for (std::size_t i = 0; i < members.count() && big_circle == nullptr; ++i) {
    ZRV2_geometry* g = member(members, i);
    const int kind = g->kind();
    if (kind == LINE) {
      lines.push(g);
    } else if (is_circle_kind(kind) && g->circle_radius(1) > lin_of(g)) {
      big_circle = g;
    } else if (kind == POINT || is_circle_kind(kind)) {
      if (point1 == nullptr) point1 = g;
      else if (point2 == nullptr && !g->reference_points_coincide(point1, lin_of(point1))) point2 = g;
    } else {
      curves.note(g);
    }
  }
  const std::size_t n_lines = lines.count();
  auto line = [&](std::size_t i) { return member(lines, i); };
  if (big_circle != nullptr || curves.ellipse != nullptr) {
    kind = 2;
    g1 = big_circle != nullptr ? big_circle : curves.ellipse;
    return;
  }
  for (ZRV2_geometry* c :
       {curves.spline, curves.parametric, curves.offset_ellipse, curves.offset_parametric, curves.conic}) {
    if (c != nullptr && choose_curve_parameters(c)) {
      kind = 2;
      g1 = c;
      return;
    }
  }
  if (point1 != nullptr && point2 != nullptr) {
    kind = 3;
    g1 = point1;
    g2 = point2;
    return;
  }
  kind = 1;
  if (n_lines == 0 || (n_lines == 1 && point1 == nullptr)) return;
  if (point1 != nullptr) {
    const V p = ref_point(point1);
    // A line through the point gives distance zero and no size, so the first line that stands
    // clear of it is taken. If the point lies on all of them, the lines are compared among
    // themselves below.
    for (std::size_t i = 0; i < n_lines; ++i) {
      if (zrv2_distance_point_to_geometry(p, line(i)) >= lin_of(line(i))) {
        kind = 4;
        g1 = point1;
        g2 = line(i);
        return;
      }
    }
    if (n_lines == 1) return;
  }
  ZRV2_geometry* first = line(0);
  const double l = lin_of(first);
  const double w = ang_of(first);
  // Parallels are sought to the first line only. A line identical to it is skipped, since the
  // distance between them would be zero.
  for (std::size_t i = 1; i < n_lines; ++i) {
    if (line(i)->is_parallel_to(first, w) && !line(i)->is_identical_to(first, l, w)) {
      kind = 5;
      g1 = first;
      g2 = line(i);
      return;
    }
  }
  if (n_lines < 3) return;
  ZRV2_geometry* second = nullptr;
  bool second_parallel = false;
  ZRV2_geometry* third = nullptr;
  bool third_parallel = false;
  for (std::size_t i = 1; i < n_lines; ++i) {
    ZRV2_geometry* g = line(i);
    if (second == nullptr) {
      if (!g->is_identical_to(first, l, w)) {
        second = g;
        second_parallel = g->is_parallel_to(first, w);
      }
      continue;
    }
    const bool fits = second_parallel ? !g->is_parallel_to(first, w) && !g->is_parallel_to(second, w)
                                      : !g->is_identical_to(first, l, w) && !g->is_identical_to(second, l, w);
    if (fits) {
      third = g;
      third_parallel = g->is_parallel_to(first, w);
      break;
    }
  }
  if (third == nullptr) return;
  // The size is the piece of g1 between its crossings with g2 and g3, so g1 has to cross both,
  // while g2 and g3 may be parallel to each other.
  kind = 6;
  if (second_parallel) {
    g1 = third, g2 = first, g3 = second;
  } else if (third_parallel) {
    g1 = second, g2 = first, g3 = third;
  } else {
    g1 = first, g2 = second, g3 = third;
  }
}

double ZRV2_fit_measure::size() const {
  switch (kind) {
    case 2:
      switch (g1->kind()) {
        case CIRCLE:
        case FIXED_RADIUS_CIRCLE:
          return g1->circle_radius(1);
        case ELLIPSE:
          // The mean of both radii, so 6 and 4 give 5; a uniform scale changes it by the same
          // factor as each radius.
          return 0.5 * (g1->ellipse_major_radius(1) + g1->ellipse_minor_radius(1));
        case PARAMETRIC:
        case SPLINE:
        case CONIC:
        case OFFSET_PARAMETRIC:
        case OFFSET_ELLIPSE: {
          V a, b;
          // The parameters were fixed when the measure was built, so both phases measure the chord
          // between the same two parameter values.
          g1->evaluate(parameter1, &a, nullptr, nullptr, 1, 2);
          g1->evaluate(parameter2, &b, nullptr, nullptr, 1, 2);
          return len(minus(b, a));
        }
        default:
          return 0.0;
      }
    case 3:
      return len(minus(ref_point(g2), ref_point(g1)));
    case 4:
      return zrv2_distance_point_to_geometry(ref_point(g1), g2);
    case 5: {
      double d = 0.0;
      g1->parallel_line_distance(g2, d);
      return d;
    }
    case 6: {
      // With g1 along the x axis, g2 at x = 1 and g3 at x = 4, the size is 3. Lines that no longer
      // cross give 0, which fit refuses when it is below the size tolerance.
      V a, b;
      if (!crossing(g1, g2, a) || !crossing(g1, g3, b)) return 0.0;
      return len(minus(b, a));
    }
    default:
      return 0.0;
  }
}

// ---- Fit ----

ZRV2_transform_fit::ZRV2_transform_fit(const ZRV2_stack<ZRV2_geometry>& list, ZRV2_manager_globals* context,
                                       ZRV2_solve_state* state)
    : state_(state), context_(context) {
  collect(list);
}

ZRV2_transform_fit::~ZRV2_transform_fit() = default;

int ZRV2_transform_fit::collect(const ZRV2_stack<ZRV2_geometry>& list) {
  if (list.empty() || state_ == nullptr || context_ == nullptr) return 0;
  // The whole list is checked before members_ is cleared, so a refused list leaves an earlier
  // collection as it was.
  for (std::size_t i = 0; i < list.count(); ++i) {
    ZRV2_geometry* g = list.at(i);
    if (g == nullptr || rejected_kind(g->kind())) return 0;
  }
  members_.clear();
  // Pushing in the order given by member() keeps the list order in members_, on which the "first
  // of its kind" choices of the anchors depend.
  for (std::size_t i = 0; i < list.count(); ++i) members_.push(member(list, i));
  point_ = std::make_unique<ZRV2_fit_anchor>();
  zrv2_build_point_anchor(*point_, members_);
  direction_ = std::make_unique<ZRV2_fit_anchor>();
  zrv2_build_direction_anchor(*direction_, members_);
  size_ = std::make_unique<ZRV2_fit_measure>();
  size_->build(members_);
  valid_ = 1;
  return 1;
}

namespace {

// Gives the phases in which fit reads the anchors. For an unlisted type both are 0, the two
// readings agree, and the fit comes out as no motion.
void phases_of(int type, int& before, int& after) {
  switch (type) {
    case 0:
      before = 3, after = 4;
      break;
    case 1:
      before = 0, after = 3;
      break;
    case 2:
      before = 3, after = 5;
      break;
    default:
      before = 0, after = 0;
      break;
  }
}

int record_of(int type) { return type == 1 ? 1 : type == 2 ? 2 : type; }

}  // namespace

// Answers 1 when the fitted transform holds for the members, else 0. The outputs, each of which
// may be null, are reset first, so after a failure they hold a fresh transform and zeros.
int ZRV2_transform_fit::fit(int type, ZRV2_transform_2d* out, int* moved, int* rotated, int* scaled) {
  if (out != nullptr) *out = ZRV2_transform_2d();
  if (moved != nullptr) *moved = 0;
  if (rotated != nullptr) *rotated = 0;
  if (scaled != nullptr) *scaled = 0;
  if (valid_ == 0) return 0;
  const double lin = context_->linear_resolution;
  const double ang = context_->angular_resolution;
  const double eps = context_->relative_tolerance;
  const double size_tolerance = state_->size_tolerance;
  const bool has_direction = direction_->kind > 1;
  const bool has_size = size_->kind > 1;
  int before = 0, after = 0;
  phases_of(type, before, after);
  V pa, pb, da(1.0, 0.0), db(1.0, 0.0);
  double sa = 0.0, sb = 0.0;
  {
    ZRV2_scoped_phase scope(before, state_, 1);
    point_->point(pa);
    if (has_direction) direction_->direction(da);
    if (has_size) {
      sa = size_->size();
      // sa divides below, so a size that is close to zero before the motion ends the fit.
      if (std::fabs(sa) < size_tolerance) return 0;
    }
    scope.set(after);
    point_->point(pb);
    if (has_direction) direction_->direction(db);
    if (has_size) {
      sb = size_->size();
      if (std::fabs(sb) < size_tolerance) return 0;
    }
  }
  ZRV2_transform_2d t;
  // The translation takes the anchor from pa to pb, (1, 2) to (4, 6) giving (3, 4). Turn and scale
  // then both use pb as their centre and leave the anchor there; another centre would move it off
  // its target. Sizes of 2 before and 3 after give the factor 1.5.
  t.set_translation(minus(pb, pa));
  if (has_direction) t.rotate_about(pb, cross(db, da), dot(db, da), lin, ang, eps);
  if (has_size) t.scale_about(pb, sb / sa);
  const int verified = verify(type, t);
  if (verified == 0) return 0;
  if (out != nullptr) *out = t;
  // Reads the translation part of the finished transform, after turn and scale, and not the anchor
  // shift pb - pa.
  if (moved != nullptr) *moved = std::hypot(t.tx, t.ty) > lin ? 1 : 0;
  if (rotated != nullptr) *rotated = has_direction && std::fabs(t.rotation_angle(eps)) > ang ? 1 : 0;
  if (scaled != nullptr) *scaled = has_size && !t.has_no_scale() && !t.scale_is_identity_within(ang) ? 1 : 0;
  return verified;
}

// For each member, r is the recorded transform and t the candidate. Simple kinds compare the
// images of their defining values, so motions that leave a kind unchanged, such as a circle turned
// about its centre, are accepted. The first mismatch answers 0.
int ZRV2_transform_fit::verify(int type, const ZRV2_transform_2d& t) {
  if (valid_ == 0) return 0;
  const double eps = context_->relative_tolerance;
  double lin = context_->linear_resolution;
  double ang = context_->angular_resolution;
  const double size_tolerance = state_->size_tolerance;
  if (!t.has_no_scale()) {
    lin = t.scale_part().size_bound(lin, eps);
    ang = t.scale_part().size_bound(ang, eps);
  }
  // This must be the phase phases_of gives as before: both transforms are applied to the geometry
  // as it stood before the motion.
  ZRV2_scoped_phase scope(type == 0 || type == 2 ? 3 : 0, state_, 1);
  const int n = record_of(type);
  const double ft = factor_of(t);
  for (std::size_t i = 0; i < members_.count(); ++i) {
    ZRV2_geometry* g = member(members_, i);
    ZRV2_transform_2d r;
    g->get_transform_record(n, r);
    const double fr = factor_of(r);
    auto moved = [&](const ZRV2_transform_2d& x, V p) {
      x.apply_to_point(p, eps);
      return p;
    };
    auto turned = [&](const ZRV2_transform_2d& x, const V& d) {
      ZRV2_direction_2d dir(d);
      x.rotate_direction(dir);
      return V(dir.x, dir.y);
    };
    switch (g->kind()) {
      case POINT: {
        V p;
        g->point_position(p, 1);
        if (len(minus(moved(r, p), moved(t, p))) > lin) return 0;
        break;
      }
      case LINE: {
        V p, d;
        g->line_point(p, 1);
        d = unit(g->line_direction(d, 1));
        const V a = moved(r, p), b = moved(t, p);
        const V dr = turned(r, d), dt = turned(t, d);
        // This test has to come before the next one: for opposite directions mid would vanish, and
        // the offset test would pass at any distance.
        if (len(minus(dr, dt)) > ang) return 0;
        const V mid(0.5 * (dr.x + dt.x), 0.5 * (dr.y + dt.y));
        // Measures the offset across the line only, as sliding along it changes nothing. With mid
        // = (1, 0), an offset of (3, 0) gives 0, while (0, 3) gives 3.
        if (std::fabs(cross(minus(a, b), mid)) > lin) return 0;
        break;
      }
      case CIRCLE:
      case FIXED_RADIUS_CIRCLE: {
        V c;
        g->circle_center(c, 1);
        if (len(minus(moved(r, c), moved(t, c))) > lin) return 0;
        const double radius = g->circle_radius(1);
        // The radius change is added before scaling: radius 5, change 1 and factor 2 give 12. The
        // centres are compared separately above.
        if (std::fabs((r.rc1 + radius) * fr - (radius + t.rc1) * ft) > lin) return 0;
        break;
      }
      case ELLIPSE: {
        V c, d;
        g->ellipse_center(c, 1);
        d = unit(g->ellipse_direction(d, 1));
        if (len(minus(moved(r, c), moved(t, c))) > lin) return 0;
        // The directions are compared with their sense, so an ellipse turned by half a revolution
        // does not match, though its outline is the same.
        if (len(minus(turned(r, d), turned(t, d))) > ang) return 0;
        const double major = g->ellipse_major_radius(1);
        const double minor = g->ellipse_minor_radius(1);
        if (std::fabs((r.rc1 + major) * fr - (major + t.rc1) * ft) > lin) return 0;
        if (std::fabs((r.rc2 + minor) * fr - (minor + t.rc2) * ft) > lin) return 0;
        break;
      }
      case PARAMETRIC:
      case SPLINE:
      case CONIC:
      case OFFSET_PARAMETRIC:
      case OFFSET_ELLIPSE: {
        // A curve has no small set of values to compare, so the transforms themselves must agree:
        // t combined with the inverse of r has to be the identity. This uses the resolutions of
        // the context, not the lin and ang adjusted for scale above.
        ZRV2_transform_2d r_inverse;
        r.power(r_inverse, -1, context_->angular_resolution, eps, size_tolerance);
        ZRV2_transform_2d rest;
        ZRV2_transform_2d::compose(t, rest, r_inverse, context_->angular_resolution, eps);
        if (!rest.is_identity_with(context_->linear_resolution, context_->angular_resolution, eps, size_tolerance, 0))
          return 0;
        break;
      }
      default:
        break;
    }
  }
  return 1;
}
