// Constraint deduction through the ZRV_ interface: what holds between geometries as they stand is
// reported, as pairs, triples, fours or classes, and nothing is changed.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <set>
#include <vector>

#include "auto/deduction_table.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::AutoReport;
using zrv_test::FakeGeometry;

// Both tolerances are wide enough for the small offsets built into the sketches below (1e-4 to
// 3e-4) and far too narrow for the deliberate misses, such as a point moved by 2 units.
constexpr double kLinear = 1e-3;
constexpr double kAngular = 1e-3;

// Holds one dimension system and the application that records what is reported. A test adds
// geometry through `add`, calls one of the deduction functions, then reads the result from
// `deduced()` for pairs and triples, or from `app.deduced_classes` and `app.deduced_fours` for the
// other forms.
class DeductionTest : public ::testing::Test {
 protected:
  DeductionTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    // Comes before registration, so that the report callbacks are in place when the system is
    // given the application. The last test in the file leaves this call out to get empty slots.
    app.enable_automatic_reports();
    app.register_with(h);
  }
  // The destructor body runs before the members are destroyed, so the system is taken down while
  // `app` and `memory` still exist.
  ~DeductionTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g) { return ZRV_add_g(h, g); }
  // The pointers lead into `app.auto_reports`, so fetch the list again after clearing the reports
  // or deducing once more. Classes and fours are recorded elsewhere and do not appear here.
  std::vector<const AutoReport*> deduced() const {
    std::vector<const AutoReport*> out;
    for (const AutoReport& r : app.auto_reports)
      if (r.callback == "deduced_constraint") out.push_back(&r);
    return out;
  }

  zrv_test::FakeApplication app;
  // Raw storage for the system, which is constructed in place by placement new; it must therefore
  // have the type's size and alignment, and must not be released with plain delete.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// Three points at one place are one class of three, reported as coincident; moved apart, the class
// shrinks at the next call (the classes are not kept from the call before).
TEST_F(DeductionTest, CoincidentPointsFormOneClass) {
  FakeGeometry* const a = app.add_point(1, 1);
  // The farthest two of the three, b and c, are about 3.6e-4 apart, so every pair among a, b and c
  // is within kLinear.
  FakeGeometry* const b = app.add_point(1.0002, 1);
  FakeGeometry* const c = app.add_point(1, 0.9997);
  FakeGeometry* const far = app.add_point(5, 5);
  add(a);
  ZRV2_g_node* const nb = add(b);
  add(c);
  add(far);
  // The result counts classes, not members: three points at one place give 1.
  EXPECT_EQ(ZRV_deduce_constraints0(h, kLinear, kAngular, ZRV_IDENTICAL), 1);
  ASSERT_EQ(app.deduced_classes.size(), 1u);
  // The request asks for identical geometry, yet a class of points is reported as coincident.
  EXPECT_EQ(app.deduced_classes[0].type, ZRV_COINCIDENT);
  // Compared as sets, so the order of the members in the class is left open.
  EXPECT_EQ(std::set<void*>(app.deduced_classes[0].handles.begin(), app.deduced_classes[0].handles.end()),
            (std::set<void*>{a, b, c}));
  EXPECT_TRUE(deduced().empty());

  app.clear_reports();
  // The coordinate is written straight into the application's geometry, so the system has to be
  // told through ZRV_changed_g. At x = 3, b is 2 away from a and drops out of the class.
  b->x = 3.0;
  ZRV_changed_g(h, nb, CHANGED_UNTIL_EVALUATE);
  EXPECT_EQ(ZRV_deduce_constraints0(h, kLinear, kAngular, ZRV_IDENTICAL), 1);
  ASSERT_EQ(app.deduced_classes.size(), 1u);
  EXPECT_EQ(std::set<void*>(app.deduced_classes[0].handles.begin(), app.deduced_classes[0].handles.end()),
            (std::set<void*>{a, c}));
}

