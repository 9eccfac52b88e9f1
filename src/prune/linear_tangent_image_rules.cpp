// Image rules of linear patterns around circles: tangent contacts along a row, equal circles
// tangent about mapped centres, feet of tangents, witnesses of points and chains of tangent circles.
// A linear pattern is a translation, so two copies are the same instance only when their offsets
// are equal.

#include "prune/pattern_image_rules.h"

#include <cstdint>
#include <vector>

#include "nodes/constraints/mirror_pruning.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"

using namespace zrv2_pattern_rules;

namespace {

bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != nullptr && (a == b || same_identity(a, b)); }

bool offset(const zrv2_pattern_class_map& map, ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t* k) {
  return a != nullptr && b != nullptr && map.relative_offset(a, b, k) != 0;
}

bool offset_is(const zrv2_pattern_class_map& map, ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t k) {
  std::int32_t x = 0;
  return offset(map, a, b, &x) && x == k;
}

// x lies on y (a COINCIDENT constraint between x and y's identity class).
bool on(ZRV2_g_node* x, ZRV2_g_node* y) {
  ZRV2_d_node* d = nullptr;
  return x != nullptr && y != nullptr && x->find_coincident_constraint(y, &d, nullptr) != 0;
}

// A constraint still holds while one of its end links is active.
bool d_active(ZRV2_d_node* d) {
  ZRV2_h_node* const a = d != nullptr ? d->first_link() : nullptr;
  ZRV2_h_node* const b = d != nullptr ? d->second_link() : nullptr;
  return (a != nullptr && a->is_active()) || (b != nullptr && b->is_active());
}

bool active(const partner& e) { return e.link != nullptr && e.link->is_active(); }

// Releases an implied constraint once; false when it was already released.
bool release_once(const partner& e) {
  if (e.constraint == nullptr || !active(e)) return false;
  e.constraint->release_with_status(PRUNED);
  return true;
}

// The circles of g's concentric group.
std::vector<ZRV2_g_node*> concentric_circles(ZRV2_g_node* g) {
  std::vector<ZRV2_g_node*> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_g_node> group;
  g->collect_concentric_group(1, group);
  if (group.count() <= 1) return out;
  for (std::size_t i = 0; i < group.count(); ++i)
    if (is_circle_kind(group.at(i))) out.push_back(group.at(i));
  return out;
}

// Plain circles (not of fixed radius) among g's links of `kind`.
std::vector<partner> plain_circles_at(ZRV2_g_node* g, int kind) {
  std::vector<partner> out;
  for (const partner& e : partners_of_kind(g, kind))
    if (is_kind(e.node, kGKindCircle)) out.push_back(e);
  return out;
}

// The pattern's stars through its PATTERN links, with their two geometries.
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

// x is the memo's copy: the first answer sets the memo, later ones must be of its class.
bool agrees_with_memo(ZRV2_g_node* x, ZRV2_g_node** memo) {
  if (*memo == nullptr) {
    *memo = x;
    return true;
  }
  return in_class(x, *memo);
}

// A PATTERN link of `pattern` at g whose partner x is s steps before g; the partner, else null.
ZRV2_g_node* pattern_source(ZRV2_g_node* g, ZRV2_g_node* pattern, std::int32_t s, ZRV2_g_node** memo) {
  for (const partner& e : partners_of_kind(g, PATTERN)) {
    std::int32_t k = 0;
    if (e.node == nullptr || zrv2_link_pattern_node(e.link) != pattern) continue;
    if (!step_count(e.constraint, e.node, g, &k) || k != s) continue;
    if (agrees_with_memo(e.node, memo)) return e.node;
  }
  return nullptr;
}

}  // namespace

