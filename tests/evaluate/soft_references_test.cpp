// Soft references: building them from the named nodes of a call, the reference record, applying the
// rigid follow-up move, the given-index numbering that decides reuse, and erasure with the geometry.

#include "evaluate/soft_references.h"

#include <gtest/gtest.h>

#include "graph/all_connected_search.h"
#include "partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

ZRV2_transform_2d translation(double x, double y) {
  ZRV2_transform_2d t;
  t.set_translation(ZRV2_vector_2d(x, y));
  return t;
}

class SoftReferencesTest : public PartitionTest {
 protected:
  SoftReferencesTest() { root()->evaluation_request->mode = ZRV_STANDARD_SOLVE; }

  ZRV2_soft_ref_list& list() { return root()->soft_reference_list; }
  ZRV2_soft_reference* reference(int i) {
    ZRV2_node* n = list().head;
    for (int k = 0; k < i && n != nullptr; ++k) n = n->next;
    return static_cast<ZRV2_soft_reference*>(n);
  }
  static ZRV2_vector_2d present_shift(ZRV2_g_node* g) {
    ZRV2_transform_2d t;
    g->geometry_object()->current_transform(t);
    return ZRV2_vector_2d(t.tx, t.ty);
  }
};

TEST_F(SoftReferencesTest, RecordTakesReferencesByKind) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* q = point(root(), 2, 0);
  ZRV2_g_node* l = line(root(), 0, 1, 1, 0);
  ZRV2_transform_2d move = translation(1, 2);
  move.rc1 = 0.5;
  move.rc2 = 0.25;

  ZRV2_soft_reference_record r;
  EXPECT_EQ(r.count, 0);
  r.add(p, &move);
  EXPECT_EQ(r.first, p);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.complete, 0);  // a point has two rigid-motion freedoms
  EXPECT_DOUBLE_EQ(r.first_transform.tx, 1.0);
  EXPECT_DOUBLE_EQ(r.first_transform.rc1, 0.0);  // radius changes dropped
  EXPECT_DOUBLE_EQ(r.first_transform.rc2, 0.0);
  r.add(p, nullptr);  // the first reference again: ignored
  EXPECT_EQ(r.second, nullptr);
  EXPECT_EQ(r.complete, 0);
  r.add(q, nullptr);
  EXPECT_EQ(r.second, q);
  EXPECT_EQ(r.complete, 1);
  r.add(l, &move);  // complete: nothing more
  EXPECT_EQ(r.second, q);
  EXPECT_DOUBLE_EQ(r.second_transform.tx, 0.0);

  // Two RESOLVED nodes of one identity class coincide.
  ZRV2_soft_reference_record same;
  p->status = q->status = RESOLVED;
  p->identity_class = q->identity_class = 4;
  same.add(p, nullptr);
  same.add(q, nullptr);
  EXPECT_EQ(same.second, nullptr);
  EXPECT_EQ(same.complete, 0);

  // A node of a kind without a listed rule leaves the record open.
  ZRV2_soft_reference_record open;
  open.add(l, nullptr);
  ZRV2_g_node* number = add(root(), nullptr, kGKindNumber, false);
  open.add(number, nullptr);
  EXPECT_EQ(open.complete, 0);
  EXPECT_EQ(open.second, nullptr);
}

TEST_F(SoftReferencesTest, NoSoftReferencesInMinimumMoveOrWithoutNodes) {
  ZRV2_g_node* p = point(root());
  ZRV2_g_node* l = line(root(), 0, 0, 1, 0);
  join(p, l, COINCIDENT);
  p->given_index = 3;
  l->given_index = 0;
  ZRV2_g_node* nodes[] = {p};
  // The running call's mode, as every evaluation, move and drag stores it before it starts.
  root()->solving_mode = ZRV_MINIMUM_MOVE_SOLVE;
  EXPECT_TRUE(root()->process_soft_references(1, nodes));
  EXPECT_EQ(list().count(), 0);
  EXPECT_EQ(p->given_index, -1);
  EXPECT_EQ(l->given_index, -1);

  root()->solving_mode = ZRV_STANDARD_SOLVE;
  p->given_index = 2;
  EXPECT_TRUE(root()->process_soft_references(0, nullptr));
  EXPECT_EQ(list().count(), 0);
  EXPECT_EQ(p->given_index, -1);
}

