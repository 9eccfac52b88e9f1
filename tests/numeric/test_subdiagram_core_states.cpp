// Node states set by a subdiagram: statuses, over-definition marks and the move back to lists.

#include <gtest/gtest.h>

#include <vector>

#include "nodes/graph_walk_fixture.h"
#include "nodes/ap_node.h"
#include "nodes/p_node.h"
#include "interface/option_table.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "support/small_stack.h"

namespace {

class SubdiagramStatesTest : public graph_test::GraphTest {
 protected:
  // a - b unresolved, b - f to a fixed point; collected and built around a.
  void SetUp() override {
    a = point(0, 0);
    b = point(1, 0);
    f = point(2, 0);
    a->status = UNRESOLVED;
    b->status = UNRESOLVED;
    f->fixity = kFixityFixed;
    ab = join(a, b, DISTANCE);
    bf = join(b, f, DISTANCE);
    sub = std::make_unique<ZRV2_subdiagram>(a, 0, ctx(), &dimension_system.counts);
    sub->collect_nodes();
    sub->build();
  }
  void TearDown() override { sub.reset(); }
  ZRV2_g_node *a = nullptr, *b = nullptr, *f = nullptr;
  ZRV2_d_node *ab = nullptr, *bf = nullptr;
  std::unique_ptr<ZRV2_subdiagram> sub;
};

TEST_F(SubdiagramStatesTest, SetStatusesCapsTheConstraintStatusAtResolved) {
  sub->set_statuses(UNDER_DEF, nullptr);
  EXPECT_EQ(a->status, UNDER_DEF);
  EXPECT_EQ(b->status, UNDER_DEF);
  EXPECT_EQ(ab->status, RESOLVED);
  EXPECT_EQ(bf->status, RESOLVED);
  EXPECT_NE(f->status, UNDER_DEF);  // secondary geometry keeps its status
}

TEST_F(SubdiagramStatesTest, OverDefinitionWithoutDependentEquationsLeavesEverythingNotChanged) {
  sub->mark_over_defined(1);
  for (ZRV2_s_node* n : {static_cast<ZRV2_s_node*>(a), static_cast<ZRV2_s_node*>(b), static_cast<ZRV2_s_node*>(ab),
                         static_cast<ZRV2_s_node*>(bf)})
    EXPECT_EQ(n->status, NOT_CHANGED);
  expect_no_marks();
}

TEST_F(SubdiagramStatesTest, CountsTheEquationsOfConstraintsWithAnInconsistentState) {
  EXPECT_EQ(sub->count_over_defined_equations(), 0);
  ZRV2_subdiagram_c_record* r = zrv2_c_record_of(ab);
  ASSERT_NE(r, nullptr);
  r->states.assign(1, 0);
  EXPECT_EQ(sub->count_over_defined_equations(), ab->equation_count());
  expect_no_marks();
}

TEST_F(SubdiagramStatesTest, NonAlgebraicGroupMovesItsPrimariesToTheList) {
  ZRV2_node_list out;
  sub->mark_non_algebraic(&out, nullptr);
  EXPECT_EQ(a->status, NON_ALGEBRAIC);
  EXPECT_EQ(b->status, NON_ALGEBRAIC);
  EXPECT_EQ(a->owner_list, &out);
  EXPECT_EQ(b->owner_list, &out);
  EXPECT_NE(f->owner_list, &out);
  // Back to the fixture's list so that it erases them.
  a->move_to_list(&list, nullptr);
  b->move_to_list(&list, nullptr);
}

TEST_F(SubdiagramStatesTest, ReturnNodesKeepsFixedSecondariesWhereTheyAre) {
  ZRV2_node_list out;
  sub->return_nodes_to(&out);
  EXPECT_EQ(a->owner_list, &out);
  EXPECT_EQ(f->owner_list, static_cast<ZRV2_node_list*>(&list));
  a->move_to_list(&list, nullptr);
  b->move_to_list(&list, nullptr);
}

}  // namespace

namespace {

TEST_F(SubdiagramStatesTest, RemovedFreedomsCountTheActiveEquationsOfRecordsThatAreNoDuplicates) {
  EXPECT_EQ(sub->removed_freedoms(), 2);
  EXPECT_EQ(sub->requires_numerical_node(), 0);  // points and distances only
  zrv2_c_record_of(bf)->duplicate_link = 1;
  EXPECT_EQ(sub->removed_freedoms(), 1);
  zrv2_c_record_of(ab)->states.assign(1, 1);  // kept but not solved
  EXPECT_EQ(sub->removed_freedoms(), 0);
}

}  // namespace

