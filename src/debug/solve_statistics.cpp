/*
 * Keeps the named counters of a solving run, turns them into a one-line text, reads such a text
 * back and reports what differs between two of them. On a live object, reset opens the counters,
 * add and set fill them, and finish works out the averages and freezes them. A comparison takes
 * another path: two temporary objects parse the texts, differing_entries finds the changed
 * indices, and change_message and signature word the result. Objects of one context share a use
 * count and a slot for the name map. The functions at the end pass calls on from the context and
 * answer false or 2 when something needed is null.
 */
#include "debug/solve_statistics.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "foundation/containers/rbtree.h"
#include "interface/manager_globals.h"

namespace {

using name_map = R8K_rbtree<std::string, int>;

// The order must match the numbered constants of the class, since entry i takes the name at i - 1.
// The names are also the search keys for stored signature texts, so a renamed entry would no
// longer be found in an older text.
constexpr const char* kEntryNames[ZRV2_solve_statistics::entry_count] = {
    "average_nr1_steps",
    "worst_nr1_steps",
    "average_nr2_steps",
    "worst_nr2_steps",
    "average_num_subdiagram_steps",
    "worst_num_subdiagram_steps",
    "max_subdiagram_size",
    "n_jig_compute_fails",
    "n_split_marker_g_nodes",
    "num_occ_used",
    "last_chance_solv_used",
    "number of chains",
    "number_of_part",
    "average_part_size",
    "maximum_part_size",
    "average_num_subdiagram_homotopy_steps",
    "worst_num_subdiagram_homotopy_steps",
    "math_frustum_used",
    "num_pre_res_g",
    "n_lc_solved_g",
    "n_lc_solved_v",
    "nr1_tot_loops",
    "nr1_calls",
    "nr2_tot_loops",
    "nr2_calls",
    "subdiagram_num_tot_loops",
    "subdiagram_num_calls",
    "subdiagram_homotopy_num_tot_loops",
    "subdiagram_homotopy_num_calls",
};

// The names as the entries hold them, their lengths worked out at compile time rather than measured
// for every entry of every record made.
constexpr std::array<std::string_view, ZRV2_solve_statistics::entry_count> kEntryNameViews = [] {
  std::array<std::string_view, ZRV2_solve_statistics::entry_count> views{};
  for (int i = 0; i < ZRV2_solve_statistics::entry_count; ++i) views[static_cast<std::size_t>(i)] = kEntryNames[i];
  return views;
}();

// Integer division drops the fraction, so 7 loops in 2 calls average 3. With no calls the average
// is 0.
int divide(int total, int calls) { return calls == 0 ? 0 : total / calls; }

// Name -> 1-based index of the fixed entries; built on first use and never changed.
const name_map& process_name_map() {
  // The map is filled in a constructor so that the static below is complete before a caller can
  // see it. Concurrent first calls wait for that one initialization.
  struct filled {
    name_map map;
    filled() {
      for (int i = 1; i <= ZRV2_solve_statistics::entry_count; ++i) map.insert(kEntryNames[i - 1], i);
    }
  };
  static const filled shared;
  return shared.map;
}

}  // namespace

ZRV2_solve_statistics::ZRV2_solve_statistics(int* users, void** shared_names)
    : users_(users), shared_names_(shared_names) {
  // Must be read before the count goes up, or no object would find itself the first. Without a
  // counter, each object counts as the first.
  const bool first = users_ == nullptr || *users_ == 0;
  // The slot is an untyped pointer, so const has to be cast away here. find_index puts it back
  // before reading, and the map must not be changed through the slot.
  if (first && shared_names_ != nullptr) *shared_names_ = const_cast<name_map*>(&process_name_map());
  build_entries();
  available_ = true;
  if (users_ != nullptr) ++*users_;
}

