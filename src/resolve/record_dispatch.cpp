// Dispatch of resolve records to the closed-form resolvers by the reference classes of the geometries
// involved: 0 point-like, 1 line, 3 frame-like. Any other class (patterns, sets) has no case.

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "resolve/measure_result.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_resolve::tolerances_of;

// The class numbers 0, 1 and 3 each fit in two bits, so the weights 1, 4 and 16 of the two-record
// key give each triple its own value: a frame-like A against a point and then a line is 3 + 0 + 16
// = 19. A class number of 4 or more would make keys overlap.
constexpr int kPointLike = kReferencePointLike;
constexpr int kLineLike = kReferenceLineLike;
constexpr int kFrameLike = kReferenceFrameLike;
// Key of a combination that has no case.
constexpr int kNoKey = -1;

// Null and unsupported classes both become kNoKey, so one comparison in the callers covers both.
int class_of(ZRV2_geometry* g) {
  if (g == nullptr) return kNoKey;
  const int c = g->reference_kind();
  return c == kPointLike || c == kLineLike || c == kFrameLike ? c : kNoKey;
}

bool is_frame(ZRV2_geometry* g) { return g != nullptr && g->reference_kind() == kFrameLike; }

using zrv2_kinds::is_ellipse;

// The rigid dispatch and the rigid codes ask this question, while the translating ones ask
// is_ellipse alone. An ellipse with an end extension therefore goes to the general curve resolver
// in rigid mode and to the ellipse resolver in translating mode.
bool is_plain_ellipse(ZRV2_geometry* g) {
  return is_ellipse(g) && g->min_end_extension() == nullptr && g->max_end_extension() == nullptr;
}

// Key of the classes of two records: class(A1) + 4 class(B1) + 16 class(B2).
constexpr int two_record_class_key(int a1, int b1, int b2) { return a1 + 4 * b1 + 16 * b2; }
// Key of the measured classes: class(A) + 8 class(B).
constexpr int measure_class_key(int a, int b) { return a + 8 * b; }

// two_record_class_key of the two records; kNoKey when a class has no case.
int two_record_key(const ZRV2_resolve_record* r1, const ZRV2_resolve_record* r2) {
  if (r1 == nullptr || r2 == nullptr) return kNoKey;
  // The moved geometry's class is read from the first record only; the second record contributes
  // just its geometry_b. Callers are expected to pass two records that move the same thing.
  const int a = class_of(r1->geometry_a);
  const int b1 = class_of(r1->geometry_b);
  const int b2 = class_of(r2->geometry_b);
  // This test has to come before the packing, because -1 used as a digit would imitate a real key:
  // -1 + 4 * 1 + 16 * 0 is 3, the key of a frame-like A against two points.
  if (a == kNoKey || b1 == kNoKey || b2 == kNoKey) return kNoKey;
  return two_record_class_key(a, b1, b2);
}

// Nothing in these dispatchers sets the flag to a non-zero value, so a caller has to do that
// beforehand if it wants to tell a cleared flag from an untouched one.
void clear_flag(std::int32_t* code_valid) {
  if (code_valid != nullptr) *code_valid = 0;
}

// Points the record's moved geometry at a work copy for one scope and back at the end.
class moved_copy {
 public:
  // The record and its geometry_a must be non-null, since the copy is built from the dereferenced
  // pointer. The original geometry is not moved; only the copy receives the motion, and the record
  // then points into this object, so it must not be used through that pointer after the scope
  // ends.
  moved_copy(ZRV2_resolve_record* record, const ZRV2_transform_2d& motion)
      : record_(record), saved_(record->geometry_a), copy_(*record->geometry_a) {
    copy_.apply_transform(motion, 0);
    record_->geometry_a = &copy_;
  }
  // Restoring in the destructor covers every return path of the enclosing function, including the
  // many returns out of a switch.
  ~moved_copy() { record_->geometry_a = saved_; }
  // A copied guard would restore the same record a second time, while the record still pointed at
  // the copy inside the first guard.
  moved_copy(const moved_copy&) = delete;
  moved_copy& operator=(const moved_copy&) = delete;

 private:
  ZRV2_resolve_record* record_;
  // The original pointer, borrowed and not owned. It is read before the constructor body redirects
  // the record.
  ZRV2_geometry* saved_;
  ZRV2_copy_geometry copy_;
};

}  // namespace

