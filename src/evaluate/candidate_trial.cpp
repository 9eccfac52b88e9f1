// The candidate trial inside one dimension system: the alternative configurations, the temporary
// candidate node, its measurement in the solved and an alternative configuration, and the answer.
// A trial leaves the model as it found it: the candidate is erased and solve phase 0 restored; only
// the alternative configurations (in their own transform records) stay for the next check.

#include <algorithm>
#include <cmath>

#include "nodes/node_reads.h"
#include "prune/midpoint_star.h"
#include "evaluate/candidate_checks.h"
#include "evaluate/dimension_system.h"
#include "nodes/constraints/arc_length_d_node.h"
#include "evaluate/post_solve.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/spline.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/measure.h"
#include "geometry/queries/owner_queries.h"
#include "geometry/queries/valid_kinds.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/normal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"
#include "splines/spline_g_node.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kCheckTimerLevel = 1;
constexpr int kArcLength = 31;
constexpr int kOptionWordAutoconV49 = ZRV2_option_table::AUTOCON_V49;

using zrv2_node_reads::geometry_of;

using zrv2_node_reads::is_line;

// The DISTANCE between the geometries of two nodes; false when it cannot be measured.
bool measure_distance(ZRV2_g_node* a, ZRV2_g_node* b, double* out) {
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_geometry* const gb = geometry_of(b);
  if (ga == nullptr || gb == nullptr) return false;
  int failed = 0;
  *out = ga->measure_dimension(gb, DISTANCE, nullptr, &failed);
  return failed == 0 && std::isfinite(*out);
}

// The geometries a trial measures: the two ends and, by kind, the axis, the midpoint, the second
// pair or the length node.
struct trial_nodes {
  ZRV2_g_node* g[4] = {nullptr, nullptr, nullptr, nullptr};
};

// x, p, q of one configuration as the kind measures them; false when a measurement fails.
bool measure_values(ZRV2_d_node* d, const trial_nodes& n, zrv2_candidate_values* v) {
  // Each && stops at the first failed measurement and leaves the later fields at 0. For SYMMETRIC,
  // x joins the two ends while p and q run from each end to the axis; for MIDPOINT, x and p run
  // from each end to the midpoint.
  switch (d->kind) {
    case SYMMETRIC:
      return measure_distance(n.g[0], n.g[1], &v->x) && measure_distance(n.g[0], n.g[2], &v->p) &&
             measure_distance(n.g[1], n.g[2], &v->q);
    case EQUAL_DISTANCE:
      return measure_distance(n.g[0], n.g[1], &v->x) && measure_distance(n.g[2], n.g[3], &v->p);
    case MIDPOINT:
      return measure_distance(n.g[0], n.g[2], &v->x) && measure_distance(n.g[1], n.g[2], &v->p);
    default:
      return d->measured_value(&v->x) != 0;
  }
}

// Curves keep shape data of their own, so this has to follow a switch to an alternative's phase
// before its values are measured, and again after the return to phase 0. Empty slots are skipped
// by the callee.
void refresh_shapes(const trial_nodes& n) {
  for (ZRV2_g_node* g : n.g) zrv2_refresh_curve_shape(g);
}

// The trial flag of the solve state for the life of the guard (when `active`).
class scoped_trial_flag {
 public:
  scoped_trial_flag(ZRV2_solve_state& state, bool active) : state_(state), saved_(state.trial_flag) {
    if (active) state_.trial_flag = 1;
  }
  ~scoped_trial_flag() { state_.trial_flag = saved_; }
  scoped_trial_flag(const scoped_trial_flag&) = delete;
  scoped_trial_flag& operator=(const scoped_trial_flag&) = delete;

 private:
  ZRV2_solve_state& state_;
  int saved_;
};

// Solve phase 0 at the end of a trial, also when it is left early.
class phase_zero_at_end {
 public:
  explicit phase_zero_at_end(ZRV2_idimension_system* system) : system_(system) {}
  // Runs after the return value has been worked out, so an answer that still measures geometry
  // does so in the phase set last. The system must outlive the guard.
  ~phase_zero_at_end() { system_->set_solve_phase(0); }
  phase_zero_at_end(const phase_zero_at_end&) = delete;
  phase_zero_at_end& operator=(const phase_zero_at_end&) = delete;

