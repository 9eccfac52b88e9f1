// Whole round trips through the host entry: a host of our own keeps the geometry, builds a model
// through constraint::GetManagerInstance, moves it off its solution and evaluates; or evaluates once
// and then times drags of one point. Every benchmark reports the time per geometry, the peak heap
// held above the start of the run and the heap allocations per geometry of the timed part (the bench
// counts every allocation itself). Release builds only.
//
//   chain_evaluate/N        N segments held by lengths and angles, the first point fixed and the
//                           first segment parallel to a fixed horizontal line
//   grid_evaluate/K         K x K rectangles: K + 1 horizontal and K + 1 vertical lines at distances,
//                           every corner on its two lines
//   loop_evaluate/N         a closed N-gon held by its side lengths and N - 3 angles, the corners
//                           without an angle the last three: closed form places it
//   arcs_loop_evaluate/N    the same with the three corners spread around the loop: three rigid
//                           arcs, which the triconnected split cuts at their pins
//   chain_drag/N            the well-defined chain, its last point dragged
//   free_chain_drag/N       the chain with lengths only (under-defined), its last point dragged
//   rects_evaluate/K        K separate rectangles, each one corner fixed, its bottom parallel to a
//                           fixed horizontal line, a right angle, opposite sides parallel, a width
//                           and a height
//   rects_delete/K          the K rectangles built and evaluated untimed; only the release of the
//                           container is timed, and release_share is its part of the whole round
//                           trip of the same iterations
//   points_add_delete/N     N separate points added through ZRV_add_g into a fresh dimension
//                           system, which is then deleted (no evaluation)
//   coincident_add_delete/N the same N points with a COINCIDENT constraint between each point and
//                           the next, one growing system, then deleted
//   identical_add_delete/N  the same with IDENTICAL constraints
//   coincident_erase_each/N the COINCIDENT chain, its points then erased one by one (ZRV_erase_g)
//                           before the system is deleted
//   distance_erase_each/N   the same with a DISTANCE between neighbours (a distance may come to name a
//                           reference line, which an erasure must see)
//   variables_add_delete/N  N variables added through ZRV_add_v into a fresh dimension system,
//                           each with an equation of its own and the previous variable's term
//                           (ZRV_add_v_to_e_value), then deleted (no evaluation)

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "zrv/host.h"

#include "heap_accounting.h"
#include "support/fake_application.cpp"  // the fake application, compiled into this program
#include "zrv/zrv.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPointKind = 1, kLineKind = 2;
constexpr int kDistance = 1, kAngle = 2, kParallel = 5, kPerpendicular = 6, kCoincident = 7;

// ---- The host ----

struct Geo {
  int kind = kPointKind;
  double x = 0.0, y = 0.0;    // a point, or a point of the line
  double dx = 1.0, dy = 0.0;  // a line's unit direction
  bool fixed = false;
};

struct Rule {
  int kind = kDistance;
  int first = 0, second = 0;  // geometry ids
  double value = 0.0;         // lengths, or angles in radians turned from the first line to the second
};

struct Model {
  std::vector<Geo> geometry;  // id = index + 1
  std::vector<Rule> rules;    // id = index + 1

  int add(const Geo& g) {
    geometry.push_back(g);
    return static_cast<int>(geometry.size());
  }
  int point(double x, double y, bool fixed = false) { return add({kPointKind, x, y, 1.0, 0.0, fixed}); }
  int line(double x, double y, double dx, double dy, bool fixed = false) {
    const double l = std::hypot(dx, dy);
    return add({kLineKind, x, y, dx / l, dy / l, fixed});
  }
  void rule(int kind, int first, int second, double value = 0.0) { rules.push_back({kind, first, second, value}); }
};

class BenchHost : public constraint::ConstraintContainerCallbacks_i {
 public:
  BenchHost(std::vector<Geo>& geometry, const std::vector<Rule>& rules) : geometry_(geometry), rules_(rules) {}

