// The output step: what a solved geometry reports to its owner, and in which order.

#include "geometry/objects/geometry_output.h"

#include <cmath>

#include "foundation/values/scale_trf_base.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

// Kinds whose report is a rigid motion and at most their radii: the scale part of their transform has
// no report of its own.
bool folds_scale_for_output(int kind) {
  return kind == POINT || kind == LINE || kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE || kind == ELLIPSE;
}

}  // namespace

bool zrv2_output_is_identity(const ZRV2_transform_2d& transform, double eps, double sigma) {
  if (!(std::fabs(transform.s) < eps) || !(std::fabs(transform.c - 1.0) < eps)) return false;
  if (!(transform.tx * transform.tx + transform.ty * transform.ty < sigma * sigma)) return false;
  return transform.has_no_scale() || transform.scale_is_identity_within(eps);
}

bool zrv2_radius_change_counts(double change, double sigma) {
  return !(std::fabs(change) < kRadiusChangeFraction * sigma);
}

bool ZRV2_geometry::output_result(int group_value, int owner_flag) {
  const int k = kind();
  if (k == OFFSET_PARAMETRIC || k == OFFSET_ELLIPSE) return output_offset_result(group_value, owner_flag) != 0;

  const double eps = zrv2_relative_tolerance(context);
  const double sigma = zrv2_size_tolerance(solve_state);
  ZRV2_transform_2d t;
  current_transform(t);
  // A point, line, circle or ellipse carried by a scaled set (a member of a scalable or uni-scalable
  // set) holds the set's scale part in its transform, but its owner hears only a rigid motion and
  // its radii: the scale is folded into the motion of this geometry before anything is reported, so
  // the owner's copy lands where the solver placed it. The radii reported are the carried ones (the
  // scale included, as every constraint measured them); whether each is reported follows from how
  // far it moved from the owner's.
  if (folds_scale_for_output(k) && !t.has_no_scale() && !t.scale_part().is_identity_within(eps)) {
    adjust_transform(t, 1);
    t.drop_identity_scale(eps);
    if (k == ELLIPSE) {
      t.rc1 = ellipse_major_radius(1) - ellipse_major_radius(0);
      t.rc2 = ellipse_minor_radius(1) - ellipse_minor_radius(0);
    } else if (k == CIRCLE || k == FIXED_RADIUS_CIRCLE) {
      t.rc1 = circle_radius(1) - circle_radius(0);
    }
  }
  const bool identity = zrv2_output_is_identity(t, eps, sigma);

  if (k == RELATIVE_TRANSFORM) {
    if (identity && relative_transform_kind() != 1) return false;
    ZRV2_transform_2d value;
    relative_transform_value(value, 1);
    zrv2_dispatch_transform_value(this, owner_flag, value);
    return true;
  }

  if ((k == SCALABLE_SET || k == UNI_SCALABLE_SET) && !t.has_no_scale() && !t.scale_is_identity_within(eps))
    zrv2_dispatch_scale_transform(this, owner_flag);
  if (!identity) zrv2_dispatch_transform_value(this, owner_flag, t);
  if (zrv2_radius_change_counts(t.rc1, sigma)) {
    if (k == CIRCLE || k == FIXED_RADIUS_CIRCLE) zrv2_dispatch_set_radius(this, owner_flag);
    else if (k == ELLIPSE) zrv2_dispatch_set_major_radius(this, owner_flag);
  }
  if (k == ELLIPSE && zrv2_radius_change_counts(t.rc2, sigma)) zrv2_dispatch_set_minor_radius(this, owner_flag);
  return true;
}
