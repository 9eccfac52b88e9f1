// The redundancy passes that compare members of equality groups: duplicate members between the same
// identity classes, members spanning radii or diameters of equal circles, mirror images of a member,
// collinear sums and parallel ladders. Each pass is judged on its own inside the over-definition pass
// on a sketch built through the ZRV_ interface; whole sketches then solve from moved positions with
// the implied member released, measured by the test itself, and near misses keep every member.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "evaluate/model_statistics.h"
#include "foundation/values/vector_2d.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/end_link_walk.h"
#include "prune/equal_distance_fixture.h"
#include "prune/redundancy_direction_tests.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/redundancy_passes.h"
#include "prune/redundancy_release_routines.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EqualGroupMemberPassesTest : public EqualDistanceSketch {
 protected:
  ZRV2_d_node* member(Node a, Node b) { return zrv2_find_equal_d_node_between(a.node, b.node); }
  // Any member between the classes of a and b, released or not (the finder sees open ones only).
  ZRV2_d_node* any_member(Node a, Node b) {
    ZRV2_d_node* found = nullptr;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d == nullptr || d->kind != DISTANCE || !zrv2_is_equal_distance_member(d)) return;
      ZRV2_g_node* const x = d->first_end_node();
      ZRV2_g_node* const y = d->second_end_node();
      if ((same(x, a.node) && same(y, b.node)) || (same(x, b.node) && same(y, a.node))) found = d;
    });
    return found;
  }
  // Runs `probe` once, right after the loop rule at `position` of the first round.
  class ProbeAt : public ZRV2_prune_observer {
   public:
    ProbeAt(int at, std::function<void()> f) : position(at), probe(std::move(f)) {}
    int rule_ran(int at, int answer) override {
      if (at == position && probe) {
        probe();
        probe = nullptr;
      }
      return answer;
    }
    int position;
    std::function<void()> probe;
  };
  void set_up_and_probe_at(int position, std::function<void()> f) {
    ProbeAt observer(position, std::move(f));
    root()->prune_observer = &observer;
    set_up_and_prune();
    root()->prune_observer = nullptr;
  }
  // A-B with C-D and A-B2 with E-F in two groups, B2 coincident with B: A-B and A-B2 measure one
  // distance.
  struct DuplicateFigure {
    Node a, b, b2, c, d, e, f;
  };
  DuplicateFigure duplicate_figure() {
    const DuplicateFigure fig{point(0, 0), point(3, 0), point(3, 0), point(0, 5), point(3, 5), point(0, 9), point(3, 9)};
    join(ZRV_COINCIDENT, fig.b, fig.b2);
    equal(fig.a, fig.b, fig.c, fig.d);
    equal(fig.a, fig.b2, fig.e, fig.f);
    return fig;
  }
  void mirror(const Node& a, const Node& b, const Node& axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
  // Runs `probe` at the first round of the over-definition pass of a whole evaluation (the symmetry
  // stars exist only once the evaluation has prepared its constraints).
  int evaluate_with_probe(const std::function<void()>& probe) {
    Probe observer(probe);
    root()->prune_observer = &observer;
    const int answer = evaluate();
    root()->prune_observer = nullptr;
    return answer;
  }
  // Takes the members between the pairs at the first rule of the over-definition pass and counts,
  // right after the redundancy passes of the tail, how many of them are released.
  class ReleaseWatch : public ZRV2_prune_observer {
   public:
    explicit ReleaseWatch(std::vector<std::pair<Node, Node>> p) : pairs(std::move(p)) {}
    int rule_ran(int position, int answer) override {
      if (members.empty())
        for (const auto& [a, b] : pairs) members.push_back(zrv2_find_equal_d_node_between(a.node, b.node));
      if (position == zrv2_tail_position(18)) {
        seen = 0;
        for (ZRV2_d_node* m : members) seen += m != nullptr && released(m) ? 1 : 0;
      }
      return answer;
    }
    std::vector<std::pair<Node, Node>> pairs;
    std::vector<ZRV2_d_node*> members;
    int seen = -1;
  };
  int watched_evaluation(std::vector<std::pair<Node, Node>> pairs, int* answer) {
    ReleaseWatch watch(std::move(pairs));
    root()->prune_observer = &watch;
    *answer = evaluate();
    root()->prune_observer = nullptr;
    return watch.seen;
  }
  void expect_solved(const std::vector<ZRV2_d_node*>& made) {
    for (ZRV2_d_node* d : made) {
      const int status = ZRV_status_d(h, d);
      EXPECT_TRUE(status == D_SOLVED || status == D_BETWEEN_FIXED) << "status " << status;
    }
  }
  static double length(const Node& a, const Node& b) { return distance(a.owner, b.owner); }
  static double cross_of(const Node& a, const Node& b, const Node& c, const Node& d) {
    return (b.owner->x - a.owner->x) * (d.owner->y - c.owner->y) -
           (b.owner->y - a.owner->y) * (d.owner->x - c.owner->x);
  }
};

// ---- duplicate members ----