// A row of circles tangent to two parallel lines, each touching the first line at a point: a point
// of a copy of the circle at the same offset as the copy of the line is placed by the pattern, so its
// coincidence with the circle is implied.
void zrv2_prune_tangent_contact_images(ZRV2_g_node* /*pattern*/, zrv2_pattern_class_map& map) {
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const l = rec->geometry;
    if (!is_kind(l, kGKindLine)) continue;
    for (const partner& cc : partners_of_kind(l, TANGENT)) {
      ZRV2_g_node* const C = cc.node;
      if (!is_circle_kind(C)) continue;
      const std::vector<partner> tangents = partners_of_kind(C, TANGENT);
      const std::vector<partner> points = partners_of_kind(C, COINCIDENT);
      if (tangents.size() <= 1 || points.size() <= 1) continue;
      for (const partner& mm : tangents) {
        std::int32_t k = 0;
        if (!is_kind(mm.node, kGKindLine) || in_class(mm.node, l) || !offset(map, l, mm.node, &k)) continue;
        for (const partner& pp : points) {
          if (!active(pp) || !is_kind(pp.node, kGKindPoint) || !on(pp.node, l)) continue;
          for (const partner& qq : points) {
            if (!is_kind(qq.node, kGKindPoint) || in_class(qq.node, pp.node) || !offset_is(map, pp.node, qq.node, k))
              continue;
            if (release_once(qq))
              zrv2_mirror_prune_same_kind_at(qq.constraint, pp.constraint->kit_context(), pp.constraint, nullptr);
          }
        }
      }
    }
  }
}

// Two equal circles tangent to a circle about a mapped point, and a copy of that circle with two
// equal circles tangent at the same offsets: the copy's first tangency is implied.
void zrv2_prune_linear_tangent_images(ZRV2_g_node* /*pattern*/, zrv2_pattern_class_map& map) {
  auto centre_in_map = [&map](ZRV2_g_node* c) {
    ZRV2_g_node* const m = is_circle_kind(c) ? c->find_centre_point(0) : nullptr;
    return m != nullptr && map.is_mapped(m) ? m : nullptr;
  };
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const a = rec->geometry;
    if (!is_kind(a, kGKindPoint)) continue;
    for (ZRV2_g_node* C : concentric_circles(a)) {
      const std::vector<partner> at_c = partners_of_kind(C, TANGENT);
      if (at_c.size() <= 1) continue;
      for (std::size_t i = 0; i < at_c.size(); ++i) {
        ZRV2_g_node* const B1 = at_c[i].node;
        ZRV2_g_node* const b1 = centre_in_map(B1);
        if (b1 == nullptr) continue;
        for (std::size_t j = i + 1; j < at_c.size(); ++j) {
          ZRV2_g_node* const B2 = at_c[j].node;
          if (!is_circle_kind(B2) || B2->same_radius_class(B1) == 0) continue;
          ZRV2_g_node* const b2 = centre_in_map(B2);
          if (b2 == nullptr) continue;
          for (zrv2_pattern_class_record* r2 = rec->next; r2 != nullptr; r2 = r2->next) {
            std::int32_t k = 0;
            if (!offset(map, a, r2->geometry, &k)) break;
            for (ZRV2_g_node* C2 : concentric_circles(r2->geometry)) {
              const std::vector<partner> at_c2 = partners_of_kind(C2, TANGENT);
              if (at_c2.size() <= 1) continue;
              for (std::size_t li = 0; li < at_c2.size(); ++li) {
                ZRV2_g_node* const W = at_c2[li].node;
                if (!is_circle_kind(W) || !offset_is(map, b1, W->find_centre_point(0), k)) continue;
                for (std::size_t ti = li + 1; ti < at_c2.size(); ++ti) {
                  ZRV2_g_node* const V = at_c2[ti].node;
                  if (!is_circle_kind(V) || V->same_radius_class(W) == 0 || in_class(V, W)) continue;
                  ZRV2_g_node* const v = V->find_centre_point(0);
                  if (!offset_is(map, b2, v, k) && !offset_is(map, v, b2, k)) continue;
                  release_once(at_c2[li]);
                  break;
                }
              }
            }
          }
        }
      }
    }
  }
}

