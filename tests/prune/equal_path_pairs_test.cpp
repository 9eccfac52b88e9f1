// Equal path pairs on a line L: candidates built from the members that start at L or at its points,
// the repeats among them, and the pass that releases a member whose equality the figure already
// holds. Judged inside the over-definition pass right after the direction classes are drawn, and
// on whole sketches evaluated from moved positions and measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/equal_path_pairs.h"
#include "prune/member_watch.h"
#include "prune/redundancy_neighbour_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;
using zrv_test::MemberWatch;

class EqualPathPairsTest : public EqualDistanceSketch {
 protected:
  ZRV2_d_node* member(Node a, Node b) { return zrv2_find_equal_d_node_between(a.node, b.node); }
  void on(Node p, Node l) { keep(join(ZRV_COINCIDENT, p, l)); }
  ZRV2_d_node* keep(ZRV2_d_node* d) {
    made.push_back(d);
    return d;
  }
  ZRV2_d_node* symmetric(Node a, Node b, Node axis) {
    return keep(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node));
  }
  static double gap(const FakeGeometry* p, const FakeGeometry* l) { return std::fabs(side(p, l)); }
  int pass_on(Node l) {
    ZRV2_stack<ZRV2_h_node> links;
    l.node->collect_constraints_of_kind(COINCIDENT, links);
    return zrv2_prune_equal_path_pairs(l.node, links);
  }

  // X on the axis L; a line V through X crosses the lines L1 and L2 at Y and Z. With L1 and L2
  // mirrored about L, |XY| = |XZ| whatever V's direction; here the three lines are fixed and their
  // positions show it. `mirrored` false: L2 is a free parallel that the equality places.
  struct Figure {
    Node l, l1, l2, v, x, y, z, a, b;
  };
  Figure build(bool mirrored) {
    Figure f;
    f.l = line(0, 0, 1, 0, true);
    f.l1 = line(0, 2, 1, 0, true);
    f.l2 = mirrored ? line(0, -2, 1, 0, true) : line(0, -2.2, 1, -0.01);
    f.x = point(0, 0, true);
    f.v = line(0, 0, 0.6, 0.8);
    f.y = point(1.6, 2.1);
    f.z = point(-1.4, -1.9);
    f.a = point(20, 0);
    f.b = point(22.5, 1);
    on(f.x, f.l);
    on(f.x, f.v);
    on(f.y, f.v);
    on(f.z, f.v);
    on(f.y, f.l1);
    on(f.z, f.l2);
    if (!mirrored) keep(join(ZRV_PARALLEL, f.l2, f.l));
    keep(join(ZRV_DISTANCE, f.a, f.b, 3.0));
    // A third member keeps the group open when one of X-Y, X-Z goes.
    keep(equal(f.x, f.y, f.x, f.z));
    keep(equal(f.x, f.y, f.a, f.b));
    return f;
  }
  std::vector<ZRV2_d_node*> made;
};

TEST_F(EqualPathPairsTest, MembersToMirroredParallelsFromAPointOfTheAxis) {
  for (const bool mirrored : {true, false}) {
    const Figure f = build(mirrored);
    set_up_and_probe([&] {
      ZRV2_d_node* const xy = member(f.x, f.y);
      ZRV2_d_node* const xz = member(f.x, f.z);
      ASSERT_TRUE(xy != nullptr && xz != nullptr);
      // One candidate either way: the two members from X in one group, reaching two points.
      ZRV2_stack<ZRV2_h_node> links;
      f.l.node->collect_constraints_of_kind(COINCIDENT, links);
      ZRV2_stack<zrv2_equal_path_pair> pairs;
      zrv2_collect_equal_path_pairs(f.l.node, links, pairs);
      EXPECT_EQ(pairs.count(), 1u);
      while (!pairs.empty()) delete pairs.pop();
      EXPECT_EQ(pass_on(f.l), mirrored ? 1 : 0);
      EXPECT_EQ(released(xy) || released(xz), mirrored);
      EXPECT_FALSE(released(xy) && released(xz));
      EXPECT_EQ(pass_on(f.l), 0);
    });
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    made.clear();
  }
}

