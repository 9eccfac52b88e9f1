// Node refresh after a regeneration, visits with members, and the small node tests of closed-form
// resolution: concentric-only links, free loop elements, the equal-pair axis record and the
// coincidence of partner points.

#include <cmath>
#include <vector>

#include "compute_fixture.h"
#include "foundation/containers/flag.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/node_refresh.h"
#include "resolve/resolve_record.h"

namespace {

using compute_test::ComputeFixture;

class NodeRefreshTest : public ComputeFixture {
 protected:
  static void shift(ZRV2_g_node* g, double dx) {
    ZRV2_transform_2d t(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(dx, 0.0));
    g->geometry_object()->apply_transform(t, 0);
  }
  static bool at_identity(ZRV2_g_node* g) {
    ZRV2_transform_2d t;
    g->geometry_object()->current_transform(t);
    return t.is_identity_incl_sizes(1e-12, 1e-12);
  }
};

// A node whose owner refuses or grants the regeneration.
class RegeneratingNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int regenerate(int, int) override {
    ++calls;
    return answer;
  }
  int answer = 1;
  int calls = 0;
};

TEST_F(NodeRefreshTest, RefreshRestartsTransformsOnlyWhenRegenerated) {
  for (int answer : {1, 0}) {
    auto* g = adopt(
        new RegeneratingNode(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0));
    g->answer = answer;
    shift(g, 2.0);
    EXPECT_EQ(g->refresh_from_application(0, 0), answer);
    EXPECT_EQ(g->calls, 1);
    EXPECT_EQ(at_identity(g), answer == 1) << answer;
    // The switch is held only while the refresh runs.
    EXPECT_EQ(ctx()->refresh_switch, 0);
  }
  // No visit mark is left taken.
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

// A visit flag that counts the nodes it marks.
class CountingFlag : public ZRV2_flag {
 public:
  explicit CountingFlag(std::uint32_t* pool) : ZRV2_flag(pool) {}
  ~CountingFlag() override { release(); }
  void note_marked(ZRV2_node* node) override { noted.push_back(node); }
  std::vector<ZRV2_node*> noted;
};

TEST_F(NodeRefreshTest, VisitWithMembersSkipsANodeOnlyWhileItIsOnTheChain) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  // a -> b -> a (a cycle) and a -> c -> b: b is reached along two separate paths.
  a->add_attached_node(b);
  b->add_attached_node(a);
  a->add_attached_node(c);
  c->add_attached_node(b);
  for (ZRV2_g_node* g : {a, b, c}) shift(g, 1.0);
  CountingFlag flag(&ctx()->flag_pool);
  a->visit_with_members(flag, 1);
  int visits_a = 0;
  int visits_b = 0;
  for (ZRV2_node* n : flag.noted) {
    visits_a += n == a;
    visits_b += n == b;
  }
  EXPECT_EQ(visits_a, 1);
  EXPECT_EQ(visits_b, 2);
  for (ZRV2_g_node* g : {a, b, c}) {
    EXPECT_TRUE(at_identity(g));
    EXPECT_FALSE(flag.is_marked(g));
  }
  // Without members only the node itself is visited.
  CountingFlag alone(&ctx()->flag_pool);
  a->visit_with_members(alone, 0);
  EXPECT_EQ(alone.noted.size(), 1u);
  // The erasure of nodes does not expect attachments that run in a cycle.
  a->remove_attached_node(b);
  a->remove_attached_node(c);
  b->remove_attached_node(a);
  c->remove_attached_node(b);
}

// A chain of attached nodes (an offset of an offset of ...) is as long as the host makes it: the
// visit and the help-point refresh reach its far end without descending the call stack, and give
// their marks back.
TEST_F(NodeRefreshTest, LongAttachedChainIsWalkedToItsEnd) {
  constexpr int kLength = 60000;
  std::vector<ZRV2_g_node*> chain;
  chain.reserve(kLength);
  for (int i = 0; i < kLength; ++i) chain.push_back(add(nullptr, kGKindPoint));
  for (int i = 0; i + 1 < kLength; ++i) chain[i]->add_attached_node(chain[i + 1]);
  chain.back()->add_attached_node(chain.front());  // and back to the start
  ZRV2_g_node* const last = point(5, 0);
  chain.back()->add_attached_node(last);
  shift(last, 1.0);
  CountingFlag flag(&ctx()->flag_pool);
  chain.front()->visit_with_members(flag, 1);
  EXPECT_EQ(flag.noted.size(), static_cast<std::size_t>(kLength) + 1);
  EXPECT_TRUE(at_identity(last));
  for (ZRV2_g_node* g : chain) ASSERT_FALSE(flag.is_marked(g));
  chain.front()->refresh_help_points(nullptr);
  EXPECT_EQ(ctx()->flag_pool, flag.bit());  // only the counting flag is still taken
  chain.back()->remove_attached_node(last);
  chain.back()->remove_attached_node(chain.front());
  for (int i = 0; i + 1 < kLength; ++i) chain[i]->remove_attached_node(chain[i + 1]);
}

