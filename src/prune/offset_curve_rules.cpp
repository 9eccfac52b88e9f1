// Offset curves (L56 and T60). An offset shares its normals and its parameterisation with its base
// curve: a line through contact points of the curve and of an offset that is normal to one is normal
// to the other (the loop adds that PERPENDICULAR; the tail then drops the offset contact point's
// incidence with the shared normal), and points of the family at one parameter, circles of the
// offset distance centred on the curve, and constraints repeated on two offsets on one side make
// further constraints redundant in the tail.

#include <cmath>
#include <vector>

#include "evaluate/model_statistics.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/duplicate_rules.h"
#include "prune/offset_curve_rules.h"
#include "prune/offset_rule_steps.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;
using namespace zrv2_offset_steps;

namespace {

// A curve with two offsets has three derived nodes (the curve is the last).
constexpr std::size_t kTwoOffsetFamily = 3;

// D lies on K: its best COINCIDENT to K's class exists and is not PRUNED, unless D is a partner.
bool centre_on_curve(ZRV2_g_node* d, ZRV2_g_node* k, const PartnerMarks& partners) {
  // Callers pass the result of find_centre_point straight in, so a circle without a centre point
  // arrives as null and answers false.
  if (d == nullptr) return false;
  ZRV2_d_node* c = nullptr;
  if (d->find_best_coincident_constraint(k, &c, nullptr) == 0 || c == nullptr) return false;
  return c->status != PRUNED || partners.is_partner(d);
}

// The derived nodes of k (its offsets recursively, with or without copies, k last).
std::vector<ZRV2_g_node*> derived_nodes(ZRV2_g_node* k, int with_copies) {
  ZRV2_stack<ZRV2_g_node> stack;
  k->collect_derived_nodes(stack, 1, with_copies);
  std::vector<ZRV2_g_node*> out;
  // Null entries are dropped, so callers can use the elements without testing them.
  out.reserve(stack.count());
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (stack.at(i) != nullptr) out.push_back(stack.at(i));
  return out;
}

bool is_offset_of_root(ZRV2_g_node* g, ZRV2_g_node* k) {
  // The root is compared by class, so an offset whose root is another node of k's class qualifies
  // too.
  return g != nullptr && g->is_offset_g_node() != 0 && one_class(root_of(g), k);
}

// Equality groups of two DISTANCE members (the group node they share).
bool same_group(ZRV2_d_node* a, ZRV2_d_node* b) {
  ZRV2_g_node* const owner = a != nullptr ? a->get_equal_group_owner() : nullptr;
  // Two constraints outside a group both have a null owner; testing the owner first keeps them
  // from passing as one group.
  return owner != nullptr && b != nullptr && b->get_equal_group_owner() == owner;
}

// A link that still counts: active, or at a partner point, or its constraint held.
bool counts(const Incidence& c, const PartnerMarks& partners) {
  // One of the three is enough, so a released incidence can still anchor a rule when its point is
  // a partner or its constraint is held.
  return c.link->is_active() || partners.is_partner(c.far) || has_flag(c.d, kHeldFlag);
}

}  // namespace

// The vectors are appended to in step and are not cleared here: entry i of each describes one
// pair, so callers start with empty vectors and index them together. A tangent whose contact point
// carries two usable normals gives two entries with the same tangent.
void zrv2_collect_tangent_normal_pairs(ZRV2_g_node* k, std::vector<ZRV2_g_node*>& tangents,
                                       std::vector<ZRV2_g_node*>& normals,
                                       std::vector<ZRV2_d_node*>* coincidences_out) {
  for (const Incidence& t : tangencies(k)) {
    ZRV2_g_node* const lt = t.far;
    if (!is_line(lt)) continue;
    for (const Incidence& c : coincidences(lt)) {
      ZRV2_g_node* const p = c.far;
      if (!is_point(p) || !lies_on(p, k)) continue;
      for (const Incidence& n : coincidences(p)) {
        ZRV2_g_node* const ln = n.far;
        // The tangent lt passes through p and so turns up in this loop as well; the tangency test
        // is what rejects it.
        if (!is_line(ln) || zrv2_find_tangent_in_class(ln, k, nullptr, nullptr) != 0 || parallel_by_class(ln, lt))
          continue;
        tangents.push_back(lt);
        normals.push_back(ln);
        if (coincidences_out != nullptr) coincidences_out->push_back(n.d);
      }
    }
  }
}

