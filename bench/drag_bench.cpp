// Drag steps of small under-defined sketches through the host entry, as a pointer drags one point:
// every iteration drags the point by the translation onto the next of 100 places on a circle of
// radius 30 (the sketches are some 100 units across). Reports the time and the heap allocations
// per drag step (the bench counts every allocation itself). Release builds only.
//
//   pinned_segment        a segment from a fixed point to the dragged free end
//   point_on_line         a point on a fixed line
//   on_line_segment       the same point joined to a fixed point by a segment of free length
//   free_segment          one end of a segment with both ends free
//   linkage               the free end of two bars of 30 from a fixed pivot (reach 60)
//   held_off              one end of a segment whose line keeps 20 from a fixed point
//   rectangle_corner      the corner opposite the fixed corner of a rectangle held square to an axis
//   slot_end              an end of a slot of fixed width, the other end fixed
//   point_on_circle       a point on a circle held by two fixed points of it and its radius
//   arc_end               the free end of an arc of fixed radius whose start is pinned (reach 50)
//   triangle              the apex of a triangle fixed by its base and two sides (cannot move)

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "heap_accounting.h"
#include "zrv/host.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPoint = 1, kLine = 2, kCircle = 6;
constexpr int kDistance = 1, kRadius = 4, kParallel = 5, kPerpendicular = 6, kCoincident = 7;
constexpr int kSteps = 100;
constexpr double kPointerRadius = 30.0;

struct Geo {
  int kind = kPoint;
  double x = 0.0, y = 0.0;    // a point, or a point of the line
  double dx = 1.0, dy = 0.0;  // a line's direction
  bool fixed = false;
  double r = 0.0;  // a circle's radius (its centre is x, y)
};

struct Rule {
  int kind = kDistance;
  int first = 0, second = 0;  // geometry ids
  double value = 0.0;
};

struct Sketch {
  std::vector<Geo> geometry;  // id = index + 1
  std::vector<Rule> rules;    // id = index + 1
  int dragged = 0;            // id of the dragged point
  double cx = 0.0, cy = 0.0;  // centre of the pointer circle, from the dragged point

  int point(double x, double y, bool fixed = false) {
    geometry.push_back({kPoint, x, y, 1.0, 0.0, fixed});
    return static_cast<int>(geometry.size());
  }
  int line(double x, double y, double dx, double dy, bool fixed = false) {
    geometry.push_back({kLine, x, y, dx, dy, fixed});
    return static_cast<int>(geometry.size());
  }
  int circle(double x, double y, double r) {
    geometry.push_back({kCircle, x, y, 1.0, 0.0, false, r});
    return static_cast<int>(geometry.size());
  }
  // The line through two points, both put on it.
  int segment(int a, int b) {
    const Geo& p = geometry[a - 1];
    const Geo& q = geometry[b - 1];
    const int s = line(p.x, p.y, q.x - p.x, q.y - p.y);
    rule(kCoincident, a, s);
    rule(kCoincident, b, s);
    return s;
  }
  void rule(int kind, int first, int second, double value = 0.0) { rules.push_back({kind, first, second, value}); }
};

