#pragma once
// Sketches of equal distances built through the ZRV_ interface on the fake application. A case can
// run the analysis set-up and the over-definition pass alone and read what the pass added to the
// internal list, or evaluate the whole sketch and measure the solved geometry itself.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/over_definition_pass.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

class EqualDistanceSketch : public ::testing::Test {
 protected:
  EqualDistanceSketch() {
    h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    app.register_with(h);
  }
  ~EqualDistanceSketch() override { ZRV_delete_dimension_system(h); }
  // A fresh, empty system for the next case of a table; the application (its table of answers
  // included) goes over to it.
  void restart() {
    root()->prune_observer = nullptr;
    ZRV_delete_dimension_system(h);
    all.clear();
    h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    app.register_with(h);
  }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  struct Node {
    FakeGeometry* owner = nullptr;
    ZRV2_g_node* node = nullptr;
  };
  Node point(double x, double y, bool fixed = false) { return add(app.add_point(x, y), fixed); }
  Node line(double px, double py, double dx, double dy, bool fixed = false) {
    const double n = std::hypot(dx, dy);
    return add(app.add_line(px, py, dx / n, dy / n), fixed);
  }
  Node circle(double cx, double cy, double r, bool fixed = false) { return add(app.add_circle(cx, cy, r), fixed); }
  Node add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    all.push_back(n);
    return {g, n};
  }
  ZRV2_d_node* join(int kind, Node a, Node b, double value = 0.0) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(kind, value, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_d_node* equal(Node a, Node b, Node c, Node d) {
    ZRV2_d_node* const e =
        ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a.owner, b.owner), a.node, b.node, c.node, d.node);
    EXPECT_NE(e, nullptr);
    return e;
  }
  // The counts by kind and the analysis set-up (equality groups among others).
  // A SYMMETRIC constraint making a and b mirror images about the axis.
  void symmetric(Node a, Node b, Node axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
  void set_up() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
  }
  // Runs `probe` once, in the first round of the pass, right after the direction classes are drawn
  // (and before any equal-distance rule of the round), so one rule can be judged on its own.
  class Probe : public ZRV2_prune_observer {
   public:
    explicit Probe(std::function<void()> f) : probe(std::move(f)) {}
    int rule_ran(int position, int answer) override {
      if (position == zrv2_loop_position(10) && probe) {
        probe();
        probe = nullptr;
      }
      return answer;
    }
    std::function<void()> probe;
  };
  void set_up_and_probe(std::function<void()> f) {
    Probe observer(std::move(f));
    root()->prune_observer = &observer;
    set_up_and_prune();
    root()->prune_observer = nullptr;
  }
  // The same, then the over-definition pass.
  // SYMMETRIC constraints stand as stars once the resolution lists are prepared; then the pass runs
  // with the probe.
  void set_up_stars_and_probe(std::function<void()> f) {
    prepare_stars();
    set_up_and_probe(std::move(f));
  }
  void prepare_stars() {
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    root()->prepare_resolution_lists();
  }
  void set_up_and_prune() {
    set_up();
    root()->prune_overconstrained(0);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE); }
  static bool released(const ZRV2_s_node* n) { return n->status == PRUNED || n->status == REDUNDANT; }

  // Active internal constraints of the kind between the classes of a and b (either order).
  int added_between(int kind, Node a, Node b) {
    int count = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d == nullptr || d->kind != kind || released(d)) return;
      ZRV2_g_node* const x = d->first_end_node();
      ZRV2_g_node* const y = d->second_end_node();
      if ((same(x, a.node) && same(y, b.node)) || (same(x, b.node) && same(y, a.node))) ++count;
    });
    return count;
  }
  // SYMMETRIC constraints (held as stars after set-up, so read from either list) are counted through
  // the identity classes of the two mirrored geometries.
  static bool same(const ZRV2_g_node* x, const ZRV2_g_node* y) {
    return x == y || (x != nullptr && y != nullptr && x->identity_class > 0 && x->identity_class == y->identity_class);
  }

  static bool parallel_by_class(Node a, Node b) { return a.node->same_direction_class(b.node) != 0; }
  // The star of the symmetry of a and b about the axis once the stars stand (null when none; a
  // released star is no longer found through its ends).
  static ZRV2_star_node* star_of(Node a, Node b, Node axis) {
    ZRV2_d_node* const spoke = a.node->find_symmetry_constraint(b.node, axis.node, nullptr);
    return spoke != nullptr ? zrv2_as_star(spoke->get_star_node()) : nullptr;
  }

  static double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
  // Signed distance of a point from a line (fake lines keep a unit direction).
  static double side(const FakeGeometry* p, const FakeGeometry* l) {
    return (p->x - l->x) * l->dy - (p->y - l->y) * l->dx;
  }
  static double cross_directions(const FakeGeometry* a, const FakeGeometry* b) { return a->dx * b->dy - a->dy * b->dx; }
  static double dot_directions(const FakeGeometry* a, const FakeGeometry* b) { return a->dx * b->dx + a->dy * b->dy; }

  FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> all;
};

}  // namespace zrv_test