  int TransformGeometry(const int& id, const int& type, const constraint::Transform3D& t) override {
    if (type != 0 || id < 1 || id > static_cast<int>(geometry_.size())) return 0;
    Geo& g = geometry_[id - 1];
    const double x = t.m[0][0] * g.x + t.m[0][1] * g.y + t.m[0][3];
    const double y = t.m[1][0] * g.x + t.m[1][1] * g.y + t.m[1][3];
    const double dx = t.m[0][0] * g.dx + t.m[0][1] * g.dy;
    const double dy = t.m[1][0] * g.dx + t.m[1][1] * g.dy;
    g.x = x;
    g.y = y;
    g.dx = dx;
    g.dy = dy;
    return 1;
  }

  int GetGeometryData(const int& id, const int& type, constraint::Vector3D* first, constraint::Vector3D* second,
                      constraint::Vector3D*, double*, constraint::Vector3D*) override {
    if (type != 0 || id < 1 || id > static_cast<int>(geometry_.size())) return 0;
    const Geo& g = geometry_[id - 1];
    *first = {g.x, g.y, 0.0};
    if (g.kind == kLineKind) *second = {g.x + g.dx, g.y + g.dy, 0.0};
    return 1;
  }

  int AutoConstraintFound(const int&, const int&, const int&, const int&, const int&) override { return 1; }
  int AutoDimensionFound(const int&, const int&, const int&, const int&, const int&, const double&,
                         const constraint::Vector3D&) override {
    return 1;
  }

  int GetConstraintData(const int& id, int* first_id, int* first_type, int* second_id, int* second_type, double* value,
                        constraint::Vector3D* direction) override {
    if (id < 1 || id > static_cast<int>(rules_.size())) return 0;
    const Rule& r = rules_[id - 1];
    *first_id = r.first;
    *first_type = 0;
    *second_id = r.second;
    *second_type = 0;
    *value = r.value;
    *direction = {0.0, 0.0, 0.0};
    return 1;
  }

  int NodeErased(const int&, const int&) override { return 1; }

 private:
  std::vector<Geo>& geometry_;
  const std::vector<Rule>& rules_;
};

// ---- Models, drawn on their solution ----

double turned(const Geo& a, const Geo& b) {
  double t = std::atan2(a.dx * b.dy - a.dy * b.dx, a.dx * b.dx + a.dy * b.dy);
  t = std::fmod(t, kPi);
  return t < 0.0 ? t + kPi : t;
}

// N segments from a fixed point, lengths and turns varying; with_angles = false leaves the turns free.
Model chain(int n, bool with_angles) {
  Model m;
  const int axis = m.line(0.0, 0.0, 1.0, 0.0, true);
  int previous_point = m.point(0.0, 0.0, true);
  int previous_line = 0;
  double x = 0.0, y = 0.0, heading = 0.0;
  for (int i = 0; i < n; ++i) {
    if (i > 0) heading += 0.35 * std::sin(0.7 * i) + 0.1;
    const double length = 10.0 + 3.0 * std::sin(1.3 * i);
    const double nx = x + length * std::cos(heading), ny = y + length * std::sin(heading);
    const int p = m.point(nx, ny);
    const int s = m.line(x, y, nx - x, ny - y);
    m.rule(kCoincident, previous_point, s);
    m.rule(kCoincident, p, s);
    m.rule(kDistance, previous_point, p, length);
    if (i == 0) {
      m.rule(kParallel, s, axis);
    } else if (with_angles) {
      m.rule(kAngle, previous_line, s, turned(m.geometry[previous_line - 1], m.geometry[s - 1]));
    }
    previous_point = p;
    previous_line = s;
    x = nx;
    y = ny;
  }
  return m;
}