// A-B and A-B2 with B2 coincident with B measure one distance: the pass merges the two groups and
// releases the second member; the kept member's group now holds C-D and E-F together.
TEST_F(EqualGroupMemberPassesTest, DuplicateMembersMergeTheirGroupsAndReleaseTheSecond) {
  const auto [a, b, b2, c, d, e, f] = duplicate_figure();
  int count = -1;
  ZRV2_d_node *ab = nullptr, *ab2 = nullptr, *cd = nullptr, *ef = nullptr;
  // Judged before the loop's own duplicate rule (which runs this pass on every node) gets to it.
  set_up_and_probe_at(zrv2_loop_position(5), [&] {
    ab = any_member(a, b);
    cd = member(c, d);
    ef = member(e, f);
    // Both A-B and A-B2 lie between the classes of A and B: find them by their own ends.
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const m = v->as_d_node();
      if (m != nullptr && zrv2_is_equal_distance_member(m) && m->second_end_node() == b2.node) ab2 = m;
      if (m != nullptr && zrv2_is_equal_distance_member(m) && m->second_end_node() == b.node) ab = m;
    });
    count = zrv2_prune_duplicate_equal_members(a.node);
  });
  ASSERT_NE(ab, nullptr);
  ASSERT_NE(ab2, nullptr);
  ASSERT_NE(ab, ab2) << "the set-up already joined the two members";
  EXPECT_EQ(count, 1);
  EXPECT_NE(released(ab), released(ab2));
  ZRV2_d_node* const kept = released(ab) ? ab2 : ab;
  ASSERT_NE(cd, nullptr);
  ASSERT_NE(ef, nullptr);
  EXPECT_EQ(cd->get_equal_group_owner(), ef->get_equal_group_owner());
  EXPECT_EQ(kept->get_equal_group_owner(), cd->get_equal_group_owner());
  EXPECT_FALSE(released(cd));
  EXPECT_FALSE(released(ef));
}

// Three members from A into B's class, each in a group of its own: the second and the third go,
// each after its group joined the first's, and the three groups end as one that the kept member
// shares.
TEST_F(EqualGroupMemberPassesTest, ThirdDuplicateIsComparedWithTheFirstAsWell) {
  const Node a = point(0, 0);
  const Node b[3] = {point(3, 0), point(3, 0), point(3, 0)};
  join(ZRV_COINCIDENT, b[0], b[1]);
  join(ZRV_COINCIDENT, b[0], b[2]);
  Node far[3][2];
  for (int i = 0; i < 3; ++i) {
    far[i][0] = point(0, 5.0 + 4 * i);
    far[i][1] = point(3, 5.0 + 4 * i);
    equal(a, b[i], far[i][0], far[i][1]);
  }
  int count = -1;
  std::vector<ZRV2_d_node*> from_a;
  ZRV2_d_node* others[3] = {};
  set_up_and_probe_at(zrv2_loop_position(5), [&] {
    for (int i = 0; i < 3; ++i) others[i] = member(far[i][0], far[i][1]);
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const m = v->as_d_node();
      if (m != nullptr && zrv2_is_equal_distance_member(m) &&
          (m->first_end_node() == a.node || m->second_end_node() == a.node))
        from_a.push_back(m);
    });
    count = zrv2_prune_duplicate_equal_members(a.node);
  });
  ASSERT_EQ(from_a.size(), 3u) << "the set-up already joined the members";
  EXPECT_EQ(count, 2);
  ZRV2_d_node* kept = nullptr;
  for (ZRV2_d_node* m : from_a)
    if (!released(m)) {
      EXPECT_EQ(kept, nullptr);
      kept = m;
    }
  ASSERT_NE(kept, nullptr);
  for (ZRV2_d_node* m : others) {
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(released(m));
    EXPECT_EQ(m->get_equal_group_owner(), kept->get_equal_group_owner());
  }
}

// The list driver runs the duplicate pass once per identity group of points, lines and circles, and
// only when the counts record holds equal distances: with none counted the duplicates stay apart.
TEST_F(EqualGroupMemberPassesTest, ListDriverRunsTheDuplicatePassOnlyWithEqualDistancesCounted) {
  for (const int counted : {0, 2}) {
    SCOPED_TRACE(counted);
    const auto [a, b, b2, c, d, e, f] = duplicate_figure();
    int open = -1;
    ZRV2_d_node *cd = nullptr, *ef = nullptr;
    set_up_and_probe_at(zrv2_loop_position(5), [&] {
      cd = member(c, d);
      ef = member(e, f);
      ZRV2_model_statistics counts(root());
      counts.equal_distances = counted;
      zrv2_run_point_line_circle_equal_distance_pass(&root()->unknown_list, &counts);
      open = 0;
      root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
        ZRV2_d_node* const m = v->as_d_node();
        if (m != nullptr && zrv2_is_equal_distance_member(m) && !released(m)) ++open;
      });
    });
    ASSERT_NE(cd, nullptr);
    ASSERT_NE(ef, nullptr);
    // A-B and A-B2 reach the classes of A and B from both ends: one release, whichever end comes
    // first in the list.
    EXPECT_EQ(open, counted == 0 ? 4 : 3);
    if (counted != 0) {
      EXPECT_EQ(cd->get_equal_group_owner(), ef->get_equal_group_owner());
    }
    restart();
  }
}

