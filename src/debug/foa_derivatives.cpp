// Derivatives of a two-geometry constraint's equations with respect to the freedoms of its two
// geometries, for the freedom analysis: the pairs of point-like geometries (POINT, CIRCLE,
// FIXED_RADIUS_CIRCLE) and lines worked here, every other pair by the derivative kernel of the
// dimension rows. Entries are
// per freedom index (lines: 0 normal offset, 1 rotation; point-like: 0, 1 translations, 2 radius);
// rotation entries are divided by the rotation radius, angular equations multiplied by it.

#include <cmath>

#include "debug/foa_c_data.h"
#include "debug/foa_processor.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_point_or_circle_kind;

int circle_kind(int kind) { return kind == FIXED_RADIUS_CIRCLE ? CIRCLE : kind; }

ZRV2_vector_2d reference(ZRV2_geometry* g) {
  ZRV2_vector_2d out;
  g->reference_point(out, 1);
  return out;
}

ZRV2_vector_2d direction(ZRV2_geometry* g) {
  ZRV2_vector_2d out;
  g->line_direction(out, 1);
  return out;
}

ZRV2_vector_2d base_point(ZRV2_geometry* g) {
  ZRV2_vector_2d out;
  g->line_point(out, 1);
  return out;
}

using zrv2_vec::dot;
using zrv2_vec::minus;
using zrv2_vec::perp;

}  // namespace

