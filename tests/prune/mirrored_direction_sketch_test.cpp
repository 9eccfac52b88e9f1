// Two pairs of free lines mirrored about one fixed axis, the first lines of the pairs parallel or
// perpendicular. A reflection maps angles onto angles, so the second lines of the pairs stand in the
// same relation: the symmetry rule carries the relation across, and the symmetry-chain tail takes the
// direction part off one star (it follows from the other star and the two relations). Resolution
// then splits the direction off the lines of the whole star; the relation the split leaves between
// a line and its partner must say only where the line lies, or the direction is stated twice and
// nothing moves. Built through the ZRV_ interface and solved from moved starts; the tests measure the
// lines themselves.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::line_cross;
using zrv_test::line_offset;
using zrv_test::reflect;

constexpr double kTol = 1e-8;

// |cos| of the angle between two lines.
double line_dot(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dx + a->dy * b->dy); }

class MirroredDirectionSketch : public zrv_test::SymmetrySketch {
 protected:
  // b is a's mirror image about the axis: a reflected point of a lies on b, directions agree.
  void expect_mirrored(const FakeGeometry* axis, const FakeGeometry* a, const FakeGeometry* b) {
    double rx = 0.0, ry = 0.0;
    reflect(axis, a->x, a->y, rx, ry);
    EXPECT_NEAR(line_offset(b, rx, ry), 0.0, kTol);
    double dx = 0.0, dy = 0.0;
    reflect(axis, a->x + a->dx, a->y + a->dy, dx, dy);
    FakeGeometry image = *b;
    image.dx = dx - rx;
    image.dy = dy - ry;
    EXPECT_NEAR(line_cross(&image, b) / std::hypot(image.dx, image.dy), 0.0, kTol);
  }
  // How far two lines are from the relation of `kind` (|sin| for PARALLEL, |cos| for PERPENDICULAR).
  static double relation_error(int kind, const FakeGeometry* a, const FakeGeometry* b) {
    return kind == ZRV_PARALLEL ? line_cross(a, b) : line_dot(a, b);
  }
};

struct RelationCase {
  const char* name;
  int kind;               // ZRV_PARALLEL or ZRV_PERPENDICULAR between A1 and A2
  double a2_dx, a2_dy;    // the drawn direction of A2, off the relation
  bool a1_through_fixed;  // A1 turns about a fixed point
};

}  // namespace

// A fixed vertical axis X; the pairs (A1, B1) and (A2, B2) mirrored about it; A1 related to A2. Every
// line starts off its mirror position and off the relation.
TEST_F(MirroredDirectionSketch, RelationOfTheFirstLinesIsCarriedToTheirImagesAndSolves) {
  const RelationCase cases[] = {
      {"parallel", ZRV_PARALLEL, 1.1, 0.9, false},
      {"perpendicular", ZRV_PERPENDICULAR, -0.8, 1.1, false},
      {"parallel, A1 through a fixed point", ZRV_PARALLEL, 1.1, 0.9, true},
  };
  for (const RelationCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const x = app.add_line(0, 0, 0, 1);
    FakeGeometry* const a1 = app.add_line(1, 0, 1, 1);
    FakeGeometry* const b1 = app.add_line(-1.2, 0.3, -1, 1.1);
    FakeGeometry* const a2 = app.add_line(3, 0, c.a2_dx, c.a2_dy);
    FakeGeometry* const b2 = app.add_line(-3, 0.2, -0.8, 1);
    FakeGeometry* const f = app.add_point(1, 0);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const na1 = add(a1);
    ZRV2_g_node* const nb1 = add(b1);
    ZRV2_g_node* const na2 = add(a2);
    ZRV2_g_node* const nb2 = add(b2);
    if (c.a1_through_fixed) constrain(ZRV_COINCIDENT, 0.0, f, add(f, true), a1, na1);
    ZRV2_d_node* const first_pair = mirror(a1, na1, b1, nb1, nx);
    ZRV2_d_node* const second_pair = mirror(a2, na2, b2, nb2, nx);
    ZRV2_d_node* const relation = constrain(c.kind, 0.0, a1, na1, a2, na2);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    // The tail takes the direction part off exactly one star; the other keeps its direction part
    // (resolution may later split that part off onto a copy, which leaves it directional only).
    const int first = watcher.state(first_pair);
    const int second = watcher.state(second_pair);
    ASSERT_EQ((first == 1 ? 1 : 0) + (second == 1 ? 1 : 0), 1) << first << " " << second;
    EXPECT_EQ(watcher.fell_at(first == 1 ? first_pair : second_pair), tail(36));
    EXPECT_NE((first == 1 ? second : first) & 2, 0) << first << " " << second;
    // Nothing given is released.
    for (ZRV2_d_node* d : {first_pair, second_pair, relation}) {
      EXPECT_FALSE(watcher.released(d));
      EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    }
    // Measured on the solved lines.
    expect_mirrored(x, a1, b1);
    expect_mirrored(x, a2, b2);
    EXPECT_NEAR(relation_error(c.kind, a1, a2), 0.0, kTol);
    EXPECT_NEAR(relation_error(c.kind, b1, b2), 0.0, kTol);
    if (c.a1_through_fixed) {
      EXPECT_NEAR(line_offset(a1, 1.0, 0.0), 0.0, kTol);
    }
    clear();
    watcher = zrv_test::StarWatcher();
    h->manager->root_system->prune_observer = &watcher;
  }
}

