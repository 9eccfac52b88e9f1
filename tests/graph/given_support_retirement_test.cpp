// The relaxation steps of a dragged point or line take a support constraint out of the model. While
// a numerical group of the system still records that constraint (it is solved again in the compute
// pass), the constraint must outlive the step: it is switched off, both ends inactive, and the
// kit-made list disposes of it. Freed at once, the group would read freed memory; the sanitizers
// catch that the moment the test looks at the constraint again.

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "graph/drag_holds.h"
#include "graph/drag_relaxation.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/numerical_g_node.h"
#include "nodes/graph_walk_fixture.h"
#include "numeric/subdiagram.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

// A numerical group's subdiagram that records exactly one constraint.
class RecordingSubdiagram : public ZRV2_subdiagram {
 public:
  explicit RecordingSubdiagram(ZRV2_d_node* d) : recorded(d) {}
  int contains_d_node(ZRV2_d_node* d) override { return d == recorded ? 1 : 0; }
  ZRV2_d_node* recorded;
};

class GivenSupportRetirementTest : public GraphTest {
 protected:
  GivenSupportRetirementTest() { dimension_system.kit_made_list = &kit; }
  ~GivenSupportRetirementTest() override {
    if (group != nullptr) group->erase();
    while (kit.head != nullptr) static_cast<ZRV2_v_node*>(kit.head)->erase();
  }
  // A dragged node (support mode 3) with a help node tied to it; the tie is answered.
  ZRV2_d_node* hold(ZRV2_g_node* g, int drag_type, int tie_kind) {
    g->geometry_object()->load_from_owner();
    g->make_support_record();
    g->set_drag_type(drag_type);
    g->set_support_mode(3);
    ZRV2_g_node* const help = g->make_support_point(0, 1);
    return help != nullptr ? zrv2_support_constraint_of(help, tie_kind) : nullptr;
  }
  // A numerical group of the system that records `d`.
  void record_in_group(ZRV2_d_node* d) {
    group = new ZRV2_numerical_g_node(new RecordingSubdiagram(d), &dimension_system.resolved_list,
                                      &dimension_system.statistics, ctx());
  }
  // Whether `d` is still a member of the kit-made list.
  bool in_kit(ZRV2_d_node* d) const {
    if (kit.head == nullptr) return false;
    ZRV2_node* n = kit.head;
    do {
      if (n == d) return true;
      n = n->next;
    } while (n != kit.head);
    return false;
  }

  ZRV2_node_list kit;
  ZRV2_numerical_g_node* group = nullptr;
};

// The point step (COINCIDENT tie of a free point) and the line steps (COINCIDENT tie of a general
// and of a translation drag): each takes the tie out; recorded by a numerical group it stays in the
// kit-made list switched off, otherwise it is gone.
TEST_F(GivenSupportRetirementTest, TieRecordedByANumericalGroupIsSwitchedOffNotFreed) {
  struct Case {
    const char* name;
    int kind;
    int drag_type;
    bool recorded;
  };
  const Case cases[] = {
      {"point, recorded", kGKindPoint, ZRV_DT_GENERAL, true},
      {"point, not recorded", kGKindPoint, ZRV_DT_GENERAL, false},
      {"line, recorded", kGKindLine, ZRV_DT_GENERAL, true},
      {"line translation, recorded", kGKindLine, ZRV_DT_TRANSLATION, true},
      {"line translation, not recorded", kGKindLine, ZRV_DT_TRANSLATION, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const g = c.kind == kGKindPoint ? point(2, 3) : line(0, 1);
    ZRV2_d_node* const tie = hold(g, c.drag_type, COINCIDENT);
    ASSERT_NE(tie, nullptr);
    if (c.recorded) record_in_group(tie);
    EXPECT_GT(g->relax_given(c.drag_type, 0, &dimension_system.unknown_list), 0);
    EXPECT_EQ(in_kit(tie), c.recorded);
    if (c.recorded) {
      // Read back only when it must still exist: a freed tie here is a use after free.
      EXPECT_FALSE(tie->first_link()->is_active());
      EXPECT_FALSE(tie->second_link()->is_active());
      group->erase();
      group = nullptr;
    }
  }
}

// The second step of a freed first point: its minimum-distance support (a DISTANCE at the help
// point) goes the same way when a numerical group records it.
TEST_F(GivenSupportRetirementTest, MinimumDistanceRecordedByANumericalGroupIsSwitchedOff) {
  ZRV2_g_node* const p = point(1, 1);
  p->geometry_object()->load_from_owner();
  p->make_support_record();
  p->set_support_mode(3);
  p->fixity = kFixityFixed;
  ASSERT_EQ(p->relax_given(ZRV_DT_GENERAL, 1, &dimension_system.unknown_list), 1);  // freed, minimum distance
  ZRV2_g_node* const help = p->support_partner();
  ASSERT_NE(help, nullptr);
  ZRV2_d_node* const minimum = zrv2_support_constraint_of(help, DISTANCE);
  ASSERT_NE(minimum, nullptr);
  record_in_group(minimum);
  EXPECT_EQ(p->relax_given(ZRV_DT_GENERAL, 1, &dimension_system.unknown_list), 2);
  EXPECT_TRUE(in_kit(minimum));
  EXPECT_FALSE(minimum->first_link()->is_active());
  EXPECT_FALSE(minimum->second_link()->is_active());
  EXPECT_EQ(zrv2_support_constraint_of(help, DISTANCE), nullptr);
}

}  // namespace
