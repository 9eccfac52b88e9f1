// The per-geometry dispatchers of the over-definition tail: T03 runs the point-and-circle passes,
// T18 the redundancy passes on every point, line, circle, ellipse, group and member. Each pass marks
// PRUNED the equality-member constraints the others imply; the dispatchers fix which passes run, in
// which order, under which gates, and add up what they report. Every node is visited once per
// identity group; every mark is cleared on every way out.

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/model_statistics.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_heap.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_neighbour_rules.h"
#include "prune/over_definition_rules.h"
#include "prune/redundancy_circle_passes.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/redundancy_passes.h"

using namespace zrv2_eqd;

namespace {

// Returns null for a null list as well as for an empty one, so callers need one test. The head is
// cast without a kind check, so the list must hold geometry nodes only.
ZRV2_g_node* first_node(ZRV2_g_node_list* list) {
  return list != nullptr && list->head != nullptr ? static_cast<ZRV2_g_node*>(list->head) : nullptr;
}

// The records the line passes collect are freed with the stack, whatever way the dispatcher ends.
struct RecordStack {
  // Holds owning pointers: a record pushed here must come from new and must not be deleted
  // elsewhere, since the destructor deletes whatever is left on the stack.
  ZRV2_stack<zrv2_diameter_chord_record> records;
  ~RecordStack() {
    while (!records.empty()) delete records.pop();
  }
};

// The constraints the three group passes release are pushed on the released stack and carry the
// frame mark, so that the circle-spanned pass leaves them alone; the mark is cleared from them here.
struct ReleasedMarks {
  // Held by reference, so the flag must outlive this object. The dispatcher declares the flag
  // first, which makes this object go first and clear the marks while the flag still owns its bit.
  ZRV2_flag& mark;
  // Only constraints on this stack get their mark cleared. A pass that marks a constraint must
  // push it here too, or the mark would outlast the dispatcher.
  ZRV2_stack<ZRV2_d_node> released;
  ~ReleasedMarks() {
    for (std::size_t i = 0; i < released.count(); ++i) mark.clear_mark(released.at(i));
  }
};

// Returns the sum of what the passes report for one point. They run one after another on the same
// model, so a later pass sees what the earlier ones have already released.
int point_passes(ZRV2_g_node* p, int equal_distances) {
  int s = 0;
  s += zrv2_prune_distance_to_perpendicular_line(p);
  s += zrv2_point_mirror_equalities(p);
  s += zrv2_point_symmetric_line_equalities(p);
  s += zrv2_point_line_pair_equalities(p);
  s += zrv2_point_tangent_line_equalities(p);
  s += zrv2_point_distance_line_equalities(p);
  s += zrv2_point_circle_symmetry_equalities(p);
  s += zrv2_point_tangent_symmetry_equalities(p);
  s += zrv2_point_coincident_line_equalities(p);
  s += zrv2_point_tangent_distance_equalities(p);
  s += zrv2_point_perpendicular_line_equalities(p);
  // No list: in the tail the hexagon rule releases rather than merges.
  if (equal_distances != 0) s += zrv2_point_group_merge_rule(p, nullptr);
  s += zrv2_point_parallel_line_equalities(p);
  s += zrv2_point_centre_line_equalities(p);
  s += zrv2_point_midpoint_star_equalities(p);
  s += zrv2_point_tangent_circle_equalities(p);
  return s;
}

// The coincident links are gathered once and their count decides which passes run. A line with
// three links gets the passes gated at one, two and three links, and skips those that need four.
// Neither the stack nor the count is gathered again between passes.
int line_passes(ZRV2_g_node* l, ZRV2_stack<zrv2_diameter_chord_record>& records) {
  ZRV2_stack<ZRV2_h_node> links;
  l->collect_constraints_of_kind(COINCIDENT, links);
  const std::size_t n = links.count();
  int s = 0;
  if (n >= 2) {
    s += zrv2_prune_parallelogram_sides(l, links);
    s += zrv2_prune_twin_circle_tangent_points(l, links);
    // Adds nothing to the sum: it only stores records for this line. They are judged together by
    // zrv2_prune_implied_diameter_centres once the dispatcher has walked the whole list.
    zrv2_collect_diameter_chords(l, links, records);
  }
  s += zrv2_prune_symmetric_equal_members(l);
  if (n >= 4) {
    s += zrv2_prune_equal_chord_circle_points(l, links);
    s += zrv2_prune_redundancy_passes_rectangle(l);
  }
  if (n >= 3) s += zrv2_prune_parallelogram_equal_distances(l, links);
  if (n >= 1) s += zrv2_prune_perpendicular_distance_between_parallels(l);
  s += zrv2_prune_parallel_point_distances(l);
  s += zrv2_prune_distances_to_points_on_parallels(l);
  if (n >= 1) s += zrv2_prune_equal_path_pairs(l, links);
  s += zrv2_prune_tangent_diameter_distances(l);
  if (n >= 2) {
    s += zrv2_prune_right_triangle_hypotenuses(l, links);
    s += zrv2_line_distance_pair_equalities(l, links);
  }
  if (n >= 4) s += zrv2_line_point_triple_equalities(l, links);
  return s;
}

// Works like the line passes, with the count of coincident links as the gate, but also needs the
// full geometry list to find the circles concentric with this one. That search walks the whole
// list for each circle with at least one coincident link.
int circle_passes(ZRV2_g_node* c, ZRV2_g_node_list* list) {
  ZRV2_stack<ZRV2_h_node> links;
  c->collect_constraints_of_kind(COINCIDENT, links);
  const std::size_t n = links.count();
  int s = 0;
  if (n >= 1) {
    ZRV2_stack<ZRV2_g_node> around;
    // The circles of c's location class, c among them; a circle of no location class has none.
    walk_live(list, [&](ZRV2_g_node* g) {
      if (is_circle(g) && concentric(g, c)) around.push(g);
    });
    s += zrv2_circle_concentric_tangent_equalities(c, around);
    s += zrv2_circle_concentric_tangent_groups(c, around);
    s += zrv2_circle_equal_radius_rule(c, nullptr);
    s += zrv2_circle_point_distance_equalities(c, links);
    s += zrv2_circle_centre_tangent_partners(c);
    s += zrv2_circle_coincidence_pass_one(c, nullptr);
    s += zrv2_circle_coincidence_pass_two(c, nullptr);
    s += zrv2_prune_redundancy_passes_mirrored_points(c);
    s += zrv2_prune_redundancy_passes_tangent_grid(c);
    s += zrv2_circle_point_tangent_equalities(c, links);
    s += zrv2_circle_tangent_distance_equalities(c);
  }
  if (n >= 2) {
    s += zrv2_prune_circle_parallel_tangent_segments(c, links);
    s += zrv2_prune_circle_equal_tangent_lengths(c, links);
    s += zrv2_prune_perpendicular_tangent_squares(c, links);
    s += zrv2_circle_tangent_distance_pairs(c, links);
    s += zrv2_circle_centre_distance_equalities(c, links);
    s += zrv2_circle_point_perpendicular_distances(c);
    s += zrv2_circle_point_tangent_distances(c, links);
    s += zrv2_circle_tangent_line_pairs(c, links);
    s += zrv2_circle_coincidence_rule(c, nullptr);
    s += zrv2_circle_equal_offset_rule(c, nullptr);
    s += zrv2_circle_point_parallel_equalities(c);
  }
  if (n >= 4) s += zrv2_prune_inscribed_quadrilateral_points(c, links);
  // This pass and the next have no gate, so they can be handed an empty link stack and must accept
  // it.
  s += zrv2_prune_redundancy_passes_parallel_chords(c, links);
  s += zrv2_prune_redundancy_passes_chord_mirror(c, links);
  if (n >= 4) {
    s += zrv2_prune_crossed_diameter_chords(c, links);
    s += zrv2_prune_diameter_parallel_chords(c, links);
    s += zrv2_prune_diameter_mirror_chords(c, links);
    s += zrv2_prune_tangent_mirror_chords(c, links);
  }
  if (n >= 5) s += zrv2_circle_chord_distance_equalities(c, links);
  s += zrv2_circle_equal_radius_distances(c);
  s += zrv2_circle_centre_tangent_pairs(c);
  s += zrv2_circle_fixed_direction_equalities(c);
  s += zrv2_circle_centre_distance_pairs(c);
  s += zrv2_circle_centre_perpendicular_equalities(c);
  s += zrv2_circle_tangent_centre_line_equalities(c);
  s += zrv2_circle_symmetric_tangent_lines(c);
  if (n >= 4) s += zrv2_prune_inscribed_rectangle_corners(c, links);
  return s;
}

// The member passes of step 5: `visited` is the mark of zrv2_prune_parallel_segment_ladders.
int member_passes(ZRV2_d_node* m, ZRV2_flag& visited) {
  int s = 0;
  s += zrv2_prune_collinear_segment_sums(m);
  // The mark guards only the ladder pass, which receives it and can mark further members. A member
  // marked earlier still goes through the other passes here.
  if (!visited.is_marked(m)) s += zrv2_prune_parallel_segment_ladders(m, visited);
  s += zrv2_member_coincident_distance_pass(m);
  s += zrv2_member_fixed_pass(m);
  // The caller tested this before the call, but the passes above may have released the member
  // since. The link passes below are meant for a member that still stands, so the test is
  // repeated.
  if (is_active(m->first_link())) {
    s += zrv2_member_end_parameter_pass(m->first_link());
    s += zrv2_member_end_parameter_pass(m->second_link());
    s += zrv2_member_parallel_equalities(m);
    s += zrv2_member_symmetric_equalities(m);
    s += zrv2_member_end_tangent_pass(m->first_link());
    s += zrv2_member_end_tangent_pass(m->second_link());
  }
  return s;
}

// Calls f on the list's equality members whose first link is active. The test is made when a
// member is reached, so one released while an earlier member was handled is skipped.
template <class F>
void for_each_active_member(ZRV2_d_node_list* list, F&& f) {
  list->for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->as_d_node();
    if (is_member(d) && is_active(d->first_link())) f(d);
  });
}

}  // namespace

