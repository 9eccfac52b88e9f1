// Alignment codes, half spaces, side flags and the application's alignment answers of dimension
// nodes between points, lines and circles of the fake application.

#include <gtest/gtest.h>

#include "d_node_geometry_fixture.h"
#include "nodes/dependency_record.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/constraints/star_d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "sets/help_point_side_gate.h"
#include "zrv/zrv_enums.h"

namespace nodes_test {
namespace {

using D = ZRV2_dimension_data;

// A DISTANCE that answers as a member of an equality group.
class GroupedDNode : public ZRV2_d_node {
 public:
  using ZRV2_d_node::ZRV2_d_node;
  void* get_equal_group() override { return this; }
};

using AlignmentTest = DNodeGeometryTest;

TEST_F(AlignmentTest, SetAlignmentByIndexAndSenseReadsTheCodes) {
  ZRV2_d_node* d = kit(point(0, 0), point(1, 0), DISTANCE);
  d->set_alignment(3, 0, 0);  // disabled
  EXPECT_EQ(d->alignment, 0);
  d->set_alignment(3, 1, 0);
  EXPECT_EQ(d->stored_alignment, 3);
  EXPECT_EQ(d->alignment, 3);
  d->set_alignment(4, 1, 2);
  EXPECT_EQ(d->stored_alignment, 3);
  EXPECT_EQ(d->alignment, 4);
  d->set_alignment(7, 1, 1);  // other indices: nothing
  EXPECT_EQ(d->alignment, 4);
  EXPECT_EQ(zrv2_d_node_sense(d, 0), 3);
  EXPECT_EQ(zrv2_d_node_sense(d, 2), 4);
  EXPECT_EQ(zrv2_d_node_sense(d, 5), 0);
  EXPECT_EQ(zrv2_d_node_sense(nullptr, 0), 0);

  // A frozen dimension only accepts the alignment it has.
  d->dimension_data()->set_flag(D::kAttributesFrozen);
  d->set_alignment(1, 1, 2);
  EXPECT_EQ(d->alignment, 4);
  d->set_alignment(1, 1, 0);
  EXPECT_EQ(d->stored_alignment, 1);
  EXPECT_EQ(d->alignment, 4);
}

TEST_F(AlignmentTest, ComputeAlignmentRestartsUnlessFrozen) {
  ZRV2_d_node* d = owned(point(0, 0), point(3, 0), ZRV_DISTANCE, DISTANCE, 3.0);
  d->alignment = 7;
  d->compute_alignment();
  EXPECT_EQ(d->alignment, 0);  // two points: no circle, code 0
  EXPECT_EQ(d->stored_alignment, 0);

  d->alignment = 7;
  d->dimension_data()->set_flag(D::kAttributesFrozen);
  d->compute_alignment();
  EXPECT_EQ(d->alignment, 7);
  EXPECT_EQ(d->stored_alignment, 7);
}

TEST_F(AlignmentTest, ParallelLinesGetTheDirectionQuadrant) {
  ZRV2_g_node* a = line(0, 0, 1, 0);
  ZRV2_d_node* same = kit(a, line(0, 1, 1, 0), PARALLEL);
  ZRV2_d_node* opposite = kit(a, line(0, 2, -1, 0), PARALLEL);
  same->compute_alignment();
  opposite->compute_alignment();
  EXPECT_GE(same->alignment, 1);
  EXPECT_LE(same->alignment, 4);
  EXPECT_GE(opposite->alignment, 1);
  EXPECT_LE(opposite->alignment, 4);
  EXPECT_NE(same->alignment, opposite->alignment);
}

// The centres count as one when a chain of CONCENTRIC or identity links joins the two ends, whatever
// the location classes say (they are not numbered yet while a constraint is prepared).
TEST_F(AlignmentTest, ConcentricCirclesInAnEqualGroupAreOrderedByRadius) {
  struct Case {
    double r1, r2;
    int expected;  // 0: the position-derived code
  };
  for (Case k : {Case{5, 3, 5}, Case{3, 5, 6}, Case{4, 4 + lin() / 2, 0}, Case{4, 4 + 2 * lin(), 6}}) {
    // Started apart (the positions alone say code 1); the links are still to be solved.
    ZRV2_g_node* a = circle(0, 0, k.r1);
    ZRV2_g_node* b = circle(20, 0, k.r2);
    // a - centre point - b: a chain of two CONCENTRIC links, no class numbers at all.
    ZRV2_g_node* centre = point(10, 5);
    ZRV2_d_node* to_a = kit(a, centre, CONCENTRIC);
    ZRV2_d_node* to_b = kit(centre, b, CONCENTRIC);
    ASSERT_EQ(a->location_class, 0);
    auto* d = new GroupedDNode(nullptr, a, b, &dims, DISTANCE, nullptr, 0);
    d->compute_alignment();
    const int positional = a->geometry_object()->circle_alignment_code(b->geometry_object(), d->dimension_data());
    ASSERT_EQ(positional, 1);
    EXPECT_EQ(d->alignment, k.expected != 0 ? k.expected : positional) << k.r1 << " " << k.r2;

    // Equal location classes without a link do not join the centres; without the chain the
    // position-derived code stands.
    to_b->erase();
    a->location_class = b->location_class = 7;
    d->compute_alignment();
    EXPECT_EQ(d->alignment, positional);
    to_a->erase();
  }
}

TEST_F(AlignmentTest, PointAndCircleJoinedAtTheCentreInAnEqualGroup) {
  ZRV2_g_node* p = point(10, 0);
  ZRV2_g_node* c = circle(0, 0, 2);
  ZRV2_g_node* q = point(5, 5);
  kit(p, q, COINCIDENT);  // identity of two points, then the circle's centre
  ZRV2_d_node* centre = kit(c, q, CONCENTRIC);
  auto* pc = new GroupedDNode(nullptr, p, c, &dims, DISTANCE, nullptr, 0);
  auto* cp = new GroupedDNode(nullptr, c, p, &dims, DISTANCE, nullptr, 0);
  pc->compute_alignment();
  cp->compute_alignment();
  EXPECT_EQ(pc->alignment, 6);
  EXPECT_EQ(cp->alignment, 5);
  // Without the centre link the point stands outside the circle: code 1 from the positions.
  centre->erase();
  pc->compute_alignment();
  EXPECT_EQ(pc->alignment, 1);
}

TEST_F(AlignmentTest, QuadrantCodeSwapsWithinItsPairAndMovesTheHalfSpace) {
  ZRV2_d_node* d = kit(line(0, 0, 1, 0), line(0, 1, 1, 0), PARALLEL);
  D* data = d->dimension_data();
  struct Case {
    int alignment, half_space, a, b;
    int alignment_after, half_space_after;
  };
  for (Case k : {Case{1, 1, 1, 0, 2, 2}, Case{4, 2, 1, 0, 3, 1}, Case{3, 1, 1, 1, 3, 2}, Case{2, 2, 0, 1, 1, 2},
                 Case{2, 2, 0, 0, 2, 2}, Case{5, 1, 1, 0, 5, 1}, Case{1, 0, 1, 0, 1, 0}}) {
    d->alignment = d->stored_alignment = k.alignment;
    data->set_alignment_attribute(k.half_space, 1, 0);
    d->update_alignment_code(k.a, k.b);
    EXPECT_EQ(d->alignment, k.alignment_after) << k.alignment << " " << k.a << k.b;
    EXPECT_EQ(d->stored_alignment, k.alignment_after);
    EXPECT_EQ(data->alignment_attribute(2), k.half_space_after);
  }
}

TEST_F(AlignmentTest, ConfigurationClassAndChoiceCode) {
  ZRV2_d_node* lines = kit(line(0, 0, 1, 0), line(0, 1, 1, 0), DISTANCE);
  EXPECT_EQ(lines->configuration_class(), 0);
  lines->compute_choice_code();
  EXPECT_EQ(lines->choice_code, 0);

  // Help points made for the case: one on the circle of a point-circle pair, one on each circle.
  ZRV2_g_node* p = point(5, 0);
  ZRV2_g_node* c = circle(0, 0, 2);
  ZRV2_d_node* pc = kit(p, c, DISTANCE);
  delete pc->dimension_data_;
  pc->dimension_data_ =
      new ZRV2_one_dimension_point(nullptr, nullptr, DISTANCE, ctx(), c->geometry_object(), 0, p->geometry_object());
  ASSERT_EQ(pc->dimension_data()->help_point_count(), 1);
  EXPECT_EQ(pc->configuration_class(), 1);
  pc->compute_choice_code();
  EXPECT_EQ(pc->choice_code, 1);

  ZRV2_g_node* c1 = circle(0, 0, 1);
  ZRV2_g_node* c2 = circle(5, 0, 1);
  ZRV2_d_node* cc = kit(c1, c2, DISTANCE);
  delete cc->dimension_data_;
  cc->dimension_data_ = new ZRV2_two_dimension_points(nullptr, nullptr, DISTANCE, ctx(), c1->geometry_object(), 0,
                                                      c2->geometry_object(), 0);
  EXPECT_EQ(cc->configuration_class(), 3);
  cc->compute_choice_code();
  EXPECT_EQ(cc->choice_code, 2);
  // A line against a circle with a help point on each: class 4, choice 3.
  ZRV2_g_node* l = line(0, 5, 1, 0);
  ZRV2_d_node* lc = kit(l, c1, DISTANCE);
  delete lc->dimension_data_;
  lc->dimension_data_ = new ZRV2_two_dimension_points(nullptr, nullptr, DISTANCE, ctx(), l->geometry_object(), 0,
                                                      c1->geometry_object(), 0);
  EXPECT_EQ(lc->configuration_class(), 4);
  lc->compute_choice_code();
  EXPECT_EQ(lc->choice_code, 3);
}

TEST_F(AlignmentTest, ChoiceIsSettledWhenTheAlignmentFixesTheConfiguration) {
  // A point outside a circle: the code from the positions fixes the help point's side.
  ZRV2_g_node* p = point(5, 0);
  ZRV2_g_node* c = circle(0, 0, 2);
  ZRV2_d_node* pc = kit(p, c, DISTANCE);
  delete pc->dimension_data_;
  pc->dimension_data_ =
      new ZRV2_one_dimension_point(nullptr, nullptr, DISTANCE, ctx(), c->geometry_object(), 0, p->geometry_object());
  pc->compute_alignment();
  ASSERT_NE(pc->alignment, 0);
  pc->compute_choice_code();
  EXPECT_EQ(pc->choice_code, 0);
  // The same code with the circle's side marked undetermined leaves the choice open.
  pc->alignment |= 0x10;
  pc->compute_choice_code();
  EXPECT_EQ(pc->choice_code, 1);

  // A line against a circle: the code cannot tell the sides of the line apart; a half space can.
  ZRV2_g_node* l = line(0, 5, 1, 0);
  ZRV2_d_node* lc = kit(l, c, DISTANCE);
  delete lc->dimension_data_;
  lc->dimension_data_ =
      new ZRV2_one_dimension_point(nullptr, nullptr, DISTANCE, ctx(), c->geometry_object(), 0, l->geometry_object());
  ASSERT_EQ(lc->configuration_class(), 1);
  lc->compute_alignment();
  ASSERT_NE(lc->alignment, 0);
  lc->compute_choice_code();
  EXPECT_EQ(lc->choice_code, 1);
  lc->dimension_data()->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);
  lc->compute_choice_code();
  EXPECT_EQ(lc->choice_code, 0);
}

TEST_F(AlignmentTest, HalfSpacesAreAskedOnlyWhereTheyApplyAndStoredWhenGiven) {
  auto answer = [](int h1, int h2) {
    return [h1, h2](zrv_test::FakeDimension& f) {
      f.half_space1 = h1;
      f.half_space2 = h2;
    };
  };
  ZRV2_d_node* pl = owned(point(0, 3), line(0, 0, 1, 0), ZRV_DISTANCE, DISTANCE, 3.0, answer(1, 2));
  pl->compute_half_spaces();
  EXPECT_EQ(pl->half_space_1, 0);  // a point end is never asked for
  EXPECT_EQ(pl->half_space_2, 2);
  EXPECT_EQ(zrv2_d_node_has_half_spaces(pl), 1);

  ZRV2_d_node* none = owned(point(0, 3), line(0, 0, 1, 0), ZRV_DISTANCE, DISTANCE, 3.0, answer(0, 0));
  none->half_space_1 = 2;  // cleared even when nothing is given
  none->compute_half_spaces();
  EXPECT_EQ(none->half_space_1, 0);
  EXPECT_EQ(none->half_space_2, 0);
  EXPECT_EQ(zrv2_d_node_has_half_spaces(none), 0);

  ZRV2_d_node* pp = owned(point(0, 0), point(3, 0), ZRV_DISTANCE, DISTANCE, 3.0, answer(1, 1));
  pp->compute_half_spaces();
  EXPECT_EQ(zrv2_d_node_has_half_spaces(pp), 0);

  ZRV2_d_node* kit_made = kit(point(0, 3), line(0, 0, 1, 0), DISTANCE);  // off the main list
  kit_made->compute_half_spaces();
  EXPECT_EQ(zrv2_d_node_has_half_spaces(kit_made), 0);

  int out[2] = {-1, -1};
  EXPECT_EQ(pl->copy_half_spaces(nullptr, 2), 2);
  EXPECT_EQ(pl->copy_half_spaces(out, 0), 2);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(pl->copy_half_spaces(out, 1), 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], -1);
  EXPECT_EQ(pl->copy_half_spaces(out, 2), 2);
  EXPECT_EQ(out[1], 2);
}

