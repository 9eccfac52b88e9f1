// Tangency cycles through shared positions (tail rule T24). Two walks leave one place together: the
// start side along tangencies, the end side along coincidences or tangencies to geometry of the same
// place as the start side's. When the start side comes back to a place the walk started from while
// the end side stands on a place it must end at, the chain of places is closed, and its last
// tangency follows from the others. Depth marks (positive on the start side, negative on the end
// side) and chain marks are kept in tables of the search, not in the nodes, so nothing is left
// marked when the rule returns.

#include "prune/coincident_position_rules.h"

#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/heap_sort.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

// Budget spent per level of the chain search.
constexpr std::int32_t kCycleSearchBudget = 60;
// Bound of the release candidate before a circle end offers its active constraint count.
constexpr int kCandidateBound = 500;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
bool is_curve(const ZRV2_g_node* g) {
  return g != nullptr && (g->kind() == kGKindEllipse || g->kind() == kGKindParametric || g->kind() == kGKindSpline ||
                          g->kind() == kGKindConic);
}
int active_count(const ZRV2_g_node* g) {
  return g != nullptr && g->end_links != nullptr ? g->end_links->active_count : 0;
}

int count_active_of_kinds(ZRV2_g_node* g, int k1, int k2) {
  int n = 0;
  if (g == nullptr) return 0;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    const ZRV2_d_node* d = constraint_of(link);
    if (d != nullptr && (d->kind == k1 || d->kind == k2)) ++n;
  });
  return n;
}
int tangent_count(ZRV2_g_node* g) { return count_active_of_kinds(g, TANGENT, TANGENT); }

V reference_point_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}
V foot_on(const V& p, ZRV2_g_node* g) {
  V out = p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    zrv2_project_point_to_geometry(out, p, geometry, nullptr);
  return out;
}
double radius_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->circle_radius(1) : 0.0;
}
using zrv2_vec::dot;
using zrv2_vec::minus;

// The bucket key of a geometry: its direction class when nonzero, else its location class.
std::int32_t position_key(const ZRV2_g_node* g) {
  return g->direction_class != 0 ? g->direction_class : g->location_class;
}

// The geometries of one walk step, and those of the step that led to it.
struct level {
  ZRV2_g_node* a;
  ZRV2_g_node* b;
};

class cycle_search {
 public:
  cycle_search(int class_count, ZRV2_manager_globals* context, double linear)
      : n_(class_count), context_(context), linear_(linear) {
    buckets_.resize(static_cast<std::size_t>(2 * class_count + 1));
    consumed_.assign(buckets_.size(), 0);
  }

  // Buckets by position key; a key outside -2N..2N has no bucket.
  void distribute(ZRV2_g_node_list* unknown) {
    const long long size = static_cast<long long>(buckets_.size());
    unknown->for_each_flat([&](ZRV2_g_node* g) {
      long long k = position_key(g);
      if (k < 0) k += size;
      if (k >= 0 && k < size) buckets_[static_cast<std::size_t>(k)].push_back(g);
    });
  }

  int run();

  // Tangencies released.
  int released = 0;

 private:
  bool budget_left(ZRV2_idimension_system* system) {
    if (system == nullptr) return depth_guard_ < 4096;
    if (system->budget_spent()) {
      system->recursion_overflow = 1;
      return false;
    }
    return true;
  }
  std::vector<ZRV2_g_node*>* bucket_of(ZRV2_g_node* g) {
    long long k = position_key(g);
    const long long size = static_cast<long long>(buckets_.size());
    if (k < 0) k += size;
    return k >= 0 && k < size ? &buckets_[static_cast<std::size_t>(k)] : nullptr;
  }
  // The geometries of g's bucket that share g's positive class (g itself when it has none).
  std::vector<ZRV2_g_node*> class_members(ZRV2_g_node* g) {
    std::vector<ZRV2_g_node*> out;
    if (std::vector<ZRV2_g_node*>* const b = bucket_of(g)) {
      for (ZRV2_g_node* x : *b)
        if (x == g || same_identity_class(x, g)) out.push_back(x);
    }
    if (out.empty()) out.push_back(g);
    return out;
  }
  int& mark(ZRV2_g_node* g) { return depth_[g]; }
  int mark_of(ZRV2_g_node* g) const {
    const auto it = depth_.find(g);
    return it != depth_.end() ? it->second : 0;
  }
  void clear_mark(ZRV2_g_node* g) { depth_.erase(g); }
  int chain_mark(ZRV2_d_node* d) const {
    const auto it = chain_.find(d);
    return it != chain_.end() ? it->second : 0;
  }

