// Filing of the unknown list into the queues of the resolve loop, the choice of the loop hub, and
// the status commit before resolution.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A point whose resolution level is scripted; it can ask for an abort while it is classified.
class ScriptedPoint : public ZRV2_g_node {
 public:
  // The base constructor is handed the system's unknown list, so a new point is at once waiting to
  // be filed by empty_unknown_list.
  ScriptedPoint(void* pointer, ZRV2_idimension_system* s, int level_answer_)
      : ZRV2_g_node(pointer, &s->unknown_list, kGKindPoint, &s->statistics, s->context(), 0, 0, 0, 0),
        level_answer(level_answer_) {}
  // The arguments are ignored. The abort request is raised before the scripted level is returned,
  // so the caller gets a usable level and a standing abort from the same call.
  int mark_resolved(ZRV2_g_node** = nullptr, int = 1, int = 1) override {
    if (abort_when_classified != nullptr) *abort_when_classified = 1;
    return level_answer;
  }
  int level_answer;
  int* abort_when_classified = nullptr;
};

// A loop hub with a scripted resolution method and loop value.
class ScriptedHub : public ZRV2_g_node {
 public:
  ScriptedHub(ZRV2_idimension_system* s, int method_, double value_)
      : ZRV2_g_node(nullptr, &s->unknown_list, kGKindHxbLoopHubNode, &s->statistics, s->context(), 0, 0, 0, 0),
        method(method_),
        value(value_) {}
  int find_resolution_method(ZRV2_g_node** = nullptr, ZRV2_stack<ZRV2_h_node>* = nullptr, int = 1) override {
    return method;
  }
  // Reads value afresh on each call and stores it as the solve value too, so a test can change
  // value between two choices of the best hub.
  double compute_loop_value() override {
    set_solve_value(value);
    return value;
  }
  int method;
  double value;
};

// Runs a real system against the fake application, with the three queues of the filing held by the
// fixture so that a test can see where a node went.
class DistributionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = new (memory_) ZRV_dimension_system(nullptr);
    app_.register_with(system_);
    s_ = system_->manager->root_system;
  }
  // The queues are fixture members and outlive the system, so their nodes go back to one of the
  // system's own lists before the system is deleted.
  void TearDown() override {
    for (ZRV2_node_list* list :
         {&immediate_, &level_0_, &pending_, static_cast<ZRV2_node_list*>(&s_->level_1_list),
          static_cast<ZRV2_node_list*>(&s_->unresolved_list), static_cast<ZRV2_node_list*>(&s_->unresolvable_list)})
      list->move_all_to(&s_->unknown_list);
    // The system was built by placement new in memory_, so it must not be given to a delete
    // expression; the buffer itself belongs to the fixture.
    ZRV_delete_dimension_system(system_);
  }
  ScriptedPoint* point(int level_answer) { return new ScriptedPoint(app_.add_point(0, 0), s_, level_answer); }
  // The name of the list the node is on.
  std::string where(ZRV2_node* n) const {
    // Compares list addresses. "level 1" means the fixture's pending_ queue; a node on the
    // system's own level_1_list or unresolvable_list reads as "other".
    if (n->owner_list == &immediate_) return "immediate";
    if (n->owner_list == &level_0_) return "level 0";
    if (n->owner_list == &pending_) return "level 1";
    if (n->owner_list == &s_->unresolved_list) return "unresolved";
    if (n->owner_list == &s_->unknown_list) return "unknown";
    return "other";
  }

  zrv_test::FakeApplication app_;
  alignas(ZRV_dimension_system) unsigned char memory_[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system_ = nullptr;
  ZRV2_idimension_system* s_ = nullptr;
  ZRV2_node_list immediate_, level_0_, pending_;
};

}  // namespace

