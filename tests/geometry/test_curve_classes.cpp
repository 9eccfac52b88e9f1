// Ellipse geometry and end extensions: evaluation, parameters of points, transforms, radius setters,
// limits with extensions, the owner refresh of extension records and the suspension guard.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <new>
#include <utility>
#include <vector>

#include "foundation/newton/bound_handler.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/copy_curve.h"
#include "geometry/curves/curve_members.h"
#include "geometry/curves/ellipse_radius_derivatives.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/curves/parameter_map.h"
#include "geometry/curves/parametric.h"
#include "geometry/objects/copy_geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;

// Owner answers of the callbacks below.
struct OwnerData {
  double centre[2] = {10.0, 20.0};
  double direction[2] = {0.0, 2.0};
  double major = 7.0;
  double minor = 3.0;
  int ellipse_calls = 0;
  int extension_answer = ZRV_PARA_EXT_NONE;
  int type = ZRV_PARA_EXT_TYPE_LINEAR;
  int start_type = ZRV_PARA_EXT_START_TYPE_END;
  int end_type = ZRV_PARA_EXT_END_TYPE_FIXED;
  double start = 0.0;
  double end = -1.0;
};
OwnerData g_owner;

void cb_centre(double* p, void*) {
  ++g_owner.ellipse_calls;
  p[0] = g_owner.centre[0];
  p[1] = g_owner.centre[1];
}
void cb_direction(double* d, void*) {
  ++g_owner.ellipse_calls;
  d[0] = g_owner.direction[0];
  d[1] = g_owner.direction[1];
}
double cb_major(void*) {
  ++g_owner.ellipse_calls;
  return g_owner.major;
}
double cb_minor(void*) {
  ++g_owner.ellipse_calls;
  return g_owner.minor;
}
int cb_extension_data(int* type, int* start_type, int* end_type, void*, int) {
  *type = g_owner.type;
  *start_type = g_owner.start_type;
  *end_type = g_owner.end_type;
  return g_owner.extension_answer;
}
void cb_extension_parameters(double* first, double* second, void*, int) {
  if (first != nullptr) *first = g_owner.start;
  if (second != nullptr) *second = g_owner.end;
}

// Offsets: each offset handle points at its owner data.
struct OffsetOwner {
  int side = ZRV_OFFSET_RIGHT;
  double distance = 0.0;
};
struct OffsetReport {
  int calls = 0;
  int side = -1;
  double distance = 0.0;
  int flags = -1;
};
OffsetReport g_offset_report;
int cb_offset_orientation(void* offset, void*) { return static_cast<OffsetOwner*>(offset)->side; }
double cb_offset_distance(void* offset, void*) { return static_cast<OffsetOwner*>(offset)->distance; }
void cb_update_offset(void*, void*, int side, double distance, int flags) {
  ++g_offset_report.calls;
  g_offset_report.side = side;
  g_offset_report.distance = distance;
  g_offset_report.flags = flags;
}

// A parametric owner curve: its limits and discontinuities (side-0 and side-1 parameters).
struct MapOwner {
  int bounded = 1;
  double maximum = 10.0;
  double minimum = 0.0;
  std::vector<std::pair<double, double>> sides;
  int point_calls = 0;
};
MapOwner g_map;
// The application writes the upper limit first, as the callback table declares.
int cb_limits(double* upper, double* lower, void*) {
  *upper = g_map.maximum;
  *lower = g_map.minimum;
  return g_map.bounded;
}
int cb_n_discons(void*) { return static_cast<int>(g_map.sides.size()); }
void cb_discon_data(double* u, double* point, double*, double*, void*, int index, int side) {
  const auto& s = g_map.sides[static_cast<size_t>(index - 1)];
  if (u != nullptr) *u = side == 0 ? s.first : s.second;
  if (point != nullptr) {
    ++g_map.point_calls;
    point[0] = index;
    point[1] = side;
  }
}

// A parametric owner curve's shape when asked for: P(t) = (1 + 2t, 1 + t^2), so P(0) = (1, 1) and
// P'(0) = (2, 0), and its second derivative (0, 2) tells the curve proper from a straight continuation.
bool g_quadratic = false;
void cb_quadratic(double* point, double* first, double* second, void*, double u) {
  if (!g_quadratic) return;
  point[0] = 1.0 + 2.0 * u;
  point[1] = 1.0 + u * u;
  if (first != nullptr) {
    first[0] = 2.0;
    first[1] = 2.0 * u;
  }
  if (second != nullptr) {
    second[0] = 0.0;
    second[1] = 2.0;
  }
}

// Copy transforms: the matrix the owner gives, and the count of solved transforms it is told.
double g_copy_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
int g_copy_updates = 0;
void cb_copy_transform(void*, void*, double* matrix) {
  for (int i = 0; i < 9; ++i) matrix[i] = g_copy_matrix[i];
}
void cb_update_copy_transform(void*, void*, const double*) { ++g_copy_updates; }

class CurveClassesTest : public ::testing::Test {
 protected:
  CurveClassesTest() {
    g_owner = OwnerData();
    ZRV_frustum_function_table& t = app.table();
    t.ellipse_center = cb_centre;
    t.ellipse_direction = cb_direction;
    t.ellipse_major_radius = cb_major;
    t.ellipse_minor_radius = cb_minor;
    t.parametric_extension_data = cb_extension_data;
    t.parametric_extension_parameters = cb_extension_parameters;
    g_map = MapOwner();
    t.parametric_limits = cb_limits;
    t.parametric_n_discons = cb_n_discons;
    t.parametric_discon_data = cb_discon_data;
    t.parametric_evaluator = cb_quadratic;
    g_quadratic = false;
    t.copy_transform = cb_copy_transform;
    t.update_copy_transform = cb_update_copy_transform;
    g_copy_updates = 0;
    for (int i = 0; i < 9; ++i) g_copy_matrix[i] = i % 4 == 0 ? 1.0 : 0.0;
    t.offset_orientation = cb_offset_orientation;
    t.offset_distance = cb_offset_distance;
    t.update_offset_data = cb_update_offset;
    g_offset_report = OffsetReport();
    app.register_with(system);
    state.phase = 0;
    state.size_tolerance = 1e-8;
  }
  ~CurveClassesTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  std::unique_ptr<ZRV2_ellipse> ellipse(ZRV2_vector_2d centre, ZRV2_vector_2d direction, double a, double b) {
    return std::make_unique<ZRV2_ellipse>(nullptr, centre, direction, a, b, &state, ctx());
  }
  // An offset ellipse of `owner` over `base` at the signed distance d, on the outside.
  std::unique_ptr<ZRV2_offset_ellipse> offset_over(ZRV2_geometry* base, OffsetOwner& owner, double d) {
    auto offset = std::make_unique<ZRV2_offset_ellipse>(&owner, &state, ctx());
    offset->set_offset_owner(base);
    offset->set_offset_data(d, ZRV_OFFSET_OUTSIDE);
    return offset;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_solve_state state;
  int owner_token = 0;
};

void expect_near(const ZRV2_vector_2d& v, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
}

// ---- Ellipse evaluation ----

TEST_F(CurveClassesTest, EllipseEvaluatesPointAndDerivatives) {
  ZRV2_ellipse plain(nullptr, &state, ctx());
  ZRV2_vector_2d p, d1, d2;
  plain.evaluate(kPi / 2, &p, &d1, &d2, 1, 0);
  expect_near(p, 0.0, 1.0);
  expect_near(d1, -2.0, 0.0);
  expect_near(d2, 0.0, -1.0);

  // Major axis along +y: A = (0, 3), B = 1 * (-1, 0).
  auto e = ellipse({1.0, 2.0}, {0.0, 1.0}, 3.0, 1.0);
  e->evaluate(0.0, &p, &d1, &d2, 1, 0);
  expect_near(p, 1.0, 5.0);
  expect_near(d1, -1.0, 0.0);
  expect_near(d2, 0.0, -3.0);
  e->evaluate(kPi / 2, &p, nullptr, nullptr, 1, 0);
  expect_near(p, 0.0, 2.0);
  ZRV2_vector_2d q;
  expect_near(zrv2_ellipse_point_at(q, e.get(), 0.3), 1.0 - std::sin(0.3), 2.0 + 3.0 * std::cos(0.3));
  expect_near(zrv2_ellipse_derivative_at(q, e.get(), 0.0), -1.0, 0.0);
  EXPECT_NEAR(zrv2_ellipse_direction_angle(e.get(), 1), -kPi / 2, 1e-12);

  // A degenerate minor axis evaluates as a segment.
  auto flat = ellipse({0.0, 0.0}, {1.0, 0.0}, 2.0, 0.0);
  flat->evaluate(kPi / 2, &p, &d1, nullptr, 1, 0);
  expect_near(p, 0.0, 0.0);
  expect_near(d1, -2.0, 0.0);
}

TEST_F(CurveClassesTest, AngleOfPointInvertsTheEvaluation) {
  struct Case {
    ZRV2_vector_2d direction;
    double a, b;
  };
  const Case cases[] = {{{1.0, 0.0}, 3.0, 1.0}, {{0.6, 0.8}, 2.0, 5.0}, {{-1.0, 1.0}, 4.0, 4.0}};
  for (const Case& c : cases) {
    auto e = ellipse({-1.0, 3.0}, c.direction, c.a, c.b);
    for (double t = 0.0; t < kTwoPi; t += 0.37) {
      ZRV2_vector_2d p;
      e->evaluate(t, &p, nullptr, nullptr, 1, 0);
      EXPECT_NEAR(ZRV2_ellipse::angle_of_point(e.get(), ZRV2_vector_2d(p.x + 1.0, p.y - 3.0)), t, 1e-12)
          << "a=" << c.a << " b=" << c.b << " t=" << t;
    }
    EXPECT_EQ(ZRV2_ellipse::angle_of_point(e.get(), ZRV2_vector_2d(0.0, 0.0)), 0.0);
  }
}

// ---- Transforms ----

TEST_F(CurveClassesTest, EllipseAnswersThroughItsTransformOnlyInASolvePhase) {
  auto e = ellipse({1.0, 0.0}, {1.0, 0.0}, 2.0, 1.0);
  // Clockwise quarter turn (c = 0, s = 1) then a translation by (5, 0).
  e->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 0.0, 1.0, ZRV2_vector_2d(5.0, 0.0)), 0);
  ZRV2_vector_2d m, u;
  expect_near(e->ellipse_center(m, 1), 1.0, 0.0);  // phase 0: stored data
  state.phase = 1;
  expect_near(e->ellipse_center(m, 1), 5.0, -1.0);
  expect_near(e->ellipse_direction(u, 1), 0.0, -1.0);
  expect_near(e->ellipse_center(m, 0), 1.0, 0.0);
  ZRV2_vector_2d p;
  e->evaluate(0.0, &p, nullptr, nullptr, 1, 0);
  expect_near(p, 5.0, -3.0);

  e->commit_position();
  state.phase = 0;
  expect_near(e->ellipse_center(m, 0), 5.0, -1.0);
  expect_near(e->ellipse_direction(u, 0), 0.0, -1.0);
}

