// The choice of the centres of scalable sets: the point about which a set scales is the one anchored
// point, else the one point with the greatest bias, else the one point with the most constraints,
// else the only point, else the leftmost of the points that pass the first filter that keeps any.

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

// Picks scale centres in two layers: this function ranks plain candidate records and returns an
// index or -1, while the code below it gathers those records from the graph and stores the result.
// The path runs from a system's unknown list to each scalable set, then to the points among its
// members, and back to the set and its spline through the chosen index. Candidates must therefore
// stay in member order, because the index is used to look up the node and the order also settles
// some ties.
int zrv2_pick_scaling_centre(const zrv2_centre_candidate* candidates, std::size_t count, double linear_resolution,
                             bool spline_based) {
  if (candidates == nullptr || count == 0) return -1;
  int anchored = 0, last_anchored = -1;
  double greatest_bias = 0.0, last_bias = 0.0;
  int bias_ties = 0, last_biased = -1;
  bool any_biased = false;
  int most_constraints = 0, constraint_ties = 0, last_constrained = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const zrv2_centre_candidate& p = candidates[i];
    const int index = static_cast<int>(i);
    if (p.anchored) {
      ++anchored;
      last_anchored = index;
    }
    if (p.biased) {
      last_bias = p.bias;
      if (!any_biased || p.bias > greatest_bias) {
        any_biased = true;
        greatest_bias = p.bias;
        bias_ties = 1;
        last_biased = index;
      } else if (std::fabs(p.bias - greatest_bias) <= linear_resolution) {
        ++bias_ties;
        last_biased = index;
      }
    }
    // Only counts above zero enter the ranking, so points without constraints never tie with each
    // other. Counts 2, 3, 3 end with most_constraints 3 and constraint_ties 2, which leaves the
    // choice to the filters below.
    if (p.constraint_count > most_constraints) {
      most_constraints = p.constraint_count;
      constraint_ties = 1;
      last_constrained = index;
    } else if (most_constraints > 0 && p.constraint_count == most_constraints) {
      ++constraint_ties;
      last_constrained = index;
    }
  }
  if (anchored == 1) return last_anchored;
  // Bias decides only when nothing is anchored; with two or more anchored points the choice stays
  // among them, whatever their biases.
  if (anchored == 0 && bias_ties == 1) return last_biased;
  if (anchored == 0 && !any_biased && constraint_ties == 1) return last_constrained;
  // Reached by a lone point that is neither anchored, biased nor constrained, since each of those
  // would have returned above.
  if (count == 1) return 0;

  // The first filter that keeps any point.
  auto keeps = [&](const zrv2_centre_candidate& p, int filter) {
    switch (filter) {
      case 0:
        return p.anchored;
      case 1:
        return p.biased && std::fabs(p.bias - last_bias) <= linear_resolution;
      case 2:
        return p.constraint_count > 0;
      default:
        return true;
    }
  };
  // 3 is the filter that keeps everything, so it doubles as the "none found yet" value that lets
  // the outer loop go on. Some point is then bound to pass the chosen filter, and the scan below
  // cannot end with -1.
  int filter = 3;
  for (int f = 0; f < 3 && filter == 3; ++f)
    for (std::size_t i = 0; i < count; ++i)
      if (keeps(candidates[i], f)) {
        filter = f;
        break;
      }
  // Back through the members: the last kept point first, then the leftmost, the higher on a tie in x.
  int choice = -1;
  // The unsigned index is tested before it is decremented, so the loop ends cleanly after member
  // 0.
  for (std::size_t i = count; i-- > 0;) {
    const zrv2_centre_candidate& p = candidates[i];
    if (!keeps(p, filter)) continue;
    if (choice < 0) {
      choice = static_cast<int>(i);
      // With a spline, position plays no part: the last kept member wins at once.
      if (spline_based) return choice;
      continue;
    }
    const zrv2_centre_candidate& c = candidates[choice];
    // Differences in x within the resolution count as equal, and then the greater y wins. For
    // unconstrained points (0,0), (5,1), (0,3) the scan starts at index 2, rejects index 1 as
    // further right and index 0 as lower, and returns 2.
    if (p.x < c.x - linear_resolution || (std::fabs(p.x - c.x) <= linear_resolution && p.y > c.y))
      choice = static_cast<int>(i);
  }
  return choice;
}

