// Direction classes of one run of the over-definition pass: lines tied by PARALLEL and PERPENDICULAR
// constraints with a known sense fall into classes of quarter turns, a proved relation is added only
// when the classes do not already imply it, a sense that does not close is a conflict of its whole
// group and ends NOT_RESOLVABLE, and the senses the classes imply are written back and frozen. Sketches
// are built through the ZRV_ interface; the senses are put on the constraints as the set-up would.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node.h"
#include "prune/direction_class_relation.h"
#include "prune/direction_constraint_manager.h"
#include "prune/equal_distance_fixture.h"
#include "support/fake_ellipses.h"

namespace {

using zrv_test::EqualDistanceSketch;
using D = ZRV2_dimension_data;

enum class Sense { none, positive, negative };

class DirectionConstraintManagerTest : public EqualDistanceSketch {
 protected:
  // A PARALLEL or PERPENDICULAR with the given explicit sense (none: undirected).
  ZRV2_d_node* relate(int kind, Node a, Node b, Sense sense) {
    ZRV2_d_node* const d = join(kind, a, b);
    if (d == nullptr || sense == Sense::none) return d;
    D* const data = d->dimension_data();
    EXPECT_NE(data, nullptr);
    if (data == nullptr) return d;
    data->set_flag(D::kAlignmentSpecified | D::kAlignmentExplicit);
    data->assign_flag(D::kAlignmentAlign, sense == Sense::positive);
    ++directed_;
    return d;
  }
  void count_directed() { root()->counts.aligned_directions = directed_; }
  static int quarter(const zrv2_direction_constraint_manager& m, const Node& g) { return m.class_word(g.node) & 3; }
  static int turn(const zrv2_direction_constraint_manager& m, const Node& a, const Node& b) {
    return ((quarter(m, b) - quarter(m, a)) % 4 + 4) % 4;
  }
  static bool one_class(const zrv2_direction_constraint_manager& m, const Node& a, const Node& b) {
    const std::int32_t wa = m.class_word(a.node), wb = m.class_word(b.node);
    return (wa & ~3) != 0 && (wa & ~3) == (wb & ~3);
  }
  int directed_ = 0;
};

// Each sense puts the second line the stated number of quarter turns from the first, and the
// relation the rules ask reads same (1), opposite (-1) or neither (0) from it.
struct SenseCase {
  const char* name;
  int kind;
  Sense sense;
  int turn;
  int relation;
};

TEST_F(DirectionConstraintManagerTest, EachSenseGivesItsQuarterTurns) {
  const SenseCase cases[] = {
      {"aligned parallel", ZRV_PARALLEL, Sense::positive, 0, 1},
      {"anti-aligned parallel", ZRV_PARALLEL, Sense::negative, 2, -1},
      {"anticlockwise perpendicular", ZRV_PERPENDICULAR, Sense::positive, 1, 0},
      {"clockwise perpendicular", ZRV_PERPENDICULAR, Sense::negative, 3, 0},
  };
  for (const SenseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Node a = line(0, 0, 1, 0);
    const Node b = line(0, 1, 1, 0.1);
    relate(c.kind, a, b, c.sense);
    count_directed();
    zrv2_direction_constraint_manager manager(root());
    manager.start();
    ASSERT_TRUE(one_class(manager, a, b));
    EXPECT_EQ(turn(manager, a, b), c.turn);
    EXPECT_EQ(manager.relation(a.node, b.node), c.relation);
    EXPECT_EQ(manager.relation(b.node, a.node), c.relation);
    // The rules read the same relation from the geometries themselves.
    EXPECT_EQ(zrv2_direction_class_relation(a.node, b.node), c.relation);
    EXPECT_EQ(zrv2_direction_class_relation(b.node, a.node), c.relation);
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    directed_ = 0;
  }
}

// With no directed constraint counted the manager classifies nothing and its finish touches
// nothing: an undirected PARALLEL keeps its sense undecided and its attributes open.
TEST_F(DirectionConstraintManagerTest, WithoutDirectedConstraintsNothingIsClassified) {
  const Node a = line(0, 0, 1, 0);
  const Node b = line(0, 1, 1, 0.1);
  ZRV2_d_node* const d = relate(ZRV_PARALLEL, a, b, Sense::none);
  count_directed();
  // Words an earlier run left on the geometries are cleared all the same.
  a.node->turn_class = 8;
  b.node->turn_class = 9;
  zrv2_direction_constraint_manager manager(root());
  manager.start();
  EXPECT_EQ(a.node->turn_class, 0);
  EXPECT_EQ(b.node->turn_class, 0);
  EXPECT_EQ(zrv2_direction_class_relation(a.node, b.node), 0);
  EXPECT_EQ(manager.class_word(a.node), 0);
  EXPECT_EQ(manager.class_word(b.node), 0);
  manager.finish();
  EXPECT_EQ(manager.class_word(a.node), 0);
  EXPECT_FALSE(d->dimension_data()->test_flag(D::kAttributesFrozen));
}

// A relation the classes already imply is not added; one they contradict is added, marked as a
// conflict and said to be one; one between two classes joins them, turning the whole second class.
TEST_F(DirectionConstraintManagerTest, AddedRelationsAreCheckedAgainstTheClasses) {
  const Node a = line(0, 0, 1, 0);
  const Node b = line(0, 1, 1, 0.1);
  const Node c = line(5, 0, 0, 1);
  const Node e = line(6, 0, 0.1, 1);
  relate(ZRV_PARALLEL, a, b, Sense::positive);
  relate(ZRV_PARALLEL, c, e, Sense::negative);
  count_directed();
  zrv2_direction_constraint_manager manager(root());
  manager.start();
  ASSERT_FALSE(one_class(manager, a, c));
  const int before = root()->counts.aligned_directions;
  int conflict = -1;
  EXPECT_EQ(manager.add_direction_constraint(a.node, b.node, 1, 1, &conflict), 0);
  EXPECT_EQ(conflict, 0);
  EXPECT_EQ(root()->counts.aligned_directions, before);

  // b turned a quarter anticlockwise is c: the classes join, e (opposite to c) follows.
  EXPECT_EQ(manager.add_direction_constraint(b.node, c.node, 0, 1, &conflict), 1);
  EXPECT_EQ(conflict, 0);
  EXPECT_EQ(root()->counts.aligned_directions, before + 1);
  ASSERT_TRUE(one_class(manager, a, e));
  EXPECT_EQ(turn(manager, a, c), 1);
  EXPECT_EQ(turn(manager, a, e), 3);

  // a and c are a quarter turn apart: saying they run the same way contradicts the classes.
  EXPECT_EQ(manager.add_direction_constraint(a.node, c.node, 1, 1, &conflict), 1);
  EXPECT_EQ(conflict, 1);
  ZRV2_d_node* added = nullptr;
  root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->as_d_node();
    if (d != nullptr && d->kind == PARALLEL && d->first_end_node() == a.node && d->second_end_node() == c.node)
      added = d;
  });
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(manager.is_conflict(added));
}