TEST_F(CurveClassesTest, UniformScaleIsAbsorbedIntoTheRadii) {
  auto e = ellipse({1.0, 0.0}, {0.0, 1.0}, 2.0, 1.0);
  state.phase = 1;
  ZRV2_transform_2d t;
  t.scale_about_origin(3.0);
  e->apply_adjusted_transform(t, 0);
  ZRV2_vector_2d m, p;
  expect_near(e->ellipse_center(m, 1), 3.0, 0.0, 1e-9);
  EXPECT_NEAR(e->ellipse_major_radius(1), 6.0, 1e-9);
  EXPECT_NEAR(e->ellipse_minor_radius(1), 3.0, 1e-9);
  e->evaluate(0.0, &p, nullptr, nullptr, 1, 0);
  expect_near(p, 3.0, 6.0, 1e-9);  // the scaled image of the untransformed point (1, 2)
}

TEST_F(CurveClassesTest, RadiusSettersChangeTheTransformByTheDifference) {
  auto e = ellipse({0.0, 0.0}, {1.0, 0.0}, 2.0, 1.0);
  e->set_major_radius(5.0, 0);
  EXPECT_DOUBLE_EQ(e->record(0).rc1, 3.0);
  EXPECT_EQ(e->ellipse_major_radius(1), 2.0);  // phase 0 applies nothing
  state.phase = 1;
  EXPECT_DOUBLE_EQ(e->ellipse_major_radius(1), 5.0);
  e->set_major_radius(6.0, 0);  // from the current 5
  EXPECT_DOUBLE_EQ(e->ellipse_major_radius(1), 6.0);
  e->set_minor_radius(0.25, 0);
  EXPECT_DOUBLE_EQ(e->ellipse_minor_radius(1), 0.25);
  for (double bad : {0.0, -1.0}) {
    e->set_major_radius(bad, 0);
    e->set_minor_radius(bad, 0);
  }
  EXPECT_DOUBLE_EQ(e->ellipse_major_radius(1), 6.0);
  EXPECT_DOUBLE_EQ(e->ellipse_minor_radius(1), 0.25);
  e->commit_position();
  state.phase = 0;
  EXPECT_DOUBLE_EQ(e->ellipse_major_radius(0), 6.0);

  // Stored data refuse non-positive radii.
  e->set_ellipse_data(ZRV2_vector_2d(1.0, 1.0), ZRV2_vector_2d(0.0, 1.0), -2.0, 0.0);
  EXPECT_DOUBLE_EQ(e->ellipse_major_radius(0), 6.0);
  EXPECT_DOUBLE_EQ(e->ellipse_minor_radius(0), 0.25);
}

TEST_F(CurveClassesTest, PositionRecordReportsACircleOnlyWhileTheRadiiAgree) {
  auto e = ellipse({1.0, 0.0}, {1.0, 0.0}, 2.0, 2.0);
  ZRV2_position_record rec;
  e->position_record(rec, 0);
  EXPECT_EQ(rec.shape_code, 2);
  expect_near(rec.point, 1.0, 0.0);
  e->set_transform_record(ZRV2_transform_2d(0.5, 0.0, 0.0, 1.0, ZRV2_vector_2d(0.0, 2.0)), 3);
  e->position_record(rec, 3);
  EXPECT_EQ(rec.shape_code, 0);
  expect_near(rec.point, 0.0, 1.0);
  expect_near(rec.direction, 0.0, -1.0);
  EXPECT_TRUE(e->keeps_size());
}

TEST_F(CurveClassesTest, TurnAndMoveHelpersReachTheirTargets) {
  auto e = ellipse({1.0, 1.0}, {1.0, 0.0}, 2.0, 1.0);
  state.phase = 1;
  zrv2_ellipse_turn_direction_to(e.get(), ZRV2_vector_2d(0.0, 1.0));
  ZRV2_vector_2d m, u;
  expect_near(e->ellipse_direction(u, 1), 0.0, 1.0);
  expect_near(e->ellipse_center(m, 1), 1.0, 1.0);
  zrv2_ellipse_move_centre_to(e.get(), ZRV2_vector_2d(-2.0, 4.0));
  expect_near(e->ellipse_center(m, 1), -2.0, 4.0);
  expect_near(e->ellipse_direction(u, 1), 0.0, 1.0);
}

// ---- Owner data ----

TEST_F(CurveClassesTest, ReadFromOwnerSwitchDecidesWhoAnswers) {
  ZRV2_ellipse e(&owner_token, &state, ctx());
  ZRV2_vector_2d m, u;
  e.ellipse_center(m, 1);
  e.ellipse_major_radius(1);
  EXPECT_EQ(g_owner.ellipse_calls, 0);
  expect_near(m, 0.0, 0.0);
  ctx()->read_from_owner = 1;
  expect_near(e.ellipse_center(m, 1), 10.0, 20.0);
  expect_near(e.ellipse_direction(u, 0), 0.0, 1.0);
  EXPECT_EQ(e.ellipse_major_radius(0), 7.0);
  EXPECT_EQ(e.ellipse_minor_radius(0), 3.0);
  ctx()->read_from_owner = 0;

  e.load_from_owner();
  expect_near(e.ellipse_center(m, 0), 10.0, 20.0);
  expect_near(e.ellipse_direction(u, 0), 0.0, 1.0);
  EXPECT_EQ(e.ellipse_minor_radius(0), 3.0);
  // Non-finite owner data are not taken.
  g_owner.major = std::nan("");
  e.load_from_owner();
  EXPECT_EQ(e.ellipse_major_radius(0), 7.0);
}

// ---- End extensions ----

TEST_F(CurveClassesTest, ExtensionLimitsAndParameterTolerance) {
  auto e = ellipse({0.0, 0.0}, {1.0, 0.0}, 2.0, 1.0);
  const double rel = ctx()->relative_tolerance;
  EXPECT_NEAR(e->parameter_tolerance(), kTwoPi * rel, 1e-30);
  EXPECT_FALSE(e->has_bounds());
  auto* record = new ZRV2_end_extension(e.get(), ZRV_PARA_EXT_END_MAX, ZRV_PARA_EXT_TYPE_LINEAR,
                                        ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  record->set_parameters(kTwoPi, 7.0);
  e->set_max_end_extension(record);
  double upper = 0.0, lower = 0.0;
  EXPECT_TRUE(e->limits(upper, lower));
  EXPECT_EQ(upper, 7.0);
  EXPECT_EQ(lower, 0.0);
  e->refresh_parameter_tolerance();
  EXPECT_NEAR(e->parameter_tolerance(), 7.0 * rel, 1e-30);
  e->rebuild_bounds();
  ZRV2_SI_bound_handler* handler = nullptr;
  EXPECT_EQ(e->limit_handler(&handler), 1);
  {
    const ZRV2_end_extension_guard suspended(e.get());
    EXPECT_FALSE(e->limits(upper, lower));
    EXPECT_EQ(upper, kTwoPi);
    EXPECT_TRUE(e->has_bounds());
  }
  EXPECT_TRUE(record->is_enabled());
}

// A linear extension at the minimum end of an ellipse whose point at 0 is (1, 1) and derivative (2, 0).
TEST_F(CurveClassesTest, LinearExtensionContinuesAlongTheEndTangent) {
  auto e = ellipse({1.0, 2.0}, {0.0, -1.0}, 1.0, 2.0);
  ZRV2_vector_2d p, d1, d2;
  e->evaluate(0.0, &p, &d1, nullptr, 1, 2);
  expect_near(p, 1.0, 1.0);
  expect_near(d1, 2.0, 0.0);
  auto* record = new ZRV2_end_extension(e.get(), ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_TYPE_LINEAR,
                                        ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  record->set_parameters(0.0, -1.0);
  e->set_min_end_extension(record);
  e->refresh_parameter_tolerance();

  e->evaluate(-0.5, &p, &d1, &d2, 1, 0);
  expect_near(p, 0.0, 1.0);
  expect_near(d1, 2.0, 0.0);
  expect_near(d2, 0.0, 0.0);
  e->evaluate(-3.0, &p, &d1, nullptr, 1, 0);  // held at the end parameter
  expect_near(p, -1.0, 1.0);
  expect_near(d1, 2.0, 0.0);
  e->evaluate(0.5, &p, nullptr, nullptr, 1, 0);  // the curve proper
  expect_near(p, 1.0 + 2.0 * std::sin(0.5), 2.0 - std::cos(0.5));

  // At the junction both sides meet: just below the start, the curve proper carried to first order
  // (side 0) and the extension (side 1) agree to second order in the distance.
  const double tol = e->parameter_tolerance();
  const double t = -tol / 2;
  ZRV2_vector_2d upper_piece, lower_piece;
  e->evaluate(t, &upper_piece, nullptr, nullptr, 1, 0);
  e->evaluate(t, &lower_piece, nullptr, nullptr, 1, 1);
  expect_near(upper_piece, lower_piece.x, lower_piece.y, 1e-14);
  expect_near(lower_piece, 1.0 + 2.0 * t, 1.0, 1e-14);

  // The extension follows the ellipse's move.
  state.phase = 1;
  e->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(3.0, -1.0)), 0);
  e->evaluate(-0.5, &p, &d1, nullptr, 1, 0);
  expect_near(p, 3.0, 0.0);
  expect_near(d1, 2.0, 0.0);
  // Its parameter is found by the sampled search over the extended range.
  EXPECT_NEAR(ZRV2_ellipse::angle_of_point(e.get(), ZRV2_vector_2d(-2.0, -1.0)), -1.0, 1e-12);
}

