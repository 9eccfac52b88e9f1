// Geometry node lifecycle: moves between systems, the start-of-evaluation reset, status reports,
// release of working data and the fixed erase order with its erased_node reports.

#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "node_fixtures.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// A constraint between geometries that takes its end links away when erased, as the dimension
// nodes do, and writes its tag and the number of erased_node reports seen so far into a log.
class LinkedConstraint : public nodes_test::ReportingVNode {
 public:
  // With radius set, every end gets a radius link instead of an end link; one constraint never
  // mixes the two. The link pointers are kept so that erase can take them away itself.
  LinkedConstraint(ZRV2_node_list* list, std::vector<std::pair<int, std::size_t>>* log_, int tag_,
                   const zrv_test::FakeApplication* app_, std::vector<ZRV2_g_node*> ends, bool radius = false)
      : ReportingVNode(list, nullptr, nullptr), log(log_), tag(tag_), app(app_) {
    for (ZRV2_g_node* g : ends) {
      if (radius) links.push_back(new ZRV2_hr_node(this, g));
      else links.push_back(new ZRV2_h_node(this, g));
    }
  }
  // The order matters: links go first, so neither end still refers to this node, then the optional
  // nested erase, then the log entry. The base erase comes last because the steps before it still
  // read members. The logged number is the count of reports made before this constraint went, so 0
  // means the geometry had not been reported yet.
  void erase() override {
    for (ZRV2_ap_node* link : links) link->erase();
    links.clear();
    if (erase_end_again != nullptr) erase_end_again->erase();
    log->emplace_back(tag, app->erased.size());
    ReportingVNode::erase();
  }
  std::vector<std::pair<int, std::size_t>>* log;
  int tag;
  const zrv_test::FakeApplication* app;
  std::vector<ZRV2_ap_node*> links;
  ZRV2_g_node* erase_end_again = nullptr;  // a faulty caller erasing the geometry from inside
};

// Owns two dimension systems under one manager, with a geometry list for each, so that nodes can
// be moved between them. Nodes and constraints are created with new and belong to their lists;
// tests erase some, and the destructor erases whatever remains.
class GeometryNodeLifecycleTest : public ::testing::Test {
 protected:
  GeometryNodeLifecycleTest() { app.register_with(system); }
  // Constraints go before geometry, since their erase still works on links to the geometry nodes.
  // Both loops end only because erase takes the node off its list, making the next one the head.
  // The fake application is a member and so is still alive to receive the reports.
  ~GeometryNodeLifecycleTest() override {
    while (constraints.head != nullptr) constraints.head->erase();
    // A test may leave a node in either list after a move, so both are emptied.
    for (ZRV2_ds_g_node_list* l : {&list, &other_list})
      while (l->head != nullptr) static_cast<ZRV2_g_node*>(l->head)->erase();
    ZRV_delete_dimension_system(system);
  }
  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  // Each point starts in the first system: its list and its counts must belong together, which the
  // move test relies on.
  ZRV2_g_node* add_point(const char* name) {
    return new ZRV2_g_node(app.add_point(0.0, 0.0, name), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0,
                           0);
  }
  // The order of calls matters to tests that check the log, because end links are later visited
  // newest first.
  LinkedConstraint* constrain(int tag, std::vector<ZRV2_g_node*> ends, bool radius = false) {
    return new LinkedConstraint(&constraints, &log, tag, &app, std::move(ends), radius);
  }
  using Log = std::vector<std::pair<int, std::size_t>>;

  // Storage for the system built in place on the next line, so it has to be declared before it.
  // The two dimension systems below read the manager from that system, and the lists take their
  // addresses, so this order of members must be kept.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_idimension_system other_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_ds_g_node_list other_list{&other_system};
  ZRV2_d_node_list constraints;
  Log log;
};

TEST_F(GeometryNodeLifecycleTest, MovingToAnotherSystemRepointsCountsAndSolveState) {
  ZRV2_g_node* p = add_point("p");
  ASSERT_EQ(p->global_data, &dimension_system.counts);
  // Only the target list is passed; the counts and the geometry's solve state must follow from the
  // system that list was built with.
  p->move_to_list(&other_list, nullptr);
  EXPECT_EQ(p->owner_list, &other_list);
  EXPECT_EQ(p->global_data, &other_system.counts);
  EXPECT_EQ(p->geometry->solve_state, &other_system.counts.solve_state);
  // The node was never marked resolved here, so the call does move it, and its counts pointer must
  // switch back too.
  p->requeue_unless_resolved(&list);
  EXPECT_EQ(list.head, p);
  EXPECT_EQ(p->global_data, &dimension_system.counts);
}

