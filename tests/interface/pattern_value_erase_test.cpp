// A two-dimensional pattern with value dimensions is taken apart by an evaluation into two linear
// patterns, each driven by an internal value that reads the pattern's own value dimension. When the
// application erases the pattern, one of its value dimensions or a reference, those internal nodes
// must go with it or forget it: the next evaluation in the same system, the enquiries and the
// teardown must never reach an erased node. Every case ends with the system deleted, so the
// sanitizers see the teardown too.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-9;

struct System {
  System() {
    app.enable_dimension_details();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~System() { end(); }
  void end() {
    if (h != nullptr) ZRV_delete_dimension_system(h);
    h = nullptr;
  }
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    if (fixed) ZRV_fix(h, node);
    return node;
  }
  int evaluate(std::vector<ZRV2_g_node*> nodes) {
    return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

// A lattice on two fixed perpendicular lines through the origin with steps 2 and 3: a free source
// and free instances at (1, 0) and (0, 1), started off their places, and a fixed instance at (1, 1)
// at (3, 4). The fixed instance keeps its relation out of the early placement of instances, so the
// evaluation takes the pattern apart into two linear patterns.
struct Lattice {
  explicit Lattice(System& s) {
    first = s.add(s.app.add_line(0.0, 0.0, 1.0, 0.0, "first"), true);
    second = s.add(s.app.add_line(0.0, 0.0, 0.0, 1.0, "second"), true);
    source = s.app.add_point(0.7, 1.4, "p00");
    source_node = s.add(source);
    const struct {
      double x, y;
      int m, n;
      const char* name;
    } starts[] = {{3.3, 0.8, 1, 0, "p10"}, {1.2, 4.4, 0, 1, "p01"}, {3.0, 4.0, 1, 1, "p11"}};
    pattern = ZRV_add_pattern_2d(s.h, nullptr, first, second);
    EXPECT_NE(pattern, nullptr);
    value_1 = ZRV_add_r(s.h, s.app.add_dimension(ZRV_PATTERN_2D_VALUE_1, 2.0, nullptr), pattern);
    value_2 = ZRV_add_r(s.h, s.app.add_dimension(ZRV_PATTERN_2D_VALUE_2, 3.0, nullptr), pattern);
    EXPECT_NE(value_1, nullptr);
    EXPECT_NE(value_2, nullptr);
    for (const auto& start : starts) {
      FakeGeometry* const g = s.app.add_point(start.x, start.y, start.name);
      ZRV2_g_node* const node = s.add(g, start.m == 1 && start.n == 1);
      zrv_test::FakeDimension* const d = s.app.add_dimension(ZRV_PATTERNED_2D, 0.0, source, g);
      d->multiplier2[0] = start.m;
      d->multiplier2[1] = start.n;
      EXPECT_NE(ZRV_add_d3(s.h, d, source_node, node, pattern), nullptr);
      instances.push_back(g);
      instance_nodes.push_back(node);
      lattice.push_back({start.m, start.n});
    }
  }
  std::vector<ZRV2_g_node*> nodes() const {
    std::vector<ZRV2_g_node*> all = {first, second, source_node, pattern};
    all.insert(all.end(), instance_nodes.begin(), instance_nodes.end());
    return all;
  }
  // Every instance sits at the source moved by its lattice steps.
  void expect_in_place(double step_1, double step_2) const {
    EXPECT_NEAR(source->x, 3.0 - step_1, kTolerance);
    EXPECT_NEAR(source->y, 4.0 - step_2, kTolerance);
    for (std::size_t i = 0; i < instances.size(); ++i) {
      EXPECT_NEAR(instances[i]->x, source->x + lattice[i].first * step_1, kTolerance) << instances[i]->name;
      EXPECT_NEAR(instances[i]->y, source->y + lattice[i].second * step_2, kTolerance) << instances[i]->name;
    }
  }

  ZRV2_g_node* first = nullptr;
  ZRV2_g_node* second = nullptr;
  FakeGeometry* source = nullptr;
  ZRV2_g_node* source_node = nullptr;
  ZRV2_g_node* pattern = nullptr;
  ZRV2_r_node* value_1 = nullptr;
  ZRV2_r_node* value_2 = nullptr;
  std::vector<FakeGeometry*> instances;
  std::vector<ZRV2_g_node*> instance_nodes;
  std::vector<std::pair<int, int>> lattice;
};

// A small sketch that solves by itself: a free point held at distance 5 from a fixed point.
void expect_fresh_sketch_solves(System& s) {
  FakeGeometry* const a = s.app.add_point(0.0, 0.0, "a");
  FakeGeometry* const b = s.app.add_point(4.0, 1.0, "b");
  ZRV2_g_node* const na = s.add(a, true);
  ZRV2_g_node* const nb = s.add(b);
  ASSERT_NE(ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 5.0, a, b), na, nb), nullptr);
  EXPECT_EQ(s.evaluate({na, nb}), ZRV_FULL_EVAL);
  EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 5.0, kTolerance);
}

}  // namespace

