// Geometry node enquiries on small graphs: the canonical ordering, the constraint finders, the open
// link counts and the list iterator that descends into set members.

#include "graph_walk_fixture.h"

#include "graph/all_connected_data.h"
#include "graph/not_consistent_data.h"
#include "manager/auto_flag.h"

namespace {

using graph_test::GraphTest;
// Nodes whose positions are read from the application, as the ordering reads them.
class EnquiryTest : public GraphTest {
 protected:
  // Walks the ring once from the head. The body runs before the test, so the list must hold at
  // least one node. Only nodes already in the list are loaded, so a test calls this after creating
  // the nodes whose positions it compares.
  void load_all() {
    ZRV2_node* n = list.head;
    do {
      static_cast<ZRV2_g_node*>(n)->geometry_object()->load_from_owner();
      n = n->next;
    } while (n != list.head);
  }
};

// compare returns 1 when the node it is called on goes first, -1 when its argument does, and 0 on
// a tie. Each step below leaves the earlier keys equal so that the next key decides.
TEST_F(EnquiryTest, CompareOrdersByFixityKindLinksAndPosition) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* fixed = point(5, 5);
  fixed->fixity = kFixityFixed;
  ZRV2_g_node* l = line();
  EXPECT_EQ(p->compare(p), 0);
  EXPECT_EQ(fixed->compare(p), 1);  // fixed first
  EXPECT_EQ(p->compare(fixed), -1);
  EXPECT_EQ(p->compare(l), 1);  // POINT before LINE
  EXPECT_EQ(l->compare(p), -1);
  // Same kind, same links: by reference point x, then y, within the linear resolution.
  ZRV2_g_node* right = point(1, 0);
  // up and p share x = 0, so y decides, and the larger y (1 against 0) goes first, just as the
  // larger x does for right.
  ZRV2_g_node* up = point(0, 1);
  // A tenth of the resolution away in x, which the position key must treat as equal, so twin ties
  // with p instead of winning as right does.
  ZRV2_g_node* twin = point(0.1 * ctx()->linear_resolution, 0);
  load_all();
  EXPECT_EQ(right->compare(p), 1);
  EXPECT_EQ(p->compare(right), -1);
  EXPECT_EQ(up->compare(p), 1);
  EXPECT_EQ(twin->compare(p), 0);
  // Fewer end links sort first, before any position key.
  join(right, up, DISTANCE);
  // right now has one end link and p has none, so the result flips from the -1 seen above,
  // although right still has the larger x.
  EXPECT_EQ(p->compare(right), 1);
}

// All three centres are (0, 0), so the position keys tie and the radius is left to decide: the
// larger one goes first, and equal radii give 0.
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
  // The only constraint between a and b that is not a DISTANCE, so it is what the other-kind and
  // identity searches must find.
  ZRV2_d_node* co = identify(a, b);
  ZRV2_d_node* d2 = join(a, c, DISTANCE);
  EXPECT_EQ(a->find_constraint(DISTANCE, b, 0), d1);
  EXPECT_EQ(a->find_constraint(DISTANCE, c, 1), d2);
  EXPECT_EQ(a->find_constraint(ANGLE, b, 0), nullptr);
  EXPECT_EQ(a->find_constraint(DISTANCE, nullptr, 0), nullptr);
  // A constraint whose own link is inactive is skipped only with active_only.
  d1->first_link()->deactivate();
  // d1 is the only DISTANCE from a to b, so with its link at a inactive and the last argument set
  // there is nothing left to return.
  EXPECT_EQ(a->find_constraint(DISTANCE, b, 1), nullptr);
  EXPECT_EQ(a->find_constraint(DISTANCE, b, 0), d1);
  // Other kind and identity flag.
  EXPECT_EQ(a->find_other_kind_constraint(b, DISTANCE), co);
  EXPECT_EQ(a->find_other_kind_constraint(c, DISTANCE), nullptr);
  ZRV2_d_node* found = nullptr;
  EXPECT_EQ(a->find_identity_constraint(b, &found), 1);
  EXPECT_EQ(found, co);
  EXPECT_EQ(a->find_identity_constraint(c, &found), 0);
  // The output pointer is optional: with null the finder still reports that the constraint exists.
  EXPECT_EQ(a->find_identity_constraint(b, nullptr), 1);
}

