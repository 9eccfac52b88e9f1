/*
 * Checks what geometry objects answer for position, direction and size when an application object,
 * their own data or only the caller's vector stands behind them, and how four transform records
 * change those answers. The shared solve state steers this: its phase decides which record an edit
 * writes and which records a transformed read combines, so it must be set before the edit or read.
 * In phase 4 a flagged edit also fills a move transform, which a restore turns into the saved
 * transform used for relative motion. Other tests cover inversion marks, options and copies.
 */
#include "geometry/objects/geometry.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/values/direction_2d.h"
#include "foundation/values/scale_trf_base.h"
#include "geometry/curves/ellipse.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/tolerances.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using GeometryObjectTest = GeometryFixture;

TEST_F(GeometryObjectTest, PlainGeometryAsksTheOwnerOnEveryRead) {
  auto* fake = app.add_point(1.5, -2.0);
  // A plain geometry built on a handle keeps no copy to answer from, and building it does not
  // query the owner: the count of 2 below comes from the two reads alone.
  auto g = ZRV2_geometry::construct_typed(fake, POINT, &state, ctx(), 0);
  EXPECT_TRUE(g->has_application_owner());
  EXPECT_FALSE(g->is_internal());
  ZRV2_vector_2d p;
  expect_near(g->point_position(p, 1), 1.5, -2.0);
  g->point_position(p, 0);
  EXPECT_EQ(fake->queries, 2);
  fake->x = 4.0;  // the application moved it: the next read sees it
  expect_near(g->point_position(p, 0), 4.0, -2.0);
}

TEST_F(GeometryObjectTest, OwnDataPointAnswersFromItsDataUntilReadFromOwnerIsSet) {
  auto* fake = app.add_point(1.0, 2.0);
  // Construction does not fetch the coordinates, so a caller that forgets load_from_owner gets the
  // origin and no sign of an error.
  auto point = ZRV2_point::construct_default(fake, &state, ctx());
  ZRV2_vector_2d p;
  expect_near(point->point_position(p, 0), 0.0, 0.0);  // not loaded yet
  point->load_from_owner();
  const int after_load = fake->queries;
  fake->x = 7.0;
  expect_near(point->point_position(p, 0), 1.0, 2.0);
  EXPECT_EQ(fake->queries, after_load);
  // The switch lives in the context, not in the point, so it sends reads of an already loaded
  // point to the owner at once. It is put back so that stored data answer again.
  ctx()->read_from_owner = 1;
  expect_near(point->point_position(p, 0), 7.0, 2.0);
  ctx()->read_from_owner = 0;
}

TEST_F(GeometryObjectTest, InternalPlainGeometryKeepsTheCallersVector) {
  auto g = ZRV2_geometry::construct_internal(CIRCLE, &state, ctx());
  // With neither owner nor data, the vector passed in is input as well as result: (3, 4) goes in
  // and comes back. Callers have to fill it before reading. The radius has no such input and is 0.
  ZRV2_vector_2d c(3.0, 4.0);
  expect_near(g->circle_center(c, 0), 3.0, 4.0);
  EXPECT_EQ(g->circle_radius(1), 0.0);
  state.phase = 1;
  g->translate(ZRV2_vector_2d(1.0, 0.0), 0);
  expect_near(g->circle_center(c, 1), 4.0, 4.0);  // carried by the current transform
}