// The first lines of the pairs related only through a third free line L (A1 held to L, A2 parallel
// to L): no constraint joins A1 and A2 to carry across, yet they share a direction class, so the
// partners B1 and B2 are related as well and one star's direction part goes.
TEST_F(MirroredDirectionSketch, FirstLinesRelatedThroughAThirdLineRelateTheirPartners) {
  struct Case {
    const char* name;
    int a1_to_l;  // ZRV_PARALLEL or ZRV_PERPENDICULAR; A2 is parallel to L
    int images;   // the relation the images end in
  };
  const Case cases[] = {
      {"both parallel to L", ZRV_PARALLEL, ZRV_PARALLEL},
      {"A1 square to L", ZRV_PERPENDICULAR, ZRV_PERPENDICULAR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const x = app.add_line(0, 0, 0, 1);
    FakeGeometry* const a1 = app.add_line(1, 0, 1, 1);
    FakeGeometry* const b1 = app.add_line(-1.2, 0.3, -1, 1.1);
    FakeGeometry* const a2 = app.add_line(3, 0, 1.1, 0.9);
    FakeGeometry* const b2 = app.add_line(-3, 0.2, -0.8, 1);
    FakeGeometry* const l = app.add_line(5, 5, 1, 0.7);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const na1 = add(a1);
    ZRV2_g_node* const nb1 = add(b1);
    ZRV2_g_node* const na2 = add(a2);
    ZRV2_g_node* const nb2 = add(b2);
    ZRV2_g_node* const nl = add(l);
    ZRV2_d_node* const first_pair = mirror(a1, na1, b1, nb1, nx);
    ZRV2_d_node* const second_pair = mirror(a2, na2, b2, nb2, nx);
    ZRV2_d_node* const first_to_l = constrain(c.a1_to_l, 0.0, a1, na1, l, nl);
    ZRV2_d_node* const second_to_l = constrain(ZRV_PARALLEL, 0.0, a2, na2, l, nl);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const int first = watcher.state(first_pair);
    const int second = watcher.state(second_pair);
    ASSERT_EQ((first == 1 ? 1 : 0) + (second == 1 ? 1 : 0), 1) << first << " " << second;
    EXPECT_NE((first == 1 ? second : first) & 2, 0) << first << " " << second;
    for (ZRV2_d_node* d : {first_pair, second_pair, first_to_l, second_to_l}) {
      EXPECT_FALSE(watcher.released(d));
      EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    }
    expect_mirrored(x, a1, b1);
    expect_mirrored(x, a2, b2);
    EXPECT_NEAR(relation_error(c.a1_to_l, a1, l), 0.0, kTol);
    EXPECT_NEAR(line_cross(a2, l), 0.0, kTol);
    EXPECT_NEAR(relation_error(c.images, b1, b2), 0.0, kTol);
    clear();
    watcher = zrv_test::StarWatcher();
    h->manager->root_system->prune_observer = &watcher;
  }
}
