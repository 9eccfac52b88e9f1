// Motion forms of one geometry between the solved and the comparison state.

#include "auto/motion_forms.h"

#include <span>

#include "auto/freedom_geometry.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/numeric_constants.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_freedom;

namespace {

using nodes = std::vector<ZRV2_g_node*>;
using chain = std::span<ZRV2_g_node* const>;

// The support chain a caller hands over; empty for a null or non-positive count.
chain chain_of(ZRV2_g_node* const* begin, int count) {
  return begin != nullptr && count > 0 ? chain(begin, static_cast<size_t>(count)) : chain();
}

// The motion runs along the unit direction `v` (answered as v) or across it (answered as perp v).
bool along_or_across(const V& motion, const V& v, double angular, V& out) {
  // Both tests compare unit vectors by absolute value, so neither the length nor the sense of the
  // motion matters: a motion of (-5, 0) with v = (1, 0) answers (1, 0). `out` is written only on
  // success, which lets callers try one candidate after another.
  const V u = unit(motion);
  if (std::fabs(cross(u, v)) < angular) {
    out = v;
    return true;
  }
  if (std::fabs(dot(u, v)) < angular) {
    out = perp(v);
    return true;
  }
  return false;
}

// Works like along_or_across, with a wider second chance between its two tests. `line` may have
// any length because it is normalised here; `p0` and `p6` are the two positions of the moving
// geometry, and leaving either null skips that second chance.
bool zrv2_direction_from_line(const V& motion, const V& line, double angular, const V* p0, const V* p6, V& out) {
  const V u = unit(motion);
  const V v = unit(line);
  if (std::fabs(cross(u, v)) < angular) {
    out = v;
    return true;
  }
  // A small motion whose two positions lie on one line of the direction, up to rounding.
  if (p0 != nullptr && p6 != nullptr && std::fabs(cross(u, v)) < 5.0 * angular &&
      std::fabs(cross(minus(*p0, *p6), v)) < 100.0 * zrv2_numeric::kRelativeTolerance) {
    out = v;
    return true;
  }
  if (std::fabs(dot(u, v)) < angular) {
    out = perp(v);
    return true;
  }
  return false;
}

// A help point on the curve support whose tangent the motion runs along or across. Help points of
// a driven parameter that is not well defined move with the solve and tell nothing.
bool zrv2_direction_from_help_point(ZRV2_g_node* curve, const V& motion, V& out) {
  if (!zrv2_freedom::is_curve_like(curve)) return false;
  const double angular = tolerances_of(curve).angular;
  for (ZRV2_d_node* k : active_constraints(curve, false)) {
    ZRV2_p_node* const p = zrv2_find_p_node(curve, k);
    if (p == nullptr) continue;
    // A parameter without a variable node passes whatever its status.
    if (p->variable_node != nullptr && p->status != WELL_DEF) continue;
    V tangent;
    if (!help_point_frame(curve, k, kSolvedPhase, nullptr, nullptr, &tangent)) continue;
    // The first help point that fits decides, in the link order of active_constraints.
    if (along_or_across(motion, unit(tangent), angular, out)) return true;
  }
  return false;
}

// The bisector of two line-like supports whose lines meet; false when they are parallel.
bool bisector(ZRV2_g_node* s, ZRV2_g_node* p, V& out) {
  frame fs;
  frame fp;
  if (!read_frame(s, kSolvedPhase, fs) || !read_frame(p, kSolvedPhase, fp)) return false;
  const V ds = unit(fs.direction);
  const V dp = unit(fp.direction);
  // Without this test, opposite directions such as (1, 0) and (-1, 0) would sum to zero, and unit
  // would turn that into an arbitrary (1, 0).
  if (!(std::fabs(cross(ds, dp)) >= tolerances_of(s).angular)) return false;
  // Reversing one line's direction gives the other bisector: (1, 0) with (0, 1) gives about (0.71,
  // 0.71), with (0, -1) about (0.71, -0.71). The two are perpendicular, so the along-or-across
  // test that follows covers both.
  out = unit(plus(ds, dp));
  return true;
}

}  // namespace