// The near miss: B2 only near B, not coincident. No two members share classes; nothing is merged.
TEST_F(EqualGroupMemberPassesTest, MembersToDifferentClassesAreNoDuplicates) {
  const Node a = point(0, 0);
  const Node b = point(3, 0);
  const Node b2 = point(3, 0.001);
  const Node c = point(0, 5);
  const Node d = point(3, 5);
  const Node e = point(0, 9);
  const Node f = point(3, 9);
  equal(a, b, c, d);
  equal(a, b2, e, f);
  int count = -1;
  set_up_and_probe_at(zrv2_loop_position(5), [&] { count = zrv2_prune_duplicate_equal_members(a.node); });
  EXPECT_EQ(count, 0);
  EXPECT_EQ(zrv2_prune_duplicate_equal_members(nullptr), 0);
}

// From moved positions: the duplicate goes in the rule loop, the sketch solves and the three
// distances that remain tied are equal.
TEST_F(EqualGroupMemberPassesTest, DuplicateMemberIsReleasedAndTheSketchSolves) {
  const Node a = point(0, 0, true);
  const Node b = point(3.2, 0.1);
  const Node b2 = point(2.9, -0.2);
  const Node c = point(0.1, 5);
  const Node d = point(3.3, 5.2);
  const Node e = point(-0.2, 9);
  const Node f = point(2.6, 9.3);
  std::vector<ZRV2_d_node*> made = {join(ZRV_COINCIDENT, b, b2), join(ZRV_DISTANCE, a, b, 3.0), equal(a, b, c, d),
                                    equal(a, b2, e, f)};
  // The two members by their own ends, taken at the first rule; one of them is released by the
  // tail.
  class Watch : public ZRV2_prune_observer {
   public:
    Watch(Node p, Node q, Node r) : a(p), b(q), b2(r) {}
    int rule_ran(int position, int answer) override {
      if (ab == nullptr) {
        ZRV2_stack<ZRV2_h_node> links;
        a.node->collect_equality_constraints(links);
        for (std::size_t i = 0; i < links.count(); ++i) {
          ZRV2_d_node* const m = zrv2_walk::constraint_of(links.at(i));
          ZRV2_g_node* const far = zrv2_walk::far_node(links.at(i));
          if (far == b.node) ab = m;
          if (far == b2.node) ab2 = m;
        }
      }
      if (position == zrv2_tail_position(18) && ab != nullptr && ab2 != nullptr && ab != ab2)
        seen = (released(ab) ? 1 : 0) + (released(ab2) ? 1 : 0);
      return answer;
    }
    Node a, b, b2;
    ZRV2_d_node* ab = nullptr;
    ZRV2_d_node* ab2 = nullptr;
    int seen = -1;
  } watch(a, b, b2);
  root()->prune_observer = &watch;
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  root()->prune_observer = nullptr;
  EXPECT_EQ(watch.seen, 1);
  expect_solved(made);
  EXPECT_NEAR(length(b, b2), 0.0, 1e-6);
  EXPECT_NEAR(length(a, b), 3.0, 1e-6);
  EXPECT_NEAR(length(c, d), 3.0, 1e-6);
  EXPECT_NEAR(length(e, f), 3.0, 1e-6);
}

// ---- circle-spanned members ----

struct SpanFigure {
  bool equal_radii;  // the two circles are tied by EQUAL_RADIUS
  bool diameters;    // the members span diameters (else radii from the centres)
  int released;      // members the pass releases
};

class CircleSpannedMembersTest : public EqualGroupMemberPassesTest, public ::testing::WithParamInterface<SpanFigure> {};

