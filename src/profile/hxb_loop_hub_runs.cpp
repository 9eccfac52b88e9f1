// Run reshaping: the loop hub meets its value by changing the bulge of the loop's free runs.

#include <cmath>
#include <numbers>

#include "foundation/values/transform_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/geometry/conic_g_node.h"
#include "profile/hxb_loop_hub.h"
#include "profile/hxb_loop_hub_copies.h"
#include "profile/hxb_loop_hub_math.h"
#include "profile/hxb_loop_values.h"

using namespace zrv2_hub;

namespace {

// The step counters start at 2, so one call applies at most 19 factors for an area and 9 for a
// length before it reports failure.
constexpr int kAreaSteps = 20;    // factor steps 2..20
constexpr int kLengthSteps = 10;  // factor steps 2..10
// Bounds for a single step, not for the whole solve: a far target is approached over several
// steps, each changing the bulge at most tenfold.
constexpr double kMinFactor = 0.1;
constexpr double kMaxFactor = 10.0;

// A null node or a node without geometry yields (0, 0), which looks the same as a point lying at
// the origin. Callers that must tell the two apart test the node first.
V position(ZRV2_g_node* node) {
  V p(0.0, 0.0);
  if (ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr) g->point_position(p, 1);
  return p;
}

// An edge that has no marks record yet counts as unmarked.
bool run_marked(ZRV2_hxb_loop_edge* e, std::uint32_t bit) { return e->marks != nullptr && (e->marks->mask & bit); }

void mark_run_edge(ZRV2_hxb_loop_edge* e, std::uint32_t bit) { zrv2_mark_edge_record(&e->marks, bit); }

// Removes just this bit, so marks kept under other bits in the same record survive.
void clear_run_marks(std::vector<ZRV2_hxb_loop_edge*>& edges, std::uint32_t bit) {
  for (ZRV2_hxb_loop_edge* e : edges)
    if (e->marks != nullptr) e->marks->mask &= ~bit;
}

// Calls f on every edge of the run, first to last.
template <class F>
void for_run_edges(const ZRV2_hxb_loop_run& run, F&& f) {
  // The test for the last edge comes after the call, so a run of one edge is visited once even in
  // a closed loop, where next would lead on round the ring. Reaching a null next also ends the
  // walk.
  for (ZRV2_hxb_loop_edge* e = run.first; e != nullptr; e = e->next) {
    f(e);
    if (e == run.last) break;
  }
}

int run_edge_count(const ZRV2_hxb_loop_run& run) {
  int n = 0;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge*) { ++n; });
  return n;
}

using zrv2_kinds::is_circle_kind;

// Scoped change of the hub's reference point.
struct ReferenceScope {
  // Edge areas are measured from the hub's reference_point, so a function that needs another
  // origin borrows it through this scope. The destructor puts the saved point back on each way
  // out, early returns included.
  ZRV2_hxb_loop_hub_g_node* hub;
  V saved;
  ReferenceScope(ZRV2_hxb_loop_hub_g_node* h, const V& point) : hub(h), saved(h->reference_point) {
    hub->reference_point = point;
  }
  ~ReferenceScope() { hub->reference_point = saved; }
};

// Limits the size of a factor and keeps its sign: 0.03 becomes 0.1, -25 becomes -10, and 0 becomes
// 0.1. The sign matters because a negative factor carries the run over to the other side of its
// chord.
double clamp_signed(double m) {
  if (std::fabs(m) < kMinFactor) return std::copysign(kMinFactor, m);
  if (std::fabs(m) > kMaxFactor) return std::copysign(kMaxFactor, m);
  return m;
}

}  // namespace

// ---- Planning ----

bool ZRV2_hxb_loop_hub_g_node::find_free_run(ZRV2_hxb_loop_edge* edge, ZRV2_hxb_loop_run* out, std::uint32_t bit,
                                             ZRV2_flag& free) {
  // Grows a run in both directions from a seed edge whose curve is free. The seed is marked before
  // the test, so a pass over the loop does not try it again after a failure.
  mark_run_edge(edge, bit);
  if (!node_free(edge->curve(), free)) return false;
  ZRV2_hxb_loop_edge* first = edge;
  ZRV2_hxb_loop_edge* last = edge;
  // Steps back across a joint while that joint is free. The neighbour is marked before it is
  // examined, so a rejected one also counts as visited. In a closed loop the marks stop the walk
  // when it comes back round to the seed.
  while (node_free(first->start_point(), free) && first->previous != nullptr && !run_marked(first->previous, bit)) {
    ZRV2_hxb_loop_edge* const p = first->previous;
    mark_run_edge(p, bit);
    if (!node_free(p->end_point(), free) || !node_free(p->curve(), free)) break;
    first = p;
  }
  // The forward walk also stops at edges the backward walk has marked, so no edge can enter the
  // run twice.
  while (node_free(last->end_point(), free) && last->next != nullptr && !run_marked(last->next, bit)) {
    ZRV2_hxb_loop_edge* const n = last->next;
    mark_run_edge(n, bit);
    if (!node_free(n->start_point(), free) || !node_free(n->curve(), free)) break;
    last = n;
    if (!node_free(n->end_point(), free)) break;
  }
  *out = ZRV2_hxb_loop_run{first, last};
  return true;
}

// Like find_free_run, but a neighbour that reports not_scalable ends the run, and a run of a
// single edge is accepted only if that edge can bulge. On failure *out is left untouched.
bool ZRV2_hxb_loop_hub_g_node::find_arc_run(ZRV2_hxb_loop_edge* edge, ZRV2_hxb_loop_run* out, std::uint32_t bit,
                                            ZRV2_flag& free) {
  mark_run_edge(edge, bit);
  if (!node_free(edge->curve(), free)) return false;
  ZRV2_hxb_loop_edge* first = edge;
  ZRV2_hxb_loop_edge* last = edge;
  while (node_free(first->start_point(), free) && first->previous != nullptr && !run_marked(first->previous, bit)) {
    ZRV2_hxb_loop_edge* const p = first->previous;
    mark_run_edge(p, bit);
    if (p->not_scalable() != 0 || !node_free(p->end_point(), free) || !node_free(p->curve(), free)) break;
    first = p;
  }
  while (node_free(last->end_point(), free) && last->next != nullptr && !run_marked(last->next, bit)) {
    ZRV2_hxb_loop_edge* const n = last->next;
    mark_run_edge(n, bit);
    if (n->not_scalable() != 0 || !node_free(n->start_point(), free) || !node_free(n->curve(), free)) break;
    last = n;
    if (!node_free(n->end_point(), free)) break;
  }
  // The ends of an arc run stay in place while it is reshaped, so a lone line has nothing to
  // change, nor has a spline with two control points or fewer. Two or more lines pass, because the
  // joint between them can move.
  if (first == last) {
    ZRV2_geometry* const g = edge->curve()->geometry_object();
    const int k = edge->curve()->kind();
    const bool curved = k == kGKindCircle || k == kGKindFixedRadiusCircle || k == kGKindEllipse ||
                        k == kGKindParametric || k == kGKindConic ||
                        (k == kGKindSpline && g != nullptr && g->spline_control_point_count() > 2);
    if (!curved) return false;
  }
  *out = ZRV2_hxb_loop_run{first, last};
  return true;
}

