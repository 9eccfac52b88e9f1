// What a dimension node measures and demands between points, lines and circles: residuals by kind,
// the sign rules of a distance, directed distances, target values and the measuring point.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node.h"
#include "evaluate/repartition.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/d_node_geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using nodes_test::DNodeGeometryTest;
using V = ZRV2_vector_2d;

constexpr double kPi = 3.141592653589793;
constexpr double kUntouched = -12345.0;

using DNodeMeasureTest = DNodeGeometryTest;

TEST_F(DNodeMeasureTest, ResidualsOfKitConstraintsByKind) {
  const double s = std::sin(0.3), c = std::cos(0.3);
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(1, 1, c, s);
  ZRV2_g_node* back = line(0, 2, -1, 0);  // anti-parallel to l1
  ZRV2_g_node* c1 = circle(0, 0, 2);
  ZRV2_g_node* c2 = circle(3, 4, 5);
  struct Case {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    int kind;
    double residual;
  };
  const std::vector<Case> cases = {
      {l1, l2, PARALLEL, s},          {l1, back, PARALLEL, 0.0}, {l1, l2, PERPENDICULAR, c},
      {l1, back, PERPENDICULAR, 1.0}, {c1, c2, CONCENTRIC, 5.0}, {c1, c2, EQUAL_RADIUS, 3.0},
      {c2, c1, EQUAL_RADIUS, 3.0},    {l1, l2, ANGLE, 0.3},      {l2, l1, ANGLE, 2.0 * kPi - 0.3},
  };
  for (const Case& k : cases) {
    ZRV2_d_node* d = kit(k.a, k.b, k.kind);
    double r = kUntouched;
    EXPECT_EQ(d->constraint_error(&r, 1, 1, 0), 1) << k.kind;
    EXPECT_NEAR(r, k.residual, 1e-12) << k.kind;
    d->erase();
  }
}

TEST_F(DNodeMeasureTest, IdentityCoincidenceIsZeroOrTwiceTheResolution) {
  ZRV2_g_node* p = point(1, 1);
  ZRV2_g_node* same = point(1, 1);
  ZRV2_g_node* far = point(40, -7);
  ZRV2_g_node* near = point(1, 1 + 10 * lin());
  for (ZRV2_g_node* other : {same, far, near}) {
    ZRV2_d_node* d = kit(p, other, COINCIDENT);
    ASSERT_TRUE(d->test_flag(ZRV2_d_node::kIdentity));
    double r = kUntouched;
    EXPECT_EQ(d->constraint_error(&r, 1, 1, 0), 1);
    EXPECT_DOUBLE_EQ(r, other == same ? 0.0 : 2.0 * lin());
    d->erase();
  }
}

TEST_F(DNodeMeasureTest, KindsWithoutResidualWriteNothing) {
  ZRV2_g_node* c1 = circle(0, 0, 2);
  ZRV2_g_node* c2 = circle(1, 0, 2);
  // Value kinds succeed without a residual; kinds the residual does not handle fail.
  struct Case {
    int kind;
    int answer;
  };
  for (const Case& k : {Case{PATTERN_VALUE, 1}, Case{PATT2D_VALUE_1, 1}, Case{PATT2D_VALUE_2, 1},
                        Case{SET_SCALE_FACTOR, 1}, Case{MIDPOINT, 0}, Case{IDENTICAL, 0}, Case{SYMMETRIC, 0}}) {
    ZRV2_d_node* d = kit(c1, c2, k.kind);
    double r = kUntouched;
    EXPECT_EQ(d->constraint_error(&r, 1, 1, 0), k.answer) << k.kind;
    EXPECT_EQ(r, kUntouched) << k.kind;
    d->erase();
  }
  // A kind code above 60 answers 1 unwritten.
  ZRV2_d_node* d = kit(c1, c2, DISTANCE);
  d->kind = 61;
  double r = kUntouched;
  EXPECT_EQ(d->constraint_error(&r, 1, 1, 0), 1);
  EXPECT_EQ(r, kUntouched);
}

