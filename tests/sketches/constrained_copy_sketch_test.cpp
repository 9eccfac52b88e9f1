// A fixed copy of a spline held by control-point nodes, solved through the ZRV_ functions from a moved
// start: the copy keeps the shape of its source, so the source curve and its control points move as
// one rigid piece. The test measures the control points itself.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-8;

struct CopySketch {
  CopySketch() {
    app.enable_dimension_details();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~CopySketch() { ZRV_delete_dimension_system(h); }
  CopySketch(const CopySketch&) = delete;
  CopySketch& operator=(const CopySketch&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr) << g->name;
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  // A flexible clamped cubic over [0, 1] on control-point nodes at `xy`.
  ZRV2_g_node* spline(std::vector<double> xy) {
    owner = app.add_point(0, 0, "c");
    owner->type = ZRV_SPLINE;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
      points.push_back(app.add_point(xy[i], xy[i + 1], "c" + std::to_string(i / 2)));
      point_nodes.push_back(add(points.back()));
    }
    std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = 3;
    r.cp_n = static_cast<int>(points.size());
    r.cp_vectors = xy.data();
    r.cp_g_nodes = point_nodes.data();
    r.knots = knots.data();
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, owner, &r, &status);
    EXPECT_NE(node, nullptr) << "status " << status;
    if (node != nullptr) nodes.push_back(node);
    return node;
  }
  double gap(int i, int j) const { return std::hypot(points[i]->x - points[j]->x, points[i]->y - points[j]->y); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  FakeGeometry* owner = nullptr;
  std::vector<FakeGeometry*> points;
  std::vector<ZRV2_g_node*> point_nodes;
};

}  // namespace

// A distance from a fixed point to one control point asks the curve to move. With the copy fixed the
// curve cannot change its shape: the control point comes to the asked distance and the control
// points keep their distances to each other. The group used to be refused, which left the curve and
// the distance over-defined and nothing moved.
TEST(ConstrainedCopySketchTest, FixedCopyMovesItsSourceRigidly) {
  const std::vector<double> drawn = {0, 0, 1, 2, 3, 2, 4, 0};
  CopySketch s;
  ZRV2_g_node* const curve = s.spline(drawn);
  ASSERT_NE(curve, nullptr);
  FakeGeometry* const copy_owner = s.app.add_point(0, 0, "copy");
  ZRV2_g_node* const copy = ZRV_add_copy_g(s.h, copy_owner, curve);
  ASSERT_NE(copy, nullptr);
  ZRV_fix(s.h, copy);
  s.nodes.push_back(copy);
  FakeGeometry* const target = s.app.add_point(1.0, -1.0, "target");
  ZRV2_g_node* const nt = s.add(target, true);
  std::vector<double> gaps;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) gaps.push_back(s.gap(i, j));
  zrv_test::FakeDimension* const asked = s.app.add_dimension(ZRV_DISTANCE, 4.0, target, s.points[1]);
  ZRV2_d_node* const d = ZRV_add_d(s.h, asked, nt, s.point_nodes[1]);
  ASSERT_NE(d, nullptr);
  // Evaluated twice, the second time with a new distance: the group is made again each time.
  for (const double value : {4.0, 5.5}) {
    SCOPED_TRACE(value);
    asked->value = value;
    ZRV_changed_d(s.h, d, CHANGED_UNTIL_EVALUATE);
    EXPECT_EQ(ZRV_evaluate(s.h, static_cast<int>(s.nodes.size()), s.nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(s.points[1]->x - target->x, s.points[1]->y - target->y), value, kTolerance);
    int k = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j, ++k) EXPECT_NEAR(s.gap(i, j), gaps[k], kTolerance) << i << "-" << j;
    EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
    EXPECT_NE(ZRV_status_g(s.h, curve), G_OVER_DEFINED);
  }
  // The curve follows its control points: a clamped end passes through its end point.
  double at[2] = {0.0, 0.0};
  ZRV_spline_evaluator(s.h, curve, 0.0, 0, 0, at);
  EXPECT_NEAR(at[0], s.points[0]->x, kTolerance);
  EXPECT_NEAR(at[1], s.points[0]->y, kTolerance);
}

// A fixed copy added after an evaluation: the add meets a held evaluation and must drop it, or the
// next evaluation works from lists that miss the copy and bends the curve. Before the copy the
// curve is free to change shape for the distance; after it the distance is met by a rigid move.
TEST(ConstrainedCopySketchTest, CopyAddedAfterAnEvaluationHoldsTheNext) {
  const std::vector<double> drawn = {0, 0, 1, 2, 3, 2, 4, 0};
  CopySketch s;
  ZRV2_g_node* const curve = s.spline(drawn);
  ASSERT_NE(curve, nullptr);
  FakeGeometry* const target = s.app.add_point(1.0, -1.0, "target");
  ZRV2_g_node* const nt = s.add(target, true);
  zrv_test::FakeDimension* const asked = s.app.add_dimension(ZRV_DISTANCE, 4.0, target, s.points[1]);
  ZRV2_d_node* const d = ZRV_add_d(s.h, asked, nt, s.point_nodes[1]);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(ZRV_evaluate(s.h, static_cast<int>(s.nodes.size()), s.nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(std::hypot(s.points[1]->x - target->x, s.points[1]->y - target->y), 4.0, kTolerance);
  std::vector<double> gaps;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) gaps.push_back(s.gap(i, j));

  ZRV2_g_node* const copy = ZRV_add_copy_g(s.h, s.app.add_point(0, 0, "copy"), curve);
  ASSERT_NE(copy, nullptr);
  ZRV_fix(s.h, copy);
  s.nodes.push_back(copy);
  asked->value = 5.5;
  ZRV_changed_d(s.h, d, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(ZRV_evaluate(s.h, static_cast<int>(s.nodes.size()), s.nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(std::hypot(s.points[1]->x - target->x, s.points[1]->y - target->y), 5.5, kTolerance);
  int k = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j, ++k) EXPECT_NEAR(s.gap(i, j), gaps[k], kTolerance) << i << "-" << j;
  EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
  EXPECT_NE(ZRV_status_g(s.h, copy), G_OVER_DEFINED);
}