class EqualPathSketchTest : public EqualPathPairsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EqualPathSketchTest, MirroredParallelsSolveWithTheRepeatedMemberReleased) {
  const bool mirrored = GetParam();
  const Figure f = build(mirrored);
  MemberWatch watch(root(), {{f.x.node, f.y.node}, {f.x.node, f.z.node}});
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (std::size_t i = 0; i < made.size(); ++i) {
    const int status = ZRV_status_d(h, made[i]);
    EXPECT_TRUE(status == D_SOLVED || status == D_BETWEEN_FIXED) << "constraint " << i << " status " << status;
  }
  EXPECT_NEAR(distance(f.a.owner, f.b.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(f.x.owner, f.y.owner), 3.0, 1e-6);
  EXPECT_NEAR(distance(f.x.owner, f.z.owner), 3.0, 1e-6);
  EXPECT_NEAR(gap(f.y.owner, f.l.owner), 2.0, 1e-6);
  EXPECT_NEAR(gap(f.z.owner, f.l.owner), 2.0, 1e-6);
  for (const auto& [pt, ln] : {std::pair{f.x, f.v}, {f.y, f.v}, {f.z, f.v}, {f.y, f.l1}, {f.z, f.l2}})
    EXPECT_NEAR(gap(pt.owner, ln.owner), 0.0, 1e-6);
  // Mirrored, one of the two goes. Otherwise the redundancy passes, where this pass runs, release
  // neither (a rule of the loop may still trade one for a relation of its own: the figure holds).
  if (mirrored) {
    EXPECT_TRUE(watch.pruned(0) || watch.pruned(1));
  } else {
    EXPECT_NE(watch.position(0), zrv2_tail_position(18));
    EXPECT_NE(watch.position(1), zrv2_tail_position(18));
  }
}

INSTANTIATE_TEST_SUITE_P(MirroredOrParallel, EqualPathSketchTest, ::testing::Bool());

// Repeats: of the candidates of the reference's group, those with open members other than the
// reference's release their first member; the others stay in their order. Counts only what went.
TEST_F(EqualPathPairsTest, RepeatsReleaseOnlyOtherOpenMembersOfTheGroup) {
  const Node p = point(0, 0);
  const Node q = point(3, 0);
  const Node r = point(0, 4);
  const Node s = point(5, 5);
  const Node t = point(7, 1);
  const Node u = point(9, 9);
  equal(p, q, p, r);
  equal(p, q, s, t);
  equal(p, q, t, u);
  equal(s, u, r, u);
  set_up_and_probe([&] {
    ZRV2_d_node* const pq = member(p, q);
    ZRV2_d_node* const pr = member(p, r);
    ZRV2_d_node* const st = member(s, t);
    ZRV2_d_node* const tu = member(t, u);
    ZRV2_d_node* const su = member(s, u);
    ZRV2_d_node* const ru = member(r, u);
    ASSERT_TRUE(pq && pr && st && tu && su && ru);
    const zrv2_equal_path_pair reference{p.node, p.node, q.node, r.node, pq, pr};
    ZRV2_stack<zrv2_equal_path_pair> pairs;
    pairs.push(new zrv2_equal_path_pair{s.node, t.node, t.node, u.node, su, ru});  // other group: stays
    pairs.push(new zrv2_equal_path_pair{p.node, s.node, r.node, t.node, pr, st});  // the reference's member
    pairs.push(new zrv2_equal_path_pair{s.node, t.node, t.node, u.node, st, tu});  // released
    pairs.push(new zrv2_equal_path_pair{s.node, t.node, t.node, u.node, st, tu});  // now closed: not again
    EXPECT_EQ(zrv2_prune_path_pair_repeats(reference, pairs), 1);
    EXPECT_TRUE(released(st));
    EXPECT_FALSE(released(pq) || released(pr) || released(tu) || released(su));
    ASSERT_EQ(pairs.count(), 1u);
    EXPECT_EQ(pairs.at(0)->first_member, su);
    while (!pairs.empty()) delete pairs.pop();
  });
}

// A line without members and without points yields no candidate and releases nothing.
TEST_F(EqualPathPairsTest, BareLineHasNoCandidates) {
  const Node l = line(0, 0, 1, 0);
  const Node a = point(0, 3);
  const Node b = point(4, 3);
  const Node c = point(0, 6);
  const Node d = point(4, 7);
  equal(a, b, c, d);
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_h_node> links;
    ZRV2_stack<zrv2_equal_path_pair> pairs;
    zrv2_collect_equal_path_pairs(l.node, links, pairs);
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(zrv2_prune_equal_path_pairs(l.node, links), 0);
    EXPECT_EQ(zrv2_prune_equal_path_pairs(nullptr, links), 0);
  });
}