// A circle through a mapped point with a tangent parallel to the pattern's direction, and a line
// through its centre perpendicular to that direction: when a point on the tangent at offset k has a
// line parallel to the perpendicular at the same offset, the perpendicular's coincidence with the
// centre is implied.
void zrv2_prune_tangent_foot_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  ZRV2_g_node* const direction = pn != nullptr ? pn->reference_node() : nullptr;
  if (direction == nullptr) return;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const a = rec->geometry;
    if (!is_kind(a, kGKindPoint)) continue;
    for (const partner& dd : partners_of_kind(a, COINCIDENT)) {
      ZRV2_g_node* const e = is_circle_kind(dd.node) ? dd.node->find_centre_point(0) : nullptr;
      if (e == nullptr) continue;
      for (const partner& hh : partners_of_kind(dd.node, TANGENT)) {
        ZRV2_g_node* const h = hh.node;
        if (!is_kind(h, kGKindLine) || h->same_direction_class(direction) == 0) continue;
        const bool a_on_h = on(a, h);
        ZRV2_stack<ZRV2_h_node> on_h;
        zrv2_collect_active_constraints_of_kind(h, COINCIDENT, on_h);
        for (const partner& uu : partners_of_kind(e, COINCIDENT)) {
          ZRV2_g_node* const u = uu.node;
          if (!is_kind(u, kGKindLine) || u->opposite_direction_class(direction) == 0 || !active(uu)) continue;
          bool implied = false;
          for (std::size_t i = 0; i < on_h.count() && !implied; ++i) {
            ZRV2_h_node* const link = on_h.at(i);
            ZRV2_g_node* const b = zrv2_walk::far_node(link);
            std::int32_t k = 0;
            if (!is_kind(b, kGKindPoint) || in_class(b, a) || (!a_on_h && !link->is_active())) continue;
            if (!offset(map, a, b, &k)) continue;
            for (const partner& vv : partners_of_kind(b, COINCIDENT))
              if (is_kind(vv.node, kGKindLine) && vv.node->same_direction_class(u) != 0 &&
                  offset_is(map, u, vv.node, k)) {
                implied = true;
                break;
              }
          }
          if (implied) release_once(uu);
        }
      }
    }
  }
}

// A witness of p: another point x on a circle through p, with that circle's centre m (x, m and the
// coincidence of x); else, about a circle concentric with p, a circle C2 tangent to it and a circle
// C3 equal to the first tangent to C2 (C3's centre, C2's centre and the tangency of C2 and C3).
int zrv2_find_point_witness(ZRV2_g_node* p, ZRV2_g_node** a, ZRV2_g_node** b, ZRV2_d_node** constraint) {
  if (p == nullptr || a == nullptr || b == nullptr) return 0;
  for (const partner& cc : plain_circles_at(p, COINCIDENT)) {
    ZRV2_g_node* const m = cc.node->find_centre_point(0);
    if (m == nullptr) continue;
    for (const partner& xx : partners_of_kind(cc.node, COINCIDENT)) {
      if (!is_kind(xx.node, kGKindPoint) || in_class(xx.node, p)) continue;
      *a = xx.node;
      *b = m;
      if (constraint != nullptr) *constraint = xx.constraint;
      return 1;
    }
  }
  for (const partner& cc : plain_circles_at(p, CONCENTRIC))
    for (const partner& c2 : plain_circles_at(cc.node, TANGENT)) {
      ZRV2_g_node* const m2 = c2.node->find_centre_point(0);
      if (m2 == nullptr) continue;
      for (const partner& c3 : plain_circles_at(c2.node, TANGENT)) {
        if (in_class(c3.node, cc.node) || c3.node->same_radius_class(cc.node) == 0) continue;
        ZRV2_g_node* const m3 = c3.node->find_centre_point(0);
        if (m3 == nullptr) continue;
        *a = m3;
        *b = m2;
        if (constraint != nullptr) *constraint = c3.constraint;
        return 1;
      }
    }
  return 0;
}

