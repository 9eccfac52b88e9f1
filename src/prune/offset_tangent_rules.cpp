// Tangents, normals and circles of offset curves (T11). The members of an offset family share their
// normals and parameterisation, so:
//  - a point on the normal line at a contact point of the curve that lies on an offset at the same
//    parameter is on that normal already (its incidence with the normal goes); at another parameter
//    the construction contradicts itself, and the point and the normal become NOT_RESOLVABLE;
//  - a circle whose centre lies on one member of the family at the parameter where it touches
//    another member touches it already; circles of the offset distance centred on the curve pass
//    through the offset at that parameter;
//  - the coincidences of a normal line at a tangency with a circle are implied by the family.

#include <vector>

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/node_reads.h"
#include "prune/offset_curve_rules.h"
#include "prune/offset_rule_steps.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;
using namespace zrv2_offset_steps;

namespace {

bool same_group(ZRV2_d_node* a, ZRV2_d_node* b) {
  ZRV2_g_node* const owner = a != nullptr ? a->get_equal_group_owner() : nullptr;
  // A null owner means no group, and two ungrouped constraints must not count as equal.
  return owner != nullptr && b != nullptr && b->get_equal_group_owner() == owner;
}

// Marks a curve's derived nodes (offsets recursively, copies, the curve itself) for one scope.
class DerivedMarks {
 public:
  // The marks cover k itself as well as its offsets and copies, so a step that wants a real offset
  // must also exclude k's class. If the flag is not usable nothing is marked, is_marked answers
  // false and the steps find no match.
  explicit DerivedMarks(ZRV2_g_node* k) : flag_(k) {
    if (k == nullptr || !zrv2_walk::usable(flag_)) return;
    ZRV2_stack<ZRV2_g_node> family;
    k->collect_derived_nodes(family, 1, 1);
    for (std::size_t i = 0; i < family.count(); ++i) flag_.mark(family.at(i));
  }
  bool is_marked(const ZRV2_g_node* g) const { return zrv2_walk::usable(flag_) && flag_.is_marked(g); }

 private:
  ZRV2_auto_reset_flag flag_;
};

using zrv2_node_reads::context_of;

// A COINCIDENT or TANGENT link of o whose help parameter on o is the one B's incidence carries.
ZRV2_p_node* point_help_on(ZRV2_g_node* o, const Incidence& g, ZRV2_g_node* v) {
  // A parameter on the incidence itself takes precedence, even if it is not free and null comes
  // back.
  if (has_flag(g.d, kFreeHelpFlag)) return free_help(o, g.d);
  // Otherwise the point may sit where another circle touches o: a circle through the point and
  // tangent to o lends its contact parameter. v is left out because its own contact with o is what
  // the caller is judging.
  for (const Incidence& tl : tangencies(o)) {
    if (!has_flag(tl.d, kFreeHelpFlag) || !is_circle(tl.far) || one_class(tl.far, v) || !lies_on(g.far, tl.far))
      continue;
    return free_help(o, tl.d);
  }
  return nullptr;
}

}  // namespace

// For a line l tangent to k at p, finds the normal through p and the further points qp on it, then
// compares the parameter t of the contact with the parameter of each offset through qp. If t is 2
// and the offset's value coincides with it, the incidence of qp with the normal is released; if
// the offset has 3 and the two do not coincide, qp and the normal are marked instead.
void zrv2_prune_offset_normal_points(ZRV2_g_node* k) {
  const Incidences ck = coincidences(k);
  if (ck.empty()) return;
  const DerivedMarks family(k);
  for (const Incidence& f : tangencies(k)) {
    ZRV2_g_node* const l = f.far;
    if (!is_line(l)) continue;
    for (const Incidence& q : ck) {
      ZRV2_g_node* const p = q.far;
      if (!is_point(p)) continue;
      // The tangency's own parameter is preferred and the point's is the fallback. With neither,
      // carrier is null and so is t, and the point is skipped.
      ZRV2_d_node* const carrier = has_flag(f.d, kFreeHelpFlag) ? f.d : has_flag(q.d, kFreeHelpFlag) ? q.d : nullptr;
      ZRV2_p_node* const t = free_help(k, carrier);
      if (t == nullptr || !p->is_known_coincident(l, nullptr)) continue;
      for (const Incidence& n : coincidences(p)) {
        ZRV2_g_node* const normal = n.far;
        if (!is_line(normal) || !perpendicular_by_class(normal, l)) continue;
        for (const Incidence& d : coincidences(normal)) {
          ZRV2_g_node* const qp = d.far;
          if (!is_point(qp) || one_class(qp, p)) continue;
          for (const Incidence& v : coincidences(qp)) {
            ZRV2_g_node* const a = v.far;
            // k carries the family mark too, but a point on k itself says nothing about an offset.
            if (!family.is_marked(a) || one_class(a, k) || !has_flag(v.d, kFreeHelpFlag)) continue;
            ZRV2_p_node* const pa = free_help(a, v.d);
            if (pa == nullptr) continue;
            if (same_point_of(k, t, pa)) {
              // The incidence with the normal goes while the one with the offset stays, so qp is
              // still held at its parameter.
              d.d->release_with_status(PRUNED);
              break;
            }
            // On the normal at one parameter and on the offset at another: no such point exists.
            qp->set_status(NOT_RESOLVABLE, 0);
            normal->set_status(NOT_RESOLVABLE, 0);
          }
        }
      }
    }
  }
}

