// The reference points of set-member records follow the set's record: the rows take a member's
// rotation derivatives about its record's point and chain them to the set as if that point were the
// set's, so after the set moved its members' records must stand where the set's record stands.

#include <gtest/gtest.h>

#include <memory>

#include "geometry/objects/geometry.h"
#include "numeric/derivative_context.h"
#include "rows_fixture.h"
#include "sets/member_reference_points.h"

namespace rows_test {
namespace {

class MemberReferencePoints : public RowsFixture {
 protected:
  ~MemberReferencePoints() override {
    for (ZRV2_set_g_node_list* list : {&first_members, &second_members})
      while (list->head != nullptr) static_cast<ZRV2_g_node*>(list->head)->erase();
  }
  ZRV2_g_node* set_node() {
    return new ZRV2_g_node(new ZRV2_geometry(kGKindSet, nullptr, dimension_system.counts.state(), context(), 0),
                           &unknowns, kGKindSet, &dimension_system.counts, context(), 1, 0, 0, 0);
  }
  ZRV2_g_node* member(ZRV2_set_g_node_list& list, zrv_test::FakeGeometry* g, int kind) {
    return loaded(new ZRV2_g_node(g, &list, kind, &dimension_system.counts, context(), 0, 0, 0, 0));
  }
  // A set-member record of g whose context stands at `at`.
  ZRV2_subdiagram_g_record* member_record(ZRV2_g_node* g, ZRV2_vector_2d at) {
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, 3, 0);
    r->own_code = 0;
    r->derivative_context = std::make_unique<ZRV2_derivative_context>(g->geometry_object(), at, 1.0);
    sub.member_records.push_back(std::move(r));
    return sub.member_records.back().get();
  }

  ZRV2_set_g_node_list first_members;
  ZRV2_set_g_node_list second_members;
};

TEST_F(MemberReferencePoints, MembersOfTheMovedSetTakeItsPointAndOthersKeepTheirs) {
  ZRV2_g_node* const set = set_node();
  ZRV2_g_node* const other_set = set_node();
  first_members.owner = set;
  second_members.owner = other_set;
  ZRV2_subdiagram_g_record* const set_record = record(set, {0, 1, 2});
  set_record->derivative_context =
      std::make_unique<ZRV2_derivative_context>(set->geometry_object(), ZRV2_vector_2d{4.0, -1.0}, 1.0);
  ZRV2_subdiagram_g_record* const circle =
      member_record(member(first_members, app.add_circle(1.0, 1.0, 2.0), kGKindCircle), {1.0, 2.0});
  ZRV2_subdiagram_g_record* const line =
      member_record(member(first_members, app.add_line(0.0, 0.0, 1.0, 0.0), kGKindLine), {0.5, 0.5});
  ZRV2_subdiagram_g_record* const elsewhere =
      member_record(member(second_members, app.add_circle(7.0, 7.0, 1.0), kGKindCircle), {7.0, 7.0});

  zrv2_sync_member_reference_points(sub, *set_record);

  EXPECT_EQ(circle->derivative_context->centre.x, 4.0);
  EXPECT_EQ(circle->derivative_context->centre.y, -1.0);
  EXPECT_EQ(line->derivative_context->centre.x, 0.5);  // a line's rule reads its own point
  EXPECT_EQ(line->derivative_context->centre.y, 0.5);
  EXPECT_EQ(elsewhere->derivative_context->centre.x, 7.0);
  EXPECT_EQ(elsewhere->derivative_context->centre.y, 7.0);

  // A record that is not a set's moves nobody.
  ZRV2_subdiagram_g_record* const plain = record(point(9.0, 9.0), {3, 4});
  plain->derivative_context =
      std::make_unique<ZRV2_derivative_context>(plain->g_node->geometry_object(), ZRV2_vector_2d{9.0, 9.0}, 1.0);
  zrv2_sync_member_reference_points(sub, *plain);
  EXPECT_EQ(circle->derivative_context->centre.x, 4.0);
  sub.primary_records.clear();
  sub.member_records.clear();
}

}  // namespace
}  // namespace rows_test
