/*
 * Finds the distances, angles and radii whose required value lies far from the measured one and
 * walks them there in stages, by changing the offset on each node's dimension data. The
 * constructor collects at once: each candidate is measured, filtered, given a step count and filed
 * under a category whose items share one counter. Collected categories stand finished, so
 * reset_all must put them at their start values before advance_all has anything to do. After that
 * each advance_all call sets up one stage, until it answers 0 or finish_all jumps to the required
 * values.
 */
#include "prune/stepped_values.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kPi;
constexpr double kQuarterPi = kPi / 4.0;
// A jump whose ratio reaches this is taken in the most steps.
constexpr double kJumpRatioLimit = 324.0;

int category_of_length(bool growing, bool large) { return large ? (growing ? 2 : 3) : (growing ? 0 : 1); }

}  // namespace

int zrv2_ratio_steps(double start, double required, double tolerance) {
  const double a = std::fabs(start);
  const double b = std::fabs(required);
  const double smaller = a < b ? a : b;
  const double larger = a < b ? b : a;
  if (smaller < tolerance) return ZRV2_stepped_values::kMaximumSteps;
  const double ratio = std::floor(larger / smaller);
  // Comparing as doubles before the cast keeps a huge ratio from overflowing int.
  return ratio >= ZRV2_stepped_values::kMaximumSteps ? ZRV2_stepped_values::kMaximumSteps : static_cast<int>(ratio);
}

int zrv2_jump_steps(double start, double required, double tolerance) {
  const double a = std::fabs(start);
  const double b = std::fabs(required);
  const double smaller = a < b ? a : b;
  const double larger = a < b ? b : a;
  if (smaller < tolerance) return ZRV2_stepped_values::kMaximumSteps;
  const double ratio = larger / smaller;
  // The limit is 18 squared, where the formula itself reaches 18 + 2 = 20 steps; a ratio of 100
  // gives 12. The negated test also sends a NaN ratio to the maximum.
  if (!(ratio < kJumpRatioLimit)) return ZRV2_stepped_values::kMaximumSteps;
  return static_cast<int>(std::ceil(std::sqrt(ratio))) + 2;
}

double zrv2_normalise_angle_difference(double a, double* b) {
  if (b == nullptr || !std::isfinite(a) || !std::isfinite(*b)) return 0.0;
  // fmod keeps the sign of its dividend and stays within one turn, so a single correction is
  // enough. With a = 0.1 and *b = 6.2 the difference 6.1 becomes about -0.183, and *b moves to
  // about -0.083.
  double difference = std::fmod(*b - a, 2.0 * kPi);
  if (difference > kPi) difference -= 2.0 * kPi;
  if (difference < -kPi) difference += 2.0 * kPi;
  *b = a + difference;
  return std::fabs(difference);
}

ZRV2_stepped_values::ZRV2_stepped_values(ZRV2_idimension_system* system_, int lengths, int angles)
    : system(system_), fallback(lengths), primary(angles) {
  collect();
}

ZRV2_stepped_values::~ZRV2_stepped_values() = default;

bool ZRV2_stepped_values::may_collect(const ZRV2_idimension_system* system, int lengths, int angles) {
  if (system == nullptr) return false;
  const ZRV2_model_statistics& counts = system->counts;
  // The counts record keeps no length-stepping word: lengths are collected only for a record that
  // steps angles too.
  const bool length_stepping = false;
  return (counts.help_points != 0 || lengths != 0) && (length_stepping || angles != 0);
}

void ZRV2_stepped_values::collect() {
  if (!may_collect(system, fallback, primary)) return;
  ZRV2_manager_globals* const context = system->context();
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  system->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d != nullptr && (d->kind == DISTANCE || d->kind == ANGLE)) consider(d, d->kind == ANGLE, linear, angular);
  });
  system->r_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_r_node* const r = v->to_r_node();
    if (r != nullptr && (r->kind == RADIUS || r->kind == MAJOR_RADIUS || r->kind == MINOR_RADIUS))
      consider(r, false, linear, angular);
  });
  for (Category& category : categories_) category.k = category.n;
}