// The decrement comes before the slot test, so the count stays right even for an object that has a
// counter but no slot.
ZRV2_solve_statistics::~ZRV2_solve_statistics() {
  // The map itself belongs to the process; the context only stops pointing at it.
  if (users_ != nullptr && --*users_ == 0 && shared_names_ != nullptr) *shared_names_ = nullptr;
}

// The counter and the slot are left alone: they record which context this object was counted in,
// and its destructor must undo that same count.
ZRV2_solve_statistics& ZRV2_solve_statistics::operator=(const ZRV2_solve_statistics& other) {
  if (this == &other) return *this;
  available_ = other.available_;
  entries_ = other.entries_;
  frozen_ = other.frozen_;
  return *this;
}

// Works while frozen too, and changes values only: names, tolerances and missing flags stay as
// they were. If the sizes differ, the entries beyond the shorter object keep their values.
ZRV2_solve_statistics& ZRV2_solve_statistics::operator-=(const ZRV2_solve_statistics& other) {
  const int n = std::min(size(), other.size());
  for (int i = 1; i <= n; ++i) {
    const int amount = other.at(i).value;
    entries_[static_cast<std::size_t>(i - 1)].value -= amount;
  }
  return *this;
}

void ZRV2_solve_statistics::build_entries() {
  // Only an empty list is resized, so existing values survive; new entries start at value 0 with
  // the missing flag set.
  if (entries_.empty()) entries_.resize(entry_count);
  for (int i = 1; i <= entry_count; ++i) {
    entry& e = entries_[static_cast<std::size_t>(i - 1)];
    e.name = kEntryNameViews[static_cast<std::size_t>(i - 1)];
    e.tolerance = 0;
  }
}

// The missing flags are not touched here; reset sets them itself afterwards.
void ZRV2_solve_statistics::ensure_entries() {
  if (entries_.empty()) build_entries();
  for (entry& e : entries_) e.value = 0;
}

// Returns 0 for a detached object as well as for an unknown name, which works because real indices
// start at 1.
int ZRV2_solve_statistics::find_index(const std::string& name) const {
  if (shared_names_ == nullptr || *shared_names_ == nullptr) return 0;
  int index = 0;
  return static_cast<const name_map*>(*shared_names_)->find(name, &index) ? index : 0;
}

void ZRV2_solve_statistics::add(int index, double amount) {
  // The amount is truncated toward zero before it is added, so 2.9 adds 2, and 0.5 added twice
  // leaves the counter unchanged. The missing flag stays as it is.
  if (!frozen_ && in_range(index)) entries_[static_cast<std::size_t>(index - 1)].value += static_cast<int>(amount);
}

void ZRV2_solve_statistics::set(int index, double value) {
  if (!frozen_ && in_range(index)) entries_[static_cast<std::size_t>(index - 1)].value = static_cast<int>(value);
}

double ZRV2_solve_statistics::get(int index) const { return in_range(index) ? at(index).value : 0; }

void ZRV2_solve_statistics::reset() {
  ensure_entries();
  for (entry& e : entries_) e.missing = true;
  frozen_ = false;
}

void ZRV2_solve_statistics::finish() {
  // A second finish changes nothing, because the first has frozen the object. With 7 in entry 22
  // and 2 in entry 23, entry 1 becomes 3.
  if (!frozen_ && size() == entry_count) {
    auto v = [this](int i) -> int& { return entries_[static_cast<std::size_t>(i - 1)].value; };
    v(average_nr1_steps) = divide(v(nr1_tot_loops), v(nr1_calls));
    v(average_nr2_steps) = divide(v(nr2_tot_loops), v(nr2_calls));
    v(average_num_subdiagram_steps) = divide(v(subdiagram_num_tot_loops), v(subdiagram_num_calls));
    v(average_num_subdiagram_homotopy_steps) =
        divide(v(subdiagram_homotopy_num_tot_loops), v(subdiagram_homotopy_num_calls));
  }
  frozen_ = true;
}

