// Closed figures of points, lines and circles whose last incidence follows from the others: the
// implied incidence is released before the solve, the rest of the figure solves from moved
// positions, and the released incidence holds anyway (checked with the test's own measurements).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "nodes/d_node.h"
#include "prune/closure_passes.h"
#include "prune/closure_passes_common.h"
#include "prune/pattern_model_fixture.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kPi = 3.14159265358979323846;

// Distance of point (x, y) from a line of the fake application.
double off_line(double x, double y, const FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
}
double off_line(const FakeGeometry* p, const FakeGeometry* l) { return off_line(p->x, p->y, l); }
// Sine of the angle between two lines (0 when parallel); cosine (0 when perpendicular).
double sine(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dy - a->dy * b->dx); }
double cosine(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dx + a->dy * b->dy); }
double off_circle(const FakeGeometry* p, const FakeGeometry* c) {
  return std::fabs(std::hypot(p->x - c->x, p->y - c->y) - c->radius);
}

class ClosurePassesTest : public zrv_test::PruneSketch {
 protected:
  struct Placed {
    FakeGeometry* g;
    ZRV2_g_node* n;
  };
  Placed point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    return {g, add(g, fixed)};
  }
  Placed line(double x, double y, double dx, double dy) {
    const double n = std::hypot(dx, dy);
    FakeGeometry* const g = app.add_line(x, y, dx / n, dy / n);
    return {g, add(g)};
  }
  ZRV2_d_node* on(const Placed& a, const Placed& b) { return constrain(ZRV_COINCIDENT, 0.0, a.g, a.n, b.g, b.n); }
  ZRV2_d_node* perpendicular(const Placed& a, const Placed& b) {
    return constrain(ZRV_PERPENDICULAR, 0.0, a.g, a.n, b.g, b.n);
  }
  ZRV2_d_node* parallel(const Placed& a, const Placed& b) { return constrain(ZRV_PARALLEL, 0.0, a.g, a.n, b.g, b.n); }
  void expect_inscribed_polygon(int n, bool parallels, bool right_angles, int released_expected);
  // Incidences of points with lines or circles, as (point, line or circle) pairs.
  using Held = std::vector<std::pair<const Placed*, const Placed*>>;
  std::vector<ZRV2_d_node*> on_all(const Held& held) {
    std::vector<ZRV2_d_node*> out;
    for (const auto& [p, g] : held) out.push_back(on(*p, *g));
    return out;
  }
  int released_among(const std::vector<ZRV2_d_node*>& ds) const {
    int n = 0;
    for (ZRV2_d_node* d : ds) n += observer.released(d) ? 1 : 0;
    return n;
  }
  // Every incidence reports solved and holds, measured on the solved places.
  void expect_solved_on(const Held& held, const std::vector<ZRV2_d_node*>& ds) {
    for (ZRV2_d_node* d : ds) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    for (const auto& [p, g] : held) {
      const double off = g->g->type == ZRV_CIRCLE ? off_circle(p->g, g->g) : off_line(p->g, g->g);
      EXPECT_NEAR(off, 0.0, 1e-9);
    }
  }
  // The polygon pass orders the points on its circle by their current places: the first collected
  // stays first, the others follow once round. Two points at one angle keep their collected order,
  // and a point off the circle counts where it projects onto it.
  void expect_ordered_round(double cx, double cy) {
    FakeGeometry* const circle = app.add_circle(cx, cy, 5);
    ZRV2_g_node* const c = add(circle, true);
    struct At {
      double degrees, radius;
    };
    // Collected order; the expected order round the circle is given by index below.
    const std::vector<At> collected = {{0, 5}, {90, 5}, {120, 5}, {45, 5}, {270, 5}, {120, 9}, {200, 3}};
    const std::vector<int> expected = {0, 4, 6, 2, 5, 1, 3};
    std::vector<ZRV2_g_node*> points;
    for (const At& at : collected) {
      const double a = at.degrees * kPi / 180.0;
      points.push_back(add(app.add_point(cx + at.radius * std::cos(a), cy + at.radius * std::sin(a))));
    }
    std::vector<ZRV2_g_node*> ordered;
    zrv2_order_points_around_circle(c, points, ordered, 1e-8, 1e-10);
    ASSERT_EQ(ordered.size(), points.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
      EXPECT_EQ(ordered[k], points[static_cast<std::size_t>(expected[k])]) << "place " << k;
  }
};

}  // namespace

