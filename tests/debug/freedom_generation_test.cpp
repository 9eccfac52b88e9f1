// The freedom analysis of small under-defined sketches built through the interface: for every
// partition the analysis finds exactly as many free motions as the sketch's freedoms less its
// equations (generation code 0).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

// Small sketches are built here through the public interface, one per table entry, and each is
// analysed in a fresh dimension system. Sketch wraps the calls that make a fake geometry or
// dimension and add its node, so that a builder reads as a list of shapes and relations.
// generation_codes runs a builder, asks for the freedom generation codes and takes everything down
// again. The first test wants code 0 from every partition, while the second looks for one given
// code among those returned.
struct Sketch {
  zrv_test::FakeApplication& app;
  ZRV_dimension_system* h;
  ZRV2_g_node* point(double x, double y) { return ZRV_add_g(h, app.add_point(x, y)); }
  ZRV2_g_node* fixed_point(double x, double y) {
    ZRV2_g_node* const g = point(x, y);
    ZRV_fix(h, g);
    return g;
  }
  ZRV2_g_node* line(double px, double py, double dx, double dy) { return ZRV_add_g(h, app.add_line(px, py, dx, dy)); }
  ZRV2_g_node* circle(double x, double y, double r) { return ZRV_add_g(h, app.add_circle(x, y, r)); }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    // The dimension carries no geometry pointers, because its ends are given as nodes. Relations
    // without a size leave the value at 0.
    return ZRV_add_d(h, app.add_dimension(type, value, nullptr, nullptr), a, b);
  }
  // A set of the given kind placed at (x, y), its members moved into it.
  ZRV2_g_node* set(int kind, double x, double y, std::initializer_list<ZRV2_g_node*> members) {
    zrv_test::FakeGeometry* const geometry = app.add_point(x, y);
    // The fake application has no maker for sets, so a point is made and its type replaced. That
    // has to happen before ZRV_add_g, which is given the geometry as it then stands.
    geometry->type = kind;
    ZRV2_g_node* const g = ZRV_add_g(h, geometry);
    // The members are already nodes of the sketch by now; they are moved into the set, not added
    // again.
    for (ZRV2_g_node* m : members) ZRV_move_to_set(h, m, g);
    return g;
  }
  ZRV2_d_node* midpoint(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* m) {
    // The two end points come first and the middle point last.
    return ZRV_add_d3(h, app.add_dimension(ZRV_MIDPOINT, 0.0, nullptr, nullptr), a, b, m);
  }
  // b is a moved `steps` steps of the pattern.
  ZRV2_d_node* patterned(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, nullptr, nullptr);
    // The step count is put on the dimension before it is added, so it is in place whenever the
    // system asks for it.
    d->multiplier = steps;
    return ZRV_add_d3(h, d, a, b, pattern);
  }
  ZRV2_d_node* patterned_2d(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, int m, int n) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED_2D, 0.0, nullptr, nullptr);
    // The two entries are the steps along the first and the second direction of the lattice.
    d->multiplier2[0] = m;
    d->multiplier2[1] = n;
    return ZRV_add_d3(h, d, a, b, pattern);
  }
  ZRV2_d_node* mirror(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
    // The mirror line is the third node; the first two are the pair.
    return ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, nullptr, nullptr), a, b, axis);
  }
};

struct Case {
  const char* name;
  // The builder returns nothing, which is what lets it use ASSERT. A failing ASSERT leaves only
  // the builder, and the sketch made so far is still analysed.
  std::function<void(Sketch&)> build;
};

std::vector<int> generation_codes(const Case& c) {
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  app.enable_dimension_details();  // the pattern multipliers
  app.register_with(h);
  // Sketch only borrows the application and the system, so a builder must not keep it beyond the
  // call.
  Sketch s{app, h};
  c.build(s);
  int* const raw = ZRV2_test_FO_generation(h);
  std::vector<int> codes;
  // The first entry counts itself, so the codes run from raw + 1 up to raw + raw[0]: the array 3,
  // 0, 0 gives two codes of 0. A null answer leaves the vector empty, which the callers treat as a
  // failure.
  if (raw != nullptr) codes.assign(raw + 1, raw + raw[0]);
  ZRV2_delete_int_array(raw);
  // The system goes before the fake application does, since the latter is a local that lives until
  // the function returns.
  ZRV_delete_dimension_system(h);
  return codes;
}

}  // namespace

