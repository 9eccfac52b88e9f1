// The candidate search of automatic constraining: the geometries of the candidate list are paired,
// each pair is tested at the current positions against the run's tolerances, and a pair that passes
// becomes a proposal on the candidate stack with its weight, priority and sequence number. In
// minimum mode pairs that add nothing are skipped: pairs of one class, pairs of well-defined
// geometry and pairs that the candidate check finds without effect.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "auto/autocon_request.h"
#include "auto/autoconstrain.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/valid_kinds.h"
#include "geometry/curves/spline.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/satisfaction.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kArrayConstrainTo = 0;
constexpr int kArrayPriority = 2;
constexpr int kArrayAxes = 3;
constexpr int kArrayReferencePairs = 4;
constexpr int kArrayEqualPairs = 5;
constexpr int kMaxContacts = 20;

using zrv2_node_reads::geometry_of;

// Members of one set are never paired.
bool same_set(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_g_node* const sa = a->containing_set(0);
  return sa != nullptr && sa == b->containing_set(0);
}

}  // namespace

// A pair that a constraint of the kind could join: two different geometries of no common set whose
// kinds the kind accepts (ordered by kind code); IDENTICAL with a SPLINE only between geometries
// whose own rigidity is 0.
bool zrv2_autocon_pair_valid(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || a == b || same_set(a, b)) return false;
  ZRV2_geometry* ga = geometry_of(a);
  ZRV2_geometry* gb = geometry_of(b);
  if (ga == nullptr || gb == nullptr) return false;
  if (b->kind() < a->kind()) std::swap(ga, gb);
  if (zrv2_autocon_kind_valid(kind, ga, gb) == 0) return false;
  if (kind == IDENTICAL && (a->kind() == kGKindSpline || b->kind() == kGKindSpline) &&
      (a->is_rigidity_0() == 0 || b->is_rigidity_0() == 0))
    return false;
  return true;
}

namespace {

// The geometry a constraint of a joins a to: for a three-geometry constraint (a star of spokes) the
// partner among its first two ends, since the spoke's own other end is the star node.
ZRV2_g_node* partner_of(ZRV2_d_node* d, ZRV2_g_node* a) {
  return d->get_star_node() != nullptr ? d->get_star_other_end(a) : d->other_end(a);
}

// The axis of a SYMMETRIC constraint: the application's node keeps it as its own third end, a spoke
// of the evaluation's star finds it through the star.
ZRV2_g_node* symmetry_axis(ZRV2_d_node* d) { return d->star_end_forward(); }

// A constraint of `kind` among a's constraints for which `match` holds. Walks a's end links once.
template <class Match>
bool any_constraint_of(ZRV2_g_node* a, int kind, Match&& match) {
  ZRV2_h_node_list* const links = a->end_links;
  if (links == nullptr) return false;
  ZRV2_node* node = links->head;
  for (int remaining = links->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(node)->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d != nullptr && d->kind == kind && match(d)) return true;
  }
  return false;
}

// A constraint of `kind` among a's constraints whose other end is b (and, when `axis` is given,
// whose third geometry is the axis).
bool has_constraint_to(ZRV2_g_node* a, int kind, ZRV2_g_node* b, ZRV2_g_node* axis) {
  return any_constraint_of(a, kind, [&](ZRV2_d_node* d) {
    return partner_of(d, a) == b && (axis == nullptr || symmetry_axis(d) == axis);
  });
}

}  // namespace

bool zrv2_autocon_has_symmetric_in_classes(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
  if (a == nullptr || b == nullptr || axis == nullptr || b->identity_class <= 0 || axis->identity_class <= 0)
    return false;
  return any_constraint_of(a, SYMMETRIC, [&](ZRV2_d_node* d) {
    ZRV2_g_node* const other = partner_of(d, a);
    ZRV2_g_node* const about = symmetry_axis(d);
    return other != nullptr && about != nullptr && other->identity_class == b->identity_class &&
           about->identity_class == axis->identity_class;
  });
}

