// Whole round trips of small sketches through the ZRV_ interface, as an application makes them: the
// dimension system is created, the geometry and constraints added, the sketch evaluated from moved
// positions, the answers read back (transforms and statuses arrive through the callbacks) and the
// system deleted, every iteration. Each benchmark reports the time, the peak heap held above the
// start of the run and the heap allocations, all per geometry (the bench counts every allocation
// itself). Release builds only.
//
//   triangle_round_trip       three points held by the three side lengths
//   rectangle_round_trip      four corners on four lines, two lines horizontal and two vertical
//                             (parallel and perpendicular to a fixed axis line), a width and a height
//   free_points_round_trip    twelve free points on six lines, two a line, nothing else
//   shared_grid_evaluate/K    K x K rectangles sharing their edges: (K + 1)^2 points and 2K(K + 1)
//                             segments (lines with their two end points on them), each horizontal or
//                             vertical, widths along the bottom row, heights along the left column,
//                             one corner fixed

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <new>
#include <vector>

#include "zrv/zrv.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

#include "heap_accounting.h"

namespace {

// ---- The sketch, as the application holds it ----

struct Geo {
  int type = ZRV_POINT;
  double x = 0.0, y = 0.0;    // a point, or a point of the line
  double dx = 1.0, dy = 0.0;  // a line's unit direction
  bool fixed = false;
  int status = 0;  // the last status reported
};

struct Dim {
  int type = ZRV_DISTANCE;
  int first = 0, second = 0;  // geometry indices
  double value = 0.0;
  int status = 0;  // the last status reported
};

struct Sketch {
  std::vector<Geo> geometry;
  std::vector<Dim> dimensions;

