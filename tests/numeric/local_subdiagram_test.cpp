// Local subdiagrams: the relation walk with its equation budget, the filter walk, the records they
// leave, the freedom balance that classifies a cluster, and the numerical solve of small clusters of
// points and lines around fixed geometry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/local_subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "support/fake_application.h"
#include "support/small_stack.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class LocalSubdiagramTest : public ::testing::Test {
 protected:
  LocalSubdiagramTest() { app.register_with(system); }
  ~LocalSubdiagramTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    while (ZRV2_node* n = dimension_system.unknown_list.head) static_cast<ZRV2_g_node*>(n)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_model_statistics* counts() { return &dimension_system.counts; }

  ZRV2_g_node* loaded(void* pointer, int kind) {
    auto* g = new ZRV2_g_node(pointer, &list, kind, counts(), ctx(), 0, 0, 0, 0);
    g->reset_for_evaluation(0);
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    g->status = UNRESOLVED;
    return g;
  }
  ZRV2_g_node* point(double x, double y) { return loaded(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return loaded(app.add_line(px, py, dx, dy), kGKindLine);
  }
  template <class G>
  G* fixed(G* g) {
    g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_d_node* constrain(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value = 0.0) {
    auto* d = new ZRV2_d_node(new ZRV2_dimension(kind, value), a, b, &dims, kind, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  }
  // Two points made one location (and identity) class by an identity COINCIDENT.
  ZRV2_d_node* identify(ZRV2_g_node* a, ZRV2_g_node* b, int cls) {
    a->location_class = b->location_class = cls;
    a->identity_class = b->identity_class = cls;
    ZRV2_d_node* d = constrain(a, b, COINCIDENT);
    EXPECT_TRUE(d->test_flag(ZRV2_d_node::kIdentity));
    return d;
  }

  static std::vector<ZRV2_g_node*> nodes(const std::vector<ZRV2_subdiagram::record_ptr>& records) {
    std::vector<ZRV2_g_node*> out;
    for (const auto& r : records) out.push_back(r->g_node);
    return out;
  }
  static std::vector<ZRV2_v_node*> constraints(const ZRV2_subdiagram& sub) {
    std::vector<ZRV2_v_node*> out;
    for (const auto& r : sub.constraint_records) out.push_back(r->node);
    return out;
  }
  template <class T>
  static std::vector<T*> sorted(std::vector<T*> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  // The constraint measures its required value within the linear resolution.
  static void expect_holds(ZRV2_d_node* d, double value) {
    double measured = -1.0;
    ASSERT_NE(d->measure_value(&measured), 0);
    EXPECT_NEAR(measured, value, 1e-7);
  }
  void expect_no_marks() { EXPECT_EQ(ctx()->flag_pool, 0u); }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
};

// Two points of one location class, each held by one distance to its own fixed point.
struct LocationCluster {
  ZRV2_g_node *p, *q, *f1, *f2;
  ZRV2_d_node *same, *d1, *d2;
};

// ---- the relation walk ----

TEST_F(LocalSubdiagramTest, LocationClassIsGatheredWithItsFixedReferences) {
  LocationCluster c{};
  c.p = point(1.0, 1.0);
  c.q = point(2.0, 3.0);
  c.f1 = fixed(point(0.0, 0.0));
  c.f2 = fixed(point(5.0, 0.0));
  c.same = identify(c.p, c.q, 7);
  c.d1 = constrain(c.p, c.f1, DISTANCE, 3.0);
  c.d2 = constrain(c.q, c.f2, DISTANCE, 4.0);
  {
    ZRV2_local_subdiagram sub(c.p, 0, ctx(), counts(), 0, 0);
    EXPECT_EQ(sub.local_kind, 0);
    EXPECT_EQ(sub.is_local(), 1);
    sub.collect_nodes();
    EXPECT_EQ(sub.collected, 1);
    // The seed is pushed first and so stands last.
    ASSERT_EQ(nodes(sub.primary_records), (std::vector<ZRV2_g_node*>{c.q, c.p}));
    EXPECT_EQ(sorted(nodes(sub.secondary_records)), sorted(std::vector<ZRV2_g_node*>{c.f1, c.f2}));
    EXPECT_EQ(sorted(constraints(sub)), sorted(std::vector<ZRV2_v_node*>{c.same, c.d1, c.d2}));
    EXPECT_TRUE(sub.renormalise_nodes.empty());
  }
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, LocationClusterSolvesNumericallyAtOnce) {
  ZRV2_g_node* p = point(1.0, 1.0);
  ZRV2_g_node* q = point(2.0, 3.0);
  ZRV2_g_node* f1 = fixed(point(0.0, 0.0));
  ZRV2_g_node* f2 = fixed(point(5.0, 0.0));
  identify(p, q, 7);
  ZRV2_d_node* d1 = constrain(p, f1, DISTANCE, 3.0);
  ZRV2_d_node* d2 = constrain(q, f2, DISTANCE, 4.0);

  // The analysis finds the cluster regular and gives a positive measure.
  {
    ZRV2_local_subdiagram sub(p, 0, ctx(), counts(), 0, 0);
    double measure = -1.0;
    EXPECT_EQ(sub.solve(&measure, 0), 1);
    EXPECT_GT(measure, 0.0);
  }
  // Solving places both points at the one spot 3 from f1 and 4 from f2.
  {
    ZRV2_local_subdiagram sub(p, 0, ctx(), counts(), 0, 0);
    sub.collect_nodes();
    sub.remove_inactive_nodes(0);
    ASSERT_EQ(sub.primary_count(), 2);
    sub.compute_size();
    const int code = sub.compute(0, 0, 0, 1);
    EXPECT_TRUE(code == 2 || code == 3) << code;
  }
  expect_holds(d1, 3.0);
  expect_holds(d2, 4.0);
  ZRV2_d_node* probe = constrain(p, q, DISTANCE, 0.0);
  expect_holds(probe, 0.0);
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, LinesAtAFixedDistanceFormOneCluster) {
  ZRV2_g_node* l1 = line(0.0, 1.0, 1.0, 0.2);
  ZRV2_g_node* l2 = line(0.0, 3.0, 1.0, 0.2);
  ZRV2_g_node* base = fixed(line(0.0, 0.0, 1.0, 0.0));
  ZRV2_g_node* anchor = fixed(point(0.0, -4.0));
  ZRV2_g_node* far_line = line(0.0, 9.0, 0.0, 1.0);
  l1->minor_radius_class = l2->minor_radius_class = 5;
  l1->direction_class = l2->direction_class = 5;
  // The parallel that stands beside a distance between lines; the distance, made later, is met first.
  ZRV2_d_node* parallel = constrain(l1, l2, PARALLEL);
  ZRV2_d_node* apart = constrain(l1, l2, DISTANCE, 2.0);
  ZRV2_d_node* angle = constrain(l1, base, ANGLE, kPi / 6.0);
  ZRV2_d_node* to_anchor = constrain(l2, anchor, DISTANCE, 1.0);
  // A free line joined by a constraint that is no distance stays outside the class: a reference.
  ZRV2_d_node* across = constrain(l2, far_line, PERPENDICULAR);
  ASSERT_NE(apart->implies_relation(3), 0);
  {
    // A line seed takes the relation of lines at a fixed distance.
    ZRV2_local_subdiagram sub(l1, ctx(), counts());
    EXPECT_EQ(sub.local_kind, 3);
    sub.collect_nodes();
    EXPECT_EQ(sorted(nodes(sub.primary_records)), sorted(std::vector<ZRV2_g_node*>{l1, l2}));
    EXPECT_EQ(sorted(nodes(sub.secondary_records)), sorted(std::vector<ZRV2_g_node*>{base, anchor, far_line}));
    EXPECT_EQ(sorted(constraints(sub)), sorted(std::vector<ZRV2_v_node*>{apart, parallel, angle, to_anchor, across}));
  }
  {
    // The perpendicular to the reference shares no direction column with l2 (no common class), so it
    // makes a row: with the angle, the direction of the pair is fixed twice and the analysis refuses.
    ZRV2_local_subdiagram sub(l1, ctx(), counts());
    double measure = -1.0;
    EXPECT_EQ(sub.solve(&measure, 0), 0);
    EXPECT_EQ(measure, -1.0);
  }
  across->erase();
  {
    ZRV2_local_subdiagram sub(l1, ctx(), counts());
    double measure = -1.0;
    EXPECT_EQ(sub.solve(&measure, 0), 1);
    EXPECT_GT(measure, 0.0);
  }
  // Met first, the parallel (which only shares the class) leads into l2, and from there the distance
  // (which implies the class) leads back to l1, a member already: the walk fails.
  ZRV2_d_node* second = constrain(l1, l2, PARALLEL);
  {
    ZRV2_local_subdiagram sub(l1, ctx(), counts());
    sub.collect_nodes();
    EXPECT_TRUE(sub.primary_records.empty());
  }
  second->erase();
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, SeedKindGivesTheRelation) {
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_g_node* l = line(0.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(ZRV2_local_subdiagram(p, ctx(), counts()).local_kind, 1);
  EXPECT_EQ(ZRV2_local_subdiagram(l, ctx(), counts()).local_kind, 3);
  ZRV2_local_subdiagram filtered(
      p, [](ZRV2_d_node*) { return 1; }, ctx(), counts());
  EXPECT_EQ(filtered.local_kind, 5);
  ZRV2_local_subdiagram explicit_kind(p, 0, ctx(), counts(), 1, 1);
  EXPECT_EQ(explicit_kind.follow_symmetry, 1);
  EXPECT_EQ(explicit_kind.all_links, 1);
  EXPECT_EQ(explicit_kind.single_angle, 0);
  EXPECT_EQ(explicit_kind.collected, 0);
}

TEST_F(LocalSubdiagramTest, CycleOfClusterConstraintsLeavesTheSubdiagramEmpty) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(0.0, 0.0);
  ZRV2_g_node* c = point(0.0, 0.0);
  identify(a, b, 3);
  identify(b, c, 3);
  identify(c, a, 3);
  {
    ZRV2_local_subdiagram sub(a, 0, ctx(), counts(), 0, 0);
    sub.collect_nodes();
    EXPECT_TRUE(sub.primary_records.empty());
    EXPECT_TRUE(sub.secondary_records.empty());
    EXPECT_TRUE(sub.constraint_records.empty());
    double measure = 7.0;
    EXPECT_EQ(sub.solve(&measure, 0), 0);
    EXPECT_EQ(measure, 7.0);
    EXPECT_EQ(sub.classify(), 0);
  }
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, EquationBudgetRefusesAnOverConstrainedPoint) {
  // Each node has a budget of its freedoms: a point takes two equations, not three.
  struct Case {
    const char* name;
    int distances;
    bool collected;
  };
  for (const Case& c : {Case{"under", 1, true}, Case{"well", 2, true}, Case{"over", 3, false}}) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* p = point(1.0, 1.0);
    for (int i = 0; i < c.distances; ++i) constrain(p, fixed(point(4.0 * i, 5.0 - i)), DISTANCE, 3.0);
    ZRV2_local_subdiagram sub(p, ctx(), counts());
    sub.collect_nodes();
    EXPECT_EQ(!sub.primary_records.empty(), c.collected);
    EXPECT_EQ(sub.secondary_count(), c.collected ? c.distances : 0);
  }
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, AngularConstraintsAtTheSeedLeaveTheOthersTheNonRotationalBudget) {
  // A line has 2 freedoms, 1 of them rotational: with an angle present the other equations may use
  // only 1, so an angle and two distances are refused while two distances alone are taken.
  struct Case {
    const char* name;
    int angles;
    bool collected;
  };
  for (const Case& c : {Case{"two distances", 0, true}, Case{"angle and two distances", 1, false}}) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* l = line(0.0, 1.0, 1.0, 0.3);
    for (int i = 0; i < c.angles; ++i) constrain(l, fixed(line(0.0, 0.0, 1.0, 0.0)), ANGLE, kPi / 3.0);
    for (int i = 0; i < 2; ++i) constrain(l, fixed(point(2.0 * i, 5.0)), DISTANCE, 1.0);
    ZRV2_local_subdiagram sub(l, ctx(), counts());
    sub.collect_nodes();
    EXPECT_EQ(!sub.primary_records.empty(), c.collected);
  }
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, CollectingTwiceDoesNothingTheSecondTime) {
  ZRV2_g_node* p = point(1.0, 1.0);
  ZRV2_g_node* f = fixed(point(0.0, 0.0));
  constrain(p, f, DISTANCE, 2.0);
  ZRV2_local_subdiagram sub(p, ctx(), counts());
  sub.collect_nodes();
  ASSERT_EQ(sub.constraint_records.size(), 1u);
  constrain(p, fixed(point(3.0, 0.0)), DISTANCE, 2.0);
  sub.collect_nodes();
  EXPECT_EQ(sub.constraint_records.size(), 1u);
  EXPECT_EQ(sub.secondary_records.size(), 1u);
}

TEST_F(LocalSubdiagramTest, SingleAngleKeepsTheFirstAngularRecordAndEveryOther) {
  ZRV2_g_node* l = line(0.0, 1.0, 1.0, 0.3);
  ZRV2_d_node* a1 = constrain(l, fixed(line(0.0, 0.0, 1.0, 0.0)), ANGLE, kPi / 4.0);
  ZRV2_d_node* a2 = constrain(l, fixed(line(0.0, 0.0, 0.0, 1.0)), ANGLE, kPi / 4.0);
  ZRV2_d_node* dist = constrain(l, fixed(point(0.0, 5.0)), DISTANCE, 1.0);
  ZRV2_local_subdiagram all(l, ctx(), counts());
  all.collect_nodes();
  ASSERT_EQ(all.constraint_records.size(), 3u);
  const std::vector<ZRV2_v_node*> order = constraints(all);

  ZRV2_local_subdiagram one(l, ctx(), counts());
  one.single_angle = 1;
  one.collect_nodes();
  std::vector<ZRV2_v_node*> expected;
  bool angular = false;
  for (ZRV2_v_node* v : order) {
    if (v == a1 || v == a2) {
      if (angular) continue;
      angular = true;
    }
    expected.push_back(v);
  }
  EXPECT_EQ(constraints(one), expected);
  EXPECT_EQ(expected.size(), 2u);
  EXPECT_NE(std::find(expected.begin(), expected.end(), dist), expected.end());
}

// ---- the filter walk ----

int accept_coincident(ZRV2_d_node* d) { return d->kind == COINCIDENT ? 1 : 0; }

TEST_F(LocalSubdiagramTest, FilterWalkHoldsAcceptedConstraintsTogether) {
  ZRV2_g_node* p = point(1.0, 1.0);
  ZRV2_g_node* q = point(1.5, 1.0);
  ZRV2_g_node* f1 = fixed(point(0.0, 0.0));
  ZRV2_g_node* f2 = fixed(point(5.0, 0.0));
  ZRV2_d_node* joint = constrain(p, q, COINCIDENT);
  ZRV2_d_node* d1 = constrain(p, f1, DISTANCE, 3.0);
  ZRV2_d_node* d2 = constrain(q, f2, DISTANCE, 4.0);
  {
    ZRV2_local_subdiagram sub(p, accept_coincident, ctx(), counts());
    sub.collect_nodes();
    EXPECT_EQ(nodes(sub.primary_records), (std::vector<ZRV2_g_node*>{q, p}));
    EXPECT_EQ(sorted(nodes(sub.secondary_records)), sorted(std::vector<ZRV2_g_node*>{f1, f2}));
    EXPECT_EQ(sorted(constraints(sub)), sorted(std::vector<ZRV2_v_node*>{joint, d1, d2}));
    double measure = -1.0;
    EXPECT_EQ(sub.solve(&measure, 0), 1);
    EXPECT_GT(measure, 0.0);
  }
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, FilterWalkFailsOnACycleOrAFixedGeometry) {
  struct Case {
    const char* name;
    bool cycle;
    bool to_fixed;
  };
  for (const Case& c : {Case{"cycle", true, false}, Case{"fixed", false, true}}) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* a = point(0.0, 0.0);
    ZRV2_g_node* b = point(1.0, 0.0);
    ZRV2_g_node* third = c.to_fixed ? fixed(point(2.0, 0.0)) : point(2.0, 0.0);
    constrain(a, b, COINCIDENT);
    constrain(b, third, COINCIDENT);
    if (c.cycle) constrain(third, a, COINCIDENT);
    ZRV2_local_subdiagram sub(a, accept_coincident, ctx(), counts());
    sub.collect_nodes();
    EXPECT_TRUE(sub.primary_records.empty());
    EXPECT_TRUE(sub.secondary_records.empty());
    EXPECT_TRUE(sub.constraint_records.empty());
    EXPECT_EQ(sub.classify(), 0);
  }
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, FilterWalkStopsWhenTheClusterIsOverDetermined) {
  ZRV2_g_node* p = point(1.0, 1.0);
  for (int i = 0; i < 3; ++i) constrain(p, fixed(point(4.0 * i, 5.0)), DISTANCE, 3.0);
  ZRV2_local_work_record work(&ctx()->flag_pool);
  EXPECT_FALSE(zrv2_filter_collect(p, work, accept_coincident));
  EXPECT_EQ(work.freedom_sum, 2);
  EXPECT_EQ(work.equation_sum, 3);
  EXPECT_TRUE(work.over_determined());
}

