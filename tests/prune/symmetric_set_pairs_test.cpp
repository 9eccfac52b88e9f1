// Point symmetries between two rigid bodies mirrored about a fixed axis, through the ZRV_ interface:
// of three point symmetries between the same two bodies the first stays, the second gives way to
// the symmetry of the two chord lines and the third is implied by the frame of the first two; the
// mirrored body then solves from a moved and turned start. A third pair that does not fit the
// mirror frame is not released, and a refused release leaves every spoke as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/prune_fixture.h"
#include "prune/symmetric_set_pairs.h"
#include "support/fake_application.h"
#include "support/small_stack.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double gap(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

ZRV2_star_node* star_of_symmetric(ZRV2_d_node* d) {
  auto* const s = d != nullptr ? d->as_symmetric_d_node() : nullptr;
  ZRV2_g_node* const star = s != nullptr ? static_cast<ZRV2_symmetric_d_node*>(s)->symmetry_star : nullptr;
  return star != nullptr ? static_cast<ZRV2_star_node*>(star->as_star_node()) : nullptr;
}

// Watches the point symmetries' stars while the over-definition pass runs (the evaluation resets
// them afterwards): the lowest state each star reached.
class StarWatch : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    for (auto& [d, lowest] : lowest_states)
      if (ZRV2_star_node* const star = star_of_symmetric(d)) lowest = std::min(lowest, star->get_state());
    return PassObserver::rule_ran(position, answer);
  }
  std::map<ZRV2_d_node*, int> lowest_states;
};

class SymmetricSetPairsTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    make_system();
    h->manager->root_system->prune_observer = &stars;
  }
  ZRV2_g_node* make_set() {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    return add(g);
  }
  struct Body {
    FakeGeometry* p[4];
    ZRV2_g_node* n[4];
    ZRV2_g_node* set;
  };
  // A body of four points: `shape` mirrored about x = 0 when `mirrored`, then turned and moved.
  Body body(const double (&shape)[4][2], bool mirrored, double dx, double dy, double turn, bool fixed) {
    Body b{};
    b.set = make_set();
    const double c = std::cos(turn), s = std::sin(turn);
    for (int i = 0; i < 4; ++i) {
      const double x = mirrored ? -shape[i][0] : shape[i][0];
      const double y = shape[i][1];
      b.p[i] = app.add_point(dx + c * x - s * y, dy + s * x + c * y);
      b.n[i] = add(b.p[i]);
      EXPECT_EQ(ZRV_move_to_set(h, b.n[i], b.set), 1);
    }
    if (fixed) ZRV_fix(h, b.set);
    return b;
  }
  ZRV2_d_node* mirror(const Body& a, const Body& b, int i) {
    ZRV2_d_node* const d =
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.p[i], b.p[i]), a.n[i], b.n[i], axis_node);
    EXPECT_NE(d, nullptr);
    stars.lowest_states[d] = 3;
    return d;
  }
  void make_axis() {
    axis = app.add_line(0, 0, 0, 1);
    axis_node = add(axis, true);
  }
  int lowest(ZRV2_d_node* d) { return stars.lowest_states[d]; }

  StarWatch stars;
  FakeGeometry* axis = nullptr;
  ZRV2_g_node* axis_node = nullptr;
};

constexpr double kShape[4][2] = {{2, 1}, {9, 1}, {5, 6}, {3, 4}};

}  // namespace

// A fixed body on the right of the axis x = 0 and a free body that is its mirror image, moved and
// turned: three point symmetries hold six equations for the free body's three freedoms.
TEST_F(SymmetricSetPairsTest, MirroredBodyKeepsOnePairAndTheChordLinesAndSolves) {
  make_axis();
  const Body right = body(kShape, false, 0, 0, 0.0, true);
  const Body left = body(kShape, true, 0.8, -1.3, 0.35, false);
  ZRV2_d_node* const first = mirror(right, left, 0);
  ZRV2_d_node* const second = mirror(right, left, 1);
  ZRV2_d_node* const third = mirror(right, left, 2);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(lowest(first), 3);
  EXPECT_EQ(lowest(second), 0);
  EXPECT_EQ(lowest(third), 0);
  for (ZRV2_d_node* d : {first, second, third}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  // Measured on the solved geometry: every point of the free body mirrors its partner about x = 0,
  // the untied fourth point included, and the body kept its shape.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(left.p[i]->x, -right.p[i]->x, 1e-8) << i;
    EXPECT_NEAR(left.p[i]->y, right.p[i]->y, 1e-8) << i;
  }
  EXPECT_NEAR(gap(left.p[0], left.p[1]), 7.0, 1e-8);
}

