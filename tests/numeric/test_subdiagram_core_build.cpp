// Collecting and building the records of a subdiagram around a small graph of points.

#include <gtest/gtest.h>

#include <vector>

#include "nodes/graph_walk_fixture.h"
#include "sets/set_g_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"

namespace {

// Runs a subdiagram through its two phases on small graphs: collection walks out from a seed and
// makes records that hold nodes, then the build gives those records codes, columns, states and
// links back from the nodes. Build reads what collection left, so tests that build collect first.
// Other tests enter through the cluster and around-node collectors, which take links instead of
// walking from the seed, or use geometry records with no subdiagram around them. Where marks are
// checked, the subdiagram sits in an inner scope and is gone by then.
class SubdiagramBuildTest : public graph_test::GraphTest {
 protected:
  // The status has to be set before collection, because the walk takes UNRESOLVED points as
  // primaries; a plain point that is neither unresolved nor fixed gets no record.
  ZRV2_g_node* unresolved(double x, double y) {
    ZRV2_g_node* g = point(x, y);
    g->status = UNRESOLVED;
    return g;
  }
  // Keeps the record order, so a test can compare the result directly when order matters and pass
  // it through sorted when it does not.
  static std::vector<ZRV2_g_node*> nodes(const std::vector<ZRV2_subdiagram::record_ptr>& records) {
    std::vector<ZRV2_g_node*> out;
    for (const auto& r : records) out.push_back(r->g_node);
    return out;
  }
};

TEST_F(SubdiagramBuildTest, CollectionGathersPrimariesSecondariesAndConstraintsInReverseVisitOrder) {
  ZRV2_g_node* a = unresolved(0, 0);
  ZRV2_g_node* b = unresolved(1, 0);
  ZRV2_g_node* c = unresolved(1, 1);
  ZRV2_g_node* f = point(2, 0);
  f->fixity = kFixityFixed;
  ZRV2_g_node* done = point(3, 0);
  done->status = RESOLVED;
  ZRV2_d_node* ab = join(a, b, DISTANCE);
  ZRV2_d_node* bc = join(b, c, DISTANCE);
  ZRV2_d_node* bf = join(b, f, DISTANCE);
  join(c, done, DISTANCE);  // an UNRESOLVED node's constraint to a RESOLVED one is not collected
  {
    ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
    sub.collect_nodes();
    // The seed is visited first, so it stands last.
    ASSERT_EQ(sub.primary_records.size(), 3u);
    EXPECT_EQ(sub.primary_records.back()->g_node, a);
    // Only the seed's place is pinned down; b and c may come in either order, hence the sorted
    // comparison.
    EXPECT_EQ(graph_test::sorted(nodes(sub.primary_records)), graph_test::sorted(std::vector<ZRV2_g_node*>{a, b, c}));
    // f is reached through bf just as c is through bc, but its fixity makes it secondary: it takes
    // part in the constraints without being solved for.
    EXPECT_EQ(nodes(sub.secondary_records), std::vector<ZRV2_g_node*>{f});
    std::vector<ZRV2_v_node*> constraints;
    for (const auto& c_record : sub.constraint_records) {
      constraints.push_back(c_record->node);
      // A distance has one equation and so one state, which is already 2 after collection, while
      // the geometry records still have empty arrays.
      EXPECT_EQ(c_record->states, std::vector<std::int32_t>{2});
    }
    EXPECT_EQ(graph_test::sorted(constraints), graph_test::sorted(std::vector<ZRV2_v_node*>{ab, bc, bf}));
    EXPECT_TRUE(sub.renormalise_nodes.empty());
    // Before the build the records hold their nodes only.
    EXPECT_TRUE(sub.primary_records[0]->columns.empty());
    // The link from the constraint back to its record is made by the build, so it is still null
    // here.
    EXPECT_EQ(ab->source_node, nullptr);
    // The second argument admits secondary records and the third primary ones: a is found with (0,
    // 1), while f needs (1, 0).
    EXPECT_EQ(sub.contains_g_node(a, 0, 1), 1);
    EXPECT_EQ(sub.contains_g_node(f, 0, 1), 0);
    EXPECT_EQ(sub.contains_g_node(f, 1, 0), 1);
    // With both kinds admitted the resolved point is still absent, so it was not recorded under
    // another role.
    EXPECT_EQ(sub.contains_g_node(done, 1, 1), 0);
    EXPECT_EQ(sub.contains_d_node(bc), 1);
  }
  // Checked after the subdiagram is destroyed, so marks left by either collection or destruction
  // would show.
  expect_no_marks();
}

TEST_F(SubdiagramBuildTest, BuildGivesRecordsTheirCodesColumnsStatesAndLinks) {
  ZRV2_g_node* a = unresolved(0, 0);
  ZRV2_g_node* b = unresolved(1, 0);
  ZRV2_g_node* f = point(2, 0);
  f->fixity = kFixityFixed;
  ZRV2_d_node* ab = join(a, b, DISTANCE);
  ZRV2_d_node* bf = join(b, f, DISTANCE);
  ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
  sub.collect_nodes();
  sub.build();
  ASSERT_EQ(sub.primary_records.size(), 2u);
  ASSERT_EQ(sub.secondary_records.size(), 1u);
  for (int k = 0; k < 2; ++k) {
    ZRV2_subdiagram_g_record* r = sub.primary_records[static_cast<std::size_t>(k)].get();
    SCOPED_TRACE(k);
    // Primary codes are the index plus one and secondary codes the complement of the index, so the
    // sign tells the two apart and 0 names no record: primary 0 has code 1, secondary 0 has code
    // -1.
    EXPECT_EQ(r->own_code, k + 1);
    EXPECT_EQ(r->freedom_count, 2);  // a point's position
    // One column entry per freedom, both holding the record's index: the second primary has code 2
    // and columns {1, 1}.
    EXPECT_EQ(r->columns, (std::vector<std::int32_t>{k, k}));
    // State 0 marks a freedom the solve may change; compare the secondary record below, whose
    // states are 1.
    EXPECT_EQ(r->states, (std::vector<std::int32_t>{0, 0}));
    EXPECT_NE(r->derivative_context, nullptr);
    EXPECT_EQ(sub.record_of(r->g_node), r);
  }
  ZRV2_subdiagram_g_record* s = sub.secondary_records[0].get();
  EXPECT_EQ(s->own_code, -1);  // the complement of index 0
  // Fixed geometry has no column of its own, and -1 stands in both places where a primary would
  // hold its index.
  EXPECT_EQ(s->columns, (std::vector<std::int32_t>{-1, -1}));
  EXPECT_EQ(s->states, (std::vector<std::int32_t>{1, 1}));  // secondary geometry starts fully fixed
  EXPECT_EQ(sub.record_of(f), s);
  EXPECT_EQ(sub.has_proper_geometry, 1);
  // The record is looked up once from the constraint and once through the subdiagram; both ways
  // must lead to the same object.
  EXPECT_EQ(zrv2_c_record_of(ab), sub.linked_c_record(ab));
  EXPECT_NE(zrv2_c_record_of(bf), nullptr);

  // Releasing clears the links and the arrays; the next build starts from the same nodes.
  sub.release_records();
  EXPECT_EQ(ab->source_node, nullptr);
  EXPECT_TRUE(sub.primary_records[0]->columns.empty());
  EXPECT_EQ(sub.primary_records[0]->derivative_context, nullptr);
  // No second collection is needed: release empties the arrays but leaves the records and their
  // nodes in place, so the codes come out as before.
  sub.build();
  EXPECT_EQ(sub.primary_records[1]->own_code, 2);
  EXPECT_EQ(sub.record_of(f), s);
}

// The only path from a to b leads through r, so finding b proves that the walk does not stop at
// resolved geometry.
TEST_F(SubdiagramBuildTest, ResolvedGeometryIsWalkedThroughButItsConstraintsAreNotCollected) {
  ZRV2_g_node* a = unresolved(0, 0);
  ZRV2_g_node* r = point(1, 0);
  r->status = RESOLVED;
  ZRV2_g_node* b = unresolved(2, 0);
  join(a, r, DISTANCE);
  join(r, b, DISTANCE);
  ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
  sub.collect_nodes();
  EXPECT_EQ(graph_test::sorted(nodes(sub.primary_records)), graph_test::sorted(std::vector<ZRV2_g_node*>{a, b}));
  // Both constraints have r at one end, so neither is recorded, and r itself appears neither as
  // primary nor as secondary.
  EXPECT_TRUE(sub.constraint_records.empty());
  EXPECT_TRUE(sub.secondary_records.empty());
}

TEST_F(SubdiagramBuildTest, LoneSeedGivesOnePrimaryRecordAndNothingElse) {
  ZRV2_g_node* a = unresolved(0, 0);
  ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
  sub.collect_nodes();
  sub.build();
  ASSERT_EQ(sub.primary_records.size(), 1u);
  EXPECT_EQ(sub.primary_records[0]->own_code, 1);
  EXPECT_TRUE(sub.constraint_records.empty());
  EXPECT_TRUE(sub.secondary_records.empty());
  EXPECT_EQ(sub.primary_count(), 1);
  EXPECT_EQ(sub.primary_node(0), a);
  // One past the last primary gives null instead of reading beyond the records; the empty
  // constraint list does the same at index 0 below.
  EXPECT_EQ(sub.primary_node(1), nullptr);
  EXPECT_EQ(sub.constraint_node(0), nullptr);
}

TEST(SubdiagramRecordTest, AccessorsTolerateOutOfRangeIndicesAndBorrowedCopiesShareTheArrays) {
  // The arguments are node, freedom count and index. With no freedoms there are no arrays, so the
  // accessors must answer null and 0 without touching storage.
  ZRV2_subdiagram_g_record empty(nullptr, 0, 3);
  EXPECT_EQ(empty.column_ptr(0), nullptr);
  EXPECT_EQ(empty.is_fixed(0), 0);
  // A negative index is kept as the code and makes the record secondary, with its states starting
  // at 1; the index 0 used further down becomes code 1.
  ZRV2_subdiagram_g_record secondary(nullptr, 2, ~4);
  EXPECT_EQ(secondary.own_code, ~4);
  EXPECT_EQ(secondary.is_fixed(1), 1);
  // An index beyond the two freedoms falls back to the first column, so the caller gets a valid
  // pointer, not null, as long as the record has columns.
  EXPECT_EQ(secondary.column_ptr(7), secondary.column_ptr(0));
  secondary.set_fixed(5, 9);  // out of range: no store
  EXPECT_EQ(secondary.states, (std::vector<std::int32_t>{1, 1}));
  ZRV2_subdiagram_g_record primary(nullptr, 3, 0);
  EXPECT_EQ(primary.own_code, 1);
  {
    // The copy points at the lender's arrays and derivative context, so the writes made through it
    // below must show up in the lender after the copy is gone. The lender has to outlive the copy.
    auto copy = ZRV2_subdiagram_g_record::borrow(&primary);
    EXPECT_EQ(copy->borrowed, 1);
    EXPECT_EQ(copy->derivative_context.get(), primary.derivative_context.get());
    copy->set_fixed(2, 3);
    *copy->column_ptr(1) = 7;
  }  // the copy frees nothing of its lender
  // The stored number comes back as it was given, 3 and not a plain 1, so callers can tell
  // different kinds of fixing apart.
  EXPECT_EQ(primary.is_fixed(2), 3);
  EXPECT_EQ(primary.columns[1], 7);
  EXPECT_NE(primary.derivative_context, nullptr);
}

}  // namespace