// ---- the freedom balance ----

TEST_F(LocalSubdiagramTest, ClassifyFollowsTheFreedomBalance) {
  struct Case {
    const char* name;
    int angles;     // ANGLE constraints of a free line to fixed lines
    int distances;  // DISTANCE constraints of the line to fixed points
    int expected;
  };
  const Case cases[] = {
      {"well: angle and distance", 1, 1, 16}, {"under: one distance", 0, 1, 16},
      {"two angles, position left", 2, 0, 0}, {"two angles and a distance", 2, 1, 15},
      {"over: three distances", 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* l = line(0.0, 1.0, 1.0, 0.3);
    for (int i = 0; i < c.angles; ++i) constrain(l, fixed(line(0.0, 0.0, 1.0, 0.5 * i)), ANGLE, kPi / 3.0);
    for (int i = 0; i < c.distances; ++i) constrain(l, fixed(point(2.0 * i, 5.0)), DISTANCE, 1.0);
    ZRV2_local_subdiagram sub(l, ctx(), counts());
    int rotation = 0, position = 0, size = 0, proper = 0;
    const bool usable = sub.count_balance(&rotation, &position, &size, &proper);
    if (c.expected != 0 || c.angles == 2) {
      ASSERT_TRUE(usable);
      EXPECT_EQ(rotation, 1 - c.angles);
      EXPECT_EQ(position, 1 - c.distances);
      EXPECT_EQ(proper, 1);
    }
    ZRV2_local_subdiagram fresh(l, ctx(), counts());
    EXPECT_EQ(fresh.classify(), c.expected);
  }
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, BalanceOfAPointClusterCountsTheIdentityOnce) {
  ZRV2_g_node* p = point(1.0, 1.0);
  ZRV2_g_node* q = point(2.0, 3.0);
  identify(p, q, 9);
  constrain(p, fixed(point(0.0, 0.0)), DISTANCE, 3.0);
  constrain(q, fixed(point(5.0, 0.0)), DISTANCE, 4.0);
  ZRV2_local_subdiagram sub(p, 0, ctx(), counts(), 0, 0);
  int rotation = -1, position = -1, size = -1, proper = -1;
  ASSERT_TRUE(sub.count_balance(&rotation, &position, &size, &proper));
  // Two points (4 position freedoms) less the identity (2) and two distances.
  EXPECT_EQ(rotation, 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(proper, 2);
}

TEST_F(LocalSubdiagramTest, FlaggedConstraintMakesTheBalanceUnusable) {
  ZRV2_g_node* l = line(0.0, 1.0, 1.0, 0.3);
  constrain(l, fixed(point(0.0, 5.0)), DISTANCE, 1.0);
  ZRV2_d_node* flagged = constrain(l, fixed(line(0.0, 0.0, 1.0, 0.0)), ANGLE, kPi / 4.0);
  flagged->flags |= 1u;
  ZRV2_local_subdiagram sub(l, ctx(), counts());
  int rotation = 0, position = 0, size = 0, proper = 0;
  EXPECT_FALSE(sub.count_balance(&rotation, &position, &size, &proper));
  ZRV2_local_subdiagram again(l, ctx(), counts());
  EXPECT_EQ(again.classify(), 0);
}

TEST_F(LocalSubdiagramTest, WorkRecordPushesOnceAndSums) {
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_g_node* f = fixed(point(1.0, 0.0));
  ZRV2_d_node* d = constrain(p, f, DISTANCE, 1.0);
  {
    ZRV2_local_work_record work(&ctx()->flag_pool);
    ASSERT_TRUE(work.usable());
    EXPECT_TRUE(work.push_member(p));
    EXPECT_FALSE(work.push_member(p));
    EXPECT_FALSE(work.push_member(nullptr));
    work.push_reference(f);
    work.push_reference(f);
    work.push_constraint(d);
    work.push_constraint(d);
    work.push_constraint(nullptr);
    EXPECT_EQ(work.members.count(), 1u);
    EXPECT_EQ(work.references.count(), 1u);
    EXPECT_EQ(work.constraints.count(), 1u);
    EXPECT_EQ(work.freedom_sum, 2);
    EXPECT_EQ(work.equation_sum, 1);
    EXPECT_FALSE(work.over_determined());
    ZRV2_stack<ZRV2_g_node> others;
    others.push(f);
    EXPECT_FALSE(zrv2_same_class_as_any(p, others, 0));
    p->location_class = f->location_class = 4;
    EXPECT_TRUE(zrv2_same_class_as_any(p, others, 0));
    EXPECT_FALSE(zrv2_same_class_as_any(nullptr, others, 0));
  }
  expect_no_marks();
}

TEST_F(LocalSubdiagramTest, MissingSeedOrContextGathersNothing) {
  ZRV2_local_subdiagram no_seed(nullptr, ctx(), counts());
  no_seed.collect_nodes();
  EXPECT_EQ(no_seed.primary_count(), 0);
  EXPECT_EQ(no_seed.classify(), 0);
  ZRV2_local_work_record work(&ctx()->flag_pool);
  EXPECT_TRUE(zrv2_local_collect(nullptr, work, 0, 0, 0, 0, nullptr, nullptr));
  EXPECT_FALSE(zrv2_filter_collect(nullptr, work, accept_coincident));
  ZRV2_g_node* p = point(0.0, 0.0);
  EXPECT_FALSE(zrv2_filter_collect(p, work, nullptr));
}

}  // namespace

namespace {

// ---- the resolver's uses ----

TEST_F(LocalSubdiagramTest, ResolverAsksTheLocalSubdiagramForItsMethodAndWeight) {
  struct Case {
    const char* name;
    int distances;
    int method;
    bool weighted;
  };
  for (const Case& c : {Case{"well", 2, 16, true}, Case{"over", 3, 0, false}}) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* p = point(1.0, 1.0);
    for (int i = 0; i < c.distances; ++i) constrain(p, fixed(point(4.0 * i, 5.0 - i)), DISTANCE, 3.0);
    EXPECT_EQ(p->try_local_subdiagram_method(1), c.method);
    // The support weight of a point solves the cluster its support filter admits (here the point
    // alone with its distances as references).
    const double weight = p->support_method_weight();
    EXPECT_EQ(weight > 0.0, c.weighted) << weight;
  }
  expect_no_marks();
}

}  // namespace

