// A geometry held by a SYMMETRY spoke and a second link, through the two-link entry: a distance with
// the spoke in either order, or a second spoke. The two links may sit on one geometry or on two
// geometries of one rigid body; the body's motion is checked by measuring both geometries after it.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/copy_geometry.h"
#include "resolve/compute_fixture.h"
#include "resolve/star_fixture.h"
#include "sets/closed_form_placement.h"
#include "sets/resolved_sets_fixture.h"

namespace {

using V = ZRV2_vector_2d;

// A SYMMETRY spoke (or one of another star kind) from `moved` to its partner about `axis`, with the
// star's parts and the angular answer a real star would give.
class MirrorSpoke : public star_test::SpokeNode {
 public:
  MirrorSpoke(ZRV2_g_node* moved, ZRV2_g_node* partner, ZRV2_node_list* list, ZRV2_g_node* axis, bool positional,
              bool angular, int kind = SYMMETRY)
      : SpokeNode(moved, partner, list, kind, axis, axis), positional_(positional), angular_(angular) {
    equation_count_ = 2;
  }
  int star_in_state_1_or_3() override { return positional_ ? 1 : 0; }
  int star_in_state_2_or_3() override { return 1; }
  int is_angular() override { return angular_ ? 1 : 0; }

 private:
  bool positional_;
  bool angular_;
};

class MirrorPairTest : public compute_test::ComputeFixture {
 protected:
  ZRV2_h_node* distance(ZRV2_g_node* moved, ZRV2_g_node* far, double value) {
    auto* d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, value), moved, far, &dims, DISTANCE,
                              nullptr, 0);
    d->equation_count_ = 1;
    return d->first_link();
  }
  ZRV2_h_node* mirror(ZRV2_g_node* moved, ZRV2_g_node* partner, ZRV2_g_node* axis, bool positional,
                      bool angular = false, int kind = SYMMETRY) {
    return (new MirrorSpoke(moved, partner, &dims, axis, positional, angular, kind))->first_link();
  }
  static V point_after(ZRV2_g_node* g, const ZRV2_transform_2d& t) {
    ZRV2_copy_geometry copy(*g->geometry_object());
    copy.apply_transform(t, 0);
    V p;
    copy.reference_point(p, 1);
    return p;
  }
  static V direction_after(ZRV2_g_node* g, const ZRV2_transform_2d& t) {
    ZRV2_copy_geometry copy(*g->geometry_object());
    copy.apply_transform(t, 0);
    V d;
    copy.line_direction(d, 1);
    const double n = std::hypot(d.x, d.y);
    return V(d.x / n, d.y / n);
  }
  static double gap(const V& a, const V& b) { return std::hypot(a.x - b.x, a.y - b.y); }
  // The distance from p to the line through q along the unit direction u.
  static double off_line(const V& p, const V& q, const V& u) { return std::fabs((p.x - q.x) * u.y - (p.y - q.y) * u.x); }
  static double cross(const V& a, const V& b) { return a.x * b.y - a.y * b.x; }
};

