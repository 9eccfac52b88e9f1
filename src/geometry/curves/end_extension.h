#pragma once
// End-extension records of curves: the straight or tangent continuation of a curve beyond one of its
// ends. A curve owns its records; a copy geometry owns copies of its target's records.

class ZRV2_end_extension;
class ZRV2_geometry;

// A new record equal to `extension`, owned by the caller; null for null.
ZRV2_end_extension* zrv2_copy_end_extension(const ZRV2_end_extension* extension);
// Frees a record made by zrv2_copy_end_extension; null is ignored.
void zrv2_delete_end_extension(ZRV2_end_extension* extension);

// Replaces a curve's limits by the parameters of its minimum-end and maximum-end extension records,
// adjusted for a profile curve; limits of a curve without records stay as they are.
void zrv2_extended_limits(ZRV2_geometry* curve, double& maximum, double& minimum);

// Suspends both end extensions of a curve so that readings see the curve without them, and restores
// them. Suspensions nest; null curves and curves without extensions are ignored.
void zrv2_suspend_end_extensions(ZRV2_geometry* curve);
void zrv2_restore_end_extensions(ZRV2_geometry* curve);

// Suspends a curve's end extensions for a scope.
class ZRV2_end_extension_guard {
 public:
  explicit ZRV2_end_extension_guard(ZRV2_geometry* curve) : curve_(curve) { zrv2_suspend_end_extensions(curve_); }
  ~ZRV2_end_extension_guard() { zrv2_restore_end_extensions(curve_); }
  ZRV2_end_extension_guard(const ZRV2_end_extension_guard&) = delete;
  ZRV2_end_extension_guard& operator=(const ZRV2_end_extension_guard&) = delete;

 private:
  ZRV2_geometry* curve_;
};
