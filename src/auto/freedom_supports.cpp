// The support searches of the under-defined freedom enquiry (single and pairwise), their reductions
// and their per-system caches.

#include "auto/freedom_supports.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "auto/dof_cache.h"
#include "auto/freedom_geometry.h"
#include "auto/underdefined_dof_search.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/inline_vector.h"
#include "geometry/objects/geometry.h"
#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_freedom;

namespace {

// Cache numbers: the final result of each type, and the four cluster results of the pairwise types
// in the order cluster, cluster supports, free neighbours, support neighbours.
constexpr int kSingleResultCache = 0;
constexpr int kFullResultCache = 1;
constexpr int kAngleResultCache = 6;

using nodes = std::vector<ZRV2_g_node*>;

void* as_item(ZRV2_g_node* g) { return static_cast<void*>(static_cast<ZRV2_node*>(g)); }
ZRV2_g_node* from_item(void* item) { return item != nullptr ? static_cast<ZRV2_node*>(item)->as_g_node() : nullptr; }

// Nodes without an id (kit-internal geometry) are never filed: under the one id 0 they would answer
// for each other.
bool fileable(ZRV2_g_node* g) { return g != nullptr && g->get_id() != 0; }

ZRV2_dof_cache* cache_of(ZRV2_g_node* g, int number) { return zrv2_dof_cache_of_system(g->dimension_system(), number); }

bool lookup(ZRV2_g_node* g, int number, nodes& out) {
  ZRV2_dof_cache* const cache = fileable(g) ? cache_of(g, number) : nullptr;
  if (cache == nullptr) return false;
  ZRV2_pointer_chain found;
  if (!cache->lookup(g, found)) return false;
  found.for_each([&](void* item) {
    if (ZRV2_g_node* const n = from_item(item)) out.push_back(n);
  });
  return true;
}

// Files `values` under every fileable node of `keys`.
void store(ZRV2_g_node* owner, int number, const nodes& keys, const nodes& values) {
  ZRV2_dof_cache* const cache = cache_of(owner, number);
  if (cache == nullptr) return;
  ZRV2_pointer_chain key_chain;
  for (ZRV2_g_node* k : keys)
    if (fileable(k)) key_chain.push_back(as_item(k));
  if (key_chain.empty()) return;
  ZRV2_pointer_chain value_chain;
  for (ZRV2_g_node* v : values) value_chain.push_back(as_item(v));
  cache->store(key_chain, value_chain);
}

// A kit-made relative transform (its geometry is the transform record that equal-relative-transform
// stars share) stands for a motion the host set up: it counts as a support while it is still joined to
// a constraint. After an evaluation the spokes' links at it are inactive, so any link counts.
bool carries_active_transform_record(ZRV2_g_node* g) {
  return g->as_relative_transform_node() != nullptr && g->end_links != nullptr && g->end_links->total_count > 0;
}

// ---- Searches ----

// A support search of one freedom type: where its final result is cached, and the walk that finds
// the node's cluster and its raw (unreduced) supports.
class ZRV2_dof_search {
 public:
  virtual ~ZRV2_dof_search() = default;
  virtual int result_cache() const = 0;
  virtual void run(ZRV2_g_node* g, nodes& cluster, nodes& supports) = 0;
};

// The visitor of the single search. Free geometry (or geometry standing for a free original) joins
// the cluster and is expanded; anything else is a support and stops the walk there. Every link the
// base search follows is followed, and the set that holds a member too; past the recursion budget the
// walk goes on with the explicit stack. Both chains are borrowed from the caller.
class ZRV2_dof_single_support_finder : public ZRV2_all_connected_data {
 public:
  ZRV2_dof_single_support_finder(std::uint32_t* pool, nodes& cluster, nodes& supports)
      : ZRV2_all_connected_data(pool), cluster_(cluster), supports_(supports) {}
  ~ZRV2_dof_single_support_finder() override { release_mark(); }