// Two geometries of one body: a point P held as the mirror image of Q about the axis x = 1 and a
// point R of the same body held at 5 from the fixed point F. The body keeps its shape and turns about
// the image (-1, 2) of Q, where P lands, until R lies at 5 from F: the two solution words give the
// two such turns, in either link order (the spoke second, or first).
TEST_F(MirrorPairTest, PositionalMirrorAndDistanceOnTwoGeometriesTurnTheBodyAboutTheImage) {
  for (int spoke_first : {0, 1}) {
    SCOPED_TRACE(spoke_first);
    ZRV2_g_node* p = point(0, 0);
    ZRV2_g_node* r = point(3, 0);
    ZRV2_g_node* q = point(3, 2);
    ZRV2_g_node* axis = line(1, 0, 0, 1);
    ZRV2_g_node* f = point(-1, 7);
    ZRV2_h_node* spoke = mirror(p, q, axis, true);
    ZRV2_h_node* held = distance(r, f, 5.0);
    V landed[2];
    for (int solution : {1, 2}) {
      ZRV2_transform_2d t;
      const int result = spoke_first != 0 ? zrv2_resolve_by_two_links(spoke, held, solution, 0, 0, t, nullptr)
                                          : zrv2_resolve_by_two_links(held, spoke, solution, 0, 0, t, nullptr);
      ASSERT_GT(result, 0) << solution;
      const V p2 = point_after(p, t);
      const V r2 = point_after(r, t);
      EXPECT_NEAR(p2.x, -1.0, 1e-9);
      EXPECT_NEAR(p2.y, 2.0, 1e-9);
      EXPECT_NEAR(gap(r2, V(-1, 7)), 5.0, 1e-9);
      EXPECT_NEAR(gap(p2, r2), 3.0, 1e-9);
      landed[solution - 1] = r2;
    }
    EXPECT_GT(gap(landed[0], landed[1]), 1.0);
  }
}

// The same pair on behalf of a star set: the mirror partner and the distance's far point are read
// from the set's copies (both 5 higher), so P lands on the image (-1, 7) and R at 5 from (-1, 12).
TEST_F(MirrorPairTest, PositionalMirrorAndDistanceForAStarSetUseTheSetsCopies) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* r = point(3, 0);
  ZRV2_g_node* axis = line(1, 0, 0, 1);
  ZRV2_h_node* spoke = mirror(p, point(3, 2), axis, true);
  ZRV2_h_node* held = distance(r, point(-1, 7), 5.0);
  auto* set = new resolved_test::ShiftingSet(&list, &dimension_system.counts, ctx());
  ZRV2_transform_2d t;
  ASSERT_GT(zrv2_star_set_resolve_2(set, p, held, spoke, 1, t, 0), 0);
  EXPECT_EQ(set->dimension_calls, 2);
  const V p2 = point_after(p, t);
  const V r2 = point_after(r, t);
  EXPECT_NEAR(p2.x, -1.0, 1e-9);
  EXPECT_NEAR(p2.y, 7.0, 1e-9);
  EXPECT_NEAR(gap(r2, V(-1, 12)), 5.0, 1e-9);
  EXPECT_NEAR(gap(p2, r2), 3.0, 1e-9);
  set->erase();
}

// On one geometry the full mirror image fixes the point: the distance only agrees or not.
TEST_F(MirrorPairTest, PositionalMirrorAndDistanceOnOneGeometryMustAgree) {
  struct Case {
    double value;
    bool placed;
  };
  for (const Case& k : {Case{4.0, true}, Case{3.0, false}}) {
    SCOPED_TRACE(k.value);
    ZRV2_g_node* p = point(0, 0);
    ZRV2_g_node* q = point(3, 2);
    ZRV2_g_node* axis = line(1, 0, 0, 1);
    ZRV2_g_node* f = point(-1, 6);  // 4 from the image (-1, 2)
    ZRV2_transform_2d t;
    const int result = zrv2_resolve_by_two_links(distance(p, f, k.value), mirror(p, q, axis, true), 0, 0, 0, t, nullptr);
    if (!k.placed) {
      EXPECT_EQ(result, 0);
      continue;
    }
    ASSERT_GT(result, 0);
    const V p2 = point_after(p, t);
    EXPECT_NEAR(p2.x, -1.0, 1e-9);
    EXPECT_NEAR(p2.y, 2.0, 1e-9);
  }
}

