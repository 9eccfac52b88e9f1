// The trial of automatic constraining: the candidates of one kind go into the model as trial nodes
// and the model is evaluated with them. The bulk phase tries them all together in the order of their
// measured deviation and sets aside the ones that fail; the deferred phase tries those again one at a
// time, best first. A candidate is accepted when its trial node comes out solved and the model has
// no more over-defining equations than before the run.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "auto/autocon_request.h"
#include "auto/autoconstrain.h"
#include "auto/ellipse_movement.h"
#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "interface/manager_globals.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/normal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/heap.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace {

// The steps over a spline's parameter range at which two coincident splines are compared.
constexpr int kSplineGapSteps = 10;

// The context's two resolutions replaced by the run's tolerances for a scope.
class resolution_scope {
 public:
  resolution_scope(ZRV2_manager_globals* context, double linear, double angular)
      : context_(context), linear_(context->linear_resolution), angular_(context->angular_resolution) {
    context_->linear_resolution = linear;
    context_->angular_resolution = angular;
  }
  ~resolution_scope() {
    context_->linear_resolution = linear_;
    context_->angular_resolution = angular_;
  }
  resolution_scope(const resolution_scope&) = delete;
  resolution_scope& operator=(const resolution_scope&) = delete;

 private:
  ZRV2_manager_globals* context_;
  double linear_;
  double angular_;
};

bool is_public_kind(int kind) {
  return kind != kGKindNumber && kind != kGKindVector && kind != kGKindStarNode && kind != kGKindChain &&
         kind != kGKindNotGeometry && kind != kGKindHxbLoopHubNode;
}

bool counts_as_fixed(ZRV2_g_node* g) { return g != nullptr && is_public_kind(g->kind()) && g->is_fixed_direct(); }

int lines_of(const ZRV2_autocon_candidate& c, bool with_b) {
  int n = c.a != nullptr && c.a->kind() == kGKindLine ? 1 : 0;
  if (with_b && c.b != nullptr && c.b->kind() == kGKindLine) ++n;
  return n;
}

using zrv2_node_reads::geometry_of;

constexpr int kSolvedPhaseOfRun = 1;

// A point whose only constraints are coincidences (or none) moves with what it lies on and is not
// checked itself. Read from the point's own links: the identity bit that would mark its cluster is
// set only while a drag runs, so a coincidence counts as an identity link here.
bool identity_only(ZRV2_g_node* g) {
  ZRV2_h_node_list* const links = g->end_links;
  if (links == nullptr) return true;
  ZRV2_node* node = links->head;
  for (int remaining = links->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(node)->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr || d->kind != COINCIDENT) return false;
  }
  return true;
}

// A point held on a geometry, with its position after the run's evaluation (transformed).
struct held_point {
  ZRV2_geometry* geometry;
  ZRV2_vector_2d after;
};

// The application's points coincident with g, in order along it, thinned so that kept points lie at
// least `limit` from the last kept one (and, on a round geometry, from the first). The order: along
// a line from the largest x to the smallest (by y when the line runs within 0.1 of upright), round a
// circle or ellipse by increasing angle about its centre. The thinning depends on that order: three
// points within one limit of each other but two of them a limit apart keep two only when sorted.
int points_on(ZRV2_idimension_system* s, ZRV2_g_node* g, ZRV2_geometry* geometry, double limit,
              std::vector<held_point>& kept) {
  std::vector<held_point> found;
  s->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->kind != COINCIDENT) return;
    ZRV2_g_node* const other = d->other_end(g);
    if (other == nullptr || other == g || other->kind() != kGKindPoint || geometry_of(other) == nullptr) return;
    held_point p{geometry_of(other), {}};
    p.geometry->point_position(p.after, 1);
    found.push_back(p);
  });
  const bool round = g->kind() != kGKindLine;
  // Exact keys keep the sort a strict order; points within a resolution of each other thin alike
  // whichever of them comes first.
  if (!round) {
    ZRV2_vector_2d d;
    geometry->line_direction(d, 1);
    const double n = std::hypot(d.x, d.y);
    const bool by_y = n > 0.0 && std::fabs(d.x / n) < 0.1;
    std::stable_sort(found.begin(), found.end(), [by_y](const held_point& a, const held_point& b) {
      return by_y ? a.after.y > b.after.y : a.after.x > b.after.x;
    });
  } else {
    ZRV2_vector_2d c;
    if (g->kind() == kGKindEllipse) geometry->ellipse_center(c, 1);
    else geometry->point_position(c, 1);
    std::stable_sort(found.begin(), found.end(), [&c](const held_point& a, const held_point& b) {
      return std::atan2(a.after.y - c.y, a.after.x - c.x) < std::atan2(b.after.y - c.y, b.after.x - c.x);
    });
  }
  for (const held_point& p : found) {
    if (!kept.empty()) {
      const ZRV2_vector_2d& last = kept.back().after;
      if (std::hypot(p.after.x - last.x, p.after.y - last.y) < limit) continue;
      const ZRV2_vector_2d& first = kept.front().after;
      if (round && std::hypot(p.after.x - first.x, p.after.y - first.y) < limit) continue;
    }
    kept.push_back(p);
  }
  return static_cast<int>(kept.size());
}

