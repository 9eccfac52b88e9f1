// Image pairs under pin hubs for the mirror walk. A constraint between A and B has copies between the
// instances of A and B under every pattern and relative transform that carries them: the walk prunes
// those copies (they repeat the constraint it started from) and goes on from each new pair.

#include "prune/hub_image_pairs.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/inline_vector.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/relative_transform_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/recursion_budget_level.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::same_identity_class;

namespace {

// Budget spent per nested visit of the hub step.
constexpr std::int32_t kHubStepBudget = 100;
// Constraint flag that keeps an image constraint out of the hub step.
constexpr std::uint32_t kKeptOutOfHubStep = 0x20u;

bool is_hub_spoke_kind(int kind) {
  return kind == PATTERN || kind == EQUAL_RELATIVE_TRANSFORM_END || kind == EQUAL_RELATIVE_TRANSFORM_CEN;
}

ZRV2_pin_hub* as_hub(ZRV2_g_node* g) {
  ZRV2_g_node* const h = g != nullptr ? g->as_pin_hub() : nullptr;
  return h != nullptr ? static_cast<ZRV2_pin_hub*>(h) : nullptr;
}

bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && (a == b || same_identity_class(a, b));
}

struct image {
  ZRV2_g_node* node;
  std::int32_t index;
};

// Depth-first from `g` (index 0): partners through the hub's spokes (index moved by the step) and
// geometry joined by identity constraints (same index, or half a turn on for a circular pattern of
// even count when g is its own half-turn image). A chain of instances is as long as the host makes
// it: the levels wait on a work list, each geometry entered once (the visit mark), in the order a
// recursive walk would take them.
std::vector<image> images_of(ZRV2_g_node* g, ZRV2_pin_hub* hub) {
  std::vector<image> out;
  ZRV2_auto_reset_flag mark(g);
  if (mark.bit() == 0) return out;
  ZRV2_pattern_node* const pattern =
      hub->as_pattern_node() != nullptr ? static_cast<ZRV2_pattern_node*>(hub->as_pattern_node()) : nullptr;
  const std::int32_t n = pattern != nullptr && pattern->is_circular() ? pattern->instance_count() : 0;
  struct level {
    ZRV2_g_node* g;
    std::int32_t k;
    bool on_axis;
    zrv2_walk::active_link_cursor<ZRV2_h_node_list> links;
  };
  ZRV2_inline_vector<level> levels;
  const auto enter = [&](ZRV2_g_node* node, std::int32_t k) {
    mark.mark(node);
    levels.push_back({node, k, zrv2_lies_on_hub_axis(node, hub) != 0,
                      zrv2_walk::active_link_cursor<ZRV2_h_node_list>(node->end_links)});
  };
  enter(g, 0);
  while (!levels.empty()) {
    level& top = levels.back();
    ZRV2_h_node* const link = top.links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    ZRV2_g_node* const at = top.g;
    const std::int32_t k = top.k;
    ZRV2_g_node* next = nullptr;
    std::int32_t index = k;
    if (is_hub_spoke_kind(d->kind) && d->get_star_third_end() == hub) {
      next = link->star_partner();
      if (next != nullptr) index = k + d->is_same_transform_pair(at, next);
    } else if (zrv2_walk::is_identity(d) && !top.on_axis) {
      next = far_node(link);
      if (n > 0 && n % 2 == 0 && in_class(zrv2_hub_self_image(at, hub, n / 2), at)) index = k + n / 2;
    }
    if (next == nullptr || mark.is_marked(next)) continue;
    if (index != k && hub->same_instance(index, 0) == 0) out.push_back({next, index});
    enter(next, index);
  }
  return out;
}

// The pairs (A', B') of images of A and B under the hub at one instance.
std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> image_pairs(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_pin_hub* hub) {
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs;
  if (zrv2_lies_on_hub_axis(a, hub) != 0) {
    for (const image& i : images_of(b, hub)) pairs.emplace_back(a, i.node);
    return pairs;
  }
  if (zrv2_lies_on_hub_axis(b, hub) != 0) {
    for (const image& i : images_of(a, hub)) pairs.emplace_back(i.node, b);
    return pairs;
  }
  const std::vector<image> as = images_of(a, hub);
  const std::vector<image> bs = images_of(b, hub);
  const bool circular = hub->kind() == kGKindCircularPattern;
  if (!circular) {
    std::map<std::int32_t, ZRV2_g_node*> by_index;
    for (const image& i : bs) by_index.emplace(i.index, i.node);
    for (const image& i : as)
      if (const auto it = by_index.find(i.index); it != by_index.end()) pairs.emplace_back(i.node, it->second);
    return pairs;
  }
  // The shorter list inside.
  const bool a_outside = as.size() >= bs.size();
  const std::vector<image>& outer = a_outside ? as : bs;
  const std::vector<image>& inner = a_outside ? bs : as;
  for (const image& o : outer)
    for (const image& i : inner)
      if (hub->same_instance(o.index, i.index) != 0)
        pairs.emplace_back(a_outside ? o.node : i.node, a_outside ? i.node : o.node);
  return pairs;
}