 private:
  ZRV2_idimension_system* system_;
};

// Every given node holds level 2 in its first, third and fourth per-mode level words.
bool all_at_level_2(ZRV2_g_node* const* nodes, int count) {
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const g = nodes[i];
    if (g == nullptr) continue;
    if (g->mode_level(0) != 2 || g->mode_level(2) != 2 || g->mode_level(3) != 2) return false;
  }
  return true;
}

// A POINT held by exactly one other active constraint that ends on a LINE, without curve functions.
bool pivots_on_line(ZRV2_g_node* point) {
  // Two links with one active mean the other constraint plus the candidate itself, whose ends
  // check() has deactivated. The test therefore fits only a running trial, before the candidate is
  // erased.
  ZRV2_h_node_list* const links = point->end_links;
  if (links == nullptr || links->count() != 2 || links->active_count != 1) return false;
  if (point->has_curve_function_list()) return false;
  // The active link is expected at the head of the list; an inactive head gives false and no
  // search is made.
  ZRV2_ap_node* const active = static_cast<ZRV2_ap_node*>(links->head);
  if (active == nullptr || !active->is_active()) return false;
  ZRV2_v_node* const v = active->node();
  ZRV2_d_node* const other = v != nullptr ? v->to_d_node() : nullptr;
  return other != nullptr && is_line(other->other_end(point));
}

bool is_pivoting_line(ZRV2_g_node* g) { return is_line(g) && (g->flags & ZRV2_g_node::kPivotingLineFlag) != 0; }

// The value holder a candidate node takes over: a copy of the caller's (the caller keeps its own).
ZRV2_dimension* holder_copy(ZRV2_dimension* dimension) { return dimension != nullptr ? dimension->clone() : nullptr; }

// The candidate's erasure is not reported: its application pointer goes first.
void erase_candidate(ZRV2_v_node* node) {
  if (ZRV2_dimension_data* const data = node->dimension_data()) data->set_owner_handle(nullptr);
  node->erase();
}

}  // namespace

bool zrv2_candidate_value_changed(int kind, const zrv2_candidate_values& base, const zrv2_candidate_values& now,
                                  double linear, double angular) {
  switch (kind) {
    case ANGLE:
    case PARALLEL:
    case PERPENDICULAR: {
      // A jump of a full turn gives d = 2*pi, so the second difference is 0 and nothing has
      // changed. Half a turn gives d = pi, far from both 0 and 2*pi, and counts as a change.
      const double d = std::fabs(base.x - now.x);
      return d > angular && std::fabs(d - zrv2_numeric::kTwoPi) > angular;
    }
    case SYMMETRIC:
      // The distances must differ in one of the configurations and something must have moved. With
      // linear 0.01, p = q = 5 going to p = q = 6 moves but stays symmetric, so it counts as
      // unchanged; going to p = 6, q = 4 counts as changed. Unequal distances that stay put, with
      // x also the same, count as unchanged.
      return (std::fabs(base.p - base.q) > linear || std::fabs(now.p - now.q) > linear) &&
             (std::fabs(base.x - now.x) > linear || std::fabs(base.p - now.p) > linear ||
              std::fabs(base.q - now.q) > linear);
    case EQUAL_DISTANCE:
    case MIDPOINT:
      // Here x and p are the two compared distances. With 4 and 7 in both configurations they
      // differ but neither moves: no change. When 4 and 7 become 5 and 7 it is a change, since one
      // of them can still move.
      return (std::fabs(base.p - base.x) > linear || std::fabs(now.p - now.x) > linear) &&
             (std::fabs(base.x - now.x) > linear || std::fabs(base.p - now.p) > linear);
    default:
      return std::fabs(base.x - now.x) > linear;
  }
}

// ---- Trials ----