TEST_F(CurveClassesTest, DisabledOrUnknownTypeRecordsLeaveTheCurveProper) {
  auto e = ellipse({0.0, 0.0}, {1.0, 0.0}, 1.0, 1.0);
  ZRV2_end_extension record(e.get(), ZRV_PARA_EXT_END_MIN, 7, ZRV_PARA_EXT_START_TYPE_END, ZRV_PARA_EXT_END_TYPE_FIXED);
  record.set_parameters(0.0, -1.0);
  ZRV2_vector_2d p;
  EXPECT_FALSE(record.evaluate(-0.5, &p, nullptr, nullptr, 1, 2));
  ZRV2_end_extension linear(e.get(), ZRV2_end_extension(e.get(), ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_TYPE_LINEAR,
                                                        ZRV_PARA_EXT_START_TYPE_END, ZRV_PARA_EXT_END_TYPE_FIXED));
  linear.set_parameters(0.0, -1.0);
  linear.disable();
  EXPECT_FALSE(linear.evaluate(-0.5, &p, nullptr, nullptr, 1, 2));
  linear.enable();
  EXPECT_TRUE(linear.evaluate(-0.5, &p, nullptr, nullptr, 1, 2));
  EXPECT_FALSE(linear.evaluate(0.5, &p, nullptr, nullptr, 1, 2));
  ZRV2_vector_2d array[3];
  ASSERT_TRUE(zrv2_evaluate_linear_extension_array(&linear, -0.5, 2, array));
  expect_near(array[0], 1.0, -0.5);
  expect_near(array[1], 0.0, 1.0);
  expect_near(array[2], 0.0, 0.0);
}

