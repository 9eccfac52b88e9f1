// The mirror-chain test and the passes of the symmetry-chain rule built on it. Two geometries can be
// mirror images about a third when no single symmetry says so but a chain of symmetries and
// coincidences does; the test follows such chains, remembering every triple it entered so that a
// cycle of constraints answers at once. In acting mode it also releases, or reduces by the implied
// part, the constraint that gave the evidence.

#include <vector>

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/loop_stopper_three.h"
#include "prune/over_definition_rules.h"
#include "prune/recursion_budget_level.h"
#include "prune/symmetry_chain_steps.h"
#include "prune/symmetry_chains.h"

using namespace zrv2_symmetry_chain_steps;
using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Budget units one level of the mirror-chain test takes from the recursion budget.
constexpr int kMirrorChainBudget = 1200;
// Stopper codes.
constexpr int kInProgress = 0;
// A stored triple with any code but kShown makes the test answer 0, so one still being worked on
// counts as not shown.
constexpr int kShownNot = 1;
constexpr int kShown = 2;

// Looks the triple up without entering it. The code starts at -1 so that a triple the stopper does
// not hold is not mistaken for one in progress.
bool in_progress(ZRV2_loop_stopper_three& stopper, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) {
  std::int32_t code = -1;
  return stopper.find(a, b, c, &code) != 0 && code == kInProgress;
}

// Acting on a star through its spoke: the star must carry its position part; the answer of the
// reduction goes to *out. False when the star cannot act (the test then looks further).
bool act_on_star(ZRV2_h_node* link, int* out) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->star_in_state_1_or_3() == 0) return false;
  const int answer = d->star_reduce_by_end_kind();
  if (out != nullptr) *out = answer;
  // True means that the reduction was tried, not that it changed something: a reduction answering
  // 0 still returns true, and only *out tells the two apart.
  return true;
}

bool any_partner_in_class(ZRV2_g_node* w, ZRV2_g_node* target) {
  for (ZRV2_h_node* link : links_of(w, COINCIDENT))
    if (one_class(far_node(link), target)) return true;
  return false;
}

}  // namespace

