// Pattern loops (part of the pattern tail). The index of a numbered instance is kept in its order word
// while the pass runs; every order word and every mark it set is cleared before it returns.

#include "prune/pattern_loops.h"

#include <cmath>
#include <limits>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/ptr_stack.h"
#include "nodes/typed_node_lists.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Spent from the dimension system's recursion budget per level of close_loops.
constexpr std::int32_t kPatternLoopBudget = 150;

ZRV2_h_node* scope_link(const zrv2_ptr_stack* stack, std::int64_t distance_from_top) {
  ZRV2_node* n = nullptr;
  if (!zrv2_node_stack_scope_item(stack, &n, distance_from_top)) return nullptr;
  return static_cast<ZRV2_h_node*>(n);
}

ZRV2_pattern_node* pattern_of(ZRV2_g_node* g) {
  ZRV2_g_node* const p = g != nullptr ? g->as_pattern_node() : nullptr;
  return p != nullptr ? static_cast<ZRV2_pattern_node*>(p) : nullptr;
}

bool is_linear_pattern(ZRV2_g_node* g) { return g != nullptr && g->kind() == kGKindLinearPattern; }

// The budget of one close_loops level: taken on entry, given back on exit; a level that leaves the
// budget negative (on entry or still on exit) notes the overflow.
class loop_budget {
 public:
  explicit loop_budget(ZRV2_idimension_system* system) : system_(system) {
    if (system_ == nullptr) return;
    system_->take_budget(kPatternLoopBudget);
    exhausted_ = system_->budget_spent();
  }
  // The overflow stays noted for the driver once a level found the budget spent.
  ~loop_budget() {
    if (system_ == nullptr) return;
    zrv2_recursion_budget_restore(system_, kPatternLoopBudget);
    if (exhausted_ || system_->recursion_budget < 0) system_->recursion_overflow = 1;
  }
  loop_budget(const loop_budget&) = delete;
  loop_budget& operator=(const loop_budget&) = delete;
  bool exhausted() const { return exhausted_; }

 private:
  ZRV2_idimension_system* system_;
  bool exhausted_ = false;
};

// Whether the closing difference can be judged: a linear pattern, or a circular one whose instance
// count is known. A circular pattern without a count whose steps do not add up to zero only says
// that the pattern closes after whole turns (the instance count rules derive the count from that);
// it is no contradiction.
// The index of an instance reached by a relation of `steps` from one at `index`; false for steps that
// are not finite or indices too large to compare (a relation of such steps is left alone).
constexpr std::int64_t kLargestIndex = std::numeric_limits<std::int32_t>::max() / 8;
bool next_index(std::int32_t index, double steps, std::int32_t* out) {
  if (!std::isfinite(steps) || std::fabs(steps) > static_cast<double>(kLargestIndex)) return false;
  const std::int64_t c = static_cast<std::int64_t>(index) + std::llround(steps);
  if (c > kLargestIndex || c < -kLargestIndex) return false;
  *out = static_cast<std::int32_t>(c);
  return true;
}

bool contradiction_is_certain(ZRV2_pattern_node* p) { return !p->is_circular() || p->instance_count() > 0; }

void mark_contradiction(ZRV2_d_node* d) {
  ZRV2_star_node* const star = zrv2_as_star(d->get_star_node());
  if (star == nullptr) return;
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke})
    if (spoke != nullptr && spoke->status != PRUNED && spoke->status != REDUNDANT) spoke->set_status(NOT_RESOLVABLE, 0);
}

// Clears the flag's bit from every node it noted so far; the flag keeps its bit.
void clear_noted(const ZRV2_auto_reset_flag& flag) {
  const ZRV2_stack<ZRV2_node>& noted = flag.marked();
  for (std::size_t i = 0; i < noted.count(); ++i) flag.clear_mark(noted.at(i));
}

// The order words the pass set go back to 0 and its marks are cleared: after each pattern, and when
// the pass ends early.
void clear_numbering(ZRV2_stack<ZRV2_g_node>& numbered, ZRV2_auto_reset_flag& f1, ZRV2_auto_reset_flag& f2) {
  while (ZRV2_g_node* const g = numbered.pop()) g->order_number = 0;
  clear_noted(f2);
  clear_noted(f1);
}

}  // namespace

