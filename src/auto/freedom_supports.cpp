// The support searches of the under-defined freedom enquiry (single and pairwise), their reductions
// and their per-system caches.

#include "auto/freedom_supports.h"

#include <algorithm>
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

ZRV2_dof_cache* cache_of(ZRV2_g_node* g, int number) {
  return zrv2_dof_cache_of_system(g->dimension_system(), number);
}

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

void sort_by_id(nodes& list) {
  std::stable_sort(list.begin(), list.end(), [](ZRV2_g_node* a, ZRV2_g_node* b) { return a->get_id() < b->get_id(); });
}

void append_own(const nodes& in, nodes& out) {
  for (ZRV2_g_node* g : in)
    if (!g->is_internal()) out.push_back(g);
}

// ---- Single search ----

// From the node over every active constraint (and into the rigid set that holds a node, and from a
// set into its members) through geometry with open freedom; the first geometry without it on each
// path is a support. The start is not part of its cluster.
void single_search(ZRV2_g_node* start, nodes& cluster, nodes& supports) {
  std::unordered_set<ZRV2_g_node*> seen{start};
  nodes work{start};
  auto reach = [&](ZRV2_g_node* g) {
    if (g == nullptr || !seen.insert(g).second) return;
    if (zrv2_has_open_freedom(g)) {
      work.push_back(g);
      return;
    }
    ZRV2_g_node* const original = original_of(g);
    if (original != g && zrv2_has_open_freedom(original)) {
      if (seen.insert(original).second) work.push_back(original);
      return;
    }
    if (std::find(supports.begin(), supports.end(), original) == supports.end()) supports.push_back(original);
  };
  while (!work.empty()) {
    ZRV2_g_node* const g = work.back();
    work.pop_back();
    if (g != start) cluster.push_back(g);
    reach(g->containing_set(0));
    // A rigid body carries its members: a member held in place holds the others.
    if (g->kind() == kGKindSet) {
      if (ZRV2_node_list* const members = g->member_list(); members != nullptr && members->head != nullptr) {
        ZRV2_node* m = members->head;
        for (int remaining = members->count(); remaining > 0 && m != nullptr; --remaining) {
          reach(m->as_g_node());
          m = m->next;
          if (m == members->head) break;
        }
      }
    }
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      if (!link->is_active()) return;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr) return;
      reach(d->first_end_node());
      reach(d->second_end_node());
      reach(d->star_end_forward());
    });
  }
}

// ---- Pairwise searches ----

struct cluster_result {
  nodes cluster;
  nodes cluster_supports;
  nodes free_neighbours;
  nodes support_neighbours;
};

class pairwise_search {
 public:
  explicit pairwise_search(int type) : type_(type), base_(type == kFreedomPairwiseFull ? 1 : 6) {}

  int result_cache() const { return base_; }

  // A support: no open freedom; for the angle search also a direction-carrying geometry whose angle
  // is not under-defined.
  bool is_support(ZRV2_g_node* g) const {
    if (!zrv2_has_open_freedom(g)) return true;
    if (type_ != kFreedomPairwiseAngle) return false;
    return g->dof_class() == 1 && g->underdefined_flags >= 0 && (g->underdefined_flags & ZRV_ANGLE_UNDERDEFINED) == 0;
  }

  // The cluster of the node and the raw supports of the type.
  void run(ZRV2_g_node* g, nodes& cluster, nodes& supports) {
    nodes neighbours;
    if (lookup(g, base_ + 2, supports) && lookup(g, base_ + 4, supports) && lookup(g, base_ + 3, neighbours)) {
      for (ZRV2_g_node* n : neighbours) collect_supports(n, supports, 0);
    } else {
      const cluster_result r = search_cluster(g);
      append_cluster_supports(r, supports);
      for (ZRV2_g_node* n : r.free_neighbours) collect_supports(n, supports, 0);
      cluster.insert(cluster.end(), r.cluster.begin(), r.cluster.end());
      return;
    }
    if (!lookup(g, base_ + 1, cluster)) cluster.push_back(g);
  }

 private:
  static void append_cluster_supports(const cluster_result& r, nodes& out) {
    out.insert(out.end(), r.cluster_supports.begin(), r.cluster_supports.end());
    out.insert(out.end(), r.support_neighbours.begin(), r.support_neighbours.end());
  }