// Pairs of the base curve are matched with pairs of each derived node by the class of their
// normal. With a list the step carries a perpendicularity from one pair over to the other; without
// one it releases an incidence, and then only where both pairs are already perpendicular.
int zrv2_prune_offset_normals(ZRV2_g_node* k, ZRV2_d_node_list* list) {
  std::vector<ZRV2_g_node*> t;
  std::vector<ZRV2_g_node*> n;
  zrv2_collect_tangent_normal_pairs(k, t, n, nullptr);
  if (t.empty()) return 0;
  int changed = 0;
  for (ZRV2_g_node* o : derived_nodes(k, 1)) {
    // The derived nodes include k itself. Matching k with its own pairs would find both sides
    // perpendicular and release the incidence of k's own contact point, on which the shared normal
    // rests.
    if (one_class(o, k)) continue;
    std::vector<ZRV2_g_node*> t2;
    std::vector<ZRV2_g_node*> n2;
    std::vector<ZRV2_d_node*> d2;
    zrv2_collect_tangent_normal_pairs(o, t2, n2, &d2);
    for (std::size_t i = 0; i < t.size(); ++i) {
      for (std::size_t j = 0; j < t2.size(); ++j) {
        if (!one_class(n[i], n2[j])) continue;
        const bool h = perpendicular_by_class(n[i], t[i]);
        const bool h2 = perpendicular_by_class(n2[j], t2[j]);
        if (list != nullptr) {
          // Equal answers leave nothing to add: two true values mean both pairs are perpendicular
          // already, two false ones give nothing to carry over. With h true and h2 false the
          // offset's pair gets the constraint; the other way round the base curve's pair gets it.
          if (h == h2) continue;
          ZRV2_d_node* const made = h ? n2[j]->add_constraint(PERPENDICULAR, t2[j], list, nullptr, nullptr)
                                      : n[i]->add_constraint(PERPENDICULAR, t[i], list, nullptr, nullptr);
          if (made != nullptr) changed = 1;
        } else if (h && h2) {
          // Entry j of d2 belongs to entry j of t2 and n2, so this is the incidence of the
          // offset's own contact point with the normal just matched.
          d2[j]->release_with_status(PRUNED);
        }
      }
    }
  }
  return changed;
}

// Looks for two circles centred on the curve that meet the offsets o and g. circle1 passes through
// p1 on o and p2 on g at one parameter v, which ties both offsets to one distance. Circle u passes
// through p3 on g at parameter r, so it meets o at r as well. A point pa of o at r is therefore on
// u already, and its incidence with u is released.
int zrv2_prune_offset_point_circles(ZRV2_g_node* k) {
  const std::vector<ZRV2_g_node*> family = derived_nodes(k, 0);
  // One offset gives two nodes, itself and k, which leaves no second offset g to set against o.
  if (family.size() < kTwoOffsetFamily) return 0;
  const PartnerMarks partners(k);
  int changed = 0;
  for (ZRV2_g_node* o : family) {
    if (one_class(o, k)) continue;
    const Incidences on_o = coincidences(o);
    // The pattern needs two points on o, p1 and pa, so a single incidence cannot complete it.
    if (on_o.size() < 2) continue;
    for (const Incidence& c1 : on_o) {
      ZRV2_g_node* const p1 = c1.far;
      // v stays null when the incidence has no help parameter or the parameter is driven, and such
      // a point is skipped.
      ZRV2_p_node* const v = has_flag(c1.d, kFreeHelpFlag) ? free_help(o, c1.d) : nullptr;
      if (!is_point(p1) || v == nullptr) continue;
      for (const Incidence& c2 : coincidences(p1)) {
        ZRV2_g_node* const circle1 = c2.far;
        if (!is_circle(circle1)) continue;
        ZRV2_g_node* const d1 = circle1->find_centre_point(0);
        if (!centre_on_curve(d1, k, partners)) continue;
        for (const Incidence& c3 : coincidences(circle1)) {
          ZRV2_g_node* const p2 = c3.far;
          if (!is_point(p2) || one_class(p2, p1)) continue;
          for (const Incidence& og : coincidences(p2)) {
            ZRV2_g_node* const g = og.far;
            if (one_class(g, k) || one_class(g, o) || !one_class(root_of(g), k) || !has_flag(og.d, kFreeHelpFlag))
              continue;
            // The parameters are compared on the base curve k, since o and g share its
            // parameterisation.
            if (!same_point_of(k, v, free_help(g, og.d))) continue;
            for (const Incidence& c4 : coincidences(g)) {
              ZRV2_g_node* const p3 = c4.far;
              if (!is_point(p3) || one_class(p3, p1) || one_class(p3, p2) || !has_flag(c4.d, kFreeHelpFlag)) continue;
              ZRV2_p_node* const r = free_help(g, c4.d);
              if (r == nullptr) continue;
              for (const Incidence& c5 : coincidences(p3)) {
                ZRV2_g_node* const u = c5.far;
                if (!is_circle(u) || one_class(u, circle1)) continue;
                ZRV2_g_node* const x = u->find_centre_point(0);
                // A centre in d1's class would make u concentric with circle1 instead of a second
                // position along the curve.
                if (x == nullptr || one_class(x, d1) || !centre_on_curve(x, k, partners)) continue;
                for (const Incidence& a : coincidences(u)) {
                  ZRV2_g_node* const pa = a.far;
                  if (!is_point(pa) || one_class(pa, p1) || one_class(pa, p2) || one_class(pa, p3)) continue;
                  ZRV2_d_node* on = nullptr;
                  if (pa->find_coincident_constraint(o, &on, nullptr) == 0 || !has_flag(on, kFreeHelpFlag)) continue;
                  if (!same_point_of(k, free_help(o, on), r)) continue;
                  // The incidence released is that of pa with u; pa stays on o, and u keeps p3.
                  if (a.d->release_with_status(PRUNED) != 0) changed = 1;
                  break;
                }
              }
            }
          }
        }
      }
    }
  }
  return changed;
}

