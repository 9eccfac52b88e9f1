// Pattern values from the current positions of the instances, and the rotation sense of circular
// patterns.

#include "sets/pattern_value.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/typed_node_lists.h"
#include "resolve/resolve_record.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
constexpr int kNumberingBudget = 80;
// Upper limit on trial angles in choose_angle_from_measurements. Each trial measures the whole
// spoke list again, so the limit keeps the work proportional to the number of spokes rather than
// to its square.
constexpr int kMeasuredCandidates = 10;
// Stands for "no result yet". It exceeds a realistic sum of angle deviations, and two failed
// measurements compare as equal, so neither sense gains a vote from them.
constexpr double kNoDeviation = 1e30;

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g->context); }

using zrv2_vec::minus;
double length(const V& v) { return std::sqrt(V::dot(v, v)); }
// A zero vector comes back unchanged instead of being divided by zero. The sense functions test
// the distance from the centre before they compare directions.
V unit(const V& v) {
  const double l = length(v);
  return l > 0.0 ? V(v.x / l, v.y / l) : v;
}

// Every PATTERN spoke on the node's end-link list, active or not, in list order.
void collect_all_spokes(ZRV2_g_node* node, ZRV2_stack<ZRV2_d_node>& out) {
  // Stack index 0 is the element pushed last: links A, B, C leave C at index 0 here, and the
  // second pass puts A there.
  ZRV2_stack<ZRV2_d_node> reversed;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == PATTERN) reversed.push(d);
  });
  // Pushed again so that index 0 is the first in list order.
  for (std::size_t i = 0; i < reversed.count(); ++i) out.push(reversed.at(i));
}

bool has_constraints(const ZRV2_g_node* node) { return node->end_links != nullptr && node->end_links->total_count > 0; }

// Matters because a line looks the same after half a turn, so a relation between two lines allows
// a second angle that one between points does not. A missing end counts as not a line.
bool both_lines(ZRV2_d_node* spoke) {
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  return a != nullptr && b != nullptr && a->kind() == kGKindLine && b->kind() == kGKindLine;
}

// Lifts by one turn at most: -pi/2 becomes 3 pi/2, while values of zero or more pass unchanged.
// Inputs below -2 pi would stay negative.
double raised(double a) { return a < 0.0 ? a + zrv2_numeric::kTwoPi : a; }

// Swaps the spoke data's current half space (codes 1-2 and 3-4).
void flip_half_space(ZRV2_d_node* spoke) {
  // The codes swap in pairs, which lets sense_from_measured_angles undo a trial flip by calling
  // this a second time.
  ZRV2_dimension_data* const data = spoke->dimension_data();
  if (data == nullptr) return;
  data->set_alignment_attribute(zrv2_flip_alignment_code(data->alignment_attribute(2)), 1, 2);
}

ZRV2_circular_pattern* circular_geometry(ZRV2_g_node* node) {
  ZRV2_geometry* const g = node->geometry_object();
  return g != nullptr ? g->as_circular_pattern() : nullptr;
}

// The position of an instance seen from centre o: its reference point, or the foot of o on it when
// `foot` is asked (lines).
V instance_point(ZRV2_g_node* g, const V& o, bool foot) {
  ZRV2_geometry* const geometry = g->geometry_object();
  V p;
  if (geometry == nullptr) return p;
  // The reference point of a line may lie anywhere along it, so its direction from o says nothing
  // about the line's turn. The foot of the perpendicular turns with the line.
  if (foot) return zrv2_project_point_to_geometry(p, o, geometry, nullptr);
  return geometry->reference_point(p, 1);
}

}  // namespace

// ---- free functions ----

int zrv2_flip_alignment_code(int code) {
  switch (code) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 3:
      return 4;
    case 4:
      return 3;
    default:
      return code;
  }
}