TEST_F(EnquiryTest, CoincidentAndTangentByClassLookAtThePartnersIdentityClass) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* l = line();
  ZRV2_g_node* twin = line();
  ZRV2_g_node* c = circle();
  join(p, l, COINCIDENT);
  join(c, l, TANGENT);
  // l and twin both still have class 0, and two zeros must not count as a match. Otherwise every
  // unclassified line would appear coincident with p.
  EXPECT_FALSE(p->is_coincident_by_class(twin));  // no identity classes yet
  l->identity_class = twin->identity_class = 4;
  EXPECT_TRUE(p->is_coincident_by_class(twin));
  EXPECT_TRUE(p->is_coincident_by_class(l));
  // The class only widens which partner matches, not which kind: p reaches that class through a
  // COINCIDENT, while c reaches it through a TANGENT.
  EXPECT_FALSE(p->is_tangent_by_class(twin));
  EXPECT_TRUE(c->is_tangent_by_class(twin));
  // This is p's only link, and once inactive it no longer supports the match through the class.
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
  // Only d1 carries the flag. d2 is still active and unflagged, so the next check must fail until
  // d2 is taken out of the count.
  d1->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_FALSE(a->all_open_constraints_flagged());
  d2->first_link()->deactivate();  // an inactive constraint does not count
  EXPECT_TRUE(a->all_open_constraints_flagged());
  EXPECT_TRUE(a->all_open_links_flagged());
  // Until here the node was queried without asking for an r link list. This makes sure one exists,
  // so the check covers an empty list as well as the earlier state.
  a->ensure_r_links();
  EXPECT_TRUE(a->has_no_open_r_nodes());  // an empty list counts as none
}

TEST_F(EnquiryTest, CompareLinesByDirectionThenFootPoint) {
  // The direction is read from the geometry, which holds the application's values once loaded.
  ZRV2_g_node* vertical = add(app.add_line(0, 0, 0, 1), kGKindLine);
  ZRV2_g_node* horizontal = add(app.add_line(0, 0, 1, 0), kGKindLine);
  // Its direction is (-1, 0), but the ordering uses the absolute x, so a line and its reverse
  // through the same points tie.
  ZRV2_g_node* reversed = add(app.add_line(0, 0, -1, 0), kGKindLine);
  // The 5 in the start point has no effect: the foot of the perpendicular from the origin is (0,
  // 2) wherever along the line the start point lies.
  ZRV2_g_node* raised = add(app.add_line(5, 2, 1, 0), kGKindLine);
  load_all();
  ZRV2_vector_2d d;
  // Checks the loaded direction first, so that a failed load shows up here and not as a puzzling
  // comparison result.
  vertical->geometry_object()->line_direction(d, 1);
  EXPECT_NEAR(d.x, 0.0, 1e-12);
  EXPECT_NEAR(d.y, 1.0, 1e-12);
  EXPECT_EQ(horizontal->compare(vertical), 1);  // |x| 1 before |x| 0
  EXPECT_EQ(vertical->compare(horizontal), -1);
  EXPECT_EQ(horizontal->compare(reversed), 0);  // |x| and the foot point agree
  EXPECT_EQ(raised->compare(horizontal), 1);    // foot (0, 2) after (0, 0) by y
}