namespace {

// Two pairs of points, a - b and c - d, each joined by a distance that carries the location relation;
// b and c are joined only by a constraint without it. With c merged into b (identical records) the
// over-definition of a reaches d's constraint through the merged pair, and not otherwise.
class SpreadThroughIdenticalTest : public graph_test::GraphTest {
 protected:
  void SetUp() override {
    for (ZRV2_g_node** g : {&a, &b, &c, &d}) {
      *g = point(0, 0);
      (*g)->status = UNRESOLVED;
      (*g)->location_class = 1;
    }
    ab = join(a, b, DISTANCE);
    bc = join(b, c, ANGLE);
    cd = join(c, d, DISTANCE);
    ab->relation_bits = cd->relation_bits = 1u << 1;
    bc->relation_bits = 0;
    sub = std::make_unique<ZRV2_subdiagram>(a, 0, ctx(), &dimension_system.counts);
    sub->collect_nodes();
    sub->build();
  }
  void TearDown() override { sub.reset(); }
  ZRV2_g_node *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  ZRV2_d_node *ab = nullptr, *bc = nullptr, *cd = nullptr;
  std::unique_ptr<ZRV2_subdiagram> sub;
};

TEST_F(SpreadThroughIdenticalTest, OverDefinitionCrossesMergedGeometries) {
  for (bool merged : {false, true}) {
    SCOPED_TRACE(merged ? "c merged into b" : "separate");
    ZRV2_subdiagram_g_record* const rb = sub->linked_record(b);
    ZRV2_subdiagram_g_record* const rc = sub->linked_record(c);
    ASSERT_NE(rb, nullptr);
    ASSERT_NE(rc, nullptr);
    rc->identical_link = merged ? rb->own_code : 0;
    sub->set_statuses(NOT_CHANGED, nullptr);
    a->set_status(OVER_DEF, 0);
    d->set_status(OVER_DEF, 0);
    sub->spread_over_definition(1);
    EXPECT_EQ(ab->status == OVER_DEF, merged);
    EXPECT_EQ(cd->status == OVER_DEF, merged);
    EXPECT_NE(bc->status, OVER_DEF);  // carries no location relation
    expect_no_marks();
  }
}

}  // namespace

namespace {

// A pair attempt drives a help point by its own PARAMETER_VALUE constraint: the build hands the help
// point to it, and dropping the pair gives the help point back free, with no link to the constraint.
class PairHelpPointTest : public graph_test::GraphTest {
 protected:
  void SetUp() override {
    a = point(0, 0);
    b = point(1, 0);
    a->status = b->status = UNRESOLVED;
    ab = join(a, b, DISTANCE);
    value = join(a, b, PARAMETER_VALUE);
    help = zrv2_find_or_make_p_node(nullptr, static_cast<ZRV2_ap_node*>(ab->first_link()));
    ASSERT_NE(help, nullptr);
    sub = std::make_unique<ZRV2_subdiagram>(a, 0, ctx(), &dimension_system.counts);
    sub->collect_nodes();
  }
  void TearDown() override { sub.reset(); }
  ZRV2_g_node *a = nullptr, *b = nullptr;
  ZRV2_d_node *ab = nullptr, *value = nullptr;
  ZRV2_p_node* help = nullptr;
  std::unique_ptr<ZRV2_subdiagram> sub;
};

TEST_F(PairHelpPointTest, BuildDrivesTheHelpPointAndDropFreesIt) {
  ZRV2_pair_record pair;
  pair.d_node = value;
  pair.help_point = help;
  pair.created = 1;
  sub->pair_records.push_back(pair);
  sub->pair_mode = 1;
  sub->build();
  EXPECT_EQ(sub->constraint_records.back()->node, value);
  EXPECT_EQ(help->fixing_constraint(), value);
  EXPECT_EQ(help->fixity, kFixityFixed);
  sub->drop_pair_records();
  EXPECT_EQ(help->fixing_link, nullptr);
  EXPECT_EQ(help->fixity, kFixityFree);
}

TEST_F(PairHelpPointTest, AReusedValueConstraintStaysWithItsHelpPoint) {
  help->set_fixing_link(static_cast<ZRV2_ap_node*>(value->first_link()));
  help->fixity = kFixityFixed;
  ZRV2_pair_record pair;
  pair.d_node = value;
  pair.help_point = help;
  pair.reused = 1;
  sub->pair_records.push_back(pair);
  sub->pair_mode = 1;
  sub->build();
  sub->drop_pair_records();
  EXPECT_EQ(help->fixing_constraint(), value);
  EXPECT_EQ(help->fixity, kFixityFixed);
}

}  // namespace