// Looks for a point-like support A that keeps its place in this node's own frame while the node
// moves. A is read in the solved phase alone, so it is treated as standing still. `centre` is
// written only when a support qualifies.
bool ZRV2_g_node::find_rotation_centre(ZRV2_g_node* const* supports_begin, int count, V& centre) {
  ZRV2_g_node* const g = this;
  const chain supports = chain_of(supports_begin, count);
  if (!zrv2_freedom::is_line_like(kind())) return false;
  frame f0;
  frame f6;
  if (!read_frame(g, kSolvedPhase, f0) || !read_frame(g, kComparisonPhase, f6)) return false;
  const tolerances t = tolerances_of(g);
  const V d0 = unit(f0.direction);
  const V d6 = unit(f6.direction);
  const V n0 = perp(d0);
  const V n6 = perp(d6);
  const bool line = g->kind() == kGKindLine;
  bool found = false;
  double best = 0.0;
  for (ZRV2_g_node* s : supports) {
    if (!zrv2_freedom::is_point_like(s->kind())) continue;
    frame fs;
    if (!read_frame(s, kSolvedPhase, fs)) continue;
    const V a = fs.point;
    // Compares A's unsigned distance to the node's axis in the two phases. A flip to the other
    // side passes here and is caught by the signed offset carried over below.
    const double change = std::fabs(std::fabs(dot(minus(a, f0.point), n0)) - std::fabs(dot(minus(a, f6.point), n6)));
    if (!(40.0 * t.size > change)) continue;
    // Where the node's motion takes A: the same offset from the reference point in the turned frame.
    const V offset = minus(a, f0.point);
    const double along = dot(offset, d0);
    const double across = dot(offset, n0);
    const V moved(f6.point.x + along * d6.x + across * n6.x, f6.point.y + along * d6.y + across * n6.y);
    const V shift = minus(moved, a);
    // A line may slide along itself, so only the shift across it counts; an ellipse must bring A
    // back in full. With A = (2, 0), a line from (0, 0) along (1, 0) to (2, 5) along (0, 1) takes
    // A to (2, 7). That shift of (0, 5) is 0 across the line, but 5 for an ellipse.
    const double displacement = line ? std::fabs(dot(shift, n6)) : length(shift);
    if (!(displacement < t.linear)) continue;
    // The smallest change wins, but a support that coincides with the current centre replaces it
    // whatever its change. `found` is tested first so that the caller's initial `centre` is not
    // read.
    if (!found || length(minus(a, centre)) < t.linear || change < best) {
      centre = a;
      best = change;
      found = true;
    }
  }
  return found;
}

// True when the line keeps its distance and its angle to a contact point of some curve support.
// Unlike a rotation centre, the help point is read in both phases, because it may travel along the
// curve.
bool ZRV2_g_node::rolls_on_curve(ZRV2_g_node* const* supports_begin, int count) {
  ZRV2_g_node* const g = this;
  const chain supports = chain_of(supports_begin, count);
  if (kind() != kGKindLine) return false;
  V l0, d0, l6, d6;
  if (!line_frame(g, kSolvedPhase, l0, d0) || !line_frame(g, kComparisonPhase, l6, d6)) return false;
  const tolerances t = tolerances_of(g);
  for (ZRV2_g_node* n : supports) {
    if (!zrv2_freedom::is_curve_like(n)) continue;
    for (ZRV2_d_node* k : active_constraints(n, true)) {
      V h0, t0, h6, t6;
      if (!help_point_frame(n, k, kSolvedPhase, nullptr, &h0, &t0)) continue;
      if (!help_point_frame(n, k, kComparisonPhase, nullptr, &h6, &t6)) continue;
      // The directions have unit length, so the first pair of cross products gives distances and
      // the second gives sines of angles. Absolute values leave the side of the line and the sense
      // of the tangent out of the comparison.
      if (std::fabs(std::fabs(cross(minus(h0, l0), d0)) - std::fabs(cross(minus(h6, l6), d6))) < t.linear &&
          std::fabs(std::fabs(cross(t0, d0)) - std::fabs(cross(t6, d6))) < t.angular)
        return true;
    }
  }
  return false;
}