// From a point p of the curve the walk follows a line ln to another point qp, which lies on offset
// h at parameter t and on a circle v placed at p. The circle shows qp to be the offset distance
// away from p, so ln is the normal there. A line perpendicular to ln that touches h at the same
// parameter is then tangent without its own constraint, which is released.
int zrv2_prune_offset_normal_tangents(ZRV2_g_node* k) {
  const PartnerMarks partners(k);
  int changed = 0;
  for (const Incidence& c : coincidences(k)) {
    ZRV2_g_node* const p = c.far;
    if (!is_point(p) || !counts(c, partners)) continue;
    for (const Incidence& l : coincidences(p)) {
      ZRV2_g_node* const ln = l.far;
      if (!is_line(ln)) continue;
      for (const Incidence& q : coincidences(ln)) {
        ZRV2_g_node* const qp = q.far;
        if (!is_point(qp) || one_class(qp, p)) continue;
        const Incidences cq = coincidences(qp);
        // With a single incidence qp cannot lie on both the offset h and the circle v.
        if (cq.size() <= 1) continue;
        for (const Incidence& hl : cq) {
          ZRV2_g_node* const h = hl.far;
          if (!is_offset_of_root(h, k) || !has_flag(hl.d, kEqualParameterFlag)) continue;
          ZRV2_p_node* const t = zrv2_find_p_node(h, hl.d);
          const Incidences on_h = tangencies(h);
          if (t == nullptr || on_h.empty()) continue;
          for (const Incidence& vl : cq) {
            ZRV2_g_node* const v = vl.far;
            if (!is_circle(v) || !in_location_class(v, p)) continue;
            // Either test ties the circle's radius to the offset distance: its distance from p is
            // in the equal group of the distance from k to h, or it touches h.
            if (!zrv2_same_equal_group(p, v, k, h) && zrv2_find_tangent_in_class(v, h, nullptr, nullptr) == 0) continue;
            bool found = false;
            for (const Incidence& tl : on_h) {
              // Inactive tangencies are skipped, so one that has been released is not matched
              // again.
              if (!tl.link->is_active() || !is_line(tl.far) || !perpendicular_by_class(tl.far, ln)) continue;
              ZRV2_p_node* const pc = zrv2_find_p_node(h, tl.d);
              // Membership of one equal-parameter group is asked for here, not closeness of two
              // values: the line must touch h where qp lies.
              if (pc == nullptr || pc->same_equal_parameter_group(t, 0) == 0) continue;
              if (tl.d->release_with_status(PRUNED) != 0) changed = 1;
              found = true;
              break;
            }
            // After a release the remaining circles are skipped and the walk goes on with the next
            // offset through qp.
            if (found) break;
          }
        }
      }
    }
  }
  return changed;
}

