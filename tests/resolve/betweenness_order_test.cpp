// The betweenness order of two projected triples.

#include <gtest/gtest.h>

#include "foundation/values/vector_2d.h"
#include "resolve/betweenness_order.h"

namespace {

struct OrderCase {
  double a[3];
  double b[3];
  bool same;
};

class BetweennessOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(BetweennessOrderTest, SameGeometryInTheMiddle) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(zrv2_same_betweenness_order_of(c.a, c.b), c.same);
}

INSTANTIATE_TEST_SUITE_P(Cases, BetweennessOrderTest,
                         ::testing::Values(
                             // the second geometry in the middle of both
                             OrderCase{{0, 1, 3}, {10, 12, 13}, true},
                             // reversed order along the other direction: the middle is the same
                             OrderCase{{0, 1, 3}, {13, 12, 10}, true},
                             // the first geometry in the middle of one triple, the second in the other
                             OrderCase{{1, 0, 3}, {10, 12, 13}, false},
                             // the third in the middle of one
                             OrderCase{{0, 3, 1}, {10, 12, 13}, false},
                             // the first in the middle of both
                             OrderCase{{1, 0, 3}, {12, 10, 13}, true},
                             // the continued geometry where the outer one is: the last test fails
                             OrderCase{{0, 1, 0}, {10, 12, 13}, false},
                             // where the shared one is
                             OrderCase{{0, 1, 1}, {10, 12, 13}, false}));

TEST(BetweennessOrderNodes, MissingGeometryAnswersFalse) {
  const ZRV2_vector_2d d(1.0, 0.0);
  EXPECT_FALSE(zrv2_same_betweenness_order(nullptr, nullptr, nullptr, d, nullptr, nullptr, nullptr, d));
}

}  // namespace