// Near miss: the free body's third point sits off the mirror frame (its shape differs there), so
// its symmetry is not implied and stays; only the second pair gives way to the chord lines.
TEST_F(SymmetricSetPairsTest, ThirdPairOffTheMirrorFrameStays) {
  make_axis();
  const Body right = body(kShape, false, 0, 0, 0.0, true);
  const double bent[4][2] = {{2, 1}, {9, 1}, {5.5, 6}, {3, 4}};
  const Body left = body(bent, true, 0.8, -1.3, 0.35, false);
  ZRV2_d_node* const first = mirror(right, left, 0);
  ZRV2_d_node* const second = mirror(right, left, 1);
  ZRV2_d_node* const third = mirror(right, left, 2);
  evaluate();
  EXPECT_EQ(lowest(first), 3);
  EXPECT_EQ(lowest(second), 0);
  EXPECT_EQ(lowest(third), 3);
}

// Near miss: the second pair's distance differs from the first pair's (the bodies are not mirror
// images there), so no chord-line symmetry is made and nothing is released.
TEST_F(SymmetricSetPairsTest, UnequalPairDistancesReleaseNothing) {
  make_axis();
  const Body right = body(kShape, false, 0, 0, 0.0, true);
  const double longer[4][2] = {{2, 1}, {10, 1}, {5.5, 6.5}, {3, 4}};
  const Body left = body(longer, true, 0.8, -1.3, 0.35, false);
  ZRV2_d_node* const first = mirror(right, left, 0);
  ZRV2_d_node* const second = mirror(right, left, 1);
  evaluate();
  EXPECT_EQ(lowest(first), 3);
  EXPECT_EQ(lowest(second), 3);
}

namespace {

class StarReleaseTest : public zrv_test::PatternModelTest {};

}  // namespace

// A star whose spokes were released already refuses a second release; every spoke keeps the status
// and the inactive links it had (a refusal must not put a released relation back into the solve).
TEST_F(StarReleaseTest, RefusedReleaseRestoresTheFormerStatuses) {
  const Node a = point(1, 0), b = point(-1, 0), x = line(0, 0, 0, 1);
  ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, x.node);
  ASSERT_NE(d, nullptr);
  prepare();
  ZRV2_star_node* const star = star_of_symmetric(d);
  ASSERT_NE(star, nullptr);
  ASSERT_EQ(star->release_spokes(PRUNED), 1);
  EXPECT_EQ(star->get_state(), 0);
  EXPECT_EQ(star->release_spokes(REDUNDANT), 0);
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke}) {
    EXPECT_EQ(spoke->status, PRUNED);
    EXPECT_FALSE(spoke->first_link()->is_active());
    EXPECT_FALSE(spoke->second_link()->is_active());
  }
}

// A held spoke refuses: the spokes released before it get back their former status and links.
TEST_F(StarReleaseTest, HeldSpokeUndoesTheSpokesReleasedBeforeIt) {
  const Node a = point(1, 0), b = point(-1, 0), x = line(0, 0, 0, 1);
  ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, x.node);
  ASSERT_NE(d, nullptr);
  prepare();
  ZRV2_star_node* const star = star_of_symmetric(d);
  ASSERT_NE(star, nullptr);
  star->first_spoke->set_status(RESOLVED, 0);
  star->third_spoke->d_flags |= ZRV2_d_node::kHeld;
  const int second_status = star->second_spoke->status;
  EXPECT_EQ(star->release_spokes(PRUNED), 0);
  EXPECT_EQ(star->get_state(), 3);
  EXPECT_EQ(star->first_spoke->status, RESOLVED);
  EXPECT_EQ(star->second_spoke->status, second_status);
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke})
    EXPECT_TRUE(spoke->first_link()->is_active());
}

