// Equivalence classes of geometry nodes: the class tests, the numbering walks that give every node
// its identity, direction, location, radius and minor radius classes (releasing the constraints
// that only repeat a class), and the class merges of new internal constraints.
//
// The walks snapshot a node's active links before following them: releasing a duplicate moves its
// link behind the active ones, and a deeper level may release links of this node too. All levels of
// one walk share one work stack for these snapshots, so a walk allocates only when it grows.

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "foundation/containers/inline_vector.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/tolerances.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/location_relabel_batch.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr std::int32_t kRadiusWalkBudget = 70;         // recursion budget taken by each radius walk level
constexpr std::int32_t kKindWalkBudget = 70;           // the same for each level of an ellipse radius walk
constexpr std::uint32_t kCommonLocationBit = 1u << 1;  // relation bit 1 of a constraint

using zrv2_kinds::is_circle_kind;
bool is_real_kind(int kind) { return !zrv2_is_internal_kind(kind); }
bool same_class(std::int32_t a, std::int32_t b) { return a != 0 && a == b; }

ZRV2_d_node* constraint_of(ZRV2_node* link) {
  ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
  return v != nullptr ? v->to_d_node() : nullptr;
}
ZRV2_g_node* far_of(ZRV2_h_node* link) { return link->partner != nullptr ? link->partner->owner_node() : nullptr; }
bool is_identity_link(const ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kIdentity); }
bool is_held(const ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kHeld); }
// Pass 1 follows the held constraints, pass 0 all others; pass 2 (numbering only) follows every
// constraint and releases only the ones that close a cycle (see release_cycle_closer).
constexpr int kNumberingOnlyPass = 2;
bool pass_matching(const ZRV2_d_node* d, int pass) {
  if (pass == kNumberingOnlyPass) return true;
  return pass == 1 ? is_held(d) : !is_held(d);
}
bool is_set_member(ZRV2_g_node* g) { return g->containing_set(0) != nullptr; }

// Numbering only: a constraint met when its far node already carries the walk's class closes a
// cycle of constraints that state the same property (three lines pairwise parallel, three circles
// pairwise concentric or of equal radius): the others imply it, so it is released as PRUNED and
// takes no equations. Held constraints were settled for good before; constraints between set
// members are the set rules' to release.
void release_cycle_closer(ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_d_node* d) {
  if (is_held(d) || is_set_member(n) || is_set_member(f)) return;
  zrv2_release_duplicate(d, 0);
}

// A point is its location: an identity link between two points of one location class is implied.
bool joins_two_points(ZRV2_g_node* n, ZRV2_g_node* f) { return n->kind() == kGKindPoint && f->kind() == kGKindPoint; }
bool fixed_or_frozen_real(ZRV2_g_node* g) { return is_real_kind(g->kind()) && g->fixity != kFixityFree; }
// Nodes whose held links (and list or set neighbours) join them into a class in pass 0.
bool joins_held(ZRV2_g_node* g) { return fixed_or_frozen_real(g) || is_set_member(g); }
std::int32_t provisional(std::int32_t k) { return k > 0 ? k + 1 : k - 1; }

double linear_resolution(const ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }

// The g_node list holding the node, or holding its set when it is a set member.
ZRV2_g_node_list* scope_list(ZRV2_g_node* g) {
  ZRV2_g_node* const outer = g->outer_node();
  ZRV2_node_list* const list = outer->is_linked() ? outer->owner_list : nullptr;
  return list != nullptr && list->is_g_node_list() != 0 ? static_cast<ZRV2_g_node_list*>(list) : nullptr;
}

// The g_node list directly holding the node.
ZRV2_g_node_list* own_list(ZRV2_g_node* g) {
  ZRV2_node_list* const list = g->is_linked() ? g->owner_list : nullptr;
  return list != nullptr && list->is_g_node_list() != 0 ? static_cast<ZRV2_g_node_list*>(list) : nullptr;
}

std::int32_t ZRV2_g_node::*class_field(int constraint_kind) {
  switch (constraint_kind) {
    case CONCENTRIC:
      return &ZRV2_g_node::location_class;
    case PARALLEL:
      return &ZRV2_g_node::direction_class;
    case IDENTICAL:
      return &ZRV2_g_node::identity_class;
    case EQUAL_RADIUS:
    case EQUAL_MAJOR_RADIUS:
      return &ZRV2_g_node::radius_class;
    case EQUAL_MINOR_RADIUS:
      return &ZRV2_g_node::minor_radius_class;
    default:
      return nullptr;
  }
}

// The visit-mark pool of a node's context, or a private word for a node without one.
struct visit_pool {
  explicit visit_pool(ZRV2_g_node* g) : word(g->context != nullptr ? &g->context->flag_pool : &own) {}
  std::uint32_t own = 0;
  std::uint32_t* word;
};

// One open level of a numbering walk (see run_class_walk).
struct walk_level {
  ZRV2_g_node* n;
  std::int32_t k;
  ZRV2_d_node* via;
  int part;       // -1 before the first part, then 0 (joining) and 1 (main)
  std::size_t m;  // links of the part's snapshot
  std::size_t j;  // next link of the snapshot
};

// State shared by all levels of one numbering walk.
struct class_walk {
  int pass = 0;
  int* perpendicular = nullptr;               // set when a PERPENDICULAR was met (direction walk)
  ZRV2_stack<ZRV2_h_node> links;              // snapshots of the levels' active links
  ZRV2_inline_vector<walk_level, 32> levels;  // the open levels (see run_class_walk)
};

// Pushes the node's active links (head first, up to the first inactive one); answers their number.
// While the walk is back at this level, link j is links.at(m - 1 - j).
std::size_t snapshot_active(ZRV2_g_node* g, class_walk& w) {
  if (g->end_links == nullptr) return 0;
  std::size_t m = 0;
  ZRV2_node* link = g->end_links->head;
  for (int i = 0; link != nullptr && i < g->end_links->total_count; ++i, link = link->next) {
    auto* h = static_cast<ZRV2_h_node*>(link);
    if (!h->is_active()) break;
    w.links.push(h);
    ++m;
  }
  return m;
}

void drop_snapshot(class_walk& w, std::size_t m) {
  for (std::size_t i = 0; i < m; ++i) w.links.pop();
}