TEST_F(CurveClassesTest, RefreshReadsRecordsFromTheOwner) {
  ZRV2_ellipse e(&owner_token, &state, ctx());
  ZRV2_end_extension* slot = nullptr;
  struct Case {
    int end, start_type, type;
    double start, finish;
    int bits;
    bool kept;
  };
  const Case cases[] = {
      {ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_TYPE_LINEAR, 0.0, -1.0, 0, true},
      {ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_TYPE_LINEAR, 0.5, 0.7, 7, false},
      {ZRV_PARA_EXT_END_MAX, ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_TYPE_LINEAR, kTwoPi, 7.0, 0, true},
      {ZRV_PARA_EXT_END_MAX, ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_TYPE_LINEAR, 7.0, 7.0, 1 + 16 + 32, false},
      {ZRV_PARA_EXT_END_MAX, ZRV_PARA_EXT_START_TYPE_END, ZRV_PARA_EXT_TYPE_BS_POLYNOMIAL, kTwoPi, 7.0, 81, false},
  };
  g_owner.extension_answer = ZRV_PARA_EXT_EXTENDED;
  for (const Case& c : cases) {
    g_owner.start_type = c.start_type;
    g_owner.type = c.type;
    g_owner.start = c.start;
    g_owner.end = c.finish;
    EXPECT_EQ(zrv2_refresh_end_extension(&slot, &e, c.end, 0, 0), c.bits) << c.start << " " << c.finish;
    EXPECT_EQ(slot != nullptr, c.kept);
    if (slot != nullptr) {
      EXPECT_EQ(slot->start_parameter(), c.start);
      EXPECT_EQ(slot->end(), c.end);
    }
  }
  // Kept on error when asked.
  g_owner.type = ZRV_PARA_EXT_TYPE_LINEAR;
  g_owner.start = 0.5;
  g_owner.end = 0.7;
  EXPECT_EQ(zrv2_refresh_end_extension(&slot, &e, ZRV_PARA_EXT_END_MIN, 0, 1), 7);
  ASSERT_NE(slot, nullptr);
  // An unknown start type changes nothing.
  g_owner.start_type = 3;
  EXPECT_EQ(zrv2_refresh_end_extension(&slot, &e, ZRV_PARA_EXT_END_MIN, 0, 0), 1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->start_parameter(), 0.5);
  // No extension: the record goes.
  g_owner.extension_answer = ZRV_PARA_EXT_NONE;
  EXPECT_EQ(zrv2_refresh_end_extension(&slot, &e, ZRV_PARA_EXT_END_MIN, 0, 0), 0);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(CurveClassesTest, FixedStartIsRefusedOnAPlainParametricCurve) {
  ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
  g_owner.extension_answer = ZRV_PARA_EXT_EXTENDED;
  g_owner.start_type = ZRV_PARA_EXT_START_TYPE_FIXED;
  g_owner.start = 0.0;
  g_owner.end = -1.0;
  ZRV2_end_extension* slot = nullptr;
  EXPECT_EQ(zrv2_refresh_end_extension(&slot, &curve, ZRV_PARA_EXT_END_MIN, 0, 0), 11);
  EXPECT_EQ(slot, nullptr);
  g_owner.start = 1.0;
  g_owner.end = 2.0;
  EXPECT_EQ(zrv2_refresh_end_extension(&slot, &curve, ZRV_PARA_EXT_END_MAX, 0, 0), 81);
  // The curve's own refresh stores what the owner reports at both ends.
  g_owner.start_type = ZRV_PARA_EXT_START_TYPE_END;
  g_owner.start = 0.0;
  g_owner.end = -1.0;
  EXPECT_EQ(curve.refresh_end_extensions() & ZRV_PARA_EXT_UPDATE_MIN_END_ERROR, 0);
  EXPECT_NE(curve.min_end_extension(), nullptr);
}

TEST_F(CurveClassesTest, GuardsNestAndRestoreWhatTheCurveHolds) {
  auto e = ellipse({0.0, 0.0}, {1.0, 0.0}, 1.0, 1.0);
  auto make = [&](int end) {
    auto* r = new ZRV2_end_extension(e.get(), end, ZRV_PARA_EXT_TYPE_LINEAR, ZRV_PARA_EXT_START_TYPE_FIXED,
                                     ZRV_PARA_EXT_END_TYPE_FIXED);
    r->set_parameters(end == ZRV_PARA_EXT_END_MIN ? 0.0 : kTwoPi, end == ZRV_PARA_EXT_END_MIN ? -1.0 : 7.0);
    return r;
  };
  e->set_min_end_extension(make(ZRV_PARA_EXT_END_MIN));
  e->set_max_end_extension(make(ZRV_PARA_EXT_END_MAX));
  e->max_end_extension()->disable();
  {
    const ZRV2_end_extension_guard outer(e.get());
    EXPECT_FALSE(e->min_end_extension()->is_enabled());
    { const ZRV2_end_extension_guard inner(e.get()); }
    EXPECT_FALSE(e->min_end_extension()->is_enabled());    // the inner guard restores nothing
    e->set_min_end_extension(make(ZRV_PARA_EXT_END_MIN));  // replaced inside the scope, enabled
    e->min_end_extension()->disable();
  }
  EXPECT_TRUE(e->min_end_extension()->is_enabled());
  EXPECT_FALSE(e->max_end_extension()->is_enabled());  // not disabled by the guard: left alone
}

// An application curve with records at both ends: its evaluation asks them first and its limits reach
// to their end parameters; at a junction the side chooses the piece.
TEST_F(CurveClassesTest, ApplicationCurveEvaluatesThroughItsRecords) {
  g_quadratic = true;
  g_map.minimum = 0.0;
  g_map.maximum = 1.0;
  ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
  curve.load_from_owner();  // the curve keeps the range the owner reports
  auto make = [&](int end, double start, double finish) {
    auto* r = new ZRV2_end_extension(&curve, end, ZRV_PARA_EXT_TYPE_LINEAR, ZRV_PARA_EXT_START_TYPE_END,
                                     ZRV_PARA_EXT_END_TYPE_FIXED);
    r->set_parameters(start, finish);
    return r;
  };
  curve.set_min_end_extension(make(ZRV_PARA_EXT_END_MIN, 0.0, -1.0));
  curve.set_max_end_extension(make(ZRV_PARA_EXT_END_MAX, 1.0, 2.0));
  curve.refresh_parameter_tolerance();
  double upper = 0.0, lower = 0.0;
  EXPECT_TRUE(curve.limits(upper, lower));
  EXPECT_EQ(upper, 2.0);
  EXPECT_EQ(lower, -1.0);
  {
    const ZRV2_end_extension_guard suspended(&curve);
    EXPECT_TRUE(curve.limits(upper, lower));
    EXPECT_EQ(upper, 1.0);
    EXPECT_EQ(lower, 0.0);
  }
  const double tol = curve.parameter_tolerance();
  ASSERT_GT(tol, 0.0);
  struct Case {
    double t;
    int side;
    double px, py, d1x, d1y, d2y;  // d2x is 0 throughout
  };
  const Case cases[] = {
      {-0.5, 0, 0.0, 1.0, 2.0, 0.0, 0.0},           // the straight continuation at the minimum end
      {-3.0, 0, -1.0, 1.0, 2.0, 0.0, 0.0},          // held at the end parameter, the derivative kept
      {0.5, 0, 2.0, 1.25, 2.0, 1.0, 2.0},           // the curve proper
      {2.5, 2, 5.0, 4.0, 2.0, 2.0, 0.0},            // beyond the maximum end, held at 2
      {1.0 + tol / 2, 1, 3.0, 2.0, 2.0, 2.0, 2.0},  // below the junction: the curve carried from 1
      {1.0 + tol / 2, 0, 3.0, 2.0, 2.0, 2.0, 0.0},  // above it: the extension at t
      {1.0 + tol / 2, 2, 3.0, 2.0, 2.0, 2.0, 0.0},  // no junction handling, no margin: the extension
      {1.0 + tol / 2, 3, 3.0, 2.0, 2.0, 2.0, 2.0},  // any other side: the curve proper at t
  };
  for (const Case& c : cases) {
    ZRV2_vector_2d p, d1, d2;
    curve.evaluate(c.t, &p, &d1, &d2, 1, c.side);
    expect_near(p, c.px, c.py, 1e-12);
    expect_near(d1, c.d1x, c.d1y, 1e-12);
    expect_near(d2, 0.0, c.d2y, 1e-12);
  }
  // A refresh inside a guard's scope that makes the record anew leaves it in force.
  g_owner.extension_answer = ZRV_PARA_EXT_EXTENDED;
  g_owner.start = 0.0;
  g_owner.end = -0.5;
  {
    const ZRV2_end_extension_guard suspended(&curve);
    // The same answers at the maximum end are reversed there: that record goes, this one stays.
    EXPECT_EQ(curve.refresh_end_extensions(), 1 + 16 + 32);
  }
  EXPECT_EQ(curve.max_end_extension(), nullptr);
  ASSERT_NE(curve.min_end_extension(), nullptr);
  EXPECT_TRUE(curve.min_end_extension()->is_enabled());
  ZRV2_vector_2d p;
  curve.evaluate(-3.0, &p, nullptr, nullptr, 1, 0);
  expect_near(p, 0.0, 1.0);  // held at the new end parameter -0.5
}

// ---- Offset curves ----

TEST_F(CurveClassesTest, OffsetOfACircleMovesAlongTheRightHandNormal) {
  auto circle = ellipse({0.0, 0.0}, {1.0, 0.0}, 1.0, 1.0);  // counter-clockwise: the right normal points out
  OffsetOwner owner;
  ZRV2_offset_ellipse offset(&owner, &state, ctx());
  offset.set_offset_owner(circle.get());
  EXPECT_EQ(offset.base_curve(), circle.get());
  struct Case {
    double d, px, d1y, d2x;
  };
  for (const Case& c : {Case{0.5, 1.5, 1.5, -1.5}, Case{-0.5, 0.5, 0.5, -0.5}}) {
    offset.set_offset_data(c.d, c.d < 0 ? ZRV_OFFSET_INSIDE : ZRV_OFFSET_OUTSIDE);
    ZRV2_vector_2d p, d1, d2;
    offset.evaluate(0.0, &p, &d1, &d2, 1, 2);
    expect_near(p, c.px, 0.0);
    expect_near(d1, 0.0, c.d1y, 1e-9);
    expect_near(d2, c.d2x, 0.0, 1e-4);  // through the finite-difference third derivative
    EXPECT_EQ(offset.offset_sign(), c.d < 0 ? -1 : 1);
  }
  // The foot of a point on the offset lies on the base's normal through the base foot.
  offset.set_offset_data(0.5, ZRV_OFFSET_OUTSIDE);
  ZRV2_vector_2d foot;
  ASSERT_EQ(zrv2_project_point_to_offset_ellipse(foot, ZRV2_vector_2d(0.0, 3.0), &offset), 1);
  expect_near(foot, 0.0, 1.5, 1e-9);
  EXPECT_NEAR(zrv2_distance_point_to_offset_ellipse(ZRV2_vector_2d(0.0, 3.0), &offset), 1.5, 1e-9);
  // The offset distance follows the first radius change of its transform in a solve phase.
  state.phase = 1;
  offset.move_offset_to(0.75, 0);
  EXPECT_DOUBLE_EQ(offset.offset_distance(1), 0.75);
  EXPECT_DOUBLE_EQ(offset.offset_distance(0), 0.5);
}

TEST_F(CurveClassesTest, ZeroBaseDerivativeLeavesTheBaseValues) {
  auto point_like = ellipse({2.0, 1.0}, {1.0, 0.0}, 0.0, 0.0);
  OffsetOwner owner;
  auto offset = offset_over(point_like.get(), owner, 3.0);
  ZRV2_vector_2d p, d1;
  offset->evaluate(1.0, &p, &d1, nullptr, 1, 2);
  expect_near(p, 2.0, 1.0);
  expect_near(d1, 0.0, 0.0);
}

TEST_F(CurveClassesTest, LoadedDistancesAreSignedAndMeasuredFromTheBase) {
  auto base = ellipse({0.0, 0.0}, {1.0, 0.0}, 3.0, 2.0);
  OffsetOwner first_owner{ZRV_OFFSET_LEFT, 2.0};
  OffsetOwner second_owner{ZRV_OFFSET_RIGHT, 1.0};
  ZRV2_offset_parametric first(&first_owner, &state, ctx());
  first.set_offset_owner(base.get());
  first.load_from_owner();
  EXPECT_EQ(first.offset_side(), ZRV_OFFSET_LEFT);
  EXPECT_DOUBLE_EQ(first.offset_distance(0), -2.0);
  ZRV2_offset_parametric second(&second_owner, &state, ctx());
  second.set_offset_owner(&first);
  EXPECT_EQ(second.base_curve(), base.get());
  EXPECT_EQ(second.offset_owner(), &first);
  second.load_from_owner();
  EXPECT_DOUBLE_EQ(second.offset_distance(0), -1.0);
  EXPECT_DOUBLE_EQ(zrv2_relative_offset_distance(&second), 1.0);
  // The offset is evaluated on the base with the total distance.
  ZRV2_vector_2d p;
  second.evaluate(0.0, &p, nullptr, nullptr, 1, 2);
  expect_near(p, 2.0, 0.0);
}

TEST_F(CurveClassesTest, SolvedOffsetReportsItsSideAndRelativeDistance) {
  auto base = ellipse({0.0, 0.0}, {1.0, 0.0}, 3.0, 2.0);
  OffsetOwner owner{ZRV_OFFSET_OUTSIDE, 0.2};
  ZRV2_offset_ellipse offset(&owner, &state, ctx());
  offset.set_offset_owner(base.get());
  offset.load_from_owner();
  EXPECT_EQ(offset.output_offset_result(0, 0), 1);
  EXPECT_EQ(g_offset_report.calls, 0);  // nothing moved, nothing reported
  state.phase = 1;
  offset.move_offset_to(-0.3, 0);
  EXPECT_EQ(offset.output_offset_result(0, 0), 1);
  ASSERT_EQ(g_offset_report.calls, 1);
  EXPECT_EQ(g_offset_report.side, ZRV_OFFSET_INSIDE);
  EXPECT_NEAR(g_offset_report.distance, 0.3, 1e-12);
  EXPECT_EQ(g_offset_report.flags, 2 | 1);  // distance changed, and crossed to the other side
}

TEST_F(CurveClassesTest, OffsetExtensionTakesItsParametersBeforeTheBase) {
  auto base = ellipse({0.0, 0.0}, {1.0, 0.0}, 1.0, 1.0);
  auto* base_record = new ZRV2_end_extension(base.get(), ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_TYPE_LINEAR,
                                             ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  base_record->set_parameters(0.0, -1.0);
  base->set_min_end_extension(base_record);
  OffsetOwner owner;
  ZRV2_offset_ellipse offset(&owner, &state, ctx());
  offset.set_offset_owner(base.get());
  offset.set_offset_data(0.5, ZRV_OFFSET_OUTSIDE);
  ZRV2_vector_2d p, d1;
  // Without an own record the base is evaluated with its extension suspended: the offset circle.
  offset.evaluate(-0.5, &p, nullptr, nullptr, 1, 2);
  expect_near(p, 1.5 * std::cos(-0.5), 1.5 * std::sin(-0.5));
  auto* own = new ZRV2_end_extension(&offset, ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_TYPE_LINEAR,
                                     ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  own->set_parameters(0.0, -1.0);
  offset.set_min_end_extension(own);
  // The own linear extension: the base tangent line at the start, moved out by the distance.
  offset.evaluate(-0.5, &p, &d1, nullptr, 1, 2);
  expect_near(p, 1.5, -0.5);
  expect_near(d1, 0.0, 1.0);
  EXPECT_TRUE(offset.has_bounds());
  EXPECT_TRUE(base_record->is_enabled());
}

TEST_F(CurveClassesTest, OffsetEllipseRadiusDerivativesMatchFiniteDifferences) {
  const double t = 0.7, d = 0.4, h = 1e-6;
  auto offset_point_for = [&](double a, double b) {
    auto base = ellipse({1.0, -1.0}, {0.6, 0.8}, a, b);
    OffsetOwner owner;
    ZRV2_offset_ellipse offset(&owner, &state, ctx());
    offset.set_offset_owner(base.get());
    offset.set_offset_data(d, ZRV_OFFSET_OUTSIDE);
    ZRV2_vector_2d p;
    offset.evaluate(t, &p, nullptr, nullptr, 1, 2);
    return p;
  };
  auto base = ellipse({1.0, -1.0}, {0.6, 0.8}, 3.0, 2.0);
  OffsetOwner owner;
  ZRV2_offset_ellipse offset(&owner, &state, ctx());
  offset.set_offset_owner(base.get());
  offset.set_offset_data(d, ZRV_OFFSET_OUTSIDE);
  ZRV2_vector_2d pa, pb, ta, tb;
  ASSERT_EQ(zrv2_ellipse_point_radius_derivatives(&offset, t, pa, pb, &ta, &tb), 1);
  const ZRV2_vector_2d a_plus = offset_point_for(3.0 + h, 2.0), a_minus = offset_point_for(3.0 - h, 2.0);
  const ZRV2_vector_2d b_plus = offset_point_for(3.0, 2.0 + h), b_minus = offset_point_for(3.0, 2.0 - h);
  expect_near(pa, (a_plus.x - a_minus.x) / (2 * h), (a_plus.y - a_minus.y) / (2 * h), 1e-7);
  expect_near(pb, (b_plus.x - b_minus.x) / (2 * h), (b_plus.y - b_minus.y) / (2 * h), 1e-7);
  // Lines have no radii: nothing is written.
  ZRV2_vector_2d untouched(9.0, 9.0);
  ZRV2_geometry line(LINE, nullptr, &state, ctx(), 1);
  EXPECT_EQ(zrv2_ellipse_point_radius_derivatives(&line, t, untouched, pb, nullptr, nullptr), 0);
  EXPECT_FALSE(zrv2_ellipse_radius_derivatives(&line, t, &untouched, nullptr, nullptr, nullptr));
  expect_near(untouched, 9.0, 9.0);
  // The optional form gives the same values.
  ZRV2_vector_2d qa, qt;
  ASSERT_TRUE(zrv2_ellipse_radius_derivatives(&offset, t, &qa, &qt, nullptr, nullptr));
  expect_near(qa, pa.x, pa.y);
  expect_near(qt, ta.x, ta.y);
  // Without tangent outputs an offset ellipse still adds the offset's share to its point derivatives.
  ZRV2_vector_2d qb;
  ASSERT_TRUE(zrv2_ellipse_radius_derivatives(&offset, t, &qa, nullptr, &qb, nullptr));
  expect_near(qa, pa.x, pa.y);
  expect_near(qb, pb.x, pb.y);
}

// The owner hears of a solved offset only when it moved or its distance from its parent changed; the
// change is measured against the parent, whose own change tells the owner to look again (4).
TEST_F(CurveClassesTest, OffsetOutputFlagsFollowOwnAndParentRadiusChanges) {
  auto base = ellipse({0.0, 0.0}, {1.0, 0.0}, 3.0, 2.0);
  struct Case {
    double parent_to, own_to;  // solved distances from the base (0: as loaded)
    int moved, calls, flags, side;
    double reported;
  };
  // Loaded: the parent at 2 from the base, the offset 1 beyond it (3 from the base).
  const Case cases[] = {
      {0.0, 0.0, 0, 0, -1, -1, 0.0},                   // nothing changed: nothing reported
      {0.0, 0.0, 1, 1, 4, ZRV_OFFSET_RIGHT, 1.0},      // moved alone
      {2.5, 3.5, 0, 1, 4, ZRV_OFFSET_RIGHT, 1.0},      // carried by its parent: its own distance kept
      {2.5, 0.0, 0, 1, 4 | 2, ZRV_OFFSET_RIGHT, 0.5},  // the parent came nearer
      {0.0, 3.5, 0, 1, 2, ZRV_OFFSET_RIGHT, 1.5},      // its own change
      {0.0, 1.5, 0, 1, 2 | 1, ZRV_OFFSET_LEFT, 0.5},   // crossed its parent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "parent " << c.parent_to << " own " << c.own_to << " moved " << c.moved);
    state.phase = 0;
    OffsetOwner parent_owner{ZRV_OFFSET_RIGHT, 2.0}, own_owner{ZRV_OFFSET_RIGHT, 1.0};
    ZRV2_offset_parametric parent(&parent_owner, &state, ctx());
    parent.set_offset_owner(base.get());
    parent.load_from_owner();
    ZRV2_offset_parametric offset(&own_owner, &state, ctx());
    offset.set_offset_owner(&parent);
    offset.load_from_owner();
    ASSERT_DOUBLE_EQ(offset.offset_distance(0), 3.0);
    state.phase = 1;
    if (c.parent_to != 0.0) parent.move_offset_to(c.parent_to, 0);
    if (c.own_to != 0.0) offset.move_offset_to(c.own_to, 0);
    g_offset_report = OffsetReport();
    EXPECT_EQ(offset.output_offset_result(c.moved, 0), 1);
    EXPECT_EQ(g_offset_report.calls, c.calls);
    EXPECT_EQ(g_offset_report.flags, c.flags);
    EXPECT_EQ(g_offset_report.side, c.side);
    EXPECT_NEAR(g_offset_report.distance, c.reported, 1e-12);
  }
  // A kit copy of an offset keeps the copied distance and adds only its own radius change.
  state.phase = 0;
  OffsetOwner owner{ZRV_OFFSET_LEFT, 0.5};
  ZRV2_offset_ellipse offset(&owner, &state, ctx());
  offset.set_offset_owner(base.get());
  offset.load_from_owner();
  ZRV2_copy_offset_curve copy(offset);
  state.phase = 1;
  offset.move_offset_to(1.0, 0);
  copy.change_radius(0.25, 0);
  EXPECT_DOUBLE_EQ(copy.offset_distance(1), -0.25);
  EXPECT_DOUBLE_EQ(copy.offset_distance(0), -0.5);
  EXPECT_EQ(copy.offset_side(), ZRV_OFFSET_LEFT);
  EXPECT_EQ(copy.offset_sign(), 1);  // the copied offset's, moved to +1
  EXPECT_EQ(copy.underlying_geometry(), &offset);
  // The copy moves onto a target distance through its own record, leaving the copied offset alone.
  copy.move_offset_to(2.0, 0);
  EXPECT_DOUBLE_EQ(copy.offset_distance(1), 2.0);
  EXPECT_DOUBLE_EQ(offset.offset_distance(1), 1.0);
}

// The limit handler an offset builds for itself: general bounds over a curve with discontinuities,
// range limits over a bounded one, periodic limits over a closed one; a handler with a range is kept.
TEST_F(CurveClassesTest, OffsetLimitHandlerFollowsItsBase) {
  enum Expect { PARA, PERIOD, GENERAL };
  struct Case {
    bool ellipse_base;
    bool with_gap;
    Expect kind;
    double hi, lo;
  };
  const Case cases[] = {
      {false, false, PARA, 10.0, 0.0},
      {true, false, PERIOD, 2.0 * std::numbers::pi, 0.0},
      {false, true, GENERAL, 10.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    g_map = MapOwner();
    if (c.with_gap) g_map.sides = {{4.0, 4.0}};
    ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
    curve.load_from_owner();  // the curve keeps the range the owner reports
    auto circle = ellipse({0.0, 0.0}, {1.0, 0.0}, 1.0, 1.0);
    ZRV2_geometry* base = c.ellipse_base ? static_cast<ZRV2_geometry*>(circle.get()) : &curve;
    OffsetOwner owner{ZRV_OFFSET_RIGHT, 0.5};
    ZRV2_offset_parametric offset(&owner, &state, ctx());
    offset.set_offset_owner(base);
    offset.load_from_owner();
    ZRV2_SI_bound_handler* handler = nullptr;
    ASSERT_EQ(offset.limit_handler(&handler), 1);
    EXPECT_EQ(dynamic_cast<ZRV2_para_limits*>(handler) != nullptr, c.kind == PARA);
    EXPECT_EQ(dynamic_cast<ZRV2_period_limits*>(handler) != nullptr, c.kind == PERIOD);
    EXPECT_EQ(dynamic_cast<ZRV2_gen_bound_handler*>(handler) != nullptr, c.kind == GENERAL);
    double hi = 0.0, lo = 0.0;
    EXPECT_EQ(handler->range(hi, lo), c.kind == PERIOD ? 1 : 0);
    EXPECT_NEAR(hi, c.hi, 1e-12);
    EXPECT_NEAR(lo, c.lo, 1e-12);
    offset.update_limit_handler();
    ZRV2_SI_bound_handler* again = nullptr;
    offset.limit_handler(&again);
    EXPECT_EQ(again, handler);
  }
}

// The nearest of 101 samples over the limits, both ends included.
TEST_F(CurveClassesTest, NearestSampleTestsBothEnds) {
  g_map.maximum = 1.0;
  g_quadratic = true;
  ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
  curve.load_from_owner();  // the curve keeps the range the owner reports
  OffsetOwner owner{ZRV_OFFSET_RIGHT, 0.0};
  ZRV2_offset_parametric offset(&owner, &state, ctx());
  offset.set_offset_owner(&curve);
  offset.load_from_owner();
  struct Case {
    double x, y, expected;
  };
  const Case cases[] = {
      {3.0, 2.0, 1.0},        // P(1): the last sample
      {1.0, 1.0, 0.0},        // P(0): the first
      {1.74, 1.1369, 0.37},   // P(0.37)
      {1.741, 1.1369, 0.37},  // nearer 0.37 than 0.38
  };
  for (const Case& c : cases)
    EXPECT_NEAR(zrv2_nearest_sample_parameter(&offset, ZRV2_vector_2d(c.x, c.y)), c.expected, 1e-12) << c.x;
  EXPECT_EQ(zrv2_nearest_sample_parameter(nullptr, ZRV2_vector_2d(0.0, 0.0)), 0.0);
}

// While distances are read from the owners, each level of a chain adds its own signed distance and,
// transformed, its own radius change; a chain closed on itself still answers.
TEST_F(CurveClassesTest, DistanceReadFromOwnersSumsTheChainOfParents) {
  auto base = ellipse({0.0, 0.0}, {1.0, 0.0}, 3.0, 2.0);
  OffsetOwner owners[] = {{ZRV_OFFSET_LEFT, 2.0}, {ZRV_OFFSET_RIGHT, 1.0}, {ZRV_OFFSET_RIGHT, 0.5}};
  ZRV2_offset_parametric first(&owners[0], &state, ctx());
  ZRV2_offset_parametric second(&owners[1], &state, ctx());
  ZRV2_offset_parametric third(&owners[2], &state, ctx());
  first.set_offset_owner(base.get());
  second.set_offset_owner(&first);
  third.set_offset_owner(&second);
  ctx()->read_from_owner = 1;
  struct Case {
    ZRV2_geometry* offset;
    double untransformed, transformed;  // with 0.25 added to the first's radius, 0.125 to the third's
  };
  state.phase = 1;
  first.change_radius(0.25, 0);
  third.change_radius(0.125, 0);
  const Case cases[] = {{&first, -2.0, -1.75}, {&second, -1.0, -0.75}, {&third, -0.5, -0.125}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.offset->offset_distance(0), c.untransformed);
    EXPECT_DOUBLE_EQ(c.offset->offset_distance(1), c.transformed);
  }
  first.set_offset_owner(&third);  // closed on itself
  EXPECT_TRUE(std::isfinite(third.offset_distance(1)));
  ctx()->read_from_owner = 0;
  first.set_offset_owner(base.get());
}

// A curve with a curvature jump at 0: the line (t, 0) below it, the parabola (t, t^2) above it.
class CurvatureJump : public ZRV2_geometry {
 public:
  using ZRV2_geometry::ZRV2_geometry;
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int side) override {
    const bool upper = side == 0 || (side != 1 && t >= 0.0);
    if (point != nullptr) point->assign(t, upper ? t * t : 0.0);
    if (d1 != nullptr) d1->assign(1.0, upper ? 2.0 * t : 0.0);
    if (d2 != nullptr) d2->assign(0.0, upper ? 2.0 : 0.0);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 1.0;
    minimum = -1.0;
    return true;
  }
  int discontinuity_count() override { return 1; }
  void discontinuity_data(int, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                          ZRV2_vector_2d* after, int) override {
    if (parameter != nullptr) *parameter = 0.0;
    if (point != nullptr) point->assign(0.0, 0.0);
    if (before != nullptr) before->assign(1.0, 0.0);
    if (after != nullptr) after->assign(1.0, 0.0);
  }
};

// An offset's one-sided tangents at a base discontinuity are the offset curve's own on each side:
// the offset of the parabola runs 1 + 2d times as fast at its vertex, that of the line as fast.
TEST_F(CurveClassesTest, OffsetDiscontinuityTangentsFollowEachSidesCurvature) {
  CurvatureJump base(PARAMETRIC, nullptr, &state, ctx(), 1);
  struct Case {
    double d;
  };
  for (const Case& c : {Case{0.5}, Case{-0.25}, Case{0.0}}) {
    SCOPED_TRACE(c.d);
    ZRV2_offset_parametric offset(nullptr, &state, ctx());
    offset.set_offset_owner(&base);
    offset.set_offset_data(c.d, c.d < 0.0 ? ZRV_OFFSET_LEFT : ZRV_OFFSET_RIGHT);
    double at = 9.0;
    ZRV2_vector_2d p, before, after;
    offset.discontinuity_data(1, &at, &p, &before, &after, 1);
    EXPECT_EQ(at, 0.0);
    expect_near(p, 0.0, -c.d);
    expect_near(before, 1.0, 0.0);
    expect_near(after, 1.0 + 2.0 * c.d, 0.0);
    // The same as the offset's own one-sided derivatives there.
    ZRV2_vector_2d lower, upper;
    offset.evaluate(0.0, nullptr, &lower, nullptr, 1, 1);
    offset.evaluate(0.0, nullptr, &upper, nullptr, 1, 0);
    expect_near(lower, before.x, before.y);
    expect_near(upper, after.x, after.y);
  }
}

// The second-derivative kernel against central differences of the first-derivative kernel.
TEST_F(CurveClassesTest, TangentSecondDerivativesMatchFiniteDifferences) {
  const double h = 1e-5;
  auto tangent_derivatives = [&](double a, double b, double t, ZRV2_vector_2d& ta, ZRV2_vector_2d& tb) {
    auto e = ellipse({0.5, 0.0}, {0.0, 1.0}, a, b);
    ZRV2_vector_2d pa, pb;
    zrv2_ellipse_point_radius_derivatives(e.get(), t, pa, pb, &ta, &tb);
  };
  auto difference = [&](const ZRV2_vector_2d& plus, const ZRV2_vector_2d& minus) {
    return ZRV2_vector_2d((plus.x - minus.x) / (2 * h), (plus.y - minus.y) / (2 * h));
  };
  const double a = 3.0, b = 1.5;
  for (double t : {0.3, 2.0, 4.4}) {
    auto e = ellipse({0.5, 0.0}, {0.0, 1.0}, a, b);
    ZRV2_vector_2d r[5];
    ZRV2_vector_2d* out[10] = {&r[0], &r[1], &r[2], &r[3], &r[4], nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_TRUE(zrv2_ellipse_tangent_second_derivatives(e.get(), t, out));
    ZRV2_vector_2d pa, pb, ma, mb;
    tangent_derivatives(a + h, b, t, pa, pb);
    tangent_derivatives(a - h, b, t, ma, mb);
    const ZRV2_vector_2d daa = difference(pa, ma);
    const ZRV2_vector_2d dab = difference(pb, mb);  // d/da of dT/db
    tangent_derivatives(a, b + h, t, pa, pb);
    tangent_derivatives(a, b - h, t, ma, mb);
    const ZRV2_vector_2d dbb = difference(pb, mb);
    tangent_derivatives(a, b, t + h, pa, pb);
    tangent_derivatives(a, b, t - h, ma, mb);
    const ZRV2_vector_2d dat = difference(pa, ma), dbt = difference(pb, mb);
    expect_near(r[0], daa.x, daa.y, 1e-6);
    expect_near(r[1], dbb.x, dbb.y, 1e-6);
    expect_near(r[2], dab.x, dab.y, 1e-6);
    expect_near(r[3], dat.x, dat.y, 1e-6);
    expect_near(r[4], dbt.x, dbt.y, 1e-6);
  }
}

// ---- Parameter map and evaluation cache ----

TEST_F(CurveClassesTest, GapsCollapseInTheCompactParameter) {
  ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
  curve.load_from_owner();  // the curve keeps the range the owner reports
  double upper = 0.0, lower = 0.0;
  ASSERT_TRUE(curve.limits(upper, lower));
  ASSERT_EQ(upper, 10.0);
  g_map.sides = {{4.0, 6.0}};
  curve.rebuild_parameter_map();
  ZRV2_parameter_map& map = curve.parameter_map();
  ASSERT_TRUE(map.active());
  struct Case {
    double t, compact;
  };
  for (const Case& c : {Case{3.0, 3.0}, Case{5.0, 4.0}, Case{8.0, 6.0}})
    EXPECT_DOUBLE_EQ(curve.map_parameter_out(c.t), c.compact) << c.t;
  EXPECT_DOUBLE_EQ(curve.map_parameter_in(4.0), 6.0);
  EXPECT_DOUBLE_EQ(curve.map_parameter_in(6.0), 8.0);
  EXPECT_DOUBLE_EQ(curve.normalise_parameter(5.0), 4.0);
  double start = 0.0, end = 0.0;
  EXPECT_TRUE(map.find_gap(5.0, &start, &end, nullptr));
  EXPECT_EQ(start, 4.0);
  EXPECT_EQ(end, 6.0);
  EXPECT_FALSE(map.find_gap(4.0 + curve.parameter_tolerance() / 2, nullptr, nullptr, nullptr));

  // Side data are asked of the owner once and kept.
  ZRV2_vector_2d p;
  ASSERT_TRUE(map.discontinuity_side_data(0, 1, 1, &p, nullptr, nullptr));
  ASSERT_TRUE(map.discontinuity_side_data(0, 1, 1, &p, nullptr, nullptr));
  expect_near(p, 1.0, 1.0);
  EXPECT_EQ(g_map.point_calls, 1);
  EXPECT_FALSE(map.discontinuity_side_data(0, 2, 0, &p, nullptr, nullptr));  // no second gap

  // A copy maps as the identity until rebuilt.
  ZRV2_parametric copy(curve);
  EXPECT_DOUBLE_EQ(copy.map_parameter_out(8.0), 8.0);
  copy.rebuild_parameter_map();
  EXPECT_DOUBLE_EQ(copy.map_parameter_out(8.0), 6.0);
}

// The point of the gap found at t is its owner's side-0 point (the owner writes (id, side)): the
// gap's own, also when an enabled minimum extension hides the gaps below its start.
TEST_F(CurveClassesTest, AFoundGapReportsItsOwnPoint) {
  ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
  curve.load_from_owner();
  g_map.sides = {{2.0, 3.0}, {5.0, 6.0}, {7.0, 8.0}};
  curve.rebuild_parameter_map();
  struct Case {
    double t;
    double id;
  };
  const Case cases[] = {{2.5, 1.0}, {5.5, 2.0}, {7.5, 3.0}};
  const auto check = [&](const char* what) {
    for (const Case& k : cases) {
      if (curve.discontinuity_count() < 3 && k.id == 1.0) continue;  // hidden by the extension
      ZRV2_vector_2d p(-1.0, -1.0);
      double start = 0.0, end = 0.0;
      ASSERT_TRUE(curve.parameter_map().find_gap(k.t, &start, &end, &p)) << what << " " << k.t;
      EXPECT_EQ(p.x, k.id) << what << " " << k.t;
      EXPECT_EQ(p.y, 0.0) << what << " " << k.t;
    }
  };
  check("all gaps");
  auto* low = new ZRV2_end_extension(&curve, ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_TYPE_LINEAR,
                                     ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  low->set_parameters(4.0, -1.0);
  curve.set_min_end_extension(low);
  curve.rebuild_parameter_map();
  ASSERT_EQ(curve.discontinuity_count(), 2);
  check("within the extension");
  // A gap the extension hides is found, but the curve reports no point for it.
  ZRV2_vector_2d p(-1.0, -1.0);
  ASSERT_TRUE(curve.parameter_map().find_gap(2.5, nullptr, nullptr, &p));
  EXPECT_EQ(p.x, -1.0);
}

TEST_F(CurveClassesTest, GapsMergeSnapToDefinedEndsAndWrapOverTheSeam) {
  ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
  curve.load_from_owner();
  g_map.sides = {{2.0, 5.0}, {4.0, 6.0}};
  curve.rebuild_parameter_map();
  ASSERT_EQ(curve.parameter_map().gaps().size(), 1u);
  const ZRV2_parameter_gap& merged = curve.parameter_map().gaps()[0];
  EXPECT_EQ(merged.start, 2.0);
  EXPECT_EQ(merged.end, 6.0);
  EXPECT_EQ(merged.id[0], 1);
  EXPECT_EQ(merged.id[1], 2);

  g_map.sides = {{0.0, 2.0}};
  curve.rebuild_parameter_map();
  EXPECT_DOUBLE_EQ(curve.normalise_parameter(1.0), 2.0);
  g_map.sides = {{9.0, 10.0}};
  curve.rebuild_parameter_map();
  EXPECT_DOUBLE_EQ(curve.normalise_parameter(9.5), 9.0);
  // A corner (equal sides) is a gap of zero length: counted, but every mapping is the identity.
  g_map.sides = {{3.0, 3.0}};
  curve.rebuild_parameter_map();
  EXPECT_FALSE(curve.parameter_map().active());
  EXPECT_EQ(curve.parameter_map().discontinuity_count(0), 1);
  EXPECT_DOUBLE_EQ(curve.map_parameter_out(7.0), 7.0);

  // A closed curve on [0, 1) with a gap across the seam: compact period 0.8.
  g_map.bounded = 0;
  g_map.maximum = 1.0;
  g_map.sides = {{0.9, 0.1}};
  curve.load_from_owner();  // the closed range is read with the map
  ASSERT_EQ(curve.parameter_map().gaps().size(), 1u);
  EXPECT_NEAR(curve.parameter_map().gaps()[0].start, -0.1, 1e-12);
  EXPECT_NEAR(curve.parameter_map().gaps()[0].end, 0.1, 1e-12);
  EXPECT_NEAR(curve.map_parameter_out(0.5), 0.3, 1e-12);
  EXPECT_NEAR(curve.map_parameter_out(1.5), 1.1, 1e-12);
  EXPECT_NEAR(curve.map_parameter_in(1.1), 1.5, 1e-12);
}

// A closed curve's owner may list its discontinuities from any point of the period: a list that runs
// once past the seam is turned to start at its lowest, any other disorder is sorted. Either way the
// gaps ascend with their own ids, and the compact parameter removes exactly the gaps below it.
TEST_F(CurveClassesTest, ClosedCurveDiscontinuitiesAreOrderedBeforeTheyMerge) {
  struct Case {
    std::vector<std::pair<double, double>> sides;
    std::vector<double> starts;
    std::vector<int> ids;
    double compact_of_0_6;
  };
  const Case cases[] = {
      {{{0.7, 0.75}, {0.8, 0.85}, {0.1, 0.15}}, {0.1, 0.7, 0.8}, {3, 1, 2}, 0.55},
      {{{0.5, 0.55}, {0.2, 0.25}, {0.8, 0.85}, {0.1, 0.15}}, {0.1, 0.2, 0.5, 0.8}, {4, 2, 1, 3}, 0.45},
  };
  g_map.bounded = 0;
  g_map.maximum = 1.0;
  for (const Case& c : cases) {
    ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
    g_map.sides = c.sides;
    curve.load_from_owner();
    const auto& gaps = curve.parameter_map().gaps();
    ASSERT_EQ(gaps.size(), c.starts.size());
    for (size_t i = 0; i < gaps.size(); ++i) {
      EXPECT_NEAR(gaps[i].start, c.starts[i], 1e-12) << i;
      EXPECT_EQ(gaps[i].id[0], c.ids[i]) << i;
      EXPECT_EQ(gaps[i].id[1], c.ids[i]) << i;
    }
    EXPECT_NEAR(curve.map_parameter_out(0.6), c.compact_of_0_6, 1e-12);
    EXPECT_NEAR(curve.map_parameter_in(c.compact_of_0_6), 0.6, 1e-12);
    // Over one period the compact parameter never falls, wherever the curve seats its seam.
    for (int i = 1; i < 100; ++i)
      EXPECT_GE(curve.map_parameter_out(0.01 * i) + 1e-12, curve.map_parameter_out(0.01 * (i - 1))) << 0.01 * i;
  }
  g_map = MapOwner();
}

// Gaps at 1-2, 4-6 and 8-9 on [0, 10]; records starting at 3 and 7 leave only the middle gap inside
// the extension range, and that range is kept until the next rebuild.
TEST_F(CurveClassesTest, ExtensionRangeLeavesTheInnerGaps) {
  ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
  g_map.sides = {{1.0, 2.0}, {4.0, 6.0}, {8.0, 9.0}};
  curve.rebuild_parameter_map();
  ZRV2_parameter_map& map = curve.parameter_map();
  EXPECT_EQ(map.discontinuity_count(1), 3);  // no records: every gap
  curve.rebuild_parameter_map();
  auto make = [&](int end, double start, double finish) {
    auto* r = new ZRV2_end_extension(&curve, end, ZRV_PARA_EXT_TYPE_LINEAR, ZRV_PARA_EXT_START_TYPE_FIXED,
                                     ZRV_PARA_EXT_END_TYPE_FIXED);
    r->set_parameters(start, finish);
    return r;
  };
  curve.set_min_end_extension(make(ZRV_PARA_EXT_END_MIN, 3.0, -1.0));
  curve.set_max_end_extension(make(ZRV_PARA_EXT_END_MAX, 7.0, 11.0));
  struct Case {
    int within, n, side;
    double parameter;
  };
  EXPECT_EQ(map.discontinuity_count(0), 3);
  EXPECT_EQ(map.discontinuity_count(1), 1);
  for (const Case& c : {Case{1, 1, 0, 4.0}, Case{1, 1, 1, 6.0}, Case{0, 1, 0, 1.0}, Case{0, 3, 1, 9.0}})
    EXPECT_EQ(map.discontinuity_parameter(c.within, c.n, c.side), c.parameter) << c.within << " " << c.n;
  int index = 1;
  map.shift_index(index, 1);
  EXPECT_EQ(index, 2);
  // A start moved past the first gap is not seen until the map is rebuilt.
  curve.min_end_extension()->set_parameters(0.5, -1.0);
  EXPECT_EQ(map.discontinuity_count(1), 1);
  curve.rebuild_parameter_map();
  EXPECT_EQ(map.discontinuity_count(1), 2);
  EXPECT_EQ(map.discontinuity_parameter(1, 1, 0), 1.0);
}

TEST_F(CurveClassesTest, EvaluationCacheKeepsThreeInteriorEntriesAndTheLimits) {
  ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
  curve.load_from_owner();  // the limit entries sit at the owner's range
  EXPECT_FALSE(curve.has_evaluation_cache());
  curve.resume_evaluation_cache();
  ASSERT_TRUE(curve.has_evaluation_cache());
  ZRV2_evaluation_cache& cache = curve.evaluation_cache();
  const ZRV2_vector_2d at_min(1.0, 1.0);
  cache.store(0.0, &at_min, nullptr, nullptr);
  for (double t : {0.5, 0.6, 0.7, 0.8}) {
    const ZRV2_vector_2d p(t, 0.0);
    cache.store(t, &p, &p, nullptr);
  }
  unsigned char held[3] = {9, 9, 9};
  EXPECT_FALSE(cache.lookup(0.5, nullptr, nullptr, nullptr, nullptr, held));
  EXPECT_EQ(held[0], 0);
  ZRV2_vector_2d p, d2(7.0, 7.0);
  for (double t : {0.6, 0.7, 0.8}) {
    ASSERT_TRUE(cache.lookup(t, nullptr, &p, nullptr, &d2, held)) << t;
    expect_near(p, t, 0.0);
    EXPECT_EQ(held[1], 1);
    EXPECT_EQ(held[2], 0);
  }
  expect_near(d2, 7.0, 7.0);  // not held: left alone
  ASSERT_TRUE(cache.lookup(0.0, nullptr, &p, nullptr, nullptr, held));
  expect_near(p, 1.0, 1.0);
  curve.clear_evaluation_cache();
  EXPECT_FALSE(cache.lookup(0.0, nullptr, &p, nullptr, nullptr, held));
  EXPECT_TRUE(curve.has_evaluation_cache());
  curve.suspend_evaluation_cache();
  EXPECT_FALSE(curve.has_evaluation_cache());
}

// ---- Copy of a parametric curve ----

TEST_F(CurveClassesTest, CopyFollowsTheShapeButNotTheMoveOfItsSource) {
  auto source = ellipse({1.0, 0.0}, {1.0, 0.0}, 2.0, 1.0);
  // The copy sits a quarter turn (clockwise: c = 0, s = 1) about the origin, then 5 to the right.
  ZRV2_copy_parametric copy(source.get(), ZRV2_transform_2d(0.0, 0.0, 0.0, 1.0, ZRV2_vector_2d(5.0, 0.0)), &state,
                            ctx());
  EXPECT_EQ(copy.kind(), ELLIPSE);
  EXPECT_EQ(copy.original_curve(), source.get());
  ZRV2_vector_2d p, d1;
  copy.evaluate(0.0, &p, &d1, nullptr, 1, 2);  // source point (3, 0), derivative (0, 1)
  expect_near(p, 5.0, -3.0);
  expect_near(d1, 1.0, 0.0);

  // A rigid move of the source leaves the copy where it was.
  state.phase = 1;
  source->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 0.6, 0.8, ZRV2_vector_2d(-2.0, 7.0)), 0);
  copy.evaluate(0.0, &p, &d1, nullptr, 1, 2);
  expect_near(p, 5.0, -3.0, 1e-12);
  expect_near(d1, 1.0, 0.0, 1e-12);
  // A change of its shape reaches the copy.
  source->set_major_radius(4.0, 0);
  copy.evaluate(0.0, &p, nullptr, nullptr, 1, 2);
  expect_near(p, 5.0, -5.0, 1e-12);
  // The copy's own move applies on top when the placed geometry is asked for.
  copy.set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.0, 1.0)), 0);
  copy.evaluate(0.0, &p, nullptr, nullptr, 1, 2);
  expect_near(p, 5.0, -4.0, 1e-12);
  copy.evaluate(0.0, &p, nullptr, nullptr, 0, 2);
  expect_near(p, 5.0, -5.0, 1e-12);

  // The third derivative is the source's, turned with the copy.
  ZRV2_vector_2d third, source_third;
  source->third_derivative_estimate(0.3, source_third);
  copy.third_derivative_estimate(0.3, third);
  ZRV2_transform_2d carried;
  copy.compute_copy_transform(carried, 1);
  expect_near(third, carried.c * source_third.x + carried.s * source_third.y,
              carried.c * source_third.y - carried.s * source_third.x, 1e-12);

  // A copy whose reference direction is (0, 1) over a source direction (1, 0): the rotation pair is
  // sin -1, cos 0, which turns (1, 0) into (0, 1).
  auto upright = ellipse({0.0, 0.0}, {1.0, 0.0}, 2.0, 1.0);
  ZRV2_copy_parametric turned(upright.get(), ZRV2_transform_2d(0.0, 0.0, 0.0, -1.0, ZRV2_vector_2d(0.0, 0.0)), &state,
                              ctx());
  ZRV2_transform_2d pair;
  EXPECT_EQ(turned.compute_copy_transform(pair, 0), 2);
  EXPECT_NEAR(pair.c, 0.0, 1e-12);
  EXPECT_NEAR(pair.s, -1.0, 1e-12);
  ZRV2_vector_2d along;
  expect_near(turned.reference_direction(along, 0), 0.0, 1.0, 1e-12);  // the source's (1, 0) turned

  // A copy of the copy is still an ellipse with the ellipse's tolerance.
  ZRV2_copy_parametric second(&copy, ZRV2_transform_2d(), &state, ctx());
  EXPECT_EQ(second.kind(), ELLIPSE);
  EXPECT_EQ(second.original_curve(), source.get());
  EXPECT_EQ(second.parameter_tolerance(), source->parameter_tolerance());
}