// Looks for a run hanging from the open start of the loop. It grows forwards only, and its inner
// end, the end point of the last edge, is where it joins the rest of the loop.
bool ZRV2_hxb_loop_hub_g_node::find_start_run(ZRV2_hxb_loop_edge* edge, ZRV2_hxb_loop_run* out, std::uint32_t bit,
                                              ZRV2_flag& free) {
  mark_run_edge(edge, bit);
  // A line that is held itself but whose start point is free makes a run of its own, with no
  // growth into the next edge.
  if (node_free(edge->start_point(), free) && !node_free(edge->curve(), free) && edge->curve() != nullptr &&
      edge->curve()->kind() == kGKindLine) {
    *out = ZRV2_hxb_loop_run{edge, edge};
    return true;
  }
  // In the other cases both the outer point and the curve must be free, otherwise there is no run
  // at this end.
  if (!node_free(edge->start_point(), free) || !node_free(edge->curve(), free)) return false;
  ZRV2_hxb_loop_edge* last = edge;
  while (node_free(last->end_point(), free) && last->next != nullptr && !run_marked(last->next, bit)) {
    ZRV2_hxb_loop_edge* const n = last->next;
    mark_run_edge(n, bit);
    if (!node_free(n->start_point(), free) || !node_free(n->curve(), free)) break;
    last = n;
  }
  *out = ZRV2_hxb_loop_run{edge, last};
  return true;
}

// The mirror of find_start_run: it begins at the loop's last edge and grows backwards, so the edge
// passed in becomes the last of the run and the inner end is the start point of the first.
bool ZRV2_hxb_loop_hub_g_node::find_end_run(ZRV2_hxb_loop_edge* edge, ZRV2_hxb_loop_run* out, std::uint32_t bit,
                                            ZRV2_flag& free) {
  mark_run_edge(edge, bit);
  if (node_free(edge->end_point(), free) && !node_free(edge->curve(), free) && edge->curve() != nullptr &&
      edge->curve()->kind() == kGKindLine) {
    *out = ZRV2_hxb_loop_run{edge, edge};
    return true;
  }
  if (!node_free(edge->end_point(), free) || !node_free(edge->curve(), free)) return false;
  ZRV2_hxb_loop_edge* first = edge;
  while (node_free(first->start_point(), free) && first->previous != nullptr && !run_marked(first->previous, bit)) {
    ZRV2_hxb_loop_edge* const p = first->previous;
    mark_run_edge(p, bit);
    if (!node_free(p->end_point(), free) || !node_free(p->curve(), free)) break;
    first = p;
  }
  *out = ZRV2_hxb_loop_run{first, edge};
  return true;
}

// Splits the loop into runs for solve_by_reshaping. End runs are searched first, arc runs take
// from what is left, and the mode becomes kModeReshaping only if one of these two lists has an
// entry. When it returns false the mode stays kModeNone.
bool ZRV2_hxb_loop_hub_g_node::plan_reshaping_runs(ZRV2_flag& free) {
  chain_runs.clear();
  arc_runs.clear();
  end_runs.clear();
  free_run_builders();
  mode = kModeNone;
  if (edges_1.empty()) return false;
  {
    ZRV2_auto_flag runs(free.pool());
    // Only an open loop has loose ends, so a closed one leaves end_runs empty.
    if (!closed()) {
      ZRV2_hxb_loop_run run;
      if (find_start_run(edges_1.front(), &run, runs.bit(), free)) end_runs.push_back(run);
      // If the run from the start already reaches the last edge, the whole chain is one run. A
      // second search from the other end would list the same edges again.
      const bool last_taken = !end_runs.empty() && end_runs.back().last == edges_1.back();
      if (!last_taken && find_end_run(edges_1.back(), &run, runs.bit(), free)) end_runs.push_back(run);
    }
    // The marks live in the edge records, which outlast the flag, so the bit is cleared while the
    // flag still holds it.
    clear_run_marks(edges_1, runs.bit());
  }
  {
    ZRV2_auto_flag runs(free.pool());
    // Edges of the end runs are marked beforehand so that no arc run takes them. An edge in both
    // lists would be counted twice when the solve adds the two sums.
    for (const ZRV2_hxb_loop_run& run : end_runs)
      for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) { mark_run_edge(e, runs.bit()); });
    for (ZRV2_hxb_loop_edge* e : edges_1) {
      if (run_marked(e, runs.bit())) continue;
      ZRV2_hxb_loop_run run;
      if (find_arc_run(e, &run, runs.bit(), free)) arc_runs.push_back(run);
    }
    clear_run_marks(edges_1, runs.bit());
  }
  if (end_runs.empty() && arc_runs.empty()) return false;
  {
    // This pass starts with a fresh flag, so a chain run may cover edges that already belong to an
    // arc run or an end run.
    ZRV2_auto_flag runs(free.pool());
    for (ZRV2_hxb_loop_edge* e : edges_1) {
      if (run_marked(e, runs.bit())) continue;
      ZRV2_hxb_loop_run run;
      if (find_free_run(e, &run, runs.bit(), free)) chain_runs.push_back(run);
    }
    clear_run_marks(edges_1, runs.bit());
  }
  mode = kModeReshaping;
  return true;
}

// ---- Frames and sums ----