// A circle held at two points: the two points of the circle farthest from the chord between them
// (centre -/+ radius along the chord's normal), in one state.
void circle_extremes(ZRV2_geometry* circle, const held_point& a, const held_point& b, int transformed,
                     ZRV2_vector_2d& first, ZRV2_vector_2d& second) {
  ZRV2_vector_2d c;
  ZRV2_vector_2d pa;
  ZRV2_vector_2d pb;
  circle->point_position(c, transformed);
  a.geometry->point_position(pa, transformed);
  b.geometry->point_position(pb, transformed);
  const double r = std::fabs(circle->circle_radius(transformed));
  const double dx = pb.x - pa.x;
  const double dy = pb.y - pa.y;
  const double n = std::hypot(dx, dy);
  const ZRV2_vector_2d normal = n > 0.0 ? ZRV2_vector_2d(-dy / n, dx / n) : ZRV2_vector_2d(0.0, 1.0);
  first = ZRV2_vector_2d(c.x - r * normal.x, c.y - r * normal.y);
  second = ZRV2_vector_2d(c.x + r * normal.x, c.y + r * normal.y);
}

// Both extremes across the chord moved more than the limit (each matched to the nearer extreme of
// the other state, so a chord read the other way round does not count as a move).
bool circle_extremes_moved(ZRV2_geometry* circle, const held_point& a, const held_point& b, double limit) {
  ZRV2_vector_2d p0, q0, p1, q1;
  circle_extremes(circle, a, b, 0, p0, q0);
  circle_extremes(circle, a, b, 1, p1, q1);
  const auto nearest = [&](const ZRV2_vector_2d& p) {
    return std::min(std::hypot(p.x - p1.x, p.y - p1.y), std::hypot(p.x - q1.x, p.y - q1.y));
  };
  return nearest(p0) > limit && nearest(q0) > limit;
}

ZRV2_vector_2d direction_of(ZRV2_geometry* g, int transformed) {
  ZRV2_vector_2d d;
  g->line_direction(d, transformed);
  const double n = std::hypot(d.x, d.y);
  return n > 0.0 ? ZRV2_vector_2d(d.x / n, d.y / n) : ZRV2_vector_2d(1.0, 0.0);
}

ZRV2_ellipse_shape ellipse_shape(ZRV2_geometry* g, int transformed) {
  ZRV2_ellipse_shape e;
  g->ellipse_center(e.centre, transformed);
  g->ellipse_direction(e.major, transformed);
  e.major_radius = std::fabs(g->ellipse_major_radius(transformed));
  e.minor_radius = std::fabs(g->ellipse_minor_radius(transformed));
  return e;
}

