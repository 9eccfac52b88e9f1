// The fixed-point cut of a rigid set (the members at one place cut off and related to a member line
// of the set that stays uncut), its fall-back without a member line, and the undo of a cut through
// the set's internal renormalise constraint; the two-point cut between two member lines.

#include <vector>

#include "geometry/objects/geometry.h"
#include "graph/split_markers.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/graph_walk_fixture.h"
#include "sets/set_g_node.h"

namespace {

class SetFixedPointCutTest : public graph_test::GraphTest {
 protected:
  ZRV2_g_node* point(double x = 0.0, double y = 0.0) {
    ZRV2_g_node* g = graph_test::GraphTest::point(x, y);
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* line_in_class(int direction_class) {
    ZRV2_g_node* g = line();
    g->geometry_object()->load_from_owner();
    g->direction_class = direction_class;
    return g;
  }
  ZRV2_set_g_node* set_of(std::initializer_list<ZRV2_g_node*> members) {
    auto* s = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
    for (ZRV2_g_node* m : members) EXPECT_TRUE(dimension_system.move_to_set(m, s));
    s->count_fixed_members();
    return s;
  }
  static std::vector<ZRV2_g_node*> members_of(ZRV2_set_g_node* s) {
    std::vector<ZRV2_g_node*> out;
    ZRV2_node* n = s->members->head;
    for (int i = 0, count = s->members->count(); i < count && n != nullptr; ++i, n = n->next)
      out.push_back(n->as_g_node());
    return out;
  }
  static ZRV2_g_node* copy_of(ZRV2_set_g_node* s, ZRV2_g_node* original) {
    for (ZRV2_g_node* m : members_of(s))
      if (m != original && m->get_split_original() == original) return m;
    return nullptr;
  }

  ZRV2_ds_g_node_list target{&dimension_system};
  ZRV2_ds_g_node_list queue{&dimension_system};
};

// A free set held at one place (a point at a distance from outside) and by two member lines of one
// direction class: three anchors and outside equations lead to the fixed-point cut. The point is
// cut off, its copy stays, and a two-point marker relates both to the last member line, which is
// not copied; undoing the cut brings the point back and leaves nothing of the cut behind. While a
// member line is held in place by free geometry the set waits instead: the free geometry is placed
// from the set first.
TEST_F(SetFixedPointCutTest, CutsAtThePointAgainstTheLastLineAndUndoes) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* first = line_in_class(5);
  ZRV2_g_node* second = line_in_class(5);
  ZRV2_set_g_node* s = set_of({p, first, second});
  join(p, point(4, 0), DISTANCE);
  ZRV2_g_node* const first_hold = line_in_class(5);
  ZRV2_g_node* const second_hold = line_in_class(5);
  join(first, first_hold, DISTANCE);
  join(second, second_hold, DISTANCE);
  EXPECT_EQ(s->find_resolution_method(), 0);
  first_hold->fixity = kFixityFixed;
  EXPECT_EQ(s->find_resolution_method(), 0);
  second_hold->fixity = kFixityFixed;
  ASSERT_EQ(s->find_resolution_method(), 13);
  // The reference is the last counted line in member order.
  ZRV2_g_node* reference = nullptr;
  for (ZRV2_g_node* m : members_of(s))
    if (m->kind() == kGKindLine) reference = m;
  ASSERT_NE(reference, nullptr);

