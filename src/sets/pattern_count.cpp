// Instance count of circular patterns: closed chains of PATTERN relations, their common divisor, the
// rebuild of redundant relations, and the bounds that lines and point pairs imply.

#include "sets/pattern_count.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "evaluate/model_statistics.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "sets/pattern_node.h"
#include "sets/patterned_d_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kCycleBudget = 104;
constexpr int kFirstCycleCapacity = 2;
constexpr int kCycleGrowth = 10;

ZRV2_node_list* kit_list_of(ZRV2_g_node* g) {
  ZRV2_idimension_system* const system = g->dimension_system();
  return system != nullptr ? system->kit_made_list : nullptr;
}

// An identity class of 0 or below counts as no class, so two unclassed nodes never match, not even
// a pattern with itself.
bool in_class_of(ZRV2_g_node* pattern, ZRV2_g_node* other) {
  return other != nullptr && other->identity_class > 0 && other->identity_class == pattern->identity_class;
}

// The PATTERN links at g in list order (index 0 first) with the pattern node of each.
template <class F>
void for_pattern_links(ZRV2_g_node* g, F&& f) {
  // The links are gathered before the first call of f, and a true answer from f ends the walk.
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(PATTERN, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const spoke = zrv2_walk::constraint_of(link);
    if (spoke == nullptr) continue;
    if (f(link, spoke, zrv2_link_pattern_node(link))) return;
  }
}

// Clears the mark on the recorded nodes and empties the stack for reuse. A node that was marked
// without being pushed would keep its mark.
void unmark_all(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& marked) {
  for (std::size_t i = 0; i < marked.count(); ++i) mark.clear_mark(marked.at(i));
  marked.clear();
}

// On either side -1 means no bound: starting from -1, the values 12, 8 and -1 leave 12, 8 and 8.
void lower_bound_to(std::int32_t& bound, int v) {
  if (v == -1) return;
  if (bound == -1 || bound > v) bound = v;
}

}  // namespace

// ======================= combining counts =======================

void ZRV2_pattern_node::combine_count(int k) {
  // A count of 0 is still unset and takes k as it is. Otherwise the count becomes the greatest
  // common divisor of the old count and k, as the last i that divides both wins: 12 and 8 pass i =
  // 2 and i = 4 and end at 4. Counts without a common divisor give 1.
  auto* const circular = dynamic_cast<ZRV2_circular_pattern_node*>(this);
  if (circular == nullptr) return;
  const int old = circular->count;
  int n = k;
  if (old != 0) {
    n = 1;
    const int top = std::min(old, k);
    for (int i = 2; i <= top; ++i)
      if (old % i == 0 && k % i == 0) n = i;
  }
  circular->count = n;
  if (ZRV2_geometry* const g = geometry_object()) g->set_pattern_flag(n);
  compute_pattern_value();
}

// ======================= cycles =======================

ZRV2_pattern_cycle::~ZRV2_pattern_cycle() {
  // The cycle owns its two arrays but not the nodes in them.
  delete[] instances;
  delete[] spokes;
}

// Copies a found chain of l unit steps into arrays of its own, turned so that a marked instance
// comes first. With length 4 and the mark on entry 2 the order becomes 2, 3, 0, 1. Instances and
// relations turn together, so an index means the same step in both.
void ZRV2_pattern_cycle::fill(ZRV2_circular_pattern_node* node, int l, ZRV2_stack<ZRV2_g_node>& instance_stack,
                              ZRV2_stack<ZRV2_d_node>& spoke_stack, ZRV2_flag& mark) {
  delete[] instances;
  delete[] spokes;
  instances = nullptr;
  spokes = nullptr;
  pattern_node = node;
  length = l > 0 ? l : 0;
  if (length == 0) return;
  instances = new ZRV2_g_node*[static_cast<std::size_t>(length)]();
  spokes = new ZRV2_d_node*[static_cast<std::size_t>(length)]();
  // Starting at length means no rotation when no instance is marked, as (length + i) % length is
  // i. Of several marked instances the last one wins.
  int s = length;
  for (int k = 0; k < length; ++k) {
    ZRV2_g_node* const g = instance_stack.at(static_cast<std::size_t>(k));
    if (g != nullptr && mark.is_marked(g)) s = k;
  }
  for (int i = 0; i < length; ++i) {
    const auto from = static_cast<std::size_t>((s + i) % length);
    instances[i] = instance_stack.at(from);
    spokes[i] = spoke_stack.at(from);
  }
}

