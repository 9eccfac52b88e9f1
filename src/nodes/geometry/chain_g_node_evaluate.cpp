// The chain node's compute pass: the end-to-end distance clamped to the chain's reach, the ends
// placed against it, the inner points gathered and placed by circle intersections.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/chain_g_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

using zrv2_vec::distance;

ZRV2_vector_2d position_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

// An end's position, or its support partner's when it has one.
ZRV2_vector_2d end_position(ZRV2_g_node* end) {
  // A supported end is measured at its partner, so the chain's distances refer to the node that
  // carries the end.
  ZRV2_g_node* const partner = end->support_partner();
  return position_of(partner != nullptr ? partner : end);
}

void translate(ZRV2_g_node* g, const ZRV2_vector_2d& by) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr) return;
  ZRV2_transform_2d t;
  t.set_translation(by);
  geometry->apply_transform(t, 1);
}

void move_by(ZRV2_g_node* g, const ZRV2_transform_2d& t) {
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->apply_transform(t, 1);
}

double link_value(ZRV2_chain_g_node* chain, int i) { return zrv2_chain_max_reach(chain, i, i + 1); }

bool drag_phase(int phase) { return zrv2_phase_is_2_5_or_6(phase); }

}  // namespace

// The end-to-end constraint takes part in the end's evaluation only between the two calls that
// activate and deactivate it. The choice is set as the end's mark for this one evaluation, and
// both changes are undone even when it fails.
int zrv2_chain_place_end(int choice, ZRV2_g_node* end, ZRV2_d_node* end_to_end) {
  if (end == nullptr || end_to_end == nullptr) return 0;
  end_to_end->activate_ends();
  end->set_solve_mark(choice);
  ZRV2_g_node::evaluate_record record;
  record.second_pass = 0;
  record.choice_permitted = 0;
  record.argument = 0;
  record.reserved = 0;
  record.permit = 1;
  const int result = end->evaluate_constraints(record);
  end_to_end->deactivate_ends();
  end->set_solve_mark(-1);
  return result;
}

void zrv2_place_on_two_circles(ZRV2_transform_2d& out, const ZRV2_vector_2d& c1, double x, const ZRV2_vector_2d& c2,
                               double y, const ZRV2_vector_2d& current, ZRV2_manager_globals* context) {
  // Set first, so each early return below leaves the point where it is.
  out.set_identity();
  const double e = zrv2_linear_resolution(context);
  const double d = distance(c1, c2);
  ZRV2_vector_2d point;
  // One circle lies inside the other without touching: radii 5 and 1 with centres 3 apart have a
  // gap of 4 - 3.
  if (d < std::fabs(x - y) - e) return;
  if (d < e + std::fabs(x - y)) {
    // Internal tangency.
    if (!(d > 0.0)) return;
    // The tangent point lies on the line of centres. Radii 5 and 3 at distance 2 put it 5 from c1
    // towards c2; with radii 3 and 5 the sign turns and it lies 3 from c1 on the side away from
    // c2.
    const double sign = x > y ? 1.0 : -1.0;
    point = ZRV2_vector_2d(c1.x + sign * x * (c2.x - c1.x) / d, c1.y + sign * x * (c2.y - c1.y) / d);
  } else {
    const double s = x + y;
    if (d > s + e) return;
    if (d > s - e) {
      // External tangency.
      point = ZRV2_vector_2d(c1.x + x * (c2.x - c1.x) / d, c1.y + x * (c2.y - c1.y) / d);
    } else {
      // Distance from c1 to the foot of the common chord. Radii 5 and 5 with centres 6 apart give
      // 36 / 12 = 3, and the half chord is then the root of 25 - 9, which is 4.
      const double g = (x * x - y * y + d * d) / (2.0 * d);
      const ZRV2_vector_2d m(c1.x + g * (c2.x - c1.x) / d, c1.y + g * (c2.y - c1.y) / d);
      const double h2 = x * x - g * g;
      // Close to tangency rounding can make the square slightly negative; it is then taken as 0 so
      // that the root stays a number.
      const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
      const ZRV2_vector_2d p1(m.x + (c2.y - c1.y) * h / d, m.y - (c2.x - c1.x) * h / d);
      const ZRV2_vector_2d p2(m.x - (c2.y - c1.y) * h / d, m.y + (c2.x - c1.x) * h / d);
      // With centres (0, 0) and (6, 0) the candidates are (3, -4) and (3, 4). A point now at (3,
      // 1) goes to (3, 4), which keeps the bend of the chain on the side where it already is.
      point = distance(p2, current) < distance(p1, current) ? p2 : p1;
    }
  }
  out.set_translation(ZRV2_vector_2d(point.x - current.x, point.y - current.y));
}

