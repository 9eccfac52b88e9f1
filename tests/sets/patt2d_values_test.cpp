// Values of two-dimensional patterns: value r_nodes from instance distances, their statuses when the
// pattern is pre-resolved, and estimates from the current positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sets/patt2d_fixture.h"
#include "sets/patt2d_value_nodes.h"
#include "sets/patt2d_values.h"

namespace {

using patt2d_test::Patt2dTest;

// Checks how the two step values of a pattern are found. Distances between a source and its
// instances are turned into value nodes, which the tests read back through value_nodes(). Other
// tests pre-resolve a pattern that carries two value nodes for the same step, or call
// refresh_derived_values() to estimate the steps from where the instances currently lie. Expected
// results follow from the lattice multipliers given to prepared(), so positions, multipliers and
// distances must be changed together.
class Patt2dValuesTest : public Patt2dTest {
 protected:
  static double value_of(ZRV2_r_node* r) {
    double v = 0.0;
    // EXPECT is used because a gtest ASSERT cannot be placed in a function that returns a value; a
    // failed read is reported and the test goes on.
    EXPECT_EQ(zrv2_patt2d_value_and_kind(r, nullptr, &v), 1);
    return v;
  }
  // Source at the origin, instances at lattice (2, 0) and (0, 3) with distances 10 and 9.
  void lattice_with_distances(ZRV2_patt2d_g_node* p) {
    // The members are replaced on each call, so in a loop they name the geometry of the latest
    // pass only.
    s = point(0, 0);
    b1 = point(10, 0);
    b2 = point(0, 9);
    classes({s, b1, b2});
    prepared(s, b1, p, 2, 0);
    prepared(s, b2, p, 0, 3);
    // The distance covers two first steps, so the value is 10 / 2 = 5; the next one covers three
    // second steps and gives 9 / 3 = 3.
    d1 = owned(s, b1, ZRV_DISTANCE, DISTANCE, 10.0);
    d2 = owned(s, b2, ZRV_DISTANCE, DISTANCE, 9.0);
  }
  ZRV2_g_node* s = nullptr;
  ZRV2_g_node* b1 = nullptr;
  ZRV2_g_node* b2 = nullptr;
  ZRV2_d_node* d1 = nullptr;
  ZRV2_d_node* d2 = nullptr;
};

TEST_F(Patt2dValuesTest, TwoInstanceDistancesGiveBothValuesWithTheSignOfTheCurrentOnes) {
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    ZRV2_patt2d_g_node* p = pattern();
    // The current values 4 and 2 differ from the expected 5 and 3 on purpose: they may supply only
    // the sign, while the size must come from the distances.
    p->geometry_object()->set_patt2d_values(sign * 4.0, sign * 2.0);
    lattice_with_distances(p);
    int ma = 0, na = 0, mb = 0, nb = 0;
    ZRV2_d_node* first = nullptr;
    ZRV2_d_node* second = nullptr;
    ASSERT_EQ(zrv2_patt2d_find_instance_distances(p, &ma, &na, &mb, &nb, &first, &second), 2);
    zrv2_patt2d_values_from_distances(&dimension_system.unknown_list, &dimension_system.r_list);
    const std::vector<ZRV2_r_node*> made = value_nodes(p);
    ASSERT_EQ(made.size(), 2u);
    for (ZRV2_r_node* r : made) {
      if (r->kind == PATT2D_VALUE_1) EXPECT_NEAR(value_of(r), sign * 5.0, 1e-9);
      else EXPECT_NEAR(value_of(r), sign * 3.0, 1e-9);
    }
    for (ZRV2_d_node* d : {d1, d2}) EXPECT_NE(d->d_flags & 0x4000u, 0u);
    // A second run finds the value nodes and adds none.
    zrv2_patt2d_values_from_distances(&dimension_system.unknown_list, &dimension_system.r_list);
    // The size stays at two because nodes already on the pattern are found again, so repeating the
    // step is harmless to the count.
    EXPECT_EQ(value_nodes(p).size(), 2u);
  }
}