void ZRV2_stepped_values::consider(ZRV2_v_node* node, bool angle_kind, double linear, double angular) {
  const double required = node->required_value();
  double start = 0.0;
  if (node->measure_value(&start) == 0 || !std::isfinite(start) || !std::isfinite(required)) return;
  if (angle_kind) {
    if (primary == 0) return;
    // The required angle is the anchor and start is the one rewritten, so the later interpolation
    // turns the short way round.
    const double change = zrv2_normalise_angle_difference(required, &start);
    if (change < kQuarterPi) return;
    // Each step covers at most a quarter of pi: a change of 2.0 gives ceil(2.55) = 3 steps, and a
    // half turn gives 4.
    add_item(4, node, start, required, static_cast<int>(std::ceil(change / kQuarterPi)));
    return;
  }
  if (fallback == 0) return;
  const double a = std::fabs(start);
  const double b = std::fabs(required);
  if (a < linear && b < linear) return;
  // A path between values of opposite sign would pass through zero, so such a length is not
  // stepped.
  if ((start < 0.0 && required > 0.0) || (start > 0.0 && required < 0.0)) return;
  const bool growing = b > a;
  // The limit is the length at which one angular resolution spans one linear resolution: 1e-6 and
  // 1e-9 give 1000. A zero angular resolution makes no change large and avoids the division.
  const bool large = angular > 0.0 && std::fabs(b - a) > linear / angular;
  const int c = category_of_length(growing, large);
  const int steps = large ? zrv2_jump_steps(start, required, linear) : zrv2_ratio_steps(start, required, linear);
  // A small change below a ratio of 2, such as 10 to 15, is left to a single solve.
  if (!large && steps < 2) return;
  add_item(c, node, start, required, steps);
}

void ZRV2_stepped_values::add_item(int category, ZRV2_v_node* node, double start, double required, int steps) {
  if (!valid(category) || node == nullptr || steps <= 0) return;
  Category& c = categories_[category];
  c.items.push_back(Item{node, start, required});
  // The largest step count rules the category, so an item needing 3 steps beside one needing 8
  // moves in the finer fractions of 8.
  if (steps > c.n) c.n = steps;
  // A collected category stands at its required values until the first reset.
  c.k = c.n;
}

ZRV2_v_node* ZRV2_stepped_values::item(int category, int index) const {
  if (!valid(category) || index < 0 || index >= item_count(category)) return nullptr;
  return categories_[category].items[static_cast<std::size_t>(index)].node;
}
double ZRV2_stepped_values::start_value(int category, int index) const {
  if (!valid(category) || index < 0 || index >= item_count(category)) return 0.0;
  return categories_[category].items[static_cast<std::size_t>(index)].start;
}
double ZRV2_stepped_values::required_value(int category, int index) const {
  if (!valid(category) || index < 0 || index >= item_count(category)) return 0.0;
  return categories_[category].items[static_cast<std::size_t>(index)].required;
}

bool ZRV2_stepped_values::has_steps() const {
  for (const Category& category : categories_)
    if (category.n > 0 && !category.items.empty()) return true;
  return false;
}

void ZRV2_stepped_values::write_values(Category& category, double fraction) {
  for (Item& item : category.items) {
    ZRV2_dimension_data* const data = item.node->dimension_data();
    if (data == nullptr) continue;
    // The data demands its stored value plus the offset.
    const double target = item.start + (item.required - item.start) * fraction;
    // With a stored value of 50 and a target of 20 the offset becomes -30.
    data->set_value_offset(target - data->cached_value());
  }
}

void ZRV2_stepped_values::write_required(Category& category) {
  for (Item& item : category.items)
    if (ZRV2_dimension_data* const data = item.node->dimension_data())
      data->set_value_offset(item.required - data->cached_value());
}

bool ZRV2_stepped_values::step_counter(int c) {
  Category& category = categories_[c];
  const std::int32_t n = category.n;
  std::int32_t& k = category.k;
  switch (c) {
    case 0:
      // 1, 3, 7, 15 ...: finished once k reaches or passes n.
      k = 2 * k + 1;
      return k >= n;
    case 1: {
      // Halves the remaining distance, so steps shrink towards the end. Integer division stalls
      // below n, and that stall is the finish signal: n = 10 gives 5, 7, 8, 9, then 9 again.
      const std::int32_t next = (k + n) / 2;
      const bool finished = next == k;
      k = next;
      return finished;
    }
    case 4:
      // Angles: one more step; the step before the n-th already lands on the required value.
      k = k + 1;
      return k + 1 >= n;
    default:
      // Categories 2 and 3: one more step; the n-th lands on the required value.
      k = k + 1;
      return k >= n;
  }
}

// The call that finishes a category still answers 1, because its new values need a solve; only a
// call that finds nothing unfinished answers 0.
int ZRV2_stepped_values::advance_all() {
  int stepped = 0;
  for (int c = 0; c < kCategories; ++c) {
    Category& category = categories_[c];
    if (category.items.empty() || category.k >= category.n) continue;
    stepped = 1;
    if (step_counter(c)) {
      write_required(category);
      // The counter rules may overshoot n or stop short of it, while the other methods recognise a
      // finished category by k >= n.
      category.k = category.n;
    } else {
      write_values(category, static_cast<double>(category.k) / static_cast<double>(category.n));
    }
  }
  return stepped;
}

void ZRV2_stepped_values::finish_all() {
  for (Category& category : categories_) {
    if (category.k >= category.n) continue;
    write_required(category);
    category.k = category.n;
  }
}

void ZRV2_stepped_values::reset_all() {
  for (Category& category : categories_) {
    // A zero counter means the category is empty or already at its start values.
    if (category.k <= 0) continue;
    write_values(category, 0.0);
    category.k = 0;
  }
}
