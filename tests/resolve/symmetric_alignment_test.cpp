// Alignment deduction under symmetry: relation codes, mirrored-line alignment, bisector alignment
// and the upkeep of stale circle alignments.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/resolve_record.h"
#include "resolve/symmetric_alignment.h"
#include "star_fixture.h"

namespace {

using star_test::StarTest;

class SymmetricAlignmentTest : public StarTest {
 protected:
  ZRV2_geometry* geo(ZRV2_g_node* g) { return g->geometry_object(); }
  // A record (A, B, data) with A first; either geometry may be absent.
  ZRV2_resolve_record* record(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_dimension_data* data) {
    records.push_back(
        std::make_unique<ZRV2_resolve_record>(a != nullptr ? geo(a) : nullptr, b != nullptr ? geo(b) : nullptr, data));
    return records.back().get();
  }
  ZRV2_dimension_data data(int kind) { return ZRV2_dimension_data(nullptr, nullptr, kind, ctx(), nullptr, nullptr); }
  std::vector<std::unique_ptr<ZRV2_resolve_record>> records;
};

TEST_F(SymmetricAlignmentTest, AxisDirectionRelationCodes) {
  struct Case {
    double dx, dy;
    int code;
  } cases[] = {
      {1, 0, 1},   // codirectional
      {-1, 0, 2},  // opposite
      {0, 1, 3},   // perpendicular, positive cross
      {0, -1, 4},  // perpendicular, negative cross
      {1, 1, 1},   // dot above the resolution
  };
  ZRV2_g_node* const axis = line(0, 0, 1, 0);
  for (const Case& c : cases) {
    ZRV2_g_node* const l = line(3, 3, c.dx, c.dy);
    EXPECT_EQ(geo(axis)->axis_direction_relation(geo(l)), c.code) << c.dx << "," << c.dy;
  }
}

TEST_F(SymmetricAlignmentTest, BisectorSideRelation) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);
  // w = perpendicular(P - Q) = (y, -x) of (2, 0) = (0, -2): against the axis direction (0, 1).
  EXPECT_EQ(geo(axis)->bisector_side_relation(geo(point(1, 0)), geo(point(-1, 0))), 2);
  EXPECT_EQ(geo(axis)->bisector_side_relation(geo(point(-1, 0)), geo(point(1, 0))), 1);
  // Coincident points: no side.
  EXPECT_EQ(geo(axis)->bisector_side_relation(geo(point(1, 1)), geo(point(1, 1))), 0);
}

TEST_F(SymmetricAlignmentTest, LineSymmetryAlignmentFromMirroredDirection) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);  // the y axis
  ZRV2_g_node* const a = line(1, 0, 1, 1);
  ZRV2_dimension_data d = data(SYMMETRY);
  // B the mirror image of A with the same sense: mirror of B's direction equals A's -> 1.
  ZRV2_resolve_record* r = record(a, line(-1, 0, -1, 1), &d);
  EXPECT_EQ(r->deduce_line_symmetry_alignment(geo(axis)), 0);
  EXPECT_EQ(d.alignment_attribute(0), 1);
  EXPECT_EQ(d.alignment_attribute(2), 1);
  // B reversed -> 2.
  r = record(a, line(-1, 0, 1, -1), &d);
  r->deduce_line_symmetry_alignment(geo(axis));
  EXPECT_EQ(d.alignment_attribute(0), 2);
  EXPECT_EQ(d.alignment_attribute(2), 2);
  // Perpendicular after mirroring: 2 below the angular resolution for a line, 1 for an ellipse (0).
  r = record(a, line(-1, 0, 1, 1), &d);
  r->deduce_line_symmetry_alignment(geo(axis));
  EXPECT_EQ(d.alignment_attribute(0), 2);
  r->deduce_ellipse_symmetry_alignment(geo(axis));
  EXPECT_EQ(d.alignment_attribute(0), 1);
  EXPECT_EQ(r->set_aligned(), 0);
  EXPECT_EQ(r->keep_alignment(), 0);
}

TEST_F(SymmetricAlignmentTest, FrozenAttributesAreNotWritten) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);
  ZRV2_dimension_data d = data(SYMMETRY);
  d.set_flag(ZRV2_dimension_data::kAttributesFrozen);
  ZRV2_resolve_record* r = record(line(1, 0, 1, 1), line(-1, 0, 1, -1), &d);
  r->deduce_line_symmetry_alignment(geo(axis));
  EXPECT_EQ(d.alignment_attribute(0), 0);
  r->set_aligned();
  EXPECT_EQ(d.alignment_attribute(0), 0);
}

