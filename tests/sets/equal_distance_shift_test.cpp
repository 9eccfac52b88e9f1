// The start shift of a point held by an equal-distance member onto a point at its place: the group's
// two members each stand beside a star of two geometries, and the point, lying in the body of one of
// the four star ends, is moved by the offset between the matching ends of the other pair.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "nodekinds/equality_fixture.h"
#include "nodes/geometry/star_node.h"
#include "sets/closed_form_placement.h"

namespace equality_test {
namespace {

// A star standing for no constraint, joining its two end geometries by plain spokes.
class TwoEndStar : public ZRV2_star_node {
 public:
  using ZRV2_star_node::ZRV2_star_node;
  ZRV2_d_node* source_constraint() override { return nullptr; }
};

// An equal-distance member that names the star beside it.
class StarredMember : public ZRV2_equal_dist_d_node {
 public:
  using ZRV2_equal_dist_d_node::ZRV2_equal_dist_d_node;
  ZRV2_g_node* star_forward() override { return star; }
  ZRV2_g_node* star = nullptr;
};

class EqualDistanceShiftTest : public EqualityTest {
 protected:
  StarredMember* starred(ZRV2_equal_size* g, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* end1, ZRV2_g_node* end2) {
    auto* m = new StarredMember(a, b, g, &dimension_system.internal_d_list, DISTANCE, nullptr);
    auto* star = new TwoEndStar(&dimension_system.unknown_list, &dimension_system, ctx(), 3);
    star->set_spokes(kit(end1, star, SYMMETRY), kit(end2, star, SYMMETRY), nullptr);
    m->star = star;
    return m;
  }
};

TEST_F(EqualDistanceShiftTest, ThePointMovesByTheOffsetOfTheOtherPairsEnds) {
  struct Case {
    const char* what;
    int body;  // which star end (0 to 3) shares the point's equivalence class; -1 none
    double dx, dy;
  };
  // Ends: c11 (0, 0), c12 (4, 0) of the first star; c21 (1, 5), c22 (3, 9) of the second.
  const Case cases[] = {
      {"first end of the first star", 0, 4 - 3, 0 - 9},
      {"second end of the first star", 1, 0 - 1, 0 - 5},
      {"first end of the second star", 2, 3 - 4, 9 - 0},
      {"second end of the second star", 3, 1 - 0, 5 - 0},
      {"no end in the point's body", -1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* ends[4] = {point(0, 0), point(4, 0), point(1, 5), point(3, 9)};
    for (int i = 0; i < 4; ++i) ends[i]->identity_class = 10 + i;
    ZRV2_g_node* p = point(2, 2);
    ZRV2_g_node* q = point(2, 2);
    p->identity_class = k.body >= 0 ? 10 + k.body : 20;
    auto* g = group<ZRV2_equal_dist>();
    StarredMember* held = starred(g, p, q, ends[0], ends[1]);
    starred(g, point(7, 7), point(8, 8), ends[2], ends[3]);
    ZRV2_copy_geometry moved(*p->geometry_object());
    ZRV2_transform_2d t;
    const int found = zrv2_shift_by_equal_distance_centres(held->first_link(), &moved, q->geometry_object(), t);
    EXPECT_EQ(found, k.body >= 0 ? 1 : 0);
    moved.apply_transform(t, 0);
    ZRV2_vector_2d at;
    moved.reference_point(at, 1);
    EXPECT_NEAR(at.x, 2 + k.dx, 1e-12);
    EXPECT_NEAR(at.y, 2 + k.dy, 1e-12);
  }
}

TEST_F(EqualDistanceShiftTest, NoShiftUnlessThePointsMeetAndTheGroupHoldsTwoStarredMembers) {
  struct Case {
    const char* what;
    double qx;          // the far point (the moved point is at (2, 2))
    int members;        // starred members in the group
    bool plain_second;  // the second member has no star
  };
  const Case cases[] = {
      {"far point elsewhere", 3.0, 2, false},
      {"three members", 2.0, 3, false},
      {"second member without a star", 2.0, 2, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* e1 = point(0, 0);
    ZRV2_g_node* e2 = point(4, 0);
    e1->identity_class = 10;
    ZRV2_g_node* p = point(2, 2);
    ZRV2_g_node* q = point(k.qx, 2);
    p->identity_class = 10;
    auto* g = group<ZRV2_equal_dist>();
    StarredMember* held = starred(g, p, q, e1, e2);
    if (k.plain_second) member(g, point(7, 7), point(8, 8));
    for (int i = 1; i < k.members && !k.plain_second; ++i) starred(g, point(7, i), point(8, i), point(1, 5), point(3, 9));
    ZRV2_copy_geometry moved(*p->geometry_object());
    ZRV2_transform_2d t;
    EXPECT_EQ(zrv2_shift_by_equal_distance_centres(held->first_link(), &moved, q->geometry_object(), t), 0);
    EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
  }
}

}  // namespace
}  // namespace equality_test
