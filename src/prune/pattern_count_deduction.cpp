// Instance counts of circular patterns. n steps of a circular pattern with n instances make a full
// turn, so a cycle of relations whose steps add up to e != 0 closes only when n divides e; two line
// instances c steps apart that are parallel need 2c steps to be whole turns, perpendicular ones 4c;
// a point on a line through the centre and its image k steps on the perpendicular line through the
// centre are a quarter turn apart, so 4k steps make a whole turn. The count found is stored unless a
// rigid angle value on the pattern disagrees with it.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_relation_rules.h"
#include "prune/pattern_rules.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;
// A pattern step that no count could follow: larger steps (or non-finite ones from the application)
// are left out of the arithmetic.
constexpr double kLargestStep = 1.0e8;

// The marks and order words of the instance walks go when the pass is done with a pattern, and when
// an exception leaves the pass. The mark notes every node it reaches, inside the list or not.
struct walked_record {
  ZRV2_g_node_list* unknown;
  ZRV2_auto_reset_flag* mark;
  void clear() {
    const ZRV2_stack<ZRV2_node>& noted = mark->marked();
    for (std::size_t i = 0; i < noted.count(); ++i) {
      ZRV2_node* const n = noted.at(i);
      mark->clear_mark(n);
      n->order_number = 0;
    }
    unknown->clear_order_numbers_deep();
  }
  ~walked_record() { clear(); }
};

// The pass switch word reads 1 while order words hold pattern indices; the guard gives the word back
// its earlier value however the pass ends.
class pass_switch_guard {
 public:
  explicit pass_switch_guard(ZRV2_manager_globals* context) : word_(&context->pass_switch), saved_(*word_) {
    zrv2_switch_on(word_);
  }
  ~pass_switch_guard() { *word_ = saved_; }
  pass_switch_guard(const pass_switch_guard&) = delete;
  pass_switch_guard& operator=(const pass_switch_guard&) = delete;

 private:
  int* word_;
  int saved_;
};

ZRV2_circular_pattern_node* circular_of(ZRV2_g_node* g) {
  if (g == nullptr || g->kind() != kGKindCircularPattern) return nullptr;
  ZRV2_g_node* const c = g->as_circular_pattern_node();
  return c != nullptr ? static_cast<ZRV2_circular_pattern_node*>(c) : nullptr;
}

// The steps of a relation from a to b as a whole number; false when they are not usable.
bool whole_steps(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b, std::int64_t* out) {
  const double v = d->pattern_value_between(a, b);
  if (!std::isfinite(v) || std::fabs(v) > kLargestStep) return false;
  *out = std::llround(v);
  return true;
}

// The first instances of the pattern's relations (open links), in list order.
std::vector<ZRV2_g_node*> first_instances(ZRV2_g_node* pattern) {
  std::vector<ZRV2_g_node*> out;
  zrv2_walk::for_active_links(pattern->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == PATTERN)
      if (ZRV2_g_node* const g = d->get_star_first_end()) out.push_back(g);
  });
  return out;
}

void fold_difference(std::int64_t e, std::int32_t* count) {
  if (e <= 0 || e > std::numeric_limits<std::int32_t>::max()) return;
  const auto difference = static_cast<std::int32_t>(e);
  // The greatest common divisor (Euclid's algorithm finds the same number as a search downwards).
  *count = *count < 1 ? difference : std::gcd(*count, difference);
}

}  // namespace

int zrv2_count_contradicts_angle_values(ZRV2_circular_pattern_node* pattern, std::int32_t n) {
  if (pattern == nullptr || n <= 0) return 1;
  const double step = kTwoPi / static_cast<double>(n);
  if (pattern->r_links == nullptr || pattern->open_r_node_count() == 0) return 0;
  const double tolerance = zrv2_angular_resolution(pattern->context);
  int answer = 0;
  zrv2_walk::for_active_links(pattern->r_links, [&](ZRV2_hr_node* link) {
    if (answer != 0) return;
    ZRV2_v_node* const v = link->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r == nullptr || r->has_variable_link() != 0) return;
    if ((r->r_flags & ZRV2_r_node::kInactiveKind) == 0) {
      answer = 1;  // a soft value could still move the angle: no count is trusted against it
      return;
    }
    double value = r->required_value();
    if (!std::isfinite(value)) {
      answer = 1;
      return;
    }
    // Into [-2 pi, 2 pi]: the remainder keeps the sign and is smaller than a full turn.
    if (value < -kTwoPi || value > kTwoPi) value = std::fmod(value, kTwoPi);
    if (std::fabs(step - std::fabs(value)) > tolerance) answer = 1;
  });
  return answer;
}