TEST_F(EnquiryTest, CoincidentFindersPickByClassAndActivity) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* twin = line();
  l1->identity_class = 3;
  l2->identity_class = twin->identity_class = 7;
  ZRV2_d_node* to_l1 = join(p, l1, COINCIDENT);
  ZRV2_d_node* half = join(p, l2, COINCIDENT);
  ZRV2_d_node* full = join(p, l2, COINCIDENT);
  // Only the end at l2 goes inactive. p's own link stays active, so half remains a candidate for
  // the plain finder but loses to full in the search for the best one.
  half->second_link()->deactivate();
  ZRV2_d_node* found = nullptr;
  EXPECT_EQ(p->find_coincident_constraint(twin, &found, nullptr), 1);
  // twin has no constraint to p and is matched through class 7, which both half and full reach.
  // Either one is a valid answer, so the test does not fix which.
  EXPECT_TRUE(found == half || found == full);
  EXPECT_EQ(p->find_coincident_constraint(l1, &found, nullptr), 1);
  EXPECT_EQ(found, to_l1);
  // A new point has no class and no constraint to p, so neither way of matching applies.
  EXPECT_EQ(p->find_coincident_constraint(point(), &found, nullptr), 0);
  // The best one has both links active, whichever comes first.
  found = nullptr;
  EXPECT_EQ(p->find_best_coincident_constraint(twin, &found, nullptr), 1);
  EXPECT_EQ(found, full);
  EXPECT_EQ(p->find_best_coincident_constraint(twin, nullptr, nullptr), 1);
  EXPECT_EQ(p->find_best_coincident_constraint(nullptr, &found, nullptr), 0);
}

TEST_F(EnquiryTest, CommonCoincidentPartnersShareAnIdentityClass) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* la = line();
  ZRV2_g_node* lb = line();
  ZRV2_g_node* pa = point(2, 0);
  ZRV2_g_node* pb = point(2, 0);
  ZRV2_d_node* ca = join(a, la, COINCIDENT);
  ZRV2_d_node* cb = join(b, lb, COINCIDENT);
  // la and lb are different nodes without a class, so being lines of the same shape is not enough
  // to make them common.
  EXPECT_EQ(zrv2_common_coincident_line(a, b, nullptr, nullptr), nullptr);  // no classes yet
  la->identity_class = lb->identity_class = 5;
  ZRV2_d_node* out_a = nullptr;
  ZRV2_d_node* out_b = nullptr;
  // Of the two lines in class 5, the one returned is the first argument's partner, la and not lb.
  // Each output gets the constraint on its own side.
  EXPECT_EQ(zrv2_common_coincident_line(a, b, &out_a, &out_b), la);
  EXPECT_EQ(out_a, ca);
  EXPECT_EQ(out_b, cb);
  EXPECT_EQ(zrv2_common_coincident_line(a, nullptr, &out_a, &out_b), nullptr);
  // Lines have a common line but no common point; points through COINCIDENT do.
  EXPECT_EQ(la->common_coincident_point(lb), nullptr);
  join(la, pa, COINCIDENT);
  join(lb, pb, COINCIDENT);
  // la and lb are tied to different points, so only the shared class makes those points common,
  // and again the answer comes from the side of the node called on.
  pa->identity_class = pb->identity_class = 9;
  EXPECT_EQ(la->common_coincident_point(lb), pa);
  ZRV2_d_node* known = nullptr;
  // a is tied to la, which shares class 5 with lb, so the constraint handed back is the one to la
  // and not one that touches lb.
  EXPECT_TRUE(a->is_known_coincident(lb, &known));
  EXPECT_EQ(known, ca);
  EXPECT_FALSE(a->is_known_coincident(b, &known));
}