  ASSERT_EQ(s->resolve(&target, &queue, &dims), 1);
  EXPECT_EQ(s->resolution_method, 13);
  EXPECT_EQ(p->owner_list, &queue);
  ZRV2_g_node* const copy = copy_of(s, p);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(first->containing_set(0), s);
  EXPECT_EQ(second->containing_set(0), s);
  ZRV2_g_node* const head =
      target.head != nullptr ? static_cast<ZRV2_g_node*>(target.head)->as_split_marker() : nullptr;
  ASSERT_NE(head, nullptr);
  auto* const marker = static_cast<ZRV2_two_point_marker*>(head);
  EXPECT_EQ(marker->end_a, copy);
  EXPECT_EQ(marker->a_split, 1);
  EXPECT_EQ(marker->end_b, reference);
  EXPECT_EQ(marker->b_split, 0);
  EXPECT_EQ(marker->pass, 2);
  EXPECT_EQ(marker->marker_value, 1);
  EXPECT_EQ(marker->owner_set, s);
  // The pair: the copy to the line inside the set, the cut-off point to the line outside it.
  ZRV2_renormalise_d_node* const inside = marker->renormalise;
  ASSERT_NE(inside, nullptr);
  ZRV2_renormalise_d_node* const outside = inside->ring_next;
  ASSERT_NE(outside, inside);
  EXPECT_EQ(inside->kind, DISTANCE);
  EXPECT_EQ(inside->first_end_node(), copy);
  EXPECT_EQ(inside->second_end_node(), reference);
  EXPECT_EQ(outside->first_end_node(), p);
  EXPECT_EQ(outside->second_end_node(), reference);
  EXPECT_EQ(inside->is_internal_to_set(), 1);

  // Cut under the angular rule: its internal constraint counts toward the cut's markers (seen from
  // both of its member ends), and with the lines still anchored the set waits for its marker.
  EXPECT_EQ(s->find_resolution_method(), 0);

  ASSERT_EQ(s->undo_marker_split(&queue), 1);
  EXPECT_EQ(target.head, nullptr);
  EXPECT_EQ(p->containing_set(0), s);
  EXPECT_EQ(copy_of(s, p), nullptr);
  EXPECT_EQ(members_of(s).size(), 3u);
  for (ZRV2_g_node* g : {p, first, second})
    zrv2_walk::for_all_links(
        g->end_links, [](ZRV2_h_node* link) { EXPECT_EQ(link->node()->as_d_node()->as_renormalise(), nullptr); });
  EXPECT_EQ(s->find_resolution_method(), 13);
  s->move_to_list(&list, nullptr);
}

// Without a member line there is nothing to measure the place against: the set is held at the one
// place only and is cut there under the angular rule (one-point marker on the copy), leaving the
// other members in the set.
TEST_F(SetFixedPointCutTest, WithoutAMemberLineCutsAtTheOnePlace) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(3, 1);
  ZRV2_set_g_node* s = set_of({p, q});
  join(p, point(4, 0), DISTANCE);
  ASSERT_EQ(s->split_by_method(13, &target, &queue, &dims), 1);
  EXPECT_EQ(p->owner_list, &queue);
  EXPECT_EQ(q->containing_set(0), s);
  ZRV2_g_node* const copy = copy_of(s, p);
  ASSERT_NE(copy, nullptr);
  ZRV2_g_node* const head =
      target.head != nullptr ? static_cast<ZRV2_g_node*>(target.head)->as_split_marker() : nullptr;
  ASSERT_NE(head, nullptr);
  auto* const marker = static_cast<ZRV2_split_marker_g_node*>(head);
  EXPECT_EQ(marker->is_two_point(), 0);
  EXPECT_EQ(marker->split_end_a(), copy);
  EXPECT_EQ(marker->marker_value, 1);
  EXPECT_EQ(marker->owner_set, s);
  marker->discard();
  p->move_to_list(&list, nullptr);
  s->move_to_list(&list, nullptr);
}

// Undoing needs a cut; and a cut undone, made again and undone once more with nothing resolved in
// between would only go round: the second undo is refused, and the set keeps its cut.
TEST_F(SetFixedPointCutTest, UndoWithoutProgressIsRefused) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* first = line_in_class(5);
  ZRV2_g_node* second = line_in_class(5);
  ZRV2_set_g_node* s = set_of({p, first, second});
  EXPECT_EQ(s->undo_marker_split(&queue), 0);
  join(p, point(4, 0), DISTANCE);
  join(first, line_in_class(5), DISTANCE);
  join(second, line_in_class(5), DISTANCE);
  ASSERT_EQ(s->split_by_method(13, &target, &queue, &dims), 1);
  ASSERT_EQ(s->split_by_method(14, &target, &queue, &dims), 1);
  ASSERT_EQ(s->split_by_method(13, &target, &queue, &dims), 1);
  EXPECT_EQ(s->split_by_method(14, &target, &queue, &dims), 0);
  EXPECT_NE(target.head, nullptr);
  EXPECT_EQ(p->owner_list, &queue);
  // Once something was resolved, the cut may be undone again.
  dimension_system.take_resolution_number();
  EXPECT_EQ(s->split_by_method(14, &target, &queue, &dims), 1);
  EXPECT_EQ(target.head, nullptr);
  EXPECT_EQ(p->containing_set(0), s);
  s->move_to_list(&list, nullptr);
}