// Groups are measured from their first value and do not chain: with tolerance 1, the values 0,
// 0.9, 1.8 form {0, 0.9} and {1.8}, and 0 is returned. The result is therefore a value that was
// really measured, not an average.
double zrv2_choose_cluster_value(int count, double* values, double tolerance) {
  if (count <= 0 || values == nullptr) return 0.0;
  std::sort(values, values + count);
  double mean = 0.0;
  for (int i = 0; i < count; ++i) mean += std::fabs(values[i]);
  mean /= count;
  int best_first = 0;
  int best_size = 0;
  int first = 0;
  // Runs one step past the end so that the last group is closed by the same code as the others;
  // the index test comes first and keeps values[count] from being read.
  for (int i = 0; i <= count; ++i) {
    if (i < count && std::fabs(values[i] - values[first]) < tolerance) continue;
    // The group values[first .. i-1] is closed.
    const int size = i - first;
    // Tie example: 1, 2, 6 with tolerance 0.5 give three groups of one and a mean of 3. The
    // distances to the mean are 2, 1 and 3, so 2 wins. The strict comparison leaves the smaller
    // value in place when the distances are equal too.
    if (size > best_size || (size == best_size && std::fabs(std::fabs(values[first]) - mean) <
                                                      std::fabs(std::fabs(values[best_first]) - mean))) {
      best_size = size;
      best_first = first;
    }
    first = i;
  }
  return values[best_first];
}

void zrv2_partial_sort_values(double* values, ZRV2_d_node** spokes, int n, int k) {
  // With k >= n the whole array already is the selection, so it is left unsorted.
  if (values == nullptr || n <= 1 || k <= 0 || k >= n) return;
  auto swap_at = [&](int i, int j) {
    std::swap(values[i], values[j]);
    if (spokes != nullptr) std::swap(spokes[i], spokes[j]);
  };
  int lo = 0;
  int hi = n - 1;
  // Index of the k-th smallest value. Once that value is in its final place, the ones before it
  // are no larger, which is all the caller needs.
  const int target = k - 1;
  while (hi > lo) {
    // Median of three to the middle, then partition around it.
    const int mid = lo + (hi - lo) / 2;
    // These three swaps also leave a value no larger than the pivot at lo and one no smaller at
    // hi, so the two scans below cannot run out of the range.
    if (values[mid] < values[lo]) swap_at(mid, lo);
    if (values[hi] < values[lo]) swap_at(hi, lo);
    if (values[hi] < values[mid]) swap_at(hi, mid);
    const double pivot = values[mid];
    int i = lo;
    int j = hi;
    while (i <= j) {
      while (values[i] < pivot) ++i;
      while (values[j] > pivot) --j;
      // Values equal to the pivot are swapped as well; this moves both indexes on and guarantees
      // progress when many values are the same.
      if (i <= j) {
        swap_at(i, j);
        ++i;
        --j;
      }
    }
    // Now lo..j holds values up to the pivot and i..hi values from the pivot on, so the search
    // continues in the side containing the target. Example: 5, 1, 4, 2, 3 with k = 2 becomes 3, 1,
    // 2, 4, 5 with j = 2, and the next round works on the first three. A target between j and i is
    // in place already.
    if (target <= j) hi = j;
    else if (target >= i) lo = i;
    else break;
  }
}

void zrv2_sort_instances_by_index(ZRV2_stack<ZRV2_g_node>& instances) {
  const std::size_t n = instances.count();
  std::vector<ZRV2_g_node*> sorted(n, nullptr);
  // Copied in the order of pushing. Together with the stable sort this decides which instance
  // survives among repeated numbers: the one numbered first.
  for (std::size_t i = 0; i < n; ++i) sorted[i] = instances.at(n - 1 - i);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ZRV2_g_node* a, const ZRV2_g_node* b) { return a->order_number < b->order_number; });
  instances.clear();
  // Pushed from the largest down, so that index 0 holds the smallest number.
  for (std::size_t i = n; i-- > 0;) {
    const bool repeated = i > 0 && sorted[i - 1]->order_number == sorted[i]->order_number;
    if (!repeated) instances.push(sorted[i]);
  }
}