  int accept_g_node(ZRV2_g_node* n) override {
    if (zrv2_has_open_freedom(n)) {
      // An original already filed for one of its copies is not filed again when reached itself.
      if (std::find(filed_originals_.begin(), filed_originals_.end(), n) == filed_originals_.end())
        cluster_.push_back(n);
      return 1;
    }
    ZRV2_g_node* const m = n->get_original();
    if (m != nullptr && m != n && zrv2_has_open_freedom(m)) {
      if (!is_marked(m) && std::find(filed_originals_.begin(), filed_originals_.end(), m) == filed_originals_.end()) {
        cluster_.push_back(m);
        filed_originals_.push_back(m);
      }
      return 1;
    }
    supports_.push_back(m != nullptr ? m : n);
    return 0;
  }
  int follow_containing_set(ZRV2_g_node* /*set*/) override { return 1; }
  int continue_after_budget(ZRV2_s_node* /*node*/, ZRV2_ap_node* /*via*/) override { return 1; }

 private:
  nodes& cluster_;
  nodes& supports_;
  ZRV2_inline_vector<ZRV2_g_node*, 4> filed_originals_;  // originals filed through a copy
};

class ZRV2_dof_single_search : public ZRV2_dof_search {
 public:
  int result_cache() const override { return kSingleResultCache; }
  void run(ZRV2_g_node* g, nodes& cluster, nodes& supports) override {
    ZRV2_dof_single_support_finder finder(zrv2_walk::pool_of(g), cluster, supports);
    g->search_with_stack(&finder, nullptr, 1, nullptr);
  }
};

// ---- Pairwise searches ----

// The kinds a pairwise search sorts into neighbours: POINT, LINE, CIRCLE, FIXED_RADIUS_CIRCLE and
// every frame-like geometry (ellipses and curves).
bool is_neighbour_kind(ZRV2_g_node* g) {
  const int kind = g->kind();
  if (kind == kGKindPoint || kind == kGKindLine || kind == kGKindCircle || kind == kGKindFixedRadiusCircle) return true;
  const ZRV2_geometry* const geometry = g->geometry_object();
  return geometry != nullptr && geometry->reference_kind() == kReferenceFrameLike;
}

// The visitor of a pairwise search: the cluster of a node (geometry tied to it by CONCENTRIC and
// PARALLEL constraints whose end links are not both inactive, and what the base search follows from
// there), the supports inside it, and the geometries met beside it over every other constraint
// (through a star to its spokes' ends), sorted into support and free neighbours. What counts as a
// support is the variant's. The four chains are borrowed from the caller.
class ZRV2_dof_pairwise_support_finder : public ZRV2_all_connected_data {
 public:
  ZRV2_dof_pairwise_support_finder(std::uint32_t* pool, nodes& cluster, nodes& cluster_supports,
                                   nodes& free_neighbours, nodes& support_neighbours)
      : ZRV2_all_connected_data(pool),
        cluster_(cluster),
        cluster_supports_(cluster_supports),
        free_neighbours_(free_neighbours),
        support_neighbours_(support_neighbours) {}
  ~ZRV2_dof_pairwise_support_finder() override { release_mark(); }

  virtual bool is_support(ZRV2_g_node* g) const = 0;

  int accept_g_node(ZRV2_g_node* n) override {
    if (is_support(n)) {
      cluster_supports_.push_back(n);
      return 0;
    }
    cluster_.push_back(n);
    return 1;
  }

  int follow_end_link(ZRV2_h_node* link) override {
    if (zrv2_walk::both_links_inactive(link)) return 0;
    if (zrv2_is_cluster_constraint(zrv2_walk::constraint_of(link))) return 1;
    ZRV2_g_node* const visited = link->owner_node();
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (far == nullptr) return 0;
    if (far->kind() == kGKindStarNode) {
      // The related pair and the governing geometry of the star, other than the node being visited.
      if (auto* const star = static_cast<ZRV2_star_node*>(far->as_star_node())) {
        for (ZRV2_g_node* end : {star->first_end(), star->second_end(), star->third_end()})
          if (end != nullptr && end != visited) classify(end);
      }
      return 0;
    }
    classify(far);
    return 0;
  }