// Which entries pair: two plain entries reaching different classes, two tangent entries on
// different circles of one radius class, never a plain entry with a tangent one. An entry reaching
// a marked geometry is not used, nor a tangent entry that leaves the tangent line its record was
// continued along.
TEST_F(EqualPathPairsTest, EntriesPairByTheirReachedClassesAndCircles) {
  const Node c1 = circle(0, 0, 2), c2 = circle(10, 0, 2.1), c3 = circle(20, 0, 3);
  const Node o1 = point(0, 0), o2 = point(10, 0);
  const Node p = point(0, 2), q = point(10, 2.1);
  const Node t1 = line(0, 2, 1, 0), t2 = line(10, 2.1, 1, 0.01);
  join(ZRV_EQUAL_RADIUS, c1, c2);
  set_up_and_probe([&] {
    ASSERT_NE(c1.node->same_radius_class(c2.node), 0);
    ASSERT_EQ(c1.node->same_radius_class(c3.node), 0);
    using Entry = zrv2_equal_path_entry;
    const Entry plain_p{p.node}, plain_q{q.node};
    const Entry at_c1{o1.node, p.node, c1.node, t1.node}, at_c2{o2.node, q.node, c2.node, t2.node};
    const Entry at_c3{o2.node, q.node, c3.node, t2.node};
    const auto record = [](const Entry& e) {
      auto r = std::make_unique<zrv2_equal_path_record>(nullptr, nullptr, e.reached);
      *r->top() = e;
      return r;
    };
    struct Match {
      Entry first, second;
      bool pairs;
    };
    for (const Match& m : {Match{plain_p, plain_q, true}, Match{plain_p, plain_p, false}, Match{plain_p, at_c2, false},
                           Match{at_c1, at_c2, true}, Match{at_c1, at_c1, false}, Match{at_c1, at_c3, false}}) {
      const auto r = record(m.first);
      const auto s = record(m.second);
      EXPECT_EQ(zrv2_path_entries_match(*r, 0, *s, 0), m.pairs)
          << (m.first.circle != nullptr) << (m.second.circle != nullptr) << (m.first.reached == m.second.reached);
    }

    ZRV2_auto_reset_flag marked(q.node);
    ASSERT_NE(marked.bit(), 0u);
    marked.mark(q.node);
    EXPECT_FALSE(zrv2_path_entry_usable(*record(plain_q), 0, marked));
    EXPECT_TRUE(zrv2_path_entry_usable(*record(plain_p), 0, marked));
    EXPECT_TRUE(zrv2_path_entry_usable(*record(at_c1), 0, marked));
    // Continued along T1 from a tangent entry: a tangent entry keeps to T1.
    const auto along_t1 = [&](const Entry& e) {
      auto r = record(e);
      r->touching_point = p.node;
      r->circle = c1.node;
      r->tangent_line = t1.node;
      return r;
    };
    EXPECT_TRUE(zrv2_path_entry_usable(*along_t1(plain_p), 0, marked));
    EXPECT_TRUE(zrv2_path_entry_usable(*along_t1(at_c1), 0, marked));
    EXPECT_FALSE(zrv2_path_entry_usable(*along_t1(Entry{o2.node, p.node, c2.node, t2.node}), 0, marked));
  });
}

// Through a tangency: from P on a circle with a centre point O and a tangent line T through P the
// path reaches O; from O the touching points of its circle's tangents are found. A line through P
// that does not touch the circle gives nothing.
TEST_F(EqualPathPairsTest, TangentEntriesGoFromTheTouchingPointToTheCentre) {
  for (const bool touching : {true, false}) {
    const Node o = point(0, 0);
    const Node z = circle(0, 0, 2);
    const Node p = point(0, 2);
    const Node t = line(0, 2, 1, 0);
    const Node w = circle(10, 0, 2);
    join(ZRV_CONCENTRIC, o, z);
    join(ZRV_COINCIDENT, p, z);
    join(ZRV_COINCIDENT, p, t);
    if (touching) join(ZRV_TANGENT, t, z);
    join(ZRV_EQUAL_RADIUS, z, w);
    set_up_and_probe([&] {
      ZRV2_stack<zrv2_equal_path_entry> from_p;
      ZRV2_stack<zrv2_equal_path_entry> from_o;
      EXPECT_EQ(zrv2_extend_path_to_tangent_centres(p.node, from_p), touching ? 1 : 0);
      EXPECT_EQ(zrv2_collect_tangent_touch_entries(o.node, from_o), touching ? 1 : 0);
      for (ZRV2_stack<zrv2_equal_path_entry>* entries : {&from_p, &from_o}) {
        if (!touching) continue;
        ASSERT_EQ(entries->count(), 1u);
        const zrv2_equal_path_entry* const e = entries->at(0);
        EXPECT_TRUE(same(e->reached, o.node));
        EXPECT_TRUE(same(e->touching_point, p.node));
        EXPECT_TRUE(same(e->circle, z.node));
        EXPECT_TRUE(same(e->tangent_line, t.node));
      }
      if (touching) {
        // Tangent entries match on different circles of one radius class, never a plain one.
        zrv2_equal_path_record r(nullptr, o.node, p.node);
        zrv2_equal_path_record s(nullptr, o.node, p.node);
        r.entries.push(new zrv2_equal_path_entry{o.node, p.node, z.node, t.node});
        s.entries.push(new zrv2_equal_path_entry{o.node, p.node, w.node, t.node});
        EXPECT_TRUE(zrv2_path_entries_match(r, 0, s, 0));
        EXPECT_FALSE(zrv2_path_entries_match(r, 0, r, 0));
        EXPECT_FALSE(zrv2_path_entries_match(r, 0, s, 1));
        EXPECT_FALSE(zrv2_path_entries_match(r, 1, s, 1));
      }
      while (!from_p.empty()) delete from_p.pop();
      while (!from_o.empty()) delete from_o.pop();
    });
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
}

}  // namespace
