// The tail rule over rigid dimensions: loops of lines closed by rigid angles, a point held between two
// parallel lines by rigid distances, and the starts that take a line moved onto a point as placed.
// Worked cases run the passes on their own after the analysis set-up; the sketches are evaluated
// through the ZRV_ interface from moved starts and measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/position_set_rules.h"
#include "prune/prune_fixture.h"
#include "zrv/zrv_backdoor.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kPi = 3.141592653589793;

// The angle from line a to line b, in (-pi/2, pi/2] (lines have no sense).
double line_angle(const FakeGeometry* a, const FakeGeometry* b) {
  double t = std::atan2(b->dy, b->dx) - std::atan2(a->dy, a->dx);
  while (t > kPi / 2) t -= kPi;
  while (t <= -kPi / 2) t += kPi;
  return t;
}
// Distance from a point to a line.
double to_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}

class RigidDimensionPassesTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override { make_system(true); }
  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  ZRV2_manager_globals* context() const { return root()->context(); }
  void set_up() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
  }
  struct Line {
    FakeGeometry* g;
    ZRV2_g_node* n;
  };
  Line line(double x, double y, double angle, bool fixed = false) {
    FakeGeometry* const g = app.add_line(x, y, std::cos(angle), std::sin(angle));
    return {g, add(g, fixed)};
  }
  Line point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    return {g, add(g, fixed)};
  }
  ZRV2_d_node* join(int type, double value, const Line& a, const Line& b) {
    return constrain(type, value, a.g, a.n, b.g, b.n);
  }
  void loops() {
    zrv2_prune_rigid_angle_loops(&root()->unknown_list, &root()->d_list, root()->counts.rigid_dimensions, context());
  }
  void between() { zrv2_prune_point_between_parallel_lines(&root()->d_list); }
  // A line's point, as the solver sees it now.
  static ZRV2_vector_2d where(ZRV2_g_node* n) {
    ZRV2_vector_2d p;
    n->geometry_object()->line_point(p, 1);
    return p;
  }
};

}  // namespace

// Three lines at rigid angles 0.5 and 0.7, and a third angle that the two give (1.2, or 1.2 less a
// half turn): the angle that closes the loop is released, the other two stay. 1.3 closes nothing.
TEST_F(RigidDimensionPassesTest, RigidAngleLoopReleasesTheClosingAngle) {
  struct Case {
    double closing;
    bool released;
  };
  for (const Case c : {Case{1.2, true}, Case{1.2 - kPi, true}, Case{1.3, false}}) {
    const Line a = line(0, 0, 0.0);
    const Line b = line(0, 0, 0.5);
    const Line d = line(0, 0, 1.2);
    ZRV2_d_node* const ab = join(ZRV_ANGLE, 0.5, a, b);
    ZRV2_d_node* const bd = join(ZRV_ANGLE, 0.7, b, d);
    ZRV2_d_node* const ad = join(ZRV_ANGLE, c.closing, a, d);
    set_up();
    loops();
    // The angle that closes the loop in walk order goes; which one that is depends on the walk.
    const int released =
        (ab->status == PRUNED ? 1 : 0) + (bd->status == PRUNED ? 1 : 0) + (ad->status == PRUNED ? 1 : 0);
    EXPECT_EQ(released, c.released ? 1 : 0) << c.closing;
    // The pass leaves no tags and no switch behind.
    EXPECT_EQ(a.n->order_number, 0);
    EXPECT_EQ(d.n->order_number, 0);
    EXPECT_EQ(context()->pass_switch, 0);
    clear();
  }
}

// A PARALLEL that closes a loop of rigid angles stays; the rigid angle nearest its first end on the
// other path goes instead. A PERPENDICULAR that the angles contradict releases nothing.
TEST_F(RigidDimensionPassesTest, DirectionConstraintClosingALoopReleasesAnAngleOnTheOtherPath) {
  {
    const Line a = line(0, 0, 0.0);
    const Line b = line(0, 0, 0.5);
    const Line d = line(0, 3, 0.0);
    ZRV2_d_node* const ab = join(ZRV_ANGLE, 0.5, a, b);
    ZRV2_d_node* const bd = join(ZRV_ANGLE, -0.5, b, d);
    ZRV2_d_node* const ad = join(ZRV_PARALLEL, 0.0, a, d);
    set_up();
    loops();
    EXPECT_NE(ad->status, PRUNED);
    EXPECT_EQ((ab->status == PRUNED ? 1 : 0) + (bd->status == PRUNED ? 1 : 0), 1);
    clear();
  }
  {
    const Line a = line(0, 0, 0.0);
    const Line b = line(0, 0, 0.5);
    const Line d = line(0, 3, 0.0);
    ZRV2_d_node* const ab = join(ZRV_ANGLE, 0.5, a, b);
    ZRV2_d_node* const bd = join(ZRV_ANGLE, -0.5, b, d);
    ZRV2_d_node* const ad = join(ZRV_PERPENDICULAR, 0.0, a, d);
    set_up();
    loops();
    EXPECT_NE(ad->status, PRUNED);
    EXPECT_NE(ab->status, PRUNED);
    EXPECT_NE(bd->status, PRUNED);
    clear();
  }
}

