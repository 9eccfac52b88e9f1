// The support searches of the under-defined freedom enquiry (single and pairwise), their reductions
// and their per-system caches.

#include "auto/freedom_supports.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "auto/dof_cache.h"
#include "auto/freedom_geometry.h"
#include "auto/underdefined_dof_search.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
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

ZRV2_g_node* original_of(ZRV2_g_node* g) { return g->get_original() != nullptr ? g->get_original() : g; }

void* as_item(ZRV2_g_node* g) { return static_cast<void*>(static_cast<ZRV2_node*>(g)); }
ZRV2_g_node* from_item(void* item) { return item != nullptr ? static_cast<ZRV2_node*>(item)->as_g_node() : nullptr; }

// Nodes without an id (kit-internal geometry) are never filed: they would answer for each other.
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

// Appends the input to the output ordered by node id (equal ids keep their order).
void zrv2_sort_chain_by_id(const nodes& in, nodes& out) {
  const std::size_t first = out.size();
  out.insert(out.end(), in.begin(), in.end());
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](ZRV2_g_node* a, ZRV2_g_node* b) { return a->get_id() < b->get_id(); });
}

// Appends the own (not internal) nodes of the input, in order.
void zrv2_append_own_nodes(const nodes& in, nodes& out) {
  for (ZRV2_g_node* g : in)
    if (!g->is_internal()) out.push_back(g);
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

// The walk of the single search: from the node over every active constraint (and into the rigid set
// that holds a node, and from a set into its members) through geometry with open freedom; the first
// geometry without it on each path is a support. The start is not part of its cluster. Each node is
// visited once, so the walk ends on any graph. Both chains are borrowed from the caller.
class ZRV2_dof_single_support_finder {
 public:
  ZRV2_dof_single_support_finder(nodes& cluster, nodes& supports) : cluster_(cluster), supports_(supports) {}

  void search(ZRV2_g_node* start) {
    seen_.insert(start);
    work_.push_back(start);
    while (!work_.empty()) {
      ZRV2_g_node* const g = work_.back();
      work_.pop_back();
      if (g != start) cluster_.push_back(g);
      visit(g->containing_set(0));
      // A rigid body carries its members: a member held in place holds the others.
      if (g->kind() == kGKindSet) {
        if (ZRV2_node_list* const members = g->member_list(); members != nullptr && members->head != nullptr) {
          ZRV2_node* m = members->head;
          for (int remaining = members->count(); remaining > 0 && m != nullptr; --remaining) {
            visit(m->as_g_node());
            m = m->next;
            if (m == members->head) break;
          }
        }
      }
      zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
        if (!link->is_active()) return;
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d == nullptr) return;
        visit(d->first_end_node());
        visit(d->second_end_node());
        visit(d->star_end_forward());
      });
    }
  }

 private:
  // A free geometry is walked on; one without open freedom (taken by the node it stands for) is a
  // support.
  void visit(ZRV2_g_node* g) {
    if (g == nullptr || !seen_.insert(g).second) return;
    if (zrv2_has_open_freedom(g)) {
      work_.push_back(g);
      return;
    }
    ZRV2_g_node* const original = original_of(g);
    if (original != g && zrv2_has_open_freedom(original)) {
      if (seen_.insert(original).second) work_.push_back(original);
      return;
    }
    if (std::find(supports_.begin(), supports_.end(), original) == supports_.end()) supports_.push_back(original);
  }

  nodes& cluster_;
  nodes& supports_;
  std::unordered_set<ZRV2_g_node*> seen_;
  nodes work_;
};

class ZRV2_dof_single_search : public ZRV2_dof_search {
 public:
  int result_cache() const override { return kSingleResultCache; }
  void run(ZRV2_g_node* g, nodes& cluster, nodes& supports) override {
    ZRV2_dof_single_support_finder(cluster, supports).search(g);
  }
};

// ---- Pairwise searches ----

// The walk of a pairwise search: the cluster of a node (geometry tied to it by CONCENTRIC and
// PARALLEL constraints whose end links are not both inactive), the supports inside it and the
// geometries met beside it (the far ends of every other constraint, through star nodes to the
// spokes' ends), sorted into support and free neighbours. What counts as a support is the
// variant's. The four chains are borrowed from the caller; each node is walked once.
class ZRV2_dof_pairwise_support_finder {
 public:
  ZRV2_dof_pairwise_support_finder(nodes& cluster, nodes& cluster_supports, nodes& free_neighbours,
                                   nodes& support_neighbours)
      : cluster_(cluster),
        cluster_supports_(cluster_supports),
        free_neighbours_(free_neighbours),
        support_neighbours_(support_neighbours) {}
  virtual ~ZRV2_dof_pairwise_support_finder() = default;

