// Geometry node enquiries on small graphs: the canonical ordering, the constraint finders, the open
// link counts and the list iterator that descends into set members.

#include "graph_walk_fixture.h"

namespace {

using graph_test::GraphTest;
// Nodes whose positions are read from the application, as the ordering reads them.
class EnquiryTest : public GraphTest {
 protected:
  void load_all() {
    ZRV2_node* n = list.head;
    do {
      static_cast<ZRV2_g_node*>(n)->geometry_object()->load_from_owner();
      n = n->next;
    } while (n != list.head);
  }
};

TEST_F(EnquiryTest, CompareOrdersByFixityKindLinksAndPosition) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* fixed = point(5, 5);
  fixed->fixity = kFixityFixed;
  ZRV2_g_node* l = line();
  EXPECT_EQ(p->compare(p), 0);
  EXPECT_EQ(fixed->compare(p), 1);  // fixed first
  EXPECT_EQ(p->compare(fixed), -1);
  EXPECT_EQ(p->compare(l), 1);      // POINT before LINE
  EXPECT_EQ(l->compare(p), -1);
  // Same kind, same links: by reference point x, then y, within the linear resolution.
  ZRV2_g_node* right = point(1, 0);
  ZRV2_g_node* up = point(0, 1);
  ZRV2_g_node* twin = point(0.1 * ctx()->linear_resolution, 0);
  load_all();
  EXPECT_EQ(right->compare(p), 1);
  EXPECT_EQ(p->compare(right), -1);
  EXPECT_EQ(up->compare(p), 1);
  EXPECT_EQ(twin->compare(p), 0);
  // Fewer end links sort first, before any position key.
  join(right, up, DISTANCE);
  EXPECT_EQ(p->compare(right), 1);
}

TEST_F(EnquiryTest, CompareCirclesAtOneCentreByRadius) {
  ZRV2_g_node* small = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* big = add(app.add_circle(0, 0, 2), kGKindCircle);
  ZRV2_g_node* same = add(app.add_circle(0, 0, 2), kGKindCircle);
  load_all();
  EXPECT_EQ(big->compare(small), 1);
  EXPECT_EQ(small->compare(big), -1);
  EXPECT_EQ(big->compare(same), 0);
}

TEST_F(EnquiryTest, ConstraintFindersFollowListOrderKindAndActivity) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  ZRV2_d_node* d1 = join(a, b, DISTANCE);
  ZRV2_d_node* co = identify(a, b);
  ZRV2_d_node* d2 = join(a, c, DISTANCE);
  EXPECT_EQ(a->find_constraint(DISTANCE, b, 0), d1);
  EXPECT_EQ(a->find_constraint(DISTANCE, c, 1), d2);
  EXPECT_EQ(a->find_constraint(ANGLE, b, 0), nullptr);
  EXPECT_EQ(a->find_constraint(DISTANCE, nullptr, 0), nullptr);
  // A constraint whose own link is inactive is skipped only with active_only.
  d1->first_link()->deactivate();
  EXPECT_EQ(a->find_constraint(DISTANCE, b, 1), nullptr);
  EXPECT_EQ(a->find_constraint(DISTANCE, b, 0), d1);
  // Other kind and identity flag.
  EXPECT_EQ(a->find_other_kind_constraint(b, DISTANCE), co);
  EXPECT_EQ(a->find_other_kind_constraint(c, DISTANCE), nullptr);
  ZRV2_d_node* found = nullptr;
  EXPECT_EQ(a->find_identity_constraint(b, &found), 1);
  EXPECT_EQ(found, co);
  EXPECT_EQ(a->find_identity_constraint(c, &found), 0);
  EXPECT_EQ(a->find_identity_constraint(b, nullptr), 1);
}

TEST_F(EnquiryTest, CoincidentAndTangentByClassLookAtThePartnersIdentityClass) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* l = line();
  ZRV2_g_node* twin = line();
  ZRV2_g_node* c = circle();
  join(p, l, COINCIDENT);
  join(c, l, TANGENT);
  EXPECT_FALSE(p->is_coincident_by_class(twin));  // no identity classes yet
  l->identity_class = twin->identity_class = 4;
  EXPECT_TRUE(p->is_coincident_by_class(twin));
  EXPECT_TRUE(p->is_coincident_by_class(l));
  EXPECT_FALSE(p->is_tangent_by_class(twin));
  EXPECT_TRUE(c->is_tangent_by_class(twin));
  p->end_links->first_link()->deactivate();
  EXPECT_FALSE(p->is_coincident_by_class(twin));
}

TEST_F(EnquiryTest, OpenLinksFlaggedOnlyWhenEveryActiveConstraintIsHeld) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  EXPECT_TRUE(a->all_open_links_flagged());  // nothing open
  EXPECT_TRUE(a->has_no_open_r_nodes());
  EXPECT_EQ(a->open_r_node_count(), 0);
  ZRV2_d_node* d1 = join(a, b, DISTANCE);
  ZRV2_d_node* d2 = join(a, b, ANGLE);
  d1->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_FALSE(a->all_open_constraints_flagged());
  d2->first_link()->deactivate();  // an inactive constraint does not count
  EXPECT_TRUE(a->all_open_constraints_flagged());
  EXPECT_TRUE(a->all_open_links_flagged());
  a->ensure_r_links();
  EXPECT_TRUE(a->has_no_open_r_nodes());  // an empty list counts as none
}

// A node standing for a set: its members live in a list of their own.
class FakeSet : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  ZRV2_node_list* member_list() override { return members; }
  ZRV2_node_list* members = nullptr;
};

TEST_F(EnquiryTest, IteratorDescendsIntoSetMembersOnce) {
  ZRV2_g_node* p = point();
  FakeSet* set = new FakeSet(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_g_node* after = point(3, 3);
  ZRV2_ds_g_node_list members{&dimension_system};
  set->members = &members;
  ZRV2_g_node* l1 = new ZRV2_g_node(app.add_line(0, 0, 1, 0), &members, kGKindLine, &dimension_system.counts, ctx(),
                                    0, 0, 0, 0);
  ZRV2_g_node* l2 = new ZRV2_g_node(app.add_line(0, 1, 1, 0), &members, kGKindLine, &dimension_system.counts, ctx(),
                                    0, 0, 0, 0);
  std::vector<ZRV2_g_node*> seen;
  ZRV2_g_node_list_iterator it(&list);
  for (ZRV2_g_node* g = it.start(); g != nullptr; g = it.next()) seen.push_back(g);
  std::vector<ZRV2_g_node*> members_seen;
  for (ZRV2_node* n = members.head;;) {
    members_seen.push_back(static_cast<ZRV2_g_node*>(n));
    n = n->next;
    if (n == members.head) break;
  }
  ASSERT_EQ(members_seen.size(), 2u);
  EXPECT_EQ(seen, (std::vector<ZRV2_g_node*>{list.head->as_g_node(), list.head->next->as_g_node(),
                                             members_seen[0], members_seen[1], list.head->prev->as_g_node()}));
  EXPECT_EQ(seen[1], set);
  EXPECT_EQ(it.next(), nullptr);
  ZRV2_g_node_list_iterator empty(nullptr);
  EXPECT_EQ(empty.start(), nullptr);
  EXPECT_EQ(empty.next(), nullptr);
  set->members = nullptr;
  while (members.head != nullptr) static_cast<ZRV2_g_node*>(members.head)->erase();
  (void)p;
  (void)after;
  (void)l1;
  (void)l2;
}

}  // namespace