void zrv2_mark_identity_cluster_with_index(ZRV2_g_node* g, ZRV2_flag& mark, std::int32_t index,
                                           ZRV2_stack<ZRV2_g_node>* record) {
  if (g == nullptr) return;
  ZRV2_stack<ZRV2_g_node> cluster;
  g->collect_identity_cluster(cluster, nullptr, 0);
  if (cluster.count() == 0) cluster.push(g);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const c = cluster.at(i);
    mark.mark(c);
    c->order_number = index;
    if (record != nullptr) record->push(c);
  }
}

int ZRV2_prune_pattern_loop::close_loops(ZRV2_stack<ZRV2_g_node>& record) {
  if (pattern == nullptr || link_stack == nullptr || visit_mark == nullptr) return 0;
  // 1.
  loop_budget budget(pattern->dimension_system());
  if (budget.exhausted()) {
    cut_short_ = true;
    return 0;
  }
  // 2.
  zrv2_scope_guard scope(*link_stack);
  number_start(record);
  collect_pattern_links();
  // 3. From index 0 upward: the oldest link of this level's scope first.
  ZRV2_g_node* const own_pattern = pattern;
  const std::int32_t n = zrv2_ptr_stack_scope_size(link_stack);
  for (std::int32_t i = 0; i < n; ++i) {
    ZRV2_h_node* const link = scope_link(link_stack, n - 1 - i);
    if (link == nullptr || !link->is_active()) continue;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != PATTERN || d->get_star_third_end() != own_pattern) continue;
    if (star_to_skip != nullptr && d->get_star_node() == star_to_skip) continue;
    ZRV2_g_node* const here = link->owner_node();
    ZRV2_g_node* const b = link->star_partner();
    if (b == nullptr) continue;
    std::int32_t c = 0;
    if (!next_index(start_index, d->pattern_value_between(here, b), &c)) continue;
    if (!visit_mark->is_marked(b)) {
      if (descend(b, c, d->get_star_node(), record) == 0) return 0;
      continue;
    }
    const std::int32_t e = b->order_number;
    const bool closes =
        pattern->same_instance(e, c) != 0 || (b->kind() == kGKindLine && pattern->same_instance(2 * (e - c), 0) != 0);
    if (closes) {
      d->release_with_status(PRUNED);
      continue;
    }
    // The steps round the cycle do not bring the instance back onto itself: the relations
    // contradict each other. Nothing is released; the closing relation is marked NOT_RESOLVABLE (it
    // stays active), so that no constructive method is built on it and the contradiction is left
    // to the numerical solver and its report.
    if (contradiction_is_certain(pattern)) mark_contradiction(d);
    return 0;
  }
  return 1;
  // 4. and 5.: the scope and the budget close with the guards.
}

// ---- single loop ----

void ZRV2_single_pattern_loop::number_start(ZRV2_stack<ZRV2_g_node>& record) {
  zrv2_mark_identity_cluster_with_index(start_geometry_, *visit_mark, start_index, &record);
}

void ZRV2_single_pattern_loop::collect_pattern_links() {
  // The kind collector follows the identity cluster itself.
  zrv2_collect_constraints_of_kind(link_stack, start_geometry_, PATTERN);
}

int ZRV2_single_pattern_loop::descend(ZRV2_g_node* reached, std::int32_t index, ZRV2_g_node* star,
                                      ZRV2_stack<ZRV2_g_node>& record) {
  ZRV2_single_pattern_loop next(link_stack, visit_mark, index, pattern, star, reached);
  const int closed = next.close_loops(record);
  if (next.cut_short()) cut_short_ = true;
  return closed;
}

// ---- two-dimensional loop ----

ZRV2_2d_pattern_loop::ZRV2_2d_pattern_loop(ZRV2_pattern_node* first, ZRV2_g_node* start_geometry, ZRV2_flag* visit,
                                           zrv2_ptr_stack* links, zrv2_ptr_stack* rows,
                                           ZRV2_stack<ZRV2_pattern_node>* others, std::int32_t start, ZRV2_g_node* skip)
    : ZRV2_prune_pattern_loop(links, visit, start, nullptr, skip), first_pattern_(first), row_stack_(rows) {
  if (first == nullptr || start_geometry == nullptr || rows == nullptr) return;
  std::uint32_t* const pool = zrv2_walk::pool_of(first);
  if (pool == nullptr) return;
  ZRV2_auto_flag row_mark(pool);
  ZRV2_auto_flag pattern_mark(pool);
  gather_row(start_geometry, row_mark, pattern_mark, others);
  if (others != nullptr)
    for (std::size_t i = 0; i < others->count(); ++i) pattern_mark.clear_mark(others->at(i));
  const std::int32_t n = row_size();
  for (std::int32_t i = 0; i < n; ++i) row_mark.clear_mark(row_member(i));
}