// Starts from a point f of the curve and a circle g around it whose radius equals the distance of
// offset u. The point q where g meets u, with a tangent of u at the same parameter, identifies
// hline as the normal. A further point k2 on hline and on another offset nn is then on circle r
// around f too, if r's radius is in the equal group of nn's distance, so the incidence of k2 with
// r is released.
int zrv2_prune_offset_radius_circles(ZRV2_g_node* k) {
  const PartnerMarks partners(k);
  int changed = 0;
  for (const Incidence& c : coincidences(k)) {
    ZRV2_g_node* const f = c.far;
    if (!is_point(f) || !counts(c, partners)) continue;
    ZRV2_stack<ZRV2_h_node> equalities;
    f->collect_equality_constraints(equalities);
    for (std::size_t ie = equalities.count(); ie-- > 0;) {
      ZRV2_d_node* const fg = zrv2_walk::constraint_of(equalities.at(ie));
      ZRV2_g_node* const g = zrv2_walk::far_node(equalities.at(ie));
      if (!zrv2_is_equal_distance_member(fg) || !is_circle(g) || !in_location_class(g, f)) continue;
      for (const Incidence& gq : coincidences(g)) {
        ZRV2_g_node* const q = gq.far;
        if (!is_point(q) || one_class(q, f)) continue;
        const Incidences cq = coincidences(q);
        // q has to carry the circle g, the offset u and the normal line, hence more than two
        // incidences. k2 below needs three as well: hline, nn and r.
        if (cq.size() <= 2) continue;
        for (const Incidence& ul : cq) {
          ZRV2_g_node* const u = ul.far;
          if (u == nullptr || u->is_offset_g_node() == 0 || root_of(u) != k || !has_flag(ul.d, kEqualParameterFlag))
            continue;
          if (!zrv2_same_equal_group(k, u, f, g)) continue;
          ZRV2_p_node* const v = zrv2_find_p_node(u, ul.d);
          if (v == nullptr) continue;
          for (const Incidence& tl : tangencies(u)) {
            ZRV2_g_node* const d = tl.far;
            ZRV2_p_node* const pd = is_line(d) ? zrv2_find_p_node(u, tl.d) : nullptr;
            // The tangent must touch u where q lies, or the line perpendicular to it would be the
            // normal of another point.
            if (pd == nullptr || pd->same_equal_parameter_group(v, 0) == 0) continue;
            for (const Incidence& hl : cq) {
              ZRV2_g_node* const hline = hl.far;
              if (!is_line(hline) || !perpendicular_by_class(hline, d)) continue;
              const Incidences on_h = coincidences(hline);
              if (on_h.size() <= 1) continue;
              for (const Incidence& kl : on_h) {
                ZRV2_g_node* const k2 = kl.far;
                // The curve point f can lie on the normal as well and is no point of a second
                // offset, so it is passed over together with q.
                if (!is_point(k2) || one_class(k2, q) || one_class(k2, f)) continue;
                const Incidences ck = coincidences(k2);
                if (ck.size() <= 2) continue;
                bool released = false;
                for (const Incidence& nl : ck) {
                  ZRV2_g_node* const nn = nl.far;
                  if (nn == nullptr || nn == u || nn->is_offset_g_node() == 0 || root_of(nn) != k) continue;
                  ZRV2_d_node* const e1 = zrv2_find_equal_d_node_between(k, nn);
                  if (e1 == nullptr) continue;
                  for (const Incidence& rl : ck) {
                    ZRV2_g_node* const r = rl.far;
                    if (!is_circle(r) || !in_location_class(r, f)) continue;
                    // If nn is 8 away from k and the distance from f to r is in that group, r has
                    // radius 8, and k2 on the normal at f is 8 away from f without a constraint
                    // saying so.
                    if (!same_group(e1, zrv2_find_equal_d_node_between(f, r))) continue;
                    if (rl.d->release_with_status(PRUNED) != 0) changed = 1;
                    released = true;
                    break;
                  }
                  if (released) break;
                }
              }
            }
          }
        }
      }
    }
  }
  return changed;
}

