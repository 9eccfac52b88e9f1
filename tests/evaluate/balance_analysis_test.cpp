// The constraint balance runs the same analysis set-up as an evaluation: equal-distance constraints
// become equality groups, and a group of k members states k - 1 equations (its common length is
// the one value the members share), whatever way the equalities were written.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "interface/dimension_system.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class BalanceAnalysisTest : public ::testing::Test {
 protected:
  BalanceAnalysisTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~BalanceAnalysisTest() override { ZRV_delete_dimension_system(h); }

  // Segment i: two free points.
  void segments(int n) {
    for (int i = 0; i < n; ++i) {
      ends.push_back(ZRV_add_g(h, app.add_point(0, 3.0 * i)));
      ends.push_back(ZRV_add_g(h, app.add_point(2.0 + i, 3.0 * i + 1.0)));
    }
  }
  void equal(int i, int j) {
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), ends[2 * i], ends[2 * i + 1],
                         ends[2 * j], ends[2 * j + 1]),
              nullptr);
  }
  void length(int i, double value) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, value, nullptr, nullptr), ends[2 * i], ends[2 * i + 1]),
              nullptr);
  }
  struct Figures {
    int result, freedoms, constraints;
  };
  Figures balance() {
    Figures f{0, -1, -1};
    int total = -1;
    f.result = ZRV_constraint_balance(h, &f.freedoms, &f.constraints, &total);
    return f;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> ends;
};

}  // namespace

TEST_F(BalanceAnalysisTest, AnEqualityGroupStatesOneEquationFewerThanItHasMembers) {
  struct Case {
    const char* name;
    int segments;
    std::vector<std::pair<int, int>> equalities;
    std::vector<int> dimensioned;  // segments with a length of their own
    int constraints;
  };
  const Case cases[] = {
      {"one pair", 2, {{0, 1}}, {}, 1},
      {"a chain of three", 3, {{0, 1}, {1, 2}}, {}, 2},
      {"the chain closed", 3, {{0, 1}, {1, 2}, {0, 2}}, {}, 2},  // the third equality is implied
      {"one pair written twice", 2, {{0, 1}, {1, 0}}, {}, 1},
      {"a dimensioned member", 2, {{0, 1}}, {0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    segments(c.segments);
    for (const auto& [i, j] : c.equalities) equal(i, j);
    for (const int i : c.dimensioned) length(i, 4.0);
    const Figures f = balance();
    EXPECT_EQ(f.result, ZRV_CONSBAL_SUCCEEDED);
    EXPECT_EQ(f.freedoms, 4 * c.segments);
    EXPECT_EQ(f.constraints, c.constraints);
    // Asked again after the model changed back and forth, the analysis gives the same figures:
    // the groups of the first analysis do not pile up.
    ZRV2_g_node* const extra = ZRV_add_g(h, app.add_point(9, 9));
    ZRV_erase_g(h, extra);
    const Figures again = balance();
    EXPECT_EQ(again.freedoms, f.freedoms);
    EXPECT_EQ(again.constraints, f.constraints);
    for (ZRV2_g_node* g : ends) ZRV_erase_g(h, g);
  }
}
