// Rows of a constraint whose end is a curve with a dependent shape (a flexible conic over three
// point nodes): the curve has no derivative record of its own, so its part of each row is the
// difference of the row's residual as each freedom it borrows moves and the curve is regenerated.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "foundation/linalg/dense_matrix.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/spline_records.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_vector_2d control_point(ZRV2_g_node* conic, int i) {
  ZRV2_vector_2d p;
  conic->geometry_object()->conic_control_point(p, i, 1);
  return p;
}

ZRV2_vector_2d position(ZRV2_g_node* point) {
  ZRV2_vector_2d p;
  point->geometry_object()->point_position(p, 1);
  return p;
}

// A distance record whose equation reads the conic's control points: y of the middle one plus twice x
// of the first (its rows are known without any derivative formula of the conic). The geometric part
// of the row is left empty, so every entry comes from the differences.
class ControlPointProbe : public ZRV2_foa_d_node_data {
 public:
  ControlPointProbe(ZRV2_d_node* d, ZRV2_foa_data* data, ZRV2_g_node* conic)
      : ZRV2_foa_d_node_data(d, data, nullptr), conic_(conic) {}
  bool compute_derivatives(ZRV2_foa_derivatives& end_1, ZRV2_foa_derivatives& end_2, int) override {
    end_1.clear();
    end_2.clear();
    return true;
  }
  double equation_residual(int equation) override {
    ++reads;
    return equation == 0 ? control_point(conic_, 1).y + 2.0 * control_point(conic_, 0).x : 0.0;
  }
  int reads = 0;

 private:
  ZRV2_g_node* conic_;
};

class FoaDependentShapeRowsTest : public ::testing::Test {
 public:
  FoaDependentShapeRowsTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
    const double xy[3][2] = {{0.0, 0.0}, {2.0, 3.0}, {4.0, 0.0}};
    for (int i = 0; i < 3; ++i) points[i] = ZRV_add_g(system, app.add_point(xy[i][0], xy[i][1]));
    ZRV_conic_data record = zrv_test::bezier_conic_record(ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.5, points);
    int status = -1;
    conic_geometry = app.add_point(0.0, 0.0);
    conic = ZRV_add_conic_g(system, conic_geometry, &record, &status);
    q_geometry = app.add_point(2.0, 5.0);
    q = ZRV_add_g(system, q_geometry);
  }
  ~FoaDependentShapeRowsTest() override {
    processor.reset();  // the records go before the nodes whose slots they hold
    ZRV_delete_dimension_system(system);
  }

  // A record of the node with its own freedoms, registered with the processor.
  ZRV2_foa_data* record_of(ZRV2_g_node* node) {
    ZRV2_foa_g_data* record =
        node->has_dependent_shape()
            ? static_cast<ZRV2_foa_g_data*>(new ZRV2_foa_regenerated_g_node_data(node, processor.get()))
            : new ZRV2_foa_g_node_data(node, processor.get());
    processor->register_record(record, &node->foa_data);
    record->create_freedoms();
    return record;
  }

  // The distance from the conic to q after a solve that ties the conic to its control-point nodes,
  // with the geometry read as the analysis reads it (first solve phase, moves are transforms).
  ZRV2_d_node* solved_distance() {
    ZRV2_d_node* const d =
        ZRV_add_d(system, app.add_dimension(ZRV_DISTANCE, 1.0, conic_geometry, q_geometry), conic, q);
    ZRV2_g_node* all[5] = {points[0], points[1], points[2], conic, q};
    ZRV_evaluate(system, 5, all, ZRV_STANDARD_SOLVE);
    ZRV2_idimension_system* const partition = conic->dimension_system();
    if (d == nullptr || partition == nullptr) return nullptr;
    partition->set_solve_phase(1);
    partition->resolved_list.restore_geometry_all();
    return d;
  }
  // Numbers the analysed record's freedoms and the supports; answers the number of supports.
  int number_columns(ZRV2_foa_data* data) {
    for (int k = 0; k < data->freedom_count(); ++k) data->freedom(k)->column = k;
    int columns = 0;
    for (ZRV2_node* n = processor->local_supports.head; n != nullptr;) {
      static_cast<ZRV2_foa_freedom_node*>(n)->column = columns++;
      n = n->next;
      if (n == processor->local_supports.head) break;
    }
    return columns;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
  ZRV2_g_node* points[3] = {nullptr, nullptr, nullptr};
  zrv_test::FakeGeometry* conic_geometry = nullptr;
  ZRV2_g_node* conic = nullptr;
  zrv_test::FakeGeometry* q_geometry = nullptr;
  ZRV2_g_node* q = nullptr;
  ZRV2_manager_globals context{nullptr, 1e-8, 1e-10};
  std::unique_ptr<ZRV2_foa_processor> processor = std::make_unique<ZRV2_foa_processor>(nullptr, &context, nullptr);
};