zrv2_run_frame ZRV2_hxb_loop_hub_g_node::run_frame(const ZRV2_hxb_loop_run& run) {
  // The frame is the axis a run is squashed towards: the midpoint of its chord and the chord's
  // unit direction. A run from (0, 0) to (4, 0) gives the point (2, 0) and the direction (1, 0).
  zrv2_run_frame frame;
  if (run.first == nullptr || run.last == nullptr) return frame;
  const V s = position(run.first->start_point());
  const V e = position(run.last->end_point());
  frame.point = mid(s, e);
  const V chord = sub(e, s);
  if (len(chord) >= size_tolerance()) {
    frame.direction = unit(chord);
    return frame;
  }
  // When the run's ends meet, the chord has no usable direction, and the mean of the first and
  // last curves' directions takes its place. A reversed edge, with sense 0, has its direction
  // negated so that both follow the loop.
  auto curve_direction = [](ZRV2_hxb_loop_edge* edge) {
    V d(0.0, 0.0);
    ZRV2_geometry* const g = edge->curve() != nullptr ? edge->curve()->geometry_object() : nullptr;
    if (g != nullptr && ZRV2_geometry::has_direction_or_curve_kind(g->kind())) g->reference_direction(d, 1);
    return edge->sense() == 0 ? mul(d, -1.0) : d;
  };
  const V half = mul(add(curve_direction(run.first), curve_direction(run.last)), 0.5);
  // Opposite directions such as (1, 0) and (-1, 0) cancel out. The x axis then serves as the
  // direction, so the frame still has a unit vector.
  frame.direction = len(half) < linear_resolution() ? V(1.0, 0.0) : unit(half);
  return frame;
}

// For an area the result depends on the reference_point in force at the call. Sums may be added or
// subtracted only if they were taken about the same point.
double ZRV2_hxb_loop_hub_g_node::run_value(const ZRV2_hxb_loop_run& run) {
  double sum = 0.0;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) { sum += edge_value(e); });
  return sum;
}

// The area of the triangle formed by the reference point and the run's chord. With the reference
// at (0, 0) and ends at (2, 0) and (0, 3) its size is 3, and the sign is reversed when
// orientation() is 0. Taking it from the run's value leaves the area between run and chord.
double ZRV2_hxb_loop_hub_g_node::run_chord_area(const ZRV2_hxb_loop_run& run) {
  if (run.first == nullptr || run.last == nullptr) return 0.0;
  const V s = position(run.first->start_point());
  const V e = position(run.last->end_point());
  const double a = 0.5 * cross(sub(s, reference_point), sub(e, reference_point));
  return orientation() == 0 ? -a : a;
}

double ZRV2_hxb_loop_hub_g_node::run_chord_length(const ZRV2_hxb_loop_run& run) {
  if (run.first == nullptr || run.last == nullptr) return 0.0;
  return dist(position(run.first->start_point()), position(run.last->end_point()));
}

// With the chord's midpoint as the reference, the chord's triangle has no area, so what remains is
// the area between the run and its chord. A half circle of radius 1 gives about 1.571 in size.
double ZRV2_hxb_loop_hub_g_node::run_segment_area(const ZRV2_hxb_loop_run& run) {
  ReferenceScope scope(this, run_frame(run).point);
  return run_value(run);
}

double ZRV2_hxb_loop_hub_g_node::run_straightened(const ZRV2_hxb_loop_run& run) {
  reference_point = run_frame(run).point;
  double sum = 0.0;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
    // A circle edge is counted here as its straight chord; run_arc_segments supplies the part
    // between chord and arc. The other listed kinds enter with their full value.
    const int k = e->curve() != nullptr ? e->curve()->kind() : -1;
    if (k == kGKindCircle) {
      const V s = position(e->start_point());
      const V end = position(e->end_point());
      double a = 0.5 * cross(sub(s, reference_point), sub(end, reference_point));
      if (is_area() && orientation() == 0) a = -a;
      sum += a;
    } else if (k == kGKindLine || k == kGKindEllipse || k == kGKindParametric || k == kGKindSpline ||
               k == kGKindOffsetParametric || k == kGKindOffsetEllipse) {
      sum += edge_value(e);
    }
  });
  return sum;
}

// Covers circle edges alone and adds the area between each arc and its own chord, since the
// chord's midpoint is passed as the reference. Together with run_straightened it forms the slope
// that reshape_to_area divides by.
double ZRV2_hxb_loop_hub_g_node::run_arc_segments(const ZRV2_hxb_loop_run& run) {
  double sum = 0.0;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
    ZRV2_geometry* const g = e->curve() != nullptr ? e->curve()->geometry_object() : nullptr;
    if (g == nullptr || g->kind() != kGKindCircle || e->start_point() == nullptr) return;
    V c;
    g->circle_center(c, 1);
    const V s = position(e->start_point());
    const V end = e->end_point() != nullptr ? position(e->end_point()) : s;
    double a = zrv2_circle_arc_area(c, g->circle_radius(1), s, end, mid(s, end));
    if (e->sense() == 0) a = -a;
    if (orientation() == 0) a = -a;
    sum += a;
  });
  return sum;
}

// Estimates how fast the run's length grows with the reshaping factor, taken at factor 1.
// reshape_to_length uses it as the slope of its Newton step.
double ZRV2_hxb_loop_hub_g_node::run_edge_excess(const ZRV2_hxb_loop_run& run) {
  const zrv2_run_frame frame = run_frame(run);
  const bool single = run.first == run.last;
  const double tau = size_tolerance();
  double sum = 0.0;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
    ZRV2_geometry* const g = e->curve() != nullptr ? e->curve()->geometry_object() : nullptr;
    if (g == nullptr) return;
    V s = position(e->start_point());
    V end = position(e->end_point());
    if (e->sense() == 0) std::swap(s, end);
    const V d = sub(end, s);
    const double c = len(d);
    // The part of the edge's chord at right angles to the frame. Reshaping scales this part and
    // leaves the part along the frame alone.
    const V across = sub(d, mul(frame.direction, dot(d, frame.direction)));
    const double across2 = dot(across, across);
    switch (g->kind()) {
      case kGKindLine:
        // A line's length is the root of along² + (m·across)², whose rate at m = 1 is across² /
        // length. A line spanning (3, 4) in a frame along x gives 16 / 5 = 3.2.
        if (c >= tau) sum += across2 / c;
        break;
      case kGKindCircle:
      case kGKindFixedRadiusCircle:
      case kGKindEllipse: {
        // The arc length of the edge, whatever the loop measures.
        double length = 0.0;
        if (g->kind() == kGKindEllipse) {
          double first = 0.0, second = 0.0;
          if (edge_parameters(e, &first, &second))
            length = zrv2_curve_integral(g, first, second, reference_point, false, tau);
        } else {
          V centre;
          g->circle_center(centre, 1);
          const V p = e->sense() != 0 ? position(e->start_point()) : position(e->end_point());
          const V q = e->sense() != 0 ? position(e->end_point()) : position(e->start_point());
          length = g->circle_radius(1) * zrv2_sweep(centre, p, q);
        }
        if (length < tau || c < tau) break;
        // This is the rate of the length rule in reshape_arc_in_run. An arc alone in its run keeps
        // its chord, so only its excess over the chord scales. Inside a longer run the chord
        // changes too, and the second term adds that change times the ratio of arc to chord.
        sum += single ? length - c : (length - c) + (length / c) * across2 / c;
        break;
      }
      case kGKindParametric:
      case kGKindSpline:
      case kGKindConic:
      case kGKindOffsetParametric:
      case kGKindOffsetEllipse: {
        double first = 0.0, second = 0.0;
        // The parameters are put in ascending order, so an edge that runs against its curve
        // contributes with the same sign as one that follows it.
        if (edge_parameters(e, &first, &second))
          sum += zrv2_curve_length_rate(g, std::min(first, second), std::max(first, second), frame.direction, tau);
        break;
      }
      default:
        break;
    }
  });
  return sum;
}