// Node code asks the kind through the geometry base: a copy answers there what its chain's original
// is, as it stands now, while its own kind field stays PARAMETRIC; a plain geometry made from the
// copy's data is no copy and answers that field.
TEST_F(CurveClassesTest, CopyAnswersItsOriginalsKindThroughTheBase) {
  auto source = ellipse({1.0, 0.0}, {1.0, 0.0}, 2.0, 1.0);
  ZRV2_copy_parametric copy(source.get(), ZRV2_transform_2d(), &state, ctx());
  ZRV2_copy_parametric second(&copy, ZRV2_transform_2d(), &state, ctx());
  const ZRV2_geometry_base& asked = second;
  EXPECT_EQ(asked.kind(), ELLIPSE);
  EXPECT_EQ(asked.kind_field(), PARAMETRIC);
  copy.set_copied_curve(nullptr);
  EXPECT_EQ(asked.kind(), PARAMETRIC);
  copy.set_copied_curve(source.get());
  EXPECT_EQ(asked.kind(), ELLIPSE);
  auto plain = ZRV2_geometry::construct_copy(second);
  EXPECT_FALSE(plain->is_copy_parametric());
  EXPECT_EQ(plain->kind(), PARAMETRIC);
}

// The position record n of a copy is the source's record carried by the copy transform of the
// solve phase that record belongs to (2 for record 2, 7 for record 3, else 1); the phase is the
// caller's again afterwards.
TEST_F(CurveClassesTest, CopyPositionRecordsTakeTheMoveOfTheirPhase) {
  auto source = ellipse({1.0, 0.0}, {1.0, 0.0}, 2.0, 1.0);
  ZRV2_copy_parametric copy(source.get(), ZRV2_transform_2d(), &state, ctx());
  struct Case {
    int record, phase;
    double dy;
  };
  const Case cases[] = {{1, 1, 1.0}, {2, 2, 3.0}, {3, 7, 5.0}};
  for (const Case& c : cases) {
    state.phase = c.phase;
    copy.set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.0, c.dy)), 0);
  }
  state.phase = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ZRV2_position_record record;
    copy.position_record(record, c.record);
    expect_near(record.point, 1.0, c.dy, 1e-12);
    EXPECT_EQ(state.phase, 4);
  }
}

