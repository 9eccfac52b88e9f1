// The candidate search of automatic constraining, read from the candidate stack it leaves: which
// pairs it proposes for each kind, with which value holder and help points, and how its numbers
// run. Sketches are added through the ZRV_ interface; the run is driven kind by kind.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "auto/autocon_request.h"
#include "auto/autoconstrain.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "support/fake_application.h"
#include "support/spline_records.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

// What the search left on the stack for one proposal.
struct Found {
  ZRV2_g_node *a, *b, *c, *d;
  int holder_kind;
  ZRV2_geometry* help_a;  // the geometry the first help point is bound to (null: no help point)
  ZRV2_geometry* help_b;
  int sequence;
};

struct Options {
  bool minimum = false;  // maximum mode unless a case asks for the minimum
  bool help_points = true;
  double tolerance = 0.01;
};

class AutoconSearchTest : public ::testing::Test {
 protected:
  AutoconSearchTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_automatic_reports();
    app.register_with(h);
  }
  ~AutoconSearchTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (first == nullptr) first = n;
    return n;
  }

  // One kind's search over the whole model, or with the reference pairs and equal-distance pairs.
  std::vector<Found> search(int kind, const Options& o, std::vector<ZRV2_g_node*> five = {},
                            std::vector<ZRV2_g_node*> six = {}) {
    ZRV2_idimension_system* const system = first->dimension_system();
    std::vector<Found> out;
    {
      ZRV2_autocon_request request;
      request.linear_tolerance = o.tolerance;
      request.angular_tolerance = o.tolerance;
      request.set_array(4, five.data(), static_cast<int>(five.size()));
      request.set_array(5, six.data(), static_cast<int>(six.size()));
      ZRV2_autocon_run run(system, request);
      run.kind = kind;
      run.minimum = o.minimum;
      run.help_points = o.help_points;
      int baseline = 0;
      EXPECT_TRUE(run.prepare(&baseline));
      run.autocon_find_candidates();
      for (ZRV2_autocon_candidate* c : run.candidates) {
        ZRV2_help_point_dimension* const hp = dynamic_cast<ZRV2_help_point_dimension*>(c->holder);
        out.push_back({c->a, c->b, c->c, c->d, c->holder->kind,
                       hp != nullptr && hp->help_point_a() != nullptr ? hp->geometry_a() : nullptr,
                       hp != nullptr && hp->help_point_b() != nullptr ? hp->geometry_b() : nullptr, c->sequence});
      }
    }
    system->reset(0, 0, 1, 0);
    return out;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  ZRV2_g_node* first = nullptr;  // the first geometry added (its system is the one searched)
};

std::set<ZRV2_g_node*> pair_of(const Found& f) { return {f.a, f.b}; }

}  // namespace

