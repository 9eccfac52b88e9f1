// What the application is told about the geometry after a move or a drag step: a move re-solves the
// model about the moved geometry, but the statuses still say what the model's constraints leave
// free. The sketch: fixed points A (0, 0) and B (8, 0); P at distance 5 from both (well-defined, up
// to its branch); Q at distance 3 from A (free to turn about A); S at distance 5 from B and 3 from Q
// (rigid on Q, so free as Q is). Each case moves one geometry a few times; after every move the
// test measures the constraints and asks every geometry's status.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "sketches/sketch_host.h"
#include "sketches/sketch_model.h"
#include "support/fake_application.h"
#include "wrapper/constraint_container.h"
#include "zrv/host.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kResidual = 1e-9;

double distance(const zrv_test::FakeGeometry* a, const zrv_test::FakeGeometry* b) {
  return std::hypot(a->x - b->x, a->y - b->y);
}

// The sketch through the ZRV_ interface.
class StatusSketch {
 public:
  StatusSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    a = app.add_point(0, 0, "A");
    b = app.add_point(8, 0, "B");
    p = app.add_point(4, 2, "P");
    q = app.add_point(10, 10, "Q");
    s = app.add_point(6, 7, "S");
    for (zrv_test::FakeGeometry* g : {a, b, p, q, s}) nodes.push_back(ZRV_add_g(h, g));
    ZRV_fix(h, nodes[0]);
    ZRV_fix(h, nodes[1]);
    constrain(p, 2, a, 0, 5.0);
    constrain(p, 2, b, 1, 5.0);
    constrain(q, 3, a, 0, 3.0);
    constrain(s, 4, b, 1, 5.0);
    constrain(s, 4, q, 3, 3.0);
  }
  ~StatusSketch() { ZRV_delete_dimension_system(h); }
  StatusSketch(const StatusSketch&) = delete;
  StatusSketch& operator=(const StatusSketch&) = delete;

  void constrain(zrv_test::FakeGeometry* g1, int n1, zrv_test::FakeGeometry* g2, int n2, double value) {
    ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, value, g1, g2), nodes[n1], nodes[n2]);
    lengths.push_back({g1, g2, value});
  }
  void evaluate() { ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  int status(int i) { return ZRV_status_g(h, nodes[static_cast<std::size_t>(i)]); }
  double worst_residual() const {
    double worst = 0.0;
    for (const Length& l : lengths) worst = std::max(worst, std::fabs(distance(l.a, l.b) - l.value));
    return worst;
  }

  struct Length {
    zrv_test::FakeGeometry* a;
    zrv_test::FakeGeometry* b;
    double value;
  };
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::FakeGeometry *a, *b, *p, *q, *s;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<Length> lengths;
};

constexpr int kA = 0, kB = 1, kP = 2, kQ = 3, kS = 4;
const int kTrueStatus[5] = {G_FIXED, G_FIXED, G_WELL_DEFINED, G_UNDER_DEFINED, G_UNDER_DEFINED};
const char* const kNames[5] = {"A", "B", "P", "Q", "S"};

struct MoveCase {
  const char* name;
  int moved;
  double dx, dy;  // translation of each move
  int mode;
};