  // Past the recursion budget the cluster walk goes on with the explicit stack: a cluster cut short
  // would lose the supports of its far part.
  int continue_after_budget(ZRV2_s_node* /*node*/, ZRV2_ap_node* /*via*/) override { return 1; }

 private:
  void classify(ZRV2_g_node* g) {
    if (!is_neighbour_kind(g)) return;
    (is_support(g) ? support_neighbours_ : free_neighbours_).push_back(g);
  }

  nodes& cluster_;
  nodes& cluster_supports_;
  nodes& free_neighbours_;
  nodes& support_neighbours_;
};

// Type 1: only geometry without open freedom holds the cluster.
class ZRV2_dof_pairwise_full_support_finder : public ZRV2_dof_pairwise_support_finder {
 public:
  using ZRV2_dof_pairwise_support_finder::ZRV2_dof_pairwise_support_finder;
  bool is_support(ZRV2_g_node* g) const override { return !zrv2_has_open_freedom(g); }
};

// Type 2: also a free geometry of degrees-of-freedom class 1 whose angle is not under-defined.
class ZRV2_dof_pairwise_angle_support_finder : public ZRV2_dof_pairwise_support_finder {
 public:
  using ZRV2_dof_pairwise_support_finder::ZRV2_dof_pairwise_support_finder;
  bool is_support(ZRV2_g_node* g) const override {
    if (!zrv2_has_open_freedom(g)) return true;
    return g->dof_class() == 1 && g->underdefined_flags >= 0 && (g->underdefined_flags & ZRV_ANGLE_UNDERDEFINED) == 0;
  }
};

struct cluster_result {
  nodes cluster;
  nodes cluster_supports;
  nodes free_neighbours;
  nodes support_neighbours;
};

// The pairwise search: the supports of the node's cluster and those next to it, then those of each
// free neighbour of the cluster. The four cluster results are cached under every geometry of the
// cluster, in the variant's caches, so one cluster walk serves all its members.
class ZRV2_dof_pairwise_search : public ZRV2_dof_search {
 public:
  virtual int cluster_cache() const = 0;
  virtual int cluster_support_cache() const = 0;
  virtual int neighbour_cache() const = 0;
  virtual int neighbour_support_cache() const = 0;
  virtual std::unique_ptr<ZRV2_dof_pairwise_support_finder> make_support_finder(std::uint32_t* pool,
                                                                                cluster_result& r) const = 0;

  // The cluster of the node and the raw supports of the type: the supports inside and next to the
  // node's cluster, then those inside and next to the cluster of each free neighbour.
  void run(ZRV2_g_node* g, nodes& cluster, nodes& supports) override {
    cluster_result r;
    cluster_of(g, r);
    append_supports(r, supports);
    for (ZRV2_g_node* n : r.free_neighbours) collect_supports(n, supports, 0);
    cluster.insert(cluster.end(), r.cluster.begin(), r.cluster.end());
  }

  // One cluster walk; files the four results under every geometry of the cluster.
  void search_cluster(ZRV2_g_node* start, cluster_result& r) const {
    cluster_result met;
    {
      const std::unique_ptr<ZRV2_dof_pairwise_support_finder> finder = make_support_finder(zrv2_walk::pool_of(start), met);
      if (finder->is_support(start)) {
        met.cluster.push_back(start);
        met.cluster_supports.push_back(start);
        finder->release_mark();
      } else {
        start->search_recursive(finder.get(), nullptr, 1, 1);
      }
    }
    r.cluster = met.cluster;
    reduce(met.cluster_supports, r.cluster_supports);
    reduce(met.support_neighbours, r.support_neighbours);
    zrv2_chain_difference(met.free_neighbours, r.free_neighbours, r.cluster);
    store(start, cluster_cache(), r.cluster, r.cluster);
    store(start, cluster_support_cache(), r.cluster, r.cluster_supports);
    store(start, neighbour_cache(), r.cluster, r.free_neighbours);
    store(start, neighbour_support_cache(), r.cluster, r.support_neighbours);
  }