TEST_F(SoftReferencesTest, FreeLineFollowsTheNamedPoint) {
  ZRV2_g_node* p = point(root(), 1, 1);
  ZRV2_g_node* l = line(root(), 0, 0, 1, 0);
  join(p, l, COINCIDENT);
  ZRV2_g_node* nodes[] = {p};
  const ZRV2_transform_2d moves[] = {translation(3, -2)};
  zrv2_build_soft_references(1, nodes, moves, &list(), 1);
  ASSERT_EQ(list().count(), 1);
  ZRV2_soft_reference* s = reference(0);
  EXPECT_EQ(s->start, p);
  EXPECT_EQ(s->mode, 1);
  EXPECT_EQ(s->record.first, p);
  EXPECT_DOUBLE_EQ(s->record.first_transform.tx, 3.0);
  EXPECT_EQ(p->order_number, 0);  // order words reset after the build
  EXPECT_EQ(l->order_number, 0);
  EXPECT_EQ(ctx()->flag_pool, 0u);
  EXPECT_EQ(ctx()->pass_switch, 0);

  s->apply();
  EXPECT_NEAR(present_shift(l).x, 3.0, 1e-12);
  EXPECT_NEAR(present_shift(l).y, -2.0, 1e-12);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(SoftReferencesTest, FixedLineHoldsTheGroup) {
  ZRV2_g_node* p = point(root(), 1, 1);
  ZRV2_g_node* free_line = line(root(), 0, 3, 1, 0);
  ZRV2_g_node* fixed = line(root(), 0, 0, 1, 0, true);
  join(p, fixed, COINCIDENT);
  join(p, free_line, PARALLEL);
  ZRV2_g_node* nodes[] = {p};
  const ZRV2_transform_2d moves[] = {translation(3, 4)};
  zrv2_build_soft_references(1, nodes, moves, &list(), 1);
  ASSERT_EQ(list().count(), 1);
  ZRV2_soft_reference* s = reference(0);
  EXPECT_EQ(s->record.first, fixed);
  EXPECT_TRUE(s->record.first_transform.is_identity(1e-12, 1e-12));
  s->apply();
  EXPECT_NEAR(present_shift(free_line).x, 0.0, 1e-12);
  EXPECT_NEAR(present_shift(fixed).y, 0.0, 1e-12);
  EXPECT_NEAR(present_shift(p).y, 0.0, 1e-12);
}

TEST_F(SoftReferencesTest, SecondPassDoesNotCrossOrientationConstraints) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* a = line(root(), 0, 0, 1, 0);
  ZRV2_g_node* b = line(root(), 0, 5, 1, 0, true);
  join(p, a, COINCIDENT);
  join(a, b, PARALLEL);
  ZRV2_g_node* nodes[] = {p};
  zrv2_build_soft_references(1, nodes, nullptr, &list(), 1);
  zrv2_build_soft_references(1, nodes, nullptr, &list(), 0);
  ASSERT_EQ(list().count(), 2);
  EXPECT_EQ(reference(0)->record.first, b);  // first pass reaches the fixed line across PARALLEL
  EXPECT_EQ(reference(1)->mode, 0);
  EXPECT_EQ(reference(1)->record.first, p);  // second pass stops there: the named point is first
}

TEST_F(SoftReferencesTest, FixedOrAlreadyReachedNamedNodesMakeNoSoftReference) {
  ZRV2_g_node* fixed = point(root(), 0, 0, true);
  ZRV2_g_node* p = point(root(), 1, 0);
  ZRV2_g_node* q = point(root(), 2, 0);
  join(p, q);
  ZRV2_g_node* nodes[] = {fixed, p, q};  // q is reached from p: one group
  zrv2_build_soft_references(3, nodes, nullptr, &list(), 1);
  ASSERT_EQ(list().count(), 1);
  EXPECT_EQ(reference(0)->start, p);
  EXPECT_EQ(reference(0)->record.first, p);
  EXPECT_EQ(reference(0)->record.second, q);  // the second named node of the group
  EXPECT_EQ(reference(0)->record.complete, 1);
}