// A triangle on three fixed corners, its three altitudes, and one point on all three. The four
// points form an orthocentric system (each is the orthocentre of the other three), so the figure
// holds one implied incidence: exactly one incidence is released, and after the solve every
// incidence holds, the point sitting at the orthocentre.
TEST_F(ClosurePassesTest, ThirdAltitudeThroughOrthocentreIsImplied) {
  const Placed p1 = point(0, 0, true);
  const Placed p2 = point(8, 0, true);
  const Placed p3 = point(3, 5, true);
  const Placed l1 = line(0.3, -0.2, 1, 0.05);   // p1 p2
  const Placed l2 = line(8.2, 0.1, -1, 1.1);    // p2 p3
  const Placed l0 = line(0.1, 0.2, 0.5, 1);     // p3 p1
  const Placed alt3 = line(3.4, 4, 0.1, -1);    // from p3, across l1
  const Placed alt1 = line(0.5, 0.3, 1, 0.9);   // from p1, across l2
  const Placed alt2 = line(7.5, 0.5, -1, 0.4);  // from p2, across l0
  const Placed j = point(2.0, 1.5);
  struct Incidence {
    const Placed* p;
    const Placed* l;
    ZRV2_d_node* d;
  };
  std::vector<Incidence> incidences = {{&p1, &l1, nullptr},   {&p2, &l1, nullptr},   {&p2, &l2, nullptr},
                                       {&p3, &l2, nullptr},   {&p3, &l0, nullptr},   {&p1, &l0, nullptr},
                                       {&p3, &alt3, nullptr}, {&p1, &alt1, nullptr}, {&p2, &alt2, nullptr},
                                       {&j, &alt3, nullptr},  {&j, &alt1, nullptr},  {&j, &alt2, nullptr}};
  for (Incidence& i : incidences) i.d = on(*i.p, *i.l);
  perpendicular(alt3, l1);
  perpendicular(alt1, l2);
  perpendicular(alt2, l0);
  evaluate();
  int released = 0;
  for (const Incidence& i : incidences) {
    released += observer.released(i.d) ? 1 : 0;
    EXPECT_EQ(ZRV_status_d(h, i.d), D_SOLVED);
    EXPECT_NEAR(off_line(i.p->g, i.l->g), 0.0, 1e-9);
  }
  EXPECT_EQ(released, 1);
  // The orthocentre of (0,0), (8,0), (3,5) is (3, 3).
  EXPECT_NEAR(j.g->x, 3.0, 1e-9);
  EXPECT_NEAR(j.g->y, 3.0, 1e-9);
  EXPECT_NEAR(cosine(alt3.g, l1.g), 0.0, 1e-9);
  EXPECT_NEAR(cosine(alt1.g, l2.g), 0.0, 1e-9);
  EXPECT_NEAR(cosine(alt2.g, l0.g), 0.0, 1e-9);
}

namespace {

// The line passes called on a model made ready by hand (no evaluation), to read their answers.
class LinePassAnswersTest : public zrv_test::PatternModelTest {};

}  // namespace

// Two pairs of touching circles about the same two centres: their contact points lie on the line of
// the centres. A line through one centre and one contact point therefore holds the other contact
// point too, and the pass releases that incidence; the centre keeps its incidence, and points on the
// line and on nothing else (any number of them) are never part of a contact pair and keep theirs.
TEST_F(LinePassAnswersTest, TouchingCirclesMeetOnTheLineOfTheirCentres) {
  const Node c1 = circle(0, 0, 2);
  const Node c2 = circle(5, 0, 3);
  const Node c3 = circle(0, 0, 1);
  const Node c4 = circle(5, 0, 4);
  const Node a = point(0, 0);
  const Node t = point(2, 0);
  const Node u = point(1, 0);
  const Node l = line(0, 0, 1, 0);
  join(ZRV_CONCENTRIC, a, c1);
  join(ZRV_CONCENTRIC, c3, c1);
  join(ZRV_CONCENTRIC, c4, c2);
  join(ZRV_TANGENT, c1, c2);
  join(ZRV_TANGENT, c3, c4);
  for (const Node& c : {c1, c2}) join(ZRV_COINCIDENT, t, c);
  for (const Node& c : {c3, c4}) join(ZRV_COINCIDENT, u, c);
  ZRV2_d_node* const a_on_l = join(ZRV_COINCIDENT, a, l);
  ZRV2_d_node* const t_on_l = join(ZRV_COINCIDENT, t, l);
  ZRV2_d_node* const u_on_l = join(ZRV_COINCIDENT, u, l);
  std::vector<ZRV2_d_node*> bystanders;
  for (int i = 0; i < 4; ++i) bystanders.push_back(join(ZRV_COINCIDENT, point(-3.0 + 2.5 * i, 0), l));
  ready();
  EXPECT_EQ(zrv2_prune_contact_on_centre_line(l.node), 1);
  const auto released = [](ZRV2_d_node* d) { return d->status == PRUNED ? 1 : 0; };
  EXPECT_EQ(released(t_on_l) + released(u_on_l), 1);
  EXPECT_EQ(released(a_on_l), 0);
  for (ZRV2_d_node* d : bystanders) EXPECT_EQ(released(d), 0);
}

