// Uniform scaling of a whole loop about one fixed point, and the scaling steps shared with the run
// reshaping.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/d_node.h"
#include "nodes/node_reads.h"
#include "profile/hxb_loop_hub.h"
#include "profile/hxb_loop_hub_copies.h"
#include "profile/hxb_loop_hub_math.h"

using namespace zrv2_hub;

namespace {

// Falls back to the origin when the node is null or has no geometry, so a caller cannot tell that
// case from a point that really lies at (0, 0).
V position(ZRV2_g_node* node) {
  V p(0.0, 0.0);
  if (ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr) g->point_position(p, 1);
  return p;
}

using zrv2_node_reads::is_kind;

}  // namespace

// ---- Planning ----

bool ZRV2_hxb_loop_hub_g_node::plan_uniform_scaling(ZRV2_flag& free) {
  // The plan is cleared first and written only on the way to success. Every false return therefore
  // leaves kModeNone and no anchors, and an empty loop returns true with the mode still kModeNone.
  anchor_point = anchor_line_1 = anchor_line_2 = nullptr;
  mode = kModeNone;
  if (edges_1.empty()) return true;
  auto is_free = [&](ZRV2_g_node* g) { return g == nullptr || node_free(g, free); };

  if (edges_1.size() == 1) {
    ZRV2_hxb_loop_edge* const e = edges_1.front();
    ZRV2_g_node* const s = e->start_point();
    ZRV2_g_node* const k = e->curve();
    ZRV2_g_node* const end = e->end_point();
    const bool k_free = node_free(k, free);
    // A held curve must be a line. Scaling about a centre on a line maps that line onto itself, so
    // it can stay put while the rest of the loop changes size; a held circle, for instance, would
    // have to change its radius.
    if (!k_free && !is_kind(k, kGKindLine)) return false;
    if (s == nullptr) {
      if (!k_free) anchor_line_1 = k;
      mode = kModeScaling;
      return true;
    }
    if (node_free(s, free)) {
      mode = kModeScaling;
      // With a free start point the held end decides the centre. If the end is free too, only a
      // held line remains to restrict it.
      if (is_free(end)) {
        if (!k_free) anchor_line_1 = k;
      } else {
        anchor_point = end;
      }
      return true;
    }
    // A held start point becomes the centre, which works only if the end can move or is coincident
    // with the start. Two distinct held points would fix the scale at 1.
    if (is_free(end) || (end != nullptr && s->find_coincident_constraint(end, nullptr, nullptr) != 0)) {
      anchor_point = s;
      mode = kModeScaling;
      return true;
    }
    return false;
  }

  // Several edges.
  std::vector<ZRV2_hxb_loop_edge*> held;
  // Collects the edges that touch at least one held node and counts the distinct held nodes.
  // Points are marked by identity group, so two point nodes at one corner count once. The inner
  // loop's breaks still reach the unmarking below, which removes the marks on a refusal as well.
  bool refused = false;
  {
    ZRV2_auto_flag marks(free.pool());
    ZRV2_stack<ZRV2_g_node> marked_points;
    ZRV2_stack<ZRV2_g_node> marked_curves;
    int counted = 0;
    for (ZRV2_hxb_loop_edge* e : edges_1) {
      ZRV2_g_node* const nodes[3] = {e->start_point(), e->curve(), e->end_point()};
      bool edge_free = true;
      for (ZRV2_g_node* g : nodes) edge_free = edge_free && is_free(g);
      if (edge_free) continue;
      held.push_back(e);
      // One centre can serve two held edges at most: those meeting in a held corner, or those
      // lying on two held lines.
      if (held.size() > 2) {
        refused = true;
        break;
      }
      for (ZRV2_g_node* g : {e->start_point(), e->end_point()}) {
        if (is_free(g) || marks.is_marked(g)) continue;
        g->mark_identity_group(marks, nullptr, nullptr);
        marked_points.push(g);
        ++counted;
      }
      ZRV2_g_node* const k = e->curve();
      if (!is_free(k) && !marks.is_marked(k)) {
        marks.mark(k);
        marked_curves.push(k);
        ++counted;
        if (!is_kind(k, kGKindLine)) refused = true;
      }
      // The largest case that can still work is a held line, its held corner and the next held
      // line, which makes three nodes.
      if (counted > 3) refused = true;
      if (refused) break;
    }
    for (std::size_t i = 0; i < marked_points.count(); ++i) marked_points.at(i)->unmark_identity_group(marks, nullptr);
    for (std::size_t i = 0; i < marked_curves.count(); ++i) marks.clear_mark(marked_curves.at(i));
  }
  if (refused) return false;
  if (held.empty()) {
    mode = kModeScaling;
    return true;
  }
  if (held.size() == 1) {
    ZRV2_hxb_loop_edge* const e = held.front();
    // With a single held edge, two held ends are refused, one held end becomes the centre, and if
    // both ends are free the held node must be the curve, already known to be a line.
    if (!is_free(e->start_point())) {
      if (!is_free(e->end_point())) return false;
      anchor_point = e->start_point();
      mode = kModeScaling;
      return true;
    }
    mode = kModeScaling;
    if (!is_free(e->end_point())) anchor_point = e->end_point();
    else anchor_line_1 = e->curve();
    return true;
  }
  ZRV2_hxb_loop_edge* p = held[0];
  ZRV2_hxb_loop_edge* q = held[1];
  // The two held edges must be neighbours, and p is made the earlier one. When the first and last
  // edges of a closed loop are held, q->next is p and the swap puts the last edge first.
  if (p->next != q) {
    if (q->next != p) return false;
    std::swap(p, q);
  }
  const bool ps = is_free(p->start_point()), pe = is_free(p->end_point());
  const bool qs = is_free(q->start_point()), qe = is_free(q->end_point());
  // With all four ends free, the curves are what is held, and the centre has to lie on both lines.
  // The next two branches take the shared corner from whichever of its two point nodes is held.
  if (ps && pe && qs && qe) {
    anchor_line_1 = p->curve();
    anchor_line_2 = q->curve();
  } else if (ps && qe && !pe) {
    anchor_point = p->end_point();
  } else if (ps && qe && pe && !qs) {
    anchor_point = q->start_point();
  } else if (pe && qs && q->next == p) {
    // In a loop of just two edges the same pair also meets at the other joint, where q ends and p
    // starts.
    anchor_point = p->start_point();
  } else {
    return false;
  }
  mode = kModeScaling;
  return true;
}