// Combines this distance record with an angle record. Two arrangements of a line-like A go
// straight to a combined resolver; in the others the turn is found first, added to out, and the
// distance is then resolved against a copy of A that has already been turned.
int ZRV2_resolve_record::rigid_transform_by_class(ZRV2_resolve_record* angle, ZRV2_transform_2d& out) {
  // All four geometries are checked up front, because the code below dereferences them or hands
  // them on. A missing one answers 0 with out unchanged.
  if (angle == nullptr || geometry_a == nullptr || geometry_b == nullptr || angle->geometry_a == nullptr ||
      angle->geometry_b == nullptr)
    return 0;
  const auto tol = tolerances_of(geometry_a);
  if (class_of(geometry_a) == kLineLike) {
    const int b = class_of(geometry_b);
    // The combined resolver is used only when both records move the same line within tolerance.
    // Otherwise control falls through to the general path, which ends in place_line_point_distance
    // for this pair.
    if (b == kPointLike && geometry_a->is_identical_to(angle->geometry_a, tol.linear, tol.angular))
      return place_line_distance_then_angle(angle, out);
    // Here the roles swap: the angle record is the receiver and this distance record the argument.
    // No identity test is made, unlike the point case above.
    if (b == kFrameLike) return angle->turn_and_translate_line_to_curve(this, 0, out);
  }
  // The turn is kept apart from out because the work copy below has to receive this rotation
  // alone, while out may accumulate it with its earlier content.
  ZRV2_transform_2d turn;
  ZRV2_vector_2d centre;
  bool has_centre = false;
  if (class_of(geometry_a) == kFrameLike) {
    double t = 0.0;
    // For a frame-like A the turn is made about a point on a curve. B's curve is preferred when B
    // is frame-like too, and the help parameter is taken from the same side as the chosen curve,
    // as a parameter of one curve means nothing on the other.
    ZRV2_geometry* curve = is_frame(geometry_b) ? geometry_b : geometry_a;
    const int found = curve == geometry_b ? b_help_parameter(t) : a_help_parameter(t);
    if (found != 0) {
      curve->evaluate(t, &centre, nullptr, nullptr, 1, 2);
      has_centre = true;
    }
  }
  // Without a help parameter, or with a point-like or line-like A, no centre is given and the
  // choice is left to rotate_to_angle.
  angle->rotate_to_angle(turn, has_centre ? &centre : nullptr);
  turn.compose_into(out, tol.angular, tol.relative);
  // From here to the end of the function geometry_a is the turned copy, so the resolvers below see
  // the position after the turn. Their result is computed before the guard puts the original back.
  // The turn must already be in out at this point, since they add to the placement that follows
  // it.
  const moved_copy copy(this, turn);
  const int b = class_of(geometry_b);
  const int a = class_of(geometry_a);
  // This test comes after the composition, so an answer of 0 does not mean that out is unchanged.
  if (a == kNoKey || b == kNoKey) return 0;
  // The nine cases cover each pairing of the three classes, with A's class first.
  switch (plain_reference_pair_key(a, b)) {
    case plain_reference_pair_key(kReferencePointLike, kReferencePointLike):
      return place_point_point_distance(out);
    case plain_reference_pair_key(kReferencePointLike, kReferenceLineLike):
      return place_point_line_distance(out);
    case plain_reference_pair_key(kReferencePointLike, kReferenceFrameLike):
      return translate_point_to_curve(out);
    case plain_reference_pair_key(kReferenceLineLike, kReferencePointLike):
      return place_line_point_distance(out);
    case plain_reference_pair_key(kReferenceLineLike, kReferenceLineLike):
      return place_line_line_distance(out);
    case plain_reference_pair_key(kReferenceLineLike, kReferenceFrameLike):
      return translate_line_to_curve(out);
    case plain_reference_pair_key(kReferenceFrameLike, kReferencePointLike):
      return place_curve_against_point(out);
    case plain_reference_pair_key(kReferenceFrameLike, kReferenceLineLike):
      return place_curve_line_distance(out);
    case plain_reference_pair_key(kReferenceFrameLike, kReferenceFrameLike):
      return place_curve_curve_distance(out);
    default:
      return 0;
  }
}

// The radius arguments matter to the rigid branch only; the translating branch does not receive
// them.
int ZRV2_resolve_record::place_by_two_records(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out,
                                              int translate_only, int radius_given, double* radius) {
  return translate_only != 0 ? place_by_two_records_translating(this, second, code, out)
                             : place_by_two_records_rigid(this, second, code, out, radius_given, radius);
}