// Calls f(link, constraint, far node) for each still active link of the snapshot, in list order.
template <class F>
void for_each_snapshot_link(ZRV2_g_node* g, class_walk& w, F&& f) {
  const std::size_t m = snapshot_active(g, w);
  for (std::size_t j = 0; j < m; ++j) {
    ZRV2_h_node* const h = w.links.at(m - 1 - j);
    if (!h->is_active()) continue;  // released by an earlier step
    ZRV2_d_node* const d = constraint_of(h);
    ZRV2_g_node* const f_node = far_of(h);
    if (d == nullptr || f_node == nullptr) continue;
    f(h, d, f_node);
  }
  drop_snapshot(w, m);
}

// Calls f(constraint, far node) for each active link, for walks that release nothing.
template <class F>
void for_each_active_link(ZRV2_g_node* g, F&& f) {
  if (g->end_links == nullptr) return;
  ZRV2_node* link = g->end_links->head;
  for (int i = 0; link != nullptr && i < g->end_links->active_count; ++i, link = link->next) {
    auto* h = static_cast<ZRV2_h_node*>(link);
    if (!h->is_active()) break;
    ZRV2_d_node* const d = constraint_of(h);
    ZRV2_g_node* const f_node = far_of(h);
    if (d != nullptr && f_node != nullptr) f(d, f_node);
  }
}

// ---- The work stack of the numbering walks ----
//
// A numbering walk enters a node (entering may refuse it), then runs up to two passes over a
// snapshot of the node's active links: the joining pass (pass 0 only, for nodes that join held
// links) and the main pass. A link may send the walk into its far node, whose whole walk ends before
// the next link of this node is looked at. The levels live on a work stack, not on the call stack,
// so a chain is as long as the host makes it; the order is the one a call per level gives.

// A far node the walk goes into, with its class and the link it goes by.
struct walk_step {
  ZRV2_g_node* f = nullptr;
  std::int32_t k = 0;
  ZRV2_d_node* via = nullptr;
};

// enter(n, k, via) -> bool: the level's entry test and class store.
// joins(level) -> bool: whether the level runs its joining part.
// visit(level, part, d, f, step&) -> bool: one link; true (with step filled) to go into a far node.
template <class Enter, class Joins, class Visit>
int run_class_walk(ZRV2_g_node* start, std::int32_t k, ZRV2_d_node* via, class_walk& w, Enter&& enter, Joins&& joins,
                   Visit&& visit) {
  if (!enter(start, k, via)) return 0;
  ZRV2_inline_vector<walk_level, 32>& levels = w.levels;
  const std::size_t floor = levels.size();
  levels.push_back({start, k, via, -1, 0, 0});
  while (levels.size() > floor) {
    walk_level& l = levels.back();
    if (l.j == l.m) {
      if (l.part >= 0) drop_snapshot(w, l.m);
      ++l.part;
      if (l.part == 0 && !joins(l)) ++l.part;
      if (l.part > 1) {
        levels.pop_back();
        continue;
      }
      l.m = snapshot_active(l.n, w);
      l.j = 0;
      continue;
    }
    ZRV2_h_node* const h = w.links.at(l.m - 1 - l.j);
    ++l.j;
    if (!h->is_active()) continue;  // released by an earlier step
    ZRV2_d_node* const d = constraint_of(h);
    ZRV2_g_node* const f = far_of(h);
    if (d == nullptr || f == nullptr) continue;
    walk_step step;
    const walk_level here = l;
    if (visit(here, here.part, d, f, step) && enter(step.f, step.k, step.via))
      levels.push_back({step.f, step.k, step.via, -1, 0, 0});
  }
  return 1;
}

// A flood over the active links for the provisional marks, in the order a call per node gives:
// each entry is a node and the mark it is to take. visit(n, m, push) marks the node or refuses it
// (answering false), then offers its far nodes through push(f, m) in link order.
template <class Visit>
void run_mark_flood(ZRV2_g_node* start, std::int32_t m, Visit&& visit) {
  using entry = std::pair<ZRV2_g_node*, std::int32_t>;
  ZRV2_inline_vector<entry, 64> pending;
  ZRV2_inline_vector<entry, 32> offered;
  pending.push_back({start, m});
  while (!pending.empty()) {
    const entry here = pending.back();
    pending.pop_back();
    offered.clear();
    if (!visit(here.first, here.second, [&](ZRV2_g_node* f, std::int32_t fm) { offered.push_back({f, fm}); })) continue;
    // Pushed last first, so the first offered is taken next.
    while (!offered.empty()) {
      pending.push_back(offered.back());
      offered.pop_back();
    }
  }
}

// ---- Identity ----

// Whether the provisional identity mark would reach past the node (mark_identity_class).
// The links are those for_each_active_link gives; the flags are read before the far node, and the
// first such link ends the search.
bool holds_held_identity_link(ZRV2_g_node* n) {
  if (n->end_links == nullptr) return false;
  ZRV2_node* link = n->end_links->head;
  for (int i = 0; link != nullptr && i < n->end_links->active_count; ++i, link = link->next) {
    auto* const h = static_cast<ZRV2_h_node*>(link);
    if (!h->is_active()) break;
    const ZRV2_d_node* const d = constraint_of(h);
    if (d != nullptr && is_identity_link(d) && is_held(d) && far_of(h) != nullptr) return true;
  }
  return false;
}

int identity_walk(ZRV2_g_node* start, std::int32_t start_k, class_walk& w, ZRV2_d_node* start_via) {
  return run_class_walk(
      start, start_k, start_via, w,
      [&](ZRV2_g_node* n, std::int32_t k, ZRV2_d_node* via) {
        if (via != nullptr ? n->identity_class == k : n->identity_class != 0) return false;
        const std::int32_t m = -std::abs(k);
        // The provisional mark floods over held identity links only; a node holding none would
        // mark itself alone, and its class is written over at once.
        if (w.pass == 0 && n->identity_class != m && holds_held_identity_link(n)) n->mark_identity_class(m);
        n->identity_class = k;
        return true;
      },
      [&](const walk_level& l) { return w.pass == 0 && joins_held(l.n); },
      [&](const walk_level& l, int part, ZRV2_d_node* d, ZRV2_g_node* f, walk_step& step) {
        const std::int32_t m = -std::abs(l.k);
        step = {f, l.k, d};
        if (part == 0) return is_held(d) && f->identity_class == m;
        if (d == l.via || !is_identity_link(d) || !pass_matching(d, w.pass)) return false;
        if (f->identity_class == l.k || f->identity_class == m) {
          // It would close a cycle of identity links, which the others imply. The numbering pass
          // releases it too, as it does a cycle's closer of any other class: left, three circles
          // each identified with the next were solved as a numerical group whose equations
          // contradict nothing and still failed, and a ladder of identified lines or circles went
          // to the dependent-equation analysis.
          if (w.pass == kNumberingOnlyPass) release_cycle_closer(l.n, f, d);
          else zrv2_release_duplicate(d, w.pass);
          return false;
        }
        return true;
      });
}