// K x K rectangles of varying widths and heights.
Model grid(int k) {
  Model m;
  const int axis = m.line(0.0, 0.0, 1.0, 0.0, true);
  std::vector<double> xs(k + 1), ys(k + 1);
  for (int i = 0; i <= k; ++i) {
    xs[i] = i == 0 ? 0.0 : xs[i - 1] + 10.0 + 3.0 * std::sin(1.1 * i);
    ys[i] = i == 0 ? 0.0 : ys[i - 1] + 8.0 + 2.0 * std::cos(0.9 * i);
  }
  std::vector<int> h(k + 1), v(k + 1);
  for (int i = 0; i <= k; ++i) {
    h[i] = m.line(0.0, ys[i], 1.0, 0.0);
    v[i] = m.line(xs[i], 0.0, 0.0, 1.0);
    m.rule(kParallel, h[i], axis);
    m.rule(kPerpendicular, v[i], axis);
    if (i > 0) {
      m.rule(kDistance, h[i - 1], h[i], ys[i] - ys[i - 1]);
      m.rule(kDistance, v[i - 1], v[i], xs[i] - xs[i - 1]);
    }
  }
  for (int i = 0; i <= k; ++i) {
    for (int j = 0; j <= k; ++j) {
      const int p = m.point(xs[j], ys[i], i == 0 && j == 0);
      m.rule(kCoincident, p, h[i]);
      m.rule(kCoincident, p, v[j]);
    }
  }
  return m;
}

// A regular N-gon with its first side horizontal; lengths on every side, angles at N - 3 corners.
Model loop(int n, bool spread) {
  Model m;
  const int axis = m.line(0.0, 0.0, 1.0, 0.0, true);
  const double radius = 10.0 * n / (2.0 * kPi);
  std::vector<int> p(n), s(n);
  for (int i = 0; i < n; ++i) {
    const double a = -kPi / 2.0 - kPi / n + 2.0 * kPi * i / n;
    p[i] = m.point(radius * std::cos(a), radius * std::sin(a), i == 0);
  }
  for (int i = 0; i < n; ++i) {
    const Geo& a = m.geometry[p[i] - 1];
    const Geo& b = m.geometry[p[(i + 1) % n] - 1];
    s[i] = m.line(a.x, a.y, b.x - a.x, b.y - a.y);
  }
  m.rule(kParallel, s[0], axis);
  for (int i = 0; i < n; ++i) {
    const int q = p[(i + 1) % n];
    m.rule(kCoincident, p[i], s[i]);
    m.rule(kCoincident, q, s[i]);
    const Geo& a = m.geometry[p[i] - 1];
    const Geo& b = m.geometry[q - 1];
    m.rule(kDistance, p[i], q, std::hypot(b.x - a.x, b.y - a.y));
    // Three corners carry no angle: the last three (closed form closes the loop with a triangle),
    // or three spread around the loop (three rigid arcs joined at those corners, for the numerical
    // solver).
    const bool free_corner =
        spread ? (i == n / 3 || i == (2 * n) / 3 || i == n - 1) : (i == n - 3 || i == n - 2 || i == n - 1);
    if (!free_corner)
      m.rule(kAngle, s[i], s[(i + 1) % n], turned(m.geometry[s[i] - 1], m.geometry[s[(i + 1) % n] - 1]));
  }
  return m;
}

// K rectangles side by side in rows of 100, sizes varying; the one shared geometry is the fixed
// horizontal line (fixed geometry joins no parts, so every rectangle is a part of its own).
Model rects(int k) {
  Model m;
  const int axis = m.line(0.0, 0.0, 1.0, 0.0, true);
  for (int i = 0; i < k; ++i) {
    const double x = 40.0 * (i % 100), y = 30.0 * (i / 100);
    const double w = 20.0 + 5.0 * std::sin(1.3 * i), h = 12.0 + 4.0 * std::cos(0.7 * i);
    const int p0 = m.point(x, y, true), p1 = m.point(x + w, y), p2 = m.point(x + w, y + h), p3 = m.point(x, y + h);
    const int bottom = m.line(x, y, 1.0, 0.0), right = m.line(x + w, y, 0.0, 1.0);
    const int top = m.line(x + w, y + h, -1.0, 0.0), left = m.line(x, y + h, 0.0, -1.0);
    m.rule(kCoincident, p0, bottom);
    m.rule(kCoincident, p1, bottom);
    m.rule(kCoincident, p1, right);
    m.rule(kCoincident, p2, right);
    m.rule(kCoincident, p2, top);
    m.rule(kCoincident, p3, top);
    m.rule(kCoincident, p3, left);
    m.rule(kCoincident, p0, left);
    m.rule(kParallel, bottom, axis);
    m.rule(kPerpendicular, bottom, left);
    m.rule(kParallel, bottom, top);
    m.rule(kParallel, left, right);
    m.rule(kDistance, p0, p1, w);
    m.rule(kDistance, p1, p2, h);
  }
  return m;
}