// Every move of every case: each geometry keeps the status the constraints give it, the
// constraints hold, the fixed points stay unless moved, and a free moved point goes where it can.
TEST(MovedStatusSketch, MovesKeepTheStatusesTheConstraintsGive) {
  const MoveCase cases[] = {
      {"under-defined point, standard", kQ, 0.3, -0.2, ZRV_STANDARD_SOLVE},
      {"under-defined point, relaxation", kQ, 0.3, -0.2, ZRV_RELAXATION_SOLVE},
      {"under-defined point out of reach", kQ, 2.0, 2.0, ZRV_STANDARD_SOLVE},
      {"well-defined point", kP, 0.5, 0.5, ZRV_STANDARD_SOLVE},
      {"well-defined point, relaxation", kP, 0.5, 0.5, ZRV_RELAXATION_SOLVE},
      {"point that hangs on an under-defined one", kS, 0.4, 0.1, ZRV_RELAXATION_SOLVE},
      {"fixed point", kA, 0.0, 0.0, ZRV_STANDARD_SOLVE},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    StatusSketch sk;
    sk.evaluate();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sk.status(i), kTrueStatus[i]) << "after the evaluation: " << kNames[i];
    const double p_x = sk.p->x, p_y = sk.p->y;
    for (int step = 1; step <= 3; ++step) {
      SCOPED_TRACE("move " + std::to_string(step));
      zrv_test::FakeGeometry* const g = std::vector<zrv_test::FakeGeometry*>{sk.a, sk.b, sk.p, sk.q, sk.s}[c.moved];
      const double target_x = g->x + c.dx, target_y = g->y + c.dy;
      const double shift[9] = {1, 0, c.dx, 0, 1, c.dy, 0, 0, 1};
      const double* transforms[] = {shift};
      ZRV2_g_node* moved[] = {sk.nodes[static_cast<std::size_t>(c.moved)]};
      const int outcome = ZRV_move_and_evaluate(sk.h, 1, moved, transforms, nullptr, nullptr, c.mode);
      EXPECT_NE(outcome, ZRV_M_AND_E_FAILED);
      EXPECT_LT(sk.worst_residual(), kResidual);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(sk.status(i), kTrueStatus[i]) << kNames[i];
      EXPECT_EQ(sk.a->x, 0.0);
      EXPECT_EQ(sk.b->x, 8.0);
      // P has nowhere else to go (no branch flip); a free point ends as near its target as the
      // circle it lies on allows.
      EXPECT_NEAR(sk.p->x, p_x, 1e-9);
      EXPECT_NEAR(sk.p->y, p_y, 1e-9);
      if (c.moved == kQ) {
        const double to_target = std::hypot(target_x - sk.a->x, target_y - sk.a->y);
        EXPECT_NEAR(std::hypot(sk.q->x - target_x, sk.q->y - target_y), std::fabs(to_target - 3.0), 1e-6);
      }
    }
  }
}

// A drag step through the dynamic evaluation re-computes the geometry without deciding what is
// free: every free geometry it computes ends under-defined, whatever the constraints leave it
// (no post-solve decision runs in a drag step). Fixed geometry stays fixed, the positions are
// sound, and the next evaluation gives every geometry its status back.
TEST(MovedStatusSketch, DragStepLeavesFixedGeometryFixedAndAnEvaluationDecidesTheRest) {
  for (const int dragged : {kP, kQ}) {
    SCOPED_TRACE(kNames[dragged]);
    StatusSketch sk;
    sk.evaluate();
    const double p_x = sk.p->x, p_y = sk.p->y;
    const double shift[9] = {1, 0, 0.3, 0, 1, -0.2, 0, 0, 1};
    const double* transforms[] = {shift};
    const double values[] = {0.0};
    const int kinds[] = {ZRV_DT_TRANSLATION};
    ZRV2_g_node* nodes[] = {sk.nodes[static_cast<std::size_t>(dragged)]};
    for (int step = 0; step < 3; ++step) {
      int out = -1;
      ZRV_dynamic_evaluateg(sk.h, 1, nodes, transforms, values, kinds, &out, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
      EXPECT_EQ(out, ZRV_DRAG_SUCCEEDED);
      EXPECT_LT(sk.worst_residual(), kResidual);
      EXPECT_EQ(sk.status(kA), G_FIXED);
      EXPECT_EQ(sk.status(kB), G_FIXED);
      for (const int i : {kP, kQ, kS}) EXPECT_EQ(sk.status(i), G_UNDER_DEFINED) << kNames[i];
      EXPECT_NEAR(sk.p->x, p_x, 1e-9);
      EXPECT_NEAR(sk.p->y, p_y, 1e-9);
    }
    sk.evaluate();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sk.status(i), kTrueStatus[i]) << kNames[i];
  }
}