// ---- The plain merge ----
//
// Most merges (a new identity constraint `via` joining this node's class to the class k) flood a
// class whose identity links form a tree, where no node holds a held identity link (pass 0), none
// joins held links to a node carrying the provisional mark, and no link reaches a node already in
// k or marked: there identity_walk gives every node it reaches the class and does nothing else, in
// whatever order it reaches them. merge_plainly() makes that flood with one read of each node's
// links and none of the walk's snapshots or levels, writing the class as it goes. At the first sign
// that identity_walk would do more (a provisional mark, a joining step, a link to release) every
// written node takes its class back and the answer is false, so that identity_walk runs on the
// model as it was.

struct plain_step {
  ZRV2_g_node* n;
  std::int32_t before;  // its class before the merge
  ZRV2_d_node* via;     // the link it was reached by
};

// The written nodes of the thread's last plain merge; kept, so that a merge allocates only when a
// class is larger than any merged before.
std::vector<plain_step>& plain_written() {
  static thread_local std::vector<plain_step> written;
  return written;
}

// Reads the node's active links as identity_walk's visit of the node would, queueing (with the
// class k) the far nodes it would go into; false when that visit would do more than go into them.
bool plain_links(ZRV2_g_node* n, ZRV2_d_node* via, std::int32_t k, std::int32_t m, int pass,
                 std::vector<plain_step>& written) {
  if (n->end_links == nullptr) return true;
  ZRV2_node* link = n->end_links->head;
  for (int i = 0; link != nullptr && i < n->end_links->total_count; ++i, link = link->next) {
    auto* const h = static_cast<ZRV2_h_node*>(link);
    if (!h->is_active()) break;
    ZRV2_d_node* const d = constraint_of(h);
    ZRV2_g_node* const f = far_of(h);
    if (d == nullptr || f == nullptr) continue;
    const bool identity = is_identity_link(d);
    const std::int32_t fk = f->identity_class;
    if (pass == 0 && is_held(d)) {
      if (identity) return false;                   // the provisional mark would spread from here
      if (fk == m && joins_held(n)) return false;  // the joining part would go into f
    }
    if (d == via || !identity || !pass_matching(d, pass)) continue;
    if (fk == k || fk == m) return false;  // a cycle's closer, which identity_walk releases
    written.push_back({f, fk, d});
    f->identity_class = k;
  }
  return true;
}

bool merge_plainly(ZRV2_g_node* start, std::int32_t k, ZRV2_d_node* via, int pass) {
  if (k <= 0) return false;
  const std::int32_t m = -k;
  const std::int32_t own = start->identity_class;
  if (own == k || own == m) return false;
  std::vector<plain_step>& written = plain_written();
  written.clear();
  written.push_back({start, own, via});
  start->identity_class = k;
  // The written nodes are the queue: each one's links are read in turn.
  for (std::size_t next = 0; next < written.size(); ++next) {
    const plain_step step = written[next];
    if (plain_links(step.n, step.via, k, m, pass, written)) continue;
    for (std::size_t i = written.size(); i-- > 0;) written[i].n->identity_class = written[i].before;
    return false;
  }
  return true;
}

// Gives the node and every node its identity links reach the class k; answers 0 as soon as one of
// them depends on a classless node (the caller undoes the attempt from `given` and `pruned`).
int try_identity(ZRV2_g_node* start, std::int32_t k, ZRV2_d_node* start_via, ZRV2_stack<ZRV2_g_node>& given,
                 ZRV2_stack<ZRV2_d_node>& pruned, class_walk& w) {
  auto enter = [&](ZRV2_g_node* n) {
    n->identity_class = k;
    given.push(n);
    return n->has_classless_dependence() == 0;
  };
  if (!enter(start)) return 0;
  ZRV2_inline_vector<walk_level, 32>& levels = w.levels;
  levels.push_back({start, k, start_via, 1, snapshot_active(start, w), 0});
  while (!levels.empty()) {
    walk_level& l = levels.back();
    if (l.j == l.m) {
      drop_snapshot(w, l.m);
      levels.pop_back();
      continue;
    }
    ZRV2_h_node* const h = w.links.at(l.m - 1 - l.j);
    ++l.j;
    if (!h->is_active()) continue;
    ZRV2_d_node* const d = constraint_of(h);
    ZRV2_g_node* const f = far_of(h);
    if (d == nullptr || f == nullptr || d == l.via || !is_identity_link(d)) continue;
    if (f->identity_class == k) {
      if (d->release_with_status(PRUNED) != 0) pruned.push(d);
      continue;
    }
    if (!enter(f)) return 0;
    levels.push_back({f, k, d, 1, snapshot_active(f, w), 0});
  }
  return 1;
}

// ---- Location ----

int location_walk(ZRV2_g_node* start, std::int32_t start_k, class_walk& w, ZRV2_d_node* start_via) {
  return run_class_walk(
      start, start_k, start_via, w,
      [&](ZRV2_g_node* n, std::int32_t k, ZRV2_d_node*) {
        const std::int32_t kp = k + 1;
        if (w.pass == 0) {
          if (n->location_class == 0) n->mark_location_class(kp);
          if (n->location_class != kp) return false;
        } else if (n->location_class != 0) {
          return false;
        }
        n->location_class = k;
        return true;
      },
      [&](const walk_level& l) { return w.pass == 0 && joins_held(l.n); },
      [&](const walk_level& l, int part, ZRV2_d_node* d, ZRV2_g_node* f, walk_step& step) {
        const std::int32_t k = l.k;
        const std::int32_t kp = k + 1;
        step = {f, k, d};
        if (part == 0) {
          const bool joining = is_identity_link(d) || (is_held(d) && (d->relation_bits & kCommonLocationBit) != 0);
          return joining && f->location_class == kp;
        }
        if (d == l.via || !pass_matching(d, w.pass)) return false;
        if (d->kind == CONCENTRIC) {
          if (f->location_class == k || f->location_class == kp) {
            if (w.pass == kNumberingOnlyPass) release_cycle_closer(l.n, f, d);
            else zrv2_release_duplicate(d, w.pass);
            return false;
          }
          return true;
        }
        if (is_identity_link(d)) {
          if (w.pass == kNumberingOnlyPass && f->location_class == k && joins_two_points(l.n, f)) {
            release_cycle_closer(l.n, f, d);
            return false;
          }
          return true;
        }
        return false;
      });
}

