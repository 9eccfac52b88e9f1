#include "debug/solve_statistics.h"

namespace {
// Placeholder object whose address marks the shared name map as created.
struct name_map {};
}  // namespace

ZRV2_solve_statistics::ZRV2_solve_statistics(int* users, void** shared_names)
    : users_(users), shared_names_(shared_names) {
  if (shared_names_ && !*shared_names_) *shared_names_ = new name_map();
  if (users_) ++*users_;
}

ZRV2_solve_statistics::~ZRV2_solve_statistics() {
  if (users_ && --*users_ == 0 && shared_names_) {
    delete static_cast<name_map*>(*shared_names_);
    *shared_names_ = nullptr;
  }
}

void ZRV2_solve_statistics::add(int index, double amount) {
  if (!frozen_ && in_range(index)) entries_[static_cast<unsigned>(index)] += amount;
}

void ZRV2_solve_statistics::set(int index, double value) {
  if (!frozen_ && in_range(index)) entries_[static_cast<unsigned>(index)] = value;
}

double ZRV2_solve_statistics::get(int index) const {
  return in_range(index) ? entries_[static_cast<unsigned>(index)] : 0.0;
}

void ZRV2_solve_statistics::reset() {
  entries_.fill(0.0);
  frozen_ = false;
}

// PROVISIONAL: no averaged entries are computed yet; finishing only freezes.
void ZRV2_solve_statistics::finish() { frozen_ = true; }

// PROVISIONAL: the entry names are not catalogued yet; only entry 18 is known.
bool ZRV2_solve_statistics::name(int index, std::string* out) const {
  if (!in_range(index) || !out) return false;
  *out = index == 18 ? "math_frustum_used" : "";
  return true;
}

// PROVISIONAL: the solve signature format is not built yet.
bool ZRV2_solve_statistics::signature(std::string* out) const {
  if (out) out->clear();
  return false;
}
