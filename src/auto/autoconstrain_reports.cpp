// The reports of automatic constraining. A proposal of COINCIDENT, PERPENDICULAR, TANGENT,
// SYMMETRIC or NORMAL is reported at once and may be adopted by the application from inside the
// callback; accepted proposals of the class kinds are gathered after the trial into classes of
// equivalent geometry, each reported once through automatic_class.

#include <algorithm>
#include <numeric>
#include <vector>

#include "auto/autocon_request.h"
#include "auto/autoconstrain.h"
#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kArrayPriority = 2;

using zrv2_node_reads::geometry_of;

// The node a trial node's end stands for: an evaluation may have attached the end to a copy.
ZRV2_g_node* original_of(ZRV2_g_node* g) {
  ZRV2_g_node* const o = g != nullptr ? g->get_original() : nullptr;
  return o != nullptr ? o : g;
}

void* handle_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = geometry_of(g);
  return geometry != nullptr ? geometry->application_handle() : nullptr;
}

// Union-find over indices; the smaller root is kept.
struct components {
  explicit components(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), std::size_t{0}); }
  std::size_t find(std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
  std::vector<std::size_t> parent;
};

int class_number(ZRV2_g_node* g, int kind) {
  switch (kind) {
    case IDENTICAL:
      return g->identity_class > 0 ? g->identity_class : 0;
    case CONCENTRIC:
      return g->location_class;
    case PARALLEL:
      return g->direction_class;
    case EQUAL_RADIUS:
      return g->radius_class;
    default:
      return 0;
  }
}

// One class of equivalent geometry met in a class report, its first member first.
class ZRV2_auto_equivalence_class {
 public:
  explicit ZRV2_auto_equivalence_class(ZRV2_g_node* first) : members{first} {}
  virtual ~ZRV2_auto_equivalence_class() = default;

  // Members in descending priority (count minus the index in the priority array, 0 when absent),
  // equal priorities keeping their order; nothing without a priority array.
  void order_by_priority(ZRV2_g_node* const* priority, int count) {
    if (priority == nullptr || count <= 0) return;
    auto rank = [&](ZRV2_g_node* g) {
      for (int i = 0; i < count; ++i)
        if (priority[i] == g) return count - i;
      return 0;
    };
    std::stable_sort(members.begin(), members.end(), [&](ZRV2_g_node* x, ZRV2_g_node* y) { return rank(x) > rank(y); });
  }

  // Reports the class through automatic_class with the members' application pointers (IDENTICAL
  // is reported as COINCIDENT).
  virtual void report_class(int kind, ZRV2_manager_globals* context) {
    std::vector<void*> handles;
    handles.reserve(members.size());
    for (ZRV2_g_node* g : members) handles.push_back(handle_of(g));
    ZRV_automatic_class(kind == IDENTICAL ? COINCIDENT : kind, static_cast<int>(members.size()), members.data(),
                        handles.data(), context);
  }

  std::vector<ZRV2_g_node*> members;
};

// One class of geometry pairs at equal distances, its first pair first.
class ZRV2_autocon_pair_class {
 public:
  // Reports the pairs, first and second geometry of each pair after pair, as one EQUAL_DISTANCE
  // class.
  void report_class(ZRV2_manager_globals* context) {
    std::vector<ZRV2_g_node*> nodes;
    for (const auto& p : pairs) {
      nodes.push_back(p.first);
      nodes.push_back(p.second);
    }
    std::vector<void*> handles;
    for (ZRV2_g_node* g : nodes) handles.push_back(handle_of(g));
    ZRV_automatic_class(EQUAL_DISTANCE, static_cast<int>(nodes.size()), nodes.data(), handles.data(), context);
  }

  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs;
};

}  // namespace

void ZRV2_autocon_run::report_constraint(ZRV2_d_node* d) {
  if (d == nullptr) return;
  ZRV2_solve_state& state = system->statistics.solve_state;
  const int saved = state.phase;
  state.set_phase(0);
  ZRV2_dimension_data* const data = d->dimension_data();
  ZRV2_dimension* const holder = data != nullptr ? data->value_holder() : nullptr;
  ZRV2_g_node* const a = original_of(d->first_end_node());
  ZRV2_g_node* const b = original_of(d->second_end_node());
  if (holder != nullptr) {
    if (d->kind == SYMMETRIC) {
      ZRV2_g_node* const axis = original_of(d->star_end_forward());
      holder->report_automatic_constraint3(a, b, axis, geometry_of(a), geometry_of(b), geometry_of(axis));
    } else {
      holder->report_automatic_constraint(a, b, geometry_of(a), geometry_of(b));
    }
  }
  state.set_phase(saved);
}

