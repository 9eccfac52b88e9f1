// Rigid-motion tests between transform records 0 and 2, and the record comparisons behind them.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "graph/rigid_motion.h"
#include "nodes/graph_walk_fixture.h"

namespace {

using graph_test::GraphTest;

class RigidMotionTest : public GraphTest {
 protected:
  // Geometry at the application's position (nodes are made without reading it).
  static ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->reload_geometry(0, 0);
    return g;
  }
  // Record 2 of the node's geometry := rotation by `angle` then translation (x, y).
  void move(ZRV2_g_node* g, double angle, double x, double y) {
    ZRV2_transform_2d t;
    t.set_rotation(angle);
    t.tx = x;
    t.ty = y;
    g->geometry_object()->set_transform_record(t, 2);
  }
  ZRV2_g_node* line_at(double x, double y, double dx, double dy) {
    return loaded(add(app.add_line(x, y, dx, dy), kGKindLine));
  }
  int kept(std::initializer_list<ZRV2_g_node*> nodes) {
    ZRV2_stack<ZRV2_g_node> stack;
    for (ZRV2_g_node* g : nodes) stack.push(g);
    return zrv2_rigid_motion_kept(stack);
  }
};

TEST_F(RigidMotionTest, EmptyAndSingleGroupsAreRigid) {
  EXPECT_EQ(kept({}), 1);
  ZRV2_g_node* p = loaded(point(1, 2));
  move(p, 0.0, 7.0, -3.0);
  EXPECT_EQ(kept({p}), 1);
}

TEST_F(RigidMotionTest, GroupMovedAsOneBodyIsRigidAndAStrayMemberBreaksIt) {
  ZRV2_g_node* a = loaded(point(0, 0));
  ZRV2_g_node* b = loaded(point(3, 0));
  ZRV2_g_node* l = line_at(0, 2, 1, 0);
  for (ZRV2_g_node* g : {a, b, l}) move(g, 0.4, 2.0, 1.0);
  EXPECT_EQ(kept({a, b, l}), 1);

  move(b, 0.4, 2.5, 1.0);  // b alone drifts half a unit
  EXPECT_EQ(kept({a, b, l}), 0);
}

TEST_F(RigidMotionTest, LineThatTurnsAgainstThePointPairIsNotRigid) {
  ZRV2_g_node* a = loaded(point(0, 0));
  ZRV2_g_node* b = loaded(point(3, 0));
  ZRV2_g_node* l = line_at(0, 2, 1, 0);
  move(a, 0.0, 1.0, 0.0);
  move(b, 0.0, 1.0, 0.0);
  move(l, 0.3, 1.0, 0.0);
  EXPECT_EQ(kept({a, b, l}), 0);
}

TEST_F(RigidMotionTest, PointsThatStopCoincidingAreNotRigid) {
  ZRV2_g_node* a = loaded(point(1, 1));
  ZRV2_g_node* b = loaded(point(1, 1));
  move(b, 0.0, 5.0, 0.0);
  EXPECT_EQ(kept({a, b}), 0);
}

TEST_F(RigidMotionTest, ParallelLinesAreRigidWhileTheirSpacingHolds) {
  ZRV2_g_node* a = line_at(0, 0, 1, 0);
  ZRV2_g_node* b = line_at(0, 2, 1, 0);
  ZRV2_g_node* c = line_at(0, 5, 1, 0);
  for (ZRV2_g_node* g : {a, b, c}) move(g, 0.0, 3.0, 1.0);
  EXPECT_EQ(kept({a, b, c}), 1);
  // Sliding along the common direction keeps the spacing.
  move(c, 0.0, 9.0, 1.0);
  EXPECT_EQ(kept({a, b, c}), 1);
  move(c, 0.0, 3.0, 1.5);
  EXPECT_EQ(kept({a, b, c}), 0);
}

ZRV2_position_record record(int shape, double px, double py, double dx, double dy) {
  ZRV2_position_record r;
  r.point = ZRV2_vector_2d(px, py);
  r.direction = ZRV2_vector_2d(dx, dy);
  r.shape_code = shape;
  return r;
}

TEST(RecordsRelationTest, ComparesDotProductsDistancesAndSignedDistances) {
  const double t = 1e-3;
  struct Case {
    const char* what;
    ZRV2_position_record a0, a2, b0, b2;
    int expected;
  };
  const double small = 2.0 * t * t;  // the allowance when both dot products are at most t
  const Case cases[] = {
      {"lines, dot products change within 2 t^2", record(1, 0, 0, 1, 0), record(1, 0, 0, 1, 0), record(1, 0, 0, 0, 1),
       record(1, 0, 0, 0.9 * small, 1), 1},
      {"lines, dot products change beyond 2 t^2", record(1, 0, 0, 1, 0), record(1, 0, 0, 1, 0), record(1, 0, 0, 0, 1),
       record(1, 0, 0, 1.5 * small, 1), 0},
      {"points keep their distance", record(2, 0, 0, 0, 0), record(2, 1, 1, 0, 0), record(2, 3, 4, 0, 0),
       record(2, 1, 6, 0, 0), 1},
      {"points change their distance", record(2, 0, 0, 0, 0), record(2, 0, 0, 0, 0), record(2, 3, 4, 0, 0),
       record(2, 3, 4.01, 0, 0), 0},
      {"point keeps its side distance to a line", record(1, 0, 0, 1, 0), record(1, 0, 5, 1, 0), record(2, 2, 1, 0, 0),
       record(2, -7, 6, 0, 0), 1},
      {"point crosses to the other side of the line", record(2, 2, 1, 0, 0), record(2, 2, -1, 0, 0),
       record(1, 0, 0, 1, 0), record(1, 0, 0, 1, 0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zrv2_records_relation_kept(c.a0, c.a2, c.b0, c.b2, t), c.expected) << c.what;
}

TEST(FrameFromRecordsTest, TwoLinesMeetAtTheFramePointAndAPointPairGivesItsDirection) {
  const ZRV2_position_record f = zrv2_frame_from_records(record(1, 0, 1, 1, 0), record(1, 3, 0, 0, 1));
  EXPECT_DOUBLE_EQ(f.point.x, 3.0);
  EXPECT_DOUBLE_EQ(f.point.y, 1.0);
  EXPECT_EQ(f.shape_code, 0);
  const ZRV2_position_record g = zrv2_frame_from_records(record(2, 1, 1, 0, 0), record(2, 4, 5, 0, 0));
  EXPECT_DOUBLE_EQ(g.point.x, 1.0);
  EXPECT_DOUBLE_EQ(g.direction.x, 3.0);
  EXPECT_DOUBLE_EQ(g.direction.y, 4.0);
}

}  // namespace