// ---- Scale centre ----

ZRV2_g_node* ZRV2_hxb_loop_hub_g_node::choose_anchor_node() {
  // Finds the point that should stay in place when the plan left the centre open, ranking the
  // nodes of edges_1 by value state and then by value. A curve can win the ranking, but only a
  // point is returned. On null both uses in scale_centre fall back to the reference point.
  const double eps = linear_resolution();
  ZRV2_g_node* best = nullptr;
  ZRV2_hxb_loop_edge* best_edge = nullptr;
  int best_state = -1;
  double best_value = 0.0;
  // -1 the candidate loses, 0 a tie, 1 it wins.
  auto compare = [&](int state, double value, int other_state, double other_value) {
    if (state != other_state) return state > other_state ? 1 : -1;
    // A higher state wins outright. Within state 0 the smaller value wins, within state 2 the
    // larger: of 3 and 5, state 0 prefers 3 and state 2 prefers 5. Gaps up to eps, and equal
    // states other than these two, count as ties.
    if (state == 0 && value < other_value - eps) return 1;
    if (state == 0 && value > other_value + eps) return -1;
    if (state == 2 && value > other_value + eps) return 1;
    if (state == 2 && value < other_value - eps) return -1;
    return 0;
  };
  auto state_of = [](ZRV2_g_node* g, double* value) {
    *value = 0.0;
    return g->get_value_state(value);
  };
  {
    ZRV2_auto_reset_flag seen(this);
    for (ZRV2_hxb_loop_edge* e : edges_1) {
      for (int role = 0; role < 3; ++role) {
        ZRV2_g_node* const g = role == 0 ? e->start_point() : role == 1 ? e->curve() : e->end_point();
        if (g == nullptr || seen.is_marked(g)) continue;
        seen.mark(g);
        double value = 0.0;
        const int state = state_of(g, &value);
        const int verdict = best == nullptr ? 1 : compare(state, value, best_state, best_value);
        bool take = verdict > 0;
        // On a tie a point replaces a curve, but a curve replaces nothing and a point does not
        // replace an earlier point. Among equals the first point met in loop order therefore
        // stays.
        if (verdict == 0) take = role != 1 ? (best == nullptr || best->kind() != kGKindPoint) : best == nullptr;
        if (take) {
          best = g;
          best_edge = e;
          best_state = state;
          best_value = value;
        }
      }
    }
  }
  // A winning curve has to be turned into one of its end points. If the next edge's curve ties
  // with it, the corner between the two is taken; otherwise the winning edge's own start point is.
  if (best != nullptr && best->kind() != kGKindPoint && best_edge != nullptr) {
    ZRV2_hxb_loop_edge* const next = best_edge->next;
    if (next == nullptr || next == best_edge || next->curve() == nullptr || next->start_point() == nullptr) {
      if (best_edge->start_point() != nullptr) best = best_edge->start_point();
    } else {
      double value = 0.0;
      const int state = state_of(next->curve(), &value);
      if (compare(state, value, best_state, best_value) == 0) best = next->start_point();
      else if (best_edge->start_point() != nullptr) best = best_edge->start_point();
    }
  }
  return best != nullptr && best->kind() == kGKindPoint ? best : nullptr;
}

