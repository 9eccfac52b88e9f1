/*
 * Holds the sign-flag handling and the plane arithmetic that the closed-form resolvers share. Only
 * the negative-side write changes a record's data; the rest computes from its arguments and from
 * current positions. Angles come out in one turn starting at 0, so results of the two wraps can be
 * compared.
 */
#include "resolve/record_services.h"

#include <cmath>
#include <numbers>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr std::uint32_t kNegativeSide = 0x10u;
constexpr std::uint32_t kExplicitSigns = ZRV2_dimension_data::kAlignmentSpecified;
constexpr std::uint32_t kFixedSignValue = ZRV2_dimension_data::kAlignmentAlign;
constexpr std::uint32_t kSignFixed = ZRV2_dimension_data::kAlignmentExplicit;

}  // namespace

int zrv2_record_signs_explicit(const ZRV2_resolve_record* record) {
  return record != nullptr && record->data != nullptr && record->data->test_flag(kExplicitSigns) ? 1 : 0;
}

void zrv2_note_negative_side(ZRV2_resolve_record* record, int truth) {
  // This test also covers a null record and null data, which makes the dereference below valid.
  if (zrv2_record_signs_explicit(record) == 0) return;
  ZRV2_dimension_data* data = record->data;
  // A fixed sign copies its stored bit and ignores truth.
  const bool negative = data->test_flag(kSignFixed) ? data->test_flag(kFixedSignValue) : truth != 0;
  data->assign_flag(kNegativeSide, negative);
}

ZRV2_vector_2d& zrv2_line_intersection_point(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, const ZRV2_vector_2d& d1,
                                             const ZRV2_vector_2d& q, const ZRV2_vector_2d& d2, double den) {
  // k is the parameter along d1, and den must not be 0, so callers rule out parallel lines first.
  // With p (0, 0), d1 (1, 0), q (3, -1), d2 (0, 1) and den 1, k is 3 and the point is (3, 0).
  const double k = ZRV2_vector_2d::cross(ZRV2_vector_2d(q.x - p.x, q.y - p.y), d2) / den;
  out = ZRV2_vector_2d(p.x + k * d1.x, p.y + k * d1.y);
  return out;
}

bool zrv2_phase_uses_record_2(int phase) { return zrv2_phase_is_2_5_or_6(phase); }

double zrv2_signed_projection_on_line(ZRV2_geometry* g, ZRV2_geometry* h, ZRV2_geometry* line,
                                      ZRV2_dimension_data* data) {
  if (g == nullptr || h == nullptr || line == nullptr) return 0.0;
  ZRV2_vector_2d pg;
  ZRV2_vector_2d ph;
  ZRV2_vector_2d d;
  g->reference_point(pg, 1);
  h->reference_point(ph, 1);
  line->line_direction(d, 1);
  const double a = ZRV2_vector_2d::dot(ZRV2_vector_2d(pg.x - ph.x, pg.y - ph.y), d);
  return data != nullptr && data->alignment_attribute(2) == ZRV_HALF_SPACE_RIGHT ? -a : a;
}

double zrv2_direction_angle(double y, double x) {
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + kTwoPi : a;
}

double zrv2_wrap_angle_copy(double x) {
  const double a = std::fmod(x, kTwoPi);
  // fmod keeps the sign of x, so -pi/2 stays negative and is lifted to 3 pi/2.
  return a < 0.0 ? a + kTwoPi : a;
}

int zrv2_resolve_nothing() { return 0; }
