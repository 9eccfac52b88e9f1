// Image rules of linear patterns. Two points on a line, carried by a linear pattern onto two points
// of a parallel line: the image pair's line is placed by the pattern, so one coincidence of it is
// implied. The walk follows the pattern links of both points of a pair in step, once per identity
// group, with its depth bounded by the system's recursion budget.

#include "prune/pattern_image_rules.h"

#include <cstdint>
#include <vector>

#include "manager/auto_flag.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/recursion_budget_level.h"

using namespace zrv2_pattern_rules;

namespace {

// Budget spent per level of the point-pair walk.
constexpr std::int32_t kPairWalkBudget = 60;

bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != nullptr && (a == b || same_identity(a, b)); }

// A circle stands for its centre point; null when it has none or g is neither.
ZRV2_g_node* as_point(ZRV2_g_node* g) {
  if (is_circle_kind(g)) return g->find_centre_point(0);
  return is_kind(g, kGKindPoint) ? g : nullptr;
}

}  // namespace

ZRV2_g_node* zrv2_find_partner_by_step(const std::vector<ZRV2_h_node*>& links, std::size_t from, ZRV2_g_node* pattern,
                                       std::int32_t step) {
  for (std::size_t i = from; i < links.size(); ++i) {
    ZRV2_h_node* const link = links[i];
    if (zrv2_link_pattern_node(link) != pattern) continue;
    ZRV2_g_node* const partner = link->star_partner();
    std::int32_t s = 0;
    if (partner != nullptr && step_count(zrv2_walk::constraint_of(link), link->owner_node(), partner, &s) && s == step)
      return partner;
  }
  return nullptr;
}

zrv2_point_pair_walk::zrv2_point_pair_walk(ZRV2_g_node* start, ZRV2_g_node* partner, ZRV2_g_node* line)
    : start_(start), partner_(partner), line_(line), mark_(zrv2_walk::pool_of(start)) {}

void zrv2_point_pair_walk::step(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || !zrv2_walk::usable(mark_)) return;
  ZRV2_recursion_budget_level level(a->dimension_system(), kPairWalkBudget);
  if (!level.ok()) return;
  prune_pair(a, b);
  // Open a scope on both link stacks; closed (truncated) on the way out.
  const std::size_t first_scope = first_links_.size();
  const std::size_t second_scope = second_links_.size();
  collect_links(a, first_links_);
  collect_links(b, second_links_);
  for (std::size_t i = first_scope; i < first_links_.size(); ++i) {
    ZRV2_h_node* const link = first_links_[i];
    ZRV2_g_node* const x = link->star_partner();
    if (x == nullptr || mark_.is_marked(x)) continue;
    ZRV2_g_node* const pattern = zrv2_link_pattern_node(link);
    std::int32_t s = 0;
    if (!is_kind(pattern, kGKindLinearPattern) ||
        !step_count(zrv2_walk::constraint_of(link), link->owner_node(), x, &s))
      continue;
    ZRV2_g_node* const y = zrv2_find_partner_by_step(second_links_, second_scope, pattern, s);
    if (y != nullptr && !mark_.is_marked(y) && !in_class(y, x)) step(x, y);
  }
  first_links_.resize(first_scope);
  second_links_.resize(second_scope);
}

void zrv2_point_pair_walk::prune_pair(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == start_) return;
  a = as_point(a);
  b = as_point(b);
  if (a == nullptr || b == nullptr) return;
  ZRV2_d_node* on_m = nullptr;
  ZRV2_g_node* const m = zrv2_common_coincident_line(a, b, &on_m, nullptr);
  if (m != nullptr && on_m != nullptr && m->same_direction_class(line_) != 0) on_m->release_with_status(PRUNED);
}

void zrv2_point_pair_walk::collect_links(ZRV2_g_node* p, std::vector<ZRV2_h_node*>& links) {
  ZRV2_stack<ZRV2_g_node> group;
  p->collect_concentric_group(1, group);
  if (group.count() == 0) group.push(p);
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = group.at(i);
    for (ZRV2_h_node* link : pattern_links(g)) links.push_back(link);
    if (!mark_.is_marked(g)) g->mark_identity_group(mark_, nullptr, nullptr);
  }
}

void zrv2_prune_parallel_pair_images(ZRV2_g_node* /*pattern*/, zrv2_pattern_class_map& map) {
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const a = as_point(rec->geometry);
    if (a == nullptr) continue;
    for (const partner& ll : partners_of_kind(a, COINCIDENT)) {
      if (!is_kind(ll.node, kGKindLine)) continue;
      // Only active coincidences are collected, so every pair below still holds its line.
      for (const partner& bb : partners_of_kind(ll.node, COINCIDENT)) {
        if (!is_kind(bb.node, kGKindPoint) || in_class(bb.node, a)) continue;
        zrv2_point_pair_walk walk(a, bb.node, ll.node);
        walk.step(a, bb.node);
      }
    }
  }
}

