// The spline point hold: levels spread from what changed, the free points that drive a locally
// solved spline held fixed, and the jiggle of held geometry.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/spline_point_hold.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "splines/spline_hold_data.h"
#include "zrv/zrv_enums.h"
#include "sets/set_g_node.h"

namespace {

constexpr int kStepAcrossOther = 100;  // level added across a constraint that does not identify

bool is_ordinary_fixed_or_frozen(const ZRV2_g_node* g) {
  return !zrv2_is_internal_kind(g->kind()) && g->fixity != kFixityFree;
}

// Class 0 or below means no identity class, so two different nodes without a class never match
// each other.
bool same_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a == b || (a->identity_class > 0 && a->identity_class == b->identity_class);
}

// Visits every end link of g (active links only with `active_only`) with its constraint and far node.
template <class F>
void for_each_link(ZRV2_g_node* g, bool active_only, F&& f) {
  if (g->end_links == nullptr) return;
  // The active links are taken to be the first active_count entries from the head, so this relies
  // on the list keeping them in front of the inactive ones.
  const int n = active_only ? g->end_links->active_count : g->end_links->total_count;
  ZRV2_node* link = g->end_links->head;
  for (int i = 0; link != nullptr && i < n; ++i, link = link->next) {
    auto* const h = static_cast<ZRV2_h_node*>(link);
    ZRV2_v_node* const v = h->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr) continue;
    f(d, h->partner != nullptr ? h->partner->owner_node() : nullptr);
  }
}

// The parameter where the basis function of control point i peaks.
double basis_peak(ZRV2_g_node* spline, int i) {
  // Samples the basis function at ten equally spaced places over its support, knot i to knot i +
  // order, drawn in by the tolerance at both ends, then refines the first peak found between
  // samples.
  const double eps = zrv2_spline_parameter_tolerance(spline);
  const int n = zrv2_spline_order(spline);
  const double lo = zrv2_spline_knot(spline, i) + eps;
  const double hi = zrv2_spline_knot(spline, i + n) - eps;
  const double h = (hi - lo) / 9.0;
  double t[10];
  double s[10];
  int best = 0;
  for (int k = 0; k < 10; ++k) {
    t[k] = lo + k * h;
    s[k] = zrv2_spline_basis_value(spline, i, t[k]);
    // A rise followed by a fall brackets the peak. With samples 0.2, 0.6, 0.4 the curvature is
    // -0.6 and the offset is 0.5 * h * (-0.2) / (-0.6), so the result lies h / 6 past the middle
    // sample, towards the larger neighbour.
    if (k >= 2 && s[k] < s[k - 1] && s[k - 1] > s[k - 2]) {
      // Vertex of the parabola through the last three (equally spaced) samples.
      const double curvature = s[k - 2] - 2.0 * s[k - 1] + s[k];
      if (curvature == 0.0) return t[k - 1];
      return t[k - 1] + 0.5 * h * (s[k - 2] - s[k]) / curvature;
    }
    if (s[k] > s[best]) best = k;
  }
  // Reached when no sample stands strictly above both neighbours, as when the function only falls
  // over its support. The largest sample then decides, and the first one wins a tie.
  return t[best];
}

// A level offered to a node but not yet accepted; `from` is the neighbour it came from, null for a
// seed.
struct spread_item {
  ZRV2_g_node* node;
  ZRV2_g_node* from;
  int level;
};

// The spline's parameter for a level arriving from F; false when F names no place on the spline.
bool parameter_from(ZRV2_g_node* spline, ZRV2_g_node* from, double* x) {
  bool found = false;
  bool answered = false;
  for_each_link(from, false, [&](ZRV2_d_node* d, ZRV2_g_node* far) {
    if (answered || far == nullptr || !same_class(far, spline)) return;
    // The walk over the links cannot be stopped early, so this flag turns the remaining visits
    // into no-ops. It is set even if the deciding constraint yields no parameter, and the function
    // then returns false.
    answered = true;  // the first such constraint decides
    if (zrv2_spline_help_parameter(d, spline, x)) {
      found = true;
      return;
    }
    if ((d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE || d->kind == CP_DEPENDENCE) &&
        (d->first_end_node() == spline || d->second_end_node() == spline)) {
      for (int i = 0; i < spline->control_point_total(); ++i) {
        ZRV2_g_node* const cp = spline->get_control_point_node(i);
        // Compared by identity class, so a point identified with the control point finds the same
        // place as the control point itself.
        if (cp != nullptr && same_class(cp, from)) {
          *x = basis_peak(spline, i);
          found = true;
          return;
        }
      }
    }
  });
  return found;
}

