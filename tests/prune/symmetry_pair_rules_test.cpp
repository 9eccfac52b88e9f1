// The symmetry rule's passes on mirrored pairs, driven through the ZRV_ interface from moved starts:
// the implied constraints are found (the rule reports a change and the implied constraint gets its
// status), the sketch solves, and the test measures the solved geometry itself. Near misses change
// nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/over_definition_pass.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
// |cross| of two line directions: 0 when parallel.
double sine(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dy - a->dy * b->dx); }
// |dot| of two line directions: 0 when perpendicular.
double cosine(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dx + a->dy * b->dy); }
// Distance of a point from a line.
double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}

class SymmetryPairSketch : public zrv_test::PruneSketch {
 protected:
  int rule_changes() const {
    const auto it = observer.changes.find(zrv2_loop_position(35));
    return it != observer.changes.end() ? it->second : 0;
  }
  ZRV2_d_node* symmetric(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* nx) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nx);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) observer.watch(d);
    return d;
  }
  // A fixed vertical axis x = 0.
  void fixed_axis() {
    axis = app.add_line(0, 0, 0, 1);
    nx = add(axis, true);
  }

  FakeGeometry* axis = nullptr;
  ZRV2_g_node* nx = nullptr;
};

}  // namespace

// Two mirror images that are also parallel and lie across the axis are one line perpendicular to it.
TEST_F(SymmetryPairSketch, ParallelMirrorLinesAcrossTheAxisBecomeOnePerpendicularLine) {
  fixed_axis();
  FakeGeometry* const a = app.add_line(2, 0.5, 1, 0.1);
  FakeGeometry* const b = app.add_line(-2, 0.8, 1, -0.05);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  ZRV2_d_node* const mirror = symmetric(a, na, b, nb, nx);
  ZRV2_d_node* const parallel = constrain(ZRV_PARALLEL, 0.0, a, na, b, nb);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(rule_changes(), 1);
  EXPECT_EQ(ZRV_status_d(h, mirror), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, parallel), D_SOLVED);
  EXPECT_FALSE(observer.released(parallel));
  EXPECT_LT(cosine(a, axis), 1e-8);
  EXPECT_LT(sine(a, b), 1e-8);
  EXPECT_LT(off_line(b, a), 1e-8);
}