// ---- Direction ----

void mark_direction(ZRV2_g_node* start, std::int32_t start_m, ZRV2_flag& visited) {
  run_mark_flood(start, start_m, [&](ZRV2_g_node* n, std::int32_t m, auto&& push) {
    if (visited.is_marked(n) || n->direction_class == m) return false;
    visited.mark(n);
    n->direction_class = m;
    const bool line = n->kind() == kGKindLine;
    for_each_active_link(n, [&](ZRV2_d_node* d, ZRV2_g_node* f) {
      if (is_identity_link(d) && !line) push(f, m);
      else if (is_held(d) && d->kind == PARALLEL) push(f, m);
      else if (is_held(d) && d->kind == PERPENDICULAR) push(f, -m);
    });
    return true;
  });
}

void record_conflict(ZRV2_g_node* n, std::int32_t a, std::int32_t b, int pass) {
  if (pass == kNumberingOnlyPass) return;
  n->set_status(NOT_RESOLVABLE, 0);
  if (ZRV2_idimension_system* const system = n->dimension_system()) system->add_direction_conflict(a, b);
}

int direction_walk(ZRV2_g_node* start, std::int32_t start_k, class_walk& w, ZRV2_d_node* start_via) {
  return run_class_walk(
      start, start_k, start_via, w,
      [&](ZRV2_g_node* n, std::int32_t k, ZRV2_d_node*) {
        const std::int32_t kp = provisional(k);
        if (w.pass == 0) {
          if (n->direction_class == 0) n->mark_direction_class(kp);
          if (n->direction_class != kp) return false;
        } else if (n->direction_class != 0) {
          return false;
        }
        n->direction_class = k;
        return true;
      },
      [&](const walk_level& l) { return w.pass == 0 && joins_held(l.n); },
      [&](const walk_level& l, int part, ZRV2_d_node* d, ZRV2_g_node* f, walk_step& step) {
        const std::int32_t k = l.k;
        const std::int32_t kp = provisional(k);
        const bool line = l.n->kind() == kGKindLine;
        if (part == 0) {
          const bool joining =
              (is_identity_link(d) && !line) || (is_held(d) && (d->kind == PARALLEL || d->kind == PERPENDICULAR));
          if (!joining) return false;
          if (f->direction_class == kp) {
            step = {f, k, d};
            return true;
          }
          if (f->direction_class == -kp) {
            step = {f, -k, d};
            return true;
          }
          return false;
        }
        if (d == l.via || !pass_matching(d, w.pass)) return false;
        if (d->kind == PARALLEL || d->kind == PERPENDICULAR) {
          const std::int32_t sign = d->kind == PARALLEL ? 1 : -1;
          if (sign < 0 && w.perpendicular != nullptr) *w.perpendicular = 1;
          const std::int32_t fc = f->direction_class;
          if (fc == sign * k || fc == sign * kp) {
            if (w.pass == kNumberingOnlyPass) release_cycle_closer(l.n, f, d);
            else zrv2_release_duplicate(d, w.pass);
            return false;
          }
          if (fc != 0) {
            record_conflict(l.n, sign * k, fc, w.pass);
            return false;
          }
          step = {f, sign * k, d};
          return true;
        }
        if (is_identity_link(d) && !line) {
          step = {f, k, d};
          return true;
        }
        return false;
      });
}

// ---- Radius and the generic kind walk ----

// Pass 0 joining of the radius-like walks: a fixed node of real kind joins every node of its list
// (sets' members included) carrying the provisional number; a set member joins its set's members.
template <class Walk>
void join_by_list(ZRV2_g_node* n, std::int32_t ZRV2_g_node::*field, std::int32_t kp, Walk&& walk) {
  if (n->is_fixed()) {
    if (ZRV2_g_node_list* const list = scope_list(n))
      list->for_each_deep([&](ZRV2_g_node* g) {
        if (g != n && g->*field == kp) walk(g);
      });
  } else if (ZRV2_g_node* const set = n->containing_set(0)) {
    ZRV2_node_list* const members = set->member_list();
    if (members != nullptr && members->is_g_node_list() != 0)
      static_cast<ZRV2_g_node_list*>(members)->for_each_flat([&](ZRV2_g_node* g) {
        if (g != n && g->*field == kp) walk(g);
      });
  }
}

// Answers 0 when the node already carries another class; else stores k and answers 1.
bool enter_class(ZRV2_g_node* n, std::int32_t ZRV2_g_node::*field, std::int32_t k, std::int32_t kp, int pass,
                 int mark_kind) {
  if (pass == 0) {
    if (n->*field == 0) {
      if (mark_kind == EQUAL_RADIUS) n->mark_radius_class(kp);
      else n->mark_class_of_kind(mark_kind, kp);
    }
    if (n->*field != kp) return false;
  } else if (n->*field != 0) {
    return false;
  }
  n->*field = k;
  return true;
}

// A class duplicate: released; between a fixed node and a fixed node of real kind it cannot be
// resolved. Numbering only: released when it closes a cycle.
void release_class_duplicate(ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_d_node* d, int pass) {
  if (pass == kNumberingOnlyPass) {
    release_cycle_closer(n, f, d);
    return;
  }
  zrv2_release_duplicate(d, pass);
  if (n->fixity == kFixityFixed && f->is_fixed()) d->set_status(NOT_RESOLVABLE, 0);
}

int radius_level(ZRV2_g_node* n, std::int32_t k, class_walk& w, ZRV2_d_node* via);

