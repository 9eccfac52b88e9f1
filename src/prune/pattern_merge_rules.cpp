// Two pattern nodes that describe one motion are merged (L42, L47): circular patterns that turn two
// point pairs alike, linear patterns that carry two point pairs alike, linear patterns whose steps a
// line of copied points shows equal, and circular patterns of one step angle that a ring of tangent
// circles ties together. The merged pattern's relations move to the kept one (its old relations
// PRUNED) and the two nodes become IDENTICAL.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"

using namespace zrv2_pattern_rules;

namespace {

// The point comes from another pattern's map, so passing here means that both patterns carry it.
bool is_mapped_point(const zrv2_pattern_class_map& map, ZRV2_g_node* g) {
  return is_kind(g, kGKindPoint) && map.is_mapped(g);
}

// Offsets of b from a in both maps (both must relate them).
bool both_related(const zrv2_pattern_class_map& r, const zrv2_pattern_class_map& s, ZRV2_g_node* a, ZRV2_g_node* b,
                  std::int32_t* kr, std::int32_t* ks) {
  // When r does not relate the two, s is not asked and *ks keeps its old value, so the offsets may
  // be read only after a true answer.
  return r.relative_offset(a, b, kr) != 0 && s.relative_offset(a, b, ks) != 0;
}

// Sign relating the offsets (+1 equal, -1 opposite, 0 neither).
int sign_of(std::int32_t r, std::int32_t s) {
  // Two zero offsets also answer 1, so a caller that needs a real displacement has to reject 0
  // itself.
  if (r == s) return 1;
  if (r == -s) return -1;
  return 0;
}

}  // namespace

// Searches for two point pairs, x to y and u to v, each with one and the same offset in both maps,
// and on success merges s into r. Answers 1 at the first merge that succeeds; the maps were built
// before it, so the caller must rebuild any it goes on using.
int zrv2_merge_equal_circular_patterns(ZRV2_pattern_node* r, ZRV2_pattern_node* s, zrv2_pattern_class_map& rmap,
                                       zrv2_pattern_class_map& smap) {
  // One of the two may have a value dimension, but not both.
  if (r->has_value_dimension() != 0 && s->has_value_dimension() != 0) return 0;
  for (zrv2_pattern_class_record* x = rmap.head(); x != nullptr; x = x->next) {
    if (!is_mapped_point(smap, x->geometry)) continue;
    for (zrv2_pattern_class_record* y = x->next; y != nullptr; y = y->next) {
      std::int32_t a = 0, b = 0;
      // The records of one class stand together: past x's class nothing is related to x.
      if (rmap.relative_offset(x->geometry, y->geometry, nullptr) == 0) break;
      if (!is_kind(y->geometry, kGKindPoint) || !both_related(rmap, smap, x->geometry, y->geometry, &a, &b) || a != b)
        continue;
      // The second pair starts after x but may share y: with records p0, p1, p2 of one class, p0
      // to p1 and p1 to p2 count as two pairs. It may also lie in another class than the first.
      for (zrv2_pattern_class_record* u = x->next; u != nullptr; u = u->next) {
        if (!is_mapped_point(smap, u->geometry)) continue;
        for (zrv2_pattern_class_record* v = u->next; v != nullptr; v = v->next) {
          if (rmap.relative_offset(u->geometry, v->geometry, nullptr) == 0) break;
          if (!is_kind(v->geometry, kGKindPoint)) continue;
          if (!both_related(rmap, smap, u->geometry, v->geometry, &a, &b) || a != b) continue;
          // A refused merge does not end the search; the next pair is tried.
          if (s->merge_into(r, 1) != 0) return 1;
        }
      }
    }
  }
  return 0;
}