void zrv2_number_pattern_instances(ZRV2_pattern_node* pattern, ZRV2_g_node* start, ZRV2_stack<ZRV2_g_node>& stack,
                                   ZRV2_flag& mark, int number) {
  // The mark ends the recursion on closed loops of relations and keeps the number given on the
  // first visit.
  if (pattern == nullptr || start == nullptr || mark.is_marked(start)) return;
  ZRV2_idimension_system* const system = pattern->dimension_system();
  if (system != nullptr) {
    system->take_budget(kNumberingBudget);
    // This test comes before marking and pushing, so an instance reached without budget remains
    // unnumbered. The amount taken is handed back here because the restore at the end is skipped.
    if (system->budget_spent()) {
      system->recursion_budget += kNumberingBudget;  // the overflow flag stays set
      return;
    }
  }
  // Must precede the walk over the relations: a partner leading back here has to find the mark, or
  // the recursion would go round the loop until the budget ran out.
  start->mark_identity_group(mark, nullptr, nullptr);
  stack.push(start);
  const std::int64_t n = pattern->instance_count();
  std::int64_t j = number;
  if (n > 0) {
    j %= n;  // the same as subtracting n while above n and adding n while below -n, up to sign
    // A whole turn stays n instead of becoming 0. With n = 6, the number 8 becomes 2, 6 and 12
    // become 6, -6 stays -6 and -7 becomes -1, since the remainder takes the sign of the number.
    if (number > 0 && j == 0) j = n;
    if (number < 0 && j == 0) j = -n;
  }
  start->order_number = static_cast<std::int32_t>(j);
  ZRV2_stack<ZRV2_h_node> links;
  start->collect_pattern_links(links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    // An instance can also have relations to other patterns, whose steps must not enter this
    // numbering.
    if (zrv2_link_pattern_node(link) != pattern) continue;
    ZRV2_d_node* const spoke = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const here = link->owner_node();
    ZRV2_g_node* const partner = spoke != nullptr ? spoke->get_star_other_end(here) : nullptr;
    if (partner == nullptr) continue;
    const int step = static_cast<int>(spoke->pattern_value_between(here, partner));
    // The step is added to the reduced number, so with a known count the numbers do not grow along
    // a long chain.
    zrv2_number_pattern_instances(pattern, partner, stack, mark, static_cast<int>(j) + step);
  }
  zrv2_recursion_budget_restore(system, kNumberingBudget);
}

void zrv2_count_agreeing_relations(double angle, ZRV2_stack<ZRV2_d_node>& spokes, ZRV2_pattern_node* pattern,
                                   int* agree, int* total) {
  int a = 0;
  int t = 0;
  const double l = linear_of(pattern);
  const double w = angular_of(pattern);
  V reference;
  bool has_reference = false;
  if (ZRV2_g_node* const r = pattern->reference_node(); r != nullptr && r->geometry_object() != nullptr) {
    r->geometry_object()->reference_point(reference, 1);
    has_reference = true;
  }
  for (std::size_t i = spokes.count(); i-- > 0;) {
    ZRV2_d_node* const spoke = spokes.at(i);
    ZRV2_g_node* const p = spoke->get_star_first_end();
    ZRV2_g_node* const q = spoke->get_star_second_end();
    if (p == nullptr || q == nullptr) continue;
    if (has_reference && p->kind() == kGKindPoint && q->kind() == kGKindPoint) {
      const V pp = instance_point(p, reference, false);
      const V qq = instance_point(q, reference, false);
      // A point at the centre has no direction and fits whatever angle is tried. Such a relation
      // is left out of the total too, so it cannot weigh on the majority.
      if (length(minus(pp, reference)) < l || length(minus(qq, reference)) < l) continue;
    }
    double b = 0.0;
    if (spoke->measure_pattern_value(pattern, &b) == 0) continue;
    ++t;
    ZRV2_dimension_data* const data = spoke->dimension_data();
    const int m = data != nullptr ? data->pattern_multiplier(pattern->context) : 0;
    // A relation over m steps fixes the step angle only up to 2 pi / m, so the whole turns over m
    // steps are compared. With m = 3, the angles 0.1 and 0.1 + 2 pi / 3 differ by x = 2 pi and
    // agree.
    const double x = m * angle - m * b;
    // For two lines half a turn is no difference: x = pi passes on the sine alone. Other pairs
    // also need a positive cosine, which rejects x = pi.
    if (p->kind() == kGKindLine && q->kind() == kGKindLine) {
      if (std::fabs(std::sin(x)) < w) ++a;
    } else if (std::fabs(std::sin(x)) < w && std::cos(x) > 0.0) {
      ++a;
    }
  }
  if (agree != nullptr) *agree = a;
  if (total != nullptr) *total = t;
}