int ZRV2_chain_g_node::evaluate_constraints(evaluate_record& record) {
  const int n = member_count;
  // 1.
  if (status != RESOLVED || solution_choice == -1 || n <= 0) return 1;
  ZRV2_g_node* const first = members.front();
  ZRV2_g_node* const last = members.back();
  if (!complete() || end_to_end_constraint == nullptr) return 0;
  const double r = zrv2_linear_resolution(context);
  // 2.
  const double r_max = zrv2_chain_max_reach(this, 0, n - 1);
  const double r_min = zrv2_chain_min_reach(this, 0, n - 1);
  // 3.
  ZRV2_vector_2d pf = end_position(first);
  ZRV2_vector_2d pl = end_position(last);
  double d = distance(pf, pl);
  // True when the chain itself places at least one end; otherwise both ends stay where other
  // constraints put them.
  const bool end_choice = first_end_choice >= 0 || last_end_choice >= 0;
  // 4.
  if (end_choice && solution_choice > 0) {
    const bool use_first = first_end_choice >= 0;
    const ZRV2_vector_2d from = use_first ? pl : pf;
    const ZRV2_vector_2d to = use_first ? pf : pl;
    // The end that the chain places may lie on a line, whose direction tells the two solutions
    // apart. Choice 2 uses the reversed direction.
    ZRV2_g_node* const line = (use_first ? first : last)->first_line_partner();
    ZRV2_geometry* const lg = line != nullptr ? line->geometry_object() : nullptr;
    if (lg != nullptr) {
      ZRV2_vector_2d w;
      lg->line_direction(w, 1);
      if (solution_choice == 2) w = ZRV2_vector_2d(-w.x, -w.y);
      // An end on the wrong side for its choice makes the distance negative. The clamp in step 6
      // then lifts it to the shortest reach, so -5 with a shortest reach of 2 becomes 2.
      if ((to.x - from.x) * w.x + (to.y - from.y) * w.y < 0.0) d = -d;
    }
  }
  // 5.
  double margin = 0.0;
  ZRV2_solve_state* const state = solve_state();
  if (drag_phase(zrv2_solve_phase(state)) && end_choice) {
    // During a drag the end is kept a little inside the limits of the reach, by the root of the
    // product of the two tolerances. The ends then stop short of a fully stretched or fully folded
    // chain.
    const double m2 = r * zrv2_size_tolerance(state) / zrv2_numeric::kRelativeTolerance;
    margin = m2 > 0.0 ? std::sqrt(m2) : 0.0;
  }
  // 6.
  double v = d < r_max - margin ? d : r_max - margin;
  // Links 10, 3 and 2 reach from 5 to 15, so without a margin a distance of 20 becomes 15 and one
  // of 4 becomes 5. The lower limit is applied last and wins if the margin makes the two cross.
  if (!(v > r_min + margin)) v = r_min + margin;
  if (ZRV2_dimension_data* const data = end_to_end_constraint->dimension_data()) data->set_value(v);
  // 7.
  if (first_end_choice >= 0 && zrv2_chain_place_end(first_end_choice, first, end_to_end_constraint) == 0) return 0;
  if (last_end_choice >= 0 && zrv2_chain_place_end(last_end_choice, last, end_to_end_constraint) == 0) return 0;
  // 8.
  pf = end_position(first);
  // Read again, because the calls above may have moved the ends.
  pl = end_position(last);
  // For ends the chain did not place, this is the test that they stand within its reach. When it
  // fails, no inner point is touched.
  if (std::fabs(v - distance(pf, pl)) > r) return 0;
  // 9.
  if (n < 3) return 1;
  // 10-15.
  return place_inner_members(record, r);
}

