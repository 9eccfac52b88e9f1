// Whether dimension nodes between points, lines and circles hold: tolerances by kind, the warning
// of report mode 2, the early answers, exemption, satisfiability, status codes and the
// after-evaluation filter.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "debug/warning.h"
#include "foundation/values/transform_2d.h"
#include "graph/split_g_node.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/p_node.h"
#include "nodes/d_node_geometry_fixture.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv_enums.h"

namespace {

using nodes_test::DNodeGeometryTest;

constexpr double kPi = 3.141592653589793;

class DNodeSatisfactionTest : public DNodeGeometryTest {
 protected:
  // check_satisfied_in_mode(0, report, 0) with the warning stream captured.
  int check(ZRV2_d_node* d, int report, std::string* warnings) {
    std::FILE* before = zrv2_warning_stream();
    zrv2_select_warning_stream(1);
    testing::internal::CaptureStdout();
    const int answer = d->check_satisfied_in_mode(0, report, 0);
    *warnings = testing::internal::GetCapturedStdout();
    zrv2_select_warning_stream(before == stdout ? 1 : 0);
    return answer;
  }
};

constexpr char kWarningLine[] = "*** WARNING - Internal d_node not satisfied ***\n";

TEST_F(DNodeSatisfactionTest, KitConstraintsHoldWithinTheirResolution) {
  const double lin = this->lin(), ang = this->ang();
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  const double tilt_in = 0.5 * ang, tilt_out = 2.0 * ang;
  ZRV2_g_node* nearly = line(0, 1, std::cos(tilt_in), std::sin(tilt_in));
  ZRV2_g_node* tilted = line(0, 1, std::cos(tilt_out), std::sin(tilt_out));
  ZRV2_g_node* up = line(0, 0, 0, 1);
  ZRV2_g_node* c1 = circle(0, 0, 2);
  ZRV2_g_node* c_in = circle(0.5 * lin, 0, 2 + 0.5 * lin);
  ZRV2_g_node* c_out = circle(2 * lin, 0, 2 + 2 * lin);
  ZRV2_g_node* p = point(1, 1);
  ZRV2_g_node* p_in = point(1, 1 + 0.5 * lin);
  struct Case {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    int kind;
    int holds;
  };
  const std::vector<Case> cases = {
      {l1, nearly, PARALLEL, 1},      {l1, tilted, PARALLEL, 0},    {l1, up, PERPENDICULAR, 1},
      {l1, nearly, PERPENDICULAR, 0}, {c1, c_in, CONCENTRIC, 1},    {c1, c_out, CONCENTRIC, 0},
      {c1, c_in, EQUAL_RADIUS, 1},    {c1, c_out, EQUAL_RADIUS, 0}, {p, p_in, COINCIDENT, 1},
  };
  for (const Case& k : cases) {
    ZRV2_d_node* d = kit(k.a, k.b, k.kind);
    std::string warnings;
    EXPECT_EQ(check(d, 2, &warnings), k.holds) << k.kind;
    EXPECT_EQ(warnings, k.holds != 0 ? "" : kWarningLine) << k.kind;
    // Only report mode 2 prints.
    EXPECT_EQ(check(d, 1, &warnings), k.holds) << k.kind;
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(d->check_satisfied(ctx(), 0), k.holds) << k.kind;
    d->erase();
  }
}

TEST_F(DNodeSatisfactionTest, DistanceAgainstItsValue) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  for (double value : {5.0, 5.0 + 0.5 * lin(), 5.0 + 2.0 * lin(), 4.0}) {
    ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, value);
    EXPECT_EQ(d->check_satisfied(ctx(), 0), std::fabs(value - 5.0) < lin() ? 1 : 0) << value;
    EXPECT_EQ(d->satisfied_status(), std::fabs(value - 5.0) < lin() ? ZRV_SS_SATISFIED : ZRV_SS_NOT_SATISFIED);
    d->erase();
  }
}

TEST_F(DNodeSatisfactionTest, AngleIsComparedModuloAFullTurn) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 0, 0, 1);  // 90 degrees anticlockwise from l1
  struct Case {
    double value;
    int holds;
  };
  for (const Case& k :
       {Case{kPi / 2, 1}, Case{-1.5 * kPi, 1}, Case{2.5 * kPi, 1}, Case{-kPi / 2, 0}, Case{kPi / 2 + 2 * ang(), 0}}) {
    ZRV2_d_node* d = owned(l1, l2, ZRV_ANGLE, ANGLE, k.value);
    EXPECT_EQ(d->check_satisfied(ctx(), 0), k.holds) << k.value;
    d->erase();
  }
}