// ---- T03 ----

int zrv2_prune_point_circle_rules(ZRV2_g_node_list* unknown, int equal_distances, ZRV2_manager_globals* context) {
  if (equal_distances == 0 || unknown == nullptr || context == nullptr) return 0;
  ZRV2_auto_reset_flag f1(&context->flag_pool);
  // A second mark, separate from the identity mark: the equal-group walk receives it, and a point
  // that already carries it does not start another walk.
  ZRV2_auto_reset_flag f2(&context->flag_pool);
  int sum = 0;
  walk_live(unknown, [&](ZRV2_g_node* g) {
    if ((!is_point(g) && !is_circle(g)) || f1.is_marked(g)) return;
    // Marks the whole identity group before the passes run, so coincident copies met later in the
    // list are skipped and the group is handled through the first one reached.
    g->mark_identity_group(f1, nullptr, nullptr);
    if (is_circle(g)) {
      sum += zrv2_circle_tangent_line_equalities(g);
      sum += zrv2_circle_centre_tangent_equalities(g);
      sum += zrv2_circle_symmetric_tangent_equalities(g);
      sum += zrv2_circle_centre_coincident_equalities(g);
      sum += zrv2_circle_concentric_path_equalities(g);
      sum += zrv2_circle_coincident_line_equalities(g);
      sum += zrv2_circle_tangent_circle_equalities(g);
      return;
    }
    sum += zrv2_point_symmetric_distance_equalities(g);
    if (!f2.is_marked(g)) sum += zrv2_point_equal_group_walk(g, f2);
  });
  // The passes' counts are reduced to a yes or no answer: 1 when their sum is positive, otherwise
  // 0.
  return sum > 0 ? 1 : 0;
}