// Two circles, each with a line through its centre point O cutting it at P and Q. The group ties
// P1-Q1 to P2-Q2 (diameters) or O1-P1 to O2-P2 (radii); with equal radii the second member is equal
// to the first anyway and is released, with circles of different radius classes nothing is.
TEST_P(CircleSpannedMembersTest, MembersSpanningEqualCirclesRepeatTheirEquality) {
  const SpanFigure fig = GetParam();
  struct Disc {
    Node c, o, p, q, l;
  };
  const auto disc = [&](double x) {
    Disc s{circle(x, 0, 5), point(x, 0), point(x + 5, 0), point(x - 5, 0), line(x, 0, 1, 0)};
    join(ZRV_CONCENTRIC, s.o, s.c);
    for (const Node& pt : {s.o, s.p, s.q}) join(ZRV_COINCIDENT, pt, s.l);
    join(ZRV_COINCIDENT, s.p, s.c);
    join(ZRV_COINCIDENT, s.q, s.c);
    return s;
  };
  const Disc one = disc(0);
  const Disc two = disc(20);
  if (fig.equal_radii) join(ZRV_EQUAL_RADIUS, one.c, two.c);
  if (fig.diameters) equal(one.p, one.q, two.p, two.q);
  else equal(one.o, one.p, two.o, two.p);
  int count = -1;
  std::vector<ZRV2_d_node*> members;
  set_up_and_probe([&] {
    members = fig.diameters ? std::vector{member(one.p, one.q), member(two.p, two.q)}
                            : std::vector{member(one.o, one.p), member(two.o, two.p)};
    ZRV2_g_node* const group = members[0] != nullptr ? members[0]->get_equal_group_owner() : nullptr;
    ASSERT_NE(group, nullptr);
    ZRV2_auto_flag frame(&group->context->flag_pool);
    count = zrv2_prune_circle_spanned_members(group, frame);
  });
  EXPECT_EQ(count, fig.released);
  ASSERT_EQ(members.size(), 2u);
  int gone = 0;
  for (ZRV2_d_node* m : members) gone += m != nullptr && released(m) ? 1 : 0;
  EXPECT_GE(gone, fig.released);
  if (fig.released == 0) {
    EXPECT_EQ(gone, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Figures, CircleSpannedMembersTest,
                         ::testing::Values(SpanFigure{true, true, 1}, SpanFigure{true, false, 1},
                                           SpanFigure{false, true, 0}, SpanFigure{false, false, 0}));

TEST_F(EqualGroupMemberPassesTest, SpannedClassesReadTopologyAndSkipFlaggedTangents) {
  // Two parallel lines touching one circle span its diameter; a line touching it and a parallel line
  // through its centre span its radius. With the tangents flagged there is no evidence.
  const Node c = circle(0, 0, 2);
  const Node o = point(0, 0);
  const Node top = line(0, 2, 1, 0);
  const Node bottom = line(0, -2, 1, 0);
  const Node middle = line(0, 0, 1, 0);
  const Node apart = line(0, 7, 1, 0);
  join(ZRV_CONCENTRIC, o, c);
  join(ZRV_COINCIDENT, o, middle);
  ZRV2_d_node* const t1 = join(ZRV_TANGENT, c, top);
  ZRV2_d_node* const t2 = join(ZRV_TANGENT, c, bottom);
  join(ZRV_PARALLEL, top, bottom);
  join(ZRV_PARALLEL, top, middle);
  join(ZRV_PARALLEL, top, apart);
  set_up_and_probe([&] {
    const int k = c.node->radius_class;
    EXPECT_NE(zrv2_spanned_diameter_class(top.node, bottom.node, nullptr), 0);
    EXPECT_EQ(zrv2_spanned_diameter_class(top.node, bottom.node, nullptr), k);
    EXPECT_EQ(zrv2_spanned_radius_class(middle.node, top.node, nullptr), k);
    EXPECT_EQ(zrv2_spanned_radius_class(top.node, middle.node, nullptr), k);
    EXPECT_EQ(zrv2_spanned_radius_class(o.node, top.node, nullptr), k);
    EXPECT_EQ(zrv2_spanned_radius_class(top.node, apart.node, nullptr), 0);
    EXPECT_EQ(zrv2_spanned_diameter_class(top.node, apart.node, nullptr), 0);
    ZRV2_auto_reset_flag flagged(&c.node->context->flag_pool);
    flagged.mark(t1);
    flagged.mark(t2);
    EXPECT_EQ(zrv2_spanned_diameter_class(top.node, bottom.node, &flagged), 0);
    EXPECT_EQ(zrv2_spanned_radius_class(o.node, top.node, &flagged), 0);
    EXPECT_EQ(zrv2_spanned_diameter_class(nullptr, top.node, nullptr), 0);
    EXPECT_EQ(zrv2_spanned_radius_class(top.node, nullptr, nullptr), 0);
  });
}

// From moved positions: the diameter of the second circle tied to the first's through EQUAL_RADIUS
// and through the group; the repeated member goes and the sketch solves with equal diameters.
TEST_F(EqualGroupMemberPassesTest, DiameterMemberOfEqualCirclesIsReleasedAndTheSketchSolves) {
  std::vector<ZRV2_d_node*> made;
  struct Disc {
    Node c, o, p, q, l;
  };
  const auto disc = [&](double x, double r, double tilt) {
    Disc s{circle(x, 0.1, r), point(x + 0.2, -0.1), point(x + r, 0.3), point(x - r, -0.2), line(x, 0, 1, tilt)};
    made.push_back(join(ZRV_CONCENTRIC, s.o, s.c));
    for (const Node& pt : {s.o, s.p, s.q}) made.push_back(join(ZRV_COINCIDENT, pt, s.l));
    made.push_back(join(ZRV_COINCIDENT, s.p, s.c));
    made.push_back(join(ZRV_COINCIDENT, s.q, s.c));
    return s;
  };
  const Disc one = disc(0, 5.2, 0.05);
  const Disc two = disc(20, 4.7, -0.1);
  made.push_back(join(ZRV_EQUAL_RADIUS, one.c, two.c));
  made.push_back(join(ZRV_DISTANCE, one.p, one.q, 10.0));
  made.push_back(equal(one.p, one.q, two.p, two.q));
  int answer = -1;
  const int seen = watched_evaluation({{one.p, one.q}, {two.p, two.q}}, &answer);
  EXPECT_EQ(answer, ZRV_FULL_EVAL);
  EXPECT_GE(seen, 1);
  expect_solved(made);
  EXPECT_NEAR(one.c.owner->radius, 5.0, 1e-6);
  EXPECT_NEAR(two.c.owner->radius, 5.0, 1e-6);
  EXPECT_NEAR(length(one.p, one.q), 10.0, 1e-6);
  EXPECT_NEAR(length(two.p, two.q), 10.0, 1e-6);
  EXPECT_NEAR(length(two.o, two.c), 0.0, 1e-6);
}

// ---- mirror images of a member ----

// The distance from line L to point R and from L's mirror image L2 to R's mirror image R2 about the
// axis Q are one group: the image member follows from the symmetry and is released.
TEST_F(EqualGroupMemberPassesTest, MirrorImageOfAMemberInTheSameGroupIsReleased) {
  const Node q = line(0, 0, 0, 1, true);
  const Node l = line(-3, 0, 0.05, 1);
  const Node l2 = line(3, 0, -0.05, 1);
  const Node r = point(-8, 2);
  const Node r2 = point(8, 2);
  mirror(l, l2, q);
  mirror(r, r2, q);
  equal(l, r, l2, r2);
  int count = -1;
  ZRV2_d_node *first = nullptr, *image = nullptr;
  evaluate_with_probe([&] {
    first = member(l, r);
    image = member(l2, r2);
    count = zrv2_prune_symmetric_equal_members(l.node) + zrv2_prune_symmetric_equal_members(l2.node);
  });
  ASSERT_NE(first, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_GE(count, 1);
  EXPECT_TRUE(released(image) || released(first));
}

// The near miss: R2 is not R's mirror image (no symmetry between them); nothing is released.
TEST_F(EqualGroupMemberPassesTest, MemberWithoutMirroredPartnerStays) {
  const Node q = line(0, 0, 0, 1, true);
  const Node l = line(-3, 0, 0.05, 1);
  const Node l2 = line(3, 0, -0.05, 1);
  const Node r = point(-8, 2);
  const Node r2 = point(8, 2.5);
  mirror(l, l2, q);
  equal(l, r, l2, r2);
  int count = -1;
  ZRV2_d_node* image = nullptr;
  evaluate_with_probe([&] {
    image = member(l2, r2);
    count = zrv2_prune_symmetric_equal_members(l.node) + zrv2_prune_symmetric_equal_members(l2.node);
  });
  EXPECT_EQ(count, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(released(image));
  EXPECT_EQ(zrv2_prune_symmetric_equal_members(nullptr), 0);
  EXPECT_EQ(zrv2_prune_mirrored_equal_distances(nullptr, l.node, 1, nullptr), 0);
}

// From moved positions: the image member goes, the symmetry keeps both distances and the sketch
// solves with the stated distance on both sides of the axis.
TEST_F(EqualGroupMemberPassesTest, MirrorImageMemberIsReleasedAndTheSketchSolves) {
  const Node q = line(0, 0, 0, 1, true);
  const Node l = line(-3.2, 0.1, 0.05, 1);
  const Node l2 = line(2.7, -0.2, -0.1, 1);
  const Node r = point(-8.3, 2.2, true);
  const Node r2 = point(7.6, 1.7);
  std::vector<ZRV2_d_node*> made;
  made.push_back(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l.owner, l2.owner), l.node, l2.node, q.node));
  made.push_back(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, r.owner, r2.owner), r.node, r2.node, q.node));
  made.push_back(join(ZRV_PARALLEL, l, q));
  made.push_back(join(ZRV_DISTANCE, l, r, 5.0));
  made.push_back(equal(l, r, l2, r2));
  int answer = -1;
  const int seen = watched_evaluation({{l, r}, {l2, r2}}, &answer);
  EXPECT_EQ(answer, ZRV_FULL_EVAL);
  EXPECT_GE(seen, 1);
  expect_solved(made);
  EXPECT_NEAR(std::fabs(side(r.owner, l.owner)), 5.0, 1e-6);
  EXPECT_NEAR(std::fabs(side(r2.owner, l2.owner)), 5.0, 1e-6);
  EXPECT_NEAR(r.owner->x + r2.owner->x, 0.0, 1e-6);
  EXPECT_NEAR(
      l.owner->x + l2.owner->x - (l.owner->dx / l.owner->dy) * l.owner->y - (l2.owner->dx / l2.owner->dy) * l2.owner->y,
      0.0, 1e-6);
}