  // Appends the supports inside and next to the node's cluster; with a depth above 0 also those of
  // its free neighbours, one level less deep each time.
  void collect_supports(ZRV2_g_node* g, nodes& out, int depth) const {
    cluster_result r;
    cluster_of(g, r);
    append_supports(r, out);
    if (depth <= 0) return;
    for (ZRV2_g_node* n : r.free_neighbours) collect_supports(n, out, depth - 1);
  }

 private:
  // The node's cluster results from the caches, else from a new cluster walk. A node the caches
  // cannot answer for (one without an id is never filed) takes the walk's own results, so the step
  // never repeats.
  void cluster_of(ZRV2_g_node* g, cluster_result& r) const {
    if (lookup(g, cluster_support_cache(), r.cluster_supports) &&
        lookup(g, neighbour_support_cache(), r.support_neighbours)) {
      lookup(g, neighbour_cache(), r.free_neighbours);
      lookup(g, cluster_cache(), r.cluster);
      return;
    }
    r = cluster_result{};
    search_cluster(g, r);
  }
  static void append_supports(const cluster_result& r, nodes& out) {
    out.insert(out.end(), r.cluster_supports.begin(), r.cluster_supports.end());
    out.insert(out.end(), r.support_neighbours.begin(), r.support_neighbours.end());
  }
  static void reduce(const nodes& in, nodes& out) {
    nodes filtered;
    zrv2_filter_freedom_supports(in, filtered);
    zrv2_drop_line_pattern_instances(filtered, out);
  }
};

class ZRV2_dof_pairwise_full_search : public ZRV2_dof_pairwise_search {
 public:
  int result_cache() const override { return kFullResultCache; }
  int cluster_cache() const override { return 2; }
  int cluster_support_cache() const override { return 3; }
  int neighbour_cache() const override { return 4; }
  int neighbour_support_cache() const override { return 5; }
  std::unique_ptr<ZRV2_dof_pairwise_support_finder> make_support_finder(std::uint32_t* pool,
                                                                        cluster_result& r) const override {
    return std::make_unique<ZRV2_dof_pairwise_full_support_finder>(pool, r.cluster, r.cluster_supports,
                                                                   r.free_neighbours, r.support_neighbours);
  }
};

class ZRV2_dof_pairwise_angle_search : public ZRV2_dof_pairwise_search {
 public:
  int result_cache() const override { return kAngleResultCache; }
  int cluster_cache() const override { return 7; }
  int cluster_support_cache() const override { return 8; }
  int neighbour_cache() const override { return 9; }
  int neighbour_support_cache() const override { return 10; }
  std::unique_ptr<ZRV2_dof_pairwise_support_finder> make_support_finder(std::uint32_t* pool,
                                                                        cluster_result& r) const override {
    return std::make_unique<ZRV2_dof_pairwise_angle_support_finder>(pool, r.cluster, r.cluster_supports,
                                                                    r.free_neighbours, r.support_neighbours);
  }
};

// The search of a freedom type, or null for any other value.
std::unique_ptr<ZRV2_dof_search> make_dof_search(int type) {
  switch (type) {
    case kFreedomSingle:
      return std::make_unique<ZRV2_dof_single_search>();
    case kFreedomPairwiseFull:
      return std::make_unique<ZRV2_dof_pairwise_full_search>();
    case kFreedomPairwiseAngle:
      return std::make_unique<ZRV2_dof_pairwise_angle_search>();
    default:
      return nullptr;
  }
}

}  // namespace

bool zrv2_is_cluster_constraint(const ZRV2_d_node* d) {
  return d != nullptr && (d->kind == CONCENTRIC || d->kind == PARALLEL);
}

void zrv2_chain_difference(const nodes& chain, nodes& out, const nodes& other) {
  for (ZRV2_g_node* n : chain)
    if (std::find(other.begin(), other.end(), n) == other.end()) out.push_back(n);
}

void zrv2_sort_chain_by_id(const nodes& in, nodes& out) {
  // Ids are unique, so a stable sort gives the order of the heap drain.
  const std::size_t first = out.size();
  out.insert(out.end(), in.begin(), in.end());
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](ZRV2_g_node* a, ZRV2_g_node* b) { return a->get_id() < b->get_id(); });
}