// Two parallel lines perpendicular to a third: one report, from the class's representative.
TEST_F(DeductionTest, PerpendicularTakesOneLinePerDirection) {
  FakeGeometry* const l1 = app.add_line(0, 0, 1, 0);
  // Its direction is 1e-4 radians off that of l1, within kAngular. It is thus also perpendicular
  // to l3 within tolerance, and would give a second report if each line were paired separately.
  FakeGeometry* const l2 = app.add_line(0, 3, 1, 0.0001);
  FakeGeometry* const l3 = app.add_line(2, 0, 0, 1);
  add(l1);
  add(l2);
  add(l3);
  EXPECT_EQ(ZRV_deduce_constraints0(h, kLinear, kAngular, ZRV_PERPENDICULAR), 1);
  ASSERT_EQ(deduced().size(), 1u);
  EXPECT_EQ(deduced()[0]->type, ZRV_PERPENDICULAR);
  // l1, the first line added, stands for the direction it shares with l2.
  EXPECT_EQ(deduced()[0]->handles[0], l1);
  EXPECT_EQ(deduced()[0]->handles[1], l3);

  app.clear_reports();
  // Parallel lines come back as a class instead of a pair: one class holding l1 and l2, without
  // l3.
  EXPECT_EQ(ZRV_deduce_constraints0(h, kLinear, kAngular, ZRV_PARALLEL), 1);
  ASSERT_EQ(app.deduced_classes.size(), 1u);
  EXPECT_EQ(app.deduced_classes[0].nodes.size(), 2u);
}

// A point on a circle: one coincident report carrying the help position on the circle's side only.
TEST_F(DeductionTest, PointOnCircleCarriesItsFoot) {
  FakeGeometry* const circle = app.add_circle(0, 0, 5);
  // About 5.00012 from the centre, so it misses the circle by 1.2e-4, which is within kLinear.
  FakeGeometry* const p = app.add_point(3.0002, 4);
  ZRV2_g_node* const nc = add(circle);
  ZRV2_g_node* const np = add(p);
  EXPECT_EQ(ZRV_deduce_constraints2(h, kLinear, kAngular, ZRV_COINCIDENT, nc, np), 1);
  ASSERT_EQ(deduced().size(), 1u);
  const AutoReport& r = *deduced()[0];
  EXPECT_EQ(r.type, ZRV_COINCIDENT);
  // Slot 0 belongs to the circle. The help position lies exactly on the circle, at the polar angle
  // of p, so it is p projected along the radius and not p itself.
  ASSERT_TRUE(r.has_hp[0]);
  EXPECT_FALSE(r.has_hp[1]);
  EXPECT_NEAR(std::hypot(r.hp[0][0], r.hp[0][1]), 5.0, 1e-9);
  EXPECT_NEAR(std::atan2(r.hp[0][1], r.hp[0][0]), std::atan2(4.0, 3.0002), 1e-9);
}

// Symmetry, midpoints and equal distances between given geometries.
TEST_F(DeductionTest, ThreeAndFourGeometryForms) {
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  FakeGeometry* const left = app.add_point(-2, 1);
  // The exact mirror image of left would be (2, 1); this is 1e-4 away.
  FakeGeometry* const right = app.add_point(2.0001, 1);
  FakeGeometry* const q1 = app.add_point(0, 5);
  FakeGeometry* const q2 = app.add_point(4, 2);
  ZRV2_g_node* const na = add(axis);
  ZRV2_g_node* const nl = add(left);
  ZRV2_g_node* const nr = add(right);
  ZRV2_g_node* const n1 = add(q1);
  ZRV2_g_node* const n2 = add(q2);
  EXPECT_EQ(ZRV_deduce_constraints3(h, kLinear, kAngular, ZRV_SYMMETRIC, na, nl, nr), 1);
  ASSERT_EQ(deduced().size(), 1u);
  // The axis is passed first but reported last, after the two symmetric points.
  EXPECT_EQ(deduced()[0]->handles[2], axis);
  // |left right| = 4.0001 and |q1 q2| = 5: not equal; |left q1| = sqrt(20) = |right q1| within 1e-3.
  EXPECT_EQ(ZRV_deduce_constraints4(h, kLinear, kAngular, ZRV_EQUAL_DISTANCE, nl, nr, n1, n2), 0);
  // The four arguments are read as two pairs, and q1 may end both of them.
  EXPECT_EQ(ZRV_deduce_constraints4(h, kLinear, kAngular, ZRV_EQUAL_DISTANCE, nl, n1, nr, n1), 1);
  ASSERT_EQ(app.deduced_fours.size(), 1u);
  // A symmetry axis must be a line.
  EXPECT_EQ(ZRV_deduce_constraints2(h, kLinear, kAngular, ZRV_SYMMETRIC, nl, nr), 0);
  app.clear_reports();
  // Given only the axis and one point, the call finds the partner among the other geometries of
  // the model: right is the one point near the mirror image of left.
  EXPECT_EQ(ZRV_deduce_constraints2(h, kLinear, kAngular, ZRV_SYMMETRIC, na, nl), 1);
  ASSERT_EQ(deduced().size(), 1u);
  EXPECT_EQ(deduced()[0]->handles[1], right);
}