class DragHost : public constraint::ConstraintContainerCallbacks_i {
 public:
  DragHost(std::vector<Geo>& geometry, const std::vector<Rule>& rules) : geometry_(geometry), rules_(rules) {}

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
    // A circle's radius follows the transform's scale.
    if (g.kind == kCircle) g.r *= std::sqrt(std::fabs(t.m[0][0] * t.m[1][1] - t.m[0][1] * t.m[1][0]));
    return 1;
  }

  int GetGeometryData(const int& id, const int& type, constraint::Vector3D* first, constraint::Vector3D* second,
                      constraint::Vector3D*, double* radius, constraint::Vector3D* centre) override {
    if (type != 0 || id < 1 || id > static_cast<int>(geometry_.size())) return 0;
    const Geo& g = geometry_[id - 1];
    if (g.kind == kCircle) {
      *centre = {g.x, g.y, 0.0};
      *radius = g.r;
      return 1;
    }
    *first = {g.x, g.y, 0.0};
    if (g.kind == kLine) *second = {g.x + g.dx, g.y + g.dy, 0.0};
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

// ---- The sketches, drawn on their solution ----

Sketch pinned_segment() {
  Sketch s;
  const int f = s.point(0, 0, true);
  s.dragged = s.point(40, 10);
  s.segment(f, s.dragged);
  s.cx = -30;
  return s;
}

Sketch point_on_line() {
  Sketch s;
  const int l = s.line(0, 0, 1, 0, true);
  s.dragged = s.point(40, 0);
  s.rule(kCoincident, s.dragged, l);
  s.cx = -30;
  s.cy = 5;
  return s;
}

Sketch on_line_segment() {
  Sketch s = point_on_line();
  const int f = s.point(20, 30, true);
  s.segment(f, s.dragged);
  return s;
}

Sketch free_segment() {
  Sketch s;
  s.dragged = s.point(40, 10);
  s.segment(s.dragged, s.point(-40, -10));
  s.cx = -30;
  return s;
}

Sketch linkage() {
  Sketch s;
  const int f = s.point(0, 0, true);
  const int j = s.point(22.5, std::sqrt(30.0 * 30.0 - 22.5 * 22.5));
  s.dragged = s.point(45, 0);
  s.rule(kDistance, f, j, 30);
  s.rule(kDistance, j, s.dragged, 30);
  s.cy = 30;
  return s;
}

Sketch held_off() {
  Sketch s;
  const int c = s.point(0, 0, true);
  s.dragged = s.point(30, 20);
  const int l = s.segment(s.dragged, s.point(-30, 20));
  s.rule(kDistance, c, l, 20);
  s.cx = -30;
  return s;
}

Sketch rectangle_corner() {
  Sketch s;
  const int x = s.line(0, 0, 1, 0, true);
  const int a = s.point(0, 0, true), b = s.point(60, 0), c = s.point(60, 40), d = s.point(0, 40);
  const int ab = s.segment(a, b), bc = s.segment(b, c), cd = s.segment(c, d), da = s.segment(d, a);
  s.rule(kParallel, ab, x);
  s.rule(kPerpendicular, bc, ab);
  s.rule(kParallel, cd, ab);
  s.rule(kPerpendicular, da, ab);
  s.dragged = c;
  s.cx = -20;
  return s;
}

Sketch slot_end() {
  Sketch s;
  const int a1 = s.point(0, 0, true), b1 = s.point(60, 0), a2 = s.point(0, 20), b2 = s.point(60, 20);
  const int s1 = s.segment(a1, b1), s2 = s.segment(a2, b2), e1 = s.segment(a1, a2), e2 = s.segment(b1, b2);
  s.rule(kParallel, s2, s1);
  s.rule(kPerpendicular, e1, s1);
  s.rule(kPerpendicular, e2, s1);
  s.rule(kDistance, a1, a2, 20);
  s.dragged = b1;
  s.cy = 30;
  return s;
}

Sketch point_on_circle() {
  Sketch s;
  const int a = s.point(-25, 0, true), b = s.point(0, -25, true);
  const int k = s.circle(0, 0, 25);
  s.rule(kRadius, k, 0, 25);
  s.rule(kCoincident, a, k);
  s.rule(kCoincident, b, k);
  s.dragged = s.point(0, 25);
  s.rule(kCoincident, s.dragged, k);
  s.cy = -30;
  return s;
}

Sketch arc_end() {
  Sketch s;
  const int f = s.point(25, 0, true);
  const int k = s.circle(0, 0, 25);
  const int start = s.point(25, 0);
  s.dragged = s.point(25 * std::cos(2 * kPi / 3), 25 * std::sin(2 * kPi / 3));
  s.rule(kCoincident, start, k);
  s.rule(kCoincident, s.dragged, k);
  s.rule(kRadius, k, 0, 25);
  s.rule(kCoincident, start, f);
  s.cx = 30;
  return s;
}

Sketch triangle() {
  Sketch s;
  const int a = s.point(0, 0, true), b = s.point(60, 0, true);
  s.dragged = s.point(20, 40);
  s.segment(a, b);
  s.segment(b, s.dragged);
  s.segment(s.dragged, a);
  s.rule(kDistance, a, s.dragged, std::hypot(20.0, 40.0));
  s.rule(kDistance, b, s.dragged, std::hypot(40.0, 40.0));
  s.cy = 30;
  return s;
}

void drag_steps(benchmark::State& state, Sketch (*make)()) {
  Sketch s = make();
  std::unique_ptr<constraint::ConstraintContainer_c> container =
      constraint::GetManagerInstance(std::make_unique<DragHost>(s.geometry, s.rules));
  for (std::size_t i = 0; i < s.geometry.size(); ++i) {
    const int id = static_cast<int>(i) + 1;
    if (container->AddGeometry(id, 0, s.geometry[i].kind) != 1 ||
        (s.geometry[i].fixed && container->FixGeometry(id, 0, s.geometry[i].kind) != 1)) {
      state.SkipWithError("the container refused a geometry");
      return;
    }
  }
  for (std::size_t i = 0; i < s.rules.size(); ++i) {
    if (container->AddConstraint(static_cast<int>(i) + 1, s.rules[i].kind, 0) != 1) {
      state.SkipWithError("the container refused a constraint");
      return;
    }
  }
  container->Evaluate();
  const Geo& p = s.geometry[s.dragged - 1];
  const double centre_x = p.x + s.cx, centre_y = p.y + s.cy;
  const double phase = std::atan2(p.y - centre_y, p.x - centre_x);
  const std::vector<int> ids{s.dragged}, types{0};
  long step = 0, succeeded = 0;
  const long long start_allocations = heap_allocations.load();
  for (auto _ : state) {
    const double a = phase + 2.0 * kPi * static_cast<double>(++step % kSteps) / kSteps;
    constraint::Transform3D t{};
    t.m[0][0] = t.m[1][1] = t.m[2][2] = t.m[3][3] = 1.0;
    t.m[0][3] = centre_x + kPointerRadius * std::cos(a) - p.x;
    t.m[1][3] = centre_y + kPointerRadius * std::sin(a) - p.y;
    succeeded += container->Drag(ids, types, t);
  }
  state.counters["allocations_per_step"] =
      step > 0 ? static_cast<double>(heap_allocations.load() - start_allocations) / static_cast<double>(step) : 0.0;
  state.counters["succeeded"] = step > 0 ? static_cast<double>(succeeded) / static_cast<double>(step) : 0.0;
}

}  // namespace

BENCHMARK_CAPTURE(drag_steps, pinned_segment, pinned_segment)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, point_on_line, point_on_line)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, on_line_segment, on_line_segment)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, free_segment, free_segment)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, linkage, linkage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, held_off, held_off)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, rectangle_corner, rectangle_corner)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, slot_end, slot_end)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, point_on_circle, point_on_circle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, arc_end, arc_end)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drag_steps, triangle, triangle)->Unit(benchmark::kMicrosecond);