// The multipliers (1, 1) and (2, 2) give the determinant 1*2 - 1*2 = 0, so the second distance
// says nothing new: 3.0 is just twice 1.5. One equation with both steps in it cannot be split into
// two values.
TEST_F(Patt2dValuesTest, ProportionalMultipliersCountOnceAndNeedAZeroMultiplier) {
  ZRV2_patt2d_g_node* p = pattern();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* x = point(1, 1);
  ZRV2_g_node* y = point(2, 2);
  classes({a, x, y});
  prepared(a, x, p, 1, 1);
  prepared(a, y, p, 2, 2);
  owned(a, x, ZRV_DISTANCE, DISTANCE, 1.5);
  owned(a, y, ZRV_DISTANCE, DISTANCE, 3.0);
  int ma = 0, na = 0, mb = 0, nb = 0;
  ZRV2_d_node* first = nullptr;
  ZRV2_d_node* second = nullptr;
  EXPECT_EQ(zrv2_patt2d_find_instance_distances(p, &ma, &na, &mb, &nb, &first, &second), 1);
  EXPECT_EQ(second, nullptr);
  zrv2_patt2d_values_from_distances(&dimension_system.unknown_list, &dimension_system.r_list);
  EXPECT_TRUE(value_nodes(p).empty()) << "both multipliers non-zero make no single value";
}

TEST_F(Patt2dValuesTest, PairedValuesFromTwoDiagonalDistances) {
  ZRV2_patt2d_g_node* p = pattern();
  // The current values are positive, so the positive roots are expected, and they are far enough
  // from 3 and 4 to show that the result was computed.
  p->geometry_object()->set_patt2d_values(1.0, 1.0);
  ref1->direction_class = 7;
  ref2->direction_class = -7;
  ASSERT_TRUE(zrv2_patt2d_directions_perpendicular(p));
  // Steps 3 and 4: (1, 1) at distance 5, (1, 2) at distance sqrt(73).
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* x = point(3, 4);
  ZRV2_g_node* y = point(3, 8);
  classes({a, x, y});
  prepared(a, x, p, 1, 1);
  prepared(a, y, p, 1, 2);
  owned(a, x, ZRV_DISTANCE, DISTANCE, 5.0);
  // With perpendicular steps u and v the distances give u*u + v*v = 25 and u*u + 4*v*v = 73.
  // Subtracting leaves 3*v*v = 48, so v = 4 and u = 3.
  owned(a, y, ZRV_DISTANCE, DISTANCE, std::sqrt(73.0));
  zrv2_patt2d_values_from_distances(&dimension_system.unknown_list, &dimension_system.r_list);
  const std::vector<ZRV2_r_node*> made = value_nodes(p);
  ASSERT_EQ(made.size(), 2u);
  for (ZRV2_r_node* r : made) EXPECT_NEAR(value_of(r), r->kind == PATT2D_VALUE_1 ? 3.0 : 4.0, 1e-9);
}