// E joins two members r and o of one family. For a point p on r and a circle v whose distance from
// p is in E's group, v reaches o at p's parameter. A point b of o at that parameter is then on v
// already, and v touches o there, so both the coincidence and the tangency are released.
void zrv2_prune_offset_equal_distance_circles(ZRV2_d_node* e) {
  ZRV2_g_node* const x = e != nullptr ? e->first_end_node() : nullptr;
  ZRV2_g_node* const y = e != nullptr ? e->second_end_node() : nullptr;
  if (x == nullptr || y == nullptr || one_class(x, y) || root_of(x) != root_of(y)) return;
  // The base curve serves as reference when it is one of the ends. With x an offset and y its
  // root, r becomes y and o becomes x; with two offsets r is x.
  ZRV2_g_node* const r = root_of(y) == y && root_of(x) != x ? y : x;
  ZRV2_g_node* const o = r == x ? y : x;
  Incidences list = coincidences(r);
  // The collected incidences are active ones. For a fixed curve, or one inside a set, the inactive
  // coincidences are appended, and the loop below decides which of them still count.
  if (r->is_fixed_direct() || r->containing_set(0) != nullptr) {
    zrv2_walk::for_all_links(r->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (d == nullptr || far == nullptr || d->kind != COINCIDENT || link->is_active()) return;
      list.push_back({link, d, far});
    });
  }
  if (list.empty()) return;
  const PartnerMarks partners(r);
  for (const Incidence& f : list) {
    ZRV2_g_node* const p = f.far;
    if (!is_point(p)) continue;
    if (!is_live(f.d) && !partners.is_partner(p)) {
      // A released incidence still counts between fixed geometry that meets it.
      if (!r->is_fixed_direct() || !p->is_fixed_direct() || f.d->check_satisfied(context_of(r), 0) == 0) continue;
    }
    if (!has_flag(f.d, kFreeHelpFlag)) continue;
    ZRV2_p_node* const on_r = free_help(r, f.d);
    if (on_r == nullptr) continue;
    for (const Incidence& h : collect(p, DISTANCE)) {
      // The group ties the radius of the circle to the distance between r and o; a circle of
      // another size would not reach o at this parameter.
      if (!zrv2_is_equal_distance_member(h.d) || !same_group(h.d, e) || !is_circle(h.far)) continue;
      ZRV2_g_node* const v = h.far;
      for (const Incidence& g : coincidences(o)) {
        ZRV2_g_node* const b = g.far;
        if (!is_point(b)) continue;
        ZRV2_p_node* const on_o = point_help_on(o, g, v);
        ZRV2_d_node* const w = coincident_between(b, v);
        // w is null when b is not on the circle, and then there is nothing to release.
        if (on_o == nullptr || w == nullptr || !same_point_of(r, on_r, on_o)) continue;
        w->release_with_status(PRUNED);
        for (const Incidence& tl : tangencies(o)) {
          if (!one_class(tl.far, v)) continue;
          ZRV2_p_node* const at = free_help(o, tl.d);
          // A tangency at another parameter is a separate contact and stays. One without a free
          // parameter cannot be told apart and is released along with the rest.
          if (at != nullptr && !same_point_of(r, at, on_r)) continue;
          tl.d->release_with_status(PRUNED);
        }
      }
    }
  }
}

