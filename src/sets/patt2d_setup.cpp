/*
 * Prepares a dimension system with two-dimensional patterns for decomposition: constraints that
 * the pattern relations already imply are pruned, and simple lattice lines and instances are
 * resolved ahead of the general decomposition. set_up_patt2d runs the steps in a fixed order,
 * because the later ones rely on what the earlier ones added, moved or marked. Two flags carry
 * state between steps: mark_r for the two point constraints that fix a lattice line, mark_q for
 * constraints that had a parallel or concentric beside them. Steps that add or release constraints
 * walk a snapshot of the list, not the list itself.
 */
#include "sets/patt2d_setup.h"
#include "foundation/containers/inline_vector.h"

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "sets/patt2d_node.h"
#include "sets/patt2d_queries.h"
#include "sets/patt2d_values.h"
#include "splines/ic_node.h"
#include "splines/spline_definition.h"
#include "zrv/zrv_enums.h"
#include "nodes/link_generation.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// The mirror step and the equal-distance step skip a constraint that carries this flag.
constexpr std::uint32_t kHeldFlag = 0x2u;  // d_node flag bit 1

// These are the kinds for which relate_centres looks up a centre point and which
// zrv2_patt2d_can_pre_resolve accepts beside points and lines.
bool is_circle_like(int k) { return k == kGKindCircle || k == kGKindEllipse || k == kGKindFixedRadiusCircle; }
bool is_analytic(int k) { return k == kGKindPoint || k == kGKindLine || is_circle_like(k); }

// A missing link counts as inactive. One active end is enough for a constraint to be live, which
// matters after pre-resolution, where one end is switched off on purpose.
bool both_ends_inactive(ZRV2_d_node* d) {
  ZRV2_h_node* const a = d->first_link();
  ZRV2_h_node* const b = d->second_link();
  return (a == nullptr || !a->is_active()) && (b == nullptr || !b->is_active());
}

bool is_pre_resolved(ZRV2_g_node* g) { return g != nullptr && (g->flags & kPatt2dPreResolvedFlag) != 0; }

// The end link of d at g; null when g holds neither.
ZRV2_h_node* link_at(ZRV2_d_node* d, ZRV2_g_node* g) {
  // The first end is tried first, so it wins if both ends lie at g. Callers must allow for null.
  if (d->first_link() != nullptr && d->first_link()->owner_node() == g) return d->first_link();
  if (d->second_link() != nullptr && d->second_link()->owner_node() == g) return d->second_link();
  return nullptr;
}

// The members of a list, in list order, taken before a step changes the list.
template <class T>
void snapshot(ZRV2_node_list* list, ZRV2_stack<T>& out) {
  // Handles both null-terminated and circular lists, as the walk ends at null or back at the head.
  // In the filled stack at(0) is the last member pushed, so the loops here that count down from
  // count() visit the members in list order, and those that count up visit them from the top.
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  do {
    out.push(static_cast<T*>(node));
    node = node->next;
  } while (node != nullptr && node != list->head);
}

// Calls f(spoke) for the first spoke of every patt2d star of the kit-made list, in list order.
template <class F>
void for_each_relation_star(ZRV2_node_list* kit, F&& f) {
  // The callback may add constraints to this list or release some. The copy keeps the walk steady,
  // and spokes made meanwhile are not visited.
  ZRV2_stack<ZRV2_d_node> all;
  snapshot(kit, all);
  for (std::size_t i = all.count(); i-- > 0;) {
    ZRV2_d_node* const d = all.at(i);
    if (d->as_patt2d_int_d_node() == nullptr) continue;
    ZRV2_star_node* const star = zrv2_as_star(zrv2_patt2d_spoke_star(d));
    // A star has several spokes in the list. Acting only on its first spoke gives one call for
    // each star.
    if (star == nullptr || star->first_spoke != d) continue;
    f(d, star);
  }
}

// Counts spokes at which g is the source as well as those at which it is the instance. A result of
// 1 at an instance therefore means that no other relation holds it and that it is the source of
// none.
int active_patt2d_links(ZRV2_g_node* g) {
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_hn_is_patt2d query;
  g->collect_constraints_by_query(query, links);
  return static_cast<int>(links.count());
}

// Distinct second ends of the DEPENDENCE and SIMPLE_DEPENDENCE constraints whose first end is g.
void dependence_partners(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& out) {
  // Other kinds leave the list empty, which dependences_match reads as having no partners.
  const int k = g->kind();
  if (k != kGKindParametric && k != kGKindSpline && k != kGKindConic) return;
  // Inactive links are walked too, so a dependence still counts after its links were switched off.
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE) || d->first_end_node() != g) return;
    ZRV2_g_node* const other = d->second_end_node();
    for (std::size_t i = 0; i < out.count(); ++i)
      if (out.at(i) == other) return;
    out.push(other);
  });
}

// True when whatever shapes the source curve is related to whatever shapes the instance curve in
// the same way as the curves themselves. Partner order does not matter: each partner of the source
// is tried against those of the instance until one fits. With no partners on either side the
// counts agree at 0 and the answer is true.
bool dependences_match(ZRV2_d_node* spoke) {
  ZRV2_g_node* const a = zrv2_patt2d_spoke_source(spoke);
  ZRV2_g_node* const b = zrv2_patt2d_spoke_instance(spoke);
  if (a == nullptr || b == nullptr) return false;
  ZRV2_stack<ZRV2_g_node> xa, yb;
  dependence_partners(a, xa);
  dependence_partners(b, yb);
  if (xa.count() != yb.count()) return false;
  for (std::size_t i = 0; i < xa.count(); ++i) {
    bool matched = false;
    for (std::size_t j = 0; j < yb.count() && !matched; ++j)
      matched = zrv2_patt2d_find_same_relation(xa.at(i), yb.at(j), spoke, nullptr);
    if (!matched) return false;
  }
  return true;
}