// Records: 0 translates by (1, 0), 1 turns a quarter clockwise then moves by (0, 2), 2 moves by
// (10, 0), 3 by (0, 20). The point (1, 0) read transformed in every phase.
TEST_F(GeometryObjectTest, CurrentTransformFollowsThePhaseTable) {
  auto point = ZRV2_point::construct_at(ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  point->set_transform_record(translation(1.0, 0.0), 0);
  point->set_transform_record(quarter_turn_then(0.0, 2.0), 1);
  point->set_transform_record(translation(10.0, 0.0), 2);
  point->set_transform_record(translation(0.0, 20.0), 3);
  struct Case {
    int phase;
    double x, y;
  };
  // Phase 0 applies nothing, and 1, 2, 3 and 7 apply one record. In 4, 5 and 8 record 1 acts
  // first, then record 0, 2 or 3: for phase 4, (1, 0) turns to (0, -1), moves to (0, 1) and then
  // to (1, 1). In 6 and 9 the inverse of record 0 acts first, then record 2 or 3: (1, 0) goes back
  // to (0, 0) and on to (10, 0) or (0, 20).
  const Case cases[] = {{0, 1, 0},  {1, 2, 0},  {2, 11, 0}, {3, 0, 1},  {4, 1, 1},
                        {5, 10, 1}, {6, 10, 0}, {7, 1, 20}, {8, 0, 21}, {9, 0, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    state.phase = c.phase;
    ZRV2_vector_2d p;
    expect_near(point->point_position(p, 1), c.x, c.y);
    expect_near(point->point_position(p, 0), 1.0, 0.0);
  }
}

// A plain phase record (record 0 in phase 1, 2 in phase 2, 1 in phase 3, 3 in phase 7) carries a
// point exactly as the record applies itself to the point, whether it only turns and moves or also
// scales (uniformly, or along one direction); a line's direction turns by the record's rotation.
TEST_F(GeometryObjectTest, PlainPhaseRecordsCarryAsTheRecordItselfDoes) {
  using V = ZRV2_vector_2d;
  // The expected point is computed with the context's own relative tolerance and compared exactly,
  // so a transformed read has to give the same doubles as apply_to_point, not just close ones.
  const double eps = zrv2_relative_tolerance(ctx());
  const ZRV2_transform_2d records[] = {
      ZRV2_transform_2d(0.0, 0.0, 0.6, 0.8, V(3.0, -1.0)),
      ZRV2_transform_2d(0.0, 0.0, zrv2_new_iso_scale(2.0), 0.6, -0.8, V(1.0, 2.0)),
      ZRV2_transform_2d(0.0, 0.0, zrv2_new_orth_scale(2.0, 1.0, ZRV2_direction_2d(V(1.0, 0.0))), 0.0, 1.0,
                        V(-4.0, 0.5)),
  };
  const struct {
    int phase;
    int record;
  } cases[] = {{1, 0}, {2, 2}, {3, 1}, {7, 3}};
  const V start(1.5, -0.5);
  for (const ZRV2_transform_2d& record : records) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.phase);
      auto point = ZRV2_point::construct_at(start, &state, ctx());
      auto line = ZRV2_line::construct_from_point_direction(start, V(0.0, 1.0), &state, ctx());
      point->set_transform_record(record, c.record);
      line->set_transform_record(record, c.record);
      state.phase = c.phase;
      V expected = start;
      record.apply_to_point(expected, eps);
      V p;
      point->point_position(p, 1);
      EXPECT_EQ(p.x, expected.x);
      EXPECT_EQ(p.y, expected.y);
      line->line_point(p, 1);
      EXPECT_EQ(p.x, expected.x);
      EXPECT_EQ(p.y, expected.y);
      V d;
      line->line_direction(d, 1);
      expect_near(d, record.s, record.c);  // (0, 1) turned by (c, s): (s, c)
      state.phase = 0;
    }
  }
}

TEST_F(GeometryObjectTest, DirectionsTurnByTheRotationAndSizesAddTheRadiusChange) {
  auto* fake_line = app.add_line(0.0, 0.0, 1.0, 0.0);
  auto* fake_circle = app.add_circle(0.0, 0.0, 2.0);
  auto line = ZRV2_geometry::construct_typed(fake_line, LINE, &state, ctx(), 0);
  auto circle = ZRV2_circle::construct_default(fake_circle, &state, ctx());
  circle->load_from_owner();
  ZRV2_transform_2d r1 = quarter_turn_then(0.0, 0.0);
  r1.rc1 = 0.5;
  line->set_transform_record(r1, 1);
  circle->set_transform_record(r1, 1);
  // Record 1 takes part in all four phases and nothing is written to the other records, so the
  // answers must agree: (1, 0) turned clockwise gives (0, -1), and the radius change is added, 2 +
  // 0.5 = 2.5.
  for (int phase : {3, 4, 5, 8}) {
    SCOPED_TRACE(phase);
    state.phase = phase;
    ZRV2_vector_2d d;
    expect_near(line->line_direction(d, 1), 0.0, -1.0);
    EXPECT_NEAR(circle->circle_radius(1), 2.5, 1e-12);
  }
  state.phase = 0;
  ZRV2_vector_2d d;
  expect_near(line->line_direction(d, 1), 1.0, 0.0);
  EXPECT_EQ(circle->circle_radius(1), 2.0);
}