// Works like the circular search, except that s may run against r: offsets 2 and -2 give sign -1,
// and a second pair with 1 and -1 confirms it, while one with 1 and 1 does not. The sign found is
// handed to the merge. Both maps are local, so each call sees the relations as earlier merges left
// them.
int zrv2_merge_equal_linear_patterns(ZRV2_pattern_node* r, ZRV2_pattern_node* s) {
  if (r->has_value_dimension() != 0 && s->has_value_dimension() != 0) return 0;
  zrv2_pattern_class_map rmap(r, zrv2_walk::pool_of(r));
  zrv2_pattern_class_map smap(s, zrv2_walk::pool_of(s));
  for (zrv2_pattern_class_record* x = rmap.head(); x != nullptr; x = x->next) {
    if (!is_mapped_point(smap, x->geometry)) continue;
    for (zrv2_pattern_class_record* y = x->next; y != nullptr; y = y->next) {
      std::int32_t a = 0, b = 0;
      if (rmap.relative_offset(x->geometry, y->geometry, nullptr) == 0) break;
      if (!is_kind(y->geometry, kGKindPoint) || !both_related(rmap, smap, x->geometry, y->geometry, &a, &b)) continue;
      const int sign = sign_of(a, b);
      // A pair with offset 0 in both maps would pass as equal, yet it says nothing about the step
      // or its direction.
      if (sign == 0 || a == 0) continue;
      for (zrv2_pattern_class_record* u = x->next; u != nullptr; u = u->next) {
        if (!is_mapped_point(smap, u->geometry)) continue;
        for (zrv2_pattern_class_record* v = u->next; v != nullptr; v = v->next) {
          std::int32_t c = 0, d = 0;
          if (rmap.relative_offset(u->geometry, v->geometry, nullptr) == 0) break;
          if (!is_kind(v->geometry, kGKindPoint) || !both_related(rmap, smap, u->geometry, v->geometry, &c, &d))
            continue;
          if (c == 0 || sign_of(c, d) != sign) continue;
          if (s->merge_into(r, sign) != 0) return 1;
        }
      }
    }
  }
  return 0;
}

// Compares the patterns of each kind pairwise, the later one merging into the earlier one, and
// answers 1 when at least one merge took place.
int zrv2_prune_pattern_pairs(ZRV2_g_node_list* unknown, int patterned) {
  if (patterned <= 1) return 0;
  std::vector<ZRV2_pattern_node*> linear, circular;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    if (ZRV2_pattern_node* const p = as_pattern(g)) {
      if (is_kind(g, kGKindLinearPattern)) linear.push_back(p);
      if (is_kind(g, kGKindCircularPattern)) circular.push_back(p);
    }
  }
  if (linear.size() < 2 && circular.size() < 2) return 0;
  int changed = 0;
  if (circular.size() >= 2) {
    for (std::size_t i = 0; i < circular.size(); ++i) {
      // Kept across the whole inner loop, so that the first pattern's map is built again only
      // after a merge; the second pattern's map is new for each j.
      auto rmap = std::make_unique<zrv2_pattern_class_map>(circular[i], zrv2_walk::pool_of(circular[i]));
      for (std::size_t j = i + 1; j < circular.size(); ++j) {
        int merged = 0;
        {
          zrv2_pattern_class_map smap(circular[j], zrv2_walk::pool_of(circular[j]));
          merged = zrv2_merge_equal_circular_patterns(circular[i], circular[j], *rmap, smap);
        }
        if (merged == 0) continue;
        changed = 1;
        // The merge moved relations to circular[i], so its map is out of date for the next j. The
        // reset ends the old map before the new one is built; the assignment alone would have both
        // alive at once.
        rmap.reset();
        rmap = std::make_unique<zrv2_pattern_class_map>(circular[i], zrv2_walk::pool_of(circular[i]));
      }
    }
  }
  if (linear.size() >= 2)
    for (std::size_t i = 0; i < linear.size(); ++i)
      for (std::size_t j = i + 1; j < linear.size(); ++j)
        if (zrv2_merge_equal_linear_patterns(linear[i], linear[j]) != 0) changed = 1;
  return changed;
}

// ---- L47 ----

