// Equal lengths kept over a re-evaluation: a sketch is evaluated from moved positions, a dimension
// value is edited, and the re-evaluation must place everything again by the same plan. The checks
// are distances the test measures itself and the status of every constraint.
//
// Both cases depend on what the compute passes leave behind: the equality group's leader member
// must not stand as an extra constraint on its end points in a later pass, and a corner's choice
// between two mirror places must keep naming the same place after its constraints were re-sorted.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-9;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

// One dimension system over its own fake application.
class Model {
 public:
  Model() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~Model() { ZRV_delete_dimension_system(h); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  FakeGeometry* point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    geometries.push_back(g);
    nodes.push_back(n);
    return g;
  }
  FakeGeometry* line(double px, double py, double dx, double dy) {
    FakeGeometry* const g = app.add_line(px, py, dx, dy);
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    ZRV_fix(h, n);
    geometries.push_back(g);
    nodes.push_back(n);
    return g;
  }
  ZRV2_g_node* node(const FakeGeometry* g) const {
    for (std::size_t i = 0; i < geometries.size(); ++i)
      if (geometries[i] == g) return nodes[i];
    return nullptr;
  }
  // A dimension between a and b; its application record is answered so that a test can edit it.
  FakeDimension* distance_between(double value, FakeGeometry* a, FakeGeometry* b) {
    FakeDimension* const dim = app.add_dimension(ZRV_DISTANCE, value, a, b);
    keep(ZRV_add_d(h, dim, node(a), node(b)), dim);
    return dim;
  }
  void equal_length(FakeGeometry* a, FakeGeometry* b, FakeGeometry* c, FakeGeometry* d) {
    FakeDimension* const dim = app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a, b);
    keep(ZRV_add_d4(h, dim, node(a), node(b), node(c), node(d)), dim);
  }
  int evaluate() { return ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE); }
  // Sets a new value on an edited dimension and re-evaluates.
  int edit_and_re_evaluate(FakeDimension* dim, double value) {
    dim->value = value;
    for (std::size_t i = 0; i < dimensions.size(); ++i)
      if (dimensions[i] == dim) ZRV_changed_d(h, constraints[i], CHANGED_UNTIL_RE_EVALUATE);
    return ZRV_re_evaluate(h, 0, nullptr, 1, ZRV_STANDARD_SOLVE);
  }
  // The constraints that do not report D_SOLVED, with their statuses.
  std::string unsolved() {
    std::string out;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
      const int s = ZRV_status_d(h, constraints[i]);
      if (s != D_SOLVED) out += " #" + std::to_string(i) + "=" + std::to_string(s);
    }
    return out;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<FakeGeometry*> geometries;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<ZRV2_d_node*> constraints;
  std::vector<FakeDimension*> dimensions;

 private:
  void keep(ZRV2_d_node* d, FakeDimension* dim) {
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return;
    constraints.push_back(d);
    dimensions.push_back(dim);
  }
};

}  // namespace

// Two free segments from fixed ends, each free end at a height above a fixed line; the first has a
// given length and the second is as long. Editing the length moves both free ends.
TEST(EqualLengthReEvaluationTest, EditedLengthReachesBothEqualSegments) {
  struct Case {
    double length, edited;
    double bx, dx;  // start abscissae of the free ends
  };
  const Case cases[] = {{5.0, 6.5, 4.6, 12.5}, {5.0, 4.2, -4.6, 7.0}, {4.0, 7.0, 2.0, 13.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " edited " + std::to_string(c.edited));
    Model m;
    FakeGeometry* const base = m.line(0.0, 0.0, 1.0, 0.0);
    FakeGeometry* const a = m.point(0.0, 0.0, true);
    FakeGeometry* const b = m.point(c.bx, 3.3);
    FakeGeometry* const cc = m.point(10.0, 0.0, true);
    FakeGeometry* const d = m.point(c.dx, 3.8);
    FakeDimension* const length = m.distance_between(c.length, a, b);
    m.distance_between(3.0, b, base);
    m.distance_between(3.5, d, base);
    m.equal_length(a, b, cc, d);

    ASSERT_EQ(m.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(m.unsolved(), "");
    EXPECT_NEAR(distance(a, b), c.length, kTolerance);
    EXPECT_NEAR(distance(cc, d), c.length, kTolerance);

    m.edit_and_re_evaluate(length, c.edited);
    EXPECT_EQ(m.unsolved(), "");
    EXPECT_NEAR(distance(a, b), c.edited, kTolerance);
    EXPECT_NEAR(distance(cc, d), c.edited, kTolerance);
    EXPECT_NEAR(std::fabs(b->y), 3.0, kTolerance);
    EXPECT_NEAR(std::fabs(d->y), 3.5, kTolerance);
    // Each free end keeps its side of its fixed end.
    EXPECT_GT((b->x - a->x) * c.bx, 0.0);
    EXPECT_GT((d->x - cc->x) * (c.dx - 10.0), 0.0);
  }
}

// A rhombus on a fixed side AB with a given diagonal AC, the other sides equal to AB. The fourth
// corner D has a mirror place at B itself; editing the diagonal must keep the true rhombus.
TEST(EqualLengthReEvaluationTest, RhombusKeepsItsFourthCornerWhenTheDiagonalChanges) {
  struct Case {
    double side, diagonal, edited;
    double cx, cy, dx, dy;  // starts of C and D
  };
  const Case cases[] = {{5.0, 8.0, 6.0, 8.3, 3.2, 3.1, 2.8}, {4.0, 5.0, 7.0, 6.3, -2.5, 2.4, -3.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("side " + std::to_string(c.side) + " diagonal " + std::to_string(c.diagonal));
    Model m;
    FakeGeometry* const a = m.point(0.0, 0.0, true);
    FakeGeometry* const b = m.point(c.side, 0.0, true);
    FakeGeometry* const pc = m.point(c.cx, c.cy);
    FakeGeometry* const pd = m.point(c.dx, c.dy);
    m.equal_length(a, b, b, pc);
    m.equal_length(a, b, pc, pd);
    m.equal_length(a, b, pd, a);
    FakeDimension* const diagonal = m.distance_between(c.diagonal, a, pc);

    ASSERT_EQ(m.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(m.unsolved(), "");
    m.edit_and_re_evaluate(diagonal, c.edited);
    EXPECT_EQ(m.unsolved(), "");
    EXPECT_NEAR(distance(a, pc), c.edited, kTolerance);
    EXPECT_NEAR(distance(b, pc), c.side, kTolerance);
    EXPECT_NEAR(distance(pc, pd), c.side, kTolerance);
    EXPECT_NEAR(distance(pd, a), c.side, kTolerance);
    // The true rhombus: D is C moved back along BA, not B again.
    EXPECT_NEAR(pd->x, pc->x - c.side, kTolerance);
    EXPECT_NEAR(pd->y, pc->y, kTolerance);
    EXPECT_GT(pc->y * c.cy, 0.0);
  }
}