// Each generated function adds one per-run measure over a list of runs; an empty list gives 0.
#define ZRV2_SUM_RUNS(name, single)                                                   \
  double ZRV2_hxb_loop_hub_g_node::name(const std::vector<ZRV2_hxb_loop_run>& runs) { \
    double sum = 0.0;                                                                 \
    for (const ZRV2_hxb_loop_run& run : runs) sum += single(run);                     \
    return sum;                                                                       \
  }
ZRV2_SUM_RUNS(sum_runs_values, run_value)
ZRV2_SUM_RUNS(sum_runs_chord_areas, run_chord_area)
ZRV2_SUM_RUNS(sum_runs_chord_lengths, run_chord_length)
ZRV2_SUM_RUNS(sum_runs_segment_areas, run_segment_area)
ZRV2_SUM_RUNS(sum_runs_straightened, run_straightened)
ZRV2_SUM_RUNS(sum_runs_arc_segments, run_arc_segments)
ZRV2_SUM_RUNS(sum_runs_edge_excess, run_edge_excess)
#undef ZRV2_SUM_RUNS

// ---- Solve ----

bool ZRV2_hxb_loop_hub_g_node::solve_by_reshaping(int attempt, double* value) {
  // Makes passes numbered from attempt to 3 and stops at the first that meets the target with the
  // constraints satisfied. Only pass 1 prepares the runs, so a call starting at 2 or 3 works on
  // the shape as it stands. *value is written on success only.
  bool constraints_failed = false;
  double v = 0.0;
  double target = 0.0;
  for (int k = attempt; k <= 3; ++k) {
    if (k == 1) {
      // The order matters: the runs are first brought to the places of their neighbours, and the
      // tests for flat or collapsed runs then read the positions that result.
      fit_runs_to_chords(arc_runs);
      follow_run_ends(end_runs);
      for (const ZRV2_hxb_loop_run& run : arc_runs) open_collapsed_run(run);
      for (const ZRV2_hxb_loop_run& run : end_runs) inflate_collapsed_run(run, end_run_attachment(run));
    }
    // As in the scaling solve: no builder means no copies; a builder that will not activate fails.
    if (loop_copy_builder != nullptr && !zrv2_hub_activate_and_write_back(loop_copy_builder)) return false;
    target = target_value();
    const double total = sum_edge_values(1);
    const double arcs = sum_runs_values(arc_runs);
    const double ends = sum_runs_values(end_runs);
    // What the adjustable runs must contribute once the rest of the loop is taken as given. With a
    // target of 100, a total of 90 and 30 of that from the runs, the rest holds 60 and the runs
    // must reach 40.
    const double wanted = target - (total - arcs - ends);
    if (is_area()) reshape_to_area(arcs + ends, wanted);
    else reshape_to_length(arcs + ends, wanted);
    // The results of the reshape calls are not used. The loop is measured again, and that value
    // alone decides, so a reshape that stopped early can still count if it landed close enough.
    v = sum_edge_values(1);
    constraints_failed = false;
    if (std::fabs(v - target) < linear_resolution()) {
      if (constraints_satisfied()) {
        if (value != nullptr) *value = v;
        return true;
      }
      constraints_failed = true;
    }
  }
  // An area is also accepted when the square roots agree, which compares lengths with a length
  // tolerance. Areas of 10000 and 10000.02 differ by 0.02 but their roots by only about 0.0001. A
  // last pass that already failed the constraints is not given this second chance.
  if (is_area() && std::fabs(std::sqrt(std::fabs(v)) - std::sqrt(std::fabs(target))) < linear_resolution() &&
      !constraints_failed && constraints_satisfied()) {
    if (value != nullptr) *value = v;
    return true;
  }
  return false;
}

bool ZRV2_hxb_loop_hub_g_node::reshape_to_area(double current, double wanted) {
  const double eps = linear_resolution();
  const double tau = size_tolerance();
  // The chords' share is fixed, so it is taken off both sides and only the bulge is solved for.
  // With current 30, wanted 27 and chords 24, the bulge is 6 and must become 3. Then r = 3, the
  // slope is 6, and the factor is 1 - 3 / 6 = 0.5.
  const double k = sum_runs_chord_areas(arc_runs);
  const double c = current - k;
  const double w = wanted - k;
  // Segments too small to scale vanish.
  if (std::max(std::sqrt(std::fabs(c)), std::sqrt(std::fabs(w))) * tau > std::fabs(w))
    return reshape_runs(arc_runs, 0.0);
  // A run with no bulge cannot be given one by a factor, since any multiple of zero is still zero.
  if (std::fabs(c) < eps) return false;
  double r = c - w;
  if (std::fabs(r) < eps) return true;
  for (int step = 2; step <= kAreaSteps; ++step) {
    // The slope is measured afresh in each step because the last factor changed the bulge. A zero
    // slope would make the division below meaningless, so the solve ends there.
    const double d = sum_runs_straightened(arc_runs) + sum_runs_arc_segments(arc_runs);
    if (d == 0.0) return false;
    const double m = clamp_signed(1.0 - r / d);
    if (!reshape_runs(arc_runs, m)) return false;
    // Comparing segment areas with w is valid because reshaping holds the end points of each arc
    // run, which leaves the chord area taken off above unchanged.
    r = sum_runs_segment_areas(arc_runs) - w;
    if (std::fabs(r) < eps) return true;
  }
  return false;
}