// Two anchors keep their distance when it is held through fixed geometry coincident with them, or
// through members of one rigid set; a distance that differs, or geometry that may still move, holds
// nothing.
TEST_F(SetFixedPointCutTest, AnchorDistanceHeldThroughFixedOrSetGeometry) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(3, 4);
  ZRV2_g_node* fa = point(0, 0);
  ZRV2_g_node* fb = point(3, 4);
  fa->fixity = fb->fixity = kFixityFixed;
  EXPECT_EQ(zrv2_anchor_distance_held(a, b), 0);  // nothing joins them yet
  identify(a, fa);
  identify(b, fb);
  EXPECT_EQ(zrv2_anchor_distance_held(a, b), 1);
  EXPECT_TRUE(a->distance_held_from(b, 5.0));
  EXPECT_FALSE(a->distance_held_from(b, 5.5));
  fb->fixity = kFixityFree;
  EXPECT_EQ(zrv2_anchor_distance_held(a, b), 0);
  // Two members of one rigid set hold their distance as well.
  ZRV2_g_node* c = point(1, 1);
  ZRV2_g_node* d = point(1, 3);
  set_of({c, d});
  EXPECT_TRUE(c->distance_held_from(d, 2.0));
  EXPECT_FALSE(c->distance_held_from(d, 2.5));
  expect_no_marks();
}

// A member of a set counts as fixed geometry only while the set is really held: two fixed members at
// one place leave the body turning about them, so the distance from a free member to fixed geometry
// outside is not held; fixed members at two places, or the set's own fixity, hold it.
TEST_F(SetFixedPointCutTest, AnchorDistanceFromASetTurningAboutOnePlaceIsNotHeld) {
  struct row {
    const char* what;
    double second_x;
    bool set_fixed;
    bool held;
  };
  for (const row& r :
       {row{"two fixed members at one place", 0.0, false, false},
        row{"two fixed members at two places", 1.0, false, true}, row{"the set fixed itself", 0.0, true, true}}) {
    SCOPED_TRACE(r.what);
    ZRV2_g_node* f1 = point(0, 0);
    ZRV2_g_node* f2 = point(r.second_x, 0);
    f1->fixity = f2->fixity = kFixityFixed;
    ZRV2_g_node* a = point(3, 4);
    ZRV2_set_g_node* s = set_of({f1, f2, a});
    if (r.set_fixed) s->fixity = kFixityFixed;
    ZRV2_g_node* b = point(3, 9);
    ZRV2_g_node* fb = point(3, 9);
    fb->fixity = kFixityFixed;
    identify(b, fb);
    EXPECT_EQ(a->distance_held_from(b, 5.0), r.held);
    EXPECT_EQ(zrv2_anchor_distance_held(a, b), r.held ? 1 : 0);
  }
  expect_no_marks();
}

