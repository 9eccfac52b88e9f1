/*
 * Lets the two-record placement run only when the first record's reference geometry is point-like,
 * line-like or frame-like, and otherwise answers 0 with t untouched.
 */
#include "resolve/reference_class_placement.h"

#include "geometry/objects/geometry.h"
#include "resolve/resolve_record.h"

namespace {

constexpr int kPointLike = kReferencePointLike;
constexpr int kLineLike = kReferenceLineLike;
constexpr int kFrameLike = kReferenceFrameLike;

}  // namespace

int zrv2_place_by_reference_class(ZRV2_resolve_record* first, ZRV2_resolve_record* second, int code,
                                  ZRV2_transform_2d& t) {
  // Of the second record only its presence is tested here; its geometries are passed on unchecked.
  if (first == nullptr || second == nullptr || first->geometry_a == nullptr || first->geometry_b == nullptr) return 0;
  switch (first->geometry_b->reference_kind()) {
    case kPointLike:
    case kLineLike:
    case kFrameLike:
      // The moved body turns and moves as one; no radius is handed in.
      return first->place_by_two_records(second, code, t, 0, 0, nullptr);
    default:
      return 0;
  }
}