namespace {

using CollectorTest = SubdiagramBuildTest;

// Returns the constraints in record order and checks on the way that each starts with the single
// state 2. The check does not stop the loop, so the full list is returned even when it fails.
std::vector<ZRV2_v_node*> constraint_nodes(const ZRV2_subdiagram& sub) {
  std::vector<ZRV2_v_node*> out;
  for (const auto& c : sub.constraint_records) {
    out.push_back(c->node);
    EXPECT_EQ(c->states, std::vector<std::int32_t>{2});
  }
  return out;
}

// a, b and c form one identity cluster through ab and bc, while x and y hang on its two ends.
// Starting from a link at a, the collector has to find b and c by itself.
TEST_F(CollectorTest, ClusterSystemTakesTheIdentityClusterItsPathsAndTheGivenConstraints) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(0, 0);
  ZRV2_g_node* c = point(0, 0);
  ZRV2_g_node* x = point(5, 0);
  ZRV2_g_node* y = point(0, 5);
  ZRV2_d_node* ab = identify(a, b);
  ZRV2_d_node* bc = identify(b, c);
  ZRV2_d_node* ax = join(a, x, DISTANCE);
  ZRV2_d_node* cy = join(c, y, DISTANCE);
  {
    ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
    // Only the second link given: the cluster is taken from that link's own node.
    ASSERT_TRUE(sub.collect_cluster_system(nullptr, ax->first_link(), cy->first_link()));
    EXPECT_EQ(graph_test::sorted(nodes(sub.primary_records)), graph_test::sorted(std::vector<ZRV2_g_node*>{a, b, c}));
    // Not sorted, because the far ends must follow the order in which the links were passed: x
    // from ax, then y from cy.
    EXPECT_EQ(nodes(sub.secondary_records), (std::vector<ZRV2_g_node*>{x, y}));
    const std::vector<ZRV2_v_node*> constraints = constraint_nodes(sub);
    // Two given constraints come first, in argument order, followed by the two identities that tie
    // the cluster together, whose own order is left open.
    ASSERT_EQ(constraints.size(), 4u);
    EXPECT_EQ(constraints[0], ax);
    EXPECT_EQ(constraints[1], cy);
    EXPECT_EQ(graph_test::sorted(std::vector<ZRV2_v_node*>{constraints[2], constraints[3]}),
              graph_test::sorted(std::vector<ZRV2_v_node*>{ab, bc}));
    EXPECT_TRUE(sub.renormalise_nodes.empty());
  }
  {
    // A cluster of one member needs no path.
    ZRV2_subdiagram sub(x, 0, ctx(), &dimension_system.counts);
    // The second link of ax is the end at x, so the roles turn round: x is the cluster and a,
    // primary in the case above, becomes the secondary far end.
    ASSERT_TRUE(sub.collect_cluster_system(ax->second_link(), nullptr, nullptr));
    EXPECT_EQ(nodes(sub.primary_records), std::vector<ZRV2_g_node*>{x});
    EXPECT_EQ(nodes(sub.secondary_records), std::vector<ZRV2_g_node*>{a});
    EXPECT_EQ(constraint_nodes(sub), std::vector<ZRV2_v_node*>{ax});
  }
  {
    ZRV2_subdiagram sub(x, 0, ctx(), &dimension_system.counts);
    // Without a link there is no node to take a cluster from, so the call reports false and leaves
    // the subdiagram empty, although it was made with x as its seed.
    EXPECT_FALSE(sub.collect_cluster_system(nullptr, nullptr, nullptr));
    EXPECT_TRUE(sub.primary_records.empty());
  }
  expect_no_marks();
}