namespace {

// A star is alive while one of its spoke's two end links is active.
bool alive(ZRV2_d_node* spoke) {
  ZRV2_h_node* const a = spoke != nullptr ? spoke->first_link() : nullptr;
  ZRV2_h_node* const b = spoke != nullptr ? spoke->second_link() : nullptr;
  return (a != nullptr && a->is_active()) || (b != nullptr && b->is_active());
}

// The pattern's stars (through its active PATTERN links), with their two geometries.
struct pattern_star {
  ZRV2_d_node* spoke;
  ZRV2_g_node* first;
  ZRV2_g_node* second;
};
std::vector<pattern_star> stars_of(ZRV2_g_node* pattern) {
  std::vector<pattern_star> out;
  for (ZRV2_h_node* link : pattern_links(pattern)) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const a = d != nullptr ? d->get_star_first_end() : nullptr;
    ZRV2_g_node* const b = d != nullptr ? d->get_star_second_end() : nullptr;
    if (a != nullptr && b != nullptr) out.push_back({d, a, b});
  }
  return out;
}

// The star's step from the geometry in x's class to the one in y's class (either order); false when
// its geometries are not of those classes.
bool step_between_classes(const pattern_star& s, ZRV2_g_node* x, ZRV2_g_node* y, std::int32_t* step) {
  if (in_class(s.first, x) && in_class(s.second, y)) return step_count(s.spoke, s.first, s.second, step);
  if (in_class(s.first, y) && in_class(s.second, x)) return step_count(s.spoke, s.second, s.first, step);
  return false;
}

// The stars of `pattern` whose spoke ends at g.
std::vector<pattern_star> stars_at(ZRV2_g_node* g, ZRV2_g_node* pattern, bool other_patterns) {
  std::vector<pattern_star> out;
  for (const partner& e : partners_of_kind(g, PATTERN)) {
    ZRV2_g_node* const q = zrv2_link_pattern_node(e.link);
    if (q == nullptr || (q == pattern) == other_patterns || e.constraint == nullptr) continue;
    ZRV2_g_node* const a = e.constraint->get_star_first_end();
    ZRV2_g_node* const b = e.constraint->get_star_second_end();
    if (a != nullptr && b != nullptr) out.push_back({e.constraint, a, b});
  }
  return out;
}

}  // namespace

// Two lines related by two linear patterns P and T, and two parallel lines related by both again:
// when the steps keep the same ratio, the second pair's P relation follows from T's.
void zrv2_prune_two_pattern_ratios(ZRV2_g_node* pattern) {
  for (const pattern_star& s : stars_of(pattern)) {
    ZRV2_g_node* const p = s.first;
    ZRV2_g_node* const q = s.second;
    std::int32_t s1 = 0;
    // A star released here is dead: it implies nothing more (else the two pairs would release each
    // other's relation and the pattern's step would be left undefined).
    if (!alive(s.spoke)) continue;
    if (!is_kind(p, kGKindLine) || !step_count(s.spoke, p, q, &s1)) continue;
    for (const pattern_star& ts : stars_at(q, pattern, true)) {
      std::int32_t s2 = 0;
      if (!alive(ts.spoke) || !step_between_classes(ts, p, q, &s2)) continue;
      ZRV2_g_node* const t_pattern = ts.spoke->get_star_third_end();
      // Only translations keep step ratios: a turn of T says nothing about the steps of P.
      if (!is_kind(t_pattern, kGKindLinearPattern)) continue;
      for (const pattern_star& rs : stars_of(t_pattern)) {
        ZRV2_g_node* const r = rs.first;
        ZRV2_g_node* const t = rs.second;
        std::int32_t s3 = 0;
        if (!is_kind(r, kGKindLine) || in_class(r, p) || in_class(r, ts.first) || r->same_direction_class(p) == 0)
          continue;
        if (!alive(rs.spoke) || !step_count(rs.spoke, r, t, &s3)) continue;
        for (const pattern_star& ps : stars_at(t, pattern, false)) {
          std::int32_t s4 = 0;
          if (!alive(ps.spoke) || ps.spoke == s.spoke || !step_between_classes(ps, r, t, &s4)) continue;
          if (static_cast<std::int64_t>(s4) * s2 == static_cast<std::int64_t>(s3) * s1) release_star(ps.spoke, PRUNED);
        }
      }
    }
  }
}