// Orders the spline's points around parameter x and queues their levels from base level a.
void order_points(ZRV2_g_node* spline, double x, int a, std::vector<spread_item>& work) {
  // Two parameters closer than this count as the same place on the spline.
  const double b = 10.0 * zrv2_spline_parameter_tolerance(spline);
  std::vector<std::pair<ZRV2_g_node*, double>> points;  // point, parameter
  std::vector<int> index;
  std::vector<double> distinct;  // the parameters that indexes count
  if (zrv2_spline_dependence(spline) == ZRV_BS_DEPENDENCE_INTERP) {
    const int n = zrv2_spline_interp_point_count(spline);
    for (int j = 0; j < n; ++j) {
      double p = 0.0;
      ZRV2_g_node* const g = zrv2_spline_interp_point(spline, j, &p);
      // Interpolation points at one place share an index. With b = 0.01 the parameters 0, 0.5,
      // 0.505, 1 get the indexes 0, 1, 1, 2. Only the last distinct value is compared, so this
      // counts on parameters arriving in ascending order.
      if (distinct.empty() || p > distinct.back() + b) distinct.push_back(p);
      points.emplace_back(g, p);
      index.push_back(static_cast<int>(distinct.size()) - 1);
    }
  } else {
    const int n = spline->control_point_total();
    for (int j = 0; j < n; ++j) {
      const double p = basis_peak(spline, j);
      points.emplace_back(spline->get_control_point_node(j), p);
      // Control points each keep their own index, even when two peaks coincide.
      index.push_back(j);
      distinct.push_back(p);
    }
  }
  double c = 0.0;
  std::size_t counted = 0;
  while (counted < distinct.size() && distinct[counted] + b <= x) ++counted;
  c = static_cast<double>(counted);
  // On a listed parameter c is its index; between two it is halfway. For parameters 0, 0.5, 1, x =
  // 0.5 gives c = 1 and distances 1, 0, 1, while x = 0.3 gives c = 0.5 and distances 0.5, 0.5,
  // 1.5.
  if (counted < distinct.size() && x < distinct[counted] - b) c -= 0.5;
  std::vector<std::pair<double, ZRV2_g_node*>> keyed;
  for (std::size_t j = 0; j < points.size(); ++j) {
    ZRV2_g_node* const g = points[j].first;
    if (g != nullptr && g->kind() == kGKindPoint) keyed.emplace_back(std::fabs(index[j] - c), g);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  int rank = 0;
  for (std::size_t j = 0; j < keyed.size(); ++j) {
    // Equal distances share a rank, so points on both sides of x get the same level: distances 0,
    // 1, 1, 2 from base level 1 become levels 2, 3, 3, 4. The exact comparison works because the
    // distances are multiples of one half.
    if (j == 0 || keyed[j].first != keyed[j - 1].first) ++rank;
    work.push_back({keyed[j].second, spline, a + rank});
  }
}

}  // namespace

// Works through an explicit stack instead of recursion, so long chains do not deepen the call
// stack. Callers must have set level_2 to -1 (not reached) beforehand, since a level left over
// from earlier would block any higher or equal one.
void ZRV2_g_node::spread_level(ZRV2_g_node* from, int a) {
  // Levels only fall, so the spread ends; the order of the work does not change the levels reached.
  std::vector<spread_item> work;
  work.push_back({this, from, a});
  while (!work.empty()) {
    const spread_item item = work.back();
    work.pop_back();
    ZRV2_g_node* const g = item.node;
    if (g == nullptr || g == item.from) continue;
    // Equal levels are refused as well; without that, a ring of identity constraints, which add
    // nothing, would circulate forever.
    if (g->level_2 != -1 && item.level >= g->level_2) continue;
    g->level_2 = item.level;
    double x = 0.0;
    // A seed has no neighbour to locate it on the spline, so its points are then reached through
    // links alone.
    if (g->kind() == kGKindSpline && item.from != nullptr && parameter_from(g, item.from, &x))
      order_points(g, x, item.level, work);
    for_each_link(g, true, [&](ZRV2_d_node* d, ZRV2_g_node* far) {
      if (far == nullptr || far == g) return;
      // From level 1, an identity constraint passes on 1 and any other constraint 101.
      const int step = d->test_flag(ZRV2_d_node::kIdentity) ? 0 : kStepAcrossOther;
      work.push_back({far, g, item.level + step});
    });
  }
}

