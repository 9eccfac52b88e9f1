/*
 * Checks how nodes keep their status and hand it on, using GoogleTest cases that call the node
 * methods directly and read the fields back. A node carries a status and a public status, each
 * with two saved copies; evaluation, swapping and saving move values between them. A commit
 * carries the status further, into snapshot entries linked to the node. The first cases need no
 * dimension system and put a node on a list of their own, while the erasure case builds a real
 * system so that the report to the application can be observed.
 */
#include "nodes/v_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "node_fixtures.h"
#include "nodes/ap_node.h"
#include "nodes/node_info_cache.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

using nodes_test::ReportingVNode;

namespace {

// A snapshot entry that only records its node's statuses.
class PlainEntry : public ZRV2_node_info_cache {
 public:
  using ZRV2_node_info_cache::ZRV2_node_info_cache;
  // Both overrides answer whether the entry is still attached to a node, which lets a test see a
  // disconnection through the return value.
  bool restore_saved() override { return node != nullptr; }
  bool reapply() override { return node != nullptr; }
};

// The list is declared before the node because the node's initialiser takes its address. The
// destructor body runs before either member is destroyed, so the node leaves the list while the
// list still exists.
struct ListedNode {
  ZRV2_node_list list;
  ReportingVNode node{&list};
  ~ListedNode() { node.unlink(); }
};

}  // namespace

TEST(VNodeTest, NewNodeStartsUnknownUnchangedAndOutsideAnySystem) {
  ListedNode n;
  EXPECT_EQ(n.list.head, &n.node);
  EXPECT_EQ(n.node.status, UNKNOWN);
  EXPECT_EQ(n.node.saved_status, UNKNOWN);
  EXPECT_EQ(n.node.saved_status_2, UNKNOWN);
  EXPECT_EQ(n.node.public_status, D_UNKNOWN);
  EXPECT_TRUE(n.node.is_all_unknown());
  EXPECT_EQ(n.node.change_code, 2);
  EXPECT_EQ(n.node.get_id(), 0);
  EXPECT_EQ(n.node.dimension_system(), nullptr);
  EXPECT_TRUE(n.node.is_v_node());
  EXPECT_FALSE(n.node.is_d_node());
  EXPECT_EQ(n.node.master_node(), &n.node);
  EXPECT_EQ(n.node.set_id(17), 1);
  EXPECT_EQ(n.node.get_id(), 17);
}

TEST(VNodeTest, StatusLoweringMergingAndEvaluationReset) {
  ListedNode n;
  ZRV2_v_node& v = n.node;
  v.set_status(RESOLVED, 0);
  v.lower_status(RESOLVED);  // equal: no change
  EXPECT_EQ(v.status, RESOLVED);
  v.lower_status(UNDER_DEF);  // larger: no change
  EXPECT_EQ(v.status, RESOLVED);
  // Lowering keeps the numerically smaller status. OVER_DEF ranks below RESOLVED, so it replaces
  // it, where UNDER_DEF did not.
  v.lower_status(OVER_DEF);
  EXPECT_EQ(v.status, OVER_DEF);
  EXPECT_EQ(v.derive_public_status(), D_OVER_DEFINED);

  // merge_public_status stores its result, while combined_public_status just reports one: after
  // the query has answered D_BETWEEN_FIXED, merging D_SOLVED still gives the stored
  // D_OVER_DEFINED.
  v.set_public_status(D_SOLVED);
  EXPECT_EQ(v.merge_public_status(D_OVER_DEFINED), D_OVER_DEFINED);
  EXPECT_EQ(v.combined_public_status(D_BETWEEN_FIXED), D_BETWEEN_FIXED);
  EXPECT_EQ(v.merge_public_status(D_SOLVED), D_OVER_DEFINED);
  EXPECT_EQ(v.merge_public_status(77), D_OVER_DEFINED);  // garbage never displaces a real status

  v.flags = 0x7;
  ZRV2_node source(&n.list, nullptr);
  v.source_node = &source;
  // The reset copies the current pair into both saved copies before overwriting it, so the
  // previous result stays available. It also drops the source node and clears the two low flag
  // bits, leaving 0x4 of 0x7.
  v.reset_for_evaluation(0);
  EXPECT_EQ(v.saved_status, OVER_DEF);
  EXPECT_EQ(v.saved_status_2, OVER_DEF);
  EXPECT_EQ(v.status, UNRESOLVED);
  EXPECT_EQ(v.saved_public_status, D_OVER_DEFINED);
  EXPECT_EQ(v.saved_public_status_2, D_OVER_DEFINED);
  EXPECT_EQ(v.public_status, D_UNKNOWN);
  EXPECT_EQ(v.flags, 0x4u);
  EXPECT_EQ(v.value_source(), nullptr);
  // This node lives on the stack but is linked into n.list, so it is taken out before either goes
  // out of scope.
  source.unlink();
}