// ---- steps ----

void mark_sources(ZRV2_idimension_system* s) {
  // One geometry is often the source of many spokes; the mark lets its links be reordered once.
  // The order matters later, because zrv2_patt2d_has_constraint_to stops scanning at the first
  // PATT2D_INT spoke and would miss a constraint listed behind it.
  ZRV2_auto_reset_flag mark(&s->context()->flag_pool);
  ZRV2_stack<ZRV2_d_node> all;
  snapshot(s->kit_made_list, all);
  for (std::size_t i = all.count(); i-- > 0;) {
    ZRV2_d_node* const d = all.at(i);
    if (d->as_patt2d_int_d_node() == nullptr) continue;
    ZRV2_g_node* const source = zrv2_patt2d_spoke_source(d);
    if (source == nullptr || mark.is_marked(source)) continue;
    mark.mark(source);
    source->order_patt2d_spokes_last();
  }
}

// Whether g is one of the spline's control points, itself or through its identity class.
bool is_control_point(ZRV2_g_node* spline, ZRV2_g_node* g) {
  // A direct child is the cheap case. Otherwise only a point can match, by sharing an identity
  // class with a control point, so the class numbers must be current.
  if (spline->get_child_index(g, nullptr) != 0) return true;
  if (g->kind() != kGKindPoint) return false;
  for (int i = 0, n = spline->control_point_total(); i < n; ++i)
    if (zrv2_patt2d_match(spline->get_control_point_node(i), g)) return true;
  return false;
}

// The point of a spline's k-th interpolation condition, in condition order; null without one.
ZRV2_g_node* condition_point(ZRV2_g_node* spline, int k) {
  ZRV2_ic_node* const condition = spline->get_interp_condition_2(k, 0);
  return condition != nullptr ? condition->g_node() : nullptr;
}

// Replaces a relation between two splines of the same definition by relations between their
// defining points, taken pairwise by index k. The points then carry the pattern, and later steps
// can treat them like other pattern points.
void relate_spline_points(ZRV2_idimension_system* s) {
  ZRV2_stack<ZRV2_g_node> nodes;
  snapshot(&s->unknown_list, nodes);
  for (std::size_t i = nodes.count(); i-- > 0;) {
    ZRV2_star_node* const star = zrv2_as_star(nodes.at(i));
    if (star == nullptr || star->as_patt2d_star() == nullptr || star->first_spoke == nullptr) continue;
    ZRV2_g_node* const a = star->first_end();
    ZRV2_g_node* const b = star->second_end();
    if (a == nullptr || b == nullptr || a->as_spline_g_node_const() == nullptr ||
        b->as_spline_g_node_const() == nullptr)
      continue;
    if (zrv2_spline_same_definition(a, b) == 0) continue;
    // Read before the spokes are released: the old first spoke remains the template from which the
    // point relations take their pattern and multipliers, and against which existing ones are
    // compared.
    ZRV2_d_node* const first = star->first_spoke;
    star->release_spokes(PRUNED);
    const int count = zrv2_spline_defining_point_count(a, b);
    for (int k = 0; k < count; ++k) {
      ZRV2_g_node* const pa = zrv2_spline_defining_point(a, k, b);
      ZRV2_g_node* const pb = zrv2_spline_defining_point(b, k, a);
      if (pa != nullptr && pb != nullptr && !zrv2_patt2d_find_same_relation(pa, pb, first, nullptr))
        zrv2_patt2d_add_ext_d_node(first, pa, pb);
    }
    // Points through which the two splines are interpolated follow from the defining points the
    // pattern now relates; a relation between two such points that are no control points repeats
    // what the spline relation already says.
    const int conditions = a->interp_condition_count();
    // The conditions are paired by index, which makes sense only when both splines have the same
    // number.
    if (conditions != b->interp_condition_count()) continue;
    for (int k = 0; k < conditions; ++k) {
      ZRV2_g_node* const pa = condition_point(a, k);
      ZRV2_g_node* const pb = condition_point(b, k);
      if (pa == nullptr || pb == nullptr || is_control_point(a, pa) || is_control_point(b, pb)) continue;
      ZRV2_d_node* relation = nullptr;
      if (zrv2_patt2d_find_same_relation(pa, pb, first, &relation) && relation != nullptr)
        relation->release_with_status(PRUNED);
    }
  }
}

// Gives the centres of two related circle-like geometries the same relation as the curves, unless
// they have it already. Stars whose first spoke is retired at both ends are passed over, and so is
// a pair in which either centre is missing.
void relate_centres(ZRV2_idimension_system* s) {
  ZRV2_stack<ZRV2_g_node> nodes;
  snapshot(&s->unknown_list, nodes);
  for (std::size_t i = nodes.count(); i-- > 0;) {
    ZRV2_star_node* const star = zrv2_as_star(nodes.at(i));
    if (star == nullptr || star->as_patt2d_star() == nullptr || star->first_spoke == nullptr) continue;
    if (both_ends_inactive(star->first_spoke)) continue;
    ZRV2_g_node* const a = star->first_end();
    ZRV2_g_node* const b = star->second_end();
    if (a == nullptr || b == nullptr || !is_circle_like(a->kind())) continue;
    ZRV2_g_node* const ca = a->find_centre_point(0);
    ZRV2_g_node* const cb = b->find_centre_point(0);
    if (ca != nullptr && cb != nullptr && !zrv2_patt2d_find_same_relation(ca, cb, star->first_spoke, nullptr))
      zrv2_patt2d_add_ext_d_node(star->first_spoke, ca, cb);
  }
}