TEST_F(NodeRefreshTest, OnlyConcentricConstraints) {
  ZRV2_g_node* bare = circle(0, 0, 1);
  EXPECT_EQ(bare->only_concentric_constraints(0), 1);

  ZRV2_g_node* c = circle(0, 0, 1);
  constraint(c, circle(0, 0, 2), CONCENTRIC);
  EXPECT_EQ(c->only_concentric_constraints(0), 1);
  ZRV2_g_node* single = circle(0, 0, 1);
  constraint(single, point(3, 0), DISTANCE);
  EXPECT_EQ(single->only_concentric_constraints(0), 0);
  EXPECT_EQ(single->only_concentric_constraints(1), 1);
  constraint(c, point(4, 0), TANGENT);
  EXPECT_EQ(c->only_concentric_constraints(0), 0);
  EXPECT_EQ(c->only_concentric_constraints(1), 0);
}

TEST_F(NodeRefreshTest, PartnerPointsCoincide) {
  ZRV2_g_node* own = point(0, 0);
  ZRV2_g_node* p = point(2, 2);
  ZRV2_g_node* near = point(2, 2 + 1e-12);
  ZRV2_g_node* far = point(3, 2);
  ZRV2_g_node* c = circle(2, 2, 1);
  ZRV2_h_node* lp = constraint(own, p, DISTANCE)->first_link();
  ZRV2_h_node* ln = constraint(own, near, DISTANCE)->first_link();
  ZRV2_h_node* lf = constraint(own, far, DISTANCE)->first_link();
  ZRV2_h_node* lc = constraint(own, c, DISTANCE)->first_link();
  EXPECT_EQ(zrv2_partner_points_coincide(lp, ln, ctx()), 1);
  EXPECT_EQ(zrv2_partner_points_coincide(lp, lf, ctx()), 0);
  EXPECT_EQ(zrv2_partner_points_coincide(lp, lc, ctx()), 0);
}

TEST_F(NodeRefreshTest, EqualPairAxisRecordUsesTheBisector) {
  ZRV2_g_node* own = point(5, 5);
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(2, 0);
  ZRV2_h_node* la = constraint(own, a, DISTANCE)->first_link();
  ZRV2_h_node* lb = constraint(own, b, DISTANCE)->first_link();
  ZRV2_line axis(ZRV2_vector_2d(9, 9), ZRV2_vector_2d(1, 0), own->solve_state(), ctx());
  ZRV2_resolve_record record(nullptr, nullptr, nullptr);
  record.value = 3.0;
  record.non_negative_distance = 0;
  ZRV2_geometry* const own_geometry = own->geometry_object();
  EXPECT_EQ(zrv2_equal_pair_axis_record(&record, own_geometry, &axis, la, lb), &record);
  ZRV2_vector_2d p;
  ZRV2_vector_2d d;
  axis.line_point(p, 1);
  axis.line_direction(d, 1);
  EXPECT_NEAR(p.x, 1.0, 1e-12);
  EXPECT_NEAR(p.y, 0.0, 1e-12);
  EXPECT_NEAR(std::fabs(d.y), 1.0, 1e-12);
  EXPECT_EQ(record.value, 0.0);
  EXPECT_EQ(record.non_negative_distance, 1);
  EXPECT_EQ(record.geometry_a, own_geometry);
  EXPECT_EQ(record.geometry_b, &axis);
  EXPECT_EQ(record.data, nullptr);
  EXPECT_EQ(record.a_first, 1);
  EXPECT_EQ(record.geometry_c, nullptr);
}

TEST_F(NodeRefreshTest, SymmetryAxisOfTwoLines) {
  ZRV2_g_node* x_axis = line(0, 0, 1, 0);
  ZRV2_g_node* y_axis = line(0, 0, 0, 1);
  ZRV2_line out(ZRV2_vector_2d(9, 9), ZRV2_vector_2d(1, 0), x_axis->solve_state(), ctx());
  const double h = std::sqrt(0.5);
  struct Case {
    int mode;
    double dx, dy;
  } cases[] = {{1, h, h}, {2, h, -h}};
  for (const Case& c : cases) {
    ASSERT_EQ(x_axis->geometry_object()->symmetry_axis_with(y_axis->geometry_object(), c.mode, &out), 1);
    ZRV2_vector_2d d;
    out.line_direction(d, 1);
    EXPECT_NEAR(d.x, c.dx, 1e-12) << c.mode;
    EXPECT_NEAR(d.y, c.dy, 1e-12) << c.mode;
  }
  // Parallel lines have no bisector through an intersection.
  ZRV2_g_node* other = line(0, 3, 1, 0);
  EXPECT_EQ(x_axis->geometry_object()->symmetry_axis_with(other->geometry_object(), 1, &out), 0);
}

TEST_F(NodeRefreshTest, FreeLoopElementTests) {
  ZRV2_g_node* bare = point(0, 0);
  EXPECT_EQ(bare->is_free_loop_element(), 1);

  ZRV2_g_node* fixed = point(0, 0);
  fixed->fixity = kFixityFixed;
  EXPECT_EQ(fixed->is_free_loop_element(), 0);

  // Without a loop hub a coincidence has no loop neighbour to lead to.
  ZRV2_g_node* tied = point(0, 0);
  constraint(tied, point(0, 0), COINCIDENT);
  EXPECT_EQ(tied->is_free_loop_element(), 0);

  // A node that depends on another through a DEPENDENCE whose second end is the node itself fails.
  ZRV2_g_node* dependent = point(0, 0);
  ZRV2_g_node* source = point(1, 0);
  constraint(source, dependent, DEPENDENCE);
  constraint(dependent, source, DEPENDENCE);
  EXPECT_EQ(dependent->is_free_loop_element(), 0);
}

}  // namespace