void zrv2_append_own_nodes(const nodes& in, nodes& out) {
  for (ZRV2_g_node* g : in)
    if (!g->is_internal()) out.push_back(g);
}

void zrv2_filter_freedom_supports(const nodes& in, nodes& out) {
  const std::size_t first = out.size();
  for (ZRV2_g_node* n : in) {
    if (n == nullptr) continue;
    ZRV2_g_node* const o = n->get_original() != nullptr ? n->get_original() : n;
    if (o->is_internal() && !carries_active_transform_record(o)) continue;
    // The same node met twice is plainly the same support (a circle or a set has no test below).
    if (std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), o) != out.end()) continue;
    bool duplicate = false;
    frame fo;
    if ((o->kind() == kGKindPoint || o->kind() == kGKindLine) && read_frame(o, kSolvedPhase, fo)) {
      const tolerances t = tolerances_of(o);
      for (std::size_t i = first; i < out.size() && !duplicate; ++i) {
        ZRV2_g_node* const k = out[i];
        frame fk;
        if (o->kind() == kGKindPoint) {
          duplicate = is_point_like(k->kind()) && read_frame(k, kSolvedPhase, fk) &&
                      length(minus(fo.point, fk.point)) < 10.0 * t.size;
        } else {
          duplicate = k->kind() == kGKindLine && read_frame(k, kSolvedPhase, fk) &&
                      std::fabs(cross(unit(fo.direction), unit(fk.direction))) < t.angular;
        }
      }
    }
    if (!duplicate) out.push_back(o);
  }
}

namespace {

bool is_linear_pattern(ZRV2_g_node* p) {
  return p != nullptr && (p->kind() == kGKindLinearPattern || p->as_linear_pattern_node() != nullptr);
}

// Marks the line and every instance of a linear pattern reachable from it through identity links and
// PATTERN spokes. Every link counts: once the evaluation resolved a pattern's stars, the spokes' links
// at the instances are inactive, and a walk over active links alone would never leave the line.
void mark_linear_pattern_family(ZRV2_g_node* line, ZRV2_flag& mark) {
  ZRV2_inline_vector<ZRV2_g_node*> work;
  mark.mark(line);
  work.push_back(line);
  while (!work.empty()) {
    ZRV2_g_node* const g = work.back();
    work.pop_back();
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr) return;
      ZRV2_g_node* next = nullptr;
      if (zrv2_walk::is_identity(d)) {
        next = zrv2_walk::far_node(link);
      } else if (d->kind == PATTERN && is_linear_pattern(d->star_end_forward_2())) {
        next = d->get_star_other_end(g);
      }
      if (next == nullptr || mark.is_marked(next)) return;
      mark.mark(next);
      work.push_back(next);
    });
  }
}

}  // namespace

void zrv2_drop_line_pattern_instances(const nodes& in, nodes& out) {
  if (in.empty()) return;
  ZRV2_auto_reset_flag mark(in.front());
  for (ZRV2_g_node* n : in) {
    if (n->kind() != kGKindLine) {
      out.push_back(n);
      continue;
    }
    if (mark.bit() != 0 && mark.is_marked(n)) continue;
    out.push_back(n);
    if (mark.bit() != 0) mark_linear_pattern_family(n, mark);
  }
}

void zrv2_collect_freedom_supports(ZRV2_g_node* node, int type, nodes& out, nodes* cluster) {
  if (node == nullptr) return;
  const std::unique_ptr<ZRV2_dof_search> search = make_dof_search(type);
  if (search == nullptr) return;
  out.clear();
  const int result = search->result_cache();
  if (cluster == nullptr && lookup(node, result, out)) return;
  nodes walked;
  nodes raw;
  search->run(node, walked, raw);
  nodes filtered;
  zrv2_filter_freedom_supports(raw, filtered);
  zrv2_sort_chain_by_id(filtered, out);
  if (cluster != nullptr) {
    zrv2_append_own_nodes(walked, *cluster);
    return;
  }
  // Every own geometry of the walked cluster sees the same supports, so the result answers for all
  // of them.
  nodes keys;
  zrv2_append_own_nodes(walked, keys);
  store(node, result, keys, out);
}
