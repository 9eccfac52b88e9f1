// Tangency cycles through shared positions: two rings of concentric circles at the corners of a
// square, each ring closed by tangencies between neighbours. Going round an even cycle of
// tangencies the last one follows from the others, so the pass releases exactly one tangency (at a
// circle end) and the model still solves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "evaluate/over_definition_pass.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "prune/coincident_position_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class CoincidentPositionTest : public zrv_test::PruneSketch {
 protected:
  // Circles of radius `outer[i]` and `inner[i]` concentric at corners[i]; neighbours tangent in
  // both rings (the last corner to the first). The first outer circle is fixed.
  void build(const std::vector<std::pair<double, double>>& corners, const std::vector<double>& outer,
             const std::vector<double>& inner) {
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
      // Drawn away from their places.
      const double jx = 0.3 * static_cast<double>(i % 2), jy = -0.2 * static_cast<double>(i % 3);
      xs.push_back(app.add_circle(corners[i].first + (i == 0 ? 0.0 : jx), corners[i].second + (i == 0 ? 0.0 : jy),
                                  outer[i] + (i == 0 ? 0.0 : 0.4)));
      ys.push_back(app.add_circle(corners[i].first - jy, corners[i].second + jx, inner[i] - 0.3));
      nxs.push_back(add(xs.back(), i == 0));
      nys.push_back(add(ys.back()));
      concentric.push_back(constrain(ZRV_CONCENTRIC, 0.0, xs[i], nxs[i], ys[i], nys[i]));
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      outer_tangents.push_back(constrain(ZRV_TANGENT, 0.0, xs[i], nxs[i], xs[j], nxs[j]));
      inner_tangents.push_back(constrain(ZRV_TANGENT, 0.0, ys[i], nys[i], ys[j], nys[j]));
    }
    // The outer radii are given; the inner ones follow from the tangencies.
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, outer[i], xs[i]), nxs[i]), nullptr);
  }
  int released(const std::vector<ZRV2_d_node*>& ds) const {
    int k = 0;
    for (ZRV2_d_node* d : ds) k += observer.released(d) ? 1 : 0;
    return k;
  }
  // Every tangency holds: the centre distance is the sum or the difference of the radii.
  void expect_tangencies_hold(const std::vector<FakeGeometry*>& ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const FakeGeometry* a = ring[i];
      const FakeGeometry* b = ring[(i + 1) % ring.size()];
      const double d = std::hypot(a->x - b->x, a->y - b->y);
      const double gap =
          std::min(std::fabs(d - (a->radius + b->radius)), std::fabs(d - std::fabs(a->radius - b->radius)));
      EXPECT_NEAR(gap, 0.0, 1e-7) << "circles " << i << " and " << (i + 1) % ring.size();
    }
  }

  std::vector<FakeGeometry*> xs, ys;
  std::vector<ZRV2_g_node*> nxs, nys;
  std::vector<ZRV2_d_node*> concentric, outer_tangents, inner_tangents;
};

}  // namespace

