// Circle inversion marks in the second flag word of a geometry: bit 0 the saved mark, bit 1 the
// committed mark, bit 2 the current mark. No other bit of the word is touched.

#include "geometry/objects/geometry.h"

namespace {
constexpr std::uint32_t kSaved = 1u;
constexpr std::uint32_t kCommitted = 2u;
constexpr std::uint32_t kCurrent = 4u;

void put(std::uint32_t& word, std::uint32_t bit, bool on) {
  if (on) word |= bit;
  else word &= ~bit;
}
}  // namespace

bool ZRV2_geometry::is_inverted() const { return (flags2_ & kCurrent) != 0; }
bool ZRV2_geometry::committed_inversion() const { return (flags2_ & kCommitted) != 0; }
void ZRV2_geometry::set_inverted(int flag) { put(flags2_, kCurrent, flag != 0); }
void ZRV2_geometry::set_committed_inversion(int flag) { put(flags2_, kCommitted, flag != 0); }
void ZRV2_geometry::set_saved_inversion(int flag) { put(flags2_, kSaved, flag != 0); }
void ZRV2_geometry::toggle_inverted() { flags2_ ^= kCurrent; }
void ZRV2_geometry::restore_committed_inversion() { put(flags2_, kCurrent, (flags2_ & kCommitted) != 0); }
void ZRV2_geometry::commit_inversion() { put(flags2_, kCommitted, (flags2_ & kCurrent) != 0); }

void ZRV2_geometry::exchange_committed_inversion() {
  const bool current = (flags2_ & kCurrent) != 0;
  const bool committed = (flags2_ & kCommitted) != 0;
  put(flags2_, kCurrent, committed);
  put(flags2_, kCommitted, current);
}

void ZRV2_geometry::exchange_saved_inversion() {
  const bool current = (flags2_ & kCurrent) != 0;
  const bool saved = (flags2_ & kSaved) != 0;
  put(flags2_, kCurrent, saved);
  put(flags2_, kSaved, current);
}

void ZRV2_geometry::clear_inversion_marks() { flags2_ &= ~(kSaved | kCommitted | kCurrent); }