// Samples 4 n + 1 points (n control points) evenly over the spline's parameter range, before and
// after the run's evaluations; moved when a pair of samples is farther apart than the limit. A
// rigid spline keeps its data and moves by its transform only; any other spline is sampled from its
// data as given, then from the data the evaluation left in the phase record of the run, and gets
// its data as given back afterwards.
bool spline_moved(ZRV2_g_node* node, ZRV2_geometry* g, double limit) {
  double end = 0.0;
  double start = 0.0;
  if (!g->limits(end, start) || !std::isfinite(end) || !std::isfinite(start)) return false;
  const int n = g->spline_control_point_count();
  if (n <= 0) return false;
  const int steps = 4 * n;
  std::vector<ZRV2_vector_2d> before(static_cast<std::size_t>(steps) + 1);
  auto sample = [&](int transformed, auto&& visit) {
    for (int j = 0; j <= steps; ++j) {
      ZRV2_vector_2d p;
      g->evaluate(start + j * (end - start) / steps, &p, nullptr, nullptr, transformed, 2);
      visit(j, p);
    }
  };
  bool moved = false;
  auto compare = [&](int j, const ZRV2_vector_2d& after) {
    const ZRV2_vector_2d& b = before[static_cast<std::size_t>(j)];
    if (std::hypot(after.x - b.x, after.y - b.y) > limit) moved = true;
  };
  ZRV2_spline* const spline = node->is_rigidity_0() != 0 ? nullptr : g->as_spline();
  if (spline == nullptr) {
    sample(0, [&](int j, const ZRV2_vector_2d& p) { before[static_cast<std::size_t>(j)] = p; });
    sample(1, compare);
    return moved;
  }
  sample(1, [&](int j, const ZRV2_vector_2d& p) { before[static_cast<std::size_t>(j)] = p; });
  if (!spline->restore_phase_snapshot()) return false;
  sample(1, compare);
  spline->restore_initial_snapshot();
  return moved;
}

}  // namespace

bool ZRV2_autocon_run::movement_exceeded() {
  const double limit = request.movement_limit_1 != nullptr ? *request.movement_limit_1 : 0.0;
  const double turn = request.movement_limit_2 != nullptr ? *request.movement_limit_2 : 0.0;
  const bool limit_off = !(limit >= context->linear_resolution);
  const bool turn_off = !(turn >= context->angular_resolution);
  // Before: the position the application gave (untransformed); after: the run's solved
  // configuration, which its evaluations leave in solve phase 1.
  ZRV2_solve_state& state = system->statistics.solve_state;
  ZRV2_scoped_phase solved(kSolvedPhaseOfRun, &state, 1);
  bool moved = false;
  auto test = [&](ZRV2_g_node* g) {
    if (moved || g->is_not_application_geometry() || g->is_fixed_direct()) return;
    ZRV2_geometry* const geometry = geometry_of(g);
    if (geometry == nullptr) return;
    switch (g->kind()) {
      case kGKindPoint: {
        if (limit_off || identity_only(g)) return;
        ZRV2_vector_2d before;
        ZRV2_vector_2d after;
        geometry->point_position(before, 0);
        geometry->point_position(after, 1);
        moved = std::hypot(after.x - before.x, after.y - before.y) > limit;
        return;
      }
      case kGKindLine: {
        if (turn_off) return;
        std::vector<held_point> kept;
        if (!limit_off && points_on(system, g, geometry, limit, kept) >= 2) return;
        const ZRV2_vector_2d before = direction_of(geometry, 0);
        const ZRV2_vector_2d after = direction_of(geometry, 1);
        moved = std::fabs(after.x * before.y - after.y * before.x) > turn;
        return;
      }
      case kGKindCircle: {
        if (limit_off) return;
        std::vector<held_point> kept;
        const int held = points_on(system, g, geometry, limit, kept);
        if (held >= 3) return;
        if (held == 2) {
          moved = circle_extremes_moved(geometry, kept[0], kept[1], limit);
          return;
        }
        ZRV2_vector_2d before;
        ZRV2_vector_2d after;
        geometry->point_position(before, 0);
        geometry->point_position(after, 1);
        const double grown = std::fabs(std::fabs(geometry->circle_radius(1)) - std::fabs(geometry->circle_radius(0)));
        moved = grown + std::hypot(after.x - before.x, after.y - before.y) > limit;
        return;
      }
      case kGKindEllipse: {
        if (limit_off) return;
        std::vector<held_point> kept;
        const int held = points_on(system, g, geometry, limit, kept);
        if (held >= 5) return;
        const ZRV2_ellipse_shape before = ellipse_shape(geometry, 0);
        const ZRV2_ellipse_shape after = ellipse_shape(geometry, 1);
        if (held < 2) {
          moved = zrv2_ellipse_vertices_moved(before, after, limit);
          return;
        }
        for (int i = 0; i < held && !moved; ++i) {
          for (int j = i + 1; j < held && !moved; ++j)
            moved = zrv2_ellipse_extremes_moved(before, after, kept[i].after, kept[j].after, limit);
        }
        return;
      }
      case kGKindSpline: {
        if (limit_off) return;
        moved = spline_moved(g, geometry, limit);
        return;
      }
      default:
        return;
    }
  };
  system->resolved_list.for_each_deep(test);
  return moved;
}