// ---- measuring one relation ----

int ZRV2_d_node::measure_pattern_value(ZRV2_g_node* pattern, double* out) {
  // On failure the answer is 0 and *out keeps its old value, so callers must test the result
  // before using it.
  if (pattern == nullptr || out == nullptr) return 0;
  ZRV2_g_node* const a = get_star_first_end();
  ZRV2_g_node* const b = get_star_second_end();
  ZRV2_geometry* const ga = a != nullptr ? a->geometry_object() : nullptr;
  ZRV2_geometry* const gb = b != nullptr ? b->geometry_object() : nullptr;
  ZRV2_geometry* const gc = pattern->geometry_object();
  if (ga == nullptr || gb == nullptr || gc == nullptr) return 0;
  ZRV2_resolve_record record(ga, gb, dimension_data(), 1, 0.0, gc);
  double value = 0.0;
  int ok = 0;
  if (pattern->kind() == kGKindLinearPattern) ok = record.measure_linear_step(value);
  else if (pattern->kind() == kGKindCircularPattern) ok = record.measure_circular_step(value, 1);
  // NaN and infinity stop here; a NaN would break the ordering that the sort and the selection
  // above depend on.
  if (ok == 0 || !std::isfinite(value)) return 0;
  *out = value;
  return 1;
}

// ---- linear value ----

void ZRV2_linear_pattern_node::compute_pattern_value() {
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return;
  // 1.
  if (collapsed != 0) {
    g->set_pattern_value(0.0, 0);
    return;
  }
  // 2.
  if (!has_constraints(this)) return;
  // 3.
  g->set_pattern_value(0.0, 0);
  ZRV2_stack<ZRV2_d_node> spokes;
  collect_all_spokes(this, spokes);
  if (spokes.empty()) return;
  std::vector<double> values;
  values.reserve(spokes.count());
  for (std::size_t i = 0; i < spokes.count(); ++i) {
    double v = 0.0;
    if (spokes.at(i)->measure_pattern_value(this, &v) != 0) values.push_back(v);
  }
  // 4.
  if (values.empty()) return;
  // With steps 10.0, 10.0 and 14.0 the group at 10.0 wins, so one relation that is out of place
  // does not shift the value as it would shift a mean.
  const double value = zrv2_choose_cluster_value(static_cast<int>(values.size()), values.data(), linear_of(this));
  g->set_pattern_value_data(value);
  g->reset_current_transform(0);
}

// ---- circular value ----