// A spoke that holds only the mirror direction (its star without the positional part, or an
// angular spoke) turns the line L to the mirror direction of M; the distance of the body's point R
// to F then places the body.
TEST_F(MirrorPairTest, DirectionOnlyMirrorTurnsTheLineAndTheDistancePlacesTheBody) {
  struct Case {
    const char* what;
    bool positional;
    bool angular;
  };
  for (const Case& k : {Case{"no positional part", false, false}, Case{"angular spoke", true, true}}) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* l = line(0, 0, 1, 0);
    ZRV2_g_node* r = point(0, 2);  // 2 from L, on its left
    ZRV2_g_node* m = line(5, 5, 1, 1);
    ZRV2_g_node* axis = line(0, 0, 0, 1);  // x = 0: the image of M runs along (-1, 1)
    ZRV2_g_node* f = point(10, 10);
    ZRV2_transform_2d t;
    ASSERT_GT(zrv2_resolve_by_two_links(distance(r, f, 3.0), mirror(l, m, axis, k.positional, k.angular), 1, 0, 0, t,
                                        nullptr),
              0);
    const V d = direction_after(l, t);
    EXPECT_NEAR(std::fabs(cross(d, V(-1 / std::sqrt(2.0), 1 / std::sqrt(2.0)))), 0.0, 1e-9);
    const V r2 = point_after(r, t);
    EXPECT_NEAR(gap(r2, V(10, 10)), 3.0, 1e-9);
    EXPECT_NEAR(off_line(r2, point_after(l, t), d), 2.0, 1e-9);
  }
}

// A spoke that holds the whole mirror of a line: L becomes the image of M (through (-5, 5) along
// (-1, 1)); the body slides along it until its point R lies at 3 from F.
TEST_F(MirrorPairTest, PositionalMirrorOfALineSlidesTheBodyAlongTheImage) {
  ZRV2_g_node* l = line(0, 0, 1, 0);
  ZRV2_g_node* r = point(0, 2);
  ZRV2_g_node* m = line(5, 5, 1, 1);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  ZRV2_g_node* f = point(0, 0);
  for (int solution : {1, 2}) {
    SCOPED_TRACE(solution);
    ZRV2_transform_2d t;
    ASSERT_GT(zrv2_resolve_by_two_links(mirror(l, m, axis, true), distance(r, f, 3.0), solution, 0, 0, t, nullptr), 0);
    const V d = direction_after(l, t);
    const V u(-1 / std::sqrt(2.0), 1 / std::sqrt(2.0));
    EXPECT_NEAR(cross(d, u), 0.0, 1e-9);
    EXPECT_NEAR(off_line(V(-5, 5), point_after(l, t), d), 0.0, 1e-9);
    const V r2 = point_after(r, t);
    EXPECT_NEAR(gap(r2, V(0, 0)), 3.0, 1e-9);
    EXPECT_NEAR(off_line(r2, point_after(l, t), d), 2.0, 1e-9);
  }
}

