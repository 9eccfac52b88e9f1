// A pattern node tells whether one geometry is another carried by a number of steps: a path of its
// relations joins them and adds up to a step that is the same instance (modulo the instance count of
// a circular pattern). What the tests of patterned curves ask for their defining points.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pattern_model_fixture.h"
#include "sets/pattern_node.h"

namespace {

class PatternCorrespondenceTest : public zrv_test::PatternModelTest {};

}  // namespace

TEST_F(PatternCorrespondenceTest, InstancesCorrespondByTheStepsOfThePathBetweenThem) {
  struct Case {
    const char* name;
    bool circular;
    int count;  // instances per turn of the circular pattern (0 unknown)
    double steps;
    bool expected;
  };
  const Case cases[] = {
      {"linear, two steps along the chain", false, 0, 2.0, true},
      {"linear, one step short", false, 0, 1.0, false},
      {"linear, backwards", false, 0, -2.0, false},
      {"circular of 6, two steps plus a turn", true, 6, 8.0, true},
      {"circular of 6, two steps less a turn", true, 6, -4.0, true},
      {"circular of unknown count, a turn more", true, 0, 8.0, false},
      {"not a number", false, 0, std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern(c.circular);
    const Node a = point(3, 1);
    const Node b = point(5, 1);
    const Node d = point(7, 1);
    const Node alone = point(9, 1);
    instance(a, b, p, 1);
    instance(b, d, p, 1);
    prepare();
    if (c.count != 0) static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node())->set_instance_count(c.count);
    EXPECT_EQ(p->corresponds_under_pattern(a.node, d.node, c.steps) != 0, c.expected);
    EXPECT_EQ(p->corresponds_under_pattern(a.node, alone.node, c.steps), 0);
    EXPECT_EQ(p->corresponds_under_pattern(a.node, nullptr, 2.0), 0);
    erase_all();
  }
}