bool ZRV2_hxb_loop_hub_g_node::reshape_to_length(double current, double wanted) {
  const double eps = linear_resolution();
  const double tau = size_tolerance();
  // The tolerance grows with the length being solved for, but is kept between the size tolerance
  // and the linear resolution.
  double t = tau * std::max(current, wanted);
  if (t < tau) t = tau;
  if (t > eps) t = eps;
  const double s = sum_runs_chord_lengths(arc_runs);
  // A wanted length equal to the sum of the chords leaves nothing for the bulges or the end runs,
  // so both get the factor 0.
  if (std::fabs(s - wanted) < t) return reshape_runs(arc_runs, 0.0) && scale_runs_from_end(end_runs, 0.0);
  // With its ends held, an arc run cannot be shorter than its chord, so no factor can reach a
  // smaller length.
  if (s > wanted) return false;
  double r = current - wanted;
  if (std::fabs(r) < t) return true;
  for (int step = 2; step <= kLengthSteps; ++step) {
    // An end run is scaled as a whole, so its rate equals its own length; an arc run contributes
    // only the rate of its excess.
    const double g = sum_runs_values(end_runs) + sum_runs_edge_excess(arc_runs);
    // If the slope is too small to divide by, 11 is chosen so that the clamp below turns it into
    // the largest step, 10. Otherwise, with r = -1 and g = 4, the factor is 1.25. Unlike the area
    // solve, the factor stays positive here.
    double h = std::fabs(g) > eps ? 1.0 - r / g : 11.0;
    h = std::min(kMaxFactor, std::max(kMinFactor, h));
    if (!reshape_runs(arc_runs, h) || !scale_runs_from_end(end_runs, h)) return false;
    r = sum_runs_values(end_runs) + sum_runs_values(arc_runs) - wanted;
    if (std::fabs(r) < t) return true;
  }
  return false;
}

// ---- Reshaping ----

bool ZRV2_hxb_loop_hub_g_node::reshape_runs(const std::vector<ZRV2_hxb_loop_run>& runs, double factor) {
  bool all = true;
  // The call stands before the && so that each run is reshaped even after an earlier one has
  // failed.
  for (const ZRV2_hxb_loop_run& run : runs) all = reshape_run_by_factor(run, factor) && all;
  return all;
}

// Marking the run's two outer points beforehand keeps them in place, so the run changes its bulge
// but stays attached to its neighbours.
bool ZRV2_hxb_loop_hub_g_node::reshape_run_by_factor(const ZRV2_hxb_loop_run& run, double factor) {
  if (run.first == nullptr || run.last == nullptr) return false;
  const zrv2_run_frame frame = run_frame(run);
  ZRV2_auto_reset_flag visit(this);
  visit.mark(run.first->start_point());
  visit.mark(run.last->end_point());
  return reshape_run(run, frame, factor, visit);
}

// Handles an arc whose end points both stay put. For an area, the segment beyond the chord is
// measured about the chord's midpoint and multiplied by the factor. The caller guarantees a curve
// node.
bool ZRV2_hxb_loop_hub_g_node::reshape_single_arc(ZRV2_hxb_loop_edge* edge, double factor) {
  ZRV2_geometry* const g = edge->curve()->geometry_object();
  if (g == nullptr) return false;
  const V s = position(edge->start_point());
  const V e = position(edge->end_point());
  const bool ellipse = g->kind() == kGKindEllipse;
  if (is_area()) {
    double a = 0.0;
    {
      ReferenceScope scope(this, mid(s, e));
      a = edge_value(edge);
    }
    return ellipse ? set_ellipse_arc_area(factor * a, a, s, e, g, edge) : set_arc_area(factor * a, a, s, e, g, edge);
  }
  const double length = edge_value(edge);
  const double chord = dist(s, e);
  // Only the excess over the chord is scaled. A chord of 10 under an arc of 12 with factor 0.5
  // gives 11, and factor 0 gives the chord itself.
  const double wanted = chord + factor * (length - chord);
  return ellipse ? set_ellipse_arc_length(wanted, s, e, g, edge) : set_arc_length(wanted, s, e, g, edge);
}

bool ZRV2_hxb_loop_hub_g_node::reshape_run(const ZRV2_hxb_loop_run& run, const zrv2_run_frame& frame, double factor,
                                           ZRV2_flag& visit) {
  if (run.first == nullptr) return false;
  // A lone circle or ellipse arc is solved from its own end points and does not use the frame.
  if (run.first == run.last && run.first->curve() != nullptr && run.first->start_point() != nullptr) {
    const int k = run.first->curve()->kind();
    if (is_circle_kind(k) || k == kGKindEllipse) return reshape_single_arc(run.first, factor);
  }
  // The state of an edge before anything moves. Neighbouring edges share points, so by the time a
  // later edge is handled its old ends could no longer be read from the nodes.
  struct Before {
    ZRV2_hxb_loop_edge* edge;
    V s;
    V e;
    double value;
  };
  std::vector<Before> before;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
    Before b{e, position(e->start_point()), position(e->end_point()), 0.0};
    const int k = e->curve() != nullptr ? e->curve()->kind() : -1;
    if (is_circle_kind(k) || k == kGKindEllipse) {
      // For an area, each arc is measured about the midpoint of its own chord, so the stored value
      // is the segment that reshape_arc_in_run later scales.
      if (is_area()) {
        ReferenceScope scope(this, mid(b.s, b.e));
        b.value = edge_value(e);
      } else {
        b.value = edge_value(e);
      }
    }
    before.push_back(b);
  });
  bool ok = true;
  for (const Before& b : before) {
    ZRV2_hxb_loop_edge* const e = b.edge;
    // Points are moved before the curve, because an arc is fitted to the new positions of its
    // ends. The marks ensure that a joint shared by two edges is moved once; moving it twice with
    // factor 0.5 would leave a quarter of its distance.
    for (ZRV2_g_node* point : {e->start_point(), e->end_point()}) {
      if (point == nullptr || visit.is_marked(point)) continue;
      ZRV2_geometry* const g = point->geometry_object();
      ok = g != nullptr && squash_point(g, frame, factor) && ok;
      visit.mark(point);
    }
    ZRV2_g_node* const curve = e->curve();
    if (curve != nullptr && !visit.is_marked(curve)) {
      ok = reshape_curve(e, curve, frame, factor, b.value, b.s, b.e, position(e->start_point()),
                         position(e->end_point()), visit) &&
           ok;
      visit.mark(curve);
    }
  }
  return ok;
}

