// The generic resolution path: the solution code taken from choose_solution, the node's move to the
// head of the resolved list with its resolution number, and what a refused choice leaves alone.

#include <gtest/gtest.h>

#include "resolution_fixture.h"

namespace {

// A point whose solution choice is scripted.
class ScriptedChoicePoint : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int choose_solution(int*) override {
    ++calls;
    return code;
  }
  int code = 0;
  int calls = 0;
};

class ResolvePathTest : public resolution_test::ResolutionTest {
 protected:
  ScriptedChoicePoint* scripted(double x, double y, int code) {
    auto* g = new ScriptedChoicePoint(app.add_point(x, y), &root()->unknown_list, kGKindPoint, &root()->counts, ctx(),
                                      0, 0, 0, 0);
    g->geometry_object()->load_from_owner();
    g->code = code;
    g->set_status(UNRESOLVED, 0);
    return g;
  }
};

TEST_F(ResolvePathTest, PlainNodeIsResolvedToTheHeadOfTheResolvedListWithTheNextNumber) {
  ScriptedChoicePoint* p = scripted(0, 0, 2);
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(0, 4);
  ZRV2_d_node* da = join(p, a);
  ZRV2_d_node* db = join(p, b);
  a->move_to_list(&root()->unresolved_list, nullptr);
  const int number = root()->resolution_counter;
  ASSERT_EQ(p->resolve(), 1);
  EXPECT_EQ(p->resolution_method, 4);
  EXPECT_EQ(p->status, RESOLVED);
  EXPECT_EQ(p->solution_choice, 2);
  EXPECT_EQ(p->owner_list, &root()->resolved_list);
  EXPECT_EQ(root()->resolved_list.head, p);
  EXPECT_EQ(p->resolve_index, number);
  EXPECT_EQ(root()->resolution_counter, number + 1);
  for (ZRV2_d_node* d : {da, db}) {
    EXPECT_EQ(d->status, RESOLVED);
    EXPECT_TRUE(d->first_link()->is_active());
    EXPECT_FALSE(d->second_link()->is_active());
  }
  // The partner, free of its constraint now, went back to the unknown list.
  EXPECT_EQ(a->owner_list, &root()->unknown_list);

  // A second node resolved later comes first in the resolved list and is placed before p.
  ScriptedChoicePoint* q = scripted(5, 5, 0);
  ASSERT_EQ(q->resolve(), 1);
  EXPECT_EQ(root()->resolved_list.head, q);
  EXPECT_EQ(q->resolve_index, number + 1);
}

TEST_F(ResolvePathTest, RefusedChoiceLeavesTheNodeWhereItWas) {
  ScriptedChoicePoint* p = scripted(0, 0, -1);
  ZRV2_d_node* d = join(p, point(3, 0));
  p->set_solve_mark(7);
  const int number = root()->resolution_counter;
  EXPECT_EQ(p->resolve(), 0);
  EXPECT_EQ(p->calls, 1);  // no partner was supported, so there is no second try
  EXPECT_EQ(p->status, UNRESOLVED);
  EXPECT_EQ(p->owner_list, &root()->unknown_list);
  EXPECT_EQ(p->solution_choice, 7);
  EXPECT_EQ(root()->resolution_counter, number);
  EXPECT_NE(d->status, RESOLVED);
  EXPECT_TRUE(d->second_link()->is_active());
}

TEST_F(ResolvePathTest, NodeWithoutMethodIsNotResolved) {
  ScriptedChoicePoint* p = scripted(0, 0, 1);
  join(p, point(3, 0));
  join(p, point(0, 4));
  join(p, point(5, 5));
  EXPECT_EQ(p->resolve(), 0);
  EXPECT_EQ(p->resolution_method, 0);
  EXPECT_EQ(p->calls, 0);
}

}  // namespace