int zrv2_pattern_count_walk(ZRV2_g_node* s, ZRV2_circular_pattern_node* pattern, ZRV2_flag& mark, std::int32_t* count) {
  if (s == nullptr || pattern == nullptr || count == nullptr || mark.bit() == 0 || mark.is_marked(s)) return 1;
  ZRV2_g_node* const reference = pattern->reference_node();
  struct entry {
    ZRV2_g_node* g;
    ZRV2_g_node* star;  // the star it was reached by; null at the start
  };
  std::vector<entry> queue;
  queue.reserve(128);
  mark.mark(s);
  s->order_number = 0;
  queue.push_back({s, nullptr});
  const auto reach = [&](ZRV2_g_node* x, std::int64_t index, ZRV2_g_node* star) {
    if (index < std::numeric_limits<std::int32_t>::min() || index > std::numeric_limits<std::int32_t>::max()) return;
    const auto i = static_cast<std::int32_t>(index);
    if (mark.is_marked(x)) {
      if (pattern->same_instance(x->order_number, i) == 0)
        fold_difference(std::llabs(index - static_cast<std::int64_t>(x->order_number)), count);
      return;
    }
    mark.mark(x);
    x->order_number = i;
    queue.push_back({x, star});
  };
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const entry e = queue[head];
    ZRV2_g_node* const g = e.g;
    const std::int64_t i = g->order_number;
    const bool at_centre = reference != nullptr && g->same_location_class(reference) != 0;
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr) return;
      if (d->kind == PATTERN) {
        if (d->get_star_third_end() != pattern || d->get_star_node() == e.star) return;
        ZRV2_g_node* const x = link->star_partner();
        std::int64_t k = 0;
        if (x != nullptr && whole_steps(d, g, x, &k)) reach(x, i + k, d->get_star_node());
        return;
      }
      ZRV2_g_node* const x = zrv2_walk::far_node(link);
      if (x == nullptr) return;
      if (d->kind == CONCENTRIC) {
        if (!at_centre) reach(x, i, nullptr);
        return;
      }
      if (zrv2_walk::same_identity_class(g, x)) reach(x, i, nullptr);
    });
  }
  return 1;
}

int zrv2_count_from_direction_classes(ZRV2_g_node* s, ZRV2_circular_pattern_node* pattern, ZRV2_flag& mark,
                                      std::int32_t* count) {
  if (s == nullptr || pattern == nullptr || count == nullptr) return 1;
  // 1.
  ZRV2_stack<ZRV2_g_node> instances;
  s->collect_pattern_instances(instances, pattern, mark, 3, 0, nullptr);
  // Oldest first: collection order.
  std::vector<ZRV2_g_node*> collected;
  for (std::size_t i = instances.count(); i-- > 0;) collected.push_back(instances.at(i));
  // 2.
  int answer = 1;
  std::int64_t parallel = -1, perpendicular = -1;
  const std::int64_t d = *count;
  for (std::size_t a = 0; a < collected.size() && answer != 0; ++a) {
    for (std::size_t b = a + 1; b < collected.size(); ++b) {
      ZRV2_g_node* const x = collected[a];
      ZRV2_g_node* const y = collected[b];
      const std::int64_t c = std::llabs(static_cast<std::int64_t>(x->order_number) - y->order_number);
      if (c == 0) continue;
      const bool is_parallel = x->same_direction_class(y) != 0;
      const bool is_perpendicular = !is_parallel && x->opposite_direction_class(y) != 0;
      if (d > 0) {
        if ((is_parallel && (2 * c) % d != 0) || (is_perpendicular && (4 * c) % d != 0)) {
          answer = 0;
          break;
        }
      } else {
        if (is_parallel && (parallel < 0 || c < parallel)) parallel = c;
        if (is_perpendicular && (perpendicular < 0 || c < perpendicular)) perpendicular = c;
      }
    }
  }
  // 3.
  for (ZRV2_g_node* g : collected) g->order_number = 0;
  // 4.
  if (answer != 0 && d <= 0) {
    std::int64_t n = d;
    if (parallel > 0) n = 2 * parallel;
    if (perpendicular > 0) {
      // The current step angle tells a quarter turn from three quarters.
      const double x = std::fabs(pattern->pattern_value());
      if (std::isfinite(x)) {
        if (static_cast<double>(perpendicular) * x <= kPi) n = 4 * perpendicular;
        else if (perpendicular % 3 == 0) n = 4 * perpendicular / 3;
      }
    }
    if (n <= std::numeric_limits<std::int32_t>::max()) *count = static_cast<std::int32_t>(n);
  }
  // 5.
  return answer;
}