void ZRV2_autocon_run::report_classes() {
  if (accepted_class_trials.empty()) return;
  // The geometries joined by the accepted trial nodes, each once, in the order met.
  std::vector<ZRV2_g_node*> nodes;
  std::vector<std::pair<std::size_t, std::size_t>> joins;
  auto index_of = [&nodes](ZRV2_g_node* g) {
    const auto it = std::find(nodes.begin(), nodes.end(), g);
    if (it != nodes.end()) return static_cast<std::size_t>(it - nodes.begin());
    nodes.push_back(g);
    return nodes.size() - 1;
  };
  for (ZRV2_d_node* d : accepted_class_trials) {
    ZRV2_g_node* const a = original_of(d->first_end_node());
    ZRV2_g_node* const b = original_of(d->second_end_node());
    if (a == nullptr || b == nullptr) continue;
    joins.emplace_back(index_of(a), index_of(b));
  }
  drop_caches();
  std::vector<ZRV2_d_node*> trials;
  trials.swap(accepted_class_trials);
  for (ZRV2_d_node* d : trials) erase_trial(d);

  // Classes: geometry joined by an accepted proposal, or sharing the kind's class number.
  components classes(nodes.size());
  for (const auto& j : joins) classes.join(j.first, j.second);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    for (std::size_t k = i + 1; k < nodes.size(); ++k) {
      const int ci = class_number(nodes[i], kind);
      if (ci != 0 && ci == class_number(nodes[k], kind)) classes.join(i, k);
    }
  ZRV2_g_node* const* priority = request.nodes[kArrayPriority];
  int priority_count = request.counts[kArrayPriority];
  if (!constrain_to.empty()) {
    priority = constrain_to.data();
    priority_count = static_cast<int>(constrain_to.size());
  }
  // The classes are walked from the last geometry collected to the first: the last collected of a
  // class opens it and the others join in that order.
  std::vector<char> taken(nodes.size(), 0);
  for (std::size_t opener = nodes.size(); opener-- > 0;) {
    if (taken[opener] != 0) continue;
    taken[opener] = 1;
    const std::size_t root = classes.find(opener);
    ZRV2_auto_equivalence_class one(nodes[opener]);
    for (std::size_t i = opener; i-- > 0;)
      if (taken[i] == 0 && classes.find(i) == root) {
        taken[i] = 1;
        one.members.push_back(nodes[i]);
      }
    if (one.members.size() < 2) continue;
    one.order_by_priority(priority, priority_count);
    one.report_class(kind, system->context());
  }
}

void ZRV2_autocon_run::report_equal_distance_classes() {
  if (accepted_class_trials.empty()) return;
  // Each accepted trial node joins the pair of its ends with its second pair.
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs;
  std::vector<std::pair<std::size_t, std::size_t>> joins;
  auto index_of = [&pairs](ZRV2_g_node* p, ZRV2_g_node* q) {
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if ((pairs[i].first == p && pairs[i].second == q) || (pairs[i].first == q && pairs[i].second == p)) return i;
    pairs.emplace_back(p, q);
    return pairs.size() - 1;
  };
  for (ZRV2_d_node* d : accepted_class_trials) {
    ZRV2_g_node* const a = original_of(d->first_end_node());
    ZRV2_g_node* const b = original_of(d->second_end_node());
    ZRV2_g_node* const c = original_of(d->get_equal_first_node());
    ZRV2_g_node* const e = original_of(d->get_equal_second_node());
    if (a == nullptr || b == nullptr || c == nullptr || e == nullptr) continue;
    joins.emplace_back(index_of(a, b), index_of(c, e));
  }
  drop_caches();
  std::vector<ZRV2_d_node*> trials;
  trials.swap(accepted_class_trials);
  for (ZRV2_d_node* d : trials) erase_trial(d);
  components classes(pairs.size());
  for (const auto& j : joins) classes.join(j.first, j.second);
  for (std::size_t root = 0; root < pairs.size(); ++root) {
    if (classes.find(root) != root) continue;
    ZRV2_autocon_pair_class one;
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (classes.find(i) == root) one.pairs.push_back(pairs[i]);
    if (one.pairs.size() < 2) continue;
    one.report_class(system->context());
  }
}