bool zrv2_autocon_measure_compare(const ZRV2_autocon_candidate& x, const ZRV2_autocon_candidate& y, double r) {
  const double vx = x.measured_value;
  const double vy = y.measured_value;
  return vx >= vy - r && (vx > vy + r || x.key >= y.key);
}

namespace {

// An entry of the measure heap: the candidate (not owned) keyed by its pop index.
class ZRV2_cc_heap_object : public ZRV2_heap_object {
 public:
  ZRV2_cc_heap_object(ZRV2_autocon_candidate* c, double pop_index) : ZRV2_heap_object(c, pop_index) {}
  ZRV2_autocon_candidate* candidate() const { return static_cast<ZRV2_autocon_candidate*>(payload); }
};

// The measure heap keeps on top the candidate that ranks first in the measure order.
class ZRV2_measure_heap : public ZRV2_heap {
 public:
  explicit ZRV2_measure_heap(double linear_resolution) : ZRV2_heap(nullptr), resolution_(linear_resolution) {}
  bool compare_entries(ZRV2_heap_object* a, ZRV2_heap_object* b) override {
    return zrv2_autocon_measure_compare(*static_cast<ZRV2_cc_heap_object*>(a)->candidate(),
                                        *static_cast<ZRV2_cc_heap_object*>(b)->candidate(), resolution_);
  }

 private:
  double resolution_;
};

}  // namespace

bool zrv2_autocon_deferred_compare(const ZRV2_autocon_candidate& x, const ZRV2_autocon_candidate& y, double e) {
  if (std::fabs(x.priority - y.priority) > e) return x.priority < y.priority;
  if (std::fabs(x.weight - y.weight) > e) return x.weight < y.weight;
  if (x.measured != 0 && y.measured != 0 && std::fabs(x.measured_value - y.measured_value) > e)
    return x.measured_value > y.measured_value;
  const bool with_b = x.b != nullptr;
  const int lx = lines_of(x, with_b);
  const int ly = lines_of(y, with_b);
  if (lx != ly) return lx < ly;
  const bool fa_x = counts_as_fixed(x.a);
  const bool fa_y = counts_as_fixed(y.a);
  if (fa_x != fa_y) return !fa_x;
  if (with_b) {
    const bool fb_x = counts_as_fixed(x.b);
    const bool fb_y = counts_as_fixed(y.b);
    if (fb_x != fb_y) return !fb_x;
  }
  ZRV2_g_node* xa = x.a;
  ZRV2_g_node* xb = x.b;
  ZRV2_g_node* ya = y.a;
  ZRV2_g_node* yb = y.b;
  if (xa != nullptr && xb != nullptr && xa->compare_kind_order(xb) == -1) std::swap(xa, xb);
  if (ya != nullptr && yb != nullptr && ya->compare_kind_order(yb) == -1) std::swap(ya, yb);
  ZRV2_g_node* gx = xa;
  ZRV2_g_node* gy = ya;
  if (xa != nullptr && ya != nullptr && xa->identity_class > 0 && xa->identity_class == ya->identity_class) {
    if (!with_b ||
        (xb != nullptr && yb != nullptr && xb->identity_class > 0 && xb->identity_class == yb->identity_class))
      return x.sequence < y.sequence;
    gx = xb;
    gy = yb;
  }
  const int k = gx != nullptr && gy != nullptr ? gx->compare_kind_order(gy) : 0;
  if (k != 0) return k == -1;
  return x.sequence < y.sequence;
}