TEST_F(AlignmentTest, HalfSpaceAgreementOfAPointAndALine) {
  ZRV2_d_node* d = owned(point(0, 3), line(0, 0, 1, 0), ZRV_DISTANCE, DISTANCE, 3.0);
  D* data = d->dimension_data();
  data->set_alignment_attribute(1, 1, 0);
  int s1 = 0, s2 = 0;
  ASSERT_EQ(zrv2_end_half_spaces(data->alignment_attribute(2), d->alignment, kGKindPoint, kGKindLine, &s1, &s2), 1);
  ASSERT_NE(s2, 0);

  int x = -1, p = -1, q = -1;
  d->half_space_agreement(&x, &p, &q);  // no half spaces: nothing written
  EXPECT_EQ(x, -1);

  d->set_half_spaces(0, s2);
  d->half_space_agreement(&x, &p, &q);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(q, 0);
  d->set_half_spaces(0, 3 - s2);
  d->half_space_agreement(&x, &p, &q);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(p, 0);
}

// The agreement of the given half spaces with the sides the alignment puts the ends on, for the kind
// pairs where both ends have a side. Each end is asked on its own side (agrees), on the other one
// (bad) or not at all; a negative dimension value turns agreement round.
TEST_F(AlignmentTest, HalfSpaceAgreementByEndKinds) {
  enum Ask { kNone, kAgree, kBad };
  struct Case {
    const char* pair;
    Ask end1, end2;
    bool negative;
    int x, p, q;
  } cases[] = {
      // circle - circle: P for the end named first, Q for the other; both off collapse into X.
      {"cc", kAgree, kAgree, false, 0, 0, 0},
      {"cc", kBad, kAgree, false, 0, 1, 0},
      {"cc", kAgree, kBad, false, 0, 0, 1},
      {"cc", kBad, kBad, false, 1, 0, 0},
      {"cc", kNone, kBad, false, 1, 0, 0},
      {"cc", kAgree, kAgree, true, 1, 0, 0},  // a negative value: both ends now disagree
      {"cc", kBad, kAgree, true, 0, 0, 1},
      // line - circle
      {"lc", kNone, kBad, false, 1, 0, 0},
      {"lc", kNone, kAgree, false, 0, 0, 0},
      {"lc", kAgree, kBad, false, 0, 0, 1},
      {"lc", kBad, kAgree, false, 1, 0, 1},
      {"lc", kBad, kNone, false, 1, 0, 0},
      {"lc", kBad, kBad, false, 1, 0, 0},
      // circle - line
      {"cl", kNone, kAgree, false, 0, 1, 0},
      {"cl", kAgree, kAgree, false, 0, 0, 0},
      {"cl", kAgree, kBad, false, 1, 1, 0},
      {"cl", kBad, kAgree, false, 0, 1, 0},
      {"cl", kBad, kNone, false, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pair << " " << c.end1 << c.end2 << " negative " << c.negative);
    ZRV2_g_node* circle_a = circle(0, 5, 1);
    ZRV2_g_node* circle_b = circle(6, 5, 2);
    ZRV2_g_node* line_a = line(0, 0, 1, 0);
    ZRV2_g_node* a = c.pair[0] == 'c' ? circle_a : line_a;
    ZRV2_g_node* b = c.pair[1] == 'c' ? (a == circle_a ? circle_b : circle_a) : line_a;
    auto* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, c.negative ? -3.0 : 3.0), a, b,
                              &dimension_system.internal_d_list, DISTANCE, nullptr, 0);
    ASSERT_EQ(d->dimension_data()->non_negative(), c.negative ? 0 : 1);
    d->dimension_data()->set_alignment_attribute(1, 1, 0);
    d->alignment = zrv2_encode_alignment_signs(1, 1, 1, 1);
    // The sides the alignment gives each end, as the half-space decoding reads them.
    int s1 = 0, s2 = 0;
    ASSERT_EQ(zrv2_end_half_spaces(d->dimension_data()->alignment_attribute(2), d->alignment, a->kind(), b->kind(),
                                   &s1, &s2),
              1);
    ASSERT_NE(s1, 0);
    ASSERT_NE(s2, 0);
    auto asked = [](Ask ask, int side) { return ask == kNone ? 0 : ask == kAgree ? side : 3 - side; };
    d->set_half_spaces(asked(c.end1, s1), asked(c.end2, s2));
    int x = -1, p = -1, q = -1;
    d->half_space_agreement(&x, &p, &q);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(p, c.p);
    EXPECT_EQ(q, c.q);
    d->erase();
  }
}