bool ZRV2_solve_statistics::name_of(int index, std::string* out) const {
  if (!in_range(index) || out == nullptr) return false;
  out->assign(at(index).name);
  return true;
}

bool ZRV2_solve_statistics::signature(std::string* out) const {
  if (out == nullptr) return false;
  // Room for the longest int, -2147483648, which takes 11 characters and the terminator.
  char number[16];
  // Stops one short of the last signature entry, which is written after the loop without a
  // trailing comma. Text is appended as the loop goes, so a false return can leave part of a
  // signature in the caller's string.
  for (int i = 1; i < signature_entries; ++i) {
    if (i > size()) return false;
    std::snprintf(number, sizeof number, "%d", at(i).value);
    out->append(at(i).name).append(" ").append(number).append(", ");
  }
  if (size() < signature_entries) return false;
  std::snprintf(number, sizeof number, "%d", at(signature_entries).value);
  out->append(at(signature_entries).name).append(" ").append(number);
  return true;
}

bool ZRV2_solve_statistics::signature_if_available(std::string* out) const {
  if (!available_ || out == nullptr) return false;
  // Built in a local string first, so the caller's text is replaced only by a complete signature.
  std::string text;
  if (!signature(&text)) return false;
  *out = text;
  return true;
}

// Writes the entry directly instead of through set, so it works on a freshly constructed object,
// which is frozen. It searches for the name instead of splitting at spaces, because "number of
// chains" contains spaces itself.
bool ZRV2_solve_statistics::parse_entry_at(int index, const std::string& text) {
  if (!in_range(index)) return false;
  entry& e = entries_[static_cast<std::size_t>(index - 1)];
  // Cleared before the search, so that a failed read cannot leave the value of an earlier parse
  // behind.
  e.value = 0;
  e.missing = true;
  if (e.name.empty()) return false;
  const std::size_t at_name = text.find(e.name);
  if (at_name == std::string::npos) return false;
  // Skips the name and the one separator after it. In "worst_nr1_steps 12, " the name has 15
  // characters, so reading starts at 16 and %d stops at the comma.
  const std::size_t start = at_name + e.name.size() + 1;
  // A name at the very end of the text puts start one past the terminator, which must not be read.
  if (start > text.size()) return false;
  int value = 0;
  if (std::sscanf(text.c_str() + start, "%d", &value) != 1) return false;
  e.value = value;
  e.missing = false;
  return true;
}

void ZRV2_solve_statistics::parse(const std::string& text) {
  for (int i = 1; i <= size(); ++i) parse_entry_at(i, text);
}

std::vector<int> ZRV2_solve_statistics::differing_entries(const ZRV2_solve_statistics& old_stats,
                                                          const ZRV2_solve_statistics& new_stats) {
  std::vector<int> found;
  for (int i = 1; i <= signature_entries && i <= old_stats.size(); ++i) {
    const entry& a = old_stats.at(i);
    // The lookup goes through the old object's slot, so old_stats must be attached to a map;
    // otherwise each index is 0 and no entry is compared.
    const int k = old_stats.find_index(std::string(a.name));
    if (k < 1 || k > new_stats.size()) continue;
    const entry& b = new_stats.at(k);
    // The values are widened to double before subtracting, since the difference of two ints of
    // opposite sign can overflow. With tolerance 0, a difference of 1 already counts.
    const bool differ =
        a.name != b.name || std::fabs(static_cast<double>(a.value) - static_cast<double>(b.value)) > a.tolerance;
    if (differ && !a.missing && !b.missing) found.push_back(i);
  }
  // Collected on a stack: the most recent first.
  return std::vector<int>(found.rbegin(), found.rend());
}

