// Timing of the redundancy passes on chords and inscribed figures, whose searches nest six to eight
// loops over the links around a line or a circle. Each model is a dense near miss: every figure the
// passes look for is there but one relation short, so nothing is released and every timed run walks
// the whole search again. The model is built through the ZRV_ interface on a small application of
// the bench's own and set up once; the passes run on it as the redundancy frame runs them.
// Release builds only.
//
//   line_chords/M           a line L and its parallel L2; M circles touching L2 with a chord on L
//                           (chords in one group, radii untied) and M circles touching L with a
//                           diameter from L to L2 (diameters in one group, only the first circle
//                           touching L2 as well): each line pass on L (the chord collector timed
//                           with the diameter-centre judgement of its records)
//   inscribed_rectangles/K  a circle with K inscribed rectangles of lines, their diagonals through
//                           the centre point, top sides in one group and bottom sides in another:
//                           each inscribed-figure and diameter pass on the circle

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "prune/redundancy_circle_passes.h"
#include "prune/redundancy_neighbour_passes.h"
#include "zrv/zrv.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- The application: geometry and dimensions held by the bench ----

struct Geo {
  int type = ZRV_POINT;
  double x = 0.0, y = 0.0;    // a point, a point of the line, or the centre
  double dx = 1.0, dy = 0.0;  // a line's unit direction
  double r = 0.0;             // a circle's radius
};
struct Dim {
  int type = ZRV_DISTANCE;
  double value = 0.0;
};

Geo* geo(void* g) { return static_cast<Geo*>(g); }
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
double cb_radius(void* g) { return g != nullptr ? geo(g)->r : 0.0; }
int cb_dimension_type(void* d) { return d != nullptr ? static_cast<Dim*>(d)->type : -1; }
double cb_dimension_value(void* d) { return d != nullptr ? static_cast<Dim*>(d)->value : 0.0; }

class Model {
 public:
  Model() {
    table_.g_identify = cb_identify;
    table_.point_point = cb_position;
    table_.line_point = cb_position;
    table_.line_direction = cb_direction;
    table_.circle_center = cb_position;
    table_.circle_radius = cb_radius;
    table_.dimension_type = cb_dimension_type;
    table_.dimension_value = cb_dimension_value;
    h_ = new (memory_) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    ZRV_register_frustum_functions(h_, &table_);
  }
  ~Model() { ZRV_delete_dimension_system(h_); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  ZRV2_g_node* point(double x, double y) { return add({ZRV_POINT, x, y, 1.0, 0.0, 0.0}); }
  ZRV2_g_node* line(double x, double y, double dx, double dy) {
    const double l = std::hypot(dx, dy);
    return add({ZRV_LINE, x, y, dx / l, dy / l, 0.0});
  }
  ZRV2_g_node* circle(double x, double y, double r) { return add({ZRV_CIRCLE, x, y, 1.0, 0.0, r}); }
  void join(int type, ZRV2_g_node* a, ZRV2_g_node* b) { ZRV_add_d(h_, dim(type), a, b); }
  void equal(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
    ZRV_add_d4(h_, dim(ZRV_EQUAL_DISTANCE), a, b, c, d);
  }
  // Classes and equality groups, as the evaluation sets them up before the over-definition pass.
  void set_up() {
    ZRV2_idimension_system* const root = h_->manager->root_system;
    root->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root);
  }

 private:
  ZRV2_g_node* add(const Geo& g) {
    geometry_.push_back(g);
    return ZRV_add_g(h_, &geometry_.back());
  }
  Dim* dim(int type) {
    dimensions_.push_back({type, 0.0});
    return &dimensions_.back();
  }

  ZRV_frustum_function_table table_{};
  std::deque<Geo> geometry_;  // stable addresses: the nodes hold them
  std::deque<Dim> dimensions_;
  alignas(ZRV_dimension_system) unsigned char memory_[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h_ = nullptr;
};

// ---- The line model ----

struct LineModel {
  Model m;
  ZRV2_g_node* l = nullptr;
  explicit LineModel(int count) {
    l = m.line(0.0, 0.0, 1.0, 0.0);
    ZRV2_g_node* const l2 = m.line(0.0, 2.0, 1.0, 0.0);
    m.join(ZRV_PARALLEL, l2, l);
    const double h = std::sqrt(2.0);
    ZRV2_g_node *p0 = nullptr, *q0 = nullptr, *a0 = nullptr, *b0 = nullptr;
    for (int i = 0; i < count; ++i) {
      // A circle touching L2 whose chord P-Q lies on L, its centre point on L.
      const double x = 10.0 * i;
      ZRV2_g_node* const c = m.circle(x, 0.5, 1.5);
      ZRV2_g_node* const s = m.point(x, 0.0);
      ZRV2_g_node* const p = m.point(x - h, 0.0);
      ZRV2_g_node* const q = m.point(x + h, 0.0);
      m.join(ZRV_TANGENT, c, l2);
      m.join(ZRV_CONCENTRIC, s, c);
      for (ZRV2_g_node* e : {s, p, q}) m.join(ZRV_COINCIDENT, e, l);
      m.join(ZRV_COINCIDENT, p, c);
      m.join(ZRV_COINCIDENT, q, c);
      if (i == 0) {
        p0 = p;
        q0 = q;
      } else {
        m.equal(p0, q0, p, q);
      }
      // A circle touching L at A with the diameter A-B to a point of L2; only the first touches
      // L2 by a constraint.
      const double u = 10.0 * i + 5.0;
      ZRV2_g_node* const t = m.circle(u, 1.0, 1.0);
      ZRV2_g_node* const a = m.point(u, 0.0);
      ZRV2_g_node* const b = m.point(u, 2.0);
      m.join(ZRV_TANGENT, t, l);
      if (i == 0) m.join(ZRV_TANGENT, t, l2);
      m.join(ZRV_COINCIDENT, a, l);
      m.join(ZRV_COINCIDENT, a, t);
      m.join(ZRV_COINCIDENT, b, l2);
      m.join(ZRV_COINCIDENT, b, t);
      if (i == 0) {
        a0 = a;
        b0 = b;
      } else {
        m.equal(a0, b0, a, b);
      }
    }
    m.set_up();
  }
};

int collect_and_judge(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  ZRV2_stack<zrv2_diameter_chord_record> records;
  zrv2_collect_diameter_chords(line, links, records);
  const int released = zrv2_prune_implied_diameter_centres(records);
  while (!records.empty()) delete records.pop();
  return released;
}

using Pass = int (*)(ZRV2_g_node*, ZRV2_stack<ZRV2_h_node>&);

void line_chords(benchmark::State& state, Pass pass) {
  LineModel model(static_cast<int>(state.range(0)));
  ZRV2_stack<ZRV2_h_node> links;
  model.l->collect_constraints_of_kind(COINCIDENT, links);
  int released = 0;
  for (auto _ : state) released += pass(model.l, links);
  if (released != 0) state.SkipWithError("the near miss released a constraint");
  state.counters["links"] = static_cast<double>(links.count());
}
BENCHMARK_CAPTURE(line_chords, diameter_chords, collect_and_judge)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(line_chords, equal_chord_circle_points, zrv2_prune_equal_chord_circle_points)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(line_chords, twin_circle_tangent_points, zrv2_prune_twin_circle_tangent_points)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);

