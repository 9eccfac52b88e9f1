// Image rules of circular patterns. Offsets between copies come from the pattern's class map; two
// offsets name the same copy when they agree modulo the instance count (exactly while the count is
// unknown).

#include "prune/pattern_image_rules.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "manager/auto_flag.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"

using namespace zrv2_pattern_rules;

namespace {

// The pattern's centre: its reference point, else the reference's own centre point; null when none.
ZRV2_g_node* centre_point_of(ZRV2_pattern_node* p) {
  ZRV2_g_node* z = p != nullptr ? p->reference_node() : nullptr;
  if (z != nullptr && !is_kind(z, kGKindPoint)) z = z->find_centre_point(0);
  return z;
}

// The far geometries of x's links of `kind` that are of geometry kind `gkind`.
std::vector<partner> of_kind_at(ZRV2_g_node* x, int kind, int gkind) {
  std::vector<partner> out;
  for (const partner& e : partners_of_kind(x, kind))
    if (is_kind(e.node, gkind)) out.push_back(e);
  return out;
}

// x lies on y (a COINCIDENT constraint between x and y's identity class); the constraint in *out.
bool on(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_d_node** out = nullptr) {
  if (x == nullptr || y == nullptr) return false;
  ZRV2_d_node* d = nullptr;
  if (x->find_coincident_constraint(y, &d, nullptr) == 0) return false;
  if (out != nullptr) *out = d;
  return true;
}

bool offset(const zrv2_pattern_class_map& map, ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t* k) {
  return a != nullptr && b != nullptr && map.relative_offset(a, b, k) != 0;
}

bool offset_in(const zrv2_pattern_class_map& map, ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t x, std::int32_t y) {
  std::int32_t k = 0;
  return offset(map, a, b, &k) && (k == x || k == y);
}

void release(ZRV2_d_node* d) {
  if (d != nullptr) d->release_with_status(PRUNED);
}

std::int32_t count_of(ZRV2_pattern_node* p) { return p != nullptr ? p->instance_count() : 0; }

// k names the half-turn copy of a pattern of four: k = 2 modulo 4.
bool half_turn(std::int32_t k) { return ((k - 2) % 4) == 0; }

}  // namespace

// A line through a symmetric pair's point, perpendicular to their axis through the centre, repeats
// itself across that axis: an axis symmetry of two of its copies whose offsets agree is implied.
void zrv2_prune_axis_line_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  ZRV2_g_node* const s = centre_point_of(pn);
  if (s == nullptr || partners_of_kind(s, COINCIDENT).empty()) return;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const p = rec->geometry;
    if (!is_kind(p, kGKindPoint) || partners_of_kind(p, COINCIDENT).empty()) continue;
    for (const partner& sym : partners_of_kind(p, SYMMETRY)) {
      if (sym.constraint == nullptr || sym.node == nullptr || !map.is_mapped(sym.node)) continue;
      ZRV2_g_node* const a = sym.constraint->star_end_forward();
      if (a == nullptr || !on(s, a)) continue;
      ZRV2_g_node* l = nullptr;
      for (const partner& e : of_kind_at(p, COINCIDENT, kGKindLine))
        if (e.node->opposite_direction_class(a) != 0) {
          l = e.node;
          break;
        }
      if (l == nullptr) continue;
      for (const partner& ax : partners_of_kind(a, AXIS_SYMMETRY)) {
        ZRV2_d_node* const d = ax.constraint;
        ZRV2_g_node* const e = d != nullptr ? d->get_star_first_end() : nullptr;
        ZRV2_g_node* const f = d != nullptr ? d->get_star_second_end() : nullptr;
        std::int32_t k1 = 0, k2 = 0;
        if (!is_kind(e, kGKindLine) || !offset(map, l, e, &k1) || !offset(map, f, l, &k2)) continue;
        if (pn->same_instance(k1, k2) != 0) release(d);
      }
    }
  }
}