TEST_F(FoaDependentShapeRowsTest, BorrowedFreedomsGetTheDifferencesOfTheResiduals) {
  ASSERT_NE(conic, nullptr);
  ZRV2_d_node* const d = solved_distance();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(conic->has_dependent_shape());
  ZRV2_foa_data* const own[3] = {record_of(points[0]), record_of(points[1]), record_of(points[2])};
  record_of(q);
  ZRV2_foa_data* const curve = record_of(conic);
  ASSERT_EQ(curve->freedom_count(), 6);  // x and y of each control-point node

  // The middle point is analysed: its freedoms are the columns of G; the first and last points'
  // and q's are supports (F).
  ZRV2_foa_data* const data = own[1];
  auto* probe = new ControlPointProbe(d, data, conic);  // owned by the data's constraint list
  probe->collect_supports(&processor->local_supports, data);
  const int columns = number_columns(data);
  // The first and last points (their x, y), q (x, y) and the distance's value freedom.
  ASSERT_EQ(columns, 7);
  zrv2_foa_matrix g(1, data->freedom_count());
  zrv2_foa_matrix f(1, columns);
  g.set_zero();
  f.set_zero();
  const ZRV2_vector_2d middle = position(points[1]);
  const ZRV2_vector_2d first = position(points[0]);
  probe->fill_rows(g, data, f, &processor->local_supports, 0);
  EXPECT_FALSE(processor->has_codes());
  EXPECT_GT(probe->reads, 1);

  // Expected per freedom: d(residual) / d(freedom), own columns added to G, supports minus into F.
  auto expected = [&](ZRV2_foa_freedom_node* x) {
    if (x->geometry_node == points[1] && x->freedom_index == 1) return 1.0;
    if (x->geometry_node == points[0] && x->freedom_index == 0) return 2.0;
    return 0.0;
  };
  for (int k = 0; k < data->freedom_count(); ++k) {
    ZRV2_foa_freedom_node* const x = data->freedom(k);
    EXPECT_NEAR(g(0, x->column), expected(x), 1e-5) << "own freedom " << x->freedom_index;
  }
  for (ZRV2_node* n = processor->local_supports.head; n != nullptr;) {
    auto* const s = static_cast<ZRV2_foa_freedom_node*>(n);
    if (s->is_constraint_freedom() != 0) EXPECT_EQ(f(0, s->column), 1.0);
    else EXPECT_NEAR(f(0, s->column), -expected(s), 1e-5) << "support of index " << s->freedom_index;
    n = n->next;
    if (n == processor->local_supports.head) break;
  }
  // Every freedom is put back, and the curve with it.
  EXPECT_NEAR(position(points[1]).x, middle.x, 1e-12);
  EXPECT_NEAR(position(points[1]).y, middle.y, 1e-12);
  EXPECT_NEAR(position(points[0]).x, first.x, 1e-12);
  EXPECT_NEAR(control_point(conic, 1).y, middle.y, 1e-12);
  EXPECT_NEAR(control_point(conic, 0).x, first.x, 1e-12);
}

namespace {

// A curve that never regenerates; counts the attempts.
class StuckCurve : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int regenerate(int, int) override {
    ++attempts;
    return 0;
  }
  int attempts = 0;
};

}  // namespace

// When the curve follows a move neither forwards nor backwards, the freedom adds nothing to the rows
// and is put back where it was.
TEST_F(FoaDependentShapeRowsTest, FreedomsTheCurveCannotFollowAddNothing) {
  ASSERT_NE(conic, nullptr);
  ZRV2_d_node* const d = solved_distance();
  ASSERT_NE(d, nullptr);
  ZRV2_foa_data* const data = record_of(points[1]);
  record_of(points[0]);
  record_of(points[2]);
  record_of(q);
  record_of(conic);
  auto* probe = new ControlPointProbe(d, data, conic);  // owned by the data's constraint list
  probe->collect_supports(&processor->local_supports, data);
  const int columns = number_columns(data);
  // The stuck curve borrows the conic's freedoms (its record).
  StuckCurve stuck(nullptr, &context);
  stuck.foa_data = conic->foa_data;
  zrv2_foa_matrix g(1, data->freedom_count());
  zrv2_foa_matrix f(1, columns);
  g.set_zero();
  f.set_zero();
  const ZRV2_vector_2d before[3] = {position(points[0]), position(points[1]), position(points[2])};
  probe->add_dependent_shape_rows(g, data, f, &processor->local_supports, 0, &stuck);
  stuck.foa_data = nullptr;
  // Each of the six borrowed freedoms: forwards, backwards, back.
  EXPECT_EQ(stuck.attempts, 18);
  EXPECT_EQ(probe->reads, 1);  // the residual before the moves only
  for (int k = 0; k < g.cols(); ++k) EXPECT_EQ(g(0, k), 0.0) << k;
  for (int k = 0; k < f.cols(); ++k) EXPECT_EQ(f(0, k), 0.0) << k;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(position(points[i]).x, before[i].x, 1e-12) << i;
    EXPECT_NEAR(position(points[i]).y, before[i].y, 1e-12) << i;
  }
}

}  // namespace