  bool zrv2_tangent_sides_agree(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* f,
                                ZRV2_g_node* t);
  int zrv2_find_tangent_cycle(ZRV2_g_node* a, ZRV2_g_node* b, int depth);
  int zrv2_close_tangent_cycle(ZRV2_g_node* f, ZRV2_g_node* t, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node* r,
                               ZRV2_d_node* s, int depth);
  void release_candidate();

  int n_;
  ZRV2_manager_globals* context_;
  double linear_;
  std::vector<std::vector<ZRV2_g_node*>> buckets_;
  std::vector<char> consumed_;
  std::unordered_map<ZRV2_g_node*, int> depth_;  // looked up only; never walked
  std::unordered_map<ZRV2_d_node*, int> chain_;
  std::vector<level> levels_;  // the (A, B) of every open level
  struct chain_entry {
    ZRV2_d_node* d;
    ZRV2_g_node* far;
  };
  std::vector<chain_entry> chain_stack_;  // R, S of every open level, with their far ends
  ZRV2_stack<ZRV2_node> cycle_stack_;     // the constraints of the last cycle found
  std::vector<ZRV2_d_node*> set_aside_;   // protected tangencies taken out while the rule runs
  ZRV2_d_node* candidate_ = nullptr;
  int bound_ = kCandidateBound;
  int reported_depth_ = 0;
  bool leaving_released_ = false;  // the candidate released was the caller's R
  int depth_guard_ = 0;            // levels open, when no system holds a budget
};

// The side test: the contacts of the two chains lie on corresponding sides of the outer pair.
bool cycle_search::zrv2_tangent_sides_agree(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* a, ZRV2_g_node* b,
                                            ZRV2_g_node* f, ZRV2_g_node* t) {
  if (p == nullptr || q == nullptr) return true;
  const bool b_point = is_kind(b, kGKindPoint);
  if (!is_circle(a) || !is_circle(f)) {
    const V pp = reference_point_of(p);
    const V qq = reference_point_of(q);
    const double first = dot(minus(foot_on(pp, a), pp), minus(foot_on(pp, f), pp));
    const double second = dot(minus(foot_on(qq, b), qq), minus(foot_on(qq, t), qq));
    return b_point || (first >= 0.0) == (second >= 0.0);
  }
  // Contacts of the two chains: the feet of the start geometries' reference points on their far ends.
  const V c1 = foot_on(reference_point_of(a), f);
  const V c2 = foot_on(reference_point_of(b), t);
  if (is_kind(p, kGKindLine)) {
    if (b_point || is_kind(t, kGKindPoint)) return true;
    // The offsets of the two contacts from their lines point the same way.
    return dot(minus(c1, foot_on(c1, p)), minus(c2, foot_on(c2, q))) >= 0.0;
  }
  if (is_circle(p)) {
    if (b_point) return true;
    const V pc = reference_point_of(p);
    const V qc = reference_point_of(q);
    const double s1 = std::hypot(c1.x - pc.x, c1.y - pc.y) - radius_of(p);
    const double s2 = std::hypot(c2.x - qc.x, c2.y - qc.y) - radius_of(q);
    return (s1 >= 0.0) == (s2 >= 0.0);
  }
  return true;
}