ZRV2_d_node* ZRV2_autocon_run::make_trial_node(ZRV2_dimension* holder, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                               ZRV2_g_node* d) {
  ZRV2_node_list* const trials = &system->candidate_d_list;
  ZRV2_d_node* node = nullptr;
  ++live_trials;
  switch (kind) {
    case SYMMETRIC:
      node = new ZRV2_symmetric_d_node(holder, a, b, c, trials, nullptr, 0);
      break;
    case EQUAL_DISTANCE:
      // The equal-distance node keeps no value holder.
      delete holder;
      node = new ZRV2_equal_distance_d_node(a, b, c, d, trials, nullptr, 0);
      break;
    case NORMAL:
      node = new ZRV2_normal_d_node(holder, a, b, trials, nullptr, 0);
      node->reset_for_evaluation(0);
      break;
    default:
      node = new ZRV2_d_node(holder, a, b, trials, holder->kind, nullptr, 0);
      node->prepare_for_resolution();
      node->reset_for_evaluation(0);
      break;
  }
  return node;
}

void ZRV2_autocon_run::measure(ZRV2_autocon_candidate& c) {
  c.measured = 0;
  c.measured_value = 0.0;
  // Two splines proposed as coincident are ordered by the largest gap between them at eleven even
  // steps over the first one's parameter range; the value does not count as measured.
  if (c.a != nullptr && c.b != nullptr && c.a->kind() == kGKindSpline && c.b->kind() == kGKindSpline &&
      kind == COINCIDENT) {
    ZRV2_geometry* const first = c.a->geometry_object();
    ZRV2_geometry* const second = c.b->geometry_object();
    if (first == nullptr || second == nullptr) return;
    double upper = 0.0;
    double lower = 0.0;
    first->limits(upper, lower);
    for (int i = 0; i <= kSplineGapSteps; ++i) {
      const double t = (upper - lower) * i / kSplineGapSteps + lower;
      ZRV2_vector_2d p;
      ZRV2_vector_2d q;
      first->evaluate(t, &p, nullptr, nullptr, 1, 2);
      second->evaluate(t, &q, nullptr, nullptr, 1, 2);
      const double gap = std::hypot(p.x - q.x, p.y - q.y);
      if (gap > c.measured_value) c.measured_value = gap;
    }
    return;
  }
  if (c.trial == nullptr) return;
  resolution_scope scope(context, request.linear_tolerance, request.angular_tolerance);
  double value = 0.0;
  if (c.trial->measured_value(&value) != 0 && std::isfinite(value)) {
    c.measured = 1;
    c.measured_value = std::fabs(value);
  }
}

// A trial node holds: solved, and not degenerate for its kind (a SYMMETRIC with its axis, a NORMAL
// that was not released as a duplicate of another, an EQUAL_DISTANCE in an equality group); in
// minimum mode a redundant one adds nothing and does not hold.
bool zrv2_autocon_trial_satisfied(ZRV2_d_node* d, bool minimum) {
  if (d == nullptr || d->public_status != D_SOLVED) return false;
  if (d->is_normal() != 0) return static_cast<ZRV2_normal_d_node*>(d)->primary == d;
  switch (d->kind) {
    case SYMMETRIC:
      return d->star_forward() != nullptr;
    case EQUAL_DISTANCE:
      return d->get_equal_group_owner() != nullptr;
    default:
      return !(minimum && d->status == REDUNDANT);
  }
}

bool ZRV2_autocon_run::satisfied(ZRV2_d_node* d) { return zrv2_autocon_trial_satisfied(d, minimum); }

void ZRV2_autocon_run::free_candidate(ZRV2_autocon_candidate* c) {
  if (c == nullptr) return;
  if (c->trial != nullptr) erase_trial(c->trial);
  else delete c->holder;
  delete c;
}

