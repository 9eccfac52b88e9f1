// The freedom analysis of under-defined sketches whose geometry the numerical solver places as one
// group. Each sketch is built and solved through the interface from moved starts; the test checks
// the solved shape with its own measurements, then asks the generation test for every partition's
// outcome (the analysed freedoms agree with the constraint balance) and reads which freedoms the
// analysis left free.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

// One free motion the analysis reported: the geometry whose freedoms it moves (the terms' geometry
// for a combination of several freedoms).
struct Motion {
  std::vector<ZRV2_g_node*> geometry;
  bool help_parameter;
  bool moves(const ZRV2_g_node* g) const {
    for (const ZRV2_g_node* x : geometry)
      if (x == g) return true;
    return false;
  }
};

// What one freedom analysis over every partition found.
struct Analysis {
  int numerical_groups = 0;          // numerical group nodes met on the resolved lists
  int failed = 0;                    // partitions whose generation failed
  std::vector<Motion> free_motions;  // independent, not a constraint's value
  int free_values = 0;               // independent constraint values
  int free_help_parameters = 0;      // free motions that are help parameters
};

class FoaNumericalGroupSketch : public ::testing::Test {
 protected:
  FoaNumericalGroupSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
  }
  ~FoaNumericalGroupSketch() override {
    ZRV_delete_dimension_system(h);
    zrv_test::ellipse_minor_radii().clear();
  }

  ZRV2_g_node* add(zrv_test::FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  zrv_test::FakeGeometry* ellipse(double cx, double cy, double dx, double dy, double a, double b) {
    zrv_test::FakeGeometry* const e = app.add_line(cx, cy, dx, dy);
    e->type = ZRV_ELLIPSE;
    e->radius = a;
    zrv_test::ellipse_minor_radii()[e] = b;
    return e;
  }
  void relate(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
              ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb), nullptr);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  // The generation test's outcome per partition (element 0 is the element count).
  std::vector<int> generation() {
    int* const raw = ZRV2_test_FO_generation(h);
    std::vector<int> out(raw, raw + raw[0]);
    ZRV2_delete_int_array(raw);
    return out;
  }

  // The analysis of every partition as the generation test runs it, read before the processor goes.
  Analysis analyse() {
    Analysis out;
    ZRV2_manager* const m = h->manager;
    m->reset(0, 0);
    m->repartition();
    m->prepare_all_systems(0);
    for (ZRV2_node* n = m->systems->head; n != nullptr;) {
      auto* const s = static_cast<ZRV2_idimension_system*>(n);
      s->set_foa_flag(1);
      s->evaluate(0, nullptr, 1);
      s->set_foa_flag(0);
      for (ZRV2_node* g = s->resolved_list.head; g != nullptr;) {
        if (static_cast<ZRV2_g_node*>(g)->as_numerical_g_node() != nullptr) ++out.numerical_groups;
        g = g->next;
        if (g == s->resolved_list.head) break;
      }
      s->set_solve_phase(1);
      s->resolved_list.restore_geometry_all();
      if (s->run_freedom_analysis() != 2) {
        ++out.failed;
      } else {
        ZRV2_foa_freedom_node_list& free = s->foa_processor->independent_freedoms;
        for (ZRV2_node* f = free.head; f != nullptr;) {
          auto* const x = static_cast<ZRV2_foa_freedom_node*>(f);
          if (x->is_constraint_freedom() != 0) {
            ++out.free_values;
          } else {
            Motion motion{{}, x->as_auxiliary() != nullptr};
            if (x->geometry_node != nullptr) motion.geometry.push_back(x->geometry_node);
            if (ZRV2_foa_generalised_freedom* const g = x->as_generalised())
              for (int t = 0; t < g->term_count; ++t)
                if (g->terms[t] != nullptr && g->terms[t]->geometry_node != nullptr)
                  motion.geometry.push_back(g->terms[t]->geometry_node);
            out.free_motions.push_back(motion);
            if (motion.help_parameter) ++out.free_help_parameters;
          }
          f = f->next;
          if (f == free.head) break;
        }
      }
      s->delete_processor();
      n = n->next;
      if (n == m->systems->head) break;
    }
    m->reset(0, 0);
    return out;
  }

  // Every partition analysed, and its independent freedoms agree with the constraint balance.
  void expect_generation_agrees() {
    const std::vector<int> codes = generation();
    ASSERT_GE(codes.size(), 2u);
    for (std::size_t i = 1; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << "partition " << i;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

double distance(const zrv_test::FakeGeometry* a, const zrv_test::FakeGeometry* b) {
  return std::hypot(a->x - b->x, a->y - b->y);
}

}  // namespace

// The core of every sketch: a triangle of free points P, Q, R with its three sides given, P held on
// the fixed line y = 0, Q on the fixed line x = 0 and R on a fixed third curve (a line or an
// ellipse); P (2, 0), Q (0, 1.5), R (4, 2) is a solution. No vertex is placed by two constraints to placed geometry, so
// the numerical solver places the triangle as one group; with an ellipse, R's place on it is a help parameter of the
// group. Something free may hang on the triangle.
enum class Third { line, ellipse };
enum class Attached { nothing, circle_through_q, point_near_r };

struct Case {
  const char* name;
  Third third;
  Attached attached;
  int free_motions;  // what the test knows of the sketch
  int free_values;   // the given lengths: the triangle's three, and the attached point's
};

class FoaNumericalGroupCases : public FoaNumericalGroupSketch, public ::testing::WithParamInterface<Case> {};

// R on the third curve: the line x + y = 6, or the ellipse about (6, 2) with radii 2 (along x) and 1.
double off_third(Third third, const zrv_test::FakeGeometry* r) {
  if (third == Third::line) return std::fabs(r->x + r->y - 6.0) / std::sqrt(2.0);
  return std::hypot((r->x - 6.0) / 2.0, r->y - 2.0) - 1.0;
}

TEST_P(FoaNumericalGroupCases, FreeMotionsOfTheSketchAreReported) {
  const Case& c = GetParam();
  zrv_test::FakeGeometry* const l1 = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const l2 = app.add_line(0, 0, 0, 1);
  zrv_test::FakeGeometry* const third = c.third == Third::line ? app.add_line(6, 0, -1, 1) : ellipse(6, 2, 1, 0, 2, 1);
  // Moved starts: off their curves and off the side lengths.
  zrv_test::FakeGeometry* const p = app.add_point(1.6, 0.3);
  zrv_test::FakeGeometry* const q = app.add_point(0.2, 1.9);
  zrv_test::FakeGeometry* const r = app.add_point(3.7, 2.4);
  const double pq = 2.5, qr = std::sqrt(16.25), rp = std::sqrt(8.0);
  ZRV2_g_node* const n1 = add(l1, true);
  ZRV2_g_node* const n2 = add(l2, true);
  ZRV2_g_node* const n3 = add(third, true);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nr = add(r);
  relate(ZRV_COINCIDENT, 0, p, np, l1, n1);
  relate(ZRV_COINCIDENT, 0, q, nq, l2, n2);
  relate(ZRV_COINCIDENT, 0, r, nr, third, n3);
  relate(ZRV_DISTANCE, pq, p, np, q, nq);
  relate(ZRV_DISTANCE, qr, q, nq, r, nr);
  relate(ZRV_DISTANCE, rp, r, nr, p, np);
  zrv_test::FakeGeometry* extra = nullptr;
  ZRV2_g_node* n_extra = nullptr;
  if (c.attached == Attached::circle_through_q) {
    // Through Q and touching y = 0: it can still roll along the line.
    extra = app.add_circle(1.2, 1.4, 1.1);
    n_extra = add(extra);
    relate(ZRV_COINCIDENT, 0, q, nq, extra, n_extra);
    relate(ZRV_TANGENT, 0, extra, n_extra, l1, n1);
  } else if (c.attached == Attached::point_near_r) {
    // At 1.5 from R: it can still turn about R.
    extra = app.add_point(r->x + 1.0, r->y + 0.4);
    n_extra = add(extra);
    relate(ZRV_DISTANCE, 1.5, r, nr, extra, n_extra);
  }
  evaluate();
  EXPECT_NEAR(p->y, 0.0, kTolerance);
  EXPECT_NEAR(q->x, 0.0, kTolerance);
  EXPECT_NEAR(off_third(c.third, r), 0.0, kTolerance);
  EXPECT_NEAR(distance(p, q), pq, kTolerance);
  EXPECT_NEAR(distance(q, r), qr, kTolerance);
  EXPECT_NEAR(distance(r, p), rp, kTolerance);
  if (c.attached == Attached::circle_through_q) {
    EXPECT_NEAR(distance(extra, q), extra->radius, kTolerance);
    EXPECT_NEAR(std::fabs(extra->y), extra->radius, kTolerance);
  } else if (c.attached == Attached::point_near_r) {
    EXPECT_NEAR(distance(extra, r), 1.5, kTolerance);
  }

  expect_generation_agrees();
  const Analysis result = analyse();
  EXPECT_EQ(result.failed, 0);
  EXPECT_EQ(result.numerical_groups, 1);
  ASSERT_EQ(static_cast<int>(result.free_motions.size()), c.free_motions);
  // The lengths stay values of their own; nothing of the triangle is free, not even R's place on
  // the ellipse; what is free moves the attached geometry alone.
  EXPECT_EQ(result.free_values, c.free_values);
  EXPECT_EQ(result.free_help_parameters, 0);
  for (const Motion& m : result.free_motions) {
    ASSERT_FALSE(m.geometry.empty());
    for (ZRV2_g_node* g : m.geometry) EXPECT_EQ(g, n_extra);
    for (ZRV2_g_node* g : {np, nq, nr}) EXPECT_FALSE(m.moves(g));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sketches, FoaNumericalGroupCases,
    ::testing::Values(Case{"triangle_on_lines", Third::line, Attached::nothing, 0, 3},
                      Case{"triangle_on_an_ellipse", Third::ellipse, Attached::nothing, 0, 3},
                      Case{"rolling_circle_on_the_triangle", Third::line, Attached::circle_through_q, 1, 3},
                      Case{"turning_point_on_the_ellipse_triangle", Third::ellipse, Attached::point_near_r, 1, 4},
                      Case{"rolling_circle_on_the_ellipse_triangle", Third::ellipse, Attached::circle_through_q, 1, 3}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