// For lines, each kind of evidence comes down to x, p and a passing through one point. The kinds
// are tried in a fixed order and the first that holds ends the search. The return value says
// whether the triple is shown, while *out holds the answer of the release or reduction, so 1 with
// *out at 0 is possible. Nested calls never act: only evidence found directly at x is changed.
int zrv2_mirror_chain_test(ZRV2_g_node* x, ZRV2_g_node* p, ZRV2_g_node* a, ZRV2_loop_stopper_three& stopper, int acting,
                           int* out, int evidence) {
  if (out != nullptr) *out = 0;
  if (x == nullptr || p == nullptr || a == nullptr) return 0;
  std::int32_t code = -1;
  // This comes before the budget is charged, so a known triple costs nothing. A hit also skips any
  // acting and leaves *out at 0.
  if (stopper.find(x, p, a, &code) != 0) return code == kShown ? 1 : 0;
  // Each triple is entered once per stopper; the budget bounds the depth on top of that.
  ZRV2_recursion_budget_level level(x->dimension_system(), kMirrorChainBudget);
  // Running out of budget answers 0 without storing the triple, so the failure is not remembered
  // as a proven negative.
  if (!level.ok()) return 0;
  // The entry must exist before any nested call below, or a cycle leading back to this triple
  // would not be recognised.
  stopper.push(x, p, a);
  // Distinct parallel lines have no common point, so one parallel pair settles the triple. The
  // negative is stored for later lookups.
  if (parallel(x, p) || parallel(x, a) || parallel(p, a)) {
    stopper.set_result_of(x, p, a, kShownNot);
    return 0;
  }
  bool shown = false;
  if ((evidence & kChainCoincidences) != 0) {
    for (ZRV2_h_node* on_x : links_of(x, COINCIDENT)) {
      ZRV2_g_node* const w = far_node(on_x);
      if (w == nullptr) continue;
      // With w a point on x, a coincidence of w with both p and a makes it the common point. One
      // of the two is enough only with a symmetry that supplies the other.
      const bool with_p = any_partner_in_class(w, p);
      const bool with_a = any_partner_in_class(w, a);
      bool found = with_p && with_a;
      if (!found && (with_p || with_a)) {
        found = p->mirrors_through(a, x) != 0;
        // Here p mirrors onto a about d and w lies on d. A reflection leaves the points of its
        // axis in place, so a w on p lies on a as well, and the reverse. The axis d must also be
        // perpendicular to x.
        for (ZRV2_h_node* at_p : links_of(p, SYMMETRY)) {
          if (found) break;
          ZRV2_g_node* const d = axis_at(at_p);
          found =
              one_class(at_p->star_partner(), a) && perpendicular(d, x) && w->is_coincident_with(d, 1, nullptr) != 0;
        }
      }
      if (!found) continue;
      if (acting != 0) {
        ZRV2_d_node* const c = constraint_of(on_x);
        // Only the coincidence between w and x is released; those joining w to p and a stay.
        const int answer = c != nullptr ? c->release_with_status(PRUNED) : 0;
        if (out != nullptr) *out = answer;
      }
      shown = true;
      break;
    }
  }
  if (!shown && (evidence & kChainAxisStars) != 0) {
    for (ZRV2_h_node* at_x : links_of(x, AXIS_SYMMETRY)) {
      ZRV2_star_node* const u = star_at(at_x);
      if (u == nullptr) continue;
      ZRV2_g_node* const u1 = u->first_end();
      ZRV2_g_node* const u2 = u->second_end();
      // Here x is itself the axis and p and a are the mirrored pair, in either order. An axis
      // passes through the point where its two mirrored lines meet.
      if (!((one_class(u1, p) && one_class(u2, a)) || (one_class(u1, a) && one_class(u2, p)))) continue;
      if (acting != 0) {
        if (u->in_state_1_or_3() == 0) continue;
        const int answer = u->reduce_by_end_kind();
        if (out != nullptr) *out = answer;
      }
      shown = true;
      break;
    }
  }
  if (!shown && (evidence & kChainSymmetryPairs) != 0) {
    const std::vector<ZRV2_h_node*> at_x = links_of(x, SYMMETRY);
    for (ZRV2_h_node* first : at_x) {
      if (shown) break;
      // Mirroring x about p and about a gives the same z, so both axes pass through the point
      // where x and z meet. The second link must differ from the first, since one symmetry would
      // otherwise serve as both when p and a share a class. Acting reduces the second and leaves
      // the first.
      if (!one_class(axis_at(first), p)) continue;
      ZRV2_g_node* const z = first->star_partner();
      for (ZRV2_h_node* second : at_x) {
        if (second == first || !one_class(axis_at(second), a) || !one_class(second->star_partner(), z)) continue;
        if (acting != 0 && !act_on_star(second, out)) continue;
        shown = true;
        break;
      }
    }
  }
  if (!shown && (evidence & kChainSymmetriesToEnds) != 0) {
    for (ZRV2_h_node* link : links_of(x, SYMMETRY)) {
      ZRV2_g_node* const partner = link->star_partner();
      // When x is the image of p about v, the point where p meets v stays in place and so lies on
      // x. If v, p and a share a point, x passes through it too. The same holds with p and a
      // exchanged.
      if (!one_class(partner, p) && !one_class(partner, a)) continue;
      ZRV2_g_node* const v = axis_at(link);
      if (v == nullptr || in_progress(stopper, v, p, a)) continue;
      if (zrv2_mirror_chain_test(v, p, a, stopper, 0, nullptr, kChainAllEvidence) == 0) continue;
      if (acting != 0 && !act_on_star(link, out)) continue;
      shown = true;
      break;
    }
  }
  if (!shown && (evidence & kChainSymmetriesElsewhere) != 0) {
    for (ZRV2_h_node* link : links_of(x, SYMMETRY)) {
      ZRV2_g_node* const z = link->star_partner();
      ZRV2_g_node* const v = axis_at(link);
      // A z or v in the class of p or a would make one of the nested triples name the same
      // geometry twice. With all of them distinct, p and a are each tested against z and v: both
      // must pass through the point where z meets v, which also lies on x.
      if (z == nullptr || v == nullptr || one_class(z, p) || one_class(z, a) || one_class(v, p) || one_class(v, a))
        continue;
      if (in_progress(stopper, p, z, v) || in_progress(stopper, a, z, v)) continue;
      if (zrv2_mirror_chain_test(p, z, v, stopper, 0, nullptr, kChainAllEvidence) == 0 ||
          zrv2_mirror_chain_test(a, z, v, stopper, 0, nullptr, kChainAllEvidence) == 0)
        continue;
      if (acting != 0 && !act_on_star(link, out)) continue;
      shown = true;
      break;
    }
  }
  // The triple's own entry: deeper triples were entered after it.
  stopper.set_result_of(x, p, a, shown ? kShown : kShownNot);
  return shown ? 1 : 0;
}

