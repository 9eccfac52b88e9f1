// The midpoint-end chooser and the alignment of a midpoint end read through it: the other end's side
// of the centre comes from the geometry as it stands, and what the chooser recorded on the other
// spoke is undone.

#include <gtest/gtest.h>

#include "geometry/dimensions/dimension_data.h"
#include "sets/closed_form_placement.h"
#include "sets/midpoint_end_chooser.h"
#include "sets/resolved_sets_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

// A hand-made midpoint-star spoke that carries dimension data (the half spaces live there).
class DataSpoke : public ZRV2_d_node {
 public:
  DataSpoke(int kind_, ZRV2_g_node* outer, ZRV2_g_node* far, ZRV2_node_list* list, ZRV2_g_node* e1_, ZRV2_g_node* e2_,
            ZRV2_g_node* centre_)
      : ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 0.0), outer, far, list, kind_, nullptr, 0),
        e1(e1_),
        e2(e2_),
        centre(centre_) {
    equation_count_ = 1;
  }
  ZRV2_g_node* get_star_other_end(ZRV2_g_node* g) override { return g == e1 ? e2 : (g == e2 ? e1 : nullptr); }
  ZRV2_g_node* get_star_node() override { return centre; }
  ZRV2_g_node* get_star_third_end() override { return centre; }
  ZRV2_g_node* get_star_first_end() override { return e1; }
  ZRV2_g_node* get_star_second_end() override { return e2; }
  int is_star_spoke() override { return 1; }
  ZRV2_g_node* e1;
  ZRV2_g_node* e2;
  ZRV2_g_node* centre;
};

class MidpointEndChooserTest : public resolved_test::ResolvedFixture {
 protected:
  DataSpoke* spoke(int kind, ZRV2_g_node* outer, ZRV2_g_node* e1, ZRV2_g_node* e2, ZRV2_g_node* centre) {
    return new DataSpoke(kind, outer, centre, &dims, e1, e2, centre);
  }
  static int half_space(DataSpoke* s) { return s->dimension_data()->alignment_attribute(2); }
  static void set_half_space(DataSpoke* s, int value) { s->dimension_data()->set_alignment_attribute(value, 1, 2); }
};

// Two parallel end lines y = 0 and y = 4 with the centre (1, 2) between them: the centre stands on the
// left of the upper line (direction +x) and on the left of the lower one.
TEST_F(MidpointEndChooserTest, LineEndRecordsTheSideTheCentreStandsOn) {
  ZRV2_g_node* const low = line(0, 0, 1, 0);
  ZRV2_g_node* const high = line(0, 4, 1, 0);
  ZRV2_g_node* const centre = point(1, 2);
  DataSpoke* const s = spoke(MIDSTAR_END, high, low, high, centre);
  ASSERT_NE(s->dimension_data(), nullptr);
  set_half_space(s, ZRV_HALF_SPACE_RIGHT);
  int flag = 1;
  EXPECT_EQ(zrv2_choose_midpoint_end(s->first_link(), &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(half_space(s), ZRV_HALF_SPACE_LEFT);
  // The other way round the centre is on the right.
  ZRV2_g_node* const reversed = line(0, 4, -1, 0);
  DataSpoke* const r = spoke(MIDSTAR_END, reversed, low, reversed, centre);
  set_half_space(r, ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(zrv2_choose_midpoint_end(r->first_link(), &flag), 0);
  EXPECT_EQ(half_space(r), ZRV_HALF_SPACE_RIGHT);
}

TEST_F(MidpointEndChooserTest, PointEndHasNoSideAndOtherLinksAreRefused) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(4, 0);
  ZRV2_g_node* const centre = point(2, 0);
  DataSpoke* const end = spoke(MIDSTAR_END, a, a, b, centre);
  set_half_space(end, ZRV_HALF_SPACE_RIGHT);
  int flag = 1;
  EXPECT_EQ(zrv2_choose_midpoint_end(end->first_link(), &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(half_space(end), ZRV_HALF_SPACE_RIGHT);
  // The link at the centre, a centre spoke and no link at all have no end to choose for.
  struct Case {
    ZRV2_h_node* link;
    const char* what;
  };
  DataSpoke* const centre_spoke = spoke(MIDSTAR_CEN, centre, a, b, centre);
  for (const Case c : {Case{end->second_link(), "link at the centre"}, Case{centre_spoke->first_link(), "centre spoke"},
                       Case{nullptr, "null"}}) {
    flag = 1;
    EXPECT_EQ(zrv2_choose_midpoint_end(c.link, &flag), -1) << c.what;
    EXPECT_EQ(flag, 0) << c.what;
  }
  EXPECT_EQ(zrv2_choose_midpoint_end(nullptr, nullptr), -1);
}

// The alignment of one end follows the other end's side as the geometry shows it, not a half space
// an earlier choice left on the other spoke; that half space is left as it was.
TEST_F(MidpointEndChooserTest, AlignmentReadsTheOtherEndFromTheGeometry) {
  ZRV2_g_node* const low = line(0, 0, 1, 0);
  ZRV2_g_node* const high = line(0, 4, 1, 0);
  ZRV2_g_node* const centre = point(1, 2);
  DataSpoke* const mine = spoke(MIDSTAR_END, low, low, high, centre);
  DataSpoke* const theirs = spoke(MIDSTAR_END, high, low, high, centre);
  for (int own : {ZRV_HALF_SPACE_LEFT, ZRV_HALF_SPACE_RIGHT}) {
    for (int stale : {ZRV_HALF_SPACE_LEFT, ZRV_HALF_SPACE_RIGHT}) {
      set_half_space(mine, own);
      set_half_space(theirs, stale);
      const int expected = own == ZRV_HALF_SPACE_LEFT ? ZRV_HALF_SPACE_LEFT : ZRV_HALF_SPACE_RIGHT;
      EXPECT_EQ(zrv2_midstar_alignment(mine), expected) << own << " " << stale;
      EXPECT_EQ(half_space(theirs), stale) << own << " " << stale;
    }
  }
}

// The saver puts back senses and half spaces whatever was written inside its scope.
TEST_F(MidpointEndChooserTest, SenseSaverRestoresSensesAndHalfSpaces) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(4, 0);
  ZRV2_g_node* const centre = point(2, 0);
  DataSpoke* const s = spoke(MIDSTAR_END, a, a, b, centre);
  s->stored_alignment = 1;
  s->alignment = 2;
  s->dimension_data()->set_alignment_attribute(ZRV_HALF_SPACE_LEFT, 1, 0);
  {
    zrv2_sense_saver keep(s);
    s->stored_alignment = 3;
    s->alignment = 4;
    s->dimension_data()->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);
  }
  EXPECT_EQ(s->stored_alignment, 1);
  EXPECT_EQ(s->alignment, 2);
  EXPECT_EQ(s->dimension_data()->alignment_attribute(0), ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(s->dimension_data()->alignment_attribute(2), ZRV_HALF_SPACE_LEFT);
  zrv2_sense_saver nothing(nullptr);
}

}  // namespace
