// What the loop hub asks of and tells the profile provider.

#include <gtest/gtest.h>

#include "geometry/recording_provider.h"
#include "loop_hub_fixture.h"

namespace loop_test {
namespace {

// Stands in for the profile provider with answers a test can set, and records what it was asked,
// so that both directions of the exchange can be checked. Both tests build a loop, then put the
// provider in the context, and compare handles, which are addresses of local ints, by identity
// alone.
class LoopProvider : public zrv_test::RecordingProvider {
 public:
  bool edge_sense_changed(void* edge_handle, int sense) override {
    flips.push_back({edge_handle, sense});
    return accept_flip;
  }
  bool loop_value(void* loop, double* value) override {
    asked_loop = loop;
    // On a refusal the caller's variable stays unwritten, so the 0.0 expected for that case does
    // not come from here.
    if (has_value) *value = value_to_give;
    return has_value;
  }
  struct Flip {
    void* handle;
    int sense;
  };
  std::vector<Flip> flips;
  bool accept_flip = true;
  bool has_value = true;
  double value_to_give = 12.5;
  void* asked_loop = nullptr;
};

class LoopProviderTest : public LoopHubTest {
 protected:
  // This body runs before the provider member and the base fixture are destroyed, so the context
  // no longer holds the provider's address during their teardown.
  ~LoopProviderTest() override { ctx()->provider = nullptr; }
  LoopProvider provider;
};

TEST_F(LoopProviderTest, AFlipIsReportedForTheEdgesHandleAndItsAnswerIsTheResult) {
  ZRV2_g_node* const s = point(0.0, 0.0);
  ZRV2_g_node* const e = point(2.0, 0.0);
  ZRV2_hxb_loop_hub_g_node* const hub = make_loop(true, false, 1, {{s, circle(1.0, 0.0, 1.0), e}});
  int edge_handle = 0;
  loop->edge_data.assign(1, &edge_handle);
  ctx()->provider = &provider;
  EXPECT_TRUE(hub->flip_edge_sense(hub->edge_at(1, 0)));
  provider.accept_flip = false;
  EXPECT_FALSE(hub->flip_edge_sense(hub->edge_at(1, 0)));
  ASSERT_EQ(provider.flips.size(), 2u);
  EXPECT_EQ(provider.flips[0].handle, &edge_handle);
  EXPECT_EQ(provider.flips[0].sense, 0);
  EXPECT_EQ(provider.flips[1].sense, 1);
  EXPECT_EQ(hub->edge_at(1, 0)->sense(), 1);  // the second flip stands even when refused
}

TEST_F(LoopProviderTest, TheProfileValueComesFromTheProvider) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  int loop_handle = 0;
  loop->profile_handle = &loop_handle;
  EXPECT_EQ(hub->profile_loop_value(), 0.0);  // no provider installed
  ctx()->provider = &provider;
  EXPECT_EQ(hub->profile_loop_value(), 12.5);
  EXPECT_EQ(provider.asked_loop, &loop_handle);
  EXPECT_EQ(hub->profile_loop_value_direct(1.0, 2.0), 12.5);
  provider.has_value = false;
  EXPECT_EQ(hub->profile_loop_value(), 0.0);
  EXPECT_EQ(hub->evaluating_value, 0);
  // The handle is a local of this test, so the loop must let go of it before the fixture is torn
  // down.
  loop->profile_handle = nullptr;
}

}  // namespace
}  // namespace loop_test