TEST_F(DNodeMeasureTest, DistanceBetweenPointsAndItsReversedSign) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 7.0);
  EXPECT_DOUBLE_EQ(d->required_value(), 7.0);
  double v = 0.0;
  ASSERT_EQ(d->measure_value(&v), 1);
  EXPECT_NEAR(v, 5.0, 1e-12);
  ASSERT_EQ(d->constraint_error(&v, 1, 1, 0), 1);
  EXPECT_NEAR(v, 5.0, 1e-12);
  // Measured from the other end: the residual between two points is negated, with or without the
  // sign decision.
  d->dimension_data()->set_flag(ZRV2_dimension_data::kNegated);
  for (int b_flag : {0, 1}) {
    ASSERT_EQ(d->constraint_error(&v, 1, b_flag, 0), 1);
    EXPECT_NEAR(v, -5.0, 1e-12) << b_flag;
  }
}

TEST_F(DNodeMeasureTest, PointLineDistanceIsNegatedOnTheWrongHalfSpace) {
  ZRV2_g_node* p = point(2, 3);
  ZRV2_g_node* l = line(0, 0, 1, 0);
  ZRV2_d_node* d = owned(p, l, ZRV_DISTANCE, DISTANCE, 3.0);
  ZRV2_dimension_data* data = d->dimension_data();
  double v = 0.0;
  // Each half space once: one agrees with where the point lies, the other does not.
  std::vector<double> signed_values;
  for (int side : {ZRV_HALF_SPACE_LEFT, ZRV_HALF_SPACE_RIGHT}) {
    data->set_alignment_attribute(side, 1, 2);
    ASSERT_EQ(d->constraint_error(&v, 1, 1, 0), 1);
    signed_values.push_back(v);
    // Without the sign decision the distance stays a magnitude.
    ASSERT_EQ(d->constraint_error(&v, 1, 0, 0), 1);
    EXPECT_NEAR(v, 3.0, 1e-12);
  }
  EXPECT_NEAR(std::fabs(signed_values[0]), 3.0, 1e-12);
  EXPECT_NEAR(signed_values[0], -signed_values[1], 1e-12);
  // An unset half space is never violated.
  data->set_alignment_attribute(0, 1, 2);
  ASSERT_EQ(d->constraint_error(&v, 1, 1, 0), 1);
  EXPECT_NEAR(v, 3.0, 1e-12);
}

// The demanded value of a distance between two offsets of one root is negated unless its half
// space is 1 (the side where the second offset is the larger).
TEST_F(DNodeMeasureTest, OffsetPairDemandsANegatedValueOffHalfSpaceOne) {
  ZRV2_d_node* d = owned(point(0, 0), point(3, 4), ZRV_DISTANCE, DISTANCE, 3.0);
  d->d_flags |= ZRV2_d_node::kOffsetPair;
  struct Case {
    int half_space;
    double required;
  };
  for (const Case& k : {Case{0, -3.0}, Case{1, 3.0}, Case{2, -3.0}}) {
    d->dimension_data()->set_alignment_attribute(k.half_space, 1, 2);
    EXPECT_DOUBLE_EQ(d->required_value(), k.required) << k.half_space;
  }
  d->d_flags &= ~ZRV2_d_node::kOffsetPair;
  EXPECT_DOUBLE_EQ(d->required_value(), 3.0);
}