TEST(FreedomGenerationTest, UnderDefinedSketchesKeepTheirFreeMotions) {
  const Case cases[] = {
      {"free point", [](Sketch& s) { s.point(1, 2); }},
      {"point at a distance from a fixed point",
       [](Sketch& s) { s.relate(ZRV_DISTANCE, s.fixed_point(0, 0), s.point(3, 4), 5.0); }},
      {"point on a fixed line",
       [](Sketch& s) {
         ZRV2_g_node* const l = s.line(0, 0, 1, 0);
         ZRV_fix(s.h, l);
         // The point has two freedoms and loses one to the line, so the slide along it is left.
         s.relate(ZRV_COINCIDENT, s.point(2, 0), l);
       }},
      {"free triangle of distances",
       [](Sketch& s) {
         ZRV2_g_node* const a = s.point(0, 0);
         ZRV2_g_node* const b = s.point(4, 0);
         ZRV2_g_node* const c = s.point(1, 3);
         s.relate(ZRV_DISTANCE, a, b, 4.0);
         // Only two of the three sides are given: six freedoms less two equations leave four. From
         // (4, 0) to (1, 3) is the root of 9 + 9, so this distance already holds as drawn.
         s.relate(ZRV_DISTANCE, b, c, std::sqrt(18.0));
       }},
      {"circle tangent to a fixed line",
       [](Sketch& s) {
         ZRV2_g_node* const l = s.line(0, 0, 1, 0);
         ZRV_fix(s.h, l);
         // A centre at height 2 with radius 2 touches the line y = 0 from the start.
         s.relate(ZRV_TANGENT, s.circle(0, 2, 2), l);
       }},
      {"two parallel lines, one fixed",
       [](Sketch& s) {
         ZRV2_g_node* const l = s.line(0, 0, 1, 0);
         ZRV_fix(s.h, l);
         // The free line is drawn a little off parallel, so the solve has to turn it before the
         // analysis.
         s.relate(ZRV_PARALLEL, s.line(0, 3, 1, 0.1), l);
       }},
      {"two circles of equal radius",
       [](Sketch& s) { s.relate(ZRV_EQUAL_RADIUS, s.circle(0, 0, 1), s.circle(5, 0, 1.5)); }},
      {"rigid set of two points",
       [](Sketch& s) {
         // The set is made by hand here. Its two points move as one body, which leaves two shifts
         // and a turn.
         zrv_test::FakeGeometry* const set_geometry = s.app.add_point(0, 0);
         set_geometry->type = ZRV_SET;
         ZRV2_g_node* const set = ZRV_add_g(s.h, set_geometry);
         ZRV_move_to_set(s.h, s.point(1, 1), set);
         ZRV_move_to_set(s.h, s.point(3, 1), set);
       }},
      {"angle between two lines, one fixed",
       [](Sketch& s) {
         ZRV2_g_node* const l = s.line(0, 0, 1, 0);
         ZRV_fix(s.h, l);
         // The line is drawn at 45 degrees, about 0.785 radians, and has to turn to 0.7.
         s.relate(ZRV_ANGLE, s.line(0, 3, 1, 1), l, 0.7);
       }},
      {"chain of three distances between two fixed points",
       [](Sketch& s) {
         ZRV2_g_node* const a = s.fixed_point(0, 0);
         ZRV2_g_node* const b = s.fixed_point(6, 0);
         ZRV2_g_node* const c = s.point(1, 3);
         ZRV2_g_node* const d = s.point(5, 3.5);
         // The two inner points have four freedoms and the three distances take three, so the
         // linkage keeps one motion. The drawn lengths are about 3.16, 4.03 and 3.64, near the
         // wanted values but not on them.
         s.relate(ZRV_DISTANCE, a, c, 3.2);
         s.relate(ZRV_DISTANCE, c, d, 4.1);
         s.relate(ZRV_DISTANCE, d, b, 3.6);
       }},
      {"point on a circle about a fixed centre",
       [](Sketch& s) {
         ZRV2_g_node* const centre = s.fixed_point(0, 0);
         ZRV2_g_node* const c = s.circle(0, 0, 2);
         s.relate(ZRV_CONCENTRIC, c, centre);
         // The point starts slightly off the circle, just as the other drawn positions here are
         // often a little wrong on purpose.
         s.relate(ZRV_COINCIDENT, s.point(2, 0.1), c);
       }},
      // Mirror pairs, each drawn away from its mirror image: the second geometry follows the first,
      // so only the first's (and a free axis's) motions are left.
      {"two points mirrored about a fixed line",
       [](Sketch& s) {
         ZRV2_g_node* const axis = s.line(0, 0, 1, 0);
         ZRV_fix(s.h, axis);
         // The image of (1, 2) is (1, -2), so the second point has to move there from (1.4, -1.7).
         ASSERT_NE(s.mirror(s.point(1, 2), s.point(1.4, -1.7), axis), nullptr);
       }},
      {"two points mirrored about a free line",
       [](Sketch& s) { ASSERT_NE(s.mirror(s.point(1, 2), s.point(1.3, -2.2), s.line(0, 0.1, 1, 0.05)), nullptr); }},
      {"two lines mirrored about a fixed line",
       [](Sketch& s) {
         ZRV2_g_node* const axis = s.line(0, 0, 1, 0);
         ZRV_fix(s.h, axis);
         // Mirroring turns the direction (1, 1) into (1, -1), while the second line is drawn along
         // (1, -0.8).
         ASSERT_NE(s.mirror(s.line(0, 1, 1, 1), s.line(0.2, -1.1, 1, -0.8), axis), nullptr);
       }},
      {"mirrored point pair at a distance from a fixed point",
       [](Sketch& s) {
         // This axis is not fixed and brings two freedoms. With four from the points, less two for
         // the mirror and one for the distance, three motions are left.
         ZRV2_g_node* const axis = s.line(0, 0, 0, 1);
         ZRV2_g_node* const a = s.point(-2, 1);
         ZRV2_g_node* const b = s.point(2.3, 0.8);
         ASSERT_NE(s.mirror(a, b, axis), nullptr);
         // From (-4, 0) to (-2, 1) is the root of 4 + 1, so the distance holds as drawn.
         s.relate(ZRV_DISTANCE, s.fixed_point(-4, 0), a, std::sqrt(5.0));
       }},
      // A scalable set moves and scales its members together: four free motions, less what holds it.
      {"scalable set of two points",
       [](Sketch& s) {
         s.set(ZRV_SCALABLE_SET, 0.5, 0.2, {s.point(1, 1), s.point(3, 1.5)});
       }},
      {"scalable set of a point, a circle and a line",
       [](Sketch& s) {
         s.set(ZRV_SCALABLE_SET, 0.3, -0.4, {s.point(1, 1), s.circle(3, 1, 0.7), s.line(0, 2, 1, 0.2)});
       }},
      // A point held at the contact of two touching geometries: its two coincidences are one
      // condition to first order; the point still follows the contact along the line.
      {"point at the contact of a circle and the fixed line it touches",
       [](Sketch& s) {
         ZRV2_g_node* const l = s.line(0, 0, 1, 0);
         ZRV_fix(s.h, l);
         ZRV2_g_node* const c = s.circle(1, 2, 2);
         // The centre (1, 2) and radius 2 put the contact at (1, 0), exactly where the point below
         // is placed.
         s.relate(ZRV_TANGENT, c, l);
         ZRV2_g_node* const p = s.point(1, 0);
         s.relate(ZRV_COINCIDENT, p, l);
         s.relate(ZRV_COINCIDENT, p, c);
       }},
      {"point at the contact of two touching circles, one fixed",
       [](Sketch& s) {
         ZRV2_g_node* const fixed = s.circle(0, 0, 2);
         ZRV_fix(s.h, fixed);
         ZRV2_g_node* const c = s.circle(3, 0, 1);
         // The centres are 3 apart and the radii are 2 and 1, so the circles touch from outside at
         // (2, 0).
         s.relate(ZRV_TANGENT, c, fixed);
         ZRV2_g_node* const p = s.point(2, 0);
         s.relate(ZRV_COINCIDENT, p, fixed);
         s.relate(ZRV_COINCIDENT, p, c);
       }},
      // Mirror pairs placed together: each geometry of the pair is held by a fixed geometry of its own.
      {"mirrored points on two fixed lines about a fixed axis",
       [](Sketch& s) {
         ZRV2_g_node* const axis = s.line(0, 0, 0, 1);
         ZRV_fix(s.h, axis);
         ZRV2_g_node* const l1 = s.line(0, 1, 1, 1);
         ZRV2_g_node* const l2 = s.line(0, 3, 1, -2);
         ZRV_fix(s.h, l1);
         ZRV_fix(s.h, l2);
         ZRV2_g_node* const a = s.point(1.2, 2.1);
         ZRV2_g_node* const b = s.point(-0.9, 2.3);
         // The lines are y = 1 + x and y = 3 - 2x, and the mirror image of the second is y = 3 +
         // 2x. It meets the first at (-2, -1), so that is the only place for a, with b at (2, -1),
         // and no motion is left.
         ASSERT_NE(s.mirror(a, b, axis), nullptr);
         s.relate(ZRV_COINCIDENT, a, l1);
         s.relate(ZRV_COINCIDENT, b, l2);
       }},
      {"mirrored points on two fixed lines about a free axis",
       [](Sketch& s) {
         // The same sketch with the axis left free gains two freedoms, and the four equations
         // leave those two motions.
         ZRV2_g_node* const axis = s.line(0.1, 0, 0.05, 1);
         ZRV2_g_node* const l1 = s.line(0, 1, 1, 1);
         ZRV2_g_node* const l2 = s.line(0, 3, 1, -2);
         ZRV_fix(s.h, l1);
         ZRV_fix(s.h, l2);
         ZRV2_g_node* const a = s.point(1.2, 2.1);
         ZRV2_g_node* const b = s.point(-0.9, 2.3);
         ASSERT_NE(s.mirror(a, b, axis), nullptr);
         s.relate(ZRV_COINCIDENT, a, l1);
         s.relate(ZRV_COINCIDENT, b, l2);
       }},
      // The image of the second circle touches the first where the first point sits: the point's
      // two holds meet at a contact.
      {"mirrored points on two fixed circles whose images touch",
       [](Sketch& s) {
         ZRV2_g_node* const axis = s.line(0, 0, 0, 1);
         ZRV_fix(s.h, axis);
         ZRV2_g_node* const c1 = s.circle(2, 0, 1);
         // Mirrored about x = 0 this centre lands on (4, 0), 2 away from the first centre. With
         // both radii 1 the circles touch at (3, 0), which is why the points start near (3, 0) and
         // (-3, 0).
         ZRV2_g_node* const c2 = s.circle(-4, 0, 1);
         ZRV_fix(s.h, c1);
         ZRV_fix(s.h, c2);
         ZRV2_g_node* const a = s.point(3, 0.05);
         ZRV2_g_node* const b = s.point(-3, -0.05);
         ASSERT_NE(s.mirror(a, b, axis), nullptr);
         s.relate(ZRV_COINCIDENT, a, c1);
         s.relate(ZRV_COINCIDENT, b, c2);
       }},
      {"mirrored points at distances from two fixed points",
       [](Sketch& s) {
         ZRV2_g_node* const axis = s.line(0, 0, 0, 1);
         ZRV_fix(s.h, axis);
         ZRV2_g_node* const a = s.point(1.5, 1);
         ZRV2_g_node* const b = s.point(-1.4, 1.2);
         ASSERT_NE(s.mirror(a, b, axis), nullptr);
         s.relate(ZRV_DISTANCE, s.fixed_point(3, 0), a, 2.0);
         // The image of (-2, 3) is (2, 3), about 3.16 from (3, 0). That lies between 2.5 - 2.0 and
         // 2.5 + 2.0, so the two circles of distance cross and the sketch can be solved.
         s.relate(ZRV_DISTANCE, s.fixed_point(-2, 3), b, 2.5);
       }},
      // Identity clusters placed as one body.
      {"circle and point sharing a centre, held at a distance",
       [](Sketch& s) {
         ZRV2_g_node* const c = s.circle(2, 1, 1.5);
         ZRV2_g_node* const p = s.point(2.2, 0.9);
         s.relate(ZRV_CONCENTRIC, c, p);
         // The distance is put on the point alone, yet it holds the circle too, as both share the
         // centre.
         s.relate(ZRV_DISTANCE, s.fixed_point(0, 0), p, 2.5);
       }},
      {"two coincident points on a fixed line and a fixed circle",
       [](Sketch& s) {
         ZRV2_g_node* const l = s.line(0, 0, 1, 0);
         ZRV_fix(s.h, l);
         ZRV2_g_node* const c = s.circle(0, 0, 3);
         ZRV_fix(s.h, c);
         ZRV2_g_node* const p = s.point(2.9, 0.1);
         ZRV2_g_node* const q = s.point(3.1, -0.1);
         // The line and the circle cross at (3, 0), and the points are drawn on either side of it.
         // Four freedoms meet two equations from the coincidence and one from each hold, so
         // nothing stays free.
         s.relate(ZRV_COINCIDENT, p, q);
         s.relate(ZRV_COINCIDENT, p, l);
         s.relate(ZRV_COINCIDENT, q, c);
       }},
      // Pattern instances: the instance follows its source and the pattern's step.
      {"point patterned along a fixed line",
       [](Sketch& s) {
         ZRV2_g_node* const axis = s.line(0, 0, 1, 0);
         ZRV_fix(s.h, axis);
         // The pattern is added without an application geometry; the axis node alone gives its
         // direction.
         ZRV2_g_node* const pattern = ZRV_add_pattern(s.h, nullptr, axis);
         ASSERT_NE(pattern, nullptr);
         ASSERT_NE(s.patterned(s.point(0, 1), s.point(3.2, 1.3), pattern, 1), nullptr);
       }},
      {"point patterned twice around a fixed centre",
       [](Sketch& s) {
         ZRV2_g_node* const centre = s.fixed_point(0, 0);
         ZRV2_g_node* const pattern = ZRV_add_pattern(s.h, nullptr, centre);
         ASSERT_NE(pattern, nullptr);
         // As drawn, the instance lies about 93 degrees round from its source, and two steps make
         // that about 46 degrees each.
         ASSERT_NE(s.patterned(s.point(2, 0), s.point(-0.1, 2.1), pattern, 2), nullptr);
       }},
      // A lattice whose directions follow its two reference lines and whose steps are free.
      {"point patterned on a lattice of two fixed lines",
       [](Sketch& s) {
         ZRV2_g_node* const first = s.line(0, 0, 1, 0);
         ZRV2_g_node* const second = s.line(0, 0, 0.2, 1);
         ZRV_fix(s.h, first);
         ZRV_fix(s.h, second);
         ZRV2_g_node* const pattern = ZRV_add_pattern_2d(s.h, nullptr, first, second);
         ASSERT_NE(pattern, nullptr);
         // One step along each direction has to cover the shift (2.3, 1.2): about 2.06 along (1,
         // 0) and 1.22 along (0.2, 1). Two free steps match the two coordinates, so this sketch
         // can be met without moving either point.
         ASSERT_NE(s.patterned_2d(s.point(0, 0.5), s.point(2.3, 1.7), pattern, 1, 1), nullptr);
       }},
      {"point patterned on a lattice of two free lines",
       [](Sketch& s) {
         // Neither reference line is fixed, so the directions of the lattice can move along with
         // its steps.
         ZRV2_g_node* const pattern = ZRV_add_pattern_2d(s.h, nullptr, s.line(0, 0, 1, 0.1), s.line(0.3, 0, 0.2, 1));
         ASSERT_NE(pattern, nullptr);
         ASSERT_NE(s.patterned_2d(s.point(0, 0.5), s.point(2.3, 1.7), pattern, 1, 1), nullptr);
       }},
      // Curves take the rows of the dimension kernel.
      {"point concentric with a fixed ellipse",
       [](Sketch& s) {
         zrv_test::FakeGeometry* const shape = s.app.add_point(1, 1);
         // The type is replaced before the node is added, as in Sketch::set.
         shape->type = ZRV_ELLIPSE;
         ZRV2_g_node* const e = ZRV_add_g(s.h, shape);
         ZRV_fix(s.h, e);
         s.relate(ZRV_CONCENTRIC, s.point(1.2, 0.9), e);
       }},
      {"free ellipse concentric with a fixed point",
       [](Sketch& s) {
         zrv_test::FakeGeometry* const shape = s.app.add_point(2, 1);
         shape->type = ZRV_ELLIPSE;
         // Here the ellipse is the end that moves, from (2, 1) to the fixed point at (2.1, 1.1).
         s.relate(ZRV_CONCENTRIC, s.fixed_point(2.1, 1.1), ZRV_add_g(s.h, shape));
       }},
      {"midpoint of two free points",
       [](Sketch& s) { ASSERT_NE(s.midpoint(s.point(0, 0), s.point(4, 1), s.point(2.5, 0.2)), nullptr); }},
      {"midpoint of a fixed and a free point",
       [](Sketch& s) { ASSERT_NE(s.midpoint(s.fixed_point(0, 0), s.point(4, 1), s.point(1.5, 0.7)), nullptr); }},
  };
  for (const Case& c : cases) {
    const std::vector<int> codes = generation_codes(c);
    // An empty vector would pass the loop below without a single check, so it is stopped here,
    // which also ends the remaining cases.
    ASSERT_FALSE(codes.empty()) << c.name;
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << c.name << ", partition " << i + 1;
  }
}