TEST_F(GeometryObjectTest, EditsGoOnlyToThePhaseRecordAndDataChangeOnCommit) {
  auto* fake = app.add_point(1.0, 1.0);
  auto point = ZRV2_point::construct_default(fake, &state, ctx());
  point->load_from_owner();
  // An edit goes to the record that acts last in its phase: 4 and 5 write records 0 and 2 although
  // record 1 also takes part in their reads, and 6 and 9 write 2 and 3, not the inverted record 0.
  const struct {
    int phase;
    int record;
  } cases[] = {{1, 0}, {2, 2}, {3, 1}, {4, 0}, {5, 2}, {6, 2}, {7, 3}, {8, 3}, {9, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    // Without this reset the edit of the previous phase would remain, and the check that the other
    // three records are zero would fail.
    point->reset_transforms();
    state.phase = c.phase;
    point->translate(ZRV2_vector_2d(2.0, 3.0), 0);
    for (int n = 0; n < 4; ++n) {
      const ZRV2_transform_2d& r = point->record(n);
      EXPECT_EQ(r.tx, n == c.record ? 2.0 : 0.0) << "record " << n;
    }
    expect_near(point->position(), 1.0, 1.0);
  }
  point->reset_transforms();
  state.phase = 2;
  point->translate(ZRV2_vector_2d(2.0, 3.0), 0);
  // Commit moves the data to (1, 1) + (2, 3) = (3, 4) but keeps record 2, so the bake afterwards
  // applies the same step again and ends at (5, 7). Only one of the two is wanted for a single
  // step.
  point->commit_position();
  expect_near(point->position(), 3.0, 4.0);
  EXPECT_EQ(point->record(2).tx, 2.0);  // commit leaves the records
  point->bake_transform();              // bake writes the transformed data and resets
  expect_near(point->position(), 5.0, 7.0);
  EXPECT_TRUE(point->all_records_identity());
  EXPECT_EQ(fake->x, 1.0);  // the application's data are never written here
}

TEST_F(GeometryObjectTest, MoveFlagInPhase4EditsRecord0AndTheMoveTransform) {
  auto point = ZRV2_point::construct_at(ZRV2_vector_2d(0.0, 0.0), &state, ctx());
  state.phase = 4;
  point->translate(ZRV2_vector_2d(1.0, 2.0), 1);
  ASSERT_NE(point->move_transform(), nullptr);
  EXPECT_EQ(point->move_transform()->tx, 1.0);
  EXPECT_EQ(point->record(0).ty, 2.0);
  state.phase = 5;
  point->translate(ZRV2_vector_2d(1.0, 0.0), 1);  // the move flag counts only in phase 4
  EXPECT_EQ(point->move_transform()->tx, 1.0);
  EXPECT_EQ(point->record(2).tx, 1.0);
  // The restore of phase 4 keeps the move as the saved transform.
  state.phase = 4;
  point->set_reset_flag(0);
  // The restore hands the step over to the saved transform and empties the move transform without
  // freeing it; both objects exist until free_move_transforms drops them.
  point->restore_transforms();
  ASSERT_NE(point->saved_transform(), nullptr);
  EXPECT_EQ(point->saved_transform()->tx, 1.0);
  EXPECT_EQ(point->move_transform()->tx, 0.0);
  point->free_move_transforms();
  EXPECT_EQ(point->move_transform(), nullptr);
  EXPECT_EQ(point->saved_transform(), nullptr);
}

TEST_F(GeometryObjectTest, SetCurrentTransformReadsBackPerPhase) {
  const ZRV2_transform_2d t = translation(3.0, -1.0);
  for (int phase : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    SCOPED_TRACE(phase);
    auto point = ZRV2_point::construct_at(ZRV2_vector_2d(1.0, 0.0), &state, ctx());
    point->set_transform_record(quarter_turn_then(0.0, 2.0), 1);
    point->set_transform_record(translation(5.0, 0.0), 0);
    state.phase = phase;
    // Phases 4 and 5 read as exactly t although record 1 holds a turn, so the setter has to
    // compensate for record 1 there. It does not compensate in phases 6, 8 and 9, where the other
    // record still acts before t. In 6 and 9, (1, 0) goes to (-4, 0) and then to (-1, -1).
    point->set_current_transform(t, 0);
    ZRV2_vector_2d p;
    point->point_position(p, 1);
    if (phase == 6 || phase == 9) {
      expect_near(p, -1.0, -1.0);  // the phase record takes t: t after inverse(record 0)
    } else if (phase == 8) {
      expect_near(p, 3.0, 0.0);  // t after record 1: (1, 0) -> (0, 1) -> (3, 0)
    } else {
      expect_near(p, 4.0, -1.0);  // the current transform is t
    }
  }
}

TEST_F(GeometryObjectTest, ResetCurrentTransformInPhase4) {
  auto point = ZRV2_point::construct_at(ZRV2_vector_2d(0.0, 0.0), &state, ctx());
  point->set_transform_record(translation(0.0, 2.0), 1);
  state.phase = 4;
  point->translate(ZRV2_vector_2d(5.0, 0.0), 0);
  point->set_inverted(1);
  // Phase 4 reads as record 0 after record 1, so an identity result with record 1 still at (0, 2)
  // needs record 0 to become its inverse, (0, -2). The inversion mark survives this form of reset.
  point->reset_current_transform(1);
  ZRV2_transform_2d current;
  EXPECT_NEAR(point->current_transform(current).ty, 0.0, 1e-12);  // the identity
  EXPECT_TRUE(point->is_inverted());
  // Argument 0 clears record 0 instead, which lets the 2 of record 1 show through, and it also
  // removes the inversion mark.
  point->reset_current_transform(0);                              // reset flag is set at construction
  EXPECT_NEAR(point->current_transform(current).ty, 2.0, 1e-12);  // record 1
  EXPECT_FALSE(point->is_inverted());
  state.reevaluation = 1;
  point->translate(ZRV2_vector_2d(5.0, 0.0), 0);
  point->reset_current_transform(1);  // re-evaluation: plain reset
  EXPECT_NEAR(point->current_transform(current).tx, 0.0, 1e-12);
}

TEST_F(GeometryObjectTest, RestoreInPhase1MovesRecord0IntoRecord1) {
  for (int reevaluation : {0, 1}) {
    SCOPED_TRACE(reevaluation);
    auto point = ZRV2_point::construct_at(ZRV2_vector_2d(0.0, 0.0), &state, ctx());
    state.reevaluation = reevaluation;
    state.phase = 1;
    point->translate(ZRV2_vector_2d(3.0, 0.0), 0);
    // The edit sits in record 0. The restore empties it into record 1, unchanged (3) in a normal
    // solve and inverted (-3) during re-evaluation.
    point->restore_transforms();
    EXPECT_EQ(point->record(1).tx, reevaluation ? -3.0 : 3.0);
    EXPECT_EQ(point->record(0).tx, 0.0);
  }
}

TEST_F(GeometryObjectTest, SwapBaseRecordsInvertsAndExchanges) {
  auto point = ZRV2_point::construct_at(ZRV2_vector_2d(0.0, 0.0), &state, ctx());
  point->set_transform_record(translation(1.0, 0.0), 0);
  point->set_transform_record(translation(0.0, 2.0), 1);
  // Each of the two receives the inverse of the other: record 0 becomes (0, -2) and record 1
  // becomes (-1, 0).
  point->swap_base_records();
  EXPECT_EQ(point->record(0).ty, -2.0);
  EXPECT_EQ(point->record(1).tx, -1.0);
}

TEST_F(GeometryObjectTest, CircleKeepsSizeOnlyBelowTheLinearResolution) {
  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(0.0, 0.0), 1.0, &state, ctx());
  // The limit itself already counts as a change of size: a radius change equal to the resolution
  // gives false, half of it gives true.
  const double r = ctx()->linear_resolution;
  ZRV2_transform_2d t;
  t.rc1 = r;
  circle->set_transform_record(t, 2);
  EXPECT_FALSE(circle->keeps_size());
  t.rc1 = 0.5 * r;
  circle->set_transform_record(t, 2);
  EXPECT_TRUE(circle->keeps_size());
  auto plain = ZRV2_geometry::construct_internal(CIRCLE, &state, ctx());
  EXPECT_FALSE(plain->keeps_size());
}

