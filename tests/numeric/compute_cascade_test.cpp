// The strategy cascade as compute runs it: in scale mode a group with more equations than variables
// is reported once and left where it was, without a Newton solve; a minimisation request skips the
// strategy table and the continuation; the rigid fit carries the free geometry with its moved
// references; a group that no entry solves is left where the caller asked.

#include <gtest/gtest.h>

#include <initializer_list>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/graph_walk_fixture.h"
#include "numeric/subdiagram.h"

namespace {

// A subdiagram in scale mode that counts its over-determined reports.
class ScaledSubdiagram : public ZRV2_subdiagram {
 public:
  using ZRV2_subdiagram::ZRV2_subdiagram;
  int scale_mode() override { return 1; }
  void note_overdetermined() override { ++reports; }
  int reports = 0;
};

// A subdiagram that counts how often the continuation is considered and never lets it run.
class CountingSubdiagram : public ZRV2_subdiagram {
 public:
  using ZRV2_subdiagram::ZRV2_subdiagram;
  int scale_mode() override { return scaled; }
  void note_overdetermined() override { ++reports; }
  int allows_homotopy() override {
    ++homotopy_asks;
    return 0;
  }
  int scaled = 0;
  int reports = 0;
  int homotopy_asks = 0;
};

class ComputeCascadeTest : public graph_test::GraphTest {
 protected:
  ZRV2_g_node* placed(double x, double y, bool held) {
    ZRV2_g_node* g = point(x, y);
    g->geometry_object()->load_from_owner();
    g->status = UNRESOLVED;
    if (held) g->fixity = kFixityFixed;
    return g;
  }
  // p held at the given distances from fixed points at the given places.
  void hold(ZRV2_g_node* p, std::initializer_list<std::pair<double, double>> places, double distance) {
    for (auto [x, y] : places) {
      auto* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, distance), p, placed(x, y, true), &dims,
                                DISTANCE, nullptr, 0);
      d->compute_relation_bits();
      d->reset_for_evaluation(0);
    }
  }
  static ZRV2_vector_2d at(ZRV2_g_node* g) {
    ZRV2_vector_2d v;
    g->geometry_object()->point_position(v, 1);
    return v;
  }
};

TEST_F(ComputeCascadeTest, ScaleModeReportsMoreEquationsThanVariablesOnceWithoutSolving) {
  ZRV2_g_node* p = placed(1.0, 1.2, false);
  for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {0.0, 2.0}}) {
    ZRV2_d_node* d = join(p, placed(x, y, true), DISTANCE);
    d->compute_relation_bits();
    d->reset_for_evaluation(0);
  }
  ScaledSubdiagram sub(p, 0, ctx(), &dimension_system.counts);
  sub.collect_nodes();
  sub.build();
  ZRV2_vector_2d before;
  p->geometry_object()->point_position(before, 1);
  EXPECT_EQ(sub.compute(0, 0, 1, 0), 0);
  EXPECT_EQ(sub.reports, 1);
  ZRV2_vector_2d after;
  p->geometry_object()->point_position(after, 1);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  sub.delete_rows();
}

// A minimisation request solves by the minimisation alone: the strategy table (whose over-determined
// stop would report the group) and the continuation are never reached.
TEST_F(ComputeCascadeTest, AMinimisationRequestSkipsTheStrategyTableAndTheContinuation) {
  for (const int minimise : {0, 1}) {
    SCOPED_TRACE(minimise);
    ZRV2_g_node* p = placed(1.0, 1.2, false);
    hold(p, {{0.0, 0.0}, {2.0, 0.0}, {0.0, 2.0}}, 1.0);
    CountingSubdiagram sub(p, 0, ctx(), &dimension_system.counts);
    sub.scaled = 1;
    sub.collect_nodes();
    sub.build();
    sub.minimise_requested = minimise;
    sub.compute(0, 0, 1, 0);
    EXPECT_EQ(sub.reports, minimise != 0 ? 0 : 1);
    EXPECT_EQ(sub.homotopy_asks, minimise != 0 ? 0 : 1);
    sub.delete_rows();
  }
}

// The rigid fit moves the free geometry by what its fixed references went through in this phase:
// the first moved reference's transform, set midway with each further one; one reference that did
// not move keeps everything where it is.
TEST_F(ComputeCascadeTest, TheRigidFitCarriesTheFreeGeometryWithItsMovedReferences) {
  struct Case {
    const char* name;
    double shifts[3];  // x shift of each reference
    double expected;   // x shift of the free point
  };
  const Case cases[] = {
      {"all moved alike", {5.0, 5.0, 5.0}, 5.0},
      {"moved apart: midway", {4.0, 6.0, 5.0}, 5.0},
      {"first two midway, then the third", {2.0, 6.0, 8.0}, 6.0},
      {"one did not move", {5.0, 0.0, 5.0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* p = placed(1.0, 1.2, false);
    hold(p, {{0.0, 0.0}, {2.0, 0.0}, {0.0, 2.0}}, 1.5);
    CountingSubdiagram sub(p, 0, ctx(), &dimension_system.counts);
    sub.collect_nodes();
    sub.build();
    ASSERT_EQ(sub.secondary_count(), 3);
    for (int i = 0; i < 3; ++i) {
      ZRV2_transform_2d t;
      t.set_translation_xy(c.shifts[i], 0.0);
      sub.secondary_node(i)->geometry_object()->set_transform_record(t, 0);
    }
    sub.geometry_moved = 0;
    sub.fit_to_references();
    EXPECT_NEAR(at(p).x, 1.0 + c.expected, 1e-12);
    EXPECT_NEAR(at(p).y, 1.2, 1e-12);
    EXPECT_EQ(sub.geometry_moved, c.expected != 0.0 ? 1 : 0);
    sub.delete_rows();
  }
}

// A group that no entry solves goes back to where compute found it only when the caller asks for
// the start; otherwise it keeps what the plain entry reached. A failed Newton solve undoes this
// phase's move of its geometry, so a point already moved in this phase when compute starts tells
// the two apart: the start has the move, the plain entry's failure does not.
TEST_F(ComputeCascadeTest, AFailedGroupKeepsTheStartOrWhatThePlainEntryReached) {
  for (const int restore_initial : {1, 0}) {
    SCOPED_TRACE(restore_initial);
    ZRV2_g_node* p = placed(1.0, 1.2, false);
    hold(p, {{0.0, 0.0}, {10.0, 0.0}}, 1.0);  // two unit circles ten apart: no solution
    CountingSubdiagram sub(p, 0, ctx(), &dimension_system.counts);
    sub.collect_nodes();
    sub.build();
    ASSERT_EQ(sub.primary_count(), 1);
    ZRV2_transform_2d moved;
    moved.set_translation_xy(4.0, 0.0);
    p->geometry_object()->set_transform_record(moved, 0);
    ASSERT_NEAR(at(p).x, 5.0, 1e-12);
    EXPECT_EQ(sub.compute(0, 0, restore_initial, 0), 0);
    EXPECT_NEAR(at(p).x, restore_initial != 0 ? 5.0 : 1.0, 1e-12);
    EXPECT_NEAR(at(p).y, 1.2, 1e-12);
    sub.delete_rows();
  }
}

}  // namespace