// A pair of points symmetric about an axis through the centre: an axis symmetry between copies of
// the pair by the same number of steps is implied.
void zrv2_prune_axis_point_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  ZRV2_g_node* const s = centre_point_of(pn);
  if (s == nullptr || partners_of_kind(s, COINCIDENT).empty()) return;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const p = rec->geometry;
    if (!is_kind(p, kGKindPoint)) continue;
    for (const partner& sym : partners_of_kind(p, SYMMETRY)) {
      ZRV2_g_node* const q = sym.node;
      if (sym.constraint == nullptr || q == nullptr || !map.is_mapped(q)) continue;
      ZRV2_g_node* const a = sym.constraint->star_end_forward();
      if (a == nullptr || !on(s, a)) continue;
      for (const partner& ax : partners_of_kind(a, AXIS_SYMMETRY)) {
        ZRV2_d_node* const d = ax.constraint;
        ZRV2_g_node* c = d != nullptr ? d->get_star_first_end() : nullptr;
        ZRV2_g_node* e = d != nullptr ? d->get_star_second_end() : nullptr;
        if (!is_kind(c, kGKindPoint) || same_identity(c, p) || same_identity(c, q)) continue;
        std::int32_t k1 = 0, k2 = 0;
        if (!offset(map, p, c, &k1)) {
          if (!offset(map, p, e, &k1)) continue;
          std::swap(c, e);
        }
        if (offset(map, e, q, &k2) && pn->same_instance(k1, k2) != 0) release(d);
      }
    }
  }
}

// A square made by a pattern of four with both diagonals through the centre: once one corner sits
// on a diagonal, the corner at the other end of a side is on the other diagonal by the pattern.
void zrv2_prune_square_diagonal_corners(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  ZRV2_g_node* const s = centre_point_of(pn);
  if (count_of(pn) != 4 || s == nullptr) return;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(pattern));
  if (!zrv2_walk::usable(mark)) return;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const l1 = rec->geometry;
    if (!is_kind(l1, kGKindLine) || mark.is_marked(l1)) continue;
    l1->mark_identity_group(mark, nullptr, nullptr);
    const std::vector<partner> at_l1 = of_kind_at(l1, COINCIDENT, kGKindPoint);
    if (partners_of_kind(l1, COINCIDENT).size() <= 1) continue;
    for (const partner& pp : at_l1) {
      ZRV2_g_node *l2 = nullptr, *d1 = nullptr;
      for (const partner& e : of_kind_at(pp.node, COINCIDENT, kGKindLine)) {
        if (l2 == nullptr && offset_in(map, l1, e.node, 1, -3)) l2 = e.node;
        if (d1 == nullptr && on(s, e.node)) d1 = e.node;
      }
      if (l2 == nullptr || d1 == nullptr) continue;
      for (const partner& qq : at_l1) {
        if (same_identity(qq.node, pp.node)) continue;
        ZRV2_g_node *l0 = nullptr, *d2 = nullptr;
        ZRV2_d_node* cq = nullptr;
        for (const partner& e : of_kind_at(qq.node, COINCIDENT, kGKindLine)) {
          if (l0 == nullptr && offset_in(map, l1, e.node, -1, 3)) l0 = e.node;
          if (d2 == nullptr && on(s, e.node) && e.node->opposite_direction_class(d1) != 0) {
            d2 = e.node;
            cq = e.constraint;
          }
          if (l0 != nullptr && d2 != nullptr) {
            if (!mark.is_marked(l0)) l0->mark_identity_group(mark, nullptr, nullptr);
            release(cq);
            break;
          }
        }
      }
    }
  }
}

