// A resolved set placed with the check flag: three coincident points governed by their distances
// from two fixed points are solved through the ZRV_ functions; the set the evaluation left is then
// placed again, as it stands and from moved members.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "support/zrv_sketch.h"

namespace {

using zrv_test::FakeGeometry;

// A, B and C coincide, A at 6 from F1 (0, 0) and C at 8 from F2 (10, 0), solved through the ZRV_
// functions; the resolved set the evaluation left holds the three points.
struct CoincidentTriple {
  zrv_test::ZrvSketch s;
  FakeGeometry* a = nullptr;
  FakeGeometry* b = nullptr;
  FakeGeometry* c = nullptr;
  ZRV2_g_node* set = nullptr;

  void build() {
    FakeGeometry* const f1 = s.keep(s.app.add_point(0, 0), true);
    FakeGeometry* const f2 = s.keep(s.app.add_point(10, 0), true);
    a = s.keep(s.app.add_point(1, 1), false);
    b = s.keep(s.app.add_point(1.2, 1), false);
    c = s.keep(s.app.add_point(1, 1.3), false);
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
    ZRV2_idimension_system* const system = s.node_of(a)->dimension_system();
    for (ZRV2_node* n = system->resolved_list.head; n != nullptr && set == nullptr;) {
      if (static_cast<ZRV2_g_node*>(n)->is_resolved_set() != 0) set = static_cast<ZRV2_g_node*>(n);
      n = n->next;
      if (n == system->resolved_list.head) break;
    }
    ASSERT_NE(set, nullptr);
  }

  // Reloads every member from the application, pushed off the solution first when asked, clears the
  // modified marks of the set and its members and puts the set back to RESOLVED.
  void reset(bool push_off) {
    for (FakeGeometry* f : {a, b, c}) {
      ZRV2_g_node* const g = s.node_of(f);
      if (push_off) {
        f->x = 2.0;
        f->y = 1.0;
      }
      g->geometry_object()->load_from_owner();
      g->flags &= ~ZRV2_g_node::kModifiedFlag;
    }
    set->flags &= ~ZRV2_g_node::kModifiedFlag;
    set->set_status(RESOLVED, 0);
  }

  bool marked(FakeGeometry* f) { return (s.node_of(f)->flags & ZRV2_g_node::kModifiedFlag) != 0; }
};

}  // namespace

// The set placed again with the check flag: with the members where the evaluation put them the
// transform is the identity and the set is not marked; with the members pushed off it is not, and the
// set marks itself modified. Either way it ends UNDER_DEF.
TEST(ResolvedSetMovedSketchTest, PlacementWithTheCheckFlagMarksTheSetWhenItMoves) {
  CoincidentTriple t;
  ASSERT_NO_FATAL_FAILURE(t.build());
  struct Case {
    const char* name;
    bool push_off;
  } cases[] = {{"nothing moved", false}, {"members pushed off", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    t.reset(k.push_off);
    EXPECT_EQ(t.set->evaluate_constraints(), 1);  // the compute pass's request: check flag set
    EXPECT_EQ(t.set->status, UNDER_DEF);
    EXPECT_EQ((t.set->flags & ZRV2_g_node::kModifiedFlag) != 0, k.push_off);
  }
}

// A set that moves under the check flag marks each member whose geometry carries the reset flag and
// that has an open coincidence (active at its own end) with a member whose geometry does not. B, taken
// into the set through the coincidences from A and C, keeps both closed at its end and is never
// marked; a flagged member whose coincident partner is flagged too is not marked; a set that does not
// move marks nobody.
TEST(ResolvedSetMovedSketchTest, MovedPlacementMarksResetMembersHeldToAnUnflaggedPartner) {
  CoincidentTriple t;
  ASSERT_NO_FATAL_FAILURE(t.build());
  struct Case {
    const char* name;
    bool push_off;
    bool reset_a, reset_b, reset_c;
    bool marked_a, marked_b, marked_c;
  } cases[] = {
      {"A flagged but the set stays in place", false, true, false, false, false, false, false},
      {"no reset flags", true, false, false, false, false, false, false},
      {"A flagged, its partner B not", true, true, false, false, true, false, false},
      {"C flagged, its partner B not", true, false, false, true, false, false, true},
      {"A and B flagged: A's partner carries the flag too", true, true, true, false, false, false, false},
      {"B flagged: its coincidences are closed at its end", true, false, true, false, false, false, false},
      {"every member flagged", true, true, true, true, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    t.reset(k.push_off);
    const std::pair<FakeGeometry*, bool> flagged[] = {{t.a, k.reset_a}, {t.b, k.reset_b}, {t.c, k.reset_c}};
    for (const auto& [f, on] : flagged) t.s.node_of(f)->geometry_object()->set_flag(0, on ? 1 : 0);
    EXPECT_EQ(t.set->evaluate_constraints(), 1);
    EXPECT_EQ((t.set->flags & ZRV2_g_node::kModifiedFlag) != 0, k.push_off);
    EXPECT_EQ(t.marked(t.a), k.marked_a);
    EXPECT_EQ(t.marked(t.b), k.marked_b);
    EXPECT_EQ(t.marked(t.c), k.marked_c);
    for (FakeGeometry* f : {t.a, t.b, t.c}) t.s.node_of(f)->geometry_object()->set_flag(0, 0);
  }
}