// The scan for the cut to undo reads each member's first constraint inside the set: a directed
// distance that belongs to no cut passes it on to the next member, so the cut further on is undone;
// any other constraint of no cut ends the scan with nothing undone.
TEST_F(SetFixedPointCutTest, UndoScanPassesOverDirectedDistancesOnly) {
  struct Case {
    int between;  // kind of the constraint between the first two members
    int undone;
  } cases[] = {{DIRECTED_DISTANCE, 1}, {DISTANCE, 0}};
  for (const Case& c : cases) {
    ZRV2_g_node* q = point(3, 1);
    ZRV2_g_node* w = point(5, 2);
    ZRV2_g_node* p = point(0, 0);
    ZRV2_g_node* first = line_in_class(5);
    ZRV2_g_node* second = line_in_class(5);
    ZRV2_set_g_node* s = set_of({q, w, p, first, second});
    join(p, point(4, 0), DISTANCE);
    join(first, line_in_class(5), DISTANCE);
    join(second, line_in_class(5), DISTANCE);
    ASSERT_EQ(s->split_by_method(13, &target, &queue, &dims), 1) << c.between;
    ASSERT_NE(copy_of(s, p), nullptr);
    // A renormalise constraint of no cut (as other node kinds tie members with), made after the cut.
    ZRV2_d_node* const inside = new ZRV2_renormalise_d_node(c.between, q, w, &dims);
    ASSERT_EQ(inside->is_internal_to_set(), 1) << c.between;
    EXPECT_EQ(s->undo_marker_split(&queue), c.undone) << c.between;
    EXPECT_EQ(p->containing_set(0) == s, c.undone == 1) << c.between;
    EXPECT_EQ(target.head == nullptr, c.undone == 1) << c.between;
    if (ZRV2_node* const head = target.head)
      static_cast<ZRV2_split_marker_g_node*>(static_cast<ZRV2_g_node*>(head)->as_split_marker())->discard();
    if (p->containing_set(0) != s) p->move_to_list(&list, nullptr);
    s->move_to_list(&list, nullptr);
  }
}

// The two-point cut between two member lines, each held from outside: both are cut off with
// copies left in the set, and the renormalise pair relates the lines by their direction classes
// (DISTANCE in one class, PERPENDICULAR in opposite classes, ANGLE otherwise): the first of the
// pair between the cut-off lines, the second between their copies.
TEST_F(SetFixedPointCutTest, TwoPointCutRelatesTwoLinesByDirectionClass) {
  struct Case {
    int second_class;
    int relation;
  } cases[] = {{5, DISTANCE}, {-5, PERPENDICULAR}, {7, ANGLE}};
  for (const Case& c : cases) {
    ZRV2_g_node* a = line_in_class(5);
    ZRV2_g_node* b = line_in_class(c.second_class);
    ZRV2_set_g_node* s = set_of({a, b, point(1, 1)});
    join(a, point(4, 0), DISTANCE);
    join(b, point(0, 4), DISTANCE);
    ASSERT_EQ(s->split_by_method(11, &target, &queue, &dims), 1) << c.second_class;
    EXPECT_EQ(a->owner_list, &queue);
    EXPECT_EQ(b->owner_list, &queue);
    ZRV2_g_node* const copy_a = copy_of(s, a);
    ZRV2_g_node* const copy_b = copy_of(s, b);
    ASSERT_NE(copy_a, nullptr);
    ASSERT_NE(copy_b, nullptr);
    ZRV2_g_node* const head =
        target.head != nullptr ? static_cast<ZRV2_g_node*>(target.head)->as_split_marker() : nullptr;
    ASSERT_NE(head, nullptr);
    auto* const marker = static_cast<ZRV2_two_point_marker*>(head);
    EXPECT_EQ(marker->owner_set, s);
    ZRV2_renormalise_d_node* const second = marker->renormalise;
    ASSERT_NE(second, nullptr);
    ZRV2_renormalise_d_node* const first = second->ring_next;
    ASSERT_NE(first, second);
    EXPECT_EQ(first->kind, c.relation) << c.second_class;
    // Anchor A is the first held line in member order.
    ZRV2_g_node* const end_a = first->first_end_node();
    ZRV2_g_node* const end_b = first->second_end_node();
    ASSERT_TRUE((end_a == a && end_b == b) || (end_a == b && end_b == a));
    EXPECT_EQ(second->first_end_node(), copy_of(s, end_a));
    EXPECT_EQ(second->second_end_node(), copy_of(s, end_b));
    EXPECT_EQ(marker->end_a, copy_of(s, end_a));
    EXPECT_EQ(marker->end_b, copy_of(s, end_b));
    marker->discard();
    a->move_to_list(&list, nullptr);
    b->move_to_list(&list, nullptr);
    s->move_to_list(&list, nullptr);
  }
}

}  // namespace
