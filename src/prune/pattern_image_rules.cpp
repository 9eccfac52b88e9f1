// Image rules of circular patterns. Offsets between copies come from the pattern's class map; two
// offsets name the same copy when they agree modulo the instance count (exactly while the count is
// unknown).

#include "prune/pattern_image_rules.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "manager/auto_flag.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/recursion_budget_level.h"

using namespace zrv2_pattern_rules;

namespace {

// The pattern's centre: its reference point, else the reference's own centre point; null when none.
ZRV2_g_node* centre_point_of(ZRV2_pattern_node* p) {
  // A null pattern gives a null centre, so a rule that returns on a null centre may use its
  // pattern pointer afterwards without testing it again.
  ZRV2_g_node* z = p != nullptr ? p->reference_node() : nullptr;
  if (z != nullptr && !is_kind(z, kGKindPoint)) z = z->find_centre_point(0);
  return z;
}

// The far geometries of x's links of `kind` that are of geometry kind `gkind`.
std::vector<partner> of_kind_at(ZRV2_g_node* x, int kind, int gkind) {
  std::vector<partner> out;
  for (const partner& e : partners_of_kind(x, kind))
    if (is_kind(e.node, gkind)) out.push_back(e);
  // The list is a snapshot of its own, so a caller may release one of the listed constraints in
  // the middle of its loop without changing what it is iterating over.
  return out;
}

// x lies on y (a COINCIDENT constraint between x and y's identity class); the constraint in *out.
bool on(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_d_node** out = nullptr) {
  if (x == nullptr || y == nullptr) return false;
  ZRV2_d_node* d = nullptr;
  // *out is written only on success, so a caller has to initialise its pointer itself and may read
  // it only after a true answer.
  if (x->find_coincident_constraint(y, &d, nullptr) == 0) return false;
  if (out != nullptr) *out = d;
  return true;
}

// k may be null when a caller needs to know only that b is a copy of a at some offset, as several
// rules below do.
bool offset(const zrv2_pattern_class_map& map, ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t* k) {
  return a != nullptr && b != nullptr && map.relative_offset(a, b, k) != 0;
}

// The offset is compared as it stands, without reduction modulo the count, so callers pass both
// spellings of one copy. In a pattern of four, 1 and -3 both name the next instance, and -1 and 3
// the previous one.
bool offset_in(const zrv2_pattern_class_map& map, ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t x, std::int32_t y) {
  std::int32_t k = 0;
  return offset(map, a, b, &k) && (k == x || k == y);
}

void release(ZRV2_d_node* d) {
  if (d != nullptr) d->release_with_status(PRUNED);
}

// A null pattern counts as 0, so a test such as "not 4" also turns away a null pattern before it
// is dereferenced.
std::int32_t count_of(ZRV2_pattern_node* p) { return p != nullptr ? p->instance_count() : 0; }

// k names the half-turn copy of a pattern of four: k = 2 modulo 4.
bool half_turn(std::int32_t k) { return ((k - 2) % 4) == 0; }

bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != nullptr && (a == b || same_identity(a, b)); }

// g is of none of the classes of `others`.
bool outside(const ZRV2_g_node* g, std::initializer_list<const ZRV2_g_node*> others) {
  // A null g is in no class and so counts as outside. Callers therefore establish that g exists,
  // usually by testing its kind, before they ask this.
  for (const ZRV2_g_node* o : others)
    if (in_class(g, o)) return false;
  return true;
}

bool concentric(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && (a == b || a->same_location_class(b) != 0);
}

bool tangent_to(ZRV2_g_node* curve, ZRV2_g_node* g) {
  return curve != nullptr && g != nullptr && zrv2_find_tangent_in_class(curve, g, nullptr, nullptr) != 0;
}

// The circles of g's concentric group, g first when it is one.
std::vector<ZRV2_g_node*> concentric_circles(ZRV2_g_node* g) {
  std::vector<ZRV2_g_node*> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_g_node> group;
  g->collect_concentric_group(1, group);
  for (std::size_t i = 0; i < group.count(); ++i)
    if (is_circle_kind(group.at(i))) out.push_back(group.at(i));
  return out;
}

// Budget spent per level of the walk over lines linked by patterns of three.
constexpr std::int32_t kThreefoldWalkBudget = 60;

}  // namespace

