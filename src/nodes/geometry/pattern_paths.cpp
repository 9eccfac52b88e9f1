// Pattern paths and pattern queries of geometry nodes: walks along identity links and PATTERN spokes
// that add up the spokes' pattern multipliers.

#include "nodes/geometry/pattern_paths.h"

#include <cmath>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Units of the recursion budget one level of the path search takes.
constexpr std::int32_t kPathVisitBudget = 76;

std::int32_t step_of(double multiplier) { return static_cast<std::int32_t>(std::lround(multiplier)); }

// Takes budget units on entry and gives them back on exit; the overflow flag is only ever set.
class budget_scope {
 public:
  budget_scope(ZRV2_idimension_system* system, std::int32_t units) : system_(system), units_(units) {
    if (system_ != nullptr) system_->recursion_budget -= units_;
  }
  ~budget_scope() {
    if (system_ == nullptr) return;
    system_->recursion_budget += units_;
    if (system_->recursion_budget < 0) system_->recursion_overflow = 1;
  }
  // True when the budget is exhausted (the overflow flag is then set).
  bool exhausted() const {
    if (system_ == nullptr || !system_->budget_spent()) return false;
    system_->recursion_overflow = 1;
    return true;
  }
  budget_scope(const budget_scope&) = delete;
  budget_scope& operator=(const budget_scope&) = delete;

 private:
  ZRV2_idimension_system* system_;
  std::int32_t units_;
};

// The end links of `node` a walk may take, in list order: the active ones, or all of them.
int walk_count(const ZRV2_g_node* node, int include_all) {
  if (node == nullptr || node->end_links == nullptr) return 0;
  return include_all != 0 ? node->end_links->total_count : node->end_links->active_count;
}

bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && (a == b || same_identity_class(a, b));
}

// The pattern node behind a PATTERN spoke: the geometry at its star's third spoke.
ZRV2_g_node* pattern_of_spoke(ZRV2_d_node* d) { return d != nullptr ? d->star_end_forward_2() : nullptr; }

// The pattern node a PATTERN link leads to: through the link, else the spoke's third geometry.
ZRV2_g_node* pattern_of_link(ZRV2_h_node* link) {
  ZRV2_g_node* const p = zrv2_link_pattern_node(link);
  return p != nullptr ? p : pattern_of_spoke(constraint_of(link));
}

bool is_circular_pattern(ZRV2_g_node* p) {
  return p != nullptr && (p->kind() == kGKindCircularPattern || p->as_circular_pattern_node() != nullptr);
}
bool is_linear_pattern(ZRV2_g_node* p) {
  return p != nullptr && (p->kind() == kGKindLinearPattern || p->as_linear_pattern_node() != nullptr);
}

}  // namespace

// ---- zrv2_path_search ----

zrv2_path_search::zrv2_path_search(ZRV2_g_node* start) : flag(pool_of(start)) {}

zrv2_path_search::~zrv2_path_search() {
  for (std::size_t i = 0; i < visited.count(); ++i) flag.clear_mark(visited.at(i));
  flag.release();
}

int zrv2_path_search::visit(ZRV2_g_node* node, std::int32_t step, ZRV2_d_node* arriving) {
  budget_scope budget(node->dimension_system(), kPathVisitBudget);
  if (budget.exhausted()) return 0;
  flag.mark(node);
  visited.push(node);
  const int n = walk_count(node, include_all);
  ZRV2_node* link_node = node->end_links != nullptr ? node->end_links->head : nullptr;
  for (int i = 0; i < n && link_node != nullptr; ++i, link_node = link_node->next) {
    auto* const link = static_cast<ZRV2_h_node*>(link_node);
    ZRV2_d_node* const r = constraint_of(link);
    if (r == nullptr || r == arriving) continue;
    ZRV2_g_node* const b = far_node(link);
    const bool identity_like = is_identity(r) || (r->kind == PARALLEL && node->is_angle_resolved() != 0);
    if (!identity_like) {
      ZRV2_g_node* next = nullptr;
      if (r->kind == PATTERN && r->star_end_forward_2() == owner) {
        next = r->get_star_other_end(node);
      } else if (include_all != 0 && r->kind == PATTERNED) {
        next = b;
      } else {
        continue;
      }
      if (next == nullptr || flag.is_marked(next)) continue;
      const std::int32_t c = step + step_of(r->pattern_value_between(node, next));
      bool found = false;
      if (in_class(next, target)) {
        result_step = c;
        found = true;
      } else {
        found = visit(next, c, r) != 0;
      }
      if (!found) continue;
      if (nodes_out != nullptr) nodes_out->push(next);
      if (stars_out != nullptr) stars_out->push(r->star_forward_2());
      return 1;
    }
    if (b == nullptr || flag.is_marked(b)) continue;
    bool found = false;
    if (in_class(b, target)) {
      result_step = step;
      found = true;
    } else {
      found = visit(b, step, r) != 0;
    }
    if (!found) continue;
    if (nodes_out != nullptr) nodes_out->push(b);
    return 1;
  }
  return 0;
}