int radius_walk(ZRV2_g_node* n, std::int32_t k, class_walk& w, ZRV2_d_node* via) {
  const std::int32_t kp = provisional(k);
  if (!enter_class(n, &ZRV2_g_node::radius_class, k, kp, w.pass, EQUAL_RADIUS)) return 0;
  if (w.pass == 0)
    join_by_list(n, &ZRV2_g_node::radius_class, kp, [&](ZRV2_g_node* g) { radius_level(g, k, w, nullptr); });
  const bool n_member = is_set_member(n);
  for_each_snapshot_link(n, w, [&](ZRV2_h_node*, ZRV2_d_node* d, ZRV2_g_node* f) {
    if (d == via || !pass_matching(d, w.pass)) return;
    if (d->kind == EQUAL_RADIUS) {
      if (f->radius_class == k || f->radius_class == kp) {
        release_class_duplicate(n, f, d, w.pass);
        return;
      }
      const bool f_member = is_set_member(f);
      const bool between_held = (n_member && f_member) || (n_member && f->is_fixed() && !f_member) ||
                                (n->is_fixed() && !n_member && f_member);
      if (between_held && n->geometry_object() != nullptr && f->geometry_object() != nullptr &&
          n->geometry_object()->equal_radii(f->geometry_object(), linear_resolution(n)))
        zrv2_release_duplicate(d, w.pass);
      radius_level(f, k, w, d);
    } else if (is_identity_link(d)) {
      radius_level(f, k, w, d);
    }
  });
  return 1;
}

int radius_level(ZRV2_g_node* n, std::int32_t k, class_walk& w, ZRV2_d_node* via) {
  ZRV2_idimension_system* const system = n->dimension_system();
  ZRV2_recursion_budget_scope share(system, kRadiusWalkBudget);
  if (zrv2_budget_exhausted(system)) return 0;
  return radius_walk(n, k, w, via);
}

int kind_level(ZRV2_g_node* n, int kind, std::int32_t k, class_walk& w, ZRV2_d_node* via);

int kind_walk(ZRV2_g_node* n, int kind, std::int32_t k, class_walk& w, ZRV2_d_node* via) {
  std::int32_t ZRV2_g_node::*const field = class_field(kind);
  const std::int32_t kp = provisional(k);
  if (!enter_class(n, field, k, kp, w.pass, kind)) return 0;
  if (w.pass == 0) join_by_list(n, field, kp, [&](ZRV2_g_node* g) { kind_level(g, kind, k, w, nullptr); });
  const bool n_member = is_set_member(n);
  for_each_snapshot_link(n, w, [&](ZRV2_h_node*, ZRV2_d_node* d, ZRV2_g_node* f) {
    if (d == via || !pass_matching(d, w.pass)) return;
    if (d->kind == kind) {
      if (f->*field == k || f->*field == kp) {
        release_class_duplicate(n, f, d, w.pass);
        return;
      }
      if (n_member && is_set_member(f) && zrv2_equal_ellipse_radius(n, f, kind, linear_resolution(n)))
        zrv2_release_duplicate(d, w.pass);
      kind_level(f, kind, k, w, d);
    } else if (is_identity_link(d)) {
      kind_level(f, kind, k, w, d);
    }
  });
  return 1;
}

// One level of the ellipse radius walk, budgeted like the radius walk: a chain of equal radii as
// long as a host makes it ends where the budget (or the free stack) runs out.
int kind_level(ZRV2_g_node* n, int kind, std::int32_t k, class_walk& w, ZRV2_d_node* via) {
  ZRV2_idimension_system* const system = n->dimension_system();
  ZRV2_recursion_budget_scope share(system, kKindWalkBudget);
  if (zrv2_budget_exhausted(system)) return 0;
  return kind_walk(n, kind, k, w, via);
}

// ---- Provisional radius-like marks ----

// Marks the node and, as a flood, every other classless circle (ellipse) of equal radius that a
// marked node's fixity or set membership joins it to, and the far nodes of its identity links. A
// flood, not a call per node: an identity chain is as long as the host makes it.
template <class Equal>
void mark_equal_sized(ZRV2_g_node* start, std::int32_t ZRV2_g_node::*field, bool circles, std::int32_t m,
                      Equal&& equal) {
  run_mark_flood(start, m, [&](ZRV2_g_node* n, std::int32_t mark, auto&& push) {
    if (n->*field == mark) return false;
    n->*field = mark;
    const bool fixed = n->is_fixed();
    const bool member = !fixed && is_set_member(n);
    if (fixed || member) {
      if (ZRV2_g_node_list* const list = scope_list(n)) {
        list->for_each_deep([&](ZRV2_g_node* g) {
          if (g == n || g->*field != 0) return;
          const int gk = g->kind();
          if (circles ? !is_circle_kind(gk) : gk != kGKindEllipse) return;
          if (fixed ? !g->is_fixed() : (g->end_links == nullptr || g->end_links->total_count == 0)) return;
          if (equal(n, g)) push(g, mark);
        });
      }
    }
    for_each_active_link(n, [&](ZRV2_d_node* d, ZRV2_g_node* f) {
      if (is_identity_link(d)) push(f, mark);
    });
    return true;
  });
}

}  // namespace

// ---- Class tests ----

int ZRV2_g_node::same_location_class(const ZRV2_g_node* other) const {
  return other != nullptr && same_class(location_class, other->location_class) ? 1 : 0;
}

int ZRV2_g_node::same_direction_class(const ZRV2_g_node* other) const {
  return other != nullptr && same_class(direction_class, other->direction_class) ? 1 : 0;
}

int ZRV2_g_node::opposite_direction_class(const ZRV2_g_node* other) const {
  return other != nullptr && direction_class != 0 && direction_class + other->direction_class == 0 ? 1 : 0;
}

int ZRV2_g_node::same_radius_class(const ZRV2_g_node* other) const {
  return other != nullptr && same_class(radius_class, other->radius_class) ? 1 : 0;
}

int ZRV2_g_node::same_minor_radius_class(const ZRV2_g_node* other) const {
  return other != nullptr && same_class(minor_radius_class, other->minor_radius_class) ? 1 : 0;
}

namespace {
int same_identity(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class ? 1 : 0;
}
bool same_reference_kind(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  return ga != nullptr && gb != nullptr && ga->reference_kind() == gb->reference_kind();
}
}  // namespace

int ZRV2_g_node::same_defining_class(ZRV2_g_node* other) {
  if (other == nullptr || !same_reference_kind(this, other)) return 0;
  switch (kind()) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
    case kGKindCircularPattern:
      return same_location_class(other);
    case kGKindLine:
    case kGKindLinearPattern:
      return same_direction_class(other);
    default:
      return 0;
  }
}