int zrv2_merge_parallel_linear_patterns(ZRV2_d_node* spoke) {
  // The spoke carries point a to b along p's direction d. If another point e on a line l through a
  // is carried along the same direction to a point that shares with b a line in l's direction, the
  // two displacements are opposite sides of a parallelogram and so equal. With equal step counts
  // the steps are equal too, and q merges into p.
  ZRV2_g_node* const hub = spoke != nullptr ? spoke->get_star_third_end() : nullptr;
  ZRV2_pattern_node* const p = is_kind(hub, kGKindLinearPattern) ? as_pattern(hub) : nullptr;
  if (p == nullptr || p->context == nullptr) return 0;
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_g_node* const d = p->reference_node();
  std::int32_t steps = 0;
  if (!is_kind(a, kGKindPoint) || b == nullptr || d == nullptr || !step_count(spoke, a, b, &steps)) return 0;
  ZRV2_geometry* const dg = d->geometry_object();
  int changed = 0;
  for (const partner& lp : partners_of_kind(a, COINCIDENT)) {
    ZRV2_g_node* const l = lp.node;
    // A line along d would hold the points and their images whatever the step, so it proves
    // nothing. The direction class is asked first, then the geometry itself within the angular
    // resolution.
    if (!is_kind(l, kGKindLine) || l->same_direction_class(d) != 0) continue;
    ZRV2_geometry* const lg = l->geometry_object();
    if (lg == nullptr || dg == nullptr || lg->is_parallel_to(dg, p->context->angular_resolution)) continue;
    for (const partner& ep : partners_of_kind(l, COINCIDENT)) {
      ZRV2_g_node* const e = ep.node;
      if (!is_kind(e, kGKindPoint) || same_identity(e, a) || e == a) continue;
      for (const partner& gp : partners_of_kind(e, PATTERN)) {
        ZRV2_pattern_node* const q = as_pattern(zrv2_link_pattern_node(gp.link));
        if (q == nullptr || q == p || !is_kind(q, kGKindLinearPattern) || gp.node == nullptr) continue;
        ZRV2_g_node* const qd = q->reference_node();
        if (qd == nullptr || (qd != d && qd->same_direction_class(d) == 0)) continue;
        ZRV2_g_node* const common = zrv2_common_coincident_line(b, gp.node, nullptr, nullptr);
        if (common == nullptr || (common != l && common->same_direction_class(l) == 0)) continue;
        std::int32_t qsteps = 0;
        // Equal displacements give equal steps only for equal counts: 3 steps against 3 will do, 3
        // against 2 will not.
        if (!step_count(gp.constraint, e, gp.node, &qsteps) || qsteps != steps) continue;
        if (q->merge_into(p, 1) != 0) {
          changed = 1;
          // Leaves only the loop over e's relations; the search goes on with the next point, so
          // one call can merge several patterns into p.
          break;
        }
      }
    }
  }
  return changed;
}

// Finds, among the circles tangent to x, one that lies k steps from y in the map, trying the last
// partner first. If the circle itself is not so related, its centre and y's centre may be, which
// is reported through through_centres. A null x or y answers null, so calls can be chained and
// checked at the end.
ZRV2_g_node* zrv2_tangent_image(ZRV2_g_node* x, ZRV2_g_node* y, const zrv2_pattern_class_map& map, std::int32_t k,
                                int* through_centres) {
  if (through_centres != nullptr) *through_centres = 0;
  if (x == nullptr || y == nullptr) return nullptr;
  const std::vector<partner> tangents = partners_of_kind(x, TANGENT);
  for (std::size_t i = tangents.size(); i-- > 0;) {
    ZRV2_g_node* const z = tangents[i].node;
    if (!is_circle_kind(z)) return nullptr;
    std::int32_t m = 0;
    if (map.relative_offset(y, z, &m) != 0 && m == k) return z;
    ZRV2_g_node* const cy = y->find_centre_point(0);
    ZRV2_g_node* const cz = z->find_centre_point(0);
    if (cy != nullptr && cz != nullptr && map.relative_offset(cy, cz, &m) != 0 && m == k) {
      if (through_centres != nullptr) *through_centres = 1;
      return z;
    }
  }
  return nullptr;
}