// Every free geometry moved by a small deterministic offset (and lines turned a little), so the
// evaluation has work to do.
std::vector<Geo> moved(const Model& m) {
  std::vector<Geo> out = m.geometry;
  for (std::size_t i = 0; i < out.size(); ++i) {
    Geo& g = out[i];
    if (g.fixed) continue;
    g.x += 0.3 * std::sin(1.7 * i + 0.3);
    g.y += 0.3 * std::cos(2.3 * i + 0.1);
    if (g.kind == kLineKind) {
      const double t = 0.01 * std::sin(0.9 * i);
      const double dx = g.dx * std::cos(t) - g.dy * std::sin(t), dy = g.dx * std::sin(t) + g.dy * std::cos(t);
      g.dx = dx;
      g.dy = dy;
    }
  }
  return out;
}

// ---- Round trips ----

struct Session {
  std::vector<Geo> geometry;
  std::unique_ptr<constraint::ConstraintContainer_c> container;
};

// Builds the container over the host's copy of the model; false when the container refused a part.
bool build(const Model& m, Session& s) {
  s.geometry = moved(m);
  s.container = constraint::GetManagerInstance(std::make_unique<BenchHost>(s.geometry, m.rules));
  if (!s.container) return false;
  for (std::size_t i = 0; i < m.geometry.size(); ++i) {
    const int id = static_cast<int>(i) + 1;
    if (s.container->AddGeometry(id, 0, m.geometry[i].kind) != 1) return false;
    if (m.geometry[i].fixed && s.container->FixGeometry(id, 0, m.geometry[i].kind) != 1) return false;
  }
  for (std::size_t i = 0; i < m.rules.size(); ++i)
    if (s.container->AddConstraint(static_cast<int>(i) + 1, m.rules[i].kind, 0) != 1) return false;
  return true;
}

