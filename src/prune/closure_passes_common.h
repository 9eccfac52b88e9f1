#pragma once
// Shared steps of the closure passes: the incidences of a geometry in collection order, the class
// tests they are built from, and the release of an implied incidence with its mirror images.

#include <memory>
#include <vector>

#include "foundation/containers/flat_index.h"
#include "foundation/containers/short_list.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/cluster_collect.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace zrv2_closure {

// One collected constraint of a geometry: the end link at the cluster member that carries it, the
// constraint and its far end.
struct Incidence {
  ZRV2_h_node* link;
  ZRV2_d_node* d;
  ZRV2_g_node* far;
};
// Most geometry carries a handful: the list keeps up to 16 without allocating.
using Incidences = ZRV2_short_list<Incidence>;

// The active constraints of the kind at g's identity cluster, in collection order (oldest pushed first).
inline Incidences incidences_of(const ZRV2_stack<ZRV2_h_node>& stack) {
  Incidences out;
  for (std::size_t i = stack.count(); i-- > 0;) {
    ZRV2_h_node* const link = stack.at(i);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d != nullptr && far != nullptr) out.push_back({link, d, far});
  }
  return out;
}
inline Incidences collect(ZRV2_g_node* g, int kind) {
  if (g == nullptr) return Incidences();
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_constraints_of_kind(kind, stack);
  return incidences_of(stack);
}
// As collect, through the rule's record of quiet clusters.
inline Incidences collect(ZRV2_g_node* g, int kind, ZRV2_quiet_clusters& quiet) {
  ZRV2_stack<ZRV2_h_node> stack;
  quiet.collect(g, kind, stack);
  return incidences_of(stack);
}
inline Incidences coincidences(ZRV2_g_node* g) { return collect(g, COINCIDENT); }
inline Incidences tangencies(ZRV2_g_node* g) { return collect(g, TANGENT); }

// The incidences of one kind at the geometries a rule visits, each collected once while the graph
// stays as it was. A rule that releases or adds a constraint calls changed(); the next request for
// any geometry collects afresh. A list handed out stays valid and unchanged for the memo's life, so
// a loop over an earlier list goes on over the snapshot it started with, as it would over a fresh
// collection of its own. The lists are packed into chunks (24 bytes an incidence), not kept as one
// short list each.
class incidence_memo {
 public:
  // A collected list: a view into the memo's chunks.
  struct list {
    const Incidence* first = nullptr;
    std::size_t count = 0;
    const Incidence* begin() const { return first; }
    const Incidence* end() const { return first + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const Incidence& operator[](std::size_t i) const { return first[i]; }
  };

  explicit incidence_memo(int kind) : kind_(kind) {}
  incidence_memo(const incidence_memo&) = delete;
  incidence_memo& operator=(const incidence_memo&) = delete;

  list of(ZRV2_g_node* g) {
    if (const entry* const known = latest_.find(g); known != nullptr && known->generation == generation_)
      return known->held;
    const entry fresh{store(collect(g, kind_)), generation_};
    latest_.assign(g, fresh);
    return fresh.held;
  }
  // A list that holds every incidence of(g) holds, in some order and perhaps with more: g's own, or
  // that of another member of g's identity cluster collected since the last change. A collection
  // takes each entered node's own links, and a node entered by the walk from x reaches by its
  // identity links no node that x's walk does not enter, so x's list holds all of g's. For a rule
  // that only asks whether some choice of incidences passes tests that read each choice alone; it
  // collects a large cluster once rather than once from each member.
  list cover_of(ZRV2_g_node* g) {
    if (const entry* const known = latest_.find(g); known != nullptr && known->generation == generation_)
      return known->held;
    if (const entry* const known = covers_.find(g); known != nullptr && known->generation == generation_)
      return known->held;
    ZRV2_stack<ZRV2_h_node> stack;
    members_.clear();
    zrv2_collect_constraints_of_kind_noting_cluster(g, kind_, stack, members_);
    const entry fresh{store(incidences_of(stack)), generation_};
    latest_.assign(g, fresh);
    for (ZRV2_g_node* const m : members_) covers_.assign(m, fresh);
    return fresh.held;
  }
  void changed() { ++generation_; }

