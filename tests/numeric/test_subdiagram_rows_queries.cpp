// The record queries that rows ask while they add Jacobian entries: rotational and translational
// freedoms by geometry kind, record indices and identity-class representatives.

#include <memory>

#include "geometry/objects/geometry.h"
#include "numeric/straight_curve.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

using numeric_test::StraightCurve;

using SubdiagramQueriesTest = RowsFixture;

TEST_F(SubdiagramQueriesTest, FreedomRolesByGeometryKind) {
  struct Case {
    const char* name;
    ZRV2_g_node* node;
    int direction;        // rotational freedom index
    bool translation[3];  // freedoms 0-2 are translations
  };
  const Case cases[] = {
      {"point", point(1.0, 2.0), -1, {true, true, false}},
      {"line",
       loaded(new ZRV2_g_node(app.add_line(0, 0, 1, 0), &unknowns, kGKindLine, &dimension_system.counts, context(), 0,
                              0, 0, 0)),
       1,
       {true, false, false}},
      {"circle", circle(0.0, 0.0, 1.0), -1, {true, true, false}},
      {"number", variable(2.0), -1, {false, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sub.direction_freedom_index(c.node), c.direction) << c.name;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(zrv2_is_translation_freedom(&sub, c.node, i), c.translation[i]) << c.name << " freedom " << i;
    EXPECT_FALSE(sub.is_dependence_driven(c.node)) << c.name;
  }
  EXPECT_EQ(sub.direction_freedom_index(nullptr), -1);
}

TEST_F(SubdiagramQueriesTest, RecordIndicesAndIdentityRepresentatives) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(0.0, 0.0);
  ZRV2_g_node* c = point(1.0, 0.0);
  ZRV2_g_node* fixed = point(5.0, 5.0);
  ZRV2_g_node* stranger = point(9.0, 9.0);
  record(c, {0, 1});
  record(a, {2, 3});
  record(b, {2, 3});
  sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(fixed, 2, ~0));
  a->identity_class = b->identity_class = 4;
  fixed->identity_class = 4;
  EXPECT_EQ(zrv2_record_index_of(&sub, c), 1);
  EXPECT_EQ(zrv2_record_index_of(&sub, b), 3);
  EXPECT_EQ(zrv2_record_index_of(&sub, fixed), ~0);
  EXPECT_EQ(zrv2_record_index_of(&sub, stranger), 0);
  // The first primary record of the class stands for every member; a secondary record stands alone.
  EXPECT_EQ(sub.identity_class_representative(b), a);
  EXPECT_EQ(sub.identity_class_representative(a), a);
  EXPECT_EQ(sub.identity_class_representative(c), c);
  EXPECT_EQ(sub.identity_class_representative(fixed), fixed);
}

// A curve whose shape a dependence drives (it is the dependence's first end) has no rotation of its
// own in a group that holds it; a curve that only drives others, or one outside the group, turns
// on its own; other kinds are never dependence-driven.
TEST_F(SubdiagramQueriesTest, DependenceDrivenCurvesHaveNoRotationalFreedom) {
  auto curve = [&] {
    return new ZRV2_g_node(new StraightCurve(dimension_system.counts.state(), context()), &unknowns,
                           kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
  };
  auto depend = [&](ZRV2_g_node* follower, ZRV2_g_node* driver) {
    new ZRV2_d_node(nullptr, follower, driver, &dims, DEPENDENCE, nullptr, 0);
  };
  ZRV2_g_node* follower = curve();
  depend(follower, point(1.0, 1.0));
  ZRV2_g_node* outside = curve();
  depend(outside, point(2.0, 2.0));
  ZRV2_g_node* driver = curve();
  depend(curve(), driver);
  ZRV2_g_node* point_follower = point(0.0, 0.0);
  depend(point_follower, point(3.0, 3.0));
  record(follower, {0, 1, 2});
  record(driver, {3, 4, 5});
  record(point_follower, {6, 7});
  struct Case {
    const char* name;
    ZRV2_g_node* node;
    bool driven;
    int direction;
  };
  const Case cases[] = {
      {"a curve of the group that follows a point", follower, true, -1},
      {"a following curve outside the group", outside, true, 2},
      {"a curve of the group that drives another", driver, false, 2},
      {"a point that follows a point", point_follower, false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sub.is_dependence_driven(c.node), c.driven) << c.name;
    EXPECT_EQ(sub.direction_freedom_index(c.node), c.direction) << c.name;
  }
}

}  // namespace
}  // namespace rows_test