// The altitude pass from side L0 of triangle P1 P2 P3: every line through the meeting point J of the
// altitudes from P3 and P1 that is perpendicular to L0 and passes through P2 is a third altitude, and
// each one loses an incidence; the pass answers 1 however many it released. The sides and the two
// altitudes that make J keep theirs.
TEST_F(LinePassAnswersTest, EveryThirdAltitudeAtTheOrthocentreIsReleased) {
  const Node p1 = point(0, 0), p2 = point(8, 0), p3 = point(3, 5), j = point(3, 3);
  const Node l1 = line(0, 0, 1, 0), l2 = line(8, 0, -5, 5), l0 = line(0, 0, 3, 5);
  const Node from_p3 = line(3, 5, 0, -1), from_p1 = line(0, 0, 5, 5);
  const Node from_p2 = line(8, 0, -5, 3), again_from_p2 = line(8, 0, -5, 3);
  std::vector<ZRV2_d_node*> figure;
  for (const auto& [p, l] : std::vector<std::pair<Node, Node>>{
           {p1, l1}, {p2, l1}, {p2, l2}, {p3, l2}, {p3, l0}, {p1, l0}, {p3, from_p3}, {p1, from_p1}})
    figure.push_back(join(ZRV_COINCIDENT, p, l));
  ZRV2_d_node* const p2_on = join(ZRV_COINCIDENT, p2, from_p2);
  ZRV2_d_node* const p2_again = join(ZRV_COINCIDENT, p2, again_from_p2);
  join(ZRV_PERPENDICULAR, from_p3, l1);
  join(ZRV_PERPENDICULAR, from_p1, l2);
  join(ZRV_PERPENDICULAR, from_p2, l0);
  join(ZRV_PERPENDICULAR, again_from_p2, l0);
  ZRV2_d_node* const j_p3 = join(ZRV_COINCIDENT, j, from_p3);
  ZRV2_d_node* const j_p1 = join(ZRV_COINCIDENT, j, from_p1);
  ZRV2_d_node* const j_p2 = join(ZRV_COINCIDENT, j, from_p2);
  ZRV2_d_node* const j_again = join(ZRV_COINCIDENT, j, again_from_p2);
  ready();
  EXPECT_EQ(zrv2_prune_orthocentre(l0.node), 1);
  const auto pruned = [](const ZRV2_d_node* d) { return d->status == PRUNED ? 1 : 0; };
  // Each line through P2 across L0 loses one incidence: at J, or at P2 when the pass meets the same
  // figure as triangle P1 J P3, whose orthocentre is P2.
  EXPECT_EQ(pruned(j_p2) + pruned(p2_on), 1);
  EXPECT_EQ(pruned(j_again) + pruned(p2_again), 1);
  for (const ZRV2_d_node* d : figure) EXPECT_EQ(pruned(d), 0);
  EXPECT_EQ(pruned(j_p3) + pruned(j_p1), 0);
}

// n points on a fixed circle near a regular n-gon, moved off it, joined by n side lines. With
// `parallels` opposite sides are PARALLEL; with `right_angles` side k is PERPENDICULAR to side
// k + n/4 for k < n/4. Checks how many incidences with the circle the passes release and that the
// solved polygon has every incidence and relation holding.
void ClosurePassesTest::expect_inscribed_polygon(int n, bool parallels, bool right_angles, int released_expected) {
  FakeGeometry* const circle = app.add_circle(1, -1, 5);
  const Placed c{circle, add(circle, true)};
  std::vector<Placed> vertices;
  std::vector<ZRV2_d_node*> on_circle;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * kPi / n * k + 0.05 * (k % 2 == 0 ? 1 : -1) * 6.0 / n;
    const double r = 5.0 + 0.2 * ((k % 3) - 1);
    vertices.push_back(point(1 + r * std::cos(a), -1 + r * std::sin(a)));
    on_circle.push_back(on(vertices.back(), c));
  }
  std::vector<Placed> sides;
  for (int k = 0; k < n; ++k) {
    const Placed& a = vertices[k];
    const Placed& b = vertices[(k + 1) % n];
    sides.push_back(line(a.g->x + 0.1, a.g->y - 0.1, b.g->x - a.g->x + 0.05, b.g->y - a.g->y));
    on(a, sides.back());
    on(b, sides.back());
  }
  if (parallels)
    for (int k = 0; k < n / 2; ++k) parallel(sides[k], sides[k + n / 2]);
  if (right_angles)
    for (int k = 0; k < n / 4; ++k) perpendicular(sides[k], sides[k + n / 4]);
  evaluate();
  EXPECT_EQ(released_among(on_circle), released_expected);
  for (ZRV2_d_node* d : on_circle) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  for (const Placed& v : vertices) EXPECT_NEAR(off_circle(v.g, circle), 0.0, 1e-9);
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(off_line(vertices[k].g, sides[k].g), 0.0, 1e-9);
    EXPECT_NEAR(off_line(vertices[(k + 1) % n].g, sides[k].g), 0.0, 1e-9);
  }
  if (parallels) {
    for (int k = 0; k < n / 2; ++k) EXPECT_NEAR(sine(sides[k].g, sides[k + n / 2].g), 0.0, 1e-9);
  }
  if (right_angles) {
    for (int k = 0; k < n / 4; ++k) EXPECT_NEAR(cosine(sides[k].g, sides[k + n / 4].g), 0.0, 1e-9);
  }
  clear();
}

