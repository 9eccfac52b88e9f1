// Minimum-move centre placement and inversion retry of a free-radius circle.

#include "sets/free_circle_placement.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
#include "numeric/circle_inversion.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "resolve/size_tests.h"
#include "zrv/zrv_enums.h"

using zrv2_resolve::difference;
using zrv2_resolve::line_direction_of;
using zrv2_resolve::line_point_of;
using zrv2_resolve::normal_of;
using zrv2_resolve::reference_point_of;

int zrv2_place_point_line_projected(ZRV2_geometry* circle_copy, ZRV2_resolve_record& own, ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = own.geometry_a;
  ZRV2_geometry* const line = own.geometry_b;
  if (circle_copy == nullptr || a == nullptr || line == nullptr || line->reference_kind() != 1) return 0;
  const double offset = own.signed_target();
  // The offset carries the sign of the side as well as the distance. A target that is not finite
  // stops here, before it can reach the translation.
  if (!std::isfinite(offset)) return 0;
  // The foot of the centre where it stood, moved across to the offset line: the same offset and side as
  // the distance placement, measured from the unmoved position rather than from the followed one.
  const ZRV2_vector_2d start = reference_point_of(a);
  const ZRV2_vector_2d d = line_direction_of(line);
  const ZRV2_vector_2d n = normal_of(d);
  // The cross term is the signed way from start to the line along n, so an offset of 0 gives the
  // foot itself. With the line through (0, 0) along (1, 0), start (3, 5) and offset 2, k is 5 + 2
  // = 7, and x stays 3 because n has no part along d.
  const double k = ZRV2_vector_2d::cross(difference(line_point_of(line), start), d) + offset;
  const ZRV2_vector_2d target(start.x + k * n.x, start.y + k * n.y);
  // Measured from where the copy stands now, not from start, so any follow motion already applied
  // to the copy is made up for and its centre lands on target.
  const ZRV2_vector_2d step = difference(target, reference_point_of(circle_copy));
  if (!std::isfinite(step.x) || !std::isfinite(step.y)) return 0;
  out.translate(step);
  return 2;
}

int zrv2_invert_circle_if_allowed(ZRV2_g_node* circle) {
  if (circle == nullptr || (circle->kind() != kGKindCircle && circle->kind() != kGKindFixedRadiusCircle)) return 0;
  return zrv2_toggle_circle_inversion(circle);
}

bool zrv2_circle_placement_holds(ZRV2_g_node* circle, const zrv2_circle_link_check* links, int count,
                                 const ZRV2_transform_2d& out, ZRV2_g_node* star_set) {
  // The first link that fails ends the check, and a link without owner geometry counts as failed.
  // A count of 0 holds.
  for (int i = 0; i < count; ++i) {
    const zrv2_circle_link_check& l = links[i];
    ZRV2_g_node* const owner = l.link != nullptr ? l.link->owner_node() : nullptr;
    ZRV2_geometry* const own = owner != nullptr ? owner->geometry_object() : nullptr;
    if (own == nullptr) return false;
    // The placement is tried on a copy, so the node's own geometry keeps its position whatever the
    // answer.
    ZRV2_copy_geometry check(*own);
    check.apply_transform(out, 0);
    const int kind = check.kind();
    // Stands before the skip below, so a circle's radius is tested even when its link acts on the
    // centre or belongs to another member of the star set.
    if ((kind == kGKindCircle || kind == kGKindFixedRadiusCircle) &&
        !zrv2_is_positive_size(&check, check.circle_radius(1)))
      return false;
    if (l.on_centre || (star_set != nullptr && owner != circle)) continue;
    // Only the link's own side has been moved by out; the far geometry is read where it stands.
    if (!check.dimension_satisfied(l.far, l.data, l.sense, l.end, 1)) return false;
  }
  return true;
}
