// Model edits on a sketch that an evaluation has split into partitions: which system receives each
// addition, which partitions an edit joins, which it queues to be cut again, and what the next
// evaluation makes of it. The sketch is built and solved through the ZRV_ functions; positions are
// checked with the test's own measurements.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <vector>

#include "evaluate/call_partitions.h"
#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "interface/dimension_system.h"
#include "manager/checker.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/repeat_call_checkers.h"
#include "nodes/v_node.h"
#include "support/fake_application.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

// Three groups and a fixed axis shared by two of them:
//   A: fixed O (0, 0), P (3, 4) at 5 from O and 9 from the axis;
//   B: fixed O2 (20, 0), Q (23, 4) at 5 from O2 and 9 from the axis;
//   C: fixed R (10, 10) on the free line L (horizontal at first).
// After the first evaluation A, B and C are partitions of their own; A and B each hold a copy of the
// axis, which itself lies in a system of fixed geometry.
struct PartitionedSketch : zrv_test::ZrvSketch {
  PartitionedSketch() {
    app.enable_dimension_details();  // directed distances answered: the table is registered again
    app.register_with(h);
    o = add(app.add_point(0, 0), true);
    p = add(app.add_point(3, 4), false);
    o2 = add(app.add_point(20, 0), true);
    q = add(app.add_point(23, 4), false);
    r = add(app.add_point(10, 10), true);
    l = add(app.add_line(10, 10, 1, 0), false);
    axis = add(app.add_line(0, -5, 1, 0), true);
    p_o = relate(ZRV_DISTANCE, 5.0, o, p);
    p_axis = relate(ZRV_DISTANCE, 9.0, p, axis);
    q_o2 = relate(ZRV_DISTANCE, 5.0, o2, q);
    q_axis = relate(ZRV_DISTANCE, 9.0, q, axis);
    relate(ZRV_COINCIDENT, 0.0, r, l);
  }
  ZRV2_manager* m() const { return h->manager; }
  ZRV2_g_node* add(FakeGeometry* g, bool fixed) { return node_of(keep(g, fixed)); }
  static FakeGeometry* fake(ZRV2_g_node* g) { return static_cast<FakeGeometry*>(g->application_pointer()); }
  FakeDimension* dimension(int type, double value, ZRV2_g_node* a, ZRV2_g_node* b) {
    return app.add_dimension(type, value, fake(a), b != nullptr ? fake(b) : nullptr);
  }
  ZRV2_d_node* relate(int type, double value, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, dimension(type, value, a, b), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // Evaluates once and checks the partitions described above.
  void split() {
    ASSERT_EQ(evaluate(), ZRV_FULL_EVAL);
    ASSERT_NE(sys(p), sys(q));
    ASSERT_NE(sys(p), sys(l));
    ASSERT_NE(sys(q), sys(l));
    ASSERT_NE(sys(p), m()->root_system);
    ASSERT_EQ(sys(o), sys(p));
    ASSERT_EQ(zrv2_partition_copy_count(axis), 2);
    ASSERT_NE(zrv2_copy_in_system(axis, sys(p)), nullptr);
    ASSERT_NE(zrv2_copy_in_system(axis, sys(q)), nullptr);
    m()->repartition_queue.clear();
  }
  static ZRV2_idimension_system* sys(ZRV2_s_node* n) { return n->dimension_system(); }
  std::vector<ZRV2_idimension_system*> queued() const {
    std::vector<ZRV2_idimension_system*> out;
    for (std::size_t i = 0; i < m()->repartition_queue.count(); ++i) out.push_back(m()->repartition_queue.at(i));
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<ZRV2_idimension_system*> sorted(std::vector<ZRV2_idimension_system*> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }
  std::vector<ZRV2_idimension_system*> all_but_root() const {
    std::vector<ZRV2_idimension_system*> out;
    ZRV2_node* n = m()->systems->head;  // a ring: walked once round
    for (int left = m()->systems->count(); left > 0 && n != nullptr; --left, n = n->next)
      if (n != m()->root_system) out.push_back(static_cast<ZRV2_idimension_system*>(n));
    return sorted(out);
  }
  void arm_checkers() {
    m()->discard_checkers();
    m()->re_evaluate_checker = new ZRV2_re_evaluate_checker(0, nullptr, 0, 0);
  }
  bool checkers_dropped() const { return m()->re_evaluate_checker == nullptr; }

  FakeGeometry* pf() const { return fake(p); }
  FakeGeometry* qf() const { return fake(q); }

  ZRV2_d_node *p_o = nullptr, *p_axis = nullptr;   // P's distances from O and from the axis
  ZRV2_d_node *q_o2 = nullptr, *q_axis = nullptr;  // Q's distances from O2 and from the axis
  ZRV2_g_node *o = nullptr, *p = nullptr, *o2 = nullptr, *q = nullptr, *r = nullptr, *l = nullptr, *axis = nullptr;
};

}  // namespace

// ---- Receiving systems of constraints between geometries ----

// A distance between P and Q joins their partitions; a distance measured along or across a line
// (reference codes 2 and 3) joins the line's partition as well, so that the constraint never links
// two partitions; a fixed direction names no geometry and joins nothing more. The joined sketch then
// solves from moved positions, measured here along the line's direction as it ends.
TEST(ModelEditPartitionsTest, DistanceMeasuredAgainstALineJoinsTheLinesPartition) {
  struct Case {
    int directed;
    bool joins_line;
  } cases[] = {{ZRV_NOT_DIRECTED, false},
               {ZRV_FIXED_DIRECTION, false},
               {ZRV_PERPENDICULAR_TO_LINE, true},
               {ZRV_PARALLEL_TO_LINE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directed);
    PartitionedSketch s;
    s.split();
    if (::testing::Test::HasFatalFailure()) return;
    // Q keeps one freedom, on its circle about O2, for the new distance to take.
    ZRV_erase_d(s.h, s.q_axis);
    ZRV2_idimension_system* const line_system = s.sys(s.l);
    const int systems = s.m()->systems->count();
    FakeDimension* const f = s.dimension(ZRV_DISTANCE, 14.0, s.p, s.q);
    f->directed_kind = c.directed;
    f->direction_line = s.l;
    s.arm_checkers();
    ZRV2_d_node* const d = ZRV_add_d(s.h, f, s.p, s.q);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(s.checkers_dropped());
    EXPECT_EQ(s.sys(s.p), s.sys(s.q));
    EXPECT_EQ(s.sys(d), s.sys(s.p));
    EXPECT_EQ(s.sys(s.l) == s.sys(s.p), c.joins_line);
    EXPECT_EQ(s.m()->systems->count(), systems - (c.joins_line ? 2 : 1));
    if (!c.joins_line) {
      EXPECT_EQ(s.sys(s.l), line_system);
    }
    EXPECT_TRUE(s.m()->is_queued(s.sys(s.p)));

    // Solve from moved positions; the distance is measured as the host asked for it.
    s.qf()->x = 18.0;
    s.qf()->y = 3.0;
    ZRV_changed_g(s.h, s.q, CHANGED_UNTIL_EVALUATE);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    const FakeGeometry* const line = s.fake(s.l);
    const double dx = s.qf()->x - s.pf()->x, dy = s.qf()->y - s.pf()->y;
    double measured = std::hypot(dx, dy);
    if (c.directed == ZRV_FIXED_DIRECTION) measured = std::fabs(dx * f->direction[0] + dy * f->direction[1]);
    if (c.directed == ZRV_PARALLEL_TO_LINE) measured = std::fabs(dx * line->dx + dy * line->dy);
    if (c.directed == ZRV_PERPENDICULAR_TO_LINE) measured = std::fabs(dx * line->dy - dy * line->dx);
    EXPECT_NEAR(measured, 14.0, 1e-8);
    EXPECT_NEAR(std::hypot(s.pf()->x, s.pf()->y), 5.0, 1e-8);
    EXPECT_NEAR(std::hypot(s.qf()->x - 20.0, s.qf()->y), 5.0, 1e-8);
    EXPECT_NEAR(zrv_test::off_line(line, 10.0, 10.0), 0.0, 1e-8);
  }
}

// A constraint to shared fixed geometry goes to the copy in the other end's partition: nothing is
// joined, and the fixed geometry's own system is left as it is. A reference line that is shared is
// taken as its copy in the constraint's system as well.
TEST(ModelEditPartitionsTest, ConstraintToSharedGeometryEndsOnTheCopyInTheOtherEndsPartition) {
  PartitionedSketch s;
  s.split();
  if (::testing::Test::HasFatalFailure()) return;
  ZRV2_idimension_system* const a = s.sys(s.p);
  ZRV2_g_node* const copy = zrv2_copy_in_system(s.axis, a);
  const int systems = s.m()->systems->count();
  ZRV2_d_node* const d = s.relate(ZRV_DISTANCE, 9.0, s.o, s.axis);  // O is fixed: an extra, held relation
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(s.sys(d), a);
  EXPECT_TRUE(d->first_end_node() == copy || d->second_end_node() == copy);
  EXPECT_EQ(s.m()->systems->count(), systems);
  EXPECT_NE(s.sys(s.axis), a);

  // P and Q joined by a distance measured along the shared axis: one system, holding one copy.
  FakeDimension* const f = s.dimension(ZRV_DISTANCE, 20.0, s.p, s.q);
  f->directed_kind = ZRV_PARALLEL_TO_LINE;
  f->direction_line = s.axis;
  ZRV2_d_node* const along = ZRV_add_d(s.h, f, s.p, s.q);
  ASSERT_NE(along, nullptr);
  EXPECT_EQ(s.sys(s.p), s.sys(s.q));
  EXPECT_NE(s.sys(s.axis), s.sys(s.p));  // the axis's own system stays apart
  ZRV2_g_node* reference = nullptr;
  EXPECT_EQ(along->distance_reference(nullptr, &reference), ZRV_PARALLEL_TO_LINE);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->dimension_system(), s.sys(s.p));
  EXPECT_EQ(reference->get_representative(), s.axis);
}