// Does nothing unless an unknown spline is solved locally. Otherwise it resets the levels, spreads
// them from supported geometry and unsatisfied constraints, fixes the points that qualify, and
// finally jiggles them.
ZRV2_spline_point_hold::ZRV2_spline_point_hold(ZRV2_idimension_system* system_) : system(system_) {
  if (system == nullptr || system->counts.splines == 0) return;
  ZRV2_ds_g_node_list& unknown = system->unknown_list;
  auto for_each_unknown = [&unknown](auto&& f) {
    for (ZRV2_node* n = unknown.head; n != nullptr; n = n->next != unknown.head ? n->next : nullptr)
      if (ZRV2_g_node* const g = n->as_g_node()) f(g);
  };
  bool local = false;
  for_each_unknown([&](ZRV2_g_node* g) {
    local = local || (g->kind() == kGKindSpline && zrv2_spline_solving_mode(g) == ZRV_BS_SOLVING_MODE_LOCAL);
  });
  if (!local) return;
  // A separate pass, because a spread can reach any connected node and a later reset would wipe
  // its level.
  for_each_unknown([](ZRV2_g_node* g) { g->level_2 = -1; });
  for_each_unknown([](ZRV2_g_node* g) {
    if (g->support_mode() != 0) g->spread_level(nullptr, 1);
  });
  ZRV2_manager_globals* const ctx = system->context();
  for (ZRV2_node* n = system->d_list.head; n != nullptr; n = n->next != system->d_list.head ? n->next : nullptr) {
    ZRV2_d_node* const d = n->as_d_node();
    if (d == nullptr || d->first_link() == nullptr || !d->first_link()->is_active()) continue;
    if (d->check_satisfied(ctx, 0) != 0) continue;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a != nullptr && b != nullptr) {
      // Each end is seeded with the other as its origin, so if either is a spline, the place where
      // the constraint touches it can be found.
      b->spread_level(a, 1);
      a->spread_level(b, 1);
    }
  }
  // Holding.
  ZRV2_stack<ZRV2_g_node> cluster;
  for_each_unknown([&](ZRV2_g_node* spline) {
    if (spline->kind() != kGKindSpline || spline->support_mode() != 0) return;
    for_each_link(spline, true, [&](ZRV2_d_node* d, ZRV2_g_node* p) {
      // The spline has to be the first end, which makes the point the second end of the
      // dependence.
      if ((d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE) || d->first_end_node() != spline) return;
      if (p == nullptr || p->kind() != kGKindPoint || p->is_fixed_or_frozen() != 0 || p->support_mode() != 0) return;
      cluster.clear();
      zrv2_collect_identity_cluster_all(p, cluster);
      for (std::size_t i = 0; i < cluster.count(); ++i) {
        ZRV2_g_node* const m = cluster.at(i);
        // One member already fixed, frozen or supported is enough to leave this point alone. The
        // return ends only this link's visit. Points fixed earlier in this walk count too.
        if (is_ordinary_fixed_or_frozen(m) || m->support_mode() != 0) return;
      }
      p->fixity = kFixityFixed;
      held.push(p);
      // A set holding P recounts its fixed and frozen members unless it is itself fixed or frozen.
      if (ZRV2_set_g_node* const set = zrv2_as_set(p->containing_set(0));
          set != nullptr && set->is_fixed_or_frozen() == 0)
        set->count_fixed_members();
    });
  });
  // Runs after the walk, so every point is chosen and fixed before any of them moves.
  zrv2_jiggle_held(held, 1);
}

void zrv2_jiggle_held(ZRV2_stack<ZRV2_g_node>& stack, int with_constraints) {
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_g_node* const g = stack.at(i);
    ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
    if (geometry == nullptr) continue;
    // The amount passed on cycles through 0.1, 0.2 up to 1.0 and starts again at the eleventh
    // entry, so neighbouring entries get different amounts.
    const int k = static_cast<int>(i % 10) + 1;
    ZRV2_jiggle jiggle;
    jiggle.rotate = 1;
    jiggle.translate = 1;
    jiggle.context = g->context;
    jiggle.solve_state = g->solve_state();
    ZRV2_transform_2d t;
    double first = 0.0;
    double second = 0.0;
    jiggle.transform_with_sizes(t, 0.1 * k, &first, &second, nullptr);
    t.rc1 = first;
    t.rc2 = second;
    if (with_constraints != 0 && g->kind() == kGKindPoint && g->context != nullptr) {
      const double resolution = g->context->linear_resolution;
      ZRV2_vector_2d here;
      geometry->point_position(here, 1);
      ZRV2_vector_2d moved = here;
      t.apply_exact(moved);
      // Measured on the point itself, so it includes what the rotation contributes and not just tx
      // and ty.
      const double length = std::hypot(moved.x - here.x, moved.y - here.y);
      double factor = 1.0;
      for_each_link(g, false, [&](ZRV2_d_node* d, ZRV2_g_node* other) {
        if (d->kind != COINCIDENT || other == nullptr || length <= 0.0) return;
        const int ok = other->kind();
        if (ok == kGKindParametric || ok == kGKindSpline || ok == kGKindConic) return;
        // Looks for other points lying on the same carrier, so that the jiggle can be shortened in
        // relation to them.
        for_each_link(other, false, [&](ZRV2_d_node* d2, ZRV2_g_node* q) {
          if (d2->kind != COINCIDENT || q == nullptr || q == g || q->kind() != kGKindPoint || same_class(q, g)) return;
          ZRV2_geometry* const qg = q->geometry_object();
          if (qg == nullptr) return;
          ZRV2_vector_2d there;
          qg->point_position(there, 1);
          const double distance = std::hypot(there.x - moved.x, there.y - moved.y);
          if (distance <= resolution) return;
          // Limits the move to half the distance between the other point and the landing place:
          // with length 4 and distance 2 the factor is 0.25. A half distance below the resolution
          // is ignored, as the move would shrink to nothing; among the rest the smallest factor
          // wins.
          const double d_factor = distance / 2.0 / length;
          if (d_factor < 1.0 && d_factor * length >= resolution && d_factor < factor) factor = d_factor;
        });
      });
      if (factor < 1.0) {
        // Only the translation is shortened; the rotation and radius changes stay as they were.
        t.tx *= factor;
        t.ty *= factor;
      }
    }
    g->accumulate_transform(t);
  }
}