TEST_F(EnquiryTest, ReversedParallelLineNeedsAnOpposedDirection) {
  ZRV2_g_node* l = add(app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV2_g_node* same = add(app.add_line(0, 1, 1, 0), kGKindLine);
  ZRV2_g_node* against = add(app.add_line(0, 2, -1, 0), kGKindLine);
  load_all();
  join(l, same, PARALLEL);
  ZRV2_d_node* par = join(l, against, PARALLEL);
  ZRV2_d_node* out = nullptr;
  // Both partners are parallel to l, but same points along (1, 0) as l does, while against points
  // along (-1, 0). Only the opposed one qualifies.
  EXPECT_EQ(l->find_reversed_parallel_line(&out, 0), against);
  EXPECT_EQ(out, par);
  EXPECT_EQ(l->find_reversed_parallel_line(nullptr, 1), nullptr);  // COINCIDENT only
  par->first_link()->deactivate();
  // The inactive link is the one at l, so the constraint drops out of the search although the
  // directions are unchanged.
  EXPECT_EQ(l->find_reversed_parallel_line(nullptr, 0), nullptr);
  EXPECT_EQ(point()->find_reversed_parallel_line(nullptr, 0), nullptr);
}

TEST_F(EnquiryTest, DistanceValueAtPointAndLineChains) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point(3, 4);
  ZRV2_g_node* l = add(app.add_line(0, 7, 1, 0), kGKindLine);
  load_all();
  ZRV2_d_node* to_q = join(p, q, DISTANCE);
  join(p, l, DISTANCE);
  // 5 is the true distance from (0, 0) to (3, 4), so the value agrees with the positions.
  to_q->set_value(5.0, 0);
  double value = -1.0;
  // The point is matched by position: (3, 4) is where q lies, so the value comes from the DISTANCE
  // to q.
  EXPECT_TRUE(p->distance_value_at_point(ZRV2_vector_2d{3, 4}, &value));
  EXPECT_NEAR(value, to_q->required_value(), 1e-12);
  EXPECT_TRUE(p->distance_value_at_point(ZRV2_vector_2d{-20, 7}, &value));  // the line passes there
  // A marker value: if the failing search wrote to the output, the check for -1 after it would
  // show it.
  value = -1.0;
  // (1, 1) is neither q's position nor on the line y = 7, so no DISTANCE of p applies.
  EXPECT_FALSE(p->distance_value_at_point(ZRV2_vector_2d{1, 1}, &value));
  EXPECT_EQ(value, -1.0);

  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line();
  ZRV2_g_node* l3 = line();
  ZRV2_g_node* l4 = line();
  join(l1, l2, COINCIDENT);
  ZRV2_d_node* d23 = join(l2, l3, DISTANCE);
  join(l3, l4, ANGLE);  // not a chain step
  ZRV2_stack<ZRV2_d_node> path;
  EXPECT_TRUE(l1->line_chain_reaches(l3, &path));
  // The walk goes l1 to l2 over the COINCIDENT and l2 to l3 over the DISTANCE, but only the
  // DISTANCE is recorded, so the path has one entry for two steps.
  EXPECT_EQ(graph_test::entries(path), (std::vector<ZRV2_d_node*>{d23}));
  path.clear();
  EXPECT_FALSE(l1->line_chain_reaches(l4, &path));
  // A failed search must leave nothing on the path, although it could walk as far as l3 before the
  // ANGLE stopped it.
  EXPECT_TRUE(path.empty());
  // The chain runs between lines, so starting from a point fails. The path argument may be null.
  EXPECT_FALSE(p->line_chain_reaches(l1, nullptr));
  expect_no_marks();
}

TEST_F(EnquiryTest, SingleLinePartnerAndResolvedConstraint) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* l = line();
  ZRV2_g_node* other = line();
  ZRV2_g_node* done = point(1, 1);
  ZRV2_d_node* to_l = join(p, l, DISTANCE);
  join(p, done, DISTANCE);
  done->status = WELL_DEF;  // settled partners do not count
  // p has two partners, but done is settled, which leaves l as the only open one.
  EXPECT_EQ(p->is_single_line_partner(other), l);
  l->identity_class = other->identity_class = 2;  // in other's class: left out
  EXPECT_EQ(p->is_single_line_partner(other), nullptr);
  // With the class back at 0, l counts again. The null result that follows is therefore due to the
  // open point partner and not to the class.
  l->identity_class = 0;
  join(p, point(4, 4), DISTANCE);  // a partner that is no LINE
  EXPECT_EQ(p->is_single_line_partner(other), nullptr);

  EXPECT_FALSE(p->has_resolved_constraint_to(l));
  to_l->status = RESOLVED;
  EXPECT_TRUE(p->has_resolved_constraint_to(l));
  to_l->first_link()->deactivate();
  EXPECT_FALSE(p->has_resolved_constraint_to(l));
}

