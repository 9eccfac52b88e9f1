// A directed geometry placed by an angle and the position part of a mirror spoke: the angle gives
// its direction, the mirror of its partner's position about the axis gives its place. This is the
// placement of a line held parallel to an axis whose symmetry star, once the pair is known parallel
// to the axis, says no more than where the line lies.

#include "foundation/values/transform_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "resolve/placement_access.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_placement;

int ZRV2_resolve_record::place_angle_mirror(ZRV2_resolve_record* angle, ZRV2_transform_2d& x) {
  if (angle == nullptr || geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr ||
      angle->geometry_a == nullptr || angle->geometry_b == nullptr)
    return 0;
  const int kind = geometry_a->kind();
  if (kind != LINE && kind != ELLIPSE) return 0;
  if (geometry_c->kind() != LINE) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  // The turn is taken on a copy of the angle record's geometry (the same body as A).
  ZRV2_copy_geometry turned(*angle->geometry_a);
  ZRV2_resolve_record by_angle = *angle;
  by_angle.geometry_a = &turned;
  ZRV2_transform_2d turn;
  const int first = by_angle.rotate_to_angle(turn, nullptr);
  if (first == 0) return 0;
  ZRV2_copy_geometry moved(*geometry_a);
  moved.apply_transform(turn, 0);
  ZRV2_transform_2d shift;
  moved.move_to_mirror_position_of(geometry_b, geometry_c, shift);
  compose(turn, x, tol);
  compose(shift, x, tol);
  return first;
}