// Scales the point's distance from the frame's line and keeps its place along it. In a frame
// through (0, 0) along x, the point (3, 4) with factor 0.5 goes to (3, 2). Factor 0 puts it on the
// line and -1 mirrors it.
bool ZRV2_hxb_loop_hub_g_node::squash_point(ZRV2_geometry* point, const zrv2_run_frame& frame, double factor) {
  V p;
  point->point_position(p, 1);
  const V f = foot(p, frame.point, frame.direction);
  point->move_point_to(add(f, mul(sub(p, f), factor)), 0);
  return true;
}

// Applies the same mapping as squash_point to a line, moving its base point and turning its
// direction. In a frame along x, a line in direction (1, 1) with factor 0.5 ends up in direction
// (2, 1), made unit length.
bool ZRV2_hxb_loop_hub_g_node::squash_line(ZRV2_geometry* line, const zrv2_run_frame& frame, double factor) {
  V q, u;
  line->line_point(q, 1);
  line->line_direction(u, 1);
  const V f = foot(q, frame.point, frame.direction);
  const V new_point = add(f, mul(sub(q, f), factor));
  const V along = mul(frame.direction, dot(u, frame.direction));
  const V across = sub(u, along);
  const V d = add(along, mul(across, factor));
  // A line at right angles to the frame loses its whole direction when the factor is 0. It then
  // keeps the old one, since a zero vector cannot be made unit length.
  const V new_direction = len(d) < size_tolerance() ? u : unit(d);
  line->move_line_to(new_point, new_direction, 0);
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::squash_dependent_curve(ZRV2_g_node* curve, const zrv2_run_frame& frame, double factor,
                                                      ZRV2_flag& visit) {
  // The curve takes its shape from other nodes, so those are moved instead of the curve itself.
  // Nodes already marked, such as the run's held end points, are left where they are.
  ZRV2_stack<ZRV2_g_node> group;
  curve->collect_dependent_nodes(group, 0);
  bool ok = true;
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = group.at(i);
    if (g == nullptr || visit.is_marked(g)) continue;
    ZRV2_geometry* const geometry = g->geometry_object();
    if (geometry == nullptr) continue;
    if (g->kind() == kGKindPoint) {
      ok = squash_point(geometry, frame, factor) && ok;
      visit.mark(g);
    } else if (g->kind() == kGKindLine) {
      ok = squash_line(geometry, frame, factor) && ok;
      visit.mark(g);
    }
  }
  if (curve->kind() == kGKindSpline || curve->kind() == kGKindConic) {
    const int total = curve->control_point_total();
    auto* const conic = dynamic_cast<ZRV2_conic_g_node*>(curve);
    for (int i = 0; i < total; ++i) {
      ZRV2_g_node* control = curve->get_control_point_node(i);
      // A conic's control nodes are taken from its own array rather than from the general
      // accessor; entries that are null are skipped.
      if (conic != nullptr) control = conic->control_points != nullptr ? conic->control_points[i] : nullptr;
      if (control == nullptr || visit.is_marked(control)) continue;
      if (ZRV2_geometry* const geometry = control->geometry_object()) ok = squash_point(geometry, frame, factor) && ok;
      visit.mark(control);
    }
  }
  // The refresh comes last, once the points and lines that define the curve have moved; an earlier
  // call would work from a partly moved set.
  curve->refresh_from_application(1, 0);
  return ok;
}

bool ZRV2_hxb_loop_hub_g_node::reshape_curve(ZRV2_hxb_loop_edge* edge, ZRV2_g_node* curve, const zrv2_run_frame& frame,
                                             double factor, double old_value, const V& s0, const V& e0, const V& s1,
                                             const V& e1, ZRV2_flag& visit) {
  // Picks the method by the curve's kind. s0 and e0 are the edge's ends before the points moved,
  // s1 and e1 the ends after. Kinds not listed, offset curves among them, return false, although
  // the edge's points have already been moved by then.
  ZRV2_geometry* const g = curve->geometry_object();
  if (g == nullptr) return false;
  switch (curve->kind()) {
    case kGKindPoint:
      return squash_point(g, frame, factor);
    case kGKindLine:
      return squash_line(g, frame, factor);
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return reshape_arc_in_run(edge, curve, factor, old_value, s0, e0, s1, e1);
    case kGKindEllipse:
      return reshape_ellipse_arc_in_run(edge, curve, factor, old_value, s0, e0, s1, e1);
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
      return squash_dependent_curve(curve, frame, factor, visit);
    default:
      return false;
  }
}

bool ZRV2_hxb_loop_hub_g_node::reshape_arc_in_run(ZRV2_hxb_loop_edge* edge, ZRV2_g_node* curve, double factor,
                                                  double old_value, const V& s0, const V& e0, const V& s1,
                                                  const V& e1) {
  const double tau = size_tolerance();
  const double e = dist(s0, e0);
  const double d = dist(s1, e1);
  // An arc whose ends met before the points moved must still have them together. A gap that opened
  // between them is reported as a failure.
  if (e < tau) {
    if (d >= tau) return false;
    factor = 1.0;
  }
  ZRV2_geometry* const g = curve->geometry_object();
  if (is_area()) return set_arc_area(factor * old_value, old_value, s1, e1, g, edge);
  // The ratio of arc to chord carries the bulge over to the new chord. An arc of 12 on a chord of
  // 10 has ratio 1.2; with factor 0.5 and a new chord of 8 the length becomes (0.2 · 0.5 + 1) · 8
  // = 8.8.
  const double ratio = e < tau ? 1.0 : old_value / e;
  return set_arc_length(((ratio - 1.0) * factor + 1.0) * d, s1, e1, g, edge);
}

// ---- Preparing runs ----