TEST_F(DNodeSatisfactionTest, ParallelWithinToleranceStillFailsOnTheWrongSense) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* same = line(0, 1, 1, 0);
  ZRV2_d_node* d = kit(l1, same, PARALLEL);
  d->dimension_data()->set_flag(ZRV2_dimension_data::kAlignmentSpecified);
  d->alignment = 1;  // same sense asked
  std::string warnings;
  EXPECT_EQ(check(d, 2, &warnings), 1);
  d->alignment = 2;  // opposite sense asked
  EXPECT_EQ(check(d, 2, &warnings), 0);
  EXPECT_EQ(warnings, kWarningLine);
  // Without an alignment asked for, the sense is free.
  d->dimension_data()->clear_flag(ZRV2_dimension_data::kAlignmentSpecified);
  EXPECT_EQ(check(d, 2, &warnings), 1);
}

TEST_F(DNodeSatisfactionTest, HalfSpaceReadsTheSenseCodeOfEachKind) {
  ZRV2_g_node* x = line(0, 0, 1, 0);
  ZRV2_g_node* same = line(0, 1, 1, 0);
  ZRV2_g_node* back = line(0, 1, -1, 0);
  ZRV2_g_node* up = line(0, 0, 0, 1);     // a quarter turn anticlockwise from x
  ZRV2_g_node* down = line(0, 0, 0, -1);  // a quarter turn clockwise
  struct Case {
    ZRV2_g_node* second;
    int kind;
    int sense;
    int holds;
  };
  // PARALLEL: odd codes ask the same sense; PERPENDICULAR: 1 and 2 anticlockwise, 3 and 4 clockwise;
  // a code of 0 reads as the opposite (clockwise) sense.
  const std::vector<Case> cases = {
      {same, PARALLEL, 1, 1},      {same, PARALLEL, 3, 1},    {same, PARALLEL, 2, 0},      {back, PARALLEL, 2, 1},
      {back, PARALLEL, 1, 0},      {same, PARALLEL, 0, 0},    {back, PARALLEL, 0, 1},      {up, PERPENDICULAR, 1, 1},
      {up, PERPENDICULAR, 2, 1},   {up, PERPENDICULAR, 3, 0}, {down, PERPENDICULAR, 3, 1}, {down, PERPENDICULAR, 4, 1},
      {down, PERPENDICULAR, 1, 0}, {up, PERPENDICULAR, 0, 0}, {down, PERPENDICULAR, 0, 1},
  };
  for (const Case& k : cases) {
    ZRV2_d_node* d = kit(x, k.second, k.kind);
    d->alignment = k.sense;
    EXPECT_EQ(d->check_half_space(), 1) << k.kind << " " << k.sense;  // no alignment asked: free
    d->dimension_data()->set_flag(ZRV2_dimension_data::kAlignmentSpecified);
    EXPECT_EQ(d->check_half_space(), k.holds) << k.kind << " " << k.sense;
    d->erase();
  }
}

TEST_F(DNodeSatisfactionTest, SymmetricHalfSpaceMirrorsTheFirstDirectionAboutTheAxis) {
  ZRV2_g_node* axis = line(0, 0, 1, 0);
  ZRV2_g_node* rising = line(-1, 1, 1, 1);
  ZRV2_g_node* falling = line(1, 1, 1, -1);  // the mirror image of rising's direction
  ZRV2_g_node* reversed = line(1, 1, -1, 1);
  auto* d = new ZRV2_symmetric_d_node(nullptr, rising, falling, axis, &dimension_system.internal_d_list, nullptr, 0);
  auto* e = new ZRV2_symmetric_d_node(nullptr, rising, reversed, axis, &dimension_system.internal_d_list, nullptr, 0);
  EXPECT_EQ(d->check_half_space(), 1);
  for (ZRV2_d_node* n : {static_cast<ZRV2_d_node*>(d), static_cast<ZRV2_d_node*>(e)}) {
    n->dimension_data()->set_flag(ZRV2_dimension_data::kAlignmentSpecified);
    n->dimension_data()->set_alignment_attribute(1, 1, 2);  // same sense after mirroring
  }
  EXPECT_EQ(d->check_half_space(), 1);
  EXPECT_EQ(e->check_half_space(), 0);
  d->dimension_data()->set_alignment_attribute(2, 1, 2);  // opposite sense
  EXPECT_EQ(d->check_half_space(), 0);
}

