/*
 * Checks that a saver takes supported partners back to their positions before the current phase's
 * move and later returns them to the moved ones. The fixture lifts each partner from y = 0 to y =
 * 1, so the y value tells which state is in force. Restoring happens through an explicit call or
 * when the saver's scope ends, and must not apply the move twice.
 */
#include <memory>
#include <vector>

#include "nodes/geometry_node.h"
#include "resolve/support_record.h"
#include "resolve/support_transform_saver.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

// A point node over a kit-made point geometry of its own, outside any list.
class LoosePointNode : public ZRV2_g_node {
 public:
  LoosePointNode(ZRV2_solve_state* state, ZRV2_manager_globals* context, double x) : ZRV2_g_node(nullptr, context) {
    point_ = ZRV2_point::construct_at(ZRV2_vector_2d(x, 0.0), state, context);
    geometry = point_.get();
  }
  // This body runs before point_ and the base class are destroyed, so clearing geometry keeps the
  // base destructor from seeing a pointer to a freed point.
  ~LoosePointNode() override {
    zrv2_free_support_record(this);
    geometry = nullptr;
  }
  ZRV2_vector_2d position() {
    ZRV2_vector_2d p;
    return point_->point_position(p, 1);
  }
  std::unique_ptr<ZRV2_point> point_;
};

class SupportTransformSaverTest : public ResolveFixture {
 protected:
  // n supported partners, each moved up by one unit in the current phase.
  void make_partners(int n) {
    for (int i = 0; i < n; ++i) {
      nodes.push_back(std::make_unique<LoosePointNode>(&state, ctx(), i));
      nodes.back()->make_support_record();
      // The record has to exist first, since setting the mode on a node without one has no effect.
      nodes.back()->set_support_mode(1);
      nodes.back()->point_->translate(ZRV2_vector_2d(0.0, 1.0), 0);
      partners.push(nodes.back().get());
    }
  }

  // nodes owns the partners and the stack holds plain pointers to them. Separate allocation keeps
  // those pointers valid when the vector grows.
  std::vector<std::unique_ptr<LoosePointNode>> nodes;
  ZRV2_stack<ZRV2_g_node> partners;
};

TEST_F(SupportTransformSaverTest, ElevenPartnersAreResetAndPutBackFromTheHeap) {
  make_partners(11);
  {
    ZRV2_support_transform_saver saver(partners, 1);
    EXPECT_EQ(saver.saved.count(), 11u);
    // Eleven records do not fit the inline array, whereas the two in the next test do.
    EXPECT_NE(saver.records, saver.inline_records);
    for (auto& n : nodes) expect_near(n->position(), n->point_->position().x, 0.0);
    EXPECT_EQ(saver.restore(), 11);
    EXPECT_EQ(saver.records, nullptr);
    for (auto& n : nodes) expect_near(n->position(), n->point_->position().x, 1.0);
    // The first restore used up the records, so a second call, and then the destructor, must leave
    // y at 1 and not raise it to 2.
    EXPECT_EQ(saver.restore(), 0);
  }
  for (auto& n : nodes) expect_near(n->position(), n->point_->position().x, 1.0);
}

TEST_F(SupportTransformSaverTest, PartnerListedTwiceIsSavedOnceAndRestoredByTheEnd) {
  make_partners(2);
  partners.push(nodes.front().get());
  {
    ZRV2_support_transform_saver saver(partners, 1);
    EXPECT_EQ(saver.saved.count(), 2u);
    EXPECT_EQ(saver.records, saver.inline_records);
    expect_near(nodes[0]->position(), 0.0, 0.0);
  }
  expect_near(nodes[0]->position(), 0.0, 1.0);
  expect_near(nodes[1]->position(), 1.0, 1.0);
  // Once the saver is gone, no flag may remain taken from the context's pool.
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(SupportTransformSaverTest, WithoutTheResetNothingIsAppliedTwice) {
  make_partners(1);
  {
    // With 0 the partner is still saved but stays at y = 1.
    ZRV2_support_transform_saver saver(partners, 0);
    EXPECT_EQ(saver.saved.count(), 1u);
    expect_near(nodes[0]->position(), 0.0, 1.0);
  }
  expect_near(nodes[0]->position(), 0.0, 1.0);
}

}  // namespace
}  // namespace resolve_test