// ---- parallel ladders ----

struct LadderFigure {
  bool rungs_parallel;  // A-W parallel to U-B (the quadrilateral is a parallelogram)
  bool rung_equality;   // |AW| = |UB| stated as a second group
  bool third_member;    // the group of A-B and U-W holds a third member elsewhere
  int released;         // members the pass releases
};

class ParallelLadderTest : public EqualGroupMemberPassesTest, public ::testing::WithParamInterface<LadderFigure> {
 protected:
  // A, B on M and U, W on N with M parallel to N; the rungs A-W on one line and U-B on another.
  struct Quad {
    Node a, b, u, w, m, n, aw, ub;
  };
  Quad quad(double shift) {
    Quad s{point(0, 0),      point(4 + shift, 0), point(1, 2),      point(5 + shift, 2.1),
           line(0, 0, 1, 0), line(1, 2, 1, 0.02), line(0, 0, 5, 2), line(1, 2, 3, -2)};
    for (const auto& [pt, ln] :
         {std::pair{s.a, s.m}, {s.b, s.m}, {s.u, s.n}, {s.w, s.n}, {s.a, s.aw}, {s.w, s.aw}, {s.u, s.ub}, {s.b, s.ub}})
      join(ZRV_COINCIDENT, pt, ln);
    join(ZRV_PARALLEL, s.m, s.n);
    return s;
  }
};