// After an evaluation the application erases the geometry, the pattern among it, and builds a new
// sketch in the same system: that evaluation solves and never reads the erased value dimensions.
TEST(PatternValueEraseTest, ErasingEvaluatedPatternLeavesNothingReadingItsValues) {
  enum Order { kAsAdded, kPatternFirst, kReferencesOnly };
  const struct {
    const char* name;
    Order order;
  } cases[] = {{"everything, references first", kAsAdded},
               {"everything, pattern first", kPatternFirst},
               {"only the references; the pattern stays without them", kReferencesOnly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    System s;
    Lattice l(s);
    ASSERT_EQ(s.evaluate(l.nodes()), ZRV_FULL_EVAL);
    std::vector<ZRV2_g_node*> doomed = l.nodes();
    if (c.order == kPatternFirst) std::swap(doomed[0], doomed[3]);
    if (c.order == kReferencesOnly) doomed.resize(2);
    for (ZRV2_g_node* g : doomed) ZRV_erase_g(s.h, g);
    expect_fresh_sketch_solves(s);
    s.end();
  }
}

// The application erases one value dimension after an evaluation: the next evaluation of the same
// pattern still solves, the lattice keeps the step of the value dimension that is left.
TEST(PatternValueEraseTest, ErasingOneValueDimensionKeepsThePatternSolving) {
  for (const bool erase_first : {true, false}) {
    SCOPED_TRACE(erase_first ? "first value erased" : "second value erased");
    System s;
    Lattice l(s);
    ASSERT_EQ(s.evaluate(l.nodes()), ZRV_FULL_EVAL);
    ZRV_erase_r(s.h, erase_first ? l.value_1 : l.value_2);
    // Move the free geometry off its places again, then solve.
    for (FakeGeometry* g : {l.source, l.instances[0], l.instances[1]}) {
      g->x += 0.3;
      g->y -= 0.2;
    }
    s.evaluate(l.nodes());
    double v1 = 0.0, v2 = 0.0;
    ZRV_pattern_2d_value(s.h, l.pattern, &v1, &v2);
    if (erase_first) {
      EXPECT_NEAR(v2, 3.0, kTolerance);
    } else {
      EXPECT_NEAR(v1, 2.0, kTolerance);
    }
    l.expect_in_place(v1, v2);
    expect_fresh_sketch_solves(s);
    s.end();
  }
}

// The linear patterns an evaluation makes for the pattern belong to that evaluation: the
// application's lists never show them, and evaluating again does not pile up more of them or of
// the values that drive them.
TEST(PatternValueEraseTest, RepeatedEvaluationsLeaveOnlyTheApplicationsNodes) {
  System s;
  Lattice l(s);
  const std::vector<ZRV2_g_node*> nodes = l.nodes();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(s.evaluate(nodes), ZRV_FULL_EVAL);
    l.expect_in_place(2.0, 3.0);
    double v1 = 0.0, v2 = 0.0;
    ZRV_pattern_2d_value(s.h, l.pattern, &v1, &v2);
    EXPECT_NEAR(v1, 2.0, kTolerance);
    EXPECT_NEAR(v2, 3.0, kTolerance);
    EXPECT_EQ(ZRV_list_g_nodes(s.h, 0, nullptr, nullptr), static_cast<int>(nodes.size()));
    l.source->x += 0.25;  // a new start for the next round
  }
  // Erasing a value dimension drops the evaluation and what it made: one value is left.
  ZRV_erase_r(s.h, l.value_2);
  EXPECT_EQ(ZRV_list_r_nodes(s.h, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(ZRV_list_g_nodes(s.h, 0, nullptr, nullptr), static_cast<int>(nodes.size()));
}

// A pattern without value dimensions takes its steps from distances between its instances: the
// evaluation turns those distances into values of the pattern. Erasing such a distance, or an
// instance with its distance, after an evaluation leaves no value reading it: the next evaluation
// and the teardown never reach the erased distance.
TEST(PatternValueEraseTest, ErasingADistanceThatGaveAStepLeavesNothingReadingIt) {
  enum What { kFirstDistance, kSecondDistance, kBothDistances, kInstance };
  const struct {
    const char* name;
    What what;
  } cases[] = {{"first distance", kFirstDistance},
               {"second distance", kSecondDistance},
               {"both distances", kBothDistances},
               {"instance with its distance", kInstance}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    System s;
    ZRV2_g_node* const first = s.add(s.app.add_line(0.0, 0.0, 1.0, 0.0, "first"), true);
    ZRV2_g_node* const second = s.add(s.app.add_line(0.0, 0.0, 0.0, 1.0, "second"), true);
    FakeGeometry* const p00 = s.app.add_point(1.0, 1.0, "p00");
    FakeGeometry* const p10 = s.app.add_point(3.4, 0.7, "p10");
    FakeGeometry* const p01 = s.app.add_point(1.3, 4.2, "p01");
    ZRV2_g_node* const n00 = s.add(p00, true);
    ZRV2_g_node* const n10 = s.add(p10);
    ZRV2_g_node* const n01 = s.add(p01);
    ZRV2_g_node* const pattern = ZRV_add_pattern_2d(s.h, nullptr, first, second);
    ASSERT_NE(pattern, nullptr);
    const struct {
      FakeGeometry* g;
      ZRV2_g_node* n;
      int m, n_;
    } members[] = {{p10, n10, 1, 0}, {p01, n01, 0, 1}};
    for (const auto& m : members) {
      zrv_test::FakeDimension* const d = s.app.add_dimension(ZRV_PATTERNED_2D, 0.0, p00, m.g);
      d->multiplier2[0] = m.m;
      d->multiplier2[1] = m.n_;
      ASSERT_NE(ZRV_add_d3(s.h, d, n00, m.n, pattern), nullptr);
    }
    ZRV2_d_node* const d1 = ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 2.0, p00, p10), n00, n10);
    ZRV2_d_node* const d2 = ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 3.0, p00, p01), n00, n01);
    ASSERT_TRUE(d1 != nullptr && d2 != nullptr);
    const std::vector<ZRV2_g_node*> nodes = {first, second, n00, n10, n01, pattern};
    ASSERT_EQ(s.evaluate(nodes), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(p10->x - p00->x, p10->y - p00->y), 2.0, kTolerance);
    EXPECT_NEAR(std::hypot(p01->x - p00->x, p01->y - p00->y), 3.0, kTolerance);

    if (c.what == kFirstDistance || c.what == kBothDistances) ZRV_erase_d(s.h, d1);
    if (c.what == kSecondDistance || c.what == kBothDistances) ZRV_erase_d(s.h, d2);
    if (c.what == kInstance) ZRV_erase_g(s.h, n10);
    // The next evaluation of what is left, and of a new sketch, runs without reaching the erased
    // distance.
    s.evaluate(c.what == kInstance ? std::vector<ZRV2_g_node*>{first, second, n00, n01, pattern} : nodes);
    expect_fresh_sketch_solves(s);
    s.end();
  }
}