// The resolvers for mixed classes expect the records in a fixed order, so the one whose B is the
// point is made the receiver when a point is paired with a line or curve. A line then a point (key
// 4) calls r2 with r1, and a point then a line (key 16) calls r1 with r2. A frame-like A, or a
// line-like A with a line among the two Bs, has no case and answers 0.
int ZRV2_resolve_record::place_by_two_records_rigid(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2, int code,
                                                    ZRV2_transform_2d& out, int radius_given, double* radius) {
  switch (two_record_key(r1, r2)) {
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferencePointLike):
      // The radius is passed by value and a null pointer becomes 0.0, so nothing is written back
      // through it. This is the one case that uses it.
      return r1->place_point_by_two_point_distances(r2, code, out, radius_given, radius != nullptr ? *radius : 0.0);
    case two_record_class_key(kReferenceLineLike, kReferencePointLike, kReferencePointLike):
      return r1->place_line_by_two_point_distances(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferencePointLike):
      return r2->place_point_by_point_and_line_distances(r1, code, out);
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferenceLineLike):
      return r1->place_point_by_point_and_line_distances(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferenceLineLike):
      return r1->place_point_by_two_line_distances(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferencePointLike):
      return is_plain_ellipse(r1->geometry_b) ? r2->place_point_point_ellipse(r1, code, out)
                                              : r2->place_point_point_curve(r1, code, out);
    case two_record_class_key(kReferenceLineLike, kReferenceFrameLike, kReferencePointLike):
      return r2->place_line_point_curve(r1, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferenceLineLike):
      return r2->place_point_line_curve(r1, code, out);
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferenceFrameLike):
      return is_plain_ellipse(r2->geometry_b) ? r1->place_point_point_ellipse(r2, code, out)
                                              : r1->place_point_point_curve(r2, code, out);
    case two_record_class_key(kReferenceLineLike, kReferencePointLike, kReferenceFrameLike):
      return r1->place_line_point_curve(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferenceFrameLike):
      return r1->place_point_line_curve(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferenceFrameLike):
      return r1->place_point_curve_curve(r2, code, out);
    case two_record_class_key(kReferenceLineLike, kReferenceFrameLike, kReferenceFrameLike):
      return r1->place_line_curve_curve(r2, code, out);
    default:
      return 0;
  }
}

// Differs from the rigid table in its coverage: three lines and a frame-like A against two points
// are handled here, while a line-like A against a curve is not. A point-like A against at least
// one curve uses the same resolvers as the rigid table, with the ellipse test as the only
// difference.
int ZRV2_resolve_record::place_by_two_records_translating(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2, int code,
                                                          ZRV2_transform_2d& out) {
  switch (two_record_key(r1, r2)) {
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferencePointLike):
      // The last two arguments state that no radius is given.
      return r1->translate_point_by_two_point_distances(r2, code, out, 0, 0.0);
    case two_record_class_key(kReferenceLineLike, kReferencePointLike, kReferencePointLike):
      return r1->translate_lines_by_two_point_distances(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferencePointLike):
      return r2->translate_point_by_point_and_line_distances(r1, code, out);
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferenceLineLike):
      return r1->translate_point_by_point_and_line_distances(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferenceLineLike):
      return r1->translate_point_by_two_line_distances(r2, code, out);
    case two_record_class_key(kReferenceLineLike, kReferenceLineLike, kReferenceLineLike):
      return r1->translate_lines_by_two_line_distances(r2, code, out);
    case two_record_class_key(kReferenceFrameLike, kReferencePointLike, kReferencePointLike):
      return r1->place_curve_point_point(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferencePointLike):
      return is_ellipse(r1->geometry_b) ? r2->place_point_point_ellipse(r1, code, out)
                                        : r2->place_point_point_curve(r1, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferenceLineLike):
      return r2->place_point_line_curve(r1, code, out);
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferenceFrameLike):
      return is_ellipse(r2->geometry_b) ? r1->place_point_point_ellipse(r2, code, out)
                                        : r1->place_point_point_curve(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferenceFrameLike):
      return r1->place_point_line_curve(r2, code, out);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferenceFrameLike):
      return r1->place_point_curve_curve(r2, code, out);
    default:
      return 0;
  }
}