// The constraint the proposal would add is there already: between a and b for the two-geometry
// kinds (IDENTICAL looked up as COINCIDENT, and only between geometries of one kind), a SYMMETRIC of
// a and b about axis c, or the equal distances a-b and c-d in one equality group.
bool zrv2_autocon_constraint_exists(int kind, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  if (a == nullptr || b == nullptr) return false;
  switch (kind) {
    case IDENTICAL:
      return a->kind() == b->kind() && has_constraint_to(a, COINCIDENT, b, nullptr);
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
    case TANGENT:
    case EQUAL_RADIUS:
    case NORMAL:
      return has_constraint_to(a, kind, b, nullptr);
    case SYMMETRIC:
      return c != nullptr && has_constraint_to(a, SYMMETRIC, b, c);
    case EQUAL_DISTANCE:
      return c != nullptr && d != nullptr && zrv2_same_equal_group(a, b, c, d);
    default:
      return false;
  }
}

// The application's weight of a proposal of the run's kind: asked for COINCIDENT, TANGENT and
// NORMAL (two geometries) and SYMMETRIC (with the axis); 0 for every other kind.
double zrv2_autocon_weight(ZRV2_idimension_system* /*system*/, int kind, ZRV2_dimension* holder, ZRV2_g_node* a,
                           ZRV2_g_node* b, ZRV2_g_node* c) {
  switch (kind) {
    case COINCIDENT:
    case TANGENT:
    case NORMAL:
      return holder->report_autocon_weight(a, b, geometry_of(a), geometry_of(b));
    case SYMMETRIC:
      return holder->report_autocon_weight3(a, b, c, geometry_of(a), geometry_of(b), geometry_of(c));
    default:
      return 0.0;
  }
}

// Two curves that touch with the same curvature: TANGENT between two curves whose second
// derivatives at the contact (each at its own parameter) differ by less than the linear
// resolution. Such a touching is not proposed as tangency.
bool zrv2_autocon_curvature_match(int kind, ZRV2_geometry* a, ZRV2_geometry* b, double ta, double tb,
                                  double linear_resolution) {
  if (kind != TANGENT || a == nullptr || b == nullptr) return false;
  if (a->reference_kind() != kReferenceFrameLike || b->reference_kind() != kReferenceFrameLike) return false;
  ZRV2_vector_2d sa;
  ZRV2_vector_2d sb;
  a->evaluate(ta, nullptr, nullptr, &sa, 1, 2);
  b->evaluate(tb, nullptr, nullptr, &sb, 1, 2);
  return std::hypot(sa.x - sb.x, sa.y - sb.y) < linear_resolution;
}

namespace {

bool same_class(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
  switch (kind) {
    case CONCENTRIC:
      return a->location_class != 0 && a->location_class == b->location_class;
    case PARALLEL:
      return a->direction_class != 0 && a->direction_class == b->direction_class;
    case IDENTICAL:
      return a->identity_class > 0 && a->identity_class == b->identity_class;
    case EQUAL_RADIUS:
      return a->radius_class != 0 && a->radius_class == b->radius_class;
    default:
      return false;
  }
}

// The kind's geometric test of a class kind (geometry of a against b).
bool class_test(int kind, ZRV2_geometry* ga, ZRV2_geometry* gb, double linear, double angular) {
  switch (kind) {
    case CONCENTRIC:
      return ga->reference_points_coincide(gb, linear);
    case PARALLEL:
      return ga->is_parallel_to(gb, angular);
    case IDENTICAL:
      return ga->is_identical_to(gb, linear, angular);
    case EQUAL_RADIUS:
      return ga->equal_radii(gb, linear);
    default:
      return false;
  }
}

ZRV2_vector_2d position_of(ZRV2_geometry* g) {
  ZRV2_vector_2d p;
  g->point_position(p, 1);
  return p;
}

}  // namespace

// The spline data of a checked geometry back to its initial snapshot (no-op for other kinds).
void ZRV2_autocon_run::restore_checked_spline(ZRV2_g_node* g) {
  if (g == nullptr || g->kind() != kGKindSpline) return;
  ZRV2_geometry* const geometry = geometry_of(g->get_original());
  ZRV2_spline* const spline = geometry != nullptr ? geometry->as_spline() : nullptr;
  if (spline != nullptr) spline->restore_initial_snapshot();
}

double ZRV2_autocon_run::priority_of(ZRV2_g_node* g) const {
  const int n = request.counts[kArrayPriority];
  for (int i = 0; i < n; ++i)
    if (request.nodes[kArrayPriority][i] == g) return static_cast<double>(n - i);
  return 0.0;
}