int ZRV2_g_node::same_class_for_relation(ZRV2_g_node* other, int relation) {
  if (other == nullptr) return 0;
  switch (relation) {
    case 0:
    case 2:
      return same_location_class(other);
    case 1:
      return same_identity(this, other);
    case 3:
      return same_minor_radius_class(other);
    case 4:
      return same_identity(this, other) != 0 || same_offset_root(this, other) ? 1 : 0;
    default:
      return 0;
  }
}

int ZRV2_g_node::same_class_by_index(const ZRV2_g_node* other, int index) const {
  switch (index) {
    case 1:
      return same_location_class(other);
    case 2:
      return same_identity(this, other);
    case 3:
      return same_direction_class(other);
    default:
      return 0;
  }
}

int ZRV2_g_node::same_class_for_kind(const ZRV2_g_node* other, int constraint_kind) const {
  if (other == nullptr) return 0;
  switch (constraint_kind) {
    case CONCENTRIC:
      return same_location_class(other);
    case PARALLEL:
      return same_direction_class(other);
    case PERPENDICULAR:
      return direction_class != 0 && direction_class == -other->direction_class ? 1 : 0;
    default:
      return 0;
  }
}

int ZRV2_g_node::is_equivalent_geometry(ZRV2_g_node* other) {
  if (other == nullptr || !same_reference_kind(this, other)) return 0;
  switch (kind()) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return same_location_class(other);
    case kGKindLine:
    case kGKindEllipse:
      return same_identity(this, other);
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return this == other ? 1 : 0;
    default:
      return 0;
  }
}

int ZRV2_g_node::is_coincident_geometry(ZRV2_g_node* other) {
  if (other == nullptr || context == nullptr || !same_reference_kind(this, other)) return 0;
  ZRV2_geometry* const a = geometry_object();
  ZRV2_geometry* const b = other->geometry_object();
  switch (kind()) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return a->reference_points_coincide(b, zrv2_linear_resolution(context)) ? 1 : 0;
    case kGKindLine:
    case kGKindEllipse:
      return a->is_identical_to(b, zrv2_linear_resolution(context), zrv2_angular_resolution(context)) ? 1 : 0;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return this == other ? 1 : 0;
    default:
      return 0;
  }
}

std::int32_t ZRV2_g_node::class_of_kind(int constraint_kind) const {
  std::int32_t ZRV2_g_node::*const field = class_field(constraint_kind);
  return field != nullptr ? this->*field : 0;
}

void ZRV2_g_node::store_class_of_kind(int constraint_kind, std::int32_t value) {
  if (std::int32_t ZRV2_g_node::*const field = class_field(constraint_kind)) this->*field = value;
}

std::int32_t ZRV2_g_node::defining_class() {
  switch (kind()) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
    case kGKindCircularPattern:
      return location_class;
    case kGKindLine:
    case kGKindLinearPattern:
      return direction_class;
    default:
      return 0;
  }
}

void ZRV2_g_node::clear_all_classes() {
  identity_class = 0;
  clear_shape_classes();
}

void ZRV2_g_node::clear_shape_classes() {
  direction_class = 0;
  location_class = 0;
  radius_class = 0;
  minor_radius_class = 0;
}

// ---- Identity numbering ----

int ZRV2_g_node::number_identity(int next, int pass) {
  const int k = kind();
  if (k > kGKindRelativeTransform || k < 0) return next;
  switch (k) {
    case kGKindParametric:
      identity_class = next;
      return next + 1;
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet: {
      identity_class = next;
      int following = next + 1;
      ZRV2_node_list* const members = member_list();
      if (members != nullptr && members->is_g_node_list() != 0)
        static_cast<ZRV2_g_node_list*>(members)->for_each_flat(
            [&](ZRV2_g_node* g) { following = g->number_identity(following, pass); });
      return following;
    }
    case kGKindNumber:
    case kGKindVector:
    case kGKindStarNode:
    case kGKindNotGeometry:
    case kGKindHxbLoopHubNode:
      identity_class = -1;
      return next;
    case kGKindChain:
      return next;
    default:
      return next + set_identity_class(next, pass, nullptr);
  }
}

int ZRV2_g_node::set_identity_class(int k, int pass, ZRV2_d_node* via) {
  if (via != nullptr && merge_plainly(this, k, via, pass)) return 1;
  class_walk w;
  w.pass = pass;
  return identity_walk(this, k, w, via);
}

void ZRV2_g_node::mark_identity_class(int m) {
  run_mark_flood(this, m, [](ZRV2_g_node* n, std::int32_t mark, auto&& push) {
    if (n->identity_class == mark) return false;
    n->identity_class = mark;
    for_each_active_link(n, [&](ZRV2_d_node* d, ZRV2_g_node* f) {
      if (is_identity_link(d) && is_held(d)) push(f, mark);
    });
    return true;
  });
}

int ZRV2_g_node::try_identity_class(int k, ZRV2_d_node* via, ZRV2_stack<ZRV2_g_node>& given,
                                    ZRV2_stack<ZRV2_d_node>& pruned) {
  class_walk w;
  return try_identity(this, k, via, given, pruned, w);
}

int ZRV2_g_node::has_classless_dependence() {
  int found = 0;
  for_each_active_link(this, [&](ZRV2_d_node* d, ZRV2_g_node* f) {
    if ((d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) && d->first_end_node() == this && f != this &&
        f->identity_class == 0)
      found = 1;
  });
  return found;
}

int zrv2_number_curve_identities(ZRV2_stack<ZRV2_g_node>& stack, int next) {
  ZRV2_stack<ZRV2_g_node> deferred;
  ZRV2_stack<ZRV2_g_node> given;
  ZRV2_stack<ZRV2_d_node> pruned;
  int k = next;
  for (;;) {
    bool numbered = false;
    while (ZRV2_g_node* const curve = stack.pop()) {
      if (curve->identity_class != 0) continue;
      if (curve->has_classless_dependence() != 0) {
        deferred.push(curve);
        continue;
      }
      given.clear();
      pruned.clear();
      if (curve->try_identity_class(k, nullptr, given, pruned) != 0) {
        ++k;
        numbered = true;
        continue;
      }
      // The attempt is undone: classes given back, its pruned identity constraints restored.
      while (ZRV2_g_node* const g = given.pop()) g->identity_class = 0;
      while (ZRV2_d_node* const d = pruned.pop()) d->mark_unresolved();
      deferred.push(curve);
    }
    if (deferred.empty()) break;
    if (numbered) {
      while (ZRV2_g_node* const curve = deferred.pop()) stack.push(curve);
      continue;
    }
    // A cycle of dependencies: each remaining curve takes the next number in turn.
    while (ZRV2_g_node* const curve = deferred.pop())
      if (curve->identity_class == 0) curve->identity_class = k++;
    break;
  }
  return k;
}