int ZRV2_idimension_system::try_candidate(ZRV2_d_node* d) {
  if (d == nullptr) return ZRV_CHECK_UNKNOWN;
  ZRV2_manager_globals* const ctx = context();
  ZRV2_solve_state& state = statistics.solve_state;
  const int k = d->kind;
  trial_nodes n;
  n.g[0] = d->first_end_node();
  n.g[1] = d->second_end_node();
  switch (k) {
    case SYMMETRIC:
      if (d->as_symmetric_d_node() != nullptr) n.g[2] = static_cast<ZRV2_symmetric_d_node*>(d)->axis;
      break;
    case MIDPOINT:
      n.g[2] = d->get_midpoint_node();
      break;
    case EQUAL_DISTANCE:
      n.g[2] = d->get_equal_first_node();
      n.g[3] = d->get_equal_second_node();
      break;
    case kArcLength:
      n.g[2] = d->get_arc_length_node();
      break;
    default:
      break;
  }
  const bool two_lines = is_line(n.g[0]) && is_line(n.g[1]);
  // Coincident lines are measured by their own kind but compared as an angle, so the angular
  // tolerance and the full-turn rule apply; k itself stays COINCIDENT for the answer at the end.
  const int u = k == COINCIDENT && two_lines ? ANGLE : k;
  if (!zrv2_ready_for_check(n.g[0]) || !zrv2_ready_for_check(n.g[1])) return ZRV_CHECK_NOT_EVALUATED;
  const bool autoconstraining = evaluation_kind == kEvaluationAutoconstrain;
  const bool automatic = autoconstraining || evaluation_kind == kEvaluationAutodimension;
  // Made after the early returns above, which have not touched the phase; from here on each way
  // out goes back to phase 0.
  phase_zero_at_end restore(this);

  // The solved configuration.
  set_solve_phase(autoconstraining ? 1 : 0);
  zrv2_candidate_values base;
  if (!measure_values(d, n, &base)) return ZRV_CHECK_UNKNOWN;

  // The first alternative, computed when due.
  set_solve_phase(2);
  if (first_alternative_due != 0) {
    // Cleared before the computation, so later candidates read the stored alternative instead of
    // jiggling the geometry again until the flag is raised anew. The statuses of the two ends are
    // read afresh once the computation is done.
    first_alternative_due = 0;
    set_solve_phase(5);
    compute_first_alternative(1);
    if (!zrv2_ready_for_check(n.g[0]) || !zrv2_ready_for_check(n.g[1])) return ZRV_CHECK_NOT_EVALUATED;
    set_solve_phase(6);
  } else if (!autoconstraining) {
    set_solve_phase(6);
  }
  refresh_shapes(n);
  zrv2_candidate_values first;
  // The result is only kept here: phase 0 and its curve shapes are brought back first, and a
  // failure is answered after that.
  const bool first_measured = measure_values(d, n, &first);
  {
    scoped_trial_flag trial(state, !automatic);
    set_solve_phase(0);
    refresh_shapes(n);
  }
  if (!first_measured) return ZRV_CHECK_UNKNOWN;

  // Tolerances: tighter for geometry that every mode placed at level 2.
  const double linear_resolution = zrv2_linear_resolution(ctx);
  const double angular_resolution = zrv2_angular_resolution(ctx);
  const double relative = zrv2_relative_tolerance(ctx);
  double t = linear_resolution;
  double a = angular_resolution;
  // With an angular resolution of 1e-6, a relative tolerance of 1e-10 and a size tolerance of
  // 1e-9, a becomes min(1e-6, 1e-7) = 1e-7 and t becomes max(1e-8, 1e-7) = 1e-7. So a is also the
  // floor of the linear tolerance.
  if (all_at_level_2(n.g, 4)) {
    a = std::min(angular_resolution, 1000.0 * relative);
    t = std::max(10.0 * state.size_tolerance, a);
  }
  bool changed = zrv2_candidate_value_changed(u, base, first, t, a);

  // Automatic constraining without the older behaviour also compares the configuration it prepared.
  if (autoconstraining && zrv2_option(ctx, kOptionWordAutoconV49) == ZRV_OP_AUTOCON_V49_OFF) {
    set_solve_phase(7);
    refresh_shapes(n);
    zrv2_candidate_values prepared;
    const bool measured = measure_values(d, n, &prepared);
    set_solve_phase(0);
    refresh_shapes(n);
    // A failed measurement here gives UNKNOWN even if the first alternative already showed a
    // change; phase 0 is back before the return.
    if (!measured) return ZRV_CHECK_UNKNOWN;
    changed = changed || zrv2_candidate_value_changed(u, base, prepared, t, a);
  }

  // The second alternative, when the manager prepared it.
  if (!changed && second_alternative_due == 0 && !automatic) {
    set_solve_phase(9);
    refresh_shapes(n);
    zrv2_candidate_values second;
    const bool measured = measure_values(d, n, &second);
    {
      scoped_trial_flag trial(state, true);
      set_solve_phase(0);
      refresh_shapes(n);
    }
    if (!measured) return ZRV_CHECK_UNKNOWN;
    changed = zrv2_candidate_value_changed(u, base, second, t, a);
  }

  if (k == COINCIDENT && two_lines) {
    // Two coincident lines never get POSSIBLE. If their angle varies the answer is UNKNOWN; if it
    // is held, lines that are parallel in the phase 0 configuration are still UNKNOWN, while a
    // held angle that is not parallel rules the coincidence out. The full angular resolution is
    // used, not the tightened one.
    if (changed) return ZRV_CHECK_UNKNOWN;
    ZRV2_geometry* const g1 = geometry_of(n.g[0]);
    return g1 != nullptr && g1->is_parallel_to(geometry_of(n.g[1]), angular_resolution) ? ZRV_CHECK_UNKNOWN
                                                                                        : ZRV_CHECK_NOT_POSSIBLE;
  }
  if (changed) return ZRV_CHECK_POSSIBLE;
  // An unchanged distance is not yet a refusal: two points without a containing set, one of them
  // pivoting on a line, can still get POSSIBLE. This must run while the candidate's inactive links
  // exist, as pivots_on_line counts them.
  if (k == DISTANCE && n.g[0] != nullptr && n.g[1] != nullptr && n.g[0]->kind() == kGKindPoint &&
      n.g[1]->kind() == kGKindPoint && n.g[0]->containing_set(0) == nullptr && n.g[1]->containing_set(0) == nullptr &&
      d->distance_reference(nullptr, nullptr) == 0 && (pivots_on_line(n.g[0]) || pivots_on_line(n.g[1])))
    return ZRV_CHECK_POSSIBLE;
  if ((k == ANGLE || k == PARALLEL || k == PERPENDICULAR) && two_lines &&
      d->distance_reference(nullptr, nullptr) == 0 && is_pivoting_line(n.g[0]) && is_pivoting_line(n.g[1]))
    return ZRV_CHECK_POSSIBLE;
  return ZRV_CHECK_NOT_POSSIBLE;
}