  int add(const Geo& g) {
    geometry.push_back(g);
    return static_cast<int>(geometry.size()) - 1;
  }
  int point(double x, double y, bool fixed = false) { return add({ZRV_POINT, x, y, 1.0, 0.0, fixed, 0}); }
  int line(double x, double y, double dx, double dy, bool fixed = false) {
    const double l = std::hypot(dx, dy);
    return add({ZRV_LINE, x, y, dx / l, dy / l, fixed, 0});
  }
  void dimension(int type, int first, int second, double value = 0.0) {
    dimensions.push_back({type, first, second, value, 0});
  }
  // A segment from point a to point b: a line through both with both points on it.
  int segment(int a, int b) {
    const Geo pa = geometry[a], pb = geometry[b];
    const int s = line(pa.x, pa.y, pb.x - pa.x, pb.y - pa.y);
    dimension(ZRV_COINCIDENT, a, s);
    dimension(ZRV_COINCIDENT, b, s);
    return s;
  }
  double distance(int a, int b) const {
    return std::hypot(geometry[b].x - geometry[a].x, geometry[b].y - geometry[a].y);
  }
};

// ---- The application's callbacks ----

Geo* geo(void* g) { return static_cast<Geo*>(g); }
Dim* dim(void* d) { return static_cast<Dim*>(d); }

int cb_identify(void* g) { return g != nullptr ? geo(g)->type : -1; }
void cb_position(double* p, void* g) {
  if (g == nullptr || p == nullptr) return;
  p[0] = geo(g)->x;
  p[1] = geo(g)->y;
}
void cb_direction(double* d, void* g) {
  if (g == nullptr || d == nullptr) return;
  d[0] = geo(g)->dx;
  d[1] = geo(g)->dy;
}
int cb_dimension_type(void* d) { return d != nullptr ? dim(d)->type : -1; }
double cb_dimension_value(void* d) { return d != nullptr ? dim(d)->value : 0.0; }
void cb_transform(const double* m, void* g) {
  if (g == nullptr || m == nullptr) return;
  Geo& q = *geo(g);
  const double x = m[0] * q.x + m[1] * q.y + m[2], y = m[3] * q.x + m[4] * q.y + m[5];
  const double dx = m[0] * q.dx + m[1] * q.dy, dy = m[3] * q.dx + m[4] * q.dy;
  q.x = x;
  q.y = y;
  q.dx = dx;
  q.dy = dy;
}
void cb_g_status(int, int status, void* g) {
  if (g != nullptr) geo(g)->status = status;
}
void cb_d_status(int, int status, void* d) {
  if (d != nullptr) dim(d)->status = status;
}

ZRV_frustum_function_table make_table() {
  ZRV_frustum_function_table table{};
  table.g_identify = cb_identify;
  table.point_point = cb_position;
  table.line_point = cb_position;
  table.line_direction = cb_direction;
  table.dimension_type = cb_dimension_type;
  table.dimension_value = cb_dimension_value;
  table.transform = cb_transform;
  table.g_status = cb_g_status;
  table.d_status = cb_d_status;
  return table;
}

const ZRV_frustum_function_table kTable = make_table();

// ---- Sketches, drawn on their solution ----

// A scalene triangle by its three side lengths.
Sketch triangle() {
  Sketch s;
  const int a = s.point(0.0, 0.0), b = s.point(40.0, 0.0), c = s.point(12.0, 25.0);
  s.dimension(ZRV_DISTANCE, a, b, s.distance(a, b));
  s.dimension(ZRV_DISTANCE, b, c, s.distance(b, c));
  s.dimension(ZRV_DISTANCE, c, a, s.distance(c, a));
  return s;
}

// A 30 x 20 rectangle: four corners on four side lines, the sides horizontal and vertical.
Sketch rectangle() {
  Sketch s;
  const int axis = s.line(0.0, 0.0, 1.0, 0.0, true);
  const int p0 = s.point(0.0, 0.0), p1 = s.point(30.0, 0.0), p2 = s.point(30.0, 20.0), p3 = s.point(0.0, 20.0);
  const int bottom = s.segment(p0, p1), right = s.segment(p1, p2), top = s.segment(p2, p3), left = s.segment(p3, p0);
  s.dimension(ZRV_PARALLEL, bottom, axis);
  s.dimension(ZRV_PARALLEL, top, axis);
  s.dimension(ZRV_PERPENDICULAR, left, axis);
  s.dimension(ZRV_PERPENDICULAR, right, axis);
  s.dimension(ZRV_DISTANCE, p0, p1, 30.0);
  s.dimension(ZRV_DISTANCE, p1, p2, 20.0);
  return s;
}

// Twelve free points on six lines, two a line.
Sketch free_points() {
  Sketch s;
  for (int i = 0; i < 6; ++i) {
    const double t = 0.5 * i;
    const double x = 15.0 * i, y = 4.0 * std::sin(1.3 * i);
    const int a = s.point(x, y), b = s.point(x + 10.0 * std::cos(t), y + 10.0 * std::sin(t));
    s.segment(a, b);
  }
  return s;
}

// K x K rectangles sharing their edges, of varying widths and heights.
Sketch shared_grid(int k) {
  Sketch s;
  const int axis = s.line(0.0, 0.0, 1.0, 0.0, true);
  std::vector<double> xs(k + 1), ys(k + 1);
  for (int i = 0; i <= k; ++i) {
    xs[i] = i == 0 ? 0.0 : xs[i - 1] + 10.0 + 3.0 * std::sin(1.1 * i);
    ys[i] = i == 0 ? 0.0 : ys[i - 1] + 8.0 + 2.0 * std::cos(0.9 * i);
  }
  std::vector<int> p((k + 1) * (k + 1));
  for (int i = 0; i <= k; ++i)
    for (int j = 0; j <= k; ++j) p[i * (k + 1) + j] = s.point(xs[j], ys[i], i == 0 && j == 0);
  for (int i = 0; i <= k; ++i) {
    for (int j = 0; j <= k; ++j) {
      const int here = p[i * (k + 1) + j];
      if (j < k) s.dimension(ZRV_PARALLEL, s.segment(here, p[i * (k + 1) + j + 1]), axis);
      if (i < k) s.dimension(ZRV_PERPENDICULAR, s.segment(here, p[(i + 1) * (k + 1) + j]), axis);
    }
  }
  for (int j = 0; j < k; ++j) s.dimension(ZRV_DISTANCE, p[j], p[j + 1], xs[j + 1] - xs[j]);
  for (int i = 0; i < k; ++i) s.dimension(ZRV_DISTANCE, p[i * (k + 1)], p[(i + 1) * (k + 1)], ys[i + 1] - ys[i]);
  return s;
}

// Every free geometry moved by a small deterministic offset (and lines turned a little), so the
// evaluation has work to do.
void move_off(std::vector<Geo>& geometry) {
  for (std::size_t i = 0; i < geometry.size(); ++i) {
    Geo& g = geometry[i];
    if (g.fixed) continue;
    g.x += 0.3 * std::sin(1.7 * i + 0.3);
    g.y += 0.3 * std::cos(2.3 * i + 0.1);
    if (g.type == ZRV_LINE) {
      const double t = 0.01 * std::sin(0.9 * i);
      const double dx = g.dx * std::cos(t) - g.dy * std::sin(t), dy = g.dx * std::sin(t) + g.dy * std::cos(t);
      g.dx = dx;
      g.dy = dy;
    }
  }
}

// ---- The round trip ----

// One whole round trip over the application's working copy of the sketch; the evaluation's answer.
int round_trip(const Sketch& sketch, std::vector<Geo>& geometry, std::vector<Dim>& dimensions,
               std::vector<ZRV2_g_node*>& nodes) {
  geometry = sketch.geometry;
  dimensions = sketch.dimensions;
  move_off(geometry);
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  ZRV_register_frustum_functions(h, &kTable);
  nodes.clear();
  for (Geo& g : geometry) {
    ZRV2_g_node* const node = ZRV_add_g(h, &g);
    if (g.fixed) ZRV_fix(h, node);
    nodes.push_back(node);
  }
  for (Dim& d : dimensions) ZRV_add_d(h, &d, nodes[d.first], nodes[d.second]);
  const int answer = ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE);
  ZRV_delete_dimension_system(h);
  return answer;
}