void report(benchmark::State& state, const Model& m, long long start_heap, long long start_allocations, int solved,
            int runs) {
  const double geometries = static_cast<double>(m.geometry.size());
  state.counters["allocations_per_geometry"] =
      runs > 0 ? static_cast<double>(heap_allocations.load() - start_allocations) / (runs * geometries) : 0.0;
  state.counters["geometries"] = geometries;
  state.counters["time_per_geometry"] =
      benchmark::Counter(geometries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = static_cast<double>(heap_peak.load() - start_heap) / (1024.0 * 1024.0);
  state.counters["peak_bytes_per_geometry"] = static_cast<double>(heap_peak.load() - start_heap) / geometries;
  state.counters["solved"] = runs > 0 ? static_cast<double>(solved) / runs : 0.0;
}

// Build, evaluate and release the whole model every iteration.
void evaluate_round_trip(benchmark::State& state, const Model& m) {
  const long long start_heap = heap_now.load();
  heap_peak.store(start_heap);
  const long long start_allocations = heap_allocations.load();
  int solved = 0, runs = 0;
  for (auto _ : state) {
    Session s;
    if (!build(m, s)) {
      state.SkipWithError("the container refused the model");
      return;
    }
    solved += s.container->Evaluate() == 1;
    ++runs;
  }
  report(state, m, start_heap, start_allocations, solved, runs);
}

constraint::Transform3D translation(double dx, double dy) {
  constraint::Transform3D t{};
  t.m[0][0] = t.m[1][1] = t.m[2][2] = t.m[3][3] = 1.0;
  t.m[0][3] = dx;
  t.m[1][3] = dy;
  return t;
}

// Evaluates once, then every iteration drags the last point a small step (back and forth).
void drag_round_trip(benchmark::State& state, const Model& m) {
  const long long start_heap = heap_now.load();
  heap_peak.store(start_heap);
  Session s;
  if (!build(m, s)) {
    state.SkipWithError("the container refused the model");
    return;
  }
  s.container->Evaluate();
  const int last = static_cast<int>(m.geometry.size()) - 1;  // the chain's last point
  const std::vector<int> ids{last}, types{0};
  const long long start_allocations = heap_allocations.load();
  int solved = 0, runs = 0;
  for (auto _ : state) {
    const double step = (runs % 2 == 0 ? 0.05 : -0.05);
    solved += s.container->Drag(ids, types, translation(step, 0.5 * step)) == 1;
    ++runs;
  }
  report(state, m, start_heap, start_allocations, solved, runs);
}

void chain_evaluate(benchmark::State& state) {
  evaluate_round_trip(state, chain(static_cast<int>(state.range(0)), true));
}
void grid_evaluate(benchmark::State& state) { evaluate_round_trip(state, grid(static_cast<int>(state.range(0)))); }
void loop_evaluate(benchmark::State& state) {
  evaluate_round_trip(state, loop(static_cast<int>(state.range(0)), false));
}
void arcs_loop_evaluate(benchmark::State& state) {
  evaluate_round_trip(state, loop(static_cast<int>(state.range(0)), true));
}
// Builds and evaluates untimed every iteration; the manual time is the container's release alone.
void delete_round_trip(benchmark::State& state, const Model& m) {
  const long long start_heap = heap_now.load();
  const long long start_allocations = heap_allocations.load();
  heap_peak.store(start_heap);
  int solved = 0, runs = 0;
  double released = 0.0, round_trips = 0.0;  // seconds
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    Session s;
    if (!build(m, s)) {
      state.SkipWithError("the container refused the model");
      return;
    }
    solved += s.container->Evaluate() == 1;
    ++runs;
    const auto start = std::chrono::steady_clock::now();
    s.container.reset();
    const auto end = std::chrono::steady_clock::now();
    const double release = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(release);
    released += release;
    round_trips += std::chrono::duration<double>(end - begin).count();
  }
  report(state, m, start_heap, start_allocations, solved, runs);
  // The release's part of the whole round trip (what the evaluate benchmark times), measured in the
  // same iterations, so the machine's load weighs on both alike.
  state.counters["release_share"] = round_trips > 0.0 ? released / round_trips : 0.0;
}

// Builds and evaluates untimed every iteration; the manual time is one undo to the previous state
// (every geometry put back, every constraint's saved help-point state exchanged) of one connected
// system.
void chain_undo(benchmark::State& state) {
  const Model m = chain(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    Session s;
    if (!build(m, s)) {
      state.SkipWithError("the container refused the model");
      return;
    }
    s.container->Evaluate();
    const auto start = std::chrono::steady_clock::now();
    s.container->Undo();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["constraints"] = static_cast<double>(m.rules.size());
}

void rects_evaluate(benchmark::State& state) { evaluate_round_trip(state, rects(static_cast<int>(state.range(0)))); }
void rects_delete(benchmark::State& state) { delete_round_trip(state, rects(static_cast<int>(state.range(0)))); }
void chain_drag(benchmark::State& state) { drag_round_trip(state, chain(static_cast<int>(state.range(0)), true)); }
void free_chain_drag(benchmark::State& state) {
  drag_round_trip(state, chain(static_cast<int>(state.range(0)), false));
}

}  // namespace

// The chain runs up to 10,000 segments (some seconds a round).
// A fresh dimension system over its own fake application, built in place; the caller deletes it
// with ZRV_delete_dimension_system.
struct fresh_system {
  fresh_system() : h(new (memory) ZRV_dimension_system(nullptr)) { app.register_with(h); }
  fresh_system(const fresh_system&) = delete;
  fresh_system& operator=(const fresh_system&) = delete;
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h;
};