TEST_F(GeometryObjectTest, CircleOptionsAskTheOwnerOrTheOptionWords) {
  auto* fake = app.add_circle(0.0, 0.0, 1.0);
  fake->allow_inversion = ZRV_ALLOW_CIRCLE_INVERSION_ON;
  auto circle = ZRV2_circle::construct_default(fake, &state, ctx());
  EXPECT_TRUE(circle->allow_inversion());
  EXPECT_TRUE(circle->allow_inversion());
  EXPECT_EQ(fake->option_queries, 1);  // cached after the first answer
  // Changing the owner's option alone would go unseen, because the circle keeps its first answer;
  // forget_inversion_answer is needed before the owner is asked again.
  fake->allow_inversion = ZRV_ALLOW_CIRCLE_INVERSION_OFF;
  circle->forget_inversion_answer();
  EXPECT_FALSE(circle->allow_inversion());
  EXPECT_EQ(fake->option_queries, 2);

  // DEFAULT from the owner passes the question on to the option table, while OFF overrides the ON
  // that stands there. Both calls ask the owner afresh, which raises the count from 2 to 4.
  fake->allow_zero_radius = ZRV_ALLOW_ZERO_RADIUS_DEFAULT;
  set_option_word(ZRV2_option_table::ALLOW_ZERO_RADIUS, ZRV_OP_ALLOW_ZERO_RADIUS_ON);
  EXPECT_TRUE(circle->allow_zero_radius());  // default falls back to option word 5
  fake->allow_zero_radius = ZRV_ALLOW_ZERO_RADIUS_OFF;
  EXPECT_FALSE(circle->allow_zero_radius());  // not cached
  EXPECT_EQ(fake->option_queries, 4);

  // An internal circle has no owner to ask and goes straight to the option table, where the zero
  // radius word set above is still in force.
  auto internal = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(), 1.0, &state, ctx());
  EXPECT_TRUE(internal->allow_zero_radius());
  set_option_word(ZRV2_option_table::ALLOW_CIRCLE_INVERSION, ZRV_OP_ALLOW_CIRCLE_INVERSION_ON);
  EXPECT_TRUE(internal->allow_inversion());
  EXPECT_EQ(fake->option_queries, 4);
}

