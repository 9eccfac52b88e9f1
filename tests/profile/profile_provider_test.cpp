// The provider installed through the profile interface: it is told around drag builds and about
// erased profile-owned constraints, which the application never hears of.

#include <gtest/gtest.h>

#include "geometry/recording_provider.h"
#include "nodes/d_node.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

namespace {

// Each callback becomes one line of text in `calls`, so a test can compare both wording and order.
// A handle is written by the name given to it: event 1 on a handle named "distance" reads
// "dimension_event 1 distance".
class ProfileProvider : public zrv_test::RecordingProvider {
 public:
  void drag_preparing(int flag) override { calls.push_back("drag_preparing " + std::to_string(flag)); }
  void drag_prepared() override { calls.push_back("drag_prepared"); }
  void dimension_event(int event, ZRV2_d_node* node, void* handle) override {
    calls.push_back("dimension_event " + std::to_string(event) + " " + name_of(handle));
    last_node = node;
  }
  ZRV2_d_node* last_node = nullptr;
};

class ProfileProviderTest : public ProfileFixture {
 protected:
  // This body runs before the `provider` member and the base fixture are destroyed, so later
  // teardown cannot call a provider that is gone.
  ~ProfileProviderTest() override {
    // The provider is not owned: take it out before it goes.
    itf()->set_provider(nullptr);
  }
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  // Matches the whole text anywhere in the record; order is not checked.
  bool called(const std::string& text) const {
    for (const std::string& c : provider.calls)
      if (c == text) return true;
    return false;
  }
  ProfileProvider provider;
};

}  // namespace

TEST_F(ProfileProviderTest, InstalledUnownedAndReplaced) {
  EXPECT_EQ(itf()->set_provider(&provider), 0);
  EXPECT_EQ(m()->context->provider, &provider);
  // Destroyed when the test body ends, before the fixture's destructor runs, so it has to be
  // uninstalled here.
  ProfileProvider other;
  itf()->set_provider(&other);
  EXPECT_EQ(m()->context->provider, &other);
  itf()->set_provider(nullptr);
  EXPECT_EQ(m()->context->provider, nullptr);
}

TEST_F(ProfileProviderTest, ToldAroundDragBuilds) {
  ZRV2_g_node* const p = point(0, 0);
  itf()->set_provider(&provider);
  ZRV2_g_node* const nodes[] = {p};
  ASSERT_EQ(itf()->drag_with_radii(1, nodes, nullptr, nullptr, 0, 0), 0);
  // Guards the unsigned `size() - 2` below, which would wrap around with fewer than two calls.
  ASSERT_GE(provider.calls.size(), 2u);
  EXPECT_EQ(provider.calls[provider.calls.size() - 2], "drag_preparing 0");
  EXPECT_EQ(provider.calls.back(), "drag_prepared");
}

TEST_F(ProfileProviderTest, ErasedProfileConstraintGoesToTheProvider) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 4);
  // Only the address matters: it is the handle that identifies the constraint.
  int item = 0;
  provider.name(&item, "distance");
  provider.type = ZRV_DISTANCE;
  itf()->set_provider(&provider);
  ZRV2_d_node* d = nullptr;
  ASSERT_EQ(itf()->add_d(&item, a, b, &d), 0);
  ASSERT_NE(d, nullptr);
  // Leaves only what the erase itself reports for the loop below.
  app.clear_reports();
  ZRV_erase_d(h, d);
  EXPECT_TRUE(called("dimension_event 1 distance"));
  for (const zrv_test::ErasedReport& e : app.erased) EXPECT_NE(e.application_pointer, &item);
}