// Two points of a star whose witnesses are copies at the star's own offset: the image witness's
// constraint is placed by the pattern.
void zrv2_prune_witness_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  for (const pattern_star& s : stars_of(pattern)) {
    std::int32_t k = 0;
    // A star whose points the map does not relate leaves the offset undefined: skipped.
    if (!is_kind(s.first, kGKindPoint) || !offset(map, s.first, s.second, &k)) continue;
    ZRV2_g_node *a1 = nullptr, *b1 = nullptr, *a2 = nullptr, *b2 = nullptr;
    ZRV2_d_node* c2 = nullptr;
    if (zrv2_find_point_witness(s.first, &a1, &b1, nullptr) == 0) continue;
    if (zrv2_find_point_witness(s.second, &a2, &b2, &c2) == 0 || c2 == nullptr) continue;
    if (offset_is(map, a1, a2, k) && offset_is(map, b1, b2, k) && d_active(c2)) c2->release_with_status(PRUNED);
  }
}

int zrv2_match_concentric_image(ZRV2_g_node* circle, ZRV2_g_node** memo, std::int32_t step, ZRV2_g_node* pattern) {
  if (circle == nullptr || memo == nullptr) return 0;
  // The image is a circle about C2 (a point about it is no image of a circle).
  for (const partner& xx : plain_circles_at(circle, CONCENTRIC))
    if (pattern_source(xx.node, pattern, step, memo) != nullptr) return 1;
  ZRV2_g_node* const centre = circle->find_centre_point(0);
  if (centre == nullptr) return 0;
  for (const partner& xx : plain_circles_at(centre, CONCENTRIC))
    if (pattern_source(xx.node, pattern, step, memo) != nullptr) return 1;
  return 0;
}

int zrv2_match_tangent_chain(ZRV2_g_node* g, ZRV2_g_node** memo_a, ZRV2_g_node** memo_b, std::int32_t step,
                             ZRV2_g_node* pattern, ZRV2_d_node** out) {
  if (g == nullptr || memo_a == nullptr || memo_b == nullptr) return 0;
  for (const partner& cc : plain_circles_at(g, CONCENTRIC))
    for (const partner& c2 : plain_circles_at(cc.node, TANGENT)) {
      if (zrv2_match_concentric_image(c2.node, memo_a, step, pattern) == 0) continue;
      for (const partner& c3 : plain_circles_at(c2.node, TANGENT)) {
        if (in_class(c3.node, cc.node) || c3.node->same_radius_class(cc.node) == 0) continue;
        for (const partner& pp : partners_of_kind(c3.node, CONCENTRIC)) {
          if (!is_kind(pp.node, kGKindPoint) || pattern_source(pp.node, pattern, step, memo_b) == nullptr) continue;
          if (out != nullptr) *out = c3.constraint;
          return 1;
        }
      }
    }
  return 0;
}

// A point's chain of equal circles tangent to a circle that is a copy, repeated at another point
// linked by a linear pattern: the second chain's tangency is placed by the patterns.
void zrv2_prune_tangent_chain_images(ZRV2_g_node* pattern) {
  for (const pattern_star& s : stars_of(pattern)) {
    ZRV2_g_node* const p = s.first;
    ZRV2_g_node* const q = s.second;
    std::int32_t step = 0;
    if (!is_kind(p, kGKindPoint) || !step_count(s.spoke, p, q, &step)) continue;
    ZRV2_g_node* memo_a = nullptr;
    ZRV2_g_node* memo_b = nullptr;
    if (zrv2_match_tangent_chain(q, &memo_a, &memo_b, step, pattern, nullptr) == 0) continue;
    for (const partner& rr : partners_of_kind(p, PATTERN)) {
      ZRV2_g_node* const r = rr.node;
      ZRV2_g_node* const other = zrv2_link_pattern_node(rr.link);
      std::int32_t s2 = 0;
      if (!is_kind(r, kGKindPoint) || in_class(r, q) || other == nullptr || other->as_linear_pattern_node() == nullptr)
        continue;
      if (!step_count(rr.constraint, p, r, &s2)) continue;
      ZRV2_d_node* c = nullptr;
      if (zrv2_match_tangent_chain(r, &memo_a, &memo_b, s2, other, &c) != 0 && c != nullptr && d_active(c))
        c->release_with_status(PRUNED);
    }
  }
}
