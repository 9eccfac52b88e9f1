#include "debug/foa_sym_pair_tangent.h"

#include <cmath>
#include <memory>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "numeric/derivative_context.h"
#include "numeric/singular_tangent_rows.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_vec::dot;
using zrv2_vec::minus;
using zrv2_vec::plus;
using zrv2_vec::scaled;
// The axis context's first freedom moves the axis along this normal (the clockwise one).
using zrv2_vec::perp;
// d/dtheta of a vector under a counter-clockwise turn.
using zrv2_vec::left_perp;

using zrv2_kinds::is_circle_kind;

void clear(ZRV2_derivative_context* c) {
  if (c == nullptr) return;
  for (double& d : c->derivatives) d = 0.0;
  c->parameter_derivative = 0.0;
}

double rotation_scale(const ZRV2_derivative_context* c) {
  return c != nullptr && c->length_scale != 0.0 ? c->length_scale : 1.0;
}

}  // namespace

bool zrv2_sym_pair_singular_tangent_derivatives(ZRV2_derivative_context* first_point,
                                                ZRV2_derivative_context* second_point, ZRV2_derivative_context* first,
                                                ZRV2_derivative_context* second, ZRV2_derivative_context* axis,
                                                ZRV2_dimension_data* first_data, ZRV2_dimension_data* second_data) {
  for (ZRV2_derivative_context* c : {first_point, second_point, first, second, axis}) clear(c);
  if (first_point == nullptr || first == nullptr || second == nullptr || axis == nullptr) return false;
  ZRV2_geometry* const point = first_point->geometry;
  ZRV2_geometry* const g1 = first->geometry;
  ZRV2_geometry* const g2 = second->geometry;
  ZRV2_geometry* const line = axis->geometry;
  if (point == nullptr || g1 == nullptr || g2 == nullptr || line == nullptr || line->kind() != LINE) return false;
  const int k1 = g1->kind();
  const int k2 = g2->kind();
  if (!(is_circle_kind(k1) || k1 == LINE) || !(is_circle_kind(k2) || k2 == LINE) || (k1 == LINE && k2 == LINE))
    return false;

  // The image of G2 about the axis, and its context in G2's units.
  std::unique_ptr<ZRV2_copy_geometry> image = ZRV2_copy_geometry::construct_copy_of(*g2);
  image->apply_placement_transform(line);
  ZRV2_derivative_context mirrored;
  mirrored.geometry = image.get();
  mirrored.length_scale = second->length_scale;
  zrv2_singular_tangent_derivatives(first_point, first, &mirrored, point, g1, image.get(), first_data, second_data);
  // The residual reads a circle through its centre and a line through its direction only.
  V a;
  V u;
  line->line_point(a, 1);
  line->line_direction(u, 1);
  const double length = std::sqrt(dot(u, u));
  if (length <= 0.0) return false;
  u = scaled(u, 1.0 / length);
  const V n = perp(u);
  const double axis_scale = rotation_scale(axis);
  if (is_circle_kind(k2)) {
    // c' = c - 2 ((c - a) . n) n: the reflection M = I - 2 n n^T is its own transpose.
    const V by_image(mirrored.derivatives[0], mirrored.derivatives[1]);
    const V by_centre = minus(by_image, scaled(n, 2.0 * dot(n, by_image)));
    second->derivatives[0] = by_centre.x;
    second->derivatives[1] = by_centre.y;
    V c;
    g2->reference_point(c, 1);
    const V w = minus(c, a);
    // Moving the axis along n moves the image by 2 n; turning it about a turns n.
    axis->derivatives[0] = 2.0 * dot(n, by_image);
    const V dn = left_perp(n);
    const V moved = scaled(plus(scaled(n, dot(w, dn)), scaled(dn, dot(w, n))), -2.0);
    axis->derivatives[1] = dot(by_image, moved) / axis_scale;
  } else {
    // The image's direction angle is twice the axis angle less the line's own: turning the line
    // turns its image back, turning the axis turns the image twice as far.
    const double by_turn = mirrored.derivatives[1] * rotation_scale(&mirrored);
    second->derivatives[1] = -by_turn / rotation_scale(second);
    axis->derivatives[1] = 2.0 * by_turn / axis_scale;
  }
  return true;
}