// The hubs of A's and B's pattern and relative-transform stars, other than `skip`, each once.
std::vector<ZRV2_pin_hub*> hubs_of(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* skip) {
  std::vector<ZRV2_pin_hub*> hubs;
  ZRV2_auto_reset_flag seen(a);
  if (seen.bit() == 0) return hubs;
  for (ZRV2_g_node* g : {a, b}) {
    ZRV2_stack<ZRV2_h_node> links;
    g->collect_constraints_of_kinds(PATTERN, EQUAL_RELATIVE_TRANSFORM_END, links);
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_d_node* const d = constraint_of(links.at(i));
      ZRV2_g_node* const h = d != nullptr ? d->get_star_third_end() : nullptr;
      ZRV2_pin_hub* const hub = as_hub(h);
      if (hub == nullptr || h == skip || seen.is_marked(h)) continue;
      seen.mark(h);
      hubs.push_back(hub);
    }
  }
  return hubs;
}

// An equal-parameter group of exactly two members that ties only help points d and u, d among them.
bool ties_just(ZRV2_equal_para* group, ZRV2_p_node* d, ZRV2_p_node* u) {
  if (group == nullptr || zrv2_equal_para_member_count(group) != 2) return false;
  bool has_d = false;
  for (int i = 0; i < 2; ++i) {
    ZRV2_v_node* const member = zrv2_equal_para_member(group, i);
    ZRV2_d_node* const md = member != nullptr ? member->to_d_node() : nullptr;
    ZRV2_node* const tied = md != nullptr ? md->get_equal_para_node() : nullptr;
    if (tied != d && tied != u) return false;
    has_d = has_d || tied == d;
  }
  return has_d;
}

// Some equal-parameter group attached to help point u (on g, its constraint's other end far) ties
// just d and u.
bool tied_by_pair_group(ZRV2_g_node* g, ZRV2_g_node* far, ZRV2_p_node* u, ZRV2_p_node* d) {
  bool found = false;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    if (found) return;
    ZRV2_d_node* const member = constraint_of(link);
    if (member == nullptr || member->get_equal_group_node() == nullptr || far_node(link) != far) return;
    if (member->get_equal_para_node() != u) return;
    ZRV2_g_node* const owner = member->get_equal_group_owner();
    ZRV2_g_node* const group = owner != nullptr ? owner->as_equal_para() : nullptr;
    found = group != nullptr && ties_just(static_cast<ZRV2_equal_para*>(group), d, u);
  });
  return found;
}