// a -> b -> c aligned and c -> a anti-aligned do not close. Finish spreads the conflict over the
// whole group and reports every one of its constraints and their lines NOT_RESOLVABLE, and with them
// a DISTANCE at the first end of a reported constraint; a directed pair apart from the group keeps
// its status and gets its sense written and frozen.
TEST_F(DirectionConstraintManagerTest, SensesThatDoNotCloseAreNotResolvable) {
  const Node a = line(0, 0, 1, 0);
  const Node b = line(0, 1, 1, 0.1);
  const Node c = line(0, 2, 1, -0.1);
  const Node p = point(3, 3);
  const Node u = line(9, 0, 0, 1);
  const Node w = line(10, 0, 0.1, 1);
  ZRV2_d_node* const ab = relate(ZRV_PARALLEL, a, b, Sense::positive);
  ZRV2_d_node* const bc = relate(ZRV_PARALLEL, b, c, Sense::positive);
  ZRV2_d_node* const ca = relate(ZRV_PARALLEL, c, a, Sense::negative);
  ZRV2_d_node* const apart = relate(ZRV_PERPENDICULAR, u, w, Sense::negative);
  ZRV2_d_node* const gap = join(ZRV_DISTANCE, a, p, 2.0);
  ZRV2_d_node* const gap_c = join(ZRV_DISTANCE, c, p, 1.0);
  count_directed();
  {
    zrv2_direction_constraint_manager manager(root());
    manager.start();
    EXPECT_EQ(manager.is_conflict(ab) + manager.is_conflict(bc) + manager.is_conflict(ca), 1);
    manager.finish();
    for (ZRV2_d_node* d : {ab, bc, ca}) {
      EXPECT_TRUE(manager.is_conflict(d));
      EXPECT_EQ(d->status, NOT_RESOLVABLE);
    }
    EXPECT_FALSE(manager.is_conflict(apart));
  }
  for (const Node& g : {a, b, c}) EXPECT_EQ(g.node->status, NOT_RESOLVABLE);
  // Every reported constraint's first end is a, b or c; the distance at a is reported with them.
  EXPECT_EQ(gap->status, NOT_RESOLVABLE);
  EXPECT_EQ(gap_c->status, NOT_RESOLVABLE);
  EXPECT_NE(apart->status, NOT_RESOLVABLE);
  EXPECT_EQ(apart->alignment, 3);
  EXPECT_TRUE(apart->dimension_data()->test_flag(D::kAttributesFrozen));
}