std::int32_t ZRV2_2d_pattern_loop::row_size() const {
  return row_stack_ != nullptr ? zrv2_ptr_stack_scope_size(row_stack_) : 0;
}

ZRV2_g_node* ZRV2_2d_pattern_loop::row_member(std::int32_t i) const {
  ZRV2_node* n = nullptr;
  if (!zrv2_node_stack_scope_item(row_stack_, &n, row_size() - 1 - i)) return nullptr;
  return n != nullptr ? n->as_g_node() : nullptr;
}

void ZRV2_2d_pattern_loop::gather_row(ZRV2_g_node* s, ZRV2_flag& row_mark, ZRV2_flag& pattern_mark,
                                      ZRV2_stack<ZRV2_pattern_node>* others) {
  if (s == nullptr || row_mark.bit() == 0 || row_mark.is_marked(s)) return;
  row_mark.mark(s);
  std::vector<ZRV2_g_node*> queue;
  queue.reserve(128);
  queue.push_back(s);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    ZRV2_g_node* const g = queue[head];
    visit_mark->mark(g);
    zrv2_node_stack_push(row_stack_, g);
    expand_row_member(g, row_mark, pattern_mark, others, queue);
  }
}

void ZRV2_2d_pattern_loop::expand_row_member(ZRV2_g_node* g, ZRV2_flag& row_mark, ZRV2_flag& pattern_mark,
                                             ZRV2_stack<ZRV2_pattern_node>* others, std::vector<ZRV2_g_node*>& queue) {
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) return;
    if (zrv2_walk::is_identity(d)) {
      ZRV2_g_node* const y = zrv2_walk::far_node(link);
      if (y != nullptr && !row_mark.is_marked(y)) {
        row_mark.mark(y);
        queue.push_back(y);
      }
      return;
    }
    if (d->kind != PATTERN) return;
    ZRV2_g_node* const hub = d->get_star_third_end();
    if (!is_linear_pattern(hub)) return;
    ZRV2_g_node* const x = link->star_partner();
    if (x == nullptr || row_mark.is_marked(x)) return;
    if (hub == first_pattern_) {
      row_mark.mark(x);
      queue.push_back(x);
    } else if (others != nullptr && !pattern_mark.is_marked(hub)) {
      if (ZRV2_pattern_node* const other = pattern_of(hub)) {
        pattern_mark.mark(hub);
        others->push(other);
      }
    }
  });
}

void ZRV2_2d_pattern_loop::number_start(ZRV2_stack<ZRV2_g_node>& record) {
  const std::int32_t n = row_size();
  for (std::int32_t i = 0; i < n; ++i) {
    ZRV2_g_node* const g = row_member(i);
    if (g == nullptr) continue;
    g->order_number = start_index;
    record.push(g);
  }
}

void ZRV2_2d_pattern_loop::collect_pattern_links() {
  ZRV2_g_node* const second = pattern;
  const std::int32_t n = row_size();
  for (std::int32_t i = 0; i < n; ++i) {
    ZRV2_g_node* const g = row_member(i);
    if (g == nullptr) continue;
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == PATTERN && d->get_star_third_end() == second)
        zrv2_node_stack_push(link_stack, link);
    });
  }
}

int ZRV2_2d_pattern_loop::descend(ZRV2_g_node* reached, std::int32_t index, ZRV2_g_node* star,
                                  ZRV2_stack<ZRV2_g_node>& record) {
  zrv2_scope_guard row_scope(*row_stack_);
  ZRV2_2d_pattern_loop next(first_pattern_, reached, visit_mark, link_stack, row_stack_, nullptr, index, star);
  next.set_pattern(pattern);
  const int closed = next.close_loops(record);
  if (next.cut_short()) cut_short_ = true;
  return closed;
}

// ---- the pass ----