// Reduces a closed chain to what a count of n needs. With n at least the chain length one relation
// is surplus, because the others imply it; with a smaller n, instances n steps apart coincide.
// Length 6 with n = 3 gives new relations 0-1 and 1-2 and the identities 0 = 3, 1 = 4 and 2 = 5.
void ZRV2_pattern_cycle::rebuild(int n, ZRV2_node_list* list) {
  if (length <= 0 || instances == nullptr || spokes == nullptr || n <= 0) return;
  if (n >= length) {
    // Just the first relation present is released; dropping a second would split the chain in two.
    for (int k = 0; k < length; ++k)
      if (spokes[k] != nullptr) {
        spokes[k]->release_with_status(PRUNED);
        break;
      }
    return;
  }
  for (int k = 0; k < length; ++k)
    if (spokes[k] != nullptr) spokes[k]->release_with_status(PRUNED);
  if (n == 1) {
    ZRV2_g_node* const first = instances[0];
    if (first == nullptr) return;
    for (int k = 1; k < length; ++k) {
      ZRV2_g_node* const g = instances[k];
      if (g == nullptr || g == first || zrv2_walk::same_identity_class(first, g)) continue;
      first->add_constraint(IDENTICAL, g, list, nullptr, nullptr);
    }
    return;
  }
  std::vector<ZRV2_g_node*> representative(static_cast<std::size_t>(n), nullptr);
  for (int r = 0; r < n; ++r) {
    // Entries are null where a relation spans several steps, so the search goes on through r, r +
    // n, r + 2n until it meets an instance.
    for (int k = r; k < length && representative[r] == nullptr; k += n) representative[r] = instances[k];
    if (representative[r] == nullptr) return;  // a residue without an instance: nothing is added
  }
  // One more relation from the last representative back to the first would close the chain again.
  for (int r = 0; r + 1 < n; ++r)
    zrv2_add_patterned_d_node(representative[r], representative[r + 1], pattern_node, 1, list);
  for (int k = 0; k < length; ++k) {
    ZRV2_g_node* const g = instances[k];
    ZRV2_g_node* const rep = representative[static_cast<std::size_t>(k % n)];
    // A representative is not tied to itself.
    if (g == nullptr || g == rep || zrv2_walk::same_identity_class(rep, g)) continue;
    rep->add_constraint(IDENTICAL, g, list, nullptr, nullptr);
  }
  if (pattern_node != nullptr && pattern_node->global_data != nullptr) ++pattern_node->global_data->folded_patterns;
}

// Runs over the capacity, not the count, because spare slots hold empty cycle objects that must be
// deleted too. The bound goes back to -1, so it must be read before this call.
void ZRV2_circular_pattern_node::clear_cycles() {
  for (int i = 0; i < cycle_capacity; ++i) delete cycles[i];
  delete[] cycles;
  cycles = nullptr;
  cycle_count = 0;
  cycle_capacity = 0;
  count_bound = -1;
}

// Slots hold ready-made cycle objects, so adding means filling the next one. On growth (2, 12, 22
// slots) the pointers move to the larger array and the cycles themselves stay alive.
void ZRV2_circular_pattern_node::add_cycle(int l, ZRV2_stack<ZRV2_g_node>& instance_stack,
                                           ZRV2_stack<ZRV2_d_node>& spoke_stack, ZRV2_flag& mark) {
  if (cycles == nullptr) {
    cycles = new ZRV2_pattern_cycle*[kFirstCycleCapacity]();
    cycle_capacity = kFirstCycleCapacity;
    for (int i = 0; i < cycle_capacity; ++i) cycles[i] = new ZRV2_pattern_cycle();
  } else if (cycle_count >= cycle_capacity) {
    const int grown = cycle_capacity + kCycleGrowth;
    auto** const bigger = new ZRV2_pattern_cycle*[static_cast<std::size_t>(grown)]();
    for (int i = 0; i < cycle_capacity; ++i) bigger[i] = cycles[i];
    for (int i = cycle_capacity; i < grown; ++i) bigger[i] = new ZRV2_pattern_cycle();
    delete[] cycles;
    cycles = bigger;
    cycle_capacity = grown;
  }
  cycles[cycle_count++]->fill(this, l, instance_stack, spoke_stack, mark);
}