// COINCIDENT and TANGENT contacts. A point near a line is one plain proposal. Other pairs go through
// their contact pairs: with help points on, every pair within the tolerance is its own proposal and
// keeps a help point on each geometry that is not a point or a line; with help points off only the
// closest pair is proposed and keeps help points on curves only (a circle is none).
TEST_F(AutoconSearchTest, ContactProposalsFollowTheirContactPairs) {
  ZRV2_g_node* const dot = add(app.add_point(0.1, 0.0));
  ZRV2_g_node* const ring = add(app.add_circle(0, 0, 1));
  ZRV2_g_node* const hoop = add(app.add_circle(20, 0, 1));
  ZRV2_g_node* const wall = add(app.add_line(21.003, 0, 0, 1));  // 0.003 beside the hoop
  ZRV2_g_node* const post = add(app.add_point(21.003, 10));      // on the wall
  using Pairs = std::multiset<std::set<ZRV2_g_node*>>;
  struct Case {
    const char* name;
    int kind;
    Options options;
    Pairs pairs;
    bool help_on_circle;
  } const cases[] = {
      // The dot 0.1 off the ring's centre is 0.9 from its near side and 1.1 from its far side.
      {"a dot in a ring, both sides within the tolerance", COINCIDENT, {false, true, 1.5},
       {{dot, ring}, {dot, ring}, {post, wall}}, true},
      {"only the nearer side without help points", COINCIDENT, {false, false, 1.5}, {{dot, ring}, {post, wall}}, false},
      {"a point on a line alone within a small tolerance", COINCIDENT, {false, true, 0.01}, {{post, wall}}, false},
      {"a line touching a circle", TANGENT, {false, true, 0.01}, {{hoop, wall}}, true},
      {"a line touching a circle, help points off", TANGENT, {false, false, 0.01}, {{hoop, wall}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Found> found = search(c.kind, c.options);
    Pairs pairs;
    for (const Found& f : found) {
      pairs.insert(pair_of(f));
      EXPECT_EQ(f.holder_kind, c.kind);
      for (auto [node, help] : {std::pair{f.a, f.help_a}, std::pair{f.b, f.help_b}}) {
        const bool circle = node == ring || node == hoop;
        EXPECT_EQ(help, circle && c.help_on_circle ? zrv2_node_reads::geometry_of(node) : nullptr)
            << "never on a point or a line; on a circle only when each pair stands alone";
      }
    }
    EXPECT_EQ(pairs, c.pairs);
  }
}

// The class kinds group the candidate list: each member joins the group of the first geometry it
// matches and is proposed with that geometry only, so three parallel lines give two proposals from
// one line. IDENTICAL proposes with a COINCIDENT holder. Minimum mode skips the well-defined pairs.
TEST_F(AutoconSearchTest, ClassKindsProposeFromEachGroupsFirstMember) {
  ZRV2_g_node* const lines[3] = {add(app.add_line(0, 0, 1, 0)), add(app.add_line(0, 2, 1, 0.001)),
                                 add(app.add_line(0, 4, 1, -0.001))};
  ZRV2_g_node* const q1 = add(app.add_point(9, 9));
  ZRV2_g_node* const q2 = add(app.add_point(9.001, 9));
  std::vector<Found> found = search(PARALLEL, {});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].a, found[1].a);
  EXPECT_NE(found[0].b, found[1].b);
  std::set<ZRV2_g_node*> all{found[0].a, found[0].b, found[1].b};
  EXPECT_EQ(all, (std::set<ZRV2_g_node*>{lines[0], lines[1], lines[2]}));
  for (const Found& f : found) EXPECT_EQ(f.holder_kind, PARALLEL);

  found = search(IDENTICAL, {});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(pair_of(found[0]), (std::set<ZRV2_g_node*>{q1, q2}));
  EXPECT_EQ(found[0].holder_kind, COINCIDENT);

  // Fixed, the lines are well-defined: minimum mode has nothing to propose between them.
  for (ZRV2_g_node* l : lines) ZRV_fix(h, l);
  Options minimum;
  minimum.minimum = true;
  EXPECT_TRUE(search(PARALLEL, minimum).empty());
  EXPECT_EQ(search(PARALLEL, {}).size(), 2u);
}

// EQUAL_DISTANCE. Without reference pairs the equal-distance pairs are grouped among themselves and
// each later pair of a group is proposed with the group's first; a pair repeated in the other order
// joins its group unproposed. With reference pairs each one is proposed with every pair of equal
// length that is not itself.
TEST_F(AutoconSearchTest, EqualDistancePairsAreGroupedOrMatchedToTheReferences) {
  ZRV2_g_node* p[8];
  const double xy[8][2] = {{0, 0}, {3, 0}, {10, 0}, {10, 3.001}, {20, 0}, {22.4, 1.8}, {30, 0}, {35, 0}};
  for (int i = 0; i < 8; ++i) p[i] = add(app.add_point(xy[i][0], xy[i][1]));
  // Pairs 0-1, 2-3 and 4-5 are 3 long, 6-7 is 5 long; 1-0 repeats the first.
  std::vector<ZRV2_g_node*> six = {p[0], p[1], p[2], p[3], p[6], p[7], p[1], p[0], p[4], p[5]};
  std::vector<Found> found = search(EQUAL_DISTANCE, {}, {}, six);
  ASSERT_EQ(found.size(), 2u);
  for (const Found& f : found) {
    EXPECT_EQ(f.a, p[0]);
    EXPECT_EQ(f.b, p[1]);
    EXPECT_EQ(f.holder_kind, EQUAL_DISTANCE);
  }
  EXPECT_EQ(std::set<ZRV2_g_node*>({found[0].c, found[1].c}), (std::set<ZRV2_g_node*>{p[2], p[4]}));

  std::vector<ZRV2_g_node*> five = {p[2], p[3]};
  found = search(EQUAL_DISTANCE, {}, five, six);
  ASSERT_EQ(found.size(), 3u);  // 0-1, its repetition 1-0 and 4-5; not 6-7, not itself
  for (const Found& f : found) {
    EXPECT_EQ(f.a, p[2]);
    EXPECT_EQ(f.b, p[3]);
  }
}