// Removes the spoke between two dependent curves when the geometry they depend on already carries
// the same relation. If a curve follows from P1 and its instance from P2, and P1 to P2 is the same
// relation, the curve relation adds nothing.
void prune_dependent_curve_spokes(ZRV2_idimension_system* s) {
  if (s->counts.parametrics == 0 && s->counts.splines == 0) return;
  ZRV2_stack<ZRV2_d_node> all;
  snapshot(s->kit_made_list, all);
  for (std::size_t i = all.count(); i-- > 0;) {
    ZRV2_d_node* const d = all.at(i);
    if (d->as_patt2d_int_d_node() == nullptr || both_ends_inactive(d)) continue;
    ZRV2_g_node* const a = zrv2_patt2d_spoke_source(d);
    ZRV2_g_node* const b = zrv2_patt2d_spoke_instance(d);
    if (a == nullptr || b == nullptr || !a->has_dependent_shape() || !b->has_dependent_shape()) continue;
    if (dependences_match(d)) d->release_with_status(PRUNED);
  }
}

// Calls f(T, A3) for each spoke T of y whose star's instance matches y and that is the same
// relation as p, with A3 the source of T.
template <class F>
void for_each_mirror_relation(ZRV2_g_node* y, ZRV2_d_node* p, F&& f) {
  // The spokes are gathered before f runs, so f may release constraints of y. Spokes at which y is
  // itself the source drop out unless the star's instance matches y as well.
  ZRV2_stack<ZRV2_h_node> spokes;
  y->collect_constraints_of_kind(PATT2D_INT, spokes);
  for (std::size_t j = spokes.count(); j-- > 0;) {
    ZRV2_d_node* const t = constraint_of(spokes.at(j));
    if (!zrv2_patt2d_match(zrv2_patt2d_spoke_instance(t), y) || !zrv2_patt2d_same_relation(t, p)) continue;
    f(t, zrv2_patt2d_spoke_source(t));
  }
}

// Suppose line b is the instance of a, point y the instance of a3 by the same relation, and y lies
// on b. Pass 0 puts a3 on a if that constraint is missing; pass 1 then prunes y on b, which
// follows from the pattern. Pass 0 must be complete before pass 1, since only a constraint present
// at the source side allows one to be pruned at the instance side.
void mirror_instance_constraints(ZRV2_idimension_system* s, int pass) {
  for_each_relation_star(s->kit_made_list, [&](ZRV2_d_node* p, ZRV2_star_node* star) {
    if (p->status == PRUNED) return;
    ZRV2_g_node* const b = star->second_end();
    ZRV2_g_node* const a = star->first_end();
    // An instance held by more than one active spoke is left alone, as is one that serves as a
    // source elsewhere: its constraints may be needed to tie the relations together.
    if (a == nullptr || b == nullptr || !is_analytic(b->kind()) || active_patt2d_links(b) != 1) return;
    ZRV2_stack<ZRV2_h_node> links;
    ZRV2_hn_is_CCPPT_act query;
    b->collect_constraints_by_query(query, links);
    for (std::size_t i = links.count(); i-- > 0;) {
      ZRV2_h_node* const link = links.at(i);
      ZRV2_d_node* const e = constraint_of(link);
      ZRV2_g_node* const y = far_node(link);
      if (e == nullptr || y == nullptr || !is_analytic(y->kind())) continue;
      if (e->test_flag(kHeldFlag) || both_ends_inactive(e)) continue;
      const int k = e->kind;
      for_each_mirror_relation(y, p, [&](ZRV2_d_node*, ZRV2_g_node* a3) {
        if (a3 == nullptr) return;
        const bool present = zrv2_patt2d_has_constraint_to(a3, a, k);
        if (pass == 0 && !present) {
          if (ZRV2_d_node* const made = a3->new_constraint(a, k, s->kit_made_list, nullptr, 1, nullptr)) {
            // Moved ahead of the pattern spokes, since the scan for an existing constraint ends at
            // the first spoke. Left at the back, the new constraint could go unseen in pass 1 and
            // the one at the instance would stay.
            if (made->first_link() != nullptr) made->first_link()->move_to_front();
            if (made->second_link() != nullptr) made->second_link()->move_to_front();
          }
        } else if (pass == 1 && present) {
          e->release_with_status(PRUNED);
        }
      });
    }
  });
  // Constraints were added or released, so the classes are numbered afresh before later steps
  // compare them with zrv2_patt2d_match.
  s->renumber_identity_classes();
}

// Works like the mirror step, for distances that belong to an equal group. The distance at the
// instance goes only if the source pair already has an equal distance; none is created here.
void prune_equal_instance_distances(ZRV2_idimension_system* s) {
  for_each_relation_star(s->kit_made_list, [&](ZRV2_d_node* p, ZRV2_star_node* star) {
    if (p->status == PRUNED) return;
    ZRV2_g_node* const b = star->second_end();
    ZRV2_g_node* const a = star->first_end();
    if (a == nullptr || b == nullptr || active_patt2d_links(b) != 1) return;
    ZRV2_stack<ZRV2_h_node> distances;
    b->collect_constraints_of_kind(DISTANCE, distances);
    for (std::size_t i = distances.count(); i-- > 0;) {
      ZRV2_d_node* const e = constraint_of(distances.at(i));
      ZRV2_g_node* const y = far_node(distances.at(i));
      if (e == nullptr || y == nullptr) continue;
      const int g = e->equal_group_size();
      // A group size of 0, the held flag or two inactive ends exclude the distance.
      if (g == 0 || e->test_flag(kHeldFlag) || both_ends_inactive(e)) continue;
      bool pruned = false;
      for_each_mirror_relation(y, p, [&](ZRV2_d_node*, ZRV2_g_node* a3) {
        // The callback cannot end the walk over y's spokes, so this flag turns the remaining calls
        // into no-ops once the distance is released.
        if (pruned || a3 == nullptr) return;
        ZRV2_d_node* const eq = zrv2_find_equal_d_node_between(a3, a);
        if (eq != nullptr && eq->equal_group_size() == g) {
          e->release_with_status(PRUNED);
          pruned = true;
        }
      });
    }
  });
}