int ZRV2_idimension_system::try_candidate_size(ZRV2_r_node* r) {
  if (r == nullptr) return ZRV_CHECK_UNKNOWN;
  ZRV2_manager_globals* const ctx = context();
  ZRV2_g_node* const g = r->end_geometry_node();
  ZRV2_geometry* const geometry = geometry_of(g);
  if (geometry == nullptr) return ZRV_CHECK_UNKNOWN;
  int kind = -1;
  r->value_and_kind(&kind, nullptr);
  const bool autoconstraining = evaluation_kind == kEvaluationAutoconstrain;
  phase_zero_at_end restore(this);

  set_solve_phase(autoconstraining ? 1 : 0);
  double s0 = 0.0;
  if (zrv2_measure_size(kind, s0, geometry) == 0) return ZRV_CHECK_UNKNOWN;
  set_solve_phase(2);
  if (first_alternative_due != 0) {
    first_alternative_due = 0;
    set_solve_phase(5);
    compute_first_alternative(1);
    set_solve_phase(6);
  } else if (!autoconstraining) {
    set_solve_phase(6);
  }
  // Tested after the alternative may have been computed, and by the order of the status values:
  // whatever does not lie above RESOLVED is refused before the second measurement.
  if (g->status <= RESOLVED) return ZRV_CHECK_NOT_POSSIBLE;
  double s1 = 0.0;
  if (zrv2_measure_size(kind, s1, geometry) == 0) return ZRV_CHECK_UNKNOWN;
  const double linear = zrv2_linear_resolution(ctx);
  ZRV2_g_node* const nodes[1] = {g};
  // The level rule is that of try_candidate, but the tight tolerance is 10 times the size
  // tolerance with no angular floor. With a tolerance of 1e-6, sizes of 5 and 5.2 give POSSIBLE, 5
  // and 5 give NOT_POSSIBLE.
  const double tolerance = all_at_level_2(nodes, 1) ? 10.0 * statistics.solve_state.size_tolerance : linear;
  return std::fabs(s0 - s1) > tolerance ? ZRV_CHECK_POSSIBLE : ZRV_CHECK_NOT_POSSIBLE;
}