// An angle that is not finite never closes a loop and never stalls the reduction of an angle
// difference; the two finite angles of the loop stay.
TEST_F(RigidDimensionPassesTest, AngleThatIsNotFiniteClosesNothing) {
  for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    const Line a = line(0, 0, 0.0);
    const Line b = line(0, 0, 0.5);
    const Line d = line(0, 0, 1.2);
    ZRV2_d_node* const ab = join(ZRV_ANGLE, 0.5, a, b);
    ZRV2_d_node* const bd = join(ZRV_ANGLE, 0.7, b, d);
    ZRV2_d_node* const ad = join(ZRV_ANGLE, 1.2, a, d);
    set_up();
    // The value turns bad after the set-up, which would have released a bad dimension at once.
    ad->dimension_data()->set_value_offset(bad);
    loops();
    EXPECT_NE(ab->status, PRUNED);
    EXPECT_NE(bd->status, PRUNED);
    EXPECT_NE(ad->status, PRUNED);
    clear();
  }
}

// Kit-made PARALLELs beyond what the counts record holds: a long chain of lines joined by internal
// PARALLELs and closed by rigid angles hands out more tags than the record counted, and the table
// grows with them.
TEST_F(RigidDimensionPassesTest, AngleTableGrowsPastTheCountedConstraints) {
  const int n = 300;
  std::vector<Line> lines;
  for (int i = 0; i < n; ++i) lines.push_back(line(0, i, 0.0));
  ZRV2_d_node* const first = join(ZRV_ANGLE, 0.3, lines[0], lines[1]);
  ZRV2_d_node* const last = join(ZRV_ANGLE, 0.3, lines[0], lines[n - 1]);
  set_up();
  for (int i = 1; i + 1 < n; ++i)
    new ZRV2_d_node(nullptr, lines[i].n, lines[i + 1].n, &root()->internal_d_list, PARALLEL, nullptr, 0);
  // The counts record knows of two rigid dimensions and no parallels.
  ASSERT_EQ(root()->counts.rigid_dimensions, 2);
  loops();
  EXPECT_EQ((first->status == PRUNED ? 1 : 0) + (last->status == PRUNED ? 1 : 0), 1);
}

// Nothing with the switch off or without rigid dimensions.
TEST_F(RigidDimensionPassesTest, NothingWithoutRigidDimensions) {
  const Line a = line(0, 0, 0.0);
  const Line b = line(0, 0, 0.5);
  const Line d = line(0, 0, 1.2);
  join(ZRV_ANGLE, 0.5, a, b);
  join(ZRV_ANGLE, 0.7, b, d);
  ZRV2_d_node* const ad = join(ZRV_ANGLE, 1.2, a, d);
  set_up();
  ZRV2_preprocess_rigid_dimensions(h, 0);
  EXPECT_EQ(zrv2_prune_move_onto_lines(&root()->unknown_list, &root()->d_list, 3, context()), 0);
  EXPECT_NE(ad->status, PRUNED);
  EXPECT_EQ(zrv2_has_rigid_dimension_near(a.n), 0);
  ZRV2_preprocess_rigid_dimensions(h, 1);
  EXPECT_EQ(zrv2_has_rigid_dimension_near(a.n), 1);
  EXPECT_EQ(zrv2_prune_move_onto_lines(&root()->unknown_list, &root()->d_list, 0, context()), 0);
  EXPECT_NE(ad->status, PRUNED);
  EXPECT_EQ(zrv2_prune_move_onto_lines(nullptr, nullptr, 3, nullptr), 0);
  EXPECT_EQ(zrv2_has_rigid_dimension_near(nullptr), 0);
  zrv2_prune_point_between_parallel_lines(nullptr);
}

