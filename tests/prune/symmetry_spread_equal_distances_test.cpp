// Points held by mirrored equal distances are mirror images. A and B are mirrored about the fixed
// axis X, and so are C and D; G is as far from A as A is from B and as far from C as C is from D,
// H the same from B and D. Two equal distances take both freedoms of G, and their images both of
// H's, so H is G's mirror image: the spread adds the symmetry, and the tail releases the two ties
// of the pair that the symmetry repeats. The equal-distance groups then keep fewer members, and
// those left must still tie the group's value to the dimensioned distance. Built through the ZRV_
// interface from moved starts; the tests measure the solved points themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "evaluate/over_definition_pass.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/end_link_walk.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

// Notes, for each watched pair of points, the first rule of the over-definition pass after which no
// equal-distance member between them is left open (duplicate members of one pair count as one tie:
// the tie goes only with the last of them).
class TieWatch : public ZRV2_prune_observer {
 public:
  TieWatch(ZRV2_idimension_system* system, std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs)
      : system_(system), pairs_(std::move(pairs)), seen_(pairs_.size(), false), gone_at_(pairs_.size(), -1) {
    system_->prune_observer = this;
  }
  ~TieWatch() override { system_->prune_observer = nullptr; }
  TieWatch(const TieWatch&) = delete;
  TieWatch& operator=(const TieWatch&) = delete;

  int rule_ran(int position, int answer) override {
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      const bool open = has_open_member(pairs_[i].first, pairs_[i].second);
      if (open) seen_[i] = true;
      if (seen_[i] && !open && gone_at_[i] < 0) gone_at_[i] = position;
    }
    return answer;
  }
  // The rule position after which the tie went; -1 while it stays.
  int gone_at(std::size_t i) const { return gone_at_.at(i); }

 private:
  static bool has_open_member(ZRV2_g_node* a, ZRV2_g_node* b) {
    bool open = false;
    zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->kind != DISTANCE || !zrv2_is_equal_distance_member(d)) return;
      if (d->status == PRUNED || d->status == REDUNDANT) return;
      if (zrv2_walk::far_node(link) == b) open = true;
    });
    return open;
  }

  ZRV2_idimension_system* system_;
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs_;
  std::vector<bool> seen_;
  std::vector<int> gone_at_;
};

double gap(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

struct MirroredCase {
  const char* name;
  double ab;              // |AB|, the distance G keeps from A (and H from B)
  double cd;              // |CD|, the distance G keeps from C (and H from D)
  double gx, gy, hx, hy;  // the drawn G and H, near the solution above the upper pair
};

class MirroredEqualDistancesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<MirroredCase> {
 protected:
  void symmetric(Node a, Node b, Node axis) {
    made.push_back(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node));
    EXPECT_NE(made.back(), nullptr);
  }
  void keep(ZRV2_d_node* d) { made.push_back(d); }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE); }

  std::vector<ZRV2_d_node*> made;
};

TEST_P(MirroredEqualDistancesTest, MirroredPointsSolveWithTheRepeatedTiesReleased) {
  const MirroredCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node low = line(0, 0, 1, 0, true);
  const Node high = line(0, 5, 1, 0, true);
  // Every free point starts off its solution and off its partner's mirror image.
  const Node a = point(-0.5 * c.ab - 0.3, 0.2);
  const Node b = point(0.5 * c.ab - 0.2, -0.3);
  const Node cc = point(-0.5 * c.cd - 0.2, 5.3);
  const Node d = point(0.5 * c.cd + 0.2, 4.6);
  const Node g = point(c.gx, c.gy);
  const Node hh = point(c.hx, c.hy);
  symmetric(a, b, x);
  symmetric(cc, d, x);
  keep(join(ZRV_COINCIDENT, a, low));
  keep(join(ZRV_COINCIDENT, cc, high));
  keep(join(ZRV_DISTANCE, a, b, c.ab));
  keep(join(ZRV_DISTANCE, cc, d, c.cd));
  // |GA| = |AB| = |HB| and |GC| = |CD| = |HD|: one group each, every pair measured once.
  keep(equal(g, a, a, b));
  keep(equal(hh, b, g, a));
  keep(equal(g, cc, cc, d));
  keep(equal(hh, d, g, cc));
  TieWatch watch(
      root(),
      {{g.node, a.node}, {hh.node, b.node}, {g.node, cc.node}, {hh.node, d.node}, {a.node, b.node}, {cc.node, d.node}});
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  // Of each mirrored pair of ties exactly one goes; the members measuring the dimensioned distances
  // stay, or their groups would lose the value the dimensions give.
  EXPECT_TRUE((watch.gone_at(0) < 0) != (watch.gone_at(1) < 0)) << watch.gone_at(0) << " " << watch.gone_at(1);
  EXPECT_TRUE((watch.gone_at(2) < 0) != (watch.gone_at(3) < 0)) << watch.gone_at(2) << " " << watch.gone_at(3);
  EXPECT_EQ(watch.gone_at(4), -1);
  EXPECT_EQ(watch.gone_at(5), -1);
  for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(ZRV_status_d(h, made[i]), D_SOLVED) << "constraint " << i;
  // Measured on the solved points.
  EXPECT_NEAR(a.owner->y, 0.0, kTolerance);
  EXPECT_NEAR(cc.owner->y, 5.0, kTolerance);
  for (const auto& [p, q] : {std::pair{a, b}, {cc, d}, {g, hh}}) {
    EXPECT_NEAR(p.owner->x, -q.owner->x, kTolerance);
    EXPECT_NEAR(p.owner->y, q.owner->y, kTolerance);
  }
  EXPECT_NEAR(gap(a.owner, b.owner), c.ab, kTolerance);
  EXPECT_NEAR(gap(cc.owner, d.owner), c.cd, kTolerance);
  EXPECT_NEAR(gap(g.owner, a.owner), c.ab, kTolerance);
  EXPECT_NEAR(gap(hh.owner, b.owner), c.ab, kTolerance);
  EXPECT_NEAR(gap(g.owner, cc.owner), c.cd, kTolerance);
  EXPECT_NEAR(gap(hh.owner, d.owner), c.cd, kTolerance);
  // G stays on the drawn side: left of the axis, above the upper pair.
  EXPECT_LT(g.owner->x, 0.0);
  EXPECT_GT(g.owner->y, 5.0);
}

// G near (-4.678, 7.971) for |AB| = 8 and |CD| = 4; near (-3.534, 9.892) for 10 and 5.
INSTANTIATE_TEST_SUITE_P(Pairs, MirroredEqualDistancesTest,
                         ::testing::Values(MirroredCase{"eight_and_four", 8.0, 4.0, -4.3, 7.5, 5.0, 8.3},
                                           MirroredCase{"ten_and_five", 10.0, 5.0, -3.9, 9.5, 3.2, 10.3}),
                         [](const ::testing::TestParamInfo<MirroredCase>& info) { return info.param.name; });

}  // namespace