TEST_F(CurveClassesTest, OwnersCopyReportsOnlyAChangedPlacement) {
  int source_token = 0;
  ZRV2_ellipse source(&source_token, &state, ctx());
  ZRV2_copy_parametric copy(&owner_token, &state, ctx());
  copy.set_copied_curve(&source);
  copy.load_from_owner();
  EXPECT_FALSE(copy.improper());
  state.phase = 1;
  copy.output_copy_transform();
  EXPECT_EQ(g_copy_updates, 0);  // placed as loaded: nothing to tell
  copy.set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.0, 2.0)), 0);
  copy.output_copy_transform();
  EXPECT_EQ(g_copy_updates, 1);

  // A reflecting matrix is kept as given and applied to the source as currently placed.
  g_copy_matrix[0] = -1.0;
  copy.load_from_owner();
  EXPECT_TRUE(copy.improper());
  state.phase = 0;
  ZRV2_vector_2d p;
  copy.evaluate(0.0, &p, nullptr, nullptr, 0, 2);  // the source point (2, 0) reflected
  expect_near(p, -2.0, 0.0);
}

// ---- Kit copies (proxies) of curves ----

// A proxy of an offset curve is that offset: it evaluates the base's shape carried by the copied
// offset's distance, answers its side, limits and period, and adds only its own records on top. The
// snapshot that restores an offset from its proxy (move_to_identical) then gives the distance back.
// Before, such a proxy evaluated to zero, had no limits and a distance of 0.
TEST_F(CurveClassesTest, ProxyOfAnOffsetIsThatOffsetMovedByItsOwnRecords) {
  auto circle = ellipse({0.0, 0.0}, {1.0, 0.0}, 1.0, 1.0);
  OffsetOwner owner;
  auto made = offset_over(circle.get(), owner, 0.5);
  ZRV2_offset_ellipse& offset = *made;
  auto copy = ZRV2_copy_geometry::construct_copy_of(offset);
  EXPECT_EQ(copy->offset_side(), ZRV_OFFSET_OUTSIDE);
  EXPECT_DOUBLE_EQ(copy->offset_distance(1), 0.5);
  double hi = 0.0, lo = 1.0, target_hi = 0.0, target_lo = 1.0;
  EXPECT_EQ(copy->limits(hi, lo), offset.limits(target_hi, target_lo));
  EXPECT_DOUBLE_EQ(hi, target_hi);
  EXPECT_DOUBLE_EQ(lo, target_lo);
  EXPECT_DOUBLE_EQ(copy->period(), offset.period());
  ZRV2_vector_2d p, d1;
  copy->evaluate(0.0, &p, &d1, nullptr, 1, 2);
  expect_near(p, 1.5, 0.0);
  expect_near(d1, 0.0, 1.5, 1e-9);

  // In a phase the copy's own move and radius change place it; the copied offset stays where it is.
  state.phase = 1;
  copy->set_current_transform(ZRV2_transform_2d(0.25, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.0, 1.0)), 0);
  EXPECT_DOUBLE_EQ(copy->offset_distance(1), 0.75);
  copy->evaluate(0.0, &p, nullptr, nullptr, 1, 2);
  expect_near(p, 1.75, 1.0);
  expect_near(copy->offset_point(p, 0.0, 1), 0.75, 0.0);
  offset.evaluate(0.0, &p, nullptr, nullptr, 1, 2);
  expect_near(p, 1.5, 0.0);

  // The offset moved elsewhere comes back to the copy's distance.
  offset.move_offset_to(2.0, 0);
  offset.move_to_identical(copy.get());
  EXPECT_DOUBLE_EQ(offset.offset_distance(1), 0.75);
}