// The groups number the order words of what they reach and the build gives every word back as 0:
// a chain longer than the recursion budget lets one search go is cut into several groups, each
// numbering nodes no call named, and a named node whose word held a number before the build counts
// in its group and is cleared with the rest.
TEST_F(SoftReferencesTest, EveryOrderWordIsZeroAfterTheBuild) {
  const int links = 2 * (ZRV2_idimension_system::kInitialRecursionBudget / kSearchBudgetPerLevel) + 100;
  const std::vector<ZRV2_g_node*> chain = group(root(), links);
  ZRV2_g_node* const loose = point(root(), 0, 9);
  loose->order_number = 5;
  ZRV2_g_node* nodes[] = {chain.front(), loose, chain.back()};
  for (const int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    zrv2_build_soft_references(3, nodes, nullptr, &list(), mode);
    int numbered = 0;
    for (ZRV2_g_node* g : chain) numbered += g->order_number != 0 ? 1 : 0;
    EXPECT_EQ(numbered, 0);
    EXPECT_EQ(loose->order_number, 0);
    EXPECT_EQ(ctx()->flag_pool, 0u);
  }
  // Per pass: the chain's first group, the loose point and at least one group past the cut.
  EXPECT_GE(list().count(), 6);
}

TEST_F(SoftReferencesTest, NumberingDecidesWhetherSoftReferencesAreCurrent) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* q = point(root(), 5, 0);
  ZRV2_g_node* l = line(root(), 0, 0, 1, 0);
  join(p, l, COINCIDENT);
  ZRV2_g_node* first_call[] = {p, q};
  ZRV2_g_node* shorter_call[] = {p};
  ZRV2_g_node* other_call[] = {q};
  EXPECT_EQ(root()->number_given_nodes(2, first_call), 2);
  EXPECT_EQ(p->given_index, 0);
  EXPECT_EQ(q->given_index, 1);
  EXPECT_EQ(l->given_index, -1);
  EXPECT_TRUE(root()->soft_references_current(2, first_call));
  EXPECT_FALSE(root()->soft_references_current(1, shorter_call));  // q still numbered 1
  EXPECT_FALSE(root()->soft_references_current(1, other_call));
  EXPECT_FALSE(root()->soft_references_current(1, nullptr));

  // Re-applying with the same nodes keeps the soft references; another list rebuilds them.
  ASSERT_TRUE(root()->process_soft_references(1, shorter_call));
  const int built = list().count();
  ASSERT_GT(built, 0);
  ZRV2_node* head = list().head;
  EXPECT_EQ(root()->apply_soft_references(1, shorter_call, 0), 1);
  EXPECT_EQ(list().head, head);
  EXPECT_EQ(list().count(), built);
  EXPECT_EQ(root()->apply_soft_references(1, other_call, 0), 1);
  EXPECT_EQ(reference(0)->start, q);
  EXPECT_EQ(p->given_index, -1);
  EXPECT_EQ(q->given_index, 0);
}

TEST_F(SoftReferencesTest, ErasingAReferredGeometryErasesItsSoftReferences) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* q = point(root(), 9, 9);
  ZRV2_g_node* nodes[] = {p, q};
  zrv2_build_soft_references(2, nodes, nullptr, &list(), 1);
  ASSERT_EQ(list().count(), 2);
  EXPECT_TRUE(reference(0)->refers_to(p));
  EXPECT_FALSE(reference(0)->refers_to(q));
  EXPECT_FALSE(reference(0)->refers_to(nullptr));
  root()->erase_g(p);
  ASSERT_EQ(list().count(), 1);
  EXPECT_EQ(reference(0)->start, q);
}

TEST_F(SoftReferencesTest, AbortBeforeBuildingFailsWithoutSoftReferences) {
  ZRV2_g_node* p = point(root());
  ZRV2_g_node* nodes[] = {p};
  ctx()->options->set(ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  EXPECT_FALSE(root()->process_soft_references(1, nodes));
  EXPECT_EQ(list().count(), 0);
  EXPECT_EQ(ctx()->flag_pool, 0u);
  app.abort_answer = 0;
  ctx()->abort_flag = 0;
  EXPECT_TRUE(root()->process_soft_references(1, nodes));
  EXPECT_EQ(list().count(), 2);  // one per pass
  EXPECT_EQ(p->given_index, 0);
}

}  // namespace