  virtual bool is_support(ZRV2_g_node* g) const = 0;

  void search(ZRV2_g_node* start) {
    if (is_support(start)) {
      cluster_.push_back(start);
      cluster_supports_.push_back(start);
      return;
    }
    std::unordered_set<ZRV2_g_node*> seen{start};
    nodes work{start};
    while (!work.empty()) {
      ZRV2_g_node* const g = work.back();
      work.pop_back();
      if (is_support(g)) {
        cluster_supports_.push_back(g);
        continue;
      }
      cluster_.push_back(g);
      zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d == nullptr || zrv2_walk::both_links_inactive(link)) return;
        ZRV2_g_node* const far = zrv2_walk::far_node(link);
        if (far == nullptr || far == g) return;
        if (d->kind == CONCENTRIC || d->kind == PARALLEL) {
          if (seen.insert(far).second) work.push_back(far);
          return;
        }
        if (far->kind() == kGKindStarNode) {
          // The far ends of the star's spokes, other than the node being visited.
          int spokes = 0;
          zrv2_walk::for_all_links(far->end_links, [&](ZRV2_h_node* spoke) {
            if (spokes++ >= 3) return;
            ZRV2_g_node* const end = zrv2_walk::far_node(spoke);
            if (end != nullptr && end != g && end != far && classified_kind(end)) classify(end);
          });
          return;
        }
        if (classified_kind(far)) classify(far);
      });
    }
  }

 private:
  static bool classified_kind(ZRV2_g_node* g) {
    const int kind = g->kind();
    return kind == kGKindPoint || kind == kGKindLine || kind == kGKindCircle || kind == kGKindFixedRadiusCircle ||
           is_line_like(kind) || is_curve_like(g);
  }
  void classify(ZRV2_g_node* g) { (is_support(g) ? support_neighbours_ : free_neighbours_).push_back(g); }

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
// free neighbour of the cluster. The four cluster results are cached per node, under every
// geometry of the cluster, in the variant's caches.
class ZRV2_dof_pairwise_search : public ZRV2_dof_search {
 public:
  virtual int cluster_cache() const = 0;
  virtual int cluster_support_cache() const = 0;
  virtual int neighbour_cache() const = 0;
  virtual int neighbour_support_cache() const = 0;
  virtual std::unique_ptr<ZRV2_dof_pairwise_support_finder> make_support_finder(cluster_result& r) const = 0;

  // The cluster of the node and the raw supports of the type.
  void run(ZRV2_g_node* g, nodes& cluster, nodes& supports) override {
    nodes neighbours;
    if (lookup(g, cluster_support_cache(), supports) && lookup(g, neighbour_support_cache(), supports) &&
        lookup(g, neighbour_cache(), neighbours)) {
      for (ZRV2_g_node* n : neighbours) collect_supports(n, supports, 0);
    } else {
      const cluster_result r = search_cluster(g);
      append_cluster_supports(r, supports);
      for (ZRV2_g_node* n : r.free_neighbours) collect_supports(n, supports, 0);
      cluster.insert(cluster.end(), r.cluster.begin(), r.cluster.end());
      return;
    }
    if (!lookup(g, cluster_cache(), cluster)) cluster.push_back(g);
  }

  // One cluster walk; files the four results under every geometry of the cluster.
  cluster_result search_cluster(ZRV2_g_node* start) const {
    cluster_result met;
    make_support_finder(met)->search(start);
    cluster_result r;
    r.cluster = met.cluster;
    reduce(met.cluster_supports, r.cluster_supports);
    reduce(met.support_neighbours, r.support_neighbours);
    for (ZRV2_g_node* n : met.free_neighbours) {
      if (std::find(r.cluster.begin(), r.cluster.end(), n) != r.cluster.end()) continue;
      if (std::find(r.free_neighbours.begin(), r.free_neighbours.end(), n) != r.free_neighbours.end()) continue;
      r.free_neighbours.push_back(n);
    }
    store(start, cluster_cache(), r.cluster, r.cluster);
    store(start, cluster_support_cache(), r.cluster, r.cluster_supports);
    store(start, neighbour_cache(), r.cluster, r.free_neighbours);
    store(start, neighbour_support_cache(), r.cluster, r.support_neighbours);
    return r;
  }

