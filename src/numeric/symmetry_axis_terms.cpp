#include "numeric/symmetry_axis_terms.h"

#include <cmath>

#include "numeric/star_rows_support.h"

using namespace zrv2_star_math;

namespace {

ZRV2_vector_2d out_of(V v) { return ZRV2_vector_2d(v.x, v.y); }
void put(ZRV2_vector_2d* out, V v) {
  if (out != nullptr) *out = out_of(v);
}

}  // namespace

bool zrv2_symmetry_axis(ZRV2_geometry* a, ZRV2_geometry* b, int mode, ZRV2_vector_2d& point,
                        ZRV2_vector_2d& direction) {
  if (a == nullptr || b == nullptr) return false;
  if (a->reference_kind() == 0) {
    ZRV2_vector_2d pa, pb;
    a->point_position(pa, 1);
    b->point_position(pb, 1);
    direction = out_of(perp(unit(V(pb) - V(pa))));
    point = out_of(0.5 * (V(pa) + V(pb)));
    return true;
  }
  const V da = unit(line_direction(a)), db = unit(line_direction(b));
  const double s = cross(da, db);
  if (std::fabs(s) < angular_resolution_of(a)) {
    direction = out_of(da);
    point = out_of(0.5 * (line_point(a) + line_point(b)));
    return true;
  }
  direction = out_of(mode == 1 ? unit(db - da) : unit(da + db));
  // The intersection P_A + t d_A with cross(P_A + t d_A - P_B, d_B) = 0.
  const V pa = line_point(a), pb = line_point(b);
  point = out_of(pa + (cross(pb - pa, db) / s) * da);
  return true;
}

void zrv2_point_axis_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_vector_2d* point_ax,
                                 ZRV2_vector_2d* point_ay, ZRV2_vector_2d* direction_ax,
                                 ZRV2_vector_2d* direction_ay, ZRV2_vector_2d* point_bx, ZRV2_vector_2d* point_by,
                                 ZRV2_vector_2d* direction_bx, ZRV2_vector_2d* direction_by) {
  if (a == nullptr || b == nullptr) return;
  ZRV2_vector_2d pa, pb;
  a->point_position(pa, 1);
  b->point_position(pb, 1);
  const V v = V(pb) - V(pa);
  double w = norm(v);
  if (!(w > kEps)) w = 1.0;
  const V u = unit(v);
  put(point_ax, 0.5 * axis_unit(0));
  put(point_ay, 0.5 * axis_unit(1));
  put(point_bx, 0.5 * axis_unit(0));
  put(point_by, 0.5 * axis_unit(1));
  const V dax = perp(u.x * u - axis_unit(0)) / w;
  const V day = perp(u.y * u - axis_unit(1)) / w;
  put(direction_ax, dax);
  put(direction_ay, day);
  put(direction_bx, -dax);
  put(direction_by, -day);
}

bool zrv2_line_axis_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_vector_2d& ref_a,
                                const ZRV2_vector_2d& ref_b, int mode, double angular_resolution,
                                zrv2_line_axis_terms& out) {
  out = zrv2_line_axis_terms{};
  if (a == nullptr || b == nullptr) return false;
  const V pa = line_point(a), pb = line_point(b);
  const V da = unit(line_direction(a)), db = unit(line_direction(b));
  const double s = cross(da, db);
  if (std::fabs(s) < angular_resolution) {
    out.point_offset_a = out_of(ccw(da) / 2.0);
    out.point_offset_b = out_of(ccw(db) / 2.0);
    out.point_rotation_a = out_of(ccw(pa - V(ref_a)) / 2.0);
    out.point_rotation_b = out_of(ccw(pb - V(ref_b)) / 2.0);
    out.direction_rotation_a = out_of(ccw(da));
    out.direction_rotation_b = out_of(V());
    return true;
  }
  const V x = pa + (cross(pb - pa, db) / s) * da;
  const V u = mode == 1 ? unit(db - da) : unit(da + db);
  out.point_offset_a = out_of(db / s);
  out.point_offset_b = out_of(-1.0 * da / s);
  out.point_rotation_a = out_of((dot(x - V(ref_a), da) / s) * db);
  out.point_rotation_b = out_of((-dot(x - V(ref_b), db) / s) * da);
  out.direction_rotation_a = out_of(ccw(u) / 2.0);
  out.direction_rotation_b = out_of(ccw(u) / 2.0);
  return true;
}