// Follows a chain of tangent circles that alternates between the patterns. Counted in steps, r
// takes n (0) to m (1), u (2), v (3) and w (4), while s takes t (0) to o (1), o2 (3) and last (4).
// Answers 1 at the first complete chain.
int zrv2_tangent_ring_closes(ZRV2_pattern_node* r, ZRV2_pattern_node* s) {
  zrv2_pattern_class_map rmap(r, zrv2_walk::pool_of(r));
  zrv2_pattern_class_map smap(s, zrv2_walk::pool_of(s));
  const std::vector<ZRV2_h_node*> spokes = pattern_links(r);
  for (std::size_t i = spokes.size(); i-- > 0;) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(spokes[i]);
    if (d == nullptr) continue;
    for (ZRV2_g_node* n : {d->get_star_second_end(), d->get_star_first_end()}) {
      if (!is_circle_kind(n)) continue;
      const std::vector<partner> tangents = partners_of_kind(n, TANGENT);
      for (std::size_t j = tangents.size(); j-- > 0;) {
        ZRV2_g_node* const t = tangents[j].node;
        if (!is_circle_kind(t)) continue;
        int via = 0;
        ZRV2_g_node* const m = zrv2_tangent_image(t, n, rmap, 1, &via);
        // This step must relate the circles themselves; a match through their centres is not
        // enough. The same holds for u and last, whereas o, o2 and w may be found through centres.
        if (m == nullptr || via != 0) continue;
        ZRV2_g_node* const o = zrv2_tangent_image(m, t, smap, 1, nullptr);
        if (o == nullptr) continue;
        ZRV2_g_node* const u = zrv2_tangent_image(o, m, rmap, 1, &via);
        if (u == nullptr || via != 0) continue;
        zrv2_pattern_class_record* v = nullptr;
        // Here v comes straight from r's map, one step on from u, and not from a tangency; that is
        // why s then advances by 2 from o.
        for (zrv2_pattern_class_record* rec = rmap.head(); rec != nullptr && v == nullptr; rec = rec->next) {
          std::int32_t k = 0;
          if (rmap.relative_offset(u, rec->geometry, &k) != 0 && k == 1) v = rec;
        }
        if (v == nullptr) continue;
        ZRV2_g_node* const o2 = zrv2_tangent_image(v->geometry, o, smap, 2, nullptr);
        ZRV2_g_node* const w = zrv2_tangent_image(o2, v->geometry, rmap, 1, nullptr);
        ZRV2_g_node* const last = zrv2_tangent_image(w, o2, smap, 1, &via);
        if (o2 != nullptr && w != nullptr && last != nullptr && via == 0) return 1;
      }
    }
  }
  return 0;
}

int zrv2_merge_tangent_ring_patterns(ZRV2_g_node_list* unknown) {
  std::vector<ZRV2_pattern_node*> settled;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    ZRV2_circular_pattern_node* const c = as_circular(g);
    ZRV2_geometry* const geometry = c != nullptr ? c->geometry_object() : nullptr;
    // The geometry is null whenever c is, so this first test also guards the calls on c. It lets
    // the pair loop below use the geometry of each settled pattern unchecked.
    if (geometry == nullptr || !c->is_settled() || geometry->circular_pattern_flag() == 0) continue;
    settled.push_back(c);
  }
  // Both orders of a pair are tried, because the ring test treats r and s differently. The first
  // merge ends the search, so one call merges at most one pair.
  for (ZRV2_pattern_node* r : settled)
    for (ZRV2_pattern_node* s : settled) {
      if (r == s) continue;
      ZRV2_geometry* const rg = r->geometry_object();
      ZRV2_geometry* const sg = s->geometry_object();
      // Exactly equal step angles: two patterns a last bit apart are two patterns.
      if (rg->pattern_value(1) != sg->pattern_value(1) || rg->pattern_sense() != sg->pattern_sense()) continue;
      if (zrv2_tangent_ring_closes(r, s) != 0 && s->merge_into(r, 1) != 0) return 1;
    }
  return 0;
}

int zrv2_prune_linear_pattern_circles(ZRV2_g_node_list* unknown, int patterned) {
  if (patterned <= 1) return 0;
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    if (!is_kind(g, kGKindLinearPattern)) continue;
    for (ZRV2_h_node* link : pattern_links(g)) {
      // Tested as each link's turn comes, since a merge made for an earlier link may have released
      // this one.
      if (!link->is_active()) continue;
      if (zrv2_merge_parallel_linear_patterns(zrv2_walk::constraint_of(link)) != 0) changed = 1;
    }
  }
  if (zrv2_merge_tangent_ring_patterns(unknown) != 0) changed = 1;
  return changed;
}