std::string ZRV2_solve_statistics::change_message(const ZRV2_solve_statistics& old_stats,
                                                  const ZRV2_solve_statistics& new_stats,
                                                  const std::vector<int>& descending) {
  char number[16];
  std::string text = "ZRV solve signature has changed in ";
  std::snprintf(number, sizeof number, "%d", static_cast<int>(descending.size()));
  text.append(number).append(descending.size() == 1 ? " entry: " : " entries: ");
  // Walks the descending list from its back, so {5, 2} is worded as 2, then 5. The test decrements
  // n first, so n is 0 for the last entry, which ends in a space instead of a comma.
  for (std::size_t n = descending.size(); n-- > 0;) {
    const int i = descending[n];
    text.append(old_stats.at(i).name).append(" from ");
    std::snprintf(number, sizeof number, "%d", old_stats.at(i).value);
    text.append(number).append(" to ");
    std::snprintf(number, sizeof number, "%d", i <= new_stats.size() ? new_stats.at(i).value : 0);
    text.append(number).append(n > 0 ? ", " : " ");
  }
  return text;
}

int ZRV2_solve_statistics::compare(const ZRV2_solve_statistics& old_stats, const ZRV2_solve_statistics& new_stats,
                                   int* count, int* indices, std::string* message, std::string* difference) {
  // Result 2 here means nothing was compared. A 2 further down comes after count and indices have
  // been filled.
  if (count == nullptr) return 2;
  *count = 0;
  const std::vector<int> changed = differing_entries(old_stats, new_stats);
  for (std::size_t n = 0; n < changed.size(); ++n)
    if (indices != nullptr) indices[n] = changed[n];
  *count = static_cast<int>(changed.size());
  // Written even when nothing changed, and as old minus new: 5 before and 7 now gives -2. The
  // detached copy takes the subtraction, so old_stats stays intact for the message.
  if (difference != nullptr && difference->empty()) {
    ZRV2_solve_statistics copy(nullptr, nullptr);
    copy = old_stats;
    copy -= new_stats;
    if (!copy.available() || !copy.signature(difference)) return 2;
  }
  if (changed.empty()) return 0;
  if (message != nullptr && message->empty()) *message = change_message(old_stats, new_stats, changed);
  return 1;
}

int ZRV2_solve_statistics::compare_texts(const std::string& a, const std::string& b, int* count, int* indices,
                                         std::string* message, std::string* difference) const {
  // The temporaries join this object's own counter. While this object is counted they raise it
  // from, say, 1 to 3 and bring it back to 1, so their destructors never reach 0 and the shared
  // slot stays set.
  ZRV2_solve_statistics old_stats(users_, shared_names_);
  ZRV2_solve_statistics new_stats(users_, shared_names_);
  old_stats.parse(a);
  new_stats.parse(b);
  return compare(old_stats, new_stats, count, indices, message, difference);
}

bool ZRV2_manager_globals::solve_signature(std::string* text) const {
  return statistics != nullptr && text != nullptr && statistics->signature_if_available(text);
}

bool ZRV2_manager_globals::statistic_name(int index, std::string* text) const {
  return statistics != nullptr && text != nullptr && statistics->name_of(index, text);
}

int ZRV2_manager_globals::compare_signatures(const std::string& a, const std::string& b, int* count, int* indices,
                                             std::string* message, std::string* difference) const {
  // Tests count before any parsing and answers with the same code that compare gives for a null
  // count.
  if (statistics == nullptr || count == nullptr) return 2;
  return statistics->compare_texts(a, b, count, indices, message, difference);
}

bool zrv2_solve_signature(ZRV2_manager_globals* context, std::string* text) {
  return context != nullptr && context->solve_signature(text);
}

bool zrv2_statistic_name(ZRV2_manager_globals* context, int index, std::string* text) {
  return context != nullptr && context->statistic_name(index, text);
}

int zrv2_compare_signatures(ZRV2_manager_globals* context, const std::string& a, const std::string& b, int* count,
                            int* indices, std::string* message, std::string* difference) {
  if (context == nullptr) return 2;
  return context->compare_signatures(a, b, count, indices, message, difference);
}