// The sign of a distance with a circle end. With explicit sign bits the residual keeps the sign of
// the measurement. With an implicit code that differs from the one the current positions give,
// the magnitude is negated once for each end whose sign disagrees, an end that is no circle always
// counting as disagreeing: here the second end is a point, so the sign flips exactly when the
// circle's own sign agrees.
TEST_F(DNodeMeasureTest, CircleDistanceSignFollowsTheImplicitAlignmentCode) {
  ZRV2_g_node* c = circle(0, 0, 2);
  ZRV2_g_node* p = point(5, 0);
  ZRV2_d_node* d = owned(c, p, ZRV_DISTANCE, DISTANCE, 3.0);
  ZRV2_geometry* const a = c->geometry_object();
  const int current = a->circle_alignment_code(p->geometry_object(), d->dimension_data());
  int c1 = 0, c2 = 0, c3 = 0;
  zrv2_decode_alignment_signs(current, c1, c2, c3);
  ASSERT_NE(c1, 0);
  struct Case {
    const char* name;
    int code;
    double sign;  // of the residual against the magnitude of the plain measurement
  };
  const Case cases[] = {
      {"no stored code", 0, 1.0},
      {"the current code", current, 1.0},
      {"the circle's sign agrees, another differs", zrv2_encode_alignment_signs(0, c1, -c2, c3), -1.0},
      {"the circle's sign disagrees", zrv2_encode_alignment_signs(0, -c1, c2, c3), 1.0},
      {"explicit bits keep the measured sign", zrv2_encode_alignment_signs(1, -c1, c2, c3), 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    d->alignment = k.code;
    double plain = 0.0, decided = 0.0;
    ASSERT_EQ(d->constraint_error(&plain, 1, 0, 0), 1);
    ASSERT_EQ(d->constraint_error(&decided, 1, 1, 0), 1);
    ASSERT_GT(std::fabs(plain), 0.0);
    if (k.sign == 0.0) EXPECT_DOUBLE_EQ(decided, plain);
    else EXPECT_DOUBLE_EQ(decided, k.sign * std::fabs(plain));
  }
}

TEST_F(DNodeMeasureTest, DirectedDistancesMeasureAlongTheirDirection) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_g_node* vertical = line(10, 10, 0, 1);
  ZRV2_g_node* not_a_line = point(9, 9);
  struct Case {
    int directed;
    ZRV2_g_node* reference;
    int kind;      // what distance_reference answers
    double value;  // measured along the direction
  };
  const std::vector<Case> cases = {
      {ZRV_FIXED_DIRECTION, nullptr, ZRV_FIXED_DIRECTION, 3.0},
      // (0, 1) turned by a quarter turn is (1, 0).
      {ZRV_PERPENDICULAR_TO_LINE, vertical, ZRV_PERPENDICULAR_TO_LINE, 3.0},
      {ZRV_PARALLEL_TO_LINE, vertical, ZRV_PARALLEL_TO_LINE, 4.0},
      // A reference that is no line counts as undirected: the plain distance.
      {ZRV_PERPENDICULAR_TO_LINE, not_a_line, ZRV_NOT_DIRECTED, 5.0},
  };
  for (const Case& k : cases) {
    ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 1.0, [&](zrv_test::FakeDimension& f) {
      f.directed_kind = k.directed;
      f.direction_line = k.reference;
    });
    V direction;
    ZRV2_g_node* reference = nullptr;
    EXPECT_EQ(d->distance_reference(&direction, &reference), k.kind) << k.directed;
    EXPECT_EQ(reference, k.kind >= ZRV_PERPENDICULAR_TO_LINE ? k.reference : nullptr);
    // The answer is kept as the data's record.
    ASSERT_NE(d->dimension_data()->direction_record(), nullptr);
    EXPECT_EQ(d->dimension_data()->direction_record()->kind, k.kind);
    double v = 0.0;
    ASSERT_EQ(d->measure_value(&v), 1) << k.directed;
    EXPECT_NEAR(v, k.value, 1e-12) << k.directed;
    ASSERT_EQ(d->constraint_error(&v, 1, 1, 0), 1) << k.directed;
    EXPECT_NEAR(v, k.value, 1e-12) << k.directed;
    d->erase();
  }
  // Only a DISTANCE has a reference.
  EXPECT_EQ(kit(a, b, COINCIDENT)->distance_reference(nullptr, nullptr), ZRV_NOT_DIRECTED);
}

// The geometry a constraint ties into one partition: its two ends, the line a distance is measured
// along or across (not a fixed direction), and the variable that carries its value.
TEST_F(DNodeMeasureTest, PartitionCollectionTakesTheReferenceLineAndTheVariable) {
  struct Recorder : ZRV2_partition_collector {
    void add_geometry(ZRV2_g_node* node) override {
      if (node != nullptr) geometry.push_back(node);
    }
    void add_value_node(ZRV2_v_node*) override {}
    void add_parameter_node(ZRV2_p_node*) override {}
    std::vector<ZRV2_g_node*> geometry;
  };
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_g_node* reference = line(10, 10, 0, 1);
  struct Case {
    int directed;
    bool takes_reference;
  } cases[] = {{ZRV_NOT_DIRECTED, false},
               {ZRV_FIXED_DIRECTION, false},
               {ZRV_PERPENDICULAR_TO_LINE, true},
               {ZRV_PARALLEL_TO_LINE, true}};
  for (const Case& k : cases) {
    ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 1.0, [&](zrv_test::FakeDimension& f) {
      f.directed_kind = k.directed;
      f.direction_line = reference;
    });
    Recorder recorder;
    d->collect_partition_nodes(&recorder);
    std::vector<ZRV2_g_node*> expected = {a, b};
    if (k.takes_reference) expected.push_back(reference);
    EXPECT_EQ(recorder.geometry, expected) << k.directed;
    d->erase();
  }
  ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 1.0);
  ZRV2_g_node* variable = new ZRV2_variable_g_node(nullptr, &list, nullptr, &dimension_system.counts, ctx());
  auto* link = new ZRV2_h_node(d, variable);
  d->variable_link = link;
  Recorder recorder;
  d->collect_partition_nodes(&recorder);
  EXPECT_EQ(recorder.geometry, (std::vector<ZRV2_g_node*>{a, b, variable}));
  d->variable_link = nullptr;
  link->erase();
  d->collect_partition_nodes(nullptr);  // no collector: nothing to do, no crash
}