// E ties the base curve B to an offset O. Another member of E's group that ties B to a second
// offset O2 on the same side puts both offsets at one distance, so a constraint that some node has
// to O and again to O2 is stated twice. Each such pair is handed to the duplicate step.
int zrv2_prune_offset_equal_distances(ZRV2_d_node* e) {
  if (e == nullptr) return 0;
  ZRV2_g_node* b = e->first_end_node();
  ZRV2_g_node* o = e->second_end_node();
  if (b == nullptr || o == nullptr || b->global_data == nullptr || b->global_data->offset_curves <= 1) return 0;
  // The ends come in either order; after the swap B should be the curve. The test is repeated
  // because neither end may qualify.
  if (zrv2_is_curve_node(b) == 0 || b->is_offset_g_node() != 0) std::swap(b, o);
  if (zrv2_is_curve_node(b) == 0 || b->is_offset_g_node() != 0) return 0;
  if (!one_class(root_of(o), b)) return 0;
  // The squared resolution is the floor for the product of two signed distances below. Distances 5
  // and -5 give -25 and are skipped, 5 and 5 give 25 and stay; a product close to zero is skipped
  // too.
  const double lin = zrv2_linear_resolution(b->context);
  ZRV2_geometry* const og = o->geometry_object();
  if (og == nullptr) return 0;
  int changed = 0;
  // Every other member of E's group with an end in B's class is among B's equality links.
  ZRV2_stack<ZRV2_h_node> members;
  b->collect_equality_constraints(members, e);
  for (std::size_t im = members.count(); im-- > 0;) {
    ZRV2_d_node* const m = zrv2_walk::constraint_of(members.at(im));
    ZRV2_g_node* const o2 = zrv2_walk::far_node(members.at(im));
    if (m == nullptr || m == e || !same_group(e, m) || o2 == nullptr || one_class(o2, b)) continue;
    // If O2 were in O's class, each constraint on O would find itself or its equal there and look
    // repeated.
    if (!one_class(root_of(o2), b) || one_class(o2, o)) continue;
    ZRV2_geometry* const o2g = o2->geometry_object();
    // Offsets on opposite sides of the curve share no normal point.
    if (o2g == nullptr || og->offset_distance(1) * o2g->offset_distance(1) < lin * lin) continue;
    ZRV2_stack<ZRV2_h_node> on_o;
    o->collect_constraints_of_kinds(COINCIDENT, TANGENT, on_o);
    for (std::size_t ib = on_o.count(); ib-- > 0;) {
      ZRV2_h_node* const link = on_o.at(ib);
      ZRV2_d_node* const first = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const v = zrv2_walk::far_node(link);
      if (first == nullptr || v == nullptr) continue;
      ZRV2_d_node* second = nullptr;
      // The counterpart is searched by kind, so a coincidence is paired with a coincidence and a
      // tangency with a tangency.
      if (first->kind == COINCIDENT) {
        v->find_coincident_constraint(o2, &second, nullptr);
      } else {
        ZRV2_h_node* found = nullptr;
        if (zrv2_find_tangent_in_class(v, o2, &found, nullptr) != 0) second = zrv2_walk::constraint_of(found);
      }
      if (second == nullptr || second == first) continue;
      zrv2_duplicate_pair pair;
      pair.first_owner = link->owner_node();
      pair.second_owner = v;
      pair.second_far = o2;
      pair.first = first;
      pair.second = second;
      // Answers 1 and 2 count as a change of the graph; another answer leaves the result as it
      // was.
      const int answer = zrv2_release_duplicate_of_pair(pair);
      if (answer == 1 || answer == 2) changed = 1;
    }
  }
  return changed;
}

// One entry serves two phases. With a list in added it derives PERPENDICULARs for the curves with
// offsets and releases nothing itself; with null, the tail, it runs the releasing steps curve by
// curve and then the equal-distance step over the internal constraints.
int zrv2_prune_offset_curves(ZRV2_model_statistics* counts, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                             ZRV2_d_node_list* added) {
  if (counts == nullptr || counts->offset_curves == 0 || unknown == nullptr) return 0;
  const bool tail = added == nullptr;
  int result = 0;
  ZRV2_g_node_list_iterator it(unknown);
  for (ZRV2_g_node* g = it.start(); g != nullptr; g = it.next()) {
    if (!is_curve(g) || !has_offsets(g)) continue;
    if (zrv2_prune_offset_normals(g, added) != 0) result = 1;
    if (!tail) continue;
    if (zrv2_prune_offset_point_circles(g) != 0) result = 1;
    // These two report their releases too (the tail reads nothing from this rule, so nothing differs).
    if (zrv2_prune_offset_normal_tangents(g) != 0) result = 1;
    if (zrv2_prune_offset_radius_circles(g) != 0) result = 1;
  }
  if (tail) {
    // Releases reorder no list entries, but the pair step may add equal-parameter constraints: the
    // members are taken first.
    std::vector<ZRV2_d_node*> members;
    for_each_node(internal, [&](ZRV2_node* n) {
      ZRV2_d_node* const d = n->as_d_node();
      if (d == nullptr || !zrv2_is_equal_distance_member(d)) return;
      // One active link is enough for a member to be taken; with both inactive it is left out.
      ZRV2_h_node* const a = d->first_link();
      ZRV2_h_node* const b = d->second_link();
      if ((a != nullptr && a->is_active()) || (b != nullptr && b->is_active())) members.push_back(d);
    });
    for (ZRV2_d_node* d : members)
      if (zrv2_prune_offset_equal_distances(d) != 0) result = 1;
  }
  return result;
}