// ---- Class numbering ----

int ZRV2_g_node::number_classes(int next, int* radius_counter, int* perpendicular, int pass, int include_members) {
  int rc_local = 0;
  int perp_local = 0;
  int* const rc = radius_counter != nullptr ? radius_counter : &rc_local;
  int* const perp = perpendicular != nullptr ? perpendicular : &perp_local;
  switch (kind()) {
    case kGKindPoint:
    case kGKindCircularPattern:
      return next + number_location_class(next, pass, nullptr);
    case kGKindLine:
      next += number_direction_class(next, pass, nullptr, perp);
      *rc += number_line_offset_class(*rc, nullptr);
      return next;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      next += number_location_class(next, pass, nullptr);
      *rc += zrv2_number_radius_class(this, *rc, pass, nullptr);
      return next;
    case kGKindEllipse:
      next += number_direction_class(next, pass, nullptr, perp);
      next += number_location_class(next, pass, nullptr);
      *rc += number_class_of_kind(EQUAL_MAJOR_RADIUS, *rc, pass, nullptr);
      *rc += number_class_of_kind(EQUAL_MINOR_RADIUS, *rc, pass, nullptr);
      return next;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindLinearPattern:
      return next + number_direction_class(next, pass, nullptr, perp);
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet: {
      direction_class = next;
      location_class = next + 1;
      next += 2;
      ZRV2_node_list* const members = member_list();
      if (members != nullptr && members->is_g_node_list() != 0)
        static_cast<ZRV2_g_node_list*>(members)->for_each_flat([&](ZRV2_g_node* g) {
          const bool linked = g->end_links != nullptr && g->end_links->active_count > 0;
          if (!linked && !g->is_fixed() && include_members == 0) return;
          int member_perp = 0;
          next = g->number_classes(next, rc, &member_perp, pass, include_members);
          *perp += member_perp;
        });
      return next;
    }
    default:
      return next;
  }
}

int ZRV2_g_node::number_location_class(int k, int pass, ZRV2_d_node* via) {
  class_walk w;
  w.pass = pass;
  return location_walk(this, k, w, via);
}

int ZRV2_g_node::number_direction_class(int k, int pass, ZRV2_d_node* via, int* perpendicular) {
  class_walk w;
  w.pass = pass;
  w.perpendicular = perpendicular;
  return direction_walk(this, k, w, via);
}

int zrv2_number_radius_class(ZRV2_g_node* node, int k, int pass, ZRV2_d_node* via) {
  if (node == nullptr) return 0;
  class_walk w;
  w.pass = pass;
  return radius_level(node, k, w, via);
}

int ZRV2_g_node::number_class_of_kind(int constraint_kind, int k, int pass, ZRV2_d_node* via) {
  if (!zrv2_is_equal_major_radius_kind(constraint_kind) && !zrv2_is_equal_minor_radius_kind(constraint_kind)) return 0;
  class_walk w;
  w.pass = pass;
  return kind_level(this, constraint_kind, k, w, via);
}

int ZRV2_g_node::number_line_offset_class(int k, ZRV2_d_node* via) {
  class_walk w;
  return run_class_walk(
      this, k, via, w,
      [](ZRV2_g_node* n, std::int32_t kk, ZRV2_d_node* came_by) {
        if (came_by != nullptr ? n->minor_radius_class == kk : n->minor_radius_class != 0) return false;
        n->minor_radius_class = kk;
        return true;
      },
      [](const walk_level&) { return false; },
      [](const walk_level& l, int, ZRV2_d_node* d, ZRV2_g_node* f, walk_step& step) {
        if (d == l.via || f->kind() != kGKindLine) return false;
        ZRV2_g_node* const a = d->first_end_node();
        ZRV2_g_node* const b = d->second_end_node();
        const bool offset = d->measured_kind() == DISTANCE && a != nullptr && b != nullptr && a->kind() == kGKindLine &&
                            b->kind() == kGKindLine && d->variable_link == nullptr;
        step = {f, l.k, d};
        return offset || (is_held(d) && d->kind == PARALLEL);
      });
}

// ---- Provisional marks ----

void ZRV2_g_node::mark_location_class(int m) {
  run_mark_flood(this, m, [](ZRV2_g_node* n, std::int32_t mark, auto&& push) {
    if (n->location_class == mark) return false;
    n->location_class = mark;
    for_each_active_link(n, [&](ZRV2_d_node* d, ZRV2_g_node* f) {
      if (is_identity_link(d) || (is_held(d) && (d->relation_bits & kCommonLocationBit) != 0)) push(f, mark);
    });
    return true;
  });
}

void ZRV2_g_node::mark_direction_class(int m) {
  // PERPENDICULAR steps flip the sign, so a cycle could flip for ever: a visit mark ends it.
  visit_pool pool(this);
  ZRV2_auto_reset_flag visited(pool.word);
  mark_direction(this, m, visited);
}

void ZRV2_g_node::mark_radius_class(int m) {
  mark_equal_sized(this, &ZRV2_g_node::radius_class, true, m, [](ZRV2_g_node* a, ZRV2_g_node* b) {
    return a->geometry_object() != nullptr && b->geometry_object() != nullptr &&
           a->geometry_object()->equal_radii(b->geometry_object(), linear_resolution(a));
  });
}

void ZRV2_g_node::mark_class_of_kind(int constraint_kind, int m) {
  std::int32_t ZRV2_g_node::*const field = class_field(constraint_kind);
  if (field == nullptr || constraint_kind == CONCENTRIC || constraint_kind == PARALLEL || constraint_kind == IDENTICAL)
    return;
  mark_equal_sized(this, field, false, m, [constraint_kind](ZRV2_g_node* a, ZRV2_g_node* b) {
    return zrv2_equal_ellipse_radius(a, b, constraint_kind, linear_resolution(a));
  });
}