  // The supports inside and next to the node's cluster; with a depth above 0 also those of its free
  // neighbours. A node that the caches cannot answer for is searched once, and that search's own
  // result is used, so the step never repeats.
  void collect_supports(ZRV2_g_node* g, nodes& out, int depth) {
    nodes found;
    nodes neighbours;
    if (lookup(g, base_ + 2, found) && lookup(g, base_ + 4, found) && lookup(g, base_ + 3, neighbours)) {
      out.insert(out.end(), found.begin(), found.end());
    } else {
      const cluster_result r = search_cluster(g);
      append_cluster_supports(r, out);
      neighbours = r.free_neighbours;
    }
    if (depth <= 0) return;
    for (ZRV2_g_node* n : neighbours) collect_supports(n, out, depth - 1);
  }

  // Classifies a geometry met beside the cluster: a support neighbour or a free neighbour.
  void classify(ZRV2_g_node* g, cluster_result& r) const {
    if (g == nullptr) return;
    if (is_support(g)) {
      r.support_neighbours.push_back(g);
    } else {
      r.free_neighbours.push_back(g);
    }
  }

  static bool classified_kind(ZRV2_g_node* g) {
    const int kind = g->kind();
    return kind == kGKindPoint || kind == kGKindLine || kind == kGKindCircle || kind == kGKindFixedRadiusCircle ||
           is_line_like(kind) || is_curve_like(g);
  }

  // One cluster walk: over CONCENTRIC and PARALLEL constraints whose end links are not both
  // inactive; the far end of any other constraint is classified as a neighbour. Files the four
  // results under every geometry of the cluster.
  cluster_result search_cluster(ZRV2_g_node* start) {
    cluster_result r;
    nodes raw_supports;
    nodes raw_neighbours;
    nodes free_neighbours;
    cluster_result met;
    if (is_support(start)) {
      r.cluster.push_back(start);
      raw_supports.push_back(start);
    } else {
      std::unordered_set<ZRV2_g_node*> seen{start};
      nodes work{start};
      while (!work.empty()) {
        ZRV2_g_node* const g = work.back();
        work.pop_back();
        if (is_support(g)) {
          raw_supports.push_back(g);
          continue;
        }
        r.cluster.push_back(g);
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
              if (end != nullptr && end != g && end != far && classified_kind(end)) classify(end, met);
            });
            return;
          }
          if (classified_kind(far)) classify(far, met);
        });
      }
    }
    zrv2_filter_reduce(raw_supports, r.cluster_supports);
    zrv2_filter_reduce(met.support_neighbours, r.support_neighbours);
    for (ZRV2_g_node* n : met.free_neighbours) {
      if (std::find(r.cluster.begin(), r.cluster.end(), n) != r.cluster.end()) continue;
      if (std::find(r.free_neighbours.begin(), r.free_neighbours.end(), n) != r.free_neighbours.end()) continue;
      r.free_neighbours.push_back(n);
    }
    store(start, base_ + 1, r.cluster, r.cluster);
    store(start, base_ + 2, r.cluster, r.cluster_supports);
    store(start, base_ + 3, r.cluster, r.free_neighbours);
    store(start, base_ + 4, r.cluster, r.support_neighbours);
    return r;
  }

  static void zrv2_filter_reduce(const nodes& in, nodes& out) {
    nodes filtered;
    zrv2_filter_freedom_supports(in, filtered);
    zrv2_drop_line_pattern_instances(filtered, out);
  }

  int type_;
  int base_;  // the result cache; the cluster caches follow it
};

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
  if (type != kFreedomSingle && type != kFreedomPairwiseFull && type != kFreedomPairwiseAngle) return;
  out.clear();
  const int result = type == kFreedomSingle ? kSingleResultCache
                                            : (type == kFreedomPairwiseFull ? kFullResultCache : kAngleResultCache);
  if (cluster == nullptr && lookup(node, result, out)) return;
  nodes walked;
  nodes raw;
  if (type == kFreedomSingle) {
    single_search(node, walked, raw);
  } else {
    pairwise_search(type).run(node, walked, raw);
  }
  nodes filtered;
  zrv2_filter_freedom_supports(raw, filtered);
  sort_by_id(filtered);
  out = filtered;
  if (cluster != nullptr) {
    append_own(walked, *cluster);
    return;
  }
  // Every geometry of the walked cluster sees the same supports, so the result answers for all of
  // them; a start without open freedom would be a support of the others, so it answers for itself.
  nodes keys;
  keys.push_back(node);
  if (type != kFreedomSingle || zrv2_has_open_freedom(node)) append_own(walked, keys);
  store(node, result, keys, out);
}