void ZRV2_circular_pattern_node::compute_pattern_value() {
  ZRV2_geometry* const g = geometry_object();
  ZRV2_circular_pattern* const cp = circular_geometry(this);
  if (g == nullptr || cp == nullptr) return;
  // 1.
  if (collapsed != 0) {
    g->set_pattern_value(0.0, 0);
    record_spoke_outputs();
    return;
  }
  // 2.
  determine_sense();
  // 3.
  if (count > 0) {
    double s = 1.0;
    // With a value dimension the direction is carried by the sign of the value, so a sense of -1
    // becomes sense 1 with a negative value. For count 6 the value is then -pi/3 instead of pi/3.
    if (has_value_dimension() != 0 && cp->pattern_sense() == -1) {
      cp->set_sense(1);
      cp->set_circular_pattern_flag(1);
      s = -1.0;
    }
    g->set_pattern_value_data(s * zrv2_numeric::kTwoPi / count);
    g->reset_current_transform(0);
    record_spoke_outputs();
    return;
  }
  // 4.
  if (!has_constraints(this)) return;
  // 5.
  g->set_pattern_value(0.0, 0);
  // A relation over one step gives the angle without ambiguity, so it is tried first. Scoring of
  // several measurements follows when there is none or when it finds no majority.
  if (angle_from_unit_relation() == 0) choose_angle_from_measurements();
  // 6.
  if (has_value_dimension() != 0 && cp->pattern_sense() == -1) {
    cp->set_sense(1);
    cp->set_circular_pattern_flag(1);
    // Sense and value change sign together, which keeps the rotation the same: sense -1 with 0.5
    // becomes sense 1 with -0.5.
    g->set_pattern_value(-g->pattern_value(1), 0);
  }
  // 7.
  const double v = g->pattern_value(1);
  // The number of steps in a full turn, such as 6 for pi/3. The test keeps a nearly zero angle out
  // of the division, and a negative angle gives a negative turn value.
  if (std::fabs(v) > angular_of(this) && identity_class != 0) cp->set_turn_value(zrv2_numeric::kTwoPi / v);
  // 8.
  g->reset_current_transform(0);
  g->set_pattern_value_data(v);
  record_spoke_outputs();
}

int ZRV2_circular_pattern_node::angle_from_unit_relation() {
  ZRV2_stack<ZRV2_d_node> spokes;
  collect_all_spokes(this, spokes);
  bool held = false;
  bool lines = false;
  double angle = 0.0;
  for (std::size_t i = 0; i < spokes.count(); ++i) {
    ZRV2_d_node* const spoke = spokes.at(i);
    ZRV2_dimension_data* const data = spoke->dimension_data();
    const int m = data != nullptr ? data->pattern_multiplier(context) : 0;
    // Over more steps the angle has several solutions, so such relations take part in the
    // agreement count but do not propose an angle.
    if (m != 1 && m != -1) continue;
    double a = 0.0;
    if (spoke->measure_pattern_value(this, &a) == 0) continue;
    const bool spoke_lines = both_lines(spoke);
    // Relations not between two lines take precedence: each one replaces what is held, while a
    // line pair is taken only when nothing is held yet. In the order line, point, line, point the
    // last point relation supplies the angle.
    if (held && spoke_lines) continue;
    held = true;
    angle = a;
    lines = spoke_lines;
  }
  if (!held) return 0;
  int agree = 0;
  int total = 0;
  zrv2_count_agreeing_relations(angle, spokes, this, &agree, &total);
  if (!lines) {
    // A strict majority is required: 2 of 4 is not enough, and with nothing counted 0 > 0 fails as
    // well.
    if (2 * agree > total) {
      set_pattern_value(angle);
      return 1;
    }
    return 0;
  }
  // The other angle that the same lines allow, brought back into one turn: pi/3 gives 4 pi/3, and
  // 4 pi/3 gives pi/3.
  const double turned = raised(angle - zrv2_numeric::kPi);
  int agree_2 = 0;
  int total_2 = 0;
  zrv2_count_agreeing_relations(turned, spokes, this, &agree_2, &total_2);
  // On equal counts the measured angle is preferred to the turned one.
  const bool second = agree_2 > agree;
  const int best = second ? agree_2 : agree;
  if (2 * best > total) {
    set_pattern_value(second ? turned : angle);
    return 1;
  }
  return 0;
}