// The same square: a corner on the diagonal through a first corner, lying on the opposite and the
// previous side, is placed there by the pattern; its coincidence with the diagonal is implied.
void zrv2_prune_square_opposite_corners(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  ZRV2_g_node* const s = centre_point_of(pn);
  if (count_of(pn) != 4 || s == nullptr) return;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const l1 = rec->geometry;
    if (!is_kind(l1, kGKindLine)) continue;
    for (const partner& pp : of_kind_at(l1, COINCIDENT, kGKindPoint)) {
      ZRV2_g_node *l2 = nullptr, *dg = nullptr;
      for (const partner& e : of_kind_at(pp.node, COINCIDENT, kGKindLine)) {
        if (l2 == nullptr && offset_in(map, l1, e.node, 1, -3)) l2 = e.node;
        if (dg == nullptr && on(s, e.node)) dg = e.node;
      }
      if (l2 == nullptr || dg == nullptr) continue;
      for (const partner& dd : of_kind_at(dg, COINCIDENT, kGKindPoint)) {
        if (same_identity(dd.node, s) || dd.node == s || same_identity(dd.node, pp.node)) continue;
        bool opposite = false, previous = false;
        for (const partner& e : of_kind_at(dd.node, COINCIDENT, kGKindLine)) {
          if (same_identity(e.node, dg) || e.node == dg) continue;
          if (offset_in(map, l1, e.node, 2, -2)) opposite = true;
          if (offset_in(map, l1, e.node, -1, 3)) previous = true;
        }
        if (opposite && previous) release(dd.constraint);
      }
    }
  }
}

// A line and its half-turn copy symmetric about an axis: a pair of points symmetric about that axis
// whose half-turn copies are another pair about it makes the second pair's symmetry implied.
void zrv2_prune_half_turn_axis_pairs(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  if (count_of(pn) != 4) return;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const u = rec->geometry;
    if (!is_kind(u, kGKindLine)) continue;
    for (const partner& sym : partners_of_kind(u, SYMMETRY)) {
      std::int32_t k = 0;
      ZRV2_g_node* const a = sym.constraint != nullptr ? sym.constraint->star_end_forward() : nullptr;
      if (a == nullptr || !offset(map, u, sym.node, &k) || !half_turn(k)) continue;
      const std::vector<partner> axis = partners_of_kind(a, AXIS_SYMMETRY);
      for (const partner& ax : axis) {
        ZRV2_g_node* p = ax.constraint != nullptr ? ax.constraint->get_star_first_end() : nullptr;
        ZRV2_g_node* q = ax.constraint != nullptr ? ax.constraint->get_star_second_end() : nullptr;
        if (!is_kind(p, kGKindPoint) || q == nullptr) continue;
        if (!on(q, u)) {
          if (!on(p, u)) continue;
          std::swap(p, q);
        }
        for (const partner& ex : axis) {
          ZRV2_d_node* const e = ex.constraint;
          ZRV2_g_node* const g = e != nullptr ? e->get_star_first_end() : nullptr;
          ZRV2_g_node* const l = e != nullptr ? e->get_star_second_end() : nullptr;
          if (!is_kind(g, kGKindPoint) || l == nullptr) continue;
          const bool same_pair = (same_identity(g, p) && same_identity(l, q)) ||
                                 (same_identity(g, q) && same_identity(l, p)) || (g == p && l == q) ||
                                 (g == q && l == p);
          if (same_pair) continue;
          std::int32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
          const bool direct = offset(map, q, l, &k1) && offset(map, p, g, &k2) && half_turn(k1) && half_turn(k2);
          const bool crossed = offset(map, q, g, &k3) && offset(map, p, l, &k4) && half_turn(k3) && half_turn(k4);
          if (direct || crossed) release(e);
        }
      }
    }
  }
}

void zrv2_prune_pattern_images(ZRV2_g_node_list* unknown, int stage) {
  // PROVISIONAL: the circular rules of circle-line crossings, the threefold tangent chain and
  // tangent images, and the linear pattern rules, are not built; those configurations keep their
  // constraints.
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    if (!is_kind(g, kGKindCircularPattern) || as_circular(g) == nullptr) continue;
    zrv2_pattern_class_map map(g, zrv2_walk::pool_of(g));
    if (stage == 1) {
      zrv2_prune_axis_line_images(g, map);
    } else {
      zrv2_prune_axis_point_images(g, map);
      zrv2_prune_square_diagonal_corners(g, map);
      zrv2_prune_square_opposite_corners(g, map);
      zrv2_prune_half_turn_axis_pairs(g, map);
    }
  }
}