// True when every dimension of the answer holds within a generous tolerance (the bench's own check).
bool holds(const std::vector<Geo>& g, const std::vector<Dim>& dims) {
  constexpr double kTolerance = 1e-6;
  for (const Dim& d : dims) {
    const Geo& a = g[d.first];
    const Geo& b = g[d.second];
    double error = 0.0;
    switch (d.type) {
      case ZRV_DISTANCE:
        error = std::hypot(b.x - a.x, b.y - a.y) - d.value;
        break;
      case ZRV_COINCIDENT:  // a point on a line
        error = (a.x - b.x) * b.dy - (a.y - b.y) * b.dx;
        break;
      case ZRV_PARALLEL:
        error = a.dx * b.dy - a.dy * b.dx;
        break;
      case ZRV_PERPENDICULAR:
        error = a.dx * b.dx + a.dy * b.dy;
        break;
      default:
        return false;
    }
    if (!(std::fabs(error) <= kTolerance)) return false;
  }
  return true;
}

void run(benchmark::State& state, const Sketch& sketch) {
  std::vector<Geo> geometry;
  std::vector<Dim> dimensions;
  std::vector<ZRV2_g_node*> nodes;
  // One round trip outside the timing: the bench's own buffers reach their size and the answer is
  // checked once.
  round_trip(sketch, geometry, dimensions, nodes);
  const bool solved = holds(geometry, dimensions);
  const long long start_heap = heap_now.load();
  heap_peak.store(start_heap);
  const long long start_allocations = heap_allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(round_trip(sketch, geometry, dimensions, nodes));
  const double geometries = static_cast<double>(sketch.geometry.size());
  const double iterations = static_cast<double>(state.iterations());
  state.counters["geometries"] = geometries;
  state.counters["time_per_geometry"] =
      benchmark::Counter(geometries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_bytes_per_geometry"] = static_cast<double>(heap_peak.load() - start_heap) / geometries;
  state.counters["allocations_per_geometry"] =
      iterations > 0.0 ? static_cast<double>(heap_allocations.load() - start_allocations) / (iterations * geometries)
                       : 0.0;
  state.counters["solved"] = solved ? 1.0 : 0.0;
}

void triangle_round_trip(benchmark::State& state) { run(state, triangle()); }
void rectangle_round_trip(benchmark::State& state) { run(state, rectangle()); }
void free_points_round_trip(benchmark::State& state) { run(state, free_points()); }
void shared_grid_evaluate(benchmark::State& state) { run(state, shared_grid(static_cast<int>(state.range(0)))); }

}  // namespace

BENCHMARK(triangle_round_trip)->Unit(benchmark::kMicrosecond);
BENCHMARK(rectangle_round_trip)->Unit(benchmark::kMicrosecond);
BENCHMARK(free_points_round_trip)->Unit(benchmark::kMicrosecond);
BENCHMARK(shared_grid_evaluate)->Arg(5)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);