int ZRV2_circular_pattern_node::score_angle_candidate(ZRV2_d_node* spoke, double* angle, double* sum, int* agree) {
  const double w = angular_of(this);
  const double l = linear_of(this);
  // The trial overwrites the pattern's current value, also when it fails, so the caller has to set
  // the final angle after its last trial.
  set_pattern_value(0.0);
  double a = 0.0;
  if (spoke->measure_pattern_value(this, &a) == 0 || std::fabs(a) < w) return 0;
  a = raised(a);
  set_pattern_value(a);
  record_spoke_outputs();
  ZRV2_stack<ZRV2_d_node> spokes;
  collect_all_spokes(this, spokes);
  double deviation = 0.0;
  int counted = 0;
  int agreeing = 0;
  for (std::size_t i = 0; i < spokes.count(); ++i) {
    double c = 0.0;
    if (spokes.at(i)->measure_pattern_value(this, &c) == 0 || std::fabs(c) < w) continue;
    // Both angles are lifted into the same turn before they are compared; otherwise -pi/2 and 3
    // pi/2 would count as different.
    c = raised(c);
    deviation += std::fabs(c - a);
    ++counted;
    if (std::fabs(c - a) < l) ++agreeing;
  }
  if (angle != nullptr) *angle = a;
  if (sum != nullptr) *sum = deviation;
  if (agree != nullptr) *agree = agreeing;
  return counted > 0 ? 1 : 0;
}

void ZRV2_circular_pattern_node::choose_angle_from_measurements() {
  const double w = angular_of(this);
  ZRV2_stack<ZRV2_d_node> spokes;
  collect_all_spokes(this, spokes);
  // 1.
  std::vector<double> values;
  std::vector<ZRV2_d_node*> kept;
  values.reserve(spokes.count());
  kept.reserve(spokes.count());
  for (std::size_t i = 0; i < spokes.count(); ++i) {
    double v = 0.0;
    if (spokes.at(i)->measure_pattern_value(this, &v) == 0 || std::fabs(v) < w) continue;
    values.push_back(raised(v));
    kept.push_back(spokes.at(i));
  }
  // 2.
  const int n = static_cast<int>(values.size());
  const int k = std::min(n, kMeasuredCandidates);
  // The measured values serve only to pick the spokes; scoring measures each picked spoke again.
  // Both arrays must therefore be reordered together.
  zrv2_partial_sort_values(values.data(), kept.data(), n, k);
  // 3-4.
  bool chosen = false;
  double best_angle = 0.0;
  double best_sum = kNoDeviation;
  int best_count = 0;
  for (int i = 0; i < k; ++i) {
    ZRV2_d_node* const spoke = kept[static_cast<std::size_t>(i)];
    const int attempts = both_lines(spoke) ? 2 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
      if (attempt == 1) flip_half_space(spoke);  // stays flipped
      double angle = 0.0;
      double sum = 0.0;
      int agree = 0;
      if (score_angle_candidate(spoke, &angle, &sum, &agree) == 0) continue;
      bool wins = false;
      // Agreement outranks deviation. A candidate with agreement 1 and sum 0.4 loses to one with
      // agreement 2 and sum 3.0, and a later one with agreement 1 and sum 0.1 no longer counts.
      // From two upwards the larger agreement wins, then the smaller angle.
      if (agree >= 2) wins = agree > best_count || (agree == best_count && angle < best_angle);
      else if (best_count < 2) wins = sum < best_sum;
      if (wins) {
        chosen = true;
        best_angle = angle;
        best_sum = sum;
        best_count = std::max(best_count, agree);
      }
    }
  }
  // 5.
  set_pattern_value(chosen ? best_angle : 0.0);
}

// ---- rotation sense ----