// Points may lie on different lines of one identity cluster. Their coincidences are moved to a
// single line of the cluster, so that prune_lattice_line_points finds them together when it looks
// at that line. The lines are gathered first and changed afterwards.
void move_point_coincidences(ZRV2_idimension_system* s) {
  ZRV2_stack<ZRV2_g_node> lines;
  {
    ZRV2_auto_reset_flag mark(&s->context()->flag_pool);
    for_each_relation_star(s->kit_made_list, [&](ZRV2_d_node*, ZRV2_star_node* star) {
      ZRV2_g_node* const b = star->second_end();
      if (b == nullptr || b->kind() != kGKindPoint) return;
      ZRV2_stack<ZRV2_h_node> links;
      b->collect_constraints_of_kind(COINCIDENT, links);
      for (std::size_t i = links.count(); i-- > 0;) {
        ZRV2_g_node* const l = far_node(links.at(i));
        if (l == nullptr || l->kind() != kGKindLine || mark.is_marked(l)) continue;
        mark.mark(l);
        lines.push(l);
      }
    });
  }
  ZRV2_auto_reset_flag seen(&s->context()->flag_pool);
  for (std::size_t i = lines.count(); i-- > 0;) {
    ZRV2_g_node* const l = lines.at(i);
    ZRV2_stack<ZRV2_g_node> cluster;
    l->collect_identity_cluster(cluster, nullptr, 0);
    for (std::size_t j = cluster.count(); j-- > 0;) {
      ZRV2_g_node* const m = cluster.at(j);
      // Each line gives up its points at most once, even when several lines of the same cluster
      // were gathered.
      if (m == nullptr || m == l || seen.is_marked(m)) continue;
      seen.mark(m);
      // Collected first and released after the walk, since releasing a constraint affects the
      // links being walked.
      ZRV2_stack<ZRV2_h_node> taken;
      zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        ZRV2_g_node* const x = far_node(link);
        if (d != nullptr && d->kind == COINCIDENT && x != nullptr && x->kind() == kGKindPoint) taken.push(link);
      });
      for (std::size_t k = taken.count(); k-- > 0;) {
        ZRV2_d_node* const d = constraint_of(taken.at(k));
        ZRV2_g_node* const x = far_node(taken.at(k));
        d->release_with_status(PRUNED);
        // The old constraint is dropped in either case; a new one is made only if l does not hold
        // the point yet, which avoids duplicates.
        if (l->find_coincident_constraint(x, nullptr, nullptr) == 0)
          l->new_constraint(x, COINCIDENT, s->kit_made_list, nullptr, 1, nullptr);
      }
    }
  }
}

// Two pattern points at different lattice positions fix a line. For each line through an instance
// point this keeps that point and the first other position found, marks their constraints in
// mark_r, stacks the line for pre_resolve_lattice_lines, and prunes further points whose positions
// are collinear with the two.
void prune_lattice_line_points(ZRV2_idimension_system* s, ZRV2_flag& mark_r, ZRV2_stack<ZRV2_g_node>& line_stack) {
  ZRV2_auto_reset_flag seen(&s->context()->flag_pool);
  for_each_relation_star(s->kit_made_list, [&](ZRV2_d_node* spoke, ZRV2_star_node* star) {
    ZRV2_g_node* const b = star->second_end();
    ZRV2_g_node* const a = star->first_end();
    ZRV2_patt2d_ext_d_node* const relation = zrv2_patt2d_relation_of_spoke(spoke);
    if (a == nullptr || b == nullptr || relation == nullptr || b->kind() != kGKindPoint) return;
    ZRV2_g_node* const n_node = relation->pattern_node;
    int mb = 0, nb = 0;
    // Lattice position of b counted from the source a, which itself sits at (0, 0). The positions
    // of the other points on the line are brought to the same origin before they are compared.
    relation->own_multipliers(&mb, &nb);
    ZRV2_stack<ZRV2_h_node> on_lines;
    b->collect_constraints_of_kind(COINCIDENT, on_lines);
    for (std::size_t i = on_lines.count(); i-- > 0;) {
      ZRV2_d_node* const w = constraint_of(on_lines.at(i));
      ZRV2_g_node* const l = far_node(on_lines.at(i));
      // A line is worked through once, from the first instance point that leads to it, even if no
      // second pattern point turns up on it.
      if (w == nullptr || l == nullptr || l->kind() != kGKindLine || seen.is_marked(l)) continue;
      seen.mark(l);
      bool have_first = false;
      int mf = 0, nf = 0;
      ZRV2_stack<ZRV2_h_node> points;
      l->collect_constraints_of_kind(COINCIDENT, points);
      for (std::size_t j = points.count(); j-- > 0;) {
        ZRV2_d_node* const d = constraint_of(points.at(j));
        ZRV2_g_node* const q = far_node(points.at(j));
        if (d == nullptr || q == nullptr || q == b || q->kind() != kGKindPoint) continue;
        int mq = 0, nq = 0;
        // A point matching the source keeps (0, 0). For others the query runs from q to a, so the
        // signs are turned to get the position seen from a: an answer of (-2, 1) puts q at (2,
        // -1). Points not joined to a through this pattern are ignored.
        if (!zrv2_patt2d_match(q, a)) {
          int dm = 0, dn = 0;
          if (!zrv2_patt2d_relation_multipliers(q, a, n_node, &dm, &dn)) continue;
          mq = -dm;
          nq = -dn;
        }
        // Another point at b's own lattice position says nothing new about the line, so its
        // constraint goes. The constraint w of b must survive, as it is one of the two that fix
        // the line.
        if (mq == mb && nq == nb) {
          if (d != w) d->release_with_status(PRUNED);
          continue;
        }
        if (!have_first) {
          have_first = true;
          mf = mq;
          nf = nq;
          mark_r.mark(w);
          mark_r.mark(d);
          line_stack.push(l);
          continue;
        }
        // Cross product test for collinear positions. With b at (1, 1) and the first point at (0,
        // 0), a point at (3, 3) gives 2 * -1 on both sides and is pruned; one at (2, 3) gives -2
        // against -1 and is kept. The 1LL factor makes the products long long, so they do not
        // overflow int.
        if (1LL * (nq - nb) * (mf - mb) == 1LL * (mq - mb) * (nf - nb)) d->release_with_status(PRUNED);
      }
    }
  });
}