int zrv2_deduce_circular_pattern_counts(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  if (unknown == nullptr || unknown->head == nullptr || context == nullptr) return 0;
  // 1.
  pass_switch_guard pass_switch(context);
  ZRV2_auto_reset_flag f(&context->flag_pool);
  if (f.bit() == 0) return 0;
  int result = 0;
  std::vector<ZRV2_circular_pattern_node*> patterns;
  {
    ZRV2_node* const head = unknown->head;
    ZRV2_node* n = head;
    do {
      if (ZRV2_circular_pattern_node* const c = circular_of(n->as_g_node())) patterns.push_back(c);
      n = n->next;
    } while (n != nullptr && n != head);
  }
  walked_record walked{unknown, &f};
  ZRV2_flag& mark = f;
  // 2. Relation cycles.
  for (ZRV2_circular_pattern_node* const p : patterns) {
    if (p->instance_count() != 0) continue;
    std::int32_t d = -1;
    for (ZRV2_g_node* const instance : first_instances(p))
      if (!mark.is_marked(instance)) zrv2_pattern_count_walk(instance, p, mark, &d);
    walked.clear();
    if (d > 0 && zrv2_count_contradicts_angle_values(p, d) == 0) {
      p->combine_count(d);
      result = 1;
    }
  }
  // 3. Directions of line instances.
  for (ZRV2_circular_pattern_node* const p : patterns) {
    if (p->instance_count() != 0) continue;
    std::int32_t d = -1;
    bool refused = false;
    for (ZRV2_g_node* const instance : first_instances(p)) {
      if (instance->has_direction(1) == 0 || mark.is_marked(instance)) continue;
      if (zrv2_count_from_direction_classes(instance, p, mark, &d) == 0) {
        refused = true;
        break;
      }
    }
    walked.clear();
    if (!refused && d > 0 && zrv2_count_contradicts_angle_values(p, d) == 0) {
      p->combine_count(d);
      result = 1;
    }
  }
  // 4. A point on a line through the centre and its image on the perpendicular line through it.
  for (ZRV2_circular_pattern_node* const p : patterns) {
    if (result != 0) break;
    if (p->instance_count() != 0) continue;
    ZRV2_g_node* const c = p->reference_node();
    if (c == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> at_centre;
    c->collect_constraints_of_kind(COINCIDENT, at_centre);
    if (at_centre.count() < 2) continue;
    // The pattern's class and offset map, its records in list order.
    const zrv2_pattern_class_map map(p, &context->flag_pool);
    for (zrv2_pattern_class_record* r = map.head(); r != nullptr && result == 0; r = r->next) {
      ZRV2_g_node* const point = r->geometry;
      if (point == nullptr || point->kind() != kGKindPoint) continue;
      ZRV2_g_node* const a = zrv2_common_coincident_line(point, c, nullptr, nullptr);
      if (a == nullptr) continue;
      for (std::size_t i = at_centre.count(); i-- > 0 && result == 0;) {
        ZRV2_g_node* const b = zrv2_walk::far_node(at_centre.at(i));
        if (b == nullptr || b->kind() != kGKindLine || b->opposite_direction_class(a) == 0) continue;
        ZRV2_stack<ZRV2_h_node> on_b;
        b->collect_constraints_of_kind(COINCIDENT, on_b);
        for (std::size_t j = on_b.count(); j-- > 0 && result == 0;) {
          ZRV2_g_node* const q = zrv2_walk::far_node(on_b.at(j));
          std::int32_t k = 0;
          if (q == nullptr || q->kind() != kGKindPoint) continue;
          if (map.relative_offset(point, q, &k) == 0 || k == 0) continue;
          const std::int64_t d = std::llabs(4 * static_cast<std::int64_t>(k));
          if (d > std::numeric_limits<std::int32_t>::max()) continue;
          if (zrv2_count_contradicts_angle_values(p, static_cast<std::int32_t>(d)) != 0) continue;
          p->combine_count(static_cast<std::int32_t>(d));
          result = 1;
        }
      }
    }
  }
  // 5. The switch word by its guard, the mark when it ends.
  return result;
}