 private:
  static constexpr std::size_t kFirstChunk = 16;
  static constexpr std::size_t kChunk = 1024;
  struct entry {
    list held;
    unsigned generation = 0;
  };
  list store(const Incidences& from) {
    const std::size_t n = from.size();
    if (n == 0) return {};
    if (chunks_.empty() || used_ + n > chunk_sizes_.back()) {
      // Chunks double from a small first one, so a small sketch holds little.
      std::size_t size = chunks_.empty() ? kFirstChunk : 2 * chunk_sizes_.back();
      if (size > kChunk) size = kChunk;
      if (size < n) size = n;
      chunks_.push_back(std::make_unique<Incidence[]>(size));
      chunk_sizes_.push_back(size);
      used_ = 0;
    }
    Incidence* const first = chunks_.back().get() + used_;
    for (std::size_t i = 0; i < n; ++i) first[i] = from[i];
    used_ += n;
    return {first, n};
  }
  int kind_;
  unsigned generation_ = 0;
  std::vector<std::unique_ptr<Incidence[]>> chunks_;  // never moved or freed before the memo goes
  std::vector<std::size_t> chunk_sizes_;
  std::size_t used_ = 0;                               // entries taken in the last chunk
  ZRV2_flat_index<const ZRV2_g_node*, entry> latest_;  // the newest list of each geometry
  ZRV2_flat_index<const ZRV2_g_node*, entry> covers_;  // the newest list of another member of its cluster
  std::vector<ZRV2_g_node*> members_;                  // the members the last cover collection entered
};

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;

inline bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }
inline bool parallel_by_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
inline bool perpendicular_by_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
inline bool in_location_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_location_class(b) != 0;
}
inline bool is_protected(const ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kHeld); }

// a lies on b: one of a's COINCIDENT constraints ends in b's identity class.
inline bool lies_on(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->find_coincident_constraint(b, nullptr, nullptr) != 0;
}
// The COINCIDENT by which a lies on b, or null.
inline ZRV2_d_node* coincident_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* d = nullptr;
  if (a == nullptr || b == nullptr || a->find_coincident_constraint(b, &d, nullptr) == 0) return nullptr;
  return d;
}
// A LINE both lie on (by class), or null.
inline ZRV2_g_node* line_through(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, nullptr, nullptr) : nullptr;
}
// One of g's coincidences is in the location class of o (g passes through o's centre).
inline bool has_coincidence_in_location_of(ZRV2_g_node* g, ZRV2_g_node* o) {
  for (const Incidence& c : coincidences(g))
    if (in_location_class(c.far, o)) return true;
  return false;
}
// One of g's coincidences is of one class with o.
inline bool has_coincidence_of_class(const Incidences& of_g, const ZRV2_g_node* o) {
  for (const Incidence& c : of_g)
    if (one_class(c.far, o)) return true;
  return false;
}

inline void push_if(ZRV2_stack<ZRV2_node>& stack, ZRV2_d_node* d) {
  if (d != nullptr) stack.push(d);
}

// Mirror images of a released constraint, with the constraints that proved it as the start list.
inline void mirror_prune(ZRV2_d_node* x, ZRV2_stack<ZRV2_node>& evidence, ZRV2_manager_globals* context) {
  zrv2_mirror_prune_same_kind(x, &evidence, context, 1);
  zrv2_mirror_prune_equal_distances(x, &evidence, context);
}
inline void mirror_prune_at(ZRV2_d_node* x, ZRV2_manager_globals* context, ZRV2_node* start) {
  zrv2_mirror_prune_same_kind_at(x, context, start, nullptr);
  zrv2_mirror_prune_equal_distances_at(x, context, start);
}

}  // namespace zrv2_closure