// Six points: with opposite sides parallel the sixth vertex is on the circle once five are, so one
// incidence with the circle is released; with sides in six unrelated directions every one stays.
// Twelve points: opposite sides parallel and three pairs of perpendicular side directions close
// the polygon as well; six parallel directions without the right angles are not enough for it.
TEST_F(ClosurePassesTest, InscribedPolygonWithParallelOppositeSides) {
  struct Case {
    const char* name;
    int n;
    bool parallels, right_angles;
    int released;
  };
  const Case cases[] = {
      {"hexagon, opposite sides parallel", 6, true, false, 1},
      {"hexagon, sides unrelated", 6, false, false, 0},
      {"twelve points, parallels and right angles", 12, true, true, 1},
      {"twelve points, parallels only", 12, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_inscribed_polygon(c.n, c.parallels, c.right_angles, c.released);
  }
}

TEST_F(ClosurePassesTest, PointsAreOrderedOnceRoundTheCircle) { expect_ordered_round(2, 1); }

// The memo the line passes share hands out one collection per geometry until it is told of a change;
// the next request then collects afresh, and a list handed out earlier keeps what it held (a loop
// over it goes on over its snapshot).
TEST_F(ClosurePassesTest, IncidenceMemoCollectsAfreshOnlyAfterAChange) {
  const Placed p = point(1, 1);
  const Placed a = line(0, 1, 1, 0);
  const Placed b = line(1, 0, 0, 1);
  ZRV2_d_node* const on_a = on(p, a);
  ZRV2_d_node* const on_b = on(p, b);
  on_a->prepare_for_resolution();
  on_b->prepare_for_resolution();
  zrv2_closure::incidence_memo memo(COINCIDENT);
  const zrv2_closure::incidence_memo::list before = memo.of(p.n);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(memo.of(p.n).begin(), before.begin());
  ASSERT_NE(on_a->release_with_status(PRUNED), 0);
  EXPECT_EQ(memo.of(p.n).size(), 2u);  // not told yet
  memo.changed();
  const zrv2_closure::incidence_memo::list after = memo.of(p.n);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].d, on_b);
  EXPECT_NE(after.begin(), before.begin());
  ASSERT_EQ(before.size(), 2u);
  EXPECT_TRUE(before[0].d == on_a || before[1].d == on_a);
  EXPECT_EQ(memo.of(a.n).size(), 0u);  // the released incidence is gone at the line too
}

// A cover list is that of the cluster member collected first, for every member its walk entered,
// and holds every incidence of a member's own list; after a change each member is collected afresh.
TEST_F(ClosurePassesTest, IncidenceMemoCoverListServesTheClusterUntilAChange) {
  const Placed a = line(0, 0, 1, 0);
  const Placed b = line(2, 0, 1, 0);
  const Placed p = point(1, 0);
  const Placed q = point(3, 0);
  ZRV2_d_node* const same = on(a, b);
  ZRV2_d_node* const p_on_a = on(p, a);
  ZRV2_d_node* const q_on_b = on(q, b);
  for (ZRV2_d_node* d : {same, p_on_a, q_on_b}) d->prepare_for_resolution();
  ASSERT_TRUE(same->test_flag(ZRV2_d_node::kIdentity));
  zrv2_closure::incidence_memo memo(COINCIDENT);
  const auto holds = [](const zrv2_closure::incidence_memo::list& l, const ZRV2_d_node* d) {
    return std::any_of(l.begin(), l.end(), [d](const zrv2_closure::Incidence& i) { return i.d == d; });
  };
  const zrv2_closure::incidence_memo::list cover = memo.cover_of(a.n);
  EXPECT_TRUE(holds(cover, p_on_a));
  EXPECT_TRUE(holds(cover, q_on_b));
  EXPECT_EQ(memo.cover_of(b.n).begin(), cover.begin());
  for (const zrv2_closure::Incidence& i : memo.of(b.n)) EXPECT_TRUE(holds(cover, i.d));
  ASSERT_NE(p_on_a->release_with_status(PRUNED), 0);
  memo.changed();
  const zrv2_closure::incidence_memo::list after = memo.cover_of(b.n);
  EXPECT_NE(after.begin(), cover.begin());
  EXPECT_FALSE(holds(after, p_on_a));
  EXPECT_TRUE(holds(after, q_on_b));
}

namespace {

// A host that answers the point query for points only, as the interface asks of it: a circle's
// centre comes from the circle query.
class PointQueryForPointsTest : public ClosurePassesTest {
 protected:
  void SetUp() override {
    app.table().point_point = [](double* p, void* g) {
      const FakeGeometry* const f = static_cast<const FakeGeometry*>(g);
      if (f == nullptr || f->type != ZRV_POINT) return;
      p[0] = f->x;
      p[1] = f->y;
    };
    ClosurePassesTest::SetUp();
  }
};

}  // namespace

// The order is taken round the circle's own centre, here far from the origin: read through the point
// query the centre stayed at the origin and the points were ordered by their bearing from there.
TEST_F(PointQueryForPointsTest, PointsAreOrderedRoundTheCircleCentre) { expect_ordered_round(-25, 3); }