// Takes out, for the time being, each parallel or concentric that stands beside a distance between
// the same two geometries, and each parallel beside a coincidence of two lines. The partner
// constraint is marked in mark_q. Without this the tree walk would meet two links between the same
// nodes and reject them as a cycle. restore_implied_parallels brings the constraints back.
void prune_implied_parallels(ZRV2_idimension_system* s, ZRV2_stack<ZRV2_h_node>& implied, ZRV2_flag& mark_q) {
  ZRV2_stack<ZRV2_d_node> all;
  snapshot(&s->d_list, all);
  for (std::size_t i = all.count(); i-- > 0;) {
    ZRV2_d_node* const d = all.at(i);
    if (both_ends_inactive(d)) continue;
    ZRV2_g_node* const x = d->first_end_node();
    ZRV2_g_node* const y = d->second_end_node();
    if (x == nullptr || y == nullptr) continue;
    const std::size_t before = implied.count();
    if (d->kind == DISTANCE) {
      for (int kind : {PARALLEL, CONCENTRIC}) {
        ZRV2_stack<ZRV2_h_node> links;
        x->collect_constraints_of_kind(kind, links);
        for (std::size_t j = links.count(); j-- > 0;)
          if (far_node(links.at(j)) == y) implied.push(links.at(j));
      }
    } else if (d->kind == COINCIDENT && x->kind() == kGKindLine && y->kind() == kGKindLine) {
      zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const c = constraint_of(link);
        if (c != nullptr && c->kind == PARALLEL && far_node(link) == y) implied.push(link);
      });
    } else {
      continue;
    }
    // Marked only when this constraint contributed a link, so mark_q means that a parallel or
    // concentric really stood beside it.
    if (implied.count() > before) mark_q.mark(d);
  }
  // Released after the whole scan, so that a second distance between the same pair still finds the
  // parallel and is marked as well.
  for (std::size_t i = 0; i < implied.count(); ++i)
    if (ZRV2_d_node* const c = constraint_of(implied.at(i))) c->release_with_status(PRUNED);
}

// The collected work of the pre-resolution steps, applied in the order they require.
struct pre_resolve_work {
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_stack<ZRV2_d_node> constraints;
  ZRV2_stack<ZRV2_g_node> nodes;  // last in, first out

  void apply() {
    // The order is links, constraints, nodes. Counting up from at(0) resolves the node pushed last
    // first; this order matters because restore_implied_parallels later compares the resolve_index
    // of nodes.
    for (std::size_t i = links.count(); i-- > 0;) links.at(i)->deactivate();
    for (std::size_t i = constraints.count(); i-- > 0;) zrv2_pre_resolve_d_node(constraints.at(i));
    for (std::size_t i = 0; i < nodes.count(); ++i) zrv2_pre_resolve_g_node(nodes.at(i));
  }
};

void take_tree(pre_resolve_work& work, ZRV2_stack<ZRV2_g_node>& tree_nodes, ZRV2_stack<ZRV2_d_node>& tree_constraints,
               ZRV2_stack<ZRV2_h_node>& tree_links) {
  for (std::size_t i = tree_constraints.count(); i-- > 0;) work.constraints.push(tree_constraints.at(i));
  for (std::size_t i = tree_links.count(); i-- > 0;) work.links.push(tree_links.at(i));
  // The check's output holds each node after the nodes below it; pushed in reverse, the deepest
  // node comes off the work stack first.
  for (std::size_t i = 0; i < tree_nodes.count(); ++i) work.nodes.push(tree_nodes.at(i));
}

// Resolves lines that are fixed by their two marked point constraints and whose other links lead
// only to a rigid tree. The work is collected for all lines and applied at the end, so one line's
// test does not depend on another having been resolved here.
void pre_resolve_lattice_lines(ZRV2_idimension_system* s, ZRV2_flag& mark_r, ZRV2_stack<ZRV2_g_node>& line_stack,
                               ZRV2_flag& mark_q) {
  pre_resolve_work work;
  for (std::size_t i = line_stack.count(); i-- > 0;) {
    ZRV2_g_node* const l = line_stack.at(i);
    if (!zrv2_patt2d_can_pre_resolve(l)) continue;
    ZRV2_d_node* e[2] = {nullptr, nullptr};
    int found = 0;
    ZRV2_stack<ZRV2_h_node> rest;
    zrv2_walk::for_active_links(l->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr) return;
      if (mark_r.is_marked(d)) {
        if (found < 2) e[found++] = d;
        return;
      }
      rest.push(link);
    });
    // Both marked constraints must still be active at the line; with fewer it is not fixed by
    // pattern points.
    if (found < 2) continue;
    ZRV2_stack<ZRV2_h_node> ordered;  // the other links in list order
    for (std::size_t k = rest.count(); k-- > 0;) ordered.push(rest.at(k));
    // Taken out while the tree is checked, so that the walk cannot run through the constraints
    // that fix the line. They are put back before the result is looked at, so a rejected line
    // keeps them.
    e[0]->release_with_status(PRUNED);
    e[1]->release_with_status(PRUNED);
    ZRV2_stack<ZRV2_g_node> tree_nodes;
    ZRV2_stack<ZRV2_d_node> tree_constraints;
    ZRV2_stack<ZRV2_h_node> tree_links;
    bool ok = false;
    {
      ZRV2_auto_reset_flag tree_mark(&s->context()->flag_pool);
      // The start counts as visited, so a path that leads back to the line is a cycle and fails
      // the check.
      tree_mark.mark(l);
      ok = zrv2_patt2d_collect_rigid_tree(ordered, tree_mark, mark_q, tree_nodes, tree_constraints, tree_links);
    }
    e[0]->mark_unresolved();
    e[1]->mark_unresolved();
    if (!ok) continue;
    // Pushed before its tree. As the stack is emptied from the top, the tree nodes hanging on the
    // line are resolved before the line itself.
    work.nodes.push(l);
    take_tree(work, tree_nodes, tree_constraints, tree_links);
    for (ZRV2_d_node* d : e) {
      work.constraints.push(d);
      ZRV2_h_node* const first = d->first_link();
      // Only the link at the point is switched off. The line keeps its link to the point that
      // fixes it, while the point no longer carries the line.
      const bool first_at_line =
          first != nullptr && first->owner_node() != nullptr && first->owner_node()->kind() == kGKindLine;
      ZRV2_h_node* const at_point = first_at_line ? d->second_link() : first;
      if (at_point != nullptr) work.links.push(at_point);
    }
  }
  // The node stack is emptied from the top: the last line accepted, its deepest tree node first.
  work.apply();
}