// A line through a symmetric pair's point, perpendicular to their axis through the centre, repeats
// itself across that axis: an axis symmetry of two of its copies whose offsets agree is implied.
void zrv2_prune_axis_line_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  ZRV2_g_node* const s = centre_point_of(pn);
  // The axis must later prove to pass through the centre, so a centre without any coincidence
  // cannot lead to a match and the walk over the map is spared.
  if (s == nullptr || partners_of_kind(s, COINCIDENT).empty()) return;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const p = rec->geometry;
    if (!is_kind(p, kGKindPoint) || partners_of_kind(p, COINCIDENT).empty()) continue;
    for (const partner& sym : partners_of_kind(p, SYMMETRY)) {
      if (sym.constraint == nullptr || sym.node == nullptr || !map.is_mapped(sym.node)) continue;
      ZRV2_g_node* const a = sym.constraint->star_end_forward();
      if (a == nullptr || !on(s, a)) continue;
      // The first line through p that passes the direction test against the axis is taken; further
      // lines through p are not tried.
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
        // The second offset is taken from f to l, not from l to f, because a reflection reverses
        // the sense of rotation: if e lies k steps after l, its mirror image lies k steps before
        // l. With eight instances, e two steps on gives k1 = 2; f two steps back gives k2 = 2, or
        // -6 when counted the other way round, and both name the same copy.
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
        // This leaves out the pair that the rule starts from. Compared with itself it would give
        // two zero offsets, which agree, and the rule would release the very symmetry it reasons
        // from.
        if (!is_kind(c, kGKindPoint) || same_identity(c, p) || same_identity(c, q)) continue;
        std::int32_t k1 = 0, k2 = 0;
        // The constraint may name its ends in either order. If the first end is no copy of p, the
        // second is tried, and the swap makes c the copy of p and e the candidate copy of q.
        if (!offset(map, p, c, &k1)) {
          if (!offset(map, p, e, &k1)) continue;
          std::swap(c, e);
        }
        // The arguments run from the copy back to q, since mirrored points turn in opposite
        // senses. If c is p moved on by one step, e must be q moved back by one, which makes both
        // k1 and k2 equal to 1.
        if (offset(map, e, q, &k2) && pn->same_instance(k1, k2) != 0) release(d);
      }
    }
  }
}