TEST_P(ParallelLadderTest, LadderAcrossParallelsReleasesTheImpliedEqualities) {
  const LadderFigure fig = GetParam();
  const Quad s = quad(0);
  if (fig.rungs_parallel) join(ZRV_PARALLEL, s.aw, s.ub);
  equal(s.a, s.b, s.u, s.w);
  if (fig.rung_equality) equal(s.a, s.w, s.u, s.b);
  Node x, y;
  if (fig.third_member) {
    x = point(0, 9);
    y = point(4, 9);
    equal(s.a, s.b, x, y);
  }
  int count = -1;
  bool all_marked = false;
  int released_by_pass = -1;
  std::vector<ZRV2_d_node*> members;
  ZRV2_d_node* elsewhere = nullptr;
  set_up_and_probe([&] {
    members = {member(s.a, s.b), member(s.u, s.w)};
    if (fig.third_member) elsewhere = member(x, y);
    ASSERT_NE(members[0], nullptr);
    ZRV2_auto_reset_flag treated(&s.a.node->context->flag_pool);
    count = zrv2_prune_parallel_segment_ladders(members[0], treated);
    all_marked = treated.is_marked(members[0]) && treated.is_marked(members[1]);
    released_by_pass = 0;
    for (ZRV2_d_node* m : members) released_by_pass += m != nullptr && released(m) ? 1 : 0;
  });
  EXPECT_EQ(count, fig.released);
  EXPECT_TRUE(all_marked);
  if (fig.released == 0) {
    EXPECT_EQ(released_by_pass, 0);
  }
  if (fig.released >= 2) {
    EXPECT_TRUE(released(members[0]));
    EXPECT_TRUE(released(members[1]));
  }
  // Whatever the rest of the pass does: without parallel rungs nothing is implied and both members
  // stay; with a third member the parallelogram implies |AB| = |UW| only, so one of the pair may go
  // (another pass may take it) but never both, and the member elsewhere stays.
  if (!fig.rungs_parallel) {
    for (ZRV2_d_node* m : members) EXPECT_FALSE(m != nullptr && released(m));
  }
  if (fig.third_member) {
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_FALSE(released(elsewhere));
    EXPECT_FALSE(released(members[0]) && released(members[1]));
  }
}

INSTANTIATE_TEST_SUITE_P(Figures, ParallelLadderTest,
                         ::testing::Values(
                             // a parallelogram: |AB| = |UW| follows, both members of the pair go
                             LadderFigure{true, false, false, 2},
                             // with the rungs' equality stated too, both pairs go
                             LadderFigure{true, true, false, 4},
                             // three members: the group says more than the ladder, the ladder
                             // pass releases nothing
                             LadderFigure{true, false, true, 0},
                             // the near miss: the rungs are not parallel
                             LadderFigure{false, false, false, 0}));

TEST_F(EqualGroupMemberPassesTest, LadderPassNeedsTwoPointsOnALine) {
  const Node a = point(0, 0);
  const Node l = line(0, 3, 1, 0);
  const Node u = point(0, 5);
  const Node m = line(0, 8, 1, 0);
  equal(a, l, u, m);
  int count = -1;
  bool marked = false;
  set_up_and_probe([&] {
    ZRV2_d_node* const e = member(a, l);
    ASSERT_NE(e, nullptr);
    ZRV2_auto_reset_flag treated(&a.node->context->flag_pool);
    count = zrv2_prune_parallel_segment_ladders(e, treated);
    marked = treated.is_marked(e);
  });
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(marked);
}

// From moved positions the parallelogram's side equality goes (the parallels imply it) and the
// sketch solves as a parallelogram with the stated side.
TEST_F(EqualGroupMemberPassesTest, ParallelogramSideEqualityIsReleasedAndTheSketchSolves) {
  const Node a = point(0, 0, true);
  const Node b = point(4.3, 0.2);
  const Node u = point(1.1, 2.2);
  const Node w = point(5.6, 1.8);
  const Node m = line(0, 0, 1, 0.01, true);
  const Node n = line(1, 2, 1, 0.05);
  const Node aw = line(0, 0, 5, 2.3);
  const Node ub = line(1, 2, 3, -2.2);
  std::vector<ZRV2_d_node*> made;
  for (const auto& [pt, ln] : {std::pair{a, m}, {b, m}, {u, n}, {w, n}, {a, aw}, {w, aw}, {u, ub}, {b, ub}})
    made.push_back(join(ZRV_COINCIDENT, pt, ln));
  made.push_back(join(ZRV_PARALLEL, m, n));
  made.push_back(join(ZRV_PARALLEL, aw, ub));
  made.push_back(join(ZRV_DISTANCE, a, b, 4.0));
  made.push_back(join(ZRV_DISTANCE, m, n, 2.0));
  made.push_back(join(ZRV_DISTANCE, a, u, 2.5));
  made.push_back(equal(a, b, u, w));
  int answer = -1;
  const int seen = watched_evaluation({{a, b}, {u, w}}, &answer);
  EXPECT_EQ(answer, ZRV_FULL_EVAL);
  EXPECT_GE(seen, 1);
  expect_solved(made);
  EXPECT_NEAR(length(a, b), 4.0, 1e-6);
  EXPECT_NEAR(length(u, w), 4.0, 1e-6);
  EXPECT_NEAR(length(a, u), 2.5, 1e-6);
  EXPECT_NEAR(cross_of(a, b, u, w), 0.0, 1e-6);
  EXPECT_NEAR(cross_of(a, w, u, b), 0.0, 1e-6);
}