// Every proposal takes the manager's next number, and the numbers keep growing from run to run.
TEST_F(AutoconSearchTest, SequenceNumbersGrowAcrossRuns) {
  add(app.add_point(0, 0.001));
  add(app.add_line(0, 0, 1, 0));
  add(app.add_point(4, -0.002));
  const std::vector<Found> first = search(COINCIDENT, {});
  const std::vector<Found> second = search(COINCIDENT, {});
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_LT(first[0].sequence, first[1].sequence);
  EXPECT_LT(first[1].sequence, second[0].sequence);
  EXPECT_LT(second[0].sequence, second[1].sequence);
}

// In minimum mode a proposal stands for the first pair of its classes' members the application
// weighs at 0 or more, and its help points follow: a line touching two identical rings is proposed
// with the second ring when the first is weighed down, its help point bound to that ring.
TEST_F(AutoconSearchTest, ClassMembersReplaceTheProposedPairWithTheirHelpPoints) {
  // Coincident circles are one identity class.
  FakeGeometry* const first_ring = app.add_circle(0, 0, 1);
  FakeGeometry* const second_ring = app.add_circle(0, 0, 1);
  ZRV2_g_node* const r1 = add(first_ring);
  ZRV2_g_node* const r2 = add(second_ring);
  ZRV2_g_node* const top = add(app.add_line(0, 1.002, 1, 0));
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, first_ring, second_ring), r1, r2), nullptr);
  app.weigh = [&](const zrv_test::AutoReport& r) {
    return (r.handles[0] == first_ring || r.handles[1] == first_ring) ? -1.0 : 0.0;
  };
  Options minimum;
  minimum.minimum = true;
  const std::vector<Found> found = search(TANGENT, minimum);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(pair_of(found[0]), (std::set<ZRV2_g_node*>{r2, top}));
  ZRV2_geometry* const help = found[0].a == r2 ? found[0].help_a : found[0].help_b;
  EXPECT_EQ(help, zrv2_node_reads::geometry_of(r2));
}

// Two curves that touch bending alike are no tangency: the curvature match holds for TANGENT
// between curves whose second derivatives at the contact agree within the linear resolution only.
TEST_F(AutoconSearchTest, CurvatureMatchOnlyForTangentCurvesBendingAlike) {
  auto spline = [this](double bend) {
    FakeGeometry* const owner = app.add_point(0, 0);
    owner->type = ZRV_SPLINE;
    double xy[6] = {0, 0, 1, bend, 2, 0};
    double knots[6] = {0, 0, 0, 1, 1, 1};
    ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 2, 3, xy, knots);
    int status = -1;
    return zrv2_node_reads::geometry_of(ZRV_add_spline_g(h, owner, &r, &status));
  };
  ZRV2_geometry* const arch = spline(1);
  ZRV2_geometry* const twin = spline(1);
  ZRV2_geometry* const flat = spline(0.5);
  ZRV2_geometry* const ring = zrv2_node_reads::geometry_of(add(app.add_circle(1, -0.5, 1)));
  ASSERT_NE(arch, nullptr);
  ASSERT_NE(flat, nullptr);
  constexpr double r = 1e-6;
  struct Case {
    const char* name;
    int kind;
    ZRV2_geometry *a, *b;
    bool match;
  } const cases[] = {
      {"one shape at one parameter", TANGENT, arch, twin, true},
      {"a flatter curve", TANGENT, arch, flat, false},
      {"not a tangency", COINCIDENT, arch, twin, false},
      {"a circle is no curve here", TANGENT, arch, ring, false},
  };
  for (const Case& c : cases) EXPECT_EQ(zrv2_autocon_curvature_match(c.kind, c.a, c.b, 0.5, 0.5, r), c.match) << c.name;
}