namespace {

TEST_F(LocalSubdiagramTest, FollowingSymmetryPullsThePartnerIntoTheCluster) {
  ZRV2_g_node* a = point(-1.0, 0.5);
  ZRV2_g_node* b = point(2.0, 0.0);
  ZRV2_g_node* axis = fixed(line(0.0, 0.0, 0.0, 1.0));
  ZRV2_g_node* f1 = fixed(point(-4.0, 0.0));
  ZRV2_g_node* f2 = fixed(point(4.0, 3.0));
  auto* symmetric = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &dims, nullptr, 0);
  symmetric->prepare_for_resolution();
  ZRV2_star_node* star = zrv2_as_star(symmetric->symmetry_star);
  ASSERT_NE(star, nullptr);
  ZRV2_d_node* d1 = constrain(a, f1, DISTANCE, 3.0);
  ZRV2_d_node* d2 = constrain(b, f2, DISTANCE, 4.0);
  {
    ZRV2_local_subdiagram sub(a, 1, ctx(), counts(), 1, 0);
    sub.collect_nodes();
    EXPECT_EQ(sorted(nodes(sub.primary_records)), sorted(std::vector<ZRV2_g_node*>{a, b, star}));
    EXPECT_EQ(sorted(nodes(sub.secondary_records)), sorted(std::vector<ZRV2_g_node*>{axis, f1, f2}));
    EXPECT_EQ(sorted(constraints(sub)),
              sorted(std::vector<ZRV2_v_node*>{star->first_spoke, star->second_spoke, d1, d2}));
  }
  {
    // Without the option the partner is a fixed reference seen through the star.
    ZRV2_local_subdiagram sub(a, 1, ctx(), counts(), 0, 0);
    sub.collect_nodes();
    for (const auto& r : sub.primary_records) EXPECT_NE(r->g_node, b);
  }
  expect_no_marks();
}

}  // namespace