// A three-end constraint resolves its ends to one partition as well. Both points in A with the
// shared axis: the symmetry lands in A on A's copy of the axis and joins nothing. P in A and Q in
// B: no system holds all three, so the geometries themselves are taken and A, B and the axis's own
// system become one, the axis's copies folded into it. Each sketch then solves from moved
// positions, the mirror image measured here.
TEST(ModelEditPartitionsTest, SymmetryAboutSharedAxisLandsInTheCommonPartitionOrJoinsAll) {
  struct Case {
    const char* name;
    bool across;  // P and Q (two partitions) rather than O and P (one)
  } cases[] = {{"both ends in one partition", false}, {"ends in two partitions", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartitionedSketch s;
    s.split();
    if (::testing::Test::HasFatalFailure()) return;
    ZRV2_idimension_system* const a = s.sys(s.p);
    ZRV2_idimension_system* const axis_system = s.sys(s.axis);
    ZRV2_g_node* const a_copy = zrv2_copy_in_system(s.axis, a);
    const int systems = s.m()->systems->count();
    // The mirrored point keeps no constraint of its own.
    ZRV2_g_node* const source = c.across ? s.p : s.o;
    ZRV2_g_node* const image = c.across ? s.q : s.p;
    ZRV_erase_d(s.h, c.across ? s.q_o2 : s.p_o);
    ZRV_erase_d(s.h, c.across ? s.q_axis : s.p_axis);
    s.arm_checkers();
    ZRV2_d_node* const d = ZRV_add_d3(s.h, s.dimension(ZRV_SYMMETRIC, 0.0, source, image), source, image, s.axis);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(s.checkers_dropped());
    EXPECT_EQ(s.sys(d), a);
    EXPECT_EQ(s.sys(image), a);
    if (c.across) {
      EXPECT_EQ(s.sys(s.axis), a);
      EXPECT_EQ(s.m()->systems->count(), systems - 2);
      EXPECT_EQ(zrv2_partition_copy_count(s.axis), 0);
      EXPECT_TRUE(s.m()->is_queued(a));
    } else {
      EXPECT_EQ(s.sys(s.axis), axis_system);
      EXPECT_EQ(s.m()->systems->count(), systems);
      EXPECT_EQ(zrv2_copy_in_system(s.axis, a), a_copy);
    }
    // The axis end is the axis as it lies in the constraint's system.
    ZRV2_g_node* const axis_end = d->star_end_forward();
    ASSERT_NE(axis_end, nullptr);
    EXPECT_EQ(axis_end->get_representative(), s.axis);
    EXPECT_EQ(axis_end->dimension_system(), a);

    FakeGeometry* const moved = s.fake(image);
    moved->x = 7.0;
    moved->y = 2.0;
    ZRV_changed_g(s.h, image, CHANGED_UNTIL_EVALUATE);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    const FakeGeometry* const from = s.fake(source);
    const FakeGeometry* const line = s.fake(s.axis);
    // The mirror of the source about the axis, from the line's point and unit direction.
    const double along = (from->x - line->x) * line->dx + (from->y - line->y) * line->dy;
    const double foot_x = line->x + along * line->dx, foot_y = line->y + along * line->dy;
    EXPECT_NEAR(moved->x, 2.0 * foot_x - from->x, 1e-8);
    EXPECT_NEAR(moved->y, 2.0 * foot_y - from->y, 1e-8);
    EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
  }
}

// Erasing the only link between two joined partitions queues their system, and the next evaluation
// cuts it again; erasing a dimension on one geometry or a help parameter queues nothing.
TEST(ModelEditPartitionsTest, ErasedLinkIsCutAtTheNextEvaluation) {
  PartitionedSketch s;
  s.split();
  if (::testing::Test::HasFatalFailure()) return;
  ZRV2_d_node* const link = s.relate(ZRV_DISTANCE, 20.0, s.p, s.q);
  ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  ASSERT_EQ(s.sys(s.p), s.sys(s.q));
  s.m()->repartition_queue.clear();
  s.arm_checkers();
  ZRV_erase_d(s.h, link);
  EXPECT_EQ(s.queued(), std::vector<ZRV2_idimension_system*>{s.sys(s.p)});
  EXPECT_TRUE(s.checkers_dropped());
  EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_NE(s.sys(s.p), s.sys(s.q));
}

// ---- What each edit queues ----

// Each row edits the split sketch once and names the systems the edit must queue for re-partitioning
// (the root never among them) and whether it drops the cached call checkers.
TEST(ModelEditPartitionsTest, EditsQueueThePartitionsTheyMayCut) {
  struct Case {
    const char* name;
    std::function<void(PartitionedSketch&)> edit;
    std::function<std::vector<ZRV2_idimension_system*>(PartitionedSketch&)> expected;
    bool drops_checkers;
  };
  using Systems = std::vector<ZRV2_idimension_system*>;
  const Case cases[] = {
      // Fixing free geometry may join partitions anywhere through what it fixes.
      {"fix a free point", [](PartitionedSketch& s) { ZRV_fix(s.h, s.p); },
       [](PartitionedSketch& s) { return s.all_but_root(); }, true},
      // Fixing what is fixed (a toggle back to free) only touches the partitions holding it.
      {"fix a fixed point", [](PartitionedSketch& s) { ZRV_fix(s.h, s.o); },
       [](PartitionedSketch& s) { return Systems{s.sys(s.o)}; }, true},
      {"fix the shared axis", [](PartitionedSketch& s) { ZRV_fix(s.h, s.axis); },
       [](PartitionedSketch& s) {
         return s.sorted({s.sys(s.axis), s.sys(s.p), s.sys(s.q)});
       },
       true},
      {"freeze a fixed point", [](PartitionedSketch& s) { ZRV_freeze(s.h, s.o2); },
       [](PartitionedSketch& s) { return Systems{s.sys(s.o2)}; }, true},
      {"freeze a free point", [](PartitionedSketch& s) { ZRV_freeze(s.h, s.p); },
       [](PartitionedSketch&) { return Systems{}; }, true},
      {"erase a distance",
       [](PartitionedSketch& s) { ZRV_erase_d(s.h, static_cast<ZRV2_v_node*>(s.sys(s.q)->d_list.head)->to_d_node()); },
       [](PartitionedSketch& s) { return Systems{s.sys(s.q)}; }, true},
      {"erase the shared axis", [](PartitionedSketch& s) { ZRV_erase_g(s.h, s.axis); },
       [](PartitionedSketch& s) {
         return s.sorted({s.sys(s.axis), s.sys(s.p), s.sys(s.q)});
       },
       true},
      {"change notice", [](PartitionedSketch& s) { ZRV_changed_g(s.h, s.axis, CHANGED_UNTIL_EVALUATE); },
       [](PartitionedSketch&) { return Systems{}; }, false},
      {"label", [](PartitionedSketch& s) { ZRV_set_g_label(s.h, s.axis, "axis"); },
       [](PartitionedSketch&) { return Systems{}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartitionedSketch s;
    s.split();
    if (::testing::Test::HasFatalFailure()) return;
    const std::vector<ZRV2_idimension_system*> expected = c.expected(s);  // the systems before the edit
    s.arm_checkers();
    c.edit(s);
    EXPECT_EQ(s.queued(), expected);
    EXPECT_EQ(s.checkers_dropped(), c.drops_checkers);
  }
}

// ---- Additions on one geometry and moves into sets ----

// Each addition lands where what it stands on lies: plain geometry and relative transforms in the
// root (the next evaluation moves them out), patterns with their reference, a
// pattern on two references in the join of both their systems, a dimension's variable with the
// dimension, free variables and equations in new systems of their own.
TEST(ModelEditPartitionsTest, AdditionsLandInTheSystemOfWhatTheyStandOn) {
  PartitionedSketch s;
  s.split();
  if (::testing::Test::HasFatalFailure()) return;
  ZRV2_idimension_system* const root = s.m()->root_system;
  ZRV2_idimension_system* const a = s.sys(s.p);

  ZRV2_g_node* const lone = s.add(s.app.add_point(40, 40), false);
  EXPECT_EQ(s.sys(lone), root);
  FakeGeometry* const token = s.app.add_point(9, 9);  // an application object the host keeps
  ZRV2_g_node* const transform = ZRV_add_relative_transform(s.h, token);
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(s.sys(transform), root);

  ZRV2_g_node* const pattern = ZRV_add_pattern(s.h, s.app.add_point(0, 0), s.l);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(s.sys(pattern), s.sys(s.l));
  // A pattern is never fixed: the call changes nothing, queues nothing and keeps the checkers.
  const int fixity = pattern->fixity;
  s.m()->repartition_queue.clear();
  s.arm_checkers();
  ZRV_fix(s.h, pattern);
  EXPECT_EQ(pattern->fixity, fixity);
  EXPECT_TRUE(s.m()->repartition_queue.empty());
  EXPECT_FALSE(s.checkers_dropped());

  ZRV2_d_node* const on_a = static_cast<ZRV2_v_node*>(a->d_list.head)->to_d_node();
  ZRV2_g_node* const variable = ZRV_add_vd(s.h, token, on_a);
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(s.sys(variable), a);

  const int systems = s.m()->systems->count();
  ZRV2_g_node* const free_variable = ZRV_add_v(s.h, token);
  ZRV2_e_node* const equation = ZRV_add_e_value(s.h, 1.0);
  ASSERT_TRUE(free_variable != nullptr && equation != nullptr);
  EXPECT_NE(s.sys(free_variable), root);
  EXPECT_NE(equation->dimension_system(), root);
  EXPECT_NE(equation->dimension_system(), s.sys(free_variable));
  EXPECT_EQ(s.m()->systems->count(), systems + 2);

  // Two references in different partitions: the pattern joins them.
  ZRV2_g_node* const grid = ZRV_add_pattern_2d(s.h, token, s.l, s.axis);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(s.sys(s.l), s.sys(s.axis));
  EXPECT_EQ(s.sys(grid), s.sys(s.l));

  // The next evaluation takes the new point out of the root.
  EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_NE(s.sys(lone), root);
}

// Moving a geometry into a set joins its partition with the set's; moving it out queues its
// partition, so that the next evaluation may cut the two apart again.
TEST(ModelEditPartitionsTest, MovesIntoAndOutOfASetJoinAndQueue) {
  PartitionedSketch s;
  FakeGeometry* const frame = s.app.add_point(10, 10);
  frame->type = ZRV_SET;
  ZRV2_g_node* const set = s.add(frame, false);
  ZRV2_g_node* const member = s.add(s.app.add_point(11, 11), false);
  ASSERT_EQ(ZRV_move_to_set(s.h, member, set), 1);
  s.split();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_NE(s.sys(set), s.sys(s.q));

  s.arm_checkers();
  EXPECT_EQ(ZRV_move_to_set(s.h, s.q, set), 1);
  EXPECT_EQ(s.sys(s.q), s.sys(set));
  EXPECT_EQ(s.q->holding_set(), set);
  EXPECT_TRUE(s.checkers_dropped());

  s.m()->repartition_queue.clear();
  s.arm_checkers();
  EXPECT_EQ(ZRV_move_to_set(s.h, s.q, nullptr), 1);
  EXPECT_EQ(s.q->holding_set(), nullptr);
  EXPECT_TRUE(s.m()->is_queued(s.sys(s.q)));
  EXPECT_TRUE(s.checkers_dropped());
  // Out of a set it is not in: nothing is queued.
  s.m()->repartition_queue.clear();
  ZRV_move_to_set(s.h, s.q, nullptr);
  EXPECT_TRUE(s.m()->repartition_queue.empty());
  EXPECT_EQ(ZRV_move_to_set(s.h, nullptr, set), 0);

  EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_TRUE(s.m()->repartition_queue.empty());
  EXPECT_NEAR(std::hypot(s.qf()->x - 20.0, s.qf()->y), 5.0, 1e-8);
}

// ---- Shared geometry: terms and chirality requests ----

// A geometry term toggled off again may leave the equation's system in pieces: the system it joined
// and every partition holding a copy of the geometry are queued.
TEST(ModelEditPartitionsTest, RemovedTermOnSharedGeometryQueuesEveryCopysPartition) {
  PartitionedSketch s;
  s.split();
  if (::testing::Test::HasFatalFailure()) return;
  FakeGeometry* const token = s.app.add_point(9, 9);  // an application object the host keeps
  ZRV2_e_node* const e = ZRV_add_e_value(s.h, 0.0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(ZRV_add_g_to_e(s.h, token, e, s.axis), 1);
  EXPECT_EQ(e->dimension_system(), s.sys(s.axis));
  s.m()->repartition_queue.clear();
  s.arm_checkers();
  EXPECT_EQ(ZRV_add_g_to_e(s.h, token, e, s.axis), 0);  // the same term again: removed
  EXPECT_EQ(s.queued(), s.sorted({s.sys(s.axis), s.sys(s.p), s.sys(s.q)}));
  EXPECT_TRUE(s.checkers_dropped());
}

// A chirality request naming shared geometry is made on the geometry's copy in the dimension's
// system: the copy is one of the dimension's ends, the geometry as handed out is not.
TEST(ModelEditPartitionsTest, ChiralityRequestTakesTheCopyInTheDimensionsSystem) {
  PartitionedSketch s;
  s.split();
  if (::testing::Test::HasFatalFailure()) return;
  ZRV2_idimension_system* const a = s.sys(s.p);
  // P as far from the axis as O is from P: both pairs lie in A, on A's copy of the axis.
  ZRV2_d_node* const equal = ZRV_add_d4(s.h, s.dimension(ZRV_EQUAL_DISTANCE, 0.0, s.p, s.axis), s.p, s.axis, s.o, s.p);
  ASSERT_NE(equal, nullptr);
  ASSERT_EQ(equal->dimension_system(), a);
  EXPECT_EQ(a->f_list.count(), 0);
  ZRV_change_chirality(s.h, equal, s.axis, s.p);
  EXPECT_EQ(a->f_list.count(), 1);
  // A pair that is none of the dimension's is refused and makes no request.
  EXPECT_EQ(ZRV_change_chirality(s.h, equal, s.q, s.p), ZRV_CHIRALITY_NO_CHANGE);
  EXPECT_EQ(a->f_list.count(), 1);
  EXPECT_EQ(ZRV_change_chirality(s.h, nullptr, s.axis, s.p), ZRV_CHIRALITY_UNKNOWN);
}

// A fixed line M (y = 1), shared by A and B: P keeps its circle about O and lies at 3 from M instead
// of 9 from the axis; Q keeps its circle about O2 and lies as far from M as O2 is from a fixed X at
// (20, -3). Asking the equal distance for its other side between M, as handed out, and Q is answered
// CHANGE in B, and the next evaluation moves Q across M, keeping its distance and its circle; P, in
// A, stays where it was.
TEST(ModelEditPartitionsTest, ChiralityChangeAtSharedLineMovesThePointAcrossIt) {
  PartitionedSketch s;
  s.split();
  if (::testing::Test::HasFatalFailure()) return;
  ZRV2_g_node* const m = s.add(s.app.add_line(0, 1, 1, 0), true);
  ZRV2_g_node* const x = s.add(s.app.add_point(20, -3), true);
  ZRV_erase_d(s.h, s.p_axis);
  ZRV_erase_d(s.h, s.q_axis);
  s.relate(ZRV_DISTANCE, 3.0, s.p, m);
  ZRV2_d_node* const equal = ZRV_add_d4(s.h, s.dimension(ZRV_EQUAL_DISTANCE, 0.0, s.q, m), s.q, m, s.o2, x);
  ASSERT_NE(equal, nullptr);
  ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  ASSERT_NE(s.sys(s.p), s.sys(s.q));
  ASSERT_EQ(zrv2_partition_copy_count(m), 2);
  ASSERT_EQ(s.sys(equal), s.sys(s.q));
  ASSERT_NE(s.sys(m), s.sys(s.q));
  const double q_side = s.qf()->y - 1.0;  // signed distance from M
  ASSERT_NEAR(std::fabs(q_side), 3.0, 1e-8);
  const double px = s.pf()->x, py = s.pf()->y;

  EXPECT_EQ(ZRV_change_chirality(s.h, equal, m, s.q), ZRV_CHIRALITY_CHANGE);
  EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(s.qf()->y - 1.0, -q_side, 1e-8);
  EXPECT_NEAR(std::hypot(s.qf()->x - 20.0, s.qf()->y), 5.0, 1e-8);
  EXPECT_EQ(ZRV_status_d(s.h, equal), D_SOLVED);
  EXPECT_NEAR(s.pf()->x, px, 1e-12);
  EXPECT_NEAR(s.pf()->y, py, 1e-12);
  // Used up: the next evaluation leaves Q on its new side.
  EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(s.qf()->y - 1.0, -q_side, 1e-8);
}