TEST_F(GeometryObjectTest, OwnerChangesAndBaseCopy) {
  auto* fake = app.add_point(0.0, 0.0);
  auto point = ZRV2_point::construct_default(fake, &state, ctx());
  point->make_profile_owned();
  point->set_regeneration_flag(1);
  EXPECT_TRUE(point->has_profile_owner());
  EXPECT_FALSE(point->has_application_owner());
  EXPECT_EQ(point->profile_handle(), fake);
  EXPECT_EQ(point->application_handle(), nullptr);
  EXPECT_EQ(point->owner_bits(), 6u);
  state.phase = 2;
  point->translate(ZRV2_vector_2d(1.0, 0.0), 0);
  point->set_inverted(1);
  auto copy = ZRV2_geometry::construct_copy(*point);
  EXPECT_EQ(copy->kind(), POINT);
  EXPECT_EQ(copy->owner_bits(), 6u);
  EXPECT_EQ(copy->record(2).tx, 1.0);
  EXPECT_TRUE(copy->is_inverted());
  // The copy holds a pointer to this state, so the state has to outlive it; being declared first,
  // it is destroyed after the copy.
  ZRV2_solve_state other;
  auto moved = ZRV2_geometry::construct_copy_for(*point, &other);
  EXPECT_EQ(moved->solve_state, &other);
  auto empty = ZRV2_geometry::construct_empty();
  EXPECT_EQ(empty->kind(), NOT_GEOMETRY);
  EXPECT_EQ(empty->flag_word(), 0u);
}

TEST(InversionMarksTest, MarksCommitRestoreAndExchange) {
  ZRV2_geometry g;
  g.toggle_inverted();
  g.toggle_inverted();
  EXPECT_EQ(g.second_flag_word(), 0u);
  // The results fix the layout of the word: 4 is the current inversion, 2 the committed one and 1
  // the saved one. Commit copies bit 4 into bit 2 (4 gives 6), restore copies bit 2 into bit 4
  // even when it is clear (4 gives 0), and an exchange swaps two bits, so 5 stays 5 under the
  // saved one. Clearing touches just these three bits, which turns 0xFF into 0xF8.
  const struct {
    std::uint32_t before;
    void (ZRV2_geometry::*op)();
    std::uint32_t after;
  } cases[] = {
      {2u, &ZRV2_geometry::exchange_committed_inversion, 4u}, {5u, &ZRV2_geometry::exchange_saved_inversion, 5u},
      {4u, &ZRV2_geometry::exchange_saved_inversion, 1u},     {4u, &ZRV2_geometry::commit_inversion, 6u},
      {2u, &ZRV2_geometry::restore_committed_inversion, 6u},  {4u, &ZRV2_geometry::restore_committed_inversion, 0u},
      {0xFFu, &ZRV2_geometry::clear_inversion_marks, 0xF8u},
  };
  for (const auto& c : cases) {
    g.set_second_flag_word(c.before);
    (g.*c.op)();
    EXPECT_EQ(g.second_flag_word(), c.after) << c.before;
  }
  g.set_second_flag_word(0);
  g.set_committed_inversion(1);
  g.set_saved_inversion(1);
  g.set_inverted(1);
  EXPECT_EQ(g.second_flag_word(), 7u);
  EXPECT_TRUE(g.committed_inversion());
}