namespace {

// Rigid bodies chained by coincident points, each mirrored about one fixed axis by a body chained
// the same way; the set pair rule runs on its own on the prepared model.
struct SetPairChain {
  int shared;  // coincident points per link
  int bodies;  // pairs of bodies
  const char* name;
};

class SetPairChainTest : public zrv_test::PatternModelTest, public ::testing::WithParamInterface<SetPairChain> {
 protected:
  struct Link {
    ZRV2_d_node* first = nullptr;   // symmetry of the bodies' first points
    ZRV2_d_node* second = nullptr;  // symmetry of their second points
  };
  // Body k of a side holds the chain's points k and k + 1 (two points each, `side` -1 mirrors them);
  // its first `shared` points of k + 1 coincide with the next body's points of k + 1.
  std::vector<Link> build(int bodies, int shared) {
    axis = line(0, 0, 0, 1);
    ZRV_fix(h, axis.node);
    std::vector<Link> links;
    std::vector<Node> last_left, last_right;
    for (int k = 0; k < bodies; ++k) {
      std::vector<Node> left, right;
      for (int side : {1, -1}) {
        ZRV2_g_node* const set = add_set();
        std::vector<Node>& body = side == 1 ? left : right;
        for (int j = k; j <= k + 1; ++j) {
          const double ax = 3 + j % 3, ay = 2.0 * j, bx = 7 - j % 2, by = 2.0 * j + 1;
          for (const auto& [x, y] : {std::pair{ax, ay}, std::pair{bx, by}}) {
            body.push_back(point(side * x, y));
            EXPECT_EQ(ZRV_move_to_set(h, body.back().node, set), 1);
          }
        }
        const std::vector<Node>& before = side == 1 ? last_left : last_right;
        for (int i = 0; k > 0 && i < shared; ++i) join(ZRV_COINCIDENT, before[2 + i], body[i]);
      }
      links.push_back({mirror(left[0], right[0]), mirror(left[1], right[1])});
      last_left = left;
      last_right = right;
    }
    return links;
  }
  ZRV2_d_node* mirror(Node a, Node b) {
    ZRV2_d_node* const d =
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  void prune() {
    ready();
    ZRV2_model_statistics counts{};
    counts.symmetrics = 1;
    counts.rigid_sets = 1;
    zrv2_prune_axis_symmetric_sets(&root()->internal_d_list, &counts);
  }
  static int state(ZRV2_d_node* d) { return star_of_symmetric(d)->get_state(); }

  Node axis{};
};

}  // namespace

// The newest pair of bodies keeps its first point symmetry; the frame it spans with the chord lines
// is carried along the coincidences to every older pair, whose first point symmetries become
// implied. With one shared point per link the walk is as deep as the chain; with two, every link
// reaches the next pair by two paths, so a walk that followed every path would double per link.
// Both ran on a host's small stack: a call per link ran it out, and two paths per link never ended.
TEST_P(SetPairChainTest, FrameIsCarriedAlongTheWholeChainOnce) {
  const int bodies = GetParam().bodies;
  const std::vector<Link> links = build(bodies, GetParam().shared);
  zrv_test::on_small_stack([&] { prune(); });
  EXPECT_EQ(state(links.back().first), 3);
  for (int k = 0; k < bodies; ++k) {
    EXPECT_EQ(state(links[k].second), 0) << k;
    if (k + 1 < bodies) {
      EXPECT_EQ(state(links[k].first), 0) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shared, SetPairChainTest,
                         ::testing::Values(SetPairChain{1, 500, "OnePointDeep"}, SetPairChain{2, 8, "TwoPointsShort"},
                                           SetPairChain{2, 60, "TwoPointsLong"}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

class SetPairRecordTest : public zrv_test::PatternModelTest {
 protected:
  Node point_in(ZRV2_g_node* set, double x, double y) {
    const Node p = point(x, y);
    EXPECT_EQ(ZRV_move_to_set(h, p.node, set), 1);
    return p;
  }
};

}  // namespace

// Of the record's point symmetries, one whose points are identical with the first pair's (each lies
// on the first pair's point of its body) repeats that pair: it is released at once, and the next
// symmetry becomes the second pair in its place, so the fourth is still implied by the frame.
TEST_F(SetPairRecordTest, PairRepeatingTheFirstByClassesIsReleasedAndTheNextTakesItsPlace) {
  const Node axis = line(0, 0, 0, 1);
  ZRV_fix(h, axis.node);
  ZRV2_g_node* const right = rigid_set();
  ZRV2_g_node* const left = rigid_set();
  std::vector<Node> r, l;
  for (const auto& xy : kShape) {
    r.push_back(point_in(right, xy[0], xy[1]));
    l.push_back(point_in(left, -xy[0], xy[1]));
  }
  // The twins of the first points.
  r[3] = point_in(right, kShape[0][0], kShape[0][1]);
  l[3] = point_in(left, -kShape[0][0], kShape[0][1]);
  join(ZRV_COINCIDENT, r[0], r[3]);
  join(ZRV_COINCIDENT, l[0], l[3]);
  auto mirrored = [&](int i) {
    ZRV2_d_node* const d =
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, r[i].owner, l[i].owner), r[i].node, l[i].node, axis.node);
    EXPECT_NE(d, nullptr);
    return d;
  };
  ZRV2_d_node* const symmetrics[] = {mirrored(0), mirrored(3), mirrored(1), mirrored(2)};
  ready();
  ZRV2_star_node* const first = star_of_symmetric(symmetrics[0]);
  ZRV2_star_node* const repeated = star_of_symmetric(symmetrics[1]);
  ZRV2_star_node* const second = star_of_symmetric(symmetrics[2]);
  ZRV2_star_node* const fourth = star_of_symmetric(symmetrics[3]);
  for (ZRV2_star_node* star : {first, repeated, second, fourth}) {
    ASSERT_NE(star, nullptr);
    ASSERT_EQ(star->get_state(), 3);
  }
  ZRV2_set_pair_record record;
  record.first_set = right;
  record.second_set = left;
  record.stars = {first, repeated, second, fourth};
  zrv2_resolve_set_pair_record(record, &root()->internal_d_list);
  EXPECT_EQ(first->get_state(), 3);
  EXPECT_EQ(repeated->get_state(), 0);
  EXPECT_EQ(second->get_state(), 0);
  EXPECT_EQ(fourth->get_state(), 0);
  EXPECT_EQ(record.p2, r[1].node);
  EXPECT_EQ(record.q2, l[1].node);
  EXPECT_NE(record.line_star, nullptr);
}