TEST_F(AlignmentTest, SideFlagsToggleByEndAndReset) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_g_node* p = point(4, 0);
  ZRV2_d_node* d = kit(c, p, DISTANCE);
  D* data = d->dimension_data();
  d->flip_circle_side(c);
  EXPECT_TRUE(data->test_flag(D::kCircleSideFlipped1));
  d->flip_circle_side(p);  // not a circle
  EXPECT_TRUE(data->test_flag(D::kDistanceSideFlipped));
  d->flip_circle_side(c);
  EXPECT_FALSE(data->test_flag(D::kCircleSideFlipped1));
  d->flip_circle_side(c);
  d->reset_side_flags();
  EXPECT_FALSE(data->test_flag(D::kCircleSideFlipped1 | D::kCircleSideFlipped2 | D::kDistanceSideFlipped));

  d->alignment = zrv2_encode_alignment_signs(1, 1, 1, 1);
  const int before = d->alignment;
  EXPECT_EQ(d->flip_end_alignment(p), data);
  EXPECT_TRUE(data->test_flag(D::kAlignmentFlipped2));
  EXPECT_EQ(d->alignment, zrv2_flip_alignment_sign(before, 2));
  d->flip_end_alignment(c);
  EXPECT_TRUE(data->test_flag(D::kAlignmentFlipped1));
}

