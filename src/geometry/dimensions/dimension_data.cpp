/*
 * Keeps one constraint's value, direction and half-space state and answers for it, from the cache
 * or by asking the constraint's owner. refresh_value fills the cache from the value holder, or
 * else from the owner, and on request refreshes the direction record and then its sense. value and
 * direction bypass the cache when the context reads from the owner and there is one. The flag word
 * steers this: kValued gates values, kMagnitude strips signs, kMayBeDirected gates directions.
 * Help-point operations answer here as if there were no help points, and the shared helpers go
 * through these virtual calls so that overrides take effect.
 */
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/direction_flags.h"

#include <cmath>

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "zrv/zrv_enums.h"

namespace {

double linear_resolution(const ZRV2_manager_globals* context) { return zrv2_linear_resolution(context); }

bool reads_from_owner(const ZRV2_manager_globals* context) { return zrv2_read_from_owner(context) != 0; }

// The magnitude kinds: a value read for them is taken as |value| unless a holder carries it.
bool is_magnitude_kind(int kind) {
  return kind == DISTANCE || kind == RADIUS || kind == MAJOR_RADIUS || kind == MINOR_RADIUS;
}

// Kinds that carry a value but may keep its sign: reset_for_evaluation sets kValued for them and
// leaves kMagnitude alone.
bool is_plain_valued_kind(int kind) {
  switch (kind) {
    case ANGLE:
    case CURVE_LENGTH:
    case PATTERN_VALUE:
    case PATT2D_VALUE_1:
    case PATT2D_VALUE_2:
    case ARC_LENGTH:
    case SET_SCALE_FACTOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- direction record ----------------------------------------------------------------------------

ZRV2_direction_record& ZRV2_direction_record::operator=(const ZRV2_direction_record& other) {
  if (this == &other) return *this;
  kind = other.kind;
  direction = other.direction;
  reference = other.reference;
  return *this;
}

// ---- construction and ownership ------------------------------------------------------------------

ZRV2_dimension_data::ZRV2_dimension_data(void* owner_handle, ZRV2_dimension* holder, int kind,
                                         ZRV2_manager_globals* context, ZRV2_geometry* first, ZRV2_geometry* second)
    : ZRV2_dimension_base(kind), owner_handle_(owner_handle), value_holder_(holder) {
  // Plain assignment loses nothing here, since flags_ is still 0 from its member initialiser; the
  // next test has to OR its bit in to keep this one.
  if (first != nullptr && second != nullptr && kind == DISTANCE && first->allows_directed_distance() &&
      second->allows_directed_distance())
    flags_ = kMayBeDirected;
  if ((first != nullptr && first->needs_regeneration()) || (second != nullptr && second->needs_regeneration()))
    flags_ |= kNeedsRegeneration;
  // A NaN or infinite holder value is not taken over, so value_ stays 0.0.
  if (holder != nullptr && std::isfinite(holder->value)) value_ = holder->value;
  // Values just below zero still count as non-negative: with a resolution of 1e-8, -5e-9 gives 1
  // and -1.0 gives 0.
  non_negative_ = value_ >= -linear_resolution(context) ? 1 : 0;
}

// Only the holder is on the heap. direction_record_ is either null or the address of
// direction_storage_ inside this object, so it must not be deleted.
ZRV2_dimension_data::~ZRV2_dimension_data() { delete value_holder_; }

// The pointer is nulled because the destructor deletes it again and because a null holder is what
// sends refresh_value to the owner.
void ZRV2_dimension_data::release_value_holder() {
  delete value_holder_;
  value_holder_ = nullptr;
}

// A new holder starts at 0.0 while value_ keeps its old reading, so the two can differ until
// set_value or refresh_value runs.
ZRV2_dimension* ZRV2_dimension_data::ensure_value_holder() {
  if (value_holder_ != nullptr) return value_holder_;
  value_holder_ = new ZRV2_dimension(kind, 0.0);
  // A holder carries the signed value itself, so reads must stop taking |value| from here on.
  if (is_magnitude_kind(kind)) {
    clear_flag(kMagnitude);
    non_negative_ = 1;
  }
  return value_holder_;
}

// Without an owner nothing else could supply the value, so a kit-made constraint keeps its holder.
// The order matters: refresh_value prefers a holder, so it must be gone before the owner is asked,
// and kMagnitude must be set before the reading is stored so that a DISTANCE is cached as |x|.
void ZRV2_dimension_data::drop_value_holder(ZRV2_manager_globals* context) {
  if (!is_owned()) return;
  release_value_holder();
  if (kind == DISTANCE) set_flag(kMagnitude);
  refresh_value(1, context);
}

// ---- virtual operations: base answers ------------------------------------------------------------

int ZRV2_dimension_data::is_single_geometry() const { return 0; }

// Half spaces are cleared only when flag is nonzero and the attributes are not frozen; the
// evaluation word is cleared regardless. The value bits are only ever set here, so a kind in
// neither group, such as TANGENT, does not gain kValued, and value answers 0 while that bit is
// clear.
void ZRV2_dimension_data::reset_for_evaluation(int flag, int) {
  if (!test_flag(kAttributesFrozen) && flag != 0) {
    base_half_space_ = 0;
    current_half_space_ = 0;
  }
  evaluation_word_ = 0;
  if (is_magnitude_kind(kind)) {
    set_flag(kValued);
    // With a holder present kMagnitude is left as it is, which preserves the signed reading that
    // ensure_value_holder arranged.
    if (value_holder_ == nullptr) set_flag(kMagnitude);
  } else if (is_plain_valued_kind(kind)) {
    set_flag(kValued);
  }
}

// The holder wins over the owner, and its value is copied with its sign and without touching
// non_negative_. Without kValued the value step is skipped, but help points and direction are
// still handled.
void ZRV2_dimension_data::refresh_value(int flag, ZRV2_manager_globals* context) {
  if (test_flag(kValued)) {
    if (value_holder_ != nullptr) {
      if (std::isfinite(value_holder_->value)) value_ = value_holder_->value;
    } else if (is_owned()) {
      int valid = 1;
      const double x = zrv2_dispatch_dimension_value(owner_handle_, is_profile_owned() ? 1 : 0, context, &valid);
      // A reading the owner marks invalid, or that is not a number, leaves the cached value as it was.
      if (valid != 0 && std::isfinite(x)) {
        // The sign is recorded before it is stripped. With kMagnitude, a reading of -5 is cached
        // as 5 with non_negative_ 0; without it, -5 is cached as it stands and non_negative_ is 1.
        const bool magnitude = test_flag(kMagnitude);
        non_negative_ = (x < -linear_resolution(context) && magnitude) ? 0 : 1;
        value_ = magnitude ? std::fabs(x) : x;
      }
    }
  }
  // A null context or option table counts as the option being off. The reload is virtual and does
  // nothing for data without help points.
  if (context != nullptr && context->options != nullptr &&
      context->option(ZRV2_option_table::INCREMENTAL_HELP_POINT_UPDATE) == ZRV_OP_INCREMENTAL_HELP_POINT_UPDATE_ON)
    reload_help_points();
  // The record comes first because the sense is decided from the record's kind.
  if (flag != 0) {
    refresh_direction_record(context);
    refresh_direction_sense(context);
  }
}

int ZRV2_dimension_data::help_point_status() { return 0; }
void ZRV2_dimension_data::report_help_points() { set_flag(kHelpPointsReported); }
void ZRV2_dimension_data::exchange_help_state_a() {}
void ZRV2_dimension_data::exchange_help_state_b() {}
void ZRV2_dimension_data::save_help_state() {}
int ZRV2_dimension_data::has_help_point_on(ZRV2_geometry*) { return 0; }

ZRV2_vector_2d& ZRV2_dimension_data::help_point_position_by_end(ZRV2_vector_2d& out, int) {
  out.assign(0.0, 0.0);
  return out;
}

// Without a help point the geometry's own reference point stands in for it, and the origin when
// there is no geometry. Callers that need a real help point must test has_help_point_on first, as
// try_help_point_position does.
ZRV2_vector_2d& ZRV2_dimension_data::help_point_position_on(ZRV2_vector_2d& out, ZRV2_geometry* geometry) {
  if (geometry == nullptr) {
    out.assign(0.0, 0.0);
    return out;
  }
  return geometry->reference_point(out, 1);
}

int ZRV2_dimension_data::help_parameter_by_end(int, double*) { return 0; }
int ZRV2_dimension_data::help_parameter_on(ZRV2_geometry*, double*) { return 0; }
void ZRV2_dimension_data::copy_help_point_by_end(int, const ZRV2_help_point*) {}
void ZRV2_dimension_data::copy_help_point_on(ZRV2_geometry*, const ZRV2_help_point*) {}
void ZRV2_dimension_data::set_help_point_position_on(ZRV2_geometry*, const ZRV2_vector_2d&) {}
void ZRV2_dimension_data::set_help_parameter_by_end(int, double) {}
void ZRV2_dimension_data::set_help_parameter_on(ZRV2_geometry*, double) {}
void ZRV2_dimension_data::set_help_parameter_mapped_on(ZRV2_geometry*, double) {}
ZRV2_help_point* ZRV2_dimension_data::unmark_help_point_by_end(int) { return nullptr; }
void ZRV2_dimension_data::unmark_help_point_on(ZRV2_geometry*) {}
ZRV2_help_point* ZRV2_dimension_data::help_point_by_end(int) { return nullptr; }
ZRV2_help_point* ZRV2_dimension_data::help_point_on(ZRV2_geometry*) { return nullptr; }

// Both slots are nulled so that a caller may read them without having initialised them.
ZRV2_help_point* ZRV2_dimension_data::end_help_points(ZRV2_help_point** out) {
  if (out != nullptr) {
    out[0] = nullptr;
    out[1] = nullptr;
  }
  return nullptr;
}

int ZRV2_dimension_data::help_point_count() const { return 0; }
ZRV2_help_point* ZRV2_dimension_data::help_point_at(int) { return nullptr; }
void ZRV2_dimension_data::reset_help_points(int, int) {}
void ZRV2_dimension_data::refresh_curve_help_points(int, int) {}
void ZRV2_dimension_data::reload_help_points() {}
void ZRV2_dimension_data::refresh_marked_help_points(ZRV2_geometry*) {}
void ZRV2_dimension_data::set_help_point_tag(int) {}

// Null entries are skipped, so the answer is the tag of the first help point that exists.
int ZRV2_dimension_data::help_point_tag() {
  const int count = help_point_count();
  for (int i = 0; i < count; ++i) {
    if (const ZRV2_help_point* const help_point = help_point_at(i)) return help_point->tag();
  }
  return 1;
}
void ZRV2_dimension_data::help_points_reset_offsets() {}
void ZRV2_dimension_data::jiggle_help_points(ZRV2_cyclic_counter&, double) {}
void ZRV2_dimension_data::reset_current_offset_by_end(int, int) {}
void ZRV2_dimension_data::reset_current_offset_on(ZRV2_geometry*, int) {}
void ZRV2_dimension_data::reset_current_offsets(int) {}
int ZRV2_dimension_data::pattern_multiplier(ZRV2_manager_globals*) { return 0; }
int ZRV2_dimension_data::pattern_multiplier_between(ZRV2_geometry*, ZRV2_geometry*, ZRV2_manager_globals*) { return 0; }
void ZRV2_dimension_data::pattern_2d_multipliers(ZRV2_geometry*, ZRV2_geometry*, int*, int*, ZRV2_manager_globals*) {}
void ZRV2_dimension_data::reserved_41() {}
void ZRV2_dimension_data::replace_geometry(ZRV2_geometry*, ZRV2_geometry*) {}
void ZRV2_dimension_data::forget_help_point_on(ZRV2_geometry*) {}

// Compares kind, then value, then direction, and stops at the first difference. Both values and
// directions are read through value and direction, so the owners may be called during the
// comparison.
int ZRV2_dimension_data::same_as(ZRV2_dimension_data* other, ZRV2_manager_globals* context) {
  if (other == nullptr || other->kind != kind) return 0;
  const double tolerance = kind == ANGLE ? zrv2_angular_resolution(context) : zrv2_linear_resolution(context);
  const double a = value(context);
  const double b = other->value(context);
  // NaN never compares equal.
  if (!(std::fabs(a - b) <= tolerance)) return 0;
  ZRV2_vector_2d va, vb;
  ZRV2_g_node* ra = nullptr;
  ZRV2_g_node* rb = nullptr;
  const int ka = direction(&va, &ra, context);
  const int kb = other->direction(&vb, &rb, context);
  if (ka != kb) return 0;
  if (ka == ZRV_FIXED_DIRECTION) {
    const double angular = zrv2_angular_resolution(context);
    // Only parallelism is tested, so opposite vectors match: (1, 0) and (-1, 0) have cross product
    // 0. The vectors are not normalised here, so their lengths scale the cross product that is
    // held against the angular resolution.
    return std::fabs(ZRV2_vector_2d::cross(va, vb)) <= angular ? 1 : 0;
  }
  // Reference lines are compared by node identity; two separate nodes on the same geometric line
  // count as different.
  if (ka == ZRV_PERPENDICULAR_TO_LINE || ka == ZRV_PARALLEL_TO_LINE) return ra == rb ? 1 : 0;
  return 1;
}

int ZRV2_dimension_data::pending() const { return 0; }
void ZRV2_dimension_data::set_pending(int) {}
void ZRV2_dimension_data::clear_pending(int) {}
int ZRV2_dimension_data::set_side_specified_on(ZRV2_geometry*, int) { return 0; }
int ZRV2_dimension_data::set_side_value_on(ZRV2_geometry*, int) { return 0; }
int ZRV2_dimension_data::side_specified_on(ZRV2_geometry*) { return 0; }
int ZRV2_dimension_data::side_value_on(ZRV2_geometry*) { return 0; }
void ZRV2_dimension_data::set_side_specified_by_end(int, int) {}
void ZRV2_dimension_data::set_side_value_by_end(int, int) {}
int ZRV2_dimension_data::side_specified_by_end(int) { return 0; }
int ZRV2_dimension_data::side_value_by_end(int) { return 0; }
// The per-record help-point collections are not called: the system drivers visit each record's help
// points themselves (zrv2_position_walk::collect_help_points), in the record's order and under one
// visit mark, so these answer as a record without help points does.
bool ZRV2_dimension_data::collect_help_points_a(const ZRV2_flag&, ZRV2_stack<ZRV2_help_point>&) { return false; }
bool ZRV2_dimension_data::collect_help_points_b(const ZRV2_flag&, ZRV2_stack<ZRV2_help_point>&) { return true; }
bool ZRV2_dimension_data::collect_help_points_c(const ZRV2_flag&, ZRV2_stack<ZRV2_help_point>&) { return true; }
bool ZRV2_dimension_data::collect_help_points_d(const ZRV2_flag&, ZRV2_stack<ZRV2_help_point>&) { return true; }
bool ZRV2_dimension_data::collect_help_points_e(const ZRV2_flag&, ZRV2_stack<ZRV2_help_point>&) { return true; }
bool ZRV2_dimension_data::collect_help_points_f(const ZRV2_flag&, ZRV2_stack<ZRV2_help_point>&) { return true; }
bool ZRV2_dimension_data::collect_help_points_g(const ZRV2_flag&, ZRV2_stack<ZRV2_help_point>&) { return true; }
int ZRV2_dimension_data::half_space() { return current_half_space_; }
int ZRV2_dimension_data::is_reversed() { return 0; }

// ---- value ---------------------------------------------------------------------------------------

double ZRV2_dimension_data::value(ZRV2_manager_globals* context) const {
  if (!test_flag(kValued)) return 0.0;
  // The offset belongs to the cached value only. Cached 5 with offset 2 reads 7, but an owner's
  // answer of 6 replaces the sum and reads 6. The owner's answer is not stored, so the cache stays
  // as the last refresh left it.
  double x = value_ + value_offset_;
  // Only an owned constraint has someone to ask; a kit constraint answers its cached value.
  if (reads_from_owner(context) && is_owned()) {
    int valid = 1;
    const double asked = zrv2_dispatch_dimension_value(owner_handle_, is_profile_owned() ? 1 : 0, context, &valid);
    if (valid != 0 && std::isfinite(asked)) x = asked;
  }
  // The absolute value is taken after the offset: cached 3 with offset -5 reads 2 under
  // kMagnitude.
  return test_flag(kMagnitude) ? std::fabs(x) : x;
}

// Without a holder nothing is written and null is answered. A value that is not finite is ignored
// too, yet the holder is still answered, so the result does not tell whether the value was taken.
ZRV2_dimension* ZRV2_dimension_data::set_value(double value) {
  if (value_holder_ != nullptr && std::isfinite(value)) {
    value_holder_->value = value;
    value_ = value;
  }
  return value_holder_;
}

double zrv2_help_parameter_by_end_value(ZRV2_dimension_data* data, int end) {
  // Starting from 0.0 gives a defined answer when data is null or the call writes nothing, as in
  // the base. The call's own result is dropped, so a missing parameter looks the same as a
  // parameter of 0.
  double t = 0.0;
  if (data != nullptr) data->help_parameter_by_end(end, &t);
  return t;
}

double zrv2_help_parameter_on_value(ZRV2_dimension_data* data, ZRV2_geometry* geometry) {
  double t = 0.0;
  if (data != nullptr) data->help_parameter_on(geometry, &t);
  return t;
}

// ---- direction -----------------------------------------------------------------------------------

namespace {

// The owner's directed_distance answer; only application constraints are asked (the profile
// component has no such question). Writes the vector and reference.
int ask_owner_direction(void* owner, ZRV2_manager_globals* context, ZRV2_vector_2d& vector, ZRV2_g_node*& reference) {
  // Nobody can be asked without a context; 0 means not directed, and the caller's vector and
  // reference stay as they were.
  if (context == nullptr) return 0;
  // The callback starts from the caller's values, so an owner that writes nothing leaves them
  // unchanged.
  double d[2] = {vector.x, vector.y};
  ZRV2_g_node* line = reference;
  const int answer = ZRV_directed_distance(owner, d, &line, context);
  vector.assign(d[0], d[1]);
  reference = line;
  return answer;
}

}  // namespace

int ZRV2_dimension_data::direction(ZRV2_vector_2d* out_vector, ZRV2_g_node** out_reference,
                                   ZRV2_manager_globals* context) const {
  if (reads_from_owner(context) && is_owned()) {
    // Answers not directed and leaves the outputs untouched.
    if (!test_flag(kMayBeDirected) || is_profile_owned()) return 0;
    // Local copies let the owner write both results even when the caller passed null for one of
    // them.
    ZRV2_vector_2d v = out_vector != nullptr ? *out_vector : ZRV2_vector_2d{};
    ZRV2_g_node* r = out_reference != nullptr ? *out_reference : nullptr;
    const int answer = ask_owner_direction(owner_handle_, context, v, r);
    if (out_vector != nullptr) *out_vector = v;
    if (out_reference != nullptr) *out_reference = r;
    return answer;
  }
  // Reached for kit-made constraints and when the context does not read from the owner; the answer
  // is then whatever the last refresh or set_direction_record stored.
  if (direction_record_ == nullptr) return 0;
  if (out_vector != nullptr) *out_vector = direction_record_->direction;
  if (out_reference != nullptr) *out_reference = direction_record_->reference;
  return direction_record_->kind;
}

void ZRV2_dimension_data::set_direction_record(const ZRV2_direction_record* record) {
  // Covers setting the current record again as well as clearing one that is already clear.
  if (record == direction_record_) return;
  if (record == nullptr) {
    direction_record_ = nullptr;
    return;
  }
  // The contents are copied, so the caller's record may be a local that goes out of scope, as in
  // refresh_direction_record. The reference node inside is still shared and not owned.
  direction_storage_ = *record;
  direction_record_ = &direction_storage_;
}

// Asks the owner, or the holder of a kit-made constraint, and keeps the answer as the record.
// Profile owners have no such question, so for them the answer stays 0 and the record is cleared.
void ZRV2_dimension_data::refresh_direction_record(ZRV2_manager_globals* context) {
  if (!test_flag(kMayBeDirected)) {
    set_direction_record(nullptr);
    return;
  }
  ZRV2_vector_2d vector;
  ZRV2_g_node* reference = nullptr;
  int answer = 0;
  if (is_owned()) {
    if (!is_profile_owned()) answer = ask_owner_direction(owner_handle_, context, vector, reference);
  } else if (value_holder_ != nullptr) {
    answer = value_holder_->direction(&vector, &reference, context);
  }
  if (answer == ZRV_NOT_DIRECTED) {
    set_direction_record(nullptr);
    return;
  }
  // Only the part that matters to the kind is kept: a fixed direction drops its reference line,
  // and a line-based one gets a zero vector, so no leftover value reaches callers of direction.
  if (answer == ZRV_FIXED_DIRECTION) {
    reference = nullptr;
  } else if (answer == ZRV_PERPENDICULAR_TO_LINE || answer == ZRV_PARALLEL_TO_LINE) {
    vector.assign(0.0, 0.0);
  } else {
    return;  // unknown answers leave the record as it is
  }
  const ZRV2_direction_record record(answer, vector, reference);
  set_direction_record(&record);
}

void ZRV2_dimension_data::refresh_direction_sense(ZRV2_manager_globals* context) {
  // A perpendicular distance has no sense along its line, so it gets 0 just like a missing record;
  // fixed and parallel directions go on to ask.
  if (direction_record_ == nullptr || direction_record_->kind == ZRV_NOT_DIRECTED ||
      direction_record_->kind == ZRV_PERPENDICULAR_TO_LINE) {
    direction_sense_ = 0;
    return;
  }
  if (is_owned()) {
    // Here the previous sense is kept, not reset.
    if (is_profile_owned() || context == nullptr) return;
    const int answer = ZRV_dd_alignment(owner_handle_, context);
    // Anything other than align or anti-align becomes 0, no sense.
    direction_sense_ = answer == ZRV_ALIGNMENT_ALIGN ? 1 : answer == ZRV_ALIGNMENT_ANTI_ALIGN ? 2 : 0;
  } else if (value_holder_ != nullptr) {
    direction_sense_ = value_holder_->directed_flag();
  }
}

// ---- alignment attributes and half spaces --------------------------------------------------------

int ZRV2_dimension_data::oriented_half_space() const {
  // 3 minus the side swaps 1 and 2, so a reversed constraint reads the opposite side while the
  // stored half space stays unchanged.
  return test_flag(kHalfSpaceReversed) ? 3 - current_half_space_ : current_half_space_;
}

int ZRV2_dimension_data::alignment_attribute(int index) const {
  switch (index) {
    case 0:
      return base_half_space_;
    case 1:
      return oriented_half_space();
    case 2:
      return current_half_space_;
    default:
      return 0;
  }
}

// Writing the base (index 0) also resets the current half space to it, while index 2 moves the
// current one alone. Index 1 is derived on reading, so a write to it is ignored.
int ZRV2_dimension_data::set_alignment_attribute(int value, int apply, int index) {
  if (!test_flag(kAttributesFrozen) && apply != 0) {
    if (index == 0) {
      base_half_space_ = value;
      current_half_space_ = value;
    } else if (index == 2) {
      current_half_space_ = value;
    }
  }
  // Bit 25 is the highest flag defined, so the shift leaves just the frozen bit, 0 or 1. A new
  // flag above it would change this answer.
  return static_cast<int>(flags_ >> 25);
}

// Values other than LEFT and RIGHT, such as 0, stay as they are. The previous value is answered so
// that a caller can put it back.
int zrv2_swap_half_space(int& half_space) {
  const int previous = half_space;
  if (half_space == ZRV_HALF_SPACE_LEFT) half_space = ZRV_HALF_SPACE_RIGHT;
  else if (half_space == ZRV_HALF_SPACE_RIGHT) half_space = ZRV_HALF_SPACE_LEFT;
  return previous;
}

void ZRV2_dimension_data::apply_owner_alignment(int answer) { zrv2_set_direction_flags(this, answer); }

// The answer is applied to the flag word before it is handed back, so the flags already reflect it
// when the caller sees it.
int ZRV2_dimension_data::read_owner_alignment(ZRV2_manager_globals* context) {
  ZRV2_dimension_owner owner = zrv2_dimension_owner_of(this);
  const int answer = zrv2_dispatch_dimension_alignment(owner, kind, context);
  apply_owner_alignment(answer);
  return answer;
}

void ZRV2_dimension_data::owner_half_spaces(ZRV2_geometry* first, ZRV2_geometry* second, int* side1, int* side2) const {
  zrv2_dispatch_dimension_half_space(zrv2_dimension_owner_of(this), kind, first, second, side1, side2);
}

void ZRV2_dimension_data::save_alignment_flips() {
  // Shifting by 2 moves bits 18 and 19 onto 20 and 21. The old copies are cleared first, or a flip
  // saved earlier would survive: with only bit 18 set, 0x40000 becomes 0x100000 and a stale
  // 0x200000 is dropped.
  const std::uint32_t saved = (flags_ & (kAlignmentFlipped1 | kAlignmentFlipped2)) << 2;
  flags_ = (flags_ & ~(kSavedFlipped1 | kSavedFlipped2)) | saved;
}

// ---- sides and help points over the virtual operations -------------------------------------------

int zrv2_dimension_side_state(ZRV2_dimension_data* data, ZRV2_geometry* geometry) {
  // Null data counts as not specified. Note the inversion below: a side whose value is set answers
  // 0, a clear one answers 1.
  if (data == nullptr || data->side_specified_on(geometry) == 0) return 2;
  return data->side_value_on(geometry) == 0 ? 1 : 0;
}

int ZRV2_dimension_data::side_state(int end) {
  // Same coding as zrv2_dimension_side_state but chosen by end; the base reports no side as
  // specified, so it answers 2.
  if (side_specified_by_end(end) == 0) return 2;
  return side_value_by_end(end) == 0 ? 1 : 0;
}

int ZRV2_dimension_data::help_parameter_flag_on(ZRV2_geometry* geometry) {
  ZRV2_help_point* hp = help_point_on(geometry);
  // A missing help point answers 0, the same as a clear flag.
  return hp != nullptr ? hp->parameter_flag() : 0;
}

int ZRV2_dimension_data::help_parameter_flag_by_end(int end) {
  ZRV2_help_point* hp = help_point_by_end(end);
  return hp != nullptr ? hp->parameter_flag() : 0;
}

int ZRV2_dimension_data::try_help_point_position(ZRV2_geometry* geometry, ZRV2_vector_2d& out) {
  // The test is needed because help_point_position_on falls back to the geometry's reference
  // point, which would otherwise pass for a help point. out keeps its value when 0 is answered.
  if (is_single_geometry() != 0 || has_help_point_on(geometry) == 0) return 0;
  help_point_position_on(out, geometry);
  return 1;
}

int ZRV2_dimension_data::end_help_point_position(int end, ZRV2_vector_2d& out) {
  // The position is written in either case; the result tells only whether the data is
  // single-geometry, not whether a help point was found.
  help_point_position_by_end(out, end);
  return is_single_geometry();
}

void ZRV2_dimension_data::report_status(int old_status, int new_status, int code, ZRV2_manager_globals* context) {
  // Kit-made constraints have no owner to tell, and an unchanged status is not reported.
  if (!is_owned() || old_status == new_status) return;
  zrv2_dispatch_d_status(old_status, new_status, code, owner_handle_, is_profile_owned() ? 1 : 0, context);
}