// ---- Geometry-node operations ----

int ZRV2_g_node::find_constraint_path(ZRV2_g_node* target, ZRV2_g_node* owner, int* step,
                                      ZRV2_stack<ZRV2_g_node>* nodes_out, ZRV2_stack<ZRV2_g_node>* stars_out,
                                      int include_all) {
  if (step != nullptr) *step = 0;
  if (target == nullptr) return 0;
  if (same_identity_class(this, target)) return 1;
  zrv2_path_search search(this);
  // Without a mark bit the walk could not tell visited nodes: no path.
  if (!usable(search.flag)) return 0;
  search.owner = owner;
  search.target = target;
  search.nodes_out = nodes_out;
  search.stars_out = stars_out;
  search.include_all = include_all;
  const int found = search.visit(this, 0, nullptr);
  if (step != nullptr) *step = search.result_step;
  return found;
}

int ZRV2_g_node::find_constraint_path(ZRV2_g_node* other, int* length) {
  // Through the pattern of this node's first PATTERN spoke whose pattern also has a spoke at `other`.
  if (length != nullptr) *length = 0;
  if (other == nullptr) return 0;
  if (same_identity_class(this, other)) return 1;
  ZRV2_stack<ZRV2_h_node> links;
  collect_constraints_of_kind(PATTERN, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_g_node* const pattern = pattern_of_spoke(constraint_of(links.at(i)));
    if (pattern == nullptr) continue;
    if (find_constraint_path(other, pattern, length, nullptr, nullptr, 0) != 0) return 1;
  }
  return 0;
}

void ZRV2_g_node::collect_pattern_instances(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_g_node* pattern, ZRV2_flag& flag,
                                            int kind_mask, int index, ZRV2_d_node* arriving) {
  if (flag.bit() == 0 || flag.is_marked(this)) return;
  // Depth first in link order with a frame per node entered on a work array rather than the call
  // stack: a pattern, or an identity chain, may hold as many instances as the host gives it.
  struct frame {
    ZRV2_g_node* node;
    int index;
    ZRV2_d_node* arriving;
    ZRV2_node* link;  // the next end link to look at
    int left;         // links still to look at
  };
  std::vector<frame> frames;
  auto enter = [&](ZRV2_g_node* g, int at, ZRV2_d_node* via) {
    if (flag.is_marked(g)) return;
    if (pattern != nullptr) g->order_number = at;
    flag.mark(g);
    stack.push(g);
    frames.push_back({g, at, via, g->end_links != nullptr ? g->end_links->head : nullptr, walk_count(g, 0)});
  };
  enter(this, index, arriving);
  while (!frames.empty()) {
    frame& top = frames.back();
    if (top.left <= 0 || top.link == nullptr) {
      frames.pop_back();
      continue;
    }
    auto* const link = static_cast<ZRV2_h_node*>(top.link);
    top.link = top.link->next;
    --top.left;
    ZRV2_g_node* const here = top.node;
    const int here_index = top.index;
    ZRV2_d_node* const r = constraint_of(link);
    if (r == nullptr || r == top.arriving) continue;
    if (is_identity(r)) {
      ZRV2_g_node* const b = far_node(link);
      if (b != nullptr) enter(b, here_index, r);  // may move the frames: `top` is not read again
      continue;
    }
    if (r->kind != PATTERN) continue;
    ZRV2_g_node* const next = r->get_star_other_end(here);
    if (next == nullptr || flag.is_marked(next)) continue;
    ZRV2_g_node* const p = pattern_of_spoke(r);
    bool follows = false;
    if (pattern != nullptr) {
      follows = p == pattern;
    } else if (p != nullptr) {
      follows = (is_circular_pattern(p) && (kind_mask & 2) != 0) || (is_linear_pattern(p) && (kind_mask & 1) != 0);
    }
    if (!follows) continue;
    const int next_index = pattern != nullptr ? here_index + step_of(r->pattern_value_between(here, next)) : 0;
    enter(next, next_index, r);
  }
}