TEST_F(CollectorTest, AroundNodeMakesTheFarEndsSecondaryOnceAndTheNodePrimary) {
  ZRV2_g_node* n = point(0, 0);
  ZRV2_g_node* p = point(1, 0);
  ZRV2_g_node* q = point(0, 1);
  ZRV2_d_node* np = join(n, p, DISTANCE);
  ZRV2_d_node* nq = join(n, q, DISTANCE);
  // A second constraint to the same point, so that p turns up twice as a far end while np and np2
  // remain separate constraints.
  ZRV2_d_node* np2 = join(n, p, ANGLE);
  {
    ZRV2_subdiagram sub(n, 0, ctx(), &dimension_system.counts);
    sub.collect_around_node(n, np->first_link(), nq->first_link(), np2->first_link(), 0);
    EXPECT_EQ(nodes(sub.primary_records), std::vector<ZRV2_g_node*>{n});
    EXPECT_EQ(nodes(sub.secondary_records), (std::vector<ZRV2_g_node*>{p, q}));  // p once
    EXPECT_EQ(constraint_nodes(sub), (std::vector<ZRV2_v_node*>{np, nq, np2}));
  }
  expect_no_marks();
}

// A far end inside N's own set is no secondary geometry; with the fixed-members flag the fixed
// members of the set that holds the link's own geometry are, even when that set is N's: the sole one,
// or every fixed member in list order when there are more.
TEST_F(CollectorTest, AroundNodeLeavesOutItsOwnSetAndTakesTheSetsFixedMembersWhenAsked) {
  struct Case {
    const char* name;
    int fixed_members;  // fixed members of N's set
    int flag;
  };
  const Case cases[] = {{"one fixed member, flag clear", 1, 0},
                        {"one fixed member, flag set", 1, 1},
                        {"two fixed members, flag set", 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* n = point(0, 0);
    ZRV2_g_node* m = point(1, 0);
    ZRV2_g_node* f1 = point(2, 0);
    ZRV2_g_node* f2 = point(3, 0);
    ZRV2_g_node* x = point(0, 4);
    auto* set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
    std::vector<ZRV2_g_node*> fixed = {f1};
    if (c.fixed_members > 1) fixed.push_back(f2);
    for (ZRV2_g_node* g : fixed) g->fixity = kFixityFixed;
    for (ZRV2_g_node* g : {n, m, f1, f2}) ASSERT_TRUE(dimension_system.move_to_set(g, set));
    // The fixities were written straight into the points, so the set's count is taken here, once
    // the members are in and their fixity is final.
    set->count_fixed_members();
    // m shares the set with n, so this link adds no far end of its own; x lies outside and is
    // expected in all three cases.
    ZRV2_d_node* nm = join(n, m, DISTANCE);
    ZRV2_d_node* nx = join(n, x, DISTANCE);
    {
      ZRV2_subdiagram sub(n, 0, ctx(), &dimension_system.counts);
      sub.collect_around_node(n, nm->first_link(), nx->first_link(), nullptr, c.flag);
      EXPECT_EQ(nodes(sub.primary_records), std::vector<ZRV2_g_node*>{n});
      // Flag clear expects {x}; flag set with one fixed member expects {f1, x}; with two it
      // expects both fixed members and then x.
      std::vector<ZRV2_g_node*> expected;
      if (c.flag != 0) {
        // Appended at the first link, in the set's member order.
        std::vector<ZRV2_g_node*> in_order;
        // The member list may be circular, so the walk ends on returning to the head as well as on
        // null. The do loop reads the head first, which is fine because the set has four members.
        ZRV2_node* const head = set->member_list()->head;
        ZRV2_node* e = head;
        do {
          auto* g = static_cast<ZRV2_g_node*>(e);
          if (g->fixity == kFixityFixed) in_order.push_back(g);
          e = e->next;
        } while (e != nullptr && e != head);
        expected = c.fixed_members == 1 ? std::vector<ZRV2_g_node*>{f1} : in_order;
      }
      expected.push_back(x);
      EXPECT_EQ(nodes(sub.secondary_records), expected);
      EXPECT_EQ(constraint_nodes(sub), (std::vector<ZRV2_v_node*>{nm, nx}));
    }
    expect_no_marks();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    // The constraints are erased before the set and the points they join, and the lists are
    // emptied so that the next case starts from nothing.
    set->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

}  // namespace

namespace {

// An equal-derivative constraint whose partner constraint is named by the test.
class EqualDerivativeNode : public ZRV2_d_node {
 public:
  EqualDerivativeNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, ZRV2_v_node* partner_)
      : ZRV2_d_node(nullptr, a, b, list, DISTANCE, nullptr, 0), partner(partner_) {}
  // Answering with itself makes the node count as equal-derivative, although it is constructed
  // with the kind DISTANCE.
  ZRV2_d_node* as_equal_der_d_node() override { return this; }
  ZRV2_v_node* equal_derivative_partner() override { return partner; }
  // Not owned: the test creates the partner separately, and this class never deletes it.
  ZRV2_v_node* partner;
};

// Membership has to reach one step beyond the collected records, to the partner of an
// equal-derivative constraint, but not to constraints that merely exist in the same graph.
TEST_F(SubdiagramBuildTest, ContainsTheEqualDerivativePartnerAndPairConstraintsComeLast) {
  ZRV2_g_node* a = unresolved(0, 0);
  ZRV2_g_node* b = unresolved(1, 0);
  ZRV2_g_node* c = point(5, 5);
  ZRV2_d_node* outside = join(b, c, ANGLE);  // not collected: c is neither unresolved nor fixed
  outside->d_flags |= ZRV2_d_node::kHeld;
  auto* equal = new EqualDerivativeNode(a, b, &dims, outside);
  ZRV2_d_node* unrelated = join(c, c, DISTANCE);
  ZRV2_d_node* pair = join(a, b, PARAMETER_VALUE);
  pair->d_flags |= ZRV2_d_node::kHeld;  // not walked: it only enters as a pair constraint
  ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
  sub.collect_nodes();
  EXPECT_EQ(sub.contains_d_node(equal), 1);
  EXPECT_EQ(sub.contains_d_node(outside), 1);  // the partner of a collected equal-derivative node
  EXPECT_EQ(sub.contains_d_node(unrelated), 0);
  // The pair constraint joins two primaries and is still absent, since it has no record until the
  // build adds it.
  EXPECT_EQ(sub.contains_d_node(pair), 0);
  // The mode and the pair record must both be in place before the build, which is the step that
  // turns pair records into constraint records at the end of the list.
  sub.pair_mode = 1;
  sub.pair_records.push_back(ZRV2_pair_record{pair, nullptr, nullptr, 0, 0});
  sub.build();
  ASSERT_FALSE(sub.constraint_records.empty());
  EXPECT_EQ(sub.constraint_records.back()->node, pair);
  EXPECT_EQ(sub.constraint_records.back()->states, std::vector<std::int32_t>{2});
  // The appended record is linked from its constraint like a collected one, which is why the
  // membership test on pair now succeeds.
  EXPECT_EQ(zrv2_c_record_of(pair), sub.constraint_records.back().get());
  EXPECT_EQ(sub.contains_d_node(pair), 1);
}

}  // namespace