// ---- Candidate construction ----

int ZRV2_idimension_system::check(ZRV2_dimension* dimension, int kind, ZRV2_g_node* g, void* pointer) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::check", kCheckTimerLevel, false);
  if (g == nullptr) return ZRV_CHECK_UNKNOWN;
  // The node joins the system's internal list for the length of the trial, so no return may come
  // between here and erase_candidate.
  auto* const r = new ZRV2_r_node(holder_copy(dimension), g, &internal_r_list, kind, pointer);
  // A candidate with an active link would count among the constraints that hold the geometry, and
  // the trial would no longer show how it moves without the candidate.
  if (r->end_link != nullptr) r->end_link->deactivate();
  const int answer = try_candidate_size(r);
  erase_candidate(r);
  return answer;
}

int ZRV2_idimension_system::check(ZRV2_dimension* dimension, int kind, ZRV2_g_node* g1, ZRV2_g_node* g2,
                                  void* pointer) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::check", kCheckTimerLevel, false);
  if (g1 == nullptr || g2 == nullptr) return ZRV_CHECK_UNKNOWN;
  ZRV2_d_node* const d = kind == NORMAL
                             ? new ZRV2_normal_d_node(holder_copy(dimension), g1, g2, &internal_d_list, pointer, 0)
                             : new ZRV2_d_node(holder_copy(dimension), g1, g2, &internal_d_list, kind, pointer, 0);
  d->prepare_for_resolution();
  // pivots_on_line depends on this: with the ends left active, a point's active count would not be
  // the 1 it looks for.
  d->deactivate_ends();
  d->refresh_dimension_data(1);
  const int answer = try_candidate(d);
  erase_candidate(d);
  return answer;
}

int ZRV2_idimension_system::check(ZRV2_dimension* dimension, int kind, ZRV2_g_node* g1, ZRV2_g_node* g2,
                                  ZRV2_g_node* g3, void* pointer) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::check", kCheckTimerLevel, false);
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr) return ZRV_CHECK_UNKNOWN;
  // An arc-length candidate (two points, then the circle).
  if (kind == ARC_LENGTH) {
    auto* const arc = new ZRV2_arc_length_d_node(holder_copy(dimension), g1, g2, g3, &internal_d_list, pointer);
    arc->deactivate_ends();
    const int answer = try_candidate(arc);
    erase_candidate(arc);
    return answer;
  }
  if (kind == MIDPOINT) {
    // The two ends, then the midpoint geometry.
    auto* const m = new ZRV2_midpoint_d_node(holder_copy(dimension), g1, g2, g3, &internal_d_list, pointer, 0);
    m->deactivate_ends();
    const int answer = try_candidate(m);
    erase_candidate(m);
    return answer;
  }
  // Three geometries mean an arc length only for that kind: another kind cannot be tried this way.
  if (kind != SYMMETRIC) return ZRV_CHECK_UNKNOWN;
  auto* const d = new ZRV2_symmetric_d_node(holder_copy(dimension), g1, g2, g3, &internal_d_list, pointer, 0);
  d->deactivate_ends();
  const int answer = try_candidate(d);
  erase_candidate(d);
  return answer;
}