TEST(GeometryBadInputTest, EmptyGeometryWithoutLinksAnswersNeutrally) {
  ZRV2_geometry g;  // no context, no solve state
  ZRV2_vector_2d v(8.0, 9.0);
  expect_near(g.point_position(v, 1), 8.0, 9.0);
  EXPECT_EQ(g.circle_radius(1), 0.0);
  // These three calls have no result to compare: the check is that they return although there is
  // no solve state to take a phase from.
  g.translate(ZRV2_vector_2d(1.0, 1.0), 1);
  g.restore_transforms();
  g.reset_current_transform(0);
  EXPECT_EQ(g.reference_kind(), NOT_GEOMETRY);
  expect_near(g.reference_point(v, 1), 0.0, 0.0);
  EXPECT_FALSE(g.allow_zero_radius());
  EXPECT_FALSE(g.allow_inversion());
  EXPECT_EQ(zrv2_current_scale_factor(nullptr), 1.0);
  zrv2_apply_transform(ZRV2_transform_2d(), nullptr);
  EXPECT_FALSE(zrv2_saved_transform_applies(nullptr, &g));
  g.set_flag(40, 1);  // out of range: ignored
  EXPECT_FALSE(g.test_flag(40));
  ZRV2_transform_2d out = translation(4.0, 0.0);
  g.get_transform_record(7, out);  // unknown record: output untouched
  EXPECT_EQ(out.tx, 4.0);
}

TEST_F(GeometryObjectTest, UnknownKindsGetBaseAnswers) {
  // An unknown kind is not refused. It comes back as its own reference kind, and directions are
  // answered as (0, 0), so a caller has to test for zero length before normalising one.
  auto g = ZRV2_geometry::construct_internal(99, &state, ctx());
  EXPECT_EQ(g->reference_kind(), 99);
  ZRV2_vector_2d v(1.0, 1.0);
  expect_near(g->reference_direction(v, 1), 0.0, 0.0);
  expect_near(g->pattern_direction(v, 1), 0.0, 0.0);
  EXPECT_EQ(g->pattern_sense(), 1);
  EXPECT_EQ(g->offset_sign(), 1);
  EXPECT_EQ(g->offset_side(), 1);
  EXPECT_EQ(g->map_parameter_out(0.25), 0.25);
  EXPECT_EQ(g->normalise_parameter(-3.0), -3.0);
  double hi = 5.0, lo = 5.0;
  EXPECT_FALSE(g->limits(hi, lo));
  EXPECT_EQ(g->period(), 1.0);
  ZRV2_geometry_base bare(&state, ctx(), FIXED_RADIUS_CIRCLE);
  EXPECT_EQ(bare.reference_kind(), 0);
  EXPECT_TRUE(bare.is_internal());
  ZRV2_geometry_base spline(&state, ctx(), SPLINE);
  EXPECT_EQ(spline.reference_kind(), 3);
}

TEST_F(GeometryObjectTest, NonFiniteOwnerDataAreNotStored) {
  auto* fake = app.add_circle(1.0, 2.0, 3.0);
  auto circle = ZRV2_circle::construct_default(fake, &state, ctx());
  circle->load_from_owner();
  // Only the radius turns to NaN. The load has to notice it and leave the stored 3, or later sizes
  // computed from it would be NaN too.
  fake->radius = std::numeric_limits<double>::quiet_NaN();
  circle->load_from_owner();
  EXPECT_EQ(circle->radius(), 3.0);
  expect_near(circle->centre(), 1.0, 2.0);
}