void zrv2_prune_pattern_loops(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  if (unknown == nullptr || unknown->head == nullptr || context == nullptr) return;
  // 1.
  // The marks note every node they reach, inside the list or not (fixed instances, set members), so
  // that clearing them never misses one.
  ZRV2_auto_reset_flag f1(&context->flag_pool);
  ZRV2_auto_reset_flag f2(&context->flag_pool);
  if (f1.bit() == 0 || f2.bit() == 0) return;
  // The patterns first: the loops release relations but never add or remove geometry.
  std::vector<ZRV2_pattern_node*> patterns;
  {
    ZRV2_node* const head = unknown->head;
    ZRV2_node* n = head;
    do {
      ZRV2_g_node* const g = n->as_g_node();
      if (g != nullptr && (g->kind() == kGKindLinearPattern || g->kind() == kGKindCircularPattern))
        if (ZRV2_pattern_node* const p = pattern_of(g)) patterns.push_back(p);
      n = n->next;
    } while (n != nullptr && n != head);
  }
  // 2.
  ZRV2_stack<ZRV2_g_node> numbered;      // N: every geometry the single loops numbered
  std::vector<ZRV2_pattern_node*> done;  // patterns already searched as the first pattern
  for (ZRV2_pattern_node* const p : patterns) {
    // 2.1
    f1.mark(p);
    // 2.2 The most recently pushed link first.
    ZRV2_stack<ZRV2_h_node> spokes;
    p->collect_constraints_of_kind(PATTERN, spokes);
    ZRV2_stack<ZRV2_g_node> starts;
    for (std::size_t i = 0; i < spokes.count(); ++i) {
      ZRV2_h_node* const link = spokes.at(i);
      if (!link->is_active()) continue;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->kind != PATTERN) continue;
      ZRV2_g_node* const first = d->get_star_first_end();
      if (first == nullptr || f1.is_marked(first)) continue;
      starts.push(first);
      zrv2_ptr_stack links;
      ZRV2_single_pattern_loop loop(&links, &f1, 0, p, nullptr, first);
      loop.close_loops(numbered);
      // A walk cut short leaves instances unnumbered; a later start would number them afresh and
      // compare the two numberings at the seam, reading a chain as a contradiction or its relations
      // as implied. The pass gives up instead and releases nothing more.
      if (loop.cut_short()) {
        clear_numbering(numbered, f1, f2);
        return;
      }
    }
    // 2.3 Rows of a linear pattern joined by the relations of other linear patterns. Each search
    // (one start row, one second pattern) numbers its rows afresh under its own visit mark; F2
    // keeps the rows any search walked, so that a row is not started from twice.
    if (!p->is_circular()) {
      while (ZRV2_g_node* const start = starts.pop()) {
        if (!f1.is_marked(start) || f2.is_marked(start)) continue;
        ZRV2_auto_reset_flag visit(&context->flag_pool);
        if (visit.bit() == 0) break;
        zrv2_ptr_stack rows;
        zrv2_ptr_stack links;
        ZRV2_stack<ZRV2_pattern_node> others;
        ZRV2_2d_pattern_loop loop(p, start, &visit, &links, &rows, &others, 0, nullptr);
        while (ZRV2_pattern_node* const q = others.pop()) {
          if (f1.is_marked(q)) continue;
          loop.set_pattern(q);
          ZRV2_stack<ZRV2_g_node> walked;  // R2
          loop.close_loops(walked);
          while (ZRV2_g_node* const g = walked.pop()) {
            g->order_number = 0;
            f2.mark(g);
          }
          if (loop.cut_short()) {
            for (std::int32_t i = 0; i < loop.row_size(); ++i) visit.clear_mark(loop.row_member(i));
            clear_noted(visit);
            clear_numbering(numbered, f1, f2);
            return;
          }
          // Rows numbered for this second pattern must not look numbered to the next one (their
          // index would be stale); only the start row stays marked.
          clear_noted(visit);
          for (std::int32_t i = 0; i < loop.row_size(); ++i) visit.mark(loop.row_member(i));
        }
        for (std::int32_t i = 0; i < loop.row_size(); ++i) {
          visit.clear_mark(loop.row_member(i));
          f2.mark(loop.row_member(i));
        }
      }
    }
    // 2.4 Every pair of linear patterns is searched once: a pattern done as the first one keeps
    // F1 while the later patterns run.
    clear_numbering(numbered, f1, f2);
    done.push_back(p);
    for (ZRV2_pattern_node* const q : done) f1.mark(q);
  }
  for (ZRV2_pattern_node* const q : done) f1.clear_mark(q);
  // 3. The marks release their bits when they end.
}