// The candidate goes to the deferred entries with a fresh holder; its trial node is erased.
void ZRV2_autocon_run::defer(ZRV2_autocon_candidate* c) {
  auto* const entry = new ZRV2_autocon_candidate(*c);
  entry->trial = nullptr;
  ZRV2_dimension_data* const data = c->trial != nullptr ? c->trial->dimension_data() : nullptr;
  ZRV2_dimension* const held = data != nullptr ? data->value_holder() : nullptr;
  entry->holder = held != nullptr ? held->clone() : new ZRV2_dimension(kind == IDENTICAL ? COINCIDENT : kind, 0.0);
  entry->holder->value = 0.0;
  if (c->measured == 0) entry->measured_value = 0.0;
  deferred.push_back(entry);
  free_candidate(c);
}

long ZRV2_autocon_run::open_freedoms() const {
  long total = 0;
  for (const auto& [g, status] : statuses)
    if (status == UNDER_DEF && g->freedom_count > 0) total += g->freedom_count;
  return total;
}

bool ZRV2_autocon_run::trial(int baseline) {
  if (stopped()) return false;
  if (candidates.empty()) return true;

  // The cheap test first: in minimum mode each accepted proposal takes at least one freedom of the
  // under-defined geometry, so more candidates than it has freedoms cannot be taken all together.
  // They go untried (and unmeasured) to the one-by-one trial; an evaluation with all of them in the
  // model would cost more than any of those trials and could accept no more than they do.
  if (minimum && static_cast<long>(candidates.size()) > open_freedoms()) {
    for (ZRV2_autocon_candidate* c : candidates) {
      c->measured = 0;
      c->measured_value = 0.0;
      deferred.push_back(c);
    }
    candidates.clear();
    // The preparation left its evaluation without the cached results the checks read.
    stale = true;
    if (!restore()) return false;
    return trial_deferred(baseline);
  }

  // All candidates into the model at once, the last found first.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    ZRV2_autocon_candidate* const c = *it;
    c->trial = make_trial_node(c->holder, c->a, c->b, c->c, c->d);
    c->holder = nullptr;
    system->candidate_node = c->trial;
    measure(*c);
  }
  system->candidate_node = nullptr;
  if (!evaluate(0)) {
    for (ZRV2_autocon_candidate* c : candidates) free_candidate(c);
    candidates.clear();
    return false;
  }

  // The measure order: the candidates popped from the top of the stack go through the measure heap
  // (their pop index the tie-break); the heap gives them back smallest deviation first.
  std::vector<ZRV2_autocon_candidate*> order;
  {
    ZRV2_measure_heap heap(context->linear_resolution);
    double key = 0.0;
    while (!candidates.empty()) {
      ZRV2_autocon_candidate* const c = candidates.back();
      candidates.pop_back();
      c->key = key;
      heap.insert(new ZRV2_cc_heap_object(c, key), &context->flag_pool);
      key += 1.0;
    }
    while (ZRV2_heap_object* const entry = heap.pop()) {
      std::unique_ptr<ZRV2_cc_heap_object> owned(static_cast<ZRV2_cc_heap_object*>(entry));
      order.push_back(owned->candidate());
    }
  }

  // Candidates whose trial nodes are not satisfied are set aside, and the rest evaluated again until
  // none is set aside.
  std::vector<ZRV2_autocon_candidate*> accepted;
  bool rejected = false;
  for (ZRV2_autocon_candidate* c : order) {
    if (satisfied(c->trial)) {
      accepted.push_back(c);
    } else {
      defer(c);
      rejected = true;
    }
  }
  while (rejected) {
    if (stopped()) {
      // Not confirmed together: tried alone, when the budget allows.
      for (ZRV2_autocon_candidate* c : accepted) defer(c);
      accepted.clear();
      break;
    }
    drop_caches();
    if (!evaluate(0)) {
      for (ZRV2_autocon_candidate* c : accepted) free_candidate(c);
      return false;
    }
    rejected = false;
    std::vector<ZRV2_autocon_candidate*> kept;
    for (ZRV2_autocon_candidate* c : accepted) {
      if (satisfied(c->trial)) {
        kept.push_back(c);
      } else {
        defer(c);
        rejected = true;
      }
    }
    accepted.swap(kept);
  }

  // Together they must not over-define the model (nor, when asked, move geometry too far);
  // otherwise each is tried alone later.
  if (!accepted.empty() && (overdefined_equations() > baseline || (request.check_movement && movement_exceeded()))) {
    for (ZRV2_autocon_candidate* c : accepted) defer(c);
    accepted.clear();
    rejected = true;
  }

  for (ZRV2_autocon_candidate* c : accepted) {
    ZRV2_d_node* const node = c->trial;
    if (report_now) {
      system->candidate_node = node;
      report_constraint(node);
      if (system->candidate_node == node) {
        // Not adopted by the application: removed again.
        system->candidate_node = nullptr;
        erase_trial(node);
        rejected = true;
      }
    } else {
      accepted_class_trials.push_back(node);
    }
    c->trial = nullptr;
    c->holder = nullptr;
    delete c;
  }
  system->candidate_node = nullptr;
  if (rejected) {
    drop_caches();
    if (!evaluate(0)) return false;
  }
  return trial_deferred(baseline);
}