TEST_F(DNodeMeasureTest, TargetValuesOfAngularKinds) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 1, 1, 0);
  struct Case {
    int kind;
    int alignment;
    double target;
  };
  for (const Case& k : {Case{PARALLEL, 1, 0.0}, Case{PARALLEL, 2, kPi}, Case{PERPENDICULAR, 1, kPi / 2},
                        Case{PERPENDICULAR, 3, -kPi / 2}}) {
    ZRV2_d_node* d = kit(l1, l2, k.kind);
    d->alignment = k.alignment;
    int measured = -1;
    double target = kUntouched;
    EXPECT_EQ(d->target_value(&measured, &target), 1);
    EXPECT_EQ(measured, ANGLE);
    EXPECT_DOUBLE_EQ(target, k.target);
    d->erase();
  }
}

TEST_F(DNodeMeasureTest, MeasurementPointIsTheClosestPointOfTheEnd) {
  ZRV2_g_node* p = point(5, 0);
  ZRV2_g_node* c = circle(0, 0, 2);
  ZRV2_g_node* stranger = point(1, 1);
  ZRV2_d_node* d = kit(p, c, DISTANCE);
  V at(kUntouched, kUntouched);
  d->measurement_point_on(c, &at, 1);
  EXPECT_NEAR(at.x, 2.0, 1e-12);
  EXPECT_NEAR(at.y, 0.0, 1e-12);
  d->measurement_point_on(p, &at, 0);
  EXPECT_NEAR(at.x, 5.0, 1e-12);
  // A g_node that is no end leaves the output alone.
  V untouched(kUntouched, kUntouched);
  d->measurement_point_on(stranger, &untouched, 0);
  EXPECT_EQ(untouched.x, kUntouched);
}

TEST_F(DNodeMeasureTest, DirectedMeasurementPointLiesAcrossTheDirection) {
  // Measured along (1, 0) from the point: the circle's point closest to the vertical line through
  // the point (the extreme along the direction), not its closest point.
  ZRV2_g_node* p = point(5, 3);
  ZRV2_g_node* c = circle(0, 0, 2);
  ZRV2_d_node* d = owned(p, c, ZRV_DISTANCE, DISTANCE, 3.0,
                         [](zrv_test::FakeDimension& f) { f.directed_kind = ZRV_FIXED_DIRECTION; });
  V at;
  d->measurement_point_on(c, &at, 0);
  EXPECT_NEAR(at.x, 2.0, 1e-9);
  EXPECT_NEAR(at.y, 0.0, 1e-9);
}

TEST_F(DNodeMeasureTest, CurrentValueComesFromTheEndOfTheProxyChain) {
  ZRV2_g_node* o = point(0, 0);
  ZRV2_d_node* d1 = owned(o, point(3, 4), ZRV_DISTANCE, DISTANCE, 5.0);
  ZRV2_d_node* d2 = owned(o, point(6, 8), ZRV_DISTANCE, DISTANCE, 10.0);
  ZRV2_d_node* d3 = owned(o, point(9, 12), ZRV_DISTANCE, DISTANCE, 15.0);
  double v = 0.0;
  d1->proxy = d2;
  d2->proxy = d3;
  ASSERT_EQ(d1->current_value(ctx(), &v), 1);
  EXPECT_NEAR(v, 15.0, 1e-12);
  EXPECT_EQ(d1->proxy_representative(), d3);
  // A chain that runs in a cycle has no representative: each node answers for itself instead of
  // handing the question round for ever.
  d3->proxy = d1;
  EXPECT_EQ(d1->proxy_representative(), nullptr);
  ASSERT_EQ(d1->current_value(ctx(), &v), 1);
  EXPECT_NEAR(v, 5.0, 1e-12);
  ASSERT_EQ(d2->current_value(ctx(), &v), 1);
  EXPECT_NEAR(v, 10.0, 1e-12);
}

}  // namespace