// Resolves free instances that are held by exactly one active pattern spoke and otherwise carry
// only a rigid tree, together with their stars. Nothing is switched off or resolved until all
// candidates are tested. Afterwards the constraints between resolved nodes, the PATT2D_EXT
// relations and finally the pattern nodes follow.
void pre_resolve_instances(ZRV2_idimension_system* s, ZRV2_flag& mark_q) {
  ZRV2_stack<ZRV2_g_node> patterns;
  ZRV2_stack<ZRV2_g_node> all;
  snapshot(&s->unknown_list, all);
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_stack<ZRV2_d_node> constraints;
  ZRV2_stack<ZRV2_g_node> nodes;  // pushed F, N, then the tree deepest last; emptied from the top
  ZRV2_auto_reset_flag run_mark(&s->context()->flag_pool);
  for (std::size_t i = all.count(); i-- > 0;) {
    ZRV2_g_node* const n = all.at(i);
    // 1-2.
    zrv2_note_flag_clear(n, kPatt2dPreResolvedFlag);
    // Cleared on nodes still unknown, so that the test in step 7 does not respond to a flag left
    // from before.
    n->flags &= ~kPatt2dPreResolvedFlag;
    if (n->as_patt2d_g_node() != nullptr) {
      patterns.push(n);
      continue;
    }
    // 3.
    if (!zrv2_patt2d_can_pre_resolve(n)) continue;
    int spokes_seen = 0;
    ZRV2_d_node* b_spoke = nullptr;
    ZRV2_stack<ZRV2_h_node> rest;
    zrv2_walk::for_active_links(n->end_links, [&](ZRV2_h_node* link) {
      // The walk cannot be broken off, so it idles after the second spoke; two are enough to
      // reject the node.
      if (spokes_seen >= 2) return;
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr) return;
      if (d->as_patt2d_int_d_node() != nullptr) {
        ++spokes_seen;
        b_spoke = d;
        return;
      }
      rest.push(link);
    });
    if (spokes_seen != 1) continue;
    ZRV2_star_node* const star = zrv2_as_star(zrv2_patt2d_spoke_star(b_spoke));
    // A node at the star's first end is the source and must not be resolved through its own
    // instance. The mark keeps a star from being queued twice.
    if (star == nullptr || star->first_end() == n || run_mark.is_marked(star)) continue;
    ZRV2_stack<ZRV2_h_node> ordered;
    for (std::size_t k = rest.count(); k-- > 0;) ordered.push(rest.at(k));
    ZRV2_stack<ZRV2_g_node> tree_nodes;
    ZRV2_stack<ZRV2_d_node> tree_constraints;
    ZRV2_stack<ZRV2_h_node> tree_links;
    bool ok = false;
    {
      ZRV2_auto_reset_flag tree_mark(&s->context()->flag_pool);
      tree_mark.mark(n);
      ok = zrv2_patt2d_collect_rigid_tree(ordered, tree_mark, mark_q, tree_nodes, tree_constraints, tree_links);
    }
    if (!ok) continue;
    for (std::size_t k = tree_constraints.count(); k-- > 0;) constraints.push(tree_constraints.at(k));
    for (ZRV2_d_node* d : {b_spoke, star->first_spoke, star->third_spoke})
      if (d != nullptr) constraints.push(d);
    // Emptied from the top this gives the tree, deepest node first, then the instance, then its
    // star.
    nodes.push(star);
    nodes.push(n);
    for (std::size_t k = 0; k < tree_nodes.count(); ++k) nodes.push(tree_nodes.at(k));
    for (std::size_t k = tree_links.count(); k-- > 0;) links.push(tree_links.at(k));
    // The links at the source, at the star towards the instance and at the third end are switched
    // off. What stays active runs from the instance to the star, and from the star to its source
    // and third end. link_at may return null, which the loop below skips.
    if (star->first_spoke != nullptr) links.push(link_at(star->first_spoke, star->first_end()));
    links.push(link_at(b_spoke, star));
    if (star->third_spoke != nullptr) links.push(link_at(star->third_spoke, star->third_end()));
    run_mark.mark(star);
  }
  // 4-6.
  for (std::size_t i = 0; i < links.count(); ++i)
    if (links.at(i) != nullptr) links.at(i)->deactivate();
  for (std::size_t i = constraints.count(); i-- > 0;) zrv2_pre_resolve_d_node(constraints.at(i));
  for (std::size_t i = 0; i < nodes.count(); ++i) zrv2_pre_resolve_g_node(nodes.at(i));
  // 7.
  ZRV2_stack<ZRV2_d_node> app;
  // Catches constraints that were on no collected tree but whose two ends are now both
  // pre-resolved, for example one between two instances.
  snapshot(&s->d_list, app);
  for (std::size_t i = app.count(); i-- > 0;) {
    ZRV2_d_node* const d = app.at(i);
    if (is_pre_resolved(d->first_end_node()) && is_pre_resolved(d->second_end_node())) zrv2_pre_resolve_d_node(d);
  }
  // PATT2D_EXT constraints are resolved whatever the state of their ends. The cast gives both
  // entries of the braced list the same pointer type.
  for (ZRV2_node_list* list : {static_cast<ZRV2_node_list*>(&s->d_list), s->kit_made_list}) {
    ZRV2_stack<ZRV2_d_node> ds;
    snapshot(list, ds);
    for (std::size_t i = ds.count(); i-- > 0;)
      if (ds.at(i)->kind == PATT2D_EXT) zrv2_pre_resolve_d_node(ds.at(i));
  }
  // 8.
  for (std::size_t i = patterns.count(); i-- > 0;) zrv2_patt2d_pre_resolve_node(patterns.at(i));
}

