// Construction, copying and destruction of geometry objects, the owner model, the flag word and the
// circle options.

#include "geometry/objects/geometry.h"

#include "geometry/caches/position_cache.h"

#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

// ---- ZRV2_geometry_base ----

ZRV2_geometry_base::ZRV2_geometry_base(ZRV2_solve_state* state, ZRV2_manager_globals* context, int kind) {
  construct_with(state, context, kind);
}

// Sets only the two links and the kind. The parameter context hides the field of the same name,
// hence the explicit this.
void ZRV2_geometry_base::construct_with(ZRV2_solve_state* state, ZRV2_manager_globals* context, int kind) {
  solve_state = state;
  this->context = context;
  kind_ = kind;
}

// The sign is the reverse of the usual comparison: kinds 1 and 2 give 1, kinds 2 and 1 give -1. A
// null other answers 0, the same as equal kinds, so callers cannot tell these two cases apart.
int ZRV2_geometry_base::compare_kind(const ZRV2_geometry_base* other) const {
  if (other == nullptr) return 0;
  const int a = kind();
  const int b = other->kind();
  return a < b ? 1 : (a > b ? -1 : 0);
}

// Folds related kinds onto one number: both circle kinds give 0 and the five listed curve kinds
// give 3. A kind without a case, ELLIPSE included, keeps its own number.
int ZRV2_geometry_base::reference_kind() const {
  const int k = kind();
  switch (k) {
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      return 0;
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      return 3;
    default:
      return k;
  }
}

// Leaves the record as the caller passed it in.
void ZRV2_geometry_base::position_record(ZRV2_position_record&, int) {}

// ---- ZRV2_geometry_freedom ----

ZRV2_geometry_freedom::ZRV2_geometry_freedom(int kind, void* application_handle, ZRV2_solve_state* state,
                                             ZRV2_manager_globals* context, int internal_flag)
    : ZRV2_geometry_base(state, context, kind),
      application_handle_(application_handle),
      owner_bits_(internal_flag == 0 ? kOwnerApplication : 0u) {}

// ---- ZRV2_geometry: construction ----

ZRV2_geometry::ZRV2_geometry() : flags_(0) { full_geometry_ = true; }

ZRV2_geometry::ZRV2_geometry(int kind, void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                             int internal_flag)
    : ZRV2_geometry_freedom(kind, application_handle, state, context, internal_flag) {
  full_geometry_ = true;
}

// The bases are built empty and copy_base_data then fills in the fields, so the rules on what a
// copy takes over are kept in one place.
ZRV2_geometry::ZRV2_geometry(const ZRV2_geometry& other) : ZRV2_geometry_freedom() {
  full_geometry_ = true;
  copy_base_data(other);
}

ZRV2_geometry::ZRV2_geometry(const ZRV2_geometry& other, ZRV2_solve_state* state) : ZRV2_geometry_freedom() {
  full_geometry_ = true;
  copy_base_data(other);
  // Has to follow copy_base_data, which writes the source's solve state. The context stays that of
  // the source.
  solve_state = state;
}

ZRV2_geometry::~ZRV2_geometry() {
  // The geometry's cache leaves the context's list with it. Record 3, the embedded records and the
  // move and saved transforms free their owned scale parts on their own.
  if (position_cache_ != nullptr) zrv2_unlink_and_delete_position_cache(position_cache_);
  position_cache_ = nullptr;
}

std::unique_ptr<ZRV2_geometry> ZRV2_geometry::construct_typed(void* application_handle, int kind,
                                                              ZRV2_solve_state* state, ZRV2_manager_globals* context,
                                                              int internal_flag) {
  return std::make_unique<ZRV2_geometry>(kind, application_handle, state, context, internal_flag);
}

std::unique_ptr<ZRV2_geometry> ZRV2_geometry::construct_internal(int kind, ZRV2_solve_state* state,
                                                                 ZRV2_manager_globals* context) {
  // The internal flag 1 leaves kOwnerApplication unset, and there is no application handle to go
  // with it.
  return std::make_unique<ZRV2_geometry>(kind, nullptr, state, context, 1);
}

std::unique_ptr<ZRV2_geometry> ZRV2_geometry::construct_empty() { return std::make_unique<ZRV2_geometry>(); }

std::unique_ptr<ZRV2_geometry> ZRV2_geometry::construct_copy(const ZRV2_geometry& other) {
  return std::make_unique<ZRV2_geometry>(other);
}

std::unique_ptr<ZRV2_geometry> ZRV2_geometry::construct_copy_for(const ZRV2_geometry& other, ZRV2_solve_state* state) {
  return std::make_unique<ZRV2_geometry>(other, state);
}