// The bound takes part like one more cycle length. Lengths 6 and 4 with bound 8 start at d = 4,
// which does not divide 6; 3 does not divide 4; 2 divides all three and is the answer.
int ZRV2_circular_pattern_node::common_cycle_divisor() {
  std::vector<int> values;
  values.reserve(static_cast<std::size_t>(cycle_count) + 1);
  for (int i = 0; i < cycle_count; ++i) values.push_back(cycles[i]->length);
  if (count_bound != -1) values.push_back(count_bound);
  if (values.empty()) return 1;
  const int m = *std::min_element(values.begin(), values.end());
  for (int d = m; d >= 2; --d) {
    bool divides = true;
    for (int v : values)
      if (v % d != 0) {
        divides = false;
        break;
      }
    if (divides) return d;
  }
  return 1;
}

// Reads count, so the new count must be stored before this call.
void ZRV2_circular_pattern_node::rebuild_from_cycles() {
  ZRV2_node_list* const list = kit_list_of(this);
  for (int i = 0; i < cycle_count; ++i) cycles[i]->rebuild(count, list);
}

// Returns 1 when the relations were rewritten and 0 when they were left alone. One chain of 12
// steps with a bound of 4 gives the divisor 4, so the count becomes 4 and the 12 instances fold
// into 4 residues. With a bound of 12, or none, the chain stays as it is.
int ZRV2_circular_pattern_node::evaluate_instance_count() {
  // 1.
  collect_cycles();
  if (cycle_count == 0) return 0;
  // 2.
  const int g = common_cycle_divisor();
  int largest = 0;
  for (int i = 0; i < cycle_count; ++i) largest = std::max(largest, static_cast<int>(cycles[i]->length));
  // 3.
  if (count_bound == -1 || count_bound >= largest || g == largest) {
    clear_cycles();
    return 0;
  }
  // 4.
  count = g;
  // With a count of 1 the instances are one geometry, and collapse works on the pattern's active
  // relations, not just on the recorded chains.
  if (g == 1) collapse(kit_list_of(this));
  else rebuild_from_cycles();
  // 5.
  if (ZRV2_geometry* const geometry = geometry_object()) geometry->set_pattern_flag(count);
  compute_pattern_value();
  clear_cycles();
  return 1;
}

// Works out the count bound, then searches for closed chains from the first ends of the active
// relations. A node reached by one search stays marked in `done`, so it is neither entered again
// nor used as a later start.
void ZRV2_circular_pattern_node::collect_cycles() {
  // 1.
  find_count_bound();
  // 2.
  std::uint32_t* const pool = zrv2_walk::pool_of(this);
  ZRV2_auto_flag done(pool);
  ZRV2_auto_flag coincident(pool);
  struct entry {
    ZRV2_g_node* first;
    int key;
  };
  std::vector<entry> entries;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != PATTERN) return;
    ZRV2_g_node* const first = d->get_star_first_end();
    if (first != nullptr) entries.push_back({first, first->get_id()});
  });
  // Heap order: A leaves before B when A's instance compares above B's, or equal with a larger key.
  std::stable_sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) {
    const int c = a.first->compare_kind_order(b.first);
    if (c != 0) return c > 0;
    return a.key > b.key;
  });
  ZRV2_stack<ZRV2_g_node> visited;
  ZRV2_stack<ZRV2_g_node> marked;
  ZRV2_stack<ZRV2_g_node> instance_stack;
  ZRV2_stack<ZRV2_d_node> spoke_stack;
  // 3-4.
  for (const entry& e : entries) {
    ZRV2_g_node* const s = e.first;
    if (done.is_marked(s)) continue;
    instance_stack.clear();
    spoke_stack.clear();
    const int l = s->find_pattern_cycle(s, this, instance_stack, spoke_stack, done, visited, 0, nullptr);
    if (l == -1 || instance_stack.empty()) continue;
    // Geometry coincident with entry 0 is marked before the chain is stored, and the marks last
    // until the method ends. A later chain through such geometry is therefore turned by fill to
    // begin there, which lines up the residues of the two chains.
    ZRV2_g_node* const top = instance_stack.at(0);
    if (top != nullptr && (top->kind() == kGKindPoint || top->kind() == kGKindLine))
      top->mark_coincident_cluster(coincident, done, marked);
    add_cycle(l, instance_stack, spoke_stack, coincident);
  }
  // 5.
  unmark_all(done, visited);
  unmark_all(coincident, marked);
}

// ======================= cycle search =======================