void ZRV2_autocon_run::autocon_add_candidate(ZRV2_dimension* holder, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                             ZRV2_g_node* d) {
  std::unique_ptr<ZRV2_dimension> owned(holder);
  const bool four = d != nullptr;
  const bool three = !four && c != nullptr;
  // Minimum mode: a proposal the model cannot feel is dropped; maximum mode: one that exists is.
  if (minimum) {
    const int check_kind = kind == IDENTICAL ? COINCIDENT : kind;
    const int answer = system->check(check_kind, holder, a, b, c, d);
    // The check solves the candidate in the model; a spline it bent is put back as the run found it.
    if (!three && !four) {
      restore_checked_spline(a);
      restore_checked_spline(b);
    }
    if (answer == ZRV_CHECK_NOT_POSSIBLE) return;
  } else if (zrv2_autocon_constraint_exists(kind, a, b, c, d)) {
    return;
  }
  double w = 0.0;
  double priority = 0.0;
  if (!four) {
    const double e = context->angular_resolution;
    const bool class_walk = !v49 && minimum && (kind == COINCIDENT || kind == TANGENT || kind == NORMAL || three);
    const auto ma = class_members.find(a->identity_class);
    const auto mb = class_members.find(b->identity_class);
    if (class_walk && ma != class_members.end() && mb != class_members.end()) {
      // The first pair of class members that the application weighs at 0 or more stands for the
      // proposal; without one the proposal is dropped.
      bool found = false;
      for (ZRV2_g_node* m : ma->second) {
        for (ZRV2_g_node* n : mb->second) {
          if (m == n || !zrv2_autocon_pair_valid(kind == IDENTICAL ? COINCIDENT : kind, m, n)) continue;
          w = zrv2_autocon_weight(system, kind, holder, m, n, c);
          if (w >= 0.0) {
            a = m;
            b = n;
            found = true;
            break;
          }
        }
        if (found) break;
      }
      if (!found) return;
    } else {
      w = zrv2_autocon_weight(system, kind, holder, a, b, c);
    }
    // A weight that is not a finite number would break the deferred order: dropped like a negative one.
    if (!std::isfinite(w) || w < -e) return;
    // The class walk may have replaced the pair: the help points follow the geometries proposed.
    if (!v49 && !three) {
      if (ZRV2_help_point* const hp = holder->help_point_a(); hp != nullptr) holder->set_help_point_a(hp, geometry_of(a));
      if (ZRV2_help_point* const hp = holder->help_point_b(); hp != nullptr) holder->set_help_point_b(hp, geometry_of(b));
    }
    priority = priority_of(a) + priority_of(b) + (three ? priority_of(c) : 0.0);
  }
  auto* const candidate = new ZRV2_autocon_candidate;
  candidate->holder = owned.release();
  candidate->weight = w;
  candidate->priority = priority;
  candidate->a = a;
  candidate->b = b;
  candidate->c = c;
  candidate->d = d;
  // The manager numbers every proposal it ever makes; automatic constraining never resets the count.
  candidate->sequence = system->manager != nullptr ? ++system->manager->autocon_candidate_counter : 0;
  candidates.push_back(candidate);
}

void ZRV2_autocon_run::autocon_contact_candidates(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_geometry* const gb = geometry_of(b);
  const int ka = a->kind();
  const int kb = b->kind();
  if ((ka == kGKindPoint || ka == kGKindLine) && (kb == kGKindPoint || kb == kGKindLine)) {
    // The point (of the lower kind) against the other geometry.
    const double distance = zrv2_distance_point_to_geometry(position_of(ga), gb);
    if (std::isfinite(distance) && request.linear_tolerance > distance)
      autocon_add_candidate(new ZRV2_dimension(kind, 0.0), a, b, nullptr, nullptr);
    return;
  }
  autocon_contact_pairs(a, b, 0);
}

void ZRV2_autocon_run::autocon_normal_candidates(ZRV2_g_node* a, ZRV2_g_node* b) { autocon_contact_pairs(a, b, 1); }