TEST_F(DNodeSatisfactionTest, DirectedDistanceHoldsAtTheOffsetItsNodeKeeps) {
  const double lin = this->lin();
  ZRV2_g_node* p = point(1, 1);
  // A plain node keeps the origin: its ends must coincide.
  std::string warnings;
  EXPECT_EQ(check(kit(p, point(1, 1 + 0.5 * lin), DIRECTED_DISTANCE), 2, &warnings), 1);
  EXPECT_EQ(check(kit(p, point(4, 5), DIRECTED_DISTANCE), 2, &warnings), 0);
  EXPECT_EQ(warnings, kWarningLine);
  // A ring member is held to the offset its carrier measures, (3, 4) here.
  auto* carrier = new ZRV2_renormalise_d_node(DIRECTED_DISTANCE, p, point(4, 5), &dimension_system.internal_d_list);
  ZRV2_g_node* s = point(10, 10);
  auto* member = new ZRV2_renormalise_d_node(DIRECTED_DISTANCE, s, point(13, 14), &dimension_system.internal_d_list);
  carrier->link_renormalised(member);
  member->is_carrier = 0;
  const ZRV2_vector_2d offset = member->reference_point();
  EXPECT_NEAR(offset.x, 3.0, 1e-12);
  EXPECT_NEAR(offset.y, 4.0, 1e-12);
  EXPECT_EQ(check(member, 2, &warnings), 1);
  auto* second_carrier =
      new ZRV2_renormalise_d_node(DIRECTED_DISTANCE, p, point(4, 5), &dimension_system.internal_d_list);
  auto* off =
      new ZRV2_renormalise_d_node(DIRECTED_DISTANCE, s, point(13, 14 + 2 * lin), &dimension_system.internal_d_list);
  second_carrier->link_renormalised(off);
  off->is_carrier = 0;
  EXPECT_EQ(check(off, 2, &warnings), 0);
}

TEST_F(DNodeSatisfactionTest, EarlyAnswersAndKindsThatNeverHold) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(50, 50);
  ZRV2_g_node* c = circle(1, 1, 2);
  std::string warnings;
  // Dependence kinds hold without a test, however far apart the ends are.
  for (int kind : {DEPENDENCE, SIMPLE_DEPENDENCE, PATT2D_EQ_LINK, RESOLVING_DEPENDENCE}) {
    ZRV2_d_node* d = kit(p, q, kind);
    EXPECT_EQ(check(d, 2, &warnings), 1) << kind;
    d->erase();
  }
  // One-geometry kinds never hold on a d_node, and say so.
  for (int kind : {RADIUS, MAJOR_RADIUS, MINOR_RADIUS}) {
    ZRV2_d_node* d = kit(c, c, kind);
    EXPECT_EQ(check(d, 2, &warnings), 0) << kind;
    EXPECT_EQ(warnings, kWarningLine);
    d->erase();
  }
  // A parameter value without a help-parameter node has no parameter to read: it holds, silently.
  ZRV2_d_node* value = kit(c, q, PARAMETER_VALUE);
  ASSERT_EQ(zrv2_find_p_node(c, value), nullptr);
  EXPECT_EQ(check(value, 2, &warnings), 1);
  EXPECT_EQ(warnings, "");
  value->erase();
  // A constraint that cannot be measured is not satisfied.
  ZRV2_d_node* eq = kit(p, q, EQUAL_DISTANCE);
  EXPECT_EQ(check(eq, 2, &warnings), 0);
  EXPECT_EQ(warnings, kWarningLine);
}

// The kit's equal-size constraints between ellipses (made by symmetries and patterns of ellipses)
// hold only when the radii they tie agree within the linear resolution.
TEST_F(DNodeSatisfactionTest, EllipseRadiiEqualOnlyWithinTheResolution) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  const double lin = this->lin();
  auto ellipse = [&](double cx, double a, double b) {
    zrv_test::FakeGeometry* const g = app.add_line(cx, 0, 1, 0);
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    zrv_test::ellipse_minor_radii()[g] = b;
    return add(g, kGKindEllipse);
  };
  ZRV2_g_node* const e = ellipse(0, 4, 2);
  struct Case {
    double a, b;
    int major_holds, minor_holds;
  };
  const Case cases[] = {
      {4 + 0.5 * lin, 2 - 0.5 * lin, 1, 1},
      {4 + 2 * lin, 2, 0, 1},
      {4, 1, 1, 0},
      {6, 3, 0, 0},
  };
  for (const Case& k : cases) {
    ZRV2_g_node* const other = ellipse(10, k.a, k.b);
    std::string warnings;
    ZRV2_d_node* const major = kit(e, other, EQUAL_MAJOR_RADIUS);
    EXPECT_EQ(check(major, 2, &warnings), k.major_holds) << k.a;
    EXPECT_EQ(warnings, k.major_holds != 0 ? "" : kWarningLine);
    ZRV2_d_node* const minor = kit(e, other, EQUAL_MINOR_RADIUS);
    EXPECT_EQ(check(minor, 2, &warnings), k.minor_holds) << k.b;
    major->erase();
    minor->erase();
  }
  zrv_test::ellipse_minor_radii().clear();
}

