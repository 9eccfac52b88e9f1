// What a pattern already implies between its instances (T68, T70). A pattern step is a rigid motion:
// a relation between two circles whose centre points the pattern relates by the same number of steps
// repeats the centres' relation, and an equal distance between two instance points and their images
// holds without the equality.

#include <cstdint>
#include <vector>

#include "nodes/constraints/equal_d_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rule_helpers.h"

using namespace zrv2_pattern_rules;

namespace {

// The pattern nodes of the list, in list order (taken from the back, as from a work stack).
std::vector<ZRV2_pattern_node*> pattern_nodes(ZRV2_g_node_list* unknown) {
  std::vector<ZRV2_pattern_node*> out;
  for (ZRV2_g_node* g : geometries_of(unknown))
    if (is_kind(g, kGKindLinearPattern) || is_kind(g, kGKindCircularPattern))
      if (ZRV2_pattern_node* const p = as_pattern(g)) out.push_back(p);
  return out;
}

// A star of the pattern read from its third spoke: the two instances and the step from first to second.
struct instance_pair {
  ZRV2_g_node* first;
  ZRV2_g_node* second;
  std::int32_t step;
};

// The pattern's stars whose instances are both POINTs with equality constraints, in spoke order.
std::vector<instance_pair> eligible_pairs(ZRV2_pattern_node* p, std::size_t* spokes) {
  std::vector<instance_pair> out;
  const std::vector<ZRV2_h_node*> links = pattern_links(p);
  *spokes = links.size();
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr) continue;
    ZRV2_g_node* const a = d->get_star_first_end();
    ZRV2_g_node* const b = d->get_star_second_end();
    if (!is_kind(a, kGKindPoint) || !is_kind(b, kGKindPoint)) continue;
    if (!zrv2_has_equal_constraints(a) || !zrv2_has_equal_constraints(b)) continue;
    std::int32_t k = 0;
    if (!step_count(d, a, b, &k)) continue;
    out.push_back({a, b, k});
  }
  return out;
}

// The second pair brought to the first pair's step (ends exchanged for the opposite step); false
// for any other step.
bool aligned(const instance_pair& first, instance_pair& second) {
  if (second.step == first.step) return true;
  if (second.step == -first.step) {
    std::swap(second.first, second.second);
    second.step = first.step;
    return true;
  }
  return false;
}

ZRV2_d_node* eq(ZRV2_g_node* x, ZRV2_g_node* y) { return zrv2_find_equal_d_node_between(x, y); }

// eq(x1, y1) and eq(x2, y2) both exist and belong to one equality group.
bool one_group(ZRV2_g_node* x1, ZRV2_g_node* y1, ZRV2_g_node* x2, ZRV2_g_node* y2) {
  if (eq(x1, y1) == nullptr || eq(x2, y2) == nullptr) return false;
  const int g1 = zrv2_equal_group_number(x1, y1, nullptr);
  const int g2 = zrv2_equal_group_number(x2, y2, nullptr);
  return g1 != 0 && g1 == g2;
}

int instance_equal_distances(const std::vector<ZRV2_pattern_node*>& patterns) {
  int released = 0;
  for (std::size_t n = patterns.size(); n-- > 0;) {
    std::size_t spokes = 0;
    const std::vector<instance_pair> pairs = eligible_pairs(patterns[n], &spokes);
    if (spokes <= 1) continue;
    for (std::size_t i = 0; i < pairs.size(); ++i)
      for (std::size_t j = i + 1; j < pairs.size(); ++j) {
        instance_pair other = pairs[j];
        if (!aligned(pairs[i], other)) continue;
        // other.second is other.first after the step, as pairs[i].second is pairs[i].first.
        if (!one_group(pairs[i].first, other.first, pairs[i].second, other.second)) continue;
        // Released members are no longer found, so a later pair never leans on one of them.
        if (ZRV2_d_node* const d = eq(pairs[i].first, other.first))
          if (d->release_with_status(PRUNED) != 0) released = 1;
      }
  }
  return released;
}

int instance_equal_distance_quads(const std::vector<ZRV2_pattern_node*>& patterns) {
  std::vector<ZRV2_d_node*> collected;
  for (std::size_t n = patterns.size(); n-- > 0;) {
    std::size_t spokes = 0;
    const std::vector<instance_pair> pairs = eligible_pairs(patterns[n], &spokes);
    if (spokes <= 3) continue;
    const std::size_t m = pairs.size();
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = i + 1; j < m; ++j)
        for (std::size_t k = j + 1; k < m; ++k)
          for (std::size_t l = k + 1; l < m; ++l) {
            instance_pair s[4] = {pairs[i], pairs[j], pairs[k], pairs[l]};
            if (!aligned(s[0], s[1]) || !aligned(s[0], s[2]) || !aligned(s[0], s[3])) continue;
            // The three ways of pairing the four first ends, with their images.
            static constexpr int kPairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
            for (const auto& q : kPairings) {
              const instance_pair& a = s[q[0]];
              const instance_pair& x = s[q[1]];
              const instance_pair& y = s[q[2]];
              const instance_pair& z = s[q[3]];
              if (!one_group(a.first, x.first, y.first, z.first)) continue;
              if (!one_group(a.second, x.second, y.second, z.second)) continue;
              collected.push_back(eq(a.first, x.first));
            }
          }
  }
  int released = 0;
  for (ZRV2_d_node* d : collected)
    if (d != nullptr && d->release_with_status(PRUNED) != 0) released = 1;
  return released;
}

}  // namespace

int zrv2_prune_pattern_circle_centres(ZRV2_g_node_list* unknown) {
  const std::vector<ZRV2_pattern_node*> patterns = pattern_nodes(unknown);
  int changed = 0;
  for (std::size_t n = patterns.size(); n-- > 0;) {
    ZRV2_pattern_node* const p = patterns[n];
    for (ZRV2_h_node* link : pattern_links(p)) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || !link->is_active()) continue;
      ZRV2_g_node* const a = d->get_star_first_end();
      ZRV2_g_node* const b = d->get_star_second_end();
      if (!is_circle_kind(a) || !is_circle_kind(b)) continue;
      ZRV2_g_node* const oa = a->find_centre_point(1);
      ZRV2_g_node* const ob = b->find_centre_point(1);
      std::int32_t k = 0;
      int s = 0;
      if (oa == nullptr || ob == nullptr || !step_count(d, a, b, &k)) continue;
      if (oa->find_constraint_path(ob, p, &s, nullptr, nullptr, 0) == 0) continue;
      if (p->same_instance(s, k) == 0) continue;
      if (release_star(d, PRUNED) != 0) changed = 1;
    }
  }
  return changed;
}

int zrv2_prune_pattern_points(ZRV2_g_node_list* unknown, int equal_distances) {
  if (equal_distances == 0) return 0;
  const std::vector<ZRV2_pattern_node*> patterns = pattern_nodes(unknown);
  if (instance_equal_distance_quads(patterns) != 0) return 1;
  return instance_equal_distances(patterns);
}