// The chain search from A (start side) and B (end side) at `depth`: the depth at which a cycle
// closed, or 0.
int cycle_search::zrv2_find_tangent_cycle(ZRV2_g_node* a, ZRV2_g_node* b, int depth) {
  ZRV2_idimension_system* const system = a->dimension_system();
  if (!budget_left(system)) return 0;
  if (system != nullptr) system->take_budget(kCycleSearchBudget);
  ++depth_guard_;
  mark(a) = depth;
  const bool b_marked_here = mark_of(b) == 0;
  if (b_marked_here) mark(b) = -depth;
  if (!is_kind(a, kGKindLine)) {
    const std::int32_t k = a->location_class;
    if (k > 0 && k <= n_) consumed_[static_cast<std::size_t>(k)] = 1;
  }
  ZRV2_g_node* const outer_p = levels_.empty() ? nullptr : levels_.back().a;
  ZRV2_g_node* const outer_q = levels_.empty() ? nullptr : levels_.back().b;
  levels_.push_back({a, b});

  int result = 0;
  std::vector<ZRV2_h_node*> a_links;
  for_active_links(a->end_links, [&](ZRV2_h_node* link) { a_links.push_back(link); });
  for (ZRV2_h_node* r_link : a_links) {
    if (result != 0) break;
    ZRV2_d_node* const r = constraint_of(r_link);
    if (r == nullptr || !r_link->is_active() || r->kind != TANGENT || chain_mark(r) != 0) continue;
    ZRV2_g_node* const f = far_node(r_link);
    if (f == nullptr) continue;
    if (r->test_flag(ZRV2_d_node::kHeld) && same_identity_class(a, f)) continue;
    if (tangent_count(f) <= 1 || (is_kind(a, kGKindLine) && is_kind(f, kGKindLine))) continue;
    std::vector<ZRV2_h_node*> b_links;
    for_active_links(b->end_links, [&](ZRV2_h_node* link) { b_links.push_back(link); });
    for (ZRV2_h_node* s_link : b_links) {
      ZRV2_d_node* const s = constraint_of(s_link);
      if (s == nullptr || !s_link->is_active() || s == r) continue;
      ZRV2_g_node* const t = far_node(s_link);
      if (t == nullptr || t->same_defining_class(f) == 0 || same_identity_class(t, f) || t == f) continue;
      const bool kind_ok =
          is_kind(b, kGKindPoint) ? s->kind == COINCIDENT : (s->kind == COINCIDENT || s->kind == TANGENT);
      if (!kind_ok || !zrv2_cycle_end_qualifies(t)) continue;
      if (!zrv2_tangent_sides_agree(outer_p, outer_q, a, b, f, t)) continue;
      chain_stack_.push_back({r, f});
      chain_stack_.push_back({s, t});
      leaving_released_ = false;
      const int closed = zrv2_close_tangent_cycle(f, t, a, b, r, s, depth);
      chain_stack_.pop_back();
      chain_stack_.pop_back();
      if (closed != 0) {
        result = reported_depth_;
        break;
      }
      if (leaving_released_) {
        leaving_released_ = false;
        break;  // R is gone: on with A's next constraint
      }
    }
  }

  levels_.pop_back();
  if (result == 0) {
    if (mark_of(b) == -depth) clear_mark(b);
    clear_mark(a);
  }
  --depth_guard_;
  if (system != nullptr) zrv2_recursion_budget_restore(system, kCycleSearchBudget);
  return result;
}

// Closing a level: 1 when a cycle was found at or above it (reported_depth_ names its level).
int cycle_search::zrv2_close_tangent_cycle(ZRV2_g_node* f, ZRV2_g_node* t, ZRV2_g_node* a, ZRV2_g_node* b,
                                           ZRV2_d_node* r, ZRV2_d_node* s, int depth) {
  const std::vector<ZRV2_g_node*> us = class_members(f);
  const std::vector<ZRV2_g_node*> vs = class_members(t);
  for (ZRV2_g_node* u : us) {
    for (ZRV2_g_node* v : vs) {
      const int mu = mark_of(u);
      const int mv = mark_of(v);
      if (mu > 0 && mv < 0) {
        // The chain has come back to places it started from.
        if (mv == -1 && !is_kind(v, kGKindPoint) && chain_stack_.size() >= 2) {
          // The depth-2 neighbours: the far ends of the first level's pair.
          if (!zrv2_tangent_sides_agree(a, b, u, v, chain_stack_[0].far, chain_stack_[1].far)) continue;
        }
        if (depth - mu <= 2) continue;
        candidate_ = nullptr;
        bound_ = kCandidateBound;
        if (is_circle(a)) {
          candidate_ = r;
          bound_ = active_count(a);
        }
        clear_mark(a);
        clear_mark(b);
        reported_depth_ = mu;
        cycle_stack_.clear();
        for (const chain_entry& e : chain_stack_) cycle_stack_.push(e.d);
        return 1;
      }
      if (mark_of(f) != 0) continue;
      chain_[r] = 1;
      chain_[s] = 2;
      mark(f) = depth + 1;
      const bool t_marked_here = mark_of(t) == 0;
      if (t_marked_here) mark(t) = -(depth + 1);
      const int g = zrv2_find_tangent_cycle(u, v, depth + 1);
      chain_.erase(r);
      chain_.erase(s);
      if (mark_of(f) == depth + 1) clear_mark(f);
      if (t_marked_here && mark_of(t) == -(depth + 1)) clear_mark(t);
      if (g <= 0 || g > depth) continue;
      if (is_circle(a) && active_count(a) <= bound_) {
        candidate_ = r;
        bound_ = active_count(a);
      }
      if (is_circle(b) && active_count(b) <= bound_) {
        candidate_ = s;
        bound_ = active_count(b);
      }
      if (depth != g) {
        clear_mark(a);
        clear_mark(b);
        reported_depth_ = g;
        return 1;
      }
      const bool was_r = candidate_ == r;
      release_candidate();
      cycle_stack_.clear();
      if (was_r) leaving_released_ = true;
      return 0;
    }
  }
  return 0;
}