// A hexagon P0 P1 P2 P3 Y R whose sides run in three directions (opposite sides parallel) and whose
// three main diagonals are each parallel to a pair of sides, an affine image of a regular hexagon:
// once P0 to R are placed by the other incidences, R lies on the sixth side by itself, so exactly
// one incidence of the figure is released and the solved hexagon has every incidence holding.
// Without the diagonal P1-Y, P1 and Y lie on two lines only and the hexagon is not closed by the
// rest: nothing is released.
TEST_F(ClosurePassesTest, HexagonWithDiagonalsParallelToSidesClosesByItself) {
  for (const bool with_diagonal : {true, false}) {
    SCOPED_TRACE(with_diagonal ? "three diagonals" : "no diagonal P1-Y");
    // A regular hexagon of unit side, corners moved off.
    const double s = std::sqrt(3.0) / 2.0;
    const Placed p0 = point(0, 0, true);
    const Placed p1 = point(1, 0, true);
    const Placed p2 = point(1.55, s - 0.05);
    const Placed p3 = point(1.05, 2 * s + 0.1);
    const Placed y = point(-0.1, 2 * s - 0.05);
    const Placed r = point(-0.45, s + 0.1);
    const Placed l1 = line(0, 0, 1, 0);                  // P0 P1, direction a
    const Placed l2 = line(1, 0, 0.5, s + 0.1);          // P1 P2, direction b
    const Placed l3 = line(1.5, s, -0.5, s - 0.1);       // P2 P3, direction c
    const Placed l4 = line(1, 2 * s, -1, 0.05);          // P3 Y, a
    const Placed l5 = line(0, 2 * s, -0.5, -s);          // Y R, b
    const Placed l6 = line(-0.5, s, 0.5, -s + 0.1);      // R P0, c
    const Placed d03 = line(0.05, 0, 0.5, s);            // P0 P3, b
    const Placed d1y = line(1, 0.05, -0.5, s);           // P1 Y, c
    const Placed d2r = line(1.5, s + 0.05, -1, 0.1);     // P2 R, a
    std::vector<ZRV2_d_node*> incidences;
    for (const auto& [p, l] : std::vector<std::pair<const Placed*, const Placed*>>{
             {&p0, &l1}, {&p1, &l1}, {&p1, &l2}, {&p2, &l2}, {&p2, &l3}, {&p3, &l3}, {&p3, &l4}, {&y, &l4},
             {&y, &l5}, {&r, &l5}, {&r, &l6}, {&p0, &l6}, {&p0, &d03}, {&p3, &d03}, {&p2, &d2r}, {&r, &d2r}})
      incidences.push_back(on(*p, *l));
    if (with_diagonal) {
      incidences.push_back(on(p1, d1y));
      incidences.push_back(on(y, d1y));
    }
    parallel(l4, l1);
    parallel(d2r, l1);
    parallel(l5, l2);
    parallel(d03, l2);
    parallel(l6, l3);
    if (with_diagonal) parallel(d1y, l3);
    evaluate();
    int released = 0;
    for (ZRV2_d_node* d : incidences) released += observer.status(d) == PRUNED ? 1 : 0;
    EXPECT_EQ(released, with_diagonal ? 1 : 0);
    if (with_diagonal) {
      for (ZRV2_d_node* d : incidences) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
      // Measured: every corner on both its sides, opposite sides parallel, diagonals along sides.
      const std::vector<std::pair<const Placed*, const Placed*>> held = {
          {&p0, &l1}, {&p1, &l1}, {&p1, &l2}, {&p2, &l2}, {&p2, &l3}, {&p3, &l3}, {&p3, &l4}, {&y, &l4}, {&y, &l5},
          {&r, &l5},  {&r, &l6},  {&p0, &l6}, {&p0, &d03}, {&p3, &d03}, {&p1, &d1y}, {&y, &d1y}, {&p2, &d2r},
          {&r, &d2r}};
      for (const auto& [p, l] : held) EXPECT_NEAR(off_line(p->g, l->g), 0.0, 1e-9);
      for (const auto& [a, b] : std::vector<std::pair<const Placed*, const Placed*>>{
               {&l4, &l1}, {&d2r, &l1}, {&l5, &l2}, {&d03, &l2}, {&l6, &l3}, {&d1y, &l3}})
        EXPECT_NEAR(sine(a->g, b->g), 0.0, 1e-9);
    }
    clear();
  }
}

