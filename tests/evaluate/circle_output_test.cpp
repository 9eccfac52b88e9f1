// The circle pass of the output step: settled circles report an inversion, the others drop it.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

std::vector<void*> g_inverted;

void record_inverted(void* g) { g_inverted.push_back(g); }

class CircleOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_inverted.clear();
    app.table().circle_inverted = record_inverted;
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  void TearDown() override { ZRV_delete_dimension_system(system); }

  // A circle node placed on the resolved list with the status and the current inversion mark.
  ZRV2_g_node* resolved_circle(zrv_test::FakeGeometry* circle, int status, bool inverted) {
    ZRV2_g_node* const g = system->manager->add_g(circle, 0);
    g->move_to_list(&system->manager->root_system->resolved_list, nullptr);
    g->status = status;
    g->geometry_object()->set_inverted(inverted ? 1 : 0);
    return g;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

// A circle that did not settle goes back to its committed sense: with the committed mark clear the
// inversion a solve gave it goes, with it set the circle stays inverted (no mark is simply cleared).
TEST_F(CircleOutputTest, SettledCirclesReportInversionOthersGoBackToTheCommittedSense) {
  struct Case {
    int status;
    bool inverted;
    bool committed;
    bool reported;
    bool inverted_after;
  };
  const Case cases[] = {
      {WELL_DEF, true, false, true, true},     {UNDER_DEF, true, false, true, true},
      {WELL_DEF, false, false, false, false},  {WELL_DEF, false, true, false, false},
      {RESOLVED, true, false, false, false},   {UNRESOLVED, true, false, false, false},
      {RESOLVED, true, true, false, true},     {OVER_DEF, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status << " inverted " << c.inverted << " committed "
                                    << c.committed);
    g_inverted.clear();
    zrv_test::FakeGeometry* const circle = app.add_circle(0, 0, 2);
    ZRV2_g_node* const g = resolved_circle(circle, c.status, c.inverted);
    g->geometry_object()->set_committed_inversion(c.committed ? 1 : 0);
    system->manager->root_system->output_circles();
    EXPECT_EQ(g_inverted, c.reported ? std::vector<void*>{circle} : std::vector<void*>{});
    EXPECT_EQ(g->geometry_object()->is_inverted(), c.inverted_after);
    EXPECT_EQ(g->geometry_object()->committed_inversion(), c.committed);  // the committed mark is only read
    g->move_to_list(&system->manager->root_system->unresolved_list, nullptr);  // out of the next round
  }
}

// Only circles take part: an inverted mark on another kind stays and reports nothing.
TEST_F(CircleOutputTest, OtherKindsAreLeftAlone) {
  ZRV2_g_node* const point = system->manager->add_g(app.add_point(1, 1), 0);
  point->move_to_list(&system->manager->root_system->resolved_list, nullptr);
  point->status = RESOLVED;
  point->geometry_object()->set_inverted(1);
  system->manager->root_system->output_circles();
  EXPECT_TRUE(g_inverted.empty());
  EXPECT_TRUE(point->geometry_object()->is_inverted());
}

}  // namespace
