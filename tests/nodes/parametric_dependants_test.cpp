// Parametric dependants: a PARAMETRIC base regenerates the PARAMETRIC nodes that depend on it, in the
// caller's mode, and nothing else.

#include "graph_walk_fixture.h"

namespace {

using graph_test::GraphTest;

class RecordingNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int regenerate(int mode, int undo) override {
    modes.push_back(mode);
    undos.push_back(undo);
    return 1;
  }
  std::vector<int> modes;
  std::vector<int> undos;
};

class ParametricDependantsTest : public GraphTest {
 protected:
  RecordingNode* node(int kind) {
    return new RecordingNode(app.add_point(0, 0), &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }
};

TEST_F(ParametricDependantsTest, BaseRegeneratesItsParametricDependants) {
  struct Case {
    int link_kind;
    int dependant_kind;
    bool regenerated;
  };
  const Case cases[] = {
      {DEPENDENCE, kGKindParametric, true},
      {SIMPLE_DEPENDENCE, kGKindParametric, true},
      {DEPENDENCE, kGKindPoint, false},     // only parametric dependants are regenerated
      {PARALLEL, kGKindParametric, false},  // not a dependence
  };
  for (const Case& c : cases) {
    RecordingNode* base = node(kGKindParametric);
    RecordingNode* dependant = node(c.dependant_kind);
    join(dependant, base, c.link_kind);  // first end depends on the second
    list.update_parametric_dependants(ctx(), 2);
    if (c.regenerated) {
      EXPECT_EQ(dependant->modes, std::vector<int>{2}) << c.link_kind;
      EXPECT_EQ(dependant->undos, std::vector<int>{0}) << c.link_kind;
    } else {
      EXPECT_TRUE(dependant->modes.empty()) << c.link_kind << " " << c.dependant_kind;
    }
    // The base itself is never regenerated through its own dependence.
    EXPECT_TRUE(base->modes.empty()) << c.link_kind;
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

TEST_F(ParametricDependantsTest, NonParametricBaseRegeneratesNothing) {
  RecordingNode* base = node(kGKindPoint);
  RecordingNode* dependant = node(kGKindParametric);
  join(dependant, base, DEPENDENCE);
  list.update_parametric_dependants(ctx(), 0);
  EXPECT_TRUE(dependant->modes.empty());
  EXPECT_TRUE(base->modes.empty());
}

}  // namespace