// ---- T18 ----

int zrv2_prune_redundancy_passes(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances) {
  ZRV2_g_node* const first = first_node(unknown);
  if (equal_distances == 0 || first == nullptr || first->context == nullptr) return 0;
  ZRV2_manager_globals* const context = first->context;
  int s = 0;
  {
    // The group nodes are collected up front, because the three group passes below work on the
    // whole set of groups rather than on one node at a time.
    ZRV2_stack<ZRV2_g_node> groups;
    walk_live(unknown, [&](ZRV2_g_node* g) {
      if (g->as_equal_dist() != nullptr) groups.push(g);
    });
    // This flag must live until the geometry walk is over: the three group passes set it and the
    // circle-spanned pass reads it. Running that walk first would leave the pass with no marks to
    // respect.
    ZRV2_auto_flag f0(&context->flag_pool);
    ReleasedMarks pre{f0, {}};
    s += zrv2_prune_offset_chain_relations(groups, pre.released, f0, context);
    s += zrv2_prune_centre_radius_relations(groups, pre.released, f0);
    s += zrv2_prune_equal_radii_across_components(groups, pre.released, f0, context);
    // In the tail the set rule prunes what the loop linked: it gets no list to add to.
    s += zrv2_circle_equal_distance_set_rule(unknown, nullptr);

    {
      ZRV2_auto_reset_flag f3(&context->flag_pool);
      // Declared outside the walk because the records of different lines are gathered together and
      // used only after the last node has been visited.
      RecordStack records;
      walk_live(unknown, [&](ZRV2_g_node* g) {
        if (f3.is_marked(g)) return;
        if (is_point(g)) {
          s += point_passes(g, equal_distances);
        } else if (is_line(g)) {
          s += line_passes(g, records.records);
        } else if (is_circle(g)) {
          s += circle_passes(g, unknown);
        } else if (kind_or_none(g) == kGKindEllipse) {
          ZRV2_stack<ZRV2_h_node> links;
          g->collect_constraints_of_kind(COINCIDENT, links);
          // Ellipses share this one pass with circles, under the same gate of four coincident
          // links.
          if (links.count() >= 4) s += zrv2_prune_crossed_diameter_chords(g, links);
        } else if (g->as_equal_dist() != nullptr) {
          s += zrv2_prune_circle_spanned_members(g, f0);
        }
        // Here the identity group is marked after the passes, whatever the node's kind, so later
        // members of the group are skipped by the test at the top of the walk.
        g->mark_identity_group(f3, nullptr, nullptr);
      });
      s += zrv2_prune_implied_diameter_centres(records.records);
    }

    if (internal != nullptr && internal->head != nullptr) {
      // One mark serves the whole member walk, so what the ladder pass marks from one member keeps
      // it from starting again at another.
      ZRV2_auto_reset_flag f4(&context->flag_pool);
      for_each_active_member(internal, [&](ZRV2_d_node* m) { s += member_passes(m, f4); });
    }
  }
  // A separate walk, begun only when the member passes have finished for the whole list, so this
  // pass sees just the members that are still active after them.
  if (internal != nullptr) for_each_active_member(internal, [&](ZRV2_d_node* m) { s += zrv2_member_active_pass(m); });

  int u = 0;
  {
    // A fresh mark is needed, since the one from the first walk has ended with its block. Points
    // are visited a second time, again once per identity group.
    ZRV2_auto_reset_flag f5(&context->flag_pool);
    walk_live(unknown, [&](ZRV2_g_node* g) {
      if (!is_point(g) || f5.is_marked(g)) return;
      g->mark_identity_group(f5, nullptr, nullptr);
      s += zrv2_point_equality_walk(g);
    });
    u = zrv2_prune_rigid_equal_distance_members(unknown);
  }
  return s + u > 0 ? 1 : 0;
}