// Two rails of four points each, P0 Pb T1 T2 and Pc O F1 F2, joined by four rungs parallel to one
// line A. Each rail is a closed four-sided ladder whose sides alternate between two directions
// (La / W on the first, I / Z on the second), opposite sides parallel. With the first rail placed,
// the second rail's side through Pc along Z holds Pc by itself once the other sides and rungs hold,
// so exactly one incidence of the figure is released, and the solved figure has every incidence
// holding. Without the second rail's side F1 F2 made parallel to I the ladder is not closed and
// nothing is released.
TEST_F(ClosurePassesTest, LadderOfParallelRungsClosesBackToItsStart) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "both rails closed" : "F1 F2 not parallel to I");
    // First rail: P0 (0,0), Pb = P0 + u, T1 = Pb + v, T2 = P0 + v with u (0.5, 1), v (0.4, 1.5).
    const Placed p0 = point(0, 0, true);
    const Placed pb = point(0.5, 1, true);
    const Placed t1 = point(0.9, 2.5, true);
    const Placed t2 = point(0.4, 1.5);
    // Second rail, moved off: it solves to Pc (4,0), O (5,1), F1 (4.7,2.5), F2 (3.7,1.5) or similar.
    const Placed pc = point(4.1, 0.1);
    const Placed o = point(5.05, 0.9);
    const Placed f1 = point(4.6, 2.6);
    const Placed f2 = point(3.8, 1.4);
    const Placed la = line(0, 0, 0.5, 1);
    const Placed w = line(0, 0, 0.4, 1.5);
    const Placed a = line(0, 0, 1, 0);
    const Placed lc = line(0.5, 1, 1, 0.02);
    const Placed h1 = line(0.5, 1, 0.4, 1.5);
    const Placed rung1 = line(0.9, 2.5, 1, -0.03);
    const Placed h2 = line(0.9, 2.5, 0.5, 1);
    const Placed rung2 = line(0.4, 1.5, 1, 0.01);
    const Placed i = line(4.1, 0.1, 1, 0.9);
    const Placed z = line(4.1, 0.1, -0.3, 1.4);
    const Placed m1 = line(5.05, 0.9, -0.35, 1.5);
    const Placed m2 = line(4.6, 2.6, 1, 1.1);
    // La before W at P0 and I before Z at Pc: the pass pairs each side with a later one.
    const Held held = {
        {&p0, &la}, {&p0, &a},  {&p0, &w},  {&pb, &la},    {&pb, &lc},    {&pb, &h1}, {&t1, &h1}, {&t1, &rung1},
        {&t1, &h2}, {&t2, &h2}, {&t2, &w},  {&t2, &rung2}, {&pc, &a},     {&pc, &i},  {&pc, &z},  {&o, &lc},
        {&o, &i},   {&o, &m1},  {&f1, &m1}, {&f1, &rung1}, {&f1, &m2},    {&f2, &m2}, {&f2, &z},  {&f2, &rung2}};
    const std::vector<ZRV2_d_node*> incidences = on_all(held);
    parallel(lc, a);
    parallel(rung1, a);
    parallel(rung2, a);
    parallel(h1, w);
    parallel(h2, la);
    parallel(m1, z);
    if (closed) parallel(m2, i);
    evaluate();
    EXPECT_EQ(released_among(incidences), closed ? 1 : 0);
    if (closed) {
      // Measured: every point on its three lines, the rungs parallel, opposite sides parallel.
      expect_solved_on(held, incidences);
      for (const auto& [x, y] : std::vector<std::pair<const Placed*, const Placed*>>{
               {&lc, &a}, {&rung1, &a}, {&rung2, &a}, {&h1, &w}, {&h2, &la}, {&m1, &z}, {&m2, &i}})
        EXPECT_NEAR(sine(x->g, y->g), 0.0, 1e-9);
    }
    clear();
  }
}

namespace {

class CircleClosurePassTest : public ClosurePassesTest {
 protected:
  Placed circle(double x, double y, double r, bool fixed = false) {
    FakeGeometry* const g = app.add_circle(x, y, r);
    return {g, add(g, fixed)};
  }
  ZRV2_d_node* relate(int kind, const Placed& a, const Placed& b) { return constrain(kind, 0.0, a.g, a.n, b.g, b.n); }
  int pruned_among(std::initializer_list<ZRV2_d_node*> ds) const {
    int n = 0;
    for (ZRV2_d_node* d : ds) n += observer.status(d) == PRUNED ? 1 : 0;
    return n;
  }
};

}  // namespace

// A circle inscribed in two pairs of parallel tangent lines: the quadrilateral is a rhombus, so its
// diagonal from corner B through the centre reaches the opposite corner D. The diagonal's incidence
// with one of its corners is released; the figure solves with the diagonal through both corners.
// With the second pair of lines not made parallel nothing of the diagonal is released.
TEST_F(CircleClosurePassTest, DiagonalOfACircumscribedRhombusPassesThroughTheCentre) {
  for (const bool rhombus : {true, false}) {
    SCOPED_TRACE(rhombus ? "two parallel pairs" : "one parallel pair");
    const Placed z = circle(0, 0, 2, true);
    const Placed x = point(0.1, 0.1);
    const Placed la = line(0, 2.1, 1, 0.02);
    const Placed lb = line(0, -2.1, 1, -0.03);
    const Placed lc = line(2.6, 0, 0.5, 0.9);
    const Placed ld = line(-2.6, 0, 0.55, 0.85);
    const Placed b = point(3.3, 2.1);
    const Placed d = point(-3.3, -2.0);
    const Placed g = line(0, 0.1, 3.3, 2.0);
    relate(ZRV_CONCENTRIC, x, z);
    for (const Placed* l : {&la, &lb, &lc, &ld}) relate(ZRV_TANGENT, z, *l);
    parallel(lb, la);
    if (rhombus) parallel(ld, lc);
    on(b, la);
    on(b, lc);
    on(d, lb);
    on(d, ld);
    on(x, g);
    ZRV2_d_node* const g_b = on(b, g);
    ZRV2_d_node* const g_d = on(d, g);
    evaluate();
    EXPECT_EQ(pruned_among({g_b, g_d}), rhombus ? 1 : 0);
    if (rhombus) {
      for (ZRV2_d_node* k : {g_b, g_d}) EXPECT_EQ(ZRV_status_d(h, k), D_SOLVED);
      // Measured: four tangents at the radius, the corners on their sides and on the diagonal,
      // which runs through the centre.
      for (const Placed* l : {&la, &lb, &lc, &ld}) EXPECT_NEAR(off_line(0, 0, l->g), 2.0, 1e-9);
      EXPECT_NEAR(off_line(b.g, la.g) + off_line(b.g, lc.g), 0.0, 1e-9);
      EXPECT_NEAR(off_line(d.g, lb.g) + off_line(d.g, ld.g), 0.0, 1e-9);
      EXPECT_NEAR(off_line(b.g, g.g) + off_line(d.g, g.g) + off_line(0, 0, g.g), 0.0, 1e-9);
    }
    clear();
  }
}