// The same parallelogram with its side group holding a third member X-Y elsewhere: the ladder pass
// leaves the group alone, but the parallels still imply |AB| = |UW|. From moved positions one member
// of the pair goes, X-Y stays, and the sketch solves with all three lengths equal to the stated one.
TEST_F(EqualGroupMemberPassesTest, ParallelogramSideInALargerGroupIsReleasedAndTheSketchSolves) {
  const Node a = point(0, 0, true);
  const Node b = point(4.3, 0.2);
  const Node u = point(1.1, 2.2);
  const Node w = point(5.6, 1.8);
  const Node m = line(0, 0, 1, 0.01, true);
  const Node n = line(1, 2, 1, 0.05);
  const Node aw = line(0, 0, 5, 2.3);
  const Node ub = line(1, 2, 3, -2.2);
  const Node x = point(0, 9, true);
  const Node y = point(4.4, 8.7);
  const Node k = line(0, 9, 1, 0, true);
  std::vector<ZRV2_d_node*> made;
  for (const auto& [pt, ln] :
       {std::pair{a, m}, {b, m}, {u, n}, {w, n}, {a, aw}, {w, aw}, {u, ub}, {b, ub}, {x, k}, {y, k}})
    made.push_back(join(ZRV_COINCIDENT, pt, ln));
  made.push_back(join(ZRV_PARALLEL, m, n));
  made.push_back(join(ZRV_PARALLEL, aw, ub));
  made.push_back(join(ZRV_DISTANCE, a, b, 4.0));
  made.push_back(join(ZRV_DISTANCE, m, n, 2.0));
  made.push_back(join(ZRV_DISTANCE, a, u, 2.5));
  made.push_back(equal(a, b, u, w));
  made.push_back(equal(a, b, x, y));
  int answer = -1;
  ReleaseWatch pair({{a, b}, {u, w}});
  ReleaseWatch other({{x, y}});
  class Both : public ZRV2_prune_observer {
   public:
    Both(ReleaseWatch& p, ReleaseWatch& o) : first(p), second(o) {}
    int rule_ran(int position, int value) override {
      first.rule_ran(position, value);
      return second.rule_ran(position, value);
    }
    ReleaseWatch& first;
    ReleaseWatch& second;
  } both(pair, other);
  root()->prune_observer = &both;
  answer = evaluate();
  root()->prune_observer = nullptr;
  EXPECT_EQ(answer, ZRV_FULL_EVAL);
  EXPECT_EQ(pair.seen, 1);
  EXPECT_EQ(other.seen, 0);
  expect_solved(made);
  EXPECT_NEAR(length(a, b), 4.0, 1e-6);
  EXPECT_NEAR(length(u, w), 4.0, 1e-6);
  EXPECT_NEAR(length(x, y), 4.0, 1e-6);
  EXPECT_NEAR(length(a, u), 2.5, 1e-6);
  EXPECT_NEAR(cross_of(a, b, u, w), 0.0, 1e-6);
  EXPECT_NEAR(cross_of(a, w, u, b), 0.0, 1e-6);
}

// ---- collinear sums ----

// A-B-C on one line and D-E-F on another, |AB| = |DE|, |BC| = |EF| and |AC| = |DF|: with the points
// in the same order any one of the three equalities follows from the other two, and the pass
// releases one. With D between E and F the spans are not sums of the same parts: nothing goes.
struct SumFigure {
  double f_at;   // where F lies along its line (E at 2, D at 0)
  int released;  // members the pass releases
};

class CollinearSumsTest : public EqualGroupMemberPassesTest, public ::testing::WithParamInterface<SumFigure> {};

TEST_P(CollinearSumsTest, SpansOfEqualPartsInTheSameOrder) {
  const SumFigure fig = GetParam();
  const Node a = point(0, 0);
  const Node b = point(2, 0);
  const Node c = point(5, 0);
  const Node d = point(0, 4);
  const Node e = point(2, 4);
  const Node f = point(fig.f_at, 4);
  const Node k1 = line(0, 0, 1, 0);
  const Node k2 = line(0, 4, 1, 0);
  for (const auto& [pt, ln] : {std::pair{a, k1}, {b, k1}, {c, k1}, {d, k2}, {e, k2}, {f, k2}})
    join(ZRV_COINCIDENT, pt, ln);
  join(ZRV_PARALLEL, k1, k2);
  equal(a, b, d, e);
  equal(b, c, e, f);
  equal(a, c, d, f);
  int count = -1;
  bool measured = false;
  std::vector<ZRV2_d_node*> others;
  set_up_and_probe([&] {
    ZRV2_d_node* const ab = member(a, b);
    ASSERT_NE(ab, nullptr);
    int cls = 0;
    ZRV2_vector_2d dir;
    measured = zrv2_measuring_direction(ab, &cls, &dir) != 0;
    others = {member(b, c), member(e, f), member(a, c), member(d, f)};
    count = zrv2_prune_collinear_segment_sums(ab);
  });
  if (!measured) GTEST_SKIP() << "members have no measuring direction in this build";
  EXPECT_EQ(count, fig.released);
  // The released member's group is left with one open member, which goes with it.
  int gone = 0;
  for (ZRV2_d_node* m : others) gone += m != nullptr && released(m) ? 1 : 0;
  EXPECT_EQ(gone, 2 * fig.released);
}