namespace {

// Groups the numerical solve must not take: dependent geometry while automatic dimensioning asks for
// angles on both sides, and a curve whose offset is held in place.
class UnsuitableGroupTest : public graph_test::GraphTest {
 protected:
  void TearDown() override { sub.reset(); }
  std::unique_ptr<ZRV2_subdiagram> sub;
};

TEST_F(UnsuitableGroupTest, DependentGeometryDuringAutodimensionOfBothAngles) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  a->status = b->status = UNRESOLVED;
  join(a, b, DEPENDENCE);
  sub = std::make_unique<ZRV2_subdiagram>(a, 0, ctx(), &dimension_system.counts);
  sub->collect_nodes();
  sub->build();
  ASSERT_EQ(a->dimension_system(), &dimension_system);
  ASSERT_NE(sub->contains_g_node(b, 0, 1), 0);
  ZRV2_option_table* options = ctx()->options;
  ASSERT_NE(options, nullptr);
  struct Case {
    int evaluation_kind;
    int angles;
    int unsuitable;
  };
  const Case cases[] = {
      {kEvaluationEvaluate, ZRV_OP_AUTODIM_ANGLES_BOTH, 0},
      {kEvaluationAutodimension, ZRV_OP_AUTODIM_ANGLES_ONE, 0},
      {kEvaluationAutodimension, ZRV_OP_AUTODIM_ANGLES_BOTH, 1},
  };
  const int saved = options->words[ZRV2_option_table::AUTODIM_ANGLES];
  for (const Case& c : cases) {
    dimension_system.evaluation_kind = c.evaluation_kind;
    options->words[ZRV2_option_table::AUTODIM_ANGLES] = c.angles;
    EXPECT_EQ(sub->unsuitable_for_numerical(), c.unsuitable) << c.evaluation_kind << " " << c.angles;
  }
  options->words[ZRV2_option_table::AUTODIM_ANGLES] = saved;
  dimension_system.evaluation_kind = kEvaluationNone;
}

TEST_F(UnsuitableGroupTest, CurveWithAHeldOffset) {
  auto* geometry = new ZRV2_geometry(kGKindParametric, nullptr, dimension_system.counts.state(), ctx(), 0);
  ZRV2_g_node* curve = new ZRV2_g_node(geometry, &list, kGKindParametric, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  ZRV2_g_node* offset = dimension_system.add_offset_g_node(app.add_point(0, 0), curve);
  ASSERT_NE(offset, nullptr);
  sub = std::make_unique<ZRV2_subdiagram>(curve, 0, ctx(), &dimension_system.counts);
  sub->primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(curve, 3, 0));
  offset->fixity = kFixityFree;
  EXPECT_EQ(sub->unsuitable_for_numerical(), 0);
  offset->fixity = kFixityFixed;
  EXPECT_EQ(sub->unsuitable_for_numerical(), 1);
}

}  // namespace

namespace {

// A chain of 3,000 points joined by location-relation constraints, over-defined at both ends: the
// spread walks the whole chain on a small stack (its levels on a work list), gives every constraint
// on the path between the two over-defined ends that status, and clears its marks.
class SpreadAlongChainTest : public graph_test::GraphTest {};

TEST_F(SpreadAlongChainTest, OverDefinitionSpreadsAlongALongChainOnASmallStack) {
  constexpr int kLinks = 3000;
  std::vector<ZRV2_g_node*> points;
  std::vector<ZRV2_d_node*> joins;
  for (int i = 0; i <= kLinks; ++i) {
    ZRV2_g_node* p = point(i, 0);
    p->status = UNRESOLVED;
    p->location_class = 1;
    points.push_back(p);
    if (i == 0) continue;
    ZRV2_d_node* d = join(points[i - 1], p, DISTANCE);
    d->relation_bits = 1u << 1;
    joins.push_back(d);
  }
  {
    ZRV2_subdiagram sub(points[0], 0, ctx(), &dimension_system.counts);
    sub.collect_nodes();
    sub.build();
    ASSERT_EQ(sub.primary_records.size(), points.size());
    sub.set_statuses(NOT_CHANGED, nullptr);
    points.front()->set_status(OVER_DEF, 0);
    points.back()->set_status(OVER_DEF, 0);
    zrv_test::on_small_stack([&] { sub.spread_over_definition(1); });
    int over_defined = 0;
    for (ZRV2_d_node* d : joins) over_defined += d->status == OVER_DEF ? 1 : 0;
    EXPECT_EQ(over_defined, kLinks);
    sub.release_records();
  }
  expect_no_marks();
}

}  // namespace