// Keep rule: an image constraint whose help point is tied, by an equal-parameter group of just the
// two of them, to the matching help point of the same kind of constraint between instances of its
// two ends, states something of its own and is spared.
bool spared_by_help_point(ZRV2_d_node* c) {
  if (c->kind == EQUAL_PARAMETER) return false;
  ZRV2_p_node* ends[2] = {nullptr, nullptr};
  if (zrv2_d_node_end_p_nodes(c, &ends[0], &ends[1]) == 0) return false;
  for (ZRV2_p_node* d : ends) {
    if (d == nullptr) continue;
    ZRV2_g_node* const e = zrv2_owner_g_node(d);
    ZRV2_g_node* const f = zrv2_far_g_node(d);
    if (e == nullptr || f == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> e_links;
    ZRV2_stack<ZRV2_h_node> f_links;
    e->collect_constraints_of_kinds(PATTERN, EQUAL_RELATIVE_TRANSFORM_END, e_links);
    f->collect_constraints_of_kinds(PATTERN, EQUAL_RELATIVE_TRANSFORM_END, f_links);
    for (std::size_t i = 0; i < e_links.count(); ++i) {
      ZRV2_g_node* const e2 = e_links.at(i)->star_partner();
      if (e2 == nullptr || e2->kind() != e->kind()) continue;
      for (std::size_t j = 0; j < f_links.count(); ++j) {
        ZRV2_g_node* const f2 = f_links.at(j)->star_partner();
        if (f2 == nullptr || f2->kind() != f->kind()) continue;
        // The first constraint of C's kind at f2 whose other end is e2.
        ZRV2_stack<ZRV2_h_node> candidates;
        f2->collect_constraints_of_kind(c->kind, candidates);
        ZRV2_d_node* image = nullptr;
        for (std::size_t m = 0; m < candidates.count() && image == nullptr; ++m)
          if (far_node(candidates.at(m)) == e2) image = constraint_of(candidates.at(m));
        if (image == nullptr) continue;
        ZRV2_p_node* us[2] = {nullptr, nullptr};
        zrv2_d_node_end_p_nodes(image, &us[0], &us[1]);
        for (ZRV2_p_node* u : us) {
          if (u == nullptr || zrv2_owner_g_node(u) != e2 || zrv2_far_g_node(u) != f2) continue;
          if (tied_by_pair_group(e2, f2, u, d)) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

int zrv2_lies_on_hub_axis(ZRV2_g_node* g, ZRV2_g_node* hub) {
  if (g == nullptr || hub == nullptr) return 0;
  ZRV2_g_node* const p = hub->as_pattern_node();
  if (p == nullptr) return 0;
  ZRV2_g_node* const reference = static_cast<ZRV2_pattern_node*>(p)->reference_node();
  if (reference == nullptr) return 0;
  if (hub->kind() == kGKindCircularPattern) {
    // A turn about the centre keeps what sits on the centre.
    const int k = g->kind();
    const bool centred = k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle || k == kGKindEllipse;
    return centred && (in_class(g, reference) || g->same_location_class(reference) != 0) ? 1 : 0;
  }
  // A step along the direction keeps a line of that direction.
  return g->kind() == kGKindLine && g->same_direction_class(reference) != 0 ? 1 : 0;
}

ZRV2_g_node* zrv2_hub_self_image(ZRV2_g_node* g, ZRV2_g_node* hub_node, std::int32_t index) {
  ZRV2_pin_hub* const hub = as_hub(hub_node);
  if (g == nullptr || hub == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kinds(PATTERN, EQUAL_RELATIVE_TRANSFORM_END, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const partner = link->star_partner();
    if (d == nullptr || partner == nullptr || d->get_star_third_end() != hub_node) continue;
    if (hub->same_instance(d->is_same_transform_pair(link->owner_node(), partner), index) != 0) return partner;
  }
  return nullptr;
}

ZRV2_hub_image_step::ZRV2_hub_image_step(zrv2_mirror_prune_context& walk, ZRV2_g_node* a, ZRV2_g_node* b,
                                         ZRV2_g_node* skip, ZRV2_auto_reset_flag* flag)
    : walk_(walk), a_(a), b_(b), flag_(flag) {
  if (a == nullptr || b == nullptr || walk.source == nullptr) return;
  level_ = std::make_unique<ZRV2_recursion_budget_level>(a->dimension_system(), kHubStepBudget);
  if (!level_->ok()) {
    level_.reset();
    return;
  }
  // 1.
  hubs_ = hubs_of(a, b, skip);
}

ZRV2_hub_image_step::~ZRV2_hub_image_step() = default;

bool ZRV2_hub_image_step::next(ZRV2_g_node** out_p, ZRV2_g_node** out_q, ZRV2_g_node** out_hub) {
  if (level_ == nullptr) return false;
  for (;;) {
    // 3. The current hub's new pairs, each when the one before has been visited whole.
    while (next_pair_ < remembered_.size()) {
      const auto [p, q] = remembered_[next_pair_++];
      walk_.first_node = p;
      walk_.second_node = q;
      if (!zrv2_mirror_pair_unvisited(walk_, p, q)) continue;
      *out_p = p;
      *out_q = q;
      *out_hub = hubs_[next_hub_ - 1];
      return true;
    }
    if (next_hub_ >= hubs_.size()) return false;
    // 2.
    ZRV2_pin_hub* const hub = hubs_[next_hub_++];
    remembered_.clear();
    next_pair_ = 0;
    for (const auto& [p, q] : image_pairs(a_, b_, hub)) {
      walk_.first_node = p;
      walk_.second_node = q;
      if (same_identity_class(p, q) || !zrv2_mirror_pair_unvisited(walk_, p, q)) continue;
      ZRV2_d_node* const c = walk_.find_image_constraint(p, q);
      if (c != nullptr && !walk_.is_handled(c) && walk_.same_solution_choice(c) &&
          (c->d_flags & kKeptOutOfHubStep) == 0) {
        if (!spared_by_help_point(c)) {
          if (flag_ != nullptr) flag_->mark(c);
          c->release_with_status(PRUNED);
        }
        walk_.mark_handled(c);
      }
      remembered_.emplace_back(p, q);
    }
  }
}

bool zrv2_mirror_pair_unvisited(const zrv2_mirror_prune_context& walk, ZRV2_g_node* p, ZRV2_g_node* q) {
  const std::int32_t a = p->identity_class;
  const std::int32_t b = q->identity_class;
  return !walk.visited_pairs.contains(ZRV2_int_pair{std::min(a, b), std::max(a, b)});
}

int zrv2_hub_instance_index(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* hub_node, std::int32_t* index) {
  ZRV2_pin_hub* const hub = as_hub(hub_node);
  if (a == nullptr || b == nullptr || hub == nullptr) return 0;
  for (const image& i : images_of(a, hub))
    if (in_class(i.node, b)) {
      if (index != nullptr) *index = i.index;
      return 1;
    }
  return 0;
}