// The contact pairs of two geometries (help parameters on either, at most kMaxContacts), each pair
// with its distance. Without AUTOCON_HELP_POINTS and with two pairs or more only the closest pair
// is proposed; otherwise every pair within the linear tolerance whose curves do not bend alike.
void ZRV2_autocon_run::autocon_contact_pairs(ZRV2_g_node* a, ZRV2_g_node* b, int normal_flag) {
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_geometry* const gb = geometry_of(b);
  const double linear = request.linear_tolerance;
  ZRV2_help_point* first[kMaxContacts] = {};
  ZRV2_help_point* second[kMaxContacts] = {};
  int n = 0;
  {
    // The crossings at right angles are found to the run's tolerances, not the model's resolutions;
    // the check and the weight of each proposal see the model's own again.
    std::optional<ZRV2_resolution_scope> scope;
    if (normal_flag != 0) scope.emplace(context, request.linear_tolerance, request.angular_tolerance);
    n = std::clamp(ga->compute_help_parameters(gb, first, second, kMaxContacts, normal_flag), 0, kMaxContacts);
  }
  const ZRV2_solve_state* const state = &system->statistics.solve_state;
  double gaps[kMaxContacts] = {};
  for (int i = 0; i < n; ++i) {
    gaps[i] = std::nan("");
    if (first[i] == nullptr || second[i] == nullptr) continue;
    ZRV2_vector_2d p;
    ZRV2_vector_2d q;
    first[i]->position(p, state, 1);
    second[i]->position(q, state, 1);
    gaps[i] = std::hypot(p.x - q.x, p.y - q.y);
  }
  const bool closest_only = !help_points && n >= 2;
  int only = -1;
  if (closest_only) {
    for (int i = 0; i < n; ++i)
      if (std::isfinite(gaps[i]) && (only < 0 || gaps[i] < gaps[only])) only = i;
  }
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<ZRV2_help_point> hp_a(first[i]);
    std::unique_ptr<ZRV2_help_point> hp_b(second[i]);
    if (closest_only && i != only) continue;
    if (!(std::isfinite(gaps[i]) && gaps[i] < linear)) continue;
    if (!closest_only && zrv2_autocon_curvature_match(kind, ga, gb, hp_a->parameter(state, 1),
                                                      hp_b->parameter(state, 1), context->linear_resolution))
      continue;
    // The closest pair keeps its help parameters on curves only; every pair proposed on its own keeps
    // them on each geometry that is neither a point nor a line.
    auto keeps = [closest_only](ZRV2_g_node* g, ZRV2_geometry* geometry) {
      return closest_only ? geometry->is_curve() : g->kind() != kGKindPoint && g->kind() != kGKindLine;
    };
    auto* const holder = new ZRV2_help_point_dimension(kind);
    if (keeps(a, ga)) holder->set_help_point_a(hp_a.release(), ga);
    if (keeps(b, gb)) holder->set_help_point_b(hp_b.release(), gb);
    autocon_add_candidate(holder, a, b, nullptr, nullptr);
  }
}

// The single-candidate tests of the class kinds and PERPENDICULAR: a value holder of the kind
// (COINCIDENT for IDENTICAL) with value 0 is proposed when the geometries pass the kind's test.
void ZRV2_autocon_run::autocon_concentric_candidate(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (class_test(CONCENTRIC, geometry_of(a), geometry_of(b), request.linear_tolerance, request.angular_tolerance))
    autocon_add_candidate(new ZRV2_dimension(CONCENTRIC, 0.0), a, b, nullptr, nullptr);
}

void zrv2_autocon_parallel_candidate(ZRV2_autocon_run& run, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (class_test(PARALLEL, geometry_of(a), geometry_of(b), run.request.linear_tolerance, run.request.angular_tolerance))
    run.autocon_add_candidate(new ZRV2_dimension(PARALLEL, 0.0), a, b, nullptr, nullptr);
}

void ZRV2_autocon_run::autocon_perpendicular_candidate(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (geometry_of(a)->is_perpendicular_to(geometry_of(b), request.angular_tolerance))
    autocon_add_candidate(new ZRV2_dimension(PERPENDICULAR, 0.0), a, b, nullptr, nullptr);
}

void ZRV2_autocon_run::autocon_identical_candidate(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (class_test(IDENTICAL, geometry_of(a), geometry_of(b), request.linear_tolerance, request.angular_tolerance))
    autocon_add_candidate(new ZRV2_dimension(COINCIDENT, 0.0), a, b, nullptr, nullptr);
}

void ZRV2_autocon_run::autocon_equal_radius_candidate(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (class_test(EQUAL_RADIUS, geometry_of(a), geometry_of(b), request.linear_tolerance, request.angular_tolerance))
    autocon_add_candidate(new ZRV2_dimension(EQUAL_RADIUS, 0.0), a, b, nullptr, nullptr);
}