// T is a tangency between a family member k and a circle. If the circle's centre z lies on another
// member h at the parameter of a point d that is on both k and the circle, then z and d share a
// normal, the circle meets k at a right angle to that normal, and T is implied.
void zrv2_prune_offset_circle_tangents(ZRV2_d_node* t) {
  if (t == nullptr) return;
  ZRV2_g_node* k = t->first_end_node();
  ZRV2_g_node* ci = t->second_end_node();
  if (k == nullptr || ci == nullptr) return;
  // The root is tested, so k may be an offset as well as the base curve; the ends come in either
  // order.
  if (!has_offsets(root_of(k))) std::swap(k, ci);
  if (!has_offsets(root_of(k)) || !is_circle(ci)) return;
  ZRV2_g_node* const r = root_of(k);
  ZRV2_g_node* const z = ci->find_centre_point(0);
  const Incidences on_z = coincidences(z);
  if (z == nullptr || on_z.empty()) return;
  const PartnerMarks partners(r);
  for (const Incidence& c : coincidences(k)) {
    ZRV2_g_node* const d = c.far;
    if (!is_point(d) || !lies_on(d, ci) || !has_flag(c.d, kFreeHelpFlag)) continue;
    // A released incidence still counts if its constraint is held or its point is a partner; the
    // same holds for the centre below.
    if (!is_live(c.d) && !has_flag(c.d, kHeldFlag) && !partners.is_partner(d)) continue;
    ZRV2_p_node* const f = free_help(k, c.d);
    if (f == nullptr) continue;
    for (const Incidence& zl : on_z) {
      ZRV2_g_node* const h = zl.far;
      // The centre must lie on a different member than k, which may be the base curve itself.
      if (h == nullptr || h == k || root_of(h) != r || !has_flag(zl.d, kFreeHelpFlag)) continue;
      if (!is_live(zl.d) && !has_flag(zl.d, kHeldFlag) && !partners.is_partner(z)) continue;
      if (!same_point_of(k, free_help(h, zl.d), f)) continue;
      t->release_with_status(PRUNED);
      // T is the one constraint this step can release, so the first match ends it.
      return;
    }
  }
}

// T is a tangency of curve k with a circle, at parameter g. The line a through the centre z and a
// point p of k at g is the normal there. Another point b on a that also lies on a family member at
// g is on that normal anyway, so its incidence with a is released.
void zrv2_prune_offset_tangent_normals(ZRV2_d_node* t) {
  if (t == nullptr || !has_flag(t, kFreeHelpFlag)) return;
  ZRV2_g_node* k = t->first_end_node();
  ZRV2_g_node* ci = t->second_end_node();
  if (k == nullptr || ci == nullptr) return;
  // Here the curve must have offsets of its own, where the step above asks this of its root.
  if (!has_offsets(k)) std::swap(k, ci);
  if (!has_offsets(k) || !is_circle(ci)) return;
  ZRV2_g_node* const z = ci->find_centre_point(0);
  ZRV2_p_node* const g = free_help(k, t);
  if (z == nullptr || g == nullptr) return;
  ZRV2_manager_globals* const context = context_of(k);
  const PartnerMarks partners(k);
  for (const Incidence& m : coincidences(k)) {
    ZRV2_g_node* const p = m.far;
    if (!is_point(p) || one_class(p, z) || !has_flag(m.d, kFreeHelpFlag)) continue;
    if (!is_live(m.d) && !partners.is_partner(p)) continue;
    // A point of k elsewhere than the contact would give a line through z that is not the normal.
    if (!same_point_of(k, free_help(k, m.d), g)) continue;
    ZRV2_d_node* p_on_a = nullptr;
    ZRV2_d_node* z_on_a = nullptr;
    ZRV2_g_node* const a = zrv2_common_coincident_line(p, z, &p_on_a, &z_on_a);
    if (a == nullptr) continue;
    bool done = false;
    for (const Incidence& u : coincidences(a)) {
      ZRV2_g_node* const b = u.far;
      if (!is_point(b) || one_class(b, z) || one_class(b, p)) continue;
      for (const Incidence& tb : coincidences(b)) {
        ZRV2_g_node* const d = tb.far;
        if (!one_class(root_of(d), k) || !has_flag(tb.d, kFreeHelpFlag)) continue;
        if (!same_point_of(k, free_help(d, tb.d), g)) continue;
        u.d->release_with_status(PRUNED);
        {
          // The start list names the constraints this release rests on: p on the curve, p and z on
          // the line, and b on its family member.
          ZRV2_stack<ZRV2_node> start;
          for (ZRV2_d_node* s : {m.d, p_on_a, z_on_a, tb.d}) push_if(start, s);
          zrv2_mirror_prune_same_kind(u.d, &start, context, 1);
        }
        // With a tangent line of the circle at P perpendicular to A, P's incidence with A is implied.
        bool normal_at_p = false;
        for (const Incidence& tl : tangencies(ci))
          if (is_line(tl.far) && perpendicular_by_class(tl.far, a) && lies_on(p, tl.far)) normal_at_p = true;
        if (normal_at_p && p_on_a != nullptr) {
          p_on_a->release_with_status(PRUNED);
          // p_on_a has just been released, so it is the subject of this second call and is missing
          // from its start list.
          ZRV2_stack<ZRV2_node> start;
          for (ZRV2_d_node* s : {m.d, z_on_a, tb.d}) push_if(start, s);
          zrv2_mirror_prune_same_kind(p_on_a, &start, context, 1);
        }
        done = true;
        break;
      }
      // One release is made for each point p; the outer loop then goes on with the next point of
      // k.
      if (done) break;
    }
  }
}