TEST_F(AlignmentTest, ApplicationAlignmentSetsTheDirectionBits) {
  struct Case {
    int kind, type, answer;
    std::uint32_t set, clear;
  };
  const std::uint32_t all = D::kAlignmentSpecified | D::kAlignmentAlign | D::kAlignmentExplicit;
  for (Case k : {Case{PARALLEL, ZRV_PARALLEL, ZRV_ALIGNMENT_ALIGN, all, 0},
                 Case{PARALLEL, ZRV_PARALLEL, ZRV_ALIGNMENT_ANTI_ALIGN, D::kAlignmentSpecified | D::kAlignmentExplicit,
                      D::kAlignmentAlign},
                 Case{PARALLEL, ZRV_PARALLEL, ZRV_ALIGNMENT_CURRENT, D::kAlignmentSpecified, D::kAlignmentExplicit},
                 Case{PARALLEL, ZRV_PARALLEL, ZRV_ALIGNMENT_CLOCKWISE, 0, D::kAlignmentSpecified},
                 Case{PERPENDICULAR, ZRV_PERPENDICULAR, ZRV_ALIGNMENT_ALIGN, 0, D::kAlignmentSpecified},
                 Case{PERPENDICULAR, ZRV_PERPENDICULAR, ZRV_ALIGNMENT_CLOCKWISE,
                      D::kAlignmentSpecified | D::kAlignmentExplicit, D::kAlignmentAlign}}) {
    ZRV2_d_node* d = owned(line(0, 0, 1, 0), line(0, 1, 0, 1), k.type, k.kind, 0.0,
                           [&](zrv_test::FakeDimension& f) { f.alignment = k.answer; });
    d->dimension_data()->set_flag(D::kAlignmentSpecified);
    d->tangent_configuration(0);
    const std::uint32_t flags = d->dimension_data()->flags();
    EXPECT_EQ(flags & k.set, k.set) << k.kind << " " << k.answer;
    EXPECT_EQ(flags & k.clear, 0u) << k.kind << " " << k.answer;
  }
}

