#include "prune/cluster_memo.h"

#include <algorithm>
#include <functional>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/link_cut_count.h"

namespace {

// The memo of the running thread's innermost pass.
thread_local ZRV2_cluster_memo* running_memo = nullptr;

// Fixed public geometry ends a cluster walk: it belongs to every cluster that reaches it.
bool stops_walk(ZRV2_g_node* g) { return !zrv2_is_internal_kind(g->kind()) && g->is_fixed(); }

std::int32_t total_links(ZRV2_g_node* g) { return g->end_links != nullptr ? g->end_links->total_count : -1; }
std::int32_t active_links(ZRV2_g_node* g) { return g->end_links != nullptr ? g->end_links->active_count : -1; }

// Clusters of fewer members are walked at every join test, never gathered.
constexpr std::size_t kFewestGatheredMembers = 8;

// Room the first collected cluster reserves in a storage.
constexpr std::size_t kFirstMembers = 16;
constexpr std::size_t kFirstClusters = 4;

}  // namespace

ZRV2_cluster_memo::ZRV2_cluster_memo(ZRV2_idimension_system* system, ZRV2_cluster_memo_storage* kept)
    : system_(system), outer_(running_memo), store_(&own_) {
  if (kept != nullptr && !kept->in_use) {
    kept->clear();
    kept->in_use = true;
    store_ = kept;
  }
  running_memo = this;
}

ZRV2_cluster_memo::~ZRV2_cluster_memo() {
  running_memo = outer_;
  if (store_ != &own_) store_->in_use = false;
}

ZRV2_cluster_memo* ZRV2_cluster_memo::running_for(ZRV2_idimension_system* system) {
  ZRV2_cluster_memo* const memo = running_memo;
  return memo != nullptr && system != nullptr && memo->system_ == system ? memo : nullptr;
}

void ZRV2_cluster_memo::forget_running() {
  for (ZRV2_cluster_memo* memo = running_memo; memo != nullptr; memo = memo->outer_) memo->forget_all();
}

void ZRV2_cluster_memo::forget_all() {
  store_->clear();
  collected_ = 0;
}

bool ZRV2_cluster_memo::still_valid(const cluster& c) const {
  for (std::size_t i = c.first; i < c.first + c.count; ++i) {
    const member& m = store_->members[i];
    if (total_links(m.node) != m.total || active_links(m.node) != m.active || m.node->is_fixed() != m.fixed)
      return false;
  }
  return true;
}

int ZRV2_cluster_memo::cluster_index(ZRV2_g_node* g) {
  if (g == nullptr || stops_walk(g)) return -1;
  if (const int* const known = store_->cluster_of.find(g); known != nullptr) {
    const int index = *known;
    if (still_valid(store_->clusters[static_cast<std::size_t>(index)])) return index;
    forget_all();
  }
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(g));
  if (!zrv2_walk::usable(mark)) return -1;
  ZRV2_stack<ZRV2_g_node> found;
  g->collect_linked_group(mark, found);
  // The first cluster of a storage makes room for a small sketch's records at once.
  if (store_->members.capacity() == 0) {
    store_->members.reserve(kFirstMembers);
    store_->clusters.reserve(kFirstClusters);
  }
  const int index = static_cast<int>(store_->clusters.size());
  cluster c;
  c.first = store_->members.size();
  c.count = found.count();
  for (std::size_t i = 0; i < found.count(); ++i) {
    ZRV2_g_node* const m = found.at(i);
    const bool fixed = m->is_fixed();
    store_->members.push_back({m, total_links(m), active_links(m), fixed});
    if (fixed) c.anchored = true;
    if (!stops_walk(m)) store_->cluster_of.assign(m, index);
  }
  store_->clusters.push_back(c);
  ++collected_;
  return index;
}

bool ZRV2_cluster_memo::holds(int index, ZRV2_g_node* g) const {
  if (!stops_walk(g)) {
    const int* const known = store_->cluster_of.find(g);
    return known != nullptr && *known == index;
  }
  const cluster& c = store_->clusters[static_cast<std::size_t>(index)];
  for (std::size_t i = c.first; i < c.first + c.count; ++i)
    if (store_->members[i].node == g) return true;
  return false;
}

