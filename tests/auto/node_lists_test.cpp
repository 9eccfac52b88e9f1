// The whole-model geometry list of one system: the profile component's geometry is listed only when
// everything is asked for; counts and capacities as for the application's lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "evaluate/system_node_lists.h"
#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"
#include "profile/profile_fixture.h"

namespace {

class NodeListsTest : public ProfileFixture {};

// The geometry of a node is taken over by the profile component for the life of the object.
class profile_owned {
 public:
  explicit profile_owned(ZRV2_g_node* node) : geometry_(node->geometry_object()) {
    geometry_->set_application_owned(0);
    geometry_->set_profile_owned(1);
  }
  ~profile_owned() {
    geometry_->set_profile_owned(0);
    geometry_->set_application_owned(1);
  }

 private:
  ZRV2_geometry* geometry_;
};

}  // namespace

TEST_F(NodeListsTest, ProfileGeometryOnlyWhenEverythingIsAsked) {
  ZRV2_g_node* const own = point(1, 2);
  ZRV2_g_node* const second = line(0, 0, 1, 0);
  ZRV2_g_node* const profiled = point(3, 4);
  const profile_owned taken(profiled);
  ZRV2_idimension_system* const system = own->dimension_system();
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(profiled->dimension_system(), system);

  // The application's view leaves the profile's geometry out.
  EXPECT_EQ(ZRV_list_g_nodes(h, 0, nullptr, nullptr), 2);
  EXPECT_EQ(zrv2_list_system_g_nodes(system, 0, nullptr, nullptr, 0), 2);

  // Everything: three, and a short capacity fills only what it allows.
  ASSERT_EQ(zrv2_list_system_g_nodes(system, 0, nullptr, nullptr, 1), 3);
  std::vector<ZRV2_g_node*> all(3, nullptr);
  ASSERT_EQ(zrv2_list_system_g_nodes(system, 3, all.data(), nullptr, 1), 3);
  EXPECT_NE(std::find(all.begin(), all.end(), profiled), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), own), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), second), all.end());
  std::vector<ZRV2_g_node*> two(3, nullptr);
  EXPECT_EQ(zrv2_list_system_g_nodes(system, 2, two.data(), nullptr, 1), 3);
  EXPECT_NE(two[1], nullptr);
  EXPECT_EQ(two[2], nullptr);
  EXPECT_EQ(zrv2_list_system_g_nodes(nullptr, 3, two.data(), nullptr, 1), 0);
}

// Each geometry list is followed by the members of its sets before the next list is taken; the
// help points listed are the application's parameter nodes only, not those the solver keeps.
TEST_F(NodeListsTest, SetMembersFollowTheirListAndOnlyApplicationHelpPointsAreListed) {
  zrv_test::FakeGeometry* const set_geometry = app.add_point(0, 0);
  set_geometry->type = ZRV_SET;
  ZRV2_g_node* const set = ZRV_add_g(h, set_geometry);
  ZRV2_g_node* const member = point(1, 1);
  ASSERT_EQ(ZRV_move_to_set(h, member, set), 1);
  ZRV2_g_node* const early = point(2, 2);
  ZRV2_g_node* const late = point(3, 3);
  ZRV2_idimension_system* const system = late->dimension_system();
  ASSERT_EQ(set->dimension_system(), system);
  late->move_to_list(&system->resolved_list, system->resolved_list.head);
  std::vector<ZRV2_g_node*> listed(4, nullptr);
  ASSERT_EQ(zrv2_list_system_g_nodes(system, 4, listed.data(), nullptr, 0), 4);
  late->move_to_list(&system->unknown_list, system->unknown_list.head);
  // The unknown list's own two first (in its order), the set's member, then the resolved list's node.
  EXPECT_EQ((std::set<ZRV2_g_node*>{listed[0], listed[1]}), (std::set<ZRV2_g_node*>{set, early}));
  EXPECT_EQ(listed[2], member);
  EXPECT_EQ(listed[3], late);

  zrv_test::FakeGeometry* const curve_geometry = app.add_point(5, 5);
  curve_geometry->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const curve = ZRV_add_g(h, curve_geometry);
  ZRV2_p_node* made[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    ZRV2_g_node* const p = point(6 + i, 5);
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 1.0, nullptr, nullptr), p, curve);
    ASSERT_NE(d, nullptr);
    ZRV2_h_node* const link = d->first_end_node() == curve ? d->first_link() : d->second_link();
    made[i] = zrv2_find_or_make_p_node(curve->dimension_system(), link);
    ASSERT_NE(made[i], nullptr);
  }
  made[1]->flags |= ZRV2_p_node::kApplicationMade;
  ZRV2_p_node* listed_p[2] = {nullptr, nullptr};
  EXPECT_EQ(ZRV_list_p_nodes(h, 2, listed_p, nullptr), 1);
  EXPECT_EQ(listed_p[0], made[1]);
}