// The derivative kernel for the pairs above; false for every other pair (curves need their help
// parameters, patterns their own rows).
bool zrv2_foa_dimension_derivatives(ZRV2_d_node* d, int equation, ZRV2_foa_processor* processor,
                                    ZRV2_foa_derivatives& t, ZRV2_foa_derivatives& o) {
  ZRV2_g_node* n1 = d->first_end_node();
  ZRV2_g_node* n2 = d->second_end_node();
  ZRV2_geometry* g1 = n1 != nullptr ? n1->geometry_object() : nullptr;
  ZRV2_geometry* g2 = n2 != nullptr ? n2->geometry_object() : nullptr;
  if (g1 == nullptr || g2 == nullptr) return false;
  // A pattern's tie to its reference: a linear pattern turns with its reference line (its direction
  // is its freedom 1, as a line's), a circular pattern's centre sits on its reference point.
  const int kind = d->kind;
  const auto as_reference_kind = [kind](int k) {
    if (k == LINEAR_PATTERN && (kind == PARALLEL || kind == PERPENDICULAR || kind == ANGLE))
      return static_cast<int>(LINE);
    if (k == CIRCULAR_PATTERN && (kind == CONCENTRIC || kind == DIRECTED_DISTANCE)) return static_cast<int>(POINT);
    return k;
  };
  const int k1 = as_reference_kind(n1->kind());
  const int k2 = as_reference_kind(n2->kind());
  const bool line_1 = k1 == LINE;
  const bool line_2 = k2 == LINE;
  if (!(is_point_or_circle_kind(k1) || line_1) || !(is_point_or_circle_kind(k2) || line_2)) {
    // Curves, patterns and the other kinds: the derivative kernel of the dimension rows, with both
    // geometries' contexts set up for the analysis (rotations in units of the rotation radius).
    ZRV2_derivative_context c1;
    ZRV2_derivative_context c2;
    c1.geometry = g1;
    c2.geometry = g2;
    c1.prepare_for_analysis();
    c2.prepare_for_analysis();
    c1.length_scale = processor->rotation_radius;
    c2.length_scale = processor->rotation_radius;
    ZRV2_dimension_data* const data = d->dimension_data();
    if (data == nullptr) return false;
    c1.dimension_derivatives(c2, data, zrv2_d_node_sense(d, 1), equation, 1);
    t.clear();
    o.clear();
    for (int f = 0; f < kDerivativeContextFreedoms && f < 6; ++f) {
      t.entry[f] = c1.derivatives[f];
      o.entry[f] = c2.derivatives[f];
    }
    return true;
  }
  t.clear();
  o.clear();
  const double rs = processor->rotation_radius;
  const double relative = ZRV2_manager_globals::kRelativeTolerance;
  const int sense = zrv2_d_node_sense(d, 1);
  int s1 = 1;
  int s2 = 1;
  int s3 = 1;
  zrv2_decode_alignment_signs(sense, s1, s2, s3);
  const bool implicit = zrv2_signs_implicit(sense) != 0;
  const double k = implicit ? 1.0 : s3;
  const double rho1 = implicit ? s1 * s3 : s1;
  const double rho2 = implicit ? s2 * s3 : s2;
  ZRV2_dimension_data* data = d->dimension_data();
  const int h1 = data != nullptr ? data->alignment_attribute(1) : 0;
  const double right_h1 = h1 == ZRV_HALF_SPACE_RIGHT ? -1.0 : 1.0;
  bool early = false;
  bool angular = false;

  if (is_point_or_circle_kind(k1) && is_point_or_circle_kind(k2)) {
    if ((kind == CONCENTRIC || kind == DIRECTED_DISTANCE ||
         (kind == COINCIDENT && circle_kind(k1) == circle_kind(k2))) &&
        equation >= 0 && equation <= 2) {
      t.entry[equation] = 1.0;
      o.entry[equation] = -1.0;
      early = true;
    } else if (kind == EQUAL_RADIUS) {
      t.entry[2] = 1.0;
      o.entry[2] = -1.0;
      early = true;
    } else {
      ZRV2_vector_2d j = minus(reference(g1), reference(g2));
      const double length = std::sqrt(dot(j, j));
      if (length > relative) j = ZRV2_vector_2d(j.x / length, j.y / length);
      t.entry[0] = k * j.x;
      t.entry[1] = k * j.y;
      o.entry[0] = -k * j.x;
      o.entry[1] = -k * j.y;
    }
  } else if (is_point_or_circle_kind(k1) && line_2) {
    const double cs = h1 == ZRV_HALF_SPACE_RIGHT ? -k : k;
    const ZRV2_vector_2d d2 = direction(g2);
    const ZRV2_vector_2d n = perp(d2);
    t.entry[0] = cs * n.x;
    t.entry[1] = cs * n.y;
    o.entry[0] = cs;
    o.entry[1] = cs * dot(minus(reference(g1), base_point(g2)), d2) / rs;
  } else if (line_1 && is_point_or_circle_kind(k2)) {
    const double cs = h1 == ZRV_HALF_SPACE_RIGHT ? -k : k;
    const ZRV2_vector_2d d1 = direction(g1);
    const ZRV2_vector_2d n = perp(d1);
    o.entry[0] = cs * n.x;
    o.entry[1] = cs * n.y;
    t.entry[0] = cs;
    t.entry[1] = cs * dot(minus(reference(g2), base_point(g1)), d1) / rs;
  } else {  // two lines
    if (kind != DISTANCE && kind != COINCIDENT) {
      t.entry[1] = -1.0 / rs;
      o.entry[1] = 1.0 / rs;
      angular = true;
    } else {
      const double p = (sense & 1) != 0 ? 1.0 : -1.0;
      const ZRV2_vector_2d e1 = direction(g1);
      t.entry[0] = right_h1;
      t.entry[1] = right_h1 * dot(minus(base_point(g2), base_point(g1)), e1) / rs;
      o.entry[0] = -right_h1 * p;
      o.entry[1] = 0.0;
    }
  }
  if (angular) {
    for (int i = 0; i < 6; ++i) {
      t.entry[i] *= rs;
      o.entry[i] *= rs;
    }
  }
  if (!early) {
    if (k1 == CIRCLE) t.entry[2] = rho1;
    if (k2 == CIRCLE) o.entry[2] = -rho2;
  }
  return true;
}