// Circles N and M touch a circle Z, all three centres on one line K through Z's centre; P is the
// contact of Z and N, and it is given on M as well. On the same side of Z both contacts are the
// point of Z on K, so one of P's incidences with N and M is implied and released; the figure solves
// with P on all three. Without M's centre on K nothing of P's is released.
TEST_F(CircleClosurePassTest, ContactOnTheLineOfCollinearCentresLiesOnTheThirdCircle) {
  for (const bool collinear : {true, false}) {
    SCOPED_TRACE(collinear ? "centres on one line" : "M's centre off the line");
    const Placed z = circle(0, 0, 2, true);
    const Placed x = point(0.1, -0.1);
    const Placed k = line(0, 0.1, 1, 0.05);
    const Placed n = circle(3.1, 0.2, 0.9);
    const Placed m = circle(5.1, -0.2, 3.1);
    const Placed nc = point(3.0, 0.1);
    const Placed mc = point(5.0, -0.1);
    const Placed p = point(2.1, 0.1);
    relate(ZRV_CONCENTRIC, x, z);
    relate(ZRV_CONCENTRIC, nc, n);
    relate(ZRV_CONCENTRIC, mc, m);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, n.g), n.n), nullptr);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 3.0, m.g), m.n), nullptr);
    on(x, k);
    on(nc, k);
    if (collinear) on(mc, k);
    relate(ZRV_TANGENT, z, n);
    relate(ZRV_TANGENT, z, m);
    on(p, z);
    ZRV2_d_node* const p_n = on(p, n);
    ZRV2_d_node* const p_m = on(p, m);
    evaluate();
    EXPECT_EQ(pruned_among({p_n, p_m}), collinear ? 1 : 0);
    if (collinear) {
      for (ZRV2_d_node* d : {p_n, p_m}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
      // Measured: P on the three circles, on the line of the centres.
      EXPECT_NEAR(off_circle(p.g, z.g), 0.0, 1e-9);
      EXPECT_NEAR(off_circle(p.g, n.g), 0.0, 1e-9);
      EXPECT_NEAR(off_circle(p.g, m.g), 0.0, 1e-9);
      EXPECT_NEAR(off_line(p.g, k.g) + off_line(0, 0, k.g), 0.0, 1e-9);
      EXPECT_NEAR(std::hypot(n.g->x, n.g->y), 3.0, 1e-9);
      EXPECT_NEAR(std::hypot(m.g->x, m.g->y), 5.0, 1e-9);
    }
    clear();
  }
}

// Two parallel chords P1 P2 and P3 B of a fixed circle, with lines across them from P1 and P2, both
// perpendicular to the chords. Once the line from P1 reaches P3, the line from P2 reaches B by the
// circle's symmetry, so one incidence of the figure is released and the figure solves to a
// rectangle with every incidence holding. With the line from P2 not made perpendicular nothing is
// implied and nothing is released.
TEST_F(CircleClosurePassTest, LinesAcrossParallelChordsMeetTheirEnds) {
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across ? "both lines perpendicular" : "line from P2 unrelated");
    const Placed z = circle(0, 0, 5, true);
    const Placed p1 = point(-3.1, -3.9);
    const Placed p2 = point(2.9, -4.1);
    const Placed p3 = point(-3.05, 4.1);
    const Placed b = point(3.1, 3.9);
    const Placed l = line(0, -4, 1, 0.02);
    const Placed m = line(0, 4, 1, -0.03);
    const Placed e = line(-3, 0, 0.02, 1);
    const Placed f = line(3, 0, -0.03, 1);
    const Held held = {{&p1, &z}, {&p2, &z}, {&p3, &z}, {&b, &z},  {&p1, &l}, {&p2, &l},
                       {&p3, &m}, {&b, &m},  {&p1, &e}, {&p3, &e}, {&p2, &f}, {&b, &f}};
    const std::vector<ZRV2_d_node*> incidences = on_all(held);
    parallel(m, l);
    perpendicular(e, l);
    if (across) perpendicular(f, l);
    evaluate();
    EXPECT_EQ(released_among(incidences), across ? 1 : 0);
    if (across) {
      expect_solved_on(held, incidences);
      EXPECT_NEAR(sine(m.g, l.g) + cosine(e.g, l.g) + cosine(f.g, l.g), 0.0, 1e-9);
    }
    clear();
  }
}