TEST_F(Patt2dValuesTest, PreResolvedValuesPruneRigidDuplicatesOrReportOverDefinition) {
  struct Case {
    const char* name;
    double second;
    std::vector<int> statuses;
    int node_status;
  };
  const Case cases[] = {
      {"agree", 10.0 + 1e-9, {RESOLVED, PRUNED}, G_UNKNOWN},  // sorted: one kept, one pruned
      {"differ", 12.0, {NOT_RESOLVABLE, NOT_RESOLVABLE}, G_OVER_DEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_patt2d_g_node* p = pattern();
    ZRV2_g_node* a = point(0, 0);
    ZRV2_g_node* b = point(10, 0);
    ZRV2_d_node* da = owned(a, b, ZRV_DISTANCE, DISTANCE, 10.0);
    ZRV2_d_node* db = owned(a, b, ZRV_DISTANCE, DISTANCE, c.second);
    auto* r1 = new ZRV2_int_patt_val_r_node(p, da, &dimension_system.r_list, 1, PATT2D_VALUE_1);
    auto* r2 = new ZRV2_int_patt_val_r_node(p, db, &dimension_system.r_list, 1, PATT2D_VALUE_1);
    r1->r_flags |= 0x4u;
    r2->r_flags |= 0x4u;
    zrv2_patt2d_pre_resolve_node(p);
    EXPECT_EQ(p->status, RESOLVED);
    EXPECT_NE(p->flags & 0x8000u, 0u);
    EXPECT_EQ(p->owner_list, &dimension_system.resolved_list);
    std::vector<int> statuses{r1->status, r2->status};
    // Which of two equal values is kept is not fixed, so the statuses are sorted before comparing,
    // and the expected lists must be written in ascending order.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, c.statuses);
    // The status is reset and merged with a neutral one, so an over-defined result can only come
    // from the pattern's conflicting value nodes, 10 against 12.
    p->public_status = G_UNKNOWN;
    p->merge_public_status(G_UNKNOWN);
    EXPECT_EQ(p->public_status, c.node_status);
  }
}

TEST_F(Patt2dValuesTest, EstimatesFromPointInstances) {
  ZRV2_patt2d_g_node* p = pattern();
  // The source is away from the origin, so only differences count: (9 - 1) / 2 = 4 and (8.5 - 1) /
  // 3 = 2.5. The third instance agrees, at (1 + 4, 1 + 2.5).
  ZRV2_g_node* a = point(1, 1);
  ZRV2_g_node* x = point(9, 1);    // (2, 0) with steps 4 and 2.5
  ZRV2_g_node* y = point(1, 8.5);  // (0, 3)
  ZRV2_g_node* z = point(5, 3.5);  // (1, 1)
  prepared(a, x, p, 2, 0);
  prepared(a, y, p, 0, 3);
  prepared(a, z, p, 1, 1);
  p->refresh_derived_values();
  EXPECT_NEAR(values(p).first, 4.0, 1e-9);
  EXPECT_NEAR(values(p).second, 2.5, 1e-9);
}

TEST_F(Patt2dValuesTest, EstimatesWithParallelReferencesUseIndependentRelations) {
  // Both references run along x, so a displacement cannot be split by direction. The relations (1,
  // 0) and (0, 1) are independent and give 3 and 5 separately.
  ZRV2_patt2d_g_node* p = pattern(1, 0, 1, 0);
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* x = point(3, 0);
  ZRV2_g_node* y = point(5, 0);
  prepared(a, x, p, 1, 0);
  prepared(a, y, p, 0, 1);
  p->refresh_derived_values();
  EXPECT_NEAR(values(p).first, 3.0, 1e-9);
  EXPECT_NEAR(values(p).second, 5.0, 1e-9);
}

TEST_F(Patt2dValuesTest, EstimatesFromLineInstancesAndWithoutRelations) {
  ZRV2_patt2d_g_node* p = pattern();
  // Starting from 7 shows that the estimate really writes 0 and does not just leave the old
  // values.
  p->geometry_object()->set_patt2d_values(7.0, 7.0);
  p->refresh_derived_values();
  EXPECT_EQ(values(p), std::make_pair(0.0, 0.0)) << "no relation gives 0";
  // Vertical lines two steps of 1.5 apart along the first direction; horizontal lines one step of
  // 2 apart along the second.
  ZRV2_g_node* v0 = line(0, 0, 0, 1);
  ZRV2_g_node* v1 = line(3, 0, 0, 1);
  ZRV2_g_node* h0 = line(0, 0, 1, 0);
  ZRV2_g_node* h1 = line(0, 2, 1, 0);
  prepared(v0, v1, p, 2, 0);
  prepared(h0, h1, p, 0, 1);
  p->refresh_derived_values();
  // Only the size is checked, 3 / 2 = 1.5 and 2 / 1 = 2, so either sign is accepted for lines.
  EXPECT_NEAR(std::fabs(values(p).first), 1.5, 1e-9);
  EXPECT_NEAR(std::fabs(values(p).second), 2.0, 1e-9);
}

}  // namespace