// Brings back what prune_implied_parallels took out. If both ends are pre-resolved, the constraint
// is resolved too and stays active at one end only: with x at resolve_index 4 and y at 7, the link
// at y is switched off and x keeps its own. Otherwise it returns as an ordinary unresolved
// constraint.
void restore_implied_parallels(ZRV2_stack<ZRV2_h_node>& implied) {
  while (ZRV2_h_node* const link = implied.pop()) {
    ZRV2_d_node* const c = constraint_of(link);
    ZRV2_g_node* const x = link->owner_node();
    ZRV2_g_node* const y = far_node(link);
    if (c == nullptr) continue;
    c->mark_unresolved();
    if (!is_pre_resolved(x) || !is_pre_resolved(y)) continue;
    zrv2_pre_resolve_d_node(c);
    if (y->resolve_index >= x->resolve_index) {
      if (link->partner != nullptr) link->partner->deactivate();
    } else {
      link->deactivate();
    }
  }
}

// Two lines joined by a distance or a coincidence are parallel. When both are pre-resolved and no
// such constraint exists, one is made and resolved at once. The search runs over the set-aside
// list and takes only constraints that still have an active end.
void add_implied_parallels(ZRV2_idimension_system* s) {
  ZRV2_stack<ZRV2_d_node> all;
  snapshot(&s->set_aside_d_list, all);
  for (std::size_t i = all.count(); i-- > 0;) {
    ZRV2_d_node* const d = all.at(i);
    if ((d->kind != DISTANCE && d->kind != COINCIDENT) || both_ends_inactive(d)) continue;
    ZRV2_g_node* const x = d->first_end_node();
    ZRV2_g_node* const y = d->second_end_node();
    if (x == nullptr || y == nullptr || x->kind() != kGKindLine || y->kind() != kGKindLine) continue;
    if (!is_pre_resolved(x) || !is_pre_resolved(y) || x->find_constraint(PARALLEL, y, 0) != nullptr) continue;
    ZRV2_d_node* const p = x->new_constraint(y, PARALLEL, s->kit_made_list, nullptr, 1, nullptr);
    if (p == nullptr) continue;
    zrv2_pre_resolve_d_node(p);
    // The new constraint is made from x to y, the end order of d, and is left active at the same
    // end as d, so both point the same way.
    const bool first_active = d->first_link() != nullptr && d->first_link()->is_active();
    ZRV2_h_node* const off = first_active ? p->second_link() : p->first_link();
    if (off != nullptr) off->deactivate();
  }
}

}  // namespace

// ======================= shared tests =======================

void zrv2_pre_resolve_g_node(ZRV2_g_node* g) {
  // Null is accepted, which lets callers pass stack entries and link ends unchecked.
  if (g != nullptr) g->resolve_directly();
}

void zrv2_pre_resolve_d_node(ZRV2_d_node* d) {
  if (d != nullptr) d->mark_resolved_in_list();
}

// Accepts only a free point, line or circle-like geometry that nothing but its constraints can
// determine: no support mode, no active r_links, no containing set and no value state of 2. Each
// of these would have a say in the result that direct resolution does not take into account.
bool zrv2_patt2d_can_pre_resolve(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  const int k = g->kind();
  if ((k >= 11 && k <= 13) || (k >= 18 && k <= 20)) return false;
  if (g->fixity != kFixityFree || g->support_mode() != 0) return false;
  if (g->r_links != nullptr && g->r_links->active_count > 0) return false;
  if (g->containing_set(0) != nullptr) return false;
  if (g->value_state_record() != nullptr && g->value_state_record()->state == 2) return false;
  return k == kGKindPoint || k == kGKindLine || is_circle_like(k);
}