int ZRV2_g_node::find_pattern_cycle(ZRV2_g_node* start, ZRV2_g_node* pattern, ZRV2_stack<ZRV2_g_node>& instances,
                                    ZRV2_stack<ZRV2_d_node>& spokes, ZRV2_flag& done, ZRV2_stack<ZRV2_g_node>& visited,
                                    int t, ZRV2_d_node* incoming) {
  // Depth-first search along the pattern's relations, with t the steps walked so far. The chain
  // closes at a node of the start's identity class, and t is then its length. The stacks are
  // filled on the way back, so branches that led nowhere leave nothing in them.
  if (start == nullptr || pattern == nullptr) return -1;
  // 1.
  ZRV2_recursion_budget_scope budget(dimension_system(), kCycleBudget);
  if (budget.exhausted()) return t;
  // 2.
  if (incoming != nullptr) {
    // The opening call has no incoming relation and leaves the start unmarked; otherwise the chain
    // could not come back to it.
    if (!done.is_marked(this)) {
      done.mark(this);
      visited.push(this);
    }
    if (identity_class > 0 && identity_class == start->identity_class) return t;
  }
  // 3.
  int answer = -1;
  for_pattern_links(this, [&](ZRV2_h_node*, ZRV2_d_node* r, ZRV2_g_node* owner) {
    if (r == incoming) return false;
    ZRV2_g_node* const h = r->get_star_other_end(this);
    if (owner == nullptr || owner->identity_class <= 0 || owner->identity_class != pattern->identity_class)
      return false;
    if (h == nullptr || done.is_marked(h)) return false;
    // Relations are followed only where the step is not negative, so t cannot shrink and a chain
    // keeps one sense.
    const int step = static_cast<int>(r->pattern_value_between(this, h));
    if (step < 0) return false;
    const int l = h->find_pattern_cycle(start, pattern, instances, spokes, done, visited, t + step, r);
    if (l == -1) return false;
    // Nulls keep one entry per unit step: a step of 3 pushes two nulls and then the relation.
    // Relations of 1, 1 and 2 steps thus give 4 entries in both stacks.
    for (int i = 1; i < step; ++i) spokes.push(nullptr);
    spokes.push(r);
    for (int i = 1; i < step; ++i) instances.push(nullptr);
    instances.push(this);
    answer = l;
    return true;
  });
  // 4.
  return answer;
}

// ======================= count bound =======================

void ZRV2_circular_pattern_node::find_count_bound() {
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != PATTERN) return;
    ZRV2_g_node* const s = d->get_star_first_end();
    if (s == nullptr) return;
    if (s->kind() == kGKindLine) count_bound_from_line(s);
    else if (s->kind() == kGKindPoint) count_bound_from_point(s);
  });
}

void ZRV2_circular_pattern_node::count_bound_from_line(ZRV2_g_node* line) {
  // The marks are shared by the searches through the line's relations, so a branch that failed is
  // not walked again.
  if (line == nullptr || line->has_direction_constraint() == 0) return;
  ZRV2_auto_flag mark(zrv2_walk::pool_of(this));
  ZRV2_stack<ZRV2_g_node> marked;
  int found = -1;
  for_pattern_links(line, [&](ZRV2_h_node*, ZRV2_d_node* r, ZRV2_g_node* owner) {
    ZRV2_g_node* const h = r->get_star_other_end(line);
    if (!in_class_of(this, owner) || h == nullptr || mark.is_marked(h)) return false;
    const int m = static_cast<int>(r->pattern_value_between(line, h));
    // Zero steps would start the search at t = 0, where both possible answers are 0.
    if (m == 0) return false;
    found = zrv2_line_turn_steps(this, line, h, m, r, mark, marked);
    return found != -1;
  });
  unmark_all(mark, marked);
  lower_bound_to(count_bound, found);
}

void ZRV2_circular_pattern_node::count_bound_from_point(ZRV2_g_node* point) {
  // A point has no direction of its own, so it is paired with the other points on each
  // direction-constrained line through it, and the turning of that line is followed through the
  // pair.
  if (point == nullptr) return;
  ZRV2_stack<ZRV2_h_node> lines;
  point->collect_constraints_of_kind(COINCIDENT, lines);
  for (std::size_t i = lines.count(); i-- > 0;) {
    ZRV2_g_node* const l = zrv2_walk::far_node(lines.at(i));
    if (l == nullptr || l->kind() != kGKindLine || l->has_direction_constraint() == 0) continue;
    ZRV2_stack<ZRV2_h_node> points;
    l->collect_constraints_of_kind(COINCIDENT, points);
    for (std::size_t j = points.count(); j-- > 0;) {
      ZRV2_g_node* const b = zrv2_walk::far_node(points.at(j));
      if (b == nullptr || b == point || b->kind() != kGKindPoint || zrv2_walk::same_identity_class(point, b)) continue;
      // Each pair gets fresh marks, as nodes met in one search must stay open to the next.
      ZRV2_auto_flag mark(zrv2_walk::pool_of(this));
      ZRV2_stack<ZRV2_g_node> marked;
      const int v = zrv2_point_pair_turn_steps(this, l, point, b, 0, nullptr, nullptr, mark, marked);
      unmark_all(mark, marked);
      lower_bound_to(count_bound, v);
    }
  }
}