// Lines through a point of a circle about the centre, crossing it at the same angle in two copies:
// the copy's crossing point lies on the circle by the pattern.
void zrv2_prune_circle_line_crossings(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  ZRV2_g_node* const a = pn != nullptr ? pn->reference_node() : nullptr;
  // Unlike the axis rules, this one does not run while the instance count is 0.
  if (count_of(pn) == 0 || a == nullptr) return;
  // The crossings sought lie on a circle about the pattern's reference, so the rule needs the
  // reference itself, or a member of its concentric group, to be a circle.
  if (!is_circle_kind(a) && concentric_circles(a).empty()) return;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(pattern));
  if (!zrv2_walk::usable(mark)) return;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const c = rec->geometry;
    if (!is_kind(c, kGKindLine) || mark.is_marked(c)) continue;
    // Marking the whole identity group makes coincident lines count as one, so the search starts
    // from just one of them.
    c->mark_identity_group(mark, nullptr, nullptr);
    for (const partner& ff : of_kind_at(c, COINCIDENT, kGKindPoint)) {
      ZRV2_g_node* const f = ff.node;
      for (const partner& gg : partners_of_kind(f, COINCIDENT)) {
        ZRV2_g_node* const g = gg.node;
        if (!is_circle_kind(g) || !concentric(g, a)) continue;
        for (const partner& tt : of_kind_at(f, COINCIDENT, kGKindLine)) {
          ZRV2_g_node* const t = tt.node;
          std::int32_t k = 0;
          // The line t is a second line through f and a copy of c, k steps away. That offset fixes
          // the angle at which the two lines cross, which is what the second crossing is compared
          // with.
          if (in_class(t, c) || !offset(map, c, t, &k)) continue;
          for (zrv2_pattern_class_record* r2 = rec->next; r2 != nullptr; r2 = r2->next) {
            ZRV2_g_node* const w = r2->geometry;
            if (!is_kind(w, kGKindLine) || mark.is_marked(w)) continue;
            // The same mark serves for c and w. A line taken here is neither tried again as w for
            // another crossing nor used later as a starting line.
            w->mark_identity_group(mark, nullptr, nullptr);
            if (in_class(w, c) || in_class(w, t)) continue;
            // A line without an offset from c ends this scan altogether; it is not merely skipped.
            if (!offset(map, c, w, nullptr)) break;
            for (const partner& dd : of_kind_at(w, COINCIDENT, kGKindPoint)) {
              ZRV2_d_node* cd = nullptr;
              // The second crossing must be a different point on the same circle g. Its
              // coincidence with g is kept in cd, since that is the constraint to release once the
              // angle agrees.
              if (in_class(dd.node, f) || !on(dd.node, g, &cd)) continue;
              for (const partner& f2 : of_kind_at(dd.node, COINCIDENT, kGKindLine)) {
                std::int32_t k2 = 0;
                if (in_class(f2.node, w) || !offset(map, w, f2.node, &k2)) continue;
                // Either of the two lines at the second crossing may be w, so the offset is
                // accepted in both senses. With six instances, k = 2 and k2 = 4 match, because -4
                // and 2 name the same copy. One match is enough, and the break keeps cd from being
                // released twice.
                if (pn->same_instance(k, k2) != 0 || pn->same_instance(k, -k2) != 0) {
                  release(cd);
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

// The first entry of `out` is the line the walk was called with. `mark` must be clear when the
// outermost call is made, since lines already marked are passed over and would not be in the
// result.
void zrv2_collect_threefold_lines(ZRV2_g_node* x, ZRV2_g_node* axis, ZRV2_flag& mark, std::vector<ZRV2_g_node*>& out) {
  // Each level spends budget, so a long chain of pattern links ends instead of exhausting the stack.
  ZRV2_recursion_budget_level level(x != nullptr ? x->dimension_system() : nullptr, kThreefoldWalkBudget);
  // When the budget is spent, x is neither marked nor pushed, so the result may be shorter than
  // the real chain. Callers have to check how many lines they got.
  if (x == nullptr || !level.ok()) return;
  // The group is marked before its links are followed, because copies in a pattern are linked to
  // each other and the walk would otherwise return to x.
  x->mark_identity_group(mark, nullptr, nullptr);
  out.push_back(x);
  for (const partner& e : partners_of_kind(x, PATTERN)) {
    ZRV2_pattern_node* const q = as_pattern(zrv2_link_pattern_node(e.link));
    if (q == nullptr || as_circular(q) == nullptr || q->instance_count() != 3) continue;
    if (!on(q->reference_node(), axis)) continue;
    if (is_kind(e.node, kGKindLine) && !mark.is_marked(e.node)) zrv2_collect_threefold_lines(e.node, axis, mark, out);
  }
}

// A chain of circles and lines tangent around a pattern of three, its lines repeated by other
// patterns of three about centres on one line: the tangency that closes the chain's image is implied.
void zrv2_prune_threefold_tangent_chain(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  ZRV2_g_node* const w = centre_point_of(pn);
  // The chain consists of five different circles, O, H, L, R and Y, so a system with fewer cannot
  // hold one and the deeply nested search is skipped.
  if (pn == nullptr || pn->global_data == nullptr || pn->global_data->circles < 5 || count_of(pn) != 3 || w == nullptr)
    return;
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const T = rec->geometry;
    if (!is_kind(T, kGKindLine)) continue;
    const std::vector<partner> at_t = partners_of_kind(T, TANGENT);
    // T has to touch the three circles O, H and L, which are required to be of different classes.
    if (at_t.size() < 3) continue;
    for (const partner& oo : at_t) {
      ZRV2_g_node* const O = oo.node;
      ZRV2_g_node* const g = is_circle_kind(O) && !in_class(O, T) ? O->find_centre_point(0) : nullptr;
      // N is the line through the centre of O and the pattern's centre. It later serves as the
      // axis on which the centres of the other patterns of three must lie.
      ZRV2_g_node* const N = g != nullptr ? zrv2_common_coincident_line(g, w, nullptr, nullptr) : nullptr;
      const std::vector<partner> at_o = N != nullptr ? partners_of_kind(O, TANGENT) : std::vector<partner>{};
      // O needs three tangencies as well, to T, to its copy G and to the circle Y. The count is
      // also what shows that N exists, since the list is left empty without it.
      if (at_o.size() < 3 || !outside(N, {T, O})) continue;
      for (const partner& gg : at_o) {
        ZRV2_g_node* const G = gg.node;
        if (!is_kind(G, kGKindLine) || !outside(G, {T, O, N}) || !map.is_mapped(G) || !offset(map, T, G, nullptr))
          continue;
        for (const partner& hh : at_t) {
          ZRV2_g_node* const H = hh.node;
          if (!is_circle_kind(H) || !outside(H, {T, O, N, G})) continue;
          for (const partner& ll : at_t) {
            ZRV2_g_node* const L = ll.node;
            if (!is_circle_kind(L) || !outside(L, {T, O, N, G, H}) || !tangent_to(L, H) || !tangent_to(L, N)) continue;
            const std::vector<partner> at_l = partners_of_kind(L, TANGENT);
            if (at_l.size() <= 4) continue;
            for (const partner& rr : at_l) {
              ZRV2_g_node* const R = rr.node;
              if (!is_circle_kind(R) || !outside(R, {T, O, N, G, H, L})) continue;
              if (!tangent_to(R, H) || !tangent_to(R, N) || !tangent_to(R, G)) continue;
              // The break further down leaves only the loop over the lines at Y. This flag stops
              // the remaining choices of Y from releasing the same tangency again.
              bool released = false;
              for (const partner& yy : at_o) {
                ZRV2_g_node* const Y = yy.node;
                if (released || !is_circle_kind(Y) || !outside(Y, {T, O, N, G, H, L, R}) || !tangent_to(Y, G)) continue;
                const std::vector<partner> at_y = partners_of_kind(Y, TANGENT);
                if (at_y.size() <= 3) continue;
                for (const partner& xx : at_y) {
                  ZRV2_g_node* const x = xx.node;
                  if (!is_kind(x, kGKindLine) || !outside(x, {T, O, N, G, H, L, R, Y}) || !tangent_to(x, R)) continue;
                  // Each candidate line gets a fresh mark, which clears its nodes at the end of
                  // the iteration. Marks left from an earlier walk would hide lines and falsify
                  // the count of three.
                  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(x));
                  if (!zrv2_walk::usable(mark)) return;
                  std::vector<ZRV2_g_node*> lines;
                  zrv2_collect_threefold_lines(x, N, mark, lines);
                  // A pattern of three gives x and two copies. Any other number means that further
                  // patterns join in or that the walk stopped early, and the chain is not
                  // accepted.
                  if (lines.size() != 3) continue;
                  ZRV2_g_node* p = lines[0];
                  ZRV2_g_node* q = lines[1];
                  // p is to be the line touching Y. The final test then asks that p also touches H
                  // and that q touches L, which closes the chain; what is released is the tangency
                  // between L and R.
                  if (!tangent_to(p, Y)) {
                    if (!tangent_to(q, Y)) continue;
                    std::swap(p, q);
                  }
                  if (tangent_to(p, H) && tangent_to(q, L)) {
                    release(rr.constraint);
                    released = true;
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
    // The side needs two corners, the given one and the one at its other end, so a single
    // coincidence is not enough.
    if (partners_of_kind(l1, COINCIDENT).size() <= 1) continue;
    for (const partner& pp : at_l1) {
      ZRV2_g_node *l2 = nullptr, *d1 = nullptr;
      for (const partner& e : of_kind_at(pp.node, COINCIDENT, kGKindLine)) {
        // Numbering the sides 0 to 3 with l1 as side 0, this looks for side 1 through the corner.
        // Together with a line d1 through the centre it makes pp the given corner.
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
          // d2 is the other diagonal, told from d1 by its direction class. Turning the square back
          // by one step takes the corner of sides 0 and 1 to the corner of sides 3 and 0, and d1
          // to d2, so the coincidence kept in cq follows from the one at the given corner.
          if (d2 == nullptr && on(s, e.node) && e.node->opposite_direction_class(d1) != 0) {
            d2 = e.node;
            cq = e.constraint;
          }
          if (l0 != nullptr && d2 != nullptr) {
            // Were l0 taken as the starting side later, this second corner would play the part of
            // the given one. Marking l0 keeps it from being used that way once the corner's own
            // coincidence is released.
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
        // The centre also lies on the diagonal, and its coincidence is what makes the line a
        // diagonal at all, so it is not a candidate. Neither is the first corner, which is the
        // given.
        if (same_identity(dd.node, s) || dd.node == s || same_identity(dd.node, pp.node)) continue;
        bool opposite = false, previous = false;
        for (const partner& e : of_kind_at(dd.node, COINCIDENT, kGKindLine)) {
          if (same_identity(e.node, dg) || e.node == dg) continue;
          // With l1 as side 0 and the first corner on sides 0 and 1, a half turn takes that corner
          // to sides 2 and 3 and the diagonal to itself. The two sides are found as separate lines
          // through the point, hence two flags that must both be set.
          if (offset_in(map, l1, e.node, 2, -2)) opposite = true;
          if (offset_in(map, l1, e.node, -1, 3)) previous = true;
        }
        if (opposite && previous) release(dd.constraint);
      }
    }
  }
}

// Two equal circles tangent to a circle about a mapped centre, and the same pair around a copy of
// that circle at the same step: the copy's second tangency is implied by the first and the pattern.
void zrv2_prune_circular_tangent_images(ZRV2_g_node* pattern, zrv2_pattern_class_map& map) {
  ZRV2_pattern_node* const pn = as_pattern(pattern);
  if (pn == nullptr) return;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(pattern));
  if (!zrv2_walk::usable(mark)) return;
  // Gives a circle's centre point if the pattern's map knows it, else null. Without a mapped
  // centre there is no offset to compare with the other copies.
  auto centre_in_map = [&map](ZRV2_g_node* c) {
    ZRV2_g_node* const m = c != nullptr ? c->find_centre_point(0) : nullptr;
    return m != nullptr && map.is_mapped(m) ? m : nullptr;
  };
  for (zrv2_pattern_class_record* rec = map.head(); rec != nullptr; rec = rec->next) {
    ZRV2_g_node* const p = rec->geometry;
    if (!is_kind(p, kGKindPoint) || mark.is_marked(p)) continue;
    p->mark_identity_group(mark, nullptr, nullptr);
    for (ZRV2_g_node* C : concentric_circles(p)) {
      const std::vector<partner> at_c = partners_of_kind(C, TANGENT);
      if (at_c.size() <= 1) continue;
      for (std::size_t i = 0; i < at_c.size(); ++i) {
        ZRV2_g_node* const B1 = at_c[i].node;
        ZRV2_g_node* const b1 = is_circle_kind(B1) && !in_class(B1, C) ? centre_in_map(B1) : nullptr;
        if (b1 == nullptr) continue;
        // Starting at i + 1 takes each pair of tangencies once, in list order.
        for (std::size_t j = i + 1; j < at_c.size(); ++j) {
          ZRV2_g_node* const B2 = at_c[j].node;
          if (!is_circle_kind(B2) || !outside(B2, {C, B1}) || concentric(B2, B1) || B2->same_radius_class(B1) == 0)
            continue;
          ZRV2_g_node* const b2 = centre_in_map(B2);
          if (b2 == nullptr) continue;
          // The scan begins at p's own record; members of p's class are passed over by the class
          // test before an offset is asked for.
          for (zrv2_pattern_class_record* r2 = rec; r2 != nullptr; r2 = r2->next) {
            ZRV2_g_node* const m = r2->geometry;
            std::int32_t k = 0;
            if (in_class(m, p)) continue;
            if (!offset(map, p, m, &k)) break;
            for (ZRV2_g_node* C2 : concentric_circles(m)) {
              if (concentric(C2, C) || concentric(C2, B1) || concentric(C2, B2)) continue;
              const std::vector<partner> at_c2 = partners_of_kind(C2, TANGENT);
              if (at_c2.size() <= 1) continue;
              for (const partner& ww : at_c2) {
                ZRV2_g_node* const W = ww.node;
                if (!is_circle_kind(W) || concentric(W, C) || concentric(W, B1) || concentric(W, B2)) continue;
                ZRV2_g_node* const wc = W->find_centre_point(0);
                std::int32_t k1 = 0;
                // W has to be the copy of B1 by the same step that takes p to m. If m is one step
                // after p, the centre of W must be one step after b1 as well.
                if (!offset(map, b1, wc, &k1) || pn->same_instance(k, k1) == 0) continue;
                for (const partner& vv : at_c2) {
                  ZRV2_g_node* const V = vv.node;
                  if (!is_circle_kind(V) || in_class(V, W) || V->same_radius_class(W) == 0) continue;
                  if (concentric(V, C) || concentric(V, B1) || concentric(V, B2) || concentric(V, W)) continue;
                  std::int32_t k2 = 0;
                  // Where C touches two equal circles alike, its centre is equally far from both.
                  // The pattern carries these distances over to the copy, so a circle touching W
                  // there also touches V, which has the same radius. The tangency of W stays as
                  // the given, and that of V is released.
                  if (offset(map, b2, V->find_centre_point(0), &k2) && pn->same_instance(k, k2) != 0)
                    release(vv.constraint);
                }
              }
            }
          }
        }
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
      // The rule needs a line whose mirror image is its own half-turn copy, so an offset of 2 or
      // -2 passes and a quarter turn does not.
      if (a == nullptr || !offset(map, u, sym.node, &k) || !half_turn(k)) continue;
      const std::vector<partner> axis = partners_of_kind(a, AXIS_SYMMETRY);
      for (const partner& ax : axis) {
        ZRV2_g_node* p = ax.constraint != nullptr ? ax.constraint->get_star_first_end() : nullptr;
        ZRV2_g_node* q = ax.constraint != nullptr ? ax.constraint->get_star_second_end() : nullptr;
        if (!is_kind(p, kGKindPoint) || q == nullptr) continue;
        // q is to be the end that lies on u, whichever way round the constraint names its ends. A
        // pair with neither end on u gives no starting point.
        if (!on(q, u)) {
          if (!on(p, u)) continue;
          std::swap(p, q);
        }
        for (const partner& ex : axis) {
          ZRV2_d_node* const e = ex.constraint;
          ZRV2_g_node* const g = e != nullptr ? e->get_star_first_end() : nullptr;
          ZRV2_g_node* const l = e != nullptr ? e->get_star_second_end() : nullptr;
          if (!is_kind(g, kGKindPoint) || l == nullptr) continue;
          // A pair must not imply itself. If p and q are half-turn copies of each other, the
          // crossed test below would hold for their own symmetry, so the pair is recognised here
          // in either order, by class or by node.
          const bool same_pair = (same_identity(g, p) && same_identity(l, q)) ||
                                 (same_identity(g, q) && same_identity(l, p)) || (g == p && l == q) ||
                                 (g == q && l == p);
          if (same_pair) continue;
          std::int32_t k1 = 0, k2 = 0, k3 = 0, k4 = 0;
          // Both ends must move by a half turn. The second pair may name its ends in the same
          // order as the first or the other way round, hence the direct and the crossed test.
          const bool direct = offset(map, q, l, &k1) && offset(map, p, g, &k2) && half_turn(k1) && half_turn(k2);
          const bool crossed = offset(map, q, g, &k3) && offset(map, p, l, &k4) && half_turn(k3) && half_turn(k4);
          if (direct || crossed) release(e);
        }
      }
    }
  }
}

void zrv2_prune_pattern_images(ZRV2_g_node_list* unknown, int stage) {
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    // A linear pattern is finished in this block and does not reach the circular rules.
    if (is_kind(g, kGKindLinearPattern) && as_pattern(g) != nullptr) {
      zrv2_pattern_class_map map(g, zrv2_walk::pool_of(g));
      if (stage == 1) {
        zrv2_prune_tangent_contact_images(g, map);
      } else {
        zrv2_prune_parallel_pair_images(g, map);
        zrv2_prune_linear_tangent_images(g, map);
        zrv2_prune_tangent_foot_images(g, map);
        zrv2_prune_two_pattern_ratios(g);
        zrv2_prune_witness_images(g, map);
        zrv2_prune_tangent_chain_images(g);
      }
      continue;
    }
    if (!is_kind(g, kGKindCircularPattern) || as_circular(g) == nullptr) continue;
    zrv2_pattern_class_map map(g, zrv2_walk::pool_of(g));
    // Any stage other than 1 takes the late branch. The map is built before the stage is looked at
    // and lasts for this one pattern only.
    if (stage == 1) {
      zrv2_prune_axis_line_images(g, map);
    } else {
      zrv2_prune_circle_line_crossings(g, map);
      zrv2_prune_axis_point_images(g, map);
      zrv2_prune_threefold_tangent_chain(g, map);
      zrv2_prune_square_diagonal_corners(g, map);
      zrv2_prune_square_opposite_corners(g, map);
      zrv2_prune_circular_tangent_images(g, map);
      zrv2_prune_half_turn_axis_pairs(g, map);
    }
  }
}