namespace {

bool anchors(ZRV2_g_node* g) {
  return g->fixity == kFixityFixed || g->fixity == kFixityFrozen || g->support_mode_value() != 0;
}

// Fixed, frozen, with a support mode, or coincident with such a point.
bool is_anchored(ZRV2_g_node* point) {
  if (anchors(point)) return true;
  ZRV2_stack<ZRV2_h_node> links;
  point->collect_constraints_of_kind(COINCIDENT, links);
  // Coincidence is followed one link deep: the far point must itself pass anchors(), so a chain of
  // coincident points does not pass anchoring along.
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_v_node* const v = links.at(i)->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    ZRV2_g_node* const far = d != nullptr ? d->other_end(links.at(i)->owner_node()) : nullptr;
    if (far != nullptr && far != point && far->kind() == kGKindPoint && anchors(far)) return true;
  }
  return false;
}

void choose_for_set(ZRV2_g_node* set, double linear_resolution) {
  ZRV2_node_list* const list = set->member_list();
  if (list == nullptr || list->is_g_node_list() == 0) return;
  ZRV2_g_node_list* const members = static_cast<ZRV2_g_node_list*>(list);
  ZRV2_g_node* spline = nullptr;
  members->for_each_flat([&](ZRV2_g_node* g) {
    if (spline == nullptr && g->kind() == kGKindSpline) spline = g;
  });
  // One spline with a support mode is enough to leave the whole set without a new centre, even if
  // it is not the first spline found above.
  bool skip = false;
  members->for_each_flat([&](ZRV2_g_node* g) {
    if (g->kind() == kGKindSpline && g->support_mode_value() != 0) skip = true;
  });
  if (skip) return;
  // The first spline's scale record, when there is one, decides in place of the set's own whether
  // a centre is to be chosen.
  ZRV2_g_node* const record = spline != nullptr ? spline : set;
  if (record->scale_record_state() != 1) return;
  std::vector<ZRV2_g_node*> points;
  std::vector<zrv2_centre_candidate> candidates;
  members->for_each_flat([&](ZRV2_g_node* g) {
    if (g->kind() != kGKindPoint) return;
    zrv2_centre_candidate c;
    c.anchored = is_anchored(g);
    c.biased = g->dont_change_bias(&c.bias) != 0;
    c.constraint_count = g->end_links != nullptr ? g->end_links->active_count : 0;
    ZRV2_position_record position;
    g->position_record(position, 0);
    c.x = position.point.x;
    c.y = position.point.y;
    // Both vectors grow together, so an index into candidates is also the index of its node in
    // points.
    points.push_back(g);
    candidates.push_back(c);
  });
  const int chosen =
      zrv2_pick_scaling_centre(candidates.data(), candidates.size(), linear_resolution, spline != nullptr);
  // A set without member points gives no candidates and keeps the centre state it had.
  if (chosen < 0) return;
  set->set_scale_centre(points[static_cast<std::size_t>(chosen)]);
  // The spline gets the same centre as its set, so both scale about one point.
  if (spline != nullptr) spline->set_scale_centre(points[static_cast<std::size_t>(chosen)]);
}

}  // namespace

void zrv2_choose_scaling_centres(ZRV2_idimension_system* system, ZRV2_g_node_list* list) {
  if (system == nullptr || list == nullptr) return;
  ZRV2_manager_globals* const ctx = system->context();
  if (zrv2_option(ctx, ZRV2_option_table::SCALING_CENTRE) == ZRV_OP_SCALING_CENTRE_ORIGIN) return;
  const double linear = zrv2_linear_resolution(ctx);
  list->for_each_flat([&](ZRV2_g_node* g) {
    if (g->kind() == kGKindScalableSet || g->kind() == kGKindUniScalableSet) choose_for_set(g, linear);
  });
}

int zrv2_choose_scaling_centres_if_sets(ZRV2_idimension_system* system) {
  if (system == nullptr) return 0;
  if (system->counts.scalable_sets == 0 && system->counts.uni_scalable_sets == 0) return 0;
  zrv2_choose_scaling_centres(system, &system->unknown_list);
  // 1 means that the choice was run, not that a centre was set: the origin option or the checks on
  // each set may still have left everything unchanged.
  return 1;
}
