#pragma once
// A small sketch built through the ZRV_ interface on the fake application, with an observer of the
// over-definition pass: it notes how many passes the rule loop ran, which rules reported changes,
// and whether a pass released the watched constraints (released constraints later follow their
// solved ends, so the pass's own decisions are read while it runs).

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

class PassObserver : public ZRV2_prune_observer {
 public:
  int rule_ran(int position, int answer) override {
    if (position == zrv2_loop_position(5)) ++passes;
    if (answer != 0 && position < zrv2_tail_position(0)) ++changes[position];
    // A release seen at any rule sticks: later passes (after the solve) see the constraint again.
    for (auto& [d, status] : statuses)
      if (status != REDUNDANT && status != PRUNED) status = d->status;
    return answer;
  }
  void watch(ZRV2_d_node* d) { statuses[d] = -1; }
  // REDUNDANT or PRUNED when a pass released the constraint, else its status at the last rule seen
  // (-1 when no pass ran).
  int status(ZRV2_d_node* d) const {
    const auto it = statuses.find(d);
    return it != statuses.end() ? it->second : -1;
  }
  bool released(ZRV2_d_node* d) const { return status(d) == REDUNDANT || status(d) == PRUNED; }

  int passes = 0;
  std::map<int, int> changes;  // loop position -> number of passes it ended
  std::map<ZRV2_d_node*, int> statuses;
};

class PruneSketch : public ::testing::Test {
 protected:
  explicit PruneSketch(double linear_resolution = 1e-8) : linear_resolution_(linear_resolution) {}
  ~PruneSketch() override {
    if (h != nullptr) {
      h->manager->root_system->prune_observer = nullptr;
      ZRV_delete_dimension_system(h);
    }
  }
  // Makes the system; `rigid` has the application call every dimension rigid.
  void make_system(bool rigid = false) {
    h = new (memory) ZRV_dimension_system(linear_resolution_, 1000.0, nullptr);
    if (rigid) app.table().dimension_rigid = [](void*) { return static_cast<int>(ZRV_DIMENSION_RIGID); };
    app.register_with(h);
    h->manager->root_system->prune_observer = &observer;
  }
  void SetUp() override {
    if (h == nullptr) make_system();
  }
  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  ZRV2_d_node* constrain(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) observer.watch(d);
    return d;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  // Erases every geometry (and with them the constraints) for the next case of a table.
  void clear() {
    for (ZRV2_g_node* n : nodes) ZRV_erase_g(h, n);
    nodes.clear();
    observer = PassObserver();
  }
  // Exactly one of the two is released REDUNDANT by the pass, and both report D_SOLVED.
  void expect_one_redundant(ZRV2_d_node* first, ZRV2_d_node* second) {
    EXPECT_EQ((observer.status(first) == REDUNDANT ? 1 : 0) + (observer.status(second) == REDUNDANT ? 1 : 0), 1)
        << "statuses " << observer.status(first) << " and " << observer.status(second);
    EXPECT_FALSE(observer.released(first) && observer.released(second));
    EXPECT_EQ(ZRV_status_d(h, first), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, second), D_SOLVED);
  }
  // Exactly one of the two is released (PRUNED or REDUNDANT) by the pass.
  void expect_one_released(ZRV2_d_node* first, ZRV2_d_node* second) {
    EXPECT_EQ((observer.released(first) ? 1 : 0) + (observer.released(second) ? 1 : 0), 1)
        << "statuses " << observer.status(first) << " and " << observer.status(second);
  }

  FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  PassObserver observer;

 private:
  double linear_resolution_;
};

}  // namespace zrv_test