int ZRV2_chain_g_node::place_inner_members(const evaluate_record& record, double r) {
  const int n = member_count;
  auto member = [this](int j) { return members[static_cast<std::size_t>(j)]; };
  // Positions are read from the geometry at each call, so the steps below see the moves already
  // made.
  auto p = [&](int j) { return position_of(member(j)); };
  // 10. Gather every inner member's whole cluster onto it.
  for (int j = 1; j <= n - 2; ++j) {
    // Members of a cluster may have drifted apart; all are brought to the chain member first,
    // because step 12 moves the whole cluster by one common translation.
    const ZRV2_vector_2d target = p(j);
    ZRV2_stack<ZRV2_g_node> cluster;
    zrv2_collect_identity_cluster_all(member(j), cluster);
    for (std::size_t k = 0; k < cluster.count(); ++k) {
      ZRV2_g_node* const g = cluster.at(k);
      if (g == member(j)) continue;
      const ZRV2_vector_2d at = position_of(g);
      translate(g, ZRV2_vector_2d(target.x - at.x, target.y - at.y));
    }
  }
  auto violated = [&](int i) { return std::fabs(distance(p(i + 1), p(i)) - link_value(this, i)) > r; };
  // 11. The anchor.
  int anchor = n - 3;
  // The loop runs downwards and the last assignment wins, so the anchor ends at the first violated
  // link. With six members it starts at 3; if links 1 and 2 are violated it becomes 1, and members
  // 0 and 1 stay put. The last two links need no test, since the start value already covers them.
  for (int k = n - 3; k >= 1; --k)
    if (violated(k - 1)) anchor = k - 1;
  const ZRV2_vector_2d pl = p(n - 1);
  // The anchor goes back until the links from it to the last end can span the gap. At 0 no test is
  // needed, as the whole chain's distance was checked before this call.
  while (anchor > 0) {
    const double reach = distance(pl, p(anchor));
    if (zrv2_chain_max_reach(this, anchor, n - 1) > reach && reach >= zrv2_chain_min_reach(this, anchor, n - 1)) break;
    --anchor;
  }
  // 12. Placement from the last end inwards.
  const ZRV2_vector_2d pk = p(anchor);
  // Each point is set on two circles: its link length around the point just placed, and rho around
  // the anchor. Rho must leave a gap that the remaining links can still close.
  for (int j = n - 2; j >= anchor + 1; --j) {
    const ZRV2_vector_2d a = p(j + 1);
    const ZRV2_vector_2d b = p(j);
    const double v = link_value(this, j);
    const double ak = distance(a, pk);
    const double upper_sum = zrv2_chain_max_reach(this, anchor, j);
    const double upper = upper_sum < v + ak ? upper_sum : v + ak;
    const double lower_reach = zrv2_chain_min_reach(this, anchor, j);
    const double lower_gap = std::fabs(ak - v);
    const double lower = lower_reach > lower_gap ? lower_reach : lower_gap;
    const double bk = distance(b, pk);
    // The present distance to the anchor is kept where it is allowed. With links 2 and 4
    // remaining, link length 3 and the placed point 5 from the anchor, the limits are 6 and 2, so
    // a distance of 7 becomes 6. For the last point a single link remains, whose length fixes rho
    // when it can be met.
    double rho = upper < bk ? upper : bk;
    if (rho < lower) rho = lower;
    ZRV2_transform_2d t;
    zrv2_place_on_two_circles(t, pk, rho, a, v, b, context);
    ZRV2_stack<ZRV2_g_node> cluster;
    member(j)->collect_identity_cluster(cluster, nullptr, 0);
    for (std::size_t k = 0; k < cluster.count(); ++k) {
      move_by(cluster.at(k), t);
      cluster.at(k)->mark_under_defined();
    }
  }
  // 13.
  int result = 1;
  // If the circles did not meet, the point was left unmoved; the broken link is found here and
  // makes the result 0.
  for (int s = n - 1; s >= 1 && result != 0; --s)
    if (violated(s - 1)) result = 0;
  // 14.
  if (record.argument != 0) {
    mark_modified();
    for (int j = 0; j < n; ++j) {
      ZRV2_g_node* const m = member(j);
      m->mark_modified();
      for_all_links(m->end_links, [](ZRV2_h_node* link) {
        ZRV2_g_node* const far = far_node(link);
        // Only a constraint whose half here is inactive and whose other half is active leads on:
        // the change is passed to the nodes at that active half.
        if (far == nullptr || constraint_of(link) == nullptr || link->is_active()) return;
        if (link->partner != nullptr && link->partner->is_active()) far->mark_modified_downstream();
      });
    }
  }
  // 15.
  return result;
}