TEST_F(DNodeSatisfactionTest, ExemptionsAndSatisfiability) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 1, 1, 0);
  // Angular kinds and kinds without a value are exempt; a plain valued distance is not.
  EXPECT_EQ(kit(l1, l2, PARALLEL)->is_satisfied_or_exempt(), 1);
  EXPECT_EQ(owned(l1, l2, ZRV_ANGLE, ANGLE, 0.0)->is_satisfied_or_exempt(), 1);
  EXPECT_EQ(kit(a, b, CONCENTRIC)->is_satisfied_or_exempt(), 1);
  ZRV2_d_node* distance = owned(a, b, ZRV_DISTANCE, DISTANCE, 5.0);
  EXPECT_EQ(distance->is_satisfied_or_exempt(), 0);
  // A rigid dimension is still a valued one.
  distance->d_flags |= ZRV2_d_node::kRigidDimension;
  EXPECT_EQ(distance->is_satisfied_or_exempt(), 0);
  // Without a variable link every constraint is satisfiable.
  EXPECT_EQ(distance->is_satisfiable(), 1);
}

TEST_F(DNodeSatisfactionTest, AfterEvaluationFilterByStatus) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  // Kit constraints are off the main list: always accepted.
  ZRV2_d_node* internal = kit(a, b, COINCIDENT);
  internal->public_status = D_SOLVED;
  EXPECT_EQ(internal->after_evaluation_filter(1), 1);

  ZRV2_d_node* good = owned(a, b, ZRV_DISTANCE, DISTANCE, 5.0);
  ZRV2_d_node* bad = owned(a, b, ZRV_DISTANCE, DISTANCE, 6.0);
  // Constraints between fixed geometry: their solving class is not 3, so the between statuses pass.
  a->fixity = b->fixity = kFixityFixed;
  struct Case {
    int status;
    int check;
    int good;
    int bad;
  };
  for (const Case& k : {Case{D_SOLVED, 1, 1, 0}, Case{D_SOLVED, 0, 1, 1}, Case{D_BETWEEN_FIXED, 1, 1, 1},
                        Case{D_BETWEEN_SET_MEMBERS, 1, 1, 1}, Case{D_UNKNOWN, 1, 0, 0}}) {
    good->public_status = bad->public_status = k.status;
    EXPECT_EQ(good->after_evaluation_filter(k.check), k.good) << k.status << " " << k.check;
    EXPECT_EQ(bad->after_evaluation_filter(k.check), k.bad) << k.status << " " << k.check;
  }
  // Ends that are no split copies agree with themselves.
  EXPECT_EQ(good->ends_agree_with_split_sources(), 1);
  // Between a free end the joint fixing class is 3: not accepted.
  b->fixity = kFixityFree;
  good->public_status = D_BETWEEN_FIXED;
  EXPECT_EQ(good->after_evaluation_filter(1), 0);
}

TEST_F(DNodeSatisfactionTest, EqualDirectionComparesAnglesAcrossTheBranchCut) {
  const double a = ang();
  auto at = [&](double angle) { return line(0, 0, std::cos(angle), std::sin(angle)); };
  struct Case {
    double first, second;  // line directions
    bool agree;            // data flag: the directions are to agree (else the first is reversed)
    int holds;
  };
  const std::vector<Case> cases = {
      {0.0, 0.0, true, 1},
      {0.0, 0.0, false, 0},
      {0.0, kPi, false, 1},
      // Either side of the branch cut of atan2: the difference is taken the short way round.
      {kPi - 0.25 * a, -kPi + 0.25 * a, true, 1},
      {kPi - a, -kPi + a, true, 0},
  };
  for (const Case& k : cases) {
    ZRV2_d_node* d = kit(at(k.first), at(k.second), EQUAL_DIRECTION);
    d->dimension_data()->assign_flag(ZRV2_dimension_data::kDirectionsAgree, k.agree);
    EXPECT_EQ(d->check_satisfied(ctx(), 0), k.holds) << k.first << " " << k.second << " " << k.agree;
    d->erase();
  }
  // A point has no direction.
  ZRV2_d_node* d = kit(point(0, 0), at(0.0), EQUAL_DIRECTION);
  EXPECT_EQ(d->check_satisfied(ctx(), 0), 0);
}

}  // namespace