// A circle centred on the curve that passes through offset o at the centre's parameter has the
// offset distance as its radius. It therefore passes through each offset h of equal distance at
// that parameter: with offsets 5 and -5, a circle of radius 5 meets both. The incidence of such a
// point p4 of h with the circle is released.
void zrv2_prune_offset_pair_circles(ZRV2_g_node* k) {
  const DerivedMarks family(k);
  for (const Incidence& dl : collect(k, DISTANCE)) {
    ZRV2_g_node* const o = dl.far;
    if (!zrv2_is_equal_distance_member(dl.d) || !family.is_marked(o)) continue;
    for (const Incidence& b : coincidences(o)) {
      ZRV2_g_node* const p2 = b.far;
      if (!is_point(p2) || !has_flag(b.d, kFreeHelpFlag)) continue;
      ZRV2_p_node* const v = free_help(o, b.d);
      if (v == nullptr) continue;
      for (const Incidence& c : coincidences(p2)) {
        ZRV2_g_node* const c3 = c.far;
        if (!is_circle(c3)) continue;
        ZRV2_g_node* const x = c3->find_centre_point(0);
        ZRV2_d_node* on_k = nullptr;
        if (x == nullptr || x->find_coincident_constraint(k, &on_k, nullptr) == 0 || !has_flag(on_k, kFreeHelpFlag))
          continue;
        ZRV2_p_node* const d = free_help(k, on_k);
        // Centre and p2 must share a parameter, or the distance between them is not the offset
        // distance. A null d fails this test as well.
        if (!same_point_of(k, d, v)) continue;
        for (const Incidence& e : coincidences(c3)) {
          ZRV2_g_node* const p4 = e.far;
          if (p4 == nullptr || one_class(p4, p2)) continue;
          for (const Incidence& hl : coincidences(p4)) {
            ZRV2_g_node* const h = hl.far;
            if (!family.is_marked(h) || one_class(h, o) || one_class(h, k)) continue;
            // Membership of one equal group shows that h is as far from k as o is; without it the
            // circle need not reach h.
            if (!zrv2_same_equal_group(k, o, k, h) || !has_flag(hl.d, kFreeHelpFlag)) continue;
            if (!same_point_of(k, free_help(h, hl.d), d)) continue;
            e.d->release_with_status(PRUNED);
            break;
          }
        }
      }
    }
  }
}

// Runs the steps in a fixed order: normal points for each curve, then the internal constraints,
// then the given tangencies, and last the pair circles. A null list is passed over by
// for_each_node, so its part is empty.
int zrv2_prune_offset_tangents(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                               ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->offset_curves == 0) return 0;
  std::vector<ZRV2_g_node*> curves;
  for_each_node(unknown, [&](ZRV2_node* n) {
    ZRV2_g_node* const g = n->as_g_node();
    if (is_curve(g) && has_offsets(g)) curves.push_back(g);
  });
  for (ZRV2_g_node* g : curves) zrv2_prune_offset_normal_points(g);
  // The lists are read first: the steps release constraints but add none.
  std::vector<ZRV2_d_node*> own;
  for_each_node(internal, [&](ZRV2_node* n) {
    if (ZRV2_d_node* const d = n->as_d_node(); d != nullptr && is_live(d)) own.push_back(d);
  });
  for (ZRV2_d_node* d : own) {
    // An earlier step of this loop may have released d after it was collected, so liveness is
    // tested again.
    if (!is_live(d)) continue;
    if (zrv2_is_equal_distance_member(d)) zrv2_prune_offset_equal_distance_circles(d);
    if (d->kind == TANGENT) zrv2_prune_offset_circle_tangents(d);
  }
  std::vector<ZRV2_d_node*> given;
  for_each_node(constraints, [&](ZRV2_node* n) {
    if (ZRV2_d_node* const d = n->as_d_node(); d != nullptr && d->kind == TANGENT && is_live(d)) given.push_back(d);
  });
  // Given tangencies also go through the normal step, which the internal ones above do not.
  for (ZRV2_d_node* d : given) {
    if (!is_live(d)) continue;
    zrv2_prune_offset_circle_tangents(d);
    zrv2_prune_offset_tangent_normals(d);
  }
  // The pair step sets one offset against another, so a curve with a single offset is skipped.
  for (ZRV2_g_node* g : curves)
    if (zrv2_offset_count(g) > 1) zrv2_prune_offset_pair_circles(g);
  // The tail reads no answer from this rule.
  return 0;
}