TEST_F(GeometryNodeLifecycleTest, ErasingAPointErasesItsConstraintsThenRadiusNodesThenReportsItselfOnce) {
  ZRV2_g_node* p = add_point("p");
  ZRV2_g_node* q = add_point("q");
  // Read before the erase, because p must not be touched afterwards.
  void* p_app = p->application_pointer();
  constrain(1, {p, q});
  constrain(2, {q, p});
  constrain(3, {p}, true);
  // Constraints 1 and 2 each add one end link to both points. The radius constraint is not counted
  // here, so p has 2 and not 3.
  ASSERT_EQ(p->end_links->total_count, 2);
  ASSERT_EQ(q->end_links->total_count, 2);

  p->erase();
  // End links come newest first, so the second constraint goes first; radius nodes after them; the
  // point is reported once, after all of them.
  EXPECT_EQ(log, (Log{{2, 0}, {1, 0}, {3, 0}}));
  // Three constraints were erased as well, but they were built without an application pointer, so
  // the single report is the point's.
  ASSERT_EQ(app.erased.size(), 1u);
  EXPECT_EQ(app.erased[0].application_pointer, p_app);
  EXPECT_EQ(app.erased.back().kind, ZRV_G_NODE);
  EXPECT_EQ(constraints.head, nullptr);
  // The surviving point must not keep links to erased constraints; each constraint removed the
  // links at both of its ends.
  EXPECT_EQ(q->end_links->total_count, 0);
  EXPECT_EQ(q->end_links->head, nullptr);
  EXPECT_EQ(list.count(), 1);
}

TEST_F(GeometryNodeLifecycleTest, LinksLeftBehindByAConstraintAreFreedWithTheNode) {
  ZRV2_g_node* p = add_point("p");
  // A bare value node does not take its link away; the node's erase must not loop or leak.
  auto* bare = new nodes_test::ReportingVNode(&constraints);
  new ZRV2_h_node(bare, p);
  // This node is in no list, so the fixture's destructor cannot reach it; only the erase of p can
  // free it.
  auto* radius = new nodes_test::ReportingVNode(nullptr, nullptr, nullptr);
  new ZRV2_hr_node(radius, p);
  p->erase();  // ASan reports the links (or the radius node) if they leak
  EXPECT_EQ(constraints.head, nullptr);
}

TEST_F(GeometryNodeLifecycleTest, ANestedSecondEraseOfTheSameNodeIsHarmless) {
  ZRV2_g_node* p = add_point("p");
  ZRV2_g_node* q = add_point("q");
  void* p_app = p->application_pointer();
  LinkedConstraint* c = constrain(1, {p, q});
  c->erase_end_again = p;
  p->erase();  // the constraint erases p again from inside p's tear-down
  // One entry shows that the nested call did not run the constraint's erase a second time.
  EXPECT_EQ(log, (Log{{1, 0}}));
  ASSERT_EQ(app.erased.size(), 1u);
  EXPECT_EQ(app.erased[0].application_pointer, p_app);
  EXPECT_EQ(list.head, q);
}

TEST_F(GeometryNodeLifecycleTest, DependenciesAreUnhookedBothWays) {
  ZRV2_g_node* base = add_point("base");
  ZRV2_g_node* attached = add_point("attached");
  attached->ensure_dependencies().set_base_node(base, attached);
  ASSERT_EQ(base->attached_node(0), attached);
  base->erase();
  // The dependant keeps its record when the base goes; only the pointer to the base is cleared.
  ASSERT_NE(attached->dependency_record(), nullptr);
  EXPECT_EQ(attached->dependency_record()->base_node, nullptr);

  // Now the opposite direction: the dependant is erased first, and the base, here the former
  // dependant, must drop it from its attached nodes.
  ZRV2_g_node* other = add_point("other");
  other->ensure_dependencies().set_base_node(attached, other);
  other->erase();
  EXPECT_EQ(attached->attached_node(0), nullptr);
}

TEST_F(GeometryNodeLifecycleTest, KitMadeNodesReportNothingAndReleaseWorkingDataErasesThem) {
  // A null application pointer is what makes the node internal, so it has nobody to report to.
  auto* internal = new ZRV2_g_node(nullptr, &list, kGKindStarNode, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ASSERT_TRUE(internal->is_internal());
  ZRV2_g_node* p = add_point("p");
  // Allocated with new[] because the node takes the array over; the release below is expected to
  // free it and null the pointer.
  p->linked_nodes = new ZRV2_g_node* [1] { nullptr };
  // This erases the internal node, so that pointer is dead from here on, while p stays and loses
  // only its working array.
  list.release_working_data_all();
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.head, p);
  EXPECT_EQ(p->linked_nodes, nullptr);
  EXPECT_TRUE(app.erased.empty());
}