// Two spokes: an angular one turns the line L, the other carries the body's point P to the mirror
// position of its partner, in either order; two spokes of one point without positional parts place
// it where the lines across the axes through the partners meet; the pairs without a closed form
// answer 0.
TEST_F(MirrorPairTest, TwoMirrorSpokes) {
  for (int angular_first : {1, 0}) {
    SCOPED_TRACE(angular_first);
    ZRV2_g_node* l = line(0, 0, 1, 0);
    ZRV2_g_node* p = point(1, 1);
    ZRV2_g_node* m = line(5, 5, 1, 1);
    ZRV2_g_node* axis = line(0, 0, 0, 1);
    ZRV2_g_node* q = point(4, 3);
    ZRV2_g_node* axis2 = line(0, 1, 1, 0);  // y = 1: the image of Q is (4, -1)
    ZRV2_h_node* turn = mirror(l, m, axis, true, true);
    ZRV2_h_node* carry = mirror(p, q, axis2, true);
    ZRV2_transform_2d t;
    const int result = angular_first != 0 ? zrv2_resolve_by_two_links(turn, carry, 0, 0, 0, t, nullptr)
                                          : zrv2_resolve_by_two_links(carry, turn, 0, 0, 0, t, nullptr);
    ASSERT_EQ(result, 2);
    EXPECT_NEAR(cross(direction_after(l, t), V(-1 / std::sqrt(2.0), 1 / std::sqrt(2.0))), 0.0, 1e-9);
    const V p2 = point_after(p, t);
    EXPECT_NEAR(p2.x, 4.0, 1e-9);
    EXPECT_NEAR(p2.y, -1.0, 1e-9);
  }
  {
    ZRV2_g_node* p = point(0, 0);
    ZRV2_h_node* across_x = mirror(p, point(3, 2), line(1, 0, 0, 1), false);  // p on y = 2
    ZRV2_h_node* across_y = mirror(p, point(5, 7), line(0, 4, 1, 0), false);  // p on x = 5
    ZRV2_transform_2d t;
    ASSERT_GT(zrv2_resolve_by_two_links(across_x, across_y, 0, 0, 0, t, nullptr), 0);
    const V p2 = point_after(p, t);
    EXPECT_NEAR(p2.x, 5.0, 1e-9);
    EXPECT_NEAR(p2.y, 2.0, 1e-9);
  }
  {
    // A point whose first star still holds its position, and a line with two full mirrors.
    ZRV2_g_node* p = point(0, 0);
    ZRV2_g_node* l = line(0, 0, 1, 0);
    ZRV2_transform_2d t;
    EXPECT_EQ(zrv2_resolve_by_two_links(mirror(p, point(3, 2), line(1, 0, 0, 1), true),
                                        mirror(p, point(5, 7), line(0, 4, 1, 0), false), 0, 0, 0, t, nullptr),
              0);
    EXPECT_EQ(zrv2_resolve_by_two_links(mirror(l, line(0, 3, 1, 1), line(1, 0, 0, 1), false),
                                        mirror(l, line(0, 5, 1, 2), line(0, 4, 1, 0), false), 0, 0, 0, t, nullptr),
              0);
  }
}

// A line held by a SYMMETRY and an AXIS_SYMMETRY spoke, or by two AXIS_SYMMETRY spokes: the stars
// settle it between them, so the pair answers without moving it: placed (2) when the parts the stars
// hold fit together (one spoke angular, or for two axis symmetries either one), else not placed (0).
TEST_F(MirrorPairTest, SymmetryAndAxisSymmetryPairsAreSettledByTheirStarsWithoutMotion) {
  struct Case {
    const char* what;
    int kind1;
    bool angular1;
    int kind2;
    bool angular2;
    int expected;
  };
  const Case cases[] = {
      {"symmetry, then angular axis symmetry", SYMMETRY, false, AXIS_SYMMETRY, true, 2},
      {"symmetry, then positional axis symmetry", SYMMETRY, false, AXIS_SYMMETRY, false, 0},
      {"angular symmetry, then angular axis symmetry", SYMMETRY, true, AXIS_SYMMETRY, true, 0},
      {"angular axis symmetry, then symmetry", AXIS_SYMMETRY, true, SYMMETRY, false, 2},
      {"positional axis symmetry, then symmetry", AXIS_SYMMETRY, false, SYMMETRY, false, 0},
      {"angular axis symmetry, then angular symmetry", AXIS_SYMMETRY, true, SYMMETRY, true, 0},
      {"two axis symmetries, the first angular", AXIS_SYMMETRY, true, AXIS_SYMMETRY, false, 2},
      {"two axis symmetries, the second angular", AXIS_SYMMETRY, false, AXIS_SYMMETRY, true, 2},
      {"two positional axis symmetries", AXIS_SYMMETRY, false, AXIS_SYMMETRY, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* l = line(1, 2, 1, 1);
    ZRV2_h_node* first = mirror(l, line(5, 0, 0, 1), line(3, 0, 0, 1), true, c.angular1, c.kind1);
    ZRV2_h_node* second = mirror(l, line(0, 5, 1, 0), line(0, 3, 1, 0), true, c.angular2, c.kind2);
    ZRV2_transform_2d t;
    EXPECT_EQ(zrv2_resolve_by_two_links(first, second, 0, 0, 0, t, nullptr), c.expected);
    EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
  }
}

}  // namespace