TEST_F(SymmetricAlignmentTest, AlignmentWritesFollowTheSolveStateSwitch) {
  ZRV2_g_node* const axis = line(0, 0, 0, 1);
  ZRV2_g_node* const a = line(1, 0, 1, 1);
  ZRV2_dimension_data d = data(SYMMETRY);
  ZRV2_resolve_record* r = record(a, line(-1, 0, 1, -1), &d);
  // While the evaluation forbids alignment writes the deduction answers but leaves the data alone.
  root()->counts.solve_state.alignment_update = 0;
  EXPECT_EQ(zrv2_alignment_switch(geo(a)), 0);
  r->deduce_line_symmetry_alignment(geo(axis));
  EXPECT_EQ(d.alignment_attribute(0), 0);
  r->set_aligned();
  EXPECT_EQ(d.alignment_attribute(0), 0);
  root()->counts.solve_state.alignment_update = 1;
  r->deduce_line_symmetry_alignment(geo(axis));
  EXPECT_EQ(d.alignment_attribute(0), 2);
  // A geometry outside any solve state writes as during an evaluation.
  EXPECT_EQ(zrv2_alignment_switch(nullptr), 1);
}

TEST_F(SymmetricAlignmentTest, AxisRelationWordsOfAxisSymmetry) {
  ZRV2_dimension_data d = data(AXIS_SYMMETRY);
  ZRV2_g_node* const axis = line(0, 0, 1, 0);
  ZRV2_resolve_record* r = record(axis, line(0, 1, -1, 0), &d);
  EXPECT_EQ(r->deduce_axis_relation_line(*r), 0);
  EXPECT_EQ(d.axis_relation(), 2);
  ZRV2_resolve_record* s = record(axis, point(0, 1), &d);
  ZRV2_resolve_record* p = record(axis, point(0, -1), &d);
  // w = perpendicular((0, -1) - (0, 1)) = (-2, 0): against the axis (1, 0) -> 2.
  EXPECT_EQ(p->deduce_axis_relation_points(*s), 0);
  EXPECT_EQ(d.axis_relation(), 2);
}

TEST_F(SymmetricAlignmentTest, BisectorAlignmentOfTwoLines) {
  ZRV2_dimension_data half_space = data(SYMMETRY);
  ZRV2_resolve_record* axis_record = record(nullptr, line(0, 0, 1, 1), &half_space);
  ZRV2_dimension_data d = data(ANGLE);
  // Lines along x and y: the bisector turns half way from x to y, (1, 1) / sqrt 2.
  ZRV2_resolve_record* r = record(line(0, 0, 1, 0), line(0, 0, 0, 1), &d);
  EXPECT_EQ(r->bisector_alignment(*axis_record), 1);
  // Axis against the bisector.
  ZRV2_resolve_record* reversed = record(nullptr, line(0, 0, -1, -1), &half_space);
  EXPECT_EQ(r->bisector_alignment(*reversed), 2);
  // Half space 2 turns the bisector by a quarter: h = (h.y, -h.x) = (1, -1)/sqrt 2.
  half_space.set_alignment_attribute(2, 1, 0);
  ZRV2_resolve_record* along = record(nullptr, line(0, 0, 1, -0.5), &half_space);
  EXPECT_EQ(r->bisector_alignment(*along), 1);
  ZRV2_resolve_record* across = record(nullptr, line(0, 0, -1, 1), &half_space);
  EXPECT_EQ(r->bisector_alignment(*across), 2);
}

TEST_F(SymmetricAlignmentTest, StaleCircleAlignmentIsFlipped) {
  ZRV2_g_node* const c = circle(0, 2, 1);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_dimension_data d = data(DISTANCE);
  // The centre lies right of the line (cross((0, 2), (1, 0)) < 0); LEFT is stale.
  d.set_alignment_attribute(1, 1, 0);
  EXPECT_TRUE(geo(c)->circle_alignment_stale(geo(l), &d));
  ZRV2_resolve_record* r = record(c, l, &d);
  r->help_point_flags = 0x41;  // explicit: s1 +1 (circle far side), s2 and s3 -1
  r->refresh_circle_alignment();
  EXPECT_EQ(r->help_point_flags, 0x45u);  // s3 negated
  EXPECT_EQ(d.alignment_attribute(2), 2);
  EXPECT_TRUE(d.test_flag(0x400000u));
  EXPECT_FALSE(geo(c)->circle_alignment_stale(geo(l), &d));
}

TEST_F(SymmetricAlignmentTest, CircleAlignmentKeptWhenNotApplicable) {
  ZRV2_g_node* const c = circle(0, 2, 1);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_dimension_data d = data(DISTANCE);
  d.set_alignment_attribute(1, 1, 0);
  // Implicit signs, or sign 2 explicitly set: unchanged.
  EXPECT_EQ(geo(c)->flip_circle_alignment(geo(l), &d, 0x01u), 0x01u);
  EXPECT_EQ(geo(c)->flip_circle_alignment(geo(l), &d, 0x43u), 0x43u);
  // Not a distance or tangency, or no circle.
  ZRV2_dimension_data angle = data(ANGLE);
  EXPECT_EQ(geo(c)->flip_circle_alignment(geo(l), &angle, 0x41u), 0x41u);
  EXPECT_FALSE(geo(point(0, 2))->circle_alignment_stale(geo(l), &d));
  EXPECT_EQ(d.alignment_attribute(2), 1);
  EXPECT_FALSE(d.test_flag(0x400000u));
}

}  // namespace