// Decides whether the walk may step from x to y over this link. The direction counts: a circle may
// lead to its concentric point, while a point leads to a circle only over a constraint marked in
// mark_q. In evaluation mode 0 a marked distance between two lines passes, but an unmarked one
// does not unless it is an identity.
bool zrv2_patt2d_rigid_tree_link(ZRV2_h_node* link, ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_flag& mark_q) {
  ZRV2_d_node* const e = constraint_of(link);
  if (e == nullptr || x == nullptr || y == nullptr) return false;
  const int xk = x->kind();
  const int yk = y->kind();
  // 1.
  if (mark_q.is_marked(e) && yk == kGKindPoint) return false;
  // 2.
  if (e->as_equal_d_node() != nullptr) return false;
  switch (e->kind) {
    case DISTANCE:
    case ANGLE:
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
    case TANGENT:
      break;
    default:
      return false;
  }
  ZRV2_idimension_system* const s = x->dimension_system();
  // 3-4.
  if (s != nullptr && s->evaluation_mode() != 0) return true;
  if (e->test_flag(ZRV2_d_node::kIdentity)) return true;
  // 5.
  if (is_circle_like(xk) && yk == kGKindPoint && e->kind == CONCENTRIC) return true;
  // 6.
  if (!mark_q.is_marked(e)) return false;
  // 7.
  return (xk == kGKindLine && yk == kGKindLine) || (xk == kGKindPoint && yk == kGKindCircle) ||
         (xk == kGKindCircle && yk == kGKindCircle);
}

// Succeeds only if everything reachable from the given links is a tree of resolvable nodes joined
// by permitted constraints. The caller must have marked the start node in tree_mark. The links
// stack is consumed, and after a failure the outputs may be partly filled, so callers discard
// them.
bool zrv2_patt2d_collect_rigid_tree(ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& tree_mark, ZRV2_flag& mark_q,
                                    ZRV2_stack<ZRV2_g_node>& nodes, ZRV2_stack<ZRV2_d_node>& constraints,
                                    ZRV2_stack<ZRV2_h_node>& tree_links) {
  // Depth first without recursion: a host can hang a chain of any length off an instance. Each
  // frame owns the links pushed above `base` on the one pending stack; a node goes to the output
  // once every link below it is taken, so the output order is that of a recursive walk.
  struct frame {
    ZRV2_h_node* entry;  // the link that reached the frame's node; null for the start
    std::size_t base;
  };
  ZRV2_inline_vector<frame> frames;
  frames.push_back(frame{nullptr, 0});
  while (!frames.empty()) {
    // A copy, because the frame is still used after it is popped.
    const frame top = frames.back();
    // Every link above base is taken, so the node is complete and can go out. If the start has
    // links to A and B, and B one to C, B is taken first: C's link lies above B's base of 1, and
    // the output is C, B, A. The start has no entry link and is not written.
    if (links.count() <= top.base) {
      frames.pop_back();
      if (top.entry != nullptr) {
        constraints.push(constraint_of(top.entry));
        nodes.push(far_node(top.entry));
        tree_links.push(top.entry);
      }
      continue;
    }
    ZRV2_h_node* const link = links.pop();
    ZRV2_g_node* const x = link != nullptr ? link->owner_node() : nullptr;
    ZRV2_g_node* const y = link != nullptr ? far_node(link) : nullptr;
    if (y == nullptr || !zrv2_patt2d_can_pre_resolve(y) || !zrv2_patt2d_rigid_tree_link(link, x, y, mark_q) ||
        tree_mark.is_marked(y))
      return false;
    // Noted before y's own links are pushed, so the count returns to this value exactly when y's
    // subtree is done.
    const std::size_t base = links.count();
    zrv2_walk::for_active_links(y->end_links, [&](ZRV2_h_node* l) {
      // The link back along the constraint just used is left out; otherwise each step would look
      // like a cycle.
      if (l != link->partner) links.push(l);
    });
    tree_mark.mark(y);
    frames.push_back(frame{link, base});
  }
  return true;
}

// ======================= the set-up =======================

void zrv2_patt2d_setup(ZRV2_idimension_system* system) {
  // The set-up comes first, so the decomposition finds the pruned and pre-resolved state. It runs
  // even when the set-up returns early.
  if (system == nullptr) return;
  system->set_up_patt2d();
  system->decompose_patt2d();
}

void ZRV2_idimension_system::set_up_patt2d() {
  ZRV2_manager_globals* const ctx = context();
  if (ctx == nullptr || ctx->pre_resolve == 0) return;
  if (counts.patt2d_patterns == 0 || unknown_list.head == nullptr) return;
  // The star pre-resolution runs here only for systems with two-dimensional patterns.
  if (evaluation_kind != kEvaluationAutodimension && evaluation_kind != kEvaluationAutoconstrain) pre_resolve_stars();
  // Asked again because the star pre-resolution may have resolved the last unknown node.
  if (unknown_list.head == nullptr) return;
  // 1.
  renumber_identity_classes();
  // 2-9.
  mark_sources(this);
  // The spline and centre steps add point relations, so they come before the steps that search for
  // matching relations.
  relate_spline_points(this);
  relate_centres(this);
  prune_dependent_curve_spokes(this);
  mirror_instance_constraints(this, 0);
  mirror_instance_constraints(this, 1);
  prune_equal_instance_distances(this);
  move_point_coincidences(this);
  // Both flags must live until the pre-resolution steps are over: marks set while pruning are read
  // there.
  ZRV2_auto_reset_flag mark_r(&ctx->flag_pool);
  ZRV2_auto_reset_flag mark_q(&ctx->flag_pool);
  ZRV2_stack<ZRV2_g_node> line_stack;
  ZRV2_stack<ZRV2_h_node> implied;
  prune_lattice_line_points(this, mark_r, line_stack);
  // 10.
  zrv2_patt2d_values_from_distances(&unknown_list, &r_list);
  // 11-15.
  prune_implied_parallels(this, implied, mark_q);
  pre_resolve_lattice_lines(this, mark_r, line_stack, mark_q);
  pre_resolve_instances(this, mark_q);
  // Only after both pre-resolution steps, whose tree walks need the parallels out of the way. It
  // must also come before add_implied_parallels, which would otherwise not find them and make
  // duplicates.
  restore_implied_parallels(implied);
  add_implied_parallels(this);
  // 16.
  unknown_list.clear_class_numbers(1);
  // Nodes numbered in step 1 may have been resolved since, so both lists are cleared.
  resolved_list.clear_class_numbers(1);
}