TEST_F(DistributionTest, FilesEachNodeByLevelModeBiasAndAnalysis) {
  struct Case {
    const char* what;
    // As the rows pair them: 0 minimum move, 1 standard, 2 relaxation, 3 weighted.
    int mode;
    int level_answer;
    int bias_state;  // 1: no bias record
    // -1 stands for no evaluation level; 0 already counts as one, as the weighted level 3 row
    // shows.
    int evaluation_level;
    int analysis;
    double solve_value;  // < 0: not set
    const char* expected;
  };
  // The same level answer can end on different queues. Answer 0 goes to "level 0" in standard
  // mode, to "level 1" in minimum move, and under analysis to "unresolved" when the solve value is
  // 1e-9 but to "level 0" when it is 0.5.
  const Case cases[] = {
      {"standard, level 0", 1, 0, 1, -1, 0, -1, "level 0"},
      {"minimum move, level 0", 0, 0, 1, -1, 0, -1, "level 1"},
      {"standard, level 0, do not change", 1, 0, 2, -1, 0, -1, "level 1"},
      {"weighted, level 0 with an evaluation level", 3, 0, 1, 2, 0, -1, "level 1"},
      {"weighted, level 0 without an evaluation level", 3, 0, 1, -1, 0, -1, "level 0"},
      {"analysis, level 0, negligible value", 1, 0, 1, -1, 1, 1e-9, "unresolved"},
      {"analysis, level 0, real value", 1, 0, 1, -1, 1, 0.5, "level 0"},
      {"standard, level 1", 1, 1, 1, -1, 0, -1, "level 1"},
      {"relaxation, level 1", 2, 1, 1, -1, 0, -1, "unresolved"},
      {"relaxation, level 2", 2, 2, 1, -1, 0, -1, "level 1"},
      {"analysis, level 1, negligible value", 1, 1, 1, -1, 1, 1e-9, "unresolved"},
      {"analysis, level 2, negligible value", 1, 2, 1, -1, 1, 1e-9, "unresolved"},
      {"analysis, level 2, real value", 1, 2, 1, -1, 1, 0.5, "level 1"},
      {"standard, level 3", 1, 3, 1, -1, 0, -1, "immediate"},
      {"weighted, level 3 with an evaluation level", 3, 3, 1, 0, 0, -1, "level 1"},
      {"weighted, level 3 without an evaluation level", 3, 3, 1, -1, 0, -1, "immediate"},
      {"not resolvable now", 1, -1, 1, -1, 0, -1, "unresolved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_->solving_mode = c.mode;
    s_->set_foa_flag(c.analysis);
    ScriptedPoint* n = point(c.level_answer);
    // State 1 is skipped rather than set, so those rows run on a node whose value state was never
    // touched.
    if (c.bias_state != 1) n->set_value_state(c.bias_state, 0.0);
    n->level = c.evaluation_level;
    if (c.solve_value >= 0) n->set_solve_value(c.solve_value);
    // Nodes of earlier rows stay on their queues, so the unknown list holds just this row's node
    // and must be empty afterwards.
    ASSERT_TRUE(s_->empty_unknown_list(&immediate_, &level_0_, &pending_));
    EXPECT_EQ(where(n), c.expected);
    EXPECT_EQ(s_->unknown_list.count(), 0);
    // Filing a level 0 node in minimum move also leaves a valid cached weight of 2.0 on it.
    if (c.mode == 0 && c.level_answer == 0) {
      EXPECT_EQ(n->weight_valid, 1);
      EXPECT_EQ(n->cached_method_weight, 2.0);
    }
    n->level = -1;
  }
  s_->set_foa_flag(0);
}

TEST_F(DistributionTest, AbortPutsTheQueuesBackOnTheUnknownList) {
  system_->manager->context->options->words[ZRV2_option_table::ABORT] = ZRV_OP_ABORT_ON;
  // An earlier level-1 node, and a node filed as unresolved before the abort.
  ScriptedPoint* waiting = point(1);
  // This first pass runs before any abort is asked for; it files the node normally, and the move
  // below then makes it a leftover of the system's own level 1 list.
  ASSERT_TRUE(s_->empty_unknown_list(&immediate_, &level_0_, &pending_));
  ASSERT_EQ(where(waiting), "level 1");
  waiting->move_to_list(&s_->level_1_list, nullptr);
  // New nodes join the unknown list at its head, which is taken first: refused, immediate, later.
  ScriptedPoint* later = point(0);
  ScriptedPoint* immediate = point(3);
  ScriptedPoint* refused = point(-1);
  // Points at the application's abort answer, so the abort begins while this node is being
  // classified: refused is already filed by then and later has not been reached.
  immediate->abort_when_classified = &app_.abort_answer;

  // Refused keeps its place on the unresolved list. Immediate answered 3 but still returns to the
  // unknown list, and waiting is fetched back from level_1_list, which with later makes the three
  // nodes counted below.
  EXPECT_FALSE(s_->empty_unknown_list(&immediate_, &level_0_, &pending_));
  EXPECT_EQ(where(refused), "unresolved");
  EXPECT_EQ(where(immediate), "unknown");
  EXPECT_EQ(where(later), "unknown");
  EXPECT_EQ(where(waiting), "unknown");
  EXPECT_EQ(immediate_.head, nullptr);
  EXPECT_EQ(s_->level_1_list.head, nullptr);

  // With the abort still standing nothing is filed at all.
  EXPECT_FALSE(s_->empty_unknown_list(&immediate_, &level_0_, &pending_));
  EXPECT_EQ(s_->unknown_list.count(), 3);
  // The abort is held both in the application's answer and in the context's flag, so both are
  // cleared before teardown.
  app_.abort_answer = 0;
  system_->manager->context->abort_flag = 0;
}

TEST_F(DistributionTest, NullQueuesAreRefused) {
  ScriptedPoint* n = point(3);
  // The answer 3 would send the node to the immediate queue; the refusal must come before anything
  // is moved.
  EXPECT_FALSE(s_->empty_unknown_list(nullptr, &level_0_, &pending_));
  EXPECT_EQ(where(n), "unknown");
}

TEST_F(DistributionTest, BestLoopHubTakesTheLargestValueAndTheEarlierOfATie) {
  const double ang = s_->context()->angular_resolution;
  ZRV2_node_list hubs;
  auto* low = new ScriptedHub(s_, 4, 1.0);
  auto* first_best = new ScriptedHub(s_, 4, 3.0);
  // Half the angular resolution above first_best counts as a tie, so the earlier hub wins although
  // this value is larger; ten times the resolution, set further down, is a real lead.
  auto* tied = new ScriptedHub(s_, 4, 3.0 + ang / 2);
  // Has by far the largest value, but its method is 2 and not 4, so it must be passed over.
  auto* other_method = new ScriptedHub(s_, 2, 100.0);
  for (ZRV2_g_node* g : {static_cast<ZRV2_g_node*>(low), static_cast<ZRV2_g_node*>(first_best),
                         static_cast<ZRV2_g_node*>(tied), static_cast<ZRV2_g_node*>(other_method)})
    g->move_to_list(&hubs, hubs.head);  // appended in this order
  EXPECT_EQ(s_->best_loop_hub(&hubs), first_best);
  EXPECT_EQ(first_best->cached_method_weight, 3.0);
  tied->value = 3.0 + 10 * ang;
  EXPECT_EQ(s_->best_loop_hub(&hubs), tied);
  EXPECT_EQ(s_->best_loop_hub(nullptr), nullptr);

  // Without loop hubs in the counts record nothing is resolved.
  s_->statistics.loop_hubs = 0;
  EXPECT_FALSE(s_->resolve_best_loop_hub(&hubs));
  EXPECT_FALSE(s_->resolve_best_loop_hub(nullptr));
  // hubs is a local list, so its nodes return to the system before it goes out of scope.
  hubs.move_all_to(&s_->unknown_list);
}

TEST_F(DistributionTest, CommitBeforeResolutionReturnsTheUnresolvableNodes) {
  ScriptedPoint* a = point(0);
  ScriptedPoint* b = point(0);
  a->move_to_list(&s_->unresolvable_list, nullptr);
  b->move_to_list(&s_->unresolvable_list, nullptr);
  // The nodes must land on the unresolved list, not on the unknown list, so they are not
  // classified again by the next filing.
  s_->commit_statuses_for_resolution();
  EXPECT_EQ(s_->unresolvable_list.head, nullptr);
  EXPECT_EQ(where(a), "unresolved");
  EXPECT_EQ(where(b), "unresolved");
}