// Places ordered by x, then by y, each within the first record's tolerance.
TEST(PositionOrderTest, ByXThenYWithinTheTolerance) {
  struct Case {
    zrv2_position_entry a, b;
    int expected;
  };
  const Case cases[] = {
      {{1, 0.0, 5.0, 1e-4}, {2, 1.0, 0.0, 1e-4}, -1},      {{1, 1.0, 0.0, 1e-4}, {2, 0.0, 5.0, 1e-4}, 1},
      {{1, 1.0, 0.0, 1e-4}, {2, 1.00005, -3.0, 1e-4}, 1},  // x within the tolerance: y decides
      {{1, 1.0, -3.0, 1e-4}, {2, 1.00005, 0.0, 1e-4}, -1}, {{1, 1.0, 2.0, 1e-4}, {2, 1.00005, 2.00005, 1e-4}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zrv2_position_order(&c.a, &c.b), c.expected);
}

// Four places: both rings are even cycles. One tangency of the cycle goes (PRUNED) and every
// tangency still holds after the solve.
TEST_F(CoincidentPositionTest, EvenRingOfTangentConcentricPairsReleasesOneTangency) {
  build({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {10, 10, 10, 10}, {5, 15, 5, 15});
  evaluate();
  EXPECT_EQ(released(outer_tangents) + released(inner_tangents), 1);
  EXPECT_EQ(released(concentric), 0);
  for (ZRV2_d_node* d : outer_tangents) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  for (ZRV2_d_node* d : inner_tangents) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  expect_tangencies_hold(xs);
  expect_tangencies_hold(ys);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    EXPECT_NEAR(xs[i]->x, ys[i]->x, 1e-7);
    EXPECT_NEAR(xs[i]->y, ys[i]->y, 1e-7);
  }
}

namespace {

// Spends the whole recursion budget just before the coincident-position rule (T24) and gives it
// back after it, noting what the rule left. The budget is that of the system running the pass (a
// part system of the model, found through a constraint of the sketch).
class SpentBudgetObserver : public zrv_test::PassObserver {
 public:
  explicit SpentBudgetObserver(ZRV2_d_node* probe) : probe_(probe) {}
  int rule_ran(int position, int answer) override {
    const int out = zrv_test::PassObserver::rule_ran(position, answer);
    if (position == zrv2_tail_position(23)) {
      system_ = probe_->dimension_system();
      if (system_ == nullptr) return out;
      saved_ = system_->recursion_budget;
      system_->recursion_budget = -1;
      system_->recursion_overflow = 0;
    } else if (position == zrv2_tail_position(24) && system_ != nullptr) {
      ran = true;
      answer_at_rule = answer;
      budget_after = system_->recursion_budget;
      overflow_after = system_->recursion_overflow;
      for (const auto& entry : statuses) released_by_then += released(entry.first) ? 1 : 0;
      system_->recursion_budget = saved_;
      system_->recursion_overflow = 0;
    }
    return out;
  }
  bool ran = false;
  int answer_at_rule = -1;
  std::int32_t budget_after = 0;
  std::int32_t overflow_after = 0;
  int released_by_then = 0;  // watched constraints released when the rule had run

 private:
  ZRV2_d_node* probe_;
  ZRV2_idimension_system* system_ = nullptr;
  std::int32_t saved_ = 0;
};

}  // namespace

// With the recursion budget spent the chain search opens no level: it ends at once, notes the
// overflow, releases nothing and leaves the budget as it found it.
TEST_F(CoincidentPositionTest, ChainSearchStopsWhenTheBudgetIsSpent) {
  build({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {10, 10, 10, 10}, {5, 15, 5, 15});
  SpentBudgetObserver spent(outer_tangents.front());
  h->manager->root_system->prune_observer = &spent;
  for (ZRV2_d_node* d : outer_tangents) spent.watch(d);
  for (ZRV2_d_node* d : inner_tangents) spent.watch(d);
  evaluate();
  h->manager->root_system->prune_observer = nullptr;
  ASSERT_TRUE(spent.ran);
  EXPECT_EQ(spent.answer_at_rule, 0);
  EXPECT_EQ(spent.budget_after, -1);
  EXPECT_EQ(spent.overflow_after, 1);
  EXPECT_EQ(spent.released_by_then, 0);
}

namespace {

// Notes, at the coincident-position rule (T24), its answer and the status of each watched
// constraint as the rule left it.
class TailRuleObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    const int out = zrv_test::PassObserver::rule_ran(position, answer);
    if (position == zrv2_tail_position(23) && !ran)
      for (ZRV2_d_node* d : protect) d->d_flags |= ZRV2_d_node::kHeld;
    if (position == zrv2_tail_position(24) && !ran) {
      ran = true;
      answer_at_rule = answer;
      for (const auto& entry : statuses) after_rule[entry.first] = entry.first->status;
      for (ZRV2_d_node* d : protect)
        ends_active_after_rule = ends_active_after_rule && d->first_link()->is_active() && d->second_link()->is_active();
    }
    return out;
  }
  bool ran = false;
  int answer_at_rule = -1;
  std::map<ZRV2_d_node*, int> after_rule;
  std::vector<ZRV2_d_node*> protect;  // made protected just before the rule
  bool ends_active_after_rule = true;  // of every protected constraint
};

}  // namespace

// The tangency the rule picks in the square of rings (the first inner one) goes PRUNED; made
// protected just before the rule, it is only set aside while the rule runs: the rule still counts
// it, and it leaves the rule UNRESOLVED with both ends active again, with no other tangency taken
// in its place. (A protected constraint that merely refused the release would count nothing.)
TEST_F(CoincidentPositionTest, ProtectedChoiceIsSetAsideAndRestored) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "protected" : "free");
    build({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {10, 10, 10, 10}, {5, 15, 5, 15});
    TailRuleObserver tail;
    h->manager->root_system->prune_observer = &tail;
    std::vector<ZRV2_d_node*> all = outer_tangents;
    all.insert(all.end(), inner_tangents.begin(), inner_tangents.end());
    for (ZRV2_d_node* d : all) tail.watch(d);
    ZRV2_d_node* const chosen = inner_tangents.front();
    if (held) tail.protect = {chosen};
    evaluate();
    h->manager->root_system->prune_observer = nullptr;
    ASSERT_TRUE(tail.ran);
    EXPECT_EQ(tail.answer_at_rule, 1);
    for (ZRV2_d_node* d : all)
      if (d != chosen) {
        EXPECT_EQ(tail.after_rule[d], UNRESOLVED);
      }
    EXPECT_EQ(tail.after_rule[chosen], held ? UNRESOLVED : PRUNED);
    EXPECT_TRUE(tail.ends_active_after_rule);
    clear();
    xs.clear();
    ys.clear();
    nxs.clear();
    nys.clear();
    concentric.clear();
    outer_tangents.clear();
    inner_tangents.clear();
  }
}
