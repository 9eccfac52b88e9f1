// Tail rule: symmetries explained by direction classes and by other symmetries. Two lines mirrored
// about an axis with their directions already tied by PARALLEL and PERPENDICULAR relations, or by
// other symmetries of the same direction family, leave the direction part of some star implied; the
// rule reduces that star by the part. The passes that use the recursive mirror-chain test follow
// the direction passes here in the driver.

#include "prune/symmetry_chains.h"

#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "manager/manager.h"
#include "nodes/typed_node_lists.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_chain_steps.h"
#include "prune/symmetry_passes.h"

using namespace zrv2_symmetry_chain_steps;
using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Each pass takes the spokes before it starts; a star reduced meanwhile is asked again by state.
template <class F>
void for_spokes(ZRV2_d_node_list* list, F&& f) {
  // The temporary vector lives until the loop ends, so f may change the list while it runs. The
  // ends x, y and a are the ones read before the first call; star states are read live.
  for (const AxisSpoke& s : axis_spokes(list)) f(s);
}

// The active SYMMETRY links of the direction family of x, kept in state 2 or 3.
ZRV2_stack<ZRV2_h_node>* family_links(ZRV2_g_node* x, ZRV2_stack<ZRV2_h_node>& links) {
  x->collect_active_relation_boundary_of_kind(kDirectionRelation, SYMMETRY, links);
  zrv2_keep_links_state_2_or_3(links);
  // This is the caller's own stack, returned so that the call can be nested inside in_order, which
  // copies the links before any reduction starts.
  return &links;
}

// The answer of the reduction is dropped, and a link without a constraint is passed over.
void reduce_once(ZRV2_h_node* link) {
  if (ZRV2_d_node* const d = constraint_of(link)) d->star_reduce_once();
}

}  // namespace

double zrv2_symmetry_link_weight(ZRV2_h_node* link) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const partner = link != nullptr ? link->star_partner() : nullptr;
  if (g == nullptr || partner == nullptr) return 0.0;
  ZRV2_idimension_system* const system = g->dimension_system();
  const double n = system != nullptr && system->manager != nullptr ? system->manager->geometry_counter : 0.0;
  // The fraction separates links that get the same amount below, the higher ids winning. With n =
  // 10 and ids 4 and 7 it is 11 / 21, about 0.52. Without a system or manager n is 0, the divisor
  // is 1 and the ids enter unscaled.
  double weight = (g->get_id() + partner->get_id()) / (2.0 * n + 1.0);
  bool straight = false;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* l) {
    ZRV2_d_node* const d = constraint_of(l);
    if (d != nullptr && d->kind != EQUAL_RADIUS && far_node(l) == partner) straight = true;
  });
  // A direct constraint outranks a support mode, and the second is not asked when the first holds.
  // In the last case a lower kind weighs more: kind 2 adds 21, kind 5 adds 18.
  if (straight) weight += 50.0;
  else if (g->support_mode() != 0 || partner->support_mode() != 0) weight += 40.0;
  else weight += 23.0 - g->kind();
  return weight;
}

namespace {

// Survivors are gathered first and the stack is rebuilt afterwards, so it is not changed while it
// is read. With entries A, B, C from newest to oldest and B rejected, C is pushed and then A,
// which leaves A as entry 0 and C as entry 1.
template <class Keep>
void keep_links(ZRV2_stack<ZRV2_h_node>& links, Keep&& keep) {
  std::vector<ZRV2_h_node*> kept;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    if (link != nullptr && link->is_active() && keep(link)) kept.push_back(link);
  }
  links.clear();
  // Pushed oldest first, so entry 0 is again the newest.
  for (std::size_t i = kept.size(); i-- > 0;) links.push(kept[i]);
}

}  // namespace

void zrv2_keep_links_state_2_or_3(ZRV2_stack<ZRV2_h_node>& links) { keep_links(links, state_2_or_3); }
void zrv2_keep_links_state_1_or_3(ZRV2_stack<ZRV2_h_node>& links) { keep_links(links, state_1_or_3); }