// Partitions the analysis does not take, or that evaluation leaves in a state it cannot describe,
// get their own codes: -1 outside the scope (the partition is not evaluated), 2 when the
// constraints outnumber the freedoms (the point's third distance).
TEST(FreedomGenerationTest, PartitionsOutsideTheAnalysisGetTheirCodes) {
  struct Coded {
    Case sketch;
    int code;
  };
  // Like Sketch::set, this turns a fake point into another kind by its type, but it returns the
  // bare geometry, since the offset and copy entries need it before there is a node.
  const auto typed = [](Sketch& s, int type, double x, double y) {
    zrv_test::FakeGeometry* const g = s.app.add_point(x, y);
    g->type = type;
    return g;
  };
  // Several builders hold typed by reference, so the table must not outlive this test body.
  const Coded cases[] = {
      {{"uni-scalable set",
        [&](Sketch& s) {
          s.set(ZRV_UNI_SCALABLE_SET, 0, 0, {s.point(1, 1), s.point(2, 3)});
        }},
       -1},
      {{"offset of a curve",
        [&](Sketch& s) {
          ZRV2_g_node* const curve = ZRV_add_g(s.h, typed(s, ZRV_PARAMETRIC, 1, 1));
          ASSERT_NE(ZRV_add_offset_g(s.h, typed(s, ZRV_PARAMETRIC, 2, 1), curve), nullptr);
        }},
       -1},
      {{"copy of a curve",
        [&](Sketch& s) {
          ZRV2_g_node* const curve = ZRV_add_g(s.h, typed(s, ZRV_PARAMETRIC, 1, 1));
          ASSERT_NE(ZRV_add_copy_g(s.h, typed(s, ZRV_PARAMETRIC, 4, 1), curve), nullptr);
        }},
       -1},
      {{"rigid set holding a copy",
        [&](Sketch& s) {
          ZRV2_g_node* const curve = ZRV_add_g(s.h, typed(s, ZRV_PARAMETRIC, 1, 1));
          ZRV2_g_node* const copy = ZRV_add_copy_g(s.h, typed(s, ZRV_PARAMETRIC, 4, 1), curve);
          ASSERT_NE(copy, nullptr);
          // The copy is a member of the set here, and the code is still that of a partition
          // outside the scope.
          s.set(ZRV_SET, 0, 0, {copy, s.point(0, 1)});
        }},
       -1},
      {{"point held by three consistent distances",
        [](Sketch& s) {
          ZRV2_g_node* const p = s.point(0.1, -0.1);
          s.relate(ZRV_DISTANCE, s.fixed_point(3, 0), p, 3.0);
          s.relate(ZRV_DISTANCE, s.fixed_point(0, 4), p, 4.0);
          // The origin lies 3, 4 and 5 away from the fixed points, so all three distances can hold
          // together. The point has only two freedoms for three equations, and it is that count,
          // not a contradiction, that gives code 2.
          s.relate(ZRV_DISTANCE, s.fixed_point(-5, 0), p, 5.0);
        }},
       2},
  };
  for (const Coded& c : cases) {
    const std::vector<int> codes = generation_codes(c.sketch);
    ASSERT_FALSE(codes.empty()) << c.sketch.name;
    bool found = false;
    // One partition with the wanted code is enough, as the rest of the sketch may fall into
    // partitions with codes of their own.
    for (int code : codes) found = found || code == c.code;
    std::string all;
    // The codes are gathered so that a failure shows what came back in place of the wanted one.
    for (int code : codes) all += " " + std::to_string(code);
    EXPECT_TRUE(found) << c.sketch.name << ": no partition with code " << c.code << "; codes" << all;
  }
}