// Releases the chosen tangency of the cycle just closed, with its images. A cycle whose ends are
// never circles leaves no candidate: nothing is released, which keeps the model sound. Rules
// write no messages, so that case passes silently.
void cycle_search::release_candidate() {
  ZRV2_d_node* const w = candidate_;
  candidate_ = nullptr;
  bound_ = kCandidateBound;
  if (w == nullptr) return;
  if (w->test_flag(ZRV2_d_node::kHeld)) {
    w->set_status(PRUNED, 0);
    w->deactivate_ends();
    set_aside_.push_back(w);
  } else if (w->release_with_status(PRUNED) == 0) {
    return;
  }
  ++released;
  zrv2_mirror_prune_same_kind(w, &cycle_stack_, context_, 1);
  zrv2_mirror_prune_equal_distances_at(w, context_, nullptr);
}

int cycle_search::run() {
  std::vector<zrv2_position_entry> entries;
  for (int i = 1; i <= n_; ++i) {
    const std::vector<ZRV2_g_node*>& b = buckets_[static_cast<std::size_t>(i)];
    if (b.size() < 2) continue;
    ZRV2_g_node* const first = b.front();
    if (!is_kind(first, kGKindPoint) && !is_circle(first)) continue;
    const V p = reference_point_of(first);
    entries.push_back({i, p.x, p.y, linear_});
  }
  if (entries.size() < 2) return 0;
  zrv2_heap_sort(entries.data(), static_cast<int>(entries.size()), static_cast<int>(sizeof(zrv2_position_entry)),
                 zrv2_position_order);
  int* const prune_switch = context_ != nullptr ? &context_->pass_switch : nullptr;
  if (prune_switch != nullptr) zrv2_switch_on(prune_switch);

  for (const zrv2_position_entry& e : entries) {
    const std::size_t bi = static_cast<std::size_t>(e.bucket);
    if (consumed_[bi] != 0) continue;
    const std::vector<ZRV2_g_node*> members = buckets_[bi];
    for (std::size_t l = 0; l < members.size(); ++l) {
      ZRV2_g_node* const x = members[l];
      if (is_curve(x) || tangent_count(x) <= 1) continue;
      for (std::size_t m = 0; m < members.size(); ++m) {
        ZRV2_g_node* const y = members[m];
        if (y == x || same_identity_class(x, y) || !zrv2_cycle_end_qualifies(y)) continue;
        ZRV2_g_node* from = x;
        ZRV2_g_node* to = y;
        if (!is_kind(y, kGKindPoint)) {
          const bool larger = radius_of(x) > radius_of(y);
          if (larger != (l < m)) {
            from = y;
            to = x;
          }
        }
        zrv2_find_tangent_cycle(from, to, 1);
        depth_.clear();
      }
    }
  }

  depth_.clear();
  chain_.clear();
  if (prune_switch != nullptr) zrv2_switch_off(prune_switch);
  for (ZRV2_d_node* d : set_aside_) d->mark_unresolved();
  return released;
}

}  // namespace

int zrv2_position_order(const void* a, const void* b) {
  const zrv2_position_entry* const p = static_cast<const zrv2_position_entry*>(a);
  const zrv2_position_entry* const q = static_cast<const zrv2_position_entry*>(b);
  const double e = p->tolerance;
  if (p->x - q->x < -e) return -1;
  if (p->x - q->x > e) return 1;
  if (p->y - q->y < -e) return -1;
  if (p->y - q->y > e) return 1;
  return 0;
}

bool zrv2_cycle_end_qualifies(ZRV2_g_node* g) {
  if (g == nullptr || is_curve(g)) return false;
  if (is_circle(g)) return tangent_count(g) > 1;
  if (is_kind(g, kGKindPoint)) return count_active_of_kinds(g, COINCIDENT, COINCIDENT) >= 1;
  return count_active_of_kinds(g, COINCIDENT, TANGENT) >= 2;
}

int zrv2_prune_coincident_positions(ZRV2_g_node_list* unknown, int class_count, int tangents, double linear_resolution,
                                    ZRV2_manager_globals* context) {
  if (tangents == 0 || unknown == nullptr || class_count <= 0) return 0;
  cycle_search search(class_count, context, linear_resolution);
  search.distribute(unknown);
  return search.run();
}