// ---- Merging and relabelling ----

void ZRV2_g_node::relabel_location_class(std::int32_t value) {
  ZRV2_g_node_list* const list = own_list(this);
  ZRV2_location_relabel_batch* const batch = ZRV2_location_relabel_batch::open_for(list);
  // A classless node takes the class alone: relabelling "class 0" would reach every classless node.
  if (location_class == 0 || list == nullptr) {
    location_class = value;
    if (batch != nullptr) batch->joined(this);
  } else if (batch != nullptr) {
    batch->relabel(location_class, value);
  } else {
    list->relabel_class(&ZRV2_g_node::location_class, location_class, value);
  }
}

void ZRV2_g_node::relabel_radius_class(std::int32_t value) {
  ZRV2_g_node_list* const list = own_list(this);
  if (radius_class == 0 || list == nullptr) radius_class = value;
  else list->relabel_class(&ZRV2_g_node::radius_class, radius_class, value);
}

void zrv2_set_direction_class(ZRV2_g_node* node, std::int32_t value) {
  if (node == nullptr) return;
  if (node->direction_class == 0) {
    node->direction_class = value;
    return;
  }
  if (node->direction_class == value) return;
  if (ZRV2_g_node_list* const scope = scope_list(node)) scope->relabel_direction_class(node->direction_class, value);
  else node->direction_class = value;
}

void ZRV2_g_node::merge_classes_for_kind(ZRV2_g_node* other, int constraint_kind) {
  if (other == nullptr) return;
  // A classless node joins the other's class: relabelling the other's class to "no class" would
  // strip it from every node that shares it.
  switch (constraint_kind) {
    case CONCENTRIC:
      if (location_class == 0) {
        location_class = other->location_class;
        if (ZRV2_location_relabel_batch* const batch = ZRV2_location_relabel_batch::open_for(own_list(this)))
          batch->joined(this);
      } else {
        other->relabel_location_class(location_class);
      }
      break;
    // An ellipse's major radius shares the radius class; its minor radius has a class of its own.
    // Left out, a rule that asks the class before adding its equality added it again on every pass.
    case EQUAL_RADIUS:
    case EQUAL_MAJOR_RADIUS:
      if (radius_class == 0) radius_class = other->radius_class;
      else other->relabel_radius_class(radius_class);
      break;
    case EQUAL_MINOR_RADIUS:
      if (minor_radius_class == 0) {
        minor_radius_class = other->minor_radius_class;
      } else if (ZRV2_g_node_list* const list = own_list(other);
                 other->minor_radius_class == 0 || list == nullptr) {
        other->minor_radius_class = minor_radius_class;
      } else {
        list->relabel_class(&ZRV2_g_node::minor_radius_class, other->minor_radius_class, minor_radius_class);
      }
      break;
    case PARALLEL:
      if (direction_class == 0) direction_class = other->direction_class;
      else zrv2_set_direction_class(other, direction_class);
      break;
    case PERPENDICULAR:
      if (direction_class == 0) direction_class = -other->direction_class;
      else zrv2_set_direction_class(other, -direction_class);
      break;
    default:
      break;
  }
}

// ---- Helpers ----

int zrv2_release_duplicate(ZRV2_d_node* constraint, int pass) {
  if (constraint == nullptr || pass == kNumberingOnlyPass) return 0;
  if (pass == 1) {
    constraint->deactivate_ends();
    return 1;
  }
  return constraint->release_with_status(PRUNED);
}

int ZRV2_g_node::renumber_radius_class(int k, int pass) {
  if (radius_class != k || k == 0) return 0;
  radius_class = 0;
  return zrv2_number_radius_class(this, k, pass, nullptr);
}

int ZRV2_g_node::renumber_direction_class(int k, int pass) {
  if (k == 0 || (direction_class != k && direction_class != -k)) return 0;
  const std::int32_t carried = direction_class;
  direction_class = 0;
  int perpendicular = 0;
  return number_direction_class(carried, pass, nullptr, &perpendicular);
}

int zrv2_renumber_class_of_kind(ZRV2_g_node* node, int constraint_kind, int k, int pass) {
  if (node == nullptr || k == 0) return 0;
  if (!zrv2_is_equal_major_radius_kind(constraint_kind) && !zrv2_is_equal_minor_radius_kind(constraint_kind)) return 0;
  std::int32_t ZRV2_g_node::*const field = class_field(constraint_kind);
  if (node->*field != k) return 0;
  node->*field = 0;
  return node->number_class_of_kind(constraint_kind, k, pass, nullptr);
}

int ZRV2_g_node::share_equal_circle_class() {
  if (!is_circle_kind(kind()) || radius_class != 0 || !is_fixed() || geometry_object() == nullptr) return 0;
  ZRV2_g_node_list* const list = scope_list(this);
  if (list == nullptr) return 0;
  const double tolerance = linear_resolution(this);
  std::int32_t found = 0;
  list->for_each_deep([&](ZRV2_g_node* g) {
    if (found != 0 || g == this || g->radius_class == 0 || !is_circle_kind(g->kind())) return;
    if (g->geometry_object() != nullptr && geometry_object()->equal_radii(g->geometry_object(), tolerance))
      found = g->radius_class;
  });
  if (found == 0) return 0;
  radius_class = found;
  return 1;
}

bool zrv2_budget_exhausted(const ZRV2_idimension_system* system) { return system != nullptr && system->budget_spent(); }

bool zrv2_is_equal_major_radius_kind(int constraint_kind) { return constraint_kind == EQUAL_MAJOR_RADIUS; }
bool zrv2_is_equal_minor_radius_kind(int constraint_kind) { return constraint_kind == EQUAL_MINOR_RADIUS; }

bool zrv2_equal_ellipse_radius(ZRV2_g_node* a, ZRV2_g_node* b, int constraint_kind, double tolerance) {
  if (a == nullptr || b == nullptr || a->kind() != kGKindEllipse || b->kind() != kGKindEllipse) return false;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr) return false;
  if (constraint_kind == EQUAL_MAJOR_RADIUS) return ga->equal_major_radius(gb, tolerance);
  if (constraint_kind == EQUAL_MINOR_RADIUS) return ga->equal_minor_radius(gb, tolerance);
  return false;
}