// ---- The circle model ----

struct CircleModel {
  Model m;
  ZRV2_g_node* ci = nullptr;
  explicit CircleModel(int count) {
    const double r = 5.0;
    ci = m.circle(0.0, 0.0, r);
    ZRV2_g_node* const o = m.point(0.0, 0.0);
    m.join(ZRV_CONCENTRIC, o, ci);
    ZRV2_g_node *top0 = nullptr, *left0 = nullptr;
    ZRV2_g_node *t1 = nullptr, *t2 = nullptr, *b1 = nullptr, *b2 = nullptr;
    for (int i = 0; i < count; ++i) {
      const double a = (i + 1) * kPi / (2.0 * (count + 1));
      const double c = r * std::cos(a), s = r * std::sin(a);
      ZRV2_g_node* const p1 = m.point(c, s);
      ZRV2_g_node* const p2 = m.point(-c, s);
      ZRV2_g_node* const p3 = m.point(-c, -s);
      ZRV2_g_node* const p4 = m.point(c, -s);
      ZRV2_g_node* const top = m.line(0.0, s, 1.0, 0.0);
      ZRV2_g_node* const left = m.line(-c, 0.0, 0.0, 1.0);
      ZRV2_g_node* const bottom = m.line(0.0, -s, 1.0, 0.0);
      ZRV2_g_node* const right = m.line(c, 0.0, 0.0, 1.0);
      ZRV2_g_node* const d1 = m.line(0.0, 0.0, c, s);
      ZRV2_g_node* const d2 = m.line(0.0, 0.0, -c, s);
      for (ZRV2_g_node* p : {p1, p2, p3, p4}) m.join(ZRV_COINCIDENT, p, ci);
      for (auto [p, g] : {std::pair{p1, top},
                          {p2, top},
                          {p2, left},
                          {p3, left},
                          {p3, bottom},
                          {p4, bottom},
                          {p4, right},
                          {p1, right},
                          {p1, d1},
                          {p3, d1},
                          {p2, d2},
                          {p4, d2}})
        m.join(ZRV_COINCIDENT, p, g);
      m.join(ZRV_COINCIDENT, o, d1);
      m.join(ZRV_COINCIDENT, o, d2);
      if (i == 0) {
        top0 = top;
        left0 = left;
        m.join(ZRV_PERPENDICULAR, left, top);
        m.join(ZRV_PARALLEL, bottom, top);
        m.join(ZRV_PARALLEL, right, left);
        t1 = p1;
        t2 = p2;
        b1 = p3;
        b2 = p4;
      } else {
        for (ZRV2_g_node* g : {top, bottom}) m.join(ZRV_PARALLEL, g, top0);
        for (ZRV2_g_node* g : {left, right}) m.join(ZRV_PARALLEL, g, left0);
        // Top sides in one group, bottom sides in another: no figure closes.
        m.equal(t1, t2, p1, p2);
        m.equal(b1, b2, p3, p4);
      }
    }
    m.set_up();
  }
};

void inscribed_rectangles(benchmark::State& state, Pass pass) {
  CircleModel model(static_cast<int>(state.range(0)));
  ZRV2_stack<ZRV2_h_node> links;
  model.ci->collect_constraints_of_kind(COINCIDENT, links);
  int released = 0;
  for (auto _ : state) released += pass(model.ci, links);
  if (released != 0) state.SkipWithError("the near miss released a constraint");
  state.counters["links"] = static_cast<double>(links.count());
}
BENCHMARK_CAPTURE(inscribed_rectangles, quadrilateral_points, zrv2_prune_inscribed_quadrilateral_points)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(inscribed_rectangles, crossed_diameter_chords, zrv2_prune_crossed_diameter_chords)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(inscribed_rectangles, diameter_parallel_chords, zrv2_prune_diameter_parallel_chords)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(inscribed_rectangles, diameter_mirror_chords, zrv2_prune_diameter_mirror_chords)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(inscribed_rectangles, rectangle_corners, zrv2_prune_inscribed_rectangle_corners)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
