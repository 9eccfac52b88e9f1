// The right angle in a semicircle, on hand-made node graphs: P and N at the ends of a diameter line
// through the centre, Q on the circle, the chord PQ and a line J through Q at right angles to it. J
// passes through N by the theorem, so J's incidence with N is implied.

#include <gtest/gtest.h>

#include "nodes/d_node_geometry_fixture.h"
#include "prune/circle_rule_set.h"
#include "zrv/zrv_enums.h"

namespace {

class ThalesPointTest : public nodes_test::DNodeGeometryTest {
 protected:
  ~ThalesPointTest() override {
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
  }
  ZRV2_d_node* on(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = kit(a, b, COINCIDENT);
    d->reset_for_evaluation(0);
    return d;
  }
};

TEST_F(ThalesPointTest, LineAtARightAngleToTheChordThroughTheDiameterEndGoes) {
  for (bool right_angle : {false, true}) {
    SCOPED_TRACE(right_angle);
    const int k = right_angle ? 100 : 200;
    ZRV2_g_node* c0 = circle(0, 0, 1);
    ZRV2_g_node* o = point(0, 0);
    ZRV2_g_node* p = point(-1, 0);
    ZRV2_g_node* n = point(1, 0);
    ZRV2_g_node* q = point(0, 1);
    ZRV2_g_node* l1 = line(-1, 0, 1, 0);
    ZRV2_g_node* v = line(-1, 0, 1, 1);
    ZRV2_g_node* j = line(0, 1, 1, -1);
    ZRV2_g_node* const nodes[] = {c0, o, p, n, q, l1, v, j};
    for (int i = 0; i < 8; ++i) nodes[i]->identity_class = k + i;
    c0->location_class = o->location_class = k + 10;
    v->direction_class = k + 20;
    j->direction_class = right_angle ? -(k + 20) : k + 21;
    on(p, l1);
    on(p, c0);
    on(o, l1);
    on(n, l1);
    on(n, c0);
    on(p, v);
    on(q, c0);
    on(q, v);
    on(q, j);
    ZRV2_d_node* j_through_n = on(j, n);
    zrv2_prune_thales_point(p);
    EXPECT_EQ(j_through_n->status == PRUNED, right_angle);
  }
}

}  // namespace
