// A numerical group with a dependence is judged by the dependent end (the geometry the group
// recomputes from what it depends on), not by the geometry it depends on.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nodekinds/queries_fixture.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"

namespace {

class DependenceSuitabilityTest : public queries_test::QueriesTest {
 protected:
  std::unique_ptr<ZRV2_subdiagram> sub = std::make_unique<ZRV2_subdiagram>(nullptr, 0, ctx(), &dimension_system.counts);
};

// A curve through a fixed point depends on that point: the group that moves the curve's other
// points still solves it. Judged by the fixed driver, the curve through three fixed points and a
// fourth sliding on a rail was never solved and its constraints came back over-defined.
TEST_F(DependenceSuitabilityTest, AFixedDriverIsNoReasonToRefuseOnlyAHeldDependentIs) {
  struct Case {
    std::string name;
    int dependent_fixity, driver_fixity;
    int unsuitable;
  };
  const Case cases[] = {
      {"both free", kFixityFree, kFixityFree, 0},          {"fixed driver", kFixityFree, kFixityFixed, 0},
      {"frozen driver", kFixityFree, kFixityFrozen, 0},    {"fixed dependent", kFixityFixed, kFixityFree, 1},
      {"frozen dependent", kFixityFrozen, kFixityFree, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sub->primary_records.clear();
    sub->constraint_records.clear();
    ZRV2_g_node* const dependent = point(0, 0);
    ZRV2_g_node* const driver = point(1, 0);
    dependent->fixity = c.dependent_fixity;
    driver->fixity = c.driver_fixity;
    sub->primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(dependent, 2, 0));
    sub->constraint_records.push_back(
        std::make_unique<ZRV2_subdiagram_c_record>(join(dependent, driver, DEPENDENCE), 1));
    EXPECT_EQ(sub->unsuitable_for_numerical(), c.unsuitable);
  }
}

}  // namespace