int ZRV2_idimension_system::check(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4, void* pointer) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::check", kCheckTimerLevel, false);
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr || g4 == nullptr) return ZRV_CHECK_UNKNOWN;
  // A distance from a node to itself leaves nothing to compare. check_candidate answers this case
  // NOT_POSSIBLE before it gets here; calls that come by another way get UNKNOWN.
  if (g1 == g2 || g3 == g4) return ZRV_CHECK_UNKNOWN;
  auto* const d = new ZRV2_equal_distance_d_node(g1, g2, g3, g4, &internal_d_list, pointer, 0);
  d->deactivate_ends();
  const int answer = try_candidate(d);
  erase_candidate(d);
  return answer;
}

int ZRV2_idimension_system::check(int kind, ZRV2_dimension* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2,
                                  ZRV2_g_node* g3, ZRV2_g_node* g4) {
  // The first null decides the form, and the geometries after it are ignored: with g2 null and g3
  // given, this is a one-geometry check. With four geometries kind and dimension are dropped,
  // since that form builds an equal distance only.
  if (g2 == nullptr) return check(dimension, kind, g1, nullptr);
  if (g3 == nullptr) return check(dimension, kind, g1, g2, nullptr);
  if (g4 == nullptr) return check(dimension, kind, g1, g2, g3, nullptr);
  return check(g1, g2, g3, g4, nullptr);
}

// ---- The system's own checks ----

namespace {

int kind_of(ZRV2_idimension_system* system, void* pointer, ZRV2_dimension* dimension) {
  // The application pointer wins over the holder's own kind. With neither, -1 comes back, which
  // the callers turn into UNKNOWN.
  if (pointer != nullptr) return zrv2_dispatch_dimension_type(pointer, 0, system->context());
  return dimension != nullptr ? dimension->kind : -1;
}

// The quick rules, then the kind's validity for the geometries; 0 to go on.
int system_rules(ZRV2_idimension_system* system, int* kind, ZRV2_dimension* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2,
                 ZRV2_g_node* g3, ZRV2_g_node* g4) {
  // The quick rules may rewrite *kind, so the validity test below sees the new kind: two
  // coincident lines of one direction class are validated as a DISTANCE.
  const int quick = zrv2_check_quick_rules(system->manager, kind, dimension,
                                           system->evaluation_kind == kEvaluationAutoconstrain ? 1 : 0, g1, g2, g3, g4);
  if (quick != 0) return quick;
  int valid = 0;
  if (g3 == nullptr) valid = zrv2_dimension_kind_valid(*kind, geometry_of(g1), geometry_of(g2));
  else if (g4 == nullptr)
    valid = zrv2_three_geometry_kind_valid(*kind, geometry_of(g1), geometry_of(g2), geometry_of(g3));
  else valid = zrv2_equal_distance_valid(*kind, geometry_of(g1), geometry_of(g2), geometry_of(g3), geometry_of(g4));
  return valid != 0 ? 0 : ZRV_CHECK_UNKNOWN;
}

}  // namespace

int ZRV2_idimension_system::check_candidate(void* pointer, ZRV2_dimension* dimension, ZRV2_g_node* g1) {
  if (g1 == nullptr) return ZRV_CHECK_UNKNOWN;
  const int kind = kind_of(this, pointer, dimension);
  if (kind < 0) return ZRV_CHECK_UNKNOWN;
  if (cache_state != 1) return ZRV_CHECK_NOT_EVALUATED;
  if (g1->status <= RESOLVED) return ZRV_CHECK_NOT_EVALUATED;
  // With statuses up to RESOLVED turned away above and WELL_DEF here, UNDER_DEF is the only one of
  // the statuses zrv2_ready_for_check accepts that goes on.
  if (g1->status == WELL_DEF) return ZRV_CHECK_NOT_POSSIBLE;
  if (!zrv2_is_internal_kind(g1->kind()) && g1->fixity == kFixityFixed) return ZRV_CHECK_NOT_POSSIBLE;
  if (zrv2_dimension_kind_valid(kind, geometry_of(g1), nullptr) == 0) return ZRV_CHECK_UNKNOWN;
  return check(dimension, kind, g1, pointer);
}

