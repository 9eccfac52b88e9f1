// How the geometries of a constraint move together: one set, all fixed, a frozen member, a free one;
// and which constraint kinds carry no value.

#include <gtest/gtest.h>

#include <initializer_list>

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "profile_fixture.h"

namespace {

class JointFixingTest : public ProfileFixture {
 protected:
  // A set of the given kind holding the given members.
  ZRV2_g_node* set(int kind, std::initializer_list<ZRV2_g_node*> members) {
    zrv_test::FakeGeometry* const geometry = app.add_point(0, 0);
    geometry->type = kind;
    ZRV2_g_node* const g = ZRV_add_g(h, geometry);
    for (ZRV2_g_node* m : members) ZRV_move_to_set(h, m, g);
    return g;
  }
};

}  // namespace

TEST_F(JointFixingTest, MembersOfOneSetMoveTogether) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_g_node* const c = point(2, 0);
  ASSERT_NE(set(ZRV_SET, {a, b, c}), nullptr);
  EXPECT_EQ(a->joint_fixing2(b, 0), 0);
  EXPECT_EQ(a->joint_fixing3(b, c, 1), 0);
  EXPECT_EQ(a->joint_fixing4(b, c, a, 0), 0);
  b->fixity = kFixityFrozen;  // one member frozen
  EXPECT_EQ(a->joint_fixing2(b, 0), 2);
  EXPECT_EQ(a->joint_fixing3(c, b, 0), 2);
  // A node outside the set breaks the common set: the fixities decide (a free one gives 3).
  EXPECT_EQ(a->joint_fixing2(point(5, 5), 0), 3);
}

TEST_F(JointFixingTest, ScalableSetIsNoCommonSetForTheRigidOnlyTest) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(1, 0);
  ASSERT_NE(set(ZRV_SCALABLE_SET, {a, b}), nullptr);
  EXPECT_EQ(a->joint_fixing2(b, 0), 0);
  EXPECT_EQ(a->joint_fixing2(b, 1), 3);  // both free
}

TEST_F(JointFixingTest, FixitiesDecideOutsideSets) {
  struct Case {
    int a;
    int b;
    int expected;
  };
  const Case cases[] = {
      {kFixityFixed, kFixityFixed, 1},
      {kFixityFixed, kFixityFree, 3},
      {kFixityFixed, kFixityFrozen, 2},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* const a = point(0, 0);
    ZRV2_g_node* const b = point(1, 0);
    a->fixity = c.a;
    b->fixity = c.b;
    EXPECT_EQ(a->joint_fixing2(b, 0), c.expected) << c.a << " " << c.b;
    EXPECT_EQ(b->joint_fixing2(a, 1), c.expected) << c.a << " " << c.b;
  }
  EXPECT_EQ(point(0, 0)->joint_fixing2(nullptr, 0), 3);
}

TEST_F(JointFixingTest, ValuelessKinds) {
  ZRV2_g_node* const a = line(0, 0, 1, 0);
  ZRV2_g_node* const b = line(0, 1, 1, 0.1);
  struct Case {
    int type;
    int valueless;
  };
  const Case cases[] = {{ZRV_DISTANCE, 0}, {ZRV_ANGLE, 0}, {ZRV_PARALLEL, 1}, {ZRV_COINCIDENT, 1}};
  int made = 0;
  for (const Case& c : cases) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(c.type, 1.0, nullptr, nullptr), a, b);
    if (d == nullptr) continue;  // a kind the pair cannot take
    ++made;
    EXPECT_EQ(d->is_valueless_type() != 0, c.valueless != 0) << c.type;
  }
  EXPECT_GE(made, 3);
}