// Adding and erasing through the flat interface: N points, joined or not by one constraint kind,
// added into a fresh dimension system which is then deleted; the whole of it is timed.
void add_delete_round_trip(benchmark::State& state, int join, bool erase_each = false) {
  const int n = static_cast<int>(state.range(0));
  const long long start_heap = heap_now.load();
  heap_peak.store(start_heap);
  const long long start_allocations = heap_allocations.load();
  int runs = 0;
  for (auto _ : state) {
    fresh_system system;
    zrv_test::FakeApplication& app = system.app;
    ZRV_dimension_system* const h = system.h;
    zrv_test::FakeGeometry* previous = nullptr;
    ZRV2_g_node* previous_node = nullptr;
    std::vector<ZRV2_g_node*> nodes;
    for (int i = 0; i < n; ++i) {
      zrv_test::FakeGeometry* const g = app.add_point(join < 0 ? i : 0.0, 0.0);
      ZRV2_g_node* const node = ZRV_add_g(h, g);
      if (join >= 0 && previous != nullptr)
        ZRV_add_d(h, app.add_dimension(join, 0.0, previous, g), previous_node, node);
      previous = g;
      previous_node = node;
      if (erase_each) nodes.push_back(node);
    }
    for (ZRV2_g_node* node : nodes) ZRV_erase_g(h, node);
    ZRV_delete_dimension_system(h);
    ++runs;
  }
  const double geometries = n;
  state.counters["allocations_per_geometry"] =
      runs > 0 ? static_cast<double>(heap_allocations.load() - start_allocations) / (runs * geometries) : 0.0;
  state.counters["time_per_geometry"] =
      benchmark::Counter(geometries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_bytes_per_geometry"] = static_cast<double>(heap_peak.load() - start_heap) / geometries;
}
// N variables, each in an equation of its own together with the previous variable.
void variables_add_delete(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const long long start_allocations = heap_allocations.load();
  int runs = 0;
  for (auto _ : state) {
    fresh_system system;
    ZRV_dimension_system* const h = system.h;
    std::vector<double> values(static_cast<std::size_t>(n), 0.0);
    ZRV2_g_node* previous = nullptr;
    for (int i = 0; i < n; ++i) {
      ZRV2_g_node* const variable = ZRV_add_v(h, &values[static_cast<std::size_t>(i)]);
      ZRV2_e_node* const equation = ZRV_add_e_value(h, -1.0);
      ZRV_add_v_to_e_value(h, 1.0, equation, variable);
      if (previous != nullptr) ZRV_add_v_to_e_value(h, 1.0, equation, previous);
      previous = variable;
    }
    ZRV_delete_dimension_system(h);
    ++runs;
  }
  state.counters["allocations_per_variable"] =
      runs > 0 ? static_cast<double>(heap_allocations.load() - start_allocations) / (runs * static_cast<double>(n))
               : 0.0;
  state.counters["time_per_variable"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void points_add_delete(benchmark::State& state) { add_delete_round_trip(state, -1); }
void coincident_add_delete(benchmark::State& state) { add_delete_round_trip(state, ZRV_COINCIDENT); }
void identical_add_delete(benchmark::State& state) { add_delete_round_trip(state, ZRV_IDENTICAL); }
void coincident_erase_each(benchmark::State& state) { add_delete_round_trip(state, ZRV_COINCIDENT, true); }
void distance_erase_each(benchmark::State& state) { add_delete_round_trip(state, ZRV_DISTANCE, true); }

BENCHMARK(chain_evaluate)->Arg(10)->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(grid_evaluate)->Arg(3)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(loop_evaluate)
    ->Arg(10)
    ->Arg(30)
    ->Arg(60)
    ->Arg(100)
    ->Arg(300)
    ->Arg(600)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(arcs_loop_evaluate)->Arg(10)->Arg(30)->Arg(60)->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
// Drags run to 10,000 segments as well (a second or two a step; the evaluation before them is not timed).
BENCHMARK(chain_drag)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(free_chain_drag)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(rects_evaluate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(chain_undo)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(rects_delete)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(variables_add_delete)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(points_add_delete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(coincident_add_delete)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(identical_add_delete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(coincident_erase_each)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(distance_erase_each)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