bool ZRV2_cluster_memo::gather_exits(int index) {
  const cluster& c = store_->clusters[static_cast<std::size_t>(index)];
  // Without a kit context no link generation tells a link made or activated: walked every time.
  const ZRV2_manager_globals* const ctx = store_->members[c.first].node->context;
  if (ctx == nullptr) return false;
  const std::uint64_t generation = ctx->link_generation;
  const std::uint64_t cuts = zrv2_link_cut_count();
  // Exits gathered under another link generation or cut count may name links that changed: the
  // records of every cluster stop counting, and their room goes.
  if (generation != store_->exits_generation || cuts != store_->exits_cuts) {
    store_->exits.clear();
    store_->exits_generation = generation;
    store_->exits_cuts = cuts;
  }
  std::vector<ZRV2_cluster_memo_storage::exit_record>& records = store_->exit_records;
  if (records.size() <= static_cast<std::size_t>(index)) records.resize(store_->clusters.size());
  ZRV2_cluster_memo_storage::exit_record& r = records[static_cast<std::size_t>(index)];
  if (r.state == ZRV2_cluster_memo_storage::kExitsUnknown || r.generation != generation || r.cuts != cuts) {
    // The first test under these links walks; gathering pays only for a cluster tested again.
    r.state = ZRV2_cluster_memo_storage::kExitsTested;
    r.generation = generation;
    r.cuts = cuts;
    return false;
  }
  if (r.state != ZRV2_cluster_memo_storage::kExitsTested) return r.state == ZRV2_cluster_memo_storage::kExitsKept;
  std::vector<ZRV2_g_node*>& exits = store_->exits;
  const std::size_t first = exits.size();
  bool spoke = false;
  for (std::size_t i = c.first; i < c.first + c.count && !spoke; ++i)
    zrv2_walk::for_active_links(store_->members[i].node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (spoke || d == nullptr) return;
      if (d->as_star_d_node() != nullptr) {
        spoke = true;
        return;
      }
      if (d->is_angular() != 0) return;
      if (ZRV2_g_node* const y = zrv2_walk::far_node(link)) exits.push_back(y);
    });
  if (spoke) {
    exits.resize(first);
    r.state = ZRV2_cluster_memo_storage::kExitsWalked;
    return false;
  }
  const auto begin = exits.begin() + static_cast<std::ptrdiff_t>(first);
  std::sort(begin, exits.end(), std::less<ZRV2_g_node*>());
  exits.erase(std::unique(begin, exits.end()), exits.end());
  r.first = first;
  r.count = exits.size() - first;
  r.state = ZRV2_cluster_memo_storage::kExitsKept;
  return true;
}

bool ZRV2_cluster_memo::joined(int first, int second) {
  const std::uint64_t key =
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32) | static_cast<std::uint32_t>(second);
  if (const bool* const known = store_->joined.find(key); known != nullptr) return *known;
  bool any = false;
  // A small cluster is walked: its walk costs less than the records.
  if (store_->clusters[static_cast<std::size_t>(first)].count >= kFewestGatheredMembers && gather_exits(first)) {
    const ZRV2_cluster_memo_storage::exit_record& r = store_->exit_records[static_cast<std::size_t>(first)];
    const cluster& s = store_->clusters[static_cast<std::size_t>(second)];
    const auto begin = store_->exits.cbegin() + static_cast<std::ptrdiff_t>(r.first);
    const auto end = begin + static_cast<std::ptrdiff_t>(r.count);
    // Every node the second cluster holds is one of its members: either side finds the same nodes.
    if (r.count <= s.count) {
      for (auto y = begin; y != end && !any; ++y) any = holds(second, *y);
    } else {
      for (std::size_t i = s.first; i < s.first + s.count && !any; ++i) {
        ZRV2_g_node* const m = store_->members[i].node;
        any = std::binary_search(begin, end, m, std::less<ZRV2_g_node*>()) && holds(second, m);
      }
    }
  } else {
    const cluster& c = store_->clusters[static_cast<std::size_t>(first)];
    for (std::size_t i = c.first; i < c.first + c.count; ++i) {
      ZRV2_g_node* const x = store_->members[i].node;
      if (any) break;
      zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* link) {
        if (any) return;
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d == nullptr || d->is_angular() != 0) return;
        ZRV2_g_node* const y = zrv2_walk::far_node(link);
        if (y != nullptr && holds(second, y)) any = true;
      });
    }
  }
  store_->joined.assign(key, any);
  return any;
}

bool ZRV2_cluster_memo::answer_unjoined(ZRV2_g_node* own_1, ZRV2_g_node* own_2, ZRV2_g_node* partner_1,
                                        ZRV2_g_node* partner_2, bool* anchored) {
  if (own_1 == nullptr || own_2 == nullptr || anchored == nullptr) return false;
  // A walk that stops at an owner fixed in place cannot be told from one that never reaches it.
  if (stops_walk(own_1) || stops_walk(own_2)) return false;
  const int first = cluster_index(partner_1);
  if (first < 0) return false;
  const int second = cluster_index(partner_2);
  // Collecting the second may have found the first out of date and forgotten it.
  if (second < 0 || !holds(first, partner_1)) return false;
  // An owner inside its partner's cluster would have cut the walk there.
  if (holds(first, own_1) || holds(second, own_2)) return false;
  if (joined(first, second)) return false;
  *anchored = store_->clusters[static_cast<std::size_t>(first)].anchored &&
              store_->clusters[static_cast<std::size_t>(second)].anchored;
  return true;
}
