// Chirality-change requests: which requests are recorded, what they answer, and how the system
// applies and forgets them.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "evaluate/repartition.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/constraints/f_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

// The list is circular and an empty one has a null head. The head is counted before the loop tests
// for it, so a single node that points to itself counts as one.
int count_of(const ZRV2_node_list& list) {
  int n = 0;
  if (const ZRV2_node* node = list.head) {
    do {
      ++n;
      node = node->next;
    } while (node != list.head);
  }
  return n;
}

// Builds a system on a manager and a fake application, with no solver run. Tests set statuses and
// evaluation state by hand, then ask for a chirality change and look at the answer and the request
// list.
class ChiralityNodesTest : public ::testing::Test {
 protected:
  ChiralityNodesTest() {
    app.enable_dimension_details();
    app.register_with(handle);
  }
  ~ChiralityNodesTest() override {
    // The system was built on the handle's manager, so it goes before the handle is torn down.
    delete system;
    ZRV_delete_dimension_system(handle);
  }

  ZRV2_g_node* add_point(double x = 0.0, double y = 0.0) { return system->add_g(app.add_point(x, y), 0); }
  ZRV2_g_node* add_circle(double r = 1.0) { return system->add_g(app.add_circle(0, 0, r), 0); }
  // An evaluation whose cache the system holds.
  void pretend_evaluated() {
    // Both fields are needed: with the evaluation kind alone and no cache, a request is answered
    // as unknown.
    system->evaluation_kind = kEvaluationEvaluate;
    system->cache_state = 1;
  }
  // The application's dimension must refer to the application's own geometry, so the ends are
  // traced back from their nodes. The casts hold because every node here was made from a fake
  // geometry.
  ZRV2_d_node* add_d(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 1.0) {
    FakeDimension* d = app.add_dimension(type, value, static_cast<FakeGeometry*>(a->application_pointer()),
                                         static_cast<FakeGeometry*>(b->application_pointer()));
    return system->add_d(d, a, b, 0);
  }

  // Raw storage for the handle, which is constructed in place and therefore never passed to
  // delete. Members are initialised in declaration order: the storage comes before the handle, and
  // the handle before the system that reads its manager.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system* system = new ZRV2_idimension_system(handle->manager);
};

TEST_F(ChiralityNodesTest, DistanceAnswersByItsStatus) {
  ZRV2_d_node* d = add_d(ZRV_DISTANCE, add_point(), add_point(2, 0));
  ASSERT_NE(d, nullptr);
  // Without an evaluation the answer is unknown, but the request is kept.
  EXPECT_EQ(system->change_chirality(d, nullptr, nullptr), ZRV_CHIRALITY_UNKNOWN);
  // Requests add up: the same dimension asked a second time gets a second node, and an unknown
  // answer does not prevent that.
  EXPECT_EQ(count_of(system->f_list), 1);
  // An evaluation that left no cache behind cannot tell either.
  d->status = RESOLVED;
  system->evaluation_kind = kEvaluationEvaluate;
  EXPECT_EQ(system->change_chirality(d, nullptr, nullptr), ZRV_CHIRALITY_UNKNOWN);
  EXPECT_EQ(count_of(system->f_list), 2);
  pretend_evaluated();
  struct Case {
    int status;
    int answer;
  } cases[] = {{RESOLVED, ZRV_CHIRALITY_CHANGE},     {PRUNED, ZRV_CHIRALITY_NO_CHANGE},
               {REDUNDANT, ZRV_CHIRALITY_NO_CHANGE}, {BETWEEN_FIXED, ZRV_CHIRALITY_NO_CHANGE},
               {NOT_CHANGED, ZRV_CHIRALITY_CHANGE},  {OVER_DEF, ZRV_CHIRALITY_CHANGE}};
  for (const Case& c : cases) {
    // The answer follows the status at the time of the call, so one dimension can serve for the
    // whole table.
    d->status = c.status;
    EXPECT_EQ(system->change_chirality(d, nullptr, nullptr), c.answer) << c.status;
  }
  // UNRESOLVED answers by the saved status.
  d->status = UNRESOLVED;
  // The same unresolved dimension gives opposite answers as only its saved status changes from
  // resolved to pruned.
  d->saved_status = RESOLVED;
  EXPECT_EQ(system->change_chirality(d, nullptr, nullptr), ZRV_CHIRALITY_CHANGE);
  d->saved_status = PRUNED;
  EXPECT_EQ(system->change_chirality(d, nullptr, nullptr), ZRV_CHIRALITY_NO_CHANGE);
  // The no-change flag wins.
  d->status = RESOLVED;
  // Resolved alone would answer that the chirality changes, as in the table above, so the
  // different answer comes from this flag.
  d->d_flags |= 0x4000u;
  EXPECT_EQ(system->change_chirality(d, nullptr, nullptr), ZRV_CHIRALITY_NO_CHANGE);
}