INSTANTIATE_TEST_SUITE_P(Figures, CollinearSumsTest, ::testing::Values(SumFigure{5.0, 1}, SumFigure{-3.0, 0}));

// From moved positions: one equality of the three goes and the sketch solves with all three pairs of
// spans equal.
TEST_F(EqualGroupMemberPassesTest, CollinearSumEqualityIsReleasedAndTheSketchSolves) {
  const Node a = point(0, 0, true);
  const Node b = point(2.2, 0.1);
  const Node c = point(4.7, -0.1);
  const Node d = point(0.3, 4.1);
  const Node e = point(2.1, 3.8);
  const Node f = point(5.3, 4.2);
  const Node k1 = line(0, 0, 1, 0, true);
  const Node k2 = line(0, 4, 1, 0.03);
  std::vector<ZRV2_d_node*> made;
  for (const auto& [pt, ln] : {std::pair{a, k1}, {b, k1}, {c, k1}, {d, k2}, {e, k2}, {f, k2}})
    made.push_back(join(ZRV_COINCIDENT, pt, ln));
  made.push_back(join(ZRV_PARALLEL, k1, k2));
  made.push_back(join(ZRV_DISTANCE, a, b, 2.0));
  made.push_back(join(ZRV_DISTANCE, b, c, 3.0));
  made.push_back(equal(a, b, d, e));
  made.push_back(equal(b, c, e, f));
  made.push_back(equal(a, c, d, f));
  // The members' measuring directions are read at the first rule; the releases right after the tail's
  // redundancy passes.
  class Watch : public ReleaseWatch {
   public:
    using ReleaseWatch::ReleaseWatch;
    int rule_ran(int position, int answer) override {
      if (members.empty() && !pairs.empty()) {
        ZRV2_d_node* const m = zrv2_find_equal_d_node_between(pairs[0].first.node, pairs[0].second.node);
        int cls = 0;
        ZRV2_vector_2d dir;
        measured = m != nullptr && zrv2_measuring_direction(m, &cls, &dir) != 0;
      }
      return ReleaseWatch::rule_ran(position, answer);
    }
    bool measured = false;
  } watch({{b, c}, {e, f}, {a, c}, {d, f}});
  root()->prune_observer = &watch;
  const int answer = evaluate();
  root()->prune_observer = nullptr;
  if (!watch.measured) GTEST_SKIP() << "members have no measuring direction in this build";
  const int seen = watch.seen;
  EXPECT_EQ(answer, ZRV_FULL_EVAL);
  expect_solved(made);
  EXPECT_NEAR(length(a, b), 2.0, 1e-6);
  EXPECT_NEAR(length(d, e), 2.0, 1e-6);
  EXPECT_NEAR(length(e, f), 3.0, 1e-6);
  EXPECT_NEAR(length(d, f), 5.0, 1e-6);
  EXPECT_GE(seen, 1);
}

// The near miss of the parallelogram: the rungs are free, so |AB| = |UW| is not implied. Both
// members stay to the tail and the solved sides are equal through the group.
TEST_F(EqualGroupMemberPassesTest, TrapezoidKeepsItsSideEqualityAndSolves) {
  const Node a = point(0, 0, true);
  const Node b = point(4.3, 0.2);
  const Node u = point(1.1, 2.2);
  const Node w = point(5.6, 1.8);
  const Node m = line(0, 0, 1, 0.01, true);
  const Node n = line(1, 2, 1, 0.05);
  std::vector<ZRV2_d_node*> made;
  for (const auto& [pt, ln] : {std::pair{a, m}, {b, m}, {u, n}, {w, n}}) made.push_back(join(ZRV_COINCIDENT, pt, ln));
  made.push_back(join(ZRV_PARALLEL, m, n));
  made.push_back(join(ZRV_DISTANCE, a, b, 4.0));
  made.push_back(equal(a, b, u, w));
  int answer = -1;
  const int seen = watched_evaluation({{a, b}, {u, w}}, &answer);
  EXPECT_EQ(answer, ZRV_FULL_EVAL);
  EXPECT_EQ(seen, 0);
  expect_solved(made);
  EXPECT_NEAR(length(a, b), 4.0, 1e-6);
  EXPECT_NEAR(length(u, w), 4.0, 1e-6);
  EXPECT_NEAR(cross_of(a, b, u, w), 0.0, 1e-6);
}

}  // namespace