int ZRV2_idimension_system::check_candidate(void* pointer, ZRV2_dimension* dimension, ZRV2_g_node* g1,
                                            ZRV2_g_node* g2) {
  if (g1 == nullptr || g2 == nullptr) return ZRV_CHECK_UNKNOWN;
  // Not const: system_rules may turn COINCIDENT into DISTANCE, and check() must build the node
  // with the changed kind. try_candidate then compares by the linear tolerance instead of as an
  // angle.
  int kind = kind_of(this, pointer, dimension);
  if (kind < 0) return ZRV_CHECK_UNKNOWN;
  if (const int rule = system_rules(this, &kind, dimension, g1, g2, nullptr, nullptr); rule != 0) return rule;
  return check(dimension, kind, g1, g2, pointer);
}

int ZRV2_idimension_system::check_candidate(void* pointer, ZRV2_dimension* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2,
                                            ZRV2_g_node* g3) {
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr) return ZRV_CHECK_UNKNOWN;
  int kind = kind_of(this, pointer, dimension);
  if (kind < 0) return ZRV_CHECK_UNKNOWN;
  if (g3 == g1 || g3 == g2 || (kind != SYMMETRIC && kind != MIDPOINT)) return ZRV_CHECK_NOT_POSSIBLE;
  if (const int rule = system_rules(this, &kind, dimension, g1, g2, g3, nullptr); rule != 0) return rule;
  return check(dimension, kind, g1, g2, g3, pointer);
}

int ZRV2_idimension_system::check_candidate(void* pointer, ZRV2_dimension* dimension, ZRV2_g_node* g1, ZRV2_g_node* g2,
                                            ZRV2_g_node* g3, ZRV2_g_node* g4) {
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr || g4 == nullptr) return ZRV_CHECK_UNKNOWN;
  int kind = kind_of(this, pointer, dimension);
  if (kind < 0) return ZRV_CHECK_UNKNOWN;
  if (g1 == g2 || g3 == g4 || kind != EQUAL_DISTANCE) return ZRV_CHECK_NOT_POSSIBLE;
  if (const int rule = system_rules(this, &kind, dimension, g1, g2, g3, g4); rule != 0) return rule;
  return check(g1, g2, g3, g4, pointer);
}

// ---- Alternative configurations ----

namespace {

constexpr int kSecondaryPeriod = 11;  // period of the second alternative's jiggle counter

// Jiggles the resolved geometry, carries the unresolved geometry along and recomputes the positions.
void compute_alternative(ZRV2_idimension_system* system) {
  system->sort_lists_for_compute(0);
  system->jiggle_resolved(1.0, nullptr);
  system->transform_unresolved(1.0);
  system->compute_resolved(1, 0, 0);
}

}  // namespace

// The trials call this in phase 5 and read the result in phase 6. When with_curves is 0 the method
// stops after the positions and does not update parametric dependants or refresh spline and conic
// data.
int ZRV2_idimension_system::compute_first_alternative(int with_curves) {
  compute_alternative(this);
  if (with_curves == 0) return 1;
  ZRV2_solve_state& state = statistics.solve_state;
  ZRV2_scoped_phase phase(0, &state, 1);
  const bool trial = evaluation_kind != kEvaluationAutodimension && evaluation_kind != kEvaluationAutoconstrain;
  if (trial) state.trial_flag = 1;
  update_parametric_dependants(0);
  if (statistics.splines > 0 || statistics.conics > 0) refresh_curve_data(0, 1);
  // The flag is cleared outright, not put back to an earlier value, so a flag raised by a caller
  // does not survive this point. It stays up through refresh_curve_data here, unlike in the second
  // alternative.
  state.trial_flag = 0;
  return 1;
}