// This record supplies the angle and the two others the distances. The rotation is settled first,
// and the distances are then met by translation alone, which leaves the angle as it was.
int ZRV2_resolve_record::place_by_angle_and_two_records(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2, int code,
                                                        ZRV2_transform_2d& out) {
  // The guards below dereference geometry_a of both records, so this check has to come first. A
  // null geometry_b in r1 or r2 is caught later, when the key becomes kNoKey.
  if (r1 == nullptr || r2 == nullptr || r1->geometry_a == nullptr || r2->geometry_a == nullptr ||
      geometry_a == nullptr || geometry_b == nullptr)
    return 0;
  rotate_to_angle(out, nullptr);
  // Both records need their own turned copy, as each holds its own pointer to the moved geometry.
  // Turning only one would leave the resolver mixing positions from before and after the rotation.
  const moved_copy first(r1, out);
  const moved_copy second(r2, out);
  return place_by_two_records_translating(r1, r2, code, out);
}

int ZRV2_resolve_record::solution_code(ZRV2_resolve_record* second, int translate_only, std::int32_t* code_valid) {
  return translate_only != 0 ? solution_code_translating(this, second, code_valid)
                             : solution_code_rigid(this, second, code_valid);
}

// Where a code is computed, receiver and argument are swapped in the same cases as in
// place_by_two_records_rigid, and the ellipse test is the same one. Change both tables together,
// or a code would describe the records in other roles than the placement uses.
int ZRV2_resolve_record::solution_code_rigid(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2,
                                             std::int32_t* code_valid) {
  switch (two_record_key(r1, r2)) {
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferencePointLike):
      return r1->code_point_point_point(r2);
    case two_record_class_key(kReferenceLineLike, kReferencePointLike, kReferencePointLike):
      return r1->code_line_point_point(r2);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferencePointLike):
      return r2->code_point_point_line(r1);
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferenceLineLike):
      return r1->code_point_point_line(r2);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferenceLineLike):
      return r1->code_point_line_line(r2);
    // These two have no rigid placement above and answer the same -1 as the default, with the flag
    // untouched.
    case two_record_class_key(kReferenceFrameLike, kReferencePointLike, kReferencePointLike):
    case two_record_class_key(kReferenceLineLike, kReferenceLineLike, kReferenceLineLike):
      return -1;
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferencePointLike):
      clear_flag(code_valid);
      return is_plain_ellipse(r1->geometry_b) ? r2->code_point_point_ellipse(r1) : r2->code_point_point_curve(r1);
    case two_record_class_key(kReferenceLineLike, kReferenceFrameLike, kReferencePointLike):
      clear_flag(code_valid);
      return r2->code_line_point_curve(r1);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferenceLineLike):
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferenceFrameLike):
    case two_record_class_key(kReferenceLineLike, kReferenceFrameLike, kReferenceFrameLike):
      // A placement exists for these three but no code is computed, so the 0 has to be read
      // together with the cleared flag.
      clear_flag(code_valid);
      return 0;
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferenceFrameLike):
      clear_flag(code_valid);
      return is_plain_ellipse(r2->geometry_b) ? r1->code_point_point_ellipse(r2) : r1->code_point_point_curve(r2);
    case two_record_class_key(kReferenceLineLike, kReferencePointLike, kReferenceFrameLike):
      clear_flag(code_valid);
      return r1->code_line_point_curve(r2);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferenceFrameLike):
      clear_flag(code_valid);
      return r1->code_point_curve_curve(r2);
    default:
      return -1;
  }
}

