// A free line through two fixed points is as good as fixed: when the system has a fixed vertical
// line, the free line gets an implied PARALLEL to it when the points lie one above the other, and an
// implied PERPENDICULAR when they lie side by side. Points too close to give a direction, or a
// system whose fixed lines are not vertical, give nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kAlignedLineRule = 29;

// Notes, when the rule has run, the kind of a PARALLEL or PERPENDICULAR at the free line (the model
// gives it none of its own).
class AlignmentObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (position == kAlignedLineRule && free_line != nullptr)
      zrv2_walk::for_active_links(free_line->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        // The far end is the fixed line's stand-in in the evaluated system, not the host's node.
        if (d != nullptr && (d->kind == PARALLEL || d->kind == PERPENDICULAR)) added = d->kind;
      });
    return zrv_test::PassObserver::rule_ran(position, answer);
  }
  ZRV2_g_node* free_line = nullptr;
  int added = -1;
};

class AlignedLineRulesTest : public zrv_test::PruneSketch {
 protected:
  ~AlignedLineRulesTest() override {
    if (h != nullptr) h->manager->root_system->prune_observer = nullptr;
  }
  AlignmentObserver alignment;
};

}  // namespace

TEST_F(AlignedLineRulesTest, LineThroughTwoFixedPointsIsAlignedWithAFixedVerticalLine) {
  struct Case {
    const char* name;
    double fixed_dx, fixed_dy;  // direction of the fixed line
    double x1, y1, x2, y2;      // the two fixed points
    int added;                  // PARALLEL, PERPENDICULAR or -1
  };
  const Case cases[] = {
      {"one above the other", 0, 1, 3, 1, 3, 6, PARALLEL},
      {"side by side", 0, 1, 1, 2, 6, 2, PERPENDICULAR},
      {"closer than the resolution", 0, 1, 3, 1, 3, 1 + 5e-9, -1},
      {"no vertical fixed line", 1, 1, 3, 1, 3, 6, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zrv_test::FakeGeometry* const r = app.add_line(-4, 0, c.fixed_dx, c.fixed_dy);
    zrv_test::FakeGeometry* const p1 = app.add_point(c.x1, c.y1);
    zrv_test::FakeGeometry* const p2 = app.add_point(c.x2, c.y2);
    zrv_test::FakeGeometry* const n = app.add_line(c.x1 + 0.5, c.y1 - 0.3, c.x2 - c.x1 + 0.4, c.y2 - c.y1 + 0.3);
    ZRV2_g_node* const nr = add(r, true);
    ZRV2_g_node* const np1 = add(p1, true);
    ZRV2_g_node* const np2 = add(p2, true);
    ZRV2_g_node* const nn = add(n);
    constrain(ZRV_COINCIDENT, 0.0, p1, np1, n, nn);
    constrain(ZRV_COINCIDENT, 0.0, p2, np2, n, nn);
    // A point of the free line at a distance from the fixed line puts both into one system.
    zrv_test::FakeGeometry* const q = app.add_point(c.x1 + 0.3, c.y1 + 0.2);
    ZRV2_g_node* const nq = add(q);
    constrain(ZRV_COINCIDENT, 0.0, q, nq, n, nn);
    constrain(ZRV_DISTANCE, 7.0, q, nq, r, nr);
    alignment = AlignmentObserver();
    alignment.free_line = nn;
    h->manager->root_system->prune_observer = &alignment;
    evaluate();
    EXPECT_EQ(alignment.changes[kAlignedLineRule] >= 1, c.added != -1);
    EXPECT_EQ(alignment.added, c.added);
    for (const zrv_test::FakeGeometry* p : {p1, p2}) {
      const double off = ((p->x - n->x) * n->dy - (p->y - n->y) * n->dx) / std::hypot(n->dx, n->dy);
      EXPECT_NEAR(off, 0.0, 2e-8);  // the linear resolution
    }
    clear();
  }
}
