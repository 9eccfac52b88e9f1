// Which constraints the model check may leave out because the geometry they relate cannot move:
// the rules of the pattern instance constraint and of the equal-distance constraint, on nodes made
// through the interface.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::ZrvSketch;

ZRV2_g_node* point(ZrvSketch& s, double x, double y) { return ZRV_add_g(s.h, s.app.add_point(x, y)); }

ZRV2_g_node* set_of(ZrvSketch& s, int type, std::initializer_list<ZRV2_g_node*> members) {
  zrv_test::FakeGeometry* const geometry = s.app.add_point(0, 0);
  geometry->type = type;
  ZRV2_g_node* const set = ZRV_add_g(s.h, geometry);
  for (ZRV2_g_node* m : members) EXPECT_EQ(ZRV_move_to_set(s.h, m, set), 1);
  return set;
}

void set_fixity(std::initializer_list<ZRV2_g_node*> nodes, int fixity) {
  for (ZRV2_g_node* g : nodes) g->fixity = fixity;
}

// An instance constraint of a pattern is held only when both instances, the pattern and the
// pattern's reference are all held; a set holding the instances does not hold the pattern's step.
TEST(RigidMembershipRulesTest, PatternInstanceNeedsInstancesPatternAndReferenceHeld) {
  ZrvSketch s;
  ZRV2_g_node* const centre = point(s, 0, 0);
  ZRV2_g_node* const pattern = ZRV_add_pattern(s.h, nullptr, centre);
  ASSERT_NE(pattern, nullptr);
  ZRV2_g_node* const p = point(s, 1, 0);
  ZRV2_g_node* const q = point(s, 0, 1);
  zrv_test::FakeDimension* const data = s.app.add_dimension(ZRV_PATTERNED, 0.0, nullptr, nullptr);
  data->multiplier = 1;
  ZRV2_d_node* const instance = ZRV_add_d3(s.h, data, p, q, pattern);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(instance->kind, PATTERNED);

  set_fixity({p, q, pattern, centre}, kFixityFixed);
  EXPECT_TRUE(instance->is_between_rigid());
  // A free reference lets the step change.
  centre->fixity = kFixityFree;
  EXPECT_FALSE(instance->is_between_rigid());
  centre->fixity = kFixityFrozen;
  EXPECT_TRUE(instance->is_between_rigid());
  pattern->fixity = kFixityFree;
  EXPECT_FALSE(instance->is_between_rigid());
  // Both instances in one rigid set, the pattern free: not held.
  set_fixity({p, q}, kFixityFree);
  set_of(s, ZRV_SET, {p, q});
  EXPECT_FALSE(instance->is_between_rigid());
}

// An equal distance is held when none of its four geometries can move, or when one rigid application
// set holds all four; a scalable set keeps angles but not distances, so it holds nothing here.
TEST(RigidMembershipRulesTest, EqualDistanceNeedsFourHeldGeometriesOrOneRigidSet) {
  struct Case {
    const char* name;
    int set_type;  // -1: no set
    int fixity_of_last;
    bool held;
  };
  const Case cases[] = {
      {"all four fixed", -1, kFixityFixed, true},
      {"three fixed, one frozen", -1, kFixityFrozen, true},
      {"one free outside any set", -1, kFixityFree, false},
      {"all four free in one rigid set", ZRV_SET, kFixityFree, true},
      {"all four free in one scalable set", ZRV_SCALABLE_SET, kFixityFree, false},
      {"all four free in one uni-scalable set", ZRV_UNI_SCALABLE_SET, kFixityFree, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZrvSketch s;
    ZRV2_g_node* const a = point(s, 0, 0);
    ZRV2_g_node* const b = point(s, 1, 0);
    ZRV2_g_node* const d1 = point(s, 0, 2);
    ZRV2_g_node* const d2 = point(s, 1, 2);
    ZRV2_d_node* const equal =
        ZRV_add_d4(s.h, s.app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), a, b, d1, d2);
    ASSERT_NE(equal, nullptr);
    if (c.set_type >= 0) {
      set_of(s, c.set_type, {a, b, d1, d2});
    } else {
      set_fixity({a, b, d1}, kFixityFixed);
      d2->fixity = c.fixity_of_last;
    }
    EXPECT_EQ(equal->is_between_rigid(), c.held);
  }
}

}  // namespace