TEST_F(GeometryObjectTest, ScaleFactorOfCompositeAndInversePhases) {
  auto point = ZRV2_point::construct_at(ZRV2_vector_2d(0.0, 0.0), &state, ctx());
  state.phase = 1;
  point->scale_about_origin(2.0, 0);  // record 0
  state.phase = 3;
  point->scale_about_origin(3.0, 0);  // record 1
  state.phase = 2;
  point->scale_about_origin(8.0, 0);  // record 2
  const struct {
    int phase;
    double factor;
  } cases[] = {{1, 2.0}, {2, 8.0}, {3, 3.0}, {4, 6.0}, {5, 24.0}, {6, 4.0}, {7, 1.0}};
  // The factors multiply along the records of the phase: 2 * 3 = 6 in phase 4, 8 * 3 = 24 in phase
  // 5, and 8 / 2 = 4 in phase 6, where record 0 is inverted. Phase 7 reads record 3, which was not
  // scaled.
  for (const auto& c : cases) {
    state.phase = c.phase;
    EXPECT_NEAR(zrv2_current_scale_factor(point.get()), c.factor, 1e-12) << c.phase;
  }
  state.phase = 5;
  // This answers for phase 1 while phase 5 is in force; the phase must be 5 again afterwards,
  // since the state is shared.
  EXPECT_NEAR(zrv2_scale_factor_at_phase_1(point.get()), 2.0, 1e-12);
  EXPECT_EQ(state.phase, 5);
  EXPECT_NEAR(zrv2_scale_length(point.get(), 0.5), 12.0, 1e-12);  // record 2 after record 1
}

// The saved step of a phase-4 stage: a move-flagged edit in phase 4 and the restore that keeps it.
// The records are put back to the identity afterwards, so only the saved transform remains.
template <class Edit>
void give_saved_step(ZRV2_geometry& g, ZRV2_solve_state& state, Edit edit) {
  // The phase is still 4 when this returns, so callers that need another one set it afterwards.
  // The edit has to pass the move flag, because the restore saves what the move transform
  // collected.
  state.phase = 4;
  edit(g);
  g.restore_transforms();
  for (int n = 0; n < 4; ++n) g.set_transform_record(ZRV2_transform_2d(), n);
}

// Whether a reference's saved step carries this geometry too: an ellipse and a line that moved as if
// the ellipse had been scaled about its centre do not (their saved steps already agree); everything
// else does as soon as the reference has a saved step.
TEST_F(GeometryObjectTest, SavedStepAppliesUnlessAnEllipseAndItsLineGrewTogether) {
  struct Case {
    const char* what;
    double ellipse_growth;  // radius change of the ellipse's own saved step (no motion)
    double ellipse_shift;   // translation along x of the ellipse's own saved step
    double line_shift;      // translation along y of the line's saved step (its point at (0, 4))
    bool expected;
  };
  // The ellipse's larger radius is 2, so a growth of 2 doubles it. A line at (0, 4) shifted by 4
  // ends at (0, 8), twice as far from the centre, and matches; shifted by 2 it ends at (0, 6) and
  // does not. In the third case the line fits again, but the ellipse's own step contains a motion.
  const Case cases[] = {
      {"grew twice, line twice as far", 2.0, 0.0, 4.0, false},
      {"grew twice, line one and a half as far", 2.0, 0.0, 2.0, true},
      {"ellipse itself moved", 2.0, 1.0, 4.0, true},
  };
  for (const Case& c : cases) {
    auto ellipse = ZRV2_ellipse::construct_with(nullptr, ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), 2.0, 1.0,
                                                &state, ctx());
    auto line = ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(0.0, 4.0), ZRV2_vector_2d(1.0, 0.0), &state,
                                                          ctx());
    give_saved_step(*ellipse, state, [&](ZRV2_geometry& g) {
      g.change_radius(c.ellipse_growth, 1);
      if (c.ellipse_shift != 0.0) g.translate(ZRV2_vector_2d(c.ellipse_shift, 0.0), 1);
    });
    give_saved_step(*line, state, [&](ZRV2_geometry& g) { g.translate(ZRV2_vector_2d(0.0, c.line_shift), 1); });
    EXPECT_EQ(zrv2_saved_transform_applies(ellipse.get(), line.get()), c.expected) << c.what;
  }
  auto point = ZRV2_point::construct_at(ZRV2_vector_2d(), &state, ctx());
  auto reference = ZRV2_point::construct_at(ZRV2_vector_2d(), &state, ctx());
  EXPECT_FALSE(zrv2_saved_transform_applies(point.get(), reference.get()));  // the reference saved nothing
  give_saved_step(*reference, state, [](ZRV2_geometry& g) { g.translate(ZRV2_vector_2d(10.0, 0.0), 1); });
  EXPECT_TRUE(zrv2_saved_transform_applies(point.get(), reference.get()));  // this geometry saved nothing
  give_saved_step(*point, state, [](ZRV2_geometry& g) { g.translate(ZRV2_vector_2d(0.0, 1.0), 1); });
  EXPECT_TRUE(zrv2_saved_transform_applies(point.get(), reference.get()));  // not an ellipse and a line
}