// Tries the single supports first, then pairs of full supports, then pairs of angle supports; the
// first match wins, so the order of the chains and of their items affects the answer. `direction`
// stays untouched when nothing fits.
bool zrv2_translation_direction(const V& motion, const nodes& single, const nodes& full, const nodes& angle,
                                const V* p0, const V* p6, V& direction) {
  for (ZRV2_g_node* n : single) {
    if (zrv2_freedom::is_line_like(n->kind())) {
      frame f;
      if (read_frame(n, kSolvedPhase, f) &&
          zrv2_direction_from_line(motion, f.direction, tolerances_of(n).angular, p0, p6, direction))
        return true;
    }
    // Also reached by an ellipse whose axis did not fit, since it is both line-like and
    // curve-like.
    if (zrv2_direction_from_help_point(n, motion, direction)) return true;
  }
  // Pairs of pairwise supports: the bisector of two lines that meet, the line through two points.
  auto pairs = [&](const nodes& chain, bool points_too) {
    // Each pair is tried in both orders, since the angular tolerance comes from the first of the
    // two.
    for (ZRV2_g_node* s : chain) {
      for (ZRV2_g_node* p : chain) {
        if (s == p) continue;
        const double angular = tolerances_of(s).angular;
        V u;
        if (zrv2_freedom::is_line_like(s->kind()) && zrv2_freedom::is_line_like(p->kind())) {
          if (!bisector(s, p, u)) continue;
        } else if (points_too && s->kind() == kGKindPoint && p->kind() == kGKindPoint) {
          u = unit(minus(reference_point(p, kSolvedPhase), reference_point(s, kSolvedPhase)));
        } else {
          continue;
        }
        if (along_or_across(motion, u, angular, direction)) return true;
      }
    }
    return false;
  };
  return pairs(full, true) || pairs(angle, false);
}

// Looks for a point-like support whose distance to this node is the same in both phases. The
// support may itself have moved; the answer is its solved position.
bool ZRV2_g_node::find_circular_path_centre(ZRV2_g_node* const* supports_begin, int count, V& centre) {
  ZRV2_g_node* const g = this;
  const chain supports = chain_of(supports_begin, count);
  if (!zrv2_freedom::is_point_like(kind())) return false;
  frame p0;
  frame p6;
  if (!read_frame(g, kSolvedPhase, p0) || !read_frame(g, kComparisonPhase, p6)) return false;
  const tolerances tg = tolerances_of(g);
  bool found = false;
  double best = 0.0;
  for (ZRV2_g_node* s : supports) {
    if (!zrv2_freedom::is_point_like(s->kind())) continue;
    frame a0;
    frame a6;
    if (!read_frame(s, kSolvedPhase, a0) || !read_frame(s, kComparisonPhase, a6)) continue;
    const double size = tolerances_of(s).size;
    // A support lying on the node gives no usable radius, and would pass the distance test merely
    // by moving along with it.
    if (length(minus(a0.point, p0.point)) < 10.0 * size) continue;
    double change = 0.0;
    if (!zrv2_keeps_point_distance(a0.point, a6.point, p0.point, p6.point, size, change)) continue;
    if (!found || length(minus(a0.point, centre)) < tg.linear || change < best) {
      centre = a0.point;
      best = change;
      found = true;
    }
  }
  return found;
}