// During a re-evaluation an end may still sit on a split copy of its home end. When the copy has
// moved off its home end, the constraint must hold on the home ends as well as on the copies.
class DNodeSplitCopyTest : public DNodeSatisfactionTest {
 protected:
  ~DNodeSplitCopyTest() override { dimension_system.evaluation_kind = kEvaluationNone; }
  // The DISTANCE (value 5) from home end `a` to b = (3, 4), with its first end link moved onto a
  // split copy of `a` that is then translated by (dx, dy).
  ZRV2_d_node* on_moved_copy(ZRV2_g_node* a, double dx, double dy) {
    ZRV2_g_node* const b = point(3, 4);
    ZRV2_d_node* const d = owned(a, b, ZRV_DISTANCE, DISTANCE, 5.0);
    copy = new ZRV2_split_g_node(a, &list);
    d->move_end_link(a, copy);
    ZRV2_transform_2d shift;
    shift.translate(ZRV2_vector_2d(dx, dy));
    copy->transform_geometry(shift);
    return d;
  }
  ZRV2_vector_2d where(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->reference_point(p, 1);
    return p;
  }
  ZRV2_g_node* copy = nullptr;
};

TEST_F(DNodeSplitCopyTest, AMovedCopyIsAlsoTestedOnItsHomeEndInReEvaluations) {
  struct Case {
    double home_x, home_y;  // the home end; the copy ends at (6, 0), 5 from (3, 4)
    int evaluation_kind;
    int holds;
  };
  const std::vector<Case> cases = {
      // Home end 5 from (3, 4) as well: holds in every kind.
      {0, 0, kEvaluationReEvaluate, 1},
      // Home end off the distance: only the re-evaluations see it.
      {0, 1, kEvaluationNone, 1},
      {0, 1, kEvaluationEvaluate, 1},
      {0, 1, kEvaluationMove, 1},
      {0, 1, kEvaluationReEvaluate, 0},
      {0, 1, kEvaluationReEvaluateAfterMove, 0},
  };
  for (const Case& k : cases) {
    ZRV2_g_node* const home = point(k.home_x, k.home_y);
    ZRV2_d_node* const d = on_moved_copy(home, 6 - k.home_x, -k.home_y);
    ASSERT_EQ(d->first_end_node(), copy);
    ASSERT_EQ(d->first_end, home);
    ASSERT_NEAR(where(copy).x, 6.0, 1e-12);
    ASSERT_NEAR(where(home).x, k.home_x, 1e-12);
    dimension_system.evaluation_kind = k.evaluation_kind;
    std::string warnings;
    EXPECT_EQ(check(d, 2, &warnings), k.holds) << k.home_y << " " << k.evaluation_kind;
    // A failure on the home ends is reported by that test.
    EXPECT_EQ(warnings, k.holds != 0 ? "" : kWarningLine);
    // The home ends asked for directly are tested whatever the kind.
    EXPECT_EQ(d->check_satisfied_in_mode(0, 0, 1), k.home_y == 0 ? 1 : 0);
    d->erase();
  }
}

TEST_F(DNodeSplitCopyTest, TheCurrentEndsStillDecideAfterTheHomeEndsHold) {
  dimension_system.evaluation_kind = kEvaluationReEvaluate;
  // Home end (0, 0) holds the distance; the copy moved to (1, 0) does not.
  ZRV2_d_node* const d = on_moved_copy(point(0, 0), 1, 0);
  EXPECT_EQ(d->check_satisfied_in_mode(0, 0, 1), 1);
  EXPECT_EQ(d->check_satisfied_in_mode(0, 0, 0), 0);
  d->erase();
  // A copy that did not move is not compared: only the current ends are tested.
  ZRV2_d_node* const unmoved = on_moved_copy(point(0, 1), 0, 0);
  EXPECT_FALSE(unmoved->split_copy_moved_from_home());
  EXPECT_EQ(unmoved->check_satisfied_in_mode(0, 0, 0), 0);
  unmoved->erase();
  // An end link on a node that is no split copy of the home end is no moved copy either.
  ZRV2_g_node* const home = point(0, 1);
  ZRV2_g_node* const b = point(3, 4);
  ZRV2_d_node* const other = owned(home, b, ZRV_DISTANCE, DISTANCE, 5.0);
  ZRV2_g_node* const stranger = point(6, 0);
  other->move_end_link(home, stranger);
  EXPECT_FALSE(other->split_copy_moved_from_home());
  EXPECT_EQ(other->check_satisfied_in_mode(0, 0, 0), 1);
  other->erase();
}
