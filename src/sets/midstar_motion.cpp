// Prior motions of midpoint-star members.

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "sets/closed_form_placement.h"

// Computes the prior motion of one member of a midpoint star from the relative motions of the two
// others. With centre_flag set, g and e are measured against n and the result lies midway between
// them. Otherwise n and e are measured against g and the result is n's motion taken twice with e's
// undone.
void zrv2_midstar_prior_motion(int centre_flag, ZRV2_geometry* g, ZRV2_geometry* n, ZRV2_geometry* e,
                               ZRV2_transform_2d& out) {
  if (g == nullptr || n == nullptr || e == nullptr) return;
  const double lin = zrv2_linear_resolution(g->context);
  const double ang = zrv2_angular_resolution(g->context);
  ZRV2_transform_2d s;
  ZRV2_transform_2d r;
  if (centre_flag != 0) {
    g->transform_relative_to(n, s);
    e->transform_relative_to(n, r);
    const bool s_moved = !s.is_identity(ang, lin);
    const bool r_moved = !r.is_identity(ang, lin);
    // With no relative motion, out keeps what the caller put there.
    if (!s_moved && !r_moved) return;
    if (s_moved && r_moved) {
      out.set_midway(s, r, lin, ang, lin);
      return;
    }
    const ZRV2_transform_2d& moved = s_moved ? s : r;
    ZRV2_vector_2d shift;
    if (moved.is_rotation_free(ang, &shift)) {
      out.set_identity();
      out.translate(ZRV2_vector_2d(0.5 * shift.x, 0.5 * shift.y));
    } else {
      out = moved;
    }
    return;
  }
  n->transform_relative_to(g, s);
  e->transform_relative_to(g, r);
  ZRV2_transform_2d twice;
  ZRV2_transform_2d::compose(s, twice, s, ang, lin);
  ZRV2_transform_2d r_inverse;
  r.inverse(r_inverse, lin);
  // For pure translations s = (3, 0) and r = (4, 0), out is (2, 0).
  ZRV2_transform_2d::compose(twice, out, r_inverse, ang, lin);
}