TEST_F(GeometryNodeLifecycleTest, ResetForEvaluationSetsStatusesByFixityAndKeepsThePreviousInTheCopies) {
  ZRV2_g_node* frozen = add_point("f");
  ZRV2_g_node* free_node = add_point("g");
  frozen->fixity = kFixityFrozen;
  for (ZRV2_g_node* g : {frozen, free_node}) {
    g->public_status = G_WELL_DEFINED;
    g->underdefined_flags = 5;
    g->status = RESOLVED;
    // Bit 19 has to survive the reset and bit 0 has to go: 0x80001 becomes 0x80000.
    g->flags = (1u << 19) | 1u;
    g->level = 3;
    g->resolve_index = 7;
    g->change_states[1] = 0;
  }
  list.reset_for_evaluation_all(0);
  struct Case {
    ZRV2_g_node* node;
    int public_status;
    int flags;
  } cases[] = {{frozen, G_FROZEN, 0}, {free_node, G_UNKNOWN, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.node->public_status, c.public_status);
    EXPECT_EQ(c.node->underdefined_flags, c.flags);
    EXPECT_EQ(c.node->public_status_saved_1, G_WELL_DEFINED);
    EXPECT_EQ(c.node->public_status_saved_2, G_WELL_DEFINED);
    EXPECT_EQ(c.node->underdefined_flags_saved_1, 5);
    EXPECT_EQ(c.node->saved_status, RESOLVED);
    EXPECT_EQ(c.node->status, UNRESOLVED);
    EXPECT_EQ(c.node->flags, 1u << 19);
    EXPECT_EQ(c.node->level, -1);
    EXPECT_EQ(c.node->resolve_index, -1);
    EXPECT_EQ(c.node->change_states[1], 2);
  }
}

TEST_F(GeometryNodeLifecycleTest, StatusChangesAreReportedOnlyWhenTheyDiffer) {
  ZRV2_g_node* p = add_point("p");
  auto* internal = new ZRV2_g_node(nullptr, &list, kGKindStarNode, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  p->public_status = internal->public_status = G_UNKNOWN;
  p->underdefined_flags = internal->underdefined_flags = -1;
  // Saves the values just set as the state to compare with, so the first report finds no
  // difference.
  list.save_state_1_all();
  list.report_status_changes(1);
  EXPECT_TRUE(app.g_statuses.empty());
  EXPECT_TRUE(app.underdefined_statuses.empty());

  p->public_status = G_WELL_DEFINED;
  // The internal node changes in the same way, yet only one report is expected, the one for p.
  internal->public_status = G_WELL_DEFINED;
  list.report_status_changes(1);
  ASSERT_EQ(app.g_statuses.size(), 1u);
  EXPECT_EQ(app.g_statuses[0].object, p->application_pointer());
  EXPECT_EQ(app.g_statuses[0].old_status, G_UNKNOWN);
  EXPECT_EQ(app.g_statuses[0].new_status, G_WELL_DEFINED);
  EXPECT_TRUE(app.underdefined_statuses.empty());

  p->underdefined_flags = 3;
  list.report_status_changes(1);
  // Reporting does not refresh the saved state, so the earlier change from unknown to well defined
  // is reported again, making two in total. The flags now differ too, -1 against 3, and give their
  // first report.
  EXPECT_EQ(app.g_statuses.size(), 2u);
  ASSERT_EQ(app.underdefined_statuses.size(), 1u);
  EXPECT_EQ(app.underdefined_statuses[0].new_status, 3);
}

TEST_F(GeometryNodeLifecycleTest, TransformRecordStepResetsStatusAndAnswersTheKindGroup) {
  ZRV2_g_node* p = add_point("p");
  p->fixity = kFixityFixed;
  // All 16 low bits are set so that any bit cleared by mistake shows up. Only bits 2 and 12 may
  // go, which leaves 0xeffb.
  p->flags = 0xffffu;
  EXPECT_GE(p->apply_transform_records(0), 3);
  EXPECT_EQ(p->public_status, G_FIXED);
  EXPECT_EQ(p->underdefined_flags, 0);
  EXPECT_EQ(p->flags, 0xffffu & ~((1u << 2) | (1u << 12)));
  // Its fixity is left as constructed, so the step gives unknown and -1, where the fixed point got
  // fixed and 0.
  auto* number = new ZRV2_g_node(nullptr, &list, kGKindStarNode, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  EXPECT_EQ(number->apply_transform_records(1), 2);
  EXPECT_EQ(number->public_status, G_UNKNOWN);
  EXPECT_EQ(number->underdefined_flags, -1);
}

TEST_F(GeometryNodeLifecycleTest, LowerPublicStatusTakesOnlyMoreSignificantCodes) {
  ZRV2_g_node* p = add_point("p");
  // The steps build on each other: each call starts from the status the one before it left.
  p->public_status = G_WELL_DEFINED;
  p->lower_public_status(G_NOT_CONSISTENT_DIMENSIONS);
  EXPECT_EQ(p->public_status, G_NOT_CONSISTENT_DIMENSIONS);
  p->lower_public_status(G_NOT_CONSISTENT_OTHER);  // same family: replaced
  EXPECT_EQ(p->public_status, G_NOT_CONSISTENT_OTHER);
  p->lower_public_status(G_WELL_DEFINED);  // less significant: kept
  EXPECT_EQ(p->public_status, G_NOT_CONSISTENT_OTHER);
}

}  // namespace
