// Symmetric pairs of circular patterns (T26). When the centres of two circular patterns are mirror
// images about an axis and one instance of the first is mirrored onto an instance of the second,
// every corresponding pair of instances is mirrored too: the symmetries between them are PRUNED.
// Lines of the second pattern across the axis that both patterns relate let the centres' symmetry
// give up a freedom.

#include <cstdint>
#include <vector>

#include "manager/auto_flag.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "geometry/objects/geometry.h"

using namespace zrv2_pattern_rules;

namespace {

// The pointer test comes first, so a node matches itself whatever its identity. A null first
// argument answers false.
bool one_or_same(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != nullptr && (a == b || same_identity(a, b)); }

// Lines perpendicular to the axis (by direction class).
class perpendicular_to_axis : public ZRV2_pattern_member_filter {
 public:
  explicit perpendicular_to_axis(ZRV2_g_node* axis) : axis_(axis) {}
  int accepts(ZRV2_g_node* g) override {
    // The direction class stands in for an angle measurement, so only perpendicularity already
    // known to the classes counts. Without an axis no line is accepted.
    return is_kind(g, kGKindLine) && axis_ != nullptr && g->opposite_direction_class(axis_) != 0 ? 1 : 0;
  }

 private:
  ZRV2_g_node* axis_;
};

struct indexed {
  ZRV2_g_node* node;
  std::int32_t index;
};

// Collects the instances reached from start and copies their indices out of order_number, which is
// then set back to zero. The indices thus outlive the field, and a later collection does not meet
// old values in these nodes.
std::vector<indexed> instances_from(ZRV2_g_node* start, ZRV2_g_node* pattern, ZRV2_flag& mark) {
  ZRV2_stack<ZRV2_g_node> stack;
  start->collect_pattern_instances(stack, pattern, mark, 3, 0, nullptr);
  std::vector<indexed> out;
  for (std::size_t i = stack.count(); i-- > 0;) {
    out.push_back({stack.at(i), stack.at(i)->order_number});
    stack.at(i)->order_number = 0;
  }
  return out;
}

// A pattern without a geometry object answers 0, so two such patterns compare as having the same
// sense.
int sense_of(ZRV2_pattern_node* p) {
  ZRV2_geometry* const g = p->geometry_object();
  return g != nullptr ? g->pattern_sense() : 0;
}

}  // namespace

// Finds one mirrored pair of instances, a in the first pattern and b in the second, numbers both
// patterns from that pair and matches the rest by index. Symmetries about the axis between matched
// instances, and between lines through matched instances, are then released. The answer is 1 when
// at least one release reported a change.
int zrv2_mirror_pattern_instances(ZRV2_pattern_node* p1, ZRV2_pattern_node* p2, ZRV2_g_node* axis) {
  std::uint32_t* const pool = zrv2_walk::pool_of(p1);
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  {
    // The two member marks are needed only to find the starting pair. The block returns them to
    // the pool before another flag is taken.
    ZRV2_auto_reset_flag m1(pool);
    ZRV2_auto_reset_flag m2(pool);
    if (!zrv2_walk::usable(m1) || !zrv2_walk::usable(m2)) return 0;
    p1->mark_member_groups(nullptr, m1);
    p2->mark_member_groups(nullptr, m2);
    for (const partner& ax : partners_of_kind(axis, AXIS_SYMMETRY)) {
      ZRV2_g_node* const g1 = ax.constraint != nullptr ? ax.constraint->get_star_first_end() : nullptr;
      ZRV2_g_node* const g2 = ax.constraint != nullptr ? ax.constraint->get_star_second_end() : nullptr;
      if (g1 == nullptr || g2 == nullptr) continue;
      if (m1.is_marked(g1) && m2.is_marked(g2)) {
        a = g1;
        b = g2;
        break;
      }
      // The constraint may name its ends in either order, so the swapped case is tried too.
      // Afterwards a still belongs to the first pattern and b to the second.
      if (m1.is_marked(g2) && m2.is_marked(g1)) {
        a = g2;
        b = g1;
        break;
      }
    }
  }
  if (a == nullptr) return 0;
  ZRV2_auto_reset_flag mark(pool);
  if (!zrv2_walk::usable(mark)) return 0;
  const std::vector<indexed> first = instances_from(a, p1, mark);
  const std::vector<indexed> second = instances_from(b, p2, mark);
  const bool same_sense = sense_of(p1) == sense_of(p2);
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs;
  for (const indexed& u : first)
    for (const indexed& w : second)
      if (p1->same_instance(u.index, same_sense ? -w.index : w.index) != 0) pairs.emplace_back(u.node, w.node);
  int changed = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    ZRV2_g_node* const u = pairs[i].first;
    ZRV2_g_node* const w = pairs[i].second;
    // The symmetry of the starting pair is kept, since the others are implied only as long as it
    // stands.
    if (!one_or_same(u, a))
      if (ZRV2_d_node* const s = u->find_symmetry_constraint(w, axis, nullptr))
        if (s->release_with_status(PRUNED) != 0) changed = 1;
    for (std::size_t j = i + 1; j < pairs.size(); ++j) {
      // A line through two instances is mirrored onto the line through their images, so a symmetry
      // between those lines is implied as well. Instance pairs without a common line on both sides
      // are passed over.
      ZRV2_g_node* const l = zrv2_common_coincident_line(u, pairs[j].first, nullptr, nullptr);
      ZRV2_g_node* const m = zrv2_common_coincident_line(w, pairs[j].second, nullptr, nullptr);
      if (l == nullptr || m == nullptr) continue;
      if (ZRV2_d_node* const s = l->find_symmetry_constraint(m, axis, nullptr))
        if (s->release_with_status(PRUNED) != 0) changed = 1;
    }
  }
  return changed;
}