TEST_F(AlignmentTest, CommitWritesTheHalfSpaceAsTheBaseAttribute) {
  ZRV2_d_node* d = owned(point(0, 3), line(0, 0, 1, 0), ZRV_DISTANCE, DISTANCE, 3.0);
  D* data = d->dimension_data();
  data->set_alignment_attribute(1, 1, 0);
  data->set_alignment_attribute(2, 1, 2);
  d->record_output_kind();
  EXPECT_EQ(data->alignment_attribute(0), 2);

  ZRV2_d_node* pv = kit(point(0, 0), point(1, 0), PARAMETER_VALUE);
  pv->dimension_data()->set_alignment_attribute(1, 1, 0);
  pv->dimension_data()->set_alignment_attribute(2, 1, 2);
  pv->record_output_kind();  // commits nothing
  EXPECT_EQ(pv->dimension_data()->alignment_attribute(0), 1);
}

TEST_F(AlignmentTest, ResetValueAndEndReplacement) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 0);
  ZRV2_g_node* c = point(0, 4);
  ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 3.0);
  for (int s : {OVER_DEF, NOT_CONSISTENT_OTHER, NOT_CHANGED}) {
    d->status = s;
    d->public_status = D_SOLVED;
    d->reset_dimension_data(0);
    EXPECT_EQ(d->status, RESOLVED);
    EXPECT_EQ(d->public_status, D_UNKNOWN);
  }
  d->status = UNDER_DEF;
  d->reset_dimension_data(0);
  EXPECT_EQ(d->status, UNDER_DEF);

  d->dimension_data()->ensure_value_holder();
  d->set_value(5.0, 0);
  EXPECT_DOUBLE_EQ(d->dimension_data()->cached_value(), 5.0);

  d->replace_end(b, c);
  EXPECT_EQ(d->first_end, a);
  EXPECT_EQ(d->second_end, c);
}

