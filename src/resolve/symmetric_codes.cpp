// Configuration codes of a distance that meets a symmetry: the symmetric partner is turned into an
// auxiliary line or point that the moved geometry must lie on (or pass through), and the code is the
// ordinary two-record code of that auxiliary record with the distance record.
#include <cstdint>

#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/placement_access.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_placement;

// This record: A point-like, B its partner, C the axis line. A mirror image of B lies on the line
// through B perpendicular to the axis, so A is recorded as lying on that line (distance 0) and the
// code is the two-record code of that record with the distance record. A that is not point-like has
// no alternatives here: 0. A missing geometry, or an axis that is not a line: -1.
int ZRV2_resolve_record::classify_symmetric_point(ZRV2_resolve_record* other, int* code_valid) {
  if (geometry_a == nullptr || geometry_b == nullptr || other == nullptr || other->geometry_a == nullptr ||
      other->geometry_b == nullptr)
    return -1;
  if (geometry_a->reference_kind() != 0) return 0;
  if (geometry_c == nullptr || geometry_c->kind() != LINE) return -1;
  const V w = line_direction_of(geometry_c);
  ZRV2_line across(ref_point(geometry_b), V(-w.y, w.x), geometry_a->solve_state, geometry_a->context);
  ZRV2_resolve_record on_line(geometry_a, &across, nullptr, 1, 0.0, nullptr);
  return on_line.solution_code(other, 0, code_valid);
}

// This record: A a line, C the axis line. The mirror image of a line meets the axis where the line
// does, so the other record's A is recorded as passing through the point where A's line meets the
// axis (the axis's line point when they are parallel), and the code is the two-record code of the
// other record with that one. A that is not a line, or a missing geometry: -1.
int ZRV2_resolve_record::classify_symmetric_line(ZRV2_resolve_record* other, int* code_valid) {
  if (geometry_a == nullptr || other == nullptr || other->geometry_a == nullptr || other->geometry_b == nullptr)
    return -1;
  if (geometry_a->kind() != LINE) return -1;
  if (geometry_c == nullptr || geometry_c->kind() != LINE) return -1;
  V meet;
  if (!geometry_a->intersect_reference_lines(geometry_c, &meet)) meet = line_point_of(geometry_c);
  ZRV2_point through(meet, geometry_a->solve_state, geometry_a->context);
  ZRV2_resolve_record on_point(other->geometry_a, &through, nullptr, 1, 0.0, nullptr);
  return other->solution_code(&on_point, 0, code_valid);
}

// The side and distance of A from the line B as the symmetry constraint reads them: a point by the
// cross product of its offset from B's line point with B's direction, a crossing line by where along
// B it crosses, a parallel line by the side its line point lies on.
double zrv2_signed_offset_from_line(ZRV2_geometry* a, ZRV2_geometry* b) {
  if (a == nullptr || b == nullptr || b->kind() != LINE) return 0.0;
  const V l = line_point_of(b);
  const V w = line_direction_of(b);
  if (a->reference_kind() == 0) return V::cross(minus(ref_point(a), l), w);
  if (a->kind() != LINE) return 0.0;
  V meet;
  if (a->intersect_reference_lines(b, &meet)) return V::dot(minus(meet, l), w);
  return V::cross(minus(line_point_of(a), l), w);
}