ZRV2_vector_2d& ZRV2_hxb_loop_hub_g_node::scale_centre(ZRV2_vector_2d& out) {
  // The order matters: a held point leaves no choice, held lines restrict the centre to
  // themselves, and only without any anchor may the centre be picked freely.
  if (anchor_point != nullptr) {
    out = position(anchor_point);
    return out;
  }
  if (anchor_line_1 == nullptr && anchor_line_2 == nullptr) {
    if (ZRV2_g_node* const a = choose_anchor_node()) out = position(a);
    else compute_reference_point(out);
    return out;
  }
  ZRV2_geometry* const l1 = anchor_line_1 != nullptr ? anchor_line_1->geometry_object() : nullptr;
  ZRV2_geometry* const l2 = anchor_line_2 != nullptr ? anchor_line_2->geometry_object() : nullptr;
  if (l1 != nullptr && l2 != nullptr) {
    V crossing;
    // The crossing lies on both held lines, so scaling about it maps each of them onto itself.
    if (l1->intersect_reference_lines(l2, &crossing)) {
      out = crossing;
      return out;
    }
  }
  // The foot of the anchor node on line 1; without a point node the loop's reference point is
  // projected instead.
  V from;
  if (ZRV2_g_node* const a = choose_anchor_node()) from = position(a);
  else compute_reference_point(from);
  if (l1 != nullptr) {
    V q, d;
    l1->line_point(q, 1);
    l1->line_direction(d, 1);
    out = foot(from, q, unit(d));
  } else {
    out = from;
  }
  return out;
}

// ---- Solve ----

bool ZRV2_hxb_loop_hub_g_node::solve_by_scaling(int attempt, double* value) {
  bool constraints_failed = false;
  // Each pass measures, scales and measures again, up to pass 3. The caller's attempt number sets
  // the first pass, so starting at 2 skips the preparation done in pass 1, and starting above 3
  // returns false at once.
  for (int k = attempt; k <= 3; ++k) {
    if (edges_1.empty()) return false;
    const ZRV2_hxb_loop_run whole{edges_1.front(), edges_1.back()};
    if (k == 1) {
      follow_anchor(whole, anchor_point);
      inflate_collapsed_run(whole, anchor_point);
    }
    // Without a loop copy builder (none could be built) the loop is solved on its own nodes; a builder
    // that would not activate holds stale copies, and nothing sound can be written back from them.
    if (loop_copy_builder != nullptr && !zrv2_hub_activate_and_write_back(loop_copy_builder)) return false;
    const double t = target_value();
    double v = sum_edge_values(1);
    const double tau = size_tolerance();
    // Rejects a zero or tiny sum before it is used as a divisor, and a negative area sum along
    // with it.
    if (v < tau) return false;
    if (is_area() && t / v < 0.0) return false;
    // Area grows with the square of the scale, length in proportion. Going from 100 to 400 needs
    // factor 2 for an area but factor 4 for a length.
    const double factor = is_area() ? std::sqrt(t / v) : t / v;
    V centre;
    scale_centre(centre);
    if (!scale_loop_about(centre, factor)) return false;
    v = sum_edge_values(1);
    constraints_failed = false;
    if (std::fabs(v - t) < linear_resolution()) {
      // Reaching the target value is not enough, because scaling can break constraints on the
      // loop. A pass that fails here goes on to the next one, and in pass 3 it also rules out the
      // looser test below.
      if (constraints_satisfied()) {
        if (value != nullptr) *value = v;
        return true;
      }
      constraints_failed = true;
    }
    if (k == 3) {
      // In the last pass an area may also match by its square root, which compares lengths with a
      // length tolerance. An area of 10000.1 against 10000 differs by 0.1, but the roots differ by
      // only about 0.0005.
      if (is_area() && std::fabs(std::sqrt(std::fabs(v)) - std::sqrt(std::fabs(t))) < linear_resolution() &&
          !constraints_failed && constraints_satisfied()) {
        if (value != nullptr) *value = v;
        return true;
      }
      return false;
    }
  }
  return false;
}