// An undirected PARALLEL between lines of two classes joins them at finish; it takes the sense the
// classes then imply, and its attributes are frozen.
TEST_F(DirectionConstraintManagerTest, UndirectedParallelJoinsTwoClassesAndTakesTheirSense) {
  const Node a = line(0, 0, 1, 0);
  const Node b = line(0, 1, 1, 0.1);
  const Node c = line(0, 2, 1, -0.1);
  const Node e = line(0, 3, -1, 0.1);
  relate(ZRV_PARALLEL, a, b, Sense::positive);
  relate(ZRV_PARALLEL, c, e, Sense::negative);
  ZRV2_d_node* const bc = relate(ZRV_PARALLEL, b, c, Sense::none);
  count_directed();
  zrv2_direction_constraint_manager manager(root());
  manager.start();
  ASSERT_FALSE(one_class(manager, a, e));
  manager.finish();
  ASSERT_TRUE(one_class(manager, a, e));
  EXPECT_EQ(turn(manager, b, c), 0);
  EXPECT_EQ(manager.relation(a.node, e.node), -1);
  // The turned class is turned on the geometries too.
  EXPECT_EQ(zrv2_direction_class_relation(a.node, e.node), -1);
  EXPECT_EQ(bc->alignment, 1);
  EXPECT_TRUE(bc->dimension_data()->test_flag(D::kAttributesFrozen));
  EXPECT_NE(bc->status, NOT_RESOLVABLE);
}

// Finish writes the senses of the other directed kinds too: a SYMMETRIC with an explicit sense
// takes its half space from it, a COINCIDENT between two ellipses of one class takes the half space
// their quarter turns imply (2 for opposite directions), and both are frozen.
TEST_F(DirectionConstraintManagerTest, SymmetricAndCoincidentEllipsesTakeTheirSense) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  for (const bool positive : {true, false}) {
    SCOPED_TRACE(positive ? "positive" : "negative");
    const Node a = point(-1, 0);
    const Node b = point(1, 0);
    const Node axis = line(0, 0, 0, 1);
    const Node e1 = add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 3, 1), false);
    const Node e2 = add(zrv_test::add_ellipse(app, 0, 0, positive ? 1 : -1, 0, 3, 1), false);
    ZRV2_d_node* const mirror =
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
    ASSERT_NE(mirror, nullptr);
    D* const mirror_data = mirror->dimension_data();
    ASSERT_NE(mirror_data, nullptr);
    mirror_data->set_flag(D::kAlignmentSpecified | D::kAlignmentExplicit);
    mirror_data->assign_flag(D::kAlignmentAlign, positive);
    relate(ZRV_PARALLEL, e1, e2, positive ? Sense::positive : Sense::negative);
    ZRV2_d_node* const on = join(ZRV_COINCIDENT, e1, e2);
    ASSERT_NE(on, nullptr);
    count_directed();
    zrv2_direction_constraint_manager manager(root());
    manager.start();
    manager.finish();
    EXPECT_EQ(mirror_data->alignment_attribute(2), positive ? 1 : 2);
    EXPECT_TRUE(mirror_data->test_flag(D::kAttributesFrozen));
    EXPECT_EQ(on->dimension_data()->alignment_attribute(2), positive ? 1 : 2);
    EXPECT_TRUE(on->dimension_data()->test_flag(D::kAttributesFrozen));
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    directed_ = 0;
  }
  zrv_test::ellipse_minor_radii().clear();
}