// A proxy of an application curve or of a copy of a curve: the copied curve's corners (mapped by the
// proxy's move), direction and chain root. Before, the corner data was left unwritten and the chain
// root was the proxy itself.
TEST_F(CurveClassesTest, ProxyOfAParametricCurveAnswersItsCornersDirectionAndRoot) {
  g_map.sides = {{0.4, 0.4}};
  ZRV2_parametric curve(PARAMETRIC, &owner_token, &state, ctx(), 0);
  curve.load_from_owner();
  g_quadratic = true;
  auto copy = ZRV2_copy_geometry::construct_copy_of(curve);
  ASSERT_EQ(copy->discontinuity_count(), 1);
  double at = -1.0, target_at = -2.0;
  ZRV2_vector_2d p, q, before, after;
  curve.discontinuity_data(0, &target_at, &q, nullptr, nullptr, 1);
  copy->discontinuity_data(0, &at, &p, &before, &after, 1);
  EXPECT_DOUBLE_EQ(at, target_at);
  expect_near(p, q.x, q.y);
  state.phase = 1;
  copy->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(3.0, 0.0)), 0);
  copy->discontinuity_data(0, nullptr, &p, nullptr, nullptr, 1);
  expect_near(p, q.x + 3.0, q.y);
  copy->evaluate(0.0, &p, nullptr, nullptr, 1, 2);
  expect_near(p, 4.0, 1.0);  // P(0) = (1, 1) moved by the copy's translation
  state.phase = 0;

  auto source = ellipse({1.0, 0.0}, {1.0, 0.0}, 2.0, 1.0);
  ZRV2_copy_parametric first(source.get(), ZRV2_transform_2d(), &state, ctx());
  auto proxy = ZRV2_copy_geometry::construct_copy_of(first);
  EXPECT_EQ(proxy->original_curve(), source.get());
  EXPECT_EQ(proxy->copied_curve(), source.get());
  EXPECT_EQ(proxy->parameter_tolerance(), source->parameter_tolerance());
}

TEST(CurveIntegerUtilities, CappedCountAndMinimum) {
  struct Case {
    int limit, n, expected;
  };
  for (const Case& c : {Case{0, 5, 2}, Case{0, 1, 1}, Case{3, 0, 3}, Case{3, -1, -1}, Case{3, 3, 3}})
    EXPECT_EQ(zrv2_capped_count(c.limit, c.n), c.expected) << c.limit << " " << c.n;
  EXPECT_EQ(zrv2_min_int(-2, 1), -2);
}

}  // namespace