// Searches for two different parallel lines, both across the axis, whose offset is known to both
// patterns. Such a pair reduces the star of the centres' symmetry by one step. Nothing is done
// unless that symmetry exists and its star is in state 2 or 3.
int zrv2_reduce_mirrored_centres(ZRV2_pattern_node* p1, ZRV2_pattern_node* p2, ZRV2_g_node* axis) {
  ZRV2_g_node* const c1 = p1->reference_node();
  ZRV2_g_node* const c2 = p2->reference_node();
  ZRV2_d_node* const centres = c1 != nullptr ? c1->find_symmetry_constraint(c2, axis, nullptr) : nullptr;
  if (centres == nullptr || centres->star_in_state_2_or_3() == 0) return 0;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(p2));
  if (!zrv2_walk::usable(mark)) return 0;
  perpendicular_to_axis filter(axis);
  p2->mark_member_groups(&filter, mark);
  zrv2_pattern_class_map map1(p1, zrv2_walk::pool_of(p1));
  zrv2_pattern_class_map map2(p2, zrv2_walk::pool_of(p2));
  int changed = 0;
  for (zrv2_pattern_class_record* r = map1.head(); r != nullptr; r = r->next) {
    ZRV2_g_node* const g = r->geometry;
    if (!is_kind(g, kGKindLine) || !mark.is_marked(g)) continue;
    // The inner walk starts at the outer record itself, which the identity test then skips, so a
    // pair is met in one order only.
    for (zrv2_pattern_class_record* s = r; s != nullptr; s = s->next) {
      ZRV2_g_node* const h = s->geometry;
      if (!mark.is_marked(h) || one_or_same(h, g) || g->same_direction_class(h) == 0) continue;
      // A missing offset in the first pattern ends the search for this g, while one in the second
      // only moves on to the next line.
      if (map1.relative_offset(g, h, nullptr) == 0) break;
      if (map2.relative_offset(g, h, nullptr) != 0 && centres->star_reduce_once() != 0) changed = 1;
    }
  }
  return changed;
}

int zrv2_prune_circular_pattern_symmetry(ZRV2_g_node_list* unknown, int patterned, ZRV2_manager_globals* /*context*/) {
  if (patterned < 2) return 0;
  std::vector<ZRV2_circular_pattern_node*> patterns;
  for (ZRV2_g_node* g : geometries_of(unknown))
    if (ZRV2_circular_pattern_node* const c = as_circular(g)) patterns.push_back(c);
  int changed = 0;
  // The partner is taken from below i, so two patterns are paired once, with the later one as p1.
  // This misses nothing, because the centres' symmetry can be reached from either centre.
  for (std::size_t i = patterns.size(); i-- > 0;) {
    ZRV2_circular_pattern_node* const p1 = patterns[i];
    ZRV2_g_node* const c1 = p1->reference_node();
    if (c1 == nullptr) continue;
    for (const partner& sym : partners_of_kind(c1, SYMMETRY)) {
      ZRV2_g_node* const q = sym.node;
      ZRV2_g_node* const axis = sym.constraint != nullptr ? sym.constraint->star_end_forward() : nullptr;
      if (q == nullptr || axis == nullptr) continue;
      for (std::size_t j = 0; j < i; ++j) {
        ZRV2_circular_pattern_node* const p2 = patterns[j];
        // The mirrored centre may be another node of the same identity, so it is compared by
        // identity and not by pointer.
        if (!same_identity(p2->reference_node(), q)) continue;
        if (p1->instance_count() == 0 || p2->instance_count() == 0) continue;
        if (zrv2_mirror_pattern_instances(p1, p2, axis) != 0) changed = 1;
        if (zrv2_reduce_mirrored_centres(p1, p2, axis) != 0) changed = 1;
      }
    }
  }
  return changed;
}
