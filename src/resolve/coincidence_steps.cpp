/*
 * Adds to a caller's transform the motion that lays geometry A on geometry B and, in the guided
 * variants, reports whether a second pair C, D then coincides. Points and directions are read from
 * the geometries as they stand, before the new motion. A wanted rotation is composed first, about
 * a pivot whose remaining displacement is still known, and the translation is then worked out from
 * that pivot. The variants taking C and D as geometries finish by sending C through the completed
 * transform and measuring it against D, so the motion stays in the transform even when the answer
 * is 0.
 */
#include "resolve/coincidence_steps.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "resolve/resolve_record_tolerances.h"

using zrv2_resolve::difference;
using zrv2_resolve::line_direction_of;
using zrv2_resolve::line_point_of;
using zrv2_resolve::normal_of;
using zrv2_resolve::reference_point_of;
using zrv2_resolve::unit_of;

namespace {

struct resolved_settings {
  double linear;
  double angular;
  double relative;
};

// A tolerance left null reads as 0.0: the guide tests written with <= then ask for an exact match,
// and those written with < cannot succeed. The rotate member is not taken over, since the steps go
// by their own rotate argument.
resolved_settings read(const ZRV2_coincidence_settings& s) {
  return {s.linear_resolution != nullptr ? *s.linear_resolution : 0.0,
          s.angular_resolution != nullptr ? *s.angular_resolution : 0.0,
          s.relative_tolerance != nullptr ? *s.relative_tolerance : 0.0};
}

// Composes after t the rotation about the centre that turns direction v onto direction u.
void turn(ZRV2_transform_2d& t, const ZRV2_vector_2d& centre, const ZRV2_vector_2d& v, const ZRV2_vector_2d& u,
          const resolved_settings& s) {
  t.rotate_about(centre, ZRV2_vector_2d::cross(u, v), ZRV2_vector_2d::dot(u, v), s.linear, s.angular, s.relative);
}

// The rotation alone (no translation) of a fresh transform turning v onto u about the centre.
ZRV2_vector_2d rotated_point(const ZRV2_vector_2d& p, const ZRV2_vector_2d& centre, const ZRV2_vector_2d& v,
                             const ZRV2_vector_2d& u, const resolved_settings& s) {
  // A fresh transform holds this one turn, so motions already composed into the caller's transform
  // do not reach the point.
  ZRV2_transform_2d r;
  turn(r, centre, v, u, s);
  ZRV2_vector_2d q = p;
  r.apply_exact(q);
  return q;
}

ZRV2_vector_2d moved(const ZRV2_transform_2d& t, const ZRV2_vector_2d& p) {
  ZRV2_vector_2d q = p;
  t.apply_exact(q);
  return q;
}

// A direction takes the rotation alone; a translation mixed in would spoil the parallel test
// against the guide line.
ZRV2_vector_2d moved_direction(const ZRV2_transform_2d& t, const ZRV2_vector_2d& d) {
  ZRV2_direction_2d dir(d);
  t.rotate_direction(dir);
  return ZRV2_vector_2d(dir.x, dir.y);
}

bool valid(ZRV2_geometry* a, ZRV2_geometry* b) { return a != nullptr && b != nullptr; }

}  // namespace

void zrv2_coincide_point(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b) {
  if (!valid(a, b)) return;
  t.translate(difference(reference_point_of(b), reference_point_of(a)));
}

void zrv2_coincide_line(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b,
                        const ZRV2_coincidence_settings& settings, int rotate) {
  if (!valid(a, b)) return;
  const resolved_settings s = read(settings);
  const ZRV2_vector_2d la = line_point_of(a);
  const ZRV2_vector_2d lb = line_point_of(b);
  const ZRV2_vector_2d db = line_direction_of(b);
  // Turning about la leaves la in place, so the offset to line B can still be taken from its old
  // position.
  if (rotate != 0) turn(t, la, line_direction_of(a), db, s);
  const ZRV2_vector_2d n = normal_of(db);
  // Only the part of the offset across B is used, leaving the position along B as it was. With B
  // at y = 2 and la at (5, -1), the shift is 3 upwards and x stays 5.
  const double k = ZRV2_vector_2d::dot(difference(lb, la), n);
  t.translate(ZRV2_vector_2d(k * n.x, k * n.y));
}

int zrv2_coincide_line_with_guide(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c,
                                  ZRV2_geometry* d, const ZRV2_coincidence_settings& settings, int rotate) {
  if (!valid(a, b) || !valid(c, d)) return 0;
  const resolved_settings s = read(settings);
  const ZRV2_vector_2d pc = reference_point_of(c);
  const ZRV2_vector_2d pd = reference_point_of(d);
  const ZRV2_vector_2d da = line_direction_of(a);
  const ZRV2_vector_2d db = line_direction_of(b);
  ZRV2_vector_2d l = line_point_of(a);
  if (rotate != 0) {
    // Turning about C keeps pc fixed, so pd - pc still holds below, but it carries A's line point
    // along. That is why l is recomputed before the offset across B is taken.
    turn(t, pc, da, db, s);
    l = rotated_point(l, pc, da, db, s);
  }
  const ZRV2_vector_2d n = normal_of(db);
  const double k = ZRV2_vector_2d::cross(difference(line_point_of(b), l), db);
  const double m = ZRV2_vector_2d::dot(difference(pd, pc), db);
  t.translate(ZRV2_vector_2d(k * n.x + m * db.x, k * n.y + m * db.y));
  // The shift across B and the slide along B are both used up by now, so C meets D only if it lies
  // as far from A, on the same side, as D does from B. With distances 3 and 4 after a turn, C ends
  // 1 away from D.
  return ZRV2_vector_2d::distance(moved(t, pc), pd) <= s.linear ? 1 : 0;
}