// The line a distance is measured along holds it among its dependent constraints, in step with the
// direction the data records: a distance that becomes directed joins its line, moves to a new one
// when the owner names another (also on a refresh that does not re-note the reference, since the
// record follows the owner then too), and leaves it when no longer directed. Erasing drops it.
TEST_F(AlignmentTest, RefreshKeepsTheReferenceLineRegistrationInStepWithTheRecord) {
  ZRV2_g_node* l1 = line(10, 0, 0, 1);
  ZRV2_g_node* l2 = line(0, 10, 1, 0);
  auto holds = [](ZRV2_g_node* g, ZRV2_v_node* v) {
    const zrv2_pointer_set* record = g->dependency_record();
    if (record == nullptr) return false;
    for (int i = 0; record->constraint_at(i) != nullptr; ++i)
      if (record->constraint_at(i) == v) return true;
    return false;
  };
  ZRV2_d_node* d = owned(point(0, 0), point(3, 4), ZRV_DISTANCE, DISTANCE, 4.0);
  zrv_test::FakeDimension* const own = last;
  d->refresh_dimension_data(1);
  EXPECT_FALSE(holds(l1, d));
  EXPECT_FALSE(holds(l2, d));

  own->directed_kind = ZRV_PARALLEL_TO_LINE;
  own->direction_line = l1;
  d->refresh_dimension_data(1);
  EXPECT_TRUE(holds(l1, d));
  EXPECT_FALSE(holds(l2, d));
  d->refresh_dimension_data(1);  // unchanged: registered once
  ASSERT_NE(l1->dependency_record(), nullptr);
  EXPECT_EQ(l1->dependency_record()->constraint_at(1), nullptr);

  own->direction_line = l2;
  d->refresh_dimension_data(1);
  EXPECT_FALSE(holds(l1, d));
  EXPECT_TRUE(holds(l2, d));
  own->direction_line = l1;
  d->refresh_dimension_data(0);
  EXPECT_TRUE(holds(l1, d));
  EXPECT_FALSE(holds(l2, d));

  // Erasing a distance drops it from the line it is registered with.
  ZRV2_d_node* other = owned(point(0, 0), point(1, 1), ZRV_DISTANCE, DISTANCE, 1.0);
  last->directed_kind = ZRV_PERPENDICULAR_TO_LINE;
  last->direction_line = l2;
  other->refresh_dimension_data(1);
  ASSERT_TRUE(holds(l2, other));
  other->erase();
  EXPECT_FALSE(holds(l2, other));
  EXPECT_EQ(l2->dependency_record()->constraint_at(0), nullptr);

  own->directed_kind = ZRV_NOT_DIRECTED;
  d->refresh_dimension_data(1);
  EXPECT_FALSE(holds(l1, d));
  EXPECT_FALSE(holds(l2, d));
}

}  // namespace
}  // namespace nodes_test