// a and b mirror each other about the axis: not all three in one set, a and b of one kind, the
// kinds valid for SYMMETRIC, and the geometric test passes.
void ZRV2_autocon_run::autocon_symmetric_candidate(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
  ZRV2_g_node* const sa = a->containing_set(0);
  if (sa != nullptr && sa == b->containing_set(0) && sa == axis->containing_set(0)) return;
  if (a->kind() != b->kind()) return;
  if (zrv2_autocon_three_geometry_valid(SYMMETRIC, geometry_of(a), geometry_of(b), geometry_of(axis)) == 0) return;
  if (!geometry_of(a)->is_symmetric_to(geometry_of(b), geometry_of(axis), request.linear_tolerance,
                                       request.angular_tolerance))
    return;
  autocon_add_candidate(new ZRV2_dimension(SYMMETRIC, 0.0), a, b, axis, nullptr);
}

// The distance p-q equals the distance r-s: both pairs valid for EQUAL_DISTANCE and the test passes.
bool ZRV2_autocon_run::equal_pair_distances(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_g_node* s) const {
  ZRV2_geometry* const gp = geometry_of(p);
  ZRV2_geometry* const gq = geometry_of(q);
  ZRV2_geometry* const gr = geometry_of(r);
  ZRV2_geometry* const gs = geometry_of(s);
  if (gp == nullptr || gq == nullptr || gr == nullptr || gs == nullptr) return false;
  if (zrv2_autocon_equal_distance_valid(EQUAL_DISTANCE, gp, gq, gr, gs) == 0) return false;
  return gp->equal_pair_distances(gq, gr, gs, request.linear_tolerance, request.angular_tolerance);
}

void ZRV2_autocon_run::autocon_equal_distance_candidate(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r,
                                                        ZRV2_g_node* s) {
  if (equal_pair_distances(p, q, r, s)) autocon_add_candidate(new ZRV2_dimension(EQUAL_DISTANCE, 0.0), p, q, r, s);
}

void ZRV2_autocon_run::autocon_pair_candidates(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (!zrv2_autocon_pair_valid(kind, a, b)) return;
  if (b->kind() < a->kind()) std::swap(a, b);
  switch (kind) {
    case CONCENTRIC:
      autocon_concentric_candidate(a, b);
      return;
    case PARALLEL:
      zrv2_autocon_parallel_candidate(*this, a, b);
      return;
    case IDENTICAL:
      autocon_identical_candidate(a, b);
      return;
    case EQUAL_RADIUS:
      autocon_equal_radius_candidate(a, b);
      return;
    case PERPENDICULAR:
      autocon_perpendicular_candidate(a, b);
      return;
    case COINCIDENT:
    case TANGENT:
      autocon_contact_candidates(a, b);
      return;
    case NORMAL:
      autocon_normal_candidates(a, b);
      return;
    default:
      return;
  }
}