int zrv2_line_turn_steps(ZRV2_pattern_node* pattern, ZRV2_g_node* start, ZRV2_g_node* g, int t, ZRV2_d_node* incoming,
                         ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& marked) {
  if (pattern == nullptr || start == nullptr || g == nullptr) return -1;
  ZRV2_recursion_budget_scope budget(pattern->dimension_system(), kCycleBudget);
  if (budget.exhausted()) return -1;
  if (incoming != nullptr && !mark.is_marked(g)) {
    mark.mark(g);
    marked.push(g);
  }
  // The sign of t depends on the sense of the walk, so its size is used: t = -3 gives 12 for the
  // opposite class and 6 for the same one.
  if (start->opposite_direction_class(g) != 0) return 4 * std::abs(t);
  if (start->same_direction_class(g) != 0) return 2 * std::abs(t);
  int answer = -1;
  for_pattern_links(g, [&](ZRV2_h_node*, ZRV2_d_node* r, ZRV2_g_node* owner) {
    if (r == incoming || !in_class_of(pattern, owner)) return false;
    ZRV2_g_node* const h = r->get_star_other_end(g);
    if (h == nullptr || mark.is_marked(h)) return false;
    const int e = static_cast<int>(r->pattern_value_between(g, h));
    // A walk back to zero net steps would answer 0 and is given up.
    if (t + e == 0) return false;
    answer = zrv2_line_turn_steps(pattern, start, h, t + e, r, mark, marked);
    return answer != -1;
  });
  return answer;
}

int zrv2_point_pair_turn_steps(ZRV2_pattern_node* pattern, ZRV2_g_node* line, ZRV2_g_node* a, ZRV2_g_node* b, int t,
                               ZRV2_d_node* incoming_a, ZRV2_d_node* incoming_b, ZRV2_flag& mark,
                               ZRV2_stack<ZRV2_g_node>& marked) {
  if (pattern == nullptr || line == nullptr || a == nullptr || b == nullptr) return -1;
  ZRV2_recursion_budget_scope budget(pattern->dimension_system(), kCycleBudget);
  if (budget.exhausted()) return -1;
  // Skipped on the opening call, where the pair still lies on its own line and t is 0.
  if (incoming_a != nullptr && incoming_b != nullptr) {
    if (ZRV2_g_node* const l2 = a->common_coincident_line(b)) {
      if (line->opposite_direction_class(l2) != 0) return 4 * std::abs(t);
      if (line->same_direction_class(l2) != 0) return 2 * std::abs(t);
    }
  }
  for (ZRV2_g_node* g : {a, b})
    if (!mark.is_marked(g)) {
      mark.mark(g);
      marked.push(g);
    }
  int answer = -1;
  // Each relation at a is tried with each at b, and just pairs of equal steps go on, so both
  // points stay t steps from where they began. If a offers 1 and -1 and b offers 1, only the two
  // ones are followed.
  for_pattern_links(a, [&](ZRV2_h_node*, ZRV2_d_node* ra, ZRV2_g_node* owner_a) {
    if (ra == incoming_a || !in_class_of(pattern, owner_a)) return false;
    ZRV2_g_node* const a2 = ra->get_star_other_end(a);
    if (a2 == nullptr || mark.is_marked(a2)) return false;
    const int f = static_cast<int>(ra->pattern_value_between(a, a2));
    for_pattern_links(b, [&](ZRV2_h_node*, ZRV2_d_node* rb, ZRV2_g_node* owner_b) {
      if (rb == incoming_b || !in_class_of(pattern, owner_b)) return false;
      ZRV2_g_node* const b2 = rb->get_star_other_end(b);
      if (b2 == nullptr || mark.is_marked(b2)) return false;
      const int f2 = static_cast<int>(rb->pattern_value_between(b, b2));
      if (f != f2 || t + f == 0) return false;
      answer = zrv2_point_pair_turn_steps(pattern, line, a2, b2, t + f, ra, rb, mark, marked);
      return answer != -1;
    });
    return answer != -1;
  });
  return answer;
}