// ---- rigid members ----

bool zrv2_is_rigid_member_distance(ZRV2_d_node* member) {
  // A member's distance counts as rigid in two cases: both ends are fixed application geometry, or
  // both lie in the same rigid set. Ends with a kind code of 2 or more are refused before either
  // case is tried.
  if (!is_member(member)) return false;
  ZRV2_g_node* const a = member->first_end_node();
  ZRV2_g_node* const b = member->second_end_node();
  if (a == nullptr || b == nullptr || kind_or_none(a) >= 2 || kind_or_none(b) >= 2) return false;
  const auto fixed_public = [](ZRV2_g_node* g) {
    return !g->is_not_application_geometry() && g->fixity == kFixityFixed;
  };
  if (fixed_public(a) && fixed_public(b)) return true;
  ZRV2_g_node* const outer = a->outer_node();
  // A node that is its own outer node belongs to no set here, so it is ruled out before the two
  // outer nodes are compared.
  return outer != nullptr && outer != a && outer == b->outer_node() && outer->kind() == kGKindSet;
}

// Releases rigid members of an equal-distance group that repeat the length of another rigid
// member, and returns how many were released. It does nothing when the model has no rigid sets,
// even if some members join two fixed ends.
int zrv2_prune_rigid_equal_distance_members(ZRV2_g_node_list* list) {
  ZRV2_g_node* const first = first_node(list);
  if (first == nullptr || first->global_data == nullptr || first->global_data->rigid_sets == 0) return 0;
  const double linear = linear_of(first);
  int count = 0;
  walk_live(list, [&](ZRV2_g_node* g) {
    ZRV2_equal_size* const group =
        g->as_equal_dist() != nullptr ? static_cast<ZRV2_equal_size*>(g->as_equal_size()) : nullptr;
    if (group == nullptr) return;
    std::vector<ZRV2_d_node*> gathered;
    // The member count, read once, caps the walk, so it ends even if the member links lead back to
    // the first.
    const int bound = group->member_count();
    ZRV2_hes_node* link = group->first_member_link();
    for (int n = 0; link != nullptr && n < bound; ++n, link = group->next_member_link(link))
      if (ZRV2_d_node* const m = link->member(); m != nullptr && zrv2_is_rigid_member_distance(m))
        gathered.push_back(m);
    if (gathered.size() < 2) return;
    // Visited from the last gathered: of several equal members the last in the member list stays.
    const std::vector<ZRV2_d_node*> order(gathered.rbegin(), gathered.rend());
    ZRV2_auto_reset_flag repeated(first);
    std::vector<ZRV2_d_node*> prune;
    for (std::size_t i = 0; i < order.size(); ++i) {
      double vm = 0.0;
      // A member already queued for release is never used as a reference, and one that cannot be
      // measured is passed over and kept.
      if (repeated.is_marked(order[i]) || order[i]->measure_value(&vm) == 0) continue;
      for (std::size_t k = i + 1; k < order.size(); ++k) {
        double vk = 0.0;
        if (repeated.is_marked(order[k]) || order[k]->measure_value(&vk) == 0) continue;
        // Each length is compared with a kept member, not with its neighbour, so small differences
        // do not add up. With a tolerance of 0.1 and visited lengths 1.00, 1.08 and 1.16, the
        // second is queued, but the third differs from the first by 0.16 and stays. A difference
        // equal to the tolerance also stays.
        if (std::fabs(vm - vk) >= linear) continue;
        prune.push_back(order[k]);
        repeated.mark(order[k]);
      }
    }
    // Releasing waits until the group's comparisons are done, so the measurements are all taken
    // before this group loses a member. Only releases that report 1 are counted.
    for (ZRV2_d_node* m : prune)
      if (m->release_with_status(PRUNED) == 1) ++count;
  });
  return count;
}

