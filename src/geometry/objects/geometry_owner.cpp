// Owner reads of the base geometry: an internal geometry asks nobody (outputs keep what the caller
// put in them, scalars answer 0); otherwise the application handle with owner flag 0 when owner
// bit 0 is set, else the profile handle with owner flag 1.

#include "geometry/objects/geometry.h"

#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

// Where an owner read goes. The defaults describe a geometry that asks nobody, so callers must
// test asks before using the handle.
struct owner_route {
  void* handle = nullptr;
  int profile = 0;
  bool asks = false;
};

// Picks the owner once for the reads below. An internal geometry or one without a context returns
// the defaults, which also keeps a null context away from the dispatchers.
owner_route route_of(const ZRV2_geometry& g) {
  owner_route r;
  if (g.is_internal() || g.context == nullptr) return r;
  if (g.has_application_owner()) {
    r.handle = g.application_handle();
    r.profile = 0;
  } else {
    r.handle = g.profile_handle();
    r.profile = 1;
  }
  r.asks = true;
  return r;
}

}  // namespace

void ZRV2_geometry::owner_point_point(ZRV2_vector_2d& out) {
  const owner_route r = route_of(*this);
  if (!r.asks) return;
  // Preloaded from out, so a callback that writes nothing leaves the caller's value standing. The
  // other vector reads do the same.
  double v[2] = {out.x, out.y};
  zrv2_dispatch_point_point(v, r.handle, r.profile, context);
  out.assign(v[0], v[1]);
}

void ZRV2_geometry::owner_line_point(ZRV2_vector_2d& out) {
  const owner_route r = route_of(*this);
  if (!r.asks) return;
  double v[2] = {out.x, out.y};
  zrv2_dispatch_line_point(v, r.handle, r.profile, context);
  out.assign(v[0], v[1]);
}

void ZRV2_geometry::owner_line_direction(ZRV2_vector_2d& out) {
  const owner_route r = route_of(*this);
  if (!r.asks) return;
  double v[2] = {out.x, out.y};
  zrv2_dispatch_line_direction(v, r.handle, r.profile, context);
  out.assign(v[0], v[1]);
}

void ZRV2_geometry::owner_circle_center(ZRV2_vector_2d& out) {
  const owner_route r = route_of(*this);
  if (!r.asks) return;
  double v[2] = {out.x, out.y};
  zrv2_dispatch_circle_center(v, r.handle, r.profile, context);
  out.assign(v[0], v[1]);
}

double ZRV2_geometry::owner_circle_radius() {
  const owner_route r = route_of(*this);
  if (!r.asks) return 0.0;
  // Returned directly, as a scalar read has no earlier value from the caller to preserve.
  return zrv2_dispatch_circle_radius(r.handle, r.profile, context);
}

void ZRV2_geometry::owner_scale_direction(ZRV2_vector_2d& out) {
  const owner_route r = route_of(*this);
  if (!r.asks) return;
  double v[2] = {out.x, out.y};
  zrv2_dispatch_scale_direction(v, r.handle, r.profile, context);
  out.assign(v[0], v[1]);
}

// The tri-state circle options ask the provider first and fall back to the application.
int ZRV2_geometry::owner_allow_zero_radius() {
  // With nobody to ask, the answer is the option's default constant, so the caller still gets a
  // valid setting.
  if (is_internal() || context == nullptr) return ZRV_ALLOW_ZERO_RADIUS_DEFAULT;
  return zrv2_dispatch_circle_allow_zero_radius(this);
}

int ZRV2_geometry::owner_allow_inversion() {
  if (is_internal() || context == nullptr) return ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT;
  return zrv2_dispatch_circle_allow_inversion(this);
}

// Curve reads: the provider answers for regenerated profile curves, the application otherwise.
bool ZRV2_geometry::owner_parametric_limits(double& maximum, double& minimum) {
  // False tells the caller that neither limit was written.
  if (is_internal() || context == nullptr) return false;
  // The dispatcher takes the minimum first, the reverse of this member's own parameter order;
  // swapping them would exchange the limits.
  return zrv2_dispatch_parametric_limits(&minimum, &maximum, this);
}

double ZRV2_geometry::owner_parametric_period() {
  if (is_internal() || context == nullptr) return 0.0;
  return zrv2_dispatch_parametric_period(this);
}

void ZRV2_geometry::owner_parametric_direction(ZRV2_vector_2d& out) {
  if (is_internal() || context == nullptr) return;
  double v[2] = {out.x, out.y};
  // The curve reads pass the geometry itself instead of a handle and flag, leaving the choice of
  // who answers to the dispatcher.
  zrv2_dispatch_parametric_direction(v, this);
  out.assign(v[0], v[1]);
}

void ZRV2_geometry::owner_parametric_evaluator(ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                               double t) {
  if (is_internal() || context == nullptr) return;
  // Starts from zero, unlike the reads above, because the outputs may be null and cannot be read
  // first. A value the callback leaves unwritten therefore arrives as 0.
  double p[2] = {0.0, 0.0}, f[2] = {0.0, 0.0}, s[2] = {0.0, 0.0};
  zrv2_dispatch_parametric_evaluator(p, f, s, this, t);
  // The dispatcher gets all three arrays in every call; a null output just drops its part.
  if (point != nullptr) point->assign(p[0], p[1]);
  if (d1 != nullptr) d1->assign(f[0], f[1]);
  if (d2 != nullptr) d2->assign(s[0], s[1]);
}

int ZRV2_geometry::owner_parametric_n_discons() {
  if (is_internal() || context == nullptr) return 0;
  return zrv2_dispatch_parametric_n_discons(this);
}

int ZRV2_geometry::owner_profile_curve_query(double a, double b) {
  if (is_internal() || context == nullptr) return 0;
  // Reduces whatever the dispatcher answers to 0 or 1.
  return zrv2_dispatch_profile_curve_query(a, b, this) ? 1 : 0;
}
