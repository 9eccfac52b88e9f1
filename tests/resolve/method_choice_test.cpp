// The method choice on small systems: one model per branch of the tests that decide, each checked
// for the method code it gives (and, where the branch names another node, the node named).

#include <gtest/gtest.h>

#include <functional>

#include "geometry/dimensions/value_holders.h"
#include "nodes/r_node.h"
#include "resolution_fixture.h"
#include "resolve/method_choice.h"

namespace {

// The case tables reach these helpers through a MethodChoiceTest reference. They have to be public
// for that: TEST_F bodies belong to derived classes, and C++ refuses protected access through a
// reference to the base.
class MethodChoiceTest : public resolution_test::ResolutionTest {
 public:
  ZRV2_g_node* node(int kind) { return add(nullptr, kind, false); }
  ZRV2_g_node* ellipse() { return node(kGKindEllipse); }
  ZRV2_g_node* curve() { return node(kGKindParametric); }
  // The value is 2.0 for every kind, so a case varies only the kind, the number and the hold of
  // its dimensions. The node is tied to g and entered through the root's r_list.
  ZRV2_r_node* size(ZRV2_g_node* g, int kind, bool held = false) {
    auto* r = new ZRV2_r_node(ZRV2_dimension::construct_with_value(kind, 2.0), g, &root()->r_list, kind, nullptr);
    if (held) r->set_hold_flag();
    return r;
  }
  ZRV2_d_node* link(ZRV2_g_node* a, ZRV2_g_node* b, int kind) { return join(a, b, kind); }
  ZRV2_g_node* pt(double x = 0, double y = 0) { return point(x, y); }
  // Position first, then direction: ln() is the x axis, and ln(0, 1, 0, 1) is the vertical line
  // through (0, 1).
  ZRV2_g_node* ln(double px = 0, double py = 0, double dx = 1, double dy = 0) { return line(px, py, dx, dy); }
  ZRV2_g_node* circ(double r = 1) { return circle(0, 0, r); }
  int choose(ZRV2_g_node* g, int look_ahead) { return method(g, nullptr, look_ahead); }
};

// One row of the table: build makes the model inside the running fixture and returns the node to
// ask, and model only labels a failure.
struct MethodCase {
  const char* model;
  std::function<ZRV2_g_node*(MethodChoiceTest&)> build;  // answers the node asked
  int look_ahead;
  int expected;
};

// The rows share one fixture, so the graph grows from row to row. A builder must therefore create
// its own nodes and never link to those of another row.
TEST_F(MethodChoiceTest, EachDecidingBranchGivesItsMethod) {
  const MethodCase cases[] = {
      // Ellipses: the walk over the active links gives up at the first count out of bounds.
      {"ellipse with two concentric constraints", [](MethodChoiceTest& t) {
         ZRV2_g_node* e = t.ellipse();
         t.link(e, t.pt(), CONCENTRIC);
         t.link(e, t.pt(1, 0), CONCENTRIC);
         return e;
       }, 1, 0},
      {"ellipse with two angular constraints", [](MethodChoiceTest& t) {
         // Parallel to the x axis and perpendicular to a vertical line ask for the same direction,
         // so the two agree. The answer 0 comes from there being two of them, not from a
         // contradiction.
         ZRV2_g_node* e = t.ellipse();
         t.link(e, t.ln(), PARALLEL);
         t.link(e, t.ln(0, 1, 0, 1), PERPENDICULAR);
         return e;
       }, 1, 0},
      {"ellipse with two major radii", [](MethodChoiceTest& t) {
         // Both radii are 2.0 and agree, yet the second one still gives 0.
         ZRV2_g_node* e = t.ellipse();
         t.size(e, MAJOR_RADIUS);
         t.size(e, MAJOR_RADIUS);
         return e;
       }, 1, 0},
      {"ellipse on a point and parallel to a line", [](MethodChoiceTest& t) {
         ZRV2_g_node* e = t.ellipse();
         t.link(e, t.pt(3, 0), DISTANCE);
         t.link(e, t.ln(), PARALLEL);
         return e;
       }, 1, 4},
      {"ellipse concentric with a point and parallel to a line", [](MethodChoiceTest& t) {
         ZRV2_g_node* e = t.ellipse();
         t.link(e, t.pt(), CONCENTRIC);
         t.link(e, t.ln(), PARALLEL);
         return e;
       }, 1, 4},
      {"ellipse concentric with both radii given", [](MethodChoiceTest& t) {
         ZRV2_g_node* e = t.ellipse();
         t.size(e, MAJOR_RADIUS);
         t.size(e, MINOR_RADIUS);
         t.link(e, t.pt(), CONCENTRIC);
         return e;
       }, 1, 4},
      // Circles: a held radius hands the radius off; two centre conditions with a radius leave the
      // circle only its size, which a look-ahead takes as level 2.
      {"circle with a held radius through a point", [](MethodChoiceTest& t) {
         ZRV2_g_node* c = t.circ();
         t.size(c, RADIUS, true);
         t.link(c, t.pt(1, 0), COINCIDENT);
         return c;
       }, 1, 1},
      {"circle with a radius and two concentric points, look-ahead", [](MethodChoiceTest& t) {
         ZRV2_g_node* c = t.circ();
         t.size(c, RADIUS);
         t.link(c, t.pt(), CONCENTRIC);
         t.link(c, t.pt(0, 0), CONCENTRIC);
         return c;
       }, 1, 2},
      // Dependences and flags.
      {"point leading one dependence and nothing else", [](MethodChoiceTest& t) {
         // The node passed first to link is the leading end of the dependence, so p leads here.
         // The next row adds a single distance to the same model, which turns the answer from 4 to
         // 0.
         ZRV2_g_node* p = t.pt();
         t.link(p, t.pt(1, 0), CP_DEPENDENCE);
         return p;
       }, 1, 4},
      {"point leading a dependence with a distance as well", [](MethodChoiceTest& t) {
         ZRV2_g_node* p = t.pt();
         t.link(p, t.pt(1, 0), CP_DEPENDENCE);
         t.link(p, t.pt(0, 3), DISTANCE);
         return p;
       }, 1, 0},
      {"chain member over-constrained by count", [](MethodChoiceTest& t) {
         // Three distances ask more than the two coordinates of a point can satisfy. The flag is
         // added with OR so that flags already set on the node survive.
         ZRV2_g_node* p = t.pt();
         t.link(p, t.pt(3, 0), DISTANCE);
         t.link(p, t.pt(0, 4), DISTANCE);
         t.link(p, t.pt(5, 5), DISTANCE);
         p->flags |= ZRV2_g_node::kChainInnerClusterFlag;
         return p;
       }, 1, 4},
      {"point held by a held distance", [](MethodChoiceTest& t) {
         // link returns the constraint node, so the hold goes on the second distance alone while
         // the first stays free.
         ZRV2_g_node* p = t.pt();
         t.link(p, t.pt(3, 0), DISTANCE);
         t.link(p, t.pt(0, 4), DISTANCE)->set_hold_flag();
         return p;
       }, 1, 0},
      // Curves.
      {"curve at one distance", [](MethodChoiceTest& t) {
         ZRV2_g_node* c = t.curve();
         t.link(c, t.pt(3, 0), DISTANCE);
         return c;
       }, 1, 4},
      {"curve with two angular constraints and one distance", [](MethodChoiceTest& t) {
         // As with the ellipse, the two angular constraints agree on the direction, but here they
         // lead to 1 instead of 0.
         ZRV2_g_node* c = t.curve();
         t.link(c, t.ln(), PARALLEL);
         t.link(c, t.ln(0, 1, 0, 1), PERPENDICULAR);
         t.link(c, t.pt(3, 0), DISTANCE);
         return c;
       }, 1, 1},
  };
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.model);
    ZRV2_g_node* g = c.build(*this);
    // Both questions go to the same node, one after the other, so a row also fails if the first
    // question leaves something behind that alters the second answer.
    EXPECT_EQ(choose(g, c.look_ahead), c.expected);
    // A question with no input stack (as the pending test and the requeue ask) gets the same answer.
    EXPECT_EQ(g->find_resolution_method(nullptr, nullptr, c.look_ahead), c.expected);
  }
}