void ZRV2_circular_pattern_node::determine_sense() {
  ZRV2_circular_pattern* const cp = circular_geometry(this);
  if (cp == nullptr || identity_class == 0) return;
  // Steps of a full or half turn reach the same places in either direction, so the positions
  // cannot tell the sense and 1 is taken by convention.
  if (count == 1 || count == 2) {
    cp->set_sense(1);
    cp->set_circular_pattern_flag(1);
    return;
  }
  int sense = 0;
  {
    ZRV2_auto_reset_flag mark(this);
    ZRV2_stack<ZRV2_g_node> numbered;
    zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
      // Leaving the callback only skips this link; once a sense is found, the remaining links pass
      // without work.
      if (sense != 0 || zrv2_walk::both_links_inactive(link)) return;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->kind != PATTERN) return;
      ZRV2_g_node* const first = d->get_star_first_end();
      // A marked instance belongs to a connected group already numbered and found undecided. Each
      // new group starts again from 0.
      if (first == nullptr || mark.is_marked(first)) return;
      numbered.clear();
      zrv2_number_pattern_instances(this, first, numbered, mark, 0);
      // Three instances show the direction by their order alone. Two do so only with a known
      // count, which tells whether the step is less or more than half a turn.
      if (numbered.count() >= 3) sense = sense_from_instances(numbered);
      else if (numbered.count() == 2 && count > 0) sense = sense_from_two_instances(numbered.at(1), numbered.at(0));
    });
  }
  if (sense == 0 && count > 0) sense = sense_from_measured_angles();
  // An undecided result leaves the earlier sense and its flag as they were.
  if (sense != 0) {
    cp->set_sense(sense);
    cp->set_circular_pattern_flag(1);
  }
  // The numbering used the order words of the instances as scratch space, so they are cleared
  // before other code reads them.
  if (auto* const own = dynamic_cast<ZRV2_g_node_list*>(owner_list)) own->clear_order_numbers_deep();
  if (ZRV2_idimension_system* const system = dimension_system()) system->resolved_list.clear_order_numbers_deep();
}

int ZRV2_circular_pattern_node::sense_from_instances(ZRV2_stack<ZRV2_g_node>& instances) {
  zrv2_sort_instances_by_index(instances);
  const std::size_t n = instances.count();
  if (n < 3) return 0;
  // Index 0 holds the smallest number.
  std::size_t chosen = 2;
  std::int64_t measure = static_cast<std::int64_t>(instances.at(2)->order_number) - instances.at(0)->order_number;
  for (std::size_t i = 3; i < n; ++i) {
    const std::int64_t m = static_cast<std::int64_t>(instances.at(i)->order_number) - instances.at(i - 1)->order_number;
    if (m < measure) {
      measure = m;
      chosen = i;
    }
  }
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return 0;
  V o;
  g->pattern_centre(o, 1);
  ZRV2_g_node* const triple[3] = {instances.at(chosen - 2), instances.at(chosen - 1), instances.at(chosen)};
  const bool foot = triple[0]->kind() == kGKindLine;
  V p[3];
  for (int k = 0; k < 3; ++k) p[k] = instance_point(triple[k], o, foot);
  const double l = linear_of(this);
  const double w = angular_of(this);
  for (const V& q : p)
    if (length(minus(q, o)) < l) return 0;
  // Coinciding instances, or below ones in the same direction from the centre, have no order
  // around it.
  if (length(minus(p[0], p[1])) < l && length(minus(p[0], p[2])) < l) return 0;
  const V u0 = unit(minus(p[0], o));
  if (length(minus(u0, unit(minus(p[1], o)))) < w && length(minus(u0, unit(minus(p[2], o)))) < w) return 0;
  double a[3] = {0.0, 0.0, 0.0};
  for (int k = 1; k < 3; ++k) {
    const V r0 = minus(p[0], o);
    const V rk = minus(p[k], o);
    a[k] = raised(std::atan2(V::cross(r0, rk), V::dot(r0, rk)));
  }
  // Both angles are measured from the instance with the smallest number. Positions at 0, 60 and
  // 120 degrees give 60 < 120 and sense 1; at 0, -60 and -120 they become 300 and 240, which gives
  // -1.
  return a[1] < a[2] ? 1 : -1;
}