// ---- the nested resolution of one geometry node ----

// A point held by two distances to fixed points is solved alone, in place; the fixed points stay. A
// fixed node is not solved.
TEST_F(LocalSubdiagramTest, NodeAloneIsResolvedNumericallyAgainstItsNeighbours) {
  ZRV2_g_node* const a = fixed(point(0.0, 0.0));
  ZRV2_g_node* const b = fixed(point(10.0, 0.0));
  ZRV2_g_node* const p = point(4.0, 4.0);
  ZRV2_d_node* const to_a = constrain(p, a, DISTANCE, 6.0);
  ZRV2_d_node* const to_b = constrain(p, b, DISTANCE, 8.0);
  EXPECT_EQ(a->resolve_by_subdiagram(), 0);
  ASSERT_EQ(p->resolve_by_subdiagram(), 1);
  expect_holds(to_a, 6.0);
  expect_holds(to_b, 8.0);
  ZRV2_d_node* const base = constrain(a, b, DISTANCE, 10.0);
  expect_holds(base, 10.0);
  expect_no_marks();
}

namespace {

// Long chains on a small stack: the relation walk down a chain of offsets of offsets of a circle and
// along a chain of identified points, and both passes of the filter walk along a chain of accepted
// COINCIDENT constraints, each keeping its levels on a work list. Every node of the chain joins the
// cluster and each walk leaves no mark behind.
TEST_F(LocalSubdiagramTest, WalksAlongLongChainsGatherEveryLinkOnASmallStack) {
  constexpr int kLinks = 3000;
  // Every offset added drops the system's cached results, a pass over all its nodes: a shorter
  // chain of offsets keeps the set-up quick and still runs far past the small stack.
  constexpr int kOffsetLinks = 1000;
  enum Chain { kOffsets, kIdentified, kFiltered };
  for (Chain chain : {kOffsets, kIdentified, kFiltered}) {
    SCOPED_TRACE(chain);
    std::vector<ZRV2_g_node*> made;
    std::vector<ZRV2_d_node*> joins;
    if (chain == kOffsets) {
      made.push_back(loaded(app.add_circle(0.0, 0.0, 1.0), kGKindCircle));
      for (int i = 1; i <= kOffsetLinks; ++i) {
        ZRV2_g_node* const offset = dimension_system.add_offset_g_node(app.add_point(0.0, 0.0), made.back());
        ASSERT_NE(offset, nullptr);
        offset->status = UNRESOLVED;
        made.push_back(offset);
      }
    } else {
      made.push_back(point(0.0, 0.0));
      for (int i = 1; i <= kLinks; ++i) {
        made.push_back(point(0.0, 0.0));
        joins.push_back(chain == kIdentified ? identify(made[i - 1], made[i], 5) : constrain(made[i - 1], made[i], COINCIDENT));
      }
    }
    std::size_t members = 0;
    std::size_t held = 0;
    zrv_test::on_small_stack([&] {
      std::unique_ptr<ZRV2_local_subdiagram> sub =
          chain == kFiltered ? std::make_unique<ZRV2_local_subdiagram>(made[0], accept_coincident, ctx(), counts())
                             : std::make_unique<ZRV2_local_subdiagram>(made[0], 0, ctx(), counts(), 0, 0);
      sub->collect_nodes();
      members = sub->primary_records.size();
      held = sub->constraint_records.size();
    });
    EXPECT_EQ(members, made.size());
    EXPECT_EQ(held, joins.size());
    expect_no_marks();
    for (ZRV2_d_node* d : joins) d->erase();
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->erase();
  }
}

}  // namespace