// Seen from a reference, a geometry in a composite phase moves by its phase record after record 1
// after the reference's saved step; in a plain phase, or when the reference is being reset, by its
// phase record alone.
TEST_F(GeometryObjectTest, TransformRelativeToAReferenceComposesItsSavedStep) {
  auto point = ZRV2_point::construct_at(ZRV2_vector_2d(), &state, ctx());
  auto reference = ZRV2_point::construct_at(ZRV2_vector_2d(), &state, ctx());
  give_saved_step(*reference, state, [](ZRV2_geometry& g) { g.translate(ZRV2_vector_2d(10.0, 0.0), 1); });
  point->set_transform_record(translation(1.0, 0.0), 0);
  point->set_transform_record(translation(0.0, 2.0), 1);
  point->set_transform_record(translation(0.0, 0.0), 2);
  point->set_transform_record(translation(5.0, 5.0), 3);
  struct Case {
    const char* what;
    int phase;
    bool reference_reset;
    double tx, ty;
  };
  // The steps are translations, so the expected values are plain sums: phase 4 gives (10, 0) + (0,
  // 2) + (1, 0) = (11, 2), and phase 8 gives (10, 0) + (0, 2) + (5, 5) = (15, 7).
  const Case cases[] = {
      {"composite phase 4", 4, false, 11.0, 2.0},
      {"composite phase 8", 8, false, 15.0, 7.0},
      {"plain phase 7", 7, false, 5.0, 5.0},
      {"reference being reset", 4, true, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    state.phase = c.phase;
    // Written in each case, since the flag is set at construction and the first three cases need
    // it clear.
    reference->set_reset_flag(c.reference_reset ? 1 : 0);
    ZRV2_transform_2d out;
    point->transform_relative_to(reference.get(), out);
    EXPECT_NEAR(out.tx, c.tx, 1e-12) << c.what;
    EXPECT_NEAR(out.ty, c.ty, 1e-12) << c.what;
  }
}

// Node code takes the full geometry object by a static cast when the object says it is one: the
// answer must be the dynamic type's, for the bare base of every kind, the full classes and copies.
TEST_F(GeometryObjectTest, FullGeometryAnswerFollowsTheDynamicType) {
  std::vector<std::unique_ptr<ZRV2_geometry_base>> objects;
  for (int kind = 0; kind <= RELATIVE_TRANSFORM; ++kind) {
    objects.push_back(std::make_unique<ZRV2_geometry_base>(&state, ctx(), kind));
    objects.push_back(ZRV2_geometry::construct_internal(kind, &state, ctx()));
  }
  objects.push_back(std::make_unique<ZRV2_geometry_base>());
  objects.push_back(ZRV2_geometry::construct_empty());
  auto* fake = app.add_point(1.0, 2.0);
  auto point = ZRV2_point::construct_default(fake, &state, ctx());
  // The copies have to be made before point is moved into the list, because point is null after
  // the move.
  objects.push_back(ZRV2_geometry::construct_copy(*point));
  objects.push_back(ZRV2_geometry::construct_copy_for(*point, &state));
  objects.push_back(std::move(point));
  objects.push_back(std::make_unique<ZRV2_ellipse>(nullptr, &state, ctx()));
  for (const auto& object : objects) {
    // dynamic_cast gives the true answer to compare with. A wrong yes would be the worse error,
    // since using a bare base through a static cast to the full class is undefined behaviour.
    EXPECT_EQ(object->is_full_geometry(), dynamic_cast<ZRV2_geometry*>(object.get()) != nullptr)
        << "kind " << object->kind_field();
  }
}

}  // namespace
}  // namespace geometry_test