void ZRV2_autocon_run::autocon_find_candidates() {
  const bool with_constrain_to = request.counts[kArrayConstrainTo] > 0;
  // The search measures the sketch as drawn, and the baseline solve leaves a spline in its solved
  // shape over control points that read as drawn: the splines go back to their drawn shape first, as
  // after each check, so that no pair sees another shape than the pairs searched after a check.
  for (ZRV2_g_node* g : list) restore_checked_spline(g);
  for (ZRV2_g_node* g : constrain_to) restore_checked_spline(g);
  auto wanted = [this](ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) {
    return !minimum || is_ud(a) || is_ud(b) || is_ud(c);
  };
  // The pairs (c, node) of the constrain-to geometries with the list: a c of the list pairs with
  // the nodes after it, any other c with every node.
  auto for_constrain_to_pairs = [this](auto&& visit) {
    for (ZRV2_g_node* c : constrain_to) {
      const auto at = std::find(list.begin(), list.end(), c);
      auto from = at != list.end() ? at + 1 : list.begin();
      for (auto it = from; it != list.end(); ++it)
        if (*it != c) visit(c, *it);
    }
  };

  switch (kind) {
    case SYMMETRIC: {
      for (int i = 0; i < request.counts[kArrayAxes]; ++i) {
        ZRV2_g_node* const axis = request.nodes[kArrayAxes][i];
        if (axis == nullptr || axis->kind() != kGKindLine) continue;
        auto visit = [&](ZRV2_g_node* a, ZRV2_g_node* b) {
          if (a == axis || b == axis || a == b) return;
          if (minimum && zrv2_autocon_has_symmetric_in_classes(a, b, axis)) return;
          if (wanted(a, b, axis)) autocon_symmetric_candidate(a, b, axis);
        };
        if (with_constrain_to) {
          for_constrain_to_pairs(visit);
        } else {
          for (std::size_t x = 0; x < list.size(); ++x)
            for (std::size_t y = x + 1; y < list.size(); ++y) visit(list[x], list[y]);
        }
        if (aborted()) return;
      }
      return;
    }
    case EQUAL_DISTANCE: {
      const int pairs = request.counts[kArrayEqualPairs] / 2;
      ZRV2_g_node* const* const six = request.nodes[kArrayEqualPairs];
      auto same_pair = [](ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_g_node* s) {
        return (p == r && q == s) || (p == s && q == r);
      };
      auto skipped = [&](ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* r, ZRV2_g_node* s) {
        if (minimum && zrv2_same_equal_group(p, q, r, s)) return true;
        return minimum && !is_ud(p) && !is_ud(q) && !is_ud(r) && !is_ud(s);
      };
      if (request.counts[kArrayReferencePairs] >= 2) {
        ZRV2_g_node* const* const five = request.nodes[kArrayReferencePairs];
        for (int i = 0; i + 1 < request.counts[kArrayReferencePairs]; i += 2) {
          ZRV2_g_node* const p = five[i];
          ZRV2_g_node* const q = five[i + 1];
          if (p == nullptr || q == nullptr || p == q) continue;
          for (int j = 0; j < pairs; ++j) {
            ZRV2_g_node* const r = six[2 * j];
            ZRV2_g_node* const s = six[2 * j + 1];
            if (r == nullptr || s == nullptr || r == s || same_pair(p, q, r, s)) continue;
            if (!skipped(p, q, r, s)) autocon_equal_distance_candidate(p, q, r, s);
          }
          if (aborted()) return;
        }
        return;
      }
      std::vector<int> group(static_cast<std::size_t>(std::max(pairs, 0)), 0);
      int groups = 0;
      for (int i = 0; i < pairs; ++i) {
        if (group[static_cast<std::size_t>(i)] != 0) continue;
        ZRV2_g_node* const p = six[2 * i];
        ZRV2_g_node* const q = six[2 * i + 1];
        if (p == nullptr || q == nullptr || p == q) continue;
        group[static_cast<std::size_t>(i)] = ++groups;
        for (int j = i + 1; j < pairs; ++j) {
          if (group[static_cast<std::size_t>(j)] != 0) continue;
          ZRV2_g_node* const r = six[2 * j];
          ZRV2_g_node* const s = six[2 * j + 1];
          if (r == nullptr || s == nullptr || r == s) continue;
          if (same_pair(p, q, r, s)) {
            group[static_cast<std::size_t>(j)] = groups;
          } else if (equal_pair_distances(p, q, r, s)) {
            group[static_cast<std::size_t>(j)] = groups;
            if (!skipped(p, q, r, s)) autocon_add_candidate(new ZRV2_dimension(EQUAL_DISTANCE, 0.0), p, q, r, s);
          }
        }
      }
      return;
    }
    case CONCENTRIC:
    case PARALLEL:
    case IDENTICAL:
    case EQUAL_RADIUS:
      if (!v49 && !with_constrain_to) {
        // Groups of mutually equivalent geometry: each later member is proposed with the first.
        std::vector<char> grouped(list.size(), 0);
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (aborted()) return;
          if (grouped[i] != 0) continue;
          ZRV2_g_node* const first = list[i];
          for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (grouped[j] != 0) continue;
            ZRV2_g_node* const other = list[j];
            if (!zrv2_autocon_pair_valid(kind, first, other)) continue;
            if (!class_test(kind, geometry_of(first), geometry_of(other), request.linear_tolerance,
                            request.angular_tolerance))
              continue;
            grouped[j] = 1;
            if (minimum && same_class(kind, first, other)) continue;
            if (!wanted(first, other, nullptr)) continue;
            autocon_add_candidate(new ZRV2_dimension(kind == IDENTICAL ? COINCIDENT : kind, 0.0), first, other, nullptr,
                                  nullptr);
          }
        }
        return;
      }
      break;
    default:
      break;
  }
  if (with_constrain_to) {
    for_constrain_to_pairs([&](ZRV2_g_node* c, ZRV2_g_node* n) {
      if (wanted(c, n, nullptr)) autocon_pair_candidates(c, n);
    });
    return;
  }
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    if (aborted()) return;
    for (std::size_t j = i + 1; j < list.size(); ++j)
      if (wanted(list[i], list[j], nullptr)) autocon_pair_candidates(list[i], list[j]);
  }
}