TEST_F(EnquiryTest, ComparisonsByClassOrShape) {
  ZRV2_g_node* a = point(1, 1);
  ZRV2_g_node* b = point(1, 1 + 0.1 * ctx()->linear_resolution);
  ZRV2_g_node* c = point(2, 1);
  ZRV2_g_node* h = add(app.add_line(0, 0, 1, 0), kGKindLine);
  ZRV2_g_node* h2 = add(app.add_line(0, 3, -1, 0), kGKindLine);
  ZRV2_g_node* v = add(app.add_line(0, 0, 0, 1), kGKindLine);
  load_all();
  EXPECT_TRUE(a->coincides_with(b));
  EXPECT_FALSE(a->coincides_with(c));
  EXPECT_FALSE(a->coincides_with(nullptr));
  // h and h2 have no class yet and point opposite ways, so the shape test has to accept opposed
  // directions as parallel.
  EXPECT_TRUE(h->is_parallel_by_class_or_shape(h2));
  EXPECT_FALSE(h->is_parallel_by_class_or_shape(v));
  h->direction_class = v->direction_class = 4;
  // h and v are perpendicular, so only the shared class can make this true: a class match is
  // enough without the shape.
  EXPECT_TRUE(h->is_parallel_by_class_or_shape(v));
  // h2 runs parallel to h but 3 higher, so being parallel does not make the two identical. The
  // shared class set next does.
  EXPECT_FALSE(h->is_identical_by_class_or_shape(h2));
  h->identity_class = h2->identity_class = 6;
  EXPECT_TRUE(h->is_identical_by_class_or_shape(h2));
}

// Counts the geometry nodes a search accepts and the end links it is offered.
class CountingSearch : public ZRV2_all_connected_data {
 public:
  using ZRV2_all_connected_data::ZRV2_all_connected_data;
  // Records the node before deciding, so a blocked node still appears in accepted. Returning 0
  // tells the search not to go on from it.
  int accept_g_node(ZRV2_g_node* node) override {
    accepted.push_back(node);
    return node != blocked ? 1 : 0;
  }
  // Returns the count so far, which lets the test check that search_with passes the visitor's
  // result back to its caller.
  int after_visit(ZRV2_g_node*, ZRV2_ap_node*) override { return static_cast<int>(accepted.size()); }
  std::vector<ZRV2_g_node*> accepted;
  ZRV2_g_node* blocked = nullptr;
};

TEST_F(EnquiryTest, GraphStepVisitsEachNodeOnceAndStopsAtRejectedNodes) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  ZRV2_g_node* d = point(3, 0);
  ZRV2_g_node* loose = point(9, 9);
  join(a, b, DISTANCE);
  join(b, c, DISTANCE);
  join(c, a, DISTANCE);  // a cycle
  join(c, d, DISTANCE);
  {
    // The mark belongs to this block, so it is gone before expect_no_marks looks for leftovers.
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    CountingSearch search(mark);
    // The nodes a, b and c form a ring and d hangs off c. Without the marks the walk would go
    // round the ring again, and the count would not be 4.
    EXPECT_EQ(a->search_with(&search), 4);
    // Sorted on both sides because the visiting order is not part of the promise, apart from the
    // start node coming first.
    EXPECT_EQ(graph_test::sorted(search.accepted), graph_test::sorted(std::vector<ZRV2_g_node*>{a, b, c, d}));
    EXPECT_EQ(search.accepted.front(), a);
  }
  expect_no_marks();
  {
    // A node the visitor does not accept is marked but not expanded: d stays out of reach.
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    CountingSearch search(mark);
    search.blocked = c;
    a->search_with(&search);
    EXPECT_EQ(std::count(search.accepted.begin(), search.accepted.end(), d), 0);
    // c can be reached from both a and b, so a single entry shows that a rejected node is marked
    // too and not offered again.
    EXPECT_EQ(std::count(search.accepted.begin(), search.accepted.end(), c), 1);
  }
  EXPECT_EQ(a->search_with(nullptr), 0);
  (void)loose;
  expect_no_marks();
}