// Two parallel chords P1 P2 and P3 D of a circle whose ends are pairwise opposite through the centre
// (P1 and P3 on one line through it, P2 and D on another). The figure holds one implied incidence
// (the chord through P3 parallel to P1 P2 reaches the point opposite P2 by itself): exactly one is
// released and the figure solves with every incidence holding. With P2 and D not on one line
// through the centre nothing is released.
TEST_F(CircleClosurePassTest, ChordsSymmetricThroughTheCentre) {
  for (const bool opposite : {true, false}) {
    SCOPED_TRACE(opposite ? "ends opposite through the centre" : "P2 and D unrelated");
    const Placed z = circle(0, 0, 5, true);
    const Placed x = point(0.1, -0.1);
    const Placed p1 = point(-3.1, -3.9);
    const Placed p2 = point(4.1, -2.9);
    const Placed p3 = point(3.1, 3.9);
    const Placed d = point(-4.1, 3.1);
    const Placed k1 = line(0, 0, 3, 4);
    const Placed k2 = line(0, 0, 4, -3.1);
    const Placed l1 = line(0, -3.5, 7, 1.05);
    const Placed l2 = line(0, 3.5, -7, -0.95);
    relate(ZRV_CONCENTRIC, x, z);
    Held held = {{&x, &k1},  {&x, &k2},  {&p1, &z},  {&p2, &z},  {&p3, &z},  {&d, &z}, {&p1, &k1},
                 {&p3, &k1}, {&p2, &k2}, {&p1, &l1}, {&p2, &l1}, {&p3, &l2}, {&d, &l2}};
    if (opposite) held.push_back({&d, &k2});
    const std::vector<ZRV2_d_node*> incidences = on_all(held);
    parallel(l2, l1);
    evaluate();
    EXPECT_EQ(released_among(incidences), opposite ? 1 : 0);
    if (opposite) {
      expect_solved_on(held, incidences);
      EXPECT_NEAR(std::hypot(d.g->x + p2.g->x, d.g->y + p2.g->y), 0.0, 1e-9);
      EXPECT_NEAR(sine(l2.g, l1.g), 0.0, 1e-9);
    }
    clear();
  }
}

namespace {

// The circle passes called on a model made ready by hand (no evaluation), to read their answers
// where an earlier rule of the loop releases another incidence of the same figure first.
class CirclePassAnswersTest : public zrv_test::PatternModelTest {};

}  // namespace

// The symmetric-chord pass releases the incidence of the parallel chord with its second end D once
// the ends are opposite through the centre in pairs: P1 and P3 on one line through it, and P2 and D
// on another or mirrored about two perpendicular lines through it. It takes each pair of first
// points once, so the figure gives one release; with D not opposite P2 it gives none. Each case
// builds its figure beside the earlier ones, which share nothing with it.
TEST_F(CirclePassAnswersTest, SymmetricChordsReleaseTheSecondEndOfTheParallelChord) {
  enum class Opposite { on_one_line, mirrored_twice, not_at_all };
  for (const Opposite how : {Opposite::on_one_line, Opposite::mirrored_twice, Opposite::not_at_all}) {
    SCOPED_TRACE(static_cast<int>(how));
    const Node z = circle(0, 0, 5);
    const Node x = point(0, 0);
    const Node p1 = point(-3, -4);
    const Node p2 = point(5, 0);
    const Node p3 = point(3, 4);
    const Node d = point(-5, 0);
    const Node k1 = line(0, 0, 0.6, 0.8);
    const Node k2 = line(0, 0, 0.8, -0.6);
    const Node k0 = line(0, 0, 1, 0);
    const Node l1 = line(-3, -4, 0.8, 0.4);
    const Node l2 = line(3, 4, 0.8, 0.4);
    join(ZRV_CONCENTRIC, x, z);
    for (const Node& k : {k1, k2, k0}) join(ZRV_COINCIDENT, x, k);
    for (const Node& p : {p1, p2, p3, d}) join(ZRV_COINCIDENT, p, z);
    join(ZRV_COINCIDENT, p1, k1);
    join(ZRV_COINCIDENT, p3, k1);
    if (how == Opposite::on_one_line) {
      join(ZRV_COINCIDENT, p2, k0);
      join(ZRV_COINCIDENT, d, k0);
    } else if (how == Opposite::mirrored_twice) {
      // P2 mirrored about K1 is Q; Q mirrored about K2 is D.
      const Node q = point(-1.4, 4.8);
      join(ZRV_PERPENDICULAR, k2, k1);
      EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p2.owner, q.owner), p2.node, q.node, k1.node),
                nullptr);
      EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, q.owner, d.owner), q.node, d.node, k2.node),
                nullptr);
    }
    const ZRV2_d_node* const chords[] = {join(ZRV_COINCIDENT, p1, l1), join(ZRV_COINCIDENT, p2, l1),
                                         join(ZRV_COINCIDENT, p3, l2), join(ZRV_COINCIDENT, d, l2)};
    join(ZRV_PARALLEL, l2, l1);
    ready();
    const int expected = how == Opposite::not_at_all ? 0 : 1;
    EXPECT_EQ(zrv2_prune_symmetric_chords(z.node), expected);
    // Whichever chord the pass starts from, it releases the second end of the other one.
    int released = 0;
    for (const ZRV2_d_node* k : chords) released += k->status == PRUNED ? 1 : 0;
    EXPECT_EQ(released, expected);
  }
}
