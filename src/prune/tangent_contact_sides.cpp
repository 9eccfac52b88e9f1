/*
 * Decides on which side of a line the contact points of tangent circles lie. Each test turns its
 * records into contact points through contact_of, takes their signed distances from a line and
 * multiplies them: a positive product means one side, a negative one opposite sides, so the sign
 * convention itself does not matter. The linear resolution sets how far from zero a product must
 * be to count. No state is kept between calls.
 */
#include "prune/tangent_contact_sides.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/help_point_placement.h"
#include "resolve/configuration_queries.h"
#include "resolve/resolve_record.h"

using V = ZRV2_vector_2d;
using namespace zrv2_config;

namespace {

// Where the tangency of the record touches its circle A.
bool contact_of(const ZRV2_resolve_record& r, V& out) {
  ZRV2_geometry* const circle = r.geometry_a;
  ZRV2_geometry* const other = r.geometry_b;
  // Callers take the centre of geometry A right after this succeeds, so a non-circle must be
  // refused here.
  if (circle == nullptr || other == nullptr || !is_circle_kind(circle->kind())) return false;
  if (r.data != nullptr && r.data->has_help_point_on(circle) != 0) {
    zrv2_dimension_point_position(out, circle, r.data);
    return true;
  }
  V on_other(1.0, 0.0);
  int unsupported = 0;
  zrv2_closest_points(on_other, out, circle, other, &unsupported);
  return unsupported == 0;
}

double square(double v) { return v * v; }

// Signed distance of x from the line through q along the unit direction d.
double signed_gap(const V& x, const V& q, const V& d) { return side(x, q, d); }

}  // namespace

bool zrv2_tangents_touch_same_side(const ZRV2_resolve_record& first, const ZRV2_resolve_record& second) {
  V t1;
  V t2;
  if (!contact_of(first, t1) || !contact_of(second, t2)) return false;
  const V c1 = centre(first.geometry_a);
  const V c2 = centre(second.geometry_a);
  const double lin = lin_of(first.geometry_a);
  if (dist(c1, c2) < lin) return false;
  const V d = unit(sub(c2, c1));
  // Gaps 2 and 3 give 6 and pass; 2 and -3 give -6 and fail, as does a contact on the line, which
  // gives 0.
  return signed_gap(t1, c1, d) * signed_gap(t2, c1, d) >= square(lin);
}

bool zrv2_contacts_on_opposite_sides(ZRV2_geometry* line, const ZRV2_resolve_record& first,
                                     const ZRV2_resolve_record& second) {
  V t1;
  V t2;
  if (line == nullptr || !contact_of(first, t1) || !contact_of(second, t2)) return false;
  const V q = line_pt(line);
  const V d = unit(line_dir(line));
  return signed_gap(t1, q, d) * signed_gap(t2, q, d) < square(lin_of(first.geometry_a));
}

bool zrv2_tangent_lines_on_opposite_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                          const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4) {
  V a1;
  V a2;
  V b3;
  V b4;
  if (!contact_of(r1, a1) || !contact_of(r2, a2) || !contact_of(r3, b3) || !contact_of(r4, b4)) return false;
  const double lin = lin_of(r1.geometry_a);
  const V c1 = centre(r1.geometry_a);
  const V c3 = centre(r3.geometry_a);
  const V d12 = unit(sub(centre(r2.geometry_a), c1));
  const V d34 = unit(sub(centre(r4.geometry_a), c3));
  const double s1 = signed_gap(a1, c1, d12);
  const double s2 = signed_gap(a2, c1, d12);
  const double s3 = signed_gap(b3, c3, d34);
  const double s4 = signed_gap(b4, c3, d34);
  // After this, s1 and s3 each stand for both contacts of their own line.
  if (s1 * s2 < square(lin) || s3 * s4 < square(lin)) return false;
  // The dot product brings both signs to one direction. With s1 = 2, s3 = 3 and opposed directions
  // it is -1, the result is -6 and the sides differ; perpendicular lines of centres give 0 and
  // fail.
  return s1 * s3 * dot(d12, d34) <= -lin * lin * lin;
}

bool zrv2_tangencies_mirror_about_line(ZRV2_geometry* line, const ZRV2_resolve_record& first,
                                       const ZRV2_resolve_record& second) {
  V t1;
  V t2;
  if (line == nullptr || !contact_of(first, t1) || !contact_of(second, t2)) return false;
  ZRV2_geometry* const c1 = first.geometry_b;
  ZRV2_geometry* const c2 = second.geometry_b;
  // contact_of vouches only for geometry A being a circle, and the centres of the B ends are
  // needed below.
  if (c1 == nullptr || c2 == nullptr || !is_circle_kind(c1->kind()) || !is_circle_kind(c2->kind())) return false;
  const double lin = lin_of(first.geometry_a);
  const V q = line_pt(line);
  const V d = unit(line_dir(line));
  if (signed_gap(t1, q, d) * signed_gap(t2, q, d) > square(lin)) return false;
  // Both contacts strictly on one side of the line through the two touched circles' centres.
  const V p1 = centre(c1);
  const V between = sub(centre(c2), p1);
  if (len(between) < lin) return false;
  const V u = unit(between);
  return signed_gap(t1, p1, u) * signed_gap(t2, p1, u) >= square(lin);
}