int zrv2_coincide_lines_with_guides(ZRV2_transform_2d& t, const ZRV2_vector_2d& la, const ZRV2_vector_2d& lb,
                                    const ZRV2_vector_2d& da, const ZRV2_vector_2d& db, const ZRV2_vector_2d& lc,
                                    const ZRV2_vector_2d& ld, const ZRV2_vector_2d& dc, const ZRV2_vector_2d& dd,
                                    const ZRV2_coincidence_settings& settings, int rotate) {
  const resolved_settings s = read(settings);
  const double e = ZRV2_vector_2d::cross(da, dc);
  const double f = ZRV2_vector_2d::cross(db, dd);
  if (std::fabs(e) > s.relative && std::fabs(f) > s.relative) {
    // Crossing of line A with line C, as a distance along da. For la (0, 0), da (1, 0), lc (3, 5)
    // and dc (0, 1) the quotient is 3, so xa is (3, 0). The test above keeps near-parallel pairs
    // from dividing by almost zero.
    const double ka = ZRV2_vector_2d::cross(difference(lc, la), dc) / e;
    const double kb = ZRV2_vector_2d::cross(difference(ld, lb), dd) / f;
    const ZRV2_vector_2d xa(la.x + ka * da.x, la.y + ka * da.y);
    const ZRV2_vector_2d xb(lb.x + kb * db.x, lb.y + kb * db.y);
    if (rotate != 0) turn(t, xa, da, db, s);
    t.translate(difference(xb, xa));
    return 1;
  }
  const double g = ZRV2_vector_2d::cross(da, db);
  if (rotate != 0 && std::fabs(g) > s.relative) {
    // One pair does not cross, so the guides are given up. Turning A about its own crossing with B
    // lays it on B without a translation: la (0, 0), da (1, 0), lb (2, 2) and db (0.6, 0.8) give k
    // = 0.4 / 0.8 and the pivot (0.5, 0).
    const double k = ZRV2_vector_2d::cross(difference(lb, la), db) / g;
    turn(t, ZRV2_vector_2d(la.x + k * da.x, la.y + k * da.y), da, db, s);
  } else {
    const ZRV2_vector_2d n = normal_of(db);
    const double k = ZRV2_vector_2d::cross(difference(lb, la), db);
    t.translate(ZRV2_vector_2d(k * n.x, k * n.y));
  }
  return 0;
}

int zrv2_coincide_line_with_guide_line(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c,
                                       ZRV2_geometry* d, const ZRV2_coincidence_settings& settings, int rotate) {
  if (!valid(a, b) || !valid(c, d)) return 0;
  const resolved_settings s = read(settings);
  const ZRV2_vector_2d lc = line_point_of(c);
  const ZRV2_vector_2d dc = line_direction_of(c);
  const ZRV2_vector_2d ld = line_point_of(d);
  const ZRV2_vector_2d dd = line_direction_of(d);
  // The answer is dropped because it only tells that both pairs cross. If A and C cross at 90
  // degrees but B and D at 60, A still lands on B while C stays askew to D, which the direction
  // test below finds.
  zrv2_coincide_lines_with_guides(t, line_point_of(a), line_point_of(b), line_direction_of(a), line_direction_of(b), lc,
                                  ld, dc, dd, settings, rotate);
  const ZRV2_vector_2d mc = moved(t, lc);
  const ZRV2_vector_2d mdc = moved_direction(t, dc);
  return std::fabs(ZRV2_vector_2d::cross(mdc, dd)) < s.angular &&
                 std::fabs(ZRV2_vector_2d::cross(difference(mc, ld), dd)) < s.linear
             ? 1
             : 0;
}

int zrv2_coincide_point_with_guide_line(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c,
                                        ZRV2_geometry* d, const ZRV2_coincidence_settings& settings, int rotate) {
  if (!valid(a, b) || !valid(c, d)) return 0;
  const resolved_settings s = read(settings);
  const ZRV2_vector_2d pa = reference_point_of(a);
  const ZRV2_vector_2d dd = line_direction_of(d);
  // The pivot is A's own point, so the translation from pa to pb stays valid after the turn.
  if (rotate != 0) turn(t, pa, line_direction_of(c), dd, s);
  t.translate(difference(reference_point_of(b), pa));
  const ZRV2_vector_2d mc = moved(t, line_point_of(c));
  return std::fabs(ZRV2_vector_2d::cross(difference(mc, line_point_of(d)), dd)) <= s.linear ? 1 : 0;
}

int zrv2_coincide_point_with_guide_point(ZRV2_transform_2d& t, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c,
                                         ZRV2_geometry* d, const ZRV2_coincidence_settings& settings, int rotate) {
  if (!valid(a, b) || !valid(c, d)) return 0;
  const resolved_settings s = read(settings);
  const ZRV2_vector_2d pa = reference_point_of(a);
  const ZRV2_vector_2d pb = reference_point_of(b);
  const ZRV2_vector_2d pc = reference_point_of(c);
  const ZRV2_vector_2d pd = reference_point_of(d);
  const ZRV2_vector_2d ac = difference(pa, pc);
  const ZRV2_vector_2d bd = difference(pb, pd);
  // Points closer than the linear resolution give no usable direction, so the turn is left out and
  // A is merely translated.
  if (rotate != 0 && ZRV2_vector_2d::length(ac) > s.linear && ZRV2_vector_2d::length(bd) > s.linear)
    turn(t, pa, unit_of(ac), unit_of(bd), s);
  t.translate(difference(pb, pa));
  // The turn aligns the directions but cannot change lengths: with A and C 5 apart and B and D 7
  // apart, C stops 2 short of D.
  return ZRV2_vector_2d::distance(moved(t, pc), pd) <= s.linear ? 1 : 0;
}
