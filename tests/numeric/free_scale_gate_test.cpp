// The free-scale gate of the preparation: a group with two free position freedoms gets a scale row
// unless it is one of the two point-line figures whose size its own constraints already carry (three
// points on a line held at equal distances, or by a midpoint star); anything else, or no free pair,
// decides at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nodekinds/equality_fixture.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace {

class FreeScaleGateTest : public equality_test::EqualityTest {
 protected:
  ~FreeScaleGateTest() override {
    sub.primary_records.clear();
    sub.constraint_records.clear();
  }
  void primary(ZRV2_g_node* g, int freedoms, bool fixed = false) {
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, freedoms, static_cast<int>(sub.primary_records.size()));
    for (int k = 0; k < freedoms; ++k) r->set_fixed(k, fixed ? 2 : 0);
    sub.primary_records.push_back(std::move(r));
  }
  void constraint(ZRV2_v_node* v) { sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, 1)); }

  ZRV2_subdiagram sub{nullptr, 0, ctx(), &dimension_system.counts};
};

TEST_F(FreeScaleGateTest, OnlyThePointLineFiguresWithTheirOwnSizeGoWithoutAScaleRow) {
  struct Case {
    std::string name;
    bool fixed_points;    // no free pair of position freedoms
    bool extra_distance;  // a sixth constraint of another kind
    bool circle;          // the line is a circle
    bool line_secondary;  // four primary records only
    int expected;
  };
  const Case cases[] = {
      {"three points on a line at equal distances", false, false, false, false, 0},
      {"no free pair", true, true, true, false, 0},
      {"a constraint of another kind", false, true, false, false, 1},
      {"a geometry of another kind", false, false, true, false, 1},
      {"four primary records", false, false, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sub.primary_records.clear();
    sub.constraint_records.clear();
    sub.secondary_records.clear();
    ZRV2_g_node* p[3] = {point(0, 0), point(1, 0), point(2, 0)};
    ZRV2_g_node* l = c.circle ? circle(1, 0, 1) : line(0, 0, 1, 0);
    auto* g = group<ZRV2_equal_dist>();
    for (ZRV2_g_node* q : p) primary(q, 2, c.fixed_points);
    if (c.line_secondary) {
      sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(l, 2, 0));
    } else {
      primary(l, c.circle ? 3 : 2, true);
    }
    primary(g, 1, true);
    for (ZRV2_g_node* q : p) constraint(kit(q, l, COINCIDENT));
    constraint(member(g, p[0], p[1]));
    constraint(member(g, p[1], p[2]));
    if (c.extra_distance) constraint(kit(p[0], p[2], DISTANCE));
    EXPECT_EQ(sub.needs_scale_row(), c.expected);
  }
  sub.secondary_records.clear();
}

}  // namespace