int ZRV2_g_node::find_circular_pattern_path(ZRV2_g_node* target, int* step, int* instance_count) {
  ZRV2_stack<ZRV2_h_node> links;
  collect_constraints_of_kind(PATTERN, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_g_node* const p = pattern_of_link(links.at(i));
    if (!is_circular_pattern(p)) continue;
    auto* const pattern = dynamic_cast<ZRV2_pattern_node*>(p);
    const int count = pattern != nullptr ? pattern->instance_count() : 0;
    if (count == 0) continue;
    int s = 0;
    if (find_constraint_path(target, p, &s, nullptr, nullptr, 0) == 0) continue;
    if (step != nullptr) *step = s;
    if (instance_count != nullptr) *instance_count = count;
    return 1;
  }
  return 0;
}

int ZRV2_g_node::lies_on_pattern_axis(ZRV2_g_node* pattern) {
  if (pattern == nullptr) return 0;
  const int k = kind();
  if (pattern->kind() == kGKindLinearPattern) return k == kGKindLine && same_direction_class(pattern) != 0 ? 1 : 0;
  if (pattern->kind() == kGKindCircularPattern)
    return (k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle) && same_location_class(pattern) != 0
               ? 1
               : 0;
  return 0;
}

int ZRV2_g_node::transform_step_to(ZRV2_g_node* other, ZRV2_g_node* owner, int* step, int include_all) {
  if (step != nullptr) *step = 0;
  if (owner == nullptr || other == nullptr) return 0;
  if (owner->as_pattern_node() != nullptr)
    return find_constraint_path(other, owner, step, nullptr, nullptr, include_all);
  ZRV2_stack<ZRV2_h_node> links;
  collect_constraints_of_kind(EQUAL_RELATIVE_TRANSFORM_END, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    if (d == nullptr || d->write_forward() != owner) continue;
    if (same_identity_class(d->get_star_first_end(), other)) {
      if (step != nullptr) *step = -1;
      return 1;
    }
    if (same_identity_class(d->get_star_second_end(), other)) {
      if (step != nullptr) *step = 1;
      return 1;
    }
  }
  return 0;
}

ZRV2_g_node* ZRV2_g_node::pattern_reference_node(ZRV2_g_node* owner, double mode) {
  if (owner == nullptr || owner->as_pattern_node() == nullptr) return nullptr;
  return zrv2_find_reference_node(this, owner, mode);
}

int ZRV2_g_node::lies_on_transform_axis(ZRV2_g_node* owner) {
  if (owner == nullptr || owner->as_pattern_node() == nullptr) return 0;
  return lies_on_pattern_axis(owner);
}

// ---- Free routines ----