  // Appends the supports inside and next to the node's cluster; with a depth above 0 also those of
  // its free neighbours, one level less deep each time. A node that the caches cannot answer for is
  // searched once and that search's own result is used, so the step never repeats.
  void collect_supports(ZRV2_g_node* g, nodes& out, int depth) const {
    nodes found;
    nodes neighbours;
    if (lookup(g, cluster_support_cache(), found) && lookup(g, neighbour_support_cache(), found) &&
        lookup(g, neighbour_cache(), neighbours)) {
      out.insert(out.end(), found.begin(), found.end());
    } else {
      const cluster_result r = search_cluster(g);
      append_cluster_supports(r, out);
      neighbours = r.free_neighbours;
    }
    if (depth <= 0) return;
    for (ZRV2_g_node* n : neighbours) collect_supports(n, out, depth - 1);
  }

 private:
  static void append_cluster_supports(const cluster_result& r, nodes& out) {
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
  std::unique_ptr<ZRV2_dof_pairwise_support_finder> make_support_finder(cluster_result& r) const override {
    return std::make_unique<ZRV2_dof_pairwise_full_support_finder>(r.cluster, r.cluster_supports, r.free_neighbours,
                                                                   r.support_neighbours);
  }
};

class ZRV2_dof_pairwise_angle_search : public ZRV2_dof_pairwise_search {
 public:
  int result_cache() const override { return kAngleResultCache; }
  int cluster_cache() const override { return 7; }
  int cluster_support_cache() const override { return 8; }
  int neighbour_cache() const override { return 9; }
  int neighbour_support_cache() const override { return 10; }
  std::unique_ptr<ZRV2_dof_pairwise_support_finder> make_support_finder(cluster_result& r) const override {
    return std::make_unique<ZRV2_dof_pairwise_angle_support_finder>(r.cluster, r.cluster_supports, r.free_neighbours,
                                                                    r.support_neighbours);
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

void zrv2_filter_freedom_supports(const nodes& in, nodes& out) {
  const std::size_t first = out.size();
  for (ZRV2_g_node* n : in) {
    if (n == nullptr) continue;
    ZRV2_g_node* const o = original_of(n);
    if (o->is_internal()) continue;
    if (std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), o) != out.end()) continue;
    frame fo;
    if (!read_frame(o, kSolvedPhase, fo)) continue;
    const tolerances t = tolerances_of(o);
    bool duplicate = false;
    for (std::size_t i = first; i < out.size() && !duplicate; ++i) {
      ZRV2_g_node* const k = out[i];
      frame fk;
      if (!read_frame(k, kSolvedPhase, fk)) continue;
      if (o->kind() == kGKindPoint && is_point_like(k->kind()) && length(minus(fo.point, fk.point)) < 10.0 * t.size)
        duplicate = true;
      if (o->kind() == kGKindLine && k->kind() == kGKindLine &&
          std::fabs(cross(unit(fo.direction), unit(fk.direction))) < t.angular)
        duplicate = true;
    }
    if (!duplicate) out.push_back(o);
  }
}

void zrv2_drop_line_pattern_instances(const nodes& in, nodes& out) {
  if (in.empty()) return;
  ZRV2_auto_reset_flag mark(in.front());
  std::unordered_set<ZRV2_g_node*> taken;
  for (ZRV2_g_node* n : in) {
    if (n->kind() != kGKindLine) {
      out.push_back(n);
      continue;
    }
    if (taken.count(n) != 0 || (mark.bit() != 0 && mark.is_marked(n))) continue;
    out.push_back(n);
    taken.insert(n);
    if (mark.bit() == 0) continue;
    // The instances of every linear pattern reachable from the line go with it.
    ZRV2_stack<ZRV2_g_node> instances;
    n->collect_pattern_instances(instances, nullptr, mark, 1, 0, nullptr);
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
  // Every geometry of the walked cluster sees the same supports, so the result answers for all of
  // them; a start without open freedom would be a support of the others, so it answers for itself.
  nodes keys;
  keys.push_back(node);
  if (type != kFreedomSingle || zrv2_has_open_freedom(node)) zrv2_append_own_nodes(walked, keys);
  store(node, result, keys, out);
}
