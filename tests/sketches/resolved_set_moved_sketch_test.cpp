// A resolved set placed with the check flag: three coincident points governed by their distances
// from two fixed points are solved through the ZRV_ functions; the set the evaluation left is then
// placed again, as it stands and from moved members.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "support/zrv_sketch.h"

namespace {

using zrv_test::FakeGeometry;

}  // namespace

// A, B and C coincide, A at 6 from F1 (0, 0) and C at 8 from F2 (10, 0). The set the evaluation left
// is placed again with the check flag: with the members where the evaluation put them the transform
// is the identity and the set is not marked; with the members pushed off it is not, and the set marks
// itself modified. Either way it ends UNDER_DEF.
TEST(ResolvedSetMovedSketchTest, PlacementWithTheCheckFlagMarksTheSetWhenItMoves) {
  zrv_test::ZrvSketch s;
  FakeGeometry* const f1 = s.keep(s.app.add_point(0, 0), true);
  FakeGeometry* const f2 = s.keep(s.app.add_point(10, 0), true);
  FakeGeometry* const a = s.keep(s.app.add_point(1, 1), false);
  FakeGeometry* const b = s.keep(s.app.add_point(1.2, 1), false);
  FakeGeometry* const c = s.keep(s.app.add_point(1, 1.3), false);
  s.constrain(ZRV_COINCIDENT, 0, a, b);
  s.constrain(ZRV_COINCIDENT, 0, b, c);
  s.constrain(ZRV_DISTANCE, 6, a, f1);
  s.constrain(ZRV_DISTANCE, 8, c, f2);
  ASSERT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  for (const FakeGeometry* p : {b, c}) {
    EXPECT_NEAR(std::hypot(p->x - a->x, p->y - a->y), 0.0, 1e-9);
  }
  EXPECT_NEAR(std::hypot(a->x, a->y), 6.0, 1e-9);
  EXPECT_NEAR(std::hypot(c->x - 10.0, c->y), 8.0, 1e-9);

  ZRV2_g_node* const members[] = {s.node_of(a), s.node_of(b), s.node_of(c)};
  ZRV2_idimension_system* const system = members[0]->dimension_system();
  ZRV2_g_node* set = nullptr;
  for (ZRV2_node* n = system->resolved_list.head; n != nullptr && set == nullptr;) {
    if (static_cast<ZRV2_g_node*>(n)->is_resolved_set() != 0) set = static_cast<ZRV2_g_node*>(n);
    n = n->next;
    if (n == system->resolved_list.head) break;
  }
  ASSERT_NE(set, nullptr);

  struct Case {
    const char* name;
    bool push_off;
  } cases[] = {{"nothing moved", false}, {"members pushed off", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (ZRV2_g_node* g : members) {
      FakeGeometry* const f = static_cast<FakeGeometry*>(g->application_pointer());
      if (k.push_off) {
        f->x = 2.0;
        f->y = 1.0;
      }
      g->geometry_object()->load_from_owner();
    }
    set->flags &= ~ZRV2_g_node::kModifiedFlag;
    set->set_status(RESOLVED, 0);
    EXPECT_EQ(set->evaluate_constraints(), 1);  // the compute pass's request: check flag set
    EXPECT_EQ(set->status, UNDER_DEF);
    EXPECT_EQ((set->flags & ZRV2_g_node::kModifiedFlag) != 0, k.push_off);
  }
}