ZRV2_g_node* zrv2_find_reference_node(ZRV2_g_node* node, ZRV2_g_node* pattern, double mode) {
  // The instances of the pattern reached from the node, numbered by accumulated step; the answer is
  // the first (in walk order) whose step the pattern takes for the asked step.
  if (node == nullptr || pattern == nullptr || pattern->as_pattern_node() == nullptr) return nullptr;
  ZRV2_flag flag(pool_of(node));
  if (!usable(flag)) return nullptr;
  ZRV2_stack<ZRV2_g_node> instances;
  node->collect_pattern_instances(instances, pattern, flag, 0, 0, nullptr);
  auto* const typed = dynamic_cast<ZRV2_pattern_node*>(pattern);
  const std::int32_t wanted = step_of(mode);
  ZRV2_g_node* answer = nullptr;
  for (std::size_t i = instances.count(); i-- > 0;) {
    ZRV2_g_node* const g = instances.at(i);
    const bool same = typed != nullptr ? typed->same_instance(g->order_number, wanted) : g->order_number == wanted;
    if (answer == nullptr && same) answer = g;
  }
  // The order words and marks go back to rest.
  for (std::size_t i = 0; i < instances.count(); ++i) {
    instances.at(i)->order_number = 0;
    flag.clear_mark(instances.at(i));
  }
  flag.release();
  return answer;
}

int zrv2_share_pattern_node(ZRV2_g_node* node, ZRV2_g_node* other) {
  if (node == nullptr || other == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> a;
  ZRV2_stack<ZRV2_h_node> b;
  zrv2_collect_cluster_constraints(node, a);
  zrv2_collect_cluster_constraints(other, b);
  for (std::size_t i = 0; i < a.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(a.at(i));
    if (d == nullptr || d->kind != PATTERN) continue;
    ZRV2_g_node* const p = d->get_star_third_end();
    if (p == nullptr) continue;
    for (std::size_t j = 0; j < b.count(); ++j) {
      ZRV2_d_node* const e = constraint_of(b.at(j));
      if (e != nullptr && e->kind == PATTERN && e->get_star_third_end() == p) return 1;
    }
  }
  return 0;
}

int zrv2_find_pattern_chain(ZRV2_g_node* node, ZRV2_g_node* target, ZRV2_g_node* class_node,
                            ZRV2_stack<ZRV2_d_node>& spokes, ZRV2_flag& flag, ZRV2_g_node* excluded_star) {
  if (node == nullptr) return 0;
  if (flag.is_marked(node) || node == target) return 1;
  // Without a mark bit the search could loop: it gives up.
  if (flag.bit() == 0) return 0;
  // A backtracking search along the chain, one frame per node on the path (its candidate spokes and
  // the next to try) on a work array rather than the call stack: a pattern chain is as long as the
  // host's pattern. A node on the path is marked; leaving it, by success or failure, clears it.
  struct frame {
    ZRV2_g_node* node;
    ZRV2_g_node* excluded;
    std::vector<ZRV2_h_node*> links;  // PATTERN links of the node's cluster, in the order tried
    std::size_t next = 0;
  };
  std::vector<frame> frames;
  auto enter = [&](ZRV2_g_node* g, ZRV2_g_node* excluded) {
    flag.mark(g);
    ZRV2_stack<ZRV2_h_node> found;
    g->collect_constraints_of_kind(PATTERN, found);
    frame f{g, excluded, {}, 0};
    f.links.reserve(found.count());
    for (std::size_t i = found.count(); i-- > 0;) f.links.push_back(found.at(i));
    frames.push_back(std::move(f));
  };
  enter(node, excluded_star);
  while (!frames.empty()) {
    frame& top = frames.back();
    if (top.next >= top.links.size()) {
      // Every spoke failed: the node leaves the path, and the spoke that led here goes.
      flag.clear_mark(top.node);
      frames.pop_back();
      if (!frames.empty()) spokes.pop();
      continue;
    }
    ZRV2_h_node* const link = top.links[top.next++];
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const p = pattern_of_link(link);
    if (d == nullptr || p == nullptr || !in_class(p, class_node)) continue;
    ZRV2_g_node* const star = d->star_forward_2();
    if (star == top.excluded) continue;
    ZRV2_g_node* const partner = d->get_star_other_end(link->owner_node());
    if (partner == nullptr) continue;
    spokes.push(d);
    if (flag.is_marked(partner) || partner == target) {
      // Found: every node on the path is cleared.
      for (const frame& f : frames) flag.clear_mark(f.node);
      return 1;
    }
    enter(partner, star);  // `top` is not read again
  }
  return 0;
}