// Finds the help point that this node accompanies along the curve and answers its curve parameter
// in the solved phase. `parameter` is written only on success.
bool ZRV2_g_node::find_contact_parameter(ZRV2_g_node* curve, double& parameter) {
  ZRV2_g_node* const g = this;
  if (!zrv2_freedom::is_curve_like(curve) || !zrv2_freedom::is_point_like(kind())) return false;
  frame p0;
  frame p6;
  if (!read_frame(g, kSolvedPhase, p0) || !read_frame(g, kComparisonPhase, p6)) return false;
  const double lin = tolerances_of(g).linear;
  for (ZRV2_d_node* k : active_constraints(curve, true)) {
    double t = 0.0;
    V h0, t0, h6, t6;
    if (!help_point_frame(curve, k, kSolvedPhase, &t, &h0, &t0)) continue;
    if (!help_point_frame(curve, k, kComparisonPhase, nullptr, &h6, &t6)) continue;
    const V q0 = minus(p0.point, h0);
    const V q6 = minus(p6.point, h6);
    // Equal distance and equal offset across the tangent also fix the offset along it, up to sign:
    // for q0 = (3, 4) and tangent (1, 0) the values 5 and 4 leave 3 or -3.
    if (std::fabs(length(q0) - length(q6)) < lin &&
        std::fabs(std::fabs(cross(q0, t0)) - std::fabs(cross(q6, t6))) < lin) {
      parameter = t;
      return true;
    }
  }
  return false;
}

bool ZRV2_g_node::find_instantaneous_direction(ZRV2_g_node* const* supports_begin, int count, V& direction) {
  ZRV2_g_node* const g = this;
  const chain supports = chain_of(supports_begin, count);
  if (!zrv2_freedom::is_point_like(kind())) return false;
  frame p0;
  frame p6;
  if (!read_frame(g, kSolvedPhase, p0) || !read_frame(g, kComparisonPhase, p6)) return false;
  for (ZRV2_g_node* n : supports) {
    double t = 0.0;
    // The first curve with a contact settles the result: a failure after this point returns false
    // without trying later supports.
    if (!zrv2_freedom::is_curve_like(n) || !find_contact_parameter(n, t)) continue;
    ZRV2_geometry* const geometry = n->geometry_object();
    if (geometry == nullptr) return false;
    V q;
    V tangent;
    geometry->evaluate(t, &q, &tangent, nullptr, 1, 2);
    V a = tangent;
    if (!(length(minus(p0.point, q)) < 10.0 * tolerances_of(n).size)) {
      // Off the curve at a kept offset: across the offset, oriented like the tangent.
      a = perp(minus(p0.point, q));
      // With q = (0, 0), p0 = (0, 2) and tangent (1, 0), the perpendicular is (2, 0) or (-2, 0);
      // this step makes it (2, 0), so the answer is (1, 0).
      if (dot(a, tangent) < 0.0) a = V(-a.x, -a.y);
    }
    // Must come before unit, which would turn a zero or non-finite vector into (1, 0) and report
    // it as a direction.
    if (!(length(a) > 0.0) || !std::isfinite(length(a))) return false;
    direction = unit(a);
    return true;
  }
  return false;
}

bool zrv2_keeps_line_distance(const V& a, const V& l0, const V& d0, const V& l6, const V& d6, double size,
                              double& difference) {
  // Both directions are normalised here, so they may have any length. `difference` is set even
  // when the answer is false.
  difference = std::fabs(std::fabs(dot(minus(a, l0), perp(unit(d0)))) - std::fabs(dot(minus(a, l6), perp(unit(d6)))));
  return difference < 40.0 * size;
}

bool zrv2_keeps_point_distance(const V& a0, const V& a6, const V& p0, const V& p6, double size, double& difference) {
  const V s = minus(a6, a0);
  const V d = minus(p6, p0);
  const V q = minus(p0, a0);
  // This is |p6 - a6|² - |p0 - a0|² expanded with p6 - a6 = q + d - s, so the common |q|² never
  // enters. With A fixed at (0, 0) and P going from (3, 4) to (5, 0), it is 2·(-10) + 20 = 0: the
  // radius stays 5.
  difference = std::fabs(2.0 * dot(q, d) + dot(d, d) + dot(s, s) - 2.0 * dot(q, s) - 2.0 * dot(d, s));
  // The bound scales with the lengths because `difference` is in squared units: a radius error e
  // changes |q|² by about 2·|q|·e, so the last term allows about 10 sizes of error, and the other
  // two widen it for longer motions.
  return difference < (6.0 * length(d) + 6.0 * length(s) + 2.0 * length(q)) * 10.0 * size;
}