// The host's Drag is a move in relaxation mode: the same sketch through the host entry, each point
// dragged round a small pointer path, keeps the statuses the constraints give.
TEST(MovedStatusSketch, HostDragKeepsTheStatusesTheConstraintsGive) {
  using sketch_test::Geo;
  using sketch_test::GeoKind;
  for (const int dragged : {kP, kQ, kS}) {
    SCOPED_TRACE(kNames[dragged]);
    std::vector<Geo> geometry(5);
    const double at[5][2] = {{0, 0}, {8, 0}, {4, 3}, {2.1213203, 2.1213203}, {6.2, 4.9}};
    for (int i = 0; i < 5; ++i) {
      geometry[static_cast<std::size_t>(i)].kind = GeoKind::point;
      geometry[static_cast<std::size_t>(i)].x = at[i][0];
      geometry[static_cast<std::size_t>(i)].y = at[i][1];
    }
    std::vector<sketch_test::HostConstraintRecord> records = {
        {kP + 1, kA + 1, 5.0}, {kP + 1, kB + 1, 5.0}, {kQ + 1, kA + 1, 3.0}, {kS + 1, kB + 1, 5.0}, {kS + 1, kQ + 1, 3.0}};
    int transforms = 0;
    std::unique_ptr<constraint::ConstraintContainer_c> container =
        constraint::GetManagerInstance(std::make_unique<sketch_test::SketchHost>(geometry, records, transforms));
    auto* const impl = dynamic_cast<constraint::Constraint2DContainer_ci*>(container.get());
    ASSERT_NE(impl, nullptr);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(container->AddGeometry(i + 1, 0, 1), 1);
    ASSERT_EQ(container->FixGeometry(kA + 1, 0, 1), 1);
    ASSERT_EQ(container->FixGeometry(kB + 1, 0, 1), 1);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(container->AddConstraint(i + 1, 1, ZRV_NOT_DIRECTED), 1);
    ASSERT_EQ(container->Evaluate(), 1);
    const auto status = [&](int i) { return ZRV_status_g(impl->Handle(), impl->GetGeometryNode(i + 1, 0)); };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(status(i), kTrueStatus[i]) << "after the evaluation: " << kNames[i];
    const Geo start = geometry[static_cast<std::size_t>(dragged)];
    for (int step = 1; step <= 6; ++step) {
      const double angle = step * 3.14159265358979323846 / 3.0;
      const Geo& g = geometry[static_cast<std::size_t>(dragged)];
      constraint::Transform3D t{};
      t.m[0][0] = t.m[1][1] = t.m[2][2] = t.m[3][3] = 1.0;
      t.m[0][3] = start.x + 0.5 * std::cos(angle) - 0.5 - g.x;
      t.m[1][3] = start.y + 0.5 * std::sin(angle) - g.y;
      EXPECT_EQ(container->Drag({dragged + 1}, {0}, t), 1) << "step " << step;
      for (const sketch_test::HostConstraintRecord& r : records) {
        const Geo& u = geometry[static_cast<std::size_t>(r.first - 1)];
        const Geo& v = geometry[static_cast<std::size_t>(r.second - 1)];
        EXPECT_NEAR(std::hypot(u.x - v.x, u.y - v.y), r.value, kResidual) << "step " << step;
      }
      for (int i = 0; i < 5; ++i) EXPECT_EQ(status(i), kTrueStatus[i]) << "step " << step << ": " << kNames[i];
    }
  }
}

// A move right after an edit or a drag step (no evaluation between) has no solve whose statuses
// still hold, so it cannot hold the moved point and keep those statuses: its own compute passes
// decide them. Each case edits, then moves the under-defined Q, then moves it again (now after a
// move, the usual road of a drag); every move keeps the statuses the constraints give.
TEST(MovedStatusSketch, MoveAfterAnEditOrADragStepDecidesTheStatusesItself) {
  struct EditCase {
    const char* name;
    void (*edit)(StatusSketch&);
  };
  const EditCase cases[] = {
      {"after a drag step",
       [](StatusSketch& sk) {
         const double shift[9] = {1, 0, 0.2, 0, 1, 0.1, 0, 0, 1};
         const double* transforms[] = {shift};
         const double values[] = {0.0};
         const int kinds[] = {ZRV_DT_TRANSLATION};
         ZRV2_g_node* dragged[] = {sk.nodes[kQ]};
         int out = -1;
         ZRV_dynamic_evaluateg(sk.h, 1, dragged, transforms, values, kinds, &out, ZRV_DRAG_POSSIBLE,
                               ZRV_STANDARD_SOLVE);
         EXPECT_EQ(out, ZRV_DRAG_SUCCEEDED);
       }},
      {"after an erased geometry",
       [](StatusSketch& sk) {
         ZRV2_g_node* const extra = ZRV_add_g(sk.h, sk.app.add_point(20, 20, "R"));
         sk.evaluate();
         ZRV_erase_g(sk.h, extra);
       }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    StatusSketch sk;
    sk.evaluate();
    c.edit(sk);
    for (int step = 1; step <= 2; ++step) {
      SCOPED_TRACE("move " + std::to_string(step));
      const double shift[9] = {1, 0, 0.3, 0, 1, -0.2, 0, 0, 1};
      const double* transforms[] = {shift};
      ZRV2_g_node* moved[] = {sk.nodes[kQ]};
      EXPECT_NE(ZRV_move_and_evaluate(sk.h, 1, moved, transforms, nullptr, nullptr, ZRV_STANDARD_SOLVE),
                ZRV_M_AND_E_FAILED);
      EXPECT_LT(sk.worst_residual(), kResidual);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(sk.status(i), kTrueStatus[i]) << kNames[i];
    }
  }
}

}  // namespace