bool ZRV2_hxb_loop_hub_g_node::fit_runs_to_chords(const std::vector<ZRV2_hxb_loop_run>& runs) {
  bool all = true;
  for (const ZRV2_hxb_loop_run& run : runs) all = fit_run_to_chord(run) && all;
  return all;
}

// Carries a run from the chord its ends had (positions read with 0) to the one they have now (read
// with 1): a rigid move first, then a stretch along the chord and the inverse change across it.
bool ZRV2_hxb_loop_hub_g_node::fit_run_to_chord(const ZRV2_hxb_loop_run& run) {
  if (run.first == nullptr || run.last == nullptr) return false;
  ZRV2_g_node* const start = run.first->start_point();
  ZRV2_g_node* const end = run.last->end_point();
  ZRV2_geometry* const sg = start != nullptr ? start->geometry_object() : nullptr;
  ZRV2_geometry* const eg = end != nullptr ? end->geometry_object() : nullptr;
  if (sg == nullptr || eg == nullptr) return false;
  V s0, e0, s1, e1;
  sg->point_position(s0, 0);
  eg->point_position(e0, 0);
  sg->point_position(s1, 1);
  eg->point_position(e1, 1);
  const double h = dist(s0, e0);
  const double o = dist(s1, e1);
  ZRV2_transform_2d t;
  t.set_identity();
  t.set_translation(sub(s1, s0));
  const V a = unit(sub(e0, s0));
  const V b = unit(sub(e1, s1));
  // The cross and dot products of the two unit chords are the sine and cosine of the turn between
  // them.
  t.rotate_about(s1, cross(a, b), dot(a, b), linear_resolution(), angular_resolution(), relative_tolerance());
  {
    ZRV2_auto_reset_flag visit(this);
    // The run's outer points already stand at their new places, so they are marked and the move
    // applies only to what lies between them.
    visit.mark(start);
    visit.mark(end);
    transform_run_nodes(run, t, visit);
  }
  const double tau = size_tolerance();
  if (h > tau) {
    // The stretch is limited to the range 0.001 to 1000, so its inverse stays finite even if the
    // new chord has shrunk to nothing.
    const double k = std::min(1000.0, std::max(0.001, o / h));
    const V along = b;
    if (std::fabs(k - 1.0) > tau) {
      // This frame is at right angles to the chord, so scaling the distance from it stretches the
      // run lengthwise, starting at s1. If the chord grew from 10 to 20, k is 2.
      zrv2_run_frame across{s1, perp(along)};
      ZRV2_auto_reset_flag visit(this);
      visit.mark(start);
      visit.mark(end);
      reshape_run(run, across, k, visit);
    }
    if (std::fabs(1.0 / k - 1.0) > tau) {
      // The second pass uses the chord itself as the axis and the inverse factor, so a run
      // stretched to twice its length gets half its height. For points and lines this keeps the
      // enclosed area.
      zrv2_run_frame chord{s1, along};
      ZRV2_auto_reset_flag visit(this);
      visit.mark(start);
      visit.mark(end);
      reshape_run(run, chord, 1.0 / k, visit);
    }
  }
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::transform_curve_node(ZRV2_g_node* curve, const ZRV2_transform_2d& transform,
                                                    ZRV2_flag& visit) {
  // A curve without a dependent shape can be transformed directly. For the others the defining
  // nodes are transformed and the curve is then refreshed from them.
  if (!curve->has_dependent_shape()) {
    if (ZRV2_geometry* const g = curve->geometry_object()) g->apply_transform(transform, 0);
    return true;
  }
  ZRV2_stack<ZRV2_g_node> group;
  curve->collect_dependent_nodes(group, 0);
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = group.at(i);
    if (g == nullptr || visit.is_marked(g) || g->is_rho_variable() != 0) continue;
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->apply_transform(transform, 0);
    visit.mark(g);
  }
  curve->refresh_from_application(1, 0);
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::transform_run_nodes(const ZRV2_hxb_loop_run& run, const ZRV2_transform_2d& transform,
                                                   ZRV2_flag& visit) {
  // Nodes on the hub's fixed stack must stay where they are. They are still marked below, so later
  // steps sharing the same flag pass over them as well.
  auto on_fixed_stack = [&](ZRV2_g_node* g) {
    for (std::size_t i = 0; i < fixed.count(); ++i)
      if (fixed.at(i) == g) return true;
    return false;
  };
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
    for (ZRV2_g_node* point : {e->start_point(), e->end_point()}) {
      // The mark keeps a joint between two edges from being transformed twice, which would double
      // its shift.
      if (point == nullptr || visit.is_marked(point)) continue;
      if (!on_fixed_stack(point))
        if (ZRV2_geometry* const g = point->geometry_object()) g->apply_transform(transform, 0);
      visit.mark(point);
    }
    ZRV2_g_node* const curve = e->curve();
    if (curve != nullptr && !visit.is_marked(curve)) {
      if (!on_fixed_stack(curve)) transform_curve_node(curve, transform, visit);
      visit.mark(curve);
    }
  });
  return true;
}

// The inner end of an end run, where it meets the rest of the loop. A run that begins at the
// loop's first edge is attached at its far end, any other at its start.
ZRV2_g_node* ZRV2_hxb_loop_hub_g_node::end_run_attachment(const ZRV2_hxb_loop_run& run) {
  if (run.first == nullptr || run.last == nullptr || edges_1.empty()) return nullptr;
  return run.first == edges_1.front() ? run.last->end_point() : run.first->start_point();
}

// Applies the anchor's own recorded transform to the rest of the run, so the run moves along with
// the point it hangs from. The anchor is marked because it has already made that move. Without an
// anchor or its geometry nothing happens, and that still counts as success.
bool ZRV2_hxb_loop_hub_g_node::follow_anchor(const ZRV2_hxb_loop_run& run, ZRV2_g_node* node) {
  ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr;
  if (g == nullptr) return true;
  ZRV2_transform_2d t;
  g->get_transform_record(0, t);
  ZRV2_auto_reset_flag visit(this);
  visit.mark(node);
  transform_run_nodes(run, t, visit);
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::follow_run_ends(const std::vector<ZRV2_hxb_loop_run>& runs) {
  for (const ZRV2_hxb_loop_run& run : runs) follow_anchor(run, end_run_attachment(run));
  return true;
}

// ---- Collapsed runs ----

bool ZRV2_hxb_loop_hub_g_node::run_collapsed(const ZRV2_hxb_loop_run& run) {
  if (run.first == nullptr || run.first->start_point() == nullptr) return false;
  const V s = position(run.first->start_point());
  const double x10 = 10.0 * size_tolerance();
  bool collapsed = true;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
    for (ZRV2_g_node* p : {e->start_point(), e->end_point()})
      if (p != nullptr && !(dist(position(p), s) < x10)) collapsed = false;
  });
  return collapsed;
}