// Unusable tolerances, kinds outside the table and missing geometry deduce nothing.
TEST_F(DeductionTest, BadRequestsDeduceNothing) {
  // Both points are at the same place, so a usable request would find them identical; each 0 below
  // comes from the request and not from the sketch.
  ZRV2_g_node* const a = add(app.add_point(0, 0));
  ZRV2_g_node* const b = add(app.add_point(0, 0));
  EXPECT_EQ(ZRV_deduce_constraints0(h, std::nan(""), kAngular, ZRV_IDENTICAL), 0);
  EXPECT_EQ(ZRV_deduce_constraints0(h, kLinear, -1.0, ZRV_IDENTICAL), 0);
  EXPECT_EQ(ZRV_deduce_constraints0(h, kLinear, kAngular, 99), 0);
  EXPECT_EQ(ZRV_deduce_constraints0(h, kLinear, kAngular, -5), 0);
  EXPECT_EQ(ZRV_deduce_constraints2(h, kLinear, kAngular, 1 << 20, a, b), 0);
  EXPECT_EQ(ZRV_deduce_constraints2(h, kLinear, kAngular, ZRV_IDENTICAL, a, nullptr), 0);
  EXPECT_EQ(ZRV_deduce_constraints1(h, kLinear, kAngular, ZRV_IDENTICAL, nullptr), 0);
  EXPECT_TRUE(app.auto_reports.empty());
  EXPECT_TRUE(app.deduced_classes.empty());
  // The same pair with usable arguments is deduced, which shows that the refusals above left the
  // system working.
  EXPECT_EQ(ZRV_deduce_constraints2(h, kLinear, kAngular, ZRV_IDENTICAL, a, b), 1);
}

// The kind table refuses every index outside it.
TEST(DeductionTableTest, LookupsCheckTheirIndices) {
  ZRV2_deduction_table table;
  EXPECT_TRUE(table.pair_allowed(COINCIDENT, 0, 1));
  EXPECT_FALSE(table.pair_allowed(COINCIDENT, 0, 0));
  EXPECT_TRUE(table.pair_allowed(IDENTICAL, 2, 10));
  EXPECT_FALSE(table.pair_allowed(IDENTICAL, 5, 5));
  EXPECT_FALSE(table.pair_allowed(TANGENT, 1, 1));
  const int bad[] = {-1, 32, 1000, -100000};
  // Each bad index is tried in every position: as the kind, as the first geometry and as the
  // second.
  for (int k : bad) {
    EXPECT_FALSE(table.first_allowed(k, 0));
    EXPECT_FALSE(table.first_allowed(COINCIDENT, k));
    EXPECT_FALSE(table.pair_allowed(COINCIDENT, 0, k));
    EXPECT_FALSE(table.pair_allowed(COINCIDENT, k, 1));
  }
}