void ZRV2_geometry::copy_base_data(const ZRV2_geometry& source) {
  // Copying onto itself has to stop here, as the resets below would destroy the record 3 that is
  // still to be read.
  if (&source == this) return;
  solve_state = source.solve_state;
  context = source.context;
  record3_.reset();
  // The move and saved transforms are not taken over: the copy starts without them even if the
  // source has some.
  move_.reset();
  saved_.reset();
  // Handles, kind and owner bits come from the source itself, whereas the records below come from
  // its base curve if it has one.
  application_handle_ = source.application_handle();
  profile_handle_ = source.profile_handle();
  kind_ = source.kind_;
  owner_bits_ = source.owner_bits_;
  // The interface is not const; asking the source for its base curve does not change it.
  ZRV2_geometry* base = const_cast<ZRV2_geometry&>(source).base_curve();
  if (base == nullptr) base = const_cast<ZRV2_geometry*>(&source);
  for (int n = 0; n < 3; ++n) records_[n] = base->records_[n];
  // A record 3 that the base never wrote reads as the identity: the copy then keeps none of its own
  // either (it reads as the identity too, and is made when first written) instead of allocating one.
  if (base->record3_) record3_.emplace(*base->record3_);
  // The flags carry the cached inversion answer along, so a copy of a geometry that has already
  // asked its owner does not ask again.
  flags_ = source.flags_;
  flags2_ = source.flags2_;
  // The source's destructor unlinks and deletes its cache, so the copy must not share the pointer.
  position_cache_ = nullptr;
}

// ---- Owner model ----

void ZRV2_geometry::make_profile_owned() {
  // The handle has to be saved before the application handle is cleared. Owner bits other than the
  // application and profile ones are kept.
  profile_handle_ = application_handle();
  application_handle_ = nullptr;
  owner_bits_ = (owner_bits_ & ~kOwnerApplication) | kOwnerProfile;
}

static void set_bit(std::uint32_t& word, std::uint32_t bit, int on) {
  if (on != 0) word |= bit;
  else word &= ~bit;
}

void ZRV2_geometry::set_application_owned(int on) { set_bit(owner_bits_, kOwnerApplication, on); }
void ZRV2_geometry::set_profile_owned(int on) { set_bit(owner_bits_, kOwnerProfile, on); }
void ZRV2_geometry::set_regeneration_flag(int on) { set_bit(owner_bits_, kOwnerRegeneration, on); }
void ZRV2_geometry::copy_owner_bits(const ZRV2_geometry& other) { owner_bits_ = other.owner_bits_; }

// ---- Flag word ----

bool ZRV2_geometry::test_flag(int bit) const {
  // Bits outside 0 to 31 read as unset; shifting a 32-bit value that far would be undefined.
  // set_flag ignores the same range.
  if (bit < 0 || bit > 31) return false;
  return (flags_ & (1u << bit)) != 0;
}

void ZRV2_geometry::set_flag(int bit, int on) {
  if (bit < 0 || bit > 31) return;
  set_bit(flags_, 1u << bit, on);
}

void ZRV2_geometry::set_reset_flag(int on) { set_bit(flags_, 1u, on); }

// Bit 1 records that an answer exists and bit 2 holds it, so a cached no (bit 1 set, bit 2 clear)
// differs from no answer yet.
void ZRV2_geometry::cache_inversion_answer(bool answer) {
  flags_ |= 2u;
  set_bit(flags_, 4u, answer ? 1 : 0);
}

// ---- Circle options ----

bool ZRV2_geometry::allow_zero_radius() {
  // The owner is asked on each call, as nothing is cached here. An answer other than on or off
  // falls through to the option, which internal geometries use directly; a null context then means
  // false.
  if (!is_internal()) {
    const int answer = owner_allow_zero_radius();
    if (answer == ZRV_ALLOW_ZERO_RADIUS_ON) return true;
    if (answer == ZRV_ALLOW_ZERO_RADIUS_OFF) return false;
  }
  return context != nullptr && context->option(ZRV2_option_table::ALLOW_ZERO_RADIUS) == ZRV_OP_ALLOW_ZERO_RADIUS_ON;
}

bool ZRV2_geometry::allow_inversion() {
  // Read first because it serves two cases: internal geometries, and owners that answer with the
  // default.
  const bool option_on =
      zrv2_option(context, ZRV2_option_table::ALLOW_CIRCLE_INVERSION) == ZRV_OP_ALLOW_CIRCLE_INVERSION_ON;
  if (is_internal()) return option_on;
  if (inversion_answer_cached()) return cached_inversion_answer();
  const int answer = owner_allow_inversion();
  bool allowed = false;
  if (answer == ZRV_ALLOW_CIRCLE_INVERSION_ON) allowed = true;
  else if (answer == ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT) allowed = option_on;
  cache_inversion_answer(allowed);
  return allowed;
}

// ---- Links and tolerances ----

int ZRV2_geometry::phase() const { return zrv2_solve_phase(solve_state); }
double ZRV2_geometry::linear_resolution() const { return zrv2_linear_resolution(context); }
double ZRV2_geometry::angular_resolution() const { return zrv2_angular_resolution(context); }
double ZRV2_geometry::relative_tolerance() const { return zrv2_relative_tolerance(context); }
// This tolerance comes from the solve state, unlike the resolutions above, which come from the
// context. A copy made for another solve state can therefore differ from its source in this one.
double ZRV2_geometry::size_tolerance() const { return zrv2_size_tolerance(solve_state); }
bool ZRV2_geometry::reevaluation() const { return zrv2_reevaluation(solve_state) != 0; }
bool ZRV2_geometry::profile_call() const { return zrv2_cache_in_use(context) != 0; }
bool ZRV2_geometry::reads_from_owner() const { return zrv2_read_from_owner(context) != 0; }
