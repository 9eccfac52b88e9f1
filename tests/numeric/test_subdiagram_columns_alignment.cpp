// Constraint alignment upkeep: explicit-sign codes, the refresh from the stored sense and the
// dimension's flip flags, and the saver that puts a constraint's alignment back.

#include <gtest/gtest.h>

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node_geometry_fixture.h"
#include "numeric/subdiagram_alignment.h"
#include "zrv/zrv_enums.h"

namespace {

using D = ZRV2_dimension_data;

TEST(ExplicitAlignmentTest, ImplicitCodesTakeTheirDecodedSigns) {
  EXPECT_EQ(zrv2_explicit_alignment(4), 0x47);  // signs +1, +1, +1
  for (int code = 1; code <= 8; ++code) {
    const int e = zrv2_explicit_alignment(code);
    ASSERT_NE(e & 0x40, 0) << code;
    int a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    zrv2_decode_alignment_signs(code, a0, a1, a2);
    zrv2_decode_alignment_signs(e, b0, b1, b2);
    EXPECT_EQ(a0, b0) << code;
    EXPECT_EQ(a1, b1) << code;
    EXPECT_EQ(a2, b2) << code;
  }
  // Explicit codes, undetermined bits included, pass unchanged.
  for (int code : {0x40, 0x45, 0x47 | 0x08, 0x7f}) EXPECT_EQ(zrv2_explicit_alignment(code), code);
}

using AlignmentRefreshTest = nodes_test::DNodeGeometryTest;

TEST_F(AlignmentRefreshTest, AnInternalEndAnswersAtOnceAndChangesNothing) {
  ZRV2_g_node* number = dimension_system.new_variable(nullptr);
  ASSERT_EQ(number->kind(), kGKindNumber);
  ZRV2_d_node* d = kit(number, point(0, 0), DISTANCE);
  d->stored_alignment = 3;
  d->alignment = 5;
  EXPECT_EQ(d->refresh_alignment(), 0);
  EXPECT_EQ(d->alignment, 5);
  EXPECT_EQ(d->stored_alignment, 3);
  d->erase();
  number->erase();
}

TEST_F(AlignmentRefreshTest, CurrentAlignmentFollowsStoredSenseAndEndFlips) {
  ZRV2_d_node* d = kit(line(0, 0, 1, 0), line(0, 1, 1, 0), PARALLEL);
  D* data = d->dimension_data();
  ASSERT_NE(data, nullptr);
  d->stored_alignment = 0x47;
  d->alignment = 2;
  EXPECT_EQ(d->refresh_alignment(), 0);
  EXPECT_EQ(d->alignment, 0x47);

  // The first end's flip flag flips sign 1; the transient per-end bit it leaves is cleared first
  // by the next refresh, so a second refresh gives the same code.
  data->set_flag(kRefreshFirstFlipped);
  d->refresh_alignment();
  EXPECT_EQ(d->alignment, 0x46);
  d->refresh_alignment();
  EXPECT_EQ(d->alignment, 0x46);

  data->clear_flag(kRefreshFirstFlipped);
  data->set_flag(kRefreshSecondFlipped);
  d->refresh_alignment();
  EXPECT_EQ(d->alignment, 0x45);
  data->clear_flag(kRefreshSecondFlipped);
  d->refresh_alignment();
  EXPECT_EQ(d->alignment, 0x47);
  EXPECT_EQ(data->flags() & kRefreshTransientBits, 0u);
}

TEST_F(AlignmentRefreshTest, HalfSpaceRestartsFromTheAttributeAndSwapsOnRequest) {
  ZRV2_d_node* d = kit(point(0, 0), line(0, 1, 1, 0), DISTANCE);
  D* data = d->dimension_data();
  ASSERT_NE(data, nullptr);
  data->set_alignment_attribute(1, 1, 0);
  data->set_alignment_attribute(2, 1, 2);
  d->refresh_alignment();
  EXPECT_EQ(data->alignment_attribute(2), 1);

  data->set_flag(kRefreshSwapHalfSpace);
  d->refresh_alignment();
  EXPECT_EQ(data->alignment_attribute(2), 2);
  d->refresh_alignment();  // starts again from the attribute: the same answer
  EXPECT_EQ(data->alignment_attribute(2), 2);
  EXPECT_EQ(data->alignment_attribute(0), 1);
}

// A constraint between two points reads no position in its refresh, so a refresh that finds it
// settled changes nothing; each input that is not settled must still be acted on.
TEST_F(AlignmentRefreshTest, SettledPointPairIsKeptAndEveryUnsettledInputIsActedOn) {
  struct Case {
    const char* name;
    void (*unsettle)(ZRV2_d_node*, D*);
    void (*check)(ZRV2_d_node*, D*);
  };
  const Case cases[] = {
      {"settled", [](ZRV2_d_node*, D*) {},
       [](ZRV2_d_node* d, D* data) {
         EXPECT_EQ(d->alignment, 0x47);
         EXPECT_EQ(zrv2_d_node_sense(d, 1), 0x47);
         EXPECT_EQ(data->alignment_attribute(2), 1);
       }},
      {"alignment away from the stored one", [](ZRV2_d_node* d, D*) { d->alignment = 0x41; },
       [](ZRV2_d_node* d, D*) { EXPECT_EQ(d->alignment, 0x47); }},
      {"stale sense", [](ZRV2_d_node* d, D*) { d->refreshed_sense = 0; },
       [](ZRV2_d_node* d, D*) { EXPECT_EQ(zrv2_d_node_sense(d, 1), 0x47); }},
      {"half space away from the base one", [](ZRV2_d_node*, D* data) { data->set_alignment_attribute(2, 1, 2); },
       [](ZRV2_d_node*, D* data) { EXPECT_EQ(data->alignment_attribute(2), 1); }},
      {"swap requested", [](ZRV2_d_node*, D* data) { data->set_flag(kRefreshSwapHalfSpace); },
       [](ZRV2_d_node*, D* data) { EXPECT_EQ(data->alignment_attribute(2), 2); }},
      {"first end flipped", [](ZRV2_d_node*, D* data) { data->set_flag(kRefreshFirstFlipped); },
       [](ZRV2_d_node* d, D*) {
         EXPECT_NE(d->alignment, 0x47);
         EXPECT_EQ(zrv2_d_node_sense(d, 1), d->alignment);
       }},
      {"transient bit left", [](ZRV2_d_node*, D* data) { data->set_flag(kRefreshCircleEndsToggled); },
       [](ZRV2_d_node*, D* data) { EXPECT_EQ(data->flags() & kRefreshTransientBits, 0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_d_node* d = kit(point(0, 0), point(3, 4), DISTANCE);
    D* data = d->dimension_data();
    ASSERT_NE(data, nullptr);
    d->stored_alignment = 0x47;
    data->set_alignment_attribute(1, 1, 0);
    d->refresh_alignment();  // settles it
    c.unsettle(d, data);
    EXPECT_EQ(d->refresh_alignment(), 0);
    c.check(d, data);
    d->erase();
  }
}

TEST_F(AlignmentRefreshTest, CircleEndToggleFlipsTheNonCircleEnd) {
  ZRV2_d_node* d = kit(point(3, 0), circle(0, 0, 1), DISTANCE);
  D* data = d->dimension_data();
  ASSERT_NE(data, nullptr);
  d->alignment = 0x47;
  d->toggle_circle_ends();
  // All signs flipped, then the point's: only sign 2 and 3 stay negated.
  EXPECT_EQ(d->alignment, 0x41);
  EXPECT_TRUE(data->test_flag(kRefreshCircleEndsToggled));
  d->toggle_circle_ends();
  EXPECT_EQ(d->alignment, 0x47);
  EXPECT_FALSE(data->test_flag(kRefreshCircleEndsToggled));
}

TEST_F(AlignmentRefreshTest, SaverRestoresSensesAndDimensionAttributes) {
  ZRV2_d_node* d = kit(line(0, 0, 1, 0), line(0, 1, 1, 0), PARALLEL);
  D* data = d->dimension_data();
  ASSERT_NE(data, nullptr);
  d->set_alignment(3, 1, 0);
  d->set_alignment(4, 1, 2);
  data->set_alignment_attribute(1, 1, 0);
  {
    ZRV2_alignment_saver saver(d);
    d->set_alignment(0x47, 1, 0);
    data->set_alignment_attribute(2, 1, 0);
    data->set_flag(D::kAlignmentFlipped1);
    saver.restore();
    EXPECT_EQ(zrv2_d_node_sense(d, 0), 3);
    EXPECT_EQ(zrv2_d_node_sense(d, 2), 4);
    EXPECT_EQ(data->alignment_attribute(0), 1);
    EXPECT_FALSE(data->test_flag(D::kAlignmentFlipped1));
    d->set_alignment(6, 1, 0);  // changed again: the end of the scope restores too
  }
  EXPECT_EQ(zrv2_d_node_sense(d, 0), 3);
  EXPECT_EQ(zrv2_d_node_sense(d, 2), 4);
}

TEST_F(AlignmentRefreshTest, AlignmentFlagsAnswerOtherKindsByKind) {
  ZRV2_d_node* parallel = kit(line(0, 0, 1, 0), line(0, 1, 1, 0), PARALLEL);
  int first = 0, second = 0, pending = 0;
  EXPECT_EQ(parallel->alignment_flags(&first, &second, &pending), PARALLEL);
  ZRV2_d_node* distance = kit(point(0, 0), point(1, 0), DISTANCE);
  EXPECT_EQ(distance->alignment_flags(&first, &second, &pending), 0);
}

// A pending circle-end toggle is carried out by every refresh from the stored sense, so two refreshes
// agree; without it the stored sense stands.
// An inverted circle end: an open (implicit) current code first becomes the explicit form of the
// stored sense, and an explicit one then has the circle's end flipped, as the first-end flip flag
// flips it on a circle that is not inverted.
TEST_F(AlignmentRefreshTest, AnInvertedCircleEndMakesTheCodeExplicitAndFlipsItsEnd) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_d_node* d = kit(c, point(3, 0), DISTANCE);
  D* data = d->dimension_data();
  ASSERT_NE(data, nullptr);
  // The reference: the explicit code with the first end flipped by the flag.
  d->stored_alignment = 0x47;
  data->set_flag(kRefreshFirstFlipped);
  d->refresh_alignment();
  const int flipped = d->alignment;
  ASSERT_NE(flipped, 0x47);
  data->clear_flag(kRefreshFirstFlipped);
  d->refresh_alignment();
  ASSERT_EQ(d->alignment, 0x47);
  // Not inverted, an implicit stored sense stays implicit.
  d->stored_alignment = 4;
  d->refresh_alignment();
  EXPECT_EQ(d->alignment, 4);

  c->geometry_object()->set_inverted(1);
  struct Case {
    const char* name;
    int stored;
  };
  const Case cases[] = {{"implicit stored sense", 4}, {"explicit stored sense", 0x47}};
  for (const Case& k : cases) {
    d->stored_alignment = k.stored;
    d->refresh_alignment();
    EXPECT_EQ(d->alignment, flipped) << k.name;
  }
  c->geometry_object()->set_inverted(0);
}

TEST_F(AlignmentRefreshTest, PendingCircleEndToggleIsCarriedOutByEveryRefresh) {
  ZRV2_d_node* d = kit(point(3, 0), circle(0, 0, 1), DISTANCE);
  D* data = d->dimension_data();
  ASSERT_NE(data, nullptr);
  d->stored_alignment = 0x47;
  data->set_flag(kRefreshTogglePending);
  for (int pass = 0; pass < 2; ++pass) {
    d->refresh_alignment();
    EXPECT_EQ(d->alignment, 0x41) << pass;  // every sign flipped, then the point's again
    EXPECT_TRUE(data->test_flag(kRefreshCircleEndsToggled)) << pass;
  }
  data->clear_flag(kRefreshTogglePending);
  d->refresh_alignment();
  EXPECT_EQ(d->alignment, 0x47);
}

// A circle against a line, the line above it, with an explicit alignment: a recorded half space that
// disagrees with the side the line lies on is turned round with the third sign of the code, marked
// reversed, and the refresh answers 0; a code whose second sign is set, or whose first-end sign and
// third sign say the far side, passes the test unchanged and answers 1; an agreeing half space, a
// coincidence or a point end leaves the code alone and answers 0.
TEST_F(AlignmentRefreshTest, CircleSideDecisionTurnsACircleLineDistanceOntoTheSideItLiesOn) {
  struct Case {
    const char* name;
    int kind;
    bool point_end;
    int half_space;  // recorded half space, copied into the current one by the refresh
    int stored;
    int alignment;  // after
    int result;
    bool reversed;
    int current_half_space;  // after
  };
  const Case cases[] = {
      {"disagreeing, first sign -, third +: third sign turned", DISTANCE, false, 2, 0x40, 0x44, 0, true, 1},
      {"disagreeing, first sign +: third sign turned", DISTANCE, false, 2, 0x41, 0x45, 0, true, 1},
      {"disagreeing, first +, third +: turned the other way", DISTANCE, false, 2, 0x45, 0x41, 0, true, 1},
      {"disagreeing, second sign set: unchanged", DISTANCE, false, 2, 0x43, 0x43, 1, false, 2},
      {"disagreeing, far side by the third sign: unchanged", DISTANCE, false, 2, 0x44, 0x44, 1, false, 2},
      {"agreeing half space", DISTANCE, false, 1, 0x40, 0x40, 0, false, 1},
      {"a tangency disagreeing", TANGENT, false, 2, 0x40, 0x44, 0, true, 1},
      {"a coincidence is not asked", COINCIDENT, false, 2, 0x40, 0x40, 0, false, 2},
      {"a point end is not asked", DISTANCE, true, 2, 0x40, 0x40, 0, false, 2},
  };
  for (const Case& k : cases) {
    ZRV2_g_node* c = circle(0, 0, 1);
    ZRV2_g_node* other = k.point_end ? point(0, 3) : line(0, 3, 1, 0);
    ZRV2_d_node* d = kit(c, other, k.kind);
    D* data = d->dimension_data();
    ASSERT_NE(data, nullptr) << k.name;
    data->set_alignment_attribute(k.half_space, 1, 0);
    d->stored_alignment = k.stored;
    EXPECT_EQ(d->refresh_alignment(), k.result) << k.name;
    EXPECT_EQ(d->alignment, k.alignment) << k.name;
    EXPECT_EQ(data->test_flag(ZRV2_dimension_data::kHalfSpaceReversed), k.reversed) << k.name;
    EXPECT_EQ(data->alignment_attribute(2), k.current_half_space) << k.name;
  }
}

}  // namespace