// Two parallel lines 10 apart and a point 4 from the first. Between them the distance 6 to the
// second line follows and is released; 14 would need the point outside and stays. Outside (the point
// 4 below the first line) 14 follows and 6 stays. The lines may point opposite ways.
TEST_F(RigidDimensionPassesTest, PointBetweenParallelLines) {
  struct Case {
    double point_y;
    double second_angle;
    double to_second;
    bool released;
  };
  for (const Case c : {Case{4, 0.0, 6, true}, Case{4, 0.0, 14, false}, Case{4, kPi, 6, true}, Case{-4, 0.0, 14, true},
                       Case{-4, kPi, 14, true}, Case{-4, 0.0, 6, false}}) {
    const Line a = line(0, 0, 0.0);
    const Line b = line(0, 10, c.second_angle);
    const Line p = point(3, c.point_y);
    ZRV2_d_node* const ab = join(ZRV_DISTANCE, 10, a, b);
    ZRV2_d_node* const ap = join(ZRV_DISTANCE, 4, a, p);
    ZRV2_d_node* const pb = join(ZRV_DISTANCE, c.to_second, p, b);
    set_up();
    between();
    EXPECT_EQ(pb->status == PRUNED, c.released) << c.point_y << " " << c.second_angle << " " << c.to_second;
    EXPECT_NE(ab->status, PRUNED);
    EXPECT_NE(ap->status, PRUNED);
    clear();
  }
}

// A start from a point on a line that is drawn off it: the line is moved onto the point for the
// propagation only. The coincidence is active again afterwards, and the line is where it was.
TEST_F(RigidDimensionPassesTest, StartFromPointLeavesCoincidenceAndLineAsTheyWere) {
  const Line l = line(0, 1, 0.0);
  const Line p = point(2, 0);
  const Line q = point(7, 0);
  ZRV2_d_node* const on = join(ZRV_COINCIDENT, 0, p, l);
  join(ZRV_DISTANCE, 5, p, q);
  set_up();
  const int status = on->status;
  ZRV2_vector_2d before;
  l.n->geometry_object()->line_point(before, 1);
  EXPECT_EQ(zrv2_prune_move_onto_lines(&root()->unknown_list, &root()->d_list, 1, context()), 0);
  EXPECT_EQ(on->status, status);
  EXPECT_TRUE(on->first_link()->is_active());
  EXPECT_TRUE(on->second_link()->is_active());
  ZRV2_vector_2d after;
  l.n->geometry_object()->line_point(after, 1);
  EXPECT_NEAR(after.y, before.y, 1e-12);
  EXPECT_EQ(context()->pass_switch, 0);
  EXPECT_EQ(l.n->order_number, 0);
}

// Whole sketches. Three lines at rigid angles whose third angle the first two give, drawn away from
// their angles: the closing angle goes, and the solved lines stand at both given angles.
TEST_F(RigidDimensionPassesTest, SketchWithAngleLoopSolves) {
  const Line a = line(0, 0, 0.0, true);
  const Line b = line(1, 1, 0.3);
  const Line d = line(2, 0, 1.6);
  ZRV2_d_node* const ab = join(ZRV_ANGLE, 0.5, a, b);
  ZRV2_d_node* const bd = join(ZRV_ANGLE, 0.7, b, d);
  ZRV2_d_node* const ad = join(ZRV_ANGLE, 1.2, a, d);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_TRUE(observer.released(ad) || observer.released(ab) || observer.released(bd));
  EXPECT_EQ(ZRV_status_d(h, ab), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, bd), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, ad), D_SOLVED);
  EXPECT_NEAR(std::fabs(line_angle(a.g, b.g)), 0.5, 1e-7);
  EXPECT_NEAR(std::fabs(line_angle(b.g, d.g)), 0.7, 1e-7);
  EXPECT_NEAR(std::fabs(line_angle(a.g, d.g)), 1.2, 1e-7);
}

// A point between two parallel lines, all at rigid distances, drawn off its places: the distance to
// the second line goes, and the solved point is 4 and 6 from the lines.
TEST_F(RigidDimensionPassesTest, SketchWithPointBetweenParallelLinesSolves) {
  const Line a = line(0, 0, 0.0, true);
  const Line b = line(0, 11, 0.0);
  const Line p = point(3, 3);
  join(ZRV_PARALLEL, 0, a, b);
  ZRV2_d_node* const ab = join(ZRV_DISTANCE, 10, a, b);
  ZRV2_d_node* const ap = join(ZRV_DISTANCE, 4, a, p);
  ZRV2_d_node* const pb = join(ZRV_DISTANCE, 6, p, b);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_TRUE(observer.released(pb) || observer.released(ap) || observer.released(ab));
  EXPECT_NEAR(to_line(p.g, a.g), 4.0, 1e-7);
  EXPECT_NEAR(to_line(p.g, b.g), 6.0, 1e-7);
  EXPECT_NEAR(to_line(b.g, a.g), 10.0, 1e-7);
}