// Mirrors the translating placement table in its swaps and its use of is_ellipse. The flag is
// cleared only where a point-like A meets at least one curve as B; a frame-like A against two
// points yields a code and leaves the flag alone.
int ZRV2_resolve_record::solution_code_translating(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2,
                                                   std::int32_t* code_valid) {
  switch (two_record_key(r1, r2)) {
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferencePointLike):
      return r1->code_point_point_point(r2);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferencePointLike):
      return r2->code_point_point_line(r1);
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferenceLineLike):
      return r1->code_point_point_line(r2);
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferenceLineLike):
      return r1->code_point_line_line_translating(r2);
    case two_record_class_key(kReferenceLineLike, kReferencePointLike, kReferencePointLike):
    case two_record_class_key(kReferenceLineLike, kReferenceLineLike, kReferenceLineLike):
      // These two have a translating placement but no code to choose by, so the answer is 0
      // without clearing the flag, unlike the curve cases below.
      return 0;
    case two_record_class_key(kReferenceFrameLike, kReferencePointLike, kReferencePointLike):
      return r1->code_curve_point_point(r2);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferencePointLike):
      clear_flag(code_valid);
      return is_ellipse(r1->geometry_b) ? r2->code_point_point_ellipse(r1) : r2->code_point_point_curve(r1);
    case two_record_class_key(kReferenceLineLike, kReferenceFrameLike, kReferencePointLike):
    case two_record_class_key(kReferenceLineLike, kReferencePointLike, kReferenceFrameLike):
    case two_record_class_key(kReferenceLineLike, kReferenceFrameLike, kReferenceFrameLike):
      // A line-like A against a curve has no translating placement, hence -1 and not 0.
      return -1;
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferenceLineLike):
    case two_record_class_key(kReferencePointLike, kReferenceLineLike, kReferenceFrameLike):
      clear_flag(code_valid);
      return 0;
    case two_record_class_key(kReferencePointLike, kReferencePointLike, kReferenceFrameLike):
      clear_flag(code_valid);
      return is_ellipse(r2->geometry_b) ? r1->code_point_point_ellipse(r2) : r1->code_point_point_curve(r2);
    case two_record_class_key(kReferencePointLike, kReferenceFrameLike, kReferenceFrameLike):
      clear_flag(code_valid);
      return r1->code_point_curve_curve(r2);
    default:
      return -1;
  }
}

int ZRV2_resolve_record::solution_code_translating_of(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2) {
  // The null flag is accepted by clear_flag, so this caller gets the code alone and cannot see
  // whether it would have been marked invalid.
  return solution_code_translating(r1, r2, nullptr);
}

int ZRV2_resolve_record::clear_code_valid_for_frames(ZRV2_resolve_record* second, std::int32_t* code_valid) {
  if (code_valid == nullptr) return 0;
  // The second record may be null, and its geometry_a is not examined. The flag is only ever
  // lowered here, and the answer is 0 whether or not that happened.
  if (is_frame(geometry_a) || is_frame(geometry_b) || (second != nullptr && is_frame(second->geometry_b)))
    *code_valid = 0;
  return 0;
}

int ZRV2_resolve_record::measure_by_class(ZRV2_measure_result& result) {
  const int a = class_of(geometry_a);
  const int b = class_of(geometry_b);
  // Unsupported classes are rejected before packing, and result is then left as the caller passed
  // it.
  if (a == kNoKey || b == kNoKey) return 0;
  // Order matters and no roles are swapped: a line-like A with a frame-like B is 1 + 8 * 3 = 25,
  // the reverse is 3 + 8 * 1 = 11, and each has its own measuring routine.
  switch (measure_class_key(a, b)) {
    case measure_class_key(kReferencePointLike, kReferencePointLike):
      return measure_point_point(result);
    case measure_class_key(kReferenceLineLike, kReferencePointLike):
      return measure_line_point(result);
    case measure_class_key(kReferenceFrameLike, kReferencePointLike):
      return measure_curve_point(result);
    case measure_class_key(kReferencePointLike, kReferenceLineLike):
      return measure_point_line(result);
    case measure_class_key(kReferenceLineLike, kReferenceLineLike):
      return measure_line_line(result);
    case measure_class_key(kReferenceFrameLike, kReferenceLineLike):
      return measure_curve_line(result);
    case measure_class_key(kReferencePointLike, kReferenceFrameLike):
      return measure_point_curve(result);
    case measure_class_key(kReferenceLineLike, kReferenceFrameLike):
      return measure_line_curve(result);
    case measure_class_key(kReferenceFrameLike, kReferenceFrameLike):
      return measure_curve_curve(result);
    default:
      return 0;
  }
}

// Only the class of this record's B selects the resolver. The second record is handed on
// unexamined, so its classes play no part in the choice. A null or unsupported B answers 0 and
// leaves out unchanged.
int ZRV2_resolve_record::translate_with_nearest(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out) {
  switch (class_of(geometry_b)) {
    case kPointLike:
      return translate_point_distance_nearest(second, code, out);
    case kLineLike:
      return translate_line_distance_nearest(second, code, out);
    case kFrameLike:
      return place_on_curve_by_offset_record(second, code, out);
    default:
      return 0;
  }
}
