#pragma once
// Kind classes of geometries, asked of a kind code (the node model's kGKind codes, the internal
// geometry kinds and the public geometry types are the same numbers) or of a geometry object. Each
// function answers one fixed set of kinds and is named after it; a null geometry belongs to no class.
// Call sites that used a local copy keep their spelling with `using zrv2_kinds::is_circle_kind;`.

#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace zrv2_kinds {

// ---- On kind codes ----
// CIRCLE or FIXED_RADIUS_CIRCLE.
constexpr bool is_circle_kind(int kind) { return kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE; }
// POINT, CIRCLE or FIXED_RADIUS_CIRCLE: the kinds with a position point.
constexpr bool is_point_or_circle_kind(int kind) { return kind == POINT || is_circle_kind(kind); }
// POINT, LINE or CIRCLE (a fixed-radius circle is not one of them).
constexpr bool is_point_line_or_circle_kind(int kind) { return kind == POINT || kind == LINE || kind == CIRCLE; }
// CIRCLE, FIXED_RADIUS_CIRCLE or ELLIPSE (an offset ellipse is not one of them).
constexpr bool is_round_kind(int kind) { return is_circle_kind(kind) || kind == ELLIPSE; }
// ELLIPSE or OFFSET_ELLIPSE.
constexpr bool is_ellipse_kind(int kind) { return kind == ELLIPSE || kind == OFFSET_ELLIPSE; }
// PARAMETRIC, SPLINE or CONIC: the curves numbered after what they depend on (no ellipse, no offset).
constexpr bool is_curve_kind(int kind) { return kind == PARAMETRIC || kind == SPLINE || kind == CONIC; }
// Every curve beyond lines and circles: ELLIPSE, PARAMETRIC, SPLINE, CONIC and both offset kinds.
constexpr bool is_curve_geometry_kind(int kind) {
  return kind == ELLIPSE || kind == PARAMETRIC || kind == SPLINE || kind == CONIC || kind == OFFSET_PARAMETRIC ||
         kind == OFFSET_ELLIPSE;
}
// The curves other than the ellipse: PARAMETRIC, SPLINE, CONIC and both offset kinds.
constexpr bool is_non_ellipse_curve_kind(int kind) {
  return kind == PARAMETRIC || kind == SPLINE || kind == CONIC || kind == OFFSET_PARAMETRIC || kind == OFFSET_ELLIPSE;
}
// PARAMETRIC, SPLINE, CONIC or OFFSET_PARAMETRIC: the free-form curves (no ellipse, no offset ellipse).
constexpr bool is_free_form_kind(int kind) {
  return kind == PARAMETRIC || kind == SPLINE || kind == CONIC || kind == OFFSET_PARAMETRIC;
}
// ELLIPSE, PARAMETRIC, SPLINE or CONIC (no offsets).
constexpr bool is_ellipse_or_curve_kind(int kind) { return kind == ELLIPSE || is_curve_kind(kind); }
// POINT, CIRCLE, FIXED_RADIUS_CIRCLE or ELLIPSE.
constexpr bool is_point_circle_or_ellipse_kind(int kind) { return is_point_or_circle_kind(kind) || kind == ELLIPSE; }
// POINT, LINE, CIRCLE or FIXED_RADIUS_CIRCLE.
constexpr bool is_point_line_or_any_circle_kind(int kind) { return is_point_or_circle_kind(kind) || kind == LINE; }
// LINE, CIRCLE or FIXED_RADIUS_CIRCLE.
constexpr bool is_line_or_circle_kind(int kind) { return kind == LINE || is_circle_kind(kind); }
// OFFSET_PARAMETRIC or OFFSET_ELLIPSE.
constexpr bool is_offset_kind(int kind) { return kind == OFFSET_PARAMETRIC || kind == OFFSET_ELLIPSE; }
// SCALABLE_SET, UNI_SCALABLE_SET or SET.
constexpr bool is_set_kind(int kind) { return kind == SCALABLE_SET || kind == UNI_SCALABLE_SET || kind == SET; }
// SCALABLE_SET or UNI_SCALABLE_SET.
constexpr bool is_scalable_set_kind(int kind) { return kind == SCALABLE_SET || kind == UNI_SCALABLE_SET; }

// ---- On geometry objects (false for null) ----
// The geometry's kind code, -1 for a null geometry.
inline int kind_or_none(const ZRV2_geometry* geometry) { return geometry != nullptr ? geometry->kind() : -1; }
inline bool is_line(const ZRV2_geometry* geometry) { return geometry != nullptr && geometry->kind() == LINE; }
inline bool is_circle(const ZRV2_geometry* geometry) { return geometry != nullptr && is_circle_kind(geometry->kind()); }
// ELLIPSE only (not OFFSET_ELLIPSE).
inline bool is_ellipse(const ZRV2_geometry* geometry) { return geometry != nullptr && geometry->kind() == ELLIPSE; }

}  // namespace zrv2_kinds