// The constraints left for finish are ordered by misfit, an active one before a released one when
// their misfits lie within the resolution. Misfits that chain within it (0, 0.6r, 1.2r, ...) must
// still give one consistent order: the same from any list order, unchanged when ordered again, never
// more than r out of misfit order and out of it only to put an active constraint first; a misfit not
// a number goes last.
TEST(DirectionMisfitOrderTest, MisfitsChainingWithinTheResolutionGiveOneConsistentOrder) {
  const double r = 1e-3;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<zrv2_direction_misfit_entry> forward;
  for (int k = 0; k < 24; ++k) forward.push_back({nullptr, 0.6 * r * k + 0.1, k % 3 != 0});
  forward.push_back({nullptr, 0.1 + 0.3 * r, false});  // exactly between two of the chain
  forward.push_back({nullptr, 0.1 + 0.3 * r, true});   // the same misfit, active: it goes first
  forward.push_back({nullptr, nan, true});
  const std::vector<zrv2_direction_misfit_entry> reversed(forward.rbegin(), forward.rend());
  std::vector<zrv2_direction_misfit_entry> a = forward, b = reversed;
  zrv2_direction_misfit_order(a, r);
  zrv2_direction_misfit_order(b, r);
  ASSERT_EQ(a.size(), forward.size());
  EXPECT_TRUE(std::isnan(a.back().misfit));
  const auto same = [](const std::vector<zrv2_direction_misfit_entry>& x,
                       const std::vector<zrv2_direction_misfit_entry>& y) {
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
      if (x[i].misfit != y[i].misfit || x[i].active != y[i].active) return false;
    return x.size() == y.size();
  };
  EXPECT_TRUE(same(a, b)) << "the order depends on the list order";
  std::vector<zrv2_direction_misfit_entry> again = a;
  zrv2_direction_misfit_order(again, r);
  EXPECT_TRUE(same(a, again)) << "ordering the ordered list changes it";
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    for (std::size_t j = i + 1; j + 1 < a.size(); ++j) {
      if (a[i].misfit <= a[j].misfit) continue;
      SCOPED_TRACE(testing::Message() << "positions " << i << " and " << j);
      EXPECT_LE(a[i].misfit - a[j].misfit, r);
      EXPECT_TRUE(a[i].active && !a[j].active);
    }
  }
  // The equal pair: the active one first.
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    if (a[i].misfit == 0.1 + 0.3 * r && a[i + 1].misfit == a[i].misfit) {
      EXPECT_TRUE(a[i].active);
    }
  }
  // The first run (0.1 .. 0.1 + r) puts its active entries ahead of the released 0.1.
  EXPECT_TRUE(a.front().active);
  EXPECT_GT(a.front().misfit, 0.1);
}

// A resolution that is not a positive number orders by the misfits alone, active first only among
// equal misfits.
TEST(DirectionMisfitOrderTest, AResolutionNotAPositiveNumberOrdersByTheMisfitsAlone) {
  for (const double r : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(r);
    std::vector<zrv2_direction_misfit_entry> e{
        {nullptr, 0.3, true}, {nullptr, 0.2, false}, {nullptr, 0.2, true}, {nullptr, 0.1, false}};
    zrv2_direction_misfit_order(e, r);
    const double misfits[] = {0.1, 0.2, 0.2, 0.3};
    for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].misfit, misfits[i]);
    EXPECT_TRUE(e[1].active);
    EXPECT_FALSE(e[2].active);
  }
}

}  // namespace