int ZRV2_idimension_system::compute_second_alternative() {
  // Raised for the whole computation and lowered at the end, so that the jiggle draws on the
  // secondary counter; any new way out has to lower it too.
  use_secondary_counter = 1;
  ZRV2_cyclic_counter* const counter = secondary_jiggle_counter();
  zrv2_cycle_counter_set(*counter, kSecondaryPeriod);
  // Step 25 starts the counter at 25 % 11 = 3. Step 22 gives 0, which is replaced by 1, so the
  // counter is not restarted at 0.
  const int start = jiggle_step % kSecondaryPeriod;
  zrv2_cycle_counter_restart(*counter, start != 0 ? start : 1);
  compute_alternative(this);
  {
    ZRV2_solve_state& state = statistics.solve_state;
    ZRV2_scoped_phase phase(0, &state, 1);
    const bool trial = evaluation_kind != kEvaluationAutodimension && evaluation_kind != kEvaluationAutoconstrain;
    if (trial) state.trial_flag = 1;
    update_parametric_dependants(0);
    state.trial_flag = 0;
    if (statistics.splines > 0 || statistics.conics > 0) refresh_curve_data(0, 1);
    // Spline nodes that stand for themselves take their control data from their nodes again.
    if (statistics.splines > 0) {
      const auto refresh = [](ZRV2_g_node* g) {
        if (g->get_original() != g) return;
        if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g)) spline->load_control_points_from_nodes(1);
      };
      unknown_list.for_each_deep(refresh);
      resolved_list.for_each_deep(refresh);
      unresolved_list.for_each_deep(refresh);
    }
  }
  use_secondary_counter = 0;
  return 1;
}

// A seed of 5 with 8 resolved nodes stores 5, reports 8 through count when that is not null, and
// returns 13. The stored step later sets where the second alternative's counter starts.
int ZRV2_idimension_system::set_jiggle_step(int seed, int* count) {
  jiggle_step = seed;
  const int resolved = resolved_list.count();
  if (count != nullptr) *count = resolved;
  return seed + resolved;
}

// ---- Curve shapes ----

void zrv2_refresh_curve_shape(ZRV2_g_node* node) {
  if (node == nullptr) return;
  auto is_curve_kind = [](int kind) { return kind >= kGKindParametric && kind <= kGKindConic; };
  // An offset curve is refreshed through the curve at its root. Nodes that lead to no parametric,
  // spline or conic curve return here unchanged, so the trials can pass their points and lines
  // too.
  ZRV2_g_node* curve = node->get_offset_root();
  if (curve == nullptr || !is_curve_kind(curve->kind())) return;
  if (!curve->has_dependent_shape()) {
    ZRV2_g_node* found = nullptr;
    // When the root has no dependent shape, the first attached node that has one supplies the
    // curve instead. The nodes searched are those attached to the node passed in, not to its root,
    // and the search ends at the first null.
    for (int i = 0; ZRV2_g_node* attached = node->attached_node(i); ++i) {
      if (attached->has_dependent_shape()) {
        found = attached->get_offset_root();
        break;
      }
    }
    if (found == nullptr) return;
    curve = found;
  }
  ZRV2_geometry* const geometry = curve->geometry_object();
  if (geometry == nullptr) return;
  switch (curve->kind()) {
    case kGKindSpline: {
      // The snapshot is restored on the original's geometry, not on a copy's; the curve's own
      // geometry serves only when there is no original. The transforms are reset after the
      // snapshot is back.
      ZRV2_g_node* const original = curve->get_original();
      ZRV2_geometry* const target = original != nullptr ? original->geometry_object() : geometry;
      if (ZRV2_spline* const spline = target != nullptr ? target->as_spline() : nullptr)
        spline->restore_phase_snapshot();
      if (target != nullptr) target->reset_all_transforms();
      break;
    }
    case kGKindParametric: {
      curve->regenerate(0, 0);
      // Without a context there is no flag pool to mark visited nodes with, so the curve is
      // regenerated but its members are not visited.
      ZRV2_manager_globals* const ctx = curve->MANAGER_GLOBALS_ACCESSOR::context;
      if (ctx == nullptr) break;
      ZRV2_auto_reset_flag visited(&ctx->flag_pool);
      curve->visit_with_members(visited);
      break;
    }
    case kGKindConic: {
      if (auto* const conic = dynamic_cast<ZRV2_conic*>(geometry)) conic->restore_phase_snapshot();
      geometry->reset_all_transforms();
      break;
    }
    default:
      break;
  }
}