int ZRV2_circular_pattern_node::sense_from_two_instances(ZRV2_g_node* first, ZRV2_g_node* second) {
  if (first == nullptr || second == nullptr || count <= 0) return 0;
  const int d = instance_difference(first->order_number, second->order_number);
  // Exactly half the count apart, such as 3 of 6, both directions are equally long and the pair
  // decides nothing.
  if (count % 2 == 0 && d == count / 2) return 0;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr) return 0;
  V o;
  g->pattern_centre(o, 1);
  const bool foot = second->kind() == kGKindLine;
  const V s = instance_point(first, o, foot);
  const V t = instance_point(second, o, foot);
  const double l = linear_of(this);
  if (length(minus(t, o)) < l || length(minus(s, o)) < l || length(minus(t, s)) < l) return 0;
  if (length(minus(unit(minus(t, o)), unit(minus(s, o)))) < angular_of(this)) return 0;
  const V rs = minus(s, o);
  const V rt = minus(t, o);
  const double a = raised(std::atan2(V::cross(rs, rt), V::dot(rs, rt)));
  // Compares the half of the count that d falls in with the half turn that the angle falls in.
  // With count 6 and an angle of 60 degrees, d = 1 gives -1 and d = 5 gives 1.
  return ((2 * d < count) == (a < zrv2_numeric::kPi)) ? -1 : 1;
}

int ZRV2_circular_pattern_node::sense_from_measured_angles() {
  ZRV2_circular_pattern* const cp = circular_geometry(this);
  if (cp == nullptr || count <= 0) return 0;
  cp->set_turn_value(count);
  const double b = zrv2_numeric::kTwoPi / count;
  const double r = angular_of(this);
  // The trials below write sense and flag into the pattern itself, so both are kept here and put
  // back after each measurement.
  const int kept_sense = cp->pattern_sense();
  const int kept_known = cp->circular_pattern_flag();
  int exact_minus = 0;
  int exact_plus = 0;
  int votes_minus = 0;
  int votes_plus = 0;
  ZRV2_stack<ZRV2_d_node> spokes;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == PATTERN) spokes.push(d);
  });
  for (std::size_t i = spokes.count(); i-- > 0;) {
    ZRV2_d_node* const spoke = spokes.at(i);
    ZRV2_g_node* const first = spoke->get_star_first_end();
    if (first == nullptr || first->kind() != kGKindLine) continue;
    double e[4] = {kNoDeviation, kNoDeviation, kNoDeviation, kNoDeviation};
    for (int k = 0; k < 4; ++k) {
      // Trials 0 and 1 use the current half space, 2 and 3 the flipped one; even trials assume
      // sense -1, odd ones sense 1.
      const bool flipped = k >= 2;
      if (flipped) flip_half_space(spoke);
      cp->set_sense(k % 2 == 0 ? -1 : 1);
      cp->set_circular_pattern_flag(1);
      double measured = 0.0;
      // The remainder takes the shortest way round: with b = pi/3, a measured -5 pi/3 is a whole
      // turn off and gives error 0.
      if (spoke->measure_pattern_value(this, &measured) != 0)
        e[k] = std::fabs(std::remainder(measured - b, zrv2_numeric::kTwoPi));
      cp->set_sense(kept_sense);
      cp->set_circular_pattern_flag(kept_known);
      if (flipped) flip_half_space(spoke);
    }
    // The half space may be the wrong one, so each sense is judged by the better of its two
    // trials.
    const double e_minus = std::min(e[0], e[2]);
    const double e_plus = std::min(e[1], e[3]);
    if (e_minus < r) ++exact_minus;
    if (e_plus < r) ++exact_plus;
    // A vote needs a lead of more than the resolution, so that rounding does not decide between
    // nearly equal errors.
    if (e_minus < e_plus - r) ++votes_minus;
    if (e_plus < e_minus - r) ++votes_plus;
  }
  // Exact matches decide first, and the votes for the merely closer sense count only when those
  // are level. If both are level the answer is 0.
  if (exact_minus != exact_plus) return exact_minus > exact_plus ? -1 : 1;
  if (votes_minus != votes_plus) return votes_minus > votes_plus ? -1 : 1;
  return 0;
}