TEST(VNodeTest, SwapsWithSavedCopiesUndoThemselves) {
  ListedNode n;
  ZRV2_v_node& v = n.node;
  // The three pairs all differ, so every expectation below shows which copy a value came from.
  v.status = WELL_DEF;
  v.public_status = D_SOLVED;
  v.saved_status = OVER_DEF;
  v.saved_public_status = D_OVER_DEFINED;
  v.saved_status_2 = NOT_CHANGED;
  v.saved_public_status_2 = D_NOT_SOLVED;

  v.swap_with_saved(1);
  EXPECT_EQ(v.status, OVER_DEF);
  EXPECT_EQ(v.public_status, D_OVER_DEFINED);
  EXPECT_EQ(v.saved_status, WELL_DEF);
  EXPECT_EQ(v.saved_public_status, D_SOLVED);
  v.swap_with_saved(1);
  EXPECT_EQ(v.status, WELL_DEF);
  EXPECT_EQ(v.public_status, D_SOLVED);

  // Argument 2 selects the second saved copy. Swapping twice with the same argument restores both
  // sides, so a caller can look at a saved state and return.
  v.swap_with_saved(2);
  EXPECT_EQ(v.status, NOT_CHANGED);
  EXPECT_EQ(v.saved_public_status_2, D_SOLVED);
  v.swap_with_saved(2);
  EXPECT_EQ(v.status, WELL_DEF);
  EXPECT_EQ(v.saved_status_2, NOT_CHANGED);

  v.save_to_first_copy();
  EXPECT_EQ(v.saved_status, WELL_DEF);
  EXPECT_EQ(v.saved_public_status, D_SOLVED);
  // save_status reaches the second copy, which still held NOT_CHANGED from the swaps above.
  EXPECT_TRUE(v.save_status());
  EXPECT_EQ(v.saved_status_2, WELL_DEF);
  EXPECT_EQ(v.saved_public_status_2, D_SOLVED);
}

TEST(VNodeTest, ClearingInconsistenciesChangeCodesAndQueries) {
  ListedNode n;
  ZRV2_v_node& v = n.node;
  const struct {
    int before;
    int after;
  } cases[] = {{OVER_DEF, RESOLVED},     {NOT_CONSISTENT_DIMENSIONS, RESOLVED},
               {NOT_CHANGED, RESOLVED},  {BETWEEN_FIXED, BETWEEN_FIXED},
               {UNRESOLVED, UNRESOLVED}, {UNDER_DEF, UNDER_DEF}};
  // The three inconsistent statuses fall back to RESOLVED and the others stay, but the public
  // status becomes D_UNKNOWN in every case.
  for (const auto& c : cases) {
    v.status = c.before;
    v.public_status = D_NOT_CONSISTENT;
    v.clear_inconsistency();
    EXPECT_EQ(v.status, c.after) << c.before;
    EXPECT_EQ(v.public_status, D_UNKNOWN);
  }

  // With argument 1 a code of 0 survives and a code of 1 becomes 2; with argument 0 the code 0
  // becomes 2 as well.
  v.change_code = 0;
  v.reset_change_code(1);
  EXPECT_EQ(v.change_code, 0);
  v.reset_change_code(0);
  EXPECT_EQ(v.change_code, 2);
  v.change_code = 1;
  v.reset_change_code(1);
  EXPECT_EQ(v.change_code, 2);

  for (int s : {D_SOLVED, D_BETWEEN_FIXED, D_BETWEEN_SET_MEMBERS}) {
    v.public_status = s;
    EXPECT_TRUE(v.is_solved_like()) << s;
  }
  v.public_status = D_NOT_CHANGED;
  EXPECT_FALSE(v.is_solved_like());
}

TEST(VNodeTest, VariableLinkReleaseStateAndCurrentValue) {
  ListedNode n;
  ZRV2_v_node& v = n.node;
  ZRV2_h_node_list variables;
  auto* link = new ZRV2_h_node(&v, &variables, nullptr);
  auto* other = new ZRV2_h_node(&v, &variables, nullptr);
  EXPECT_EQ(v.has_variable_link(), 0);
  EXPECT_EQ(v.variable_state(), 2);
  v.variable_link = link;
  EXPECT_EQ(v.has_variable_link(), 1);
  EXPECT_EQ(v.release_variable_link(other), 0);
  EXPECT_EQ(v.variable_link, link);
  EXPECT_EQ(v.release_variable_link(nullptr), 0);
  // Release succeeds just for the link the node holds. Another link or null returns 0 and leaves
  // the held one in place.
  EXPECT_EQ(v.release_variable_link(link), 1);
  EXPECT_EQ(v.variable_link, nullptr);

  n.node.measured = 2.5;
  double value = 0.0;
  EXPECT_EQ(v.current_value(nullptr, &value), 1);
  EXPECT_DOUBLE_EQ(value, 2.5);
  // Starting from 9.0 shows that residual writes zero to its output even though it returns 0.
  double r = 9.0;
  EXPECT_EQ(v.residual(&r), 0);
  EXPECT_EQ(r, 0.0);
  // Releasing a link clears the node's pointer but leaves the link itself alive, so both are
  // erased here.
  link->erase();
  other->erase();
}

