// The whole-model geometry list of one system: the profile component's geometry is listed only when
// everything is asked for; counts and capacities as for the application's lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "evaluate/system_node_lists.h"
#include "geometry/objects/geometry.h"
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