// True when the end points of all edges lie within ten size tolerances of the line through the
// run's ends. A single edge has no inner joint and is not reported as flat. If the run's ends
// coincide, distances are taken from the start point instead.
bool ZRV2_hxb_loop_hub_g_node::run_flat(const ZRV2_hxb_loop_run& run) {
  if (run.first == nullptr || run.first->start_point() == nullptr || run.first == run.last) return false;
  const V s = position(run.first->start_point());
  const V d = unit(sub(position(run.last->end_point()), s));
  const double x10 = 10.0 * size_tolerance();
  bool flat = true;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
    for (ZRV2_g_node* p : {e->start_point(), e->end_point()}) {
      if (p == nullptr) continue;
      const V q = position(p);
      const V f = len(d) > 0.0 ? foot(q, s, d) : s;
      if (!(dist(q, f) < x10)) flat = false;
    }
  });
  return flat;
}

// Reshaping multiplies distances from the chord, so joints lying on the chord would stay there
// under any factor. This gives them a small offset to start from and leaves the run's two ends
// alone.
bool ZRV2_hxb_loop_hub_g_node::open_collapsed_run(const ZRV2_hxb_loop_run& run) {
  if (!run_flat(run)) return true;
  ZRV2_auto_reset_flag keep(this);
  keep.mark(run.first->start_point());
  keep.mark(run.last->end_point());
  auto inner_points = [&](auto&& f) {
    ZRV2_auto_reset_flag seen(this);
    for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
      for (ZRV2_g_node* p : {e->start_point(), e->end_point()}) {
        if (p == nullptr || keep.is_marked(p) || seen.is_marked(p)) continue;
        seen.mark(p);
        f(p);
      }
    });
  };
  // The positions held in the points' caches are tried first; only if the run is still flat with
  // them are the joints lifted by hand.
  inner_points([](ZRV2_g_node* p) {
    if (ZRV2_geometry* const g = p->geometry_object())
      if (ZRV2_geometry_position_cache* const cache = g->position_cache()) cache->move_geometry_to_cache();
  });
  if (!run_flat(run)) return true;
  const V s = position(run.first->start_point());
  const V d = unit(sub(position(run.last->end_point()), s));
  // The clockwise perpendicular points outwards on a loop that runs counterclockwise. For a closed
  // loop with orientation() 0 it is turned round.
  V normal = len(d) > 0.0 ? perp(d) : V(1.0, 0.0);  // the clockwise perpendicular
  if (closed() && orientation() == 0) normal = mul(normal, -1.0);
  // The lift equals the limit in run_flat, where a point counts as flat only while its distance is
  // smaller than that.
  const double lift = 10.0 * size_tolerance();
  inner_points([&](ZRV2_g_node* p) {
    ZRV2_geometry* const g = p->geometry_object();
    if (g == nullptr) return;
    const V f = len(d) > 0.0 ? foot(position(p), s, d) : s;
    g->move_point_to(add(f, mul(normal, lift)), 0);
  });
  return true;
}

// Spreads a run that has shrunk to a point over a circle, so that scaling has lengths to work on.
// A run that is not collapsed, or is no longer so after its cached positions are restored, is left
// as it is.
bool ZRV2_hxb_loop_hub_g_node::inflate_collapsed_run(const ZRV2_hxb_loop_run& run, ZRV2_g_node* anchor) {
  if (run.first == nullptr || !run_collapsed(run)) return true;
  if (anchor == nullptr) anchor = run.first->start_point();
  ZRV2_auto_reset_flag keep(this);
  if (anchor != nullptr) keep.mark(anchor);
  {
    ZRV2_auto_reset_flag seen(this);
    for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
      for (ZRV2_g_node* p : {e->start_point(), e->end_point()}) {
        if (p == nullptr || keep.is_marked(p) || seen.is_marked(p)) continue;
        seen.mark(p);
        if (ZRV2_geometry* const g = p->geometry_object())
          if (ZRV2_geometry_position_cache* const cache = g->position_cache()) cache->move_geometry_to_cache();
      }
    });
  }
  if (!run_collapsed(run) || anchor == nullptr) return true;
  // The points go on a circle through the anchor, the anchor's edge at angle 0. Its size follows the
  // model rather than a unit: a circle whose perimeter (or area) is the loop's target, so that the
  // following scaling or reshaping starts near the wanted size; never smaller than ten size
  // tolerances, so that the run is no longer collapsed.
  const int n = run_edge_count(run);
  const double step = 2.0 * std::numbers::pi / n;
  const double target = std::fabs(target_value());
  // A target length of 100 gives a radius of about 15.9, a target area of 100 one of about 5.64.
  double radius = is_area() ? std::sqrt(target / std::numbers::pi) : target / (2.0 * std::numbers::pi);
  const double smallest = 10.0 * size_tolerance();
  // The negated comparison also catches a radius that is not a number, and the second test catches
  // an infinite one; both fall back to the smallest radius.
  if (!(radius >= smallest) || !std::isfinite(radius)) radius = smallest;
  // The centre lies one radius to the left of the anchor, so the anchor is already on the circle
  // at angle 0 and need not move.
  const V centre = sub(position(anchor), V(radius, 0.0));
  double theta = 0.0;
  bool found = false;
  int before = 0;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
    if (found) return;
    if (e->start_point() == anchor || e->curve() == anchor || e->end_point() == anchor) found = true;
    else ++before;
  });
  if (found) theta = -before * step;
  for_run_edges(run, [&](ZRV2_hxb_loop_edge* e) {
    auto place = [&](ZRV2_g_node* p) {
      if (p == nullptr || keep.is_marked(p)) return;
      if (ZRV2_geometry* const g = p->geometry_object())
        g->move_point_to(add(centre, V(radius * std::cos(theta), radius * std::sin(theta))), 0);
      // Marking a placed point keeps the next edge, which shares it, from placing it again; the
      // anchor is kept in place by the same test.
      keep.mark(p);
    };
    place(e->start_point());
    theta += step;
    place(e->end_point());
  });
  return true;
}