TEST(VNodeTest, DebugNameIsCopiedAndCleared) {
  ListedNode n;
  char text[] = "d7";
  n.node.set_debug_name(text);
  // Changing the caller's buffer after the call shows that the node keeps its own copy of the
  // text.
  text[0] = 'x';
  EXPECT_STREQ(n.node.get_debug_name(), "d7");
  n.node.set_debug_name("second");
  EXPECT_STREQ(n.node.get_debug_name(), "second");
  n.node.set_debug_name(nullptr);
  EXPECT_EQ(n.node.get_debug_name(), nullptr);
}

TEST(SNodeTest, CommitWritesTheSnapshotOnlyWhileItStillHoldsNoRealStatus) {
  ListedNode n;
  ZRV2_s_node& s = n.node;
  s.status = UNRESOLVED;
  // The third argument picks the slot: false for the first set, true for the second. An entry
  // takes the node's status when it is built, here UNRESOLVED, which counts as no real status and
  // so may be overwritten later.
  PlainEntry first(&s, nullptr, false, nullptr);
  PlainEntry second(&s, nullptr, true, nullptr);
  PlainEntry late(&s, nullptr, false, nullptr);  // the first-set slot is taken already
  ASSERT_NE(s.snapshot_link, nullptr);
  EXPECT_EQ(s.snapshot_link->first, &first);
  EXPECT_EQ(s.snapshot_link->second, &second);
  EXPECT_EQ(first.status, UNRESOLVED);
  EXPECT_EQ(first.saved_status_2, UNKNOWN);

  s.status = WELL_DEF;
  EXPECT_EQ(s.commit_status(0), WELL_DEF);  // not asked to write
  EXPECT_EQ(first.status, UNRESOLVED);
  // Both saved copies follow the status even when the snapshot is not to be written.
  EXPECT_EQ(s.saved_status, WELL_DEF);
  EXPECT_EQ(s.saved_status_2, WELL_DEF);
  EXPECT_EQ(s.commit_status(1), WELL_DEF);
  EXPECT_EQ(first.status, WELL_DEF);
  EXPECT_EQ(first.saved_status_2, WELL_DEF);
  EXPECT_EQ(second.status, UNRESOLVED);  // the second set is never written
  s.status = OVER_DEF;
  s.commit_status(1);
  EXPECT_EQ(first.status, WELL_DEF);  // holds a real status now
  EXPECT_EQ(s.saved_status, OVER_DEF);
  EXPECT_TRUE(first.restore_saved());
}

TEST(SNodeTest, EntriesAndNodesDisconnectWhicheverEndsFirst) {
  ZRV2_node_list list;
  auto entry = std::make_unique<PlainEntry>(nullptr, nullptr, false, nullptr);
  {
    auto* node = new ReportingVNode(&list);
    // The assignment destroys the earlier entry, which never had a node, so that case is covered
    // too.
    entry = std::make_unique<PlainEntry>(node, nullptr, false, nullptr);
    { PlainEntry short_lived(node, nullptr, true, nullptr); }
    EXPECT_EQ(node->snapshot_link->second, nullptr);
    // Erasing the node first must clear the entry's pointer, since the entry outlives it.
    node->erase();
  }
  EXPECT_EQ(entry->node, nullptr);
  EXPECT_FALSE(entry->reapply());
}

TEST(SNodeTest, ResolvedStatusRange) {
  ListedNode n;
  // The resolved statuses form one unbroken numeric range with both ends included, so renumbering
  // the enum affects this query.
  for (int s = 0; s < 16; ++s) {
    n.node.status = s;
    EXPECT_EQ(n.node.has_resolved_status(), s >= RESOLVED && s <= REDUNDANT) << s;
  }
}

// An erased value node reaches the application through erased_node.
TEST(VNodeTest, ErasureIsReportedThroughErasedNode) {
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  // The system is built in raw aligned storage and ended by ZRV_delete_dimension_system, so it is
  // never passed to delete. The inner scope makes the application go away before the system does.
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  {
    zrv_test::FakeApplication app;
    app.register_with(system);
    ZRV2_manager_globals* context = system->manager->context;
    ZRV2_node_list radii;
    zrv_test::FakeDimension* radius = app.add_dimension(ZRV_RADIUS, 2.0, app.add_circle(0.0, 0.0, 2.0));
    auto* node = new ReportingVNode(&radii, context, radius);
    auto* kept = new ReportingVNode(&radii, context, nullptr);
    node->erase();
    // An assertion rather than an expectation, because the next lines index the first report.
    ASSERT_EQ(app.erased.size(), 1u);
    EXPECT_EQ(app.erased[0].kind, ZRV_R_NODE);
    EXPECT_EQ(app.erased[0].node, node);
    EXPECT_EQ(app.erased[0].application_pointer, radius);
    EXPECT_EQ(radii.head, kept);
    kept->erase();
    EXPECT_EQ(radii.head, nullptr);
    // A node with no dimension behind it is reported as well, which brings the count to two.
    EXPECT_EQ(app.erased.size(), 2u);
  }
  ZRV_delete_dimension_system(system);
}