// The model of the look-ahead row in the table above, asked with look_ahead 0. Only the code 2 is
// excluded; which other code comes back is left open.
TEST_F(MethodChoiceTest, LookAheadAloneTakesTheCircleWhoseCentreIsTwiceGiven) {
  ZRV2_g_node* c = circ();
  size(c, RADIUS);
  link(c, pt(), CONCENTRIC);
  link(c, pt(0, 0), CONCENTRIC);
  EXPECT_NE(choose(c, 0), 2);
}

// The partners decide between plain placement and the local subdiagram of a circle on curves.
TEST_F(MethodChoiceTest, CircleOnCurvesGoesToTheLocalSubdiagram) {
  // Unlike MethodCase, the builder receives the circle and returns nothing, because the node asked
  // is the same kind in every row.
  struct PartnerCase {
    const char* model;
    std::function<void(MethodChoiceTest&, ZRV2_g_node*)> build;
    int expected;
  } cases[] = {
      {"tangent to two curves", [](MethodChoiceTest& t, ZRV2_g_node* c) {
         t.link(c, t.curve(), TANGENT);
         t.link(c, t.curve(), TANGENT);
       }, 16},
      {"tangent to a curve and through a point", [](MethodChoiceTest& t, ZRV2_g_node* c) {
         t.link(c, t.curve(), TANGENT);
         t.link(c, t.pt(2, 0), COINCIDENT);
       }, 4},
      {"through two points and tangent to a curve", [](MethodChoiceTest& t, ZRV2_g_node* c) {
         t.link(c, t.pt(1, 0), COINCIDENT);
         // The second point is tied by DISTANCE and not COINCIDENT, so the row covers both kinds
         // of point link.
         t.link(c, t.pt(-1, 0), DISTANCE);
         t.link(c, t.curve(), TANGENT);
       }, 4},
      {"through a point, tangent to a line and on a curve", [](MethodChoiceTest& t, ZRV2_g_node* c) {
         t.link(c, t.pt(1, 0), COINCIDENT);
         // The line y = -1 touches the unit circle about the origin, and (1, 0) lies on it, so the
         // start position already meets both conditions.
         t.link(c, t.ln(0, -1, 1, 0), TANGENT);
         t.link(c, t.curve(), COINCIDENT);
       }, 16},
      {"with a radius", [](MethodChoiceTest& t, ZRV2_g_node* c) {
         // The same two tangent curves as in the first row; the radius alone changes the answer
         // from 16 to 4.
         t.size(c, RADIUS);
         t.link(c, t.curve(), TANGENT);
         t.link(c, t.curve(), TANGENT);
       }, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    ZRV2_g_node* g = circ();
    c.build(*this, g);
    // The partner test is called directly, so the expected codes are its own answers and not those
    // of the full method choice.
    EXPECT_EQ(g->circle_method_by_partners(), c.expected);
  }
}

}  // namespace