bool ZRV2_hxb_loop_hub_g_node::scale_loop_about(const ZRV2_vector_2d& point, double factor) {
  if (edges_1.empty()) return false;
  ZRV2_transform_2d t;
  t.set_identity();
  t.scale_about(point, factor);
  ZRV2_stack<ZRV2_g_node> keep;
  // The anchors are excluded from the move. They lie on the centre or pass through it, so the
  // scaling would map them onto themselves anyway.
  for (ZRV2_g_node* g : {anchor_point, anchor_line_1, anchor_line_2})
    if (g != nullptr) keep.push(g);
  return transform_run(ZRV2_hxb_loop_run{edges_1.front(), edges_1.back()}, t, keep);
}

bool ZRV2_hxb_loop_hub_g_node::transform_run(const ZRV2_hxb_loop_run& run, const ZRV2_transform_2d& transform,
                                             ZRV2_stack<ZRV2_g_node>& keep) {
  // Neighbouring edges can share a corner node, so each node is marked once handled. Without the
  // marks a shared corner would be scaled twice, by 4 instead of 2 for factor 2. Marking the keep
  // nodes in advance makes them stay where they are.
  ZRV2_auto_reset_flag done(this);
  for (std::size_t i = 0; i < keep.count(); ++i) done.mark(keep.at(i));
  auto move = [&](ZRV2_g_node* g) {
    if (g == nullptr || done.is_marked(g)) return;
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->apply_adjusted_transform(transform, 0);
    done.mark(g);
  };
  for (ZRV2_hxb_loop_edge* e = run.first; e != nullptr; e = e->next) {
    move(e->start_point());
    ZRV2_g_node* const curve = e->curve();
    if (curve != nullptr && !done.is_marked(curve)) {
      // A curve with a dependent shape is not transformed directly. Its dependent nodes are moved
      // first, except rho variables, and the curve is then refreshed, so the refresh must come
      // after the whole group. Going through move() spares nodes that an earlier edge has already
      // scaled.
      if (curve->has_dependent_shape()) {
        ZRV2_stack<ZRV2_g_node> group;
        curve->collect_dependent_nodes(group, 0);
        for (std::size_t i = 0; i < group.count(); ++i)
          if (group.at(i)->is_rho_variable() == 0) move(group.at(i));
        curve->refresh_from_application(1, 0);
      } else if (ZRV2_geometry* const geometry = curve->geometry_object()) {
        geometry->apply_adjusted_transform(transform, 0);
      }
      done.mark(curve);
    }
    move(e->end_point());
    // The run ends at its last edge, not at a null next, since in a closed loop next leads round
    // to the first edge again.
    if (e == run.last) break;
  }
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::scale_run_from_end(const ZRV2_hxb_loop_run& run, double factor) {
  if (edges_1.empty() || run.first == nullptr || run.last == nullptr) return false;
  // The fixed point is the end of the run that faces the rest of the loop: a run starting at the
  // loop's first edge keeps its far end, one finishing at the last edge keeps its start. A run
  // touching neither is refused. For a run spanning the whole loop the first test decides.
  ZRV2_g_node* fixed_end = nullptr;
  if (run.first == edges_1.front()) fixed_end = run.last->end_point();
  else if (run.last == edges_1.back()) fixed_end = run.first->start_point();
  if (fixed_end == nullptr) return false;
  ZRV2_transform_2d t;
  t.set_identity();
  t.scale_about(position(fixed_end), factor);
  ZRV2_stack<ZRV2_g_node> keep;
  keep.push(fixed_end);
  return transform_run(run, t, keep);
}

bool ZRV2_hxb_loop_hub_g_node::scale_runs_from_end(const std::vector<ZRV2_hxb_loop_run>& runs, double factor) {
  bool all = true;
  // The call stands before && so that every run is scaled even after one has failed.
  for (const ZRV2_hxb_loop_run& run : runs) all = scale_run_from_end(run, factor) && all;
  return all;
}