// ---- the pass runner of the duplicate rule ----

void zrv2_run_point_line_circle_equal_distance_pass(ZRV2_g_node_list* list, ZRV2_model_statistics* counts) {
  ZRV2_g_node* const first = first_node(list);
  if (counts == nullptr || counts->equal_distances == 0 || first == nullptr || first->context == nullptr) return;
  // The pass merges groups and so erases group nodes: the mark is cleared from what is still in the
  // list, not from a record of every node it touched.
  ZRV2_auto_flag mark(&first->context->flag_pool);
  // A zero bit means no mark was obtained. Without one the walk could not tell which identity
  // groups it had handled, so the pass is skipped.
  if (mark.bit() == 0) return;
  walk_live(list, [&](ZRV2_g_node* g) {
    if (mark.is_marked(g)) return;
    if (is_point(g) || is_line(g) || is_circle(g)) zrv2_prune_duplicate_equal_members(g);
    // Nodes of other kinds are marked as well, though the duplicate rule is not run on them.
    g->mark_identity_group(mark, nullptr, nullptr);
  });
  // This flag does not clear its marks by itself, so they are removed here, before its bit goes
  // back to the pool and can be used for something else.
  walk_live(list, [&](ZRV2_g_node* g) { mark.clear_mark(g); });
}