// One row of the kind table per rule: which first geometry a kind takes and which pairs it allows.
TEST(DeductionTableTest, RowsFollowTheKindRules) {
  enum {
    P = kGKindPoint,
    L = kGKindLine,
    C = kGKindCircle,
    E = kGKindEllipse,
    F = kGKindParametric,
    S = kGKindSpline,
    K = kGKindConic,
    R = kGKindFixedRadiusCircle,
    O = kGKindOffsetParametric,
    Q = kGKindOffsetEllipse,
    SET = kGKindSet
  };
  // `first` is the expected answer for `a` alone and `pair` the one for `a` with `b`. No row has a
  // pair allowed where its first geometry is refused; a row such as TANGENT with two lines has the
  // first taken and the pair refused.
  struct Case {
    int kind;
    int a;
    int b;
    bool first;
    bool pair;
  };
  const Case cases[] = {
      {CONCENTRIC, P, R, true, true},      {CONCENTRIC, L, P, false, false},    {CONCENTRIC, C, L, true, false},
      {PARALLEL, K, S, true, true},        {PERPENDICULAR, C, L, false, false}, {PARALLEL, L, C, true, false},
      {COINCIDENT, SET, P, true, true},    {COINCIDENT, P, P, true, false},     {COINCIDENT, C, L, true, false},
      {TANGENT, L, C, true, true},         {TANGENT, C, L, true, true},         {TANGENT, L, L, true, false},
      {NORMAL, O, Q, true, true},          {TANGENT, P, C, false, false},       {NORMAL, F, L, true, true},
      {IDENTICAL, R, C, true, true},       {IDENTICAL, E, E, true, true},       {IDENTICAL, L, P, true, false},
      {IDENTICAL, S, S, false, false},     {IDENTICAL, SET, SET, false, false}, {SYMMETRIC, C, R, true, true},
      {SYMMETRIC, F, F, false, false},     {SYMMETRIC, P, L, true, false},      {EQUAL_RADIUS, R, C, true, true},
      {EQUAL_RADIUS, C, E, true, false},   {EQUAL_RADIUS, E, E, false, false},  {EQUAL_DISTANCE, L, P, true, true},
      {EQUAL_DISTANCE, P, C, true, false}, {MIDPOINT, P, P, true, true},        {MIDPOINT, P, L, true, false},
      {MIDPOINT, C, C, false, false},      {DISTANCE, P, P, false, false},      {ANGLE, L, L, false, false},
  };
  ZRV2_deduction_table table;
  for (const Case& c : cases) {
    // The kind and geometry indices are printed because a failure inside the loop would not
    // otherwise tell which row it came from.
    EXPECT_EQ(table.first_allowed(c.kind, c.a), c.first) << c.kind << " " << c.a;
    EXPECT_EQ(table.pair_allowed(c.kind, c.a, c.b), c.pair) << c.kind << " " << c.a << " " << c.b;
  }
}

// Deduction callbacks the application left empty are skipped, not called; the count still answers.
TEST(DeductionWithoutCallbacksTest, EmptySlotsAreSkipped) {
  // Automatic reports are not enabled here, so the deduction callbacks stay empty and the return
  // values are all there is to check.
  zrv_test::FakeApplication bare;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  bare.register_with(h);
  ZRV2_g_node* const a = ZRV_add_g(h, bare.add_point(0, 0));
  ZRV_add_g(h, bare.add_point(0, 0));
  ZRV2_g_node* const l = ZRV_add_g(h, bare.add_line(0, 0, 1, 0));
  // The two points at the origin form the one class; the line does not add another.
  EXPECT_EQ(ZRV_deduce_constraints0(h, kLinear, kAngular, ZRV_IDENTICAL), 1);
  EXPECT_EQ(ZRV_deduce_constraints2(h, kLinear, kAngular, ZRV_COINCIDENT, a, l), 1);
  // There is no fixture to clean up, so the test uses EXPECT checks only: a failed ASSERT would
  // return before this call.
  ZRV_delete_dimension_system(h);
}
