// A numerical group given up: its geometry goes to the unresolvable list and the geometry that its
// open equality groups wait on goes to the caller's unknown list, not to the system's.

#include "nodekinds/equality_fixture.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"

namespace equality_test {
namespace {

TEST_F(EqualityTest, GivingUpRequeuesTheEndsOfAnOpenEqualityGroupOnTheCallersUnknownList) {
  auto* g = group<ZRV2_equal_dist>();
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(0, 2);
  ZRV2_g_node* d = point(1, 2);
  ZRV2_g_node* e = point(0, 4);
  ZRV2_g_node* f = point(1, 4);
  auto* m1 = member(g, a, b);
  member(g, c, d);
  member(g, e, f);
  ZRV2_subdiagram sub;
  sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(a, 2, 0));
  sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(m1, 1));
  ZRV2_node_list unresolvable;
  ZRV2_node_list unknown;
  sub.give_up(&unresolvable, &unknown);
  EXPECT_EQ(a->status, NON_ALGEBRAIC);
  // The ends of the group's open members wait on the caller's list (the given-up point among them:
  // its member is still open); none is left behind on the system's list.
  for (ZRV2_g_node* p : {a, b, c, d, e, f}) EXPECT_EQ(p->owner_list, &unknown);
  unresolvable.move_all_to(&dimension_system.unknown_list);
  unknown.move_all_to(&dimension_system.unknown_list);
}

}  // namespace
}  // namespace equality_test