// No best link is chosen here: each star that matches by direction class is reduced, except the
// one passed as excluded. With a null exclusion the star that led to the call can lose its own
// direction part as well.
void zrv2_reduce_parallel_family(ZRV2_g_node* x, ZRV2_g_node* axis, ZRV2_g_node* excluded) {
  if (x == nullptr || axis == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  for (ZRV2_h_node* link : in_order(*family_links(x, links))) {
    ZRV2_star_node* const star = star_at(link);
    if (star == nullptr || star == excluded || !square(link->star_partner(), x)) continue;
    // The state is asked again because both ends of a star can belong to this family; the star may
    // then be met twice, and an earlier turn may already have reduced it.
    if (square(axis_at(link), axis) && star->in_state_2_or_3() != 0) star->reduce_once();
  }
}

// The symmetries of x's direction family that repeat the direction part of the star (x, y, axis):
// their partner runs along y (or across it) and their axis along the axis (or across it), so each
// maps the family's direction onto y's exactly as the star does. A reflection about an axis and
// about the axis turned by a right angle give lines the same direction.
void zrv2_reduce_direction_family(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis, int keep_best) {
  // Matching links are collected and weighed before the first reduction, so the choice of the one
  // to keep does not depend on changes made along the way.
  if (x == nullptr || y == nullptr || axis == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  std::vector<ZRV2_h_node*> taken;
  std::vector<double> weights;
  for (ZRV2_h_node* link : in_order(*family_links(x, links))) {
    if (!square(link->star_partner(), y) || !square(axis_at(link), axis)) continue;
    taken.push_back(link);
    weights.push_back(zrv2_symmetry_link_weight(link));
  }
  // The value taken.size() stands for no choice, so with keep_best 0 no index equals it and the
  // whole collection is reduced. With keep_best set and weights 18.4, 50.2 and 40.1, index 1 stays
  // and the other two are reduced. Equal weights keep the earlier entry, and a single link is left
  // alone.
  std::size_t best = taken.size();
  if (keep_best != 0)
    for (std::size_t i = 0; i < taken.size(); ++i)
      if (best == taken.size() || weights[i] > weights[best]) best = i;
  for (std::size_t i = 0; i < taken.size(); ++i)
    if (i != best) reduce_once(taken[i]);
}

// How x and y are tied by class decides what survives. If parallel, this star may be reduced too;
// if perpendicular, it is spared; with no such tie, the heaviest link of the family stays. A star
// reduced in an earlier turn fails the state test and does not start another search.
void zrv2_reduce_line_symmetry_directions(ZRV2_d_node_list* internal) {
  for_spokes(internal, [](const AxisSpoke& s) {
    if (!s.active() || s.star->in_state_2_or_3() == 0) return;
    if (parallel(s.x, s.y)) zrv2_reduce_parallel_family(s.x, s.a, nullptr);
    else if (perpendicular(s.x, s.y)) zrv2_reduce_parallel_family(s.x, s.a, s.star);
    else zrv2_reduce_direction_family(s.x, s.y, s.a, 1);
  });
}

void zrv2_reduce_symmetry_triangles(ZRV2_d_node_list* internal) {
  for_spokes(internal, [](const AxisSpoke& s) {
    if (!s.active() || s.star->in_state_2_or_3() == 0) return;
    // The star mirrors x onto y about a; p mirrors x onto a about y, and q mirrors y onto a about
    // x. Two of these give the third for directions: with a at 0, x at 60 and y at 120 degrees,
    // each line is the mirror of another about the remaining one. So when just one of p and q
    // counts, the family of the other is reduced. When both or neither count, nothing happens.
    ZRV2_d_node* const p = s.x->find_symmetry_constraint(s.a, s.y, nullptr);
    ZRV2_d_node* const q = s.y->find_symmetry_constraint(s.a, s.x, nullptr);
    const bool p_counts = p != nullptr && p->star_in_state_2_or_3() != 0;
    const bool q_counts = q != nullptr && q->star_in_state_2_or_3() != 0;
    if (p_counts && !q_counts) zrv2_reduce_direction_family(s.y, s.a, s.x, 0);
    else if (q_counts && !p_counts) zrv2_reduce_direction_family(s.x, s.a, s.y, 0);
  });
}

// Mirroring a whole symmetry about a further line g gives a symmetry that holds as well. With
// directions x 20, axis 50 and y 80 degrees and g at 0, the images are -20, -50 and -80, and -50
// is again midway. Constraints stating such an image are the ones looked for.
void zrv2_reduce_mirrored_network_symmetries(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis) {
  ZRV2_d_node* const b = x->find_symmetry_constraint(y, axis, nullptr);
  if (b == nullptr || b->star_in_state_2_or_3() == 0) return;
  ZRV2_star_node* const own = star_of(b);
  ZRV2_stack<ZRV2_g_node> lines;
  ZRV2_stack<ZRV2_h_node> spokes;
  zrv2_collect_mirrored_directions(x, &lines, &spokes, nullptr);
  std::vector<ZRV2_d_node*> recorded;
  // Entry i of lines and entry i of spokes belong together: the line reached and the symmetry that
  // reached it, whose axis is g.
  for (std::size_t i = 0; i < lines.count() && i < spokes.count(); ++i) {
    ZRV2_g_node* const image = lines.at(i);
    ZRV2_g_node* const g = axis_at(spokes.at(i));
    if (image == nullptr || g == nullptr) continue;
    ZRV2_stack<ZRV2_g_node> axis_images;
    ZRV2_stack<ZRV2_g_node> y_images;
    // Passing g restricts both searches to symmetries about axes parallel to g, so that x, y and
    // the axis are carried over by the same reflection.
    zrv2_collect_mirrored_directions(axis, &axis_images, nullptr, g);
    zrv2_collect_mirrored_directions(y, &y_images, nullptr, g);
    for (std::size_t j = 0; j < axis_images.count(); ++j)
      for (std::size_t k = 0; k < y_images.count(); ++k) {
        ZRV2_d_node* const d = image->find_symmetry_constraint(y_images.at(k), axis_images.at(j), nullptr);
        if (d != nullptr && star_of(d) != own && d->star_in_state_2_or_3() != 0) recorded.push_back(d);
      }
  }
  // Reductions wait until the search is over, because they change the states that the search
  // tests.
  for (ZRV2_d_node* d : recorded) d->star_reduce_once();
}

void zrv2_reduce_mirrored_networks(ZRV2_d_node_list* internal) {
  for_spokes(internal, [](const AxisSpoke& s) {
    if (s.active() && s.star->in_state_2_or_3() != 0) zrv2_reduce_mirrored_network_symmetries(s.x, s.y, s.a);
  });
}

// The triangle of zrv2_reduce_symmetry_triangles again, but found through direction classes. A
// member b of x's network mirrored onto a parallel of a, about a parallel of y, supplies the
// second symmetry. Stars that have a member as their axis and ends parallel to y and a state the
// third, and are reduced.
void zrv2_reduce_network_axis_symmetries(ZRV2_d_node* axis_spoke) {
  ZRV2_star_node* const own = star_of(axis_spoke);
  if (own == nullptr) return;
  ZRV2_g_node* const x = own->first_end();
  ZRV2_g_node* const y = own->second_end();
  ZRV2_g_node* const a = own->third_end();
  if (x == nullptr || y == nullptr || a == nullptr) return;
  ZRV2_stack<ZRV2_g_node> network;
  x->collect_direction_network(network, 1, -1);
  std::vector<ZRV2_g_node*> members;
  for (std::size_t i = 0; i < network.count(); ++i) {
    ZRV2_g_node* const m = network.at(i);
    // One member per identity class is kept, the first one met, so the nested loops below do not
    // visit a class twice.
    bool repeated = false;
    for (ZRV2_g_node* kept : members) repeated = repeated || one_class(kept, m);
    if (!repeated) members.push_back(m);
  }
  for (ZRV2_g_node* b : members)
    for (ZRV2_h_node* link : links_of(b, SYMMETRY)) {
      if (!state_2_or_3(link)) continue;
      ZRV2_g_node* const g = axis_at(link);
      ZRV2_g_node* const h = link->star_partner();
      if (!parallel(g, y) || !parallel(h, a)) continue;
      for (ZRV2_g_node* m : members)
        for (ZRV2_h_node* at_axis : links_of(m, AXIS_SYMMETRY)) {
          ZRV2_star_node* const u = star_at(at_axis);
          if (u == nullptr || u->in_state_2_or_3() == 0) continue;
          ZRV2_g_node* const u1 = u->first_end();
          ZRV2_g_node* const u2 = u->second_end();
          // The two ends of a star have no fixed order, so both pairings are tried.
          if ((parallel(u1, g) && parallel(u2, h)) || (parallel(u2, g) && parallel(u1, h))) u->reduce_once();
        }
    }
}

void zrv2_reduce_perpendicular_axis_stars(ZRV2_d_node* first_spoke) {
  ZRV2_star_node* const own = star_of(first_spoke);
  if (own == nullptr) return;
  ZRV2_g_node* const x = own->first_end();
  ZRV2_g_node* const a = own->third_end();
  if (!perpendicular(x, own->second_end()) || a == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  x->collect_active_relation_boundary_of_kind(kDirectionRelation, AXIS_SYMMETRY, links);
  // Together with the state test before the reduction, this filter leaves stars in state 3, which
  // still hold a position part beside the direction part.
  zrv2_keep_links_state_1_or_3(links);
  for (ZRV2_h_node* link : in_order(links)) {
    ZRV2_star_node* const u = star_at(link);
    if (u == nullptr || !perpendicular(u->first_end(), u->second_end())) continue;
    // Star nodes carry no direction class of their own here, so this asks nothing of them that they
    // could answer: the test stays as the relation demands and reduces only where classes say so.
    ZRV2_g_node* const far = far_node(link);
    if (parallel(far, a) && u->in_state_2_or_3() != 0) u->reduce_once();
  }
}

int zrv2_mirror_direction_images(ZRV2_g_node* x, ZRV2_g_node* axis, ZRV2_g_node* y, ZRV2_d_node_list* list) {
  if (x == nullptr || axis == nullptr || y == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  x->collect_constraints_of_kind(SYMMETRY, links);
  zrv2_keep_links_state_2_or_3(links);
  int result = 0;
  for (ZRV2_h_node* link : in_order(links)) {
    ZRV2_g_node* const g = axis_at(link);
    // A symmetry about the axis itself, or a member of its identity class, is left out; only
    // another parallel axis or a perpendicular one counts.
    if (!(perpendicular(g, axis) || (parallel(g, axis) && !one_class(g, axis)))) continue;
    ZRV2_g_node* const m = link->star_partner();
    if (m == nullptr) continue;
    if (list != nullptr) {
      // An image already parallel to y needs no new constraint, and one perpendicular to y by
      // class could not accept PARALLEL without a contradiction.
      if (square(m, y) || m->all_fixed_or_any_movable(y) == 0) continue;
      if (m->add_constraint(PARALLEL, y, list, nullptr, nullptr) != nullptr) result = 1;
    } else if (parallel(m, y) && !one_class(m, y)) {
      if (ZRV2_d_node* const d = constraint_of(link); d != nullptr && d->star_reduce_once() != 0) result = 1;
    }
  }
  return result;
}

// Duplicates come from two searches: symmetries in x's centre family that lead to y's location
// about the same axis, and chains of ellipses concentric with x. One link is spared as best, and
// the rest are reduced if their owner is of the requested sort.
void zrv2_reduce_centred_symmetry_family(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis, int point_like_images) {
  if (x == nullptr || y == nullptr || axis == nullptr) return;
  std::vector<ZRV2_h_node*> recorded;
  ZRV2_h_node* best = nullptr;
  double best_weight = 0.0;
  ZRV2_stack<ZRV2_h_node> links;
  x->collect_active_relation_boundary_of_kind(kCentreRelation, SYMMETRY, links);
  zrv2_keep_links_state_1_or_3(links);
  for (ZRV2_h_node* link : in_order(links)) {
    ZRV2_g_node* const partner = link->star_partner();
    if (partner == nullptr || partner->same_location_class(y) == 0 || !state_1_or_3(link) ||
        !one_class(axis_at(link), axis))
      continue;
    recorded.push_back(link);
    const double w = zrv2_symmetry_link_weight(link);
    if (best == nullptr || w > best_weight) {
      best = link;
      best_weight = w;
    }
  }
  // If the first search found something, its heaviest link is spared and none of the ellipse links
  // is. If it found nothing, the first ellipse link met is spared, whatever its weight.
  const bool first_step_recorded = !recorded.empty();
  // Ellipses concentric with x, mirrored twice about axes of one class perpendicular to the axis.
  for (ZRV2_h_node* c : links_of(x, CONCENTRIC)) {
    ZRV2_g_node* const e = far_node(c);
    if (!is_kind(e, kGKindEllipse)) continue;
    for (ZRV2_h_node* at_e : links_of(e, SYMMETRY)) {
      ZRV2_g_node* const f = at_e->star_partner();
      ZRV2_g_node* const g = axis_at(at_e);
      if (!is_kind(f, kGKindEllipse) || one_class(f, x) || !state_1_or_3(at_e) || !perpendicular(g, axis)) continue;
      // Mirroring e onto f and f onto h about axes of one class leads back to the start, so h must
      // lie where e lies. The class tests require h to be a different ellipse from both e and f.
      for (ZRV2_h_node* at_f : links_of(f, SYMMETRY)) {
        ZRV2_g_node* const h = at_f->star_partner();
        if (!is_kind(h, kGKindEllipse) || one_class(h, e) || one_class(h, f) || !state_1_or_3(at_f) ||
            !one_class(axis_at(at_f), g))
          continue;
        recorded.push_back(at_f);
        if (!first_step_recorded && best == nullptr) best = at_f;
      }
    }
  }
  // The list is walked backwards, so ellipse links are handled before those of the first search.
  for (std::size_t i = recorded.size(); i-- > 0;) {
    ZRV2_h_node* const link = recorded[i];
    if (link == best || point_like(link->owner_node()) != (point_like_images == 1)) continue;
    if (ZRV2_d_node* const d = constraint_of(link)) d->star_reduce_by_end_kind();
  }
}

void zrv2_reduce_centred_symmetry_duplicates(ZRV2_d_node_list* internal, int point_like_images) {
  for_spokes(internal, [point_like_images](const AxisSpoke& s) {
    // Lines are skipped here because this pass compares centres; their symmetries are handled by
    // the direction passes and the triangle rule.
    if (!s.active() || s.star->in_state_1_or_3() == 0 || is_kind(s.x, kGKindLine)) return;
    zrv2_reduce_centred_symmetry_family(s.x, s.y, s.a, point_like_images);
  });
}

// A null o is accepted: links_of then gives an empty list and the answer is null.
ZRV2_g_node* zrv2_find_perpendicular_line_through(ZRV2_g_node* o, ZRV2_g_node* axis) {
  for (ZRV2_h_node* link : links_of(o, COINCIDENT)) {
    ZRV2_g_node* const l = far_node(link);
    if (is_kind(l, kGKindLine) && perpendicular(l, axis)) return l;
  }
  return nullptr;
}

int zrv2_is_mirrored_network_member(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis) {
  ZRV2_stack<ZRV2_g_node> lines;
  zrv2_collect_mirrored_directions(x, &lines, nullptr, axis);
  for (std::size_t i = 0; i < lines.count(); ++i)
    if (one_class(lines.at(i), y)) return 1;
  return 0;
}

// The configuration needs a point shared by the axis and x, or failing that y, and a line l
// through it perpendicular to the axis. With the axis at 0 and l at 90 degrees, x at -30 and y at
// 30 fit: x mirrored about y gives l, and y mirrored about x gives l too. At most one constraint
// is released per call, p before q.
int zrv2_prune_line_symmetry_triangle(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis) {
  if (!is_kind(x, kGKindLine) || y == nullptr || axis == nullptr) return 0;
  ZRV2_g_node* o = x->common_coincident_point(axis);
  if (o == nullptr) o = y->common_coincident_point(axis);
  if (o == nullptr) return 0;
  ZRV2_g_node* const l = zrv2_find_perpendicular_line_through(o, axis);
  if (l == nullptr) return 0;
  ZRV2_d_node* const p = x->find_symmetry_constraint(l, y, nullptr);
  ZRV2_d_node* const q = y->find_symmetry_constraint(l, x, nullptr);
  if ((p == nullptr && q == nullptr) || zrv2_is_mirrored_network_member(x, y, axis) == 0) return 0;
  ZRV2_d_node* const target = p != nullptr ? p : q;
  return target->release_with_status(PRUNED) != 0 ? 1 : 0;
}

// Direction passes run first and position passes after them, since later steps test the states
// that earlier ones leave behind. Both returns answer 0, so the effect shows only in the
// constraints and stars. The list called constraints serves here just for the count that bounds
// the mirror chains.
int zrv2_prune_axis_symmetry_chains(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                                    ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                    ZRV2_model_statistics* counts) {
  if (internal == nullptr) return 0;
  zrv2_reduce_line_symmetry_directions(internal);
  zrv2_reduce_symmetry_triangles(internal);
  zrv2_reduce_mirrored_networks(internal);
  for_spokes(internal, [](const AxisSpoke& s) {
    if (s.active() && s.star->in_state_2_or_3() != 0) zrv2_reduce_network_axis_symmetries(s.spoke);
  });
  zrv2_reduce_centred_symmetry_duplicates(internal, 0);
  zrv2_prune_symmetry_direction_pairs(internal, nullptr);
  for_spokes(internal, [](const AxisSpoke& s) {
    if (s.counting() && s.x->has_direction(1) != 0 && s.star->in_state_2_or_3() != 0)
      zrv2_reduce_perpendicular_axis_stars(s.star->first_spoke);
  });
  // Every answer of 1 from the mirror chains is an accepted status change: a constraint newly
  // released or a star that lost a part. There are at most two such changes per constraint of the
  // two lists, which bounds the repeats. The bound is counted when a chain is first tried.
  std::size_t changes_possible = 0;
  bool bounded = false;
  // This count is shared by the chains of all spokes and does not restart for each. With 3
  // constraints in one list and 2 in the other, the limit is 2 * 5 = 10 changes for the whole
  // pass.
  std::size_t changes = 0;
  for_spokes(internal, [&](const AxisSpoke& s) {
    if (!s.counting() || s.star->in_state_1_or_3() == 0) return;
    if (!bounded) {
      bounded = true;
      changes_possible =
          2 * (zrv2_pattern_rules::constraint_count(constraints) + zrv2_pattern_rules::constraint_count(internal));
    }
    while (changes < changes_possible && zrv2_prune_mirror_chains(s.star->first_spoke) != 0) ++changes;
  });
  for_spokes(internal, [](const AxisSpoke& s) {
    if (s.counting() && s.star->in_state_1_or_3() != 0) zrv2_reduce_double_axis_symmetries(s.star->first_spoke);
  });
  zrv2_prune_symmetry_compositions(internal);
  zrv2_prune_curve_tangent_symmetries(unknown, context, counts);
  // The two state tests leave stars in state 1, where the position part counts and the direction
  // part does not. The pass comes last because the reductions above can bring stars into that
  // state.
  for_spokes(internal, [](const AxisSpoke& s) {
    if (s.counting() && s.star->in_state_1_or_3() != 0 && s.star->in_state_2_or_3() == 0)
      zrv2_prune_line_symmetry_triangle(s.x, s.y, s.a);
  });
  return 0;
}