// Minimum mode: the entries that the model as the accepted proposals left it can no longer feel
// (geometry all well-defined, or the candidate check finds no effect) are dropped, all at once. The
// answers hold until a proposal is accepted, so a rejected trial needs no evaluation without it
// before the next entry is tried.
void ZRV2_autocon_run::drop_unfelt_entries() {
  if (!minimum) return;
  note_defined();
  std::vector<ZRV2_autocon_candidate*> kept;
  kept.reserve(deferred.size());
  const int check_kind = kind == IDENTICAL ? COINCIDENT : kind;
  for (ZRV2_autocon_candidate* entry : deferred) {
    if (all_defined(*entry) ||
        system->check(check_kind, entry->holder, entry->a, entry->b, entry->c, entry->d) == ZRV_CHECK_NOT_POSSIBLE) {
      delete entry->holder;
      delete entry;
      continue;
    }
    kept.push_back(entry);
  }
  deferred.swap(kept);
}

bool ZRV2_autocon_run::trial_deferred(int baseline) {
  const double e = context->angular_resolution;
  // The caller leaves the model evaluated with the accepted trials only.
  drop_unfelt_entries();
  bool failed = false;
  while (!deferred.empty() && !stopped()) {
    // The best entry.
    auto best = deferred.begin();
    for (auto it = deferred.begin() + 1; it != deferred.end(); ++it)
      if (zrv2_autocon_deferred_compare(**best, **it, e)) best = it;
    ZRV2_autocon_candidate* const entry = *best;
    deferred.erase(best);
    std::unique_ptr<ZRV2_autocon_candidate> guard(entry);
    // Every evaluation starts from the application's positions, so the trial needs no evaluation
    // without the last rejected trial first.
    ZRV2_d_node* const node = make_trial_node(entry->holder, entry->a, entry->b, entry->c, entry->d);
    entry->holder = nullptr;
    system->candidate_node = node;
    if (!evaluate(0)) {
      erase_trial(node);
      failed = true;
      break;
    }
    const bool reject =
        !satisfied(node) || overdefined_equations() > baseline || (request.check_movement && movement_exceeded());
    // A rejected or unadopted trial goes again; the evaluation without it is made when something
    // reads the model next.
    if (reject) {
      drop_caches();
      erase_trial(node);
      stale = true;
      continue;
    }
    if (report_now) {
      report_constraint(node);
      if (system->candidate_node == node) {
        drop_caches();
        erase_trial(node);
        stale = true;
        continue;
      }
    } else {
      accepted_class_trials.push_back(node);
    }
    system->candidate_node = nullptr;
    // Done once no geometry is left under-defined.
    bool under_defined = false;
    system->resolved_list.for_each_deep([&under_defined](ZRV2_g_node* g) {
      if (g->status == UNDER_DEF) under_defined = true;
    });
    system->unresolved_list.for_each_deep([&under_defined](ZRV2_g_node* g) {
      if (g->status == UNDER_DEF) under_defined = true;
    });
    if (!under_defined) break;
    // The model changed: what it can still feel is asked again.
    drop_unfelt_entries();
  }
  system->candidate_node = nullptr;
  for (ZRV2_autocon_candidate* c : deferred) {
    delete c->holder;
    delete c;
  }
  deferred.clear();
  // The model is left as the accepted proposals made it (the class reports read it).
  if (!failed) restore();
  return !aborted();
}