TEST_F(EnquiryTest, NotConsistentRegionLowersActiveConstraintsOnly) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  ZRV2_g_node* far = point(3, 0);
  ZRV2_g_node* apart = point(5, 5);
  ZRV2_d_node* ab = join(a, b, DISTANCE);
  ZRV2_d_node* bc = join(b, c, DISTANCE);
  ZRV2_d_node* cut = join(c, far, DISTANCE);
  // Everything starts at RESOLVED, so any other status afterwards was written by the call.
  for (ZRV2_d_node* d : {ab, bc, cut}) d->status = RESOLVED;
  cut->first_link()->deactivate();
  cut->second_link()->deactivate();
  apart->status = RESOLVED;
  // apart has no constraint at all, so it can take the status only because it is passed in, not
  // because the region reaches it.
  a->mark_not_consistent_from(apart, NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(a->status, NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(apart->status, NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(ab->status, NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(bc->status, NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(cut->status, RESOLVED);  // the region does not cross inactive links
  expect_no_marks();
}

TEST_F(EnquiryTest, SpreadNotConsistentFromOneOrTwoConstraints) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  ZRV2_d_node* ab = join(a, b, DISTANCE);
  ZRV2_d_node* bc = join(b, c, DISTANCE);
  ab->status = bc->status = RESOLVED;
  a->status = b->status = c->status = RESOLVED;
  {
    ZRV2_stack<ZRV2_h_node> one;
    // With one link on the stack, the spreading starts at the other end of that constraint: from
    // a's link to b, and on through bc.
    one.push(ab->first_link());
    a->spread_not_consistent(one, NOT_CONSISTENT_OTHER);
  }
  EXPECT_EQ(b->status, NOT_CONSISTENT_OTHER);  // the partner takes the code
  EXPECT_EQ(a->status, RESOLVED);
  EXPECT_EQ(bc->status, NOT_CONSISTENT_OTHER);
  expect_no_marks();
  // Undoes the first spread, so the statuses checked below can only come from the second call.
  ab->status = bc->status = b->status = RESOLVED;
  {
    ZRV2_stack<ZRV2_h_node> two;
    two.push(ab->first_link());
    // One link is a's and the other is b's, but the two constraints meet at b, and that shared
    // node is where the spreading starts.
    two.push(bc->first_link());
    b->spread_not_consistent(two, NOT_CONSISTENT_UNKNOWN);
  }
  EXPECT_EQ(b->status, NOT_CONSISTENT_UNKNOWN);  // the shared end
  EXPECT_EQ(ab->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(bc->status, NOT_CONSISTENT_UNKNOWN);
  ZRV2_stack<ZRV2_h_node> none;
  // An empty stack is accepted and must leave no marks behind.
  b->spread_not_consistent(none, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(zrv2_find_shared_constraint_partner(a, nullptr, 0), nullptr);
  expect_no_marks();
}

TEST_F(EnquiryTest, KindGroupingsByKindCode) {
  const struct {
    int kind;
    int group;
    int size_group;
  } cases[] = {
      {kGKindPoint, 2, 0}, {kGKindCircle, 2, 2},        {kGKindEllipse, 3, 1},           {kGKindSpline, 3, 2},
      {kGKindSet, 3, 3},   {kGKindOffsetEllipse, 1, 0}, {kGKindFixedRadiusCircle, 2, 0}, {kGKindStarNode, 0, 0}};
  for (const auto& c : cases) {
    // Created without an application object, since both groupings depend on the kind code alone.
    ZRV2_g_node* g = add(nullptr, c.kind);
    EXPECT_EQ(g->kind_group(), c.group) << c.kind;
    EXPECT_EQ(g->size_kind_group(), c.size_group) << c.kind;
  }
}

TEST_F(EnquiryTest, ValueStateSpreadsOverTheIdentityClusterToFreeNodes) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* fixed = point();
  identify(a, b);
  identify(b, fixed);
  fixed->fixity = kFixityFixed;
  a->set_value_state(3, 2.5);
  a->spread_value_state();
  // Stops the test here if nothing reached b, because the next lines read through the pointer.
  ASSERT_NE(b->value_state_record(), nullptr);
  EXPECT_EQ(b->value_state_record()->state, 3);
  EXPECT_EQ(b->value_state_record()->value, 2.5);
  EXPECT_EQ(fixed->value_state_record(), nullptr);  // an application's fixed node keeps its own
  a->mark_modified();
  EXPECT_EQ(a->flags & 1u, 1u);
}

// A modified spline marks every node of its system's resolved list; a point marks only itself.
TEST_F(EnquiryTest, ModifiedCurveMarksTheResolvedList) {
  // The geometry is a circle but the kind is spline, and it is the kind that makes mark_modified
  // reach the resolved list.
  ZRV2_g_node* curve = add(app.add_circle(0, 0, 1), kGKindSpline);
  ZRV2_g_node* resolved_1 = point();
  ZRV2_g_node* resolved_2 = point();
  ZRV2_g_node* other = point();
  resolved_1->move_to_list(&dimension_system.resolved_list, nullptr);
  resolved_2->move_to_list(&dimension_system.resolved_list, nullptr);
  other->mark_modified();
  // The point's call came first, so the resolved nodes are still unmarked here. After the curve's
  // call the check could not tell the two apart.
  EXPECT_EQ(resolved_1->flags & 1u, 0u);
  curve->mark_modified();
  EXPECT_EQ(curve->flags & 1u, 1u);
  EXPECT_EQ(resolved_1->flags & 1u, 1u);
  EXPECT_EQ(resolved_2->flags & 1u, 1u);
  resolved_1->move_to_list(&list, nullptr);  // back where the fixture erases them
  resolved_2->move_to_list(&list, nullptr);
}

// A split copy whose original is another node.
class SplitCopy : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  // The next node up the chain. Null, the default, ends it.
  ZRV2_g_node* get_split_original() override { return original; }
  ZRV2_g_node* original = nullptr;
};

TEST_F(EnquiryTest, StatusPushedAlongSplitOriginalsUntilOneIsNotHigher) {
  ZRV2_g_node* root = point();
  auto* middle = new SplitCopy(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  auto* copy = new SplitCopy(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  copy->original = middle;
  middle->original = root;
  copy->status = NOT_CONSISTENT_OTHER;
  middle->status = RESOLVED;
  root->status = UNRESOLVED;  // not higher: the chain stops here
  // middle is at RESOLVED, which ranks above the pushed status, so it is lowered. The node that
  // stops the walk is returned, and its own status is left alone.
  EXPECT_EQ(copy->push_status_to_sources(), root);
  EXPECT_EQ(middle->status, NOT_CONSISTENT_OTHER);
  EXPECT_EQ(root->status, UNRESOLVED);
  middle->status = root->status = RESOLVED;
  EXPECT_EQ(copy->push_status_to_sources(), nullptr);  // the whole chain took the status
  EXPECT_EQ(root->status, NOT_CONSISTENT_OTHER);
}

// A node standing for a set: its members live in a list of their own.
class FakeSet : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  // Null, the default, means the node is not treated as a set. A list makes the iterator visit its
  // nodes right after this one.
  ZRV2_node_list* member_list() override { return members; }
  ZRV2_node_list* members = nullptr;
};

TEST_F(EnquiryTest, IteratorDescendsIntoSetMembersOnce) {
  ZRV2_g_node* p = point();
  FakeSet* set = new FakeSet(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_g_node* after = point(3, 3);
  // A local list that the set only points to. Before it goes out of scope, the set's pointer must
  // be cleared and the members erased, as the end of the test does.
  ZRV2_ds_g_node_list members{&dimension_system};
  set->members = &members;
  ZRV2_g_node* l1 =
      new ZRV2_g_node(app.add_line(0, 0, 1, 0), &members, kGKindLine, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_g_node* l2 =
      new ZRV2_g_node(app.add_line(0, 1, 1, 0), &members, kGKindLine, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  std::vector<ZRV2_g_node*> seen;
  ZRV2_g_node_list_iterator it(&list);
  for (ZRV2_g_node* g = it.start(); g != nullptr; g = it.next()) seen.push_back(g);
  std::vector<ZRV2_g_node*> members_seen;
  // The expected order is read from the list itself, so the test does not depend on which end new
  // nodes are added to.
  for (ZRV2_node* n = members.head;;) {
    members_seen.push_back(static_cast<ZRV2_g_node*>(n));
    n = n->next;
    if (n == members.head) break;
  }
  ASSERT_EQ(members_seen.size(), 2u);
  // The set is the middle one of three nodes, so the sequence is the first node, the set, its two
  // members, and then the last node of the outer list.
  EXPECT_EQ(seen, (std::vector<ZRV2_g_node*>{list.head->as_g_node(), list.head->next->as_g_node(), members_seen[0],
                                             members_seen[1], list.head->prev->as_g_node()}));
  EXPECT_EQ(seen[1], set);
  // Asking again after the end keeps giving null and does not start over.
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

TEST_F(EnquiryTest, MayMoveInEvaluationOnlyInAnEvaluationModeWithThePassSwitchClear) {
  ZRV2_g_node* p = point();
  struct Case {
    int mode;
    int pass_switch;
    std::uint32_t flags;
    int expected;
  };
  // Modes 1 and 3 allow the move, 0 and 4 do not. In mode 2 either the pass switch or the flag bit
  // 0x20 is enough to forbid it.
  for (const Case c : {Case{1, 0, 0u, 1}, Case{3, 0, 0u, 1}, Case{0, 0, 0u, 0}, Case{4, 0, 0u, 0}, Case{2, 1, 0u, 0},
                       Case{2, 0, 0x20u, 0}}) {
    dimension_system.solving_mode = c.mode;
    // The mode is held in two places when a request exists, so both are set to keep them in
    // agreement.
    if (dimension_system.evaluation_request != nullptr) dimension_system.evaluation_request->mode = c.mode;
    ctx()->pass_switch = c.pass_switch;
    p->flags = c.flags;
    EXPECT_EQ(p->may_move_in_evaluation(), c.expected) << c.mode << " " << c.pass_switch << " " << c.flags;
  }
  // Puts back the state changed in the loop, so that nothing after it runs with the last case's
  // values.
  ctx()->pass_switch = 0;
  p->flags = 0;
}

TEST_F(EnquiryTest, BondedLineNeedsAParallelBondFromItsIdentityGroup) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* l = line(1, 0);
  ZRV2_g_node* twin = line(1, 0);
  ZRV2_g_node* reference = line(1, 0);
  ZRV2_g_node* across = line(0, 1);
  load_all();
  ZRV2_d_node* on_line = join(p, l, COINCIDENT);
  const ZRV2_vector_2d origin{0, 0};
  ZRV2_d_node* out = nullptr;
  // l passes through the origin and already runs parallel to reference, but no PARALLEL constraint
  // says so, and matching shape alone is not a bond.
  EXPECT_EQ(p->find_bonded_line_through(reference, origin, &out, PARALLEL), nullptr);  // no bond yet
  // A PARALLEL from a line identified with l is one of l's rigid bonds.
  identify(l, twin);
  join(twin, reference, PARALLEL);
  // The bond is on twin, but the line returned is l, the one that p itself is tied to, and the
  // output gets p's constraint to it.
  EXPECT_EQ(p->find_bonded_line_through(reference, origin, &out, PARALLEL), l);
  EXPECT_EQ(out, on_line);
  expect_no_marks();
  // Not through the point, or not parallel to the reference: nothing.
  EXPECT_EQ(p->find_bonded_line_through(reference, ZRV2_vector_2d{0, 1}, nullptr, PARALLEL), nullptr);
  // l is still bonded to reference, but across runs along (0, 1), at right angles to l, so the
  // bond does not help.
  EXPECT_EQ(p->find_bonded_line_through(across, origin, nullptr, PARALLEL), nullptr);
  expect_no_marks();
}

}  // namespace