namespace nodes_test {
namespace {

TEST_F(AlignmentTest, TangentWithoutAnAnswerIsFreeAndClearsOnlyTheGivenBit) {
  ZRV2_d_node* d = owned(circle(0, 0, 1), line(0, 1, 1, 0), ZRV_TANGENT, TANGENT, 0.0);
  D* data = d->dimension_data();
  data->set_flag(D::kAlignmentSpecified | D::kAlignmentAlign | D::kAlignmentExplicit);
  d->tangent_configuration(0);
  EXPECT_FALSE(data->test_flag(D::kAlignmentSpecified));
  EXPECT_TRUE(data->test_flag(D::kAlignmentAlign));
  EXPECT_TRUE(data->test_flag(D::kAlignmentExplicit));

  // Two lines are left alone.
  ZRV2_d_node* lines = owned(line(0, 0, 1, 0), line(0, 1, 1, 0), ZRV_TANGENT, TANGENT, 0.0);
  lines->dimension_data()->set_flag(D::kAlignmentSpecified);
  lines->tangent_configuration(0);
  EXPECT_TRUE(lines->dimension_data()->test_flag(D::kAlignmentSpecified));
}

TEST_F(AlignmentTest, SideGateFailsWhenAHelpPointIsOnTheWrongSide) {
  ZRV2_d_node* d = owned(point(0, 3), line(0, 0, 1, 0), ZRV_DISTANCE, DISTANCE, 3.0);
  D* data = d->dimension_data();
  data->set_alignment_attribute(1, 1, 0);
  int s1 = 0, s2 = 0;
  ASSERT_EQ(zrv2_end_half_spaces(data->alignment_attribute(2), d->alignment, kGKindPoint, kGKindLine, &s1, &s2), 1);
  EXPECT_EQ(zrv2_help_point_side_gate(d, 0, 0, 0), 1);  // no half spaces asked
  d->set_half_spaces(0, s2);
  EXPECT_EQ(zrv2_help_point_side_gate(d, 0, 0, 0), 1);
  d->set_half_spaces(0, 3 - s2);
  EXPECT_EQ(zrv2_help_point_side_gate(d, 0, 0, 0), 0);
  EXPECT_EQ(zrv2_help_point_side_gate(nullptr, 0, 0, 0), 1);
}

}  // namespace
}  // namespace nodes_test

namespace nodes_test {
namespace {

// Committing one spoke of a star writes its half space into all three spokes.
TEST_F(AlignmentTest, StarSpokeCommitsIntoEverySpoke) {
  auto* s = new ZRV2_symmetric_d_node(nullptr, point(-1, 1), point(1, 1), line(0, 0, 0, 1), &dims, nullptr, 0);
  s->prepare_for_resolution();
  ZRV2_star_node* star = zrv2_as_star(s->symmetry_star);
  ASSERT_NE(star, nullptr);
  ZRV2_d_node* spokes[3] = {star->first_spoke, star->second_spoke, star->third_spoke};
  for (ZRV2_d_node* spoke : spokes) {
    ASSERT_NE(spoke, nullptr);
    ASSERT_NE(spoke->dimension_data(), nullptr);
    spoke->dimension_data()->set_alignment_attribute(1, 1, 0);
  }
  spokes[1]->dimension_data()->set_alignment_attribute(2, 1, 2);
  spokes[1]->record_output_kind();
  const int committed = spokes[1]->dimension_data()->alignment_attribute(2);
  for (ZRV2_d_node* spoke : spokes) EXPECT_EQ(spoke->dimension_data()->alignment_attribute(0), committed);
  EXPECT_EQ(committed, 2);
  // Stars live in the system's unknown list and go before the fixture's geometry.
  s->erase();
  for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.unknown_list),
                            static_cast<ZRV2_node_list*>(&dimension_system.resolved_list)})
    while (l->head != nullptr) static_cast<ZRV2_g_node*>(l->head)->erase();
}

}  // namespace
}  // namespace nodes_test