// Looks for two line pairs, x with p and u1 with u2, each mirrored about both a and a second axis
// e. Both pairs then run through the point where a and e meet, so separate evidence for that
// shared point is redundant and may be acted on. Returns 1 after the first change.
int zrv2_prune_mirror_chains(ZRV2_d_node* first_spoke) {
  ZRV2_star_node* const own = star_of(first_spoke);
  if (own == nullptr) return 0;
  ZRV2_g_node* const x = first_spoke->first_end_node();
  ZRV2_g_node* const p = own->other_end(x);
  ZRV2_g_node* const a = own->third_end();
  if (!is_kind(x, kGKindLine) || p == nullptr || a == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> at_x;
  x->collect_constraints_of_kind(SYMMETRY, at_x);
  zrv2_keep_links_state_1_or_3(at_x);
  ZRV2_g_node* e = nullptr;
  for (ZRV2_h_node* link : in_order(at_x)) {
    ZRV2_g_node* const axis = axis_at(link);
    // The second axis must lie outside the class of a, or the pair's own symmetry would be taken
    // for a second one.
    if (one_class(link->star_partner(), p) && axis != nullptr && !one_class(axis, a)) {
      e = axis;
      break;
    }
  }
  if (e == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> at_a;
  a->collect_constraints_of_kind(AXIS_SYMMETRY, at_a);
  zrv2_keep_links_state_1_or_3(at_a);
  for (ZRV2_h_node* axis_link : in_order(at_a)) {
    ZRV2_star_node* const u = star_at(axis_link);
    if (u == nullptr) continue;
    ZRV2_g_node* const u1 = u->first_end();
    ZRV2_g_node* const u2 = u->second_end();
    if (u1 == nullptr || u2 == nullptr || one_class(u1, x) || one_class(u1, p)) continue;
    ZRV2_stack<ZRV2_h_node> at_u1;
    u1->collect_constraints_of_kind(SYMMETRY, at_u1);
    zrv2_keep_links_state_1_or_3(at_u1);
    for (ZRV2_h_node* link : in_order(at_u1)) {
      if (!one_class(link->star_partner(), u2) || !one_class(axis_at(link), e)) continue;
      ZRV2_g_node* const firsts[2] = {x, p};
      ZRV2_g_node* const seconds[2] = {u1, u2};
      ZRV2_g_node* const thirds[2] = {a, e};
      // Bit 2 of c picks x or p, bit 0 picks u1 or u2, and bit 1 picks a or e. For c = 5, binary
      // 101, the triple is p, u2, a. Each triple gets a fresh stopper, so no earlier answer can
      // keep it from acting.
      for (int c = 0; c < 8; ++c) {
        ZRV2_loop_stopper_three stopper;
        int acted = 0;
        zrv2_mirror_chain_test(firsts[(c >> 2) & 1], seconds[c & 1], thirds[(c >> 1) & 1], stopper, 1, &acted,
                               kChainAllEvidence);
        // The test's return value is ignored because a triple can be shown while its reduction
        // answers 0; the search then goes on to the next combination.
        if (acted != 0) return 1;
      }
    }
  }
  return 0;
}

// Handles lines x and p mirrored about a and also about another axis b. If a and b meet on x or on
// p, the position part of the symmetry about b follows from the one about a and is reduced.
void zrv2_reduce_double_axis_symmetries(ZRV2_d_node* first_spoke) {
  ZRV2_star_node* const own = star_of(first_spoke);
  if (own == nullptr) return;
  ZRV2_g_node* const x = first_spoke->first_end_node();
  ZRV2_g_node* const p = own->other_end(x);
  ZRV2_g_node* const a = own->third_end();
  if (!is_kind(x, kGKindLine) || p == nullptr || a == nullptr) return;
  ZRV2_stack<ZRV2_h_node> at_x;
  x->collect_constraints_of_kind(SYMMETRY, at_x);
  zrv2_keep_links_state_1_or_3(at_x);
  for (ZRV2_h_node* link : in_order(at_x)) {
    ZRV2_g_node* const b = axis_at(link);
    if (!one_class(link->star_partner(), p) || b == nullptr || one_class(b, a)) continue;
    ZRV2_loop_stopper_three stopper;
    // The evidence set matters: with symmetry pairs admitted, the two symmetries taking x to p
    // would prove the triple by themselves, and each such symmetry would justify its own
    // reduction.
    if (zrv2_mirror_chain_test(x, a, b, stopper, 0, nullptr, kChainAllButPairs) != 0 ||
        zrv2_mirror_chain_test(p, a, b, stopper, 0, nullptr, kChainAllButPairs) != 0)
      if (ZRV2_d_node* const d = constraint_of(link)) d->star_reduce_by_end_kind();
  }
}

// Treats x to z about b, z to y about v, and x to y about `axis` as a triangle of symmetries. For
// points the three axes are perpendicular bisectors and always meet: (0,0), (4,0), (0,2) give
// (2,1). Evidence for that meeting is therefore redundant. For lines the meeting is not implied,
// but once shown it fixes the position part of the symmetry from z to y.
void zrv2_reduce_symmetry_composition(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis) {
  if (x == nullptr || y == nullptr || axis == nullptr) return;
  const bool line = is_kind(x, kGKindLine);
  for (ZRV2_h_node* at_x : links_of(x, SYMMETRY)) {
    if (!state_1_or_3(at_x)) continue;
    ZRV2_g_node* const b = axis_at(at_x);
    ZRV2_g_node* const z = at_x->star_partner();
    if (b == nullptr || z == nullptr || one_class(z, y)) continue;
    for (ZRV2_h_node* at_z : links_of(z, SYMMETRY)) {
      if (!state_1_or_3(at_z) || !one_class(at_z->star_partner(), y)) continue;
      ZRV2_g_node* const v = axis_at(at_z);
      ZRV2_loop_stopper_three stopper;
      int acted = 0;
      // Points act inside the test, lines after it.
      if (zrv2_mirror_chain_test(v, axis, b, stopper, line ? 0 : 1, &acted, kChainAllEvidence) == 0) continue;
      if (line)
        if (ZRV2_d_node* const d = constraint_of(at_z)) d->star_reduce_by_end_kind();
      // Leaves only the inner loop, so at most one symmetry of z is used for each symmetry of x.
      break;
    }
  }
}

void zrv2_prune_point_reflection_coincidence(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis) {
  if (x == nullptr || y == nullptr || axis == nullptr) return;
  for (ZRV2_h_node* at_y : links_of(y, SYMMETRY)) {
    if (!state_1_or_3(at_y)) continue;
    ZRV2_g_node* const b = axis_at(at_y);
    // Two reflections combine into a half turn only when their axes are perpendicular. With the
    // coordinate axes, (3,-2) goes to (3,2) and then to (-3,2), opposite the start through the
    // origin.
    if (!perpendicular(b, axis)) continue;
    ZRV2_g_node* const o = axis->common_coincident_point(b);
    ZRV2_g_node* const q = at_y->star_partner();
    if (o == nullptr || q == nullptr) continue;
    ZRV2_d_node* k = nullptr;
    ZRV2_g_node* const l = zrv2_common_coincident_line(q, x, &k, nullptr);
    // X and Q are point reflections of each other through O: with O and X on the line, Q is too.
    if (l != nullptr && k != nullptr && o->find_constraint_to_class(l, COINCIDENT, 0) != nullptr)
      k->release_with_status(PRUNED);
  }
}

void zrv2_prune_symmetry_compositions(ZRV2_d_node_list* internal) {
  for (const AxisSpoke& s : axis_spokes(internal)) {
    // The state is read as each spoke's turn comes, so a star already reduced earlier in this loop
    // is judged by its present state.
    if (!s.counting() || s.star->in_state_1_or_3() == 0) continue;
    zrv2_reduce_symmetry_composition(s.x, s.y, s.a);
    if (is_kind(s.x, kGKindPoint) && !one_class(s.x, s.y)) {
      zrv2_prune_point_reflection_coincidence(s.x, s.y, s.a);
      // The second call swaps the ends because the function follows only the symmetries of its
      // second argument. A point that shares a class with its image is left out above.
      zrv2_prune_point_reflection_coincidence(s.y, s.x, s.a);
    }
  }
}

namespace {

// The free help point of a constraint on g, reached through the constraint's link at g's side.
ZRV2_p_node* free_help_point(ZRV2_g_node* g, ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (g == nullptr || d == nullptr || !d->has_help_points()) return nullptr;
  // A fixed help point is refused like a missing one, so callers compare only parameters that are
  // still free.
  ZRV2_p_node* const p = zrv2_find_p_node_of_link(g, link);
  return p != nullptr && !p->is_fixed() ? p : nullptr;
}

bool same_parameter(ZRV2_g_node* curve, ZRV2_p_node* a, ZRV2_p_node* b) {
  ZRV2_geometry* const geometry = curve != nullptr ? curve->geometry_object() : nullptr;
  return geometry != nullptr && geometry->parameters_coincide(zrv2_p_node_parameter(a), zrv2_p_node_parameter(b));
}

bool is_curve(ZRV2_g_node* g) { return g != nullptr && zrv2_is_curve_node(g->get_offset_root()) != 0; }

// Where U touches K at the parameter of H, and H mirrors onto H' about D: U's image U' touches K'
// at the parameter of H' too, so the position part of U's symmetry follows.
bool mirrored_contact_matches(ZRV2_g_node* k, ZRV2_p_node* hu, ZRV2_g_node* k2, ZRV2_p_node* hk2, ZRV2_g_node* d,
                              const std::vector<ZRV2_h_node*>& coincidents, ZRV2_flag& f1, ZRV2_flag& f2) {
  // Follows one path: a point h on k at the parameter of hu, its symmetry about d to h2, then a
  // coincidence of h2 with k2 at the parameter of hk2. A single complete path is enough.
  for (ZRV2_h_node* ch : coincidents) {
    ZRV2_g_node* const h = far_node(ch);
    if (!is_kind(h, kGKindPoint) || !(ch->is_active() || f1.is_marked(h))) continue;
    ZRV2_p_node* const hh = free_help_point(k, ch);
    if (hh == nullptr || !same_parameter(k, hu, hh)) continue;
    for (ZRV2_h_node* sh : links_of(h, SYMMETRY)) {
      ZRV2_star_node* const star = star_at(sh);
      ZRV2_g_node* const h2 = sh->star_partner();
      if (star == nullptr || star->get_state() != 3 || !is_kind(h2, kGKindPoint) || !one_class(star->third_end(), d))
        continue;
      ZRV2_stack<ZRV2_h_node> on_h2;
      zrv2_collect_active_constraints_of_kind(h2, COINCIDENT, on_h2);
      for (ZRV2_h_node* c2 : in_order(on_h2)) {
        if (!one_class(far_node(c2), k2) || !(c2->is_active() || f2.is_marked(h2)) || c2->partner == nullptr) continue;
        // c2 was collected at h2, while the help point is sought on the side of k2, hence the
        // partner link. The link ch above was collected at k and is used directly.
        ZRV2_p_node* const hh2 = free_help_point(k2, c2->partner);
        if (hh2 != nullptr && same_parameter(k2, hk2, hh2)) return true;
      }
    }
  }
  return false;
}

}  // namespace

void zrv2_reduce_mirrored_tangent_lines(ZRV2_g_node* k) {
  if (k == nullptr) return;
  const std::vector<ZRV2_h_node*> tangents = links_of(k, TANGENT);
  ZRV2_stack<ZRV2_h_node> active_on_k;
  zrv2_collect_active_constraints_of_kind(k, COINCIDENT, active_on_k);
  const std::vector<ZRV2_h_node*> coincidents = in_order(active_on_k);
  if (tangents.empty() || coincidents.empty()) return;
  ZRV2_auto_flag f1(zrv2_walk::pool_of(k));
  if (!zrv2_walk::usable(f1)) return;
  // These marks are undone at the end of the function, so the loops between leave only by continue
  // or break; a return there would skip the unmarking.
  k->mark_tangent_partners(f1);
  for (ZRV2_h_node* tk : tangents) {
    ZRV2_g_node* const u = far_node(tk);
    if (!is_kind(u, kGKindLine) || f1.is_marked(u)) continue;
    ZRV2_p_node* const hu = free_help_point(k, tk);
    if (hu == nullptr) continue;
    for (ZRV2_h_node* su : links_of(u, SYMMETRY)) {
      ZRV2_star_node* const star = star_at(su);
      ZRV2_g_node* const u2 = su->star_partner();
      if (star == nullptr || star->get_state() != 3 || u2 == nullptr) continue;
      ZRV2_g_node* const d = star->third_end();
      for (ZRV2_h_node* tu : links_of(u2, TANGENT)) {
        ZRV2_g_node* const k2 = far_node(tu);
        if (!is_curve(k2) || tu->partner == nullptr) continue;
        ZRV2_p_node* const hk2 = free_help_point(k2, tu->partner);
        if (hk2 == nullptr) continue;
        ZRV2_auto_flag f2(zrv2_walk::pool_of(k2));
        if (!zrv2_walk::usable(f2)) continue;
        k2->mark_tangent_partners(f2);
        // The reduction stands last in the condition, so it runs only after the contacts match.
        // Its result is kept in a variable because the marks of f2 must be removed before the loop
        // can be left.
        const bool reduced = !f2.is_marked(u2) && mirrored_contact_matches(k, hu, k2, hk2, d, coincidents, f1, f2) &&
                             star->reduce_by_end_kind() != 0;
        k2->unmark_tangent_partners(f2);
        // Stops after a reduction so that a further tangent of u2 cannot reduce the same star
        // again.
        if (reduced) break;
      }
    }
  }
  k->unmark_tangent_partners(f1);
}

void zrv2_prune_curve_tangent_symmetries(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                         ZRV2_model_statistics* counts) {
  if (unknown == nullptr || context == nullptr || counts == nullptr ||
      counts->ellipses + counts->parametrics + counts->splines == 0)
    return;
  ZRV2_auto_flag seen(&context->flag_pool);
  if (!zrv2_walk::usable(seen)) return;
  ZRV2_stack<ZRV2_g_node> marked;
  for (ZRV2_g_node* g : zrv2_pattern_rules::geometries_of(unknown)) {
    if (!is_curve(g) || seen.is_marked(g)) continue;
    // Marking the whole identity group lets one member stand for it, and the later ones are
    // skipped. The stack collects the marked geometries for the clearing at the end.
    g->mark_identity_group(seen, &marked, nullptr);
    zrv2_reduce_mirrored_tangent_lines(g);
  }
  for (std::size_t i = 0; i < marked.count(); ++i) seen.clear_mark(marked.at(i));
}
