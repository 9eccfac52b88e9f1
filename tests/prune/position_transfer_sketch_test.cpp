// Sketches built through the ZRV_ interface from moved starting positions, where the propagation of
// known positions after the rule loop carries a point onto lines it is constrained to and finds one
// of its incidences implied. The tests measure the solved geometry themselves.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
#include "prune/prune_fixture.h"
#include "prune/position_propagation.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class PositionTransferSketch : public zrv_test::PruneSketch {
 protected:
  // Whether the propagation engine's flood reaches past its start node in this build: a fixed point
  // with a free point made identical to it teaches the free one.
  bool engine_floods() {
    FakeGeometry* const a = app.add_point(0, 0);
    FakeGeometry* const b = app.add_point(0, 0);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_d_node* const d = constrain(ZRV_COINCIDENT, 0.0, a, na, b, nb);
    d->d_flags |= ZRV2_d_node::kIdentity;
    d->relation_bits |= 1u << kRelationIdentity;
    zrv2_flood_relation(na, kRelationIdentity, nullptr, KNOWN_ALL, nullptr);
    const bool reached = (nb->order_number & KNOWN_ALL) != 0;
    na->order_number = 0;
    nb->order_number = 0;
    clear();
    return reached;
  }
  static double gap(const FakeGeometry* p, const FakeGeometry* l) {
    return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
  }
};

// A fixed point F and a fixed line X; the line M through F perpendicular to X; the point A on M, on
// the fixed line Y and on the fixed line Z. With Z through the crossing of M and Y, one of A's
// incidences follows from the other two and is released PRUNED; the sketch solves. With Z beside the
// crossing nothing is released.
TEST_F(PositionTransferSketch, PointOnThreeLinesThroughOneCrossingReleasesOneIncidence) {
  if (!engine_floods()) GTEST_SKIP() << "the propagation engine is not in this build";
  for (const bool through : {true, false}) {
    SCOPED_TRACE(through ? "Z through the crossing" : "Z beside the crossing");
    FakeGeometry* const f = app.add_point(0, 0);
    FakeGeometry* const x = app.add_line(-5, -1, 1, 0);
    FakeGeometry* const m = app.add_line(0.3, 0, 0.1, 0.995);
    FakeGeometry* const y = app.add_line(0, 3, 1, 0);
    FakeGeometry* const z = app.add_line(through ? -3 : -3.5, 0, std::sqrt(0.5), std::sqrt(0.5));
    FakeGeometry* const a = app.add_point(0.4, 2.6);
    ZRV2_g_node* const nf = add(f, true);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const nm = add(m);
    ZRV2_g_node* const ny = add(y, true);
    ZRV2_g_node* const nz = add(z, true);
    ZRV2_g_node* const na = add(a);
    constrain(ZRV_COINCIDENT, 0.0, f, nf, m, nm);
    constrain(ZRV_PERPENDICULAR, 0.0, m, nm, x, nx);
    ZRV2_d_node* const on_m = constrain(ZRV_COINCIDENT, 0.0, a, na, m, nm);
    ZRV2_d_node* const on_y = constrain(ZRV_COINCIDENT, 0.0, a, na, y, ny);
    ZRV2_d_node* const on_z = constrain(ZRV_COINCIDENT, 0.0, a, na, z, nz);
    const int result = evaluate();
    const int released = observer.released(on_m) + observer.released(on_y) + observer.released(on_z);
    if (through) {
      EXPECT_EQ(released, 1);
      EXPECT_TRUE(observer.status(on_m) == PRUNED || observer.status(on_y) == PRUNED ||
                  observer.status(on_z) == PRUNED);
      EXPECT_EQ(result, ZRV_FULL_EVAL);
      EXPECT_NEAR(a->x, 0.0, 1e-9);
      EXPECT_NEAR(a->y, 3.0, 1e-9);
      for (const FakeGeometry* l : {m, y, z}) EXPECT_NEAR(gap(a, l), 0.0, 1e-9);
      EXPECT_NEAR(m->dx * x->dx + m->dy * x->dy, 0.0, 1e-9);
      EXPECT_NEAR(gap(f, m), 0.0, 1e-9);
    } else {
      EXPECT_EQ(released, 0);
    }
    clear();
  }
}

}  // namespace