// A rigid chain A-D-B (4 and 6) with A and B 10 apart puts D on the segment AB. With A and B both on
// the line L, a start from A moves L onto A and takes both as placed; B follows along L, and D's place
// is then stated three times (by its two distances and by its coincidence with L): one of the three
// is released, while the coincidence the start set aside is active again. The near miss has B off L:
// D's coincidence then turns L about A, and nothing is released.
// (Disabled until the propagation engine and its transfer rules are merged into this branch: with
// their temporary bodies no start learns anything.)
TEST_F(RigidDimensionPassesTest, StartFromPointReleasesWhatARigidChainRepeats) {
  for (const bool b_on_line : {true, false}) {
    const Line l = line(0, 0.5, 0.05);
    const Line a = point(0.3, 0.2);
    const Line b = point(9.6, 0.9);
    const Line d = point(4.2, -0.4);
    ZRV2_d_node* const ab = join(ZRV_DISTANCE, 10, a, b);
    ZRV2_d_node* const ad = join(ZRV_DISTANCE, 4, a, d);
    ZRV2_d_node* const db = join(ZRV_DISTANCE, 6, d, b);
    ZRV2_d_node* const a_on = join(ZRV_COINCIDENT, 0, a, l);
    ZRV2_d_node* const b_on = b_on_line ? join(ZRV_COINCIDENT, 0, b, l) : nullptr;
    ZRV2_d_node* const d_on = join(ZRV_COINCIDENT, 0, d, l);
    set_up();
    const ZRV2_vector_2d before = where(l.n);
    zrv2_prune_move_onto_lines(&root()->unknown_list, &root()->d_list, root()->counts.rigid_dimensions, context());
    const int released =
        (ad->status == PRUNED ? 1 : 0) + (db->status == PRUNED ? 1 : 0) + (d_on->status == PRUNED ? 1 : 0);
    EXPECT_EQ(released, b_on_line ? 1 : 0) << b_on_line;
    EXPECT_NE(ab->status, PRUNED);
    EXPECT_NE(a_on->status, PRUNED);
    EXPECT_TRUE(a_on->first_link()->is_active());
    EXPECT_TRUE(a_on->second_link()->is_active());
    if (b_on != nullptr) {
      EXPECT_NE(b_on->status, PRUNED);
    }
    // Everything the starts moved is back.
    EXPECT_NEAR(where(l.n).x, before.x, 1e-12);
    EXPECT_NEAR(where(l.n).y, before.y, 1e-12);
    EXPECT_EQ(context()->pass_switch, 0);
    clear();
  }
}

// The same figure evaluated through the interface from moved starts: one of D's three statements is
// released, and the model solves with D on L and all three distances held, measured here. (Disabled
// until the propagation engine is merged, as above: without a release the model is over-defined.)
TEST_F(RigidDimensionPassesTest, SketchWithRigidChainOnALineSolves) {
  const Line l = line(0, 0.5, 0.05);
  const Line a = point(0.3, 0.2, true);
  const Line b = point(9.6, 0.9);
  const Line d = point(4.2, -0.4);
  join(ZRV_DISTANCE, 10, a, b);
  ZRV2_d_node* const ad = join(ZRV_DISTANCE, 4, a, d);
  ZRV2_d_node* const db = join(ZRV_DISTANCE, 6, d, b);
  join(ZRV_COINCIDENT, 0, a, l);
  join(ZRV_COINCIDENT, 0, b, l);
  ZRV2_d_node* const d_on = join(ZRV_COINCIDENT, 0, d, l);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ((observer.released(ad) ? 1 : 0) + (observer.released(db) ? 1 : 0) + (observer.released(d_on) ? 1 : 0), 1);
  for (ZRV2_d_node* const each : {ad, db, d_on}) EXPECT_EQ(ZRV_status_d(h, each), D_SOLVED);
  EXPECT_NEAR(std::hypot(a.g->x - b.g->x, a.g->y - b.g->y), 10.0, 1e-7);
  EXPECT_NEAR(std::hypot(a.g->x - d.g->x, a.g->y - d.g->y), 4.0, 1e-7);
  EXPECT_NEAR(std::hypot(d.g->x - b.g->x, d.g->y - b.g->y), 6.0, 1e-7);
  EXPECT_NEAR(to_line(d.g, l.g), 0.0, 1e-7);
  EXPECT_NEAR(to_line(a.g, l.g), 0.0, 1e-7);
  EXPECT_NEAR(to_line(b.g, l.g), 0.0, 1e-7);
}