TEST_F(ChiralityNodesTest, RefusedRequestsMakeNoNode) {
  ZRV2_d_node* d = add_d(ZRV_DISTANCE, add_point(), add_point(2, 0));
  ASSERT_NE(d, nullptr);
  pretend_evaluated();
  d->status = RESOLVED;
  // Status and cache are those that would otherwise give a change, so this flag alone causes the
  // refusal. Unlike the unknown answers in the test before, a refusal leaves the request list
  // empty.
  d->d_flags |= ZRV2_d_node::kHasHelpParameters;
  EXPECT_EQ(system->change_chirality(d, nullptr, nullptr), ZRV_CHIRALITY_NO_CHANGE);
  EXPECT_EQ(system->f_list.head, nullptr);
}

TEST_F(ChiralityNodesTest, CircleRequestNeedsTheCircleAtAnEnd) {
  ZRV2_g_node* c = add_circle();
  ZRV2_g_node* other = add_circle(2.0);
  // The point is 3 from the centre of a circle of radius 1, so the value 2 matches the gap to the
  // circle's edge.
  ZRV2_d_node* d = add_d(ZRV_DISTANCE, add_point(3, 0), c, 2.0);
  ASSERT_NE(d, nullptr);
  pretend_evaluated();
  d->status = RESOLVED;
  EXPECT_EQ(system->change_chirality(d, c, nullptr), ZRV_CHIRALITY_CHANGE);
  // This circle is in the system but is not an end of the dimension, so the answer is no change
  // even though the status would allow one.
  EXPECT_EQ(system->change_chirality(d, other, nullptr), ZRV_CHIRALITY_NO_CHANGE);
  // The right circle does not help once the status rules a change out.
  d->status = BETWEEN_SET_MEMBERS;
  EXPECT_EQ(system->change_chirality(d, c, nullptr), ZRV_CHIRALITY_NO_CHANGE);
}

TEST_F(ChiralityNodesTest, AppliedRequestsFlipTheSideAndAreForgottenWhenFlagged) {
  ZRV2_g_node* c = add_circle();
  ZRV2_d_node* d = add_d(ZRV_DISTANCE, add_point(3, 0), c, 2.0);
  ASSERT_NE(d, nullptr);
  pretend_evaluated();
  d->status = RESOLVED;
  ASSERT_EQ(system->change_chirality(d, c, nullptr), ZRV_CHIRALITY_CHANGE);
  // Only one request was made, so the head is that request.
  auto* request = static_cast<ZRV2_f_node*>(system->f_list.head);
  EXPECT_EQ(zrv2_f_node_target(request), d);
  // Missing dimension data reads as 0 both times, so the comparison below would fail instead of
  // following a null pointer.
  const std::uint32_t before = d->dimension_data_ != nullptr ? d->dimension_data_->flags() : 0;
  request->change_chirality();
  const std::uint32_t after = d->dimension_data_ != nullptr ? d->dimension_data_->flags() : 0;
  EXPECT_NE(before, after);
  // Applying a request flips the dimension's flags but does not mark the request itself. Marking
  // is a separate pass over the system's requests.
  EXPECT_EQ(request->applied, 0);
  system->flag_chirality_requests();
  EXPECT_EQ(request->applied, 1);
  // Erasing goes by the mark, so the flagging pass has to come first. The request pointer must not
  // be used after this call.
  system->erase_flagged_chirality_requests();
  EXPECT_EQ(system->f_list.head, nullptr);
}

}  // namespace
